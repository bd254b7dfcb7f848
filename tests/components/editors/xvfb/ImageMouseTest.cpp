// The image control under the mouse and keys the X server hands to the program: wheel notches
// zoom, a drag pans, a double click or Enter loads the picture.
#include "support/EditorFixtures.h"
#include "support/ScreenPictures.h"
#include "support/MenuWaiting.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/editors/PictureEditFormsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

using namespace testsupport;

namespace {

class ImageMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        ASSERT_TRUE(Pointer.Available()) << "the X server has no test extension";
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(200, 200, 360, 260);
        Table = Create<TMemTableEh>(Form.get());
        Table->FieldDefs()->Add(QStringLiteral("Photo"), ftBlob);
        Table->CreateDataSet();
        Table->AppendRecord({VarArrayFromBytes(SolidPng(40, 20, Qt::red))});
        auto* source = Create<TDataSource>(Form.get());
        source->SetDataSet(Table);
        Image = Create<TDBImageEh>(Form.get());
        Image->SetName(QStringLiteral("Photo"));
        Image->SetParent(Form.get());
        Image->SetBounds(10, 10, 200, 150);
        Image->SetDataSource(source);
        Image->SetDataField(QStringLiteral("Photo"));
        Other = Create<TDBEditEh>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 200, 100, 22);
        Other->SetTabOrder(0);
    }
    void TearDown() override
    {
        Form.reset();
        WaitEvents(50);
    }
    QPoint Screen(TControl* c, TPoint p)
    {
        const TPoint s = c->ClientToScreen(p);
        return QPoint(s.X, s.Y);
    }

    TServerPointer Pointer;
    TServerKeyboard Keyboard;
    std::unique_ptr<TForm> Form;
    TMemTableEh* Table = nullptr;
    TDBImageEh* Image = nullptr;
    TDBEditEh* Other = nullptr;
};

TEST_F(ImageMouse, WheelNotchesZoomAndADragPans)
{
    ShowAndFocus(Form.get(), Other);
    const QPoint middle = Screen(Image, TPoint(60, 70));
    Pointer.Wheel(middle, true, 2);
    ASSERT_TRUE(WaitFor([&] { return Image->Zoom() == 120; }));
    Pointer.Wheel(middle, false, 3);
    ASSERT_TRUE(WaitFor([&] { return Image->Zoom() == 90; }));
    EXPECT_TRUE(Image->ZoomIsTemporary());

    // A press on the picture gives the image the keyboard; dragging with the button held pans.
    Pointer.Drag(middle, {middle + QPoint(5, 2), middle + QPoint(25, -6)});
    ASSERT_TRUE(WaitFor([&] { return Image->ImagePos() == TPoint(25, -6); }));
    EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Image->Widget(); }));
    // Moving without a button leaves the picture where it is.
    Pointer.Wheel(middle + QPoint(40, 30), true, 0);
    WaitEvents(100);
    EXPECT_EQ(Image->ImagePos(), TPoint(25, -6));
    // The picture loaded again comes back to its place and size.
    Image->SetAutoDisplay(false);
    Table->Refresh();
    EXPECT_FALSE(Image->PictureLoaded());
    Pointer.Click(middle, 2);
    ASSERT_TRUE(WaitFor([&] { return Image->PictureLoaded(); }));
    EXPECT_EQ(Image->Zoom(), 100);
    EXPECT_EQ(Image->ImagePos(), TPoint(0, 0));
}

TEST_F(ImageMouse, EnterLoadsAPictureNotShownYet)
{
    Image->SetAutoDisplay(false);
    Table->Refresh();
    ShowAndFocus(Form.get(), Image);
    ASSERT_EQ(QApplication::focusWidget(), Image->Widget());
    ASSERT_FALSE(Image->PictureLoaded());
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Return));
    EXPECT_TRUE(WaitFor([&] { return Image->PictureLoaded(); }));
    EXPECT_EQ(Image->Picture()->Width(), 40);
}

// The clipboard keys as the keyboard gives them: Ctrl+C copies, Ctrl+X cuts, Escape brings
// the field's picture back, Shift+Insert pastes.
TEST_F(ImageMouse, ClipboardKeysAndEscape)
{
    ShowAndFocus(Form.get(), Image);
    ASSERT_EQ(QApplication::focusWidget(), Image->Widget());
    const xcb_keycode_t ctrl = Keyboard.KeyCodeOf(xkey::ControlL), shift = Keyboard.KeyCodeOf(xkey::ShiftL);
    Clipboard()->Clear();
    Keyboard.Click(Keyboard.KeyCodeOf('c'), {ctrl});
    ASSERT_TRUE(WaitFor([&] { return Clipboard()->HasFormat(CF_BITMAP); }));
    Keyboard.Click(Keyboard.KeyCodeOf('x'), {ctrl});
    ASSERT_TRUE(WaitFor([&] { return !Image->Picture()->HasImage(); }));
    EXPECT_EQ(Table->State(), dsEdit);
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Escape));
    ASSERT_TRUE(WaitFor([&] { return Image->Picture()->HasImage(); }));
    Image->MenuItemDelete(nullptr);
    ASSERT_FALSE(Image->Picture()->HasImage());
    Keyboard.Click(Keyboard.KeyCodeOf(0xff63), {shift});   // Insert
    EXPECT_TRUE(WaitFor([&] { return Image->Picture()->HasImage() && Image->Picture()->Width() == 40; }));
}

