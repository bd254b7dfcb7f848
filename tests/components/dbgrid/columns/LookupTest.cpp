// Lookup texts of a column: cached per row of an in-memory table, read directly otherwise.
#include "ColumnsFixtures.h"

#include "support/QStringPrint.h"

#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <map>
#include <tuple>

using namespace testsupport;

namespace {

// Kind -> caption: "A" first, "B" second.
TMemTableEh* MakeKinds(TComponent* Owner)
{
    // The table belongs to Owner, and its records go in as A then B, so First() on it reaches A;
    // the edit case of the lookup test depends on that order.
    auto* kinds = Create<TMemTableEh>(Owner);
    kinds->SetName(QStringLiteral("Kinds"));
    kinds->FieldDefs()->Add(QStringLiteral("K"), ftString, 5);
    kinds->FieldDefs()->Add(QStringLiteral("Caption"), ftString, 20);
    // The data set is created from the field definitions before any Append, since rows can only be
    // added once the fields exist.
    kinds->CreateDataSet();
    for (auto [k, caption] : {std::pair{"A", "Первый"}, std::pair{"B", "Второй"}}) {
        kinds->Append();
        kinds->FieldByName(QStringLiteral("K"))->SetAsString(QString::fromUtf8(k));
        kinds->FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromUtf8(caption));
        kinds->Post();
    }
    return kinds;
}

// These four settings together make the column's lookup active; the SetUp below asserts
// LookupActive right after this call.
void SetUpLookup(TColumnEh* Col, TDataSet* Kinds)
{
    Col->LookupParams()->SetKeyFieldNames(QStringLiteral("Kind"));
    Col->LookupParams()->SetLookupDataSet(Kinds);
    Col->LookupParams()->SetLookupKeyFieldNames(QStringLiteral("K"));
    Col->LookupParams()->SetLookupDisplayFieldName(QStringLiteral("Caption"));
}

// Display texts of every row, read without moving the cursor where the table allows it.
template <class F> QStringList Texts(F* Fixture, TColumnEh* Col)
{
    QStringList texts;
    TDataSet* ds = Fixture->DataSet();
    // With an in-memory table, each InstantReadEnter(row) makes the column read that row's values
    // until the paired InstantReadLeave, so the grid's current record stays where it was.
    if (auto* mt = dynamic_cast<IMemTableEh*>(ds)) {
        for (int row = 0; row < mt->InstantReadRowCount(); ++row) {
            mt->InstantReadEnter(row);
            texts << Col->DisplayText();
            mt->InstantReadLeave();
        }
        return texts;
    }
    // Other data sets are walked with First/Next, which leaves the cursor at the end.
    for (ds->First(); !ds->Eof(); ds->Next())
        texts << Col->DisplayText();
    return texts;
}

}  // namespace

// A typed fixture: each test runs once over every data regime in Regimes, with the column of field
// Kind given a lookup into the Kinds list.
template <class Base> class LookupColumn : public Base {
public:
    void SetUp() override
    {
        Base::SetUp();
        // Columns are made for every field, so the search below can find the Kind column; if more
        // than one matched, the last one would win.
        this->grid->Cols()->AddAllColumns(true);
        kind = nullptr;
        for (int i = 0; i < this->grid->Cols()->Count(); ++i)
            if (this->grid->Cols()->Items(i)->FieldName() == QStringLiteral("Kind"))
                kind = this->grid->Cols()->Items(i);
        // The assertion stops SetUp before a null column reaches SetUpLookup.
        ASSERT_NE(kind, nullptr);
        SetUpLookup(kind, MakeKinds(this->form.get()));
        ASSERT_TRUE(kind->LookupParams()->LookupActive());
    }
    TColumnEh* kind = nullptr;
};

using Regimes = ::testing::Types<DBGridOverMemTableOf<TColumnsProbeGridEh>, DBGridOverAdoQueryOf<TColumnsProbeGridEh>>;
TYPED_TEST_SUITE(LookupColumn, Regimes);

