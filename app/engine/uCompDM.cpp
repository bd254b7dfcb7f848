#include "uCompDM.h"

#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "components/memtable/DataDriverEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/ImgList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <unordered_map>
#include <QtGlobal>
#include <exception>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static void InitCompDMResource() { Q_INIT_RESOURCE(uCompDM); }

void RegisterCompDMResource() { InitCompDMResource(); }

// ---------------------------------------------------------------- exceptions

namespace {

const QString kDuplicateText = QStringLiteral("Запись с заданными значениями уже существует.");

// The signer list's unique key: the server's message names the violation.
QString SignerMessage(const QString& prefix, const QString& message)
{
    return message.contains(QLatin1String("duplicate key"), Qt::CaseSensitive) ? kDuplicateText : prefix + message;
}

}  // namespace

EConnectException EConnectException::Caught(const QString& m) { return EConnectException(m); }
EInsExcelTempException EInsExcelTempException::Caught(const QString& m)
{
    return EInsExcelTempException(QStringLiteral("Ошибка при вставке информации из файла камерального контроля с текстом: ") + m);
}
EInsSvodDuplesException EInsSvodDuplesException::Caught(const QString& m)
{
    return EInsSvodDuplesException(QStringLiteral("Ошибка вставки записи во временную таблицу #svod_duples с текстом: ") + m);
}
EInsSvodInvException EInsSvodInvException::Caught(const QString& m)
{
    return EInsSvodInvException(QStringLiteral("Ошибка вставки записи во временную таблицу #svod_inv с текстом: ") + m);
}
EInsSprProvException EInsSprProvException::Caught(const QString& m)
{
    return EInsSprProvException(QStringLiteral("Ошибка вставки записи во временную таблицу #svod_prov с текстом: ") + m);
}
EInsTmpDararedInvException EInsTmpDararedInvException::Caught(const QString& m)
{
    return EInsTmpDararedInvException(QStringLiteral("Ошибка вставки записи в таблицу tmpDararedInv с текстом: ") + m);
}
EInsTmpDararedProvException EInsTmpDararedProvException::Caught(const QString& m)
{
    return EInsTmpDararedProvException(QStringLiteral("Ошибка вставки записи в таблицу tmpDararedProv с текстом: ") + m);
}
EDelTmpDararedInvException EDelTmpDararedInvException::Caught(const QString& m)
{
    return EDelTmpDararedInvException(QStringLiteral("Ошибка удаление информации из таблицы tmpDararedInv, с текстом: ") + m);
}
EInsDararedSigner EInsDararedSigner::Caught(const QString& m)
{
    return EInsDararedSigner(SignerMessage(QStringLiteral("Ошибка добавления записи с тестом: "), m));
}
EUpdDararedSigner EUpdDararedSigner::Caught(const QString& m)
{
    return EUpdDararedSigner(SignerMessage(QStringLiteral("Ошибка обновления записи с тестом: "), m));
}
EDelDararedSigner EDelDararedSigner::Caught(const QString& m)
{
    return EDelDararedSigner(QStringLiteral("Ошибка удаления записи с тестом: ") + m);
}
EInsZeroExclude EInsZeroExclude::Caught(const QString& m)
{
    return EInsZeroExclude(QStringLiteral("Ошибка добавления записи с тестом: ") + m);
}
EUpdZeroExclude EUpdZeroExclude::Caught(const QString& m)
{
    return EUpdZeroExclude(QStringLiteral("Ошибка обновления записи с тестом: ") + m);
}
EDelZeroExclude EDelZeroExclude::Caught(const QString& m)
{
    return EDelZeroExclude(QStringLiteral("Ошибка удаления записи с тестом: ") + m);
}

// ---------------------------------------------------------------- dictionary

void TObjectsDict::Add(const QString& name, const QString& server)
{
    if (ContainsKey(name)) throw EListError(QStringLiteral("Duplicates not allowed: \"%1\"").arg(name));
    FIndex.insert(name, FItems.size());
    FItems.emplace_back(name, server);
}

bool TObjectsDict::ContainsKey(const QString& name) const { return FIndex.contains(name); }

bool TObjectsDict::TryGetValue(const QString& name, QString& server) const
{
    const auto it = FIndex.constFind(name);
    if (it == FIndex.constEnd()) return false;
    server = FItems[*it].second;
    return true;
}

QString TObjectsDict::operator[](const QString& name) const
{
    QString s;
    if (!TryGetValue(name, s)) throw EListError(QStringLiteral("Item not found: \"%1\"").arg(name));
    return s;
}

// ---------------------------------------------------------------- configuration

QString SvodConnectionString(const QString& server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;User ID=transport;"
                          "Initial Catalog=maindatabase;Data Source=") + TSqlConnectionInfo::QuoteValue(server);
}

QString ObjConnectionString(const QString& server)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;User ID=transport;"
                          "Initial Catalog=MainDataBase;Data Source=") + TSqlConnectionInfo::QuoteValue(server);
}

QString DefaultConfigPath() { return ExtractFilePath(ParamStr0()) + QStringLiteral("Config.ini"); }

