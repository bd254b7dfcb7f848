/*
 * Implements a four-function calculator control that keeps its number as the caption of a label,
 * and a drop-down variant of it. Button clicks (through their Tag), typed characters, Delete and
 * the mouse wheel all lead to ProcessKey or to the display setters. ProcessKey keeps one pending
 * operation in FOperator and FOperand, and FStatus tells whether a new number starts, one is being
 * typed, or the error is shown. After construction the children come from the form resource;
 * Loaded rescales them to the screen's density and font, and UpdateKeyPlaces mirrors them right to
 * left. The popup variant turns the control into a top-most, non-activating tool window and closes
 * through its owner's IComboEditEh.
 */
#include "CalculatorEh.h"

#include "platform/rtl/DataModule.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinGdi.h"

#include <cmath>

// Called only from RegisterCalculatorClasses, whose static guard runs it once.
static void InitCalculatorResource() { Q_INIT_RESOURCE(CalculatorEh); }

namespace {

constexpr QChar kEnter(VK_RETURN);
constexpr QChar kEscape(VK_ESCAPE);
constexpr QChar kBackspace(VK_BACK);
// Ctrl+C and Ctrl+V reach KeyPress as these control characters, so ProcessKey can test them like
// any other key.
constexpr QChar kCopy(3);
constexpr QChar kPaste(22);

// The key each button sends, by its Tag.
const QChar kButtonKeys[] = {QChar(), u'7', u'8', u'9', u'/', u'S', u'C', u'4', u'5', u'6', u'*', u'%',
                             u'A',    u'1', u'2', u'3', u'-', u'R', kBackspace, u'0', u'I', u'.', u'+', u'='};

// Only these four count as a pending operation, so after "%", "=" or Enter the equal button reads
// "Ok".
bool IsArithmetic(QChar Op)
{
    return Op == u'*' || Op == u'+' || Op == u'-' || Op == u'/';
}

// The keys that finish the pending operation in ProcessKey and then become the new one.
bool IsOperatorKey(QChar Key)
{
    return IsArithmetic(Key) || Key == u'%' || Key == u'=' || Key == kEnter;
}

}  // namespace

// ---------------------------------------------------------------- TCalculatorEh

DOV_PUBLISHED(TCalculatorEh)
{
    PublishOwnColor(P, clBtnFace);
    P.Restate("TabStop").Default(true);
    P.Prop("BorderStyle", &TCalculatorEh::BorderStyle, &TCalculatorEh::SetBorderStyle).Default(bsNone);
    // The client size is read through the setters, which only record it during reading;
    // Stored(false) keeps it out of what is written.
    P.Prop("ClientHeight", [](TCalculatorEh* c) { return c->ClientHeight(); }, &TCalculatorEh::SetClientHeight)
        .Stored(false);
    P.Prop("ClientWidth", [](TCalculatorEh* c) { return c->ClientWidth(); }, &TCalculatorEh::SetClientWidth)
        .Stored(false);
    P.Prop("OldCreateOrder", &TCalculatorEh::FOldCreateOrder).Default(false);
    P.Prop("PixelsPerInch", &TCalculatorEh::PixelsPerInch, &TCalculatorEh::SetPixelsPerInch).Stored(false);
    P.Field("Panel1", &TCalculatorEh::Panel1);
    P.Field("SpeedButton1", &TCalculatorEh::SpeedButton1);
    P.Field("SpeedButton2", &TCalculatorEh::SpeedButton2);
    P.Field("SpeedButton3", &TCalculatorEh::SpeedButton3);
    P.Field("SpeedButton4", &TCalculatorEh::SpeedButton4);
    P.Field("SpeedButton5", &TCalculatorEh::SpeedButton5);
    P.Field("SpeedButton6", &TCalculatorEh::SpeedButton6);
    P.Field("SpeedButton7", &TCalculatorEh::SpeedButton7);
    P.Field("SpeedButton8", &TCalculatorEh::SpeedButton8);
    P.Field("SpeedButton9", &TCalculatorEh::SpeedButton9);
    P.Field("SpeedButton10", &TCalculatorEh::SpeedButton10);
    P.Field("SpeedButton11", &TCalculatorEh::SpeedButton11);
    P.Field("SpeedButton12", &TCalculatorEh::SpeedButton12);
    P.Field("SpeedButton13", &TCalculatorEh::SpeedButton13);
    P.Field("SpeedButton14", &TCalculatorEh::SpeedButton14);
    P.Field("SpeedButton15", &TCalculatorEh::SpeedButton15);
    P.Field("SpeedButton16", &TCalculatorEh::SpeedButton16);
    P.Field("SpeedButton18", &TCalculatorEh::SpeedButton18);
    P.Field("SpeedButton19", &TCalculatorEh::SpeedButton19);
    P.Field("SpeedButton20", &TCalculatorEh::SpeedButton20);
    P.Field("SpeedButton22", &TCalculatorEh::SpeedButton22);
    P.Field("SpeedButton23", &TCalculatorEh::SpeedButton23);
    P.Field("SpeedButton24", &TCalculatorEh::SpeedButton24);
    P.Field("spEqual", &TCalculatorEh::spEqual);
    P.Field("TextBox", &TCalculatorEh::TextBox);
    P.Method("SpeedButtonClick", &TCalculatorEh::SpeedButtonClick);
}