TYPED_TEST(LookupColumn, ShowsLookedUpTextsInBothRegimes)
{
    // The fixture's rows carry the keys A, B, A, so the texts are the captions of A, B, A in row
    // order.
    EXPECT_EQ(Texts(this, this->kind), (QStringList{QStringLiteral("Первый"), QStringLiteral("Второй"),
                                                   QStringLiteral("Первый")}));
    // Only the in-memory regime keeps looked-up values per row; over the query each text is read
    // directly.
    EXPECT_EQ(this->kind->LookupParams()->LookupValuesCached(), TypeParam::HasMemTable);
    // Alignment follows the display field of the lookup.
    EXPECT_EQ(this->kind->Alignment(), taLeftJustify);
}

TYPED_TEST(LookupColumn, SpecialRowStandsForItsValueAndMissingKeys)
{
    // The special row shows "Все" for the key B, and the first record's key becomes Z, which the
    // list does not hold.
    TSpecRowEh* spec = this->kind->DropDownSpecRow();
    spec->SetCellsText(QStringLiteral("Все"));
    spec->SetValue(Variant(QStringLiteral("B")));
    spec->SetVisible(true);
    spec->SetShowIfNotInKeyList(false);
    TDataSet* ds = this->DataSet();
    ds->First();
    ds->Edit();
    ds->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("Z"));
    ds->Post();
    // With ShowIfNotInKeyList off, the missing key Z shows an empty text, and only B, the special
    // row's own value, shows "Все".
    EXPECT_EQ(Texts(this, this->kind),
              (QStringList{QString(), QStringLiteral("Все"), QStringLiteral("Первый")}));
    spec->SetShowIfNotInKeyList(true);
    // Once it is switched on, the missing key Z also shows the special row's text.
    EXPECT_EQ(Texts(this, this->kind),
              (QStringList{QStringLiteral("Все"), QStringLiteral("Все"), QStringLiteral("Первый")}));
}

// Only the in-memory regime; Cache() gives direct access to the per-row vector of looked-up
// values, so a test can plant or check entries.
class LookupCache : public LookupColumn<DBGridOverMemTableOf<TColumnsProbeGridEh>> {
public:
    std::vector<Variant>& Cache() { return kind->LookupParams()->FLookupValues; }
    TColumnEh* NameColumn() const
    {
        for (int i = 0; i < grid->Cols()->Count(); ++i)
            if (grid->Cols()->Items(i)->FieldName() == QStringLiteral("Name"))
                return grid->Cols()->Items(i);
        return nullptr;
    }
};

TEST_F(LookupCache, FilledOnReadAndKeptInStepWithRowEvents)
{
    // Reading every row fills the cache with one entry per row.
    Texts(this, kind);
    ASSERT_EQ(Cache().size(), 3u);
    EXPECT_EQ(Cache()[1].AsString(), QStringLiteral("Второй"));

    // A stale entry shows until the row event refreshes it.
    Cache()[1] = Variant(QStringLiteral("stale"));
    EXPECT_EQ(Texts(this, kind)[1], QStringLiteral("stale"));
    kind->UpdateLookupValuesCache(1, mtRowChangedEh);
    EXPECT_EQ(Texts(this, kind)[1], QStringLiteral("Второй"));

    // Only the cache is told of these events; the table still holds its three rows. A deletion at
    // 0 shifts the later entries down, so entry 0 now holds B's text.
    kind->UpdateLookupValuesCache(0, mtRowDeletedEh);
    EXPECT_EQ(Cache().size(), 2u);
    EXPECT_EQ(Cache()[0].AsString(), QStringLiteral("Второй"));
    kind->UpdateLookupValuesCache(2, mtRowInsertedEh);
    EXPECT_EQ(Cache().size(), 3u);
    // A change of the whole view keeps the size but empties the entries, so each is looked up
    // again on its next read.
    kind->UpdateLookupValuesCache(-1, mtViewDataChangedEh);
    ASSERT_EQ(Cache().size(), 3u);
    EXPECT_TRUE(Cache()[0].IsEmpty());
}

TEST_F(LookupCache, RowsAddedOrRemovedBehindTheCacheStillShowTheirTexts)
{
    // The cache is filled for three rows, then one row is added and two are deleted behind it; the
    // remaining records Бета (B) and Гамма (A) must still show their own captions.
    Texts(this, kind);
    AddDBGridRow(table, 4, QStringLiteral("Дельта"), Variant(1.0), QStringLiteral("B"));
    table->Last();
    table->Delete();
    table->First();
    table->Delete();
    EXPECT_EQ(Texts(this, kind), (QStringList{QStringLiteral("Второй"), QStringLiteral("Первый")}));
}

