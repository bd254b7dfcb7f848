// Columns of the data grid: width model, sort markers, lookup texts, the column collection's
// reaction to changes and navigation between columns.
#include "DBGridEh.h"

#include "components/foundation/PropFilerEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>
#include <memory>

namespace {

// The grid keeps these to itself; the column reads them as a derived view does.
struct DBGridAccess : TCustomDBGridEh {
    // Forms the member pointer inside this derived type, where the protected FUpdateFields can be
    // named, and applies it to a plain grid object. SetWidth writes a pixel width back to the
    // field's DisplayWidth only while this reads true.
    static bool UpdateFields(const TCustomDBGridEh* G) { return G->*(&DBGridAccess::FUpdateFields); }
    // Used by the columns' Update to skip the grouping and edit-button work while the grid is
    // being torn down.
    static bool Destroying(const TCustomDBGridEh* G) { return G->ComponentState().Contains(csDestroying); }
};

// A null grid counts as not loading, so callers may pass Grid() unchecked.
bool GridLoading(const TCustomDBAxisGridEh* G) { return G && G->ComponentState().Contains(csLoading); }

// Width of "0" and the overhang of a font, as the platform measures them.
struct TZeroMetrics {
    // Pixel width of the digit zero in the font. DefaultWidth and SetWidth treat it as the width
    // of one display character.
    int ZeroWidth = 0;
    // Extra width the font adds to a run of text. The width formulas count it once per text, not
    // once per character.
    int Overhang = 0;
    // Average character width. It is used only to round the pixel-to-character conversion in
    // SetWidth.
    int AveCharWidth = 0;
};

// All three figures come from the one measuring canvas for Font, so the zero width and the text
// metrics describe the same font.
TZeroMetrics MeasureZero(TFont* Font)
{
    TCanvas* canvas = MeasureCanvasEh(Font);
    TTextMetric tm;
    GetTextMetrics(canvas->Handle(), tm);
    return {canvas->TextWidth(QStringLiteral("0")), tm.tmOverhang, tm.tmAveCharWidth};
}

// Null when the column lies in no collection, or in one that is not the grid's column collection.
// SetSortMarker and SetSortIndex then skip their cross-column work.
TDBGridColumnsEh* ColumnsOf(const TColumnEh* Column)
{
    return dynamic_cast<TDBGridColumnsEh*>(Column->Collection());
}

// True between BeginUpdate and EndUpdate of the owning collection. The sort setters then only
// store values and leave renumbering to SetSortMarkedColumns, which the item-less Update runs.
bool InCollectionUpdate(const TColumnEh* Column)
{
    return Column->Collection() && Column->Collection()->UpdateCount() > 0;
}

}  // namespace

// ============================================================================================
// TDBGridColumnLookupDataEh
// ============================================================================================

bool TDBGridColumnLookupDataEh::LookupValuesCached() const
{
    // The owner of these lookup data is expected to be a column. Any other owner, or a column
    // without a grid, reports no caching. Values are cached per row only when the grid holds an
    // internal in-memory table.
    auto* column = dynamic_cast<TColumnEh*>(GetOwner());
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    return grid && grid->GridHasIntMemTable();
}

// ============================================================================================
// TColumnTitleEh
// ============================================================================================

DOV_PUBLISHED(TColumnTitleEh)
{
    // Stored only when the title holds its own value. A title that follows the grid's default
    // writes nothing and keeps following it after a reload.
    P.Prop("ShowImageAndText", &TColumnTitleEh::ShowImageAndText, &TColumnTitleEh::SetShowImageAndText)
        .NoDefault()
        .Stored(&TColumnTitleEh::ShowImageAndTextStored);
    P.Prop("SortIndex", &TColumnTitleEh::SortIndex, &TColumnTitleEh::SetSortIndex).Default(0);
    P.Prop("SortMarker", &TColumnTitleEh::SortMarker, &TColumnTitleEh::SetSortMarker).Default(smNoneEh);
    // Fixes the order in which the title's properties are written, so stored titles come out in
    // the same order from save to save.
    P.StreamOrder({"Alignment", "Caption", "Color", "EndEllipsis", "Font", "Hint", "ImageIndex", "TitleButton",
                   "ToolTips", "Orientation", "PopupMenu", "ShowImageAndText", "SortIndex", "SortMarker"});
}

// Titles are created by their column through CreateTitle, so the bar a title belongs to is a
// TColumnEh.
TColumnEh* TColumnTitleEh::Column() const { return static_cast<TColumnEh*>(FAxisBar); }

void TColumnTitleEh::Assign(TPersistent* Source)
{
    TAxisBarTitleEh::Assign(Source);
    // Only a column title carries sort and image settings. A plain bar title as source leaves them
    // as they are.
    if (auto* src = dynamic_cast<TColumnTitleEh*>(Source)) {
        // The index goes through SetSortIndex first. Outside a collection update that call only
        // swaps with a column already holding the index, and only while this title is marked.
        // Inside an update, both values are stored as given.
        SetSortIndex(src->SortIndex());
        SetSortMarker(src->SortMarker());
        // Own, or following the grid's default as the source's does.
        if (src->FShowImageAndTextStored)
            SetShowImageAndText(src->FShowImageAndText);
        else
            SetShowImageAndTextStored(false);
    }
}

void TColumnTitleEh::RestoreDefaults() { TAxisBarTitleEh::RestoreDefaults(); }

void TColumnTitleEh::SetSortMarker(TSortMarkerEh Value)
{
    // An unchanged marker returns here. This is also why clearing the other columns below only
    // does work on the ones that are marked.
    if (Value == FSortMarker)
        return;
    // The marker is stored even inside a collection update. Only the index and the grid's marked
    // list are left for later.
    FSortMarker = Value;
    TColumnEh* column = Column();
    if (InCollectionUpdate(column))
        return;
    TCustomDBGridEh* grid = column->Grid();
    TDBGridColumnsEh* columns = ColumnsOf(column);
    // SortMarkedColumns lists the marked columns in sort order, position k holding the title with
    // SortIndex k + 1. The branches below keep that pairing.
    TColumnsEhList* marked = grid ? grid->SortMarkedColumns() : nullptr;
    if (grid && columns && marked) {
        if (grid->OptionsEh().Contains(dghMultiSortMarking)) {
            // A newly marked column goes to the end of the sort. With titles at 1 and 2 already,
            // markedCount is 2 and this one gets 3. A column that already has an index keeps it
            // when only its direction changes.
            if (Value != smNoneEh && FSortIndex == 0) {
                int markedCount = 0;
                for (int i = 0; i < columns->Count(); ++i)
                    if (columns->Items(i)->Title()->SortIndex() != 0)
                        ++markedCount;
                FSortIndex = markedCount + 1;
                marked->Add(column);
            } else if (Value == smNoneEh && FSortIndex != 0) {
                // Unmarking closes the gap. With indexes 1, 2 and 3 and this column at 2, the
                // column at 3 moves down to 2 and this one drops to 0.
                for (int i = 0; i < columns->Count(); ++i) {
                    TColumnTitleEh* t = columns->Items(i)->Title();
                    if (t->FSortIndex > FSortIndex)
                        --t->FSortIndex;
                }
                marked->Remove(column);
                FSortIndex = 0;
            }
        } else if (Value != smNoneEh) {
            for (int i = 0; i < columns->Count(); ++i)
                if (columns->Items(i) != column)
                    columns->Items(i)->Title()->SetSortMarker(smNoneEh);
            FSortIndex = 1;
            marked->Clear();
            marked->Add(column);
        } else {
            // Removing the marker in single-sort mode leaves nothing sorted.
            FSortIndex = 0;
            marked->Clear();
        }
    }
    // Changed(false) leads to the collection's Update for this item, which repaints the column.
    // Inside a collection update this point is never reached.
    column->Changed(false);
}

void TColumnTitleEh::SetSortIndex(int Value)
{
    // Negative values count as 0, which means not sorted.
    Value = std::max(Value, 0);
    if (Value == FSortIndex)
        return;
    TColumnEh* column = Column();
    // During a collection update the index is taken as given. Duplicates and gaps are settled
    // later by SetSortMarkedColumns.
    if (InCollectionUpdate(column)) {
        FSortIndex = Value;
        return;
    }
    TDBGridColumnsEh* columns = ColumnsOf(column);
    // Index 0 means "not sorted": exchanging it would hand an index to an unmarked column.
    if (FSortMarker == smNoneEh || !columns || Value == 0)
        return;
    // Looks for the column already holding the wanted index. When no column has it, nothing
    // changes, so indexes cannot jump past the number of marked columns.
    TColumnEh* other = nullptr;
    for (int i = 0; i < columns->Count() && !other; ++i)
        if (columns->Items(i) != column && columns->Items(i)->Title()->SortIndex() == Value)
            other = columns->Items(i);
    if (!other)
        return;
    // The two indexes are swapped. With this column at 1 and another at 3, setting 3 gives this
    // column 3 and the other 1. The marked list swaps the same two entries, so its order still
    // follows the indexes.
    other->Title()->FSortIndex = FSortIndex;
    FSortIndex = Value;
    if (TCustomDBGridEh* grid = column->Grid())
        if (TColumnsEhList* marked = grid->SortMarkedColumns()) {
            const int a = marked->IndexOf(column);
            const int b = marked->IndexOf(other);
            if (a >= 0 && b >= 0)
                marked->Exchange(a, b);
        }
    column->Changed(false);
}

