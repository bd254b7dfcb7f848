// The grid's tool tips on a real X server: the mouse moves over
// titles, cells and footers as the user's would, and the hint manager decides what shows.
#include "support/GridOnXServer.h"

#include "platform/vcl/HintWindow.h"

using namespace testsupport;

namespace {

const QString kLongName = QStringLiteral("Общество с ограниченной ответственностью «Северный ветер»");

class GridHintsOnXServer : public GridOnXServer {
protected:
    THintManager* hints = nullptr;

    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        Application->ShowHint = true;
        Application->HintPause = 500;
        hints = Application->HintManager();
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 80}}, 400, 240);
        for (int i = 1; i <= 40; ++i)
            table->AppendRecord({Variant(i), Variant(i == 1 ? kLongName : QStringLiteral("ООО %1").arg(i))});
        table->First();
        grid->SetShowHint(true);
        grid->SetFooterRowCount(1);
        Column(QStringLiteral("Code"))->SetWidth(60);
        Column(QStringLiteral("Name"))->SetWidth(90);
        ShowAndFocus(form.get(), grid);
    }
    void TearDown() override
    {
        if (Application)
            Application->CancelHint();
        GridOnXServer::TearDown();
    }
    // A point near the left of the cell, inside its text.
    TPoint CellPoint(int ACol, int ARow)
    {
        const TRect r = grid->CellRect(ACol, ARow);
        return TPoint(r.Left + 8, (r.Top + r.Bottom) / 2);
    }
    // The text the hint window shows now, empty when none shows.
    QString ShownHint()
    {
        if (!hints->HintShowing())
            return QString();
        return hints->Window()->Caption();
    }
    // Moves away and back so the hint manager asks afresh.
    QString HintAt(TPoint P, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        Application->CancelHint();
        MouseMove(P, Mods);
        hints->ShowTimerExpired();
        return ShownHint();
    }
};

TEST_F(GridHintsOnXServer, TextsThatDoNotFitShowWholeAtOnceOthersShowNothing)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    TColumnEh* code = Column(QStringLiteral("Code"));
    name->SetToolTips(true);
    code->SetToolTips(true);
    name->Title()->SetCaption(QStringLiteral("Наименование контрагента полностью"));
    name->Title()->SetToolTips(true);
    code->Title()->SetToolTips(true);
    name->Footer()->SetValueType(fvtStaticText);
    name->Footer()->SetValue(QStringLiteral("Итого по всем контрагентам за период"));
    name->Footer()->SetToolTips(true);
    code->Footer()->SetValueType(fvtStaticText);
    code->Footer()->SetValue(QStringLiteral("1"));
    code->Footer()->SetToolTips(true);
    grid->LayoutChanged();
    WaitEvents(50);

    const int top = grid->TopDataOffset();
    const int footerRow = grid->RowCount();
    struct Case {
        const char* where;
        int col;
        int row;
        QString expected;
    };
    const Case cases[] = {
        {"long data cell", RawCol("Name"), top, kLongName},
        {"short data cell", RawCol("Code"), top, QString()},
        {"long title", RawCol("Name"), 0, QStringLiteral("Наименование контрагента полностью")},
        {"short title", RawCol("Code"), 0, QString()},
        {"long footer", RawCol("Name"), footerRow, QStringLiteral("Итого по всем контрагентам за период")},
        {"short footer", RawCol("Code"), footerRow, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MouseMove(CellPoint(c.col, c.row));
        // Tool tips of texts that do not fit come without the pause.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(ShownHint(), c.expected);
            EXPECT_TRUE(hints->Window()->InheritsFrom(TGridToolTipsWindowEh::StaticClassInfo()));
        }
        EXPECT_EQ(HintAt(CellPoint(c.col, c.row)), c.expected);
    }
}

TEST_F(GridHintsOnXServer, TitleHintWinsOverCaptionAndCtrlSuppressesToolTips)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    name->SetToolTips(true);
    name->Title()->SetCaption(QStringLiteral("Наименование контрагента полностью"));
    name->Title()->SetToolTips(true);
    name->Title()->SetHint(QStringLiteral("Контрагент|Полное наименование из справочника"));
    grid->LayoutChanged();
    WaitEvents(50);

    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), 0)), QStringLiteral("Контрагент"));
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), grid->TopDataOffset()), Qt::ControlModifier), QString());
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), grid->TopDataOffset())), kLongName);
}

