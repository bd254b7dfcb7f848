#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/PopupMenus.h"
#include "support/MenuWaiting.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

using namespace vcltest;
using testsupport::ClickMenuAction;
using testsupport::WhenMenuShows;

namespace {

// Chooses the action with the text (through the keyboard, as a user would).
void Choose(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text) {
            m->setActiveAction(a);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(m, &press);
            return;
        }
    m->close();
}

struct PopupFixture : ::testing::Test {
    TForm* Form = nullptr;
    TCustomControl* Panel = nullptr;
    TCustomControl* Child = nullptr;
    TPopupMenu* Menu = nullptr;
    QStringList Clicked;

    TMenuItem* AddItem(TMenuItem* parent, const QString& caption)
    {
        auto* item = Create<TMenuItem>(Form);
        item->Caption = caption;
        item->OnClick = TNotifyEvent(this, &PopupFixture::ItemClick);
        parent->Add(item);
        return item;
    }
    void ItemClick(TObject* Sender) { Clicked << static_cast<TMenuItem*>(Sender)->Caption; }

    void SetUp() override
    {
        Form = Create<TForm>(nullptr);
        Form->SetBounds(100, 100, 300, 200);
        Panel = Create<TCustomControl>(Form);
        Panel->SetParent(Form);
        Panel->SetBounds(10, 10, 200, 150);
        Child = Create<TCustomControl>(Form);
        Child->SetParent(Panel);
        Child->SetBounds(10, 10, 50, 50);
        Menu = Create<TPopupMenu>(Form);
        AddItem(Menu->Items(), QStringLiteral("Копировать"));
        AddItem(Menu->Items(), QStringLiteral("-"));
        TMenuItem* off = AddItem(Menu->Items(), QStringLiteral("Вставить"));
        off->SetEnabled(false);
        TMenuItem* hidden = AddItem(Menu->Items(), QStringLiteral("Скрытый"));
        hidden->SetVisible(false);
        TMenuItem* sub = AddItem(Menu->Items(), QStringLiteral("Итог"));
        AddItem(sub, QStringLiteral("Сумма"))->Checked = true;
        AddItem(sub, QStringLiteral("Среднее"));
        Form->Show();
    }
    void TearDown() override { delete Form; }
};

} // namespace

TEST_F(PopupFixture, QtMenuMirrorsTheItems)
{
    std::unique_ptr<QMenu> m(Menu->BuildQMenu());
    const QList<QAction*> a = m->actions();
    ASSERT_EQ(a.size(), 4);   // the hidden item is left out
    EXPECT_EQ(a[0]->text(), QStringLiteral("Копировать"));
    EXPECT_TRUE(a[1]->isSeparator());
    EXPECT_FALSE(a[2]->isEnabled());
    ASSERT_NE(a[3]->menu(), nullptr);
    const QList<QAction*> sub = a[3]->menu()->actions();
    ASSERT_EQ(sub.size(), 2);
    EXPECT_TRUE(sub[0]->isChecked());
    EXPECT_FALSE(sub[1]->isChecked());
    EXPECT_EQ(sub[1]->data().value<void*>(), Menu->Items()->Items(4)->Items(1));
}

TEST_F(PopupFixture, RightClickPopsUpTheControlsMenuAndClicksAfterClose)
{
    Child->SetPopupMenu(Menu);
    QStringList order;
    struct Sink {
        QStringList* Order;
        void Popped(TObject*) { *Order << QStringLiteral("popup"); }
        void Closed(TObject*) { *Order << QStringLiteral("close"); }
    } sink{&order};
    Menu->OnPopup = TNotifyEvent(&sink, &Sink::Popped);
    Menu->OnClose = TNotifyEvent(&sink, &Sink::Closed);
    bool visibleAtClick = true;
    Menu->Items()->Items(0)->OnClick = [&] {
        struct C {
            bool* Visible;
            QStringList* Order;
            void Click(TObject*)
            {
                *Visible = QApplication::activePopupWidget() != nullptr;
                *Order << QStringLiteral("click");
            }
        };
        static C c;
        c = C{&visibleAtClick, &order};
        return TNotifyEvent(&c, &C::Click);
    }();
    WhenMenuShows([](QMenu* m) { Choose(m, QStringLiteral("Копировать")); });
    Child->Perform(WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    EXPECT_EQ(order, (QStringList{QStringLiteral("popup"), QStringLiteral("close"), QStringLiteral("click")}));
    EXPECT_FALSE(visibleAtClick);
    EXPECT_EQ(Menu->PopupComponent, Child);
    EXPECT_EQ(Menu->PopupPoint(), Child->ClientToScreen(TPoint(5, 6)));
}

TEST_F(PopupFixture, RequestClimbsToTheParentsMenu)
{
    Panel->SetPopupMenu(Menu);
    WhenMenuShows([](QMenu* m) { Choose(m, QStringLiteral("Копировать")); });
    const TPoint at = Child->ClientToScreen(TPoint(1, 1));
    EXPECT_EQ(Child->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(at.X, at.Y)), 1);
    EXPECT_EQ(Clicked, QStringList{QStringLiteral("Копировать")});
    EXPECT_EQ(Menu->PopupComponent, Panel);
}

