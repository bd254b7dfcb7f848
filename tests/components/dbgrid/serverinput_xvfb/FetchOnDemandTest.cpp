// A grid over a table that reads its records from a driver only as the grid needs them: the
// rows fill the client area when the grid shows and grows, and the wheel and PageDown given
// through the X server read the records they scroll to; with footers, filtered and grouped.
#include "support/GridOnXServer.h"
#include "support/ServerKeyboard.h"

#include "components/memtable/DataDriverEh.h"

using namespace testsupport;

namespace {

// Each route changes how SetUp builds the grid: Footers gives it two footer rows, Filtered sets a
// filter on the table before it opens, and Grouped groups the rows by Kind after it opens.
enum class Route { Plain, Footers, Filtered, Grouped };

// The fixture takes a Route parameter, and SetUp builds a new form, source, driver, table and grid
// for each one.
class FetchOnDemand : public GridOnXServer, public ::testing::WithParamInterface<Route> {
protected:
    TServerPointer mouse;
    TServerKeyboard keyboard;
    TMemTableEh* source = nullptr;

    void SetUp() override
    {
        // The test is skipped without a display server, since all its input goes through the X
        // server.
        if (!XvfbEnvironment::Available() || !mouse.Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        form->SetBounds(60, 100, 420, 220);
        source = Create<TMemTableEh>(form.get());
        source->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        source->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
        source->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        source->CreateDataSet();
        // Kind is 'A' + i % 3, so i = 1 gives 'B' and i = 3 gives 'A'; the Kind = 'A' filter keeps
        // every third record, 100 of the 300.
        for (int i = 1; i <= 300; ++i)
            source->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)),
                                  Variant(QString(QChar(u'A' + i % 3)))});
        source->First();
        auto* driver = Create<TDataDriverEh>(form.get());
        driver->SetProviderDataSet(source);
        table = Create<TMemTableEh>(form.get());
        table->SetDataDriver(driver);
        // With this off, records come through the driver only as the grid asks for them; the
        // RecordCount bounds in the test depend on that.
        table->SetFetchAllOnOpen(false);
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        grid = Create<TDBGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(5, 5, 400, 200);
        grid->SetDataSource(src);
        if (GetParam() == Route::Footers)
            grid->SetFooterRowCount(2);
        if (GetParam() == Route::Filtered) {
            table->SetFilter(QStringLiteral("Kind = 'A'"));
            table->SetFiltered(true);
        }
        table->Open();
        if (GetParam() == Route::Grouped)
            GroupOpenBy(QStringLiteral("Kind"));
        // Events are then processed so the first rows can fill the client area before the test
        // checks Filled.
        ShowAndFocus(form.get(), grid);
        WaitEvents(50);
    }
    // Every fully visible row is a row of the grid, and one more row waits below them.
    bool Filled() { return grid->LastFullVisibleRow() < grid->RowCount() - 1; }
    QPoint Middle()
    {
        const TPoint p = grid->ClientToScreen(TPoint(grid->ClientWidth() / 2, grid->ClientHeight() / 2));
        return QPoint(p.X, p.Y);
    }
};

TEST_P(FetchOnDemand, RowsFillTheGridAndTheWheelAndPageDownReadOn)
{
    EXPECT_TRUE(Filled()) << "rows " << grid->RowCount() << ", last full " << grid->LastFullVisibleRow();
    EXPECT_LT(table->RecordCount(), 50) << "every record was read at once";

    // Taller: more rows fill the new room.
    const int rowsBefore = grid->RowCount();
    // The form grows first so the 400-pixel grid still fits inside it.
    form->SetBounds(form->Left(), form->Top(), 420, 420);
    grid->SetBounds(5, 5, 400, 400);
    ASSERT_TRUE(WaitFor([&] { return grid->RowCount() > rowsBefore && Filled(); }))
        << "rows " << grid->RowCount() << ", last full " << grid->LastFullVisibleRow();

    const int top = grid->TopRow();
    // Five wheel steps over the client middle must move TopRow by at least five, and the rows must
    // still fill the grid.
    mouse.Wheel(Middle(), false, 5);
    EXPECT_TRUE(WaitFor([&] { return grid->TopRow() >= top + 5 && Filled(); }))
        << "top " << grid->TopRow() << ", rows " << grid->RowCount();

    const int row = grid->Row();
    // PageDown must move the current row by more than five, and it must stay inside the visible
    // rows.
    keyboard.Click(keyboard.KeyCodeOf(0xff56));   // Next (PageDown)
    EXPECT_TRUE(WaitFor([&] { return grid->Row() > row + 5 && Filled(); }))
        << "row " << row << " to " << grid->Row() << ", rows " << grid->RowCount() << ", top " << grid->TopRow() << ", last full " << grid->LastFullVisibleRow();
    EXPECT_TRUE(grid->Row() >= grid->TopRow() && grid->Row() <= grid->LastFullVisibleRow());
    // Even after growing, wheeling and paging, fewer than half of the 300 records may have been
    // read.
    EXPECT_LT(table->RecordCount(), 150);
}

// This gives each instance a readable name; "Unknown" is only reached for a value outside the four
// routes.
std::string RouteName(const ::testing::TestParamInfo<Route>& Info)
{
    switch (Info.param) {
    case Route::Plain: return "Plain";
    case Route::Footers: return "Footers";
    case Route::Filtered: return "Filtered";
    case Route::Grouped: return "Grouped";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Routes, FetchOnDemand,
                         ::testing::Values(Route::Plain, Route::Footers, Route::Filtered, Route::Grouped), RouteName);

}  // namespace
