// The data grid at the keyboard on a real X server: incremental search and its pause, Tab over
// editable columns, appending by Down, the cell editor opened, posted and dropped by keys, and
// an untouched new record left behind when the focus goes.
#include "support/GridOnXServer.h"
#include "support/DialogScript.h"

#include "support/DriverRows.h"

#include <QElapsedTimer>
#include <vector>

using namespace testsupport;

namespace {

TEST_F(GridKeys, TypingSearchesTakesTheFoundSpellingAndDropsWhatMatchesNothing)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    struct Step {
        QString typed;
        QString name;
        QString searchText;
    };
    const Step steps[] = {
        {QStringLiteral("и"), QStringLiteral("Иванов"), QStringLiteral("И")},
        {QStringLiteral("ВАНЕ"), QStringLiteral("Иваненко"), QStringLiteral("Иване")},
        {QStringLiteral("x"), QStringLiteral("Иваненко"), QStringLiteral("Иване")},
    };
    for (const Step& s : steps) {
        Type(s.typed);
        EXPECT_EQ(CurrentName(), s.name) << s.typed.toStdString();
        EXPECT_EQ(grid->InplaceSearchText(), s.searchText) << s.typed.toStdString();
        EXPECT_FALSE(grid->InplaceEditorVisible()) << "typing during a search opened the editor";
    }
    // Backspace shortens the search; Esc ends it and leaves the record.
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Иван"));
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_EQ(CurrentName(), QStringLiteral("Иваненко"));

    // Lower-case ё finds the capital and the search takes its spelling.
    Type(QStringLiteral("ё"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Ёлкин"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ё"));
}

// Typing searches from the first record whatever the current one; Ctrl+Enter and Ctrl+Shift+Enter
// go on past the end and the start.
TEST_F(GridKeys, TypingSearchesFromTheFirstRecordAndTheNextOnesWrap)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    table->SetRecNo(3);
    ASSERT_EQ(CurrentName(), QStringLiteral("Иваненко"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString typed;
        QString name;
    };
    const Step steps[] = {
        {Qt::Key_unknown, Qt::NoModifier, QStringLiteral("И"), QStringLiteral("Иванов")},
        {Qt::Key_unknown, Qt::NoModifier, QStringLiteral("в"), QStringLiteral("Иванов")},
        {Qt::Key_Return, Qt::ControlModifier, QString(), QStringLiteral("Иваненко")},
        {Qt::Key_Return, Qt::ControlModifier, QString(), QStringLiteral("Иванов")},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, QString(), QStringLiteral("Иваненко")},
    };
    for (const Step& s : steps) {
        Key(s.key, s.mods, s.typed);
        EXPECT_EQ(CurrentName(), s.name) << s.typed.toStdString() << " " << s.key;
    }
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ив"));
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    // е finds Ё when case does not count.
    Type(QStringLiteral("ел"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Ёлкин"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ёл"));
}

// A table whose driver still holds most of its rows: what is typed is found among them too.
TEST_F(GridKeys, TypingFindsARecordTheDriverHadNotReadYet)
{
    TDataSetDriverEh* driver = MakeDriverOverNamedRows(form.get(), 300);
    table->Close();
    table->FieldDefs()->Clear();
    table->SetDataDriver(driver);
    table->Open();
    WaitEvents(30);
    ASSERT_LT(table->RecordsStore()->RecordsList()->Count(), 100);
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    Type(QStringLiteral("имя 250"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Имя 250"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Имя 250"));
}

TEST_F(GridKeys, EachTypedCharacterRestartsThePauseThatEndsTheSearch)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    // The times are measured, not slept: a loaded machine stretches any wait, and a timer may
    // fire late (or a twentieth early), never sooner than that.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    Type(QStringLiteral("и"));
    ASSERT_TRUE(grid->InplaceSearching());
    EXPECT_EQ(grid->InplaceSearchTimeOut(), 1500);
    WaitFor([&] { return sinceFirst.elapsed() >= 500; });
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    Type(QStringLiteral("в"));
    // The first character's pause would end a second after the second one at the latest.
    ASSERT_TRUE(WaitFor([&] { return !grid->InplaceSearching(); }));
    EXPECT_GE(sinceSecond.elapsed(), 1300) << "the second character did not restart the pause";
    EXPECT_TRUE(grid->InplaceSearchText().isEmpty());
}