// Shift+Insert over the field's name (the picture not loaded yet) pastes a picture that the
// field takes when the keyboard leaves the image.
TEST_F(ImageMouse, APicturePastedOverTheNameReachesTheFieldOnLeaving)
{
    Image->SetAutoDisplay(false);
    Table->Refresh();
    TBitmap blue;
    blue.SetImage(QImage(7, 5, QImage::Format_RGB32));
    Clipboard()->Assign(&blue);
    ShowAndFocus(Form.get(), Image);
    ASSERT_EQ(QApplication::focusWidget(), Image->Widget());
    ASSERT_FALSE(Image->PictureLoaded());
    Keyboard.Click(Keyboard.KeyCodeOf(0xff63), {Keyboard.KeyCodeOf(xkey::ShiftL)});   // Insert
    ASSERT_TRUE(WaitFor([&] { return Image->Picture()->HasImage() && Image->Picture()->Width() == 7; }));
    Keyboard.Click(Keyboard.KeyCodeOf(xkey::Tab));
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Other->Widget(); }));
    Table->Post();
    EXPECT_EQ(static_cast<TBlobField*>(Table->Fields()->Fields(0))->AsBytes().left(2), QByteArray("BM"));
}

// The picture editor, opened by the ellipsis button and worked with the mouse inside its modal
// loop: Zoom In and Cancel leave the picture, Clear and OK empty it and the field follows.
TEST_F(ImageMouse, ThePictureEditorTakesClicksInItsModalLoop)
{
    Image->EditButton()->SetVisible(true);
    Image->EditButton()->SetStyle(ebsEllipsisEh);
    ShowAndFocus(Form.get(), Other);
    TEditButtonControlEh* button = Image->EditButtonControl();
    ASSERT_NE(button, nullptr);
    const QPoint ellipsis = Screen(button, TPoint(button->Width() / 2, button->Height() / 2));
    // Clicks the named buttons of the dialog once it is up; from a timer, inside its loop.
    const auto clickInDialog = [&](std::vector<const char*> names, int* zoom) {
        auto step = std::make_shared<std::function<void()>>();
        *step = [this, names, zoom, step] {
            TPictureEditorDialog* dlg = nullptr;
            for (int i = 0; i < Application->ComponentCount(); ++i)
                if (auto* d = dynamic_cast<TPictureEditorDialog*>(Application->Components(i)))
                    dlg = d;
            if (!dlg || !dlg->Widget()->isVisible() || QApplication::activeModalWidget() != dlg->Widget()) {
                QTimer::singleShot(20, *step);
                return;
            }
            for (const char* name : names) {
                auto* b = dynamic_cast<TControl*>(dlg->FindComponent(QLatin1String(name)));
                ASSERT_NE(b, nullptr) << name;
                Pointer.Click(Screen(b, TPoint(b->Width() / 2, b->Height() / 2)));
                if (zoom && QLatin1String(name) == QLatin1String("bZoomIn")) {
                    WaitFor([&] { return dlg->Image->Zoom() != 100; });
                    *zoom = dlg->Image->Zoom();
                }
            }
        };
        QTimer::singleShot(0, *step);
    };
    int zoom = 0;
    clickInDialog({"bZoomIn", "CancelButton"}, &zoom);
    Pointer.Click(ellipsis);
    ASSERT_TRUE(WaitFor([&] { return zoom != 0 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(zoom, 110);
    EXPECT_TRUE(Image->Picture()->HasImage());
    EXPECT_EQ(Table->State(), dsBrowse);

    clickInDialog({"Clear", "OKButton"}, nullptr);
    Pointer.Click(ellipsis);
    ASSERT_TRUE(WaitFor([&] { return !Image->Picture()->HasImage() && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(Table->State(), dsEdit);
    Table->Post();
    EXPECT_TRUE(Table->FieldByName("Photo")->IsNull());
    for (int i = Application->ComponentCount() - 1; i >= 0; --i)
        if (dynamic_cast<TPictureEditorDialog*>(Application->Components(i)))
            delete Application->Components(i);
}

// The button's drop-down menu, opened and chosen from with the mouse: its item runs and the
// button comes back up.
TEST_F(ImageMouse, TheButtonsMenuTakesAClickAndTheButtonComesBackUp)
{
    Image->EditButton()->SetVisible(true);
    Image->EditButton()->SetStyle(ebsDropDownEh);
    ShowAndFocus(Form.get(), Other);
    Pointer.Wheel(Screen(Image, TPoint(60, 70)), true, 3);
    ASSERT_TRUE(WaitFor([&] { return Image->Zoom() == 130; }));
    TEditButtonControlEh* button = Image->EditButtonControl();
    ASSERT_NE(button, nullptr);
    // The menu runs its own loop inside the button's press: the item is clicked from there.
    QStringList items;
    WhenMenuShows([&](QMenu* m) {
        for (QAction* a : m->actions()) {
            items << a->text();
            if (a->text() == QStringLiteral("Default Pos (Enter)"))
                Pointer.Click(m->mapToGlobal(MenuItemGeometry(m, a).center()));
        }
    });
    Pointer.Click(Screen(button, TPoint(button->Width() / 2, button->Height() / 2)));
    EXPECT_TRUE(WaitFor([&] { return Image->Zoom() == 100; })) << items.join(u',').toStdString();
    EXPECT_TRUE(WaitFor([&] { return !QApplication::activePopupWidget(); }));
    EXPECT_TRUE(WaitFor([&] { return button->PushState() == bsUpEh && !button->Down(); }));
    EXPECT_EQ(QApplication::focusWidget(), Image->Widget());
}

}  // namespace
