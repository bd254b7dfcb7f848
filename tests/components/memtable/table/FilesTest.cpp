// Filling a table from datasets and tables, writing into datasets, and table files: round
// trips in both forms, and files that are damaged, foreign or from a newer layout.
#include "TableFixture.h"

#include "components/memtable/DataDriverEh.h"
#include "support/ArrayDataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// EXPECT_TRUE is used here rather than ASSERT_TRUE because gtest's ASSERT_* macros can only be
// used in functions returning void. A failed open is reported with the path, and the test goes on
// with whatever bytes the unopened file gives back.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Because this helper returns void, ASSERT_TRUE can end it on a failed open, though that fatal
// failure leaves only this helper and not the calling test. Truncate matters because several cases
// reuse one path: a shorter damaged file must replace a longer earlier one completely rather than
// overwrite only its start.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Adds a second table, other, made with the fixture's owner, as the usual target of loads. It also
// adds a temporary directory that QTemporaryDir removes with the fixture, so files written by one
// test are never seen by another.
struct FilesTest : TableFixture {
    TMemTableEh* other = Create<TMemTableEh>(&owner);
    QTemporaryDir dir;

    // Every file a test writes goes through this, so all of them land in the fixture's temporary
    // directory; names are Latin-1 literals.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The file of a table that has no structure: the signature, the store's class and name,
    // and the end markers.
    QByteArray NoStructure()
    {
        // A new table with no fields and no records, held by the unique pointer, is saved in
        // binary form and read straight back. The same path is reused on every call, so the bytes
        // are read right after the save that wrote them.
        const auto empty = CreateUnique<TMemTableEh>(nullptr);
        empty->SaveToFile(Path("nostruct.bin"), dfmBinaryEh);
        return ReadAll(Path("nostruct.bin"));
    }
};

// ---------------------------------------------------------------- from datasets

TEST_F(FilesTest, LoadFromDataSetFromTheCurrentRecordOrFromTheFirst)
{
    // Nine records; the cursor is put on record 5 so the first load starts from the middle.
    OpenWith(9);
    t->SetRecNo(5);
    // A positive count starts at the source's current record: from record 5 with a count of 3 the
    // codes are 5,6,7. The target's cursor then sits on its first record, whose name is n5.
    EXPECT_EQ(other->LoadFromDataSet(t, 3, lmCopy, false), 3);
    EXPECT_EQ(Codes(other), "5,6,7");
    EXPECT_EQ(other->FieldByName("Name")->AsString(), "n5");   // on the first record
    // A plain copy without cached updates logs nothing as a change.
    EXPECT_FALSE(other->HasCachedChanges());

    t->SetRecNo(5);
    // A count of 0 ignores the cursor and takes every record from the first, even though the
    // source still stands on record 5.
    EXPECT_EQ(other->LoadFromDataSet(t, 0, lmCopy, false), 9);
    EXPECT_EQ(Codes(other), "1,2,3,4,5,6,7,8,9");
    // A table given itself as the source loads nothing, returns 0 and keeps its nine records.
    EXPECT_EQ(t->LoadFromDataSet(t, 0, lmCopy, false), 0);
    EXPECT_EQ(t->RecordCount(), 9);
}

TEST_F(FilesTest, LoadFromDataSetLeavesAClosedSourceClosed)
{
    const auto srcOwner = CreateUnique<TArrayDataSet>(nullptr);
    TArrayDataSet& src = *srcOwner;
    src.FieldDefs()->Add("Code", ftInteger);
    src.FieldDefs()->Add("Extra", ftString, 10);
    src.AddRow({Variant(1), Variant("a")});
    src.AddRow({Variant(2), Variant("b")});
    // With count -1 and lmCopyStructureOnly the two field definitions come across and no record
    // does, so the load returns 0 and the source is not left active.
    EXPECT_EQ(t->LoadFromDataSet(&src, -1, lmCopyStructureOnly, false), 0);
    EXPECT_FALSE(src.Active());
    EXPECT_EQ(t->RecordsStore()->DataStruct()->Count(), 2);
    EXPECT_EQ(t->RecordsStore()->RecordsList()->Count(), 0);
    // lmAppend then fills the structure just built with both rows; the source stays inactive and t
    // ends up open.
    EXPECT_EQ(t->LoadFromDataSet(&src, -1, lmAppend, false), 2);
    EXPECT_FALSE(src.Active());
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(Codes(t), "1,2");
}

