// The filter row over the program's result grid (grouped by counterparty, with its row-detail
// strip and multi-line titles): a text the column or the grammar refuses, typed into one filter
// cell and followed by another column's list, is told once in Russian, naming the column and the
// value; afterwards the list of every column opens again.
#include "support/ProgramUnderWindowManager.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"

using namespace journey;

namespace {

class FilterRowJourney : public ProgramAsMainWindow {
protected:
    int Col(const char* Field) { return Grid()->FindFieldColumn(QString::fromLatin1(Field))->Index(); }
    TPoint FilterCell(int DataCol)
    {
        const TRect r = Grid()->CellRect(Grid()->DataToRawColumn(DataCol), Grid()->TopDataOffset() - 1);
        return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // A click into the column's filter cell: true when its editor took the keyboard there.
    bool EditFilterOf(int DataCol)
    {
        // not a double click with the click before
        testsupport::WaitEvents(QApplication::doubleClickInterval() + 50);
        Click(Grid(), FilterCell(DataCol));
        return Grid()->FilterEditMode() && Grid()->FilterColumn() == Grid()->Columns()->Items(DataCol) &&
               QApplication::focusWidget() == Grid()->FilterEdit()->Widget();
    }
    // Alt+Down in the filter editor: whether the list showed (closed again with Esc).
    bool ListOpens()
    {
        Key(Qt::Key_Down, Qt::AltModifier);
        const bool open = Grid()->FilterEdit()->ListVisible();
        if (open)
            Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        return open;
    }
};

TEST_F(FilterRowJourney, ARefusedFilterIsToldInRussianAndEveryListOpensAfter)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    // The form shows no filter row of its own; it is shown here over the program's grid.
    Grid()->STFilter()->SetVisible(true);
    Grid()->SetFocus();
    testsupport::WaitEvents(50);

    struct Case {
        const char* Field;
        QString Text;
        const char* Other;
        QStringList Told;   // what the message names
    } cases[] = {
        {"datetrans", QStringLiteral("> now"), "invoicefullname", {QStringLiteral("Дата соверш."), QStringLiteral("now")}},
        {"docnumber", QStringLiteral("> 5 AND"), "datetrans", {QStringLiteral("> 5 AND")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const size_t asked = user.Calls.size();
        ASSERT_TRUE(EditFilterOf(Col(c.Field)));
        Type(c.Text);
        user.Then(IDOK);
        // to the other column's cell and its list
        Click(Grid(), FilterCell(Col(c.Other)));
        if (Grid()->FilterColumn() == Grid()->Columns()->Items(Col(c.Other)))
            ListOpens();
        ASSERT_EQ(user.Calls.size(), asked + 1) << "told nothing";
        const QString told = user.Calls.back().Text;
        for (const QString& part : c.Told)
            EXPECT_TRUE(told.contains(part)) << told.toStdString();
        EXPECT_FALSE(told.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}")))) << told.toStdString();
        // the text taken back, the filters as before
        if (Grid()->FilterEditMode())
            Grid()->FilterEdit()->SetText(QString());
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        EXPECT_EQ(Grid()->Columns()->Items(Col(c.Field))->STFilter()->ExpressionStr(), QString());
    }

    // every shown column's list opens, the cells walked with Right from the first
    const size_t asked = user.Calls.size();
    ASSERT_TRUE(EditFilterOf(Grid()->FirstVisibleColumn()->Index()));
    for (int i = Grid()->FirstVisibleColumn()->Index(); i < Grid()->Columns()->Count(); ++i) {
        if (!Grid()->Columns()->Items(i)->Visible())
            continue;
        SCOPED_TRACE(Grid()->Columns()->Items(i)->FieldName().toStdString());
        ASSERT_EQ(Grid()->FilterColumn(), Grid()->Columns()->Items(i));
        EXPECT_TRUE(ListOpens());
        Key(Qt::Key_Right);
    }
    EXPECT_EQ(user.Calls.size(), asked);
}

}  // namespace
