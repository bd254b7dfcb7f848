// The lookup list grid: the key, the list it is found in, the keys and the mouse that choose
// another record, and the height made for a number of rows.
#include "DBLookupGridsEh.h"

#include "components/dbgrid/DBGridEh_Columns.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/winapi/Windows.h"

#include <algorithm>

namespace {

// Null and Empty both count as no key; SetKeyValue stores either as Null.
bool NoKey(const Variant& V) { return V.IsNull() || V.IsEmpty(); }

// Raises the counter that tells row events the grid moves the list itself.
struct ListChangeGuard {
    // Nested guards add up. DataChanged recomputes FKeyRowVisible only while the counter is 0.
    int& Counter;
    explicit ListChangeGuard(int& C) : Counter(C) { ++Counter; }
    ~ListChangeGuard() { --Counter; }
};

}  // namespace

// ---------------------------------------------------------------- the special row's cells

DOV_PUBLISHED(TGridColumnSpecCellEh)
{
    using S = TGridColumnSpecCellEh;
    // Text, Color and Font are stored only once the cell has its own value; until then, reads fall
    // through to the special row. ImageIndex is stored when it is not -1.
    P.Prop("Text", &S::Text, &S::SetText).Stored(&S::TextAssigned);
    P.Prop("Color", &S::Color, &S::SetColor).Stored(&S::ColorAssigned);
    P.Prop("Font", &S::Font, &S::SetFont).Stored(&S::FontAssigned);
    P.Prop("ImageIndex", &S::ImageIndex, &S::SetImageIndex).Default(-1);
}

TGridColumnSpecCellEh::TGridColumnSpecCellEh(TColumnEh* Owner) : FOwner(Owner), FFont(std::make_unique<TFont>())
{
    // A change to this font from outside makes the cell's font its own (see FontChanged).
    FFont->OnChange = TNotifyEvent(this, &TGridColumnSpecCellEh::FontChanged);
}

TGridColumnSpecCellEh::~TGridColumnSpecCellEh() = default;

TSpecRowEh* TGridColumnSpecCellEh::SpecRow() const
{
    // The row is found only when the owning column's grid is a TDBLookupGridEh; otherwise this
    // answers null and the cell uses its own fields.
    auto* grid = FOwner ? dynamic_cast<TDBLookupGridEh*>(FOwner->Grid()) : nullptr;
    return grid ? grid->SpecRow() : nullptr;
}

QString TGridColumnSpecCellEh::Text() const
{
    // The cell uses its own text once it has been assigned, or when it has no column. Otherwise it
    // takes the row's text for the column's index, or empty when there is no row.
    if (FTextAssigned || !FOwner)
        return FText;
    TSpecRowEh* row = SpecRow();
    return row ? row->GetCellText(FOwner->Index()) : QString();
}

void TGridColumnSpecCellEh::SetText(const QString& Value)
{
    FText = Value;
    // Any assignment counts, even of an empty text, so from then on the row's text no longer shows
    // through.
    FTextAssigned = true;
    Changed();
}

TColor TGridColumnSpecCellEh::Color() const
{
    // An unassigned color falls back to the row's color, or to FColor when no row is found.
    if (FColorAssigned)
        return FColor;
    TSpecRowEh* row = SpecRow();
    return row ? row->Color() : FColor;
}

void TGridColumnSpecCellEh::SetColor(TColor Value)
{
    FColor = Value;
    FColorAssigned = true;
    Changed();
}

TFont* TGridColumnSpecCellEh::Font()
{
    if (!FFontAssigned)
        if (TSpecRowEh* row = SpecRow()) {
            // The row's font, taken again at every read until the cell has its own.
            FRefreshingFont = true;
            // While the flag is set, FontChanged ignores the OnChange that Assign raises, so
            // copying the row's font does not make it the cell's own.
            auto done = Finally([this] { FRefreshingFont = false; });
            FFont->Assign(row->Font());
        }
    return FFont.get();
}

void TGridColumnSpecCellEh::SetFont(TFont* Value)
{
    // There is no Changed call here: the repaint comes through FontChanged when Assign raises the
    // font's OnChange.
    FFont->Assign(Value);
    FFontAssigned = true;
}

void TGridColumnSpecCellEh::FontChanged(TObject*)
{
    if (FRefreshingFont)
        return;
    FFontAssigned = true;
    Changed();
}

void TGridColumnSpecCellEh::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed();
}

void TGridColumnSpecCellEh::Changed()
{
    if (FOwner && FOwner->Grid())
        FOwner->Grid()->Invalidate();
}

void TGridColumnSpecCellEh::Assign(TPersistent* Source)
{
    // Copies through the setters, so text and color become this cell's own even when the source
    // was only showing the row's values. The font is copied only when the source has its own.
    auto* other = dynamic_cast<TGridColumnSpecCellEh*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    SetText(other->Text());
    SetColor(other->Color());
    if (other->FontAssigned())
        SetFont(other->Font());
    SetImageIndex(other->ImageIndex());
}

DOV_PUBLISHED(TDBLookupGridColumnEh)
{
    P.Prop("SpecCell", &TDBLookupGridColumnEh::SpecCell, &TDBLookupGridColumnEh::SetSpecCell);
}

// Every column owns its special cell, made with the column as its owner.
TDBLookupGridColumnEh::TDBLookupGridColumnEh(TCollection* Collection)
    : TDBGridColumnEh(Collection), FSpecCell(std::make_unique<TGridColumnSpecCellEh>(this))
{
}

TDBLookupGridColumnEh::~TDBLookupGridColumnEh() = default;

void TDBLookupGridColumnEh::Assign(TPersistent* Source)
{
    TDBGridColumnEh::Assign(Source);
    // Copying a column onto itself skips the special cell.
    if (auto* src = dynamic_cast<TDBLookupGridColumnEh*>(Source); src && src != this)
        FSpecCell->Assign(src->FSpecCell.get());
}

// A column the grid made from the list fields takes a width as a stored one does, instead of
// writing it into the list field's display width (the list dataset is shared with others), and
// stays one the grid made.
void TDBLookupGridColumnEh::SetWidth(int Value)
{
    if (!IsDefaultBar()) {
        TDBGridColumnEh::SetWidth(Value);
        return;
    }
    // The Finally puts the column back to not stored even if the base setter throws.
    SetStored(true);
    auto automatic = Finally([this] { SetStored(false); });
    TDBGridColumnEh::SetWidth(Value);
}

