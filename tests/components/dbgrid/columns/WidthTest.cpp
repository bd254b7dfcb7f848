// The column's width model: default widths from the field, limits, and what reaches the grid.
#include "ColumnsFixtures.h"

#include <QMap>
#include <QSet>

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Streams.h"
#include "platform/winapi/WinGdi.h"

using namespace testsupport;

namespace {

// Turns a field's DisplayWidth (in characters) into the pixel width a bound column is expected to
// take. Each character counts as the width of "0" minus the font's overhang; one overhang and 4
// pixels of padding are then added once.
int ExpectedFieldWidth(TColumnEh* Column, int DisplayWidth)
{
    // The measurement uses the column's own font, so the expected value follows whatever font the
    // column has rather than a fixed number of pixels.
    TCanvas* canvas = MeasureCanvasEh(Column->Font());
    TTextMetric tm;
    GetTextMetrics(canvas->Handle(), tm);
    const int zero = canvas->TextWidth(QStringLiteral("0"));
    // Example: with "0" 7 pixels wide and no overhang, a DisplayWidth of 10 gives 10 * 7 + 0 + 4 =
    // 74.
    return DisplayWidth * (zero - tm.tmOverhang) + tm.tmOverhang + 4;
}

}  // namespace

// Three sources of a column's width with no own value set: the field's DisplayWidth, the grid's
// DefaultColWidth when no field matches, and 64 when the collection has no grid.
TEST_F(ColumnsOverMemTable, DefaultWidthFollowsFieldOrGrid)
{
    TColumnEh* name = Col("Name");
    name->Field()->SetDisplayWidth(10);
    EXPECT_EQ(name->Width(), ExpectedFieldWidth(name, 10));
    // A width derived from the field is not an assigned value, so it keeps following the field.
    EXPECT_FALSE(name->AssignedValues().Contains(cvWidth));

    TColumnEh* unbound = grid->Cols()->Add();
    unbound->SetFieldName(QStringLiteral("NoSuchField"));
    EXPECT_EQ(unbound->Width(), grid->DefaultColWidth());

    // A collection with a null owner, so the column has no grid default to fall back on.
    TDBGridColumnsEh loose(nullptr, TDBGridColumnEh::StaticClassInfo());
    EXPECT_EQ(static_cast<TColumnEh*>(Create<TDBGridColumnEh>(&loose))->Width(), 64);
}

// One parameter row. MinWidth and MaxWidth are set first, then Width, then LaterMaxWidth if
// non-zero; Expected is the width read back afterwards.
struct WidthCase {
    const char* Name;
    int MinWidth, MaxWidth;   // set before the width
    int Width;
    int LaterMaxWidth;        // 0: none
    int Expected;
};

class WidthLimits : public ColumnsOverMemTable, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthLimits, WidthIsKeptWithinLimits)
{
    // In "min_wins_over_max" a minimum of 120 over a maximum of 100 with a width of 150 reads back
    // 120, so the minimum is the last limit to apply.
    const WidthCase& c = GetParam();
    TColumnEh* col = Col("Sum");
    col->SetMinWidth(c.MinWidth);
    col->SetMaxWidth(c.MaxWidth);
    col->SetWidth(c.Width);
    if (c.LaterMaxWidth)
        col->SetMaxWidth(c.LaterMaxWidth);
    EXPECT_EQ(col->Width(), c.Expected);
    // ClampWidth gets the originally requested width. Without a later maximum it must match
    // Expected. With one it is min(Expected, Width): "max_lowered_later" gives min(50, 150) = 50.
    EXPECT_EQ(col->ClampWidth(c.Width), c.LaterMaxWidth ? std::min(c.Expected, c.Width) : c.Expected);
}