TEST_F(GridKeys, CtrlFSearchesWithoutPauseUntilEnterAndCtrlEnterFindsTheNext)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghIncSearch});
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(grid->InplaceSearching());
    EXPECT_FALSE(grid->InplaceSearchTimerActive());
    Type(QStringLiteral("ив"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(CurrentName(), QStringLiteral("Иваненко"));
    Key(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
    WaitEvents(1700);
    EXPECT_TRUE(grid->InplaceSearching()) << "a search started by Ctrl+F has no pause";
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(grid->InplaceSearching());
}

// Ctrl+F during a search typing started keeps the search and takes its pause away.
TEST_F(GridKeys, CtrlFDuringATypedSearchTakesItsPauseAway)
{
    // (with the find dialog a second Ctrl+F would open it)
    TDBGridEhOptions opts = grid->OptionsEh() | TDBGridEhOptions{dghIncSearch, dghPreferIncSearch};
    opts.Exclude(dghDialogFind);
    grid->SetOptionsEh(opts);
    SelectColumn(QStringLiteral("Name"));
    Type(QStringLiteral("ив"));
    ASSERT_TRUE(grid->InplaceSearchTimerActive());
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(grid->InplaceSearching());
    EXPECT_FALSE(grid->InplaceSearchTimerActive());
    EXPECT_EQ(grid->InplaceSearchTimeOut(), -1);
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ив"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
}

TEST_F(GridKeys, AMoveTheSearchDidNotMakeEndsIt)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    Type(QStringLiteral("и"));
    ASSERT_TRUE(grid->InplaceSearching());
    Key(Qt::Key_Down);
    EXPECT_FALSE(grid->InplaceSearching());
    EXPECT_EQ(CurrentName(), QStringLiteral("Иваненко"));
}

TEST_F(GridKeys, TabSkipsReadOnlyAndHiddenColumnsAndWrapsToTheNextRecord)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs});
    grid->Columns()->Items(2)->SetReadOnly(true);  // Sum
    SelectColumn(QStringLiteral("Code"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Name"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Kind"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_EQ(table->RecNo(), 2);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));

    grid->Columns()->Items(3)->SetVisible(false);  // Kind
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_EQ(table->RecNo(), 2);
}

TEST_F(GridKeys, EnterAsTabMovesLikeTab)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghEnterAsTab});
    SelectColumn(QStringLiteral("Kind"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(SelectedField(), QStringLiteral("Code"));
    EXPECT_EQ(table->RecNo(), 2);
}

TEST_F(GridKeys, DownAtTheEndAppendsOnceAndUpDropsTheUntouchedRecord)
{
    table->Last();
    WaitEvents(20);
    Key(Qt::Key_Down);
    ASSERT_EQ(table->State(), dsInsert) << "Down on the last record appends";
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsInsert) << "Down on the untouched new record keeps it";
    Key(Qt::Key_Up);
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(table->RecordCount(), 4);
    EXPECT_EQ(CurrentName(), QStringLiteral("Ёлкин"));

    // Without the append operation Down stops at the end.
    grid->SetAllowedOperations(TDBGridEhAllowedOperations{alopInsertEh, alopUpdateEh, alopDeleteEh});
    Key(Qt::Key_Down);
    EXPECT_EQ(table->State(), dsBrowse);
}

