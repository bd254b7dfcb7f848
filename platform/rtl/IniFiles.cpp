/*
 * Reads and writes INI files. TCustomIniFile builds its typed reads and writes and its existence
 * checks on the virtual ReadString, WriteString and ReadSection. TIniFile rereads the whole file
 * on every call into an IniDoc, a list of lines that each keep their raw text beside a parsed
 * kind, name and value. Lookups walk that list. Writes edit it and save the whole file back at
 * once, in the encoding and line break it was read with.
 */
#include "IniFiles.h"
#include "Guards.h"

#include "Streams.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

// ---------------------------------------------------------------- TCustomIniFile

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def)
{
    // A missing key reads as empty and falls to def. "0x1F" is rewritten as "$1F" before
    // TryStrToInt, while "0x" alone (size 2) is left as it is.
    QString s = ReadString(section, ident, QString());
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        s = QLatin1Char('$') + s.mid(2);
    int v;
    return TryStrToInt(s, v) ? v : def;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def)
{
    // Any integer decides first ("2" gives true, "0" gives false), then "true" or "false" in any
    // case; anything else, including a missing key, gives def.
    QString s = ReadString(section, ident, QString());
    int v;
    if (TryStrToInt(s, v))
        return v != 0;
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    // Written as 1 or 0, which ReadBool reads back through its integer path.
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// A section exists when it holds at least one key.
bool TCustomIniFile::SectionExists(const QString& section)
{
    // A header with no keys under it, or only comments, counts as absent.
    TStringList keys;
    ReadSection(section, &keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident)
{
    // Compares the ident with the key names ReadSection lists, using TStringList::IndexOf.
    TStringList keys;
    ReadSection(section, &keys);
    return keys.IndexOf(ident) >= 0;
}

// ---------------------------------------------------------------- TIniFile

namespace {

// The encoding the file is written back in.
enum class Enc { Utf8, Utf8Bom, Cp1251 };

// Every physical line is kept; raw is what Save writes, and name and value matter only for Section
// and Key lines.
struct Line {
    enum Kind { Other, Section, Key } kind = Other;
    QString raw;
    QString name;    // section or key name, trimmed
    QString value;   // key value, trimmed, one pair of surrounding quotes dropped
};

// A value as the profile functions give it: one pair of surrounding double or single quotes
// dropped, so that a path may be written in quotes.
QString Unquoted(const QString& value)
{
    // "\"C:\\x\"" gives C:\x; "'a\"" is unchanged because its ends differ; a lone quote (size 1)
    // is unchanged.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file as lines, with what is needed to write it back the way it was.
struct IniDoc {
    std::vector<Line> lines;
    Enc enc = Enc::Utf8;
    QString lineBreak = QStringLiteral("\r\n");
    bool exists = false;
    bool unreadable = false;   // there but not readable: never overwrite it blindly

    // Blank lines, ';' or '#' comments and lines without '=' stay Other. "[Main" with no closing
    // bracket names section Main. "=x" has an empty name, so it becomes Other and no lookup ever
    // finds it.
    static Line Parse(const QString& raw)
    {
        Line l;
        l.raw = raw;
        QString t = Trim(raw);
        if (t.isEmpty() || t[0] == u';' || t[0] == u'#')
            return l;
        if (t[0] == u'[') {
            int close = t.indexOf(u']');
            l.kind = Line::Section;
            l.name = Trim(close < 0 ? t.mid(1) : t.mid(1, close - 1));
            return l;
        }
        int eq = t.indexOf(u'=');
        if (eq < 0)
            return l;
        l.kind = Line::Key;
        l.name = Trim(t.left(eq));
        l.value = Unquoted(Trim(t.mid(eq + 1)));
        if (l.name.isEmpty())
            l.kind = Line::Other;
        return l;
    }

    void Load(const QString& fileName)
    {
        QFile f(fileName);
        // A missing file leaves an empty document with the UTF-8 and CRLF defaults, so the first
        // write creates it.
        if (!f.exists())
            return;
        if (!f.open(QIODevice::ReadOnly)) {
            unreadable = true;
            return;
        }
        exists = true;
        QByteArray bytes = f.readAll();
        QString text;
        // A UTF-16 byte order mark is decoded and then saved as UTF-8 with a BOM; bytes that are
        // not valid UTF-8 are read and saved as CP1251.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            enc = Enc::Utf8Bom;
            text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
        } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            enc = Enc::Utf8Bom;   // rewritten as UTF-8
            text = TStrings::DecodeText(bytes);
        } else {
            QStringDecoder dec(QStringDecoder::Utf8);
            text = dec.decode(bytes);
            if (dec.hasError()) {
                enc = Enc::Cp1251;
                text = CP1251ToUnicode(bytes);
            }
        }
        // The first newline sets the break: "a\r\nb" keeps CRLF, "a\nb" gives LF, and text with no
        // newline keeps CRLF.
        int nl = text.indexOf(u'\n');
        if (nl >= 0)
            lineBreak = nl > 0 && text[nl - 1] == u'\r' ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const QChar* p = text.constData();
        const QChar* end = p + text.size();
        // CR, LF and CRLF each end one line; a final break adds no empty line, so "a\n" is one
        // line, and Save puts the break back.
        while (p < end) {
            const QChar* start = p;
            while (p < end && *p != u'\n' && *p != u'\r')
                ++p;
            lines.push_back(Parse(QString(start, p - start)));
            if (p < end && *p == u'\r')
                ++p;
            if (p < end && *p == u'\n')
                ++p;
        }
    }

    [[noreturn]] static void CannotWrite(const QString& fileName, int errorCode)
    {
        // The stream's error code travels in ErrorCode.
        EIniFileException e(QStringLiteral("Unable to write to %s"), {fileName});
        e.ErrorCode = errorCode;
        throw e;
    }

    void Save(const QString& fileName) const
    {
        // Stops before any bytes are written.
        if (unreadable)
            CannotWrite(fileName, EACCES);
        QString text;
        for (const Line& l : lines) {
            text += l.raw;
            text += lineBreak;
        }
        QByteArray bytes;
        switch (enc) {
        case Enc::Utf8: bytes = text.toUtf8(); break;
        case Enc::Utf8Bom: bytes = "\xEF\xBB\xBF" + text.toUtf8(); break;
        case Enc::Cp1251: bytes = UnicodeToCP1251(text); break;
        }
        // Never in place, even where the folder takes no new file: a write stopped halfway
        // would leave the file cut or empty.
        try {
            SaveBytesToFile(fileName, bytes);
        } catch (const EStreamError& e) {
            CannotWrite(fileName, e.ErrorCode);
        }
    }

    // Calls fn(index) for each key line of the section, in file order (every occurrence
    // of the section counts; lookups take the first match).
    template <typename Fn> void ForKeys(const QString& section, Fn fn) const
    {
        // Each header switches in on or off, so keys above the first header belong to no section;
        // fn returning false stops the walk.
        bool in = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.kind == Line::Section)
                in = SameName(l.name, section);
            else if (in && l.kind == Line::Key)
                if (!fn(i))
                    return;
        }
    }

    int FindKey(const QString& section, const QString& ident) const
    {
        // Index of the first key matching ident in any case, or -1.
        int found = -1;
        ForKeys(section, [&](size_t i) {
            if (SameName(lines[i].name, ident)) {
                found = int(i);
                return false;
            }
            return true;
        });
        return found;
    }
};

