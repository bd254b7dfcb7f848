/*
 * Lays out tool buttons in one row on a tool bar, and paints each button with an entry from the
 * bar's image list and an optional caption. Buttons read the bar's Images, List and ShowCaptions
 * through their parent while painting. Setters on either side call Realign or Relayout, so
 * AlignControls recomputes check-button groups, sizes and positions, and the bar and buttons
 * repaint. The keyboard part lets the bar take focus from another control, move a mark among
 * pressable buttons, press it, and hand focus back with Esc.
 */
#include "ComCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "ImgList.h"
#include "platform/rtl/ComponentRef.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------- TToolButton

DOV_PUBLISHED(TToolButton)
{
    P.Restate("Flat").Default(true);
    P.Prop("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
    P.Prop("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
    P.Prop("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
}

TToolButton::TToolButton(TComponent* AOwner) : TSpeedButton(AOwner)
{
    // These match the bar's default ButtonWidth and ButtonHeight, 23 by 22.
    FWidth = 23;
    FHeight = 22;
    FFlat = true;
}

// Null when the parent is not a TToolBar, so callers check it before use.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetStyle(TToolButtonStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    // Setting this style back to a plain button does not restore the old width. AlignControls
    // keeps a separator's or divider's own width, so this 8 is the gap the bar leaves.
    if (FStyle == tbsSeparator || FStyle == tbsDivider)
        SetWidth(8);
    RequestAlign();
    Invalidate();
}

void TToolButton::SetGrouped(bool Value)
{
    // There is no early return, because UpdateGroups recomputes group indexes during alignment.
    FGrouped = Value;
    RequestAlign();
}

void TToolButton::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    FImageIndex = Value;
    Invalidate();
}

namespace {
// Room round a button's face and between its image and caption.
constexpr int kPad = 3, kGap = 4;
}

void TToolButton::CMTextChanged(TMessage& M)
{
    TSpeedButton::CMTextChanged(M);
    // The caption's width only affects layout when the bar shows captions, through ButtonSize.
    if (ToolBar() && ToolBar()->ShowCaptions())
        RequestAlign();
}

void TToolButton::Paint()
{
    TCanvas* c = Canvas();
    const TRect r = ClientRect();
    if (FStyle == tbsSeparator)
        return;
    if (FStyle == tbsDivider) {
        // Makes a 2-pixel strip at the centre for the etched line. For a width of 8 that is x 3 to
        // 5.
        TRect line(r.Width() / 2 - 1, r.Top, r.Width() / 2 + 1, r.Bottom);
        DrawEdge(c->Handle(), line, EDGE_ETCHED, BF_LEFT);
        return;
    }
    TToolBar* bar = ToolBar();
    // The keyboard's mark: the button stands out as under the mouse, with a focus frame.
    const bool marked = bar && bar->KeyboardButton() == this && FEnabled;
    auto mark = [&](bool Pressed) {
        if (!marked)
            return;
        // When pressed, the face already has a sunken edge, so only the focus frame is added,
        // inset 2 pixels.
        TRect edge = r;
        if (!Pressed)
            DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_RECT);
        DrawFocusRect(c->Handle(), TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2));
    };
    TCustomImageList* images = bar ? bar->Images() : nullptr;
    // With no usable image, the speed button paints itself and the mark is still drawn over it.
    if (!images || FImageIndex < 0 || FImageIndex >= images->Count()) {
        TSpeedButton::Paint();
        mark(FState == bsDown || FState == bsExclusive);
        return;
    }
    // Keeps FState in step with FEnabled before the edge is chosen. A re-enabled button returns as
    // exclusive if it is down, otherwise as up.
    if (!FEnabled)
        FState = bsDisabled;
    else if (FState == bsDisabled)
        FState = FDown ? bsExclusive : bsUp;
    const bool pressed = FState == bsDown || FState == bsExclusive;
    TRect edge = r;
    if (pressed)
        DrawEdge(c->Handle(), edge, BDR_SUNKENOUTER, BF_RECT);
    else if (FMouseInControl && FEnabled)
        DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_RECT);
    // A pressed face shifts the image and caption 1 pixel right and down.
    const int shift = pressed ? 1 : 0;
    const QString caption = bar->ShowCaptions() ? Caption() : QString();
    if (caption.isEmpty()) {
        // Centres the image. For example, a 16x16 image on a 23x22 button is drawn at 3,3.
        images->Draw(c, (r.Width() - images->Width()) / 2 + shift, (r.Height() - images->Height()) / 2 + shift,
                     FImageIndex, FEnabled);
        mark(pressed);
        return;
    }
    c->Font()->Assign(Font());
    if (!FEnabled)
        c->Font()->SetColor(clGrayText);
    const TSize text = c->TextExtent(caption);
    TPoint image, at;
    // In list mode the image sits kPad from the left and the caption follows after kGap, both
    // centred vertically. Otherwise the image sits above the caption and the pair is centred
    // vertically. For a height of 40, an image of 16 and text of 13, top is 4 and the caption
    // starts at 23.
    if (bar->List()) {
        image = {kPad, (r.Height() - images->Height()) / 2};
        at = {image.X + images->Width() + kGap, (r.Height() - text.cy) / 2};
    } else {
        const int top = (r.Height() - images->Height() - kPad - text.cy) / 2;
        image = {(r.Width() - images->Width()) / 2, top};
        at = {(r.Width() - text.cx) / 2, top + images->Height() + kPad};
    }
    images->Draw(c, image.X + shift, image.Y + shift, FImageIndex, FEnabled);
    // The right edge is clipped to kPad inside the face, so a long caption stops short of the
    // border.
    TRect t(at.X + shift, at.Y + shift, std::min(at.X + shift + text.cx, r.Right - kPad), at.Y + shift + text.cy);
    QString s = caption;
    // A clear brush draws the text over the edge and background without filling its box.
    c->Brush()->SetStyle(bsClear);
    c->TextRect(t, s, TTextFormat{tfLeft, tfVerticalCenter, tfSingleLine});
    mark(pressed);
}