TCalculatorEh::TCalculatorEh(TComponent* AOwner) : TCustomControlEh(AOwner)
{
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = false;
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
}

void TCalculatorEh::AfterConstruction()
{
    TCustomControlEh::AfterConstruction();
    RegisterCalculatorClasses();
    // Set before any reading, so the loading guard in SetPixelsPerInch (which fires only while
    // this is 0) lets the resource's density through.
    FPixelsPerInch = Screen->PixelsPerInch;
    // A calculator read from a stream gets its children from that stream; any other one loads the
    // inherited form resource here.
    if (!CreatingFromStream())
        InitInheritedComponent(this, TCustomControlEh::StaticClassInfo());
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButtonEh*>(Components(i))) {
            b->SetStyle(ebsGlyphEh);
            b->SetActive(true);
        }
    // The children exist only now, so the caption, size and mirroring can be applied.
    UpdateEqualButton();
    AdjustSize();
    UpdateKeyPlaces();
}

void TCalculatorEh::DefineProperties(TFiler* Filer)
{
    TCustomControlEh::DefineProperties(Filer);
    // TextHeight is written only when nonzero; Loaded compares it with the measured height of "0"
    // to rescale the keys.
    Filer->DefineProperty(
        QStringLiteral("TextHeight"), [this](TReader* r) { FTextHeight = r->ReadInteger(); },
        [this](TWriter* w) { w->WriteInteger(FTextHeight); }, FTextHeight != 0);
}

void TCalculatorEh::SetClientWidth(int Value)
{
    FClientWidth = Value;
    // While reading, the size is only kept and flagged, so ScaleContents can rescale it;
    // AdjustSize waits for Loaded.
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FClientWidthSet = true;
        return;
    }
    AdjustSize();
}

void TCalculatorEh::SetClientHeight(int Value)
{
    FClientHeight = Value;
    if (ComponentState().Contains(csReading) || ComponentState().Contains(csLoading)) {
        FClientHeightSet = true;
        return;
    }
    AdjustSize();
}

void TCalculatorEh::SetPixelsPerInch(int Value)
{
    // Unchanged values and densities from 1 to 35 are ignored; 0 is taken. For example 30 is
    // dropped, 120 is kept.
    if (Value == FPixelsPerInch || (Value != 0 && Value <= 35))
        return;
    if (ComponentState().Contains(csLoading) && FPixelsPerInch == 0)
        return;
    FPixelsPerInch = Value;
}

