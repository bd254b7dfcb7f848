// The demo database generator: deterministic models, catalogs that hold exactly the model,
// the engine's text and decimal semantics on them, Config.ini and the deployment scripts.
#include "app/engine/DemoData.h"
#include "platform/ado/SqlEngine.h"
#include "platform/rtl/IniFiles.h"
#include "platform/sheets/Workbook.h"
#include "support/TestData.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace demo;

namespace {

// Runs a query and returns the first column of its first row as text, so each check can compare a
// count or sum with QString::number of the value worked out from the model; an empty result gives
// "<no row>" and a SQL NULL gives "NULL", and neither can equal a number.
QString One(TSqlSession& s, const QString& sql, const TSqlParams& p = {})
{
    auto r = s.Open(sql, p);
    std::vector<Variant> row;
    if (!r->Next(row)) return QStringLiteral("<no row>");
    return row[0].IsNull() ? QStringLiteral("NULL") : row[0].AsString();
}

// Builds one model (seed 11, size 40, three branches) and writes its databases once for the whole
// suite. All TEST_F cases share these catalogs, so a test that adds rows must delete them again
// before it ends.
class DemoFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        TDemoOptions o;
        o.Seed = 11;
        o.Size = 40;
        o.Branches = 3;
        // The model is kept so that the tests compare the catalogs with the exact data that was
        // written into them.
        Model = new TDemoModel(BuildDemoModel(o));
        WriteDemoDatabases(*Model, Dir->path());
    }
    static void TearDownTestSuite()
    {
        // The model is freed before the temporary directory, which removes the written catalogs
        // when it is destroyed.
        delete Model;
        delete Dir;
    }
    static QTemporaryDir* Dir;
    static TDemoModel* Model;
    // Turns a folder name relative to the suite's directory into an absolute path and connects to
    // the named catalog in it.
    std::unique_ptr<TSqlSession> Open(const QString& folder, const QString& catalog)
    {
        return TSqlSession::Connect(DemoConnectionString(QDir(Dir->path()).absoluteFilePath(folder), catalog));
    }
};
QTemporaryDir* DemoFixture::Dir = nullptr;
TDemoModel* DemoFixture::Model = nullptr;

}  // namespace

// The manifest, serialised to JSON bytes, serves as a fingerprint of the model: two builds with
// seed 5 must give the same bytes, and seed 6 must give different ones.
TEST(DemoModel, SameOptionsGiveTheSameDataAndTheSeedChangesIt)
{
    TDemoOptions o;
    o.Seed = 5;
    auto a = QJsonDocument(ManifestJson(BuildDemoModel(o))).toJson();
    EXPECT_EQ(a, QJsonDocument(ManifestJson(BuildDemoModel(o))).toJson());
    o.Seed = 6;
    EXPECT_NE(a, QJsonDocument(ManifestJson(BuildDemoModel(o))).toJson());
}

TEST(DemoModel, EveryBranchHasTheSpecialCases)
{
    TDemoOptions o;
    // Size 0 proves that the special cases are added to each branch whatever the size, not drawn
    // at random from the ordinary data.
    o.Size = 0;
    o.Branches = 3;
    TDemoModel m = BuildDemoModel(o);
    ASSERT_EQ(m.Branches.size(), 3u);
    const QStringList invoiceKinds = {"matched", "no certificate", "correction", "additional", "type 4 before the period",
                                      "not sent", "star code", "own UNN"};
    const QStringList entryKinds = {"matched", "rejected", "sv", "not a VAT pair", "other month", "correction", "star code",
                                    "own UNN", "no e-invoice", "duplicate entry"};
    for (const auto& b : m.Branches) {
        SCOPED_TRACE(b.Name.toStdString());
        std::set<QString> inv, ent;
        // The kinds are collected into sets, so only their presence is checked and repeated kinds
        // do not matter.
        for (const auto& i : m.Invoices)
            if (i.Branch == b.Number) inv.insert(i.Kind);
        for (const auto& e : m.Entries)
            if (e.Branch == b.Number) ent.insert(e.Kind);
        for (const QString& k : invoiceKinds) EXPECT_TRUE(inv.count(k)) << k.toStdString();
        for (const QString& k : entryKinds) EXPECT_TRUE(ent.count(k)) << k.toStdString();
        // the branch shares the head body's UNN; a supplier code ends in "*"
        EXPECT_EQ(b.Local(1)->Unn, m.OrgUnn);
        bool star = false;
        // The flag is ORed over every enterprise of the branch, so one code ending in '*' is
        // enough.
        for (const auto& e : b.Enterprises) star |= e.GlobalCode.endsWith(u'*');
        EXPECT_TRUE(star);
    }
    // e-invoice numbers are 25 characters; corrections refer to an e-invoice of the same branch and sender
    for (const auto& i : m.Invoices) {
        EXPECT_EQ(i.FullName.size(), 25) << i.FullName.toStdString();
        if (i.DocumentType == 2 || i.DocumentType == 3) {
            bool found = false;
            // Searches every invoice for one whose FullName equals this invoice's Original and
            // which has the same branch and sender.
            for (const auto& o2 : m.Invoices)
                found |= o2.FullName == i.Original && o2.Branch == i.Branch && o2.Sender == i.Sender;
            EXPECT_TRUE(found) << i.FullName.toStdString();
        }
    }
    // one e-invoice is reported by two branches
    std::map<QString, std::set<int>> where;
    // Maps each e-invoice number to the set of branches that hold it. Exactly two numbers may map
    // to more than one branch.
    for (const auto& i : m.Invoices) where[i.FullName].insert(i.Branch);
    int inTwo = 0;
    for (const auto& [k, v] : where) inTwo += v.size() > 1;
    EXPECT_EQ(inTwo, 2);
}