TEST_F(GridKeys, TheEditorOpensByF2PostsByEnterAndEscDropsTheText)
{
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("Сидоров"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Сидоров"));

    Key(Qt::Key_Down);
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    Type(QStringLiteral("zzz"));
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_FALSE(grid->InplaceEditorVisible());
    table->Cancel();
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
}

TEST_F(GridKeys, LeavingTheGridDropsAnUntouchedInsertOnlyWithCancelOnExit)
{
    for (bool cancelOnExit : {true, false}) {
        if (cancelOnExit)
            grid->SetOptions(grid->Options() | TDBGridOptions{dgCancelOnExit});
        else
            grid->SetOptions(grid->Options() - TDBGridOptions{dgCancelOnExit});
        ShowAndFocus(form.get(), grid);
        Key(Qt::Key_Insert);
        ASSERT_EQ(table->State(), dsInsert);
        other->SetFocus();
        WaitEvents(50);
        EXPECT_EQ(table->State(), cancelOnExit ? dsBrowse : dsInsert) << cancelOnExit;
        table->Cancel();
    }
}

// Leaving the grid with a typed value the field refuses: the error is shown, the focus stays in
// the grid and the record stays in edit with the typed text.
TEST_F(GridKeys, AValueTheFieldRefusesOnExitKeepsTheFocusInTheGrid)
{
    TField* name = table->FieldByName(QStringLiteral("Name"));
    name->OnValidate = TFieldNotifyEvent([](TField* F) {
        if (F->AsString() == QStringLiteral("плохо"))
            throw Exception(QStringLiteral("Недопустимое имя"));
    });
    SelectColumn(QStringLiteral("Name"));
    Key(Qt::Key_F2);
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("плохо"));
    {
        // The caller moving the focus gets the field's error, and only the caller: no error box
        // on the way.
        TDialogScript script;
        EXPECT_THROW(other->SetFocus(), Exception);
        WaitEvents(50);
        EXPECT_TRUE(script.Calls.empty());
    }
    EXPECT_NE(Focus(), other->Widget()) << "the focus left a grid with a refused value";
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_EQ(grid->InplaceEditor()->Text(), QStringLiteral("плохо"));
    table->Cancel();
}

}  // namespace

