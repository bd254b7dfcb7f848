// Totals of a dataset's fields: the items, their collection and the producer that keeps them
// in step with the dataset's events.
#include "DBSumLst.h"

#include "components/memtable/MemTableEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

#include <cmath>
#include <typeinfo>

namespace {

// The nearest integer, ties to even, of an amount already scaled by 10000. Extended precision
// holds every 64-bit total exactly, so only the field's own value is ever rounded.
Currency RoundScaled(long double Scaled)
{
    // nearbyintl rounds under the current rounding mode; under the default mode a scaled 2.5
    // becomes 2 and 3.5 becomes 4, so ties go to the even raw value.
    const long double r = std::nearbyintl(Scaled);
    // 2^63 is exact in extended precision; the lower bound is itself a valid total.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    // Inside the checked range the conversion to int64_t is exact, because r already holds a whole
    // number.
    return Currency::FromRaw(int64_t(r));
}

// The total's raw scaled integer as an extended value, for example 125000 for an amount of 12.5,
// so that sums mix with AmountOf's scaled amounts without a second rounding.
long double Raw(Currency Value) { return static_cast<long double>(Value.Value); }

// A record's amount in a sum or an average, times 10000: a number field's value, or the number
// a text field spells as a pasted one would be read ("12,5", "12.5", "1 234,5"). Null, texts
// that spell no number, dates and flags add nothing: they count as null there.
bool AmountOf(TField* Field, long double& Scaled)
{
    // Null is tested first, so a null numeric field never reaches AsFloat and a null text field
    // never reaches the number parser.
    if (Field->IsNull())
        return false;
    double v = 0;
    // A numeric field gives its value as a double; any other field that is not a text field
    // returns false, which is why dates and flags add nothing.
    if (dynamic_cast<TNumericField*>(Field))
        v = Field->AsFloat();
    else if (!dynamic_cast<TStringField*>(Field) || !TryStrToFloat(PastedNumberText(Field->AsString()), v))
        return false;
    // Only the scaling happens here; for example a value of 12.5 yields 125000, and the caller's
    // RoundScaled makes the single rounding.
    Scaled = static_cast<long double>(v) * 10000.0L;
    return true;
}

// A variant counts as null when it is either Null or Empty; aggregate results and an average
// item's saved VarValue are both tested this way.
bool NullValue(const Variant& Value) { return Value.IsNull() || Value.IsEmpty(); }

// The average behind a running sum and its count; 0 for no values.
Currency AverageOf(Currency Sum, int Count)
{
    // A zero count returns a zero amount instead of dividing by zero, so an average over no
    // non-null values shows 0.
    if (Count == 0)
        return Currency();
    // Worked example: a sum of 10 (raw 100000) over 3 values gives 33333.33…, which rounds to raw
    // 33333, shown as 3.3333.
    return RoundScaled(Raw(Sum) / static_cast<long double>(Count));
}

// A count is kept in the same scaled type as a sum, so each counted record adds raw 10000, that is
// one unit, to FSumValue.
const Currency OneRecord = Currency::FromRaw(10000);

// Every producer there is: one that lets go of an event another one took over after it hands
// that one the handler it saved.
std::vector<TDBSumListProducer*>& LiveProducers()
{
    // The list starts empty on first use; each producer adds itself in its constructor and removes
    // itself in its destructor, and Unhook walks the list to pass on saved handlers.
    static std::vector<TDBSumListProducer*> all;
    return all;
}

// Passes an in-memory table's notices of its records shown on to the producer.
class TViewListener : public TComponent, public IMTEventReceiverEh {
public:
    // The listener has no owner component; the producer holds it through FViewListener and
    // registers it only with an in-memory table.
    explicit TViewListener(TDBSumListProducer* AProducer) : TComponent(nullptr), Producer(AProducer) {}
    // Only the event kind is forwarded; both integer arguments are ignored, and TableNotice
    // decides from the kind and the table's version whether to recount.
    void MTEventReceived(int, TMTViewEventTypeEh Event, int) override { Producer->TableNotice(Event); }
    TDBSumListProducer* Producer;
};

}  // namespace

// Both operands are added in extended precision before the one rounding; for example a total of 1
// (raw 10000) plus 0.00005 gives 10000.5, which rounds to even, to 10000.
Currency AddToTotalEh(Currency Total, double FieldValue)
{
    return RoundScaled(static_cast<long double>(FieldValue) * 10000.0L + Raw(Total));
}

// Goes through AmountOf, so a text field spelling a number adds its value, while a null or
// non-number field returns Total unchanged.
Currency AddAmountToTotalEh(Currency Total, TField* Field)
{
    long double scaled = 0;
    return AmountOf(Field, scaled) ? RoundScaled(scaled + Raw(Total)) : Total;
}

// Mirrors AddToTotalEh: the field's value is scaled and subtracted in extended precision, and only
// the result is rounded and checked for overflow.
Currency SubFromTotalEh(Currency Total, double FieldValue)
{
    return RoundScaled(Raw(Total) - static_cast<long double>(FieldValue) * 10000.0L);
}

// ============================================================================================
// TDBSum
// ============================================================================================

DOV_PUBLISHED(TDBSum)
{
    // Both properties are registered with their setters, so a value assigned through them reaches
    // Changed and, through the collection's Update, a full recount.
    P.Prop("FieldName", &TDBSum::FieldName, &TDBSum::SetFieldName);
    P.Prop("GroupOperation", &TDBSum::GroupOperation, &TDBSum::SetGroupOperation).Default(goSum);
}

TDBSum::TDBSum(TCollection* Collection) : TCollectionItem(Collection) {}

// The item removes itself from its collection's list of items still being built, so the collection
// never keeps a pointer to an item that has gone.
TDBSum::~TDBSum()
{
    if (auto* sums = dynamic_cast<TDBSumCollection*>(Collection()))
        std::erase(sums->FInMaking, this);
}

