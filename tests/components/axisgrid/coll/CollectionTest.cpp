// The bar collection: default and customized states, one bar per field, names, removal
// notices, copying in one layout pass, resetting.
#include "CollFixtures.h"

#include "platform/rtl/Classes.h"

#include <functional>

using BarCollectionTest = CollGridTest;

// A fresh grid holds one default bar per field of the fixture's dataset, in field order ID, NAME,
// AMOUNT. Switching to csCustomized keeps that order but turns each bar into a stored one.
// Streaming i names the failing bar.
TEST_P(BarCollectionTest, ANewGridShowsDefaultBarsUntilItIsCustomized)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    EXPECT_EQ(bars->State(), csDefault);
    EXPECT_EQ(FieldNames(bars), QStringLiteral("ID,NAME,AMOUNT"));
    for (int i = 0; i < bars->Count(); ++i)
        EXPECT_TRUE(bars->Items(i)->IsDefaultBar()) << i;

    bars->SetState(csCustomized);
    EXPECT_EQ(bars->State(), csCustomized);
    // ASSERT rather than EXPECT, because the loop below indexes the bars and compares them field
    // by field.
    ASSERT_EQ(FieldNames(bars), QStringLiteral("ID,NAME,AMOUNT"));
    for (int i = 0; i < bars->Count(); ++i) {
        EXPECT_FALSE(bars->Items(i)->IsDefaultBar()) << i;
        // Each stored bar is expected to resolve Field() to the dataset field whose name it
        // carries, so a stored bar is bound by name and not by position.
        EXPECT_EQ(bars->Items(i)->Field(), data->FieldByName(bars->Items(i)->FieldName())) << i;
    }

    // Back to the default state: the stored bars go, the next layout pass brings default ones.
    bars->SetState(csDefault);
    EXPECT_EQ(bars->State(), csDefault);
    grid->LayoutChanged();
    EXPECT_EQ(FieldNames(bars), QStringLiteral("ID,NAME,AMOUNT"));
    EXPECT_TRUE(bars->Items(0)->IsDefaultBar());
}

// The state is read from the bar at index 0. A stored bar appended behind the three default ones
// therefore leaves the collection in csDefault until something removes the defaults in front of
// it.
TEST_P(BarCollectionTest, TheFirstBarDecidesTheState)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    ASSERT_EQ(bars->Count(), 3);
    // Added while the collection is being changed, so no layout pass runs yet.
    bars->BeginUpdate();
    TAxisBarEh* stored = bars->Add();
    stored->SetFieldName(QStringLiteral("NAME"));
    EXPECT_FALSE(stored->IsDefaultBar());
    EXPECT_EQ(bars->State(), csDefault);   // a default bar still comes first
    bars->EndUpdate();

    // The next layout pass frees the default bars in front of the stored one.
    grid->LayoutChanged();
    // All three defaults stood in front of the stored bar and all go, NAME included. The single
    // stored NAME bar is left at index 0, so the state turns to csCustomized.
    EXPECT_EQ(FieldNames(bars), QStringLiteral("NAME"));
    EXPECT_EQ(bars->State(), csCustomized);

    // A default bar in front of stored ones makes the collection default again.
    TAxisBarEh* def = bars->AddDefaultBar();
    EXPECT_TRUE(def->IsDefaultBar());
    // AddDefaultBar appends after the stored NAME bar, so index 0 is still stored and the state
    // holds. Only moving the default bar to the front flips it.
    EXPECT_EQ(bars->State(), csCustomized);
    def->SetIndex(0);
    EXPECT_EQ(bars->State(), csDefault);
}

