/*
 * Provides the simple controls: bevel, panel, timer, radio group, image, shape and splitter. Most
 * setters store a value and call Invalidate, and each Paint draws through the control's TCanvas.
 * TTimer keeps a QTimer that it creates only when needed, and UpdateTimer rebuilds its running
 * state from the current properties; Loaded does this again after streaming, because nothing
 * starts while the component is loading. The radio group paints its own buttons in the cells
 * ButtonRect lays out, and chooses items by mouse, arrow keys and accelerator characters. The
 * splitter finds the touching neighbour on mouse down, limits its new size while dragging, and
 * applies that size either live or on release.
 */
#include "ExtCtrls.h"

#include <QPalette>
#include <QTimer>
#include <QWidget>

DOV_PUBLISHED(TBevel)
{
    P.Prop("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    P.Prop("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    ControlStyle.Include(csReplicatable);
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape Value)
{
    // Returning early on an unchanged value avoids a needless repaint.
    if (FShape == Value)
        return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
    if (FStyle == Value)
        return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* c = Canvas();
    // A lowered bevel gets its shadow on the top and left and its highlight on the bottom and
    // right; any other style swaps the two colours.
    const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    auto fill = [c](TColor color, const TRect& r) {
        c->Brush()->SetColor(color);
        c->FillRect(r);
    };
    // The top and left sides of a box in one shade, the bottom and right in the other.
    auto box = [&](const TRect& r, TColor topLeft, TColor bottomRight) {
        // Right and bottom are exclusive. The bottom and right sides are filled last, so they take
        // the bottom-left and top-right corner pixels.
        fill(topLeft, TRect(r.Left, r.Top, r.Right, r.Top + 1));
        fill(topLeft, TRect(r.Left, r.Top, r.Left + 1, r.Bottom));
        fill(bottomRight, TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
        fill(bottomRight, TRect(r.Right - 1, r.Top, r.Right, r.Bottom));
    };
    switch (FShape) {
    case bsBox:
        box(TRect(0, 0, w, h), first, second);
        break;
    case bsFrame:
        // Two boxes one pixel apart form a double line. For w = 50 the outer box covers x 0..48 in
        // the first colour and the inner one covers x 1..49 in the second.
        box(TRect(0, 0, w - 1, h - 1), first, first);
        box(TRect(1, 1, w, h), second, second);
        break;
    case bsTopLine:
        fill(first, TRect(0, 0, w, 1));
        fill(second, TRect(0, 1, w, 2));
        break;
    case bsBottomLine:
        // The two one-pixel lines sit on the last two rows, h-2 and h-1.
        fill(first, TRect(0, h - 2, w, h - 1));
        fill(second, TRect(0, h - 1, w, h));
        break;
    case bsLeftLine:
        fill(first, TRect(0, 0, 1, h));
        fill(second, TRect(1, 0, 2, h));
        break;
    case bsRightLine:
        fill(first, TRect(w - 2, 0, w - 1, h));
        fill(second, TRect(w - 1, 0, w, h));
        break;
    case bsSpacer:
        // A spacer takes room but draws nothing.
        break;
    }
}

DOV_PUBLISHED(TPanel)
{
    PublishOwnColor(P, clBtnFace);
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("BevelOuter", &TPanel::BevelOuter).Default(bvRaised);
    P.Prop("BevelInner", &TPanel::BevelInner).Default(bvNone);
    P.Prop("ShowCaption", &TPanel::ShowCaption).Default(true);
}

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 185;
    FHeight = 41;
    FParentColor = false;
    FColor = clBtnFace;
    // This replaces ControlStyle as a whole, so none of the flags set by the base constructor
    // remain.
    ControlStyle = TControlStyle{csAcceptsControls, csSetCaption, csOpaque, csDoubleClicks};
}

void TPanel::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
    // The background is filled even when no caption is drawn.
    if (!ShowCaption || FText.isEmpty())
        return;
    c->Font()->Assign(Font());
    TRect r = ClientRect();
    QString text = FText;
    c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
}

// ---------------------------------------------------------------- TTimer

