// The data grid paints its cells from the dataset: over an in-memory table and over an ADO
// query alike, rows are read without moving the cursor, odd and even rows take their colours,
// cell events can take over, repeated values are hidden, footers show their texts, and a table
// being filled by a job (controls disabled) is not read at all.
#include "support/DBGridFixtures.h"
#include "support/ImageLists.h"
#include "platform/winapi/NumberText.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Themes.h"
#include "components/foundation/ToolCtrlsEh.h"

#include <QImage>
#include <QWidget>
#include <set>

using namespace testsupport;

namespace {

QImage Painted(TDBGridEh* grid)
{
    PumpDBGrid();
    return grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

uint32_t Rgb(TColor c)
{
    const uint32_t ref = ColorToRGB(c);
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

// The pixel near the bottom right inside a cell (away from text and lines).
uint32_t CellPixel(const QImage& img, TDBGridEh* grid, int ACol, int ARow)
{
    const TRect r = grid->CellRect(ACol, ARow);
    return img.pixel(r.Right - 3, r.Bottom - 3) & 0xFFFFFF;
}

// Dark pixels (text) inside a cell.
int InkIn(const QImage& img, const TRect& r)
{
    int ink = 0;
    for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right); ++x)
            ink += qGray(img.pixel(x, y)) < 110;
    return ink;
}

template <class F>
class CellPainting : public F {};
using Regimes = ::testing::Types<DBGridOverMemTable, DBGridOverAdoQuery>;
TYPED_TEST_SUITE(CellPainting, Regimes);

TYPED_TEST(CellPainting, PaintingReadsRowsWithoutMovingTheCursor)
{
    TDataSet* ds = this->DataSet();
    ds->Last();
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    const int recNo = ds->RecNo();
    const QImage img = Painted(this->grid);
    EXPECT_EQ(ds->RecNo(), recNo);
    EXPECT_EQ(scrolls, 0);
    // Every row's text was read: each data cell of the name column has ink.
    const int off = this->grid->TopDataOffset();
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(InkIn(img, this->grid->CellRect(this->grid->DataToRawColumn(1), row + off)), 0) << row;
}

TYPED_TEST(CellPainting, OddAndEvenRowsTakeTheirColours)
{
    const TColor odd = TColor(0x00C0FFC0), even = TColor(0x00FFC0C0);
    this->grid->SetOddRowColor(odd);
    this->grid->SetEvenRowColor(even);
    const QImage img = Painted(this->grid);
    const int col = this->grid->DataToRawColumn(3);
    const int off = this->grid->TopDataOffset();
    // Record 1 is odd; rows other than the current one show their plain colour.
    EXPECT_EQ(CellPixel(img, this->grid, col, off + 1), Rgb(even));
    EXPECT_EQ(CellPixel(img, this->grid, col, off + 2), Rgb(odd));

    // A column with a colour of its own keeps it on every row.
    this->grid->Columns()->Items(3)->SetColor(TColor(0x00E0E0E0));
    const QImage own = Painted(this->grid);
    EXPECT_EQ(CellPixel(own, this->grid, col, off + 1), Rgb(TColor(0x00E0E0E0)));
    EXPECT_EQ(CellPixel(own, this->grid, col, off + 2), Rgb(TColor(0x00E0E0E0)));
}

TYPED_TEST(CellPainting, ATableBeingFilledIsNotRead)
{
    TDataSet* ds = this->DataSet();
    const int off = this->grid->TopDataOffset();
    const TRect name = this->grid->CellRect(this->grid->DataToRawColumn(1), off + 1);
    ASSERT_GT(InkIn(Painted(this->grid), name), 0);

    ds->DisableControls();
    int reads = 0;
    ds->AfterScroll = [&](TDataSet*) { ++reads; };
    this->grid->Invalidate();
    const QImage img = Painted(this->grid);
    EXPECT_EQ(InkIn(img, name), 0);
    EXPECT_EQ(reads, 0);
    ds->EnableControls();
    EXPECT_GT(InkIn(Painted(this->grid), name), 0);
}

TYPED_TEST(CellPainting, AdvancedDrawingEventsTakeOverInOrder)
{
    TColumnEh* name = this->grid->Columns()->Items(1);
    QStringList calls;
    this->grid->OnAdvDrawDataCell = [&](TCustomDBGridEh*, TGridCoord, TGridCoord AreaCell, TColumnEh* Column,
                                        const TRect& R, TColCellParamsEh*, bool& Processed) {
        if (Column != name)
            return;
        calls << QStringLiteral("grid %1").arg(AreaCell.Y);
        if (AreaCell.Y == 0) {   // the grid takes the first row itself
            this->grid->Canvas()->Brush()->SetColor(clWhite);
            this->grid->Canvas()->FillRect(R);
            Processed = true;
        }
    };
    name->OnAdvDrawDataCell = [&](TCustomDBGridEh*, TGridCoord, TGridCoord AreaCell, TColumnEh*, const TRect& R,
                                  TColCellParamsEh* Params, bool& Processed) {
        calls << QStringLiteral("column %1").arg(AreaCell.Y);
        if (AreaCell.Y == 1) {
            Params->SetText(QString());   // the default painting then writes no text
        } else {
            this->grid->Canvas()->Brush()->SetColor(clWhite);
            this->grid->Canvas()->FillRect(R);
            Processed = true;
        }
    };
    const QImage img = Painted(this->grid);
    EXPECT_TRUE(calls.contains(QStringLiteral("grid 0")));
    EXPECT_FALSE(calls.contains(QStringLiteral("column 0")));
    EXPECT_LT(calls.indexOf(QStringLiteral("grid 1")), calls.indexOf(QStringLiteral("column 1")));
    const int off = this->grid->TopDataOffset();
    const int col = this->grid->DataToRawColumn(1);
    EXPECT_EQ(InkIn(img, this->grid->CellRect(col, off + 0)), 0);   // processed by the grid: only its own fill
    EXPECT_EQ(InkIn(img, this->grid->CellRect(col, off + 1)), 0);   // text emptied by the column
    EXPECT_EQ(InkIn(img, this->grid->CellRect(col, off + 2)), 0);   // processed by the column
}

TYPED_TEST(CellPainting, HiddenDuplicatesShowTheFirstValueOnly)
{
    TColumnEh* kind = this->grid->Columns()->Items(3);
    kind->SetHideDuplicates(true);
    kind->SetColor(TColor(0x00F0F0F0));
    TDataSet* ds = this->DataSet();
    // Make the three kinds equal.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        ds->Post();
    }
    ds->First();
    this->grid->SetCol(this->grid->DataToRawColumn(0));
    const QImage img = Painted(this->grid);
    const int off = this->grid->TopDataOffset();
    const int col = this->grid->DataToRawColumn(3);
    EXPECT_GT(InkIn(img, this->grid->CellRect(col, off + 0)), 0);
    EXPECT_EQ(InkIn(img, this->grid->CellRect(col, off + 1)), 0);
    EXPECT_EQ(InkIn(img, this->grid->CellRect(col, off + 2)), 0);
    // The row lines between the equal cells are painted over in the column's colour.
    const TRect second = this->grid->CellRect(col, off + 1);
    const int midX = (second.Left + second.Right) / 2;
    EXPECT_EQ(img.pixel(midX, second.Top - 1) & 0xFFFFFF, Rgb(TColor(0x00F0F0F0)));
    EXPECT_EQ(img.pixel(midX, second.Bottom) & 0xFFFFFF, Rgb(TColor(0x00F0F0F0)));
}

