// The data-aware image control: its picture and the blob field, bad data, the clipboard,
// placement, zoom and pan, the popup menu, the edit button and the picture editor.
#include "components/editors/PictureEditFormsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/vcl/StdCtrls.h"
#include "support/AppEnvironment.h"
#include "support/DialogScript.h"
#include "platform/rtl/Filer.h"

#include <QBuffer>
#include <climits>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Serialises img in the named Qt format into an in-memory byte array. The QBuffer writes straight
// into bytes, so the result is the exact content a blob or a file would hold.
QByteArray Encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// RGB32 carries no alpha, so every pixel is exactly c and compares cleanly with rendered output.
QImage Solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The box of pixels that are not the background colour.
QRect Ink(const QImage& img, QRgb background)
{
    // Starts as a null rect. Uniting a null rect with a 1×1 box yields that box, so the first
    // differing pixel seeds the result, and an all-background image returns QRect(), which the
    // tests compare against. Only the colour bits are compared, not alpha. Example: a 20×10
    // picture centred in a 100×100 white render gives QRect(40, 45, 20, 10).
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Each test gets a two-record table with an integer Id and a blob Photo, a data source, and a
// borderless white image control bound to Photo. Every component is created with the form as its
// owner, and the fixture holds the form.
class ImageControlTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TMemTableEh* table = nullptr;
    TDataSource* source = nullptr;
    TDBImageEh* image = nullptr;
    // The first record's blob. Tests compare field bytes with it to tell whether the control wrote
    // anything back.
    QByteArray png = Encode(Solid(20, 10, Qt::red), "PNG");

    void SetUp() override
    {
        // Record 1 gets png and record 2 stays null. The image is bound last, with record 1
        // current, so it shows png from the start.
        table = Create<TMemTableEh>(form.get());
        table->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        table->FieldDefs()->Add(QStringLiteral("Photo"), ftBlob);
        table->CreateDataSet();
        table->AppendRecord({Variant(1), Variant::Null()});
        table->AppendRecord({Variant(2), Variant::Null()});
        table->First();
        // First() makes record 1 current, so SetBlob writes into it.
        SetBlob(png);
        source = Create<TDataSource>(form.get());
        source->SetDataSet(table);
        form->SetBounds(0, 0, 300, 300);
        image = Create<TDBImageEh>(form.get());
        image->SetName(QStringLiteral("PhotoImage"));
        image->SetParent(form.get());
        // With no border and a white background, the client area equals the bounds and every
        // undrawn pixel is white. Ink's background argument and the expected rectangles, given in
        // control coordinates, both assume this.
        image->SetBorderStyle(bsNone);
        image->SetColor(clWhite);
        image->SetDataSource(source);
        image->SetDataField(QStringLiteral("Photo"));
    }

    // The static_cast relies on Photo having been defined as ftBlob in SetUp.
    TBlobField* Photo() const { return static_cast<TBlobField*>(table->FieldByName(QStringLiteral("Photo"))); }

    // Edit and Post round the write and leave the table in dsBrowse, so tests can spot the
    // control's own edits by the state.
    void SetBlob(const QByteArray& bytes)
    {
        table->Edit();
        Photo()->SetAsBytes(bytes);
        table->Post();
    }

    // Paints the control into a bitmap of its own size; the conversion gives Ink the same pixel
    // format that Solid uses.
    QImage Render()
    {
        TBitmap bmp(image->Width(), image->Height());
        image->PaintTo(bmp.Canvas(), 0, 0);
        return bmp.Image().convertToFormat(QImage::Format_RGB32);
    }

    // Top-level captions in menu order, with separators as "-". The list shows which items the
    // control offers for the current read-only and picture state.
    QStringList MenuCaptions()
    {
        QStringList out;
        TMenuItem* root = image->GetPopupMenu()->Items();
        for (int i = 0; i < root->Count(); ++i)
            out << root->Items(i)->Caption;
        return out;
    }
};

}  // namespace

