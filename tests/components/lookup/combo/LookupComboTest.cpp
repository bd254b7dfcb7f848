// The lookup combo box through real key events: completion of typed text (Cyrillic case
// variants), keys that are not in the list, stepping, Delete, drop-down style's free text, and
// a list dataset that is closed, emptied or changed by others.
#include "components/lookup/DBLookupEh.h"
#include "components/lookup/DBLookupGridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"
#include "support/WidgetInput.h"

#include "CounterpartyCombo.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::Key;
using testsupport::PlaceOn;
using testsupport::ShowActive;
using testsupport::Type;

class LookupComboTest : public ::testing::Test, public TCounterpartyCombo {
public:
    int keyChanges = 0;

    void SetUp() override
    {
        MakeListAndControls();
        combo->SetKeyField(QStringLiteral("idPredpr"));
        combo->SetListField(QStringLiteral("NamePredprShort"));
        combo->SetListSource(listSource);
        combo->OnKeyValueChanged = [this](TObject*) { ++keyChanges; };
        ShowActive(form.get());
        combo->SetFocus();
        QApplication::processEvents();
    }

    int KeyNow() const { return combo->KeyValue().IsNull() ? 0 : combo->KeyValue().AsInteger(); }
};

TEST_F(LookupComboTest, TypingCompletesFromTheListWhateverTheCase)
{
    ASSERT_TRUE(combo->ListActive());
    // Lower-case "а" finds "Абв" only through the case-insensitive retry.
    Type(combo, QStringLiteral("а"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Абв"));
    EXPECT_EQ(combo->SelText(), QStringLiteral("бв"));
    EXPECT_EQ(KeyNow(), 10);
    Type(combo, QStringLiteral("л"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Альфа-Торг"));
    EXPECT_EQ(combo->SelText(), QStringLiteral("ьфа-Торг"));
    EXPECT_EQ(KeyNow(), 20);

    // A letter that matches nothing keeps key and text.
    Type(combo, QStringLiteral("ы"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Альфа-Торг"));
    EXPECT_EQ(KeyNow(), 20);

    // Backspace widens the completed tail; the next letter searches from there.
    Key(combo, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    EXPECT_EQ(combo->SelText(), QStringLiteral("льфа-Торг"));
    Type(combo, QStringLiteral("б"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Абв"));
    EXPECT_EQ(KeyNow(), 10);
}

TEST_F(LookupComboTest, KeyValueShowsItsRowAndAKeyNotInTheListShowsNothing)
{
    combo->SetKeyValue(Variant(30));
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_EQ(keyChanges, 1);
    combo->SetKeyValue(Variant(30));
    EXPECT_EQ(keyChanges, 1) << "the same key again is no change";

    combo->SetKeyValue(Variant(999));
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(KeyNow(), 999);

    // Setting the text selects its row; in list style a text not in the list is not shown.
    combo->SetText(QStringLiteral("ЗАО Вега"));
    EXPECT_EQ(KeyNow(), 40);
    combo->SetText(QStringLiteral("Нет такого"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));
    EXPECT_EQ(KeyNow(), 40);
}

TEST_F(LookupComboTest, UpDownStepThroughTheListAndDeleteClears)
{
    struct Step {
        int from;    // 0: no key
        int key;
        int expected;
    } steps[] = {
        {0, Qt::Key_Down, 10},     // a key not in the list goes to the first row
        {999, Qt::Key_Down, 10},
        {10, Qt::Key_Up, 10},      // stays at the first row
        {10, Qt::Key_Down, 20},
        {40, Qt::Key_Down, 40},    // stays at the last row
        {40, Qt::Key_Up, 30},
    };
    for (const Step& s : steps) {
        combo->SetKeyValue(s.from ? Variant(s.from) : Variant::Null());
        Key(combo, s.key);
        EXPECT_EQ(KeyNow(), s.expected) << "from " << s.from;
        EXPECT_EQ(combo->SelText(), combo->Text());
    }

    combo->SetKeyValue(Variant(20));
    combo->SelectAll();
    Key(combo, Qt::Key_Delete);
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(combo->Text(), QString());
}

TEST_F(LookupComboTest, DropDownStyleKeepsFreeTextWithANullKey)
{
    combo->SetStyle(csDropDownEh);
    Type(combo, QStringLiteral("бе"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_EQ(KeyNow(), 30);

    combo->SetText(QStringLiteral("Новое предприятие"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Новое предприятие"));
    EXPECT_TRUE(combo->KeyValue().IsNull());
    // Unbound, the free text is what the control's own value keeps.
    combo->UpdateData();
    EXPECT_EQ(combo->DataLink()->DataIndependentValue.AsString(), QStringLiteral("Новое предприятие"));
}

TEST_F(LookupComboTest, DropDownStyleCutLeavesTheKeyOfTheTextLeft)
{
    combo->SetStyle(csDropDownEh);
    combo->SetKeyValue(Variant(30));
    ASSERT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    combo->SetSelStart(3);
    combo->SetSelLength(int(combo->Text().size()) - 3);
    Key(combo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(combo->Text(), QStringLiteral("Бел"));
    EXPECT_TRUE(combo->KeyValue().IsNull()) << "the text left names no row";
    // Cut back to a whole entry: its key.
    combo->SetText(QStringLiteral("Абвгд"));
    ASSERT_TRUE(combo->KeyValue().IsNull());
    combo->SetSelStart(3);
    combo->SetSelLength(2);
    Key(combo, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(combo->Text(), QStringLiteral("Абв"));
    EXPECT_EQ(KeyNow(), 10);
}

// The drop-down settings copied from another box bring its special row, and the text follows it.
TEST_F(LookupComboTest, ADropDownBoxCopiedFromAnotherBringsItsSpecialRow)
{
    auto* model = PlaceOn<TDBLookupComboboxEh>(form.get(), 10, 100, 200, 22);
    TSpecRowEh* spec = model->DropDownBox()->SpecRow();
    spec->SetCellsText(QStringLiteral("Все предприятия"));
    spec->SetValue(Variant(-1));
    spec->SetVisible(true);
    model->DropDownBox()->SetRows(12);
    combo->SetKeyValue(Variant(-1));
    ASSERT_EQ(combo->Text(), QString());

    combo->SetDropDownBox(model->DropDownBox());
    EXPECT_EQ(combo->DropDownBox()->Rows(), 12);
    EXPECT_TRUE(combo->DropDownBox()->SpecRow()->Visible());
    EXPECT_EQ(combo->DropDownBox()->SpecRow()->Value().AsInteger(), -1);
    EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));
}

// Drop-down style: Delete leaves a text whose row, or none, holds the key, as Backspace and cut do.
TEST_F(LookupComboTest, DropDownStyleDeleteLeavesTheKeyOfTheTextLeft)
{
    combo->SetStyle(csDropDownEh);
    const struct {
        const char* text;
        int selStart, selLength;
        const char* left;
        int key;   // 0: none
    } cases[] = {
        {"Беларусбанк", 1, 0, "Бларусбанк", 0},   // one letter gone: no row is named so
        {"Абвг", 3, 0, "Абв", 10},                // free text back to a row's name
        {"ЗАО Вега", 0, 8, "", 0},                // the whole text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        combo->SetText(QString::fromUtf8(c.text));
        combo->SetSelStart(c.selStart);
        combo->SetSelLength(c.selLength);
        Key(combo, Qt::Key_Delete);
        EXPECT_EQ(combo->Text(), QString::fromUtf8(c.left));
        EXPECT_EQ(KeyNow(), c.key);
    }
}

// The special row's shortcut chooses it in drop-down style too: the text is not edited by it.
TEST_F(LookupComboTest, TheSpecialRowsShortcutChoosesItInDropDownStyle)
{
    TSpecRowEh* spec = combo->DropDownBox()->SpecRow();
    spec->SetCellsText(QStringLiteral("Все предприятия"));
    spec->SetValue(Variant(-1));
    spec->SetVisible(true);
    for (TDBLookupComboboxEhStyle style : {csDropDownListEh, csDropDownEh}) {
        SCOPED_TRACE(int(style));
        combo->SetStyle(style);
        combo->SetKeyValue(Variant(20));
        combo->SetSelStart(0);
        Key(combo, Qt::Key_Delete, Qt::AltModifier);
        EXPECT_EQ(KeyNow(), -1);
        EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));
        EXPECT_EQ(combo->SelText(), combo->Text());
    }
}

// The program replacing the selection: in list style the text that would make is looked up and
// only a list entry is taken; in drop-down style (while editing) the text is replaced and the
// key follows it, as after a paste.
TEST_F(LookupComboTest, ReplacingTheSelectionTakesTheRowOfTheTextItMakes)
{
    const struct {
        TDBLookupComboboxEhStyle style;
        int key;
        int selStart, selLength;
        const char* with;
        const char* text;
        int keyAfter;   // 0: none
    } cases[] = {
        {csDropDownListEh, 10, 0, 3, "ЗАО Вега", "ЗАО Вега", 40},
        {csDropDownListEh, 20, 1, 9, "бв", "Абв", 10},            // before + new + after
        {csDropDownListEh, 20, 0, 10, "зао вега", "ЗАО Вега", 40},  // found whatever the case
        {csDropDownListEh, 20, 1, 0, "x", "Альфа-Торг", 20},       // no such row: as it was
        {csDropDownEh, 30, 1, 10, "ыл", "Был", 0},
        {csDropDownEh, 30, 0, 11, "Абв", "Абв", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.with);
        combo->SetStyle(c.style);
        combo->SetKeyValue(Variant(c.key));
        combo->SetSelStart(c.selStart);
        combo->SetSelLength(c.selLength);
        // drop-down style takes text while its value is being edited
        if (c.style == csDropDownEh) {
            ASSERT_TRUE(combo->DataLink()->Edit());
        }
        combo->SetSelText(QString::fromUtf8(c.with));
        EXPECT_EQ(combo->Text(), QString::fromUtf8(c.text));
        EXPECT_EQ(KeyNow(), c.keyAfter);
    }
}

// Drop-down style with the special row shown: free text that names no row is not kept as the
// value; the value is the key, none, which the special row stands for.
TEST_F(LookupComboTest, FreeTextIsNotTheValueWhileTheSpecialRowShows)
{
    combo->SetStyle(csDropDownEh);
    TSpecRowEh* spec = combo->DropDownBox()->SpecRow();
    spec->SetCellsText(QStringLiteral("Все предприятия"));
    spec->SetVisible(true);
    combo->SetText(QStringLiteral("Новое предприятие"));
    ASSERT_TRUE(combo->KeyValue().IsNull());
    combo->UpdateData();
    EXPECT_TRUE(combo->DataLink()->DataIndependentValue.IsNull());
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(combo->Text(), QStringLiteral("Все предприятия"));
}

TEST_F(LookupComboTest, TrailingBlanksAndManyMatches)
{
    // Several rows start with "А": the first in list order is taken.
    Type(combo, QStringLiteral("А"));
    EXPECT_EQ(KeyNow(), 10);
    // An exact text with trailing blanks names no row.
    combo->SetKeyValue(Variant::Null());
    combo->SetText(QStringLiteral("Абв  "));
    EXPECT_TRUE(combo->KeyValue().IsNull());
    EXPECT_EQ(combo->Text(), QString());
}

TEST_F(LookupComboTest, ListClosedEmptiedOrChangedByOthers)
{
    combo->SetKeyValue(Variant(20));
    // Renamed by someone else: the shown text follows.
    list->Locate(QStringLiteral("idPredpr"), Variant(20), {});
    list->Edit();
    list->FieldByName(QStringLiteral("NamePredprShort"))->SetAsString(QStringLiteral("Альфа-Торг Плюс"));
    list->Post();
    EXPECT_EQ(combo->Text(), QStringLiteral("Альфа-Торг Плюс"));

    // Deleted: the key stays, its text goes.
    list->Delete();
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_EQ(KeyNow(), 20);

    // Closed: no list, typing and stepping do nothing and nothing raises.
    list->Close();
    EXPECT_FALSE(combo->ListActive());
    EXPECT_NO_THROW(Type(combo, QStringLiteral("б")));
    EXPECT_NO_THROW(Key(combo, Qt::Key_Down));
    EXPECT_EQ(KeyNow(), 20);

    // Open again and empty.
    list->Open();
    EXPECT_TRUE(combo->ListActive());
    list->EmptyTable();
    EXPECT_NO_THROW(Key(combo, Qt::Key_Down));
    EXPECT_NO_THROW(Type(combo, QStringLiteral("а")));
    EXPECT_EQ(combo->Text(), QString());
}

// A row chosen and not yet left (typed, or taken from the open list) stays chosen when the list
// is read again meanwhile.
TEST_F(LookupComboTest, AChoiceNotYetLeftSurvivesTheListReadAgain)
{
    const struct {
        const char* how;
        std::function<void()> choose;
        int key;
        const char* text;
    } choices[] = {
        {"typed", [&] { Type(combo, QStringLiteral("бе")); }, 30, "Беларусбанк"},
        {"taken from the open list",
         [&] {
             combo->DropDown();
             Key(combo, Qt::Key_Up);
             Key(combo, Qt::Key_Up);
             Key(combo, Qt::Key_Return, Qt::NoModifier, QString(QChar(13)));
         },
         20, "Альфа-Торг"},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.how);
        combo->SetKeyValue(Variant(40));
        combo->SelectAll();
        c.choose();
        ASSERT_EQ(KeyNow(), c.key);
        list->Close();
        list->Open();
        EXPECT_EQ(KeyNow(), c.key);
        EXPECT_EQ(combo->Text(), QString::fromUtf8(c.text));
        other->SetFocus();
        QApplication::processEvents();
        EXPECT_EQ(KeyNow(), c.key) << "left with the choice";
        combo->SetFocus();
        QApplication::processEvents();
    }
}

TEST_F(LookupComboTest, AKeyFieldMissingFromTheListLeavesNoList)
{
    EXPECT_THROW(combo->SetKeyField(QStringLiteral("NoSuchField")), EDatabaseError);
    EXPECT_FALSE(combo->ListActive());
    EXPECT_NO_THROW(Type(combo, QStringLiteral("а")));
    combo->SetKeyField(QStringLiteral("idPredpr"));
    EXPECT_TRUE(combo->ListActive());
}

}  // namespace

namespace {

// Bound to a field of another dataset: the field holds the key, the control shows its name.
class BoundLookupComboTest : public LookupComboTest {
public:
    TMemTableEh* invoices = nullptr;
    TDataSource* invoiceSource = nullptr;

    void SetUp() override
    {
        LookupComboTest::SetUp();
        invoices = Create<TMemTableEh>(form.get());
        invoices->FieldDefs()->Add(QStringLiteral("idSender"), ftInteger);
        invoices->CreateDataSet();
        invoices->AppendRecord({Variant(30)});
        invoices->AppendRecord({Variant::Null()});
        invoices->First();
        invoiceSource = Create<TDataSource>(form.get());
        invoiceSource->SetDataSet(invoices);
        combo->SetDataSource(invoiceSource);
        combo->SetDataField(QStringLiteral("idSender"));
    }
    TField* Sender() { return invoices->FieldByName(QStringLiteral("idSender")); }
};

}  // namespace

TEST_F(BoundLookupComboTest, TheFieldHoldsTheKeyChosenByTyping)
{
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_EQ(KeyNow(), 30);

    // Another record shows its own key's name; an empty field shows nothing.
    invoices->Next();
    EXPECT_EQ(combo->Text(), QString());
    EXPECT_TRUE(combo->KeyValue().IsNull());

    Type(combo, QStringLiteral("зао"));
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));
    other->SetFocus();
    QApplication::processEvents();
    invoices->Post();
    EXPECT_EQ(Sender()->AsInteger(), 40);

    // Delete with the whole text selected empties the field.
    combo->SetFocus();
    QApplication::processEvents();
    combo->SelectAll();
    Key(combo, Qt::Key_Delete);
    other->SetFocus();
    QApplication::processEvents();
    invoices->Post();
    EXPECT_TRUE(Sender()->IsNull());
}

// Drop-down style over a field: the whole text deleted empties the field once the control is
// left, and the text stays empty.
TEST_F(BoundLookupComboTest, DropDownStyleDeleteOfTheWholeTextEmptiesTheField)
{
    combo->SetStyle(csDropDownEh);
    ASSERT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    combo->SelectAll();
    Key(combo, Qt::Key_Delete);
    EXPECT_TRUE(combo->KeyValue().IsNull());
    other->SetFocus();
    QApplication::processEvents();
    invoices->Post();
    EXPECT_TRUE(Sender()->IsNull());
    EXPECT_EQ(combo->Text(), QString());
}

TEST_F(LookupComboTest, TheDropDownListChoosesByKeys)
{
    testsupport::Pump();
    combo->SetKeyValue(Variant(20));
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();   // the list lays itself out once shown
    ASSERT_TRUE(combo->ListVisible());
    ASSERT_NE(combo->DataList(), nullptr);
    EXPECT_TRUE(combo->DataList()->Visible());
    // four entries, fewer than the seven rows a list shows at most
    EXPECT_EQ(combo->DataList()->RowCount(), 4);
    EXPECT_EQ(combo->DataList()->VisibleDataRowCount(), 4) << "no bar or grip hides a row";
    EXPECT_GE(combo->DataList()->Width(), combo->Width());
    EXPECT_EQ(combo->DataList()->KeyValue().AsInteger(), 20);

    // Down and Up move in the list only; Esc closes it and keeps the key.
    Key(combo, Qt::Key_Down);
    Key(combo, Qt::Key_Down);
    Key(combo, Qt::Key_Up);
    EXPECT_EQ(combo->DataList()->KeyValue().AsInteger(), 30);
    EXPECT_EQ(KeyNow(), 20);
    Key(combo, Qt::Key_Escape);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(KeyNow(), 20);
    EXPECT_EQ(combo->Text(), QStringLiteral("Альфа-Торг"));

    // Enter takes the list's row.
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();   // the list lays itself out once shown
    ASSERT_TRUE(combo->ListVisible());
    Key(combo, Qt::Key_Down);
    Key(combo, Qt::Key_Down);
    Key(combo, Qt::Key_Return);
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(KeyNow(), 40);
    EXPECT_EQ(combo->Text(), QStringLiteral("ЗАО Вега"));

    // The focus leaving closes the list without taking its row.
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();   // the list lays itself out once shown
    ASSERT_TRUE(combo->ListVisible());
    Key(combo, Qt::Key_Up);
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_EQ(KeyNow(), 40);
}

TEST_F(LookupComboTest, AClickOnARowOfTheOpenListTakesIt)
{
    testsupport::Pump();
    combo->SetKeyValue(Variant(10));
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();
    ASSERT_TRUE(combo->ListVisible());
    TPopupDataGridEh* grid = combo->DataList();
    const TRect r = grid->CellRect(0, grid->TopDataOffset() + 2);
    const QPointF at(r.Left + 5, (r.Top + r.Bottom) / 2);
    QWidget* w = grid->Widget();
    // the events queued between a press and its release run as they would for a user
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    testsupport::Pump();
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    testsupport::Pump();
    EXPECT_FALSE(combo->ListVisible());
    EXPECT_FALSE(grid->Visible());
    EXPECT_EQ(KeyNow(), 30);
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_TRUE(combo->Focused()) << "the click leaves the focus in the box";
}

namespace {

TEST_F(LookupComboTest, AColumnMovedInTheOpenListKeepsItsOrderAfterTheListCloses)
{
    testsupport::Pump();
    combo->SetListField(QStringLiteral("NamePredprShort;idPredpr"));
    combo->DropDownBox()->SpecRow()->SetCellsText(QStringLiteral("(все);0"));
    combo->DropDownBox()->SpecRow()->SetVisible(true);
    combo->SetKeyValue(Variant(30));
    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();
    ASSERT_TRUE(combo->ListVisible());
    TPopupDataGridEh* grid = combo->DataList();
    ASSERT_EQ(grid->Columns()->Count(), 2);
    grid->MoveColExtent(grid->DataToRawColumn(1), grid->DataToRawColumn(0));
    Key(combo, Qt::Key_Escape);
    ASSERT_FALSE(combo->ListVisible());

    EXPECT_EQ(combo->ListField(), QStringLiteral("idPredpr;NamePredprShort"));
    EXPECT_EQ(combo->ListFieldIndex(), 1) << "the box still shows the name";
    EXPECT_EQ(combo->Text(), QStringLiteral("Беларусбанк"));
    EXPECT_EQ(combo->DropDownBox()->SpecRow()->CellsText(), QStringLiteral("0;(все)"));

    Key(combo, Qt::Key_Down, Qt::AltModifier);
    testsupport::Pump();
    ASSERT_TRUE(combo->ListVisible());
    EXPECT_EQ(combo->DataList()->Columns()->Items(0)->FieldName(), QStringLiteral("idPredpr"));
    Key(combo, Qt::Key_Escape);
}

}  // namespace
