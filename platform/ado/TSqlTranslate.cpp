// T-SQL to SQLite: tokenizer, batch splitter and a translating parser that carries the
// SQL Server type of every expression, so that ISNULL, "+", comparisons and assignments
// convert as the server would (see SqlInternal.h for the storage forms).
#include "SqlInternal.h"
#include "platform/rtl/Guards.h"

#include <QRegularExpression>
#include <QSet>

namespace sqlimpl {

// ---------------------------------------------------------------- tokens

bool Token::is(const char* kw) const
{
    // Only a bare identifier matches, and case is ignored. A bracketed or double-quoted word is a
    // QIdent, so [SELECT] is never taken for the keyword and stays a name.
    return kind == Ident && text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

// '#' may start an identifier, so a temporary table name such as #work is read as one token. '@'
// is not a start here because the variable branch of Tokenize handles it earlier.
static bool isIdStart(QChar c) { return c.isLetter() || c == u'_' || c == u'#'; }
// Later characters may also be '$' and '@', so a name such as a@b or x$1 stays one token.
static bool isIdChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@'; }

// A single left-to-right pass in which each branch reads one whole token and then continues. The
// order of the branches matters. Comments are tested before the '-' and '/' operators. N'..' is
// tested before identifiers, or N would become a name followed by a string. A number starting with
// '.' is tested before the '.' operator, and '@' is tested before identifiers. No sign is ever
// part of a Num token; unary minus is handled by the parser.
std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Token::Kind k, QString text, bool nstr = false) {
        Token t; t.kind = k; t.text = std::move(text); t.nstr = nstr; out.push_back(std::move(t));
    };
    while (i < n) {
        QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        // A "--" comment runs up to, but not including, the newline; the newline is then skipped
        // as blank space.
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int j = s.indexOf(QLatin1String("*/"), i + 2);
            if (j < 0) throw ESqlError(QStringLiteral("Missing end comment mark '*/'."));
            i = j + 2;
            continue;
        }
        // Either case of the N prefix marks a national string. nstr is carried on the token so
        // that primary() types the literal as nvarchar instead of varchar.
        if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            bool nstr = c != u'\'';
            i += nstr ? 2 : 1;
            QString v;
            for (;;) {
                if (i >= n) throw ESqlError(QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(v));
                if (s[i] == u'\'') {
                    // A doubled quote inside a literal stands for one quote, so 'it''s' yields the
                    // text it's. A single quote closes the literal.
                    if (i + 1 < n && s[i + 1] == u'\'') { v += u'\''; i += 2; continue; }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            push(Token::Str, v, nstr);
            continue;
        }
        // Bracketed and double-quoted names both become QIdent. A doubled closing character
        // escapes itself, so [a]]b] is the name a]b.
        if (c == u'[' || c == u'"') {
            QChar close = c == u'[' ? u']' : u'"';
            ++i;
            QString v;
            for (;;) {
                if (i >= n) throw ESqlError(QStringLiteral("Unclosed quotation mark before the character string '%1'.").arg(v));
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) { v += close; i += 2; continue; }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            push(Token::QIdent, v);
            continue;
        }
        // Digits, an optional fraction, then an exponent only when a digit, or a sign and a digit,
        // follows the 'e'. So "1.5e-3" is one token, while in "1e" the 'e' is left to start the
        // next identifier.
        if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') { ++j; while (j < n && s[j].isDigit()) ++j; }
            if (j < n && (s[j] == u'e' || s[j] == u'E') && j + 1 < n
                && (s[j + 1].isDigit() || ((s[j + 1] == u'+' || s[j + 1] == u'-') && j + 2 < n && s[j + 2].isDigit()))) {
                // This skips the 'e' and the next character, whether that is a sign or the first
                // exponent digit; the loop then takes the remaining digits.
                j += 2;
                while (j < n && s[j].isDigit()) ++j;
            }
            push(Token::Num, s.mid(i, j - i));
            i = j;
            continue;
        }
        // '@' followed by identifier characters. A "@@" name such as @@ROWCOUNT becomes an Ident,
        // which primary() maps to a function; a single '@' gives a Var. A bare '@' becomes a Var
        // whose text is "@".
        if (c == u'@') {
            int j = i + 1;
            while (j < n && (isIdChar(s[j]))) ++j;
            QString v = s.mid(i, j - i);
            push(v.startsWith(QLatin1String("@@")) ? Token::Ident : Token::Var, v);
            i = j;
            continue;
        }
        // ":name" is a named parameter, and the token text leaves out the colon. A ':' that is not
        // followed by a letter or '_' falls through to the syntax error, because ':' is not among
        // the operator characters.
        if (c == u':' && i + 1 < n && (s[i + 1].isLetter() || s[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
            push(Token::Param, s.mid(i + 1, j - i - 1));
            i = j;
            continue;
        }
        // Each '?' becomes its own QMark token. primary() numbers them in order as :__pN.
        if (c == u'?') { push(Token::QMark, QStringLiteral("?")); ++i; continue; }
        if (isIdStart(c)) {
            int j = i + 1;
            while (j < n && isIdChar(s[j])) ++j;
            push(Token::Ident, s.mid(i, j - i));
            i = j;
            continue;
        }
        // Two-character operators are tried before single characters, so "<>" and ">=" are one
        // token and not '<' and '>' or '>' and '='.
        static const char* two[] = {"<>", "!=", "<=", ">=", "!<", "!>", "||", "+=", "-="};
        bool done = false;
        for (const char* t : two) {
            if (i + 1 < n && s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1])) {
                push(Token::Op, QString::fromLatin1(t, 2));
                i += 2;
                done = true;
                break;
            }
        }
        if (done) continue;
        // Any character that is not in this set, and was not taken by an earlier branch, stops
        // tokenizing with a syntax error that names the character.
        if (QStringLiteral("=<>+-*/%(),.;&|^~!").contains(c)) { push(Token::Op, QString(c)); ++i; continue; }
        throw ESqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(c));
    }
    return out;
}

// The name is wrapped in double quotes with inner quotes doubled, so a"b becomes "a""b". Every
// table, column and alias in the generated SQL goes through here.
QString QuoteId(const QString& s)
{
    QString r = s;
    r.replace(u'"', QLatin1String("\"\""));
    return u'"' + r + u'"';
}

// A string literal is built the same way with single quotes, so O'Brien becomes 'O''Brien'.
static QString quoteStr(const QString& s)
{
    QString r = s;
    r.replace(u'\'', QLatin1String("''"));
    return u'\'' + r + u'\'';
}

// what the embedded engine does not run, named rather than misread
[[noreturn]] static void refuseConstruct(const QString& construct)
{
    // Each refusal carries the same wording, so a caller sees which construct was declined and not
    // a misleading syntax error.
    throw ESqlError(QStringLiteral("construct %1 is not supported by the embedded engine").arg(construct));
}

// ---------------------------------------------------------------- types

TSqlTypeInfo ParseTypeName(const QString& text)
{
    // Any base name not listed below leaves t at its default Type, which typeAt reports as an
    // unknown data type. The text is lower-cased first, so "VARCHAR(10)" and "varchar(10)" read
    // alike.
    TSqlTypeInfo t;
    QString s = text.trimmed().toLower();
    // The base name is the part before '('. For "decimal(10, 2)" the base is "decimal", a = 10 and
    // b = 2.
    int paren = s.indexOf(u'(');
    QString base = (paren < 0 ? s : s.left(paren)).trimmed();
    int a = 0, b = 0;
    bool hasA = false;
    if (paren >= 0) {
        QString args = s.mid(paren + 1);
        // Only the text up to the first ')' is read as arguments, and it is split on commas.
        args = args.left(args.indexOf(u')'));
        QStringList parts = args.split(u',');
        // "max" is size 0, which is how every text or binary size of 0 reads in this code as
        // unbounded. hasA stays false in that case.
        if (parts.value(0).trimmed() == QLatin1String("max")) a = 0;
        else a = parts.value(0).trimmed().toInt(&hasA);
        // A second argument that is not a number reads as 0.
        if (parts.size() > 1) b = parts[1].trimmed().toInt();
    }
    using T = TSqlDataType;
    // Names with the same storage share one type. money and smallmoney are both Money and differ
    // only by precision 19 or 10; DATALENGTH later uses precision 10 to tell 4 bytes from 8.
    // float, real and double are all Float.
    if (base == QLatin1String("bit")) t.Type = T::Bit;
    else if (base == QLatin1String("tinyint")) t.Type = T::TinyInt;
    else if (base == QLatin1String("smallint")) t.Type = T::SmallInt;
    else if (base == QLatin1String("int") || base == QLatin1String("integer")) t.Type = T::Int;
    else if (base == QLatin1String("bigint")) t.Type = T::BigInt;
    else if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) {
        // decimal without a readable precision is decimal(18, 0); with one argument the scale is
        // 0, so decimal(7) is decimal(7, 0).
        t.Type = T::Decimal; t.Precision = hasA ? a : 18; t.Scale = b;
    } else if (base == QLatin1String("money")) { t.Type = T::Money; t.Precision = 19; t.Scale = 4; }
    else if (base == QLatin1String("smallmoney")) { t.Type = T::Money; t.Precision = 10; t.Scale = 4; }
    else if (base == QLatin1String("float") || base == QLatin1String("real") || base == QLatin1String("double")) t.Type = T::Float;
    else if (base == QLatin1String("char")) { t.Type = T::Char; t.Size = paren < 0 ? 1 : a; }
    else if (base == QLatin1String("varchar") || base == QLatin1String("text")) { t.Type = T::VarChar; t.Size = paren < 0 ? (base == QLatin1String("text") ? 0 : 1) : a; }
    else if (base == QLatin1String("nchar")) { t.Type = T::NChar; t.Size = paren < 0 ? 1 : a; }
    else if (base == QLatin1String("nvarchar") || base == QLatin1String("ntext") || base == QLatin1String("sysname")) { t.Type = T::NVarChar; t.Size = paren < 0 ? (base == QLatin1String("nvarchar") ? 1 : 0) : a; }
    else if (base == QLatin1String("datetime") || base == QLatin1String("datetime2")) t.Type = T::DateTime;
    else if (base == QLatin1String("smalldatetime")) t.Type = T::SmallDateTime;
    else if (base == QLatin1String("date")) t.Type = T::Date;
    else if (base == QLatin1String("varbinary") || base == QLatin1String("binary") || base == QLatin1String("image") || base == QLatin1String("blob")) { t.Type = T::Binary; t.Size = a; }
    // For text types without parentheses the size differs by name. char, varchar, nchar and
    // nvarchar get 1, as the server gives a declaration without length. text, ntext and sysname
    // get 0, which means max.
    return t;
}

// ---------------------------------------------------------------- batches

static bool isStmtStart(const Token& t)
{
    // These words end the statement before them when the batch is split without ';'. Only a bare
    // identifier counts, so a column named [Set] does not.
    static const char* kws[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "DECLARE", "SET", "IF",
                                "ELSE", "BEGIN", "END", "TRUNCATE", "PRINT", "GO", "COMMIT", "ROLLBACK", "WHILE",
                                "RETURN", "EXEC", "EXECUTE", "ALTER"};
    if (t.kind != Token::Ident) return false;
    for (const char* k : kws) if (t.is(k)) return true;
    return false;
}

// Returns the index of the ';' or of the keyword that ends the statement starting at i, or end
// when neither comes. Parentheses and CASE ... END are tracked, so nested SELECTs and a CASE's END
// do not cut the statement.
static int findEnd(const std::vector<Token>& toks, int i, int end)
{
    // i is the statement's first token
    const Token& first = toks[i];
    // The exceptions below keep a statement's own clauses inside it. These are INSERT ... SELECT,
    // SELECT after a set operator, UPDATE ... SET, and DROP TABLE IF EXISTS.
    bool insert = first.is("INSERT");
    bool update = first.is("UPDATE");
    bool seenSource = false;
    int depth = 0, cases = 0;
    for (int j = i + 1; j < end; ++j) {
        const Token& t = toks[j];
        if (t.op("(")) { ++depth; continue; }
        if (t.op(")")) { --depth; continue; }
        if (t.is("CASE")) { ++cases; continue; }
        // END closes a CASE only while one is open; otherwise it is a statement keyword. That is
        // how the END of a BEGIN block ends the statement before it.
        if (cases > 0 && t.is("END")) { --cases; continue; }
        if (depth > 0 || cases > 0) continue;
        if (t.op(";")) return j;
        // After VALUES the INSERT already has its source, so a later SELECT is a new statement.
        // For example "INSERT INTO t VALUES (1) SELECT * FROM t" splits at SELECT.
        if (t.is("VALUES")) seenSource = true;
        if (!isStmtStart(t)) continue;
        const Token& prev = toks[j - 1];
        if (t.is("SELECT")) {
            // The first SELECT after INSERT is the INSERT's source, as in "INSERT INTO t SELECT
            // 1".
            if (insert && !seenSource) { seenSource = true; continue; }
            if (prev.is("UNION") || prev.is("ALL") || prev.is("EXCEPT") || prev.is("INTERSECT")) continue;
        }
        // Only the first SET after UPDATE belongs to it. "UPDATE t SET a = 1 SET @x = 2" splits at
        // the second SET.
        if (t.is("SET") && update) { update = false; continue; }
        if (t.is("IF") && prev.is("TABLE") && first.is("DROP")) continue;   // DROP TABLE IF EXISTS
        return j;
    }
    return end;
}

// Like findEnd, but it starts at i itself, takes no exceptions and ignores ';'. It returns the
// first keyword at depth 0 that starts a statement. For "IF @a > 1 SELECT 1" that is the SELECT,
// and the condition is the tokens before it.
static int findCondEnd(const std::vector<Token>& toks, int i, int end)
{
    int depth = 0, cases = 0;
    for (int j = i; j < end; ++j) {
        const Token& t = toks[j];
        if (t.op("(")) { ++depth; continue; }
        if (t.op(")")) { --depth; continue; }
        if (t.is("CASE")) { ++cases; continue; }
        if (cases > 0 && t.is("END")) { --cases; continue; }
        if (depth == 0 && cases == 0 && isStmtStart(t)) return j;
    }
    return end;
}

// i must point at the '('. The result is the index of its matching ')', counted with nesting, so
// "(a, (b))" matches the outer pair. When no match comes before end, a syntax error is raised.
static int matchParen(const std::vector<Token>& toks, int i, int end)
{
    int depth = 0;
    for (int j = i; j < end; ++j) {
        if (toks[j].op("(")) ++depth;
        else if (toks[j].op(")") && --depth == 0) return j;
    }
    throw ESqlError(QStringLiteral("Incorrect syntax: missing ')'."));
}

// Reads a type name and its optional parenthesized arguments, and leaves i just after them. The
// type is checked three ways: it must not be a refused server type, it must be known to
// ParseTypeName, and a decimal must be at most decimal(38) with a scale no larger than its
// precision.
static TSqlTypeInfo typeAt(const std::vector<Token>& toks, int& i, int end)
{
    if (i >= end) throw ESqlError(QStringLiteral("Incorrect syntax: a type is expected."));
    QString text = toks[i].text;
    ++i;
    if (i < end && toks[i].op("(")) {
        int j = matchParen(toks, i, end);
        text += u'(';
        // Argument tokens are joined without separators, so "decimal ( 10 , 2 )" becomes
        // "decimal(10,2)" before parsing.
        for (int k = i + 1; k < j; ++k) text += toks[k].text;
        text += u')';
        i = j + 1;
    }
    // the server's types without a translation (datetime2 reads and rounds otherwise than datetime)
    static const QSet<QString> unbuilt = {"time", "datetime2", "datetimeoffset", "uniqueidentifier", "xml", "sql_variant", "hierarchyid",
                                          "geography", "geometry", "rowversion", "timestamp", "cursor", "table", "json", "vector"};
    // Only the base name, lower-cased, is compared against the refused set, so DATETIME2(3) is
    // refused like datetime2.
    const QString name = text.section(u'(', 0, 0).trimmed().toLower();
    if (unbuilt.contains(name)) refuseConstruct(QStringLiteral("data type ") + name);
    TSqlTypeInfo t = ParseTypeName(text);
    if (t.Type == TSqlDataType::Unknown)
        throw ESqlError(QStringLiteral("Column, parameter, or variable: cannot find data type %1.").arg(text));
    // For example, decimal(10, 12) and decimal(39) are both rejected here with the server's
    // wording.
    if (t.Type == TSqlDataType::Decimal && (t.Precision > 38 || t.Scale > t.Precision))
        throw ESqlError(QStringLiteral("The scale must be less than or equal to the precision, and the precision at most 38: %1.").arg(text));
    return t;
}

// Statements of T-SQL the engine has no translation for: refused when the batch is read, so
// that nothing of it runs.
static void refuseStatement(const std::vector<Token>& toks, int i, int end)
{
    // Only the statement's first token is checked, and only when it is a bare identifier.
    static const char* kws[] = {"MERGE", "WHILE", "EXEC", "EXECUTE", "RETURN", "THROW", "RAISERROR", "WAITFOR", "GOTO", "BREAK",
                                "CONTINUE", "USE", "GRANT", "REVOKE", "DENY", "OPEN", "CLOSE", "FETCH", "DEALLOCATE", "BULK",
                                "DBCC", "CHECKPOINT", "KILL", "RECONFIGURE", "BACKUP", "RESTORE", "READTEXT", "WRITETEXT",
                                "UPDATETEXT", "REVERT", "SETUSER", "SHUTDOWN", "ENABLE", "DISABLE"};
    const Token& t = toks[i];
    if (t.kind != Token::Ident) return;
    if (t.is("SAVE")) refuseConstruct(QStringLiteral("SAVE TRANSACTION"));
    // ALTER names the word after it in the message, so the caller sees "ALTER TABLE" or "ALTER
    // PROCEDURE". ALTER starts a statement in isStmtStart, so every ALTER that reaches parseStep
    // is refused here.
    if (t.is("ALTER")) refuseConstruct(QStringLiteral("ALTER ") + (i + 1 < end ? toks[i + 1].text.toUpper() : QString()));
    for (const char* k : kws)
        if (t.is(k)) refuseConstruct(t.text.toUpper());
}

