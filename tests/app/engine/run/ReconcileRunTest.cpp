// The reconciliation run, and saving and loading a reconciliation, end to end on generated
// catalogs: the generated workbook imported by the import job, the run over the configured
// branches, and the result, duplicate lists, totals and status held against a reference
// worked out from the generated facts (Reference.cpp), not from the statements.
#include "RunFixture.h"
#include "platform/ado/SqlEngine.h"

#include <QRegularExpression>
#include <algorithm>
#include <stdexcept>

using namespace enginetest;
using namespace runtests;

namespace {

TEST_F(ReconcileRun, AllBranchesAgreeWithTheGeneratedFacts)
{
    Start();
    Import();
    Reconcile();
    const runref::TReference ref = runref::Compute(model, {});
    // the fixture does carry the cases the lists are about
    ASSERT_FALSE(ref.Duples.empty());
    ASSERT_FALSE(ref.OblpoInvoices.empty());
    ASSERT_FALSE(ref.InvoiceNumberDuples.empty());
    ASSERT_TRUE(std::any_of(ref.Result.begin(), ref.Result.end(), [](const auto& r) { return r.NdsExcel == 0; }));
    ASSERT_TRUE(std::any_of(ref.Result.begin(), ref.Result.end(), [](const auto& r) { return r.Invoice.isEmpty(); }));
    ExpectRunMatches(ref);

    // sorted by counterparty: each counterparty's rows stand together, the first row is current
    TMemTableEh* t = dm->CompareMemTableEh;
    QStringList names;
    for (t->First(); !t->Eof(); t->Next()) {
        const QString n = t->FieldByName("namepredpr")->AsString();
        if (names.isEmpty() || names.back() != n) {
            EXPECT_FALSE(names.contains(n)) << n.toStdString();
            names << n;
        }
    }
    t->First();
    EXPECT_EQ(t->RecNo(), 1);
}

// The grids of the result and of every duplicate list hear of the new rows only on the UI
// thread: the job keeps their notices back while it reopens them.
TEST_F(ReconcileRun, TheTablesGridsHearOfTheRunOnlyOnTheUIThread)
{
    Start();
    Import();
    struct TListener {
        std::unique_ptr<TDataSource> SourceHolder = CreateUnique<TDataSource>(nullptr);
        TDataSource& Source = *SourceHolder;
        int OnUI = 0, Elsewhere = 0;
        void Heard() { (IsUIThread() ? OnUI : Elsewhere)++; }
    };
    TDataSet* const tables[] = {dm->CompareMemTableEh, dm->SelectSvodDuplesFilial, dm->SelectSvodDuplesOblpo,
                                dm->SelectSvodDuplesInvoiceNumbers};
    std::vector<std::unique_ptr<TListener>> listeners;
    for (TDataSet* ds : tables) {
        auto l = std::make_unique<TListener>();
        TListener* p = l.get();
        l->Source.OnDataChange = [p](TObject*, TField*) { p->Heard(); };
        l->Source.OnStateChange = [p](TObject*) { p->Heard(); };
        l->Source.SetDataSet(ds);
        listeners.push_back(std::move(l));
    }
    Reconcile();
    Reconcile();
    ASSERT_TRUE(boxes.Boxes.empty());
    for (size_t i = 0; i < listeners.size(); ++i) {
        EXPECT_EQ(listeners[i]->Elsewhere, 0) << tables[i]->Name().toStdString();
        EXPECT_GT(listeners[i]->OnUI, 0) << tables[i]->Name().toStdString();
    }
    for (auto& l : listeners) l->Source.SetDataSet(nullptr);
}

// Each option of a run against its own reference.
struct TOptionCase {
    const char* Name;
    QString Filial;
    bool SelfProv;
    bool ChooseCounterparty;
};

class ReconcileOptions : public ReconcileRun, public ::testing::WithParamInterface<TOptionCase> {};

TEST_P(ReconcileOptions, AgreeWithTheGeneratedFacts)
{
    const TOptionCase c = GetParam();
    Start(c.Filial);
    Import();
    runref::TOptions o;
    o.Filial = c.Filial;
    o.SelfProv = c.SelfProv;
    // the first supplier: the one with the matched, corrected and additional e-invoices
    if (c.ChooseCounterparty) o.IdPredpr = model.Enterprises[1].Id;
    Reconcile(o.IdPredpr, o.SelfProv);
    const runref::TReference ref = runref::Compute(model, o);
    ASSERT_FALSE(ref.Result.empty());
    ExpectRunMatches(ref);

    // what each option alone changes against a plain run
    const runref::TReference all = runref::Compute(model, {});
    const bool alone = int(c.SelfProv) + int(!c.Filial.isEmpty()) + int(c.ChooseCounterparty) == 1;
    if (!alone) return;
    if (c.SelfProv) {
        // the organisation's own e-invoice stays, without its certificate
        int own = 0;
        for (const auto& r : ref.Result)
            if (r.Invoice.startsWith(model.OrgUnn)) {
                ++own;
                EXPECT_FALSE(r.NdsSpr);
            }
        EXPECT_GT(own, 0);
        EXPECT_LT(ref.SprSum, all.SprSum);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svexceltmp")), int64_t(all.ImportedInvoices.size()));
    }
    if (!c.Filial.isEmpty()) {
        // the certificate total still covers every branch; rows and workbook total only this one
        EXPECT_EQ(ref.SprSum, all.SprSum);
        EXPECT_LT(ref.ExcSum, all.ExcSum);
        for (const auto& r : ref.Result) EXPECT_EQ(r.Filial, c.Filial.toInt());
    }
    if (c.ChooseCounterparty) {
        EXPECT_LT(ref.Result.size(), all.Result.size());
        // the workbook total is the counterparty's too, no longer the whole workbook's
        // (ExpectRunMatches holds it against the reference)
        EXPECT_LT(ref.ExcSum, all.ExcSum);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReconcileOptions,
                         ::testing::Values(TOptionCase{"ExcludeOwnEntries", QString(), true, false},
                                           TOptionCase{"BranchMode", QStringLiteral("2"), false, false},
                                           TOptionCase{"ChosenCounterparty", QString(), false, true},
                                           TOptionCase{"BranchModeAndCounterparty", QStringLiteral("3"), true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

QString WithoutBranches(QString ini)
{
    QStringList out;
    bool inBranches = false;
    for (const QString& line : ini.split(u'\n')) {
        if (line.startsWith(u'[')) inBranches = line == QLatin1String("[objectsconnection]");
        else if (inBranches && line.contains(u'=')) continue;
        out << line;
    }
    return out.join(u'\n');
}

TEST_F(ReconcileRun, WithoutBranchesTheWorkbookRowsStandAlone)
{
    Start(QString(), WithoutBranches);
    ASSERT_EQ(dm->ObjectsDict->Count(), 0);
    Import();
    Reconcile();
    runref::TOptions o;
    o.AllBranches = false;
    const runref::TReference ref = runref::Compute(model, o);
    ASSERT_EQ(ref.Result.size(), model.Workbook.size());
    ExpectRunMatches(ref);
    EXPECT_EQ(sprFooter.Value(), QString());
}

// "Config.ini" as the user's editor saved it: every branch is reconciled all the same.
TEST_F(ReconcileRun, AConfigIniInUtf16OrWithCarriageReturnsCoversEveryBranch)
{
    struct Case { const char* name; std::function<QByteArray(QString)> bytes; };
    const Case cases[] = {
        {"UTF-16 as Notepad saves it",
         [](QString t) {
             t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
             QByteArray b("\xFF\xFE");
             for (QChar c : t) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
             return b;
         }},
        {"carriage returns alone", [](QString t) { return t.replace(u'\n', u'\r').toUtf8(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Start(QString(), {}, k.bytes);
        ASSERT_EQ(dm->ObjectsDict->Count(), 2);
        EXPECT_EQ(dm->CreateWarning, QString());
        Import();
        Reconcile();
        ExpectRunMatches(runref::Compute(model, {}));
        TearDown();
    }
}

// A branch line whose "=" was lost, or that names no branch, is still a branch: the run stops
// at it and says which, instead of reconciling without that branch as if all went well.
TEST_F(ReconcileRun, ABranchLineWithoutItsEqualsSignStopsTheRunNamingIt)
{
    QString line;
    Start(QString(), [&](QString ini) {
        const demo::TDemoBranch& b = model.Branches[1];
        const qsizetype at = ini.indexOf(b.Name + u'=');
        ini[at + b.Name.size()] = u' ';
        line = ini.mid(at, ini.indexOf(u'\n', at) - at);
        return ini;
    });
    ASSERT_EQ(dm->ObjectsDict->Count(), 2);
    Import();
    Reconcile();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(line)) << boxes.Boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("не указан сервер базы данных объекта: строка должна иметь вид «имя=сервер»")))
        << boxes.Boxes[0].Text.toStdString();
    EXPECT_FALSE(dm->CompareMemTableEh->Active());
    ExpectWindowRestored();
}

// The branches' catalogs on a share the user may only read: the run reads them as they are,
// as a user who is not root (root may write anything).
TEST_F(ReconcileRun, ReadOnlyBranchCatalogsAreReadAsTheyAre)
{
    using P = QFileDevice;
    auto files = [](const QString& folder) { return QDir(folder).entryInfoList(QDir::Files, QDir::Name); };
    QStringList before;
    if (testsupport::UnprivilegedFolder().isEmpty()) {
        Generate();
        demo::WriteDemoDatabases(model, dir.path());
        prepared = true;
        for (const auto& b : model.Branches) {
            const QString folder = dir.filePath(b.Folder);
            for (const QFileInfo& f : files(folder)) {
                QFile::setPermissions(f.filePath(), P::ReadOwner | P::ReadGroup | P::ReadOther);
                before << f.filePath() + u' ' + QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs);
            }
            QFile::setPermissions(folder, P::ReadOwner | P::ExeOwner | P::ReadGroup | P::ExeGroup | P::ReadOther | P::ExeOther);
        }
        // the summary stays the other user's to write
        const QString svod = dir.filePath(demo::SummaryFolderName());
        QFile::setPermissions(svod, P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::WriteGroup | P::ExeGroup |
                                        P::ReadOther | P::WriteOther | P::ExeOther);
        for (const QFileInfo& f : files(svod))
            QFile::setPermissions(f.filePath(), P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup | P::ReadOther | P::WriteOther);
        if (!testsupport::InUnprivilegedRun()) {
            testsupport::RunAgainAsUnprivileged(dir.path());
            if (IsSkipped())
                return;
            QStringList after;
            for (const auto& b : model.Branches)
                for (const QFileInfo& f : files(dir.filePath(b.Folder)))
                    after << f.filePath() + u' ' + QString::number(f.size()) + u' ' + f.lastModified().toString(Qt::ISODateWithMs);
            EXPECT_EQ(after, before);   // nothing written or left beside them
            return;
        }
    }
    Start();
    Import();
    Reconcile();
    ExpectRunMatches(runref::Compute(model, {}));
}

// Catalogs in a folder whose name holds what a connection string uses for its own syntax: the
// summary and every branch open, and the run and its save are those of any folder.
TEST_F(ReconcileRun, CatalogsInAFolderNamedWithASemicolonAndAnEqualsSign)
{
    root = dir.filePath(QStringLiteral("Сверка; копия=2"));
    ASSERT_TRUE(QDir().mkpath(root));
    Start();
    Import();
    Reconcile();
    ExpectRunMatches(runref::Compute(model, {}));
    Save();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), int64_t(runref::Compute(model, {}).Result.size()));
}

TEST_F(ReconcileRun, ARunBeforeAnyImportFailsAtTheComparison)
{
    Start();
    Reconcile();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Ошибка при обработке информации с текстом: ")))
        << boxes.Boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("svexceltmp"))) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(boxes.Boxes[0].OnUIThread);
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Ошибка при обработке информации"));
    EXPECT_FALSE(dm->CompareMemTableEh->Active());
    EXPECT_EQ(excFooter.Value(), QString());
    ExpectWindowRestored();
    // the branches were collected before the comparison failed
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_inv")), int64_t(runref::Compute(model, {}).SvodInv.size()));
}

