// Value lists of a field: order by type, filters, and a list that follows edits, inserts and
// deletes the same as one built afresh.
#include "TableFixture.h"

#include <memory>
#include <random>

namespace {

struct ValueListTest : TableFixture {
    std::unique_ptr<IMemTableDataFieldValueListEh> List(const char* field)
    {
        // The list comes back as a raw pointer that the test then owns, so wrapping it deletes it
        // at scope end; for an unknown field the pointer is null and the wrapper is empty.
        return std::unique_ptr<IMemTableDataFieldValueListEh>(t->GetFieldValueList(field));
    }
    // Reading the values through GetValues is what builds or refreshes a list, so each call shows
    // the list's state at that moment, joined with commas.
    static QString Text(IMemTableDataFieldValueListEh* l)
    {
        QStringList s;
        TStrings* v = l->GetValues();
        for (int i = 0; i < v->Count(); ++i)
            s << v->Strings(i);
        return s.join(u',');
    }
    // Builds a new list on every call, so it serves as the reference that long-lived lists are
    // compared against.
    QString Fresh(const char* field, const QString& filter = {})
    {
        auto l = List(field);
        l->SetFilter(filter);
        return Text(l.get());
    }
};

TEST_F(ValueListTest, ValuesInTheOrderOfTheirType)
{
    t->Open();
    // The pair {2, "a"} appears twice, so the expectations below show that a repeated value is
    // listed only once.
    for (auto [code, name] : {std::pair{10, "b"}, {2, "a"}, {1, "B"}, {2, "a"}, {10, "ä"}})
        Add(code, QString::fromUtf8(name));
    Add(5, "c", Variant(Currency::FromInt(3)));
    auto codes = List("Code");
    // Codes sort as numbers, so 10 comes after 5 rather than after 1 as it would in text order.
    EXPECT_EQ(Text(codes.get()), "1,2,5,10");
    EXPECT_EQ(Fresh("Name"), QString::fromUtf8("a,ä,b,B,c"));
    // Only the record added on the next-but-one line sets Amount, so every other record leaves it
    // blank.
    EXPECT_EQ(Fresh("Amount"), ",3");   // a blank is a choice of its own, listed first

    // A Null text is listed as the empty text.
    t->Last();
    // The last record is the one added with code 5 and name "c"; clearing its name drops "c" from
    // the list and adds an empty entry at the front.
    t->Edit();
    t->FieldByName("Name")->Clear();
    t->Post();
    EXPECT_EQ(Fresh("Name"), QString::fromUtf8(",a,ä,b,B"));

    // The filter text restricts the records.
    EXPECT_EQ(Fresh("Name", "Code >= 5"), QString::fromUtf8(",ä,b"));
    // Both records named 'a' have code 2, so the filtered list holds one entry.
    EXPECT_EQ(Fresh("Code", "Name = 'a'"), "2");

    // Case-insensitive tables merge spellings.
    t->SetOptions({mtoTextFieldsCaseInsensitive});
    // The list is made after the option changes, so "b" and "B" merge into one entry.
    auto names = List("Name");
    EXPECT_EQ(Text(names.get()), QString::fromUtf8(",a,ä,b"));

    EXPECT_EQ(t->GetFieldValueList("NoSuchField"), nullptr);
}

// A sequence of random edits, inserts, deletes, cancels and cached-update steps: after each one
// the lists kept up since the start read as lists built afresh.
TEST_F(ValueListTest, ListsFollowEveryChangeAsAFreshBuildWould)
{
    OpenWith(40);
    auto names = List("Name");
    auto codes = List("Code");
    // The filter is on Amount while the list is of Code, so a change to Amount alone can add a
    // code to this list or drop one from it.
    auto filtered = List("Code");
    filtered->SetFilter("Amount > 100");
    // Reading each list once here builds it before any change, so the loop checks that the lists
    // keep up with changes and are not simply built after them.
    Text(names.get());
    Text(codes.get());
    Text(filtered.get());
    // A fixed seed makes the 300 steps the same on every run, and SCOPED_TRACE names the failing
    // step.
    std::mt19937 rng(5);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const int rows = t->RecordCount();
        // Record numbers start at 1, so rng() % rows + 1 picks a record in 1..rows; an empty table
        // keeps its position.
        if (rows > 0)
            t->SetRecNo(1 + int(rng() % unsigned(rows)));
        // Cases 0 and 1 post an edit, 2 cancels one, 3 and 4 insert, 5 deletes, 6 toggles cached
        // updates, and 7 cancels or merges pending cached changes.
        const int what = int(rng() % 8);
        const int v = int(rng() % 12);
        switch (what) {
        case 0: case 1: case 2:
            if (rows == 0)
                break;
            t->Edit();
            t->FieldByName(rng() % 2 ? "Code" : "Name")->SetAsString(QString::number(v));
            // Amount is v * 20 with v in 0..11, so "Amount > 100" holds only for v of 6 or more; v
            // = 5 gives exactly 100 and fails it.
            t->FieldByName("Amount")->SetAsInteger(v * 20);
            if (what == 2)
                t->Cancel();
            else
                t->Post();
            break;
        case 3: case 4:
            t->Insert();
            t->FieldByName("Code")->SetAsInteger(v);
            t->FieldByName("Name")->SetAsString(QStringLiteral("n%1").arg(v));
            t->FieldByName("Amount")->SetAsInteger(v * 20);
            t->Post();
            break;
        case 5:
            if (rows > 0)
                t->Delete();
            break;
        case 6:
            t->SetCachedUpdates(!t->CachedUpdates());
            break;
        default:
            if (t->CachedUpdates() && rng() % 2)
                t->CancelUpdates();
            else if (t->CachedUpdates())
                t->MergeChangeLog();
            break;
        }
        // ASSERT stops at the first step whose lists differ, so the failure is reported at that
        // step and not again at every later one.
        ASSERT_EQ(Text(names.get()), Fresh("Name"));
        ASSERT_EQ(Text(codes.get()), Fresh("Code"));
        ASSERT_EQ(Text(filtered.get()), Fresh("Code", "Amount > 100"));
    }
}

