// The search panel's filter over the reconciled result: a text typed into the panel is
// highlighted in the cells that hold it, and Enter keeps exactly the rows that hold it, whatever
// kind of column holds it (text, calculated, date, amount). Esc gives every row back.
#include "support/ProgramOnXServer.h"
#include "support/ServerKeyboard.h"

#include "components/output/export/ReadBack.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"

#include <algorithm>

using namespace journey;

namespace {

class SearchFilterJourney : public ProgramOnXServer {
protected:
    TMemTableEh* Result() { return dm->CompareMemTableEh; }
    QString Shown(const char* Field)
    {
        return Grid()->FindFieldColumn(QString::fromLatin1(Field))->DisplayText();
    }
    // The columns the panel searches: the shown ones and the counterparty the group rows show.
    std::vector<TColumnEh*> Searched()
    {
        std::vector<TColumnEh*> columns;
        for (int i = 0; i < Grid()->Columns()->Count(); ++i) {
            TColumnEh* c = Grid()->Columns()->Items(i);
            if (c->Visible() || c->FieldName() == QStringLiteral("namepredpr"))
                columns.push_back(c);
        }
        return columns;
    }
    // A record as the grid shows it, one text per searched column.
    QString RowText()
    {
        QStringList cells;
        for (TColumnEh* c : Searched())
            cells << c->DisplayText();
        return cells.join(u'|');
    }
    // The rows the table lets through now, each as the grid shows it, in a fixed order.
    QStringList Rows()
    {
        QStringList rows;
        for (int r = 0; r < Result()->InstantReadRowCount(); ++r) {
            Result()->InstantReadEnter(r);
            rows << RowText();
            Result()->InstantReadLeave();
        }
        rows.sort();
        return rows;
    }
    // The rows where a searched cell shows the text (case aside): the ones the panel highlights.
    QStringList RowsHolding(const QString& Text)
    {
        QStringList rows;
        for (int r = 0; r < Result()->InstantReadRowCount(); ++r) {
            Result()->InstantReadEnter(r);
            bool holds = false;
            for (TColumnEh* c : Searched())
                holds = holds || c->DisplayText().contains(Text, Qt::CaseInsensitive);
            if (holds)
                rows << RowText();
            Result()->InstantReadLeave();
        }
        rows.sort();
        return rows;
    }
    // The first record's shown text in the column, where it is longer than a few characters.
    QString FirstShown(const char* Field)
    {
        for (int r = 0; r < Result()->InstantReadRowCount(); ++r) {
            Result()->InstantReadEnter(r);
            const QString text = Shown(Field);
            Result()->InstantReadLeave();
            if (text.size() > 3)
                return text;
        }
        return QString();
    }

    // ---- what the grid shows, whichever table it is bound to ----

    TNavFindEditEh* Box() { return Grid()->SearchPanelControl()->FindEditor(); }
    TMemTableEh* Bound() { return dynamic_cast<TMemTableEh*>(GridData(Grid())); }
    // The invoice numbers of the rows the bound table lets through, in a fixed order.
    QStringList Invoices(const QString& Holding = QString())
    {
        QStringList numbers;
        TMemTableEh* t = Bound();
        for (int r = 0; r < t->InstantReadRowCount(); ++r) {
            t->InstantReadEnter(r);
            bool holds = Holding.isEmpty();
            for (TColumnEh* c : Searched())
                holds = holds || c->DisplayText().contains(Holding, Qt::CaseInsensitive);
            if (holds)
                numbers << Shown("invoicefullname");
            t->InstantReadLeave();
        }
        numbers.sort();
        return numbers;
    }
    // A click into the panel's box above the grid: the keys go there.
    void ClickIntoTheBox()
    {
        Click(Box(), TPoint(5, Box()->Height() / 2));
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Box()->Widget(); }))
            << "the click left the keyboard elsewhere";
    }
};

