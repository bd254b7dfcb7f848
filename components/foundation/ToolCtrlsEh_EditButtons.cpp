/*
 * Edit buttons for edit controls. TEditButtonEh is a collection item, or a standalone item of one
 * edit control, that holds a button's settings: style, glyph, per-state images, dropdown menu, an
 * action and the drop-down form parameters. TEditButtonImagesEh picks the image list and index for
 * each visual state, and the action link keeps enabled, hint, shortcut and visible in step with a
 * TCustomAction. TEditButtonControlEh is the window that paints the button and handles presses,
 * the auto-repeat timer and the held-down state kept while a drop-down form is open. Setting
 * changes go out through Changed or RefComponentChanged, and one free notifier per button clears
 * any menu or image list that is freed.
 */
#include "ToolCtrlsEh.h"
#include "ToolCtrlsEh_DropDowns.h"

#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/winapi/WinGdi.h"
#include "platform/winapi/WinUser.h"

namespace {

// The auto-repeat timer's id and its delays in milliseconds: the first repetition comes 400 ms
// after the press, then WMTimer switches to one every 100 ms.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kFirstRepeatDelay = 400;
constexpr int kRepeatInterval = 100;

}  // namespace

// Maps a button style to the drawing style. Drop-down and glyph styles both fall back to
// bcsDropDownEh; DefaultPaint handles ebsGlyphEh before it calls this.
TDrawButtonControlStyleEh EditButtonDrawStyleEh(TEditButtonStyleEh Style)
{
    switch (Style) {
    case ebsEllipsisEh: return bcsEllipsisEh;
    case ebsUpDownEh: return bcsUpDownEh;
    case ebsPlusEh: return bcsPlusEh;
    case ebsMinusEh: return bcsMinusEh;
    case ebsAltDropDownEh: return bcsAltDropDownEh;
    case ebsAltUpDownEh: return bcsAltUpDownEh;
    case ebsDropDownEh:
    case ebsGlyphEh: break;
    }
    return bcsDropDownEh;
}

// ---------------------------------------------------------------- TEditButtonImagesEh

DOV_PUBLISHED(TEditButtonImagesEh)
{
    using I = TEditButtonImagesEh;
    P.Prop("NormalImages", &I::NormalImages, &I::SetNormalImages);
    P.Prop("HotImages", &I::HotImages, &I::SetHotImages);
    P.Prop("PressedImages", &I::PressedImages, &I::SetPressedImages);
    P.Prop("DisabledImages", &I::DisabledImages, &I::SetDisabledImages);
    P.Prop("NormalIndex", &I::NormalIndex, &I::SetNormalIndex).Default(0);
    P.Prop("HotIndex", &I::HotIndex, &I::SetHotIndex).Default(0);
    P.Prop("PressedIndex", &I::PressedIndex, &I::SetPressedIndex).Default(0);
    P.Prop("DisabledIndex", &I::DisabledIndex, &I::SetDisabledIndex).Default(0);
}

TPersistent* TEditButtonImagesEh::GetOwner() const
{
    return FOwner;
}

// The shared setter for the four image lists. The slot is updated before WatchRef, so WatchRef's
// check of whether the old list is still used sees the new state. For example, a list set as both
// Normal and Hot stays watched when only Hot is cleared. The owner hears of it through
// RefComponentChanged, not Changed.
void TEditButtonImagesEh::SetImages(TCustomImageList*& Field, TCustomImageList* Value)
{
    if (Field == Value)
        return;
    TCustomImageList* old = Field;
    Field = Value;
    if (!FOwner)
        return;
    FOwner->WatchRef(old, Value);
    FOwner->RefComponentChanged(Value);
}

// Whether any of the four slots holds List; a null List never counts.
bool TEditButtonImagesEh::Uses(const TComponent* List) const
{
    return List && (List == FNormalImages || List == FHotImages || List == FPressedImages || List == FDisabledImages);
}

// Clears every slot that holds the freed list, so one list used in several states is dropped from
// all of them, each through its setter.
void TEditButtonImagesEh::Forget(const TComponent* List)
{
    if (!List)
        return;
    if (List == FNormalImages)
        SetNormalImages(nullptr);
    if (List == FHotImages)
        SetHotImages(nullptr);
    if (List == FPressedImages)
        SetPressedImages(nullptr);
    if (List == FDisabledImages)
        SetDisabledImages(nullptr);
}

// An index change repaints through the owning button's Changed; without an owner nothing is told.
void TEditButtonImagesEh::SetIndex(int& Field, int Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (FOwner)
        FOwner->Changed();
}

