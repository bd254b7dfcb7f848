/*
 * Converts between RTF byte streams and Qt text documents. Reading is one forward pass of TReader
 * over the bytes. Braces push and pop a TState per group, and control words change that state or
 * switch the destination. Plain bytes are decoded through the current font's code page and
 * collected into a run, which Flush inserts at the cursor with the current character format; each
 * paragraph takes its block format when it ends. Font and colour tables are gathered into maps, so
 * later \f and \cf indexes resolve through them. Writing walks the blocks and fragments of a
 * character range, numbers fonts and colours in order of first use, and then puts the font and
 * colour tables in front of the body it built.
 */
#include "RichEditRtf.h"

#include "platform/rtl/SysUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <map>
#include <vector>

namespace RichEditRtf {

namespace {

// Indents are kept in the document in pixels at 96 per inch; RTF counts twips (1/1440 inch).
constexpr double TwipsPerPixel = 15.0;

// Replacements for bytes 0x80 through 0x9F, indexed by the byte minus 0x80; DecodeByte uses them
// for every code page other than 1251.
const char16_t Cp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                 0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// An 8-bit character of a code page: 1251 through our table, 1252 and anything else we do not
// know as Western.
QChar DecodeByte(unsigned char B, int CodePage)
{
    // ASCII passes through unchanged. For code pages other than 1251, bytes 0xA0 to 0xFF keep
    // their own value as the code point, so byte 0xE9 becomes U+00E9.
    if (B < 0x80)
        return QChar(B);
    if (CodePage == 1251)
        return CP1251ToUnicode(QByteArray(1, char(B))).at(0);
    if (B < 0xA0)
        return QChar(Cp1252High[B - 0x80]);
    return QChar(B);
}

// Maps an \fcharset number to a code page: 0 gives 1252 and 204 gives 1251. Any other value, 1
// included, falls back to the stream's \ansicpg, which is 1252 unless the stream sets it.
int CodePageOfCharset(int Charset, int AnsiCodePage)
{
    switch (Charset) {
    case 0: return 1252;
    case 204: return 1251;
    case 1: return AnsiCodePage;   // the default character set
    default: return AnsiCodePage;
    }
}

// A font-table entry. Charset stays 1 when the entry has no \fcharset, and CodePageOfCharset
// resolves 1 to the stream's ANSI code page.
struct TFontDef {
    QString Name;
    int Charset = 1;
};

// Where the characters read now go: body text, the font or colour table, nowhere (Skip, which
// nested groups inherit until its group closes), or a \pn bullet definition.
enum class TDest { Text, FontTable, ColorTable, Skip, Bullet };

// The formatting in force in one group. PushGroup saves a copy and PopGroup restores it, so
// anything set inside braces ends with them. HalfPoints 24 is 12 points, Color 0 keeps the default
// text colour, and Font -1 falls back to \deff.
struct TState {
    TDest Dest = TDest::Text;
    int Font = -1;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false;
    int Color = 0;
    int UnicodeSkip = 1;
    // Paragraph
    Qt::Alignment Align = Qt::AlignLeft;
    int LeftTwips = 0, RightTwips = 0, FirstTwips = 0;
    bool Rtl = false;
    bool Bullet = false;
    bool InTable = false;    // "\intbl": the paragraph is in a table cell
    bool StarSeen = false;   // "\*" opened this group
};

// A table cell's shading as its row definition gives it: colour indexes (-1 for none) and the
// share of the pattern colour over the background, in hundredths of a percent.
struct TCellShade {
    int Pattern = -1;
    int Background = -1;
    int Shading = 0;
};

class TReader {
public:
    // Keeps references to the bytes and the cursor, so both must outlive the reader; text goes in
    // at the cursor's position.
    TReader(const QByteArray& Data, QTextCursor& At) : D(Data), C(At) {}
    TRtfReadResult Run();

private:
    // Returns the byte at P as 0 to 255, or -1 past the end, so one comparison tests both for end
    // of data and for a character.
    int Peek() const { return P < D.size() ? static_cast<unsigned char>(D[P]) : -1; }
    void ControlWord();
    void Flush();
    void Text(QChar Ch);
    void EndParagraph(bool More);
    QColor CellColor() const;
    QTextCharFormat CharFormat() const;
    QTextBlockFormat BlockFormat() const;
    int CurrentCodePage() const;
    void PushGroup();
    void PopGroup();