// ---------------------------------------------------------------- TToolBar

DOV_PUBLISHED(TToolBar)
{
    P.Restate("Align").Default(alTop);
    PublishOwnColor(P, clBtnFace);
    P.Prop("AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize).Default(false);
    P.Prop("BorderWidth", &TToolBar::BorderWidth).Default(0);
    P.Prop("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
    P.Prop("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
    P.Prop("Images", &TToolBar::Images, &TToolBar::SetImages);
    P.Prop("Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
    P.Prop("List", &TToolBar::List, &TToolBar::SetList).Default(false);
    P.Prop("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
}

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FAlign = alTop;
    FHeight = 29;
    FWidth = 150;
    FParentColor = false;
    FColor = clBtnFace;
    // Paint fills the whole client rect, so the bar is opaque.
    ControlStyle = TControlStyle{csOpaque};
}

void TToolBar::SetImages(TCustomImageList* Value)
{
    // Free notification lets Notification clear FImages when the list is destroyed.
    if (FImages)
        FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (FImages)
        FImages->FreeNotification(this);
    Relayout();
}

void TToolBar::Relayout()
{
    // Every child is invalidated too, because buttons read the bar's settings while painting.
    Realign();
    Invalidate();
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Invalidate();
}

void TToolBar::SetIndent(int Value)
{
    FIndent = Value;
    Realign();
}

void TToolBar::SetButtonWidth(int Value)
{
    FButtonWidth = Value;
    Realign();
}

void TToolBar::SetButtonHeight(int Value)
{
    FButtonHeight = Value;
    Realign();
}

void TToolBar::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    Realign();
}

void TToolBar::SetShowCaptions(bool Value)
{
    // Captions change both button sizes and how each button paints, so this needs a full Relayout.
    FShowCaptions = Value;
    Relayout();
}

void TToolBar::SetList(bool Value)
{
    FList = Value;
    Relayout();
}

int TToolBar::ButtonCount() const
{
    int n = 0;
    // Only TToolButton children count; Buttons indexes over the same set.
    for (int i = 0; i < ControlCount(); ++i)
        n += dynamic_cast<TToolButton*>(Controls(i)) != nullptr;
    return n;
}

TToolButton* TToolBar::Buttons(int Index) const
{
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && Index-- == 0)
            return b;
    return nullptr;
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
    if (Operation == opRemove && AComponent == FReturnTo)
        FReturnTo = nullptr;
}

void TToolBar::UpdateGroups()
{
    // Group numbers of the bar's own: a check button alone, or a run of grouped ones.
    int group = 0;
    bool inGroup = false;
    // For example, visible styles check, grouped check, grouped check, button, grouped check get
    // groups 1, 2, 2, 0, 3. Hidden buttons are skipped without breaking a run. A separator ends a
    // run but keeps its index.
    for (int i = 0; i < ControlCount(); ++i) {
        auto* b = dynamic_cast<TToolButton*>(Controls(i));
        if (!b || !b->Visible())
            continue;
        if (b->Style() != tbsCheck) {
            inGroup = false;
            if (b->Style() == tbsButton || b->Style() == tbsDropDown)
                b->SetGroupIndex(0);
            continue;
        }
        if (!b->Grouped() || !inGroup)
            ++group;
        b->SetGroupIndex(group);
        if (!b->Grouped())
            b->SetAllowAllUp(true);
        inGroup = b->Grouped();
    }
}

// The button's room for its image and caption; the bar's button size without captions.
TSize TToolBar::ButtonSize(TToolButton* Button)
{
    TSize size{FButtonWidth, FButtonHeight};
    if (!FShowCaptions || Button->Caption().isEmpty())
        return size;
    const int index = Button->ImageIndex();
    const bool imaged = FImages && index >= 0 && index < FImages->Count();
    const TSize image = imaged ? TSize{FImages->Width(), FImages->Height()} : TSize{0, 0};
    // Measures on a 1x1 bitmap with the button's font, so no painting canvas is needed.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(Button->Font());
    const TSize text = measure.Canvas()->TextExtent(Button->Caption());
    const int gap = image.cx > 0 ? (FList ? kGap : kPad) : 0;
    const TSize need = FList ? TSize{image.cx + gap + text.cx, std::max(image.cy, text.cy)}
                             : TSize{std::max(image.cx, text.cx), image.cy + gap + text.cy};
    // For example, an image of 16x16 and text of 40x13 give 66x22 in list mode, and 46x38 with the
    // image above the caption.
    return TSize{std::max(size.cx, need.cx + 2 * kPad), std::max(size.cy, need.cy + 2 * kPad)};
}

void TToolBar::AlignControls(TControl*, TRect&)
{
    // Groups are recomputed first so they follow the current order and visibility.
    UpdateGroups();
    // each button as wide as its caption needs, all as high as the highest
    std::vector<TSize> sizes(static_cast<size_t>(ControlCount()));
    int height = FButtonHeight;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i)); b && b->Visible()) {
            sizes[size_t(i)] = ButtonSize(b);
            height = std::max(height, sizes[size_t(i)].cy);
        }
    // There is no wrapping. Controls run left from BorderWidth plus Indent, all placed at top
    // BorderWidth.
    int x = BorderWidth + FIndent;
    int tallest = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        auto* b = dynamic_cast<TToolButton*>(c);
        const bool gap = b && (b->Style() == tbsSeparator || b->Style() == tbsDivider);
        // Separators, dividers and other controls keep their own width; controls that are not
        // buttons also keep their own height.
        const int w = b && !gap ? sizes[size_t(i)].cx : c->Width();
        const int h = b ? height : c->Height();
        c->SetBounds(x, BorderWidth, w, h);
        x += w;
        tallest = std::max(tallest, h);
    }
    // The comparison avoids a redundant SetHeight. The tallest check skips a bar with no visible
    // children.
    if (FAutoSize && tallest > 0 && Height() != tallest + 2 * BorderWidth)
        SetHeight(tallest + 2 * BorderWidth);
}

