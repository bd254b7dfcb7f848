// Typing and pasting into the in-place editor: completion from the pick list and the lookup
// list, list-limited cells, numbers, and text the field refuses.
#include "InplaceFixture.h"
#include "support/ErrorCapture.h"

namespace {

class TypingTest : public InplaceTest {
protected:
    // Goods with Name, Qty, Price, Kind and KindId bars; Kind offers a pick list.
    TDBAxisGridInplaceEdit* EditKind(const QStringList& Items)
    {
        MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Kind"),
                  QStringLiteral("KindId")});
        // StringsOf reuses the fixture's member list, so the pointer handed to Assign stays valid
        // for the whole test.
        Bar(3)->PickList()->Assign(StringsOf(Items));
        return EditBar(3);
    }
    // Each call clears the previous contents first, so two calls never mix their items.
    TStringList* StringsOf(const QStringList& Items)
    {
        strings.Clear();
        for (const QString& s : Items)
            strings.Add(s);
        return &strings;
    }
    // Ties bar 4 to the kinds dataset: the goods field KindId is matched against Code in kinds,
    // and the cell shows that row's Title.
    void MakeLookup()
    {
        TDBLookupDataEh* l = Bar(4)->LookupParams();
        l->SetKeyFieldNames(QStringLiteral("KindId"));
        l->SetLookupDataSet(kinds);
        l->SetLookupKeyFieldNames(QStringLiteral("Code"));
        l->SetLookupDisplayFieldName(QStringLiteral("Title"));
    }
    static QString Selected(TDBAxisGridInplaceEdit* e) { return e->SelText(); }

    TStringList strings;
};

}  // namespace

// Assumes the Wood row the editor opens on. The first match is taken from the pick list in list
// order, and only case breaks a tie.
TEST_P(TypingTest, PickListCompletesToTheFirstMatchingItemWithTheRestSelected)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("wool"), QStringLiteral("Wood"), QStringLiteral("Metal")});
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), esPickList);
    e->SelectAll();
    // With the whole text selected, the typed character replaces it before the list is searched.
    Type(e, QStringLiteral("W"));
    // A match of the exact case wins over an earlier item that matches only ignoring case.
    EXPECT_EQ(e->Text(), QStringLiteral("Wood"));
    // The caret sits after the one typed character, and the completed tail "ood" stays selected,
    // so the next character overwrites it.
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(Selected(e), QStringLiteral("ood"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("Wood"));
    // Typing puts the goods dataset into edit mode even though nothing has been posted yet.
    EXPECT_EQ(goods->State(), dsEdit);

    // Not in the list and not limited: the typed text stays, caret at its end.
    Type(e, QStringLiteral("x"));
    EXPECT_EQ(e->Text(), QStringLiteral("Wx"));
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 0);
    EXPECT_EQ(grid->EditText(), QStringLiteral("Wx"));
}

// With the default case-insensitive search, "W" still reaches "wool" because no item starts with
// an upper-case W.
TEST_P(TypingTest, CaseIsIgnoredOnlyWhenNothingMatchesWithIt)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("wool")});
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    Type(e, QStringLiteral("W"));
    EXPECT_EQ(e->Text(), QStringLiteral("wool"));

    // With case-insensitive search turned off, "W" has no match and stays as typed, while "M"
    // still finds "Metal" by exact case.
    Bar(3)->SetCaseInsensitiveTextSearch(false);
    e->SelectAll();
    Type(e, QStringLiteral("M"));
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    e->SelectAll();
    Type(e, QStringLiteral("W"));
    EXPECT_EQ(e->Text(), QStringLiteral("W"));
}

TEST_P(TypingTest, ListLimitedCellSwallowsCharactersThatMatchNoItem)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("Wood")});
    ASSERT_NE(e, nullptr);
    Bar(3)->SetLimitTextToListValues(true);
    e->SelectAll();
    Type(e, QStringLiteral("Me"));
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    EXPECT_EQ(Selected(e), QStringLiteral("tal"));
    // "z" would make "Mez", which no item starts with. The limited cell drops the key, and both
    // the text and the selection stay as they were.
    Type(e, QStringLiteral("z"));
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    EXPECT_EQ(Selected(e), QStringLiteral("tal"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("Metal"));
}

