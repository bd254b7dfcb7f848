#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- TStream

int64_t TStream::Position()
{
    return Seek(0, soCurrent);
}

void TStream::SetPosition(int64_t pos)
{
    Seek(pos, soBeginning);
}

int64_t TStream::Size()
{
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
}

void TStream::ReadBuffer(void* buf, int64_t count)
{
    if (count < 0 || (count != 0 && Read(buf, count) != count))
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buf, int64_t count)
{
    if (count < 0 || (count != 0 && Write(buf, count) != count))
        throw EWriteError(QStringLiteral("Stream write error"));
}

int64_t TStream::CopyFrom(TStream* src, int64_t count)
{
    if (count == 0) {
        src->SetPosition(0);
        count = src->Size();
    }
    const int64_t result = count;
    constexpr int64_t maxBuf = 0xF000;
    std::vector<char> buf(size_t(std::min(count, maxBuf)) + 1);
    while (count > 0) {
        int64_t n = std::min(count, maxBuf);
        src->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        count -= n;
    }
    return result;
}

QByteArray TStream::ReadBytes(int64_t count)
{
    if (count < 0)
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray b(qsizetype(count), Qt::Uninitialized);
    ReadBuffer(b.data(), count);
    return b;
}

void TStream::WriteBytes(const QByteArray& bytes)
{
    WriteBuffer(bytes.constData(), bytes.size());
}

// ---------------------------------------------------------------- memory streams

void TCustomMemoryStream::SetPointer(void* ptr, int64_t size)
{
    FMemory = ptr;
    FSize = size;
}

int64_t TCustomMemoryStream::Read(void* buf, int64_t count)
{
    if (FPosition >= 0 && count > 0) {
        int64_t n = FSize - FPosition;
        if (n > 0) {
            if (n > count)
                n = count;
            std::memcpy(buf, static_cast<char*>(FMemory) + FPosition, size_t(n));
            FPosition += n;
            return n;
        }
    }
    return 0;
}

int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
    }
    return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* dest)
{
    if (FSize != 0)
        dest->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const QString& fileName)
{
    SaveBytesToFile(fileName, QByteArray::fromRawData(static_cast<const char*>(FMemory), qsizetype(FSize)));
}

TMemoryStream::~TMemoryStream()
{
    // A descendant's Realloc is no longer reachable here; it has released its block.
    if (FMemory)
        std::free(FMemory);
}

