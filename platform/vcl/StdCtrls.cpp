/*
 * Implements push buttons, labels, check boxes, radio buttons, group boxes, combo boxes with their
 * popup list, and list boxes, all painted by the library itself rather than by native controls.
 * Each control paints from its own fields in Paint and reacts to mouse, keyboard and focus events.
 * Each control's Dispatch answers the button, combo and list messages that a native control would.
 * Shared helpers tie them together: IsAccel matches accelerator keys, TTypeAheadSearch over
 * FindPrefix gives keyboard search to the combo and the list box, PaintRow draws rows for both
 * lists, and the glyph-and-caption helpers lay out check boxes and radio buttons. The combo box
 * owns its items and creates its popup list window the first time it opens; the list box and the
 * list window each drive a TScrollBar whose OnChange scrolls them.
 */
#include "StdCtrls.h"

#include "Forms.h"
#include "ImgList.h"
#include "ScrollBars.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/ComponentRef.h"
#include "platform/rtl/Guards.h"

#include <QElapsedTimer>

namespace {

// Text metrics outside painting: a small bitmap's canvas measures with the control's font.
int FontTextHeight(TFont* Font)
{
    TBitmap b(1, 1);
    b.Canvas()->Font()->Assign(Font);
    // "Wg" has both a tall capital and a descender, so the height covers a full line.
    return b.Canvas()->TextHeight(QStringLiteral("Wg"));
}

// Milliseconds since the first call, from a timer started lazily; callers use only differences
// between two calls.
qint64 Tick()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

bool StartsWith(const QString& Text, const QString& Prefix)
{
    // Case-insensitive, so the prefix "b" matches "Banana".
    return Text.startsWith(Prefix, Qt::CaseInsensitive);
}

// The first item from Start (wrapping round) that starts with Prefix.
int FindPrefix(const TStrings* Items, const QString& Prefix, int Start)
{
    // An empty list returns -1 without reaching the modulo. A negative Start counts as 0, and
    // Start wraps: with 5 items and Start 3 the items are tried in the order 3, 4, 0, 1, 2.
    const int n = Items->Count();
    for (int k = 0; k < n; ++k) {
        const int i = ((Start < 0 ? 0 : Start) + k) % n;
        if (StartsWith(Items->Strings(i), Prefix))
            return i;
    }
    return -1;
}

// Colours of a row: highlighted, or the window's.
void PaintRow(TCanvas* C, const TRect& R, const QString& Text, bool Selected, TColor Back)
{
    // The text is inset 2 pixels and drawn with a clear brush so it does not paint its own
    // background over the fill; the brush is set back to solid for the caller.
    C->Brush()->SetColor(Selected ? clHighlight : Back);
    C->FillRect(R);
    C->Font()->SetColor(Selected ? clHighlightText : clWindowText);
    TRect t = R;
    t.Left += 2;
    QString s = Text;
    C->Brush()->SetStyle(bsClear);
    C->TextRect(t, s, TTextFormat{tfSingleLine, tfVerticalCenter, tfNoPrefix});
    C->Brush()->SetStyle(bsSolid);
}

}  // namespace

// "&&" stands for a literal ampersand and is skipped; the first single ampersand decides, compared
// case-insensitively, and an ampersand at the very end matches nothing. "Save && &Quit" matches q
// or Q, while "&&A" matches nothing.
bool IsAccel(QChar Key, const QString& Caption)
{
    for (qsizetype i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != u'&')
            continue;
        if (Caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Caption[i + 1].toUpper() == Key.toUpper();
    }
    return false;
}

// After a pause longer than TimeoutMs the prefix starts again; the time is recorded even when the
// list is empty. Typing the same letter again and again cycles: with Apple, Banana, Berry and
// Banana current, "b" moves to Berry. A longer prefix searches from the current item itself, so a
// current item that still matches stays chosen: typing "be" quickly from Banana finds Berry. A
// single first letter searches from the item after the current one, and -1 as current starts from
// the top.
int TTypeAheadSearch::Type(QChar Key, const TStrings* Items, int Current)
{
    const qint64 now = Tick();
    if (now - FLastTick > TimeoutMs)
        FPrefix.clear();
    FLastTick = now;
    if (!Items || Items->Count() == 0)
        return -1;
    const QString typed = FPrefix + Key;
    // The same letter again steps to the next item that starts with it.
    bool repeat = !FPrefix.isEmpty();
    for (QChar c : typed)
        repeat = repeat && c.toUpper() == Key.toUpper();
    FPrefix = typed;
    if (repeat)
        return FindPrefix(Items, QString(Key), Current + 1);
    if (typed.size() > 1) {
        const int found = FindPrefix(Items, typed, std::max(Current, 0));
        if (found >= 0)
            return found;
        // Nothing goes on with what was typed: the letter starts a new search.
        FPrefix = QString(Key);
    }
    return FindPrefix(Items, QString(Key), Current + 1);
}

// ---------------------------------------------------------------- TButton

DOV_PUBLISHED(TButton)
{
    // A button takes the button face colour of its own rather than its parent's.
    PublishOwnColor(P, clBtnFace);
    P.Restate("TabStop").Default(true);
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("Default", &TButton::Default).Default(false);
    P.Prop("Cancel", &TButton::Cancel).Default(false);
    P.Prop("ModalResult", &TButton::ModalResult).Default(0);
    P.Prop("Images", &TButton::Images, &TButton::SetImages);
    P.Prop("ImageIndex", &TButton::ImageIndex, &TButton::SetImageIndex).Default(-1);
    P.Prop("WordWrap", &TButton::WordWrap, &TButton::SetWordWrap).Default(false);
}

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
    FParentColor = false;
    FColor = clBtnFace;
    ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque};
}

// The border is drawn in the shadow colour, or in grey text colour when disabled. The content is
// inset 4 pixels at the sides and 2 at the top and bottom. An image is drawn only when the index
// lies inside the list; it sits vertically centred at the left, and the text area starts after it
// plus 4 pixels.
void TButton::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    if (!FEnabled)
        c->Font()->SetColor(clGrayText);
    TRect r = ClientRect();
    c->Pen()->SetColor(FEnabled ? clBtnShadow : clGrayText);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsSolid);
    InflateRect(r, -4, -2);
    if (FImages && FImageIndex >= 0 && FImageIndex < FImages->Count()) {
        FImages->Draw(c, r.Left, r.Top + (r.Height() - FImages->Height()) / 2, FImageIndex, FEnabled);
        r.Left += FImages->Width() + 4;
    }
    QString text = FText;
    if (FWordWrap) {
        // The text call centres single lines only: a wrapped caption is centred as a block.
        TRect block = r;
        // tfCalcRect only measures, into block; the top is then moved down by half the spare
        // height. An area 40 pixels high with text 20 high starts the text 10 pixels lower.
        c->TextRect(block, text, TTextFormat{tfCenter, tfWordBreak, tfCalcRect});
        if (block.Height() < r.Height())
            r.Top += (r.Height() - block.Height()) / 2;
        c->TextRect(r, text, TTextFormat{tfCenter, tfWordBreak});
    } else
        c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
    // The button Enter presses has a dark frame; the focused one a dotted mark inside.
    if (FEnabled && TakesEnter()) {
        c->Pen()->SetColor(clWindowFrame);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(ClientRect());
        c->Brush()->SetStyle(bsSolid);
    }
    if (Focused()) {
        TRect mark = ClientRect();
        InflateRect(mark, -3, -3);
        c->DrawFocusRect(mark);
    }
}

// The form's modal result is set before Click, so it is already in place when Click runs.
void TButton::Press()
{
    if (ModalResult != 0)
        if (TCustomForm* f = GetParentForm())
            f->SetModalResult(ModalResult);
    Click();
}

// A focused button always takes Enter. A Default button takes it only while the form's active
// control is not a button, so another focused button takes Enter instead; a Default button with no
// parent form takes it too.
bool TButton::TakesEnter() const
{
    if (Focused())
        return true;
    if (!Default)
        return false;
    TCustomForm* f = GetParentForm();
    return !f || !dynamic_cast<TButton*>(f->ActiveControl());
}

