// The indicator on a real X server: the current-row arrow stands on the current row alone, over
// an in-memory table and over a query (whose rows are read through the data link's buffers).
#include "support/GridOnXServer.h"

#include "platform/ado/ADODB.h"

#include <QTemporaryDir>
#include <set>

using namespace testsupport;

namespace {

class IndicatorOnX : public GridOnXServer, public ::testing::WithParamInterface<bool> {
protected:
    QTemporaryDir dir;
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid(false);
        for (int i = 1; i <= 4; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i))});
        if (GetParam()) {
            auto* conn = Create<TADOConnection>(form.get());
            conn->SetLoginPrompt(false);
            conn->SetConnectionString(
                QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=ind;Data Source=%1;Create Catalog=True").arg(dir.path()));
            conn->Open();
            conn->Execute(QStringLiteral("CREATE TABLE t(Code int PRIMARY KEY, Name varchar(20))"));
            for (int i = 1; i <= 4; ++i)
                conn->Execute(QStringLiteral("INSERT INTO t VALUES (%1, N'Имя %1')").arg(i));
            auto* q = Create<TADOQuery>(form.get());
            q->SetConnection(conn);
            q->SQL()->Add(QStringLiteral("SELECT Code, Name FROM t ORDER BY Code"));
            q->Open();
            grid->DataSource()->SetDataSet(q);
        }
        grid->DataSource()->DataSet()->First();
        grid->DataSource()->DataSet()->Next();
        ShowAndFocus(form.get(), grid);
        WaitEvents(100);
    }
    // Dark pixels in the indicator cell of a row, as the screen shows it.
    int Ink(const QImage& shot, int ARow)
    {
        const TRect r = grid->CellRect(0, ARow);
        int dark = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
            for (int x = r.Left + 2; x < r.Right - 2; ++x)
                dark += qGray(shot.pixel(x, y)) < 64;
        return dark;
    }
};

TEST_P(IndicatorOnX, TheArrowStandsOnTheCurrentRowAlone)
{
    grid->Repaint();
    const QImage shot = SettledShot(grid);
    const int top = grid->TopDataOffset();
    for (int row = 0; row < 4; ++row) {
        if (row == 1)
            EXPECT_GT(Ink(shot, top + row), 5) << "row " << row;
        else
            EXPECT_EQ(Ink(shot, top + row), 0) << "row " << row;
    }
}

// Under a gradient fill style each indicator cell on the screen runs through the gradient, and
// the current row keeps its arrow over it.
TEST_P(IndicatorOnX, AGradientFillRunsDownEveryIndicatorCell)
{
    auto* style = Create<TDBGridEhStyle>(form.get());
    style->SetGradientEnabledInClassicTheme(true);
    grid->SetStyle(style);
    grid->IndicatorParams()->SetFillStyle(cfstGradientEh);
    grid->IndicatorParams()->SetColor(TColor(0x00C0E0F0));
    grid->Repaint();
    const QImage shot = SettledShot(grid);
    const int top = grid->TopDataOffset();
    for (int row = 0; row < 4; ++row) {
        const TRect r = grid->CellRect(0, top + row);
        std::set<QRgb> shades;
        for (int y = r.Top + 2; y < r.Bottom - 3; ++y)
            shades.insert(shot.pixel(r.Left + 1, y));
        EXPECT_GE(shades.size(), 3u) << "row " << row;
    }
    EXPECT_GT(Ink(shot, top + 1), 5);
}

INSTANTIATE_TEST_SUITE_P(Regimes, IndicatorOnX, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Query") : std::string("MemTable"); });

}  // namespace
