// Lookup data of a grid column: display texts resolved from a list dataset, with and without
// the cache, following both datasets, on in-memory tables and on a query over a catalog.
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/DBLookupUtilsEh.h"
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/ado/query/QueryFixture.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <functional>
#include <random>

namespace {

// A grid with one column, as far as the lookup data sees them.
class TTestGrid : public TComponent {
public:
    // Holds only what the lookup data asks of a grid: its data source and its single column. The
    // Column pointer does not own the column.
    explicit TTestGrid(TComponent* AOwner) : TComponent(AOwner) {}
    TDataSource* DataSource = nullptr;
    class TTestColumn* Column = nullptr;

protected:
    // Overridden so the lookup lets go of its list dataset when that dataset is destroyed.
    void Notification(TComponent* AComponent, TOperation Operation) override;
};

// A stand-alone collection item with no collection that implements the lookup interface. Lookup is
// declared last, so Grid and BoundField are initialised before it is constructed with this.
class TTestColumn : public TCollectionItem, public IDBLookupColumnEh {
public:
    explicit TTestColumn(TTestGrid* AGrid) : TCollectionItem(nullptr), Grid(AGrid), Lookup(this) {}
    TTestGrid* Grid;
    TField* BoundField = nullptr;
    // Counts LookupDataChanged calls for the notification test.
    int Changes = 0;
    TDBLookupDataEh Lookup;

    TComponent* LookupGrid() const override { return Grid; }
    TDataSource* LookupGridDataSource() const override { return Grid->DataSource; }
    TField* LookupBoundField() const override { return BoundField; }
    void LookupDataChanged() override { ++Changes; }
};

// The base call runs first. Then, if the component going away is the lookup's list dataset, the
// lookup is cleared so it never holds a pointer to the freed dataset.
void TTestGrid::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && Column && Column->Lookup.LookupDataSet() == AComponent)
        Column->Lookup.SetLookupDataSet(nullptr);
}

// Spells out null and empty, so the expected strings show which one the lookup returned.
QString Text(const Variant& v)
{
    if (v.IsNull())
        return QStringLiteral("<null>");
    if (v.IsEmpty())
        return QStringLiteral("<empty>");
    return v.AsString();
}

// orders holds five orders with customer keys 2, 1, 7, null and 3. customers holds keys 3, 1 and
// 2, out of order, so the cache has to sort. Only keys 1, 2 and 3 resolve.
class LookupDataTest : public ::testing::Test {
protected:
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    TMemTableEh* orders = nullptr;
    TMemTableEh* customers = nullptr;
    TDataSource* ordersSource = nullptr;
    TTestGrid* grid = nullptr;
    std::unique_ptr<TTestColumn> column;

    void SetUp() override
    {
        orders = Create<TMemTableEh>(owner.get());
        orders->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        orders->FieldDefs()->Add(QStringLiteral("CustId"), ftInteger);
        orders->CreateDataSet();
        const Variant custIds[] = {Variant(2), Variant(1), Variant(7), Variant::Null(), Variant(3)};
        int id = 1;
        for (const Variant& c : custIds)
            orders->AppendRecord({Variant(id++), c});
        orders->First();

        customers = Create<TMemTableEh>(owner.get());
        customers->SetName(QStringLiteral("Customers"));
        customers->FieldDefs()->Add(QStringLiteral("CustId"), ftInteger);
        customers->FieldDefs()->Add(QStringLiteral("Name"), ftString, 40);
        customers->CreateDataSet();
        customers->AppendRecord({Variant(3), Variant(QStringLiteral("ООО «Ромашка»"))});
        customers->AppendRecord({Variant(1), Variant(QStringLiteral("АО «Север»"))});
        customers->AppendRecord({Variant(2), Variant(QStringLiteral("ИП Иванов"))});
        customers->First();

        ordersSource = Create<TDataSource>(owner.get());
        ordersSource->SetDataSet(orders);
        grid = Create<TTestGrid>(owner.get());
        grid->SetName(QStringLiteral("InvoicesGrid"));
        grid->DataSource = ordersSource;
        column = std::make_unique<TTestColumn>(grid);
        // Without a Column, the grid's Notification does nothing.
        grid->Column = column.get();
    }

