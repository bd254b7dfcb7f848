// The data module's form resource: read through the text-form reader, it holds the 38
// queries on their connections with their time-outs, cursors, parameters, placeholder
// lines and fields, and every statement runs on the demo catalogs.
#include "app/engine/DemoData.h"
#include "app/engine/uCompDM.h"
#include "platform/ado/SqlEngine.h"
#include "platform/rtl/DataModule.h"
#include "platform/rtl/Filer.h"
#include "support/TestData.h"
#include "support/QStringPrint.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// One component read back from the binary form: class and name, scalar properties as text, the SQL
// lines and the parameter collection kept apart, and nested components in the order the form lists
// them.
struct Comp {
    QString cls, name;
    std::map<QString, QString> props;   // scalar properties as text
    // Each element is one line of the SQL.Strings list, kept without its line break, so callers
    // can address lines by their distance from the end.
    QStringList sql;
    QStringList params;                 // parameter names in order
    // Every property of each parameter item, keyed first by the item's Name and then by property
    // name; a later item with the same Name replaces the earlier map while params keeps both
    // names.
    std::map<QString, std::map<QString, QString>> paramProps;
    std::vector<Comp> children;
};

// Turns the next value into text by its type tag: integers as decimal numbers, and identifiers
// plus the boolean and nil tags through ReadIdent, so a false flag reads back as "False". Strings
// come back as they are and sets as their member names joined by commas. Any other kind is skipped
// and reported as "?", which leaves the reader on the next property.
QString ReadScalar(TReader& r)
{
    switch (r.NextValue()) {
    case vaInt8: case vaInt16: case vaInt32: return QString::number(r.ReadInteger());
    case vaInt64: return QString::number(r.ReadInt64());
    case vaIdent: case vaFalse: case vaTrue: case vaNil: case vaNull: return r.ReadIdent();
    case vaString: case vaLString: case vaUTF8String: case vaWString: return r.ReadString();
    case vaSet: return r.ReadSet().join(u',');
    default: r.SkipValue(); return QStringLiteral("?");
    }
}

// Reads one component and, recursively, its children from the binary stream into c. The order it
// follows is prefix, class name, component name, a property list closed by an end marker, then a
// child list closed by another end marker. Each ReadListEnd consumes one of those markers, so
// dropping one would shift every later read.
void ReadComp(TReader& r, Comp& c)
{
    TFilerFlags flags;
    int pos = 0;
    // The prefix flags and child position are read only to get past them; neither is stored.
    r.ReadPrefix(flags, pos);
    c.cls = r.ReadStr();
    c.name = r.ReadStr();
    while (!r.EndOfList()) {
        const QString prop = r.ReadStr();
        // The SQL lines are a string list rather than a scalar, so they are read item by item; a
        // scalar read here would stop after the list marker.
        if (prop == QLatin1String("SQL.Strings")) {
            r.ReadListBegin();
            while (!r.EndOfList()) c.sql << r.ReadString();
            r.ReadListEnd();
        } else if (r.NextValue() == vaCollection) {
            // Steps past the collection's type tag so the loop below starts at the first item.
            r.ReadValue();
            while (!r.EndOfList()) {
                // An item may carry an order index before its property list; that index is read
                // and dropped.
                if (r.NextValue() != vaList) r.ReadInteger();
                r.ReadListBegin();
                std::map<QString, QString> item;
                while (!r.EndOfList()) {
                    QString n = r.ReadStr();
                    item[n] = ReadScalar(r);
                }
                r.ReadListEnd();
                // An item without a Name property is recorded under an empty name, because
                // operator[] inserts the missing key.
                c.params << item[QStringLiteral("Name")];
                c.paramProps[item[QStringLiteral("Name")]] = item;
            }
            r.ReadListEnd();
        } else
            c.props[prop] = ReadScalar(r);
    }
    r.ReadListEnd();
    // Children follow the property list's end marker and go through the same routine, so fields
    // nested in a query land in that query's children.
    while (!r.EndOfList()) {
        Comp child;
        ReadComp(r, child);
        c.children.push_back(child);
    }
    r.ReadListEnd();
}