// The dialog code marks the button as the default push button only while it is focused. A dialog
// key is handled only when the button is visible and enabled, and then ends with Result 1 without
// reaching the base. Focus changes clear the pending Space so that a key pressed before the focus
// moved cannot press the button on release.
void TButton::Dispatch(TMessage& M)
{
    switch (M.Msg) {
    case WM_GETDLGCODE:
        M.Result = DLGC_BUTTON | (Focused() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        return;
    case CM_DIALOGKEY: {
        const Word key = Word(M.WParam);
        if (FVisible && FEnabled && ((key == VK_RETURN && TakesEnter()) || (key == VK_ESCAPE && Cancel))) {
            Press();
            M.Result = 1;
            return;
        }
        break;
    }
    case CM_FOCUSCHANGED:
        // the frame of the button that Enter presses follows the focus
        if (Default)
            Invalidate();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FSpaceDown = false;
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(M);
}

void TButton::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    // Space with no modifier arms the press; KeyUp presses on release, and only when the arming
    // was seen.
    if (Key == VK_SPACE && Shift.Empty())
        FSpaceDown = true;
}

void TButton::KeyUp(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyUp(Key, Shift);
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        if (FEnabled)
            Press();
    }
}

// Repaints only when SetComponentRef reports a change.
void TButton::SetImages(TCustomImageList* Value)
{
    if (SetComponentRef(this, FImages, Value))
        Invalidate();
}

void TButton::SetImageIndex(int Value)
{
    FImageIndex = Value;
    Invalidate();
}

void TButton::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    Invalidate();
}

// The image list is forgotten when it is removed, so Paint never draws from a list that is gone.
void TButton::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages)
        FImages = nullptr;
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The button is pressed only when the release lands inside it, so moving off before releasing
    // cancels.
    if (Button == mbLeft && FEnabled && PtInRect(ClientRect(), TPoint{X, Y}))
        Press();
}

// ---------------------------------------------------------------- TCustomLabel

DOV_PUBLISHED(TCustomLabel) {}

DOV_PUBLISHED(TLabel)
{
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
    P.Prop("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    P.Prop("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
    P.Prop("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
    P.Prop("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    P.Prop("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    P.Prop("FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
}

// A label is a graphic control with no window of its own; it starts 65 by 17 and is resized by
// AdjustBounds.
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 65;
    FHeight = 17;
    ControlStyle = TControlStyle{csReplicatable, csSetCaption};
}

// Sizing is skipped while loading; Loaded repeats it once all the stored properties have been
// read.
void TCustomLabel::AfterConstruction()
{
    TGraphicControl::AfterConstruction();
    AdjustBounds();
}

void TCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value)
{
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

// Turning AutoSize off leaves the current size as it is, because AdjustBounds then returns at
// once.
void TCustomLabel::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

void TCustomLabel::SetShowAccelChar(bool Value)
{
    if (FShowAccelChar == Value)
        return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

// A transparent label drops csOpaque, so whatever is behind it shows through its background.
void TCustomLabel::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    if (Value)
        ControlStyle >> csOpaque;
    else
        ControlStyle << csOpaque;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) { SetComponentRef(this, FFocusControl, Value); }

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

// Flags shared by painting and measuring; vertical placement is not among them, because Paint does
// that itself.
UINT TCustomLabel::TextFlags() const
{
    UINT flags = DT_EXPANDTABS;
    if (FWordWrap)
        flags |= DT_WORDBREAK;
    if (!FShowAccelChar)
        flags |= DT_NOPREFIX;
    if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (FAlignment == taCenter)
        flags |= DT_CENTER;
    return flags;
}

// With DT_CALCRECT nothing is drawn and R receives the measured size. A disabled label draws its
// text twice: first in the highlight colour one pixel down and right, then in the shadow colour on
// top, which gives the etched look.
void TCustomLabel::DoDrawText(TRect& R, UINT Flags)
{
    QString text = FText;
    // An empty caption measures as one line, so an auto-sized label keeps its height.
    if ((Flags & DT_CALCRECT) && (text.isEmpty() || (FShowAccelChar && text == QStringLiteral("&"))))
        text = QStringLiteral(" ");
    HDC dc = Canvas()->Handle();
    if (!FEnabled && !(Flags & DT_CALCRECT)) {
        TRect shadow = R;
        OffsetRect(shadow, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawText(dc, text, -1, shadow, Flags);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    }
    DrawText(dc, text, -1, R, Flags);
}

void TCustomLabel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    if (!FTransparent) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    HDC dc = c->Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font()->GetColor()));
    // Centre and bottom layouts measure first and move the text down into the spare height: a
    // client 30 high with text 14 high moves it by 16 for bottom and 8 for centre.
    if (FLayout != tlTop) {
        TRect calc = r;
        DoDrawText(calc, TextFlags() | DT_CALCRECT);
        const int free = r.Height() - calc.Height();
        r.Top += FLayout == tlBottom ? free : free / 2;
    }
    DoDrawText(r, TextFlags());
}

// Measures with a throw-away bitmap, so it works outside painting. Only a word-wrapped label
// measures within its current width; otherwise width 0 gives the extent of a single line.
// Alignment flags are dropped for measuring. A right-aligned label 65 wide whose text needs 40
// moves left by 25 so its right edge stays, and a centred one moves by 12.
void TCustomLabel::AdjustBounds()
{
    if (!FAutoSize || ComponentState().Contains(csLoading))
        return;
    TBitmap b(1, 1);
    b.Canvas()->Font()->Assign(Font());
    TRect r(0, 0, FWordWrap ? FWidth : 0, 0);
    QString text = FText;
    if (text.isEmpty() || (FShowAccelChar && text == QStringLiteral("&")))
        text = QStringLiteral(" ");
    DrawText(b.Canvas()->Handle(), text, -1, r, (TextFlags() & ~UINT(DT_RIGHT | DT_CENTER)) | DT_CALCRECT);
    int left = FLeft;
    // A right-aligned label grows to the left, a centred one to both sides.
    if (!FWordWrap) {
        if (FAlignment == taRightJustify)
            left += FWidth - r.Width();
        else if (FAlignment == taCenter)
            left += (FWidth - r.Width()) / 2;
    }
    SetBounds(left, FTop, r.Width(), r.Height());
}

void TCustomLabel::CMTextChanged(TMessage& M)
{
    TGraphicControl::CMTextChanged(M);
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::CMFontChanged(TMessage& M)
{
    TGraphicControl::CMFontChanged(M);
    AdjustBounds();
}

// When the character is the caption's accelerator and the label is enabled and shows accelerators,
// the focus moves to FocusControl and Result becomes 1. Result 0 means the character was not
// taken.
void TCustomLabel::CMDialogChar(TMessage& M)
{
    M.Result = 0;
    if (!FFocusControl || !FEnabled || !FShowAccelChar || !IsAccel(QChar(char16_t(M.WParam)), FText))
        return;
    if (FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        M.Result = 1;
    }
}

// The dialog character goes only to the label's own handler and never reaches the base Dispatch.
void TCustomLabel::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_DIALOGCHAR) {
        CMDialogChar(Message);
        return;
    }
    TGraphicControl::Dispatch(Message);
}

// ---------------------------------------------------------------- TCustomCheckBox

namespace {
// Side, in pixels, of the square for the check box or radio glyph.
constexpr int CheckSize = 13;

// A caption beside a glyph: the glyph's rectangle and the caption's, for a left or right box.
void SplitGlyphAndCaption(const TRect& Client, bool BoxLeft, TRect& Box, TRect& Text)
{
    // The glyph is centred vertically and the caption keeps a 4-pixel gap from it: in a client 17
    // high the glyph's top is at (17 - 13) / 2 = 2.
    const int top = Client.Top + (Client.Height() - CheckSize) / 2;
    if (BoxLeft) {
        Box = TRect(Client.Left, top, Client.Left + CheckSize, top + CheckSize);
        Text = TRect(Box.Right + 4, Client.Top, Client.Right, Client.Bottom);
    } else {
        Box = TRect(Client.Right - CheckSize, top, Client.Right, top + CheckSize);
        Text = TRect(Client.Left, Client.Top, Box.Left - 4, Client.Bottom);
    }
}

// Draws a caption with its accelerator in Text, a focus frame round it when focused.
void PaintCaption(TCanvas* C, TRect Text, const QString& Caption, bool Enabled, bool Focused)
{
    HDC dc = C->Handle();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Enabled ? C->Font()->GetColor() : clGrayText));
    // The caption is measured first, so the focus frame fits the text and not the whole area. The
    // text is cut at Text's right edge with an ellipsis, and the frame lies one pixel outside it.
    TRect calc = Text;
    DrawText(dc, Caption, -1, calc, DT_SINGLELINE | DT_CALCRECT);
    TRect r(Text.Left, Text.Top + (Text.Height() - calc.Height()) / 2, std::min(Text.Right, Text.Left + calc.Width()),
            Text.Top + (Text.Height() - calc.Height()) / 2 + calc.Height());
    DrawText(dc, Caption, -1, r, DT_SINGLELINE | DT_END_ELLIPSIS);
    if (Focused) {
        InflateRect(r, 1, 1);
        DrawFocusRect(dc, r);
    }
}
// A check box's or radio button's face: the background, the glyph in its state and the caption.
void PaintGlyphAndCaption(TCanvas* C, TColor Color, const TRect& Client, bool BoxLeft, UINT State, bool Enabled,
                          bool Pressed, TFont* Font, const QString& Caption, bool Focused)
{
    // Disabled and pressed states are added to the glyph's flags here, so callers pass only the
    // glyph kind and its checked state.
    C->Brush()->SetColor(Color);
    C->FillRect(Client);
    TRect box, text;
    SplitGlyphAndCaption(Client, BoxLeft, box, text);
    if (!Enabled)
        State |= DFCS_INACTIVE;
    if (Pressed)
        State |= DFCS_PUSHED;
    DrawFrameControl(C->Handle(), box, DFC_BUTTON, State);
    C->Font()->Assign(Font);
    PaintCaption(C, text, Caption, Enabled, Focused);
}

}  // namespace