namespace {

// What keeps a file from being read, in the user's words, by the system's error number.
QString FileErrorText(int error, const QString& path)
{
    switch (error) {
    case EACCES: case EPERM: return QStringLiteral("нет прав на чтение");
    case ELOOP: return QStringLiteral("это ссылка, которая ведёт по кругу (сама на себя или через другие ссылки)");
    case ENOENT:
        return QStringLiteral("это ссылка на \"%1\", которого нет").arg(QDir::toNativeSeparators(QFileInfo(path).symLinkTarget()));
    case ENAMETOOLONG: return QStringLiteral("слишком длинный путь");
    case EIO: return QStringLiteral("ошибка чтения с диска");
    case EMFILE: case ENFILE: case ENOMEM: return QStringLiteral("не хватает ресурсов системы");
    default: return QStringLiteral("системная ошибка %1").arg(error);
    }
}

// What a path that is no regular file is, once links are followed; empty for a regular file.
QString NotARegularFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return FileErrorText(errno, path);
    if (S_ISREG(st.st_mode)) return QString();
    QString what = S_ISDIR(st.st_mode)                         ? QStringLiteral("папка")
                   : S_ISFIFO(st.st_mode)                      ? QStringLiteral("именованный канал")
                   : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("устройство")
                   : S_ISSOCK(st.st_mode)                      ? QStringLiteral("сокет")
                                                               : QStringLiteral("не файл");
    const QFileInfo link(path);
    if (link.isSymLink())
        what = QStringLiteral("ссылка на \"%1\" (%2)").arg(QDir::toNativeSeparators(link.symLinkTarget()), what);
    return QStringLiteral("это %1, а не обычный файл").arg(what);
}

EStartUpError ConfigRefused(const QString& path, const QString& why, const QString& outcome)
{
    return EStartUpError(QStringLiteral("Не удаётся прочитать файл настроек \"%1\": %2. %3")
                             .arg(QDir::toNativeSeparators(path), why, outcome));
}

const QString kCannotStart = QStringLiteral("Программа не может начать работу.");

// The catalog's file in a folder data source, its name compared without case as the engine
// does; empty when there is none.
QFileInfo CatalogFile(const TSqlConnectionInfo& info)
{
    QFileInfo file;
    const QDir folder(QDir(info.DataSource).absolutePath());
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.sqlite")}, QDir::AllEntries | QDir::NoDotAndDotDot))
        if (f.completeBaseName().compare(info.Catalog, Qt::CaseInsensitive) == 0) file = f;
    return file;
}

// What tells one catalog from another: on a server its name (without case) and port with the
// catalog's name; in a folder the catalog's file itself (two spellings of one folder, a link
// to it, a link to the file), or the folder as it is reached when the file is not there.
QString CatalogIdentity(const QString& connectionString)
{
    const TSqlConnectionInfo info = TSqlConnectionInfo::Parse(connectionString);
    if (!info.IsFolder())
        return QStringLiteral("server:%1,%2/%3").arg(info.DataSource.toLower(), QString::number(info.Port), info.Catalog.toLower());
    const QFileInfo file = CatalogFile(info);
    struct stat st {};
    if (!file.filePath().isEmpty() && ::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &st) == 0)
        return QStringLiteral("file:%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    const QFileInfo folder(QDir(info.DataSource).absolutePath());
    const QString canonical = folder.canonicalFilePath();
    return QStringLiteral("folder:%1/%2")
        .arg(canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical, info.Catalog.toLower());
}

// Whether the bytes hold a zero byte outside a text that says it is UTF-16: UTF-16 without its
// mark (or UTF-32), which would be read as text of one letter a line, or as no text at all.
bool UnmarkedWideText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return false;
    return bytes.contains('\0');
}

}  // namespace