TEST_F(ImageControlTest, ShowsTheFieldsPictureAndWritesChangesBack)
{
    // Binding in SetUp already loaded record 1's PNG into the control.
    ASSERT_TRUE(image->PictureLoaded());
    EXPECT_TRUE(dynamic_cast<TPngImage*>(image->Picture()->Graphic()));
    EXPECT_EQ(image->Picture()->Width(), 20);
    EXPECT_EQ(table->State(), dsBrowse);   // loading is no change

    // A picture stored with its class name loads as well.
    TPicture stored;
    stored.SetGraphic(image->Picture()->Graphic());
    // Record 2 has a null Photo until the assignment below.
    table->Next();
    table->Edit();
    // Assigning a TPicture stores its class name, with a one-byte length before it, ahead of the
    // PNG bytes. The control follows the posted change and decodes this form as well.
    Photo()->Assign(&stored);
    table->Post();
    EXPECT_EQ(Photo()->AsBytes(), QByteArray("\x09TPngImage") + png);
    EXPECT_TRUE(dynamic_cast<TPngImage*>(image->Picture()->Graphic()));
    EXPECT_EQ(image->Picture()->Height(), 10);

    // Deleting through the menu edits the record; posting writes the empty picture.
    image->MenuItemDelete(nullptr);
    EXPECT_EQ(table->State(), dsEdit);
    EXPECT_FALSE(image->Picture()->HasImage());
    table->Post();
    EXPECT_TRUE(Photo()->IsNull());
    // Back on record 1, whose blob the edits on record 2 must not have touched.
    table->First();
    EXPECT_EQ(Photo()->AsBytes(), png);   // the other record kept its own
}

TEST_F(ImageControlTest, LoadAndSaveGoThroughTheFileDialogs)
{
    QTemporaryDir dir;
    const QString jpg = dir.filePath("in.jpg");
    Solid(8, 8, Qt::blue).save(jpg, "JPG");
    // The script answers the next file dialogs in order. ThenFiles picks files, Then takes a
    // callback or a fixed result, and Calls records what each dialog was shown with.
    testsupport::TDialogScript script;
    script.ThenFiles({jpg});
    image->MenuItemLoad(nullptr);
    ASSERT_EQ(script.Calls.size(), 1u);
    EXPECT_EQ(script.Calls[0].Caption, QStringLiteral("Load Picture"));
    // Loading a file edits the record; nothing reaches the stored field until the Post.
    EXPECT_EQ(table->State(), dsEdit);
    table->Post();
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(Photo()->AsBytes(), f.readAll());   // the file's own data, not re-encoded
    EXPECT_TRUE(dynamic_cast<TJPEGImage*>(image->Picture()->Graphic()));

    const QString out = dir.filePath("out");
    // The save dialog's default extension and filter follow the picture now held, a JPEG after the
    // load above. The callback picks the file name and confirms.
    script.Then([&](TDialogCall& c) {
        EXPECT_EQ(c.Caption, QStringLiteral("Save Picture As"));
        EXPECT_EQ(c.DefaultExt, QStringLiteral("jpg"));
        EXPECT_TRUE(c.Filter.startsWith(QStringLiteral("All (*.jpg;*.jpeg)")));
        c.Files = QStringList{out + QStringLiteral(".jpg")};
        return IDOK;
    });
    image->MenuItemSave(nullptr);
    // Reading the file back at 8×8 shows the picture was written under the chosen name.
    EXPECT_EQ(QImage(out + QStringLiteral(".jpg")).size(), QSize(8, 8));

    // A cancelled load changes nothing.
    script.Then(IDCANCEL);
    // The Post above left the table in dsBrowse, so staying there shows that the cancelled load
    // started no edit.
    image->MenuItemLoad(nullptr);
    EXPECT_EQ(table->State(), dsBrowse);

    // A file that is no picture is refused with a clear error; picture and field stay.
    const QByteArray before = Photo()->AsBytes();
    const QString bad = dir.filePath("bad.png");
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write("not a picture");
    badFile.close();
    script.ThenFiles({bad});
    // Decoding the text fails with EInvalidGraphic, and the control keeps the 8×8 JPEG it showed.
    EXPECT_THROW(image->MenuItemLoad(nullptr), EInvalidGraphic);
    EXPECT_EQ(image->Picture()->Width(), 8);
    // Cancel drops any edit left open, so the comparison reads the stored record.
    table->Cancel();
    EXPECT_EQ(Photo()->AsBytes(), before);
}

