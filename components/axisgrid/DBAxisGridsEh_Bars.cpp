// Axis bars: field binding, the texts and values a cell shows and edits, writing values back,
// stepping, check boxes and the clipboard.
#include "DBAxisGridsEh_Bars.h"
#include "DBAxisGridsEh_Collections.h"
#include "DBAxisGridsEh_Draw.h"
#include "DBAxisGridsEh_Grid.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Graphics.h"

#include <cmath>
#include <memory>

// The properties a stored form writes and reads for a bar. A Stored predicate decides per bar
// whether ReadOnly, Checkboxes, TextEditing or Increment is written, and Default names the value
// that is left out.
DOV_PUBLISHED(TAxisBarEh)
{
    P.Prop("LookupParams", &TAxisBarEh::LookupParams, &TAxisBarEh::SetLookupParams);
    PublishLookProperties(P);
    P.Prop("FieldName", &TAxisBarEh::FieldName, &TAxisBarEh::SetFieldName);
    P.Prop("ReadOnly", &TAxisBarEh::ReadOnly, &TAxisBarEh::SetReadOnly).Stored(&TAxisBarEh::IsReadOnlyStored);
    P.Prop("Checkboxes", &TAxisBarEh::Checkboxes, &TAxisBarEh::SetCheckboxes)
        .Stored(&TAxisBarEh::IsCheckboxesStored);
    P.Prop("TextEditing", &TAxisBarEh::TextEditing, &TAxisBarEh::SetTextEditing)
        .Stored(&TAxisBarEh::IsTextEditingStored);
    P.Prop("PickList", &TAxisBarEh::PickList, &TAxisBarEh::SetPickList);
    P.Prop("KeyList", &TAxisBarEh::KeyList, &TAxisBarEh::SetKeyList);
    // With -1 no pick-list entry stands for a key missing from KeyList: DisplayText tests the
    // index against 0, and GetImageIndex passes the -1 on.
    P.Prop("NotInKeyListIndex", &TAxisBarEh::NotInKeyListIndex, &TAxisBarEh::SetNotInKeyListIndex).Default(-1);
    P.Prop("DisplayFormat", &TAxisBarEh::DisplayFormat, &TAxisBarEh::SetDisplayFormat);
    P.Prop("EditMask", &TAxisBarEh::EditMask, &TAxisBarEh::SetEditMask);
    P.Prop("ShowImageAndText", &TAxisBarEh::ShowImageAndText, &TAxisBarEh::SetShowImageAndText).Default(false);
    P.Prop("Increment", &TAxisBarEh::Increment, &TAxisBarEh::SetIncrement).Stored(&TAxisBarEh::IsIncrementStored);
    P.Prop("CaseInsensitiveTextSearch", &TAxisBarEh::CaseInsensitiveTextSearch,
           &TAxisBarEh::SetCaseInsensitiveTextSearch)
        .Default(true);
    P.Prop("Visible", &TAxisBarEh::Visible, &TAxisBarEh::SetVisible).Default(true);
    P.Prop("Tag", &TAxisBarEh::Tag, &TAxisBarEh::SetTag).Default(0);
    P.Event("OnUpdateData", &TAxisBarEh::OnUpdateData);
}

DOV_PUBLISHED(TBaseColumnEh)
{
}

// ============================================================================================
// Unit routines
// ============================================================================================

namespace {

// The memo kinds that are shown and edited as one whole string when the grid draws memo text.
bool IsMemoType(TFieldType T) { return T == ftMemo || T == ftOraClob || T == ftWideMemo; }

// The types a step adds to and an image index is read from.
bool IsSteppedNumberType(TFieldType T)
{
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftFloat || T == ftCurrency || T == ftBCD ||
           T == ftFMTBcd;
}

// The numbers a check box reads as 1 (checked) or anything else.
bool IsCheckNumberType(TFieldType T)
{
    // ftWord is not among these, so a ftWord field with check boxes is read and written through
    // the key list.
    return T == ftSmallint || T == ftInteger || T == ftFloat || T == ftCurrency || T == ftBCD || T == ftFMTBcd;
}

// Asked for every painted cell: the class chain is shorter than a failing dynamic_cast's search.
bool IsBlobField(const TField* F) { return F && F->InheritsFrom(TBlobField::StaticClassInfo()); }

// The values of a ';'-separated list, each trimmed of surrounding blanks; a trailing ';'
// leaves an empty last value.
QStringList SplitValueList(const QString& List)
{
    // For "a; b;" the loop takes "a", then " b" trimmed to "b". The ';' was last, so an empty
    // third value is added, giving ["a","b",""]. ";;" gives three empty values, and an empty list
    // gives none.
    QStringList Values;
    int Pos = 0;
    const int Len = int(List.size());
    while (Pos < Len) {
        int Next = int(List.indexOf(QLatin1Char(';'), Pos));
        if (Next < 0)
            Next = Len;
        Values << List.mid(Pos, Next - Pos).trimmed();
        Pos = Next + 1;
        if (Next < Len && Pos == Len)
            Values << QString();
    }
    return Values;
}

QString FirstValueOf(const QString& Entry)
{
    // An empty entry has no values and gives an empty text; the entry "Y;Yes" gives "Y".
    const QStringList Values = SplitValueList(Entry);
    return Values.isEmpty() ? QString() : Values.first();
}

// The field's value as a 32-bit image index, Default when it does not fit.
int FieldValueAsIndex(TField* F, int Default)
{
    // The value is read as a double first, so a non-finite or out-of-range value is caught before
    // AsInteger converts it. 3.0e9 is above 2147483647 and gives Default.
    const double V = F->AsFloat();
    if (!std::isfinite(V) || V < -2147483648.0 || V > 2147483647.0)
        return Default;
    return F->AsInteger();
}

QString VarToText(const Variant& V)
{
    // Null and empty variants both give an empty text.
    return V.IsNull() || V.IsEmpty() ? QString() : V.AsString();
}

// The grid keeps the editor's text and its data link's update flag to itself; the bar is the
// one writer of both, so it reaches them as members of a derived view.
struct GridAccess : TCustomDBAxisGridEh {
    // The pointer-to-member is formed through the derived class, where the protected member can be
    // named, and is then applied to the base object.
    static QString& EditText(TCustomDBAxisGridEh* G) { return G->*(&GridAccess::FEditText); }
};
struct LinkAccess : TAxisGridDataLinkEh {
    // The same reach through a derived class, for the data link's update flag that
    // UpdateDataValues raises and lowers.
    static bool& InUpdateData(TAxisGridDataLinkEh* L) { return L->*(&LinkAccess::FInUpdateData); }
};

}  // namespace

// With no format, the field's own display text is used. With a format, a null field shows empty,
// numbers go through FormatFloat, and date-time or timestamp fields go through DateTimeToString.
// An aggregate is formatted by its result type. Any other field shows empty.
QString FormatFieldByDisplayFormat(TField* Field, const QString& Format)
{
    if (Format.isEmpty())
        return Field->DisplayText();
    if (Field->IsNull())
        return QString();
    QString Text;
    if (dynamic_cast<TNumericField*>(Field))
        return FormatFloat(Format, Field->AsFloat());
    if (dynamic_cast<TDateTimeField*>(Field) || dynamic_cast<TSQLTimeStampField*>(Field)) {
        DateTimeToString(Text, Format, Field->AsDateTime());
        return Text;
    }
    if (auto* Aggregate = dynamic_cast<TAggregateField*>(Field)) {
        const TFieldType T = Aggregate->ResultType();
        if (T == ftFloat || T == ftCurrency)
            return FormatFloat(Format, Field->AsVariant().AsDouble());
        if (T == ftDate || T == ftTime || T == ftDateTime) {
            DateTimeToString(Text, Format, Field->AsVariant().AsDateTime());
            return Text;
        }
    }
    return QString();
}

