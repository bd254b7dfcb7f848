// The lookup combo box's drop-down settings on a real X server: the size the user gives the
// list with its grip, the width and the side it opens on (mirrored right to left), the special
// row, the columns, and the list filtered as the user types.
#include "support/ScreenPictures.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Mask.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

using namespace testsupport;

namespace {

// Keys go where the window system sends them: to the focused widget; the key's handling is over
// when this returns.
void SendKey(int QtKey, const QString& Text = QString(), Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, QtKey, Mods, Text);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Mods, Text);
    QApplication::sendEvent(focus, &release);
}

void Press(int QtKey, const QString& Text = QString(), Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    SendKey(QtKey, Text, Mods);
    WaitEvents(30);
}

// Sends each character with the key code of its upper-case form and the character itself as the
// text, then waits after it. For "о'" that is the code of "О" with text "о", then the apostrophe's
// own code with text "'".
void TypeText(const QString& Text)
{
    // Each character gets its own Press, so the 30 ms wait runs between characters and each filter
    // step settles before the next key.
    for (QChar c : Text)
        Press(c.toUpper().unicode(), QString(c));
}

// A left-button drag on W from Start to End (W's coordinates when the drag starts), moved in a
// few steps; W may move while it is dragged (a grip follows the corner it sizes).
void Drag(QWidget* W, QPointF Start, QPointF End)
{
    // Both ends are mapped to screen positions once, before anything moves. The path therefore
    // stays fixed on screen while W follows the drag, and each event's local position is mapped
    // back from the screen one.
    const QPointF from = W->mapToGlobal(Start), to = W->mapToGlobal(End);
    QMouseEvent press(QEvent::MouseButtonPress, Start, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    WaitEvents(20);
    // Three equal steps: from x=5 to x=125 the moves land at 45, 85 and 125, so the last move is
    // the end point itself.
    for (int step = 1; step <= 3; ++step) {
        const QPointF g = from + (to - from) * step / 3;
        // No button changes during a move, but the left button stays in the held-buttons argument;
        // that is what makes the move part of a drag.
        QMouseEvent move(QEvent::MouseMove, W->mapFromGlobal(g), g, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(W, &move);
        WaitEvents(20);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, W->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(W, &release);
    // A longer wait after the release gives the resize and column refitting time to finish before
    // the caller checks sizes.
    WaitEvents(100);
}

// The visible columns' widths with their lines.
int ColumnsSpan(TPopupDataGridEh* Grid)
{
    // A line width is added after every column only when the grid draws column lines. Columns of
    // 100 and 50 with 1-pixel lines give 152.
    const int line = Grid->Options().Contains(dgColLines) ? Grid->GridLineWidth() : 0;
    int sum = 0;
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
        sum += Grid->Columns()->Items(i)->Width() + line;
    return sum;
}

// Each test gets a fresh form holding a 20-row lookup list and a combo bound to it by id and name.
// The combo has the focus, so keys sent to the focused widget reach it.
class LookupComboDropDown : public ::testing::Test {
public:
    std::unique_ptr<TForm> form;
    TMemTableEh* list = nullptr;
    TDataSource* listSource = nullptr;
    TDBLookupComboboxEh* combo = nullptr;
    TLookupComboboxDropDownBoxEh* box = nullptr;
    TEdit* other = nullptr;

    // Five fixed records (ids 10 to 50, in name order) come first. Extra more follow with ids from
    // 100 and a two-digit zero-padded suffix, so i=3 gives id 103 and suffix 03. The cursor is
    // left on the first record.
    TMemTableEh* MakeList(int Extra)
    {
        auto* t = Create<TMemTableEh>(form.get());
        t->FieldDefs()->Add(QStringLiteral("idPredpr"), ftInteger);
        t->FieldDefs()->Add(QStringLiteral("NamePredprShort"), ftString, 60);
        t->CreateDataSet();
        for (auto [id, name] : std::initializer_list<std::pair<int, const char*>>{
                 {10, "Абв"}, {20, "Альфа-Торг"}, {30, "Беларусбанк"}, {40, "ЗАО Вега"}, {50, "О'Нил и сыновья"}})
            t->AppendRecord({Variant(id), Variant(QString::fromUtf8(name))});
        for (int i = 0; i < Extra; ++i)
            t->AppendRecord({Variant(100 + i), Variant(QStringLiteral("Юг %1").arg(i, 2, 10, QChar('0')))});
        t->First();
        return t;
    }

    void SetUp() override
    {
        // Every test needs a real display; without one the test is skipped rather than failed.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        // Fifteen extra rows make 20 in all, more than the seven rows the list shows by default,
        // so the list has rows to scroll.
        list = MakeList(15);
        listSource = Create<TDataSource>(form.get());
        listSource->SetDataSet(list);
        form->SetBounds(300, 100, 500, 300);
        combo = Create<TDBLookupComboboxEh>(form.get());
        combo->SetParent(form.get());
        combo->SetBounds(150, 10, 200, 22);
        combo->SetKeyField(QStringLiteral("idPredpr"));
        combo->SetListField(QStringLiteral("NamePredprShort"));
        combo->SetListSource(listSource);
        // Holds the combo's drop-down settings; the tests change these and read back what the list
        // kept after it closed.
        box = combo->DropDownBox();
        // The combo must be shown and focused before any test starts, because SendKey asserts that
        // a focused widget exists.
        ShowAndFocus(form.get(), combo);
    }

    // The box's own source filtered as the user types: a copy of the list that only the focused
    // control uses, from the next time it takes the focus (given here, from an edit beside it).
    TMemTableEh* FilteredOwnSource()
    {
        // Holds only the five fixed records, which is why the filter tests expect a count of 5
        // once no filter is set.
        TMemTableEh* own = MakeList(0);
        auto* source = Create<TDataSource>(form.get());
        source->SetDataSet(own);
        box->SetListSource(source);
        box->SetListSourceAutoFilter(true);
        other = Create<TEdit>(form.get());
        other->SetParent(form.get());
        other->SetBounds(10, 100, 100, 22);
        // Focus goes to the edit and back, each move awaited, because the box's own source only
        // takes effect the next time the combo gains focus.
        other->SetFocus();
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == other->Widget(); }));
        combo->SetFocus();
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == combo->Widget(); }));
        return own;
    }

    TPopupDataGridEh* Open()
    {
        // Alt+Down opens the list. A null result means the list did not appear, so every caller
        // asserts it is not null before using the grid.
        Press(Qt::Key_Down, QString(), Qt::AltModifier);
        WaitEvents(150);
        return combo->ListVisible() ? combo->DataList() : nullptr;
    }
    TRect ComboRect()
    {
        TRect r;
        // Returned in screen coordinates, the same space as the grid's BoundsRect that the side
        // and width tests compare it with.
        GetControlScreenRect(combo, r);
        return r;
    }
};

