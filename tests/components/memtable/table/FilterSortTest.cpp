// Filters with the main window's texts, extra filters, searching and sorting.
#include "TableFixture.h"

#include "platform/rtl/FMTBcd.h"

namespace {

// Rows shaped like the comparison result.
struct ResultFixture : ::testing::Test {
    // Members are initialised in declaration order, so the owner exists before owner refers to it
    // and before t is created under it.
    std::unique_ptr<TComponent> ownerHolder = CreateUnique<TComponent>(nullptr);
    TComponent& owner = *ownerHolder;
    TMemTableEh* t = Create<TMemTableEh>(&owner);

    void SetUp() override
    {
        // The nine fields go straight into the store's structure. Value positions in AppendRecord
        // and ValueRef follow this order: id at 0, namepredpr at 1, invoicefullname at 2, and so
        // on to status at 8.
        TMTDataStructEh* ds = t->RecordsStore()->DataStruct();
        ds->BuildDataFieldForDef("id", ftInteger, 0, 0);
        ds->BuildDataFieldForDef("namepredpr", ftString, 150, 0);
        ds->BuildDataFieldForDef("invoicefullname", ftString, 50, 0);
        ds->BuildDataFieldForDef("ndsexcel", ftFMTBcd, 3, 18);
        ds->BuildDataFieldForDef("ndsspr", ftFMTBcd, 3, 18);
        ds->BuildDataFieldForDef("filial", ftSmallint, 0, 0);
        ds->BuildDataFieldForDef("signerfio", ftString, 70, 0);
        ds->BuildDataFieldForDef("hide", ftBoolean, 0, 0);
        ds->BuildDataFieldForDef("status", ftWord, 0, 0);
    }

    // A null pointer gives Null; otherwise the text becomes a BCD value.
    static Variant Bcd(const char* s) { return s ? Variant(StrToBcd(QString::fromLatin1(s))) : Variant::Null(); }
    // Any negative number means Null, so the sample's filial of -1 is a row with no branch.
    static Variant Int(int v) { return v < 0 ? Variant::Null() : Variant(v); }

    // Values are given in the structure's order, and status is 1 unless another value is given.
    void Add(int id, const QString& name, const QString& inv, const char* excel, const char* spr, int filial,
             const Variant& signer, bool hide, int status = 1)
    {
        t->AppendRecord({Variant(id), Variant(name), Variant(inv), Bcd(excel), Bcd(spr), Int(filial), signer,
                         Variant(hide), Variant(status)});
    }

    // Persistent fields: the data fields and a calculated status text, "StatusText".
    void AddCalculatedStatusText()
    {
        TMTDataStructEh* ds = t->RecordsStore()->DataStruct();
        // Field definitions are built from the store's structure and each one creates a persistent
        // field, so the calculated StatusText joins data fields that are already persistent.
        TFieldDefs defs(t);
        ds->BuildFieldDefsFromStruct(&defs);
        for (int i = 0; i < defs.Count(); ++i)
            defs.Items(i)->CreateField(t);
        auto* st = Create<TStringField>(t);
        st->SetFieldName("StatusText");
        st->SetFieldKind(fkCalculated);
        st->SetSize(30);
        st->SetDataSet(t);
    }

    void OpenSample()
    {
        // The six rows are chosen so that filters and sorts tell them apart. Names 2 and 3 differ
        // only in case, and three rows are Бета. filial is Null in 2, 3, 5 and 6, the signer is
        // Null in 3, and 3 and 6 are hidden. Row 2 lacks ndsspr, row 3 lacks ndsexcel and row 5
        // lacks both.
        t->Open();
        Add(1, "Бета", "B-2", "10", "10", 3, Variant("Иванов"), false);
        Add(2, "альфа", "A-9", "10", nullptr, -1, Variant("Иванов"), false, 10);
        Add(3, "Альфа", "A-1", nullptr, "5", -1, Variant::Null(), true, 255);
        Add(4, "Бета", "B-1", "10", "7", 5, Variant("O'Brien"), false, 2);
        Add(5, "Гамма", "C-1", nullptr, nullptr, -1, Variant("Сидоров"), false);
        Add(6, "Бета", "B-1", "3", "3", -1, Variant("O'Brien"), true);
        t->First();
    }

    QString Ids()
    {
        // InstantReadRowCount is the number of visible rows; each guard lets the fields read row i
        // while it lives.
        QStringList s;
        for (int i = 0; i < t->InstantReadRowCount(); ++i) {
            TInstantReadGuardEh g(t, i);
            s << t->FieldByName("id")->AsString();
        }
        return s.join(u',');
    }

    void SetFilter(const QString& text)
    {
        // Filtered is switched off before the text changes and back on after, so the new text is
        // applied when filtering resumes, whatever state the table was in before.
        t->SetFiltered(false);
        t->SetFilter(text);
        t->SetFiltered(true);
    }
};

// Rows where either rate is Null, or where both are present and differ. In the sample, row 1 (10
// and 10) and row 6 (3 and 3) fail; rows 2, 3 and 5 have a Null and row 4 has 10 against 7, giving
// 2,3,4,5.
const QString Mismatch = QStringLiteral(
    "(((ndsexcel IS NULL) OR (ndsspr IS NULL)) OR ((ndsspr IS NOT NULL) AND (ndsexcel IS NOT NULL) AND (ndsspr<>ndsexcel)))");

TEST_F(ResultFixture, TheMainWindowsFilterTextsSelectTheirRows)
{
    OpenSample();
    // The branch text keeps row 1 for branch 3, plus rows without a branch whose signer is Иванов
    // or O'Brien (2 and 6) or Null (3); Сидоров on row 5 is left out. A doubled quote inside a
    // literal is one quote. Field names and keywords match without case, and an unknown field
    // raises.
    struct Case { QString text, ids; } cases[] = {
        {Mismatch, "2,3,4,5"},
        {"hide=0", "1,2,4,5"},
        {Mismatch + " AND (hide=0)", "2,4,5"},
        {"(filial=3 OR (filial is NULL AND signerfio in ('Иванов','O''Brien')) OR (filial is NULL AND signerfio IS NULL))",
         "1,2,3,6"},
        {"(filial=3 OR (filial is NULL AND signerfio in ('Иванов','O''Brien')) OR (filial is NULL AND signerfio IS NULL))"
         " AND hide=0",
         "1,2"},
        {"filial=5 OR filial is NULL", "2,3,4,5,6"},
        {"FILIAL=3 or Filial IS null", "1,2,3,5,6"},
        {"dopUNN=1", "<error>"},
    };
    // A text that raises either when set or when the rows are read counts as <error>, so one
    // failing case does not end the loop.
    for (const Case& c : cases) {
        QString got;
        try {
            SetFilter(c.text);
            got = Ids();
        } catch (const Exception&) {
            got = "<error>";
        }
        EXPECT_EQ(got, c.ids) << c.text.toStdString();
    }
}

// A row whose check mark is Null: an AND or OR the other side decides filters the same on either
// side, and one it does not decide is refused the same way.
TEST_F(ResultFixture, AndOrOverANullCheckMarkFilterAlikeOnEitherSide)
{
    OpenSample();
    // Row 7 has branch 3 and a Null check mark.
    t->AppendRecord({Variant(7), Variant("Дельта"), Variant("D-1"), Bcd("1"), Bcd("1"), Int(3), Variant::Null(),
                     Variant::Null(), Variant(1)});
    // Null AND false and Null OR true are decided by the other side, giving no row and rows
    // 1,3,6,7. Null AND true is not decided, and that filter raises. Each text is tried with its
    // sides in both orders.
    struct Case { const char* left; const char* op; const char* right; const char* ids; } cases[] = {
        {"hide", "AND", "filial=5", ""},
        {"hide", "OR", "filial=3", "1,3,6,7"},
        {"hide", "AND", "filial=3", "<error>"},
    };
    for (const Case& c : cases)
        for (const QString& text : {QString("%1 %2 %3").arg(c.left, c.op, c.right), QString("%1 %2 %3").arg(c.right, c.op, c.left)}) {
            QString got;
            try {
                SetFilter(text);
                got = Ids();
            } catch (const Exception&) {
                got = "<error>";
            }
            EXPECT_EQ(got, c.ids) << text.toStdString();
        }
}

// The filter options are read when a text compiles and when a row is tested: changing them while
// filtering compiles the texts again and filters the rows anew.
TEST_F(ResultFixture, ChangedFilterOptionsFilterTheRowsAnew)
{
    OpenSample();
    // The signer values start with a capital, so the lower-case text matches nothing until case is
    // ignored.
    SetFilter("signerfio = 'иванов'");
    EXPECT_EQ(Ids(), "");
    // The filter options are read again as they change, so rows 1 and 2 appear and disappear
    // without the text being set again.
    t->SetFilterOptions({foCaseInsensitive});
    EXPECT_EQ(Ids(), "1,2");
    t->SetFilterOptions({});
    EXPECT_EQ(Ids(), "");
    // With the filter options empty, the table option that makes text fields case-insensitive has
    // the same effect.
    t->SetOptions(t->Options() | TMemTableOptionsEh{mtoTextFieldsCaseInsensitive});
    EXPECT_EQ(Ids(), "1,2");
    // an extra filter of a grid-side component follows them too
    SetFilter("");
    TMemTableFilterItemEh* extra = t->ExtraFilters()->Add();
    // АЛЬФА matches альфа and Альфа (rows 2 and 3) only while text fields ignore case; taking the
    // option away filters both out again.
    extra->SetFilter("namepredpr = 'АЛЬФА'");
    extra->SetActive(true);
    EXPECT_EQ(Ids(), "2,3");
    t->SetOptions(t->Options() - TMemTableOptionsEh{mtoTextFieldsCaseInsensitive});
    EXPECT_EQ(Ids(), "");
}

TEST_F(ResultFixture, AFilterSetWhileNotFilteredIsKeptAndAppliedWhenSwitchedOn)
{
    OpenSample();
    // The cursor starts on row 4, and the text is set while Filtered is off.
    t->SetRecNo(4);
    t->SetFilter("hide=1");
    EXPECT_EQ(Ids(), "1,2,3,4,5,6");
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 1);   // refiltered all the same
    // Switching Filtered on applies the kept text, leaving the hidden rows 3 and 6.
    t->SetFiltered(true);
    EXPECT_EQ(Ids(), "3,6");
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 3);   // the cursor goes to the first row
    t->SetFiltered(false);
    EXPECT_EQ(Ids(), "1,2,3,4,5,6");
}