    // The owner and its datasets outlive TearDown. Clearing grid->Column before freeing the column
    // keeps a later removal notice from reaching freed memory.
    void TearDown() override
    {
        grid->Column = nullptr;
        column.reset();
    }

    // Sets the grid key, the list, the list key and the display field, in that order. The display
    // setter checks its name against the list and raises if the field is absent.
    void SetUpLookup(TDBLookupDataEh& l, TDataSet* list)
    {
        l.SetKeyFieldNames(QStringLiteral("CustId"));
        l.SetLookupDataSet(list);
        l.SetLookupKeyFieldNames(QStringLiteral("CustId"));
        l.SetLookupDisplayFieldName(QStringLiteral("Name"));
    }

    // The display text of every order in turn.
    QString Column()
    {
        QStringList out;
        for (orders->First(); !orders->Eof(); orders->Next())
            out << Text(column->Lookup.GetLookupValue());
        // Leaves orders on its first record again, where the single-value checks expect it.
        orders->First();
        return out.join(u'|');
    }
};

TEST_F(LookupDataTest, ResolvesDisplayTextsWithAndWithoutTheCache)
{
    TDBLookupDataEh& l = column->Lookup;
    EXPECT_FALSE(l.LookupIsSetUp());
    // Nothing is set up yet, so the result is null without an error.
    EXPECT_TRUE(l.GetLookupValue().IsNull());
    SetUpLookup(l, customers);
    EXPECT_TRUE(l.LookupIsSetUp());
    EXPECT_TRUE(l.LookupActive());
    EXPECT_EQ(l.LookupDisplayField(), customers->FieldByName(QStringLiteral("Name")));
    ASSERT_EQ(l.KeyFields().size(), 1u);
    EXPECT_EQ(l.KeyFields()[0], orders->FieldByName(QStringLiteral("CustId")));
    // One cache entry per customer.
    ASSERT_EQ(l.LookupListCache()->Count(), 3);

    // 7 is not in the list; the fourth order has no customer
    const QString expected = QStringLiteral("ИП Иванов|АО «Север»|<null>|<null>|ООО «Ромашка»");
    EXPECT_EQ(Column(), expected);
    // Turning the cache off empties it, and the same texts must then come from the list itself.
    l.SetLookupCache(false);
    EXPECT_EQ(l.LookupListCache()->Count(), 0);
    EXPECT_EQ(Column(), expected);
}

TEST_F(LookupDataTest, AClosedListGivesNullButStaysSetUp)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    // With the cache off the value must come from the list. A closed list keeps the settings but
    // is inactive and gives null.
    l.SetLookupCache(false);
    customers->Close();
    EXPECT_TRUE(l.LookupIsSetUp());
    EXPECT_FALSE(l.LookupActive());
    EXPECT_TRUE(l.GetLookupValue().IsNull());
    customers->Open();
    EXPECT_TRUE(l.LookupActive());
    EXPECT_EQ(Text(l.GetLookupValue()), QStringLiteral("ИП Иванов"));
}

TEST_F(LookupDataTest, ClosingTheGridDataSetDeactivatesWithoutError)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    // Closing the grid's dataset drops the key field bindings; reopening binds them again.
    orders->Close();
    EXPECT_FALSE(l.LookupActive());
    EXPECT_TRUE(l.KeyFields().empty());
    EXPECT_TRUE(l.GetLookupValue().IsNull());
    orders->Open();
    EXPECT_TRUE(l.LookupActive());
    EXPECT_EQ(Text(l.GetLookupValue()), QStringLiteral("ИП Иванов"));
}