TEST_F(LookupComboDropDown, TheSizeGivenWithTheGripOpensTheListNextTime)
{
    box->SetSizable(true);
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    // With no size given, the list shows seven rows and is as wide as the combo.
    EXPECT_EQ(grid->RowCount(), 7);
    EXPECT_EQ(grid->Width(), combo->Width());
    // Opened and closed without a drag: nothing is kept.
    Press(Qt::Key_Escape);
    // Closing without a drag leaves the box at its defaults: 7 rows, and a width of 0, which means
    // the control's width.
    EXPECT_EQ(box->Rows(), 7);
    EXPECT_EQ(box->Width(), 0);

    grid = Open();
    ASSERT_NE(grid, nullptr);
    // The grip is the separate size grip when it exists and is visible; otherwise it is the corner
    // panel between the scroll bars.
    TSizeGripPanelEh* grip = grid->ExtraSizeGripControl() && grid->ExtraSizeGripControl()->Visible()
                                 ? grid->ExtraSizeGripControl()
                                 : grid->CornerScrollBarPanelControl();
    ASSERT_TRUE(grip && grip->Visible());
    // data rows without row lines
    const int rowHeight = grid->DefaultRowHeight();
    QWidget* w = grip->Widget();
    const QPointF start(grip->Width() / 2, grip->Height() / 2);
    // The drag ends 80 pixels right and two pixels past three whole rows down, so the list grows
    // by three rows: 7 + 3 = 10.
    const QPointF end = start + QPointF(80, 3 * rowHeight + 2);
    // One press, one move and one release with no waits between them. The release is mapped from
    // the fixed screen end point because the grip has moved with the corner by then.
    QMouseEvent press(QEvent::MouseButtonPress, start, w->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    const QPointF globalEnd = w->mapToGlobal(end);
    QMouseEvent move(QEvent::MouseMove, end, globalEnd, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, w->mapFromGlobal(globalEnd), globalEnd, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    WaitEvents(100);
    EXPECT_EQ(grid->Width(), combo->Width() + 80);
    EXPECT_EQ(grid->RowCount(), 10);
    ASSERT_TRUE(combo->ListVisible()) << "the drag on the grip keeps the list open";
    Press(Qt::Key_Escape);
    // Closing with Escape stores the dragged size in the box: 10 rows and the combo's width plus
    // 80.
    EXPECT_EQ(box->Rows(), 10);
    EXPECT_EQ(box->Width(), combo->Width() + 80);

    // Reopening uses the stored size rather than the defaults.
    grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->Width(), combo->Width() + 80);
    Press(Qt::Key_Escape);
}

TEST_F(LookupComboDropDown, WidthAndSideOfTheList)
{
    enum Edge { Left, Right, Centre };
    struct Case {
        const char* what;
        int width;
        TDropDownAlign align;
        bool rtl;
        // Each case opens the list and closes it with Escape, so the next case's settings apply to
        // a freshly opened list.
        int expectedWidth;   // 0: the control's
        Edge edge;
    } cases[] = {
        {"own width, left", 320, daLeft, false, 320, Left},
        {"own width, right", 320, daRight, false, 320, Right},
        {"own width, centre", 320, daCenter, false, 320, Centre},
        {"right to left mirrors left", 320, daLeft, true, 320, Right},
        {"right to left mirrors right", 320, daRight, true, 320, Left},
        {"no width", 0, daLeft, false, 0, Left},
        {"narrower than the control", 90, daRight, false, 0, Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box->SetWidth(c.width);
        box->SetAlign(c.align);
        // Right to left swaps the side: daLeft lines the list up with the combo's right edge, and
        // daRight with its left edge.
        combo->SetBiDiMode(c.rtl ? bdRightToLeft : bdLeftToRight);
        TPopupDataGridEh* grid = Open();
        ASSERT_NE(grid, nullptr);
        const TRect r = ComboRect();
        const TRect g = grid->BoundsRect();
        EXPECT_EQ(g.Width(), c.expectedWidth ? c.expectedWidth : combo->Width());
        // In every case the list opens directly under the combo.
        EXPECT_EQ(g.Top, r.Bottom);
        switch (c.edge) {
        case Left: EXPECT_EQ(g.Left, r.Left); break;
        case Right: EXPECT_EQ(g.Right, r.Right); break;
        // Centred means the overhang is split evenly: a 320-wide list under a 200-wide combo
        // starts 60 pixels left of it.
        case Centre: EXPECT_EQ(g.Left, r.Left - (g.Width() - r.Width()) / 2); break;
        }
        Press(Qt::Key_Escape);
    }
}

TEST_F(LookupComboDropDown, WidthMinusOneIsTheColumnsWidthButNotNarrowerThanTheControl)
{
    // A width of -1 sizes the list by its columns. Auto-fitting is turned off so the columns keep
    // their own widths and are not squeezed to the combo's.
    box->SetWidth(-1);
    box->SetAutoFitColWidths(false);
    struct Case {
        const char* listField;
        bool wider;
    } cases[] = {{"NamePredprShort;idPredpr", true}, {"idPredpr", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listField);
        combo->SetListField(QString::fromLatin1(c.listField));
        TPopupDataGridEh* grid = Open();
        ASSERT_NE(grid, nullptr);
        // Two columns need more room than the combo, so the list is wider and its client area is
        // exactly the columns' fitting width. One id column needs less, so the list stays at the
        // combo's width.
        if (c.wider) {
            EXPECT_GT(grid->Width(), combo->Width());
            EXPECT_EQ(grid->ClientWidth(), grid->GetColumnsWidthToFit());
        } else {
            EXPECT_EQ(grid->Width(), combo->Width());
        }
        Press(Qt::Key_Escape);
    }
}

TEST_F(LookupComboDropDown, TheSpecialRowStandsForItsKey)
{
    // The special row stands for key -1 and shows its own text instead of a record's name.
    TSpecRowEh* spec = box->SpecRow();
    spec->SetCellsText(QStringLiteral("Все предприятия"));
    spec->SetValue(Variant(-1));
    spec->SetVisible(true);
    struct Case {
        Variant key;
        bool showIfNotInList;
        const char* text;
    } cases[] = {
        {Variant(-1), true, "Все предприятия"},
        {Variant(999), true, "Все предприятия"},
        {Variant(999), false, ""},
        {Variant(30), true, "Беларусбанк"},
    };
    // The four cases, in order: the special key shows the row's text. A key not in the list (999)
    // also shows it while ShowIfNotInKeyList is on, and shows nothing once it is off. A key found
    // in the list (30) shows that record's name.
    for (const Case& c : cases) {
        spec->SetShowIfNotInKeyList(c.showIfNotInList);
        combo->SetKeyValue(c.key);
        EXPECT_EQ(combo->Text(), QString::fromUtf8(c.text)) << c.key.AsInteger();
    }
    spec->SetShowIfNotInKeyList(true);
    // a change of the list by others keeps the special row's text
    combo->SetKeyValue(Variant(-1));
    // A record added to the lookup list while the key is -1 must not replace the special row's
    // text.
    list->AppendRecord({Variant(60), Variant(QStringLiteral("Новое"))});
    EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));

    // In the list it is the first row: Up from the first record takes it, Enter chooses it.
    combo->SetKeyValue(Variant(10));
    // Key 10 is the first record, so a single Up moves from it onto the special row above.
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->SpecRowVisible());
    Press(Qt::Key_Up);
    EXPECT_TRUE(grid->SpecRowSelected());
    Press(Qt::Key_Return);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(combo->KeyValue().AsInteger(), -1);
    EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));

    // Its shortcut (Alt+Del) chooses it without the list.
    combo->SetKeyValue(Variant(20));
    // Alt+Del picks the special row with the list closed, and its whole text ends up selected.
    Press(Qt::Key_Delete, QString(), Qt::AltModifier);
    EXPECT_EQ(combo->KeyValue().AsInteger(), -1);
    EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));
    EXPECT_EQ(combo->SelText(), combo->Text());
}