DOV_PUBLISHED(TTimer)
{
    P.Prop("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
    P.Prop("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
    P.Prop("OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool Value)
{
    if (Value != FEnabled) {
        FEnabled = Value;
        UpdateTimer();
    }
}

void TTimer::SetInterval(unsigned Value)
{
    if (Value != FInterval) {
        FInterval = Value;
        UpdateTimer();
    }
}

void TTimer::SetOnTimer(TNotifyEvent Value)
{
    // Always reschedules, because clearing the handler must stop the timer and setting one may
    // start it.
    FOnTimer = Value;
    UpdateTimer();
}

// Reports false before the QTimer has first been created.
bool TTimer::Running() const { return FTimer && FTimer->isActive(); }

void TTimer::Loaded()
{
    TComponent::Loaded();
    // UpdateTimer does nothing while csLoading is set, so this call starts the timer once all
    // streamed properties are in place.
    UpdateTimer();
}

void TTimer::Timer()
{
    if (FOnTimer)
        FOnTimer(this);
}

void TTimer::UpdateTimer()
{
    // Stopping first means any change restarts the countdown from zero. If a condition below
    // fails, the timer stays stopped.
    if (FTimer)
        FTimer->stop();
    if (!FEnabled || FInterval == 0 || !FOnTimer || ComponentState().Contains(csLoading))
        return;
    // The QTimer is made on first need and connected only once; each timeout runs Timer through
    // GuardedCall.
    if (!FTimer) {
        FTimer = std::make_unique<QTimer>();
        QObject::connect(FTimer.get(), &QTimer::timeout, [this] { GuardedCall([this] { Timer(); }); });
    }
    // QTimer::start takes an int, so the interval is kept between 10 ms and INT_MAX. For example,
    // 5 becomes 10.
    FTimer->start(int(std::clamp(FInterval, 10u, unsigned(INT_MAX))));
}

// ---------------------------------------------------------------- TCustomRadioGroup

namespace {
// The pixel side of the square in which each radio button is drawn.
constexpr int RadioSize = 13;
}

DOV_PUBLISHED(TCustomRadioGroup)
{
    P.Restate("TabStop").Default(true);
}

DOV_PUBLISHED(TRadioGroup)
{
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("Items", &TCustomRadioGroup::Items);
    P.Prop("ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1);
    P.Prop("Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1);
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>())
{
    FTabStop = true;
    // The items are painted rather than made of child controls, so the inherited csAcceptsControls
    // flag is dropped.
    ControlStyle >> csAcceptsControls;
}

TCustomRadioGroup::~TCustomRadioGroup() = default;

void TCustomRadioGroup::AfterConstruction()
{
    TCustomGroupBox::AfterConstruction();
    // Any change to the item list goes to ItemsChanged, which brings the indexes back into range.
    FItems->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

TStrings* TCustomRadioGroup::Items() const { return FItems.get(); }
void TCustomRadioGroup::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TCustomRadioGroup::ItemsChanged(TObject*)
{
    // With 5 items, ItemIndex 4 and focus 4, shrinking the list to 3 items gives ItemIndex -1 and
    // focus 2. An empty list gives focus 0.
    if (FItemIndex >= FItems->Count())
        FItemIndex = -1;
    FFocusIndex = std::clamp(FFocusIndex, 0, std::max(FItems->Count() - 1, 0));
    Invalidate();
}

void TCustomRadioGroup::SetItemIndex(int Value)
{
    // An out-of-range value means no choice (-1), not an error.
    if (Value < -1 || Value >= FItems->Count())
        Value = -1;
    // The focus follows a real choice but stays where it is when the choice is cleared.
    if (Value >= 0)
        FFocusIndex = Value;
    if (Value == FItemIndex)
        return;
    FItemIndex = Value;
    Invalidate();
    // Click fires only on a real change and never while streaming.
    if (!ComponentState().Contains(csLoading))
        Click();
}

void TCustomRadioGroup::SetColumns(int Value)
{
    // Columns is kept to 1..16, and the control repaints even when the value is unchanged.
    FColumns = std::clamp(Value, 1, 16);
    Invalidate();
}

// Items run down the columns; each column holds (count + columns - 1) / columns buttons.
TRect TCustomRadioGroup::ButtonRect(int Index)
{
    TRect area = ClientRect();
    AdjustClientRect(area);
    InflateRect(area, -4, -2);
    // Treating an empty list as one item avoids dividing by zero.
    const int count = std::max(FItems->Count(), 1);
    const int perColumn = (count + FColumns - 1) / FColumns;
    // With 5 items in 2 columns, perColumn is 3, so index 3 is column 1, row 0 and index 2 is
    // column 0, row 2.
    const int column = Index / perColumn;
    const int row = Index % perColumn;
    const int w = area.Width() / FColumns;
    // The row height is at least 1 pixel even when the area is shorter than the number of rows.
    const int h = std::max(area.Height() / perColumn, 1);
    return TRect(area.Left + column * w, area.Top + row * h, area.Left + (column + 1) * w, area.Top + (row + 1) * h);
}

void TCustomRadioGroup::Paint()
{
    TCustomGroupBox::Paint();
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    HDC dc = c->Handle();
    const bool focused = Focused();
    for (int i = 0; i < FItems->Count(); ++i) {
        const TRect r = ButtonRect(i);
        // Centres the radio box vertically in its cell.
        const int top = r.Top + (r.Height() - RadioSize) / 2;
        TRect box(r.Left, top, r.Left + RadioSize, top + RadioSize);
        UINT state = DFCS_BUTTONRADIO;
        if (i == FItemIndex)
            state |= DFCS_CHECKED;
        if (!FEnabled)
            state |= DFCS_INACTIVE;
        DrawFrameControl(dc, box, DFC_BUTTON, state);
        const QString text = FItems->Strings(i);
        TRect t(box.Right + 4, r.Top, r.Right, r.Bottom);
        TRect calc = t;
        // The measurement uses a copy of the rectangle. The resulting line is the text's own size,
        // centred vertically and cut at the cell's right edge, so the focus rectangle fits tightly
        // around the text.
        DrawText(dc, text, -1, calc, DT_SINGLELINE | DT_CALCRECT);
        TRect line(t.Left, t.Top + (t.Height() - calc.Height()) / 2, std::min(t.Right, t.Left + calc.Width()),
                   t.Top + (t.Height() - calc.Height()) / 2 + calc.Height());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(FEnabled ? Font()->GetColor() : clGrayText));
        // Text wider than its cell ends in an ellipsis.
        DrawText(dc, text, -1, line, DT_SINGLELINE | DT_END_ELLIPSIS);
        if (focused && i == FFocusIndex) {
            // The focus frame is one pixel larger than the text on each side and is drawn only
            // while the group has focus.
            InflateRect(line, 1, 1);
            DrawFocusRect(dc, line);
        }
    }
}

void TCustomRadioGroup::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomGroupBox::MouseDown(Button, Shift, X, Y);
    // Only left clicks on an enabled group choose an item. The first cell containing the point
    // wins, and clicks between cells are ignored.
    if (Button != mbLeft || !FEnabled)
        return;
    for (int i = 0; i < FItems->Count(); ++i) {
        if (!PtInRect(ButtonRect(i), TPoint{X, Y}))
            continue;
        if (!Focused() && CanFocus())
            SetFocus();
        SetItemIndex(i);
        return;
    }
}

void TCustomRadioGroup::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomGroupBox::KeyDown(Key, Shift);
    const int count = FItems->Count();
    // Key 0 means the base class already handled the key.
    if (Key == 0 || count == 0)
        return;
    switch (Key) {
    // Moves back from the focused item and wraps around: with 4 items, focus 0 becomes 3.
    case VK_UP: case VK_LEFT: SetItemIndex((FFocusIndex + count - 1) % count); break;
    case VK_DOWN: case VK_RIGHT:
        // When nothing is chosen yet, Down or Right chooses the focused item itself instead of
        // moving past it.
        SetItemIndex(FItemIndex < 0 ? FFocusIndex : (FFocusIndex + 1) % count);
        break;
    case VK_SPACE: SetItemIndex(FFocusIndex); break;
    default: return;
    }
    // Marks the key as handled; keys that fall through to default keep their value.
    Key = 0;
}

void TCustomRadioGroup::WMSetFocus(TMessage& M)
{
    TCustomGroupBox::WMSetFocus(M);
    // Repaints so the focus frame appears or disappears.
    Invalidate();
}

void TCustomRadioGroup::WMKillFocus(TMessage& M)
{
    TCustomGroupBox::WMKillFocus(M);
    Invalidate();
}

void TCustomRadioGroup::CMDialogChar(TMessage& M)
{
    // A Result of 0 tells the caller the character was not used.
    M.Result = 0;
    const QChar key(char16_t(M.WParam));
    for (int i = 0; i < FItems->Count(); ++i) {
        if (!IsAccel(key, FItems->Strings(i)))
            continue;
        // The first item whose accelerator matches is the only one tried; if the group cannot take
        // focus, the character is left unhandled.
        if (!CanFocus())
            return;
        SetFocus();
        SetItemIndex(i);
        M.Result = 1;
        return;
    }
    // The group's own caption goes to the chosen (or first) button.
    if (IsAccel(key, FText) && CanFocus() && FItems->Count() > 0) {
        SetFocus();
        M.Result = 1;
    }
}

void TCustomRadioGroup::Dispatch(TMessage& Message)
{
    // CM_DIALOGCHAR is handled here only and never reaches the base class.
    if (Message.Msg == CM_DIALOGCHAR) {
        CMDialogChar(Message);
        return;
    }
    TCustomGroupBox::Dispatch(Message);
}

// ---------------------------------------------------------------- TImage

DOV_PUBLISHED(TImage)
{
    P.Prop("Picture", &TImage::Picture);
    P.Prop("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    P.Prop("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    P.Prop("Center", &TImage::Center, &TImage::SetCenter).Default(false);
    P.Prop("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
    P.Prop("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
}

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>())
{
    FWidth = 105;
    FHeight = 105;
    ControlStyle << csReplicatable;
    // Every change to the picture goes to PictureChanged.
    FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
}

TImage::~TImage() = default;

void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TImage::PictureChanged(TObject*)
{
    // Copies the control's Transparent setting onto the current graphic.
    if (TGraphic* g = FPicture->Graphic())
        if (g->Transparent() != FTransparent)
            g->SetTransparent(FTransparent);
    // AutoSize resizes the control only to a picture with both sides above zero. PictureChanged
    // always repaints, and the setters call it to apply themselves again.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    Invalidate();
}

void TImage::SetStretch(bool Value)
{
    FStretch = Value;
    Invalidate();
}

void TImage::SetProportional(bool Value)
{
    FProportional = Value;
    Invalidate();
}

void TImage::SetCenter(bool Value)
{
    FCenter = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value)
{
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    // Turning transparency on drops csOpaque.
    if (Value)
        ControlStyle >> csOpaque;
    PictureChanged(this);
}

void TImage::SetAutoSize(bool Value)
{
    FAutoSize = Value;
    PictureChanged(this);
}

TRect TImage::DestRect()
{
    const int cw = ClientWidth(), ch = ClientHeight();
    int w = FPicture->Width(), h = FPicture->Height();
    // An empty picture gives an empty rectangle, which Paint then skips.
    if (w <= 0 || h <= 0)
        return TRect(0, 0, 0, 0);
    // Proportional on its own only shrinks a picture larger than the client area. Stretch scales
    // it either way.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional) {
            // Scale by the tighter side; an empty client gives an empty picture.
            const double scale = std::min(double(cw) / w, double(ch) / h);
            w = std::max(int(w * scale + 0.5), cw > 0 && ch > 0 ? 1 : 0);
            h = std::max(int(h * scale + 0.5), cw > 0 && ch > 0 ? 1 : 0);
        } else {
            // Stretch without Proportional fills the client area exactly, whatever the aspect
            // ratio.
            w = cw;
            h = ch;
        }
    }
    int x = 0, y = 0;
    if (FCenter) {
        // An unscaled picture larger than the client area gets negative offsets, so it is cut
        // evenly on both sides.
        x = (cw - w) / 2;
        y = (ch - h) / 2;
    }
    return TRect(x, y, x + w, y + h);
}

void TImage::Paint()
{
    TGraphic* g = FPicture->Graphic();
    if (!g || g->Empty())
        return;
    const TRect r = DestRect();
    // The picture is drawn with StretchDraw even at its natural size.
    if (r.Width() > 0 && r.Height() > 0)
        Canvas()->StretchDraw(r, g);
}

// ---------------------------------------------------------------- TShape

DOV_PUBLISHED(TShape)
{
    P.Prop("Brush", &TShape::Brush);
    P.Prop("Pen", &TShape::Pen);
    P.Prop("Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
}

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    FWidth = 65;
    FHeight = 65;
    ControlStyle << csReplicatable;
    // Pen and brush changes only repaint.
    FPen->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
    FBrush->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType Value)
{
    if (FShape == Value)
        return;
    FShape = Value;
    Invalidate();
}

void TShape::StyleChanged(TObject*) { Invalidate(); }

void TShape::Paint()
{
    TCanvas* c = Canvas();
    c->Pen()->Assign(FPen.get());
    c->Brush()->Assign(FBrush.get());
    // The pen is drawn inside the bounds, as a one-pixel line is.
    const int half = FPen->GetWidth() / 2;
    // A pen 4 pixels wide gives half = 2 and the rectangle 2,2,w-2,h-2. Widths 0 and 1 both give
    // half = 0.
    TRect r(half, half, FWidth - half, FHeight - half);
    if (FPen->GetWidth() == 0) {
        r.Right += 1;
        r.Bottom += 1;
    }
    c->Rectangle(r);
}

// ---------------------------------------------------------------- TSplitter

DOV_PUBLISHED(TSplitter)
{
    P.Restate("Align").Default(alLeft);
    P.Prop("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
    P.Prop("ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
    P.Event("OnMoved", &TSplitter::OnMoved);
}

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    FWidth = 3;
    FHeight = 100;
    FAlign = alLeft;
    // UpdateCursor later changes this to crVSplit when the splitter is Horizontal.
    FCursor = crHSplit;
    ControlStyle << csCaptureMouse;
}

TSplitter::~TSplitter()
{
    // The bar widget is deleted only if it was ever created.
    if (FLine)
        delete FLine.data();
}

void TSplitter::Loaded()
{
    TGraphicControl::Loaded();
    // Align may have been streamed in, so the cursor is matched to the splitter's orientation
    // again.
    UpdateCursor();
}

void TSplitter::UpdateCursor()
{
    const TCursor c = Horizontal() ? crVSplit : crHSplit;
    if (FCursor != c)
        SetCursor(c);
}

void TSplitter::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
}

TControl* TSplitter::FindNeighbour()
{
    if (!FParent)
        return nullptr;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        // The neighbour must be visible, share the splitter's Align, and have its edge touch the
        // splitter's near edge. For alLeft, a panel at Left 0 with Width 120 matches a splitter at
        // Left 120.
        if (c == this || !c->Visible() || c->Align() != FAlign)
            continue;
        bool touches = false;
        switch (FAlign) {
        case alLeft: touches = c->Left() + c->Width() == FLeft; break;
        case alRight: touches = c->Left() == FLeft + FWidth; break;
        case alTop: touches = c->Top() + c->Height() == FTop; break;
        case alBottom: touches = c->Top() == FTop + FHeight; break;
        default: break;
        }
        if (touches)
            return c;
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled)
        return;
    FNeighbour = FindNeighbour();
    if (!FNeighbour)
        return;
    // Asks to be notified if the neighbour is freed, so a neighbour freed mid-drag reaches
    // Notification.
    FNeighbour->FreeNotification(this);
    // Parent coordinates: they stay put while the splitter moves with its neighbour.
    FDownPos = TPoint{FLeft + X, FTop + Y};
    FOldSize = Horizontal() ? FNeighbour->Height() : FNeighbour->Width();
    FNewSize = FOldSize;
    // What the other aligned controls of this axis take stays theirs; the rest keeps MinSize.
    int taken = 0;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (c == FNeighbour || !c->Visible())
            continue;
        const TAlign a = c->Align();
        if (Horizontal() && (a == alTop || a == alBottom))
            taken += c->Height();
        else if (!Horizontal() && (a == alLeft || a == alRight))
            taken += c->Width();
    }
    const int room = Horizontal() ? FParent->ClientHeight() : FParent->ClientWidth();
    // The maximum never falls below MinSize.
    FMaxSize = std::max(room - taken - FMinSize, FMinSize);
    FDragging = true;
    // rsUpdate resizes live instead. Any other style shows nothing until release.
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern)
        ShowLine(true);
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) {
        UpdateCursor();
        return;
    }
    // The offset is measured in parent coordinates from the press point.
    int delta = Horizontal() ? FTop + Y - FDownPos.Y : FLeft + X - FDownPos.X;
    // Right- and bottom-aligned neighbours grow when the splitter is dragged left or up.
    if (FAlign == alRight || FAlign == alBottom)
        delta = -delta;
    // FMaxSize is never below FMinSize, so the low bound is FMinSize. An old size of 120 dragged
    // 50 pixels right becomes 170 when the maximum is 467.
    const int size = std::clamp(FOldSize + delta, std::min(FMinSize, FMaxSize), FMaxSize);
    if (size == FNewSize)
        return;
    FNewSize = size;
    if (FResizeStyle == rsUpdate)
        ApplySize();
    else if (FLine)
        ShowLine(true);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FDragging)
        return;
    // In the line styles, the neighbour still has its old size here, so an unchanged drag fires no
    // OnMoved.
    const bool moved = FResizeStyle == rsUpdate ? true : FNewSize != (Horizontal() ? FNeighbour->Height() : FNeighbour->Width());
    if (FResizeStyle != rsUpdate)
        ApplySize();
    // The drag has ended by the time OnMoved runs.
    StopDrag();
    if (moved && OnMoved)
        OnMoved(this);
}