void TColumnTitleEh::SetNextSortMarkerValue(bool KeepMulti)
{
    TColumnEh* column = Column();
    // KeepMulti false clears every other column's marker first, so afterwards only this column
    // sorts.
    if (!KeepMulti)
        if (TDBGridColumnsEh* columns = ColumnsOf(column))
            for (int i = 0; i < columns->Count(); ++i)
                if (columns->Items(i) != column)
                    columns->Items(i)->Title()->SetSortMarker(smNoneEh);
    TCustomDBGridEh* grid = column->Grid();
    // A column without a grid asks the default center which direction a first click gives.
    TDBGridEhCenter* center = grid ? grid->ActualCenter() : DBGridEhDefaultCenter();
    const TSortMarkerEh first = center->GetFirstSortMarkerState(grid, column);
    // The marker cycles from none to first, then to the other direction. With KeepMulti and first
    // smDownEh the states run none, down, up, none. Without KeepMulti, up and down alternate and
    // never return to none.
    switch (FSortMarker) {
    case smNoneEh:
        SetSortMarker(first);
        break;
    case smDownEh:
        SetSortMarker(KeepMulti && first == smUpEh ? smNoneEh : smUpEh);
        break;
    case smUpEh:
        SetSortMarker(KeepMulti && first == smDownEh ? smNoneEh : smDownEh);
        break;
    }
}

bool TColumnTitleEh::DefaultShowImageAndText() const
{
    // The default comes from the grid's column default values. No grid, or no such defaults, gives
    // false.
    TCustomDBGridEh* grid = Column()->Grid();
    auto* defs = grid ? dynamic_cast<TColumnDefValuesEh*>(grid->AxisBarDefValues()) : nullptr;
    return defs && defs->Title() ? defs->Title()->ShowImageAndText() : false;
}

bool TColumnTitleEh::ShowImageAndText() const
{
    // A title that holds no own value reads the grid-wide default on every call, so a changed
    // default shows at once.
    return FShowImageAndTextStored ? FShowImageAndText : DefaultShowImageAndText();
}

void TColumnTitleEh::SetShowImageAndText(bool Value)
{
    // Compared against the effective value before the store. Switching from following a default of
    // true to an own value of true therefore repaints nothing.
    const bool changed = Value != ShowImageAndText();
    FShowImageAndText = Value;
    FShowImageAndTextStored = true;
    if (changed)
        if (TCustomDBGridEh* grid = Column()->Grid())
            grid->Invalidate();
}

void TColumnTitleEh::SetShowImageAndTextStored(bool Value)
{
    if (Value == FShowImageAndTextStored)
        return;
    // Switching either way keeps what the title shows now.
    FShowImageAndText = ShowImageAndText();
    FShowImageAndTextStored = Value;
}

int TColumnTitleEh::GetSortMarkingWidth() const
{
    // Only a column with a sort index shows a marker.
    if (FSortIndex == 0)
        return 0;
    TColumnEh* column = Column();
    TCustomDBGridEh* grid = column->Grid();
    // 16 pixels for the marker glyph. With two or more sorted columns the index number is drawn
    // beside it, and its width in the marker font is added.
    int w = 16;
    if (grid && grid->SortMarkedColumns() && grid->SortMarkedColumns()->Count() >= 2)
        if (TFont* font = DBGridEhSortMarkerFont())
            w += MeasureCanvasEh(font)->TextWidth(QString::number(FSortIndex));
    // Narrow columns shrink the area. With w at 16, a column 20 or more wide gets 16, one from 6
    // to 19 wide gets 2, and a narrower one gets none.
    const int width = column->Width();
    if (width >= w + 4)
        return w;
    if (width >= w - 10)
        return w - 14;
    return 0;
}

// The filter button takes room in the title only while the filter row lies inside the titles.
int TColumnTitleEh::GetFilterButtonAreaWidth() const
{
    TColumnEh* column = Column();
    TCustomDBGridEh* grid = column ? column->Grid() : nullptr;
    // No room is taken unless the grid's filter row is visible, this column's filter is visible,
    // and the filter row sits in the titles.
    if (!grid || !grid->STFilter()->Visible() || !column->STFilter()->Visible() ||
        grid->STFilter()->Location() != stflInTitleFilterEh)
        return 0;
    // A non-flat grid sizes the button like a vertical scroll bar, from the system metrics. A flat
    // grid uses the edit-button width, one pixel wider when themes are off.
    if (!grid->Flat())
        return GetSystemMetrics(SM_CXVSCROLL);
    return DefaultEditButtonWidth() + (ThemesEnabledEh() ? 0 : 1);
}

int TColumnTitleEh::ImageAreaWidth() const
{
    TCustomDBGridEh* grid = Column()->Grid();
    TCustomImageList* images = grid ? grid->TitleImages() : nullptr;
    // The image width plus 2 pixels of gap. A grid without title images, or an ImageIndex of -1,
    // takes no room.
    return images && ImageIndex() != -1 ? images->Width() + 2 : 0;
}

// ============================================================================================
// TColumnEh
// ============================================================================================

DOV_PUBLISHED(TColumnEh) {}

TColumnEh::TColumnEh(TCollection* Collection) : TBaseColumnEh(Collection) {}

void TColumnEh::AfterConstruction()
{
    // The filter is made here rather than in the constructor, where a virtual CreateSTFilter would
    // not reach a derived override.
    TBaseColumnEh::AfterConstruction();
    FSTFilter.reset(CreateSTFilter());
    FAutoFitColWidth = true;
    // FInitWidth is the share the column is fitted from when the grid fits column widths. It
    // starts at the column's present width, which is its default width unless one was assigned.
    FInitWidth = Width();
}

TColumnEh::~TColumnEh()
{
    // Only when the grid itself survives and is editing this column's filter is the edit stopped.
    // The editor is detached first, so StopEditFilter no longer refers to this column.
    if (TCustomDBGridEh* grid = Grid())
        if (!grid->ComponentState().Contains(csDestroying) && grid->FilterEditMode() && grid->FilterColumn() == this) {
            // The text in the editor goes with the column: it is not stored, so nothing it holds
            // can raise out of a destructor.
            if (grid->FilterEdit())
                grid->FilterEdit()->SetColumn(nullptr);
            grid->StopEditFilter();
        }
    // The collection forgets the column (sort-marked list, up/down base) while it is whole.
    SetCollection(nullptr);
}

void TColumnEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TColumnEh*>(Source);
    // Any other kind of source goes to the base class.
    if (!src) {
        TBaseColumnEh::Assign(Source);
        return;
    }
    if (src == this)
        return;   // restoring the defaults first would lose what is to be copied
    // Batches the copy in one collection update. Each setter below calls Changed, and the
    // collection handles them all once the update ends.
    TCollection* owner = Collection();
    if (owner)
        owner->BeginUpdate();
    // The guard runs EndUpdate even when a setter throws, so the collection is not left in update
    // mode.
    auto endUpdate = Finally([owner] {
        if (owner)
            owner->EndUpdate();
    });
    // Starting from defaults makes every value the source left unassigned read as default here
    // too.
    RestoreDefaults();
    TBaseColumnEh::Assign(Source);
    // The limits before the width, taken as they are: this column's own would clamp the width.
    FMinWidth = src->FMinWidth;
    FMaxWidth = src->FMaxWidth;
    // Only a width the source set itself is copied. Otherwise this column keeps following its own
    // default width.
    if (src->AssignedValues().Contains(cvWidth))
        SetWidth(src->Width());
    // Set after SetWidth, which may rescale FInitWidth in a fitted row panel, so the source's
    // share is what remains.
    FInitWidth = src->FInitWidth;
    SetAutoFitColWidth(src->AutoFitColWidth());
    SetFooter(src->Footer());
    SetFooters(src->Footers());
    // The handler is copied directly rather than through SetOnGetCellParams, so no repaint is
    // requested in the middle of the copy.
    FOnGetCellParams = src->FOnGetCellParams;
    SetHideDuplicates(src->HideDuplicates());
    // The rest of what the column holds: its filter, its place in a row panel and its events.
    SetSTFilter(src->STFilter());
    SetInRowLinePos(src->FInRowLinePos);
    SetInRowLineHeight(src->FInRowLineHeight);
    OnHintShowPause = src->OnHintShowPause;
    OnDataHintShow = src->OnDataHintShow;
    OnDropDownBoxApplyTextFilter = src->OnDropDownBoxApplyTextFilter;
    // Drop-down box events go through their setters, which also hand them to the drop-down list
    // when it offers the event interface.
    SetOnDropDownBoxCheckButton(src->OnDropDownBoxCheckButton());
    SetOnDropDownBoxDrawColumnCell(src->OnDropDownBoxDrawColumnCell());
    SetOnDropDownBoxGetCellParams(src->OnDropDownBoxGetCellParams());
    SetOnDropDownBoxSortMarkingChanged(src->OnDropDownBoxSortMarkingChanged());
    SetOnDropDownBoxTitleBtnClick(src->OnDropDownBoxTitleBtnClick());
    OnFillSTFilterListValues = src->OnFillSTFilterListValues;
    OnAdvDrawDataCell = src->OnAdvDrawDataCell;
    OnCheckDrawRequiredState = src->OnCheckDrawRequiredState;
    OnGetHideDuplicatesValue = src->OnGetHideDuplicatesValue;
    OnGroupGetKeyValue = src->OnGroupGetKeyValue;
    OnGroupGetKeyValueAsText = src->OnGroupGetKeyValueAsText;
    OnDataGroupFooterAggregateValue = src->OnDataGroupFooterAggregateValue;
    OnDataGroupFooterFinalizeValue = src->OnDataGroupFooterFinalizeValue;
    OnDataGroupFooterToDisplayText = src->OnDataGroupFooterToDisplayText;
}

