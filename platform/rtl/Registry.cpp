/*
 * Keeps registry-style keys and string values in one UTF-8 text file: a bracketed key path on its
 * own line, followed by quoted name=value lines. Each TRegistry call takes the process-wide
 * StoreMutex and loads the whole file into a Store. It then looks up or changes that Store and
 * saves it whole when something changed, so separate TRegistry objects see one another's writes
 * through the file. A TRegistry holds only its root and current path, and value calls act on the
 * key FCurrentPath names, so OpenKey decides where they read and write. TRegIniFile maps ini
 * sections onto subkeys of one key opened at construction, using a fresh TRegistry per call.
 */
#include "Registry.h"
#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>
#include <vector>

namespace {

// Serializes each load-change-save cycle among threads of this process; without it two writers
// could load the same old file and the later save would drop the earlier change.
std::mutex& StoreMutex()
{
    static std::mutex m;
    return m;
}

// Empty until SetRegistryStoreFileName sets it; while empty, the environment and then the default
// location decide the file.
QString& StoreFileOverride()
{
    static QString name;
    return name;
}

// Key paths and value names match regardless of case, so Software and SOFTWARE name one key.
bool SameKeyName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Any root other than the two named ones is stored under HKEY_CURRENT_USER.
QString RootName(HKEY Root)
{
    switch (Root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    default: return QStringLiteral("HKEY_CURRENT_USER");
    }
}

// Quotes and backslashes are escaped, and line breaks, so every value stays on its line.
QString Escape(const QString& S)
{
    QString r;
    r.reserve(S.size() + 2);
    // Example: a"b becomes a\"b, and a line break becomes a backslash and n; Unquote reverses
    // both.
    for (QChar c : S) {
        if (c == u'\\' || c == u'"')
            r += u'\\', r += c;
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    return r;
}

// Reads a quoted string starting at From (on the opening quote); Pos ends after the closing one.
bool Unquote(const QString& Line, int From, QString& Out, int& Pos)
{
    // On failure Pos is left unchanged and Out may be partly filled.
    if (From >= Line.size() || Line[From] != u'"')
        return false;
    Out.clear();
    for (int i = From + 1; i < Line.size(); ++i) {
        const QChar c = Line[i];
        if (c == u'"') {
            Pos = i + 1;
            return true;
        }
        // An escape yields the next character as it is, unless that is n or r; a backslash ending
        // the line is kept, and the missing closing quote then fails the read.
        if (c == u'\\' && i + 1 < Line.size()) {
            const QChar n = Line[++i];
            Out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            Out += c;
        }
    }
    return false;
}

struct RegKey {
    QString Path;   // root name and subkeys joined by "\"
    // Pairs kept in file order; an empty name is the default value, saved as @.
    std::vector<std::pair<QString, QString>> Values;
};

struct Store {
    std::vector<RegKey> Keys;

    static Store Load()
    {
        Store s;
        // A missing or unreadable file loads as an empty store, so the first write creates it.
        QFile f(RegistryStoreFileName());
        if (!f.open(QIODevice::ReadOnly))
            return s;
        const QString text = QString::fromUtf8(f.readAll());
        RegKey* cur = nullptr;
        for (const QString& raw : text.split(u'\n')) {
            // Line ends of either style are accepted.
            const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                s.Keys.push_back(RegKey{line.mid(1, line.size() - 2), {}});
                cur = &s.Keys.back();
                continue;
            }
            // Value lines before the first header belong to no key and are skipped.
            if (!cur)
                continue;
            QString name, value;
            int pos = 0;
            // For @="v", pos 1 is where the check below finds '=', and the value is read from 2;
            // for "a"="b", Unquote leaves pos at 3, the '='.
            if (line.startsWith(QLatin1String("@="))) {
                pos = 1;
            } else if (!Unquote(line, 0, name, pos)) {
                continue;   // a damaged line is dropped, the rest of the store still reads
            }
            // Text after the value's closing quote is ignored.
            if (pos >= line.size() || line[pos] != u'=' || !Unquote(line, pos + 1, value, pos))
                continue;
            cur->Values.emplace_back(name, value);
        }
        return s;
    }

    void Save() const
    {
        QString text;
        for (const RegKey& k : Keys) {
            text += u'[' + k.Path + QStringLiteral("]\n");
            for (const auto& [n, v] : k.Values)
                text += (n.isEmpty() ? QStringLiteral("@") : u'"' + Escape(n) + u'"') + QStringLiteral("=\"") +
                        Escape(v) + QStringLiteral("\"\n");
        }
        const QString file = RegistryStoreFileName();
        // The folder of the default location may not exist yet.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // SaveBytesToFile renames its synced temporary file over the store only at the end, so a
        // failed save leaves the previous store whole.
        try {
            SaveBytesToFile(file, text.toUtf8());
        } catch (const Exception&) {
            throw ERegistryException(QStringLiteral("Failed to write the registry store %s"), {file});
        }
    }

    // Returns the first case-insensitive match; the pointer stays valid only until Keys next
    // grows.
    RegKey* Find(const QString& Path)
    {
        for (RegKey& k : Keys)
            if (SameKeyName(k.Path, Path))
                return &k;
        return nullptr;
    }

    RegKey* Make(const QString& Path)
    {
        if (RegKey* k = Find(Path))
            return k;
        // Only this path is added and its parents get no entries, which is why KeyExists and
        // GetKeyNames also look at descendants.
        Keys.push_back(RegKey{Path, {}});
        return &Keys.back();
    }

    static bool Below(const QString& Path, const QString& Parent)
    {
        return Path.size() > Parent.size() + 1 && Path[Parent.size()] == u'\\' &&
               SameKeyName(Path.left(Parent.size()), Parent);
    }
};

}  // namespace