TEST_F(ResultFixture, APostedCheckMarkIsTestedAgainstTheFilter)
{
    OpenSample();
    SetFilter("hide=0");
    // Row 1 is edited to hide=1. On Post it no longer passes hide=0, so it leaves the view and the
    // cursor lands on the next visible row, id 2.
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    EXPECT_EQ(Ids(), "2,4,5");
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 2);
}

TEST_F(ResultFixture, ExtraFiltersAddToTheTablesFilterAndRefilterWhenChanged)
{
    OpenSample();
    SetFilter("hide=0");
    // The extra filter narrows hide=0, which shows 1,2,4,5, down to the rows without a branch: 2
    // and 5.
    TMemTableFilterItemEh* a = t->AddExtraFilter("filial IS NULL", {});
    EXPECT_EQ(Ids(), "2,5");
    int calls = 0;
    bool firstAccept = false;
    // An extra filter may be a procedure with an empty text. It is called while being added, and
    // on its first call accept already arrives true.
    TMemTableFilterItemEh* b = t->AddExtraFilter(QString(), TFilterRecordEvent([&](TDataSet* ds, bool& accept) {
        if (calls++ == 0)
            firstAccept = accept;
        accept = ds->FieldByName("id")->AsInteger() != 5;
    }));
    EXPECT_TRUE(firstAccept);
    EXPECT_EQ(Ids(), "2");
    // With a switched off, only b still narrows hide=0, and it refuses row 5.
    a->SetActive(false);
    EXPECT_EQ(Ids(), "1,2,4");
    EXPECT_TRUE(t->UpdateExtraFilter(b, QString(), b->OnFilterRecord()));   // same procedure: refilter
    // Removing b succeeds once; a second removal returns false.
    EXPECT_TRUE(t->RemoveExtraFilter(b));
    EXPECT_EQ(Ids(), "1,2,4,5");
    EXPECT_FALSE(t->RemoveExtraFilter(b));
    TMemTableFiltersEh other;
    TMemTableFilterItemEh* foreign = other.Add();
    // An item that belongs to another collection is refused by UpdateExtraFilter.
    EXPECT_FALSE(t->UpdateExtraFilter(foreign, "x", {}));
    // a gets a new text and is switched on again, so hide=0 with filial=3 leaves row 1.
    EXPECT_TRUE(t->UpdateExtraFilter(a, "filial=3", {}));
    a->SetActive(true);
    EXPECT_EQ(Ids(), "1");
}

