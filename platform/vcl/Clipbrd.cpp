// The clipboard over QClipboard's MIME data.
#include "Clipbrd.h"

#include "platform/rtl/Guards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <map>
#include <mutex>

namespace {

// MIME type that carries CF_TEXT as raw CP1251 bytes, terminator included, exactly as they were
// put on.
const QString kText8 = QStringLiteral("application/x-dovrelin-cp1251-text");

// Names of the formats registered so far. It is process-wide and guarded by Lock, because
// RegisterClipboardFormat and GetClipboardFormatName may run on any thread.
struct TFormatRegistry {
    std::mutex Lock;
    // With this mapping, the first name registered is 0xC000 and the third is 0xC002; names are
    // never removed, so a number stays valid for the life of the process.
    std::vector<QString> Names;   // index i is format 0xC000 + i
};

// Function-local static, so the registry is built on first use and not during static
// initialisation.
TFormatRegistry& Registry()
{
    static TFormatRegistry r;
    return r;
}

// The system clipboard exists only under a QGuiApplication. With no application or a console-only
// one, this raises the same exception Open documents, instead of calling into Qt.
QClipboard* System()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EClipboardException(QStringLiteral("Cannot open clipboard"));
    return QGuiApplication::clipboard();
}

// How a named format's bytes differ from what its MIME type's readers take. The platform's
// "Csv" is 8-bit text in its code page and its "Rich Text Format" ASCII, both ended by a zero;
// text/csv is read as UTF-8 (the only text format that keeps multi-line cells whole) and
// neither type has a terminator.
enum class TMimeCoding { Bytes, Text8, ZeroEnded };

// Decides how SetBuffer stores a named format and how AsBuffer rebuilds its bytes. Standard
// formats and unregistered numbers have an empty name and fall through to Bytes.
TMimeCoding MimeCodingOf(UINT Format)
{
    const QString name = GetClipboardFormatName(Format);
    if (name.compare(u"Csv", Qt::CaseInsensitive) == 0)
        return TMimeCoding::Text8;
    if (name.compare(u"Rich Text Format", Qt::CaseInsensitive) == 0)
        return TMimeCoding::ZeroEnded;
    return TMimeCoding::Bytes;
}

// Drops the first zero byte and everything after it; data without a zero is returned whole.
QByteArray UpToZero(const QByteArray& Data)
{
    const qsizetype zero = Data.indexOf('\0');
    return zero >= 0 ? Data.left(zero) : Data;
}

}  // namespace

// The linear, case-insensitive search runs under the lock, so two threads registering the same
// name get one number. Registering "csv" and then "CSV" both give the number of the first call.
UINT RegisterClipboardFormat(const QString& Name)
{
    if (Name.isEmpty())
        return 0;
    TFormatRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    for (size_t i = 0; i < r.Names.size(); ++i)
        if (r.Names[i].compare(Name, Qt::CaseInsensitive) == 0)
            return UINT(0xC000 + i);
    r.Names.push_back(Name);
    return UINT(0xC000 + r.Names.size() - 1);
}

// The subtraction is unsigned, so only the range check decides. A number below 0xC000, or beyond
// the registered count, gives an empty name.
QString GetClipboardFormatName(UINT Format)
{
    TFormatRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    return Format >= 0xC000 && Format - 0xC000 < r.Names.size() ? r.Names[Format - 0xC000] : QString();
}