TEST_F(LookupComboDropDown, ColumnsOfTheList)
{
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    box->SetShowTitles(true);
    TGridAxisBarsEh* columns = box->Columns();
    ASSERT_NE(columns, nullptr);
    // The box's columns put the id first, the reverse of the ListField order, and the open grid
    // follows the columns rather than ListField.
    columns->Add()->SetFieldName(QStringLiteral("idPredpr"));
    columns->Add()->SetFieldName(QStringLiteral("NamePredprShort"));
    combo->SetKeyValue(Variant(10));
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    EXPECT_EQ(grid->Columns()->Items(0)->FieldName(), QStringLiteral("idPredpr"));
    EXPECT_TRUE(grid->ShowTitles());
    // the titles take a row of the height; seven data rows still show
    EXPECT_EQ(grid->VisibleDataRowCount(), 7);
    // Down moves from key 10 to the next record, 20, and Return chooses it.
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    EXPECT_EQ(combo->KeyValue().AsInteger(), 20);
    EXPECT_EQ(combo->Text(), QStringLiteral("Альфа-Торг"));
}

TEST_F(LookupComboDropDown, TypingFiltersTheOpenListOfTheDropDownBoxsOwnSource)
{
    TMemTableEh* own = FilteredOwnSource();
    // Each step gives the key sent, the text typed, and then the expected filter, record count and
    // combo text. The typed letter appears upper-cased in the filter.
    struct Step {
        int qtKey;
        const char* text;
        const char* filter;
        int rows;
        const char* shown;
    } steps[] = {
        {Qt::Key_A, "а", "[NamePredprShort] like 'А%'", 2, "Абв"},
        {Qt::Key_L, "л", "[NamePredprShort] like 'Ал%'", 1, "Альфа-Торг"},
        {Qt::Key_Z, "я", "[NamePredprShort] like 'Ал%'", 1, "Альфа-Торг"},   // matches nothing: as before
        {Qt::Key_Backspace, "\b", "[NamePredprShort] like 'А%'", 2, "Альфа-Торг"},
    };
    // the focused control's list is the box's source, not the one the others see
    combo->SetKeyValue(Variant::Null());
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    // While the combo has focus, the open list reads the box's own filtered copy, not the shared
    // list.
    EXPECT_EQ(grid->ListSource(), box->ListSource());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        Press(s.qtKey, QString::fromUtf8(s.text));
        // A letter that matches nothing leaves the filter, the count and the shown text as they
        // were. Backspace widens the filter back to one letter, but the shown text stays on record
        // 20's name.
        EXPECT_EQ(own->Filter(), QString::fromUtf8(s.filter));
        EXPECT_TRUE(own->Filtered());
        EXPECT_EQ(own->RecordCount(), s.rows);
        EXPECT_EQ(combo->Text(), QString::fromUtf8(s.shown));
        EXPECT_TRUE(combo->ListVisible());
    }
    EXPECT_FALSE(list->Filtered()) << "the list the others see is not filtered";
    // Return chooses record 20. Closing the list clears the filter, so all five records count
    // again.
    Press(Qt::Key_Return);
    EXPECT_EQ(combo->KeyValue().AsInteger(), 20);
    EXPECT_EQ(own->Filter(), QString()) << "closing the list ends its filter";
    EXPECT_EQ(own->RecordCount(), 5);

    // A contained text is highlighted in the list; a quote in it is doubled in the filter.
    box->SetListSourceAutoFilterType(lsftContainsEh);
    combo->SetKeyValue(Variant::Null());
    grid = Open();
    ASSERT_NE(grid, nullptr);
    TypeText(QStringLiteral("о'"));
    EXPECT_EQ(own->Filter(), QStringLiteral("[NamePredprShort] like '%О''%'"));
    EXPECT_EQ(own->RecordCount(), 1);
    // The contains filter leaves a single match, record 50, and the combo takes its key while the
    // list is still open.
    EXPECT_EQ(combo->KeyValue().AsInteger(), 50);
    EXPECT_EQ(grid->HighlightSubstr(), QStringLiteral("О'"));
    Press(Qt::Key_Escape);
    // Closing with Escape also clears the highlight.
    EXPECT_EQ(grid->HighlightSubstr(), QString());

    // Delete of the whole text empties the key and shows the whole list again.
    box->SetListSourceAutoFilterType(lsftBeginsWithEh);
    grid = Open();
    ASSERT_NE(grid, nullptr);
    TypeText(QStringLiteral("б"));
    EXPECT_EQ(own->RecordCount(), 1);
    // Deleting the whole text, not just the typed part, clears the key and the filter and brings
    // back all five records.
    combo->SelectAll();
    Press(Qt::Key_Delete);
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(own->Filter(), QString());
    EXPECT_EQ(own->RecordCount(), 5);
    Press(Qt::Key_Escape);
    // A key is set before the focus leaves, so the check below has a known record to show.
    combo->SetKeyValue(Variant(50));

    // Away from the control, its list is the list source again.
    other->SetFocus();
    WaitEvents(50);
    EXPECT_EQ(combo->KeyValue().AsInteger(), 50);
    EXPECT_EQ(combo->Text(), QStringLiteral("О'Нил и сыновья"));
}

