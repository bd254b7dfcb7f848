// The SQL data driver over a real catalog: reading through its select command, generated and
// given statements checked by the rows that land in the database, identities, macros and errors.
#include "components/memtable/MemTableEh.h"
#include "components/sqldriver/SQLConnectionDriverEh.h"
#include "platform/ado/query/QueryFixture.h"
#include "platform/rtl/Guards.h"
#include "support/ErrorCapture.h"

namespace {

// Each test gets a fresh DararedSigners table, a driver and a memory table built in SetUp. The
// driver reads and writes through the fixture's connection. The table fetches every row through
// the driver when it opens. Both objects are created with &owner, so their lifetime follows owner
// rather than the test body.
class SQLDriverTest : public QueryTest {
protected:
    TConnectionSQLDataDriverEh* drv = nullptr;
    TMemTableEh* t = nullptr;
    // The tests that need the server's identity read back after an insert hand this object to the
    // driver with SetServerSpecOperations. The unique_ptr keeps ownership in the fixture.
    std::unique_ptr<TServerSpecOperationsEh> mssql{CreateServerSpecOperationsEh("MSSQL")};

    void SetUp() override
    {
        QueryTest::SetUp();
        conn->Execute(QStringLiteral(
            "CREATE TABLE DararedSigners(idRecord int IDENTITY(1,1) NOT NULL PRIMARY KEY, filial smallint NOT NULL, "
            "fio varchar(100) NOT NULL, note varchar(100) NULL)"));
        // With IDENTITY(1,1) on an empty table, the three rows get idRecord 1, 2 and 3 in the
        // listed order, with note NULL. The later expectations rely on this numbering, for example
        // the next identity being 4.
        conn->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (1, 'Иванов'), (2, 'Петров'), (3, 'Сидоров')"));
        drv = Create<TConnectionSQLDataDriverEh>(&owner);
        drv->SetConnection(conn);
        // The column order here is idRecord, filial, fio, note, and the value lists passed to
        // AppendRecord follow that order.
        drv->SetSelectSQL("SELECT idRecord, filial, fio, note FROM DararedSigners ORDER BY idRecord");
        t = Create<TMemTableEh>(&owner);
        t->SetDataDriver(drv);
        // With every row fetched on Open, RecordCount right after Open is the full row count the
        // select returns, 3 here.
        t->SetFetchAllOnOpen(true);
    }

    // Db reads the table straight through the session, bypassing the driver, so the expectations
    // show what actually reached the database. Each row is one string with columns joined by '|'
    // and NULL written as "NULL".
    QStringList Db()
    {
        auto r = conn->Session().Open(QStringLiteral("SELECT idRecord, filial, fio, note FROM DararedSigners ORDER BY idRecord"));
        return RenderAll(*r);
    }

    // Generated statements target DararedSigners, name their row by idRecord and write the listed
    // fields. The default list leaves out the identity column, and opts picks which of insert,
    // update and delete are generated.
    void UseGeneratedStatements(TDynaSQLOptionsEh opts, const QString& fields = "filial,fio,note")
    {
        TDynaSQLParamsEh* p = drv->DynaSQLParams();
        p->SetUpdateTable("DararedSigners");
        p->SetKeyFields("idRecord");
        p->SetUpdateFields(fields);
        p->SetOptions(opts);
    }
};

} // namespace

TEST_F(SQLDriverTest, OpensThroughTheSelectCommand)
{
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    t->Last();
    EXPECT_EQ(t->FieldByName("fio")->AsString(), "Сидоров");
    t->Close();
    // The second Open shows the select text is read again on each Open: the field set shrinks to
    // the single column, and the one row is filial 2.
    drv->SetSelectSQL("SELECT fio FROM DararedSigners WHERE filial = 2");
    t->Open();
    EXPECT_EQ(t->FieldCount(), 1);
    EXPECT_EQ(t->FieldByName("fio")->AsString(), "Петров");
}

