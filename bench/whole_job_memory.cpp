// The memory of the whole job as the user runs it in the main window, by the size of the result:
// the desk-audit workbook loaded by the import job, "Обновить"'s reconciliation into the result
// table, the grouped result grid shown, the .xls and .csv exports of it and the print preview of
// every page. After each step: the peak and the resident size of the process (VmHWM, VmRSS),
// the heap the allocator hands out (all arenas, the job thread's too) and what it keeps free.
// At the end the parts are let go one by one, the heap they give back is where the memory went.
//
//   whole_job_memory [ROWS ...]            (default: 10000 50000 100000 200000)
//
// Each size runs in a process of its own (this program again, with --one DIR ROWS, the data written
// beforehand into DIR by the parent), so that no size
// inherits another's peak or heap. Two branches of ROWS/2 e-invoices each give about ROWS
// result rows.
#include "app/engine/DemoData.h"
#include "app/engine/uBaseCompThread.h"
#include "app/engine/uCompDM.h"
#include "app/ui/uCompareMain.h"
#include "components/dbgrid/DBGridEh.h"
#include "components/memtable/MemTableEh.h"
#include "components/output/PrViewEh.h"
#include "components/output/PrvFrmEh.h"
#include "platform/ado/ADODB.h"
#include "platform/rtl/Threads.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/winapi/CommDlg.h"

#include "GridFixtures.h"
#include "ResultProgram.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long StatusKb(const char* Key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(Key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Heap of every arena, from malloc_info's closing totals: handed out, and kept free.
struct THeap {
    double InUseMb = 0, FreeMb = 0;
};

THeap Heap()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    malloc_info(0, f);
    std::fclose(f);
    const std::string xml(text, size);
    std::free(text);
    // The totals follow the last </heap>.
    const std::string tail = xml.substr(xml.rfind("</heap>"));
    auto number = [&tail](const char* Tag) -> double {
        const size_t at = tail.find(Tag);
        if (at == std::string::npos)
            return 0;
        const size_t s = tail.find("size=\"", at) + 6;
        return std::strtod(tail.c_str() + s, nullptr);
    };
    const double fast = number("<total type=\"fast\""), rest = number("<total type=\"rest\""),
                 mmap = number("<total type=\"mmap\""), current = number("<system type=\"current\"");
    THeap h;
    h.FreeMb = (fast + rest) / 1048576.0;
    h.InUseMb = (current - fast - rest + mmap) / 1048576.0;
    return h;
}

QElapsedTimer gClock;

void Report(const char* Step)
{
    const THeap h = Heap();
    std::printf("  %-34s peak %6.0f MB  resident %6.0f MB  heap %6.0f MB (+%4.0f free, SQLite's %5.0f)  %6.1f s\n", Step,
                StatusKb("VmHWM") / 1024.0, StatusKb("VmRSS") / 1024.0, h.InUseMb, h.FreeMb,
                double(sqlite3_memory_used()) / 1048576.0, gClock.nsecsElapsed() / 1e9);
    std::fflush(stdout);
}

// The heap a part gave back when let go.
struct TPart {
    double Before = Heap().InUseMb;
    double SqliteBefore = double(sqlite3_memory_used()) / 1048576.0;
    void Done(const char* What)
    {
        const double now = Heap().InUseMb;
        const double sqlite = double(sqlite3_memory_used()) / 1048576.0;
        std::printf("    %-44s %7.1f MB (SQLite's %.1f)\n", What, Before - now, SqliteBefore - sqlite);
        Before = now;
        SqliteBefore = sqlite;
    }
};

// The demo catalogs and workbook of about Rows result rows, written into Dir by the parent
// process: making them takes more memory than the job, and the job's process is to hold the
// program's alone.
void WriteData(const QString& Dir, int Rows)
{
    demo::TDemoOptions o;
    o.Size = Rows / 2;
    const demo::TDemoModel model = demo::BuildDemoModel(o);
    demo::WriteDemoDatabases(model, Dir);
    std::printf("%d rows asked (%zu e-invoices, %zu workbook rows):\n", Rows, model.Invoices.size(), model.Workbook.size());
}