TCustomDBGridEh* TColumnEh::Grid() const
{
    // Null unless the bar's grid is a TCustomDBGridEh. Every grid access in the column code checks
    // for that null.
    TCustomDBAxisGridEh* G = TBaseColumnEh::Grid();
    return G && G->InheritsFrom(TCustomDBGridEh::StaticClassInfo()) ? static_cast<TCustomDBGridEh*>(G) : nullptr;
}

TColumnTitleEh* TColumnEh::Title() const { return static_cast<TColumnTitleEh*>(TBaseColumnEh::Title()); }

TDBGridColumnLookupDataEh* TColumnEh::LookupParams() const
{
    return static_cast<TDBGridColumnLookupDataEh*>(TBaseColumnEh::LookupParams());
}

// Factories the base bar calls, which is why Title() and LookupParams() may static_cast their
// results.
TAxisBarTitleEh* TColumnEh::CreateTitle() { return new TColumnTitleEh(this); }
TDBLookupDataEh* TColumnEh::CreateLookupParams() { return new TDBGridColumnLookupDataEh(this); }

// ---- width ----

int TColumnEh::Width() const { return AssignedValues().Contains(cvWidth) ? FWidth : DefaultWidth(); }

int TColumnEh::DefaultWidth() const
{
    TCustomDBGridEh* grid = Grid();
    // 64 pixels when the column has no grid.
    if (!grid)
        return 64;
    TField* field = Field();
    // Without a field, the grid's default column width is used.
    if (!field)
        return grid->DefaultColWidth();
    const TZeroMetrics m = MeasureZero(Font());
    // The width follows the field's display width in characters. For example, 10 characters with a
    // zero 7 pixels wide and no overhang give 10 * 7 + 0 + 4 = 74.
    return field->DisplayWidth() * (m.ZeroWidth - m.Overhang) + m.Overhang + 4;
}

void TColumnEh::SetWidth(int Value)
{
    TCustomDBGridEh* grid = Grid();
    const int before = Width();
    bool ownWidth = true;
    // This applies only to a default column while the grid writes widths back. The pixel width
    // becomes the field's DisplayWidth, the inverse of DefaultWidth with rounding. With a zero
    // width of 7, an average width of 7 and no overhang, 74 gives (74 + 3 - 0 - 3) / 7 = 10.
    if (IsDefaultBar() && grid && grid->HandleAllocated() && DBGridAccess::UpdateFields(grid))
        if (TField* field = Field()) {
            const TZeroMetrics m = MeasureZero(Font());
            if (m.ZeroWidth > 0)
                field->SetDisplayWidth((Value + m.AveCharWidth / 2 - m.Overhang - 3) / m.ZeroWidth);
            // When the layout comes from the dataset and the column has no width of its own, the
            // field's DisplayWidth alone carries the change.
            ownWidth = !grid->LayoutFromDataset() || AssignedValues().Contains(cvWidth);
        }
    // -1 never becomes a width. A column still on its default width stays unassigned when it is
    // given exactly that width, except while loading, so it keeps following its field.
    if (ownWidth && Value != -1 &&
        (AssignedValues().Contains(cvWidth) || Value != DefaultWidth() || GridLoading(grid))) {
        // The stored width passes through the MinWidth and MaxWidth limits.
        FWidth = ClampWidth(Value);
        TAxisBarEhValues flags = AssignedValues();
        SetAssignedValues(flags.Include(cvWidth));
    }
    // A fitted panel is fitted from the columns' shares: a width given to a place from outside
    // the fitting (its sizing by the mouse among them) changes its share, so the fit keeps it.
    if (grid && grid->RowPanelActive() && grid->AutoFitColWidthsActive() && grid->LayoutLock() == 0 &&
        !GridLoading(grid) && before > 0 && Width() != before)
        FInitWidth = int((int64_t(FInitWidth) * Width() + before / 2) / before);
    // Without a grid there is nobody to notify.
    if (grid)
        Changed(false);
}

void TColumnEh::SetMinWidth(int Value)
{
    // A limit of 0 or less means none. A width already outside a new limit is pulled in at once.
    FMinWidth = Value;
    if (Value > 0 && Width() < Value)
        SetWidth(Value);
}

void TColumnEh::SetMaxWidth(int Value)
{
    FMaxWidth = Value;
    // As with MinWidth: a positive maximum below the current width shrinks the column through
    // SetWidth.
    if (Value > 0 && Width() > Value)
        SetWidth(Value);
}

int TColumnEh::ClampWidth(int Value) const
{
    // The maximum is applied before the minimum, so when MinWidth exceeds MaxWidth the minimum
    // wins. With min 50 and max 40, a value of 45 gives 50.
    if (FMaxWidth > 0 && Value > FMaxWidth)
        Value = FMaxWidth;
    if (FMinWidth > 0 && Value < FMinWidth)
        Value = FMinWidth;
    return Value;
}

void TColumnEh::SetAutoFitColWidth(bool Value)
{
    if (Value == FAutoFitColWidth)
        return;
    FAutoFitColWidth = Value;
    // In a fitted grid the column goes back to the width it is fitted from, whichever way it
    // switches: a column leaving the fit keeps its own share, not the last fitted width.
    if (TCustomDBGridEh* grid = Grid())
        if (grid->AutoFitColWidthsActive() && !GridLoading(grid))
            SetWidth(FInitWidth);
    // Notified even without fitting, so the collection's Update repaints the column.
    Changed(false);
}

int TColumnEh::FullWidth() const
{
    TCustomDBGridEh* grid = Grid();
    // Only the first visible column carries the grid's lead width in front of its own width.
    if (!grid || grid->FirstVisibleColumn() != this)
        return Width();
    return Width() + grid->FirstColumnLeadWidth();
}

bool TColumnEh::IsWidthStored() const
{
    // Written to storage only when assigned and different from the default. A column on its
    // default width therefore stays tied to its field after a reload.
    return AssignedValues().Contains(cvWidth) && Width() != DefaultWidth();
}

void TColumnEh::OptimizeWidth()
{
    // This column alone, over every row, without a time limit.
    if (TCustomDBGridEh* grid = Grid())
        grid->OptimizeColsWidth({this}, -1, 0);
}

// ---- appearance and cells ----

void TColumnEh::SetHideDuplicates(bool Value)
{
    if (Value == FHideDuplicates)
        return;
    FHideDuplicates = Value;
    // Changed repaints the column, so duplicate values are hidden or shown at once.
    Changed(false);
}

TAlignment TColumnEh::DefaultAlignment() const
{
    // An active lookup shows values of its display field, so the column aligns like that field.
    if (TDBGridColumnLookupDataEh* lookup = LookupParams())
        if (lookup->LookupActive())
            if (TField* display = lookup->LookupDisplayField())
                return display->Alignment();
    return TBaseColumnEh::DefaultAlignment();
}

namespace {
bool IsFirstVisibleColumn(const TColumnEh* Column)
{
    // Walks the collection in order and stops at the first visible column, so this is true for at
    // most one column. A column outside a collection is never first.
    const TCollection* columns = Column->Collection();
    if (!columns)
        return false;
    for (int i = 0; i < columns->Count(); ++i) {
        auto* c = static_cast<TColumnEh*>(columns->Items(i));
        if (c->Visible())
            return c == Column;
    }
    return false;
}
}  // namespace

