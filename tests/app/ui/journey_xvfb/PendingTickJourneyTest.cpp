// A check mark ticked with Space stays in edit until its row is left. Whatever command comes
// next keeps it: a load of the saved reconciliation (F6), a save (F5), a refresh and then
// closing the window all find the mark written to the saved row.
#include "support/ProgramOnXServer.h"

#include "components/output/PdfReadBack.h"
#include "platform/rtl/Guards.h"

#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QRegularExpression>
#include <map>

using namespace journey;

namespace {

class PendingTickJourney : public ProgramOnXServer {
protected:
    // The saved row's check mark as the catalog holds it.
    bool SavedHide(const Variant& Key)
    {
        const std::vector<Variant> v =
            SqlColumn(QStringLiteral("SELECT hide FROM tmpDararedInv WHERE idRecord = ") + VarToStr(Key));
        return !v.empty() && v.at(0).AsBoolean();
    }
    // The saved reconciliation loaded and one record ticked in its "Пров." cell; its key.
    void TickAfterSaveAndLoad(Variant& Key)
    {
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
        ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
        ASSERT_NO_FATAL_FAILURE(TickARecord());
        Key = GridData(Grid())->FieldByName(QStringLiteral("idRecord"))->Value();
        ASSERT_FALSE(SavedHide(Key));
    }
};

TEST_F(PendingTickJourney, F6LoadsTheSavedReconciliationWithTheTickWritten)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    Key(Qt::Key_F6);
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
    TDataSet* t = GridData(Grid());
    ASSERT_TRUE(t->Locate(QStringLiteral("idRecord"), key, {}));
    EXPECT_TRUE(t->FieldByName(QStringLiteral("hide"))->AsBoolean());
}

TEST_F(PendingTickJourney, F5SavesWithTheTickedRowKept)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    EXPECT_TRUE(SavedHide(key));
    AskToClose();
    EXPECT_EQ(user.Calls.size(), 1u) << user.Calls.back().Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
}

TEST_F(PendingTickJourney, ARefreshAndThenClosingKeepTheTick)
{
    Variant key;
    ASSERT_NO_FATAL_FAILURE(TickAfterSaveAndLoad(key));
    Click(w->UpdateBtn);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(Grid()->DataSource(), dm->CompareMemTableEhDS);
    AskToClose();
    EXPECT_FALSE(w->Widget()->isVisible());
    EXPECT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
}

// The saved reconciliation shown by the date's marker, its checked rows hidden, the keyboard in
// a record's "Пров." cell: F5 writes the unchecked rows anew under new numbers, and the rows
// shown are read again in the same order and filter, on the same e-invoice, the keyboard where
// it was. Space and Down then write the tick, with no box but the save's.
TEST_F(PendingTickJourney, AfterF5ATickOnTheRowShownIsWritten)
{
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    const TPoint date = TitlePoint(7);
    Click(Grid(), date);
    ASSERT_TRUE(dm->TmpDararedOrder.contains(QStringLiteral("docdate"))) << dm->TmpDararedOrder.toStdString();
    w->ShowNotHideStatePMBtn->Click();
    int at = -1;
    ASSERT_NO_FATAL_FAILURE(OpenAGroupWithEntries(at));
    ClickRow(at + 1, 1);
    Key(Qt::Key_End);
    TDataSet* t = GridData(Grid());
    const QString order = dm->TmpDararedOrder;
    const Variant was = t->FieldByName(QStringLiteral("idRecord"))->Value();
    const QString invoice = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();

    user.Then(IDOK);
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitForJob());
    ASSERT_EQ(user.Calls.size(), 1u);
    EXPECT_EQ(user.Calls[0].Text, QStringLiteral("Сохранение завершено"));
    ASSERT_TRUE(t->Active());
    const Variant key = t->FieldByName(QStringLiteral("idRecord"))->Value();
    EXPECT_NE(VarToStr(key), VarToStr(was)) << "the rows shown were not read again";
    EXPECT_EQ(t->FieldByName(QStringLiteral("invoicefullname"))->AsString(), invoice);
    EXPECT_EQ(dm->TmpDararedOrder, order);
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(t->Filter(), QStringLiteral("hide=0"));
    EXPECT_EQ(QApplication::focusWidget(), Grid()->Widget());
    EXPECT_EQ(Grid()->SelectedField(), t->FieldByName(QStringLiteral("hide")));
    ASSERT_TRUE(w->CurrentRowIsRecord()) << "the current row is no record";

    Key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_EQ(t->State(), dsEdit);
    Key(Qt::Key_Down);
    EXPECT_EQ(user.Calls.size(), 1u) << user.Calls.back().Text.toStdString();
    EXPECT_TRUE(SavedHide(key));
}

