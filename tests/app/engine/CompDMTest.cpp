// The data module created from its form resource on the demo catalogs: configuration,
// connections, the operations with their error classes and messages, and the lookups.
#include "app/engine/support/DemoCatalogs.h"
#include "support/AsOtherUser.h"
#include "support/ErrorCapture.h"
#include "support/FileSizeLimit.h"
#include "app/engine/uCompDM.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>

namespace {

class DataModule : public enginetest::DemoCatalogsTest {
protected:
    void Create() { dm = CreateUnique<TCompDM>(nullptr); }
    enum TSpoil { Damage, Empty, Folder };
    // Damage overwrites the first page after the file header (the catalog's schema).
    static void Spoil(const QString& file, TSpoil how)
    {
        QFile f(file);
        if (how == Folder) {
            ASSERT_TRUE(f.remove());
            ASSERT_TRUE(QDir().mkdir(file));
            return;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        if (how == Empty) {
            f.resize(0);
            return;
        }
        f.seek(100);
        f.write(QByteArray(4096 - 100, char(0x5A)));
    }
    // Overwrites the first page of the table's tree (the rest of the file is left whole).
    static void DamageTablePage(const QString& file, const char* table)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // everything into the file itself, so the page is where the catalog says
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        int page = 0, size = 0;
        if (sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                   "WHERE type = 'table' AND lower(name) = lower(?)", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) {
                page = sqlite3_column_int(st, 0);
                size = sqlite3_column_int(st, 1);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        ASSERT_GT(page, 1) << table;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(page - 1) * size);
        f.write(QByteArray(size, char(0x5A)));
    }
    // The module comes up without a word, on a summary catalog it reads.
    void CreateAndRead()
    {
        Create();
        EXPECT_EQ(dm->CreateError, QString());
        EXPECT_FALSE(dm->StartStopped);
        ASSERT_TRUE(dm->SvodMDBConnection->Connected());
        dm->SelectOblDopUnn->Open();
        EXPECT_EQ(dm->SelectOblDopUnn->RecordCount(), 2);
    }
    void WriteConfig(const QByteArray& text)
    {
        QFile f(TCompDM::ConfigPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

}  // namespace

TEST_F(DataModule, ComesUpConfiguredWithTheSummaryConnectionOpen)
{
    Create();
    EXPECT_EQ(dm->CreateError, QString());
    EXPECT_FALSE(dm->IsFilial);
    ASSERT_TRUE(dm->ObjectsDict.has_value());
    ASSERT_EQ(dm->ObjectsDict->Count(), 2);
    EXPECT_EQ(dm->ObjectsDict->Items()[0].first, model.Branches[0].Name);
    EXPECT_TRUE(dm->SvodMDBConnection->Connected());
    EXPECT_FALSE(dm->ObjMDBConnection->Connected());
    EXPECT_EQ(dm->SelectSvodInv->SQL()->Strings(dm->SelectSvodInv->SQL()->Count() - 1), QStringLiteral("ORDER BY namepredpr, invoicefullname"));
    // every query is there under its name, on its connection
    EXPECT_EQ(dm->CrInvProv->Connection(), dm->ObjMDBConnection);
    EXPECT_EQ(dm->SelectPlatPredprDS->DataSet(), dm->SelectPlatPredpr);
    EXPECT_NE(dm->FindComponent(QStringLiteral("SelectSvodInvndsexcel")), nullptr);
    // parameters and fields as the resource declares them
    TParameter* first = dm->InsInvProvData->Parameters()->ParamByName(QStringLiteral("FirstDate"));
    EXPECT_EQ(first->DataType(), ftString);
    EXPECT_EQ(first->Size(), 10);
    EXPECT_TRUE(first->Attributes().Contains(paNullable));
    EXPECT_FALSE(dm->InsertDararedSingersQ->Parameters()->ParamByName(QStringLiteral("fio"))->Attributes().Contains(paNullable));
    EXPECT_EQ(dm->InsInvProvData->CommandTimeout(), 1500);
    EXPECT_EQ(dm->InsInvProvData->CursorType(), ctStatic);
    auto* label = dynamic_cast<TField*>(dm->FindComponent(QStringLiteral("SelectSvodDuplesFilialnumbuhdup")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->DisplayLabel(), QStringLiteral("Справка|№ бух. спр."));
    EXPECT_EQ(label->DisplayWidth(), 11);
    auto* bcd = dynamic_cast<TBCDField*>(dm->FindComponent(QStringLiteral("SelectSvodInvndsexcel")));
    ASSERT_NE(bcd, nullptr);
    EXPECT_EQ(bcd->Precision(), 18);
    EXPECT_EQ(bcd->Size(), 3);
    dm->SelectOblDopUnn->Open();
    EXPECT_EQ(dm->SelectOblDopUnn->RecordCount(), 2);
    dm->ConnectToObject(dm->ObjectsDict->Items()[1].second);
    EXPECT_TRUE(dm->ObjMDBConnection->Connected());
}

TEST_F(DataModule, WithoutConfigIniNothingIsConfiguredAndUseFails)
{
    QFile::remove(TCompDM::ConfigPath);
    Create();
    EXPECT_FALSE(dm->ObjectsDict.has_value());
    EXPECT_FALSE(dm->IsFilial);
    EXPECT_EQ(dm->Filial, QString());
    EXPECT_FALSE(dm->SvodMDBConnection->Connected());
    EXPECT_EQ(dm->SvodMDBConnection->ConnectionString(), QString());
    EXPECT_THROW(dm->SelectOblDopUnn->Open(), Exception);
}

// The program does not start on it: a run would read the branch twice, or the wrong one.
TEST_F(DataModule, ARepeatedBranchNameIsReportedAndStopsTheStart)
{
    const QString svod = QDir(dir.path()).absoluteFilePath(demo::SummaryFolderName());
    WriteConfig("[svodconnection]\nip=" + svod.toUtf8() + "\nfilial=2\n[objectsconnection]\nФилиал №2=x\nB=y\nФилиал №2=z\n");
    QString shown;
    TCompDM::HandleCreateError = [&](const Exception& e) { shown = e.Message(); };
    Create();
    TCompDM::HandleCreateError = nullptr;
    EXPECT_TRUE(dm->StartStopped);
    EXPECT_TRUE(dm->CreateError.startsWith(QStringLiteral("В файле настроек \"%1\" филиал \"Филиал №2\" указан в разделе "
                                                          "[objectsconnection] дважды.")
                                               .arg(TCompDM::ConfigPath)))
        << dm->CreateError.toStdString();
    EXPECT_EQ(shown, dm->CreateError);
    EXPECT_FALSE(dm->SvodMDBConnection->Connected());
    EXPECT_TRUE(dm->IsFilial);
    ASSERT_TRUE(dm->ObjectsDict.has_value());
    EXPECT_EQ(dm->ObjectsDict->Count(), 2);
}

TEST_F(DataModule, ABranchThatCannotBeOpenedIsNamedByItsPathAndFault)
{
    Create();
    const QString folder = dir.filePath(model.Branches[1].Folder);
    const QString mainFile = QDir(folder).filePath(QStringLiteral("MainDataBase.sqlite"));
    const QString buhFile = QDir(folder).filePath(QStringLiteral("buh.sqlite"));
    QDir(dir.path()).mkdir(QStringLiteral("empty"));
    struct Case { const char* name; std::function<QString()> spoil; QString want; };
    const Case cases[] = {
        {"no such folder", [&] { return dir.filePath(QStringLiteral("no such folder")); },
         QStringLiteral("папка \"%1\" не найдена").arg(dir.filePath(QStringLiteral("no such folder")))},
        // the ini reader keeps what is no plain blank: a path copied from a document
        {"a no-break space after the folder's name", [&] { return folder + QChar(0x00A0); },
         QStringLiteral("папка \"%1\" не найдена; в конце пути стоят неразрывные пробелы").arg(folder + QChar(0x00A0))},
        {"a zero-width space after it", [&] { return folder + QChar(0x200B); },
         QStringLiteral("папка \"%1\" не найдена; в конце пути стоят невидимые знаки").arg(folder + QChar(0x200B))},
        {"a no-break space before it", [&] { return QChar(0x00A0) + folder; },
         QStringLiteral("папка \"%1\" не найдена; в начале пути стоят неразрывные пробелы").arg(QDir(QChar(0x00A0) + folder).absolutePath())},
        {"no catalog in the folder", [&] { return dir.filePath(QStringLiteral("empty")); },
         QStringLiteral("в папке \"%1\" нет файла базы данных MainDataBase.sqlite").arg(dir.filePath(QStringLiteral("empty")))},
        {"damaged main catalog", [&] { return Spoil(mainFile, Damage), folder; },
         QStringLiteral("файл базы данных \"%1\" повреждён").arg(mainFile)},
        {"empty main catalog", [&] { return Spoil(mainFile, Empty), folder; },
         QStringLiteral("файл базы данных \"%1\" пуст (0 байт)").arg(mainFile)},
        {"a folder in place of the catalog", [&] { return Spoil(mainFile, Folder), folder; },
         QStringLiteral("на месте файла базы данных \"%1\" находится папка").arg(mainFile)},
    };
    // a damaged sibling catalog is read by the statements that name it, and named by them
    Spoil(buhFile, Damage);
    dm->ConnectToObject(folder);
    try {
        dm->ObjMDBConnection->Session().Open(QStringLiteral("SELECT COUNT(*) FROM buh.dbo.tbSpravka"))->FetchAll();
        ADD_FAILURE() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(CatalogFault(ObjConnectionString(folder), e.Message()), QStringLiteral("файл базы данных \"%1\" повреждён").arg(buhFile));
    }
    dm->ObjMDBConnection->Close();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        demo::WriteDemoDatabases(model, dir.path());
        const QString server = k.spoil();
        const QString got = ErrorOf<EConnectException>([&] { dm->ConnectToObject(server); });
        EXPECT_EQ(got, k.want);
        EXPECT_FALSE(dm->ObjMDBConnection->Connected());
    }
}

// Files beside the catalogs that no statement names (notes, a damaged copy) are never read:
// the program starts, and the branch statements reach the branch's own catalogs.
TEST_F(DataModule, OtherFilesBesideTheCatalogsAreLeftAlone)
{
    const QString summary = dir.filePath(demo::SummaryFolderName());
    const QString branch = dir.filePath(model.Branches[0].Folder);
    for (const QString& folder : {summary, branch}) {
        QFile notes(QDir(folder).filePath(QStringLiteral("notes.sqlite")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("сверка за февраль: проверить филиал 3\n");
        const QString copy = QDir(folder).filePath(QStringLiteral("maindatabase_copy.sqlite"));
        ASSERT_TRUE(QFile::copy(QDir(folder).filePath(folder == summary ? QStringLiteral("maindatabase.sqlite") : QStringLiteral("MainDataBase.sqlite")),
                                copy));
        Spoil(copy, Damage);
    }
    ASSERT_NO_FATAL_FAILURE(CreateAndRead());
    dm->ConnectToObject(branch);
    const auto count = [&](const QString& sql) {
        return dm->ObjMDBConnection->Session().Open(sql)->FetchAll().at(0).at(0).AsInt64();
    };
    EXPECT_GT(count(QStringLiteral("SELECT COUNT(*) FROM buh.dbo.tbSpravka")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MainDataBase.dbo.tbPredpr")), count(QStringLiteral("SELECT COUNT(*) FROM tbPredpr")));
}

// A summary catalog that cannot be opened, or a "Config.ini" that names none, stops the
// start with a message that says which file and what is wrong with it.
TEST_F(DataModule, ASummaryCatalogThatCannotBeOpenedStopsTheStart)
{
    const QString folder = dir.filePath(demo::SummaryFolderName());
    const QString file = QDir(folder).filePath(QStringLiteral("maindatabase.sqlite"));
    const QString gone = dir.filePath(QStringLiteral("gone"));
    struct Case { const char* name; std::function<void()> spoil; QString want; rlim_t fileLimit = 0; };
    const Case cases[] = {
        {"damaged", [&] { Spoil(file, Damage); }, QStringLiteral("файл базы данных \"%1\" повреждён").arg(file)},
        // no journal beside the catalog yet: the index the journal needs is the first to fail
        {"a full disk", [] {}, QStringLiteral("не хватает места на диске для файла базы данных \"%1\"").arg(file), 1024},
        // the header and the first table whole: the catalog opens and reads, the window would not
        {"damaged pages", [&] { DamageTablePage(file, "tbNastrPredpr"); }, QStringLiteral("файл базы данных \"%1\" повреждён").arg(file)},
        {"empty", [&] { Spoil(file, Empty); }, QStringLiteral("файл базы данных \"%1\" пуст (0 байт)").arg(file)},
        {"no folder", [&] { WriteConfig("[svodconnection]\nip=" + gone.toUtf8() + "\n[objectsconnection]\nФилиал №3=srv\n"); },
         QStringLiteral("папка \"%1\" не найдена").arg(gone)},
        {"no server", [&] { WriteConfig("[svodconnection]\nfilial=3\n[objectsconnection]\nФилиал №3=srv\n"); },
         QStringLiteral("в Config.ini не указан сервер сводной базы данных (раздел svodconnection, ключ ip)")},
        // last: the catalogs cannot be written over it again
        {"a folder in its place", [&] { Spoil(file, Folder); }, QStringLiteral("на месте файла базы данных \"%1\" находится папка").arg(file)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        demo::WriteDemoDatabases(model, dir.path());
        k.spoil();
        QString shown;
        TCompDM::HandleCreateError = [&](const Exception& e) { shown = e.Message(); };
        {
            std::optional<TFileSizeLimit> full;
            if (k.fileLimit) full.emplace(k.fileLimit);
            Create();
        }
        TCompDM::HandleCreateError = nullptr;
        EXPECT_TRUE(dm->StartStopped);
        EXPECT_EQ(shown, dm->CreateError);
        EXPECT_EQ(dm->CreateError.toStdString(),
                  QStringLiteral("Не удаётся открыть сводную базу данных: %1. Программа не может начать работу.").arg(k.want).toStdString());
        EXPECT_FALSE(dm->SvodMDBConnection->Connected());
        dm.reset();
    }
}
TEST_F(DataModule, SignerAndZeroExclusionListsWithTheirErrors)
{
    Create();
    const demo::TDemoSigner& g = model.Signers[0];
    // the unique key, in any letter case
    EXPECT_EQ(ErrorOf<EInsDararedSigner>([&] { dm->InsertDararedSigner(int16_t(g.Filial), g.WorkbookSpelling); }),
              QStringLiteral("Запись с заданными значениями уже существует."));
    EXPECT_EQ(ErrorOf<EUpdDararedSigner>([&] { dm->UpdateDararedSigner(2, int16_t(g.Filial), g.Fio); }),
              QStringLiteral("Запись с заданными значениями уже существует."));
    QString fios = QStringLiteral("x");
    EXPECT_FALSE(dm->CheckDararedSignersDuplicates(fios));
    EXPECT_EQ(fios, QString());
    dm->InsertDararedSigner(9, g.Fio);   // the same name under another branch is allowed, and reported
    dm->InsertDararedSigner(9, QStringLiteral("О'Нил А.Б."));
    EXPECT_TRUE(dm->CheckDararedSignersDuplicates(fios));
    EXPECT_EQ(fios, u' ' + g.Fio);
    EXPECT_EQ(dm->GetSignersByFilial(Variant(9)), QStringLiteral("'") + g.Fio + QStringLiteral("','О''Нил А.Б.'"));
    EXPECT_EQ(dm->GetSignersByFilial(Variant(77)), QString());
    EXPECT_TRUE(dm->SelectSignersByFilialQ->Active());
    EXPECT_TRUE(dm->SelectSignersByFilialQ->IsEmpty());
    dm->UpdateDararedSigner(1, 5, QStringLiteral("Новикова"));
    dm->DeleteDararedSigner(2);
    dm->InsertZeroExclude(2, QStringLiteral("200000001-2024-0000000001"));
    dm->UpdateZeroExclude(3, 3, QStringLiteral("200000001-2024-0000000002"));
    dm->DeleteZeroExclude(1);
    dm->SelectZeroExcludeQ->Open();
    EXPECT_EQ(dm->SelectZeroExcludeQ->RecordCount(), int(model.ZeroExcludes.size()));
}

// With the summary server unreachable every writing operation raises its own class and prefix.
TEST_F(DataModule, EveryWritingOperationWrapsTheFailure)
{
    Create();
    dm->SvodMDBConnection->Close();
    dm->SvodMDBConnection->SetConnectionString(SvodConnectionString(dir.filePath(QStringLiteral("gone"))));
    // what the statement itself raises
    auto cause = [](TADOQuery* q) { return ErrorOf<Exception>([q] { q->ExecSQL(); }); };
    const Variant n = Variant::Null();
    const Currency c;
    struct Case { QString message; QString want; TADOQuery* q; };
    const Case cases[] = {
        {ErrorOf<EInsExcelTempException>([&] { dm->InsertExcelTemp(1, "", "", "", "", "", "", 0, 5, c, c, c, n, n); }),
         QStringLiteral("Ошибка при вставке информации из файла камерального контроля с текстом: "), dm->InsExcelTempQ},
        {ErrorOf<EInsSvodDuplesException>([&] { dm->InsertSvodDuples("", "", "", "", "", 0, 0, c, c, 2); }),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_duples с текстом: "), dm->InsSvodDuplesQ},
        {ErrorOf<EInsSvodInvException>([&] { dm->InsertSvodInv(n, n, n, n, n, n, n, n, n, n, n, n, n, n); }),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_inv с текстом: "), dm->InsSvodInvQ},
        {ErrorOf<EInsSprProvException>([&] { dm->InsertSprProv("", "", "", "", 0, 0, c, n, 2); }),
         QStringLiteral("Ошибка вставки записи во временную таблицу #svod_prov с текстом: "), dm->InsSprProvQ},
        {ErrorOf<EInsTmpDararedInvException>([&] { dm->InsertTmpDararedInv(n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n); }),
         QStringLiteral("Ошибка вставки записи в таблицу tmpDararedInv с текстом: "), dm->InsTmpDararedInvQ},
        {ErrorOf<EInsTmpDararedProvException>([&] { dm->InsertTpmDararedProv(n, n, n, n, n, n, n, n, n); }),
         QStringLiteral("Ошибка вставки записи в таблицу tmpDararedProv с текстом: "), dm->InsTmpDararedProvQ},
        {ErrorOf<EInsDararedSigner>([&] { dm->InsertDararedSigner(2, "x"); }), QStringLiteral("Ошибка добавления записи с тестом: "), dm->InsertDararedSingersQ},
        {ErrorOf<EUpdDararedSigner>([&] { dm->UpdateDararedSigner(1, 2, "x"); }), QStringLiteral("Ошибка обновления записи с тестом: "), dm->UpdateDararedSingersQ},
        {ErrorOf<EDelDararedSigner>([&] { dm->DeleteDararedSigner(1); }), QStringLiteral("Ошибка удаления записи с тестом: "), dm->DeleteDararedSingersQ},
        {ErrorOf<EInsZeroExclude>([&] { dm->InsertZeroExclude(2, "x"); }), QStringLiteral("Ошибка добавления записи с тестом: "), dm->InsertZeroExcludeQ},
        {ErrorOf<EUpdZeroExclude>([&] { dm->UpdateZeroExclude(1, 2, "x"); }), QStringLiteral("Ошибка обновления записи с тестом: "), dm->UpdateZeroExcludeQ},
        {ErrorOf<EDelZeroExclude>([&] { dm->DeleteZeroExclude(1); }), QStringLiteral("Ошибка удаления записи с тестом: "), dm->DeleteZeroExcludeQ},
    };
    for (const Case& k : cases) {
        const QString why = cause(k.q);
        EXPECT_TRUE(why.contains(QStringLiteral("does not exist"))) << why.toStdString();
        EXPECT_EQ(k.message.toStdString(), (k.want + why).toStdString());
    }
    // reading operations let the error through unchanged
    QString fios;
    const QString opened = ErrorOf<Exception>([&] { dm->CheckDararedSignersDuplesQ->Open(); });
    EXPECT_EQ(ErrorOf<Exception>([&] { dm->CheckDararedSignersDuplicates(fios); }), opened);
}

TEST_F(DataModule, InsertsReachTheTemporaryTablesAndTheDetailFindsThem)
{
    Create();
    dm->CrSprProv->ExecSQL();
    const TDateTime feb9 = EncodeDate(2024, 2, 9), feb1 = EncodeDate(2024, 2, 1);
    dm->InsertSprProv("15", "123", "", "1-200000001-2024-0000000001", feb1, feb9, Currency::FromInt(20), Variant("5001"), 2);
    dm->InsertSprProv("15", "123", "", "1-200000001-2024-0000000001", feb1, feb9, Currency::FromInt(5), Variant::Null(), 2);
    dm->SprSumQ->Open();
    EXPECT_EQ(dm->SprSumQ->FieldByName(QStringLiteral("sprsum"))->AsString(), QStringLiteral("25"));
    // an empty part number is found; the entry without a code is not
    dm->SelectSprProv(dm->SelectSprProvQ, "123", "", "15", "5001", "200000001-2024-0000000001", feb9, 2);
    EXPECT_EQ(dm->SelectSprProvQ->RecordCount(), 1);
    EXPECT_EQ(dm->SelectSprProvQ->FieldByName(QStringLiteral("summ"))->AsString(), QStringLiteral("20"));
    // a repeated e-invoice number in the workbook table
    dm->CrExcelTemp->ExecSQL();
    auto excel = [&] {
        dm->InsertExcelTemp(5001, "Из книги", "200000001-2024-0000000001", "123", "К", "Облпо", "", feb9, 5, Currency::FromInt(20),
                            Currency::FromInt(100), Currency::FromInt(120), Variant::FromDate(feb9), Variant(2));
    };
    excel();
    EXPECT_TRUE(ErrorOf<EInsExcelTempException>(excel).startsWith(
        QStringLiteral("Ошибка при вставке информации из файла камерального контроля с текстом: ")));
}

// A document number is carried whole, up to the 50 characters the branch table holds: through
// the branch's lists of rows and of duplicates into the summary tables and out again.
TEST_F(DataModule, DocumentNumbersOfFiftyCharactersAreCarriedWhole)
{
    Create();
    const QString number = QStringLiteral("ТТН-2024/") + QString(41, u'7');
    ASSERT_EQ(number.size(), 50);
    dm->ConnectToObject(dm->ObjectsDict->Items()[0].second);
    dm->CrInvProv->ExecSQL();
    // an e-invoice and a certificate without one, booked under the same number, sum and enterprise
    dm->ObjMDBConnection->Session().Execute(
        QStringLiteral("INSERT INTO #inv_prov (fullName, docNumber, sprSum, totalVat, idPredpr, dopUnn, NumBuhSpr) VALUES "
                       "('200000001-2024-0000000001', '%1', 20, 20, 7, 2, '11'), (NULL, '%1', 20, NULL, 7, 2, '12')")
            .arg(number));
    dm->SelectInvProvData->Open();
    ASSERT_EQ(dm->SelectInvProvData->RecordCount(), 2);
    for (dm->SelectInvProvData->First(); !dm->SelectInvProvData->Eof(); dm->SelectInvProvData->Next())
        EXPECT_EQ(dm->SelectInvProvData->FieldByName(QStringLiteral("docNumber"))->AsString(), number);
    dm->SelectDuplicateProv->Open();
    ASSERT_EQ(dm->SelectDuplicateProv->RecordCount(), 1);
    TField* dupNumber = dm->SelectDuplicateProv->FieldByName(QStringLiteral("docNumber"));
    EXPECT_EQ(dupNumber->AsString(), number);

    dm->CrSvodDuples->ExecSQL();
    dm->InsertSvodDuples("12", dupNumber->AsString(), "11", "200000001-2024-0000000001", "Поставщик", EncodeDate(2024, 2, 1),
                         EncodeDate(2024, 2, 9), Currency::FromInt(20), Currency::FromInt(20), 2);
    dm->SelectSvodDuplesFilial->Open();
    ASSERT_EQ(dm->SelectSvodDuplesFilial->RecordCount(), 1);
    EXPECT_EQ(dm->SelectSvodDuplesFilial->FieldByName(QStringLiteral("docnumberdup"))->AsString(), number);
}

TEST_F(DataModule, ABranchSectionWithoutBranchesIsSaidAtStartUp)
{
    const QString svod = dir.filePath(demo::SummaryFolderName());
    WriteConfig("[svodconnection]\nip=" + svod.toUtf8() + "\n[objectsconnection]\n");
    QString said;
    TCompDM::HandleCreateWarning = [&](const QString& text) { said = text; };
    Create();
    TCompDM::HandleCreateWarning = nullptr;
    EXPECT_EQ(dm->CreateError, QString());
    EXPECT_FALSE(dm->StartStopped);
    EXPECT_TRUE(dm->SvodMDBConnection->Connected());
    EXPECT_EQ(said, dm->CreateWarning);
    EXPECT_TRUE(said.contains(TCompDM::ConfigPath) && said.contains(QStringLiteral("[objectsconnection]"))) << said.toStdString();
    dm.reset();
    // with branches there is nothing to say
    demo::WriteDemoDatabases(model, dir.path());
    Create();
    EXPECT_EQ(dm->CreateWarning, QString());
}

// A summary catalog the user may only read (the file, or the folder where its journal would
// go) is opened for reading: the program starts, reads, and refuses to write. Runs as a user
// who is not root, for whom permissions count.
TEST_F(DataModule, ASummaryCatalogThatCannotBeWrittenIsOpenedForReading)
{
    if (!testsupport::InUnprivilegedRun()) {
        testsupport::RunAgainAsUnprivileged(dir.path());
        return;
    }
    using P = QFileDevice;
    const QString folder = dir.filePath(demo::SummaryFolderName());
    const QString file = QDir(folder).filePath(QStringLiteral("maindatabase.sqlite"));
    const auto readOnly = P::ReadOwner | P::ReadGroup | P::ReadOther;
    const auto folderOnly = readOnly | P::ExeOwner | P::ExeGroup | P::ExeOther;
    for (const bool folderToo : {false, true}) {
        SCOPED_TRACE(folderToo ? "file and folder" : "file alone");
        ASSERT_TRUE(QFile::setPermissions(file, readOnly));
        if (folderToo) {
            ASSERT_TRUE(QFile::setPermissions(folder, folderOnly));
        }
        ASSERT_NO_FATAL_FAILURE(CreateAndRead());
        // said at start-up, and again, in the same words, by a change refused
        EXPECT_EQ(dm->CreateWarning,
                  QStringLiteral("Сводная база данных \"%1\" доступна только для чтения (нет прав на запись в файл): сверку "
                                 "нельзя будет сохранить, а списки подписантов и исключений нельзя будет изменить.")
                      .arg(file));
        const QString refused = ErrorOf<EInsDararedSigner>([&] { dm->InsertDararedSigner(9, QStringLiteral("Новиков")); });
        EXPECT_EQ(refused, QStringLiteral("Ошибка добавления записи с тестом: Файл базы данных \"%1\" доступен только для чтения: "
                                          "записать в него нельзя.")
                               .arg(file));
        // the temporary tables of a run are still there to be made
        dm->CrSprProv->ExecSQL();
        dm.reset();
        QFile::setPermissions(folder, folderOnly | P::WriteOwner);
        QFile::setPermissions(file, readOnly | P::WriteOwner);
    }
}

// Text arguments go in as texts (an empty one stays empty, not NULL), Variant arguments as they
// are (a Null stays NULL); a zero-exclusion entry the table refuses keeps the server's words
// behind its own prefix. A module made anew after one was freed runs its statements with its
// own parameters.
TEST_F(DataModule, ArgumentsGoInAsGivenAlsoThroughAModuleMadeAnew)
{
    auto fetch = [&](const QString& sql) { return dm->SvodMDBConnection->Session().Open(sql)->FetchAll(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Create();
        const QString name = round == 0 ? QStringLiteral("Первый") : QStringLiteral("Второй");
        dm->InsertDararedSigner(int16_t(20 + round), name);
        dm->InsertDararedSigner(int16_t(20 + round), QString());
        const auto rows = fetch(QStringLiteral("SELECT fio, fio IS NULL FROM DararedSigners WHERE filial = %1 ORDER BY fio").arg(20 + round));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][0].AsString(), QString());
        EXPECT_FALSE(rows[0][1].AsBoolean());
        EXPECT_EQ(rows[1][0].AsString(), name);

        dm->CrSprProv->ExecSQL();
        dm->InsertSprProv(QString(), "1", QString(), QString(), 0, 0, Currency(), Variant::Null(), 0);
        const auto prov = fetch(QStringLiteral("SELECT numbuhspr IS NULL, globalcode IS NULL FROM #svod_prov"));
        ASSERT_EQ(prov.size(), 1u);
        EXPECT_FALSE(prov[0][0].AsBoolean());
        EXPECT_TRUE(prov[0][1].AsBoolean());

        const QString tooLong(26, u'7');
        const QString why = ErrorOf<EInsZeroExclude>([&] { dm->InsertZeroExclude(2, tooLong); });
        EXPECT_TRUE(why.startsWith(QStringLiteral("Ошибка добавления записи с тестом: "))) << why.toStdString();
        EXPECT_GT(why.size(), QStringLiteral("Ошибка добавления записи с тестом: ").size());
        dm.reset();
    }
}
