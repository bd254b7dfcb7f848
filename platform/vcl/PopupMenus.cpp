// Popup menus shown through QMenu.
#include "PopupMenus.h"
#include "ImgList.h"

#include "Controls.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <map>
#include <memory>

DOV_PUBLISHED(TPopupMenu)
{
    P.Prop("Alignment", &TPopupMenu::Alignment).Default(paLeft);
    P.Prop("AutoPopup", &TPopupMenu::AutoPopup).Default(true);
    P.Event("OnPopup", &TPopupMenu::OnPopup);
    P.Event("OnClose", &TPopupMenu::OnClose);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::DoPopup(TObject* Sender)
{
    if (OnPopup)
        OnPopup(Sender);
}

void TPopupMenu::DoClose()
{
    if (OnClose)
        OnClose(this);
}

namespace {

TMenuItem* ActionItem(const QAction* Action)
{
    return Action ? static_cast<TMenuItem*>(Action->data().value<void*>()) : nullptr;
}

// A menu window whose items can start new columns (an item's Break), with a bar before the
// column for mbBarBreak. Qt lays the items out in one column; this window places them in
// columns, paints them there and hands Qt's own handling a point of Qt's layout, so choosing,
// hovering and the keys work as in any menu. Without a break it is a plain menu.
class TColumnMenu : public QMenu {
public:
    explicit TColumnMenu(QWidget* Parent = nullptr) : QMenu(Parent) {}
    TColumnMenu(const QString& Title, QWidget* Parent) : QMenu(Title, Parent) {}

    struct TLayout {
        std::vector<std::pair<QAction*, QRect>> Items;
        std::vector<int> Bars;   // the x of each bar
        int Top = 0, Bottom = 0;
        int Columns = 1;
    };

    // Where the items stand: in Qt's layout while the menu has one column.
    TLayout Layout() const
    {
        TLayout l;
        int x = 0, y = 0, width = 0;
        bool first = true;
        for (QAction* a : actions()) {
            const QRect own = actionGeometry(a);
            if (own.isNull())
                continue;
            if (first) {
                x = own.left();
                y = l.Top = own.top();
                width = own.width();
            } else if (const TMenuItem* item = ActionItem(a); item && item->Break != mbNone) {
                x += width + kColumnGap;
                y = l.Top;
                ++l.Columns;
                if (item->Break == mbBarBreak)
                    l.Bars.push_back(x - kColumnGap / 2 - 1);
            }
            first = false;
            const QRect r(x, y, width, own.height());
            l.Items.emplace_back(a, r);
            y += r.height();
            l.Bottom = std::max(l.Bottom, y);
        }
        return l;
    }
    QRect ItemRect(QAction* Action) const
    {
        for (const auto& [a, r] : Layout().Items)
            if (a == Action)
                return r;
        return QRect();
    }
    QAction* ItemAt(QPoint P) const
    {
        for (const auto& [a, r] : Layout().Items)
            if (r.contains(P))
                return a;
        return nullptr;
    }

    QSize sizeHint() const override
    {
        const QSize own = QMenu::sizeHint();
        const TLayout l = Layout();
        if (l.Columns == 1)
            return own;
        QRect qtItems, items;
        for (const auto& [a, r] : l.Items) {
            qtItems |= actionGeometry(a);
            items |= r;
        }
        return own + QSize(items.right() - qtItems.right(), items.bottom() - qtItems.bottom());
    }

protected:
    bool event(QEvent* E) override
    {
        const bool done = QMenu::event(E);
        // Qt repaints the rectangles of its own layout as the selection moves.
        switch (E->type()) {
        case QEvent::MouseMove: case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
        case QEvent::KeyPress: case QEvent::Leave: case QEvent::Timer:
            if (Layout().Columns > 1)
                update();
            break;
        default: break;
        }
        return done;
    }
    void paintEvent(QPaintEvent* E) override
    {
        const TLayout l = Layout();
        if (l.Columns == 1) {
            QMenu::paintEvent(E);
            return;
        }
        QPainter p(this);
        QStyleOptionMenuItem panel;
        panel.initFrom(this);
        panel.state = QStyle::State_None;
        panel.checkType = QStyleOptionMenuItem::NotCheckable;
        panel.maxIconWidth = 0;
        panel.reservedShortcutWidth = 0;
        style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, this);
        QRegion empty(rect());
        for (const auto& [a, r] : l.Items) {
            empty -= r;
            p.setClipRect(r);
            QStyleOptionMenuItem item;
            initStyleOption(&item, a);
            item.rect = r;
            style()->drawControl(QStyle::CE_MenuItem, &item, &p, this);
        }
        if (const int fw = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this)) {
            QRegion border;
            border += QRect(0, 0, fw, height());
            border += QRect(width() - fw, 0, fw, height());
            border += QRect(0, 0, width(), fw);
            border += QRect(0, height() - fw, width(), fw);
            p.setClipRegion(border);
            empty -= border;
            QStyleOptionFrame frame;
            frame.rect = rect();
            frame.palette = palette();
            frame.state = QStyle::State_None;
            frame.lineWidth = fw;
            frame.midLineWidth = 0;
            style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, this);
        }
        p.setClipRegion(empty);
        panel.menuItemType = QStyleOptionMenuItem::EmptyArea;
        panel.rect = rect();
        panel.menuRect = rect();
        style()->drawControl(QStyle::CE_MenuEmptyArea, &panel, &p, this);
        // An etched bar: a shadow line and a light one beside it.
        p.setClipping(false);
        for (int x : l.Bars) {
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(x, l.Top, x, l.Bottom - 1);
            p.setPen(palette().color(QPalette::Light));
            p.drawLine(x + 1, l.Top, x + 1, l.Bottom - 1);
        }
    }
    void mouseMoveEvent(QMouseEvent* E) override
    {
        if (Layout().Columns == 1) {
            QMenu::mouseMoveEvent(E);
            return;
        }
        QMouseEvent e = Moved(E, ToQtLayout(E->position().toPoint()));
        QMenu::mouseMoveEvent(&e);
    }
    void mousePressEvent(QMouseEvent* E) override
    {
        if (Layout().Columns == 1) {
            QMenu::mousePressEvent(E);
            return;
        }
        if (!rect().contains(E->position().toPoint())) {
            QMouseEvent e = Moved(E, QPoint(-1, -1));
            QMenu::mousePressEvent(&e);
            return;
        }
        // Qt takes a press outside its own layout's window for one outside the menu: pressed on
        // no item, then the item under the mouse selected.
        QMouseEvent e = Moved(E, Nowhere());
        QMenu::mousePressEvent(&e);
        if (QAction* a = ItemAt(E->position().toPoint()); a && !a->isSeparator())
            setActiveAction(a);
    }
    void mouseReleaseEvent(QMouseEvent* E) override
    {
        if (Layout().Columns == 1) {
            QMenu::mouseReleaseEvent(E);
            return;
        }
        QMouseEvent e = Moved(E, ToQtLayout(E->position().toPoint()));
        QMenu::mouseReleaseEvent(&e);
    }
    void keyPressEvent(QKeyEvent* E) override
    {
        const TLayout l = Layout();
        QAction* current = activeAction();
        const bool left = E->key() == Qt::Key_Left, right = E->key() == Qt::Key_Right;
        if (l.Columns > 1 && current && (left || (right && !current->menu()))) {
            // Left and Right go to the item of the column beside that is nearest in height.
            const QRect from = ItemRect(current);
            QAction* best = nullptr;
            int bestColumnGap = 0, bestDistance = 0;
            for (const auto& [a, r] : l.Items) {
                if (a->isSeparator() || (left ? r.left() >= from.left() : r.left() <= from.left()))
                    continue;
                const int gap = std::abs(r.left() - from.left());
                const int distance = std::abs(r.center().y() - from.center().y());
                if (!best || gap < bestColumnGap || (gap == bestColumnGap && distance < bestDistance)) {
                    best = a;
                    bestColumnGap = gap;
                    bestDistance = distance;
                }
            }
            if (best) {
                setActiveAction(best);
                update();
                return;
            }
        }
        QMenu::keyPressEvent(E);
    }