bool TextInValueList(const QString& List, const QString& Text)
{
    // An empty list matches only an empty text; SplitValueList returns no values for it, so the
    // loop alone could not match. Otherwise the text matches when NlsCompareText finds it equal to
    // any one value.
    if (List.isEmpty() && Text.isEmpty())
        return true;
    for (const QString& Value : SplitValueList(List))
        if (NlsCompareText(Value, Text) == 0)
            return true;
    return false;
}

// ============================================================================================
// Construction
// ============================================================================================

class TAxisBarEh::TFieldWatcher : public TComponent {
public:
    // Made with no owner; the bar deletes it in its destructor.
    explicit TFieldWatcher(TAxisBarEh* ABar) : TComponent(nullptr), Bar(ABar) {}
    // Moves the free notification from the field watched before to F, so at most one field
    // notifies this watcher. Watching the same field again does nothing.
    void Watch(TField* F)
    {
        if (FWatched == F)
            return;
        if (FWatched)
            FWatched->RemoveFreeNotification(this);
        FWatched = F;
        if (F)
            F->FreeNotification(this);
    }
    TAxisBarEh* Bar;

protected:
    // When the watched field is freed, the bar's cached field is cleared too if it is that field.
    // Field() then looks it up again by name instead of returning the freed pointer.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FWatched) {
            FWatched = nullptr;
            if (Bar->FField == AComponent)
                Bar->FField = nullptr;
        }
    }

private:
    // The single field registered for free notification, or null.
    TField* FWatched = nullptr;
};

namespace {
// Whether the item being constructed took the grid's layout lock; set before the base class
// adds the item to its collection, read by the constructor's body.
thread_local bool LayoutLockTakenForNewBar = false;

// Takes the grid's layout lock before the item joins the collection, so the whole
// construction causes one layout pass.
TCollection* LockLayoutFor(TCollection* Collection)
{
    // The flag is cleared first, so a construction that stopped early cannot pass its flag on. The
    // lock is taken only for bars that belong to a grid and are not already inside a BeginUpdate.
    LayoutLockTakenForNewBar = false;
    if (auto* Bars = dynamic_cast<TGridAxisBarsEh*>(Collection))
        if (Bars->Grid() && Bars->UpdateCount() == 0) {
            Bars->Grid()->BeginLayout();
            LayoutLockTakenForNewBar = true;
        }
    return Collection;
}
}  // namespace

// The base constructor's argument is evaluated before the body, so the thread-local flag is
// already set here. It is copied into the bar and reset for the next construction.
TAxisBarEh::TAxisBarEh(TCollection* Collection) : TCollectionItem(LockLayoutFor(Collection))
{
    FLayoutLockTaken = LayoutLockTakenForNewBar;
    LayoutLockTakenForNewBar = false;
}

TAxisBarEh::~TAxisBarEh()
{
    // Leave the collection first: the grid forgets the bar while it is still whole.
    if (FLayoutLockTaken)   // construction failed before it finished
        if (TCustomDBAxisGridEh* G = Grid())
            G->EndLayout();
    SetCollection(nullptr);
    // Deleting a null pointer does nothing, so helpers not yet made when construction stopped
    // early need no test.
    delete FCheckModifyCellParams;
    delete FDynProps;
    delete FDropDownSpecRow;
    delete FPickList;
    delete FKeyList;
    delete FMRUList;
    delete FLookupParams;
    delete FFieldWatcher;
}

// The layout lock taken when the bar joined its collection is ended once every helper exists, so
// the grid lays out with the complete bar. The Finally also ends it when a helper's creation
// throws, and clears FLayoutLockTaken so the destructor does not end it a second time.
void TAxisBarEh::AfterConstruction()
{
    // The grid is captured before any helper is made, so the lock is ended on the grid it was
    // taken on.
    TCustomDBAxisGridEh* LockedGrid = FLayoutLockTaken ? Grid() : nullptr;
    auto Release = Finally([&] {
        if (FLayoutLockTaken) {
            FLayoutLockTaken = false;
            if (LockedGrid)
                LockedGrid->EndLayout();
        }
    });
    TCollectionItem::AfterConstruction();
    FFieldWatcher = Create<TFieldWatcher>(this);
    // Only a bar in a grid gets these parameters. CanModify's cell check and CellTextEditing both
    // fall back to plain flags when they are null.
    if (TCustomDBAxisGridEh* G = Grid())
        FCheckModifyCellParams = G->CreateColCellParams();
    FDynProps = new TDynVarsEh(this);
    FDropDownSpecRow = new TSpecRowEh(this);
    FDropDownSpecRow->OnChanged = TNotifyEvent(this, &TAxisBarEh::DropDownSpecRowChanged);
    FMRUList = new TMRUListEh(this);
    FLookupParams = CreateLookupParams();
}

TDBLookupDataEh* TAxisBarEh::CreateLookupParams() { return new TDBLookupDataEh(this); }

TCustomDBAxisGridEh* TAxisBarEh::Grid() const
{
    // Asked a score of times for every painted cell: the class chain is walked, which is far
    // cheaper than a dynamic_cast through the grid's deep class tree.
    TCollection* Bars = Collection();
    return Bars && Bars->InheritsFrom(TGridAxisBarsEh::StaticClassInfo()) ? static_cast<TGridAxisBarsEh*>(Bars)->Grid()
                                                                          : nullptr;
}

TDataSet* TAxisBarEh::GridDataSet() const
{
    TCustomDBAxisGridEh* G = Grid();
    return G && G->DataLink() ? G->DataLink()->DataSet() : nullptr;
}

bool TAxisBarEh::GridLinkActive() const
{
    // True only for a grid whose data link exists and is active. DisplayText, GetInplaceEditText,
    // GetInplaceEditMask and IsEditable all depend on it.
    TCustomDBAxisGridEh* G = Grid();
    return G && G->DataLink() && G->DataLink()->Active();
}

bool TAxisBarEh::GridDrawsMemo() const
{
    TCustomDBAxisGridEh* G = Grid();
    return G && G->DrawMemoText();
}

void TAxisBarEh::Changed(bool AllItems) { TCollectionItem::Changed(AllItems); }

// Both tests are false while the lookup parameters do not exist yet.
bool TAxisBarEh::LookupIsActive() const { return FLookupParams && FLookupParams->LookupActive(); }
bool TAxisBarEh::LookupIsSetUpHere() const { return FLookupParams && FLookupParams->LookupIsSetUp(); }

TComponent* TAxisBarEh::LookupGrid() const { return Grid(); }

TDataSource* TAxisBarEh::LookupGridDataSource() const
{
    TCustomDBAxisGridEh* G = Grid();
    return G ? G->DataSource() : nullptr;
}

void TAxisBarEh::LookupDataChanged()
{
    // The grid's per-row texts were read through the old state.
    LookupParamsChanged();
    Changed(false);
}