TEST_F(SearchFilterJourney, EnterKeepsTheRowsThePanelHighlightsInEveryKindOfColumn)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QStringList all = Rows();
    ASSERT_GT(all.size(), 3);

    struct Case {
        const char* Kind;
        QString Text;
    };
    const Case cases[] = {
        {"text", FirstShown("invoicefullname").left(6)},
        {"calculated", QStringLiteral("Ошибка")},
        {"calculated amount", FirstShown("ndsdiff")},
        {"date", FirstShown("datetrans")},
        {"amount", FirstShown("ndsexcel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Text.toStdString());
        ASSERT_FALSE(c.Text.isEmpty());
        const QStringList expected = RowsHolding(c.Text);
        ASSERT_FALSE(expected.isEmpty()) << "no row shows the text";
        ASSERT_LT(expected.size(), all.size()) << "every row shows the text";

        // a record's row clicked, Ctrl+F, the text typed and Enter
        ClickRow(Tree()->FlatVisibleCount() - 1, Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index());
        Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), Grid()->SearchPanelControl()->FindEditor()->Widget());
        Type(c.Text);
        Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        EXPECT_EQ(Rows(), expected);

        // Esc leaves the panel and its filter
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        EXPECT_EQ(Rows(), all);
    }
    EXPECT_TRUE(user.Calls.empty());
}

// Typing into the panel and deleting the text again: the search runs from the result's first row
// as the grid shows it, and the emptied text finds the first row with an empty cell.
TEST_F(SearchFilterJourney, TheEmptiedTextGoesToTheFirstRowWithAnEmptyCell)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    // The records as the grid orders them, collapsed groups and all.
    std::vector<int> shown;
    for (TGroupDataTreeNodeEh* n = Tree()->GetFirst(); n; n = Tree()->GetNext(n))
        if (n->NodeType() == dntDataSetRecordEh)
            shown.push_back(n->DataSetRecordViewNo());
    auto emptyCell = [&](int Row) {
        Result()->InstantReadEnter(Row);
        bool empty = false;
        for (TColumnEh* c : Searched())
            empty = empty || c->EditText().isEmpty();
        Result()->InstantReadLeave();
        return empty;
    };
    const auto firstEmpty = std::find_if(shown.begin(), shown.end(), emptyCell);
    ASSERT_NE(firstEmpty, shown.end()) << "no record has an empty cell";
    // The invoice number of the last record shown, which no row before it holds.
    Result()->InstantReadEnter(shown.back());
    const QString text = Shown("invoicefullname");
    Result()->InstantReadLeave();
    ASSERT_FALSE(text.isEmpty());

    ClickRow(Tree()->FlatVisibleCount() - 1, Grid()->FindFieldColumn(QStringLiteral("invoicefullname"))->Index());
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Grid()->SearchPanelControl()->FindEditor()->Widget());
    Type(text);
    const int typedAt = Result()->InstantReadCurRow();
    ASSERT_NE(typedAt, *firstEmpty) << "the typed text's record has an empty cell as well";
    // The whole text selected and deleted at once.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_TRUE(Grid()->SearchPanelControl()->FindEditor()->Text().isEmpty());
    EXPECT_EQ(Result()->InstantReadCurRow(), *firstEmpty);
    TGroupDataTreeNodeEh* node = Grid()->CurGroupDataNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->DataSetRecordViewNo(), *firstEmpty) << "the grid shows the found record";
    EXPECT_TRUE(user.Calls.empty());
}

// Enter in the empty box shows every row, as the box emptied by typing does: not only the
// records with an empty cell.
TEST_F(SearchFilterJourney, EnterInTheEmptyBoxShowsEveryRow)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QStringList all = Invoices();
    const int groups = Tree()->Root()->Count();
    ASSERT_GT(groups, 1);

    ASSERT_NO_FATAL_FAILURE(ClickIntoTheBox());
    ASSERT_TRUE(Box()->Text().isEmpty());
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Invoices(), all);
    EXPECT_EQ(Tree()->Root()->Count(), groups);
    EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());

    // "zzz" applied, the box emptied, Enter again
    Type(QStringLiteral("zzz"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(Invoices().isEmpty());
    Key(Qt::Key_Home, Qt::ShiftModifier);
    Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    ASSERT_TRUE(Box()->Text().isEmpty());
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(Invoices(), all);
    EXPECT_EQ(Tree()->Root()->Count(), groups);
    EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());
    EXPECT_TRUE(user.Calls.empty());
}