TEST_F(ReconcileRun, AnUnreachableSecondBranchEndsTheRunKeepingTheFirst)
{
    Start(QString(), [this](QString ini) {
        return ini.replace(dir.filePath(QStringLiteral("filial3")), dir.filePath(QStringLiteral("nowhere")));
    });
    Import();
    Reconcile();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Произошла ошибка при подключении к объекту Филиал №3 с текстом: ")))
        << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Ошибка при подключении к объекту: Филиал №3"));
    EXPECT_FALSE(dm->CompareMemTableEh->Active());
    ExpectWindowRestored();
    runref::TOptions first;
    first.Branches = {2};
    const runref::TReference ref = runref::Compute(model, first);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_inv WHERE filial=2")), int64_t(ref.SvodInv.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_inv")), int64_t(ref.SvodInv.size()));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_prov")), ref.SprRows);
}

TEST_F(ReconcileRun, ABranchNumberThatIsNoIntegerIsNeverSent)
{
    Start(QStringLiteral("2 OR 1=1"));
    Reconcile();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Ошибка при обработке информации с текстом: ")));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("2 OR 1=1")));
    EXPECT_FALSE(dm->CompareMemTableEh->Active());
    ExpectWindowRestored();
    // nothing was created, let alone compared
    EXPECT_ANY_THROW(Count(QStringLiteral("SELECT COUNT(*) FROM #svod_inv")));
}

