// Presses on the expand boxes of a table viewed as a tree, in the grid's own rows: a press on
// the box of any row folds or unfolds that node and the current record stays current; a
// double click there is two presses and no double click; a press on the lines left of the box
// does nothing.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

struct GridKind {
    const char* name;
    bool editable;
};

class TreeBoxClicks : public GridOnXServer, public ::testing::WithParamInterface<GridKind> {
protected:
    // a > (b, c), d > e, f; every node open:  0 a  1 b  2 c  3 d  4 e  5 f
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Name"), ftString, 20}, {QStringLiteral("Id"), ftInteger},
                  {QStringLiteral("ParentId"), ftInteger}},
                 400, 220);
        const struct {
            int id;
            int parent;
            const char* name;
        } rows[] = {{1, 0, "a"}, {2, 1, "b"}, {3, 1, "c"}, {4, 0, "d"}, {5, 4, "e"}, {6, 0, "f"}};
        for (const auto& r : rows)
            table->AppendRecord({Variant(QString::fromLatin1(r.name)), Variant(r.id),
                                 r.parent ? Variant(r.parent) : Variant::Null()});
        table->TreeList()->SetKeyFieldName(QStringLiteral("Id"));
        table->TreeList()->SetRefParentFieldName(QStringLiteral("ParentId"));
        table->TreeList()->SetDefaultNodeExpanded(true);
        table->TreeList()->SetActive(true);
        grid->OnDblClick = TNotifyEvent([this](TObject*) { ++doubleClicks; });
        ShowAndFocus(form.get(), grid);
        // The editor of an editable grid then stands open on the current cell.
        if (GetParam().editable) {
            grid->SetOptions(grid->Options() | TDBGridOptions{dgEditing, dgAlwaysShowEditor});
        } else {
            grid->SetOptions(grid->Options() - TDBGridOptions{dgEditing});
            grid->SetReadOnly(true);
        }
        grid->SetFocus();
        WaitEvents(50);
        ASSERT_EQ(grid->InplaceEditor() && grid->InplaceEditor()->Visible(), GetParam().editable);
        ASSERT_EQ(Shown(), QStringLiteral("a,b,c,d,e,f"));
    }
    QString Shown()
    {
        QStringList names;
        const TBookmark at = table->Bookmark();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            names << CurrentName();
        table->SetBookmark(at);
        table->EnableControls();
        return names.join(QLatin1Char(','));
    }
    void GoTo(const char* Name)
    {
        ASSERT_TRUE(table->Locate(QStringLiteral("Name"), Variant(QString::fromLatin1(Name)), TLocateOptions()));
        WaitEvents(30);
    }
    // A point of the first column in a data row, X pixels from the cell's left edge.
    TPoint InRow(int DataRow, int X)
    {
        const TRect r = grid->CellRect(grid->DataToRawColumn(0), grid->TopDataOffset() + DataRow);
        return TPoint(r.Left + X, (r.Top + r.Bottom) / 2);
    }
    // Two presses and releases at once, as a double click comes (see DoubleClickInTime for Came).
    void DoubleClick(TPoint P, const std::function<bool()>& Came = {})
    {
        QWidget* w = grid->Widget();
        const QPointF at(P.X, P.Y);
        auto click = [&](QEvent::Type Press) {
            QMouseEvent press(Press, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(w, &release);
        };
        DoubleClickInTime([&] { click(QEvent::MouseButtonPress); }, [&] { click(QEvent::MouseButtonDblClick); }, Came);
        WaitEvents(20);
    }
    int DataRowOfCurrent() { return grid->Row() - grid->TopDataOffset(); }

    int doubleClicks = 0;
};

// Each press lands a few pixels from the one before, so that no two make a double click.
TEST_P(TreeBoxClicks, APressOnTheBoxOfAnotherRowFoldsAndUnfoldsItAndTheCurrentRecordStays)
{
    GoTo("f");
    const struct Step {
        int dataRow;
        int x;
        const char* shown;
        int currentRow;
    } steps[] = {
        {3, 4, "a,b,c,d,f", 4},     // d folds; f moves up a row
        {0, 10, "a,d,f", 2},        // a folds
        {1, 14, "a,d,e,f", 3},      // d unfolds again
        {0, 5, "a,b,c,d,e,f", 5},   // a unfolds again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "row " << s.dataRow);
        MouseClick(InRow(s.dataRow, s.x));
        EXPECT_EQ(Shown().toStdString(), s.shown);
        EXPECT_EQ(CurrentName().toStdString(), "f");
        EXPECT_EQ(DataRowOfCurrent(), s.currentRow);
        // The open editor moves with its row.
        if (GetParam().editable) {
            WaitEvents(20);
            ASSERT_TRUE(grid->InplaceEditor()->Visible());
            EXPECT_EQ(grid->InplaceEditor()->BoundsRect().Top, grid->CellRect(grid->Col(), grid->Row()).Top);
        }
    }
    EXPECT_EQ(doubleClicks, 0);
}