QString RegistryStoreFileName()
{
    // An explicit name wins over DOV_REGISTRY_FILE, which wins over registry.dat in the
    // application's config folder.
    if (!StoreFileOverride().isEmpty())
        return StoreFileOverride();
    const QString env = qEnvironmentVariable("DOV_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/registry.dat");
}

void SetRegistryStoreFileName(const QString& FileName) { StoreFileOverride() = FileName; }

// ---------------------------------------------------------------- TRegistry

void TRegistry::SetRootKey(HKEY Value)
{
    FRootKey = Value;
    CloseKey();
}

QString TRegistry::FullPath(const QString& Key) const
{
    QString rel = Key;
    rel.replace(u'/', u'\\');
    // A leading separator ignores the open key, and doubled or trailing separators are dropped.
    // Example: under HKEY_CURRENT_USER with Software\X open, Y/Z gives
    // HKEY_CURRENT_USER\Software\X\Y\Z and \Y gives HKEY_CURRENT_USER\Y.
    const bool absolute = rel.startsWith(u'\\');
    QStringList parts;
    if (!absolute && !FCurrentPath.isEmpty())
        parts << FCurrentPath;
    for (const QString& p : rel.split(u'\\', Qt::SkipEmptyParts))
        parts << p;
    QString path = RootName(FRootKey);
    for (const QString& p : parts)
        path += u'\\' + p;
    return path;
}

bool TRegistry::OpenKey(const QString& Key, bool CanCreate)
{
    // Resolved before locking, since it reads only this object's fields.
    const QString path = FullPath(Key);
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    if (!s.Find(path)) {
        if (!CanCreate)
            return false;
        s.Make(path);
        s.Save();
    }
    // The root and its separator are cut off so FCurrentPath stays relative:
    // HKEY_CURRENT_USER\Software\X becomes Software\X.
    FCurrentPath = path.mid(RootName(FRootKey).size() + 1);
    return true;
}

bool TRegistry::KeyExists(const QString& Key)
{
    const QString path = FullPath(Key);
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    // A path held only as part of a deeper key counts as existing, though OpenKey without
    // CanCreate fails for it.
    if (s.Find(path))
        return true;
    for (const RegKey& k : s.Keys)
        if (Store::Below(k.Path, path))
            return true;
    return false;
}

bool TRegistry::DeleteKey(const QString& Key)
{
    const QString path = FullPath(Key);
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    const size_t before = s.Keys.size();
    // The key goes with every key below it; nothing is saved when nothing matched.
    std::erase_if(s.Keys, [&](const RegKey& k) { return SameKeyName(k.Path, path) || Store::Below(k.Path, path); });
    if (s.Keys.size() == before)
        return false;
    s.Save();
    return true;
}

bool TRegistry::ValueExists(const QString& Name)
{
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    if (RegKey* k = s.Find(FullPath(QString())))
        for (const auto& v : k->Values)
            if (SameKeyName(v.first, Name))
                return true;
    return false;
}

QString TRegistry::ReadString(const QString& Name)
{
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    // A missing key or value gives an empty string, as an empty stored value does; ValueExists
    // tells them apart.
    if (RegKey* k = s.Find(FullPath(QString())))
        for (const auto& v : k->Values)
            if (SameKeyName(v.first, Name))
                return v.second;
    return QString();
}