TEST(DemoModel, OrdinaryInvoicesCoverEveryStatusAndUntidyNumbers)
{
    TDemoOptions o;
    // 300 ordinary invoices in a single branch are enough for statuses 0 to 9 all to appear, and
    // for at least one status above 9.
    o.Size = 300;
    o.Branches = 1;
    TDemoModel m = BuildDemoModel(o);
    std::set<int> statuses;
    for (const auto& i : m.Invoices) statuses.insert(i.Status);
    for (int s = 0; s <= 9; ++s) EXPECT_TRUE(statuses.count(s)) << s;
    EXPECT_TRUE(*statuses.rbegin() > 9);
    int zeros = 0, point = 0, comma = 0, nullSub = 0, otherCase = 0;
    for (const auto& e : m.Entries) {
        // An entry counts once for each account pair with the same Dt and Kt whose AuDt equals the
        // entry's AuDt except for letter case. An empty AuDt is left out, so entries without a
        // sub-account do not count.
        for (const auto& p : m.AccountPairs)
            otherCase += p.Dt == e.Dt && p.Kt == e.Kt && !e.AuDt.isEmpty() && e.AuDt != p.AuDt
                         && e.AuDt.compare(p.AuDt, Qt::CaseInsensitive) == 0;
        // Each test adds 0 or 1: the document number has a leading zero, a trailing point, or a
        // trailing comma. nullSub counts entries whose two sub-account marks are both empty.
        zeros += e.NumDoc.startsWith(u'0');
        point += e.NumDoc.endsWith(u'.');
        comma += e.NumDoc.endsWith(u',');
        nullSub += e.AuDt.isEmpty() && e.AuKt.isEmpty();
    }
    EXPECT_GT(zeros, 0);
    EXPECT_GT(point, 0);
    EXPECT_GT(comma, 0);
    EXPECT_GT(nullSub, 0);
    EXPECT_GT(otherCase, 0);   // a sub-account mark typed in the other letter case
}

TEST(DemoModel, BadOptionsAreRefused)
{
    TDemoOptions o;
    o.Branches = 0;
    EXPECT_THROW(BuildDemoModel(o), Exception);
    // Branches is set back to 1, so the second throw can only come from the negative size.
    o.Branches = 1;
    o.Size = -1;
    EXPECT_THROW(BuildDemoModel(o), Exception);
}