// A branch's text too long for its column in a summary table ends the run, as any refused row
// does, with the column as the result grids title it, the lengths, and the document to put
// right in that branch's books.
TEST_F(ReconcileRun, ABranchTextTooLongForItsColumnIsNamedWithItsDocument)
{
    const QString number = QStringLiteral("\\d{9,10}-\\d{4}-\\d{10}");
    const QString document = QStringLiteral("(бух\\. справка \\d+, )?документ № \\S+ от \\d\\d\\.\\d\\d\\.\\d{4}, ");
    struct Case {
        const char* Name;
        std::function<void(TSqlSession& main, TSqlSession& buh, const runref::TReference& ref)> Spoil;
        QString Refusal;   // after "Объект: <branch>\r\n", a pattern
    };
    const QString wordy(160, u'Я');
    const std::vector<Case> cases = {
        {"a ledger entry's e-invoice", [](TSqlSession&, TSqlSession& buh, const runref::TReference&) {
             // an accounting whose certificates take longer e-invoice texts than the summary
             const QString columns = QStringLiteral("NSF, Summ, DataDoc, NumDoc, numDocPart, NumBuhSpr, idPredpr, mes, "
                                                    "idSchetSubSchetDT, PrizAUDT, idSchetSubSchetKT, PrizAUKT, PrizRej, Sv");
             buh.Execute(QStringLiteral("SELECT %1 INTO kept FROM tbSpravka").arg(columns));
             buh.Execute(QStringLiteral("DROP TABLE tbSpravka"));
             QString create = demo::BuhSchemaSql().section(QStringLiteral("CREATE TABLE "), 1, 1).prepend(QStringLiteral("CREATE TABLE "));
             ASSERT_TRUE(create.startsWith(QStringLiteral("CREATE TABLE tbSpravka"))) << create.toStdString();
             buh.Execute(create.replace(QStringLiteral("NSF varchar(30)"), QStringLiteral("NSF varchar(40)")));
             buh.Execute(QStringLiteral("INSERT INTO tbSpravka (%1) SELECT %1 FROM kept").arg(columns));
             buh.Execute(QStringLiteral("UPDATE tbSpravka SET NSF=NSF+'/ИСПР'"));
         },
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_prov с текстом: в столбце \"ЭСЧФ\" длина текста 32, "
                        "допустимо не более 30 \\(") + document + QStringLiteral("ЭСЧФ 1-") + number + QStringLiteral("/ИСПР\\)")},
        {"a duplicate entry's counterparty", [&wordy](TSqlSession& main, TSqlSession&, const runref::TReference&) {
             main.Execute(QStringLiteral("UPDATE tbPredpr SET namePredpr='%1'").arg(wordy));
         },
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_duples с текстом: в столбце \"Контрагент\" длина текста "
                        "160, допустимо не более 150 \\(") + document + QStringLiteral("ЭСЧФ ") + number + QStringLiteral("\\)")},
        {"an e-invoice number", [this](TSqlSession& main, TSqlSession&, const runref::TReference& ref) {
             // a supplier with a ten-digit UNN, none of whose e-invoices is a duplicate entry's
             const demo::TDemoBranch& b = model.Branches[0];
             int chosen = 0;
             for (const demo::TDemoLocalEnterprise& e : b.Enterprises) {
                 const QString prefix = e.Unn + u'-';
                 const auto has = [&](const QString& n) { return n.startsWith(prefix); };
                 const bool rows = std::any_of(ref.SvodInv.begin(), ref.SvodInv.end(),
                                               [&](const auto& r) { return r.Filial == b.Number && has(r.FullName); });
                 const bool duples = std::any_of(ref.Duples.begin(), ref.Duples.end(), [&](const auto& d) { return has(d.InvFullName); });
                 if (e.LocalId > 2 && rows && !duples && !chosen) chosen = e.LocalId;
             }
             ASSERT_NE(chosen, 0);
             main.Execute(QStringLiteral("UPDATE tbPredpr SET unn=unn+'7' WHERE idPredpr=%1").arg(chosen));
         },
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_inv с текстом: в столбце \"ЭСЧФ / Номер\" длина текста "
                        "26, допустимо не более 25 \\(") + document + QStringLiteral("ЭСЧФ \\d{10}-\\d{4}-\\d{10}\\)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        const demo::TDemoBranch& b = model.Branches[0];
        {
            auto main = TSqlSession::Connect(demo::DemoConnectionString(Path(b.Folder), QStringLiteral("MainDataBase")));
            auto buh = TSqlSession::Connect(demo::DemoConnectionString(Path(b.Folder), QStringLiteral("buh")));
            c.Spoil(*main, *buh, runref::Compute(model, {}));
        }
        Import();
        Reconcile();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        const QRegularExpression want(u'^' + QRegularExpression::escape(QStringLiteral("Объект: ") + b.Name + QStringLiteral("\r\n")) +
                                      c.Refusal + u'$');
        EXPECT_TRUE(want.match(boxes.Boxes[0].Text).hasMatch()) << boxes.Boxes[0].Text.toStdString();
        EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Ошибка при получении информации в объекте: ") + b.Name);
        EXPECT_FALSE(dm->CompareMemTableEh->Active());
        ExpectWindowRestored();
        TearDown();
        boxes.Boxes.clear();
    }
}

