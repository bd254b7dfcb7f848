// The number edit's face on a real X server: the display format right-aligned when plain, the
// edit format while focused, read-only, right to left, and the calculator dropped under it; and
// a paste by the keys.
#include "support/ScreenPictures.h"
#include "support/ServerInput.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/CalculatorEh.h"
#include "components/editors/DBCtrlsEh.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclImageCompare.h"

#include <QApplication>
#include <QWidget>

using namespace testsupport;
using namespace vcltest;

namespace {

// Passes the name on with a "numberedit-" prefix, so "plain" reaches SettledShot as
// "numberedit-plain".
QImage Shot(QWidget* w, const char* name)
{
    return SettledShot(w, QStringLiteral("numberedit-") + QLatin1String(name));
}

// Where the text is: the box of dark pixels.
QRect Ink(const QImage& img)
{
    QRect box;
    // The loops leave out a 2-pixel margin on every side, so the edit's border is not taken for
    // text; a pixel counts as ink when its grey level is under 100.
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x)
            if (qGray(img.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    // Stays a null QRect when no pixel is dark, which the tests catch with isValid before
    // comparing boxes.
    return box;
}

// A form holding the number edit and a second edit that can take the keyboard away, so the number
// edit's unfocused and focused faces can both be shot.
class NumberEditPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(360, 520, 320, 220);
        Edit = Create<TDBNumberEditEh>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 22);
        Other = Create<TDBEditEh>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 150, 100, 22);
        // Thousand grouping, two decimals and a quoted currency suffix; the focused shot later
        // expects that suffix gone.
        Edit->SetDisplayFormat(QStringLiteral(",0.00 'руб.'"));
        Edit->SetValue(Variant(1234.5));
        // Focus starts on Other, so the first shot shows the display format, not the edit format.
        ShowAndFocus(Form.get(), Other);
    }
    void TearDown() override
    {
        // Destroys the form before the next test; WaitEvents lets the events this leaves behind
        // run out.
        Form.reset();
        WaitEvents(100);
    }
    std::unique_ptr<TForm> Form;
    TDBNumberEditEh* Edit = nullptr;
    TDBEditEh* Other = nullptr;
};

TEST_F(NumberEditPicture, PlainFocusedReadOnlyAndRightToLeft)
{
    const QImage plain = Shot(Edit->Widget(), "plain");
    const QRect plainInk = Ink(plain);
    ASSERT_TRUE(plainInk.isValid());
    // The display format, right-aligned, on the window colour.
    EXPECT_GT(plainInk.left(), plain.width() / 3);
    // At least 2 pixels stay between the ink's right edge and the image's, so the text keeps clear
    // of the border.
    EXPECT_GE(plain.width() - plainInk.right(), 2);
    // At x = 5, on the empty left side of right-aligned text, only the window colour shows.
    EXPECT_EQ(Rgb(plain, 5, plain.height() / 2), ToRgb(ColorToRGB(clWindow)));

    Edit->SetFocus();
    WaitEvents(200);
    ASSERT_EQ(QApplication::focusWidget(), Edit->Widget());
    const QImage focused = Shot(Edit->Widget(), "focused");
    const QRect focusedInk = Ink(focused);
    ASSERT_TRUE(focusedInk.isValid());
    // The edit format leaves the currency words out: less text.
    EXPECT_LT(focusedInk.width(), plainInk.width());
    // The edit format keeps two decimals, groups thousands with a no-break space and separates
    // decimals with a comma, without the suffix.
    EXPECT_EQ(Edit->Text(), QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50"));

    // Focus leaves first, so the read-only shot matches the plain, unfocused one box for box.
    Other->SetFocus();
    Edit->SetReadOnly(true);
    WaitEvents(200);
    const QImage readOnly = Shot(Edit->Widget(), "readonly");
    EXPECT_EQ(Ink(readOnly), plainInk);

    Edit->SetReadOnly(false);
    Edit->SetBiDiMode(bdRightToLeft);
    WaitEvents(200);
    const QImage rtl = Shot(Edit->Widget(), "rtl");
    const QRect rtlInk = Ink(rtl);
    ASSERT_TRUE(rtlInk.isValid());
    // Right to left, the ink ends before two thirds of the width, the opposite side from the plain
    // shot.
    EXPECT_LT(rtlInk.right(), rtl.width() * 2 / 3);
}

TEST_F(NumberEditPicture, CalculatorDropsDownUnderTheEdit)
{
    Edit->EditButton()->SetVisible(true);
    Edit->SetFocus();
    WaitEvents(200);
    TEditButtonControlEh* button = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
    ASSERT_NE(button, nullptr);
    bool autoRepeat = false;
    // Drops the calculator by calling the button's press handler directly rather than with a
    // pointer click.
    button->EditButtonDown(false, autoRepeat);
    WaitEvents(300);
    auto* calc = dynamic_cast<TPopupCalculatorEh*>(Edit->GetDropDownCalculator());
    ASSERT_NE(calc, nullptr);
    QWidget* w = calc->Widget();
    ASSERT_TRUE(w->isVisible());
    // The keyboard focus stays on the edit while the calculator shows.
    EXPECT_EQ(QApplication::focusWidget(), Edit->Widget());
    const QPoint editBottom = Edit->Widget()->mapToGlobal(QPoint(0, Edit->Height()));
    // The calculator's top-left corner sits on the edit's bottom-left corner in screen
    // coordinates.
    EXPECT_EQ(w->geometry().top(), editBottom.y());
    EXPECT_EQ(w->geometry().left(), editBottom.x());
    const QImage shot = Shot(w, "calculator");
    EXPECT_EQ(Rgb(shot, 0, shot.height() / 2), ToRgb(ColorToRGB(cl3DDkShadow)));
    // The calculator shows 1234.5 with no grouping and no trailing zero.
    EXPECT_EQ(calc->DisplayText(), "1234,5");
    Edit->CloseUp(false);
    WaitEvents(100);
    EXPECT_FALSE(w->isVisible());
}

// A pasted text reads as the same number or is refused, the value kept; no character of it is
// dropped on the way.
TEST_F(NumberEditPicture, APastedNumberKeepsItsValueOrIsRefused)
{
    const QString nbsp(QChar(0x00A0));
    const struct {
        QString Text;
        double Value;
    } cases[] = {
        {QStringLiteral("1234.5"), 1234.5},
        {QStringLiteral("1,234.50"), 7},
        {QStringLiteral("NaN"), 7},
        {QStringLiteral("1") + nbsp + QStringLiteral("234,50"), 1234.5},
        {QStringLiteral("-0,5"), -0.5},
        {QStringLiteral("12abc"), 7},
    };
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
    } pastes[] = {{"Ctrl+V", Qt::Key_V, Qt::ControlModifier}, {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier}};
    Edit->SetFocus();
    WaitEvents(200);
    ASSERT_EQ(QApplication::focusWidget(), Edit->Widget());
    // Both key combinations run every case; resetting to 7 first makes an expected 7 mean the
    // paste was refused.
    for (const auto& paste : pastes)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(paste.Name) + " " + c.Text.toStdString());
            Edit->SetValue(Variant(7.0));
            Clipboard()->SetAsText(c.Text);
            ServerKey(Edit->Widget(), paste.Key, paste.Mods);
            EXPECT_DOUBLE_EQ(Edit->Value().AsDouble(), c.Value);
        }
}

}  // namespace
