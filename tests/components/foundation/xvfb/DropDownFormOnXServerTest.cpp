// A drop-down form on a real X server: a top-level window of its own that opens under the edit,
// leaves the keyboard focus and the active window with the edit's form, takes the keys typed
// there, and closes on Escape or on a press outside with the focus still on the edit.
#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/vcl/Mask.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

using namespace testsupport;

namespace {

class TTypedFormEh : public TCustomDropDownFormEh {
public:
    using TCustomDropDownFormEh::TCustomDropDownFormEh;
    QString Typed;

protected:
    void KeyPress(QChar& Key) override { Typed += Key; }
};

void TypeToFocus(int QtKey, const QString& Text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, QtKey, Qt::NoModifier, Text);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Qt::NoModifier, Text);
    QApplication::sendEvent(focus, &release);
}

// A form with an edit that has the keyboard, and a drop-down form of 200 x 120 that opens
// under the edit and records how each run ended.
struct TDropUnderEdit {
    std::unique_ptr<TForm> Host = CreateUnique<TForm>(nullptr);
    TCustomEdit* Edit = nullptr;
    std::unique_ptr<TTypedFormEh> Form = CreateUnique<TTypedFormEh>(nullptr);
    TDynVarsEh Vars{nullptr};
    std::unique_ptr<TEditControlDropDownFormSysParams> Sys = std::make_unique<TEditControlDropDownFormSysParams>();
    std::vector<bool> Accepts;
    TPoint Origin;

    TDropUnderEdit()
    {
        Host->SetBounds(60, 60, 360, 260);
        Edit = Create<TCustomEdit>(Host.get());
        Edit->SetParent(Host.get());
        Edit->SetBounds(10, 10, 150, 22);
        ShowAndFocus(Host.get(), Edit);
        Form->SetBounds(0, 0, 200, 120);
        Sys->SetEditControl(Edit);
        Origin = Edit->ClientToScreen(TPoint(0, 0));
    }
    void Open()
    {
        Form->ExecuteNomodal(Bounds(Origin.X, Origin.Y, Edit->Width(), Edit->Height()), nullptr, daLeft, &Vars, Sys.get(),
                             [this](TCustomForm*, bool Accept, TDynVarsEh*, TDropDownFormSysParams*) {
                                 Accepts.push_back(Accept);
                             });
    }
};

TEST(DropDownFormOnXServer, OpensAsItsOwnWindowAndLeavesTheFocusWithTheEdit)
{
    if (!testsupport::XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TDropUnderEdit run;
    TCustomEdit* edit = run.Edit;
    auto& host = run.Host;
    auto& form = run.Form;
    const std::vector<bool>& accepts = run.Accepts;
    const TPoint origin = run.Origin;
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    for (int round = 0; round < 2; ++round) {
        run.Open();
        WaitEvents(300);
        QWidget* w = form->Widget();
        ASSERT_TRUE(w->isWindow());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry().top(), origin.Y + edit->Height() + 1);
        // The edit keeps the keyboard and its form stays the active window.
        EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
        EXPECT_TRUE(host->Widget()->isActiveWindow());

        TypeToFocus(Qt::Key_K, QStringLiteral("k"));
        EXPECT_EQ(form->Typed, QStringLiteral("k").repeated(round + 1));
        if (round == 0) {
            TypeToFocus(Qt::Key_Escape, QString());
        } else {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 200),
                              host->Widget()->mapToGlobal(QPointF(300, 200)), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(host->Widget(), &press);
        }
        WaitEvents(200);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
        EXPECT_TRUE(host->Widget()->isActiveWindow());
    }
    EXPECT_EQ(accepts, (std::vector<bool>{false, false}));
    // Keys typed now are the edit's again.
    TypeToFocus(Qt::Key_K, QStringLiteral("k"));
    EXPECT_EQ(form->Typed, QStringLiteral("kk"));
}

}  // namespace

namespace {

// With the keyboard and the pointer of the X server: keys typed while the form is open reach it,
// its sizing bar dragged down makes it taller (a press on it does not close it), and its close
// button ends the run without accepting; the edit keeps the keyboard all along.
TEST(DropDownFormOnXServer, RealKeysAndTheSizingBarAndTheCloseButton)
{
    if (!testsupport::XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    TServerKeyboard keyboard;
    TServerPointer pointer;
    ASSERT_TRUE(keyboard.Available() && pointer.Available());
    TDropUnderEdit run;
    TCustomEdit* edit = run.Edit;
    auto& host = run.Host;
    auto& form = run.Form;
    const std::vector<bool>& accepts = run.Accepts;
    ASSERT_EQ(QApplication::focusWidget(), edit->Widget());
    ASSERT_TRUE(WaitFor([&] { return keyboard.FocusWindow() == xcb_window_t(host->Widget()->winId()); }));
    run.Open();
    ASSERT_TRUE(WaitFor([&] { return form->Widget()->isVisible(); }));
    WaitEvents(100);

    keyboard.Click(keyboard.KeyCodeOf('k'));
    keyboard.Click(keyboard.KeyCodeOf('m'));
    EXPECT_TRUE(WaitFor([&] { return form->Typed == QStringLiteral("km"); })) << form->Typed.toStdString();

    TDDFSizingBarEh* bar = form->SizingBar();
    ASSERT_TRUE(bar->Visible());
    const int height = form->Height();
    const TPoint grab = bar->ClientToScreen(TPoint(bar->Width() / 2, bar->Height() - 3));
    pointer.Press(QPoint(grab.X, grab.Y));
    WaitEvents(30);
    pointer.MoveTo(QPoint(grab.X, grab.Y + 20));
    WaitEvents(30);
    pointer.MoveTo(QPoint(grab.X, grab.Y + 40));
    const bool taller = WaitFor([&] { return form->Height() == height + 40; });
    pointer.Release();
    WaitEvents(50);
    EXPECT_TRUE(taller) << form->Height() << " from " << height;
    EXPECT_TRUE(form->Widget()->isVisible());
    EXPECT_TRUE(accepts.empty());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());

    TControl* close = form->CloseButton();
    ASSERT_TRUE(close->Visible());
    const TPoint c = close->ClientToScreen(TPoint(close->Width() / 2, close->Height() / 2));
    pointer.Click(QPoint(c.X, c.Y));
    ASSERT_TRUE(WaitFor([&] { return !accepts.empty(); }));
    EXPECT_EQ(accepts, std::vector<bool>{false});
    EXPECT_FALSE(form->Widget()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), edit->Widget());
    form.reset();
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitEvents(100);
}

}  // namespace
