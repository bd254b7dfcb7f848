// The lookup list grid over a list of three records in both regimes (an in-memory table that is
// scrolled by row number, an ADO query seen through the record buffer): the key and the record
// it names, the keys and the mouse that choose another, the special row, and the height.
#include "components/lookup/DBLookupGridsEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "support/DBGridFixtures.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "support/WidgetInput.h"

#include <QMouseEvent>
#include <QWheelEvent>

using namespace testsupport;

namespace {

// This layer adds the same set-up to either base fixture: Code is the key and Name is the list
// field. clicks counts OnClick calls, and the tests use it as their measure of choices reported to
// the user.
template <class Base>
class LookupGrid : public Base {
public:
    int clicks = 0;
    void SetUp() override
    {
        Base::SetUp();
        this->grid->SetKeyField(QStringLiteral("Code"));
        this->grid->SetListField(QStringLiteral("Name"));
        this->grid->OnClick = TNotifyEvent(this, &LookupGrid::Clicked);
        PumpDBGrid();
    }
    void Clicked(TObject*) { ++clicks; }
    // The keys are pumped after each press, so the grid has handled the key and moved the list
    // before the test asserts.
    void Key(Qt::Key K)
    {
        PressKey(this->grid->Widget(), K);
        PumpDBGrid();
    }
    // This reads the data set's current record, not the grid's key, and the two can differ: a key
    // that is not in the list leaves the data set on its first record.
    int CurrentCode() { return this->DataSet()->FieldByName(QStringLiteral("Code"))->AsInteger(); }
    // The middle of the data row at Index among the visible ones.
    QPoint RowPoint(int Index)
    {
        // Column 0 of the raw grid, with the title rows skipped by TopDataOffset, so Index 0 is
        // the top visible data row.
        const TRect r = this->grid->CellRect(0, this->grid->TopDataOffset() + Index);
        return QPoint(r.Left + 5, (r.Top + r.Bottom) / 2);
    }
    // A visible special row with cells "(все)" and value -1. IfNotInList chooses whether keys
    // missing from the list (and a null key) select it.
    void ShowSpecRow(bool IfNotInList)
    {
        TSpecRowEh spec(nullptr);
        spec.SetCellsText(QStringLiteral("(все)"));
        spec.SetValue(Variant(-1));
        spec.SetShowIfNotInKeyList(IfNotInList);
        spec.SetVisible(true);
        this->grid->SetSpecRow(&spec);
        PumpDBGrid();
    }
};

using OverMemTable = LookupGrid<DBGridOverMemTableOf<TDBLookupGridEh>>;
using OverAdoQuery = LookupGrid<DBGridOverAdoQueryOf<TDBLookupGridEh>>;
// An empty subclass, so the typed suite can run the same tests once over the in-memory fixture and
// once over the ADO fixture.
template <class T>
class LookupGridRegimes : public T {};
using Regimes = ::testing::Types<OverMemTable, OverAdoQuery>;
TYPED_TEST_SUITE(LookupGridRegimes, Regimes);

// Key 3 puts the list on the third record ("Гамма"). Key 42 is not in the list, so the data set
// falls back to record 1, no item is named, the key row is not visible and LocateKey fails.
TYPED_TEST(LookupGridRegimes, AKeyPutsTheListOnItsRecordAndOneNotInTheListOnTheFirst)
{
    auto* g = this->grid;
    g->SetKeyValue(Variant(3));
    EXPECT_EQ(this->CurrentCode(), 3);
    EXPECT_EQ(g->SelectedItem(), QStringLiteral("Гамма"));
    EXPECT_TRUE(g->KeyRowVisible());
    g->SetKeyValue(Variant(42));
    EXPECT_EQ(this->CurrentCode(), 1);
    EXPECT_EQ(g->SelectedItem(), QString());
    EXPECT_FALSE(g->KeyRowVisible());
    EXPECT_FALSE(g->LocateKey());
    g->SetKeyValue(Variant::Null());
    EXPECT_EQ(g->SelectedItem(), QString());
    EXPECT_EQ(this->clicks, 0) << "a program's key is not the user's choice";
}

// Four of the five keys change the key (Down to 1, Down to 2, End to 3, Home to 1). The Down on
// the last record changes nothing and reports nothing, so clicks is 4.
TYPED_TEST(LookupGridRegimes, ArrowsHomeAndEndChooseRecordsAndReportEachChoice)
{
    auto* g = this->grid;
    this->Key(Qt::Key_Down);   // from no key: the first record
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
    this->Key(Qt::Key_Down);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(2)));
    EXPECT_EQ(g->SelectedItem(), QStringLiteral("Бета"));
    this->Key(Qt::Key_End);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(3)));
    this->Key(Qt::Key_Down);   // nothing below the last record
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(3)));
    this->Key(Qt::Key_Home);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
    EXPECT_EQ(this->clicks, 4);
    // The list moved behind the grid's back: the key's record is found again before moving.
    this->DataSet()->Last();
    this->Key(Qt::Key_Down);
    // The key was 1 while the data set stood on record 3. Down gives 2, so the step is taken from
    // the key's record, not from the data set's current one.
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(2)));
}

