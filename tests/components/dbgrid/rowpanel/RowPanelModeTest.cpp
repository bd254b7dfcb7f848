// Row panel mode switched on in a grid over a table: one panel cell per record, as wide and as
// high as the columns' places make it, the columns ordered by their places, and each column's
// title, data and footer painted at its place with the lines between the places.
#include "support/DBGridFixtures.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Themes.h"

#include <QImage>
#include <QWidget>

using namespace testsupport;

namespace {

class RowPanelMode : public DBGridOverMemTable {
public:
    TColumnEh* Col(const QString& FieldName) { return grid->FindFieldColumn(FieldName); }
    // Code and Name side by side on line 0, Sum under them on line 1, Kind over both lines.
    void PlaceColumns()
    {
        grid->Columns()->BeginUpdate();
        grid->Columns()->Clear();
        struct Spec {
            const char* field;
            int width, line, lines;
        };
        for (const Spec& s : {Spec{"Code", 50, 0, 1}, Spec{"Name", 80, 0, 1}, Spec{"Sum", 150, 1, 1},
                              Spec{"Kind", 40, 0, 2}}) {
            TColumnEh* c = grid->Columns()->Add();
            c->SetFieldName(QString::fromLatin1(s.field));
            c->SetWidth(s.width);
            c->SetInRowLinePos(s.line);
            c->SetInRowLineHeight(s.lines);
        }
        grid->Columns()->EndUpdate();
        PumpDBGrid();
    }
    void Activate()
    {
        grid->RowPanel()->SetActive(true);
        PumpDBGrid();
    }
    QStringList Order()
    {
        QStringList out;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            out << grid->Columns()->Items(i)->FieldName();
        return out;
    }
    int g() { return grid->GridLineWidth(); }
    int h() { return grid->InRowPanelLineHeight(); }
    QImage Painted()
    {
        PumpDBGrid();
        grid->Repaint();
        return grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static uint32_t Rgb(TColor c)
    {
        const uint32_t ref = ColorToRGB(c);
        return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    }
    static uint32_t Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
    static int Colours(const QImage& img, const TRect& r)
    {
        QSet<uint32_t> seen;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                seen.insert(Pixel(img, x, y));
        return int(seen.size());
    }
    // A column's data place in the panel cell of a grid row.
    TRect DataPlace(TColumnEh* c, int GridRow)
    {
        const TRect cell = grid->CellRect(grid->IndicatorOffset(), GridRow);
        const TColumnEhInRowPanelPlacement& p = c->InRowPanelPlacement();
        return TRect(cell.Left + p.DataCellLeft, cell.Top + p.Top, cell.Left + p.DataCellLeft + p.DataCellWidth,
                     cell.Top + p.Top + p.Height);
    }
};

}  // namespace

TEST_F(RowPanelMode, OneCellPerRecordSizedByThePlacesAndBackWhenSwitchedOff)
{
    PlaceColumns();
    const int offset = grid->IndicatorOffset();
    const int stdHeight = grid->RowHeights(grid->TopDataOffset());
    // What a data row adds to the standard height in this regime.
    const int rowExtra = stdHeight - grid->StdDefaultRowHeight();
    ASSERT_EQ(grid->ColCount(), offset + 4);
    Activate();

    EXPECT_EQ(grid->ColCount(), offset + 1);
    const int width = 150 + g() + 40;
    const int height = 2 * (g() + h()) - 1;
    EXPECT_EQ(grid->RowPanelMasterCellWidth(), width);
    EXPECT_EQ(grid->RowPanelMasterCellHeight(), height);
    // The cell, the title and every row carry their own line after the panel.
    EXPECT_EQ(grid->ColWidths(offset), width + g());
    EXPECT_EQ(grid->RowHeights(0), height + g());
    EXPECT_EQ(grid->StdDefaultRowHeight(), height + g());
    for (int r = grid->TopDataOffset(); r < grid->TopDataOffset() + 3; ++r)
        EXPECT_EQ(grid->RowHeights(r), height + g() + rowExtra) << r;
    // Left to right, then top to bottom.
    EXPECT_EQ(Order(), QStringList({"Code", "Sum", "Name", "Kind"}));

    // A wider column widens the panel at once.
    Col(QStringLiteral("Kind"))->SetWidth(70);
    PumpDBGrid();
    EXPECT_EQ(grid->ColWidths(offset), 150 + g() + 70 + g());

    grid->RowPanel()->SetActive(false);
    PumpDBGrid();
    EXPECT_EQ(grid->ColCount(), offset + 4);
    EXPECT_EQ(grid->ColWidths(offset + 3), 70 + g());
    EXPECT_EQ(grid->RowHeights(grid->TopDataOffset()), stdHeight);
}

// The editor asks with the height of the whole panel row: a one-line place must not wrap in it.
TEST_F(RowPanelMode, OnlyAPlaceOverMoreThanOneLineWrapsWhateverTheRowsHeight)
{
    PlaceColumns();
    Activate();
    const int rowHeight = grid->RowHeights(grid->TopDataOffset());
    TColumnEh* name = Col(QStringLiteral("Name"));
    TColumnEh* kind = Col(QStringLiteral("Kind"));
    EXPECT_FALSE(name->CurLineWordWrap(rowHeight));
    EXPECT_TRUE(kind->CurLineWordWrap(rowHeight));
    EXPECT_FALSE(Col(QStringLiteral("Sum"))->CurLineWordWrap(rowHeight)) << "a number does not wrap";
    kind->SetWordWrap(false);
    EXPECT_FALSE(kind->CurLineWordWrap(rowHeight));

    // Out of the panel the row's height decides again.
    grid->RowPanel()->SetActive(false);
    PumpDBGrid();
    EXPECT_TRUE(name->CurLineWordWrap(rowHeight));
    EXPECT_FALSE(name->CurLineWordWrap(grid->RowHeights(grid->TopDataOffset())));
}

TEST_F(RowPanelMode, EachRecordShowsItsValuesAtTheColumnsPlaces)
{
    PlaceColumns();
    Activate();
    table->Last();
    const int top = grid->TopDataOffset();
    const QImage img = Painted();
    // Sum sits on the second line: 10.5 and 20 show there, the third record's is empty.
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    EXPECT_GT(Colours(img, DataPlace(sum, top)), 1);
    EXPECT_GT(Colours(img, DataPlace(sum, top + 1)), 1);
    TRect empty = DataPlace(sum, top + 2);
    EXPECT_EQ(Colours(img, empty), 1);
    // Name "Альфа" is wider text than the code 1, in its own place right of Code.
    TColumnEh* name = Col(QStringLiteral("Name"));
    EXPECT_GT(Colours(img, DataPlace(name, top)), 1);
}

TEST_F(RowPanelMode, LinesBetweenPlacesArePalerInOtherRecords)
{
    PlaceColumns();
    Activate();
    const int top = grid->TopDataOffset();
    ASSERT_EQ(grid->Row(), top);
    const QImage img = Painted();
    TColumnEh* name = Col(QStringLiteral("Name"));
    const TColumnEhInRowPanelPlacement& p = name->InRowPanelPlacement();
    const TColor bright = grid->GridLineParams()->GetBrightColor();
    const TColor pale = BlendColorsPercent(bright, clWindow, 66);
    ASSERT_NE(Rgb(bright), Rgb(pale));
    // The line at Name's trailing edge, halfway down line 0, and the one under Code.
    for (int row : {top, top + 1}) {
        const TRect cell = grid->CellRect(grid->IndicatorOffset(), row);
        const uint32_t expected = Rgb(row == grid->Row() ? bright : pale);
        EXPECT_EQ(Pixel(img, cell.Left + p.Left + p.Width, cell.Top + p.Height / 2), expected) << row;
        EXPECT_EQ(Pixel(img, cell.Left + 10, cell.Top + h() + g() - 1), expected) << row;
    }
    // Titles keep the dark line colour.
    const TRect title = grid->CellRect(grid->IndicatorOffset(), 0);
    EXPECT_EQ(Pixel(img, title.Left + p.Left + p.Width, title.Top + p.Height / 2),
              Rgb(grid->GridLineParams()->GetDarkColor()));
}

TEST_F(RowPanelMode, APressPicksTheRecordAndTheColumnUnderIt)
{
    PlaceColumns();
    Activate();
    const int top = grid->TopDataOffset();
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    TColumnEh* kind = Col(QStringLiteral("Kind"));
    struct Case {
        int row;
        TColumnEh* column;
        int code;
    };
    for (const Case& c : {Case{top + 1, sum, 2}, Case{top + 2, kind, 3}, Case{top, sum, 1}}) {
        const TRect place = DataPlace(c.column, c.row);
        const int x = place.Left + 5, y = place.Top + 5;
        grid->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
        grid->Perform(WM_LBUTTONUP, 0, MAKELPARAM(WORD(x), WORD(y)));
        PumpDBGrid();
        EXPECT_EQ(table->FieldByName(QStringLiteral("Code"))->AsInteger(), c.code);
        EXPECT_EQ(grid->InRowPanelCol(), c.column->Index()) << c.code;
    }
}

// Tab by lines walks each line of the panel left to right, then the next line; Tab by columns
// keeps the placement order. Up and down stay over the place the moves started from.
TEST_F(RowPanelMode, NavigationBetweenPlacesFollowsTheirLines)
{
    PlaceColumns();
    Activate();
    TDBGridColumnsEh* cols = grid->Columns();
    TColumnEh* code = Col(QStringLiteral("Code"));
    TColumnEh* name = Col(QStringLiteral("Name"));
    TColumnEh* sum = Col(QStringLiteral("Sum"));
    TColumnEh* kind = Col(QStringLiteral("Kind"));
    ASSERT_EQ(Order(), QStringList({"Code", "Sum", "Name", "Kind"}));
    EXPECT_EQ(cols->GetNextTabColumn(code, true), sum) << "by columns";

    grid->RowPanel()->SetTabNavigationType(rpntLeftToRightPriorityEh);
    struct Step {
        TColumnEh* from;
        bool forward;
        TColumnEh* to;
    };
    for (const Step& s : {Step{code, true, name}, Step{name, true, kind}, Step{kind, true, sum}, Step{sum, true, sum},
                          Step{sum, false, kind}, Step{kind, false, name}, Step{code, false, code}})
        EXPECT_EQ(cols->GetNextTabColumn(s.from, s.forward), s.to)
            << s.from->FieldName().toStdString() << (s.forward ? " forward" : " back");
    EXPECT_EQ(cols->GetFirstTabColumn(), code);
    EXPECT_EQ(cols->GetLastTabColumn(), sum) << "the last place of the lowest line";
    name->SetReadOnly(true);
    EXPECT_EQ(cols->GetNextTabColumn(code, true), kind);
    EXPECT_EQ(cols->GetNextHorzColumn(code, true, false, false), name) << "not checking editability";

    EXPECT_EQ(cols->GetNextVertColumn(code, true), sum);
    EXPECT_EQ(cols->GetNextVertColumn(sum, false), code) << "the leftmost of the line above";
    EXPECT_EQ(cols->GetNextVertColumn(kind, true), kind) << "nothing under both lines";
    cols->SetUpDownBaseColumn(name);
    EXPECT_EQ(cols->GetNextVertColumn(sum, false), name);
    cols->SetUpDownBaseColumn(nullptr);
    EXPECT_EQ(cols->GetTopColumn(sum), code);
    EXPECT_EQ(cols->GetBottomColumn(name), sum);
}

// With fitted columns the panel fills the client width beside the indicator, and follows the
// grid's width; the places keep touching.
TEST_F(RowPanelMode, FittedColumnsFillTheClientWidth)
{
    PlaceColumns();
    Activate();
    grid->SetAutoFitColWidths(true);
    PumpDBGrid();
    auto room = [this] {
        return grid->HorzAxis()->GridClientLen() - grid->ColWidths(0) - (g() > 0 ? 1 : 0);
    };
    for (int width : {0, 420, 700}) {
        if (width)
            grid->SetBounds(grid->Left(), grid->Top(), width, grid->Height());
        PumpDBGrid();
        EXPECT_NEAR(grid->RowPanelMasterCellWidth() + g(), room(), 1) << width;
        EXPECT_EQ(grid->ColWidths(grid->IndicatorOffset()), grid->RowPanelMasterCellWidth() + g()) << width;
        const TColumnEhInRowPanelPlacement& code = Col(QStringLiteral("Code"))->InRowPanelPlacement();
        const TColumnEhInRowPanelPlacement& name = Col(QStringLiteral("Name"))->InRowPanelPlacement();
        EXPECT_EQ(code.Left + code.Width + g(), name.Left) << width;
    }
}

// Frozen columns have nothing to freeze in a panel that holds every column: the mode comes on
// over them either way round, shows the values, and gives them back when it goes off.
TEST_F(RowPanelMode, FrozenColumnsGiveWayToThePanel)
{
    PlaceColumns();
    const int offset = grid->IndicatorOffset();
    for (const bool frozenFirst : {true, false}) {
        SCOPED_TRACE(frozenFirst ? "frozen, then the panel" : "the panel, then frozen");
        if (frozenFirst) {
            grid->SetFrozenCols(1);
            PumpDBGrid();
            ASSERT_EQ(grid->FrozenColCount(), 1);
            Activate();
        } else {
            Activate();
            grid->SetFrozenCols(1);
            PumpDBGrid();
        }
        EXPECT_EQ(grid->ColCount(), offset + 1);
        EXPECT_EQ(grid->FixedColCount(), offset);
        EXPECT_EQ(grid->ColWidths(offset), grid->RowPanelMasterCellWidth() + g());
        const QImage img = Painted();
        EXPECT_GT(Colours(img, DataPlace(Col(QStringLiteral("Name")), grid->TopDataOffset())), 1);
        grid->RowPanel()->SetActive(false);
        PumpDBGrid();
        EXPECT_EQ(grid->ColCount(), offset + 4);
        EXPECT_EQ(grid->FrozenColCount(), 1);
        grid->SetFrozenCols(0);
        PumpDBGrid();
    }
}

// A fitted grid narrowed to almost nothing and widened again shows the widths it showed before,
// in the panel as out of it: each fit starts from the widths the columns are fitted from.
TEST_F(RowPanelMode, FittedWidthsComeBackAfterTheGridWasNarrowed)
{
    PlaceColumns();
    grid->SetAutoFitColWidths(true);
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel ? "row panel" : "cells");
        grid->RowPanel()->SetActive(panel);
        grid->SetBounds(grid->Left(), grid->Top(), 600, grid->Height());
        PumpDBGrid();
        auto widths = [this] {
            QList<int> out;
            for (int i = 0; i < grid->Columns()->Count(); ++i)
                out << grid->Columns()->Items(i)->Width();
            return out;
        };
        const QList<int> wide = widths();
        for (int narrow : {30, 120, 5}) {
            grid->SetBounds(grid->Left(), grid->Top(), narrow, grid->Height());
            PumpDBGrid();
            grid->SetBounds(grid->Left(), grid->Top(), 600, grid->Height());
            PumpDBGrid();
            EXPECT_EQ(widths(), wide) << narrow;
        }
    }
}