// ============================================================================================
// Binding
// ============================================================================================

TField* TAxisBarEh::Field() const
{
    if (FField)
        return FField;
    if (FFieldName.isEmpty())
        return nullptr;
    TDataSet* DS = GridDataSet();
    // An inactive data set that uses default fields has no fields to find yet, so nothing is
    // cached until it opens.
    if (!DS || (!DS->Active() && DS->DefaultFields()))
        return nullptr;
    // When found, the field is cached and watched. Its exact name replaces the stored one, the
    // lookup state is refreshed, and FieldBound runs. A miss caches nothing, so the next call
    // searches again.
    TField* Found = DS->FindField(FFieldName);
    if (Found) {
        FField = Found;
        if (FFieldWatcher)
            FFieldWatcher->Watch(Found);
        FFieldName = Found->FieldName();
        if (FLookupParams)
            FLookupParams->UpdateLookupState();
        // Field() is const for its callers, so the cast is needed to run FieldBound.
        const_cast<TAxisBarEh*>(this)->FieldBound();
    }
    return FField;
}

void TAxisBarEh::SetField(TField* Value)
{
    // Setting the same field does nothing. A new field is watched and gives the bar its name.
    // Clearing to null keeps the name, except on a default bar, which forgets it and restores its
    // defaults. Every change ends in Changed(false).
    if (FField == Value)
        return;
    FField = Value;
    if (FFieldWatcher)
        FFieldWatcher->Watch(Value);
    if (Value) {
        FFieldName = Value->FieldName();
        if (FLookupParams)
            FLookupParams->UpdateLookupState();
    } else if (FFieldName.isEmpty() && FLookupParams) {
        FLookupParams->UpdateLookupState();
    }
    if (IsDefaultBar()) {
        if (!Value)
            FFieldName.clear();
        RestoreDefaults();
    }
    Changed(false);
}

void TAxisBarEh::SetFieldName(const QString& Value)
{
    if (FFieldName == Value)
        return;
    FFieldName = Value;
    BindField();
}

void TAxisBarEh::BindField()
{
    TField* Found = nullptr;
    TCustomDBAxisGridEh* G = Grid();
    TDataSet* DS = GridDataSet();
    // While the grid is loading, or with no name, Found stays null and the bar is unbound until a
    // later Field() call finds the field.
    if (G && DS && !G->ComponentState().Contains(csLoading) && !FFieldName.isEmpty())
        Found = DS->FindField(FFieldName);
    SetField(Found);
}

void TAxisBarEh::RecordChanged(TField*) {}

void TAxisBarEh::SetIndex(int Value)
{
    TCustomDBAxisGridEh* G = Grid();
    auto* Bars = dynamic_cast<TGridAxisBarsEh*>(Collection());
    // Moving a bar while the grid shows live data also moves its field in the data set, to the
    // index of the field the grid has at the target position, so the two orders stay in step. The
    // item itself moves in the collection in every case.
    if (G && Bars && Bars->State() == csDefault && G->DataLink()->Active() && Value != Index()) {
        TField* Bound = Field();
        TField* Target = Value >= 0 && Value < G->FieldCount() ? G->GetFields(Value) : nullptr;
        if (Bound && Target)
            Bound->SetIndex(Target->Index());
    }
    TCollectionItem::SetIndex(Value);
}

TAxisBarEhType TAxisBarEh::GetBarType() const
{
    // The first matching test wins, in this order: check boxes, a lookup set up on the bar, a
    // drop-down list source, a graphic blob the grid draws, a pick list without keys, images
    // without text, a pick list with keys, and otherwise common. So a Boolean field with a pick
    // list is ctCheckboxes unless Checkboxes is assigned false.
    if (Checkboxes())
        return ctCheckboxes;
    if (FLookupParams && LookupIsSetUpHere())
        return ctLookupField;
    if (DropDownBox()->ListSource())
        return ctDataList;
    if (TField* F = Field(); IsBlobField(F))
        if (static_cast<TBlobField*>(F)->BlobType() == ftGraphic && Grid() && Grid()->DrawGraphicData())
            return ctGraphicData;
    if (PickListHasItems() && !KeyListHasItems())
        return ctPickList;
    if (FImageList && !FShowImageAndText)
        return ctKeyImageList;
    if (PickListHasItems() && KeyListHasItems())
        return ctKeyPickList;
    return ctCommon;
}

// ============================================================================================
// Assigned values and plain properties
// ============================================================================================

void TAxisBarEh::RestoreDefaults()
{
    // Read before FAssignedValues is cleared, so Changed is passed true only when a font had been
    // assigned.
    const bool FontWasSet = FAssignedValues.Contains(cvFont);
    Title()->RestoreDefaults();
    FAssignedValues = TAxisBarEhValues();
    RefreshDefaultFont();
    // The lists are deleted, not cleared; PickList() and KeyList() make new empty ones on their
    // next use.
    delete FPickList;
    FPickList = nullptr;
    SetButtonStyle(cbsAuto);
    Changed(FontWasSet);
    delete FKeyList;
    FKeyList = nullptr;
}