// The base step runs first; only then does the item leave the list of items being built.
void TDBSum::AfterConstruction()
{
    TCollectionItem::AfterConstruction();
    auto* sums = dynamic_cast<TDBSumCollection*>(Collection());
    // Erasing only the item itself lets Update recount once no item is in the making; an item that
    // was never listed, and so erases nothing, does not call Changed here.
    if (sums && std::erase(sums->FInMaking, this) > 0)
        Changed(false);
}

void TDBSum::Assign(TPersistent* Source)
{
    // Only another TDBSum is copied field by field; any other source is handed to the base class's
    // Assign.
    auto* src = dynamic_cast<TDBSum*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The operation is set before the field name, and each setter calls Changed only when its
    // value differs, so one Assign can start up to two recounts.
    SetGroupOperation(src->GroupOperation());
    SetFieldName(src->FieldName());
    // The current record's contribution and the total are copied directly, bypassing the setters,
    // so they raise no Changed.
    Value = src->Value;
    FSumValue = src->FSumValue;
}

void TDBSum::SetFieldName(const QString& Value)
{
    // An identical name returns without Changed, so no recount follows; the comparison is
    // case-sensitive, so a change of letter case still counts as a change.
    if (Value == FFieldName)
        return;
    FFieldName = Value;
    Changed(false);
}

void TDBSum::SetGroupOperation(TGroupOperation Value)
{
    if (Value == FGroupOperation)
        return;
    FGroupOperation = Value;
    Changed(false);
}

// ============================================================================================
// TDBSumCollection
// ============================================================================================

DOV_PUBLISHED(TDBSumCollection) {}

// The collection holds TDBSum items and keeps the producer it serves, which its Update calls back
// and its GetOwner returns.
TDBSumCollection::TDBSumCollection(TDBSumListProducer* Producer)
    : TCollection(TDBSum::StaticClassInfo()), FProducer(Producer)
{
}

// Items are searched in collection order and the first match is returned; the operation must match
// exactly while the field name is compared case-insensitively, and nullptr means no match.
TDBSum* TDBSumCollection::GetSumByOpAndFName(TGroupOperation AGroupOperation, const QString& AFieldName) const
{
    for (int i = 0; i < Count(); ++i) {
        TDBSum* item = Items(i);
        if (item->GroupOperation() == AGroupOperation &&
            QString::compare(item->FieldName(), AFieldName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

// The producer is the owner, so the persistence chain runs from an item through its collection to
// the producer and from there to the producer's owner.
TPersistent* TDBSumCollection::GetOwner() const { return FProducer; }

// Every added item goes into FInMaking until its AfterConstruction takes it out; every other
// notification, such as an extraction or deletion, removes it straight away.
void TDBSumCollection::Notify(TCollectionItem* Item, TCollectionNotification Action)
{
    if (Action == cnAdded)
        FInMaking.push_back(Item);
    else
        std::erase(FInMaking, Item);
}

// The changed item is ignored; any change recounts every total, but only once no item is still
// being built.
void TDBSumCollection::Update(TCollectionItem*)
{
    if (!FInMaking.empty())
        return;
    // No recount runs while the owner is loading or being destroyed, nor after the producer's
    // destructor has cleared FProducer.
    if (FProducer && !FProducer->OwnerLoading() && !FProducer->OwnerDestroying())
        FProducer->RecalcAll();
}

// ============================================================================================
// TSLBookmarkListEh
// ============================================================================================

TDataSet* TSLBookmarkListEh::GetDataSet() const { return FSumListProducer->DataSet(); }

// ============================================================================================
// TDBSumListProducer: life, settings and owner state
// ============================================================================================

DOV_PUBLISHED(TDBSumListProducer) {}

// The collection and the bookmark list both keep this producer; registering in LiveProducers lets
// other producers pass it handlers when they release an event.
TDBSumListProducer::TDBSumListProducer(TComponent* AOwner)
    : FOwner(AOwner), FSumCollection(new TDBSumCollection(this)), FVirtualRecList(new TSLBookmarkListEh(this))
{
    LiveProducers().push_back(this);
}

// The steps run in order: events are put back first, and only then is the producer taken out of
// the list that Unhook searches.
TDBSumListProducer::~TDBSumListProducer()
{
    // Puts the dataset's events back; the totals go with the collection.
    Deactivate(false);
    // Once removed, this producer no longer receives a handler from another producer's Unhook.
    std::erase(LiveProducers(), this);
    FVirtualRecList.reset();
    // The listener is released only after Deactivate's RestoreDataSetEvents has unregistered it
    // from the table.
    FViewListener.reset();
    // Items still held elsewhere (a footer) must not call back into a producer on its way out.
    FSumCollection->FProducer = nullptr;
    // The collection and its items are destroyed here, after FProducer has been cleared, so their
    // teardown cannot reach the producer.
    FSumCollection.reset();
}

TPersistent* TDBSumListProducer::GetOwner() const { return FOwner; }

// Without an owner the producer never counts as loading; the same holds for the designing and
// destroying checks below.
bool TDBSumListProducer::OwnerLoading() const { return FOwner && FOwner->ComponentState().Contains(csLoading); }

bool TDBSumListProducer::OwnerDesigning() const
{
    return FOwner && FOwner->ComponentState().Contains(csDesigning);
}

bool TDBSumListProducer::OwnerDestroying() const
{
    return FOwner && FOwner->ComponentState().Contains(csDestroying);
}

// Only another producer is copied member by member; any other source goes to the base class.
void TDBSumListProducer::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TDBSumListProducer*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // The active flag is copied before the dataset, and SetExternalRecalc recounts on every call
    // even when the flag is unchanged.
    SetActive(src->Active());
    SetDataSet(src->DataSet());
    SetExternalRecalc(src->ExternalRecalc());
    // SetSumCollection copies the source's items into this producer's own collection instead of
    // sharing the source's collection.
    SetSumCollection(src->SumCollection());
    SumListChanged = src->SumListChanged;
    SetVirtualRecords(src->VirtualRecords());
    OnAfterRecalcAll = src->OnAfterRecalcAll;
    OnRecalcAll = src->OnRecalcAll;
}

// The producer keeps its own collection object, and the collection's Assign replaces its items
// with copies of Value's.
void TDBSumListProducer::SetSumCollection(TDBSumCollection* Value) { FSumCollection->Assign(Value); }

void TDBSumListProducer::SetActive(bool Value)
{
    // Only a real change of state calls Activate or Deactivate, and switching on always recounts.
    if (Value && !FActive)
        Activate(true);
    else if (!Value && FActive)
        Deactivate(true);
}

// While the owner is loading only the flag is stored; the events are hooked later, for example by
// ActivateIfAssigned.
void TDBSumListProducer::Activate(bool ARecalcAll)
{
    FActive = true;
    if (OwnerLoading())
        return;
    SetDataSetEvents();
    if (ARecalcAll)
        RecalcAll();
}

// The flag drops even while loading; totals are cleared only when asked and not in the middle of a
// dataset switch, because SetDataSet decides about clearing itself.
void TDBSumListProducer::Deactivate(bool AClearSumValues)
{
    FActive = false;
    if (OwnerLoading())
        return;
    RestoreDataSetEvents();
    if (AClearSumValues && !FDataSetChanging)
        ClearSumValues();
}

// Activate is called only when both a dataset and the active flag are set; SetDataSetEvents
// returns early if the events are already hooked.
void TDBSumListProducer::ActivateIfAssigned()
{
    if (FDataSet && FActive)
        Activate(true);
}

void TDBSumListProducer::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet && FDataSet && FDataSet->ComponentState().Contains(csDestroying)) {
        RestoreDataSetEvents();
        FDataSet = nullptr;
    }
    // Setting the dataset already held does nothing.
    if (Value == FDataSet)
        return;
    // While the owner is loading only the pointer is stored, and hooking waits until the producer
    // is activated.
    if (OwnerLoading()) {
        FDataSet = Value;
        return;
    }
    const bool wasActive = FActive;
    {
        // FDataSetChanging keeps Deactivate from clearing the totals, and Finally resets the flag
        // even if Deactivate throws.
        FDataSetChanging = true;
        auto endSwitch = Finally([this] { FDataSetChanging = false; });
        Deactivate(true);
        FDataSet = Value;
    }
    // A producer that was active hooks the new dataset and recounts its totals at once.
    if (wasActive)
        Activate(true);
    // Totals of the dataset that went must not stay on show when no pass replaces them.
    if (!wasActive || !FDataSet || !FDataSet->Active())
        ClearSumValues();
}

// An external recount makes RecalcAll clear the totals and fire OnRecalcAll, then skip its own
// walk, leaving the totals to the handler.
void TDBSumListProducer::SetExternalRecalc(bool Value)
{
    FExternalRecalc = Value;
    RecalcAll();
}

// Only switching on recounts, because that pass builds the bookmark list; switching off leaves the
// list as it stands.
void TDBSumListProducer::SetVirtualRecords(bool Value)
{
    if (Value == FVirtualRecords)
        return;
    FVirtualRecords = Value;
    if (Value)
        RecalcAll();
}

void TDBSumListProducer::DoSumListChanged()
{
    if (SumListChanged)
        SumListChanged(this);
}

// The filter state is saved so that DataSetAfterScroll can tell a changed filter from a plain
// move.
void TDBSumListProducer::RecordFilterState()
{
    if (!FDataSet)
        return;
    FFiltered = FDataSet->Filtered();
    FFilter = FDataSet->Filter();
}

// Every item is zeroed, including those that take no part, and listeners are told once after the
// loop.
void TDBSumListProducer::ClearSumValues()
{
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        item->FSumValue = Currency();
        item->Value = Currency();
        item->FSumValueAsSum = Currency();
        item->FNotNullRecordCount = 0;
    }
    DoSumListChanged();
}