// Drop-down style with the open list filtered as the user types: Delete and Backspace filter it
// by the text left and take the key of that text (the control's own filtering does not put the
// key's name back), and the whole text deleted shows the whole list again.
TEST_F(LookupComboDropDown, DeleteInDropDownStyleFiltersTheOpenListByTheTextLeft)
{
    TMemTableEh* own = FilteredOwnSource();
    // Drop-down style allows free text. Keys here go through SendKey with no fixed wait, and each
    // state change is awaited or read directly.
    combo->SetStyle(csDropDownEh);
    SendKey(Qt::Key_Down, QString(), Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return combo->ListVisible(); }));
    ASSERT_EQ(combo->DataList()->ListSource(), box->ListSource());
    // One letter completes the text to record 30's name and filters the list to that single
    // record.
    SendKey(Qt::Key_B, QStringLiteral("б"));
    ASSERT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    ASSERT_EQ(own->RecordCount(), 1);

    // With the caret after three characters, Delete removes the fourth one. The text left no
    // longer names a record, so the key empties and the begins-with filter on it matches nothing.
    combo->SetSelStart(3);
    SendKey(Qt::Key_Delete);
    EXPECT_EQ(combo->Text(), QStringLiteral("Белрусбанк"));
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(own->Filter(), QStringLiteral("[NamePredprShort] like 'Белрусбанк%'"));
    EXPECT_EQ(own->RecordCount(), 0);

    // Deleting everything clears the filter and shows all five records, and the list stays open.
    combo->SelectAll();
    SendKey(Qt::Key_Delete);
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(own->Filter(), QString());
    EXPECT_EQ(own->RecordCount(), 5);
    EXPECT_TRUE(combo->ListVisible());

    // Backspace over the completed tail leaves the letter typed, as Delete would.
    SendKey(Qt::Key_B, QStringLiteral("б"));
    ASSERT_EQ(combo->SelText(), QStringLiteral("еларусбанк"));
    // The Backspace event carries character 8 as its text, as a real Backspace key does.
    SendKey(Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(combo->Text(), QStringLiteral("Б"));
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(own->Filter(), QStringLiteral("[NamePredprShort] like 'Б%'"));
    // Escape closes the list; closing is awaited because SendKey does not wait.
    SendKey(Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !combo->ListVisible(); }));
}