bool TCompConfig::Load(const QString& iniPath)
{
    // a folder of that name is not "no file": it is a file that cannot be read; nor is a link
    // that leads nowhere
    struct stat st {};
    if (::lstat(QFile::encodeName(iniPath).constData(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return false;
        // the folder cannot be searched: whether the file is there is not known
        FConfigured = true;
        throw ConfigRefused(iniPath,
                            error == EACCES ? QStringLiteral("нет доступа к папке \"%1\"")
                                                  .arg(QDir::toNativeSeparators(QFileInfo(iniPath).absolutePath()))
                                            : FileErrorText(error, iniPath),
                            kCannotStart);
    }
    FConfigured = true;
    // a device or a pipe would be read without end, or block the start
    if (const QString what = NotARegularFile(iniPath); !what.isEmpty()) throw ConfigRefused(iniPath, what, kCannotStart);
    {
        // the ini reader takes an unreadable file for an empty one
        const QByteArray name = QFile::encodeName(iniPath);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw ConfigRefused(iniPath, FileErrorText(errno, iniPath), QStringLiteral("Сводная база и филиалы не настроены."));
        QFile file;
        const bool read = file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        const QByteArray bytes = read ? file.readAll() : QByteArray();
        if (!read) ::close(fd);
        // read as text, it would give no server and no branch, and the start would blame the server
        if (UnmarkedWideText(bytes))
            throw ConfigRefused(iniPath,
                                QStringLiteral("кодировка файла не распознана (в нём есть нулевые байты, как в тексте UTF-16 "
                                               "без метки порядка байтов); сохраните его в кодировке UTF-8"),
                                kCannotStart);
    }
    TIniFile ini(iniPath);
    ObjectsDict.emplace();
    FSvodServer = ini.ReadString(QStringLiteral("svodconnection"), QStringLiteral("ip"), QString());
    Filial = ini.ReadString(QStringLiteral("svodconnection"), QStringLiteral("filial"), QString());
    IsFilial = !Filial.isEmpty();
    // every line of the section, so that a branch named twice is seen; the name runs to
    // the first "=", the server is everything after it. A line without "=" names a branch
    // without a server: the run stops at it and says so, rather than leave the branch out.
    TStringList lines;
    ini.ReadSectionLines(QStringLiteral("objectsconnection"), &lines);
    // two lines on one catalog would have a run read that branch's ledger twice
    QHash<QString, QString> lineOfCatalog;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString line = lines.Strings(i);
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        const QString server = eq < 0 ? QString() : line.mid(eq + 1);
        if (ObjectsDict->ContainsKey(name))
            throw EStartUpError(QStringLiteral("В файле настроек \"%1\" филиал \"%2\" указан в разделе [objectsconnection] дважды. "
                                               "Оставьте одну строку с этим именем. Программа не может начать работу.")
                                    .arg(QDir::toNativeSeparators(iniPath), name));
        if (!server.trimmed().isEmpty()) {
            const QString catalog = CatalogIdentity(ObjConnectionString(server));
            if (const auto seen = lineOfCatalog.constFind(catalog); seen != lineOfCatalog.constEnd())
                throw EStartUpError(QStringLiteral("В файле настроек \"%1\" строки «%2» и «%3» раздела [objectsconnection] указывают "
                                                   "на одну базу данных: проводки филиала были бы прочитаны дважды. Оставьте одну "
                                                   "из этих строк. Программа не может начать работу.")
                                        .arg(QDir::toNativeSeparators(iniPath), *seen, line));
            lineOfCatalog.insert(catalog, line);
        }
        ObjectsDict->Add(name, server);
    }
    if (ObjectsDict->Count() == 0)
        Warning = QStringLiteral("В файле настроек \"%1\" раздел [objectsconnection] пуст или не прочитан: "
                                 "сверка пройдёт без данных филиалов.")
                      .arg(QDir::toNativeSeparators(iniPath));
    return true;
}

int TCompConfig::FilialNumber() const { return FilialSqlNumber(Filial); }

int FilialSqlNumber(const QString& filial)
{
    const QString t = filial.trimmed();
    bool digits = !t.isEmpty() && t.size() <= 5;
    for (QChar c : t) digits = digits && c >= u'0' && c <= u'9';
    const int n = digits ? t.toInt() : -1;
    if (!digits || n > 32767)
        throw EFilialConfigError(QStringLiteral("Номер филиала \"%1\" в Config.ini (раздел svodconnection, ключ filial) "
                                                "не является целым числом. Запрос не выполнен.")
                                     .arg(filial));
    return n;
}

QString SelectSvodInvFilialLine(const QString& filial)
{
    return QStringLiteral("AND ISNULL(ISNULL(inv.filial,csig.filial), exc.dopunn)=") + QString::number(FilialSqlNumber(filial));
}

QString ExcSumFilialLine(const QString& filial)
{
    return QStringLiteral("WHERE ISNULL(csig.filial,exc.dopunn)=") + QString::number(FilialSqlNumber(filial));
}

QString ExcSumCounterpartyCondition(int64_t idPredpr)
{
    // every row of "#svod_inv" is the chosen counterparty's, so the comparison shows a workbook
    // row for it when a branch row it pairs with has its number or, unmatched, when the workbook
    // names it; a number several branch rows carry pairs only with those that have a certificate
    return QStringLiteral("(exc.idPredpr='%1' OR exc.invoicefullname IN (SELECT invoicefullname FROM #svod_inv "
                          "WHERE ndsspr IS NOT NULL OR invoicefullname IN (SELECT invoicefullname FROM #svod_inv "
                          "GROUP BY invoicefullname HAVING COUNT(invoicefullname)=1)))")
        .arg(idPredpr);
}

QString UpdateDecimalSeparator(const QString& s)
{
    if (s.isEmpty()) return QStringLiteral("0");
    QString r = s;
    // every blank nobody sees goes, not only the plain space: office programs group thousands
    // by no-break spaces, and a pasted amount may bring zero-width marks along
    r.removeIf([](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
    const QChar sep = FormatSettings.DecimalSeparator;
    if (sep == u',') r.replace(u'.', u',');
    else if (sep == u'.') r.replace(u',', u'.');
    return r;
}

std::optional<TTextTooLong> FindTextTooLong(const TADOQuery* Query)
{
    TParameters* ps = Query->Parameters();
    for (int i = 0; i < ps->Count(); ++i) {
        const TParameter* p = ps->Items(i);
        if (p->Size() <= 0 || !VarIsStr(p->Value())) continue;
        QString text = p->Value().AsString();
        // the server drops blanks past the column's size without a word
        while (text.endsWith(u' ')) text.chop(1);
        if (text.size() > p->Size()) return TTextTooLong{p->Name(), int(text.size()), p->Size()};
    }
    return std::nullopt;
}

QString TextTooLongText(int Length, int Limit)
{
    return QStringLiteral("длина текста %1, допустимо не более %2").arg(Length).arg(Limit);
}

// ---------------------------------------------------------------- the data module

TCompDM* CompDM = nullptr;
QString TCompDM::ConfigPath;
std::function<void(const Exception&)> TCompDM::HandleCreateError;
std::function<void(const QString&)> TCompDM::HandleCreateWarning;

DOV_PUBLISHED(TCompDM)
{
    P.Field("SvodMDBConnection", &TCompDM::SvodMDBConnection);
    P.Field("ObjMDBConnection", &TCompDM::ObjMDBConnection);
    P.Field("CrInvProv", &TCompDM::CrInvProv);
    P.Field("InsInvProvData", &TCompDM::InsInvProvData);
    P.Field("SelectInvProvData", &TCompDM::SelectInvProvData);
    P.Field("SelectDuplicateProv", &TCompDM::SelectDuplicateProv);
    P.Field("SelectSprProvObj", &TCompDM::SelectSprProvObj);
    P.Field("CrExcelTemp", &TCompDM::CrExcelTemp);
    P.Field("InsExcelTempQ", &TCompDM::InsExcelTempQ);
    P.Field("CrSvodInv", &TCompDM::CrSvodInv);
    P.Field("CrSvodDuples", &TCompDM::CrSvodDuples);
    P.Field("CrSprProv", &TCompDM::CrSprProv);
    P.Field("InsSvodInvQ", &TCompDM::InsSvodInvQ);
    P.Field("InsSvodDuplesQ", &TCompDM::InsSvodDuplesQ);
    P.Field("InsSprProvQ", &TCompDM::InsSprProvQ);
    P.Field("SelectSvodInv", &TCompDM::SelectSvodInv);
    P.Field("SelectSvodDuplesFilial", &TCompDM::SelectSvodDuplesFilial);
    P.Field("SelectSvodDuplesOblpo", &TCompDM::SelectSvodDuplesOblpo);
    P.Field("SelectSvodDuplesInvoiceNumbers", &TCompDM::SelectSvodDuplesInvoiceNumbers);
    P.Field("SelectSprProvQ", &TCompDM::SelectSprProvQ);
    P.Field("ExcSumQ", &TCompDM::ExcSumQ);
    P.Field("SprSumQ", &TCompDM::SprSumQ);
    P.Field("SelectTmpDararedInv", &TCompDM::SelectTmpDararedInv);
    P.Field("SelectTmpDararedProv", &TCompDM::SelectTmpDararedProv);
    P.Field("InsTmpDararedInvQ", &TCompDM::InsTmpDararedInvQ);
    P.Field("InsTmpDararedProvQ", &TCompDM::InsTmpDararedProvQ);
    P.Field("RewriteInsTmpDararedProv", &TCompDM::RewriteInsTmpDararedProv);
    P.Field("DelTmpDararedInvQ", &TCompDM::DelTmpDararedInvQ);
    P.Field("SelectDararedSingersQ", &TCompDM::SelectDararedSingersQ);
    P.Field("InsertDararedSingersQ", &TCompDM::InsertDararedSingersQ);
    P.Field("UpdateDararedSingersQ", &TCompDM::UpdateDararedSingersQ);
    P.Field("DeleteDararedSingersQ", &TCompDM::DeleteDararedSingersQ);
    P.Field("SelectSignersByFilialQ", &TCompDM::SelectSignersByFilialQ);
    P.Field("CheckDararedSignersDuplesQ", &TCompDM::CheckDararedSignersDuplesQ);
    P.Field("SelectZeroExcludeQ", &TCompDM::SelectZeroExcludeQ);
    P.Field("InsertZeroExcludeQ", &TCompDM::InsertZeroExcludeQ);
    P.Field("UpdateZeroExcludeQ", &TCompDM::UpdateZeroExcludeQ);
    P.Field("DeleteZeroExcludeQ", &TCompDM::DeleteZeroExcludeQ);
    P.Field("SelectPlatPredpr", &TCompDM::SelectPlatPredpr);
    P.Field("SelectOblDopUnn", &TCompDM::SelectOblDopUnn);
    P.Field("SelectSvodDuplesDS", &TCompDM::SelectSvodDuplesDS);
    P.Field("SelectSvodDuplesOblpoDS", &TCompDM::SelectSvodDuplesOblpoDS);
    P.Field("SelectSvodDuplesInvoiceNumbersDS", &TCompDM::SelectSvodDuplesInvoiceNumbersDS);
    P.Field("SelectSprProvDS", &TCompDM::SelectSprProvDS);
    P.Field("SelectTmpDararedProvDS", &TCompDM::SelectTmpDararedProvDS);
    P.Field("SelectDararedSingersDS", &TCompDM::SelectDararedSingersDS);
    P.Field("SelectZeroExcludeDS", &TCompDM::SelectZeroExcludeDS);
    P.Field("SelectPlatPredprDS", &TCompDM::SelectPlatPredprDS);
    P.Field("SelectSvodInvDSDEh", &TCompDM::SelectSvodInvDSDEh);
    P.Field("SelectTmpDararedInvDSDEh", &TCompDM::SelectTmpDararedInvDSDEh);
    P.Field("CompareMemTableEh", &TCompDM::CompareMemTableEh);
    P.Field("TmpDararedInvMemTableEh", &TCompDM::TmpDararedInvMemTableEh);
    P.Field("CompareMemTableEhDS", &TCompDM::CompareMemTableEhDS);
    P.Field("TmpDararedInvMemTableEhDS", &TCompDM::TmpDararedInvMemTableEhDS);
    P.Field("ImageList_16", &TCompDM::ImageList_16);
    P.Field("ImageList_24", &TCompDM::ImageList_24);
    P.Method("DataModuleCreate", &TCompDM::DataModuleCreate);
    P.Method("CompareMemTableEhCalcFields", &TCompDM::CompareMemTableEhCalcFields);
    P.Method("TmpDararedInvMemTableEhCalcFields", &TCompDM::TmpDararedInvMemTableEhCalcFields);
    P.Method("SelectTmpDararedInvDSDEhUpdateRecord", &TCompDM::SelectTmpDararedInvDSDEhUpdateRecord);
    P.Method("TmpDararedInvMemTableEhPostError", &TCompDM::TmpDararedInvMemTableEhPostError);
}

namespace {

// The classes the form resource names, registered once before the first module is read.
void RegisterCompDMClasses()
{
    static const bool done = [] {
        RegisterClasses<TADOConnection, TADOQuery, TDataSource, TDataSetDriverEh, TMemTableEh, TImageList, TCompDM>();
        RegisterCompDMResource();
        return true;
    }();
    (void)done;
}

Variant Text(const QString& s) { return Variant(s); }   // an empty text stays a text, not NULL
Variant Date(TDateTime d) { return Variant::FromDate(d); }
Variant Small(int16_t v) { return Variant::FromSmallint(v); }

void SetParam(TADOQuery* q, const char* name, const Variant& v) { q->Parameters()->ParamByName(QString::fromUtf8(name))->SetValue(v); }

// Exactly the same characters as the ASCII name, compared in place.
bool SameAscii(const QString& have, QLatin1StringView name)
{
    if (have.size() != name.size()) return false;
    const QChar* a = have.constData();
    for (qsizetype i = 0; i < name.size(); ++i)
        if (a[i].unicode() != uchar(name[i].toLatin1())) return false;
    return true;
}

// Where a parameter of a call was found the last time: the name asked for (a literal of the
// call), its place, the parameter, and the parameter's name as it was then (held, so that the
// same text means the same name).
struct TParamHint {
    const char* Asked = nullptr;
    int Index = -1;
    const TParameter* Param = nullptr;
    QString Name;
};

// The parameter of that name (ASCII), tried first where it stood the last time: the copying
// steps set the same parameters row after row. Any change of the list only costs a search.
TParameter* HintedParam(TParameters* ps, const char* name, TParamHint& hint)
{
    if (hint.Asked == name && hint.Param && hint.Index < ps->Count()) {
        TParameter* p = ps->Items(hint.Index);
        if (p == hint.Param && p->NameRef().isSharedWith(hint.Name)) return p;
    }
    const QLatin1StringView n(name);
    TParameter* p = nullptr;
    if (hint.Index >= 0 && hint.Index < ps->Count()) {
        TParameter* at = ps->Items(hint.Index);
        const QString& have = at->NameRef();
        if (SameAscii(have, n) || have.compare(n, Qt::CaseInsensitive) == 0) p = at;
    }
    if (!p) p = ps->ParamByName(QString(n));
    hint.Asked = name;
    hint.Index = p->Index();
    hint.Param = p;
    hint.Name = p->NameRef();
    return p;
}

// Sets the parameters by name and executes the statement once; the operation's class
// replaces any error.
template <typename E>
void Run(TADOQuery* q, std::initializer_list<std::pair<const char*, Variant>> params)
{
    // per statement and thread: where each parameter of the call stood
    thread_local std::unordered_map<const TADOQuery*, std::vector<TParamHint>> hintsOf;
    try {
        std::vector<TParamHint>& hints = hintsOf[q];
        hints.resize(params.size());
        TParameters* ps = q->Parameters();
        size_t i = 0;
        for (const auto& [n, v] : params) HintedParam(ps, n, hints[i++])->SetValue(v);
        q->ExecSQL();
    } catch (const Exception& e) {
        // the engine's error stays nested, so a job can tell a refused row from a failing database
        std::throw_with_nested(E::Caught(e.Message()));
    }
}

}  // namespace

TCompDM::TCompDM(TComponent* AOwner) : TDataModule(AOwner)
{
    RegisterCompDMClasses();
}

namespace {

// The list's images "NN.png" in order, from the resource folder named after the list.
void FillImageList(TImageList* list)
{
    if (!list)
        return;
    list->Clear();
    for (int i = 0;; ++i) {
        QImage image(QStringLiteral(":/images/%1/%2.png").arg(list->Name()).arg(i, 2, 10, QLatin1Char('0')));
        if (image.isNull())
            break;
        list->AddImage(image);
    }
}

}  // namespace

void TCompDM::DoCreate()
{
    FillImageList(ImageList_16);
    FillImageList(ImageList_24);
    try {
        TDataModule::DoCreate();
    } catch (const Exception& e) {
        CreateError = e.Message();
        StartStopped = dynamic_cast<const EStartUpError*>(&e) != nullptr;
        if (HandleCreateError) HandleCreateError(e);
    }
}

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString DamagedText(QStringList files)
{
    for (QString& f : files) f = u'"' + Native(f) + u'"';
    return (files.size() == 1 ? QStringLiteral("файл базы данных %1 повреждён") : QStringLiteral("файлы базы данных %1 повреждены"))
        .arg(files.join(QStringLiteral(", ")));
}

// Said at start-up of a summary catalog the user may only read (the file, or the folder its
// journal needs): the engine opens it for reading, so saving and the lists' changes would fail.
QString ReadOnlySummaryText(const TSqlConnectionInfo& info)
{
    if (!info.IsFolder()) return QString();
    const QFileInfo file = CatalogFile(info);
    if (file.filePath().isEmpty()) return QString();
    const bool fileWritable = ::access(QFile::encodeName(file.absoluteFilePath()).constData(), W_OK) == 0;
    const bool folderWritable = ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK) == 0;
    if (fileWritable && folderWritable) return QString();
    return QStringLiteral("Сводная база данных \"%1\" доступна только для чтения (нет прав на запись %2): "
                          "сверку нельзя будет сохранить, а списки подписантов и исключений нельзя будет изменить.")
        .arg(Native(file.absoluteFilePath()),
             fileWritable ? QStringLiteral("в папку \"%1\"").arg(Native(file.absolutePath())) : QStringLiteral("в файл"));
}

// Said of a path that is not found when blanks or marks nobody sees stand at its start or end
// (a path copied from a document keeps its no-break spaces: the ini reader trims plain blanks
// only); empty otherwise.
QString InvisibleAtEnds(const QString& path)
{
    const auto invisible = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; };
    const auto said = [](QChar c, bool atStart) {
        const bool noBreak = c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2007);
        return QStringLiteral("; в %1 пути стоят %2")
            .arg(atStart ? QStringLiteral("начале") : QStringLiteral("конце"),
                 noBreak ? QStringLiteral("неразрывные пробелы") : QStringLiteral("невидимые знаки"));
    };
    if (!path.isEmpty() && invisible(path.front())) return said(path.front(), true);
    if (!path.isEmpty() && invisible(path.back())) return said(path.back(), false);
    return QString();
}