TEST_F(PopupFixture, NoMenuWhenHandledOrNotAutoPopup)
{
    Child->SetPopupMenu(Menu);
    int popups = 0;
    struct Sink {
        int* N;
        bool Handle = false;
        void Popped(TObject*) { ++*N; }
        void Context(TObject*, TPoint, bool& Handled) { Handled = Handle; }
    } sink{&popups};
    Menu->OnPopup = TNotifyEvent(&sink, &Sink::Popped);
    Child->OnContextPopup = TContextPopupEvent(&sink, &Sink::Context);
    sink.Handle = true;
    EXPECT_EQ(Child->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(120, 120)), 1);
    sink.Handle = false;
    Menu->AutoPopup = false;
    EXPECT_EQ(Child->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(120, 120)), 0);
    EXPECT_EQ(popups, 0);
}

// A control whose menu is freed first lets it go: a later request pops nothing up and climbs on.
TEST_F(PopupFixture, AFreedMenuIsLetGoAndPopsNothingUp)
{
    Child->SetPopupMenu(Menu);
    delete Menu;
    Menu = nullptr;
    EXPECT_EQ(Child->PopupMenu(), nullptr);
    EXPECT_EQ(Child->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(120, 120)), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PopupFixture, KeyboardRequestAndAlignment)
{
    Form->SetBounds(300, 100, 400, 200);
    Panel->SetBounds(10, 10, 350, 150);
    Child->SetBounds(250, 10, 50, 50);
    Child->SetPopupMenu(Menu);
    for (TPopupAlignment align : {paLeft, paRight, paCenter}) {
        SCOPED_TRACE(int(align));
        Menu->Alignment = align;
        QRect shown;
        WhenMenuShows([&](QMenu* m) {
            shown = m->geometry();
            m->close();
        });
        // A request from the keyboard carries no point: the menu goes to the control's corner.
        Child->Perform(WM_CONTEXTMENU, 0, LPARAM(-1));
        const TPoint corner = Child->ClientToScreen(TPoint(0, 0));
        EXPECT_EQ(Menu->PopupPoint(), corner);
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_LT(shown.width(), corner.X);   // room on the left, so Qt does not move it
        const int expectedLeft = align == paLeft ? corner.X
            : align == paRight                   ? corner.X - shown.width()
                                                 : corner.X - shown.width() / 2;
        EXPECT_EQ(shown.left(), expectedLeft);
        EXPECT_EQ(shown.top(), corner.Y);
    }
    EXPECT_TRUE(Clicked.isEmpty());
}