void TAxisBarEh::Assign(TPersistent* Source)
{
    auto* Src = dynamic_cast<TAxisBarEh*>(Source);
    if (!Src) {
        // A source that is not a bar is handled by the base class's Assign.
        TCollectionItem::Assign(Source);
        return;
    }
    if (Src == this)
        return;   // restoring the defaults first would lose what is to be copied
    // The collection's update bracket gathers the changes that the many setters below report. The
    // Finally ends it even when a setter throws.
    TCollection* Owner = Collection();
    if (Owner)
        Owner->BeginUpdate();
    auto EndUpdate = Finally([Owner] {
        if (Owner)
            Owner->EndUpdate();
    });
    // Defaults are restored first, so a value the source only derives is derived again here rather
    // than kept from before.
    RestoreDefaults();
    SetFieldName(Src->FieldName());
    // A value guarded by a flag is copied only when the source assigned it. Copying a derived
    // value through its setter would mark it assigned here, as SetReadOnly does.
    const TAxisBarEhValues Flags = Src->AssignedValues();
    if (Flags.Contains(cvColor))
        SetColor(Src->Color());
    if (Flags.Contains(cvFont))
        SetFont(Src->Font());
    if (Flags.Contains(cvImeMode))
        SetImeMode(Src->ImeMode());
    if (Flags.Contains(cvImeName))
        SetImeName(Src->ImeName());
    if (Flags.Contains(cvAlignment))
        SetAlignment(Src->Alignment());
    if (Flags.Contains(cvReadOnly))
        SetReadOnly(Src->ReadOnly());
    SetCaseInsensitiveTextSearch(Src->CaseInsensitiveTextSearch());
    // This test reads this bar's lookup parameters, not the source's.
    if (FLookupParams->LookupDataIsStored())
        FLookupParams->Assign(Src->LookupParams());
    if (Src->LimitTextToListValuesStored())
        SetLimitTextToListValues(Src->LimitTextToListValues());
    SetTitle(Src->Title());
    SetDropDownRows(Src->DropDownRows());
    SetButtonStyle(Src->ButtonStyle());
    SetPickList(Src->PickList());
    SetPopupMenu(Src->PopupMenu());
    if (Flags.Contains(cvWordWrap))
        SetWordWrap(Src->WordWrap());
    SetEndEllipsis(Src->EndEllipsis());
    SetDropDownWidth(Src->DropDownWidth());
    if (Flags.Contains(cvLookupDisplayFields))
        SetLookupDisplayFields(Src->LookupDisplayFields());
    SetAutoDropDown(Src->AutoDropDown());
    SetAlwaysShowEditButton(Src->AlwaysShowEditButton());
    SetWordWrap(Src->WordWrap());
    SetKeyList(Src->KeyList());
    if (Flags.Contains(cvCheckboxes))
        SetCheckboxes(Src->Checkboxes());
    SetIncrement(Src->Increment());
    SetToolTips(Src->ToolTips());
    SetTag(Src->Tag());
    SetVisible(Src->Visible());
    SetImageList(Src->ImageList());
    SetNotInKeyListIndex(Src->NotInKeyListIndex());
    SetDblClickNextVal(Src->DblClickNextVal());
    SetDropDownSizing(Src->DropDownSizing());
    SetDropDownShowTitles(Src->DropDownShowTitles());
    // Event handlers are copied as they are, so afterwards both bars call the same handlers.
    OnNotInList = Src->OnNotInList;
    OnUpdateData = Src->OnUpdateData;
    OnEditButtonClick = Src->OnEditButtonClick;
    OnEditButtonDown = Src->OnEditButtonDown;
    SetEditButtons(Src->EditButtons());
    SetDropDownBox(Src->DropDownBox());
    SetMRUList(Src->MRUList());
    SetDisplayFormat(Src->DisplayFormat());
    SetEditMask(Src->EditMask());
    SetShowImageAndText(Src->ShowImageAndText());
    SetLayout(Src->Layout());
    // The rest of what the bar holds: a copy is the bar itself.
    if (Flags.Contains(cvHighlightRequired))
        SetHighlightRequired(Src->HighlightRequired());
    if (Flags.Contains(cvBiDiMode))
        SetBiDiMode(Src->BiDiMode());
    if (Flags.Contains(cvTextEditing))
        SetTextEditing(Src->TextEditing());
    SetEditButton(Src->EditButton());
    SetDropDownSpecRow(Src->DropDownSpecRow());
    SetDropDownFormParams(Src->DropDownFormParams());
    SetDynProps(Src->DynProps());
    OnOpenDropDownForm = Src->OnOpenDropDownForm;
    OnCloseDropDownForm = Src->OnCloseDropDownForm;
}

bool TAxisBarEh::DefaultReadOnly() const
{
    TCustomDBAxisGridEh* G = Grid();
    TField* F = Field();
    // A bar with no assigned ReadOnly is read-only when either the grid or its field is.
    return (G && G->ReadOnly()) || (F && F->ReadOnly());
}

bool TAxisBarEh::ReadOnly() const
{
    return FAssignedValues.Contains(cvReadOnly) ? FReadOnly : DefaultReadOnly();
}

void TAxisBarEh::SetReadOnly(bool Value)
{
    // A default bar keeps its settings in the field it shows.
    if (IsDefaultBar() && GridLinkActive() && Field()) {
        Field()->SetReadOnly(Value);
        Changed(false);
        return;
    }
    // Setting the value already assigned does nothing. Otherwise the value is stored and marked
    // assigned, even when it equals the derived default; IsReadOnlyStored then leaves it out of
    // the stream.
    if (FAssignedValues.Contains(cvReadOnly) && FReadOnly == Value)
        return;
    FReadOnly = Value;
    FAssignedValues.Include(cvReadOnly);
    Changed(false);
}

bool TAxisBarEh::IsReadOnlyStored() const
{
    return FAssignedValues.Contains(cvReadOnly) && FReadOnly != DefaultReadOnly();
}

TStrings* TAxisBarEh::PickList() const
{
    // Made on first access, even from const code, so callers always get a list. PickListHasItems
    // tests the pointer instead, so asking whether there are items creates nothing.
    if (!FPickList)
        FPickList = new TStringList;
    return FPickList;
}

void TAxisBarEh::SetPickList(TStrings* Value)
{
    // A null value empties an existing list and creates no new one.
    if (Value)
        PickList()->Assign(Value);
    else if (FPickList)
        FPickList->Clear();
}

TStrings* TAxisBarEh::KeyList() const
{
    if (!FKeyList) {
        auto* List = new TStringList;
        // Keys are compared case-sensitively, so the IndexOf lookups in DisplayText,
        // GetInplaceEditText, GetImageIndex and stepping treat "A" and "a" as different keys.
        List->SetCaseSensitive(true);
        FKeyList = List;
    }
    return FKeyList;
}

void TAxisBarEh::SetKeyList(TStrings* Value)
{
    if (Value)
        KeyList()->Assign(Value);
    else if (FKeyList)
        FKeyList->Clear();
    // The texts painted from the keys change with them, so the grid is repainted.
    if (TCustomDBAxisGridEh* G = Grid())
        G->Invalidate();
}

bool TAxisBarEh::PickListHasItems() const { return FPickList && FPickList->Count() > 0; }
bool TAxisBarEh::KeyListHasItems() const { return FKeyList && FKeyList->Count() > 0; }

void TAxisBarEh::SetNotInKeyListIndex(int Value)
{
    FNotInKeyListIndex = Value;
    if (TCustomDBAxisGridEh* G = Grid())
        G->Invalidate();
}

void TAxisBarEh::SetDisplayFormat(const QString& Value)
{
    if (FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    Changed(false);
}

void TAxisBarEh::SetEditMask(const QString& Value)
{
    if (FEditMask == Value)
        return;
    FEditMask = Value;
    Changed(false);
}

bool TAxisBarEh::DefaultCheckboxes() const
{
    TField* F = Field();
    // Unless Checkboxes is assigned, Boolean fields get check boxes; a bar with no field gets
    // none.
    return F && F->DataType() == ftBoolean;
}

bool TAxisBarEh::Checkboxes() const
{
    return FAssignedValues.Contains(cvCheckboxes) ? FCheckboxes : DefaultCheckboxes();
}

void TAxisBarEh::SetCheckboxes(bool Value)
{
    if (FAssignedValues.Contains(cvCheckboxes) && FCheckboxes == Value)
        return;
    FCheckboxes = Value;
    FAssignedValues.Include(cvCheckboxes);
    Changed(false);
}

void TAxisBarEh::SetImageList(TCustomImageList* Value)
{
    FImageList = Value;
    // The list may belong to another form and go first: the grid lets go of it then.
    if (Value && Grid())
        Value->FreeNotification(Grid());
    if (TCustomDBAxisGridEh* G = Grid())
        G->Invalidate();
}

void TAxisBarEh::SetShowImageAndText(bool Value)
{
    if (FShowImageAndText == Value)
        return;
    FShowImageAndText = Value;
    Changed(false);
}

bool TAxisBarEh::DefaultTextEditing() const
{
    // Image, check box and graphic bars are not edited as text by default; every other type is.
    // The answer follows GetBarType, so it changes with the field, the lists and the lookup.
    const TAxisBarEhType T = GetBarType();
    return T != ctKeyImageList && T != ctCheckboxes && T != ctGraphicData;
}

bool TAxisBarEh::TextEditing() const
{
    return FAssignedValues.Contains(cvTextEditing) ? FTextEditing : DefaultTextEditing();
}

void TAxisBarEh::SetTextEditing(bool Value)
{
    TCustomDBAxisGridEh* G = Grid();
    const bool Loading = G && G->ComponentState().Contains(csLoading);
    // A value equal to the default is recorded only when one was recorded before, or while the
    // grid is loading. A value read from a stream stays assigned even when it matches the default;
    // otherwise the flag stays derived.
    if (FAssignedValues.Contains(cvTextEditing) || Value != DefaultTextEditing() || Loading) {
        FTextEditing = Value;
        FAssignedValues.Include(cvTextEditing);
    }
    Changed(false);
}

bool TAxisBarEh::IsTextEditingStored() const
{
    return FAssignedValues.Contains(cvTextEditing) && FTextEditing != DefaultTextEditing();
}

void TAxisBarEh::SetLookupParams(TDBLookupDataEh* Value)
{
    // A null value leaves the lookup parameters as they are. This setter and the three after it
    // copy into objects the bar owns instead of replacing them.
    if (Value)
        FLookupParams->Assign(Value);
}
void TAxisBarEh::SetDropDownSpecRow(TSpecRowEh* Value) { FDropDownSpecRow->Assign(Value); }
void TAxisBarEh::SetMRUList(TMRUListEh* Value) { FMRUList->Assign(Value); }
void TAxisBarEh::SetDynProps(TDynVarsEh* Value) { FDynProps->Assign(Value); }

void TAxisBarEh::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // Unlike the other setters, a change of visibility is reported with Changed(true), for all
    // items.
    Changed(true);
}