// ---------------------------------------------------------------- TButtonControl

DOV_PUBLISHED(TButtonControl)
{
    P.Restate("TabStop").Default(true);
}

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    FTabStop = true;
}

// A press on an unfocused control first tries to take the focus, with clicks held off by
// FClicksDisabled; Finally clears the flag again even if SetFocus throws. If the focus stays
// elsewhere, the press is dropped and never reaches the base.
void TButtonControl::WndProc(TMessage& Message)
{
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK)
        && !ComponentState().Contains(csDesigning) && !Focused()) {
        FClicksDisabled = true;
        {
            auto restore = Finally([this] { FClicksDisabled = false; });
            if (CanFocus())
                SetFocus();
        }
        if (!Focused())
            return;
    }
    TCustomControl::WndProc(Message);
    // The focus mark comes and goes with the focus, however it came (Tab too).
    if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS)
        Invalidate();
}

// The accelerator focuses the control and toggles it only when the focus arrived; Result is 1
// either way, so the character goes no further.
void TButtonControl::CMDialogChar(TMessage& M)
{
    M.Result = 0;
    if (!IsAccel(QChar(char16_t(M.WParam)), FText) || !CanFocus())
        return;
    SetFocus();
    if (Focused())
        Toggle();
    M.Result = 1;
}

void TButtonControl::CMTextChanged(TMessage& M)
{
    TCustomControl::CMTextChanged(M);
    Invalidate();
}

void TButtonControl::CMEnabledChanged(TMessage& M)
{
    TCustomControl::CMEnabledChanged(M);
    Invalidate();
}

DOV_PUBLISHED(TCustomCheckBox) {}

DOV_PUBLISHED(TCheckBox)
{
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed).Default(false);
    P.Prop("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked);
    P.Prop("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Default(false);
    P.Prop("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify);
}

DOV_PUBLISHED(TRadioButton)
{
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
    P.Prop("Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment).Default(taRightJustify);
}

// Checking unchecks every other radio button with the same parent; SetState fires Click for each
// state that changes. Unchecking leaves the others alone.
void TRadioButton::SetChecked(bool Value)
{
    SetState(Value ? cbChecked : cbUnchecked);
    if (!Value || !Parent())
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
            other->SetState(cbUnchecked);
}

// Activating a radio button can only check it; it never unchecks itself.
void TRadioButton::Toggle()
{
    if (!Checked())
        SetChecked(true);
}

void TRadioButton::Paint()
{
    const UINT state = UINT(DFCS_BUTTONRADIO) | (FState == cbChecked ? UINT(DFCS_CHECKED) : 0u);
    PaintGlyphAndCaption(Canvas(), FColor, ClientRect(), FAlignment == taRightJustify, state, FEnabled, FPressed,
                         Font(), FText, Focused());
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
    FWidth = 97;
    FHeight = 17;
    FTabStop = true;
    ControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
}

// Click is not fired while loading, so stored values do not raise click events; every later change
// of state fires it, including ones made in code.
void TCustomCheckBox::SetState(TCheckBoxState Value)
{
    if (FState == Value)
        return;
    FState = Value;
    Invalidate();
    if (!ComponentState().Contains(csLoading))
        Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    Invalidate();
}

// Without AllowGrayed the state flips between unchecked and checked; with it the cycle is
// unchecked, grayed, checked, unchecked.
void TCustomCheckBox::Toggle()
{
    switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

TRect TCustomCheckBox::BoxRect()
{
    TRect box, text;
    // taRightJustify puts the caption on the right, so the box is on the left.
    SplitGlyphAndCaption(ClientRect(), FAlignment == taRightJustify, box, text);
    return box;
}

void TCustomCheckBox::Paint()
{
    UINT state = DFCS_BUTTONCHECK;
    if (FState == cbChecked)
        state |= DFCS_CHECKED;
    else if (FState == cbGrayed)
        state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    PaintGlyphAndCaption(Canvas(), FColor, ClientRect(), FAlignment == taRightJustify, state, FEnabled, FPressed,
                         Font(), FText, Focused());
}

// Tracking starts only when the focus is actually here after the attempt; FPressed shows the glyph
// pushed while the button is down.
void TCustomCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FEnabled) {
        if (!Focused() && CanFocus())
            SetFocus();
        // The control left may have kept the focus: then the press is no click.
        if (!Focused()) {
            TButtonControl::MouseDown(Button, Shift, X, Y);
            return;
        }
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
    TButtonControl::MouseDown(Button, Shift, X, Y);
}

void TCustomCheckBox::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FTracking) {
        // The pushed look follows the pointer as it leaves and re-enters the control.
        const bool inside = PtInRect(ClientRect(), TPoint{X, Y});
        if (inside != FPressed) {
            FPressed = inside;
            Invalidate();
        }
    }
    TButtonControl::MouseMove(Shift, X, Y);
}

void TCustomCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Whether this is a click is decided before the tracking flags are cleared; the toggle comes
    // after the base MouseUp.
    const bool click = FTracking && Button == mbLeft && PtInRect(ClientRect(), TPoint{X, Y});
    if (Button == mbLeft) {
        FTracking = false;
        FPressed = false;
        Invalidate();
    }
    TButtonControl::MouseUp(Button, Shift, X, Y);
    if (click)
        Toggle();
}

void TCustomCheckBox::KeyDown(Word& Key, TShiftState Shift)
{
    TButtonControl::KeyDown(Key, Shift);
    // Unlike a push button, any modifier with Space still arms the press.
    if (Key == VK_SPACE && FEnabled) {
        FSpaceDown = true;
        FPressed = true;
        Invalidate();
    }
}

void TCustomCheckBox::KeyUp(Word& Key, TShiftState Shift)
{
    TButtonControl::KeyUp(Key, Shift);
    if (Key == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        FPressed = false;
        Invalidate();
        Toggle();
    }
}

// Losing the focus cancels a pending Space, so a release elsewhere does not toggle.
void TCustomCheckBox::WMKillFocus(TMessage& M)
{
    TButtonControl::WMKillFocus(M);
    FSpaceDown = false;
    FPressed = false;
    Invalidate();
}

void TCustomCheckBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // The check messages map the three states to BST values; BM_CLICK toggles an enabled box
    // without moving the focus.
    case BM_GETCHECK:
        Message.Result = FState == cbChecked ? BST_CHECKED : FState == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED;
        return;
    case BM_SETCHECK:
        SetState(Message.WParam == BST_CHECKED ? cbChecked : Message.WParam == BST_INDETERMINATE ? cbGrayed : cbUnchecked);
        Message.Result = 0;
        return;
    case BM_CLICK:
        if (FEnabled)
            Toggle();
        return;
    default: TButtonControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------- TCustomGroupBox

DOV_PUBLISHED(TCustomGroupBox) {}

DOV_PUBLISHED(TGroupBox)
{
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
}

// The group box holds child controls and paints a background from its parent.
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
    ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                 csReplicatable, csParentBackground};
}

