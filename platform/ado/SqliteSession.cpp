// The embedded engine: a folder of SQLite files, one per catalog, run with SQL Server
// semantics through the translator and the registered functions.
#include "SqliteFunctions.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Threads.h"
#include "platform/rtl/WaitGiveUp.h"

#include <optional>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace sqlimpl {

namespace {

// SQLite counts every allocation under one process-wide lock unless told not to; nothing here
// reads those counts. Must run before the library initialises, hence at start-up.
const int g_noMemStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// How one parameter of a compiled statement is bound, worked out at its first binding: the
// names stay as they are for the statement's life, so a run looks nothing up by text.
struct BindSlot {
    enum Kind { None, Var, Named, Positional } kind = None;
    QString name;                           // variable: lower-cased with "@"; parameter: without ":"
    size_t index = 0;                       // positional number, or where the named one stood last
    QString given;                          // the caller's name found there last (held: the same text is the same name)
    const ParamTarget* target = nullptr;    // conversion to the column it goes to
    QByteArray bytes;                       // the text or decimal bound last, reused (see bind)
    // bytes hold the canonical text of this date-time (copied rows repeat their dates)
    bool dateKnown = false;
    double date = 0;
};
using BindPlan = std::vector<BindSlot>;     // by parameter number - 1

struct Node {
    const Step* step = nullptr;
    Translation tr;
    int ver = -1;
    std::vector<sqlite3_stmt*> stmts;
    std::vector<sqlite3_stmt*> pre;   // fill the statement's work tables (Translation::refresh)
    std::vector<std::pair<sqlite3_stmt*, BindPlan>> plans;   // of the statements above
    std::vector<Node> thenN, elseN;
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node(Node&& o) noexcept { *this = std::move(o); }
    Node& operator=(Node&& o) noexcept
    {
        step = o.step; tr = std::move(o.tr); ver = o.ver; stmts = std::move(o.stmts); pre = std::move(o.pre);
        plans = std::move(o.plans);
        thenN = std::move(o.thenN); elseN = std::move(o.elseN);
        o.stmts.clear();
        o.pre.clear();
        return *this;
    }
    ~Node() { finalize(); }
    void finalize()
    {
        for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
        stmts.clear();
        for (sqlite3_stmt* s : pre) sqlite3_finalize(s);
        pre.clear();
        plans.clear();
    }
    BindPlan* plan(sqlite3_stmt* st)
    {
        for (auto& [k, p] : plans)
            if (k == st) return &p;
        return nullptr;
    }
};

struct Program {
    std::vector<Token> toks;
    std::vector<Step> steps;
    std::vector<Node> nodes;
};

void build(const std::vector<Step>& steps, std::vector<Node>& out)
{
    for (const Step& s : steps) {
        Node n;
        n.step = &s;
        build(s.thenSteps, n.thenN);
        build(s.elseSteps, n.elseN);
        out.push_back(std::move(n));
    }
}

struct VarSlot {
    TSqlTypeInfo type;
    sqlite3_value* val = nullptr;
};

struct RunCtx {
    QHash<QString, VarSlot> vars;   // lower-cased names
    // The caller's parameters: a run that ends within the call reads them where they are; a
    // row set that outlives the call keeps its own copy (see keepParams).
    const TSqlParams* params = &ownParams;
    TSqlParams ownParams;
    int64_t rows = 0;
    int tranAtStart = 0;
    QStringList tableVars;
    // The first error that ended a statement but not the batch (a duplicate key, a NULL for
    // a NOT NULL column, too long text): the batch goes on, and the error is raised when it ends.
    bool failed = false;
    QString failure;
    int failureNumber = 0;
    void raiseFailure() const
    {
        if (failed) throw ESqlError(failure, failureNumber);
    }
    RunCtx() = default;
    RunCtx(const RunCtx&) = delete;
    RunCtx& operator=(const RunCtx&) = delete;
    ~RunCtx()
    {
        // read-only: walking a QHash for writing makes an empty one allocate
        for (const auto& v : std::as_const(vars)) sqlite3_value_free(v.val);
    }
    void keepParams(const TSqlParams& p)
    {
        ownParams = p;
        params = &ownParams;
    }
};

QString lowerName(const QString& s) { return s.toLower(); }

// ---- Variant <-> storage

double timeStampToDate(const TSQLTimeStamp& ts)
{
    return double(DaysFromCivil(ts.Year, ts.Month, ts.Day)) + (ts.Hour * 3600000.0 + ts.Minute * 60000.0 + ts.Second * 1000.0 + ts.Fractions) / 86400000.0;
}

V variantToV(const Variant& v)
{
    V r;
    switch (v.VarType() & varTypeMask) {
    case varEmpty: case varNull: return r;
    case varBoolean: r.k = V::Int; r.i = v.AsBoolean() ? 1 : 0; return r;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
        r.k = V::Int; r.i = v.AsInt64(); return r;
    case varUInt64: {
        uint64_t u = v.AsUInt64();
        if (u > uint64_t(INT64_MAX)) { r.k = V::Dec; r.d.c = i128(u); }
        else { r.k = V::Int; r.i = int64_t(u); }
        return r;
    }
    case varSingle: case varDouble: r.k = V::Real; r.r = v.AsDouble(); return r;
    case varCurrency: r.k = V::Dec; r.d.c = v.AsCurrency().Value; r.d.scale = 4; return r;
    case varDate: r.k = V::Text; r.s = DateToCanon(v.AsDateTime()); return r;
    case varSQLTimeStamp: r.k = V::Text; r.s = DateToCanon(timeStampToDate(v.AsSQLTimeStamp())); return r;
    case varFMTBcd: r.k = V::Dec; r.d = BcdToDec(v.AsBcd()); return r;
    case varOleStr: case varString: case varUString: r.k = V::Text; r.s = v.AsString(); return r;
    default:
        throw ESqlError(QStringLiteral("A parameter value of Variant type %1 cannot be sent to the database.").arg(int(v.VarType())));
    }
}

QString columnText(sqlite3_stmt* st, int i)
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

// A canonical date-time text as a date, through a small table of the texts read lately (a
// result repeats its dates row after row); false for text that is not canonical.
bool canonTextDate(const char* p, int n, double& dt)
{
    struct Entry {
        char text[kCanonDateLength];
        double date;
        bool known;
    };
    thread_local std::array<Entry, 256> recent{};
    if (n != kCanonDateLength) return CanonBytesToDate(p, n, dt);
    // year, month, day, hour and minute digits pick the entry
    const unsigned h = unsigned(uint8_t(p[3])) * 131u + unsigned(uint8_t(p[6])) * 37u + unsigned(uint8_t(p[8])) * 11u
                       + unsigned(uint8_t(p[9])) * 7u + unsigned(uint8_t(p[12])) * 3u + unsigned(uint8_t(p[15]));
    Entry& e = recent[h & 255u];
    if (e.known && std::memcmp(e.text, p, kCanonDateLength) == 0) {
        dt = e.date;
        return true;
    }
    if (!CanonBytesToDate(p, n, dt)) return false;
    std::memcpy(e.text, p, kCanonDateLength);
    e.date = dt;
    e.known = true;
    return true;
}

// The column's value without the general value form on the usual paths (text as text,
// canonical dates, exact decimals); anything else goes through it.
Variant toVariant(sqlite3_stmt* st, int i, const TSqlColumn& c)
{
    int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) return Variant::Null();
    using T = TSqlDataType;
    auto asV = [&] { return ValueOf(sqlite3_column_value(st, i)); };
    switch (c.Type) {
    case T::Bit: return Variant(type == SQLITE_INTEGER ? sqlite3_column_int64(st, i) != 0 : ToInt64(asV(), T::Bit) != 0);
    case T::TinyInt: return Variant::FromByte(uint8_t(type == SQLITE_INTEGER ? sqlite3_column_int(st, i) : ToInt64(asV(), T::TinyInt)));
    case T::SmallInt: return Variant::FromSmallint(int16_t(type == SQLITE_INTEGER ? sqlite3_column_int(st, i) : ToInt64(asV(), T::SmallInt)));
    case T::Int: return Variant(int(type == SQLITE_INTEGER ? sqlite3_column_int(st, i) : ToInt64(asV(), T::Int)));
    case T::BigInt: return Variant((long long)(type == SQLITE_INTEGER ? sqlite3_column_int64(st, i) : ToInt64(asV(), T::BigInt)));
    case T::Decimal: {
        Dec d = type == SQLITE_BLOB && IsDecBlob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i))
                    ? DecFromBlob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i))
                    : ToDec(asV());
        return Variant(DecToBcd(d, std::max(c.Scale, d.scale)));   // never drop places the value has
    }
    case T::Money: {
        const Dec d = type == SQLITE_BLOB && IsDecBlob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i))
                          ? DecFromBlob(sqlite3_column_blob(st, i), sqlite3_column_bytes(st, i))
                          : ToDec(asV());
        Dec raw;
        if (!DecRescale(d, 4, raw) || raw.c > INT64_MAX || raw.c < INT64_MIN)
            throw ESqlError(QStringLiteral("Arithmetic overflow error converting numeric to data type money."), 8115);
        return Variant(Currency::FromRaw(int64_t(raw.c)));
    }
    case T::Float: return Variant(type == SQLITE_FLOAT ? sqlite3_column_double(st, i) : ToReal(asV()));
    case T::Char: case T::VarChar: return Variant::FromString(type == SQLITE_TEXT ? columnText(st, i) : ToText(asV()));
    case T::NChar: case T::NVarChar: return Variant::FromOleStr(type == SQLITE_TEXT ? columnText(st, i) : ToText(asV()));
    case T::DateTime: case T::SmallDateTime: case T::Date: {
        if (type == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            double canon;
            if (canonTextDate(p, sqlite3_column_bytes(st, i), canon)) return Variant::FromDate(canon);
        }
        V v = asV();
        double dt = v.k == V::Text ? 0 : ToDate(v, QStringLiteral("ymd"));
        if (v.k == V::Text && !CanonToDate(v.s, dt)) return Variant::FromString(v.s);
        return Variant::FromDate(dt);
    }
    case T::Binary: {
        QByteArray b(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
        return Variant::FromString(QString::fromLatin1(b.toHex()));
    }
    default: break;
    }
    V v = asV();
    switch (v.k) {
    case V::Int: return (v.i >= INT32_MIN && v.i <= INT32_MAX) ? Variant(int(v.i)) : Variant((long long)v.i);
    case V::Real: return Variant(v.r);
    case V::Dec: return Variant(DecToBcd(v.d, v.d.scale));
    case V::Text: return Variant(v.s);
    case V::Blob: return Variant::FromString(QString::fromLatin1(v.b.toHex()));
    default: return Variant::Null();
    }
}

