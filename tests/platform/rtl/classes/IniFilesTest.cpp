#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "support/AsOtherUser.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class IniTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path = Dir.filePath("Config.ini");

    void Put(const QByteArray& bytes)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Bytes()
    {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

const QByteArray kConfig =
    "; branch servers\r\n"
    "[svodconnection]\r\n"
    "ip = 10.1.1.1 \r\n"
    "filial=\r\n"
    "\r\n"
    "[ObjectsConnection]\r\n"
    "Minsk=srv-minsk\r\n"
    "  Brest  =  srv-brest\r\n"
    "; retired: Gomel=srv-gomel\r\n"
    "Quoted=\"a b\"\r\n"
    "\r\n"
    "[Settings]\r\n"
    "SelfProv=-1\r\n";

}  // namespace

TEST_F(IniTest, ReadsWithProfileSemantics)
{
    Put("stray=outside\r\n" + kConfig);
    TIniFile ini(Path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"svodconnection", "ip", "10.1.1.1"},     // trimmed
        {"SVODCONNECTION", "IP", "10.1.1.1"},     // names without case
        {"svodconnection", "filial", ""},         // present and empty: not the default
        {"svodconnection", "missing", "<def>"},
        {"objectsconnection", "brest", "srv-brest"},
        {"objectsconnection", "Quoted", "a b"},   // one pair of surrounding quotes dropped
        {"objectsconnection", "; retired: Gomel", "<def>"},   // comments are not keys
        {"", "stray", "<def>"},                   // lines before any section are ignored
        {"nosection", "ip", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), QString::fromUtf8(c.expected)) << c.section << "/" << c.key;

    TStringList l;
    ini.ReadSection("objectsconnection", &l);
    EXPECT_EQ(l.ToStringList(), (QStringList{"Minsk", "Brest", "Quoted"}));
    ini.ReadSectionValues("ObjectsConnection", &l);
    EXPECT_EQ(l.ToStringList(), (QStringList{"Minsk=srv-minsk", "Brest=srv-brest", "Quoted=a b"}));
    ini.ReadSections(&l);
    EXPECT_EQ(l.ToStringList(), (QStringList{"svodconnection", "ObjectsConnection", "Settings"}));
    EXPECT_TRUE(ini.SectionExists("settings"));
    EXPECT_FALSE(ini.SectionExists("nosection"));
    EXPECT_TRUE(ini.ValueExists("svodconnection", "FILIAL"));
    EXPECT_FALSE(ini.ValueExists("svodconnection", "port"));
}