// The flag is cleared before the recount, so a RecalcAll that has to wait again sets it anew.
bool TDBSumListProducer::RecalcAllIfStale()
{
    if (!FStale || !IsUIThread())
        return false;
    FStale = false;
    RecalcAll();
    return true;
}

// Every event handler checks this first; off the UI thread only the stale flag is set, and the
// totals are left untouched.
bool TDBSumListProducer::OffThread()
{
    if (IsUIThread())
        return false;
    // A job fills the dataset: the totals are recomputed once the window hears of it again.
    FStale = true;
    return true;
}

// A dataset that is not an in-memory table always reports NoVersion, so its version never seems to
// change.
quint64 TDBSumListProducer::TableVersion() const
{
    auto* table = dynamic_cast<IMemTableEh*>(FDataSet);
    return table ? table->RecordsDataVersion() : NoVersion;
}

// ============================================================================================
// Taking over the dataset's events
// ============================================================================================

const TDBSumListProducer::THook TDBSumListProducer::Hooks[] = {
    {&TDataSet::AfterEdit, &TDBSumListProducer::OldAfterEdit, &TDBSumListProducer::DataSetAfterEdit},
    {&TDataSet::AfterInsert, &TDBSumListProducer::OldAfterInsert, &TDBSumListProducer::DataSetAfterInsert},
    {&TDataSet::AfterOpen, &TDBSumListProducer::OldAfterOpen, &TDBSumListProducer::DataSetAfterOpen},
    {&TDataSet::AfterPost, &TDBSumListProducer::OldAfterPost, &TDBSumListProducer::DataSetAfterPost},
    {&TDataSet::AfterScroll, &TDBSumListProducer::OldAfterScroll, &TDBSumListProducer::DataSetAfterScroll},
    {&TDataSet::BeforeDelete, &TDBSumListProducer::OldBeforeDelete, &TDBSumListProducer::DataSetBeforeDelete},
    {&TDataSet::BeforePost, &TDBSumListProducer::OldBeforePost, &TDBSumListProducer::DataSetBeforePost},
    {&TDataSet::AfterClose, &TDBSumListProducer::OldAfterClose, &TDBSumListProducer::DataSetAfterClose},
    {&TDataSet::AfterCancel, &TDBSumListProducer::OldAfterCancel, &TDBSumListProducer::DataSetAfterCancel},
};

