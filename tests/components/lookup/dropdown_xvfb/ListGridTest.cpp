// The lookup list grid on a real X server: the columns' cells of the special row, the vertical
// scroll bar over a list that is not an in-memory table (record numbers, or only its ends), the
// filter text painted highlighted, and the timer that scrolls while the mouse is held outside.
#include "LookupOnXServer.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/ScrollBars.h"
#include "support/ArrayDataSet.h"

#include <QElapsedTimer>
#include <limits>
#include <vector>

using namespace testsupport;

namespace {

// A list that cannot tell record numbers (a forward-reading cursor does not).
class TUnnumberedList : public TArrayDataSet {
public:
    explicit TUnnumberedList(TComponent* AOwner) : TArrayDataSet(AOwner) {}
    bool IsSequenced() override { return false; }
};

class ListGrid : public LookupOnXServer {
protected:
    TDBLookupGridEh* grid = nullptr;

    // A grid on the form over Source, Rows rows high.
    void MakeGrid(TDataSource* Source, const QString& ListField, int Rows)
    {
        grid = Create<TDBLookupGridEh>(form.get());
        grid->SetParent(form.get());
        grid->SetBounds(10, 10, 300, 100);
        grid->SetKeyField(QStringLiteral("Code"));
        grid->SetListField(ListField);
        grid->SetListSource(Source);
        grid->SetRowCount(Rows);
        ShowAndFocus(form.get(), grid);
    }
    // An array dataset of Count rows (Code, Name) behind a new data source.
    template <class TList>
    TDataSource* ArraySource(int Count)
    {
        auto* ds = Create<TList>(form.get());
        ds->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
        ds->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
        for (int i = 1; i <= Count; ++i)
            ds->AddRow({Variant(i), Variant(QStringLiteral("Имя %1").arg(i))});
        ds->Open();
        auto* src = Create<TDataSource>(form.get());
        src->SetDataSet(ds);
        return src;
    }
    struct Thumb {
        int pos, max, page;
    };
    Thumb VertThumb()
    {
        WaitEvents(20);
        int pos = 0, mn = 0, mx = 0, page = 0;
        grid->VertScrollBar()->GetScrollBarParams(pos, mn, mx, page);
        return {pos, mx, page};
    }
    int Key() { return grid->KeyValue().IsNull() ? 0 : grid->KeyValue().AsInteger(); }
    // A visible special row of value -1 with these cell texts.
    void ShowSpecialRow(const QString& Cells, bool IfNotInList = false, TColor Color = clNone)
    {
        TSpecRowEh special(nullptr);
        special.SetCellsText(Cells);
        if (Color != clNone)
            special.SetColor(Color);
        special.SetValue(Variant(-1));
        special.SetShowIfNotInKeyList(IfNotInList);
        special.SetVisible(true);
        grid->SetSpecRow(&special);
        WaitEvents(50);
    }
};

// ---------------------------------------------------------------- the special row's cells

TEST_F(ListGrid, EachColumnShowsItsOwnSpecialCellOrTheRowsCell)
{
    Fill(5);
    MakeGrid(listSource, QStringLiteral("Name;Code"), 4);
    ShowSpecialRow(QStringLiteral("(все);*"), false, clInfoBk);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    auto* name = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(0));
    auto* code = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(1));
    ASSERT_TRUE(name && code) << "the grid makes columns with a special cell";

    code->SpecCell()->SetText(QStringLiteral("все коды"));
    code->SpecCell()->SetColor(clYellow);
    EXPECT_EQ(name->SpecCell()->Text(), QStringLiteral("(все)"));
    EXPECT_EQ(code->SpecCell()->Text(), QStringLiteral("все коды"));
    EXPECT_EQ(name->SpecCell()->Color(), clInfoBk);
    EXPECT_FALSE(name->SpecCell()->ColorAssigned());

    // The row's font reaches a cell without its own, which still counts as not assigned.
    grid->SpecRow()->Font()->SetSize(14);
    EXPECT_EQ(name->SpecCell()->Font()->GetSize(), 14);
    EXPECT_FALSE(name->SpecCell()->FontAssigned());
    code->SpecCell()->Font()->SetStyle(TFontStyles{fsBold});
    EXPECT_TRUE(code->SpecCell()->FontAssigned());

    // Copying a cell copies its text and colour, and its font only where that was its own.
    TGridColumnSpecCellEh copy;
    copy.Assign(name->SpecCell());
    EXPECT_FALSE(copy.FontAssigned());
    copy.Assign(code->SpecCell());
    EXPECT_TRUE(copy.FontAssigned());
    EXPECT_EQ(copy.Text(), QStringLiteral("все коды"));

    grid->SetKeyValue(Variant(2));
    WaitEvents(50);
    const QImage shot = SettledShot(grid->Widget(), QStringLiteral("lookup-special-cells"));
    const TRect band0 = grid->CellRect(0, grid->TopDataOffset() - 1);
    const TRect band1 = grid->CellRect(1, grid->TopDataOffset() - 1);
    ASSERT_GT(band0.Height(), 4);
    auto pixel = [&](const TRect& r) { return shot.pixel(r.Right - 3, r.Top + 2) & 0xFFFFFF; };
    EXPECT_EQ(pixel(band0), PixelOf(clInfoBk)) << "the row's colour in a cell without its own";
    EXPECT_EQ(pixel(band1), PixelOf(clYellow)) << "the cell's own colour";
}