// As the profile functions read a value: one pair of surrounding quotes, double or single, goes
// (blanks inside them stay); a quote without its mate, or of the other kind, stays. Every way
// of reading a value reads it so.
TEST_F(IniTest, OnePairOfSurroundingQuotesIsDropped)
{
    struct Case {
        const char* written;
        const char* read;
    };
    const Case cases[] = {
        {"\"/srv/data/Филиал 2\"", "/srv/data/Филиал 2"},
        {"  '/srv/data'  ", "/srv/data"},
        {"\" padded \"", " padded "},
        {"\"\"a\"\"", "\"a\""},   // one pair only
        {"\"a\" and \"b\"", "a\" and \"b"},
        {"\"\"", ""},
        {"\"", "\""},
        {"\"open", "\"open"},
        {"'mixed\"", "'mixed\""},
        {"in \"the\" middle", "in \"the\" middle"},
    };
    QByteArray text = "[objectsconnection]\n";
    for (size_t i = 0; i < std::size(cases); ++i) text += "k" + QByteArray::number(int(i)) + "=" + cases[i].written + "\n";
    Put(text);
    TIniFile ini(Path);
    TStringList values, lines;
    ini.ReadSectionValues("objectsconnection", &values);
    ini.ReadSectionLines("objectsconnection", &lines);
    ASSERT_EQ(values.Count(), int(std::size(cases)));
    ASSERT_EQ(lines.Count(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        const QString key = QStringLiteral("k%1").arg(i);
        const QString read = QString::fromUtf8(cases[i].read);
        EXPECT_EQ(ini.ReadString("objectsconnection", key, "<def>"), read);
        EXPECT_EQ(values.Strings(int(i)), key + u'=' + read);
        EXPECT_EQ(lines.Strings(int(i)), key + u'=' + read);
    }
    // a quoted value written is read back without its quotes, and the file keeps them
    ini.WriteString("objectsconnection", "k0", "\"/srv/other\"");
    EXPECT_EQ(ini.ReadString("objectsconnection", "k0", "<def>"), QStringLiteral("/srv/other"));
    EXPECT_TRUE(Bytes().startsWith("[objectsconnection]\nk0=\"/srv/other\"\n"));
}

TEST_F(IniTest, ReadIntegerAndBool)
{
    Put("[s]\n"
        "dec=42\nneg=-7\nhex=$1F\nhex2=0x10\nbad=12ab\nempty=\n"
        "m1=-1\nzero=0\nfive=5\ntrue=True\nTRUEU=TRUE\nfalse=false\nyes=yes\n");
    TIniFile ini(Path);
    struct IntCase {
        const char* key;
        int expected;
    };
    for (IntCase c : {IntCase{"dec", 42}, {"neg", -7}, {"hex", 31}, {"hex2", 16}, {"bad", 99}, {"empty", 99}, {"none", 99}})
        EXPECT_EQ(ini.ReadInteger("S", c.key, 99), c.expected) << c.key;
    struct BoolCase {
        const char* key;
        bool def;
        bool expected;
    };
    for (BoolCase c : {BoolCase{"m1", false, true}, {"zero", true, false}, {"five", false, true},
                       {"true", false, true}, {"TRUEU", false, true}, {"false", true, false},
                       {"yes", false, false}, {"yes", true, true}, {"empty", true, true}, {"none", false, false}})
        EXPECT_EQ(ini.ReadBool("s", c.key, c.def), c.expected) << c.key;
}

TEST_F(IniTest, WritesInPlaceKeepingTheRest)
{
    Put(kConfig);
    TIniFile ini(Path);
    ini.WriteString("SETTINGS", "selfprov", "0");            // replaced where it stood
    ini.WriteString("svodconnection", "port", "1433");       // appended after the section's last key
    ini.WriteInteger("NewSection", "Count", 3);              // new section at the end
    ini.WriteBool("NewSection", "Flag", true);
    const QByteArray expected =
        "; branch servers\r\n"
        "[svodconnection]\r\n"
        "ip = 10.1.1.1 \r\n"
        "filial=\r\n"
        "port=1433\r\n"
        "\r\n"
        "[ObjectsConnection]\r\n"
        "Minsk=srv-minsk\r\n"
        "  Brest  =  srv-brest\r\n"
        "; retired: Gomel=srv-gomel\r\n"
        "Quoted=\"a b\"\r\n"
        "\r\n"
        "[Settings]\r\n"
        "SelfProv=0\r\n"
        "[NewSection]\r\n"
        "Count=3\r\n"
        "Flag=1\r\n";
    EXPECT_EQ(Bytes(), expected);
    EXPECT_EQ(ini.ReadString("settings", "SelfProv", ""), "0");

    ini.DeleteKey("objectsconnection", "MINSK");
    ini.EraseSection("newsection");
    ini.WriteString("ObjectsConnection", "Brest", "srv-new");
    TStringList l;
    ini.ReadSectionValues("objectsconnection", &l);
    EXPECT_EQ(l.ToStringList(), (QStringList{"Brest=srv-new", "Quoted=a b"}));
    EXPECT_TRUE(Bytes().contains("; retired: Gomel=srv-gomel\r\n"));
    EXPECT_FALSE(Bytes().contains("NewSection"));
}

TEST_F(IniTest, ReadingAMissingFileNeverCreatesIt)
{
    TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("Settings", "SelfProv", "0"), "0");
    EXPECT_FALSE(ini.ReadBool("Settings", "SelfProv", false));
    TStringList l;
    ini.ReadSections(&l);
    ini.ReadSection("x", &l);
    EXPECT_EQ(l.Count(), 0);
    EXPECT_FALSE(ini.ValueExists("x", "y"));
    ini.DeleteKey("x", "y");
    ini.EraseSection("x");
    ini.UpdateFile();
    EXPECT_FALSE(QFile::exists(Path));

    ini.WriteString("Settings", "SelfProv", "-1");   // writing does create it
    EXPECT_EQ(Bytes(), QByteArray("[Settings]\r\nSelfProv=-1\r\n"));
}