// A stored decimal of at most four places within Currency's range, as Currency: what its
// reader would make of it (exactly, there is nothing to round); false leaves it to toVariant.
bool decimalAsCurrency(sqlite3_stmt* st, int i, Variant& out)
{
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL) {
        out = Variant::Null();
        return true;
    }
    if (type != SQLITE_BLOB) return false;
    const void* blob = sqlite3_column_blob(st, i);
    const int n = sqlite3_column_bytes(st, i);
    // the usual form, an integer part of 64 bits and up to four places, read in place: the
    // value times 10^4 is that integer times 10^4 plus the places' base-100 digits
    const uint8_t* b = static_cast<const uint8_t*>(blob);
    if (b && n >= 9 && n <= 11 && b[0] == 'N' && (n == 9 || (b[n - 1] != 0 && b[n - 1] < 100))) {
        uint64_t u = 0;
        for (int k = 1; k <= 8; ++k) u = (u << 8) | b[k];
        i128 raw = i128(int64_t(u ^ (uint64_t(1) << 63))) * 10000;
        if (n == 10) raw += b[9] * 100;
        if (n == 11) raw += b[9] * 100 + b[10];
        if (raw > INT64_MAX || raw < INT64_MIN) return false;
        out = Variant(Currency::FromRaw(int64_t(raw)));
        return true;
    }
    if (!IsDecBlob(blob, n)) return false;
    const Dec d = DecFromBlob(blob, n);
    if (d.scale > 4) return false;
    const i128 raw = d.c * i128(Pow10(4 - d.scale));
    if (raw > INT64_MAX || raw < INT64_MIN) return false;
    out = Variant(Currency::FromRaw(int64_t(raw)));
    return true;
}

void refineColumn(sqlite3_stmt* st, int i, TSqlColumn& c)
{
    if (c.Type != TSqlDataType::Unknown) return;
    if (const char* decl = sqlite3_column_decltype(st, i)) {
        TSqlTypeInfo t = ParseTypeName(QString::fromUtf8(decl));
        if (t.Type != TSqlDataType::Unknown) { c.Type = t.Type; c.Size = t.Size; c.Precision = t.Precision; c.Scale = t.Scale; return; }
    }
    V v = ValueOf(sqlite3_column_value(st, i));
    switch (v.k) {
    case V::Int: c.Type = TSqlDataType::BigInt; break;
    case V::Real: c.Type = TSqlDataType::Float; break;
    case V::Dec: c.Type = TSqlDataType::Decimal; c.Precision = 38; c.Scale = 0; break;
    case V::Text: {
        double dt;
        if (v.s.size() == 23 && CanonToDate(v.s, dt) && v.s[10] == u' ') c.Type = TSqlDataType::DateTime;
        else c.Type = TSqlDataType::VarChar;
        break;
    }
    default: break;
    }
}

// ---- the session

class SqliteSession;

class SqliteResult : public TSqlResult {
public:
    SqliteResult(std::shared_ptr<TSqlSession::Link> link, std::shared_ptr<Program> prog, std::shared_ptr<RunCtx> ctx, Node* node,
                 sqlite3_stmt* st, size_t nextTop, bool hasRow);
    ~SqliteResult() override;
    bool Next(std::vector<Variant>& row) override;
    bool NextText(std::vector<Variant>& row, const std::vector<bool>& asText, std::vector<TSqlText>& text) override;
    void PreferCurrency(const std::vector<bool>& columns) override;
    void HandOnStored(const std::vector<bool>& columns) override;
private:
    bool step();
    void finish();
    std::vector<bool> FCurrency;   // decimal columns read as Currency where exact
    std::vector<bool> FStored;     // date-time and decimal columns also given as stored bytes
    std::shared_ptr<TSqlSession::Link> FLink;
    std::shared_ptr<Program> FProg;
    std::shared_ptr<RunCtx> FCtx;
    Node* FNode;
    sqlite3_stmt* FStmt;
    size_t FNextTop;
    bool FPending;   // the first row is already stepped
    bool FDone = false;
    double FTime = 0;     // the statement's GETDATE(), whatever runs on the session between its rows
    int64_t FRows = 0;    // rows handed out, the statement's @@ROWCOUNT
};

class SqliteCommand;

class SqliteSession : public TSqlSession, public SchemaProvider, public FunctionHost {
public:
    explicit SqliteSession(const TSqlConnectionInfo& info);
    ~SqliteSession() override;

    std::unique_ptr<TSqlCommand> Prepare(const QString& sql) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    bool InTransaction() const override { return !sqlite3_get_autocommit(FDb); }
    QString ProviderName() const override { return QStringLiteral("SQLite"); }
    bool TakesUtf8Params() const override { return true; }
    bool TakesStoredValues() const override { return true; }
    QString BusyText() const override { return FBusyText; }

    // SchemaProvider
    bool TableColumns(const QString& schema, const QString& table, std::vector<TSqlColumn>& cols) override;
    QString CatalogSchema(const QString& catalog) override;
    bool VariableType(const QString& name, TSqlTypeInfo& t) override;
    TSqlTypeInfo ParamType(const QString& name) override;
    bool HasIndexOn(const QString& schema, const QString& table, const QString& column, const QString& collation) override;
    // FunctionHost
    const QString& DateFormat() const override { return FDateFormat; }
    int TranCount() const override { return FTranCount; }
    double StatementTime() const override;
    bool ScopeIdentity(int64_t& Value) const override { Value = FScopeIdentity; return FHasScopeIdentity; }
    bool LastIdentity(int64_t& Value) const override { Value = FLastIdentity; return FHasLastIdentity; }
    int64_t RowCount() const override { return FRowCount; }
    int LastError() const override { return FLastError; }
    int64_t FRowCount = 0;   // @@ROWCOUNT: rows of the last statement
    int FLastError = 0;      // @@ERROR: the number of the error that ended the last statement
    // After an INSERT ran: a table with an identity column gave the values, one without
    // leaves SCOPE_IDENTITY() as it was and makes @@IDENTITY NULL.
    void noteInsert(const Translation& tr, int64_t rows);
    int64_t FScopeIdentity = 0, FLastIdentity = 0;
    bool FHasScopeIdentity = false, FHasLastIdentity = false;
    // a statement starts: its GETDATE() is read when it first asks
    void stampStatement() { FStatementTime = 0; }
    // runs a statement that may end by itself without ending the batch
    template <class F>
    void statementLevel(RunCtx& ctx, F run);

    // the server's nesting count: only the outermost BEGIN and COMMIT reach SQLite
    void beginTran();
    void commitTran();
    void rollbackTran();
    // after a failed batch: the transactions it opened are rolled back, the caller's stay
    void endFailedBatch(const RunCtx& ctx);

    [[noreturn]] void fail(int rc, const QString& context = QString());
    // What a failure of the catalog files themselves (busy, read-only, disk full, damaged,
    // unreadable) means for the user, naming the files; empty for any other failure.
    QString catalogFault(int rc) const;
    QString FBusyText;   // set once opened: read without the lock
    void exec(const QString& sql);
    void upgradeDecimals(const QString& schema);
    void attachCatalog(const QString& catalog);
    void noteLockTable(const QString& schema);
    void startDeadline(int seconds);
    void stopDeadline() { FDeadlineOn = false; }

    // runs steps; returns true when it stopped at a row set (out: node, statement)
    bool runNodes(Program& prog, std::vector<Node>& nodes, size_t from, RunCtx& ctx, bool wantRows, Node** outNode, sqlite3_stmt** outSt, size_t* outNext, bool& hasRow);
    void runRest(Program& prog, size_t from, RunCtx& ctx);
    void cleanup(RunCtx& ctx);
    bool stepRow(sqlite3_stmt* st);   // raises on error

    sqlite3* FDb = nullptr;
    int FTranCount = 0;
    mutable double FStatementTime = 0;
    QString FDateFormat = QStringLiteral("dmy");
    int FVersion = 0;
    QString FFolder, FCatalog;
    QHash<QString, QString> FCatalogs;   // lower catalog -> schema, of the catalogs opened so far
    QString FAttaching;                  // the file of the catalog being attached
    QHash<QString, std::vector<TSqlColumn>> FColCache;
    RunCtx* FCtx = nullptr;              // the batch being translated
    bool FDeadlineOn = false;
    std::chrono::steady_clock::time_point FDeadline;
    std::chrono::steady_clock::time_point FBusySince;   // the start of the present wait for a lock
    bool FWaitGivenUp = false;                           // the last wait for a lock was given up
    // The catalogs (schemas other than temp) whose tables the statement being translated
    // names; a table of each catalog, for taking its write lock.
    std::vector<std::string> FTranslTouched;
    QHash<QString, QString> FLockTables;
    void lockCatalogs(const Translation& tr);
    void lockCatalog(const QString& schema);
    QStringEncoder FUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    // The canonical text of date-times bound lately, by their value: copied rows bind a few
    // dates over and over, and splitting one into its calendar parts costs more than the row.
    struct DateText {
        double date = 0;
        bool known = false;
        char text[kCanonDateLength];
    };
    std::array<DateText, 256> FDateTexts{};
    const char* canonDate(double dt);

private:
    void translate(Node& n, RunCtx& ctx, Program& prog);
    static BindPlan planBinding(sqlite3_stmt* st, const Translation& tr);
    // binds the batch's variables and the caller's parameters; with the node, the plan of
    // each of its statements is kept for the next run, and texts and decimals are bound from
    // the plan's own buffers instead of copies (not for a statement lent to a row set, which
    // may outlive the plan)
    void bind(sqlite3_stmt* st, RunCtx& ctx, const Translation& tr, Node* node, bool lent = false);
    int bindDirect(sqlite3_stmt* st, int i, const TSqlParam& p, bool keep, BindSlot& slot, bool dateKnown);
    int bindText(sqlite3_stmt* st, int i, const QString& text, bool keep, QByteArray& bytes);
    static bool storesAsIs(const TSqlParam& p);
    void runNode(Node& n, RunCtx& ctx, Program& prog);
    sqlite3_value* evalScalar(Node& n, RunCtx& ctx, Program& prog);
};