TEST_F(DemoFixture, CatalogsHoldTheModelRowForRow)
{
    for (const auto& b : Model->Branches) {
        SCOPED_TRACE(b.Name.toStdString());
        int invoices = 0, docs = 0, entries = 0;
        // Vat and Summ are integer thousandths, so SUM(...)*1000 cast to bigint must equal their
        // integer sum exactly. For example, 1.234 and 2.5 give 1234 + 2500 = 3734.
        int64_t vat = 0, summ = 0;
        for (const auto& i : Model->Invoices)
            if (i.Branch == b.Number) { ++invoices; docs += i.HasDocument; vat += i.Vat; }
        for (const auto& e : Model->Entries)
            if (e.Branch == b.Number) { ++entries; summ += e.Summ; }
        auto main = Open(b.Folder, QStringLiteral("MainDataBase"));
        EXPECT_EQ(One(*main, QStringLiteral("SELECT COUNT(*) FROM invoices")), QString::number(invoices));
        // history has one row per invoice, while documents counts only the invoices with
        // HasDocument set.
        EXPECT_EQ(One(*main, QStringLiteral("SELECT COUNT(*) FROM history")), QString::number(invoices));
        EXPECT_EQ(One(*main, QStringLiteral("SELECT COUNT(*) FROM documents")), QString::number(docs));
        // exact decimals: the sum of thousands of amounts loses nothing
        EXPECT_EQ(One(*main, QStringLiteral("SELECT CAST(SUM(totalVat)*1000 AS bigint) FROM invoices")), QString::number(vat));
        // The branch's buh catalog is reached from the MainDataBase session through a three-part
        // name.
        EXPECT_EQ(One(*main, QStringLiteral("SELECT CAST(SUM(Summ)*1000 AS bigint) FROM buh.dbo.tbSpravka")), QString::number(summ));
        EXPECT_EQ(One(*main, QStringLiteral("SELECT COUNT(*) FROM buh.dbo.tbSpravka")), QString::number(entries));
        EXPECT_EQ(One(*main, QStringLiteral("SELECT unn FROM tbPredpr WHERE idPredpr=(SELECT idPredpr FROM tbNastrPredpr)")),
                  Model->OrgUnn);
    }
    auto svod = Open(SummaryFolderName(), QStringLiteral("maindatabase"));
    // The summary's tables must hold as many rows as the model's enterprises, signers and zero
    // exclusions.
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT COUNT(*) FROM tbPredpr")), QString::number(Model->Enterprises.size()));
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT COUNT(*) FROM DararedSigners")), QString::number(Model->Signers.size()));
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT COUNT(*) FROM DararedZeroExclude")), QString::number(Model->ZeroExcludes.size()));
    // the branches are the enterprises with the head body's UNN
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT COUNT(*) FROM tbPredpr WHERE UNN=(SELECT UNN FROM tbPredpr WHERE idPredpr="
                                        "(SELECT idPredpr FROM tbNastrPredpr)) AND idPredpr<>(SELECT idPredpr FROM tbNastrPredpr)")),
              QStringLiteral("3"));
}

TEST_F(DemoFixture, TextComparesWithoutCaseAndSignersKeepTheirUniqueKey)
{
    auto svod = Open(SummaryFolderName(), QStringLiteral("maindatabase"));
    // The check depends on the first signer's workbook spelling differing from its Fio; the ASSERT
    // stops the test if it does not.
    const TDemoSigner& g = Model->Signers.front();
    ASSERT_NE(g.Fio, g.WorkbookSpelling);
    // The lookup uses the workbook spelling plus a trailing space and must still find the signer's
    // branch, so the comparison ignores both letter case and trailing spaces.
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT filial FROM DararedSigners WHERE fio=:fio"), {{"fio", g.WorkbookSpelling + u' '}}),
              QString::number(g.Filial));
    try {
        // Inserting the case variant under the same branch must fail with a "duplicate key" error,
        // so the unique key over branch and name compares names without case.
        svod->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (:filial, :fio)"),
                      {{"filial", g.Filial}, {"fio", g.WorkbookSpelling}});
        ADD_FAILURE() << "a case variant under the same branch was accepted";
    } catch (const ESqlError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("duplicate key"))) << e.Message().toStdString();
    }
    // the same name under another branch is allowed
    svod->Execute(QStringLiteral("INSERT INTO DararedSigners(filial, fio) VALUES (:filial, :fio)"), {{"filial", 99}, {"fio", g.Fio}});
    // Branch 99 exists only for this check, and its row is removed because the catalogs are shared
    // with later tests.
    svod->Execute(QStringLiteral("DELETE FROM DararedSigners WHERE filial=99"));
    // a saved row inserted without its check mark reads as unchecked
    svod->Execute(QStringLiteral("INSERT INTO tmpDararedInv(invoicefullname) VALUES ('x')"));
    // The row was inserted without a hide value, and it must read back as 0.
    EXPECT_EQ(One(*svod, QStringLiteral("SELECT CAST(hide AS int) FROM tmpDararedInv")), QStringLiteral("0"));
    svod->Execute(QStringLiteral("DELETE FROM tmpDararedInv"));
}