// The lambda names each instance after its case, so a failure report shows "below_min" and not an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, WidthLimits,
                         ::testing::Values(WidthCase{"plain", 0, 0, 150, 0, 150},
                                           WidthCase{"above_max", 0, 100, 150, 0, 100},
                                           WidthCase{"max_lowered_later", 0, 100, 150, 50, 50},
                                           WidthCase{"below_min", 80, 0, 10, 0, 80},
                                           WidthCase{"min_wins_over_max", 120, 100, 150, 0, 120}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A width of -1 leaves the stored width at 90 but still counts as one update of the grid's
// columns.
TEST_F(ColumnsOverMemTable, WidthMinusOneKeepsWidthButReportsChange)
{
    TColumnEh* col = Col("Sum");
    col->SetWidth(90);
    // Read just before the call, so only the update caused by SetWidth(-1) is counted.
    const int before = grid->CountingColumns()->Updates;
    col->SetWidth(-1);
    EXPECT_EQ(col->Width(), 90);
    EXPECT_EQ(grid->CountingColumns()->Updates, before + 1);
}

// A width is stored only when it is the column's own and differs from DefaultWidth. A width equal
// to the default is not kept as assigned.
TEST_F(ColumnsOverMemTable, WidthIsStoredOnlyWhenOwnAndDifferentFromDefault)
{
    TColumnEh* col = Col("Code");
    EXPECT_FALSE(col->IsWidthStored());
    col->SetWidth(col->DefaultWidth());   // equal to the default: no own width
    EXPECT_FALSE(col->AssignedValues().Contains(cvWidth));
    col->SetWidth(col->DefaultWidth() + 7);
    EXPECT_TRUE(col->IsWidthStored());
}

TEST_F(ColumnsOverMemTable, ChangedWidthReachesTheGridColumn)
{
    TColumnEh* col = Col("Name");
    // The raw grid column index can differ from the data column index, so ColWidths must be read
    // at the mapped position.
    const int raw = grid->DataToRawColumn(col->Index());
    ASSERT_LT(raw, grid->ColCount());
    // With dgColLines the grid column also carries the line: 133 with a 1-pixel line reads back as
    // 134.
    const int line = grid->Options().Contains(dgColLines) ? grid->GridLineWidth() : 0;
    col->SetWidth(133);
    EXPECT_EQ(grid->ColWidths(raw), 133 + line);
    col->SetVisible(false);
    // The zero width of a hidden column shows only after pending grid work has run.
    PumpDBGrid();
    EXPECT_EQ(grid->ColWidths(raw), 0);
}

// Assign copies the whole width model (width, both limits, AutoFitColWidth), HideDuplicates and
// the field binding onto an unbound new column.
TEST_F(ColumnsOverMemTable, AssignCopiesWidthModel)
{
    TColumnEh* src = Col("Sum");
    src->SetMaxWidth(200);
    src->SetMinWidth(30);
    src->SetWidth(150);
    src->SetAutoFitColWidth(false);
    src->SetHideDuplicates(true);
    TColumnEh* dst = grid->Cols()->Add();
    dst->Assign(src);
    EXPECT_EQ(dst->Width(), 150);
    EXPECT_EQ(dst->MaxWidth(), 200);
    EXPECT_EQ(dst->MinWidth(), 30);
    EXPECT_FALSE(dst->AutoFitColWidth());
    EXPECT_TRUE(dst->HideDuplicates());
    EXPECT_EQ(dst->FieldName(), QStringLiteral("Sum"));
}

// The copy takes the source's limits before its width: the target's own limits clamp nothing.
TEST_F(ColumnsOverMemTable, AssignedWidthIsTheSourcesWhateverLimitsTheTargetHad)
{
    TColumnEh* src = Col("Sum");
    src->SetWidth(77);
    TColumnEh* narrow = grid->Cols()->Add();
    narrow->SetMaxWidth(50);
    // The source's MaxWidth of 0 replaces the target's 50 before the width 77 is applied, so
    // nothing clamps it.
    narrow->Assign(src);
    EXPECT_EQ(narrow->Width(), 77);
    EXPECT_EQ(narrow->MaxWidth(), 0);
    TColumnEh* wide = grid->Cols()->Add();
    wide->SetMinWidth(120);
    wide->Assign(src);
    EXPECT_EQ(wide->Width(), 77);
    EXPECT_EQ(wide->MinWidth(), 0);
}

// A column assigned to itself stays as it was.
TEST_F(ColumnsOverMemTable, AColumnAssignedToItselfIsUnchanged)
{
    TColumnEh* col = Col("Sum");
    col->SetWidth(77);
    col->SetColor(clYellow);
    col->SetAlignment(taCenter);
    col->Title()->SetCaption(QStringLiteral("Сумма"));
    col->Footer()->SetValueType(fvtSum);
    // Assigning a column to itself must not clear any value before copying it back.
    col->Assign(col);
    EXPECT_EQ(col->Width(), 77);
    EXPECT_EQ(col->Color(), clYellow);
    EXPECT_EQ(col->Alignment(), taCenter);
    EXPECT_EQ(col->Title()->Caption(), QStringLiteral("Сумма"));
    EXPECT_EQ(col->Footer()->ValueType(), fvtSum);
}

// Word wrap raises the row height only under dghAutoFitRowHeight. Without that option, or without
// wrap, the standard height is returned.
TEST_F(ColumnsOverMemTable, RowHeightGrowsForWrappedTextOnlyWhenFittingRows)
{
    table->First();
    table->Edit();
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("один два три четыре"));
    table->Post();
    TColumnEh* col = Col("Name");
    // A 40-pixel column is narrow enough for the four words to break onto several lines.
    col->SetWidth(40);
    col->SetWordWrap(true);
    // Wrap alone, without the fitting option, still gives the standard height.
    const int standard = col->CalcRowHeight();
    EXPECT_GT(standard, 0);

    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    const int fitted = col->CalcRowHeight();
    EXPECT_GT(fitted, standard);
    col->SetWordWrap(false);
    EXPECT_EQ(col->CalcRowHeight(), standard);   // one line fits the standard height
}

