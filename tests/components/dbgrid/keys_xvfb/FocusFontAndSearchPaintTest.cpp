// What the grid paints when the keyboard comes and goes, when its font changes, and while an
// incremental search runs, read back from the screen of a real X server.
#include "support/GridOnXServer.h"

using namespace testsupport;

namespace {

// Screen-reading helpers over the GridKeys fixture; every colour is compared as plain 24-bit RGB,
// with the top byte masked off.
class GridPictures : public GridKeys {
protected:
    QImage Shot() { return SettledShot(grid); }
    // The colour in the middle of a cell, a few pixels in from its left edge.
    uint32_t CellPixel(const QImage& Img, const QString& FieldName, int DataRow, int FromLeft)
    {
        // DataRow counts from the first data row, so it is shifted by TopDataOffset past the title
        // rows; with one title row, DataRow 1 is grid row 2.
        const TRect r = grid->CellRect(RawCol(FieldName), grid->TopDataOffset() + DataRow);
        return Img.pixel(r.Left + FromLeft, (r.Top + r.Bottom) / 2) & 0xFFFFFF;
    }
    // R is half-open: pixels on its Right column and Bottom row are not counted.
    int CountPixels(const QImage& Img, const TRect& R, uint32_t Rgb)
    {
        int n = 0;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                n += (Img.pixel(x, y) & 0xFFFFFF) == Rgb;
        return n;
    }
};

TEST_F(GridPictures, TheSelectedRowChangesItsColoursWithTheFocusAndBack)
{
    // Row select paints the whole current row, and always-show-selection keeps it painted once the
    // focus leaves, so the unfocused colours can be read back at all.
    grid->SetOptions(grid->Options() | TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
    // Makes data row 1 the current row; data row 2 stays a non-current row to compare against.
    table->Next();
    WaitEvents(50);
    const QImage focused = Shot();
    // The waits let the focus change repaint before each shot.
    other->SetFocus();
    WaitEvents(80);
    const QImage away = Shot();
    grid->SetFocus();
    WaitEvents(80);
    const QImage back = Shot();
    for (const char* field : {"Code", "Kind"}) {
        SCOPED_TRACE(field);
        const QString name = QString::fromLatin1(field);
        EXPECT_EQ(CellPixel(focused, name, 1, 2), PixelOf(clHighlight));
        EXPECT_NE(CellPixel(away, name, 1, 2), CellPixel(focused, name, 1, 2)) << "the row kept its focused colours";
        EXPECT_EQ(CellPixel(back, name, 1, 2), CellPixel(focused, name, 1, 2));
        // Rows other than the current one do not change.
        EXPECT_EQ(CellPixel(away, name, 2, 2), CellPixel(focused, name, 2, 2));
    }
}

TEST_F(GridPictures, AFontChangeLaysOutTheRowsAgainAndTheAreasThatFollowItTakeIt)
{
    grid->SetFooterRowCount(1);
    WaitEvents(30);
    // Heights and position are taken before the font changes so growth can be measured against
    // them.
    const int rowHeight = grid->RowHeights(grid->TopDataOffset());
    const int titleHeight = grid->RowHeights(0);
    const int lastTop = grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 3).Top;
    // A title font of its own stays as it was.
    grid->FooterParams()->Font()->SetSize(7);
    // Doubling a size of 9 gives 18; the checks ask only for more than half as much again, leaving
    // room for padding that does not scale.
    grid->Font()->SetSize(grid->Font()->GetSize() * 2);
    WaitEvents(50);
    EXPECT_GT(grid->RowHeights(grid->TopDataOffset()), rowHeight * 3 / 2);
    EXPECT_GT(grid->RowHeights(0), titleHeight * 3 / 2);
    EXPECT_GT(grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 3).Top, lastTop);
    const int size = grid->Font()->GetSize();
    EXPECT_EQ(grid->TitleParams()->Font()->GetSize(), size);
    EXPECT_EQ(grid->DataGrouping()->Font()->GetSize(), size);
    EXPECT_EQ(grid->EmptyDataInfo()->Font()->GetSize(), size);
    EXPECT_EQ(grid->FooterParams()->Font()->GetSize(), 7);
    // The taller rows reach the screen: the second record's text sits lower.
    const QImage img = Shot();
    const TRect second = grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1);
    const auto ink = InkColumns(img, second.Top, second.Bottom, second.Left, second.Right);
    // A negative first value means no ink was found in the second row's band.
    EXPECT_GE(ink.first, 0) << "no text in the second row where the new layout puts it";
}