TEST_F(LookupComboDropDown, AutoDropOpensTheListOnTheFirstLetter)
{
    // With AutoDrop on, the first typed letter opens the list and moves both the combo and the
    // open list to the matching record.
    box->SetAutoDrop(true);
    TypeText(QStringLiteral("з"));
    EXPECT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->KeyValue().AsInteger(), 40);
    EXPECT_EQ(combo->DataList()->KeyValue().AsInteger(), 40);
    Press(Qt::Key_Escape);
    EXPECT_FALSE(combo->ListVisible());
}

TEST_F(LookupComboDropDown, TheColumnsFillTheListWidenedWithTheGrip)
{
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    box->SetSizable(true);
    // Auto-fitting is on by default, which is what makes the columns fill the list both before and
    // after the drag.
    ASSERT_TRUE(box->AutoFitColWidths());
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    // Before any drag, the columns with their lines span exactly the grid's client width.
    EXPECT_EQ(ColumnsSpan(grid), grid->GridClientWidth());
    const int name = grid->Columns()->Items(0)->Width(), code = grid->Columns()->Items(1)->Width();
    TSizeGripPanelEh* grip = grid->ExtraSizeGripControl() && grid->ExtraSizeGripControl()->Visible()
                                 ? grid->ExtraSizeGripControl()
                                 : grid->CornerScrollBarPanelControl();
    ASSERT_TRUE(grip && grip->Visible());
    const QPointF start(grip->Width() / 2, grip->Height() / 2);
    // A purely horizontal drag of 120 pixels widens the list by 120 and leaves its height alone.
    Drag(grip->Widget(), start, start + QPointF(120, 0));
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(grid->Width(), combo->Width() + 120);
    // Both columns grew, each by its share, and together they fill the list again.
    EXPECT_EQ(ColumnsSpan(grid), grid->GridClientWidth());
    EXPECT_GT(grid->Columns()->Items(0)->Width(), name);
    EXPECT_GT(grid->Columns()->Items(1)->Width(), code);
    Press(Qt::Key_Escape);
}