// Errors that end their statement and let the batch go on, as the server has them without
// XACT_ABORT: key and NOT NULL violations, text too long for its column.
bool endsStatementOnly(const ESqlError& e)
{
    switch (e.NativeError) {
    case 2627: case 2601: case 515: case 547: case 8152: return true;
    default: return false;
    }
}

template <class F>
void SqliteSession::statementLevel(RunCtx& ctx, F run)
{
    try {
        run();
        FLastError = 0;
    } catch (const ESqlError& e) {
        if (!endsStatementOnly(e)) throw;
        FLastError = e.NativeError;
        FRowCount = 0;
        if (!ctx.failed) {
            ctx.failed = true;
            ctx.failure = e.Message();
            ctx.failureNumber = e.NativeError;
        }
    }
}

SqliteSession* liveSession(const std::shared_ptr<TSqlSession::Link>& link)
{
    if (!link->Session) throw ESqlError(QStringLiteral("The connection is closed."));
    return static_cast<SqliteSession*>(link->Session);
}

class SqliteCommand : public TSqlCommand {
public:
    SqliteCommand(SqliteSession* s, const QString& sql) : FLink(s->SessionLink())
    {
        FProg = std::make_shared<Program>();
        FProg->toks = Tokenize(sql);
        FProg->steps = SplitBatch(FProg->toks);
        build(FProg->steps, FProg->nodes);
    }
    ~SqliteCommand() override
    {
        std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
        FProg.reset();
    }
    int64_t Execute(const TSqlParams& params) override
    {
        std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
        SqliteSession* FSession = liveSession(FLink);
        RunCtx ctx;
        ctx.params = &params;
        ctx.tranAtStart = FSession->FTranCount;
        FSession->startDeadline(FTimeout);
        {
            auto cleanup = Finally([&] { FSession->cleanup(ctx); });
            auto failed = OnFailure([&] { FSession->endFailedBatch(ctx); });
            auto deadline = Finally([&] {
                FSession->stopDeadline();
                TLockWaitWatch::WaitEnds();
            });
            FSession->runRest(*FProg, 0, ctx);
        }
        ctx.raiseFailure();
        return ctx.rows;
    }
    std::unique_ptr<TSqlResult> Open(const TSqlParams& params) override
    {
        std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
        SqliteSession* FSession = liveSession(FLink);
        auto ctx = std::make_shared<RunCtx>();
        ctx->keepParams(params);
        ctx->tranAtStart = FSession->FTranCount;
        FSession->startDeadline(FTimeout);
        Node* node = nullptr;
        sqlite3_stmt* st = nullptr;
        size_t next = 0;
        bool hasRow = false;
        bool found;
        {
            auto undo = OnFailure([&] {
                FSession->stopDeadline();
                TLockWaitWatch::WaitEnds();
                FSession->endFailedBatch(*ctx);
                FSession->cleanup(*ctx);
            });
            found = FSession->runNodes(*FProg, FProg->nodes, 0, *ctx, true, &node, &st, &next, hasRow);
        }
        FSession->stopDeadline();
        TLockWaitWatch::WaitEnds();
        if (!found) {
            FSession->cleanup(*ctx);
            ctx->raiseFailure();
            throw ESqlError(QStringLiteral("The command did not return a row set."));
        }
        auto result = std::make_unique<SqliteResult>(FLink, FProg, ctx, node, st, next, hasRow);
        if (ctx->failed) {
            // a statement before the row set failed: the batch runs to its end, the error is the answer
            result.reset();
            ctx->raiseFailure();
        }
        return result;
    }
private:
    std::shared_ptr<TSqlSession::Link> FLink;
    std::shared_ptr<Program> FProg;
};

// ---------------------------------------------------------------- session

// The name a catalog file is opened by. A WAL catalog in a folder that may not be written,
// with no "-wal" and "-shm" beside it, has no writer, and a reader could not make the shared
// memory the journal needs: it is read as immutable.
QByteArray CatalogUri(const QString& file, bool folderWritable)
{
    bool immutable = false;
    if (!folderWritable && !QFileInfo::exists(file + QStringLiteral("-wal")) && !QFileInfo::exists(file + QStringLiteral("-shm"))) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray header = f.read(20);
            immutable = header.size() == 20 && uchar(header[18]) == 2;
        }
    }
    return "file:" + QUrl::toPercentEncoding(file, "/") + (immutable ? "?immutable=1" : "");
}

int progress(void* p)
{
    auto* s = static_cast<SqliteSession*>(p);
    return s->FDeadlineOn && std::chrono::steady_clock::now() > s->FDeadline ? 1 : 0;
}

// Another connection writes the catalog: wait for it, as the server's lock waits do, until the
// running command's time-out (outside a command, half a minute).
int busyWait(void* p, int count)
{
    auto* s = static_cast<SqliteSession*>(p);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        s->FBusySince = now;
        s->FWaitGivenUp = false;
        TLockWaitWatch::WaitBegins();
    }
    // the user gave the wait up: it fails with its own text, which advises nothing more
    if (WaitGivenUp()) {
        s->FWaitGivenUp = true;
        UIWaitFailed();
        return 0;
    }
    if (now >= (s->FDeadlineOn ? s->FDeadline : s->FBusySince + std::chrono::seconds(30))) {
        UIWaitFailed();
        return 0;
    }
    // on the UI thread the windows paint meanwhile (and the user may give the wait up there)
    UIWaitPause(count < 10 ? 1 : 10);
    if (WaitGivenUp()) {
        s->FWaitGivenUp = true;
        UIWaitFailed();
        return 0;
    }
    return 1;
}

SqliteSession::SqliteSession(const TSqlConnectionInfo& info)
{
    QDir dir(info.DataSource);
    if (!dir.exists()) throw ESqlError(QStringLiteral("The database folder '%1' does not exist.").arg(info.DataSource));
    FFolder = dir.absolutePath();
    FCatalog = info.Catalog;
    QStringList files = dir.entryList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name);
    QString mainFile;
    for (const QString& f : files)
        if (QFileInfo(f).completeBaseName().compare(info.Catalog, Qt::CaseInsensitive) == 0) mainFile = f;
    if (info.Catalog.isEmpty()) throw ESqlError(QStringLiteral("No catalog is given in the connection string."));
    if (mainFile.isEmpty()) {
        QString create = info.Values.value(QStringLiteral("create catalog"));
        if (create.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
            throw ESqlError(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(info.Catalog));
        mainFile = info.Catalog + QStringLiteral(".sqlite");
    }
    QByteArray path = dir.absoluteFilePath(mainFile).toUtf8();
    // A catalog that may not be written (the file, or the folder where its journal goes) is
    // read as it is: asked to, or because it cannot be otherwise. Attached catalogs follow.
    // An empty file is read as it is too: switching it to WAL would write a database into it.
    const QFileInfo mainInfo(QString::fromUtf8(path));
    const bool exists = mainInfo.exists();
    const bool readOnly = info.ReadOnly
                          || (exists && (mainInfo.size() == 0 || ::access(path.constData(), W_OK) != 0
                                         || ::access(QFile::encodeName(FFolder).constData(), W_OK) != 0));
    if (readOnly && !exists)
        throw ESqlError(QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(info.Catalog));
    // every use of the connection holds the session's lock (commands, results and their
    // destruction included), so SQLite's own lock around each call would only be paid twice
    const bool folderWritable = ::access(QFile::encodeName(FFolder).constData(), W_OK) == 0;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    int rc = sqlite3_open_v2(CatalogUri(QString::fromUtf8(path), folderWritable).constData(), &FDb, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = FDb ? QString::fromUtf8(sqlite3_errmsg(FDb)) : QStringLiteral("out of memory");
        if (FDb) sqlite3_close(FDb);
        FDb = nullptr;
        throw ESqlError(QStringLiteral("Cannot open database \"%1\": %2").arg(info.Catalog, msg));
    }
    sqlite3_extended_result_codes(FDb, 1);
    // SQLite's Bloom filters on join keys hash text by its bytes, not by its collation:
    // a join on text would lose the pairs that differ only in case or trailing blanks
    constexpr unsigned kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;   // SQLITE_BloomFilter, SQLITE_BloomPulldown
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, FDb, kBloomFilter | kBloomPulldown);
    sqlite3_busy_handler(FDb, busyWait, this);
    // a wait while the catalog is opened is over when the constructor is, however it ends
    auto told = Finally([] { TLockWaitWatch::WaitEnds(); });
    RegisterFunctions(FDb, this);
    sqlite3_progress_handler(FDb, 2000, progress, this);
    auto undo = OnFailure([&] {
        sqlite3_close(FDb);
        FDb = nullptr;
    });
    if (!readOnly) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // Temporary tables (the workbook's rows, the summary tables) live in a file of their own
    // behind a bounded cache rather than wholly in memory, where they held 120 MB at 200,000
    // rows; their journal stays in memory, as they outlive no crash anyway.
    exec(QStringLiteral("PRAGMA temp_store=FILE"));
    exec(QStringLiteral("PRAGMA temp.cache_size=-16384"));
    exec(QStringLiteral("PRAGMA temp.journal_mode=MEMORY"));
    // the schema is read now: a file that cannot be read fails here, and is said so, rather
    // than passing for a catalog without tables
    exec(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master"));
    FCatalogs.insert(info.Catalog.toLower(), QStringLiteral("main"));
    upgradeDecimals(QStringLiteral("main"));
    noteLockTable(QStringLiteral("main"));
    FBusyText = catalogFault(SQLITE_BUSY);
}

// A sibling catalog is attached when a three-part name first reaches for it: other files of
// the folder (copies, notes) are never opened.
void SqliteSession::attachCatalog(const QString& catalog)
{
    QString file;
    for (const QFileInfo& f : QDir(FFolder).entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name))
        if (f.completeBaseName().compare(catalog, Qt::CaseInsensitive) == 0) file = f.absoluteFilePath();
    if (file.isEmpty())
        throw ESqlError(QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(catalog), 911);
    const QString schema = catalog.toLower();
    const bool folderWritable = ::access(QFile::encodeName(FFolder).constData(), W_OK) == 0;
    QString uri = QString::fromUtf8(CatalogUri(file, folderWritable));
    uri.replace(u'\'', QLatin1String("''"));
    // a failure here is about this file, which is not among the session's until it is attached
    FAttaching = file;
    auto done = Finally([&] { FAttaching.clear(); });
    exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(uri, QuoteId(schema)));
    FCatalogs.insert(schema, schema);
    upgradeDecimals(schema);
    noteLockTable(schema);
}

