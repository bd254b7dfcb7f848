// A save cut off anywhere (its process killed, the disk full) leaves the summary catalog with
// the previous save whole, and a reader never sees a half of one. The killed saves run in a
// process of their own: this test program started again on one test.
#include "RunFixture.h"

#include "platform/ado/SqlEngine.h"
#include "support/FileSizeLimit.h"
#include "support/ThreadSanitizer.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace enginetest;
using namespace runtests;

namespace {

const char* const kChildRoot = "DOVRELIN_SAVE_CHILD_ROOT";
const char* const kChildPause = "DOVRELIN_SAVE_CHILD_PAUSE";
// a file whose appearance ends the pause (without it the pause lasts until the child is killed)
const char* const kChildRelease = "DOVRELIN_SAVE_CHILD_RELEASE";

QString SummaryFolder(const QString& root) { return QDir(root).filePath(demo::SummaryFolderName()); }

// Every saved row of both tables as text, in a fixed order, read through a session of its own
// (as a second instance of the program would read them).
QStringList SavedState(const QString& root)
{
    auto s = TSqlSession::Connect(demo::DemoConnectionString(SummaryFolder(root), QStringLiteral("maindatabase")));
    QStringList out;
    for (const char* sql : {"SELECT * FROM tmpDararedInv ORDER BY idRecord",
                            "SELECT * FROM tmpDararedProv ORDER BY numbuhspr, mes, datadoc, numdoc, numdocpart, summ, globalcode, "
                            "filial, NSF"}) {
        auto r = s->Open(QString::fromLatin1(sql));
        std::vector<Variant> row;
        while (r->Next(row)) {
            QStringList cells;
            for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : VarToStr(v));
            out << cells.join(u'|');
        }
        out << QStringLiteral("--");
    }
    return out;
}

void CopyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
        if (it.fileInfo().isDir()) QDir().mkpath(target);
        else ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