TEST_F(GridPictures, TheTypedPartOfTheSearchShowsHighlightedInTheCurrentCellOnly)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    const uint32_t yellow = PixelOf(DBGridEhInplaceSearchColor);
    auto yellowIn = [&](const QImage& Img, const QString& FieldName, int DataRow) {
        return CountPixels(Img, grid->CellRect(RawCol(FieldName), grid->TopDataOffset() + DataRow), yellow);
    };
    // Before anything is typed, the current cell holds no search colour, so any yellow found later
    // comes from the search.
    ASSERT_EQ(yellowIn(Shot(), QStringLiteral("Name"), 1), 0);

    Type(QStringLiteral("и"));
    WaitEvents(30);
    const QImage one = Shot();
    const int oneLetter = yellowIn(one, QStringLiteral("Name"), 1);
    EXPECT_GT(oneLetter, 0) << "the found letter is not highlighted";
    EXPECT_EQ(yellowIn(one, QStringLiteral("Code"), 1), 0);
    EXPECT_EQ(yellowIn(one, QStringLiteral("Name"), 2), 0);

    Type(QStringLiteral("ван"));
    WaitEvents(30);
    const QImage four = Shot();
    const int fourLetters = yellowIn(four, QStringLiteral("Name"), 1);
    // Four letters against one: more than twice the single letter's yellow still allows for
    // letters of different widths.
    EXPECT_GT(fourLetters, oneLetter * 2) << "the highlight did not grow with the search text";
    // The highlight starts where the text starts.
    const TRect cell = grid->CellRect(RawCol(QStringLiteral("Name")), grid->TopDataOffset() + 1);
    int firstYellow = -1;
    // Scans pixel columns left to right; the inner break ends the row scan, and the outer
    // condition stops once a yellow column is found.
    for (int x = cell.Left; x < cell.Right && firstYellow < 0; ++x)
        for (int y = cell.Top; y < cell.Bottom; ++y)
            if ((four.pixel(x, y) & 0xFFFFFF) == yellow) {
                firstYellow = x;
                break;
            }
    // The first yellow column must lie within 4 pixels of the cell's left edge.
    EXPECT_LE(firstYellow - cell.Left, 4);

    // The pause ends the search and takes the highlight away.
    EXPECT_TRUE(WaitFor([&] { return !grid->InplaceSearching(); }));
    EXPECT_EQ(yellowIn(Shot(), QStringLiteral("Name"), 1), 0);
}

}  // namespace

namespace {

TEST_F(GridKeys, LeavingTheGridSettlesCtrlClickedTitlesButTheCellEditorDoesNot)
{
    // Title buttons with multi-sort marking let each Ctrl+click add a sort mark instead of sorting
    // at once.
    grid->ColumnDefValues()->Title()->SetTitleButton(true);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoSortMarking, dghMultiSortMarking});
    int sorts = 0;
    grid->OnSortMarkingChanged = TNotifyEvent([&](TObject*) { ++sorts; });
    auto ctrlClickTitle = [&](const QString& FieldName) {
        MouseClick(CellPoint(RawCol(FieldName), 0), Qt::ControlModifier);
        // Waiting past the double-click time keeps two quick clicks from counting as a double
        // click.
        WaitEvents(int(GetDoubleClickTime()) + 10);
    };
    ctrlClickTitle(QStringLiteral("Name"));
    ctrlClickTitle(QStringLiteral("Code"));
    EXPECT_EQ(sorts, 0);
    other->SetFocus();
    WaitEvents(50);
    // Both marks settle in one sort event when the grid loses the focus.
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(grid->SortMarkedColumns()->Count(), 2);
    // Nothing is left pending: Ctrl let go later sorts nothing more.
    ShowAndFocus(form.get(), grid);
    // A Ctrl press and release after the settle must fire nothing further.
    Key(Qt::Key_Control);
    EXPECT_EQ(sorts, 1);

    ctrlClickTitle(QStringLiteral("Name"));
    SelectColumn(QStringLiteral("Name"));
    // Opening the editor moves the focus off the grid widget, which must not count as leaving the
    // grid.
    grid->ShowEditor();
    WaitEvents(30);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    ASSERT_NE(Focus(), grid->Widget());
    EXPECT_EQ(sorts, 1) << "the focus went into the cell editor and the grid sorted";
}

}  // namespace
