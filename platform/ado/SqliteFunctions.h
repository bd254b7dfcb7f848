// Registered SQLite functions and the runtime value conversions they share with the session.
#pragma once

#include "SqlInternal.h"

struct sqlite3;
struct sqlite3_value;
struct sqlite3_context;

namespace sqlimpl {

// A value as SQLite holds it, with exact decimals recognised.
struct V {
    enum K { Null, Int, Real, Text, Dec, Blob } k = Null;
    int64_t i = 0;
    double r = 0;
    QString s;
    sqlimpl::Dec d;
    QByteArray b;
};

// What the functions need of their session.
class FunctionHost {
public:
    virtual ~FunctionHost() = default;
    virtual const QString& DateFormat() const = 0;   // "dmy", "mdy", ...
    virtual int TranCount() const = 0;               // @@TRANCOUNT
    virtual double StatementTime() const = 0;        // GETDATE() of the running statement
    // SCOPE_IDENTITY() and @@IDENTITY; False for NULL.
    virtual bool ScopeIdentity(int64_t& Value) const = 0;
    virtual bool LastIdentity(int64_t& Value) const = 0;
    virtual int64_t RowCount() const = 0;            // @@ROWCOUNT
    virtual int LastError() const = 0;               // @@ERROR
};

V ValueOf(sqlite3_value* v);
void SetResult(sqlite3_context* ctx, const V& v);
int64_t ToInt64(const V& v, TSqlDataType to);
Dec ToDec(const V& v);
double ToReal(const V& v);
QString ToText(const V& v);
// A float as the server shows it in text: style 0 up to six digits, scientific past them;
// 1 and 2 always scientific with eight and sixteen digits (the exponent has three digits).
QString FloatToText(double v, int style = 0);
// userText: text of the statement or a text parameter, read under the session's DATEFORMAT
// even when it looks like the stored form of a date (which is read as it is otherwise).
double ToDate(const V& v, const QString& dateFormat, bool userText = false, bool isoYearFirst = false);
// Converts as an assignment (assign: too long text is an error) or a CAST (text cut).
V Convert(const V& v, const TSqlTypeInfo& t, bool assign, const QString& dateFormat, bool userText = false);
int TsqlCompare(int n1, const void* a, int n2, const void* b);
void RegisterFunctions(sqlite3* db, FunctionHost* host);

} // namespace sqlimpl