TEST_F(DemoFixture, ConfigIniNamesTheFoldersInBranchOrder)
{
    TIniFile ini(QDir(Dir->path()).absoluteFilePath(QStringLiteral("Config.ini")));
    // The ip key of svodconnection must name a folder that holds maindatabase.sqlite.
    QString ip = ini.ReadString(QStringLiteral("svodconnection"), QStringLiteral("ip"), QString());
    EXPECT_TRUE(QDir(ip).exists(QStringLiteral("maindatabase.sqlite"))) << ip.toStdString();
    // The default "?" tells a missing key apart from an empty filial value; the value must be
    // present and empty.
    EXPECT_EQ(ini.ReadString(QStringLiteral("svodconnection"), QStringLiteral("filial"), QStringLiteral("?")), QString());
    TStringList lines;
    // Each line of objectsconnection is name=folder. They must follow the model's branch order,
    // and each folder must hold buh.sqlite.
    ini.ReadSectionValues(QStringLiteral("objectsconnection"), &lines);
    ASSERT_EQ(lines.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const TDemoBranch& b = Model->Branches[size_t(i)];
        EXPECT_EQ(lines.Names(i), b.Name);
        EXPECT_TRUE(QDir(lines.ValueFromIndex(i)).exists(QStringLiteral("buh.sqlite")));
    }
    // The default is true, so the test passes only if SelfProv is written and reads false.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Settings"), QStringLiteral("SelfProv"), true));
}

TEST_F(DemoFixture, WritingAgainReplacesTheCatalogs)
{
    QTemporaryDir dir;
    TDemoOptions o;
    o.Size = 3;
    o.Branches = 1;
    // A smaller model is written first and then a larger one into the same folder. Rows left over
    // from the first write would make the count for branch 2 in folder filial2 differ from the
    // second model's count.
    WriteDemoDatabases(BuildDemoModel(o), dir.path());
    o.Size = 5;
    TDemoModel m = BuildDemoModel(o);
    WriteDemoDatabases(m, dir.path());
    int n = 0;
    for (const auto& i : m.Invoices) n += i.Branch == 2;
    auto main = TSqlSession::Connect(DemoConnectionString(QDir(dir.path()).absoluteFilePath(QStringLiteral("filial2")),
                                                          QStringLiteral("MainDataBase")));
    EXPECT_EQ(One(*main, QStringLiteral("SELECT COUNT(*) FROM invoices")), QString::number(n));
}