// A caption that fits its title shows no tool tip until the filter button inside the title
// takes part of its room.
TEST_F(GridHintsOnXServer, AFilterButtonInTheTitleNarrowsTheCaptionsRoom)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    const QString caption = QStringLiteral("Контрагент");
    name->Title()->SetCaption(caption);
    name->Title()->SetToolTips(true);
    name->SetWidth(MeasureCanvasEh(name->Title()->Font())->TextWidth(caption) + 10);
    grid->LayoutChanged();
    WaitEvents(50);
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), 0)), QString());

    grid->STFilter()->SetVisible(true);
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    WaitEvents(50);
    ASSERT_GT(name->Title()->GetFilterButtonAreaWidth(), 10);
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), 0)), caption);
    // Under the titles the filter row leaves the title's room alone.
    grid->STFilter()->SetLocation(stflUnderTitleFilterEh);
    WaitEvents(50);
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), 0)), QString());
}

TEST_F(GridHintsOnXServer, DataHintEventsFireGridFirstAndCanReplaceTheText)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    name->SetToolTips(true);
    QStringList order;
    grid->OnDataHintShow = [&](TCustomDBGridEh*, TPoint, TGridCoord, TPoint, TColumnEh*, TDBGridEhDataHintParams&,
                               bool&) { order << "grid"; };
    name->OnDataHintShow = [&](TCustomDBGridEh*, TPoint, TGridCoord, TPoint, TColumnEh* Column,
                               TDBGridEhDataHintParams& Params, bool& Processed) {
        order << "column";
        Params.HintStr = QStringLiteral("ИНН ") + Column->Field()->AsString().left(3);
        Processed = true;
    };
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), grid->TopDataOffset() + 1)), QStringLiteral("ИНН ООО"));
    EXPECT_EQ(order, QStringList({"grid", "column"}));
    // The hint read the hovered row without moving the table.
    EXPECT_EQ(table->RecNo(), 1);
}

}  // namespace

namespace {

// The first column's cell grows by the row detail expander and the group indent, its text keeps
// the column's width: a text too wide for that still shows in a tool tip.
TEST_F(GridHintsOnXServer, TheFirstColumnsTextRoomExcludesTheExpanderAndTheGroupIndent)
{
    TColumnEh* code = Column(QStringLiteral("Code"));
    TColumnEh* name = Column(QStringLiteral("Name"));
    code->SetVisible(false);
    name->SetToolTips(true);
    const QString text = QStringLiteral("ООО 2");
    name->SetWidth(MeasureCanvasEh(name->Font())->TextWidth(text));
    WaitEvents(30);
    int row = grid->TopDataOffset() + 1;
    auto inText = [&] {
        const TRect r = grid->CellRect(RawCol("Name"), row);
        return TPoint(r.Right - 4, (r.Top + r.Bottom) / 2);
    };
    ASSERT_EQ(HintAt(inText()), text) << "the text does not fit its column";

    grid->RowDetailPanel()->SetActive(true);
    WaitEvents(30);
    EXPECT_EQ(HintAt(inText()), text) << "beside the expander";

    grid->RowDetailPanel()->SetActive(false);
    GroupOpenBy(QStringLiteral("Code"));
    WaitEvents(30);
    ASSERT_GE(grid->ExtraFirstColumnWidth(), 18);
    // Every code is a group of one: group 1, record 1, group 2, record 2.
    row = grid->TopDataOffset() + 3;
    EXPECT_EQ(HintAt(inText()), text) << "after the group indent";
}

// In a row panel the place under the mouse decides the hint: Code and Name share the panel's
// line, and only Name shows its long text.
TEST_F(GridHintsOnXServer, InARowPanelThePlaceUnderTheMouseDecidesTheHint)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    TColumnEh* code = Column(QStringLiteral("Code"));
    name->SetToolTips(true);
    name->Title()->SetCaption(QStringLiteral("Наименование контрагента полностью"));
    name->Title()->SetToolTips(true);
    grid->RowPanel()->SetActive(true);
    WaitEvents(50);
    const int top = grid->TopDataOffset();
    const auto placePoint = [this](TColumnEh* C, int ARow) {
        const TRect r = grid->RowPanelPlaceRect(C, ARow);
        return TPoint(r.Left + 8, (r.Top + r.Bottom) / 2);
    };
    EXPECT_EQ(HintAt(placePoint(name, top)), kLongName);
    EXPECT_EQ(HintAt(placePoint(code, top)), QString());
    EXPECT_EQ(HintAt(placePoint(name, 0)), QStringLiteral("Наименование контрагента полностью"));
    EXPECT_EQ(HintAt(placePoint(code, 0)), QString());
}

}  // namespace