// The special row sits above the first record: Up from key 1 selects it and gives its value -1,
// and Down returns to record 1.
TYPED_TEST(LookupGridRegimes, UpOnTheFirstRecordTakesTheSpecialRowAndDownLeavesIt)
{
    auto* g = this->grid;
    this->ShowSpecRow(false);
    g->SetKeyValue(Variant(1));
    this->Key(Qt::Key_Up);
    EXPECT_TRUE(g->SpecRowSelected());
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(-1)));
    EXPECT_EQ(g->SelectedItem(), QStringLiteral("(все)"));
    this->Key(Qt::Key_Up);   // stays there
    EXPECT_TRUE(g->SpecRowSelected());
    this->Key(Qt::Key_Down);
    EXPECT_FALSE(g->SpecRowSelected());
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
}

// With ShowIfNotInKeyList on, a null key and a key missing from the list (77) both select the
// special row, and a listed key (2) does not.
TYPED_TEST(LookupGridRegimes, ASpecialRowForKeysNotInTheListIsSelectedByANullKey)
{
    auto* g = this->grid;
    this->ShowSpecRow(true);
    g->SetKeyValue(Variant(2));
    EXPECT_FALSE(g->SpecRowSelected());
    g->SetKeyValue(Variant::Null());
    EXPECT_TRUE(g->SpecRowSelected());
    EXPECT_EQ(g->SelectedItem(), QStringLiteral("(все)"));
    g->SetKeyValue(Variant(77));
    EXPECT_TRUE(g->SpecRowSelected());
}

// Here the key is set first and the special row comes after. It is selected for null or 77 when it
// stands for keys not in the list, and for -1, its own value, in either mode. Key 2 keeps "Бета",
// and null with the flag off names nothing.
TYPED_TEST(LookupGridRegimes, ASpecialRowSetAfterTheKeyIsSelectedWhenItStandsForThatKey)
{
    auto* g = this->grid;
    struct Case {
        Variant key;
        bool showIfNotInList;
        bool selected;
        const char* item;
    } cases[] = {
        {Variant::Null(), true, true, "(все)"},
        {Variant(77), true, true, "(все)"},
        {Variant(-1), false, true, "(все)"},   // the special row's own value
        {Variant(2), true, false, "Бета"},
        {Variant::Null(), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << VarToStr(c.key).toStdString() << " " << c.showIfNotInList);
        g->SetSpecRow(nullptr);
        g->SetKeyValue(c.key);
        EXPECT_FALSE(g->SpecRowSelected());
        this->ShowSpecRow(c.showIfNotInList);
        EXPECT_EQ(g->SpecRowSelected(), c.selected);
        EXPECT_EQ(g->SelectedItem(), QString::fromUtf8(c.item));
    }
    g->SetSpecRow(nullptr);
    EXPECT_FALSE(g->SpecRowSelected());
    EXPECT_EQ(g->SelectedItem(), QString()) << "a hidden special row names nothing";
}

// RowPoint(2) is the third visible row, record 3, and the click counts as one user choice.
TYPED_TEST(LookupGridRegimes, AClickOnARowChoosesItsRecord)
{
    auto* g = this->grid;
    g->SetKeyValue(Variant(1));
    LeftClick(g->Widget(), this->RowPoint(2));
    PumpDBGrid();
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(3)));
    EXPECT_EQ(this->clicks, 1);
    // Below the last record there is nothing to choose but the last record.
    LeftClick(g->Widget(), QPoint(5, g->ClientHeight() - 2));
    PumpDBGrid();
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(3)));
}