// The master's scroll event is hooked on the master dataset, not on the dataset summed, and has
// its own slot for the saved handler.
const TDBSumListProducer::THook TDBSumListProducer::MasterHook = {
    &TDataSet::AfterScroll, &TDBSumListProducer::OldMasterAfterScroll, &TDBSumListProducer::MasterDataSetAfterScroll};

// The FEventsOverloaded guard keeps a second call from saving the producer's own handlers as old
// ones, which would make each handler call itself.
void TDBSumListProducer::SetDataSetEvents()
{
    if (!FDataSet || FEventsOverloaded)
        return;
    // Any master found on a previous hooking is forgotten before the property is read again.
    FMasterDataset = nullptr;
    FMasterPropInfo = nullptr;
    try {
        // The master is found through the dataset's published MasterSource property, so any
        // dataset class publishing it is handled.
        const TPropInfo* info = GetPropInfo(FDataSet, QStringLiteral("MasterSource"));
        if (info && info->GetObj) {
            FMasterPropInfo = info;
            // A property value that is not a data source leaves the master empty, so no master
            // scroll is hooked.
            if (auto* source = dynamic_cast<TDataSource*>(info->GetObj(FDataSet)))
                FMasterDataset = source->DataSet();
        }
    } catch (const Exception&) {
        // A master that cannot be read counts as none.
        FMasterDataset = nullptr;
    }
    // Each handler saved first, then the producer's own put in; the producer's handlers call
    // the saved ones.
    for (const THook& h : Hooks)
        Hook(FDataSet, h);
    // Hooking the master's scroll lets a change of master record recount the detail totals.
    if (FMasterDataset)
        Hook(FMasterDataset, MasterHook);
    if (auto* table = dynamic_cast<IMemTableEh*>(FDataSet)) {
        // The listener is created once and reused for each later hooking of an in-memory table.
        if (!FViewListener)
            FViewListener = CreateUnique<TViewListener>(this);
        table->RegisterEventReceiver(FViewListener.get());
    }
    // Set last, after every hook is in place; RestoreDataSetEvents checks it before unhooking.
    FEventsOverloaded = true;
}

// The saved handler is read before the event is overwritten; in the reverse order the producer
// would save its own handler and call itself.
void TDBSumListProducer::Hook(TDataSet* DataSet, const THook& H)
{
    this->*H.Old = DataSet->*H.Event;
    DataSet->*H.Event = TDataSetNotifyEvent(this, H.Handler);
}

// Worked case: producer A saves handler H, and producer B then saves A's handler. When A unhooks,
// the event is B's, so B's saved A handler becomes H, and B later restores H.
void TDBSumListProducer::Unhook(TDataSet* DataSet, const THook& H)
{
    const TDataSetNotifyEvent mine(this, H.Handler);
    // The event still holds this producer's handler, so the saved one is put straight back.
    if (DataSet->*H.Event == mine) {
        DataSet->*H.Event = this->*H.Old;
    } else {
        // Not its own any more: a producer that took the event over since calls the saved
        // handler in its stead; one the application put in stays.
        for (TDBSumListProducer* p : LiveProducers())
            if (p != this)
                for (const THook& other : Hooks)
                    p->PassOn(other, mine, this->*H.Old);
        for (TDBSumListProducer* p : LiveProducers())
            if (p != this)
                p->PassOn(MasterHook, mine, this->*H.Old);
    }
    // The slot is cleared in both branches, so the producer's handler no longer calls a handler it
    // has given up.
    this->*H.Old = nullptr;
}

// Only a slot that holds exactly the departing handler is replaced; all other saved handlers stay
// as they are.
void TDBSumListProducer::PassOn(const THook& H, const TDataSetNotifyEvent& Gone, const TDataSetNotifyEvent& Instead)
{
    if (this->*H.Old == Gone)
        this->*H.Old = Instead;
}

// Nothing happens when no dataset is set or the events were never hooked.
void TDBSumListProducer::RestoreDataSetEvents()
{
    if (!FDataSet || !FEventsOverloaded)
        return;
    for (const THook& h : Hooks)
        Unhook(FDataSet, h);
    if (FMasterDataset)
        Unhook(FMasterDataset, MasterHook);
    if (auto* table = dynamic_cast<IMemTableEh*>(FDataSet); table && FViewListener)
        table->UnregisterEventReceiver(FViewListener.get());
    // Any edit still being tracked, a pending delete and the known table version are forgotten, so
    // a later hooking starts from nothing.
    FRowsAtEdit = -1;
    FDeleting = false;
    FKnownVersion = NoVersion;
    OldMasterAfterScroll = nullptr;
    FMasterDataset = nullptr;
    FMasterPropInfo = nullptr;
    FEventsOverloaded = false;
    FVirtualRecList->Clear();
    FInsertedBookmark.clear();
}

// ============================================================================================
// Incremental updates
// ============================================================================================

void TDBSumListProducer::DataSetAfterEdit(TDataSet* DataSet)
{
    if (FActive && !OffThread()) {
        for (int i = 0; i < FSumCollection->Count(); ++i) {
            TDBSum* item = FSumCollection->Items(i);
            if (!item->TakesPart())
                continue;
            switch (item->GroupOperation()) {
            case goSum:
            case goAvg: {
                TField* f = DataSet->FieldByName(item->FieldName());
                long double v = 0;
                const bool counts = AmountOf(f, v);
                // Worked example: a field holding 12.5 gives Value raw 125000; a null field or a
                // non-number text gives 0.
                item->Value = counts ? RoundScaled(v) : Currency();
                if (item->GroupOperation() == goAvg)
                    item->VarValue = counts ? f->Value() : Variant::Null();
                break;
            }
            case goCount:
                // A count item with no field name counts the record as 1; with a field name it
                // counts 0 when that field is null.
                item->Value = OneRecord;
                if (!item->FieldName().isEmpty() && DataSet->FieldByName(item->FieldName())->IsNull())
                    item->Value = Currency();
                break;
            }
        }
        // The row count is noted after the contributions, so the post can tell whether the record
        // is still shown.
        NoteRowsAtEdit(DataSet, false);
    }
    if (OldAfterEdit)
        OldAfterEdit(DataSet);
}