TEST_P(TypingTest, BackspaceInListLimitedCellMovesTheCaretAndDeletesNothing)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("Wood")});
    ASSERT_NE(e, nullptr);
    Bar(3)->SetLimitTextToListValues(true);
    // Puts the caret after "Met" with no selection.
    e->SetSelStart(3);
    e->SetSelLength(0);
    // Backspace with its control character, code 8. In a limited cell it only moves the caret
    // left, so the selection ends at 2 and the text is untouched.
    Press(e, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    EXPECT_EQ(e->SelStart() + e->SelLength(), 2);
}

// Price is numeric, so both '.' and ',' are typed as FormatSettings.DecimalSeparator. The text
// field Name keeps both characters as they are.
TEST_P(TypingTest, CommaAndPointBothTypeTheDecimalSeparatorOnNumbers)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Price")});
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    Type(e, QStringLiteral("1.5"));
    EXPECT_EQ(e->Text(), QStringLiteral("1") + FormatSettings.DecimalSeparator + QStringLiteral("5"));
    e->SelectAll();
    Type(e, QStringLiteral("2,5"));
    EXPECT_EQ(e->Text(), QStringLiteral("2") + FormatSettings.DecimalSeparator + QStringLiteral("5"));
    // A text field keeps its characters.
    TDBAxisGridInplaceEdit* n = EditBar(0);
    n->SelectAll();
    Type(n, QStringLiteral("a.b,c"));
    EXPECT_EQ(n->Text(), QStringLiteral("a.b,c"));
}

// Qty starts at 5. 'x' is refused while 1 and 2 get through, which gives "12". The record still
// holds 5 because typing alone does not write the field.
TEST_P(TypingTest, CharactersTheFieldRefusesAreNotTyped)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text(), QStringLiteral("5"));
    e->SelectAll();
    Type(e, QStringLiteral("1x2"));
    EXPECT_EQ(e->Text(), QStringLiteral("12"));
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Qty"))->AsInteger(), 5);
}

// A paste is checked as one value. "1a2b3" is refused as a whole and leaves the previous text. "1
// 234" is taken as 1234 with the space dropped, and the caret lands after its fourth digit.
TEST_P(TypingTest, PasteIntoAPlainCellReadsANumberWholeAndRespectsTheLength)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    TDBAxisGridInplaceEdit* q = EditBar(1);
    ASSERT_NE(q, nullptr);
    q->SelectAll();
    // Dropping the letters would make another number of it.
    const QString before = q->Text();
    Paste(q, QStringLiteral("1a2b3"));
    EXPECT_EQ(q->Text(), before);
    Paste(q, QStringLiteral("1 234"));
    EXPECT_EQ(q->Text(), QStringLiteral("1234"));
    EXPECT_EQ(q->SelStart(), 4);
    EXPECT_EQ(grid->EditText(), QStringLiteral("1234"));

    // Name holds 20 characters: the pasted part is cut to what still fits.
    TDBAxisGridInplaceEdit* n = EditBar(0);
    ASSERT_EQ(n->MaxLength(), 20);
    // Caret after the first letter of the six-letter "Гвозди". Only 20 - 6 = 14 pasted characters
    // fit, which gives "Г" + "0123456789ABCD" + "возди" with the caret at 1 + 14 = 15.
    n->SetSelStart(1);
    n->SetSelLength(0);
    Paste(n, QStringLiteral("0123456789ABCDEFGHIJ"));
    EXPECT_EQ(n->Text().size(), 20);
    EXPECT_TRUE(n->Text().startsWith(QStringLiteral("Г0123456789ABC")));
    EXPECT_TRUE(n->Text().endsWith(QStringLiteral("возди")));
    EXPECT_EQ(n->SelStart(), 15);
}