int TColumnEh::CalcRowHeight()
{
    TCustomDBGridEh* grid = Grid();
    if (!grid)
        return 0;
    // The grid's standard row height, falling back to its default row height when that is not
    // positive.
    int stdHeight = grid->StdDefaultRowHeight();
    if (stdHeight <= 0)
        stdHeight = grid->DefaultRowHeight();
    // Without automatic row heights, every column asks for the standard height.
    if (!grid->OptionsEh().Contains(dghAutoFitRowHeight))
        return stdHeight;
    // Graphic columns measure the picture from the blob field. A blob that is not a valid graphic,
    // or an empty picture, falls back to the standard height.
    if (GetBarType() == ctGraphicData && grid->DrawGraphicData()) {
        std::unique_ptr<TPicture> picture;
        try {
            picture.reset(GetPictureFromBlobField());
        } catch (const EInvalidGraphic&) {
            return stdHeight;
        }
        if (!picture || picture->Width() <= 0)
            return stdHeight;
        const int width = Width();
        // A picture wider than the column is scaled down proportionally. 200 x 100 in a column 100
        // wide needs 100 * 100 / 200 = 50.
        if (picture->Width() > width)
            return int(std::lround(double(picture->Height()) * width / picture->Width()));
        return picture->Height();
    }
    // Text columns gather their cell params as painting would, so the measured font is the one the
    // cell is drawn with.
    TCanvas* canvas = MeasureCanvasEh(Font());
    TColCellParamsEh params;
    FillColCellParams(&params);
    // The params' font is the measuring canvas's font, so handlers that change it also change what
    // DrawText measures below.
    params.FFont = canvas->Font();
    // The grid's handler gets copies of background and state. Only the background is written back.
    if (grid->OnGetCellParams) {
        TColor background = params.FBackground;
        TGridDrawState state = params.FState;
        grid->GetCellParams(this, params.FFont, background, state);
        params.FBackground = background;
    }
    GetColCellParams(false, &params);
    // The text width is the column width less 4 pixels of padding, less any edit buttons, the
    // first column's tree area and an image beside the text. The rectangle floors it at 0.
    int textWidth = Width() - 4;
    if (AlwaysShowEditButton())
        textWidth -= EditButtonsWidth();
    if (IsFirstVisibleColumn(this))
        textWidth -= grid->GetCellTreeElmentsAreaWidth();
    if (ShowImageAndText() && ImageList())
        textWidth -= ImageList()->Width() + 4;
    TRect rect(0, 0, std::max(textWidth, 0), stdHeight);
    // DT_CALCRECT makes DrawText only measure, growing the rectangle to the text's height.
    // DT_WORDBREAK lets it wrap at the given width.
    UINT format = DT_CALCRECT | DT_NOPREFIX;
    if (WordWrap())
        format |= DT_WORDBREAK;
    canvas->RequireFont();
    DrawText(canvas->Handle(), DisplayText(), -1, rect, format);
    const int h = rect.Height();
    // Text no taller than the standard height keeps the standard height.
    if (h <= stdHeight)
        return stdHeight;
    // Taller text adds 1 pixel, 2 more for a non-flat grid, and the grid line width when row lines
    // are shown. For example, 30 pixels of text in a non-flat grid with a 1-pixel line give 34.
    int result = h + 1;
    if (!grid->Flat())
        result += 2;
    if (grid->Options().Contains(dgRowLines))
        result += grid->GridLineWidth();
    return result;
}

bool TColumnEh::CurLineWordWrap(int RowHeight)
{
    if (!WordWrap())
        return false;
    // A panel row is as high as all its lines; a place wraps by its own lines.
    TCustomDBGridEh* grid = Grid();
    // In an active row panel a place wraps only when it spans more than one line. The row height
    // passed in is not consulted there.
    if (grid && grid->RowPanel()->Active())
        return InRowLineHeight() > 1;
    return TBaseColumnEh::CurLineWordWrap(RowHeight);
}

void TColumnEh::SetTextArea(TRect& ARect)
{
    // Edit buttons take room on the right, and an image takes room on the left with a 5-pixel gap.
    if (AlwaysShowEditButton())
        ARect.Right -= EditButtonsWidth();
    // The first column's text starts after the tree, the detail expander and the group indent.
    if (TCustomDBGridEh* grid = Grid())
        if (IsFirstVisibleColumn(this))
            ARect.Left +=
                grid->GetCellTreeElmentsAreaWidth() + grid->FirstColumnLeadWidth();
    if (ImageList() && ShowImageAndText())
        ARect.Left += ImageList()->Width() + 5;
}

void TColumnEh::GetColCellParams(bool EditMode, TAxisColCellParamsEh* Params)
{
    auto* params = dynamic_cast<TColCellParamsEh*>(Params);
    // Only this grid's column cell params are handled. Any other params object returns untouched.
    if (!params)
        return;
    // The grid's center speaks first; the column's own handler has the last word.
    if (TCustomDBGridEh* grid = Grid())
        if (TDBGridEhCenter* center = grid->ActualCenter())
            center->GetColCellParams(grid, this, params);
    if (FOnGetCellParams)
        FOnGetCellParams(this, EditMode, params);
}

void TColumnEh::SetOnGetCellParams(const TGetColCellParamsEventEh& Value)
{
    // An unchanged handler returns here, so it does not repaint the grid.
    if (Value == FOnGetCellParams)
        return;
    FOnGetCellParams = Value;
    if (TCustomDBGridEh* grid = Grid())
        grid->Invalidate();
}

// ---- data and lookup texts ----

void TColumnEh::SetField(TField* Value)
{
    // Setting the field that is already bound changes nothing, but the grid still judges the
    // search filter again.
    if (Value == Field()) {
        // A field named just now is bound by that read, with no notice of its own.
        if (TCustomDBGridEh* grid = Grid())
            grid->RejudgeSearchFilterForColumns();
        return;
    }
    // Told before the change, whose notice judges the search text again.
    if (TCustomDBGridEh* grid = Grid())
        grid->ColumnFieldChanged();
    TBaseColumnEh::SetField(Value);
    // A default column resets the share it is fitted from to the width its new field gives.
    if (IsDefaultBar())
        FInitWidth = Width();
    // Runs after the base class has bound the new field, so the footers see that field.
    EnsureFootersSumValue();
}

void TColumnEh::FieldBound()
{
    // Called once a field is bound by other means than SetField. Footers and grid are brought up
    // to date the same way.
    EnsureFootersSumValue();
    if (TCustomDBGridEh* grid = Grid())
        grid->ColumnFieldChanged();
}

Variant TColumnEh::GetLookupValue()
{
    // A visible special row of the drop-down stands in for the lookup text in two cases. One is
    // when the record's key equals the special row's value. The other is when the lookup finds
    // nothing and the row is set to show for values not in the key list.
    TSpecRowEh* specRow = DropDownSpecRow();
    const bool specRowShown = specRow && specRow->Visible();
    Variant result;
    if (specRowShown && GridDataSet() && VarEqualsEh(KeyFieldsValue(), specRow->Value()))
        return Variant(specRow->GetCellText(0));
    result = LookupParams()->GetLookupValue();
    if (result.IsNull() && specRowShown && specRow->ShowIfNotInKeyList())
        return Variant(specRow->GetCellText(0));
    return result;
}

namespace {
// Null and Empty both read as an empty string.
QString VariantText(const Variant& V) { return V.IsNull() || V.IsEmpty() ? QString() : V.AsString(); }

// The in-memory table a column's lookup cache follows, nullptr when the cache does not apply.
IMemTableEh* CachingTable(const TColumnEh* Column)
{
    TCustomDBGridEh* grid = Column->Grid();
    if (!grid || !grid->GridHasIntMemTable() || !Column->LookupParams() || !Column->LookupParams()->LookupActive())
        return nullptr;
    IMemTableEh* table = grid->IntMemTable();
    // Tree views of the table are not cached; the caller then looks up values directly.
    return table->GetViewAsTreeList() ? nullptr : table;
}
}  // namespace

QString TColumnEh::DisplayText()
{
    // Columns without an active lookup take the base class's text.
    if (!LookupParams() || !LookupParams()->LookupActive())
        return TBaseColumnEh::DisplayText();
    DOV_ASSERT_UI_THREAD();
    IMemTableEh* table = CachingTable(this);
    TDataSet* ds = GridDataSet();
    const TDataSetState state = ds ? ds->State() : dsInactive;
    // Outside these dataset states, or without a caching table, the value is looked up on every
    // call.
    if (!table || !(state == dsBrowse || state == dsEdit || state == dsInsert || state == dsCalcFields ||
                    state == dsInternalCalc))
        return VariantText(GetLookupValue());
    // The view row of the record being read. -1 means there is no such row, and the lookup runs
    // uncached.
    const int row = table->InstantReadViewRow();
    if (row == -1)
        return VariantText(GetLookupValue());
    std::vector<Variant>& cache = LookupParams()->FLookupValues;
    // A cache that no longer matches the table's rows is started afresh.
    if (int(cache.size()) != table->InstantReadRowCount())
        cache.assign(std::max(table->InstantReadRowCount(), 0), Variant());
    if (row < -1 || row >= int(cache.size()))
        return QString();
    // An Empty entry marks a row not yet read. A Null lookup result is stored and reused like any
    // other value.
    if (cache[row].IsEmpty())
        cache[row] = GetLookupValue();
    return VariantText(cache[row]);
}

