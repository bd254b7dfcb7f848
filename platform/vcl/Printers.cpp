// Printers over QPrinter. The PDF printer needs no system printer, so printing works anywhere.
#include "Printers.h"

#include "platform/rtl/Guards.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Dots per inch of PDF output; at 600, a 210 mm wide page is about 4961 pixels across, and
// BeginDoc gives the PDF writer the same resolution through FQt.
constexpr int kPdfResolution = 600;

// A canvas whose handle, when it first needs one, is the printer's device context from
// TPrinter::Handle.
class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TPrinter* printer) : FPrinter(printer) {}

protected:
    void CreateHandle() override { SetHandle(FPrinter->Handle()); }

private:
    TPrinter* FPrinter;
};
}

TPrinter::TPrinter() = default;

// Abort runs only while a job is open, because it throws otherwise; the canvas lets go of the
// context before DeleteDC, and PrinterFreed clears the global pointers that still name this
// printer.
TPrinter::~TPrinter()
{
    if (FPrinting)
        Abort();
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    DeleteDC(FDC);
    PrinterFreed(this);
}

QString TPrinter::PdfPrinterName() { return QStringLiteral("PDF"); }

// Built once: the system printers in the system's order, then the PDF printer last, so indexes
// stay fixed for the life of this list.
TStrings* TPrinter::Printers()
{
    if (!FPrinters) {
        FPrinters = std::make_unique<TStringList>();
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            FPrinters->Add(name);
        FPrinters->Add(PdfPrinterName());
    }
    return FPrinters.get();
}

// Chosen lazily: the system default printer's index, or the last entry (the PDF printer) when
// there is no default or it is not listed; with two system printers and no default, the index is
// 2.
int TPrinter::PrinterIndex()
{
    if (FPrinterIndex < 0) {
        const QString def = QPrinterInfo::defaultPrinterName();
        const int i = def.isEmpty() ? -1 : Printers()->IndexOf(def);
        FPrinterIndex = i >= 0 ? i : Printers()->Count() - 1;
    }
    return FPrinterIndex;
}

void TPrinter::SetPrinterIndex(int v)
{
    CheckPrinting(false);
    if (v < -1 || v >= Printers()->Count())
        throw EPrinter(QStringLiteral("Printer index out of range"));
    FPrinterIndex = v;
    // Setting -1 recomputes the default choice at once.
    if (v == -1)
        PrinterIndex();
    Refresh();
}

bool TPrinter::IsPdfPrinter() { return Printers()->Strings(PrinterIndex()) == PdfPrinterName(); }

// A file name set here is used by BeginDoc; an empty one there means DefaultOutputFileName.
void TPrinter::SetOutputFileName(const QString& v)
{
    CheckPrinting(false);
    FOutputFileName = v;
}

QString TPrinter::DefaultOutputFileName() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    if (!QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    return QDir(folder).filePath((FTitle.isEmpty() ? QStringLiteral("Document") : FTitle) + QStringLiteral(".pdf"));
}

// Only the device is real here; the port carries the PDF output file name, and driver and mode
// stay empty.
void TPrinter::GetPrinter(QString& device, QString& driver, QString& port, THandle& deviceMode)
{
    device = Printers()->Strings(PrinterIndex());
    driver.clear();
    port = IsPdfPrinter() ? FOutputFileName : QString();
    deviceMode = 0;
}

// Only the device name is looked at; a name not in Printers throws.
void TPrinter::SetPrinter(const QString& device, const QString&, const QString&, THandle)
{
    const int i = Printers()->IndexOf(device);
    if (i < 0)
        throw EPrinter(QStringLiteral("Printer selected is not valid"));
    SetPrinterIndex(i);
}

// The context, the QPrinter and the font list are dropped and made lazily again by Handle,
// Configure and Fonts for the new settings.
void TPrinter::Refresh()
{
    // The device context and fonts are made again for the newly chosen device.
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    DeleteDC(FDC);
    FDC = nullptr;
    FQt.reset();
    FFonts.reset();
}

// Collation is not offered for the PDF printer.
TPrinterCapabilities TPrinter::Capabilities()
{
    TPrinterCapabilities c;
    c.Include(pcCopies);
    c.Include(pcOrientation);
    if (!IsPdfPrinter())
        c.Include(pcCollation);
    return c;
}

TStrings* TPrinter::Fonts()
{
    if (!FFonts) {
        FFonts = std::make_unique<TStringList>();
        for (const QString& f : QFontDatabase::families())
            FFonts->Add(f);
    }
    return FFonts.get();
}

// Copies are at least 1 and reach an existing QPrinter directly, so no Refresh is needed.
void TPrinter::SetCopies(int v)
{
    CheckPrinting(false);
    FCopies = std::max(1, v);
    if (FQt)
        FQt->setCopyCount(FCopies);
}