// A sentence of the engine as a clause of ours: no capital in front, no full stop behind.
QString AsClause(QString text)
{
    while (text.endsWith(u'.')) text.chop(1);
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

}  // namespace

QString CatalogFault(const QString& connectionString, const QString& error)
{
    const TSqlConnectionInfo info = TSqlConnectionInfo::Parse(connectionString);
    if (info.DataSource.isEmpty()) return QStringLiteral("не указан сервер базы данных");
    if (!info.IsFolder()) return QStringLiteral("сервер %1, база %2: %3").arg(info.DataSource, info.Catalog, error);
    const QFileInfo folder(QDir(info.DataSource).absolutePath());
    if (!folder.exists())
        return QStringLiteral("папка \"%1\" не найдена").arg(Native(folder.filePath())) + InvisibleAtEnds(info.DataSource);
    if (!folder.isDir()) return QStringLiteral("\"%1\" не является папкой").arg(Native(folder.filePath()));
    if (::access(QFile::encodeName(folder.filePath()).constData(), R_OK | X_OK) != 0)
        return QStringLiteral("нет доступа к папке \"%1\"").arg(Native(folder.filePath()));
    const QFileInfo file = CatalogFile(info);
    if (file.filePath().isEmpty())
        return QStringLiteral("в папке \"%1\" нет файла базы данных %2.sqlite").arg(Native(folder.filePath()), info.Catalog);
    const QString path = Native(file.absoluteFilePath());
    if (file.isDir()) return QStringLiteral("на месте файла базы данных \"%1\" находится папка").arg(path);
    if (::access(QFile::encodeName(file.absoluteFilePath()).constData(), R_OK) != 0)
        return QStringLiteral("нет прав на чтение файла базы данных \"%1\"").arg(path);
    if (file.size() == 0) return QStringLiteral("файл базы данных \"%1\" пуст (0 байт)").arg(path);
    // the engine names the file itself when the fault is the file's (busy, read-only, damaged)
    if (error.contains(QStringLiteral("базы данных \"")))
        return AsClause(error);
    const QStringList damaged = DamagedCatalogFiles(info);
    if (!damaged.isEmpty()) return DamagedText(damaged);
    return QStringLiteral("база данных \"%1\": %2").arg(path, error);
}

