// The axis grid's data side: the data link and its field map, the data source, the selected
// bar, writing the editor's text back, the editing conditions, focus and input method, and
// the messages the grid answers itself.
#include "DBAxisGridsEh_Grid.h"

#include "DBAxisGridsEh_CellParams.h"
#include "DBAxisGridsEh_Collections.h"
#include "DBAxisGridsEh_Draw.h"
#include "DBAxisGridsEh_Inplace.h"
#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/winapi/WinUser.h"

#include <algorithm>
#include <tuple>

// A field counts as read-only by its own flag. A lookup field that is not flagged itself, and has
// key fields, is read-only only when each of its key fields is. With no dataset it counts as
// read-only. If the key list comes back empty, all_of yields true, so the field also counts as
// read-only.
bool IsFieldReadOnlyEh(TField* Field)
{
    if (Field->ReadOnly() || Field->FieldKind() != fkLookup || Field->KeyFields().isEmpty())
        return Field->ReadOnly();
    TDataSet* ds = Field->DataSet();
    if (!ds)
        return true;
    std::vector<TField*> keys;
    ds->GetFieldList(keys, Field->KeyFields());
    return std::all_of(keys.begin(), keys.end(), [](TField* f) { return f->ReadOnly(); });
}

// Every line break (CR LF, lone CR or lone LF) as CR LF, as the editor holds memo text.
static QString CrLfLineBreaks(const QString& S)
{
    QString r = S;
    // The order matters: CR LF is collapsed to LF first so it is not doubled later. For example
    // "a\r\nb\rc" becomes "a\nb\rc", then "a\nb\nc", then "a\r\nb\r\nc".
    r.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    r.replace(u'\r', u'\n');
    r.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return r;
}

static bool IsMemoType(TField* f)
{
    return f && (f->DataType() == ftMemo || f->DataType() == ftOraClob || f->DataType() == ftWideMemo);
}

// ---------------------------------------------------------------- TAxisGridDataLinkEh

TAxisGridDataLinkEh::TAxisGridDataLinkEh(TCustomDBAxisGridEh* AGrid) : FGrid(AGrid) { SetVisualControl(true); }

// The map and its list of field pointers are released together.
TAxisGridDataLinkEh::~TAxisGridDataLinkEh() { ClearMapping(); }

// Appends one column's field to the map and throws once FFieldCount has reached MaxMapSizeEh. In
// sparse mode an unknown name maps to -1 through FindField. Otherwise FieldByName is used. The
// result is always true.
bool TAxisGridDataLinkEh::AddMapping(const QString& FieldName)
{
    if (FFieldCount >= MaxMapSizeEh)
        throw EInvalidGridOperationEh(QStringLiteral("Grid requested to display more than 256 columns"));
    TDataSet* ds = DataSet();
    TField* field = FSparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
    // Storage grows only when full: from 0 it goes to 8, then it doubles, capped at MaxMapSizeEh.
    // For example 8 used of 8 grows to 16, and the new slot is index 8.
    if (FFieldMapSize == FFieldCount) {
        int grown = FFieldMapSize == 0 ? 8 : FFieldMapSize * 2;
        grown = std::max(grown, FFieldCount + 1);
        grown = std::min(grown, MaxMapSizeEh);
        FFieldMap.resize(size_t(grown));
        FFieldMapSize = grown;
    }
    // FMappedFields runs parallel to FFieldMap and also keeps null entries, so MapsField can still
    // recognise a field after a bar has dropped it.
    FMappedFields.push_back(field);
    if (field) {
        // Only the field's position in the dataset is kept; GetFields resolves it again on every
        // call. FreeNotification lets the grid's Notification see the field being removed.
        FFieldMap[size_t(FFieldCount)] = field->Index();
        field->FreeNotification(FGrid);
    } else {
        FFieldMap[size_t(FFieldCount)] = -1;
    }
    ++FFieldCount;
    return true;
}

// Called from the destructor and from Notification when a mapped field goes away. shrink_to_fit
// also gives back the capacity, and FFieldMapSize drops to 0, so the next AddMapping starts
// growing at 8.
void TAxisGridDataLinkEh::ClearMapping()
{
    FFieldMap.clear();
    FFieldMap.shrink_to_fit();
    FMappedFields.clear();
    FFieldMapSize = 0;
    FFieldCount = 0;
}

bool TAxisGridDataLinkEh::MapsField(const TComponent* Field) const
{
    // Compares by address only; a null pointer never matches.
    return Field && std::find(FMappedFields.begin(), FMappedFields.end(), Field) != FMappedFields.end();
}

