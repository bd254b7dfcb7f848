// The workbook import of a 100,000-row desk-audit workbook on the embedded engine, measured
// in parts: reading (open, used range, and the per-row cell conversions the import makes),
// inserting (the single-row inserts into "#svexceltmp" of values ready to go), and the whole
// job. Reading should stay well under inserting. The floor of reading is inflating every part
// of the package and nothing else; the ratios of the reads to it close the run.
#include "RatioReporter.h"
#include "app/engine/DemoData.h"
#include "app/engine/uCompDM.h"
#include "app/engine/uLoadExcelThread.h"
#include "platform/sheets/Workbook.h"
#include "platform/sheets/XlsxWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <zip.h>

namespace {

// The number of data rows written below the header row, and also the item count every benchmark
// reports per iteration, even the inflate floor, which reads no rows.
constexpr int kRows = 100000;

// A function-local static, so the workbook, the demo databases and Config.ini all share one
// directory for the whole run.
QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString Workbook()
{
    // The lambda runs on the first call only, and later calls return the same path. Each benchmark
    // calls Workbook() before its timed loop, so writing the file is never timed.
    static const QString path = [] {
        const QString p = Dir().filePath(QStringLiteral("kk.xlsx"));
        TXlsxWriter w(p);
        const int dateStyle = w.DateStyle();
        w.BeginSheet(QStringLiteral("Лист1"));
        std::vector<TXlsxCell> cells;
        // Row 1 is a header with only columns 1 and 15 filled; ReadAll starts converting at row 2.
        cells.push_back(TXlsxCell::MakeText(1, QStringLiteral("Код страны поставщика")));
        cells.push_back(TXlsxCell::MakeText(15, QStringLiteral("Номер ЭСЧФ")));
        w.WriteRow(1, cells);
        // A fixed seed gives the same workbook on every run, so the figures compare across runs.
        std::mt19937 rnd(7);
        for (int r = 0; r < kRows; ++r) {
            cells.clear();
            // unn is always nine digits, from 100000000 to 899999999. branch is 0 to 4, and 0
            // leaves columns 3 and 10 empty, which exercises the "0000" and null paths in Convert.
            const qint64 unn = 100000000 + qint64(rnd() % 800000000);
            const int branch = int(rnd() % 5);
            const double cost = double(rnd() % 10000000) / 100.0;
            for (int c = 1; c <= 44; ++c) {
                switch (c) {
                case 1: cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("112"))); break;
                case 2: cells.push_back(TXlsxCell::MakeText(c, QString::number(unn))); break;
                case 3:
                    if (branch)
                        cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0'))));
                    break;
                case 4: cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("ООО \"Поставщик %1\"").arg(unn % 1000))); break;
                case 10:
                    if (branch)
                        cells.push_back(TXlsxCell::MakeText(c, QString::number(branch + 1)));
                    break;
                case 14: cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("Иванов И.И. %1").arg(rnd() % 50))); break;
                case 15:
                    // For unn 123456789 and r = 0, this gives "123456789-2024-0000000001", unique
                    // per row.
                    cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("%1-2024-%2").arg(unn).arg(r + 1, 10, 10, QLatin1Char('0'))));
                    break;
                // Day serial numbers cycling over 365 consecutive values, styled as dates. Convert
                // reads both columns with VarToDateTime.
                case 20: case 39: cells.push_back(TXlsxCell::MakeNumber(c, 45292 + r % 365, dateStyle)); break;
                case 41: cells.push_back(TXlsxCell::MakeNumber(c, cost)); break;
                case 43: cells.push_back(TXlsxCell::MakeNumber(c, cost / 5)); break;
                // cost runs from 0.00 to 99999.99. Column 43 holds a fifth of it and column 44
                // holds 1.2 times it; Convert maps them to Vat and CostVat.
                case 44: cells.push_back(TXlsxCell::MakeNumber(c, cost * 1.2)); break;
                // Every other column up to 44 gets filler text, so a row has 44 cells, or 42 when
                // branch is 0.
                default: cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("знач %1").arg(c))); break;
                }
            }
            // Data rows go to sheet rows 2 through kRows + 1, under the header.
            w.WriteRow(r + 2, cells);
        }
        w.EndSheet();
        w.Close();
        return p;
    }();
    return path;
}

