// A virtual printer of a chosen resolution that keeps its first page and can hand every text
// its pages draw to a recorder: what a print draws, without a printer or a PDF reader.
#pragma once

#include "components/output/PrntsEh.h"
#include "platform/vcl/Metafiles.h"
#include "platform/winapi/Devices.h"
#include "platform/winapi/WinGdi.h"

#include <cmath>
#include <functional>
#include <memory>

// A printer of the given resolution with an A4 sheet and no margins of its own; it keeps
// the first page's recording.
class TResolutionPrinter : public TVirtualPrinter {
public:
    explicit TResolutionPrinter(int Ppi) : FPpi(Ppi)
    {
        TDeviceCaps c;
        c.Technology = DT_RASPRINTER;
        c.PixelsPerInchX = c.PixelsPerInchY = Ppi;
        c.HorzRes = c.PhysicalWidth = int(std::lround(210 / 25.4 * Ppi));
        c.VertRes = c.PhysicalHeight = int(std::lround(297 / 25.4 * Ppi));
        FDC = CreateDCForDevice(nullptr, c);
    }
    ~TResolutionPrinter() override { DeleteDC(FDC); }
    TMetafile FirstPage;
    int Pages = 0;
    // Given every text the pages draw, with its rectangle: "DrawText(text;left,top,right,bottom;$flags)".
    std::function<void(const QString&)> Recorder;

    TCanvas* GetCanvas() override { return FCanvas.get(); }
    HDC GetHandle() override { return FDC; }
    int GetPageWidth() override { return GetDeviceCaps(FDC, HORZRES); }
    int GetPageHeight() override { return GetDeviceCaps(FDC, VERTRES); }
    int GetFullPageWidth() override { return GetPageWidth(); }
    int GetFullPageHeight() override { return GetPageHeight(); }
    int GetPixelsPerInchX() override { return FPpi; }
    int GetPixelsPerInchY() override { return FPpi; }
    int GetPageNumber() override { return Pages; }
    bool GetPrinting() override { return FPrinting; }
    bool GetAborted() override { return false; }
    void SetTitle(const QString&) override {}
    void BeginDoc() override
    {
        FPrinting = true;
        Pages = 0;
        NewPage();
    }
    void NewPage() override
    {
        FCanvas.reset();
        FPage = std::make_unique<TMetafile>();
        FCanvas = std::make_unique<TMetafileCanvas>(Pages == 0 ? &FirstPage : FPage.get(), FDC);
        if (Recorder)
            SetDCRecorder(FCanvas->Handle(), Recorder);
        // Fonts keep their point size at the printer's resolution, as on every printer.
        TFont* f = FCanvas->Font();
        const int size = f->GetSize();
        f->PixelsPerInch = FPpi;
        f->SetSize(size);
        ++Pages;
    }
    void EndDoc() override
    {
        FCanvas.reset();
        FPrinting = false;
    }

private:
    int FPpi;
    HDC FDC = nullptr;
    std::unique_ptr<TMetafile> FPage;
    std::unique_ptr<TMetafileCanvas> FCanvas;
    bool FPrinting = false;
};
