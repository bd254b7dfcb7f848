// Speed buttons and bitmap buttons worked through real mouse events on their form, and their
// faces probed by pixels.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Filer.h"
#include "support/DialogScript.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

// The event's button is always the left one. buttons gives the state after it, so a release passes
// NoButton.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A left click at a point of the form's client area.
void ClickAt(TForm& form, QPoint p)
{
    // Both events go to the form's widget at the same point, so the form decides which control is
    // under it.
    Mouse(form.Widget(), QEvent::MouseButtonPress, p, Qt::LeftButton);
    Mouse(form.Widget(), QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// The result is in the parent's client coordinates, which is what ClickAt expects.
QPoint Center(TControl* c) { return QPoint(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2); }

// The form has no border, so its widget's pixels line up with control coordinates in Shot. The
// buttons are 23x22 and 30 px apart from x = 10, all in the group given. Clicks counts every
// OnClick.
struct TButtonForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    std::vector<TSpeedButton*> Buttons;
    int Clicks = 0;
    explicit TButtonForm(int count, int group)
    {
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 200, 60);
        for (int i = 0; i < count; ++i) {
            auto* b = Create<TSpeedButton>(Form.get());
            b->SetParent(Form.get());
            b->SetBounds(10 + i * 30, 10, 23, 22);
            b->SetGroupIndex(group);
            b->OnClick = TNotifyEvent([this](TObject*) { ++Clicks; });
            Buttons.push_back(b);
        }
        Form->Show();
    }
    QImage Shot() { return Form->Widget()->grab().toImage(); }
};

}  // namespace

// In group 1, a click on one button raises the other.
TEST(SpeedButton, GroupKeepsOneButtonDown)
{
    TButtonForm f(3, 1);
    ClickAt(*f.Form, Center(f.Buttons[0]));
    EXPECT_TRUE(f.Buttons[0]->Down());
    ClickAt(*f.Form, Center(f.Buttons[1]));
    EXPECT_FALSE(f.Buttons[0]->Down());
    EXPECT_TRUE(f.Buttons[1]->Down());
    EXPECT_EQ(f.Buttons[1]->State(), bsExclusive);
    // Without AllowAllUp the down button cannot be clicked up.
    ClickAt(*f.Form, Center(f.Buttons[1]));
    EXPECT_TRUE(f.Buttons[1]->Down());
    f.Buttons[1]->SetAllowAllUp(true);
    ClickAt(*f.Form, Center(f.Buttons[1]));
    EXPECT_FALSE(f.Buttons[1]->Down());
    // All four clicks fire OnClick, including the one that left button 1 down.
    EXPECT_EQ(f.Clicks, 4);
}

// Group 0 is no group, so the button only shows pressed while the mouse is held over it.
TEST(SpeedButton, ReleaseOutsideIsNoClick)
{
    TButtonForm f(1, 0);
    TSpeedButton* b = f.Buttons[0];
    Mouse(f.Form->Widget(), QEvent::MouseButtonPress, Center(b), Qt::LeftButton);
    EXPECT_EQ(b->State(), bsDown);
    // The left button is still held, so leaving the button raises it without releasing the
    // capture.
    Mouse(f.Form->Widget(), QEvent::MouseMove, QPoint(150, 40), Qt::LeftButton);
    EXPECT_EQ(b->State(), bsUp);
    Mouse(f.Form->Widget(), QEvent::MouseMove, Center(b), Qt::LeftButton);
    EXPECT_EQ(b->State(), bsDown);
    Mouse(f.Form->Widget(), QEvent::MouseMove, QPoint(150, 40), Qt::LeftButton);
    Mouse(f.Form->Widget(), QEvent::MouseButtonRelease, QPoint(150, 40), Qt::NoButton);
    EXPECT_EQ(f.Clicks, 0);
    EXPECT_EQ(b->State(), bsUp);
    // A button outside a group never stays down.
    b->SetDown(true);
    EXPECT_FALSE(b->Down());
}

