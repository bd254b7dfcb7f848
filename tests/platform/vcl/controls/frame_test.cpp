/*
 * Tests several emulated VCL behaviours built on Qt widgets: a control that draws its own
 * non-client frame, a form built from a text resource, image list drawing, cursor lookup and
 * non-activating popup windows. Each test builds its controls under an owner held by CreateUnique
 * and usually shows the form. It then sends Qt events or grabs pixels and checks what the
 * emulation made of them. Classes named in the form resource are registered before the form is
 * created, and the resource is unregistered at the end so later tests run without it.
 */
#include "platform/vcl/VclTestSupport.h"

#include "platform/rtl/DataModule.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QWidget>

using namespace vcltest;

namespace {

// A control with a 3-pixel frame of its own, drawn in the emulated non-client area.
class TFramed : public TCustomControl {
    DOV_PERSISTENT(TFramed, TCustomControl)
public:
    explicit TFramed(TComponent* owner) : TCustomControl(owner) {}
    TPoint LastDown{-100, -100};
    int NcClicks = 0;

protected:
    // Shrinking the proposed rectangle by 3 on each side leaves a client area 6 pixels narrower
    // and lower than the control, so 40 x 30 gives 34 x 24, with client (0, 0) at window (3, 3).
    void WMNCCalcSize(TMessage& M) override
    {
        auto* r = reinterpret_cast<TRect*>(M.LParam);
        InflateRect(*r, -3, -3);
    }
    // Fills the whole window rectangle blue, so the 3-pixel ring is blue around the client; the
    // test expects red at the client's origin, where Paint draws.
    void WMNCPaint(TMessage& M) override
    {
        HDC dc = reinterpret_cast<HDC>(M.LParam);
        FillRect(dc, TRect(0, 0, Width(), Height()), CreateSolidBrush(RGB(0, 0, 255)));
    }
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(TRect(0, 0, 2, 2));   // client (0,0) sits at the frame's inner corner
    }
    // Stores client coordinates. The start value (-100, -100) lies outside any client, so the test
    // can see whether a press reached here.
    void MouseDown(TMouseButton, TShiftState, int X, int Y) override { LastDown = TPoint(X, Y); }
    void Dispatch(TMessage& M) override
    {
        // Counts frame presses and still passes every message on, so the base class's frame
        // handling runs unchanged.
        if (M.Msg == WM_NCLBUTTONDOWN)
            ++NcClicks;
        TCustomControl::Dispatch(M);
    }
};
// TFramed publishes nothing of its own here.
DOV_PUBLISHED(TFramed) {}

class TResForm : public TForm {
    DOV_PERSISTENT(TResForm, TForm)
public:
    explicit TResForm(TComponent* owner) : TForm(owner) {}
    TFramed* Box = nullptr;
    int Created = 0;
    void FormCreate(TObject*) { ++Created; }
};
DOV_PUBLISHED(TResForm)
{
    // The names must match the resource text: "Box" is the child object whose pointer is stored in
    // the field, and "FormCreate" is the handler named by OnCreate.
    P.Field("Box", &TResForm::Box);
    P.Method("FormCreate", &TResForm::FormCreate);
}

} // namespace

TEST(NonClient, ClientCoordinatesStartInsideTheFrame)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.SetBounds(0, 0, 100, 100);
    auto* f = Create<TFramed>(&form);
    f->SetParent(&form);
    f->SetBounds(10, 10, 40, 30);
    form.Show();
    // The 40 x 30 bounds minus 3 pixels per side.
    EXPECT_EQ(f->ClientRect(), TRect(0, 0, 34, 24));
    const QImage img = form.Widget()->grab().toImage();
    // These are form coordinates and the control starts at (10, 10), so (10, 10) is the frame's
    // corner, (13, 13) is client (0, 0) and (49, 39) is the control's last pixel.
    EXPECT_EQ(Rgb(img, 10, 10), 0x0000FFu);   // the frame
    EXPECT_EQ(Rgb(img, 13, 13), 0xFF0000u);   // client (0, 0)
    EXPECT_EQ(Rgb(img, 49, 39), 0x0000FFu);
    // Positions are in the control's window coordinates, with the frame included.
    auto press = [&](int x, int y) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(f->Widget()->mapToGlobal(QPoint(x, y))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Widget(), &e);
        QMouseEvent r(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(f->Widget()->mapToGlobal(QPoint(x, y))),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f->Widget(), &r);
    };
    // Window (5, 6) minus the 3-pixel frame gives client (2, 3).
    press(5, 6);
    EXPECT_EQ(f->LastDown, TPoint(2, 3));
    // (1, 1) lies in the frame band, so the press counts as a non-client click and MouseDown
    // leaves LastDown as it was.
    press(1, 1);   // on the frame
    EXPECT_EQ(f->NcClicks, 1);
    EXPECT_EQ(f->LastDown, TPoint(2, 3));
}