// After Clear and one stored AMOUNT bar, AddAllBars(false) appends ID, NAME, AMOUNT behind it and
// keeps the duplicate AMOUNT. AddAllBars(true) first clears, leaving exactly one bar per field.
TEST_P(BarCollectionTest, AddAllBarsAddsOneStoredBarPerFieldAndNeedsADataSet)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    bars->Clear();
    bars->Add()->SetFieldName(QStringLiteral("AMOUNT"));
    bars->AddAllBars(false);
    EXPECT_EQ(FieldNames(bars), QStringLiteral("AMOUNT,ID,NAME,AMOUNT"));
    bars->AddAllBars(true);
    EXPECT_EQ(FieldNames(bars), QStringLiteral("ID,NAME,AMOUNT"));
    // Every bar added here is stored, so bar 0 is stored and the collection counts as customized.
    EXPECT_EQ(bars->State(), csCustomized);

    // Without a dataset only the clearing happens.
    TCollTestGrid* alone = NewGrid(false);
    alone->AxisBars()->Add()->SetFieldName(QStringLiteral("X"));
    // There are no fields to add, so the stored X bar stays as it was. With true the clearing part
    // still runs and leaves zero bars.
    alone->AxisBars()->AddAllBars(false);
    EXPECT_EQ(FieldNames(alone->AxisBars()), QStringLiteral("X"));
    alone->AxisBars()->AddAllBars(true);
    EXPECT_EQ(alone->AxisBars()->Count(), 0);
    // With no field to show, the layout pass still leaves one unbound default bar.
    alone->LayoutChanged();
    ASSERT_EQ(alone->AxisBars()->Count(), 1);
    EXPECT_TRUE(alone->AxisBars()->Items(0)->IsDefaultBar());
    EXPECT_EQ(alone->AxisBars()->Items(0)->Field(), nullptr);
    // The lone bar is a default one, so the collection is back in csDefault even though no field
    // exists.
    EXPECT_EQ(alone->AxisBars()->State(), csDefault);
}

TEST_P(BarCollectionTest, BarsAreFoundByTheirPositionAndFieldName)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    bars->SetState(csCustomized);
    TAxisBarEh* id = bars->Items(0);
    struct Case {
        const char* name;
        int index;
    };
    // Names have the form Column_<position>_<field name>. The cases show that both the prefix and
    // the field part match case-sensitively (column_0_ID and Column_0_id fail), and that the
    // number must be the bar's current position (Column_1_ID fails, since ID sits at 0). A name
    // with no field part or an empty string finds nothing.
    const Case cases[] = {
        {"Column_0_ID", 0}, {"Column_2_AMOUNT", 2}, {"column_0_ID", -1}, {"Column_0_id", -1},
        {"Column_1_ID", -1}, {"Column_0_", -1}, {"", -1},
    };
    for (const Case& c : cases) {
        TAxisBarEh* found = bars->FindBarByName(QString::fromUtf8(c.name));
        // An index of -1 means no bar is expected, so nullptr is compared.
        EXPECT_EQ(found, c.index < 0 ? nullptr : bars->Items(c.index)) << c.name;
    }

    auto names = std::make_unique<TStringList>();
    // GetBarNames fills the list in collection order, so CommaText shows the same positions and
    // fields that FindBarByName matches.
    bars->GetBarNames(names.get());
    EXPECT_EQ(names->CommaText(), QStringLiteral("Column_0_ID,Column_1_NAME,Column_2_AMOUNT"));

    // The name follows the bar's place and field.
    id->SetIndex(2);
    // Moving ID from index 0 to 2 shifts NAME and AMOUNT down by one. The old name Column_0_ID no
    // longer matches, and Column_2_ID now finds the moved bar.
    EXPECT_EQ(bars->FindBarByName(QStringLiteral("Column_0_ID")), nullptr);
    EXPECT_EQ(bars->FindBarByName(QStringLiteral("Column_2_ID")), id);
    id->SetFieldName(QStringLiteral("NAME"));
    EXPECT_EQ(bars->FindBarByName(QStringLiteral("Column_2_NAME")), id);
}

