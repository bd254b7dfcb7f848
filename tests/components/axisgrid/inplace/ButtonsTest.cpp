// The editor's buttons and keys: spin buttons step the value, Ctrl+Enter and shortcuts act as
// button clicks, wrapped text keeps Up and Down, the image follows the text, the MRU list.
#include "InplaceFixture.h"

namespace {

// Every test below runs twice, once per data kind listed in the instantiation at the end. Each
// reads its results from the goods dataset, the grid's click counter or the editor.
class ButtonsTest : public InplaceTest {
protected:
    // Takes the first control in the editor's buttons box; the spin and ellipsis tests treat it as
    // the bar's own button.
    TEditButtonControlEh* MainButton(TDBAxisGridInplaceEdit* e)
    {
        return e->ButtonsBox()->BtnCtlList().at(0).EditButtonControl;
    }
    // A press on the upper or lower half of a spin button.
    void Spin(TDBAxisGridInplaceEdit* e, bool Up)
    {
        TEditButtonControlEh* b = MainButton(e);
        // Aims at the horizontal middle, one pixel inside the top edge for Up or two inside the
        // bottom edge for Down, so a button 20 high is hit at y 1 or y 18.
        Click(b, b->Width() / 2, Up ? 1 : b->Height() - 2);
    }
    TStringList strings;
};

}  // namespace

TEST_P(ButtonsTest, SpinButtonsStepANumberByTheIncrement)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    Bar(1)->SetButtonStyle(cbsUpDown);
    Bar(1)->SetIncrement(2);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), esUpDown);
    ASSERT_TRUE(MainButton(e)->Visible());
    // Qty starts at 5, so Up with increment 2 gives 7, and the two Downs below give 5 and then 3;
    // each step reaches the field without an explicit post.
    Spin(e, true);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Qty"))->AsInteger(), 7);
    Spin(e, false);
    Spin(e, false);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Qty"))->AsInteger(), 3);
}

TEST_P(ButtonsTest, SpinFirstWritesTheTypedTextThenSteps)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    Bar(1)->SetButtonStyle(cbsUpDown);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    // The typed 40 replaces the selected 5 and is written before the step, so Up with the default
    // increment gives 41, not 6.
    Type(e, QStringLiteral("40"));
    Spin(e, true);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Qty"))->AsInteger(), 41);
}

TEST_P(ButtonsTest, UpOnAListBarMovesToThePreviousItem)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Kind")});
    // The list order is Metal, Wood, Stone, and the record starts on Metal, index 0.
    for (const char* s : {"Metal", "Wood", "Stone"})
        Bar(1)->PickList()->Add(QString::fromLatin1(s));
    Bar(1)->SetButtonStyle(cbsUpDown);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(goods->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("Metal"));
    Spin(e, true);   // before the first item: the last one
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("Stone"));
    // Down from Stone, the last item, wraps to the first item again.
    Spin(e, false);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Kind"))->AsString(), QStringLiteral("Metal"));
}

TEST_P(ButtonsTest, SpinOnAReadOnlyBarChangesNothing)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    Bar(1)->SetButtonStyle(cbsUpDown);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    // Read-only is switched on after the editor is open, so the check happens at click time, not
    // when the editor is made.
    Bar(1)->SetReadOnly(true);
    // Calls the spin handler directly, bypassing the mouse; the value stays 5 and the dataset
    // never leaves browse state.
    e->UpDownClick(e, true);
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Qty"))->AsInteger(), 5);
    EXPECT_EQ(goods->State(), dsBrowse);
}

TEST_P(ButtonsTest, CtrlEnterOnAnEllipsisCellClicksTheButtonAndAddsNoLineBreak)
{
    MakeGrid({QStringLiteral("Name")});
    Bar(0)->SetButtonStyle(cbsEllipsis);
    int clicks = 0;
    Bar(0)->OnEditButtonClick = TButtonClickEventEh([&](TObject*, bool& Handled) {
        ++clicks;
        Handled = true;
    });
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), esEllipsis);
    const QString before = e->Text();
    // Ctrl+Return carries a line-feed character; neither it nor a line break may reach the text.
    Press(e, Qt::Key_Return, Qt::ControlModifier, QString(QChar(10)));
    EXPECT_EQ(grid->GridButtonClicks, 1);
    EXPECT_EQ(e->Text(), before);
    // A mouse click on the button fires the grid's event and then the bar's.
    Click(e->ButtonsBox()->BtnCtlList().at(0).EditButtonControl, 3, 3);
    EXPECT_EQ(grid->GridButtonClicks, 2);
    // The bar's handler has counted only this mouse click, so the earlier Ctrl+Enter reached the
    // grid's event but not the bar's.
    EXPECT_EQ(clicks, 1);
}