// A width given to a column of a fitted panel, as its sizing by the mouse gives it, changes its
// share: the next fit keeps it about as wide, and narrowing the grid does not undo it.
TEST_F(RowPanelMode, AWidthGivenToAFittedPlaceStays)
{
    PlaceColumns();
    Activate();
    grid->SetAutoFitColWidths(true);
    grid->SetBounds(grid->Left(), grid->Top(), 600, grid->Height());
    PumpDBGrid();
    TColumnEh* name = Col(QStringLiteral("Name"));
    const int given = name->Width() + 40;
    name->SetWidth(given);
    PumpDBGrid();
    const int fitted = name->Width();
    EXPECT_NEAR(fitted, given, 15);
    grid->SetBounds(grid->Left(), grid->Top(), 60, grid->Height());
    PumpDBGrid();
    grid->SetBounds(grid->Left(), grid->Top(), 600, grid->Height());
    PumpDBGrid();
    EXPECT_EQ(name->Width(), fitted);
}

namespace {

// Under themes the title of the panel's current column is a tenth darker than the others.
TEST_F(RowPanelMode, UnderThemesTheCurrentColumnsTitleIsDarker)
{
    const bool old = StyleServicesEnabled();
    auto restore = Finally([&] { SetStyleServicesEnabled(old); });
    PlaceColumns();
    Activate();
    const TColor title = TColor(0x00C0E0F0);
    grid->TitleParams()->SetFillStyle(cfstSolidEh);
    grid->ColumnDefValues()->Title()->SetColor(title);
    grid->SetSelectedIndex(Col(QStringLiteral("Name"))->Index());
    for (const bool themes : {false, true}) {
        SCOPED_TRACE(themes);
        SetStyleServicesEnabled(themes);
        const QImage img = Painted();
        const auto back = [&](const char* Field) {
            const TRect r = grid->RowPanelPlaceRect(Col(QString::fromLatin1(Field)), 0);
            return img.pixel(r.Left + 2, r.Bottom - 3) & 0xFFFFFF;
        };
        EXPECT_EQ(back("Code"), Rgb(title));
        EXPECT_EQ(back("Name"), themes ? Rgb(BlendColorsPercent(title, clBlack, 10)) : Rgb(title));
    }
}

}  // namespace
