// An edit of the kind under test on a shown form, above another edit that takes the focus away,
// worked with keys and the mouse the X server hands to the program.
#pragma once

#include "support/ScreenPictures.h"
#include "support/ServerKeyboard.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

template <class TEdit>
class EditOnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        ASSERT_TRUE(Keyboard.Available()) << "the X server has no test extension";
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(300, 300, 360, 160);
        Edit = Create<TEdit>(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetBounds(10, 10, 200, 22);
        Other = Create<TDBEditEh>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 100, 100, 22);
        Other->SetTabOrder(1);
    }
    void TearDown() override
    {
        Form.reset();
        WaitEvents(50);
    }

    // Shows the form with the keyboard in Control (the edit under test when none is named).
    void ShowFocused(TWinControl* Control = nullptr)
    {
        TWinControl* c = Control ? Control : Edit;
        ShowAndFocus(Form.get(), c);
        ASSERT_EQ(QApplication::focusWidget(), c->Widget());
        ASSERT_TRUE(WaitFor([&] { return Keyboard.FocusWindow() == xcb_window_t(Form->Widget()->winId()); }));
    }
    void Key(xcb_keysym_t Sym)
    {
        Keyboard.Click(Keyboard.KeyCodeOf(Sym));
        WaitEvents(20);
    }
    void Type(const QString& Text) { ASSERT_TRUE(Keyboard.Type(Text)) << Text.toStdString(); }
    // Waits until the edit's text reads Text.
    ::testing::AssertionResult Shows(const QString& Text)
    {
        if (WaitFor([&] { return Edit->EditText() == Text; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the edit shows \"" << Edit->EditText().toStdString() << "\", not \""
                                             << Text.toStdString() << "\"";
    }
    static QPoint Screen(TControl* c, TPoint p)
    {
        const TPoint s = c->ClientToScreen(p);
        return QPoint(s.X, s.Y);
    }
    static QPoint Centre(TControl* c) { return Screen(c, TPoint(c->Width() / 2, c->Height() / 2)); }
    // The middle of the edit's main button, shown first when it is not.
    QPoint ButtonCentre()
    {
        if (!Edit->EditButton()->GetVisible()) {
            Edit->EditButton()->SetVisible(true);
            WaitEvents(100);
        }
        TEditButtonControlEh* b = Edit->GetEditButtonControlByEditButton(Edit->EditButton());
        return b ? Centre(b) : QPoint();
    }

    TServerKeyboard Keyboard;
    TServerPointer Pointer;
    std::unique_ptr<TForm> Form;
    TEdit* Edit = nullptr;
    TDBEditEh* Other = nullptr;
};

}  // namespace testsupport
