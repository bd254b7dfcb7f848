// Input-state tests, graphic providers with the blob loader, and popup-menu items that keep
// the menu open.
#include "TwoScreens.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "platform/vcl/Forms.h"
#include "support/ArrayDataSet.h"
#include "support/MenuWaiting.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace {

// The form holds a windowed control, Edit, at (10,10) sized 100x20, and a non-windowed one,
// Button, at (150,10) sized 20x20. Tests post mouse messages to the form or to Edit and ask the
// pending-press helpers about them.
struct PendingPress : ::testing::Test {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TCustomControl* Edit = nullptr;
    TGraphicControl* Button = nullptr;
    void SetUp() override
    {
        Form->SetBounds(100, 100, 300, 200);
        Edit = Create<TCustomControl>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 100, 20);
        Button = Create<TGraphicControl>(Form.get());
        Button->SetParent(Form.get());
        Button->SetBounds(150, 10, 20, 20);
        Form->Show();
    }
    void TearDown() override
    {
        // Leave nothing in the queue for the next test.
        TMsg m;
        // Removes every waiting message, so a press one test left behind cannot be found by the
        // next.
        while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // Packs client coordinates into the low and high words of an LPARAM, the way mouse messages
    // carry them.
    static LPARAM At(int x, int y) { return MAKELPARAM(WORD(x), WORD(y)); }
};

}  // namespace

