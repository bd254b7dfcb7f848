// A table attached to another table's store, the published members, the error events and the
// open postponed while a form is read at design time.
#include "TableFixture.h"

#include "components/memtable/DataDriverEh.h"
#include "platform/rtl/DataModule.h"
#include "platform/rtl/Filer.h"

#include <QCoreApplication>

namespace {

// Adds a second table, owned by the fixture's owner, for attaching to t's store.
struct ExternalStoreTest : TableFixture {
    TMemTableEh* other = Create<TMemTableEh>(&owner);
};

TEST_F(ExternalStoreTest, AttachedTableSharesTheRecords)
{
    OpenWith(2);
    other->SetExternalMemData(t);
    other->Open();
    EXPECT_EQ(Codes(other), "1,2");
    // An append through other lands in t, and t's delete shows in other: both read one store
    // object.
    other->AppendRecord({Variant(3), Variant("n3")});
    EXPECT_EQ(Codes(t), "1,2,3");
    t->First();
    t->Delete();
    EXPECT_EQ(Codes(other), "2,3");
    EXPECT_EQ(other->RecordsStore(), t->RecordsStore());

    // Detached it shows its own store again, which has no structure.
    other->SetExternalMemData(nullptr);
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(ErrorOf([&] { other->Open(); }), "MemTable doesn't have data.");
}

TEST_F(ExternalStoreTest, DriverAndExternalStoreExcludeEachOther)
{
    auto* drv = Create<TDataSetDriverEh>(&owner);
    other->SetExternalMemData(t);
    // A data driver and an external store refuse each other in both orders, and the refused
    // property stays unset.
    EXPECT_EQ(ErrorOf([&] { other->SetDataDriver(drv); }),
              "Assigning to DataDriver is not allowed if ExternalMemData is assigned");
    EXPECT_EQ(other->DataDriver(), nullptr);
    other->SetExternalMemData(nullptr);
    other->SetDataDriver(drv);
    // Only that some error is raised is checked here, not its text.
    EXPECT_NE(ErrorOf([&] { other->SetExternalMemData(t); }), "<no error>");
    EXPECT_EQ(other->ExternalMemData(), nullptr);
    EXPECT_EQ(ErrorOf([&] { t->SetExternalMemData(t); }), "Circular datalinks are not allowed");
    // nor through another table: t would show the store of a table that shows t's
    auto* third = Create<TMemTableEh>(&owner);
    // third shows t's records, so t showing third's would be a loop, and it is refused just like t
    // showing itself.
    third->SetExternalMemData(t);
    EXPECT_EQ(ErrorOf([&] { t->SetExternalMemData(third); }), "Circular datalinks are not allowed");
    EXPECT_EQ(t->ExternalMemData(), nullptr);
}

TEST_F(ExternalStoreTest, TableLosingItsSourceGoesBackToItsOwnStore)
{
    auto* source = Create<TMemTableEh>(&owner);
    source->RecordsStore()->DataStruct()->BuildDataFieldForDef("Code", ftInteger, 0, 0);
    source->Open();
    source->AppendRecord({Variant(7)});
    other->SetExternalMemData(source);
    other->Open();
    EXPECT_EQ(Codes(other), "7");
    // Freeing the source clears the link and closes other, and other's own store has no fields.
    delete source;
    EXPECT_EQ(other->ExternalMemData(), nullptr);
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(other->RecordsStore()->DataStruct()->Count(), 0);

    // and the other way round: the attached table goes first
    auto* attached = Create<TMemTableEh>(&owner);
    attached->SetExternalMemData(t);
    // Freeing a table attached to t leaves t usable: it can still be opened and filled.
    delete attached;
    OpenWith(1);
    EXPECT_EQ(Codes(t), "1");
}

// An open table set back to its own records, by hand or because the table it showed is freed,
// stays open on them when they have a structure.
TEST_F(ExternalStoreTest, AnOpenTableSetBackToItsOwnRecordsStaysOpen)
{
    // Runs once detaching by hand and once freeing the source. In both, own goes back to its own
    // record 9 and stays open, because its own store has fields.
    for (bool sourceFreed : {false, true}) {
        SCOPED_TRACE(sourceFreed ? "the shown table freed" : "set to nil");
        auto* source = Create<TMemTableEh>(&owner);
        AddStoreFields(source->RecordsStore()->DataStruct());
        source->Open();
        source->AppendRecord({Variant(7), Variant("g"), Variant::Null()});
        auto* own = Create<TMemTableEh>(&owner);
        AddStoreFields(own->RecordsStore()->DataStruct());
        own->Open();
        own->AppendRecord({Variant(9), Variant("i"), Variant::Null()});
        own->SetExternalMemData(source);
        EXPECT_TRUE(own->Active());
        EXPECT_EQ(Codes(own), "7");
        if (sourceFreed)
            delete source;
        else
            own->SetExternalMemData(nullptr);
        EXPECT_EQ(own->ExternalMemData(), nullptr);
        EXPECT_TRUE(own->Active());
        EXPECT_EQ(Codes(own), "9");
        // New rows go to own's own store; the source still holds only 7.
        own->AppendRecord({Variant(10), Variant("j"), Variant::Null()});
        EXPECT_EQ(Codes(own), "9,10");
        if (!sourceFreed) {
            EXPECT_EQ(Codes(source), "7");
            delete source;
        }
        // closed it stays closed
        own->SetExternalMemData(t);
        own->Close();
        own->SetExternalMemData(nullptr);
        EXPECT_FALSE(own->Active());
        delete own;
    }
}

TEST_F(ExternalStoreTest, ErrorEventsChooseWhatAFailedOperationDoes)
{
    OpenWith(1);
    // With Name required, clearing it makes Post fail, which calls OnPostError once per case.
    t->FieldByName("Name")->SetRequired(true);
    struct Case { TDataAction action; const char* error; const char* name; } cases[] = {
        {daFail, "Field 'Name' must have a value", nullptr},
        {daAbort, "Operation aborted", nullptr},
        {daRetry, "<no error>", "fixed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        int calls = 0;
        t->OnPostError = [&](TDataSet* ds, EDatabaseError&, TDataAction& action) {
            ++calls;
            // The action chosen decides the outcome. daFail raises the original error and daAbort
            // raises an abort. daRetry, after the handler fills the field, posts again and
            // succeeds without calling the handler a second time.
            action = c.action;
            if (c.action == daRetry)
                ds->FieldByName("Name")->SetAsString("fixed");
        };
        t->Edit();
        t->FieldByName("Name")->Clear();
        const QString err = ErrorOf([&] { t->Post(); });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(err, c.error);
        if (c.name) {
            EXPECT_EQ(Cur(), c.name);
        }
        // Failed cases leave the table in Edit, so they are cancelled before the next case.
        if (t->State() == dsEdit)
            t->Cancel();
    }
    // Only the retry case posted, so its "fixed" is what the row keeps.
    EXPECT_EQ(Cur(), "fixed");

}

TEST_F(ExternalStoreTest, PublishedMembersAreAssignedByCopy)
{
    for (const char* name : {"AggregatesActive", "AutoIncrement", "ExternalMemData", "IndexDefs", "Params",
                             "OnDeleteError", "OnEditError", "OnPostError", "OnFilterRecord", "OnGetFieldValue",
                             "OnSetFieldValue"})
        EXPECT_NE(GetPropInfo(t, QString::fromLatin1(name)), nullptr) << name;
    // Read through the published-property lookup, AutoIncrement gives the same object as the
    // getter.
    EXPECT_EQ(GetObjectProp(t, "AutoIncrement"), t->AutoIncrement());

    auto* params = Create<TComponent>(&owner);
    TParams p(params);
    p.CreateParam(ftInteger, "Branch", ptInput)->SetValue(Variant(7));
    t->SetParams(&p);
    ASSERT_EQ(t->Params()->Count(), 1);
    // SetParams copies the list: the table's items are new objects that carry the same name and
    // value 7.
    EXPECT_NE(t->Params()->Items(0), p.Items(0));
    EXPECT_EQ(t->Params()->ParamByName("Branch")->Value().AsInteger(), 7);

    TAutoIncrementEh inc;
    inc.SetInitValue(100);
    inc.SetStep(5);
    t->SetAutoIncrement(&inc);
    // SetAutoIncrement copies too: t keeps its own object with Step 5 and InitValue 100, apart
    // from the local inc.
    EXPECT_NE(t->AutoIncrement(), &inc);
    EXPECT_EQ(t->AutoIncrement()->Step(), 5);
    EXPECT_EQ(t->AutoIncrement()->InitValue(), 100);
}

// At design time the open waits until the event loop runs: the form is read completely first.
TEST_F(ExternalStoreTest, ActiveReadFromAFormAtDesignTimeOpensFromTheEventLoop)
{
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    char name[] = "t";
    char* argv[] = {name, nullptr};
    // A QCoreApplication is made only if none exists, since a process may have only one.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    OpenWith(2);
    t->SetName("Invoices");
    const QString form = ComponentToText(t);
    // The written form must record the table as open, or the read below would have nothing to
    // postpone.
    ASSERT_TRUE(form.contains("Active = True")) << form.toStdString();

    auto* copy = Create<TMemTableEh>(&owner);
    copy->SetDesigning(true);
    ReadComponentRes(form.toUtf8(), copy);
    // At design time, reading Active = True leaves the table closed until events are processed.
    // Then it opens with the form's rows 1,2.
    EXPECT_FALSE(copy->Active());
    QCoreApplication::processEvents();
    EXPECT_TRUE(copy->Active());
    EXPECT_EQ(Codes(copy), "1,2");

    // A table gone before the event loop runs is not touched.
    auto* gone = Create<TMemTableEh>(&owner);
    gone->SetDesigning(true);
    ReadComponentRes(form.toUtf8(), gone);
    // Freed before the event loop runs: the posted open must not reach it.
    delete gone;
    QCoreApplication::processEvents();
}

// A table written open over another table's records comes back open over them from the form,
// whichever of the two the form names first.
TEST_F(ExternalStoreTest, AnOpenTableOverAnotherComesBackOpenFromAForm)
{
    // The classes are registered so reading the form can create them by name.
    RegisterClasses<TDataModule, TMemTableEh>();
    for (bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst);
        auto* dm = Create<TDataModule>(&owner);
        dm->SetName("Tables");
        TMemTableEh* shown = shownFirst ? Create<TMemTableEh>(dm) : nullptr;
        auto* source = Create<TMemTableEh>(dm);
        if (!shown)
            shown = Create<TMemTableEh>(dm);
        source->SetName("Source");
        shown->SetName("Shown");
        AddStoreFields(source->RecordsStore()->DataStruct());
        source->Open();
        source->AppendRecord({Variant(4), Variant("d"), Variant::Null()});
        source->AppendRecord({Variant(5), Variant("e"), Variant::Null()});
        shown->SetExternalMemData(source);
        shown->Open();
        const QString form = ComponentToText(dm);
        // Checks that the written form names the two tables in the order this case intends.
        ASSERT_EQ(form.indexOf("object Shown") < form.indexOf("object Source"), shownFirst) << form.toStdString();

        auto* copy = Create<TDataModule>(&owner);
        ReadComponentRes(form.toUtf8(), copy);
        auto* shownCopy = dynamic_cast<TMemTableEh*>(copy->FindComponent("Shown"));
        auto* sourceCopy = dynamic_cast<TMemTableEh*>(copy->FindComponent("Source"));
        ASSERT_TRUE(shownCopy && sourceCopy);
        // Read back, the link is restored and both tables open on one store, whichever table the
        // form names first.
        EXPECT_EQ(shownCopy->ExternalMemData(), sourceCopy);
        EXPECT_TRUE(shownCopy->Active());
        EXPECT_TRUE(sourceCopy->Active());
        EXPECT_EQ(Codes(shownCopy), "4,5");
        EXPECT_EQ(shownCopy->RecordsStore(), sourceCopy->RecordsStore());
        delete copy;
        delete dm;
    }
}

}  // namespace