TEST_F(ReconcileRun, ARepeatedRunReplacesTheTablesAndTheResult)
{
    Start();
    Import();
    Reconcile();
    Reconcile();
    ExpectRunMatches(runref::Compute(model, {}));
}

// An e-invoice listed twice for its branch in the zero-exclusion list (the list has no key, and
// its dialog adds what it is given) is still one result row, its workbook amount still 0.
TEST_F(ReconcileRun, AnEInvoiceListedTwiceForZeroingIsOneRow)
{
    Start();
    ASSERT_FALSE(model.ZeroExcludes.empty());
    for (const demo::TDemoZeroExclude& z : model.ZeroExcludes)
        dm->InsertZeroExclude(int16_t(z.Filial), z.Invoice);
    Import();
    Reconcile();
    ExpectRunMatches(runref::Compute(model, {}));
}

// Copies a branch's e-invoice without a certificate into a second branch that knows its
// supplier; number and supplier say which.
void ReportedByTwoBranches(demo::TDemoModel& m, QString& number, int64_t& supplier)
{
    const demo::TDemoBranch& first = m.Branches[0];
    const demo::TDemoBranch& second = m.Branches[1];
    for (const demo::TDemoInvoice& i : m.Invoices) {
        if (i.Branch != first.Number || i.Kind != QLatin1String("no certificate"))
            continue;
        const int64_t global = first.Local(i.Sender)->GlobalId;
        for (const demo::TDemoLocalEnterprise& e : second.Enterprises)
            if (e.GlobalId == global) {
                demo::TDemoInvoice copy = i;
                copy.Branch = second.Number;
                copy.Sender = e.LocalId;
                number = copy.FullName;
                supplier = global;
                m.Invoices.push_back(copy);
                return;
            }
    }
}

