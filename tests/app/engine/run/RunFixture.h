// The reconciliation run's fixture: generated catalogs, the data module over them, a stand-in
// main window, and the jobs run to their end one at a time.
#pragma once

#include "Reference.h"
#include "ResultTexts.h"

#include "app/engine/support/EngineJobFixture.h"
#include "app/engine/uCompareDataThread.h"
#include "app/engine/uLoadDararedState.h"
#include "app/engine/uLoadExcelThread.h"
#include "app/engine/uSaveDararedState.h"
#include "support/AsOtherUser.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>

namespace runtests {

using namespace enginetest;

using runref::MoneyText;
using runref::RowText;
using runref::Sorted;

// Tests call Start first, since it opens the data module and the window that every job and check
// reaches through dm and w. Then they run Import, Reconcile, Save or Load in the order a user
// would, and each job ends in RunJob before the next one starts.
class ReconcileRun : public EngineJobTest {
protected:
    // The reconciliation job writes its sums into these footers. ExpectRunMatches reads them back
    // afterwards, so they live as long as the fixture and not just one Reconcile call.
    TColumnFooterEh excFooter, sprFooter, diffFooter;

    QString root;          // where the catalogs are written; empty: dir
    // Start only reads this flag: when it is set, the catalogs already on disk are reopened and
    // not written over.
    bool prepared = false; // the catalogs are written already
    // Where the catalogs are: root, this test's folder, or the one a test prepared before it ran
    // again as another user.
    QString Root() const
    {
        // An explicit root wins. Otherwise the unprivileged folder is used if the support code
        // reports one, and only then the temporary dir.
        if (!root.isEmpty()) return root;
        const QString other = testsupport::UnprivilegedFolder();
        return other.isEmpty() ? dir.path() : other;
    }
    QString Path(const QString& name) const { return QDir(Root()).filePath(name); }
    // Changes the generated facts before the catalogs are written.
    std::function<void(demo::TDemoModel&)> shape;
    void Generate(const QString& filial = QString())
    {
        // The model is rebuilt on every call and shape is applied afterwards. That way shape's
        // changes reach the catalogs, the Config.ini text and the dates that Reconcile passes.
        model = demo::BuildDemoModel(Options(filial));
        if (shape) shape(model);
    }

    static demo::TDemoOptions Options(const QString& filial = QString())
    {
        demo::TDemoOptions o;
        o.Size = 12;
        o.Filial = filial;
        return o;
    }
    // Generates the catalogs (unless prepared already); edit may rewrite "Config.ini" before
    // the data module reads it, and bytes gives the file's bytes for its text.
    void Start(const QString& filial = QString(), const std::function<QString(QString)>& edit = {},
               const std::function<QByteArray(QString)>& bytes = {})
    {
        const QString r = Root();
        Generate(filial);
        // Nothing is written when prepared is set or an unprivileged folder exists, because the
        // catalogs in that folder were written before the rerun.
        if (!prepared && testsupport::UnprivilegedFolder().isEmpty()) demo::WriteDemoDatabases(model, r);
        const QString ini = QDir(r).filePath(QStringLiteral("Config.ini"));
        // Config.ini is rewritten only when edit or bytes is given; otherwise the file
        // WriteDemoDatabases produced is read as it is. Without bytes the text is written as
        // UTF-8.
        if (edit || bytes) {
            const QString text = edit ? edit(demo::ConfigIniText(model, r)) : demo::ConfigIniText(model, r);
            QFile f(ini);
            // A failing ASSERT returns from Start at once, so OpenDataModule is then never
            // reached.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes ? bytes(text) : text.toUtf8());
        }
        OpenDataModule(ini);
    }
    void Import()
    {
        TStringList files;
        files.Add(QDir(Root()).filePath(QStringLiteral("desk_audit.xlsx")));
        RunJob(new TLoadExcelProcess(true, &files, w->MainProgressBar, w->MainStatusBar, w->MainPageControl, w->LoadExcelFileBtn,
                                     w->UpdateBtn, w->InstrumentsPanel, w->MainMenu));
        // Any message box from the import fails the test. front() is evaluated only when the
        // assertion fails, that is, when at least one box exists.
        ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().Text.toStdString();
    }
    void Reconcile(int64_t idPredpr = 0, bool selfProv = false)
    {
        // The period's bounds are the model's FirstDate and SecondDate, each passed through
        // EncodeDate. idPredpr and selfProv are handed to the job unchanged.
        RunJob(new TCompareData(true, idPredpr, EncodeDate(model.FirstDate.year(), model.FirstDate.month(), model.FirstDate.day()),
                                EncodeDate(model.SecondDate.year(), model.SecondDate.month(), model.SecondDate.day()), selfProv,
                                w->MainProgressBar, w->MainStatusBar, w->MainPageControl, w->LoadExcelFileBtn, w->UpdateBtn,
                                w->InstrumentsPanel, w->MainMenu, &excFooter, &sprFooter, &diffFooter));
    }
    void Save()
    {
        RunJob(new TSaveDararedState(true, w->MainProgressBar, w->MainStatusBar, w->MainPageControl, w->LoadExcelFileBtn,
                                     w->UpdateBtn, w->InstrumentsPanel, w->MainMenu));
    }
    void Load(int64_t idPredpr = 0)
    {
        RunJob(new TLoadDararedState(true, idPredpr, w->MainProgressBar, w->MainStatusBar, w->MainPageControl,
                                     w->LoadExcelFileBtn, w->UpdateBtn, w->InstrumentsPanel, w->MainMenu));
    }

