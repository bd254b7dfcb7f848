// SQL Server through unixODBC and the FreeTDS driver: the T-SQL text goes to the server
// unchanged, ":name" parameters become "?" markers.
#include "SqlInternal.h"

#include <sql.h>
#include <sqlext.h>
#include <cmath>
#include <QFileInfo>

namespace {

using namespace sqlimpl;

QString diagnostics(SQLSMALLINT type, SQLHANDLE h)
{
    QStringList out;
    // Diagnostic records are numbered from 1, and this reads at most nine of them. The loop stops
    // at the first number the driver manager no longer returns as a record.
    for (SQLSMALLINT i = 1; i < 10; ++i) {
        SQLWCHAR state[6] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        // The buffer length is given in characters, and len comes back in characters too. If the
        // text was cut short, len is the full length, not the part that fit.
        SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, text, SQLSMALLINT(std::size(text)), &len);
        if (!SQL_SUCCEEDED(rc)) break;
        // Clamping to 1023 keeps a cut-short message inside the buffer, whose last slot holds the
        // terminator.
        QString msg = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), std::min<int>(len, 1023));
        // drop the driver's "[FreeTDS][SQL Server]" prefixes: callers look at the server's text
        while (msg.startsWith(u'[')) {
            // For example, "[FreeTDS][SQL Server]Invalid object name 'x'." loses both bracketed
            // prefixes and becomes "Invalid object name 'x'.". An unclosed '[' stops the stripping
            // and the rest is kept.
            int close = msg.indexOf(u']');
            if (close < 0) break;
            msg = msg.mid(close + 1);
        }
        out << msg.trimmed();
    }
    // All records are joined one per line. The fixed text is used only when the driver gave no
    // record at all.
    return out.isEmpty() ? QStringLiteral("Unknown ODBC error") : out.join(u'\n');
}

// The handle type and handle must be the ones that failed, because the diagnostics are read from
// that handle. The prefix goes in front of the whole joined message.
[[noreturn]] void raise(SQLSMALLINT type, SQLHANDLE h, const QString& prefix = QString())
{
    throw ESqlError(prefix + diagnostics(type, h));
}

// ":name" outside strings, brackets and comments become "?"; returns the names in order
QString markers(const QString& sql, QStringList& names)
{
    QString out;
    int n = sql.size();
    for (int i = 0; i < n;) {
        QChar c = sql[i];
        // A quoted string, a bracketed name or a quoted identifier is copied whole. A doubled
        // closing character inside it, such as '' or ]], is an escape and does not end it. An
        // unclosed one runs to the end of the text.
        if (c == u'\'' || c == u'[' || c == u'"') {
            QChar close = c == u'[' ? u']' : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (j + 1 < n && sql[j + 1] == close) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // A name starts with a letter or underscore. The check on the character before stops
        // "::name" from being read as a marker. For example, "select :a, ? from t where x = ':b'"
        // becomes "select ?, ? from t where x = ':b'" with names ["a", ""].
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_') && (i == 0 || sql[i - 1] != u':')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += u'?';
            i = j;
            continue;
        }
        // A '?' already in the text gets an empty name, so bind fills it by position.
        if (c == u'?') names << QString();
        out += c;
        ++i;
    }
    return out;
}

// Any type not listed falls back to VarChar, so read fetches it as text.
TSqlDataType mapType(SQLSMALLINT t, SQLULEN size, SQLSMALLINT scale)
{
    switch (t) {
    case SQL_BIT: return TSqlDataType::Bit;
    case SQL_TINYINT: return TSqlDataType::TinyInt;
    case SQL_SMALLINT: return TSqlDataType::SmallInt;
    case SQL_INTEGER: return TSqlDataType::Int;
    case SQL_BIGINT: return TSqlDataType::BigInt;
    case SQL_DECIMAL: case SQL_NUMERIC:
        // money reports as decimal(19,4)
        return (size == 19 || size == 10) && scale == 4 ? TSqlDataType::Money : TSqlDataType::Decimal;
    case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: return TSqlDataType::Float;
    case SQL_CHAR: return TSqlDataType::Char;
    case SQL_VARCHAR: case SQL_LONGVARCHAR: return TSqlDataType::VarChar;
    case SQL_WCHAR: return TSqlDataType::NChar;
    case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return TSqlDataType::NVarChar;
    case SQL_TYPE_DATE: return TSqlDataType::Date;
    case SQL_TYPE_TIMESTAMP: case SQL_DATETIME: return TSqlDataType::DateTime;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return TSqlDataType::Binary;
    default: return TSqlDataType::VarChar;
    }
}