// An e-invoice two branches report and neither has booked still shows the workbook's VAT: the
// branch rows without a certificate are left out, the workbook row stands alone.
TEST_F(ReconcileRun, AnEInvoiceTwoBranchesReportWithoutACertificateShowsTheWorkbooksAmount)
{
    QString number;
    int64_t supplier = 0;
    shape = [&](demo::TDemoModel& m) { ReportedByTwoBranches(m, number, supplier); };
    Start();
    ASSERT_FALSE(number.isEmpty());
    Import();
    Reconcile();
    const runref::TReference ref = runref::Compute(model, {});
    const auto shown = std::find_if(ref.Result.begin(), ref.Result.end(), [&](const auto& r) { return r.Invoice == number; });
    ASSERT_NE(shown, ref.Result.end());
    ASSERT_TRUE(shown->NdsExcel.has_value());
    ExpectRunMatches(ref);
}

// With a counterparty chosen, that e-invoice's workbook row stands alone and under the supplier
// the workbook names; when that is another one, the row is neither shown nor counted in the
// workbook's total.
TEST_F(ReconcileRun, AWorkbookRowTheChosenCounterpartysResultLeavesOutIsNotInItsTotal)
{
    QString number;
    int64_t supplier = 0;
    shape = [&](demo::TDemoModel& m) {
        ReportedByTwoBranches(m, number, supplier);
        for (demo::TDemoWorkbookRow& w : m.Workbook)
            if (w.Invoice == number) w.SupplierBranch = w.SupplierBranch == 0 ? 7 : 0;
    };
    Start();
    ASSERT_FALSE(number.isEmpty());
    Import();
    runref::TOptions o;
    o.IdPredpr = supplier;
    Reconcile(o.IdPredpr);
    const runref::TReference ref = runref::Compute(model, o);
    ASSERT_FALSE(ref.Result.empty());
    EXPECT_TRUE(std::none_of(ref.Result.begin(), ref.Result.end(), [&](const auto& r) { return r.Invoice == number; }));
    ExpectRunMatches(ref);
}

// A run that fails leaves nothing of the run before it on show: no totals under the closed
// result, no duplicate lists of the tables it has made anew; nor a result of its own to save,
// however far it got.
TEST_F(ReconcileRun, AFailedRunLeavesNoTotalsListsOrResult)
{
    Start();
    Import();
    const auto expectNothingShown = [this] {
        EXPECT_FALSE(dm->CompareMemTableEh->Active());
        for (const TColumnFooterEh* f : {&excFooter, &sprFooter, &diffFooter})
            EXPECT_EQ(f->Value(), QString());
        for (TDataSet* list : {static_cast<TDataSet*>(dm->SelectSvodDuplesFilial), static_cast<TDataSet*>(dm->SelectSvodDuplesOblpo),
                               static_cast<TDataSet*>(dm->SelectSvodDuplesInvoiceNumbers)})
            EXPECT_FALSE(list->Active()) << list->Name().toStdString();
        ExpectWindowRestored();
    };
    struct Case {
        const char* Name;
        std::function<void()> Break, Mend;
        const char* Box;
    };
    const Case cases[] = {
        {"the second branch's catalog gone",
         [this] { ASSERT_TRUE(QDir(Root()).rename(QStringLiteral("filial3"), QStringLiteral("filial3-moved"))); },
         [this] { ASSERT_TRUE(QDir(Root()).rename(QStringLiteral("filial3-moved"), QStringLiteral("filial3"))); },
         "Произошла ошибка при подключении к объекту Филиал №3"},
        // the last step, with the result already open
        {"the ledger total failing", [this] { dm->SprSumQ->SQL()->SetText(QStringLiteral("SELECT SUM(summ) as sprsum\nFROM #nowhere")); },
         [this] { dm->SprSumQ->SQL()->SetText(QStringLiteral("SELECT SUM(summ) as sprsum\nFROM #svod_prov")); },
         "Ошибка при обработке информации с текстом: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reconcile();
        ExpectRunMatches(runref::Compute(model, {}));
        ASSERT_NE(excFooter.Value(), QString());
        c.Break();
        Reconcile();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QString::fromUtf8(c.Box))) << boxes.Boxes[0].Text.toStdString();
        expectNothingShown();
        boxes.Boxes.clear();
        c.Mend();
    }
}

// ---------------------------------------------------------------- saving and loading