// Extra filters that come in through the collection rather than AddExtraFilter filter all the
// same, and go on following changes of their items.
TEST_F(ResultFixture, ExtraFiltersAssignedOrAddedInsideAnUpdateFilter)
{
    struct Case {
        const char* name;
        std::function<TMemTableFilterItemEh*(TMemTableEh*)> put;
        bool closed = false;
    };
    // The item returned is the table's own first item, because the local collection is gone once
    // the lambda returns.
    auto assign = [](TMemTableEh* m) {
        TMemTableFiltersEh other;
        TMemTableFilterItemEh* i = other.Add();
        i->SetFilter("id>3");
        i->SetActive(true);
        m->SetExtraFilters(&other);
        return m->ExtraFilters()->FilterItem(0);
    };
    // Four ways in: assigning to an open table, assigning before the table opens, adding inside
    // BeginUpdate/EndUpdate, and inserting at position 0 inside one.
    const std::vector<Case> cases = {
        {"assigned", assign},
        {"assigned to the closed table", assign, true},
        {"added inside an update", [](TMemTableEh* m) {
             TMemTableFiltersEh* f = m->ExtraFilters();
             f->BeginUpdate();
             TMemTableFilterItemEh* i = f->Add();
             i->SetFilter("id>3");
             i->SetActive(true);
             f->EndUpdate();
             return i;
         }},
        {"inserted", [](TMemTableEh* m) {
             TMemTableFiltersEh* f = m->ExtraFilters();
             f->BeginUpdate();
             auto* i = static_cast<TMemTableFilterItemEh*>(f->Insert(0));
             i->SetFilter("id>3");
             i->SetActive(true);
             f->EndUpdate();
             return i;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new fixture. TestBody has to be defined for the local class to be
        // instantiated, and SetUp is called by hand.
        struct Fresh : ResultFixture {
            void TestBody() override {}
        } f;
        f.SetUp();
        // The closed case puts its filter in before OpenSample; the others add it once the rows
        // exist.
        TMemTableFilterItemEh* item = c.closed ? c.put(f.t) : nullptr;
        f.OpenSample();
        if (!c.closed)
            item = c.put(f.t);
        EXPECT_EQ(f.Ids(), "4,5,6");
        EXPECT_EQ(f.t->ExtraFilters()->ActiveFilterCount(), 1);
        // A changed text refilters at once. Inside an update the change waits for EndUpdate and is
        // applied then.
        item->SetFilter("id<3");
        EXPECT_EQ(f.Ids(), "1,2");
        f.t->ExtraFilters()->BeginUpdate();
        item->SetFilter("id<>2");
        f.t->ExtraFilters()->EndUpdate();
        EXPECT_EQ(f.Ids(), "1,3,4,5,6");
        TMemTableFiltersEh none;
        // Assigning an empty collection removes the item, and every row shows again.
        f.t->SetExtraFilters(&none);
        EXPECT_EQ(f.Ids(), "1,2,3,4,5,6");
    }
}

// An extra filter text that does not compile is refused by every way in and changes nothing;
// kept, it would fail every later change of the table's filters.
TEST_F(ResultFixture, AnExtraFilterTextThatDoesNotCompileIsRefused)
{
    OpenSample();
    TMemTableFilterItemEh* a = t->AddExtraFilter("id>3", {});
    const QString bad = "id >";
    // After each refused change there is still one item and UpdateCount is 0, so no update is left
    // pending. a keeps its text and the rows stay 4,5,6.
    const auto refused = [&](const char* how, const std::function<void()>& change) {
        SCOPED_TRACE(how);
        EXPECT_NE(ErrorOf(change), QStringLiteral("<no error>"));
        EXPECT_EQ(t->ExtraFilters()->Count(), 1);
        EXPECT_EQ(t->ExtraFilters()->UpdateCount(), 0);
        EXPECT_EQ(a->Filter(), "id>3");
        EXPECT_EQ(Ids(), "4,5,6");
    };
    refused("added", [&] { t->AddExtraFilter(bad, {}); });
    refused("updated", [&] { t->UpdateExtraFilter(a, bad, {}); });
    refused("written", [&] { a->SetFilter(bad); });
    refused("assigned", [&] {
        TMemTableFiltersEh other;
        TMemTableFilterItemEh* i = other.Add();
        i->SetFilter(bad);
        i->SetActive(true);
        t->SetExtraFilters(&other);
    });
    // An inactive item accepts the bad text; switching it on compiles the text, which raises, and
    // the item stays off.
    TMemTableFilterItemEh* off = t->ExtraFilters()->Add();
    off->SetFilter(bad);   // not filtering: nothing to compile yet
    EXPECT_NE(ErrorOf([&] { off->SetActive(true); }), QStringLiteral("<no error>"));
    EXPECT_FALSE(off->Active());
    // The table's filter still changes afterwards and combines with a: id<6 and id>3 leave 4 and
    // 5.
    SetFilter("id<6");
    EXPECT_EQ(Ids(), "4,5");
}

TEST_F(ResultFixture, AFailingFilterRaisesOnceOnTheCallerAndStopsTheRefilter)
{
    OpenSample();
    int calls = 0;
    // The procedure throws on every call. The exception reaches the caller of SetFiltered once,
    // and the refilter stops at the first row it tests.
    t->SetOnFilterRecord([&](TDataSet*, bool&) {
        ++calls;
        throw Exception(QStringLiteral("bad filter"));
    });
    EXPECT_EQ(ErrorOf([&] { t->SetFiltered(true); }), QStringLiteral("bad filter"));
    EXPECT_EQ(calls, 1);
    // Once the procedure is cleared and Filtered switched off, all six rows show.
    t->SetOnFilterRecord({});
    t->SetFiltered(false);
    EXPECT_EQ(Ids(), "1,2,3,4,5,6");
}

// A filter failing on the third record: the view and the filter settings are as before the
// change that started the refilter, never half filtered.
TEST_F(ResultFixture, AFilterFailingPartWayLeavesTheViewAsItWas)
{
    // accept is true for even ids, but id 3 throws; rows 1 and 2 are tested before it.
    auto failsOnThird = [](TDataSet* ds, bool& accept) {
        const int id = ds->FieldByName("id")->AsInteger();
        if (id == 3)
            throw Exception(QStringLiteral("bad row"));
        accept = id % 2 == 0;
    };
    // armed lets the third case's procedure pass every row while its first text is set up, and
    // throw on id 3 only during the change under test.
    bool armed = false;
    struct Case {
        const char* name;
        std::function<void(ResultFixture&)> before, change;
        const char* ids;
        bool filtered;
        const char* filter;
    };
    // The state expected after each failure is the one before the change. Switching on leaves
    // Filtered off with all rows. A new procedure over hide=1 leaves 3 and 6. A new text keeps
    // id>0 with all rows. An extra filter over id<6 leaves 1 to 5.
    const std::vector<Case> cases = {
        {"switching Filtered on", [&](ResultFixture& f) { f.t->SetOnFilterRecord(failsOnThird); },
         [](ResultFixture& f) { f.t->SetFiltered(true); }, "1,2,3,4,5,6", false, ""},
        {"a new procedure", [](ResultFixture& f) { f.SetFilter("hide=1"); },
         [&](ResultFixture& f) { f.t->SetOnFilterRecord(failsOnThird); }, "3,6", true, "hide=1"},
        {"a new text", [&](ResultFixture& f) { f.t->SetOnFilterRecord([&](TDataSet* ds, bool&) {
                                                   if (armed && ds->FieldByName("id")->AsInteger() == 3)
                                                       throw Exception(QStringLiteral("bad row"));
                                               });
                                               f.SetFilter("id>0");
                                               armed = true; },
         [](ResultFixture& f) { f.t->SetFilter("id>1"); }, "1,2,3,4,5,6", true, "id>0"},
        {"an extra filter", [](ResultFixture& f) { f.SetFilter("id<6"); },
         [&](ResultFixture& f) { f.t->AddExtraFilter(QString(), failsOnThird); }, "1,2,3,4,5", true, "id<6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        armed = false;
        struct Fresh : ResultFixture {
            void TestBody() override {}
        } f;
        f.SetUp();
        f.OpenSample();
        c.before(f);
        EXPECT_EQ(ErrorOf([&] { c.change(f); }), QStringLiteral("bad row"));
        EXPECT_EQ(f.Ids(), c.ids);
        EXPECT_EQ(f.t->Filtered(), c.filtered);
        EXPECT_EQ(f.t->Filter(), c.filter);
        // RecordCount must agree with the rows listed, so the count also returns to its value
        // before the change.
        EXPECT_EQ(f.t->RecordCount(), int(QString::fromLatin1(c.ids).split(u',').size()));
    }
}

TEST_F(ResultFixture, AFilterTextThatDoesNotCompileChangesNothing)
{
    OpenSample();
    SetFilter("hide=1");
    // hide= AND does not compile; the previous text stays and still filters.
    EXPECT_NE(ErrorOf([&] { t->SetFilter("hide= AND"); }), QStringLiteral("<no error>"));
    EXPECT_EQ(t->Filter(), "hide=1");
    EXPECT_EQ(Ids(), "3,6");
}

TEST_F(ResultFixture, LocateWithOptionsAndKeysOfSeveralFields)
{
    OpenSample();
    // Each case starts on row 5, and a miss must leave the cursor there. A-1 is row 3, while the
    // partial key A- finds A-9 on row 2 first. Names compare with case unless loCaseInsensitive is
    // given. Two fields take an array of keys, and Null finds the first row without a branch.
    struct Case { QString fields; Variant keys; TLocateOptions opts; int id; } cases[] = {
        {"invoicefullname", Variant("A-1"), {}, 3},
        {"invoicefullname", Variant("A-"), {loPartialKey}, 2},
        {"namepredpr", Variant("альфа"), {}, 2},
        {"namepredpr", Variant("АЛЬФА"), {loCaseInsensitive}, 2},
        {"namepredpr;invoicefullname", VarArrayOf({Variant("Бета"), Variant("B-1")}), {}, 4},
        {"filial", Variant::Null(), {}, 2},
        // a Null text's text is ''
        {"signerfio", Variant(""), {loCaseInsensitive}, 3},
        {"namepredpr;signerfio", VarArrayOf({Variant("альфа"), Variant("")}), {loCaseInsensitive}, 3},
        {"invoicefullname", Variant("Z"), {}, -1},
    };
    for (const Case& c : cases) {
        t->SetRecNo(5);
        const bool found = t->Locate(c.fields, c.keys, c.opts);
        EXPECT_EQ(found, c.id >= 0) << c.fields.toStdString();
        EXPECT_EQ(t->FieldByName("id")->AsInteger(), c.id >= 0 ? c.id : 5) << c.fields.toStdString();
    }
    // A field name that does not exist raises.
    EXPECT_NE(ErrorOf([&] { t->Locate("nosuch", Variant(1), {}); }), QStringLiteral("<no error>"));
}

TEST_F(ResultFixture, AnIndexLookupFindsTheVisibleRecordBehindAHiddenOneWithTheSameKey)
{
    // The index over namepredpr groups the Бета rows 1, 4 and 6 under one key. FindRec has to skip
    // the records the filter hides and returns the zero-based visible row.
    t->IndexDefs()->Add("ixName", "namepredpr");
    OpenSample();
    SetFilter("hide=0");
    EXPECT_EQ(t->FindRec("namepredpr", Variant("Бета"), {}, 0, true), 0);   // id 1
    SetFilter("id<>1");
    // With id<>1, ids 2 to 6 are visible, so id 4 is at row 2 and Альфа (id 3) at row 1. Under
    // hide=0, Альфа is hidden and the answer is -1.
    EXPECT_EQ(t->FindRec("namepredpr", Variant("Бета"), {}, 0, true), 2);   // id 4, row 2
    EXPECT_EQ(t->FindRec("namepredpr", Variant("Альфа"), {}, 0, true), 1);
    SetFilter("hide=0");
    EXPECT_EQ(t->FindRec("namepredpr", Variant("Альфа"), {}, 0, true), -1);
}

// A key of another kind finds what comparing the values finds, whether an index over the key
// helps or not: a text among numbers as the number it spells, a number among texts as every
// text that spells it.
TEST(LocateByIndexTest, AKeyOfAnotherKindFindsTheSameWithOrWithoutAnIndex)
{
    // Text 3 and number 3.0 both find code 3, and text with spaces around 10 finds code 10; 9 and
    // abc find nothing. The number 5 on Name finds 05 first, since it comes first among the texts
    // that spell 5, while the text 5 finds only 5.
    struct Case {
        const char* fields;
        Variant key;
        const char* found;
    } cases[] = {
        {"Code", Variant("3"), "n3"},
        {"Code", Variant(" 10 "), "05"},
        {"Code", Variant(3.0), "n3"},
        {"Code", Variant("9"), ""},
        {"Code", Variant("abc"), ""},
        {"Name", Variant(5), "05"},
        {"Name", Variant("5"), "5"},
        {"Code;Name", VarArrayOf({Variant("11"), Variant(5)}), "5"},
        {"Code;Name", VarArrayOf({Variant("x"), Variant(5)}), ""},
    };
    // The same cases run with no index, and with a unique index over each field and over both.
    for (const char* index : {"", "Code", "Name", "Code;Name"}) {
        SCOPED_TRACE(std::string("index over ") + index);
        std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
        auto* t = Create<TMemTableEh>(owner.get());
        AddStoreFields(t->RecordsStore()->DataStruct());
        if (*index)
            t->IndexDefs()->Add("ix", index, {ixUnique});
        t->Open();
        for (int i = 1; i <= 4; ++i)
            t->AppendRecord({Variant(i), Variant(QStringLiteral("n%1").arg(i))});
        t->AppendRecord({Variant(10), Variant("05")});
        t->AppendRecord({Variant(11), Variant("5")});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fields) + " " + VarArrayToText(c.key).toStdString());
            t->First();
            const bool found = t->Locate(c.fields, c.key, {});
            // On a miss the cursor stays on the first record, n1, and Lookup gives an empty text.
            EXPECT_EQ(found, *c.found != 0);
            EXPECT_EQ(t->FieldByName("Name")->AsString(), found ? QString::fromUtf8(c.found) : QStringLiteral("n1"));
            EXPECT_EQ(VarToStr(t->Lookup(c.fields, c.key, "Name")), QString::fromUtf8(c.found));
        }
    }
}