TField* TAxisGridDataLinkEh::GetFields(int I) const
{
    // Null for an index outside the map or an unmapped slot (-1).
    if (I < 0 || I >= FFieldCount || FFieldMap[size_t(I)] < 0)
        return nullptr;
    TDataSet* ds = DataSet();
    // A stored position past the dataset's current field count also yields null, instead of
    // reading beyond the list.
    if (!ds || FFieldMap[size_t(I)] >= ds->Fields()->Count())
        return nullptr;
    return ds->Fields()->Fields(FFieldMap[size_t(I)]);
}

int TAxisGridDataLinkEh::GetMappedIndex(int I) const
{
    // ValidFieldIndex relies on this -1 for both out-of-range and unmapped slots.
    if (I < 0 || I >= FFieldCount)
        return -1;
    return FFieldMap[size_t(I)];
}

bool TAxisGridDataLinkEh::DefaultFields() const
{
    // With no dataset the fields count as default. In sparse mode a single unmapped slot makes the
    // answer false even when the dataset itself reports default fields.
    TDataSet* ds = DataSet();
    if (!ds)
        return true;
    bool result = ds->DefaultFields();
    if (FSparseMap)
        for (int i = 0; i < FFieldCount && result; ++i)
            if (FFieldMap[size_t(i)] < 0)
                result = false;
    return result;
}

void TAxisGridDataLinkEh::StoreBookmark()
{
    // Saved after activation, whole-data changes and scrolls, and only while the link is active.
    if (Active() && DataSet())
        FLastBookmark = DataSet()->GetBookmark();
}

void TAxisGridDataLinkEh::ActiveChanged()
{
    // The grid relinks first; the typed-text flag and bookmark are then reset for the new state.
    FGrid->LinkActive(Active());
    FModified = false;
    StoreBookmark();
}

// Runs Change and, if text was being typed into a record in edit or insert mode, puts that text
// and its selection back afterwards. This happens only when the dataset is the same, still
// editing, and the selected bar, field and bookmark compare equal to those before the change.
void TAxisGridDataLinkEh::KeepTyping(const std::function<void()>& Change)
{
    TDataSet* ds = DataSet();
    TInplaceEdit* editor = FGrid->InplaceEditor();
    bool keepTyping = FModified && ds && (ds->State() == dsEdit || ds->State() == dsInsert) && editor &&
                      editor->Visible();
    // Text and selection are captured before Change, since Change may reload the editor from the
    // record.
    const QString typed = keepTyping ? editor->Text() : QString();
    const int selStart = keepTyping ? editor->SelStart() : 0;
    const int selLength = keepTyping ? editor->SelLength() : 0;
    // The text belongs to one cell: the record and the column it was typed into.
    auto cell = [&] {
        const int sel = FGrid->SelectedIndex();
        TGridAxisBarsEh* bars = FGrid->AxisBars();
        TAxisBarEh* bar = bars && sel >= 0 && sel < bars->Count() ? bars->Items(sel) : nullptr;
        return std::make_tuple(bar, bar ? bar->Field() : nullptr, ds->GetBookmark());
    };
    // Without typing to keep, cell() is never called, and the short-circuit at the check below
    // keeps it uncalled after the change as well.
    const auto typedInto = keepTyping ? cell() : decltype(cell()){};
    Change();
    keepTyping = keepTyping && DataSet() == ds && (ds->State() == dsEdit || ds->State() == dsInsert) &&
                 cell() == typedInto;
    if (!keepTyping)
        return;
    // A rebuild that shifts the current row number closes the editor on the way, though the cell
    // stays; it opens there again unless the grid no longer lets it.
    if (!editor->Visible())
        FGrid->ShowEditor();
    if (!editor->Visible())
        return;
    // A change nested in another may have kept the text already; the typing is unwritten still.
    if (editor->Text() != typed) {
        editor->SetText(typed);
        editor->SetSelStart(selStart);
        editor->SetSelLength(selLength);
    }
    // FEditText and FModified are set again, so that the link's UpdateData still passes the
    // restored text to the grid's UpdateData.
    FGrid->FEditText = typed;
    FModified = true;
}

void TAxisGridDataLinkEh::DataSetChanged()
{
    // A whole-data notice (controls enabled again after a job) while a typed cell of the record
    // being edited is still unwritten: the typing survives the editor's reload.
    KeepTyping([this] {
        // FModified is cleared inside the change; KeepTyping sets it again only when it restores
        // the text.
        FGrid->DataChanged();
        FModified = false;
    });
    StoreBookmark();
}

void TAxisGridDataLinkEh::DataSetScrolled(int Distance)
{
    FGrid->DataSetScrolled(Distance);
    StoreBookmark();
}