TEST_F(FilesTest, AppendGivesAutoIncrementFieldsFreshValuesCopyKeepsThem)
{
    // An autoincrement field Id is added to the store before opening. The appended values give Id
    // nothing, so the store numbers each record.
    auto* id = t->RecordsStore()->DataStruct()->CreateField<TMTNumericDataFieldEh>();
    id->SetNumericDataType(fdtAutoIncEh);
    id->SetFieldName("Id");
    t->Open();
    t->AppendRecord({Variant(1), Variant("a"), Variant::Null()});
    t->AppendRecord({Variant(2), Variant("b"), Variant::Null()});
    // The Ids in record order, joined by commas, serve as the reference for what a copy must keep.
    const QString ids = [&] {
        QStringList s;
        for (t->First(); !t->Eof(); t->Next())
            s << t->FieldByName("Id")->AsString();
        return s.join(u',');
    }();

    // lmCopy brings both records with their Ids unchanged. lmAppend then adds the same two records
    // a second time, and for these the target's autoincrement hands out new Ids. So record 3's Id
    // matches neither copied Id nor record 4's.
    other->LoadFromDataSet(t, 0, lmCopy, false);
    other->LoadFromDataSet(t, 0, lmAppend, false);
    QStringList got;
    for (other->First(); !other->Eof(); other->Next())
        got << other->FieldByName("Id")->AsString();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(QStringList(got.mid(0, 2)).join(u','), ids);
    EXPECT_NE(got[2], got[0]);
    EXPECT_NE(got[2], got[3]);
    EXPECT_FALSE(got.mid(0, 2).contains(got[2]));
}

TEST_F(FilesTest, UseCachedUpdatesLogsTheRecordsOnlyWhenTheTableKeepsThem)
{
    OpenWith(3);
    // Only the structure is copied first, so other can be opened empty and then switched to cached
    // updates.
    other->LoadFromDataSet(t, 0, lmCopyStructureOnly, false);
    other->Open();
    other->SetCachedUpdates(true);
    // With the last argument true and cached updates on, the three appended records are logged as
    // changes. CancelUpdates then takes all three away again.
    EXPECT_EQ(other->LoadFromDataSet(t, 0, lmAppend, true), 3);
    EXPECT_TRUE(other->HasCachedChanges());
    other->CancelUpdates();
    EXPECT_EQ(other->RecordCount(), 0);
    // With false the same append is not logged, so afterwards the table reports no cached changes.
    EXPECT_EQ(other->LoadFromDataSet(t, 0, lmAppend, false), 3);
    EXPECT_FALSE(other->HasCachedChanges());
}

// ---------------------------------------------------------------- from tables

TEST_F(FilesTest, LoadFromItselfIsRefusedAndKeepsTheRecords)
{
    OpenWith(4);
    // Each of the three load modes returns 0 when the source is the target itself.
    for (TLoadMode m : {lmCopy, lmAppend, lmCopyStructureOnly})
        EXPECT_EQ(t->LoadFromMemTableEh(t, 0, m, {}), 0);
    // After all three refusals t is still open and keeps its four records in order.
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(Codes(t), "1,2,3,4");
}

TEST_F(FilesTest, FilterHidesRecordsUnlessDisregarded)
{
    OpenWith(6);
    // Of six codes only 5 and 6 pass Code > 4. The display label set just below has Cyrillic text,
    // to show that labels come across with the structure.
    t->SetFilter("Code > 4");
    t->SetFiltered(true);
    t->FieldByName("Name")->SetDisplayLabel("Наименование");
    // With the source filtered, only its two visible records are copied, and tloOpenOnLoad opens
    // other. The Name field's display label comes across as well.
    EXPECT_EQ(other->LoadFromMemTableEh(t, 0, lmCopy, {tloOpenOnLoad}), 2);
    EXPECT_EQ(Codes(other), "5,6");
    EXPECT_EQ(other->FieldByName("Name")->DisplayLabel(), "Наименование");
    // tloDisregardFilterEh copies all six records even while t stays filtered.
    EXPECT_EQ(other->LoadFromMemTableEh(t, 0, lmCopy, {tloDisregardFilterEh}), 6);
    EXPECT_TRUE(other->Active());   // it was open
    EXPECT_EQ(Codes(other), "1,2,3,4,5,6");
    EXPECT_FALSE(other->HasCachedChanges());
}

TEST_F(FilesTest, LoadFromTableRangesAndModes)
{
    OpenWith(6);
    t->SetRecNo(5);
    // Each case starts from record 5 of 6 with other closed. A count of 3 is cut to the two
    // records that remain; 2 takes exactly those two; 1 takes record 5 alone; -1 takes all six
    // from the first, whatever the cursor.
    struct Case { int count; TMemTableLoadOptionsEh opts; const char* codes; } cases[] = {
        {3, {tloOpenOnLoad}, "5,6"},                        // cut at the end
        {2, {tloOpenOnLoad, tloDisregardFilterEh}, "5,6"},
        {1, {tloOpenOnLoad}, "5"},
        {-1, {tloOpenOnLoad}, "1,2,3,4,5,6"},
    };
    for (const Case& c : cases) {
        other->Close();
        other->LoadFromMemTableEh(t, c.count, lmCopy, c.opts);
        EXPECT_EQ(Codes(other), c.codes) << c.count;
    }
    // A structure-only load into a closed table leaves it closed and its records list empty.
    other->Close();
    other->LoadFromMemTableEh(t, 0, lmCopyStructureOnly, {});
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(other->RecordsStore()->RecordsList()->Count(), 0);
}