// SET options: the settings the engine keeps are taken (and DATEFORMAT and LANGUAGE applied
// when the step runs); a setting it cannot honour is refused rather than ignored.
static void checkSetOption(const QString& option, const QString& value)
{
    // option arrives upper-cased from parseStep, and value is the rest of the SET joined with
    // single spaces. Every branch either returns, which accepts the setting, or throws.
    const QString v = value.toUpper();
    auto refuse = [&] { refuseConstruct(QStringLiteral("SET %1 %2").arg(option, value).trimmed()); };
    // ON/OFF settings and the values the engine behaves as
    static const QHash<QString, QString> onOff = {
        {"ANSI_NULLS", "ON"}, {"ANSI_PADDING", "ON"}, {"ANSI_WARNINGS", "ON"}, {"ANSI_NULL_DFLT_ON", "ON"},
        {"ANSI_NULL_DFLT_OFF", "OFF"}, {"CONCAT_NULL_YIELDS_NULL", "ON"}, {"QUOTED_IDENTIFIER", "ON"},
        {"ARITHIGNORE", "OFF"}, {"NUMERIC_ROUNDABORT", "OFF"}, {"XACT_ABORT", "OFF"}, {"IMPLICIT_TRANSACTIONS", "OFF"},
        {"SHOWPLAN_ALL", "OFF"}, {"SHOWPLAN_TEXT", "OFF"}, {"SHOWPLAN_XML", "OFF"}, {"FMTONLY", "OFF"},
        {"NOEXEC", "OFF"}, {"PARSEONLY", "OFF"},
        // these change messages or plans, not answers
        {"NOCOUNT", "*"}, {"ARITHABORT", "*"}, {"CURSOR_CLOSE_ON_COMMIT", "*"}, {"FORCEPLAN", "*"}};
    // An ON/OFF option accepts only ON or OFF. Unless its entry is "*", the value must also equal
    // the one the engine behaves as. SET ANSI_NULLS OFF is refused, while SET NOCOUNT OFF and SET
    // NOCOUNT ON both pass.
    auto it = onOff.constFind(option);
    if (it != onOff.constEnd()) {
        if (v != QLatin1String("ON") && v != QLatin1String("OFF")) refuse();
        if (*it != QLatin1String("*") && v != *it) refuse();
        return;
    }
    if (option == QLatin1String("DATEFORMAT")) {
        static const QStringList ok = {"DMY", "MDY", "YMD", "YDM", "MYD", "DYM"};
        // An unknown DATEFORMAT is an ordinary error with the server's message, not a refused
        // construct.
        if (!ok.contains(v)) throw ESqlError(QStringLiteral("'%1' is not a valid DATEFORMAT.").arg(value));
        return;
    }
    if (option == QLatin1String("LANGUAGE")) {   // its month and day names are English only
        if (v != QLatin1String("US_ENGLISH") && v != QLatin1String("ENGLISH")) refuse();
        return;
    }
    if (option == QLatin1String("DATEFIRST")) { if (v != QLatin1String("7")) refuse(); return; }
    if (option == QLatin1String("ROWCOUNT")) { if (v != QLatin1String("0")) refuse(); return; }
    if (option == QLatin1String("TEXTSIZE")) { if (v != QLatin1String("-1") && v != QLatin1String("2147483647")) refuse(); return; }
    if (option == QLatin1String("LOCK_TIMEOUT")) { if (v != QLatin1String("-1")) refuse(); return; }
    if (option == QLatin1String("DEADLOCK_PRIORITY")) return;
    if (option == QLatin1String("IDENTITY_INSERT")) {   // explicit identity values are always taken
        // The value here is "<table> ON" or "<table> OFF", since the table name is part of it, so
        // only its ending is checked.
        if (!v.endsWith(QLatin1String(" ON")) && !v.endsWith(QLatin1String(" OFF"))) refuse();
        return;
    }
    if (option == QLatin1String("STATISTICS")) {   // IO and TIME only add messages
        // IO and TIME may be switched either way. Any other STATISTICS setting may only be turned
        // OFF, so "PROFILE OFF" passes and "PROFILE ON" is refused.
        if (v != QLatin1String("IO ON") && v != QLatin1String("IO OFF") && v != QLatin1String("TIME ON") && v != QLatin1String("TIME OFF")
            && !v.endsWith(QLatin1String(" OFF")))
            refuse();
        return;
    }
    if (option == QLatin1String("TRANSACTION")) {   // one connection sees the same rows at any level
        static const QStringList levels = {"ISOLATION LEVEL READ UNCOMMITTED", "ISOLATION LEVEL READ COMMITTED",
                                           "ISOLATION LEVEL REPEATABLE READ", "ISOLATION LEVEL SNAPSHOT", "ISOLATION LEVEL SERIALIZABLE"};
        // The value was joined with single spaces, so the level matches however it was spaced or
        // cased in the source.
        if (!levels.contains(v)) refuse();
        return;
    }
    // An option that is not named above is refused, never ignored.
    refuseConstruct(QStringLiteral("SET ") + option);
}

static Step parseStep(const std::vector<Token>& toks, int& i, int end);

// Reads steps from i up to end. A stray ';' between steps is skipped. With untilEnd the block's
// END is consumed and closes the list, and reaching end without it is an error.
static std::vector<Step> parseSteps(const std::vector<Token>& toks, int& i, int end, bool untilEnd)
{
    std::vector<Step> steps;
    while (i < end) {
        if (toks[i].op(";")) { ++i; continue; }
        // An END seen here closes the innermost BEGIN, because each nested BEGIN has its own
        // parseSteps call.
        if (untilEnd && toks[i].is("END")) { ++i; return steps; }
        steps.push_back(parseStep(toks, i, end));
    }
    if (untilEnd) throw ESqlError(QStringLiteral("Incorrect syntax: BEGIN without END."));
    return steps;
}

static Step parseStep(const std::vector<Token>& toks, int& i, int end)
{
    // Each branch below sets s.kind, except the PRINT branch. The branches record token ranges to
    // be translated later, or nested steps, and leave i on the first token after the step.
    Step s;
    const Token& t = toks[i];
    // After TRAN or TRANSACTION, one more identifier is taken as the transaction's name unless it
    // starts a statement. "BEGIN TRAN t1 SELECT 1" skips t1, while "COMMIT TRAN SELECT 1" keeps
    // the SELECT.
    auto skipTranName = [&] {
        if (i < end && (toks[i].is("TRAN") || toks[i].is("TRANSACTION"))) {
            ++i;
            if (i < end && toks[i].kind == Token::Ident && !isStmtStart(toks[i])) ++i;
        }
    };
    // a batch separator of client tools, which the server never sees
    if (t.is("GO")) refuseConstruct(QStringLiteral("GO"));
    // Refused statements are stopped before any dispatch. Several of them, such as WHILE, EXEC and
    // RETURN, are statement starts for findEnd but have no branch here.
    refuseStatement(toks, i, end);
    // BEGIN TRY, BEGIN CATCH and BEGIN DISTRIBUTED are refused. BEGIN TRAN is a transaction start.
    // Any other BEGIN opens a block whose steps run up to the matching END.
    if (t.is("BEGIN")) {
        if (i + 1 < end && (toks[i + 1].is("TRY") || toks[i + 1].is("CATCH") || toks[i + 1].is("DISTRIBUTED")))
            refuseConstruct(QStringLiteral("BEGIN ") + toks[i + 1].text.toUpper());
        ++i;
        if (i < end && (toks[i].is("TRAN") || toks[i].is("TRANSACTION"))) {
            --i; ++i; skipTranName();
            s.kind = Step::Begin;
            return s;
        }
        s.kind = Step::Block;
        s.thenSteps = parseSteps(toks, i, end, true);
        return s;
    }
    if (t.is("COMMIT") || t.is("ROLLBACK")) {
        s.kind = t.is("COMMIT") ? Step::Commit : Step::Rollback;
        ++i;
        skipTranName();
        return s;
    }
    // The condition is the token range [begin, end) up to the first statement keyword. An empty
    // condition, or one that leaves no statement to run, is a syntax error.
    if (t.is("IF")) {
        ++i;
        s.kind = Step::If;
        s.begin = i;
        s.end = findCondEnd(toks, i, end);
        if (s.end == s.begin || s.end >= end) throw ESqlError(QStringLiteral("Incorrect syntax near 'IF'."));
        i = s.end;
        // Exactly one step is the THEN branch; several need a BEGIN ... END block, which parses as
        // one Block step.
        s.thenSteps.push_back(parseStep(toks, i, end));
        while (i < end && toks[i].op(";")) ++i;
        // ';' between the THEN step and ELSE is skipped, so "IF c SELECT 1; ELSE SELECT 2" still
        // pairs the ELSE with this IF.
        if (i < end && toks[i].is("ELSE")) {
            ++i;
            s.elseSteps.push_back(parseStep(toks, i, end));
        }
        return s;
    }
    // Each DECLARE becomes a Block that holds one Declare step per comma-separated variable, in
    // source order.
    if (t.is("DECLARE")) {
        ++i;
        s.kind = Step::Block;
        for (;;) {
            // The token after the name is checked before the Var test, so "DECLARE c CURSOR" is
            // reported as a refused cursor and not as a syntax error about c.
            if (i + 1 < end && (toks[i + 1].is("CURSOR") || (toks[i + 1].is("INSENSITIVE") || toks[i + 1].is("SCROLL"))))
                refuseConstruct(QStringLiteral("DECLARE CURSOR"));
            if (i >= end || toks[i].kind != Token::Var) throw ESqlError(QStringLiteral("Incorrect syntax near 'DECLARE'."));
            Step d;
            d.kind = Step::Declare;
            d.var = toks[i].text;
            ++i;
            if (i < end && toks[i].is("AS")) ++i;
            // A table variable keeps only the token range of its parenthesized column list;
            // nothing is translated here.
            if (i < end && toks[i].is("TABLE")) {
                ++i;
                d.isTable = true;
                d.begin = i;
                d.end = matchParen(toks, i, end) + 1;
                i = d.end;
            } else {
                d.type = typeAt(toks, i, end);
                // The initializer ends at the first ',', ';' or statement keyword at depth 0. In
                // "DECLARE @a int = f(1, 2), @b int" it is "f(1, 2)", and the ',' then starts @b.
                if (i < end && toks[i].op("=")) {
                    ++i;
                    d.initBegin = i;
                    int depth = 0, j = i;
                    for (; j < end; ++j) {
                        if (toks[j].op("(")) ++depth;
                        else if (toks[j].op(")")) --depth;
                        else if (depth == 0 && (toks[j].op(",") || toks[j].op(";") || isStmtStart(toks[j]))) break;
                    }
                    d.initEnd = j;
                    i = j;
                }
            }
            s.thenSteps.push_back(d);
            // A ',' continues the same DECLARE with the next variable; anything else ends it.
            if (i < end && toks[i].op(",")) { ++i; continue; }
            break;
        }
        return s;
    }
    if (t.is("SET")) {
        ++i;
        // SET @var = expr becomes a SetVar whose expression is the range after '='.
        if (i < end && toks[i].kind == Token::Var) {
            s.kind = Step::SetVar;
            s.var = toks[i].text;
            ++i;
            if (i >= end || !toks[i].op("=")) throw ESqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(s.var));
            ++i;
            s.begin = i;
            s.end = findCondEnd(toks, i, end);
            // a SET expression ends at the next statement; ';' too
            for (int j = s.begin, depth = 0; j < s.end; ++j) {
                if (toks[j].op("(")) ++depth;
                else if (toks[j].op(")")) --depth;
                else if (depth == 0 && toks[j].op(";")) { s.end = j; break; }
            }
            i = s.end;
            return s;
        }
        // Any SET that is not a variable assignment is an option. One value may follow several
        // options, as in "SET ANSI_NULLS, QUOTED_IDENTIFIER ON".
        s.kind = Step::Option;
        // SET ANSI_NULLS, QUOTED_IDENTIFIER ON: one value for a list of options
        QStringList options;
        // Option names are upper-cased here, which is the form checkSetOption compares against.
        if (i < end) { options << toks[i].text.toUpper(); ++i; }
        while (i + 1 < end && toks[i].op(",")) { options << toks[i + 1].text.toUpper(); i += 2; }
        // The value is every token up to ';' or the next statement, joined with single spaces. For
        // "SET TRANSACTION ISOLATION LEVEL READ COMMITTED" it is "ISOLATION LEVEL READ COMMITTED".
        while (i < end && !toks[i].op(";") && !isStmtStart(toks[i])) {
            s.value += (s.value.isEmpty() ? QString() : QStringLiteral(" ")) + toks[i].text;
            ++i;
        }
        // Every option in the list is checked against the one value, so one unsupported option
        // refuses the whole SET. Only the first option name is kept in the step.
        for (const QString& o : options) checkSetOption(o, s.value);
        s.option = options.value(0);
        s.value = s.value.toUpper();
        return s;
    }
    // PRINT's tokens are skipped, and the step returns without a kind or a range being set here,
    // so no part of the message is kept.
    if (t.is("PRINT")) {
        ++i;
        while (i < end && !toks[i].op(";") && !isStmtStart(toks[i])) ++i;
        return s;
    }
    // Any other statement is kept as a token range [begin, end) for Translate to read later.
    s.kind = Step::Stmt;
    s.begin = i;
    if (t.is("WITH")) {
        // common table expressions: the statement ends where the one after them does
        int j = i + 1;
        // The skip runs over "name [(columns)] AS (query)" pairs separated by ','. This keeps the
        // SELECTs inside the definitions from ending the statement.
        while (j < end && (toks[j].kind == Token::Ident || toks[j].kind == Token::QIdent)) {
            ++j;
            if (j < end && toks[j].op("(")) j = matchParen(toks, j, end) + 1;
            if (j >= end || !toks[j].is("AS")) break;
            ++j;
            if (j >= end || !toks[j].op("(")) break;
            j = matchParen(toks, j, end) + 1;
            if (j < end && toks[j].op(",")) { ++j; continue; }
            break;
        }
        // The statement after the definitions is checked and ended from its own first token. The
        // step's range still starts at WITH, so Translate sees the definitions.
        if (j < end) refuseStatement(toks, j, end);
        s.end = j < end ? findEnd(toks, j, end) : end;
    } else
        s.end = findEnd(toks, i, end);
    i = s.end;
    return s;
}

// Splits one batch at the top level. Every token belongs to some step, and an END with no open
// BEGIN is left to parseStep.
std::vector<Step> SplitBatch(const std::vector<Token>& toks)
{
    int i = 0;
    return parseSteps(toks, i, int(toks.size()), false);
}

// ---------------------------------------------------------------- translator

namespace {

using T = TSqlDataType;
using Ty = TSqlTypeInfo;

// One translated expression. s is its SQLite text and t its SQL Server type. The flags and names
// let later steps choose conversions, collations and index-friendly rewrites without parsing s
// again.
struct Ex {
    QString s;
    Ty t;
    // A bare NULL. conv and CASE typing treat it as having no type, so it never forces a
    // conversion.
    bool nullLit = false;
    // A string literal. Comparisons with numbers or dates convert it to their type, as the server
    // does.
    bool strLit = false;
    // A numeric literal. exactResult sizes a literal past int's range by its digits, not as a full
    // bigint.
    bool numLit = false;
    QString name;   // column name when the expression is a column reference
    // Set only by a column reference or a select-list *. Wrapping in parentheses or a bitwise
    // operator clears it, so dateSide, ISNULL's rewrite and joinKey see only a bare column.
    bool isColumn = false;
    QString param;  // the parameter's SQLite name when the expression is one bare parameter
    TSqlColumn base; // the source column of a column reference
    // ISNULL(column, literal): the column and the literal as converted, so that an
    // equality on it can be put in a form an index on the column serves
    QString nullCol, nullDflt;
    bool count = false;   // an int that is never negative (a length or a position)
    int maxChars = -1;    // text of at most this many characters (RIGHT or LEFT by a literal count)
    QString lit;          // the text of a string literal
    // a parameter's text: its declared size does not bound the value, which keeps its length
    // until it lands in a column or a variable
    bool paramText = false;
};

// A table named in the statement. sql() leaves the schema out when it is empty, so SQLite resolves
// the name in its own order, temp before main.
struct Obj {
    QString schema;   // "" (search order), "main", "temp" or an attached catalog
    QString name;
    QString sql() const { return schema.isEmpty() ? QuoteId(name) : QuoteId(schema) + u'.' + QuoteId(name); }
};

// One entry of a FROM, read through alias. cols are the columns its expressions can name.
struct Source {
    QString alias;
    std::vector<TSqlColumn> cols;
    std::optional<Obj> table;   // a table, not a derived one
};

// The sources of one SELECT. parent points at the enclosing query, so a subquery can read columns
// of the outer row.
struct Scope {
    std::vector<Source> src;
    Scope* parent = nullptr;
};

struct SelOut {
    QString sql;
    std::vector<TSqlColumn> cols;
    // One entry per output column: the variable it assigns, or an empty string when the column is
    // returned as data.
    std::vector<QString> assignVars;
    std::optional<Obj> into;   // SELECT ... INTO table
    bool oneRow = false;       // at most one row: an aggregate without GROUP BY, or TOP 1
};

// Higher wins when two types meet in merge. So int with decimal gives decimal, varchar with
// nvarchar gives nvarchar, any number beats text, and a date beats everything. Unknown ranks 0.
int rank(const Ty& t)
{
    switch (t.Type) {
    case T::DateTime: return 20;
    case T::SmallDateTime: return 19;
    case T::Date: return 18;
    case T::Float: return 17;
    case T::Decimal: return 16;
    case T::Money: return 15;
    case T::BigInt: return 14;
    case T::Int: return 13;
    case T::SmallInt: return 12;
    case T::TinyInt: return 11;
    case T::Bit: return 10;
    case T::NVarChar: return 9;
    case T::NChar: return 8;
    case T::VarChar: return 7;
    case T::Char: return 6;
    case T::Binary: return 5;
    default: return 0;
    }
}

// The digits of an exact or integer type as decimal(p, s); false for other types.
bool exactDigits(const Ty& t, int& p, int& s)
{
    // An int is decimal(10, 0) and a tinyint or bit is decimal(3, 0); these are the digits merge
    // needs to size a decimal that holds either side.
    s = 0;
    switch (t.Type) {
    case T::Decimal: p = t.Precision ? t.Precision : 18; s = t.Scale; return true;
    case T::Money: p = 19; s = 4; return true;
    case T::Bit: case T::TinyInt: p = 3; return true;
    case T::SmallInt: p = 5; return true;
    case T::Int: p = 10; return true;
    case T::BigInt: p = 19; return true;
    default: return false;
    }
}

// The common type of two expressions, as used for CASE, COALESCE, UNION and bitwise operators. An
// Unknown side yields the other side unchanged.
Ty merge(const Ty& a, const Ty& b)
{
    if (a.Type == T::Unknown) return b;
    if (b.Type == T::Unknown) return a;
    Ty r = rank(a) >= rank(b) ? a : b;
    int pa, sa, pb, sb;
    // For example, merge(decimal(5,2), int) is decimal(12,2). The scale is max(2, 0) = 2, the
    // integer digits are max(3, 10) = 10, and 2 + 10 = 12, capped at kDecMaxDigits.
    if (r.Type == T::Decimal && exactDigits(a, pa, sa) && exactDigits(b, pb, sb)) {
        // a decimal that holds both: the larger scale and the larger integer part
        r.Scale = std::max(sa, sb);
        r.Precision = std::min(kDecMaxDigits, r.Scale + std::max(pa - sa, pb - sb));
    } else if (r.IsExact() && (a.IsExact() || b.IsExact())) {
        sa = a.IsExact() ? a.Scale : 0, sb = b.IsExact() ? b.Scale : 0;
        r.Scale = std::max(sa, sb);
        r.Precision = std::max({a.Precision, b.Precision, r.Precision});
    }
    // Two text types keep the larger size, so varchar(10) with nvarchar(20) is nvarchar(20). Text
    // with a non-text type keeps the winner's size.
    if (r.IsText()) r.Size = (a.IsText() && b.IsText()) ? std::max(a.Size, b.Size) : r.Size;
    return r;
}

// A recursive-descent translator over the tokens [b, e) of one statement, with p as its cursor.
// Each parsing method consumes its tokens and returns SQLite text together with the server type.
// Besides the SQL, the translator collects paramTargets for binding and setup and refresh
// statements for join work tables.
class Tr {
public:
    Tr(SchemaProvider& sp, const std::vector<Token>& t, int b, int e, int* qm) : sp(sp), t(t), p(b), e(e), qm(qm)
    {
        // Named parameters are counted case-insensitively. One that appears twice or more is
        // placed in repeatedParams and is always converted in SQL, because a single bound value
        // cannot carry two target types.
        QHash<QString, int> uses;
        for (int i = b; i < e; ++i)
            if (t[i].kind == Token::Param && ++uses[t[i].text.toLower()] == 2) repeatedParams.insert(t[i].text.toLower());
    }

    SchemaProvider& sp;
    const std::vector<Token>& t;
    int p, e;
    // A counter that lives outside this object. primary() numbers each '?' from it, so positional
    // parameters keep counting across the statements of a batch.
    int* qm;
    // The innermost scope being read. Every method that replaces it restores the saved value
    // before it returns.
    Scope* scope = nullptr;
    bool schemaChange = false;
    // Returned past the end, so that cur() and at() need no bounds checks in the parsing code.
    Token endTok;

    const Token& cur() const { return p < e ? t[p] : endTok; }
    const Token& at(int k) const { return p + k < e ? t[p + k] : endTok; }
    bool atEnd() const { return p >= e; }
    // what the embedded engine does not run, named rather than misread
    [[noreturn]] static void refuse(const QString& construct) { refuseConstruct(construct); }
    // The message names the current token, or the end of the statement when none is left.
    [[noreturn]] void fail() const
    {
        if (atEnd()) throw ESqlError(QStringLiteral("Incorrect syntax near the end of the statement."));
        throw ESqlError(QStringLiteral("Incorrect syntax near '%1'.").arg(cur().text));
    }
    // kw and op consume the token only when it matches; the expect forms fail otherwise.
    bool kw(const char* k) { if (cur().is(k)) { ++p; return true; } return false; }
    void expectKw(const char* k) { if (!kw(k)) fail(); }
    bool op(const char* o) { if (cur().op(o)) { ++p; return true; } return false; }
    void expectOp(const char* o) { if (!op(o)) fail(); }