// Items that start a new column stand beside the ones before, after a bar for a bar break;
// radio items show round marks, not check marks; the mouse and the arrow keys reach the
// items of either column.
TEST_F(PopupFixture, ABreakStartsAColumnAfterABarAndRadioItemsShowRoundMarks)
{
    auto* menu = Create<TPopupMenu>(Form);
    auto add = [&](const char* Caption) { return AddItem(menu->Items(), QString::fromUtf8(Caption)); };
    add("Отметить проверенным");
    add("Отметить непроверенным")->Checked = true;   // a check mark, to tell from a round one
    TMenuItem* all = add("Показать все");
    TMenuItem* hide = add("Скрыть проверенные");
    for (TMenuItem* radio : {all, hide}) {
        radio->RadioItem = true;
        radio->GroupIndex = 1;
        radio->AutoCheck = true;
    }
    all->Break = mbBarBreak;
    all->Checked = true;

    QList<QRect> at;
    QRect window;
    QImage face;
    QColor bar;
    WhenMenuShows([&](QMenu* m) {
        window = m->rect();
        for (QAction* a : m->actions())
            at << MenuItemGeometry(m, a);
        face = m->grab().toImage();
        bar = m->palette().color(QPalette::Dark);
        ClickMenuAction(m, m->actions().at(3));
    });
    menu->Popup(200, 200);
    ASSERT_EQ(at.size(), 4);
    // two columns of two, the second one right of the first, both from the same top
    EXPECT_EQ(at[1].top(), at[0].bottom() + 1);
    EXPECT_GT(at[2].left(), at[0].right());
    EXPECT_EQ(at[2].top(), at[0].top());
    EXPECT_EQ(at[3].top(), at[2].bottom() + 1);
    EXPECT_EQ(at[3].left(), at[2].left());
    EXPECT_TRUE(window.contains(at[3]));
    EXPECT_LT(window.height(), at[0].height() * 4);
    // the bar: a column between the two in the shadow colour down both rows
    int barColumns = 0;
    for (int x = at[0].right() + 1; x < at[2].left(); ++x) {
        bool down = true;
        for (int y = at[0].top(); y <= at[1].bottom(); ++y)
            down = down && face.pixel(x, y) == bar.rgb();
        barColumns += down;
    }
    EXPECT_EQ(barColumns, 1);
    // the checked radio item's mark is round, unlike the check mark; the other radio has none
    // the mark's column, left of every caption
    const int side = std::min(at[0].height(), 21) - 1;
    auto mark = [&](int Item) { return face.copy(at[Item].left(), at[Item].top(), side, side); };
    auto blank = [&](const QImage& Img) {
        for (int y = 0; y < Img.height(); ++y)
            for (int x = 0; x < Img.width(); ++x)
                if (Img.pixel(x, y) != Img.pixel(0, 0))
                    return false;
        return true;
    };
    EXPECT_FALSE(blank(mark(2)));
    EXPECT_NE(mark(2), mark(1));
    EXPECT_TRUE(blank(mark(3)));
    // the click in the second column chose its item, which took the group's mark
    EXPECT_EQ(Clicked, QStringList{QStringLiteral("Скрыть проверенные")});
    EXPECT_TRUE(hide->Checked);
    EXPECT_FALSE(all->Checked);

    // Right goes to the second column, Down within it, Left back to the first at that height.
    Clicked.clear();
    QStringList path;
    WhenMenuShows([&](QMenu* m) {
        m->setActiveAction(m->actions().at(0));
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Return}) {
            path << m->activeAction()->text();
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(m, &press);
        }
    });
    menu->Popup(200, 200);
    EXPECT_EQ(path, (QStringList{QStringLiteral("Отметить проверенным"), QStringLiteral("Показать все"),
                                 QStringLiteral("Скрыть проверенные"), QStringLiteral("Отметить непроверенным")}));
    EXPECT_EQ(Clicked, QStringList{QStringLiteral("Отметить непроверенным")});
}

// The keyboard asks for the focused control's menu as the right button does: Shift+F10 as it
// goes down, the menu key once let go; the control gets the key first and may keep it, and
// F10 with other shift keys is not the request.
TEST_F(PopupFixture, ShiftF10AndTheMenuKeyPopUpTheFocusedControlsMenuAtItsCorner)
{
    Child->SetPopupMenu(Menu);
    struct Sink {
        Word Kept = 0;
        int Popups = 0;
        void Key(TObject*, Word& K, TShiftState) { K = K == Kept ? Word(0) : K; }
        // the menu closes as soon as its loop runs
        void Popped(TObject*)
        {
            ++Popups;
            QTimer::singleShot(0, [] {
                if (QWidget* m = QApplication::activePopupWidget())
                    m->close();
            });
        }
    } sink;
    Child->OnKeyDown = TKeyEvent(&sink, &Sink::Key);
    Child->OnKeyUp = TKeyEvent(&sink, &Sink::Key);
    Menu->OnPopup = TNotifyEvent(&sink, &Sink::Popped);
    struct Case {
        const char* What;
        int Key;
        Qt::KeyboardModifiers Mods;
        Word Kept;
        int OnPress, OnRelease;   // menus shown as the key goes down, as it comes up
    } cases[] = {
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, 0, 1, 0},
        {"the menu key", Qt::Key_Menu, Qt::NoModifier, 0, 0, 1},
        {"Shift+F10 kept by the control", Qt::Key_F10, Qt::ShiftModifier, VK_F10, 0, 0},
        {"the menu key kept by the control", Qt::Key_Menu, Qt::NoModifier, VK_APPS, 0, 0},
        {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, 0, 0, 0},
        {"Alt+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::AltModifier, 0, 0, 0},
    };
    QWidget* widget = Child->Widget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        sink.Kept = c.Kept;
        sink.Popups = 0;
        Menu->PopupComponent = nullptr;
        QKeyEvent down(QEvent::KeyPress, c.Key, c.Mods);
        QApplication::sendEvent(widget, &down);
        EXPECT_EQ(sink.Popups, c.OnPress);
        QKeyEvent up(QEvent::KeyRelease, c.Key, c.Mods);
        QApplication::sendEvent(widget, &up);
        EXPECT_EQ(sink.Popups, c.OnPress + c.OnRelease);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        if (sink.Popups == 0)
            continue;
        // no point comes with the request: the menu stands at the control's corner
        EXPECT_EQ(Menu->PopupComponent, Child);
        EXPECT_EQ(Menu->PopupPoint(), Child->ClientToScreen(TPoint(0, 0)));
    }
    EXPECT_TRUE(Clicked.isEmpty());
}