void TCalculatorEh::ScaleContents(int M, int D)
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i))) {
            // MulDiv rounds to the nearest integer: with M = 16 and D = 13, a Left of 26 becomes
            // 32.
            c->SetBounds(MulDiv(c->Left(), M, D), MulDiv(c->Top(), M, D), MulDiv(c->Width(), M, D),
                         MulDiv(c->Height(), M, D));
            // Controls with ParentFont take the parent's font, so only fonts of their own are
            // scaled.
            if (!c->ParentFont())
                c->Font()->SetHeight(MulDiv(c->Font()->GetHeight(), M, D));
        }
    if (FClientWidthSet)
        FClientWidth = MulDiv(FClientWidth, M, D);
    if (FClientHeightSet)
        FClientHeight = MulDiv(FClientHeight, M, D);
}

void TCalculatorEh::Loaded()
{
    TCustomControlEh::Loaded();
    const int screenPpi = Screen->PixelsPerInch;
    // Rescaling needs both values from the resource; without them the children keep their stored
    // layout.
    if (FPixelsPerInch > 0 && FTextHeight > 0) {
        // The resource was laid out for its own density and font; follow the screen's.
        if (FPixelsPerInch != screenPpi)
            Font()->SetHeight(MulDiv(Font()->GetHeight(), screenPpi, FPixelsPerInch));
        const int textHeight = MeasureCanvasEh(Font())->TextHeight(QStringLiteral("0"));
        // The keys follow the real font: a stored text height of 13 and a measured one of 16 scale
        // every child by 16/13.
        if (textHeight > 0 && textHeight != FTextHeight) {
            ScaleContents(textHeight, FTextHeight);
            FTextHeight = textHeight;
        }
        FPixelsPerInch = screenPpi;
    }
    UpdateDisplayAlignment();
    AdjustSize();
    UpdateKeyPlaces();
}

int TCalculatorEh::FrameWidth() const
{
    if (FBorderStyle != bsSingle)
        return 0;
    // Two pixels for the WS_EX_CLIENTEDGE that CreateParams adds with Ctl3D, one for WS_BORDER.
    return FCtl3D ? 2 : 1;
}

void TCalculatorEh::AdjustSize()
{
    // Nothing is resized while loading or before both client sizes are known.
    if (ComponentState().Contains(csLoading) || FClientWidth <= 0 || FClientHeight <= 0)
        return;
    const int frame = 2 * FrameWidth();
    // For example, a 200 x 150 client with a 3-D single border becomes 204 x 154.
    SetBounds(Left(), Top(), FClientWidth + frame, FClientHeight + frame);
}

void TCalculatorEh::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border comes from CreateParams, so an existing window must be rebuilt to show it.
    if (HandleAllocated())
        RecreateWnd();
    AdjustSize();
}

void TCalculatorEh::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    FCtl3D = Value;
    if (HandleAllocated())
        RecreateWnd();
    AdjustSize();
}