// Group 1 lets SetDown keep the button down for the pressed image.
TEST(SpeedButton, GlyphFollowsStateAndSeesThroughItsCorner)
{
    TButtonForm f(1, 1);
    TSpeedButton* b = f.Buttons[0];
    // Two 8x8 images: up red, disabled blue; lime is the transparent colour (bottom-left pixel).
    TBitmap glyph(16, 8);
    glyph.Canvas()->Brush()->SetColor(clLime);
    glyph.Canvas()->FillRect(TRect(0, 0, 16, 8));
    glyph.Canvas()->Brush()->SetColor(clRed);
    glyph.Canvas()->FillRect(TRect(2, 2, 6, 6));
    glyph.Canvas()->Brush()->SetColor(clBlue);
    glyph.Canvas()->FillRect(TRect(10, 2, 14, 6));
    b->SetGlyph(&glyph);
    b->SetNumGlyphs(2);
    // the glyph is centred: its image starts at ((23 - 8) / 2, (22 - 8) / 2) inside the button
    const int gx = 10 + 7, gy = 10 + 7;
    QImage up = f.Shot();
    // The red square covers 2..5 of the image, so offset 3 is inside it. Offset 0 is the lime
    // corner.
    EXPECT_EQ(vcltest::Rgb(up, gx + 3, gy + 3), 0xFF0000u);
    EXPECT_NE(vcltest::Rgb(up, gx, gy), 0x00FF00u);   // no lime: the face shows through
    b->SetDown(true);
    QImage down = f.Shot();
    // pressed: the same image one pixel right and down
    EXPECT_EQ(vcltest::Rgb(down, gx + 2 + 1, gy + 2 + 1), 0xFF0000u);
    // Shifted by one, the square covers 3..6, so offset 2 is no longer red.
    EXPECT_NE(vcltest::Rgb(down, gx + 2, gy + 2), 0xFF0000u);
    b->SetEnabled(false);
    QImage disabled = f.Shot();
    EXPECT_EQ(vcltest::Rgb(disabled, gx + 3, gy + 3), 0x0000FFu);
}

// A group index of 0 leaves the button free to show only its hover edge.
TEST(SpeedButton, FlatButtonShowsItsEdgeOnlyUnderTheMouse)
{
    TButtonForm f(1, 0);
    TSpeedButton* b = f.Buttons[0];
    b->SetFlat(true);
    const QImage idle = f.Shot();
    b->Perform(CM_MOUSEENTER, 0, 0);
    const QImage hot = f.Shot();
    b->Perform(CM_MOUSELEAVE, 0, 0);
    const QImage left = f.Shot();
    // top-left corner of the button: highlight edge only while hot
    EXPECT_NE(vcltest::Rgb(hot, 10, 10), vcltest::Rgb(idle, 10, 10));
    EXPECT_EQ(vcltest::Rgb(left, 10, 10), vcltest::Rgb(idle, 10, 10));
}

namespace {
// Records the item state of every owner-draw pass before drawing as usual, so the test can see the
// pressed and default flags.
class TRecordingBitBtn : public TBitBtn {
public:
    using TBitBtn::TBitBtn;
    std::vector<UINT> States;

protected:
    void DrawItem(const DRAWITEMSTRUCT& ds) override
    {
        States.push_back(ds.itemState);
        TBitBtn::DrawItem(ds);
    }
};
}  // namespace

// Setting Kind must set the caption, the modal result and the Default and Cancel roles together.
// bkClose sets no modal result and neither role.
TEST(BitBtn, KindsBringCaptionResultAndRole)
{
    struct Case {
        TBitBtnKind Kind;
        QString Caption;
        int Result;
        bool Default, Cancel;
    };
    const Case cases[] = {
        {bkOK, QStringLiteral("OK"), mrOk, true, false},
        {bkCancel, QStringLiteral("Отмена"), mrCancel, false, true},
        {bkYes, QStringLiteral("&Да"), mrYes, true, false},
        {bkNo, QStringLiteral("&Нет"), mrNo, false, true},
        {bkClose, QStringLiteral("&Закрыть"), mrNone, false, false},
    };
    for (const Case& c : cases) {
        // Created without an owner, so unique_ptr frees it.
        std::unique_ptr<TBitBtn> b(Create<TBitBtn>(nullptr));
        b->SetKind(c.Kind);
        EXPECT_EQ(b->Caption(), c.Caption);
        EXPECT_EQ(b->ModalResult, c.Result);
        EXPECT_EQ(b->Default, c.Default);
        EXPECT_EQ(b->Cancel, c.Cancel);
    }
}

TEST(BitBtn, OwnerDrawSeesThePressAndTheClickEndsTheModalForm)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 80);
    auto* b = Create<TRecordingBitBtn>(form.get());
    b->SetParent(form.get());
    b->SetBounds(10, 10, 90, 30);
    // bkOK gives the button mrOk and Default, which the assertions below rely on.
    b->SetKind(bkOK);
    testsupport::TDialogScript user;
    user.Then([&](TDialogCall&) {
        QWidget* w = b->Widget();
        Mouse(w, QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
        // Grabbing between press and release forces a paint while pressed, so DrawItem records
        // ODS_SELECTED.
        b->Widget()->grab();
        Mouse(w, QEvent::MouseButtonRelease, QPoint(20, 10), Qt::NoButton);
        return mrNone;
    });
    // ShowModal returns mrOk only if the scripted press and release clicked the OK button.
    EXPECT_EQ(form->ShowModal(), mrOk);
    ASSERT_FALSE(b->States.empty());
    EXPECT_TRUE(std::any_of(b->States.begin(), b->States.end(), [](UINT s) { return s & ODS_SELECTED; }));
    // Default stays set from bkOK, so every recorded paint carries ODS_DEFAULT.
    EXPECT_TRUE(std::all_of(b->States.begin(), b->States.end(), [](UINT s) { return s & ODS_DEFAULT; }));
}