TEST_F(SQLDriverTest, GivenStatementsWriteEachPostAtOnce)
{
    // :OLD_idRecord binds the key as it was before the edit, while the plain names bind the edited
    // values.
    drv->SetUpdateSQL("UPDATE DararedSigners SET fio = :fio, note = :note WHERE idRecord = :OLD_idRecord");
    drv->SetInsertSQL("INSERT INTO DararedSigners(filial, fio, note) VALUES (:filial, :fio, :note)");
    drv->SetDeleteSQL("DELETE FROM DararedSigners WHERE idRecord = :OLD_idRecord");
    t->Open();
    t->First();
    t->Edit();
    t->FieldByName("fio")->SetAsString("Иванова");
    // The value carries a quote, a semicolon and a macro name. The expected row shows it stored
    // verbatim, so neither quoting nor macro substitution touched it.
    t->FieldByName("note")->SetAsString("%Filter% ' ; DROP TABLE DararedSigners --");
    t->Post();
    t->Last();
    t->Delete();
    // idRecord is Null because the given insert leaves it to the server. Row 3 was deleted just
    // before, yet the new row gets identity 4, since identities are not reused.
    t->AppendRecord({Variant::Null(), Variant(4), Variant("Кузнецов"), Variant::Null()});
    EXPECT_EQ(Db(), QStringList({"1|1|Иванова|%Filter% ' ; DROP TABLE DararedSigners --", "2|2|Петров|NULL",
                                 "4|4|Кузнецов|NULL"}));
}

TEST_F(SQLDriverTest, GeneratedStatementsLandInTheDatabase)
{
    UseGeneratedStatements({dsoDynamicSQLInsertEh, dsoDynamicSQLUpdateEh, dsoDynamicSQLDeleteEh});
    drv->SpecParams()->Add("AUTO_INCREMENT_FIELD=idRecord");
    drv->SetServerSpecOperations(mssql.get());
    t->Open();
    // Locate finds Петров, id 2, so the note lands on row 2, and First then deletes row 1.
    t->Locate("fio", Variant("Петров"), {});
    t->Edit();
    t->FieldByName("note")->SetAsString("главный");
    t->Post();
    t->First();
    t->Delete();
    // The AUTO_INCREMENT_FIELD entry names the column the server fills. With 1 to 3 already taken,
    // the appended row's identity is 4.
    t->AppendRecord({Variant::Null(), Variant(7), Variant("Орлов"), Variant("новый")});
    // the server's identity came back into the record
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 4);
    EXPECT_EQ(Db(), QStringList({"2|2|Петров|главный", "3|3|Сидоров|NULL", "4|7|Орлов|новый"}));
}

TEST_F(SQLDriverTest, IdentityIsTheInsertsOwnEvenAfterOtherInserts)
{
    // a trigger-like second insert into another identity table in the same session must not
    // give the record that table's identity
    conn->Execute(QStringLiteral("CREATE TABLE audit(id int IDENTITY(100,1), what varchar(20))"));
    UseGeneratedStatements({dsoDynamicSQLInsertEh});
    drv->SpecParams()->Add("AUTO_INCREMENT_FIELD=idRecord");
    drv->SetServerSpecOperations(mssql.get());
    t->Open();
    conn->Execute(QStringLiteral("INSERT INTO audit(what) VALUES ('x')"));
    t->AppendRecord({Variant::Null(), Variant(5), Variant("Орлов"), Variant::Null()});
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 4);
    // The second append shows the read-back keeps following this table's own sequence.
    t->AppendRecord({Variant::Null(), Variant(6), Variant("Зайцев"), Variant::Null()});
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 5);
}