void TCalculatorEh::CreateParams(TCreateParams& Params)
{
    TCustomControlEh::CreateParams(Params);
    if (FBorderStyle == bsSingle) {
        if (FCtl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TCalculatorEh::WMNCCalcSize(TMessage& M)
{
    const int frame = FrameWidth();
    // Shrinks the client rectangle by the same frame that AdjustSize added, so the client keeps
    // FClientWidth x FClientHeight.
    InflateRect(*reinterpret_cast<TRect*>(M.LParam), -frame, -frame);
}

void TCalculatorEh::WMNCPaint(TMessage& M)
{
    if (FBorderStyle != bsSingle)
        return;
    HDC dc = reinterpret_cast<HDC>(M.LParam);
    TRect r(0, 0, Width(), Height());
    if (FCtl3D) {
        DrawEdge(dc, r, EDGE_SUNKEN, BF_RECT);
    } else {
        HBRUSH b = CreateSolidBrush(ColorToRGB(clWindowFrame));
        FrameRect(dc, r, b);
        DeleteObject(b);
    }
}

void TCalculatorEh::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
}

void TCalculatorEh::WMGetDlgCode(TMessage& M)
{
    // Asks the dialog manager to pass character keys on, so they reach KeyPress.
    M.Result = DLGC_WANTCHARS;
}

void TCalculatorEh::CMBiDiModeChanged(TMessage& M)
{
    TCustomControlEh::CMBiDiModeChanged(M);
    UpdateDisplayAlignment();
    UpdateKeyPlaces();
}

// Every control turned about its parent's client width, nested ones too; docked ones change
// sides.
static void MirrorCalculatorChildren(TWinControl* Parent)
{
    // Each level mirrors against its own parent's client width; nested children are handled by the
    // recursion below.
    const int width = Parent->ClientWidth();
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        // Left and right docked controls swap sides, free ones move to the mirrored left edge,
        // other alignments stay.
        if (c->Align() == alLeft)
            c->SetAlign(alRight);
        else if (c->Align() == alRight)
            c->SetAlign(alLeft);
        else if (c->Align() == alNone)
            c->SetLeft(width - c->Left() - c->Width());
        if (auto* w = dynamic_cast<TWinControl*>(c))
            MirrorCalculatorChildren(w);
    }
}

void TCalculatorEh::UpdateKeyPlaces()
{
    // Skipped while loading; Loaded calls it again once the children are there.
    if (ComponentState().Contains(csLoading))
        return;
    // The keys centre their captions the way the calculator reads.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButtonEh*>(Components(i)))
            b->SetBiDiMode(BiDiMode());
    // FKeysMirrored records the present layout, so the layout is mirrored only when the direction
    // really changes, because mirroring twice restores it.
    if (UseRightToLeftAlignment() == FKeysMirrored)
        return;
    MirrorCalculatorChildren(this);
    FKeysMirrored = !FKeysMirrored;
}

void TCalculatorEh::UpdateDisplayAlignment()
{
    if (TextBox)
        TextBox->SetAlignment(UseRightToLeftReading() ? taLeftJustify : taRightJustify);
}

QString TCalculatorEh::DisplayText() const
{
    return TextBox ? TextBox->Caption() : QString();
}

void TCalculatorEh::SetDisplayText(const QString& Value)
{
    if (TextBox)
        TextBox->SetCaption(Value);
}

double TCalculatorEh::DisplayValue() const
{
    // The "Error" text is never parsed; the error state reads as 0.
    if (FStatus == csErrorEh)
        return 0;
    return StrToFloat(DisplayText().trimmed());
}

void TCalculatorEh::SetDisplayValue(double Value)
{
    // An overflow shows as the error, never as a text that cannot be read back.
    if (!std::isfinite(Value)) {
        Error();
        return;
    }
    // Adding 0.0 turns -0.0 into +0.0, so a zero never shows as "-0"; 15 significant digits fit
    // what a double holds.
    SetDisplayText(FloatToStrF(Value + 0.0, ffGeneral, 15, 0));
}

void TCalculatorEh::DoCopy()
{
    Clipboard()->SetAsText(DisplayText());
}

void TCalculatorEh::Paste()
{
    if (Clipboard()->HasFormat(CF_TEXT))
        SetDisplayValue(StrToFloat(Clipboard()->AsText().trimmed()));
}

void TCalculatorEh::BeginEntry()
{
    // Only a fresh entry resets the display to "0", so the first digit after an operator or a
    // result replaces the number shown.
    if (FStatus != csFirstEh)
        return;
    FStatus = csValidEh;
    SetDisplayText(QStringLiteral("0"));
}

void TCalculatorEh::Error()
{
    FStatus = csErrorEh;
    SetDisplayText(QStringLiteral("Error"));
}

void TCalculatorEh::Clear()
{
    // Status is set first, so the next key starts a new number; "=" as the operator means the next
    // operator key computes nothing.
    FStatus = csFirstEh;
    SetDisplayValue(0);
    FOperator = u'=';
    FOperand = 0;
}

void TCalculatorEh::ProcessKey(QChar Key)
{
    // Upper case, so "c", "i", "r" and "s" work like the button keys.
    Key = Key.toUpper();
    // In the error state any key but C and Escape becomes a null character, which matches no
    // branch below.
    if (FStatus == csErrorEh && Key != u'C' && Key != kEscape)
        Key = QChar();
    const QChar decimal = FormatSettings.DecimalSeparator;
    // Any of the three separators appends the locale's separator once; a second one changes
    // nothing.
    if (Key == decimal || Key == u',' || Key == u'.') {
        BeginEntry();
        if (!DisplayText().contains(decimal))
            SetDisplayText(DisplayText() + decimal);
        return;
    }
    if (Key == kCopy) {
        DoCopy();
    } else if (Key == kPaste) {
        Paste();
    } else if (Key == kBackspace) {
        BeginEntry();
        const QString text = DisplayText();
        // A single character, or a minus with one digit, falls back to "0": "-5" gives "0", "12"
        // gives "1".
        if (text.size() == 1 || (text.size() == 2 && text.startsWith(u'-')))
            SetDisplayText(QStringLiteral("0"));
        else
            SetDisplayText(text.left(text.size() - 1));
    } else if (IsOperatorKey(Key)) {
        // Computes only when a number was typed after the last operator; otherwise the key just
        // replaces the pending operator.
        if (FStatus == csValidEh) {
            FStatus = csFirstEh;
            double a = DisplayValue();
            // With + or - the percent is of the left operand: 200 + 10 % gives 200 + 20 = 220;
            // with * or / it is a fraction: 200 * 10 % gives 200 * 0.1 = 20.
            if (Key == u'%') {
                if (FOperator == u'*' || FOperator == u'/')
                    a = a / 100;
                else if (FOperator == u'+' || FOperator == u'-')
                    a = FOperand * a / 100;
            }
            if (FOperator == u'*')
                SetDisplayValue(FOperand * a);
            else if (FOperator == u'+')
                SetDisplayValue(FOperand + a);
            else if (FOperator == u'-')
                SetDisplayValue(FOperand - a);
            else if (FOperator == u'/') {
                // Division by zero shows the error instead of an infinite value.
                if (a == 0)
                    Error();
                else
                    SetDisplayValue(FOperand / a);
            }
        }
        // The result shown becomes the left operand of the next operation, so "2 + 3 +" shows 5
        // and keeps 5 pending with "+".
        FOperator = Key;
        FOperand = DisplayValue();
    } else if (Key == kEscape || Key == u'C') {
        Clear();
    } else if (Key >= u'0' && Key <= u'9') {
        BeginEntry();
        QString text = DisplayText();
        // The lone "0" is dropped so the digit replaces it.
        if (text == QStringLiteral("0"))
            text.clear();
        // A leading minus does not count against the length.
        if (!text.contains(u'E') && text.size() < 15 + (text.indexOf(u'-') + 1))
            text += Key;
        SetDisplayText(text.isEmpty() ? QStringLiteral("0") : text);
    } else if (Key == u'I') {
        SetDisplayValue(-DisplayValue());
    } else if (Key == u'R' || Key == u'S') {
        // 1/x and the square root act on the number shown and end the entry; 0 for 1/x and a
        // negative for the root give the error.
        if (FStatus == csFirstEh || FStatus == csValidEh) {
            FStatus = csFirstEh;
            const double v = DisplayValue();
            if (Key == u'R') {
                if (v == 0)
                    Error();
                else
                    SetDisplayValue(1 / v);
            } else {
                if (v < 0)
                    Error();
                else
                    SetDisplayValue(std::sqrt(v));
            }
        }
    }
    UpdateEqualButton();
}

void TCalculatorEh::UpdateEqualButton()
{
    if (!spEqual)
        return;
    // "=" while a number is typed after an operator, whatever the left operand: "0 - 3"
    // must compute, not accept the 3 shown.
    const bool pending = FStatus == csValidEh && IsArithmetic(FOperator);
    // The popup's GetReadyToAccept reads this caption, so it decides whether Enter accepts.
    spEqual->SetCaption(pending ? QStringLiteral("=") : QStringLiteral("Ok"));
}

void TCalculatorEh::SpeedButtonClick(TObject* Sender)
{
    auto* c = dynamic_cast<TComponent*>(Sender);
    if (!c)
        return;
    const int tag = int(c->Tag());
    // Tag 0 maps to the null entry and out-of-range tags are ignored; for example, Tag 23 sends
    // "=".
    if (tag > 0 && tag < int(std::size(kButtonKeys)))
        ProcessKey(kButtonKeys[tag]);
}

void TCalculatorEh::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControlEh::KeyDown(Key, Shift);
    // Delete clears like "C" and is consumed, so it goes no further.
    if (Key == VK_DELETE) {
        ProcessKey(u'C');
        Key = 0;
    }
}