TEST_F(IniTest, EncodingsAndLineEnds)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray afterWrite;
    };
    const QString cyr = QString::fromUtf8("[Филиалы]\nМинск=сервер\n");
    const Case cases[] = {
        {"cp1251, LF", UnicodeToCP1251(cyr), UnicodeToCP1251(cyr + QString::fromUtf8("Брест=2\n"))},
        {"utf8", cyr.toUtf8(), (cyr + QString::fromUtf8("Брест=2\n")).toUtf8()},
        {"utf8 bom", "\xEF\xBB\xBF" + cyr.toUtf8(), "\xEF\xBB\xBF" + (cyr + QString::fromUtf8("Брест=2\n")).toUtf8()},
    };
    for (const Case& c : cases) {
        Put(c.bytes);
        TIniFile ini(Path);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8("ФИЛИАЛЫ"), QString::fromUtf8("минск"), ""), QString::fromUtf8("сервер")) << c.name;
        ini.WriteString(QString::fromUtf8("Филиалы"), QString::fromUtf8("Брест"), "2");
        EXPECT_EQ(Bytes(), c.afterWrite) << c.name;
    }
}

TEST_F(IniTest, WriteFailureRaises)
{
    TIniFile ini(Dir.filePath("missing/dir/Config.ini"));
    EXPECT_THROW(ini.WriteString("a", "b", "c"), EIniFileException);
}

TEST_F(IniTest, UnreadableFileIsNotReplaced)
{
    // Not by a file holding only the new key.
    Put("[a]\nkeep=1\n");
    QFile::setPermissions(Path, QFileDevice::WriteOwner);
    QFile probe(Path);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions are not enforced here";
    TIniFile locked(Path);
    EXPECT_THROW(locked.WriteString("a", "b", "c"), EIniFileException);
    QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Bytes(), QByteArray("[a]\nkeep=1\n"));
}

namespace {

// What a write of "Settings"/"SelfProv" over kConfig ends in, run in a process of its own that
// Prepare may arrange to be stopped: the process's end, then the folder as it was left.
struct TWriteEnd {
    bool Killed = false;
    bool Refused = false;   // the write raised
    QByteArray Config;
    QStringList Others;     // whatever else lies in the folder, as text
};

TWriteEnd WriteInAChild(const QString& Path, const std::function<void()>& Prepare)
{
    TWriteEnd end;
    const pid_t pid = ::fork();
    if (pid == 0) {
        Prepare();
        try {
            TIniFile(Path).WriteString("Settings", "SelfProv", "0");
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.Killed = WIFSIGNALED(status);
    end.Refused = WIFEXITED(status) && WEXITSTATUS(status) == 2;
    QFile f(Path);
    if (f.open(QIODevice::ReadOnly))
        end.Config = f.readAll();
    const QDir dir = QFileInfo(Path).dir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name != QLatin1String("Config.ini")) {
            QFile other(dir.filePath(name));
            end.Others << (other.open(QIODevice::ReadOnly) ? QString::fromUtf8(other.readAll()) : name);
        }
    return end;
}

// The system's reason a write of "Settings"/"SelfProv" failed with; 0 when it was written.
int WriteFailure(const QString& Path)
{
    try {
        TIniFile(Path).WriteString("Settings", "SelfProv", "0");
    } catch (const EIniFileException& e) {
        return e.ErrorCode;
    }
    return 0;
}

QByteArray WithSelfProvOff() { return QByteArray(kConfig).replace("SelfProv=-1", "SelfProv=0"); }

// A write stopped by the disk's limit, as a kill while writing stops it: before its first byte,
// after one, after each whole line, one byte short and never: the file holds its old text or the
// new one whole, never a part. Where the folder takes no new file, nothing is written at all.
// Each stop is a process forked from the sanitized test, whose memory is copied as either side
// touches it: a stop at every byte took minutes on a loaded machine, for bytes written by the
// same calls as their neighbours.
void KillWhileWriting(const QString& Path, bool FolderTakesNewFiles)
{
    const QByteArray after = WithSelfProvOff();
    std::vector<rlim_t> limits{0, 1, rlim_t(after.size() - 1)};
    for (qsizetype end = after.indexOf('\n'); end >= 0; end = after.indexOf('\n', end + 1))
        limits.push_back(rlim_t(end + 1));
    std::sort(limits.begin(), limits.end());
    for (const rlim_t limit : limits) {
        SCOPED_TRACE(limit);
        {
            QFile f(Path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(kConfig);
        }
        const TWriteEnd end = WriteInAChild(Path, [limit] {
            std::signal(SIGXFSZ, SIG_DFL);   // the kernel ends the process at the limit
            struct rlimit lim;
            getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &lim);
        });
        const bool whole = limit >= rlim_t(after.size());
        if (!FolderTakesNewFiles) {
            EXPECT_TRUE(end.Refused);
            EXPECT_EQ(end.Config, kConfig);
        } else {
            EXPECT_EQ(end.Killed, !whole);
            EXPECT_EQ(end.Config, whole ? after : kConfig);
        }
        EXPECT_TRUE(end.Others.isEmpty()) << end.Others.join(u'|').toStdString();
    }
}

}  // namespace

TEST_F(IniTest, AWriteKilledAtAnyByteLeavesTheOldTextOrTheNewWhole)
{
    KillWhileWriting(Path, true);
}

// A folder the user may not make files in, with a file the user may write: never written in
// place, where a kill halfway would leave it cut. Runs as a user who is not root, for whom
// permissions count.
TEST_F(IniTest, AFileInAFolderThatTakesNoNewFileIsNeverWrittenInPlace)
{
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(Dir.path());
        return;
    }
    Put(kConfig);
    testsupport::TFolderTakingNoNewFile closed(Dir.path());
    ASSERT_FALSE(QFile(Dir.filePath("probe")).open(QIODevice::WriteOnly)) << "permissions are not enforced here";
    KillWhileWriting(Path, false);
    EXPECT_EQ(WriteFailure(Path), EACCES);
    EXPECT_EQ(Bytes(), kConfig);
}