TEST_F(FilesTest, AppendFromTableMatchesFieldsByName)
{
    OpenWith(2);
    // other's structure has Amount, a currency field, before Code, and no Name field at all. An
    // append therefore has to pair fields by name, not by position.
    TMTDataStructEh* ds = other->RecordsStore()->DataStruct();
    auto* amount = ds->CreateField<TMTNumericDataFieldEh>();
    amount->SetNumericDataType(fdtCurrencyEh);
    amount->SetFieldName("Amount");
    auto* code = ds->CreateField<TMTNumericDataFieldEh>();
    code->SetFieldName("Code");
    other->Open();
    other->SetCachedUpdates(true);
    // Amount is read back as 10 from t's first record and Code as 1. With cached updates on and
    // tloUseCachedUpdatesEh, both appended records are logged.
    EXPECT_EQ(other->LoadFromMemTableEh(t, 0, lmAppend, {tloUseCachedUpdatesEh}), 2);
    EXPECT_TRUE(other->HasCachedChanges());
    other->First();
    EXPECT_EQ(other->FieldByName("Code")->AsInteger(), 1);
    EXPECT_EQ(other->FieldByName("Amount")->AsCurrency(), Currency::FromInt(10));
}

// Appended records meet the table's unique index one by one: the first with a code the table
// holds is refused, the records before it stay, and no code is there twice.
TEST_F(FilesTest, AppendFromTableStopsAtACodeTheUniqueIndexHolds)
{
    OpenWith(4);
    AddStoreFields(other->RecordsStore()->DataStruct());
    // The unique index belongs to other and covers Code only.
    other->IndexDefs()->Add(QStringLiteral("ixCode"), QStringLiteral("Code"), {ixUnique});
    other->Open();
    // other already holds code 3 under the name mine, so appending t's codes 1,2,3,4 runs into the
    // index at the third record.
    other->AppendRecord({Variant(3), Variant("mine"), Variant::Null()});
    // The error text names the field and the quoted value, with its parts separated by carriage
    // returns.
    EXPECT_EQ(ErrorOf([&] { other->LoadFromMemTableEh(t, 0, lmAppend, {}); }),
              QStringLiteral("Unique key violation \r FieldNames: Code\r Value: \"3\""));
    // The listing is in record order: the record that was already there comes first, then 1 and 2
    // appended before the refusal; 4 is never reached.
    EXPECT_EQ(Codes(other), QStringLiteral("3,1,2"));
    other->First();
    EXPECT_TRUE(other->Locate("Code", Variant(3), {}));
    EXPECT_EQ(other->FieldByName("Name")->AsString(), QStringLiteral("mine"));
}

// ---------------------------------------------------------------- into datasets

TEST_F(FilesTest, SaveToDataSetCopiesCommonFieldsOnly)
{
    OpenWith(3);
    const auto destOwner = CreateUnique<TArrayDataSet>(nullptr);
    TArrayDataSet& dest = *destOwner;
    // dest shares only Name with t; Other has no counterpart in t and stays Null in every row.
    dest.FieldDefs()->Add("Name", ftString, 40);
    dest.FieldDefs()->Add("Other", ftInteger);
    t->SetRecNo(2);
    // A count of 0 writes all three records from the first even with the cursor on record 2, which
    // is why row 1 holds n2.
    EXPECT_EQ(t->SaveToDataSet(&dest, 0), 3);
    ASSERT_EQ(dest.RowCount(), 3);
    EXPECT_EQ(VarToStr(dest.Row(1)[0]), "n2");
    EXPECT_TRUE(dest.Row(1)[1].IsNull());
    t->SetRecNo(3);
    // A count of 5 from record 3 finds only one record left, so one row is added, making four.
    EXPECT_EQ(t->SaveToDataSet(&dest, 5), 1);
    EXPECT_EQ(dest.RowCount(), 4);
    // Saving t into itself writes nothing and returns 0.
    EXPECT_EQ(t->SaveToDataSet(t, 0), 0);
}