TEST_F(ImageControlTest, BadBlobsGiveAnEmptyPictureAndLeaveTheFieldAlone)
{
    const QByteArray jpg = Encode(Solid(30, 30, Qt::green), "JPG");
    struct Case {
        const char* Name;
        QByteArray Data;
    };
    // Each case is written straight into the field with SetBlob. The "header then garbage" literal
    // contains zero bytes, so its length of 12 is passed explicitly; the pointer-only constructor
    // would stop at the first zero. The plain-text case appends a trailing zero byte to its text.
    const Case cases[] = {
        {"plain text", QByteArray("Счёт-фактура №12").append('\0')},
        {"PNG cut short", png.left(png.size() / 2)},
        {"JPEG cut short", jpg.left(jpg.size() - 40)},
        {"class name then garbage", QByteArray("\x09TPngImage") + QByteArray(30, 'x')},
        {"class name only", QByteArray("\x07TBitmap")},
        {"header then garbage", QByteArray("\x01\x00\x00\x01\x04\x00\x00\x00zzzz", 12)},
        {"BMP signature only", QByteArray("BM")},
    };
    // Stretch fills the whole 50×40 area with any picture that does decode, so a wrongly decoded
    // blob cannot hide from Ink.
    image->SetPicturePlacement(ipStretchEh);
    image->SetBounds(0, 0, 50, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetBlob(c.Data);
        // Counts as loaded even though nothing decoded: the load ran and produced an empty picture
        // instead of raising.
        EXPECT_TRUE(image->PictureLoaded());
        EXPECT_FALSE(image->Picture()->HasImage());
        EXPECT_EQ(Ink(Render(), qRgb(255, 255, 255)), QRect());
        EXPECT_EQ(table->State(), dsBrowse);
        EXPECT_EQ(Photo()->AsBytes(), c.Data);
        // Leaving or re-reading the record does not write the empty picture back.
        image->DataLink()->UpdateRecord();
        EXPECT_EQ(Photo()->AsBytes(), c.Data);
    }
}

TEST_F(ImageControlTest, PlacementsDrawWhereTheyShould)
{
    // The area is 100×100 and the picture 20×10. Centred gives (100−20)/2 = 40 and (100−10)/2 =
    // 45. Fit scales by min(100/20, 100/10) = 5 to 100×50, placed at top (100−50)/2 = 25.
    image->SetBounds(0, 0, 100, 100);
    struct Case {
        TImagePlacementEh Placement;
        int Zoom;
        QRect Expected;
    };
    // At zoom 200 the centred box 40,45–60,55 has its right and bottom doubled to 120,110, an
    // 80×65 box. The 2:1 picture fitted in it is 80×40, starting at 45 + (65−40)/2 = 57. The
    // 100-pixel client clips its width to 60, giving QRect(40, 57, 60, 40).
    const Case cases[] = {
        {ipCenterCenterEh, 100, QRect(40, 45, 20, 10)},
        {ipReduceFitEh, 100, QRect(40, 45, 20, 10)},   // small pictures are not enlarged
        {ipStretchEh, 100, QRect(0, 0, 100, 100)},
        {ipFitEh, 100, QRect(0, 25, 100, 50)},          // proportional
        {ipTopLeftEh, 100, QRect(0, 0, 20, 10)},
        // Right and bottom of the centred box doubled from the origin, the picture fitted in.
        {ipReduceFitEh, 200, QRect(40, 57, 60, 40)},
        {ipStretchEh, 0, QRect()},                          // zoomed to nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.Placement) << " at " << c.Zoom);
        image->SetPicturePlacement(c.Placement);
        image->SetZoom(c.Zoom);
        EXPECT_EQ(Ink(Render(), qRgb(255, 255, 255)), c.Expected);
    }
    // An empty client area draws nothing and divides by nothing.
    image->SetZoom(100);
    image->SetBounds(0, 0, 0, 0);
    TBitmap bmp(10, 10);
    image->PaintTo(bmp.Canvas(), 0, 0);
}