    // A Var counts as a name too, so object() can read a table variable such as @rows.
    QString ident()
    {
        const Token& k = cur();
        if (k.kind == Token::Ident || k.kind == Token::QIdent || k.kind == Token::Var) { ++p; return k.text; }
        fail();
    }

    // Words that may not be taken as an alias. Without this list, "FROM t WHERE x = 1" would read
    // WHERE as t's alias.
    static bool reserved(const Token& k)
    {
        static const char* r[] = {"ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "APPLY", "PIVOT", "UNPIVOT", "WHERE", "GROUP",
                                  "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "SET", "VALUES", "SELECT", "AND",
                                  "OR", "FROM", "AS", "WITH", "INTO", "NOT", "IS", "IN", "LIKE", "BETWEEN", "THEN",
                                  "ELSE", "END", "WHEN", "ASC", "DESC", "BY", "ALL", "DISTINCT", "TOP", "FOR", "OFFSET"};
        if (k.kind != Token::Ident) return false;
        for (const char* w : r) if (k.is(w)) return true;
        return false;
    }

    // ---- names

    Obj object()
    {
        // Reads a dotted name of any length; "db..t" gives an empty middle part. Only the last
        // part (the table) and the third from last (the catalog) are used, so the schema part such
        // as dbo is dropped.
        QStringList parts;
        parts << ident();
        while (cur().op(".")) {
            ++p;
            if (cur().op(".")) { parts << QString(); continue; }
            parts << ident();
        }
        Obj o;
        o.name = parts.last();
        // '#' and '@' names live in SQLite's temp schema, whatever catalog is written. So
        // "tempdb..#t" and "#t" are the same table.
        if (o.name.startsWith(u'#') || o.name.startsWith(u'@')) o.schema = QStringLiteral("temp");
        else if (parts.size() >= 3) {
            // The catalog is the third part from the end. tempdb is temp; any other catalog is
            // mapped by the schema provider. A two-part name keeps an empty schema.
            QString cat = parts[parts.size() - 3];
            if (cat.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0) o.schema = QStringLiteral("temp");
            else o.schema = sp.CatalogSchema(cat);
        }
        return o;
    }

    std::vector<TSqlColumn> columnsOf(const Obj& o, bool mustExist)
    {
        // An unqualified name is looked up in temp first and then in main, the same order SQLite
        // uses to resolve it. With mustExist false, a missing table gives an empty vector instead
        // of an error.
        std::vector<TSqlColumn> cols;
        bool ok;
        if (o.schema.isEmpty()) {
            ok = sp.TableColumns(QStringLiteral("temp"), o.name, cols);
            if (!ok) ok = sp.TableColumns(QStringLiteral("main"), o.name, cols);
        } else ok = sp.TableColumns(o.schema, o.name, cols);
        if (!ok && mustExist) throw ESqlError(QStringLiteral("Invalid object name '%1'.").arg(o.name));
        return cols;
    }

    // ---- conversions

    // The last argument: 1 when too long text is an error (an assignment to a column), 2 when
    // the value is text of the statement's (a date in it is read under the session's
    // DATEFORMAT, even when it looks like the stored form).
    static QString convSql(const QString& s, const Ty& t, bool assign, bool fromText = false)
    {
        // The run-time conversion takes the type's number, size, precision and scale plus a flags
        // value. Bit 1 means too-long text is an error. Bit 2 means a date is read from statement
        // text under the session's DATEFORMAT.
        return QStringLiteral("tsql_conv(%1,%2,%3,%4,%5,%6)")
            .arg(s).arg(int(t.Type)).arg(t.Size).arg(t.Precision).arg(t.Scale).arg((assign ? 1 : 0) | (fromText && t.IsDate() ? 2 : 0));
    }
    // A string literal or any text-typed value; CAST and CONVERT pass this on so that dates in
    // text are read under the session's format.
    static bool textSource(const Ex& x) { return x.strLit || x.t.IsText(); }

    // Decides when a value can skip conversion. This is true only for the same type, and text
    // going into a sized target must fit. varchar(10) into varchar(20) needs nothing, while
    // varchar(30) into varchar(20), or varchar(max) into varchar(20), is converted.
    static bool sameStorage(const Ty& from, const Ty& to, bool assign)
    {
        if (from.Type != to.Type) return false;
        if (to.IsText()) return !assign || to.Size == 0 || (from.Size > 0 && from.Size <= to.Size);
        // Exact values are stored with their scale, so the scale must match and the precision must
        // not grow. decimal(5,2) into decimal(9,2) stays as it is, while decimal(5,2) into
        // decimal(5,3) is converted.
        if (to.IsExact()) return from.Scale == to.Scale && from.Precision <= to.Precision;
        return true;
    }

    // assign: too long text for the target is an error (a column); cut: it is cut (a
    // variable); neither: text keeps its length (a comparison)
    Ex conv(const Ex& x, const Ty& to, bool assign = false, bool cut = false)
    {
        // The steps run in order. An unknown target keeps x. NULL stays a typed NULL. Matching
        // storage reuses the text. A parameter used once is converted when it is bound. Everything
        // else goes through tsql_conv.
        if (to.Type == T::Unknown) return x;
        Ex r;
        r.t = to;
        if (x.nullLit) { r.s = QStringLiteral("NULL"); r.nullLit = true; return r; }
        // a parameter's text, or an expression of one (ISNULL(:p, '')), is checked where it lands
        const bool lands = (x.paramText || x.s.contains(u':')) && to.IsText() && to.Size > 0 && (assign || cut);
        // The literal flags are cleared, so a converted literal is not converted again when it is
        // compared later.
        if (!lands && sameStorage(x.t, to, assign || cut)) { r = x; r.t = to; r.strLit = r.numLit = false; return r; }
        // Only the first conversion of a parameter is deferred to binding. A second one, or any
        // use of a repeated parameter (whose param field is empty), is converted in SQL.
        if (!x.param.isEmpty() && !paramTargets.contains(x.param)) {
            // a parameter used once is converted when it is bound, not by SQL
            paramTargets.insert(x.param, {to, assign});
            r.s = x.s;
            return r;
        }
        // Conversion from text to a date uses the session's DATEFORMAT through bit 2 of the flags.
        r.s = convSql(x.s, to, assign, textSource(x));
        return r;
    }
    // Maps a parameter's SQLite name to the type and assign flag it must be bound as. Translate,
    // TranslateCondition and TranslateValue copy it to the result.
    QHash<QString, ParamTarget> paramTargets;
    // Lower-cased names of parameters that occur more than once in this statement. primary()
    // leaves their param field empty, so conv never defers them.
    QSet<QString> repeatedParams;

    // The ON of a FULL or RIGHT JOIN being read: equalities over the right side alone are
    // its join keys; an expression key becomes a column that the work table computes.
    struct JoinKeys {
        // The joined table's alias. Only a side of '=' that reads this alias alone becomes a key.
        QString alias;
        QStringList lifted;                // "expr AS name"
        std::vector<std::pair<QString, bool>> keys;   // column, text
    };
    // Set only while the ON of a FULL or RIGHT JOIN is read. select() clears it for nested queries
    // and restores it afterwards.
    JoinKeys* joinKeys = nullptr;
    // setup creates work tables and their indexes once. refresh empties and refills them. Both are
    // copied into the Translation by Translate.
    QStringList setup, refresh;
    int exprSubquery = 0;   // inside a subquery of an expression, which may read the outer row
    QHash<QString, std::vector<TSqlColumn>> ctes;   // common table expressions of the statement, by lower-case name

    // ---- expressions

    Ex expr() { return orExpr(); }

    // The chain of precedence is OR, AND, NOT, comparison, additive, multiplicative, unary and
    // primary. Each level wraps its result in parentheses, so SQLite cannot regroup the terms.
    Ex orExpr()
    {
        Ex a = andExpr();
        // A logical result is typed bit, the type of a condition here.
        while (kw("OR")) { Ex b = andExpr(); a.s = u'(' + a.s + QStringLiteral(" OR ") + b.s + u')'; a.t = {T::Bit}; }
        return a;
    }
    Ex andExpr()
    {
        Ex a = notExpr();
        while (kw("AND")) { Ex b = notExpr(); a.s = u'(' + a.s + QStringLiteral(" AND ") + b.s + u')'; a.t = {T::Bit}; }
        return a;
    }
    Ex notExpr()
    {
        // NOT keeps its operand's type and flags and only wraps the text.
        if (kw("NOT")) { Ex a = notExpr(); a.s = QStringLiteral("(NOT ") + a.s + u')'; return a; }
        return pred();
    }

    // Only numeric types avoid the text collation in comparisons and grouping.
    static bool nonText(const Ty& t) { return t.IsNumeric(); }

    // Converts one side of a comparison toward the other, the way the server promotes. It tries a
    // as the lead first and then b, so an exact column with a literal converts the literal,
    // whichever side it is on.
    void coerce(Ex& a, Ex& b)
    {
        // A NULL literal needs no conversion: the comparison is NULL whatever the other side is.
        if (a.nullLit || b.nullLit) return;
        auto one = [&](Ex& x, Ex& y) {
            // A date against anything else converts the other side to that date type, so "d =
            // '2020-01-31'" compares two stored date texts.
            if (x.t.IsDate() && !y.t.IsDate()) { y = conv(y, x.t); return true; }
            // An exact value against a literal, an integer, a float or an unknown converts the
            // other side to decimal(38) with the larger scale. A decimal(5,2) column compared with
            // 3 turns the 3 into decimal(38,2).
            if (x.t.IsExact() && (y.numLit || y.strLit || y.t.IsInteger() || y.t.Type == T::Float || y.t.Type == T::Unknown)) {
                Ty to = x.t;
                if (y.t.IsExact()) to.Scale = std::max(to.Scale, y.t.Scale);
                // Precision 38 makes room for any integer or literal on that side.
                to.Precision = 38;
                y = conv(y, to);
                return true;
            }
            // Two exact values are both already in the stored decimal form and compare as they
            // are.
            if (x.t.IsExact() && y.t.IsExact()) return true;   // both blobs already
            // A number against a string literal reads the literal as that number, so "n = '7'"
            // compares numbers.
            if (x.t.IsNumeric() && y.strLit) { y = conv(y, x.t); return true; }
            return false;
        };
        // When a does not lead, b is tried as the lead against a.
        if (!one(a, b)) one(b, a);
    }

    // Text comparisons use the TSQL collation. When either side is numeric, or both sides are
    // dates, no collation is added.
    QString collate(const Ex& a, const Ex& b) const
    {
        if (a.t.IsDate() && b.t.IsDate()) return QString();
        return (nonText(a.t) || nonText(b.t)) ? QString() : QStringLiteral(" COLLATE TSQL");
    }

    // Date-times are stored as one canonical text, so two of them compare as bytes (see
    // collate). A date-time column has numeric affinity by its declared type, and SQLite then
    // tries to read both texts as numbers at every comparison; a column compared with values
    // (not with another column, whose index a join may want) drops that affinity.
    static QString dateSide(const Ex& x, std::initializer_list<const Ex*> others)
    {
        // Only a bare date column changes, and only when every other operand is a non-column date.
        // In SQLite a unary '+' makes the column lose its affinity, so "t.d = '...'" becomes "+t.d
        // = '...'".
        if (!x.isColumn || !x.t.IsDate()) return x.s;
        for (const Ex* o : others)
            if (o->isColumn || !o->t.IsDate()) return x.s;
        return u'+' + x.s;
    }

