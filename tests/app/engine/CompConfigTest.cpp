// The data module's configuration from "Config.ini", its connection strings, the number
// text routine and the exception classes of its operations.
#include "app/engine/uCompDM.h"
#include "support/AsOtherUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

class ConfigFile : public ::testing::Test {
protected:
    // The temporary folder is removed together with the fixture, so a "Config.ini" written by one
    // test never reaches another.
    QTemporaryDir dir;
    // Writes the bytes exactly as given, with no encoding conversion, to "Config.ini" in the
    // fixture's folder and returns its path. Truncate lets a loop rewrite the same file for each
    // case. EXPECT is used rather than ASSERT because gtest's ASSERT macros can only return from a
    // void function.
    QString Write(const QByteArray& text)
    {
        QString path = dir.filePath(QStringLiteral("Config.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
};

}  // namespace

// A missing file is no error: Load returns false without throwing, and every field keeps its
// unconfigured value, including a null Filial and an absent ObjectsDict.
TEST_F(ConfigFile, WithoutTheFileNothingIsConfigured)
{
    TCompConfig c;
    EXPECT_FALSE(c.Load(dir.filePath(QStringLiteral("Config.ini"))));
    EXPECT_FALSE(c.Configured());
    EXPECT_FALSE(c.ObjectsDict.has_value());
    EXPECT_FALSE(c.IsFilial);
    EXPECT_EQ(c.Filial, QString());
}

TEST_F(ConfigFile, ReadsServerBranchModeAndBranchesInFileOrder)
{
    TCompConfig c;
    // Uses CR LF line ends and non-ASCII branch names. The backslash in the server value is kept
    // literally, and the [Settings] section adds no branch.
    ASSERT_TRUE(c.Load(Write("[svodconnection]\r\nip=SRV-SVOD\\SQL2008\r\nfilial=7\r\n"
                             "[objectsconnection]\r\nФилиал №9=srv9\r\nЦентральный склад=srv=with=eq\r\nА=srv1\r\n"
                             "[Settings]\r\nSelfProv=1\r\n")));
    EXPECT_TRUE(c.Configured());
    EXPECT_EQ(c.SvodServer(), QStringLiteral("SRV-SVOD\\SQL2008"));
    // SvodConnection is a fixed connection string whose Data Source is the ip value read above.
    EXPECT_EQ(c.SvodConnection(), QStringLiteral("Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;"
                                                 "User ID=transport;Initial Catalog=maindatabase;Data Source=SRV-SVOD\\SQL2008"));
    EXPECT_TRUE(c.IsFilial);
    EXPECT_EQ(c.Filial, QStringLiteral("7"));
    // FilialNumber turns the Filial text "7" into the integer 7.
    EXPECT_EQ(c.FilialNumber(), 7);
    ASSERT_TRUE(c.ObjectsDict.has_value());
    using Item = TObjectsDict::Item;
    // the key keeps its inner blank; a value with "=" keeps everything after the first one
    EXPECT_EQ(c.ObjectsDict->Items(), (std::vector<Item>{{QStringLiteral("Филиал №9"), QStringLiteral("srv9")},
                                                         {QStringLiteral("Центральный склад"), QStringLiteral("srv=with=eq")},
                                                         {QStringLiteral("А"), QStringLiteral("srv1")}}));
    // The branch connection string takes the dictionary value "srv1" as its Data Source, and its
    // catalog is spelled MainDataBase rather than the maindatabase used for the summary
    // connection.
    EXPECT_EQ(ObjConnectionString((*c.ObjectsDict)[QStringLiteral("А")]),
              QStringLiteral("Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;User ID=transport;"
                             "Initial Catalog=MainDataBase;Data Source=srv1"));
    // names are compared exactly
    EXPECT_FALSE(c.ObjectsDict->ContainsKey(QStringLiteral("а")));
}

// An absent or empty filial value leaves branch mode off. Any other text, even "abc", turns it on,
// because the integer check only comes when the number is used (see the FilialNumber test).
// Without an [objectsconnection] section the dictionary still exists, empty.
TEST_F(ConfigFile, EmptyFilialIsNotBranchModeAndAnyTextIs)
{
    struct Case { const char* ini; bool isFilial; const char* filial; };
    const Case cases[] = {
        {"[svodconnection]\nip=x\nfilial=\n", false, ""},
        {"[svodconnection]\nip=x\n", false, ""},
        {"[svodconnection]\nip=x\nfilial=abc\n", true, "abc"},
        {"[svodconnection]\nip=x\nfilial=12\n", true, "12"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ini);
        TCompConfig c;
        // Write truncates the file, so each case loads only its own text.
        ASSERT_TRUE(c.Load(Write(k.ini)));
        EXPECT_EQ(c.IsFilial, k.isFilial);
        EXPECT_EQ(c.Filial, QString::fromUtf8(k.filial));
        EXPECT_TRUE(c.ObjectsDict.has_value());
        EXPECT_EQ(c.ObjectsDict->Count(), 0);
    }
}

// A repeated branch name makes Load throw EStartUpError naming the file and the name. Whatever was
// read before the throw stays in the object.
TEST_F(ConfigFile, ARepeatedBranchNameStopsTheReading)
{
    TCompConfig c;
    QString path = Write("[svodconnection]\nip=svod\nfilial=3\n[objectsconnection]\nA=s1\nB=s2\nA=s3\nC=s4\n");
    try {
        c.Load(path);
        // Reached only if Load returns normally, which is a failure here.
        ADD_FAILURE() << "read";
    } catch (const EStartUpError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("В файле настроек \"%1\" филиал \"A\" указан в разделе [objectsconnection] дважды. "
                                              "Оставьте одну строку с этим именем. Программа не может начать работу.")
                                   .arg(path));
    }
    ASSERT_TRUE(c.ObjectsDict.has_value());
    // A and B were added, the second A threw, so the dictionary holds 2 entries and C is never
    // reached.
    EXPECT_EQ(c.ObjectsDict->Count(), 2);   // C is never read
    // The [svodconnection] section comes before the branches, so Filial was already set when the
    // throw happened.
    EXPECT_EQ(c.Filial, QStringLiteral("3"));
}

// A branch number goes into SQL only as a plain integer.
TEST(FilialNumber, OnlyPlainIntegersReachTheStatement)
{
    // The number goes into the SQL text. Surrounding blanks are trimmed, so " 12 " gives 12 in the
    // ExcSumFilialLine case.
    EXPECT_EQ(SelectSvodInvFilialLine(QStringLiteral("3")), QStringLiteral("AND ISNULL(ISNULL(inv.filial,csig.filial), exc.dopunn)=3"));
    EXPECT_EQ(ExcSumFilialLine(QStringLiteral(" 12 ")), QStringLiteral("WHERE ISNULL(csig.filial,exc.dopunn)=12"));
    // Covers empty text, letters, appended SQL, a sign, a fraction, hex, a currency sign, five
    // digits and a full-width digit. Each must raise EFilialConfigError quoting the text and
    // saying it is not an integer.
    for (const char* bad : {"", "abc", "3 OR 1=1", "1;DROP TABLE tmpDararedInv", "$10", "0x10", "-2", "2.5", "99999", "３"}) {
        SCOPED_TRACE(bad);
        try {
            SelectSvodInvFilialLine(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted";
        } catch (const EFilialConfigError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(bad)));
            EXPECT_TRUE(e.Message().contains(QStringLiteral("не является целым числом")));
        }
    }
}

