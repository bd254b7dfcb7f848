// The filter row over the program's result grid (grouped by counterparty, with its row-detail
// strip and multi-line titles): a text the column or the grammar refuses, typed into one filter
// cell and followed by another column's list, is told once in Russian, naming the column and the
// value; afterwards the list of every column opens again. Amounts are taken as the program shows
// them.
#include "support/ProgramUnderWindowManager.h"

#include "components/dbgrid/DBGridEhToolCtrls.h"
#include "platform/rtl/SysUtils.h"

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
        testsupport::WaitEvents(int(GetDoubleClickTime()) + 50);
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
    ASSERT_TRUE(GiveKeyboard(Grid()));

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

// Amounts typed into the filter row as the program shows them, grouped by threes with a blank
// or a no-break space and with a decimal comma, are taken as the numbers they show.
TEST_F(FilterRowJourney, AmountsTypedAsShownAreTaken)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    Grid()->STFilter()->SetVisible(true);
    ASSERT_TRUE(GiveKeyboard(Grid()));
    TSTColumnFilterEh* filter = Grid()->Columns()->Items(Col("ndsexcel"))->STFilter();
    const struct {
        QString Text;
        TSTFilterOperatorEh Op;
        double Value;
    } cases[] = {
        {QStringLiteral("> 1 000"), foGreaterThan, 1000},
        {QStringLiteral("= 20\u00A0750\u00A0615,18"), foEqual, 20750615.18},
        {QStringLiteral("<= ") + FormatFloat(QStringLiteral("#,##0.00"), 80786.88), foLessOrEqual, 80786.88},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // each amount typed into an empty cell: a click leaves the caret where it landed
        filter->SetExpressionStr(QString());
        ASSERT_TRUE(EditFilterOf(Col("ndsexcel")));
        Type(c.Text);
        // to another column's cell, which takes the text
        Click(Grid(), FilterCell(Col("invoicefullname")));
        EXPECT_TRUE(user.Calls.empty()) << user.Calls.front().Text.toStdString();
        EXPECT_EQ(filter->ExpressionStr(), c.Text);
        EXPECT_EQ(filter->Expression().Operator1, c.Op);
        EXPECT_DOUBLE_EQ(filter->Expression().Operand1.AsDouble(), c.Value);
        Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        user.Calls.clear();
    }
}

}  // namespace

namespace {

// The counterparty column before them is hidden: each editor still opens over the cell clicked,
// the first shown one (with the group indent and the detail glyph) within its cell too.
TEST_F(FilterRowJourney, EachFilterEditorOpensOverTheCellClicked)
{
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_FALSE(Grid()->Columns()->Items(0)->Visible());
    Grid()->STFilter()->SetVisible(true);
    ASSERT_TRUE(GiveKeyboard(Grid()));
    for (const char* f : {"invoicefullname", "StatusText", "datetrans"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(EditFilterOf(Col(f)));
        const TRect cell = Grid()->CellRect(Grid()->DataToRawColumn(Col(f)), Grid()->TopDataOffset() - 1);
        TWinControl* editor = Grid()->FilterEdit();
        EXPECT_GE(editor->Left(), cell.Left);
        EXPECT_LE(editor->Left() + editor->Width(), cell.Right + 1);
        EXPECT_GT(editor->Width(), cell.Width() / 2);
    }
}

}  // namespace
