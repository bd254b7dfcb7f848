// On the X server, where the toolkit delivers focus events of its own: an edit whose exit
// handler keeps the focus keeps it against a focus request, Tab and a click on a check box, its
// handler runs once per attempt, and the refused check box is not toggled.
#include "support/XvfbEnvironment.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "support/ScreenPictures.h"
#include "support/WidgetInput.h"

#include <QApplication>

using namespace testsupport;

namespace {

struct TRefusalForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TEdit* Kept = nullptr;
    TEdit* Other = nullptr;
    TCheckBox* Box = nullptr;
    int Exits = 0, Enters = 0, Clicks = 0;
    bool Refuse = true;
    TRefusalForm()
    {
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(60, 60, 300, 140);
        Kept = Create<TEdit>(Form.get());
        Kept->SetParent(Form.get());
        Kept->SetBounds(10, 10, 150, 21);
        Other = Create<TEdit>(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(10, 40, 150, 21);
        Box = Create<TCheckBox>(Form.get());
        Box->SetParent(Form.get());
        Box->SetBounds(10, 70, 150, 17);
        Box->SetCaption(QStringLiteral("Только ошибки"));
        Kept->OnExit = TNotifyEvent([this](TObject*) {
            ++Exits;
            if (Refuse)
                Kept->SetFocus();
        });
        Other->OnEnter = TNotifyEvent([this](TObject*) { ++Enters; });
        Box->OnEnter = TNotifyEvent([this](TObject*) { ++Enters; });
        Box->OnClick = TNotifyEvent([this](TObject*) { ++Clicks; });
        Form->Show();
        ActivateUntil(
            Form->Widget(), [&] { return QApplication::focusWidget() == Kept->Widget(); }, [&] { Kept->SetFocus(); });
        Exits = Enters = 0;
    }
};

}  // namespace

TEST(FocusRefusalOnX, TheEditKeepsTheFocusAndTheBoxStaysAsItWas)
{
    if (!XvfbEnvironment::Available())
        GTEST_SKIP() << "no display server";
    struct TCase {
        const char* Name;
        void (*Leave)(TRefusalForm&);
    };
    const TCase cases[] = {
        {"SetFocus", [](TRefusalForm& f) { f.Other->SetFocus(); }},
        {"Tab", [](TRefusalForm& f) { PressKey(f.Kept->Widget(), Qt::Key_Tab); }},
        {"click on the box", [](TRefusalForm& f) { LeftClick(f.Box->Widget(), QPoint(5, 8)); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRefusalForm f;
        ASSERT_EQ(QApplication::focusWidget(), f.Kept->Widget());
        c.Leave(f);
        WaitEvents(100);
        EXPECT_EQ(QApplication::focusWidget(), f.Kept->Widget());
        EXPECT_EQ(f.Form->ActiveControl(), f.Kept);
        EXPECT_TRUE(f.Kept->Focused());
        EXPECT_EQ(f.Exits, 1);
        EXPECT_EQ(f.Enters, 0);
        EXPECT_FALSE(f.Box->Checked());
        EXPECT_EQ(f.Clicks, 0);
        // Let go, the same move goes through.
        f.Refuse = false;
        c.Leave(f);
        WaitEvents(100);
        EXPECT_NE(QApplication::focusWidget(), f.Kept->Widget());
        EXPECT_NE(f.Form->ActiveControl(), f.Kept);
        EXPECT_EQ(f.Exits, 2);
        EXPECT_EQ(f.Enters, 1);
    }
}
