// Popup menus shown through QMenu.
#include "PopupMenus.h"
#include "ImgList.h"

#include "Controls.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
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
            QMenu* sub = menu->addMenu(caption);
            AddMenuItems(sub, item, AutoHotkeys);
            a = sub->menuAction();
        } else {
            // Text after a tab is shown as the shortcut; Qt itself does not act on it.
            const QString keys = ShortCutToText(item->ShortCut);
            a = menu->addAction(keys.isEmpty() ? caption : caption + u'\t' + keys);
        }
        a->setEnabled(item->Enabled());
        a->setIcon(MenuItemIcon(item));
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
        if (E->type() == QEvent::MouseButtonRelease || E->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(E);
            if (me->button() == Qt::LeftButton)
                a = FWindow->actionAt(me->position().toPoint());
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
    auto* menu = new QMenu(Parent);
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
