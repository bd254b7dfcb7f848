// A block dragged over a grouped grid: what is painted as selected is what copy, paste and
// clearing take, record for record and in the order shown.
#include "ClipboardFixtures.h"

#include "components/dbgrid/DBGridEh_Grouping.h"
#include "support/GroupedGrid.h"

#include <algorithm>
#include <functional>

using namespace cliptest;

namespace {

class GroupedBlock : public EditGrid {
protected:
    // Table order: 1 A, 2 B, 3 A, 4 B; on screen: [A] 1 3 [B] 2 4.
    void SetUp() override
    {
        if (!SetUpGrid({{"Kind", ftString, 5}, {"Code", ftInteger}, {"Name", ftString, 20}, {"Sum", ftInteger}}))
            return;
        Reset();
        grid->SetOptions(grid->Options() | TDBGridOptions{dgConfirmDelete});
        GroupRowsBy(grid, grid->Columns()->Items(0));
        ShowFocused(grid);
    }
    TDataSet* DS() { return Table(grid); }
    void Reset()
    {
        grid->Selection()->Clear();
        DS()->DisableControls();
        while (!DS()->IsEmpty())
            DS()->Delete();
        const char* kinds[] = {"A", "B", "A", "B"};
        const char* names[] = {"Альфа", "Бета", "Гамма", "Дельта"};
        for (int i = 0; i < 4; ++i)
            DS()->AppendRecord({Variant(QString::fromLatin1(kinds[i])), Variant(i + 1),
                                Variant(QString::fromUtf8(names[i])), Variant(10 * (i + 1))});
        DS()->First();
        DS()->EnableControls();
        WaitEvents(20);
    }
    // The code of the record on each data row of the screen, 0 for a group row.
    std::vector<int> ScreenCodes()
    {
        std::vector<int> codes;
        TGridGroupDataTreeEh* tree = grid->DataGrouping()->GroupDataTree();
        for (int r = 0; r < tree->FlatVisibleCount(); ++r) {
            TGroupDataTreeNodeEh* node = tree->GetFlatVisibleItem(r);
            if (node->NodeType() != dntDataSetRecordEh) {
                codes.push_back(0);
                continue;
            }
            TInstantReadGuardEh read(grid->IntMemTable(), node->DataSetRecordViewNo());
            codes.push_back(DS()->FieldByName(QStringLiteral("Code"))->AsInteger());
        }
        return codes;
    }
    // The codes of the records whose Name cell is painted as selected, top to bottom: its
    // background differs from that of the Code cell beside it, which no block here takes.
    std::vector<int> PaintedCodes()
    {
        const QImage shot = grid->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const std::vector<int> codes = ScreenCodes();
        std::vector<int> painted;
        for (size_t r = 0; r < codes.size(); ++r) {
            if (codes[r] == 0)
                continue;
            const int row = grid->TopDataOffset() + int(r);
            // Blank parts of both: the names stand left, the codes right.
            const TRect name = grid->CellRect(grid->DataToRawColumn(2), row);
            const TRect code = grid->CellRect(grid->DataToRawColumn(1), row);
            const int y = (name.Top + name.Bottom) / 2;
            if (shot.pixel(name.Right - 4, y) != shot.pixel(code.Left + 4, y))
                painted.push_back(codes[r]);
        }
        return painted;
    }
    // The left button pressed on the Name cell of one row and dragged row by row, as a hand
    // does, to the Sum cell of another.
    void DragOver(int From, int To)
    {
        SendMouse(grid, QEvent::MouseButtonPress, CellPoint(grid, 2, From), Qt::LeftButton, Qt::LeftButton);
        const int step = To >= From ? 1 : -1;
        for (int r = From; r != To; r += step)
            SendMouse(grid, QEvent::MouseMove, CellPoint(grid, 2, r + step), Qt::NoButton, Qt::LeftButton);
        SendMouse(grid, QEvent::MouseMove, CellPoint(grid, 3, To), Qt::NoButton, Qt::LeftButton);
        SendMouse(grid, QEvent::MouseButtonRelease, CellPoint(grid, 3, To), Qt::LeftButton, Qt::NoButton);
    }
    // Codes of the records whose field matches, in table order.
    std::vector<int> CodesWhere(const std::function<bool(TDataSet*)>& Test)
    {
        std::vector<int> codes;
        const TBookmark at = DS()->GetBookmark();
        for (DS()->First(); !DS()->Eof(); DS()->Next())
            if (Test(DS()))
                codes.push_back(DS()->FieldByName(QStringLiteral("Code"))->AsInteger());
        DS()->GotoBookmark(at);
        return codes;
    }
    QString NameOf(int Code)
    {
        const TBookmark at = DS()->GetBookmark();
        QString name;
        for (DS()->First(); !DS()->Eof(); DS()->Next())
            if (DS()->FieldByName(QStringLiteral("Code"))->AsInteger() == Code)
                name = DS()->FieldByName(QStringLiteral("Name"))->AsString();
        DS()->GotoBookmark(at);
        return name;
    }
};

TEST_F(GroupedBlock, CopyPasteAndClearTakeTheRecordsPaintedAsSelectedInTheirOrder)
{
    ASSERT_EQ(ScreenCodes(), (std::vector<int>{0, 1, 3, 0, 2, 4}));
    const struct {
        int From, To;               // data rows on screen
        std::vector<int> Shown;     // the codes inside the block, top to bottom
    } cases[] = {
        {1, 2, {1, 3}},              // the two records of one group
        {2, 4, {3, 2}},              // across a group row, against the table's order
        {5, 1, {1, 3, 2, 4}},        // upwards over everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.From << " to " << c.To);
        Reset();
        FocusGrid(grid);
        DragOver(c.From, c.To);
        ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
        EXPECT_EQ(PaintedCodes(), c.Shown);

        Key(Qt::Key_C, Qt::ControlModifier);
        QStringList copied = SystemClipboard()->text().split(QStringLiteral("\r\n"));
        ASSERT_FALSE(copied.isEmpty());
        EXPECT_EQ(copied.takeFirst(), QStringLiteral("Name\tSum"));
        QStringList expected;
        for (int code : c.Shown)
            expected << NameOf(code) + u'\t' + QString::number(10 * code);
        EXPECT_EQ(copied.join(u'|').toStdString(), expected.join(u'|').toStdString());

        // Line i of the text goes to the i-th record shown; the others keep their names.
        QString text;
        for (size_t i = 0; i < c.Shown.size(); ++i)
            text += QStringLiteral("П%1\t%2\r\n").arg(i + 1).arg(100 + i);
        auto* data = new QMimeData;
        data->setText(text);
        SetSystemClipboard(data);
        Key(Qt::Key_V, Qt::ControlModifier);
        for (int code = 1; code <= 4; ++code) {
            const auto at = std::find(c.Shown.begin(), c.Shown.end(), code);
            const QString want = at == c.Shown.end() ? QString() : QStringLiteral("П%1").arg(at - c.Shown.begin() + 1);
            if (!want.isEmpty())
                EXPECT_EQ(NameOf(code).toStdString(), want.toStdString()) << "code " << code;
            else
                EXPECT_FALSE(NameOf(code).startsWith(u'П')) << "code " << code;
        }

        TDialogScript script;
        script.Then(mrOk);
        Key(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(script.Calls.size(), 1u);
        EXPECT_EQ(script.Calls[0].Text.toStdString(), "Очистить выделенные ячейки?");
        std::vector<int> cleared = CodesWhere([](TDataSet* D) { return D->FieldByName(QStringLiteral("Name"))->IsNull(); });
        std::vector<int> shown = c.Shown;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(cleared, shown);
    }
}

// A record left in edit that its post hides: the copy posts it before any format takes the rows.
TEST_F(GroupedBlock, ACopyOfEverythingPostsAnEditThatItsPostHidesFirst)
{
    DS()->SetFilter(QStringLiteral("Code < 100"));
    DS()->SetFiltered(true);
    WaitEvents(20);
    ASSERT_TRUE(DS()->Locate(QStringLiteral("Code"), Variant(1), {}));
    DS()->Edit();
    DS()->FieldByName(QStringLiteral("Code"))->SetAsInteger(101);
    CopyGridSelectionToClipboard(grid, true);
    EXPECT_EQ(DS()->State(), dsBrowse);
    EXPECT_EQ(SystemClipboard()->text().toStdString(),
              "Kind\tCode\tName\tSum\r\nA\t3\tГамма\t30\r\nB\t2\tБета\t20\r\nB\t4\tДельта\t40");
    EXPECT_EQ(ScreenCodes(), (std::vector<int>{0, 3, 0, 2, 4}));
}

}  // namespace
