// Data drivers written with their form and read back: the dataset driver's events stay bound to
// the form's handlers, and the SQL driver's statements come back with their kinds.
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/DataDriverEh_SQL.h"
#include "components/memtable/MemTableDataEh.h"
#include "platform/rtl/Filer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A root that writes the components it owns, as a form or data module does.
class TDriverForm : public TComponent {
    DOV_PERSISTENT(TDriverForm, TComponent)
public:
    explicit TDriverForm(TComponent* AOwner) : TComponent(AOwner) {}
    // Passes every component the form owns to Proc, so writing the form also writes the driver
    // inside it, and reading the text back creates the driver under the new root.
    void GetChildren(const TGetChildProc& Proc, TComponent*) override
    {
        for (int i = 0; i < ComponentCount(); ++i)
            Proc(Components(i));
    }
    // Holds the name of each handler in the order it ran. The test compares this list on the copy
    // with the list on the original form to see which root the read events call.
    QStringList Calls;
    // Each handler's parameters match the event type it is bound to, so that
    // decltype(event)(object, &method) builds the closure. The handlers ignore their arguments,
    // which is why the test can pass null pointers.
    void AssignValue(TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*, int, TDataValueVersionEh, TDataSet*)
    {
        Calls << "assign";
    }
    void BuildStruct(TDataDriverEh*, TMTDataStructEh*) { Calls << "build"; }
    void ProduceReader(TDataDriverEh*, TDataSet*&, bool&) { Calls << "produce"; }
    void ReadRecord(TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*, bool&) { Calls << "read"; }
    void RefreshRecord(TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*) { Calls << "refresh"; }
    void UpdateError(TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*, TUpdateErrorActionEh&) { Calls << "error"; }
    void UpdateRecord(TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*) { Calls << "update"; }
};

// Publishes the handlers under these names. The written text names a handler this way (for example
// "OnUpdateError = UpdateError"), and reading looks the name up on the root being read into.
DOV_PUBLISHED(TDriverForm)
{
    P.Method("AssignValue", &TDriverForm::AssignValue);
    P.Method("BuildStruct", &TDriverForm::BuildStruct);
    P.Method("ProduceReader", &TDriverForm::ProduceReader);
    P.Method("ReadRecord", &TDriverForm::ReadRecord);
    P.Method("RefreshRecord", &TDriverForm::RefreshRecord);
    P.Method("UpdateError", &TDriverForm::UpdateError);
    P.Method("UpdateRecord", &TDriverForm::UpdateRecord);
}

TEST(DriverStream, DatasetDriverEventsComeBackBoundToTheFormsHandlers)
{
    // Both classes are registered so that reading the text can create the form and the driver by
    // class name.
    RegisterClasses<TDataSetDriverEh, TDriverForm>();
    auto form = CreateUnique<TDriverForm>(nullptr);
    form->SetName(QStringLiteral("DriverForm"));
    auto* d = Create<TDataSetDriverEh>(form.get());
    d->SetName(QStringLiteral("SignersDriver"));
    TDriverForm* f = form.get();
    // Binds all seven events to the original form f. After reading, they must point at the copy
    // instead, or the call list below would fill on the wrong form.
    d->OnAssignFieldValue = decltype(d->OnAssignFieldValue)(f, &TDriverForm::AssignValue);
    d->OnBuildDataStruct = decltype(d->OnBuildDataStruct)(f, &TDriverForm::BuildStruct);
    d->OnProduceDataReader = decltype(d->OnProduceDataReader)(f, &TDriverForm::ProduceReader);
    d->OnReadRecord = decltype(d->OnReadRecord)(f, &TDriverForm::ReadRecord);
    d->OnRefreshRecord = decltype(d->OnRefreshRecord)(f, &TDriverForm::RefreshRecord);
    d->OnUpdateError = decltype(d->OnUpdateError)(f, &TDriverForm::UpdateError);
    d->OnUpdateRecord = decltype(d->OnUpdateRecord)(f, &TDriverForm::UpdateRecord);
    const QString text = ComponentToText(form.get());
    ASSERT_TRUE(text.contains(QStringLiteral("OnUpdateError = UpdateError"))) << text.toStdString();

    // A second root that has no children. ReadComponentRes creates the driver under it from the
    // text, so any event that comes back is resolved against this object.
    auto copy = CreateUnique<TDriverForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* back = dynamic_cast<TDataSetDriverEh*>(copy->FindComponent(QStringLiteral("SignersDriver")));
    ASSERT_NE(back, nullptr) << text.toStdString();
    TDataSet* reader = nullptr;
    bool flag = false;
    TUpdateErrorActionEh action = ueaBreakRaiseEh;
    // Fires every event once, in a fixed order. Each handler appends one word, so the joined list
    // shows both that all seven were bound and that they were bound to the copy.
    back->OnAssignFieldValue(back, nullptr, nullptr, 0, dvvValueEh, nullptr);
    back->OnBuildDataStruct(back, nullptr);
    back->OnProduceDataReader(back, reader, flag);
    back->OnReadRecord(back, nullptr, nullptr, flag);
    back->OnRefreshRecord(back, nullptr, nullptr);
    back->OnUpdateError(back, nullptr, nullptr, action);
    back->OnUpdateRecord(back, nullptr, nullptr);
    EXPECT_EQ(copy->Calls.join(u' '), "assign build produce read refresh error update");
    // An empty list on the original form shows that no read event still points at the object it
    // was written from.
    EXPECT_TRUE(form->Calls.isEmpty());
}