void TColumnEh::RecordChanged(TField* AField)
{
    TBaseColumnEh::RecordChanged(AField);
    IMemTableEh* table = CachingTable(this);
    if (!table)
        return;
    const TFieldsArrEh keys = LookupParams()->KeyFields();
    // Only a change to the lookup's first key field, or an unspecified change with AField null,
    // can alter the looked-up text.
    if (AField && (keys.empty() || keys.front() != AField))
        return;
    std::vector<Variant>& cache = LookupParams()->FLookupValues;
    const int row = table->InstantReadViewRow();
    // The entry is read again where it is painted: once the record is posted, its buffer may
    // still name the row it had before a sorted table moved it.
    if (row >= 0 && row < int(cache.size()))
        cache[row] = Variant();
    // Repaints the current row, whose cleared entry is then read anew.
    if (TCustomDBGridEh* grid = Grid())
        grid->InvalidateRow(grid->Row());
}

void TColumnEh::LookupListDataChanged()
{
    TBaseColumnEh::LookupListDataChanged();
    // The grid is told after the base class has handled the change of the lookup list's data.
    if (TCustomDBGridEh* grid = Grid())
        grid->LookupTextsChanged();
}

void TColumnEh::UpdateLookupValuesCache(int Row, TMTViewEventTypeEh Event, int OldRow)
{
    // Without an active lookup there is no cache to keep in step.
    if (!LookupParams() || !LookupParams()->LookupActive())
        return;
    std::vector<Variant>& cache = LookupParams()->FLookupValues;
    // The row need not be the current record (another table over the same data, a fetch), so
    // its entry is read again where it is painted rather than from the current record.
    switch (Event) {
    case mtRowInsertedEh:
        // An insert may append: Row equal to the size adds at the end. The entries after Row move
        // up one place with their records.
        if (Row >= 0 && Row <= int(cache.size()))
            cache.insert(cache.begin() + Row, Variant());
        break;
    case mtRowChangedEh:
        // A changed row only drops its own entry.
        if (Row >= 0 && Row < int(cache.size()))
            cache[Row] = Variant();
        break;
    case mtRowDeletedEh:
        // A deleted row removes its entry, so later entries move back one place with their
        // records.
        if (Row >= 0 && Row < int(cache.size()))
            cache.erase(cache.begin() + Row);
        break;
    case mtViewDataChangedEh:
        // A change to the whole view drops all of this column's cached texts through the grid.
        if (TCustomDBGridEh* grid = Grid())
            grid->ResetBarLookupValues(this);
        break;
    case mtRowMovedEh: {
        // Every row between the old and the new place now shows another record.
        const int from = std::max(std::min(Row, OldRow), 0);
        const int to = std::min(std::max(Row, OldRow), int(cache.size()) - 1);
        // Clears the stretch between the old and the new place, clamped to the cache. Row 2 and
        // OldRow 5 clear entries 2 to 5, and other rows keep their texts.
        for (int r = from; r <= to; ++r)
            cache[r] = Variant();
        break;
    }
    }
}

void TColumnEh::DropDownSpecRowChanged(TObject* Sender)
{
    TBaseColumnEh::DropDownSpecRowChanged(Sender);
    // A changed special row can change the text of any row, so all of this column's cached texts
    // are dropped.
    if (TCustomDBGridEh* grid = Grid())
        grid->ResetBarLookupValues(this);
}

IMemTableDataFieldValueListEh* TColumnEh::GetCurrentFieldValueList()
{
    // Built once and kept until reset: the filter's own value list first, otherwise the internal
    // table's list for this column's field. Without either it stays null and is looked for again
    // on the next call.
    if (!FFieldValueList) {
        if (IMemTableDataFieldValueListEh* own = STFilter()->GetFieldValueList())
            FFieldValueList.reset(own);
        else if (TCustomDBGridEh* grid = Grid())
            if (grid->GridHasIntMemTable())
                FFieldValueList.reset(grid->IntMemTable()->GetFieldValueList(FieldName()));
    }
    return FFieldValueList.get();
}

// Replaces the cached list. The column owns what it is given and frees the previous one.
void TColumnEh::SetFieldValueListCache(IMemTableDataFieldValueListEh* Value) { FFieldValueList.reset(Value); }

// ---- column filter ----

TSTColumnFilterEh* TColumnEh::CreateSTFilter() { return new TSTColumnFilterEh(this); }

void TColumnEh::SetSTFilter(TSTColumnFilterEh* Value)
{
    // Copies the given filter's settings into the column's own filter. A null value leaves it as
    // it is.
    if (FSTFilter && Value)
        FSTFilter->Assign(Value);
}

// ---- drop-down box ----

void TColumnEh::DropDownBoxApplyTextFilter(TDataSet* DataSet, const QString& FieldName, const QString& FilterText,
                                           TLSAutoFilterTypeEh Operation)
{
    // A handler replaces the default filtering entirely; the default runs only without one.
    if (OnDropDownBoxApplyTextFilter)
        OnDropDownBoxApplyTextFilter(Grid(), this, DataSet, FieldName, Operation, FilterText);
    else
        DefaultDropDownBoxApplyTextFilter(DataSet, FieldName, FilterText, Operation);
}

IDropDownBoxEventsEh* TColumnEh::DropDownBoxEvents() const
{
    // The event interface is reached only while the drop-down list exists; otherwise null is
    // returned.
    return DataListExists() ? dynamic_cast<IDropDownBoxEventsEh*>(DataList()) : nullptr;
}

namespace {
// Reads the list's event while the list exists, else the column's copy.
template <typename E, typename Get> E ReadListEvent(IDropDownBoxEventsEh* Events, const E& Own, Get Member)
{
    // A live list's event wins over the column's copy.
    return Events ? (Events->*Member)() : Own;
}
}  // namespace