TEST_F(ReconcileRun, SaveCheckReloadSaveAgain)
{
    Start();
    Import();
    Reconcile();
    const QStringList result = ResultRows();
    const int64_t saved = result.size();

    Save();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_EQ(boxes.Boxes.back().Flags, UINT(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedProv")), runref::Compute(model, {}).SprRows);
    ExpectWindowRestored();
    EXPECT_EQ(ResultRows(), result);   // the result table is untouched

    Load();
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    ASSERT_TRUE(t->Active());
    EXPECT_TRUE(dm->SelectTmpDararedInv->Active());
    ASSERT_EQ(t->RecordCount(), saved);
    // the run's count is no longer what the window shows
    EXPECT_EQ(w->MainStatusBar->SimpleText(), LoadedStateStatusText(int(saved)));
    // check two rows that have an e-invoice
    QStringList checked;
    for (t->First(); !t->Eof() && checked.size() < 2; t->Next()) {
        if (t->FieldByName("invoicefullname")->IsNull()) continue;
        checked << t->FieldByName("invoicefullname")->AsString() + u'|' + t->FieldByName("filial")->AsString();
        t->Edit();
        t->FieldByName("hide")->SetAsBoolean(true);
        t->Post();
    }
    ASSERT_EQ(checked.size(), 2);

    boxes.Boxes.clear();
    Save();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide=1")), 2);
    // the checked rows' entries are the run's own: kept once, not beside a copy
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedProv")), runref::Compute(model, {}).SprRows);

    Load();
    ASSERT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), saved);
    QStringList stillChecked;
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldByName("hide")->AsBoolean())
            stillChecked << t->FieldByName("invoicefullname")->AsString() + u'|' + t->FieldByName("filial")->AsString();
    EXPECT_EQ(Sorted(stillChecked), Sorted(checked));
    ExpectWindowRestored();
}

// One certificate booking two e-invoices no branch has, with equal sums: two result rows alike in
// every saved column. The save keeps both, so the loaded reconciliation shows what the run
// showed, its certificate total included; a checked row is still not saved a second time.
TEST_F(ReconcileRun, ResultRowsAlikeInEverySavedColumnAreAllSaved)
{
    shape = [](demo::TDemoModel& m) {
        const auto matched = std::find_if(m.Entries.begin(), m.Entries.end(), [](const auto& e) { return e.Kind == QLatin1String("matched"); });
        ASSERT_NE(matched, m.Entries.end());
        demo::TDemoEntry e = *matched;
        e.Kind = QStringLiteral("no e-invoice");
        for (const char* nsf : {"1-999999999-2024-0000000001", "1-999999999-2024-0000000002"}) {
            e.Nsf = QString::fromLatin1(nsf);
            m.Entries.push_back(e);
        }
    };
    Start();
    Import();
    Reconcile();
    ExpectRunMatches(runref::Compute(model, {}));
    const QStringList result = ResultRows();
    const auto sprTotal = [](TDataSet* t) {
        Currency sum;
        for (t->First(); !t->Eof(); t->Next()) sum = sum + t->FieldByName("ndsspr")->AsCurrency();
        return sum;
    };
    const Currency live = sprTotal(dm->CompareMemTableEh);
    Save();
    Load();
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    ASSERT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), result.size());
    EXPECT_EQ(sprTotal(t), live);

    // checked, one of the two stays saved once beside the other
    for (t->First(); !t->Eof() && !t->FieldByName("invoicefullname")->IsNull(); t->Next()) {}
    ASSERT_FALSE(t->Eof());
    t->Edit();
    t->FieldByName("hide")->SetAsBoolean(true);
    t->Post();
    boxes.Boxes.clear();
    Save();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), result.size());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide=1")), 1);
}

TEST_F(ReconcileRun, ACheckedRowWhoseAmountsChangedStaysBesideTheNewOne)
{
    Start();
    Import();
    Reconcile();
    Save();
    // check one saved row and let its amount differ from the current result
    auto& s = dm->SvodMDBConnection->Session();
    s.Execute(QStringLiteral("UPDATE tmpDararedInv SET hide=1, ndsexcel=ndsexcel+1 WHERE idRecord=(SELECT MIN(idRecord) FROM "
                             "tmpDararedInv WHERE ndsexcel IS NOT NULL)"));
    const int64_t saved = Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv"));
    Save();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), saved + 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide=1")), 1);
}

// The saved ledger entries of the current row of a saved table, read as the window's detail
// panel reads them.
QStringList SavedEntries(TDataSet* row)
{
    TADOQuery* q = CompDM->SelectTmpDararedProv;
    const auto text = [row](const char* f) { return row->FieldByName(f)->AsString(); };
    CompDM->SelectSprProv(q, text("docnumber"), text("numdocpart"), text("numbuhspr"), text("idPredpr"), text("invoicefullname"),
                          row->FieldByName("docdate")->AsDateTime(), int16_t(row->FieldByName("filial")->AsInteger()));
    QStringList out;
    for (q->First(); !q->Eof(); q->Next()) {
        QStringList e;
        for (TField* f : q->Fields()->List()) e << f->AsString();
        out << e.join(u'|');
    }
    return Sorted(out);
}