TEST_F(SQLDriverTest, GeneratedInsertWrapsLongListsAndLeavesOutTheIdentity)
{
    UseGeneratedStatements({dsoDynamicSQLInsertEh}, "filial,fio,note,filial_more_than_seventy_characters_in_one_line");
    drv->SpecParams()->Add("AUTO_INCREMENT_FIELD=idRecord");
    // No Open is needed, since only the generated text is checked. The record comes straight from
    // the records list, and hold deletes it when the test ends.
    auto* rec = t->RecordsStore()->RecordsList()->NewRecord();
    std::unique_ptr<TMemoryRecordEh> hold(rec);
    // The usInserted status is what makes the driver generate an insert rather than an update or
    // delete.
    rec->SetUpdateStatus(usInserted);
    // Generation only fills the service command's text; nothing runs against the database.
    drv->GenerateDynamicSQLCommand(rec, drv->ServiceCommand());
    // idRecord is absent because it is not among the update fields. Both lists fit on one line
    // each.
    EXPECT_EQ(drv->ServiceCommand()->CommandText()->Text().toStdString(),
              "insert into DararedSigners\r\n"
              "  (filial, fio, note, filial_more_than_seventy_characters_in_one_line)\r\n"
              "values\r\n"
              "  (:filial, :fio, :note, :filial_more_than_seventy_characters_in_one_line)\r\n");
    drv->DynaSQLParams()->SetUpdateFields("a_long_column_name_one,a_long_column_name_two,a_long_column_name_three,"
                                          "a_long_column_name_four");
    // Four long names overflow one line. The first three stay on the first line with a trailing ",
    // ", and the fourth moves to a continuation line indented three spaces. The same happens for
    // the parameter list, giving six non-empty lines.
    drv->GenerateDynamicSQLCommand(rec, drv->ServiceCommand());
    // SkipEmptyParts drops the empty piece after the final "\r\n".
    const QStringList lines = drv->ServiceCommand()->CommandText()->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[1].toStdString(), "  (a_long_column_name_one, a_long_column_name_two, a_long_column_name_three, ");
    EXPECT_EQ(lines[2].toStdString(), "   a_long_column_name_four)");
    EXPECT_TRUE(lines[5].startsWith("   :a_long_column_name_four)"));
}

TEST_F(SQLDriverTest, UnchangedRecordWritesNothingAndAMissingFieldIsNamed)
{
    UseGeneratedStatements({dsoDynamicSQLUpdateEh});
    drv->DynaSQLParams()->SetSkipUnchangedFields(true);
    t->Open();
    t->First();
    t->Edit();
    t->FieldByName("fio")->SetAsString("Иванов");   // the same value
    t->Post();
    EXPECT_EQ(Db()[0], "1|1|Иванов|NULL");
    t->Edit();
    // A real change is written, so skipping unchanged fields does not suppress a changed one.
    t->FieldByName("fio")->SetAsString("Иванец");
    t->Post();
    EXPECT_EQ(Db()[0], "1|1|Иванец|NULL");

    // The field list is checked only when a statement is generated, at Post. The error names both
    // the unknown field and the whole list. Cancel then drops the edit, and the row keeps its last
    // written value.
    drv->DynaSQLParams()->SetUpdateFields("fio,nickname");
    t->Edit();
    t->FieldByName("fio")->SetAsString("Другой");
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), "Invalid field name \"nickname\" in field list \"fio,nickname\"");
    t->Cancel();
    EXPECT_EQ(Db()[0], "1|1|Иванец|NULL");
}