// Copies through the setters, so the owner's reference watching and change notices run as for any
// other change.
void TEditButtonImagesEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TEditButtonImagesEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    SetNormalImages(src->FNormalImages);
    SetHotImages(src->FHotImages);
    SetPressedImages(src->FPressedImages);
    SetDisabledImages(src->FDisabledImages);
    SetNormalIndex(src->FNormalIndex);
    SetHotIndex(src->FHotIndex);
    SetPressedIndex(src->FPressedIndex);
    SetDisabledIndex(src->FDisabledIndex);
}

// Hot, pressed and disabled fall back to the normal list when their own is null; ebstControlHotEh
// has none. For example, with only NormalImages set, the pressed state draws NormalImages at
// PressedIndex.
TCustomImageList* TEditButtonImagesEh::GetStateImages(TEditButtonStateEh State) const
{
    TCustomImageList* list = nullptr;
    switch (State) {
    case ebstNormalEh: return FNormalImages;
    case ebstControlHotEh: return nullptr;
    case ebstHotEh: list = FHotImages; break;
    case ebstPressedEh: list = FPressedImages; break;
    case ebstDisabledEh: list = FDisabledImages; break;
    }
    return list ? list : FNormalImages;
}

// ebstControlHotEh gives -1, which DrawImages takes as nothing to draw.
int TEditButtonImagesEh::GetStateIndex(TEditButtonStateEh State) const
{
    switch (State) {
    case ebstNormalEh: return FNormalIndex;
    case ebstControlHotEh: return -1;
    case ebstHotEh: return FHotIndex;
    case ebstPressedEh: return FPressedIndex;
    case ebstDisabledEh: return FDisabledIndex;
    }
    return -1;
}

// ---------------------------------------------------------------- TEditButtonEh

DOV_PUBLISHED(TEditButtonEh)
{
    P.Prop("Action", &TEditButtonEh::Action, &TEditButtonEh::SetAction);
    P.Prop("DefaultAction", &TEditButtonEh::DefaultAction, &TEditButtonEh::SetDefaultAction)
        .Stored(&TEditButtonEh::IsDefaultActionStored);
    P.Prop("DropdownMenu", &TEditButtonEh::DropdownMenu, &TEditButtonEh::SetDropdownMenu);
    P.Prop("DropDownFormParams", &TEditButtonEh::DropDownFormParams);
    // Enabled, Hint, ShortCut and Visible are written out only while they do not follow a linked
    // action (the Is*Stored methods).
    P.Prop("Enabled", &TEditButtonEh::Enabled, &TEditButtonEh::SetEnabled).Default(true)
        .Stored(&TEditButtonEh::IsEnabledStored);
    P.Prop("Glyph", &TEditButtonEh::Glyph);
    P.Prop("Hint", &TEditButtonEh::Hint, &TEditButtonEh::SetHint).Stored(&TEditButtonEh::IsHintStored);
    P.Prop("Images", &TEditButtonEh::Images);
    P.Prop("NumGlyphs", &TEditButtonEh::NumGlyphs, &TEditButtonEh::SetNumGlyphs).Default(1);
    P.Prop("ShortCut", &TEditButtonEh::ShortCut, &TEditButtonEh::SetShortCut).Default(0)
        .Stored(&TEditButtonEh::IsShortCutStored);
    P.Prop("Style", &TEditButtonEh::Style, &TEditButtonEh::SetStyle).Default(ebsDropDownEh);
    P.Prop("Visible", &TEditButtonEh::GetVisible, &TEditButtonEh::SetVisible).Default(false)
        .Stored(&TEditButtonEh::IsVisibleStored);
    P.Prop("Width", &TEditButtonEh::Width, &TEditButtonEh::SetWidth).Default(0);
    P.Prop("OnClick", &TEditButtonEh::OnClick, &TEditButtonEh::SetOnClick);
    P.Prop("OnDown", &TEditButtonEh::OnDown, &TEditButtonEh::SetOnDown);
}
DOV_PUBLISHED(TDropDownEditButtonEh)
{
    // 32808 is 0x8000 | 0x28, the value both TDropDownEditButtonEh constructors set, so the
    // default is not stored.
    P.Prop("ShortCut", &TEditButtonEh::ShortCut, &TEditButtonEh::SetShortCut).Default(32808)
        .Stored(&TEditButtonEh::IsShortCutStored);
}
DOV_PUBLISHED(TVisibleEditButtonEh)
{
    // Matches TVisibleEditButtonEh's constructors, which make the button visible.
    P.Prop("Visible", &TEditButtonEh::GetVisible, &TEditButtonEh::SetVisible).Default(true)
        .Stored(&TEditButtonEh::IsVisibleStored);
}
DOV_PUBLISHED(TEditButtonsEh) {}