TEST_F(LookupComboDropDown, AColumnBorderDraggedTakesTheListsEdgeAlong)
{
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    box->SetShowTitles(true);
    // Column lines and column resizing are the only options set, so the title border can be
    // dragged.
    box->SetOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgColumnResizeEh});
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    const int width = grid->Width();
    const int name = grid->Columns()->Items(0)->Width(), code = grid->Columns()->Items(1)->Width();
    // The border between the two columns, in the title row.
    const TRect title = grid->CellRect(grid->DataToRawColumn(0), 0);
    // One pixel inside the first title's right edge, halfway down, so the press lands on the
    // border between the columns.
    const QPointF start(title.Right - 1, (title.Top + title.Bottom) / 2);
    Drag(grid->Widget(), start, start + QPointF(40, 0));
    ASSERT_TRUE(combo->ListVisible());
    // Widening the first column by 40 widens the whole list by 40, while the second column keeps
    // its width.
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), name + 40);
    EXPECT_EQ(grid->Columns()->Items(1)->Width(), code) << "the other column keeps its width";
    EXPECT_EQ(grid->Width(), width + 40);
    EXPECT_EQ(ColumnsSpan(grid), grid->GridClientWidth());
    // Narrower again: the list follows back.
    const QPointF back(title.Right + 40 - 1, start.y());
    Drag(grid->Widget(), back, back - QPointF(60, 0));
    EXPECT_EQ(grid->Columns()->Items(0)->Width(), name - 20);
    EXPECT_EQ(grid->Width(), width - 20);
    Press(Qt::Key_Escape);
}

