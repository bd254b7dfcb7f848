// The zip provider: archives read back by Python's zipfile module, which nobody here wrote.
#include "components/output/ZipProviderEh.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

struct TZipEntry {
    QByteArray Data;
    int Method = -1;   // 8: deflated
};

// The archive's entries by name as zipfile reads them, after it checked every entry's CRC;
// an empty map and a failure when it refuses the archive.
std::map<QString, TZipEntry> ReadZip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import zipfile,sys,json,base64\n"
                            "z=zipfile.ZipFile(sys.argv[1])\n"
                            "assert z.testzip() is None\n"
                            "sys.stdout.write(json.dumps({i.filename:[i.compress_type,"
                            "base64.b64encode(z.read(i)).decode()] for i in z.infolist()}))"),
             path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::map<QString, TZipEntry> entries;
    const QJsonObject all = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonArray e = it.value().toArray();
        entries[it.key()] = {QByteArray::fromBase64(e[1].toString().toLatin1()), e[0].toInt()};
    }
    return entries;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

const QString kReport = QStringLiteral("Отчёты/сверка за март.csv");
QByteArray ReportBytes() { return QString::fromUtf8("Код;Сумма\r\n1;10,5\r\n").toUtf8(); }
QByteArray BulkBytes() { return QByteArray(100000, 'x') + QByteArray("end"); }

}  // namespace

// The provider the unit starts with packs files into a file whole; a second archive on the
// same provider waits until the first one is finished.
TEST(ZipProvider, TheRegisteredProviderPacksFilesThatAZipReaderUnpacks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("выгрузка.zip"));
    std::unique_ptr<TCustomFileZipingProviderEh> zip = ZipProviderClass();
    ASSERT_NE(zip, nullptr);
    TStream* target = zip->InitZipFile(path);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ErrorOf([&] { zip->InitZipFile(path); }), QStringLiteral("ZipFile is already Initialized."));
    TBytesStream report(ReportBytes()), bulk(BulkBytes());
    bulk.SetPosition(500);   // the whole stream goes in, wherever it stands
    zip->AddFile(&report, kReport);
    zip->AddFile(&bulk, QStringLiteral("bulk.bin"));
    zip->FinalizeZipFile();
    EXPECT_LT(QFileInfo(path).size(), 5000);   // deflated
    const std::map<QString, TZipEntry> entries = ReadZip(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(kReport).Data, ReportBytes());
    EXPECT_EQ(entries.at(QStringLiteral("bulk.bin")).Data, BulkBytes());
    EXPECT_EQ(entries.at(QStringLiteral("bulk.bin")).Method, 8);

    // Finished, the provider takes the next archive.
    const QString next = dir.filePath(QStringLiteral("next.zip"));
    zip->InitZipFile(next);
    zip->AddFile(&report, QStringLiteral("a.csv"));
    zip->FinalizeZipFile();
    EXPECT_EQ(ReadZip(next).at(QStringLiteral("a.csv")).Data, ReportBytes());
}

// An archive kept in memory is copied whole into the caller's stream; one without files is
// still an archive.
TEST(ZipProvider, AnArchiveInMemoryGoesWholeIntoTheCallersStream)
{
    QTemporaryDir dir;
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "no files" : "one file");
        TSystemZipFileProviderEh zip;
        TStream* target = zip.InitZipFile(QString());
        ASSERT_NE(target, nullptr);
        TBytesStream report(ReportBytes());
        if (!empty)
            zip.AddFile(&report, kReport);
        TBytesStream out;
        zip.FinalizeZipFile(&out);
        const QString path = dir.filePath(empty ? QStringLiteral("empty.zip") : QStringLiteral("one.zip"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(out.Bytes());
        f.close();
        const std::map<QString, TZipEntry> entries = ReadZip(path);
        EXPECT_EQ(entries.size(), empty ? 0u : 1u);
        if (!empty) {
            EXPECT_EQ(entries.at(kReport).Data, ReportBytes());
        }
    }
}

TEST(ZipProvider, RegisteringAProviderGivesBackTheOneBefore)
{
    struct TOther : TSystemZipFileProviderEh {
        static std::unique_ptr<TCustomFileZipingProviderEh> CreateInstance() { return std::make_unique<TOther>(); }
    };
    const TCustomFileZipingProviderEhClass system = ZipProviderClass;
    EXPECT_EQ(TCustomFileZipingProviderEh::CreateInstance(), nullptr);   // the abstract one makes none
    EXPECT_EQ(RegisterZipProviderClass(&TOther::CreateInstance), system);
    EXPECT_NE(dynamic_cast<TOther*>(ZipProviderClass().get()), nullptr);
    EXPECT_EQ(RegisterZipProviderClass(system), &TOther::CreateInstance);
    EXPECT_NE(dynamic_cast<TSystemZipFileProviderEh*>(ZipProviderClass().get()), nullptr);
}

// A disk that fills up while the archive is written: an error, the earlier file as it was and
// nothing left beside it.
TEST(ZipProvider, AFullDiskLeavesTheEarlierArchive)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("выгрузка.zip"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Bytes that do not deflate, so the archive is far larger than the room left.
    std::mt19937 random(7);
    QByteArray noise(200000, '\0');
    for (char& c : noise)
        c = char(random());
    TSystemZipFileProviderEh zip;
    zip.InitZipFile(path);
    TBytesStream data(noise);
    zip.AddFile(&data, QStringLiteral("noise.bin"));
    {
        TFileSizeLimit full(4096);
        EXPECT_THROW(zip.FinalizeZipFile(), Exception);
    }
    EXPECT_EQ(FileBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("выгрузка.zip")});
    // The provider is free again.
    zip.InitZipFile(QString());
    zip.FinalizeZipFile();
}
