// The form's focus bookkeeping when an exit handler refuses the leaving: the active control is
// the one that really holds the focus, and no handler runs twice for one move.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

struct TRefusingForm {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TEdit* Kept = nullptr;
    TEdit* Other = nullptr;
    TEdit* Third = nullptr;
    QStringList Events;
    TRefusingForm()
    {
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 300, 200);
        int top = 10;
        for (TEdit** e : {&Kept, &Other, &Third}) {
            *e = Create<TEdit>(Form.get());
            (*e)->SetParent(Form.get());
            (*e)->SetBounds(10, top, 150, 21);
            top += 30;
        }
        for (TEdit* e : {Kept, Other, Third}) {
            const QString name = e == Kept ? QStringLiteral("kept") : e == Other ? QStringLiteral("other") : QStringLiteral("third");
            e->OnEnter = TNotifyEvent([this, name](TObject*) { Events << QStringLiteral("enter ") + name; });
        }
        Other->OnExit = TNotifyEvent([this](TObject*) { Events << QStringLiteral("exit other"); });
        Kept->OnExit = TNotifyEvent([this](TObject*) {
            Events << QStringLiteral("exit kept");
            Kept->SetFocus();
        });
        Form->Show();
        QApplication::processEvents();
        Kept->SetFocus();
        QApplication::processEvents();
        Events.clear();
    }
};

}  // namespace

TEST(FormFocus, AnExitHandlerThatKeepsTheFocusKeepsTheActiveControl)
{
    // Each way of leaving: a direct focus request, the form's active control, Tab.
    struct TCase {
        const char* Name;
        void (*Leave)(TRefusingForm&);
    };
    const TCase cases[] = {
        {"SetFocus", [](TRefusingForm& f) { f.Other->SetFocus(); }},
        {"ActiveControl", [](TRefusingForm& f) { f.Form->SetActiveControl(f.Third); }},
        {"Tab", [](TRefusingForm& f) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
             QApplication::sendEvent(f.Kept->Widget(), &press);
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
             QApplication::sendEvent(f.Kept->Widget(), &release);
         }},
    };
    for (const TCase& c : cases) {
        TRefusingForm f;
        ASSERT_EQ(f.Form->ActiveControl(), f.Kept) << c.Name;
        c.Leave(f);
        QApplication::processEvents();
        EXPECT_EQ(f.Form->ActiveControl(), f.Kept) << c.Name;
        EXPECT_TRUE(f.Kept->Focused()) << c.Name;
        // The leaving was asked once; the refused control was never entered or left.
        EXPECT_EQ(f.Events, QStringList{QStringLiteral("exit kept")}) << c.Name;
        if (QApplication::focusWidget()) {
            EXPECT_EQ(QApplication::focusWidget(), f.Kept->Widget()) << c.Name;
        }
        // Once the handler lets go, the same move goes through.
        f.Kept->OnExit = TNotifyEvent();
        f.Events.clear();
        c.Leave(f);
        QApplication::processEvents();
        EXPECT_NE(f.Form->ActiveControl(), f.Kept) << c.Name;
        EXPECT_TRUE(f.Form->ActiveControl()->Focused()) << c.Name;
        EXPECT_EQ(f.Events.size(), 1) << c.Name << " " << f.Events.join(u',').toStdString();
    }
}

TEST(FormFocus, AHandlerThatSendsTheFocusElsewhereWinsAndRunsOnce)
{
    // Kept is left for Other; a handler on the way sends the focus on to Third. Its move is
    // the last word: the request that was under way neither resumes nor repeats a handler.
    struct TCase {
        const char* Name;
        bool OnEnterOfOther;
        QStringList Events;
    };
    const TCase cases[] = {
        {"exit of the control left", false, {"exit kept", "enter third"}},
        {"enter of the control taking it", true, {"exit kept", "enter other", "exit other", "enter third"}},
    };
    for (const TCase& c : cases) {
        TRefusingForm f;
        int sent = 0;
        TNotifyEvent send([&](TObject*) {
            f.Events << (c.OnEnterOfOther ? QStringLiteral("enter other") : QStringLiteral("exit kept"));
            if (++sent < 50)   // a handler run again and again would otherwise recurse for ever
                f.Third->SetFocus();
        });
        if (c.OnEnterOfOther) {
            f.Kept->OnExit = TNotifyEvent([&f](TObject*) { f.Events << QStringLiteral("exit kept"); });
            f.Other->OnEnter = send;
        } else {
            f.Kept->OnExit = send;
        }
        f.Other->SetFocus();
        QApplication::processEvents();
        EXPECT_EQ(sent, 1) << c.Name;
        EXPECT_EQ(f.Events, c.Events) << c.Name << ": " << f.Events.join(u',').toStdString();
        EXPECT_EQ(f.Form->ActiveControl(), f.Third) << c.Name;
        EXPECT_TRUE(f.Third->Focused()) << c.Name;
        if (QApplication::focusWidget()) {
            EXPECT_EQ(QApplication::focusWidget(), f.Third->Widget()) << c.Name;
        }
    }
}