TEST_F(LookupDataTest, ListChangesReachTheCacheWhenItIsRefreshed)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    ASSERT_TRUE(customers->Locate(QStringLiteral("CustId"), Variant(2), {}));
    customers->Edit();
    customers->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ИП Петров"));
    customers->Post();
    // The appended customer 7 becomes the current record, so the rename further down applies to
    // key 7.
    customers->AppendRecord({Variant(7), Variant(QStringLiteral("ЗАО «Юг»"))});

    // the cache keeps what it read until it is refreshed; without it the list is read each time
    EXPECT_EQ(Text(l.GetLookupValue()), QStringLiteral("ИП Иванов"));
    l.RefreshLookupListCache();
    // After the refresh, the renamed key 2 and the new key 7 both show.
    EXPECT_EQ(Column(), QStringLiteral("ИП Петров|АО «Север»|ЗАО «Юг»|<null>|ООО «Ромашка»"));
    customers->Edit();
    customers->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("ЗАО «Восток»"));
    customers->Post();
    // With the cache off, the second rename shows at once.
    l.SetLookupCache(false);
    EXPECT_EQ(Column(), QStringLiteral("ИП Петров|АО «Север»|ЗАО «Восток»|<null>|ООО «Ромашка»"));
}

TEST_F(LookupDataTest, RefreshingTheCacheKeepsTheListCursor)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    // customers sits on its second record, key 1, when the cache is refreshed. The refresh reads
    // the whole list but must leave the cursor there with controls enabled.
    customers->First();
    customers->Next();
    ASSERT_EQ(customers->FieldByName(QStringLiteral("CustId"))->AsInteger(), 1);
    l.RefreshLookupListCache();
    EXPECT_FALSE(customers->Eof());
    EXPECT_EQ(customers->FieldByName(QStringLiteral("CustId"))->AsInteger(), 1);
    EXPECT_FALSE(customers->ControlsDisabled());
    EXPECT_EQ(l.LookupListCache()->Count(), 3);
}

TEST_F(LookupDataTest, ChangingTheListDataSetOrItsFieldsRebinds)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    // The message begins with the grid's name, which SetUp set.
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { l.SetLookupDisplayFieldName(QStringLiteral("Title")); }),
              QStringLiteral("InvoicesGrid: Field 'Title' not found"));

    l.SetLookupDisplayFieldName(QStringLiteral("Name"));
    EXPECT_TRUE(l.LookupActive());
    // Deleting the dataset sends the grid an opRemove notice, and TTestGrid::Notification clears
    // the lookup's dataset.
    delete customers;   // the grid hears of it and lets go
    customers = nullptr;
    EXPECT_EQ(l.LookupDataSet(), nullptr);
    EXPECT_FALSE(l.LookupActive());
    EXPECT_FALSE(l.LookupIsSetUp());
    EXPECT_TRUE(l.GetLookupValue().IsNull());
}