TEST_F(FilesTest, CopyStructureDropsTypesTheStoreCannotHold)
{
    const auto srcOwner = CreateUnique<TArrayDataSet>(nullptr);
    TArrayDataSet& src = *srcOwner;
    // Of the five source definitions, the cursor, nested dataset and stream types are dropped.
    // Code and Big are kept in their source order, and CreateDataSet then makes exactly those two
    // fields.
    src.FieldDefs()->Add("Code", ftInteger);
    src.FieldDefs()->Add("Cur", ftCursor);
    src.FieldDefs()->Add("Nested", ftDataSet);
    src.FieldDefs()->Add("Big", ftLargeint);
    src.FieldDefs()->Add("Stream", ftStream);
    t->CopyStructure(&src);
    QStringList names;
    for (int i = 0; i < t->FieldDefs()->Count(); ++i)
        names << t->FieldDefs()->Items(i)->Name();
    EXPECT_EQ(names.join(u','), "Code,Big");
    t->CreateDataSet();
    EXPECT_EQ(t->FieldCount(), 2);
}

// Persistent fields decide the structure over definitions left by an earlier open, and a field
// the store cannot hold is refused before anything changes.
TEST_F(FilesTest, CreateDataSetBuildsFromTheFieldsAndRefusesATypeTheStoreCannotHold)
{
    auto* x = Create<TMemTableEh>(&owner);
    // Gives a new field its name and attaches it to x, which makes it a persistent field of x; the
    // field itself is returned so a setter can follow.
    auto add = [&](TField* f, const char* name) {
        f->SetFieldName(name);
        f->SetDataSet(x);
        return f;
    };
    // Code is an autoincrement integer, and Name a text field of size 10.
    add(Create<TIntegerField>(x), "Code")->SetAutoGenerateValue(arAutoInc);
    static_cast<TStringField*>(add(Create<TStringField>(x), "Name"))->SetSize(10);
    // The first CreateDataSet builds the store from Code and Name and one record is added. After
    // closing, Note is attached, and the second CreateDataSet builds three fields and drops the
    // earlier record.
    x->CreateDataSet();
    x->AppendRecord({Variant::Null(), Variant("a")});
    x->Close();
    static_cast<TStringField*>(add(Create<TStringField>(x), "Note"))->SetSize(20);
    x->CreateDataSet();
    EXPECT_EQ(x->RecordsStore()->DataStruct()->Count(), 3);
    EXPECT_EQ(x->RecordCount(), 0);
    // The autoincrement setting of the persistent Code field must reach the store's first data
    // field.
    EXPECT_TRUE(x->RecordsStore()->DataStruct()->DataFields(0)->GetAutoIncrement());
    x->AppendRecord({Variant::Null(), Variant("b"), Variant("c")});
    EXPECT_EQ(x->FieldByName("Note")->AsString(), "c");
    x->Close();

    // A TSingleField has no type in the store. The error names the field by its display label, not
    // its field name. The failed call leaves x closed with the three-field structure and the one
    // record appended before.
    add(Create<TSingleField>(x), "Weight")->SetDisplayLabel(QStringLiteral("Вес"));
    EXPECT_EQ(ErrorOf([&] { x->CreateDataSet(); }), QStringLiteral("Field 'Вес' is of an unknown type"));
    EXPECT_FALSE(x->Active());
    EXPECT_EQ(x->RecordsStore()->DataStruct()->Count(), 3);
    EXPECT_EQ(x->RecordsStore()->RecordsList()->Count(), 1);
}

TEST_F(FilesTest, EmptyTableEmptiesAnOpenTableOnly)
{
    OpenWith(3);
    // On a closed table EmptyTable does nothing, so reopening still shows the three records.
    t->Close();
    t->EmptyTable();
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    // On an open table it removes every record and leaves the cursor at Eof.
    t->EmptyTable();
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
}

// ---------------------------------------------------------------- files

TEST_F(FilesTest, FilesRoundTripInBothFormsAndKeepTheOpenState)
{
    OpenWith(3);
    // The fourth name has Cyrillic letters and guillemets, which both file forms must carry
    // unchanged; its Amount is never given.
    t->AppendRecord({Variant(4), Variant("ООО «Ромашка»"), Variant::Null()});
    for (TDfmStreamFormatEh format : {dfmBinaryEh, dfmTextEh}) {
        const QString path = Path(format == dfmTextEh ? "t.txt" : "t.bin");
        t->SaveToFile(path, format);
        const QByteArray bytes = ReadAll(path);
        // Only the binary form starts with the TPF0 signature; the text form has to contain the
        // object line for the store instead.
        EXPECT_EQ(bytes.startsWith("TPF0"), format == dfmBinaryEh);
        if (format == dfmTextEh) {
            EXPECT_TRUE(QString::fromUtf8(bytes).contains("object MemTableData: TMemTableDataEh"));
        }

        other->Close();
        // Loading into a closed table reads the records but leaves the table closed; loading into
        // an open one leaves it open.
        other->LoadFromFile(path);
        EXPECT_FALSE(other->Active());
        other->Open();
        other->LoadFromFile(path);
        EXPECT_TRUE(other->Active());
        EXPECT_EQ(Codes(other), "1,2,3,4");
        other->Last();
        EXPECT_EQ(other->FieldByName("Name")->AsString(), "ООО «Ромашка»");
        // Amount was never given for record 4, and it must come back Null rather than as zero.
        EXPECT_TRUE(other->FieldByName("Amount")->IsNull());
    }
}