private:
    static constexpr int kColumnGap = 8;

    // A point of the window on no item of Qt's layout: right of its single column.
    QPoint Nowhere() const { return QPoint(width() - 1, height() - 1); }
    // The point of Qt's layout that stands where P stands in the columns; outside the window,
    // a point outside both.
    QPoint ToQtLayout(QPoint P) const
    {
        if (!rect().contains(P))
            return QPoint(-1, -1);
        QAction* a = ItemAt(P);
        if (!a)
            return Nowhere();
        return actionGeometry(a).topLeft() + (P - ItemRect(a).topLeft());
    }
    static QMouseEvent Moved(const QMouseEvent* E, QPoint To)
    {
        // The screen position stays: Qt tells by it whether the mouse is over the menu.
        return QMouseEvent(E->type(), QPointF(To), QPointF(To), E->globalPosition(), E->button(), E->buttons(),
                           E->modifiers(), E->pointingDevice());
    }
};

}  // namespace

QMenu* CreateMenuWindow(QWidget* Parent) { return new TColumnMenu(Parent); }

QRect MenuItemGeometry(const QMenu* Menu, QAction* Action)
{
    if (auto* columns = dynamic_cast<const TColumnMenu*>(Menu))
        return columns->ItemRect(Action);
    return Menu->actionGeometry(Action);
}

QAction* MenuItemAt(const QMenu* Menu, QPoint P)
{
    if (auto* columns = dynamic_cast<const TColumnMenu*>(Menu))
        return columns->ItemAt(P);
    return Menu->actionAt(P);
}