TYPED_TEST(LookupGridRegimes, DraggingWithTheButtonHeldTracksTheRowUnderTheMouse)
{
    auto* g = this->grid;
    QWidget* w = g->Widget();
    // deliver sends the event without pumping; send also pumps. deliver is used for the move above
    // the window, so no scroll-timer tick can run before the key is read.
    auto deliver = [&](QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), b, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto send = [&](QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons held) {
        deliver(t, at, b, held);
        PumpDBGrid();
    };
    send(QEvent::MouseButtonPress, this->RowPoint(0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
    send(QEvent::MouseMove, this->RowPoint(2), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(3)));
    // Above the window the selection steps up one record at once, and on with the scroll timer
    // (read before any event is let through: on a slow machine a tick may already be due).
    deliver(QEvent::MouseMove, QPoint(5, -20), Qt::NoButton, Qt::LeftButton);
    // With the pointer at row 3 (key 3), moving above the window steps one record up to key 2.
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(2)));
    send(QEvent::MouseButtonRelease, this->RowPoint(0), Qt::LeftButton, Qt::NoButton);
    // Releasing over row 0 chooses record 1.
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
    // The button is up: moving chooses nothing in a grid that is not a drop-down.
    send(QEvent::MouseMove, this->RowPoint(2), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(1)));
}

// With 7 rows for 3 records the whole list fits. Three wheel notches down (delta -120 each) must
// leave the data set on a real record (code 1 to 3) and the key still 2.
TYPED_TEST(LookupGridRegimes, TheWheelMovesNothingBeyondTheListsEnds)
{
    auto* g = this->grid;
    g->SetRowCount(7);
    g->SetKeyValue(Variant(2));
    for (int i = 0; i < 3; ++i) {
        QWheelEvent down(QPointF(10, 10), g->Widget()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->Widget(), &down);
        PumpDBGrid();
    }
    EXPECT_FALSE(this->DataSet()->Eof() && this->DataSet()->IsEmpty());
    EXPECT_GE(this->CurrentCode(), 1);
    EXPECT_LE(this->CurrentCode(), 3);
    EXPECT_TRUE(VarSameValue(g->KeyValue(), Variant(2))) << "the wheel scrolls, it does not choose";
}

TYPED_TEST(LookupGridRegimes, TheKeysRowIsPaintedInTheSelectionColours)
{
    auto* g = this->grid;
    g->SetKeyValue(Variant(2));
    PumpDBGrid();
    // The grab is taken after the pump, so it shows the grid as painted with key 2.
    const QImage shot = g->Widget()->grab().toImage();
    const COLORREF hl = ColorToRGB(clHighlight);
    const QColor want(GetRValue(hl), GetGValue(hl), GetBValue(hl));
    // The list starts at record 1, so visible row 1 holds key 2. Pixels are read 30 to the right
    // of the row's centre point and 3 above it.
    const QPoint onKey = this->RowPoint(1) + QPoint(30, 0);
    const QPoint onOther = this->RowPoint(0) + QPoint(30, 0);
    EXPECT_EQ(QColor(shot.pixel(onKey.x(), onKey.y() - 3)), want);
    EXPECT_NE(QColor(shot.pixel(onOther.x(), onOther.y() - 3)), want);
}