namespace {

// The whole data's group footer row: a total too wide for its narrow cell shows whole in a tool
// tip, a cell without a total shows none.
TEST_F(GridHintsOnXServer, AGroupFooterTotalThatDoesNotFitShowsWhole)
{
    TDBGridEhDataGroupsEh* groups = grid->DataGrouping();
    TGridDataGroupFooterEh* footer = groups->Footers()->Add();
    footer->SetVisible(true);
    GroupOpenBy(QStringLiteral("Name"));
    TColumnEh* code = Column(QStringLiteral("Code"));
    TGridDataGroupFooterColumnItemEh* item =
        footer->ColumnItems()->Items(footer->ColumnItems()->ItemIndexByColumn(code));
    item->SetValueType(gfvSumEh);
    item->SetDisplayFormat(QStringLiteral("#,##0.00 руб."));
    code->SetWidth(40);
    WaitEvents(50);
    ASSERT_EQ(grid->DataGroupFooterRowCount(), 1);
    const int row = grid->RowCount();
    EXPECT_EQ(HintAt(CellPoint(RawCol("Code"), row)), item->ConvertToDisplayText(Variant(820)));
    EXPECT_EQ(HintAt(CellPoint(RawCol("Name"), row)), QString());
}

}  // namespace

namespace {

// Right to left every tool tip shows as it does left to right, its window mirrored over the
// cell (the right edge where the left one stood) where the cell's texts are mirrored: a
// number column keeps its places.
TEST_F(GridHintsOnXServer, RightToLeftToolTipsShowMirroredOverTheirCells)
{
    TColumnEh* name = Column(QStringLiteral("Name"));
    TColumnEh* code = Column(QStringLiteral("Code"));
    name->SetToolTips(true);
    name->Title()->SetCaption(QStringLiteral("Наименование контрагента полностью"));
    name->Title()->SetToolTips(true);
    code->Title()->SetCaption(QStringLiteral("Код контрагента полностью"));
    code->Title()->SetToolTips(true);
    for (TColumnEh* c : {name, code}) {
        c->Footer()->SetValueType(fvtStaticText);
        c->Footer()->SetValue(QStringLiteral("Итого по всем контрагентам за период"));
        c->Footer()->SetToolTips(true);
    }
    grid->LayoutChanged();
    WaitEvents(50);
    const struct {
        const char* where;
        const char* field;
        int row;
        QString expected;
        bool mirrored;
    } cases[] = {
        {"data cell", "Name", grid->TopDataOffset(), kLongName, true},
        {"title", "Name", 0, name->Title()->Caption(), true},
        {"footer", "Name", grid->RowCount(), name->Footer()->Value(), true},
        {"title of a number column", "Code", 0, code->Title()->Caption(), false},
    };
    // The hint window's distances from the cell's left and right edges.
    const auto place = [&](const QString& Field, int Row, QString& Shown) {
        const TRect r = grid->CellRect(RawCol(Field), Row);
        Shown = HintAt(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        const TPoint at = grid->ScreenToClient(TPoint(hints->Window()->Left(), hints->Window()->Top()));
        return std::pair{at.X - r.Left, r.Right - (at.X + hints->Window()->Width())};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        grid->SetBiDiMode(bdLeftToRight);
        WaitEvents(30);
        QString shown;
        const auto ltr = place(QString::fromLatin1(c.field), c.row, shown);
        ASSERT_EQ(shown, c.expected);
        grid->SetBiDiMode(bdRightToLeft);
        WaitEvents(30);
        const auto rtl = place(QString::fromLatin1(c.field), c.row, shown);
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(rtl.first, c.mirrored ? ltr.second : ltr.first);
        EXPECT_EQ(rtl.second, c.mirrored ? ltr.first : ltr.second);
    }
}

}  // namespace