TEST_F(ImageControlTest, WheelZoomsInStepsAndDragPans)
{
    // ScaleRect keeps left and top and multiplies right and bottom by the percentage. 30×150/100 =
    // 45, and 41×150/100 = 61.5, which truncates to 61.
    EXPECT_EQ(image->ScaleRect(TRect(10, 20, 30, 41), 150), TRect(10, 20, 45, 61));
    // A deep zoom of a large rectangle stays in range instead of wrapping around.
    EXPECT_EQ(image->ScaleRect(TRect(0, 0, 3000000, -3000000), 100000), TRect(0, 0, INT_MAX, INT_MIN));
    // One wheel notch up, a delta of 120 in the high word, takes the zoom from 100 to 110 and
    // marks it temporary.
    image->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(5, 5));
    EXPECT_EQ(image->Zoom(), 110);
    EXPECT_TRUE(image->ZoomIsTemporary());
    // uint16_t(-120) is 0xFF88, which the high word reads back as −120, one notch down. Fifteen
    // notches reach the floor of 0 and stay there, and so does an explicit −5.
    for (int i = 0; i < 15; ++i)
        image->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), MAKELPARAM(5, 5));
    EXPECT_EQ(image->Zoom(), 0);
    image->SetZoom(-5);
    EXPECT_EQ(image->Zoom(), 0);

    // Pressing at (10,10) and moving to (25,4) with the button held shifts the picture by (15,
    // −6).
    image->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    image->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 4));
    EXPECT_EQ(image->ImagePos(), TPoint(15, -6));
    image->Perform(WM_LBUTTONUP, 0, MAKELPARAM(25, 4));
    image->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    EXPECT_EQ(image->ImagePos(), TPoint(15, -6));   // no button, no pan

    // "Default Pos (Enter)" brings both back.
    TMenuItem* root = image->GetPopupMenu()->Items();
    // The last item is "Default Pos (Enter)", as the caption lists in the clipboard test show.
    root->Items(root->Count() - 1)->Click();
    EXPECT_EQ(image->Zoom(), 100);
    EXPECT_EQ(image->ImagePos(), TPoint(0, 0));
}

TEST_F(ImageControlTest, ClipboardCutCopyPasteAndReadOnly)
{
    Clipboard()->Clear();
    // Ctrl+Insert copies. The clipboard was cleared first, so the bitmap format can only come from
    // this copy.
    image->HandleKeyPress(VK_INSERT, QChar(), TShiftState{ssCtrl});
    ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
    TBitmap copied;
    copied.Assign(Clipboard());
    EXPECT_EQ(copied.Width(), 20);

    // Read-only: the keys and messages that would change the picture do nothing.
    image->SetReadOnly(true);
    // QChar(24) and QChar(22) are the characters that Ctrl+X and Ctrl+V produce. Shift+Insert
    // pastes and WM_CUT cuts. In read-only mode none of these empties the picture or edits the
    // record.
    image->HandleKeyPress('X', QChar(24), TShiftState{ssCtrl});
    image->Perform(WM_CUT);
    image->HandleKeyPress(VK_INSERT, QChar(), TShiftState{ssShift});
    EXPECT_TRUE(image->Picture()->HasImage());
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(MenuCaptions(), (QStringList{"Copy", "-", "Save...", "-", "Default Pos (Enter)"}));

    image->SetReadOnly(false);
    EXPECT_EQ(MenuCaptions(),
              (QStringList{"Cut", "Copy", "Paste", "Delete", "-", "Load...", "Save...", "-", "Default Pos (Enter)"}));
    image->HandleKeyPress('X', QChar(24), TShiftState{ssCtrl});
    EXPECT_FALSE(image->Picture()->HasImage());
    EXPECT_EQ(table->State(), dsEdit);
    table->Post();
    EXPECT_TRUE(Photo()->IsNull());
    // With no picture left, "Save..." drops out of the menu, while the editing items remain.
    EXPECT_EQ(MenuCaptions(), (QStringList{"Cut", "Copy", "Paste", "Delete", "-", "Load...", "-", "Default Pos (Enter)"}));

    // The bitmap copied at the start is put back, so the paste does not depend on what the cut
    // left on the clipboard.
    Clipboard()->Assign(&copied);
    image->HandleKeyPress('V', QChar(22), TShiftState{ssCtrl});
    EXPECT_EQ(image->Picture()->Width(), 20);
    table->Post();
    // A pasted bitmap is stored as BMP data, whose files begin with "BM".
    EXPECT_EQ(Photo()->AsBytes().left(2), QByteArray("BM"));
    // Moving away and back makes the control reload from the field, so the width of 20 here comes
    // from the stored bytes.
    table->Next();
    table->First();
    EXPECT_EQ(image->Picture()->Width(), 20);
}