// ---------------------------------------------------------------- the grid

DOV_PUBLISHED(TDBLookupGridEh)
{
    using G = TDBLookupGridEh;
    P.Prop("ListSource", &G::ListSource, &G::SetListSource);
    P.Prop("KeyField", &G::KeyField, &G::SetKeyField);
    P.Prop("ListField", &G::ListField, &G::SetListField);
    P.Prop("ShowTitles", &G::ShowTitles, &G::SetShowTitles).Default(false);
    P.Prop("ReadOnly", &G::ReadOnly, &G::SetReadOnly).Default(false);
    P.Event("OnClick", &G::OnClick);
}

TDBLookupGridEh::TDBLookupGridEh(TComponent* AOwner) : TCustomDBGridEh(AOwner)
{
    // The grid starts with no key.
    FKeyValue = Variant::Null();
}

// The special row is made in AfterConstruction, not in the constructor, and is freed here.
TDBLookupGridEh::~TDBLookupGridEh() { delete FSpecRow; }

void TDBLookupGridEh::AfterConstruction()
{
    TCustomDBGridEh::AfterConstruction();
    // Replaces the options wholesale, leaving only column lines and whole-row selection.
    SetOptions(TDBGridOptions{dgColLines, dgRowSelect});
    TDBGridEhOptions eh = OptionsEh();
    eh.Include(dghTraceColSizing);
    SetOptionsEh(eh);
    SetTabStop(false);
    SetFlat(true);
    TitleParams()->SetVTitleMargin(5);
    // A list of notes shows the notes, not a placeholder for each.
    SetDrawMemoText(true);
    // Before this point SpecRow() is null, which is why SpecRowVisible checks FSpecRow.
    FSpecRow = new TSpecRowEh(this);
    FSpecRow->OnChanged = TNotifyEvent(this, &TDBLookupGridEh::SpecRowChanged);
}

TGridAxisBarsEh* TDBLookupGridEh::CreateAxisBars()
{
    // The columns collection makes TDBLookupGridColumnEh items, so every column carries a special
    // cell.
    return Create<TDBGridColumnsEh>(this, TDBLookupGridColumnEh::StaticClassInfo());
}

TDataSet* TDBLookupGridEh::ListDataSet() const
{
    TDataSource* src = DataSource();
    TDataSet* ds = src ? src->DataSet() : nullptr;
    // Answers null unless the source has a dataset and that dataset is active.
    return ds && ds->Active() ? ds : nullptr;
}

// ---------------------------------------------------------------- fields

void TDBLookupGridEh::SetKeyField(const QString& Value)
{
    if (FKeyFieldName == Value)
        return;
    FKeyFieldName = Value;
    ListFieldsChanged();
}

void TDBLookupGridEh::SetListField(const QString& Value)
{
    if (FListFieldName == Value)
        return;
    FListFieldName = Value;
    if (DataLink() && DataLink()->Active())
        LayoutChanged();
    ListFieldsChanged();
}

void TDBLookupGridEh::ListFieldsChanged()
{
    // Everything is reset first, then refilled only when the link and the dataset are active and a
    // key field is named; otherwise the list stays inactive.
    FListActive = false;
    FKeyFields.clear();
    FListFields.clear();
    FListField = nullptr;
    TDataSet* ds = ListDataSet();
    if (DataLink() && DataLink()->Active() && ds && !FKeyFieldName.isEmpty()) {
        ds->GetFieldList(FKeyFields, FKeyFieldName);
        // ListField may name several fields separated by ';'. Blank parts are skipped and each
        // name is trimmed.
        const QStringList names = FListFieldName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& n : names) {
            TField* f = ds->FindField(n.trimmed());
            if (!f)
                DatabaseErrorFmt(QStringLiteral("Field '%s' not found"), {FListFieldName});
            FListFields.push_back(f);
        }
        // With no list fields named, the key fields are shown.
        if (FListFields.empty())
            FListFields = FKeyFields;
        // FListFieldIndex picks the shown field, and an index out of range falls back to the
        // first. For example, with "Name;City", index 1 picks City and index 5 picks Name.
        if (!FListFields.empty())
            FListField = FListFieldIndex >= 0 && FListFieldIndex < int(FListFields.size())
                             ? FListFields[size_t(FListFieldIndex)]
                             : FListFields.front();
        FListActive = true;
    }
    // An active list looks for the key again; an inactive one only zeroes the record info.
    if (FListActive)
        KeyValueChanged();
    else
        UpdateRecordInfo();
}

void TDBLookupGridEh::LinkActive(bool Value)
{
    ListFieldsChanged();
    TCustomDBGridEh::LinkActive(Value);
    // ListFieldsChanged reads DataLink()->Active(), so this call, made after the base handler, is
    // the one that sees the link's new state.
    ListFieldsChanged();
    FitColumnWidths();
}

void TDBLookupGridEh::DefineFieldMap()
{
    // Customized columns, or no list fields, use the base mapping. Otherwise exactly the list
    // fields are mapped, in their order, with no sparse map.
    if (Columns()->State() == csCustomized || FListFields.empty()) {
        TCustomDBGridEh::DefineFieldMap();
        return;
    }
    DataLink()->SetSparseMap(false);
    for (TField* f : FListFields)
        DataLink()->AddMapping(f->FieldName());
}

