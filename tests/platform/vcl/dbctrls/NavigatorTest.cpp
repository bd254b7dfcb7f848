// The navigator's buttons move the data source's dataset and report the move; without an open
// dataset, or once its data source is gone, they do nothing.
#include "platform/vcl/dbctrls/DBCtrls.h"

#include "platform/db/DB.h"
#include "platform/vcl/StdCtrls.h"
#include "support/AppEnvironment.h"
#include "support/ArrayDataSet.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a closed three-row dataset, a data source over it, and a navigator bound to that
// source. All three are owned by owner.
class Navigator : public ::testing::Test {
public:
    std::unique_ptr<TComponent> owner = CreateUnique<TComponent>(nullptr);
    TArrayDataSet* ds = nullptr;
    TDataSource* src = nullptr;
    TDBNavigator* nav = nullptr;
    // One entry per OnNavigate call, in order, including clicks that could not move the record.
    std::vector<TNavigateBtn> moves;

    void SetUp() override
    {
        ds = Create<TArrayDataSet>(owner.get());
        ds->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        // The rows hold Code 1, 2 and 3, so Code() tells which row is current.
        for (int i = 1; i <= 3; ++i)
            ds->AddRow({Variant(i)});
        src = Create<TDataSource>(owner.get());
        src->SetDataSet(ds);
        nav = Create<TDBNavigator>(owner.get());
        nav->SetDataSource(src);
        nav->OnNavigate = [this](TObject*, TNavigateBtn b) { moves.push_back(b); };
    }
    // Reads the current record's Code; the dataset must be open.
    int Code() { return ds->FieldByName(QStringLiteral("Code"))->AsInteger(); }
};

TEST_F(Navigator, TheButtonsStepTheDatasetAndReportEachStep)
{
    // Opening puts the dataset on the first row (Code 1), so two Next clicks reach 3.
    ds->Open();
    nav->Button(nbNext)->Click();
    nav->Button(nbNext)->Click();
    EXPECT_EQ(Code(), 3);
    nav->Button(nbNext)->Click();   // at the end: stays
    EXPECT_EQ(Code(), 3);
    nav->Button(nbPrior)->Click();
    EXPECT_EQ(Code(), 2);
    // The Next click at the end still reports, so three nbNext entries come before nbPrior.
    EXPECT_EQ(moves, (std::vector<TNavigateBtn>{nbNext, nbNext, nbNext, nbPrior}));
}

TEST_F(Navigator, NothingHappensWithoutAnOpenDatasetOrAfterTheSourceIsFreed)
{
    nav->Button(nbNext)->Click();   // closed
    EXPECT_TRUE(moves.empty());
    ds->Open();
    // Freeing the source clears the navigator's DataSource, which the next line checks, so the
    // click below has nothing to move.
    delete src;
    EXPECT_EQ(nav->DataSource(), nullptr);
    nav->Button(nbNext)->Click();
    EXPECT_TRUE(moves.empty());
    // The dataset was never moved, so it still sits on its first row.
    EXPECT_EQ(Code(), 1);
}

}  // namespace
