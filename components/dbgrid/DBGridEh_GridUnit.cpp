// The data grid unit's start-up and close-down: the default center, the indicator and
// sort-marker images, the sort index font and the keys and constants of keyboard search.
#include "DBGridEh.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/winapi/WinUser.h"

#include <memory>

// These shortcuts stay zero until DBGridEhUnitStartUp assigns them; there the in-place search key
// and the find dialog key both get Ctrl+F.
TShortCut DBGridEhInplaceSearchKey = 0;
TShortCut DBGridEhInplaceSearchNextKey = 0;
TShortCut DBGridEhInplaceSearchPriorKey = 0;
TShortCut DBGridEhSetValueFromPrevRecordKey = 0;
TShortCut DBGridEhFindDialogKey = 0;
TShortCut DBGridEhInTitleFilterKey = 0;
int DBGridEhInplaceSearchTimeInterval = 1500;
TColor DBGridEhInplaceSearchColor = TColor(0x00FFFF);
TColor DBGridEhInplaceSearchTextColor = TColor(0);
int DBGridEhSearchPanelSearchTimeLimit = 500;

static void InitDBGridEhResource() { Q_INIT_RESOURCE(DBGridEh); }

namespace {

// Unit-wide singletons: the center is made by start-up and the images and font on first use.
// DBGridEhUnitCloseDown deletes all four and nulls each one, so a second call deletes nothing.
TDBGridEhCenter* gDefaultCenter = nullptr;
TImageList* gIndicators = nullptr;
TImageList* gSortMarkerImages = nullptr;
TFont* gSortMarkerFont = nullptr;
// MakeImages sets this flag before it builds anything, so the lists are built at most once.
bool gImagesMade = false;

// The caller owns the returned bitmap. A resource that fails to load raises EOutOfResources
// instead of yielding an empty image.
std::unique_ptr<TBitmap> LoadGridBitmap(const QString& Name)
{
    auto bmp = std::make_unique<TBitmap>();
    if (!bmp->LoadFromResourceName(HInstance, Name))
        throw EOutOfResources(QStringLiteral("Cannot load bitmap resource %1").arg(Name));
    return bmp;
}

void AddGridBitmap(TImageList* List, const QString& Name, TColor MaskColor)
{
    auto bmp = LoadGridBitmap(Name);
    List->AddMasked(bmp.get(), MaskColor);
}

// The white arrow again, on the found-text colour: its transparent (teal) background becomes
// that colour.
void AddArrowOnSearchColor(TImageList* List)
{
    auto bmp = LoadGridBitmap(QStringLiteral("DBGARROWEHW"));
    TCanvas* canvas = bmp->Canvas();
    // Each pixel is compared after ColorToRGB, so a system colour stored in the bitmap is compared
    // by its RGB value.
    for (int y = 0; y < bmp->Height(); ++y)
        for (int x = 0; x < bmp->Width(); ++x)
            if (ColorToRGB(canvas->Pixels(x, y)) == 0x808000)
                canvas->SetPixels(x, y, DBGridEhInplaceSearchColor);
    // The indicator list holds five bitmaps plus the white arrow at indices 0 to 5, so this copy
    // belongs at 6. An earlier copy is deleted first so it stays at 6 when the list is rebuilt.
    if (List->Count() > 6)
        List->Delete(6);
    List->AddMasked(bmp.get(), TColor(0x808000));
}

// The image lists need the application's windowing; they are made on first use.
void MakeImages()
{
    if (gImagesMade)
        return;
    gImagesMade = true;
    // This bitmap only sizes the list; every image added afterwards takes that size.
    auto first = LoadGridBitmap(QStringLiteral("DBGARROWEH"));
    gIndicators = Create<TImageList>(nullptr);
    gIndicators->SetSize(first->Width(), first->Height());
    for (const char* name : {"DBGARROWEH", "DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH", "DBMULTIARROWEH"})
        AddGridBitmap(gIndicators, QString::fromLatin1(name), TColor(0xFFFFFF));
    AddGridBitmap(gIndicators, QStringLiteral("DBGARROWEHW"), TColor(0x808000));
    AddArrowOnSearchColor(gIndicators);

    auto down = LoadGridBitmap(QStringLiteral("DBSMDOWNEH"));
    gSortMarkerImages = Create<TImageList>(nullptr);
    gSortMarkerImages->SetSize(down->Width(), down->Height());
    AddGridBitmap(gSortMarkerImages, QStringLiteral("DBSMDOWNEH"), TColor(0xFF00FF));
    AddGridBitmap(gSortMarkerImages, QStringLiteral("DBSMUPEH"), TColor(0xFF00FF));
    AddGridBitmap(gSortMarkerImages, QStringLiteral("DROPDOWNEH"), TColor(0xFFFFFF));
    AddGridBitmap(gSortMarkerImages, QStringLiteral("DBSMDOWNEH_1"), TColor(0xFF00FF));
    AddGridBitmap(gSortMarkerImages, QStringLiteral("DBSMUPEH_1"), TColor(0xFF00FF));

    gSortMarkerFont = new TFont();
    gSortMarkerFont->SetName(QStringLiteral("Arial"));
    // A negative font height gives the character height in pixels. For example, a sort marker 9
    // pixels tall gives -8, so the index digit fits one pixel inside the marker.
    gSortMarkerFont->SetHeight(-(down->Height() - 1));
    // The images, font and center are freed through close-down when the application goes.
    FreeWhenApplicationGoesEh([] { DBGridEhUnitCloseDown(); });
}

}  // namespace

TDBGridEhEditActionProcs DBGridEhEditActions{};

TDBGridEhCenter* DBGridEhDefaultCenter()
{
    // Start-up runs before the center is read, so the first caller gets a created center rather
    // than null.
    DBGridEhUnitStartUp();
    return gDefaultCenter;
}

TCustomImageList* DBGridEhIndicators()
{
    MakeImages();
    return gIndicators;
}

TCustomImageList* DBGridEhSortMarkerImages()
{
    MakeImages();
    return gSortMarkerImages;
}

TFont* DBGridEhSortMarkerFont()
{
    MakeImages();
    return gSortMarkerFont;
}

void DBGridEhUnitStartUp()
{
    // A function-local static initialiser runs its lambda once, even when several threads call
    // start-up.
    static const bool done = [] {
        InitDBGridEhResource();
        RegisterColumnPropertyInterceptors();
        RegisterClasses<TRowDetailPanelControlEh>();
        gDefaultCenter = new TDBGridEhCenter();
        DBGridEhInplaceSearchKey = TShortCut(scCtrl | 'F');
        DBGridEhInplaceSearchNextKey = TShortCut(int(scCtrl) | VK_RETURN);
        DBGridEhInplaceSearchPriorKey = TShortCut(int(scCtrl) | int(scShift) | VK_RETURN);
        DBGridEhSetValueFromPrevRecordKey = TShortCut(scCtrl | 222);
        DBGridEhFindDialogKey = TShortCut(scCtrl | 'F');
        DBGridEhInTitleFilterKey = TShortCut(scCtrl | 'T');
        return true;
    }();
    (void)done;
}

void DBGridEhUnitCloseDown()
{
    delete gIndicators;
    gIndicators = nullptr;
    delete gSortMarkerImages;
    gSortMarkerImages = nullptr;
    delete gSortMarkerFont;
    gSortMarkerFont = nullptr;
    delete gDefaultCenter;
    gDefaultCenter = nullptr;
}