TEST_F(LookupCache, EditingTheKeyRecomputesTheCurrentRow)
{
    Texts(this, kind);
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
    // Notifying the column of the changed Kind field recomputes the current row while it is still
    // being edited.
    kind->RecordChanged(table->FieldByName(QStringLiteral("Kind")));
    EXPECT_EQ(Texts(this, kind)[0], QStringLiteral("Второй"));
    table->Cancel();
    // Cancel puts the key A back, and the text follows it.
    EXPECT_EQ(Texts(this, kind)[0], QStringLiteral("Первый"));
}

namespace {

// Lookup text each painted data row shows, by the record's name shown in the same row.
std::map<QString, QString> PaintedLookups(TDBGridEh* Grid, TColumnEh* Lookup, TColumnEh* Name)
{
    // Row numbers within the data area link the Name text and the lookup text that were painted in
    // the same row; a row where the lookup column was not painted gets an empty text from
    // operator[].
    std::map<int, QString> names, lookups;
    Grid->OnAdvDrawDataCell = [&](TCustomDBGridEh*, TGridCoord, TGridCoord AreaCell, TColumnEh* Column,
                                  const TRect&, TColCellParamsEh* Params, bool&) {
        if (Column == Name)
            names[AreaCell.Y] = Params->FText;
        else if (Column == Lookup)
            lookups[AreaCell.Y] = Params->FText;
    };
    // Invalidating and then grabbing the widget makes the grid paint every visible row through the
    // handler.
    Grid->Invalidate();
    PumpDBGrid();
    Grid->Widget()->grab();
    // The handler captures the local maps by reference, so it is removed before they go out of
    // scope.
    Grid->OnAdvDrawDataCell = nullptr;
    std::map<QString, QString> shown;
    for (const auto& [row, name] : names)
        shown[name] = lookups[row];
    return shown;
}

}  // namespace

// A sorted table moves a record whose key was edited; every row keeps the text of its own record.
TEST_F(LookupCache, RowMovedBySortedKeyEditKeepsEachRecordsText)
{
    TColumnEh* name = NameColumn();
    ASSERT_NE(name, nullptr);
    const QString first = QStringLiteral("Первый"), second = QStringLiteral("Второй");
    struct Case {
        const char* what;
        const char* sortOrder;
        const char* record;
        const char* newKind;
        std::map<QString, QString> expected;
    } cases[] = {
        {"down", "Kind", "Альфа", "B",
         {{QStringLiteral("Альфа"), second}, {QStringLiteral("Бета"), second}, {QStringLiteral("Гамма"), first}}},
        {"up", "Kind DESC", "Гамма", "B",
         {{QStringLiteral("Альфа"), first}, {QStringLiteral("Бета"), second}, {QStringLiteral("Гамма"), second}}},
    };
    // In case "down", sorting by Kind gives Альфа, Гамма, Бета, and Альфа turning B moves it to
    // the end. In case "up", sorting by Kind DESC gives Бета, Альфа, Гамма, and Гамма turning B
    // moves it to the top. Each row must then show its own record's text, not the one cached for
    // its old position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table->SetSortOrder(QString::fromUtf8(c.sortOrder));
        table->First();
        PumpDBGrid();
        // Every row's text is cached before the edit.
        PaintedLookups(grid, kind, name);
        ASSERT_TRUE(table->Locate(QStringLiteral("Name"), Variant(QString::fromUtf8(c.record)), {}));
        table->Edit();
        table->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromUtf8(c.newKind));
        table->Post();
        EXPECT_EQ(PaintedLookups(grid, kind, name), c.expected);
        // Back to the fixture's keys for the next case.
        table->SetSortOrder(QString());
        for (auto [rec, k] : {std::pair{"Альфа", "A"}, std::pair{"Бета", "B"}, std::pair{"Гамма", "A"}}) {
            ASSERT_TRUE(table->Locate(QStringLiteral("Name"), Variant(QString::fromUtf8(rec)), {}));
            table->Edit();
            table->FieldByName(QStringLiteral("Kind"))->SetAsString(QString::fromUtf8(k));
            table->Post();
        }
    }
}

