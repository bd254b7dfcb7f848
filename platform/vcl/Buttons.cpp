// Speed buttons and bitmap buttons.
#include "Buttons.h"

#include "Forms.h"
#include "ImgList.h"

#include <QImage>

// ---------------------------------------------------------------- glyph and caption

namespace {

// The glyph's image for a state, its transparent colour made see-through (nullptr when none).
std::unique_ptr<TBitmap> GlyphImage(TBitmap* Glyph, int NumGlyphs, TButtonState State)
{
    if (!Glyph || Glyph->Empty())
        return nullptr;
    // The glyph bitmap is a horizontal strip of one to four equal frames; for example, a
    // 64-pixel-wide glyph with NumGlyphs 2 gives 32-pixel frames.
    const int count = std::clamp(NumGlyphs, 1, 4);
    const int w = Glyph->Width() / count;
    // The state's ordinal selects the frame, and an ordinal at or beyond the frame count falls
    // back to the first frame.
    int index = int(State);
    if (index >= count)
        index = 0;
    const QImage& all = Glyph->Image();
    const TColor key = Glyph->TransparentColor();
    QImage part = all.copy(index * w, 0, w, all.height()).convertToFormat(QImage::Format_ARGB32);
    const QRgb k = qRgb(GetRValue(ColorToRGB(key)), GetGValue(ColorToRGB(key)), GetBValue(ColorToRGB(key)));
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            // Pixels are compared on their RGB bits only and matching ones become fully
            // transparent (value 0).
            if ((line[x] & 0xFFFFFF) == (k & 0xFFFFFF))
                line[x] = 0;
            // A disabled face without an image of its own is the glyph greyed.
            else if (State == bsDisabled && count < 2)
                line[x] = qRgba(128, 128, 128, 255);
        }
    }
    auto b = std::make_unique<TBitmap>();
    b->SetImage(part);
    return b;
}

}  // namespace