void TAxisGridDataLinkEh::RecordChanged(TField* Field)
{
    // The record's own values replace what was typed, also where the editor is reloaded.
    FModified = false;
    // Clearing FModified first matters: the grid's RecordChanged can reach InvalidateEditor, whose
    // KeepTyping keeps text only while FModified is set.
    FGrid->RecordChanged(Field);
}

void TAxisGridDataLinkEh::LayoutChanged()
{
    // FLayoutFromDataset is true only while the grid relayouts. Finally restores the saved value
    // even if LayoutChanged throws, so nested calls see their outer value again.
    const bool saved = FGrid->FLayoutFromDataset;
    FGrid->FLayoutFromDataset = true;
    {
        auto restore = Finally([this, saved] { FGrid->FLayoutFromDataset = saved; });
        FGrid->LayoutChanged();
    }
    TDataLink::LayoutChanged();
}

void TAxisGridDataLinkEh::EditingChanged()
{
    // Back in browse mode, any typed text has been posted or cancelled and no longer counts as
    // modified.
    if (DataSet() && DataSet()->State() == dsBrowse)
        FModified = false;
    FGrid->EditingChanged();
}

void TAxisGridDataLinkEh::FocusControl(TField** Field)
{
    if (!Field || !*Field)
        return;
    // Only a shown column can take the keyboard: a field shown in none is left to other controls.
    TGridAxisBarsEh* bars = FGrid->AxisBars();
    // The first visible bar showing the field is used.
    int shown = -1;
    for (int i = 0; bars && i < bars->Count() && shown < 0; ++i)
        if (bars->Items(i)->Field() == *Field && bars->Items(i)->Visible())
            shown = i;
    if (shown < 0)
        return;
    FGrid->SetSelectedIndex(shown);
    // *Field is cleared only once the grid holds focus on that exact field; otherwise the pointer
    // is left as it was.
    if (FGrid->SelectedField() == *Field && FGrid->AcquireFocus()) {
        *Field = nullptr;
        FGrid->ShowEditor();
    }
}

void TAxisGridDataLinkEh::UpdateData()
{
    // FInUpdateData guards against re-entry while the grid writes, since writing can raise further
    // data-link notices.
    if (FInUpdateData || !Active())
        return;
    FInUpdateData = true;
    auto reset = Finally([this] { FInUpdateData = false; });
    // A failed write keeps FModified, so the next attempt writes again.
    if (FModified)
        FGrid->UpdateData();
    FModified = false;
}

void TAxisGridDataLinkEh::Reset()
{
    // Unwritten typing is dropped by reloading from the record; without typing, the editor is
    // simply cancelled.
    if (FModified)
        RecordChanged(nullptr);
    else
        FGrid->CancelEditing();
}

void TAxisGridDataLinkEh::CheckBrowseMode()
{
    // The state before the base class possibly posts is kept; the grid's EditingChanged compares
    // it with dsEdit.
    if (DataSet())
        FLastDataSetState = DataSet()->State();
    TDataLink::CheckBrowseMode();
}

// ---------------------------------------------------------------- data source and fields

TDataSource* TCustomDBAxisGridEh::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TCustomDBAxisGridEh::SetDataSource(TDataSource* Value)
{
    if (!FDataLink || Value == FDataLink->DataSource())
        return;
    // FreeNotification lets Notification clear the source when it is destroyed.
    FDataLink->SetDataSource(Value);
    if (Value)
        Value->FreeNotification(this);
}

int TCustomDBAxisGridEh::FieldCount() const { return FDataLink->FieldCount(); }
TField* TCustomDBAxisGridEh::GetFields(int I) const { return FDataLink->GetFields(I); }
bool TCustomDBAxisGridEh::ValidFieldIndex(int FieldIndex) const { return FDataLink->GetMappedIndex(FieldIndex) >= 0; }

bool TCustomDBAxisGridEh::DataSetActive() const
{
    // Requires the link, its dataset and the dataset itself all to be active.
    return FDataLink && FDataLink->Active() && FDataLink->DataSet() && FDataLink->DataSet()->Active();
}

TAxisBarEh* TCustomDBAxisGridEh::FindFieldColumn(const QString& FieldName) const
{
    // Returns the first bar whose field name compares equal through NlsCompareText, or null when
    // there is none.
    for (int i = 0; i < FAxisBars->Count(); ++i) {
        TAxisBarEh* bar = FAxisBars->Items(i);
        if (NlsCompareText(bar->FieldName(), FieldName) == 0)
            return bar;
    }
    return nullptr;
}

TAxisBarEh* TCustomDBAxisGridEh::GetFieldAxisBars(const QString& FieldName) const
{
    // Unlike FindFieldColumn, a missing name raises EInvalidGridOperationEh.
    TAxisBarEh* bar = FindFieldColumn(FieldName);
    if (!bar)
        throw EInvalidGridOperationEh(QStringLiteral("Имя поля '%1' не найдено").arg(FieldName));
    return bar;
}