// ============================================================================================
// Texts and values
// ============================================================================================

Variant TAxisBarEh::KeyFieldsValue() const
{
    // Gives the values, on the current record, of the grid's fields named by the lookup key names.
    // With no data set or no key names it gives Null. Several names give the combined value that
    // GetFieldsArrayValues forms.
    TDataSet* DS = GridDataSet();
    const QString Names = FLookupParams->KeyFieldNames();
    if (!DS || Names.isEmpty())
        return Null();
    return GetFieldsArrayValues(DS, GetFieldsArrayByNames(DS, nullptr, Names));
}

bool TAxisBarEh::SpecRowStandsForKey(const Variant& Key, const Variant& LookupValue) const
{
    // The special row stands for the key when the key equals the row's value. When the row is also
    // to show for keys missing from the list, it stands for the key whenever the list cannot
    // answer: no list, a closed list, or a null looked-up value.
    if (VarEqualsEh(Key, FDropDownSpecRow->Value()))
        return true;
    if (!FDropDownSpecRow->ShowIfNotInKeyList())
        return false;
    // The list the lookup reads, whether the bar's own settings or its lookup field's name it:
    // a key it cannot show is not in the list.
    TDataSet* List = FLookupParams->LookupDataSet();
    return !List || !List->Active() || LookupValue.IsNull();
}

QString TAxisBarEh::DisplayText()
{
    // Resolving the field may bind links; a filter a job's thread runs must not come here.
    DOV_ASSERT_UI_THREAD();
    TField* F = Field();
    // An active lookup shows the looked-up value, or the special row's text when that row stands
    // for the key.
    if (LookupIsActive() && GridLinkActive()) {
        const Variant Shown = FLookupParams->GetLookupValue();
        if (FDropDownSpecRow->Visible() && SpecRowStandsForKey(KeyFieldsValue(), Shown))
            return FDropDownSpecRow->GetCellText(0);
        return VarToText(Shown);
    }
    // Only a bar showing images alone can be of the image type; the full type test costs per row.
    if (!F || (FImageList && !FShowImageAndText && GetBarType() == ctKeyImageList))
        return QString();
    // With keys, the field's text picks the pick-list entry at the same index. With KeyList
    // "A","B" and PickList "Alpha","Beta", "B" shows "Beta". "C" shows the entry at
    // NotInKeyListIndex, or nothing when that index is -1 or past the pick list.
    if (KeyListHasItems()) {
        const int Index = FKeyList->IndexOf(F->Text());
        const int PickCount = FPickList ? FPickList->Count() : 0;
        if (Index >= 0 && Index < PickCount)
            return FPickList->Strings(Index);
        if (FNotInKeyListIndex >= 0 && FNotInKeyListIndex < PickCount)
            return FPickList->Strings(FNotInKeyListIndex);
        return QString();
    }
    // A memo shows its whole text only when the grid draws memo text; otherwise it goes through
    // the display format like any field.
    if (IsMemoType(F->DataType()) && GridDrawsMemo())
        return F->AsString();
    return FormatFieldByDisplayFormat(F, FDisplayFormat);
}

QString TAxisBarEh::EditText()
{
    // The text the editor and the clipboard start from. Image bars give none, and keyed and lookup
    // bars their display text. Memos give their full text when the grid draws it, and all others
    // the field's Text.
    const TAxisBarEhType T = GetBarType();
    if (T == ctKeyImageList)
        return QString();
    if (KeyListHasItems())
        return DisplayText();
    TField* F = Field();
    if (F && IsMemoType(F->DataType()) && GridDrawsMemo())
        return F->AsString();
    if (T == ctLookupField)
        return DisplayText();
    return F ? F->Text() : QString();
}

Variant TAxisBarEh::EditValue()
{
    // Keyed and lookup bars give their display text as the value, and memo bars the whole string.
    // Other bars give the field's variant, or Null without a field.
    if (KeyListHasItems())
        return Variant(DisplayText());
    TField* F = Field();
    if (F && IsMemoType(F->DataType()) && GridDrawsMemo())
        return Variant(F->AsString());
    if (GetBarType() == ctLookupField)
        return Variant(DisplayText());
    return F ? F->AsVariant() : Null();
}

QString TAxisBarEh::GetInplaceEditText()
{
    // Sets the grid's edit key value together with the editor text. A lookup with key names sets
    // the key, or the special row's value, and shows the display text. Every other bar clears the
    // key.
    TCustomDBAxisGridEh* G = Grid();
    QString Text;
    if (GridLinkActive()) {
        TField* F = Field();
        if (LookupIsSetUpHere() && !FLookupParams->KeyFieldNames().isEmpty()) {
            const Variant Key = KeyFieldsValue();
            const bool Special =
                FDropDownSpecRow->Visible() && SpecRowStandsForKey(Key, FLookupParams->GetLookupValue());
            G->SetEditKeyValue(Special ? FDropDownSpecRow->Value() : Key);
            Text = DisplayText();
        } else if (F) {
            G->SetEditKeyValue(Null());
            if (KeyListHasItems()) {
                // Unlike DisplayText, a key missing from the list gives an empty text here, not
                // the NotInKeyListIndex entry.
                const int Index = FKeyList->IndexOf(F->Text());
                if (Index >= 0 && FPickList && Index < FPickList->Count())
                    Text = FPickList->Strings(Index);
            } else if (GridDrawsMemo() && IsMemoType(F->DataType())) {
                Text = F->AsString();
                // Line ends are made uniform in three passes: CRLF and then lone CR become LF,
                // then every LF becomes CRLF. "a\rb\nc" ends as "a\r\nb\r\nc", and an existing
                // CRLF is not doubled.
                Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                Text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            } else {
                Text = F->Text();
            }
        }
        // The text and the canvas font are passed through GetColCellParams, and whatever text
        // comes back is used.
        std::unique_ptr<TAxisColCellParamsEh> Params(G->CreateColCellParams());
        if (Params) {
            Params->FText = Text;
            Params->FFont = G->Canvas()->Font();
            GetColCellParams(true, Params.get());
            Text = Params->FText;
        }
    }
    // The grid's stored editor text is set even when the link is inactive; in that case it is set
    // to an empty text.
    if (G)
        GridAccess::EditText(G) = Text;
    return Text;
}