// A list field naming a field the list lacks throws EDatabaseError, whose message quotes the whole
// list string, and the list does not become active.
TYPED_TEST(LookupGridRegimes, AListFieldTheListLacksIsRefused)
{
    auto* g = this->grid;
    try {
        g->SetListField(QStringLiteral("Name;Nope"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Field 'Name;Nope' not found"));
    }
    EXPECT_FALSE(g->ListActive());
}

using LookupGridHeight = OverMemTable;

// RowCount is clamped to 1..100 (0 gives 1, 150 gives 100), and the client height is exactly rows
// × DefaultRowHeight, with nothing added for titles.
TEST_F(LookupGridHeight, RowCountIsClampedAndMakesTheHeight)
{
    auto* g = grid;
    struct Case {
        int asked, rows;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {100, 100}, {150, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        g->SetRowCount(c.asked);
        EXPECT_EQ(g->RowCount(), c.rows);
        const int rowH = g->DefaultRowHeight();
        EXPECT_EQ(g->ClientHeight(), c.rows * rowH);
    }
    // A proposed height snaps to whole rows.
    g->SetRowCount(3);
    const int rowH = g->DefaultRowHeight();
    // Adding half a row to the height still leaves 3 rows, and the client height snaps back to 3 ×
    // rowH.
    g->SetBounds(g->Left(), g->Top(), g->Width(), g->Height() + rowH / 2);
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->ClientHeight(), 3 * rowH);
    // The special row takes one row of height of its own.
    ShowSpecRow(false);
    // The 3 data rows plus the special row give 4 × rowH, while RowCount still counts only the
    // data rows.
    EXPECT_EQ(g->ClientHeight(), 4 * rowH);
    EXPECT_EQ(g->RowCount(), 3);
}

}  // namespace

namespace {

using LookupGridColumns = OverMemTable;

// Only the colour given to the special cell is streamed. After the save the text is set to
// "другое"; loading the saved columns then leaves the text unassigned again, so it is taken from
// the special row.
TEST_F(LookupGridColumns, AColumnStoresOnlyWhatItsSpecialCellWasGiven)
{
    auto* column = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Add());
    ASSERT_TRUE(column);
    column->SetFieldName(QStringLiteral("Name"));
    column->SpecCell()->SetColor(clYellow);
    const QString text = ColumnsAsText(grid->Columns());
    EXPECT_TRUE(text.contains(QStringLiteral("SpecCell.Color"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SpecCell.Text"))) << "the text comes from the special row";

    TBytesStream saved;
    grid->Columns()->SaveToStream(&saved);
    column->SpecCell()->SetText(QStringLiteral("другое"));
    saved.SetPosition(0);
    grid->Columns()->LoadFromStream(&saved);
    auto* loaded = dynamic_cast<TDBLookupGridColumnEh*>(grid->Columns()->Items(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->SpecCell()->Color(), clYellow);
    EXPECT_FALSE(loaded->SpecCell()->TextAssigned());
}

}  // namespace

namespace {

using LookupGridMovedColumns = OverMemTable;

// The special row's cell strings, in order, after the grid has split them.
QStringList SpecCells(TDBLookupGridEh* Grid)
{
    QStringList cells;
    for (int i = 0; i < Grid->SpecRow()->CellsStrings()->Count(); ++i)
        cells << Grid->SpecRow()->CellsStrings()->Strings(i);
    return cells;
}

QStringList ColumnFields(TDBLookupGridEh* Grid)
{
    QStringList names;
    for (int i = 0; i < Grid->Columns()->Count(); ++i)
        names << Grid->Columns()->Items(i)->FieldName();
    return names;
}

// Each case starts from automatic columns Name, Code, Kind with ListFieldIndex 1, so Code is
// shown. The special row's cells "(все)", ` a;"b`, "K" follow their columns. For example, moving
// column 0 to 2 gives Code;Kind;Name, the shown index 0, and cells ` a;"b`, "K", "(все)".
TEST_F(LookupGridMovedColumns, AMovedAutomaticColumnReordersTheListFieldsAndTheSpecialRow)
{
    struct Case {
        int from, to;
        const char* listField;
        int shownIndex;
        QStringList cells;
    } cases[] = {
        {0, 2, "Code;Kind;Name", 0, {QStringLiteral(" a;\"b"), QStringLiteral("K"), QStringLiteral("(все)")}},
        {2, 0, "Kind;Name;Code", 2, {QStringLiteral("K"), QStringLiteral("(все)"), QStringLiteral(" a;\"b")}},
        {1, 0, "Code;Name;Kind", 0, {QStringLiteral(" a;\"b"), QStringLiteral("(все)"), QStringLiteral("K")}},
        {2, 1, "Name;Kind;Code", 2, {QStringLiteral("(все)"), QStringLiteral("K"), QStringLiteral(" a;\"b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        grid->SetListField(QStringLiteral("Name;Code;Kind"));
        grid->SetListFieldIndex(1);
        grid->SetKeyField(QString());
        grid->SetKeyField(QStringLiteral("Code"));
        TSpecRowEh spec(nullptr);
        // The cells text is semicolon-separated; the quoted second cell holds a semicolon and a
        // doubled quote, so it splits into three cells, not four.
        spec.SetCellsText(QStringLiteral("(все);\" a;\"\"b\";K"));
        spec.SetValue(Variant(-1));
        spec.SetVisible(true);
        grid->SetSpecRow(&spec);
        grid->SetKeyValue(Variant(2));
        PumpDBGrid();
        ASSERT_EQ(ColumnFields(grid), (QStringList{"Name", "Code", "Kind"}));
        ASSERT_EQ(grid->ListFieldObj()->FieldName(), QStringLiteral("Code"));

        // MoveColExtent takes raw column indexes, so the data column indexes are converted first.
        grid->MoveColExtent(grid->DataToRawColumn(c.from), grid->DataToRawColumn(c.to));
        PumpDBGrid();
        EXPECT_EQ(grid->ListField(), QString::fromUtf8(c.listField));
        EXPECT_EQ(grid->ListFieldIndex(), c.shownIndex);
        ASSERT_TRUE(grid->ListFieldObj());
        EXPECT_EQ(grid->ListFieldObj()->FieldName(), QStringLiteral("Code")) << "the shown field stays";
        // The shown field is Code and the key is 2, so the selected item is "2".
        EXPECT_EQ(grid->SelectedItem(), QStringLiteral("2"));
        EXPECT_EQ(SpecCells(grid), c.cells);
        // a later layout keeps the order the user gave
        grid->LayoutChanged();
        EXPECT_EQ(ColumnFields(grid), QString::fromUtf8(c.listField).split(QLatin1Char(';')));
    }
}

// Widening an automatic column by 37 changes only that column. It stays a column the grid made,
// and the Name field's DisplayWidth, which the list shares, is left as it was.
TEST_F(LookupGridMovedColumns, AnAutomaticColumnTakesAWidthAndLeavesTheListFieldAlone)
{
    grid->SetListField(QStringLiteral("Name;Code"));
    PumpDBGrid();
    TColumnEh* column = grid->Columns()->Items(0);
    ASSERT_EQ(column->FieldName(), QStringLiteral("Name"));
    ASSERT_TRUE(column->IsDefaultBar());
    TField* field = DataSet()->FieldByName(QStringLiteral("Name"));
    const int displayWidth = field->DisplayWidth();
    const int width = column->Width() + 37;

    column->SetWidth(width);
    PumpDBGrid();
    EXPECT_EQ(column->Width(), width);
    EXPECT_TRUE(column->IsDefaultBar()) << "the column stays one the grid made";
    EXPECT_EQ(field->DisplayWidth(), displayWidth) << "the shared list field is left alone";
}

// With stored columns, moving Code before Name changes the columns and the special row's cells
// ("(все);-1" becomes -1, "(все)"), but ListField and ListFieldIndex keep their values.
TEST_F(LookupGridMovedColumns, AMovedStoredColumnReordersOnlyTheSpecialRow)
{
    grid->SetListField(QStringLiteral("Name;Code"));
    for (const char* name : {"Name", "Code"})
        grid->Columns()->Add()->SetFieldName(QString::fromUtf8(name));
    TSpecRowEh spec(nullptr);
    spec.SetCellsText(QStringLiteral("(все);-1"));
    spec.SetVisible(true);
    grid->SetSpecRow(&spec);
    PumpDBGrid();
    grid->MoveColExtent(grid->DataToRawColumn(1), grid->DataToRawColumn(0));
    PumpDBGrid();
    EXPECT_EQ(ColumnFields(grid), (QStringList{"Code", "Name"}));
    EXPECT_EQ(grid->ListField(), QStringLiteral("Name;Code"));
    EXPECT_EQ(grid->ListFieldIndex(), 0);
    EXPECT_EQ(SpecCells(grid), (QStringList{"-1", "(все)"}));
}

// A list of notes: the grid shows and reports each note's text.
class LookupGridOverNotes : public DBGridOnFormOf<TDBLookupGridEh> {};

// Over a memo field the selected item and the column's display text are the note's text itself.
TEST_F(LookupGridOverNotes, ANoteListShowsTheNotesThemselves)
{
    auto* table = Create<TMemTableEh>(form.get());
    table->FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    table->FieldDefs()->Add(QStringLiteral("Note"), ftMemo);
    table->CreateDataSet();
    const QString notes[] = {QStringLiteral("первая заметка"), QStringLiteral("вторая заметка")};
    for (int i = 0; i < 2; ++i) {
        table->Append();
        table->FieldByName(QStringLiteral("Code"))->SetAsInteger(i + 1);
        table->FieldByName(QStringLiteral("Note"))->SetAsString(notes[i]);
        table->Post();
    }
    table->First();
    Bind(table);
    grid->SetKeyField(QStringLiteral("Code"));
    grid->SetListField(QStringLiteral("Note"));
    PumpDBGrid();
    grid->SetKeyValue(Variant(2));
    EXPECT_EQ(grid->SelectedItem(), notes[1]);
    ASSERT_EQ(grid->Columns()->Count(), 1);
    EXPECT_EQ(grid->Columns()->Items(0)->DisplayText(), notes[1]);
}

}  // namespace