// A button is no component: this one hears for it when the menu or an image list it names is freed.
class TEditButtonEh::TRefWatcher : public TFreeNotifier {
    using TFreeNotifier::TFreeNotifier;
};

// A button inside a TEditButtonsEh collection; FEditControl stays null, so Click falls back to the
// collection's owner.
TEditButtonEh::TEditButtonEh(TCollection* ACollection) : TCollectionItem(ACollection)
{
    Init();
}

// A standalone button of one edit control; that control is Click's target and the parent of the
// button control it creates.
TEditButtonEh::TEditButtonEh(TWinControl* EditControl) : TCollectionItem(nullptr), FEditControl(EditControl)
{
    Init();
}

void TEditButtonEh::Init()
{
    // The watcher relays free notifications of the menu and image lists to RefFreed. The glyph,
    // images and drop-down parameters are owned by this button and deleted in the destructor.
    FRefWatcher = Create<TRefWatcher>([this](TComponent* Freed) { RefFreed(Freed); });
    FGlyph = new TBitmap;
    FGlyph->SetTransparent(true);
    FImages = new TEditButtonImagesEh(this);
    FDropDownFormParams = new TDropDownFormCallParamsEh;
}

TEditButtonEh::~TEditButtonEh()
{
    delete FRefWatcher;
    delete FActionLink;
    delete FGlyph;
    delete FImages;
    delete FDropDownFormParams;
}

// Copies into the button's own parameters object; the argument stays the caller's.
void TEditButtonEh::SetDropDownFormParams(TDropDownFormCallParamsEh* Value)
{
    FDropDownFormParams->Assign(Value);
}

// ---- the action ----

namespace {
TEditButtonActionLinkEh* MakeEditButtonActionLink(TEditButtonEh* Client)
{
    return new TEditButtonActionLinkEh(Client);
}
}

TEditButtonActionLinkClassEh TEditButtonEh::GetActionLinkClass() const
{
    // A factory rather than a class: SetAction calls it to build the link.
    return &MakeEditButtonActionLink;
}

TBasicAction* TEditButtonEh::Action() const
{
    return FActionLink ? FActionLink->Action() : nullptr;
}

// A null action deletes the link. Otherwise the link is made on first use and its OnChange hooked.
// The action's values are then applied, only over untouched ones while the action is still
// loading. Synchronize then snapshots them so the Is*Linked comparisons start out matching.
void TEditButtonEh::SetAction(TBasicAction* Value)
{
    if (!Value) {
        delete FActionLink;
        FActionLink = nullptr;
        return;
    }
    if (!FActionLink) {
        FActionLink = GetActionLinkClass()(this);
        FActionLink->OnChange = TNotifyEvent(this, &TEditButtonEh::DoActionChange);
    }
    FActionLink->SetAction(Value);
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
    FActionLink->Synchronize();
}

// Ignores notices from anything but the current action; a notice applies all four values
// unconditionally.
void TEditButtonEh::DoActionChange(TObject* Sender)
{
    if (Sender != Action())
        return;
    ActionChange(Sender, false);
    // The button now shows the action's state again.
    FActionLink->Synchronize();
}

// With CheckDefaults, a value is taken only while the button's own one still looks untouched:
// enabled true, empty hint, shortcut 0, visible true. Only a TCustomAction carries these values.
void TEditButtonEh::ActionChange(TObject* Sender, bool CheckDefaults)
{
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a)
        return;
    if (!CheckDefaults || FEnabled)
        SetEnabled(a->Enabled());
    if (!CheckDefaults || FHint.isEmpty())
        SetHint(a->Hint());
    if (!CheckDefaults || FShortCut == 0)
        SetShortCut(a->ShortCut());
    if (!CheckDefaults || GetVisible())
        SetVisible(a->Visible());
}

void TEditButtonEh::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

// A property that follows its action is not stored, since loading the action brings it back.
bool TEditButtonEh::IsEnabledStored() const
{
    return !FActionLink || !FActionLink->IsEnabledLinked();
}

bool TEditButtonEh::IsHintStored() const
{
    return !FActionLink || !FActionLink->IsHintLinked();
}

bool TEditButtonEh::IsShortCutStored() const
{
    return !FActionLink || !FActionLink->IsShortCutLinked();
}

bool TEditButtonEh::IsVisibleStored() const
{
    return !FActionLink || !FActionLink->IsVisibleLinked();
}

// ---------------------------------------------------------------- TEditButtonActionLinkEh