TEST_F(ListGrid, ASelectedSpecialRowIsDrawnChosenInEveryCell)
{
    Fill(5);
    MakeGrid(listSource, QStringLiteral("Name;Code"), 4);
    ShowSpecialRow(QStringLiteral("(все);*"), true);
    auto* code = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(1));
    ASSERT_TRUE(code);
    code->SpecCell()->SetColor(clYellow);
    grid->SetKeyValue(Variant(3));
    grid->SetKeyValue(Variant::Null());
    WaitEvents(50);
    ASSERT_TRUE(grid->SpecRowSelected());
    const QImage shot = SettledShot(grid->Widget(), QStringLiteral("lookup-special-selected"));
    for (int col : {0, 1}) {
        const TRect r = grid->CellRect(col, grid->TopDataOffset() - 1);
        EXPECT_EQ(shot.pixel(r.Right - 4, r.Top + 3) & 0xFFFFFF, PixelOf(clHighlight)) << col;
    }
    const TRect data = grid->CellRect(0, grid->TopDataOffset());
    EXPECT_EQ(shot.pixel(data.Right - 4, data.Top + 3) & 0xFFFFFF, PixelOf(clWindow)) << "no data row is chosen";
}

TEST_F(ListGrid, TheTitlesAreDrawnFlat)
{
    Fill(3);
    MakeGrid(listSource, QStringLiteral("Name;Code"), 3);
    grid->SetShowTitles(true);
    WaitEvents(50);
    const QImage shot = SettledShot(grid->Widget(), QStringLiteral("lookup-flat-titles"));
    // A raised title would end in the shadow colour at its right and bottom edges.
    const TRect r = grid->CellRect(0, 0);
    EXPECT_NE(shot.pixel(r.Right - 1, (r.Top + r.Bottom) / 2) & 0xFFFFFF, PixelOf(clBtnShadow));
    EXPECT_NE(shot.pixel((r.Left + r.Right) / 2, r.Bottom - 1) & 0xFFFFFF, PixelOf(clBtnShadow));
    EXPECT_EQ(shot.pixel(r.Right - 1, (r.Top + r.Bottom) / 2) & 0xFFFFFF, PixelOf(grid->TitleParams()->Color()));
}

TEST_F(ListGrid, OverTheSpecialRowTheCursorOffersNoColumnSizing)
{
    Fill(3);
    MakeGrid(listSource, QStringLiteral("Name;Code"), 3);
    grid->SetShowTitles(true);
    grid->SetLookupOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgColumnResizeEh});
    ShowSpecialRow(QStringLiteral("(все);*"), false);
    WaitEvents(50);
    const int border = grid->CellRect(grid->DataToRawColumn(0), 0).Right;
    const TRect title = grid->CellRect(grid->DataToRawColumn(0), 0);
    const TRect special = grid->CellRect(grid->DataToRawColumn(0), grid->TopDataOffset() - 1);
    ASSERT_GE(special.Top, title.Bottom);
    Send(grid, grid, QEvent::MouseMove, TPoint(border, (title.Top + title.Bottom) / 2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::SplitHCursor) << "the titles size the columns";
    Send(grid, grid, QEvent::MouseMove, TPoint(border, (special.Top + special.Bottom) / 2), Qt::NoButton,
         Qt::NoButton);
    EXPECT_EQ(grid->Widget()->cursor().shape(), Qt::ArrowCursor);
    // A press there takes the special row, as the cursor says.
    Press(grid, TPoint(border, (special.Top + special.Bottom) / 2));
    Release(grid, TPoint(border, (special.Top + special.Bottom) / 2));
    EXPECT_TRUE(grid->SpecRowSelected());
}

