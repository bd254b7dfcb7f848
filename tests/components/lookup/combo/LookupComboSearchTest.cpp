// The lookup combo box's text search over its list: it picks the row a scan of the list picks
// (the first in list order, with the case-insensitive retry), on an in-memory table, a query and
// a plain dataset; it follows changes others make to the list; and a typed letter reads only a
// few records, however long the list.
#include "components/lookup/DBLookupEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/ado/query/QueryFixture.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/ArrayDataSet.h"
#include "support/EditorFixtures.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Key;
using testsupport::PlaceOn;
using testsupport::ShowActive;

// Names in no particular order: case variants, prefixes of each other, ё, a dotted capital I,
// blanks, an empty text and a Null.
const std::vector<std::pair<int, Variant>>& Names()
{
    // Built once, on first use. Ids run 1 to 24 in list order: 18 is the empty text, 20 repeats
    // "Беларусбанк" (id 1), 21 is "ЗАО", 23 is Null and 24 repeats "Альфа" (id 5).
    static const std::vector<std::pair<int, Variant>> names = [] {
        std::vector<std::pair<int, Variant>> v;
        int id = 1;
        for (const char* s : {"Беларусбанк", "альфа", "Альфа-Торг", "АЛЬФА", "Альфа", "ЗАО Вега", "зао вега",
                              "Ёлка", "ёлка 2", "Елка", "İstanbul", "istanbul", "Istanbul", "Omega", "omega ",
                              " Omega", "Zebra", "", "Альф", "Беларусбанк", "ЗАО", "Z"})
            v.push_back({id++, Variant(QString::fromUtf8(s))});
        v.push_back({id++, Variant::Null()});
        // A second "Альфа" after the Null, so a search must keep to list order and not stop on the
        // last copy.
        v.push_back({id++, Variant(QStringLiteral("Альфа"))});
        return v;
    }();
    return names;
}

// A combo box choosing an enterprise from List, on a shown form, with the focus.
TDBLookupComboboxEh* FocusedComboOver(TForm* Form, TDataSet* List)
{
    // The data source and combo box are owned by Form and go with it.
    auto* source = Create<TDataSource>(Form);
    source->SetDataSet(List);
    Form->SetBounds(100, 100, 400, 200);
    auto* combo = PlaceOn<TDBLookupComboboxEh>(Form, 10, 10, 200, 22);
    combo->SetKeyField(QStringLiteral("idPredpr"));
    combo->SetListField(QStringLiteral("NamePredprShort"));
    combo->SetListSource(source);
    ShowActive(Form);
    combo->SetFocus();
    // Processes pending events so the focus has really arrived before any typing.
    QApplication::processEvents();
    return combo;
}

enum class ListKind { MemTable, Query, Plain };

// Runs every search on the combo box and the same search on a second, independent copy of the
// rows, and compares the ids they land on. 0 stands for "nothing found".
class ComboOverAList : public QueryTest {
public:
    // Must be set before SetUp, since SetUp builds both lists from it. Left as is, both lists are
    // in-memory tables.
    ListKind kind = ListKind::MemTable;
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TDataSet* list = nullptr;
    // The same rows in a dataset of their own: the scan the combo box must agree with.
    TDataSet* reference = nullptr;
    TDBLookupComboboxEh* combo = nullptr;

    // Each call makes a dataset of its own from Names(). Locating on the reference therefore never
    // moves the combo box's list. The name is used only for the query kind.
    TDataSet* MakeList(const QString& name)
    {
        switch (kind) {
        case ListKind::MemTable: {
            auto* t = Create<TMemTableEh>(form.get());
            t->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
            t->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
            t->CreateDataSet();
            for (const auto& [id, text] : Names())
                t->AppendRecord({Variant(id), text});
            t->First();
            return t;
        }
        case ListKind::Query: {
            // ORDER BY n keeps the rows in the order they were inserted, which is the order of
            // Names().
            TADOQuery* q = Q(name, {QStringLiteral("SELECT idPredpr, NamePredprShort FROM tbPredpr ORDER BY n")});
            q->Open();
            return q;
        }
        case ListKind::Plain: {
            auto* a = Create<TArrayDataSet>(form.get());
            a->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
            a->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
            for (const auto& [id, text] : Names())
                a->AddRow({Variant(id), text});
            a->Open();
            return a;
        }
        }
        return nullptr;
    }

    void SetUp() override
    {
        QueryTest::SetUp();
        if (kind == ListKind::Query) {
            // Column n records the insertion order that the query sorts by.
            conn->Execute(QStringLiteral("CREATE TABLE tbPredpr(n int, idPredpr int, NamePredprShort varchar(60) NULL)"));
            int n = 0;
            for (const auto& [id, text] : Names())
                conn->Execute(QStringLiteral("INSERT INTO tbPredpr VALUES (%1, %2, %3)")
                                  .arg(n++)
                                  .arg(id)
                                  .arg(text.IsNull() ? QStringLiteral("NULL")
                                                     : QLatin1Char('\'') + text.AsString() + QLatin1Char('\'')));
        }
        list = MakeList(QStringLiteral("qList"));
        reference = MakeList(QStringLiteral("qReference"));
        combo = FocusedComboOver(form.get(), list);
    }