namespace {

// The seam's choice at each step of a write: the step counted from 0 where it acts.
int gStepCalls = 0, gActAt = -1, gFailWith = 0;
std::vector<TFileWriteStep> gSteps;
// The folder's file system makes no unnamed files (a network share, a memory stick); its refusal
// is not counted as a step of the write.
bool gNoUnnamedFiles = false;
// The pipes a write paused at its step tells and is let go by.
int gPausedOut = -1, gGoIn = -1;

bool RefusedUnnamed(TFileWriteStep Step) { return gNoUnnamedFiles && Step == TFileWriteStep::Create; }

int FailAtChosenStep(TFileWriteStep Step)
{
    if (RefusedUnnamed(Step))
        return EOPNOTSUPP;
    gSteps.push_back(Step);
    return gStepCalls++ == gActAt ? gFailWith : 0;
}

int KillAtChosenStep(TFileWriteStep Step)
{
    if (RefusedUnnamed(Step))
        return EOPNOTSUPP;
    if (gStepCalls++ == gActAt)
        std::raise(SIGKILL);
    return 0;
}

int PauseAtChosenStep(TFileWriteStep Step)
{
    if (RefusedUnnamed(Step))
        return EOPNOTSUPP;
    if (gStepCalls++ == gActAt) {
        char c = 'p';
        if (::write(gPausedOut, &c, 1) != 1 || ::read(gGoIn, &c, 1) != 1)
            ::_exit(3);
    }
    return 0;
}

struct TFaultSeam {
    explicit TFaultSeam(TFileWriteFault Fault) { SetFileWriteFault(Fault); }
    ~TFaultSeam() { SetFileWriteFault(nullptr); }
};

// While alive, writes go to a folder whose file system has unnamed files or not.
struct TFileSystem {
    explicit TFileSystem(bool Unnamed) { gNoUnnamedFiles = !Unnamed; }
    ~TFileSystem() { gNoUnnamedFiles = false; }
    TFileSystem(const TFileSystem&) = delete;
    TFileSystem& operator=(const TFileSystem&) = delete;
};

// The steps of a write of "Settings"/"SelfProv" over kConfig, in order.
std::vector<TFileWriteStep> StepsOfAWrite(const QString& Path)
{
    gSteps.clear();
    gStepCalls = 0;
    gActAt = -1;
    TFaultSeam seam(FailAtChosenStep);
    TIniFile(Path).WriteString("Settings", "SelfProv", "0");
    return gSteps;
}

// A write of "Settings"/"Other" as a second instance of the program makes it, on the same
// file system: 0 when it was written.
int AnotherWrite(const QString& Path)
{
    TFaultSeam seam(FailAtChosenStep);
    gActAt = -1;
    try {
        TIniFile(Path).WriteString("Settings", "Other", "1");
    } catch (const EIniFileException& e) {
        return e.ErrorCode;
    }
    return 0;
}

QStringList FolderOf(const QString& Path) { return QFileInfo(Path).dir().entryList(QDir::Files | QDir::Hidden); }

}  // namespace