// "a\nb" becomes "a b", so a written value or name can never split into more lines when saved.
QString OneLine(const QString& s)
{
    QString r = s;
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

}  // namespace

// Holds no state, so every call sees the file as it is on disk now.
struct TIniFile::Impl {
    IniDoc Read(const QString& fileName) const
    {
        IniDoc d;
        d.Load(fileName);
        return d;
    }
};

TIniFile::TIniFile(const QString& fileName) : TCustomIniFile(fileName), FImpl(std::make_unique<Impl>())
{
}

TIniFile::~TIniFile() = default;

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def)
{
    IniDoc d = FImpl->Read(FileName());
    int i = d.FindKey(section, ident);
    // A key that is present with an empty value gives "", not def.
    return i >= 0 ? d.lines[size_t(i)].value : def;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    IniDoc d = FImpl->Read(FileName());
    // The name is trimmed and flattened; the value is flattened but kept untrimmed in raw.
    const QString name = Trim(OneLine(ident));
    const QString val = OneLine(value);
    int i = d.FindKey(section, name);
    if (i >= 0) {
        Line& l = d.lines[size_t(i)];
        // The key keeps the spelling it had in the file: "Name = x" becomes "Name=new". Later
        // duplicates are left alone.
        l.raw = l.name + QLatin1Char('=') + val;
        l.value = Unquoted(Trim(val));
    } else {
        // After the last key of the section's first occurrence, or after its header.
        int header = -1, insertAt = -1;
        // Finds the first matching header, then its last key, and stops at the next header. For
        // [A], k=1, ;c, [B] this gives header 0 and insertAt 1, so the new key goes in before the
        // comment.
        for (size_t k = 0; k < d.lines.size(); ++k) {
            const Line& l = d.lines[k];
            if (l.kind == Line::Section) {
                if (header >= 0)
                    break;
                if (SameName(l.name, section))
                    header = insertAt = int(k);
            } else if (header >= 0 && l.kind == Line::Key) {
                insertAt = int(k);
            }
        }
        // Parsed rather than built by hand, so kind, name and value agree with raw.
        Line nl = IniDoc::Parse(name + QLatin1Char('=') + val);
        if (header < 0) {
            // A missing section is appended at the end under a trimmed, flattened header.
            d.lines.push_back(IniDoc::Parse(QLatin1Char('[') + Trim(OneLine(section)) + QLatin1Char(']')));
            d.lines.push_back(nl);
        } else {
            d.lines.insert(d.lines.begin() + insertAt + 1, nl);
        }
    }
    d.Save(FileName());
}

