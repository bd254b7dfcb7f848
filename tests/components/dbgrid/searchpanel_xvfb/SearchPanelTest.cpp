// The search panel on a real X server: shown above the grid, entered by its short cut, typing
// finds the first cell holding the text, Down and Up the next and previous, Enter keeps only the
// records with such a cell, Esc clears it all; found text is painted in the cells, and a search
// that runs past its limit is cut while the user goes on typing.
#include "support/GridOnXServer.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "components/foundation/GridToolCtrlsEh.h"
#include "components/foundation/ToolCtrlsEh.h"

#include <QThread>

using namespace testsupport;

namespace {

// Fixture with a grid of three columns (Code, Name, Note) over five records, the search panel
// enabled, the form shown on the X server and the grid focused. Every test starts on record 1 with
// the panel idle.
class SearchPanel : public GridOnXServer {
protected:
    void SetUp() override
    {
        // Every test needs real windows, so without a display server the whole suite is skipped
        // rather than failed.
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeGrid({{QStringLiteral("Code"), ftInteger}, {QStringLiteral("Name"), ftString, 20},
                  {QStringLiteral("Note"), ftString, 20}},
                 500, 240);
        AddOtherControl();
        // The names and notes set up the hits the tests count on. "ив" ignoring case is held by
        // Иванов (2), Иваненко (4) and the Note ИВ-7 (3). "и" is also held by Сидоров and Ёлкин
        // (5). "склад" is held by records 1 and 5, and "оф" only by record 4's Note.
        const QStringList names{QStringLiteral("Петров"), QStringLiteral("Иванов"), QStringLiteral("Сидоров"),
                                QStringLiteral("Иваненко"), QStringLiteral("Ёлкин")};
        const QStringList notes{QStringLiteral("склад"), QStringLiteral("касса"), QStringLiteral("ИВ-7"),
                                QStringLiteral("офис"), QStringLiteral("склад")};
        for (int i = 0; i < names.size(); ++i)
            table->AppendRecord({Variant(i + 1), Variant(names[i]), Variant(notes[i])});
        table->First();
        // The panel is enabled before the form is shown, so its first layout already reserves the
        // space above the titles.
        grid->SearchPanel()->SetEnabled(true);
        // Hook for subclasses to change the grid before it is shown, such as the tint in
        // TintedSearchPanel.
        BeforeShow();
        ShowAndFocus(form.get(), grid);
        // The grid itself must hold the focus, or the Ctrl+F sent by EnterPanel would not reach
        // its short cut.
        grid->SetFocus();
        WaitEvents(50);
    }
    virtual void BeforeShow() {}
    TDBGridSearchPanelControlEh* Panel() { return grid->SearchPanelControl(); }
    TNavFindEditEh* Editor() { return Panel()->FindEditor(); }
    int Code() { return table->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // Walks the dataset to list the codes the current filter lets through. Controls are disabled
    // so the grid does not follow the walk, and the bookmark is restored so Code() still reports
    // the record the search left current.
    QList<int> VisibleCodes()
    {
        QList<int> codes;
        const TBookmark at = table->GetBookmark();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            codes << Code();
        table->GotoBookmark(at);
        table->EnableControls();
        return codes;
    }
    void EnterPanel()
    {
        // Ctrl+F is the panel's short cut; it moves the focus into the find editor and turns on
        // search editor mode.
        Key(Qt::Key_F, Qt::ControlModifier);
        WaitEvents(30);
    }
};

TEST_F(SearchPanel, ShowsAboveTheRowsWhileEnabled)
{
    ASSERT_TRUE(Panel()->Visible());
    EXPECT_EQ(Panel()->Top(), 0);
    EXPECT_EQ(Panel()->Height(), Panel()->CalcAutoHeight());
    // The grid's top indent equals the panel's height, which pushes the title row down by exactly
    // that much.
    EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), Panel()->Height());
    EXPECT_GE(grid->CellRect(1, 0).Top, Panel()->Height()) << "the titles are under the panel";
    EXPECT_EQ(Editor()->EmptyDataInfo()->Text(), QStringLiteral("Поиск..."));
    // Not persistent: hidden until it holds a text.
    grid->SearchPanel()->SetPersistentShowing(false);
    WaitEvents(20);
    EXPECT_FALSE(Panel()->Visible());
    EXPECT_EQ(grid->OutBoundaryData()->TopIndent(), 0);
    // Setting the searching text from code is enough to show a non-persistent panel, with no
    // keystroke.
    grid->SearchPanel()->SetSearchingText(QStringLiteral("ив"));
    WaitEvents(20);
    EXPECT_TRUE(Panel()->Visible());
    EXPECT_EQ(Editor()->Text(), QStringLiteral("ив"));
}