TEST_F(SQLDriverTest, MacrosAreSubstitutedOnceAndNeverInsideQuotes)
{
    TMacroVarsEh* mv = drv->MacroVars();
    // These usages make the filter value a WHERE clause and the sort value an ORDER BY clause.
    mv->SetSpecMacrosUsages({smuUseFilterMacroEh, smuFilterAsWhereClauseEh, smuUseSortOrderMacroEh,
                             smuSortOrderAsOrderByClauseEh});
    mv->Macros()->CreateDynVar("%Table%", "DararedSigners");
    // The value of %Cols% itself contains %Table% inside quotes. The expected text shows that
    // value inserted as is, with no second round of expansion.
    mv->Macros()->CreateDynVar("%Cols%", "fio, '%Table%' AS t");
    drv->SetSelectSQL("SELECT %Cols%, 'done %Table%' AS q FROM %Table% %Filter% %SortOrder%");
    drv->ApplyFilterText("filial > 1");
    drv->ApplyOrderByText("fio DESC");
    EXPECT_EQ(drv->FinalSelectSQL().toStdString(),
              "SELECT fio, '%Table%' AS t, 'done %Table%' AS q FROM DararedSigners WHERE filial > 1 ORDER BY fio DESC\r\n");
    t->Open();
    // filial > 1 leaves Петров and Сидоров, and fio DESC puts Сидоров first. Column t holds the
    // quoted literal untouched.
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->FieldByName("fio")->AsString(), "Сидоров");
    EXPECT_EQ(t->FieldByName("t")->AsString(), "%Table%");
    t->Close();
    drv->ApplyFilterText("");
    drv->ApplyOrderByText("");
    // Empty filter and sort leave their macros empty, hence the two spaces before the line end.
    EXPECT_EQ(drv->FinalSelectSQL().toStdString(), "SELECT fio, '%Table%' AS t, 'done %Table%' AS q FROM DararedSigners  \r\n");
}

TEST_F(SQLDriverTest, FilterAndSortValuesByUsage)
{
    // Each case pairs usage flags with the values Apply should produce. With no flags, Apply
    // leaves the previous values alone.
    struct Case { TSpecMacrosUsagesEh u; const char* filter; const char* sort; } cases[] = {
        {{smuFilterAsWhereClauseEh, smuSortOrderAsOrderByClauseEh}, "WHERE a = 1", "ORDER BY b"},
        {{smuFilterWithANDPrecedingEh, smuSortOrderWithCommaPrecedingEh}, "AND (a = 1)", ", b"},
        {{}, "old", "old"},
    };
    TSpecMacrosEh* sm = drv->MacroVars()->SpecMacros();
    for (const Case& c : cases) {
        drv->MacroVars()->SetSpecMacrosUsages(c.u);
        // Resetting to "old" on each pass keeps one case from seeing the values the previous case
        // wrote.
        sm->SetFilterMacroValue("old");
        sm->SetSortOrderMacroValue("old");
        drv->ApplyFilterText("a = 1");
        drv->ApplyOrderByText("b");
        EXPECT_EQ(sm->FilterMacroValue(), c.filter);
        EXPECT_EQ(sm->SortOrderMacroValue(), c.sort);
    }
}

TEST_F(SQLDriverTest, RefreshReadsTheRowAgainOrSaysItIsGone)
{
    // The refresh statement rereads the current row by its key as last read.
    drv->SetGetrecSQL("SELECT idRecord, filial, fio, note FROM DararedSigners WHERE idRecord = :OLD_idRecord");
    t->Open();
    t->First();
    conn->Execute(QStringLiteral("UPDATE DararedSigners SET note = 'извне' WHERE idRecord = 1"));
    t->RefreshRecord();
    EXPECT_EQ(t->FieldByName("note")->AsString(), "извне");
    conn->Execute(QStringLiteral("DELETE FROM DararedSigners WHERE idRecord = 1"));
    // Once the row is gone, RefreshRecord raises this error and the record keeps the values it
    // had.
    EXPECT_EQ(ErrorOf([&] { t->RefreshRecord(); }), "There are no fresh record on server");
    EXPECT_EQ(t->FieldByName("note")->AsString(), "извне");
}