// A table that shows another table's records reads a file into its own records and shows them;
// the other table keeps its records and stays open.
TEST_F(FilesTest, LoadFromFileIntoATableShowingAnotherTablesRecords)
{
    OpenWith(2);
    t->SaveToFile(Path("two.bin"), dfmBinaryEh);
    auto* shown = Create<TMemTableEh>(&owner);
    AddStoreFields(shown->RecordsStore()->DataStruct());
    shown->Open();
    shown->AppendRecord({Variant(7), Variant("g"), Variant::Null()});
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "closed");
        // Each pass first points other at shown's records and then sets other open or closed. The
        // load cuts that link (ExternalMemData back to null), keeps other's active state and gives
        // other its own store. So rows appended to shown later never appear in other.
        other->SetExternalMemData(shown);
        other->SetActive(open);
        other->LoadFromFile(Path("two.bin"));
        EXPECT_EQ(other->ExternalMemData(), nullptr);
        EXPECT_EQ(other->Active(), open);
        EXPECT_TRUE(shown->Active());
        EXPECT_EQ(Codes(shown), "7");
        other->Open();
        EXPECT_EQ(Codes(other), "1,2");
        EXPECT_NE(other->RecordsStore(), shown->RecordsStore());
        shown->AppendRecord({Variant(8), Variant("h"), Variant::Null()});
        EXPECT_EQ(Codes(other), "1,2");
        // The record with code 8 is removed, so the next pass starts again from shown holding only
        // 7.
        shown->Last();
        shown->Delete();
    }
}

TEST_F(FilesTest, TextFileWithByteOrderMarkIsReadAsText)
{
    OpenWith(2);
    t->SaveToFile(Path("t.txt"), dfmTextEh);
    // The three UTF-8 byte order mark bytes are put before a valid text file; the load must still
    // recognise it as the text form.
    WriteAll(Path("bom.txt"), "\xEF\xBB\xBF" + ReadAll(Path("t.txt")));
    other->LoadFromFile(Path("bom.txt"));
    other->Open();
    EXPECT_EQ(Codes(other), "1,2");
}

TEST_F(FilesTest, BadFilesRaiseAndLeaveTheTableAsItWas)
{
    OpenWith(2);
    t->SaveToFile(Path("good.bin"), dfmBinaryEh);
    t->SaveToFile(Path("good.txt"), dfmTextEh);
    const QByteArray bin = ReadAll(Path("good.bin"));
    QString text = QString::fromUtf8(ReadAll(Path("good.txt")));
    // The newer-layout case adds a property after this size line, so the test stops here if the
    // text does not contain it.
    ASSERT_TRUE(text.contains("Size = 40"));

    // Each case gives the bytes and a part the error must contain; an empty part only requires
    // some error. The cases cover cutting the tail of either form, a binary signature on a text
    // body, an unknown property or field class, an extra value after n1 that has no field, and
    // both forms of a store without structure.
    struct Case { const char* what; QByteArray bytes; const char* error; } cases[] = {
        {"empty", QByteArray(), "Invalid stream format."},
        {"other bytes", QByteArray("PK\x03\x04 a zip archive"), "Invalid stream format."},
        {"truncated binary", bin.left(bin.size() - 7), ""},
        {"truncated text", text.left(text.size() - 20).toUtf8(), ""},
        {"binary signature, text body", "TPF0" + text.toUtf8(), ""},
        {"property of a newer layout", QString(text).replace("Size = 40", "Size = 40\n      Collation = 'ru'").toUtf8(),
         "Collation"},
        {"field class of a newer layout",
         QString::fromUtf8(ReadAll(Path("good.txt"))).replace("TMTStringDataFieldEh", "TMTGeoDataFieldEh").toUtf8(),
         "TMTGeoDataFieldEh"},
        {"more values than fields",
         QString::fromUtf8(ReadAll(Path("good.txt"))).replace("'n1'", "'n1'\n          7").toUtf8(), ""},
        {"no structure", NoStructure(), "MemTable doesn't have data."},
        {"no structure, text", "object MemTableData: TMemTableDataEh\nend\n", "MemTable doesn't have data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(Path("bad"), c.bytes);
        // Every case must raise. Afterwards t is still open with its two records and three
        // structure fields, however far into the file the read got before failing.
        const QString err = ErrorOf([&] { t->LoadFromFile(Path("bad")); });
        EXPECT_NE(err, "<no error>");
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.error))) << err.toStdString();
        EXPECT_TRUE(t->Active());
        EXPECT_EQ(Codes(t), "1,2");
        EXPECT_EQ(t->RecordsStore()->DataStruct()->Count(), 3);
    }
    // A path with no file behind it also raises and leaves the records alone.
    EXPECT_NE(ErrorOf([&] { t->LoadFromFile(Path("missing")); }), "<no error>");
    EXPECT_EQ(Codes(t), "1,2");
}