// An inserted record contributes nothing before its post, so the post adds its full amount.
void TDBSumListProducer::DataSetAfterInsert(TDataSet* DataSet)
{
    if (FActive && !OffThread()) {
        for (int i = 0; i < FSumCollection->Count(); ++i) {
            TDBSum* item = FSumCollection->Items(i);
            if (!item->TakesPart())
                continue;
            // The new record is in no total yet, whatever default its fields hold.
            item->Value = Currency();
            if (item->GroupOperation() == goAvg)
                item->VarValue = Variant::Null();
        }
        // In virtual mode the new record's bookmark is appended; an empty bookmark sets
        // FTryedInsert, so DataSetAfterPost inserts the record by order once it is posted.
        if (!DataSet->IsSequenced() && FVirtualRecords) {
            const TBookmark bm = DataSet->Bookmark();
            if (bm.isEmpty()) {
                FTryedInsert = true;
            } else {
                FVirtualRecList->AppendItem(bm);
                FInsertedBookmark = bm;
            }
        }
        NoteRowsAtEdit(DataSet, true);
    }
    if (OldAfterInsert)
        OldAfterInsert(DataSet);
}

// Only an in-memory table gets a row count; for any other dataset -1 tells PostedRecord to treat
// the record as still shown.
void TDBSumListProducer::NoteRowsAtEdit(TDataSet* DataSet, bool Inserting)
{
    FInserting = Inserting;
    FRowsAtEdit = dynamic_cast<IMemTableEh*>(DataSet) ? DataSet->RecordCount() : -1;
}

// The noted row count is read and reset in one step, so each edit is judged at most once.
TDBSumListProducer::TPostedRecord TDBSumListProducer::PostedRecord(TDataSet* DataSet)
{
    const int before = FRowsAtEdit;
    FRowsAtEdit = -1;
    if (before < 0)
        return prShown;
    // A filter of the table may hide the record it has just taken, and the cursor then rests on
    // another record.
    const int shown = before + (FInserting ? 1 : 0);
    const int now = DataSet->RecordCount();
    // Worked example: editing with 10 rows gives shown for 10, hidden for 9 and unknown otherwise;
    // inserting with 10 rows gives shown for 11 and hidden for 10.
    return now == shown ? prShown : now == shown - 1 ? prHidden : prUnknown;
}

// An empty field name leaves Null and Counts both false; Counts is filled only for sums and
// averages, and Null only matters for counts.
TDBSumListProducer::TPostedValue TDBSumListProducer::ValueToPost(TDataSet* DataSet, TDBSum* Item) const
{
    TPostedValue p;
    TField* f = Item->FieldName().isEmpty() ? nullptr : DataSet->FieldByName(Item->FieldName());
    p.Null = f && f->IsNull();
    if (Item->GroupOperation() != goCount)
        p.Counts = f && AmountOf(f, p.Amount);
    return p;
}

// Values are read before the post because afterwards the cursor may rest on another record; the
// saved handler runs first.
void TDBSumListProducer::DataSetBeforePost(TDataSet* DataSet)
{
    if (OldBeforePost)
        OldBeforePost(DataSet);
    // FPosted is filled in collection order, with a default entry for items that take no part, so
    // the post can look each item up by index.
    FPosted.clear();
    FVersionAtPost = TableVersion();
    if (!FActive || OffThread())
        return;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        FPosted.push_back(item->TakesPart() ? ValueToPost(DataSet, item) : TPostedValue());
    }
}

// Taking FPosted here means saved values can never feed a later post.
void TDBSumListProducer::DataSetAfterPost(TDataSet* DataSet)
{
    std::vector<TPostedValue> postedValues = std::move(FPosted);
    FPosted.clear();
    if (FActive && !OffThread()) {
        // Records changed elsewhere before the edit began or while it was pending are in no
        // total: all is counted anew.
        const bool changedBefore = FRowsAtEdit >= 0 && FVersionAtPost != FKnownVersion;
        const TPostedRecord posted = changedBefore ? prUnknown : PostedRecord(DataSet);
        FRowsAtEdit = -1;
        if (posted == prUnknown) {
            RecalcAll();
            if (OldAfterPost)
                OldAfterPost(DataSet);
            return;
        }
        // The loop condition lets this loop run only for a hidden record and the next only for a
        // shown one.
        for (int i = 0; i < FSumCollection->Count() && posted == prHidden; ++i) {
            // The record counts no more: what it gave when it entered the edit goes.
            TDBSum* item = FSumCollection->Items(i);
            if (!item->TakesPart())
                continue;
            if (item->GroupOperation() == goAvg) {
                if (!NullValue(item->VarValue))
                    --item->FNotNullRecordCount;
                // The record's value from before the edit leaves the running sum, and the average
                // is worked out again from the sum and count.
                item->FSumValueAsSum -= item->Value;
                item->FSumValue = AverageOf(item->FSumValueAsSum, item->FNotNullRecordCount);
            } else {
                item->FSumValue -= item->Value;
            }
        }
        for (int i = 0; i < FSumCollection->Count() && posted == prShown; ++i) {
            TDBSum* item = FSumCollection->Items(i);
            if (!item->TakesPart())
                continue;
            // An item with no saved entry, such as one added during the edit, reads its posted
            // value now.
            const TPostedValue p = size_t(i) < postedValues.size() ? postedValues[size_t(i)] : ValueToPost(DataSet, item);
            switch (item->GroupOperation()) {
            case goSum:
                if (!p.Counts)
                    item->FSumValue -= item->Value;
                else
                    item->FSumValue = RoundScaled(p.Amount + Raw(item->FSumValue - item->Value));
                break;
            case goAvg:
                if (!p.Counts) {
                    if (!NullValue(item->VarValue))
                        --item->FNotNullRecordCount;
                    item->FSumValueAsSum -= item->Value;
                } else {
                    // A record that was null before the edit and counts now raises the non-null
                    // count by one.
                    if (NullValue(item->VarValue))
                        ++item->FNotNullRecordCount;
                    item->FSumValueAsSum = RoundScaled(p.Amount + Raw(item->FSumValueAsSum - item->Value));
                }
                item->FSumValue = AverageOf(item->FSumValueAsSum, item->FNotNullRecordCount);
                break;
            case goCount:
                // A null field takes the record's old count out; otherwise its old count is
                // replaced by exactly one.
                if (p.Null)
                    item->FSumValue -= item->Value;
                else
                    item->FSumValue = item->FSumValue - item->Value + OneRecord;
                break;
            }
        }
        // A record whose bookmark was empty at insert time is now placed in the virtual list in
        // bookmark order.
        if (!DataSet->IsSequenced() && FVirtualRecords && FTryedInsert) {
            InsertVirtualBookmark(DataSet->Bookmark());
            FTryedInsert = false;
        }
        FInsertedBookmark.clear();
        // The known version becomes the table's version after this post, so TableNotice ignores
        // the notice that this same change raises.
        FKnownVersion = TableVersion();
        DoSumListChanged();
    }
    if (OldAfterPost)
        OldAfterPost(DataSet);
}