void TToolBar::Paint()
{
    Canvas()->Brush()->SetColor(FColor);
    Canvas()->FillRect(ClientRect());
}

// ---- the keyboard ----

std::vector<TToolButton*> TToolBar::Pressable() const
{
    // These are visible, enabled buttons other than separators and dividers, in child order. The
    // arrow keys cycle through this list.
    std::vector<TToolButton*> out;
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* b = dynamic_cast<TToolButton*>(Controls(i));
            b && b->Visible() && b->Enabled() && b->Style() != tbsSeparator && b->Style() != tbsDivider)
            out.push_back(b);
    return out;
}

TToolButton* TToolBar::KeyboardButton() const
{
    if (!Focused())
        return nullptr;
    const std::vector<TToolButton*> buttons = Pressable();
    if (buttons.empty())
        return nullptr;
    // (a marked button that was switched off passes the mark on to the first one)
    return std::find(buttons.begin(), buttons.end(), FMarked) != buttons.end() ? FMarked : buttons.front();
}

void TToolBar::MarkButton(TToolButton* Button)
{
    // The old mark is read before the change so both the old and the new button repaint.
    TToolButton* was = KeyboardButton();
    FMarked = Button;
    if (was)
        was->Invalidate();
    if (Button)
        Button->Invalidate();
}