// Two definitions over one field, one of them unique, keep the field unique whatever their order.
TEST(IndexDefsTest, AUniqueDefinitionBesideAPlainOneOverTheSameFieldKeepsKeysUnique)
{
    for (bool uniqueFirst : {true, false}) {
        SCOPED_TRACE(uniqueFirst ? "unique first" : "plain first");
        std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
        auto* t = Create<TMemTableEh>(owner.get());
        AddStoreFields(t->RecordsStore()->DataStruct());
        t->IndexDefs()->Add("ix1", "Code", uniqueFirst ? TIndexOptions{ixUnique} : TIndexOptions{});
        // The second definition names the field as CODE and still covers Code.
        t->IndexDefs()->Add("ix2", "CODE", uniqueFirst ? TIndexOptions{} : TIndexOptions{ixUnique});
        t->Open();
        t->AppendRecord({Variant(1), Variant("a")});
        EXPECT_EQ(ErrorOf([&] { t->AppendRecord({Variant(1), Variant("b")}); }),
                  QStringLiteral("Unique key violation \r FieldNames: Code\r Value: \"1\""));
        // Cancel drops the refused append, so the count stays 1.
        t->Cancel();
        EXPECT_EQ(t->RecordCount(), 1);
        // closed and opened again, the same
        t->Close();
        t->Open();
        EXPECT_THROW(t->AppendRecord({Variant(1), Variant("c")}), EDatabaseError);
        t->Cancel();
        EXPECT_EQ(t->RecordCount(), 1);
    }
}

TEST_F(ResultFixture, LookupAndLookupAll)
{
    OpenSample();
    t->SetRecNo(3);
    // Lookup returns the id of the first match, 1, and leaves the cursor on row 3.
    EXPECT_EQ(VarToStr(t->Lookup("namepredpr", Variant("Бета"), "id")), "1");
    EXPECT_EQ(t->RecNo(), 3);
    // Three Бета rows give an array of three ids. A single match comes back as a plain value
    // rather than an array, and no match gives an empty variant.
    Variant all = t->LookupAll("namepredpr", Variant("Бета"), "id");
    ASSERT_TRUE(all.IsArray());
    EXPECT_EQ(all.ArrayHighBound() - all.ArrayLowBound() + 1, 3);
    EXPECT_EQ(t->LookupAll("namepredpr", Variant("Гамма"), "id").AsInteger(), 5);
    EXPECT_TRUE(t->LookupAll("namepredpr", Variant("Дельта"), "id").IsEmpty());
    // Several result fields give an array, and its second element is invoicefullname.
    Variant two = t->Lookup("id", Variant(4), "namepredpr;invoicefullname");
    ASSERT_TRUE(two.IsArray());
    EXPECT_EQ(VarToStr(two.GetElement(two.ArrayLowBound() + 1)), "B-1");
    // several result fields: one array of them per match, side by side
    Variant pairs = t->LookupAll("namepredpr", Variant("Бета"), "id;invoicefullname");
    ASSERT_TRUE(pairs.IsArray());
    QStringList got;
    for (int i = pairs.ArrayLowBound(); i <= pairs.ArrayHighBound(); ++i) {
        const Variant p = pairs.GetElement(i);
        ASSERT_TRUE(p.IsArray());
        got << VarToStr(p.GetElement(p.ArrayLowBound())) + "/" + VarToStr(p.GetElement(p.ArrayHighBound()));
    }
    EXPECT_EQ(got.join(u','), "1/B-2,4/B-1,6/B-1");
}

TEST_F(ResultFixture, SortByTwoFieldsKeepsThePreviousOrderOfTies)
{
    OpenSample();
    t->SortByFields("namepredpr,invoicefullname");
    // Russian collation: а before Б before Г; "альфа" and "Альфа" differ only in case
    EXPECT_EQ(Ids(), "2,3,4,6,1,5");
    // Sorting on names alone, descending: Гамма first, then the Бета rows in the order the
    // previous sort left them (4, 6, 1), then Альфа before альфа. The cursor goes to row 1.
    t->SortByFields("namepredpr DESC");
    EXPECT_EQ(Ids(), "5,4,6,1,3,2");
    EXPECT_EQ(t->RecNo(), 1);
}

TEST_F(ResultFixture, CaseInsensitiveTextsTieAndKeepTheirOrder)
{
    t->SetOptions({mtoTextFieldsCaseInsensitive});
    OpenSample();
    // Ignoring case, альфа and Альфа tie and keep their order 2,3, and the Бета rows keep 1,4,6.
    t->SortByFields("namepredpr");
    EXPECT_EQ(Ids(), "2,3,1,4,6,5");
    t->SortByFields("id DESC");
    // After a sort by id descending, the same ties come in reversed order: 3,2 and then 6,4,1.
    t->SortByFields("namepredpr");
    EXPECT_EQ(Ids(), "3,2,6,4,1,5");
}

TEST_F(ResultFixture, NullsComeFirstAscendingAndLastDescending)
{
    OpenSample();
    // Nulls first in their present order 2,3,5,6, then branch 3 (row 1) and branch 5 (row 4).
    // Descending puts values first and the Nulls last, still in their order.
    t->SortByFields("filial");
    EXPECT_EQ(Ids(), "2,3,5,6,1,4");
    t->SortByFields("filial DESC");
    EXPECT_EQ(Ids(), "4,1,2,3,5,6");
}

TEST_F(ResultFixture, ACalculatedStatusSortsByItsValueInBrackets)
{
    AddCalculatedStatusText();
    // Status 10 gives в, 255 gives а and any other status б, so row 3 sorts first, row 2 last, and
    // the б rows stay 1,4,5,6 between them.
    t->OnCalcFields = [](TDataSet* d) {
        const int s = d->FieldByName("status")->AsInteger();
        d->FieldByName("StatusText")->SetAsString(s == 10 ? "в" : s == 255 ? "а" : "б");
    };
    OpenSample();
    t->SortByFields("[StatusText]");
    EXPECT_EQ(Ids(), "3,1,4,5,6,2");
    // Descending on the text with id descending as the tie breaker reverses the whole order.
    t->SortByFields("[StatusText] DESC, id DESC");
    EXPECT_EQ(Ids(), "2,6,5,4,1,3");
    // the status code itself, as the main window sorts the status column
    t->SortByFields("[Status]");
    // Status 1 rows tie and keep the order the previous sort left them in (6,5,1), followed by
    // statuses 2, 10 and 255. The bracketed name matches the field status without case.
    EXPECT_EQ(Ids(), "6,5,1,4,2,3");
}

// A filter procedure, the table's own or an extra one, reads a calculated field of the record it
// tests as calculated for that record.
TEST_F(ResultFixture, AFilterProcedureReadsTheCalculatedValueOfTheRecordItTests)
{
    AddCalculatedStatusText();
    t->OnCalcFields = [](TDataSet* d) {
        // Rows with status 1 (1, 5 and 6) read Выставлен; the others read Ошибка.
        d->FieldByName("StatusText")->SetAsString(d->FieldByName("status")->AsInteger() == 1 ? "Выставлен" : "Ошибка");
    };
    OpenSample();
    const auto errors = [](TDataSet* d, bool& accept) { accept = d->FieldByName("StatusText")->AsString() == "Ошибка"; };
    // The extra filter procedure reads the calculated text of each record it tests and keeps 2, 3
    // and 4.
    TMemTableFilterItemEh* extra = t->AddExtraFilter(QString(), TFilterRecordEvent(errors));
    EXPECT_EQ(Ids(), "2,3,4");
    // the shown rows keep their own calculated values
    t->First();
    EXPECT_EQ(t->FieldByName("StatusText")->AsString(), "Ошибка");
    t->RemoveExtraFilter(extra);
    // The same procedure set as the table's own filter gives the same rows.
    t->SetOnFilterRecord(TFilterRecordEvent(errors));
    t->SetFiltered(true);
    EXPECT_EQ(Ids(), "2,3,4");
}

