// The memory of the user's whole day in the main window, by the size of the result: the
// desk-audit workbook loaded by the import job, "Обновить"'s reconciliation into the result
// table, the grouped result grid shown, the .xls and .csv exports of it, the print preview of
// every page and the preview closed, yesterday's saved reconciliation loaded (F6), two rows
// ticked in it, the reconciliation saved (F5) and the next workbook loaded. After each step:
// the peak and the resident size of the process (VmHWM, VmRSS), the heap the allocator hands
// out (all arenas, the job thread's too), the most it handed out during the step, what it keeps
// free, and SQLite's share with its own most. At the end the parts are let go one by one, the
// heap they give back is where the memory went.
//
//   whole_job_memory [ROWS ...]            (default: 10000 50000 100000 200000)
//
// Each size runs in a process of its own (this program again, with --one DIR, the data written
// beforehand into DIR by the parent, and yesterday's save made by another run, --saved DIR),
// so that no size inherits another's peak or heap. Two branches of ROWS/2 e-invoices each give
// about ROWS result rows.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// The most heap handed out during a step: looked at every few milliseconds by a thread of its
// own, so a step's passing need (a result read while the one before is still held) shows.
class THeapWatch {
public:
    THeapWatch()
        : FThread([this] {
              while (!FStop.load()) {
                  const struct mallinfo2 m = mallinfo2();
                  const size_t used = m.uordblks + m.hblkhd;
                  size_t seen = FMost.load();
                  while (used > seen && !FMost.compare_exchange_weak(seen, used)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~THeapWatch()
    {
        FStop = true;
        FThread.join();
    }
    THeapWatch(const THeapWatch&) = delete;
    THeapWatch& operator=(const THeapWatch&) = delete;
    // The most since the last call (at least what is handed out now), counted anew from here.
    double TakeMostMb(double NowMb) { return std::max(double(FMost.exchange(0)) / 1048576.0, NowMb); }

private:
    std::atomic<size_t> FMost{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
THeapWatch* gHeapWatch = nullptr;

void Report(const char* Step)
{
    const THeap h = Heap();
    const double heapMost = gHeapWatch ? gHeapWatch->TakeMostMb(h.InUseMb) : h.InUseMb;
    // SQLite's own peak since the step before, then counted anew
    const double sqlitePeak = double(sqlite3_memory_highwater(1)) / 1048576.0;
    // padded by characters, not bytes: the steps' names are partly Cyrillic
    const QByteArray step = QString::fromUtf8(Step).leftJustified(34).toUtf8();
    std::printf("  %s peak %5.0f MB  resident %5.0f MB  heap %5.0f MB (at most %5.0f, +%4.0f free; SQLite's %4.0f, at most %4.0f)  %6.1f s\n",
                step.constData(), StatusKb("VmHWM") / 1024.0, StatusKb("VmRSS") / 1024.0, h.InUseMb, heapMost, h.FreeMb,
                double(sqlite3_memory_used()) / 1048576.0, sqlitePeak, gClock.nsecsElapsed() / 1e9);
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

// The program as the user runs it, over the catalogs written into Dir.
struct TProgram {
    QDir Dir;
    QString Xls, Csv;
    TDialogHook Before;
    std::unique_ptr<TCompDM> DM;
    std::unique_ptr<TfrmComparer> W;

    explicit TProgram(const QString& Path)
        : Dir(Path), Xls(Dir.filePath(QStringLiteral("result.xls"))), Csv(Dir.filePath(QStringLiteral("result.csv")))
    {
        Before = SetDialogHook([this](TDialogCall& Call) -> std::optional<int> {
            switch (Call.Kind) {
            case TDialogKind::OpenFile:
                Call.Files = QStringList{Dir.filePath(QStringLiteral("desk_audit.xlsx"))};
                return IDOK;
            case TDialogKind::SaveFile:
                Call.FileName = Call.Filter.contains(QStringLiteral("csv"), Qt::CaseInsensitive) ? Csv : Xls;
                return IDOK;
            case TDialogKind::MessageBox:
                std::printf("  box: %s\n", qPrintable(QString(Call.Text).replace(u'\n', u' ')));
                return Call.Buttons.empty() ? IDOK : Call.Buttons[size_t(Call.DefaultButton)];
            default:
                return IDOK;
            }
        });
        RegisterFormFonts();
        TCompDM::ConfigPath = Dir.filePath(QStringLiteral("Config.ini"));
        DM = CreateUnique<TCompDM>(nullptr);
        CompDM = DM.get();
        W = bench::ShowMainWindow();
        // The demo data's period: the month of the rows asked.
        W->FirstDTP->SetDate(EncodeDate(2024, 2, 1));
        W->SecondDTP->SetDate(EncodeDate(2024, 2, 29));
    }
    ~TProgram()
    {
        W.reset();
        frmComparer = nullptr;
        CompDM = nullptr;
        DM.reset();
        TCompDM::ConfigPath.clear();
        SetDialogHook(Before);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // A command as the window's dispatch runs it: an error ends in a box, as here; a job it
    // starts is waited for.
    void Command(void (TfrmComparer::*Click)(TObject*))
    {
        try {
            (W.get()->*Click)(nullptr);
        } catch (const Exception& e) {
            std::printf("  error box: %s\n", qPrintable(e.Message()));
        }
        while (W->JobState()->Running()) {
            CheckSynchronize(5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        bench::PumpEvents();
    }
    void ShowResultGrid()
    {
        QWidget* grid = W->InvDBGridEh->Widget();
        QImage frame(grid->size(), QImage::Format_RGB32);
        grid->render(&frame);
    }
};

// Yesterday's work, in a process of its own: the workbook loaded, reconciled and saved (F5),
// so that today's F6 brings a saved reconciliation of the same rows.
int SaveYesterday(const QString& Dir)
{
    int argc = 1;
    char name[] = "whole_job_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // its boxes are not today's
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    TProgram p(Dir);
    p.Command(&TfrmComparer::LoadExcelFileBtnClick);
    p.Command(&TfrmComparer::UpdateBtnClick);
    p.Command(&TfrmComparer::SaveStateMMBtnClick);
    return 0;
}

int RunOne(const QString& Dir)
{
    // The engine keeps no count of its memory for speed; this run wants it, before its first use.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    int argc = 1;
    char name[] = "whole_job_memory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    gClock.start();
    THeapWatch watch;
    gHeapWatch = &watch;
    auto p = std::make_unique<TProgram>(Dir);
    TCompDM* dm = p->DM.get();
    Report("window open");

    p->Command(&TfrmComparer::LoadExcelFileBtnClick);
    Report("workbook loaded");

    p->Command(&TfrmComparer::UpdateBtnClick);
    TMemTableEh* result = dm->CompareMemTableEh;
    const int records = result->Active() ? result->RecordCount() : -1;
    Report("reconciled (\"Обновить\")");

    p->ShowResultGrid();
    Report("grouped result grid shown");

    p->Command(&TfrmComparer::ExportExcelMMBtnClick);
    Report(".xls export");
    p->Command(&TfrmComparer::ExportCSVMMBtnClick);
    Report(".csv export");

    p->Command(&TfrmComparer::ExportPrintMMBtnClick);
    const int pages = PrinterPreview()->PageCount();
    Report("print preview of every page");
    std::printf("  %d result rows, %d pages, .xls %lld bytes, .csv %lld bytes\n", records, pages,
                (long long)QFileInfo(p->Xls).size(), (long long)QFileInfo(p->Csv).size());
    PreviewForm()->tbClose->Click();
    bench::PumpEvents();
    Report("preview closed");

    p->Command(&TfrmComparer::LoadStateMMBtnClick);
    p->ShowResultGrid();
    TMemTableEh* saved = dm->TmpDararedInvMemTableEh;
    std::printf("  %d saved rows shown\n", saved->Active() ? saved->RecordCount() : -1);
    Report("saved reconciliation (F6)");

    // Two rows ticked "Пров." from the popup menu, the first and the next one.
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            saved->Next();
        p->Command(&TfrmComparer::SetHidePMBtnClick);
    }
    Report("two rows ticked");

    p->Command(&TfrmComparer::SaveStateMMBtnClick);
    p->ShowResultGrid();
    Report("saved again (F5)");

    p->Command(&TfrmComparer::LoadExcelFileBtnClick);
    p->ShowResultGrid();
    Report("next workbook loaded");

    std::printf("  where the heap goes (given back when let go):\n");
    TPart part;
    if (TPreviewFormEh* f = PreviewForm())
        delete f;
    part.Done("the preview's recorded pages and window");
    // the query first: closing the table would close it too
    dm->SelectTmpDararedInv->Close();
    part.Done("the saved reconciliation's query");
    // (a closed table keeps its rows: emptied first)
    dm->TmpDararedInvMemTableEh->EmptyTable();
    dm->TmpDararedInvMemTableEh->Close();
    part.Done("the saved reconciliation's table");
    dm->CompareMemTableEh->EmptyTable();
    part.Done("the live result table's rows");
    dm->SelectSvodInv->Close();
    part.Done("the query the result was read from");
    for (TDataSet* d : std::initializer_list<TDataSet*>{dm->SelectSvodDuplesFilial, dm->SelectSvodDuplesOblpo,
                                                        dm->SelectSvodDuplesInvoiceNumbers, dm->ExcSumQ, dm->SprSumQ})
        d->Close();
    part.Done("the duplicate lists and totals");
    p->W.reset();
    frmComparer = nullptr;
    part.Done("the main window (grids, grouping tree)");
    dm->ObjMDBConnection->Close();
    part.Done("the branch connection (its temporary table)");
    dm->SvodMDBConnection->Close();
    part.Done("the summary connection (temporary tables)");
    p.reset();
    part.Done("the rest of the module");
    Report("all let go");
    malloc_trim(0);
    Report("all let go, heap trimmed");
    gHeapWatch = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0)
        return RunOne(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--saved") == 0)
        return SaveYesterday(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.emplace_back(argv[i]);
    if (sizes.empty())
        sizes = {"10000", "50000", "100000", "200000"};
    // This program again in a process of its own, with Mode and the data's folder.
    auto child = [&argv](const char* Mode, const QByteArray& Path) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/proc/self/exe", argv[0], Mode, Path.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    for (const std::string& s : sizes) {
        QTemporaryDir dir;
        WriteData(dir.path(), std::atoi(s.c_str()));
        const QByteArray path = dir.path().toLocal8Bit();
        if (!child("--saved", path) || !child("--one", path)) {
            std::fprintf(stderr, "the run of %s rows failed\n", s.c_str());
            return 1;
        }
    }
    return 0;
}