TEST_F(PendingPress, APressWaitingForTheControlIsTakenOnce)
{
    PostMessage(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    // Reporting the press also takes it off the queue, so the second call finds nothing.
    EXPECT_TRUE(MouseDownPendingOnControl(Edit));
    EXPECT_FALSE(MouseDownPendingOnControl(Edit));   // removed
    // A double-click message counts as a press too.
    PostMessage(Edit->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
    EXPECT_TRUE(MouseDownPendingOnControl(Edit));
}

TEST_F(PendingPress, OnlyAPressInsideTheClientAreaFirstInLineCounts)
{
    // x = 150 lies outside Edit's 100-pixel-wide client area, so the press is not counted and
    // stays queued.
    PostMessage(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(150, 5));
    EXPECT_FALSE(MouseDownPendingOnControl(Edit));
    TMsg m;
    EXPECT_TRUE(PeekMessage(m, Edit->Handle(), 0, 0, PM_REMOVE));   // left where it was
    PostMessage(Edit->Handle(), WM_LBUTTONUP, 0, At(5, 5));
    // The release is posted first, so it stands ahead of the press and the check answers false.
    PostMessage(Edit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    EXPECT_FALSE(MouseDownPendingOnControl(Edit));   // a release is first in line
    EXPECT_FALSE(MouseDownPendingOnControl(nullptr));
}

TEST_F(PendingPress, ANonWindowedControlLooksInItsParentsQueue)
{
    // Form point (155,15) falls inside Button's rectangle, x 150 to 170 and y 10 to 30.
    PostMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(155, 15));
    EXPECT_FALSE(LeftClickPending(Edit));   // windowed controls never count here
    EXPECT_TRUE(LeftClickPending(Button));
    // (60,15) lies within Edit's x range of 10 to 110, not Button's.
    PostMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(60, 15));   // over the edit, not the button
    EXPECT_FALSE(LeftClickPending(Button));
    Button->SetEnabled(false);   // disabled controls still catch the click
    TMsg m;
    PeekMessage(m, nullptr, 0, 0, PM_REMOVE);
    PostMessage(Form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(155, 15));
    // Even disabled, Button reports the press posted over its rectangle.
    EXPECT_TRUE(MouseDownPendingOnControl(Button));
}

TEST(InputState, ShiftStateFromTheKeyboard)
{
    // VK_MENU is the Alt key; GetShiftStateEh reads the state of Shift, Ctrl and Alt into a set.
    SetKeyStateForInput(VK_SHIFT, true);
    SetKeyStateForInput(VK_CONTROL, true);
    EXPECT_EQ(GetShiftStateEh(), (TShiftState{ssShift, ssCtrl}));
    SetKeyStateForInput(VK_SHIFT, false);
    SetKeyStateForInput(VK_CONTROL, false);
    SetKeyStateForInput(VK_MENU, true);
    EXPECT_EQ(GetShiftStateEh(), TShiftState{ssAlt});
    SetKeyStateForInput(VK_MENU, false);
    EXPECT_EQ(GetShiftStateEh(), TShiftState{});
}

TEST(InputState, DoubleClickByTimeAndDistance)
{
    // t is the system double-click time in milliseconds, and dx and dy are the sides of the
    // double-click rectangle.
    const int t = int(GetDoubleClickTime()), dx = GetSystemMetrics(SM_CXDOUBLECLK), dy = GetSystemMetrics(SM_CYDOUBLECLK);
    const TPoint a(100, 100);
    EXPECT_TRUE(IsDoubleClick(a, a, 0));
    // Exactly dx and dy away at exactly t still counts, so both limits are inclusive. One
    // millisecond more, or one pixel more on either axis, fails.
    EXPECT_TRUE(IsDoubleClick(a, TPoint(100 + dx, 100 - dy), t));
    EXPECT_FALSE(IsDoubleClick(a, a, t + 1));
    EXPECT_FALSE(IsDoubleClick(a, TPoint(100 + dx + 1, 100), 10));
    EXPECT_FALSE(IsDoubleClick(a, TPoint(100, 100 - dy - 1), 10));
}

// ---------------------------------------------------------------- graphic providers

namespace {

// Encodes a 3x2 red image as BMP bytes in memory; the blob tests later check that size and the red
// pixel.
QByteArray SmallBmp()
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// Builds an 8-byte header: byte 0 and byte 3 set, the rest zero, and the size copied into bytes 4
// to 7 in host byte order. The payload follows the header.
QByteArray WithHeader(const QByteArray& data, uint32_t size)
{
    QByteArray h(8, '\0');
    h[0] = 1;           // count 1
    h[3] = 1;           // type 0x0100
    std::memcpy(h.data() + 4, &size, 4);
    return h + data;
}

// A provider that knows a made-up format by its four-byte signature.
class TDovGraphicProviderEh : public TGraphicProviderEh {
    DOV_PERSISTENT(TDovGraphicProviderEh, TGraphicProviderEh)
public:
    TDovGraphicProviderEh() = default;
    TPersistentClass GetImageClassForStream(const void* Data, int64_t Size) const override
    {
        // The size is checked before memcmp, so a 3-byte "DOV" is rejected without reading past
        // its data.
        return Size >= 4 && std::memcmp(Data, "DOVG", 4) == 0 ? &TIcon::StaticClassInfo() : nullptr;
    }
};
DOV_PUBLISHED(TDovGraphicProviderEh) {}

// A dataset with one blob field "Pic". Field adds a row, opens the dataset and returns that field,
// and a null QByteArray becomes a database null.
struct BlobFixture : ::testing::Test {
    std::unique_ptr<TArrayDataSet> Ds = CreateUnique<TArrayDataSet>(nullptr);
    void SetUp() override { Ds->FieldDefs()->Add("Pic", ftBlob); }
    TField* Field(const QByteArray& content)
    {
        Ds->AddRow({content.isNull() ? Variant::Null() : VarArrayFromBytes(content)});
        Ds->Open();
        return Ds->Fields()->Fields(0);
    }
};

}  // namespace

TEST(GraphicProviders, BitmapSignatureNeedsItsTwoBytes)
{
    const char bm[] = "BMxyz";
    TBMPGraphicProviderEh p;
    // "BM" is the bitmap signature; a size of 1 covers only the "B", null data gives nullptr, and
    // the reversed "MB" is refused.
    EXPECT_EQ(p.GetImageClassForStream(bm, 5), &TBitmap::StaticClassInfo());
    EXPECT_EQ(p.GetImageClassForStream(bm, 1), nullptr);   // the "M" lies past the data
    EXPECT_EQ(p.GetImageClassForStream(nullptr, 5), nullptr);
    EXPECT_EQ(p.GetImageClassForStream("MB", 2), nullptr);
}

TEST(UnitStartUp, ProcessWideObjectsExistFromTheStart)
{
    // The unit start-up has already run before any test, so its process-wide objects are checked
    // directly.
    ASSERT_TRUE(ToolCtrlsUnitStarted());
    EXPECT_TRUE(ButtonsBitmapCacheExists());
    EXPECT_NE(PopupListEh(), nullptr);
    EXPECT_GE(GraphicProvidersCount(), 1);
    EXPECT_GE(SharedWorkBitmapRefCount(), 1);
    EXPECT_NE(GetClass("TMenuItemEh"), nullptr);
    EXPECT_NE(GetClass("TPopupMenuEh"), nullptr);
    // Starting again makes nothing twice.
    const int providers = GraphicProvidersCount();
    const int refs = SharedWorkBitmapRefCount();
    // A second start-up must leave the provider count and the shared bitmap's reference count
    // unchanged.
    ToolCtrlsUnitStartUp();
    EXPECT_EQ(GraphicProvidersCount(), providers);
    EXPECT_EQ(SharedWorkBitmapRefCount(), refs);
}

TEST(GraphicProviders, RegisteredOnceAtTheFrontAndAskedInOrder)
{
    const int before = GraphicProvidersCount();
    EXPECT_GE(before, 1);   // the bitmap provider, from unit start-up
    EXPECT_EQ(GetGraphicClassForStream("BM", 2), &TBitmap::StaticClassInfo());
    // Registered for the life of the process: a run before this one in the process left it.
    const bool known = GetGraphicClassForStream("DOVG", 4) != nullptr;
    RegisterGraphicProviderEh(&TDovGraphicProviderEh::StaticClassInfo());
    // The repeated registration adds nothing, and TBitmap, which is not a provider, is not added
    // either. The count therefore grows by one at most, and by none if an earlier run already left
    // the provider.
    RegisterGraphicProviderEh(&TDovGraphicProviderEh::StaticClassInfo());
    RegisterGraphicProviderEh(&TBitmap::StaticClassInfo());   // not a provider
    EXPECT_EQ(GraphicProvidersCount(), before + (known ? 0 : 1));
    EXPECT_EQ(GetGraphicClassForStream("DOVG", 4), &TIcon::StaticClassInfo());
    // "DOV" fails the 4-byte size check, and no other provider knows it.
    EXPECT_EQ(GetGraphicClassForStream("DOV", 3), nullptr);
    // The new provider answers nullptr for "BM", so the bitmap provider behind it is still asked
    // and still answers.
    EXPECT_EQ(GetGraphicClassForStream("BM", 2), &TBitmap::StaticClassInfo());
}

TEST_F(BlobFixture, ImageAfterAValidHeader)
{
    const QByteArray bmp = SmallBmp();
    // The header's size matches the payload, so the header is skipped and the BMP decodes to 3x2
    // with red at (0,0).
    std::unique_ptr<TGraphic> g = LoadGraphicFromBlobField(Field(WithHeader(bmp, uint32_t(bmp.size()))));
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(dynamic_cast<TBitmap*>(g.get()));
    EXPECT_EQ(g->Width(), 3);
    EXPECT_EQ(g->Height(), 2);
    EXPECT_EQ(g->ToImage().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(BlobFixture, HeaderWithAWrongSizeIsReadFromTheFirstByte)
{
    // The first byte is then the header's, so the bitmap cannot be read and stays empty.
    const QByteArray bmp = SmallBmp();
    std::unique_ptr<TGraphic> g = LoadGraphicFromBlobField(Field(WithHeader(bmp, uint32_t(bmp.size() + 1))));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(dynamic_cast<TBitmap*>(g.get()));
    EXPECT_TRUE(g->Empty());
}

TEST_F(BlobFixture, PlainBitmapUnknownDataAndNoBlob)
{
    // Without a header, plain BMP bytes load directly.
    std::unique_ptr<TGraphic> g = LoadGraphicFromBlobField(Field(SmallBmp()));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Width(), 3);
    Ds->Close();
    Ds->RemoveSourceRow(0);
    // Two bytes are shorter than the 8-byte header; the loader still returns a TBitmap, only an
    // empty one.
    Ds->AddRow({VarArrayFromBytes(QByteArray("??"))});   // shorter than any header
    Ds->Open();
    g = LoadGraphicFromBlobField(Ds->Fields()->Fields(0));
    ASSERT_TRUE(dynamic_cast<TBitmap*>(g.get()));
    EXPECT_TRUE(g->Empty());
    EXPECT_EQ(LoadGraphicFromBlobField(nullptr), nullptr);
    TPicture pic;
    // The same unreadable blob still leaves the picture holding a TBitmap.
    AssignBlobFieldToPicture(Ds->Fields()->Fields(0), &pic);
    EXPECT_TRUE(dynamic_cast<TBitmap*>(pic.Graphic()));
}

// ---------------------------------------------------------------- menus that stay open

namespace {

using testsupport::WhenMenuShows;

// Returns the first action whose text matches exactly, or nullptr.
QAction* ActionOf(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Sends a press and then a release at the centre of the action's rectangle with sendEvent, so the
// menu handles both before the call returns.
void ClickAction(QMenu* m, QAction* a)
{
    const QPoint at = m->actionGeometry(a).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, m->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m, &release);
}

// Keep is set not to close the menu on click; Plain keeps the default. Both run Click, which
// records the caption and toggles Checked.
struct StayOpenMenu : ::testing::Test {
    std::unique_ptr<TPopupMenuEh> Menu = CreateUnique<TPopupMenuEh>(nullptr);
    TMenuItemEh* Keep = nullptr;
    TMenuItem* Plain = nullptr;
    QStringList Clicked;
    void Click(TObject* Sender)
    {
        auto* item = static_cast<TMenuItem*>(Sender);
        Clicked << item->Caption;
        item->Checked = !item->Checked;
    }
    void SetUp() override
    {
        Keep = Create<TMenuItemEh>(Menu.get());
        Keep->Caption = QStringLiteral("Сумма");
        Keep->SetCloseMenuOnClick(false);
        Keep->OnClick = TNotifyEvent(this, &StayOpenMenu::Click);
        Menu->Items()->Add(Keep);
        Plain = Create<TMenuItemEh>(Menu.get());
        Plain->Caption = QStringLiteral("Закрыть");
        Plain->OnClick = TNotifyEvent(this, &StayOpenMenu::Click);
        Menu->Items()->Add(Plain);
    }
};

}  // namespace

TEST_F(StayOpenMenu, ItemThatKeepsTheMenuOpenRunsAndTheMenuStays)
{
    bool openAfterMouse = false, openAfterEnter = false, checkShown = false;
    int openWindows = 0;
    // The lambda runs while the menu is on screen; the expectations after Popup depend on the
    // values it records.
    WhenMenuShows([&](QMenu* m) {
        openWindows = PopupListEh()->OpenWindowCount();
        ClickAction(m, ActionOf(m, QStringLiteral("Сумма")));
        openAfterMouse = m->isVisible();
        // The first click set Checked, and the still-open menu already shows the check.
        checkShown = ActionOf(m, QStringLiteral("Сумма"))->isChecked();
        // Enter on the active Keep action fires it a second time, toggling Checked back off.
        m->setActiveAction(ActionOf(m, QStringLiteral("Сумма")));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m, &enter);
        openAfterEnter = m->isVisible();
        // Clicking Plain closes the menu, which ends the wait in Popup.
        ClickAction(m, ActionOf(m, QStringLiteral("Закрыть")));
    });
    Menu->Popup(200, 200);
    EXPECT_EQ(openWindows, 1);
    EXPECT_TRUE(openAfterMouse);
    EXPECT_TRUE(checkShown);
    EXPECT_TRUE(openAfterEnter);
    // The plain item closed the menu and ran after it was gone.
    EXPECT_EQ(Clicked, (QStringList{QStringLiteral("Сумма"), QStringLiteral("Сумма"), QStringLiteral("Закрыть")}));
    // Keep was toggled twice, once by mouse and once by Enter.
    EXPECT_FALSE(Keep->Checked);
    EXPECT_EQ(PopupListEh()->OpenWindowCount(), 0);
    // The command id searched for is the address of the item.
    EXPECT_EQ(PopupListEh()->FindItemByCommand(uintptr_t(Plain)), Plain);
}