TEST_F(ValueListTest, AnEditUpdatesTheListWithoutARebuild)
{
    OpenWith(3);
    auto l = List("Name");
    // The cast to the concrete list type is needed to read DataObsoleted.
    auto* typed = dynamic_cast<TMemTableDataFieldValueListEh*>(l.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(Text(l.get()), "n1,n2,n3");
    t->Edit();
    t->FieldByName("Name")->SetAsString("n0");
    t->Post();
    // A posted edit updates the list in place without marking it obsolete, whereas EmptyTable
    // marks it obsolete and the next read gives an empty list.
    EXPECT_FALSE(typed->DataObsoleted());
    EXPECT_EQ(Text(l.get()), "n0,n2,n3");
    t->EmptyTable();
    EXPECT_TRUE(typed->DataObsoleted());
    EXPECT_EQ(Text(l.get()), "");
}

TEST_F(ValueListTest, ListOutlivesItsTable)
{
    OpenWith(2);
    auto l = List("Code");
    EXPECT_EQ(Text(l.get()), "1,2");
    // The list was made before ownerHolder is reset and is still read afterwards, giving an empty
    // text.
    ownerHolder.reset();
    EXPECT_EQ(Text(l.get()), "");
}

TEST_F(ValueListTest, LookupFieldListsTheLookupResults)
{
    auto* names = Create<TMemTableEh>(&owner);
    names->RecordsStore()->DataStruct()->BuildDataFieldForDef("Id", ftInteger, 0, 0);
    names->RecordsStore()->DataStruct()->BuildDataFieldForDef("Title", ftString, 20, 0);
    names->Open();
    names->AppendRecord({Variant(1), Variant("Юг")});
    names->AppendRecord({Variant(2), Variant("Север")});

    // The fields are attached to t before Open, so Branch can be set up as a lookup from Code to
    // the Id of names.
    auto add = [&](TField* f, const char* name) {
        f->SetFieldName(name);
        f->SetDataSet(t);
    };
    add(Create<TIntegerField>(&owner), "Code");
    add(Create<TStringField>(&owner), "Name");
    add(Create<TCurrencyField>(&owner), "Amount");
    auto* lk = Create<TStringField>(&owner);
    lk->SetFieldKind(fkLookup);
    lk->SetLookupDataSet(names);
    lk->SetLookupKeyFields("Id");
    lk->SetKeyFields("Code");
    lk->SetLookupResultField("Title");
    add(lk, "Branch");
    t->Open();
    Add(1, "a");
    auto l = List("Branch");
    ASSERT_NE(l, nullptr);
    EXPECT_NE(dynamic_cast<TDatasetFieldValueListEh*>(l.get()), nullptr);
    // Only one record, with code 1, is added, yet both titles of the lookup table are listed, in
    // text order.
    EXPECT_EQ(Text(l.get()), "Север,Юг");
}

}  // namespace