    const QByteArray& D;
    QTextCursor& C;
    qsizetype P = 0;
    // The saved states of the enclosing groups. The outermost "{\rtf" group has no entry here; its
    // state is S itself.
    std::vector<TState> Stack;
    TState S;
    int ExtraDepth = 0;        // groups past MaxGroupDepth
    int AnsiCodePage = 1252;
    int DefaultFont = -1;
    std::map<int, TFontDef> Fonts;
    int FontDefIndex = -1;     // the font being declared in the font table
    int FontCharset = 1;
    QString FontName;
    // The colour table as read. Entry 0 and entries given as a bare ';' are invalid colours, which
    // CharFormat and CellColor treat as no colour.
    std::vector<QColor> Colors;
    // Components of the colour being declared; -1 means not given, and all three at -1 makes the
    // entry invalid.
    int Red = -1, Green = -1, Blue = -1;
    int PendingSkip = 0;       // characters after \uN still to drop
    // Text collected since the last Flush, all of it under the same character format.
    QString FRun;
    bool FirstBlock = true;
    bool SawBullet = false;
    std::vector<TCellShade> RowCells;   // the cells of the last row definition
    TCellShade CellDef;                 // the cell being defined
    int CellNo = 0;                     // the cell the text goes to
    bool RowEnded = false;              // "\row" came and no cell since
};

// Flushes first so that text read so far keeps the formatting of the group it was read in. Past
// MaxGroupDepth, groups are only counted in ExtraDepth and share the current state instead of
// saving it.
void TReader::PushGroup()
{
    Flush();
    PendingSkip = 0;
    if (int(Stack.size()) >= MaxGroupDepth) {
        ++ExtraDepth;
        return;
    }
    Stack.push_back(S);
    // The new group starts without a \* mark, even when one was seen just before the brace.
    S.StarSeen = false;
}

void TReader::PopGroup()
{
    Flush();
    PendingSkip = 0;
    if (ExtraDepth > 0) {
        --ExtraDepth;
        return;
    }
    // Runs before the state is restored, while S.Dest still shows that the closing group was in
    // the font table.
    if (S.Dest == TDest::FontTable && FontDefIndex >= 0 && !FontName.isEmpty()) {
        // A font entry closed without its ';'.
        if (int(Fonts.size()) < MaxTableEntries)
            Fonts[FontDefIndex] = TFontDef{FontName.trimmed(), FontCharset};
        FontName.clear();
        FontDefIndex = -1;
    }
    if (Stack.empty())
        return;
    // A \pn group that declared a bullet with \pnlvlblt passes it to the enclosing paragraph
    // state; the other changes made in a group are dropped with it.
    const bool bullet = S.Dest == TDest::Bullet && S.Bullet;
    const TState outer = Stack.back();
    Stack.pop_back();
    S = outer;
    if (bullet) {
        S.Bullet = true;
        SawBullet = true;
    }
}

// The code page for \'hh escapes and high bytes. Inside the font table it is that of the font
// being declared, so the font's name decodes in its own charset. Elsewhere it is that of the
// current font, else the \deff font, else the stream's ANSI code page.
int TReader::CurrentCodePage() const
{
    if (S.Dest == TDest::FontTable)
        return CodePageOfCharset(FontCharset, AnsiCodePage);
    const auto f = Fonts.find(S.Font >= 0 ? S.Font : DefaultFont);
    return CodePageOfCharset(f != Fonts.end() ? f->second.Charset : 1, AnsiCodePage);
}

// Builds a run's format from S: the family and charset of the current or default font, with the
// charset kept as CharsetProperty so that WriteRtf can write it back. The size is half-points
// clamped to 2..3276, so \fs24 gives 12 pt.
QTextCharFormat TReader::CharFormat() const
{
    QTextCharFormat f;
    const auto font = Fonts.find(S.Font >= 0 ? S.Font : DefaultFont);
    if (font != Fonts.end()) {
        if (!font->second.Name.isEmpty())
            f.setFontFamilies(QStringList{font->second.Name});
        f.setProperty(CharsetProperty, font->second.Charset);
    }
    f.setFontPointSize(std::clamp(S.HalfPoints, 2, 3276) / 2.0);
    f.setFontWeight(S.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(S.Italic);
    f.setFontUnderline(S.Underline);
    // Index 0 and unknown or invalid entries leave the foreground unset, which matches the
    // writer's use of 0 for no colour.
    if (S.Color > 0 && S.Color < int(Colors.size()) && Colors[S.Color].isValid())
        f.setForeground(Colors[S.Color]);
    return f;
}

// The colour a cell is painted in: the pattern colour (black when none) over the background
// colour (white when none) at the shading's share; without shading, the background alone.
QColor TReader::CellColor() const
{
    // Only a paragraph in a table cell of a defined row gets a colour; after \row, or past the
    // last \cellx, it gets none.
    if (!S.InTable || RowEnded || CellNo >= int(RowCells.size()))
        return QColor();
    const TCellShade& c = RowCells[size_t(CellNo)];
    auto color = [this](int Index) { return Index >= 0 && Index < int(Colors.size()) ? Colors[size_t(Index)] : QColor(); };
    const QColor back = color(c.Background);
    if (c.Shading <= 0)
        return back;
    const QColor fore = color(c.Pattern).isValid() ? color(c.Pattern) : QColor(Qt::black);
    const QColor base = back.isValid() ? back : QColor(Qt::white);
    // A linear blend rounded to nearest; the plus or minus 5000 rounds half away from zero because
    // integer division truncates. Shading 2500 of black over white gives 255 + (-637500 - 5000) /
    // 10000 = 255 - 64 = 191 per component.
    auto mix = [&c](int B, int F) { return B + ((F - B) * c.Shading + (F >= B ? 5000 : -5000)) / 10000; };
    return QColor(mix(base.red(), fore.red()), mix(base.green(), fore.green()), mix(base.blue(), fore.blue()));
}

// Builds the block format from S's paragraph state. Indents convert twips to pixels, so \li720
// gives a 48-pixel left margin, and BulletProperty records the \pn bullet for WriteRtf.
QTextBlockFormat TReader::BlockFormat() const
{
    QTextBlockFormat b;
    if (const QColor cell = CellColor(); cell.isValid())
        b.setBackground(cell);
    b.setAlignment(S.Align);
    b.setLeftMargin(S.LeftTwips / TwipsPerPixel);
    b.setRightMargin(S.RightTwips / TwipsPerPixel);
    b.setTextIndent(S.FirstTwips / TwipsPerPixel);
    b.setLayoutDirection(S.Rtl ? Qt::RightToLeft : Qt::LeftToRight);
    b.setProperty(BulletProperty, S.Bullet);
    return b;
}

// Inserts the collected run with the format now in S; each formatting change calls Flush first, so
// every run gets the format it was read under.
void TReader::Flush()
{
    if (FRun.isEmpty())
        return;
    C.insertText(FRun, CharFormat());
    FRun.clear();
}

void TReader::Text(QChar Ch)
{
    if (PendingSkip > 0) {
        --PendingSkip;
        return;
    }
    switch (S.Dest) {
    case TDest::Text:
        // Text in the body means the row is being filled again, so CellColor may colour it.
        RowEnded = false;
        FRun += Ch;
        return;
    case TDest::FontTable:
        if (Ch == u';') {
            if (FontDefIndex >= 0 && int(Fonts.size()) < MaxTableEntries)
                Fonts[FontDefIndex] = TFontDef{FontName.trimmed(), FontCharset};
            FontName.clear();
            FontDefIndex = -1;
        } else if (FontName.size() < 256) {
            FontName += Ch;
        }
        return;
    case TDest::ColorTable:
        if (Ch == u';' && int(Colors.size()) < MaxTableEntries) {
            Colors.push_back(Red < 0 && Green < 0 && Blue < 0
                                 ? QColor()
                                 : QColor(std::clamp(Red, 0, 255), std::clamp(Green, 0, 255), std::clamp(Blue, 0, 255)));
            Red = Green = Blue = -1;
        }
        return;
    default: return;
    }
}

// Block formatting is applied when the paragraph ends, so a \ql or \li anywhere before the \par
// still applies to this paragraph. The new block starts with the same formats, so it looks the
// same until they change.
void TReader::EndParagraph(bool More)
{
    Flush();
    QTextBlockFormat b = BlockFormat();
    C.setBlockFormat(b);
    FirstBlock = false;
    if (More)
        C.insertBlock(b, CharFormat());
}

// Reads one control symbol or control word and applies it. For a word, P ends after the word, its
// optional signed number and one delimiting space.
void TReader::ControlWord()
{
    // P is past the backslash.
    const int c = Peek();
    if (c < 0)
        return;
    // Control symbols: a single non-letter character after the backslash.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ++P;
        switch (c) {
        case '\\': case '{': case '}': Text(QChar(c)); break;
        case '~': Text(QChar(0xA0)); break;
        case '_': Text(QChar(0x2011)); break;
        case '-': break;                                  // optional hyphen
        case '*': S.StarSeen = true; break;
        // A backslash before a raw line break counts the same as \par.
        case '\r': case '\n': if (S.Dest == TDest::Text) EndParagraph(true); break;
        case '\'': {
            auto hex = [](int h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            // A bad escape is dropped; the characters after it read as text.
            const int h1 = hex(Peek());
            // The second digit is read without advancing, so an escape such as "\'4g" consumes
            // neither character and "4g" is read as text.
            const int h2 = P + 1 < D.size() ? hex(static_cast<unsigned char>(D[P + 1])) : -1;
            if (h1 < 0 || h2 < 0)
                break;
            P += 2;
            // The byte decodes in the current code page, so "\'e9" under code page 1252 gives
            // U+00E9.
            Text(DecodeByte(static_cast<unsigned char>(h1 * 16 + h2), CurrentCodePage()));
            break;
        }
        default: break;
        }
        return;
    }
    // Words longer than 32 letters keep only their first 32 letters, so they match no known word.
    QByteArray word;
    while (P < D.size() && ((D[P] >= 'a' && D[P] <= 'z') || (D[P] >= 'A' && D[P] <= 'Z')) && word.size() < 32)
        word += D[P++];
    while (P < D.size() && ((D[P] >= 'a' && D[P] <= 'z') || (D[P] >= 'A' && D[P] <= 'Z')))
        ++P;                                              // an overlong word is cut, not trusted
    bool hasParam = false, negative = false;
    qint64 param = 0;
    if (Peek() == '-') {
        negative = true;
        ++P;
    }
    int digits = 0;
    while (P < D.size() && D[P] >= '0' && D[P] <= '9') {
        // Only the first 10 digits count, which keeps param well inside qint64. The clamp below
        // keeps it within plus or minus 2147418112, so the int conversion cannot overflow.
        if (digits++ < 10)
            param = param * 10 + (D[P] - '0');
        hasParam = true;
        ++P;
    }
    // One space after the word is its delimiter and is consumed; any further spaces are text.
    if (Peek() == ' ')
        ++P;
    param = std::clamp<qint64>(negative ? -param : param, -32767 * 65536LL, 32767 * 65536LL);
    const int n = int(param);
    // v is -1 for a bare toggle, so "\b" turns bold on and "\b0" turns it off; n is 0 when no
    // number follows.
    const int v = hasParam ? n : -1;

    if (S.StarSeen) {
        // "\*" marks a destination a reader may ignore: the bullet one is ours, others go.
        S.StarSeen = false;
        if (word != "pn") {
            S.Dest = TDest::Skip;
            return;
        }
    }
    // Inside a skipped destination only braces matter; every control word is ignored.
    if (S.Dest == TDest::Skip)
        return;
    // \bin takes its byte count from the parameter; a negative or missing count skips nothing.
    if (word == "bin") {
        // Binary data: skip exactly its bytes (or what is left of the stream).
        P = std::min<qsizetype>(D.size(), P + std::max(0, n));
        return;
    }
    // Inside \*\pn only two things matter: \pnlvlblt marks a bullet, and the \pntxtb and \pntxta
    // groups are dropped.
    if (S.Dest == TDest::Bullet) {
        if (word == "pnlvlblt")
            S.Bullet = true;
        else if (word == "pntxtb" || word == "pntxta")
            S.Dest = TDest::Skip;
        return;
    }
    // \pn without \* also opens a bullet definition; S.Bullet stays cleared until \pnlvlblt sets
    // it.
    if (word == "pn") {
        S.Dest = TDest::Bullet;
        S.Bullet = false;
        return;
    }
    if (S.Dest == TDest::FontTable) {
        // "\fN" starts a new entry with the default charset and an empty name; the name is the
        // text up to ';'.
        if (word == "f") {
            FontDefIndex = n;
            FontCharset = 1;
            FontName.clear();
        } else if (word == "fcharset") {
            FontCharset = n;
        }
        return;
    }
    if (S.Dest == TDest::ColorTable) {
        if (word == "red") Red = n;
        else if (word == "green") Green = n;
        else if (word == "blue") Blue = n;
        return;
    }
    // Destinations whose content is not shown. The group containing the word is skipped from here
    // to its close, nested groups included.
    static const char* const skipped[] = {"stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf",
                                          "footer", "footerl", "footerr", "footerf", "object", "fldinst", "pntext",
                                          "listtable", "listoverridetable", "rsidtbl", "generator", "themedata",
                                          "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "filetbl",
                                          "revtbl", "footnote", "annotation", "shp", "nonshppict"};
    for (const char* s : skipped)
        if (word == s) {
            Flush();
            S.Dest = TDest::Skip;
            return;
        }
    // Pending body text is flushed before the destination changes, so it is inserted instead of
    // being taken into the table.
    if (word == "fonttbl") { Flush(); S.Dest = TDest::FontTable; FontDefIndex = -1; FontName.clear(); return; }
    if (word == "colortbl") { Flush(); S.Dest = TDest::ColorTable; Red = Green = Blue = -1; return; }
    if (word == "ansicpg") { AnsiCodePage = n; return; }
    if (word == "ansi") { return; }
    if (word == "deff") { DefaultFont = n; return; }
    if (word == "u") {
        Text(QChar(char16_t(n < 0 ? n + 65536 : n)));
        PendingSkip = S.UnicodeSkip;
        return;
    }
    if (word == "uc") { S.UnicodeSkip = std::clamp(n, 0, 16); return; }
    // Character formatting
    Flush();
    if (word == "plain") {
        const TState keep = S;
        S.Font = -1; S.HalfPoints = 24; S.Bold = S.Italic = S.Underline = false; S.Color = 0;
        S.UnicodeSkip = keep.UnicodeSkip;
    } else if (word == "f") S.Font = n;
    else if (word == "fs") S.HalfPoints = hasParam ? n : 24;
    else if (word == "b") S.Bold = v != 0;
    else if (word == "i") S.Italic = v != 0;
    else if (word == "ul") S.Underline = v != 0;
    else if (word == "ulnone") S.Underline = false;
    else if (word == "cf") S.Color = n;
    // Paragraph formatting
    else if (word == "pard") {
        // \pard returns paragraph formatting to its defaults, table membership included, but
        // leaves the row definition and the cell counter as they are.
        S.Align = Qt::AlignLeft; S.LeftTwips = S.RightTwips = S.FirstTwips = 0; S.Rtl = false; S.Bullet = false;
        S.InTable = false;
    }
    else if (word == "ql") S.Align = Qt::AlignLeft;
    else if (word == "qr") S.Align = Qt::AlignRight;
    else if (word == "qc") S.Align = Qt::AlignHCenter;
    else if (word == "qj") S.Align = Qt::AlignJustify;
    else if (word == "li") S.LeftTwips = n;
    else if (word == "ri") S.RightTwips = n;
    else if (word == "fi") S.FirstTwips = n;
    else if (word == "intbl") S.InTable = true;
    // Table rows: each row's definition names its cells' shading; each cell's text becomes a
    // paragraph painted in it.
    else if (word == "trowd") {
        // A new row definition: cell shadings are collected afresh and text goes to the first
        // cell.
        RowCells.clear();
        CellDef = TCellShade();
        CellNo = 0;
        RowEnded = false;
    }
    else if (word == "clcfpat") CellDef.Pattern = n;
    else if (word == "clcbpat") CellDef.Background = n;
    else if (word == "clshdng") CellDef.Shading = std::clamp(n, 0, 10000);
    else if (word == "cellx") {
        // Each \cellx closes one cell definition with the shading words that came before it.
        if (int(RowCells.size()) < MaxTableEntries)
            RowCells.push_back(CellDef);
        CellDef = TCellShade();
    }
    else if (word == "cell") {
        // The cell's text becomes one paragraph coloured by cell CellNo, and later text goes to
        // the next cell.
        RowEnded = false;
        EndParagraph(true);
        ++CellNo;
    }
    else if (word == "row") {
        // Paragraphs that end after \row and before any new text or cell get no cell colour; the
        // next row starts again at cell 0.
        CellNo = 0;
        RowEnded = true;
    }
    else if (word == "rtlpar") S.Rtl = true;
    else if (word == "ltrpar") S.Rtl = false;
    // Special characters
    else if (word == "par") EndParagraph(true);
    else if (word == "line") Text(QChar(0x2028));
    else if (word == "tab") Text(u'\t');
    else if (word == "emdash") Text(QChar(0x2014));
    else if (word == "endash") Text(QChar(0x2013));
    else if (word == "bullet") Text(QChar(0x2022));
    else if (word == "lquote") Text(QChar(0x2018));
    else if (word == "rquote") Text(QChar(0x2019));
    else if (word == "ldblquote") Text(QChar(0x201C));
    else if (word == "rdblquote") Text(QChar(0x201D));
}

// Checks for the "{\rtf" header after leading white space. It then reads inside one edit block,
// replacing any selection, so the whole insertion is one undo step. The result reports a missing
// header, which leaves the document untouched, or a stream that ends before its outermost group
// closes, in which case what was read stays inserted.
TRtfReadResult TReader::Run()
{
    TRtfReadResult r;
    qsizetype start = 0;
    while (start < D.size() && (D[start] == ' ' || D[start] == '\r' || D[start] == '\n' || D[start] == '\t'))
        ++start;
    if (!D.mid(start, 5).startsWith("{\\rtf")) {
        r.Ok = false;
        r.Error = QStringLiteral("Not a rich text stream");
        return r;
    }
    C.beginEditBlock();
    if (C.hasSelection())
        C.removeSelectedText();
    P = start;
    bool closed = false;
    bool opened = false;
    while (P < D.size()) {
        const char ch = D[P];
        // The first '{' opens the outermost group, whose state is S itself, so only later braces
        // push.
        if (ch == '{') {
            ++P;
            if (opened)
                PushGroup();
            opened = true;
        } else if (ch == '}') {
            ++P;
            // The brace that closes the outermost group ends reading; anything after it is
            // ignored.
            if (Stack.empty() && ExtraDepth == 0) {
                closed = true;
                break;
            }
            PopGroup();
        } else if (ch == '\\') {
            ++P;
            ControlWord();
        } else if (ch == '\r' || ch == '\n') {
            ++P;
        } else {
            ++P;
            // Plain characters count only where a destination collects them; in Skip and Bullet
            // groups they are dropped.
            if (S.Dest == TDest::Text || S.Dest == TDest::FontTable || S.Dest == TDest::ColorTable) {
                if (static_cast<unsigned char>(ch) < 0x80)
                    Text(QChar(ch));
                else
                    Text(DecodeByte(static_cast<unsigned char>(ch), CurrentCodePage()));
            }
        }
    }
    Flush();
    // The last paragraph takes the formatting in force at the end.
    C.setBlockFormat(BlockFormat());
    C.endEditBlock();
    if (!closed) {
        r.Ok = false;
        r.Error = QStringLiteral("The rich text stream is truncated");
    }
    return r;
}

// ---- writer

QByteArray Escaped(const QString& Text)
{
    QByteArray out;
    for (const QChar ch : Text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case u'\\': out += "\\\\"; break;
        case u'{': out += "\\{"; break;
        case u'}': out += "\\}"; break;
        case u'\t': out += "\\tab "; break;
        case 0x2028: out += "\\line "; break;
        case 0xA0: out += "\\~"; break;
        default:
            if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                // Control characters get '?' as their fallback.
                out += "\\u" + QByteArray::number(int(u)) + '?';
            } else {
                // Unicode for readers that know it, the 8-bit form for those that do not.
                const QByteArray b = UnicodeToCP1251(QString(ch));
                out += "\\u" + QByteArray::number(int(int16_t(u))) + "\\'" +
                       QByteArray::number(static_cast<unsigned char>(b.isEmpty() ? '?' : b[0]), 16).rightJustified(2, '0');
            }
        }
    }
    return out;
}

// Returns the format's first family, or the document's default family when the format names none.
QString FamilyOf(const QTextCharFormat& F, const QTextDocument* Doc)
{
    const QStringList families = F.fontFamilies().toStringList();
    return families.isEmpty() ? Doc->defaultFont().family() : families.first();
}

}  // namespace