// A table file whose dates lie outside 01.01.0001 to 31.12.9999 (or are no numbers) is refused
// as a whole; the dates within the range are read as they were written.
TEST_F(FilesTest, DatesOutsideThePlatformsRangeRefuseTheFile)
{
    // When is added to the store before opening, so each appended record carries a fourth value
    // for it.
    auto* when = t->RecordsStore()->DataStruct()->CreateField<TMTDateTimeDataFieldEh>();
    when->SetFieldName("When");
    t->Open();
    t->AppendRecord({Variant(1), Variant("a"), Variant::Null(), Variant::FromDate(EncodeDate(2024, 2, 9))});
    // Noon of 31.12.9999 and 01.01.0001 lie on the two edges of the allowed range, and both must
    // be written and read back.
    t->AppendRecord({Variant(2), Variant("b"), Variant::Null(), Variant::FromDate(EncodeDate(9999, 12, 31) + 0.5)});
    t->AppendRecord({Variant(3), Variant("c"), Variant::Null(), Variant::FromDate(EncodeDate(1, 1, 1))});
    t->SaveToFile(Path("dates.txt"), dfmTextEh);
    const QString text = QString::fromUtf8(ReadAll(Path("dates.txt")));
    other->LoadFromFile(Path("dates.txt"));
    other->Open();
    other->Last();
    // The last record, the earliest date, reads back as the same text DateTimeToStr gives for it.
    EXPECT_EQ(other->FieldByName("When")->AsString(), DateTimeToStr(EncodeDate(1, 1, 1)));

    // the stored text of the first date, replaced by each bad value
    const QString first = QString::number(EncodeDate(2024, 2, 9), 'g', 17);
    // The text form writes a date as its number with 17 significant digits followed by d. The
    // assertion makes sure that spelling is present before it is replaced.
    ASSERT_TRUE(text.contains(first + u'd')) << text.toStdString();
    // Each bad value in turn replaces the first record's date. Whichever it is, the whole file is
    // refused with the range message, and other keeps the three records it loaded before.
    for (const char* bad : {"1E308d", "-1E308d", "2958466d", "-700000d", "2147483648d"}) {
        SCOPED_TRACE(bad);
        WriteAll(Path("bad.txt"), QString(text).replace(first + u'd', QString::fromLatin1(bad)).toUtf8());
        const QString err = ErrorOf([&] { other->LoadFromFile(Path("bad.txt")); });
        EXPECT_TRUE(err.contains(QStringLiteral("is not a valid value for field 'When'. The allowed range is 01.01.0001 to 31.12.9999")))
            << err.toStdString();
        EXPECT_TRUE(other->Active());
        EXPECT_EQ(Codes(other), "1,2,3");
    }
}

// DOV_FUZZ_ROUNDS raises the number of damaged files (run so under the sanitizer build).
TEST_F(FilesTest, RandomlyDamagedFilesLeaveTheTableOnFailure)
{
    OpenWith(30);
    t->SaveToFile(Path("good.bin"), dfmBinaryEh);
    t->SaveToFile(Path("good.txt"), dfmTextEh);
    // other is loaded once from the good file, so its store is the baseline that each failed read
    // is compared against.
    other->LoadFromFile(Path("good.bin"));
    const QByteArray forms[] = {ReadAll(Path("good.bin")), ReadAll(Path("good.txt"))};
    // A positive value in the environment variable replaces the default of 200 rounds.
    const int rounds = qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") > 0 ? qEnvironmentVariableIntValue("DOV_FUZZ_ROUNDS") : 200;
    // A fixed seed makes the damaged files the same on every run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(11);
    for (int round = 0; round < rounds; ++round) {
        // Even rounds damage the binary form and odd rounds the text form.
        QByteArray bad = forms[round % 2];
        // Positions start at 4, so the first four bytes (the binary signature) are never touched.
        // Each call draws a new position, so one round may damage several places.
        const auto at = [&] { return 4 + int(rng() % unsigned(bad.size() - 4)); };
        // Two draws out of four change bytes, one cuts the file short, and one inserts a run of 1
        // to 4 equal bytes.
        switch (rng() % 4) {
        case 0: case 1:   // bytes changed
            for (int k = 0; k < 1 + int(rng() % 3); ++k)
                bad[at()] = char(rng());
            break;
        case 2:           // cut short
            bad.truncate(at());
            break;
        default:          // bytes slipped in
            bad.insert(at(), QByteArray(1 + int(rng() % 4), char(rng())));
            break;
        }
        WriteAll(Path("bad"), bad);
        // Without checksums a damaged file may still read (a string whose length swallows the
        // values after it); what must never happen is a failed read leaving the table changed.
        const int before = other->RecordsStore()->RecordsList()->Count();
        const int fields = other->RecordsStore()->DataStruct()->Count();
        // A read that succeeds may replace other's contents and is not checked. Only a failed read
        // is compared with the counts taken just before it.
        try {
            other->LoadFromFile(Path("bad"));
        } catch (const Exception&) {
            EXPECT_EQ(other->RecordsStore()->RecordsList()->Count(), before) << round;
            EXPECT_EQ(other->RecordsStore()->DataStruct()->Count(), fields) << round;
        }
    }
}