class OdbcSession;

// One bound parameter's buffer, kept alive until the statement has run.
struct ParamBuf {
    // SQLBindParameter keeps the address of data and ind, and the driver reads them only when the
    // statement runs.
    QByteArray data;
    SQLLEN ind = 0;
};

class OdbcStatement {
public:
    OdbcStatement(SQLHDBC dbc, int timeout)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) raise(SQL_HANDLE_DBC, dbc);
        if (timeout > 0) SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)), 0);
    }
    ~OdbcStatement() { if (h) SQLFreeHandle(SQL_HANDLE_STMT, h); }
    SQLHSTMT h = SQL_NULL_HSTMT;
    // There is one buffer per marker, indexed like the marker.
    std::vector<ParamBuf> bufs;

    void bind(const QStringList& names, const TSqlParams& params)
    {
        // The vector is sized once, before any binding, so the addresses already given to the
        // driver do not move while later markers are bound.
        bufs.assign(size_t(names.size()), {});
        int positional = 0;
        for (int i = 0; i < names.size(); ++i) {
            const TSqlParam* p = nullptr;
            // A position counts every earlier '?', whatever the params hold. For example, with
            // markers [":a", "", ""] the two positional markers take params[0] and params[1].
            if (names[i].isEmpty()) {
                if (size_t(positional) < params.size()) p = &params[size_t(positional)];
                ++positional;
            } else {
                // A named marker takes the first param whose name matches, ignoring case. The same
                // name used twice binds the same param twice.
                for (const TSqlParam& q : params)
                    if (q.Name.compare(names[i], Qt::CaseInsensitive) == 0) { p = &q; break; }
            }
            // A positional marker with no param left, or a name with no match, fails before
            // anything runs.
            if (!p) throw ESqlError(QStringLiteral("Parameter '%1' has no value.").arg(names[i]));
            if (p->Utf8) {
                // text given as bytes goes as its Variant
                TSqlParam text = *p;
                text.Utf8 = nullptr;
                text.Value = Variant::FromString(QString::fromUtf8(p->Utf8, p->Utf8Size));
                bindOne(SQLUSMALLINT(i + 1), text, bufs[size_t(i)]);
                continue;
            }
            bindOne(SQLUSMALLINT(i + 1), *p, bufs[size_t(i)]);
        }
    }

    void bindOne(SQLUSMALLINT n, const TSqlParam& p, ParamBuf& b)
    {
        const Variant& v = p.Value;
        // These are the defaults for the text branch: UTF-16 sent as nvarchar.
        SQLSMALLINT ctype = SQL_C_WCHAR, stype = SQL_WVARCHAR;
        SQLULEN colSize = 1;
        SQLSMALLINT digits = 0;
        TVarType t = v.VarType() & varTypeMask;
        // A null still needs a non-empty buffer. Its declared type is varchar when the param has
        // no type given, and nvarchar otherwise.
        if (t == varEmpty || t == varNull) {
            b.ind = SQL_NULL_DATA;
            b.data = QByteArray(2, '\0');
            stype = p.Type == TSqlDataType::Unknown ? SQL_VARCHAR : SQL_WVARCHAR;
        } else if (t == varBoolean || t == varSmallint || t == varInteger || t == varShortInt || t == varByte || t == varWord
                   || t == varLongWord || t == varInt64) {
            int64_t x = t == varBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64();
            b.data = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            ctype = SQL_C_SBIGINT;
            stype = t == varBoolean ? SQL_BIT : SQL_BIGINT;
            colSize = 19;
        } else if (t == varSingle || t == varDouble) {
            double x = v.AsDouble();
            b.data = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
            ctype = SQL_C_DOUBLE;
            stype = SQL_DOUBLE;
            colSize = 15;
        } else if (t == varDate || t == varSQLTimeStamp) {
            // dt is used only on the varDate path. A SQL timestamp is copied field by field
            // instead.
            double dt = t == varDate ? v.AsDateTime() : 0;
            SQL_TIMESTAMP_STRUCT ts{};
            if (t == varSQLTimeStamp) {
                TSQLTimeStamp s = v.AsSQLTimeStamp();
                ts.year = s.Year; ts.month = s.Month; ts.day = s.Day; ts.hour = s.Hour; ts.minute = s.Minute; ts.second = s.Second;
                // ODBC's fraction is in nanoseconds, so milliseconds are multiplied by 1,000,000.
                ts.fraction = s.Fractions * 1000000;
            } else {
                const DateParts p = SplitDate(dt);
                ts.year = SQLSMALLINT(p.y); ts.month = SQLUSMALLINT(p.m); ts.day = SQLUSMALLINT(p.d);
                ts.hour = SQLUSMALLINT(p.h); ts.minute = SQLUSMALLINT(p.mi);
                ts.second = SQLUSMALLINT(p.s); ts.fraction = SQLUINTEGER(p.ms) * 1000000;
            }
            b.data = QByteArray(reinterpret_cast<const char*>(&ts), sizeof ts);
            ctype = SQL_C_TYPE_TIMESTAMP;
            stype = SQL_TYPE_TIMESTAMP;
            // 23 characters and 3 fractional digits match datetime's "yyyy-mm-dd hh:mm:ss.fff"
            // form.
            colSize = 23;
            digits = 3;
        } else if (t == varCurrency || t == varFMTBcd) {
            QString text;
            if (t == varCurrency) {
                // The currency's raw value with scale 4 is its amount in ten-thousandths.
                Dec d; d.c = v.AsCurrency().Value; d.scale = 4;
                text = DecToText(d);
            } else {
                text = DecToText(BcdToDec(v.AsBcd()));
            }
            // The decimal goes as nul-terminated text, and SQL_NTS tells the driver to find its
            // length from the terminator.
            b.data = text.toLatin1();
            b.data.append('\0');
            ctype = SQL_C_CHAR;
            stype = SQL_DECIMAL;
            colSize = 38;
            int dot = text.indexOf(u'.');
            // The scale is counted from the text. For example, "12.3450" has its dot at index 2
            // and length 7, so digits is 4; text with no dot gives 0.
            digits = SQLSMALLINT(dot < 0 ? 0 : text.size() - dot - 1);
            b.ind = SQL_NTS;
        } else {
            QString s = v.AsString();
            // The buffer holds the UTF-16 code units plus a terminator. ind is the byte length
            // without the terminator.
            b.data = QByteArray(reinterpret_cast<const char*>(s.utf16()), (s.size() + 1) * 2);
            b.ind = s.size() * 2;
            colSize = SQLULEN(std::max<qsizetype>(1, s.size()));
            // Lengths over 4000 characters, nvarchar's largest sized length, are declared as long
            // text.
            stype = colSize > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        }
        // Branches that leave ind at 0 are the fixed-size ones, and the whole buffer is their
        // length.
        if (b.ind == 0) b.ind = b.data.size();
        SQLRETURN rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, ctype, stype, colSize, digits, b.data.data(),
                                        SQLLEN(b.data.size()), &b.ind);
        if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_STMT, h);
    }

    void execute(const QString& sql)
    {
        SQLRETURN rc = SQLExecDirectW(h, reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(sql.utf16())), SQL_NTS);
        // SQL_NO_DATA is accepted because ODBC 3 returns it for a searched UPDATE or DELETE that
        // touched no rows.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) raise(SQL_HANDLE_STMT, h);
    }
};