TEST(FormResource, FormAndControlsFromText)
{
    // Both classes are registered so that the loader can create them from the names in the text.
    RegisterClasses<TFramed, TResForm>();
    RegisterFormResource(QStringLiteral("TResForm"),
                         "object ResForm: TResForm\n"
                         "  Left = 10\n"
                         "  Top = 20\n"
                         "  Width = 300\n"
                         "  Height = 200\n"
                         "  Caption = 'Сверка'\n"
                         "  KeyPreview = True\n"
                         "  OnCreate = FormCreate\n"
                         "  object Box: TFramed\n"
                         "    Left = 5\n"
                         "    Top = 6\n"
                         "    Width = 50\n"
                         "    Height = 40\n"
                         "    Align = alTop\n"
                         "  end\n"
                         "end\n");
    auto formHolder = CreateUnique<TResForm>(nullptr);
    TResForm& form = *formHolder;
    EXPECT_EQ(form.Caption(), QStringLiteral("Сверка"));
    EXPECT_TRUE(form.KeyPreview);
    EXPECT_EQ(form.Created, 1);
    ASSERT_NE(form.Box, nullptr);
    EXPECT_EQ(form.Box->Parent(), &form);
    // Align = alTop takes the place of the resource's Left, Top and Width once loading has ended:
    // the box spans the client width at the top and keeps its height of 40.
    EXPECT_EQ(form.Box->BoundsRect(), TRect(0, 0, 300, 40));   // aligned once loading ended
    UnRegisterFormResource(QStringLiteral("TResForm"));
}