QString TAxisBarEh::GetInplaceEditMask()
{
    if (!GridLinkActive())
        return QString();
    // The bar's own mask wins over the field's. Keyed bars show pick texts, so the field's mask is
    // not used for them.
    if (!FEditMask.isEmpty())
        return FEditMask;
    TField* F = Field();
    if (F && !KeyListHasItems())
        return F->EditMask();
    return QString();
}

void TAxisBarEh::UpdateDataValues(const QString& Text, const Variant& Value, bool UseText)
{
    TCustomDBAxisGridEh* G = Grid();
    if (!G)
        return;
    // The link's update flag is raised for the write and lowered afterwards only when this call
    // raised it, so a nested call leaves the outer call's flag standing.
    bool& InUpdate = LinkAccess::InUpdateData(G->DataLink());
    const bool SetHere = !InUpdate;
    InUpdate = true;
    auto ClearFlag = Finally([&InUpdate, SetHere] {
        if (SetHere)
            InUpdate = false;
    });
    QString NewText = Text;
    Variant NewValue = Value;
    bool NewUseText = UseText;
    bool Handled = false;
    // OnUpdateData may change the text, the value or the choice between them, or take over the
    // write by setting Handled. The MRU list below still gets the text as it stands after the
    // handler.
    if (OnUpdateData)
        OnUpdateData(this, NewText, NewValue, NewUseText, Handled);
    if (!Handled) {
        TField* F = Field();
        const bool LookupActive = LookupIsActive();
        // With UseText false the value is written: to the lookup's key fields when a lookup is
        // active, else to the field as a variant. With UseText true the text is written through
        // SetText, or whole through SetAsString for a memo the grid draws.
        if (!NewUseText) {
            if (LookupActive) {
                // Several key fields are written one by one: when one refuses its value, the
                // ones already written take their old values back, so no key is half-changed.
                TDataSet* DS = G->DataLink()->DataSet();
                const TFieldsArrEh Keys = GetFieldsArrayByNames(DS, nullptr, FLookupParams->KeyFieldNames());
                std::vector<Variant> OldValues;
                for (TField* Key : Keys)
                    OldValues.push_back(Key->Value());
                auto Restore = OnFailure([&Keys, &OldValues] {
                    for (size_t I = 0; I < Keys.size(); ++I)
                        Keys[I]->SetValue(OldValues[I]);
                });
                SetFieldValuesByNames(DS, FLookupParams->KeyFieldNames(), NewValue);
            } else if (F)
                F->SetAsVariant(NewValue);
        } else if (F) {
            if (GridDrawsMemo() && IsMemoType(F->DataType()))
                F->SetAsString(NewText);
            else
                F->SetText(NewText);
        }
    }
    // Only while the in-place editor is showing does the text join an MRU list that adds
    // automatically and is active. Steps and check-box changes made while the editor is hidden add
    // nothing.
    if (FMRUList->AutoAdd() && FMRUList->Active() && G->InplaceEditor() && G->InplaceEditor()->Visible())
        FMRUList->Add(NewText);
}

TCheckBoxState TAxisBarEh::CheckboxState()
{
    TField* F = Field();
    if (!F)
        return cbUnchecked;
    const bool Keys = KeyListHasItems();
    // Boolean fields, and the numbers IsCheckNumberType accepts, map directly, with null read as
    // grayed. Otherwise key entry 0 lists the checked texts and entry 1 the unchecked ones, each
    // as ';'-separated values. With KeyList "Y;Yes","N", "Yes" is checked, "N" unchecked and "?"
    // grayed.
    if (F->DataType() == ftBoolean && !Keys)
        return F->IsNull() ? cbGrayed : F->AsBoolean() ? cbChecked : cbUnchecked;
    // Only exactly 1 is checked, so 2 or -1 read as unchecked.
    if (IsCheckNumberType(F->DataType()) && !Keys)
        return F->IsNull() ? cbGrayed : F->AsFloat() == 1 ? cbChecked : cbUnchecked;
    const QString Text = F->Text();
    const int Count = FKeyList ? FKeyList->Count() : 0;
    if (Count > 0 && TextInValueList(FKeyList->Strings(0), Text))
        return cbChecked;
    if (Count > 1 && TextInValueList(FKeyList->Strings(1), Text))
        return cbUnchecked;
    return cbGrayed;
}

void TAxisBarEh::SetCheckboxState(TCheckBoxState Value)
{
    TField* F = Field();
    if (!F)
        return;
    // Grayed always writes Null. Booleans get true or false, and check numbers get 1 or 0 when
    // there is no key list. Every other field gets, as text, the first value of key entry 0 or 1:
    // KeyList "Y;Yes","N" writes "Y" when checked. A missing entry writes an empty text.
    if (Value == cbGrayed) {
        UpdateDataValues(QString(), Null(), false);
    } else if (F->DataType() == ftBoolean) {
        UpdateDataValues(QString(), Variant(Value == cbChecked), false);
    } else if (IsCheckNumberType(F->DataType()) && !KeyListHasItems()) {
        UpdateDataValues(QString(), Variant(Value == cbChecked ? 1 : 0), false);
    } else {
        const int Entry = Value == cbChecked ? 0 : 1;
        const QString Text = FKeyList && Entry < FKeyList->Count() ? FirstValueOf(FKeyList->Strings(Entry)) : QString();
        UpdateDataValues(Text, Variant(Text), true);
    }
}

int TAxisBarEh::GetImageIndex()
{
    TField* F = Field();
    if (!F)
        return -1;
    int Result = -1;
    // The index is the key-list position of the field's text, else its pick-list position ignoring
    // case, else the numeric value itself. Any miss gives NotInKeyListIndex. With no lists, 3
    // gives image 3 and 3.0e9 gives NotInKeyListIndex. KeyList() and PickList() create the lists
    // when they are absent.
    if (KeyList()->Count() > 0)
        Result = FKeyList->IndexOf(F->Text());
    else if (PickList()->Count() > 0)
        Result = IndexOfTextInStrings(FPickList, F->Text(), TLocateOptions{loCaseInsensitive});
    else if (!F->IsNull() && IsSteppedNumberType(F->DataType()))
        Result = FieldValueAsIndex(F, -1);
    if (Result == -1)
        Result = FNotInKeyListIndex;
    return Result;
}

int TAxisBarEh::LocatePickList(const QString& Str, bool PartialKey)
{
    TLocateOptions Options;
    if (PartialKey)
        Options.Include(loPartialKey);
    // A search that respects case is tried first. When it fails and CaseInsensitiveTextSearch is
    // on, it is repeated ignoring case, so an exact match wins over one cased differently.
    int Index = IndexOfTextInStrings(PickList(), Str, Options);
    if (Index < 0 && FCaseInsensitiveTextSearch)
        Index = IndexOfTextInStrings(PickList(), Str, Options | TLocateOptions{loCaseInsensitive});
    return Index;
}

// ============================================================================================
// Modification
// ============================================================================================