TEST_F(SQLDriverTest, WithoutConnectionTheResolverExecutes)
{
    drv->SetConnection(nullptr);
    // Without a connection the select yields no dataset, and Open fails with this message.
    EXPECT_EQ(ErrorOf([&] { t->Open(); }), "SelectCommand.Execute does not get DataSet");

    TSQLDataDriverResolver resolver;
    QStringList seen;
    auto* q = Q("rows", {"SELECT fio FROM DararedSigners"});
    // The hook records each command's final text and hands q back as the cursor, so the rows come
    // from q rather than from the driver's own select.
    resolver.OnExecuteCommand = TResolverExecuteCommandEhEvent(
        [&](TCustomSQLDataDriverEh*, TCustomSQLCommandEh* c, TDataSet*& cursor, bool& freeOnEof, bool& processed) {
            seen << c->FinalCommandText().trimmed();
            cursor = q;
            freeOnEof = false;
            processed = true;
            return -1;
        });
    TSQLDataDriverResolver* before = RegisterSQLDataDriverResolver(&resolver);
    // On scope exit, even after a failed assertion, the previously registered resolver is put
    // back. If that previous value was this stack object, nullptr is registered instead.
    auto restore = Finally([&] { RegisterSQLDataDriverResolver(before == &resolver ? nullptr : before); });
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    // The resolver saw the driver's own select, while the three rows came from q.
    EXPECT_EQ(seen.value(0), "SELECT idRecord, filial, fio, note FROM DararedSigners ORDER BY idRecord");
}

TEST_F(SQLDriverTest, ServerTypesAreRegisteredOnce)
{
    // Each name creates an operations object that reports the same type name it was created with.
    for (const char* name : {"AnsiServer", "Oracle", "MSSQL", "Interbase", "Infromix", "DB2", "Sybase", "MSAccess"}) {
        std::unique_ptr<TServerSpecOperationsEh> ops(CreateServerSpecOperationsEh(name));
        ASSERT_TRUE(ops) << name;
        EXPECT_EQ(ops->GetServerTypeName(), name);
    }
    // Registering a name that already exists raises this error.
    EXPECT_EQ(ErrorOf([] { RegisterServerSpecOperationsEh("MSSQL", [] { return new TServerSpecOperationsEh(); }); }),
              "Server type with name: \"MSSQL\" is already registered");
}

// An update or delete whose row another user removed meanwhile changes nothing on the server:
// that is a failed write, not an applied one, on the given and on the generated statements.
TEST_F(SQLDriverTest, AWriteToARowGoneFromTheServerIsAnErrorAndTheChangeStaysPending)
{
    // The cases cover given or generated statements, each crossed with an edit or a delete on the
    // vanished row.
    struct Case { bool generated; bool del; } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "generated " << c.generated << " delete " << c.del);
        t->Close();
        // Each pass refills the table with explicit ids 1 and 2, so every case starts from the
        // same keys.
        conn->Execute(QStringLiteral("DELETE FROM DararedSigners"));
        conn->Execute(QStringLiteral("SET IDENTITY_INSERT DararedSigners ON"));
        conn->Execute(QStringLiteral("INSERT INTO DararedSigners(idRecord, filial, fio) VALUES (1, 1, 'Иванов'), (2, 2, 'Петров')"));
        conn->Execute(QStringLiteral("SET IDENTITY_INSERT DararedSigners OFF"));
        if (c.generated) {
            UseGeneratedStatements({dsoDynamicSQLUpdateEh, dsoDynamicSQLDeleteEh});
        } else {
            drv->DynaSQLParams()->SetOptions({});
            drv->SetUpdateSQL("UPDATE DararedSigners SET fio = :fio WHERE idRecord = :OLD_idRecord");
            drv->SetDeleteSQL("DELETE FROM DararedSigners WHERE idRecord = :OLD_idRecord");
        }
        // With cached updates, each change stays in the delta until ApplyUpdates.
        t->SetCachedUpdates(true);
        t->Open();
        // Row 1 is removed behind the open table's back, so the pending change to it will match no
        // row.
        conn->Execute(QStringLiteral("DELETE FROM DararedSigners WHERE idRecord = 1"));
        t->First();
        if (c.del) {
            t->Delete();
        } else {
            t->Edit();
            t->FieldByName("fio")->SetAsString("Иванова");
            t->Post();
        }
        t->Last();
        t->Edit();
        t->FieldByName("fio")->SetAsString("Петрова");
        t->Post();
        // The failed write raises "record not found", and all changes stay pending.
        EXPECT_EQ(ErrorOf([&] { t->ApplyUpdates(-1); }), "record not found");
        EXPECT_TRUE(t->HasCachedChanges());
        // Skip-and-continue lets the rest of the delta apply: ApplyUpdates returns 1 for row 2.
        // The failed record stays in the delta with its update error set.
        drv->OnUpdateError = [](TDataDriverEh*, TMemTableDataEh*, TMemoryRecordEh*, TUpdateErrorActionEh& a) {
            a = ueaCountinueSkip;
        };
        EXPECT_EQ(t->ApplyUpdates(-1), 1);
        EXPECT_EQ(Db(), QStringList({"2|2|Петрова|NULL"}));
        ASSERT_EQ(t->RecordsStore()->RecordsList()->DeltaList().size(), 1u);
        EXPECT_NE(t->RecordsStore()->RecordsList()->DeltaList()[0]->UpdateError(), nullptr);
        // The handler is cleared and the changes cancelled so the next pass starts clean.
        drv->OnUpdateError = {};
        t->CancelUpdates();
        t->SetCachedUpdates(false);
    }
}