void TCalculatorEh::KeyPress(QChar& Key)
{
    TCustomControlEh::KeyPress(Key);
    // A base handler may null the key to cancel it.
    if (!Key.isNull())
        ProcessKey(Key);
}

bool TCalculatorEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // The wheel steps the number by one only when the base did not handle it; either way the wheel
    // is reported as handled.
    if (!TCustomControlEh::DoMouseWheelDown(Shift, MousePos) && FStatus != csErrorEh)
        SetDisplayValue(DisplayValue() - 1);
    return true;
}

bool TCalculatorEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (!TCustomControlEh::DoMouseWheelUp(Shift, MousePos) && FStatus != csErrorEh)
        SetDisplayValue(DisplayValue() + 1);
    return true;
}

// ---------------------------------------------------------------- TPopupCalculatorEh

DOV_PUBLISHED(TPopupCalculatorEh)
{
    P.Restate("TabStop").Default(false);
}

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* AOwner) : TCalculatorEh(AOwner)
{
    ControlStyle.Include(csReplicatable);
    FTabStop = false;
    FVisible = false;   // its owner shows it
    FCtl3D = true;
    FBorderWidth = 2;
    FFlat = true;
}

void TPopupCalculatorEh::AfterConstruction()
{
    TCalculatorEh::AfterConstruction();
    // The panel paints its own background instead of its parent's.
    if (Panel1)
        Panel1->ControlStyle.Exclude(csParentBackground);
}