TEditButtonActionLinkEh::TEditButtonActionLinkEh(TEditButtonEh* AClient) : TActionLink(AClient), FClient(AClient) {}

// Snapshots the action's four values, the baseline the Is*Linked checks compare the button
// against.
void TEditButtonActionLinkEh::Synchronize()
{
    if (auto* a = dynamic_cast<TCustomAction*>(FAction)) {
        FEnabled = a->Enabled();
        FHint = a->Hint();
        FShortCut = a->ShortCut();
        FVisible = a->Visible();
    }
}

// Linked only while the button still shows the value last taken from the action, so one changed by
// hand stops following. For example, with a snapshot of true, a button set to false by hand
// ignores the action going from true to false.
bool TEditButtonActionLinkEh::IsEnabledLinked()
{
    return TActionLink::IsEnabledLinked() && FClient->Enabled() == FEnabled;
}

bool TEditButtonActionLinkEh::IsHintLinked()
{
    return TActionLink::IsHintLinked() && FClient->Hint() == FHint;
}

bool TEditButtonActionLinkEh::IsShortCutLinked()
{
    return TActionLink::IsShortCutLinked() && FClient->ShortCut() == FShortCut;
}

bool TEditButtonActionLinkEh::IsVisibleLinked()
{
    return TActionLink::IsVisibleLinked() && FClient->GetVisible() == FVisible;
}

// The action tells its links after it has changed: the button follows when it still showed the
// action's previous value.
void TEditButtonActionLinkEh::SetEnabled(bool Value)
{
    // The comparison uses the old snapshot, so it must come before the snapshot is overwritten
    // below.
    if (IsEnabledLinked())
        FClient->SetEnabled(Value);
    FEnabled = Value;
}

void TEditButtonActionLinkEh::SetHint(const QString& Value)
{
    if (IsHintLinked())
        FClient->SetHint(Value);
    FHint = Value;
}

void TEditButtonActionLinkEh::SetShortCut(TShortCut Value)
{
    if (IsShortCutLinked())
        FClient->SetShortCut(Value);
    FShortCut = Value;
}

void TEditButtonActionLinkEh::SetVisible(bool Value)
{
    if (IsVisibleLinked())
        FClient->SetVisible(Value);
    FVisible = Value;
}

// OnChanged replaces the collection's notice; a standalone button without OnChanged tells no one.
void TEditButtonEh::Changed()
{
    if (OnChanged)
        OnChanged(this);
    else if (Collection())
        TCollectionItem::Changed(false);
}

// The button's own handler wins; otherwise the collection's handler, if the button sits in a
// TEditButtonsEh.
void TEditButtonEh::RefComponentChanged(TComponent* RefComponent)
{
    if (OnRefComponentChanged) {
        OnRefComponentChanged(this, RefComponent);
        return;
    }
    if (auto* buttons = dynamic_cast<TEditButtonsEh*>(Collection()); buttons && buttons->OnRefComponentChanged)
        buttons->OnRefComponentChanged(this, RefComponent);
}

void TEditButtonEh::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed();
}

void TEditButtonEh::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Changed();
}

void TEditButtonEh::SetHint(const QString& Value)
{
    if (FHint == Value)
        return;
    FHint = Value;
    Changed();
}

void TEditButtonEh::SetNumGlyphs(int Value)
{
    // Clamped to the glyph's four images: 0 becomes 1 and 7 becomes 4.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value)
        return;
    FNumGlyphs = Value;
    Changed();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Changed();
}

void TEditButtonEh::SetWidth(int Value)
{
    if (FWidth == Value)
        return;
    FWidth = Value;
    Changed();
}

void TEditButtonEh::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    Changed();
}

void TEditButtonEh::SetDropdownMenu(TPopupMenu* Value)
{
    if (FDropdownMenu == Value)
        return;
    TPopupMenu* old = FDropdownMenu;
    // The field changes before WatchRef, so WatchRef sees whether the old menu is still
    // referenced.
    FDropdownMenu = Value;
    WatchRef(old, Value);
    Changed();
}

// One watcher serves the menu and all image lists. Old stops being watched only when no slot
// refers to it any more; New is always registered.
void TEditButtonEh::WatchRef(TComponent* Old, TComponent* New)
{
    if (Old && Old != FDropdownMenu && !FImages->Uses(Old))
        Old->RemoveFreeNotification(FRefWatcher);
    if (New)
        New->FreeNotification(FRefWatcher);
}

// Clears every reference to the freed component, the menu as well as any image slots.
void TEditButtonEh::RefFreed(TComponent* AComponent)
{
    if (AComponent == FDropdownMenu)
        SetDropdownMenu(nullptr);
    FImages->Forget(AComponent);
}