TEST_P(ButtonsTest, CtrlEnterInASingleLinePlainCellAddsNoLineBreak)
{
    MakeGrid({QStringLiteral("Name")});
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    ASSERT_FALSE(e->WordWrap());
    const QString before = e->Text();
    // Without word wrap or a button, Ctrl+Return is swallowed: no text change and no click.
    Press(e, Qt::Key_Return, Qt::ControlModifier, QString(QChar(10)));
    EXPECT_EQ(e->Text(), before);
    EXPECT_EQ(grid->GridButtonClicks, 0);
}

TEST_P(ButtonsTest, ShortcutOfAnExtraButtonClicksItAndIsNotTyped)
{
    MakeGrid({QStringLiteral("Name")});
    auto* extra = Bar(0)->EditButtons()->Add();
    extra->SetVisible(true);
    // The shortcut value the test pairs with the Ctrl+E press below.
    extra->SetShortCut(TShortCut(0x4000 | 'E'));
    int clicks = 0;
    extra->SetOnClick(TButtonClickEventEh([&](TObject*, bool& Handled) {
        ++clicks;
        Handled = true;
    }));
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    const QString before = e->Text();
    // The press carries the control character that Ctrl+E yields; the shortcut consumes it before
    // it can be typed.
    Press(e, Qt::Key_E, Qt::ControlModifier, QString(QChar(5)));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(e->Text(), before);
    // Other keys still type.
    e->SelectAll();
    Type(e, QStringLiteral("e"));
    EXPECT_EQ(e->Text(), QStringLiteral("e"));
    EXPECT_EQ(clicks, 1);
}

TEST_P(ButtonsTest, ImageFollowsTheTextAndAnUnknownTextShowsTheNotInListImage)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Kind")});
    auto* images = Create<TImageList>(&owner);
    images->SetWidth(16);
    images->SetHeight(16);
    for (const char* s : {"Metal", "Wood"})
        Bar(1)->PickList()->Add(QString::fromLatin1(s));
    Bar(1)->SetImageList(images);
    Bar(1)->SetShowImageAndText(true);
    // Index 5 is shown whenever the text matches no pick-list item.
    Bar(1)->SetNotInKeyListIndex(5);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    // Kind is Metal, the pick list's first item, so image 0.
    EXPECT_EQ(e->ImageIndex(), 0);
    e->SelectAll();
    // "Wo" is a prefix of Wood, index 1; the x added next makes "Wox", which matches nothing,
    // giving 5.
    Type(e, QStringLiteral("Wo"));
    EXPECT_EQ(e->ImageIndex(), 1);
    Type(e, QStringLiteral("x"));
    EXPECT_EQ(e->ImageIndex(), 5);
    // The text starts after the image.
    TRect r;
    e->GetEditTextRect(r);
    // The left edge is expected at 24: a 3-pixel margin, the 16-pixel image, then 5 more.
    EXPECT_EQ(r.Left, 3 + 16 + 5);
}

// A number's image is the one the cell shows, before and after the user types.
TEST_P(ButtonsTest, NumberImageStaysTheCellsWhileTyping)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Price")});
    auto* images = Create<TImageList>(&owner);
    images->SetWidth(16);
    images->SetHeight(16);
    Bar(1)->SetImageList(images);
    Bar(1)->SetShowImageAndText(true);
    // Posting before the editor opens makes the cell, and so the editor, start from 2.6.
    goods->Edit();
    goods->FieldByName(QStringLiteral("Price"))->SetAsFloat(2.6);
    goods->Post();
    const int cellImage = Bar(1)->GetImageIndex();
    ASSERT_EQ(cellImage, 3);
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ImageIndex(), cellImage);
    // Typing changes the text but not the image, which stays the cell's index 3.
    Type(e, QStringLiteral("1"));
    EXPECT_EQ(e->ImageIndex(), cellImage);
}

TEST_P(ButtonsTest, WrappedTextKeepsUpAndDownInsideUnlessTheGridAlwaysShowsTheEditor)
{
    MakeGrid({QStringLiteral("Name")});
    // A 60-pixel row leaves room for several wrapped lines.
    grid->SetRowHeights(0, 60);
    Bar(0)->SetWordWrap(true);
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->WordWrap());
    e->SetText(QStringLiteral("one\ntwo\nthree"));
    // Offset 5 is the w in "two": column 1 of the second line. Up keeps the column, landing at
    // offset 1 on the first line.
    e->SetSelStart(5);   // on the middle line
    e->SetSelLength(0);
    Press(e, Qt::Key_Up);
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_TRUE(e->Visible());
    Press(e, Qt::Key_Up);   // first line, editor not always shown: still inside
    // Up on the first line neither closes the editor nor leaves editor mode.
    EXPECT_EQ(grid->InplaceEditor(), e);
    EXPECT_TRUE(grid->EditorMode());
}