namespace {

// Opens the connection and reads the one table both kinds of catalog have, so that an empty
// or damaged catalog is found here and not by the first statement that needs it.
void OpenCatalog(TADOConnection* connection, const QString& connectionString)
{
    connection->Close();
    connection->SetConnectionString(connectionString);
    connection->Open();
    connection->Session().Open(QStringLiteral("SELECT COUNT(*) FROM tbPredpr"))->FetchAll();
}

}  // namespace

void TCompDM::DataModuleCreate(TObject*)
{
    TCompConfig config;
    // the fields follow the reading as far as it got, even when it fails
    struct Publish {
        TCompDM* dm;
        TCompConfig& c;
        ~Publish()
        {
            dm->Filial = c.Filial;
            dm->IsFilial = c.IsFilial;
            dm->ObjectsDict = c.ObjectsDict;
        }
    };
    {
        Publish publish{this, config};
        if (!config.Load(ConfigPath.isEmpty() ? DefaultConfigPath() : ConfigPath)) return;
    }
    const auto warn = [this](const QString& text) {
        if (text.isEmpty()) return;
        CreateWarning += (CreateWarning.isEmpty() ? QString() : QStringLiteral("\n")) + text;
        if (HandleCreateWarning) HandleCreateWarning(text);
    };
    warn(config.Warning);
    try {
        if (config.SvodServer().isEmpty())
            throw EStartUpError(QStringLiteral("в Config.ini не указан сервер сводной базы данных (раздел svodconnection, ключ ip)"));
        OpenCatalog(SvodMDBConnection, config.SvodConnection());
        // a catalog whose header is whole opens and reads its first table even with pages
        // damaged further on: those would fail the window's first queries
        const TSqlConnectionInfo info = TSqlConnectionInfo::Parse(config.SvodConnection());
        const QStringList damaged = DamagedCatalogFiles(info);
        if (!damaged.isEmpty()) throw EStartUpError(DamagedText(damaged));
        if (!IsFilial) warn(ReadOnlySummaryText(info));
    } catch (const Exception& e) {
        SvodMDBConnection->Close();
        QString why = dynamic_cast<const EStartUpError*>(&e) ? e.Message() : CatalogFault(config.SvodConnection(), e.Message());
        while (why.endsWith(u'.')) why.chop(1);
        throw EStartUpError(QStringLiteral("Не удаётся открыть сводную базу данных: %1. Программа не может начать работу.").arg(why));
    }
}