// The table a transaction's write lock on the catalog is asked through.
void SqliteSession::noteLockTable(const QString& schema)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray q = QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' LIMIT 1")
                             .arg(QuoteId(schema))
                             .toUtf8();
    if (sqlite3_prepare_v2(FDb, q.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        FLockTables.insert(schema, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
}

// In a transaction, a catalog's write lock is taken before the transaction first reads or
// writes it, waiting for another connection's write to end, as the server's locks wait. Once
// the transaction has read the catalog it could not write it after another connection's
// write: SQLite refuses that at once. A transaction that touches temporary tables alone
// takes no lock.
void SqliteSession::lockCatalogs(const Translation& tr)
{
    if (sqlite3_get_autocommit(FDb)) return;
    for (const std::string& c : tr.catalogs) lockCatalog(QString::fromStdString(c));
}

void SqliteSession::lockCatalog(const QString& schema)
{
    if (sqlite3_get_autocommit(FDb)) return;
    const QByteArray name = schema.toUtf8();
    if (sqlite3_txn_state(FDb, name.constData()) != SQLITE_TXN_NONE || sqlite3_db_readonly(FDb, name.constData()) != 0) return;
    auto table = FLockTables.constFind(schema.toLower());
    if (table == FLockTables.constEnd()) return;
    // asks for the write lock and changes nothing
    const QByteArray sql = QStringLiteral("DELETE FROM %1.%2 WHERE 0").arg(QuoteId(schema), QuoteId(*table)).toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, &err);
    TLockWaitWatch::WaitEnds();
    if (err) sqlite3_free(err);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_INTERRUPT) fail(rc);
    FLockTables.remove(schema.toLower());   // the table is gone: the transaction goes on as it would have
}

// Catalogs of earlier builds hold decimals in an 18-byte form that does not order against
// the present one: they are rewritten once, and user_version 1 marks the catalog as done.
void SqliteSession::upgradeDecimals(const QString& schema)
{
    const QString s = QuoteId(schema);
    auto column = [&](const QString& sql, int col) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
        sqlite3_finalize(st);
        return out;
    };
    if (sqlite3_db_readonly(FDb, schema.toUtf8().constData()) == 1) return;   // read as it is
    if (column(QStringLiteral("PRAGMA %1.user_version").arg(s), 0).value(0).toInt() >= 1) return;
    // a savepoint, as the catalog may first be named inside the caller's transaction
    exec(QStringLiteral("SAVEPOINT tsql_upgrade"));
    auto rollback = OnFailure([&] { sqlite3_exec(FDb, "ROLLBACK TO tsql_upgrade; RELEASE tsql_upgrade", nullptr, nullptr, nullptr); });
    for (const QString& table : column(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'").arg(s), 0)) {
        const QString t = s + u'.' + QuoteId(table);
        const QStringList names = column(QStringLiteral("PRAGMA %1.table_info(%2)").arg(s, QuoteId(table)), 1);
        const QStringList types = column(QStringLiteral("PRAGMA %1.table_info(%2)").arg(s, QuoteId(table)), 2);
        for (int i = 0; i < names.size() && i < types.size(); ++i)
            if (ParseTypeName(types[i]).IsExact())
                exec(QStringLiteral("UPDATE %1 SET %2 = tsql_decform(%2) WHERE typeof(%2) = 'blob' AND length(%2) = 18 AND substr(%2, 1, 1) = X'44'")
                         .arg(t, QuoteId(names[i])));
    }
    exec(QStringLiteral("PRAGMA %1.user_version = 1").arg(s));
    exec(QStringLiteral("RELEASE tsql_upgrade"));
}

SqliteSession::~SqliteSession()
{
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    Unlink();
    if (FDb) sqlite3_close_v2(FDb);   // statements still held by commands finish closing it
}

void SqliteSession::fail(int rc, const QString& context)
{
    QString msg = QString::fromUtf8(sqlite3_errmsg(FDb));
    int ext = sqlite3_extended_errcode(FDb);
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
        QString obj = msg.section(u':', 1).trimmed().section(u'.', 0, 0);
        throw ESqlError(QStringLiteral("Violation of %1 constraint. Cannot insert duplicate key in object 'dbo.%2'. (%3)")
                            .arg(ext == SQLITE_CONSTRAINT_PRIMARYKEY ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"), obj, msg),
                        2627);
    }
    if (ext == SQLITE_CONSTRAINT_NOTNULL) {
        QString col = msg.section(u':', 1).trimmed();
        throw ESqlError(QStringLiteral("Cannot insert the value NULL into column '%1'; column does not allow nulls. INSERT fails.").arg(col), 515);
    }
    if (rc == SQLITE_INTERRUPT || ext == SQLITE_INTERRUPT) throw ESqlError(QStringLiteral("Query timeout expired"), -2);
    if ((rc & 0xFF) == SQLITE_BUSY && std::exchange(FWaitGivenUp, false)) throw ESqlError(GivenUpWaitText(), rc);
    const QString fault = catalogFault(ext ? ext : rc);
    if (!fault.isEmpty()) throw ESqlError(fault, rc);
    // raised by a registered function: its number is the server's
    if (msg.startsWith(QLatin1String("String or binary data would be truncated"))) throw ESqlError(msg, 8152);
    if (!context.isEmpty() && qEnvironmentVariableIsSet("DOVRELIN_SQL_TRACE")) msg += QStringLiteral("\n") + context;
    throw ESqlError(msg, rc);
}

namespace {

// A catalog file the engine finds damaged: no database, or one whose quick check fails. A file
// that cannot be opened or read now (missing, no rights, busy) is not called damaged.
bool damagedFile(const QString& path)
{
    sqlite3* db = nullptr;
    // opened as the session opens it: a catalog in a folder that may not be written is read as immutable
    const bool folderWritable = ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) == 0;
    bool opened = sqlite3_open_v2(CatalogUri(path, folderWritable).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                  == SQLITE_OK;
    if (opened) {
        sqlite3_busy_timeout(db, 5000);
        // the catalogs' text columns and indexes are declared with the engine's collation
        sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr,
                                 [](void*, int n1, const void* a, int n2, const void* b) { return TsqlCompare(n1, a, n2, b); });
    }
    sqlite3_stmt* st = nullptr;
    bool checked = opened && sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK
                   && sqlite3_step(st) == SQLITE_ROW;
    const bool fails = checked && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0;
    const int rc = db ? sqlite3_errcode(db) & 0xFF : SQLITE_NOMEM;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return fails || (!checked && (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB));
}

bool diskFull(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

// Why a catalog file whose folder was found cannot be opened, for the user.
QString cannotOpen(const QString& file)
{
    const QString native = QDir::toNativeSeparators(file);
    const QByteArray name = QFile::encodeName(file);
    if (::access(name.constData(), R_OK) != 0)
        return QStringLiteral("Нет прав на чтение файла базы данных \"%1\".").arg(native);
    // a WAL journal is read through its "-shm" index, which the reader makes when it is missing
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    const bool folderWritable = ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK) == 0;
    if (QFileInfo::exists(file + QStringLiteral("-wal")) && !QFileInfo::exists(file + QStringLiteral("-shm")) && !folderWritable)
        return QStringLiteral("Файл базы данных \"%1\" нельзя прочитать: для чтения его журнала \"%1-wal\" нужен файл \"%1-shm\", "
                              "а создать его нельзя, так как папка \"%2\" доступна только для чтения.")
            .arg(native, folder);
    const QString shm = file + QStringLiteral("-shm");
    if (QFileInfo::exists(shm) && ::access(QFile::encodeName(shm).constData(), R_OK) != 0)
        return QStringLiteral("Нет прав на чтение файла \"%1\" рядом с файлом базы данных \"%2\".").arg(QDir::toNativeSeparators(shm), native);
    return QStringLiteral("Файл базы данных \"%1\" не удаётся открыть.").arg(native);
}

QString quotedFiles(const QStringList& files)
{
    QStringList q;
    for (const QString& f : files) q << u'"' + QDir::toNativeSeparators(f) + u'"';
    return q.join(QStringLiteral(", "));
}

}  // namespace

QString SqliteSession::catalogFault(int rc) const
{
    // the files of the catalogs the session reads, its own catalog first
    QStringList all, readOnly;
    for (int i = 0; const char* schema = sqlite3_db_name(FDb, i); ++i) {
        const char* file = sqlite3_db_filename(FDb, schema);
        if (!file || !*file) continue;   // the temporary tables' store
        all << QString::fromUtf8(file);
        if (sqlite3_db_readonly(FDb, schema) == 1) readOnly << all.last();
    }
    if (all.isEmpty()) return QString();
    // a failure while a catalog is being attached is about that catalog's file
    const QStringList own{FAttaching.isEmpty() ? all.first() : FAttaching};
    const auto say = [](const QStringList& files, const char* one, const char* many) {
        return QString::fromUtf8(files.size() == 1 ? one : many).arg(quotedFiles(files));
    };
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return say(own, "Файл базы данных %1 занят другой программой. Повторите действие позже.", "");
    case SQLITE_READONLY:
        return say(readOnly.isEmpty() ? own : readOnly, "Файл базы данных %1 доступен только для чтения: записать в него нельзя.",
                   "Файлы базы данных %1 доступны только для чтения: записать в них нельзя.");
    case SQLITE_FULL:
        return say(own, "Не хватает места на диске для файла базы данных %1.", "");
    case SQLITE_IOERR:
        // the journal's files fail to grow, not the catalog: SQLite calls that an I/O error
        if (diskFull(sqlite3_system_errno(FDb))) return say(own, "Не хватает места на диске для файла базы данных %1.", "");
        return say(own, "Ошибка чтения или записи файла базы данных %1.", "");
    case SQLITE_CANTOPEN:
        return cannotOpen(own.first());
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: {
        // the catalog being attached first: the failure is most likely its own
        if (!FAttaching.isEmpty()) all.prepend(FAttaching);
        QStringList damaged;
        for (const QString& f : all)
            if (QFileInfo(f).size() > 0 && damagedFile(f)) damaged << f;
        return say(damaged.isEmpty() ? (FAttaching.isEmpty() ? own : QStringList{FAttaching}) : damaged, "Файл базы данных %1 повреждён.",
                   "Файлы базы данных %1 повреждены.");
    }
    default:
        return QString();
    }
}