namespace {

// The search reads the rows as the table shows them (sorted, filtered) and matches what the cell
// shows, also where that is not the stored text.
TEST_F(GridKeys, SearchWalksTheShownOrderAndMatchesTheShownText)
{
    SelectColumn(QStringLiteral("Name"));
    table->AppendRecord({Variant(5), Variant::Null(), Variant(0.0), Variant(QStringLiteral("B"))});
    table->SetFilter(QStringLiteral("Code <> 2"));
    table->SetFiltered(true);
    struct Case {
        const char* order;
        QString typed;
        QString found;
        QString searchText;
    };
    // Иванов is filtered out; the record without a name comes first in ascending order.
    const Case cases[] = {
        {"Name", QStringLiteral("п"), QStringLiteral("Петров"), QStringLiteral("П")},
        {"Name", QStringLiteral("ИВАН"), QStringLiteral("Иваненко"), QStringLiteral("Иван")},
        {"Name DESC", QStringLiteral("и"), QStringLiteral("Иваненко"), QStringLiteral("И")},
        {"Name DESC", QStringLiteral("иванов"), QStringLiteral("Петров"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order + (" " + c.typed.toStdString()));
        table->SetSortOrder(QString::fromLatin1(c.order));
        table->First();
        grid->StartInplaceSearch(c.typed, -1, ltdAllEh);
        EXPECT_EQ(CurrentName(), c.found);
        EXPECT_EQ(grid->InplaceSearchText(), c.searchText);
        grid->StopInplaceSearch();
    }

    TField* name = table->FieldByName(QStringLiteral("Name"));
    name->OnGetText = [](TField* F, QString& Text, bool) { Text = QStringLiteral("№ ") + F->AsString(); };
    table->First();
    grid->StartInplaceSearch(QStringLiteral("№ ё"), -1, ltdAllEh);
    EXPECT_EQ(CurrentName(), QStringLiteral("Ёлкин"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("№ Ё"));
}

}  // namespace

namespace {

TEST_F(GridKeys, AFoundRecordFarAwayShowsInTheMiddleOfTheView)
{
    for (int i = 5; i <= 80; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Строка %1").arg(i)), Variant(0.0), Variant(QStringLiteral("A"))});
    table->First();
    SelectColumn(QStringLiteral("Name"));
    WaitEvents(20);
    grid->StartInplaceSearch(QStringLiteral("строка 6"), -1, ltdAllEh);
    ASSERT_EQ(CurrentName(), QStringLiteral("Строка 6"));
    EXPECT_EQ(grid->Row() - grid->TopRow(), grid->VisibleDataRowCount() / 2);
    grid->StopInplaceSearch();
    // Near the start the view cannot scroll further up.
    grid->StartInplaceSearch(QStringLiteral("п"), -1, ltdAllEh);
    EXPECT_EQ(CurrentName(), QStringLiteral("Петров"));
    EXPECT_EQ(grid->TopRow(), grid->TopDataOffset());
}

}  // namespace

namespace {

TEST_F(GridKeys, CtrlArrowsGoToTheEdgesOfTheViewAndCtrlASelectsEverything)
{
    for (int i = 5; i <= 40; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Строка %1").arg(i)), Variant(0.0), Variant(QStringLiteral("A"))});
    table->First();
    table->MoveBy(2);
    SelectColumn(QStringLiteral("Name"));
    WaitEvents(20);
    const int shown = grid->VisibleDataRowCount();
    ASSERT_LT(shown, 40);
    struct Step {
        Qt::Key key;
        int recNo;
        const char* field;
    };
    const Step steps[] = {
        {Qt::Key_Down, shown, "Name"}, {Qt::Key_Up, 1, "Name"},    {Qt::Key_PageDown, shown, "Name"},
        {Qt::Key_PageUp, 1, "Name"},   {Qt::Key_Right, 1, "Kind"}, {Qt::Key_Left, 1, "Code"},
    };
    for (const Step& s : steps) {
        Key(s.key, Qt::ControlModifier);
        EXPECT_EQ(table->RecNo(), s.recNo) << s.key;
        EXPECT_EQ(SelectedField(), QString::fromLatin1(s.field)) << s.key;
    }

    // Ctrl+Shift+Down grows a block of cells to the last row shown, the row it started on as
    // well; with whole rows selected it takes the records.
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(table->RecNo(), shown);
    ASSERT_EQ(grid->Selection()->SelectionType(), gstRectangle);
    int inBlock = 0;
    {
        const TBookmark at = table->Bookmark();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next())
            inBlock += grid->Selection()->DataCellSelected(grid->SelectedIndex(), table->Bookmark()) ? 1 : 0;
        table->SetBookmark(at);
        table->EnableControls();
    }
    EXPECT_EQ(inBlock, shown);
    grid->Selection()->Clear();
    table->First();
    grid->SetOptions(grid->Options() | TDBGridOptions{dgRowSelect});
    WaitEvents(20);
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(table->RecNo(), shown);
    EXPECT_TRUE(grid->SelectedRows()->CurrentRowSelected());
    EXPECT_EQ(grid->SelectedRows()->Count(), shown) << "the row it started on as well";

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->SelectedRows()->Count(), 40) << "every row, not only those shown";
    grid->SetEditActions(grid->EditActions() | TGridEditActionsEh{geaSelectAllEh});
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstAll);
}

}  // namespace

namespace {

TEST_F(GridKeys, ACaseSensitiveColumnFindsOnlyTheTypedCase)
{
    grid->SetOptionsEh(grid->OptionsEh() | TDBGridEhOptions{dghPreferIncSearch});
    SelectColumn(QStringLiteral("Name"));
    Column(QStringLiteral("Name"))->SetCaseInsensitiveTextSearch(false);
    Type(QStringLiteral("ив"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Петров"));
    EXPECT_TRUE(grid->InplaceSearchText().isEmpty());
    Type(QStringLiteral("Ив"));
    EXPECT_EQ(CurrentName(), QStringLiteral("Иванов"));
    EXPECT_EQ(grid->InplaceSearchText(), QStringLiteral("Ив"));
}

}  // namespace

namespace {

// The record numbers of the selected rows, "2,3"; the cursor is put back.
QString SelectedRecNos(TMemTableEh* Table, TDBGridEh* Grid)
{
    QStringList recs;
    const TBookmark at = Table->Bookmark();
    Table->DisableControls();
    for (Table->First(); !Table->Eof(); Table->Next())
        if (Grid->SelectedRows()->CurrentRowSelected())
            recs << QString::number(Table->RecNo());
    Table->SetBookmark(at);
    Table->EnableControls();
    return recs.join(QLatin1Char(','));
}

TEST_F(GridKeys, ShiftArrowsSelectFromTheRowTheyStartOnAndUnselectWhenGoingBack)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect, dgRowSelect});
    table->SetRecNo(2);
    WaitEvents(20);
    auto selected = [this] { return SelectedRecNos(table, grid); };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int recNo;
        const char* selected;
    };
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Step steps[] = {
        {Qt::Key_Down, shift, 3, "2,3"}, {Qt::Key_Up, shift, 2, "2"},   {Qt::Key_Up, shift, 1, "1,2"},
        {Qt::Key_Down, shift, 2, "2"},   {Qt::Key_Down, Qt::NoModifier, 3, "2"},
        // A new start after a plain move takes its own first row along.
        {Qt::Key_Down, shift, 4, "2,3,4"},
    };
    for (const Step& s : steps) {
        Key(s.key, s.mods);
        EXPECT_EQ(table->RecNo(), s.recNo) << s.key << " to " << s.recNo;
        EXPECT_EQ(selected(), QString::fromLatin1(s.selected)) << s.key << " to " << s.recNo;
    }
}

}  // namespace