// An empty result means the format cannot travel. SetBuffer treats that as an unsupported format,
// and HasFormat and AsBuffer treat it as absent.
QString ClipboardFormatMimeType(UINT Format)
{
    switch (Format) {
    case CF_TEXT: return kText8;
    case CF_UNICODETEXT: return QStringLiteral("text/plain");
    case CF_BITMAP: return QStringLiteral("application/x-qt-image");
    default: break;
    }
    const QString name = GetClipboardFormatName(Format);
    if (name.isEmpty())
        return QString();
    if (name.compare(u"Csv", Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/csv");
    if (name.compare(u"Rich Text Format", Qt::CaseInsensitive) == 0)
        return QStringLiteral("text/rtf");
    // Any other registered name goes into Qt's generic native-format MIME type, with the name in
    // quotes.
    return QStringLiteral("application/x-qt-windows-mime;value=\"") + name + u'"';
}

DOV_PUBLISHED(TClipboard) {}

TClipboard::TClipboard() = default;
TClipboard::~TClipboard() = default;

// System() runs before the count changes, so a failed open leaves the count as it was. Only the
// outermost Open starts a session with no new content yet.
void TClipboard::Open()
{
    System();
    if (FOpenCount++ == 0)
        FEmptied = false;
}

// Surplus Closes are ignored. Inner Closes only unwind the count, and content reaches the system
// clipboard only at the outermost one.
void TClipboard::Close()
{
    if (FOpenCount == 0)
        return;
    if (--FOpenCount > 0)
        return;
    // The content is handed over only if something was written in this session. Deferred CP1251
    // text is decoded first, and release() is used because setMimeData takes ownership of the
    // object.
    if (FEmptied && FPending) {
        DecodeText8();
        System()->setMimeData(FPending.release());
    }
    FPending.reset();
    FText8Pending = false;
    FText8.clear();
    FEmptied = false;
}

// Only the first write of a session replaces the content. Every later write in the same session
// adds a format to that one object, so all formats arrive together at Close.
void TClipboard::Adding()
{
    if (FOpenCount != 0 && !FEmptied) {
        FPending = std::make_unique<QMimeData>();
        FText8Pending = false;
        FText8.clear();
        FEmptied = true;
    }
}

// An explicit Unicode text cancels any deferred CP1251 decode, so the given text is never
// overwritten at Close.
void TClipboard::SetPendingText(const QString& Text)
{
    FText8Pending = false;
    FText8.clear();
    FPending->setText(Text);
}

// Const, because reads go through Current; it changes only the mutable deferred-text members and
// the pending content behind the pointer.
void TClipboard::DecodeText8() const
{
    if (!FText8Pending || !FPending)
        return;
    FText8Pending = false;
    // Set in the place the empty text holds, so the formats keep their order.
    FPending->setText(CP1251ToUnicode(UpToZero(FText8)));
    FText8.clear();
}

// An Open, Adding and Close with nothing written puts an empty content on the clipboard, which
// removes every format.
void TClipboard::Clear()
{
    Open();
    auto close = Finally([this] { Close(); });
    Adding();
}

// During a session with writes, reads see the content being built rather than the system
// clipboard, with any deferred text decoded first.
const QMimeData* TClipboard::Current() const
{
    if (FEmptied && FPending) {
        DecodeText8();
        return FPending.get();
    }
    return System()->mimeData();
}

bool TClipboard::HasFormat(UINT Format) const
{
    const QMimeData* d = Current();
    if (!d)
        return false;
    switch (Format) {
    // Either text or the 8-bit bytes count for both text formats, because AsText and AsBuffer can
    // convert in each direction.
    case CF_TEXT: case CF_UNICODETEXT: return d->hasText() || d->hasFormat(kText8);
    case CF_BITMAP: return d->hasImage();
    default: break;
    }
    const QString mime = ClipboardFormatMimeType(Format);
    return !mime.isEmpty() && d->hasFormat(mime);
}

// Each format is probed through HasFormat, so the list shows what AsBuffer can actually return.
std::vector<UINT> TClipboard::Formats() const
{
    std::vector<UINT> result;
    for (UINT f : {UINT(CF_TEXT), UINT(CF_BITMAP), UINT(CF_UNICODETEXT)})
        if (HasFormat(f))
            result.push_back(f);
    // The registry lock is held only to read the count. HasFormat reaches GetClipboardFormatName,
    // which takes the same non-recursive mutex, so holding it across the loop would deadlock.
    size_t named;
    {
        std::lock_guard guard(Registry().Lock);
        named = Registry().Names.size();
    }
    for (size_t i = 0; i < named; ++i)
        if (HasFormat(UINT(0xC000 + i)))
            result.push_back(UINT(0xC000 + i));
    return result;
}

// Unicode text comes first; otherwise the CP1251 bytes are decoded up to their terminator.
QString TClipboard::AsText() const
{
    const QMimeData* d = Current();
    if (!d)
        return QString();
    if (d->hasText())
        return d->text();
    if (d->hasFormat(kText8))
        return CP1251ToUnicode(UpToZero(d->data(kText8)));
    return QString();
}

void TClipboard::SetAsText(const QString& Value)
{
    Open();
    auto close = Finally([this] { Close(); });
    Adding();
    SetPendingText(Value);
}

QByteArray TClipboard::AsBuffer(UINT Format) const
{
    const QMimeData* d = Current();
    if (!d)
        return QByteArray();
    // CF_TEXT is built from the Unicode text only when no raw 8-bit bytes are present; raw bytes,
    // when present, are returned as they were stored.
    if (Format == CF_TEXT && !d->hasFormat(kText8) && d->hasText())
        return UnicodeToCP1251(d->text()) + '\0';
    // Returns UTF-16 with its terminator: (size + 1) * 2 bytes take in the zero that ends utf16().
    // For example, "ab" gives 6 bytes.
    if (Format == CF_UNICODETEXT) {
        const QString t = AsText();
        return QByteArray(reinterpret_cast<const char*>(t.utf16()), (t.size() + 1) * 2);
    }
    const QString mime = ClipboardFormatMimeType(Format);
    if (mime.isEmpty() || !d->hasFormat(mime))
        return QByteArray();
    switch (MimeCodingOf(Format)) {
    case TMimeCoding::Text8: return UnicodeToCP1251(QString::fromUtf8(UpToZero(d->data(mime)))) + '\0';
    case TMimeCoding::ZeroEnded: return UpToZero(d->data(mime)) + '\0';
    case TMimeCoding::Bytes: break;
    }
    return d->data(mime);
}

void TClipboard::SetBuffer(UINT Format, const void* Buffer, int Size)
{
    // Checks the format before the size and pointer, so an unsupported format is reported even
    // with a bad buffer. A size of zero with a null pointer passes and puts an empty block.
    if (ClipboardFormatMimeType(Format).isEmpty() || Format == CF_BITMAP)
        throw EClipboardException(QStringLiteral("Unsupported clipboard format"));
    if (Size < 0 || (Size > 0 && !Buffer))
        throw EClipboardException(QStringLiteral("Bad clipboard buffer"));
    SetBuffer(Format, QByteArray(static_cast<const char*>(Buffer), Size));
}

void TClipboard::SetBuffer(UINT Format, const QByteArray& Data)
{
    const QString mime = ClipboardFormatMimeType(Format);
    if (mime.isEmpty() || Format == CF_BITMAP)
        throw EClipboardException(QStringLiteral("Unsupported clipboard format"));
    Open();
    auto close = Finally([this] { Close(); });
    Adding();
    // Only whole 16-bit units count. A 7-byte block gives at most 3 characters, and the odd last
    // byte is ignored.
    if (Format == CF_UNICODETEXT) {
        // UTF-16 up to its terminating zero, or to the end of the block
        const auto* chars = reinterpret_cast<const char16_t*>(Data.constData());
        qsizetype n = 0;
        while (n < Data.size() / 2 && chars[n] != 0)
            ++n;
        SetPendingText(QString::fromUtf16(chars, n));
        return;
    }
    switch (MimeCodingOf(Format)) {
    case TMimeCoding::Text8: FPending->setData(mime, CP1251ToUnicode(UpToZero(Data)).toUtf8()); return;
    case TMimeCoding::ZeroEnded: FPending->setData(mime, UpToZero(Data)); return;
    case TMimeCoding::Bytes: break;
    }
    FPending->setData(mime, Data);
    // CF_TEXT is stored raw under kText8. If no Unicode text is present yet, an empty text
    // reserves its slot and the bytes are decoded later by DecodeText8, so a text set afterwards
    // replaces the placeholder without any decoding.
    if (Format == CF_TEXT && !FPending->hasText()) {
        FPending->setText(QStringLiteral(""));
        FText8 = Data;
        FText8Pending = true;
    }
}

// Only names of the Text8 coding (Csv) are accepted. The UTF-8 is stored as given, cut at a zero
// byte, and AsBuffer converts it back to CP1251 bytes.
void TClipboard::SetBufferUtf8(UINT Format, const QByteArray& Utf8)
{
    if (MimeCodingOf(Format) != TMimeCoding::Text8)
        throw EClipboardException(QStringLiteral("Unsupported clipboard format"));
    Open();
    auto close = Finally([this] { Close(); });
    Adding();
    FPending->setData(ClipboardFormatMimeType(Format), UpToZero(Utf8));
}

// A picture stands for its graphic. Anything that is neither a picture nor a graphic goes to
// TPersistent::Assign without opening the clipboard.
void TClipboard::Assign(TPersistent* Source)
{
    TGraphic* g = nullptr;
    if (auto* p = dynamic_cast<TPicture*>(Source))
        g = p->Graphic();
    else
        g = dynamic_cast<TGraphic*>(Source);
    if (!g) {
        TPersistent::Assign(Source);
        return;
    }
    Open();
    auto close = Finally([this] { Close(); });
    Adding();
    FPending->setImageData(g->ToImage());
}

// The image is copied into a temporary bitmap and handed to Dest->Assign, so the destination gets
// its own copy before the bitmap goes out of scope.
void TClipboard::AssignTo(TPersistent* Dest) const
{
    const QMimeData* d = Current();
    if (!d || !d->hasImage())
        throw EClipboardException(QStringLiteral("Clipboard does not contain a picture"));
    TBitmap b;
    b.SetImage(qvariant_cast<QImage>(d->imageData()));
    Dest->Assign(&b);
}

// One clipboard object per process, built on the first call.
TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}