TEST_F(LookupDataTest, SeveralKeyFieldsAreMatchedAsArrays)
{
    auto* rates = Create<TMemTableEh>(owner.get());
    rates->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
    rates->FieldDefs()->Add(QStringLiteral("Year"), ftInteger);
    rates->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 10);
    rates->CreateDataSet();
    rates->AppendRecord({Variant(1), Variant(2024), Variant(QStringLiteral("НДС"))});
    rates->AppendRecord({Variant(2), Variant(2025), Variant(QStringLiteral("НДС"))});
    rates->AppendRecord({Variant(3), Variant(2025), Variant(QStringLiteral("НДФЛ"))});
    auto* list = Create<TMemTableEh>(owner.get());
    list->FieldDefs()->Add(QStringLiteral("Y"), ftInteger);
    list->FieldDefs()->Add(QStringLiteral("K"), ftString, 10);
    list->FieldDefs()->Add(QStringLiteral("Rate"), ftString, 10);
    list->CreateDataSet();
    list->AppendRecord({Variant(2025), Variant(QStringLiteral("НДС")), Variant(QStringLiteral("20%"))});
    list->AppendRecord({Variant(2024), Variant(QStringLiteral("НДС")), Variant(QStringLiteral("20%*"))});
    list->AppendRecord({Variant(2025), Variant(QStringLiteral("НДФЛ")), Variant(QStringLiteral("13%"))});
    // The grid now shows rates, so the key fields Year and Kind resolve in it.
    ordersSource->SetDataSet(rates);

    TDBLookupDataEh& l = column->Lookup;
    // Several names are separated by semicolons; the n-th grid key matches the n-th list key.
    l.SetKeyFieldNames(QStringLiteral("Year;Kind"));
    l.SetLookupDataSet(list);
    l.SetLookupKeyFieldNames(QStringLiteral("Y;K"));
    l.SetLookupDisplayFieldName(QStringLiteral("Rate"));
    ASSERT_TRUE(l.LookupActive());
    ASSERT_EQ(l.LookupListCache()->Count(), 3);
    // With two keys, each cache key is a variant array of both values.
    EXPECT_TRUE(l.LookupListCache()->Items(0).KeyValue.IsArray());
    for (bool cache : {true, false}) {
        l.SetLookupCache(cache);
        QStringList out;
        for (rates->First(); !rates->Eof(); rates->Next())
            out << Text(l.GetLookupValue());
        // Row by row: (2024, НДС) matches the second list row, (2025, НДС) the first and (2025,
        // НДФЛ) the third.
        EXPECT_EQ(out.join(u'|'), QStringLiteral("20%*|20%|13%")) << cache;
    }
}

TEST_F(LookupDataTest, ALookupFieldOfTheColumnDefinesTheSettings)
{
    auto* lookupField = Create<TStringField>(owner.get());
    lookupField->SetFieldName(QStringLiteral("CustName"));
    lookupField->SetFieldKind(fkLookup);
    lookupField->SetKeyFields(QStringLiteral("CustId"));
    lookupField->SetLookupDataSet(customers);
    lookupField->SetLookupKeyFields(QStringLiteral("CustId"));
    lookupField->SetLookupResultField(QStringLiteral("Name"));

    TDBLookupDataEh& l = column->Lookup;
    // With a lookup field as the column's field, the four settings come from the field's
    // KeyFields, LookupDataSet, LookupKeyFields and LookupResultField.
    column->BoundField = lookupField;
    l.UpdateLookupState();
    // These settings belong to the field, so the lookup does not store them itself.
    EXPECT_FALSE(l.LookupDataIsStored());
    EXPECT_EQ(l.KeyFieldNames(), QStringLiteral("CustId"));
    EXPECT_EQ(l.LookupDataSet(), customers);
    EXPECT_EQ(l.LookupDisplayFieldName(), QStringLiteral("Name"));
    EXPECT_TRUE(l.LookupIsSetUp());
    EXPECT_TRUE(l.LookupActive());
    EXPECT_EQ(Text(l.GetLookupValue()), QStringLiteral("ИП Иванов"));
    // Each setter refuses while the field defines the settings.
    for (auto set : std::initializer_list<std::function<void()>>{
             [&] { l.SetKeyFieldNames(QStringLiteral("Id")); },
             [&] { l.SetLookupKeyFieldNames(QStringLiteral("Id")); },
             [&] { l.SetLookupDisplayFieldName(QStringLiteral("CustId")); },
             [&] { l.SetLookupDataSet(orders); }})
        EXPECT_EQ(ErrorOf<EDatabaseError>(set), QStringLiteral("Property already defined by lookup field"));

    // an ordinary field again: the own (empty) settings are back
    column->BoundField = orders->FieldByName(QStringLiteral("CustId"));
    l.UpdateLookupState();
    // The lookup field's values were never copied into the lookup's own settings, so KeyFieldNames
    // is empty.
    EXPECT_TRUE(l.LookupDataIsStored());
    EXPECT_EQ(l.KeyFieldNames(), QString());
    EXPECT_FALSE(l.LookupIsSetUp());
    EXPECT_TRUE(l.GetLookupValue().IsNull());
}