namespace {

TEST_F(GridKeys, ShiftHomeAndEndExtendTheSelectionToTheFirstOrLastRecord)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ShiftModifier | Qt::ControlModifier;
    const TDBGridOptions multi{dgMultiSelect, dgRowSelect};
    struct Case {
        const char* what;
        TDBGridOptions options;
        int start;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int recNo;             // the record after the key
        const char* selected;  // the selected record numbers
    };
    const Case cases[] = {
        {"Shift+End", multi, 2, Qt::Key_End, shift, 4, "2,3,4"},
        {"Shift+Home", multi, 3, Qt::Key_Home, shift, 1, "1,2,3"},
        {"Ctrl+Shift+End", multi, 2, Qt::Key_End, ctrlShift, 4, "2,3,4"},
        {"Ctrl+Shift+Home", multi, 3, Qt::Key_Home, ctrlShift, 1, "1,2,3"},
        {"Shift+End on the last record", multi, 4, Qt::Key_End, shift, 4, "4"},
        {"Shift+End without a multi-selection only moves", TDBGridOptions{dgRowSelect}, 2, Qt::Key_End, shift, 4, ""},
    };
    const TDBGridOptions plain = grid->Options();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->SetOptions(plain | c.options);
        grid->SelectedRows()->Clear();
        table->SetRecNo(c.start);
        WaitEvents(20);
        Key(c.key, c.mods);
        EXPECT_EQ(table->RecNo(), c.recNo);
        EXPECT_EQ(SelectedRecNos(table, grid), QString::fromLatin1(c.selected));
    }

    // Back to the first record past the start unselects what the way to the last one took.
    grid->SetOptions(plain | multi);
    grid->SelectedRows()->Clear();
    table->SetRecNo(2);
    WaitEvents(20);
    Key(Qt::Key_End, shift);
    Key(Qt::Key_Home, shift);
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(SelectedRecNos(table, grid), QStringLiteral("1,2"));
}

// Columns wider than the grid, as in the main window: every cell Right, End and Home lead to
// lies whole between the fixed columns and the grid's right edge.
TEST_F(GridKeys, RightEndAndHomeScrollTheWholeCurrentCellIntoView)
{
    struct Case {
        const char* name;
        int frozen;
        bool hideCode;
    };
    const Case cases[] = {{"plain", 0, false}, {"one frozen", 1, false}, {"first column hidden", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetOptions(grid->Options() | TDBGridOptions{dgIndicator});
        for (int i = 0; i < grid->Columns()->Count(); ++i) {
            grid->Columns()->Items(i)->SetVisible(true);
            grid->Columns()->Items(i)->SetWidth(170);
        }
        Column(QStringLiteral("Code"))->SetVisible(!c.hideCode);
        grid->SetFrozenCols(c.frozen);
        Key(Qt::Key_Home);
        WaitEvents(20);
        auto expectShown = [&](const char* after) {
            const TRect r = grid->CellRect(grid->Col(), grid->Row());
            const int fixedEdge = grid->CellRect(grid->FixedColCount() - 1, grid->Row()).Right;
            EXPECT_EQ(r.Right - r.Left, grid->ColWidths(grid->Col())) << after << " at column " << grid->Col();
            EXPECT_GE(r.Left, fixedEdge) << after << " at column " << grid->Col();
            EXPECT_LE(r.Right, grid->ClientWidth()) << after << " at column " << grid->Col();
        };
        expectShown("Home");
        int cutCells = 0;
        for (int i = 0; i < 3; ++i) {
            std::vector<TRect> before;
            for (int col = 0; col < grid->ColCount(); ++col)
                before.push_back(grid->CellRect(col, grid->Row()));
            Key(Qt::Key_Right);
            expectShown("Right");
            // Columns scroll by pixels: a cell cut by the right edge moves by just its hidden part.
            const TRect b = before[size_t(grid->Col())];
            const int width = grid->ColWidths(grid->Col());
            if (b.Width() == 0 || b.Width() == width)
                continue;
            ++cutCells;
            EXPECT_EQ(grid->CellRect(grid->Col(), grid->Row()).Left, b.Left - (width - b.Width()))
                << "Right to column " << grid->Col();
        }
        EXPECT_GT(cutCells, 0);
        EXPECT_EQ(SelectedField(), QStringLiteral("Kind"));
        Key(Qt::Key_Home);
        Key(Qt::Key_End);
        EXPECT_EQ(SelectedField(), QStringLiteral("Kind"));
        expectShown("End");
        Key(Qt::Key_Home);
        expectShown("Home after End");
    }
}

}  // namespace