// A checked row that a save keeps keeps its ledger entries, whatever its counterparty: a later
// save of one counterparty's result leaves those of another counterparty's checked row, those of
// a checked row without a counterparty id (a supplier the branch marks unmatched, or has no code
// for) and those of a checked row the workbook names though its entries carry no code; those of
// a checked row the new result has too are there once. The rows without an id show theirs in
// their detail panels, before the save and after the load.
TEST_F(ReconcileRun, ACheckedRowKeepsItsLedgerEntriesThroughASaveOfAnotherCounterparty)
{
    // the first branch has no code for the fourth supplier
    shape = [](demo::TDemoModel& m) {
        for (auto& e : m.Branches[0].Enterprises)
            if (e.GlobalId == m.Enterprises[4].Id) e.GlobalCode.clear();
    };
    Start();
    Import();
    Reconcile();
    Save();
    Load();
    const int64_t chosen = model.Enterprises[1].Id;
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    ASSERT_TRUE(t->Active());
    std::map<QString, QStringList> checked;   // the rows' entries by e-invoice and branch, as their panels show them
    const auto key = [t] { return t->FieldByName("invoicefullname")->AsString() + u'|' + t->FieldByName("filial")->AsString(); };
    // the row's entries as the table holds them, by e-invoice and branch
    const auto stored = [&] {
        return Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedProv WHERE NSF LIKE '%%1' AND filial = %2")
                         .arg(t->FieldByName("invoicefullname")->AsString(), t->FieldByName("filial")->AsString()));
    };
    enum { kChosen, kOther, kStarCode, kNoCode, kNamedWithoutCode, kKinds };
    std::map<int, QString> rowOf;
    std::map<QString, int64_t> storedOf;
    for (t->First(); !t->Eof() && rowOf.size() < kKinds; t->Next()) {
        const QString invoice = t->FieldByName("invoicefullname")->AsString();
        if (t->FieldByName("ndsspr")->IsNull() || invoice.isEmpty()) continue;
        const bool noId = t->FieldByName("idPredpr")->IsNull();
        const bool unknownCode = invoice.startsWith(model.Enterprises[3].Unn) || invoice.startsWith(model.Enterprises[4].Unn);
        const QStringList entries = SavedEntries(t);
        const int64_t count = stored();
        const int kind = t->FieldByName("idPredpr")->AsLargeInt() == chosen   ? kChosen
                         : noId && invoice.startsWith(model.Enterprises[3].Unn) ? kStarCode
                         : noId && invoice.startsWith(model.Enterprises[4].Unn) ? kNoCode
                         : unknownCode && entries.isEmpty() && count > 0        ? kNamedWithoutCode
                         : !noId && !unknownCode                                ? kOther
                                                                                : kKinds;
        if (kind == kKinds || rowOf.count(kind) || count == 0) continue;
        if (noId) {
            EXPECT_EQ(entries.size(), count) << "the detail panel of " << invoice.toStdString();
        }
        rowOf[kind] = key();
        storedOf[key()] = count;
        if (!entries.isEmpty())
            checked[key()] = entries;
        t->Edit();
        t->FieldByName("hide")->SetAsBoolean(true);
        t->Post();
    }
    ASSERT_EQ(rowOf.size(), size_t(kKinds)) << "not every kind of checked row has entries to keep";

    Reconcile(chosen);
    boxes.Boxes.clear();
    Save();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    Load();
    ASSERT_TRUE(t->Active());
    std::map<QString, QStringList> after;
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldByName("hide")->AsBoolean()) {
            EXPECT_EQ(stored(), storedOf[key()]) << key().toStdString();
            if (!SavedEntries(t).isEmpty())
                after[key()] = SavedEntries(t);
        }
    EXPECT_EQ(after, checked);
    int64_t kept = 0;
    for (int kind = kOther; kind < kKinds; ++kind)
        kept += storedOf[rowOf[kind]];
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedProv")), Count(QStringLiteral("SELECT COUNT(*) FROM #svod_prov")) + kept);
}

TEST_F(ReconcileRun, LoadingForACounterpartyWithNothingSaved)
{
    Start();
    Import();
    Reconcile();
    Save();
    boxes.Boxes.clear();
    Load(123456789);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранённые данные не найдены.")});
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Сохранённые данные не найдены."));
    EXPECT_FALSE(dm->TmpDararedInvMemTableEh->Active());
    ExpectWindowRestored();

    // one counterparty's rows only
    boxes.Boxes.clear();
    const int64_t id = model.Enterprises[1].Id;
    Load(id);
    EXPECT_TRUE(boxes.Boxes.empty());
    TMemTableEh* t = dm->TmpDararedInvMemTableEh;
    ASSERT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE idPredpr=%1").arg(id)));
    for (t->First(); !t->Eof(); t->Next()) EXPECT_EQ(t->FieldByName("idPredpr")->AsLargeInt(), id);
}

TEST_F(ReconcileRun, AFailedSaveSaysSoAndNotThatItIsDone)
{
    Start();
    // no run yet: there is no comparison to save
    Save();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].Text.startsWith(QStringLiteral("Ошибка сохранения текущей сверки, с текстом: ")))
        << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
    ExpectWindowRestored();

    // the unchecked rows cannot be deleted: the save ends before any insert
    boxes.Boxes.clear();
    dm->SvodMDBConnection->Session().Execute(QStringLiteral("DROP TABLE tmpDararedInv"));
    Save();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(
        boxes.Boxes[0].Text.startsWith(QStringLiteral("Ошибка удаление информации из таблицы tmpDararedInv, с текстом: ")))
        << boxes.Boxes[0].Text.toStdString();
    ExpectWindowRestored();
}