// The panel spans the grid's top beside the vertical bar: left to right from the left edge to
// the bar, right to left from the bar to the right edge, with no strip left bare at either end.
TEST_F(SearchPanel, SpansTheTopBesideTheVerticalBarInBothDirections)
{
    // 35 more records make the grid taller than its client area, so the vertical bar shows. The
    // assert in the loop relies on this.
    for (int i = 6; i <= 40; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant()});
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        // The layout is redone after each direction change, so the bounds are read only after
        // WaitEvents.
        grid->SetBiDiMode(rtl ? bdRightToLeft : bdLeftToRight);
        WaitEvents(30);
        ASSERT_TRUE(grid->VertScrollBar()->IsScrollBarShowing());
        const TRect bar = grid->VertScrollBarPanelControl()->BoundsRect();
        const TRect panel = Panel()->BoundsRect();
        EXPECT_EQ(panel.Left, rtl ? bar.Right : 0);
        EXPECT_EQ(panel.Right, rtl ? grid->ClientWidth() : bar.Left);
    }
}

// A tinted grid: its panel takes the tint, the idle editor a blend of it with the window colour.
class TintedSearchPanel : public SearchPanel {
protected:
    void BeforeShow() override { grid->SetColor(TColor(RGB(200, 220, 240))); }
};

TEST_F(TintedSearchPanel, TheEditorIsDimmedIntoThePanelUntilEntered)
{
    // The idle colour is computed the same way the panel blends it. The assert below guards that
    // it differs from clWindow, or idle and entered could not be told apart.
    const TColor idle = BlendColors(Panel()->Color(), clWindow, 170);
    ASSERT_NE(PixelOf(idle), PixelOf(clWindow));
    auto editorPixel = [this](const QString& Name) {
        const QImage shot = SettledShot(Editor()->Widget(), Name);
        // Samples a pixel near the editor's right edge at mid height, away from the text, and
        // masks off the alpha byte so it compares with PixelOf.
        return shot.pixel(shot.width() - 3, shot.height() / 2) & 0xFFFFFF;
    };
    EXPECT_EQ(editorPixel(QStringLiteral("search-editor-idle")), PixelOf(idle));
    EnterPanel();
    ASSERT_TRUE(Editor()->Focused());
    WaitEvents(30);
    EXPECT_EQ(editorPixel(QStringLiteral("search-editor-entered")), PixelOf(clWindow));
    Key(Qt::Key_Escape);
    WaitEvents(30);
    ASSERT_FALSE(Editor()->Focused());
    EXPECT_EQ(editorPixel(QStringLiteral("search-editor-left")), PixelOf(idle));
}

