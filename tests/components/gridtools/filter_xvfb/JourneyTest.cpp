// A user filters a grid of 10,000 rows on a real X server: by typing into the filter row, by
// the filter drop-down under a title and by the condition dialog; the rows and the footers
// follow each filter and each clearing.
#include "FilterOnXServer.h"
#include "platform/winapi/WinUser.h"
#include "support/DialogScript.h"

#include "components/editors/DBCtrlsEh.h"

using namespace testsupport;

namespace {

constexpr int RowCountTotal = 10000;

class FilterJourney : public FilterGridOnXServer {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        MakeFilterGrid({{QStringLiteral("Code"), ftInteger},
                        {QStringLiteral("Name"), ftString, 20},
                        {QStringLiteral("Sum"), ftFloat},
                        {QStringLiteral("Kind"), ftString, 5},
                        {QStringLiteral("Day"), ftDate}},
                       700, 400, [this] {
                           table->DisableControls();
                           for (int i = 1; i <= RowCountTotal; ++i)
                               table->AppendRecord({Variant(i), Variant(QStringLiteral("Имя %1").arg(i % 100)),
                                                    Variant(double(i % 50)),
                                                    Variant(i % 3 == 0 ? QStringLiteral("A") : QStringLiteral("B")),
                                                    Variant::FromDate(EncodeDate(2024, 1, 1) + i % 30)});
                           table->EnableControls();
                       });
        grid->SetFooterRowCount(1);
        grid->SumList()->SetActive(true);
        Column(QStringLiteral("Code"))->Footer()->SetValueType(fvtCount);
        Column(QStringLiteral("Sum"))->Footer()->SetValueType(fvtSum);
        grid->STFilter()->SetInstantApply(true);
        Show();
    }

    int ShownRows() { return grid->RowCount() - grid->TopDataOffset(); }
    QString Footer(const QString& Field)
    {
        QString text;
        grid->GetFooterValue(0, Column(Field), text);
        return text;
    }
    // The rows the grid shows and its footers match a count and a sum.
    void ExpectRowsAndFooters(int Count, double Sum)
    {
        EXPECT_EQ(ShownRows(), Count);
        EXPECT_EQ(Footer(QStringLiteral("Code")), QString::number(Count));
        EXPECT_EQ(Footer(QStringLiteral("Sum")), FloatToStr(Sum));
    }
    // Count and sum of the rows a condition on the row number lets through.
    template <class F>
    static std::pair<int, double> Expected(F Pass)
    {
        int count = 0;
        double sum = 0;
        for (int i = 1; i <= RowCountTotal; ++i)
            if (Pass(i)) {
                ++count;
                sum += i % 50;
            }
        return {count, sum};
    }
};

TEST_F(FilterJourney, FilterByRowDropDownAndDialogAndClearEach)
{
    const auto all = Expected([](int) { return true; });
    ExpectRowsAndFooters(all.first, all.second);

    // 1. The filter row: a click into Kind's filter cell, the condition typed, Enter.
    MouseClick(CellPoint(RawCol(QStringLiteral("Kind")), grid->TopDataOffset() - 1));
    ASSERT_TRUE(grid->FilterEditMode());
    Type(QStringLiteral("= A"));
    Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    const auto kindA = Expected([](int i) { return i % 3 == 0; });
    ExpectRowsAndFooters(kindA.first, kindA.second);
    // Cleared from the editor's list.
    Key(Qt::Key_Down, Qt::AltModifier);
    TInplaceFilterEditEh* edit = grid->FilterEdit();
    ASSERT_TRUE(edit->ListVisible());
    ClickListRow(edit->DroppedList(), 0);
    EXPECT_EQ(Column(QStringLiteral("Kind"))->STFilter()->ExpressionStr(), "");
    ExpectRowsAndFooters(all.first, all.second);

    // 2. The drop-down under the title: the values found by "Имя 7", all of them ticked, OK.
    grid->STFilter()->SetLocation(stflInTitleFilterEh);
    WaitEvents(50);
    TDBGridFilterDropDownForm* f = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(f->Showing());
    EXPECT_EQ(f->BaseList()->Count(), 100);
    f->SearchEdit()->SetText(QStringLiteral("имя 7"));
    ASSERT_EQ(f->FilterList()->Items()->Count(), 12);
    ClickListRow(f->FilterList(), 0);
    f->bOk->Click();
    WaitEvents(50);
    EXPECT_FALSE(f->Showing());
    const auto sevens = Expected([](int i) { return i % 100 == 7 || (i % 100) / 10 == 7; });
    ExpectRowsAndFooters(sevens.first, sevens.second);
    // Cleared by the form's command for the column.
    f = OpenTitleDropDown(QStringLiteral("Name"));
    ASSERT_TRUE(f->Showing());
    LeftClick(f->FClearColumnFilterButton->Widget(), QPoint(30, 5));
    WaitEvents(50);
    EXPECT_FALSE(f->Showing());
    ExpectRowsAndFooters(all.first, all.second);

    // 3. The condition dialog from the drop-down: Sum at least 45.
    TDialogScript script;
    script.Then([](TDialogCall& c) {
        auto* d = dynamic_cast<TDBGridEhSimpleFilterDialog*>(c.Form);
        TDBGridEhSimpleFilterDialog::SelectCode(d->ComboBox1, 4);
        d->DBComboBoxEh1->SetText(QStringLiteral("45"));
        return mrOk;
    });
    f = OpenTitleDropDown(QStringLiteral("Sum"));
    ASSERT_TRUE(f->Showing());
    LeftClick(f->FCustomFilterButton->Widget(), QPoint(30, 5));
    WaitEvents(50);
    EXPECT_EQ(Column(QStringLiteral("Sum"))->STFilter()->ExpressionStr(), ">=45");
    const auto big = Expected([](int i) { return i % 50 >= 45; });
    ExpectRowsAndFooters(big.first, big.second);
    // Cleared by the form's command for every column.
    f = OpenTitleDropDown(QStringLiteral("Sum"));
    ASSERT_TRUE(f->Showing());
    LeftClick(f->FClearFilterButton->Widget(), QPoint(30, 5));
    WaitEvents(50);
    ExpectRowsAndFooters(all.first, all.second);
    EXPECT_EQ(features->Features->LastFilter, "");
}