void TEditButtonEh::SetDefaultAction(bool Value)
{
    // Marks the value as the button's own; Assign copies it only then.
    FDefaultAction = Value;
    FDefaultActionStored = true;
}

void TEditButtonEh::SetOnClick(const TButtonClickEventEh& Value)
{
    if (FOnButtonClick == Value)
        return;
    FOnButtonClick = Value;
    Changed();
}

void TEditButtonEh::SetOnDown(const TButtonDownEventEh& Value)
{
    if (FOnButtonDown == Value)
        return;
    FOnButtonDown = Value;
    Changed();
}

// An OnClick handler takes over entirely and decides Handled. Otherwise a linked action runs
// against the edit control, or the collection's owner for a button in a collection, and Handled
// becomes true. With neither, Handled is left as it was.
void TEditButtonEh::Click(TObject* Sender, bool& Handled)
{
    if (FOnButtonClick) {
        FOnButtonClick(Sender, Handled);
        return;
    }
    if (!FActionLink || !FActionLink->Action())
        return;
    TComponent* target = FEditControl;
    if (!target && Collection())
        target = dynamic_cast<TComponent*>(Collection()->GetOwner());
    FActionLink->Execute(target);
    Handled = true;
}

void TEditButtonEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TEditButtonEh*>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    if (src == this)
        return;   // linking the same action again would put the action's values over the own ones
    // The action comes first, so the values copied after it overwrite what linking the action
    // applied.
    SetAction(src->Action());
    SetDropdownMenu(src->FDropdownMenu);
    SetEnabled(src->FEnabled);
    SetGlyph(src->FGlyph);
    SetHint(src->FHint);
    SetNumGlyphs(src->FNumGlyphs);
    SetShortCut(src->FShortCut);
    SetStyle(src->FStyle);
    SetVisible(src->GetVisible());
    SetWidth(src->FWidth);
    SetOnClick(src->FOnButtonClick);
    SetOnDown(src->FOnButtonDown);
    SetImages(src->FImages);
    FDropDownFormParams->Assign(src->FDropDownFormParams);
    // A default action of its own is copied; one its edit defines stays this button's edit's.
    if (src->FDefaultActionStored)
        SetDefaultAction(src->FDefaultAction);
    else
        FDefaultActionStored = false;
}

TEditButtonControlEh* TEditButtonEh::CreateEditButtonControl()
{
    // Owned by and parented on the edit control, which must already be set; the 10 by 17 bounds
    // are only the starting size.
    auto* c = Create<TEditButtonControlEh>(FEditControl);
    c->ControlStyle.Include(csReplicatable);
    c->SetBounds(0, 0, 10, 17);
    c->SetVisible(true);
    c->SetParent(FEditControl);
    return c;
}

TDropDownEditButtonEh::TDropDownEditButtonEh(TCollection* ACollection) : TEditButtonEh(ACollection)
{
    FShortCut = TShortCut(0x8000 | 0x28);   // Alt+Down
}

TDropDownEditButtonEh::TDropDownEditButtonEh(TWinControl* EditControl) : TEditButtonEh(EditControl)
{
    FShortCut = TShortCut(0x8000 | 0x28);
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TCollection* ACollection) : TDropDownEditButtonEh(ACollection)
{
    FVisible = true;
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TWinControl* EditControl) : TDropDownEditButtonEh(EditControl)
{
    FVisible = true;
}

TEditButtonsEh::TEditButtonsEh(TPersistent* AOwner, const TClassInfo& ItemClass) : TCollection(ItemClass), FOwner(AOwner)
{
}

void TEditButtonsEh::Update(TCollectionItem* Item)
{
    // The collection's own update runs first, then OnChanged hears which item changed.
    TCollection::Update(Item);
    if (OnChanged)
        OnChanged(Item);
}

// ---------------------------------------------------------------- TEditButtonControlEh

DOV_PUBLISHED(TEditButtonControlEh) {}

DOV_PUBLISHED(TSpeedButtonEh)
{
    P.Prop("Flat", &TSpeedButtonEh::Flat, &TSpeedButtonEh::SetFlat).Default(false);
}

TEditButtonControlEh::TEditButtonControlEh(TComponent* AOwner) : TCustomControl(AOwner)
{
    FGlyph = new TBitmap;
    FTabStop = false;
    // The button clicks from its own MouseUp (a spin half let go elsewhere is no click); the
    // control's generic click on release would click twice.
    ControlStyle.Exclude(csClickEvents);
}