// ---------------------------------------------------------------- vertical scroll bar

TEST_F(ListGrid, AListWithoutRecordNumbersGivesAThumbOfThreeStates)
{
    MakeGrid(ArraySource<TUnnumberedList>(20), QStringLiteral("Name"), 5);
    TDataSet* ds = grid->ListSource()->DataSet();
    grid->SetKeyValue(Variant(10));
    EXPECT_EQ(VertThumb().max, 4);
    EXPECT_EQ(VertThumb().pos, 2) << "in between";
    ds->First();
    EXPECT_EQ(VertThumb().pos, 0) << "at the beginning";
    ds->Last();
    EXPECT_EQ(VertThumb().pos, 4) << "at the end";
    EXPECT_EQ(Key(), 10) << "scrolling chooses nothing";
}

TEST_F(ListGrid, AListThatDoesNotFillTheRowsHasNothingToScroll)
{
    MakeGrid(ArraySource<TUnnumberedList>(3), QStringLiteral("Name"), 7);
    grid->SetKeyValue(Variant(2));
    EXPECT_EQ(VertThumb().max, 0);
    EXPECT_FALSE(grid->VertScrollBar()->IsScrollBarShowing());
}

TEST_F(ListGrid, TheScrollBarOfANumberedListMovesTheListByLinesAndPages)
{
    MakeGrid(ArraySource<TArrayDataSet>(20), QStringLiteral("Name"), 5);
    grid->SetKeyValue(Variant(1));
    Thumb t = VertThumb();
    EXPECT_EQ(t.max, 19);
    EXPECT_EQ(t.page, 5);
    EXPECT_EQ(t.pos, 0);

    TScrollBar* bar = grid->VertScrollBarPanelControl()->ScrollBar();
    auto clickBar = [&](TPoint p) {
        Press(bar, p);
        Release(bar, p);
    };
    const TRect down = bar->SecondButtonRect();
    clickBar(TPoint((down.Left + down.Right) / 2, (down.Top + down.Bottom) / 2));
    EXPECT_EQ(VertThumb().pos, 1) << "one line down";
    const TRect thumb = bar->ThumbRect();
    clickBar(TPoint((thumb.Left + thumb.Right) / 2, (thumb.Bottom + down.Top) / 2));
    EXPECT_EQ(VertThumb().pos, 6) << "a page down";

    // The thumb dragged to the end of its track puts the list on the record it stands for.
    const TRect drag = bar->ThumbRect();
    const TPoint from((drag.Left + drag.Right) / 2, (drag.Top + drag.Bottom) / 2);
    Press(bar, from);
    Send(bar, bar, QEvent::MouseMove, TPoint(from.X, down.Top - 1), Qt::NoButton, Qt::LeftButton);
    Release(bar, TPoint(from.X, down.Top - 1));
    TDataSet* ds = grid->ListSource()->DataSet();
    EXPECT_EQ(ds->RecNo(), 16) << "the last position with a page of 5 rows shows records 16 to 20";
    EXPECT_EQ(VertThumb().pos, 15);
    EXPECT_EQ(Key(), 1) << "scrolling chooses nothing";
}

// ---------------------------------------------------------------- the filter text

TEST_F(ListGrid, TheFilterTextIsPaintedHighlightedInTheFirstColumnOnly)
{
    Fill(4, {QStringLiteral("Альфа"), QStringLiteral("Бета"), QStringLiteral("Гамма"), QStringLiteral("Ветер")});
    auto* popup = Create<TPopupDataGridEh>(form.get());
    popup->SetKeyField(QStringLiteral("Code"));
    popup->SetListField(QStringLiteral("Name;Name"));
    popup->SetListSource(listSource);
    popup->SetBounds(100, 100, 260, 100);
    popup->HandleNeeded();
    popup->SetAutoFitColWidths(true);
    popup->SetVisible(true);
    popup->SetRowCount(4);
    form->Show();
    WaitEvents(100);
    const uint32_t light = 0xFFFF96;
    auto lightPixels = [&](const QImage& img, int Col, int Row) {
        const TRect r = popup->CellRect(Col, popup->TopDataOffset() + Row);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == light;
        return n;
    };

    popup->ResetHighlightSubstr(QStringLiteral("ЕТ"));
    WaitEvents(50);
    QImage img = popup->Widget()->grab().toImage();
    SavePicture(img, QStringLiteral("lookup-filter-highlight.png"));
    EXPECT_GT(lightPixels(img, 0, 1), 20) << "\"Бета\" holds the text, whatever its case";
    EXPECT_GT(lightPixels(img, 0, 3), 20) << "\"Ветер\"";
    EXPECT_EQ(lightPixels(img, 0, 0), 0) << "\"Альфа\" does not";
    EXPECT_EQ(lightPixels(img, 1, 1), 0) << "only the first column";
    // The highlight covers the matching letters, not the cell: narrower than the column.
    const TRect cell = popup->CellRect(0, popup->TopDataOffset() + 1);
    EXPECT_LT(lightPixels(img, 0, 1), cell.Width() * cell.Height() / 3);
    // No key: the list's current row is not drawn as chosen.
    const TRect first = popup->CellRect(0, popup->TopDataOffset());
    EXPECT_EQ(img.pixel(first.Right - 4, first.Top + 3) & 0xFFFFFF, PixelOf(clWindow));

    popup->ResetHighlightSubstr(QString());
    WaitEvents(50);
    img = popup->Widget()->grab().toImage();
    EXPECT_EQ(lightPixels(img, 0, 1), 0);
}