void SqliteSession::exec(const QString& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &err);
    TLockWaitWatch::WaitEnds();
    if (err) sqlite3_free(err);
    if (rc != SQLITE_OK) fail(rc, sql);
}

void SqliteSession::startDeadline(int seconds)
{
    FDeadlineOn = seconds > 0;
    FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

std::unique_ptr<TSqlCommand> SqliteSession::Prepare(const QString& sql)
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    return std::make_unique<SqliteCommand>(this, sql);
}

void SqliteSession::BeginTrans()
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    beginTran();
}

void SqliteSession::CommitTrans()
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    commitTran();
}

void SqliteSession::RollbackTrans()
{
    std::lock_guard<std::recursive_mutex> g(Mutex());
    rollbackTran();
}

void SqliteSession::beginTran()
{
    if (sqlite3_get_autocommit(FDb)) {
        exec(QStringLiteral("BEGIN"));
        FTranCount = 0;
    }
    ++FTranCount;
}

void SqliteSession::commitTran()
{
    if (sqlite3_get_autocommit(FDb)) FTranCount = 0;   // SQLite rolled it back by itself
    if (FTranCount == 0)
        throw ESqlError(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."), 3902);
    if (FTranCount == 1) exec(QStringLiteral("COMMIT"));
    --FTranCount;
}

void SqliteSession::rollbackTran()
{
    if (sqlite3_get_autocommit(FDb)) FTranCount = 0;
    if (FTranCount == 0)
        throw ESqlError(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."), 3903);
    FTranCount = 0;
    exec(QStringLiteral("ROLLBACK"));
}

void SqliteSession::endFailedBatch(const RunCtx& ctx)
{
    if (sqlite3_get_autocommit(FDb)) { FTranCount = 0; return; }
    if (FTranCount <= ctx.tranAtStart) return;
    if (ctx.tranAtStart == 0) {
        FTranCount = 0;
        try { exec(QStringLiteral("ROLLBACK")); } catch (...) {}
    } else FTranCount = ctx.tranAtStart;
}

void SqliteSession::noteInsert(const Translation& tr, int64_t rows)
{
    if (tr.insertKind == Translation::PlainInsert) {
        FHasLastIdentity = false;
    } else if (tr.insertKind == Translation::IdentityInsert && rows > 0) {
        FScopeIdentity = FLastIdentity = sqlite3_last_insert_rowid(FDb);
        FHasScopeIdentity = FHasLastIdentity = true;
    }
}

double SqliteSession::StatementTime() const
{
    if (FStatementTime == 0) {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        FStatementTime = double(DaysFromCivil(d.year(), d.month(), d.day())) + now.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return FStatementTime;
}

bool SqliteSession::HasIndexOn(const QString& schema, const QString& table, const QString& column, const QString& collation)
{
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT 1 FROM pragma_index_list(?1, ?2) AS il JOIN pragma_index_xinfo(il.name, ?2) AS ix"
                      " WHERE ix.seqno = 0 AND ix.name = ?3 COLLATE NOCASE AND ix.coll = ?4 COLLATE NOCASE";
    if (sqlite3_prepare_v2(FDb, sql, -1, &st, nullptr) != SQLITE_OK) { sqlite3_finalize(st); return false; }
    lockCatalog(schema.isEmpty() ? QStringLiteral("main") : schema);
    const QByteArray t = table.toUtf8(), s = (schema.isEmpty() ? QStringLiteral("main") : schema).toUtf8(), c = column.toUtf8(),
                     k = collation.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, s.constData(), s.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, c.constData(), c.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, k.constData(), k.size(), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

bool SqliteSession::TableColumns(const QString& schema, const QString& table, std::vector<TSqlColumn>& cols)
{
    QString key = schema.toLower() + u'.' + table.toLower();
    const bool catalog = schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0;
    auto note = [&](bool found) {
        const std::string c = schema.toLower().toStdString();
        if (found && catalog && std::find(FTranslTouched.begin(), FTranslTouched.end(), c) == FTranslTouched.end())
            FTranslTouched.push_back(c);
        if (found && catalog && !FLockTables.contains(schema.toLower())) FLockTables.insert(schema.toLower(), table);
        return found;
    };
    auto it = FColCache.find(key);
    if (it != FColCache.end()) { cols = *it; return note(!cols.empty()); }
    cols.clear();
    QString sql = QStringLiteral("PRAGMA %1.table_info(%2)").arg(QuoteId(schema), QuoteId(table));
    if (catalog) lockCatalog(schema);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) { sqlite3_finalize(st); return false; }
    while (sqlite3_step(st) == SQLITE_ROW) {
        TSqlColumn c;
        c.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        QString decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        TSqlTypeInfo t = ParseTypeName(decl);
        c.Type = t.Type; c.Size = t.Size; c.Precision = t.Precision; c.Scale = t.Scale;
        c.Nullable = sqlite3_column_int(st, 3) == 0;
        c.BaseTable = table;
        c.BaseColumn = c.Name;
        c.Key = sqlite3_column_int(st, 5) > 0;
        if (sqlite3_column_int(st, 5) == 1 && decl.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            c.AutoIncrement = true;
            c.Nullable = false;
        }
        cols.push_back(c);
    }
    sqlite3_finalize(st);
    FColCache.insert(key, cols);
    return note(!cols.empty());
}

QString SqliteSession::CatalogSchema(const QString& catalog)
{
    auto it = FCatalogs.constFind(catalog.toLower());
    if (it != FCatalogs.constEnd()) return *it;
    attachCatalog(catalog);
    return FCatalogs.value(catalog.toLower());
}

bool SqliteSession::VariableType(const QString& name, TSqlTypeInfo& t)
{
    if (!FCtx) return false;
    auto it = FCtx->vars.find(lowerName(name));
    if (it == FCtx->vars.end()) return false;
    t = it->type;
    return true;
}

TSqlTypeInfo SqliteSession::ParamType(const QString& name)
{
    if (!FCtx) return {};
    if (name.startsWith(QLatin1String("__p"))) {
        size_t k = size_t(name.mid(3).toInt());
        const TSqlParams& ps = *FCtx->params;
        if (k < ps.size()) return {ps[k].Type, ps[k].Size, ps[k].Precision, ps[k].Scale};
        return {};
    }
    for (const TSqlParam& p : *FCtx->params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return {p.Type, p.Size, p.Precision, p.Scale};
    return {};
}

void SqliteSession::translate(Node& n, RunCtx& ctx, Program& prog)
{
    if (n.ver == FVersion && (!n.stmts.empty() || n.tr.sql.contains(kStmtSeparator))) return;
    n.finalize();
    FCtx = &ctx;
    const Step& s = *n.step;
    int qm = 0;
    for (int i = 0; i < s.begin && i < int(prog.toks.size()); ++i)
        if (prog.toks[i].kind == Token::QMark) ++qm;
    FTranslTouched.clear();
    {
        auto cleanup = Finally([&] { FCtx = nullptr; });
        switch (s.kind) {
        case Step::If: n.tr = TranslateCondition(*this, prog.toks, s.begin, s.end, &qm); break;
        case Step::SetVar: {
            auto it = ctx.vars.find(lowerName(s.var));
            if (it == ctx.vars.end()) throw ESqlError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(s.var));
            n.tr = TranslateValue(*this, prog.toks, s.begin, s.end, it->type, &qm);
            break;
        }
        case Step::Declare: {
            if (s.isTable) {
                std::vector<Token> t;
                Token k; k.kind = Token::Ident; k.text = QStringLiteral("CREATE"); t.push_back(k);
                k.text = QStringLiteral("TABLE"); t.push_back(k);
                k.kind = Token::Var; k.text = s.var; t.push_back(k);
                t.insert(t.end(), prog.toks.begin() + s.begin, prog.toks.begin() + s.end);
                n.tr = Translate(*this, t, 0, int(t.size()), &qm);
            } else {
                n.tr = TranslateValue(*this, prog.toks, s.initBegin, s.initEnd, s.type, &qm);
            }
            break;
        }
        default: n.tr = Translate(*this, prog.toks, s.begin, s.end, &qm); break;
        }
    }
    n.tr.catalogs = FTranslTouched;
    lockCatalogs(n.tr);
    for (const QString& q : n.tr.setup) exec(q);
    for (const QString& q : n.tr.refresh) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v3(FDb, q.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) { sqlite3_finalize(st); fail(rc, q); }
        n.pre.push_back(st);
    }
    n.ver = FVersion;
    if (n.tr.sql.contains(kStmtSeparator)) return;   // run part by part, see runNodes
    QByteArray sql = n.tr.sql.toUtf8();
    const char* tail = sql.constData();
    const char* end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v3(FDb, tail, int(end - tail), SQLITE_PREPARE_PERSISTENT, &st, &tail);
        if (rc != SQLITE_OK) { sqlite3_finalize(st); fail(rc, n.tr.sql); }
        if (st) n.stmts.push_back(st);
        while (tail < end && (*tail == ';' || *tail == ' ' || *tail == '\n')) ++tail;
    }
    n.ver = FVersion;
}

namespace {

// A parameter's name as SQLite reports it against a name the caller gave, without case and
// without making strings (names are ASCII almost always).
constexpr int kNotDirect = -1;
std::atomic<bool> g_directBinding{true};

bool sameName(const QString& given, const QString& name)
{
    return given.size() == name.size()
           && (std::memcmp(given.constData(), name.constData(), size_t(name.size()) * sizeof(QChar)) == 0
               || given.compare(name, Qt::CaseInsensitive) == 0);
}

// What a date-time or BCD field reads from stored bytes that NextText handed on.
Variant StoredValue(const char* p, int n)
{
    double dt;
    if (StoredDateValue(p, n, dt)) return Variant::FromDate(dt);
    int64_t raw;
    int places;
    if (StoredDecimalCurrency(p, n, raw, places)) return Variant(Currency::FromRaw(raw));
    throw ESqlError(QStringLiteral("A stored value of %1 bytes is neither a date-time nor a decimal.").arg(n));
}

}  // namespace

BindPlan SqliteSession::planBinding(sqlite3_stmt* st, const Translation& tr)
{
    BindPlan plan(size_t(sqlite3_bind_parameter_count(st)));
    for (size_t i = 0; i < plan.size(); ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, int(i + 1));
        if (!raw) continue;
        BindSlot& slot = plan[i];
        const QString name = QString::fromUtf8(raw);
        if (name.startsWith(u'@')) {
            slot.kind = BindSlot::Var;
            slot.name = lowerName(name);
            continue;
        }
        slot.name = name.mid(1);
        if (slot.name.startsWith(QLatin1String("__p"))) {
            slot.kind = BindSlot::Positional;
            slot.index = size_t(slot.name.mid(3).toInt());
        } else {
            slot.kind = BindSlot::Named;
            slot.index = i;   // parameters usually come in the order of the text
        }
        auto t = tr.paramTargets.constFind(name);
        if (t != tr.paramTargets.constEnd()) slot.target = &t.value();
    }
    return plan;
}

