// Packing files into a zip archive behind a replaceable provider: the export unit keeps the
// provider class to use, registered with RegisterZipProviderClass; the provider it starts with
// writes through libzip.
#pragma once

#include "platform/rtl/Streams.h"

#include <memory>

struct zip;
struct zip_source;

class TCustomFileZipingProviderEh : public TObject {
public:
    // The class's own factory; the abstract provider makes none.
    static std::unique_ptr<TCustomFileZipingProviderEh> CreateInstance() { return nullptr; }
    // Begins an archive written to FileName, or kept in memory when FileName is empty, and
    // returns the stream that takes it.
    virtual TStream* InitZipFile(const QString& FileName) = 0;
    // Adds the whole content of Data under the name (folders separated by "/"), compressed.
    virtual void AddFile(TStream* Data, const QString& FilePathAndName) = 0;
    // Ends the archive and lets it and its stream go.
    virtual void FinalizeZipFile() = 0;
    // Ends the archive, copies it whole into AStream, and lets it and its stream go.
    virtual void FinalizeZipFile(TStream* AStream) = 0;
};

using TCustomFileZipingProviderEhClass = std::unique_ptr<TCustomFileZipingProviderEh> (*)();

// Deflates through libzip. A file target is written beside its name and takes it only when the
// archive is whole, so a failed archive leaves an earlier file as it was.
class TSystemZipFileProviderEh : public TCustomFileZipingProviderEh {
public:
    TSystemZipFileProviderEh() = default;
    ~TSystemZipFileProviderEh() override;
    TSystemZipFileProviderEh(const TSystemZipFileProviderEh&) = delete;
    TSystemZipFileProviderEh& operator=(const TSystemZipFileProviderEh&) = delete;

    static std::unique_ptr<TCustomFileZipingProviderEh> CreateInstance();
    // "ZipFile is already Initialized." while an archive is open.
    TStream* InitZipFile(const QString& FileName) override;
    void AddFile(TStream* Data, const QString& FilePathAndName) override;
    void FinalizeZipFile() override;
    void FinalizeZipFile(TStream* AStream) override;

private:
    // Closes the archive into its stream; the archive's bytes.
    QByteArray CloseZip();
    void Release();

    std::unique_ptr<TStream> FStream;
    zip* FZipFile = nullptr;
    // The archive as libzip builds it, kept past the archive's close to be read.
    zip_source* FBuffer = nullptr;
};

// The provider class in use (the libzip one unless another was registered).
extern TCustomFileZipingProviderEhClass ZipProviderClass;
// Makes ProviderClass the one in use and returns the one used before.
TCustomFileZipingProviderEhClass RegisterZipProviderClass(TCustomFileZipingProviderEhClass ProviderClass);