TEST_F(ImageControlTest, WithoutAutoDisplayTheNameShowsUntilEnter)
{
    image->SetAutoDisplay(false);
    // Moving away and back re-reads the record; with AutoDisplay off, the picture is left
    // unloaded.
    table->Next();
    table->First();
    EXPECT_FALSE(image->PictureLoaded());
    image->SetBounds(0, 0, 120, 40);
    const QRect text = Ink(Render(), qRgb(255, 255, 255));
    EXPECT_FALSE(text.isEmpty());
    // The control is 120 wide, so centred text has its middle near x = 60. The 3 pixels allow for
    // glyph metrics.
    EXPECT_NEAR(text.center().x(), 60, 3);   // "(Photo)" centred
    // Enter loads the field's picture on demand.
    image->HandleKeyPress(VK_RETURN, QChar(13), TShiftState{});
    EXPECT_TRUE(image->PictureLoaded());
    EXPECT_EQ(image->Picture()->Width(), 20);
}

// While the name shows in place of the field's picture, a picture pasted, or a delete from the
// menu, is still the user's change and reaches the field when the record is posted.
TEST_F(ImageControlTest, WithoutAutoDisplayAChangeOverTheNameReachesTheField)
{
    image->SetAutoDisplay(false);
    table->Next();
    table->First();
    ASSERT_FALSE(image->PictureLoaded());
    TBitmap blue;
    blue.SetImage(Solid(3, 3, Qt::blue));
    Clipboard()->Assign(&blue);
    // Pasting over the shown name puts the table in dsEdit, although the field's own picture was
    // never loaded.
    image->HandleKeyPress('V', QChar(22), TShiftState{ssCtrl});
    ASSERT_EQ(table->State(), dsEdit);
    EXPECT_EQ(image->Picture()->Width(), 3);
    table->Post();
    EXPECT_EQ(Photo()->AsBytes().left(2), QByteArray("BM"));

    table->Next();
    // Record 2 gets png while the control, with AutoDisplay off, leaves it unloaded.
    SetBlob(png);
    ASSERT_FALSE(image->PictureLoaded());
    // The delete counts as a change even though nothing was loaded, and it posts as a null field.
    image->MenuItemDelete(nullptr);
    ASSERT_EQ(table->State(), dsEdit);
    table->Post();
    EXPECT_TRUE(Photo()->IsNull());
}

namespace {
// Counts calls of PaintItBlue for the whole test program. Only the ellipsis test installs it, and
// that test checks the count after its first click.
int editorCalls = 0;
// Fits the editor hook's signature. It replaces the picture with a 3×3 blue bitmap and returns
// true, which the control takes as an accepted edit.
bool PaintItBlue(TPicture* Picture)
{
    ++editorCalls;
    TBitmap b;
    b.SetImage(Solid(3, 3, Qt::blue));
    Picture->Assign(&b);
    return true;
}
}

TEST_F(ImageControlTest, EllipsisButtonEditsThePictureThroughTheHook)
{
    // The hook is global. Saving it and putting it back keeps the default editor for the
    // PictureEditor tests, which call EditPictureHook directly.
    const TEditPictureProcEh saved = EditPictureHook;
    EditPictureHook = PaintItBlue;
    image->EditButton()->SetStyle(ebsEllipsisEh);
    image->EditButton()->SetVisible(true);
    // After the style and visibility change, creating the handle and refreshing the button state
    // let DefaultAction report true. The ASSERT checks this before the click.
    image->HandleNeeded();
    image->UpdateEditButtonState();
    ASSERT_TRUE(image->EditButton()->DefaultAction());
    image->EditButtonClick(image->EditButtonControl());
    EditPictureHook = saved;
    EXPECT_EQ(editorCalls, 1);
    EXPECT_EQ(image->Picture()->Width(), 3);
    // The hook assigned a TBitmap, so the edit posts as BMP data.
    table->Post();
    EXPECT_EQ(Photo()->AsBytes().left(2), QByteArray("BM"));

    // Read-only: the editor may run, the field stays.
    const QByteArray before = Photo()->AsBytes();
    // Read-only does not stop the hook from being called, but its result must neither reach the
    // field nor start an edit.
    image->SetReadOnly(true);
    EditPictureHook = PaintItBlue;
    image->EditButtonClick(image->EditButtonControl());
    EditPictureHook = saved;
    EXPECT_EQ(Photo()->AsBytes(), before);
    EXPECT_EQ(table->State(), dsBrowse);
}