void TIniFile::ReadSection(const QString& section, TStrings* strings)
{
    IniDoc d = FImpl->Read(FileName());
    // EndUpdate still runs if Clear or Add throws.
    TUpdateGuard update(strings);
    strings->Clear();
    // A key repeated in the section, or across repeated sections, is listed once, in its first
    // spelling.
    QStringList seen;
    d.ForKeys(section, [&](size_t i) {
        const QString& n = d.lines[i].name;
        if (!seen.contains(n, Qt::CaseInsensitive)) {
            seen.append(n);
            strings->Add(n);
        }
        return true;
    });
}

void TIniFile::ReadSections(TStrings* strings)
{
    IniDoc d = FImpl->Read(FileName());
    TUpdateGuard update(strings);
    strings->Clear();
    QStringList seen;
    // Section names repeated in any case are listed once.
    for (const Line& l : d.lines)
        if (l.kind == Line::Section && !seen.contains(l.name, Qt::CaseInsensitive)) {
            seen.append(l.name);
            strings->Add(l.name);
        }
}

void TIniFile::ReadSectionValues(const QString& section, TStrings* strings)
{
    IniDoc d = FImpl->Read(FileName());
    TUpdateGuard update(strings);
    strings->Clear();
    QStringList seen;
    // Each key gives its first value, the same one ReadString returns.
    d.ForKeys(section, [&](size_t i) {
        const Line& l = d.lines[i];
        if (!seen.contains(l.name, Qt::CaseInsensitive)) {
            seen.append(l.name);
            strings->Add(l.name + QLatin1Char('=') + l.value);
        }
        return true;
    });
}

void TIniFile::ReadSectionLines(const QString& section, TStrings* strings)
{
    IniDoc d = FImpl->Read(FileName());
    TUpdateGuard update(strings);
    strings->Clear();
    // Works from raw text, so a line such as "foo" with no '=' is added as it is and "=x" as "=x";
    // only blanks and comments are skipped.
    bool in = false;
    for (const Line& l : d.lines) {
        if (l.kind == Line::Section) {
            in = SameName(l.name, section);
            continue;
        }
        // a line without a name before "=", or without "=", is still a line the user wrote
        const QString t = Trim(l.raw);
        if (!in || t.isEmpty() || t[0] == u';' || t[0] == u'#') continue;
        const qsizetype eq = t.indexOf(u'=');
        strings->Add(eq < 0 ? t : Trim(t.left(eq)) + QLatin1Char('=') + Unquoted(Trim(t.mid(eq + 1))));
    }
}

bool TIniFile::ValueExists(const QString& section, const QString& ident)
{
    // Reads the file once, with no list in between.
    return FImpl->Read(FileName()).FindKey(section, ident) >= 0;
}

void TIniFile::EraseSection(const QString& section)
{
    IniDoc d = FImpl->Read(FileName());
    // Drops every occurrence of the section: its header and each line up to the next other header,
    // comments included.
    std::vector<Line> kept;
    bool in = false, changed = false;
    for (Line& l : d.lines) {
        if (l.kind == Line::Section)
            in = SameName(l.name, section);
        if (in)
            changed = true;
        else
            kept.push_back(std::move(l));
    }
    // The file is not rewritten when no header matched.
    if (!changed)
        return;
    d.lines.swap(kept);
    d.Save(FileName());
}

void TIniFile::DeleteKey(const QString& section, const QString& ident)
{
    IniDoc d = FImpl->Read(FileName());
    // Only the first match goes; a duplicate key stays and is found next time.
    int i = d.FindKey(section, ident);
    if (i < 0)
        return;
    d.lines.erase(d.lines.begin() + i);
    d.Save(FileName());
}

// Empty because every write has already been saved.
void TIniFile::UpdateFile()
{
}