void TCompDM::ConnectToObject(const QString& server)
{
    // a branch line of Config.ini without "=", or with nothing after it
    if (server.trimmed().isEmpty())
        throw EConnectException(QStringLiteral("в Config.ini (раздел [objectsconnection]) не указан сервер базы данных объекта: "
                                               "строка должна иметь вид «имя=сервер»"));
    const QString cs = ObjConnectionString(server);
    try {
        OpenCatalog(ObjMDBConnection, cs);
    } catch (const Exception& e) {
        ObjMDBConnection->Close();
        throw EConnectException::Caught(CatalogFault(cs, e.Message()));
    }
}

void TCompDM::InsertExcelTemp(int64_t idPredpr, const QString& namePredpr, const QString& invoicefullname, const QString& docnumber,
                              const QString& svplace, const QString& recipientname, const QString& signerfio, TDateTime datetrans,
                              int16_t status, Currency ndsexcel, Currency totalcostinv, Currency totalcostvatinv,
                              const Variant& docdate, const Variant& dopunn)
{
    Run<EInsExcelTempException>(InsExcelTempQ, {{"idPredpr", Variant((long long)idPredpr)}, {"namePredpr", Text(namePredpr)},
                                                {"invoicefullname", Text(invoicefullname)}, {"datetrans", Date(datetrans)},
                                                {"status", Small(status)}, {"recipientname", Text(recipientname)}, {"dopunn", dopunn},
                                                {"signerfio", Text(signerfio)}, {"docnumber", Text(docnumber)}, {"docdate", docdate},
                                                {"ndsexcel", Variant(ndsexcel)}, {"totalcostinv", Variant(totalcostinv)},
                                                {"totalcostvatinv", Variant(totalcostvatinv)}, {"svplace", Text(svplace)}});
}