class OdbcResult : public TSqlResult {
public:
    // The constructor expects the statement to be placed on a result set with columns already. It
    // describes each column once, and read uses those descriptions for every row.
    OdbcResult(std::shared_ptr<TSqlSession::Link> link, std::unique_ptr<OdbcStatement> st) : FLink(std::move(link)), FSt(std::move(st))
    {
        SQLSMALLINT n = 0;
        SQLNumResultCols(FSt->h, &n);
        for (SQLSMALLINT i = 1; i <= n; ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(FSt->h, SQLUSMALLINT(i), name, 255, &nameLen, &type, &size, &scale, &nullable);
            TSqlColumn c;
            c.Name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), std::min<int>(nameLen, 255));
            c.Type = mapType(type, size, scale);
            TSqlTypeInfo ti{c.Type};
            // The reported size is a text column's length, or an exact numeric's precision, for
            // example 19 for money.
            if (ti.IsText()) c.Size = int(size);
            if (ti.IsExact()) { c.Precision = int(size); c.Scale = scale; }
            c.Nullable = nullable != SQL_NO_NULLS;
            auto attr = [&](SQLUSMALLINT field) {
                SQLWCHAR buf[256] = {};
                SQLSMALLINT len = 0;
                // The buffer length and the returned len are in bytes, which is why len is halved
                // to characters.
                if (!SQL_SUCCEEDED(SQLColAttributeW(FSt->h, SQLUSMALLINT(i), field, buf, sizeof buf, &len, nullptr))) return QString();
                return QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), std::min<int>(len / 2, 255));
            };
            c.BaseTable = attr(SQL_DESC_BASE_TABLE_NAME);
            c.BaseColumn = attr(SQL_DESC_BASE_COLUMN_NAME);
            SQLLEN autoInc = 0;
            if (SQL_SUCCEEDED(SQLColAttributeW(FSt->h, SQLUSMALLINT(i), SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoInc)))
                c.AutoIncrement = autoInc == SQL_TRUE;
            FColumns.push_back(c);
        }
    }

    ~OdbcResult() override
    {
        std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
        // When the link no longer has a session, the statement handle was released along with the
        // connection. Clearing it stops ~OdbcStatement from freeing it a second time.
        if (!FLink->Session && FSt) FSt->h = SQL_NULL_HSTMT;   // freed with the connection
        FSt.reset();
    }

    bool Next(std::vector<Variant>& row) override
    {
        std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
        // After the last row the statement is already released, so later calls keep returning
        // false.
        if (!FSt) return false;
        if (!FLink->Session) throw ESqlError(QStringLiteral("The connection is closed."));
        SQLRETURN rc = SQLFetch(FSt->h);
        // The statement is freed at end of data, without waiting for the result itself to be
        // destroyed.
        if (rc == SQL_NO_DATA) { FSt.reset(); return false; }
        if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_STMT, FSt->h);
        row.resize(FColumns.size());
        // Columns are read in order, 1 to n, each once per row.
        for (size_t i = 0; i < FColumns.size(); ++i) row[i] = read(SQLUSMALLINT(i + 1), FColumns[i]);
        return true;
    }