// Texts the filter refuses, typed and left by keys, and ticks made with the mouse and taken by
// Enter: each error is told once, the cell keeps what was typed, and every list opens again.
TEST_F(FilterJourney, RefusedTextsAndTicksByKeysAndMouse)
{
    grid->SetOptions(grid->Options() | TDBGridOptions{dgTabs});
    const auto all = Expected([](int) { return true; });
    TInplaceFilterEditEh* edit = nullptr;
    TDialogScript script;
    const auto expectOneError = [&script](const QString& Text) {
        ASSERT_EQ(script.Calls.size(), 1u);
        EXPECT_EQ(script.Calls[0].Text, Text);
        script.Calls.clear();
    };
    const auto enter = [] { Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); };
    const auto retype = [](const QString& Text) {
        Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        Key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        Type(Text);
    };

    // A date the column cannot take: refused in Russian, kept in the cell, never carried into
    // another column's list.
    MouseClick(CellPoint(RawCol(QStringLiteral("Day")), grid->TopDataOffset() - 1));
    ASSERT_TRUE(grid->FilterEditMode());
    edit = grid->FilterEdit();
    Type(QStringLiteral("> now"));
    script.Then(IDOK);
    enter();
    expectOneError(QStringLiteral("Столбец «Day»: значение «now» не является датой."));
    EXPECT_EQ(edit->Text(), "> now");
    EXPECT_EQ(Column(QStringLiteral("Day"))->STFilter()->ExpressionStr(), "");
    ExpectRowsAndFooters(all.first, all.second);
    retype(QString());
    Key(Qt::Key_Left, Qt::ControlModifier);
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Code")));
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));

    // A command chosen by keys on a cell that holds a refused text: the error, and the list
    // opens again.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
    Type(QStringLiteral("> 5 AND"));
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    TCustomListboxEh* list = edit->DroppedList();
    for (int i = 0; i < 20 && list->ItemIndex() != list->Items()->IndexOf(QStringLiteral("(Условие...)")); ++i)
        Key(Qt::Key_Down);
    ASSERT_EQ(list->Items()->Strings(list->ItemIndex()), "(Условие...)");
    script.Then(IDOK);
    enter();
    expectOneError(QStringLiteral("Ошибка в выражении: > 5 AND."));
    EXPECT_FALSE(edit->ListVisible());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(edit->ListVisible());
    Key(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));

    // Leaving the cell by Down or Tab: the error each time, and the cell and the keyboard stay.
    for (const Qt::Key leave : {Qt::Key_Down, Qt::Key_Tab}) {
        script.Then(IDOK);
        Key(leave, Qt::NoModifier, leave == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        expectOneError(QStringLiteral("Ошибка в выражении: > 5 AND."));
        EXPECT_TRUE(grid->FilterEditMode());
        EXPECT_EQ(grid->FilterColumn(), Column(QStringLiteral("Sum")));
        EXPECT_EQ(Focus(), edit->Widget());
        EXPECT_EQ(edit->Text(), "> 5 AND");
    }
    retype(QStringLiteral("> 45"));
    enter();
    const auto big = Expected([](int i) { return i % 50 > 45; });
    ExpectRowsAndFooters(big.first, big.second);

    // A value ticked with the mouse, then Enter: the tick stands and is applied.
    Key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    ASSERT_EQ(grid->FilterColumn(), Column(QStringLiteral("Kind")));
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    list = edit->DroppedList();
    ClickListRow(list, list->Items()->IndexOf(QStringLiteral("A")));
    enter();
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_EQ(Column(QStringLiteral("Kind"))->STFilter()->ExpressionStr(), "='A'");
    const auto bigA = Expected([](int i) { return i % 50 > 45 && i % 3 == 0; });
    ExpectRowsAndFooters(bigA.first, bigA.second);
    Key(Qt::Key_Down);
    EXPECT_FALSE(grid->FilterEditMode());
    EXPECT_TRUE(script.Calls.empty());
}

}  // namespace