// A write that fails at each of its steps in turn (making the temporary file, writing it, the
// disk found full only when it is flushed, naming it, closing it, the rename): raised with the
// system's reason, the old text kept, nothing left beside it. A kill at each step leaves the old
// text or the new one whole, and whatever it left beside the file the next write removes; where
// the file system makes no unnamed files, too.
TEST_F(IniTest, AFailureOrAKillAtAnyStepLeavesTheOldTextOrTheNewWhole)
{
    const QByteArray after = WithSelfProvOff();
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "no unnamed files");
        TFileSystem fs(unnamed);
        Put(kConfig);
        const std::vector<TFileWriteStep> steps = StepsOfAWrite(Path);
        ASSERT_EQ(Bytes(), after);
        ASSERT_GE(steps.size(), 5u);
        EXPECT_EQ(steps.front(), unnamed ? TFileWriteStep::Create : TFileWriteStep::CreateNamed);
        EXPECT_EQ(steps.back(), TFileWriteStep::Rename);
        for (int at = 0; at < int(steps.size()); ++at) {
            SCOPED_TRACE(at);
            for (const int err : {ENOSPC, EIO}) {
                Put(kConfig);
                TFaultSeam seam(FailAtChosenStep);
                gStepCalls = 0;
                gActAt = at;
                gFailWith = err;
                EXPECT_EQ(WriteFailure(Path), err);
                EXPECT_EQ(Bytes(), kConfig);
                EXPECT_EQ(FolderOf(Path), QStringList{"Config.ini"});
            }
            Put(kConfig);
            const TWriteEnd end = WriteInAChild(Path, [at] {
                SetFileWriteFault(KillAtChosenStep);
                gStepCalls = 0;
                gActAt = at;
            });
            EXPECT_TRUE(end.Killed);
            EXPECT_EQ(end.Config, kConfig);
            // a kill once the temporary file has a name leaves it, whole or in part
            for (const QString& other : end.Others)
                EXPECT_TRUE(after.startsWith(other.toUtf8())) << other.toStdString();
            EXPECT_EQ(AnotherWrite(Path), 0);
            EXPECT_EQ(FolderOf(Path), QStringList{"Config.ini"});
        }
    }
}

// A second instance writes the same file while the first is at each step of its write (both
// closing at once): the first one's temporary file is no leftover to the second, and the first
// ends its write with its text whole.
TEST_F(IniTest, AWriteUnderWayIsNotTakenForALeftover)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "no unnamed files");
        TFileSystem fs(unnamed);
        Put(kConfig);
        const size_t steps = StepsOfAWrite(Path).size();
        for (int at = 0; at < int(steps); ++at) {
            SCOPED_TRACE(at);
            Put(kConfig);
            int paused[2], go[2];
            ASSERT_EQ(::pipe(paused), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(paused[0]);
                ::close(go[1]);
                gPausedOut = paused[1];
                gGoIn = go[0];
                gStepCalls = 0;
                gActAt = at;
                SetFileWriteFault(PauseAtChosenStep);
                try {
                    TIniFile(Path).WriteString("Settings", "SelfProv", "0");
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            // a child that ends without pausing closes its end: no wait for ever
            ::close(paused[1]);
            ::close(go[0]);
            char c = 0;
            if (::read(paused[0], &c, 1) == 1) {
                const QStringList during = FolderOf(Path);
                EXPECT_EQ(AnotherWrite(Path), 0);
                EXPECT_EQ(FolderOf(Path), during);
                EXPECT_EQ(::write(go[1], "g", 1), 1);
            }
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            ::close(paused[0]);
            ::close(go[1]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(Bytes(), WithSelfProvOff());   // the later rename wins
            EXPECT_EQ(FolderOf(Path), QStringList{"Config.ini"});
        }
    }
}

// A disk that fills up under the write: raised with the reason, the old text kept.
TEST_F(IniTest, AFullDiskKeepsTheOldText)
{
    Put(kConfig);
    {
        TFileSizeLimit full(16);
        EXPECT_EQ(WriteFailure(Path), EFBIG);
    }
    EXPECT_EQ(Bytes(), kConfig);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});
}