private:
    Variant read(SQLUSMALLINT col, const TSqlColumn& c)
    {
        SQLLEN ind = 0;
        using T = TSqlDataType;
        switch (c.Type) {
        // All integer types are fetched as 64-bit and then narrowed to the Variant type that
        // matches the column.
        case T::Bit: case T::TinyInt: case T::SmallInt: case T::Int: case T::BigInt: {
            int64_t x = 0;
            SQLGetData(FSt->h, col, SQL_C_SBIGINT, &x, sizeof x, &ind);
            if (ind == SQL_NULL_DATA) return Variant::Null();
            if (c.Type == T::Bit) return Variant(x != 0);
            if (c.Type == T::TinyInt) return Variant::FromByte(uint8_t(x));
            if (c.Type == T::SmallInt) return Variant::FromSmallint(int16_t(x));
            if (c.Type == T::Int) return Variant(int(x));
            return Variant((long long)x);
        }
        case T::Float: {
            double x = 0;
            SQLGetData(FSt->h, col, SQL_C_DOUBLE, &x, sizeof x, &ind);
            return ind == SQL_NULL_DATA ? Variant::Null() : Variant(x);
        }
        case T::DateTime: case T::SmallDateTime: case T::Date: {
            SQL_TIMESTAMP_STRUCT ts{};
            SQLGetData(FSt->h, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
            if (ind == SQL_NULL_DATA) return Variant::Null();
            // The time of day becomes a fraction of a day in whole milliseconds; the integer
            // division drops anything below a millisecond. For example, 12:00:00.000 adds
            // 43,200,000 / 86,400,000 = 0.5.
            double dt = double(DaysFromCivil(ts.year, ts.month, ts.day))
                        + (ts.hour * 3600000.0 + ts.minute * 60000.0 + ts.second * 1000.0 + ts.fraction / 1000000) / 86400000.0;
            return Variant::FromDate(dt);
        }
        default: break;
        }
        // text, decimals and the rest arrive as text
        QString text;
        // Long values arrive in pieces of at most 2047 characters plus a terminator.
        char16_t buf[2048];
        for (;;) {
            SQLRETURN rc = SQLGetData(FSt->h, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_STMT, FSt->h);
            if (ind == SQL_NULL_DATA) return Variant::Null();
            // A cut-short piece reports the remaining total, or SQL_NO_TOTAL, in ind, and the
            // buffer then holds 2047 characters. Otherwise ind is the byte length. For example,
            // 5000 characters arrive as 2047, 2047 and 906, and the last call returns SQL_SUCCESS.
            qsizetype got = (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf)) ? qsizetype(std::size(buf) - 1) : qsizetype(ind / 2);
            text += QString::fromUtf16(buf, got);
            if (rc == SQL_SUCCESS) break;
        }
        if (c.Type == T::Decimal || c.Type == T::Money) {
            Dec d;
            // Text that does not parse as a decimal is returned as it came, not as an error.
            if (!DecFromText(text, d)) return Variant(text);
            if (c.Type == T::Money) {
                Dec raw;
                // The value is moved to four places so its coefficient is the currency's raw
                // count. A value that cannot be rescaled, or whose count is outside 64-bit range,
                // stays text. For example, "12.5" gives 125000.
                if (!DecRescale(d, 4, raw) || raw.c > INT64_MAX || raw.c < INT64_MIN) return Variant(text);
                return Variant(Currency::FromRaw(int64_t(raw.c)));
            }
            return Variant(DecToBcd(d, c.Scale));
        }
        if (c.Type == T::NChar || c.Type == T::NVarChar) return Variant::FromOleStr(text);
        return Variant::FromString(text);
    }

    std::shared_ptr<TSqlSession::Link> FLink;
    std::unique_ptr<OdbcStatement> FSt;
};