// A record changed through another table over the same data, away from the grid's cursor, shows
// its own new text, not the current record's.
TEST_F(LookupCache, RecordChangedAwayFromTheCursorShowsItsOwnText)
{
    TColumnEh* name = NameColumn();
    ASSERT_NE(name, nullptr);
    auto* other = Create<TMemTableEh>(form.get());
    // The second table works over the table's data with a cursor of its own.
    other->SetExternalMemData(table);
    other->Open();
    table->First();
    // The paint fills the cache while the grid's cursor stays on Альфа.
    PaintedLookups(grid, kind, name);
    ASSERT_TRUE(other->Locate(QStringLiteral("Name"), Variant(QStringLiteral("Гамма")), {}));
    other->Edit();
    other->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("B"));
    other->Post();
    // The grid's cursor has not moved, so the cached entry that must change belongs to a row other
    // than the current one.
    ASSERT_EQ(table->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Альфа"));
    const std::map<QString, QString> expected{{QStringLiteral("Альфа"), QStringLiteral("Первый")},
                                              {QStringLiteral("Бета"), QStringLiteral("Второй")},
                                              {QStringLiteral("Гамма"), QStringLiteral("Второй")}};
    EXPECT_EQ(PaintedLookups(grid, kind, name), expected);
}

namespace {

// Kind -> two texts, by other keys than the fixture's list: "A" and "B" again, with "Short".
TMemTableEh* MakeOtherKinds(TComponent* Owner)
{
    // The list has no name, and its third key equals the fixture's first Name value, so it matches
    // only Альфа once the key field becomes Name.
    auto* kinds = Create<TMemTableEh>(Owner);
    kinds->FieldDefs()->Add(QStringLiteral("K"), ftString, 5);
    kinds->FieldDefs()->Add(QStringLiteral("Caption"), ftString, 20);
    kinds->FieldDefs()->Add(QStringLiteral("Short"), ftString, 5);
    kinds->CreateDataSet();
    for (auto [k, caption, brief] : {std::tuple{"A", "Приход", "пр"}, std::tuple{"B", "Расход", "рс"},
                                     std::tuple{"Альфа", "По имени", "им"}}) {
        kinds->Append();
        kinds->FieldByName(QStringLiteral("K"))->SetAsString(QString::fromUtf8(k));
        kinds->FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromUtf8(caption));
        kinds->FieldByName(QStringLiteral("Short"))->SetAsString(QString::fromUtf8(brief));
        kinds->Post();
    }
    return kinds;
}

}  // namespace