TEST(PictureEditor, CancelKeepsThePictureAndOkTakesTheEdit)
{
    TPicture pic;
    TBitmap b;
    b.SetImage(Solid(6, 4, Qt::red));
    pic.Assign(&b);
    testsupport::TDialogScript script;
    // c.Form is the modal dialog the hook shows. The callback acts on it and returns the modal
    // result.
    script.Then([](TDialogCall& c) {
        auto* dlg = static_cast<TPictureEditorDialog*>(c.Form);
        EXPECT_EQ(dlg->Image->Picture()->Width(), 6);
        // The picture is cleared inside the dialog, then the dialog is cancelled, so the hook
        // returns false and pic keeps its 6×4 bitmap.
        dlg->ClearClick(nullptr);
        return mrCancel;
    });
    EXPECT_FALSE(EditPictureHook(&pic));
    EXPECT_EQ(pic.Width(), 6);

    script.Then([](TDialogCall& c) {
        auto* dlg = static_cast<TPictureEditorDialog*>(c.Form);
        EXPECT_EQ(c.Caption, QStringLiteral("Picture Editor"));
        EXPECT_TRUE(dlg->Save->Enabled());
        // Zoom in takes 100 to 110 and Reset brings it back. Clearing disables Save and Clear, and
        // OK hands the empty picture back to pic.
        dlg->bZoomInClick(nullptr);
        EXPECT_EQ(dlg->Image->Zoom(), 110);
        dlg->bResetClick(nullptr);
        EXPECT_EQ(dlg->Image->Zoom(), 100);
        dlg->ClearClick(nullptr);
        EXPECT_FALSE(dlg->Save->Enabled());
        EXPECT_FALSE(dlg->Clear->Enabled());
        return mrOk;
    });
    EXPECT_TRUE(EditPictureHook(&pic));
    EXPECT_FALSE(pic.HasImage());

    // The shared dialog belongs to the application; free it while the window system is there.
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
        if (dynamic_cast<TPictureEditorDialog*>(Application->Components(i)))
            delete Application->Components(i);
    // The hook makes a new one when asked again.
    script.Then(mrCancel);
    // Both loops walk downward because deleting a component removes it from Application's list,
    // which shifts later indices. This call must build a fresh dialog, since the shared one was
    // freed.
    EXPECT_FALSE(EditPictureHook(&pic));
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
        if (dynamic_cast<TPictureEditorDialog*>(Application->Components(i)))
            delete Application->Components(i);
}

TEST(PictureEditor, TheMaskEnablesTheOperations)
{
    // One dialog serves all cases, so each Edit must apply its own mask and turn off buttons that
    // an earlier case enabled. Running the all-buttons case before the zoom-only case checks this.
    auto dlg = CreateUnique<TPictureEditorDialog>(nullptr);
    TPicture pic;
    TBitmap b;
    b.SetImage(Solid(2, 2, Qt::red));
    pic.Assign(&b);
    struct Case {
        uint8_t Mask;
        QString Enabled;
    };
    const Case cases[] = {
        {0, QStringLiteral("OK Cancel")},
        {peoAllEh, QStringLiteral("OK Cancel Load Save Clear Cut Copy Paste ZoomIn ZoomOut Reset")},
        {peoZoomEh, QStringLiteral("OK Cancel ZoomIn ZoomOut Reset")},
        {peoResetEh | peoCopyEh, QStringLiteral("OK Cancel Copy Reset")},
    };
    for (const Case& c : cases) {
        testsupport::TDialogScript script;
        QString seen;
        // Runs while the dialog is modal: it collects the enabled buttons in a fixed order, then
        // cancels so that Edit returns false. OK and Cancel stay enabled whatever the mask, as
        // mask 0 shows.
        script.Then([&](TDialogCall&) {
            const std::pair<TButton*, const char*> buttons[] = {
                {dlg->OKButton, "OK"}, {dlg->CancelButton, "Cancel"}, {dlg->Load, "Load"}, {dlg->Save, "Save"},
                {dlg->Clear, "Clear"}, {dlg->bCut, "Cut"}, {dlg->bCopy, "Copy"}, {dlg->bPaste, "Paste"},
                {dlg->bZoomIn, "ZoomIn"}, {dlg->bZoomOut, "ZoomOut"}, {dlg->bReset, "Reset"}};
            QStringList on;
            for (auto [button, name] : buttons)
                if (button->Enabled())
                    on << QString::fromLatin1(name);
            seen = on.join(u' ');
            return mrCancel;
        });
        EXPECT_FALSE(dlg->Edit(&pic, c.Mask));
        EXPECT_EQ(seen, c.Enabled) << int(c.Mask);
    }
}