int RunOne(const QString& Dir, int Rows)
{
    // The engine keeps no count of its memory for speed; this run wants it, before its first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    int argc = 1;
    char name[] = "whole_job_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    gClock.start();
    const QDir dir(Dir);
    const QString xls = dir.filePath(QStringLiteral("result.xls")), csv = dir.filePath(QStringLiteral("result.csv"));
    const TDialogHook before = SetDialogHook([&](TDialogCall& Call) -> std::optional<int> {
        switch (Call.Kind) {
        case TDialogKind::OpenFile:
            Call.Files = QStringList{dir.filePath(QStringLiteral("desk_audit.xlsx"))};
            return IDOK;
        case TDialogKind::SaveFile:
            Call.FileName = Call.Filter.contains(QStringLiteral("csv"), Qt::CaseInsensitive) ? csv : xls;
            return IDOK;
        case TDialogKind::MessageBox:
            std::printf("  box: %s\n", qPrintable(QString(Call.Text).replace(u'\n', u' ')));
            return Call.Buttons.empty() ? IDOK : Call.Buttons[size_t(Call.DefaultButton)];
        default:
            return IDOK;
        }
    });
    RegisterFormFonts();
    TCompDM::ConfigPath = dir.filePath(QStringLiteral("Config.ini"));
    auto dm = CreateUnique<TCompDM>(nullptr);
    CompDM = dm.get();
    auto w = bench::ShowMainWindow();
    // The demo data's period: the month of the rows asked.
    w->FirstDTP->SetDate(EncodeDate(2024, 2, 1));
    w->SecondDTP->SetDate(EncodeDate(2024, 2, 29));
    auto wait = [&] {
        while (w->JobState()->Running()) {
            CheckSynchronize(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        bench::PumpEvents();
    };
    Report("window open");

    w->LoadExcelFileBtnClick(nullptr);
    wait();
    Report("workbook loaded");

    w->UpdateBtnClick(nullptr);
    wait();
    TMemTableEh* result = dm->CompareMemTableEh;
    const int records = result->Active() ? result->RecordCount() : -1;
    Report("reconciled (\"Обновить\")");

    QWidget* grid = w->InvDBGridEh->Widget();
    QImage frame(grid->size(), QImage::Format_RGB32);
    grid->render(&frame);
    Report("grouped result grid shown");

    // A command's error ends at the window's dispatch in a box, as here.
    auto command = [&](void (TfrmComparer::*Click)(TObject*)) {
        try {
            (w.get()->*Click)(nullptr);
        } catch (const Exception& e) {
            std::printf("  error box: %s\n", qPrintable(e.Message()));
        }
    };
    command(&TfrmComparer::ExportExcelMMBtnClick);
    Report(".xls export");
    command(&TfrmComparer::ExportCSVMMBtnClick);
    Report(".csv export");

    command(&TfrmComparer::ExportPrintMMBtnClick);
    bench::PumpEvents();
    const int pages = PrinterPreview()->PageCount();
    Report("print preview of every page");
    std::printf("  %d result rows, %d pages, .xls %lld bytes, .csv %lld bytes\n", records, pages,
                (long long)QFileInfo(xls).size(), (long long)QFileInfo(csv).size());

    std::printf("  where the heap goes (given back when let go):\n");
    TPart part;
    if (TPreviewFormEh* f = PreviewForm())
        delete f;
    part.Done("the preview's recorded pages and window");
    dm->SelectSvodInv->Close();
    part.Done("the query the result was read from");
    for (TDataSet* d : std::initializer_list<TDataSet*>{dm->SelectSvodDuplesFilial, dm->SelectSvodDuplesOblpo,
                                                        dm->SelectSvodDuplesInvoiceNumbers, dm->ExcSumQ, dm->SprSumQ})
        d->Close();
    part.Done("the duplicate lists and totals");
    w.reset();
    frmComparer = nullptr;
    part.Done("the main window (grids, grouping tree)");
    dm->ObjMDBConnection->Close();
    part.Done("the branch connection (its temporary table)");
    dm->SvodMDBConnection->Close();
    part.Done("the summary connection (temporary tables)");
    CompDM = nullptr;
    dm.reset();
    part.Done("the result table's records, the rest of the module");
    Report("all let go");
    malloc_trim(0);
    Report("all let go, heap trimmed");
    TCompDM::ConfigPath.clear();
    SetDialogHook(before);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0)
        return RunOne(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    QCoreApplication app(argc, argv);
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.emplace_back(argv[i]);
    if (sizes.empty())
        sizes = {"10000", "50000", "100000", "200000"};
    for (const std::string& s : sizes) {
        QTemporaryDir dir;
        WriteData(dir.path(), std::atoi(s.c_str()));
        const QByteArray path = dir.path().toLocal8Bit();
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], "--one", path.constData(), s.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the run of %s rows failed\n", s.c_str());
            return 1;
        }
    }
    return 0;
}
