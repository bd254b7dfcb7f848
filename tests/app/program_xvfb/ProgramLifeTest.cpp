// The program as its own process on a private X server of its own: how it idles and how it
// ends. Ending is where the process's static objects go, so only a real process shows it.
#include "app/engine/DemoData.h"
#include "support/AppEnvironment.h"
#include "support/PrivateXServer.h"
#include "support/WindowManager.h"
#include "support/FileSizeLimit.h"
#include "support/ServerKeyboard.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <utility>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A client of the X server that finds the program's window and asks it to close, as a
// window manager does.
class XClient {
public:
    explicit XClient(const QByteArray& Display) : c(xcb_connect(Display.constData(), &screenNo)) {}
    ~XClient() { xcb_disconnect(c); }
    bool Connected() const { return !xcb_connection_has_error(c); }

    // The program's main window: a mapped top-level window that accepts the close request
    // (other than Except). Under a window manager, one of the windows it manages.
    xcb_window_t ShownWindow(xcb_window_t Except = XCB_NONE)
    {
        std::vector<xcb_window_t> windows = Property32(Root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        if (windows.empty()) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, Root()), nullptr), &free);
            if (!tree)
                return XCB_NONE;
            const xcb_window_t* kids = xcb_query_tree_children(tree.get());
            windows.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
        }
        for (const xcb_window_t w : windows) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &free);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && w != Except && AcceptsClose(w))
                return w;
        }
        return XCB_NONE;
    }
    // The window with the frame its manager announced round it, in screen coordinates; empty
    // until the manager has framed it.
    QRect Frame(xcb_window_t Window)
    {
        const std::vector<xcb_window_t> e = Property32(Window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, Window), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, Window, Root(), 0, 0), nullptr), &free);
        if (e.size() != 4 || !g || !at)
            return QRect();
        return QRect(at->dst_x - int(e[0]), at->dst_y - int(e[2]), g->width + int(e[0] + e[1]), g->height + int(e[2] + e[3]));
    }
    QSize ScreenSize()
    {
        const xcb_screen_t* s = Screen();
        return QSize(s->width_in_pixels, s->height_in_pixels);
    }
    // The X resources programs read, as a desktop session sets them (the larger font's
    // "Xft.dpi"); they stay while this client is connected.
    void SetResources(const QByteArray& Text)
    {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, Root(), Atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 8,
                            uint32_t(Text.size()), Text.constData());
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // The window's title as the toolkit sets it (UTF-8).
    QString Title(xcb_window_t Window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, Window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 1024), nullptr),
            &free);
        if (!p)
            return {};
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(p.get())), xcb_get_property_value_length(p.get()));
    }
    // A box or another dialog, as the toolkit marks its window for window managers.
    bool IsDialog(xcb_window_t Window) { return ListsAtom(Window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"); }
    // The window destroyed by this client, as a tool that takes windows away may do.
    void Destroy(xcb_window_t Window)
    {
        xcb_destroy_window(c, Window);
        xcb_flush(c);
    }
    void RequestClose(xcb_window_t Window)
    {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = Window;
        ev.type = Atom("WM_PROTOCOLS");
        ev.data.data32[0] = Atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, false, Window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c);
    }

private:
    const xcb_screen_t* Screen()
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNo; ++i)
            xcb_screen_next(&it);
        return it.data;
    }
    xcb_window_t Root() { return Screen()->root; }
    std::vector<uint32_t> Property32(xcb_window_t Window, const char* Name, xcb_atom_t Type)
    {
        std::vector<uint32_t> items;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, Window, Atom(Name), Type, 0, 4096), nullptr), &free);
        if (p && p->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p.get()));
            items.assign(v, v + xcb_get_property_value_length(p.get()) / 4);
        }
        return items;
    }
    xcb_atom_t Atom(const char* Name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(Name)), Name), nullptr), &free);
        return r ? r->atom : XCB_NONE;
    }
    bool AcceptsClose(xcb_window_t Window) { return ListsAtom(Window, "WM_PROTOCOLS", "WM_DELETE_WINDOW"); }
    // Whether the window's property, a list of atoms, holds the named one.
    bool ListsAtom(xcb_window_t Window, const char* Property, const char* Name)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, Window, Atom(Property), XCB_ATOM_ATOM, 0, 32), nullptr), &free);
        if (!p || p->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.get()));
        const xcb_atom_t wanted = Atom(Name);
        for (int i = 0; i < xcb_get_property_value_length(p.get()) / 4; ++i)
            if (atoms[i] == wanted)
                return true;
        return false;
    }
    int screenNo = 0;
    xcb_connection_t* c;
};

