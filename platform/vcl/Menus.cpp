/*
 * Keeps menu items in a tree and links it to a menu, turns shortcuts into text, gives captions hot
 * keys, and finds the item a shortcut reaches. Each item points up through FParent, and only the
 * invisible root holds FMenu, so any change climbs to the root and reaches the menu's MenuChanged.
 * That fires OnChange and, for a main menu, also tells its form. Parents never delete children:
 * the destructors only unlink them, and owners free the items.
 */
#include "Menus.h"

#include <QSet>
#include "Forms.h"
#include "ImgList.h"
#include "platform/rtl/ComponentRef.h"

#include <algorithm>

// Enabled and Visible are set through their setters, so a streamed value also notifies the menu.
DOV_PUBLISHED(TMenuItem)
{
    P.Prop("Caption", &TMenuItem::Caption);
    P.Prop("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
    P.Prop("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
    P.Prop("Checked", &TMenuItem::Checked).Default(false);
    P.Prop("ImageIndex", &TMenuItem::ImageIndex).Default(-1);
    P.Prop("Hint", &TMenuItem::Hint);
    P.Prop("ShortCut", &TMenuItem::ShortCut).Default(0);
    P.Prop("RadioItem", &TMenuItem::RadioItem).Default(false);
    P.Prop("GroupIndex", &TMenuItem::GroupIndex).Default(0);
    P.Prop("AutoCheck", &TMenuItem::AutoCheck).Default(false);
    P.Prop("Break", &TMenuItem::Break).Default(mbNone);
    P.Event("OnClick", &TMenuItem::OnClick);
}

// An "&&" pair is skipped as a whole, and an '&' at the very end marks nothing. So "Save &&Exit"
// gives a null character, while "E&xit" gives 'X'.
QChar CaptionHotkey(const QString& Caption)
{
    for (int i = 0; i + 1 < Caption.size(); ++i)
        if (Caption[i] == u'&') {
            if (Caption[i + 1] != u'&')
                return Caption[i + 1].toUpper();
            ++i;
        }
    return QChar();
}

// Any caption with an '&', even one with only "&&", is left as it is, and letters are compared in
// upper case. Pass 0 tries word starts, pass 1 any letter or digit. For example, ["&File",
// "Find"]: 'F' is taken, so pass 1 picks 'i' and gives "F&ind".
QStringList WithAutomaticHotkeys(const QStringList& Captions)
{
    QSet<QChar> taken;
    for (const QString& c : Captions)
        if (const QChar k = CaptionHotkey(c); !k.isNull())
            taken.insert(k);
    QStringList out;
    for (const QString& c : Captions) {
        if (c == u"-" || !CaptionHotkey(c).isNull() || c.contains(u'&')) {
            out << c;
            continue;
        }
        // first letters of words first, then any letter or digit
        int at = -1;
        for (int pass = 0; pass < 2 && at < 0; ++pass)
            for (int i = 0; i < c.size() && at < 0; ++i) {
                const bool wordStart = i == 0 || !c[i - 1].isLetterOrNumber();
                if (c[i].isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c[i].toUpper()))
                    at = i;
            }
        if (at < 0) {
            out << c;
            continue;
        }
        taken.insert(c[at].toUpper());
        out << c.left(at) + u'&' + c.mid(at);
    }
    return out;
}

// A key with no name gives an empty string even when modifier bits are set. Modifiers come in the
// order Shift, Ctrl, Alt, so scCtrl|'E' gives "Ctrl+E" and scShift|scAlt|VK_DELETE gives
// "Shift+Alt+Del".
QString ShortCutToText(TShortCut ShortCut)
{
    const int key = ShortCut & 0xFF;
    QString name;
    if (key >= VK_F1 && key <= VK_F1 + 23)
        name = QStringLiteral("F%1").arg(key - VK_F1 + 1);
    else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = QChar(key);
    else {
        switch (key) {
        case VK_RETURN: name = QStringLiteral("Enter"); break;
        case VK_ESCAPE: name = QStringLiteral("Esc"); break;
        case VK_SPACE: name = QStringLiteral("Space"); break;
        case VK_TAB: name = QStringLiteral("Tab"); break;
        case VK_BACK: name = QStringLiteral("BkSp"); break;
        case VK_INSERT: name = QStringLiteral("Ins"); break;
        case VK_DELETE: name = QStringLiteral("Del"); break;
        case VK_HOME: name = QStringLiteral("Home"); break;
        case VK_END: name = QStringLiteral("End"); break;
        case VK_PRIOR: name = QStringLiteral("PgUp"); break;
        case VK_NEXT: name = QStringLiteral("PgDn"); break;
        case VK_LEFT: name = QStringLiteral("Left"); break;
        case VK_RIGHT: name = QStringLiteral("Right"); break;
        case VK_UP: name = QStringLiteral("Up"); break;
        case VK_DOWN: name = QStringLiteral("Down"); break;
        default: return QString();
        }
    }
    QString text;
    if (ShortCut & scShift)
        text += QStringLiteral("Shift+");
    if (ShortCut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (ShortCut & scAlt)
        text += QStringLiteral("Alt+");
    return text + name;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Children are not freed, only orphaned, because their owners free them. Leaving the parent's list
// notifies the menu.
TMenuItem::~TMenuItem()
{
    for (TMenuItem* i : FItems)
        i->FParent = nullptr;
    if (FParent)
        FParent->Remove(this);
}

void TMenuItem::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    MenuChanged();
}

void TMenuItem::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    MenuChanged();
}

// Climbs to the top of the tree. Only a menu's root has FMenu, so an item in a detached tree gets
// null.
TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* i = this;
    while (i->FParent)
        i = i->FParent;
    return i->FMenu;
}