// The text in the box and the rows the grid shows agree whatever reads the rows again: F5 saves,
// F6 loads the saved reconciliation in the live one's place, "Обновить" reconciles anew.
TEST_F(SearchFilterJourney, TheBoxAndTheRowsShownAgreeAfterF5F6AndRefresh)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    const QStringList all = Invoices();
    // The last counterparty's name: a part of the rows hold it.
    const QString text = Tree()->Root()->GetDataItem(Tree()->Root()->Count() - 1)->DisplayValue();
    const QStringList holding = Invoices(text);
    ASSERT_FALSE(holding.isEmpty());
    ASSERT_LT(holding.size(), all.size());

    ASSERT_NO_FATAL_FAILURE(ClickIntoTheBox());
    Type(text);
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_EQ(Invoices(), holding);
    ASSERT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());
    Key(Qt::Key_Tab);
    ASSERT_TRUE(GiveKeyboard(Grid()));

    const auto agree = [&](const char* After, TDataSource* Source) {
        SCOPED_TRACE(After);
        EXPECT_EQ(Grid()->DataSource(), Source);
        EXPECT_EQ(Box()->Text(), text);
        EXPECT_EQ(Invoices(), holding);
        EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());
    };
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    agree("F5", dm->CompareMemTableEhDS);
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    agree("Обновить", dm->CompareMemTableEhDS);

    ASSERT_TRUE(GiveKeyboard(Grid()));
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    agree("F6", dm->TmpDararedInvMemTableEhDS);
    // F6 again, over the saved rows it shows
    ASSERT_TRUE(GiveKeyboard(Grid()));
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    agree("F6 again", dm->TmpDararedInvMemTableEhDS);

    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    agree("Обновить after F6", dm->CompareMemTableEhDS);
    EXPECT_EQ(user.Calls.size(), 1u);

    // Esc in the box gives every row back.
    ASSERT_NO_FATAL_FAILURE(ClickIntoTheBox());
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    EXPECT_TRUE(Box()->Text().isEmpty());
    EXPECT_EQ(Invoices(), all);
    EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());
}

// The same with the keys and the mouse going through the X server.
class SearchFilterOnTheServer : public SearchFilterJourney {
protected:
    testsupport::TServerKeyboard keyboard;
    testsupport::TServerPointer pointer;
    xcb_keycode_t ctrl = 0, enter = 0;

    // The program reconciled, the keyboard in the result grid's window.
    void Reconciled(int Size = 4)
    {
        ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
        ctrl = keyboard.KeyCodeOf(0xffe3);
        enter = keyboard.KeyCodeOf(0xff0d);
        StartProgram(Size);
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_TRUE(GiveKeyboard(Grid()));
        ASSERT_TRUE(testsupport::WaitFor([&] { return keyboard.FocusWindow() == w->Widget()->effectiveWinId(); }));
    }
    // A click into the box; true once it has the keyboard.
    bool IntoTheBox()
    {
        pointer.Click(Global(Box(), TPoint(5, Box()->Height() / 2)));
        return testsupport::WaitFor([&] { return QApplication::focusWidget() == Box()->Widget(); });
    }
    // The text and Enter typed in the box; true once the grid filters by it.
    bool Apply(const QString& Text)
    {
        keyboard.Type(Text);
        keyboard.Click(enter);
        return testsupport::WaitFor([&] { return Grid()->SearchFilterText() == Text; });
    }
};