namespace {

// Without whole-row selection a multi-selection grows as a block of cells: Shift+End and
// Shift+Home take the row's cells to the last or first column, Shift+PageDown and Shift+PageUp a
// page of records; a page or a column step without Shift drops the block.
TEST_F(GridKeys, ShiftEndAndShiftPagesGrowABlockOfCells)
{
    for (int i = 5; i <= 30; ++i)
        table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i)), Variant(1.0), Variant(QStringLiteral("A"))});
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    const int last = grid->VisibleAxisBars()->Count() - 1;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    auto block = [this] {
        TDBGridEhSelection* sel = grid->Selection();
        if (sel->SelectionType() != gstRectangle)
            return QStringLiteral("none");
        const int top = table->InstantReadIndexOfBookmark(sel->Rect()->TopRow()) + 1;
        const int bottom = table->InstantReadIndexOfBookmark(sel->Rect()->BottomRow()) + 1;
        return QStringLiteral("cols %1-%2 recs %3-%4")
            .arg(sel->Rect()->LeftCol()).arg(sel->Rect()->RightCol()).arg(top).arg(bottom);
    };
    grid->SetSelectedIndex(1);
    table->SetRecNo(2);
    WaitEvents(20);
    Key(Qt::Key_End, shift);
    EXPECT_EQ(block(), QStringLiteral("cols 1-%1 recs 2-2").arg(last));
    EXPECT_EQ(grid->SelectedIndex(), last);
    Key(Qt::Key_Home, shift);
    EXPECT_EQ(block(), QStringLiteral("cols 0-1 recs 2-2"));
    EXPECT_EQ(grid->SelectedIndex(), 0);

    grid->Selection()->Clear();
    table->SetRecNo(1);
    WaitEvents(20);
    const int page = grid->VisibleDataRowCount();
    ASSERT_LT(page + 1, table->RecordCount()) << "a page leaves records below";
    Key(Qt::Key_PageDown, shift);
    EXPECT_EQ(table->RecNo(), 1 + page);
    EXPECT_EQ(block(), QStringLiteral("cols 0-0 recs 1-%1").arg(1 + page));
    Key(Qt::Key_PageUp, shift);
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_EQ(block(), QStringLiteral("none")) << "back on its anchor the block is one cell";
    // A page without Shift leaves a block behind as a click does.
    Key(Qt::Key_Down, shift);
    ASSERT_EQ(block(), QStringLiteral("cols 0-0 recs 1-2"));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(table->RecNo(), 2 + page);
    EXPECT_EQ(block(), QStringLiteral("none"));
    // So does a step to the next column.
    Key(Qt::Key_Right, shift);
    ASSERT_EQ(block(), QStringLiteral("cols 0-1 recs %1-%1").arg(2 + page));
    Key(Qt::Key_Right);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(block(), QStringLiteral("none"));
}

}  // namespace

namespace {

// Shift with the keys that grow a block, on a table with no record, selects nothing: a record
// added afterwards is not shown selected, nor copied or cleared as selected.
TEST_F(GridKeys, ShiftKeysOnAnEmptyTableSelectNothing)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgMultiSelect});
    table->EmptyTable();
    WaitEvents(20);
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_Home, Qt::Key_Down, Qt::Key_PageDown}) {
        Key(key, shift);
        EXPECT_EQ(grid->Selection()->SelectionType(), gstNon) << QKeySequence(key).toString().toStdString();
    }
    table->AppendRecord({Variant(1), Variant(QStringLiteral("Новый")), Variant(1.0), Variant(QStringLiteral("A"))});
    WaitEvents(20);
    EXPECT_EQ(grid->Selection()->SelectionType(), gstNon);
    EXPECT_FALSE(grid->Selection()->DataCellSelected(0, table->Bookmark()));
}

}  // namespace