// A handler that repaints cells through the default routine still hides the repeats of the
// row above, as the grid's own painting does.
TEST_F(DBGridOverMemTable, HandlersDefaultDrawingHidesDuplicatesToo)
{
    TColumnEh* kind = grid->Columns()->Items(3);
    kind->SetHideDuplicates(true);
    TDataSet* ds = DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName(QStringLiteral("Kind"))->SetAsString(QStringLiteral("A"));
        ds->Post();
    }
    ds->First();
    grid->SetCol(grid->DataToRawColumn(0));
    int drawn = 0;
    grid->OnDrawColumnCell = [&](TObject*, const TRect& Rect, int DataCol, TColumnEh* Column, TGridDrawState State) {
        if (Column != kind)
            return;
        ++drawn;
        grid->Canvas()->Brush()->SetColor(clWhite);
        grid->Canvas()->FillRect(Rect);
        grid->DefaultDrawColumnCell(Rect, DataCol, Column, State);
    };
    const QImage img = Painted(grid);
    ASSERT_GE(drawn, 3);
    const int off = grid->TopDataOffset();
    const int col = grid->DataToRawColumn(3);
    EXPECT_GT(InkIn(img, grid->CellRect(col, off + 0)), 0);
    EXPECT_EQ(InkIn(img, grid->CellRect(col, off + 1)), 0);
    EXPECT_EQ(InkIn(img, grid->CellRect(col, off + 2)), 0);
}