// Measured again on each call from the current font.
int TCustomGroupBox::CaptionHeight() { return FontTextHeight(Font()); }

// Children are laid out below the caption and one pixel inside the frame.
void TCustomGroupBox::AdjustClientRect(TRect& Rect)
{
    TCustomControl::AdjustClientRect(Rect);
    Rect.Top += CaptionHeight();
    InflateRect(Rect, -1, -1);
}

// The frame begins half a caption height down, so its top line runs through the middle of the
// caption: with a caption 16 high it starts at 8. The caption starts 8 pixels in and is backed by
// 2 pixels of fill on each side, cutting the line.
void TCustomGroupBox::Paint()
{
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    c->Brush()->SetColor(FColor);
    c->FillRect(client);
    c->Font()->Assign(Font());
    const int h = CaptionHeight();
    TRect frame(client.Left, client.Top + h / 2, client.Right, client.Bottom);
    DrawEdge(c->Handle(), frame, EDGE_ETCHED, BF_RECT);
    if (FText.isEmpty())
        return;
    HDC dc = c->Handle();
    TRect t(8, 0, client.Right - 8, h);
    DrawText(dc, FText, -1, t, DT_SINGLELINE | DT_CALCRECT);
    t.Right = std::min(t.Right, client.Right - 8);
    c->Brush()->SetColor(FColor);
    c->FillRect(TRect(t.Left - 2, t.Top, t.Right + 2, t.Bottom));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(FEnabled ? Font()->GetColor() : clGrayText));
    DrawText(dc, FText, -1, t, DT_SINGLELINE);
}

void TCustomGroupBox::CMTextChanged(TMessage& M)
{
    TCustomControl::CMTextChanged(M);
    Invalidate();
}

void TCustomGroupBox::CMFontChanged(TMessage& M)
{
    TCustomControl::CMFontChanged(M);
    // A new font changes the caption height, so the children are laid out again.
    Realign();
}

// ---------------------------------------------------------------- TCustomComboBox

DOV_PUBLISHED(TCustomComboBox)
{
    P.Restate("TabStop").Default(true);
}

DOV_PUBLISHED(TComboBox)
{
    P.Prop("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle).Default(csDropDown);
    P.Prop("Items", &TCustomComboBox::Items);
    P.Prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex).Default(-1);
    P.Prop("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText);
    P.Prop("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount).Default(8);
    P.Prop("AutoComplete", &TCustomComboBox::AutoComplete, &TCustomComboBox::SetAutoComplete).Default(true);
    P.Event("OnChange", &TCustomComboBox::OnChange);
    P.Event("OnSelect", &TCustomComboBox::OnSelect);
    P.Event("OnDropDown", &TCustomComboBox::OnDropDown);
    P.Event("OnCloseUp", &TCustomComboBox::OnCloseUp);
}

// The combo owns its item list. The list window is not created until the first time the list
// opens.
TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>())
{
    FWidth = 145;
    FHeight = 21;
    FTabStop = true;
    ControlStyle = TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks, csOpaque};
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    // From here on, any change to the items runs ItemsChanged.
    FItems->OnChange = TNotifyEvent(this, &TCustomComboBox::ItemsChanged);
}

TStrings* TCustomComboBox::Items() const { return FItems.get(); }

void TCustomComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

// An index past the new end is dropped, a list-only box follows it with its text, and an open list
// is placed again for the new count.
void TCustomComboBox::ItemsChanged(TObject*)
{
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    // In a list-only box the text is always the current item's.
    if (FStyle == csDropDownList)
        SetEditText(FItemIndex >= 0 ? FItems->Strings(FItemIndex) : QString(), 0, 0);
    if (FList && FList->Visible())
        FList->Place();
    Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    // Switching to list-only clears any text that is not one of the items.
    if (FStyle == csDropDownList && FItems->IndexOf(FText) < 0)
        SetEditText(QString(), 0, 0);
    Invalidate();
}

// An index out of range becomes -1 and empties the text. The caret goes to the start, and neither
// OnChange nor OnSelect fires.
void TCustomComboBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    FItemIndex = Value;
    SetEditText(Value >= 0 ? FItems->Strings(Value) : QString(), 0, 0);
    Invalidate();
}

// A list-only box accepts only item texts, and any other text selects nothing and empties the box.
// An editable box keeps the text, sets the index from an exact match and puts the caret at the
// end.
void TCustomComboBox::SetText(const QString& Value)
{
    if (FStyle == csDropDownList) {
        SetItemIndex(FItems->IndexOf(Value));
        return;
    }
    FItemIndex = FItems->IndexOf(Value);
    SetEditText(Value, int(Value.size()), 0);
}

// The selection is clamped into the text: for "abc", SelStart 5 becomes 3 with length 0.
// FInTextChange tells CMTextChanged that the change came from here, so it keeps this selection and
// index.
void TCustomComboBox::SetEditText(const QString& Value, int SelStart, int SelLength)
{
    FSelStart = std::clamp(SelStart, 0, int(Value.size()));
    FSelLength = std::clamp(SelLength, 0, int(Value.size()) - FSelStart);
    FInTextChange = true;
    TControl::SetText(Value);
    FInTextChange = false;
    Invalidate();
}

void TCustomComboBox::SelectAll() { SetEditText(FText, 0, int(FText.size())); }

void TCustomComboBox::CMTextChanged(TMessage& M)
{
    TCustomControl::CMTextChanged(M);
    // A text set from outside (a message, the form file) finds its item; OnChange is the
    // user's edits only.
    if (!FInTextChange) {
        FItemIndex = FItems->IndexOf(FText);
        FSelStart = int(FText.size());
        FSelLength = 0;
    }
    Invalidate();
}

void TCustomComboBox::CMEnabledChanged(TMessage& M)
{
    TCustomControl::CMEnabledChanged(M);
    // Disabling closes an open list without taking its highlight.
    if (!FEnabled)
        CloseList(false);
    Invalidate();
}

void TCustomComboBox::Change()
{
    if (OnChange)
        OnChange(this);
}