    // What a scan of the list finds: exact case first, then without case.
    int ScanFinds(const QString& text, bool partial, bool caseInsensitive)
    {
        TLocateOptions options;
        if (partial)
            options << loPartialKey;
        const QString field = QStringLiteral("NamePredprShort");
        // Tries the search with the exact case first. Example: partial "альфа" stops at id 2
        // without needing the retry.
        bool found = reference->Locate(field, Variant(text), options);
        if (!found && caseInsensitive)
            found = reference->Locate(field, Variant(text), options << loCaseInsensitive);
        return found ? reference->FieldByName(QStringLiteral("idPredpr"))->AsInteger() : 0;
    }

    int ComboFinds(const QString& text, bool partial)
    {
        // Clears the key first, so a search that finds nothing reads as Null and gives 0, not the
        // previous choice.
        combo->SetKeyValue(Variant::Null());
        combo->LocateListText(text, partial);
        return combo->KeyValue().IsNull() ? 0 : combo->KeyValue().AsInteger();
    }
};

class LookupComboSearch : public ComboOverAList, public ::testing::WithParamInterface<ListKind> {
public:
    void SetUp() override
    {
        // The parameter decides the kind before the base SetUp builds the lists.
        kind = GetParam();
        ComboOverAList::SetUp();
    }
};

TEST_P(LookupComboSearch, FindsTheRowAScanOfTheListFinds)
{
    // Texts outside the list: Ё, е and dotless ı against the names' case and letter variants,
    // leading and trailing blanks, one text longer than any name, and a null text.
    QStringList texts = {QStringLiteral("Ё"), QStringLiteral("ё"), QStringLiteral("е"), QStringLiteral("i"),
                         QStringLiteral("I"), QStringLiteral("ı"), QStringLiteral("Альфа-т"), QStringLiteral("ы"),
                         QStringLiteral("Omega "), QStringLiteral("omega  "), QStringLiteral(" "),
                         QStringLiteral("Альфа-Торг и сыновья"), QString()};
    for (const auto& [id, text] : Names()) {
        const QString s = text.IsNull() ? QString() : text.AsString();
        // Every name's first one to six characters, as written, in lower case and in upper case,
        // then the whole name.
        for (int n = 1; n <= s.size() && n <= 6; ++n)
            texts << s.left(n) << s.left(n).toLower() << s.left(n).toUpper();
        texts << s;
    }
    // Runs all four combinations of case setting and partial matching. ASSERT stops at the first
    // text where the two searches disagree.
    for (bool caseInsensitive : {true, false}) {
        combo->SetCaseInsensitiveTextSearch(caseInsensitive);
        for (bool partial : {true, false})
            for (const QString& t : texts)
                ASSERT_EQ(ComboFinds(t, partial), ScanFinds(t, partial, caseInsensitive))
                    << "\"" << t.toStdString() << "\" partial " << partial << " without case " << caseInsensitive;
    }
}

class LookupComboOverAPlainList : public ComboOverAList {
public:
    // Set in the constructor so that SetUp, which runs later, builds plain datasets.
    LookupComboOverAPlainList() { kind = ListKind::Plain; }
};

// Rows gone without a word (another user's delete): the row the texts name is not there, the
// list's own search decides, and nothing raises.
TEST_F(LookupComboOverAPlainList, ARowGoneUnseenIsNotChosen)
{
    ASSERT_EQ(ComboFinds(QStringLiteral("Бел"), true), 1);
    // The row with id 1 is removed under both lists, but only the reference is refreshed. The
    // combo box's list is not told, and the search must still skip that row and land on id 20, the
    // other "Беларусбанк".
    for (TDataSet* ds : {list, reference})
        static_cast<TArrayDataSet*>(ds)->RemoveSourceRow(0);
    reference->Refresh();
    EXPECT_EQ(ComboFinds(QStringLiteral("Бел"), true), 20);
    EXPECT_EQ(ComboFinds(QStringLiteral("Бел"), true), ScanFinds(QStringLiteral("Бел"), true, true));
}

using LookupComboOverATable = ComboOverAList;

