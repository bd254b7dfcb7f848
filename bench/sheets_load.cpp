// Loading a large desk-audit workbook: 200,000 rows of 44 columns, as xlsx and as csv; and a
// 2 MB workbook holding one text cell of 1,900 MiB.
// Reports the time per load and the process's peak resident memory afterwards.
#include "platform/sheets/Workbook.h"
#include "platform/sheets/XlsxWriter.h"
#include "tests/support/GiantCellWorkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Every generated row has this many columns, and both writers share kRows and kCols, so the xlsx
// and the csv hold the same shape of data.
constexpr int kRows = 200000;
constexpr int kCols = 44;

// One temporary folder for the whole run, made on first use. The generated files and the giant
// workbook live in it, and it is removed when the static is destroyed at exit.
QTemporaryDir& Dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString Xlsx()
{
    // The static's initializer runs the lambda once per process, on the first call. Later
    // benchmarks and iterations reuse the file, and the caller asks for it before the timed loop,
    // so writing it is never timed.
    static const QString path = [] {
        const QString p = Dir().filePath("big.xlsx");
        TXlsxWriter w(p);
        const int dateStyle = w.DateStyle();
        std::vector<TXlsxCell> cells;
        for (int r = 1; r <= kRows; ++r) {
            cells.clear();
            for (int c = 1; c <= kCols; ++c) {
                // Columns 20 and 39 get numbers in the writer's date style, and columns 40 to 44
                // get fractional numbers. Column 15 gets a fixed prefix and a ten-digit
                // zero-padded row number (row 7 gives "…-0000000007"). The rest get short texts
                // that repeat every 13 rows.
                if (c == 20 || c == 39)
                    cells.push_back(TXlsxCell::MakeNumber(c, 45292 + r % 365, dateStyle));
                else if (c >= 40)
                    cells.push_back(TXlsxCell::MakeNumber(c, r * 1.25 + c));
                else if (c == 15)
                    cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("190000001-2024-%1").arg(r, 10, 10, QLatin1Char('0'))));
                else
                    cells.push_back(TXlsxCell::MakeText(c, QStringLiteral("значение %1").arg(c * 7 + r % 13)));
            }
            // The one vector is cleared and refilled for each row, then handed over with the row's
            // number, counted from 1.
            w.WriteRow(r, cells);
        }
        // Close finishes the workbook before the path is returned to any reader.
        w.Close();
        return p;
    }();
    return path;
}

QString Csv()
{
    static const QString path = [] {
        const QString p = Dir().filePath("big.csv");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return p;
        QByteArray line;
        // The same layout as the workbook, as ';'-separated text with CRLF line ends. Dates are
        // one fixed text, and decimals use a comma: row 1, column 40 gives 1.25 + 40 = 41.25,
        // written "41,25".
        for (int r = 1; r <= kRows; ++r) {
            line.clear();
            for (int c = 1; c <= kCols; ++c) {
                if (c > 1)
                    line += ';';
                if (c == 20 || c == 39)
                    line += "15.03.2024";
                else if (c >= 40)
                    line += QByteArray::number(r * 1.25 + c, 'f', 2).replace('.', ',');
                else if (c == 15)
                    line += "190000001-2024-" + QByteArray::number(r).rightJustified(10, '0');
                else
                    line += "значение " + QByteArray::number(c * 7 + r % 13);
            }
            line += "\r\n";
            // Each line is written as soon as it is complete, so only one row is held in memory at
            // a time.
            f.write(line);
        }
        return p;
    }();
    return path;
}

// Called with timing paused. On Linux ru_maxrss is the peak resident size in KiB, so dividing by
// 1024 gives MiB. A peak only grows, so each value also covers every earlier load in the process.
void Report(benchmark::State& state, const TSheetCells& cells)
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["rows"] = cells.RowCount();
    state.counters["peak_rss_MiB"] = double(ru.ru_maxrss) / 1024.0;
}

void BM_LoadXlsx(benchmark::State& state)
{
    const QString path = Xlsx();
    for (auto _ : state) {
        // The timed part is the load and a read of its cell count. DoNotOptimize keeps the count,
        // and with it the load, from being dropped.
        TSheetCells cells = ReadFirstWorksheet(path);
        benchmark::DoNotOptimize(cells.CellCount());
        state.PauseTiming();
        Report(state, cells);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadCsv(benchmark::State& state)
{
    const QString path = Csv();
    for (auto _ : state) {
        TSheetCells cells = ReadFirstWorksheet(path);
        benchmark::DoNotOptimize(cells.CellCount());
        state.PauseTiming();
        Report(state, cells);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

// Run alone (--benchmark_filter=GiantCell) for its own peak: the text is refused while it is
// read, so the peak stays near that of a small workbook.
void BM_LoadGiantCellXlsx(benchmark::State& state)
{
    const QString path = Dir().filePath("giant.xlsx");
    // The workbook is written outside the loop; 1900 << 20 bytes is 1,900 MiB of text for the one
    // cell.
    testsupport::WriteGiantCellWorkbook(path, int64_t(1900) << 20);
    for (auto _ : state) {
        // Either kind of exception marks this benchmark as skipped, with its message, and the
        // other benchmarks still run.
        try {
            TSheetCells cells = ReadFirstWorksheet(path);
            benchmark::DoNotOptimize(cells.CellCount());
            state.PauseTiming();
            Report(state, cells);
            // 1 when the loaded cells carry a problem text for row 2, 0 when that text is empty.
            state.counters["row_problem"] = cells.RowProblem(2).isEmpty() ? 0 : 1;
            state.ResumeTiming();
        } catch (const Exception& e) {
            state.SkipWithError(e.Message().toStdString().c_str());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}
BENCHMARK(BM_LoadGiantCellXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