TEST_F(ResultFixture, SortErrorsAndCasesThatDoNothing)
{
    // Closed: a good text sorts nothing, a bad one is refused as on an open table.
    t->SortByFields("id DESC");
    // Even on a closed table, an unknown field and a stray word after a field are refused with the
    // same texts as on an open one.
    EXPECT_EQ(ErrorOf([&] { t->SortByFields("nosuch"); }), QStringLiteral(" Field - \"nosuch\" not found."));
    EXPECT_EQ(ErrorOf([&] { t->SortByFields("id status"); }), QStringLiteral(" Invalid token - \"status\""));
    OpenSample();
    EXPECT_EQ(Ids(), "1,2,3,4,5,6");
    // A refused sort leaves the existing order as it was.
    EXPECT_EQ(ErrorOf([&] { t->SortByFields("nosuch"); }), QStringLiteral(" Field - \"nosuch\" not found."));
    EXPECT_EQ(Ids(), "1,2,3,4,5,6");
    {
        // While the guard holds instant read mode, a sort is refused.
        TInstantReadGuardEh g(t, 0);
        EXPECT_EQ(ErrorOf([&] { t->SortByFields("id DESC"); }), QStringLiteral("Sort data in InstantReadMode is not allowed."));
    }
}

// A filter that lets no record through still has the records sorted: they come through in
// that order once the filter lets them.
TEST_F(ResultFixture, RecordsTheFilterHidesAllAreSortedAll)
{
    OpenSample();
    SetFilter("id>100");
    ASSERT_EQ(t->RecordCount(), 0);
    // The sort covers every record even though none is visible; switching the filter off shows all
    // six in descending order.
    t->SortByFields("id DESC");
    t->SetFiltered(false);
    EXPECT_EQ(Ids(), "6,5,4,3,2,1");
}

