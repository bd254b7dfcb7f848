// Byte streams: the abstract TStream, memory streams, file streams and string streams.
#pragma once

#include "SysUtils.h"

#include <memory>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// File open modes: one access mode, optionally or-ed with a share flag (accepted, ignored).
constexpr uint16_t fmCreate = 0xFF00;          // create or truncate, then read and write
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
public:
    // Read and Write transfer up to count bytes and return how many were transferred.
    virtual int64_t Read(void* buf, int64_t count) = 0;
    virtual int64_t Write(const void* buf, int64_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position();
    void SetPosition(int64_t pos);
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    // Exactly count bytes or EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buf, int64_t count);
    void WriteBuffer(const void* buf, int64_t count);
    // Copies count bytes from src's position; count 0 copies all of src from its start.
    // Returns the number of bytes copied.
    int64_t CopyFrom(TStream* src, int64_t count);

    // Conveniences over ReadBuffer/WriteBuffer.
    QByteArray ReadBytes(int64_t count);        // exactly count bytes or EReadError
    void WriteBytes(const QByteArray& bytes);
};

// A stream over one contiguous block of memory that the descendant provides.
class TCustomMemoryStream : public TStream {
public:
    int64_t Read(void* buf, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }

    void* Memory() const { return FMemory; }
    void SaveToStream(TStream* dest);       // the whole content, whatever the position
    // Written to a temporary file beside the target and renamed over it.
    void SaveToFile(const QString& fileName);

protected:
    void SetPointer(void* ptr, int64_t size);

    void* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable memory stream. Capacity grows in 8 KB steps through the virtual Realloc.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    // Frees through TMemoryStream::Realloc; a descendant that overrides Realloc releases
    // its own block in its destructor (call Clear there).
    ~TMemoryStream() override;

    int64_t Write(const void* buf, int64_t count) override;
    void SetSize(int64_t newSize) override;

    void Clear();
    void LoadFromStream(TStream* src);      // the whole of src, from its start
    void LoadFromFile(const QString& fileName);
    int64_t Capacity() const { return FCapacity; }
    void SetCapacity(int64_t newCapacity);

    static constexpr int64_t MemoryDelta = 8192;

protected:
    // Returns a block of at least newCapacity bytes holding the current content (nullptr
    // for 0). May round newCapacity up; the base rounds to MemoryDelta.
    virtual void* Realloc(int64_t& newCapacity);

private:
    int64_t FCapacity = 0;
};

// A memory stream whose block is a byte array.
class TBytesStream : public TMemoryStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(const QByteArray& bytes);
    ~TBytesStream() override;
    // The content (Size bytes).
    QByteArray Bytes() const;

protected:
    void* Realloc(int64_t& newCapacity) override;

private:
    QByteArray FBytes;
};

// Text held as UTF-8 bytes.
class TStringStream : public TBytesStream {
public:
    TStringStream() = default;
    explicit TStringStream(const QString& s);          // stored as UTF-8
    explicit TStringStream(const QByteArray& bytes);
    explicit TStringStream(const char* utf8) : TStringStream(QString::fromUtf8(utf8)) {}

    QString DataString() const;                         // the content decoded as UTF-8
    QString ReadString(int64_t count);                  // up to count bytes from the position
    void WriteString(const QString& s);                 // UTF-8 at the position
};

class TFileStream : public TStream {
public:
    // EFCreateError "Cannot create file \"%s\". %s" with fmCreate,
    // EFOpenError "Cannot open file \"%s\". %s" otherwise.
    TFileStream(const QString& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buf, int64_t count) override;
    int64_t Write(const void* buf, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

    const QString& FileName() const { return FFileName; }

private:
    QString FFileName;
    int FHandle = -1;
};

// The steps of a file written through a temporary file, each one system call. Create makes the
// unnamed temporary file; where the file system has none (it fails with EOPNOTSUPP), CreateNamed
// makes a hidden named one beside the target.
enum class TFileWriteStep { Create, CreateNamed, Write, Sync, Link, Close, Rename };
// Called before each step; a non-zero result fails the step with that system error number.
// For tests that fail or stop a write at a chosen step; nullptr (the default) for none.
using TFileWriteFault = int (*)(TFileWriteStep Step);
void SetFileWriteFault(TFileWriteFault Fault);

// A write-only file stream over a temporary file beside fileName (a link's target, for a link),
// made with the target's permissions: Commit flushes it to the disk and renames it over the
// target, so whatever stops the writing the target holds its old bytes or the new ones whole.
// A stream freed without Commit removes the temporary file and leaves the target as it was.
// Nothing is ever written into the target itself: a target the user may not write, or a folder
// where no file may be made, is refused. Failures raise EFCreateError with the system's reason
// in ErrorCode (at Write and Commit too: a full disk).
// Writes are gathered in a buffer and reach the file in blocks. The temporary file is locked
// while it is written; a write of the same target removes the temporary files no writer holds
// (a killed one's leftovers), never one that another write is still making.
class TSaveFileStream : public TStream {
public:
    explicit TSaveFileStream(const QString& fileName);
    ~TSaveFileStream() override;
    TSaveFileStream(const TSaveFileStream&) = delete;
    TSaveFileStream& operator=(const TSaveFileStream&) = delete;

    int64_t Read(void* buf, int64_t count) override;    // reads nothing
    int64_t Write(const void* buf, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void Commit();

    const QString& FileName() const { return FFileName; }

    static constexpr int64_t BufferSize = 64 * 1024;

private:
    [[noreturn]] void Fail(int err);
    // A name for the temporary file beside the target that no file has yet.
    QByteArray TempName() const;
    bool IsTempName(const QByteArray& name) const;
    bool CreateNamed(unsigned mode);
    void RemoveLeftovers() const;
    void WriteOut(const char* p, int64_t count);
    void Flush();

    QString FFileName;
    QByteArray FTarget;   // the file replaced, links followed
    QByteArray FFolder;   // its folder
    QByteArray FTemp;     // the temporary file's name, once it has one
    int FHandle = -1;
    int FLock = -1;       // holds the temporary file's lock from its making until it is renamed
    std::unique_ptr<char[]> FBuffer;
    int64_t FBuffered = 0;
    bool FCommitted = false;
};

// Writes bytes to fileName through TSaveFileStream. Raises EFCreateError on failure.
void SaveBytesToFile(const QString& fileName, const QByteArray& bytes);

// Why a file could not be written, in the user's words (Russian): from the system's error
// number where there is one, otherwise as far as the file and its folder tell (for a link, the
// file it names and that file's folder).
QString FileWriteFailureText(const QString& fileName, int errorCode = 0);
