// Sort markers in the titles and the grid's list of sort-marked columns.
#include "ColumnsFixtures.h"

#include "platform/rtl/Streams.h"

using namespace testsupport;

using Cols = std::vector<TColumnEh*>;

// A fixture over the Code, Name and Sum columns; Multi switches multi-column marking by reading
// the options set, changing it and writing it back.
class SortMarking : public ColumnsOverMemTable {
public:
    void SetUp() override
    {
        ColumnsOverMemTable::SetUp();
        a = Col("Code");
        b = Col("Name");
        c = Col("Sum");
    }
    void Multi(bool On)
    {
        TDBGridEhOptions o = grid->OptionsEh();
        if (On)
            o.Include(dghMultiSortMarking);
        else
            o.Exclude(dghMultiSortMarking);
        grid->SetOptionsEh(o);
    }
    std::vector<int> Indexes() const
    {
        return {a->Title()->SortIndex(), b->Title()->SortIndex(), c->Title()->SortIndex()};
    }
    TColumnEh *a = nullptr, *b = nullptr, *c = nullptr;
};

// In multi marking, indexes follow the order of marking. A change of direction keeps the index,
// removing a marker closes the gap, and setting an index exchanges it with the column that held
// it.
TEST_F(SortMarking, MultiMarkingNumbersRenumbersAndExchanges)
{
    Multi(true);
    a->Title()->SetSortMarker(smDownEh);
    b->Title()->SetSortMarker(smUpEh);
    c->Title()->SetSortMarker(smDownEh);
    EXPECT_EQ(Indexes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(SortList(), (Cols{a, b, c}));

    b->Title()->SetSortMarker(smDownEh);   // direction only
    EXPECT_EQ(b->Title()->SortIndex(), 2);

    b->Title()->SetSortMarker(smNoneEh);
    EXPECT_EQ(Indexes(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(SortList(), (Cols{a, c}));

    c->Title()->SetSortIndex(1);
    EXPECT_EQ(Indexes(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(SortList(), (Cols{c, a}));
}

TEST_F(SortMarking, SortIndexNobodyHoldsIsIgnored)
{
    Multi(true);
    a->Title()->SetSortMarker(smDownEh);
    c->Title()->SetSortMarker(smUpEh);
    // Index 5 is above the three marked slots and is ignored, so c keeps index 2.
    c->Title()->SetSortIndex(5);
    b->Title()->SetSortIndex(1);   // no marker
    EXPECT_EQ(Indexes(), (std::vector<int>{1, 0, 2}));
    c->Title()->SetSortIndex(-3);  // becomes 0, which nobody holds
    EXPECT_EQ(c->Title()->SortIndex(), 2);
}

TEST_F(SortMarking, SingleMarkingKeepsOneColumn)
{
    // In single marking, a new marker clears the previous one, and the marked column gets index 1.
    Multi(false);
    a->Title()->SetSortMarker(smDownEh);
    b->Title()->SetSortMarker(smUpEh);
    EXPECT_EQ(a->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(SortList(), (Cols{b}));
    b->Title()->SetSortMarker(smNoneEh);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(SortList().empty());
}

struct NextMarkerCase {
    const char* Name;
    // KeepMulti true lets a click cycle through none; false only alternates the directions.
    const char* Field;   // Code: first state down; Name (text): first state up
    bool KeepMulti;
    std::vector<TSortMarkerEh> Steps;
};

class NextSortMarker : public SortMarking, public ::testing::WithParamInterface<NextMarkerCase> {};

TEST_P(NextSortMarker, ClicksRunThroughTheMarkers)
{
    const NextMarkerCase& p = GetParam();
    Multi(true);
    TColumnEh* col = Col(p.Field);
    for (TSortMarkerEh expected : p.Steps) {
        col->Title()->SetNextSortMarkerValue(p.KeepMulti);
        EXPECT_EQ(col->Title()->SortMarker(), expected);
    }
}

// The test names come from Name, which holds only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextSortMarker,
    ::testing::Values(NextMarkerCase{"number_keep", "Code", true, {smDownEh, smUpEh, smNoneEh, smDownEh}},
                      NextMarkerCase{"text_keep", "Name", true, {smUpEh, smDownEh, smNoneEh}},
                      NextMarkerCase{"number_plain", "Code", false, {smDownEh, smUpEh, smDownEh, smUpEh}},
                      NextMarkerCase{"text_plain", "Name", false, {smUpEh, smDownEh, smUpEh}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A center of the application's own decides which way a first click sorts.
TEST_F(SortMarking, FirstClickTakesTheCentersFirstState)
{
    class TUpFirstCenter : public TDBGridEhCenter {
    public:
        TSortMarkerEh GetFirstSortMarkerState(TCustomDBGridEh*, TColumnEh*) override { return smUpEh; }
    } center;
    // The center is a local object, so the default is restored before it goes out of scope.
    grid->SetCenter(&center);
    a->Title()->SetNextSortMarkerValue(true);
    EXPECT_EQ(a->Title()->SortMarker(), smUpEh);
    a->Title()->SetNextSortMarkerValue(true);
    a->Title()->SetNextSortMarkerValue(true);
    EXPECT_EQ(a->Title()->SortMarker(), smNoneEh);
    grid->SetCenter(DBGridEhDefaultCenter());
}

TEST_F(SortMarking, PlainClickClearsOtherMarkers)
{
    Multi(true);
    a->Title()->SetSortMarker(smDownEh);
    b->Title()->SetSortMarker(smDownEh);
    // A click that does not keep other markers clears them and renumbers c as 1.
    c->Title()->SetNextSortMarkerValue(false);
    EXPECT_EQ(a->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(b->Title()->SortMarker(), smNoneEh);
    EXPECT_EQ(Indexes(), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(SortList(), (Cols{c}));
}

// Indexes set inside an update may leave gaps or repeat; the list the grid gets is dense.
TEST_F(SortMarking, RebuildAfterUpdateClosesGaps)
{
    Multi(true);
    TColumnEh* d = Col("Kind");
    // Inside the update the markers and indexes are stored as set, with a gap at 3 and the index 2
    // given twice; the list is rebuilt at EndUpdate.
    grid->Cols()->BeginUpdate();
    a->Title()->SetSortMarker(smDownEh);
    a->Title()->SetSortIndex(4);
    c->Title()->SetSortMarker(smUpEh);
    c->Title()->SetSortIndex(2);
    d->Title()->SetSortMarker(smUpEh);
    d->Title()->SetSortIndex(2);
    grid->Cols()->EndUpdate();
    EXPECT_EQ(SortList(), (Cols{c, d, a}));
    EXPECT_EQ(c->Title()->SortIndex(), 1);
    EXPECT_EQ(d->Title()->SortIndex(), 2);
    EXPECT_EQ(a->Title()->SortIndex(), 3);
    // Later marking continues from the dense numbering.
    b->Title()->SetSortMarker(smDownEh);
    EXPECT_EQ(b->Title()->SortIndex(), 4);
}

TEST_F(SortMarking, DeletedColumnLeavesTheList)
{
    Multi(true);
    a->Title()->SetSortMarker(smDownEh);
    b->Title()->SetSortMarker(smDownEh);
    delete a;
    EXPECT_EQ(SortList(), (Cols{b}));
}

TEST_F(SortMarking, MarkersSurviveStreamingAndRebuildTheList)
{
    Multi(true);
    b->Title()->SetSortMarker(smUpEh);
    a->Title()->SetSortMarker(smDownEh);
    TMemoryStream stream;
    // Only the markers b Up and then a Down are saved; both are cleared before loading.
    grid->Cols()->SaveToStream(&stream);

    a->Title()->SetSortMarker(smNoneEh);
    b->Title()->SetSortMarker(smNoneEh);
    stream.SetPosition(0);
    grid->Cols()->LoadFromStream(&stream);
    // The columns are fetched again by field after loading, and the list follows their saved
    // order: Name first, then Code.
    TColumnEh* name = Col("Name");
    TColumnEh* code = Col("Code");
    EXPECT_EQ(name->Title()->SortMarker(), smUpEh);
    EXPECT_EQ(code->Title()->SortMarker(), smDownEh);
    EXPECT_EQ(SortList(), (Cols{name, code}));
}

TEST_F(SortMarking, TitleShowImageAndTextFollowsDefaultsUntilWritten)
{
    auto* defs = static_cast<TColumnDefValuesEh*>(grid->AxisBarDefValues());
    TColumnTitleEh* t = a->Title();
    // The title takes its value from the grid's default column values until the title sets it;
    // after that, a later change of the default no longer reaches it.
    EXPECT_FALSE(t->ShowImageAndText());
    defs->Title()->SetShowImageAndText(true);
    EXPECT_TRUE(t->ShowImageAndText());
    EXPECT_FALSE(t->ShowImageAndTextStored());
    t->SetShowImageAndText(true);   // equal to the default, still own from now on
    EXPECT_TRUE(t->ShowImageAndTextStored());
    defs->Title()->SetShowImageAndText(false);
    EXPECT_TRUE(t->ShowImageAndText());
}