TEST_F(ResultFixture, ARejectedSortOrderIsNotKept)
{
    OpenSample();
    // The order by invoicefullname is A-1 (3), A-9 (2), B-1 (4 and 6, in their order), B-2 (1),
    // C-1 (5).
    t->SetSortOrder("invoicefullname");
    // A refused order leaves the previous one in place, and that order also survives a close and
    // reopen.
    EXPECT_EQ(ErrorOf([&] { t->SetSortOrder("nosuch"); }), QStringLiteral(" Field - \"nosuch\" not found."));
    EXPECT_EQ(t->SortOrder(), "invoicefullname");
    EXPECT_EQ(Ids(), "3,2,4,6,1,5");
    t->Close();
    EXPECT_EQ(ErrorOf([&] { t->Open(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(t->SortOrder(), "invoicefullname");
    t->Close();
    // set while closed it cannot be checked: the open refuses it once and forgets it
    t->SetSortOrder("nosuch");
    EXPECT_EQ(ErrorOf([&] { t->Open(); }), QStringLiteral(" Field - \"nosuch\" not found."));
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(t->SortOrder(), "");
    // Once the bad order has been forgotten, the next open succeeds.
    EXPECT_EQ(ErrorOf([&] { t->Open(); }), QStringLiteral("<no error>"));
}

TEST_F(ResultFixture, AStandingSortOrderPlacesNewRecords)
{
    OpenSample();
    t->SetSortOrder("invoicefullname");
    EXPECT_EQ(Ids(), "3,2,4,6,1,5");
    // A-5 falls between A-1 and A-9, so the new row 7 lands second and the cursor is on it.
    Add(7, "Дельта", "A-5", nullptr, nullptr, 1, Variant::Null(), false);
    EXPECT_EQ(Ids(), "3,7,2,4,6,1,5");
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 7);
}

// A new order while a record is being edited posts it first, as any other change of the view
// does; the rows would otherwise move under the unposted values.
TEST_F(ResultFixture, ANewSortOrderPostsTheRecordBeingEdited)
{
    OpenSample();
    t->SetRecNo(2);
    t->Edit();
    // Row 2's invoice is changed to Z-1 without a Post. The new order posts it, so row 2 sorts
    // first descending and the state is back to browse.
    t->FieldByName("invoicefullname")->SetAsString("Z-1");
    t->SetSortOrder("invoicefullname DESC");
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(Ids(), "2,5,1,4,6,3");
}

}  // namespace

namespace {

// A large sort takes a prepared path; it must order exactly as the text comparison does.
TEST_F(TableFixture, ALargeSortOrdersAsTheTextComparisonWithStableTies)
{
    t->Open();
    // The words include case pairs, ё beside е, Latin words, an empty text and a hyphenated one,
    // so the finer rules of the text comparison are all met.
    const QStringList words{"яблоко", "Яблоко", "ёж", "еж", "Ель", "alpha", "Alpha", "", "жук", "Жук", "а-б", "аб"};
    uint32_t seed = 7;
    // A fixed linear congruential generator gives the same 1500 rows on every run.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 1000; };
    struct Row { int code; QString name; bool null; };
    std::vector<Row> rows;
    for (int i = 0; i < 1500; ++i) {
        // About one row in 17 gets a Null name, set by a separate edit right after its append.
        Row r{i, words[int(next() % words.size())], next() % 17 == 0};
        rows.push_back(r);
        Add(r.code, r.name, Variant(Currency::FromInt(next() % 5)));
        if (r.null) {
            t->Edit();
            t->FieldByName("Name")->Clear();
            t->Post();
        }
    }
    t->SortByFields("Name,Amount DESC");
    std::vector<std::pair<int, int>> got;   // (position, code)
    QStringList names;
    Variant prevName = Variant::Null();
    int i = 0;
    bool ordered = true;
    Variant prevAmount;
    // Each pair of neighbours is checked with CompareValuesEh: names must never fall, and among
    // equal names amounts must never rise.
    for (t->First(); !t->Eof(); t->Next(), ++i) {
        const Variant name = t->FieldByName("Name")->Value();
        const Variant amount = t->FieldByName("Amount")->Value();
        if (i > 0) {
            int c = CompareValuesEh(prevName, name);
            if (c > 0 || (c == 0 && CompareValuesEh(prevAmount, amount) < 0))
                ordered = false;
        }
        prevName = name;
        prevAmount = amount;
    }
    EXPECT_TRUE(ordered);
    EXPECT_EQ(i, 1500);
    // ties keep the previous order: sorting again by the same keys changes nothing
    QString before = Names();
    t->SortByFields("Name,Amount DESC");
    EXPECT_EQ(Names(), before);
}

}  // namespace

namespace {

// Without case a large sort takes prepared keys as well, for texts that repeat and for texts
// that hardly do: the order is the case-insensitive comparison's, ties keep their order.
TEST_F(TableFixture, ALargeSortWithoutCaseOrdersAsTheComparisonWithStableTies)
{
    t->SetOptions(TMemTableOptionsEh{mtoTextFieldsCaseInsensitive});
    t->Open();
    const QStringList words{"яблоко", "Яблоко", "ЯБЛОКО", "ёж", "Ёж", "еж", "Ель", "ель", "alpha", "ALPHA", "", "жук", "Жук", "а-б", "аб"};
    uint32_t seed = 11;
    // The draw goes up to 100000 here, so the tails can take up to 4000 distinct values.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 100000; };
    // With no tail the texts repeat heavily; with numbered tails they hardly repeat at all. Both
    // must come out ordered.
    for (const int distinctTail : {0, 4000}) {
        SCOPED_TRACE(distinctTail);
        t->EmptyTable();
        for (int i = 0; i < 1500; ++i) {
            QString name = words[int(next() % words.size())];
            if (distinctTail)
                name += QStringLiteral(" %1").arg(next() % distinctTail);
            Add(i, name, Variant(Currency::FromInt(next() % 3)));
            if (next() % 19 == 0) {
                t->Edit();
                t->FieldByName("Name")->Clear();
                t->Post();
            }
        }
        t->SortByFields("Name,Amount DESC");
        int rows = 0;
        Variant prevName, prevAmount;
        int prevCode = -1;
        bool ordered = true;
        for (t->First(); !t->Eof(); t->Next(), ++rows) {
            const Variant name = t->FieldByName("Name")->Value();
            const Variant amount = t->FieldByName("Amount")->Value();
            const int code = t->FieldByName("Code")->AsInteger();
            if (rows > 0) {
                // The third argument compares without case, and amounts compare reversed for DESC.
                // Full ties must keep codes rising, which is the order the rows were appended
                // after EmptyTable.
                int c = CompareValuesEh(prevName, name, true);
                if (c == 0)
                    c = -CompareValuesEh(prevAmount, amount);
                if (c > 0 || (c == 0 && prevCode > code))
                    ordered = false;
            }
            prevName = name;
            prevAmount = amount;
            prevCode = code;
        }
        EXPECT_TRUE(ordered);
        EXPECT_EQ(rows, 1500);
    }
}

}  // namespace

namespace {

TEST_F(ResultFixture, AFilterFailingOnAPostedRecordIsRaisedToThePosterAndTheFilterKeepsWorking)
{
    OpenSample();
    bool fail = false;
    // The filter passes rows whose check mark is off, until fail is set.
    t->SetOnFilterRecord([&](TDataSet* ds, bool& accept) {
        if (fail)
            throw Exception(QStringLiteral("bad row"));
        accept = !ds->FieldByName("hide")->AsBoolean();
    });
    t->SetFiltered(true);
    EXPECT_EQ(Ids(), "1,2,4,5");
    fail = true;
    t->Edit();
    t->FieldByName("namepredpr")->SetAsString("x");
    // With fail set, testing the posted record throws and the error reaches the caller of Post;
    // Cancel ends the edit.
    EXPECT_EQ(ErrorOf([&] { t->Post(); }), QStringLiteral("bad row"));
    t->Cancel();
    fail = false;
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    // With fail cleared, posting hide=true takes row 1 out of the view as usual, so the filter
    // still works after the earlier failure.
    EXPECT_EQ(Ids(), "2,4,5");
}

}  // namespace

namespace {

// Orders by the code's last digit first, then as the table would.
class LastDigitFirstTable : public TMemTableEh {
public:
    using TMemTableEh::TMemTableEh;
    // Compares the first value, Code, by its last digit. Equal digits go to the table's own
    // comparison with the same sort parameter.
    int CompareRecords(TMemoryRecordEh* Rec1, TMemoryRecordEh* Rec2, TObject* ParamSort) override
    {
        const int x = Rec1->ValueRef(0).AsInteger() % 10, y = Rec2->ValueRef(0).AsInteger() % 10;
        return x != y ? x - y : TMemTableEh::CompareRecords(Rec1, Rec2, ParamSort);
    }
};

struct OverrideFixture : TableFixture {
    OverrideFixture()
    {
        // The test table is replaced by the subclass before any test step runs.
        delete t;
        t = Create<LastDigitFirstTable>(&owner);
    }
    // Codes of the first n visible rows, read through instant read mode.
    QString FirstCodes(int n)
    {
        QStringList s;
        for (int i = 0; i < n; ++i) {
            TInstantReadGuardEh g(t, i);
            s << t->FieldByName("Code")->AsString();
        }
        return s.join(u',');
    }
};

// The standing order, records placed by it, and one-off sorts of a list large enough for the
// prepared paths all ask the table's overridden comparison.
TEST_F(OverrideFixture, AnOverriddenRecordComparisonOrdersEverySort)
{
    // Under a standing order by Code, the codes ending in 0 come first, so 10,20,30. There are 60
    // such codes up to 600, and 1000 sorts after all of them, so it lands at row 61.
    OpenWith(600);
    t->SetSortOrder("Code");
    EXPECT_EQ(FirstCodes(3), "10,20,30");
    Add(1000, "k");
    EXPECT_EQ(t->RecNo(), 61);
    t->SetSortOrder("");
    // DESC reverses only the table's comparison, not the digit comparison, so codes ending in 0
    // still come first, largest first.
    t->SortByFields("Code DESC");
    EXPECT_EQ(FirstCodes(3), "1000,600,590");
    // By Name, ties on the last digit are broken by name, and 1000, named k, comes before 10.
    t->SortByFields("Name");
    EXPECT_EQ(FirstCodes(2), "1000,10");
}

}  // namespace

namespace {

// A large sort by numbers of each kind, dates, money, Booleans and repeated texts, with Nulls,
// orders exactly as a stable sort of the previous order by the value comparison.
TEST(LargeTypedSortTest, OrdersAsAStableSortByTheValueComparison)
{
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    auto* t = Create<TMemTableEh>(owner.get());
    const QStringList names{"Code", "Real", "Money", "Day", "Flag", "Big", "Word"};
    t->FieldDefs()->Add("Code", ftInteger);
    t->FieldDefs()->Add("Real", ftFloat);
    t->FieldDefs()->Add("Money", ftCurrency);
    t->FieldDefs()->Add("Day", ftDateTime);
    t->FieldDefs()->Add("Flag", ftBoolean);
    t->FieldDefs()->Add("Big", ftLargeint);
    t->FieldDefs()->Add("Word", ftString, 10);
    t->CreateDataSet();
    // The reals include both zeros, both infinities and the extremes, and the 64-bit values reach
    // both ends of the range, so a key built from a value has no spare room.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Variant> reals{Variant(-1.5), Variant(0.0), Variant(-0.0), Variant(2.25), Variant(1e300),
                                     Variant(-inf), Variant(inf), Variant(-1e-300), Variant(3.0)};
    const std::vector<Variant> bigs{Variant(static_cast<long long>(INT64_MAX)), Variant(static_cast<long long>(-5)),
                                    Variant(static_cast<long long>(0)), Variant(static_cast<long long>(INT64_MIN + 1))};
    const QStringList words{"ель", "Ель", "ёж", "alpha", "Alpha", ""};
    uint32_t seed = 5;
    auto next = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    // About one value in nine is Null.
    auto orNull = [&](const Variant& v) { return next(9) == 0 ? Variant::Null() : v; };
    for (int i = 0; i < 1200; ++i)
        t->AppendRecord({Variant(i), orNull(reals[next(uint32_t(reals.size()))]),
                         orNull(Variant(Currency::FromInt(int(next(7)) - 3))),
                         orNull(Variant::FromDate(45000.0 + next(5) + 0.25 * next(3))), orNull(Variant(next(2) == 0)),
                         orNull(bigs[next(uint32_t(bigs.size()))]), orNull(Variant(words[int(next(uint32_t(words.size())))]))});
    // One value that leaves no room for Null's key among 64-bit integers.
    t->First();
    t->Edit();
    t->FieldByName("Big")->SetValue(Variant(static_cast<long long>(INT64_MIN)));
    t->Post();

    // Single fields in each direction, and three orders over several fields that mix directions.
    const char* orders[] = {"Real", "Real DESC", "Money DESC", "Day", "Flag", "Big DESC", "Big", "Code DESC",
                            "Word DESC, Real", "Flag, Money DESC, Day", "Day DESC, Word"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        // The rows as they stand, and the order a plain stable sort gives them.
        std::vector<std::vector<Variant>> rows;
        for (t->First(); !t->Eof(); t->Next()) {
            std::vector<Variant> row;
            for (const QString& n : names)
                row.push_back(t->FieldByName(n)->Value());
            rows.push_back(row);
        }
        std::vector<std::pair<int, bool>> items;   // field position, descending
        // Each part is a field name, and any second word in it counts as descending.
        for (const QString& part : QString::fromLatin1(order).split(u',')) {
            const QStringList words = part.trimmed().split(u' ');
            items.emplace_back(int(names.indexOf(words[0])), words.size() > 1);
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            for (const auto& [f, desc] : items) {
                const int c = CompareValuesEh(a[size_t(f)], b[size_t(f)]);
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
        QStringList expected;
        for (const auto& row : rows)
            expected << row[0].AsString();

        // The record pointers before and after the sort, together with LastSortFrom, must give
        // each new position's old position.
        std::vector<TMemoryRecordEh*> before, after;
        t->InstantReadRecords(before);
        t->SortByFields(QString::fromLatin1(order));
        EXPECT_EQ(TableFixture::Codes(t), expected.join(u','));
        // The sort tells where each record was.
        t->InstantReadRecords(after);
        const std::vector<int>* from = t->LastSortFrom();
        ASSERT_NE(from, nullptr);
        ASSERT_EQ(from->size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_EQ(after[i], before.at(size_t((*from)[i]))) << i;
        // Finding a row goes through the positions the sort gave the records.
        for (int row = 0; row < int(rows.size()); row += 97) {
            ASSERT_TRUE(t->Locate("Code", rows[size_t(row)][0], {}));
            EXPECT_EQ(t->RecNo(), row + 1);
        }
    }
    // A sort by values of a hook goes through the comparison: no word of where the records
    // were, and none left from the sort before.
    TField* code = t->FieldByName("Code");
    // Values from a hook go through the comparison, so LastSortFrom is null, even though the
    // previous sort had left one.
    t->SortWithExternalProc([&](Variant& v, int) { v = Variant(code->AsInteger() % 10); }, {false});
    EXPECT_EQ(t->LastSortFrom(), nullptr);
}

// Keys whose differing bits, with room for 1,200 positions (11 bits), just fill a 64-bit word
// and one bit more: the top key bit is neither lost nor mixed with the positions.
// After a large sort by a number the rows follow later edits, deletions (marked ones too) and
// additions, and each record is found at its row; a record marked deleted before the sort stays
// out of the rows.
TEST_F(TableFixture, ALargeSortsRowsFollowTheChangesAfterIt)
{
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        // The second pass empties what the first pass filled, with cached updates off while it
        // does so.
        if (t->Active()) {
            t->SetCachedUpdates(false);
            t->EmptyTable();
        } else {
            t->Open();
        }
        // code -> amount; a marked deletion leaves a record in the list but not in the rows
        std::vector<std::pair<int, int>> rows;
        for (int i = 1; i <= 600; ++i) {
            // The amounts 10*i mod 770 repeat, so every sort meets ties, and those must keep their
            // model order.
            rows.emplace_back(i, 10 * i % 770);
            Add(i, QStringLiteral("n%1").arg(i), Variant(Currency::FromInt(rows.back().second)));
        }
        t->SetCachedUpdates(cached);
        // Under cached updates code 5 is deleted before the sort. It stays in the list as a mark
        // but leaves the rows, so the model drops it.
        if (cached) {
            ASSERT_TRUE(t->Locate("Code", Variant(5), {}));
            t->Delete();
            rows.erase(rows.begin() + 4);
        }
        auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            QStringList want;
            for (const auto& r : rows)
                want << QString::number(r.first);
            ASSERT_EQ(Codes(t), want.join(u','));
            // Every 37th row is located by its code and must be at its model position.
            for (size_t i = 0; i < rows.size(); i += 37) {
                ASSERT_TRUE(t->Locate("Code", Variant(rows[i].first), {}));
                EXPECT_EQ(t->RecNo(), int(i) + 1);
            }
        };
        auto sortRows = [&](bool desc) {
            std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
                return desc ? a.second > b.second : a.second < b.second;
            });
            t->SortByFields(desc ? "Amount DESC" : "Amount");
        };
        sortRows(true);
        check("sorted");
        ASSERT_TRUE(t->Locate("Code", Variant(300), {}));
        t->Edit();
        t->FieldByName("Name")->SetAsString("changed");
        t->Post();
        check("edited");
        ASSERT_TRUE(t->Locate("Code", Variant(301), {}));
        t->Delete();
        rows.erase(std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.first == 301; }));
        check("deleted");
        // A record appended after the sort goes to the end of the rows, just as the model pushes
        // it to the back.
        Add(601, "new", Variant(Currency::FromInt(5)));
        rows.emplace_back(601, 5);
        check("added");
        sortRows(false);
        check("sorted again");
        ASSERT_TRUE(t->Locate("Code", Variant(rows[10].first), {}));
        t->Delete();
        rows.erase(rows.begin() + 10);
        check("deleted after the second sort");
    }
}