// OnSelect is fired when set; otherwise a choice is reported as OnChange.
void TCustomComboBox::Select()
{
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

// Does nothing for an index out of range or for the current item, so choosing the same item again
// fires no events. An editable box gets the whole item text selected. The text is set first, then
// Click, then Select.
void TCustomComboBox::ChooseItem(int Index)
{
    if (Index < 0 || Index >= FItems->Count() || Index == FItemIndex)
        return;
    FItemIndex = Index;
    const QString text = FItems->Strings(Index);
    SetEditText(text, 0, FStyle == csDropDown ? int(text.size()) : 0);
    Click();
    Select();
}

bool TCustomComboBox::DroppedDown() const { return FList && FList->Visible(); }

void TCustomComboBox::SetDroppedDown(bool Value)
{
    if (Value)
        OpenList();
    else
        CloseList(false);
}

int TCustomComboBox::HighlightIndex() const { return DroppedDown() ? FList->Highlight() : -1; }

// OnDropDown runs before the list is placed, so a handler that fills the items is counted by
// Place. The window is created once, as a popup owned by this combo, and its highlight starts on
// the current item.
void TCustomComboBox::OpenList()
{
    if (DroppedDown() || !FEnabled)
        return;
    DropDown();
    if (!FList) {
        FList = Create<TComboListWindow>(this);
        FList->SetVisible(false);
        FList->SetParentWindow(Handle());
    }
    FList->Place();
    FList->SetHighlight(FItemIndex);
    FList->SetVisible(true);
    Invalidate();
}

// The highlight is read before the list is hidden. Accepting passes it to ChooseItem, which
// ignores -1 and the current item. CloseUp fires whether or not anything was accepted.
void TCustomComboBox::CloseList(bool Accept)
{
    if (!DroppedDown())
        return;
    const int chosen = FList->Highlight();
    FList->SetVisible(false);
    Invalidate();
    if (Accept)
        ChooseItem(chosen);
    CloseUp();
}

// The drop-down button is as wide as a system scroll bar and sits 2 pixels inside the client area.
TRect TCustomComboBox::ButtonRect()
{
    const TRect c = ClientRect();
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    return TRect(c.Right - 2 - w, c.Top + 2, c.Right - 2, c.Bottom - 2);
}

TRect TCustomComboBox::TextRect()
{
    const TRect c = ClientRect();
    return TRect(c.Left + 3, c.Top + 3, ButtonRect().Left - 1, c.Bottom - 3);
}

void TCustomComboBox::Paint()
{
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->Brush()->SetColor(FEnabled ? FColor : clBtnFace);
    c->FillRect(client);
    DrawEdge(c->Handle(), client, EDGE_SUNKEN, BF_RECT);
    TRect button = ButtonRect();
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (DroppedDown())
        state |= DFCS_PUSHED | DFCS_FLAT;
    if (!FEnabled)
        state |= DFCS_INACTIVE;
    DrawFrameControl(c->Handle(), button, DFC_SCROLL, state);
    c->Font()->Assign(Font());
    const TRect t = TextRect();
    HDC dc = c->Handle();
    SetBkMode(dc, TRANSPARENT);
    const bool focused = Focused() && FEnabled;
    // A focused list-only box with its list closed shows its text as a highlighted selection with
    // a focus frame.
    if (FStyle == csDropDownList) {
        if (focused && !DroppedDown()) {
            c->Brush()->SetColor(clHighlight);
            c->FillRect(t);
            DrawFocusRect(dc, t);
        }
        SetTextColor(dc, ColorToRGB(!FEnabled ? clGrayText : focused && !DroppedDown() ? clHighlightText : Font()->GetColor()));
        TRect r = t;
        r.Left += 1;
        DrawText(dc, FText, -1, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        return;
    }
    // An edit field: text, its selection while focused and the caret.
    TSize before{0, 0}, sel{0, 0};
    // The widths of the text before the selection and of the selection itself place the highlight
    // and the caret. The highlight is cut at the text area's right edge, and with nothing selected
    // a caret one pixel wide is drawn in the font colour.
    const QString head = FText.left(FSelStart);
    const QString mid = FText.mid(FSelStart, FSelLength);
    TSize full;
    GetTextExtentPoint32(dc, FText, full);
    GetTextExtentPoint32(dc, head, before);
    GetTextExtentPoint32(dc, mid, sel);
    const int y = t.Top + (t.Height() - full.cy) / 2;
    SetTextColor(dc, ColorToRGB(FEnabled ? Font()->GetColor() : clGrayText));
    TRect r = t;
    DrawText(dc, FText, -1, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (!focused)
        return;
    if (FSelLength > 0) {
        TRect s(t.Left + before.cx, y, std::min(t.Left + before.cx + sel.cx, t.Right), y + full.cy);
        c->Brush()->SetColor(clHighlight);
        c->FillRect(s);
        SetTextColor(dc, ColorToRGB(clHighlightText));
        DrawText(dc, mid, -1, s, DT_SINGLELINE | DT_NOPREFIX);
    } else {
        c->Brush()->SetColor(Font()->GetColor());
        c->FillRect(TRect(t.Left + before.cx, y, t.Left + before.cx + 1, y + std::max(full.cy, 1)));
    }
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled)
        return;
    if (!Focused() && CanFocus())
        SetFocus();
    const bool onButton = PtInRect(ButtonRect(), TPoint{X, Y});
    // The caret goes to the first position whose text width reaches the click: for "abc" with
    // widths 0, 7, 14 and 21, a click 10 pixels in gives position 2.
    if (FStyle == csDropDown && !onButton) {
        // A click in the text places the caret at the nearest character.
        TBitmap b(1, 1);
        b.Canvas()->Font()->Assign(Font());
        int pos = int(FText.size());
        for (int i = 0; i <= FText.size(); ++i)
            if (TextRect().Left + b.Canvas()->TextWidth(FText.left(i)) >= X) {
                pos = i;
                break;
            }
        SetEditText(FText, pos, 0);
        return;
    }
    // Set by the list window when the press that closed the list landed on this combo; skipping it
    // keeps that same press from reopening the list.
    if (FClosedByThisPress) {
        FClosedByThisPress = false;
        return;
    }
    if (DroppedDown())
        CloseList(false);
    else
        OpenList();
}

// Only a focused box with its list closed takes the wheel. Rolling up selects the previous item;
// with no item current it selects the first one, and the result is clamped to the list.
bool TCustomComboBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    if (DroppedDown() || !Focused() || FItems->Count() == 0)
        return false;
    const int step = WheelDelta > 0 ? -1 : 1;
    ChooseItem(std::clamp(FItemIndex < 0 ? 0 : FItemIndex + step, 0, FItems->Count() - 1));
    return true;
}

void TCustomComboBox::WMGetDlgCode(TMessage& M)
{
    // Arrows and characters always reach the combo; while the list is open every key does, so
    // Enter, Escape and Tab go to the list.
    M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (DroppedDown())
        M.Result |= DLGC_WANTALLKEYS;
}

void TCustomComboBox::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    // Getting the focus selects all the text of an editable box.
    if (FStyle == csDropDown)
        SelectAll();
    Invalidate();
}

void TCustomComboBox::WMKillFocus(TMessage& M)
{
    TCustomControl::WMKillFocus(M);
    // Losing the focus closes the list without accepting and forgets the typed search prefix.
    CloseList(false);
    FSearch.Reset();
    Invalidate();
}

// The form reports the focus leaving even where the window system does not.
void TCustomComboBox::CMExit(TMessage& M)
{
    // Closes the list before the base handles the exit.
    CloseList(false);
    TCustomControl::CMExit(M);
}

void TCustomComboBox::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const bool alt = Shift.Contains(ssAlt);
    // F4, or Alt with Up or Down, opens the list or closes it; closing this way accepts the
    // highlight.
    if ((Key == VK_F4 && !alt) || (alt && (Key == VK_DOWN || Key == VK_UP))) {
        if (DroppedDown())
            CloseList(true);
        else
            OpenList();
        Key = 0;
        return;
    }
    const int count = FItems->Count();
    // With the list open, keys move only the highlight and a page is the number of rows minus 1: 8
    // rows give 7. Enter accepts and Escape cancels.
    if (DroppedDown()) {
        int h = FList->Highlight();
        const int page = std::max(FList->Rows() - 1, 1);
        switch (Key) {
        case VK_RETURN: CloseList(true); Key = 0; return;
        case VK_ESCAPE: CloseList(false); Key = 0; return;
        case VK_UP: h = h < 0 ? 0 : h - 1; break;
        case VK_DOWN: h = h + 1; break;
        case VK_PRIOR: h = h - page; break;
        case VK_NEXT: h = h < 0 ? page : h + page; break;
        case VK_HOME: h = 0; break;
        case VK_END: h = count - 1; break;
        default: return;
        }
        if (count > 0)
            FList->SetHighlight(std::clamp(h, 0, count - 1));
        Key = 0;
        return;
    }
    // -2 means no navigation key, because -1 can be a real result of moving up from the first
    // item. With the list closed the arrows choose items at once, firing Select, while Home and
    // End choose items only in a list-only box and move the caret in an editable one.
    int next = -2;
    switch (Key) {
    case VK_UP: next = FItemIndex - 1; break;
    case VK_DOWN: next = FItemIndex + 1; break;
    case VK_PRIOR: next = FItemIndex - std::max(FDropDownCount - 1, 1); break;
    case VK_NEXT: next = FItemIndex + std::max(FDropDownCount - 1, 1); break;
    case VK_HOME: if (FStyle == csDropDownList) next = 0; break;
    case VK_END: if (FStyle == csDropDownList) next = count - 1; break;
    default: break;
    }
    if (next != -2) {
        if (count > 0)
            ChooseItem(std::clamp(next, 0, count - 1));
        Key = 0;
        return;
    }
    if (FStyle == csDropDown)
        EditKey(Key, Shift);
}

// Caret keys of the edit field; the text itself changes by characters (KeyPress).
void TCustomComboBox::EditKey(Word& Key, TShiftState Shift)
{
    // Left and Right collapse a selection to its edge, otherwise they move one character.
    // Shift+Home selects from the start up to the caret, and Shift+End from the selection start to
    // the end. Delete removes the selection or the next character and fires OnChange. Key is
    // zeroed only when a key is handled.
    const int len = int(FText.size());
    const int caret = FSelStart + FSelLength;
    switch (Key) {
    case VK_LEFT: SetEditText(FText, FSelLength > 0 ? FSelStart : std::max(caret - 1, 0), 0); break;
    case VK_RIGHT: SetEditText(FText, FSelLength > 0 ? caret : std::min(caret + 1, len), 0); break;
    case VK_HOME: SetEditText(FText, 0, Shift.Contains(ssShift) ? caret : 0); break;
    case VK_END:
        if (Shift.Contains(ssShift))
            SetEditText(FText, FSelStart, len - FSelStart);
        else
            SetEditText(FText, len, 0);
        break;
    case VK_DELETE: {
        QString t = FText;
        if (FSelLength > 0)
            t.remove(FSelStart, FSelLength);
        else if (FSelStart < len)
            t.remove(FSelStart, 1);
        else
            break;
        FItemIndex = FItems->IndexOf(t);
        SetEditText(t, FSelStart, 0);
        Change();
        break;
    }
    default: return;
    }
    Key = 0;
}