TYPED_TEST(CellPainting, FooterShowsItsTextAndTheEventsColour)
{
    this->grid->SetFooterRowCount(1);
    this->grid->Columns()->Items(1)->Footer()->SetValue(QStringLiteral("Итого"));
    int drawn = 0;
    this->grid->OnGetFooterParams = [](TObject*, int DataCol, int, TColumnEh*, TFont*, TColor& Background,
                                       TAlignment&, TGridDrawState, QString&) {
        if (DataCol == 2)
            Background = TColor(0x0000C0FF);
    };
    this->grid->OnDrawFooterCell = [&](TObject*, int, int, TColumnEh*, const TRect&, TGridDrawState) { ++drawn; };
    PumpDBGrid();
    const QImage img = Painted(this->grid);
    const int footerRow = this->grid->RowCount();
    const TRect nameFooter = this->grid->CellRect(this->grid->DataToRawColumn(1), footerRow);
    ASSERT_FALSE(IsRectEmpty(nameFooter));
    EXPECT_GT(InkIn(img, nameFooter), 0);
    EXPECT_EQ(CellPixel(img, this->grid, this->grid->DataToRawColumn(2), footerRow), Rgb(TColor(0x0000C0FF)));
    EXPECT_GE(drawn, 4);
}

// The title colour set on the grid's title parameters fills every title without a colour of
// its own; a column's own title colour still wins.
TEST_F(DBGridOverMemTable, TitlesTakeTheGridsTitleColourUnlessTheirOwnIsSet)
{
    const TColor titles = TColor(0x0080FFFF), own = TColor(0x00FFC080);
    grid->TitleParams()->SetColor(titles);
    grid->Columns()->Items(1)->Title()->SetColor(own);
    const QImage img = Painted(grid);
    EXPECT_EQ(CellPixel(img, grid, grid->DataToRawColumn(0), 0), Rgb(titles));
    EXPECT_EQ(CellPixel(img, grid, grid->DataToRawColumn(1), 0), Rgb(own));
    EXPECT_EQ(CellPixel(img, grid, grid->DataToRawColumn(3), 0), Rgb(titles));
}

TEST_F(DBGridOverMemTable, RecordNumbersWithAZeroStepPaint)
{
    TDBGridEhOptions o = grid->OptionsEh();
    o.Include(dghShowRecNo);
    grid->SetOptionsEh(o);
    grid->IndicatorParams()->SetRecNoShowStep(0);
    table->Last();
    const QImage img = Painted(grid);
    // The current (last) row shows its number in the indicator.
    EXPECT_GT(InkIn(img, grid->CellRect(0, grid->TopDataOffset() + 2)), 0);
}

// A whole frame is the same picture whether numbers are drawn from their glyphs' advances or
// shaped as every other text: titles, the indicator, selected rows, right-justified numbers
// (negative, fractional, with separators), a check-box column, Cyrillic names and footers.
TEST_F(DBGridOverMemTable, AFrameIsTheSameWithNumbersDrawnUnshaped)
{
    for (int i = 4; i < 18; ++i)
        AddDBGridRow(table, i * 137 - 900, QStringLiteral("Контрагент %1").arg(i),
                     i % 5 == 0 ? Variant::Null() : Variant(double(i * 7919 % 100000) / 4.0 - 5000.0),
                     i % 2 ? QStringLiteral("A") : QStringLiteral("B"));
    TColumnEh* sum = grid->Columns()->Items(2);
    sum->SetDisplayFormat(QStringLiteral("#,##0.00"));
    sum->Footer()->SetValueType(fvtSum);
    TColumnEh* kind = grid->Columns()->Items(3);
    kind->KeyList()->SetText(QStringLiteral("A\nB"));
    kind->SetCheckboxes(true);
    grid->SetFooterRowCount(1);
    grid->Columns()->Items(1)->Footer()->SetValue(QStringLiteral("Итого"));
    grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    table->First();
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            grid->SelectedRows()->SetCurrentRowSelected(true);
        table->Next();
    }
    const bool before = NumberTextShortcuts();
    SetNumberTextShortcuts(false);
    grid->Invalidate();
    const QImage shaped = Painted(grid);
    SetNumberTextShortcuts(true);
    grid->Invalidate();
    const QImage unshaped = Painted(grid);
    SetNumberTextShortcuts(before);
    // Numbers were drawn: the sum column's cells and its footer have ink.
    const int col = grid->DataToRawColumn(2);
    EXPECT_GT(InkIn(unshaped, grid->CellRect(col, grid->TopDataOffset())), 0);
    EXPECT_GT(InkIn(unshaped, grid->CellRect(col, grid->RowCount())), 0);
    EXPECT_TRUE(shaped == unshaped);
}

}  // namespace