TField* TCustomDBAxisGridEh::SelectedField()
{
    // Null when nothing valid is selected or the selected bar has no field.
    const int i = SelectedIndex();
    if (i < 0 || i >= FAxisBars->Count())
        return nullptr;
    return FAxisBars->Items(i)->Field();
}

void TCustomDBAxisGridEh::SetSelectedField(TField* Value)
{
    // A null field, or one shown by no bar, leaves the selection unchanged; otherwise the first
    // bar showing it is selected.
    if (!Value)
        return;
    for (int i = 0; i < FAxisBars->Count(); ++i)
        if (FAxisBars->Items(i)->Field() == Value) {
            SetSelectedIndex(i);
            return;
        }
}

void TCustomDBAxisGridEh::LinkActive(bool Value)
{
    // On deactivation the editor is hidden before the layout is rebuilt without data.
    if (!Value)
        HideEdit();
    // FIntMemTable is null whenever the link is inactive or the dataset does not implement
    // IMemTableEh.
    FIntMemTable = Value ? dynamic_cast<IMemTableEh*>(FDataLink->DataSet()) : nullptr;
    LayoutChanged();
    if (Value && IsAlwaysShowEditor())
        ShowEditor();
    // While loading, the bars are not told about the activation.
    if (!IsLoading())
        FAxisBars->ActiveChanged();
}

void TCustomDBAxisGridEh::EditingChanged()
{
    if (BeingDestroyed() || !FDataLink->DataSet())
        return;
    // Only a return from edit to browse (a post or cancel) makes every bar reread its record
    // values.
    if (FDataLink->DataSet()->State() == dsBrowse && FDataLink->LastDataSetState() == dsEdit)
        for (int i = 0; i < FAxisBars->Count(); ++i)
            FAxisBars->Items(i)->RecordChanged(nullptr);
}

void TCustomDBAxisGridEh::RecordChanged(TField* Field)
{
    // Without a window handle nothing is repainted or compared.
    if (!HandleAllocated())
        return;
    if (Field) {
        bool bound = false;
        for (int i = 0; i < FAxisBars->Count(); ++i) {
            TAxisBarEh* bar = FAxisBars->Items(i);
            // Every bar hears about the field, but the current row is repainted only if some bar
            // shows that field.
            bar->RecordChanged(Field);
            bound = bound || bar->Field() == Field;
        }
        if (bound)
            InvalidateRow(Row());
    } else {
        Invalidate();
    }
    TField* sel = SelectedField();
    // The selected field's value is rendered as the editor would show it and compared with
    // FEditText. For memo text, line breaks become CR LF; with pick and key lists the bar's
    // display text is used; otherwise the field's text. When the two differ, the editor is
    // reloaded and its selection cleared.
    if ((!Field || Field == sel) && sel) {
        TAxisBarEh* bar = FAxisBars->Items(SelectedIndex());
        QString current;
        if (FDrawMemoText && IsMemoType(sel))
            current = CrLfLineBreaks(sel->AsString());
        else if (bar->PickList()->Count() > 0 && bar->KeyList()->Count() > 0)
            current = bar->DisplayText();
        else
            current = sel->Text();
        if (current != FEditText) {
            InvalidateEditor();
            if (InplaceEditor())
                InplaceEditor()->Deselect();
        }
    }
}

// ---------------------------------------------------------------- writing the editor's text