// CheckItemInList accepts only a bar this collection holds. A bar at the same index of another
// grid's collection is refused, and so is nullptr.
TEST_P(BarCollectionTest, OnlyItsOwnBarsAreInTheList)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    TCollTestGrid* other = NewGrid();
    EXPECT_TRUE(bars->CheckItemInList(bars->Items(1)));
    EXPECT_FALSE(bars->CheckItemInList(other->AxisBars()->Items(1)));
    EXPECT_FALSE(bars->CheckItemInList(nullptr));
}

TEST_P(BarCollectionTest, TheGridHearsOfEveryBarBeforeItLeaves)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    bars->SetState(csCustomized);
    TAxisBarEh* first = bars->Items(0);
    TAxisBarEh* name = bars->Items(1);
    // The fixture grid records each removal notice in Removing. It is emptied here so only the
    // notices of the steps below are counted.
    grid->Removing.clear();

    bars->Delete(1);
    ASSERT_EQ(grid->Removing.size(), 1u);
    EXPECT_EQ(grid->Removing[0].Bar, name);
    // Delete reports the bar while it is still counted in the collection, before it is taken out.
    EXPECT_TRUE(grid->Removing[0].StillInCollection);

    grid->Removing.clear();
    delete first;   // a bar freed on its own leaves the collection too
    ASSERT_EQ(grid->Removing.size(), 1u);
    EXPECT_EQ(grid->Removing[0].Bar, first);

    grid->Removing.clear();
    bars->Clear();
    // NAME and ID are already gone, so only AMOUNT is left and Clear sends exactly one notice.
    EXPECT_EQ(grid->Removing.size(), 1u);
    EXPECT_EQ(bars->Count(), 0);
}

TEST_P(BarCollectionTest, CopyingACollectionRebuildsTheLayoutOnce)
{
    TCollTestGrid* from = NewGrid();
    from->AxisBars()->SetState(csCustomized);
    // Moving AMOUNT from index 2 to 0 gives AMOUNT,ID,NAME in the source. Items(1), coloured next,
    // is therefore the ID bar.
    from->AxisBars()->Items(2)->SetIndex(0);
    from->AxisBars()->Items(1)->SetColor(clRed);
    // The counter is reset so that only the layout passes caused by Assign are counted.
    grid->Layouts = 0;

    grid->AxisBars()->Assign(from->AxisBars());
    // Exactly one pass is expected for the whole copy, not one per copied bar.
    EXPECT_EQ(grid->Layouts, 1);
    TGridAxisBarsEh* bars = grid->AxisBars();
    EXPECT_EQ(FieldNames(bars), QStringLiteral("AMOUNT,ID,NAME"));
    EXPECT_EQ(bars->State(), csCustomized);
    EXPECT_EQ(bars->Items(1)->Color(), clRed);
    // AssignedValues marks which values are the bar's own. The copy carries cvColor only on the
    // bar that had its colour set in the source.
    EXPECT_TRUE(bars->Items(1)->AssignedValues().Contains(cvColor));
    EXPECT_FALSE(bars->Items(0)->AssignedValues().Contains(cvColor));
    EXPECT_EQ(bars->Items(0)->Field(), data->FieldByName(QStringLiteral("AMOUNT")));
    // Writing an item copies into the bar that is there.
    TAxisBarEh* target = bars->Items(2);
    // Writing item 2 from the source's ID bar copies field name and colour into the bar already at
    // index 2. The pointer held in target stays valid.
    bars->SetItems(2, from->AxisBars()->Items(1));
    EXPECT_EQ(bars->Items(2), target);
    EXPECT_EQ(target->FieldName(), QStringLiteral("ID"));
    EXPECT_EQ(target->Color(), clRed);
}