void TSplitter::ApplySize()
{
    if (!FNeighbour)
        return;
    if (Horizontal())
        FNeighbour->SetHeight(FNewSize);
    else
        FNeighbour->SetWidth(FNewSize);
}

void TSplitter::StopDrag()
{
    // The bar is only hidden and kept for the next drag.
    ShowLine(false);
    FDragging = false;
    if (FNeighbour)
        FNeighbour->RemoveFreeNotification(this);
    FNeighbour = nullptr;
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FNeighbour) {
        // The neighbour is cleared first so that StopDrag does not call RemoveFreeNotification on
        // a component being destroyed.
        FNeighbour = nullptr;
        StopDrag();
    }
}

void TSplitter::CMCancelMode(TMessage& M)
{
    TGraphicControl::CMCancelMode(M);
    // A cancelled drag in the line styles leaves the neighbour at its old size; under rsUpdate,
    // sizes already applied stay.
    if (FDragging)
        StopDrag();
}

// The line where the neighbour's edge will go: a thin bar over the parent's window.
void TSplitter::ShowLine(bool Show)
{
    if (!Show) {
        if (FLine)
            FLine->hide();
        return;
    }
    QWidget* host = FParent ? FParent->Widget() : nullptr;
    // The bar needs both the parent's widget and a neighbour.
    if (!host || !FNeighbour)
        return;
    if (!FLine) {
        FLine = new QWidget(host);
        // The bar ignores the mouse, so the splitter keeps receiving the drag's moves.
        FLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        FLine->setAutoFillBackground(true);
        QPalette pal = FLine->palette();
        pal.setColor(QPalette::Window, FResizeStyle == rsPattern ? QColor(128, 128, 128) : QColor(0, 0, 0));
        FLine->setPalette(pal);
    }
    const TRect n = FNeighbour->BoundsRect();
    QRect r;
    switch (FAlign) {
    // The bar goes where the splitter will sit after the resize. A neighbour starting at 0 with
    // new size 170 puts an alLeft bar at x 170; for alRight it goes at the neighbour's right edge
    // minus the new size and the splitter width.
    case alLeft: r = QRect(n.Left + FNewSize, FTop, FWidth, FHeight); break;
    case alRight: r = QRect(n.Right - FNewSize - FWidth, FTop, FWidth, FHeight); break;
    case alTop: r = QRect(FLeft, n.Top + FNewSize, FWidth, FHeight); break;
    case alBottom: r = QRect(FLeft, n.Bottom - FNewSize - FHeight, FWidth, FHeight); break;
    default: return;
    }
    FLine->setGeometry(r);
    // Raising the bar keeps it above the parent's other child widgets.
    FLine->raise();
    FLine->show();
}