TEST_P(TreeBoxClicks, FoldingTheNodeOfTheCurrentRecordMakesTheNodeCurrent)
{
    GoTo("c");
    MouseClick(InRow(0, 9));
    EXPECT_EQ(Shown().toStdString(), "a,d,e,f");
    EXPECT_EQ(CurrentName().toStdString(), "a");
    EXPECT_EQ(DataRowOfCurrent(), 0);
}

// b's own box is its second level: the first 18 pixels are the lines of a's level.
TEST_P(TreeBoxClicks, APressOnTheLinesLeftOfTheBoxChangesNothing)
{
    GoTo("f");
    MouseClick(InRow(1, 9));
    EXPECT_EQ(Shown().toStdString(), "a,b,c,d,e,f");
    EXPECT_EQ(CurrentName().toStdString(), "f");
    EXPECT_EQ(DataRowOfCurrent(), 5);
    // A leaf's own element is no box either: nothing folds.
    MouseClick(InRow(1, 27));
    EXPECT_EQ(Shown().toStdString(), "a,b,c,d,e,f");
    EXPECT_EQ(CurrentName().toStdString(), "f");
}

// Scrolled down, with the current record low in the view: the rows stay where they were.
TEST_P(TreeBoxClicks, ThePressKeepsTheRowsWhereTheyWereOnTheScreen)
{
    // g1 > h1, g2 > h2, ... after f: far more rows than the grid shows.
    for (int i = 1; i <= 30; ++i) {
        table->AppendRecord({Variant(QStringLiteral("g%1").arg(i)), Variant(100 + i), Variant::Null()});
        table->AppendRecord({Variant(QStringLiteral("h%1").arg(i)), Variant(200 + i), Variant(100 + i)});
    }
    GoTo("g20");
    grid->SafeSetTopRow(grid->Row() - 6);
    WaitEvents(50);
    const int top = grid->TopRow();
    ASSERT_EQ(grid->Row(), top + 6);
    ASSERT_GT(top, grid->TopDataOffset()) << "the grid did not scroll";
    const int shownRow = DataRowOfCurrent() - 4;   // g18, four rows above, still in view
    ASSERT_GE(shownRow + grid->TopDataOffset(), top);
    table->DisableControls();
    grid->InstantReadRecordEnter(shownRow);
    const QString pressed = CurrentName();
    grid->InstantReadRecordLeave();
    table->EnableControls();
    ASSERT_TRUE(pressed.startsWith(u'g')) << pressed.toStdString();

    MouseClick(InRow(shownRow, 9));
    EXPECT_EQ(CurrentName().toStdString(), "g20");
    EXPECT_EQ(grid->TopRow(), top);
    EXPECT_EQ(DataRowOfCurrent(), shownRow + 3) << "g20 is one row up now that the node above is folded";
}

// The tree stands in the first column shown: with Name hidden, in Id, where the press folds.
TEST_P(TreeBoxClicks, WithTheFirstColumnHiddenTheBoxesStandInTheNextOne)
{
    GoTo("f");
    grid->Columns()->Items(0)->SetVisible(false);
    WaitEvents(50);
    ASSERT_EQ(grid->FirstVisibleColumn(), grid->Columns()->Items(1));
    const TRect cell = grid->CellRect(grid->DataToRawColumn(1), grid->TopDataOffset() + 3);
    const QImage shot = SettledShot(grid);
    const uint32_t background = shot.pixel(cell.Left + 18 + 2, cell.Top + 1) & 0xFFFFFF;
    int ink = 0;
    for (int y = cell.Top + 1; y < cell.Bottom - 1; ++y)
        for (int x = cell.Left + 1; x < cell.Left + 17; ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != background)
                ++ink;
    EXPECT_GT(ink, 0) << "no box painted in the first column shown";
    MouseClick(TPoint(cell.Left + 9, (cell.Top + cell.Bottom) / 2));
    EXPECT_EQ(Shown().toStdString(), "a,b,c,d,f");
    EXPECT_EQ(CurrentName().toStdString(), "f");
}

TEST_P(TreeBoxClicks, ADoubleClickOnABoxIsTwoPressesAndNoDoubleClick)
{
    GoTo("f");
    // Taken as two single clicks the pair also folds and unfolds d: given again, it leaves the same.
    DoubleClick(InRow(3, 9));
    EXPECT_EQ(Shown().toStdString(), "a,b,c,d,e,f") << "the second press did not unfold d again";
    EXPECT_EQ(CurrentName().toStdString(), "f");
    EXPECT_EQ(doubleClicks, 0);
    // Beside the box a double click stays one.
    DoubleClick(InRow(3, 60), [&] { return doubleClicks > 0; });
    EXPECT_EQ(doubleClicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Grids, TreeBoxClicks, ::testing::Values(GridKind{"ReadOnly", false}, GridKind{"Editable", true}),
                         [](const ::testing::TestParamInfo<GridKind>& Info) { return std::string(Info.param.name); });

}  // namespace