namespace {

// While the incremental search runs over a number column and the center prefers the edit
// format for numbers, that column shows its numbers as they are typed; other columns, and the
// column once the search is over, show their display texts.
TEST_F(DBGridOverMemTable, IncrementalSearchOverNumbersShowsTheirEditText)
{
    TDBGridEhCenter center;
    center.PreferEditFormatForNumberFields = true;
    grid->SetCenter(&center);
    auto restore = Finally([this] { grid->SetCenter(DBGridEhDefaultCenter()); });
    auto* sum = static_cast<TNumericField*>(table->FieldByName(QStringLiteral("Sum")));
    sum->SetDisplayFormat(QStringLiteral("0.00 'руб'"));
    sum->SetEditFormat(QStringLiteral("0.##"));
    std::map<std::pair<int, int>, QString> shown;
    grid->OnAdvDrawDataCell = [&](TCustomDBGridEh*, TGridCoord, TGridCoord AreaCell, TColumnEh* Column,
                                  const TRect&, TColCellParamsEh* Params, bool&) {
        shown[{Column->Index(), AreaCell.Y}] = Params->FText;
    };
    TColumnEh* sumColumn = grid->Columns()->Items(2);
    ASSERT_EQ(sumColumn->FieldName(), QStringLiteral("Sum"));
    grid->SetSelectedIndex(sumColumn->Index());

    Painted(grid);
    EXPECT_EQ(shown[std::make_pair(2, 0)], sum->DisplayText());

    grid->StartInplaceSearch(QStringLiteral("1"), -1, ltdAllEh);
    ASSERT_TRUE(grid->InplaceSearching());
    shown.clear();
    grid->Invalidate();
    Painted(grid);
    table->First();
    EXPECT_EQ(shown[std::make_pair(2, 0)], sum->Text());
    EXPECT_NE(sum->Text(), sum->DisplayText());
    EXPECT_EQ(shown[std::make_pair(0, 0)], QStringLiteral("1")) << "another column";

    grid->StopInplaceSearch();
    shown.clear();
    grid->Invalidate();
    Painted(grid);
    EXPECT_EQ(shown[std::make_pair(2, 0)], sum->DisplayText());
}

}  // namespace

