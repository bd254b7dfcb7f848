// The in-memory table attached to another table's record store, the open postponed to the
// event loop, and the field class of object references.
#include "MemTableEh.h"

#include "DataDriverEh.h"
#include "platform/rtl/Threads.h"

void TCustomMemTableEh::SetExternalMemData(TCustomMemTableEh* Value)
{
    if (Value == FExternalMemData)
        return;
    if (Value && FDataDriver)
        throw Exception(QStringLiteral("Assigning to ExternalMemData is not allowed if DataDriver is assigned"));
    // A chain of attachments ends at a table with a store of its own.
    for (TCustomMemTableEh* t = Value; t; t = t->FExternalMemData)
        if (t == this)
            throw Exception(QString::fromLatin1(DBMsg::CircularDataLink));
    const bool wasActive = Active() && !ComponentState().Contains(csDestroying);
    // While a form is read the table is not open yet, and closing would drop the Active just
    // read: Loaded opens it on the store set here, whichever of the two tables was read first.
    if (!ComponentState().Contains(csLoading))
        Close();
    ShowStoreOf(Value);
    // Back on its own store the table opens again only where that store has a structure.
    if (wasActive && FMemData->DataStruct()->Count() > 0)
        Open();
}

void TCustomMemTableEh::ShowStoreOf(TCustomMemTableEh* Value)
{
    if (FExternalMemData) {
        FExternalMemData->RemoveFreeNotification(this);
        std::erase(FExternalMemData->FAttachedTables, this);
    }
    FExternalMemData = Value;
    FMemData = Value ? Value->FMemData : FInternMemTableData.get();
    if (Value) {
        Value->FreeNotification(this);
        Value->FAttachedTables.push_back(this);
    }
    FRecordsView->SetDataObject(FMemData);
}

void TCustomMemTableEh::SetActive(bool Value)
{
    const TComponentState cs = ComponentState();
    if (Value && !Active() && cs.Contains(csReading) && cs.Contains(csDesigning)) {
        std::weak_ptr<bool> alive = FAlive;
        QueueOnUIThread([this, alive] {
            if (auto a = alive.lock(); a && *a)
                PostponedOpen();
        });
        return;
    }
    TDataSet::SetActive(Value);
}

void TCustomMemTableEh::PostponedOpen()
{
    if (FDataDriver && FDataDriver->ConnectionIsPostponed())
        FDataDriver->AddPostponedActivationDataSet(this);
    else
        TDataSet::SetActive(true);
}

const TClassInfo* TCustomMemTableEh::GetFieldClass(TFieldType FieldType) const
{
    if (FieldType == ftUnknown)
        return &TRefObjectField::StaticClassInfo();
    return TDataSet::GetFieldClass(FieldType);
}