// "Скрыть проверенные", a click on a record's tick and then on a record further down: the first
// tick is written as its row is left, and its row leaves the grid, so the rows below move up under
// the pointer. The second click acts on the record that was under the pointer when it was
// pressed, never on the one that moved there: a click on its tick ticks it, a right click opens
// the popup on it, whose "Отметить проверенным" marks it.
class UnderHideChecked : public PendingTickJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(UnderHideChecked, TheRecordPressedIsTheOneTicked)
{
    const bool popup = GetParam();
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    w->ShowNotHideStatePMBtn->Click();
    TDataSet* t = GridData(Grid());
    ASSERT_EQ(t->Filter(), QStringLiteral("hide=0"));
    ASSERT_NO_FATAL_FAILURE(OpenEveryGroup());
    // the keyboard in the first record's "Пров." cell, which brings the column into view
    const std::vector<int> first = RecordRowsOnScreen();
    ASSERT_FALSE(first.empty());
    testsupport::ServerClick(Grid()->Widget(), CellPoint(kNumberColumn, first[0]));
    Key(Qt::Key_End);
    ASSERT_EQ(Grid()->SelectedField(), t->FieldByName(QStringLiteral("hide")));
    const std::vector<int> rows = RecordRowsOnScreen();
    ASSERT_GE(rows.size(), 6u) << "too few records on the screen";
    QStringList aimed{RecordAt(rows[1]), RecordAt(rows[4])};
    const QString below = RecordAt(rows[5]);
    testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, rows[1]));
    ASSERT_EQ(t->State(), dsEdit);
    if (popup) {
        // the popup's first item chosen once it shows
        bool chosen = false;
        QTimer choose;
        choose.setInterval(10);
        QObject::connect(&choose, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || chosen || menu->actions().isEmpty())
                return;
            chosen = true;
            QAction* item = menu->actions().at(0);
            EXPECT_EQ(item->text().remove(u'&'), QStringLiteral("Отметить проверенным"));
            testsupport::ServerClick(menu, menu->actionGeometry(item).center());
        });
        choose.start();
        testsupport::ServerClick(Grid()->Widget(), CellPoint(kPlaceColumn, rows[4]), Qt::RightButton);
        ASSERT_TRUE(PumpUntil([&] { return chosen && !QApplication::activePopupWidget(); })) << "no popup";
    } else {
        testsupport::ServerClick(Grid()->Widget(), CellPoint(kCheckColumn, rows[4]));
        ASSERT_EQ(t->State(), dsEdit) << "the second click ticked nothing";
        EXPECT_EQ(VarToStr(t->FieldByName(QStringLiteral("idRecord"))->Value()), aimed[1])
            << "the record below is " << below.toStdString();
        EXPECT_EQ(RecordAt(Grid()->Row()), aimed[1]) << "the current row is not the ticked record's";
    }
    std::sort(aimed.begin(), aimed.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(Ticked(), aimed) << "the record below is " << below.toStdString();
    EXPECT_TRUE(user.Calls.empty()) << user.Calls[0].Text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(PendingTickJourney, UnderHideChecked, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "RightClickAndPopup" : "TickClick"; });