TEST_F(FilesTest, FailedSaveKeepsTheFileThatWasThere)
{
    OpenWith(2);
    // Saved without a format argument, so whatever form the default gives.
    t->SaveToFile(Path("t.bin"));
    const QByteArray before = ReadAll(Path("t.bin"));
    // other gets a single variant field. Its second record holds a variant array, and the save
    // raises on it.
    auto* any = other->RecordsStore()->DataStruct()->CreateField<TMTVariantDataFieldEh>();
    any->SetFieldName("Any");
    other->Open();
    other->AppendRecord({Variant(1)});
    other->AppendRecord({VarArrayOf({Variant(1), Variant(2)})});
    EXPECT_THROW(other->SaveToFile(Path("t.bin")), Exception);
    // After the failed save, the file written before must be the same byte for byte. The directory
    // must hold nothing else, so no partial or temporary file is left behind.
    EXPECT_EQ(ReadAll(Path("t.bin")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.bin"});
}

// ---------------------------------------------------------------- the store with the form

TEST_F(FilesTest, StoreTravelsWithTheFormOnlyWithoutADriver)
{
    OpenWith(2);
    t->SetName("Invoices");
    // Written as form text, a table with no data driver carries its store with it, record values
    // included.
    const QString form = ComponentToText(t);
    EXPECT_TRUE(form.contains("object MemTableData: TMemTableDataEh")) << form.toStdString();
    EXPECT_TRUE(form.contains("'n2'")) << form.toStdString();

    auto* copy = Create<TMemTableEh>(&owner);
    // Reading that text into a new table gives an open table with both records.
    ReadComponentRes(form.toUtf8(), copy);
    EXPECT_TRUE(copy->Active());
    EXPECT_EQ(Codes(copy), "1,2");

    auto* drv = Create<TDataSetDriverEh>(&owner);
    t->Close();
    // Once a data driver is set, the store is left out of the form text.
    t->SetDataDriver(drv);
    EXPECT_FALSE(ComponentToText(t).contains("MemTableData"));
    // mtoPersistentStructEh brings back the structure alone, still without any record value.
    t->SetOptions({mtoPersistentStructEh});
    const QString structOnly = ComponentToText(t);
    EXPECT_TRUE(structOnly.contains("object DataStruct")) << structOnly.toStdString();
    EXPECT_FALSE(structOnly.contains("'n2'"));
}

// Definitions kept with the form (StoreDefs, turned on by any change of them) build the table
// created from the read form, its unique key included; with StoreDefs off the form holds none.
TEST_F(FilesTest, StoredDefinitionsComeBackWithTheFormAndBuildTheTable)
{
    auto* defs = Create<TMemTableEh>(&owner);
    defs->SetName("Signers");
    // Adding field and index definitions turns StoreDefs on by itself, which the assertion checks
    // before the form is written.
    defs->FieldDefs()->Add("Code", ftInteger);
    defs->FieldDefs()->Add("Name", ftString, 20);
    defs->IndexDefs()->Add("pk", "Code", {ixPrimary, ixUnique});
    ASSERT_TRUE(defs->StoreDefs());
    const QString form = ComponentToText(defs);

    auto* copy = Create<TMemTableEh>(&owner);
    ReadComponentRes(form.toUtf8(), copy);
    // The copy reads StoreDefs and the definitions back from the text. CreateDataSet then builds
    // two fields from them: Code as an integer and Name of size 20.
    EXPECT_TRUE(copy->StoreDefs()) << form.toStdString();
    copy->CreateDataSet();
    ASSERT_EQ(copy->FieldCount(), 2) << form.toStdString();
    EXPECT_EQ(copy->Fields()->Fields(0)->FieldName(), "Code");
    EXPECT_EQ(copy->Fields()->Fields(0)->DataType(), ftInteger);
    EXPECT_EQ(copy->Fields()->Fields(1)->Size(), 20);
    // The primary index marks Code as a key field, and its unique option makes a second record
    // with code 1 raise, leaving one record.
    EXPECT_TRUE(copy->FieldByName("Code")->ProviderFlags().Contains(pfInKey));
    copy->AppendRecord({Variant(1), Variant(QStringLiteral("Иванов"))});
    EXPECT_THROW(copy->AppendRecord({Variant(1), Variant(QStringLiteral("Петров"))}), Exception);
    EXPECT_EQ(copy->RecordCount(), 1);

    // With StoreDefs off, the form text has no Defs collection at all.
    defs->SetStoreDefs(false);
    EXPECT_FALSE(ComponentToText(defs).contains(QStringLiteral("Defs = <")));
}

TEST_F(FilesTest, PrimaryIndexMarksTheDefaultKeyFields)
{
    // The index names its field in lower case, which still matches Code. Only Code is marked as a
    // key field; Name is not.
    t->IndexDefs()->Add("pk", "code", {ixPrimary});
    t->Open();
    EXPECT_TRUE(t->FieldByName("Code")->ProviderFlags().Contains(pfInKey));
    EXPECT_FALSE(t->FieldByName("Name")->ProviderFlags().Contains(pfInKey));
}

// ---------------------------------------------------------------- copies of the structure

// A variant field's and an interface field's subtype, and the size of a byte field, come through
// every route that copies a structure field by field.
TEST_F(FilesTest, EveryCopyOfTheStructureKeepsEachFieldsSubtypeAndSize)
{
    TMTDataStructEh* ds = t->RecordsStore()->DataStruct();
    // Three fields whose details are easy to lose in a copy: variable bytes of size 40, fixed
    // bytes of size 16, and an IDispatch interface field.
    auto* varBytes = ds->CreateField<TMTVariantDataFieldEh>();
    varBytes->SetVariantDataType(fdtVarBytes);
    varBytes->SetFieldName("Raw");
    varBytes->SetSize(40);
    auto* bytes = ds->CreateField<TMTVariantDataFieldEh>();
    bytes->SetVariantDataType(fdtBytes);
    bytes->SetFieldName("Fixed");
    bytes->SetSize(16);
    auto* dispatch = ds->CreateField<TMTInterfaceDataFieldEh>();
    dispatch->SetInterfaceDataType(fdtIDispatchEh);
    dispatch->SetFieldName("Disp");
    // What each field of a structure is: class, data type, size.
    auto kinds = [](TMTDataStructEh* s) {
        QStringList k;
        for (int i = 0; i < s->Count(); ++i) {
            TMTDataFieldEh* f = s->GetDataField(i);
            k << QStringLiteral("%1 %2 %3 %4").arg(f->GetFieldName(), f->ClassName(), FieldTypeName(f->DataType()))
                     .arg(f->GetSize());
        }
        return k.join(u'\n');
    };
    const QString want = kinds(ds);
    ASSERT_TRUE(want.contains("Raw TMTVariantDataFieldEh VarBytes 40")) << want.toStdString();

    // GetCopy returns a new structure, which the unique pointer deletes at the end of the test.
    std::unique_ptr<TMTDataStructEh> copy(ds->GetCopy());
    EXPECT_EQ(kinds(copy.get()), want) << "GetCopy";

    // A restructure handed straight back with no change in between must leave each field's line as
    // it was.
    TMTDataStructEh* next = ds->BeginRestructure();
    ds->EndRestructure(next, true);
    EXPECT_EQ(kinds(ds), want) << "a restructure that changes nothing";

    // Each file form, and after it a load from another table, must rebuild the same lines in
    // other.
    for (TDfmStreamFormatEh format : {dfmBinaryEh, dfmTextEh}) {
        const QString path = Path(format == dfmTextEh ? "t.txt" : "t.bin");
        t->SaveToFile(path, format);
        other->LoadFromFile(path);
        EXPECT_EQ(kinds(other->RecordsStore()->DataStruct()), want) << "a table file, text " << (format == dfmTextEh);
    }

    other->LoadFromMemTableEh(t, 0, lmCopy, {});
    EXPECT_EQ(kinds(other->RecordsStore()->DataStruct()), want) << "LoadFromMemTableEh";

    // The store alone is written to a memory stream, which is rewound and read into a new store
    // that has no owner.
    TMemoryStream ms;
    t->RecordsStore()->SaveToStream(&ms);
    ms.SetPosition(0);
    auto read = CreateUnique<TMemTableDataEh>(nullptr);
    read->LoadFromStream(&ms);
    EXPECT_EQ(kinds(read->DataStruct()), want) << "LoadFromStream";
}