TEST_P(ButtonsTest, BackspaceInAnEmptyCellOpensTheMRUListAndTypingRefiltersIt)
{
    MakeGrid({QStringLiteral("Name")});
    TMRUListEh* mru = Bar(0)->MRUList();
    mru->SetActive(true);
    mru->Items()->Add(QStringLiteral("Гвоздь"));
    mru->Items()->Add(QStringLiteral("Брус"));
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->MRUList(), mru);
    e->SelectAll();
    // Backspace over the full selection empties the text.
    Press(e, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    ASSERT_EQ(e->Text(), QString());
    EXPECT_FALSE(mru->DroppedDown());   // emptying the text is not asking for the list
    // A second Backspace, now on empty text, drops the list down.
    Press(e, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    EXPECT_TRUE(mru->DroppedDown());
    // Typing narrows the list to the texts that begin with it; no match closes it.
    Type(e, QStringLiteral("б"));
    EXPECT_TRUE(mru->DroppedDown());
    Type(e, QStringLiteral("ы"));
    EXPECT_FALSE(mru->DroppedDown());
    // Escape closes an open list and keeps the text.
    e->SelectAll();
    // The same two Backspaces as above empty the text and reopen the list before Escape is tried.
    Press(e, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    Press(e, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    ASSERT_TRUE(mru->DroppedDown());
    Press(e, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_TRUE(e->Visible());
}

// Typing on refilters the open list: the chosen text stays chosen, or none is once it is gone.
TEST_P(ButtonsTest, TheMRUItemChosenStaysChosenWhileTypingRefiltersTheList)
{
    MakeGrid({QStringLiteral("Name")});
    TMRUListEh* mru = Bar(0)->MRUList();
    mru->SetActive(true);
    for (const char* s : {"Мб1", "Ма2", "Мб3", "Ма4"})
        mru->Items()->Add(QString::fromUtf8(s));
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    // "м" is a case-insensitive prefix of all four items, so the list opens with four rows.
    Type(e, QStringLiteral("м"));
    ASSERT_TRUE(mru->DroppedDown());
    // The cast assumes the editor's list control is a TMRUListboxEh.
    auto* list = static_cast<TMRUListboxEh*>(e->GetMRUListControl());
    auto chosen = [&] {
        const int i = list->ItemIndex();
        // Returns an empty string when nothing is chosen or the index is out of range.
        return i >= 0 && i < list->Items()->Count() ? list->Items()->Strings(i) : QString();
    };
    list->SetItemIndex(1);
    ASSERT_EQ(chosen(), QStringLiteral("Ма2"));
    // "ма" keeps only Ма2 and Ма4; Ма2 stays chosen even though its row index may change.
    Type(e, QStringLiteral("а"));
    ASSERT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(chosen(), QStringLiteral("Ма2"));
    // "ма4" leaves only Ма4, and with Ма2 gone, nothing is chosen.
    Type(e, QStringLiteral("4"));
    ASSERT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(list->ItemIndex(), -1);
    // With no row chosen, Return closes the list and keeps the typed text as typed, in lower case.
    Press(e, Qt::Key_Return, Qt::NoModifier, QString(QChar(13)));
    EXPECT_FALSE(mru->DroppedDown());
    EXPECT_EQ(e->Text(), QStringLiteral("ма4"));
}

TEST_P(ButtonsTest, MRUItemsFilterByTheirBeginningWithCaseByTheList)
{
    MakeGrid({QStringLiteral("Name")});
    TMRUListEh* mru = Bar(0)->MRUList();
    TDBAxisGridInplaceEdit* e = EditBar(0);
    ASSERT_NE(e, nullptr);
    e->SetText(QStringLiteral("гв"));
    bool accept = false;
    // "Гвоздь" begins with "гв" when case is ignored, so it is accepted; "Брус" is not.
    e->FilterMRUItem(QStringLiteral("Гвоздь"), accept);
    EXPECT_TRUE(accept);
    e->FilterMRUItem(QStringLiteral("Брус"), accept);
    EXPECT_FALSE(accept);
    mru->SetCaseSensitive(true);
    // Once the list is case-sensitive, "гв" no longer matches "Гвоздь".
    e->FilterMRUItem(QStringLiteral("Гвоздь"), accept);
    EXPECT_FALSE(accept);
    // The list's own filter has the last word, and hears the bar.
    TObject* sender = nullptr;
    // This handler overrides the prefix test; its sender is the bar, not the editor or the list.
    mru->OnFilterItem = TFilterMRUItemEventEh([&](TObject* Sender, bool& Accept) {
        sender = Sender;
        Accept = true;
    });
    e->FilterMRUItem(QStringLiteral("Брус"), accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(sender, Bar(0));
}

// DataKindName gives each data kind's run its readable name.
INSTANTIATE_TEST_SUITE_P(Data, ButtonsTest, ::testing::Values(TDataKind::MemTable, TDataKind::Query), DataKindName);