void TCompDM::InsertSvodDuples(const QString& numbuhdup, const QString& docnumberdup, const QString& numbuhsv, const QString& invfullname,
                               const QString& namepredpr, TDateTime mes, TDateTime docdatedup, Currency sumdup, Currency invtotalvat,
                               int16_t dopUNN)
{
    Run<EInsSvodDuplesException>(InsSvodDuplesQ, {{"mes", Date(mes)}, {"numbuhdup", Text(numbuhdup)}, {"docnumberdup", Text(docnumberdup)},
                                                  {"docdatedup", Date(docdatedup)}, {"sumdup", Variant(sumdup)}, {"numbuhsv", Text(numbuhsv)},
                                                  {"invfullname", Text(invfullname)}, {"invtotalvat", Variant(invtotalvat)},
                                                  {"namepredpr", Text(namepredpr)}, {"dopUNN", Small(dopUNN)}});
}

void TCompDM::InsertSvodInv(const Variant& idPredpr, const Variant& invoicefullname, const Variant& datetrans, const Variant& status,
                            const Variant& ndsspr, const Variant& ndsinvoice, const Variant& totalcostinv, const Variant& totalcostvatinv,
                            const Variant& svplace, const Variant& numbuhspr, const Variant& numdocpart, const Variant& docnumber,
                            const Variant& docdate, const Variant& filial)
{
    Run<EInsSvodInvException>(InsSvodInvQ, {{"idPredpr", idPredpr}, {"invoicefullname", invoicefullname}, {"datetrans", datetrans},
                                            {"status", status}, {"docnumber", docnumber}, {"docdate", docdate}, {"ndsspr", ndsspr},
                                            {"ndsinvoice", ndsinvoice}, {"totalcostinv", totalcostinv}, {"totalcostvatinv", totalcostvatinv},
                                            {"filial", filial}, {"svplace", svplace}, {"numbuhspr", numbuhspr}, {"numdocpart", numdocpart}});
}

void TCompDM::InsertSprProv(const QString& numbuhspr, const QString& numdoc, const QString& numdocpart, const QString& NSF, TDateTime mes,
                            TDateTime datadoc, Currency summ, const Variant& globalcode, int16_t filial)
{
    Run<EInsSprProvException>(InsSprProvQ, {{"numbuhspr", Text(numbuhspr)}, {"mes", Date(mes)}, {"datadoc", Date(datadoc)},
                                            {"numdoc", Text(numdoc)}, {"numdocpart", Text(numdocpart)}, {"summ", Variant(summ)},
                                            {"globalcode", globalcode}, {"filial", Small(filial)}, {"NSF", Text(NSF)}});
}