// The committed deployment scripts are the generator's, and run on the embedded engine too.
TEST(DeploymentScripts, AreUpToDateAndCreateTheSameTables)
{
    // The committed scripts live under tools/sql, reached from the test data directory.
    const QString dir = TestDataDir() + QStringLiteral("/../../tools/sql/");
    struct Case { const char* file; const char* catalog; QString schema; };
    const Case cases[] = {{"summary_maindatabase.sql", "maindatabase", SummarySchemaSql()},
                          {"branch_MainDataBase.sql", "MainDataBase", BranchSchemaSql()},
                          {"branch_buh.sql", "buh", BuhSchemaSql()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(dir + QLatin1String(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // The committed script must equal the generator's DeploymentScript output for its catalog
        // character for character.
        EXPECT_EQ(text, DeploymentScript(QLatin1String(c.catalog)));
        QString body;
        // Drops the lines the embedded engine is not given: GO separators, USE, the IF DB_ID guard
        // with its indented CREATE DATABASE, and comment lines. The rest runs as one batch.
        for (const QString& line : text.split(u'\n'))
            if (line != QLatin1String("GO") && !line.startsWith(QLatin1String("USE ")) && !line.startsWith(QLatin1String("IF DB_ID"))
                && !line.startsWith(QLatin1String("  CREATE DATABASE")) && !line.startsWith(QLatin1String("--")))
                body += line + u'\n';
        // Two separate temporary folders keep the script's tables and the schema's tables in
        // different catalogs.
        QTemporaryDir a, b;
        auto sa = TSqlSession::Connect(DemoConnectionString(a.path(), QLatin1String(c.catalog), true));
        sa->Execute(body);
        auto sb = TSqlSession::Connect(DemoConnectionString(b.path(), QLatin1String(c.catalog), true));
        sb->Execute(c.schema);
        for (const QString& t : c.schema.split(u'\n')) {
            if (!t.startsWith(QLatin1String("CREATE TABLE "))) continue;
            // mid(13) skips "CREATE TABLE " and section keeps the text up to the first space, so
            // "CREATE TABLE invoices (" yields "invoices". Only tables named in the generator's
            // schema are compared.
            QString table = t.mid(13).section(u' ', 0, 0);
            auto ra = sa->Open(QStringLiteral("SELECT * FROM ") + table), rb = sb->Open(QStringLiteral("SELECT * FROM ") + table);
            // Columns are compared by position, by name and by SQL type name; their metadata is
            // read from the freshly created tables without fetching any rows.
            ASSERT_EQ(ra->Columns().size(), rb->Columns().size());
            for (size_t i = 0; i < ra->Columns().size(); ++i) {
                EXPECT_EQ(ra->Columns()[i].Name, rb->Columns()[i].Name);
                EXPECT_EQ(ra->Columns()[i].TypeInfo().SqlName(), rb->Columns()[i].TypeInfo().SqlName());
            }
        }
    }
}

// The desk-audit workbook holds the period's e-invoices as the import reads them.
TEST_F(DemoFixture, TheWorkbookListsThePeriodsInvoices)
{
    TExcelApplication excel;
    excel.Workbooks().Open(QDir(Dir->path()).absoluteFilePath(QStringLiteral("desk_audit.xlsx")));
    TVariantMatrix v = excel.Workbooks(1).Worksheets(1).UsedRange().Value();
    // The used range is indexed from 1, with one header row followed by one row per model workbook
    // row, in the model's order.
    ASSERT_EQ(v.RowCount(), int(Model->Workbook.size()) + 1);
    EXPECT_EQ(v(1, 1).AsString(), QStringLiteral("Код страны поставщика"));
    int unknown = 0, spelled = 0, bySigner = 0;
    std::set<QString> numbers;
    for (int r = 2; r <= v.RowCount(); ++r) {
        const TDemoWorkbookRow& w = Model->Workbook[size_t(r - 2)];
        SCOPED_TRACE(w.Invoice.toStdString());
        EXPECT_EQ(v(r, 15).AsString(), w.Invoice);
        // insert().second is false when the number was already seen.
        EXPECT_TRUE(numbers.insert(w.Invoice).second);   // each e-invoice once: the import's key
        EXPECT_EQ(v(r, 2).AsString(), w.SupplierUnn);
        // The variant type of column 20, masked, must be a date, not text.
        EXPECT_EQ((v(r, 20).VarType() & varTypeMask), varDate);
        // The model's thousandths become the cell's decimal value, so 1234 must read as 1.234.
        EXPECT_NEAR(v(r, 43).AsDouble(), double(w.Vat) / 1000.0, 1e-9);
        // the global code the import builds from columns 2 and 3 names an enterprise of the summary
        const QString code = v(r, 2).AsString() + (v(r, 3).IsEmpty() ? QStringLiteral("0000") : v(r, 3).AsString());
        EXPECT_NE(Model->Enterprise(code.toLongLong()), nullptr) << code.toStdString();
        unknown += w.Kind == QLatin1String("unknown to the branches");
        // Counts the rows that carry a signer name but have DopUnn 0.
        bySigner += !w.Signer.isEmpty() && w.DopUnn == 0;
        // A row counts once for each signer whose workbook spelling it matches exactly.
        for (const auto& g : Model->Signers) spelled += w.Signer == g.WorkbookSpelling;
        if (w.Kind == QLatin1String("branch invoice")) {
            bool known = false;
            // A branch invoice row must match a model invoice whose transaction date lies between
            // FirstDate and SecondDate, both included.
            for (const auto& i : Model->Invoices)
                known |= i.FullName == w.Invoice && i.DateTransaction >= Model->FirstDate && i.DateTransaction <= Model->SecondDate;
            EXPECT_TRUE(known);
        }
    }
    EXPECT_GE(unknown, 2);
    EXPECT_GT(bySigner, 0);   // the branch known only by the signer's name
    EXPECT_GT(spelled, 0);    // in other letter case than the signer list
}