QIcon MenuItemIcon(const TMenuItem* Item)
{
    const TMenu* menu = Item->GetParentMenu();
    TBitmap picture;
    if (!menu || !menu->Images() || !menu->Images()->GetBitmap(Item->ImageIndex, &picture))
        return QIcon();
    return QIcon(QPixmap::fromImage(picture.ToImage()));
}

void AddMenuItems(QMenu* menu, const TMenuItem* parent, bool AutoHotkeys)
{
    std::vector<TMenuItem*> shown;
    QStringList captions;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Visible()) {
            shown.push_back(parent->Items(i));
            captions << parent->Items(i)->Caption;
        }
    if (AutoHotkeys)
        captions = WithAutomaticHotkeys(captions);
    // The radio items of a group exclude each other and show a round mark.
    std::map<int, QActionGroup*> groups;
    for (size_t i = 0; i < shown.size(); ++i) {
        TMenuItem* item = shown[i];
        if (item->Caption == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        // Our captions mark the accelerator with '&' as Qt does.
        const QString caption = captions[int(i)];
        QAction* a;
        if (item->Count() > 0) {
            QMenu* sub = new TColumnMenu(caption, menu);
            menu->addMenu(sub);
            AddMenuItems(sub, item, AutoHotkeys);
            a = sub->menuAction();
        } else {
            // Text after a tab is shown as the shortcut; Qt itself does not act on it.
            const QString keys = ShortCutToText(item->ShortCut);
            a = menu->addAction(keys.isEmpty() ? caption : caption + u'\t' + keys);
        }
        a->setEnabled(item->Enabled());
        a->setIcon(MenuItemIcon(item));
        if (item->RadioItem && item->Count() == 0) {
            QActionGroup*& group = groups[item->GroupIndex];
            if (!group)
                group = new QActionGroup(menu);
            a->setCheckable(true);
            group->addAction(a);
        }
        if (item->Checked) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        a->setData(QVariant::fromValue(static_cast<void*>(item)));
    }
}

namespace {

// Hands what is chosen in one menu window to its watcher; goes with the window.
class TMenuWindowFilter : public QObject {
public:
    TMenuWindowFilter(QMenu* Window, TMenuWindowWatcher* Watcher) : QObject(Window), FWindow(Window), FWatcher(Watcher)
    {
        Window->installEventFilter(this);
        QObject::connect(Window, &QMenu::hovered, this, [this](QAction* a) { FSelected = a; });
    }

protected:
    bool eventFilter(QObject*, QEvent* E) override
    {
        QAction* a = nullptr;
        // Chosen as the button is let go: the second press of a double click comes as a
        // double-click event, and its own release chooses the item the second time.
        if (E->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(E);
            if (me->button() == Qt::LeftButton)
                a = MenuItemAt(FWindow, me->position().toPoint());
        } else if (E->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(E);
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                a = FWindow->activeAction() ? FWindow->activeAction() : FSelected.data();
        }
        if (!a || a->menu() || !a->isEnabled())
            return false;
        auto* item = static_cast<TMenuItem*>(a->data().value<void*>());
        bool handled = false;
        GuardedCall([&] { handled = item && FWatcher->ItemChosen(item); });
        if (!handled)
            return false;
        a->setCheckable(item->Checked || a->isCheckable());
        a->setChecked(item->Checked);
        FWindow->update();
        return true;
    }

private:
    QMenu* FWindow;
    std::unique_ptr<TMenuWindowWatcher> FWatcher;
    QPointer<QAction> FSelected;
};

}  // namespace

QMenu* TPopupMenu::BuildQMenu(QWidget* Parent) const
{
    QMenu* menu = CreateMenuWindow(Parent);
    AddMenuItems(menu, Items());
    return menu;
}

void TPopupMenu::Popup(int X, int Y)
{
    FPopupPoint = TPoint(X, Y);
    // OnPopup may rebuild the items, so the Qt menu is made afterwards.
    DoPopup(this);
    if (!QCoreApplication::instance())
        return;
    std::unique_ptr<QMenu> menu(BuildQMenu());
    if (menu->actions().isEmpty()) {
        DoClose();
        return;
    }
    QList<QMenu*> windows = menu->findChildren<QMenu*>();
    windows.prepend(menu.get());
    for (QMenu* w : windows)
        if (TMenuWindowWatcher* watcher = WatchMenuWindow())
            new TMenuWindowFilter(w, watcher);
    QPoint at(X, Y);
    const int w = menu->sizeHint().width();
    if (Alignment == paRight)
        at.rx() -= w;
    else if (Alignment == paCenter)
        at.rx() -= w / 2;
    QAction* chosen = menu->exec(at);
    TMenuItem* item = chosen ? static_cast<TMenuItem*>(chosen->data().value<void*>()) : nullptr;
    menu.reset();
    DoClose();
    if (item && item->Enabled())
        item->Click();
}