TEST_F(LookupDataTest, AnActiveLookupNotifiesOnEveryUpdateAnInactiveOneOnce)
{
    TDBLookupDataEh& l = column->Lookup;
    SetUpLookup(l, customers);
    int before = column->Changes;
    l.UpdateLookupState();
    // An active lookup notifies on every update, so two updates in a row both count.
    EXPECT_GT(column->Changes, before);
    before = column->Changes;
    l.UpdateLookupState();
    EXPECT_GT(column->Changes, before);

    // Clearing the display field deactivates the lookup. Any notice of that change comes from this
    // setter, and the update that follows adds none.
    l.SetLookupDisplayFieldName(QString());   // not set up, not active
    before = column->Changes;
    l.UpdateLookupState();
    EXPECT_EQ(column->Changes, before);
}

TEST_F(LookupDataTest, ListDataSetDependingOnTheGridSourceIsRefused)
{
    auto* detail = Create<TMemTableEh>(owner.get());
    detail->FieldDefs()->Add(QStringLiteral("CustId"), ftInteger);
    detail->FieldDefs()->Add(QStringLiteral("Name"), ftString, 40);
    detail->CreateDataSet();
    // detail follows ordersSource as its master, so using it as the grid's list would tie the two
    // sources into a loop.
    detail->SetMasterSource(ordersSource);
    TDBLookupDataEh& l = column->Lookup;
    l.SetKeyFieldNames(QStringLiteral("CustId"));
    l.SetLookupKeyFieldNames(QStringLiteral("CustId"));
    l.SetLookupDisplayFieldName(QStringLiteral("Name"));
    EXPECT_EQ(ErrorOf<EDatabaseError>([&] { l.SetLookupDataSet(detail); }),
              QStringLiteral("Circular datalinks are not allowed"));
}

TEST_F(LookupDataTest, AssignCopiesTheSettings)
{
    SetUpLookup(column->Lookup, customers);
    column->Lookup.SetLookupCache(false);
    // other uses the same grid. Assign copies all four settings and the cache flag, and other
    // resolves the same text through its own lookup.
    TTestColumn other(grid);
    other.Lookup.Assign(&column->Lookup);
    EXPECT_EQ(other.Lookup.KeyFieldNames(), QStringLiteral("CustId"));
    EXPECT_EQ(other.Lookup.LookupDataSet(), customers);
    EXPECT_EQ(other.Lookup.LookupKeyFieldNames(), QStringLiteral("CustId"));
    EXPECT_EQ(other.Lookup.LookupDisplayFieldName(), QStringLiteral("Name"));
    EXPECT_FALSE(other.Lookup.LookupCache());
    EXPECT_EQ(Text(other.Lookup.GetLookupValue()), QStringLiteral("ИП Иванов"));
}

// ---------------------------------------------------------------- the cache list

TEST(LookupListTest, SortsAndFindsKeysIncludingNullAndDuplicates)
{
    TLookupListEh list;
    // An empty list gives null without an error.
    EXPECT_TRUE(list.ValueOfKey(Variant(1)).IsNull());   // empty: no error
    // The fixed seed makes the 500 keys repeatable. Drawn from 0–199, they contain many
    // duplicates.
    std::mt19937 rnd(7);
    std::vector<int> keys;
    for (int i = 0; i < 500; ++i)
        keys.push_back(int(rnd() % 200));
    // Duplicate keys carry the same text, so whichever match the search lands on gives the right
    // value.
    for (int k : keys)
        list.Add(Variant(k), Variant(QStringLiteral("v%1").arg(k)));
    list.Add(Variant::Null(), Variant(QStringLiteral("none")));
    list.SortData();
    for (int i = 1; i < list.Count(); ++i)
        ASSERT_NE(VarCompareEh(list.Items(i - 1).KeyValue, list.Items(i).KeyValue), vrGreaterThan) << i;
    // Null sorts before every number.
    EXPECT_TRUE(list.Items(0).KeyValue.IsNull());
    for (int k : keys)
        EXPECT_EQ(list.ValueOfKey(Variant(k)).AsString(), QStringLiteral("v%1").arg(k));
    EXPECT_TRUE(list.ValueOfKey(Variant(1000)).IsNull());
    EXPECT_EQ(list.ValueOfKey(Variant::Null()).AsString(), QStringLiteral("none"));
    int index = -1;
    EXPECT_FALSE(list.FindKey(Variant(-5), index));
    // FindKey reports false and sets index to the insertion point: after the null key at 0 and
    // before all the keys, which are 0 or more.
    EXPECT_EQ(index, 1);   // after the Null key
}