TEditButtonControlEh::~TEditButtonControlEh()
{
    // The repeat timer belongs to this window's handle, so it is killed before the control goes.
    StopTimer();
    delete FGlyph;
}

void TEditButtonControlEh::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Invalidate();
}

void TEditButtonControlEh::SetDown(bool Value)
{
    // A button outside a group (FGroupIndex 0) never stays down, and a down one is not raised
    // while FAllowAllUp is false.
    if (FGroupIndex == 0)
        Value = false;
    if (FDown == Value || (FDown && !Value && !FAllowAllUp))
        return;
    FDown = Value;
    FState = Value ? bsExclusiveEh : bsUpEh;
    Invalidate();
}

void TEditButtonControlEh::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    Invalidate();
}

void TEditButtonControlEh::SetState(TEditButtonPushStateEh NewState, bool IsActive, int ButtonNum)
{
    if (FState == NewState && FActive == IsActive && FButtonNum == ButtonNum)
        return;
    FState = NewState;
    FActive = IsActive;
    FButtonNum = ButtonNum;
    // Repaint rather than Invalidate: the new state shows at once, not at the next paint message.
    Repaint();
}

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TEditButtonControlEh::SetActive(bool Value)
{
    if (FActive == Value)
        return;
    FActive = Value;
    Invalidate();
}

// Holds the button pressed while a drop-down form is open, which makes ShowDropDownForm return
// early. The order follows SetDown's rules: the group is set before SetDown(true), which would
// otherwise force false, and FAllowAllUp is cleared only afterwards. On release FAllowAllUp is set
// first so that SetDown(false) is allowed. FButtonNum 1 paints the whole face pressed.
void TEditButtonControlEh::SetAlwaysDown(bool Value)
{
    if (FAlwaysDown == Value)
        return;
    FAlwaysDown = Value;
    if (Value) {
        FGroupIndex = 1;
        SetDown(true);
        FAllowAllUp = false;
        FButtonNum = 1;
    } else {
        FAllowAllUp = true;
        SetDown(false);
        FGroupIndex = 0;
        FButtonNum = 0;
    }
    Invalidate();
}

// The OnDown handler may clear AutoRepeat to stop repetition; its handled result is not used.
void TEditButtonControlEh::EditButtonDown(bool TopButton, bool& AutoRepeat)
{
    bool handled = false;
    if (OnDown)
        OnDown(this, TopButton, AutoRepeat, handled);
}

// Priority is disabled, then pressed (pushed or held down), then hot (up with the mouse over it),
// then normal.
TEditButtonStateEh TEditButtonControlEh::GetState()
{
    if (!Enabled())
        return ebstDisabledEh;
    if (FState == bsDownEh || FDown)
        return ebstPressedEh;
    if (FState == bsUpEh && FMouseInControl)
        return ebstHotEh;
    return ebstNormalEh;
}

// 0 is no part pressed, 1 the top half or the whole button, 2 the bottom half. For auto-repeat
// styles with height 17, h/2 is 8: Y below 8 gives 1, Y above 9 gives 2, and Y 8 or 9 gives 0.
// Invalidates only on a change.
void TEditButtonControlEh::UpdateDownButtonNum(int X, int Y)
{
    int num = 0;
    if (FState == bsDownEh || FState == bsExclusiveEh) {
        if (IsAutoRepeatStyleEh(FStyle)) {
            const int h = Height();
            if (Y < h / 2)
                num = 1;
            else if (Y > h - h / 2)
                num = 2;
        } else {
            num = 1;
        }
    }
    if (num != FButtonNum) {
        FButtonNum = num;
        Invalidate();
    }
}

void TEditButtonControlEh::ResetTimer(int Interval)
{
    // A running timer with the same interval is left alone, so its next tick is not pushed back.
    if (FTimerEnabled && FTimerInterval == Interval)
        return;
    StopTimer();
    FTimerInterval = Interval;
    SetTimer(Handle(), kRepeatTimer, UINT(Interval));
    FTimerEnabled = true;
}

void TEditButtonControlEh::StopTimer()
{
    // Without a handle there is nothing to kill, but the flag is cleared in any case.
    if (FTimerEnabled && HandleAllocated())
        KillTimer(Handle(), kRepeatTimer);
    FTimerEnabled = false;
}

// Only the left button counts, and only when it presses a part. AutoRepeat starts from the style
// and the OnDown handler may clear it; if it stays set, the first repetition comes after
// kFirstRepeatDelay. A held-down button stays bsExclusiveEh, so its press still finds part 1.
void TEditButtonControlEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    bool autoRepeat = IsAutoRepeatStyleEh(FStyle);
    // The speed button's press.
    if (Button == mbLeft && Enabled()) {
        if (!FDown) {
            FState = bsDownEh;
            Invalidate();
        }
        FDragging = true;
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    UpdateDownButtonNum(X, Y);
    if (FButtonNum == 1 || FButtonNum == 2) {
        EditButtonDown(FButtonNum == 1, autoRepeat);
        if (autoRepeat)
            ResetTimer(kFirstRepeatDelay);
    }
}