class SaveInterrupted : public ReconcileRun {
protected:
    // Saves a run once and then changes the saved state the way using it would (two rows
    // checked, an unchecked row and a ledger entry of an older run), so that the next save
    // changes every part of it.
    void PrepareSaved()
    {
        Start();
        Import();
        Reconcile();
        Save();
        ASSERT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
        boxes.Boxes.clear();
        auto& s = dm->SvodMDBConnection->Session();
        s.Execute(QStringLiteral("UPDATE tmpDararedInv SET hide = 1 WHERE idRecord <= 2"));
        s.Execute(QStringLiteral("INSERT INTO tmpDararedInv (invoicefullname, hide) VALUES ('190000009-2023-0000000001', 0)"));
        s.Execute(QStringLiteral("INSERT INTO tmpDararedProv (numbuhspr, summ) VALUES ('older', 1)"));
    }
    void CloseDataModule()
    {
        w.reset();
        CompDM = nullptr;
        dm.reset();
    }
    // A copy of the prepared catalogs whose "Config.ini" names the copy.
    QString CopyOfPrepared(const QString& name)
    {
        const QString copy = dir.filePath(name);
        CopyFolder(Root(), copy);
        QFile ini(QDir(copy).filePath(QStringLiteral("Config.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(demo::ConfigIniText(model, copy).toUtf8());
        return copy;
    }
};

// A save in a process of its own on the catalogs the parent names: the run, then the save,
// stopping for good at the pause-th step of its walk over the result (1: after the unchecked
// rows are deleted, n + 1: after the last row, before the ledger rewrite).
TEST_F(SaveInterrupted, SaveInAProcessOfItsOwn)
{
    const QString childRoot = qEnvironmentVariable(kChildRoot);
    if (childRoot.isEmpty()) GTEST_SKIP() << "the save that the kill test starts in a process of its own";
    const int pause = qEnvironmentVariableIntValue(kChildPause);
    const QString release = qEnvironmentVariable(kChildRelease);
    model = demo::BuildDemoModel(Options());
    root = childRoot;
    OpenDataModule(QDir(root).filePath(QStringLiteral("Config.ini")));
    Import();
    Reconcile();
    int steps = 0;
    dm->SelectSvodInv->BeforeScroll = [&](TDataSet*) {
        if (++steps != pause) return;
        std::fputs("paused\n", stdout);
        std::fflush(stdout);
        while (!release.isEmpty() && !QFile::exists(release)) QThread::msleep(5);
        for (; release.isEmpty();) ::pause();
    };
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    Save();
    std::fputs(BoxTexts() == QStringList{QStringLiteral("Сохранение завершено")} ? "saved\n" : "failed\n", stdout);
    std::fflush(stdout);
}

TEST_F(SaveInterrupted, AKilledSaveLeavesThePreviousSaveWhole)
{
    if (testsupport::kUnderThreadSanitizer) GTEST_SKIP() << testsupport::kStartsAProcess;
    root = dir.filePath(QStringLiteral("prepared"));   // the copies go beside it
    PrepareSaved();
    const int rows = dm->SelectSvodInv->RecordCount();
    ASSERT_GT(rows, 4);
    CloseDataModule();
    const QStringList previous = SavedState(Root());

    int started = 0;
    // Runs the save on a copy of the prepared catalogs; stopAt: the line of the child after
    // which it is killed (empty: it runs to its end).
    auto runChild = [&](int pause, const QByteArray& stopAt, int killAfterMs, QStringList* seenWhilePaused) {
        const QString copy = CopyOfPrepared(QStringLiteral("copy%1").arg(++started));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildRoot), copy);
        env.insert(QString::fromLatin1(kChildPause), QString::number(pause));
        child.setProcessEnvironment(env);
        child.setProgram(QStringLiteral("/proc/self/exe"));
        child.setArguments({QStringLiteral("--gtest_filter=SaveInterrupted.SaveInAProcessOfItsOwn")});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        EXPECT_TRUE(child.waitForStarted());
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        if (!stopAt.isEmpty()) {
            while (!out.contains(stopAt + '\n') && child.state() == QProcess::Running && clock.elapsed() < 120000) {
                child.waitForReadyRead(1000);
                out += child.readAllStandardOutput();
            }
            EXPECT_TRUE(out.contains(stopAt + '\n')) << out.toStdString() << child.readAllStandardError().toStdString();
            if (seenWhilePaused) *seenWhilePaused = SavedState(copy);
            if (killAfterMs > 0) QThread::msleep(ulong(killAfterMs));
            child.kill();   // SIGKILL
        }
        EXPECT_TRUE(child.waitForFinished(120000));
        out += child.readAllStandardOutput();
        if (stopAt.isEmpty()) {
            EXPECT_TRUE(out.contains("saved\n")) << out.toStdString() << child.readAllStandardError().toStdString();
        } else {
            // a kill some milliseconds in may come after a quick save has already ended whole
            EXPECT_TRUE(child.exitStatus() == QProcess::CrashExit || (killAfterMs > 0 && out.contains("saved\n")))
                << out.toStdString();
        }
        return SavedState(copy);
    };

    // what a save that gets through leaves
    const QStringList done = runChild(0, QByteArray(), 0, nullptr);
    ASSERT_NE(done, previous);

    struct Case {
        const char* when;
        int pause;
        const char* stopAt;
        int killAfterMs;
    };
    const Case cases[] = {
        {"after the unchecked rows are deleted", 1, "paused", 0},
        {"halfway through the rows", rows / 2 + 1, "paused", 0},
        {"after the last row, before the ledger rewrite", rows + 1, "paused", 0},
        {"as soon as the save starts", 0, "saving", 0},
        {"a few milliseconds into the save", 0, "saving", 5},
        {"later into the save", 0, "saving", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        QStringList whilePaused;
        const bool paused = QByteArray(c.stopAt) == "paused";
        const QStringList after = runChild(c.pause, QByteArray(c.stopAt), c.killAfterMs, paused ? &whilePaused : nullptr);
        // a reader meanwhile sees the previous save, not the half written so far
        if (paused) {
            EXPECT_EQ(whilePaused, previous);
            EXPECT_EQ(after, previous);
        } else {
            EXPECT_TRUE(after == previous || after == done) << after.join(u'\n').toStdString();
        }
    }
}

// The saved rows of both tables without the record numbers a save gives them, in a fixed order.
QStringList SavedRows(const QString& root)
{
    QStringList rows;
    for (const QString& row : SavedState(root)) rows << row.section(u'|', row == QLatin1String("--") ? 0 : 1);
    return rows;
}

// Two instances of the program on one summary catalog save at once: the second waits for the
// first to end and then saves whole, so both say "Сохранение завершено" and the catalog holds
// one whole save. The first holds its save open (its process paused inside it) while the
// second loads, reconciles and starts its own.
TEST_F(SaveInterrupted, TwoProgramsSavingAtOnceBothSaveWhole)
{
    if (testsupport::kUnderThreadSanitizer) GTEST_SKIP() << testsupport::kStartsAProcess;
    root = dir.filePath(QStringLiteral("prepared"));
    PrepareSaved();
    CloseDataModule();
    const QString alone = CopyOfPrepared(QStringLiteral("alone"));
    const QString shared = CopyOfPrepared(QStringLiteral("shared"));
    const QString release = dir.filePath(QStringLiteral("release"));

    auto start = [&](QProcess& child, const QString& catalogs, int pause) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildRoot), catalogs);
        env.insert(QString::fromLatin1(kChildPause), QString::number(pause));
        env.insert(QString::fromLatin1(kChildRelease), release);
        child.setProcessEnvironment(env);
        child.setProgram(QStringLiteral("/proc/self/exe"));
        child.setArguments({QStringLiteral("--gtest_filter=SaveInterrupted.SaveInAProcessOfItsOwn")});
        child.start();
        EXPECT_TRUE(child.waitForStarted());
    };
    // reads the child's lines until one is there, the child has ended, or two minutes passed
    auto readUntil = [](QProcess& child, QByteArray& out, const QByteArray& line, int ms = 120000) {
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(line + '\n') && child.state() == QProcess::Running && clock.elapsed() < ms) {
            child.waitForReadyRead(10);
            out += child.readAllStandardOutput();
        }
        out += child.readAllStandardOutput();
        return out.contains(line + '\n');
    };

    // what one save alone leaves
    QProcess one;
    QByteArray oneOut;
    start(one, alone, 0);
    EXPECT_TRUE(readUntil(one, oneOut, "saved")) << oneOut.toStdString() << one.readAllStandardError().toStdString();
    one.waitForFinished(120000);
    EXPECT_EQ(one.state(), QProcess::NotRunning);

    QProcess first, second;
    QByteArray firstOut, secondOut;
    start(first, shared, 1);   // paused after its first step, its save open
    ASSERT_TRUE(readUntil(first, firstOut, "paused")) << firstOut.toStdString() << first.readAllStandardError().toStdString();
    start(second, shared, 0);
    ASSERT_TRUE(readUntil(second, secondOut, "saving")) << secondOut.toStdString() << second.readAllStandardError().toStdString();
    // the second save cannot end while the first is open: it waits (a second of it is seen)
    EXPECT_FALSE(readUntil(second, secondOut, "failed", 1000)) << secondOut.toStdString();
    EXPECT_FALSE(secondOut.contains("saved\n"));
    QFile mark(release);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    EXPECT_TRUE(readUntil(first, firstOut, "saved")) << firstOut.toStdString() << first.readAllStandardError().toStdString();
    EXPECT_TRUE(readUntil(second, secondOut, "saved")) << secondOut.toStdString() << second.readAllStandardError().toStdString();
    for (QProcess* p : {&first, &second}) {
        p->waitForFinished(120000);
        EXPECT_EQ(p->state(), QProcess::NotRunning);
    }

    const QStringList whole = SavedRows(alone);
    ASSERT_NE(whole, SavedRows(Root()));
    EXPECT_EQ(SavedRows(shared), whole);
}