TEST_F(ReconcileRun, RefusedRowsAreReportedAndSkippedAndAFailedLedgerRewriteUndoesTheSave)
{
    Start();
    Import();
    Reconcile();
    // rows without a place tag (certificates without an e-invoice) are refused
    auto& s = dm->SvodMDBConnection->Session();
    s.Execute(QStringLiteral("DROP TABLE tmpDararedInv"));
    s.Execute(demo::SummarySchemaSql().section(QStringLiteral("CREATE TABLE "), 3, 3).prepend(QStringLiteral("CREATE TABLE "))
                  .replace(QStringLiteral("svplace varchar(1)"), QStringLiteral("svplace varchar(1) NOT NULL")));
    const runref::TReference ref = runref::Compute(model, {});
    const auto refused = std::count_if(ref.Result.begin(), ref.Result.end(), [](const auto& r) { return r.Invoice.isEmpty(); });
    ASSERT_GT(refused, 0);
    const auto expectRefusals = [&] {
        for (long i = 0; i < refused && size_t(i) < boxes.Boxes.size(); ++i)
            EXPECT_TRUE(boxes.Boxes[size_t(i)].Text.startsWith(
                QStringLiteral("Произошла ошибка с текстом: Ошибка вставки записи в таблицу tmpDararedInv с текстом: ")))
                << boxes.Boxes[size_t(i)].Text.toStdString();
    };
    Save();
    ASSERT_EQ(boxes.Boxes.size(), size_t(refused) + 1);
    expectRefusals();
    EXPECT_EQ(boxes.Boxes.back().Text, QStringLiteral("Сохранение завершено"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), int64_t(ref.Result.size()) - refused);
    ExpectWindowRestored();

    // the ledger table is gone: the save ends, and the rows it deleted and wrote are as before
    const int64_t firstId = Count(QStringLiteral("SELECT MIN(idRecord) FROM tmpDararedInv"));
    s.Execute(QStringLiteral("DROP TABLE tmpDararedProv"));
    boxes.Boxes.clear();
    Save();
    ASSERT_EQ(boxes.Boxes.size(), size_t(refused) + 1);
    expectRefusals();
    EXPECT_TRUE(boxes.Boxes.back().Text.startsWith(QStringLiteral("Ошибка перезаписи проводок с текстом: ")))
        << boxes.Boxes.back().Text.toStdString();
    EXPECT_TRUE(boxes.Boxes.back().Text.endsWith(QStringLiteral("\nСохранение отменено, прежние данные не изменены.")));
    EXPECT_EQ(boxes.Boxes.back().Flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv")), int64_t(ref.Result.size()) - refused);
    EXPECT_EQ(Count(QStringLiteral("SELECT MIN(idRecord) FROM tmpDararedInv")), firstId);
    ExpectWindowRestored();
}

TEST_F(ReconcileRun, AFailedLoadIsReportedAndTheWindowComesBack)
{
    Start();
    dm->SvodMDBConnection->Session().Execute(QStringLiteral("DROP TABLE tmpDararedInv"));
    Load();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(boxes.Boxes[0].Text.contains(QStringLiteral("tmpDararedInv"))) << boxes.Boxes[0].Text.toStdString();
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Ошибка загрузки сохранённой сверки"));
    EXPECT_FALSE(dm->TmpDararedInvMemTableEh->Active());
    ExpectWindowRestored();
}

// An error of any class, the standard library's as well as the runtime's, ends a job with its
// own error box and gives the window its controls back.
TEST_F(ReconcileRun, AStandardErrorInAJobIsReportedAndTheWindowComesBack)
{
    Start();
    Import();
    Reconcile();
    ASSERT_TRUE(boxes.Boxes.empty());
    const TDataSetNotifyEvent fail = [](TDataSet*) { throw std::length_error("vector too long"); };
    struct Case {
        const char* name;
        TDataSetNotifyEvent* hook;
        std::function<void()> job;
        const char* box;
    };
    const Case cases[] = {
        {"save", &dm->SelectSvodInv->BeforeScroll, [this] { Save(); },
         "Ошибка сохранения текущей сверки, с текстом: vector too long\nСохранение отменено, прежние данные не изменены."},
        {"load", &dm->SelectTmpDararedInv->BeforeOpen, [this] { Load(); },
         "Ошибка загрузки сохранённой сверки с текстом: vector too long"},
        {"run", &dm->SelectSvodInv->BeforeOpen, [this] { Reconcile(); },
         "Ошибка при обработке информации с текстом: vector too long"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        boxes.Boxes.clear();
        *k.hook = fail;
        k.job();
        *k.hook = nullptr;
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(k.box)});
        ExpectWindowRestored();
    }
    EXPECT_EQ(w->MainStatusBar->SimpleText(), QStringLiteral("Ошибка при обработке информации"));
}

}  // namespace