void TMenuItem::MenuChanged()
{
    if (TMenu* m = GetParentMenu())
        m->MenuChanged();
}

// The item is taken from its old parent first, so it is in one list at a time. Adding it again to
// the same parent moves it to the end.
void TMenuItem::Add(TMenuItem* Item)
{
    if (Item->FParent)
        Item->FParent->Remove(Item);
    Item->FParent = this;
    FItems.push_back(Item);
    MenuChanged();
}

// An item that is not a child is ignored, and the menu is not notified.
void TMenuItem::Remove(TMenuItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    Item->FParent = nullptr;
    MenuChanged();
}

int TMenuItem::IndexOf(TMenuItem* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// A disabled item neither checks nor calls OnClick. A radio item unchecks only the siblings with
// its GroupIndex and always ends up checked. Without a parent it simply checks itself.
void TMenuItem::Click()
{
    if (!FEnabled)
        return;
    if (AutoCheck) {
        if (RadioItem) {
            if (FParent)
                for (TMenuItem* i : FParent->FItems)
                    if (i != this && i->RadioItem && i->GroupIndex == GroupIndex)
                        i->Checked = false;
            Checked = true;
        } else {
            Checked = !Checked;
        }
    }
    if (OnClick)
        OnClick(this);
}

TComponent* TMenuItem::GetParentComponent() const
{
    // The invisible root of a menu stands for the menu itself.
    if (FParent && FParent->FMenu)
        return FParent->FMenu;
    return FParent;
}

// A parent that is neither an item nor a menu is ignored.
void TMenuItem::SetParentComponent(TComponent* Value)
{
    if (auto* item = dynamic_cast<TMenuItem*>(Value))
        item->Add(this);
    else if (auto* menu = dynamic_cast<TMenu*>(Value))
        menu->Items()->Add(this);
}

// Only children owned by Root are passed on, so items owned by another component are not written
// with this tree.
void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (TMenuItem* i : FItems)
        if (i->Owner() == Root)
            Proc(i);
}

DOV_PUBLISHED(TMenu)
{
    P.Prop("Images", &TMenu::Images, &TMenu::SetImages);
}

void TMenu::SetImages(TCustomImageList* Value) { SetComponentRef(this, FImages, Value); }

// Drops the pointer to an image list that is being destroyed.
void TMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) { FItems->GetChildren(Proc, Root); }

namespace {
// Searches depth-first in item order, and a disabled or hidden item hides its whole branch. An
// item is checked before its children, and the first match wins when shortcuts repeat.
TMenuItem* FindReachable(const TMenuItem* Parent, TShortCut ShortCut)
{
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* item = Parent->Items(i);
        if (!item->Enabled() || !item->Visible())
            continue;
        if (item->ShortCut == ShortCut)
            return item;
        if (TMenuItem* found = FindReachable(item, ShortCut))
            return found;
    }
    return nullptr;
}
}

// Zero means no shortcut. Since items default to 0, searching for it would match every unset item.
TMenuItem* TMenu::FindShortCut(TShortCut ShortCut) const
{
    return ShortCut == 0 ? nullptr : FindReachable(FItems, ShortCut);
}

// The found item is enabled, so Click reaches its AutoCheck and OnClick.
bool TMenu::IsShortCut(TShortCut ShortCut)
{
    TMenuItem* item = FindShortCut(ShortCut);
    if (!item)
        return false;
    item->Click();
    return true;
}

void TMenu::MenuChanged()
{
    if (OnChange)
        OnChange(this);
}

// The root has no owner and the menu deletes it. Its FMenu link lets GetParentMenu find this menu.
TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(Create<TMenuItem>(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() { delete FItems; }

DOV_PUBLISHED(TMainMenu) {}

// Tells the showing form to drop this menu before it is gone.
TMainMenu::~TMainMenu()
{
    if (FWindowForm)
        FWindowForm->SetMenu(nullptr);
}

// OnChange fires first, then the showing form updates from the tree.
void TMainMenu::MenuChanged()
{
    TMenu::MenuChanged();
    if (FWindowForm)
        FWindowForm->MenuChanged();
}