void TPrinter::SetOrientation(TPrinterOrientation v)
{
    CheckPrinting(false);
    if (v == FOrientation)
        return;
    FOrientation = v;
    Refresh();
}

void TPrinter::SetPaperSizeMM(double width, double height)
{
    CheckPrinting(false);
    if (width <= 0 || height <= 0)
        throw EPrinter(QStringLiteral("Invalid paper size"));
    FPaperW = width;
    FPaperH = height;
    Refresh();
}

// Does nothing while FQt exists, so every setting that changes the page goes through Refresh
// first. The PDF printer has zero margins, making its paint rectangle the full page.
void TPrinter::Configure()
{
    if (FQt)
        return;
    FQt = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (IsPdfPrinter()) {
        FQt->setOutputFormat(QPrinter::PdfFormat);
        FQt->setResolution(kPdfResolution);
        FQt->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        FQt->setPrinterName(Printers()->Strings(PrinterIndex()));
    }
    FQt->setPageSize(QPageSize(QSizeF(FPaperW, FPaperH), QPageSize::Millimeter));
    FQt->setPageOrientation(FOrientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    FQt->setCopyCount(FCopies);
}

// HorzRes and VertRes are the printable area; the physical offsets are the margins between the
// full page and it, zero for the PDF printer.
TDeviceCaps TPrinter::Caps()
{
    Configure();
    TDeviceCaps c;
    c.Technology = DT_RASPRINTER;
    const int res = FQt->resolution();
    c.PixelsPerInchX = c.PixelsPerInchY = res;
    const QPageLayout layout = FQt->pageLayout();
    const QRect paint = layout.paintRectPixels(res), full = layout.fullRectPixels(res);
    c.HorzRes = paint.width();
    c.VertRes = paint.height();
    c.PhysicalWidth = full.width();
    c.PhysicalHeight = full.height();
    c.PhysicalOffsetX = paint.left() - full.left();
    c.PhysicalOffsetY = paint.top() - full.top();
    return c;
}

int TPrinter::PageWidth() { return GetDeviceCaps(Handle(), HORZRES); }
int TPrinter::PageHeight() { return GetDeviceCaps(Handle(), VERTRES); }

// Before BeginDoc this is a context without a painter, good for measuring; BeginDoc replaces it
// with one that draws.
HDC TPrinter::Handle()
{
    if (!FDC) {
        FDC = CreateDCForDevice(nullptr, Caps());
        SetDCMetricsDevice(FDC, FQt.get());
    }
    return FDC;
}

// The font's size is read at its old resolution and set again after PixelsPerInch changes, so its
// point size holds on the printer.
void TPrinter::SetCanvasHandle(HDC dc)
{
    TCanvas* c = Canvas();
    c->SetHandle(dc);
    if (!dc)
        return;
    // The font keeps its point size at the printer's resolution.
    TFont* f = c->Font();
    const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    if (f->PixelsPerInch != ppi) {
        const int size = f->GetSize();
        f->PixelsPerInch = ppi;
        f->SetSize(size);
    }
}

// Made on first use and bound to the current Handle.
TCanvas* TPrinter::Canvas()
{
    if (!FCanvas) {
        FCanvas = std::make_unique<TPrinterCanvas>(this);
        SetCanvasHandle(Handle());
    }
    return FCanvas.get();
}

// Throws unless the printing state is the one the caller needs: true inside BeginDoc and EndDoc,
// false outside.
void TPrinter::CheckPrinting(bool printing)
{
    if (FPrinting != printing)
        throw EPrinter(printing ? QStringLiteral("Printing not in progress") : QStringLiteral("Printing in progress"));
}

void TPrinter::BeginDoc()
{
    CheckPrinting(false);
    // Caps runs Configure, so FQt exists from here on.
    const TDeviceCaps caps = Caps();
    const bool pdf = IsPdfPrinter();
    QPaintDevice* device = FQt.get();
    if (pdf) {
        // The document goes to a file of its own beside the target and takes the target's name
        // only once it is whole, so a full disk or a stop never spoils an earlier file.
        FWritingFile = FOutputFileName.isEmpty() ? DefaultOutputFileName() : FOutputFileName;
        FPdfFile = std::make_unique<QSaveFile>(FWritingFile);
        if (!FPdfFile->open(QIODevice::WriteOnly)) {
            FPdfFile.reset();
            throw EPrinter(QStringLiteral("Не удаётся создать файл \"%1\".").arg(QDir::toNativeSeparators(FWritingFile)));
        }
        // The writer takes the page layout and resolution of FQt, so Caps measured before still
        // hold for the PDF.
        FPdf = std::make_unique<QPdfWriter>(FPdfFile.get());
        FPdf->setResolution(FQt->resolution());
        FPdf->setPageLayout(FQt->pageLayout());
        FPdf->setTitle(FTitle);
        device = FPdf.get();
    }
    FQt->setDocName(FTitle);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device)) {
        // Closing the unopened device discards the temporary file without touching the target.
        CloseDevice();
        throw EPrinter(pdf ? QStringLiteral("Не удаётся создать файл \"%1\".").arg(QDir::toNativeSeparators(FWritingFile))
                           : QStringLiteral("Принтер \"%1\" недоступен.").arg(Printers()->Strings(PrinterIndex())));
    }
    // The printer owns the painter only once it has begun.
    FPainter = painter.release();
    if (FCanvas)
        FCanvas->SetHandle(nullptr);
    DeleteDC(FDC);
    // The measuring context is replaced by one that draws through the painter, keeping the same
    // caps.
    FDC = CreateDCForDevice(FPainter, caps);
    SetDCMetricsDevice(FDC, device);
    SetCanvasHandle(FDC);
    FPrinting = true;
    FAborted = false;
    FPageNumber = 1;
}