TEST_F(LookupComboOverATable, FollowsChangesOthersMakeToTheList)
{
    // Safe to cast because this fixture keeps the default kind, an in-memory table.
    auto* t = static_cast<TMemTableEh*>(list);
    TField* name = t->FieldByName(QStringLiteral("NamePredprShort"));
    auto rename = [&](int id, const char* to) {
        ASSERT_TRUE(t->Locate(QStringLiteral("idPredpr"), Variant(id), {}));
        t->Edit();
        name->SetAsString(QString::fromUtf8(to));
        t->Post();
    };
    // Before any change, "Бел" finds id 1.
    ASSERT_EQ(ComboFinds(QStringLiteral("Бел"), true), 1);
    struct Change {
        const char* what;
        std::function<void()> change;
        const char* typed;
        int expected;
    } changes[] = {
        {"renamed", [&] { rename(1, "Гамма"); }, "Гам", 1},
        {"renamed away", [] {}, "Бел", 20},
        {"deleted", [&] { t->Locate(QStringLiteral("idPredpr"), Variant(20), {}); t->Delete(); }, "Бел", 0},
        {"inserted before the others",
         [&] {
             // Inserting at the first record puts id 100 ahead of every other "Аль" name in list
             // order.
             t->First();
             t->Insert();
             t->FieldByName(QStringLiteral("idPredpr"))->SetAsInteger(100);
             name->SetAsString(QStringLiteral("Альфа-Банк"));
             t->Post();
         },
         "Аль", 100},
        {"appended", [&] { t->AppendRecord({Variant(101), Variant(QStringLiteral("Юпитер"))}); }, "Ю", 101},
        {"sorted", [&] { t->SetSortOrder(QStringLiteral("idPredpr DESC")); }, "ЗАО", 21},
        {"filtered",
         [&] {
             // Hides ids 100 and 101. In descending order the first "Альфа" left is then id 24.
             t->SetFilter(QStringLiteral("idPredpr < 100"));
             t->SetFiltered(true);
         },
         "Альфа", 24},
        {"filled with its controls off",
         [&] {
             // With the table emptied while its controls are off, id 200 "Альфа-Трейд" is the only
             // row. Lower-case "альфа" can find it only without case.
             t->SetFiltered(false);
             t->DisableControls();
             t->EmptyTable();
             t->AppendRecord({Variant(200), Variant(QStringLiteral("Альфа-Трейд"))});
             t->EnableControls();
         },
         "альфа", 200},
        {"closed and opened",
         [&] {
             t->Close();
             t->Open();
             t->AppendRecord({Variant(201), Variant(QStringLiteral("Дельта"))});
         },
         "дел", 201},
    };
    for (const Change& c : changes) {
        ASSERT_NO_THROW(c.change()) << c.what;
        EXPECT_EQ(ComboFinds(QString::fromUtf8(c.typed), true), c.expected) << c.what;
    }
}

// The third argument names each instance after its list kind.
INSTANTIATE_TEST_SUITE_P(Lists, LookupComboSearch,
                         ::testing::Values(ListKind::MemTable, ListKind::Query, ListKind::Plain),
                         [](const ::testing::TestParamInfo<ListKind>& info) {
                             return std::string(info.param == ListKind::MemTable ? "MemTable"
                                                : info.param == ListKind::Query  ? "Query"
                                                                                 : "Plain");
                         });

// A list that counts the records it is asked for.
class CountedList : public ::testing::Test {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TArrayDataSet* list = nullptr;
    TDBLookupComboboxEh* combo = nullptr;

    void SetUp() override
    {
        list = Create<TArrayDataSet>(form.get());
        list->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
        list->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
        // Names run from "Предприятие 0000" to "Предприятие 4999", each with id i + 1. The last
        // one therefore has id 5000.
        for (int i = 0; i < 5000; ++i)
            list->AddRow({Variant(i + 1), Variant(QStringLiteral("Предприятие %1").arg(i, 4, 10, QChar('0')))});
        list->Open();
        combo = FocusedComboOver(form.get(), list);
    }
    // Records read for one typed letter.
    int ReadsFor(QChar c)
    {
        // Reads the dataset's record-read counter before and after one key press, so the result is
        // the reads that key caused.
        const int before = list->GetRecordCalls;
        // The key code is the upper-case letter's; the text is the character as typed.
        Key(combo, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        return list->GetRecordCalls - before;
    }
};

TEST_F(CountedList, ALetterTypedReadsAFewRecordsNotTheList)
{
    // Not checked: the first search may read the whole list.
    ReadsFor(QChar(u'п'));   // the first search reads the list once
    EXPECT_EQ(combo->Text(), QStringLiteral("Предприятие 0000"));
    // near the end, then a letter that matches nothing, then a step back
    const QString typed = QStringLiteral("редприятие 4999");
    // Each further letter narrows the text toward "Предприятие 4999", which lies at the far end of
    // the list, and must read fewer than 50 records.
    for (QChar c : typed)
        EXPECT_LT(ReadsFor(c), 50) << "typing " << QString(c).toStdString();
    EXPECT_EQ(combo->KeyValue().AsInteger(), 5000);
    // "ы" matches no name. It must be cheap too, and must leave both the key and the text as they
    // were.
    EXPECT_LT(ReadsFor(QChar(u'ы')), 50);
    EXPECT_EQ(combo->KeyValue().AsInteger(), 5000);
    EXPECT_EQ(combo->Text(), QStringLiteral("Предприятие 4999"));
}

}  // namespace
