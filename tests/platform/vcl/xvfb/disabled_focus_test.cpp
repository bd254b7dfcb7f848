// On the X server, where the toolkit takes the keyboard from a control as it (or a panel holding
// it) is disabled: once enabled again the control has the keyboard back, unless the user put it
// somewhere else meanwhile.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/ScreenPictures.h"

#include <QApplication>

using namespace testsupport;

namespace {

// A borderless form with an edit and a button on the form itself, plus a panel holding a second
// edit; building it shows the form and waits until its window is active, so each case starts from
// a live window.
struct TJobForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TEdit* Date = nullptr;      // stays usable
    TButton* Start = nullptr;
    TPanel* Result = nullptr;
    TEdit* Grid = nullptr;      // inside Result
    TJobForm()
    {
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(60, 60, 300, 200);
        Date = Create<TEdit>(Form.get());
        Date->SetParent(Form.get());
        Date->SetBounds(10, 10, 150, 21);
        Start = Create<TButton>(Form.get());
        Start->SetParent(Form.get());
        Start->SetBounds(10, 40, 150, 25);
        Result = Create<TPanel>(Form.get());
        Result->SetParent(Form.get());
        Result->SetBounds(10, 80, 280, 100);
        // Owned by the form but parented to the panel, so disabling Result disables Grid too,
        // while the form still frees it.
        Grid = Create<TEdit>(Form.get());
        Grid->SetParent(Result);
        Grid->SetBounds(10, 10, 150, 21);
        Form->Show();
        ActivateUntil(Form->Widget(), [&] { return Form->Widget()->isActiveWindow(); });
    }
    // Asks for the keyboard through ActivateUntil and reports whether the toolkit's focus widget
    // became the control's own widget.
    bool GiveKeyboard(TWinControl* c)
    {
        return ActivateUntil(
            Form->Widget(), [&] { return QApplication::focusWidget() == c->Widget(); }, [&] { c->SetFocus(); });
    }
};

}  // namespace

TEST(DisabledFocusOnX, TheKeyboardComesBackWithTheControl)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    // Had names the control given the keyboard before Job runs; Job disables something and enables
    // it again.
    struct TCase {
        const char* Name;
        TWinControl* (*Had)(TJobForm&);
        TWinControl* (*After)(TJobForm&);   // where the keyboard is once all is enabled again
        void (*Job)(TJobForm&);
    };
    const auto grid = [](TJobForm& f) -> TWinControl* { return f.Grid; };
    const auto start = [](TJobForm& f) -> TWinControl* { return f.Start; };
    const TCase cases[] = {
        {"the panel holding it", grid, grid,
         [](TJobForm& f) {
             f.Result->SetEnabled(false);
             // Events are processed while the control is disabled, so the toolkit has time to take
             // the keyboard away before it comes back.
             WaitEvents(50);
             f.Result->SetEnabled(true);
         }},
        {"the button itself", start, start,
         [](TJobForm& f) {
             f.Start->SetEnabled(false);
             WaitEvents(50);
             f.Start->SetEnabled(true);
         }},
        {"the user moved it meanwhile", grid, [](TJobForm& f) -> TWinControl* { return f.Date; },
         [](TJobForm& f) {
             f.Result->SetEnabled(false);
             // The keyboard moves to Date while the panel is off, so the expected control is Date,
             // not Grid.
             f.Date->SetFocus();
             WaitEvents(50);
             f.Result->SetEnabled(true);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh form per case keeps focus left by one case from deciding the next.
        TJobForm f;
        TWinControl* had = c.Had(f);
        ASSERT_TRUE(f.GiveKeyboard(had));
        c.Job(f);
        TWinControl* after = c.After(f);
        // Focus comes back through events, so the toolkit side is waited for; then the form's own
        // view must agree.
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == after->Widget(); }));
        EXPECT_TRUE(after->Focused());
        EXPECT_EQ(f.Form->ActiveControl(), after);
    }
}