// Each getter reads from the live list when there is one. Each setter stores into the column and
// also into the list when the list offers the interface, so both agree.
#define DOV_DROPDOWNBOX_EVENT(Name, Type)                                                        \
    Type TColumnEh::On##Name() const                                                             \
    {                                                                                            \
        return ReadListEvent(DropDownBoxEvents(), FOn##Name, &IDropDownBoxEventsEh::Name##Event); \
    }                                                                                            \
    void TColumnEh::SetOn##Name(const Type& Value)                                               \
    {                                                                                            \
        FOn##Name = Value;                                                                       \
        if (auto* events = dynamic_cast<IDropDownBoxEventsEh*>(DataList()))                      \
            events->Name##Event() = Value;                                                       \
    }

DOV_DROPDOWNBOX_EVENT(DropDownBoxCheckButton, TDBGridEhDropDownBoxCheckTitleEhBtnEvent)
DOV_DROPDOWNBOX_EVENT(DropDownBoxDrawColumnCell, TDBGridEhDropDownBoxDrawColumnEhCellEvent)
DOV_DROPDOWNBOX_EVENT(DropDownBoxGetCellParams, TDBGridEhDropDownBoxGetCellEhParamsEvent)
DOV_DROPDOWNBOX_EVENT(DropDownBoxSortMarkingChanged, TNotifyEvent)
DOV_DROPDOWNBOX_EVENT(DropDownBoxTitleBtnClick, TDBGridEhDropDownBoxTitleEhClickEvent)

#undef DOV_DROPDOWNBOX_EVENT

// ============================================================================================
// TDBGridColumnEh
// ============================================================================================

DOV_PUBLISHED(TDBGridColumnEh)
{
    // The default of true matches the value AfterConstruction sets.
    P.Prop("AutoFitColWidth", &TColumnEh::AutoFitColWidth, &TColumnEh::SetAutoFitColWidth).Default(true);
    P.Prop("Footer", &TColumnEh::Footer);
    P.Prop("Footers", &TColumnEh::Footers);
    P.Prop("STFilter", &TColumnEh::STFilter, &TColumnEh::SetSTFilter);
    P.Prop("OnFillSTFilterListValues", &TColumnEh::OnFillSTFilterListValues);
    P.Prop("HideDuplicates", &TColumnEh::HideDuplicates, &TColumnEh::SetHideDuplicates).Default(false);
    P.Prop("MaxWidth", &TColumnEh::MaxWidth, &TColumnEh::SetMaxWidth).Default(0);
    P.Prop("MinWidth", &TColumnEh::MinWidth, &TColumnEh::SetMinWidth).Default(0);
    // Width has no default. IsWidthStored decides, so default-width columns write nothing.
    P.Prop("Width", &TColumnEh::Width, &TColumnEh::SetWidth).NoDefault().Stored(&TColumnEh::IsWidthStored);
    P.Prop("OnGroupGetKeyValue", &TColumnEh::OnGroupGetKeyValue);
    P.Prop("OnGroupGetKeyValueAsText", &TColumnEh::OnGroupGetKeyValueAsText);
    P.Prop("InRowLineHeight", &TColumnEh::InRowLineHeight, &TColumnEh::SetInRowLineHeight).Default(1);
    P.Prop("InRowLinePos", &TColumnEh::InRowLinePos, &TColumnEh::SetInRowLinePos).Default(0);
    P.Prop("OnDataGroupFooterAggregateValue", &TColumnEh::OnDataGroupFooterAggregateValue);
    P.Prop("OnDataGroupFooterFinalizeValue", &TColumnEh::OnDataGroupFooterFinalizeValue);
    P.Prop("OnDataGroupFooterToDisplayText", &TColumnEh::OnDataGroupFooterToDisplayText);
    P.Prop("OnDropDownBoxApplyTextFilter", &TColumnEh::OnDropDownBoxApplyTextFilter);
    P.Prop("OnDropDownBoxCheckButton", &TColumnEh::OnDropDownBoxCheckButton, &TColumnEh::SetOnDropDownBoxCheckButton);
    P.Prop("OnDropDownBoxDrawColumnCell", &TColumnEh::OnDropDownBoxDrawColumnCell,
           &TColumnEh::SetOnDropDownBoxDrawColumnCell);
    P.Prop("OnDropDownBoxGetCellParams", &TColumnEh::OnDropDownBoxGetCellParams,
           &TColumnEh::SetOnDropDownBoxGetCellParams);
    P.Prop("OnDropDownBoxSortMarkingChanged", &TColumnEh::OnDropDownBoxSortMarkingChanged,
           &TColumnEh::SetOnDropDownBoxSortMarkingChanged);
    P.Prop("OnDropDownBoxTitleBtnClick", &TColumnEh::OnDropDownBoxTitleBtnClick,
           &TColumnEh::SetOnDropDownBoxTitleBtnClick);
    P.Prop("OnGetCellParams", &TColumnEh::OnGetCellParams, &TColumnEh::SetOnGetCellParams);
    P.Prop("DynProps", &TAxisBarEh::DynProps, &TAxisBarEh::SetDynProps);
    P.Prop("DropDownFormParams", &TAxisBarEh::DropDownFormParams, &TAxisBarEh::SetDropDownFormParams);
    P.Prop("ImageList", &TAxisBarEh::ImageList, &TAxisBarEh::SetImageList);
    // Follows LimitTextToListValues, which sets it when read.
    P.Prop("LimitTextToListValuesStored", &TAxisBarEh::LimitTextToListValuesStored,
           &TAxisBarEh::SetLimitTextToListValuesStored)
        .Stored(false);
    P.Event("OnAdvDrawDataCell", &TColumnEh::OnAdvDrawDataCell);
    P.Event("OnCheckDrawRequiredState", &TColumnEh::OnCheckDrawRequiredState);
    P.Event("OnDataHintShow", &TColumnEh::OnDataHintShow);
    P.Event("OnGetHideDuplicatesValue", &TColumnEh::OnGetHideDuplicatesValue);
    P.Event("OnHintShowPause", &TColumnEh::OnHintShowPause);
    P.Event("OnOpenDropDownForm", &TAxisBarEh::OnOpenDropDownForm);
    P.Event("OnCloseDropDownForm", &TAxisBarEh::OnCloseDropDownForm);
    // A stored column reads as it was always written: its own properties in one run, the row
    // panel values last.
    P.StreamOrder({"LookupParams", "Alignment", "AlwaysShowEditButton", "AutoDropDown", "AutoFitColWidth",
                   "BiDiMode", "ButtonStyle", "CaseInsensitiveTextSearch", "Checkboxes", "Color",
                   "DblClickNextVal", "DisplayFormat", "DynProps", "DropDownBox", "DropDownRows",
                   "DropDownShowTitles", "DropDownSizing", "DropDownSpecRow", "DropDownWidth",
                   "DropDownFormParams", "EditButton", "EditButtons", "EditMask", "EndEllipsis", "FieldName",
                   "Font", "Footer", "Footers", "HideDuplicates", "HighlightRequired", "ImageList", "ImeMode",
                   "ImeName", "Increment", "KeyList", "Layout", "LimitTextToListValues",
                   "LimitTextToListValuesStored", "LookupDisplayFields", "MaxWidth", "MinWidth", "MRUList",
                   "NotInKeyListIndex", "PickList", "PopupMenu", "ReadOnly", "ShowImageAndText", "STFilter",
                   "Tag", "TextEditing", "Title", "ToolTips", "Visible", "Width", "WordWrap",
                   "OnAdvDrawDataCell", "OnCheckDrawRequiredState", "OnDataGroupFooterAggregateValue",
                   "OnDataGroupFooterFinalizeValue", "OnDataGroupFooterToDisplayText", "OnDataHintShow",
                   "OnDropDownBoxApplyTextFilter", "OnDropDownBoxCheckButton", "OnDropDownBoxDrawColumnCell",
                   "OnDropDownBoxGetCellParams", "OnDropDownBoxSortMarkingChanged",
                   "OnDropDownBoxTitleBtnClick", "OnEditButtonClick", "OnEditButtonDown",
                   "OnFillSTFilterListValues", "OnGetCellParams", "OnGetHideDuplicatesValue",
                   "OnGroupGetKeyValue", "OnGroupGetKeyValueAsText", "OnHintShowPause", "OnNotInList",
                   "OnUpdateData", "OnOpenDropDownForm", "OnCloseDropDownForm", "InRowLinePos",
                   "InRowLineHeight"});
}

// ============================================================================================
// Default values
// ============================================================================================

DOV_PUBLISHED(TColumnTitleDefValuesEh)
{
    P.Prop("ShowImageAndText", &TColumnTitleDefValuesEh::ShowImageAndText,
           &TColumnTitleDefValuesEh::SetShowImageAndText)
        .Default(false);
    P.StreamOrder({"Alignment", "Color", "EndEllipsis", "Orientation", "ShowImageAndText", "TitleButton", "ToolTips"});
}

void TColumnTitleDefValuesEh::Assign(TPersistent* Source)
{
    TAxisBarCaptionDefValuesEh::Assign(Source);
    if (auto* src = dynamic_cast<TColumnTitleDefValuesEh*>(Source))
        SetShowImageAndText(src->ShowImageAndText());
}

void TColumnTitleDefValuesEh::SetShowImageAndText(bool Value)
{
    if (Value == FShowImageAndText)
        return;
    FShowImageAndText = Value;
    // The owner repaints the grid, since every title following the default shows the new value.
    if (Owner())
        Owner()->RepaintGrid();
}

DOV_PUBLISHED(TColumnDefValuesEh)
{
    P.Prop("Footer", &TColumnDefValuesEh::Footer);
    P.StreamOrder({"AlwaysShowEditButton", "AutoDropDown", "DblClickNextVal", "DropDownShowTitles", "DropDownSizing",
                   "EndEllipsis", "Footer", "HighlightRequired", "Layout", "Title", "ToolTips"});
}

// These defaults own their footer defaults and free them here.
TColumnDefValuesEh::~TColumnDefValuesEh() { delete FFooter; }

void TColumnDefValuesEh::Assign(TPersistent* Source)
{
    TAxisBarDefValuesEh::Assign(Source);
    // Footer defaults are copied into this object's own instance, never shared with the source.
    if (auto* src = dynamic_cast<TColumnDefValuesEh*>(Source))
        FFooter->Assign(src->Footer());
}

// Copies the values. Value stays the caller's to free.
void TColumnDefValuesEh::SetFooter(TColumnFooterDefValuesEh* Value) { FFooter->Assign(Value); }

TColumnTitleDefValuesEh* TColumnDefValuesEh::Title() const
{
    return static_cast<TColumnTitleDefValuesEh*>(TAxisBarDefValuesEh::Title());
}

void TColumnDefValuesEh::SetTitle(TColumnTitleDefValuesEh* Value) { TAxisBarDefValuesEh::SetTitle(Value); }

// Factory the base defaults call, which is why Title() may static_cast.
TAxisBarCaptionDefValuesEh* TColumnDefValuesEh::CreateTitleDefValues() { return new TColumnTitleDefValuesEh(this); }

// ============================================================================================
// TDBGridColumnsEh
// ============================================================================================

DOV_PUBLISHED(TDBGridColumnsEh) {}

TDBGridColumnsEh::TDBGridColumnsEh(TCustomDBGridEh* Grid, const TClassInfo& ColumnClass)
    : TBaseColumnsEh(Grid, ColumnClass)
{
}

TCustomDBGridEh* TDBGridColumnsEh::Grid() const { return static_cast<TCustomDBGridEh*>(FGrid); }

TColumnEh* TDBGridColumnsEh::Add() { return static_cast<TColumnEh*>(TBaseColumnsEh::Add()); }

TColumnEh* TDBGridColumnsEh::FindColumnByName(const QString& ColumnName) const
{
    return static_cast<TColumnEh*>(FindBarByName(ColumnName));
}

void TDBGridColumnsEh::ActiveChanged()
{
    TBaseColumnsEh::ActiveChanged();
    // On this notification every column drops its cached value list and brings its lookup state up
    // to date.
    for (int i = 0; i < Count(); ++i) {
        Items(i)->ResetFieldValueList();
        if (TDBLookupDataEh* lookup = Items(i)->LookupParams())
            lookup->UpdateLookupState();
    }
}

bool TDBGridColumnsEh::ExistFooterValueType(TFooterValueType AFooterValueType) const
{
    // True as soon as any column's main footer has the given value type.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Footer()->ValueType() == AFooterValueType)
            return true;
    return false;
}

void TDBGridColumnsEh::SetSortMarkedColumns()
{
    TCustomDBGridEh* grid = Grid();
    // Rebuilds the marked list from the titles' indexes and renumbers them 1..n in that order.
    TColumnsEhList* marked = grid ? grid->SortMarkedColumns() : nullptr;
    if (!marked)
        return;
    std::vector<TColumnEh*> columns;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Title()->SortIndex() > 0)
            columns.push_back(Items(i));
    // Two titles with one index keep their collection order; gaps close up.
    std::stable_sort(columns.begin(), columns.end(), [](TColumnEh* a, TColumnEh* b) {
        return a->Title()->SortIndex() < b->Title()->SortIndex();
    });
    // Indexes 3, 0, 5, 3 in collection order give the two 3s indexes 1 and 2, in their collection
    // order, and the 5 index 3. The 0 stays unmarked.
    marked->Clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i]->Title()->FSortIndex = int(i) + 1;
        marked->Add(columns[i]);
    }
}