TEST(LargeTypedSortTest, KeysThatJustFillTheWordBesideThePositions)
{
    for (const int keyBits : {52, 53, 54}) {
        SCOPED_TRACE(keyBits);
        std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
        auto* t = Create<TMemTableEh>(owner.get());
        t->FieldDefs()->Add("Code", ftInteger);
        t->FieldDefs()->Add("Big", ftLargeint);
        t->CreateDataSet();
        const long long top = (1LL << (keyBits - 1));
        // the lowest and highest differing bits set, ties in between, and the top bit alone
        const std::vector<long long> values{0, top, top - 1, 1, top + 1, 2 * top - 1, 2, top};
        std::vector<std::pair<long long, int>> rows;
        uint32_t seed = 11;
        for (int i = 0; i < 1200; ++i) {
            seed = seed * 1103515245u + 12345u;
            const long long v = values[(seed >> 8) % values.size()];
            t->AppendRecord({Variant(i), Variant(v)});
            rows.emplace_back(v, i);
        }
        for (const bool desc : {false, true}) {
            // Each expected order is a stable sort of the previous expected order, because the
            // table's second sort starts from its first.
            std::vector<std::pair<long long, int>> want = rows;
            std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
                return desc ? a.first > b.first : a.first < b.first;
            });
            rows = want;
            QStringList expected;
            for (const auto& r : want)
                expected << QString::number(r.second);
            std::vector<TMemoryRecordEh*> before, after;
            t->InstantReadRecords(before);
            t->SortByFields(desc ? "Big DESC" : "Big");
            EXPECT_EQ(TableFixture::Codes(t), expected.join(u','));
            t->InstantReadRecords(after);
            const std::vector<int>* from = t->LastSortFrom();
            ASSERT_NE(from, nullptr);
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], before.at(size_t((*from)[i]))) << i;
        }
    }
}

// The list-changed notice of one large sort sorts another large table: each ends in its order.
TEST(LargeTypedSortTest, ANoticeOfOneSortMaySortAnotherTable)
{
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    auto make = [&](int n, int step) {
        auto* t = Create<TMemTableEh>(owner.get());
        t->FieldDefs()->Add("Code", ftInteger);
        t->FieldDefs()->Add("Real", ftFloat);
        t->CreateDataSet();
        for (int i = 0; i < n; ++i)
            t->AppendRecord({Variant(i), Variant(double(i * step % 97) / 4)});
        return t;
    };
    auto expected = [](int n, int step, bool desc) {
        std::vector<int> codes(size_t(n), 0);
        for (int i = 0; i < n; ++i)
            codes[size_t(i)] = i;
        std::stable_sort(codes.begin(), codes.end(), [&](int x, int y) {
            return desc ? x * step % 97 > y * step % 97 : x * step % 97 < y * step % 97;
        });
        QStringList out;
        for (int c : codes)
            out << QString::number(c);
        return out.join(u',');
    };
    TMemTableEh* a = make(900, 31);
    TMemTableEh* b = make(700, 17);
    // Passes each notice on to the base class. On the first list-changed notice it sorts the other
    // table, and exchange clears other before that sort, so a notice during it starts nothing
    // further.
    struct SortOther : TRecordsListNotificatorEh {
        TMemTableEh* other = nullptr;
        using TRecordsListNotificatorEh::TRecordsListNotificatorEh;
        void DataEvent(TMemoryRecordEh* r, int i, TRecordsListNotification what) override
        {
            TRecordsListNotificatorEh::DataEvent(r, i, what);
            if (what == rlnListChangedEh && other)
                std::exchange(other, nullptr)->SortByFields("Real DESC");
        }
    };
    auto listener = CreateUnique<SortOther>(nullptr);
    // The listener follows a's store only.
    listener->SetDataObject(a->RecordsStore());
    listener->other = b;
    std::vector<TMemoryRecordEh*> before, after;
    a->InstantReadRecords(before);
    a->SortByFields("Real");
    // other is now null, so the notice came during a's sort and b was sorted inside it.
    EXPECT_EQ(listener->other, nullptr);
    EXPECT_EQ(TableFixture::Codes(a), expected(900, 31, false));
    EXPECT_EQ(TableFixture::Codes(b), expected(700, 17, true));
    // Each keeps where its own records were.
    a->InstantReadRecords(after);
    ASSERT_NE(a->LastSortFrom(), nullptr);
    ASSERT_EQ(a->LastSortFrom()->size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], before.at(size_t((*a->LastSortFrom())[i]))) << i;
    // b keeps its own LastSortFrom covering all 700 records, not a's.
    ASSERT_NE(b->LastSortFrom(), nullptr);
    EXPECT_EQ(b->LastSortFrom()->size(), 700u);
}

}  // namespace