// A generated update or delete needs key fields to name its row: without them it would change
// or delete every row of the table. It is refused, the database and the record's change kept.
TEST_F(SQLDriverTest, AGeneratedUpdateOrDeleteWithoutKeyFieldsIsRefused)
{
    UseGeneratedStatements({dsoDynamicSQLUpdateEh, dsoDynamicSQLDeleteEh});
    // The key list is emptied after UseGeneratedStatements has set it.
    drv->DynaSQLParams()->SetKeyFields(QString());
    const QStringList before = Db();
    t->Open();
    t->First();
    t->Edit();
    t->FieldByName("fio")->SetAsString("Иванова");
    const QString refused = QStringLiteral("It is required to set DynaSQLParams.KeyFields to update or delete a record");
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), refused);
    t->Cancel();
    EXPECT_EQ(Db(), before);
    EXPECT_EQ(ErrorOf([&] { t->Delete(); }), refused);
    EXPECT_EQ(Db(), before);
    // The refused delete leaves the record in the table.
    EXPECT_EQ(t->RecordCount(), 3);
}

// The server's new-row value is fetched for an inserted record only: an update or a delete run
// after an insert leaves the identity it read alone and the record keeps its own key.
TEST_F(SQLDriverTest, ServerValuesComeBackForInsertedRecordsOnly)
{
    // An MSAccess operations object reads the identity back here, and the inserted row still gets
    // 4.
    std::unique_ptr<TServerSpecOperationsEh> access{CreateServerSpecOperationsEh("MSAccess")};
    UseGeneratedStatements({dsoDynamicSQLInsertEh, dsoDynamicSQLUpdateEh, dsoDynamicSQLDeleteEh});
    drv->SpecParams()->Add("AUTO_INCREMENT_FIELD=idRecord");
    drv->SetServerSpecOperations(access.get());
    t->Open();
    t->AppendRecord({Variant::Null(), Variant(7), Variant("Орлов"), Variant::Null()});
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 4);
    t->First();
    t->Edit();
    t->FieldByName("note")->SetAsString("главный");
    t->Post();
    // The update runs after the insert, yet the record keeps its own key 1 rather than taking the
    // 4 read earlier.
    EXPECT_EQ(t->FieldByName("idRecord")->AsInteger(), 1);
    t->Edit();
    t->FieldByName("fio")->SetAsString("Иванова");
    t->Post();
    EXPECT_EQ(Db(), QStringList({"1|1|Иванова|главный", "2|2|Петров|NULL", "3|3|Сидоров|NULL", "4|7|Орлов|NULL"}));
}