void TCustomComboBox::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    if (Key.isNull())
        return;
    const char16_t k = Key.unicode();
    // Enter, Escape and Tab are left to the form.
    if (k == 13 || k == 27 || k == 9)
        return;
    // A list-only box swallows every character. Printable ones feed the type-ahead search, which
    // moves the highlight while the list is open and chooses the item while it is closed.
    if (FStyle == csDropDownList) {
        if (k >= 32) {
            const int found = FSearch.Type(Key, FItems.get(), DroppedDown() ? FList->Highlight() : FItemIndex);
            if (found >= 0) {
                if (DroppedDown())
                    FList->SetHighlight(found);
                else
                    ChooseItem(found);
            }
        }
        Key = QChar();
        return;
    }
    // Backspace and printable characters edit the text; other control characters are dropped.
    if (k == 8 || k >= 32)
        TypeChar(Key);
    Key = QChar();
}

// Typing into the edit field: the character replaces the selection; at the end of the text
// the first item that starts with what was typed completes it, its rest selected.
void TCustomComboBox::TypeChar(QChar Key)
{
    // Backspace removes the selection or else the character before the caret, and does nothing at
    // the start of the text.
    QString t = FText;
    int caret = FSelStart;
    if (Key.unicode() == 8) {
        if (FSelLength > 0)
            t.remove(FSelStart, FSelLength);
        else if (caret > 0)
            t.remove(--caret, 1);
        else
            return;
        FItemIndex = FItems->IndexOf(t);
        SetEditText(t, caret, 0);
        Change();
        return;
    }
    // With items "Apple" and "Apricot", typing "p" after "A" at the end gives "Ap". The search
    // finds "Apple", so the text becomes "Apple" with the caret at 2 and "ple" selected, and the
    // next character replaces "ple". The completed item becomes the current one.
    t.remove(FSelStart, FSelLength);
    t.insert(caret++, Key);
    int selLength = 0;
    int index = FItems->IndexOf(t);
    if (FAutoComplete && caret == t.size()) {
        const int found = FindPrefix(FItems.get(), t, 0);
        if (found >= 0) {
            index = found;
            const QString item = FItems->Strings(found);
            t += item.mid(t.size());
            selLength = int(t.size()) - caret;
        }
    }
    FItemIndex = index;
    if (DroppedDown() && index >= 0)
        FList->SetHighlight(index);
    SetEditText(t, caret, selLength);
    Change();
}

void TCustomComboBox::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    // CB_SETCURSEL answers CB_ERR when it ends with no item selected. For the find messages LParam
    // points to a QString, and the search starts after the WParam item (from the top when that is
    // out of range), wraps round and matches a prefix case-insensitively.
    case CB_SHOWDROPDOWN: SetDroppedDown(Message.WParam != 0); Message.Result = 1; return;
    case CB_GETDROPPEDSTATE: Message.Result = DroppedDown() ? 1 : 0; return;
    case CB_GETCOUNT: Message.Result = FItems->Count(); return;
    case CB_GETCURSEL: Message.Result = FItemIndex; return;
    case CB_SETCURSEL:
        SetItemIndex(int(intptr_t(Message.WParam)));
        Message.Result = FItemIndex >= 0 ? FItemIndex : CB_ERR;
        return;
    case CB_FINDSTRING: case CB_SELECTSTRING: {
        const QString* s = reinterpret_cast<const QString*>(Message.LParam);
        const int start = int(intptr_t(Message.WParam));
        const int found = s ? FindPrefix(FItems.get(), *s, start < 0 || start >= FItems->Count() ? 0 : start + 1) : -1;
        if (Message.Msg == CB_SELECTSTRING && found >= 0)
            SetItemIndex(found);
        Message.Result = found >= 0 ? found : CB_ERR;
        return;
    }
    default: TCustomControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------- TComboListWindow

DOV_PUBLISHED(TComboListWindow) {}

// The combo the list serves is the owner it was created by.
TComboListWindow::TComboListWindow(TComponent* AOwner)
    : TCustomControl(AOwner), FCombo(dynamic_cast<TCustomComboBox*>(AOwner))
{
    ControlStyle = TControlStyle{csCaptureMouse, csOpaque};
    FColor = clWindow;
    FParentColor = false;
}

void TComboListWindow::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The list is a bordered popup, kept on top, with no tab stop and no taskbar entry.
    Params.Style &= ~(WS_CHILD | WS_TABSTOP);
    Params.Style |= WS_POPUP | WS_BORDER;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
}

int TComboListWindow::ItemHeight() { return FontTextHeight(FCombo->Font()) + 2; }

// The list shows the item count clamped from 1 to DropDownCount rows: 20 items with DropDownCount
// 8 give 8 rows, each as high as the text plus 2, plus 2 for the border. The list opens below the
// combo and goes above only when it does not fit below but fits above. The scroll bar is created
// the first time the items outnumber the rows and is hidden when they fit; its range runs from 0
// to count - 1 with the rows as its page. The final ScrollTo clamps the top for the new count.
void TComboListWindow::Place()
{
    const int count = FCombo->FItems->Count();
    FRows = std::clamp(count, 1, FCombo->FDropDownCount);
    const int h = FRows * ItemHeight() + 2;
    TPoint p = FCombo->ClientToScreen(TPoint{0, FCombo->Height()});
    if (Screen) {
        const TRect work = Screen->WorkAreaRect();
        // No room below: open upwards.
        if (p.Y + h > work.Bottom && p.Y - FCombo->Height() - h >= work.Top)
            p.Y -= FCombo->Height() + h;
    }
    SetBounds(p.X, p.Y, FCombo->Width(), h);
    const bool needBar = count > FRows;
    if (needBar && !FScrollBar) {
        FScrollBar = Create<TScrollBar>(this);
        FScrollBar->SetKind(sbVertical);
        FScrollBar->SetTabStop(false);
        FScrollBar->SetParent(this);
        FScrollBar->OnChange = TNotifyEvent([this](TObject*) { ScrollTo(FScrollBar->Position()); });
    }
    if (FScrollBar) {
        FScrollBar->SetVisible(needBar);
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        FScrollBar->SetBounds(ClientWidth() - w, 0, w, ClientHeight());
        if (needBar) {
            FScrollBar->SetParams(FTopIndex, 0, count - 1);
            FScrollBar->SetPageSize(FRows);
            FScrollBar->LargeChange = FRows;
        }
    }
    ScrollTo(FTopIndex);
}

// Clamped to the items that can come to the top: 20 items and 8 rows allow 0 to 12. Setting the
// bar's position fires its OnChange, which calls back here, and that call returns at once because
// top and bar now agree.
void TComboListWindow::ScrollTo(int Top)
{
    const int count = FCombo->FItems->Count();
    Top = std::clamp(Top, 0, std::max(count - FRows, 0));
    if (Top == FTopIndex && (!FScrollBar || FScrollBar->Position() == Top))
        return;
    FTopIndex = Top;
    if (FScrollBar && FScrollBar->Position() != Top)
        FScrollBar->SetPosition(Top);
    Invalidate();
}

// -1 clears the highlight. Any other value scrolls just far enough to bring that row into view.
void TComboListWindow::SetHighlight(int Value)
{
    FHighlight = Value;
    if (Value >= 0) {
        if (Value < FTopIndex)
            ScrollTo(Value);
        else if (Value >= FTopIndex + FRows)
            ScrollTo(Value - FRows + 1);
    }
    Invalidate();
}

int TComboListWindow::ItemAt(int Y)
{
    // Rows are counted from the top item; a point above the list or below the last item gives -1.
    const int i = FTopIndex + Y / std::max(ItemHeight(), 1);
    return Y >= 0 && i < FCombo->FItems->Count() ? i : -1;
}