TEST(LookupListTest, IncomparableKeysRaise)
{
    TLookupListEh list;
    // An array key cannot be compared with a scalar, so the lookup raises instead of returning
    // null.
    list.Add(VarArrayOf({Variant(1), Variant(2)}), Variant(QStringLiteral("a")));
    EXPECT_EQ(ErrorOf([&] { list.ValueOfKey(Variant(1)); }),
              QStringLiteral("TMTIndexEh.FindKeyValueIndex: values is not comparable."));
}

// ---------------------------------------------------------------- a list read by a query

class LookupQueryTest : public QueryTest {
protected:
    // A grid over rows of the given keys whose one column looks "kodpredpr" up in List and
    // shows its "namepredpr".
    struct LookupGrid {
        TMemTableEh* Rows = nullptr;
        TTestGrid* Grid = nullptr;
        std::unique_ptr<TTestColumn> Column;
        // The destructor body runs before the Column member is destroyed, so the grid drops its
        // pointer while the column still exists.
        ~LookupGrid() { Grid->Column = nullptr; }
        TDBLookupDataEh& Lookup() { return Column->Lookup; }
    };
    // Builds the rows, a source, the grid and its column, and sets the lookup up against List. The
    // caller keeps the returned struct alive for the test.
    std::unique_ptr<LookupGrid> LookUpIn(TDataSet* List, std::initializer_list<Variant> Keys)
    {
        auto g = std::make_unique<LookupGrid>();
        g->Rows = Create<TMemTableEh>(&owner);
        g->Rows->FieldDefs()->Add(QStringLiteral("kodpredpr"), ftInteger);
        g->Rows->CreateDataSet();
        for (const Variant& k : Keys)
            g->Rows->AppendRecord({k});
        auto* source = Create<TDataSource>(&owner);
        source->SetDataSet(g->Rows);
        g->Grid = Create<TTestGrid>(&owner);
        g->Grid->DataSource = source;
        g->Column = std::make_unique<TTestColumn>(g->Grid);
        g->Grid->Column = g->Column.get();
        TDBLookupDataEh& l = g->Lookup();
        l.SetKeyFieldNames(QStringLiteral("kodpredpr"));
        l.SetLookupDataSet(List);
        l.SetLookupKeyFieldNames(QStringLiteral("kodpredpr"));
        l.SetLookupDisplayFieldName(QStringLiteral("namepredpr"));
        return g;
    }
};