// The record's amounts are taken out before the delete, while its fields can still be read.
void TDBSumListProducer::DataSetBeforeDelete(TDataSet* DataSet)
{
    if (OldBeforeDelete)
        OldBeforeDelete(DataSet);
    if (!FActive || OffThread())
        return;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        if (!item->TakesPart())
            continue;
        switch (item->GroupOperation()) {
        case goSum: {
            long double v = 0;
            if (AmountOf(DataSet->FieldByName(item->FieldName()), v))
                item->FSumValue = RoundScaled(Raw(item->FSumValue) - v);
            break;
        }
        case goAvg: {
            long double v = 0;
            if (AmountOf(DataSet->FieldByName(item->FieldName()), v)) {
                item->FSumValueAsSum = RoundScaled(Raw(item->FSumValueAsSum) - v);
                // An average loses one non-null value only when the deleted record gave an amount.
                --item->FNotNullRecordCount;
            }
            item->FSumValue = AverageOf(item->FSumValueAsSum, item->FNotNullRecordCount);
            break;
        }
        case goCount:
            // Counting mirrors the walk: with no field name every record counts; with one, only
            // records whose field is not null.
            if (item->FieldName().isEmpty() || !DataSet->FieldByName(item->FieldName())->IsNull())
                item->FSumValue -= OneRecord;
            break;
        }
    }
    // In virtual mode the deleted record's bookmark entry is removed if it can be found.
    if (!DataSet->IsSequenced() && FVirtualRecords) {
        const int index = FindVirtualRecNo(DataSet->Bookmark());
        if (index >= 0)
            FVirtualRecList->DeleteItem(index);
    }
    // The table's notice of the row gone tells the delete done; a delete before it that was not
    // told leaves the totals unsure.
    FVersionAtDelete = FDeleting ? NoVersion : TableVersion();
    FDeleting = true;
    DoSumListChanged();
}

// The saved handler runs first, then any pending virtual insert is forgotten.
void TDBSumListProducer::DataSetAfterCancel(TDataSet* DataSet)
{
    if (OldAfterCancel)
        OldAfterCancel(DataSet);
    FTryedInsert = false;
    // Records changed elsewhere meanwhile are counted anew.
    if (FRowsAtEdit >= 0 && FActive && !OffThread() && TableVersion() != FKnownVersion) {
        FRowsAtEdit = -1;
        RecalcAll();
    }
    FRowsAtEdit = -1;
    // An insert that never got posted leaves no entry behind.
    if (!FInsertedBookmark.isEmpty()) {
        // The search goes backwards, since the inserted bookmark was appended at the end.
        for (int i = FVirtualRecList->Count() - 1; i >= 0; --i)
            if (FVirtualRecList->GetItem(i) == FInsertedBookmark) {
                FVirtualRecList->DeleteItem(i);
                break;
            }
        FInsertedBookmark.clear();
    }
}

// Totals are cleared on close; FChanging is reset so that scrolls and notices are heard again
// after the dataset reopens.
void TDBSumListProducer::DataSetAfterClose(TDataSet* DataSet)
{
    if (FActive && !OffThread()) {
        ClearSumValues();
        FChanging = false;
        FKnownVersion = NoVersion;
    }
    FVirtualRecList->Clear();
    FInsertedBookmark.clear();
    if (OldAfterClose)
        OldAfterClose(DataSet);
}

// Opening the dataset recounts everything once the producer is active.
void TDBSumListProducer::DataSetAfterOpen(TDataSet* DataSet)
{
    if (FActive && !OffThread())
        RecalcAll();
    if (OldAfterOpen)
        OldAfterOpen(DataSet);
}

// FChanging is set during RecalcAll's walk, so the walk's own moves do not start further recounts
// from here.
void TDBSumListProducer::DataSetAfterScroll(TDataSet* DataSet)
{
    if (OldAfterScroll)
        OldAfterScroll(DataSet);
    if (!FActive || FChanging || OffThread())
        return;
    // A filter switched on or off, or a changed filter text, forces a recount; otherwise a recount
    // that had to wait runs now.
    if (DataSet->Filtered() != FFiltered || (DataSet->Filtered() && DataSet->Filter() != FFilter))
        RecalcAll();
    else
        RecalcAllIfStale();
}