// ---------------------------------------------------------------- automatic scrolling

TEST_F(ListGrid, TheMouseHeldBelowTheRowsScrollsOnATimerFasterTheFartherItIs)
{
    Fill(200);
    MakeGrid(listSource, QStringLiteral("Name"), 5);
    grid->SetKeyValue(Variant(1));
    const TPoint row0 = RowPoint(grid, 0);
    Press(grid, row0);
    ASSERT_EQ(Key(), 1);
    // When each step came, read in the step itself (the list's move), so that a test loop the
    // machine runs late adds nothing. A timer never fires before its time; a loaded machine only
    // makes the steps later.
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> steps;
    int at = Key();
    list->AfterScroll = TDataSetNotifyEvent([&](TDataSet* List) {
        const int code = List->FieldByName(QStringLiteral("Code"))->AsInteger();
        if (code != at)
            steps.push_back(clock.elapsed());
        at = code;
    });
    auto shortestGap = [&] {
        qint64 gap = std::numeric_limits<qint64>::max();
        for (size_t i = 1; i < steps.size(); ++i)
            gap = std::min(gap, steps[i] - steps[i - 1]);
        return gap;
    };

    // Just below the rows: a step at once, then one every 185 ms.
    Send(grid, grid, QEvent::MouseMove, TPoint(row0.X, grid->ClientHeight()), Qt::NoButton, Qt::LeftButton);
    const int afterMove = Key();
    EXPECT_GT(afterMove, 1);
    EXPECT_TRUE(grid->AutoScrolling());
    steps.clear();
    EXPECT_TRUE(WaitFor([&] { return steps.size() >= 3; })) << "the timer goes on while the mouse stays";
    EXPECT_GE(shortestGap(), 150) << "one step every 185 ms";

    // 20 pixels below: every 10 ms; of twenty steps at least one comes well before a near step could.
    Send(grid, grid, QEvent::MouseMove, TPoint(row0.X, grid->ClientHeight() + 19), Qt::NoButton, Qt::LeftButton);
    steps.clear();
    EXPECT_TRUE(WaitFor([&] { return steps.size() >= 20; }));
    EXPECT_LT(shortestGap(), 100) << "farther is faster";
    list->AfterScroll = TDataSetNotifyEvent();

    // Back over the rows the scrolling stops and the row under the mouse is chosen.
    Send(grid, grid, QEvent::MouseMove, RowPoint(grid, 2), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(grid->AutoScrolling());
    const int over = Key();
    WaitEvents(400);
    EXPECT_EQ(Key(), over);
    Release(grid, RowPoint(grid, 2));
    EXPECT_EQ(Key(), over);
    EXPECT_EQ(grid->SelectedItem(), QStringLiteral("Имя %1").arg(over));
}

TEST_F(ListGrid, TheMouseHeldAboveTheFirstRecordReachesTheSpecialRow)
{
    Fill(10);
    MakeGrid(listSource, QStringLiteral("Name"), 4);
    ShowSpecialRow(QStringLiteral("(все)"));
    grid->SetKeyValue(Variant(2));
    WaitEvents(50);
    Press(grid, RowPoint(grid, 1));
    ASSERT_EQ(Key(), 2);
    Send(grid, grid, QEvent::MouseMove, TPoint(RowPoint(grid, 0).X, -3), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return grid->SpecRowSelected(); }));
    EXPECT_EQ(Key(), -1);
    Release(grid, TPoint(RowPoint(grid, 0).X, -3));
    EXPECT_FALSE(grid->AutoScrolling());
    EXPECT_EQ(Key(), -1);
}

}  // namespace
