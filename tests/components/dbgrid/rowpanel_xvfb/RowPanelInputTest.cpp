// Row panel mode on a real X server: presses on the places of the panels entering where the
// window system hands them over (the mouse suite's own pointer events are sent to the grid).
#include "support/GridOnXServer.h"
#include "support/ServerInput.h"
#include "support/ServerKeyboard.h"

using namespace testsupport;

namespace {

class RowPanelInput : public GridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Sum"), ftFloat}},
                 500, 260);
        for (int i = 1; i <= 4; ++i)
            table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(10.0 * i)});
        table->First();
        // Code and Name on the first line, Sum under them.
        Column(QStringLiteral("Sum"))->SetInRowLinePos(1);
        ShowAndFocus(form.get(), grid);
        grid->SetFocus();
        WaitEvents(50);
    }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // A real click in a column's place in a grid row, DX right of its middle.
    void ClickPlace(const QString& FieldName, int GridRow, int DX = 0)
    {
        const TRect r = grid->RowPanelPlaceRect(Column(FieldName), GridRow);
        ServerClick(grid->Widget(), QPoint((r.Left + r.Right) / 2 + DX, (r.Top + r.Bottom) / 2));
    }
};

// A press on a place of another record, or on another place of the current one, makes it
// current and is a click of the grid, as a press on another cell is out of the mode.
TEST_F(RowPanelInput, APressThatMakesAPlaceCurrentIsAClick)
{
    int clicks = 0;
    grid->OnClick = [&clicks](TObject*) { ++clicks; };
    grid->RowPanel()->SetActive(true);
    WaitEvents(30);
    const int top = grid->TopDataOffset();
    struct Step {
        const char* field;
        int row, code;
    };
    for (const Step& s : {Step{"Sum", 2, 3}, Step{"Sum", 1, 2}, Step{"Name", 1, 2}, Step{"Code", 3, 4}}) {
        const int before = clicks;
        ClickPlace(QString::fromLatin1(s.field), top + s.row);
        EXPECT_EQ(Code(), s.code) << s.field;
        EXPECT_EQ(SelectedField(), QString::fromLatin1(s.field));
        EXPECT_EQ(clicks, before + 1) << s.field << " " << s.row;
    }
    // The place that is current already (pressed away from the last press, which makes no
    // double click): nothing moves, nothing is clicked.
    const int before = clicks;
    ClickPlace(QStringLiteral("Code"), top + 3, -10);
    EXPECT_EQ(clicks, before);
}

}  // namespace

namespace {

// The cell editor in a row panel under the X server's keyboard, in either direction: Tab moves
// it from place to place, each time over the place with all its text selected, and what was
// typed into a place is in the record once Tab has left it.
TEST_F(RowPanelInput, TheEditorFollowsThePlacesAndWritesWhatWasTyped)
{
    TServerKeyboard keyboard;
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t tab = keyboard.KeyCodeOf(0xff09);
    grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs, dgAlwaysShowEditor});
    grid->RowPanel()->SetActive(true);
    const auto onPlace = [&](const char* FieldName) {
        TInplaceEdit* ed = grid->InplaceEditor();
        if (!ed || !grid->InplaceEditorVisible() || SelectedField() != QString::fromLatin1(FieldName))
            return false;
        const TRect place = grid->RowPanelPlaceRect(Column(QString::fromLatin1(FieldName)), grid->Row());
        return ed->Left() == place.Left && ed->Top() == place.Top && ed->Left() + ed->Width() == place.Right &&
               ed->Top() + ed->Height() == place.Bottom && ed->SelLength() == ed->Text().size() &&
               QApplication::focusWidget() == ed->Widget();
    };
    for (const auto& [mode, digit] : {std::pair{bdLeftToRight, '5'}, std::pair{bdRightToLeft, '7'}}) {
        SCOPED_TRACE(mode == bdLeftToRight ? "left to right" : "right to left");
        grid->SetBiDiMode(mode);
        table->First();
        SelectColumn(QStringLiteral("Code"));
        ASSERT_TRUE(WaitFor([&] { return onPlace("Code"); }));
        // Sum stands under Code, so it comes next.
        keyboard.Click(tab);
        ASSERT_TRUE(WaitFor([&] { return onPlace("Sum"); }));
        keyboard.Click(keyboard.KeyCodeOf(uint8_t(digit)));
        ASSERT_TRUE(WaitFor([&] { return grid->InplaceEditor()->Text() == QString(QChar(digit)); }));
        keyboard.Click(tab);
        EXPECT_TRUE(WaitFor([&] { return onPlace("Name"); }));
        EXPECT_EQ(table->FieldByName(QStringLiteral("Sum"))->AsString(), QString(QChar(digit)));
        EXPECT_EQ(Code(), 1);
        keyboard.Click(tab);
        EXPECT_TRUE(WaitFor([&] { return onPlace("Code") && Code() == 2; }));
        EXPECT_EQ(table->State(), dsBrowse);
    }
    table->First();
    EXPECT_EQ(table->FieldByName(QStringLiteral("Sum"))->AsString(), QStringLiteral("7"));
}

}  // namespace
