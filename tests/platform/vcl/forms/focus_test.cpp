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