TEST(DriverStream, SqlDriverStatementsComeBackWithTheirKinds)
{
    RegisterClasses<TCustomSQLDataDriverEh, TDriverForm>();
    auto form = CreateUnique<TDriverForm>(nullptr);
    auto* d = Create<TCustomSQLDataDriverEh>(form.get());
    d->SetName(QStringLiteral("SignersSql"));
    // Sets all five statements. The select spans two lines, so the comparison below also checks
    // that a line break survives the round trip.
    d->SetSelectSQL(QStringLiteral("SELECT idRecord, fio\nFROM DararedSigners"));
    d->SetUpdateSQL(QStringLiteral("UPDATE DararedSigners SET fio = :fio WHERE idRecord = :OLD_idRecord"));
    d->SetInsertSQL(QStringLiteral("INSERT INTO DararedSigners(fio) VALUES (:fio)"));
    d->SetDeleteSQL(QStringLiteral("DELETE FROM DararedSigners WHERE idRecord = :OLD_idRecord"));
    d->SetGetrecSQL(QStringLiteral("SELECT idRecord, fio FROM DararedSigners WHERE idRecord = :idRecord"));
    // Only the select statement is given a kind other than the one it starts with. The update's
    // starting kind is taken before writing, so the check after reading compares against the value
    // that was actually in effect.
    d->SelectCommand()->SetCommandType(cthStoredProc);
    const TSQLCommandTypeEh updateKind = d->UpdateCommand()->CommandType();
    const QString text = ComponentToText(form.get());
    // Only the kind that differs from its statement's usual one is written.
    EXPECT_EQ(text.count(QStringLiteral("CommandType")), 1) << text.toStdString();

    auto copy = CreateUnique<TDriverForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copy.get());
    auto* back = dynamic_cast<TCustomSQLDataDriverEh*>(copy->FindComponent(QStringLiteral("SignersSql")));
    ASSERT_NE(back, nullptr) << text.toStdString();
    // Each pair is an original statement and its read-back counterpart. The loop checks the text
    // and kind of all five, not only the two that are named afterwards.
    const std::pair<TCustomSQLCommandEh*, TCustomSQLCommandEh*> pairs[] = {
        {d->SelectCommand(), back->SelectCommand()}, {d->UpdateCommand(), back->UpdateCommand()},
        {d->InsertCommand(), back->InsertCommand()}, {d->DeleteCommand(), back->DeleteCommand()},
        {d->GetrecCommand(), back->GetrecCommand()}};
    for (const auto& [was, is] : pairs) {
        EXPECT_EQ(is->CommandText()->Text(), was->CommandText()->Text());
        EXPECT_EQ(is->CommandType(), was->CommandType());
    }
    EXPECT_EQ(back->SelectCommand()->CommandType(), cthStoredProc);
    EXPECT_EQ(back->UpdateCommand()->CommandType(), updateKind);
    // The final select is a value the driver produces, so it must also match once the statements
    // and kinds are back in place.
    EXPECT_EQ(back->FinalSelectSQL(), d->FinalSelectSQL());
}

}  // namespace