void TRegistry::WriteString(const QString& Name, const QString& Value)
{
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    // Recreates the open key if another object deleted it since OpenKey.
    RegKey* k = s.Make(FullPath(QString()));
    bool found = false;
    for (auto& v : k->Values)
        if (SameKeyName(v.first, Name)) {
            v.second = Value;
            found = true;
            break;
        }
    if (!found)
        k->Values.emplace_back(Name, Value);
    s.Save();
}

bool TRegistry::DeleteValue(const QString& Name)
{
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    RegKey* k = s.Find(FullPath(QString()));
    // Every value of that name goes, repeats read from the file included; a zero count from
    // erase_if means false and no save.
    if (!k || !std::erase_if(k->Values, [&](const auto& v) { return SameKeyName(v.first, Name); }))
        return false;
    s.Save();
    return true;
}

void TRegistry::GetValueNames(TStrings* Strings)
{
    Strings->Clear();
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    if (RegKey* k = s.Find(FullPath(QString())))
        for (const auto& v : k->Values)
            Strings->Add(v.first);
}

void TRegistry::GetKeyNames(TStrings* Strings)
{
    Strings->Clear();
    const QString path = FullPath(QString());
    std::lock_guard lock(StoreMutex());
    Store s = Store::Load();
    QStringList seen;
    for (const RegKey& k : s.Keys)
        if (Store::Below(k.Path, path)) {
            // Only the first segment below the path is listed, once whatever its case, first
            // spelling kept: keys S\a\b and S\A under S give just a.
            const QString child = k.Path.mid(path.size() + 1).section(u'\\', 0, 0);
            if (!seen.contains(child, Qt::CaseInsensitive)) {
                seen << child;
                Strings->Add(child);
            }
        }
}

// ---------------------------------------------------------------- TRegIniFile

TRegIniFile::TRegIniFile(const QString& FileName) : TCustomIniFile(FileName)
{
    FRegistry.OpenKey(FileName, true);
    // The leading separator makes later paths absolute, so each fresh TRegistry resolves them from
    // its root, not from its own open key.
    FKeyPath = u'\\' + FRegistry.CurrentPath();
}

QString TRegIniFile::SectionPath(const QString& section) const
{
    // An empty section is the file's key itself, so EraseSection with it removes the whole key.
    return section.isEmpty() ? FKeyPath : FKeyPath + u'\\' + section;
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def)
{
    TRegistry r;
    // def covers only a missing section or value; a stored empty string is returned as it is.
    if (!r.OpenKey(SectionPath(section), false) || !r.ValueExists(ident))
        return def;
    return r.ReadString(ident);
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    TRegistry r;
    r.OpenKey(SectionPath(section), true);
    r.WriteString(ident, value);
}

void TRegIniFile::ReadSection(const QString& section, TStrings* strings)
{
    TRegistry r;
    strings->Clear();
    if (r.OpenKey(SectionPath(section), false))
        r.GetValueNames(strings);
}

void TRegIniFile::ReadSections(TStrings* strings)
{
    TRegistry r;
    strings->Clear();
    if (r.OpenKey(FKeyPath, false))
        r.GetKeyNames(strings);
}

void TRegIniFile::ReadSectionValues(const QString& section, TStrings* strings)
{
    TRegistry r;
    strings->Clear();
    if (!r.OpenKey(SectionPath(section), false))
        return;
    auto names = CreateUnique<TStringList>();
    r.GetValueNames(names.get());
    // Each ReadString reloads the store, so a section of n values costs n+2 loads.
    for (int i = 0; i < names->Count(); ++i)
        strings->Add(names->Strings(i) + u'=' + r.ReadString(names->Strings(i)));
}

// Unlike ValueExists, a section holding only subsections counts, since KeyExists also looks below.
bool TRegIniFile::SectionExists(const QString& section) { return TRegistry().KeyExists(SectionPath(section)); }

bool TRegIniFile::ValueExists(const QString& section, const QString& ident)
{
    TRegistry r;
    return r.OpenKey(SectionPath(section), false) && r.ValueExists(ident);
}

void TRegIniFile::EraseSection(const QString& section) { TRegistry().DeleteKey(SectionPath(section)); }

// Removes the value ident, not a key.
void TRegIniFile::DeleteKey(const QString& section, const QString& ident)
{
    TRegistry r;
    if (r.OpenKey(SectionPath(section), false))
        r.DeleteValue(ident);
}