namespace {
// Tab goes line by line through a row panel's places.
bool TabsByPanelLines(TCustomDBGridEh* Grid)
{
    // Tabbing by panel lines applies only with an active row panel set to left-to-right priority.
    return Grid && Grid->RowPanel()->Active() &&
           Grid->RowPanel()->TabNavigationType() == rpntLeftToRightPriorityEh;
}
}  // namespace

TColumnEh* TDBGridColumnsEh::GetNextTabColumn(TColumnEh* ForColumn, bool GoForward)
{
    TCustomDBGridEh* grid = Grid();
    if (TabsByPanelLines(grid))
        return GetNextHorzColumn(ForColumn, GoForward, true, true);
    // Contra columns sit at the end of the collection, and the walk stops before them. With no
    // editable column in that direction, the focus stays on ForColumn.
    const int stop = Count() - (grid ? grid->ContraColCount() : 0);
    for (int i = ForColumn->Index() + (GoForward ? 1 : -1); i >= 0 && i < stop; i += GoForward ? 1 : -1)
        if (Items(i)->IsEditable())
            return Items(i);
    return ForColumn;
}

TColumnEh* TDBGridColumnsEh::GetFirstTabColumn()
{
    // The first visible, editable column in collection order, or null when there is none.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Visible() && Items(i)->IsEditable())
            return Items(i);
    return nullptr;
}

TColumnEh* TDBGridColumnsEh::GetLastTabColumn()
{
    TCustomDBGridEh* grid = Grid();
    if (TabsByPanelLines(grid)) {
        // The rightmost place of the lowest line.
        TColumnEh* last = nullptr;
        for (int i = 0; i < Count(); ++i) {
            TColumnEh* c = Items(i);
            if (!c->Visible() || !c->IsEditable())
                continue;
            const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
            const TColumnEhInRowPanelPlacement* q = last ? &last->InRowPanelPlacement() : nullptr;
            // Keeps the place furthest down, and on the lowest line the one furthest right.
            if (!q || p.Top > q->Top || (p.Top == q->Top && p.Left > q->Left))
                last = c;
        }
        return last;
    }
    // Outside panel tabbing, this is the last visible, editable column before the contra columns.
    for (int i = Count() - (grid ? grid->ContraColCount() : 0) - 1; i >= 0; --i)
        if (Items(i)->Visible() && Items(i)->IsEditable())
            return Items(i);
    return nullptr;
}

TColumnEh* TDBGridColumnsEh::GetNextHorzColumn(TColumnEh* ForColumn, bool GoForward, bool CheckEditable,
                                               bool NextLine)
{
    const TColumnEhInRowPanelPlacement& from = ForColumn->InRowPanelPlacement();
    // A candidate is another visible column, which must also be editable when CheckEditable is
    // set.
    auto candidate = [&](TColumnEh* C) {
        return C != ForColumn && C->Visible() && (!CheckEditable || C->IsEditable());
    };
    // On ForColumn's own line.
    TColumnEh* result = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* c = Items(i);
        if (!candidate(c))
            continue;
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        // Same line means exactly the same Top.
        if (p.Top != from.Top)
            continue;
        const TColumnEhInRowPanelPlacement* best = result ? &result->InRowPanelPlacement() : nullptr;
        if (GoForward) {
            // Forward takes the place with the smallest Left among those whose data cell starts
            // right of ForColumn's. Backward takes the place with the largest Left that lies left
            // of ForColumn's.
            if (p.DataCellLeft > from.DataCellLeft && (!best || p.Left < best->Left))
                result = c;
        } else if (p.Left < from.Left && (!best || p.Left > best->Left)) {
            result = c;
        }
    }
    // When a place was found on the line, or wrapping was not asked for, this returns the result,
    // or ForColumn if nothing was found.
    if (result || !NextLine)
        return result ? result : ForColumn;
    // The nearest line after (before) it, from its leading (trailing) place.
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* c = Items(i);
        if (!candidate(c))
            continue;
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        // Forward keeps only lines below ForColumn's Top, backward only lines above it.
        if (GoForward ? p.Top <= from.Top : p.Top >= from.Top)
            continue;
        const TColumnEhInRowPanelPlacement* best = result ? &result->InRowPanelPlacement() : nullptr;
        // Forward prefers places higher up and further left, backward places lower down and
        // further right. A candidate replaces the best one only when it is no worse on both
        // counts.
        if (!best || (GoForward ? p.Top <= best->Top && p.Left <= best->Left
                                : p.Top >= best->Top && p.Left >= best->Left))
            result = c;
    }
    return result ? result : ForColumn;
}

TColumnEh* TDBGridColumnsEh::GetNextVertColumn(TColumnEh* ForColumn, bool GoForward)
{
    const TColumnEhInRowPanelPlacement& from = ForColumn->InRowPanelPlacement();
    // Up and down keep to the stretch of the column the moves started from.
    const TColumnEhInRowPanelPlacement& base =
        (FUpDownBaseColumn ? FUpDownBaseColumn : ForColumn)->InRowPanelPlacement();
    TColumnEh* result = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TColumnEh* c = Items(i);
        if (!c->Visible())
            continue;
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        // Only places overlapping the base's horizontal span count, touching edges included. A
        // base at Left 100 and Width 50 spans 100 to 150, so a place at 140 that is 80 wide counts
        // and one at 160 does not.
        if (p.Left > base.Left + base.Width || p.Left + p.Width < base.Left)
            continue;
        // Forward needs a place starting below ForColumn's bottom edge, backward one starting
        // above its top edge.
        if (GoForward ? p.Top <= from.Top + from.Height : p.Top >= from.Top)
            continue;
        const TColumnEhInRowPanelPlacement* best = result ? &result->InRowPanelPlacement() : nullptr;
        // The nearest line wins, and on equal Tops the leftmost place.
        if (!best || (GoForward ? p.Top < best->Top : p.Top > best->Top) ||
            (p.Top == best->Top && p.Left < best->Left))
            result = c;
    }
    return result ? result : ForColumn;
}

TColumnEh* TDBGridColumnsEh::GetTopColumn(TColumnEh* Column)
{
    // Steps up until GetNextVertColumn returns its own argument. With no base column set, the span
    // follows each step's column.
    for (TColumnEh* up = GetNextVertColumn(Column, false); up != Column; up = GetNextVertColumn(Column, false))
        Column = up;
    return Column;
}

TColumnEh* TDBGridColumnsEh::GetBottomColumn(TColumnEh* Column)
{
    // Mirror of GetTopColumn: steps down until no lower place lies in the span.
    for (TColumnEh* down = GetNextVertColumn(Column, true); down != Column; down = GetNextVertColumn(Column, true))
        Column = down;
    return Column;
}

void TDBGridColumnsEh::SetScrollVisibleColumns(TColumnEh* First, TColumnEh* Last)
{
    // Records the bounds the grid works out for its scrolled area. Notify clears any of these
    // bounds that points at a removed column.
    FFirstScrollVisibleColumn = First;
    FLastScrollVisibleColumn = Last;
}

void TDBGridColumnsEh::SetFrozenVisibleColumns(TColumnEh* First, TColumnEh* Last)
{
    FFirstFrozenVisibleColumn = First;
    FLastFrozenVisibleColumn = Last;
}

void TDBGridColumnsEh::SetContraVisibleColumns(TColumnEh* First, TColumnEh* Last)
{
    FFirstContraVisibleColumn = First;
    FLastContraVisibleColumn = Last;
}