// In a limited cell a paste runs the same prefix search as typing. "Wo" completes to "Wood" with
// "od" selected, and "Stone" matches nothing, so it is ignored.
TEST_P(TypingTest, PasteIntoAListLimitedCellTakesOnlyListItems)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("Wood")});
    ASSERT_NE(e, nullptr);
    Bar(3)->SetLimitTextToListValues(true);
    e->SelectAll();
    Paste(e, QStringLiteral("Wo"));
    EXPECT_EQ(e->Text(), QStringLiteral("Wood"));
    EXPECT_EQ(Selected(e), QStringLiteral("od"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("Wood"));

    e->SelectAll();
    Paste(e, QStringLiteral("Stone"));
    EXPECT_EQ(e->Text(), QStringLiteral("Wood"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("Wood"));

    // A clipboard without text leaves the cell as it was.
    QGuiApplication::clipboard()->clear();
    e->SelectAll();
    // Ctrl+V is sent with its control character, code 22. With no clipboard text the cell keeps
    // "Wood".
    testsupport::Key(e, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(e->Text(), QStringLiteral("Wood"));
}

// In a limited cell, cutting or clearing only part of the text would leave a value that is not in
// the list, so both are refused. Clearing the whole selection does empty the cell.
TEST_P(TypingTest, CutAndClearOfPartOfAListLimitedTextDoNothing)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("Wood")});
    ASSERT_NE(e, nullptr);
    Bar(3)->SetLimitTextToListValues(true);
    e->SetSelStart(1);
    e->SetSelLength(2);
    e->Perform(WM_CUT, 0, 0);
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    e->Perform(WM_CLEAR, 0, 0);
    EXPECT_EQ(e->Text(), QStringLiteral("Metal"));
    e->SelectAll();
    e->Perform(WM_CLEAR, 0, 0);
    EXPECT_EQ(e->Text(), QString());
}

// The lookup cell shows the Title of the kinds row whose Code equals KindId. The test expects
// "Металл" for the initial record and keys 2 and 3 for "Дерево" and "Мебель".
TEST_P(TypingTest, LookupCellCompletesFromTheListDatasetAndCarriesItsKey)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Kind"),
              QStringLiteral("KindId")});
    MakeLookup();
    TDBAxisGridInplaceEdit* e = EditBar(4);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->EditStyle(), esLookupDataList);
    EXPECT_EQ(e->Text(), QStringLiteral("Металл"));
    e->SelectAll();
    // A lower-case "д" finds "Дерево", so the lookup search ignores case here. The rest of the
    // title stays selected.
    Type(e, QStringLiteral("д"));
    EXPECT_EQ(e->Text(), QStringLiteral("Дерево"));
    EXPECT_EQ(Selected(e), QStringLiteral("ерево"));
    // Choosing a row also sets the edit key that the grid will write to KindId.
    EXPECT_EQ(grid->EditKeyValue().AsInteger(), 2);

    // Pasting goes through the same search.
    e->SelectAll();
    Paste(e, QStringLiteral("Меб"));
    EXPECT_EQ(e->Text(), QStringLiteral("Мебель"));
    EXPECT_EQ(grid->EditKeyValue().AsInteger(), 3);

    // Delete with the whole text selected empties the cell and its key.
    e->SelectAll();
    // Deleting the whole text leaves no row chosen, so both the key and the edit text become
    // empty.
    Press(e, Qt::Key_Delete);
    EXPECT_EQ(e->Text(), QString());
    EXPECT_TRUE(grid->EditKeyValue().IsNull());
    EXPECT_EQ(grid->EditText(), QString());
}

