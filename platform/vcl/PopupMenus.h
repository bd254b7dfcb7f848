// Popup menus: a menu of items shown at a screen point, for context requests and drop-down buttons.
#pragma once

#include "Menus.h"
#include "platform/winapi/Windows.h"

#include <QRect>

class QAction;
class QIcon;
class QMenu;
class QWidget;

enum TPopupAlignment { paLeft, paRight, paCenter };
DOV_ENUM_INFO(TPopupAlignment, paLeft, paRight, paCenter)

// The visible items under Parent as Qt menu entries ("-" a separator, an item with items a
// sub-menu, the shortcut's text beside the caption, the radio items of a GroupIndex as one
// exclusive group with round marks); each action's data is the item.
// AutoHotkeys gives every level's captions hot keys of their own (a window's main menu).
void AddMenuItems(QMenu* Menu, const TMenuItem* Parent, bool AutoHotkeys = false);
// The item's image of its menu's Images; a null icon without one.
QIcon MenuItemIcon(const TMenuItem* Item);
// A menu window for AddMenuItems that starts a new column at an item with a Break (with a bar
// for mbBarBreak).
QMenu* CreateMenuWindow(QWidget* Parent = nullptr);
// Where the window shows an action, and the action at a point of the window, in columns too.
QRect MenuItemGeometry(const QMenu* Menu, QAction* Action);
QAction* MenuItemAt(const QMenu* Menu, QPoint P);

// Watches one window of an open popup menu (the menu's own or a sub-menu's); see
// TPopupMenu::WatchMenuWindow.
class TMenuWindowWatcher {
public:
    virtual ~TMenuWindowWatcher() = default;
    // An enabled item without items of its own was chosen in the window: clicked with the left
    // button (each click of a double click), or Enter pressed on the item selected last. True:
    // the choice was handled here, the menu stays open and shows the item's check mark anew.
    virtual bool ItemChosen(TMenuItem* Item) = 0;
};

class TPopupMenu : public TMenu {
    DOV_PERSISTENT(TPopupMenu, TMenu)
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Shows the menu at the screen point and waits until it closes; the chosen item's Click runs
    // after the menu is gone.
    virtual void Popup(int X, int Y);
    // The point of the last Popup.
    TPoint PopupPoint() const { return FPopupPoint; }
    // The control (or other component) the menu was shown for.
    TComponent* PopupComponent = nullptr;
    TPopupAlignment Alignment = paLeft;
    bool AutoPopup = true;
    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

    // The menu as Qt shows it (visible items, separators for "-", sub-menus); each action's data
    // is the item. The caller owns the result.
    QMenu* BuildQMenu(QWidget* Parent = nullptr) const;

protected:
    virtual void DoPopup(TObject* Sender);
    virtual void DoClose();
    // A watcher for each window of the menu (its own and each sub-menu's) as the menu is built
    // to show; the window keeps it and deletes it when it goes. Null: not watched.
    virtual TMenuWindowWatcher* WatchMenuWindow() { return nullptr; }

private:
    TPoint FPopupPoint;
};