void SqliteSession::bind(sqlite3_stmt* st, RunCtx& ctx, const Translation& tr, Node* node, bool lent)
{
    sqlite3_reset(st);
    BindPlan local;
    BindPlan* plan = node ? node->plan(st) : nullptr;
    if (!plan) {
        local = planBinding(st, tr);
        if (node) {
            node->plans.emplace_back(st, std::move(local));
            plan = &node->plans.back().second;
        } else
            plan = &local;
    }
    const bool keep = node && !lent;
    for (size_t k = 0; k < plan->size(); ++k) {
        BindSlot& slot = (*plan)[k];
        const int i = int(k + 1);
        int rc = SQLITE_OK;
        if (slot.kind == BindSlot::None) continue;
        if (slot.kind == BindSlot::Var) {
            auto it = ctx.vars.constFind(slot.name);
            if (it == ctx.vars.constEnd()) throw ESqlError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(QString::fromUtf8(sqlite3_bind_parameter_name(st, i))));
            rc = it->val ? sqlite3_bind_value(st, i, it->val) : sqlite3_bind_null(st, i);
            if (rc != SQLITE_OK) fail(rc);
            continue;
        }
        const TSqlParam* p = nullptr;
        const TSqlParams& params = *ctx.params;
        if (slot.kind == BindSlot::Positional) {
            if (slot.index < params.size()) p = &params[slot.index];
            else throw ESqlError(QStringLiteral("No value given for one or more required parameters."));
        } else {
            if (slot.index < params.size()
                && ((!slot.given.isEmpty() && params[slot.index].Name.isSharedWith(slot.given))
                    || sameName(params[slot.index].Name, slot.name))) {
                p = &params[slot.index];
                if (!p->Name.isSharedWith(slot.given)) slot.given = p->Name;
            } else
                for (size_t j = 0; j < params.size(); ++j)
                    if (sameName(params[j].Name, slot.name)) {
                        p = &params[j];
                        slot.index = j;
                        break;
                    }
            if (!p) throw ESqlError(QStringLiteral("Parameter '%1' has no value.").arg(slot.name));
        }
        // whatever binds the slot's bytes below makes them no longer the date's text
        const bool dateKnown = std::exchange(slot.dateKnown, false);
        // text that fits the column or variable it lands in (or that lands nowhere) is stored as
        // it is; longer text takes the conversion, which cuts or refuses it as the target does
        auto landsWhole = [&](qsizetype length) {
            if (!slot.target) return true;
            const TSqlTypeInfo& t = slot.target->type;
            return t.IsText() && (t.Size <= 0 || length <= t.Size);
        };
        using T = TSqlDataType;
        const bool textType = p->Type == T::Char || p->Type == T::VarChar || p->Type == T::NChar || p->Type == T::NVarChar;
        std::optional<TSqlParam> asText;
        if (p->Utf8) {
            // as bindDirect binds it
            if (textType && landsWhole(p->Utf16Size) && g_directBinding.load(std::memory_order_relaxed)) {
                // the caller's bytes outlive the run; a statement lent to a row set may outlive them
                rc = sqlite3_bind_text(st, i, p->Utf8, p->Utf8Size, keep ? SQLITE_STATIC : SQLITE_TRANSIENT);
                if (rc != SQLITE_OK) fail(rc);
                continue;
            }
            // anything else as the text's Variant
            asText = *p;
            asText->Utf8 = nullptr;
            asText->Value = Variant::FromString(QString::fromUtf8(p->Utf8, p->Utf8Size));
            p = &*asText;
        }
        std::optional<TSqlParam> asValue;
        if (p->Stored) {
            // bytes the column would store as they are go so; anything else as their value
            if (!slot.target && g_directBinding.load(std::memory_order_relaxed) && storesAsIs(*p)) {
                rc = p->Type == TSqlDataType::DateTime
                         ? sqlite3_bind_text(st, i, p->Stored, p->StoredSize, keep ? SQLITE_STATIC : SQLITE_TRANSIENT)
                         : sqlite3_bind_blob(st, i, p->Stored, p->StoredSize, keep ? SQLITE_STATIC : SQLITE_TRANSIENT);
                if (rc != SQLITE_OK) fail(rc);
                continue;
            }
            asValue = *p;
            asValue->Stored = nullptr;
            asValue->Value = StoredValue(p->Stored, p->StoredSize);
            p = &*asValue;
        }
        const TVarType given = p->Value.VarType();
        if (given == varNull || given == varEmpty) {
            // NULL whatever the parameter's type or the column it goes to
            rc = sqlite3_bind_null(st, i);
            if (rc != SQLITE_OK) fail(rc);
            continue;
        }
        const QString* text = textType ? p->Value.StringRef() : nullptr;
        if ((!slot.target || (text && landsWhole(text->size()))) && g_directBinding.load(std::memory_order_relaxed)) {
            rc = bindDirect(st, i, *p, keep, slot, dateKnown);
            if (rc != kNotDirect) {
                if (rc != SQLITE_OK) fail(rc);
                continue;
            }
            rc = SQLITE_OK;
        }
        V v = variantToV(p->Value);
        // a date given as text is read under the session's DATEFORMAT, as the server reads it
        const int vt = p->Value.VarType() & varTypeMask;
        bool userText = vt == varOleStr || vt == varString || vt == varUString;
        if (p->Type == TSqlDataType::Decimal && p->Precision == 0 && v.k != V::Null) {
            Dec d = ToDec(v);   // no declared precision: the value keeps its places
            v = V();
            v.k = V::Dec;
            v.d = d;
        } else if (p->Type != TSqlDataType::Unknown && v.k != V::Null) {
            // a text's declared size does not cut it: where it lands decides, as on the server
            // (a column cuts blanks past its size and refuses other excess, a variable cuts)
            TSqlTypeInfo declared{p->Type, p->Size, p->Precision, p->Scale};
            if (declared.IsText()) declared.Size = 0;
            v = Convert(v, declared, false, FDateFormat, userText);
            userText = userText && declared.IsText();
        }
        if (slot.target && v.k != V::Null) v = Convert(v, slot.target->type, slot.target->assign, FDateFormat, userText);
        switch (v.k) {
        case V::Null: rc = sqlite3_bind_null(st, i); break;
        case V::Int: rc = sqlite3_bind_int64(st, i, v.i); break;
        case V::Real: rc = sqlite3_bind_double(st, i, v.r); break;
        case V::Text: rc = bindText(st, i, v.s, keep, slot.bytes); break;
        case V::Dec:
            if (keep) {
                QByteArray& b = slot.bytes;
                b.resize(kDecBlobMax);
                rc = sqlite3_bind_blob(st, i, b.constData(), DecToBytes(v.d, b.data()), SQLITE_STATIC);
            } else {
                char b[kDecBlobMax];
                rc = sqlite3_bind_blob(st, i, b, DecToBytes(v.d, b), SQLITE_TRANSIENT);
            }
            break;
        case V::Blob: rc = sqlite3_bind_blob(st, i, v.b.constData(), int(v.b.size()), SQLITE_TRANSIENT); break;
        }
        if (rc != SQLITE_OK) fail(rc);
    }
}

// Whether the declared type stores the bytes of a parameter's stored value unchanged, as
// binding its value would store it: a datetime on its ticks from 1753 on, or a decimal with
// room for the value's places and integer digits.
bool SqliteSession::storesAsIs(const TSqlParam& p)
{
    using T = TSqlDataType;
    const char* b = p.Stored;
    const int n = p.StoredSize;
    if (p.Type == T::DateTime) {
        if (n != kCanonDateLength) return false;
        const char last = b[kCanonDateLength - 1];
        return (last == '0' || last == '3' || last == '7') && std::memcmp(b, "1753", 4) >= 0;
    }
    // a decimal as NextText hands it on
    int64_t raw;
    int places;
    if (p.Type != T::Decimal || p.Precision <= 0 || p.Scale < 0 || p.Scale > p.Precision || !StoredDecimalCurrency(b, n, raw, places)
        || places > p.Scale)
        return false;
    const int digits = p.Precision - p.Scale;   // the integer digits the type holds
    if (digits >= 15) return true;              // Currency holds fewer
    // |value| < 10^digits: with no more places than the scale, its integer part is below that
    const int64_t whole = raw / 10000;
    int64_t limit = 1;
    for (int k = 0; k < digits; ++k) limit *= 10;
    return whole > -limit && whole < limit;
}

const char* SqliteSession::canonDate(double dt)
{
    uint64_t bits;
    std::memcpy(&bits, &dt, sizeof bits);
    DateText& e = FDateTexts[size_t((bits * 0x9E3779B97F4A7C15ull) >> 56)];
    if (!e.known || std::memcmp(&e.date, &dt, sizeof dt) != 0) {
        DateToCanonBytes(dt, e.text);   // raises for a date out of range, leaving the entry as it was
        e.date = dt;
        e.known = true;
    }
    return e.text;
}

int SqliteSession::bindText(sqlite3_stmt* st, int i, const QString& text, bool keep, QByteArray& bytes)
{
    if (!keep) {
        const QByteArray u = text.toUtf8();
        return sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    // encoded into the slot's buffer, which SQLite reads in place until the next bind; the
    // buffer only grows. Characters of the basic plane are encoded here; text with surrogates
    // goes to the encoder, which also decides what an unpaired one becomes.
    const qsizetype need = FUtf8.requiredSpace(text.size());
    if (bytes.size() < need) bytes.resize(need);
    char* const out = bytes.data();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    char* o = out;
    qsizetype k = 0;
    for (; k < n; ++k) {
        const char16_t c = in[k];
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            break;
        }
    }
    if (k == n) return sqlite3_bind_text(st, i, out, int(o - out), SQLITE_STATIC);
    char* end = FUtf8.appendToBuffer(out, text);
    return sqlite3_bind_text(st, i, out, int(end - out), SQLITE_STATIC);
}