    // The rows are sorted, so the table's own order never matters, and the compare table is left
    // on its first row.
    QStringList ResultRows() { return runref::ResultRows(dm->CompareMemTableEh); }
    static QStringList Expected(const runref::TReference& ref)
    {
        QStringList rows;
        for (const auto& r : ref.Result) rows << RowText(r);
        return Sorted(rows);
    }
    // Field a is joined with field b by '|', for example "name|7", or stands alone when b is null.
    // q is left past its last row.
    static QStringList Column(TDataSet* q, const char* a, const char* b = nullptr)
    {
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName(a)->AsString() + (b ? u'|' + q->FieldByName(b)->AsString() : QString());
        return Sorted(out);
    }
    // The query runs on the summary connection, so its temporary tables such as #svod_prov are
    // visible. Only the first cell of the first row is returned.
    int64_t Count(const QString& sql)
    {
        auto r = dm->SvodMDBConnection->Session().Open(sql);
        return r->FetchAll().at(0).at(0).AsInt64();
    }
    QStringList BoxTexts() const
    {
        QStringList l;
        for (const auto& b : boxes.Boxes) l << b.Text;
        return l;
    }

    void ExpectWindowRestored()
    {
        ExpectControlsRestored();
        EXPECT_TRUE(w->ExportMMBtn->Enabled());
        // All five datasets the run fills must have their controls enabled again; the dataset's
        // name is streamed so a failure says which one.
        for (TDataSet* ds : {static_cast<TDataSet*>(dm->CompareMemTableEh), static_cast<TDataSet*>(dm->TmpDararedInvMemTableEh),
                             static_cast<TDataSet*>(dm->SelectSvodDuplesFilial), static_cast<TDataSet*>(dm->SelectSvodDuplesOblpo),
                             static_cast<TDataSet*>(dm->SelectSvodDuplesInvoiceNumbers)})
            EXPECT_FALSE(ds->ControlsDisabled()) << ds->Name().toStdString();
    }

    // The whole picture of a finished run against the reference.
    void ExpectRunMatches(const runref::TReference& ref)
    {
        // A box means the run failed, so nothing after it is checked.
        ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().Text.toStdString();
        ASSERT_TRUE(dm->CompareMemTableEh->Active());
        EXPECT_TRUE(dm->SelectSvodInv->Active());
        EXPECT_EQ(ResultRows(), Expected(ref));

        QStringList duples, oblpo, numbers;
        for (const auto& d : ref.Duples) duples << d.InvFullName + u'|' + QString::number(d.Filial);
        for (const auto& n : ref.OblpoInvoices) oblpo << n;
        for (const auto& [n, f] : ref.InvoiceNumberDuples) numbers << n + u'|' + QString::number(f);
        EXPECT_EQ(Column(dm->SelectSvodDuplesFilial, "invfullname", "dopUNN"), Sorted(duples));
        EXPECT_EQ(Column(dm->SelectSvodDuplesOblpo, "invoicefullname"), Sorted(oblpo));
        EXPECT_EQ(Column(dm->SelectSvodDuplesInvoiceNumbers, "invoicefullname", "filial"),
                  Sorted(numbers));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_prov")), ref.SprRows);

        // The reference sums are scaled by 10 into raw Currency units, the inverse of MoneyText's
        // division by 10; for example, a sum of 125 becomes raw 1250.
        const Currency exc = Currency::FromRaw(ref.ExcSum * 10), spr = Currency::FromRaw(ref.SprSum * 10);
        if (ref.HasExcSum)
            EXPECT_EQ(StrToCurr(excFooter.Value()), exc) << excFooter.Value().toStdString();
        else
            EXPECT_EQ(excFooter.Value(), QString());
        if (ref.HasSprSum)
            EXPECT_EQ(StrToCurr(sprFooter.Value()), spr) << sprFooter.Value().toStdString();
        else
            EXPECT_EQ(sprFooter.Value(), QString());
        // The difference footer is checked even when a sum footer is empty; exc and spr then still
        // come from the reference's sums.
        EXPECT_EQ(diffFooter.Value(), CurrToStr(exc - spr));

        // The counts are the reference's result rows and duplicates. The qulonglong cast picks an
        // arg overload for the size_t values.
        EXPECT_EQ(w->MainStatusBar->SimpleText(),
                  QStringLiteral("Формирование завершено. Количество записей: %1. Количество дубликатов: %2.")
                      .arg(qulonglong(ref.Result.size()))
                      .arg(qulonglong(ref.Duples.size())));
        ExpectWindowRestored();
    }
};

}  // namespace runtests
