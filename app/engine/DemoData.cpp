/*
 * Builds a reproducible demo data set and writes it out as the catalogs, settings file, workbook
 * and manifest the comparer reads. BuildDemoModel runs a Builder that fills one TDemoModel in a
 * fixed order: suppliers, branches, special cases for each branch, ordinary invoices, cross-branch
 * copies, signers and exclusions, then the tax authority's workbook. Every random value comes from
 * one generator seeded from the options, so one seed gives one model. WriteDemoDatabases turns
 * that model into a summary catalog, an accounting catalog and a main catalog per branch folder,
 * Config.ini, desk_audit.xlsx and manifest.json under one root. DeploymentScript reuses the same
 * schema text to produce a server script, and money is kept everywhere as integer thousandths.
 */
#include "DemoData.h"
#include "platform/rtl/Guards.h"

#include "platform/ado/SqlEngine.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheets/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>
#include <map>
#include <set>
#include <random>

namespace demo {

// ---------------------------------------------------------------- schema

namespace {

// Summary catalog schema. Each statement starts on its own line, and every CREATE TABLE after the
// first must follow a newline directly, because DeploymentScript splits on that boundary; the
// CREATE INDEX line therefore stays in the tmpDararedInv batch.
const char* const kSummarySchema =
    "CREATE TABLE tbPredpr (idPredpr bigint NOT NULL PRIMARY KEY, NamePredprShort varchar(150), idPlat bigint,\n"
    "  UNN varchar(20), dopUNN smallint, namePredpr varchar(300))\n"
    "CREATE TABLE tbNastrPredpr (idPredpr bigint NOT NULL)\n"
    "CREATE TABLE tmpDararedInv (idRecord int IDENTITY(1,1) NOT NULL PRIMARY KEY, idPredpr bigint, invoicefullname varchar(25),\n"
    "  datetrans datetime, status tinyint, recipientname varchar(200), signerfio varchar(70), namepredpr varchar(300),\n"
    "  docnumber varchar(50), docdate datetime, ndsexcel decimal(18, 3), ndsspr decimal(18, 3), ndsinvoice decimal(18, 3),\n"
    "  totalcostinv decimal(18, 3), totalcostvatinv decimal(18, 3), filial smallint, svplace varchar(1), numbuhspr varchar(10),\n"
    "  numdocpart varchar(50), hide bit NOT NULL DEFAULT (0))\n"
    // saving looks every row up by its values, the e-invoice number first
    "CREATE INDEX IX_tmpDararedInv_invoicefullname ON tmpDararedInv (invoicefullname)\n"
    "CREATE TABLE tmpDararedProv (numbuhspr varchar(10), mes datetime, datadoc datetime, numdoc varchar(50), numdocpart varchar(50),\n"
    "  summ decimal(18, 3), globalcode varchar(50), filial smallint, NSF varchar(30))\n"
    "CREATE TABLE DararedSigners (idRecord int IDENTITY(1,1) NOT NULL PRIMARY KEY, filial smallint NOT NULL, fio varchar(100) NOT NULL,\n"
    "  CONSTRAINT UQ_DararedSigners UNIQUE (filial, fio))\n"
    "CREATE TABLE DararedZeroExclude (idRecord int IDENTITY(1,1) NOT NULL PRIMARY KEY, filial smallint NOT NULL,\n"
    "  invoice varchar(25) NOT NULL)\n";

// Branch main catalog. invoices, history and documents share the key (idSender, compilingYear,
// number), so one e-invoice links across the three tables by those three values.
const char* const kBranchSchema =
    "CREATE TABLE tbPredpr (idPredpr int NOT NULL PRIMARY KEY, unn varchar(20), dopUNN smallint, globalcode varchar(50),\n"
    "  namePredpr varchar(300))\n"
    "CREATE TABLE tbNastrPredpr (idPredpr int NOT NULL)\n"
    "CREATE TABLE invoices (idSender int NOT NULL, compilingYear smallint NOT NULL, number bigint NOT NULL, idProvider int,\n"
    "  invoice varchar(25), documentType tinyint, dateTransaction datetime, sv bit, totalVat decimal(18, 3),\n"
    "  totalCost decimal(18, 3), totalCostVat decimal(18, 3),\n"
    "  CONSTRAINT PK_invoices PRIMARY KEY (idSender, compilingYear, number))\n"
    "CREATE TABLE history (idSender int NOT NULL, compilingYear smallint NOT NULL, number bigint NOT NULL, invStatus smallint,\n"
    "  CONSTRAINT PK_history PRIMARY KEY (idSender, compilingYear, number))\n"
    "CREATE TABLE documents (idSender int NOT NULL, compilingYear smallint NOT NULL, number bigint NOT NULL,\n"
    "  docNumber varchar(50), docDate datetime,\n"
    "  CONSTRAINT PK_documents PRIMARY KEY (idSender, compilingYear, number))\n";

// Accounting catalog. tbSpravka receives the ledger entries WriteBranch writes, and tbSFProvNDS
// receives the debit/credit account pairs from the model.
const char* const kBuhSchema =
    "CREATE TABLE tbSpravka (idSpravka int IDENTITY(1,1) NOT NULL PRIMARY KEY, NSF varchar(30), Summ decimal(18, 3),\n"
    "  DataDoc datetime, NumDoc varchar(50), numDocPart varchar(50), NumBuhSpr varchar(10), idPredpr int, mes smalldatetime,\n"
    "  idSchetSubSchetDT int, PrizAUDT varchar(10), idSchetSubSchetKT int, PrizAUKT varchar(10), PrizRej tinyint, Sv tinyint)\n"
    "CREATE TABLE tbSFProvNDS (IdDt int NOT NULL, AuDt varchar(10), IdKt int NOT NULL, AuKt varchar(10))\n";

// The summary and branch catalog names differ only in letter case; DeploymentScript compares with
// case-sensitive ==, so each name still selects its own schema.
const QString kSummaryCatalog = QStringLiteral("maindatabase");
const QString kBranchCatalog = QStringLiteral("MainDataBase");
const QString kBuhCatalog = QStringLiteral("buh");

}  // namespace

// The schema texts are UTF-8 constants turned into QString; CreateCatalog executes them as they
// are, and DeploymentScript reshapes them into batches.
QString SummarySchemaSql() { return QString::fromUtf8(kSummarySchema); }
QString BranchSchemaSql() { return QString::fromUtf8(kBranchSchema); }
QString BuhSchemaSql() { return QString::fromUtf8(kBuhSchema); }

// Builds a server script for one of the three catalog names; any other name throws, including one
// that matches kSummaryCatalog or kBranchCatalog only when case is ignored.
QString DeploymentScript(const QString& catalog)
{
    QString schema;
    if (catalog == kSummaryCatalog) schema = SummarySchemaSql();
    else if (catalog == kBranchCatalog) schema = BranchSchemaSql();
    else if (catalog == kBuhCatalog) schema = BuhSchemaSql();
    else throw Exception(QStringLiteral("Unknown catalog '%1'").arg(catalog));
    // The header creates the database only when it does not exist yet, then switches to it; GO
    // separates the batches.
    QString out = QStringLiteral(
                      "-- Creates the catalog \"%1\" with the tables the program reads and writes.\n"
                      "-- Text columns take the database's case-insensitive Cyrillic collation.\n"
                      "IF DB_ID('%1') IS NULL\n"
                      "  CREATE DATABASE [%1] COLLATE Cyrillic_General_CI_AS\n"
                      "GO\n"
                      "USE [%1]\n"
                      "GO\n")
                      .arg(catalog);
    // one batch per table
    for (const QString& stmt : schema.split(QStringLiteral("\nCREATE TABLE "), Qt::SkipEmptyParts)) {
        // Splitting strips the "\nCREATE TABLE " separator from every piece but the first, so the
        // prefix is put back: "tbNastrPredpr (idPredpr ...)" becomes "CREATE TABLE tbNastrPredpr
        // (idPredpr ...)".
        QString s = stmt.startsWith(QLatin1String("CREATE TABLE ")) ? stmt : QStringLiteral("CREATE TABLE ") + stmt;
        // The last piece keeps the constant's final newline, but the others lose theirs to the
        // split; adding one puts each GO on its own line.
        if (!s.endsWith(u'\n')) s += u'\n';
        out += s + QStringLiteral("GO\n");
    }
    // The script creates tbSFProvNDS empty and only adds a note about its rows.
    if (catalog == kBuhCatalog)
        out += QStringLiteral("-- The account pairs that are VAT entries are the accounting's own data: fill tbSFProvNDS.\n");
    return out;
}

// Folder under the demo root that holds the summary catalog; ConfigIniText points the svod
// connection at it.
QString SummaryFolderName() { return QStringLiteral("svod"); }

// The folder, quoted by TSqlConnectionInfo, becomes the Data Source, and create adds the Create
// Catalog flag that CreateCatalog uses once per catalog.
QString DemoConnectionString(const QString& folder, const QString& catalog, bool create)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=morvelink;Persist Security Info=True;User ID=transport;"
                          "Initial Catalog=%1;Data Source=%2%3")
        .arg(catalog, TSqlConnectionInfo::QuoteValue(folder), create ? QStringLiteral(";Create Catalog=True") : QString());
}