// A value that already is what its declared type stores (text that fits, an integer in
// range, money with places to spare, a date on the datetime ticks) is bound as it is, without
// the general conversion; anything else answers kNotDirect and takes that road, which also
// raises the errors.
int SqliteSession::bindDirect(sqlite3_stmt* st, int i, const TSqlParam& p, bool keep, BindSlot& slot, bool dateKnown)
{
    QByteArray& bytes = slot.bytes;
    using T = TSqlDataType;
    const TVarType vt = p.Value.VarType() & varTypeMask;
    switch (p.Type) {
    case T::Char: case T::VarChar: case T::NChar: case T::NVarChar: {
        if (vt != varUString && vt != varOleStr && vt != varString) return kNotDirect;
        const QString* s = p.Value.StringRef();
        if (!s) return kNotDirect;
        return bindText(st, i, *s, keep, bytes);
    }
    case T::TinyInt: case T::SmallInt: case T::Int: case T::BigInt: {
        if (vt != varSmallint && vt != varInteger && vt != varShortInt && vt != varByte && vt != varWord && vt != varLongWord
            && vt != varInt64)
            return kNotDirect;
        const int64_t x = p.Value.AsInt64();
        const int64_t lo = p.Type == T::TinyInt ? 0 : p.Type == T::SmallInt ? -32768 : p.Type == T::Int ? INT32_MIN : INT64_MIN;
        const int64_t hi = p.Type == T::TinyInt ? 255 : p.Type == T::SmallInt ? 32767 : p.Type == T::Int ? INT32_MAX : INT64_MAX;
        if (x < lo || x > hi) return kNotDirect;
        return sqlite3_bind_int64(st, i, x);
    }
    case T::Decimal: case T::Money: {
        if (vt != varCurrency || (p.Type == T::Decimal && p.Precision == 0)) return kNotDirect;
        const Dec x{p.Value.AsCurrency().Value, 4};
        const int scale = p.Type == T::Money ? 4 : p.Scale;
        const int prec = p.Type == T::Money ? 19 : p.Precision;
        if (keep && scale >= 0 && scale <= 4) {
            if (bytes.size() < kDecBlobMax) bytes.resize(kDecBlobMax);
            if (const int n = CurrencyToDecBytes(int64_t(x.c), prec, scale, bytes.data()))
                return sqlite3_bind_blob(st, i, bytes.constData(), n, SQLITE_STATIC);
        }
        Dec d;
        if (!DecRescale(x, scale, d) || !DecFits(d, prec, scale)) return kNotDirect;
        if (keep) {
            bytes.resize(kDecBlobMax);
            return sqlite3_bind_blob(st, i, bytes.constData(), DecToBytes(d, bytes.data()), SQLITE_STATIC);
        }
        char b[kDecBlobMax];
        return sqlite3_bind_blob(st, i, b, DecToBytes(d, b), SQLITE_TRANSIENT);
    }
    case T::DateTime: {
        if (vt != varDate) return kNotDirect;
        const double dt = p.Value.AsDateTime();
        if (keep && dateKnown && dt == slot.date) {
            slot.dateKnown = true;
            return sqlite3_bind_text(st, i, bytes.constData(), kCanonDateLength, SQLITE_STATIC);
        }
        const char* canon = canonDate(dt);
        const char last = canon[kCanonDateLength - 1];
        if ((last != '0' && last != '3' && last != '7') || std::memcmp(canon, "1753", 4) < 0) return kNotDirect;
        if (!keep) return sqlite3_bind_text(st, i, canon, kCanonDateLength, SQLITE_TRANSIENT);
        if (bytes.size() < kCanonDateLength) bytes.resize(kCanonDateLength);
        std::memcpy(bytes.data(), canon, kCanonDateLength);
        slot.date = dt;
        slot.dateKnown = true;
        return sqlite3_bind_text(st, i, bytes.constData(), kCanonDateLength, SQLITE_STATIC);
    }
    case T::Float:
        if (vt != varDouble) return kNotDirect;
        return sqlite3_bind_double(st, i, p.Value.AsDouble());
    default:
        return kNotDirect;
    }
}

bool SqliteSession::stepRow(sqlite3_stmt* st)
{
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(st);
    fail(rc, QString::fromUtf8(sqlite3_sql(st)));
}

sqlite3_value* SqliteSession::evalScalar(Node& n, RunCtx& ctx, Program& prog)
{
    translate(n, ctx, prog);
    lockCatalogs(n.tr);
    sqlite3_stmt* st = n.stmts.at(0);
    bind(st, ctx, n.tr, &n);
    sqlite3_value* v = nullptr;
    if (stepRow(st)) v = sqlite3_value_dup(sqlite3_column_value(st, 0));
    sqlite3_reset(st);
    return v;
}

void SqliteSession::runNode(Node& n, RunCtx& ctx, Program& prog)
{
    const Step& s = *n.step;
    switch (s.kind) {
    case Step::Noop: return;
    case Step::Option:
        // the batch was read only when its options are ones the engine keeps
        if (s.option == QLatin1String("DATEFORMAT")) FDateFormat = s.value.toLower();
        else if (s.option == QLatin1String("LANGUAGE")) FDateFormat = QStringLiteral("mdy");   // us_english
        return;
    case Step::Begin: beginTran(); return;
    case Step::Commit: commitTran(); return;
    case Step::Rollback: rollbackTran(); return;
    case Step::Declare: {
        if (s.isTable) {
            exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuoteId(s.var)));
            ++FVersion;
            FColCache.clear();
            translate(n, ctx, prog);
            for (sqlite3_stmt* st : n.stmts) { bind(st, ctx, n.tr, &n); while (stepRow(st)) {} sqlite3_reset(st); }
            ++FVersion;
            FColCache.clear();
            ctx.tableVars << s.var;
            return;
        }
        VarSlot slot;
        slot.type = s.type;
        QString key = lowerName(s.var);
        if (ctx.vars.contains(key)) throw ESqlError(QStringLiteral("The variable name '%1' has already been declared.").arg(s.var));
        ctx.vars.insert(key, slot);
        if (s.initBegin >= 0) ctx.vars[key].val = evalScalar(n, ctx, prog);
        return;
    }
    case Step::SetVar: {
        sqlite3_value* v = evalScalar(n, ctx, prog);
        VarSlot& slot = ctx.vars[lowerName(s.var)];
        sqlite3_value_free(slot.val);
        slot.val = v;
        FRowCount = 1;   // an assignment counts one row
        return;
    }
    default: break;
    }
}

bool SqliteSession::runNodes(Program& prog, std::vector<Node>& nodes, size_t from, RunCtx& ctx, bool wantRows, Node** outNode,
                             sqlite3_stmt** outSt, size_t* outNext, bool& hasRow)
{
    for (size_t i = from; i < nodes.size(); ++i) {
        Node& n = nodes[i];
        const Step& s = *n.step;
        if (s.kind == Step::Block) {
            size_t dummy;
            if (runNodes(prog, n.thenN, 0, ctx, wantRows, outNode, outSt, &dummy, hasRow)) { if (outNext) *outNext = i + 1; return true; }
            continue;
        }
        if (s.kind == Step::If) {
            stampStatement();
            sqlite3_value* v = evalScalar(n, ctx, prog);
            bool cond = v && sqlite3_value_int(v) != 0;
            sqlite3_value_free(v);
            FLastError = 0;
            size_t dummy;
            if (runNodes(prog, cond ? n.thenN : n.elseN, 0, ctx, wantRows, outNode, outSt, &dummy, hasRow)) { if (outNext) *outNext = i + 1; return true; }
            continue;
        }
        stampStatement();
        if (s.kind != Step::Stmt) {
            runNode(n, ctx, prog);
            if (s.kind != Step::Declare) FLastError = 0;
            // SET of an option, PRINT, BEGIN, COMMIT and ROLLBACK count no rows
            if (s.kind != Step::Declare && s.kind != Step::SetVar) FRowCount = 0;
            continue;
        }
        translate(n, ctx, prog);
        lockCatalogs(n.tr);
        // again on every run: a rolled-back transaction takes tables it created with it
        if (!n.pre.empty())
            for (const QString& q : n.tr.setup) exec(q);
        for (sqlite3_stmt* st : n.pre) {
            bind(st, ctx, n.tr, &n);
            while (stepRow(st)) {}
            sqlite3_reset(st);
        }
        if (n.tr.returnsRows && wantRows) {
            FLastError = 0;
            sqlite3_stmt* st = n.stmts.at(0);
            n.stmts.erase(n.stmts.begin());   // the result owns it while open
            n.ver = -1;
            {
                auto undo = OnFailure([&] { sqlite3_finalize(st); });
                bind(st, ctx, n.tr, &n, true);
                hasRow = stepRow(st);
            }
            *outNode = &n;
            *outSt = st;
            if (outNext) *outNext = i + 1;
            return true;
        }
        if (!n.tr.assignVars.empty()) {
            sqlite3_stmt* st = n.stmts.at(0);
            bind(st, ctx, n.tr, &n);
            int64_t read = 0;
            while (stepRow(st)) {
                ++read;
                for (size_t c = 0; c < n.tr.assignVars.size(); ++c) {
                    VarSlot& slot = ctx.vars[lowerName(n.tr.assignVars[c])];
                    sqlite3_value_free(slot.val);
                    slot.val = sqlite3_value_dup(sqlite3_column_value(st, int(c)));
                }
            }
            sqlite3_reset(st);
            FRowCount = read;
            FLastError = 0;
            continue;
        }
        statementLevel(ctx, [&] {
            if (n.stmts.empty()) {
                for (const QString& part : n.tr.sql.split(kStmtSeparator)) {
                    sqlite3_stmt* st = nullptr;
                    int rc = sqlite3_prepare_v2(FDb, part.toUtf8().constData(), -1, &st, nullptr);
                    if (rc != SQLITE_OK) { sqlite3_finalize(st); fail(rc, part); }
                    {
                        auto undo = OnFailure([&] { sqlite3_finalize(st); });
                        bind(st, ctx, n.tr, nullptr);
                        while (stepRow(st)) {}
                    }
                    ctx.rows = sqlite3_changes64(FDb);
                    FRowCount = part.startsWith(QLatin1String("CREATE ")) || part.startsWith(QLatin1String("DROP ")) ? 0 : ctx.rows;
                    sqlite3_finalize(st);
                }
                noteInsert(n.tr, ctx.rows);
            }
            for (sqlite3_stmt* st : n.stmts) {
                bind(st, ctx, n.tr, &n);
                int64_t read = 0;
                while (stepRow(st)) ++read;
                if (!n.tr.returnsRows && !n.tr.changesSchema) ctx.rows = sqlite3_changes64(FDb);
                FRowCount = n.tr.returnsRows ? read : n.tr.changesSchema ? 0 : sqlite3_changes64(FDb);
                noteInsert(n.tr, sqlite3_changes64(FDb));
                sqlite3_reset(st);
            }
        });
        if (n.tr.changesSchema) {
            ++FVersion;
            FColCache.clear();
            n.ver = -1;
        }
    }
    return false;
}