// A fitted row asks every column's cell event; each sees its own grid column, not the current
// one, so an event that decides by the column gets the right answer.
TEST_F(ColumnsOverMemTable, CellEventsOfFittedRowsSeeTheirOwnColumn)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghAutoFitRowHeight});
    // The current column is Code, so if Name's event were given the current column instead of its
    // own, the sets would differ.
    grid->SetCol(grid->DataToRawColumn(Col("Code")->Index()));
    QMap<QString, QSet<int>> seen;
    for (const char* f : {"Code", "Name"}) {
        TColumnEh* c = Col(f);
        // Each handler captures its own column by value, so it files the column it saw under its
        // own field name.
        c->SetOnGetCellParams([&seen, c](TObject*, bool, TColCellParamsEh* Params) {
            seen[c->FieldName()] << Params->FCol;
        });
    }
    // Fitting every data row calls each column's cell event once or more per row.
    grid->UpdateAllDataRowHeights();
    for (const char* f : {"Code", "Name"}) {
        SCOPED_TRACE(f);
        // A one-element set: every call for the column reported the same column, its own raw one.
        EXPECT_EQ(seen.value(QString::fromLatin1(f)), QSet<int>{grid->DataToRawColumn(Col(f)->Index())});
    }
}

// A save and load through a binary stream. Clearing in between makes the loaded columns the only
// ones left.
TEST_F(ColumnsOverMemTable, ColumnSettingsSurviveStreaming)
{
    TColumnEh* col = Col("Sum");
    col->SetMaxWidth(300);
    col->SetWidth(123);
    col->SetAutoFitColWidth(false);
    col->SetHideDuplicates(true);
    col->Footer()->SetValueType(fvtStaticText);
    col->Footer()->SetValue(QStringLiteral("Итого"));
    // The main Footer and the Footers collection are kept apart. After loading, the test expects
    // UsedFooter(0) to return the added "second" item, with a count of 1.
    col->Footers()->Add()->SetValue(QStringLiteral("second"));
    TMemoryStream stream;
    grid->Cols()->SaveToStream(&stream);
    grid->Cols()->Clear();
    stream.SetPosition(0);
    grid->Cols()->LoadFromStream(&stream);

    TColumnEh* back = Col("Sum");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 123);
    EXPECT_EQ(back->MaxWidth(), 300);
    EXPECT_FALSE(back->AutoFitColWidth());
    EXPECT_TRUE(back->HideDuplicates());
    EXPECT_EQ(back->Footer()->Value(), QStringLiteral("Итого"));
    ASSERT_EQ(back->Footers()->Count(), 1);
    EXPECT_EQ(back->UsedFooter(0)->Value(), QStringLiteral("second"));
    // Code never had a width set, so loading must not turn its derived width into an assigned one.
    EXPECT_FALSE(Col("Code")->AssignedValues().Contains(cvWidth));
}