// A file system of a fixed size mounted for the test (only where the test may mount one);
// Fill leaves the given number of bytes free.
class TSmallDisk {
public:
    explicit TSmallDisk(const QString& Folder, qint64 Bytes) : FFolder(Folder)
    {
        QDir().mkpath(Folder);
        const QByteArray options = "size=" + QByteArray::number(Bytes);
        FMounted = ::mount("tmpfs", Folder.toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TSmallDisk()
    {
        Free();
        if (FMounted) ::umount2(FFolder.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    void Fill(qint64 LeftFree)
    {
        Free();
        struct statvfs st {};
        ASSERT_EQ(::statvfs(FFolder.toLocal8Bit().constData(), &st), 0);
        const qint64 avail = qint64(st.f_bavail) * qint64(st.f_frsize);
        QFile filler(Filler());
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (qint64 left = avail - LeftFree; left > 0; left -= block.size())
            if (filler.write(block.constData(), std::min<qint64>(left, block.size())) <= 0) break;
        filler.close();
    }
    void Free() { QFile::remove(Filler()); }

private:
    QString FFolder;
    bool FMounted = false;
    QString Filler() const { return QDir(FFolder).filePath(QStringLiteral("filler")); }
};

TEST_F(SaveInterrupted, ASaveOnAFullDiskFailsWholeAndSaysSo)
{
    TSmallDisk disk(dir.filePath(QStringLiteral("disk")), 48 << 20);
    if (disk.Mounted()) root = dir.filePath(QStringLiteral("disk"));
    PrepareSaved();
    const QStringList previous = SavedState(Root());
    const QStringList wals = QDir(SummaryFolder(Root())).entryList({QStringLiteral("*.sqlite-wal")}, QDir::Files);
    ASSERT_EQ(wals.size(), 1);
    const QString wal = QDir(SummaryFolder(Root())).filePath(wals[0]);

    // where no file system can be mounted, the process may not write past the given size
    // instead (the write-ahead log is the one file a save writes)
    int failed = 0;
    bool savedAtLast = false;
    // a page more room each time, so the disk fills at every step of the save in turn
    for (qint64 free = 0; free <= (1 << 20); free += 4096) {
        SCOPED_TRACE(free);
        boxes.Boxes.clear();
        {
            std::unique_ptr<TFileSizeLimit> limit;
            if (disk.Mounted()) disk.Fill(free);
            else limit = std::make_unique<TFileSizeLimit>(rlim_t(QFileInfo(wal).size() + free));
            Save();
        }
        disk.Free();
        const QStringList texts = BoxTexts();
        ExpectWindowRestored();
        if (texts == QStringList{QStringLiteral("Сохранение завершено")}) {
            savedAtLast = true;
            break;
        }
        ++failed;
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("\nСохранение отменено, прежние данные не изменены."))) << texts[0].toStdString();
        // in the user's words, naming the catalog that could not be written
        const QString catalog = QDir(SummaryFolder(Root())).filePath(QStringLiteral("maindatabase.sqlite"));
        EXPECT_TRUE(texts[0].contains(QStringLiteral("Не хватает места на диске для файла базы данных \"%1\"").arg(catalog)) ||
                    texts[0].contains(QStringLiteral("Ошибка чтения или записи файла базы данных \"%1\"").arg(catalog)))
            << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QStringLiteral("database or disk is full"))) << texts[0].toStdString();
        EXPECT_EQ(boxes.Boxes[0].Flags, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(SavedState(Root()), previous);
    }
    EXPECT_GT(failed, 0);
    // with room again the same connection saves
    if (!savedAtLast) {
        boxes.Boxes.clear();
        Save();
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Сохранение завершено")});
    }
    EXPECT_NE(SavedState(Root()), previous);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedProv")), runref::Compute(model, {}).SprRows);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv WHERE hide = 1")), 2);
}

}  // namespace