TEST(PictureEditor, LaysItselfOutFromItsFormResource)
{
    auto dlg = CreateUnique<TPictureEditorDialog>(nullptr);
    EXPECT_EQ(dlg->Text(), QStringLiteral("Picture Editor"));
    EXPECT_EQ(dlg->BorderStyle(), bsDialog);
    EXPECT_EQ(dlg->Position, poScreenCenter);
    // The client size, button bounds and captions come from the form resource the dialog reads on
    // construction.
    EXPECT_EQ(dlg->ClientWidth(), 392);
    EXPECT_EQ(dlg->ClientHeight(), 321);
    ASSERT_TRUE(dlg->OKButton && dlg->CancelButton && dlg->GroupBox1 && dlg->ImageShape && dlg->bReset);
    EXPECT_TRUE(dlg->OKButton->Default);
    EXPECT_EQ(dlg->OKButton->ModalResult, mrOk);
    EXPECT_TRUE(dlg->CancelButton->Cancel);
    EXPECT_EQ(dlg->CancelButton->ModalResult, mrCancel);
    EXPECT_EQ(dlg->Load->Parent(), dlg->GroupBox1);
    EXPECT_EQ(dlg->bReset->BoundsRect(), TRect(308, 236, 383, 259));
    EXPECT_EQ(dlg->Clear->Caption(), QStringLiteral("&Clear"));
    // The image stands where the shape is, with its anchors.
    ASSERT_TRUE(dlg->Image);
    EXPECT_EQ(dlg->Image->Parent(), dlg->GroupBox1);
    EXPECT_EQ(dlg->Image->BoundsRect(), TRect(8, 8, 282, 262));
    EXPECT_EQ(dlg->Image->Anchors(), (TAnchors{akLeft, akTop, akRight, akBottom}));
    // The save dialog asks before it overwrites a file.
    EXPECT_TRUE(dlg->SaveDialog->Options().Contains(ofOverwritePrompt));
    EXPECT_TRUE(dlg->SaveDialog->Filter().startsWith(QStringLiteral("All (*.bmp;*.ico;*.emf;*.wmf)|")));
    // The handlers are bound by name: Clear empties the picture.
    TBitmap b;
    b.SetImage(Solid(2, 2, Qt::red));
    dlg->Image->Picture()->Assign(&b);
    // Click reaches ClearClick only through the resource's name binding, so an emptied picture
    // proves the binding works.
    dlg->Clear->Click();
    EXPECT_FALSE(dlg->Image->Picture()->HasImage());
}