// The same test that Run makes: "{\rtf" after optional spaces, tabs and line breaks.
bool IsRtf(const QByteArray& Data)
{
    qsizetype i = 0;
    while (i < Data.size() && (Data[i] == ' ' || Data[i] == '\r' || Data[i] == '\n' || Data[i] == '\t'))
        ++i;
    return Data.mid(i, 5) == "{\\rtf";
}

TRtfReadResult ReadRtf(const QByteArray& Data, QTextCursor& At)
{
    TReader r(Data, At);
    return r.Run();
}

TRtfReadResult ReadRtf(const QByteArray& Data, QTextDocument* Doc)
{
    // The check comes before clear(), so a stream that is not RTF leaves the document as it was.
    if (!IsRtf(Data))
        return TRtfReadResult{false, QStringLiteral("Not a rich text stream")};
    Doc->clear();
    QTextCursor c(Doc);
    return ReadRtf(Data, c);
}

// Writes characters From..To of Doc; From is clamped into the document and a negative To means its
// end. The end excludes the final paragraph separator: for "ab", characterCount is 3, so end is 2.
QByteArray WriteRtf(const QTextDocument* Doc, int From, int To)
{
    const int end = std::max(0, Doc->characterCount() - 1);
    From = std::clamp(From, 0, end);
    To = To < 0 ? end : std::clamp(To, From, end);

    struct TFontKey {
        QString Name;
        int Charset;
        // Orders keys by name, then by charset, so the same family in two charsets gets two table
        // entries.
        bool operator<(const TFontKey& o) const { return Name != o.Name ? Name < o.Name : Charset < o.Charset; }
    };
    std::map<TFontKey, int> fonts;
    std::vector<TFontKey> fontList;
    std::map<QRgb, int> colors;
    std::vector<QColor> colorList;
    auto fontIndex = [&](const QTextCharFormat& f) {
        // A format without a recorded charset is written as 204, which the reader maps to code
        // page 1251, the one the header declares.
        const int charset = f.hasProperty(CharsetProperty) ? f.intProperty(CharsetProperty) : 204;
        const TFontKey k{FamilyOf(f, Doc), charset};
        const auto [it, added] = fonts.emplace(k, int(fontList.size()));
        if (added)
            fontList.push_back(k);
        return it->second;
    };
    auto colorIndex = [&](const QTextCharFormat& f) {
        if (f.foreground().style() == Qt::NoBrush)
            return 0;
        const QRgb rgb = f.foreground().color().rgb();
        // Colour indexes start at 1 because the table's first entry is the empty ';' for the
        // default colour; 0 means no \cf.
        const auto [it, added] = colors.emplace(rgb, int(colorList.size()) + 1);
        if (added)
            colorList.push_back(f.foreground().color());
        return it->second;
    };

    QByteArray body;
    bool firstBlock = true;
    // Each block in the range is one paragraph. \par goes between paragraphs and not after the
    // last one, so reading back adds no empty paragraph.
    for (QTextBlock b = Doc->findBlock(From); b.isValid() && b.position() <= To; b = b.next()) {
        if (!firstBlock)
            body += "\\par\n";
        firstBlock = false;
        const QTextBlockFormat bf = b.blockFormat();
        // \pard comes first so that a paragraph does not inherit the previous one's properties.
        body += "\\pard";
        if (bf.boolProperty(BulletProperty))
            body += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}";
        if (bf.layoutDirection() == Qt::RightToLeft)
            body += "\\rtlpar";
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        body += a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : a & Qt::AlignJustify ? "\\qj" : "\\ql";
        // Pixels become twips, so a 48-pixel margin writes \li720.
        body += "\\li" + QByteArray::number(qRound(bf.leftMargin() * TwipsPerPixel));
        body += "\\ri" + QByteArray::number(qRound(bf.rightMargin() * TwipsPerPixel));
        body += "\\fi" + QByteArray::number(qRound(bf.textIndent() * TwipsPerPixel));
        body += ' ';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Fragments are clipped to From..To, so a range that starts or ends inside a fragment
            // writes only its part.
            const int fs = std::max(frag.position(), From);
            const int fe = std::min(frag.position() + frag.length(), To);
            if (fe <= fs)
                continue;
            const QTextCharFormat f = frag.charFormat();
            const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : Doc->defaultFont().pointSizeF();
            // Each fragment is its own group with its full format, so no format leaks into the
            // next one. Sizes are in half points, so 10.5 pt writes \fs21.
            body += "{\\f" + QByteArray::number(fontIndex(f)) + "\\fs" + QByteArray::number(qRound(pt * 2));
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (const int ci = colorIndex(f))
                body += "\\cf" + QByteArray::number(ci);
            body += ' ' + Escaped(frag.text().mid(fs - frag.position(), fe - fs)) + '}';
        }
    }
    // An empty range still declares one font, so \deff0 refers to an entry.
    if (fontList.empty())
        fontIndex(QTextCharFormat());

    // The tables are written after the body is built because fonts and colours get their numbers
    // as the body uses them.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fontList.size(); ++i)
        out += "{\\f" + QByteArray::number(int(i)) + "\\fnil\\fcharset" + QByteArray::number(fontList[i].Charset) + ' ' +
               Escaped(fontList[i].Name) + ";}";
    out += "}\n{\\colortbl ;";
    for (const QColor& c : colorList)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    out += "}\n" + body + "}\n";
    return out;
}

}  // namespace RichEditRtf