TCompDM* DataModule()
{
    // Built once per process. Demo databases of size 1 are written into the shared directory,
    // ConfigPath is pointed at its Config.ini before the module is created, and the global CompDM
    // is set to the same instance.
    static TCompDM* dm = [] {
        demo::TDemoOptions o;
        o.Size = 1;
        demo::WriteDemoDatabases(demo::BuildDemoModel(o), Dir().path());
        TCompDM::ConfigPath = Dir().filePath(QStringLiteral("Config.ini"));
        auto* m = Create<TCompDM>(nullptr);
        CompDM = m;
        return m;
    }();
    return dm;
}

// One row's values, ready for InsertExcelTemp. ReadAll produces them in advance so that
// BM_ImportInsert times the inserts alone.
struct TRowValues {
    int64_t IdPredpr;
    QString Name, Invoice, DocNumber, Recipient, Signer;
    TDateTime DateTrans;
    Currency Vat, Cost, CostVat;
    Variant DocDate, DopUnn;
};

// What the import takes from one row, converted as it converts it.
TRowValues Convert(const TVariantMatrix& v, int row)
{
    TRowValues r;
    const QString unn = VarToStr(v(row, 2)).trimmed(), branch = VarToStr(v(row, 3)).trimmed();
    // The key is the trimmed unn followed by the branch, or "0000" when there is none. For
    // example, 123456789 with "0003" gives 1234567890003, and with no branch gives 1234567890000.
    r.IdPredpr = StrToInt64(unn + (branch.isEmpty() ? QStringLiteral("0000") : branch));
    // With an empty branch, two spaces stay between the parts: "123456789  - ООО …".
    r.Name = unn + u' ' + branch + QStringLiteral(" - ") + VarToStr(v(row, 4)).trimmed();
    r.Invoice = VarToStr(v(row, 15));
    r.DocNumber = VarToStr(v(row, 38));
    r.Recipient = VarToStr(v(row, 11));
    r.Signer = VarToStr(v(row, 14));
    const QString dop = VarToStr(v(row, 10)).trimmed();
    // Null exactly when column 10 is empty, that is, in the rows written with branch 0.
    r.DopUnn = dop.isEmpty() ? Variant::Null() : Variant(dop);
    // The null branch never fires on this workbook, because column 39 is filled in every data row.
    r.DocDate = VarToStr(v(row, 39)).trimmed().isEmpty() ? Variant::Null() : Variant::FromDate(VarToDateTime(v(row, 39)));
    r.DateTrans = VarToDateTime(v(row, 20));
    // Uses the job's own conversion, so the read measures what the import itself does per cell.
    r.Vat = TLoadExcelProcess::CellToCurrency(v(row, 43));
    r.Cost = TLoadExcelProcess::CellToCurrency(v(row, 41));
    r.CostVat = TLoadExcelProcess::CellToCurrency(v(row, 44));
    return r;
}

std::vector<TRowValues> ReadAll()
{
    TExcelApplication excel;
    excel.SetDisplayAlerts(false);
    excel.Workbooks().Open(Workbook(), true);
    TExcelWorksheet& sheet = excel.Workbooks(1).Worksheets(1);
    // The loop treats matrix indices as sheet row and column numbers. rows counts the header too,
    // so rows 2 through rows cover the kRows data rows.
    const int rows = sheet.UsedRange().Rows().Count();
    const TVariantMatrix values = sheet.UsedRange().Value();
    std::vector<TRowValues> out;
    out.reserve(size_t(rows));
    for (int row = 2; row <= rows; ++row)
        out.push_back(Convert(values, row));
    excel.Workbooks().Close();
    excel.Quit();
    return out;
}

