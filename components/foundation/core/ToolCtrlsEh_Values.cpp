/*
 * Shared value helpers for the grid controls. It covers variant equality and ordering with fixed
 * options, flattening a variant array into comma-separated text, range insert and delete on
 * variant arrays, and lookup of a text in a string list. It also folds text before searching it
 * and cleans pasted number text before a field checks it. FindTextOccurrences folds both texts
 * through FoldSearchText, and ReadPastedNumber parses what PastedNumberText leaves.
 */
#include "ToolCtrlsEh_Core.h"
#include "platform/rtl/VarOrder.h"

// Throws an Exception carrying the message read as Latin-1 text, so a call never returns normally.
void ToolCtrlsEhDetail::RaiseArrayRangeError(const char* message)
{
    throw Exception(QString::fromLatin1(message));
}

// The shared ordering with the options these two are defined by: the platform's relation
// across kinds, and (for equality) Empty as a value apart.
bool VarEqualsEh(const Variant& a, const Variant& b)
{
    return VarOrderEquals(a, b, {vcLocale, true, true});
}

TVariantRelationship VarCompareEh(const Variant& a, const Variant& b)
{
    return VarOrderRelation(a, b, {vcLocale, true, false});
}

void VarArrayToText(const Variant& v, QString& text)
{
    // Out-parameter form of the function below; text is overwritten, not appended to.
    text = VarArrayToText(v);
}

QString VarArrayToText(const Variant& v)
{
    // Non-array values convert through VarToStr, and array elements recurse, so nested arrays
    // flatten into one list: an array of 1, an array of 2 and 3, then 4 gives "1, 2, 3, 4".
    if (!v.IsArray())
        return VarToStr(v);
    QString result;
    const int high = v.ArrayHighBound();
    for (int i = v.ArrayLowBound(); i <= high; ++i) {
        const QString item = VarArrayToText(v.GetElement(i));
        // The separator depends on whether result is still empty, not on the index. Leading
        // elements that give empty text leave no trace, while a later empty one still adds ", ".
        if (result.isEmpty())
            result = item;
        else
            result += QStringLiteral(", ") + item;
    }
    return result;
}

void ArrayInsertRange(TVariantArrayEh& a, int startIndex, int amount)
{
    // Forwards to the generic range insert, instantiated for Variant.
    ArrayInsertRange<Variant>(a, startIndex, amount);
}

void ArrayDeleteRange(TVariantArrayEh& a, int startIndex, int amount)
{
    // Forwards to the generic range delete, instantiated for Variant.
    ArrayDeleteRange<Variant>(a, startIndex, amount);
}

int IndexOfTextInStrings(TStrings* strings, const QString& text, TLocateOptions options)
{
    // Returns the index of the first string equal to text, or beginning with it under
    // loPartialKey, else -1; strings must not be null.
    const bool ignoreCase = options.Contains(loCaseInsensitive);
    const bool partial = options.Contains(loPartialKey);
    const int len = int(text.size());
    const int count = strings->Count();
    for (int i = 0; i < count; ++i) {
        const QString item = strings->Strings(i);
        // Lengths are checked before any comparison: a shorter item can never match, and without
        // loPartialKey the lengths must be equal. With text "ab" and partial, "abc" compares its
        // head "ab" and matches.
        if (item.size() < len || (!partial && item.size() != len))
            continue;
        const QString head = partial ? item.left(len) : item;
        const int c = ignoreCase ? AnsiCompareText(head, text) : CompareStr(head, text);
        if (c == 0)
            return i;
    }
    return -1;
}

