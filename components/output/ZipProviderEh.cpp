// The zip provider over libzip: the archive is built in a libzip buffer and written to its
// target stream when it ends.
#include "ZipProviderEh.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Packs files into a zip archive through libzip and keeps the factory of the provider class in
// use. InitZipFile opens an archive over a growable libzip memory buffer and picks the target
// stream. AddFile then adds each entry, compressed. FinalizeZipFile closes the archive, reads the
// finished buffer back, writes it to the target and, for a file target, commits it. Release runs
// on every way out of FinalizeZipFile and in the destructor, and frees whatever is still held, so
// a failed archive holds nothing afterwards.
TCustomFileZipingProviderEhClass ZipProviderClass = &TSystemZipFileProviderEh::CreateInstance;

// Returning the previous factory lets a caller put it back after a temporary swap.
TCustomFileZipingProviderEhClass RegisterZipProviderClass(TCustomFileZipingProviderEhClass ProviderClass)
{
    const TCustomFileZipingProviderEhClass previous = ZipProviderClass;
    ZipProviderClass = ProviderClass;
    return previous;
}

namespace {
[[noreturn]] void RaiseZipError(const QString& What, zip_error_t* Error)
{
    // The message reads "What: libzip's text for the error".
    throw Exception(QStringLiteral("%1: %2").arg(What, QString::fromUtf8(zip_error_strerror(Error))));
}
}  // namespace

std::unique_ptr<TCustomFileZipingProviderEh> TSystemZipFileProviderEh::CreateInstance()
{
    return std::make_unique<TSystemZipFileProviderEh>();
}

TSystemZipFileProviderEh::~TSystemZipFileProviderEh() { Release(); }

void TSystemZipFileProviderEh::Release()
{
    if (FZipFile)
        zip_discard(FZipFile);
    FZipFile = nullptr;
    if (FBuffer)
        zip_source_free(FBuffer);
    FBuffer = nullptr;
    // A file target not committed leaves the earlier file as it was.
    FStream.reset();
}

TStream* TSystemZipFileProviderEh::InitZipFile(const QString& FileName)
{
    // One archive at a time per provider: a second InitZipFile before FinalizeZipFile raises
    // instead of dropping the open one.
    if (FStream || FZipFile)
        throw Exception(QStringLiteral("ZipFile is already Initialized."));
    std::unique_ptr<TStream> target;
    // An empty name keeps the archive in memory, which the stream overload of FinalizeZipFile
    // copies out.
    if (FileName.isEmpty())
        target = std::make_unique<TMemoryStream>();
    else
        target = std::make_unique<TSaveFileStream>(FileName);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Exception(QStringLiteral("Не удалось начать архив: %1").arg(text));
    }
    // The buffer outlives the archive's close, which fills it.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        // zip_open_from_source leaves the source with the caller on failure, so both references
        // are dropped: the creator's and the one zip_source_keep added.
        zip_source_free(buffer);
        zip_source_free(buffer);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw Exception(QStringLiteral("Не удалось начать архив: %1").arg(text));
    }
    zip_error_fini(&error);
    FBuffer = buffer;
    FZipFile = archive;
    FStream = std::move(target);
    return FStream.get();
}

void TSystemZipFileProviderEh::AddFile(TStream* Data, const QString& FilePathAndName)
{
    if (!FZipFile)
        throw Exception(QStringLiteral("ZipFile is not Initialized."));
    const int64_t size = Data->Size();
    Data->SetPosition(0);
    // libzip frees the copy once the archive is written.
    void* copy = std::malloc(size_t(std::max<int64_t>(size, 1)));
    if (!copy)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    try {
        Data->ReadBuffer(copy, size);
    } catch (...) {
        std::free(copy);
        throw;
    }
    // With freep set to 1, libzip takes ownership of copy from here on.
    zip_source_t* source = zip_source_buffer(FZipFile, copy, zip_uint64_t(size), 1);
    if (!source) {
        std::free(copy);
        RaiseZipError(QStringLiteral("Не удалось добавить в архив \"%1\"").arg(FilePathAndName), zip_get_error(FZipFile));
    }
    const zip_int64_t index = zip_file_add(FZipFile, FilePathAndName.toUtf8().constData(), source,
                                           ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // A failed zip_file_add does not take the source, so it is freed here.
        zip_source_free(source);
        RaiseZipError(QStringLiteral("Не удалось добавить в архив \"%1\"").arg(FilePathAndName), zip_get_error(FZipFile));
    }
    // Compression flags of 0 ask libzip for its default deflate level.
    if (zip_set_file_compression(FZipFile, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) < 0)
        RaiseZipError(QStringLiteral("Не удалось добавить в архив \"%1\"").arg(FilePathAndName), zip_get_error(FZipFile));
}

QByteArray TSystemZipFileProviderEh::CloseZip()
{
    QByteArray bytes;
    if (!FZipFile)
        return bytes;
    zip_t* archive = FZipFile;
    // On failure FZipFile stays set, so Release discards the half-written archive.
    if (zip_close(archive) < 0)
        RaiseZipError(QStringLiteral("Не удалось записать архив"), zip_get_error(archive));
    FZipFile = nullptr;
    if (zip_source_is_deleted(FBuffer)) {
        // libzip keeps no archive without entries; an empty one is its end record alone.
        bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    } else {
        zip_stat_t st;
        zip_stat_init(&st);
        // The buffer must be stat'ed for its size and opened before it can be read.
        if (zip_source_stat(FBuffer, &st) < 0 || zip_source_open(FBuffer) < 0)
            RaiseZipError(QStringLiteral("Не удалось записать архив"), zip_source_error(FBuffer));
        bytes.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(FBuffer, bytes.data(), st.size);
        zip_source_close(FBuffer);
        if (got != zip_int64_t(st.size))
            RaiseZipError(QStringLiteral("Не удалось записать архив"), zip_source_error(FBuffer));
    }
    // Commit comes only after every byte is written, so an exception earlier never replaces the
    // file.
    FStream->WriteBytes(bytes);
    if (auto* file = dynamic_cast<TSaveFileStream*>(FStream.get()))
        file->Commit();
    return bytes;
}

void TSystemZipFileProviderEh::FinalizeZipFile()
{
    // The guard's destructor runs Release even when CloseZip throws.
    struct TRelease {
        TSystemZipFileProviderEh* P;
        ~TRelease() { P->Release(); }
    } release{this};
    CloseZip();
}

void TSystemZipFileProviderEh::FinalizeZipFile(TStream* AStream)
{
    struct TRelease {
        TSystemZipFileProviderEh* P;
        ~TRelease() { P->Release(); }
    } release{this};
    const QByteArray bytes = CloseZip();
    // A memory target is copied from its start, so AStream receives the archive exactly as the
    // target holds it.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(FStream.get())) {
        // The target whole, from its beginning.
        memory->SetPosition(0);
        AStream->CopyFrom(memory, memory->Size());
    } else {
        AStream->WriteBytes(bytes);
    }
}