TEST_F(LookupQueryTest, ResolvesDisplayTextsFromAQueryOnACatalog)
{
    conn->Execute(QStringLiteral(
        "CREATE TABLE enterprises(kodpredpr int PRIMARY KEY, namepredpr varchar(300) NULL)\n"
        "INSERT INTO enterprises VALUES (10, 'Филиал «Центр»')\n"
        "INSERT INTO enterprises VALUES (20, 'Филиал «Восток»')\n"
        "INSERT INTO enterprises VALUES (30, NULL)"));
    TADOQuery* q = Q(QStringLiteral("qEnterprises"), {QStringLiteral("SELECT kodpredpr, namepredpr FROM enterprises")});
    q->SetCursorType(ctStatic);
    q->Open();

    // 40 is not in the table, 30 has a NULL name and the last row has no key, so all three read as
    // null.
    auto grid = LookUpIn(q, {Variant(20), Variant(10), Variant(30), Variant(40), Variant::Null()});
    TMemTableEh* rows = grid->Rows;
    TDBLookupDataEh& l = grid->Lookup();
    ASSERT_TRUE(l.LookupActive());

    // The query is moved off its first row, to key 20 as the final check shows, so that check can
    // tell whether the lookup moved it.
    q->First();
    q->Next();
    for (bool cache : {true, false}) {
        l.SetLookupCache(cache);
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next())
            out << Text(l.GetLookupValue());
        EXPECT_EQ(out.join(u'|'), QStringLiteral("Филиал «Восток»|Филиал «Центр»|<null>|<null>|<null>")) << cache;
    }
    EXPECT_EQ(q->FieldByName(QStringLiteral("kodpredpr"))->AsInteger(), 20);   // the query's cursor stayed
}

// The list is a table read on demand under a standing order, with an edit on its current
// record. Reading the rest of it for the cache puts each fetched row in its sorted place; the
// list keeps its own record, not whichever row now stands where it stood.
TEST_F(LookupQueryTest, RefreshingTheCacheOfASortedListReadOnDemandKeepsItsRecord)
{
    conn->Execute(QStringLiteral("CREATE TABLE enterprises(kodpredpr int PRIMARY KEY, namepredpr varchar(300) NULL)"));
    for (int i = 1; i <= 6; ++i)
        conn->Execute(QStringLiteral("INSERT INTO enterprises VALUES (%1, 'Филиал %1')").arg(i));
    TADOQuery* q = Q(QStringLiteral("qEnterprises"),
                     {QStringLiteral("SELECT kodpredpr, namepredpr FROM enterprises ORDER BY kodpredpr")});
    q->SetCursorType(ctStatic);
    // The driver feeds list from the query; list fetches rows as it needs them and sorts them by
    // key, descending.
    auto* driver = Create<TDataSetDriverEh>(&owner);
    driver->SetProviderDataSet(q);
    auto* list = Create<TMemTableEh>(&owner);
    list->SetDataDriver(driver);
    list->SetSortOrder(QStringLiteral("kodpredpr DESC"));
    list->Open();
    // The second record under the descending order. Fewer than all six rows have been fetched at
    // this point.
    list->Next();
    const QString current = list->FieldByName(QStringLiteral("namepredpr"))->AsString();
    ASSERT_LT(list->RecordsStore()->RecordsList()->Count(), 6);

    auto form = CreateUnique<TForm>(nullptr);
    auto* listSource = Create<TDataSource>(form.get());
    listSource->SetDataSet(list);
    // A data-aware edit on the list's current record, whose text must still match after the
    // refresh.
    auto* edit = Create<TDBEditEh>(form.get());
    edit->SetParent(form.get());
    edit->SetDataSource(listSource);
    edit->SetDataField(QStringLiteral("namepredpr"));
    ASSERT_EQ(edit->Text(), current);

    auto grid = LookUpIn(list, {Variant(6), Variant(1)});
    TDBLookupDataEh& l = grid->Lookup();
    ASSERT_TRUE(l.LookupActive());
    // The refresh reads the remaining rows into the list, each at its sorted place.
    l.RefreshLookupListCache();

    // All six rows are now fetched, and both the list's record and the edit still show the text
    // saved earlier.
    EXPECT_EQ(list->RecordsStore()->RecordsList()->Count(), 6);
    EXPECT_EQ(list->FieldByName(QStringLiteral("namepredpr"))->AsString(), current);
    EXPECT_EQ(edit->Text(), current);
    grid->Rows->First();
    // The first grid row has key 6, resolved from the fully read list.
    EXPECT_EQ(Text(l.GetLookupValue()), QStringLiteral("Филиал 6"));
}

}  // namespace