char16_t FoldSearchUnit(char16_t c, bool ignoreCase)
{
    // In the ASCII range only a to z change, moving up by 32 when case is ignored: 'q' (0x71)
    // becomes 'Q' (0x51).
    if (c < 128)
        return ignoreCase && c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    // 0x00A0 becomes a plain space whether or not case is ignored.
    if (c == 0x00A0)
        return u' ';
    if (!ignoreCase)
        return c;
    const char32_t u = QChar::toUpper(char32_t(c));
    if (u == 0x0401)
        return 0x0415;
    // An uppercase form that needs a surrogate pair cannot fit one unit, so the unit is kept as it
    // was.
    return QChar::requiresSurrogates(u) ? c : char16_t(u);
}

QString FoldSearchText(const QString& text, bool ignoreCase)
{
    // Uppercasing comes first, so the 0x0401 replacement below sees the uppercased text.
    QString r = ignoreCase ? AnsiUpperCase(text) : text;
    r.replace(QChar(0x00A0), QChar(u' '));
    if (ignoreCase)
        r.replace(QChar(0x0401), QChar(0x0415));
    return r;
}

bool FindTextOccurrences(const QString& text, const QString& searchText, std::vector<int>& positions,
                         bool ignoreCase)
{
    // Positions are 0-based, while PosEx counts from 1 and gives 0 for no hit. Resuming at pos + 1
    // finds overlapping hits: "aa" in "aaa" gives 0 and 1.
    positions.clear();
    const QString where = FoldSearchText(text, ignoreCase);
    const QString what = FoldSearchText(searchText, ignoreCase);
    int pos = PosEx(what, where, 1);
    while (pos > 0) {
        positions.push_back(pos - 1);
        pos = PosEx(what, where, pos + 1);
    }
    return !positions.empty();
}

bool IsNumericFieldType(TFieldType fieldType)
{
    switch (fieldType) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Trims, strips the currency string from one end (the end is tried first), drops blanks between
// thousand groups and turns a lone '.' into the locale's decimal separator. With separator ',' and
// currency "€", "1 234.5 €" becomes "1234,5".
QString PastedNumberText(const QString& Text)
{
    const TFormatSettings& fs = FormatSettings;
    QString t = Text.trimmed();
    if (!fs.CurrencyString.isEmpty()) {
        if (t.endsWith(fs.CurrencyString))
            t = t.chopped(fs.CurrencyString.size()).trimmed();
        else if (t.startsWith(fs.CurrencyString))
            t = t.mid(fs.CurrencyString.size()).trimmed();
    }
    auto digit = [&t](qsizetype At) { return At >= 0 && At < t.size() && t[At].isDigit(); };
    QString kept;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A blank between digits that is followed by a group of three.
        if (t[i].isSpace() && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) && !digit(i + 4))
            continue;
        kept += t[i];
    }
    // Only a single '.' with no locale separator present is taken as a decimal mark; "1.234.567"
    // stays as it is, "1.5" becomes "1,5".
    if (fs.DecimalSeparator != u'.' && kept.count(u'.') == 1 && !kept.contains(fs.DecimalSeparator))
        kept.replace(u'.', fs.DecimalSeparator);
    return kept;
}

bool ReadPastedNumber(TField* Field, const QString& Text, QString& Number)
{
    // Number is assigned only on success and is left untouched on any failure.
    const QString t = PastedNumberText(Text);
    double v = 0;
    if (!TryStrToFloat(t, v))
        return false;
    // An integer field does not take a decimal mark or an exponent.
    for (QChar c : t)
        if (!Field->IsValidChar(c))
            return false;
    Number = t;
    return true;
}

bool IsRightToLeftText(const QString& text, bool defaultValue)
{
    // Empty text gives false whatever defaultValue says.
    if (text.isEmpty())
        return false;
    // Only the first character decides; a valid surrogate pair is combined first, while a lone
    // high surrogate is classified as it stands.
    char32_t first = text.at(0).unicode();
    if (text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        first = QChar::surrogateToUcs4(text.at(0), text.at(1));
    switch (QChar::direction(first)) {
    case QChar::DirL:
        return false;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
        return true;
    default:
        // Weak and neutral directions, such as digits and spaces, give defaultValue.
        return defaultValue;
    }
}