    // Reads one predicate: EXISTS, a comparison, IS [NOT] NULL, or [NOT] BETWEEN, IN or LIKE. A
    // NOT that is followed by none of these is a syntax error.
    Ex pred()
    {
        if (cur().is("EXISTS")) {
            ++p;
            expectOp("(");
            // While exprSubquery is above zero, fromClause builds no work tables, because such a
            // subquery may read the outer row.
            ++exprSubquery;
            SelOut s = select(nullptr, false);
            --exprSubquery;
            expectOp(")");
            Ex r; r.s = QStringLiteral("EXISTS (") + s.sql + u')'; r.t = {T::Bit};
            return r;
        }
        Ex a = addExpr();
        // The tokenizer has already joined two-character operators, so "<" here never matches the
        // first half of "<=".
        static const char* cmps[] = {"=", "<>", "!=", "<=", ">=", "<", ">", "!<", "!>"};
        for (const char* c : cmps) {
            if (cur().op(c)) {
                ++p;
                Ex b = addExpr();
                // Both sides are coerced before the operator is chosen, so a string literal
                // against a date or a number is converted.
                coerce(a, b);
                QString o = QString::fromLatin1(c);
                // !< means not less than and !> means not greater than, written as the SQLite
                // operators >= and <=.
                if (o == QLatin1String("!<")) o = QStringLiteral(">=");
                if (o == QLatin1String("!>")) o = QStringLiteral("<=");
                // In a FULL or RIGHT JOIN's ON, each side of '=' is offered as a join key. joinKey
                // may rewrite a side to a computed work-table column.
                if (joinKeys && o == QLatin1String("=")) { joinKey(a); joinKey(b); }
                Ex r; r.t = {T::Bit};
                if (!joinKeys && o == QLatin1String("=")) {
                    // ISNULL(col, k) = y scans the table; the same truth values, NULL
                    // included, in a form that an index on col can serve:
                    // (col IS NOT NULL AND col = y) OR (col IS NULL AND k = y)
                    // only while the side is still that very ISNULL, not an expression
                    // built on it or a conversion of it
                    auto bare = [](const Ex& x) {
                        return !x.nullCol.isEmpty() && x.s == QStringLiteral("ifnull(%1, %2)").arg(x.nullCol, x.nullDflt);
                    };
                    // Example: ISNULL(t.c, 0) = 5 becomes ((t.c IS NOT NULL AND t.c = 5) OR (t.c
                    // IS NULL AND 0 = 5)). This gives the same truth values, and the first branch
                    // can use an index on t.c.
                    const Ex* n = bare(a) ? &a : bare(b) ? &b : nullptr;
                    if (n) {
                        const Ex& y = n == &a ? b : a;
                        const QString coll = collate(a, b);
                        r.s = QStringLiteral("((%1 IS NOT NULL AND %1 = %2%3) OR (%1 IS NULL AND %4 = %2%3))")
                                  .arg(n->nullCol, y.s, coll, n->nullDflt);
                        return r;
                    }
                }
                // The collation follows the right operand. SQLite applies an explicit COLLATE on
                // either operand to the whole comparison.
                r.s = u'(' + dateSide(a, {&b}) + u' ' + o + u' ' + dateSide(b, {&a}) + collate(a, b) + u')';
                return r;
            }
        }
        // IS NULL needs no coercion or collation and works for any type.
        if (kw("IS")) {
            bool neg = kw("NOT");
            expectKw("NULL");
            Ex r; r.s = u'(' + a.s + (neg ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")); r.t = {T::Bit};
            return r;
        }
        bool neg = kw("NOT");
        if (kw("BETWEEN")) {
            Ex lo = addExpr();
            expectKw("AND");
            Ex hi = addExpr();
            // a2 is a copy, so that coercing with hi cannot convert the subject a second time;
            // only the subject coerced with lo is printed.
            Ex a2 = a;
            coerce(a, lo);
            coerce(a2, hi);
            Ex r;
            r.s = u'(' + dateSide(a, {&lo, &hi}) + (neg ? QStringLiteral(" NOT") : QString()) + QStringLiteral(" BETWEEN ") + lo.s + collate(a, lo)
                  + QStringLiteral(" AND ") + hi.s + collate(a, hi) + u')';
            r.t = {T::Bit};
            return r;
        }
        // The subject is printed once, and each listed value is coerced against a copy of it. Text
        // comparison uses the TSQL collation unless the bytes shortcut holds.
        if (kw("IN")) {
            expectOp("(");
            QString list;
            // A numeric subject, or any numeric listed value or first subquery column, switches
            // the collation off.
            bool text = !nonText(a.t);
            // text no longer than any of the listed literals, none of which holds a letter or
            // ends in a blank, equals one under the collation only when it is that very text
            bool bytes = text && a.maxChars >= 0;
            // A subquery list is compared under the collation whenever the values are text.
            if (cur().is("SELECT")) {
                bytes = false;
                ++exprSubquery;
                SelOut s = select(nullptr, false);
                --exprSubquery;
                list = s.sql;
                if (!s.cols.empty() && nonText(s.cols[0].TypeInfo())) text = false;
            } else {
                for (;;) {
                    Ex v = addExpr();
                    // In "LEFT(code, 2) IN ('01', '02')" every literal is at least 2 characters,
                    // ASCII, free of letters and has no trailing blank. A binary comparison then
                    // gives the same answer, and the COLLATE is left out.
                    Ex aa = a;
                    coerce(aa, v);
                    if (nonText(v.t)) text = false;
                    bytes = bytes && v.strLit && v.lit.size() >= a.maxChars && !v.lit.endsWith(u' ')
                            && std::all_of(v.lit.begin(), v.lit.end(), [](QChar c) { return c.unicode() < 0x80 && !c.isLetter(); });
                    list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + v.s;
                    if (!op(",")) break;
                }
            }
            expectOp(")");
            Ex r;
            r.s = u'(' + a.s + (text && !bytes ? QStringLiteral(" COLLATE TSQL") : QString()) + (neg ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list + QStringLiteral("))");
            r.t = {T::Bit};
            return r;
        }
        // tsql_like takes the pattern first and the subject second, followed by the optional
        // escape.
        if (kw("LIKE")) {
            Ex pat = addExpr();
            QString escape;
            if (kw("ESCAPE")) escape = QStringLiteral(", ") + addExpr().s;
            Ex r;
            // NOT LIKE is written as NOT around the call, so a NULL subject or pattern stays NULL,
            // as with the server.
            r.s = QStringLiteral("(%1tsql_like(%2, %3%4))").arg(neg ? QStringLiteral("NOT ") : QString(), pat.s, a.s, escape);
            r.t = {T::Bit};
            return r;
        }
        // A NOT followed by none of BETWEEN, IN or LIKE cannot be read here.
        if (neg) fail();
        return a;
    }

    // Applies a binary arithmetic operator with the server's typing. Text + text concatenates. A
    // date ± a number adds days. Integers and floats use SQLite's own operators, and exact values
    // go through the decimal functions.
    Ex arith(const QString& o, const Ex& a, const Ex& b)
    {
        Ex r;
        // Text + text is concatenation. The result is nvarchar when either side is national, and
        // its size is the sum capped at 8000, or max when either side is max. varchar(3) +
        // nvarchar(4) is nvarchar(7).
        if (o == QLatin1String("+") && a.t.IsText() && b.t.IsText()) {
            r.s = u'(' + a.s + QStringLiteral(" || ") + b.s + u')';
            r.t = merge(a.t, b.t);
            r.t.Type = (a.t.Type == T::NVarChar || a.t.Type == T::NChar || b.t.Type == T::NVarChar || b.t.Type == T::NChar) ? T::NVarChar : T::VarChar;
            r.t.Size = (a.t.Size && b.t.Size) ? std::min(8000, a.t.Size + b.t.Size) : 0;
            return r;
        }
        // Modulo is always a function call. An integer result is checked against its type's range.
        if (o == QLatin1String("%")) {
            r.s = QStringLiteral("tsql_mod(%1, %2)").arg(a.s, b.s);
            r.t = merge(a.t, b.t);
            return checkedInt(r);
        }
        // Days become milliseconds, so d + 1.5 adds 129600000 ms through tsql_dateadd. The result
        // keeps the date's type.
        if ((o == QLatin1String("+") || o == QLatin1String("-")) && a.t.IsDate() && (b.t.IsNumeric() || b.nullLit)) {
            // datetime plus or minus a number of days
            r.s = QStringLiteral("tsql_dateadd('millisecond', tsql_mul(%1, %2), %3)").arg(o == QLatin1String("-") ? QStringLiteral("-86400000") : QStringLiteral("86400000"), b.s, a.s);
            r.t = a.t;
            return r;
        }
        // A number + date is read as the date + the number.
        if (o == QLatin1String("+") && b.t.IsDate() && (a.t.IsNumeric() || a.nullLit)) return arith(o, b, a);
        // Any other arithmetic that involves a date and no text, such as date - date, date * n or
        // date + date, is refused.
        if ((a.t.IsDate() || b.t.IsDate()) && !a.t.IsText() && !b.t.IsText())
            throw ESqlError(QStringLiteral("construct '%1' between dates is not supported by the embedded engine").arg(o));
        // Integers and floats use SQLite's operators, with division through tsql_div. bit turns
        // into int when it is the result type. An integer result is range-checked, so int + int
        // past 2147483647 raises an overflow as on the server.
        bool native = (a.t.IsInteger() || a.t.Type == T::Float) && (b.t.IsInteger() || b.t.Type == T::Float);
        if (native) {
            // tinyint and smallint with their own kind stay of that type, in its range
            r.s = o == QLatin1String("/") ? QStringLiteral("tsql_div(%1, %2)").arg(a.s, b.s) : u'(' + a.s + u' ' + o + u' ' + b.s + u')';
            r.t = merge(a.t, b.t);
            // A LEN or PATINDEX result minus a non-negative int literal skips the check below. A
            // count of at least 0 less a value of at most 2147483647 still fits an int.
            if (r.t.Type == T::Bit) r.t = {T::Int};
            // a length or position less a count that fits an int stays within an int
            if (o == QLatin1String("-") && a.count && b.numLit && b.t.Type == T::Int && r.t.Type == T::Int && !b.s.startsWith(u'-'))
                return r;
            return checkedInt(r);
        }
        // All other arithmetic, with exact, money or text operands, goes through the decimal
        // functions.
        const char* fn = o == QLatin1String("+") ? "tsql_add" : o == QLatin1String("-") ? "tsql_sub" : o == QLatin1String("*") ? "tsql_mul" : "tsql_div";
        r.s = QStringLiteral("%1(%2, %3)").arg(QLatin1String(fn), a.s, b.s);
        // Text + unknown keeps the text type, because the unknown side may turn out to be text and
        // the + a concatenation when it runs.
        if (o == QLatin1String("+") && (a.t.IsText() || b.t.IsText()) && (a.t.Type == T::Unknown || b.t.Type == T::Unknown))
            r.t = a.t.IsText() ? a.t : b.t;   // text + unknown: concatenation when the other is text at run time
        else if (a.t.IsText() && b.t.IsText()) r.t = {T::VarChar};
        else {
            // A text side counts as unknown in merge, so 2.5 + '1' takes the number's type.
            Ty at = a.t.IsText() ? Ty{} : a.t, bt = b.t.IsText() ? Ty{} : b.t;
            r.t = merge(at, bt);
            if (r.t.IsExact()) {
                // sums and products are rounded and quotients cut to the result's places
                r.t = exactResult(o, a, b);
                // The function receives the result's scale, so sums are rounded and quotients cut
                // to that many places.
                r.s = QStringLiteral("%1(%2, %3, %4)").arg(QLatin1String(fn), a.s, b.s).arg(r.t.Scale);
            }
        }
        return r;
    }

    // Precision and scale of an exact result as the server computes them: an int counts as
    // decimal(10, 0), literals too (past int's range by their digits), money with money or an
    // integer stays money.
    static Ty exactResult(const QString& o, const Ex& a, const Ex& b)
    {
        // A literal within int's range counts as decimal(10, 0). One past it counts by its digit
        // count, so 3000000000 is decimal(10, 0) and not decimal(19, 0). Any type other than those
        // listed, such as int, is decimal(10, 0).
        auto ps = [](const Ex& x, int& p, int& s) {
            s = 0;
            switch (x.t.Type) {
            case T::Decimal: p = x.t.Precision ? x.t.Precision : 18; s = x.t.Scale; break;
            case T::Money: p = 19; s = 4; break;
            case T::Bit: case T::TinyInt: p = 3; break;
            case T::SmallInt: p = 5; break;
            case T::BigInt: p = 19; break;
            default: p = 10; break;
            }
            // a literal past int's range is numeric of its digits (here held as bigint); one within it is an int
            if (x.numLit && x.t.Type == T::BigInt) p = std::max(1, int(std::count_if(x.s.begin(), x.s.end(), [](QChar c) { return c.isDigit(); })));
        };
        const bool moneyA = a.t.Type == T::Money, moneyB = b.t.Type == T::Money;
        // Money with money, or money with an integer, stays money(19, 4).
        if ((moneyA || moneyB) && (moneyA || a.t.IsInteger()) && (moneyB || b.t.IsInteger())) return {T::Money, 0, 19, 4};
        int p1, s1, p2, s2;
        ps(a, p1, s1);
        ps(b, p2, s2);
        int p, s, minScale;
        // For *, decimal(5,2) * decimal(4,1) gives p = 5 + 4 + 1 = 10 and s = 2 + 1 = 3. For /,
        // decimal(10,2) / decimal(5,1) gives s = max(6, 2 + 5 + 1) = 8 and p = 10 - 2 + 1 + 8 =
        // 17. For + and -, decimal(5,2) + int gives s = 2 and p = 2 + max(3, 10) + 1 = 13.
        if (o == QLatin1String("*")) { p = p1 + p2 + 1; s = s1 + s2; minScale = std::min(s, 6); }
        else if (o == QLatin1String("/")) { s = std::max(6, s1 + p2 + 1); p = p1 - s1 + s2 + s; minScale = 6; }
        else { s = std::max(s1, s2); p = s + std::max(p1 - s1, p2 - s2) + 1; minScale = std::min(s, 6); }
        // Past 38 digits the scale shrinks to keep the integer digits, but never below minScale.
        // decimal(38,10) * decimal(38,10) gives p = 77 and s = 20, which becomes s = max(6, 38 -
        // 57) = 6 and p = 38.
        if (p > 38) {   // the integer digits are kept, the places give way
            s = std::max(minScale, 38 - (p - s));
            p = 38;
        }
        return {T::Decimal, 0, p, s};
    }

    // An exact number converted to text shows the places of its type (money: two), which
    // the stored value does not keep.
    static Ex exactAsText(const Ex& x, const Ty& to)
    {
        // Only exact values going to text change; any other value, or a NULL, returns as it was.
        if (!to.IsText() || !x.t.IsExact() || x.nullLit) return x;
        Ex r = x;
        // money shows two places and decimal shows its own scale, so 1.5 as decimal(5,2) becomes
        // "1.50".
        r.s = QStringLiteral("tsql_dectext(%1, %2)").arg(x.s).arg(x.t.Type == T::Money ? 2 : x.t.Scale);
        r.t = {T::VarChar, 0};
        // The result is no longer the bare parameter, so conv will not defer it to binding.
        r.param.clear();
        return r;
    }

    // text compared by DISTINCT, MIN or MAX: computed text has no collation of its own
    static QString textCollated(const Ex& x)
    {
        // A column keeps its declared collation. Computed text gets TSQL, so DISTINCT, MIN and MAX
        // compare it like the server.
        return !x.isColumn && x.t.IsText() ? x.s + QStringLiteral(" COLLATE TSQL") : x.s;
    }

    // an integer result raises the server's overflow error outside its type's range
    static Ex checkedInt(Ex r)
    {
        // The second argument of tsql_ckint is the kind: 0 for int, 1 for bigint, 2 for smallint
        // and 3 for tinyint. Any other type returns unchanged.
        const int kind = r.t.Type == T::Int ? 0 : r.t.Type == T::BigInt ? 1 : r.t.Type == T::SmallInt ? 2 : r.t.Type == T::TinyInt ? 3 : -1;
        if (kind >= 0) r.s = QStringLiteral("tsql_ckint(%1, %2)").arg(r.s).arg(kind);
        return r;
    }

    Ex addExpr()
    {
        // +, -, &, | and ^ share one level of precedence and group left to right.
        Ex a = mulExpr();
        for (;;) {
            if (cur().op("+") || cur().op("-") || cur().op("&") || cur().op("|") || cur().op("^")) {
                QString o = cur().text;
                ++p;
                Ex b = mulExpr();
                if (o == QLatin1String("&") || o == QLatin1String("|") || o == QLatin1String("^")) {
                    // SQLite has no XOR operator. a ^ b is computed as (a | b) - (a & b), so 6 ^ 3
                    // is 7 - 2 = 5.
                    QString so = o == QLatin1String("^") ? QStringLiteral("((%1 | %2) - (%1 & %2))") : QStringLiteral("(%1 ") + o + QStringLiteral(" %2)");
                    a.s = so.arg(a.s, b.s);
                    a.t = merge(a.t, b.t);
                    // The result of a bitwise operator is no longer a bare column, so no later
                    // step may treat it as one.
                    a.isColumn = false;
                    continue;
                }
                // Every other operator goes through arith for its type and overflow rules.
                a = arith(o, a, b);
                continue;
            }
            return a;
        }
    }

    Ex mulExpr()
    {
        // *, / and % bind tighter than + and - and group left to right.
        Ex a = unary();
        while (cur().op("*") || cur().op("/") || cur().op("%")) {
            QString o = cur().text;
            ++p;
            Ex b = unary();
            a = arith(o, a, b);
        }
        return a;
    }

    Ex number(const QString& text, bool negative)
    {
        // text never carries a sign; a leading '-' arrives as negative and is part of s only.
        Ex r;
        r.numLit = true;
        QString s = negative ? u'-' + text : text;
        // Any exponent makes the literal a float, as the server reads 1e3.
        if (text.contains(u'e', Qt::CaseInsensitive)) { r.s = s; r.t = {T::Float}; return r; }
        // a literal with a point, or an integer past bigint, is numeric(p, s) by its digits
        auto exactLiteral = [&](int scale) {
            const int dot = text.contains(u'.') ? int(text.indexOf(u'.')) : int(text.size());
            int zeros = 0;
            // Leading zeros are not counted as digits, so "0.5" has no integer digits.
            for (QChar c : text.left(dot)) if (c != u'0') break; else ++zeros;   // leading zeros do not count
            // "12.50" has dot 2 and scale 2, so precision = max(2, 2 + 2) = 4, giving
            // decimal(4,2). "0.5" gives decimal(1,1), and ".5" also gives decimal(1,1).
            const int precision = std::max(std::max(1, scale), dot - zeros + scale);
            Dec d;
            // More than kDecMaxDigits digits, or text the decimal reader rejects, is an
            // out-of-range error.
            if (precision > kDecMaxDigits || !DecFromText(s, d))
                throw ESqlError(QStringLiteral("The number '%1' is out of the range for numeric representation (maximum precision 38).").arg(text), 1007);
            // Exact literals are sent as a blob literal of the stored decimal form, the same
            // storage the decimal functions use.
            r.s = QStringLiteral("X'") + QString::fromLatin1(DecToBlob(d).toHex()) + u'\'';
            r.t = {T::Decimal, 0, precision, scale};
            return r;
        };
        // The scale is the number of digits after the point, so "3.140" has scale 3.
        if (text.contains(u'.')) return exactLiteral(int(text.size() - text.indexOf(u'.') - 1));
        bool ok;
        qlonglong v = s.toLongLong(&ok);
        // An integer too large for a 64-bit integer becomes decimal(p, 0) by its digits.
        if (!ok) return exactLiteral(0);
        r.s = QString::number(v);
        // 2147483647 is an int and 2147483648 is a bigint. The sign is already in s, so
        // -2147483648 arriving from unary() is an int.
        r.t = {(v > INT32_MAX || v < INT32_MIN) ? T::BigInt : T::Int};
        return r;
    }

    Ex unary()
    {
        if (cur().op("-")) {
            ++p;
            // A minus in front of a numeric literal joins the literal, so -2147483648 is one int
            // literal and not a bigint negated.
            if (cur().kind == Token::Num) { QString n = cur().text; ++p; return number(n, true); }
            Ex a = unary();
            Ex r;
            // Integers and floats are negated natively. bit becomes int and tinyint becomes
            // smallint, because their negatives leave the range. The result is checked, so
            // -(-2147483648) on an int overflows.
            if (a.t.IsInteger() || a.t.Type == T::Float) {
                r.s = QStringLiteral("(-") + a.s + u')';
                r.t = a.t;
                if (r.t.Type == T::Bit) r.t = {T::Int};
                else if (r.t.Type == T::TinyInt) r.t = {T::SmallInt};
                r = checkedInt(r);
            }
            else { r.s = QStringLiteral("tsql_sub(0, ") + a.s + u')'; r.t = a.t; }
            return r;
        }
        // A unary '+' adds nothing, and the operand is returned unchanged.
        if (cur().op("+")) { ++p; return unary(); }
        // '~' keeps the operand's type.
        if (cur().op("~")) { ++p; Ex a = unary(); a.s = QStringLiteral("(~") + a.s + u')'; return a; }
        return primary();
    }

    Ex caseExpr()
    {
        // after CASE
        QString head;
        Ex subject;
        // Without a WHEN right after CASE, it is the simple form: an expression is read first and
        // compared with each WHEN value.
        bool simple = !cur().is("WHEN");
        if (simple) subject = expr();
        std::vector<std::pair<QString, Ex>> branches;
        Ex elseEx;
        bool hasElse = false;
        while (kw("WHEN")) {
            QString cond;
            if (simple) {
                Ex v = expr();
                // Each WHEN value is coerced against a fresh copy, so the subject text is repeated
                // in every condition, unconverted except as coerce requires.
                Ex s2 = subject;
                coerce(s2, v);
                cond = u'(' + s2.s + QStringLiteral(" = ") + v.s + collate(s2, v) + u')';
            } else cond = expr().s;
            expectKw("THEN");
            branches.emplace_back(cond, expr());
        }
        if (kw("ELSE")) { elseEx = expr(); hasElse = true; }
        expectKw("END");
        return caseOf(branches, hasElse ? &elseEx : nullptr);
    }

    // CASE WHEN cond THEN x ... [ELSE y] END: the result takes the highest type of the results
    Ex caseOf(const std::vector<std::pair<QString, Ex>>& branches, const Ex* elseEx)
    {
        // The result type merges the non-NULL branches. So CASE WHEN c THEN 1 ELSE 2.5 END is
        // decimal(11,1): scale 1 and 1 + max(10, 1) digits.
        Ty rt;
        bool typed = false;
        for (auto& b : branches) if (!b.second.nullLit) { rt = merge(rt, b.second.t); typed = true; }
        if (elseEx && !elseEx->nullLit) { rt = merge(rt, elseEx->t); typed = true; }
        // The server rejects a CASE in which every result is NULL; the same error is raised here.
        if (!typed)
            throw ESqlError(QStringLiteral("At least one of the result expressions in a CASE expression must be an expression other than the NULL constant."), 8133);
        auto fix = [&](const Ex& x) -> QString {
            if (x.nullLit) return x.s;
            // A branch is converted when the result type is exact or a date, or when a string
            // literal meets a numeric result. In the example above, 1 is converted and 2.5 already
            // fits. Text results are left as they are.
            if (rt.IsExact() || rt.IsDate() || (rt.IsNumeric() && x.strLit)) return conv(x, rt).s;
            return x.s;
        };
        QString s = QStringLiteral("(CASE");
        for (auto& b : branches) s += QStringLiteral(" WHEN ") + b.first + QStringLiteral(" THEN ") + fix(b.second);
        if (elseEx) s += QStringLiteral(" ELSE ") + fix(*elseEx);
        s += QStringLiteral(" END)");
        Ex r; r.s = s; r.t = rt;
        return r;
    }

    // The type of a CAST or CONVERT.
    Ty typeSpec()
    {
        // A local index lets typeAt advance it; the cursor then moves past the type.
        int i = p;
        Ty ty = typeAt(t, i, e);
        p = i;
        return ty;
    }

    QString datePart()
    {
        // The part is read as a name. Abbreviations map to full names, so dd is day and mi is
        // minute. Any other name passes through lower-cased for the run-time function.
        QString part = ident().toLower();
        static const QHash<QString, QString> alias = {
            {"yy", "year"}, {"yyyy", "year"}, {"mm", "month"}, {"m", "month"}, {"dd", "day"}, {"d", "day"},
            {"hh", "hour"}, {"mi", "minute"}, {"n", "minute"}, {"ss", "second"}, {"s", "second"},
            {"ms", "millisecond"}, {"qq", "quarter"}, {"q", "quarter"}, {"wk", "week"}, {"ww", "week"},
            {"dy", "dayofyear"}, {"y", "dayofyear"}, {"dw", "weekday"}};
        return alias.value(part, part);
    }

    std::vector<Ex> args()
    {
        std::vector<Ex> a;
        // An empty argument list, as in GETDATE(), yields no arguments.
        if (op(")")) return a;
        for (;;) {
            a.push_back(expr());
            if (op(")")) return a;
            expectOp(",");
        }
    }

    Ex call(const QString& nameIn)
    {
        // after "name("
        QString name = nameIn.toLower();
        // Entered after "name(" and leaves the cursor after the call's ')'. CAST, CONVERT, the
        // date functions, the aggregates and OBJECT_ID read their own arguments; every other
        // function reads a plain list through args().
        Ex r;
        // fn builds "f(arg, ...)" in r, sets its type and returns a copy. Callers that set further
        // fields return r itself.
        auto fn = [&](const char* f, const std::vector<Ex>& a, Ty ty) {
            QString s = QLatin1String(f) + u'(';
            for (size_t i = 0; i < a.size(); ++i) s += (i ? QStringLiteral(", ") : QString()) + a[i].s;
            r.s = s + u')';
            r.t = ty;
            return r;
        };
        if (name == QLatin1String("try_cast") || name == QLatin1String("try_convert") || name == QLatin1String("try_parse")
            || name == QLatin1String("parse") || name == QLatin1String("format"))
            throw ESqlError(QStringLiteral("construct %1 is not supported by the embedded engine").arg(nameIn.toUpper()));
        if (name == QLatin1String("cast")) {
            Ex x = expr();
            expectKw("AS");
            Ty ty = typeSpec();
            // CAST to a text type without a length got size 1 from ParseTypeName. The last token
            // of the type is ')' only when a length was written, so CAST(x AS varchar) gets the
            // server's 30.
            if (ty.IsText() && ty.Size == 1 && !t[p - 1].op(")")) ty.Size = 30;
            expectOp(")");
            x = exactAsText(x, ty);
            // A NULL stays NULL. A parameter used once is converted at binding. Everything else is
            // converted in SQL without the assignment length check.
            if (x.nullLit) r = x;
            else if (!x.param.isEmpty() && !paramTargets.contains(x.param)) { paramTargets.insert(x.param, {ty, false}); r.s = x.s; }
            else r.s = convSql(x.s, ty, false, textSource(x));
            r.t = ty;
            return r;
        }
        if (name == QLatin1String("convert")) {
            Ty ty = typeSpec();
            if (ty.IsText() && ty.Size == 1 && !t[p - 1].op(")")) ty.Size = 30;
            expectOp(",");
            Ex x = expr();
            // Without a style argument the style is 0. Otherwise the style's SQL text is passed
            // along as it is.
            QString style = QStringLiteral("0");
            if (op(",")) style = expr().s;
            expectOp(")");
            // money and float have text styles of their own; a date in text is read under the
            // session's format (the style may name another)
            const bool fromText = textSource(x) && ty.IsDate();
            // money and float to text use their own style functions. Other exact values are
            // printed with their places through exactAsText.
            if (ty.IsText() && x.t.Type == T::Money && !x.nullLit) x.s = QStringLiteral("tsql_moneytext(%1, %2)").arg(x.s, style);
            else if (ty.IsText() && x.t.Type == T::Float && !x.nullLit) x.s = QStringLiteral("tsql_floattext(%1, %2)").arg(x.s, style);
            else x = exactAsText(x, ty);
            // When a date is read from text, the style is passed as -1 - style, and a negative
            // value tells the run-time function the source was text. Style 103 is passed as -104.
            r.s = QStringLiteral("tsql_convert(%1,%2,%3,%4,%5,%6)").arg(x.s).arg(int(ty.Type)).arg(ty.Size).arg(ty.Precision).arg(ty.Scale)
                      .arg(fromText ? QStringLiteral("-1 - (%1)").arg(style) : style);
            r.t = ty;
            return r;
        }
        if (name == QLatin1String("dateadd")) {
            QString part = datePart();
            expectOp(",");
            Ex n = expr();
            expectOp(",");
            Ex d = expr();
            expectOp(")");
            // A subject that is not a date is read as datetime, and the result keeps the subject's
            // date type.
            Ty dt = d.t.IsDate() ? d.t : Ty{T::DateTime};
            r.s = QStringLiteral("tsql_dateadd('%1', %2, %3, %4)").arg(part, n.s, conv(d, dt).s).arg(int(dt.Type));
            r.t = dt;
            return r;
        }
        if (name == QLatin1String("datediff")) {
            QString part = datePart();
            expectOp(",");
            Ex a = expr();
            expectOp(",");
            Ex b = expr();
            expectOp(")");
            // Both sides are read as datetime and the result is an int count of part boundaries
            // computed at run time.
            r.s = QStringLiteral("tsql_datediff('%1', %2, %3)").arg(part, conv(a, {T::DateTime}).s, conv(b, {T::DateTime}).s);
            r.t = {T::Int};
            return r;
        }
        if (name == QLatin1String("datename") || name == QLatin1String("datepart")) {
            const bool text = name == QLatin1String("datename");
            QString part = datePart();
            expectOp(",");
            Ex a = expr();
            expectOp(")");
            // The function name becomes tsql_datename or tsql_datepart. DATENAME returns
            // nvarchar(30) and DATEPART returns int.
            r.s = QStringLiteral("tsql_%1('%2', %3)").arg(name, part, conv(a, {T::DateTime}).s);
            r.t = text ? Ty{T::NVarChar, 30} : Ty{T::Int};
            return r;
        }
        // Counts aggregate calls for the innermost SELECT being read, which decides whether the
        // SELECT returns one row. A call outside any SELECT is not counted.
        if (!aggregates.empty() && (name == QLatin1String("count") || name == QLatin1String("sum") || name == QLatin1String("avg")
                                    || name == QLatin1String("min") || name == QLatin1String("max")))
            ++aggregates.back();
        // COUNT(*) and COUNT(x) are both int.
        if (name == QLatin1String("count")) {
            if (op("*")) { expectOp(")"); r.s = QStringLiteral("count(*)"); r.t = {T::Int}; return r; }
            bool distinct = kw("DISTINCT");
            Ex a = expr();
            expectOp(")");
            // The argument goes through textCollated, so COUNT(DISTINCT computed text) compares
            // under TSQL.
            r.s = QStringLiteral("count(") + (distinct ? QStringLiteral("DISTINCT ") : QString()) + textCollated(a) + u')';
            r.t = {T::Int};
            return r;
        }
        // MIN and MAX keep SQLite's functions with the text collation. SUM and AVG go through
        // tsql_sum and tsql_avg.
        if (name == QLatin1String("sum") || name == QLatin1String("avg") || name == QLatin1String("min") || name == QLatin1String("max")) {
            bool distinct = kw("DISTINCT");
            Ex a = expr();
            expectOp(")");
            QString f = name == QLatin1String("sum") ? QStringLiteral("tsql_sum") : name == QLatin1String("avg") ? QStringLiteral("tsql_avg") : name;
            const QString arg = (distinct ? QStringLiteral("DISTINCT ") : QString()) + textCollated(a);
            r.s = f + u'(' + arg + u')';
            r.t = a.t;
            // SUM of decimal(p, s) is decimal(38, s). AVG of decimal(10,2) is decimal(38,6),
            // computed as the sum divided by the count and cut to 6 places. Money stays money, and
            // bit, tinyint and smallint results become int.
            if (name == QLatin1String("sum") || name == QLatin1String("avg")) {
                // SUM of decimal(p, s) is decimal(38, s), AVG decimal(38, max(s, 6)): the sum cut
                // by the count; money stays money
                if (a.t.Type == T::Money) r.t = {T::Money, 0, 19, 4};
                else if (a.t.IsExact()) { r.t.Precision = 38; if (name == QLatin1String("avg")) r.t.Scale = std::max(6, a.t.Scale); }
                if (a.t.IsExact() && name == QLatin1String("avg"))
                    r.s = QStringLiteral("tsql_div(tsql_sum(%1), count(%1), %2)").arg(arg).arg(r.t.Scale);
                else if (a.t.Type == T::Bit || a.t.Type == T::TinyInt || a.t.Type == T::SmallInt) r.t = {T::Int};
                // An integer SUM is range-checked, as SUM of int overflows on the server.
                if (name == QLatin1String("sum")) r = checkedInt(r);   // SUM of int is an int
            }
            return r;
        }
        // Only a literal name is accepted. The result is 1 when a table or view of that name
        // exists in the mapped schema and NULL otherwise, so "IF OBJECT_ID('t') IS NOT NULL"
        // works.
        if (name == QLatin1String("object_id")) {
            std::vector<Ex> a = args();
            if (a.empty() || !a[0].strLit) throw ESqlError(QStringLiteral("OBJECT_ID expects a literal name."));
            // The SQL text of the literal is unquoted and doubled quotes are undone, recovering
            // the literal's text.
            QString lit = a[0].s.mid(1, a[0].s.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            // 'dbo.Orders' looks in main. '#t' looks in temp. 'db.dbo.t' looks in the schema the
            // provider maps db to, and tempdb maps to temp.
            QStringList parts = lit.split(u'.');
            QString obj = parts.last();
            // Only the last part loses its brackets, so '[Orders]' finds Orders.
            if (obj.startsWith(u'[')) obj = obj.mid(1, obj.size() - 2);
            QString schema = QStringLiteral("main");
            if (obj.startsWith(u'#')) schema = QStringLiteral("temp");
            else if (parts.size() >= 3 && !parts[0].isEmpty()) {
                schema = parts[0].compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0 ? QStringLiteral("temp") : sp.CatalogSchema(parts[0]);
            }
            // Names are compared with NOCASE, as the server's default collation compares object
            // names.
            r.s = QStringLiteral("(SELECT 1 FROM %1.sqlite_master WHERE type IN ('table','view') AND name = %2 COLLATE NOCASE)")
                      .arg(QuoteId(schema), quoteStr(obj));
            r.t = {T::Int};
            return r;
        }
        std::vector<Ex> a = args();
        // A function outside the special forms must get exactly n arguments, or the server's
        // message is raised.
        auto need = [&](size_t n) {
            if (a.size() != n)
                throw ESqlError(QStringLiteral("The %1 function requires %2 argument(s).").arg(nameIn).arg(n));
        };
        // A non-text argument makes the result varchar(8000).
        auto textTy = [&](const Ex& x) { return x.t.IsText() ? x.t : Ty{T::VarChar, 8000}; };
        if (name == QLatin1String("isnull")) {
            need(2);
            // The replacement takes the first argument's type, as the server's ISNULL does; the
            // result type is the first argument's.
            Ex b = a[0].t.Type != T::Unknown ? conv(a[1], a[0].t) : a[1];
            // the replacement is cut to the first argument's length
            if (a[0].t.IsText() && a[0].t.Size > 0 && !a[1].nullLit && a[1].t.IsText() && (a[1].t.Size == 0 || a[1].t.Size > a[0].t.Size)
                && b.s == a[1].s)
                b.s = convSql(a[1].s, a[0].t, false);
            // ISNULL(c, 'abcdef') on a varchar(3) column cuts the replacement to 'abc'. This
            // happens only when conv left it as it was.
            r.s = QStringLiteral("ifnull(%1, %2)").arg(a[0].s, b.s);
            r.t = a[0].t.Type != T::Unknown ? a[0].t : a[1].t;
            // The column and the converted literal are recorded for pred(), which can then rewrite
            // "ISNULL(col, k) = y" into a form an index serves.
            if (a[0].isColumn && a[0].t.Type != T::Unknown && (a[1].strLit || a[1].numLit)) {
                r.nullCol = a[0].s;
                r.nullDflt = b.s;
            }
            return r;
        }
        if (name == QLatin1String("coalesce")) {
            Ty rt;
            // Unlike ISNULL, COALESCE takes the highest type of all non-NULL arguments.
            for (auto& x : a) if (!x.nullLit) rt = merge(rt, x.t);
            std::vector<Ex> b;
            // Each argument is converted when that type is exact or a date, so COALESCE(dec_col,
            // 0) returns decimals throughout.
            for (auto& x : a) b.push_back(rt.IsExact() || rt.IsDate() ? conv(x, rt) : x);
            // A single argument is returned as that expression.
            if (b.size() == 1) { r = b[0]; return r; }
            return fn("coalesce", b, rt);
        }
        // LEN is marked as a count: a non-negative int that arith may subtract from without a
        // range check.
        if (name == QLatin1String("len")) { need(1); fn("tsql_len", a, {T::Int}); r.count = true; return r; }
        if (name == QLatin1String("datalength")) {
            // bytes: one per character of varchar (a single-byte code page), two of nvarchar,
            // trailing blanks included; the storage size of other types
            need(1);
            // Fixed-size types return their storage size, or NULL for a NULL value.
            const Ty& at = a[0].t;
            int size = 0;
            switch (at.Type) {
            case T::Bit: case T::TinyInt: size = 1; break;
            case T::SmallInt: size = 2; break;
            case T::Int: case T::SmallDateTime: size = 4; break;
            case T::BigInt: case T::Float: case T::DateTime: size = 8; break;
            case T::Date: size = 3; break;
            case T::Money: size = at.Precision == 10 ? 4 : 8; break;
            // decimal size follows precision: up to 9 digits is 5 bytes, up to 19 is 9, up to 28
            // is 13, and beyond that 17. decimal(12,2) is 9 bytes.
            case T::Decimal: { int pr = at.Precision ? at.Precision : 18; size = pr <= 9 ? 5 : pr <= 19 ? 9 : pr <= 28 ? 13 : 17; break; }
            default: break;
            }
            // nvarchar counts two bytes per character. varchar and any other type count one byte
            // per character of their text, and binary counts its own length.
            if (size) r.s = QStringLiteral("(CASE WHEN %1 IS NULL THEN NULL ELSE %2 END)").arg(a[0].s).arg(size);
            else if (at.Type == T::NVarChar || at.Type == T::NChar) r.s = QStringLiteral("(2 * length(CAST(%1 AS TEXT)))").arg(a[0].s);
            else if (at.Type == T::Binary) r.s = QStringLiteral("length(%1)").arg(a[0].s);
            else r.s = QStringLiteral("length(CAST(%1 AS TEXT))").arg(a[0].s);
            r.t = {T::Int};
            return r;
        }
        // SUBSTRING, UPPER, LOWER, LTRIM, RTRIM and REPLACE keep the first argument's text type,
        // or varchar(8000) for a non-text argument.
        if (name == QLatin1String("substring")) { need(3); return fn("tsql_substring", a, textTy(a[0])); }
        if (name == QLatin1String("left") || name == QLatin1String("right")) {
            need(2);
            fn(name == QLatin1String("left") ? "tsql_left" : "tsql_right", a, textTy(a[0]));
            // LEFT(x, 2) records that its text is at most 2 characters, which lets IN skip the
            // collation for literals that qualify.
            if (a[1].numLit && a[1].t.Type == T::Int && !a[1].s.startsWith(u'-')) r.maxChars = a[1].s.toInt();
            return r;
        }
        if (name == QLatin1String("patindex")) { need(2); fn("tsql_patindex", a, {T::Int}); r.count = true; return r; }
        // CHARINDEX takes its arguments without a count check.
        if (name == QLatin1String("charindex")) { return fn("tsql_charindex", a, {T::Int}); }
        if (name == QLatin1String("upper")) { need(1); return fn("tsql_upper", a, textTy(a[0])); }
        if (name == QLatin1String("lower")) { need(1); return fn("tsql_lower", a, textTy(a[0])); }
        if (name == QLatin1String("ltrim")) { need(1); return fn("tsql_ltrim", a, textTy(a[0])); }
        if (name == QLatin1String("rtrim")) { need(1); return fn("tsql_rtrim", a, textTy(a[0])); }
        if (name == QLatin1String("replace")) { need(3); return fn("tsql_replace", a, textTy(a[0])); }
        // REPLICATE caps its result at 8000 characters, or 4000 for nvarchar. When the argument is
        // max, or longer than the cap, cap 0 means no cap.
        if (name == QLatin1String("replicate")) {
            need(2);
            const Ty& at = a[0].t;
            const bool wide = at.Type == T::NVarChar || at.Type == T::NChar;
            const bool max = at.IsText() && (at.Size == 0 || at.Size > (wide ? 4000 : 8000));
            const int cap = max ? 0 : wide ? 4000 : 8000;
            r.s = QStringLiteral("tsql_replicate(%1, %2, %3)").arg(a[0].s, a[1].s).arg(cap);
            r.t = {wide ? T::NVarChar : T::VarChar, cap};
            return r;
        }
        // GETDATE takes no arguments and is datetime.
        if (name == QLatin1String("getdate")) { need(0); return fn("tsql_getdate", a, {T::DateTime}); }
        // YEAR, MONTH and DAY read their argument as datetime and return ints through
        // tsql_datepart.
        if (name == QLatin1String("year") || name == QLatin1String("month") || name == QLatin1String("day")) {
            need(1);
            r.s = QStringLiteral("tsql_datepart('%1', %2)").arg(name, conv(a[0], {T::DateTime}).s);
            r.t = {T::Int};
            return r;
        }
        if (name == QLatin1String("abs")) {
            need(1);
            fn("tsql_abs", a, a[0].t.Type == T::Bit ? Ty{T::Int} : a[0].t);
            // ABS of the smallest int cannot be held in an int, so the result is range-checked.
            return checkedInt(r);
        }
        if (name == QLatin1String("round")) {
            // ROUND takes 2 or 3 arguments, and any other count raises need(2)'s message.
            if (a.size() < 2 || a.size() > 3) need(2);
            // The result keeps the argument's type. A decimal is checked against its precision, so
            // rounding 9.99 of decimal(3,2) up to 10.00 overflows.
            fn("tsql_round", a, a[0].t);
            // the result keeps the argument's type: rounding up past its precision overflows
            if (a[0].t.Type == T::Decimal && a[0].t.Precision > 0)
                r.s = QStringLiteral("tsql_fit(%1, %2, %3)").arg(r.s).arg(a[0].t.Precision).arg(a[0].t.Scale);
            return r;
        }
        if (name == QLatin1String("isnumeric")) { need(1); return fn("tsql_isnumeric", a, {T::Int}); }
        // IIF(c, x, y) is CASE WHEN c THEN x ELSE y END with the same typing rules.
        if (name == QLatin1String("iif")) {
            need(3);
            return caseOf({{a[0].s, a[1]}}, &a[2]);
        }
        if (name == QLatin1String("scope_identity")) {
            r.s = QStringLiteral("tsql_scope_identity()");   // NULL before any insert
            r.t = {T::BigInt};
            return r;
        }
        // The argument is read but not used. The result is the connection's last inserted row id,
        // with 0 as NULL.
        if (name == QLatin1String("ident_current")) {
            r.s = QStringLiteral("nullif(last_insert_rowid(), 0)");
            r.t = {T::BigInt};
            return r;
        }
        // The two sides are coerced like a comparison, text compares under TSQL, and the result
        // has the first argument's type.
        if (name == QLatin1String("nullif")) {
            need(2);
            Ex x = a[0], y = a[1];
            coerce(x, y);
            r.s = QStringLiteral("nullif(%1, %2)").arg(x.t.IsText() && y.t.IsText() ? x.s + QStringLiteral(" COLLATE TSQL") : x.s, y.s);
            r.t = a[0].t;
            return r;
        }
        // NEWID is 16 random bytes shown as 32 hex digits with no dashes.
        if (name == QLatin1String("newid")) { { Ex rb; rb.s = QStringLiteral("randomblob(16)"); return fn("hex", {rb}, {T::VarChar, 36}); } }
        // the server's functions the engine has no translation for
        static const QSet<QString> unbuilt = {
            "row_number", "rank", "dense_rank", "ntile", "lag", "lead", "first_value", "last_value", "cume_dist", "percent_rank",
            "percentile_cont", "percentile_disc", "string_agg", "string_split", "string_escape", "concat", "concat_ws", "stuff",
            "translate", "trim", "format", "choose", "eomonth", "datefromparts", "datetimefromparts", "timefromparts",
            "smalldatetimefromparts", "datetime2fromparts", "datetimeoffsetfromparts", "datediff_big", "datetrunc", "date_bucket",
            "sysdatetime", "sysutcdatetime", "getutcdate", "sysdatetimeoffset", "switchoffset", "todatetimeoffset", "isdate",
            "space", "str", "char", "nchar", "ascii", "unicode", "reverse", "soundex", "difference", "quotename", "replace_regex",
            "ceiling", "floor", "power", "sqrt", "square", "exp", "log", "log10", "sign", "pi", "rand", "sin", "cos", "tan", "atan",
            "asin", "acos", "atn2", "cot", "degrees", "radians", "checksum", "binary_checksum", "hashbytes", "compress",
            "decompress", "checksum_agg", "stdev", "stdevp", "var", "varp", "count_big", "grouping", "grouping_id",
            "approx_count_distinct", "json_value", "json_query", "json_modify", "isjson", "openjson", "json_object", "json_array",
            "error_message", "error_number", "error_line", "error_severity", "error_state", "error_procedure", "xact_state",
            "object_name", "db_name", "db_id", "schema_name", "user_name", "suser_sname", "host_name", "app_name", "col_length",
            "columnproperty", "objectproperty", "serverproperty", "databasepropertyex", "ident_seed", "ident_incr", "newsequentialid",
            "greatest", "least", "generate_series", "openquery", "openrowset", "opendatasource", "contains", "freetext"};
        // A known server function without a translation is refused by name. Any other name is the
        // server's unknown-function error.
        if (unbuilt.contains(name)) refuse(nameIn.toUpper());
        throw ESqlError(QStringLiteral("'%1' is not a recognized built-in function name.").arg(nameIn));
    }

    bool findColumn(Scope* sc, const QString& alias, const QString& col, Ex& r)
    {
        // Scopes are searched from the innermost outwards, and within a scope the sources are
        // searched in FROM order. An unqualified column found in two sources resolves to the first
        // one; no ambiguity error is raised.
        for (Scope* s = sc; s; s = s->parent) {
            for (const Source& src : s->src) {
                // With an alias, only the source with that alias, ignoring case, is searched.
                if (!alias.isEmpty() && src.alias.compare(alias, Qt::CaseInsensitive) != 0) continue;
                for (const TSqlColumn& c : src.cols) {
                    if (c.Name.compare(col, Qt::CaseInsensitive) == 0) {
                        // The reference is written through the source's alias, which is how every
                        // FROM entry is named in the generated SQL.
                        r.s = QuoteId(src.alias) + u'.' + QuoteId(c.Name);
                        r.t = c.TypeInfo();
                        r.name = c.Name;
                        r.isColumn = true;
                        r.base = c;
                        return true;
                    }
                }
                // An alias that matches a source without that column is an error at once; outer
                // scopes are not searched for it.
                if (!alias.isEmpty()) {
                    throw ESqlError(QStringLiteral("Invalid column name '%1'.").arg(col));
                }
            }
        }
        return false;
    }

    Ex primary()
    {
        // k stays valid after ++p, because it refers into the token vector and not into the
        // cursor.
        const Token& k = cur();
        Ex r;
        switch (k.kind) {
        // Numbers are typed by number(); a leading minus was already handled in unary().
        case Token::Num: ++p; return number(k.text, false);
        case Token::Str:
            ++p;
            r.s = quoteStr(k.text);
            // A string literal is sized by its length with a minimum of 1, so '' is varchar(1) and
            // N'abc' is nvarchar(3).
            r.t = {k.nstr ? T::NVarChar : T::VarChar, std::max(1, int(k.text.size()))};
            r.strLit = true;
            r.lit = k.text;
            return r;
        case Token::Var: {
            ++p;
            // The variable's declared type comes from the provider. An undeclared name is the
            // server's error.
            if (!sp.VariableType(k.text, r.t))
                throw ESqlError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(k.text));
            // The name is emitted as written, for example @total, which SQLite reads as a named
            // parameter.
            r.s = k.text;
            return r;
        }
        case Token::Param:
            ++p;
            // A named parameter becomes :name, typed by the provider. Its text is flagged so that
            // conv checks its length where it lands.
            r.s = u':' + k.text;
            r.t = sp.ParamType(k.text);
            r.paramText = r.t.IsText();
            // Only a parameter used once carries param, which lets conv and CAST defer its
            // conversion to binding.
            if (!repeatedParams.contains(k.text.toLower())) r.param = r.s;
            return r;
        case Token::QMark:
            ++p;
            // '?' parameters are named :__p0, :__p1 and so on from the shared counter, so each one
            // is a separate binding.
            r.s = QStringLiteral(":__p%1").arg((*qm)++);
            r.t = sp.ParamType(r.s.mid(1));
            r.paramText = r.t.IsText();
            r.param = r.s;
            return r;
        case Token::Op:
            if (k.op("(")) {
                ++p;
                // A parenthesized SELECT is a scalar subquery. Its one column is named "__v" so
                // the wrapper can read it.
                if (cur().is("SELECT")) {
                    ++exprSubquery;
                    nameScalar = true;
                    SelOut s = select(nullptr, false);
                    nameScalar = false;
                    --exprSubquery;
                    expectOp(")");
                    // The subquery must have exactly one column. When it may return more than one
                    // row, tsql_one reads it so that a second row raises the server's error.
                    if (s.cols.size() != 1)
                        throw ESqlError(QStringLiteral("Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."));
                    // more than one row is the server's error 512, not the first of them
                    r.s = s.oneRow ? u'(' + s.sql + u')' : QStringLiteral("(SELECT tsql_one(\"__v\") FROM (") + s.sql + QStringLiteral("))");
                    // The subquery's value has the type of its one column.
                    r.t = s.cols[0].TypeInfo();
                    return r;
                }
                // Parentheses group an expression. The result is no longer a bare column, so
                // "(col)" escapes the column-only rewrites.
                r = expr();
                expectOp(")");
                r.s = u'(' + r.s + u')';
                r.isColumn = false;
                return r;
            }
            fail();
        case Token::Ident:
            // NULL is the untyped null literal.
            if (k.is("NULL")) { ++p; r.s = QStringLiteral("NULL"); r.nullLit = true; return r; }
            // @@IDENTITY, @@ROWCOUNT, @@ERROR, @@TRANCOUNT and CURRENT_TIMESTAMP map to run-time
            // functions with their server types.
            if (k.is("@@IDENTITY")) { ++p; r.s = QStringLiteral("tsql_identity()"); r.t = {T::BigInt}; return r; }
            if (k.is("@@ROWCOUNT")) { ++p; r.s = QStringLiteral("tsql_rowcount()"); r.t = {T::Int}; return r; }
            if (k.is("@@ERROR")) { ++p; r.s = QStringLiteral("tsql_error()"); r.t = {T::Int}; return r; }
            if (k.is("@@TRANCOUNT")) { ++p; r.s = QStringLiteral("tsql_trancount()"); r.t = {T::Int}; return r; }
            if (k.is("CURRENT_TIMESTAMP")) { ++p; r.s = QStringLiteral("tsql_getdate()"); r.t = {T::DateTime}; return r; }
            if (k.is("CASE")) { ++p; return caseExpr(); }
            [[fallthrough]];
        case Token::QIdent: {
            // Only a bare identifier directly followed by '(' is a function call. A quoted name
            // followed by '(' is read as a column.
            if (k.kind == Token::Ident && at(1).op("(")) {
                QString name = k.text;
                p += 2;
                Ex c = call(name);
                // A window function is refused after its arguments are read, by name together with
                // OVER.
                if (cur().is("OVER")) refuse(name.toUpper() + QStringLiteral(" ... OVER"));
                return c;
            }
            QStringList parts;
            parts << ident();
            // The last part is the column and the one before it is the alias. Any earlier parts,
            // such as a schema or database, play no part in the lookup.
            while (cur().op(".") && (at(1).kind == Token::Ident || at(1).kind == Token::QIdent)) { ++p; parts << ident(); }
            QString col = parts.last();
            QString alias = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
            // A column is looked up in the current scope and then in each enclosing query.
            if (findColumn(scope, alias, col, r)) return r;
            // An unknown name gets the server's message: without an alias it is an invalid column,
            // and with one it is an unbound identifier.
            if (alias.isEmpty()) throw ESqlError(QStringLiteral("Invalid column name '%1'.").arg(col));
            throw ESqlError(QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(parts.join(u'.')));
        }
        default:
            fail();
        }
    }

    // ---- SELECT

    int findFrom() const
    {
        // Finds the SELECT's own FROM while the cursor is still at the select list. It returns -1
        // when the query ends first, at a clause keyword, a ';' or the ')' that closes a subquery.
        int depth = 0;
        for (int j = p; j < e; ++j) {
            const Token& k = t[j];
            if (k.op("(")) { ++depth; continue; }
            // A ')' below depth 0 closes the subquery that holds this SELECT, so this SELECT has
            // no FROM.
            if (k.op(")")) { if (--depth < 0) return -1; continue; }
            if (depth > 0) continue;
            // core() reads the FROM and the clauses after it before the select list, so the
            // sources are known when the list is read.
            if (k.is("FROM")) return j;
            if (k.op(";") || k.is("WHERE") || k.is("GROUP") || k.is("HAVING") || k.is("ORDER") || k.is("UNION")
                || k.is("EXCEPT") || k.is("INTERSECT"))
                return -1;
        }
        return -1;
    }

    QString source(Scope& sc)
    {
        // A derived table is read with the outer query as its scope. Its own FROM cannot see the
        // sources listed beside it, and it must have an alias.
        if (cur().op("(")) {
            ++p;
            // VALUES as a table is refused by name.
            if (cur().is("VALUES")) refuse(QStringLiteral("table value constructor (VALUES in FROM)"));
            if (!cur().is("SELECT")) fail();
            Scope* saved = scope;
            // sc.parent is the enclosing query's scope; the sibling sources of this FROM stay
            // hidden from the subquery.
            scope = sc.parent;
            SelOut s = select(nullptr, false);
            scope = saved;
            expectOp(")");
            kw("AS");
            Source src;
            // The alias is required: ident() fails when none follows.
            src.alias = ident();
            src.cols = s.cols;
            sc.src.push_back(src);
            return u'(' + s.sql + QStringLiteral(") AS ") + QuoteId(src.alias);
        }
        Obj o = object();
        Source src;
        src.alias = o.name;
        // Only an unqualified name is looked up among the statement's common table expressions. A
        // match is read with the columns of its definition and is not a table.
        const auto cte = o.schema.isEmpty() ? ctes.constFind(o.name.toLower()) : ctes.constEnd();
        if (cte != ctes.constEnd()) src.cols = *cte;   // a common table expression: read as a derived table
        else {
            // A real table must exist, and its columns come from the provider. table is set, which
            // UPDATE/DELETE targets and the index check rely on.
            src.cols = columnsOf(o, true);
            src.table = o;
        }
        // The alias defaults to the table's name. It may be given with AS, or as a bare name that
        // is not reserved.
        if (kw("AS")) src.alias = ident();
        else if ((cur().kind == Token::Ident || cur().kind == Token::QIdent) && !reserved(cur())) src.alias = ident();
        // Table hints are skipped. "WITH (NOLOCK)" and the bare "(NOLOCK)" forms read the same
        // rows here.
        if (cur().is("WITH") && at(1).op("(")) { ++p; p = matchParen(t, p, e) + 1; }
        else if (cur().op("(") && (at(1).is("NOLOCK") || at(1).is("READUNCOMMITTED") || at(1).is("ROWLOCK") || at(1).is("UPDLOCK")))
            p = matchParen(t, p, e) + 1;
        sc.src.push_back(src);
        // A common table expression is named by its quoted name, and a table by its
        // schema-qualified name.
        return (cte != ctes.constEnd() ? QuoteId(o.name) : o.sql()) + QStringLiteral(" AS ") + QuoteId(src.alias);
    }

    // Records a side of an equality that reads the joined table alone as one of its keys.
    void joinKey(Ex& x)
    {
        // Literals and subqueries are never keys. Only an expression that reads the joined table's
        // columns counts.
        if (x.nullLit || x.strLit || x.numLit || x.s.contains(QLatin1String("SELECT "))) return;
        // Matches a quoted name followed by '.', with doubled quotes allowed inside. These are the
        // alias prefixes that findColumn writes.
        static const QRegularExpression ref(QStringLiteral("\"((?:[^\"]|\"\")+)\"\\."));
        QSet<QString> aliases;
        for (auto it = ref.globalMatch(x.s); it.hasNext();) aliases.insert(it.next().captured(1).toLower());
        // A side that reads no alias, more than one, or an alias other than the joined table is
        // not a key.
        if (aliases.size() != 1 || *aliases.begin() != joinKeys->alias.toLower()) return;
        const bool text = !nonText(x.t);
        // A plain column of the joined table is a key by its name.
        if (x.isColumn && x.s == QuoteId(joinKeys->alias) + u'.' + QuoteId(x.name)) {
            joinKeys->keys.push_back({x.name, text});
            return;
        }
        // An expression is lifted into the work table as __jk1, __jk2 and so on. In "ON a.id =
        // b.id + 1" with b joined, "b.id + 1" becomes "b"."__jk1" and the work table computes it.
        const QString name = QStringLiteral("__jk%1").arg(joinKeys->lifted.size() + 1);
        joinKeys->lifted << x.s + QStringLiteral(" AS ") + QuoteId(name);
        joinKeys->keys.push_back({name, text});
        x.s = QuoteId(joinKeys->alias) + u'.' + QuoteId(name);
    }

    static bool plainColumns(const Source& src)
    {
        // The work table copies the source by SELECT *, so each column needs a name, no two may
        // differ only by case, and none may clash with a lifted __jk name.
        QSet<QString> names;
        for (const TSqlColumn& c : src.cols) {
            if (c.Name.isEmpty() || c.Name.startsWith(QLatin1String("__jk")) || names.contains(c.Name.toLower())) return false;
            names.insert(c.Name.toLower());
        }
        // A source without any column has nothing to copy and gets no work table.
        return !names.isEmpty();
    }

    // A table with an index on one of the keys as they compare needs no copy.
    bool indexed(const Source& src, const JoinKeys& k)
    {
        // An index helps only on a real table, and only when no key had to be computed.
        if (!src.table || !k.lifted.isEmpty()) return false;
        // One key with an index under the collation the join compares it by, TSQL for text and
        // BINARY otherwise, is enough.
        for (const auto& key : k.keys)
            if (sp.HasIndexOn(src.table->schema, src.table->name, key.first, key.second ? QStringLiteral("TSQL") : QStringLiteral("BINARY")))
                return true;
        return false;
    }

    // The right side of a FULL or RIGHT JOIN as an indexed work table in "temp".
    QString workTable(const QString& src, const QString& on, const Source& right, const JoinKeys& k)
    {
        // The copy selects every column of the right source plus each lifted key expression.
        const QString select = QStringLiteral("SELECT *") + (k.lifted.isEmpty() ? QString() : QStringLiteral(", ") + k.lifted.join(QStringLiteral(", ")))
                               + QStringLiteral(" FROM ") + src;
        // Text columns get the TSQL collation, so the join compares them as the original table
        // did.
        QStringList cols;
        for (const TSqlColumn& c : right.cols)
            cols << QuoteId(c.Name) + (c.TypeInfo().IsText() ? QStringLiteral(" COLLATE TSQL") : QString());
        for (const auto& key : k.keys)
            if (key.first.startsWith(QLatin1String("__jk"))) cols << QuoteId(key.first) + (key.second ? QStringLiteral(" COLLATE TSQL") : QString());
        // one table per statement and shape, kept for the session: a result still being
        // read may use it when the statement is compiled again
        QString id;
        // The name comes from the statement's tokens, the copy, the ON and the columns, so the
        // same statement finds the same table again.
        for (int i = 0; i < e && i < int(t.size()); ++i) id += t[i].text + u' ';
        // The table is named __join_ followed by 16 hex digits of the hash.
        const QString name = QStringLiteral("__join_%1").arg(qHash(id + select + on + cols.join(u',')), 16, 16, QLatin1Char('0'));
        const QString table = QStringLiteral("temp.") + QuoteId(name);
        // The table and its indexes are created only once for the session. Refilling them is left
        // to refresh.
        setup << QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + QuoteId(name) + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
        // Each distinct key, ignoring case, gets one index, numbered in order as name_1, name_2
        // and so on.
        QSet<QString> indexed;
        for (const auto& key : k.keys) {
            if (indexed.contains(key.first.toLower())) continue;
            indexed.insert(key.first.toLower());
            setup << QStringLiteral("CREATE INDEX IF NOT EXISTS temp.") + QuoteId(name + QStringLiteral("_") + QString::number(indexed.size())) + QStringLiteral(" ON ")
                         + QuoteId(name) + QStringLiteral(" (") + QuoteId(key.first) + u')';
        }
        // Before each run the work table is emptied and filled from the source, so it holds the
        // source's current rows.
        refresh << QStringLiteral("DELETE FROM ") + table;
        refresh << QStringLiteral("INSERT INTO ") + table + u' ' + select;
        // The work table is read under the right source's alias, so the ON and the select list
        // need no change.
        return table + QStringLiteral(" AS ") + QuoteId(right.alias);
    }

    QString fromClause(Scope& sc)
    {
        // A FROM is a first source followed by any number of ','s or joins. It ends at the first
        // token that starts neither.
        QString s = source(sc);
        for (;;) {
            // A comma join is a plain cross product, written the same way in SQLite.
            if (op(",")) { s += QStringLiteral(", ") + source(sc); continue; }
            QString join;
            // Each join kind takes an optional OUTER. APPLY, PIVOT and UNPIVOT are refused by
            // name.
            if (kw("INNER")) join = QStringLiteral("INNER JOIN");
            else if (kw("LEFT")) { kw("OUTER"); join = QStringLiteral("LEFT JOIN"); }
            else if (kw("RIGHT")) { kw("OUTER"); join = QStringLiteral("RIGHT JOIN"); }
            else if (kw("FULL")) { kw("OUTER"); join = QStringLiteral("FULL JOIN"); }
            else if (cur().is("CROSS") && at(1).is("APPLY")) refuse(QStringLiteral("CROSS APPLY"));
            else if (kw("CROSS")) join = QStringLiteral("CROSS JOIN");
            else if (cur().is("JOIN")) join = QStringLiteral("INNER JOIN");
            else if ((cur().is("OUTER") || cur().is("CROSS")) && at(1).is("APPLY")) refuse(cur().text.toUpper() + QStringLiteral(" APPLY"));
            else if (cur().is("PIVOT") || cur().is("UNPIVOT")) refuse(cur().text.toUpper());
            else return s;
            // A bare JOIN lands here as INNER and is consumed with the other kinds.
            expectKw("JOIN");
            QString right = source(sc);
            // CROSS JOIN has no ON.
            if (join == QLatin1String("CROSS JOIN")) { s += u' ' + join + u' ' + right; continue; }
            // A FULL or RIGHT JOIN may use an indexed work table. That needs no expression
            // subquery in progress, no common table expressions in the statement, and right-side
            // columns that can be copied.
            expectKw("ON");
            // a subquery of an expression may read the outer row, which a work table cannot
            if ((join == QLatin1String("FULL JOIN") || join == QLatin1String("RIGHT JOIN")) && exprSubquery == 0 && ctes.isEmpty()
                && plainColumns(sc.src.back())) {
                // keys collects the ON's equalities that read the right side. The guard restores
                // joinKeys even when the ON throws.
                JoinKeys keys;
                keys.alias = sc.src.back().alias;
                QString on;
                {
                    TRestoreGuard<JoinKeys*> keysOf(joinKeys, &keys);
                    on = expr().s;
                }
                // A work table is used only when the ON has keys and the right side has no usable
                // index on them.
                if (!keys.keys.empty() && !indexed(sc.src.back(), keys)) right = workTable(right, on, sc.src.back(), keys);
                // The ON text was read with its key sides rewritten, so it compares the lifted
                // columns.
                s += u' ' + join + u' ' + right + QStringLiteral(" ON ") + on;
            } else
                s += u' ' + join + u' ' + right + QStringLiteral(" ON ") + expr().s;
        }
    }

    struct Core {
        QString sql;
        std::vector<TSqlColumn> cols;
        std::vector<QString> assignVars;
        QString limit;
        std::shared_ptr<Scope> sc;
        std::optional<Obj> into;
        bool oneRow = false;
    };
    // Set by primary() just before a scalar subquery. core() reads and clears it on entry, so
    // nested selects are not affected.
    bool nameScalar = false;        // the next select is a scalar subquery: its one column is "__v"
    std::vector<int> aggregates;    // aggregate calls per select being read

    Core core(const std::vector<Ty>* target, bool allowAssign)
    {
        // Reads one SELECT without set operators, ORDER BY or paging. target converts each item
        // for INSERT ... SELECT, and allowAssign permits "@v = expr" items and INTO.
        Core c;
        // The flag is cleared at once, so subqueries inside this select name their columns
        // normally.
        const bool scalarName = nameScalar;
        nameScalar = false;
        aggregates.push_back(0);
        // The counter of aggregate calls for this select is popped when core() returns or throws.
        struct PopAggregates { std::vector<int>& v; ~PopAggregates() { v.pop_back(); } } popAggregates{aggregates};
        bool grouped = false;
        expectKw("SELECT");
        bool distinct = kw("DISTINCT");
        kw("ALL");
        // "TOP (expr)" takes any expression, and a bare TOP takes only a numeric literal. PERCENT
        // and WITH TIES are refused.
        if (kw("TOP")) {
            if (op("(")) { c.limit = expr().s; expectOp(")"); }
            else { if (cur().kind != Token::Num) fail(); c.limit = cur().text; ++p; }
            if (cur().is("PERCENT")) refuse(QStringLiteral("TOP ... PERCENT"));
            if (cur().is("WITH") && at(1).is("TIES")) refuse(QStringLiteral("TOP ... WITH TIES"));
        }
        // Each select has its own scope, which reads the enclosing query's scope through parent.
        c.sc = std::make_shared<Scope>();
        c.sc->parent = scope;
        Scope* saved = scope;
        scope = c.sc.get();
        // The FROM, WHERE, GROUP BY and HAVING are read first, so the select list can name the
        // sources. The cursor then comes back to itemsAt.
        int itemsAt = p;
        int from = findFrom();
        QString tail;
        int after = -1;
        if (from >= 0) {
            p = from + 1;
            tail = QStringLiteral(" FROM ") + fromClause(*c.sc);
            if (kw("WHERE")) tail += QStringLiteral(" WHERE ") + expr().s;
            if (kw("GROUP")) {
                expectKw("BY");
                grouped = true;
                QString g;
                for (;;) {
                    Ex x = expr();
                    // Computed text is grouped under TSQL, so 'A' and 'a ' fall into one group as
                    // on the server.
                    g += (g.isEmpty() ? QString() : QStringLiteral(", ")) + x.s + (!x.isColumn && !nonText(x.t) ? QStringLiteral(" COLLATE TSQL") : QString());
                    if (!op(",")) break;
                }
                tail += QStringLiteral(" GROUP BY ") + g;
            }
            if (kw("HAVING")) tail += QStringLiteral(" HAVING ") + expr().s;
            // after marks where the select ends. The cursor jumps there once the select list is
            // read.
            after = p;
            p = itemsAt;
        }
        QString items;
        int n = 0;
        // Adds one output column: it is converted to the insert target when there is one, collated
        // when it is computed text, named, and described for the result's metadata.
        auto add = [&](const Ex& x0, const QString& name, const QString& assignVar) {
            Ex x = x0;
            if (target) {
                if (n >= int(target->size())) throw ESqlError(QStringLiteral("The select list has more items than the insert list."));
                // Conversion into an insert target uses the assignment rules, so too-long text is
                // an error.
                x = conv(x, (*target)[n], true);
            }
            items += (items.isEmpty() ? QString() : QStringLiteral(", ")) + x.s;
            // computed text keeps the collation through DISTINCT, UNION and derived tables
            if (!x.isColumn && x.t.IsText()) items += QStringLiteral(" COLLATE TSQL");
            // A scalar subquery names its column "__v" for the tsql_one wrapper. Otherwise the
            // column gets its name, if it has one.
            if (scalarName) items += QStringLiteral(" AS \"__v\"");
            else if (!name.isEmpty()) items += QStringLiteral(" AS ") + QuoteId(name);
            TSqlColumn col;
            // Table and key details pass to the result only for a bare column that is not being
            // inserted.
            if (x.isColumn && !target) {
                col.BaseTable = x.base.BaseTable;
                col.BaseColumn = x.base.BaseColumn;
                col.Key = x.base.Key;
                col.AutoIncrement = x.base.AutoIncrement;
                col.Nullable = x.base.Nullable;
            }
            col.Name = name;
            col.Type = x.t.Type; col.Size = x.t.Size; col.Precision = x.t.Precision; col.Scale = x.t.Scale;
            c.cols.push_back(col);
            c.assignVars.push_back(assignVar);
            ++n;
        };
        for (;;) {
            // "*" lists every column of every source in FROM order. "alias.*" lists only that
            // source's columns and must match one.
            if (cur().op("*")) {
                ++p;
                for (const Source& s : c.sc->src)
                    for (const TSqlColumn& col : s.cols) {
                        Ex x; x.s = QuoteId(s.alias) + u'.' + QuoteId(col.Name); x.t = col.TypeInfo(); x.isColumn = true; x.base = col;
                        add(x, col.Name, QString());
                    }
            } else if ((cur().kind == Token::Ident || cur().kind == Token::QIdent) && at(1).op(".") && at(2).op("*")) {
                QString alias = cur().text;
                p += 3;
                bool found = false;
                for (const Source& s : c.sc->src) {
                    if (s.alias.compare(alias, Qt::CaseInsensitive) != 0) continue;
                    found = true;
                    for (const TSqlColumn& col : s.cols) {
                        Ex x; x.s = QuoteId(s.alias) + u'.' + QuoteId(col.Name); x.t = col.TypeInfo(); x.isColumn = true; x.base = col;
                        add(x, col.Name, QString());
                    }
                }
                if (!found) throw ESqlError(QStringLiteral("The multi-part identifier \"%1.*\" could not be bound.").arg(alias));
            } else if (cur().kind == Token::Var && at(1).op("=")) {
                if (!allowAssign) fail();
                QString v = cur().text;
                p += 2;
                Ex x = expr();
                TSqlTypeInfo vt;
                if (!sp.VariableType(v, vt)) throw ESqlError(QStringLiteral("Must declare the scalar variable \"%1\".").arg(v));
                add(conv(x, vt, false, true), QString(), v);   // text longer than the variable is cut
            } else if ((cur().kind == Token::Ident || cur().kind == Token::QIdent) && at(1).op("=") && !reserved(cur())) {
                QString name = cur().text;
                p += 2;
                add(expr(), name, QString());
            } else {
                Ex x = expr();
                QString name = x.isColumn ? x.name : QString();
                // An alias may be AS 'text', AS name, a bare name, or a bare string literal. A
                // bare column keeps its own name otherwise.
                if (kw("AS")) name = cur().kind == Token::Str ? (++p, t[p - 1].text) : ident();
                else if ((cur().kind == Token::Ident || cur().kind == Token::QIdent) && !reserved(cur())) name = ident();
                else if (cur().kind == Token::Str) { name = cur().text; ++p; }
                add(x, name, QString());
            }
            if (!op(",")) break;
        }
        // An INSERT ... SELECT must supply exactly as many columns as the insert list.
        if (target && n != int(target->size()))
            throw ESqlError(QStringLiteral("There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."));
        // SELECT ... INTO t is read only where assignment is allowed; the INTO sits between the
        // list and the FROM.
        if (allowAssign && kw("INTO")) c.into = object();
        if (from >= 0) {
            // The select list must end exactly at its FROM. Otherwise something was left unread,
            // and that is a syntax error.
            if (p != from) fail();
            p = after;
        }
        scope = saved;
        c.sql = QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString()) + items + tail;
        // One row is certain for aggregates without GROUP BY, and for TOP 1 or TOP (1), whose text
        // is also "1".
        c.oneRow = (aggregates.back() > 0 && !grouped) || c.limit == QLatin1String("1");
        return c;
    }

    SelOut select(const std::vector<Ty>* target, bool allowAssign)
    {
        // a subquery inside an ON has join keys of its own
        JoinKeys* outerKeys = joinKeys;
        // A subquery inside an ON has keys of its own. The outer ON's keys are restored when
        // select returns or throws.
        joinKeys = nullptr;
        struct Restore { JoinKeys*& k; JoinKeys* v; ~Restore() { k = v; } } restore{joinKeys, outerKeys};
        // The first select decides the output columns' names, the variables assigned and the INTO.
        Core first = core(target, allowAssign);
        SelOut out;
        out.sql = first.sql;
        out.cols = first.cols;
        out.assignVars = first.assignVars;
        out.into = first.into;
        out.oneRow = first.oneRow;
        bool compound = false;
        for (;;) {
            QString o;
            // UNION ALL, UNION, EXCEPT and INTERSECT chain to the right, and SQLite reads the
            // chain the same way.
            if (kw("UNION")) o = kw("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ");
            else if (kw("EXCEPT")) o = QStringLiteral(" EXCEPT ");
            else if (kw("INTERSECT")) o = QStringLiteral(" INTERSECT ");
            else break;
            compound = true;
            out.oneRow = false;
            bool paren = op("(");
            // Later parts may not assign variables. They convert to the insert target like the
            // first part.
            Core c = core(target, false);
            if (paren) expectOp(")");
            // Every part must have as many columns as the first.
            if (c.cols.size() != out.cols.size())
                throw ESqlError(QStringLiteral("All queries combined using a UNION, INTERSECT or EXCEPT operator must have an equal number of expressions in their target lists."));
            for (size_t i = 0; i < c.cols.size(); ++i) {
                // Each output column takes the merged type of all parts. Its size is the largest
                // size seen, so 'a' UNION 'abc' is three characters wide.
                Ty m = merge(out.cols[i].TypeInfo(), c.cols[i].TypeInfo());
                out.cols[i].Type = m.Type; out.cols[i].Size = std::max(out.cols[i].Size, c.cols[i].Size);
                out.cols[i].Precision = m.Precision; out.cols[i].Scale = m.Scale;
            }
            out.sql += o + c.sql;
        }
        // ORDER BY resolves names against the first select's scope, and against the output columns
        // before that.
        if (kw("ORDER")) {
            expectKw("BY");
            QString ob;
            Scope* saved = scope;
            scope = first.sc.get();
            for (;;) {
                QString term;
                Ty ty;
                bool isCol = false;
                // an output column by its name (or, in a UNION, by a qualified name)
                int save = p;
                QStringList parts;
                // A run of dotted names is gathered first, to see whether the term is a bare
                // reference to an output column.
                if (cur().kind == Token::Ident || cur().kind == Token::QIdent) {
                    while (true) {
                        if (!(cur().kind == Token::Ident || cur().kind == Token::QIdent) || reserved(cur())) break;
                        parts << cur().text;
                        ++p;
                        if (cur().op(".") && (at(1).kind == Token::Ident || at(1).kind == Token::QIdent)) { ++p; continue; }
                        break;
                    }
                }
                // The names form a bare reference only when the term ends right after them, at
                // ',', ASC, DESC, ';', ')', OFFSET, FOR or the end of the statement.
                bool simpleRef = !parts.isEmpty() && !cur().op("(") && !cur().op(".")
                                 && (cur().op(",") || atEnd() || cur().is("ASC") || cur().is("DESC") || cur().op(";") || cur().op(")")
                                     || cur().is("OFFSET") || cur().is("FOR"));
                int idx = -1;
                // A qualified name matches an output column, by its last part, only in a compound
                // query.
                if (simpleRef && (parts.size() == 1 || compound)) {
                    for (size_t i = 0; i < out.cols.size(); ++i)
                        if (out.cols[i].Name.compare(parts.last(), Qt::CaseInsensitive) == 0) { idx = int(i); break; }
                }
                // In a compound query the column is ordered by its position, "ORDER BY 2";
                // otherwise it is ordered by its quoted output name.
                if (idx >= 0) {
                    // an output column's name wins over a source column, as the server resolves it
                    term = compound ? QString::number(idx + 1) : QuoteId(out.cols[idx].Name);
                    ty = out.cols[idx].TypeInfo();
                    isCol = false;
                } else {
                    // Otherwise the term is read again as an expression, or as a position such as
                    // 2, which takes that output column's type.
                    p = save;
                    if (cur().kind == Token::Num) { term = cur().text; ++p; int k = term.toInt() - 1; if (k >= 0 && k < int(out.cols.size())) ty = out.cols[k].TypeInfo(); }
                    else { Ex x = expr(); term = x.s; ty = x.t; isCol = x.isColumn; }
                }
                // Text that is not a column of a source is ordered under TSQL.
                if (!nonText(ty) && !isCol) term += QStringLiteral(" COLLATE TSQL");
                if (kw("DESC")) term += QStringLiteral(" DESC");
                else kw("ASC");
                ob += (ob.isEmpty() ? QString() : QStringLiteral(", ")) + term;
                if (!op(",")) break;
            }
            scope = saved;
            out.sql += QStringLiteral(" ORDER BY ") + ob;
            // OFFSET n ROWS [FETCH NEXT m ROWS ONLY]: a page of the ordered rows
            if (kw("OFFSET")) {
                // TOP together with OFFSET is the server's error.
                if (!first.limit.isEmpty())
                    throw ESqlError(QStringLiteral("A TOP can not be used in the same query or sub-query as a OFFSET."), 10741);
                const QString offset = expr().s;
                if (!kw("ROWS")) expectKw("ROW");
                // In SQLite a LIMIT of -1 means no limit, so OFFSET without FETCH skips rows and
                // returns all the rest.
                QString fetch = QStringLiteral("-1");
                if (kw("FETCH")) {
                    if (!kw("NEXT")) expectKw("FIRST");
                    fetch = QStringLiteral("tsql_fetch(%1)").arg(expr().s);
                    if (!kw("ROWS")) expectKw("ROW");
                    expectKw("ONLY");
                }
                // The offset and fetch expressions are passed through tsql_offset and tsql_fetch
                // when the statement runs.
                out.sql += QStringLiteral(" LIMIT %1 OFFSET tsql_offset(%2)").arg(fetch, offset);
            }
        }
        // FOR XML, FOR JSON and FOR BROWSE are refused by name.
        if (cur().is("FOR")) refuse(QStringLiteral("FOR ") + at(1).text.toUpper());   // FOR XML, FOR JSON, FOR BROWSE
        // TOP is emitted as a LIMIT after the ORDER BY. For a compound query it limits the whole
        // result.
        if (!first.limit.isEmpty()) out.sql += QStringLiteral(" LIMIT ") + first.limit;
        return out;
    }

    // ---- statements

    Translation insert()
    {
        // INTO is optional, as on the server.
        expectKw("INSERT");
        kw("INTO");
        Obj o = object();
        // The target table must exist, and its columns decide each value's conversion.
        std::vector<TSqlColumn> cols = columnsOf(o, true);
        std::vector<TSqlColumn> target;
        // "(" followed by SELECT is the source, not a column list.
        if (cur().op("(") && !at(1).is("SELECT")) {
            ++p;
            for (;;) {
                QString name = ident();
                auto it = std::find_if(cols.begin(), cols.end(), [&](const TSqlColumn& c) { return c.Name.compare(name, Qt::CaseInsensitive) == 0; });
                if (it == cols.end()) throw ESqlError(QStringLiteral("Invalid column name '%1'.").arg(name));
                target.push_back(*it);
                if (op(")")) break;
                expectOp(",");
            }
        } else {
            // Without a list, every column except the identity is filled, in table order.
            for (const TSqlColumn& c : cols) if (!c.AutoIncrement) target.push_back(c);
        }
        QString list;
        std::vector<Ty> types;
        for (const TSqlColumn& c : target) {
            list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteId(c.Name);
            types.push_back(c.TypeInfo());
        }
        Translation tr;
        // A table with an identity column is marked, so the caller can tell which insert kind it
        // is running.
        tr.insertKind = std::any_of(cols.begin(), cols.end(), [](const TSqlColumn& c) { return c.AutoIncrement; })
                            ? Translation::IdentityInsert : Translation::PlainInsert;
        QString head = QStringLiteral("INSERT INTO ") + o.sql() + QStringLiteral(" (") + list + QStringLiteral(") ");
        // DEFAULT VALUES uses no column list.
        if (kw("DEFAULT")) { expectKw("VALUES"); tr.sql = QStringLiteral("INSERT INTO ") + o.sql() + QStringLiteral(" DEFAULT VALUES"); return tr; }
        // Each row of VALUES must have exactly as many values as there are target columns, and
        // each value is converted with the assignment rules.
        if (kw("VALUES")) {
            QString rows;
            for (;;) {
                expectOp("(");
                QString row;
                size_t n = 0;
                for (;;) {
                    Ex x = expr();
                    // A value beyond the last target column is an error raised at once.
                    if (n >= types.size()) throw ESqlError(QStringLiteral("There are more columns in the INSERT statement than values specified in the VALUES clause."));
                    // Each value is converted with the assignment rules, so text longer than its
                    // column is an error.
                    row += (row.isEmpty() ? QString() : QStringLiteral(", ")) + conv(x, types[n], true).s;
                    ++n;
                    if (op(")")) break;
                    expectOp(",");
                }
                if (n != types.size()) throw ESqlError(QStringLiteral("There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."));
                rows += (rows.isEmpty() ? QString() : QStringLiteral(", ")) + u'(' + row + u')';
                if (!op(",")) break;
            }
            tr.sql = head + QStringLiteral("VALUES ") + rows;
            return tr;
        }
        // INSERT ... SELECT may wrap its select in parentheses. The items are converted through
        // select's target.
        bool paren = op("(");
        SelOut s = select(&types, false);
        if (paren) expectOp(")");
        tr.sql = head + s.sql;
        return tr;
    }

    // The first FROM at the statement's own level from the current token on, -1 when none.
    int topLevelFrom() const
    {
        // Unlike findFrom, this does not stop at WHERE or other clauses. It is used from the SET
        // list, which has no clause keyword before FROM.
        int depth = 0;
        for (int j = p; j < e; ++j) {
            if (t[j].op("(")) ++depth;
            else if (t[j].op(")")) --depth;
            else if (depth == 0 && t[j].is("FROM")) return j;
        }
        return -1;
    }

    // UPDATE/DELETE ... FROM: the sources of the FROM, which may name the target by its
    // alias; otherwise the target is read beside them. Returns the target's source in `sc`
    // (nullptr when it is not among them).
    const Source* targetSources(const Obj& o, Scope& outer, Scope& sc, QString& fromSql)
    {
        // The target is read as a source of its own under its table name, in a scope outside the
        // FROM. Its columns may be empty when the name only exists as an alias in the FROM.
        Source tgt;
        tgt.alias = o.name;
        // mustExist is false: the target may be only an alias of a FROM source, as in "UPDATE a
        // SET ... FROM t AS a".
        tgt.cols = columnsOf(o, false);
        tgt.table = o;
        // outer holds the target and the enclosing query's scope; sc holds the FROM's sources.
        outer.parent = scope;
        outer.src.push_back(tgt);
        sc.parent = &outer;
        scope = &sc;   // the ON conditions read the sources met so far
        fromSql = fromClause(sc);
        // A FROM source whose alias equals the target's name is the target, and it must be a real
        // table.
        for (const Source& src : sc.src)
            if (src.alias.compare(o.name, Qt::CaseInsensitive) == 0) {
                // A derived table or a common table expression cannot be changed.
                if (!src.table) refuse(QStringLiteral("UPDATE/DELETE of a derived table"));
                return &src;
            }
        // A target that is neither a FROM source nor an existing table is an invalid object.
        if (tgt.cols.empty()) throw ESqlError(QStringLiteral("Invalid object name '%1'.").arg(o.name));
        return nullptr;
    }

    // The one table of a plain UPDATE or DELETE becomes the scope its expressions read.
    void tableScope(const Obj& o, Scope& sc)
    {
        // The table's own name is its alias, so columns qualified by the table name resolve.
        sc.parent = scope;
        Source src;
        src.alias = o.name;
        src.cols = columnsOf(o, true);
        sc.src.push_back(src);
        scope = &sc;
    }

    Translation update()
    {
        // The FROM and WHERE are read first, and then the cursor comes back to the SET list, so
        // SET values can read the FROM's sources.
        expectKw("UPDATE");
        Obj o = object();
        expectKw("SET");
        // setAt is where the SET list starts; the cursor returns there after the FROM is read.
        const int setAt = p;
        // Only the first FROM at depth 0 counts; a FROM inside a subquery of the SET list is
        // skipped.
        const int fromAt = topLevelFrom();
        Scope outer, sc;
        Translation tr;
        const Source* target = nullptr;
        QString fromSql, where;
        int after = -1;
        if (fromAt >= 0) {
            p = fromAt + 1;
            target = targetSources(o, outer, sc, fromSql);
            scope = &sc;
            if (kw("WHERE")) where = expr().s;
            after = p;
            p = setAt;
        } else tableScope(o, sc);
        // SET names are looked up in the target's columns: those of the matched FROM source, of
        // the table read beside the FROM, or of the plain table.
        const std::vector<TSqlColumn>& cols = target ? target->cols : fromAt >= 0 ? outer.src[0].cols : sc.src[0].cols;
        QString sets;
        QStringList setCols, setValues;
        for (;;) {
            QStringList parts;
            // A qualified SET column such as a.x uses only its last part.
            parts << ident();
            while (op(".")) parts << ident();
            QString name = parts.last();
            auto it = std::find_if(cols.begin(), cols.end(), [&](const TSqlColumn& c) { return c.Name.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == cols.end()) throw ESqlError(QStringLiteral("Invalid column name '%1'.").arg(name));
            expectOp("=");
            Ex x = expr();
            setCols << QuoteId(it->Name);
            // Each value is converted to its column with the assignment rules, so too-long text is
            // an error.
            setValues << conv(x, it->TypeInfo(), true).s;
            sets += (sets.isEmpty() ? QString() : QStringLiteral(", ")) + setCols.last() + QStringLiteral(" = ") + setValues.last();
            if (!op(",")) break;
        }
        if (fromAt >= 0) {
            // The SET list must end exactly at the FROM.
            if (p != fromAt) fail();
            p = after;
            if (target) {
                // the target is one of the FROM's sources: the rows the join pairs, each set
                // from its first pairing (the server takes any one of them)
                const QString rowid = QuoteId(target->alias) + QStringLiteral(".rowid");
                // For example, "UPDATE a SET x = b.y FROM t a JOIN u b ON ..." sets each row of t
                // whose rowid the join pairs. The value comes from the first pairing the
                // correlated subquery returns.
                const QString cond = where.isEmpty() ? QString() : QStringLiteral(" AND (") + where + u')';
                // Several columns are set from one subquery through SQLite's row-value form "(a,
                // b) = (SELECT ...)".
                const QString lhs = setCols.size() == 1 ? setCols[0] : u'(' + setCols.join(QStringLiteral(", ")) + u')';
                // The table is aliased "__target", so the subquery's own reference to the same
                // table stays distinct.
                tr.sql = QStringLiteral("UPDATE ") + target->table->sql() + QStringLiteral(" AS \"__target\" SET ") + lhs + QStringLiteral(" = (SELECT ")
                         + setValues.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + fromSql + QStringLiteral(" WHERE ") + rowid
                         + QStringLiteral(" = \"__target\".rowid") + cond + QStringLiteral(") WHERE \"__target\".rowid IN (SELECT ") + rowid
                         + QStringLiteral(" FROM ") + fromSql + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + u')';
            } else {
                // When the target is not among the sources, SQLite's UPDATE ... FROM joins the
                // table, under its own name, with the FROM.
                tr.sql = QStringLiteral("UPDATE ") + o.sql() + QStringLiteral(" AS ") + QuoteId(o.name) + QStringLiteral(" SET ") + sets
                         + QStringLiteral(" FROM ") + fromSql + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
            }
        } else {
            // A plain UPDATE reads its WHERE after the SET list, with the table as its scope.
            tr.sql = QStringLiteral("UPDATE ") + o.sql() + QStringLiteral(" SET ") + sets;
            if (kw("WHERE")) tr.sql += QStringLiteral(" WHERE ") + expr().s;
        }
        // The scope that was current before the statement is restored.
        scope = fromAt >= 0 ? outer.parent : sc.parent;
        return tr;
    }

    Translation del()
    {
        expectKw("DELETE");
        // The first FROM is optional; a second FROM introduces the join.
        kw("FROM");
        Obj o = object();
        Translation tr;
        // DELETE t FROM ... deletes the target's rows that the join pairs, chosen by rowid.
        if (kw("FROM")) {
            Scope outer, sc;
            QString fromSql;
            // When the target is not among the FROM's sources, it is joined with them under its
            // own name, so the WHERE can read both.
            const Source* target = targetSources(o, outer, sc, fromSql);
            scope = &sc;
            QString where;
            if (kw("WHERE")) where = QStringLiteral(" WHERE ") + expr().s;
            // The scope is restored before the SQL is built; the WHERE has already been
            // translated.
            scope = outer.parent;
            // the rows of the target that the join pairs, by their row ids
            if (target)
                tr.sql = QStringLiteral("DELETE FROM ") + target->table->sql() + QStringLiteral(" WHERE rowid IN (SELECT ") + QuoteId(target->alias)
                         + QStringLiteral(".rowid FROM ") + fromSql + where + u')';
            else
                tr.sql = QStringLiteral("DELETE FROM ") + o.sql() + QStringLiteral(" WHERE rowid IN (SELECT ") + QuoteId(o.name) + QStringLiteral(".rowid FROM ")
                         + o.sql() + QStringLiteral(" AS ") + QuoteId(o.name) + QStringLiteral(", ") + fromSql + where + u')';
            return tr;
        }
        Scope sc;
        tableScope(o, sc);
        // A plain DELETE reads its WHERE with the table as its scope.
        tr.sql = QStringLiteral("DELETE FROM ") + o.sql();
        if (kw("WHERE")) tr.sql += QStringLiteral(" WHERE ") + expr().s;
        // The scope is restored to the one before the statement.
        scope = sc.parent;
        return tr;
    }

    // A column type as SQLite takes it: "(max)" is "(0)" there, read back as max.
    static QString declaredType(const Ty& ty)
    {
        // SqlName() gives the server's spelling. Upper-cased, and with MAX written as 0, the
        // declared type reads back through ParseTypeName with size 0.
        return ty.SqlName().toUpper().replace(QLatin1String("(MAX)"), QLatin1String("(0)"));
    }

    // Skips one parenthesized group, if the cursor is at one.
    void skipParens() { if (cur().op("(")) p = matchParen(t, p, e) + 1; }
    // "WITH (PAD_INDEX = OFF, ...)" and "ON [PRIMARY]" of generated scripts: storage, nothing to keep
    void skipStorageOptions()
    {
        // Skips any mix of "WITH (...)" and "ON <filegroup>" as they come.
        for (;;) {
            if (cur().is("WITH") && at(1).op("(")) { ++p; skipParens(); continue; }
            if (cur().is("ON") && (at(1).kind == Token::QIdent || at(1).kind == Token::Ident)) { p += 2; continue; }
            return;
        }
    }

    Translation createTable()
    {
        // A '#' or '@' name is created in temp.
        Obj o = object();
        bool temp = o.schema == QLatin1String("temp");
        expectOp("(");
        // One column: its type, identity and key flags, and its translated default.
        struct ColDef { QString name; Ty ty; bool identity = false, notNull = false, pk = false, unique = false; QString def; };
        std::vector<ColDef> defs;
        QStringList tableCons;
        QStringList pkCols;
        for (;;) {
            // Constraint names are read and dropped.
            if (kw("CONSTRAINT")) ident();
            // A table-level PRIMARY KEY records its columns. ASC and DESC are accepted and
            // dropped.
            if (kw("PRIMARY")) {
                expectKw("KEY");
                kw("CLUSTERED"); kw("NONCLUSTERED");
                expectOp("(");
                QStringList cols;
                for (;;) { cols << QuoteId(ident()); kw("ASC"); kw("DESC"); if (op(")")) break; expectOp(","); }
                // A second table-level PRIMARY KEY replaces the first.
                pkCols = cols;
            } else if (kw("UNIQUE")) {
                kw("CLUSTERED"); kw("NONCLUSTERED");
                expectOp("(");
                QStringList cols;
                for (;;) { cols << QuoteId(ident()); kw("ASC"); kw("DESC"); if (op(")")) break; expectOp(","); }
                tableCons << QStringLiteral("UNIQUE (") + cols.join(QStringLiteral(", ")) + u')';
            } else if (kw("CHECK")) { skipParens(); }
            else if (kw("FOREIGN")) { expectKw("KEY"); skipParens(); expectKw("REFERENCES"); object(); skipParens(); }
            else {
                // A column definition is the name, the type, and then any number of options in any
                // order.
                ColDef d;
                d.name = ident();
                { int i = p; d.ty = typeAt(t, i, e); p = i; }   // a column may declare more places than are kept
                for (;;) {
                    if (kw("COLLATE")) { ident(); continue; }
                    // An IDENTITY column's seed and step are skipped. The column becomes SQLite's
                    // autoincrement key below.
                    if (kw("IDENTITY")) { d.identity = true; skipParens(); continue; }
                    if (kw("NOT")) { expectKw("NULL"); d.notNull = true; continue; }
                    if (kw("NULL")) continue;
                    if (kw("PRIMARY")) { expectKw("KEY"); kw("CLUSTERED"); kw("NONCLUSTERED"); d.pk = true; continue; }
                    if (kw("UNIQUE")) { kw("CLUSTERED"); kw("NONCLUSTERED"); d.unique = true; continue; }
                    if (kw("CONSTRAINT")) { ident(); continue; }
                    if (kw("CHECK")) { skipParens(); continue; }
                    if (kw("REFERENCES")) { object(); skipParens(); continue; }
                    // A default is one unary expression, read with an empty scope so it cannot
                    // name columns, and converted to the column's type.
                    if (kw("DEFAULT")) {
                        Scope empty;
                        Scope* saved = scope;
                        scope = &empty;
                        Ex x = unary();
                        scope = saved;
                        d.def = conv(x, d.ty, false).s;
                        continue;
                    }
                    break;
                }
                defs.push_back(d);
            }
            // Storage options may follow a column or a constraint.
            skipStorageOptions();
            if (op(")")) break;
            expectOp(",");
        }
        skipStorageOptions();
        // TEXTIMAGE_ON names a filegroup, which is read and dropped.
        if (kw("TEXTIMAGE_ON")) ident();
        // SQLite allows one PRIMARY KEY, and an identity column takes it. Any other key is then
        // kept as UNIQUE.
        bool hasIdentity = std::any_of(defs.begin(), defs.end(), [](const ColDef& d) { return d.identity; });
        QStringList body;
        for (const ColDef& d : defs) {
            QString s = QuoteId(d.name) + u' ';
            // An identity column is declared as INTEGER PRIMARY KEY AUTOINCREMENT.
            if (d.identity) s += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            else {
                s += declaredType(d.ty);
                if (d.ty.IsText()) s += QStringLiteral(" COLLATE TSQL");
                if (d.notNull) s += QStringLiteral(" NOT NULL");
                // A column-level key is PRIMARY KEY only when there is no identity and no
                // table-level key; otherwise it is UNIQUE.
                if (d.pk && !hasIdentity && pkCols.isEmpty()) s += QStringLiteral(" PRIMARY KEY");
                else if (d.pk || d.unique) s += QStringLiteral(" UNIQUE");
            }
            if (!d.def.isEmpty()) s += QStringLiteral(" DEFAULT (") + d.def + u')';
            body << s;
        }
        // The table-level key becomes UNIQUE when an identity column already holds the PRIMARY
        // KEY.
        if (!pkCols.isEmpty()) body << (hasIdentity ? QStringLiteral("UNIQUE (") : QStringLiteral("PRIMARY KEY (")) + pkCols.join(QStringLiteral(", ")) + u')';
        body << tableCons;
        Translation tr;
        tr.changesSchema = true;
        // A temp table is created by its bare name with TEMP. Other tables use their
        // schema-qualified name.
        tr.sql = QStringLiteral("CREATE ") + (temp ? QStringLiteral("TEMP TABLE ") + QuoteId(o.name) : QStringLiteral("TABLE ") + o.sql())
                 + QStringLiteral(" (") + body.join(QStringLiteral(", ")) + u')';
        return tr;
    }

    Translation createIndex(bool unique)
    {
        // The index name is required.
        QString name = ident();
        expectKw("ON");
        Obj o = object();
        expectOp("(");
        QStringList cols;
        for (;;) {
            QString c = QuoteId(ident());
            if (kw("DESC")) c += QStringLiteral(" DESC");
            else kw("ASC");
            cols << c;
            if (op(")")) break;
            expectOp(",");
        }
        while (!atEnd() && !cur().op(";")) ++p;   // INCLUDE, WITH options
        Translation tr;
        tr.changesSchema = true;
        // The index lives in the table's schema, main when none is given. Its name is prefixed
        // with the table's, so two tables may reuse an index name, as on the server.
        QString schema = o.schema.isEmpty() ? QStringLiteral("main") : o.schema;
        // SQLite takes the schema on the index name and reads the table, unqualified, in that
        // schema.
        tr.sql = QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ") + QuoteId(schema)
                 + u'.' + QuoteId(o.name + QStringLiteral("__") + name) + QStringLiteral(" ON ") + QuoteId(o.name)
                 + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + u')';
        return tr;
    }

    // WITH name [(columns)] AS (select), ...: the definitions as SQLite's WITH clause
    QString commonTableExpressions()
    {
        // Each definition is translated in order and then registered, so a later one may read an
        // earlier one.
        QString with;
        do {
            const QString name = ident();
            QStringList names;
            if (op("(")) {
                for (;;) { names << ident(); if (op(")")) break; expectOp(","); }
            }
            expectKw("AS");
            if (!cur().op("(")) fail();
            const int close = matchParen(t, p, e);
            // A definition that names itself after FROM or JOIN in its own body is refused as
            // recursive.
            for (int j = p + 1; j < close; ++j)
                if ((t[j].kind == Token::Ident || t[j].kind == Token::QIdent) && t[j].text.compare(name, Qt::CaseInsensitive) == 0
                    && (t[j - 1].is("FROM") || t[j - 1].is("JOIN")))
                    refuse(QStringLiteral("recursive common table expression"));
            // The body is an ordinary SELECT. Common table expressions registered so far can be
            // read in it.
            ++p;
            SelOut body = select(nullptr, false);
            expectOp(")");
            std::vector<TSqlColumn> cols = body.cols;
            // A column list must have as many names as the body has columns.
            if (!names.isEmpty() && names.size() != qsizetype(cols.size()))
                throw ESqlError(QStringLiteral("'%1' has %2 columns than were specified in the column list.")
                                    .arg(name, names.size() < qsizetype(cols.size()) ? QStringLiteral("more") : QStringLiteral("fewer")));
            QStringList quoted;
            for (size_t k = 0; k < cols.size(); ++k) {
                // Listed names replace the body's names, and every column must end up with a name.
                if (!names.isEmpty()) cols[k].Name = names[qsizetype(k)];
                if (cols[k].Name.isEmpty())
                    throw ESqlError(QStringLiteral("No column name was specified for column %1 of '%2'.").arg(k + 1).arg(name), 8155);
                quoted << QuoteId(cols[k].Name);
            }
            with += (with.isEmpty() ? QStringLiteral("WITH ") : QStringLiteral(", ")) + QuoteId(name) + u'(' + quoted.join(QStringLiteral(", "))
                    + QStringLiteral(") AS (") + body.sql + u')';
            // The name is lower-cased, which is how source() looks it up.
            ctes.insert(name.toLower(), cols);
        } while (op(","));
        return with;
    }

    Translation statement()
    {
        // The definitions are read first, and then the statement they belong to.
        if (kw("WITH")) {
            const QString with = commonTableExpressions();
            // Only SELECT, INSERT, UPDATE or DELETE may follow.
            if (!cur().is("SELECT") && !cur().is("INSERT") && !cur().is("UPDATE") && !cur().is("DELETE")) fail();
            Translation tr = statement();
            // the part that reads rows gets the definitions (SELECT ... INTO is a CREATE, then an INSERT)
            QStringList parts = tr.sql.split(kStmtSeparator);
            // Each part of the translation that reads rows gets the WITH. CREATE and DROP parts do
            // not.
            for (QString& part : parts)
                if (!part.startsWith(QLatin1String("CREATE ")) && !part.startsWith(QLatin1String("DROP "))) part = with + u' ' + part;
            tr.sql = parts.join(kStmtSeparator);
            return tr;
        }
        // OUTPUT anywhere among the statement's tokens refuses an INSERT, UPDATE or DELETE.
        if (cur().is("INSERT") || cur().is("UPDATE") || cur().is("DELETE"))
            for (int j = p; j < e; ++j)
                if (t[j].kind == Token::Ident && t[j].is("OUTPUT")) refuse(QStringLiteral("OUTPUT"));
        Translation tr;
        if (cur().is("SELECT")) {
            // A top-level SELECT may assign variables or use INTO.
            SelOut s = select(nullptr, true);
            // SELECT ... INTO becomes a CREATE of the new table followed by an INSERT of the
            // select, joined by kStmtSeparator.
            if (s.into) {
                // SELECT ... INTO: the new table gets the server types of the select list
                QStringList defs, names;
                for (size_t i = 0; i < s.cols.size(); ++i) {
                    const TSqlColumn& c = s.cols[i];
                    // Every column of the new table must have a name.
                    if (c.Name.isEmpty()) throw ESqlError(QStringLiteral("An object or column name is missing or empty."));
                    Ty ty = c.TypeInfo();
                    QString def = QuoteId(c.Name);
                    if (ty.Type != T::Unknown) def += u' ' + declaredType(ty);
                    if (ty.IsText()) def += QStringLiteral(" COLLATE TSQL");
                    defs << def;
                    names << QuoteId(c.Name);
                }
                bool temp = s.into->schema == QLatin1String("temp");
                // A temp target is created by its bare name with TEMP. Other targets use their
                // schema-qualified name.
                tr.sql = QStringLiteral("CREATE ") + (temp ? QStringLiteral("TEMP TABLE ") + QuoteId(s.into->name) : QStringLiteral("TABLE ") + s.into->sql())
                         + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QStringLiteral(")") + kStmtSeparator + QStringLiteral("INSERT INTO ") + s.into->sql()
                         + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") ") + s.sql;
                tr.changesSchema = true;
                // Trailing ';'s are allowed; anything after them is a syntax error.
                while (op(";")) {}
                if (!atEnd()) fail();
                return tr;
            }
            tr.sql = s.sql;
            tr.columns = s.cols;
            // A SELECT either assigns every column to a variable or returns rows. Mixing the two
            // is the server's error.
            bool assign = std::any_of(s.assignVars.begin(), s.assignVars.end(), [](const QString& v) { return !v.isEmpty(); });
            if (assign) {
                // One column without a variable is enough to make the mix.
                if (std::any_of(s.assignVars.begin(), s.assignVars.end(), [](const QString& v) { return v.isEmpty(); }))
                    throw ESqlError(QStringLiteral("A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."));
                tr.assignVars = s.assignVars;
            } else tr.returnsRows = true;
        } else if (cur().is("INSERT")) tr = insert();
        else if (cur().is("UPDATE")) tr = update();
        else if (cur().is("DELETE")) tr = del();
        else if (kw("CREATE")) {
            // UNIQUE, CLUSTERED and NONCLUSTERED are read before TABLE or INDEX. Only INDEX uses
            // UNIQUE.
            bool unique = kw("UNIQUE");
            kw("CLUSTERED"); kw("NONCLUSTERED");
            if (kw("TABLE")) tr = createTable();
            else if (kw("INDEX")) tr = createIndex(unique);
            else if (cur().kind == Token::Ident) refuse(QStringLiteral("CREATE ") + cur().text.toUpper());
            else fail();
        } else if (kw("DROP")) {
            // DROP of anything but a table is refused by name.
            if (!cur().is("TABLE") && cur().kind == Token::Ident) refuse(QStringLiteral("DROP ") + cur().text.toUpper());
            expectKw("TABLE");
            bool ifExists = false;
            // IF EXISTS applies to every table in the list.
            if (cur().is("IF") && at(1).is("EXISTS")) { p += 2; ifExists = true; }
            QStringList drops;
            for (;;) {
                Obj o = object();
                // A name without a schema drops from main. A '#' name already reads as temp.
                if (o.schema.isEmpty()) o.schema = QStringLiteral("main");
                drops << QStringLiteral("DROP TABLE ") + (ifExists ? QStringLiteral("IF EXISTS ") : QString()) + o.sql();
                if (!op(",")) break;
            }
            // Each table is dropped by its own statement, joined by kStmtSeparator.
            tr.sql = drops.join(kStmtSeparator);
            tr.changesSchema = true;
        } else if (kw("TRUNCATE")) {
            expectKw("TABLE");
            Obj o = object();
            // TRUNCATE TABLE is translated as a DELETE of every row.
            tr.sql = QStringLiteral("DELETE FROM ") + o.sql();
        } else fail();
        // Only ';'s may follow the statement; any other token is a syntax error.
        while (op(";")) {}
        if (!atEnd()) fail();
        tr.changesSchema = tr.changesSchema || false;
        return tr;
    }
};

} // namespace

Translation Translate(SchemaProvider& sp, const std::vector<Token>& toks, int begin, int end, int* qmark)
{
    // One translator reads the tokens [begin, end) as a single statement. qmark continues '?'
    // numbering from earlier statements.
    Tr tr(sp, toks, begin, end, qmark);
    Translation out = tr.statement();
    // The parameters' binding targets and the join work tables' statements travel with the SQL.
    out.paramTargets = tr.paramTargets;
    out.setup = tr.setup;
    out.refresh = tr.refresh;
    return out;
}

Translation TranslateCondition(SchemaProvider& sp, const std::vector<Token>& toks, int begin, int end, int* qmark)
{
    // The tokens are read as one condition, such as an IF's, and nothing may follow it.
    Tr tr(sp, toks, begin, end, qmark);
    Ex c = tr.expr();
    if (!tr.atEnd()) tr.fail();
    Translation out;
    // A NULL condition gives 0, so an unknown truth value counts as false.
    out.sql = QStringLiteral("SELECT CASE WHEN ") + c.s + QStringLiteral(" THEN 1 ELSE 0 END");
    out.returnsRows = true;
    out.paramTargets = tr.paramTargets;
    return out;
}

Translation TranslateValue(SchemaProvider& sp, const std::vector<Token>& toks, int begin, int end,
                           const TSqlTypeInfo& t, int* qmark)
{
    // The tokens are read as one value, such as a SET or DECLARE initializer, and converted to the
    // variable's type t.
    Tr tr(sp, toks, begin, end, qmark);
    Ex c = tr.expr();
    if (!tr.atEnd()) tr.fail();
    Translation out;
    out.sql = QStringLiteral("SELECT ") + tr.conv(c, t, false, true).s;   // a variable takes text cut to its size
    out.returnsRows = true;
    out.paramTargets = tr.paramTargets;
    return out;
}

} // namespace sqlimpl