// "Скрыть проверенные", a record ticked and not yet left, then Ctrl+P: the print leaves the row
// out, and its group's count, the group every record stands under and the whole data's total
// are those of the rows printed, as a sum over the rows shown gives them.
TEST_F(PendingTickJourney, APrintMadeWhileATickIsPendingTotalsTheRowsPrinted)
{
    StartProgram(60);
    ASSERT_NO_FATAL_FAILURE(ReconcileThroughTheButtons());
    ASSERT_NO_FATAL_FAILURE(SaveAndLoad());
    w->ShowNotHideStatePMBtn->Click();
    TDataSet* t = GridData(Grid());
    ASSERT_EQ(t->Filter(), QStringLiteral("hide=0"));
    ASSERT_NO_FATAL_FAILURE(TickARecord());
    const QString ticked = t->FieldByName(QStringLiteral("invoicefullname"))->AsString();
    ASSERT_FALSE(ticked.isEmpty());

    Key(Qt::Key_P, Qt::ControlModifier);
    TPreviewFormEh* preview = PreviewForm();
    ASSERT_NE(preview, nullptr);
    auto hide = Finally([preview] { preview->Hide(); });
    ASSERT_TRUE(testsupport::WaitFor([&] { return preview->Visible() && !preview->PreviewEh1->Printer()->Printing(); }));
    const QString pdf = dir.filePath(QStringLiteral("Сверка.pdf"));
    PrintPreviewToPdf(preview, pdf);
    ASSERT_TRUE(testsupport::WaitFor([&] { return QFile::exists(pdf); }));
    if (!pdfreadback::HaveTools())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QStringList lines = pdfreadback::PagesText(pdf).join(u'\n').split(u'\n');

    // The rows shown, counted and summed aside of the program, in exact decimals.
    const QStringList sums = {QStringLiteral("ndsexcel"), QStringLiteral("ndsspr"), QStringLiteral("ndsinvoice"),
                              QStringLiteral("ndsdiff")};
    std::map<QString, int> counts;
    std::map<QString, QString> groupOf;
    std::vector<Currency> totals(size_t(sums.size()));
    ASSERT_EQ(t->State(), dsBrowse);
    for (t->First(); !t->Eof(); t->Next()) {
        const QString name = t->FieldByName(QStringLiteral("namepredpr"))->AsString();
        ++counts[name];
        groupOf[t->FieldByName(QStringLiteral("invoicefullname"))->AsString()] = name;
        for (qsizetype i = 0; i < sums.size(); ++i)
            totals[size_t(i)] += t->FieldByName(sums[i])->AsCurrency();
    }
    ASSERT_EQ(groupOf.count(ticked), 0u);

    static const QRegularExpression groupRow(QStringLiteral("^Контрагент:(.*)\\((\\d+)\\)$"));
    static const QRegularExpression invoice(QStringLiteral("\\b\\d{9}-\\d{4}-\\d{10}\\b"));
    std::map<QString, int> printed;
    QString group;
    int misplaced = 0, invoices = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch g = groupRow.match(line.trimmed());
        if (g.hasMatch()) {
            group = g.captured(1).trimmed();
            printed[group] = g.captured(2).toInt();
            continue;
        }
        for (auto m = invoice.globalMatch(line); m.hasNext();) {
            const QString number = m.next().captured();
            EXPECT_NE(number, ticked);
            ++invoices;
            if (groupOf.count(number) && groupOf[number] != group)
                ++misplaced;
        }
    }
    EXPECT_EQ(printed, counts);
    EXPECT_GT(invoices, 0);
    EXPECT_EQ(misplaced, 0) << "records printed under another counterparty's row";

    // The whole data's group footer stands right above the grid's own footer.
    const auto footer = std::find_if(lines.rbegin(), lines.rend(),
                                     [](const QString& l) { return l.startsWith(QStringLiteral("Итого за период:")); });
    ASSERT_NE(footer, lines.rend());
    const QStringList numbers = std::next(footer)->simplified().split(u' ');
    ASSERT_EQ(numbers.size(), sums.size()) << std::next(footer)->toStdString();
    for (qsizetype i = 0; i < sums.size(); ++i)
        EXPECT_EQ(CurrToStr(StrToCurr(numbers[i])), CurrToStr(totals[size_t(i)])) << sums[i].toStdString();
}

}  // namespace
