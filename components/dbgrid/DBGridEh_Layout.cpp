// Column widths: fitting to the client, widths dragged in the grid, frozen columns, width
// optimisation, and the column and grid layout kept in an ini file or the registry.
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Registry.h"
#include "platform/vcl/Forms.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Widths a stored layout may bring; anything else is a damaged entry and keeps the column's.
constexpr int MaxRestoredWidth = 10000;
// Text lines of a row, rows of a drop-down list, lines and places within a row: a larger
// stored count is damage, and would make the rows' lengths overflow.
constexpr int MaxRestoredLines = 100;
constexpr int MaxRestoredRows = 1000;

// Splits on spaces and commas and drops empty words, so "3, 120,,1" gives three words; an empty
// field between two commas yields no word, and each later field moves down one position.
QStringList LayoutWords(const QString& Text)
{
    QStringList words;
    QString cur;
    for (QChar c : Text) {
        if (c == u' ' || c == u',') {
            if (!cur.isEmpty())
                words << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        words << cur;
    return words;
}

// Leaves Value untouched and returns false when word N is missing or is not an integer, so callers
// keep their current setting; ReadColumnsLayout relies on this to keep a column's own index.
bool WordNumber(const QStringList& Words, int N, int& Value)
{
    if (N >= Words.size())
        return false;
    bool ok = false;
    const int v = Words[N].toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

// Computes A*B/C with a 64-bit product, adding half the divisor's size so the result is rounded
// rather than cut, e.g. (50, 3, 4) gives (150 + 2) / 4 = 38 for 37.5. A zero divisor gives 0.
int MulDivEh(int A, int B, int C) { return C == 0 ? 0 : int((int64_t(A) * B + (C > 0 ? C : -C) / 2) / C); }

}  // namespace

// ---------------------------------------------------------------- auto-fitting

bool TCustomDBGridEh::AutoFitColWidthsActive() { return FAutoFitColWidths && !Designing(); }

// The snapshot of current widths becomes the set of proportions AutoFitColumns shares the client
// width by. It runs when fitting is switched on and after ReadColumnsLayout.
void TCustomDBGridEh::StoreInitWidths()
{
    for (int i = 0; i < Columns()->Count(); ++i)
        Columns()->Items(i)->SetInitWidth(Columns()->Items(i)->Width());
}

void TCustomDBGridEh::SetAutoFitColWidths(bool Value)
{
    if (Value == FAutoFitColWidths)
        return;
    // The flag goes first: the columns' update below relays out the grid.
    FAutoFitColWidths = Value;
    // At design time no width is touched, so the widths set in the designer stay as they are.
    if (!Designing()) {
        if (!Value) {
            // Switching fitting off puts every column back to its stored InitWidth in one columns
            // update. The Finally guard runs EndUpdate even if a SetWidth throws.
            Columns()->BeginUpdate();
            auto end = Finally([this] { Columns()->EndUpdate(); });
            for (int i = 0; i < Columns()->Count(); ++i)
                Columns()->Items(i)->SetWidth(Columns()->Items(i)->InitWidth());
        } else if (!IsLoading()) {
            StoreInitWidths();
        }
    }
    // Turning fitting on scrolls back to the first scrollable column. This needs a window handle
    // and is skipped during loading.
    if (Value && HandleAllocated() && !IsLoading())
        SetLeftCol(FixedColCount());
    LayoutChanged();
}

void TCustomDBGridEh::SetMinAutoFitWidth(int Value)
{
    if (Value == FMinAutoFitWidth)
        return;
    FMinAutoFitWidth = Value;
    LayoutChanged();
}

// Shares the room left by fixed columns among the auto-fit columns in proportion to their
// InitWidth. A column whose SetWidth keeps a different width is marked out of range, and counts as
// fixed on the next pass. A final step nudges single pixels so the fitted widths add up to the
// room exactly.
void TCustomDBGridEh::AutoFitColumns()
{
    const bool colLines = Options().Contains(dgColLines);
    std::vector<TColumnEh*> visible;
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->Items(i)->Visible())
            visible.push_back(Columns()->Items(i));
    if (visible.empty())
        return;
    // The indicator column's width without its grid line when column lines are drawn; 0 when there
    // is no indicator.
    const int indicator = FIndicatorOffset > 0 ? ColWidths(0) - (colLines ? GridLineWidth() : 0) : 0;
    std::vector<bool> outOfRange(visible.size(), false);
    auto fits = [&](size_t i) { return visible[i]->AutoFitColWidth() && !outOfRange[i]; };
    int avail = 0;
    for (size_t pass = 0; pass < visible.size(); ++pass) {
        int fixedSum = 0, initSum = 0, fitting = 0;
        for (size_t i = 0; i < visible.size(); ++i) {
            if (fits(i)) {
                initSum += std::max(0, visible[i]->InitWidth());
                ++fitting;
            } else {
                fixedSum += visible[i]->Width();
            }
        }
        // Example: client 600, no minimum, one fixed column of 100, no indicator, lines or lead
        // width gives avail 500. Two fitting columns with InitWidth 100 and 300 then get 125 and
        // 375.
        avail = std::max(0, std::max(FMinAutoFitWidth, HorzAxis()->GridClientLen()) - fixedSum);
        avail -= indicator;
        if (colLines)
            avail -= int(visible.size()) * GridLineWidth() + (FIndicatorOffset > 0 ? 1 : 0);
        avail -= FirstColumnLeadWidth();
        avail = std::max(0, avail);
        // When every visible column is fixed or out of range, nothing is shared and the grid's
        // column widths are not updated here.
        if (fitting == 0)
            return;
        bool marked = false;
        for (size_t i = 0; i < visible.size(); ++i) {
            if (!fits(i))
                continue;
            // Columns that never had a width share the room evenly rather than divide by zero.
            const int want = initSum > 0 ? MulDivEh(std::max(0, visible[i]->InitWidth()), avail, initSum)
                                         : avail / fitting;
            visible[i]->SetWidth(want);
            // SetWidth kept another value, such as a bounded one. The column keeps it, and the
            // others share what is left on the next pass.
            if (visible[i]->Width() != want) {
                outOfRange[i] = true;
                marked = true;
            }
        }
        // A pass that marks nothing ends the loop. Each repeated pass marks at least one more
        // column, so there are at most as many passes as visible columns.
        if (!marked)
            break;
    }
    int total = 0;
    for (size_t i = 0; i < visible.size(); ++i)
        if (fits(i))
            total += visible[i]->Width();
    // Walks from the rightmost column and visits each column once, moving it by one pixel while
    // the total is off. Example: avail 500 and three equal InitWidths give 167 each (501), so the
    // rightmost becomes 166. The change actually kept is added, in case SetWidth bounds it.
    for (size_t k = visible.size(); k-- > 0 && total != avail;) {
        TColumnEh* c = visible[k];
        if (!fits(k) || c->Width() <= 0)
            continue;
        const int step = total < avail ? 1 : -1;
        const int before = c->Width();
        c->SetWidth(before + step);
        total += c->Width() - before;
    }
    // Pushes the columns' widths into the grid axis, then recomputes the scroll boundaries.
    UpdateColWidths();
    UpdateBoundaries();
}

void TCustomDBGridEh::DrawStyleChanged()
{
    // No relayout while the grid is being destroyed.
    if (!BeingDestroyed())
        LayoutChanged();
}

void TCustomDBGridEh::ScrollBarShowingChanged()
{
    TCustomDBAxisGridEh::ScrollBarShowingChanged();
    // A scroll bar appearing or going changes the client width, so fitted widths are recomputed,
    // but only outside an update lock.
    if (UpdateLock() == 0 && AutoFitColWidthsActive())
        LayoutChanged();
}

// ---------------------------------------------------------------- widths dragged in the grid

void TCustomDBGridEh::HorzAxisChanged()
{
    TCustomDBAxisGridEh::HorzAxisChanged();
    // Each horizontal axis change is checked for grid widths that differ from the columns' own
    // widths.
    ColWidthsChanged();
}

void TCustomDBGridEh::ColWidthsChanged()
{
    // Skipped while loading or destroying, in row panel mode, and when there is neither an active
    // data link nor a customized column set.
    if (IsLoading() || BeingDestroyed() || RowPanelActive() || !(DataLink()->Active() || Columns()->State() == csCustomized))
        return;
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    TColumnEh* first = FirstVisibleColumn();
    // The width the grid holds for the column, less its grid line and, for the first visible
    // column, the lead width. A column beyond the grid's column count falls back to its own width.
    auto gridWidth = [&](TColumnEh* c) {
        const int raw = DataToRawColumn(c->Index());
        int w = raw < ColCount() ? ColWidths(raw) - line : c->Width();
        if (c == first)
            w -= FirstColumnLeadWidth();
        return w;
    };
    // Most axis changes are the grid taking the columns' own widths: nothing to write back.
    bool differs = false;
    for (int i = 0; i < Columns()->Count() && !differs; ++i) {
        TColumnEh* c = Columns()->Items(i);
        // Hidden columns and columns beyond the grid's column count are never compared.
        differs = c->Visible() && DataToRawColumn(i) < ColCount() && gridWidth(c) != c->Width();
    }
    if (!differs) {
        // A width given in code: wrapped text takes as many lines as the new width gives it.
        if (OptionsEh().Contains(dghAutoFitRowHeight) && HasIntMemTable()) {
            if (TryBeginLayout()) {
                auto end = Finally([this] { EndLayoutNoNotify(); });
                UpdateAllDataRowHeights();
            } else {
                // No layout can begin now, so the change is only recorded in FColWidthsChanged.
                FColWidthsChanged = true;
            }
        }
        return;
    }
    // A layout that cannot begin means the dragged widths are not written back this time.
    if (!TryBeginLayout())
        return;
    {
        auto end = Finally([this] { EndLayout(); });
        const bool fit = AutoFitColWidthsActive();
        std::vector<TColumnEh*> visible;
        for (int i = 0; i < Columns()->Count(); ++i)
            if (Columns()->Items(i)->Visible())
                visible.push_back(Columns()->Items(i));
        for (size_t k = 0; k < visible.size(); ++k) {
            TColumnEh* c = visible[k];
            const int oldW = c->Width();
            // The grid width is bounded by the column's ClampWidth, and negatives become 0.
            const int newW = std::max(0, c->ClampWidth(gridWidth(c)));
            if (newW == oldW)
                continue;
            // Without fitting, or for a column that does not fit, the dragged width is simply
            // taken.
            if (!fit || !c->AutoFitColWidth()) {
                c->SetWidth(newW);
                continue;
            }
            const int oldInit = c->InitWidth();
            // A fitting column's drag becomes a new InitWidth scaled by the width ratio; the Width
            // itself is not set here. Example: InitWidth 100 at width 200 dragged to 300 gives
            // 150.
            const int newInit = oldW > 0 ? MulDivEh(oldInit, newW, oldW) : newW;
            c->SetInitWidth(newInit);
            // The fitting columns to the right get InitWidths scaled by (rightSum + oldW - newW) /
            // rightSum, each at least 1. rightSum is their current Width. Example: rightSum 400
            // and a column widened by 100 turn an InitWidth of 200 into MulDivEh(300, 200, 400) =
            // 150.
            if (OptionsEh().Contains(dghResizeWholeRightPart)) {
                int rightSum = 0;
                for (size_t j = k + 1; j < visible.size(); ++j)
                    if (visible[j]->AutoFitColWidth())
                        rightSum += visible[j]->Width();
                if (rightSum > 0)
                    for (size_t j = k + 1; j < visible.size(); ++j)
                        if (visible[j]->AutoFitColWidth())
                            visible[j]->SetInitWidth(
                                std::max(1, MulDivEh(rightSum + oldW - newW, visible[j]->InitWidth(), rightSum)));
            } else if (k + 1 < visible.size()) {
                // Otherwise the next visible column, whatever its fit setting, gives up the
                // InitWidth the dragged one gained, floored at 0. Example: 100 going to 150 takes
                // 50 from it.
                TColumnEh* next = visible[k + 1];
                next->SetInitWidth(std::max(0, next->InitWidth() + oldInit - newInit));
            }
        }
        FColWidthsChanged = true;
    }
    // The inner scope has closed, so EndLayout has run before the editor is invalidated and the
    // event fires.
    InvalidateEditor();
    if (OnColWidthsChanged.Assigned())
        OnColWidthsChanged(this);
}

// ---------------------------------------------------------------- frozen columns

void TCustomDBGridEh::SetFrozenCols(int Value)
{
    // A negative count or an unchanged one is ignored without error.
    if (Value < 0 || Value == FFrozenCols)
        return;
    // The row panel holds every column in one grid column: the columns themselves count.
    const int scrollable = RowPanelActive() ? Columns()->Count() : ColCount() - FIndicatorOffset;
    // The check only runs outside loading and with data or customized columns, so a loaded value
    // is not checked here. Example: five columns plus an indicator give ColCount 6 and 5
    // scrollable, so 5 throws.
    if (!IsLoading() && (DataLink()->Active() || Columns()->State() == csCustomized) && Value >= scrollable)
        throw EInvalidGridOperationEh(QStringLiteral("Frozen column count must be less than scrollable column count"));
    FFrozenCols = Value;
    LayoutChanged();
}

// ---------------------------------------------------------------- width optimisation

int TCustomDBGridEh::OptimalTitleWidth(TColumnEh* Column)
{
    TColumnTitleEh* title = static_cast<TColumnTitleEh*>(Column->Title());
    const int markerW = title->GetSortMarkingWidth();
    // A filter button inside the title takes its width from the caption's room.
    const int margin = (markerW >= 3 ? markerW + 3 : 5) + title->GetFilterButtonAreaWidth();
    int imagePart = 0;
    // A title showing only its image returns margin plus image width, and the caption is never
    // measured.
    if (TCustomImageList* images = TitleImages(); images && title->ImageIndex() != -1) {
        if (!title->ShowImageAndText())
            return margin + images->Width();
        imagePart = images->Width();
    }
    // A multi-line title measures its own leaf; the upper parts span several columns.
    QString caption = title->Caption();
    if (IsUseMultiTitle())
        caption = caption.section(u'|', -1);
    TCanvas* canvas = MeasureCanvasEh(title->Font());
    // A single-line title without fixed height or line count is measured as one line of text.
    if (!IsUseMultiTitle() && TitleHeight() == 0 && TitleLines() == 0)
        return imagePart + margin + canvas->TextWidth(caption);
    // Wrapped titles keep to the cell: only a word wider than it widens the column.
    TRect r(0, 0, std::max(Column->Width() - margin - imagePart, 1), 0);
    // The right edge is at least 1 pixel so the measuring rectangle never starts empty.
    DrawText(canvas->Handle(), caption, -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return imagePart + margin + r.Width();
}

int TCustomDBGridEh::OptimalDataCellWidth(TColumnEh* Column, bool FirstVisible)
{
    // Left-justified text takes a 5-pixel margin and any other alignment 6, the same rule the
    // footers use below.
    int margin = Column->Alignment() == taLeftJustify ? 5 : 6;
    if (Column->AlwaysShowEditButton())
        margin += Column->EditButtonsWidth();
    // The group glyphs and the row detail strip are added to the first column's grid width.
    if (FirstVisible)
        margin += GetCellTreeElmentsAreaWidth();
    // Image-list and checkbox columns are sized by their glyph alone, with no text measured.
    switch (Column->GetBarType()) {
    case ctKeyImageList:
        return margin + (Column->ImageList() ? Column->ImageList()->Width() : 0);
    case ctCheckboxes:
        return margin + CheckBoxGlyphSize().cx;
    default:
        break;
    }
    if (Column->ShowImageAndText() && Column->ImageList())
        margin += Column->ImageList()->Width() + 4;
    TFont font;
    // The copy is handed to ShownDataCellText and then used for measuring, so the column's own
    // font object is not the one passed along.
    font.Assign(Column->Font());
    const QString text = ShownDataCellText(Column, &font);
    if (text.isEmpty())
        return margin;
    TCanvas* canvas = MeasureCanvasEh(&font);
    if (!(HasIntMemTable() && OptionsEh().Contains(dghAutoFitRowHeight)))
        return margin + canvas->TextWidth(text);
    // Rows that fit their height keep the text's own line breaks.
    TRect r(0, 0, 0, 0);
    // DT_CALCRECT without DT_WORDBREAK gives the width of the longest line of the text.
    DrawText(canvas->Handle(), text, -1, r, DT_CALCRECT | DT_NOPREFIX);
    return margin + r.Width();
}

// Starts each width at its title's width, then scans records from the first, taking the largest
// cell width, capped at MaxWidth. The scan stops when every column is at its cap, after
// CheckRowCount records, or after MaxWaitingTime milliseconds. Footers are measured last, and each
// column then gets its width.
void TCustomDBGridEh::OptimizeColsWidth(const std::vector<TColumnEh*>& ColumnsList, int CheckRowCount,
                                        int MaxWaitingTime)
{
    if (!DataLink()->Active() || ColumnsList.empty())
        return;
    std::vector<int> widths(ColumnsList.size(), 0);
    // A MaxWidth of 0 or less means no cap.
    auto atMax = [&](size_t i) { return ColumnsList[i]->MaxWidth() > 0 && widths[i] >= ColumnsList[i]->MaxWidth(); };
    auto clampMax = [&](size_t i, int w) {
        return ColumnsList[i]->MaxWidth() > 0 ? std::min(w, ColumnsList[i]->MaxWidth()) : w;
    };
    for (size_t i = 0; i < ColumnsList.size(); ++i)
        widths[i] = clampMax(i, OptimalTitleWidth(ColumnsList[i]));
    TDataSet* ds = DataLink()->DataSet();
    // Controls are disabled and the current record is saved so the scan does not repaint. The
    // guard below restores the record and re-enables controls even if the scan throws.
    ds->DisableControls();
    SaveBookmark();
    {
        auto restore = Finally([this, ds] {
            RestoreBookmark();
            ds->EnableControls();
        });
        QElapsedTimer started;
        started.start();
        TColumnEh* firstVisible = FirstVisibleColumn();
        int recNo = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            bool allAtMax = true;
            for (size_t i = 0; i < ColumnsList.size(); ++i) {
                if (atMax(i))
                    continue;
                allAtMax = false;
                TColumnEh* c = ColumnsList[i];
                widths[i] = clampMax(i, std::max(widths[i], OptimalDataCellWidth(c, c == firstVisible)));
            }
            ++recNo;
            // The limits are checked after a record is measured, so a CheckRowCount of 0 still
            // measures one record. A negative count scans everything. A MaxWaitingTime of 0 or
            // less sets no time limit.
            if (allAtMax || (CheckRowCount >= 0 && recNo >= CheckRowCount) ||
                (MaxWaitingTime > 0 && started.elapsed() > MaxWaitingTime))
                break;
        }
    }
    // Width changes are batched in one layout only when fitting is off.
    const bool layout = !AutoFitColWidthsActive();
    if (layout)
        BeginLayout();
    auto end = Finally([this, layout] {
        if (layout)
            EndLayout();
    });
    for (size_t i = 0; i < ColumnsList.size(); ++i) {
        TColumnEh* c = ColumnsList[i];
        for (int f = 0; f < FooterRowCount(); ++f) {
            TColumnFooterEh* footer = c->UsedFooter(f);
            // The footer is measured as it is painted: the application's event may change its
            // text, font and alignment.
            QString text;
            GetFooterValue(f, c, text);
            TFont font;
            font.Assign(footer->Font());
            TColor background = footer->Color();
            TAlignment alignment = footer->Alignment();
            GetFooterParams(c->Index(), f, c, &font, background, alignment, TGridDrawState(), text);
            if (text.isEmpty())
                continue;
            // Footer widths take the margin and text width as measured, with no MaxWidth cap.
            const int margin = alignment == taLeftJustify ? 5 : 6;
            TCanvas* canvas = MeasureCanvasEh(&font);
            int measured = canvas->TextWidth(text);
            if (footer->WordWrap() && AllowWordWrap()) {
                // A wrapped footer keeps to the cell: only a word wider than it widens the column.
                TRect r(0, 0, std::max(c->Width() - margin, 1), 0);
                DrawText(canvas->Handle(), text, -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                measured = r.Width();
            }
            widths[i] = std::max(widths[i], margin + measured);
        }
        // Titles are measured for every column passed, so even an empty dataset sets the title
        // widths.
        c->SetWidth(widths[i]);
    }
}

void TCustomDBGridEh::OptimizeAllColsWidth(int CheckRowCount, int MaxWaitingTime)
{
    // Every column is passed, hidden ones included.
    std::vector<TColumnEh*> all;
    for (int i = 0; i < Columns()->Count(); ++i)
        all.push_back(Columns()->Items(i));
    OptimizeColsWidth(all, CheckRowCount, MaxWaitingTime);
}

void TCustomDBGridEh::OptimizeColumnWidth(TColumnEh* Column, int MaxWaitingTime)
{
    // The columns selected with it are fitted together.
    std::vector<TColumnEh*> list;
    // With the whole grid selected, all columns are fitted.
    if (FSelection->SelectionType() == gstAll) {
        for (int i = 0; i < Columns()->Count(); ++i)
            list.push_back(Columns()->Items(i));
    } else if (FSelection->SelectionType() == gstColumns) {
        TDBGridEhSelectionCols* cols = FSelection->Columns();
        for (int i = 0; i < cols->Count(); ++i)
            list.push_back(cols->Items(i));
    }
    // The given column is added when the selection does not hold it. The -1 below sets no record
    // limit.
    if (std::find(list.begin(), list.end(), Column) == list.end())
        list.push_back(Column);
    OptimizeColsWidth(list, -1, MaxWaitingTime);
}

// ---------------------------------------------------------------- layout storage

QString TCustomDBGridEh::LayoutSectionName()
{
    // A grid that is itself a form uses its class name. Otherwise owner names are joined with dots
    // up to the first form, whose class name goes in front without a dot. Example: Grid1 owned by
    // Frame1 on a form of class TMainForm gives "TMainFormFrame1.Grid1".
    if (auto* self = dynamic_cast<TCustomForm*>(static_cast<TComponent*>(this)))
        return self->ClassName();
    QString section = Name();
    for (TComponent* o = Owner(); o; o = o->Owner()) {
        if (dynamic_cast<TCustomForm*>(o))
            return o->ClassName() + section;
        section = o->Name() + u'.' + section;
    }
    return section;
}

void TCustomDBGridEh::WriteColumnsLayout(TCustomIniFile* Ini, const QString& Section, bool Erase)
{
    // Erasing first removes keys of columns that no longer exist.
    if (Erase)
        Ini->EraseSection(Section);
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnEh* c = Columns()->Items(i);
        // Nine numbers per column: index, width, sort marker, visible, sort index, drop-down rows,
        // drop-down width, in-row line position and line height; ReadColumnsLayout reads them back
        // by these positions.
        const QString text = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                                 .arg(c->Index())
                                 .arg(c->Width())
                                 .arg(int(c->Title()->SortMarker()))
                                 .arg(c->Visible() ? 1 : 0)
                                 .arg(c->Title()->SortIndex())
                                 .arg(c->DropDownRows())
                                 .arg(c->DropDownWidth())
                                 .arg(c->InRowLinePos())
                                 .arg(c->InRowLineHeight());
        // Columns with the same field name share one key, so the last one written is the one kept.
        Ini->WriteString(Section, Name() + u'.' + c->FieldName(), text);
    }
}

// Fitting is switched off while reading so the stored widths are applied directly. The guard then
// snapshots them as InitWidths and relays the grid, even if reading throws.
void TCustomDBGridEh::ReadColumnsLayout(TCustomIniFile* Ini, const QString& Section, TColumnEhRestoreParams Params)
{
    const bool wasFitting = FAutoFitColWidths;
    BeginUpdate();
    if (wasFitting)
        FAutoFitColWidths = false;
    auto end = Finally([this, wasFitting] {
        EndUpdate();
        if (wasFitting) {
            FAutoFitColWidths = true;
            StoreInitWidths();
        }
        LayoutChanged();
    });
    const int count = Columns()->Count();
    std::vector<TColumnEh*> columns;
    std::vector<int> wantIndex, wantSort;
    for (int i = 0; i < count; ++i) {
        TColumnEh* c = Columns()->Items(i);
        columns.push_back(c);
        wantIndex.push_back(c->Index());
        wantSort.push_back(0);
        // A missing key gives no words, and the column keeps all its settings and its place.
        const QStringList w = LayoutWords(Ini->ReadString(Section, Name() + u'.' + c->FieldName(), QString()));
        if (w.isEmpty())
            continue;
        int v = 0;
        WordNumber(w, 0, wantIndex.back());
        if (Params.Contains(crpColWidthsEh) && WordNumber(w, 1, v) && v >= 1 && v <= MaxRestoredWidth)
            c->SetWidth(v);
        if (Params.Contains(crpSortMarkerEh)) {
            if (WordNumber(w, 2, v) && v >= int(smNoneEh) && v <= int(smUpEh))
                c->Title()->SetSortMarker(TSortMarkerEh(v));
            // Sort indexes are collected and only set after all markers are read.
            if (WordNumber(w, 4, v) && v >= 0)
                wantSort.back() = v;
        }
        // Any nonzero number shows the column.
        if (Params.Contains(crpColVisibleEh) && WordNumber(w, 3, v))
            c->SetVisible(v != 0);
        if (Params.Contains(crpDropDownRowsEh) && WordNumber(w, 5, v) && v >= 0 && v <= MaxRestoredRows)
            c->SetDropDownRows(unsigned(v));
        // The range starts at -1, so -1 is restored as it stands.
        if (Params.Contains(crpDropDownWidthEh) && WordNumber(w, 6, v) && v >= -1 && v <= MaxRestoredWidth)
            c->SetDropDownWidth(v);
        if (Params.Contains(crpRowPanelColPlacementEh)) {
            if (WordNumber(w, 7, v) && v >= 0 && v <= MaxRestoredLines)
                c->SetInRowLinePos(v);
            if (WordNumber(w, 8, v) && v >= 0 && v <= MaxRestoredLines)
                c->SetInRowLineHeight(v);
        }
    }
    if (Params.Contains(crpSortMarkerEh))
        for (int i = 0; i < count; ++i)
            columns[i]->Title()->SetSortIndex(wantSort[i]);
    // For each place from 0, the first column wanting it is moved there. Example: wanted places
    // [2,0,1] move the second column to 0, the third to 1 and the first to 2. A column whose
    // wanted place is duplicated or out of range is not moved by this loop.
    if (Params.Contains(crpColIndexEh))
        for (int p = 0; p < count; ++p)
            for (int i = 0; i < count; ++i)
                if (wantIndex[i] == p) {
                    columns[i]->SetIndex(p);
                    break;
                }
}

void TCustomDBGridEh::WriteRowSettings(TCustomIniFile* Ini, const QString& Section, const QString& Key)
{
    // The value is "height,lines".
    Ini->WriteString(Section, Key, QStringLiteral("%1,%2").arg(RowHeight()).arg(RowLines()));
}

void TCustomDBGridEh::ReadRowSettings(TCustomIniFile* Ini, const QString& Section, const QString& Key)
{
    const QStringList w = LayoutWords(Ini->ReadString(Section, Key, QString()));
    int v = 0;
    if (WordNumber(w, 0, v) && v >= 0 && v <= MaxRestoredWidth)
        SetRowHeight(v);
    // A value with a height only also resets the row lines to 0; "18" gives height 18 and 0 lines.
    if (w.size() == 1)
        SetRowLines(0);
    else if (w.size() > 1 && WordNumber(w, 1, v) && v >= 0 && v <= MaxRestoredLines)
        SetRowLines(v);
}

namespace {

// Maps each grid restore flag to its column flag. grpRowHeightEh has no column flag and is handled
// by the callers.
TColumnEhRestoreParams ColumnParamsOf(TDBGridEhRestoreParams P)
{
    TColumnEhRestoreParams r;
    const std::pair<TDBGridEhRestoreParam, TColumnEhRestoreParam> map[] = {
        {grpColIndexEh, crpColIndexEh},         {grpColWidthsEh, crpColWidthsEh},
        {grpSortMarkerEh, crpSortMarkerEh},     {grpColVisibleEh, crpColVisibleEh},
        {grpDropDownRowsEh, crpDropDownRowsEh}, {grpDropDownWidthEh, crpDropDownWidthEh},
        {grpRowPanelColPlacementEh, crpRowPanelColPlacementEh}};
    for (const auto& [g, c] : map)
        if (P.Contains(g))
            r = r.Include(c);
    return r;
}

}  // namespace

void TCustomDBGridEh::SaveColumnsLayout(TRegIniFile* ARegIni)
{
    // The registry form erases the section first and uses the section name built from the owners.
    WriteColumnsLayout(ARegIni, LayoutSectionName(), true);
}

void TCustomDBGridEh::SaveColumnsLayout(TCustomIniFile* ACustIni, const QString& Section)
{
    // This form never erases the section, so keys of columns that are gone stay in it.
    WriteColumnsLayout(ACustIni, Section, false);
}

void TCustomDBGridEh::SaveColumnsLayoutIni(const QString& IniFileName, const QString& Section, bool DeleteSection)
{
    // The ini file object lives only for this call.
    TIniFile ini(IniFileName);
    WriteColumnsLayout(&ini, Section, DeleteSection);
}

void TCustomDBGridEh::RestoreColumnsLayout(TRegIniFile* ARegIni, TColumnEhRestoreParams RestoreParams)
{
    ReadColumnsLayout(ARegIni, LayoutSectionName(), RestoreParams);
}

void TCustomDBGridEh::RestoreColumnsLayout(TCustomIniFile* ACustIni, const QString& Section,
                                           TColumnEhRestoreParams RestoreParams)
{
    ReadColumnsLayout(ACustIni, Section, RestoreParams);
}

void TCustomDBGridEh::RestoreColumnsLayoutIni(const QString& IniFileName, const QString& Section,
                                              TColumnEhRestoreParams RestoreParams)
{
    TIniFile ini(IniFileName);
    ReadColumnsLayout(&ini, Section, RestoreParams);
}

void TCustomDBGridEh::SaveGridLayout(TRegIniFile* ARegIni)
{
    const QString section = LayoutSectionName();
    WriteColumnsLayout(ARegIni, section, true);
    // The registry form keeps the row settings under an empty key, while the ini forms use
    // "(Default)".
    WriteRowSettings(ARegIni, section, QString());
}

void TCustomDBGridEh::SaveGridLayout(TCustomIniFile* ACustIni, const QString& Section)
{
    WriteColumnsLayout(ACustIni, Section, false);
    WriteRowSettings(ACustIni, Section, QStringLiteral("(Default)"));
}

void TCustomDBGridEh::SaveGridLayoutIni(const QString& IniFileName, const QString& Section, bool DeleteSection)
{
    TIniFile ini(IniFileName);
    WriteColumnsLayout(&ini, Section, DeleteSection);
    WriteRowSettings(&ini, Section, QStringLiteral("(Default)"));
}

void TCustomDBGridEh::RestoreGridLayout(TRegIniFile* ARegIni, TDBGridEhRestoreParams RestoreParams)
{
    const QString section = LayoutSectionName();
    ReadColumnsLayout(ARegIni, section, ColumnParamsOf(RestoreParams));
    // Row height and lines are read only when grpRowHeightEh is requested.
    if (RestoreParams.Contains(grpRowHeightEh))
        ReadRowSettings(ARegIni, section, QString());
}

void TCustomDBGridEh::RestoreGridLayout(TCustomIniFile* ACustIni, const QString& Section,
                                        TDBGridEhRestoreParams RestoreParams)
{
    ReadColumnsLayout(ACustIni, Section, ColumnParamsOf(RestoreParams));
    if (RestoreParams.Contains(grpRowHeightEh))
        ReadRowSettings(ACustIni, Section, QStringLiteral("(Default)"));
}

void TCustomDBGridEh::RestoreGridLayoutIni(const QString& IniFileName, const QString& Section,
                                           TDBGridEhRestoreParams RestoreParams)
{
    TIniFile ini(IniFileName);
    // Delegates to the ini overload, so the "(Default)" key is used for the row settings.
    RestoreGridLayout(&ini, Section, RestoreParams);
}