void TPrinter::NewPage()
{
    CheckPrinting(true);
    // A new page on whichever device the painter draws on: the PDF writer or the system printer.
    if (!(FPdf ? FPdf->newPage() : FQt->newPage()))
        throw EPrinter(QStringLiteral("Printer error: a page could not be started"));
    ++FPageNumber;
    // The canvas selects its objects again on the new page.
    SetCanvasHandle(nullptr);
    SetCanvasHandle(FDC);
}

void TPrinter::CloseDevice()
{
    // The writer goes before its file; a file not committed takes its temporary copy with it.
    FPdf.reset();
    FPdfFile.reset();
}

void TPrinter::EndDoc()
{
    CheckPrinting(true);
    // The context goes before the painter ends; the state is reset before any throw below, so a
    // failed job still leaves the printer idle.
    FCanvas->SetHandle(nullptr);
    DeleteDC(FDC);
    FDC = nullptr;
    const bool ok = FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    FPrinting = false;
    FPageNumber = 0;
    // The device is closed on every path out, the throws included.
    auto close = Finally([this] { CloseDevice(); });
    if (FPdfFile) {
        // A write that failed on the way (a full disk) fails the commit: the earlier file stays.
        // The commit forgets a failure of its own last flush, so the flush comes first.
        const bool existed = QFileInfo::exists(FWritingFile);
        if (!ok || !FPdfFile->flush() || !FPdfFile->commit())
            throw EPrinter((existed ? QStringLiteral("Не удалось записать файл \"%1\": на диске нет места или запись "
                                                     "запрещена. Прежний файл не изменён.")
                                    : QStringLiteral("Не удалось записать файл \"%1\": на диске нет места или запись "
                                                     "запрещена."))
                               .arg(QDir::toNativeSeparators(FWritingFile)));
        return;
    }
    if (!ok)
        throw EPrinter(QStringLiteral("Printer error: the document could not be finished"));
}

void TPrinter::Abort()
{
    CheckPrinting(true);
    FCanvas->SetHandle(nullptr);
    DeleteDC(FDC);
    FDC = nullptr;
    // The PDF printer has nothing to abort; its file is dropped uncommitted by CloseDevice.
    if (!FPdf)
        FQt->abort();
    FPainter->end();
    delete FPainter;
    FPainter = nullptr;
    CloseDevice();
    FPrinting = false;
    FAborted = true;
    FPageNumber = 0;
}

namespace {
// Owns the printer that Printer makes when no other is current.
std::unique_ptr<TPrinter> gDefaultPrinter;
// The current printer; null means the default one.
TPrinter* gPrinter = nullptr;
}

// A printer made current and freed by its owner leaves the default one current; the default
// one freed by a caller is made again when next asked for.
void TPrinter::PrinterFreed(TPrinter* printer)
{
    if (gPrinter == printer)
        gPrinter = nullptr;
    if (gDefaultPrinter.get() == printer)
        (void)gDefaultPrinter.release();
}

// Makes the default printer on first need and after it was freed.
TPrinter* Printer()
{
    if (!gPrinter) {
        if (!gDefaultPrinter)
            gDefaultPrinter = std::make_unique<TPrinter>();
        gPrinter = gDefaultPrinter.get();
    }
    return gPrinter;
}

// Returns the previous current printer, making the default one if none was set; null makes the
// next Printer call return the default.
TPrinter* SetPrinter(TPrinter* printer)
{
    TPrinter* old = Printer();
    gPrinter = printer;
    return old;
}