// Every way of copying a bar takes an own TextEditing along: a copy is the bar it copies.
TEST_P(BarCollectionTest, CopiesTakeTheSourcesOwnTextEditingAlong)
{
    TCollTestGrid* from = NewGrid();
    from->AxisBars()->SetState(csCustomized);
    TAxisBarEh* source = from->AxisBars()->Items(1);
    // Writing TextEditing, even to false, records cvTextEditing as an own value, which the ASSERT
    // below relies on.
    source->SetTextEditing(false);
    ASSERT_TRUE(source->AssignedValues().Contains(cvTextEditing));
    struct Route {
        const char* Name;
        std::function<TAxisBarEh*(TGridAxisBarsEh*)> Copy;
    };
    // Each route returns the bar that should now hold the copy. The two routes that copy the whole
    // source collection read index 1, where the source bar sits.
    const Route routes[] = {
        {"the bar's Assign",
         [&](TGridAxisBarsEh* bars) {
             TAxisBarEh* bar = bars->Add();
             bar->Assign(source);
             return bar;
         }},
        {"the collection's Assign",
         [&](TGridAxisBarsEh* bars) {
             bars->Assign(from->AxisBars());
             return bars->Items(1);
         }},
        {"an item written",
         [&](TGridAxisBarsEh* bars) {
             bars->SetState(csCustomized);
             bars->SetItems(0, source);
             return bars->Items(0);
         }},
        {"the grid's AxisBars written",
         [&](TGridAxisBarsEh*) {
             // This route ignores the collection it is given and writes through the grid's
             // AxisBars property instead.
             grid->SetAxisBars(from->AxisBars());
             return grid->AxisBars()->Items(1);
         }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.Name);
        // The collection is emptied before each route so that bars left by an earlier route do not
        // affect the next one.
        grid->AxisBars()->Clear();
        TAxisBarEh* copy = r.Copy(grid->AxisBars());
        EXPECT_EQ(copy->FieldName(), source->FieldName());
        EXPECT_TRUE(copy->AssignedValues().Contains(cvTextEditing));
        EXPECT_FALSE(copy->TextEditing());
    }
}

// RestoreDefaults drops the own values of every bar, so each one reads the grid's default values
// again. Field names and order stay unchanged.
TEST_P(BarCollectionTest, RestoringDefaultsDropsEveryOwnValue)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    bars->SetState(csCustomized);
    bars->Items(0)->SetEndEllipsis(true);
    bars->Items(1)->SetLayout(tlBottom);
    bars->Items(2)->SetColor(clYellow);
    bars->RestoreDefaults();
    for (int i = 0; i < bars->Count(); ++i)
        EXPECT_TRUE(bars->Items(i)->AssignedValues().Empty()) << i;
    EXPECT_EQ(bars->Items(1)->Layout(), grid->AxisBarDefValues()->Layout());
    EXPECT_EQ(FieldNames(bars), QStringLiteral("ID,NAME,AMOUNT"));
    // An update count of 0 shows that any update the call opened was also closed.
    EXPECT_EQ(bars->GetUpdateCount(), 0);
}

// Lookup key fields are resolved against the dataset. With the dataset closed the list comes out
// empty; after reopening it holds the ID field. ActiveChanged is called by hand after each change.
TEST_P(BarCollectionTest, ActivatingTheDataLinkRecomputesLookups)
{
    TGridAxisBarsEh* bars = grid->AxisBars();
    bars->SetState(csCustomized);
    TAxisBarEh* bar = bars->Items(0);
    bar->LookupParams()->SetKeyFieldNames(QStringLiteral("ID"));
    data->Close();
    bars->ActiveChanged();
    EXPECT_TRUE(bar->LookupParams()->GetKeyFields().empty());
    data->Open();
    bars->ActiveChanged();
    ASSERT_EQ(bar->LookupParams()->GetKeyFields().size(), 1u);
    EXPECT_EQ(bar->LookupParams()->GetKeyFields()[0], data->FieldByName(QStringLiteral("ID")));
}

// Every test of the suite runs once for each Regime value, and RegimeName names each instance.
INSTANTIATE_TEST_SUITE_P(Regimes, BarCollectionTest, ::testing::Values(Regime::MemTable, Regime::AdoQuery), RegimeName);