// Blanks are removed, and '.' or ',' becomes the current separator; empty text gives "0". With ';'
// as the separator neither mark is converted: "1 2,3.4" becomes "12,3.4".
TEST(UpdateDecimalSeparator, FollowsTheLocaleSeparator)
{
    // FormatSettings is global. It is restored after the loop, and EXPECT never aborts, so the
    // restore always runs and later tests see the original separator.
    const QChar saved = FormatSettings.DecimalSeparator;
    struct Case { QChar sep; const char* in; const char* out; };
    const Case cases[] = {
        {u',', "", "0"},
        {u',', "1 234.56", "1234,56"},
        {u',', "1 234,56", "1234,56"},
        {u'.', "1 234,56", "1234.56"},
        {u'.', " 7 ", "7"},
        {u';', "1 2,3.4", "12,3.4"},   // neither: only the blanks go
    };
    for (const Case& k : cases) {
        FormatSettings.DecimalSeparator = k.sep;
        EXPECT_EQ(UpdateDecimalSeparator(QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.in;
    }
    FormatSettings.DecimalSeparator = saved;
}

// Each operation's class with its message, caught by the base class as the dialogs do.
TEST(OperationExceptions, ClassesAndMessages)
{
    // A server message reporting a duplicate key. The signer insert and update classes replace it
    // with a fixed "record already exists" text.
    const QString server = QStringLiteral("Violation of UNIQUE KEY constraint 'UQ'. Cannot insert duplicate key in object 'dbo.DararedSigners'.");
    // Each case holds a thrower, the exact class expected and the full message. The lambdas
    // capture m and server by reference, and both outlive the array.
    struct Case { std::function<void()> raise; const std::type_info& type; QString message; };
    const QString m = QStringLiteral("сбой");
    const Case cases[] = {
        {[&] { throw EConnectException::Caught(m); }, typeid(EConnectException), m},
        {[&] { throw EInsExcelTempException::Caught(m); }, typeid(EInsExcelTempException),
         QStringLiteral("Ошибка при вставке информации из файла камерального контроля с текстом: сбой")},
        {[&] { throw EInsSvodDuplesException::Caught(m); }, typeid(EInsSvodDuplesException),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_duples с текстом: сбой")},
        {[&] { throw EInsSvodInvException::Caught(m); }, typeid(EInsSvodInvException),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_inv с текстом: сбой")},
        {[&] { throw EInsSprProvException::Caught(m); }, typeid(EInsSprProvException),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_prov с текстом: сбой")},
        {[&] { throw EInsTmpDararedInvException::Caught(m); }, typeid(EInsTmpDararedInvException),
         QStringLiteral("Ошибка вставки записи в таблицу tmpDararedInv с текстом: сбой")},
        {[&] { throw EInsTmpDararedProvException::Caught(m); }, typeid(EInsTmpDararedProvException),
         QStringLiteral("Ошибка вставки записи в таблицу tmpDararedProv с текстом: сбой")},
        {[&] { throw EDelTmpDararedInvException::Caught(m); }, typeid(EDelTmpDararedInvException),
         QStringLiteral("Ошибка удаление информации из таблицы tmpDararedInv, с текстом: сбой")},
        {[&] { throw EInsDararedSigner::Caught(m); }, typeid(EInsDararedSigner), QStringLiteral("Ошибка добавления записи с тестом: сбой")},
        {[&] { throw EInsDararedSigner::Caught(server); }, typeid(EInsDararedSigner),
         QStringLiteral("Запись с заданными значениями уже существует.")},
        {[&] { throw EUpdDararedSigner::Caught(m); }, typeid(EUpdDararedSigner), QStringLiteral("Ошибка обновления записи с тестом: сбой")},
        {[&] { throw EUpdDararedSigner::Caught(server); }, typeid(EUpdDararedSigner),
         QStringLiteral("Запись с заданными значениями уже существует.")},
        // the test for the duplicate text is case-sensitive
        {[&] { throw EUpdDararedSigner::Caught(QStringLiteral("Duplicate Key")); }, typeid(EUpdDararedSigner),
         QStringLiteral("Ошибка обновления записи с тестом: Duplicate Key")},
        {[&] { throw EDelDararedSigner::Caught(server); }, typeid(EDelDararedSigner),
         QStringLiteral("Ошибка удаления записи с тестом: ") + server},
        // the zero-exclusion list has no duplicate case
        {[&] { throw EInsZeroExclude::Caught(server); }, typeid(EInsZeroExclude), QStringLiteral("Ошибка добавления записи с тестом: ") + server},
        {[&] { throw EUpdZeroExclude::Caught(m); }, typeid(EUpdZeroExclude), QStringLiteral("Ошибка обновления записи с тестом: сбой")},
        {[&] { throw EDelZeroExclude::Caught(m); }, typeid(EDelZeroExclude), QStringLiteral("Ошибка удаления записи с тестом: сбой")},
    };
    // Catching by EDBOperationException proves that every class derives from it. The typeid
    // comparison then checks that the exact class thrown is the expected one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type.name());
        try {
            k.raise();
            // Runs only if the lambda returned without throwing.
            ADD_FAILURE() << "nothing raised";
        } catch (const EDBOperationException& e) {
            EXPECT_EQ(typeid(e), k.type);
            EXPECT_EQ(e.Message(), k.message);
        }
    }
}

// Lines that start with ';' or '#', and blank lines, are skipped. "  stray line  " is trimmed into
// a key with an empty value, and " = other" gives an empty key. There is no [svodconnection]
// section, so SvodServer is empty. The name is 300 characters long.
TEST_F(ConfigFile, LongBranchNamesAndStrayLines)
{
    // no limit on the name's length; comments and blank lines name no branch, but a line the
    // user wrote without "=", or with nothing before it, is a branch all the same (the run then
    // says it has no server, or reconciles it)
    const QByteArray longName = QString(300, QChar(u'Ф')).toUtf8();
    TCompConfig c;
    ASSERT_TRUE(c.Load(Write("[objectsconnection]\n; comment\n# comment\n\n  stray line  \n" + longName + "=srv\n = other\n")));
    using Item = TObjectsDict::Item;
    EXPECT_EQ(c.ObjectsDict->Items(), (std::vector<Item>{{QStringLiteral("stray line"), QString()},
                                                         {QString::fromUtf8(longName), QStringLiteral("srv")},
                                                         {QString(), QStringLiteral("other")}}));
    EXPECT_EQ(c.SvodServer(), QString());
}

TEST(ConfigPath, IsBesideTheExecutable)
{
    // The path is the executable's folder as ExtractFilePath returns it (the second check shows it
    // ends in a slash) followed by "Config.ini".
    EXPECT_EQ(DefaultConfigPath(), ExtractFilePath(ParamStr0()) + QStringLiteral("Config.ini"));
    EXPECT_TRUE(DefaultConfigPath().endsWith(QStringLiteral("/Config.ini")));
}

// The file as editors save it: every encoding and line end the ini reader takes gives the
// same branches, so the run covers them all.
TEST_F(ConfigFile, EveryEncodingAndLineEndGivesTheSameBranches)
{
    const QString text = QStringLiteral("[svodconnection]\nip=svod\n[objectsconnection]\nФилиал №2=/data/filial2\nФилиал №3=/data/filial3\n"
                                        "[Settings]\nSelfProv=1\n");
    // Gives the same text with each '\n' replaced by the chosen line end.
    auto lines = [&](const char* eol) {
        QString t = text;
        return t.replace(u'\n', QString::fromLatin1(eol));
    };
    // Writes the byte-order mark, then each UTF-16 unit as two bytes in the chosen order. For
    // example, 'A' (0x0041) becomes 41 00 little-endian and 00 41 big-endian.
    auto utf16 = [](const QString& t, bool bigEndian) {
        QByteArray b = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : t) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            b.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        return b;
    };
    struct Case { const char* name; QByteArray bytes; };
    // Covers both UTF-16 byte orders with a mark, a bare CR in plain and BOM-marked UTF-8, and
    // CP1251 with CR LF. Each must give the same server and the same two branches.
    const Case cases[] = {
        {"UTF-16 as Notepad saves it (BOM, CR LF)", utf16(lines("\r\n"), false)},
        {"UTF-16 big-endian", utf16(lines("\r\n"), true)},
        {"CR alone", lines("\r").toUtf8()},
        {"CR alone, UTF-8 with BOM", "\xEF\xBB\xBF" + lines("\r").toUtf8()},
        {"CR LF, CP1251", UnicodeToCP1251(lines("\r\n"))},
    };
    using Item = TObjectsDict::Item;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCompConfig c;
        ASSERT_TRUE(c.Load(Write(k.bytes)));
        EXPECT_EQ(c.SvodServer(), QStringLiteral("svod"));
        ASSERT_TRUE(c.ObjectsDict.has_value());
        EXPECT_EQ(c.ObjectsDict->Items(), (std::vector<Item>{{QStringLiteral("Филиал №2"), QStringLiteral("/data/filial2")},
                                                             {QStringLiteral("Филиал №3"), QStringLiteral("/data/filial3")}}));
        // The branch section names branches here, so no warning is left.
        EXPECT_EQ(c.Warning, QString());
    }
}

// Covers two files: one with no [objectsconnection] section and one whose section holds only a
// comment. Both still load with an empty dictionary, and Warning names the section and the file's
// path.
TEST_F(ConfigFile, ABranchSectionThatNamesNoBranchIsSaid)
{
    for (const QByteArray& ini : {QByteArray("[svodconnection]\nip=svod\n"), QByteArray("[svodconnection]\nip=svod\n[objectsconnection]\n; none\n")}) {
        TCompConfig c;
        const QString path = Write(ini);
        ASSERT_TRUE(c.Load(path));
        EXPECT_EQ(c.ObjectsDict->Count(), 0);
        EXPECT_TRUE(c.Warning.contains(QStringLiteral("[objectsconnection]"))) << c.Warning.toStdString();
        EXPECT_TRUE(c.Warning.contains(path)) << c.Warning.toStdString();
    }
}

// The file is given write-only permissions so that opening it for reading fails. Because root can
// read any file, the check reruns as an unprivileged user, and the privileged run returns once
// that rerun is done.
TEST_F(ConfigFile, AConfigIniThatCannotBeReadIsAnError)
{
    // root reads every file: the check runs as another user
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    const QString path = Write("[svodconnection]\nip=svod\n");
    // With only the owner's write bit set, the owner cannot read the file, so Load throws instead
    // of returning false.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    TCompConfig c;
    try {
        c.Load(path);
        ADD_FAILURE() << "read";
    } catch (const EStartUpError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        // The message starts with the same prefix as the other refusals and names the path.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Не удаётся прочитать файл настроек"))) << e.Message().toStdString();
    }
}

// Only a regular file is read: a folder of that name, a pipe (which would block the start
// until something writes it) and a device (which would be read without end) are refused in
// the user's words, links followed to what they name; a link that leads nowhere (to itself,
// round a ring, to a file that is not there) is no missing file either: it is refused, named.
TEST_F(ConfigFile, WhatIsNoRegularFileIsRefusedUnread)
{
    // Each case puts something other than a regular file at this path. The folder "настройки" and
    // the names ring.ini and gone.ini serve as link targets.
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    const QString folder = dir.filePath(QStringLiteral("настройки"));
    const QString ring = dir.filePath(QStringLiteral("ring.ini"));
    const QString gone = dir.filePath(QStringLiteral("gone.ini"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // ::symlink stores the target text as given. A bare "Config.ini" therefore resolves inside the
    // link's own folder, which is the link itself.
    const auto link = [](const QString& target, const QString& at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        QString why;
    };
    const QString loop = QStringLiteral("это ссылка, которая ведёт по кругу (сама на себя или через другие ссылки)");
    const Case cases[] = {
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, QStringLiteral("это папка, а не обычный файл")},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         QStringLiteral("это именованный канал, а не обычный файл")},
        {"a link to a device", [&] { link(QStringLiteral("/dev/zero"), path); },
         QStringLiteral("это ссылка на \"/dev/zero\" (устройство), а не обычный файл")},
        {"a link to a folder", [&] { link(folder, path); },
         QStringLiteral("это ссылка на \"%1\" (папка), а не обычный файл").arg(folder)},
        {"a link to itself", [&] { link(path, path); }, loop},
        {"a link to itself by its bare name", [&] { link(QStringLiteral("Config.ini"), path); }, loop},
        {"a ring of two links", [&] { link(ring, path), link(path, ring); }, loop},
        {"a link to a file that is not there", [&] { link(gone, path); },
         QStringLiteral("это ссылка на \"%1\", которого нет").arg(gone)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.make();
        TCompConfig c;
        try {
            c.Load(path);
            ADD_FAILURE() << "read";
        } catch (const EStartUpError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Не удаётся прочитать файл настроек \"%1\": %2. Программа не может начать работу.")
                                       .arg(path, k.why));
        }
        // Unlike a missing file, a refused one still counts as configured, while no branch
        // dictionary is made.
        EXPECT_TRUE(c.Configured());
        EXPECT_FALSE(c.ObjectsDict.has_value());
        // unlink removes a file, link or pipe, and rmdir covers the folder case. ring.ini is
        // removed every time, whether or not that case made it.
        ASSERT_TRUE(::unlink(QFile::encodeName(path).constData()) == 0 || QDir().rmdir(path));
        ::unlink(QFile::encodeName(ring).constData());
    }
    // a link to a file is read as the file
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    QFile f(real);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[svodconnection]\nip=svod\n[objectsconnection]\nФилиал №1=srv1\n");
    f.close();
    // Through this symbolic link the real file is read normally, giving its server and its one
    // branch.
    ASSERT_TRUE(QFile::link(real, path));
    TCompConfig c;
    ASSERT_TRUE(c.Load(path));
    EXPECT_EQ(c.SvodServer(), QStringLiteral("svod"));
    EXPECT_EQ(c.ObjectsDict->Count(), 1);
}

// Two branch lines that lead to one catalog would have a run read that ledger twice: the start
// is refused naming both lines, however the catalog is spelled (a folder with a trailing
// slash, relative, through a link to the folder or to the catalog's file; a server in another
// letter case or with its default port). Lines on different catalogs are all read.
TEST_F(ConfigFile, TwoBranchLinesOnOneCatalogAreRefusedNamingBoth)
{
    const QDir root(dir.path());
    // Creates the folder and, when asked, an empty MainDataBase.sqlite inside it, then returns the
    // folder's path.
    const auto folder = [&](const QString& name, bool withCatalog) {
        EXPECT_TRUE(root.mkpath(name));
        if (withCatalog) {
            QFile f(root.filePath(name + QStringLiteral("/MainDataBase.sqlite")));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        return root.filePath(name);
    };
    const QString f2 = folder(QStringLiteral("filial2"), true);
    const QString f3 = folder(QStringLiteral("filial3"), true);
    const QString noCatalog = folder(QStringLiteral("empty"), false);
    const QString linkToF2 = root.filePath(QStringLiteral("link2"));
    ASSERT_TRUE(QFile::link(f2, linkToF2));
    // a folder of its own whose catalog file is a link to the one of filial2
    const QString fileLinked = folder(QStringLiteral("filelinked"), false);
    // The link in fileLinked has a lower-case name, unlike the file it points to. That case is
    // still expected to count as one catalog with filial2.
    ASSERT_TRUE(QFile::link(QDir(f2).filePath(QStringLiteral("MainDataBase.sqlite")),
                            QDir(fileLinked).filePath(QStringLiteral("maindatabase.sqlite"))));
    // A path to filial2 relative to the working folder, given a "./" prefix unless it already
    // starts with "../".
    QString relative = QDir::current().relativeFilePath(f2);
    if (!relative.startsWith(QLatin1String("../"))) relative = QStringLiteral("./") + relative;
    const QString gone = root.filePath(QStringLiteral("gone"));

    struct Case {
        const char* name;
        QString first, second;   // the two servers
        bool oneCatalog;
    };
    // When oneCatalog is set, the two servers must be recognised as one catalog. The server rows
    // show that letter case and port 1433 do not matter, but port 1434 does.
    const Case cases[] = {
        {"the same folder", f2, f2, true},
        {"a trailing slash", f2, f2 + u'/', true},
        {"a relative path", f2, relative, true},
        {"dots in the path", f2, f3 + QStringLiteral("/../filial2"), true},
        {"a link to the folder", linkToF2, f2, true},
        {"a link to the catalog's file", fileLinked, f2, true},
        {"a folder without the catalog yet", noCatalog, noCatalog + QStringLiteral("/./"), true},
        {"a folder that is not there", gone, gone + u'/', true},
        {"a server in another case", QStringLiteral("SRV-Brest\\SQL"), QStringLiteral("srv-brest\\sql"), true},
        {"a server with its default port", QStringLiteral("srv-brest"), QStringLiteral("srv-brest,1433"), true},
        {"two folders", f2, f3, false},
        {"a folder and an empty one", f2, noCatalog, false},
        {"two servers", QStringLiteral("srv-brest"), QStringLiteral("srv-minsk"), false},
        {"one server on two ports", QStringLiteral("srv-brest"), QStringLiteral("srv-brest,1434"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The pair to compare sits on lines two and three, between two unrelated branches, so the
        // refusal must name exactly those two lines.
        const QString path = Write("[svodconnection]\nip=svod\n[objectsconnection]\nФилиал №1=srv-other\nФилиал №2=" + k.first.toUtf8() +
                                   "\nОбласть=" + k.second.toUtf8() + "\nФилиал №4=srv-4\n");
        TCompConfig c;
        if (!k.oneCatalog) {
            // When the catalogs differ, all four lines load.
            ASSERT_TRUE(c.Load(path));
            EXPECT_EQ(c.ObjectsDict->Count(), 4);
            continue;
        }
        try {
            c.Load(path);
            ADD_FAILURE() << "read";
        } catch (const EStartUpError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("В файле настроек \"%1\" строки «Филиал №2=%2» и «Область=%3» раздела [objectsconnection] "
                                                  "указывают на одну базу данных: проводки филиала были бы прочитаны дважды. Оставьте "
                                                  "одну из этих строк. Программа не может начать работу.")
                                       .arg(path, k.first, k.second));
        }
        // The clash is found while reading the third line, before it is added. Only Филиал №1 and
        // Филиал №2 remain, and Филиал №4 is never read.
        EXPECT_EQ(c.ObjectsDict->Count(), 2);   // the lines after it are not read
    }
}

// Values as the profile functions read them: a server or a path in quotes, double or single,
// is the text inside them.
TEST_F(ConfigFile, QuotedValuesAreReadWithoutTheirQuotes)
{
    TCompConfig c;
    // Double and single quotes are both stripped from values. The blank inside the quoted path is
    // kept.
    ASSERT_TRUE(c.Load(Write("[svodconnection]\nip=\"/srv/Сверка НДС/svod\"\nfilial='3'\n"
                             "[objectsconnection]\nФилиал №2=\"/srv/Сверка НДС/filial2\"\nФилиал №3='srv-3'\n")));
    EXPECT_EQ(c.SvodServer(), QStringLiteral("/srv/Сверка НДС/svod"));
    EXPECT_EQ(c.Filial, QStringLiteral("3"));
    using Item = TObjectsDict::Item;
    EXPECT_EQ(c.ObjectsDict->Items(), (std::vector<Item>{{QStringLiteral("Филиал №2"), QStringLiteral("/srv/Сверка НДС/filial2")},
                                                         {QStringLiteral("Филиал №3"), QStringLiteral("srv-3")}}));
}

// UTF-16 without its byte-order mark reads as no text the ini reader knows: the start is refused
// saying so, not blaming a server that the file does name.
TEST_F(ConfigFile, UnmarkedUtf16IsRefusedAsAnEncodingNotRecognised)
{
    const QString text = QStringLiteral("[svodconnection]\r\nip=svod\r\n[objectsconnection]\r\nФилиал №2=/data/filial2\r\n");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        QByteArray bytes;
        // Without a mark, every ASCII character brings a zero byte; 'i' is written as 69 00
        // little-endian. The refusal names the encoding problem rather than any server.
        for (QChar ch : text) {
            const char hi = char(ch.unicode() >> 8), lo = char(ch.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        const QString path = Write(bytes);
        TCompConfig c;
        try {
            c.Load(path);
            ADD_FAILURE() << "read";
        } catch (const EStartUpError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Не удаётся прочитать файл настроек \"%1\": кодировка файла не распознана (в нём есть "
                                                  "нулевые байты, как в тексте UTF-16 без метки порядка байтов); сохраните его в "
                                                  "кодировке UTF-8. Программа не может начать работу.")
                                       .arg(path));
        }
        // As with the other refusals, the object counts as configured while holding no branch
        // dictionary.
        EXPECT_TRUE(c.Configured());
        EXPECT_FALSE(c.ObjectsDict.has_value());
    }
}