void TMemoryStream::Clear()
{
    SetCapacity(0);
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::SetCapacity(int64_t newCapacity)
{
    SetPointer(Realloc(newCapacity), FSize);
    FCapacity = newCapacity;
}

void* TMemoryStream::Realloc(int64_t& newCapacity)
{
    if (newCapacity > 0 && newCapacity != FSize)
        newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
    void* result = FMemory;
    if (newCapacity != FCapacity) {
        if (newCapacity == 0) {
            std::free(FMemory);
            result = nullptr;
        } else {
            result = std::realloc(FMemory, size_t(newCapacity));
            if (!result)
                throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
        }
    }
    return result;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        newSize = 0;
    int64_t oldPosition = FPosition;
    SetCapacity(newSize);
    FSize = newSize;
    if (oldPosition > newSize)
        Seek(0, soEnd);
}

int64_t TMemoryStream::Write(const void* buf, int64_t count)
{
    if (FPosition >= 0 && count > 0) {
        int64_t pos = FPosition + count;
        if (pos > FSize) {
            if (pos > FCapacity)
                SetCapacity(pos);
            if (FPosition > FSize)   // written past the end: the gap reads as zeros
                std::memset(static_cast<char*>(FMemory) + FSize, 0, size_t(FPosition - FSize));
            FSize = pos;
        }
        std::memcpy(static_cast<char*>(FMemory) + FPosition, buf, size_t(count));
        FPosition = pos;
        return count;
    }
    return 0;
}

void TMemoryStream::LoadFromStream(TStream* src)
{
    src->SetPosition(0);
    int64_t count = src->Size();
    SetSize(count);
    if (count != 0)
        src->ReadBuffer(FMemory, count);
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

TBytesStream::TBytesStream(const QByteArray& bytes)
{
    FBytes = bytes;
    FBytes.detach();
    SetPointer(FBytes.data(), FBytes.size());
    // The block is the array; Capacity mirrors its length.
    int64_t cap = FBytes.size();
    SetCapacity(cap);
}

TBytesStream::~TBytesStream()
{
    SetPointer(nullptr, 0);   // the array frees itself; keep the base from freeing it
}

QByteArray TBytesStream::Bytes() const
{
    return FBytes.left(qsizetype(FSize));
}

void* TBytesStream::Realloc(int64_t& newCapacity)
{
    if (newCapacity == qsizetype(FBytes.size()))
        return FBytes.isEmpty() ? nullptr : FBytes.data();
    if (newCapacity > 0 && newCapacity != FSize)
        newCapacity = (newCapacity + (MemoryDelta - 1)) & ~(MemoryDelta - 1);
    FBytes.resize(qsizetype(newCapacity));
    return newCapacity == 0 ? nullptr : FBytes.data();
}

TStringStream::TStringStream(const QString& s) : TBytesStream(s.toUtf8())
{
}

TStringStream::TStringStream(const QByteArray& bytes) : TBytesStream(bytes)
{
}

QString TStringStream::DataString() const
{
    return QString::fromUtf8(static_cast<const char*>(FMemory), qsizetype(FSize));
}

QString TStringStream::ReadString(int64_t count)
{
    int64_t n = std::min(count, FSize - FPosition);
    if (n <= 0)
        return QString();
    QByteArray b(qsizetype(n), Qt::Uninitialized);
    n = Read(b.data(), n);
    b.truncate(qsizetype(n));
    return QString::fromUtf8(b);
}

void TStringStream::WriteString(const QString& s)
{
    WriteBytes(s.toUtf8());
}

// ---------------------------------------------------------------- files

static QString OsErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : FFileName(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    if (mode == fmCreate || (mode & 0xFF00) == fmCreate) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(QStringLiteral("Cannot create file \"%s\". %s"), {fileName, OsErrorText(errno)});
    } else {
        int access = mode & 0x0003;
        int flags = access == fmOpenWrite ? O_WRONLY : access == fmOpenReadWrite ? O_RDWR : O_RDONLY;
        FHandle = ::open(path.constData(), flags | O_CLOEXEC);
        int err = errno;
        if (FHandle >= 0) {
            struct stat st;
            if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
                ::close(FHandle);
                FHandle = -1;
                err = EISDIR;
            }
        }
        if (FHandle < 0)
            throw EFOpenError(QStringLiteral("Cannot open file \"%s\". %s"), {fileName, OsErrorText(err)});
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* buf, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<char*>(buf) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buf, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, static_cast<const char*>(buf) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t TFileStream::Size()
{
    struct stat st;
    if (::fstat(FHandle, &st) != 0)
        return TStream::Size();
    return int64_t(st.st_size);
}

void TFileStream::SetSize(int64_t newSize)
{
    int64_t pos = Position();
    if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EStreamError(QStringLiteral("Cannot change the size of file \"%s\". %s"), {FFileName, OsErrorText(errno)});
    if (pos > newSize)
        Seek(0, soEnd);
}

namespace {

TFileWriteFault gFileWriteFault = nullptr;

int FaultAt(TFileWriteStep Step) { return gFileWriteFault ? gFileWriteFault(Step) : 0; }

// Runs a step's system call unless the fault seam fails it first; false with errno set.
template <typename Call> bool RunStep(TFileWriteStep Step, Call call)
{
    if (const int err = FaultAt(Step)) {
        errno = err;
        return false;
    }
    return call();
}

}  // namespace

void SetFileWriteFault(TFileWriteFault Fault) { gFileWriteFault = Fault; }

void SaveBytesToFile(const QString& fileName, const QByteArray& bytes)
{
    TSaveFileStream f(fileName);
    f.WriteBuffer(bytes.constData(), bytes.size());
    f.Commit();
}

// ---------------------------------------------------------------- TSaveFileStream

namespace {

// The file a link names, links followed; the name itself for any other file. None for a chain
// of links that does not end.
std::optional<QString> LinkTarget(const QString& fileName)
{
    QString target = fileName;
    for (int depth = 0; QFileInfo(target).isSymLink(); ++depth) {
        if (depth == 40)
            return std::nullopt;
        target = QFileInfo(target).symLinkTarget();
    }
    return target;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the handle's file still has the name: a write of the same target may have taken it,
// unlocked, for a leftover and removed it.
bool StillNamed(int handle, const QByteArray& name)
{
    struct stat byHandle, byName;
    return ::fstat(handle, &byHandle) == 0 && ::lstat(name.constData(), &byName) == 0 && SameFile(byHandle, byName);
}

// The random part of a temporary file's name: always this many base-36 digits.
constexpr qsizetype kTempDigits = 13;

}  // namespace

TSaveFileStream::TSaveFileStream(const QString& fileName) : FFileName(fileName)
{
    // The file a link names is replaced; the link stays.
    const std::optional<QString> target = LinkTarget(fileName);
    if (!target)
        Fail(ELOOP);
    FTarget = QFile::encodeName(*target);
    FFolder = QFile::encodeName(QFileInfo(*target).absolutePath());
    mode_t mode = 0666;
    struct stat st;
    const bool exists = ::stat(FTarget.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR);
        // replacing the file must not get round its being read-only
        if (::faccessat(AT_FDCWD, FTarget.constData(), W_OK, AT_EACCESS) != 0)
            Fail(errno);
        mode = st.st_mode & 07777;
    }
    RemoveLeftovers();
    // Unnamed until it is whole, so that a process killed meanwhile leaves nothing behind; a
    // named one where the file system cannot make unnamed files.
    if (!RunStep(TFileWriteStep::Create, [&] {
            FHandle = ::open(FFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            return FHandle >= 0;
        })) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            Fail(errno);
        if (!RunStep(TFileWriteStep::CreateNamed, [&] { return CreateNamed(mode); }))
            Fail(errno);
    } else {
        // taken before it has a name, so no other write ever sees it unlocked
        ::flock(FHandle, LOCK_EX | LOCK_NB);
    }
    // A second handle keeps the lock while the first is closed to learn of late write errors.
    FLock = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0);
    // the umask left aside: the same permissions as the file it replaces
    if (exists)
        ::fchmod(FHandle, mode);
}

TSaveFileStream::~TSaveFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
    // removed while still locked, so no other write takes it for a leftover of its own
    if (!FCommitted && !FTemp.isEmpty())
        ::unlink(FTemp.constData());
    if (FLock >= 0)
        ::close(FLock);
}