void TComboListWindow::Paint()
{
    TCanvas* c = Canvas();
    c->Font()->Assign(FCombo->Font());
    const TRect client = ClientRect();
    // Rows stop short of the scroll bar when it is shown.
    const int barWidth = FScrollBar && FScrollBar->Visible() ? FScrollBar->Width() : 0;
    c->Brush()->SetColor(clWindow);
    c->FillRect(client);
    const int h = ItemHeight();
    for (int row = 0; row < FRows; ++row) {
        const int i = FTopIndex + row;
        if (i >= FCombo->FItems->Count())
            break;
        TRect r(0, row * h, client.Right - barWidth, (row + 1) * h);
        PaintRow(c, r, FCombo->FItems->Strings(i), i == FHighlight, clWindow);
    }
}

void TComboListWindow::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    const int i = ItemAt(Y);
    // The highlight follows the hovering pointer.
    if (i >= 0 && i != FHighlight && PtInRect(ClientRect(), TPoint{X, Y}))
        SetHighlight(i);
}

void TComboListWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !PtInRect(ClientRect(), TPoint{X, Y}))
        return;
    const int i = ItemAt(Y);
    if (i < 0)
        return;
    // Releasing on a row accepts it as the combo's choice and closes the list.
    FHighlight = i;
    FCombo->CloseList(true);
}

bool TComboListWindow::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // One wheel notch scrolls three rows.
    ScrollTo(FTopIndex + (WheelDelta > 0 ? -3 : 3));
    return true;
}

// A press outside closes the list; a press on the combo's own button must not reopen it.
void TComboListWindow::CMCancelMode(TMessage& M)
{
    TCustomControl::CMCancelMode(M);
    if (!Visible())
        return;
    // LParam carries the control the press landed on.
    if (reinterpret_cast<TWinControl*>(M.LParam) == FCombo)
        FCombo->FClosedByThisPress = true;
    FCombo->CloseList(false);
}

// ---------------------------------------------------------------- TCustomListBox

DOV_PUBLISHED(TCustomListBox)
{
    PublishOwnColor(P, clWindow);
    P.Restate("TabStop").Default(true);
}