class OdbcCommand : public TSqlCommand {
public:
    OdbcCommand(OdbcSession* s, const QString& sql);
    int64_t Execute(const TSqlParams& params) override;
    std::unique_ptr<TSqlResult> Open(const TSqlParams& params) override;
private:
    OdbcSession* session();
    // The command holds the shared link, not the session, so it can outlive the session and report
    // "closed" rather than use a freed one.
    std::shared_ptr<TSqlSession::Link> FLink;
    QString FSql;
    // These are the marker names, worked out once in the constructor and reused by every Execute
    // and Open.
    QStringList FNames;
};

class OdbcSession : public TSqlSession {
public:
    explicit OdbcSession(const TSqlConnectionInfo& info)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &FEnv)))
            throw ESqlError(QStringLiteral("The ODBC driver manager could not be initialised."));
        // The ODBC 3 version must be set on the environment before a connection handle can be
        // allocated from it.
        SQLSetEnvAttr(FEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, FEnv, &FDbc))) {
            SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
            throw ESqlError(QStringLiteral("The ODBC driver manager could not allocate a connection."));
        }
        // Login timeout in seconds.
        SQLSetConnectAttr(FDbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
        TSqlConnectionInfo ci = info;
        // If the name is not a registered driver, the first FreeTDS library path that exists is
        // used instead. If none exists, the name is kept as it was.
        if (!driverRegistered(ci.Driver)) {
            // not in odbcinst.ini: name the driver library itself
            for (const char* lib : {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
                                    "/usr/lib/odbc/libtdsodbc.so", "/usr/local/lib/libtdsodbc.so"})
                if (QFileInfo::exists(QString::fromLatin1(lib))) { ci.Driver = QString::fromLatin1(lib); break; }
        }
        QString cs = ci.OdbcConnectionString();
        // The completed connection string the driver writes here is not read.
        SQLWCHAR out[1024];
        SQLSMALLINT outLen = 0;
        SQLRETURN rc = SQLDriverConnectW(FDbc, nullptr, reinterpret_cast<SQLWCHAR*>(const_cast<ushort*>(cs.utf16())), SQL_NTS,
                                         out, 1024, &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            // The diagnostics must be read before the connection handle is freed, because they
            // live on that handle.
            QString diag = diagnostics(SQL_HANDLE_DBC, FDbc);
            SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
            SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
            throw ESqlError(QStringLiteral("Cannot connect to SQL Server '%1': %2").arg(info.DataSource, diag));
        }
        FConnected = true;
    }
    ~OdbcSession() override
    {
        // Unlinking comes before disconnecting, so any open results see no session and leave their
        // statement handles alone.
        Unlink();
        if (FConnected) SQLDisconnect(FDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, FDbc);
        SQLFreeHandle(SQL_HANDLE_ENV, FEnv);
    }
    std::unique_ptr<TSqlCommand> Prepare(const QString& sql) override { return std::make_unique<OdbcCommand>(this, sql); }
    void BeginTrans() override
    {
        std::lock_guard<std::recursive_mutex> g(Mutex());
        // With autocommit off, ODBC starts a transaction implicitly with the next statement on
        // this connection.
        if (!SQL_SUCCEEDED(SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            raise(SQL_HANDLE_DBC, FDbc);
        FInTrans = true;
    }
    void CommitTrans() override { endTrans(SQL_COMMIT); }
    void RollbackTrans() override { endTrans(SQL_ROLLBACK); }
    bool InTransaction() const override { return FInTrans; }
    QString ProviderName() const override { return QStringLiteral("ODBC"); }
    SQLHDBC dbc() const { return FDbc; }

private:
    bool driverRegistered(const QString& name)
    {
        SQLWCHAR desc[256], attrs[1024];
        SQLSMALLINT dl = 0, al = 0;
        SQLUSMALLINT dir = SQL_FETCH_FIRST;
        // Installed drivers are listed by description, one per call, until the driver manager
        // reports no more.
        while (SQL_SUCCEEDED(SQLDriversW(FEnv, dir, desc, 255, &dl, attrs, 1023, &al))) {
            dir = SQL_FETCH_NEXT;
            if (QString::fromUtf16(reinterpret_cast<const char16_t*>(desc), std::min<int>(dl, 255)).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    // Autocommit is turned back on and the flag cleared even when ending the transaction fails, so
    // a failed commit still leaves the session out of transaction mode. The error is raised last.
    void endTrans(SQLSMALLINT how)
    {
        std::lock_guard<std::recursive_mutex> g(Mutex());
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, FDbc, how);
        SQLSetConnectAttr(FDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        FInTrans = false;
        if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_DBC, FDbc);
    }
    SQLHENV FEnv = SQL_NULL_HENV;
    SQLHDBC FDbc = SQL_NULL_HDBC;
    bool FConnected = false;
    bool FInTrans = false;
};

// The SQL text is rewritten once, here, so Execute and Open send the "?" form and bind by FNames.
OdbcCommand::OdbcCommand(OdbcSession* s, const QString& sql) : FLink(s->SessionLink()) { FSql = markers(sql, FNames); }

OdbcSession* OdbcCommand::session()
{
    if (!FLink->Session) throw ESqlError(QStringLiteral("The connection is closed."));
    return static_cast<OdbcSession*>(FLink->Session);
}

int64_t OdbcCommand::Execute(const TSqlParams& params)
{
    // The lock is held from allocation to the last result, so no other call on this link can use
    // the connection in between.
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    OdbcStatement st(session()->dbc(), FTimeout);
    st.bind(FNames, params);
    st.execute(FSql);
    int64_t rows = 0;
    // Every result of a batch is stepped through. The last count of zero or more is kept; a count
    // of -1 means none was available and is skipped. For example, two updates of 3 and 5 rows
    // return 5.
    for (;;) {
        SQLLEN n = -1;
        SQLRowCount(st.h, &n);
        if (n >= 0) rows = n;
        SQLRETURN rc = SQLMoreResults(st.h);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_STMT, st.h);
    }
    return rows;
}

std::unique_ptr<TSqlResult> OdbcCommand::Open(const TSqlParams& params)
{
    std::lock_guard<std::recursive_mutex> g(FLink->Mutex);
    // The statement lives in the returned result, and its parameter buffers live with it.
    auto st = std::make_unique<OdbcStatement>(session()->dbc(), FTimeout);
    st->bind(FNames, params);
    st->execute(FSql);
    // Results without columns, such as counts from statements before the SELECT, are skipped. The
    // first result with columns is returned.
    for (;;) {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st->h, &cols);
        if (cols > 0) break;
        SQLRETURN rc = SQLMoreResults(st->h);
        if (rc == SQL_NO_DATA) throw ESqlError(QStringLiteral("The command did not return a row set."));
        if (!SQL_SUCCEEDED(rc)) raise(SQL_HANDLE_STMT, st->h);
    }
    return std::make_unique<OdbcResult>(FLink, std::move(st));
}

} // namespace

std::unique_ptr<TSqlSession> CreateOdbcSession(const TSqlConnectionInfo& info)
{
    return std::make_unique<OdbcSession>(info);
}

// exposed for tests of the marker rewriting
QString OdbcParameterMarkers(const QString& sql, QStringList& names) { return markers(sql, names); }