// ---------------------------------------------------------------- model

const TDemoLocalEnterprise* TDemoBranch::Local(int localId) const
{
    // Linear search by local id; returns the first match, or null when the branch has no such
    // enterprise.
    for (const auto& e : Enterprises)
        if (e.LocalId == localId) return &e;
    return nullptr;
}

const TDemoBranch* TDemoModel::Branch(int number) const
{
    // Branches are found by their number, which starts at 2, not by their index; null when no
    // branch has that number.
    for (const auto& b : Branches)
        if (b.Number == number) return &b;
    return nullptr;
}

const TDemoEnterprise* TDemoModel::Enterprise(int64_t id) const
{
    // Suppliers, the organisation and the branches all live in this one list; SupplierUnn and
    // MakeWorkbook dereference the result, so the ids they pass must be present.
    for (const auto& e : Enterprises)
        if (e.Id == id) return &e;
    return nullptr;
}

namespace {

// Twenty base names. MakeSuppliers cycles through them and adds a number to repeats, so any
// supplier count gives distinct names.
const char* const kSupplierNames[] = {
    "Молочный комбинат",  "Хлебозавод",        "Мясокомбинат",      "Кондитерская фабрика", "Торговый дом Нива",
    "Пивзавод Алеся",     "Птицефабрика",      "Овощебаза",         "Транспортная компания", "Стройматериалы",
    "Консервный завод",   "Рыбхоз",            "Типография",        "Агрокомбинат Заря",     "Ликёро-водочный завод",
    "Сыродельный завод",  "Плодоовощторг",     "Электросети",       "Тара и упаковка",       "Комбикормовый завод"};
// Legal forms, picked by supplier index modulo 5 and placed before the quoted name.
const char* const kForms[] = {"ООО", "ОАО", "ЗАО", "ЧУП", "УП"};
// Eight signer names used two per branch by MakeSettings; once all eight are used, a numeric
// suffix is added.
const char* const kSignerNames[] = {"Иванова Ирина Петровна",  "Петров Сергей Иванович",  "Ёлкина Ольга Юрьевна",
                                    "Сидоренко Анна Владимировна", "Жук Елена Михайловна", "Щукин Андрей Олегович",
                                    "Ковалёва Татьяна Николаевна", "Гурин Павел Эдуардович"};

// The single source of randomness for the build. Every draw advances the same mt19937, so adding,
// removing or reordering a draw anywhere shifts all later data for a given seed.
struct Rng {
    std::mt19937 g;
    explicit Rng(uint32_t seed) : g(seed) {}
    // Inclusive range by modulo: Int(0, 3) takes g() % 4 and returns a value from 0 to 3.
    int Int(int lo, int hi) { return lo + int(g() % uint32_t(hi - lo + 1)); }   // inclusive
    // True for percent of the 100 values of g() % 100: Chance(0) is never true, and Chance(100) is
    // always true.
    bool Chance(int percent) { return int(g() % 100u) < percent; }
};

// Zero-padded decimal text: Padded(42, 10) gives "0000000042"; a value wider than width is not
// cut.
QString Padded(int64_t v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

int64_t VatOf(int64_t cost, int ratePercent)
{
    // to whole kopecks (the last of the three decimals stays 0), half up
    int64_t v = cost * ratePercent / 100;
    // Truncating division first, then half up to a multiple of ten: a cost of 123456 at 20% gives
    // 24691, and (24691 + 5) / 10 * 10 = 24690.
    return (v + 5) / 10 * 10;
}

// Fills one TDemoModel from the options. NextNumber, NextBuh and the generator carry state from
// step to step, and a second Build would append to the same M.
class Builder {
public:
    // O refers to the caller's options, so they must outlive the Builder; BuildDemoModel keeps
    // them alive for the whole call.
    explicit Builder(const TDemoOptions& o) : O(o), R(o.Seed) {}

    TDemoModel Build()
    {
        M.Options = O;
        // The period is the calendar month of PeriodStart: FirstDate is its first day, and
        // SecondDate is the first of the next month minus one day.
        M.FirstDate = QDate(O.PeriodStart.year(), O.PeriodStart.month(), 1);
        M.SecondDate = M.FirstDate.addMonths(1).addDays(-1);
        M.OrgUnn = QStringLiteral("100000001");
        // a global enterprise code is the UNN followed by a four-digit branch number (0000: none)
        M.OrgId = M.OrgUnn.toLongLong() * 10000;
        // With OrgUnn 100000001, the organisation's id is 1000000010000, and it is its own payer.
        M.Enterprises.push_back({M.OrgId, QStringLiteral("Облпо"), M.OrgId, M.OrgUnn, 0, QStringLiteral("Облпотребсоюз")});
        // Three account pairs, chosen by AddEntry's pair argument modulo the count: split
        // certificates use 0 and 1, and the correction's entry uses 2.
        M.AccountPairs = {{1801, {}, 6001, {}}, {1802, QStringLiteral("А"), 6001, {}}, {1801, {}, 6002, QStringLiteral("2")}};
        // The order matters. Branches copy the supplier list, MakeCrossBranch looks for invoices
        // the special cases added, MakeSettings needs the invoices for its exclusions, and
        // MakeWorkbook reads the signers MakeSettings adds. All special cases come before all
        // ordinary invoices, which fixes the sequence of random draws.
        MakeSuppliers();
        MakeBranches();
        for (size_t i = 0; i < M.Branches.size(); ++i) MakeSpecialCases(int(i));
        for (size_t i = 0; i < M.Branches.size(); ++i) MakeOrdinary(int(i));
        MakeCrossBranch();
        MakeSettings();
        MakeWorkbook();
        return M;
    }

private:
    const TDemoOptions& O;
    Rng R;
    TDemoModel M;
    // Kept in creation order; MakeSpecialCases relies on indexes 0 to 3.
    std::vector<int64_t> Suppliers;        // global ids
    // The last number issued per "UNN-year" key, shared by every branch and by the workbook's
    // extra rows; numbers only grow, so one supplier and year never reuse a number.
    std::map<QString, int64_t> NextNumber;   // per supplier UNN and year
    // NumBuhSpr counter; each certificate or loose entry takes the next value.
    int NextBuh = 1;

    // The id must be in M.Enterprises, since the lookup result is dereferenced directly.
    QString SupplierUnn(int64_t id) const { return M.Enterprise(id)->Unn; }

    void MakeSuppliers()
    {
        // At least four suppliers, because MakeSpecialCases uses Suppliers[0] to Suppliers[3].
        int n = std::max(4, O.Suppliers);
        for (int i = 0; i < n; ++i) {
            TDemoEnterprise e;
            QString base = QString::fromUtf8(kSupplierNames[i % 20]);
            // Names repeat every twenty: supplier 25 takes base name 5 with " 2" appended.
            if (i >= 20) base += QStringLiteral(" %1").arg(i / 20 + 1);
            e.ShortName = base;
            e.Name = QString::fromUtf8(kForms[i % 5]) + QStringLiteral(" \"") + base + u'"';
            // Consecutive suppliers are 7919 apart, while the random part adds at most 7000, so
            // the UNN ranges never overlap and every supplier's UNN is distinct.
            e.Unn = QString::number(200000000 + int64_t(i) * 7919 + R.Int(0, 7000));
            // a supplier with branches of its own shows a branch number beside its UNN
            e.DopUnn = (i % 7 == 3) ? 3 : 0;
            // Same rule as for the organisation: UNN 200007919 with DopUnn 0 gives 2000079190000,
            // and with DopUnn 3 it gives 2000079190003.
            e.Id = e.Unn.toLongLong() * 10000 + e.DopUnn;
            // every fifth is paid for by the previous one: not its own payer
            e.IdPlat = (i % 5 == 4) ? Suppliers.back() : e.Id;
            M.Enterprises.push_back(e);
            Suppliers.push_back(e.Id);
        }
    }

    void MakeBranches()
    {
        for (int k = 0; k < O.Branches; ++k) {
            TDemoBranch b;
            // Branch numbers start at 2; branch 2's global id is OrgId + 2.
            b.Number = k + 2;
            b.Name = QStringLiteral("Филиал №%1").arg(b.Number);
            b.Folder = QStringLiteral("filial%1").arg(b.Number);
            b.GlobalId = M.OrgId + b.Number;
            M.Enterprises.push_back({b.GlobalId, QStringLiteral("Филиал %1").arg(b.Number), b.GlobalId, M.OrgUnn, b.Number,
                                     QStringLiteral("Филиал №%1 облпотребсоюза").arg(b.Number)});
            // local ids differ from the global ones and between branches
            b.Enterprises.push_back({1, M.OrgUnn, b.Number, QString::number(b.GlobalId), M.Enterprises.back().Name, b.GlobalId});
            // Local id 1 is the branch itself and 2 is the organisation; the branch catalog's
            // tbNastrPredpr row names local id 1.
            b.Enterprises.push_back({2, M.OrgUnn, 0, QString::number(M.OrgId), QStringLiteral("Облпотребсоюз"), M.OrgId});
            // Supplier local ids start at 10 + 3k. Branch index 0 gets 10, 11, and so on, and
            // index 1 gets 13, 14, and so on, so one supplier has different local ids in different
            // branches.
            int local = 10 + k * 3;
            for (size_t i = 0; i < Suppliers.size(); ++i) {
                const TDemoEnterprise* s = M.Enterprise(Suppliers[i]);
                TDemoLocalEnterprise le{local++, s->Unn, s->DopUnn, QString::number(s->Id), s->Name, s->Id};
                // the third supplier is marked as not matched to the enterprise list in every branch
                if (i == 2) le.GlobalCode += u'*';
                b.Enterprises.push_back(le);
            }
            M.Branches.push_back(b);
        }
    }

    // Maps a global id to this branch's local id, skipping local id 1 so the branch's own row is
    // never returned; returns 0 when the branch does not know the enterprise.
    int LocalOf(const TDemoBranch& b, int64_t globalId) const
    {
        for (const auto& e : b.Enterprises)
            if (e.GlobalId == globalId && e.LocalId != 1) return e.LocalId;
        return 0;
    }

    // A uniformly drawn day from FirstDate through SecondDate, both included.
    QDate InPeriod() { return M.FirstDate.addDays(R.Int(0, M.FirstDate.daysTo(M.SecondDate))); }

    // Adds an invoice with defaults: status 5, with a document, VAT at 20% (80% of the time) or
    // 10%. The returned reference into M.Invoices holds only until the next invoice is pushed, so
    // callers copy it before adding another.
    TDemoInvoice& AddInvoice(int branchIdx, int64_t supplier, QDate trans, int64_t cost, const QString& kind)
    {
        const TDemoBranch& b = M.Branches[branchIdx];
        TDemoInvoice inv;
        inv.Branch = b.Number;
        inv.Sender = LocalOf(b, supplier);
        inv.Year = trans.year();
        QString unn = SupplierUnn(supplier);
        QString key = unn + u'-' + QString::number(inv.Year);
        int64_t& next = NextNumber[key];
        // Numbers grow by 1 to 4 per invoice, leaving gaps: a key at 7 moves to somewhere from 8
        // to 11.
        next += 1 + R.Int(0, 3);
        inv.Number = next;
        // The UNN, year and ten-digit number joined by hyphens; entries carry this same text after
        // "1-" in their NSF.
        inv.FullName = key + u'-' + Padded(inv.Number, 10);
        inv.DateTransaction = trans;
        inv.Cost = cost;
        inv.Vat = VatOf(cost, R.Chance(80) ? 20 : 10);
        inv.CostVat = inv.Cost + inv.Vat;
        inv.HasDocument = true;
        inv.DocNumber = QString::number(R.Int(1, 99999));
        // The document is dated 0 to 3 days before the transaction.
        inv.DocDate = trans.addDays(-R.Int(0, 3));
        inv.Status = 5;
        inv.Kind = kind;
        M.Invoices.push_back(inv);
        return M.Invoices.back();
    }

    // Ledger entries of a certificate for an e-invoice: the VAT split over one or two pairs.
    void AddCertificate(const TDemoInvoice& inv, int64_t summ, const QString& numDoc, const QString& part, const QString& kind,
                        bool split)
    {
        // Both halves of a split certificate share one NumBuhSpr.
        QString buh = QString::number(NextBuh++);
        // A split puts half the sum, cut down to a multiple of ten, on pair 0 and the rest on pair
        // 1: a sum of 24690 gives 12340 and 12350.
        int64_t first = split ? (summ / 20) * 10 : summ;
        AddEntry(inv.Branch, QStringLiteral("1-") + inv.FullName, first, inv.DocDate, numDoc, part, buh, inv.Sender, 0, kind);
        if (split) AddEntry(inv.Branch, QStringLiteral("1-") + inv.FullName, summ - first, inv.DocDate, numDoc, part, buh, inv.Sender, 1, kind);
    }

    // The returned reference into M.Entries holds only until the next entry is added; callers set
    // PrizRej, Sv, Dt or Mes on it right away.
    TDemoEntry& AddEntry(int branch, const QString& nsf, int64_t summ, QDate dataDoc, const QString& numDoc, const QString& part,
                         const QString& buh, int idPredpr, int pair, const QString& kind)
    {
        TDemoEntry e;
        e.Branch = branch;
        e.Nsf = nsf;
        e.Summ = summ;
        e.DataDoc = dataDoc;
        e.NumDoc = numDoc;
        e.NumDocPart = part;
        e.NumBuhSpr = buh;
        e.IdPredpr = idPredpr;
        // Every entry is booked in the period's month unless the caller changes Mes afterwards.
        e.Mes = M.FirstDate;
        // The index is taken modulo the pair count, so any non-negative pair number selects a
        // pair.
        const TDemoAccountPair& p = M.AccountPairs[size_t(pair) % M.AccountPairs.size()];
        e.Dt = p.Dt;
        // accountants type the sub-account mark in either case; it still names the pair
        e.AuDt = (R.Int(0, 1) == 0) ? AnsiLowerCase(p.AuDt) : p.AuDt;
        e.Kt = p.Kt;
        e.AuKt = p.AuKt;
        e.Kind = kind;
        M.Entries.push_back(e);
        return M.Entries.back();
    }

    // How accountants write a document number: leading zeros, a stray "." or "," at the end.
    QString Untidy(const QString& num)
    {
        QString s = num;
        // Two draws. A first value of 0 or 1 prepends "00" and 2 prepends "0"; a second value of 0
        // appends "." and 1 appends ",". With draws 0 and 1, "123" becomes "00123,".
        int r = R.Int(0, 9);
        if (r < 2) s.prepend(QStringLiteral("00"));
        else if (r < 3) s.prepend(u'0');
        int t = R.Int(0, 9);
        if (t == 0) s += u'.';
        else if (t == 1) s += u',';
        return s;
    }

    // Adds to one branch one e-invoice or entry for each situation the comparison must handle,
    // each labelled by Kind; all of them use suppliers 0 to 3.
    void MakeSpecialCases(int bi)
    {
        const TDemoBranch& b = M.Branches[bi];
        const int64_t s1 = Suppliers[0], s2 = Suppliers[1], star = Suppliers[2], s4 = Suppliers[3];

        // an e-invoice with a certificate on two VAT pairs (one without sub-accounts), number with zeros and a comma
        TDemoInvoice& a = AddInvoice(bi, s1, M.FirstDate.addDays(9), 100000000 + bi * 1000000, QStringLiteral("matched"));
        // The invoice's "000123" and the certificate's "000123," are the same number spelled
        // differently.
        a.DocNumber = QStringLiteral("000123");
        a.DocDate = M.FirstDate.addDays(8);
        a.Status = 5;
        // A copy, because the next AddInvoice may reallocate M.Invoices and leave `a` dangling.
        TDemoInvoice matched = a;
        AddCertificate(matched, matched.Vat, QStringLiteral("000123,"), QStringLiteral("7."), QStringLiteral("matched"), true);

        // an e-invoice without a certificate; entries that do not count lie on its number
        TDemoInvoice& nc = AddInvoice(bi, s2, M.FirstDate.addDays(14), 50000000, QStringLiteral("no certificate"));
        nc.Status = 3;
        TDemoInvoice noCert = nc;
        {
            // All four entries share the invoice's NSF, a sum of 1000 and its document, and each
            // differs in one field: PrizRej, Sv, debit account 9001 (which is in no pair), or Mes
            // in the next month.
            QString nsf = QStringLiteral("1-") + noCert.FullName;
            AddEntry(b.Number, nsf, 1000, noCert.DocDate, noCert.DocNumber, {}, QString::number(NextBuh++), noCert.Sender, 0,
                     QStringLiteral("rejected")).PrizRej = 0;
            AddEntry(b.Number, nsf, 1000, noCert.DocDate, noCert.DocNumber, {}, QString::number(NextBuh++), noCert.Sender, 0,
                     QStringLiteral("sv")).Sv = 1;
            TDemoEntry& other = AddEntry(b.Number, nsf, 1000, noCert.DocDate, noCert.DocNumber, {}, QString::number(NextBuh++),
                                         noCert.Sender, 0, QStringLiteral("not a VAT pair"));
            other.Dt = 9001;
            TDemoEntry& later = AddEntry(b.Number, nsf, 1000, noCert.DocDate, noCert.DocNumber, {}, QString::number(NextBuh++),
                                         noCert.Sender, 0, QStringLiteral("other month"));
            later.Mes = M.FirstDate.addMonths(1);
        }

        // a corrected e-invoice issued well after the period that refers to the matched one
        TDemoInvoice& corr = AddInvoice(bi, s1, M.SecondDate.addDays(45), 10000000, QStringLiteral("correction"));
        // Type 2 with Original pointing at the matched invoice; its transaction lies 45 days after
        // the period, so only that reference ties it to the period.
        corr.DocumentType = 2;
        corr.Original = matched.FullName;
        corr.HasDocument = false;
        corr.DocNumber.clear();
        corr.DocDate = QDate();
        corr.Status = 4;
        TDemoInvoice correction = corr;
        // The correction's entry is dated inside the period, uses pair 2 and the untidy number
        // "0456.", although the invoice itself has no document.
        AddEntry(b.Number, QStringLiteral("1-") + correction.FullName, correction.Vat, M.FirstDate.addDays(20), QStringLiteral("0456."),
                 QString(), QString::number(NextBuh++), correction.Sender, 2, QStringLiteral("correction"));

        // an additional e-invoice inside the period referring to the matched one, and one of type 4
        TDemoInvoice& add = AddInvoice(bi, s1, M.FirstDate.addDays(20), 20000000, QStringLiteral("additional"));
        add.DocumentType = 3;
        add.Original = matched.FullName;
        add.Status = 1;
        // Dated ten days before FirstDate, so it falls outside the period.
        TDemoInvoice& t4 = AddInvoice(bi, s4, M.FirstDate.addDays(-10), 30000000, QStringLiteral("type 4 before the period"));
        t4.DocumentType = 4;
        t4.Status = 2;

        // not sent to the portal (sv = 0): never read
        TDemoInvoice& nsv = AddInvoice(bi, s2, M.FirstDate.addDays(3), 40000000, QStringLiteral("not sent"));
        // With Sv false, MakeWorkbook also leaves it out.
        nsv.Sv = false;

        // a supplier whose code in this branch ends in "*", with an unknown status code
        TDemoInvoice& st = AddInvoice(bi, star, M.FirstDate.addDays(5), 60000000, QStringLiteral("star code"));
        // 12 is outside the 0 to 9 that ordinary invoices get from their position.
        st.Status = 12;
        TDemoInvoice starInv = st;
        AddCertificate(starInv, starInv.Vat, starInv.DocNumber, QStringLiteral("1"), QStringLiteral("star code"), false);

        // the organisation itself as supplier (own UNN)
        {
            // Local id 2 is the organisation, so both the invoice's sender and the certificate's
            // idPredpr are 2.
            const TDemoLocalEnterprise* own = b.Local(2);
            TDemoInvoice inv;
            inv.Branch = b.Number;
            inv.Sender = own->LocalId;
            inv.Year = M.FirstDate.year();
            QString key = M.OrgUnn + u'-' + QString::number(inv.Year);
            // Unlike AddInvoice, the number steps by exactly one, VAT is fixed at 20%, and no
            // random draw is made for this invoice itself.
            inv.Number = ++NextNumber[key];
            inv.FullName = key + u'-' + Padded(inv.Number, 10);
            inv.DateTransaction = M.FirstDate.addDays(11);
            inv.Cost = 8000000;
            inv.Vat = VatOf(inv.Cost, 20);
            inv.CostVat = inv.Cost + inv.Vat;
            inv.HasDocument = true;
            inv.DocNumber = QStringLiteral("77");
            inv.DocDate = inv.DateTransaction;
            inv.Status = 5;
            inv.Kind = QStringLiteral("own UNN");
            M.Invoices.push_back(inv);
            AddCertificate(inv, inv.Vat, QStringLiteral("77"), QString(), QStringLiteral("own UNN"), false);
        }

        // a certificate whose e-invoice the branch does not have, on a number with zeros and a point
        AddEntry(b.Number, QStringLiteral("1-") + SupplierUnn(s4) + QStringLiteral("-2024-") + Padded(9000000 + b.Number, 10),
                 3333000, M.FirstDate.addDays(4), QStringLiteral("0078."), QStringLiteral("2,"), QString::number(NextBuh++),
                 LocalOf(b, s4), 0, QStringLiteral("no e-invoice"));

        // booked twice: no e-invoice of its own, same cleaned number, sum and enterprise as the matched one
        AddEntry(b.Number, QStringLiteral("1-") + SupplierUnn(s1) + QStringLiteral("-2024-") + Padded(9100000 + b.Number, 10),
                 matched.Vat, matched.DocDate, QStringLiteral("0123."), QString(), QString::number(NextBuh++), matched.Sender, 0,
                 QStringLiteral("duplicate entry"));
    }

    // Adds O.Size random invoices to one branch; the ones with a document get a certificate 85% of
    // the time.
    void MakeOrdinary(int bi)
    {
        // Indexes rather than references, since each AddInvoice can reallocate M.Invoices.
        std::vector<size_t> mine;   // ordinary invoices of this branch, for corrections to refer to
        for (int i = 0; i < O.Size; ++i) {
            int64_t supplier = Suppliers[size_t(R.Int(0, int(Suppliers.size()) - 1))];
            // The star-code supplier is kept only half the times it is drawn; the other half goes
            // to supplier 0.
            if (supplier == Suppliers[2] && R.Chance(50)) supplier = Suppliers[0];
            // most in the period, some in the month before or after
            QDate trans = InPeriod();
            // A value of 0 (10%) moves the date 1 to 25 days before the period, 1 (10%) moves it 1
            // to 25 days after, and any other value keeps it inside.
            int where = R.Int(0, 9);
            if (where == 0) trans = M.FirstDate.addDays(-R.Int(1, 25));
            else if (where == 1) trans = M.SecondDate.addDays(R.Int(1, 25));
            // Whole kopecks in thousandths: 1234 × 1000 + 56 × 10 = 1234560, that is 1234.560.
            int64_t cost = int64_t(R.Int(100, 500000)) * 1000;
            cost += int64_t(R.Int(0, 99)) * 10;
            TDemoInvoice& inv = AddInvoice(bi, supplier, trans, cost, QStringLiteral("ordinary"));
            // Status cycles 0 to 9 by position, and 30% of the 9s become 10 to 15.
            inv.Status = i % 10;
            if (i % 10 == 9 && R.Chance(30)) inv.Status = 10 + R.Int(0, 5);
            // Re-pads the number to seven digits: "4521" becomes "0004521".
            if (R.Chance(15)) inv.DocNumber = Padded(inv.DocNumber.toInt(), 7);
            if (R.Chance(5)) { inv.HasDocument = false; inv.DocNumber.clear(); inv.DocDate = QDate(); }
            // With an earlier invoice present, 10% of the time one is picked, and this invoice
            // becomes type 2 or 3 only if the picked one has the same sender and is type 1. Type 4
            // (5%) is tried only when that draw fails or there is no earlier invoice.
            if (!mine.empty() && R.Chance(10)) {
                const TDemoInvoice& org = M.Invoices[mine[size_t(R.Int(0, int(mine.size()) - 1))]];
                if (org.Sender == inv.Sender && org.DocumentType == 1) {
                    inv.DocumentType = R.Chance(50) ? 2 : 3;
                    inv.Original = org.FullName;
                }
            } else if (R.Chance(5))
                inv.DocumentType = 4;
            // Certificates are built from this copy; the index pushed next is the invoice's
            // position in M.Invoices.
            TDemoInvoice copy = inv;
            mine.push_back(M.Invoices.size() - 1);
            // No certificate when there is no document, and 15% of the rest get none either.
            if (!copy.HasDocument || !R.Chance(85)) continue;
            int64_t summ = copy.Vat;
            // A difference of −5000 to 5000 thousandths in steps of ten, that is up to ±5.00.
            if (R.Chance(10)) summ += int64_t(R.Int(-500, 500)) * 10;   // booked with a difference
            QString part = R.Chance(30) ? Untidy(QString::number(R.Int(1, 9))) : QString();
            // drawn one by one: the order of a call's arguments differs between compilers, and the
            // same seed must give the same data whatever built the program
            const bool late = R.Chance(25);
            const QString number = Untidy(copy.DocNumber);
            // late is passed as split, so about a quarter of the certificates are spread over two
            // pairs.
            AddCertificate(copy, summ, number, part, QStringLiteral("ordinary"), late);
            // A second, never split certificate with a fresh NumBuhSpr and its own untidied
            // number.
            if (R.Chance(3)) AddCertificate(copy, summ, Untidy(copy.DocNumber), part, QStringLiteral("booked twice"), false);
        }
    }

    // The same e-invoice reported by two branches.
    void MakeCrossBranch()
    {
        // With a single branch, nothing is added.
        if (M.Branches.size() < 2) return;
        const int first = M.Branches[0].Number, second = M.Branches[1].Number;
        // Returns the first invoice of the branch with that Kind; MakeSpecialCases adds both kinds
        // used below to every branch, so the dereferences have a target.
        auto find = [&](int branch, const QString& kind) -> const TDemoInvoice* {
            for (const auto& i : M.Invoices)
                if (i.Branch == branch && i.Kind == kind) return &i;
            return nullptr;
        };
        // with a certificate in both: documents and amounts agree
        TDemoInvoice both = *find(first, QStringLiteral("matched"));
        both.Branch = second;
        // The sender's local id in the first branch becomes its global id and then the second
        // branch's local id, since local ids differ by branch; FullName is unchanged, so both rows
        // are the same e-invoice.
        both.Sender = LocalOf(M.Branches[1], M.Branches[0].Local(both.Sender)->GlobalId);
        both.Kind = QStringLiteral("in two branches");
        M.Invoices.push_back(both);
        AddCertificate(both, both.Vat, both.DocNumber, QStringLiteral("7"), QStringLiteral("in two branches"), false);
        // without a certificate in the second branch: the one with the certificate stands
        TDemoInvoice once = *find(first, QStringLiteral("star code"));
        once.Branch = second;
        once.Sender = LocalOf(M.Branches[1], M.Branches[0].Local(once.Sender)->GlobalId);
        once.Kind = QStringLiteral("in two branches, one certificate");
        // No certificate is added for this copy in the second branch.
        M.Invoices.push_back(once);
    }

    // What the tax authority reports: the e-invoices of the period once each (a few of them
    // missing), the signer or the branch number of the recipient, and some unknown to the branches.
    void MakeWorkbook()
    {
        // Cross-branch copies share a FullName, so only the first occurrence in M.Invoices, the
        // first branch's, becomes a row.
        std::set<QString> seen;
        for (const auto& i : M.Invoices) {
            // Only invoices with Sv set and a transaction date inside the period are reported.
            if (!i.Sv || !InRange(i.DateTransaction) || seen.count(i.FullName)) continue;
            seen.insert(i.FullName);
            if (i.Kind == QLatin1String("ordinary") && R.Chance(5)) continue;   // not reported
            const TDemoBranch* b = M.Branch(i.Branch);
            const TDemoLocalEnterprise* s = b->Local(i.Sender);
            const TDemoEnterprise* g = M.Enterprise(s->GlobalId);
            TDemoWorkbookRow w;
            w.Invoice = i.FullName;
            w.SupplierUnn = g->Unn;
            w.SupplierBranch = g->DopUnn;
            w.SupplierName = g->Name;
            // the recipient's branch: by its number, by the signer, or by both
            std::vector<const TDemoSigner*> signers;
            for (const auto& sg : M.Signers)
                if (sg.Filial == i.Branch) signers.push_back(&sg);
            // A value of 0 writes the branch number only. 1 writes the signer only, falling back
            // to the number when the branch has no signers. 2 writes both.
            const int how = R.Int(0, 2);
            if (how != 1 || signers.empty()) w.DopUnn = i.Branch;
            if (how != 0 && !signers.empty()) {
                const TDemoSigner* sg = signers[size_t(R.Int(0, int(signers.size()) - 1))];
                // Half the time the signer appears in the upper- or lower-case spelling
                // MakeSettings made rather than the stored one.
                w.Signer = R.Chance(50) ? sg->WorkbookSpelling : sg->Fio;
            }
            w.Recipient = b->Name;
            w.DateTransaction = i.DateTransaction;
            w.DocNumber = i.HasDocument ? i.DocNumber : QString();
            w.DocDate = i.HasDocument ? i.DocDate : QDate();
            w.Cost = i.Cost;
            w.Vat = i.Vat;
            w.CostVat = i.CostVat;
            w.Kind = QStringLiteral("branch invoice");
            M.Workbook.push_back(w);
        }
        // At least two rows the branches do not have; with a Size of 100 there are five.
        const int extra = std::max(2, O.Size / 20);
        for (int k = 0; k < extra; ++k) {
            const TDemoEnterprise* g = M.Enterprise(Suppliers[size_t(R.Int(0, int(Suppliers.size()) - 1))]);
            TDemoWorkbookRow w;
            const QString key = g->Unn + u'-' + QString::number(M.FirstDate.year());
            // Numbers come from the same counters as the branches' invoices, so they cannot match
            // an existing e-invoice of that supplier and year.
            w.Invoice = key + u'-' + Padded(++NextNumber[key], 10);
            w.SupplierUnn = g->Unn;
            w.SupplierBranch = g->DopUnn;
            w.SupplierName = g->Name;
            // Rows go to the branches in turn; Branches is non-empty because BuildDemoModel
            // requires it.
            w.DopUnn = M.Branches[size_t(k) % M.Branches.size()].Number;
            w.Recipient = M.Branches[size_t(k) % M.Branches.size()].Name;
            w.DateTransaction = InPeriod();
            w.DocNumber = QString::number(R.Int(1, 99999));
            w.DocDate = w.DateTransaction;
            w.Cost = int64_t(R.Int(100, 50000)) * 1000;
            w.Vat = VatOf(w.Cost, 20);
            w.CostVat = w.Cost + w.Vat;
            w.Kind = QStringLiteral("unknown to the branches");
            M.Workbook.push_back(w);
        }
    }

    // A null date counts as outside the period.
    bool InRange(const QDate& d) const { return d.isValid() && d >= M.FirstDate && d <= M.SecondDate; }

    void MakeSettings()
    {
        int n = 0;
        for (const auto& b : M.Branches) {
            // n counts across branches: the branch at index 0 gets names 0 and 1, index 1 gets
            // names 2 and 3, and so on.
            for (int j = 0; j < 2; ++j, ++n) {
                QString fio = QString::fromUtf8(kSignerNames[n % 8]);
                if (n >= 8) fio += QStringLiteral(" %1").arg(n / 8 + 1);
                // Even n is written in upper case and odd n in lower case; MakeWorkbook may use
                // this spelling in place of fio.
                QString variant = (n % 2 == 0) ? AnsiUpperCase(fio) : AnsiLowerCase(fio);
                M.Signers.push_back({b.Number, fio, variant});
            }
            // Excludes the "no certificate" invoice of each branch; MakeSpecialCases adds one per
            // branch.
            for (const auto& i : M.Invoices)
                if (i.Branch == b.Number && i.Kind == QLatin1String("no certificate")) {
                    M.ZeroExcludes.push_back({b.Number, i.FullName});
                    break;
                }
        }
    }
};

}  // namespace

// Rejects a branch count below one and a negative size before any building starts.
TDemoModel BuildDemoModel(const TDemoOptions& options)
{
    if (options.Branches < 1) throw Exception(QStringLiteral("At least one branch is needed"));
    if (options.Size < 0) throw Exception(QStringLiteral("The size cannot be negative"));
    return Builder(options).Build();
}

// ---------------------------------------------------------------- writing

namespace {

// A serial count of days from a fixed base date; both the Variant dates and the workbook's
// DateSerial are given this number.
double DateValue(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
Variant DateOrNull(const QDate& d) { return d.isValid() ? Variant::FromDate(DateValue(d)) : Variant::Null(); }
// Empty text is stored as NULL.
Variant TextOrNull(const QString& s) { return s.isEmpty() ? Variant::Null() : Variant(s); }
// Model money is in thousandths; the raw Currency value passed is ten times that.
Variant Money(int64_t thousandths) { return Variant(Currency::FromRaw(thousandths * 10)); }
// Zero is stored as NULL, so a DopUnn or IdPredpr of 0 becomes NULL.
Variant IntOrNull(int v) { return v ? Variant(v) : Variant::Null(); }

// Creates the folder if needed, then deletes each *.sqlite file and its -wal and -shm files so
// every run starts from empty catalogs; any failure throws.
void ClearCatalogs(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) throw Exception(QStringLiteral("Cannot create the folder '%1'").arg(folder));
    for (const QString& f : dir.entryList({QStringLiteral("*.sqlite"), QStringLiteral("*.sqlite-wal"), QStringLiteral("*.sqlite-shm")},
                                          QDir::Files))
        if (!dir.remove(f)) throw Exception(QStringLiteral("Cannot remove '%1'").arg(dir.absoluteFilePath(f)));
}

// The first session, opened with Create Catalog, runs the schema and is destroyed at the end of
// that statement; the returned session is opened without the flag.
std::unique_ptr<TSqlSession> CreateCatalog(const QString& folder, const QString& catalog, const QString& schema)
{
    TSqlSession::Connect(DemoConnectionString(folder, catalog, true))->Execute(schema);
    // the rows go in through a session that meets the tables already made
    return TSqlSession::Connect(DemoConnectionString(folder, catalog));
}

// With no rows, nothing is prepared or run. Otherwise one prepared INSERT with ":column"
// parameters runs once per row inside a single transaction, with an OnFailure guard wrapping
// RollbackTrans around the loop; each TSqlParams key must match a name in cols.
void Insert(TSqlSession& s, const QString& table, const QStringList& cols, const std::vector<TSqlParams>& rows)
{
    if (rows.empty()) return;
    QStringList params;
    for (const QString& c : cols) params << u':' + c;
    auto cmd = s.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    s.BeginTrans();
    auto undo = OnFailure([&] { s.RollbackTrans(); });
    for (const TSqlParams& p : rows) cmd->Execute(p);
    s.CommitTrans();
}

// Writes every global enterprise, the organisation as the only tbNastrPredpr row, the signers
// (stored spelling only) and the zero exclusions.
void WriteSummary(const TDemoModel& m, const QString& folder)
{
    ClearCatalogs(folder);
    auto s = CreateCatalog(folder, kSummaryCatalog, SummarySchemaSql());
    std::vector<TSqlParams> rows;
    for (const auto& e : m.Enterprises)
        rows.push_back({{"idPredpr", (long long)e.Id}, {"NamePredprShort", e.ShortName}, {"idPlat", (long long)e.IdPlat},
                        {"UNN", e.Unn}, {"dopUNN", IntOrNull(e.DopUnn)}, {"namePredpr", e.Name}});
    Insert(*s, QStringLiteral("tbPredpr"), {"idPredpr", "NamePredprShort", "idPlat", "UNN", "dopUNN", "namePredpr"}, rows);
    Insert(*s, QStringLiteral("tbNastrPredpr"), {"idPredpr"}, {{{"idPredpr", (long long)m.OrgId}}});
    rows.clear();
    for (const auto& g : m.Signers) rows.push_back({{"filial", g.Filial}, {"fio", g.Fio}});
    Insert(*s, QStringLiteral("DararedSigners"), {"filial", "fio"}, rows);
    rows.clear();
    for (const auto& z : m.ZeroExcludes) rows.push_back({{"filial", z.Filial}, {"invoice", z.Invoice}});
    Insert(*s, QStringLiteral("DararedZeroExclude"), {"filial", "invoice"}, rows);
}

// The accounting catalog comes first and is closed by buh.reset() before the main catalog is
// created in the same folder; only this branch's entries and invoices are written.
void WriteBranch(const TDemoModel& m, const TDemoBranch& b, const QString& folder)
{
    ClearCatalogs(folder);
    auto buh = CreateCatalog(folder, kBuhCatalog, BuhSchemaSql());
    std::vector<TSqlParams> rows;
    for (const auto& p : m.AccountPairs)
        rows.push_back({{"IdDt", p.Dt}, {"AuDt", TextOrNull(p.AuDt)}, {"IdKt", p.Kt}, {"AuKt", TextOrNull(p.AuKt)}});
    Insert(*buh, QStringLiteral("tbSFProvNDS"), {"IdDt", "AuDt", "IdKt", "AuKt"}, rows);
    rows.clear();
    for (const auto& e : m.Entries) {
        if (e.Branch != b.Number) continue;
        rows.push_back({{"NSF", e.Nsf}, {"Summ", Money(e.Summ)}, {"DataDoc", DateOrNull(e.DataDoc)}, {"NumDoc", e.NumDoc},
                        {"numDocPart", e.NumDocPart}, {"NumBuhSpr", e.NumBuhSpr}, {"idPredpr", IntOrNull(e.IdPredpr)},
                        {"mes", DateOrNull(e.Mes)}, {"idSchetSubSchetDT", e.Dt}, {"PrizAUDT", TextOrNull(e.AuDt)},
                        {"idSchetSubSchetKT", e.Kt}, {"PrizAUKT", TextOrNull(e.AuKt)}, {"PrizRej", e.PrizRej}, {"Sv", e.Sv}});
    }
    Insert(*buh, QStringLiteral("tbSpravka"),
           {"NSF", "Summ", "DataDoc", "NumDoc", "numDocPart", "NumBuhSpr", "idPredpr", "mes", "idSchetSubSchetDT", "PrizAUDT",
            "idSchetSubSchetKT", "PrizAUKT", "PrizRej", "Sv"},
           rows);
    buh.reset();

    auto main = CreateCatalog(folder, kBranchCatalog, BranchSchemaSql());
    rows.clear();
    for (const auto& e : b.Enterprises)
        rows.push_back({{"idPredpr", e.LocalId}, {"unn", e.Unn}, {"dopUNN", IntOrNull(e.DopUnn)}, {"globalcode", TextOrNull(e.GlobalCode)},
                        {"namePredpr", e.Name}});
    Insert(*main, QStringLiteral("tbPredpr"), {"idPredpr", "unn", "dopUNN", "globalcode", "namePredpr"}, rows);
    Insert(*main, QStringLiteral("tbNastrPredpr"), {"idPredpr"}, {{{"idPredpr", 1}}});
    std::vector<TSqlParams> inv, his, doc;
    for (const auto& i : m.Invoices) {
        if (i.Branch != b.Number) continue;
        // idProvider repeats the sender, and the invoice column holds the referenced original,
        // which TextOrNull writes as NULL when there is none.
        inv.push_back({{"idSender", i.Sender}, {"compilingYear", i.Year}, {"number", (long long)i.Number}, {"idProvider", i.Sender},
                       {"invoice", TextOrNull(i.Original)}, {"documentType", i.DocumentType},
                       {"dateTransaction", DateOrNull(i.DateTransaction)}, {"sv", i.Sv}, {"totalVat", Money(i.Vat)},
                       {"totalCost", Money(i.Cost)}, {"totalCostVat", Money(i.CostVat)}});
        his.push_back({{"idSender", i.Sender}, {"compilingYear", i.Year}, {"number", (long long)i.Number}, {"invStatus", i.Status}});
        // An invoice without a document gets no documents row.
        if (i.HasDocument)
            doc.push_back({{"idSender", i.Sender}, {"compilingYear", i.Year}, {"number", (long long)i.Number}, {"docNumber", i.DocNumber},
                           {"docDate", DateOrNull(i.DocDate)}});
    }
    Insert(*main, QStringLiteral("invoices"),
           {"idSender", "compilingYear", "number", "idProvider", "invoice", "documentType", "dateTransaction", "sv", "totalVat",
            "totalCost", "totalCostVat"},
           inv);
    Insert(*main, QStringLiteral("history"), {"idSender", "compilingYear", "number", "invStatus"}, his);
    Insert(*main, QStringLiteral("documents"), {"idSender", "compilingYear", "number", "docNumber", "docDate"}, doc);
}

void WriteText(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw Exception(QStringLiteral("Cannot write '%1'").arg(path));
}

QString DateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
QJsonValue DateJson(const QDate& d) { return d.isValid() ? QJsonValue(DateText(d)) : QJsonValue(); }
QJsonValue TextJson(const QString& s) { return s.isEmpty() ? QJsonValue() : QJsonValue(s); }
// Money as text with three decimals, so no reader loses precision.
QString MoneyText(int64_t v)
{
    QString sign = v < 0 ? QStringLiteral("-") : QString();
    int64_t a = v < 0 ? -v : v;
    // The sign is handled separately so the fraction pads correctly: −1234567 gives "-1234.567",
    // and 5 gives "0.005".
    return sign + QString::number(a / 1000) + u'.' + Padded(a % 1000, 3);
}

}  // namespace

// The svod connection points at the summary folder, each branch name points at its folder, and
// SelfProv is written as 1 or 0; all paths are made absolute against root.
QString ConfigIniText(const TDemoModel& model, const QString& root)
{
    QDir r(root);
    QString out = QStringLiteral("[svodconnection]\nip=%1\nfilial=%2\n\n[objectsconnection]\n")
                      .arg(r.absoluteFilePath(SummaryFolderName()), model.Options.Filial);
    for (const auto& b : model.Branches) out += b.Name + u'=' + r.absoluteFilePath(b.Folder) + u'\n';
    out += QStringLiteral("\n[Settings]\nSelfProv=%1\n").arg(model.Options.SelfProv ? 1 : 0);
    return out;
}

// Mirrors the whole model, Kind labels included. Money is three-decimal text, and zero DopUnn and
// IdPredpr values, missing dates and empty text become null.
QJsonObject ManifestJson(const TDemoModel& m)
{
    QJsonObject o;
    o[QStringLiteral("seed")] = qint64(m.Options.Seed);
    o[QStringLiteral("size")] = m.Options.Size;
    o[QStringLiteral("firstDate")] = DateText(m.FirstDate);
    o[QStringLiteral("secondDate")] = DateText(m.SecondDate);
    o[QStringLiteral("orgUnn")] = m.OrgUnn;
    o[QStringLiteral("orgId")] = qint64(m.OrgId);
    o[QStringLiteral("filial")] = m.Options.Filial;
    o[QStringLiteral("selfProv")] = m.Options.SelfProv;
    QJsonArray ents;
    for (const auto& e : m.Enterprises)
        ents.append(QJsonObject{{"id", qint64(e.Id)}, {"shortName", e.ShortName}, {"idPlat", qint64(e.IdPlat)}, {"unn", e.Unn},
                                {"dopUnn", e.DopUnn ? QJsonValue(e.DopUnn) : QJsonValue()}, {"name", e.Name}});
    o[QStringLiteral("enterprises")] = ents;
    QJsonArray branches;
    for (const auto& b : m.Branches) {
        QJsonArray locals;
        for (const auto& e : b.Enterprises)
            locals.append(QJsonObject{{"localId", e.LocalId}, {"unn", e.Unn}, {"dopUnn", e.DopUnn ? QJsonValue(e.DopUnn) : QJsonValue()},
                                      {"globalCode", TextJson(e.GlobalCode)}, {"globalId", qint64(e.GlobalId)}, {"name", e.Name}});
        branches.append(QJsonObject{{"number", b.Number}, {"name", b.Name}, {"folder", b.Folder}, {"globalId", qint64(b.GlobalId)},
                                    {"enterprises", locals}});
    }
    o[QStringLiteral("branches")] = branches;
    QJsonArray pairs;
    for (const auto& p : m.AccountPairs)
        pairs.append(QJsonObject{{"dt", p.Dt}, {"auDt", TextJson(p.AuDt)}, {"kt", p.Kt}, {"auKt", TextJson(p.AuKt)}});
    o[QStringLiteral("accountPairs")] = pairs;
    QJsonArray invs;
    for (const auto& i : m.Invoices)
        invs.append(QJsonObject{{"branch", i.Branch}, {"sender", i.Sender}, {"year", i.Year}, {"number", qint64(i.Number)},
                                {"fullName", i.FullName}, {"documentType", i.DocumentType}, {"original", TextJson(i.Original)},
                                {"status", i.Status}, {"sv", i.Sv}, {"dateTransaction", DateJson(i.DateTransaction)},
                                {"docNumber", i.HasDocument ? QJsonValue(i.DocNumber) : QJsonValue()}, {"docDate", DateJson(i.DocDate)},
                                {"totalVat", MoneyText(i.Vat)}, {"totalCost", MoneyText(i.Cost)}, {"totalCostVat", MoneyText(i.CostVat)},
                                {"kind", i.Kind}});
    o[QStringLiteral("invoices")] = invs;
    QJsonArray ents2;
    for (const auto& e : m.Entries)
        ents2.append(QJsonObject{{"branch", e.Branch}, {"nsf", e.Nsf}, {"summ", MoneyText(e.Summ)}, {"dataDoc", DateJson(e.DataDoc)},
                                 {"numDoc", e.NumDoc}, {"numDocPart", e.NumDocPart}, {"numBuhSpr", e.NumBuhSpr},
                                 {"idPredpr", e.IdPredpr ? QJsonValue(e.IdPredpr) : QJsonValue()}, {"mes", DateJson(e.Mes)},
                                 {"dt", e.Dt}, {"auDt", TextJson(e.AuDt)}, {"kt", e.Kt}, {"auKt", TextJson(e.AuKt)},
                                 {"prizRej", e.PrizRej}, {"sv", e.Sv}, {"kind", e.Kind}});
    o[QStringLiteral("entries")] = ents2;
    QJsonArray sig;
    for (const auto& g : m.Signers)
        sig.append(QJsonObject{{"filial", g.Filial}, {"fio", g.Fio}, {"workbookSpelling", g.WorkbookSpelling}});
    o[QStringLiteral("signers")] = sig;
    QJsonArray zero;
    for (const auto& z : m.ZeroExcludes) zero.append(QJsonObject{{"filial", z.Filial}, {"invoice", z.Invoice}});
    o[QStringLiteral("zeroExcludes")] = zero;
    QJsonArray book;
    for (const auto& w : m.Workbook)
        book.append(QJsonObject{{"invoice", w.Invoice}, {"supplierUnn", w.SupplierUnn},
                                {"supplierBranch", w.SupplierBranch ? QJsonValue(w.SupplierBranch) : QJsonValue()},
                                {"supplierName", w.SupplierName}, {"dopUnn", w.DopUnn ? QJsonValue(w.DopUnn) : QJsonValue()},
                                {"recipient", w.Recipient}, {"signer", TextJson(w.Signer)},
                                {"dateTransaction", DateJson(w.DateTransaction)}, {"docNumber", TextJson(w.DocNumber)},
                                {"docDate", DateJson(w.DocDate)}, {"totalCost", MoneyText(w.Cost)}, {"vat", MoneyText(w.Vat)},
                                {"totalCostVat", MoneyText(w.CostVat)}, {"kind", w.Kind}});
    o[QStringLiteral("workbook")] = book;
    return o;
}

// The captions of the tax authority's workbook; the import finds its data below them.
const char* const kDeskAuditCaptions[kDeskAuditColumns] = {
    "Код страны поставщика", "УНН поставщика", "Код филиала поставщика", "Наименование поставщика",
    "Код страны получателя", "УНН получателя", "Код филиала получателя", "Наименование получателя",
    "Адрес получателя", "Код филиала (доп. УНН)", "Получатель (наименование)", "Статус", "Дата выставления",
    "ФИО подписавшего", "Номер ЭСЧФ", "Вид ЭСЧФ", "Номер исходного ЭСЧФ", "Дата исходного ЭСЧФ",
    "Дата аннулирования", "Дата совершения операции", "Договор", "Дата договора", "Код документа",
    "Вид документа", "Бланк", "Серия", "Номер бланка", "Дата бланка", "Код валюты", "Условия поставки",
    "Пункт погрузки", "Пункт разгрузки", "Перевозчик", "Номер накладной", "Дата накладной", "Примечание",
    "Признак", "Номер документа", "Дата документа", "Количество", "Стоимость без НДС", "Ставка НДС",
    "Сумма НДС", "Стоимость с НДС"};


// Writes a single sheet with the captions in row 1 and one row per TDemoWorkbookRow from row 2 on;
// columns are 1-based, and empty text and invalid dates are left out as blank cells.
void WriteDemoWorkbook(const TDemoModel& model, const QString& path)
{
    TXlsxWriter w(path);
    const int dateStyle = w.CustomFormatStyle(QStringLiteral("dd.mm.yyyy"));
    const int moneyStyle = w.BuiltinFormatStyle(4);
    w.BeginSheet(QStringLiteral("ЭСЧФ"));
    std::vector<TXlsxCell> cells;
    // The captions fill row 1 from column 1 to kDeskAuditColumns.
    for (int c = 0; c < kDeskAuditColumns; ++c) cells.push_back(TXlsxCell::MakeText(c + 1, QString::fromUtf8(kDeskAuditCaptions[c])));
    w.WriteRow(1, cells);
    int row = 2;
    for (const TDemoWorkbookRow& r : model.Workbook) {
        cells.clear();
        auto text = [&](int col, const QString& v) { if (!v.isEmpty()) cells.push_back(TXlsxCell::MakeText(col, v)); };
        auto date = [&](int col, const QDate& d) {
            if (d.isValid()) cells.push_back(TXlsxCell::MakeNumber(col, w.DateSerial(DateValue(d)), dateStyle));
        };
        // Thousandths to units in the money style: 1234560 becomes 1234.56.
        auto money = [&](int col, int64_t v) { cells.push_back(TXlsxCell::MakeNumber(col, double(v) / 1000.0, moneyStyle)); };
        text(1, QStringLiteral("112"));
        text(2, r.SupplierUnn);
        // The supplier's branch as four digits, so 3 becomes "0003"; 0 leaves the cell blank.
        text(3, r.SupplierBranch ? Padded(r.SupplierBranch, 4) : QString());
        text(4, r.SupplierName);
        text(5, QStringLiteral("112"));
        text(6, model.OrgUnn);
        text(8, QStringLiteral("Облпотребсоюз"));
        text(10, r.DopUnn ? QString::number(r.DopUnn) : QString());
        text(11, r.Recipient);
        text(12, QStringLiteral("Выставлен.Подписан получателем"));
        date(13, r.DateTransaction);
        text(14, r.Signer);
        text(15, r.Invoice);
        text(16, QStringLiteral("Исходный"));
        date(20, r.DateTransaction);
        text(38, r.DocNumber);
        date(39, r.DocDate);
        // The quantity column is 1 in every row.
        cells.push_back(TXlsxCell::MakeNumber(40, 1));
        money(41, r.Cost);
        // The VAT rate as a whole percent: VAT 246910 on a cost of 1234560 gives round(20.0) = 20,
        // and a zero cost gives 0.
        cells.push_back(TXlsxCell::MakeNumber(42, r.Cost ? std::round(double(r.Vat) * 100.0 / double(r.Cost)) : 0));
        money(43, r.Vat);
        money(44, r.CostVat);
        w.WriteRow(row++, cells);
    }
    w.EndSheet();
    w.Close();
}

// Writes everything under root in this order: summary, each branch folder, Config.ini,
// desk_audit.xlsx, then manifest.json. The first failure throws, and nothing after it is written.
void WriteDemoDatabases(const TDemoModel& model, const QString& root)
{
    QDir r(root);
    if (!r.exists() && !QDir().mkpath(root)) throw Exception(QStringLiteral("Cannot create the folder '%1'").arg(root));
    WriteSummary(model, r.absoluteFilePath(SummaryFolderName()));
    for (const auto& b : model.Branches) WriteBranch(model, b, r.absoluteFilePath(b.Folder));
    WriteText(r.absoluteFilePath(QStringLiteral("Config.ini")), ConfigIniText(model, root).toUtf8());
    WriteDemoWorkbook(model, r.absoluteFilePath(QStringLiteral("desk_audit.xlsx")));
    WriteText(r.absoluteFilePath(QStringLiteral("manifest.json")), QJsonDocument(ManifestJson(model)).toJson(QJsonDocument::Indented));
}

}  // namespace demo