namespace {

// Large sorts (the prepared path: the records list takes the new order without telling its
// records their places) among inserts, appends, deletes (marked ones under cached updates),
// edits, cancels, merges and a filter switched on and off. A plain vector of the list's records
// follows every step; now and then single records are asked their places (in the list, in the
// rows, through the table's cursor), and every answer is checked against it.
struct SortModelFixture : TableFixture {
    uint32_t seed = 11;
    // The same generator as elsewhere: a value below n taken from its upper bits.
    uint32_t Next(uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
    TRecordsListEh* List() { return t->RecordsStore()->RecordsList(); }
    TRecordsViewEh* View() { return t->RecordsView(); }
    // Holds records marked deleted under cached updates too, since they stay in the list.
    std::vector<TMemoryRecordEh*> model;   // the list's records in order
    bool filtered = false;
    int nextCode = 1;
    int questions = 0;

    // About one name in ten is Null; the others run from n00 to n29, padded so text order matches
    // number order.
    Variant NewName() { return Next(10) == 0 ? Variant::Null() : Variant(QStringLiteral("n%1").arg(Next(30), 2, 10, QChar(u'0'))); }
    Variant NewAmount() { return Next(8) == 0 ? Variant::Null() : Variant(Currency::FromInt(int(Next(40)))); }

    // Mirrors the view's rule: a record marked deleted never shows, and while filtered only
    // amounts above 20 do.
    bool Shown(TMemoryRecordEh* r)
    {
        if (r->UpdateStatus() == usDeleted)
            return false;
        if (!filtered)
            return true;
        const Variant& a = r->ValueRef(2);
        return !a.IsNull() && !a.IsEmpty() && CompareValuesEh(a, Variant(Currency::FromInt(20))) > 0;
    }
    std::vector<TMemoryRecordEh*> Rows()
    {
        std::vector<TMemoryRecordEh*> rows;
        for (TMemoryRecordEh* r : model)
            if (Shown(r))
                rows.push_back(r);
        return rows;
    }

    // Picks one order. The model sorts stably by the same positions (0 Code, 1 Name, 2 Amount)
    // with CompareValuesEh, while the table gets the matching text.
    void Sort()
    {
        static const std::vector<std::vector<std::pair<int, bool>>> orders{
            {{2, false}}, {{2, true}}, {{1, false}}, {{1, true}}, {{0, true}}, {{0, false}},
            {{2, false}, {1, true}}, {{1, false}, {2, false}}};
        static const char* const texts[] = {"Amount", "Amount DESC", "Name", "Name DESC", "Code DESC", "Code",
                                            "Amount, Name DESC", "Name, Amount"};
        const size_t k = Next(uint32_t(orders.size()));
        std::stable_sort(model.begin(), model.end(), [&](TMemoryRecordEh* a, TMemoryRecordEh* b) {
            for (const auto& [field, desc] : orders[k]) {
                const int c = CompareValuesEh(a->ValueRef(field), b->ValueRef(field));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
        t->SortByFields(texts[k]);
    }

    // Puts the cursor on a random row; false when there is none.
    bool GoToSomeRow()
    {
        const int n = t->RecordCount();
        if (n == 0)
            return false;
        t->SetRecNo(1 + int(Next(uint32_t(n))));
        return true;
    }

    void InsertAtCursor()
    {
        // The record on the cursor, taken before Insert, is the one the new record goes before in
        // the list; with no rows the new record goes at the end.
        TMemoryRecordEh* before = GoToSomeRow() ? t->Rec() : nullptr;
        const int code = nextCode++;
        t->Insert();
        t->FieldByName("Code")->SetAsInteger(code);
        t->FieldByName("Name")->SetValue(NewName());
        t->FieldByName("Amount")->SetValue(NewAmount());
        t->Post();
        // before the record of the cursor's row (the new one may not pass the filter)
        const size_t at = size_t((before ? std::find(model.begin(), model.end(), before) : model.end()) - model.begin());
        TMemoryRecordEh* r = List()->GetRec(int(at));
        ASSERT_EQ(r->ValueRef(0).AsInteger(), code);
        model.insert(model.begin() + std::ptrdiff_t(at), r);
    }

    void Append()
    {
        const int code = nextCode++;
        t->AppendRecord({Variant(code), NewName(), NewAmount()});
        model.push_back(List()->GetRec(List()->Count() - 1));
        ASSERT_EQ(model.back()->ValueRef(0).AsInteger(), code);
    }

    void DeleteAtCursor()
    {
        if (!GoToSomeRow())
            return;
        TMemoryRecordEh* r = t->Rec();
        // Under cached updates a deleted record stays in the list as a mark, unless it was
        // inserted since caching began; only then does the model drop it.
        const bool gone = !t->CachedUpdates() || r->UpdateStatus() == usInserted;
        t->Delete();
        if (gone)
            model.erase(std::find(model.begin(), model.end(), r));
    }

    void EditAtCursor()
    {
        if (!GoToSomeRow())
            return;
        t->Edit();
        if (Next(2))
            t->FieldByName("Amount")->SetValue(NewAmount());
        else
            t->FieldByName("Name")->SetValue(NewName());
        t->Post();
    }

    void CancelUpdates()
    {
        // CancelUpdates removes the records inserted under caching; marked deletions come back, so
        // the model keeps them.
        std::vector<TMemoryRecordEh*> kept;
        for (TMemoryRecordEh* r : model)
            if (r->UpdateStatus() != usInserted)
                kept.push_back(r);
        t->CancelUpdates();
        model = kept;
    }

    void MergeChangeLog()
    {
        // Merging the change log takes the marked deletions out of the list.
        std::vector<TMemoryRecordEh*> kept;
        for (TMemoryRecordEh* r : model)
            if (r->UpdateStatus() != usDeleted)
                kept.push_back(r);
        t->MergeChangeLog();
        model = kept;
    }

    void SwitchFilter()
    {
        // Amount > 20 is the same test Shown makes.
        filtered = !filtered;
        t->SetFiltered(false);
        t->SetFilter(filtered ? QStringLiteral("Amount > 20") : QString());
        t->SetFiltered(filtered);
    }

    // One to three questions about single records.
    void AskSome()
    {
        const std::vector<TMemoryRecordEh*> rows = Rows();
        // One to three records, each asked in one of five ways: its own index, the list's IndexOf,
        // the view's IndexOf (-1 when hidden), a Locate by its unique code checked through RecNo,
        // or fetching by position. Every record asked must still be attached.
        for (uint32_t k = 1 + Next(3); k > 0 && !model.empty(); --k) {
            ++questions;
            const int at = int(Next(uint32_t(model.size())));
            TMemoryRecordEh* r = model[size_t(at)];
            const auto row = std::find(rows.begin(), rows.end(), r);
            const int wantRow = row == rows.end() ? -1 : int(row - rows.begin());
            switch (Next(5)) {
            case 0:
                ASSERT_EQ(r->Index(), at);
                break;
            case 1:
                ASSERT_EQ(List()->IndexOf(r), at);
                break;
            case 2:
                ASSERT_EQ(View()->IndexOf(r), wantRow);
                break;
            case 3:
                if (wantRow < 0)
                    break;
                ASSERT_TRUE(t->Locate("Code", r->ValueRef(0), {}));
                ASSERT_EQ(t->RecNo(), wantRow + 1);
                ASSERT_EQ(t->Rec(), r);
                break;
            default:
                ASSERT_EQ(List()->GetRec(at), r);
                ASSERT_EQ(r->Index(), at);
                if (wantRow >= 0) {
                    ASSERT_EQ(View()->GetViewRecord(wantRow), r);
                }
            }
            ASSERT_TRUE(r->Attached());
        }
    }

    void CheckAll()
    {
        // Asks every record its place in both the list and the view.
        const std::vector<TMemoryRecordEh*> rows = Rows();
        for (size_t i = 0; i < model.size(); ++i) {
            ASSERT_EQ(model[i]->Index(), int(i));
            ASSERT_EQ(List()->IndexOf(model[i]), int(i));
        }
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(View()->IndexOf(rows[i]), int(i));
    }
};

TEST_F(SortModelFixture, EveryPlaceAfterLargeSortsAndChangesIsThatOfAPlainVector)
{
    t->Open();
    // 700 records to start; inserts are forced whenever the model has fewer than 550, so the sorts
    // always work on a large list.
    for (int i = 0; i < 700; ++i)
        Append();
    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(step);
        // Of 100 draws: 22 sort, 8 insert, 6 append, 10 delete, 8 edit, 2 cancel, 2 merge and
        // toggle caching, 2 switch the filter, 25 ask questions, 1 checks all, and 14 do nothing.
        const uint32_t what = Next(100);
        if (what < 22) {
            Sort();
        } else if (what < 30 || model.size() < 550) {
            ASSERT_NO_FATAL_FAILURE(InsertAtCursor());
        } else if (what < 36) {
            ASSERT_NO_FATAL_FAILURE(Append());
        } else if (what < 46) {
            DeleteAtCursor();
        } else if (what < 54) {
            EditAtCursor();
        } else if (what < 56) {
            if (t->CachedUpdates())
                CancelUpdates();
        } else if (what < 58) {
            MergeChangeLog();
            t->SetCachedUpdates(!t->CachedUpdates());
        } else if (what < 60) {
            SwitchFilter();
        } else if (what < 85) {
            ASSERT_NO_FATAL_FAILURE(AskSome());
        } else if (what < 86) {
            ASSERT_NO_FATAL_FAILURE(CheckAll());
        }
        // The orders are read without asking any record its place.
        ASSERT_EQ(List()->Records(), model);
        ASSERT_EQ(View()->MemoryViewList(), Rows());
        ASSERT_EQ(t->RecordCount(), int(Rows().size()));
    }
    ASSERT_NO_FATAL_FAILURE(CheckAll());
    // More than 500 questions must have been asked, so single records were asked their places
    // often.
    EXPECT_GT(questions, 500);
}

}  // namespace