void TCustomDBAxisGridEh::UpdateData()
{
    // Writes FEditText back to the selected bar. The route depends on whether the bar uses a
    // lookup, has no field, or has a pick list with or without a key list.
    const int sel = SelectedIndex();
    if (sel < 0 || sel >= FAxisBars->Count())
        return;
    TAxisBarEh* bar = FAxisBars->Items(sel);
    TField* field = SelectedField();

    // Asks the bar's handler about a text that is not in its list; True when it accepted.
    auto askNotInList = [&]() {
        bool accept = false;
        bar->OnNotInList(bar, FEditText, accept);
        return accept;
    };

    if (bar->LookupParams()->LookupActive()) {
        TDBLookupDataEh* lookup = bar->LookupParams();
        // A lookup search runs only when no key was picked yet, some text was typed, and a
        // not-in-list handler is assigned.
        if (FEditKeyValue.IsNull() && !FEditText.isEmpty() && bar->OnNotInList) {
            TDataSet* list = lookup->LookupDataSet();
            const QString display = lookup->LookupDisplayFieldName();
            // A typed text that is already in the list stores that entry's key, not Null.
            auto found = [&] { return list->Locate(display, Variant(FEditText), TLocateOptions{loCaseInsensitive}); };
            // The list is searched once; after a miss the handler is asked, and only if it accepts
            // is the list searched again. If both searches fail, FEditKeyValue stays Null.
            if (found() || (askNotInList() && found()))
                FEditKeyValue = list->FieldValues(lookup->LookupKeyFieldNames());
        }
        std::vector<TField*> keys = lookup->GetKeyFields();
        // If the key fields cannot be modified, nothing is written and the dataset is not put into
        // edit mode.
        if (FieldsArrayCanModify(keys)) {
            FDataLink->Edit();
            bar->UpdateDataValues(FEditText, FEditKeyValue, false);
        }
        return;
    }
    if (!field) {
        // With no field, the bar still receives the text, both as text and as value.
        bar->UpdateDataValues(FEditText, Variant(FEditText), true);
        return;
    }
    const bool hasPick = bar->PickList()->Count() > 0;
    const bool hasKeys = bar->KeyList()->Count() > 0;
    if (hasPick && !hasKeys) {
        // With a pick list but no keys, the handler's answer is not used: the typed text is
        // written either way.
        if (bar->OnNotInList && bar->LocatePickList(FEditText, false) < 0)
            askNotInList();
        bar->UpdateDataValues(FEditText, Variant(FEditText), true);
    } else if (hasPick && hasKeys) {
        // The key of a text; Null when the text is missing or its key list entry is missing.
        auto keyOf = [&](int i) {
            return i >= 0 && i < bar->KeyList()->Count() ? Variant(bar->KeyList()->Strings(i)) : Variant::Null();
        };
        int i = bar->LocatePickList(FEditText, false);
        if (i >= 0) {
            FEditKeyValue = keyOf(i);
        } else if (bar->OnNotInList && !FEditText.isEmpty()) {
            // After the handler accepts, the pick list is searched again; a text still missing
            // yields Null.
            FEditKeyValue = askNotInList() ? keyOf(bar->LocatePickList(FEditText, false)) : Variant::Null();
        } else if (FEditText.isEmpty()) {
            FEditKeyValue = Variant::Null();
        }
        // Non-empty text that is not in the list, with no handler, keeps whatever FEditKeyValue
        // held before.
        bar->UpdateDataValues(FEditText, FEditKeyValue, false);
    } else {
        bar->UpdateDataValues(FEditText, Variant(FEditText), true);
    }
}

// ---------------------------------------------------------------- editing conditions

bool TCustomDBAxisGridEh::DataEditAllowed()
{
    if (!FDataLink->Active())
        return false;
    TDataSet* ds = FDataLink->DataSet();
    // Needs update permission or insert state, plus either a non-empty dataset or permission to
    // insert or append. For example, an empty dataset with only update allowed returns false.
    return (FAllowedOperations.Contains(alopUpdateEh) || ds->State() == dsInsert) &&
           (!ds->IsEmpty() || FAllowedOperations.Contains(alopInsertEh) || FAllowedOperations.Contains(alopAppendEh));
}

// Both return false at this level.
bool TCustomDBAxisGridEh::CanEditAxisBar(int) { return false; }
bool TCustomDBAxisGridEh::IsAlwaysShowEditor() { return false; }

static TDBAxisGridInplaceEdit* AxisEditor(TCustomGridEh* Grid)
{
    return dynamic_cast<TDBAxisGridInplaceEdit*>(Grid->InplaceEditor());
}

bool TCustomDBAxisGridEh::CanEditShow()
{
    // A held layout lock (FLayoutLock above 0) blocks the editor outright.
    if (FLayoutLock > 0 || !TCustomGridEh::CanEditShow())
        return false;
    const int sel = SelectedIndex();
    if (sel < 0 || sel >= FAxisBars->Count())
        return false;
    // The shared params object is overwritten on every call: the bar fills it, then adjusts it
    // outside loading, and the text-editing flag decides.
    TAxisColCellParamsEh* params = GetSharedColCellParams();
    TAxisBarEh* bar = FAxisBars->Items(sel);
    bar->FillColCellParams(params);
    if (!IsLoading())
        bar->GetColCellParams(true, params);
    return params->FTextEditing;
}

bool TCustomDBAxisGridEh::CanEditAcceptKey(QChar Key)
{
    TDBAxisGridInplaceEdit* editor = AxisEditor(this);
    // An explicitly stored editor ReadOnly takes precedence over the field's own rules.
    const bool ownReadOnly = editor && editor->ReadOnlyStored();
    const int sel = SelectedIndex();
    TField* field = SelectedField();
    if (FDataLink->Active() && field) {
        const bool value = ownReadOnly ? !editor->ReadOnly() : true;
        // With a key list any character is accepted, since the text is matched against the pick
        // list rather than stored in the field.
        if (FAxisBars->Items(sel)->KeyList()->Count() > 0)
            return value;
        return value && field->IsValidChar(Key);
    }
    // Without an active link or a selected field, keys pass only when the editor's ReadOnly was
    // stored as false.
    return ownReadOnly && !editor->ReadOnly();
}