TEST_F(LookupComboDropDown, CtrlClickedTitlesOfTheOpenListSortWhenCtrlIsLetGo)
{
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    box->SetShowTitles(true);
    // Auto and multi sort marking let a Ctrl-click add a sort marker while keeping the earlier
    // ones.
    box->SetOptions(TDBLookupGridEhOptions{dlgColLinesEh, dlgAutoSortMarkingEh, dlgMultiSortMarkingEh});
    box->ColumnDefValues()->Title()->SetTitleButton(true);
    // These count sort-change events and record the title clicks in order.
    int sortings = 0;
    QList<int> clicked;
    combo->OnDropDownBoxSortMarkingChanged = [&](TObject*) { ++sortings; };
    combo->OnDropDownBoxTitleBtnClick = [&](TObject*, int, TColumnEh* Column) { clicked << Column->Index(); };
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns()->Count(), 2);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The Ctrl press goes to the focused widget, not the grid, and no release is sent until both
    // titles have been clicked.
    QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(focus, &ctrlDown);
    WaitEvents(20);
    QWidget* w = grid->Widget();
    // Each click goes to the centre of a column's title cell, with Ctrl held in the modifiers.
    for (int col : {0, 1}) {
        const TRect title = grid->CellRect(grid->DataToRawColumn(col), 0);
        const QPointF at((title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::ControlModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::ControlModifier);
        QApplication::sendEvent(w, &release);
        WaitEvents(30);
    }
    // Both clicks are reported, in column order.
    EXPECT_EQ(clicked, QList<int>({0, 1}));
    // While Ctrl is held, both columns show markers but no sort-change event has fired yet.
    EXPECT_EQ(sortings, 0) << "the markers wait for Ctrl";
    EXPECT_NE(grid->Columns()->Items(0)->Title()->SortMarker(), smNoneEh);
    EXPECT_NE(grid->Columns()->Items(1)->Title()->SortMarker(), smNoneEh) << "the first marker kept beside it";
    ASSERT_TRUE(combo->ListVisible());
    // Letting go of Ctrl fires exactly one event for both markers.
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &ctrlUp);
    WaitEvents(30);
    EXPECT_EQ(sortings, 1) << "Ctrl let go settles both markers at once";
    Press(Qt::Key_Escape);
}