void SqliteSession::runRest(Program& prog, size_t from, RunCtx& ctx)
{
    Node* node = nullptr;
    sqlite3_stmt* st = nullptr;
    bool hasRow = false;
    runNodes(prog, prog.nodes, from, ctx, false, &node, &st, nullptr, hasRow);
}

void SqliteSession::cleanup(RunCtx& ctx)
{
    if (ctx.tableVars.isEmpty()) return;   // the usual run: nothing to drop (clearing an empty list still costs)
    for (const QString& t : ctx.tableVars) {
        try { exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(QuoteId(t))); } catch (...) {}
    }
    if (!ctx.tableVars.isEmpty()) { ++FVersion; FColCache.clear(); }
    ctx.tableVars.clear();
}

// ---------------------------------------------------------------- results

SqliteResult::SqliteResult(std::shared_ptr<TSqlSession::Link> link, std::shared_ptr<Program> prog, std::shared_ptr<RunCtx> ctx,
                           Node* node, sqlite3_stmt* st, size_t nextTop, bool hasRow)
    : FLink(std::move(link)), FProg(std::move(prog)), FCtx(std::move(ctx)), FNode(node), FStmt(st), FNextTop(nextTop), FPending(hasRow)
{
    FTime = liveSession(FLink)->FStatementTime;
    FColumns = node->tr.columns;
    int n = sqlite3_column_count(st);
    FColumns.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (hasRow) refineColumn(st, i, FColumns[size_t(i)]);
        else if (FColumns[size_t(i)].Type == TSqlDataType::Unknown) {
            refineColumn(st, i, FColumns[size_t(i)]);
            if (FColumns[size_t(i)].Type == TSqlDataType::Unknown) FColumns[size_t(i)].Type = TSqlDataType::VarChar;
        }
    }
    if (!hasRow) finish();
}

SqliteResult::~SqliteResult()
{
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    // the batch's statements may be released here, with the last holder: under the lock
    auto release = Finally([&] {
        FProg.reset();
        FCtx.reset();
    });
    if (!FLink->Session) {
        // the session is gone: only the statement is left to release
        if (!FDone) sqlite3_finalize(FStmt);
        return;
    }
    try { finish(); } catch (...) {}
}

void SqliteResult::finish()
{
    if (FDone) return;
    FDone = true;
    // the statements after the row set run now, and may wait
    auto told = Finally([] { TLockWaitWatch::WaitEnds(); });
    SqliteSession* FSession = liveSession(FLink);
    sqlite3_reset(FStmt);
    // give the statement back for the next run unless the node was re-prepared meanwhile
    if (FNode->stmts.empty() && FNode->ver == -1) {
        FNode->stmts.push_back(FStmt);
        FNode->ver = FSession->FVersion;
    } else sqlite3_finalize(FStmt);
    FStmt = nullptr;
    FSession->FRowCount = FRows;
    FSession->FLastError = 0;
    auto cleanup = Finally([&] { FSession->cleanup(*FCtx); });
    {
        auto failed = OnFailure([&] { FSession->endFailedBatch(*FCtx); });
        FSession->runRest(*FProg, FNextTop, *FCtx);
    }
    FCtx->raiseFailure();
}

// A date-time or decimal value that reads back exactly from its stored bytes: its value as the
// column's reader gives it and the bytes; false leaves it to the reader.
bool storedBytes(sqlite3_stmt* st, int i, const TSqlColumn& column, bool currency, Variant& value, TSqlText& text)
{
    using T = TSqlDataType;
    const T type = column.Type;
    if (type == T::DateTime || type == T::SmallDateTime || type == T::Date) {
        if (sqlite3_column_type(st, i) != SQLITE_TEXT) return false;
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        double dt;
        // canonical text of a day and a time of day that exist
        if (n != kCanonDateLength || !canonTextDate(p, n, dt) || !CanonTimeWithinDay(p)) return false;
        value = Variant::FromDate(dt);
        text = TSqlText{p, n, 0, true};
        return true;
    }
    if (type != TSqlDataType::Decimal || sqlite3_column_type(st, i) != SQLITE_BLOB) return false;
    const void* b = sqlite3_column_blob(st, i);
    const int n = sqlite3_column_bytes(st, i);
    int64_t raw;
    int places;
    if (!StoredDecimalCurrency(b, n, raw, places)) return false;
    // the value as the reader has it, Currency or not
    if (currency) value = Variant(Currency::FromRaw(raw));
    else value = toVariant(st, i, column);
    text = TSqlText{static_cast<const char*>(b), n, 0, true};
    return true;
}

// The length in UTF-16 units of text that reads back as the same bytes (well-formed UTF-8 of
// the basic plane, no byte-order mark in front); -1 for anything else.
int plainUtf16Size(const char* p, int n)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return -1;
    int units = 0;
    for (int i = 0; i < n; ++units) {
        // ASCII eight bytes at a time (numbers and codes are mostly that)
        if (n - i >= 8) {
            uint64_t w;
            std::memcpy(&w, b + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                units += 7;
                continue;
            }
        }
        const unsigned char c = b[i];
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) {
            if (i + 1 >= n || (b[i + 1] & 0xC0) != 0x80) return -1;
            i += 2;
            continue;
        }
        if (c >= 0xE0 && c <= 0xEF) {
            if (i + 2 >= n || (b[i + 1] & 0xC0) != 0x80 || (b[i + 2] & 0xC0) != 0x80) return -1;
            if (c == 0xE0 && b[i + 1] < 0xA0) return -1;    // overlong
            if (c == 0xED && b[i + 1] >= 0xA0) return -1;   // a surrogate
            i += 3;
            continue;
        }
        return -1;
    }
    return units;
}

bool SqliteResult::NextText(std::vector<Variant>& row, const std::vector<bool>& asText, std::vector<TSqlText>& text)
{
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    text.assign(FColumns.size(), TSqlText());
    if (!step()) return false;
    row.resize(FColumns.size());
    using T = TSqlDataType;
    for (size_t i = 0; i < FColumns.size(); ++i) {
        const T t = FColumns[i].Type;
        if (i < asText.size() && asText[i] && (t == T::Char || t == T::VarChar || t == T::NChar || t == T::NVarChar)
            && sqlite3_column_type(FStmt, int(i)) == SQLITE_TEXT) {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, int(i)));
            const int n = sqlite3_column_bytes(FStmt, int(i));
            const int units = plainUtf16Size(p, n);
            if (units >= 0) {
                text[i] = TSqlText{p, n, units};
                row[i] = Variant();
                continue;
            }
        }
        if (i < FStored.size() && FStored[i]
            && storedBytes(FStmt, int(i), FColumns[i], i < FCurrency.size() && FCurrency[i], row[i], text[i]))
            continue;
        if (i >= FCurrency.size() || !FCurrency[i] || !decimalAsCurrency(FStmt, int(i), row[i]))
            row[i] = toVariant(FStmt, int(i), FColumns[i]);
    }
    return true;
}

bool SqliteResult::Next(std::vector<Variant>& row)
{
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    if (!step()) return false;
    row.resize(FColumns.size());
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (i >= FCurrency.size() || !FCurrency[i] || !decimalAsCurrency(FStmt, int(i), row[i]))
            row[i] = toVariant(FStmt, int(i), FColumns[i]);
    return true;
}

// Moves to the next row (false at the end, where the rest of the batch has run).
bool SqliteResult::step()
{
    if (FDone) return false;
    SqliteSession* FSession = liveSession(FLink);
    if (!FPending) {
        // the row is computed now: with the statement's time, not that of a statement run meanwhile
        const double other = FSession->FStatementTime;
        FSession->FStatementTime = FTime;
        bool more;
        {
            auto restore = Finally([&] {
                FTime = FSession->FStatementTime;
                FSession->FStatementTime = other;
                TLockWaitWatch::WaitEnds();
            });
            more = FSession->stepRow(FStmt);
        }
        if (!more) { finish(); return false; }
    }
    FPending = false;
    ++FRows;
    return true;
}

void SqliteResult::HandOnStored(const std::vector<bool>& columns)
{
    FStored.assign(FColumns.size(), false);
    if (!g_directBinding.load(std::memory_order_relaxed)) return;
    for (size_t i = 0; i < FColumns.size() && i < columns.size(); ++i)
        FStored[i] = columns[i] && (FColumns[i].TypeInfo().IsDate() || FColumns[i].Type == TSqlDataType::Decimal);
}

void SqliteResult::PreferCurrency(const std::vector<bool>& columns)
{
    FCurrency.assign(FColumns.size(), false);
    if (!g_directBinding.load(std::memory_order_relaxed)) return;
    for (size_t i = 0; i < FColumns.size() && i < columns.size(); ++i)
        FCurrency[i] = columns[i] && FColumns[i].Type == TSqlDataType::Decimal;
}

} // namespace

} // namespace sqlimpl

void SetDirectConversions(bool on) { sqlimpl::g_directBinding.store(on); }

std::unique_ptr<TSqlSession> CreateSqliteSession(const TSqlConnectionInfo& info)
{
    return std::make_unique<sqlimpl::SqliteSession>(info);
}

QStringList DamagedCatalogFiles(const TSqlConnectionInfo& info)
{
    QStringList damaged;
    if (!info.IsFolder()) return damaged;
    const QDir dir(info.DataSource);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name)) {
        if (f.completeBaseName().compare(info.Catalog, Qt::CaseInsensitive) != 0) continue;
        if (f.size() == 0) continue;   // an empty file is an empty database, not a damaged one
        if (sqlimpl::damagedFile(f.absoluteFilePath())) damaged << f.absoluteFilePath();
    }
    return damaged;
}