bool TAxisBarEh::GridAndBarAllowEdit() const
{
    TCustomDBAxisGridEh* G = Grid();
    // Without a grid only the bar's ReadOnly counts. With a grid, the grid must not be read-only
    // and its data link must be active and writable.
    const bool GridAllows =
        !G || (!G->ReadOnly() && G->DataLink()->Active() && !G->DataLink()->ReadOnly());
    return GridAllows && !ReadOnly();
}

bool TAxisBarEh::CellParamsReadOnly(TAxisColCellParamsEh* Params, bool ReadOnly)
{
    // With no parameters or no cell parameters event, ReadOnly passes through unchanged. Otherwise
    // the parameters are filled for the current cell, seeded with ReadOnly, and the answer that
    // comes back is returned.
    if (!Params || !HasCellParamsEvent())
        return ReadOnly;
    FillColCellParams(Params);
    Params->FReadOnly = ReadOnly;
    GetColCellParams(true, Params);
    return Params->FReadOnly;
}

bool TAxisBarEh::CanModify(bool TryEdit)
{
    TCustomDBAxisGridEh* G = Grid();
    // The checks run in order. Grid and bar must allow editing, and the lookup's key fields or the
    // bar's field must exist and be modifiable. A blob qualifies only as a drawn memo or with an
    // OnSetText handler. The grid must allow data editing, and the cell event decides last.
    bool Allowed = GridAndBarAllowEdit();
    TField* Examined = nullptr;
    if (LookupIsActive()) {
        const QString Names = FLookupParams->KeyFieldNames();
        TDataSet* DS = GridDataSet();
        TFieldsArrEh Keys;
        if (!Names.isEmpty() && DS)
            Keys = GetFieldsArrayByNames(DS, nullptr, Names);
        if (!Keys.empty())
            Examined = Keys.front();
        Allowed = Allowed && !Keys.empty() && FieldsArrayCanModify(Keys);
    } else {
        Examined = Field();
        if (!Examined)
            Allowed = false;
    }
    if (Allowed) {
        Allowed = Examined->CanModify();
        if (Allowed) {
            const bool DataEdit = !G || G->DataEditAllowed();
            if (!IsBlobField(Examined) || Examined->OnSetText)
                Allowed = DataEdit;
            else
                Allowed = GridDrawsMemo() && IsMemoType(Examined->DataType()) && DataEdit;
        }
    }
    // The application's cell event may forbid or allow, but never without a field to write.
    Allowed = !CellParamsReadOnly(FCheckModifyCellParams, !Allowed) && Examined;
    if (TryEdit && Allowed && G) {
        // Edit may fail or be refused, so Editing is read back before the link is marked modified,
        // and it becomes the answer.
        G->DataLink()->Edit();
        Allowed = G->DataLink()->Editing();
        if (Allowed)
            G->DataLink()->Modified();
    }
    return Allowed;
}

bool TAxisBarEh::IsEditable()
{
    // Unlike CanModify, this looks at flags only and never enters edit state. An active lookup on
    // the bar is editable. A calculated field never is. A lookup field is editable while any of
    // its key fields is writable, and never without a lookup data set.
    if (!Visible() || ReadOnly() || !GridLinkActive())
        return false;
    if (LookupIsActive())
        return true;
    TField* F = Field();
    if (!F || F->FieldKind() == fkCalculated)
        return false;
    bool EffectivelyReadOnly = F->ReadOnly();
    if (!EffectivelyReadOnly && F->FieldKind() == fkLookup) {
        if (!F->LookupDataSet()) {
            EffectivelyReadOnly = true;
        } else {
            const TFieldsArrEh Keys = GetFieldsArrayByNames(F->DataSet(), nullptr, F->KeyFields());
            bool AllReadOnly = true;
            for (TField* Key : Keys)
                AllReadOnly = AllReadOnly && Key->ReadOnly();
            EffectivelyReadOnly = AllReadOnly;
        }
    }
    return !EffectivelyReadOnly;
}

bool TAxisBarEh::CanEditAcceptKey(QChar Key)
{
    TField* F = Field();
    // Without a field, keys are accepted only when an OnUpdateData handler is set. Keyed bars
    // accept every key; the field judges the rest.
    if (!F)
        return bool(OnUpdateData);
    if (KeyListHasItems())
        return true;
    return F->IsValidChar(Key);
}

QString TAxisBarEh::GetAcceptableEditText(const QString& InputEditText)
{
    // The text is filtered character by character through CanEditAcceptKey, so only accepted
    // characters are kept.
    QString Result;
    for (QChar C : InputEditText)
        if (CanEditAcceptKey(C))
            Result += C;
    return Result;
}

void TAxisBarEh::CheckDataIsReadOnly(bool& ReadOnly) { ReadOnly = !CanModify(false); }

// ============================================================================================
// Cell parameters
// ============================================================================================

void TAxisBarEh::FillColCellParams(TAxisColCellParamsEh* Params)
{
    TCustomDBAxisGridEh* G = Grid();
    int Col = -1;
    int Row = -1;
    if (G) {
        // The position comes from the grid, or stays -1, -1 without one. The rest is the bar's own
        // view of the cell, so the cell event starts from what the bar would show.
        G->GetAxisBarCurrentCell(this, Col, Row);
        Params->FFont = G->DummiFont();
    }
    Params->FCol = Col;
    Params->FRow = Row;
    Params->FState = TGridDrawState();
    Params->FBackground = Color();
    Params->FAlignment = Alignment();
    Params->FImageIndex = GetImageIndex();
    Params->FText = DisplayText();
    Params->FCheckboxState = CheckboxState();
    Params->FReadOnly = ReadOnly();
    Params->FTextEditing = TextEditing();
    Params->FBlankCell = false;
}

void TAxisBarEh::GetColCellParams(bool, TAxisColCellParamsEh*)
{
    // This version always throws; CellParamsReadOnly, CellTextEditing and GetInplaceEditText all
    // call it.
    throw Exception(QStringLiteral(" TAxisBarEh.GetColCellParams must be realized in the inherited class."));
}

bool TAxisBarEh::CellTextEditing()
{
    // These are the parameters CanModify also fills, so each call overwrites what the other left.
    // While the grid is loading, the event is skipped and the filled-in TextEditing is returned.
    TAxisColCellParamsEh* Params = FCheckModifyCellParams;
    if (!Params || !HasCellParamsEvent())
        return TextEditing();
    FillColCellParams(Params);
    TCustomDBAxisGridEh* G = Grid();
    if (!(G && G->ComponentState().Contains(csLoading)))
        GetColCellParams(false, Params);
    return Params->FTextEditing;
}

// ============================================================================================
// Stepping
// ============================================================================================