bool TCustomDBAxisGridEh::CanEditModifyData()
{
    bool result = false;
    TDBAxisGridInplaceEdit* editor = AxisEditor(this);
    // An editor whose ReadOnly is stored as false puts the record into edit and marks it modified
    // before the grid's own checks run.
    if (editor && editor->ReadOnlyStored()) {
        if (editor->ReadOnly())
            return false;
        FDataLink->Edit();
        FDataLink->Modified();
        result = true;
    }
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly())
        return result;

    const int sel = SelectedIndex();
    if (sel < 0 || sel >= FAxisBars->Count())
        return false;
    TAxisBarEh* bar = FAxisBars->Items(sel);
    bool canChange;
    if (bar->LookupParams()->LookupActive()) {
        std::vector<TField*> keys = bar->LookupParams()->GetKeyFields();
        // A lookup bar can change only if it has key fields and they can all be modified.
        canChange = !keys.empty() && FieldsArrayCanModify(keys);
    } else {
        TField* f = bar->Field();
        canChange = f != nullptr;
        if (canChange && f->FieldKind() == fkLookup) {
            std::vector<TField*> keys;
            if (!f->KeyFields().isEmpty() && f->DataSet())
                f->DataSet()->GetFieldList(keys, f->KeyFields());
            canChange = !keys.empty() && FieldsArrayCanModify(keys);
        } else if (canChange) {
            canChange = f->CanModify();
        }
        if (canChange && dynamic_cast<TBlobField*>(f))
            canChange = bool(f->OnSetText) || (FDrawMemoText && IsMemoType(f));
    }
    if (!canChange)
        return false;
    if (bar->ReadOnly() || !bar->TextEditing() || !bar->CanModify(false))
        return true;
    FDataLink->Edit();
    // Edit may not enter edit mode; the change is marked as modified only if the link really is
    // editing.
    result = FDataLink->Editing();
    if (result)
        FDataLink->Modified();
    return result;
}

int TCustomDBAxisGridEh::GetEditLimit(int, int)
{
    const int sel = SelectedIndex();
    TField* field = SelectedField();
    if (!field || FAxisBars->Items(sel)->KeyList()->Count() > 0)
        return 0;
    // String fields limit typing to their Size; key-list bars and other types return 0.
    if (field->DataType() == ftString || field->DataType() == ftWideString)
        return field->Size();
    return 0;
}

QString TCustomDBAxisGridEh::GetEditMask(int, int) { return QStringLiteral("Must be rewrited in the inherited class"); }
QString TCustomDBAxisGridEh::GetEditText(int, int) { return QStringLiteral("Must be rewrited in the inherited class"); }
// Only stores the text; UpdateData writes it to the data later.
void TCustomDBAxisGridEh::SetEditText(int, int, const QString& Value) { FEditText = Value; }

void TCustomDBAxisGridEh::InvalidateEditor()
{
    // The editor placed anew (a relayout, columns shown or sized) on the cell it was typed into
    // keeps the typing; an open drop-down list survives the refresh.
    auto reload = [this] {
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(InplaceEditor());
        if (!editor || !editor->ListVisible()) {
            TCustomGridEh::InvalidateEditor();
            return;
        }
        // The prior lock value is restored through Finally, so a nested call leaves the outer lock
        // in place even if the refresh throws.
        const bool locked = editor->LockCloseList();
        editor->SetLockCloseList(true);
        auto unlock = Finally([&] { editor->SetLockCloseList(locked); });
        TCustomGridEh::InvalidateEditor();
    };
    // With a data link the reload runs inside KeepTyping, so unwritten text survives it.
    if (FDataLink)
        FDataLink->KeepTyping(reload);
    else
        reload();
}

TInplaceEdit* TCustomDBAxisGridEh::CreateEditor() { return Create<TDBAxisGridInplaceEdit>(this); }

void TCustomDBAxisGridEh::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

// ---------------------------------------------------------------- hosted edit controls

bool TCustomDBAxisGridEh::InplaceEditorCanModify(TWinControl*) { return true; }

void TCustomDBAxisGridEh::GetDownMousePosAndTime(TPoint& Pos, int& Time)
{
    // The stored position is in client coordinates and converted to screen coordinates. The time
    // is reset to 0, so a second call returns 0.
    Pos = ClientToScreen(FDownMousePos);
    Time = FDownMouseMessageTime;
    FDownMouseMessageTime = 0;
}