// Every change of what the column looks up reaches the texts the grid keeps per row: what the
// grid paints is what the lookup gives now.
TEST_F(LookupCache, PaintedTextsFollowEveryChangeOfTheLookup)
{
    TColumnEh* name = NameColumn();
    ASSERT_NE(name, nullptr);
    // The original list is kept, so each case can return the column to it.
    TDataSet* kinds = kind->LookupParams()->LookupDataSet();
    TMemTableEh* other = MakeOtherKinds(form.get());
    TDBLookupDataEh* lookup = kind->LookupParams();
    const QString alpha = QStringLiteral("Альфа"), beta = QStringLiteral("Бета"), gamma = QStringLiteral("Гамма");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::map<QString, QString> expected;
    } cases[] = {
        {"another open list", [&] { lookup->SetLookupDataSet(other); },
         {{alpha, QStringLiteral("Приход")}, {beta, QStringLiteral("Расход")}, {gamma, QStringLiteral("Приход")}}},
        {"another display field",
         [&] {
             // A paint with the new list caches its texts before the display field changes, so the
             // case checks that the second change also reaches the cache.
             lookup->SetLookupDataSet(other);
             PaintedLookups(grid, kind, name);
             lookup->SetLookupDisplayFieldName(QStringLiteral("Short"));
         },
         {{alpha, QStringLiteral("пр")}, {beta, QStringLiteral("рс")}, {gamma, QStringLiteral("пр")}}},
        {"another key field",
         [&] {
             lookup->SetLookupDataSet(other);
             PaintedLookups(grid, kind, name);
             // The keys now come from Name: only Альфа finds a record, and the other rows show
             // empty texts.
             lookup->SetKeyFieldNames(QStringLiteral("Name"));
         },
         {{alpha, QStringLiteral("По имени")}, {beta, QString()}, {gamma, QString()}}},
        {"the list's records changed and the cache refreshed",
         [&] {
             // The first record of the original list has key A, so the rows with key A, Альфа and
             // Гамма, show the new caption.
             kinds->First();
             kinds->Edit();
             kinds->FieldByName(QStringLiteral("Caption"))->SetAsString(QStringLiteral("Новый"));
             kinds->Post();
             lookup->RefreshLookupListCache();
         },
         {{alpha, QStringLiteral("Новый")}, {beta, QStringLiteral("Второй")}, {gamma, QStringLiteral("Новый")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The display field first: the list it was set on may lack it.
        lookup->SetLookupDisplayFieldName(QStringLiteral("Caption"));
        SetUpLookup(kind, kinds);
        ASSERT_TRUE(lookup->LookupActive());
        // Every row's text is kept before the change.
        PaintedLookups(grid, kind, name);
        c.change();
        EXPECT_EQ(PaintedLookups(grid, kind, name), c.expected);
        // The first record is Альфа, so the lookup value of the current record must equal the text
        // painted for Альфа.
        table->First();
        EXPECT_EQ(lookup->GetLookupValue().AsString(), c.expected.at(alpha));
    }
}

// A freed list dataset is let go: the column's settings still copy to other columns, by the
// property and by the column's Assign, and the grid paints.
TEST_F(LookupCache, AFreedListIsLetGoAndTheSettingsStillCopy)
{
    TColumnEh* name = NameColumn();
    ASSERT_NE(name, nullptr);
    // The cache is filled before the list is deleted.
    PaintedLookups(grid, kind, name);
    // Deleting the list must reach the column: its dataset reference becomes null and the lookup
    // becomes inactive, while the key and field names stay.
    delete kind->LookupParams()->LookupDataSet();
    EXPECT_EQ(kind->LookupParams()->LookupDataSet(), nullptr);
    EXPECT_FALSE(kind->LookupParams()->LookupActive());
    EXPECT_EQ(kind->LookupParams()->KeyFieldNames(), QStringLiteral("Kind"));

    TColumnEh* copy = grid->Cols()->Add();
    // Copying through the property and through Assign carries the names over with a null dataset.
    copy->SetLookupParams(kind->LookupParams());
    EXPECT_EQ(copy->LookupParams()->LookupDataSet(), nullptr);
    EXPECT_EQ(copy->LookupParams()->LookupDisplayFieldName(), QStringLiteral("Caption"));
    TColumnEh* assigned = grid->Cols()->Add();
    assigned->Assign(kind);
    EXPECT_EQ(assigned->LookupParams()->LookupDataSet(), nullptr);
    EXPECT_EQ(assigned->LookupParams()->LookupKeyFieldNames(), QStringLiteral("K"));
    const std::map<QString, QString> plain{
        {QStringLiteral("Альфа"), QStringLiteral("A")}, {QStringLiteral("Бета"), QStringLiteral("B")},
        {QStringLiteral("Гамма"), QStringLiteral("A")}};
    // With no active lookup the column paints the raw keys.
    EXPECT_EQ(PaintedLookups(grid, kind, name), plain);
}

// A column of a lookup field shows what the field reads from the list now: a posted change of
// the list reaches the painted texts and the rows the search panel lets through; the list's
// cursor moving, a record still being edited or the table read again from a file change nothing.
class LookupFieldColumn : public DBGridOnFormOf<> {
public:
    // The list of kinds, the table with a lookup field into it, and a temporary directory for the
    // saving step.
    TMemTableEh* kinds = nullptr;
    TMemTableEh* table = nullptr;
    QTemporaryDir dir;

    void SetUp() override
    {
        DBGridOnFormOf<>::SetUp();
        kinds = MakeKinds(form.get());
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        table->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        // Fields are made from the definitions by hand, so the lookup field below joins them;
        // KindName takes the Caption of the kinds record whose K equals the record's Kind.
        for (int i = 0; i < table->FieldDefs()->Count(); ++i)
            table->FieldDefs()->Items(i)->CreateField(table);
        auto* title = Create<TStringField>(table);
        title->SetFieldName(QStringLiteral("KindName"));
        title->SetFieldKind(fkLookup);
        title->SetKeyFields(QStringLiteral("Kind"));
        title->SetLookupDataSet(kinds);
        title->SetLookupKeyFields(QStringLiteral("K"));
        title->SetLookupResultField(QStringLiteral("Caption"));
        title->SetDataSet(table);
        table->CreateDataSet();
        // The same three records as elsewhere in this file: Альфа A, Бета B, Гамма A.
        for (auto [code, name, kind] : {std::tuple{1, "Альфа", "A"}, std::tuple{2, "Бета", "B"}, std::tuple{3, "Гамма", "A"}})
            table->AppendRecord({Variant(code), Variant(QString::fromUtf8(name)), Variant(QString::fromUtf8(kind))});
        table->First();
        Bind(table);
    }
    // With Post false the kinds table is left in edit mode, and a later step must cancel it.
    void Caption(const char* Kind, const char* Text, bool Post = true)
    {
        ASSERT_TRUE(kinds->Locate(QStringLiteral("K"), Variant(QString::fromUtf8(Kind)), {}));
        kinds->Edit();
        kinds->FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromUtf8(Text));
        if (Post)
            kinds->Post();
    }
    std::map<QString, QString> Painted()
    {
        return PaintedLookups(grid, grid->FindFieldColumn(QStringLiteral("KindName")),
                              grid->FindFieldColumn(QStringLiteral("Name")));
    }
};

TEST_F(LookupFieldColumn, ShowsTheListsTextsAsTheyAreNowAndIsSearchedByThem)
{
    const QString alpha = QStringLiteral("Альфа"), beta = QStringLiteral("Бета"), gamma = QStringLiteral("Гамма");
    ASSERT_TRUE(grid->FindFieldColumn(QStringLiteral("KindName"))->LookupParams()->LookupActive());
    // The search text matches the looked-up captions, so only the two A rows, both showing Первый,
    // pass.
    grid->SearchPanelApplyFilter(QStringLiteral("Перв"));
    ASSERT_EQ(Painted(), (std::map<QString, QString>{{alpha, QStringLiteral("Первый")}, {gamma, QStringLiteral("Первый")}}));
    const std::map<QString, QString> afterB{
        {alpha, QStringLiteral("Первый")}, {beta, QStringLiteral("Первая")}, {gamma, QStringLiteral("Первый")}};
    const std::map<QString, QString> afterA{{beta, QStringLiteral("Первая")}};
    // The steps build on each other: each one's expected texts include the changes of the steps
    // before it.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::map<QString, QString> expected;
    } steps[] = {
        {"the text of B now holds the search text", [&] { Caption("B", "Первая"); }, afterB},
        {"the text of A no longer does", [&] { Caption("A", "Иной"); }, afterA},
        {"a text being edited", [&] { Caption("B", "Другая", false); }, afterA},
        {"the edit cancelled, the list's cursor moved",
         [&] {
             kinds->Cancel();
             kinds->First();
             kinds->Last();
         },
         afterA},
        {"the table read again from a file",
         [&] {
             // The file lives in the fixture's temporary directory.
             table->SaveToFile(dir.filePath(QStringLiteral("t.dat")));
             table->LoadFromFile(dir.filePath(QStringLiteral("t.dat")));
         },
         afterA},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        PumpDBGrid();
        EXPECT_EQ(Painted(), s.expected);
    }
}