void TAxisBarEh::SetNextFieldValue(double Step)
{
    TCustomDBAxisGridEh* G = Grid();
    TField* F = Field();
    // The value steps forward only when Step is exactly 1; any other Step steps backward.
    const bool Forward = Step == 1;
    bool Allowed = GridAndBarAllowEdit();
    TField* Examined = nullptr;
    if (Allowed) {
        // A lookup field steps through its key fields, which must exist and be writable; a lookup
        // field without key names cannot step.
        if (F && F->FieldKind() == fkLookup) {
            if (F->KeyFields().isEmpty()) {
                Allowed = false;
            } else {
                const TFieldsArrEh Keys = GetFieldsArrayByNames(F->DataSet(), nullptr, F->KeyFields());
                Allowed = !Keys.empty() && FieldsArrayCanModify(Keys);
                Examined = Keys.empty() ? nullptr : Keys.front();
            }
        } else if (F) {
            Examined = F;
        } else {
            Allowed = false;
        }
    }
    if (Allowed)
        Allowed = Examined->CanModify() && (!IsBlobField(Examined) || Examined->OnSetText) &&
                  (!G || G->DataEditAllowed());
    if (Allowed && G)
        Allowed = !CellParamsReadOnly(G->GetSharedColCellParams(), !CanModify(false));
    if (!Allowed)
        return;
    TInplaceEdit* Editor = G ? G->InplaceEditor() : nullptr;
    if (G) {
        G->DataLink()->Edit();
        if (!G->DataLink()->Editing())
            return;
        G->DataLink()->Modified();
    }
    // The text passed on with the new value is the visible editor's text, or else the field's.
    const QString CurText = Editor && Editor->Visible() ? Editor->Text() : F->Text();

    switch (GetBarType()) {
    case ctCheckboxes:
        SetCheckboxState(CheckboxState() == cbChecked ? cbUnchecked : cbChecked);
        return;
    case ctKeyPickList:
    case ctKeyImageList: {
        const int Count = KeyList()->Count();
        if (Count == 0)
            return;
        // Key lists wrap. Forward from the last entry or an unknown text goes to the first;
        // backward from the first or an unknown text goes to the last. With three keys and the
        // text at index 2, forward gives 0 and backward gives 1.
        const int Index = FKeyList->IndexOf(F->Text());
        int Next;
        if (Forward)
            Next = Index < 0 || Index == Count - 1 ? 0 : Index + 1;
        else
            Next = Index <= 0 ? Count - 1 : Index - 1;
        // The key itself is written as the value, not its pick text.
        UpdateDataValues(CurText, Variant(FKeyList->Strings(Next)), false);
        return;
    }
    case ctPickList: {
        const int Count = PickList()->Count();
        if (Count == 0)
            return;
        // The pick list is searched ignoring case and wraps the same way, and the entry is written
        // as text.
        const int Index = IndexOfTextInStrings(FPickList, F->Text(), TLocateOptions{loCaseInsensitive});
        int Next;
        if (Forward)
            Next = Index < 0 || Index == Count - 1 ? 0 : Index + 1;
        else
            Next = Index <= 0 ? Count - 1 : Index - 1;
        // A wrap goes the same way as a step, so OnUpdateData sees every write.
        const QString Entry = FPickList->Strings(Next);
        UpdateDataValues(Entry, Variant(Entry), true);
        return;
    }
    case ctLookupField: {
        TDataSet* List = nullptr;
        if (DropDownBox()->ListSource())
            List = DropDownBox()->ListSource()->DataSet();
        else if (LookupIsSetUpHere())
            List = FLookupParams->LookupDataSet();
        if (!List || !List->Active())
            return;
        const QString KeyNames = FLookupParams->KeyFieldNames();
        const QString ListKeyNames = FLookupParams->LookupKeyFieldNames();
        TDataSet* DS = GridDataSet();
        const Variant Key = DS && !KeyNames.isEmpty()
                                ? GetFieldsArrayValues(DS, GetFieldsArrayByNames(DS, nullptr, KeyNames))
                                : Null();
        // A lookup moves through its list data set from the current key's record to the next or
        // the prior one, wrapping at either end. A null key, or one not found, starts at the first
        // record.
        if (Key.IsNull() || !List->Locate(ListKeyNames, Key, TLocateOptions())) {
            List->First();
        } else if (!Forward) {
            if (List->Bof()) {
                List->Last();
            } else {
                List->Prior();
                if (List->Bof())
                    List->Last();
            }
        } else {
            if (List->Eof()) {
                List->First();
            } else {
                List->Next();
                if (List->Eof())
                    List->First();
            }
        }
        // The list's key field values are written to the bar's key fields.
        UpdateDataValues(CurText, GetFieldsArrayValues(List, GetFieldsArrayByNames(List, nullptr, ListKeyNames)),
                         false);
        return;
    }
    default:
        break;
    }
    // Other bar types step numbers only. A null integer becomes 0, not Step, and 4 with Step -1
    // becomes 3.
    if (!IsSteppedNumberType(F->DataType()))
        return;
    const double NewValue = F->IsNull() ? 0.0 : F->AsFloat() + Step;
    try {
        UpdateDataValues(CurText, Variant(NewValue), false);
    } catch (EDatabaseError&) {
        // A step out of the field's range leaves the value as it was.
    }
}

// ============================================================================================
// Clipboard and files
// ============================================================================================

TPicture* TAxisBarEh::GetPictureFromBlobField()
{
    TField* F = Field();
    // The caller owns the returned picture. Without a grid or a field there is none.
    if (!Grid() || !F)
        return nullptr;
    auto Picture = std::make_unique<TPicture>();
    AssignBlobFieldToPicture(F, Picture.get());
    return Picture.release();
}

void TAxisBarEh::CopyValueToClipboard()
{
    // Graphic bars copy the picture, and only when the blob held a graphic. Other bars copy
    // EditText, so keyed bars put their pick text on the clipboard.
    if (GetBarType() == ctGraphicData) {
        std::unique_ptr<TPicture> Picture(GetPictureFromBlobField());
        if (Picture && Picture->Graphic())
            Clipboard()->Assign(Picture.get());
        return;
    }
    Clipboard()->SetAsText(EditText());
}

void TAxisBarEh::CutValueToClipboard()
{
    CopyValueToClipboard();
    // A cut is a copy followed by ClearValue, which puts the data set into edit state and clears
    // the field.
    ClearValue();
}

void TAxisBarEh::PasteValueFromClipboard()
{
    TField* F = Field();
    if (!F)
        return;
    // Graphic bars accept only a bitmap from the clipboard and otherwise leave the field alone.
    // Other bars write the clipboard text straight to the field, without UpdateDataValues or
    // OnUpdateData.
    if (GetBarType() == ctGraphicData) {
        if (Clipboard()->HasFormat(CF_BITMAP)) {
            auto Bitmap = std::make_unique<TBitmap>();
            Clipboard()->AssignTo(Bitmap.get());
            F->DataSet()->Edit();
            F->Assign(Bitmap.get());
        }
        return;
    }
    const QString Text = Clipboard()->AsText();
    F->DataSet()->Edit();
    F->SetAsString(Text);
}

void TAxisBarEh::ClearValue()
{
    TField* F = Field();
    if (!F)
        return;
    F->DataSet()->Edit();
    F->Clear();
}

void TAxisBarEh::LoadFromFileDialog()
{
    TField* F = Field();
    TCustomDBAxisGridEh* G = Grid();
    // Only graphic bars in a grid load pictures. A cancelled dialog, or a data link that cannot
    // enter edit state, leaves the field unchanged.
    if (!F || !G || GetBarType() != ctGraphicData)
        return;
    std::unique_ptr<TOpenPictureDialog> Dialog(Create<TOpenPictureDialog>(nullptr));
    Dialog->SetTitle(QStringLiteral("Load Picture"));
    if (!Dialog->Execute())
        return;
    if (!G->DataLink()->Edit())
        return;
    auto Picture = std::make_unique<TPicture>();
    Picture->LoadFromFile(Dialog->FileName());
    F->Assign(Picture.get());
}