// By default the hosted-editor hooks handle nothing: the procedure returns false and the key hooks
// do nothing.
bool TCustomDBAxisGridEh::InplaceEditorWndProc(TWinControl*, TMessage&) { return false; }
void TCustomDBAxisGridEh::InplaceEditorKeyDown(TWinControl*, Word&, TShiftState) {}
void TCustomDBAxisGridEh::InplaceEditorKeyPress(TWinControl*, QChar&) {}
void TCustomDBAxisGridEh::InplaceEditorKeyUp(TWinControl*, Word&, TShiftState) {}

// ---------------------------------------------------------------- focus

bool TCustomDBAxisGridEh::GetSelectionActive()
{
    if (!HandleAllocated())
        return false;
    // True when the grid or any control it contains holds the keyboard focus.
    TWinControl* focused = FindControl(GetFocus());
    return focused && (focused == this || ContainsControl(focused));
}

void TCustomDBAxisGridEh::SelectionActiveChanged()
{
    // The grid is repainted before the cached flag is updated.
    Invalidate();
    FSelectionActive = GetSelectionActive();
}

void TCustomDBAxisGridEh::DoEnter()
{
    TCustomGridEh::DoEnter();
    SelectionActiveChanged();
}

void TCustomDBAxisGridEh::DoExit()
{
    TCustomGridEh::DoExit();
    SelectionActiveChanged();
}

bool TCustomDBAxisGridEh::AcquireFocus()
{
    // Counts focus on the grid itself or on its inplace editor.
    auto hasFocus = [this] { return Focused() || (InplaceEditor() && InplaceEditor()->Focused()); };
    // Already focused, FAcquireFocus off, or unable to take focus all return true without acting.
    if (hasFocus() || !FAcquireFocus || !CanFocus())
        return true;
    SetFocus();
    // Reports whether SetFocus actually moved focus there.
    return hasFocus();
}

void TCustomDBAxisGridEh::UpdateImeProps()
{
    // With no bars the IME settings are left untouched.
    if (FAxisBars->Count() == 0)
        return;
    // Starts from the grid's values saved in CreateWnd; the selected bar overrides only the values
    // it stores.
    FImeName = FOriginalImeName;
    FImeMode = FOriginalImeMode;
    const int sel = SelectedIndex();
    if (sel >= 0 && sel < FAxisBars->Count()) {
        TAxisBarEh* bar = FAxisBars->Items(sel);
        if (bar->IsImeNameStored())
            FImeName = bar->ImeName();
        if (bar->IsImeModeStored())
            FImeMode = bar->ImeMode();
    }
}

void TCustomDBAxisGridEh::UpdateIme() { UpdateImeProps(); }

// ---------------------------------------------------------------- notifications and messages

// The removed component is told apart by address only: it may be in its base destructor
// already, where its own class can no longer be recognised.
void TCustomDBAxisGridEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomGridEh::Notification(AComponent, Operation);
    if (Operation != opRemove || !FAxisBars)
        return;
    auto same = [AComponent](const TComponent* C) { return C && C == AComponent; };
    for (int i = 0; i < FAxisBars->Count(); ++i) {
        TAxisBarEh* bar = FAxisBars->Items(i);
        // Each bar drops its references to the removed component: popup menus, image list and
        // drop-down list source.
        if (same(bar->PopupMenu()))
            bar->SetPopupMenu(nullptr);
        if (same(bar->Title()->PopupMenu()))
            bar->Title()->SetPopupMenu(nullptr);
        if (same(bar->ImageList()))
            bar->SetImageList(nullptr);
        if (same(bar->DropDownBox()->ListSource()))
            bar->DropDownBox()->SetListSource(nullptr);
    }
    // Removal of the data source clears it and ends here.
    if (same(DataSource())) {
        SetDataSource(nullptr);
        return;
    }
    if (!FDataLink)
        return;
    TDataSet* ds = FDataLink->DataSet();
    // A bar may have let go of the field already; a field the map still refers to makes the
    // map stale all the same.
    bool bound = FDataLink->MapsField(AComponent);
    // MapsField is checked first; if it misses, a bar still showing the field also counts.
    for (int i = 0; i < FAxisBars->Count() && !bound; ++i)
        bound = same(FAxisBars->Items(i)->Field());
    // A field unused by any bar or by the map, or a removal while the dataset's controls are
    // disabled, leaves the layout alone.
    if (!bound || (ds && ds->ControlsDisabled()))
        return;
    BeginLayout();
    for (int i = 0; i < FAxisBars->Count(); ++i)
        if (same(FAxisBars->Items(i)->Field()))
            FAxisBars->Items(i)->SetField(nullptr);
    // The freed field may still be listed by its dataset; the map must not find it again.
    FDataLink->ClearMapping();
    // The layout is finished deferred when there is no dataset or its controls are disabled,
    // otherwise at once.
    if (!ds || ds->ControlsDisabled())
        EndLayoutDeferred();
    else
        EndLayout();
}