void TDBGridColumnsEh::Update(TCollectionItem* Item)
{
    TCustomDBGridEh* grid = Grid();
    // Nothing is updated without a grid or while it loads.
    if (!grid || GridLoading(grid))
        return;
    if (Item && grid->RowPanelActive()) {
        // Every column's place in the panel may move with one column's width or lines.
        grid->LayoutChanged();
    } else if (Item) {
        auto* column = static_cast<TColumnEh*>(Item);
        const int raw = grid->DataToRawColumn(column->Index());
        if (raw < grid->ColCount()) {
            grid->InvalidateCol(raw);
            // Grid widths include the column line when dgColLines is set, and column widths do
            // not.
            const int line = grid->Options().Contains(dgColLines) ? grid->GridLineWidth() : 0;
            if (!grid->AutoFitColWidthsActive()) {
                // A width that differs from the grid's is copied across, and a hidden or zero-wide
                // column gets 0. An equal width may still need a layout pass when the grid uses
                // multi-level titles.
                if (column->FullWidth() != grid->ColWidths(raw) - line)
                    grid->SetColWidths(raw,
                                       column->Visible() && column->FullWidth() > 0 ? column->FullWidth() + line : 0);
                else if (grid->UseMultiTitle())
                    grid->LayoutChanged();
            } else if (grid->LayoutLock() == 0 && grid->ColWidths(raw) > 0) {
                // A width given to a fitted column changes its share: the column is fitted from
                // the share the new width stands for, the next column gives or takes the
                // difference, and the grid fits them again. Inside a layout the fitting itself
                // sets the widths.
                int shown = grid->ColWidths(raw) - line;
                if (column == grid->FirstVisibleColumn())
                    shown -= grid->FirstColumnLeadWidth();
                const int oldInit = column->InitWidth();
                // Example: oldInit 100, shown 80 and a new width of 120 give newInit (100 * 120 +
                // 40) / 80 = 150. The next column's share then falls by 50, kept at 0 or more.
                const int newInit =
                    shown < 1 ? column->Width()
                              : int((int64_t(oldInit) * column->Width() + shown / 2) / shown);
                column->SetInitWidth(newInit);
                if (column->Index() + 1 < Count()) {
                    TColumnEh* next = Items(column->Index() + 1);
                    next->SetInitWidth(std::max(0, next->InitWidth() + oldInit - newInit));
                }
                grid->LayoutChanged();
            }
        }
    } else {
        // A collection-wide change, with no item, renumbers the sort indexes and lays the grid out
        // again.
        SetSortMarkedColumns();
        grid->LayoutChanged();
    }
    const int selected = grid->SelectedIndex();
    // A selected index past the end, or on a hidden column, moves to the first visible column.
    // With no column visible it stays as it is.
    const bool selectedHidden = selected >= Count() || (selected >= 0 && !Items(selected)->Visible());
    if (selectedHidden)
        for (int i = 0; i < Count(); ++i)
            if (Items(i)->Visible()) {
                grid->SetSelectedIndexProp(i);
                break;
            }
    // The editor is redrawn only outside a locked layout.
    if (grid->LayoutLock() == 0)
        grid->InvalidateEditor();
    // One column bound to another field lays nothing out: the search text is judged here.
    if (Item)
        grid->RejudgeSearchFilterForColumns();
    // Group footer items stand by position under the columns: they follow moved, added and
    // removed columns.
    if (TDBGridEhDataGroupsEh* grouping = grid->DataGrouping())
        if (grouping->Active() && !DBGridAccess::Destroying(grid))
            grouping->ColumnsChanged();
    // Skipped during teardown, when the edit buttons are no longer needed.
    if (!DBGridAccess::Destroying(grid))
        grid->UpdateEditButtonsBox();
}

void TDBGridColumnsEh::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    TBaseColumnsEh::Notify(Item, Action);
    // Additions need nothing here. Any other notification removes the column from every list that
    // refers to it.
    if (Action == cnAdded)
        return;
    auto* column = static_cast<TColumnEh*>(Item);
    // The grid's list of shown columns is made afresh only when the layout settles, which a
    // whole rebuild of the columns puts off: a column going leaves it now, before the grouping
    // below redraws from it.
    if (TCustomDBGridEh* grid = Grid())
        grid->VisibleAxisBars()->Remove(column);
    if (TCustomDBGridEh* grid = Grid())
        if (TColumnsEhList* marked = grid->SortMarkedColumns())
            marked->Remove(column);
    if (TCustomDBGridEh* grid = Grid())
        if (grid->DataGrouping() && !grid->ComponentState().Contains(csDestroying))
            grid->DataGrouping()->ColumnRemoved(column);
    if (TCustomDBGridEh* grid = Grid())
        grid->ColumnRemoved(column);
    // Clears the collection's own pointers to the column so that none is left pointing at it.
    for (TColumnEh** ref : {&FUpDownBaseColumn, &FFirstScrollVisibleColumn, &FLastScrollVisibleColumn,
                            &FFirstFrozenVisibleColumn, &FLastFrozenVisibleColumn, &FFirstContraVisibleColumn,
                            &FLastContraVisibleColumn})
        if (*ref == column)
            *ref = nullptr;
}

// ============================================================================================
// Property interceptors
// ============================================================================================

namespace {

// Stands in for a column while its stored properties are read, so that a stored Width can be
// routed as below.
class TColumnEhPropertyInterceptor : public TStoragePropertyInterceptor {
    DOV_PERSISTENT(TColumnEhPropertyInterceptor, TStoragePropertyInterceptor)
public:
    explicit TColumnEhPropertyInterceptor(TPersistent* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    static TStoragePropertyInterceptor* CreateFor(TPersistent* ATarget)
    {
        return new TColumnEhPropertyInterceptor(ATarget);
    }
    // Reads as 0 and is never stored, because of Stored(false), so the property acts only when
    // loading.
    int Width() const { return 0; }
    void SetWidth(int Value)
    {
        auto* column = dynamic_cast<TColumnEh*>(FTarget);
        if (!column)
            return;
        // A fitted grid keeps the stored width as the column's share, not as its width.
        TCustomDBGridEh* grid = column->Grid();
        // This follows the AutoFitColWidths setting itself, not whether fitting is active at the
        // moment.
        if (grid && grid->AutoFitColWidths())
            column->SetInitWidth(Value);
        else
            column->SetWidth(Value);
    }
};

class TColumnsEhPropertyInterceptor : public TStoragePropertyInterceptor {
    DOV_PERSISTENT(TColumnsEhPropertyInterceptor, TStoragePropertyInterceptor)
public:
    explicit TColumnsEhPropertyInterceptor(TPersistent* ATarget) : TStoragePropertyInterceptor(ATarget) {}
    static TStoragePropertyInterceptor* CreateFor(TPersistent* ATarget)
    {
        return new TColumnsEhPropertyInterceptor(ATarget);
    }
    // Nothing is left to do after reading, since SetColumnsIndex applies the order as soon as its
    // value is read.
    void Readed() override {}

    QString ColumnsIndex() const
    {
        auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
        QStringList names;
        // Field names, each in double quotes, joined by commas. Columns on A and B give "A","B".
        for (int i = 0; columns && i < columns->Count(); ++i)
            names << u'"' + columns->Items(i)->FieldName() + u'"';
        return names.join(u',');
    }

    void SetColumnsIndex(const QString& Value)
    {
        FColumnsIndex = Value;
        auto* columns = dynamic_cast<TDBGridColumnsEh*>(FTarget);
        if (!columns)
            return;
        TStringList names;
        // Comma-text parsing also removes the double quotes that ColumnsIndex writes.
        names.SetCommaText(Value);
        // One collection update covers all the moves.
        TUpdateGuard update(columns);
        // Each name moves the first column with that field to position i, clamped to the last
        // index. "B","A" over columns A, B moves B to 0 and then A to 1. Names without a column
        // are skipped.
        for (int i = 0; i < names.Count(); ++i)
            for (int j = 0; j < columns->Count(); ++j)
                if (columns->Items(j)->FieldName() == names[i]) {
                    columns->Items(j)->SetIndex(std::min(i, columns->Count() - 1));
                    break;
                }
    }

private:
    // Keeps the last value set.
    QString FColumnsIndex;
};

}  // namespace

DOV_PUBLISHED(TColumnEhPropertyInterceptor)
{
    P.Prop("Width", &TColumnEhPropertyInterceptor::Width, &TColumnEhPropertyInterceptor::SetWidth).Stored(false);
}

DOV_PUBLISHED(TColumnsEhPropertyInterceptor)
{
    P.Prop("ColumnsIndex", &TColumnsEhPropertyInterceptor::ColumnsIndex,
           &TColumnsEhPropertyInterceptor::SetColumnsIndex);
}

void RegisterColumnPropertyInterceptors()
{
    // Ties each interceptor's factory to the class whose storage it reads.
    RegisterStoragePropertyInterceptor(&TColumnEh::StaticClassInfo(), &TColumnEhPropertyInterceptor::CreateFor);
    RegisterStoragePropertyInterceptor(&TDBGridColumnsEh::StaticClassInfo(),
                                       &TColumnsEhPropertyInterceptor::CreateFor);
}

// ============================================================================================
// Unit routines
// ============================================================================================

QString VariantToQuotedListText(const Variant& V)
{
    // A value that is not an array is returned as its plain text, without quotes.
    if (!V.IsArray())
        return V.AsString();
    QStringList items;
    // Array elements are quoted with single quotes and joined by commas. Elements 1 and 2 give
    // '1','2'.
    for (int i = V.ArrayLowBound(); i <= V.ArrayHighBound(); ++i)
        items << u'\'' + V.GetElement(i).AsString() + u'\'';
    return items.join(u',');
}