// FHearingView ignores notices raised by the recount this method starts itself.
void TDBSumListProducer::TableNotice(TMTViewEventTypeEh Event)
{
    // A record being edited or inserted is settled by its post or cancel.
    if (!FActive || FChanging || FHearingView || FRowsAtEdit >= 0 || OffThread())
        return;
    const quint64 version = TableVersion();
    // FDeleting is cleared by every notice, whatever its kind.
    if (std::exchange(FDeleting, false) && Event == mtRowDeletedEh && FVersionAtDelete == FKnownVersion) {
        FKnownVersion = version;   // the delete taken out before it
        return;
    }
    // A view-data change always goes on; any other notice counts only when the table's version has
    // moved.
    if (Event != mtViewDataChangedEh && version == FKnownVersion)
        return;
    // The table is still changing its rows: the cursor may stand on a record it has just hidden
    // or freed. A total only a walk can make waits until the dataset is moved or redrawn.
    if (NeedsWalk()) {
        FStale = true;
        return;
    }
    FHearingView = true;
    auto done = Finally([this] { FHearingView = false; });
    RecalcAll();
}

void TDBSumListProducer::MasterDataSetAfterScroll(TDataSet* DataSet)
{
    if (OldMasterAfterScroll)
        OldMasterAfterScroll(DataSet);
    if (FActive && !FChanging && !OffThread())
        RecalcAll();
}

// ============================================================================================
// Full recalculation
// ============================================================================================

bool TDBSumListProducer::NeedsWalk()
{
    if (!FDataSet || !FDataSet->Active() || !dynamic_cast<IMemTableEh*>(FDataSet))
        return true;
    // Calculated values exist only under the cursor, and texts are amounts only as read by the
    // walk: such a total needs it.
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        // FindField finds nothing for an empty or unknown name, so such an item never forces a
        // walk; items that take no part are checked too.
        TField* f = FDataSet->FindField(item->FieldName());
        if (f && (f->Calculated() || (item->GroupOperation() != goCount && dynamic_cast<TStringField*>(f))))
            return true;
    }
    return false;
}

// The fast path asks the in-memory table for its aggregates; every other case walks the records
// under the cursor.
void TDBSumListProducer::RecalcAll()
{
    if (!OwnerLoading() && FActive && FDataSet && FDataSet->Active() && !NeedsWalk()) {
        RecalcAllForIntMemTable();
        RecordFilterState();
        return;
    }
    // At design time the walk runs only when FDesignTimeWork allows it, and never without hooked
    // events.
    if ((OwnerDesigning() && !FDesignTimeWork) || OwnerLoading() || !FActive || !FDataSet || !FDataSet->Active() ||
        !FEventsOverloaded)
        return;
    // The walk would move off a record being inserted or edited, cancelling or posting it: the
    // totals wait for the record to be written or given up.
    if (FDataSet->State() == dsInsert || FDataSet->State() == dsEdit) {
        FStale = true;
        return;
    }
    FStale = false;

    // The finishing steps run on every exit from this point on, including the early return for an
    // external recount and any exception.
    auto finish = Finally([this] {
        RecordFilterState();
        FChanging = false;
        FKnownVersion = TableVersion();
        DoSumListChanged();
    });
    ClearSumValues();
    FOldRecNo = -1;
    if (OnRecalcAll)
        OnRecalcAll(this);
    if (FExternalRecalc)
        return;

    // The bookmark list is rebuilt during the walk only in virtual mode.
    const bool keepList = !FDataSet->IsSequenced() && FVirtualRecords;
    std::vector<std::pair<TDBSum*, TField*>> items;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        if (item->TakesPart())
            items.emplace_back(item, item->FieldName().isEmpty() ? nullptr : FDataSet->FieldByName(item->FieldName()));
    }
    if (!items.empty() || keepList) {
        // The current record is saved so the walk can return the cursor there afterwards.
        const TBookmark saved = FDataSet->Bookmark();
        FDataSet->DisableControls();
        // Controls are re-enabled on every exit, even when a field read throws.
        auto enable = Finally([this] { FDataSet->EnableControls(); });
        FVirtualRecList->Clear();
        FInsertedBookmark.clear();
        // FChanging makes the scroll handler ignore the First and Next calls of the walk.
        FChanging = true;
        FDataSet->First();
        while (!FDataSet->Eof()) {
            for (auto& [item, f] : items) {
                long double v = 0;
                switch (item->GroupOperation()) {
                case goSum:
                    if (AmountOf(f, v))
                        item->FSumValue = RoundScaled(v + Raw(item->FSumValue));
                    break;
                case goAvg:
                    if (AmountOf(f, v)) {
                        ++item->FNotNullRecordCount;
                        item->FSumValueAsSum = RoundScaled(v + Raw(item->FSumValueAsSum));
                    }
                    break;
                case goCount:
                    // A count adds one unit for every record whose field is not null, or for every
                    // record when no field was given.
                    if (!f || !f->IsNull())
                        item->FSumValue += OneRecord;
                    break;
                }
            }
            if (keepList)
                FVirtualRecList->AppendItem(FDataSet->Bookmark());
            FDataSet->Next();
        }
        // The record may have left the rows shown since (a filter, an emptied table).
        if (!saved.isEmpty() && FDataSet->BookmarkValid(saved))
            FDataSet->GotoBookmark(saved);
        else
            FDataSet->First();
        // Averages are divided once after the walk, from the summed amount and the non-null count.
        for (auto& [item, f] : items)
            if (item->GroupOperation() == goAvg)
                item->FSumValue = AverageOf(item->FSumValueAsSum, item->FNotNullRecordCount);
    }
    if (OnAfterRecalcAll)
        OnAfterRecalcAll(this);
}

