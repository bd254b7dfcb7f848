// The drop-down data grid: the selection follows the mouse, a release accepts or refuses, the
// window keeps at least one row and moves its grip away from the owner; and a data grid column
// whose drop-down box has a list source drops it down and takes the row clicked.
#include "components/lookup/DBLookupGridsEh.h"

#include "components/axisgrid/DBAxisGridsEh_Grid.h"
#include "components/axisgrid/DBAxisGridsEh_Inplace.h"
#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "support/DBGridFixtures.h"
#include "support/WidgetInput.h"

#include <QMouseEvent>

using namespace testsupport;

namespace {

// A popup data grid over three records, with room for 5 rows. closeUps records the accept flag of
// each mouse close-up in order, and userChanges counts key changes made by the user.
class PopupGrid : public ::testing::Test {
public:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TDataSource* src = nullptr;
    TPopupDataGridEh* list = nullptr;
    std::vector<bool> closeUps;
    int userChanges = 0;

    void SetUp() override
    {
        form->SetBounds(0, 0, 400, 300);
        table = MakeDBGridTable(form.get());
        AddDBGridRow(table, 1, QStringLiteral("Альфа"), Variant(1.0), QStringLiteral("A"));
        AddDBGridRow(table, 2, QStringLiteral("Бета"), Variant(2.0), QStringLiteral("B"));
        AddDBGridRow(table, 3, QStringLiteral("Гамма"), Variant(3.0), QStringLiteral("C"));
        table->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(table);
        list = Create<TPopupDataGridEh>(form.get());
        list->SetKeyField(QStringLiteral("Code"));
        list->SetListField(QStringLiteral("Name"));
        list->SetListSource(src);
        list->SetBounds(50, 50, 200, 100);
        list->SetRowCount(5);
        list->OnMouseCloseUp = TDataListMouseCloseUpEventEh(this, &PopupGrid::CloseUp);
        list->OnUserKeyValueChange = TNotifyEvent(this, &PopupGrid::UserChange);
        list->HandleNeeded();
        list->SetVisible(true);
        PumpDBGrid();
    }
    void TearDown() override { form.reset(); }
    void CloseUp(TObject*, bool Accept) { closeUps.push_back(Accept); }
    void UserChange(TObject*) { ++userChanges; }
    // The middle of visible data row Index, with the title rows skipped by TopDataOffset.
    QPoint RowPoint(int Index)
    {
        const TRect r = list->CellRect(0, list->TopDataOffset() + Index);
        return QPoint(r.Left + 5, (r.Top + r.Bottom) / 2);
    }
    void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held)
    {
        QWidget* w = list->Widget();
        QMouseEvent e(Type, QPointF(At), w->mapToGlobal(QPointF(At)), Button, Held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        PumpDBGrid();
    }
};

// Moving over row 2 with no button held chooses record 3 and counts as one user change, but it
// does not close the list.
TEST_F(PopupGrid, TheSelectionFollowsTheMouseAndTheUserIsTold)
{
    list->SetKeyValue(Variant(1));
    EXPECT_EQ(userChanges, 0) << "a program's key is not the user's";
    Mouse(QEvent::MouseMove, RowPoint(2), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(VarSameValue(list->KeyValue(), Variant(3)));
    EXPECT_EQ(list->SelectedItem(), QStringLiteral("Гамма"));
    EXPECT_EQ(userChanges, 1);
    EXPECT_TRUE(closeUps.empty()) << "moving chooses, only a release closes";
}

// A press and release on row 1 accepts (true) and chooses key 2. A release 40 pixels past the
// right edge refuses (false). The widget never gets Qt focus, yet Focused reports true and
// CanFocus false.
TEST_F(PopupGrid, AReleaseOnARowAcceptsAndOneOutsideRefuses)
{
    Mouse(QEvent::MouseButtonPress, RowPoint(1), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, RowPoint(1), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(closeUps, std::vector<bool>{true});
    EXPECT_TRUE(VarSameValue(list->KeyValue(), Variant(2)));
    Mouse(QEvent::MouseButtonPress, RowPoint(0), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(list->Width() + 40, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(closeUps, (std::vector<bool>{true, false}));
    EXPECT_FALSE(list->Widget()->hasFocus()) << "a click never takes the focus";
    EXPECT_TRUE(list->Focused());
    EXPECT_FALSE(list->CanFocus());
}

// Bounds of 1×1 grow back to one row of height and at least two vertical scroll-bar widths, and
// RowCount becomes 1.
TEST_F(PopupGrid, TheWindowKeepsAtLeastOneRowAndTwoScrollBarsWide)
{
    list->SetBounds(list->Left(), list->Top(), 1, 1);
    EXPECT_EQ(list->ClientHeight(), list->DefaultRowHeight());
    EXPECT_GE(list->Width(), 2 * GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(list->RowCount(), 1);
}

TEST_F(PopupGrid, ThePlacementNoticeMovesTheGripAndADeferredLayoutDoesNot)
{
    // If the two messages had the same value, the deferred-layout check below would move the grip
    // and prove nothing.
    static_assert(UINT(WM_SIZEGRIPNOTIFY_EH) != UINT(WM_DEFERREDLAYOUT_EH));
    list->SetSizeGripPostion(sgpBottomRight);
    list->Perform(WM_DEFERREDLAYOUT_EH, WPARAM(sgcpToTop), 0);
    EXPECT_EQ(list->SizeGripPostion(), sgpBottomRight);
    struct Case {
        TSizeGripPosition from;
        TSizeGripChangePosition change;
        TSizeGripPosition to;
    } cases[] = {{sgpBottomRight, sgcpToTop, sgpTopRight},   {sgpBottomLeft, sgcpToTop, sgpTopLeft},
                 {sgpTopRight, sgcpToBottom, sgpBottomRight}, {sgpBottomRight, sgcpToLeft, sgpBottomLeft},
                 {sgpTopLeft, sgcpToRight, sgpTopRight},      {sgpTopRight, sgcpToTop, sgpTopRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.change));
        list->SetSizeGripPostion(c.from);
        list->Perform(WM_SIZEGRIPNOTIFY_EH, WPARAM(c.change), 0);
        EXPECT_EQ(list->SizeGripPostion(), c.to);
    }
}

// Right to left the list drops down aligned to its owner's right edge, so its grip goes to the
// bottom left, where the vertical bar ends: the bar reaches down to the grip, with no gap.
TEST_F(PopupGrid, RightToLeftTheGripAtTheBottomLeftMeetsTheVerticalBar)
{
    // Records 4 to 20 give 20 rows for a 5-row window, so the vertical bar shows; a 400-wide
    // column in the 200-wide window adds the horizontal bar.
    for (int i = 4; i <= 20; ++i)
        AddDBGridRow(table, i, QStringLiteral("Имя %1").arg(i), Variant(1.0), QStringLiteral("A"));
    table->First();
    list->SetBiDiMode(bdRightToLeft);
    list->Columns()->Items(0)->SetWidth(400);   // both bars show
    list->SetSizeGripPostion(sgpBottomRight);
    list->Perform(WM_SIZEGRIPNOTIFY_EH, WPARAM(sgcpToLeft), 0);
    PumpDBGrid();
    ASSERT_EQ(list->SizeGripPostion(), sgpBottomLeft);
    TControl* vert = list->VertScrollBarPanelControl();
    TControl* horz = list->HorzScrollBarPanelControl();
    ASSERT_GT(vert->Width(), 0);
    ASSERT_GT(horz->Height(), 0);
    TControl* grip = nullptr;
    // Of the child controls, only a visible grip panel that is always active counts as the grip.
    for (int i = 0; i < list->ControlCount(); ++i)
        if (auto* g = dynamic_cast<TSizeGripPanelEh*>(list->Controls(i)); g && g->Visible() &&
                                                                          g->GripActiveStatus() == gasAlwaysEh)
            grip = g;
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->Left(), 0);
    EXPECT_EQ(grip->Top() + grip->Height(), list->ClientHeight());
    EXPECT_EQ(vert->Left(), 0);
    EXPECT_EQ(vert->Top() + vert->Height(), grip->Top()) << "the vertical bar ends where the grip starts";
    // The horizontal bar starts at the grip's right edge and runs to the client width, so the bar
    // and grip share the bottom strip.
    EXPECT_EQ(horz->Left(), grip->Width());
    EXPECT_EQ(horz->Left() + horz->Width(), list->ClientWidth());
}

TEST_F(PopupGrid, ResizingMarksTheGridAsResizedByTheUser)
{
    list->SetSizeGripResized(false);
    // Three rows of extra height take the window from 5 rows to 8, and a resize made this way sets
    // SizeGripResized.
    list->SetBounds(list->Left(), list->Top(), list->Width() + 30, list->Height() + 3 * list->DefaultRowHeight());
    PumpDBGrid();
    EXPECT_TRUE(list->SizeGripResized());
    EXPECT_EQ(list->RowCount(), 8);
}

// ---- a data grid column's data list ----

class ColumnDataList : public DBGridOverMemTableOf<TDBGridEh> {
public:
    TMemTableEh* kinds = nullptr;
    void SetUp() override
    {
        DBGridOverMemTableOf<TDBGridEh>::SetUp();
        kinds = Create<TMemTableEh>(form.get());
        kinds->FieldDefs()->Add(QStringLiteral("Kind"), ftString, 5);
        kinds->FieldDefs()->Add(QStringLiteral("Caption"), ftString, 20);
        kinds->CreateDataSet();
        // Kinds A, B and C, each with a caption. The column's drop-down box lists Kind and
        // Caption, so the popup has two columns.
        for (auto k : {std::pair{"A", u"Аванс"}, std::pair{"B", u"Безнал"}, std::pair{"C", u"Касса"}})
            kinds->AppendRecord({Variant(QString::fromLatin1(k.first)), Variant(QString::fromUtf16(k.second))});
        auto* kindsSource = Create<TDataSource>(form.get());
        kindsSource->SetDataSet(kinds);
        TColumnEh* kind = grid->FindFieldColumn(QStringLiteral("Kind"));
        kind->DropDownBox()->SetListSource(kindsSource);
        kind->DropDownBox()->SetListFieldNames(QStringLiteral("Kind;Caption"));
        PumpDBGrid();
    }
    // Opens the first record's Kind cell in the editor and drops its list down.
    TDBAxisGridInplaceEdit* DropKindList()
    {
        table->First();
        grid->SetSelectedIndex(grid->FindFieldColumn(QStringLiteral("Kind"))->Index());
        grid->SetFocus();
        grid->SetEditorMode(true);
        grid->ShowEditor();
        PumpDBGrid();
        auto* editor = dynamic_cast<TDBAxisGridInplaceEdit*>(grid->InplaceEditor());
        if (editor) {
            editor->DropDown();
            PumpDBGrid();
        }
        return editor;
    }
};

TEST_F(ColumnDataList, TheColumnDropsDownItsListAndTakesTheRowClicked)
{
    TColumnEh* kind = grid->FindFieldColumn(QStringLiteral("Kind"));
    // The column makes its data list on request; its list control is a popup data grid named
    // "DataList".
    ILookupListGridEh* made = kind->DataList();
    ASSERT_NE(made, nullptr);
    auto* popup = dynamic_cast<TPopupDataGridEh*>(made->ListControl());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Name(), QStringLiteral("DataList"));

    auto* editor = DropKindList();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(popup->Visible());
    EXPECT_EQ(popup->KeyField(), QStringLiteral("Kind"));
    EXPECT_EQ(popup->Columns()->Count(), 2);

    // Visible data row 2 is kind C, and a press and release there closes the popup and puts "C" in
    // the editor.
    const TRect r = popup->CellRect(0, popup->TopDataOffset() + 2);
    const QPoint at(r.Left + 5, (r.Top + r.Bottom) / 2);
    QWidget* w = popup->Widget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    PumpDBGrid();
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(editor->Text(), QStringLiteral("C"));
    // UpdateData moves the editor's text into the record, so the field reads "C" only after this
    // call.
    grid->DataLink()->UpdateData();
    EXPECT_EQ(table->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("C"));
}

// The list shows its sort markers in the owning grid's marker style: the titles read it from
// the list's own title parameters.
TEST_F(ColumnDataList, TheDroppedListTakesTheGridsSortMarkerStyle)
{
    grid->TitleParams()->SetSortMarkerStyle(smstSolidEh);
    TColumnEh* kind = grid->FindFieldColumn(QStringLiteral("Kind"));
    auto* popup = dynamic_cast<TPopupDataGridEh*>(kind->DataList()->ListControl());
    ASSERT_NE(popup, nullptr);
    // Before the drop-down the popup has a different style, so the later check shows it was taken
    // from the grid when the list dropped.
    ASSERT_NE(popup->TitleParams()->SortMarkerStyle(), smstSolidEh);

    auto* editor = DropKindList();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(popup->Visible());
    EXPECT_EQ(popup->TitleParams()->SortMarkerStyle(), smstSolidEh);
    // The list is closed without accepting, so the test ends with the popup shut and the record
    // unchanged.
    editor->CloseUp(false);
}

}  // namespace