void TDBLookupGridEh::GetBarFieldList(std::vector<TField*>& List)
{
    TDataSet* ds = DataLink()->DataSet();
    if (!ds)
        return;
    // With neither name set, the base list is used. Otherwise the list field names are used, or
    // the key names when ListField is empty, and names not found are skipped here.
    if (FListFieldName.isEmpty() && FKeyFieldName.isEmpty()) {
        TCustomDBGridEh::GetBarFieldList(List);
        return;
    }
    for (const QString& n : (FListFieldName.isEmpty() ? FKeyFieldName : FListFieldName).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (TField* f = ds->FindField(n.trimmed()))
            List.push_back(f);
}

namespace {

// A special row cell as CellsText holds it: quoted where the plain form would not read back.
QString SpecRowCellText(const QString& Cell)
{
    // A cell counts as plain when it is non-empty, starts above a space and holds no ';', no '"'
    // and no control character. Anything else is quoted with inner quotes doubled; for example,
    // a"b;c becomes "a""b;c", and " x" is quoted for its leading space.
    bool plain = !Cell.isEmpty() && Cell.front().unicode() > 0x20;
    for (QChar c : Cell)
        plain = plain && c != u';' && c != u'"' && c.unicode() >= 0x20;
    if (plain)
        return Cell;
    QString quoted = Cell;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The index From moved to To: where the item at Index ends up.
int IndexAfterMove(int Index, int From, int To)
{
    // For example, moving From 1 To 3 sends index 1 to 3, 2 to 1, 3 to 2 and leaves 0 at 0. Moving
    // From 2 To 0 sends 0 to 1, 1 to 2 and 2 to 0.
    if (Index == From)
        return To;
    if (From < Index && Index <= To)
        return Index - 1;
    if (To <= Index && Index < From)
        return Index + 1;
    return Index;
}

} // namespace

void TDBLookupGridEh::MoveSpecRowCell(int From, int To)
{
    // The row's cells are copied, padded with empty cells until both indexes exist, moved,
    // stripped of trailing empty cells and joined again. A row with no cells is left untouched.
    QStringList cells;
    for (int i = 0; i < FSpecRow->CellsStrings()->Count(); ++i)
        cells << FSpecRow->CellsStrings()->Strings(i);
    if (cells.isEmpty())
        return;
    while (cells.size() <= std::max(From, To))
        cells << QString();
    cells.move(From, To);
    while (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();
    QStringList texts;
    for (const QString& c : cells)
        texts << SpecRowCellText(c);
    FSpecRow->SetCellsText(texts.join(QLatin1Char(';')));
}

void TDBLookupGridEh::ColumnMoved(int FromIndex, int ToIndex)
{
    const int from = RawToDataColumn(FromIndex), to = RawToDataColumn(ToIndex);
    const int count = Columns()->Count();
    // An inactive list, or indexes outside the data columns, gets only the base move, and the
    // special cells stay where they are.
    if (!FListActive || from == to || from < 0 || to < 0 || from >= count || to >= count) {
        TCustomDBGridEh::ColumnMoved(FromIndex, ToIndex);
        return;
    }
    // The special cells follow their column whether the columns are customized or automatic.
    MoveSpecRowCell(from, to);
    if (Columns()->State() == csCustomized) {
        TCustomDBGridEh::ColumnMoved(FromIndex, ToIndex);
        return;
    }
    // Automatic columns are the list fields: the list fields take the columns' new order, so a
    // later layout keeps it, and the shown field stays the same field.
    const int shown = IndexAfterMove(FListFieldIndex, from, to);
    // The layout is held until the field names are rewritten, and the Finally ends it even if
    // something throws. For example, with "A;B;C" showing index 0, moving column 0 to 2 gives
    // "B;C;A" with index 2, still A.
    BeginLayout();
    auto done = Finally([&] { EndLayout(); });
    TCustomDBGridEh::ColumnMoved(FromIndex, ToIndex);
    QStringList names;
    for (int i = 0; i < Columns()->Count(); ++i)
        names << Columns()->Items(i)->FieldName();
    FListFieldIndex = shown;
    FListFieldName = names.join(QLatin1Char(';'));
    ListFieldsChanged();
}

// ---------------------------------------------------------------- the key

void TDBLookupGridEh::SetKeyValue(const Variant& Value)
{
    // Two no-keys (Null or Empty in any mix) are the same, and a key and a no-key always differ.
    const bool same = (NoKey(FKeyValue) && NoKey(Value)) ||
                      (!NoKey(FKeyValue) && !NoKey(Value) && VarSameValue(FKeyValue, Value));
    if (same)
        return;
    FKeyValue = NoKey(Value) ? Variant::Null() : Value;
    KeyValueChanged();
}

Variant TDBLookupGridEh::CurrentRecordKey() const
{
    // No key fields give Null, one gives its value, and several give a variant array in key field
    // order.
    if (FKeyFields.empty())
        return Variant::Null();
    if (FKeyFields.size() == 1)
        return FKeyFields.front()->Value();
    std::vector<Variant> values;
    for (TField* f : FKeyFields)
        values.push_back(f->Value());
    return VarArrayOf(values);
}

bool TDBLookupGridEh::CurrentRecordHasKey() const
{
    TDataSet* ds = ListDataSet();
    // False with no dataset, no key, an empty list or no key fields; otherwise compares the
    // current record's key with FKeyValue.
    if (!ds || NoKey(FKeyValue) || ds->IsEmpty() || FKeyFields.empty())
        return false;
    const Variant k = CurrentRecordKey();
    return !NoKey(k) && VarSameValue(k, FKeyValue);
}

bool TDBLookupGridEh::LocateKey()
{
    // Locate moves the cursor; the guard keeps DataChanged from judging FKeyRowVisible while it
    // does.
    ListChangeGuard guard(FInternalListChange);
    bool found = false;
    TDataSet* ds = ListDataSet();
    if (!NoKey(FKeyValue) && ds && !FKeyFieldName.isEmpty()) {
        const Variant key = FKeyValue;
        try {
            // The current record is tested first, so nothing moves when the cursor already holds
            // the key. An exception from Locate counts as not found.
            found = CurrentRecordHasKey() || ds->Locate(FKeyFieldName, key, TLocateOptions());
        } catch (const std::exception&) {
            found = false;
        }
        // The key is written back to the value that was asked for, whatever became of FKeyValue
        // while the cursor moved.
        FKeyValue = key;
        if (found && IsExtendedScrolling() && HandleAllocated()) {
            const int visible = std::max(1, VisibleDataRowCount());
            const int row = Row() - TopDataOffset();
            // With extended scrolling, the found row is centered. For example, with 10 visible
            // rows, an offset of 1 and Row 30: row = 29, and the top becomes max(1, 1 + 29 - 5) =
            // 25.
            SetTopRow(std::max(TopDataOffset(), TopDataOffset() + row - visible / 2));
        }
    }
    SetSelectedItem(found);
    return found;
}

void TDBLookupGridEh::KeyValueChanged()
{
    bool located = false;
    bool locateRan = false;
    // The special row is selected when its value is the key. If not, the position is not locked
    // and the row is set to show for keys not in the list, the list is searched, and a miss
    // selects the special row to stand for the key.
    if (SpecRowVisible()) {
        FSpecRow->SetSelected(FSpecRow->LocateKey(FKeyValue));
        if (!FLockPosition && !FSpecRow->Selected() && FSpecRow->ShowIfNotInKeyList()) {
            locateRan = true;
            located = LocateKey();
            if (located)
                UpdateRecordInfo();
            else
                FSpecRow->SetSelected(true);
        }
    } else if (FSpecRow) {
        FSpecRow->SetSelected(false);
    }
    // Locate runs at most once per call. When neither the list nor the special row holds the key,
    // the cursor goes to the first record.
    if (FListActive && !FLockPosition) {
        ListChangeGuard guard(FInternalListChange);
        if (!locateRan) {
            locateRan = true;
            located = LocateKey();
        }
        if (located || SpecRowSelected())
            UpdateRecordInfo();
        else if (TDataSet* ds = ListDataSet())
            ds->First();
    }
    // The selected text comes from the current record when it holds the key, and otherwise from
    // whether a locate found it.
    SetSelectedItem(CurrentRecordHasKey() ? true : (locateRan && located));
    UpdateActiveRow();
    Invalidate();
}

void TDBLookupGridEh::SetSelectedItem(bool Found)
{
    // The text is cleared first, so it stays empty when there is no list field, no match or no key
    // on the current record.
    FSelectedItem.clear();
    if (!FListField)
        return;
    if (SpecRowSelected()) {
        // The special row's text is taken for the shown field's index, not for the column under
        // the cursor.
        FSelectedItem = FSpecRow->GetCellText(FListFieldIndex);
        return;
    }
    if (!Found || !CurrentRecordHasKey())
        return;
    const TFieldType t = FListField->DataType();
    // Memo fields give their whole text while memo text is drawn, and their display text
    // otherwise.
    if ((t == ftMemo || t == ftWideMemo || t == ftFmtMemo || t == ftOraClob) && DrawMemoText())
        FSelectedItem = FListField->AsString();
    else
        FSelectedItem = FListField->DisplayText();
}

void TDBLookupGridEh::UpdateRecordInfo()
{
    TDataSet* ds = ListDataSet();
    if (FListActive && ds) {
        if (IsExtendedScrolling()) {
            // With extended scrolling, the record number (made zero-based) and the count are read
            // from the dataset; otherwise they come from the link's buffer.
            FRecordIndex = ds->RecNo() - 1;
            FRecordCount = ds->RecordCount();
        } else {
            FRecordIndex = DataLink()->ActiveRecord();
            FRecordCount = DataLink()->RecordCount();
        }
        // A key counts as selected when one is set, or when the cursor is not at the start.
        FKeySelected = !NoKey(FKeyValue) || !ds->Bof();
    } else {
        FRecordIndex = 0;
        FRecordCount = 0;
        FKeySelected = false;
    }
    if (HandleAllocated())
        UpdateScrollBars();
}

// This is the path for the user's choices: unlike SetKeyValue alone, it also fires Click.
void TDBLookupGridEh::SelectKeyValue(const Variant& Value)
{
    SetKeyValue(Value);
    UpdateActiveRow();
    Invalidate();
    Click();
}

void TDBLookupGridEh::SelectCurrentRecord()
{
    // The lock keeps KeyValueChanged from moving the cursor off the record just chosen, and the
    // Finally lifts it.
    FLockPosition = true;
    auto unlock = Finally([this] { FLockPosition = false; });
    TDataSet* ds = ListDataSet();
    if (!ds || ds->IsEmpty())
        return;
    const Variant k = CurrentRecordKey();
    // Nothing happens when the current record already holds the key and the special row is not
    // selected, so choosing the same record again fires no Click.
    if (SpecRowSelected() || !CurrentRecordHasKey()) {
        if (FSpecRow)
            FSpecRow->SetSelected(false);
        SelectKeyValue(k);
    }
}

void TDBLookupGridEh::SelectSpecRow()
{
    FLockPosition = true;
    auto unlock = Finally([this] { FLockPosition = false; });
    const Variant v = FSpecRow->Value();
    // The key changes, and Click fires, only when the row's value differs; the row ends up
    // selected either way.
    const bool differs = NoKey(v) != NoKey(FKeyValue) || (!NoKey(v) && !VarSameValue(v, FKeyValue));
    if (differs)
        SelectKeyValue(v);
    FSpecRow->SetSelected(true);
    SetSelectedItem(false);
    Invalidate();
}

void TDBLookupGridEh::UpdateActiveRow()
{
    FKeyRowVisible = false;
    TCustomDBGridEh::UpdateActiveRow();
    // The flag is cleared while the base moves the active row, then set from whether the cursor's
    // record holds the key.
    FKeyRowVisible = CurrentRecordHasKey() && !SpecRowSelected();
}

void TDBLookupGridEh::DataChanged()
{
    TCustomDBGridEh::DataChanged();
    if (FInternalListChange == 0)
        FKeyRowVisible = CurrentRecordHasKey() && !SpecRowSelected();
}

bool TDBLookupGridEh::CanModifyKey() { return FListActive && !FReadOnly; }

// ---------------------------------------------------------------- special row

void TDBLookupGridEh::SetSpecRow(TSpecRowEh* Value)
{
    // A null value only hides the row; the grid keeps its own object.
    if (Value)
        FSpecRow->Assign(Value);
    else
        FSpecRow->SetVisible(false);
}

bool TDBLookupGridEh::SpecRowVisible() const { return FSpecRow && FSpecRow->Visible(); }
bool TDBLookupGridEh::SpecRowSelected() const { return SpecRowVisible() && FSpecRow->Selected(); }

void TDBLookupGridEh::SpecRowChanged(TObject*)
{
    if (ComponentState().Contains(csLoading))
        return;
    if (HandleAllocated()) {
        // The height is refitted because a shown special row adds one row's height.
        LayoutChanged();
        ApplyRowCount();
    }
    // A row shown, hidden or given another value stands for the key anew (a Null key takes it).
    KeyValueChanged();
}

// The special row is drawn in the sub-title row, so that row is reported as present while the
// special row shows.
bool TDBLookupGridEh::FilterRowInTitle() { return TCustomDBGridEh::FilterRowInTitle() || SpecRowVisible(); }

bool TDBLookupGridEh::DrawSubTitleRowCell(int ACol, int ARow, bool& Highlight, TGridDrawState AState,
                                          const TRect& ARect, TCellAreaTypeEh CellType, int DataRow, int DataCol)
{
    // Cells take the column's special cell values, or the row's own when the column is not a
    // lookup column. An image is drawn instead of text when the cell has an index and the column
    // has images.
    if (!SpecRowVisible())
        return TCustomDBGridEh::DrawSubTitleRowCell(ACol, ARow, Highlight, AState, ARect, CellType, DataRow, DataCol);
    TCanvas* c = Canvas();
    auto* column = dynamic_cast<TDBLookupGridColumnEh*>(PaintedColumn(DataCol));
    TGridColumnSpecCellEh* cell = column ? column->SpecCell() : nullptr;
    c->Font()->Assign(cell ? cell->Font() : FSpecRow->Font());
    TColor bg = cell ? cell->Color() : FSpecRow->Color();
    Highlight = FSpecRow->Selected();
    if (Highlight)
        HighlightLookupGridCellColor(bg, c->Font());
    c->Brush()->SetColor(bg);
    c->FillRect(ARect);
    TRect text = ARect;
    // The text is inset by 2 pixels across and 1 down.
    InflateRect(text, -2, -1);
    if (cell && cell->ImageIndex() >= 0 && column->ImageList())
        DrawClippedImage(column->ImageList(), nullptr, c, text, cell->ImageIndex(), 0, taCenter, text);
    else
        WriteTextAligned(c, text, 0, 0, cell ? cell->Text() : FSpecRow->GetCellText(DataCol),
                         column ? column->Alignment() : taLeftJustify);
    if (Highlight && DataCol == Columns()->Count() - 1) {
        // One focus frame round the whole row, drawn once its last cell is painted.
        TRect row(0, ARect.Top, ARect.Right, ARect.Bottom);
        c->DrawFocusRect(row);
    }
    return Highlight;
}

bool TDBLookupGridEh::CellHave3DFrame(int ACol, int ARow, TGridDrawState State, const TRect& ARect)
{
    // The row just above the data rows, where the special row is drawn, has no 3D frame.
    if (SpecRowVisible() && ARow == TopDataOffset() - 1)
        return false;
    return TCustomDBGridEh::CellHave3DFrame(ACol, ARow, State, ARect);
}

// ---------------------------------------------------------------- drawing

bool TDBLookupGridEh::HighlightLookupGridCellColor(TColor& AColor, TFont* AFont)
{
    // Always paints with the system highlight and answers true.
    AColor = clHighlight;
    if (AFont)
        AFont->SetColor(clHighlightText);
    return true;
}

bool TDBLookupGridEh::HighlightDataCellColor(int DataCol, int DataRow, const QString& Value, TGridDrawState State,
                                             TColor& AColor, TFont* AFont)
{
    // Called while the painted row is read, so the list's fields are that row's.
    if (FListActive && !NoKey(FKeyValue) && !SpecRowSelected() && CurrentRecordHasKey())
        return HighlightLookupGridCellColor(AColor, AFont);
    // The cursor's row is shown selected only while it holds the key.
    if (!FKeyRowVisible && DataRow + TopDataOffset() == Row())
        return false;
    return TCustomDBGridEh::HighlightDataCellColor(DataCol, DataRow, Value, State, AColor, AFont);
}

// ---------------------------------------------------------------- geometry

int TDBLookupGridEh::LineWidth() const { return Options().Contains(dgRowLines) ? GridLineWidth() : 0; }

// A data row's height includes the line under it when row lines are shown.
int TDBLookupGridEh::GetLookupDataRowHeight() { return DefaultRowHeight() + LineWidth(); }

int TDBLookupGridEh::GetSpecRowHeight() { return SpecRowVisible() ? GetLookupDataRowHeight() : 0; }

int TDBLookupGridEh::GetBorderHeight()
{
    // The border is the frame height minus the horizontal scroll bar while it shows, and never
    // below 0.
    int h = Height() - ClientHeight();
    if (HorzScrollBar() && HorzScrollBar()->IsScrollBarShowing())
        h -= GetSystemMetrics(SM_CYHSCROLL);
    return std::max(0, h);
}

int TDBLookupGridEh::TitleHeight()
{
    if (!Options().Contains(dgTitles))
        return 0;
    // Uses the real first row's height once the window exists and has rows, and the title row
    // height before that.
    return HandleAllocated() && TCustomGridEh::RowCount() > 0 ? RowHeights(0) : TitleRowHeight();
}

void TDBLookupGridEh::SetRowCount(int Value)
{
    // For example, 0 becomes 1 and 250 becomes 100.
    FRowCount = std::clamp(Value, 1, 100);
    ApplyRowCount();
}

void TDBLookupGridEh::ApplyRowCount()
{
    // For example, a title of 20, a line of 1, 7 rows of 19, a border of 4 and no special row give
    // 20 + 1 + 133 + 4 = 158.
    const int h = TitleHeight() + LineWidth() + FRowCount * GetLookupDataRowHeight() + GetBorderHeight() +
                  GetSpecRowHeight();
    // Calls the base directly so this grid's SetBounds does not take the row count back from this
    // height.
    TCustomDBGridEh::SetBounds(Left(), Top(), Width(), h);
}

void TDBLookupGridEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    int h = AHeight;
    const int rowH = GetLookupDataRowHeight();
    // While loading, or with no row height, the height is taken as given.
    if (rowH > 0 && !ComponentState().Contains(csLoading)) {
        // Snaps the height to whole rows. For example, a height of 150 with a border of 4, a title
        // of 20, no special row and rows of 19 gives 126 / 19 = 6 rows and a height of 20 + 4 +
        // 114 + 1 = 139.
        const int rows = std::max(1, (AHeight - GetBorderHeight() - TitleHeight() - GetSpecRowHeight()) / rowH);
        // The row count follows only a height that actually changes.
        if (AHeight != Height())
            FRowCount = std::min(rows, 100);
        h = TitleHeight() + GetBorderHeight() + rows * rowH + GetSpecRowHeight() + LineWidth();
    }
    TCustomDBGridEh::SetBounds(ALeft, ATop, AWidth, h);
}

bool TDBLookupGridEh::ShowTitles() const { return Options().Contains(dgTitles); }

void TDBLookupGridEh::SetShowTitles(bool Value)
{
    if (ShowTitles() == Value)
        return;
    TDBGridOptions o = Options();
    if (Value)
        o.Include(dgTitles);
    else
        o.Exclude(dgTitles);
    SetOptions(o);
    // Showing or hiding titles changes the height needed for the same rows.
    ApplyRowCount();
}

void TDBLookupGridEh::SetUseMultiTitle(bool Value)
{
    FUseMultiTitle = Value;
    // The grid's own multi-line titles: "|" in a caption makes a level over the columns.
    TitleParams()->SetMultiTitle(Value);
    ApplyRowCount();
}

void TDBLookupGridEh::SetLookupOptions(TDBLookupGridEhOptions Value)
{
    FLookupOptions = Value;
    TDBGridOptions o = Options();
    // Each lookup option switches its grid option on or off, and grid options with no lookup
    // option are kept.
    auto sw = [&](TDBLookupGridEhOption from, TDBGridOption to) {
        if (Value.Contains(from))
            o.Include(to);
        else
            o.Exclude(to);
    };
    sw(dlgColumnResizeEh, dgColumnResize);
    sw(dlgColLinesEh, dgColLines);
    sw(dlgRowLinesEh, dgRowLines);
    SetOptions(o);
    TDBGridEhOptions eh = OptionsEh();
    Value.Contains(dlgAutoSortMarkingEh) ? eh.Include(dghAutoSortMarking) : eh.Exclude(dghAutoSortMarking);
    Value.Contains(dlgMultiSortMarkingEh) ? eh.Include(dghMultiSortMarking) : eh.Exclude(dghMultiSortMarking);
    SetOptionsEh(eh);
}

void TDBLookupGridEh::SetAutoFitColWidths(bool Value)
{
    FLookupAutoFit = Value;
    // Fitted columns fill the width, so the horizontal bar is never shown while fitting is on.
    if (HorzScrollBar())
        HorzScrollBar()->SetVisibleMode(Value ? sbNeverShowEh : sbAutoShowEh);
    ApplyRowCount();
    if (HandleAllocated())
        UpdateScrollBars();
    FitColumnWidths();
}

void TDBLookupGridEh::FitColumnWidths()
{
    // FFitting stops re-entry from the resizes that fitting itself causes.
    if (FFitting || !FLookupAutoFit || !HandleAllocated())
        return;
    FFitting = true;
    auto done = Finally([this] { FFitting = false; });
    // The base's auto-fit is on only long enough to size the columns to the client width. The
    // fitted widths are then stored as the initial ones and the base's auto-fit is turned off
    // again.
    TCustomDBGridEh::SetAutoFitColWidths(true);
    StoreInitWidths();
    TCustomDBGridEh::SetAutoFitColWidths(false);
    ApplyRowCount();
}

void TDBLookupGridEh::Resize()
{
    TCustomDBGridEh::Resize();
    // A width the grid itself set in HorzAxisChanged does not refit the columns.
    if (!FInternalWidthChange)
        FitColumnWidths();
}

void TDBLookupGridEh::HorzAxisChanged()
{
    TCustomDBGridEh::HorzAxisChanged();
    // Acts only while the user drags a column edge with fitting on, and not during the grid's own
    // changes.
    if (!FUserColSizing || !FLookupAutoFit || FFitting || FInternalWidthChange || !HandleAllocated())
        return;
    // The columns keep the widths the user gives them; the window grows or shrinks instead.
    const int line = Options().Contains(dgColLines) ? GridLineWidth() : 0;
    int sum = 0;
    for (int i = 0; i < Columns()->Count(); ++i)
        if (Columns()->Items(i)->Visible())
            sum += Columns()->Items(i)->Width() + line;
    // The client area holds the vertical scroll bar's panel too.
    const int data = GridClientWidth();
    // For example, columns totalling 300 in a data width of 280 grow the client width by 20.
    // FInternalWidthChange keeps Resize from fitting them back.
    if (sum > 0 && sum != data) {
        FInternalWidthChange = true;
        auto done = Finally([this] { FInternalWidthChange = false; });
        SetClientWidth(ClientWidth() + sum - data);
    }
    // The dragged widths become the initial ones, so a later fit starts from them.
    StoreInitWidths();
}

int TDBLookupGridEh::GetColumnsWidthToFit()
{
    int w = 0;
    TDBGridColumnsEh* cols = Columns();
    for (int i = 0; i < cols->Count(); ++i) {
        TColumnEh* c = cols->Items(i);
        if (c->Visible())
            w += c->Width();
    }
    // A line is added for each column in the collection when column lines are shown.
    if (Options().Contains(dgColLines))
        w += cols->Count() * GridLineWidth();
    return w;
}

TRect TDBLookupGridEh::DataRect()
{
    TRect r = ClientRect();
    // This is the client area below the title and its line; the combo box hands a dragged press
    // over to the list only inside it.
    r.Top = TitleHeight() + (Options().Contains(dgTitles) ? LineWidth() : 0);
    return r;
}

void TDBLookupGridEh::CreateWnd()
{
    TCustomDBGridEh::CreateWnd();
    ApplyRowCount();
}

void TDBLookupGridEh::CreateHandle()
{
    TCustomDBGridEh::CreateHandle();
    // The window's frame (the flat border) is known only once the window is made.
    if (HandleAllocated())
        ApplyRowCount();
}

void TDBLookupGridEh::WMSetCursor(TMessage& M)
{
    // Over the special row's band, the control's own cursor handling is used instead of the
    // grid's.
    if (LOWORD(M.LParam) == HTCLIENT && SpecRowVisible()) {
        const TPoint p = CursorClientPos();
        const int top = TitleHeight() + (Options().Contains(dgTitles) ? LineWidth() : 0);
        if (p.Y >= top && p.Y < top + GetSpecRowHeight()) {
            TCustomControlEh::WMSetCursor(M);
            return;
        }
    }
    TCustomDBGridEh::WMSetCursor(M);
}

void TDBLookupGridEh::DoEnter()
{
    // Entering the grid starts any typed search afresh.
    FSearchText.clear();
    TCustomDBGridEh::DoEnter();
    Invalidate();
}

// ---------------------------------------------------------------- vertical scroll bar

void TDBLookupGridEh::GetVertScrollBarParams(int64_t& APosition, int64_t& AMin, int64_t& APageSize, int64_t& AMax)
{
    if (IsExtendedScrolling()) {
        TCustomDBGridEh::GetVertScrollBarParams(APosition, AMin, APageSize, AMax);
        return;
    }
    TDataSet* ds = ListDataSet();
    AMin = 0;
    APageSize = 0;
    // With no active list, the range is 0 to 2 at position 0.
    if (!FListActive || !ds) {
        AMax = 2;
        APosition = 0;
        return;
    }
    if (ds->IsSequenced()) {
        // The position is the zero-based number of the first buffered record. For example, RecNo
        // 15 with active record 3 gives 11.
        APageSize = std::max(1, VisibleDataRowCount());
        AMax = std::max(0, ds->RecordCount() - 1);
        APosition = std::max(0, ds->RecNo() - 1 - DataLink()->ActiveRecord());
        return;
    }
    // A dataset without record numbers only tells its ends apart from the middle; a list that
    // does not fill the rows has nothing to scroll.
    AMax = DataLink()->RecordCount() < DataLink()->BufferCount() ? 0 : 4;
    APosition = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
}

void TDBLookupGridEh::ScrollVert(int Code, int64_t Pos)
{
    if (IsExtendedScrolling()) {
        TCustomDBGridEh::ScrollVert(Code, Pos);
        return;
    }
    TDataSet* ds = ListDataSet();
    if (!ds)
        return;
    FSearchText.clear();
    // The typed search is dropped, and the guard covers the cursor moves below.
    ListChangeGuard guard(FInternalListChange);
    // Moving the cursor just past a visible end makes the buffer follow it.
    const int active = DataLink()->ActiveRecord();
    const int count = std::max(1, DataLink()->RecordCount());
    switch (Code) {
    // For example, with active record 3 and 10 buffered: line up is MoveBy(-4), line down is
    // MoveBy(7) to one past the last shown, page up is MoveBy(-13), and page down is MoveBy(16).
    case SB_LINEUP: ds->MoveBy(-active - 1); break;
    case SB_LINEDOWN: ds->MoveBy(count - active); break;
    case SB_PAGEUP: ds->MoveBy(-active - count); break;
    case SB_PAGEDOWN: ds->MoveBy(2 * count - 1 - active); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION:
        // The thumb stands for the first visible record: the cursor goes a page beyond it and
        // comes back, so the buffer starts there (as near as the list's end allows). By moving:
        // not every dataset that tells its record numbers can be set to one.
        if (ds->IsSequenced() && ds->RecNo() > 0) {
            // For example, with Pos 20, 10 rows and RecNo 5, the first move is MoveBy(25), which
            // reaches record 30.
            ds->MoveBy(int(Pos) + count - ds->RecNo());
            ds->MoveBy(std::max(int(Pos) + 1, ds->RecordCount() - count + 1) - ds->RecNo());
        }
        break;
    // Other codes return without refreshing anything.
    default: return;
    }
    UpdateRecordInfo();
    Invalidate();
}

// ---------------------------------------------------------------- keys

void TDBLookupGridEh::KeyDown(Word& Key, TShiftState Shift)
{
    // A read-only or inactive list leaves every key to the base grid.
    if (!CanModifyKey()) {
        TCustomDBGridEh::KeyDown(Key, Shift);
        return;
    }
    TDataSet* ds = ListDataSet();
    // Left and right move the list only while no horizontal bar shows; with one, they reach the
    // base grid and scroll across.
    const bool horzBar = HorzScrollBar() && HorzScrollBar()->IsScrollBarShowing();
    int delta = 0;
    bool home = false, end = false;
    switch (Key) {
    case VK_PRIOR: delta = -std::max(1, VisibleDataRowCount()); break;
    case VK_NEXT: delta = std::max(1, VisibleDataRowCount()); break;
    case VK_UP: delta = -1; break;
    case VK_DOWN: delta = 1; break;
    case VK_LEFT:
        if (horzBar) break;
        delta = -1;
        break;
    case VK_RIGHT:
        if (horzBar) break;
        delta = 1;
        break;
    case VK_HOME: home = true; break;
    case VK_END: end = true; break;
    default: break;
    }
    if (delta == 0 && !home && !end) {
        TCustomDBGridEh::KeyDown(Key, Shift);
        return;
    }
    // The key is consumed from here on.
    Key = 0;
    ListChangeGuard guard(FInternalListChange);
    FSearchText.clear();
    if (!ds || ds->IsEmpty()) {
        // In an empty list, only the upward keys do anything: they select the special row.
        if (delta < 0 && SpecRowVisible())
            SelectSpecRow();
        return;
    }
    const bool specSelected = SpecRowSelected();
    // Up from the special row only moves the cursor to the first record; the key stays the special
    // row's.
    if (delta < 0 && specSelected) {
        ds->First();
        return;
    }
    if (delta > 0 && specSelected) {
        ds->First();
    } else if (home) {
        ds->First();
    } else if (end) {
        ds->Last();
    } else {
        // When the cursor is off the key, the key is searched for first. With no key, or none
        // found, the current record is chosen where it stands.
        if (!CurrentRecordHasKey()) {
            if (NoKey(FKeyValue) || !LocateKey()) {
                KeyValueChanged();
                SelectCurrentRecord();
                return;
            }
        }
        const int moved = ds->MoveBy(delta);
        // Moving up from the top moves nothing, so the special row is selected instead.
        if (moved == 0 && delta < 0 && SpecRowVisible()) {
            SelectSpecRow();
            return;
        }
    }
    SelectCurrentRecord();
}

// ---------------------------------------------------------------- mouse

void TDBLookupGridEh::SelectRecordAtPoint(int X, int Y)
{
    // The guard covers the cursor moves made by the click or drag.
    ListChangeGuard guard(FInternalListChange);
    TDataSet* ds = ListDataSet();
    if (!ds)
        return;
    const int top = TitleHeight() + (Options().Contains(dgTitles) ? LineWidth() : 0);
    // A point in the special row's band selects the special row.
    if (SpecRowVisible() && Y >= top && Y < top + GetSpecRowHeight()) {
        SelectSpecRow();
        return;
    }
    // Points in the title are ignored.
    if (Y < top + GetSpecRowHeight())
        return;
    // The point is held inside the client height, and the cursor moves by the distance from the
    // current row to the row under it.
    Y = std::min(Y, ClientHeight() - 1);
    const TGridCoord cell = MouseCoord(X, std::max(0, Y));
    if (cell.Y < TopDataOffset())
        return;
    ds->MoveBy(cell.Y - Row());
    SelectCurrentRecord();
}

void TDBLookupGridEh::AutoScrollStep()
{
    TDataSet* ds = ListDataSet();
    const int y = FAutoScrollY;
    // Stops once tracking ends or the pointer is back between the top and bottom edges.
    if (!ds || !FTracking || (y >= 0 && y < ClientHeight())) {
        StopAutoScroll();
        return;
    }
    {
        ListChangeGuard guard(FInternalListChange);
        if (y < 0) {
            // Above the rows, the list steps up one, or selects the special row at the top. Below,
            // it steps down one and selects only if it moved.
            if (ds->MoveBy(-1) == 0 && SpecRowVisible())
                SelectSpecRow();
            else
                SelectCurrentRecord();
        } else if (ds->MoveBy(1) != 0) {
            SelectCurrentRecord();
        }
    }
    // The farther from the rows, the faster: 15 ms less per pixel.
    const int distance = y < 0 ? -y : y - ClientHeight() + 1;
    if (HandleAllocated()) {
        // Setting the timer again with the same id replaces the running one.
        SetTimer(Handle(), AutoScrollTimerId, UINT(std::max(0, 200 - 15 * distance)));
        FAutoScrolling = true;
    }
}

void TDBLookupGridEh::StopAutoScroll()
{
    if (FAutoScrolling && HandleAllocated())
        KillTimer(Handle(), AutoScrollTimerId);
    FAutoScrolling = false;
}

void TDBLookupGridEh::WndProc(TMessage& Message)
{
    // The auto-scroll timer is handled here and not passed on.
    if (Message.Msg == WM_TIMER && Message.WParam == AutoScrollTimerId) {
        AutoScrollStep();
        return;
    }
    // The mouse taken away ends the press for the grid: no more steps.
    if (Message.Msg == WM_CANCELMODE || (Message.Msg == WM_CAPTURECHANGED && HWND(Message.LParam) != Handle())) {
        StopAutoScroll();
        FUserColSizing = false;
    }
    TCustomDBGridEh::WndProc(Message);
}

void TDBLookupGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const int top = TitleHeight() + (Options().Contains(dgTitles) ? LineWidth() : 0);
    // Only presses below the title and inside the client area are the grid's own. Others go to the
    // base grid, which may start column sizing.
    const bool own = Y >= top && X < ClientWidth() && Y < ClientHeight();
    if (!own) {
        TCustomDBGridEh::MouseDown(Button, Shift, X, Y);
        FUserColSizing = GridState() == gsColSizingEh;
        return;
    }
    // The base handler is skipped for the grid's own presses, so OnMouseDown is raised here.
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FSearchText.clear();
    // A list shown as a popup takes no focus; otherwise a press that cannot take focus is ignored.
    if (!FPopup && !Focused()) {
        if (!CanFocus())
            return;
        SetFocus();
        if (!Focused())
            return;
    }
    if (!CanModifyKey())
        return;
    if (Shift.Contains(ssDouble)) {
        const TGridCoord cell = MouseCoord(X, Y);
        // A double click on the current row, when it holds the key, raises DblClick and starts no
        // drag.
        if (cell.Y == Row() && CurrentRecordHasKey()) {
            DblClick();
            return;
        }
    }
    // Capture keeps the moves coming when the pointer leaves the grid, which is what drives
    // auto-scroll.
    SetMouseCapture(true);
    FTracking = true;
    SelectRecordAtPoint(X, Y);
}

void TDBLookupGridEh::MouseMove(TShiftState Shift, int X, int Y)
{
    // While tracking, each move selects the record under the pointer, and leaving the top or
    // bottom edge starts stepping.
    if (FTracking) {
        SelectRecordAtPoint(X, Y);
        FAutoScrollY = Y;
        if (Y < 0 || Y >= ClientHeight())
            AutoScrollStep();
        else
            StopAutoScroll();
        if (OnMouseMove)
            OnMouseMove(this, Shift, X, Y);
        return;
    }
    TCustomDBGridEh::MouseMove(Shift, X, Y);
}

void TDBLookupGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FTracking) {
        FTracking = false;
        StopAutoScroll();
        SetMouseCapture(false);
        // A release below the title selects the last record pointed at.
        if (Y >= TitleHeight())
            SelectRecordAtPoint(X, Y);
        if (OnMouseUp)
            OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    // The release sets the dragged width last: the window still follows it.
    auto sized = Finally([this] { FUserColSizing = false; });
    TCustomDBGridEh::MouseUp(Button, Shift, X, Y);
}

bool TDBLookupGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    TDataSet* ds = ListDataSet();
    // Without a list the wheel is consumed and does nothing.
    if (!ds)
        return true;
    if (IsExtendedScrolling())
        return TCustomDBGridEh::DoMouseWheelDown(Shift, MousePos);
    ListChangeGuard guard(FInternalListChange);
    // The cursor moves to one past the last buffered record, so the buffer scrolls; the key does
    // not change. For example, with 10 buffered and active record 3, this is MoveBy(7).
    ds->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord());
    return true;
}

bool TDBLookupGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    TDataSet* ds = ListDataSet();
    if (!ds)
        return true;
    if (IsExtendedScrolling())
        return TCustomDBGridEh::DoMouseWheelUp(Shift, MousePos);
    ListChangeGuard guard(FInternalListChange);
    // The cursor moves to one above the first buffered record, and the key does not change.
    ds->MoveBy(-DataLink()->ActiveRecord() - 1);
    return true;
}