// Repeats only while the state is still bsDownEh. After a slide out or into the other half the
// ticks do nothing until MouseUp stops the timer. The first tick switches to the faster interval;
// a handler that clears AutoRepeat stops it.
void TEditButtonControlEh::WMTimer(TMessage& M)
{
    if (M.WParam != kRepeatTimer)
        return;
    if (FState != bsDownEh)
        return;
    if (FTimerInterval == kFirstRepeatDelay)
        ResetTimer(kRepeatInterval);
    bool autoRepeat = IsAutoRepeatStyleEh(FStyle);
    EditButtonDown(FButtonNum == 1, autoRepeat);
    if (!autoRepeat)
        StopTimer();
}

void TEditButtonControlEh::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (FDragging) {
        // While dragging, the state follows whether the pointer is over the control: pressed
        // inside, up outside, and exclusive throughout for a held-down button.
        TEditButtonPushStateEh s = FDown ? bsExclusiveEh : bsUpEh;
        if (X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight())
            s = FDown ? bsExclusiveEh : bsDownEh;
        if (s != FState) {
            FState = s;
            Invalidate();
        }
    }
    if (MouseCapture() && IsAutoRepeatStyleEh(FStyle) && FState == bsDownEh) {
        // Sliding into the other half lets the button go; the repetition stops at the next tick.
        const int h = Height();
        // With height 17, a press in the bottom half is let go at Y below 8, and one in the top
        // half at Y above 9.
        if ((FButtonNum == 2 && Y < h / 2) || (FButtonNum == 1 && Y > h - h / 2)) {
            FState = bsUpEh;
            Invalidate();
        }
    }
}

void TEditButtonControlEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // An auto-repeat button no longer pressed at release must not click. FNoDoClick is raised for
    // the base MouseUp and DoClick, and restored afterwards even on failure.
    const bool noClick = IsAutoRepeatStyleEh(FStyle) && FState != bsDownEh;
    const bool saved = FNoDoClick;
    FNoDoClick = FNoDoClick || noClick;
    {
        auto restore = Finally([&] { FNoDoClick = saved; });
        bool doClick = false;
        if (FDragging) {
            FDragging = false;
            doClick = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
            if (FGroupIndex == 0) {
                // A spin button let go in the other half is not a click.
                doClick = doClick && FState == bsDownEh;
                FState = bsUpEh;
                Invalidate();
            } else if (doClick) {
                // A grouped button released over itself toggles Down.
                SetDown(!FDown);
            } else {
                if (FDown)
                    FState = bsExclusiveEh;
                Invalidate();
            }
        }
        TCustomControl::MouseUp(Button, Shift, X, Y);
        if (doClick)
            DoClick();
    }
    // After release the state is up, so this clears the pressed part. The timer stops on every
    // release.
    UpdateDownButtonNum(X, Y);
    StopTimer();
}

void TEditButtonControlEh::DoClick()
{
    // Suppressed while MouseUp has ruled the release out as a click.
    if (!FNoDoClick)
        TCustomControl::DoClick();
}

void TEditButtonControlEh::CMMouseEnter(TMessage& M)
{
    TCustomControl::CMMouseEnter(M);
    // A disabled button does not turn hot.
    if (!FMouseInControl && Enabled()) {
        FMouseInControl = true;
        Invalidate();
    }
}

void TEditButtonControlEh::CMMouseLeave(TMessage& M)
{
    TCustomControl::CMMouseLeave(M);
    if (FMouseInControl) {
        FMouseInControl = false;
        Invalidate();
    }
}

void TEditButtonControlEh::CMEnabledChanged(TMessage& M)
{
    TCustomControl::CMEnabledChanged(M);
    // Disabling drops the hot look and any running repetition.
    if (!Enabled()) {
        FMouseInControl = false;
        StopTimer();
    }
    Invalidate();
}