void TCustomDBAxisGridEh::CreateWnd()
{
    // Finally ends the update even if window creation throws.
    BeginUpdate();
    {
        auto release = Finally([this] { EndUpdate(); });
        TCustomGridEh::CreateWnd();
    }
    // Flat grids use the default edit button width; others use the system width of a vertical
    // scroll bar.
    FInplaceEditorButtonWidth = Flat() ? DefaultEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    // The grid's IME settings are saved here as the base that UpdateImeProps restores.
    FOriginalImeName = FImeName;
    FOriginalImeMode = FImeMode;
}

void TCustomDBAxisGridEh::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_DEFERREDLAYOUT_EH: WMDeferredLayout(Message); return;
    case WM_COMMAND:
        TCustomGridEh::WndProc(Message);
        // After normal processing, an EN_CHANGE notice coming from the editor's own window is
        // reported to the editor as a user change.
        if (HIWORD(Message.WParam) == EN_CHANGE)
            if (TDBAxisGridInplaceEdit* editor = AxisEditor(this))
                if (HWND(Message.LParam) == editor->HandleIfAllocated())
                    editor->UserChange();
        return;
    default: TCustomGridEh::WndProc(Message);
    }
}

void TCustomDBAxisGridEh::CMWantSpecialKey(TMessage& M)
{
    TCustomGridEh::CMWantSpecialKey(M);
    TDataSet* ds = FDataLink->DataSet();
    // Escape is claimed by the grid while the dataset holds unposted changes.
    if (ds && ds->Modified() && M.WParam == VK_ESCAPE)
        M.Result = 1;
}

void TCustomDBAxisGridEh::WMSetFocus(TMessage& M)
{
    TDBAxisGridInplaceEdit* editor = AxisEditor(this);
    // In WM_SETFOCUS, WParam is the window that lost focus. When focus comes from the grid's own
    // editor, the IME settings stay as they are.
    if (!editor || HWND(M.WParam) != editor->HandleIfAllocated())
        UpdateImeProps();
    TCustomGridEh::WMSetFocus(M);
    // The selection state is refreshed only when focus moved it across the grid boundary.
    if (GetSelectionActive() != FSelectionActive)
        SelectionActiveChanged();
}

void TCustomDBAxisGridEh::WMKillFocus(TMessage& M)
{
    TCustomGridEh::WMKillFocus(M);
    if (GetSelectionActive() != FSelectionActive)
        SelectionActiveChanged();
}

void TCustomDBAxisGridEh::CMFontChanged(TMessage& M)
{
    TCustomGridEh::CMFontChanged(M);
    // Each bar and title recomputes its default font inside one layout bracket, which Finally
    // closes even on error.
    BeginLayout();
    auto end = Finally([this] { EndLayout(); });
    for (int i = 0; i < FAxisBars->Count(); ++i) {
        FAxisBars->Items(i)->RefreshDefaultFont();
        FAxisBars->Items(i)->Title()->RefreshDefaultFont();
    }
}

void TCustomDBAxisGridEh::ChangeScale(int M, int D)
{
    // D being 0 skips scaling, so no division by zero occurs. MulDiv scales each size, for example
    // 8 with M=120 and D=96 gives 10.
    if (M != D && D != 0 && ScalesFonts()) {
        // Each font keeps its own size relation to the others.
        if (!ParentFont()) {
            TFont* title = TitleFont();
            title->SetSize(MulDiv(title->GetSize(), M, D));
        }
        FAxisBars->BeginUpdate();
        auto end = Finally([this] { FAxisBars->EndUpdate(); });
        for (int i = 0; i < FAxisBars->Count(); ++i) {
            TAxisBarEh* bar = FAxisBars->Items(i);
            // Only fonts explicitly assigned on a bar are scaled; the others follow the grid's
            // fonts.
            if (bar->AssignedValues().Contains(cvFont))
                bar->Font()->SetSize(MulDiv(bar->Font()->GetSize(), M, D));
            if (bar->AssignedValues().Contains(cvTitleFont))
                bar->Title()->Font()->SetSize(MulDiv(bar->Title()->Font()->GetSize(), M, D));
        }
    }
    TCustomGridEh::ChangeScale(M, D);
}

void TCustomDBAxisGridEh::CMSysColorChange(TMessage& M)
{
    TCustomGridEh::CMSysColorChange(M);
    // Cached button images are dropped so they are drawn again in the new system colours.
    ResetButtonsBitmapCache();
}