// Lays out a glyph and caption inside Client and draws both. A glyph bitmap is used first; an
// image list entry is used only when there is no bitmap image and ImageIndex is within the list. A
// negative Margin centres the content along the layout axis, and pressed states shift everything
// one pixel down and right.
void DrawButtonGlyphAndCaption(TCanvas* Canvas, const TRect& Client, TBitmap* Glyph, int NumGlyphs,
                               TButtonState State, TButtonLayout Layout, int Margin, int Spacing,
                               const QString& Caption, TFont* Font, TCustomImageList* Images, int ImageIndex)
{
    auto image = GlyphImage(Glyph, NumGlyphs, State);
    const bool listed = !image && Images && ImageIndex >= 0 && ImageIndex < Images->Count();
    Canvas->Font()->Assign(Font);
    if (State == bsDisabled)
        Canvas->Font()->SetColor(clGrayText);
    const TSize glyph = image    ? TSize{image->Width(), image->Height()}
                        : listed ? TSize{Images->Width(), Images->Height()}
                                 : TSize{0, 0};
    const TSize text = Caption.isEmpty() ? TSize{0, 0} : Canvas->TextExtent(Caption);
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    // Spacing is used only when both a glyph and a caption are present, so a lone glyph or lone
    // text is not pushed off centre.
    const int space = (glyph.cx == 0 || text.cx == 0) ? 0 : Spacing;
    const int along = horizontal ? glyph.cx + space + text.cx : glyph.cy + space + text.cy;
    const int room = horizontal ? Client.Width() : Client.Height();
    // With centring, for example, a 75-pixel-wide client holding a 16-pixel glyph, a 4-pixel space
    // and 40 pixels of text (60 in all) starts at offset 7.
    const int start = Margin < 0 ? (room - along) / 2 : Margin;
    const int shift = (State == bsDown || State == bsExclusive) ? 1 : 0;
    TPoint g, t;
    switch (Layout) {
    // On the axis across the layout, the glyph and the text are each centred on their own in the
    // client.
    case blGlyphLeft:
        g = {Client.Left + start, Client.Top + (Client.Height() - glyph.cy) / 2};
        t = {g.X + glyph.cx + space, Client.Top + (Client.Height() - text.cy) / 2};
        break;
    case blGlyphRight:
        t = {Client.Left + start, Client.Top + (Client.Height() - text.cy) / 2};
        g = {t.X + text.cx + space, Client.Top + (Client.Height() - glyph.cy) / 2};
        break;
    case blGlyphTop:
        g = {Client.Left + (Client.Width() - glyph.cx) / 2, Client.Top + start};
        t = {Client.Left + (Client.Width() - text.cx) / 2, g.Y + glyph.cy + space};
        break;
    case blGlyphBottom:
        t = {Client.Left + (Client.Width() - text.cx) / 2, Client.Top + start};
        g = {Client.Left + (Client.Width() - glyph.cx) / 2, t.Y + text.cy + space};
        break;
    }
    if (image)
        Canvas->Draw(g.X + shift, g.Y + shift, image.get());
    else if (listed)
        Images->Draw(Canvas, g.X + shift, g.Y + shift, ImageIndex, State != bsDisabled);
    if (!Caption.isEmpty()) {
        TRect r(t.X + shift, t.Y + shift, t.X + shift + text.cx, t.Y + shift + text.cy);
        QString s = Caption;
        // A clear brush leaves the button face showing behind the caption.
        Canvas->Brush()->SetStyle(bsClear);
        Canvas->TextRect(r, s, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
    }
}

// ---------------------------------------------------------------- TGlyphFace

TGlyphFace::TGlyphFace(TControl* AControl) : FFaceControl(AControl), FGlyph(std::make_unique<TBitmap>())
{
    // Any change to the glyph bitmap repaints the owning control.
    FGlyph->OnChange = TNotifyEvent([this](TObject*) { FFaceControl->Invalidate(); });
}

TGlyphFace::~TGlyphFace() = default;

void TGlyphFace::SetNumGlyphs(TNumGlyphs Value)
{
    // Same 1–4 range that GlyphImage uses when it splits the strip.
    FNumGlyphs = std::clamp(Value, 1, 4);
    FFaceControl->Invalidate();
}
void TGlyphFace::SetLayout(TButtonLayout Value)
{
    FLayout = Value;
    FFaceControl->Invalidate();
}
void TGlyphFace::SetMargin(int Value)
{
    // Values below -1 are raised to -1, which means centred in DrawButtonGlyphAndCaption.
    FMargin = std::max(Value, -1);
    FFaceControl->Invalidate();
}
void TGlyphFace::SetSpacing(int Value)
{
    FSpacing = Value;
    FFaceControl->Invalidate();
}

void TGlyphFace::DrawFace(TCanvas* Canvas, const TRect& Client, TButtonState State)
{
    // a bitmap button may name its picture in an image list instead of holding a glyph
    auto* button = dynamic_cast<TButton*>(FFaceControl);
    // Passing no image list and index -1 for controls other than TButton makes them use only the
    // glyph.
    DrawButtonGlyphAndCaption(Canvas, Client, FGlyph.get(), FNumGlyphs, State, FLayout, FMargin, FSpacing,
                              FFaceControl->Caption(), FFaceControl->Font(), button ? button->Images() : nullptr,
                              button ? button->ImageIndex() : -1);
}

// ---------------------------------------------------------------- TSpeedButton

DOV_PUBLISHED(TSpeedButton)
{
    // The Default values given here should match the constructor's settings and the TGlyphFace
    // defaults, so that unchanged values can be treated as defaults.
    PublishOwnColor(P, clBtnFace);
    P.Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
    P.Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    P.Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    P.Prop("Glyph", &TSpeedButton::Glyph);
    P.Prop("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
    P.Prop("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
    P.Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    P.Prop("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
    P.Prop("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent).Default(true);
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), TGlyphFace(this)
{
    // 23 × 22 is the starting size of a new speed button.
    FWidth = 23;
    FHeight = 22;
    FParentColor = false;
    FColor = clBtnFace;
    ControlStyle = TControlStyle{csCaptureMouse, csDoubleClicks, csSetCaption};
}

TSpeedButton::~TSpeedButton() = default;

// Moves the button into or out of the down state. A button outside any group can never stay down,
// and a down button is released only when AllowAllUp is set. Pressing it tells the rest of its
// group through UpdateExclusive.
void TSpeedButton::SetDown(bool Value)
{
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    if (FDown && !FAllowAllUp)
        return;
    // FDown is set before the broadcast because CMButtonPressed in the other buttons reads
    // sender->Down().
    FDown = Value;
    if (Value) {
        if (FState == bsUp)
            Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Invalidate();
    }
    if (Value)
        UpdateExclusive();
}

void TSpeedButton::SetFlat(bool Value)
{
    if (Value != FFlat) {
        FFlat = Value;
        Invalidate();
    }
}

void TSpeedButton::SetGroupIndex(int Value)
{
    if (Value != FGroupIndex) {
        FGroupIndex = Value;
        // Announcing the new group lets the button pick up that group's AllowAllUp and release any
        // other button in the group that is down.
        UpdateExclusive();
    }
}

void TSpeedButton::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

// Sends CM_BUTTONPRESSED, carrying the group index and this pointer, to every other control on the
// same parent. Only controls whose Dispatch handles that message respond.
void TSpeedButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !FParent)
        return;
    TMessage m{CM_BUTTONPRESSED, WPARAM(FGroupIndex), LPARAM(reinterpret_cast<intptr_t>(this)), 0};
    for (int i = 0; i < FParent->ControlCount(); ++i)
        if (FParent->Controls(i) != this)
            FParent->Controls(i)->Perform(m.Msg, m.WParam, m.LParam);
}

void TSpeedButton::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_BUTTONPRESSED)
        CMButtonPressed(Message);
    else
        TGraphicControl::Dispatch(Message);
}

void TSpeedButton::CMButtonPressed(TMessage& M)
{
    // Buttons in other groups ignore the message.
    if (int(M.WParam) != FGroupIndex)
        return;
    auto* sender = reinterpret_cast<TSpeedButton*>(M.LParam);
    if (sender == this)
        return;
    // Only one button in a group stays down: a down sender releases this button.
    if (sender->Down() && FDown) {
        FDown = false;
        FState = bsUp;
        Invalidate();
    }
    // AllowAllUp is copied from the sender even when the sender is not down, so the whole group
    // keeps one setting.
    FAllowAllUp = sender->AllowAllUp();
}

void TSpeedButton::CMMouseEnter(TMessage& M)
{
    TGraphicControl::CMMouseEnter(M);
    // Flat buttons show a hover edge, so entering the button repaints it unless it is already
    // down.
    if (FFlat && FEnabled && !FDown)
        Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& M)
{
    TGraphicControl::CMMouseLeave(M);
    // While a press is being dragged the button keeps its pressed look, so leaving does not
    // repaint it.
    if (FFlat && FEnabled && !FDragging)
        Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& M)
{
    if (!FEnabled) {
        FMouseInControl = false;
        FState = bsDisabled;
    } else if (FState == bsDisabled) {
        // When the button is enabled again, a grouped button that is down goes back to the
        // exclusive look and any other button to the up look.
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    TGraphicControl::CMEnabledChanged(M);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // A left press shows the pressed look unless the button is already down, and starts tracking
    // for MouseMove and MouseUp.
    if (Button == mbLeft && FEnabled) {
        if (!FDown) {
            FState = bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging)
        return;
    TButtonState state = FDown ? bsExclusive : bsUp;
    // Inside means X from 0 to below the width and Y from 0 to the height inclusive; MouseUp uses
    // the same test.
    if (X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight())
        state = FDown ? bsExclusive : bsDown;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!FDragging)
        return;
    FDragging = false;
    const bool doClick = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
    // A button outside any group always springs back up on release.
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
    } else if (doClick) {
        // SetDown may refuse to release a down button when AllowAllUp is off, and then the state
        // stays down.
        SetDown(!FDown);
        if (FDown)
            Invalidate();
    } else {
        if (FDown)
            FState = bsExclusive;
        Invalidate();
    }
    // Click fires only when the release is inside the button, whether or not the button belongs to
    // a group.
    if (doClick)
        Click();
}

void TSpeedButton::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // The state is made to match Enabled here as well, in case it changed without a
    // CM_ENABLEDCHANGED.
    if (!FEnabled)
        FState = bsDisabled;
    else if (FState == bsDisabled)
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    const bool pressed = FState == bsDown || FState == bsExclusive;
    // A flat, transparent button leaves the background unpainted so the parent shows through.
    if (!FFlat || !FTransparent) {
        c->Brush()->SetColor(FColor);
        c->Brush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    if (FFlat) {
        TRect edge = r;
        if (pressed)
            DrawEdge(c->Handle(), edge, BDR_SUNKENOUTER, BF_RECT);
        else if (FMouseInControl && FEnabled)
            DrawEdge(c->Handle(), edge, BDR_RAISEDINNER, BF_RECT);
    } else {
        TRect face = r;
        UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (pressed)
            state |= DFCS_PUSHED;
        DrawFrameControl(c->Handle(), face, DFC_BUTTON, state);
    }
    // The face is laid out in the full client rectangle, not the rectangle that DrawFrameControl
    // adjusted.
    DrawFace(c, r, FState);
}

// ---------------------------------------------------------------- TBitBtn

DOV_PUBLISHED(TBitBtn)
{
    P.Prop("Glyph", &TBitBtn::Glyph);
    P.Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    P.Prop("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    P.Prop("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    P.Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    P.Prop("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), TGlyphFace(this) {}

TBitBtn::~TBitBtn() = default;

// Applies the caption and modal result of a standard kind and makes OK and Yes the default button,
// Cancel and No the cancel button. bkCustom only records the kind and leaves caption and flags as
// they are.
void TBitBtn::SetKind(TBitBtnKind Value)
{
    FKind = Value;
    if (Value == bkCustom)
        return;
    struct K { const char16_t* Caption; int Result; };
    // The table is indexed by the kind's ordinal, so its entries must stay in TBitBtnKind's order.
    static const K kinds[] = {{u"", mrNone},          {u"OK", mrOk},          {u"Отмена", mrCancel},
                              {u"&Справка", mrNone},  {u"&Да", mrYes},        {u"&Нет", mrNo},
                              {u"&Закрыть", mrNone},  {u"Прервать", mrAbort}, {u"&Повтор", mrRetry},
                              {u"&Игнорировать", mrIgnore}, {u"&Все", mrAll}};
    SetCaption(QString::fromUtf16(kinds[Value].Caption));
    ModalResult = kinds[Value].Result;
    Default = Value == bkOK || Value == bkYes;
    Cancel = Value == bkCancel || Value == bkNo;
}

void TBitBtn::Dispatch(TMessage& Message)
{
    // An owner-draw request carries a pointer to a DRAWITEMSTRUCT in LParam; it is drawn here and
    // marked handled, and TButton never sees it.
    if (Message.Msg == CN_DRAWITEM) {
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
        Message.Result = 1;
        return;
    }
    TButton::Dispatch(Message);
}

// Painting goes through the same CN_DRAWITEM path as an owner-draw message: the pressed, disabled,
// focus, default and hot flags are put into a DRAWITEMSTRUCT, which is then sent to this button.
void TBitBtn::Paint()
{
    DRAWITEMSTRUCT ds;
    ds.CtlType = ODT_BUTTON;
    ds.itemAction = ODA_DRAWENTIRE;
    if (FPressed)
        ds.itemState |= ODS_SELECTED;
    if (!FEnabled)
        ds.itemState |= ODS_DISABLED;
    if (Focused())
        ds.itemState |= ODS_FOCUS;
    if (Default)
        ds.itemState |= ODS_DEFAULT;
    if (FMouseInControl)
        ds.itemState |= ODS_HOTLIGHT;
    ds.hwndItem = HandleIfAllocated();
    ds.hDC = Canvas()->Handle();
    ds.rcItem = ClientRect();
    Perform(CN_DRAWITEM, 0, LPARAM(reinterpret_cast<intptr_t>(&ds)));
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& DrawItemStruct)
{
    TCanvas* c = Canvas();
    TRect r = DrawItemStruct.rcItem;
    const bool pressed = DrawItemStruct.itemState & ODS_SELECTED;
    c->Brush()->SetColor(FColor);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r);
    TRect face = r;
    // A default or focused button gets a one-pixel window-frame border, and the pushed frame is
    // drawn one pixel inside it.
    if (DrawItemStruct.itemState & (ODS_DEFAULT | ODS_FOCUS)) {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(face);
        InflateRect(face, -1, -1);
    }
    DrawFrameControl(DrawItemStruct.hDC, face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? UINT(DFCS_PUSHED) : 0u));
    const TButtonState state = !FEnabled ? bsDisabled : pressed ? bsDown : bsUp;
    DrawFace(c, r, state);
    if (DrawItemStruct.itemState & ODS_FOCUS) {
        TRect focus = r;
        // The focus rectangle sits four pixels inside the client edge.
        InflateRect(focus, -4, -4);
        c->DrawFocusRect(focus);
    }
}

void TBitBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TButton::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && FEnabled) {
        // FTracking marks a left press that started on this button; MouseMove then makes the
        // pressed look follow the pointer in and out.
        FTracking = true;
        FPressed = true;
        Invalidate();
    }
}

void TBitBtn::MouseMove(TShiftState Shift, int X, int Y)
{
    TButton::MouseMove(Shift, X, Y);
    if (!FTracking)
        return;
    const bool inside = PtInRect(ClientRect(), TPoint{X, Y});
    if (inside != FPressed) {
        FPressed = inside;
        Invalidate();
    }
}

void TBitBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The pressed look is cleared before TButton::MouseUp runs.
    if (FTracking && Button == mbLeft) {
        FTracking = false;
        FPressed = false;
        Invalidate();
    }
    TButton::MouseUp(Button, Shift, X, Y);
}