void TCompDM::InsertTmpDararedInv(const Variant& idPredpr, const Variant& invoicefullname, const Variant& datetrans, const Variant& status,
                                  const Variant& recipientname, const Variant& signerfio, const Variant& namepredpr,
                                  const Variant& docnumber, const Variant& docdate, const Variant& ndsexcel, const Variant& ndsspr,
                                  const Variant& ndsinvoice, const Variant& totalcostinv, const Variant& totalcostvatinv,
                                  const Variant& filial, const Variant& svplace, const Variant& numbuhspr, const Variant& numdocpart)
{
    Run<EInsTmpDararedInvException>(InsTmpDararedInvQ,
                                    {{"idPredpr", idPredpr}, {"invoicefullname", invoicefullname}, {"datetrans", datetrans},
                                     {"status", status}, {"recipientname", recipientname}, {"signerfio", signerfio},
                                     {"namepredpr", namepredpr}, {"docnumber", docnumber}, {"docdate", docdate}, {"ndsexcel", ndsexcel},
                                     {"ndsspr", ndsspr}, {"ndsinvoice", ndsinvoice}, {"totalcostinv", totalcostinv},
                                     {"totalcostvatinv", totalcostvatinv}, {"filial", filial}, {"svplace", svplace},
                                     {"numbuhspr", numbuhspr}, {"numdocpart", numdocpart}});
}

void TCompDM::InsertTpmDararedProv(const Variant& numbuhspr, const Variant& mes, const Variant& numdoc, const Variant& numdocpart,
                                   const Variant& NSF, const Variant& datadoc, const Variant& summ, const Variant& globalcode,
                                   const Variant& filial)
{
    Run<EInsTmpDararedProvException>(InsTmpDararedProvQ, {{"numbuhspr", numbuhspr}, {"mes", mes}, {"datadoc", datadoc}, {"numdoc", numdoc},
                                                          {"numdocpart", numdocpart}, {"summ", summ}, {"globalcode", globalcode},
                                                          {"filial", filial}, {"NSF", NSF}});
}

void TCompDM::InsertDararedSigner(int16_t filial, const QString& fio)
{
    Run<EInsDararedSigner>(InsertDararedSingersQ, {{"filial", Small(filial)}, {"fio", Text(fio)}});
}

// A change that found no row: the entry was deleted since the list was read.
static const QString kEntryGone = QStringLiteral("Запись не изменена: её больше нет в списке, её удалили в другом окне "
                                                 "программы. Закройте это окно и добавьте запись заново.");

void TCompDM::UpdateDararedSigner(int32_t idRecord, int16_t filial, const QString& fio)
{
    Run<EUpdDararedSigner>(UpdateDararedSingersQ, {{"filial", Small(filial)}, {"fio", Text(fio)}, {"idRecord", Variant(int(idRecord))}});
    if (UpdateDararedSingersQ->RowsAffected() == 0)
        throw EUpdDararedSigner(kEntryGone);
}

void TCompDM::DeleteDararedSigner(int32_t idRecord)
{
    Run<EDelDararedSigner>(DeleteDararedSingersQ, {{"idRecord", Variant(int(idRecord))}});
}

void TCompDM::InsertZeroExclude(int16_t filial, const QString& invoice)
{
    Run<EInsZeroExclude>(InsertZeroExcludeQ, {{"filial", Small(filial)}, {"invoice", Text(invoice)}});
}

void TCompDM::UpdateZeroExclude(int32_t idRecord, int16_t filial, const QString& invoice)
{
    Run<EUpdZeroExclude>(UpdateZeroExcludeQ, {{"filial", Small(filial)}, {"invoice", Text(invoice)}, {"idRecord", Variant(int(idRecord))}});
    if (UpdateZeroExcludeQ->RowsAffected() == 0)
        throw EUpdZeroExclude(kEntryGone);
}

void TCompDM::DeleteZeroExclude(int32_t idRecord)
{
    Run<EDelZeroExclude>(DeleteZeroExcludeQ, {{"idRecord", Variant(int(idRecord))}});
}

bool TCompDM::CheckDararedSignersDuplicates(QString& fios)
{
    fios.clear();
    CheckDararedSignersDuplesQ->Close();
    CheckDararedSignersDuplesQ->Open();
    if (CheckDararedSignersDuplesQ->IsEmpty()) return false;
    for (CheckDararedSignersDuplesQ->First(); !CheckDararedSignersDuplesQ->Eof(); CheckDararedSignersDuplesQ->Next())
        fios += u' ' + CheckDararedSignersDuplesQ->FieldByName(QStringLiteral("fio"))->AsString();
    return true;
}

QString TCompDM::GetSignersByFilial(const Variant& filial)
{
    SelectSignersByFilialQ->Close();
    SetParam(SelectSignersByFilialQ, "filial", filial);
    SelectSignersByFilialQ->Open();
    QStringList names;
    for (SelectSignersByFilialQ->First(); !SelectSignersByFilialQ->Eof(); SelectSignersByFilialQ->Next())
        names << QuotedStr(SelectSignersByFilialQ->FieldByName(QStringLiteral("fio"))->AsString());
    SelectSignersByFilialQ->First();
    return names.join(u',');
}

void TCompDM::SelectSprProv(TADOQuery* Query, const QString& numdoc, const QString& numdocpart, const QString& numbuhspr,
                            const QString& globalcode, const QString& invfullname, TDateTime datadoc, int16_t filial)
{
    Query->Close();
    SetParam(Query, "numdoc", Text(numdoc));
    SetParam(Query, "numdocpart", Text(numdocpart));
    SetParam(Query, "datadoc", Date(datadoc));
    SetParam(Query, "numbuhspr", Text(numbuhspr));
    SetParam(Query, "globalcode", Text(globalcode));
    SetParam(Query, "filial", Small(filial));
    SetParam(Query, "invfullname", Text(invfullname));
    Query->Open();
}