TEST(Button, EscInAControlThatDoesNotWantItPressesTheCancelButton)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBounds(0, 0, 240, 80);
    auto* edit = Create<TEdit>(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 24);
    auto* close = Create<TButton>(form.get());
    close->SetParent(form.get());
    close->SetBounds(120, 10, 90, 30);
    close->ModalResult = mrCancel;
    int clicks = 0;
    close->OnClick = [&](TObject*) { ++clicks; };
    auto escape = [&] {
        edit->SetFocus();
        // The key goes to the edit's widget. The edit does not take Escape, so it is passed on to
        // the form.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QApplication::sendEvent(edit->Widget(), &down);
    };
    testsupport::TDialogScript user;
    TModalResult afterPlainButton = mrNone;
    user.Then([&](TDialogCall&) {
        escape();
        // Read before Cancel is set: a form without a cancel button must not close on Escape.
        afterPlainButton = form->ModalResult();
        close->Cancel = true;
        escape();
        return mrNone;
    });
    form->ShowModal();
    EXPECT_EQ(afterPlainButton, mrNone) << "a button that is not the cancel button stays";
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Only the second Escape clicks the button, and it does so once.
    EXPECT_EQ(clicks, 1);
}

// The caption is long enough to wrap inside a 90 px button.
TEST(Button, AWrappedCaptionIsCentredAsABlock)
{
    auto form = CreateUnique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 100);
    auto* b = Create<TButton>(form.get());
    b->SetParent(form.get());
    b->SetBounds(10, 10, 90, 60);
    b->SetWordWrap(true);
    b->SetCaption(QStringLiteral("Загрузить файлы КК"));
    form->Show();
    const QImage shot = form->Widget()->grab().toImage();
    // rows of the face (inside the frame) that hold a dark pixel of the text
    int first = -1, last = -1;
    // The scan stays 2 px inside the frame. For each row, the first dark pixel (gray below 100)
    // marks it as text, and break moves on to the next row.
    for (int y = b->Top() + 2; y < b->Top() + b->Height() - 2; ++y)
        for (int x = b->Left() + 2; x < b->Left() + b->Width() - 2; ++x)
            if (qGray(shot.pixel(x, y)) < 100) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    ASSERT_GE(first, 0) << "no caption painted";
    // More than 16 rows from the first to the last dark row means two lines of text.
    EXPECT_GT(last - first, 16) << "the caption takes two lines";
    const int above = first - b->Top(), below = b->Top() + b->Height() - 1 - last;
    // The block counts as centred when the gaps above and below differ by at most 4 px.
    EXPECT_LE(std::abs(above - below), 4) << "above " << above << ", below " << below;
}

TEST(SpeedButtonStreaming, GlyphTravelsThroughTheFormResource)
{
    // The class is registered before reading, because ReadComponentRes builds the button from its
    // streamed class name.
    RegisterClasses<TSpeedButton>();
    auto form = CreateUnique<TForm>(nullptr);
    auto* source = Create<TSpeedButton>(form.get());
    source->SetName(QStringLiteral("Tick"));
    source->SetParent(form.get());
    source->Glyph()->SetSize(3, 2);
    source->Glyph()->Canvas()->Brush()->SetColor(clRed);
    source->Glyph()->Canvas()->FillRect(TRect(0, 0, 3, 2));
    // A single blue pixel at 1,0 on red shows that pixel order survives the trip, not just the
    // size.
    source->Glyph()->Canvas()->SetPixels(1, 0, clBlue);
    const QString text = ComponentToText(form.get());
    // The class name, then the bitmap file ("BM").
    EXPECT_TRUE(text.contains(QStringLiteral("Glyph.Data = {\n      07544269746D6170424D"))) << text.toStdString();

    auto copyForm = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), copyForm.get());
    auto* copy = dynamic_cast<TSpeedButton*>(copyForm->FindComponent(QStringLiteral("Tick")));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Glyph()->Width(), 3);
    ASSERT_EQ(copy->Glyph()->Height(), 2);
    // The & 0xFFFFFF mask drops alpha, leaving RGB.
    EXPECT_EQ(copy->Glyph()->Image().pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(copy->Glyph()->Image().pixel(0, 1) & 0xFFFFFF, 0xFF0000u);

    // Bitmap bytes without the class name read as well.
    const int at = text.indexOf(QStringLiteral("07544269746D6170"));
    // 16 hex digits are 8 bytes. Removing them leaves only the bitmap bytes in Glyph.Data, which
    // must read the same.
    QString bare = text;
    bare.remove(at, 16);
    auto bareForm = CreateUnique<TForm>(nullptr);
    ReadComponentRes(bare.toUtf8(), bareForm.get());
    auto* bareCopy = dynamic_cast<TSpeedButton*>(bareForm->FindComponent(QStringLiteral("Tick")));
    ASSERT_NE(bareCopy, nullptr);
    EXPECT_EQ(bareCopy->Glyph()->Width(), 3);
    EXPECT_EQ(bareCopy->Glyph()->Image().pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
}