// The lookup settings of a column are read from a form text, written first in the column's
// block, and the list dataset is found by its name.
TEST(ColumnLookupStreaming, LookupParamsAreReadFromAFormAndWrittenFirst)
{
    RegisterClasses<TForm, TDBGridEh, TMemTableEh, TDataSource>();
    // The lookup lines come before FieldName; the written form must keep that order, and the whole
    // item must come back verbatim.
    const QString item = QStringLiteral("      item\n"
                                        "        LookupParams.KeyFieldNames = 'Kind'\n"
                                        "        LookupParams.LookupCache = False\n"
                                        "        LookupParams.LookupDataSet = Kinds\n"
                                        "        LookupParams.LookupDisplayFieldName = 'Caption'\n"
                                        "        LookupParams.LookupKeyFieldNames = 'K'\n"
                                        "        FieldName = 'Kind'\n");
    // Kinds appears before Grid in the text, and the column's LookupDataSet is resolved to it by
    // that name.
    const QString text = QStringLiteral("object LookupForm: TForm\n"
                                        "  object Kinds: TMemTableEh\n"
                                        "  end\n"
                                        "  object Grid: TDBGridEh\n"
                                        "    Columns = <\n") +
        item + QStringLiteral("      end>\n  end\nend\n");
    auto form = CreateUnique<TForm>(nullptr);
    ASSERT_NO_THROW(ReadComponentRes(text.toUtf8(), form.get())) << text.toStdString();
    auto* grid = dynamic_cast<TDBGridEh*>(form->FindComponent(QStringLiteral("Grid")));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 1);
    TDBLookupDataEh* lookup = grid->Columns()->Items(0)->LookupParams();
    EXPECT_EQ(lookup->KeyFieldNames(), QStringLiteral("Kind"));
    EXPECT_FALSE(lookup->LookupCache());
    EXPECT_EQ(lookup->LookupDataSet(), form->FindComponent(QStringLiteral("Kinds")));
    EXPECT_EQ(lookup->LookupDisplayFieldName(), QStringLiteral("Caption"));
    EXPECT_EQ(lookup->LookupKeyFieldNames(), QStringLiteral("K"));
    const QString written = ComponentToText(form.get());
    EXPECT_TRUE(written.contains(item)) << written.toStdString();
}