DOV_PUBLISHED(TListBox)
{
    P.Prop("Items", &TCustomListBox::Items);
    P.Prop("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex).Default(-1);
    P.Prop("MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
    P.Prop("ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect).Default(true);
    P.Prop("Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
}

// The list owns its item list; the flags in FSelected are used only in multi-select mode.
TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>())
{
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    ControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque, csCaptureMouse};
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    FItems->OnChange = TNotifyEvent(this, &TCustomListBox::ItemsChanged);
    // The scroll bar is created hidden, owned by the list and placed on it; moving it sets the top
    // index.
    FScrollBar = Create<TScrollBar>(this);
    FScrollBar->SetKind(sbVertical);
    FScrollBar->SetTabStop(false);
    FScrollBar->SetVisible(false);
    FScrollBar->SetParent(this);
    FScrollBar->OnChange = TNotifyEvent([this](TObject*) { SetTopIndex(FScrollBar->Position()); });
}

TStrings* TCustomListBox::Items() const { return FItems.get(); }
void TCustomListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
bool TCustomListBox::Sorted() const { return FItems->Sorted(); }
void TCustomListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TCustomListBox::ItemsChanged(TObject*)
{
    // Selection flags follow the count; a changed list keeps no stale selection past its end.
    FSelected.resize(size_t(FItems->Count()), false);
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    if (FAnchor >= FItems->Count())
        FAnchor = -1;
    UpdateScrollBar();
    Invalidate();
}

int TCustomListBox::ItemHeight() { return FontTextHeight(Font()) + 1; }

// Rows that fit inside the 2-pixel border, at least 1: a client 97 high with items 16 high gives
// (97 - 4) / 16 = 5.
int TCustomListBox::VisibleRows() { return std::max((ClientHeight() - 4) / std::max(ItemHeight(), 1), 1); }

// The rectangle can lie above or below the client area for items that are scrolled out of view.
TRect TCustomListBox::ItemRect(int Index)
{
    const int h = ItemHeight();
    const int right = ClientWidth() - 2 - (FScrollBar && FScrollBar->Visible() ? FScrollBar->Width() : 0);
    const int top = 2 + (Index - FTopIndex) * h;
    return TRect(2, top, right, top + h);
}

// With Existing, a point that is not on an item gives -1; without it, a point above the rows gives
// the top index and a point below the last item gives Count, one past the end.
int TCustomListBox::ItemAtPos(TPoint Pos, bool Existing)
{
    if (Pos.Y < 2)
        return Existing ? -1 : FTopIndex;
    const int i = FTopIndex + (Pos.Y - 2) / std::max(ItemHeight(), 1);
    if (i < FItems->Count())
        return i;
    return Existing ? -1 : FItems->Count();
}

// In multi-select mode the item is added to the selection and the others stay selected. The anchor
// moves for later Shift ranges, and no Click fires.
void TCustomListBox::SetItemIndex(int Value)
{
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    if (!FMultiSelect) {
        FItemIndex = Value;
    } else {
        FItemIndex = Value;
        if (Value >= 0)
            FSelected[size_t(Value)] = true;
    }
    FAnchor = Value;
    MakeVisible(Value);
    Invalidate();
}

void TCustomListBox::SetMultiSelect(bool Value)
{
    if (FMultiSelect == Value)
        return;
    FMultiSelect = Value;
    // Switching mode clears the flags; entering multi-select makes the current item the only one
    // selected.
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (Value && FItemIndex >= 0)
        FSelected[size_t(FItemIndex)] = true;
    Invalidate();
}

// Throws EListError outside the items; single-select mode answers from ItemIndex.
bool TCustomListBox::Selected(int Index) const
{
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FMultiSelect ? bool(FSelected[size_t(Index)]) : Index == FItemIndex;
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // In single-select mode true moves ItemIndex to the item, and false clears it only when that
    // item is current.
    if (FMultiSelect)
        FSelected[size_t(Index)] = Value;
    else if (Value)
        FItemIndex = Index;
    else if (FItemIndex == Index)
        FItemIndex = -1;
    Invalidate();
}

int TCustomListBox::SelCount() const
{
    // -1 in single-select mode.
    if (!FMultiSelect)
        return -1;
    return int(std::count(FSelected.begin(), FSelected.end(), true));
}

void TCustomListBox::ClearSelection()
{
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (!FMultiSelect)
        FItemIndex = -1;
    Invalidate();
}

void TCustomListBox::SelectRange(int From, int To)
{
    // Clears first, then selects the inclusive range in either order and skips indexes outside the
    // list: From 5, To 2 selects 2 to 5.
    std::fill(FSelected.begin(), FSelected.end(), false);
    for (int i = std::min(From, To); i <= std::max(From, To); ++i)
        if (i >= 0 && i < int(FSelected.size()))
            FSelected[size_t(i)] = true;
}

void TCustomListBox::SetTopIndex(int Value)
{
    // Clamped so the last page stays full: 20 items in 5 rows allow 0 to 15.
    Value = std::clamp(Value, 0, std::max(FItems->Count() - VisibleRows(), 0));
    if (Value == FTopIndex)
        return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

// Scrolls as little as possible: top 0 with 5 rows and item 7 gives top 3.
void TCustomListBox::MakeVisible(int Index)
{
    if (Index < 0)
        return;
    if (Index < FTopIndex)
        SetTopIndex(Index);
    else if (Index >= FTopIndex + VisibleRows())
        SetTopIndex(Index - VisibleRows() + 1);
}

// When every item fits, the bar is hidden and the top is reset to 0 directly.
void TCustomListBox::UpdateScrollBar()
{
    if (!FScrollBar)
        return;
    const int rows = VisibleRows();
    const int count = FItems->Count();
    const bool need = count > rows;
    FScrollBar->SetVisible(need);
    if (!need) {
        FTopIndex = 0;
        return;
    }
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    FScrollBar->SetBounds(ClientWidth() - 2 - w, 2, w, std::max(ClientHeight() - 4, 0));
    // The page is set to 0 first, so SetParams's check that Max is at least the page size cannot
    // fail after the list has shrunk.
    FScrollBar->SetPageSize(0);
    FScrollBar->SetParams(FTopIndex, 0, count - 1);
    FScrollBar->SetPageSize(rows);
    FScrollBar->LargeChange = rows;
}

// A new height changes the number of rows, so the bar is updated and the top index clamped again.
void TCustomListBox::Resize()
{
    TCustomControl::Resize();
    UpdateScrollBar();
    SetTopIndex(FTopIndex);
}

void TCustomListBox::Paint()
{
    TCanvas* c = Canvas();
    TRect client = ClientRect();
    c->Brush()->SetColor(FColor);
    c->FillRect(client);
    DrawEdge(c->Handle(), client, EDGE_SUNKEN, BF_RECT);
    c->Font()->Assign(Font());
    // One row more than fits is drawn so that a partly visible last row shows, cut at the border.
    // A disabled list shows no selection colour, and the focus frame marks the current item
    // whether or not it is selected.
    const int rows = VisibleRows() + 1;
    const bool focused = Focused();
    for (int i = FTopIndex; i < FItems->Count() && i < FTopIndex + rows; ++i) {
        TRect r = ItemRect(i);
        r.Bottom = std::min(r.Bottom, client.Bottom - 2);
        if (r.Top >= r.Bottom)
            break;
        const bool selected = FMultiSelect ? bool(FSelected[size_t(i)]) : i == FItemIndex;
        PaintRow(c, r, FItems->Strings(i), selected && FEnabled, FColor);
        if (focused && i == FItemIndex)
            DrawFocusRect(c->Handle(), r);
    }
}

// Plain multi-select toggles the item. In extended mode Ctrl toggles, Shift selects from the
// anchor to the item, and a plain move selects only that item and moves the anchor there: with
// anchor 2, Shift on 5 selects 2 to 5. The old state is copied so that Click fires only when the
// index or the selection changed.
void TCustomListBox::MoveCaret(int Index, TShiftState Shift, bool Toggle)
{
    if (FItems->Count() == 0)
        return;
    Index = std::clamp(Index, 0, FItems->Count() - 1);
    const int oldIndex = FItemIndex;
    const std::vector<bool> oldSelected = FSelected;
    FItemIndex = Index;
    if (FMultiSelect) {
        if (!FExtendedSelect || Toggle) {
            // Plain multi-select toggles the item; Ctrl toggles in extended mode.
            if (Toggle || !FExtendedSelect)
                FSelected[size_t(Index)] = !FSelected[size_t(Index)];
            FAnchor = Index;
        } else if (Shift.Contains(ssShift) && FAnchor >= 0) {
            SelectRange(FAnchor, Index);
        } else {
            SelectRange(Index, Index);
            FAnchor = Index;
        }
    } else {
        FAnchor = Index;
    }
    MakeVisible(Index);
    Invalidate();
    if (oldIndex != FItemIndex || oldSelected != FSelected)
        Click();
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FEnabled) {
        if (!Focused() && CanFocus())
            SetFocus();
        const int i = ItemAtPos(TPoint{X, Y});
        // The second press of a double click does not move the caret again; Ctrl toggles only in
        // multi-select mode.
        if (i >= 0 && !Shift.Contains(ssDouble)) {
            FTracking = true;
            MoveCaret(i, Shift, FMultiSelect && Shift.Contains(ssCtrl));
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    // Dragging with the button down moves the current item (extends the range when extended).
    if (FTracking && (!FMultiSelect || FExtendedSelect)) {
        const int i = ItemAtPos(TPoint{X, std::clamp(Y, 2, std::max(ClientHeight() - 3, 2))});
        if (i >= 0 && i != FItemIndex)
            MoveCaret(i, FMultiSelect ? TShiftState{ssShift} : TShiftState{}, false);
    }
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft)
        FTracking = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    SetTopIndex(FTopIndex + (WheelDelta > 0 ? -3 : 3));
    return true;
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const int count = FItems->Count();
    if (Key == 0 || count == 0)
        return;
    // Left and Right act as Up and Down, and a page is the visible rows minus 1. With no current
    // item, Up goes to the first item and Page Down to item page.
    const int page = std::max(VisibleRows() - 1, 1);
    const int cur = FItemIndex;
    int next = -2;
    switch (Key) {
    case VK_UP: case VK_LEFT: next = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: case VK_RIGHT: next = cur + 1; break;
    case VK_PRIOR: next = cur - page; break;
    case VK_NEXT: next = cur < 0 ? page : cur + page; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = count - 1; break;
    case VK_SPACE:
        // Space (Ctrl+Space in extended mode) toggles the current item of a multi-select list.
        if (FMultiSelect && cur >= 0 && (!FExtendedSelect || Shift.Contains(ssCtrl))) {
            MoveCaret(cur, Shift, true);
            Key = 0;
        }
        return;
    default: return;
    }
    // Ctrl moves the caret alone in an extended list.
    if (FMultiSelect && FExtendedSelect && Shift.Contains(ssCtrl) && !Shift.Contains(ssShift)) {
        FItemIndex = std::clamp(next, 0, count - 1);
        MakeVisible(FItemIndex);
        Invalidate();
    } else if (FMultiSelect && !FExtendedSelect) {
        FItemIndex = std::clamp(next, 0, count - 1);
        MakeVisible(FItemIndex);
        Invalidate();
    } else {
        MoveCaret(next, Shift, false);
    }
    Key = 0;
}

void TCustomListBox::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    // Control characters do nothing. In plain multi-select mode Space is left alone, because
    // KeyDown toggles with it.
    if (Key.isNull() || Key.unicode() < 32)
        return;
    if (FMultiSelect && !FExtendedSelect && Key == u' ')
        return;
    // A match found by type-ahead is selected as if clicked without modifiers, so an extended list
    // keeps only that item selected.
    const int found = FSearch.Type(Key, FItems.get(), FItemIndex);
    if (found >= 0)
        MoveCaret(found, TShiftState{}, false);
    Key = QChar();
}

void TCustomListBox::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    Invalidate();
}

void TCustomListBox::WMKillFocus(TMessage& M)
{
    TCustomControl::WMKillFocus(M);
    // Losing the focus forgets the typed search prefix.
    FSearch.Reset();
    Invalidate();
}

void TCustomListBox::Dispatch(TMessage& Message)
{
    const int count = FItems->Count();
    auto index = [&] { return int(intptr_t(Message.WParam)); };
    switch (Message.Msg) {
    case LB_GETCOUNT: Message.Result = count; return;
    // In multi-select mode the caret index is returned even when it is -1; setting the current
    // item there is refused with LB_ERR.
    case LB_GETCURSEL: Message.Result = FMultiSelect ? FItemIndex : (FItemIndex >= 0 ? FItemIndex : LB_ERR); return;
    case LB_SETCURSEL:
        if (FMultiSelect) {
            Message.Result = LB_ERR;
            return;
        }
        SetItemIndex(index());
        Message.Result = FItemIndex >= 0 ? FItemIndex : LB_ERR;
        return;
    case LB_GETSEL: {
        const int i = int(intptr_t(Message.WParam));
        // LB_ERR for an index outside the list.
        Message.Result = i >= 0 && i < count ? (Selected(i) ? 1 : 0) : LB_ERR;
        return;
    }
    case LB_SETSEL: {
        // WParam the flag, LParam the item (-1: every item).
        const int i = int(intptr_t(Message.LParam));
        if (!FMultiSelect || i < -1 || i >= count) {
            Message.Result = LB_ERR;
            return;
        }
        if (i == -1)
            std::fill(FSelected.begin(), FSelected.end(), Message.WParam != 0);
        else
            FSelected[size_t(i)] = Message.WParam != 0;
        Invalidate();
        Message.Result = 0;
        return;
    }
    case LB_GETSELCOUNT: Message.Result = FMultiSelect ? SelCount() : LB_ERR; return;
    case LB_GETTOPINDEX: Message.Result = FTopIndex; return;
    case LB_SETTOPINDEX: SetTopIndex(index()); Message.Result = 0; return;
    case LB_GETITEMHEIGHT: Message.Result = ItemHeight(); return;
    case LB_FINDSTRING: case LB_SELECTSTRING: {
        // Searching starts after the WParam item (-1: from the top) and wraps round.
        const QString* s = reinterpret_cast<const QString*>(Message.LParam);
        const int start = index();
        const int found = s && count > 0 ? FindPrefix(FItems.get(), *s, start < 0 || start >= count ? 0 : start + 1) : -1;
        // Only a single-select list selects the item it finds; a multi-select list just reports
        // it.
        if (Message.Msg == LB_SELECTSTRING && found >= 0 && !FMultiSelect)
            SetItemIndex(found);
        Message.Result = found >= 0 ? found : LB_ERR;
        return;
    }
    default: TCustomControl::Dispatch(Message);
    }
}