TEST_F(LookupComboDropDown, MultiTitlesShareTheirCommonTopCaption)
{
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    box->SetShowTitles(true);
    TGridAxisBarsEh* columns = box->Columns();
    columns->Add()->SetFieldName(QStringLiteral("NamePredprShort"));
    columns->Add()->SetFieldName(QStringLiteral("idPredpr"));
    // The two captions share the part before the bar, so with multi-title on that part becomes one
    // cell over both columns.
    columns->Items(0)->Title()->SetCaption(QStringLiteral("Предприятие|Название"));
    columns->Items(1)->Title()->SetCaption(QStringLiteral("Предприятие|Код"));
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    // The title row's height with single titles, measured as the baseline for the multi-title
    // check.
    const int singleTitle = grid->RowHeights(0);
    Press(Qt::Key_Escape);

    box->SetUseMultiTitle(true);
    grid = Open();
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(grid->RowHeights(0), singleTitle) << "two title levels";
    // Each level is a caption line with the list's title margin of 5 pixels.
    const int line = MeasureCanvasEh(grid->TitleParams()->Font())->TextHeight(QStringLiteral("Wg"));
    // Each title level is bounded by one text line plus a 5-pixel margin. With a 15-pixel line,
    // two levels come to at most 2 × 20 + 1 = 41 pixels.
    EXPECT_LE(grid->RowHeights(0), 2 * (line + 5) + 1);
    // One caption over both columns: its cell spans them.
    const TRect name = grid->CellRect(grid->DataToRawColumn(0), 0);
    const TRect code = grid->CellRect(grid->DataToRawColumn(1), 0);
    const QImage shot = SettledShot(grid->Widget(), QStringLiteral("lookup-multititle"));
    // A quarter of the way down the title row falls inside the shared top caption.
    const int topLevel = name.Top + (name.Bottom - name.Top) / 4;
    // No column line between the two columns in the shared top caption.
    EXPECT_EQ(shot.pixel(name.Right, topLevel) & 0xFFFFFF, shot.pixel(name.Right - 3, topLevel) & 0xFFFFFF);
    EXPECT_GE(code.Left, name.Right);
    EXPECT_EQ(grid->VisibleDataRowCount(), 7) << "the rows still show under the taller titles";
    Press(Qt::Key_Escape);
}

TEST_F(LookupComboDropDown, TheOpenListStandsRaisedAboveTheForm)
{
    TPopupDataGridEh* grid = Open();
    ASSERT_NE(grid, nullptr);
    // The wait lets the newly opened list finish painting before the screenshot.
    WaitEvents(50);
    const QImage shot = SettledShot(grid->Widget(), QStringLiteral("lookup-raised-list"));
    const int midY = shot.height() / 2, midX = shot.width() / 2;
    // Light left and top edges with dark right and bottom edges, each read mid-side, make the
    // list's border look raised.
    EXPECT_EQ(shot.pixel(0, midY) & 0xFFFFFF, PixelOf(cl3DLight)) << "left edge";
    EXPECT_EQ(shot.pixel(midX, 0) & 0xFFFFFF, PixelOf(cl3DLight)) << "top edge";
    EXPECT_EQ(shot.pixel(shot.width() - 1, midY) & 0xFFFFFF, PixelOf(cl3DDkShadow)) << "right edge";
    EXPECT_EQ(shot.pixel(midX, shot.height() - 1) & 0xFFFFFF, PixelOf(cl3DDkShadow)) << "bottom edge";
    Press(Qt::Key_Escape);
}

}  // namespace