// February's reconciliation with every group open (Ctrl+Num+): a block of cells dragged with the
// mouse, "2024" + Enter in the box, a click on a cell, then Ctrl+A in the box and "02" + Enter.
// The program lives on and shows the rows holding the second text.
TEST_F(SearchFilterOnTheServer, ASecondTextAfterADraggedBlockIsAppliedAsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(Reconciled());
    const QStringList holding = Invoices(QStringLiteral("02"));
    ASSERT_FALSE(holding.isEmpty());
    auto allOpen = [&] {
        for (int g = 0; g < Tree()->Root()->Count(); ++g)
            if (!Tree()->Root()->GetDataItem(g)->Expanded())
                return false;
        return true;
    };
    keyboard.Click(keyboard.KeyCodeOf(0xffab), {ctrl});
    ASSERT_TRUE(testsupport::WaitFor(allOpen)) << "Ctrl+Num+ left a group closed";
    // two records one under the other
    int first = 0;
    while (first + 1 < Tree()->FlatVisibleCount() && (Tree()->GetFlatVisibleType(first) != dntDataSetRecordEh ||
                                                      Tree()->GetFlatVisibleType(first + 1) != dntDataSetRecordEh))
        ++first;
    ASSERT_LT(first + 1, Tree()->FlatVisibleCount());

    const QPoint from = Global(Grid(), CellCentre(first, 1)), to = Global(Grid(), CellCentre(first + 1, 2));
    pointer.Press(from);
    pointer.MoveTo((from + to) / 2);
    pointer.MoveTo(to);
    pointer.Release();
    ASSERT_TRUE(testsupport::WaitFor([&] { return Grid()->Selection()->SelectionType() == gstRectangle; }))
        << "the drag made no block";
    ASSERT_TRUE(IntoTheBox());
    ASSERT_TRUE(Apply(QStringLiteral("2024")));

    pointer.Click(Global(Grid(), CellCentre(1, 1)));
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Grid()->Widget(); }));
    EXPECT_EQ(Grid()->Selection()->SelectionType(), gstNon);
    ASSERT_TRUE(IntoTheBox());
    keyboard.Click(keyboard.KeyCodeOf('a'), {ctrl});
    ASSERT_TRUE(Apply(QStringLiteral("02")));
    EXPECT_EQ(Box()->Text(), QStringLiteral("02"));
    EXPECT_EQ(Invoices(), holding);
    EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());
    EXPECT_TRUE(user.Calls.empty());
}

// A text applied from the last row of the result, every group open: the first screen shows the
// result from its first row, the first counterparty's group row on top.
TEST_F(SearchFilterOnTheServer, AfterATextTheFirstScreenStartsAtTheFirstRow)
{
    ASSERT_NO_FATAL_FAILURE(Reconciled(10));
    keyboard.Click(keyboard.KeyCodeOf(0xffab), {ctrl});
    keyboard.Click(keyboard.KeyCodeOf(0xff57), {ctrl});
    ASSERT_TRUE(testsupport::WaitFor([&] { return Grid()->TopRow() > Grid()->TopDataOffset(); }))
        << "Ctrl+End left the first screen";

    ASSERT_TRUE(IntoTheBox());
    ASSERT_TRUE(Apply(QStringLiteral("2024")));
    EXPECT_EQ(Grid()->TopRow(), Grid()->TopDataOffset());
    EXPECT_EQ(Tree()->GetFlatVisibleType(0), dntDataGroupEh);
}

// Three blanks and Enter in the box filter nothing, as the empty box: every row stays, and the
// window's export writes them all.
TEST_F(SearchFilterOnTheServer, BlanksAloneInTheBoxFilterNothing)
{
    ASSERT_NO_FATAL_FAILURE(Reconciled());
    const QStringList all = Invoices();
    ASSERT_TRUE(IntoTheBox());
    keyboard.Type(QStringLiteral("   "));
    keyboard.Click(enter);
    keyboard.Click(keyboard.KeyCodeOf(0xff09));
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Grid()->Widget(); }));
    EXPECT_EQ(Box()->Text(), QStringLiteral("   "));
    EXPECT_EQ(Invoices(), all);
    EXPECT_NO_FATAL_FAILURE(ExpectGroupRowsSumTheirRecords());

    const QString csv = dir.filePath(QStringLiteral("Все.csv"));
    user.ThenFiles({csv}).Then(IDOK);
    keyboard.Click(keyboard.KeyCodeOf('t'), {ctrl});
    ASSERT_TRUE(PumpUntil([&] { return user.Calls.size() == 2u; })) << user.Calls.size() << " dialogs";
    EXPECT_EQ(user.Calls[1].Text, QStringLiteral("Выгрузка в CSV завершена."));
    EXPECT_EQ(int(readback::ReadCsv(csv).size()), 1 + Result()->RecordCount() + Grid()->FooterRowCount());
}

}  // namespace