void BM_ImportRead(benchmark::State& state)
{
    Workbook();
    for (auto _ : state) {
        std::vector<TRowValues> rows = ReadAll();
        // Keeps the converted rows observable, so the conversions are not dropped.
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Only the spreadsheet side: open and take the used range's values.
void BM_WorkbookOpen(benchmark::State& state)
{
    Workbook();
    for (auto _ : state) {
        TExcelApplication excel;
        excel.Workbooks().Open(Workbook(), true);
        // The same open and used-range read as ReadAll, without Convert. Comparing the two
        // isolates the per-row conversion cost.
        const TVariantMatrix values = excel.Workbooks(1).Worksheets(1).UsedRange().Value();
        benchmark::DoNotOptimize(values.RowCount());
        excel.Quit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
// Processor time of the whole process: the reader inflates a large part on a second thread,
// which a loaded machine (sharing one slice among a program's threads) does not give for free.
BENCHMARK(BM_WorkbookOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// The floor: every part of the package inflated into a buffer, one after another.
void BM_InflateParts(benchmark::State& state)
{
    Workbook();
    // A 1 MiB buffer reused for every entry. Larger entries are read through it in several passes.
    std::vector<char> buffer(size_t(1) << 20);
    for (auto _ : state) {
        int err = 0;
        // Reopened in every iteration, so opening the archive is counted, as it is in
        // BM_WorkbookOpen.
        zip_t* zip = zip_open(QFile::encodeName(Workbook()).constData(), ZIP_RDONLY, &err);
        if (!zip) {
            state.SkipWithError("the workbook does not open");
            return;
        }
        int64_t bytes = 0;
        for (zip_int64_t i = 0, n = zip_get_num_entries(zip, 0); i < n; ++i) {
            zip_file_t* f = zip_fopen_index(zip, zip_uint64_t(i), 0);
            // Reads until zip_fread returns 0 or an error. An entry that fails to open, leaving f
            // null, is skipped.
            for (zip_int64_t got; f && (got = zip_fread(f, buffer.data(), buffer.size())) > 0;)
                bytes += got;
            if (f)
                zip_fclose(f);
        }
        // The archive was opened read-only, so it is discarded rather than closed with writes.
        zip_discard(zip);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InflateParts)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

void BM_ImportInsert(benchmark::State& state)
{
    TCompDM* dm = DataModule();
    // The workbook is read once, before timing, and its values are reused in every iteration.
    const std::vector<TRowValues> rows = ReadAll();
    for (auto _ : state) {
        // Executed before each pass of kRows single-row inserts.
        dm->CrExcelTemp->ExecSQL();
        for (const TRowValues& r : rows)
            dm->InsertExcelTemp(r.IdPredpr, r.Name, r.Invoice, r.DocNumber, QStringLiteral("П"), r.Recipient, r.Signer,
                                r.DateTrans, 5, r.Vat, r.Cost, r.CostVat, r.DocDate, r.DopUnn);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

// The job itself, without a window: its controls are absent and boxes answered at once.
void BM_ImportJob(benchmark::State& state)
{
    DataModule();
    Workbook();
    int boxes = 0;
    // Every message box the job raises is counted and answered with IDOK at once. The routine is
    // reset after the loop so no later code sees this lambda.
    TBaseCompThread::MessageBoxRoutine = [&](const QString&, const QString&, UINT) {
        ++boxes;
        return IDOK;
    };
    for (auto _ : state) {
        TStringList files;
        files.Add(Workbook());
        auto* job = new TLoadExcelProcess(true, &files, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        job->Start();
        // Blocks until the job's thread finishes, so the timing covers the whole job.
        job->WaitFor();
        delete job;
    }
    TBaseCompThread::MessageBoxRoutine = nullptr;
    // Counts boxes across all iterations, not per iteration.
    state.counters["boxes"] = boxes;
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ImportJob)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The names carry "/process_time" because these two benchmarks use MeasureProcessCPUTime.
    // BM_ImportRead is wall time, so its name lacks the suffix.
    reporter.PrintRatio("BM_WorkbookOpen/iterations:3/process_time", "BM_InflateParts/iterations:3/process_time",
                        "workbook opened", "the inflate floor");
    reporter.PrintRatio("BM_ImportRead/iterations:3", "BM_InflateParts/iterations:3/process_time", "import read",
                        "the inflate floor", false);
    return 0;
}