// The totals come from the table's own aggregates; it is not walked, and the cursor stays where it
// is.
void TDBSumListProducer::RecalcAllForIntMemTable()
{
    auto* table = dynamic_cast<IMemTableEh*>(FDataSet);
    if (OwnerLoading() || !FActive || !FDataSet || !FDataSet->Active() || !table)
        return;
    FStale = false;
    table->FetchRecords(-1);
    if (OnRecalcAll)
        OnRecalcAll(this);
    // The sums of an in-memory table, all in one pass over its records.
    QStringList summed;
    std::vector<Variant> sums;
    // A table class of its own may aggregate its own way.
    auto* memTable = dynamic_cast<TCustomMemTableEh*>(FDataSet);
    // Only the table's exact classes use the batched sum; any subclass has each field summed on
    // its own.
    if (memTable && typeid(*memTable) != typeid(TMemTableEh) && typeid(*memTable) != typeid(TCustomMemTableEh))
        memTable = nullptr;
    for (int i = 0; memTable && i < FSumCollection->Count(); ++i)
        if (FSumCollection->Items(i)->TakesPart() && FSumCollection->Items(i)->GroupOperation() == goSum)
            summed << FSumCollection->Items(i)->FieldName();
    // The batch is used only for two or more sums; with one, sums stays empty and the per-field
    // call below runs.
    if (summed.size() > 1)
        memTable->GetSumsOfFields(summed, sums);
    // Batched results follow the order in which summed was built, which is the order of this loop
    // over taking-part sum items.
    size_t nextSum = 0;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        if (!item->TakesPart())
            continue;
        TAggrResultArr result;
        switch (item->GroupOperation()) {
        case goSum:
            if (nextSum < sums.size())
                result[agfSumEh] = sums[nextSum++];
            else
                table->GetAggregatedValuesForRange(TBookmark(), TBookmark(), item->FieldName(), result, {agfSumEh});
            // A null aggregate, for example over a table with no rows, gives a zero total.
            item->FSumValue = NullValue(result[agfSumEh]) ? Currency() : result[agfSumEh].AsCurrency();
            break;
        case goAvg:
            // The running sum and count too, so the edits that follow build on this pass.
            table->GetAggregatedValuesForRange(TBookmark(), TBookmark(), item->FieldName(), result,
                                               {agfSumEh, agfCountEh});
            item->FSumValueAsSum = NullValue(result[agfSumEh]) ? Currency() : result[agfSumEh].AsCurrency();
            // A null count gives 0, so AverageOf returns 0.
            item->FNotNullRecordCount = NullValue(result[agfCountEh]) ? 0 : result[agfCountEh].AsInteger();
            // The average of the fixed-point sum, as the edits that follow compute it.
            item->FSumValue = AverageOf(item->FSumValueAsSum, item->FNotNullRecordCount);
            break;
        case goCount:
            table->GetAggregatedValuesForRange(TBookmark(), TBookmark(), item->FieldName(), result, {agfCountEh});
            // The integer count becomes whole units, so 3 records give raw 30000.
            item->FSumValue =
                NullValue(result[agfCountEh]) ? Currency() : Currency::FromInt(result[agfCountEh].AsInt64());
            break;
        }
    }
    FKnownVersion = TableVersion();
    if (OnAfterRecalcAll)
        OnAfterRecalcAll(this);
    DoSumListChanged();
}

// ============================================================================================
// Virtual records
// ============================================================================================

bool TDBSumListProducer::VirtualMode()
{
    // Virtual mode needs a dataset, the option, the active flag, and a dataset that cannot number
    // its records itself.
    return FDataSet && FVirtualRecords && FActive && !FDataSet->IsSequenced();
}

// The search assumes the list is in CompareBookmarks order and starts from the last position
// found.
int TDBSumListProducer::FindVirtualRecNo(const TBookmark& Bookmark)
{
    const int count = FVirtualRecList->Count();
    if (FOldRecNo == -1)
        FOldRecNo = 0;
    if (count == 0)
        return -1;
    if (FOldRecNo >= count)
        FOldRecNo = 0;
    const int first = FDataSet->CompareBookmarks(FVirtualRecList->GetItem(FOldRecNo), Bookmark);
    if (first == 0)
        return FOldRecNo;
    // Worked example: with a cached position of 2 and a target after that entry, the search looks
    // at 3, 4 and so on; if the target comes before, it looks at 1 and then 0.
    const int step = first > 0 ? -1 : 1;
    for (int i = FOldRecNo + step; i >= 0 && i < count; i += step)
        if (FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) == 0) {
            FOldRecNo = i;
            return i;
        }
    return -1;
}

// An empty list takes the bookmark at the front; otherwise the position is found by scanning from
// the cached one.
void TDBSumListProducer::InsertVirtualBookmark(const TBookmark& Bookmark)
{
    const int count = FVirtualRecList->Count();
    if (count == 0) {
        FVirtualRecList->InsertItem(0, Bookmark);
        return;
    }
    const int start = FOldRecNo < 0 || FOldRecNo >= count ? 0 : FOldRecNo;
    const int first = FDataSet->CompareBookmarks(FVirtualRecList->GetItem(start), Bookmark);
    int at = start;
    // Moving back past every entry that sorts after the bookmark puts the insert just after the
    // last one that does not.
    if (first > 0) {
        int i = start;
        while (i >= 0 && FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) > 0)
            --i;
        at = i + 1;
    } else if (first < 0) {
        int i = start;
        while (i < count && FDataSet->CompareBookmarks(FVirtualRecList->GetItem(i), Bookmark) < 0)
            ++i;
        at = i;
    }
    FVirtualRecList->InsertItem(at, Bookmark);
}

// Record numbers start at 1; a bookmark missing from the list gives 0.
int TDBSumListProducer::GetRecNo()
{
    if (VirtualMode())
        return FindVirtualRecNo(FDataSet->Bookmark()) + 1;
    return FDataSet ? FDataSet->RecNo() : 0;
}

void TDBSumListProducer::SetRecNo(int Value)
{
    if (VirtualMode()) {
        // Only 1 through Count are valid; the error message shows the zero-based index.
        if (Value < 1 || Value > FVirtualRecList->Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Value - 1));
        FDataSet->GotoBookmark(FVirtualRecList->GetItem(Value - 1));
    } else if (FDataSet) {
        FDataSet->SetRecNo(Value);
    }
}

int TDBSumListProducer::RecordCount()
{
    // In virtual mode the count is the length of the bookmark list, not the dataset's own count.
    if (VirtualMode())
        return FVirtualRecList->Count();
    return FDataSet ? FDataSet->RecordCount() : 0;
}

bool TDBSumListProducer::IsSequenced()
{
    if (FDataSet && FDataSet->IsSequenced())
        return true;
    if (FDataSet && FVirtualRecords && FActive)
        return FVirtualRecList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
    return false;
}
