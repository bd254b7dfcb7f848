// The search panel's filter over the reconciled result: a text typed into the panel is
// highlighted in the cells that hold it, and Enter keeps exactly the rows that hold it, whatever
// kind of column holds it (text, calculated, date, amount). Esc gives every row back.
#include "support/ProgramOnXServer.h"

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

}  // namespace