// Processor time the process has used so far, in clock ticks (user and system).
long CpuTicks(qint64 Pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // the fields after the command's name, which is in parentheses and may hold blanks
    const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
    return rest.size() > 12 ? rest[11].toLong() + rest[12].toLong() : -1;
}

class ProgramLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Start(Screen())) << "Xvfb did not start";
        client = std::make_unique<XClient>(x.display);
        ASSERT_TRUE(client->Connected());
        if (!Resources().isEmpty())
            client->SetResources(Resources());
        if (UnderWindowManager()) {
            wm = std::make_unique<testsupport::TWindowManager>(x.display);
            if (!wm->Running())
                GTEST_SKIP() << "no window manager (openbox) to run under";
        }
        // The program reads "Config.ini" beside itself: a link of it goes beside the catalogs.
        demo::TDemoOptions o;
        o.Size = 4;
        ASSERT_TRUE(QDir().mkpath(Root()));
        demo::WriteDemoDatabases(demo::BuildDemoModel(o), Root());
        Prepare();
        const QString exe = QDir(Root()).filePath(QStringLiteral("Dovrelin"));
        if (::link(DOV_PROGRAM, exe.toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(DOV_PROGRAM), exe));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x.display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        AddEnvironment(env);
        program.setProcessEnvironment(env);
        program.setProgram(exe);
        if (AsUnprivileged()) {
            // the catalogs and Config.ini become the user's own, as they would be
            if (::geteuid() != 0)
                GTEST_SKIP() << "the program can only be started as another user by root";
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                GTEST_SKIP() << "setpriv (util-linux) is not installed";
            QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
            while (it.hasNext())
                ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534), 0);
            ASSERT_NO_FATAL_FAILURE(PrepareAsUser());
            program.setProgram(setpriv);
            program.setArguments({QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--"), exe});
        }
        program.setProcessChannelMode(QProcess::SeparateChannels);
        {
            // the program inherits the limit: its files cannot grow past it
            std::optional<TFileSizeLimit> full;
            if (FileSizeLimit())
                full.emplace(FileSizeLimit());
            program.start();
            ASSERT_TRUE(program.waitForStarted(10000));
        }
        QElapsedTimer t;
        t.start();
        while ((window = client->ShownWindow()) == XCB_NONE && t.elapsed() < 60000 &&
               program.state() == QProcess::Running)
            QThread::msleep(50);
        ASSERT_NE(window, XCB_NONE) << "the main window did not show: " << Errors();
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    // Waits for the program to end; false if it had to be killed.
    bool Ended()
    {
        if (program.waitForFinished(30000))
            return true;
        program.kill();
        program.waitForFinished(5000);
        return false;
    }
    std::string Errors() { return program.readAllStandardError().toStdString(); }
    // Changes the written catalogs before the program starts.
    virtual void Prepare() {}
    // The folder of the program, its "Config.ini" and the catalogs.
    virtual QString Root() const { return dir.path(); }
    // Changes the text of the written "Config.ini".
    void EditConfig(const std::function<void(QByteArray&)>& Change)
    {
        QFile f(QDir(Root()).filePath(QStringLiteral("Config.ini")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        Change(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Whether the program runs as a user who is not root (permissions count for it); then
    // PrepareAsUser runs once the files are that user's.
    virtual bool AsUnprivileged() const { return false; }
    virtual void PrepareAsUser() {}
    // A disk that fills up under the program: the size its files cannot grow past (0: none).
    virtual rlim_t FileSizeLimit() const { return 0; }
    // The X server's screen (width x height x depth), the X resources set on it before the
    // program starts, whether a window manager runs there, and the program's environment.
    virtual const char* Screen() const { return "1280x1024x24"; }
    virtual QByteArray Resources() const { return {}; }
    virtual bool UnderWindowManager() const { return false; }
    virtual void AddEnvironment(QProcessEnvironment&) const {}
    // The start refused: the one window is the box that says why, under the program's name,
    // and closing it ends the program without its window.
    void ExpectTheStartRefusedInABox()
    {
        EXPECT_TRUE(client->IsDialog(window)) << "the main window opened";
        EXPECT_EQ(client->Title(window), kCaption);
        QThread::msleep(300);
        client->RequestClose(window);
        ASSERT_TRUE(Ended());
        const std::string err = Errors();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(program.exitCode(), 1) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    }
    // The start went through: the window shows, not a box, and closing it ends the program.
    void ExpectTheWindowAndACleanEnd()
    {
        EXPECT_FALSE(client->IsDialog(window)) << "a box instead of the window: " << Errors();
        EXPECT_EQ(client->Title(window), kCaption);
        client->RequestClose(window);
        ASSERT_TRUE(Ended());
        const std::string err = Errors();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
        EXPECT_EQ(program.exitCode(), 0) << err;
    }
    static inline const QString kCaption = QStringLiteral("Сверка камерального контроля V1.3.1");

    QTemporaryDir dir;
    testsupport::PrivateXServer x;
    QProcess program;
    std::unique_ptr<XClient> client;
    std::unique_ptr<testsupport::TWindowManager> wm;
    xcb_window_t window = XCB_NONE;
};

TEST_F(ProgramLife, ClosedByTheWindowManagerEndsCleanly)
{
    QThread::msleep(500);
    client->RequestClose(window);
    ASSERT_TRUE(Ended());
    const std::string err = Errors();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(program.exitCode(), 0) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

// The main window destroyed from outside: the program does not live on without it; with
// nothing left to do it ends as a closed window ends.
TEST_F(ProgramLife, DestroyedFromOutsideEndsCleanly)
{
    QThread::msleep(500);
    client->Destroy(window);
    ASSERT_TRUE(Ended()) << "the program lives on without its window";
    const std::string err = Errors();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(program.exitCode(), 0) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
}

// The X server going away ends the program from inside the toolkit; what is still alive then
// must not be freed in the wrong order.
TEST_F(ProgramLife, LosingTheDisplayEndsWithoutAFault)
{
    QThread::msleep(500);
    client.reset();
    x.Stop();
    ASSERT_TRUE(Ended());
    const std::string err = Errors();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

// A summary catalog that cannot be opened: the error box is all that shows, and closing it
// ends the program without its window.
class ProgramWithDamagedSummary : public ProgramLife {
protected:
    void Prepare() override
    {
        QFile f(QDir(QDir(Root()).filePath(demo::SummaryFolderName())).filePath(QStringLiteral("maindatabase.sqlite")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write(QByteArray(4096 - 100, char(0x5A)));
    }
};

TEST_F(ProgramWithDamagedSummary, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

// A summary catalog whose header and first table are whole but a page further on is damaged:
// it opens, and only the window's first queries would fail on it. The start stops all the same.
class ProgramWithDamagedSummaryPages : public ProgramLife {
protected:
    void Prepare() override
    {
        const QString file = QDir(QDir(Root()).filePath(demo::SummaryFolderName())).filePath(QStringLiteral("maindatabase.sqlite"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        int page = 0, size = 0;
        if (sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                   "WHERE type = 'table' AND lower(name) = 'tbnastrpredpr'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            page = sqlite3_column_int(st, 0);
            size = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_GT(page, 1);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(page - 1) * size);
        f.write(QByteArray(size, char(0x5A)));
    }
};

TEST_F(ProgramWithDamagedSummaryPages, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

// Where the first line of [objectsconnection] starts (-1 without the section), and that line
// without its end.
static std::pair<qsizetype, QByteArray> FirstBranchLine(const QByteArray& text)
{
    const QByteArray head = "[objectsconnection]\n";
    const qsizetype section = text.indexOf(head);
    if (section < 0)
        return {-1, {}};
    const qsizetype first = section + head.size();
    return {first, text.mid(first, text.indexOf('\n', first) - first)};
}

// A branch named twice in Config.ini: the start stops with the box that says so.
class ProgramWithARepeatedBranch : public ProgramLife {
protected:
    void Prepare() override
    {
        EditConfig([](QByteArray& text) {
            const auto [first, line] = FirstBranchLine(text);
            ASSERT_GE(first, 0);
            text.insert(first, line + '\n');
        });
    }
};

TEST_F(ProgramWithARepeatedBranch, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

// Two branch lines of Config.ini on one catalog, the second spelling its folder with a trailing
// slash: a run would read that branch's ledger twice, so the start stops with the box that
// names both lines.
class ProgramWithTwoLinesOnOneCatalog : public ProgramLife {
protected:
    void Prepare() override
    {
        EditConfig([](QByteArray& text) {
            const auto [first, line] = FirstBranchLine(text);
            ASSERT_GE(first, 0);
            text.insert(first, "Тот же филиал=" + line.mid(line.indexOf('=') + 1) + "/\n");
        });
    }
};

TEST_F(ProgramWithTwoLinesOnOneCatalog, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

// A disk full as the program starts: the summary catalog's journal cannot be made beside it.
class ProgramOnAFullDisk : public ProgramLife {
protected:
    rlim_t FileSizeLimit() const override { return 1024; }
};

TEST_F(ProgramOnAFullDisk, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

// A "Config.ini" that is no file to read: a folder, a pipe (which would hold the start until
// something wrote into it), a link to a device (which would be read without end) or a link to
// itself (which leads to no file at all, yet is not a missing one).
class ProgramWithAConfigIniThatIsNoFile : public ProgramLife, public ::testing::WithParamInterface<const char*> {
protected:
    void Prepare() override
    {
        const QString path = QDir(Root()).filePath(QStringLiteral("Config.ini"));
        ASSERT_TRUE(QFile::remove(path));
        const std::string kind = GetParam();
        if (kind == "Folder")
            ASSERT_TRUE(QDir().mkdir(path));
        else if (kind == "Pipe")
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "LinkToItself")
            ASSERT_EQ(::symlink("Config.ini", QFile::encodeName(path).constData()), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    }
};

TEST_P(ProgramWithAConfigIniThatIsNoFile, StopsAfterSayingSo) { ExpectTheStartRefusedInABox(); }

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramWithAConfigIniThatIsNoFile, ::testing::Values("Folder", "Pipe", "LinkToADevice", "LinkToItself"),
                         [](const auto& info) { return std::string(info.param); });

// A backup copy of the summary catalog and a text file, both named "*.sqlite", beside it: no
// statement names them, so they are never read, and the program starts on its catalog.
class ProgramWithOtherFilesBesideTheSummary : public ProgramLife {
protected:
    void Prepare() override
    {
        const QDir summary(QDir(Root()).filePath(demo::SummaryFolderName()));
        QFile notes(summary.filePath(QStringLiteral("notes.sqlite")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Сверка за февраль: проверить филиал 3.\n");
        const QString copy = summary.filePath(QStringLiteral("maindatabase_copy.sqlite"));
        ASSERT_TRUE(QFile::copy(summary.filePath(QStringLiteral("maindatabase.sqlite")), copy));
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(100);
        f.write(QByteArray(4096 - 100, char(0x5A)));
    }
};

TEST_F(ProgramWithOtherFilesBesideTheSummary, StartsOnItsCatalog) { ExpectTheWindowAndACleanEnd(); }

// A user who may not write Config.ini closes the window: one box says the setting was not
// kept, and once it is closed the program ends as it always does.
class ProgramWithReadOnlyConfig : public ProgramLife {
protected:
    bool AsUnprivileged() const override { return true; }
    void Prepare() override
    {
        // no setting kept yet: the close has one to write
        EditConfig([](QByteArray& text) { text.replace("SelfProv=0\n", "").replace("SelfProv=1\n", ""); });
    }
    void PrepareAsUser() override
    {
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("Config.ini")),
                                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
};

TEST_F(ProgramWithReadOnlyConfig, ClosesAfterOneBoxSayingTheSettingWasNotKept)
{
    EXPECT_FALSE(client->IsDialog(window));
    EXPECT_EQ(client->Title(window), kCaption);
    QThread::msleep(300);
    client->RequestClose(window);
    QElapsedTimer t;
    t.start();
    xcb_window_t box = XCB_NONE;
    while ((box = client->ShownWindow(window)) == XCB_NONE && t.elapsed() < 30000 && program.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_NE(box, XCB_NONE) << "no box: " << Errors();
    EXPECT_EQ(client->Title(box), kCaption);
    QThread::msleep(200);
    client->RequestClose(box);
    ASSERT_TRUE(Ended());
    const std::string err = Errors();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(program.exitCode(), 0) << err;
}

// Every server of Config.ini in quotes, double or single, as a path with blanks is often written:
// the program reads the paths inside them, starts on its catalogs and shows its window.
class ProgramWithQuotedPaths : public ProgramLife {
protected:
    QString Root() const override { return dir.filePath(QStringLiteral("Сверка НДС")); }
    void Prepare() override
    {
        EditConfig([](QByteArray& text) {
            QList<QByteArray> lines = text.split('\n');
            bool single = false;
            for (QByteArray& line : lines) {
                const qsizetype eq = line.indexOf('=');
                if (eq < 0 || !line.mid(eq + 1).startsWith('/')) continue;
                const char quote = single ? '\'' : '"';
                single = !single;
                line = line.left(eq + 1) + quote + line.mid(eq + 1) + quote;
            }
            text = lines.join('\n');
            ASSERT_TRUE(text.contains("ip=\"/"));
            ASSERT_TRUE(text.contains("='/"));
        });
    }
};

TEST_F(ProgramWithQuotedPaths, StartsOnItsCatalogs) { ExpectTheWindowAndACleanEnd(); }

// Catalogs in a folder whose name holds what a connection string uses for its own syntax: the
// program starts on them and shows its window.
class ProgramInAnOddlyNamedFolder : public ProgramLife {
protected:
    QString Root() const override { return dir.filePath(QStringLiteral("Сверка; копия=2")); }
};

TEST_F(ProgramInAnOddlyNamedFolder, StartsOnItsCatalogs) { ExpectTheWindowAndACleanEnd(); }

// A screen smaller than the window's size, or a larger system font that makes it larger than
// the screen: the window opens inside the screen, frame and caption included, so it can be seen
// whole and moved (it is larger than its least size there, so it can be made to fit).
struct TScreenCase {
    const char* name;
    const char* screen;
    const char* resources;     // "" for none
    const char* scaleFactor;   // "" for none
};

void PrintTo(const TScreenCase& c, std::ostream* os) { *os << c.name; }

class ProgramOnAScreen : public ProgramLife, public ::testing::WithParamInterface<TScreenCase> {
protected:
    const char* Screen() const override { return GetParam().screen; }
    QByteArray Resources() const override { return GetParam().resources; }
    bool UnderWindowManager() const override { return true; }
    void AddEnvironment(QProcessEnvironment& Env) const override
    {
        if (*GetParam().scaleFactor)
            Env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(GetParam().scaleFactor));
    }
};

TEST_P(ProgramOnAScreen, TheWindowOpensWholeOnTheScreen)
{
    EXPECT_FALSE(client->IsDialog(window)) << Errors();
    const QRect frame = client->Frame(window);
    ASSERT_FALSE(frame.isEmpty()) << "the window manager framed no window";
    const QRect screen(QPoint(0, 0), client->ScreenSize());
    EXPECT_TRUE(screen.contains(frame)) << "the window with its frame is " << frame.width() << "x" << frame.height()
                                        << " at (" << frame.left() << ", " << frame.top() << ") on a screen of "
                                        << screen.width() << "x" << screen.height();
    ExpectTheWindowAndACleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramOnAScreen,
                         ::testing::Values(TScreenCase{"Of1024x768", "1024x768x24", "", ""},
                                           TScreenCase{"Of1600x1000WithALargerFont", "1600x1000x24", "Xft.dpi:\t144\n", ""},
                                           TScreenCase{"Of1600x1000ScaledByHalfAgain", "1600x1000x24", "", "1.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A small screen and a larger font: the file dialogs, laid out for more room, open whole inside
// the screen too, frame and buttons included, shrunk to it: the save dialog of "Экспорт" →
// "Excel" (Ctrl+E) and the open dialog of "Загрузить файлы КК" (four Tabs from the first date,
// then Space). Keys through the X server, as the user gives them.
class ProgramOnASmallScreenWithALargerFont : public ProgramLife {
protected:
    const char* Screen() const override { return "1024x768x24"; }
    QByteArray Resources() const override { return "Xft.dpi:\t144\n"; }
    bool UnderWindowManager() const override { return true; }
};

TEST_F(ProgramOnASmallScreenWithALargerFont, TheFileDialogsOpenWholeOnTheScreen)
{
    testsupport::TServerKeyboard keyboard(x.display);
    ASSERT_TRUE(keyboard.Available()) << "the X server has no test extension";
    const xcb_keycode_t ctrl = keyboard.KeyCodeOf(0xffe3), tab = keyboard.KeyCodeOf(0xff09),
                        space = keyboard.KeyCodeOf(0x20), esc = keyboard.KeyCodeOf(0xff1b), e = keyboard.KeyCodeOf('e');
    const QRect screen(QPoint(0, 0), client->ScreenSize());
    const auto waitFor = [](const std::function<bool()>& Came) {
        QElapsedTimer t;
        t.start();
        while (!Came() && t.elapsed() < 60000)
            QThread::msleep(50);
        return Came();
    };
    // the dialog the keys open, whole on the screen, then closed by Esc
    const auto expectWhole = [&](const QString& Title, const std::function<void()>& Open) {
        SCOPED_TRACE(Title.toStdString());
        ASSERT_TRUE(waitFor([&] { return keyboard.FocusWindow() == window; })) << "the window has not the keyboard";
        Open();
        xcb_window_t dialog = XCB_NONE;
        ASSERT_TRUE(waitFor([&] { return (dialog = client->ShownWindow(window)) != XCB_NONE; })) << "no dialog: " << Errors();
        EXPECT_EQ(client->Title(dialog), Title);
        QRect frame;
        EXPECT_TRUE(waitFor([&] {
            frame = client->Frame(dialog);
            return !frame.isEmpty() && screen.contains(frame);
        })) << "the dialog with its frame is " << frame.width() << "x" << frame.height() << " at (" << frame.left()
            << ", " << frame.top() << ") on a screen of " << screen.width() << "x" << screen.height();
        ASSERT_TRUE(waitFor([&] { return keyboard.FocusWindow() == dialog; })) << "the dialog has not the keyboard";
        keyboard.Click(esc);
        ASSERT_TRUE(waitFor([&] { return client->ShownWindow(window) == XCB_NONE; })) << "Esc left the dialog open";
    };
    expectWhole(QStringLiteral("Сохранить как"), [&] { keyboard.Click(e, {ctrl}); });
    expectWhole(QStringLiteral("Открыть"), [&] {
        for (int i = 0; i < 4; ++i)
            keyboard.Click(tab);
        keyboard.Click(space);
    });
    ExpectTheWindowAndACleanEnd();
}

TEST_F(ProgramLife, IdleWindowUsesNoProcessorTime)
{
    // Start-up's own work ends first: a quarter of a second without a tick, or ten seconds.
    long last = CpuTicks(program.processId());
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(250);
        const long now = CpuTicks(program.processId());
        if (now == last)
            break;
        last = now;
    }
    const long before = CpuTicks(program.processId());
    QThread::msleep(2000);
    const long after = CpuTicks(program.processId());
    ASSERT_GE(before, 0);
    const long perSecond = sysconf(_SC_CLK_TCK);
    // under 5% of one core over the two seconds
    EXPECT_LT(after - before, perSecond * 2 / 20) << "ticks used: " << after - before;
}

}  // namespace
