// The lookup combo box and the mouse on a real X server: a press on the text of a list-style
// combo drops the list down and the next click closes it; a press dragged from the control
// onto an entry takes that entry on release and one released outside takes nothing; the wheel
// over the control scrolls the open list; the cursor over the text.
#include "LookupOnXServer.h"

using namespace testsupport;

namespace {

class ComboMouse : public LookupOnXServer {
protected:
    TDBLookupComboboxEh* combo = nullptr;

    void SetUp() override
    {
        LookupOnXServer::SetUp();
        if (IsSkipped())
            return;
        Fill(20);
        combo = Create<TDBLookupComboboxEh>(form.get());
        combo->SetParent(form.get());
        combo->SetBounds(10, 10, 200, 24);
        combo->SetKeyField(QStringLiteral("Code"));
        combo->SetListField(QStringLiteral("Name"));
        combo->SetListSource(listSource);
        ShowAndFocus(form.get(), combo);
        ASSERT_TRUE(combo->Focused());
    }
    TPoint TextPoint() { return TPoint(20, combo->ClientHeight() / 2); }
    void Click(TPoint P)
    {
        Press(combo, P);
        Release(combo, P);
    }
    // A move of the press held on the combo (the window system sends it there) to a point of
    // the open list.
    void DragOverList(TPoint P)
    {
        Send(combo, combo->DataList(), QEvent::MouseMove, P, Qt::NoButton, Qt::LeftButton);
    }
    void ReleaseOverList(TPoint P)
    {
        Send(combo, combo->DataList(), QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton);
    }
    int Key() { return combo->KeyValue().IsNull() ? 0 : combo->KeyValue().AsInteger(); }
};

TEST_F(ComboMouse, APressOnTheTextDropsTheListDownAndTheNextClickClosesIt)
{
    combo->SetKeyValue(Variant(3));
    Click(TextPoint());
    ASSERT_TRUE(combo->ListVisible()) << "the press opens the list";
    EXPECT_TRUE(combo->DataList()->Widget()->isVisible());
    EXPECT_TRUE(VarSameValue(combo->DataList()->KeyValue(), Variant(3))) << "the list opens on the key";
    Click(TextPoint());
    EXPECT_FALSE(combo->ListVisible()) << "the next click closes it";
    EXPECT_EQ(Key(), 3) << "closing by a click takes nothing";
    EXPECT_EQ(combo->Text(), QStringLiteral("Имя 3"));

    // In drop-down style the text is the user's: a press places the caret, no list.
    combo->SetStyle(csDropDownEh);
    Click(TextPoint());
    EXPECT_FALSE(combo->ListVisible());
}

TEST_F(ComboMouse, APressDraggedOntoAnEntryTakesItOnRelease)
{
    combo->SetKeyValue(Variant(3));
    Press(combo, TextPoint());
    ASSERT_TRUE(combo->ListVisible());
    TPopupDataGridEh* grid = combo->DataList();

    DragOverList(RowPoint(grid, 0));
    const int first = grid->KeyValue().AsInteger();
    DragOverList(RowPoint(grid, 2));
    const int chosen = grid->KeyValue().AsInteger();
    EXPECT_EQ(chosen, first + 2) << "the selection follows the held mouse";
    EXPECT_EQ(Key(), 3) << "nothing is taken before the release";

    ReleaseOverList(RowPoint(grid, 2));
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(Key(), chosen);
    EXPECT_EQ(combo->Text(), QStringLiteral("Имя %1").arg(chosen));
}

TEST_F(ComboMouse, APressDraggedThroughTheListAndReleasedOutsideTakesNothing)
{
    combo->SetKeyValue(Variant(3));
    Press(combo, TextPoint());
    ASSERT_TRUE(combo->ListVisible());
    TPopupDataGridEh* grid = combo->DataList();
    DragOverList(RowPoint(grid, 4));
    EXPECT_FALSE(VarSameValue(grid->KeyValue(), Variant(3)));

    const TPoint aside(grid->Width() + 40, RowPoint(grid, 1).Y);
    DragOverList(aside);
    ReleaseOverList(aside);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(Key(), 3);
    EXPECT_EQ(combo->Text(), QStringLiteral("Имя 3"));
}

TEST_F(ComboMouse, APressElsewhereOnTheFormClosesTheListTakingNothing)
{
    combo->SetKeyValue(Variant(3));
    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    Send(combo->DataList(), combo->DataList(), QEvent::MouseMove, RowPoint(combo->DataList(), 4), Qt::NoButton,
         Qt::NoButton);
    EXPECT_FALSE(VarSameValue(combo->DataList()->KeyValue(), Variant(3))) << "the selection follows the mouse";
    Press(form.get(), TPoint(300, 300));
    Release(form.get(), TPoint(300, 300));
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(Key(), 3);
    EXPECT_EQ(combo->Text(), QStringLiteral("Имя 3"));
}

TEST_F(ComboMouse, TheWheelOverTheControlScrollsTheOpenListAndKeepsTheKey)
{
    combo->SetKeyValue(Variant(1));
    combo->DropDown();
    ASSERT_TRUE(combo->ListVisible());
    TPopupDataGridEh* grid = combo->DataList();
    const int top = grid->TopRow();
    Wheel(combo, TextPoint(), -120);
    Wheel(combo, TextPoint(), -120);
    EXPECT_GT(grid->TopRow(), top) << "the open list scrolls";
    EXPECT_EQ(Key(), 1);
    EXPECT_TRUE(VarSameValue(grid->KeyValue(), Variant(1))) << "scrolling chooses nothing";
    EXPECT_TRUE(combo->ListVisible());

    // With the list closed the wheel steps through the entries.
    combo->CloseUp(false);
    Wheel(combo, TextPoint(), -120);
    EXPECT_EQ(Key(), 2);
}

TEST_F(ComboMouse, TheCursorOverTheTextIsAnArrowOnlyInListStyle)
{
    struct Case {
        TDBLookupComboboxEhStyle style;
        Qt::CursorShape shape;
    } cases[] = {{csDropDownListEh, Qt::ArrowCursor}, {csDropDownEh, Qt::IBeamCursor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        combo->SetStyle(c.style);
        Send(combo, combo, QEvent::MouseMove, TPoint(30, 5), Qt::NoButton, Qt::NoButton);
        Send(combo, combo, QEvent::MouseMove, TextPoint(), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(combo->Widget()->cursor().shape(), c.shape);
    }
}

}  // namespace

namespace {

TEST_F(ComboMouse, ARightButtonReleasedOnTheTextAsksForTheContextMenu)
{
    int asked = 0;
    TPoint askedAt;
    combo->OnContextPopup = [&](TObject*, TPoint At, bool& Handled) {
        ++asked;
        askedAt = At;
        Handled = true;
    };
    // the press lands where the user's would: on whatever widget shows the text there
    const TPoint at = TextPoint();
    QWidget* top = combo->Widget();
    QWidget* target = top->childAt(QPoint(at.X, at.Y));
    if (!target)
        target = top;
    const TPoint s = combo->ClientToScreen(at);
    const QPoint g(s.X, s.Y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(target->mapFromGlobal(g)), QPointF(g), Qt::RightButton,
                      type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
        WaitEvents(20);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedAt.X, at.X);
    EXPECT_EQ(askedAt.Y, at.Y);
    EXPECT_FALSE(combo->ListVisible()) << "the right button does not open the list";
}

}  // namespace