TEST(ImageList, DrawsEnabledDisabledAndBlended)
{
    auto listHolder = CreateUnique<TImageList>(nullptr);
    TImageList& list = *listHolder;
    // The cells are 4 x 4, so the 8 x 4 strip below is split into two cells.
    list.SetSize(4, 4);
    TBitmap img(8, 4);
    // Fuchsia is the mask colour. Cell 0 gets a black 2 x 2 square at (1, 1), and cell 1 is all
    // black.
    img.Canvas()->Brush()->SetColor(clFuchsia);
    img.Canvas()->FillRect(TRect(0, 0, 8, 4));
    img.Canvas()->Brush()->SetColor(clBlack);
    img.Canvas()->FillRect(TRect(1, 1, 3, 3));
    img.Canvas()->FillRect(TRect(4, 0, 8, 4));
    // AddMasked returns the index of the first cell it added.
    EXPECT_EQ(list.AddMasked(&img, clFuchsia), 0);   // a strip of two cells
    EXPECT_EQ(list.Count(), 2);

    TBitmap target(20, 6);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(TRect(0, 0, 20, 6));
    // Draws cell 0 enabled at x = 0 and disabled at x = 6.
    list.Draw(target.Canvas(), 0, 0, 0, true);
    list.Draw(target.Canvas(), 6, 0, 0, false);
    const QImage& t = target.Image();
    EXPECT_EQ(Rgb(t, 0, 0), 0xFFFFFFu);   // masked
    EXPECT_EQ(Rgb(t, 1, 1), 0x000000u);
    // The disabled copy draws the square's pixel (1, 1) at x = 6 + 1 = 7 in the shadow colour. At
    // (9, 3), which is cell (3, 3) outside the square, the highlight copy shows, shifted one pixel
    // down and right.
    EXPECT_EQ(Rgb(t, 7, 1), ToRgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(Rgb(t, 9, 3), ToRgb(GetSysColor(COLOR_BTNHIGHLIGHT)));   // the embossed copy

    TBitmap blended(4, 4);
    // Cell 1 is all black. Blending it 50% with red gives a red channel of about 128 and keeps
    // green at 0.
    list.DrawEx(blended.Canvas()->Handle(), 1, 0, 0, 0, 0, CLR_NONE, RGB(255, 0, 0), ILD_BLEND50);
    const QColor c = blended.Image().pixelColor(2, 2);
    // The tolerance of 3 allows for rounding in the blend.
    EXPECT_NEAR(c.red(), 128, 3);
    EXPECT_EQ(c.green(), 0);
}

TEST(Cursors, ShapesAndCursorsFromResources)
{
    EXPECT_EQ(CursorFor(crHourGlass).shape(), Qt::WaitCursor);
    EXPECT_EQ(CursorFor(crSizeWE).shape(), Qt::SizeHorCursor);
    const QString file = QDir::temp().filePath(QStringLiteral("vcl_cursor_test.png"));
    QImage pic(16, 16, QImage::Format_ARGB32);
    pic.fill(Qt::black);
    ASSERT_TRUE(pic.save(file));
    // A cursor loaded from an image file has a bitmap shape, and an empty name falls back to the
    // arrow.
    Screen->SetCursors(5, file);
    EXPECT_EQ(CursorFor(5).shape(), Qt::BitmapCursor);
    Screen->SetCursors(5, QString());
    EXPECT_EQ(CursorFor(5).shape(), Qt::ArrowCursor);
    QFile::remove(file);
}

namespace {
class TDropDown : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Cancels = 0;
    TWinControl* CancelTarget = nullptr;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TCustomControl::CreateParams(Params);
        // The WS_POPUP style makes the control a top-level window, as the test checks with
        // isWindow, and that window does not accept focus.
        Params.Style |= WS_POPUP;
    }
    void Dispatch(TMessage& M) override
    {
        // The control that was pressed outside the popup arrives in LParam.
        if (M.Msg == CM_CANCELMODE) {
            ++Cancels;
            CancelTarget = reinterpret_cast<TWinControl*>(M.LParam);
        }
        TCustomControl::Dispatch(M);
    }
};
}

TEST(Popups, NonActivatingToolWindowCancelledByPressesOutside)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    auto dropHolder = CreateUnique<TDropDown>(nullptr);
    TDropDown& drop = *dropHolder;
    drop.SetVisible(false);
    drop.SetBounds(20, 120, 80, 60);
    drop.SetVisible(true);
    ASSERT_TRUE(drop.HandleAllocated());
    QWidget* w = drop.Widget();
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->isVisible());
    // A press inside the popup itself must not cancel it.
    QMouseEvent inside(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &inside);
    EXPECT_EQ(drop.Cancels, 0);
    // The same press sent to the form counts as outside, so the popup gets one CM_CANCELMODE
    // naming the form.
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.Widget(), &outside);
    EXPECT_EQ(drop.Cancels, 1);
    EXPECT_EQ(drop.CancelTarget, &form);
    drop.SetVisible(false);
    EXPECT_FALSE(w->isVisible());
}

// A drop-down shown under a focused edit: once the window system has had its say, the form is
// still the active window and the edit keeps the focus (the list under it would close at once).
TEST(Popups, ShowingADropDownLeavesTheActivationAndTheFocusWhereTheyWere)
{
    auto formHolder = CreateUnique<TForm>(nullptr);
    TForm& form = *formHolder;
    form.SetBounds(0, 0, 200, 100);
    TEdit* edit = Create<TEdit>(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 120, 22);
    form.Show();
    edit->SetFocus();
    // Several event-loop passes let activation and focus settle before the check, and again after
    // the popup is shown.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(edit->Focused());
    auto dropHolder = CreateUnique<TDropDown>(nullptr);
    TDropDown& drop = *dropHolder;
    drop.SetVisible(false);
    drop.SetBounds(10, 40, 80, 60);
    drop.SetVisible(true);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(drop.Widget()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), form.Widget());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(drop.Cancels, 0);
}