bool TSaveFileStream::CreateNamed(unsigned mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = TempName();
        const int handle = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Between its making and its lock another write may take the file for a leftover: that
        // write then holds the lock, or has removed the name, and another name is tried. Where
        // the file system has no locks, no write removes what it cannot lock either.
        if ((::flock(handle, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) && StillNamed(handle, name)) {
            FHandle = handle;
            FTemp = name;
            return true;
        }
        ::close(handle);
    }
    errno = EEXIST;
    return false;
}

QByteArray TSaveFileStream::TempName() const
{
    const QByteArray digits = QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    return FFolder + "/." + FTarget.mid(FTarget.lastIndexOf('/') + 1) + '.' +
           QByteArray(kTempDigits - digits.size(), '0') + digits;
}

bool TSaveFileStream::IsTempName(const QByteArray& name) const
{
    const QByteArray prefix = '.' + FTarget.mid(FTarget.lastIndexOf('/') + 1) + '.';
    if (name.size() != prefix.size() + kTempDigits || !name.startsWith(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

void TSaveFileStream::RemoveLeftovers() const
{
    // Best effort: whatever stands in the way leaves a leftover, never fails the write.
    DIR* dir = ::opendir(FFolder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsTempName(name))
            continue;
        const QByteArray path = FFolder + '/' + name;
        struct stat byName, byHandle;
        if (::lstat(path.constData(), &byName) != 0 || !S_ISREG(byName.st_mode))
            continue;
        // the lock of a network share's file needs a handle open for writing
        int handle = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0 && errno == EACCES)
            handle = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0)
            continue;
        // Unlocked: its writer is gone. Removed while locked, so a writer that made it just now
        // sees it taken and names its file anew.
        if (::fstat(handle, &byHandle) == 0 && SameFile(byName, byHandle) && ::flock(handle, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(handle, path))
            ::unlink(path.constData());
        ::close(handle);
    }
    ::closedir(dir);
}

void TSaveFileStream::Fail(int err)
{
    EFCreateError e(QStringLiteral("Cannot create file \"%s\". %s"), {FFileName, OsErrorText(err)});
    e.ErrorCode = err;
    throw e;
}

int64_t TSaveFileStream::Read(void*, int64_t) { return 0; }

void TSaveFileStream::WriteOut(const char* p, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = -1;
        if (!RunStep(TFileWriteStep::Write, [&] {
                n = ::write(FHandle, p + done, size_t(std::min<int64_t>(count - done, 1 << 20)));
                return n >= 0 || errno == EINTR;
            }))
            Fail(errno);
        if (n == 0)
            Fail(ENOSPC);
        done += std::max<ssize_t>(n, 0);
    }
}