TEST(ImageStreaming, OwnPictureGoesWithTheFormAndABoundOneDoesNot)
{
    // Reading a stream creates components by class name, so both classes are registered first.
    RegisterClasses<TForm, TDBImageEh>();
    auto form = CreateUnique<TForm>(nullptr);
    form->SetName(QStringLiteral("PhotoForm"));
    auto* image = Create<TDBImageEh>(form.get());
    image->SetName(QStringLiteral("Logo"));
    image->SetParent(form.get());
    TPngImage png;
    TMemoryStream s;
    {
        QImage img(5, 3, QImage::Format_RGB32);
        img.fill(Qt::red);
        s.WriteBytes(Encode(img, "PNG"));
        // WriteBytes leaves the position at the end, so the stream is rewound for LoadFromStream
        // to read from the start.
        s.SetPosition(0);
    }
    png.LoadFromStream(&s);
    image->Picture()->Assign(&png);
    image->SetPicturePlacement(ipStretchEh);
    // The text form of an unbound image carries the picture's data and its placement.
    const QString text = ComponentToText(form.get());
    EXPECT_TRUE(text.contains(QStringLiteral("Picture.Data = {"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PicturePlacement = ipStretchEh")));

    auto back = CreateUnique<TForm>(nullptr);
    // Round trip through the binary form into a fresh form; the PNG class and size must survive.
    ReadComponentRes(ComponentToBinary(form.get()), back.get());
    auto* read = dynamic_cast<TDBImageEh*>(back->FindComponent(QStringLiteral("Logo")));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(dynamic_cast<TPngImage*>(read->Picture()->Graphic()));
    EXPECT_EQ(read->Picture()->Width(), 5);
    EXPECT_EQ(read->PicturePlacement(), ipStretchEh);

    // Bound to a field, the picture is the field's business.
    auto* table = Create<TMemTableEh>(form.get());
    table->FieldDefs()->Add(QStringLiteral("Photo"), ftBlob);
    table->CreateDataSet();
    auto* source = Create<TDataSource>(form.get());
    source->SetDataSet(table);
    image->SetDataSource(source);
    image->SetDataField(QStringLiteral("Photo"));
    // Once the image is bound to a field, its picture is left out of the stream.
    EXPECT_FALSE(ComponentToText(form.get()).contains(QStringLiteral("Picture.Data")));
}

TEST_F(ImageControlTest, TheLabelShowsTheFieldsName)
{
    table->FieldByName(QStringLiteral("Photo"))->SetDisplayLabel(QStringLiteral("Фото"));
    // The caption follows the field's DisplayLabel, not its field name.
    EXPECT_EQ(image->GetControlLabelCaption(), QStringLiteral("Фото"));
    image->ControlLabel()->SetVisible(true);
    image->ControlLabel()->UpdateCaption();
    EXPECT_EQ(image->ControlLabel()->Caption(), QStringLiteral("Фото"));
    EXPECT_EQ(image->ControlLabel()->Parent(), form.get());
    image->SetDataField(QString());
    // With no data field, the caption falls back to the control's Name, set to PhotoImage in
    // SetUp.
    EXPECT_EQ(image->GetControlLabelCaption(), QStringLiteral("PhotoImage"));
}

namespace {

// A form with a handler for its image's button, as a form resource names it.
class TPhotoForm : public TForm {
    DOV_PERSISTENT(TPhotoForm, TForm)
public:
    explicit TPhotoForm(TComponent* AOwner) : TForm(AOwner) {}
    int Clicks = 0;
    // Counts the call and sets Handled, so the test can tell which form instance received it.
    void LogoButtonClick(TObject*, bool& Handled)
    {
        ++Clicks;
        Handled = true;
    }
};

}  // namespace

// Publishes LogoButtonClick under its name, so a streamed OnButtonClick can be bound to the method
// on the form being read.
DOV_PUBLISHED(TPhotoForm)
{
    P.Method("LogoButtonClick", &TPhotoForm::LogoButtonClick);
}

namespace {

// The label goes inline as a part of the image, and the button's handler is bound to the
// new form's method.
TEST(ImageStreaming, LabelAndButtonHandlerComeBackWithTheForm)
{
    RegisterClasses<TPhotoForm, TDBImageEh>();
    auto form = CreateUnique<TPhotoForm>(nullptr);
    auto* image = Create<TDBImageEh>(form.get());
    image->SetName(QStringLiteral("Logo"));
    image->SetParent(form.get());
    // Caption and visibility are set so the label has something to carry through the stream.
    image->ControlLabel()->SetCaption(QStringLiteral("Логотип"));
    image->ControlLabel()->SetVisible(true);
    // The handler is bound to the original form. After reading, it must call back's method
    // instead, which the two counters at the end tell apart.
    image->OnButtonClick = TButtonClickEventEh(form.get(), &TPhotoForm::LogoButtonClick);
    const QString text = ComponentToText(form.get());

    auto back = CreateUnique<TPhotoForm>(nullptr);
    // The text form is read back directly as UTF-8, which keeps the Cyrillic caption intact.
    ReadComponentRes(text.toUtf8(), back.get());
    auto* read = dynamic_cast<TDBImageEh*>(back->FindComponent(QStringLiteral("Logo")));
    ASSERT_NE(read, nullptr) << text.toStdString();
    EXPECT_EQ(read->ControlLabel()->Caption(), QStringLiteral("Логотип")) << text.toStdString();
    EXPECT_TRUE(read->ControlLabel()->Visible());
    // The label's parent is the new form, beside the image, not the image itself.
    EXPECT_EQ(read->ControlLabel()->Parent(), back.get());
    ASSERT_TRUE(read->OnButtonClick);
    bool handled = false;
    read->OnButtonClick(read, handled);
    EXPECT_EQ(back->Clicks, 1);
    EXPECT_EQ(form->Clicks, 0);
}

}  // namespace