void TEditButtonControlEh::DrawImages(const TRect& ARect)
{
    if (!FEditButtonImages)
        return;
    const TEditButtonStateEh state = GetState();
    TCustomImageList* list = FEditButtonImages->GetStateImages(state);
    const int index = FEditButtonImages->GetStateIndex(state);
    if (!list || index < 0)
        return;
    // Centred in ARect and shifted one pixel down and right while pressed. For example, a 16-pixel
    // list in a 17-pixel-wide rect starts at Left.
    int x = ARect.Left + (ARect.Width() - list->Width()) / 2;
    int y = ARect.Top + (ARect.Height() - list->Height()) / 2;
    if (FButtonNum > 0 && (FState == bsDownEh || FState == bsExclusiveEh)) {
        ++x;
        ++y;
    }
    list->Draw(Canvas(), x, y, index, Enabled());
}

void TEditButtonControlEh::Paint()
{
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    DefaultPaint();
}

void TEditButtonControlEh::DefaultPaint()
{
    // Hot comes from the mouse under themes, else from FActive; pressedPart is 0 unless the button
    // is pushed or held down.
    const bool hot = ThemesEnabledEh() ? FMouseInControl : FActive;
    const bool down = FState == bsDownEh || FState == bsExclusiveEh;
    const int pressedPart = down ? FButtonNum : 0;
    const TRect r = ClientRect();
    // Glyph style draws an edit-button face with images when a normal list is set; otherwise it
    // draws the speed-button face with FGlyph.
    if (FStyle == ebsGlyphEh) {
        if (FEditButtonImages && FEditButtonImages->NormalImages()) {
            DrawEditButtonFace(Canvas(), r, clWindow, pressedPart > 0, FFlat, hot, Enabled(), 0);
            DrawImages(r);
        } else {
            PaintGlyphButton();
        }
        return;
    }
    DrawEditButtonControl(Canvas(), r, clWindow, EditButtonDrawStyleEh(FStyle), pressedPart, FFlat, hot, Enabled(),
                          cbUnchecked);
}

void TEditButtonControlEh::PaintGlyphButton()
{
    // The speed button's face with its glyph, inside a frame of one pixel.
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    const bool down = FState == bsDownEh || FState == bsExclusiveEh;
    TRect face = r;
    InflateRect(face, -1, -1);
    // Centred with the odd pixel on the reading side's far end, so right to left is the mirror.
    const bool rtl = UseRightToLeftAlignment();
    // For r 17 wide and a 16-pixel glyph: left to right gives Left + 0, right to left gives Left +
    // 1.
    auto centred = [&](int Length) { return r.Left + (r.Width() - Length + (rtl ? 1 : 0)) / 2; };
    // Drawing is clipped to the face one pixel inside, so the outer frame drawn after the clip is
    // restored is not overpainted.
    HRGN saved = SelectClipRectEh(c, face);
    {
        auto restore = Finally([&] { RestoreClipRegionEh(c, saved); });
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(r);
        if (!FFlat || down || FMouseInControl)
            {
                TRect edge = r;
                DrawEdge(c->Handle(), edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            }
        if (!FGlyph->Empty()) {
            // The glyph holds NumGlyphs images side by side: up, disabled, down, exclusive.
            const int w = FGlyph->Width() / FNumGlyphs, h = FGlyph->Height();
            // Image 0 is up, 1 disabled, 2 down and 3 exclusive, each used only if the glyph holds
            // that many. With NumGlyphs 2 a pressed button uses image 0.
            int image = 0;
            if (!Enabled() && FNumGlyphs > 1)
                image = 1;
            else if (FState == bsDownEh && FNumGlyphs > 2)
                image = 2;
            else if (FState == bsExclusiveEh && FNumGlyphs > 3)
                image = 3;
            TBitmap part(w, h);
            part.Canvas()->CopyRect(TRect(0, 0, w, h), FGlyph->Canvas(), TRect(image * w, 0, image * w + w, h));
            part.SetTransparent(true);
            const int x = centred(w) + (down ? 1 : 0);
            const int y = r.Top + (r.Height() - h) / 2 + (down ? 1 : 0);
            c->Draw(x, y, &part);
        }
        if (!Caption().isEmpty()) {
            const TSize extent = c->TextExtent(Caption());
            const int shift = down ? 1 : 0;
            c->Brush()->SetStyle(bsClear);
            if (!Enabled())
                c->Font()->SetColor(clGrayText);
            c->TextOut(centred(extent.cx) + shift, r.Top + (r.Height() - extent.cy) / 2 + shift, Caption());
            c->Brush()->SetStyle(bsSolid);
        }
    }
    // Drawn outside the clip: an active button gets a one-pixel edge, otherwise a frame in the
    // parent's colour blends the border into its surroundings.
    TRect frame = r;
    if (FActive) {
        DrawEdge(c->Handle(), frame, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
        c->Brush()->SetColor(Parent() ? Parent()->Color() : clBtnFace);
        c->FrameRect(frame);
    }
}
