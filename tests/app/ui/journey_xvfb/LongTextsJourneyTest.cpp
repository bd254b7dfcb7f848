// Texts longer than their parameters, as the user meets them: a desk-audit workbook whose
// e-invoice numbers carry a trailing blank after their 25 characters, and a counterparty whose
// name in the enterprises' table has 290 characters (so the result's name, with its UNN, passes
// the 300 the save's variable holds). The workbook loads whole, the period reconciles as the
// reckoning made from the generated facts says, and the save goes through whole.
#include "support/ProgramOnXServer.h"

#include "app/engine/run/ResultTexts.h"

#include <algorithm>

using namespace journey;

namespace {

using runref::RowText;

class LongTextsJourney : public ProgramOnXServer {
protected:
    demo::TDemoModel facts;   // the organisation as generated, before the changes below
    int64_t longNamed = 0;    // the enterprise whose name has 290 characters

    void ChangeModel(demo::TDemoModel& m) override
    {
        facts = m;
        const runref::TReference ref = runref::Compute(facts, {});
        for (const auto& r : ref.Result)
            if (r.IdPredpr && m.Enterprise(*r.IdPredpr)) {
                longNamed = *r.IdPredpr;
                break;
            }
        for (demo::TDemoEnterprise& e : m.Enterprises)
            if (e.Id == longNamed) {
                QString name;
                while (name.size() < 290) name += QStringLiteral("Открытое акционерное общество «Северо-Западный комбинат» ");
                e.Name = name.left(289) + u'Я';
            }
        for (demo::TDemoWorkbookRow& row : m.Workbook)
            row.Invoice += u' ';
    }

    // The result's name of the enterprise as the statement builds it from the table.
    QString BuiltName() const
    {
        const demo::TDemoEnterprise* e = model.Enterprise(longNamed);
        return e->Unn + (e->DopUnn > 1 ? u' ' + QString::number(e->DopUnn) : QString()) + QStringLiteral(" - ") + e->Name;
    }

};

TEST_F(LongTextsJourney, LoadsReconcilesAndSavesWhole)
{
    StartProgram();
    ASSERT_NE(longNamed, 0);
    ASSERT_GT(BuiltName().size(), 300);
    const runref::TReference ref = runref::Compute(facts, {});
    QStringList expected;
    qsizetype ofLongNamed = 0;
    for (const auto& r : ref.Result) {
        expected << RowText(r);
        ofLongNamed += r.IdPredpr == longNamed;
    }
    expected.sort();

    // "Загрузить файлы КК": every row of the workbook loads
    user.ThenFiles({dir.filePath(QStringLiteral("desk_audit.xlsx"))});
    Click(w->LoadExcelFileBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u) << user.Calls.back().Text.toStdString();
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Обработка завершена"));

    // "Обновить" over the period: the result is the reckoning's
    TypeDate(w->FirstDTP, model.FirstDate);
    TypeDate(w->SecondDTP, model.SecondDate);
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u) << user.Calls.back().Text.toStdString();
    EXPECT_EQ(runref::ResultRows(GridData(Grid())), expected);

    // F5: saved whole, the numbers without their blanks, the long name as the server's variable holds it
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 2u);
    EXPECT_EQ(user.Calls.back().Text, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")).at(0).AsInt64(), int64_t(ref.Result.size()));
    EXPECT_EQ(SqlColumn(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE DATALENGTH(invoicefullname) > 25")).at(0).AsInt64(), 0);
    const std::vector<Variant> names =
        SqlColumn(QStringLiteral("SELECT namepredpr FROM tmpDararedInv WHERE idPredpr = %1").arg(longNamed));
    ASSERT_EQ(qsizetype(names.size()), ofLongNamed);
    for (const Variant& n : names)
        EXPECT_EQ(VarToStr(n), BuiltName().left(300));
}

}  // namespace