bool TToolBar::EnterKeyboard(TWinControl* Previous)
{
    const std::vector<TToolButton*> buttons = Pressable();
    if (buttons.empty() || !CanFocus())
        return false;
    // as a menu bar starts on its first title
    FMarked = buttons.front();
    // The bar itself is never remembered, so Esc cannot return focus to the bar.
    SetComponentRef<TWinControl>(this, FReturnTo, Previous == this ? nullptr : Previous);
    SetFocus();
    return true;
}

bool TToolBar::LeaveKeyboard()
{
    TWinControl* back = FReturnTo;
    // The reference is cleared before focus moves back, so WMKillFocus finds nothing to clear.
    SetComponentRef<TWinControl>(this, FReturnTo, nullptr);
    if (!back)
        return false;
    if (back->CanFocus())
        back->SetFocus();
    return true;
}

void TToolBar::CMWantSpecialKey(TMessage& M)
{
    // Enter presses the marked button; Esc gives the keyboard back when it was taken by F10 or Alt.
    M.Result = M.WParam == VK_RETURN || (M.WParam == VK_ESCAPE && FReturnTo) ? 1 : 0;
}

void TToolBar::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const std::vector<TToolButton*> buttons = Pressable();
    TToolButton* marked = KeyboardButton();
    if (!marked || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return;
    // Wraps around at the ends. With 4 buttons and the mark on the first, Left gives (0+4-1)%4 =
    // 3, the last one.
    const auto at = std::find(buttons.begin(), buttons.end(), marked) - buttons.begin();
    const auto n = std::ssize(buttons);
    switch (Key) {
    case VK_LEFT: MarkButton(buttons[size_t((at + n - 1) % n)]); break;
    case VK_RIGHT: MarkButton(buttons[size_t((at + 1) % n)]); break;
    case VK_HOME: MarkButton(buttons.front()); break;
    case VK_END: MarkButton(buttons.back()); break;
    case VK_DOWN:
        // Down presses only a drop-down button; otherwise the key passes on unchanged.
        if (marked->Style() != tbsDropDown)
            return;
        [[fallthrough]];
    case VK_RETURN:
    case VK_SPACE:
        // The key is consumed before Click runs.
        Key = 0;
        marked->Click();
        return;
    case VK_ESCAPE:
        // Esc is consumed only when focus was handed back.
        if (!LeaveKeyboard())
            return;
        break;
    default: return;
    }
    Key = 0;
}

void TToolBar::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    if (TToolButton* b = KeyboardButton())
        b->Invalidate();
}

void TToolBar::WMKillFocus(TMessage& M)
{
    TCustomControl::WMKillFocus(M);
    // Left some other way (Tab, a click), the bar no longer gives the keyboard back.
    if (auto* to = reinterpret_cast<HWND>(M.WParam); to && to != HandleIfAllocated())
        SetComponentRef<TWinControl>(this, FReturnTo, nullptr);
    // Every pressable button repaints because KeyboardButton now returns null.
    for (TToolButton* b : Pressable())
        b->Invalidate();
}

namespace {
// Searches depth first through visible windowed children in order. It does not look inside a bar
// it finds.
TToolBar* FirstToolBar(TWinControl* Parent)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(Parent->Controls(i));
        if (!c || !c->Visible())
            continue;
        if (auto* bar = dynamic_cast<TToolBar*>(c))
            return bar;
        if (TToolBar* inner = FirstToolBar(c))
            return inner;
    }
    return nullptr;
}
}  // namespace

bool EnterToolBarMode(TWinControl* Window)
{
    // When the window is not a form there is no active control, so the bar will have nothing to
    // return to.
    auto* form = dynamic_cast<TCustomForm*>(Window);
    TWinControl* active = form ? form->ActiveControl() : nullptr;
    // A second call while the bar has focus toggles back out. The result is true when the call
    // acted.
    if (auto* bar = dynamic_cast<TToolBar*>(active); bar && bar->Focused()) {
        bar->LeaveKeyboard();
        return true;
    }
    TToolBar* bar = FirstToolBar(Window);
    return bar && bar->EnterKeyboard(active);
}