namespace {

// The text offsets handed to the cell events: 2 pixels, 1 with a 3-D frame; the vertical one a
// pixel less again in a flat grid.
TEST_F(DBGridOverMemTable, CellEventsGetTheTextOffsetsOfTheFrame)
{
    struct Case {
        bool Frame, Flat;
        int X, Y;
    };
    const bool textFillsRow = grid->StdDefaultTextHeight() >= grid->StdDefaultRowHeight() - 1;
    ASSERT_FALSE(textFillsRow);
    int x = -1, y = -1;
    grid->OnAdvDrawDataCell = [&](TCustomDBGridEh*, TGridCoord, TGridCoord, TColumnEh*, const TRect&,
                                  TColCellParamsEh* Params, bool&) {
        x = Params->FXFrameOffs;
        y = Params->FYFrameOffs;
    };
    for (const Case& c : {Case{false, false, 2, 2}, Case{true, false, 1, 1}, Case{true, true, 1, 0},
                          Case{false, true, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.Frame << " flat " << c.Flat);
        TDBGridEhOptions options = grid->OptionsEh();
        grid->SetOptionsEh(c.Frame ? options.Include(dghData3D) : options.Exclude(dghData3D));
        grid->SetFlat(c.Flat);
        x = y = -1;
        grid->Invalidate();
        Painted(grid);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
    }
}

}  // namespace

namespace {

int PixelsOf(const QImage& img, const TRect& r, TColor Color)
{
    const uint32_t want = Rgb(Color);
    int n = 0;
    for (int y = std::max(0, r.Top); y < std::min(img.height(), r.Bottom); ++y)
        for (int x = std::max(0, r.Left); x < std::min(img.width(), r.Right); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

// The current row's indicator shows the search glyph while the incremental search runs.
TEST_F(DBGridOverMemTable, TheIndicatorShowsTheSearchGlyphWhileSearching)
{
    const TRect current = grid->CellRect(0, grid->Row());
    EXPECT_EQ(PixelsOf(Painted(grid), current, DBGridEhInplaceSearchColor), 0);
    grid->StartInplaceSearch(QStringLiteral("А"), -1, ltdAllEh);
    ASSERT_TRUE(grid->InplaceSearching());
    grid->Invalidate();
    EXPECT_GT(PixelsOf(Painted(grid), grid->CellRect(0, grid->Row()), DBGridEhInplaceSearchColor), 0);
    grid->StopInplaceSearch();
}

// With record numbers the first footer row's indicator tells the number of records.
TEST_F(DBGridOverMemTable, TheFirstFooterRowCountsTheRecordsBesideTheNumbers)
{
    grid->SetFooterRowCount(2);
    PumpDBGrid();
    const int footer = grid->RowCount();
    // Inside the cell, away from its lines and edges.
    auto inside = [&](int ARow) {
        TRect r = grid->CellRect(0, ARow);
        InflateRect(r, -3, -3);
        return r;
    };
    EXPECT_EQ(InkIn(Painted(grid), inside(footer)), 0) << "no numbers, no count";
    grid->SetOptionsEh(grid->OptionsEh().Include(dghShowRecNo));
    const QImage img = Painted(grid);
    EXPECT_GT(InkIn(img, inside(footer)), 0);
    EXPECT_EQ(InkIn(img, inside(footer + 1)), 0) << "the second footer row";
}

}  // namespace

namespace {

// A footer cell is painted in its footer's colour and font.
TEST_F(DBGridOverMemTable, FooterCellsTakeTheirFootersColourAndFont)
{
    grid->SetFooterRowCount(1);
    TColumnEh* name = grid->Columns()->Items(1);
    name->Footer()->SetValueType(fvtStaticText);
    name->Footer()->SetValue(QStringLiteral("Итого"));
    name->Footer()->SetColor(clYellow);
    name->Footer()->Font()->SetColor(clRed);
    PumpDBGrid();
    const int col = grid->DataToRawColumn(1);
    const int footer = grid->RowCount();
    const QImage img = Painted(grid);
    EXPECT_EQ(CellPixel(img, grid, col, footer), Rgb(clYellow));
    EXPECT_GT(PixelsOf(img, grid->CellRect(col, footer), clRed), 0) << "the text in the footer's font colour";
    EXPECT_NE(CellPixel(img, grid, grid->DataToRawColumn(0), footer), Rgb(clYellow)) << "another column's";
}

}  // namespace

namespace {

// The strip of a cell's edit buttons takes the cell's colour wherever the buttons leave it
// bare: under buttons lower than the cell and in the columns beside them, raised, flat, and
// flat with a frame. Nothing painted there before shows through.
// A column that shows an image beside its text paints its current cell on the selection's
// colour, as the cells beside it do: the selection's light text stays readable.
TEST_F(DBGridOverMemTable, TheCurrentCellOfAColumnWithImagesKeepsTheSelectionsColour)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgAlwaysShowSelection});
    TColumnEh* name = grid->Columns()->Items(1);
    name->SetColor(clWindow);
    grid->SetCol(grid->DataToRawColumn(1));
    const TRect cell = grid->CellRect(grid->Col(), grid->Row());
    const uint32_t plain = CellPixel(Painted(grid), grid, grid->Col(), grid->Row());
    ASSERT_NE(plain, Rgb(clWindow)) << "the current cell is not highlighted";
    name->SetImageList(MakeSolidImageList(form.get(), Qt::red));
    name->SetShowImageAndText(true);
    name->SetNotInKeyListIndex(0);
    const QImage img = Painted(grid);
    EXPECT_EQ(CellPixel(img, grid, grid->Col(), grid->Row()), plain);
    // Around the image too.
    EXPECT_EQ(img.pixel(cell.Left + 1, cell.Bottom - 2) & 0xFFFFFF, plain);
}

// The cells' buttons take the new look at the first paint after the visual styles are switched
// on or off: the images kept of them are of the old look.
TEST_F(DBGridOverMemTable, CellButtonsTakeTheNewLookWhenTheStylesSwitch)
{
    const bool old = StyleServicesEnabled();
    auto restore = Finally([&] { SetStyleServicesEnabled(old); });
    TColumnEh* name = grid->Columns()->Items(1);
    name->SetAlwaysShowEditButton(true);
    name->EditButton()->SetVisible(true);
    SetStyleServicesEnabled(false);
    const QImage classic = Painted(grid);
    QImage looks[2];
    for (const bool themes : {true, false}) {
        SCOPED_TRACE(themes);
        SetStyleServicesEnabled(themes);
        looks[themes] = Painted(grid);
        ResetButtonsBitmapCache();
        EXPECT_EQ(looks[themes], Painted(grid)) << "as painted afresh";
    }
    EXPECT_NE(looks[true], classic);
    EXPECT_EQ(looks[false], classic);
}

TEST_F(DBGridOverMemTable, EditButtonsLeaveNothingOldInTheirStrip)
{
    TColumnEh* name = grid->Columns()->Items(1);
    name->SetAlwaysShowEditButton(true);
    name->EditButton()->SetVisible(true);
    name->EditButtons()->Add();
    grid->SetRowHeight(3 * grid->RowHeights(grid->TopDataOffset()));
    grid->SetCol(grid->DataToRawColumn(0));
    const TColor stale = TColor(0x00FF00FF);
    const int nc = (grid->Width() - grid->ClientWidth()) / 2;
    struct Case {
        const char* name;
        bool flat, frame;
    } cases[] = {{"raised", false, false}, {"flat", true, false}, {"flat with a frame", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetFlat(c.flat);
        grid->SetOptionsEh(c.frame ? grid->OptionsEh() | TDBGridEhOptions{dghData3D}
                                   : grid->OptionsEh() - TDBGridEhOptions{dghData3D});
        PumpDBGrid();
        TBitmap bmp(grid->Width(), grid->Height());
        bmp.Canvas()->Brush()->SetColor(stale);
        bmp.Canvas()->FillRect(TRect(0, 0, grid->Width(), grid->Height()));
        grid->PaintTo(bmp.Canvas(), -nc, -nc);
        const QImage img = bmp.Image().convertToFormat(QImage::Format_RGB32);
        for (int row = 0; row < 3; ++row) {
            const TRect cell = grid->CellRect(grid->DataToRawColumn(1), grid->TopDataOffset() + row);
            ASSERT_GT(cell.Height(), 2 * grid->InplaceEditorButtonHeight());
            EXPECT_EQ(PixelsOf(img, cell, stale), 0) << "row " << row;
        }
    }
}

}  // namespace

namespace {

// Under themes the indicator of the current row is a tenth darker than the other rows' (seen
// in a solid fill: a themed one shows the theme's face over the colour).
TEST_F(DBGridOverMemTable, UnderThemesTheCurrentRowsIndicatorIsDarker)
{
    const bool old = StyleServicesEnabled();
    auto restore = Finally([&] { SetStyleServicesEnabled(old); });
    grid->IndicatorParams()->SetColor(TColor(0x00C0E0F0));
    grid->IndicatorParams()->SetFillStyle(cfstSolidEh);
    table->First();
    for (const bool themes : {false, true}) {
        SCOPED_TRACE(themes);
        SetStyleServicesEnabled(themes);
        const QImage img = Painted(grid);
        const auto left = [&](int DataRow) {
            const TRect r = grid->CellRect(0, grid->TopDataOffset() + DataRow);
            return img.pixel(r.Left + 2, r.Bottom - 3) & 0xFFFFFF;
        };
        EXPECT_EQ(left(1), Rgb(TColor(0x00C0E0F0)));
        EXPECT_EQ(left(0), themes ? Rgb(BlendColorsPercent(TColor(0x00C0E0F0), clBlack, 10)) : left(1));
    }
}

}  // namespace

namespace {

// The indicator column's cells (corner, data rows, filter row, footer) are filled in the
// indicator's fill style: a gradient runs down each cell, a themed fill shows the theme's face
// where a plain fill would show the flat colour.
TEST_F(DBGridOverMemTable, IndicatorCellsShowTheIndicatorsFillStyle)
{
    const bool old = StyleServicesEnabled();
    auto restore = Finally([&] { SetStyleServicesEnabled(old); });
    auto* style = Create<TDBGridEhStyle>(form.get());
    style->SetGradientEnabledInClassicTheme(true);
    grid->SetStyle(style);
    const TColor flat = TColor(0x0000C000);
    grid->IndicatorParams()->SetColor(flat);
    grid->TitleParams()->SetColor(flat);
    grid->STFilter()->SetVisible(true);
    grid->SetFooterRowCount(1);
    table->First();
    struct Case {
        const char* name;
        bool themes;
        TGridCellFillStyleEh fill;
    } cases[] = {{"solid", false, cfstSolidEh}, {"gradient", false, cfstGradientEh}, {"themed", true, cfstThemedEh}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStyleServicesEnabled(c.themes);
        grid->IndicatorParams()->SetFillStyle(c.fill);
        grid->TitleParams()->SetFillStyle(c.fill);
        const QImage img = Painted(grid);
        const int footer = grid->RowCount();
        for (const int row : {0, grid->TopDataOffset() - 1, grid->TopDataOffset() + 1, footer}) {
            SCOPED_TRACE(row);
            const TRect r = grid->CellRect(0, row);
            ASSERT_GT(r.Height(), 8);
            // Down the middle of the cell, inside any frame.
            std::set<uint32_t> colours;
            int flatOnes = 0;
            for (int y = r.Top + 3; y < r.Bottom - 3; ++y) {
                const uint32_t p = img.pixel(r.Left + 4, y) & 0xFFFFFF;
                colours.insert(p);
                flatOnes += p == Rgb(flat);
            }
            if (c.fill == cfstSolidEh) {
                EXPECT_EQ(colours, std::set<uint32_t>{Rgb(flat)});
            } else if (c.fill == cfstGradientEh) {
                EXPECT_GE(colours.size(), 3u);
            } else {
                EXPECT_EQ(flatOnes, 0);
            }
        }
    }
}

}  // namespace

namespace {

// A gradient title fill runs down every title cell, a group caption over multi-line titles
// too; nothing of the title area is left unpainted.
TEST_F(DBGridOverMemTable, TitlesShowTheGradientFillStyle)
{
    auto* style = Create<TDBGridEhStyle>(form.get());
    style->SetGradientEnabledInClassicTheme(true);
    grid->SetStyle(style);
    TDBGridTitleParamsEh* tp = grid->TitleParams();
    tp->SetColor(TColor(0x0000C000));
    tp->SetFillStyle(cfstGradientEh);
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-line titles" : "single-line titles");
        tp->SetMultiTitle(multi);
        if (multi) {
            grid->Columns()->Items(1)->Title()->SetCaption(QStringLiteral("Документ|Имя"));
            grid->Columns()->Items(2)->Title()->SetCaption(QStringLiteral("Документ|Сумма"));
        }
        const QImage img = Painted(grid);
        const TRect r = grid->CellRect(grid->IndicatorOffset() + 1, 0);
        ASSERT_GT(r.Height(), 8);
        // Down the right side of the cell, clear of the caption and the lines; with multi-line
        // titles the upper part is the group's caption, over a line in the (black) line colour.
        std::set<uint32_t> upper, lower;
        int black = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y) {
            const uint32_t p = img.pixel(r.Right - 4, y) & 0xFFFFFF;
            black += p == 0;
            (y < (r.Top + r.Bottom) / 2 ? upper : lower).insert(p);
        }
        EXPECT_LE(black, multi ? 1 : 0) << "unpainted";
        EXPECT_GE(upper.size(), 2u);
        EXPECT_GE(lower.size(), 2u);
    }
}

}  // namespace