TEST_F(SearchPanel, TypingFindsTheFirstCellAndDownAndUpStepThroughTheHits)
{
    SelectColumn(QStringLiteral("Code"));
    EnterPanel();
    ASSERT_TRUE(grid->SearchEditorMode());
    ASSERT_TRUE(Editor()->Focused());
    // Moving to the last record first shows that the search does not start from the current
    // record.
    table->Last();
    Type(QStringLiteral("ив"));
    EXPECT_EQ(Code(), 2) << "each keystroke searches from the first record";
    EXPECT_EQ(grid->SearchPanel()->FoundColumnIndex(), Column(QStringLiteral("Name"))->Index());
    EXPECT_EQ(SelectedField(), QStringLiteral("Code")) << "the grid's column stays";
    Key(Qt::Key_Down);
    // Record 3 is found through its Note ИВ-7, so the match ignores case. Hits are taken record by
    // record, and within a record across the columns.
    EXPECT_EQ(Code(), 3);
    EXPECT_EQ(grid->SearchPanel()->FoundColumnIndex(), Column(QStringLiteral("Note"))->Index());
    Key(Qt::Key_Down);
    EXPECT_EQ(Code(), 4);
    Key(Qt::Key_Up);
    EXPECT_EQ(Code(), 3);
    EXPECT_TRUE(Editor()->Focused()) << "the keys stay in the panel";
    // The first button offers the filter for the typed text.
    TNavFindButtonEh* first = Panel()->FindButton(0);
    EXPECT_TRUE(first->Visible());
    EXPECT_TRUE(first->Enabled());
    EXPECT_EQ(first->Hint, QStringLiteral("Показать все записи, которые содержат текст"));
}