// FBorderWidth is 2 with the 3-D frame and 0 without, as SetCtl3D keeps it.
int TPopupCalculatorEh::FrameWidth() const
{
    // Without the 3-D frame a plain one-pixel border.
    return FCtl3D ? FBorderWidth : 1;
}

void TPopupCalculatorEh::SetCtl3D(bool Value)
{
    if (FCtl3D == Value)
        return;
    // Set before the base call, whose RecreateWnd and AdjustSize already use the new frame width.
    FBorderWidth = Value ? 2 : 0;
    TCalculatorEh::SetCtl3D(Value);
}

void TPopupCalculatorEh::CreateParams(TCreateParams& Params)
{
    TCalculatorEh::CreateParams(Params);
    // The base border styles are removed and WS_BORDER is added back only without 3-D;
    // WS_EX_NOACTIVATE leaves the focus with the editor that opened it.
    Params.Style &= ~(WS_CHILD | WS_TABSTOP | WS_BORDER);
    Params.Style |= WS_POPUP;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    if (!FCtl3D)
        Params.Style |= WS_BORDER;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

void TPopupCalculatorEh::WMNCPaint(TMessage& M)
{
    HDC dc = reinterpret_cast<HDC>(M.LParam);
    TRect r(0, 0, Width(), Height());
    if (!FCtl3D) {
        HBRUSH b = CreateSolidBrush(ColorToRGB(clWindowFrame));
        FrameRect(dc, r, b);
        DeleteObject(b);
        return;
    }
    // A dark frame with a raised edge inside it.
    HBRUSH b = CreateSolidBrush(ColorToRGB(cl3DDkShadow));
    FrameRect(dc, r, b);
    DeleteObject(b);
    InflateRect(r, -1, -1);
    DrawEdge(dc, r, BDR_RAISEDINNER, BF_RECT);
}

void TPopupCalculatorEh::WMGetDlgCode(TMessage& M)
{
    // Arrows and Tab are claimed too, so the dialog does not move the focus away from the popup.
    M.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
}

void TPopupCalculatorEh::OwnerCloseUp(bool Accept)
{
    // An owner without IComboEditEh is not asked to close.
    if (auto* combo = dynamic_cast<IComboEditEh*>(Owner()))
        combo->CloseUp(Accept);
}

void TPopupCalculatorEh::CMWantSpecialKey(TMessage& M)
{
    // Enter and Escape are the calculator's; the key itself then closes the owner (Escape), or
    // computes a pending operation or accepts (Enter, as ProcessKey decides). Closing here
    // already would accept the number shown before the pending operation is applied.
    if (M.WParam == VK_ESCAPE || M.WParam == VK_RETURN)
        M.Result = 1;
    else
        TCalculatorEh::CMWantSpecialKey(M);
}

void TPopupCalculatorEh::KeyDown(Word& Key, TShiftState Shift)
{
    // Escape closes without accepting and does not reach ProcessKey's clear.
    if (Key == VK_ESCAPE) {
        Key = 0;
        OwnerCloseUp(false);
        return;
    }
    TCalculatorEh::KeyDown(Key, Shift);
}

void TPopupCalculatorEh::ProcessKey(QChar Key)
{
    // Otherwise the key goes to the base, which computes the pending operation and sets "Ok": "0 -
    // 3 Enter" shows -3, and a second Enter accepts it.
    if ((Key == kEnter || Key == u'=') && GetReadyToAccept()) {
        OwnerCloseUp(true);
        return;
    }
    TCalculatorEh::ProcessKey(Key);
}

bool TPopupCalculatorEh::GetReadyToAccept()
{
    return spEqual && spEqual->Caption() == QStringLiteral("Ok");
}

Variant TPopupCalculatorEh::GetValue()
{
    // The error code -1 lets the owner tell the error state from a value.
    if (FStatus == csErrorEh)
        return Variant::FromError(-1);
    return Variant(DisplayValue());
}

void TPopupCalculatorEh::SetFlat(bool Value)
{
    if (FFlat == Value)
        return;
    FFlat = Value;
    // Every speed button follows the setting.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButtonEh*>(Components(i)))
            b->SetFlat(Value);
}

void TPopupCalculatorEh::SetValue(const Variant& Value)
{
    // Clearing drops any pending operator and operand before the new value is shown; a null or
    // empty Variant shows 0.
    Clear();
    SetDisplayValue(Value.IsNull() || Value.IsEmpty() ? 0.0 : Value.AsDouble());
    // SetDisplayValue leaves the caption as it is; after Clear the status is csFirstEh, so this
    // sets "Ok".
    UpdateEqualButton();
}

// ---------------------------------------------------------------- registration

void RegisterCalculatorClasses()
{
    // A function-local static is initialised once, so the resource and classes are registered on
    // the first call only.
    static const bool done = [] {
        InitCalculatorResource();
        RegisterClasses<TPanel, TLabel, TSpeedButtonEh, TCalculatorEh, TPopupCalculatorEh>();
        return true;
    }();
    (void)done;
}