TEST_P(TypingTest, LookupCellLimitedToTheListDropsUnknownText)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Kind"),
              QStringLiteral("KindId")});
    MakeLookup();
    TDBAxisGridInplaceEdit* e = EditBar(4);
    ASSERT_NE(e, nullptr);
    // The test expects a lookup bar to be limited to the list by default.
    ASSERT_TRUE(Bar(4)->LimitTextToListValues());
    e->SelectAll();
    Type(e, QStringLiteral("ж"));
    EXPECT_EQ(e->Text(), QStringLiteral("Металл"));
    e->SelectAll();
    Paste(e, QStringLiteral("Стекло"));
    EXPECT_EQ(e->Text(), QStringLiteral("Металл"));

    // Without the limit the text is taken with no key.
    Bar(4)->SetLimitTextToListValues(false);
    e->SelectAll();
    Type(e, QStringLiteral("ж"));
    EXPECT_EQ(e->Text(), QStringLiteral("ж"));
    EXPECT_TRUE(grid->EditKeyValue().IsNull());
}

// After the dataset closes, the editor may already be hidden. Input is sent only if it is still
// visible, and the test checks that nothing reopens the dataset.
TEST_P(TypingTest, ClosedDatasetWhileEditingChangesNothing)
{
    TDBAxisGridInplaceEdit* e = EditKind({QStringLiteral("Metal"), QStringLiteral("Wood")});
    ASSERT_NE(e, nullptr);
    goods->Close();
    testsupport::Pump();
    if (e->Visible()) {
        e->SelectAll();
        Type(e, QStringLiteral("W"));
        Paste(e, QStringLiteral("Wood"));
    }
    EXPECT_FALSE(goods->Active());
}

// Each TypingTest case runs once over a memory table and once over a query.
INSTANTIATE_TEST_SUITE_P(Data, TypingTest, ::testing::Values(TDataKind::MemTable, TDataKind::Query), DataKindName);

namespace {
class CellParamsTest : public InplaceTest {};
}

// The bar's read-only state reaches the editor; a cell event that overrides it takes over
// and the editor's own setting is no longer consulted.
TEST_P(CellParamsTest, ReadOnlyComesFromTheBarUnlessACellEventChangesIt)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Qty")});
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    // For Qty the editor records a read-only state of its own, while the state in force comes from
    // the bar and is false.
    EXPECT_TRUE(e->ReadOnlyStored());
    EXPECT_FALSE(e->ReadOnly());

    auto* bar = static_cast<TInplaceTestBar*>(Bar(0));
    // The handler acts only in edit mode. It flips the read-only flag and sets colour and text, so
    // the editor for Name shows the event's values instead of the field's.
    bar->OnCellParams = [](bool EditMode, TAxisColCellParamsEh* P) {
        if (EditMode) {
            P->FReadOnly = !P->FReadOnly;
            P->FBackground = clYellow;
            P->FText = QStringLiteral("shown");
        }
    };
    TDBAxisGridInplaceEdit* n = EditBar(0);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->ReadOnlyStored());
    EXPECT_EQ(n->Color(), clYellow);
    EXPECT_EQ(n->Text(), QStringLiteral("shown"));
}

// Text the field cannot convert is not written: the record keeps its value.
TEST_P(CellParamsTest, TextTheFieldRefusesOnWritingLeavesTheRecordAsItWas)
{
    MakeGrid({QStringLiteral("Name"), QStringLiteral("Made")});
    TDBAxisGridInplaceEdit* e = EditBar(1);
    ASSERT_NE(e, nullptr);
    e->SelectAll();
    Type(e, QStringLiteral("99.99.9999"));
    EXPECT_EQ(grid->EditText(), QStringLiteral("99.99.9999"));
    // ErrorOf returns "<no error>" when nothing is raised, so this checks that writing an
    // impossible date raises an error.
    EXPECT_NE(ErrorOf([&] { grid->UpdateData(); }), QStringLiteral("<no error>"));
    // After the failed write, Made stays null and Name keeps its earlier value.
    EXPECT_TRUE(goods->FieldByName(QStringLiteral("Made"))->IsNull());
    EXPECT_EQ(goods->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Гвозди"));
}

INSTANTIATE_TEST_SUITE_P(Data, CellParamsTest, ::testing::Values(TDataKind::MemTable, TDataKind::Query), DataKindName);