void TSaveFileStream::Flush()
{
    const int64_t count = FBuffered;
    FBuffered = 0;
    WriteOut(FBuffer.get(), count);
}

int64_t TSaveFileStream::Write(const void* buf, int64_t count)
{
    if (count <= 0)
        return 0;
    // Writers hand over a cell or a record at a time; one system call each made a large
    // export several times slower.
    if (FBuffered + count > BufferSize)
        Flush();
    if (count >= BufferSize) {
        WriteOut(static_cast<const char*>(buf), count);
        return count;
    }
    if (!FBuffer)
        FBuffer = std::make_unique<char[]>(size_t(BufferSize));
    std::memcpy(FBuffer.get() + FBuffered, buf, size_t(count));
    FBuffered += count;
    return count;
}

int64_t TSaveFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (origin == soCurrent && offset == 0) {
        const off_t r = ::lseek(FHandle, 0, SEEK_CUR);
        return r < 0 ? -1 : int64_t(r) + FBuffered;
    }
    Flush();
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(FHandle, off_t(offset), whence);
    return r < 0 ? -1 : int64_t(r);
}

int64_t TSaveFileStream::Size()
{
    Flush();
    struct stat st;
    return ::fstat(FHandle, &st) == 0 ? int64_t(st.st_size) : TStream::Size();
}

void TSaveFileStream::Commit()
{
    if (FCommitted)
        return;
    Flush();
    // On the disk before it takes the target's name: a disk found full only now (space taken
    // on writing back) fails here, and the target keeps its old bytes.
    if (!RunStep(TFileWriteStep::Sync, [&] { return ::fsync(FHandle) == 0 || errno == EINVAL; }))
        Fail(errno);
    if (FTemp.isEmpty() && !RunStep(TFileWriteStep::Link, [&] {
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(FHandle);
            for (int attempt = 0; attempt < 100; ++attempt) {
                const QByteArray name = TempName();
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    FTemp = name;
                    return true;
                }
                if (errno != EEXIST)
                    return false;
            }
            return false;
        }))
        Fail(errno);
    const int handle = FHandle;
    FHandle = -1;
    if (!RunStep(TFileWriteStep::Close, [&] { return ::close(handle) == 0; }))
        Fail(errno);
    if (!RunStep(TFileWriteStep::Rename, [&] { return ::rename(FTemp.constData(), FTarget.constData()) == 0; }))
        Fail(errno);
    FCommitted = true;
    if (FLock >= 0) {
        ::close(FLock);
        FLock = -1;
    }
    // the new name on the disk as well (a failure here loses no bytes: either file is whole)
    if (const int dir = ::open(FFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString FileWriteFailureText(const QString& fileName, int errorCode)
{
    // The file written is a link's target, in the target's folder.
    const QFileInfo file(LinkTarget(fileName).value_or(fileName));
    const QString folder = file.absolutePath();
    const QString noRights = QStringLiteral("нет прав на запись в папку \"%1\"").arg(QDir::toNativeSeparators(folder));
    switch (errorCode) {
    case ENOSPC: case EDQUOT: case EFBIG: return QStringLiteral("на диске нет свободного места");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case EIO: return QStringLiteral("ошибка записи на диск");
    default: break;
    }
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("папка \"%1\" не найдена").arg(QDir::toNativeSeparators(folder));
    if (file.isDir())
        return QStringLiteral("на его месте находится папка");
    if (!QFileInfo(folder).isWritable())
        return noRights;
    if (file.exists() && !file.isWritable())
        return QStringLiteral("файл доступен только для чтения");
    if (errorCode == 0) {
        // no reason given: a disk about full is the likely one
        const QStorageInfo disk(folder);
        if (disk.isValid() && disk.bytesAvailable() < 1024 * 1024)
            return QStringLiteral("на диске нет свободного места");
    }
    // refused by what the permissions do not show (access lists, a share's own rules)
    if (errorCode == EACCES || errorCode == EPERM)
        return noRights;
    return QStringLiteral("ошибка записи на диск");
}