// A grid without data lays its default column out anew when the column changes (with a row panel
// on every change), and so frees it: the column's lookup settings tell it only when their own
// change is done. Each row names the setting that completes the lookup (or a copy of complete
// settings).
TEST(ColumnLookupSettings, CompletingThemOnADefaultColumnOfAGridWithoutData)
{
    // Each pass uses a fresh form and makes a different setting the one that completes the lookup.
    for (const QString& last : {QStringLiteral("KeyFieldNames"), QStringLiteral("LookupDataSet"),
                               QStringLiteral("LookupKeyFieldNames"), QStringLiteral("LookupDisplayFieldName"),
                               QStringLiteral("Assign")}) {
        SCOPED_TRACE(last.toStdString());
        auto form = CreateUnique<TForm>(nullptr);
        TMemTableEh* kinds = MakeKinds(form.get());
        auto* grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->RowPanel()->SetActive(true);
        ASSERT_EQ(grid->Columns()->Count(), 1);
        // A grid without data has one default column, which is not stored.
        ASSERT_FALSE(grid->Columns()->Items(0)->Stored());
        // The column of the moment: each change may have made it anew.
        auto lookup = [&] { return grid->Columns()->Items(0)->LookupParams(); };
        if (last == QStringLiteral("Assign")) {
            // The source column sits on another grid, so its complete settings come from outside
            // this grid.
            auto* other = Create<TDBGridEh>(form.get());
            TColumnEh* source = other->Columns()->Add();
            SetUpLookup(source, kinds);
            lookup()->Assign(source->LookupParams());
        } else {
            const std::map<QString, std::function<void()>> set{
                {QStringLiteral("KeyFieldNames"), [&] { lookup()->SetKeyFieldNames(QStringLiteral("Kind")); }},
                {QStringLiteral("LookupDataSet"), [&] { lookup()->SetLookupDataSet(kinds); }},
                {QStringLiteral("LookupKeyFieldNames"), [&] { lookup()->SetLookupKeyFieldNames(QStringLiteral("K")); }},
                {QStringLiteral("LookupDisplayFieldName"),
                 [&] { lookup()->SetLookupDisplayFieldName(QStringLiteral("Caption")); }}};
            // std::map runs the other three setters in key order, and the chosen one comes last.
            for (const auto& [name, step] : set)
                if (name != last)
                    step();
            set.at(last)();
        }
        // Once the lookup is complete, the grid still has exactly one default column, and it is
        // still not stored.
        ASSERT_EQ(grid->Columns()->Count(), 1);
        EXPECT_FALSE(grid->Columns()->Items(0)->Stored());
    }
}