// The resource as the program finds it by the module's class name.
const Comp& Form()
{
    // Built once, by whichever test calls Form first, and shared by every later test. EXPECT
    // failures inside do not stop the build, so a mismatch still yields a parsed tree.
    static Comp root = [] {
        // Registration has to come before the lookup; otherwise FindFormResource has nothing
        // registered under the class name.
        RegisterCompDMResource();
        QByteArray data;
        QString source;
        EXPECT_TRUE(FindFormResource(QStringLiteral("TCompDM"), data, source));
        // The registered bytes are compared with the form file on disk, so the tests check exactly
        // what the program loads, and the file cannot drift from it unnoticed.
        QFile f(TestDataDir() + QStringLiteral("/../../app/forms/TCompDM.form"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(data, f.readAll());
        // The text form is converted to the binary format because TReader reads binary values;
        // both streams are rewound after writing, since a write leaves the position at the end.
        TMemoryStream text, bin;
        text.WriteBuffer(data.constData(), data.size());
        text.SetPosition(0);
        ObjectTextToBinary(&text, &bin);
        bin.SetPosition(0);
        TReader r(&bin);
        // The signature has to be consumed before the root component's prefix can be read.
        r.ReadSignature();
        Comp c;
        ReadComp(r, c);
        return c;
    }();
    return root;
}

// Searches only the root's direct children and returns the first one with that name. A missing
// name records a test failure and yields a shared empty component, so the caller sees empty SQL,
// parameters and properties instead of a dangling reference.
const Comp& Child(const QString& name)
{
    for (const Comp& c : Form().children)
        if (c.name == name) return c;
    static Comp none;
    ADD_FAILURE() << "no component " << name.toStdString();
    return none;
}

// Expected settings of one query. A timeout of 30 is what the first test assumes when the form
// omits CommandTimeout, and isStatic stands for a CursorType of ctStatic.
struct QueryCase {
    const char* name;
    const char* connection;
    int timeout;
    bool isStatic;
    const char* params;   // names joined by ","
};

// Connection, time-out, cursor and parameters of every query, in the module's order.
const QueryCase kQueries[] = {
    {"CrInvProv", "ObjMDBConnection", 1200, false, ""},
    {"InsInvProvData", "ObjMDBConnection", 1500, true, "FirstDate,SecondDate,delSelfProv"},
    {"SelectInvProvData", "ObjMDBConnection", 1200, true, ""},
    {"SelectDuplicateProv", "ObjMDBConnection", 1200, true, ""},
    {"SelectSprProvObj", "ObjMDBConnection", 1200, true, "FirstDate,SecondDate,delSelfProv"},
    {"CrExcelTemp", "SvodMDBConnection", 120, true, ""},
    {"InsExcelTempQ", "SvodMDBConnection", 900, false,
     "idPredpr,namePredpr,invoicefullname,datetrans,status,recipientname,dopunn,signerfio,docnumber,docdate,ndsexcel,totalcostinv,totalcostvatinv,svplace"},
    {"CrSvodInv", "SvodMDBConnection", 120, false, ""},
    {"CrSvodDuples", "SvodMDBConnection", 120, false, ""},
    {"CrSprProv", "SvodMDBConnection", 120, false, ""},
    {"InsSvodInvQ", "SvodMDBConnection", 900, false,
     "idPredpr,invoicefullname,datetrans,status,docnumber,docdate,ndsspr,ndsinvoice,totalcostinv,totalcostvatinv,filial,svplace,numbuhspr,numdocpart"},
    {"InsSvodDuplesQ", "SvodMDBConnection", 900, false, "mes,numbuhdup,docnumberdup,docdatedup,sumdup,numbuhsv,invfullname,invtotalvat,namepredpr,dopUNN"},
    {"InsSprProvQ", "SvodMDBConnection", 900, false, "numbuhspr,mes,datadoc,numdoc,numdocpart,summ,globalcode,filial,NSF"},
    {"SelectSvodInv", "SvodMDBConnection", 1200, true, "FirstDate,SecondDate,isFilial"},
    {"SelectSvodDuplesFilial", "SvodMDBConnection", 900, true, ""},
    {"SelectSvodDuplesOblpo", "SvodMDBConnection", 900, true, ""},
    {"SelectSvodDuplesInvoiceNumbers", "SvodMDBConnection", 900, true, ""},
    {"SelectSprProvQ", "SvodMDBConnection", 900, true, "numdoc,numdocpart,datadoc,numbuhspr,globalcode,filial,invfullname"},
    {"ExcSumQ", "SvodMDBConnection", 120, false, ""},
    {"SprSumQ", "SvodMDBConnection", 120, false, ""},
    {"SelectTmpDararedInv", "SvodMDBConnection", 900, true, ""},
    {"SelectTmpDararedProv", "SvodMDBConnection", 900, true, "numdoc,numdocpart,datadoc,numbuhspr,globalcode,filial,invfullname"},
    {"InsTmpDararedInvQ", "SvodMDBConnection", 900, false,
     "idPredpr,invoicefullname,datetrans,status,recipientname,signerfio,namepredpr,docnumber,docdate,ndsexcel,ndsspr,ndsinvoice,totalcostinv,totalcostvatinv,filial,svplace,numbuhspr,numdocpart"},
    {"InsTmpDararedProvQ", "SvodMDBConnection", 30, false, "numbuhspr,mes,datadoc,numdoc,numdocpart,summ,globalcode,filial,NSF"},
    {"RewriteInsTmpDararedProv", "SvodMDBConnection", 900, false, ""},
    {"DelTmpDararedInvQ", "SvodMDBConnection", 900, false, ""},
    {"SelectDararedSingersQ", "SvodMDBConnection", 30, true, ""},
    {"InsertDararedSingersQ", "SvodMDBConnection", 30, false, "filial,fio"},
    {"UpdateDararedSingersQ", "SvodMDBConnection", 30, false, "filial,fio,idRecord"},
    {"DeleteDararedSingersQ", "SvodMDBConnection", 30, false, "idRecord"},
    {"SelectSignersByFilialQ", "SvodMDBConnection", 30, true, "filial"},
    {"CheckDararedSignersDuplesQ", "SvodMDBConnection", 30, true, "filial"},
    {"SelectZeroExcludeQ", "SvodMDBConnection", 30, true, ""},
    {"InsertZeroExcludeQ", "SvodMDBConnection", 30, false, "filial,invoice"},
    {"UpdateZeroExcludeQ", "SvodMDBConnection", 30, false, "filial,invoice,idRecord"},
    {"DeleteZeroExcludeQ", "SvodMDBConnection", 30, false, "idRecord"},
    {"SelectPlatPredpr", "SvodMDBConnection", 30, false, ""},
    {"SelectOblDopUnn", "SvodMDBConnection", 30, false, ""},
};

// Joins the lines with '\n', the same separator WithLine uses, so two statements built by these
// helpers differ only in a replaced line.
QString Sql(const char* name) { return Child(QLatin1String(name)).sql.join(u'\n'); }

// Returns the SQL with one line replaced, counted from the end: fromEnd 1 is the last line, so
// with five lines fromEnd 2 replaces index 3. It works on a copy, so the shared form tree keeps
// its placeholder lines for other tests. fromEnd has to lie between 1 and the line count.
QString WithLine(const char* name, int fromEnd, const QString& line)
{
    QStringList l = Child(QLatin1String(name)).sql;
    l[l.size() - fromEnd] = line;
    return l.join(u'\n');
}

}  // namespace

// Checks the root component, walks the 38 queries in form order against kQueries, and checks a few
// connection, filter and parameter attributes by hand.
TEST(CompDMForm, HoldsThe38QueriesWithTheirSettings)
{
    const Comp& f = Form();
    EXPECT_EQ(f.cls, QStringLiteral("TCompDM"));
    EXPECT_EQ(f.name, QStringLiteral("CompDM"));
    EXPECT_EQ(f.props.at(QStringLiteral("OnCreate")), QStringLiteral("DataModuleCreate"));
    QStringList queries;
    // Only TADOQuery children are collected; connections and data sources are also root children
    // and are skipped here.
    for (const Comp& c : f.children)
        if (c.cls == QLatin1String("TADOQuery")) queries << c.name;
    // The ASSERT stops the test before queries[i] could be indexed past a shorter list.
    ASSERT_EQ(queries.size(), 38);
    for (size_t i = 0; i < std::size(kQueries); ++i) {
        const QueryCase& k = kQueries[i];
        SCOPED_TRACE(k.name);
        // Position matters: the i-th query in the form has to be the i-th entry of kQueries.
        EXPECT_EQ(queries[int(i)], QLatin1String(k.name));
        const Comp& q = Child(QLatin1String(k.name));
        // at() throws on a missing property, and gtest reports that as a failure of this test.
        EXPECT_EQ(q.props.at(QStringLiteral("Connection")), QLatin1String(k.connection));
        const auto to = q.props.find(QStringLiteral("CommandTimeout"));
        // A query without CommandTimeout counts as 30, so an entry expecting 30 passes whether the
        // form stores 30 or leaves the property out.
        EXPECT_EQ(to == q.props.end() ? 30 : to->second.toInt(), k.timeout);
        // count() guards at(), so a query without CursorType compares as not static instead of
        // throwing.
        EXPECT_EQ(q.props.count(QStringLiteral("CursorType")) && q.props.at(QStringLiteral("CursorType")) == QLatin1String("ctStatic"),
                  k.isStatic);
        // Names are compared in collection order, so a reordered parameter list fails even when it
        // holds the same names.
        EXPECT_EQ(q.params.join(u','), QLatin1String(k.params));
        // every parameter of the text is declared
        if (q.name != QLatin1String("CheckDararedSignersDuplesQ")) {   // its parameter is not used by the text
            for (const QString& p : q.params) {
                // This is a substring test, so a longer name that begins with the parameter's name
                // in the text also satisfies it.
                EXPECT_TRUE(q.sql.join(u'\n').contains(u':' + p)) << p.toStdString();
            }
        }
    }
    const Comp& svod = Child(QStringLiteral("SvodMDBConnection"));
    // The expected "False" follows from ReadScalar turning the boolean tag into its identifier.
    EXPECT_EQ(svod.props.at(QStringLiteral("LoginPrompt")), QStringLiteral("False"));
    EXPECT_EQ(svod.props.at(QStringLiteral("Mode")), QStringLiteral("cmReadWrite"));
    EXPECT_EQ(Child(QStringLiteral("SelectSvodInv")).props.at(QStringLiteral("Filtered")), QStringLiteral("True"));
    // settings statements refuse NULL, the others accept it
    EXPECT_EQ(Child(QStringLiteral("InsertDararedSingersQ")).paramProps.at(QStringLiteral("fio")).count(QStringLiteral("Attributes")), 0u);
    EXPECT_EQ(Child(QStringLiteral("InsertDararedSingersQ")).paramProps.at(QStringLiteral("filial")).at(QStringLiteral("Attributes")),
              QStringLiteral("paSigned"));
    // contains is used because a set property comes back as its members joined by commas.
    EXPECT_TRUE(Child(QStringLiteral("InsSvodInvQ")).paramProps.at(QStringLiteral("docdate")).at(QStringLiteral("Attributes")).contains(
        QStringLiteral("paNullable")));
}

// Callers edit statements by swapping the line at a fixed distance from the end. These checks pin
// each placeholder to that position and pin text fragments the other tests rely on.
TEST(CompDMForm, PlaceholderLinesStandWhereTheCallersWriteThem)
{
    struct Case { const char* query; int fromEnd; const char* line; };
    const Case cases[] = {
        {"InsInvProvData", 2, "-- Условие для предприятия"},
        {"InsInvProvData", 1, "ORDER BY inv.Fullname"},
        {"SelectSprProvObj", 2, "-- Условие для предприятия"},
        {"SelectSprProvObj", 1, ""},
        {"SelectSvodInv", 3, "-- Условие филиала"},
        {"SelectSvodInv", 2, "-- Условие предприятия"},
        {"SelectSvodInv", 1, "ORDER BY namepredpr, invoicefullname"},
        {"ExcSumQ", 1, "-- Условие Филиал"},
        {"SelectTmpDararedInv", 1, "-- Условие предприятия"},
    };
    for (const Case& k : cases) {
        const QStringList& l = Child(QLatin1String(k.query)).sql;
        // Guards the index below, so a shorter statement stops the test instead of being read out
        // of range.
        ASSERT_GE(l.size(), k.fromEnd);
        EXPECT_EQ(l[l.size() - k.fromEnd], QString::fromUtf8(k.line)) << k.query;
    }
    // With exactly three lines, fromEnd 1 in WithLine is this statement's third line.
    EXPECT_EQ(Child(QStringLiteral("SelectTmpDararedInv")).sql.size(), 3);
    // the recurring fragments, character for character
    const QString cleaned = QStringLiteral(
        "substring(CASE WHEN RIGHT(spr.NumDoc,1) in ('.', ',')  THEN SUBSTRING(spr.NumDoc, 1, len(spr.NumDoc) - 1) ELSE spr.NumDoc END, "
        "patindex('%[^0]%', CASE WHEN RIGHT(spr.NumDoc,1) in ('.', ',') THEN SUBSTRING(spr.NumDoc, 1, len(spr.NumDoc) - 1) ELSE spr.NumDoc END), 50)");
    // The expression cuts one trailing '.' or ',' and then drops leading zeros, found through
    // patindex of the first non-zero character; CleanNumber applies the same rule in the branch
    // test. InsInvProvData has to hold it twice and SelectSprProvObj once.
    EXPECT_EQ(Sql("InsInvProvData").count(cleaned), 2);
    EXPECT_EQ(Sql("SelectSprProvObj").count(cleaned), 1);
    // Both branch statements have to take @unn and @dopUnn from the enterprise set in
    // tbNastrPredpr.
    const QString own = QStringLiteral("SELECT @unn=unn, @dopUnn=dopUNN FROM tbPredpr WHERE idPredpr=(SELECT idPredpr FROM tbNastrPredpr)");
    EXPECT_TRUE(Sql("InsInvProvData").contains(own));
    EXPECT_TRUE(Sql("SelectSprProvObj").contains(own));
    // A global code ending in '*' is written as NULL; ExpectedInvProv's code lambda renders the
    // same rule.
    EXPECT_TRUE(Sql("InsInvProvData").contains(QStringLiteral(
        "CASE WHEN RIGHT(ISNULL(spr.globalcode, inv.globalcode), 1) = '*' THEN NULL ELSE ISNULL(spr.globalcode, inv.globalcode) END")));
    // the widened column of the branch table
    EXPECT_TRUE(Child(QStringLiteral("CrInvProv")).sql.contains(QStringLiteral("docNumber VARCHAR(50),")));
}

// Checks persistent fields nested inside queries and the data sources that point at queries.
TEST(CompDMForm, PersistentFieldsAndDataSources)
{
    struct Case { const char* query; const char* field; const char* cls; const char* size; const char* label; bool readOnly; };
    const Case cases[] = {
        {"SelectSvodInv", "SelectSvodInvidPredpr", "TLargeintField", nullptr, nullptr, true},
        {"SelectSvodInv", "SelectSvodInvinvoicefullname", "TStringField", "25", "ЭСЧФ|Номер", true},
        {"SelectSvodInv", "SelectSvodInvndsexcel", "TBCDField", "3", nullptr, false},
        {"SelectSvodDuplesFilial", "SelectSvodDuplesFilialnumbuhdup", "TStringField", "10", "Справка|№ бух. спр.", false},
        {"SelectSvodDuplesInvoiceNumbers", "StringField1", "TStringField", "25", nullptr, false},
        {"SelectDuplicateProv", "SelectDuplicateProvnumBuhinv", "TStringField", "10", "ЭСЧФ|№ бух. спр", false},
        {"SelectTmpDararedInv", "SelectTmpDararedInvhide", "TBooleanField", nullptr, nullptr, false},
        {"SelectTmpDararedInv", "SelectTmpDararedInvidRecord", "TAutoIncField", nullptr, nullptr, true},
        {"SelectDararedSingersQ", "SelectDararedSingersQfio", "TStringField", "100", nullptr, true},
        {"SelectInvProvData", "SelectInvProvDataSvplace", "TStringField", "1", nullptr, true},
        {"SelectSprProvObj", "SelectSprProvObjglobalcode", "TStringField", "100", nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        const Comp* field = nullptr;
        // The loop does not stop at a match, so a repeated field name would resolve to the last
        // one.
        for (const Comp& c : Child(QLatin1String(k.query)).children)
            if (c.name == QLatin1String(k.field)) field = &c;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->cls, QLatin1String(k.cls));
        // Size and DisplayLabel are checked only where the case gives a value; nullptr leaves the
        // property unchecked.
        if (k.size) { EXPECT_EQ(field->props.at(QStringLiteral("Size")), QLatin1String(k.size)); }
        if (k.label) { EXPECT_EQ(field->props.at(QStringLiteral("DisplayLabel")), QString::fromUtf8(k.label)); }
        // Only the presence of ReadOnly counts here, not its value.
        EXPECT_EQ(field->props.count(QStringLiteral("ReadOnly")) > 0, k.readOnly);
    }
    // 10 and 18 are the complete field lists, so adding a field to either query changes these
    // counts.
    EXPECT_EQ(Child(QStringLiteral("SelectSvodDuplesFilial")).children.size(), 10u);
    EXPECT_EQ(Child(QStringLiteral("SelectSvodInv")).children.size(), 18u);
    EXPECT_TRUE(Child(QStringLiteral("SelectSignersByFilialQ")).children.empty());
    // Each pair is a data source name and the query its DataSet has to name.
    const char* sources[][2] = {{"SelectSvodDuplesDS", "SelectSvodDuplesFilial"}, {"SelectSvodDuplesOblpoDS", "SelectSvodDuplesOblpo"},
                                {"SelectSvodDuplesInvoiceNumbersDS", "SelectSvodDuplesInvoiceNumbers"}, {"SelectSprProvDS", "SelectSprProvQ"},
                                {"SelectTmpDararedProvDS", "SelectTmpDararedProv"}, {"SelectDararedSingersDS", "SelectDararedSingersQ"},
                                {"SelectZeroExcludeDS", "SelectZeroExcludeQ"}, {"SelectPlatPredprDS", "SelectPlatPredpr"}};
    for (auto& s : sources) EXPECT_EQ(Child(QLatin1String(s[0])).props.at(QStringLiteral("DataSet")), QLatin1String(s[1]));
    EXPECT_EQ(Child(QStringLiteral("SelectTmpDararedInvDSDEh")).props.at(QStringLiteral("KeyFields")), QStringLiteral("idRecord"));
}

// A document number is never cut: every column, parameter and field that carries one takes
// the 50 characters of the branch table.
TEST(CompDMForm, EveryDocumentNumberTakesFiftyCharacters)
{
    // Matches the whole parameter or field name, ignoring case, so "DocNumber" counts but a longer
    // name such as "numdocpart" does not.
    const QRegularExpression name(QStringLiteral("^(docnumber|docnumberdup|numdoc)$"), QRegularExpression::CaseInsensitiveOption);
    // Runs on a trimmed line and allows one leading quote; group 3 is the declared length, so
    // "docNumber VARCHAR(50)," yields "50".
    const QRegularExpression column(QStringLiteral("^'?(docnumber|docnumberdup|numdoc) (varchar|nvarchar)\\((\\d+)\\)"),
                                    QRegularExpression::CaseInsensitiveOption);
    // Counts every column, parameter and field checked; the lower bound of 20 keeps the test from
    // passing when the patterns stop matching anything.
    int seen = 0;
    for (const Comp& q : Form().children) {
        for (const QString& line : q.sql) {
            const auto m = column.match(line.trimmed());
            if (!m.hasMatch()) continue;
            ++seen;
            EXPECT_EQ(m.captured(3), QStringLiteral("50")) << q.name.toStdString() << ": " << line.toStdString();
        }
        for (const auto& [param, props] : q.paramProps) {
            if (!name.match(param).hasMatch()) continue;
            ++seen;
            // at() on a missing Size throws and fails the test.
            EXPECT_EQ(props.at(QStringLiteral("Size")), QStringLiteral("50")) << q.name.toStdString() << ": " << param.toStdString();
        }
        for (const Comp& f : q.children) {
            // Fields are matched by FieldName rather than component name, since component names
            // carry the query's prefix.
            const auto fieldName = f.props.find(QStringLiteral("FieldName"));
            if (fieldName == f.props.end() || !name.match(fieldName->second).hasMatch()) continue;
            ++seen;
            EXPECT_EQ(f.props.at(QStringLiteral("Size")), QStringLiteral("50")) << f.name.toStdString();
        }
    }
    EXPECT_GE(seen, 20);
}

// Every statement, as the form holds it, runs on the demo catalogs in a reconciliation's order.
TEST(CompDMForm, EveryStatementRunsOnTheDemoCatalogs)
{
    // The temporary directory removes the demo databases when the test ends.
    QTemporaryDir dir;
    demo::TDemoOptions o;
    o.Size = 5;
    demo::TDemoModel m = demo::BuildDemoModel(o);
    demo::WriteDemoDatabases(m, dir.path());
    // With delSelfProv false, entries of the organization's own enterprises are kept.
    const TSqlParams period = {{"FirstDate", "01.02.2024"}, {"SecondDate", "29.02.2024"}, {"delSelfProv", false}};
    const QString noEnterprise = QStringLiteral("-- Условие для предприятия");
    // One summary session receives the rows of every branch; the prepared inserts below are reused
    // for all branches.
    auto svod = TSqlSession::Connect(SvodConnectionString(QDir(dir.path()).absoluteFilePath(demo::SummaryFolderName())));
    // The tables are created before the prepared inserts that target them.
    svod->Execute(Sql("CrExcelTemp"));
    svod->Execute(Sql("CrSvodInv"));
    svod->Execute(Sql("CrSvodDuples"));
    svod->Execute(Sql("CrSprProv"));
    auto insInv = svod->Prepare(Sql("InsSvodInvQ"));
    auto insProv = svod->Prepare(Sql("InsSprProvQ"));
    auto insDup = svod->Prepare(Sql("InsSvodDuplesQ"));
    int64_t entries = 0;
    for (const auto& b : m.Branches) {
        SCOPED_TRACE(b.Name.toStdString());
        auto obj = TSqlSession::Connect(ObjConnectionString(QDir(dir.path()).absoluteFilePath(b.Folder)));
        // CrInvProv runs before InsInvProvData on the same branch session, because the insert
        // fills the table it creates.
        obj->Execute(Sql("CrInvProv"));
        // The placeholder line is written back unchanged, so the statement runs as the form holds
        // it, with no enterprise filter.
        obj->Execute(WithLine("InsInvProvData", 2, noEnterprise), period);
        // The last line is replaced by the placeholder comment line, which SQL ignores.
        auto prov = obj->Open(WithLine("SelectSprProvObj", 1, noEnterprise), period);
        std::vector<Variant> row;
        while (prov->Next(row)) {
            ++entries;
            // Row cells are taken by index, so these positions follow SelectSprProvObj's column
            // order; for example row[5] feeds numbuhspr and row[0] feeds summ.
            insProv->Execute({{"numbuhspr", row[5]}, {"numdoc", row[2]}, {"numdocpart", row[3]}, {"NSF", row[8]}, {"mes", row[4]},
                              {"datadoc", row[1]}, {"summ", row[0]}, {"globalcode", row[6]}, {"filial", row[7]}});
        }
        auto dups = obj->Open(Sql("SelectDuplicateProv"));
        int ndup = 0;
        while (dups->Next(row)) {
            ++ndup;
            insDup->Execute({{"mes", row[0]}, {"numbuhdup", row[1]}, {"docnumberdup", row[2]}, {"docdatedup", row[3]}, {"sumdup", row[4]},
                             {"numbuhsv", row[5]}, {"invfullname", row[6]}, {"invtotalvat", row[7]}, {"namepredpr", row[8]},
                             {"dopUNN", row[9]}});
        }
        EXPECT_GE(ndup, 1);   // the entry booked twice
        auto invs = obj->Open(Sql("SelectInvProvData"));
        // As above, the indices follow SelectInvProvData's column order; row[13] feeds idPredpr
        // and row[0] the invoice's full name.
        while (invs->Next(row))
            insInv->Execute({{"idPredpr", row[13]}, {"invoicefullname", row[0]}, {"datetrans", row[3]}, {"status", row[2]},
                             {"ndsspr", row[6]}, {"ndsinvoice", row[7]}, {"totalcostinv", row[8]}, {"totalcostvatinv", row[9]},
                             {"svplace", row[14]}, {"numbuhspr", row[11]}, {"numdocpart", row[15]}, {"docnumber", row[4]},
                             {"docdate", row[5]}, {"filial", row[10]}});
    }
    // the ledger entries that count: VAT pairs, not rejected, not sent, in the month
    int64_t expected = 0;
    // Each bool adds 0 or 1; entries with Dt 9001 are left out. The total must equal the rows
    // SelectSprProvObj returned across all branches.
    for (const auto& e : m.Entries)
        expected += e.PrizRej == 1 && e.Sv == 0 && e.Dt != 9001 && e.Mes == m.FirstDate;
    EXPECT_EQ(entries, expected);
    const TSqlParams compare = {{"FirstDate", "01.02.2024"}, {"SecondDate", "29.02.2024"}, {"isFilial", false}};
    // The branch placeholder becomes a comment line, so no branch filter applies; isFilial is
    // false.
    EXPECT_GT(svod->Open(WithLine("SelectSvodInv", 3, QStringLiteral("-- Условие филиал")), compare)->FetchAll().size(), 0u);
    for (const char* q : {"SelectSvodDuplesFilial", "SelectSvodDuplesOblpo", "SelectSvodDuplesInvoiceNumbers", "SprSumQ", "ExcSumQ",
                          "SelectDararedSingersQ", "SelectZeroExcludeQ", "SelectPlatPredpr", "SelectOblDopUnn", "SelectTmpDararedInv"}) {
        SCOPED_TRACE(q);
        // Each statement only has to run and return its rows without an error.
        EXPECT_NO_THROW(svod->Open(Sql(q))->FetchAll());
    }
    // SelectOblDopUnn returns one row per branch.
    EXPECT_EQ(svod->Open(Sql("SelectOblDopUnn"))->FetchAll().size(), m.Branches.size());
    EXPECT_EQ(svod->Open(Sql("SelectSvodDuplesOblpo"))->FetchAll().size(), 2u);   // the e-invoice of two branches
    // saving twice, as the save does (the unchecked rows deleted first), keeps one copy
    auto rows = svod->Open(WithLine("SelectSvodInv", 3, QStringLiteral("-- Условие филиал")), compare);
    auto result = rows->FetchAll();
    auto cols = rows->Columns();
    auto save = svod->Prepare(Sql("InsTmpDararedInvQ"));
    for (int pass = 0; pass < 2; ++pass)
        for (svod->Execute(Sql("DelTmpDararedInvQ")); const auto& r : result) {
            TSqlParams p;
            // Parameters are named after the result columns, so InsTmpDararedInvQ's parameter
            // names have to match SelectSvodInv's column names.
            for (size_t i = 0; i < cols.size(); ++i) p.push_back({cols[i].Name, r[i]});
            save->Execute(p);
        }
    EXPECT_EQ(svod->Open(QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv"))->FetchAll()[0][0].AsInt64(), int64_t(result.size()));
    svod->Execute(Sql("RewriteInsTmpDararedProv"));
    svod->Execute(Sql("DelTmpDararedInvQ"));
    // The settings statements insert, update and delete by idRecord 1; here each only has to
    // execute.
    svod->Execute(Sql("InsertDararedSingersQ"), {{"filial", 2}, {"fio", "Новиков"}});
    svod->Execute(Sql("UpdateDararedSingersQ"), {{"filial", 3}, {"fio", "Новиков"}, {"idRecord", 1}});
    svod->Execute(Sql("DeleteDararedSingersQ"), {{"idRecord", 1}});
    svod->Execute(Sql("InsertZeroExcludeQ"), {{"filial", 2}, {"invoice", "x"}});
    svod->Execute(Sql("UpdateZeroExcludeQ"), {{"filial", 3}, {"invoice", "y"}, {"idRecord", 1}});
    svod->Execute(Sql("DeleteZeroExcludeQ"), {{"idRecord", 1}});
    EXPECT_NO_THROW(svod->Open(Sql("SelectSignersByFilialQ"), {{"filial", 2}})->FetchAll());
    EXPECT_NO_THROW(svod->Open(Sql("CheckDararedSignersDuplesQ"), {{"filial", 0}})->FetchAll());
}

// ---- the branch statements against results worked out from the generator's facts

namespace {

// Applies the SQL's cleaning of a document number: one trailing '.' or ',' is cut, then leading
// zeros are dropped. "00078." gives "78", while "000" or "" gives a null QString, which
// ExpectedInvProv treats like a missing number.
QString CleanNumber(QString s)
{
    if (s.endsWith(u'.') || s.endsWith(u',')) s.chop(1);
    qsizetype i = 0;
    while (i < s.size() && s[i] == u'0') ++i;
    return i < s.size() ? s.mid(i) : QString();
}

// Inclusive at both ends; an invalid date is never in range.
bool InRange(const QDate& d, const QDate& a, const QDate& b) { return d.isValid() && d >= a && d <= b; }

// The rows of "#inv_prov" as "fullName|docNumber|sprSum in thousandths|globalcode", from the facts.
QStringList ExpectedInvProv(const demo::TDemoModel& m, const demo::TDemoBranch& b, bool delSelfProv, const QString& enterprise)
{
    // f and s bound the reporting month. Invoices are looked for in a window one month wider on
    // each side (wf to ws), while entries and unmatched invoices use f to s.
    const QDate f = m.FirstDate, s = m.SecondDate, wf = f.addMonths(-1), ws = s.addMonths(1);
    struct Inv { QString full, doc, code; QDate trans; };
    std::vector<Inv> invs;
    // Looks up an invoice of this branch by full name and returns null when there is none.
    auto find = [&](const QString& full) -> const demo::TDemoInvoice* {
        for (const auto& i : m.Invoices)
            if (i.Branch == b.Number && i.FullName == full) return &i;
        return nullptr;
    };
    for (const auto& i : m.Invoices) {
        // Only invoices of this branch with Sv set are candidates.
        if (i.Branch != b.Number || !i.Sv) continue;
        bool in = InRange(i.DateTransaction, wf, ws) || (i.HasDocument && InRange(i.DocDate, wf, ws));
        // Types 2 and 3 also count when their original invoice's dates fall in the window, types 1
        // and 4 use only their own dates, and every other type is excluded.
        if (i.DocumentType == 2 || i.DocumentType == 3) {
            const demo::TDemoInvoice* o = find(i.Original);
            if (o) in = in || InRange(o->DateTransaction, wf, ws) || (o->HasDocument && InRange(o->DocDate, wf, ws));
        } else if (i.DocumentType != 1 && i.DocumentType != 4)
            in = false;
        // An invoice without a document gets a null number, so the output falls back to the
        // certificate's number.
        if (in)
            invs.push_back({i.FullName, i.HasDocument ? CleanNumber(i.DocNumber) : QString(), b.Local(i.Sender)->GlobalCode,
                            i.DateTransaction});
    }
    // One certificate group: its NSF, cleaned number, enterprise code and the summed Summ of its
    // entries.
    struct Cert { QString nsf, num, code; int64_t sum = 0; };
    std::map<QString, Cert> certs;   // by the grouping columns
    for (const auto& e : m.Entries) {
        // An entry has to belong to the branch, have PrizRej 1 and Sv 0, and fall within f to s by
        // Mes.
        if (e.Branch != b.Number || e.PrizRej != 1 || e.Sv != 0 || !InRange(e.Mes, f, s)) continue;
        bool vat = false;
        // An entry counts only if some account pair has the same Dt and Kt and the same analytics,
        // ignoring case.
        for (const auto& p : m.AccountPairs)
            vat |= p.Dt == e.Dt && p.Kt == e.Kt && p.AuDt.compare(e.AuDt, Qt::CaseInsensitive) == 0
                   && p.AuKt.compare(e.AuKt, Qt::CaseInsensitive) == 0;
        if (!vat) continue;
        const demo::TDemoLocalEnterprise* pred = b.Local(e.IdPredpr);
        // With delSelfProv, an entry is dropped when its enterprise is unknown to the branch or
        // carries the organization's own UNN.
        if (delSelfProv && (!pred || pred->Unn == m.OrgUnn)) continue;
        QString part = e.NumDocPart;
        // The part number loses one trailing '.' or ',' but keeps its leading zeros, unlike
        // CleanNumber.
        if (part.endsWith(u'.') || part.endsWith(u',')) part.chop(1);
        // Entries with the same key add into one group: two entries of 20000 and 13000 with equal
        // NSF, date, number, part, account number and enterprise give one row with 33000.
        const QString key = QStringList{e.Nsf, e.DataDoc.toString(Qt::ISODate), CleanNumber(e.NumDoc), part, e.NumBuhSpr,
                                        QString::number(e.IdPredpr)}.join(u'|');
        Cert& c = certs[key];
        c.nsf = e.Nsf;
        c.num = CleanNumber(e.NumDoc);
        c.code = pred ? pred->GlobalCode : QString();
        c.sum += e.Summ;
    }
    // Empty codes and codes ending in '*' print as NULL, as the SQL's CASE writes them.
    auto code = [](const QString& c) { return c.isEmpty() || c.endsWith(u'*') ? QStringLiteral("NULL") : c; };
    // An empty enterprise selects every code.
    auto chosen = [&](const QString& c) { return enterprise.isEmpty() || c == enterprise; };
    QStringList out;
    std::set<QString> matched;
    for (const Inv& i : invs) {
        bool any = false;
        for (const auto& [k, c] : certs)
            if (c.nsf.mid(2, 25) == i.full) {
                any = true;
                matched.insert(k);
                // The certificate's enterprise code wins; the invoice's sender code is used only
                // when the certificate has none.
                QString g = c.code.isEmpty() ? i.code : c.code;
                if (chosen(g))
                    out << QStringList{i.full, i.doc.isNull() ? c.num : i.doc, QString::number(c.sum), code(g)}.join(u'|');
            }
        // An invoice that matched no certificate appears, with a NULL sum, only if its transaction
        // date lies in the month itself rather than the widened window.
        if (!any && InRange(i.trans, f, s) && chosen(i.code))
            out << QStringList{i.full, i.doc.isNull() ? QStringLiteral("NULL") : i.doc, QStringLiteral("NULL"), code(i.code)}.join(u'|');
    }
    // Certificates that no invoice matched appear with a NULL full name.
    for (const auto& [k, c] : certs)
        if (!matched.count(k) && chosen(c.code))
            out << QStringList{QStringLiteral("NULL"), c.num, QString::number(c.sum), code(c.code)}.join(u'|');
    // Sorting both sides makes the comparison independent of row order.
    out.sort();
    return out;
}

// Reads #inv_prov through the session that filled it, since a temporary table is visible only in
// its own session. sprSum is scaled by 1000 and cast to bigint so it compares with
// ExpectedInvProv's integer sums, and NULL cells print as "NULL" there too.
QStringList ActualInvProv(TSqlSession& obj)
{
    auto r = obj.Open(QStringLiteral("SELECT fullName, docNumber, CAST(sprSum*1000 AS bigint), globalcode FROM #inv_prov"));
    QStringList out;
    std::vector<Variant> row;
    while (r->Next(row)) {
        QStringList cells;
        for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : v.AsString());
        out << cells.join(u'|');
    }
    out.sort();
    return out;
}

}  // namespace

TEST(CompDMForm, BranchRowsMatchTheGeneratedFacts)
{
    // Two model sizes with their own seeds, 13 and 153, so a small and a large generated model are
    // both compared.
    for (int size : {10, 150}) {
        QTemporaryDir dir;
        demo::TDemoOptions o;
        o.Size = size;
        o.Seed = 3 + size;
        demo::TDemoModel m = demo::BuildDemoModel(o);
        demo::WriteDemoDatabases(m, dir.path());
        for (const auto& b : m.Branches) {
            auto obj = TSqlSession::Connect(ObjConnectionString(QDir(dir.path()).absoluteFilePath(b.Folder)));
            struct Run { bool self; QString enterprise; };
            // own-UNN entries left out; a chosen enterprise; a code ending in "*" never matches
            const Run runs[] = {{false, {}}, {true, {}}, {false, QString::number(m.Enterprises[1].Id)},
                                {false, b.Enterprises[4].GlobalCode.chopped(1)}};
            for (const Run& r : runs) {
                SCOPED_TRACE(QStringLiteral("size %1, %2, self %3, enterprise %4").arg(size).arg(b.Name).arg(r.self).arg(r.enterprise).toStdString());
                obj->Execute(Sql("CrInvProv"));
                // An empty enterprise keeps the placeholder; otherwise the line filters on the
                // same ISNULL(spr, inv) code that ExpectedInvProv's g takes.
                const QString line = r.enterprise.isEmpty()
                                         ? QStringLiteral("-- Условие для предприятия")
                                         : QStringLiteral("AND ISNULL(ISNULL(spr.globalcode, inv.globalcode),'')='%1'").arg(r.enterprise);
                obj->Execute(WithLine("InsInvProvData", 2, line),
                             {{"FirstDate", "01.02.2024"}, {"SecondDate", "29.02.2024"}, {"delSelfProv", r.self}});
                // The expectation is computed from the generator's facts rather than from SQL, so
                // a statement change that alters rows shows up here.
                const QStringList want = ExpectedInvProv(m, b, r.self, r.enterprise);
                EXPECT_EQ(ActualInvProv(*obj), want);
                if (!r.self && r.enterprise.isEmpty()) {
                    // a certificate without its e-invoice: number cleaned of zeros and the point
                    EXPECT_EQ(want.filter(QStringLiteral("NULL|78|3333000|")).size(), 1);
                    // the entry booked twice stands beside the e-invoice it repeats
                    EXPECT_GE(want.filter(QStringLiteral("|123|")).size(), 2);
                    // Requires more rows than half the model size; at size 150 that means at least
                    // 76 rows.
                    EXPECT_GT(want.size(), size / 2);
                }
                // When enterprise 4's code ends in '*', the filter names that code without its
                // '*', and no row may be selected.
                if (!r.enterprise.isEmpty() && b.Enterprises[4].GlobalCode.endsWith(u'*') && r.enterprise == b.Enterprises[4].GlobalCode.chopped(1)) {
                    EXPECT_TRUE(want.isEmpty());
                }
            }
        }
    }
}

// ---- the summary statements on hand-made rows

namespace {

// OLE date serial counted from 1899-12-30, so Day(1) is 45323 and Day(10) is 45332.
Variant Day(int d) { return Variant::FromDate(double(QDate(1899, 12, 30).daysTo(QDate(2024, 2, d)))); }
// Wraps whole units as a currency value, so Money(20) enters the tables as 20.
Variant Money(int units) { return Variant(Currency::FromInt(units)); }

// Runs sql with its parameters and returns each row as the chosen columns joined by '|', in cursor
// order; callers sort when order is not part of the check.
QStringList Rows(TSqlSession& s, const QString& sql, const TSqlParams& p, std::initializer_list<int> cols)
{
    auto r = s.Open(sql, p);
    QStringList out;
    std::vector<Variant> row;
    while (r->Next(row)) {
        QStringList cells;
        for (int c : cols) {
            const Variant& v = row[size_t(c)];
            // BCD values go through double, so 20 prints as "20" and matches the expected text;
            // varTypeMask strips flag bits before the type is compared.
            cells << (v.IsNull() ? QStringLiteral("NULL") : (v.VarType() & varTypeMask) == varFMTBcd ? QString::number(v.AsDouble()) : v.AsString());
        }
        out << cells.join(u'|');
    }
    return out;
}

}  // namespace

// With Size 0, no generated rows are written. Hand-made e-invoices and workbook lines go in, and
// each expectation below is worked out from them.
TEST(CompDMForm, SummaryStatementsOnHandMadeRows)
{
    QTemporaryDir dir;
    demo::TDemoOptions o;
    o.Size = 0;
    demo::TDemoModel m = demo::BuildDemoModel(o);
    demo::WriteDemoDatabases(m, dir.path());
    auto svod = TSqlSession::Connect(SvodConnectionString(QDir(dir.path()).absoluteFilePath(demo::SummaryFolderName())));
    for (const char* q : {"CrExcelTemp", "CrSvodInv", "CrSvodDuples", "CrSprProv"}) svod->Execute(Sql(q));
    const qint64 e1 = m.Enterprises[1].Id, e2 = m.Enterprises[2].Id, e4 = m.Enterprises[4].Id;
    // a and c are reported by two branches, z is on the zero-exclusion list, w comes only from the
    // workbook, and v names an enterprise id unknown to the model.
    const QString a = QStringLiteral("200000001-2024-0000000001"), c = QStringLiteral("200000004-2024-0000000002");
    const QString z = m.ZeroExcludes.front().Invoice;   // listed for branch 2
    const QString w = QStringLiteral("200000002-2024-0000000003"), v = QStringLiteral("999999999-2024-0000000004");
    // Every summary row shares its dates, numbers and totals; only the enterprise, invoice, the
    // two VAT values and the branch vary.
    auto svodInv = [&](qint64 pred, const QString& inv, Variant ndsspr, Variant ndsinv, int filial) {
        svod->Execute(Sql("InsSvodInvQ"), {{"idPredpr", pred}, {"invoicefullname", inv}, {"datetrans", Day(10)}, {"status", 5},
                                          {"docnumber", "123"}, {"docdate", Day(9)}, {"ndsspr", ndsspr}, {"ndsinvoice", ndsinv},
                                          {"totalcostinv", Money(100)}, {"totalcostvatinv", Money(120)}, {"filial", filial},
                                          {"svplace", "С"}, {"numbuhspr", "15"}, {"numdocpart", ""}});
    };
    auto excel = [&](qint64 pred, const QString& inv, const QString& signer, int nds, Variant dopunn) {
        svod->Execute(Sql("InsExcelTempQ"), {{"idPredpr", pred}, {"namePredpr", "Из книги"}, {"invoicefullname", inv}, {"datetrans", Day(10)},
                                            {"status", 5}, {"recipientname", "Облпо"}, {"dopunn", dopunn}, {"signerfio", signer},
                                            {"docnumber", "123"}, {"docdate", Day(9)}, {"ndsexcel", Money(nds)},
                                            {"totalcostinv", Money(100)}, {"totalcostvatinv", Money(120)}, {"svplace", "К"}});
    };
    svodInv(e1, a, Money(20), Money(20), 2);
    svodInv(e1, a, Money(20), Money(20), 3);
    svodInv(e4, c, Variant::Null(), Money(40), 2);   // reported twice, only one with a certificate
    svodInv(e4, c, Money(40), Money(40), 3);
    svodInv(e2, z, Money(10), Money(10), 2);
    excel(e1, a, QString(), 20, 2);
    excel(e2, z, QString(), 10, 2);
    const demo::TDemoSigner& sig3 = m.Signers[2];   // a signer of branch 3, spelt in other case in the workbook
    ASSERT_EQ(sig3.Filial, 3);
    excel(e2, w, sig3.WorkbookSpelling, 5, Variant::Null());
    // 9999 is not an enterprise id of the model, so the name shown comes from the workbook's
    // namePredpr.
    excel(9999, v, QString(), 7, 2);
    // the workbook table refuses a repeated e-invoice number
    EXPECT_THROW(excel(e1, a, QString(), 1, 2), ESqlError);

    // The refused insert adds nothing, so the workbook total below stays 20 + 10 + 5 + 7 = 42.
    const TSqlParams all = {{"FirstDate", "01.02.2024"}, {"SecondDate", "29.02.2024"}, {"isFilial", false}};
    const TSqlParams branchMode = {{"FirstDate", "01.02.2024"}, {"SecondDate", "29.02.2024"}, {"isFilial", true}};
    const QString s1 = m.Enterprise(e1)->Unn + QStringLiteral(" - ") + m.Enterprise(e1)->Name;
    const QString s2 = m.Enterprise(e2)->Unn + QStringLiteral(" - ") + m.Enterprise(e2)->Name;
    const QString s4 = m.Enterprise(e4)->Unn + QStringLiteral(" 3 - ") + m.Enterprise(e4)->Name;   // its own branch number shown
    // The branch placeholder becomes a comment line, so no branch filter applies.
    const QString plain = WithLine("SelectSvodInv", 3, QStringLiteral("-- Условие филиал"));
    // invoicefullname | namepredpr | ndsexcel | ndsspr | filial
    QStringList want = {a + u'|' + s1 + QStringLiteral("|20|20|2"), a + u'|' + s1 + QStringLiteral("|20|20|3"),
                        c + u'|' + s4 + QStringLiteral("|NULL|40|3"), z + u'|' + s2 + QStringLiteral("|0|10|2"),
                        w + u'|' + s2 + QStringLiteral("|5|NULL|3"), v + QStringLiteral("|Из книги|7|NULL|2")};
    // z's workbook VAT shows 0 because z is on the zero-exclusion list, and w lands on branch 3
    // through its signer.
    QStringList got = Rows(*svod, plain, all, {1, 6, 9, 10, 14});
    want.sort();
    got.sort();
    EXPECT_EQ(got, want);
    // branch mode: only branch 3, the zero-exclusion list not applied
    const QString branch3 = WithLine("SelectSvodInv", 3, SelectSvodInvFilialLine(QStringLiteral("3")));
    got = Rows(*svod, branch3, branchMode, {1, 9, 14});
    got.sort();
    EXPECT_EQ(got, (QStringList{a + QStringLiteral("|20|3"), w + QStringLiteral("|5|3"), c + QStringLiteral("|NULL|3")}));
    got = Rows(*svod, WithLine("SelectSvodInv", 3, SelectSvodInvFilialLine(QStringLiteral("2"))), branchMode, {1, 9});
    // In branch mode z keeps its workbook VAT of 10.
    EXPECT_TRUE(got.contains(z + QStringLiteral("|10")));
    // a chosen enterprise
    QStringList lines = Child(QStringLiteral("SelectSvodInv")).sql;
    lines[lines.size() - 3] = QStringLiteral("-- Условие филиал");
    // The enterprise condition replaces the line second from the end; ISNULL prefers the summary
    // row's enterprise over the workbook's.
    lines[lines.size() - 2] = QStringLiteral("AND ISNULL(inv.idPredpr, exc.idPredpr)='%1'").arg(e2);
    got = Rows(*svod, lines.join(u'\n'), all, {1});
    got.sort();
    EXPECT_EQ(got, (QStringList{w, z}));
    // totals: the workbook total ignores the zero-exclusion list; in branch mode the signer decides
    EXPECT_EQ(Rows(*svod, Sql("ExcSumQ"), {}, {0}), QStringList{QStringLiteral("42")});
    // The workbook VAT of a, z, w and v gives 20 + 10 + 5 + 7 = 42; for branch 3 only w's 5
    // counts.
    EXPECT_EQ(Rows(*svod, WithLine("ExcSumQ", 1, ExcSumFilialLine(QStringLiteral("3"))), {}, {0}), QStringList{QStringLiteral("5")});
    // No ledger rows exist yet, so the sum is NULL rather than 0.
    EXPECT_EQ(Rows(*svod, Sql("SprSumQ"), {}, {0}), QStringList{QStringLiteral("NULL")});
    // duplicate lists
    EXPECT_EQ(Rows(*svod, Sql("SelectSvodDuplesOblpo"), {}, {1, 11}), (QStringList{a + QStringLiteral("|2"), a + QStringLiteral("|3")}));
    // a and c each appear once for every branch that reported them.
    got = Rows(*svod, Sql("SelectSvodDuplesInvoiceNumbers"), {}, {1, 2});
    got.sort();
    EXPECT_EQ(got, (QStringList{a + QStringLiteral("|2"), a + QStringLiteral("|3"), c + QStringLiteral("|2"), c + QStringLiteral("|3")}));
    // ledger entries of a row: an empty part number matches, a NULL code only a row without one
    TSqlParams prov = {{"numbuhspr", "15"}, {"mes", Day(1)}, {"datadoc", Day(9)}, {"numdoc", "123"}, {"numdocpart", ""},
                       {"summ", Money(20)}, {"globalcode", "5001"}, {"filial", 2}, {"NSF", QStringLiteral("1-") + a}};
    svod->Execute(Sql("InsSprProvQ"), prov);
    // Index 6 is globalcode, so the second copy of the ledger row has no code.
    prov[6].Value = Variant::Null();
    svod->Execute(Sql("InsSprProvQ"), prov);
    TSqlParams detail = {{"numdoc", "123"}, {"numdocpart", ""}, {"datadoc", Day(9)}, {"numbuhspr", "15"}, {"globalcode", "5001"},
                         {"filial", 2}, {"invfullname", a}};
    // Code 5001 selects only the row that carries it.
    EXPECT_EQ(Rows(*svod, Sql("SelectSprProvQ"), detail, {5, 7}), (QStringList{QStringLiteral("5001|1-") + a}));
    TSqlParams noCode = detail;
    // Index 4 is globalcode; an empty code selects only the row whose code is NULL.
    noCode[4].Value = QString();
    EXPECT_EQ(Rows(*svod, Sql("SelectSprProvQ"), noCode, {5, 7}), (QStringList{QStringLiteral("NULL|1-") + a}));
    // The two ledger rows of 20 each sum to 40.
    EXPECT_EQ(Rows(*svod, Sql("SprSumQ"), {}, {0}), QStringList{QStringLiteral("40")});

    // saving (the unchecked rows deleted first): twice leaves one copy; a checked row survives the
    // delete and is not added again
    auto result = svod->Open(plain, all);
    auto rows = result->FetchAll();
    auto cols = result->Columns();
    // Follows the save's order: the delete of unchecked rows first, then every result row inserted
    // with parameters named after its columns.
    auto save = [&] {
        svod->Execute(Sql("DelTmpDararedInvQ"));
        for (const auto& r : rows) {
            TSqlParams p;
            for (size_t i = 0; i < cols.size(); ++i) p.push_back({cols[i].Name, r[i]});
            svod->Execute(Sql("InsTmpDararedInvQ"), p);
        }
    };
    auto count = [&] { return Rows(*svod, QStringLiteral("SELECT COUNT(*) FROM tmpDararedInv"), {}, {0}).join(u','); };
    save();
    save();
    EXPECT_EQ(count(), QString::number(rows.size()));
    // Marks w as hidden so that the delete spares it.
    svod->Execute(QStringLiteral("UPDATE tmpDararedInv SET hide=1 WHERE invoicefullname=:i"), {{"i", w}});
    svod->Execute(Sql("DelTmpDararedInvQ"));
    // Only the hidden row remains after the delete.
    EXPECT_EQ(count(), QStringLiteral("1"));
    save();
    // The save adds back every row except w, which is already there, so the count equals
    // rows.size() again.
    EXPECT_EQ(count(), QString::number(rows.size()));
    // Replaces the last line with a filter on e4; only c was reported for that enterprise.
    EXPECT_EQ(Rows(*svod, WithLine("SelectTmpDararedInv", 1, QStringLiteral("WHERE ISNULL(idPredpr,0)=%1").arg(e4)), {}, {2}), QStringList{c});
    svod->Execute(Sql("RewriteInsTmpDararedProv"));
    // After the rewrite, the saved ledger row for the detail parameters carries code 5001.
    EXPECT_EQ(Rows(*svod, Sql("SelectTmpDararedProv"), detail, {6}), QStringList{QStringLiteral("5001")});

    // settings lists
    EXPECT_EQ(Rows(*svod, Sql("SelectSignersByFilialQ"), {{"filial", 2}}, {0}), (QStringList{m.Signers[0].Fio, m.Signers[1].Fio}));
    // No duplicate is reported before the insert below.
    EXPECT_TRUE(Rows(*svod, Sql("CheckDararedSignersDuplesQ"), {{"filial", 0}}, {0}).isEmpty());
    // Adding branch 2's first signer under its workbook spelling for branch 3 must make the check
    // report exactly one row.
    svod->Execute(Sql("InsertDararedSingersQ"), {{"filial", 3}, {"fio", m.Signers[0].WorkbookSpelling}});
    EXPECT_EQ(Rows(*svod, Sql("CheckDararedSignersDuplesQ"), {{"filial", 0}}, {0}).size(), 1);
    // One row per branch, 2 and 3.
    EXPECT_EQ(Rows(*svod, Sql("SelectOblDopUnn"), {}, {0}), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    QStringList payers;
    for (const auto& e : m.Enterprises)
        if (e.Id == e.IdPlat) payers << e.ShortName;
    got = Rows(*svod, Sql("SelectPlatPredpr"), {}, {1});
    EXPECT_EQ(got.size(), payers.size());
    QStringList sorted = got;
    // The statement's rows must already be in case-insensitive name order.
    std::sort(sorted.begin(), sorted.end(), [](const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(got, sorted);
}