TEST_F(SearchPanel, EnterKeepsTheMatchingRecordsAndEscBringsAllBack)
{
    EnterPanel();
    Type(QStringLiteral("склад"));
    // The key is sent with its character text as well, since the editor acts on the character as
    // well as the key code.
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Only Notes 1 and 5 hold "склад", so the filter leaves exactly those two records.
    EXPECT_EQ(VisibleCodes(), (QList<int>{1, 5}));
    EXPECT_NE(grid->SearchFilterObj(), nullptr);
    EXPECT_GE(Editor()->Items()->IndexOf(QStringLiteral("склад")), 0) << "the text goes into the history";
    TNavFindButtonEh* first = Panel()->FindButton(0);
    EXPECT_EQ(first->Hint, QStringLiteral("Отменить фильтр и очистить строку поиска"));
    EXPECT_TRUE(first->Enabled());

    // Esc clears the text, drops the filter and search mode, and hands the focus back to the grid.
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    WaitEvents(30);
    EXPECT_TRUE(Editor()->Text().isEmpty());
    EXPECT_FALSE(grid->SearchEditorMode());
    EXPECT_EQ(grid->SearchFilterObj(), nullptr);
    EXPECT_EQ(VisibleCodes(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(grid->Focused()) << "the focus is back in the grid";
}

TEST_F(SearchPanel, WithoutFilteringEnterFindsTheNextAndShiftEnterThePrevious)
{
    // The width is taken before the filter button is hidden. Hiding it gives its width to the
    // editor, which the check below compares.
    const int widthWithButton = Editor()->Width();
    grid->SearchPanel()->SetFilterEnabled(false);
    WaitEvents(20);
    EXPECT_FALSE(Panel()->FindButton(0)->Visible());
    EXPECT_EQ(Editor()->Width(), widthWithButton + Panel()->ButtonWidth());
    EnterPanel();
    Type(QStringLiteral("склад"));
    EXPECT_EQ(Code(), 1);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // With filtering off, Enter steps to the next hit (1 to 5), and Shift+Enter steps back to the
    // previous one.
    EXPECT_EQ(Code(), 5);
    EXPECT_EQ(VisibleCodes().size(), 5) << "nothing was filtered";
    Key(Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    EXPECT_EQ(Code(), 1);
}

TEST_F(SearchPanel, FilteringOnTypingFollowsEachCharacterAndAnEmptyTextCancels)
{
    grid->SearchPanel()->SetFilterOnTyping(true);
    EnterPanel();
    Type(QStringLiteral("ив"));
    EXPECT_EQ(VisibleCodes(), (QList<int>{2, 3, 4}));
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // One Backspace leaves "и", which Ёлкин also holds, so record 5 joins 2, 3 and 4.
    EXPECT_EQ(VisibleCodes(), (QList<int>{2, 3, 4, 5}));
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // Once the text is empty the filter object is freed rather than kept with an empty text.
    EXPECT_EQ(grid->SearchFilterObj(), nullptr);
    EXPECT_EQ(VisibleCodes().size(), 5);
}

TEST_F(SearchPanel, AnEmptiedTextGoesToTheFirstEmptyCell)
{
    // Record 6 has an empty Note, the only empty cell in the table, for the empty-text match
    // below.
    table->AppendRecord({Variant(6), Variant(QStringLiteral("Орлов")), Variant(QString())});
    table->First();
    EnterPanel();
    Type(QStringLiteral("оф"));
    ASSERT_EQ(Code(), 4);
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // The text "о" is first held by Петров in record 1, so the current record moves back before
    // the text is emptied.
    ASSERT_EQ(Code(), 1) << "«о» is first in Петров";
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_TRUE(Editor()->Text().isEmpty());
    EXPECT_EQ(Code(), 6) << "the empty text is a whole cell's text: Орлов's empty Note";
    EXPECT_EQ(grid->SearchPanel()->FoundColumnIndex(), Column(QStringLiteral("Note"))->Index());
}

// Enter on an empty text shows every record, as emptying the text does; not only those with an
// empty cell (Орлов's Note).
TEST_F(SearchPanel, EnterOnAnEmptyTextShowsEveryRecord)
{
    table->AppendRecord({Variant(6), Variant(QStringLiteral("Орлов")), Variant(QString())});
    table->First();
    const QList<int> all{1, 2, 3, 4, 5, 6};
    EnterPanel();
    ASSERT_TRUE(Editor()->Focused());
    ASSERT_TRUE(Editor()->Text().isEmpty());
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(VisibleCodes(), all);
    EXPECT_EQ(grid->SearchFilterObj(), nullptr);

    // A text no record holds, applied, then deleted at once and Enter again.
    Type(QStringLiteral("zzz"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(VisibleCodes().isEmpty());
    // Shift+Home selects the whole "zzz", so a single Backspace empties the editor.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    ASSERT_TRUE(Editor()->Text().isEmpty());
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(VisibleCodes(), all);
    EXPECT_EQ(grid->SearchFilterObj(), nullptr);
    EXPECT_TRUE(Editor()->Focused()) << "the keys stay in the panel";
}

// A column with a display format of its own is searched by its edit text: the digits as typed,
// not the groups and the unit the cell shows.
TEST_F(SearchPanel, AColumnWithItsOwnFormatIsSearchedByItsEditText)
{
    table->AppendRecord({Variant(12345), Variant(QStringLiteral("Орлов")), Variant(QStringLiteral("склад"))});
    Column(QStringLiteral("Code"))->SetDisplayFormat(QStringLiteral("#,##0 'шт'"));
    // The display text has a non-breaking group separator and the unit. "2345" is not in "12 345
    // шт", so a hit on 12345 can only come from the edit text.
    ASSERT_EQ(Column(QStringLiteral("Code"))->DisplayText(), QStringLiteral("12\u00A0345 шт"));
    table->First();
    EnterPanel();
    Type(QStringLiteral("2345"));
    EXPECT_EQ(Code(), 12345) << "the edit text 12345 holds 2345";
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    // Esc leaves the current record where the last search put it.
    ASSERT_EQ(Code(), 12345);
    EnterPanel();
    Type(QStringLiteral("шт"));
    // No cell holds "шт", and the search that finds nothing leaves the record as it was.
    EXPECT_EQ(Code(), 12345) << "the unit is only shown: no cell's edit text holds it";
}

TEST_F(SearchPanel, TabLeavesThePanelForTheGrid)
{
    EnterPanel();
    Type(QStringLiteral("офис"));
    Key(Qt::Key_Tab);
    WaitEvents(30);
    EXPECT_FALSE(grid->SearchEditorMode());
    EXPECT_TRUE(grid->Focused());
    // Tab does not move the current record; record 4 (офис) stays current.
    EXPECT_EQ(Code(), 4);
    // A click into the editor enters it again.
    QWidget* w = Editor()->Widget();
    const QPointF at(5, 5);
    // A press and release are sent straight to the editor's widget, as a real click at its
    // top-left corner would arrive.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    WaitEvents(30);
    EXPECT_TRUE(grid->SearchEditorMode());
    EXPECT_TRUE(Editor()->Focused());
}

TEST_F(SearchPanel, FoundTextIsPaintedInTheCellsWhileTheEditorSearches)
{
    EnterPanel();
    Type(QStringLiteral("склад"));
    WaitEvents(100);
    const QImage shot = SettledShot(grid);
    // Pixels of this exact colour count as highlighted found text; the grid paints nothing else in
    // it here.
    const uint32_t light = PixelOf(TColor(0x0096FFFF));
    auto countIn = [&](int DataRow) {
        // Data rows are counted from the first row under the titles, so TopDataOffset is added.
        // Rows 0 and 4 are records 1 and 5, and row 1 is record 2.
        const TRect r = grid->CellRect(RawCol(QStringLiteral("Note")), grid->TopDataOffset() + DataRow);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == light)
                    ++n;
        return n;
    };
    // More than 20 pixels means a painted highlight rather than a stray pixel.
    EXPECT_GT(countIn(0), 20) << "склад of the first record";
    EXPECT_GT(countIn(4), 20) << "склад of the last record";
    EXPECT_EQ(countIn(1), 0) << "касса";
    // Left, the panel's text is no longer painted.
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    WaitEvents(100);
    const QImage after = SettledShot(grid);
    // After Esc the whole grid is scanned, since any highlight anywhere would be left over from
    // the search.
    int left = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if ((after.pixel(x, y) & 0xFFFFFF) == light)
                ++left;
    EXPECT_EQ(left, 0);
}

TEST_F(SearchPanel, TypingFasterThanTheSearchesFinishStaysResponsive)
{
    // 3000 records whose Note costs a millisecond to read: a whole walk takes seconds, each
    // keystroke's search is cut at the panel's limit.
    table->DisableControls();
    for (int i = 6; i <= 3000; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Запись %1").arg(i)), Variant(QStringLiteral("n"))});
    table->EnableControls();
    table->First();
    int reads = 0;
    // Each read of a Note sleeps 1 ms and is counted. This makes a full walk of about 3000 records
    // slow and shows how far each search got.
    table->FieldByName(QStringLiteral("Note"))->OnGetText = TFieldGetTextEvent([&reads](TField* F, QString& Text, bool) {
        ++reads;
        QThread::msleep(1);
        Text = F->AsString();
    });
    EnterPanel();
    // Reads made while entering the panel are not counted against the keystrokes.
    reads = 0;
    std::vector<int> perKey;
    for (QChar c : QStringLiteral("жжж")) {
        const int before = reads;
        Type(QString(c));
        perKey.push_back(reads - before);
    }
    EXPECT_EQ(Editor()->Text(), QStringLiteral("жжж")) << "every keystroke reached the panel";
    EXPECT_TRUE(Editor()->Focused());
    for (int n : perKey) {
        EXPECT_GT(n, 0);
        // A search that reached the end of the table would read at least one Note per record, 3000
        // or more per key. The bound of twice that is set above any such walk.
        EXPECT_LT(n, 2 * 3000) << "a keystroke's search ran to the end of the table";
    }
    // No hit was found, so the cursor stays on record 1, where the fixture left it.
    EXPECT_EQ(Code(), 1) << "a cut search leaves the record";
}

}  // namespace

// A click on a record while the panel's editor searches still picks that record.
TEST_F(SearchPanel, AClickOnARecordWhileSearchingPicksIt)
{
    EnterPanel();
    Type(QStringLiteral("ив"));
    WaitEvents(50);
    ASSERT_TRUE(grid->SearchEditorMode());
    ASSERT_EQ(Code(), 2) << "Иванов holds the first hit";
    const int col = RawCol(QStringLiteral("Name"));
    // Data row 4 in the Name column is Ёлкин, record 5. The click must move the record even though
    // the editor holds the focus and search mode is on.
    MouseClick(CellPoint(col, grid->TopDataOffset() + 4));
    EXPECT_EQ(Code(), 5);
}
