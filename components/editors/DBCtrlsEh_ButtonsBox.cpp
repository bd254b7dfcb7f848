/*
 * Lays out an edit's row of button controls and places the caption label an edit keeps next to
 * itself. TEditButtonsBoxEh keeps one line record per button, holding its control, its separator
 * and the description the owner fills in. SetButtonsCount grows or shrinks those records.
 * UpdateEditButtonControlList copies each button's look onto its control, sizes it, then places
 * controls and separators left to right, or mirrored for right to left, and records the row's
 * total width and height; it runs when the outermost EndLayout finishes or when called directly.
 * TControlLabelEh keeps its own Visible flag apart from the window's, and takes its caption from
 * the owning control unless one was set. TControlLabelLocationEh holds four placement settings,
 * tells the owner through IControlLabelOwnerEh after each change, and computes the label's corner
 * from the control's bounds.
 */
#include "components/editors/DBCtrlsEh.h"

#include "platform/rtl/Guards.h"
#include "platform/vcl/ExtCtrls.h"

#include <climits>

// ============================================================================================
// TEditButtonsBoxEh
// ============================================================================================

DOV_PUBLISHED(TEditButtonsBoxEh) {}

TEditButtonsBoxEh::TEditButtonsBoxEh(TComponent* AOwner) : TWinControl(AOwner)
{
    ControlStyle.Include(csReplicatable);
    // The pointer over the box is an arrow, whatever the edit shows over its text.
    FCursor = crArrow;
}

TEditButtonsBoxEh::~TEditButtonsBoxEh() = default;

void TEditButtonsBoxEh::BeginLayout() { ++FLayoutCount; }

// An EndLayout with the count already at 0 does not drive it negative, and it still lays the row
// out.
void TEditButtonsBoxEh::EndLayout()
{
    if (FLayoutCount > 0)
        --FLayoutCount;
    if (FLayoutCount == 0)
        LayoutChanged();
}

void TEditButtonsBoxEh::LayoutChanged() { UpdateEditButtonControlList(); }

void TEditButtonsBoxEh::SetButtonsCount(int Value)
{
    Value = std::max(Value, 0);
    const int old = ButtonsCount();
    if (Value == old)
        return;
    if (Value < old) {
        for (int i = Value; i < old; ++i) {
            TEditButtonControlLineRec& line = FBtnCtlList[size_t(i)];
            delete line.EditButtonControl;
            delete line.ButtonLine;
        }
        FBtnCtlList.resize(size_t(Value));
        return;
    }
    FBtnCtlList.resize(size_t(Value));
    for (int i = old; i < Value; ++i) {
        TEditButtonControlLineRec& line = FBtnCtlList[size_t(i)];
        TEditButtonControlEh* ctl = nullptr;
        // The factory gets a null pointer and may leave it null, in which case the box makes its
        // own control.
        if (FOnCreateEditButtonControl)
            FOnCreateEditButtonControl(ctl);
        // Without a factory the box makes and keeps a plain one.
        if (!ctl)
            ctl = Create<TEditButtonControlEh>(this);
        // A control from the factory is also moved into the box, so the row always lives in this
        // window.
        ctl->SetParent(this);
        // The owner may free its controls first (the edit going away).
        ctl->FreeNotification(this);
        line.EditButtonControl = ctl;
        // Each line gets its own separator, owned by the box; LayoutEditButtonLine later sets it
        // to 1 pixel wide or 0.
        auto* sep = Create<TShape>(this);
        sep->SetParent(this);
        line.ButtonLine = sep;
    }
}

// On removal, any line's control or separator pointer that matches the freed component is nulled;
// the line record itself stays, so ButtonsCount is unchanged.
void TEditButtonsBoxEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    for (TEditButtonControlLineRec& line : FBtnCtlList) {
        if (line.EditButtonControl == AComponent)
            line.EditButtonControl = nullptr;
        if (line.ButtonLine == AComponent)
            line.ButtonLine = nullptr;
    }
}

// Only a repaint follows here; the controls' active state and the separators' colour follow the
// flag only when UpdateEditButtonControlsState runs.
void TEditButtonsBoxEh::SetBorderActive(bool Value)
{
    if (FBorderActive == Value)
        return;
    FBorderActive = Value;
    Invalidate();
}

// Index is unused. A control without a button description is hidden. A hidden control gets width 0
// and keeps its current height, so it takes no room in the row. The height test keeps tall rows
// from stretching buttons: with width 16 and MaxButtonHeight 22, 22 is not above RoundEh(24), so
// the height is 22; with MaxButtonHeight 30 the height comes from ScaleByFourThirds(16, Flat)
// instead.
void LayoutEditButtonLine(TEditButtonControlLineRec& Line, int Index, bool Flat, int& RowHeight,
                          int MaxButtonHeight)
{
    (void)Index;
    TEditButtonControlEh* ctl = Line.EditButtonControl;
    TEditButtonEh* btn = Line.EditButton;
    const bool visible = ctl && btn && btn->GetVisible();
    if (ctl) {
        if (btn) {
            ctl->SetVisible(visible);
            ctl->SetEnabled(btn->Enabled());
            ctl->SetStyle(btn->Style());
            ctl->SetGlyph(btn->Glyph());
            ctl->SetNumGlyphs(btn->NumGlyphs());
            ctl->Hint = btn->Hint();
            ctl->SetEditButtonImages(btn->Images());
        } else {
            ctl->SetVisible(false);
        }
        ctl->SetFlat(Flat);

        int width = 0;
        int height = ctl->Height();
        if (visible) {
            width = btn->Width();
            if (width < 1)
                width = Flat ? DefaultEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
            height = MaxButtonHeight;
            // A tall control does not stretch its buttons into bars.
            if (MaxButtonHeight > RoundEh(width * 1.5))
                height = ScaleByFourThirds(width, Flat);
            // RowHeight ends as the smallest height among the visible lines; hidden lines never
            // lower it.
            RowHeight = std::min(RowHeight, height);
        }
        // Left and top are kept here; the row pass of UpdateEditButtonControlList places the
        // control.
        ctl->SetBounds(ctl->Left(), ctl->Top(), width, height);
    }

    if (TShape* sep = Line.ButtonLine) {
        // A separator shows only between flat, visible buttons with themes off; otherwise it is
        // hidden and 0 wide, so it adds nothing to the row width.
        const bool shown = Flat && visible && !ThemesEnabledEh();
        sep->SetVisible(shown);
        sep->SetBounds(sep->Left(), sep->Top(), shown ? 1 : 0, sep->Height());
    }
}

void TEditButtonsBoxEh::UpdateEditButtonControlList()
{
    // INT_MAX marks that no line was visible; then the placement pass is skipped and FButtonHeight
    // is left at INT_MAX.
    int rowHeight = INT_MAX;
    for (int i = 0; i < ButtonsCount(); ++i) {
        TEditButtonControlLineRec& line = FBtnCtlList[size_t(i)];
        LayoutEditButtonLine(line, i, FFlat, rowHeight, FMaxButtonHeight);
        if (TEditButtonControlEh* ctl = line.EditButtonControl) {
            // The box's handlers are handed again to every control on each layout, so controls
            // from the factory hear the same events.
            ctl->OnDown = FOnDown;
            ctl->OnClick = FOnClick;
            ctl->OnMouseMove = FOnMouseMove;
            ctl->OnMouseUp = FOnMouseUp;
            // The tag is the line index, so a handler can map a control back to its line.
            ctl->SetTag(i);
        }
    }

    // Hidden controls and separators are 0 wide, so only visible parts add up. Example: two
    // visible flat 16-pixel buttons with themes off give 16+1+16+1 = 34, and 33 after the last
    // separator is dropped below.
    FButtonsWidth = 0;
    for (const TEditButtonControlLineRec& line : FBtnCtlList) {
        if (line.EditButtonControl)
            FButtonsWidth += line.EditButtonControl->Width();
        if (line.ButtonLine)
            FButtonsWidth += line.ButtonLine->Width();
    }

    // The last separator falls on the edit's border and is not counted.
    const bool dropLastSeparator = FFlat && FButtonsWidth > 0 && !ThemesEnabledEh();
    if (rowHeight != INT_MAX) {
        const bool rtl = UseRightToLeftAlignment();
        // Right to left the row is the mirror image: the dropped separator is the leftmost
        // pixel, never a column of the first button.
        int x = rtl ? FButtonsWidth - (dropLastSeparator ? 1 : 0) : 0;
        for (const TEditButtonControlLineRec& line : FBtnCtlList) {
            for (TControl* c : {static_cast<TControl*>(line.EditButtonControl),
                                static_cast<TControl*>(line.ButtonLine)}) {
                if (!c)
                    continue;
                if (rtl)
                    x -= c->Width();
                // Every line, hidden ones included, gets the common row height and top 0.
                c->SetBounds(x, 0, c->Width(), rowHeight);
                if (!rtl)
                    x += c->Width();
            }
        }
    }

    if (dropLastSeparator)
        --FButtonsWidth;
    FButtonHeight = rowHeight;
}

// A line's control is enabled only while the box is enabled and its button, if it has one, is
// enabled. Separators are drawn in the button face colour while the border is active, else in the
// box's colour.
void TEditButtonsBoxEh::UpdateEditButtonControlsState()
{
    for (const TEditButtonControlLineRec& line : FBtnCtlList) {
        if (TEditButtonControlEh* ctl = line.EditButtonControl) {
            ctl->SetEnabled(Enabled() && (!line.EditButton || line.EditButton->Enabled()));
            ctl->SetActive(FBorderActive);
        }
        if (line.ButtonLine)
            line.ButtonLine->Pen()->SetColor(FBorderActive ? clBtnFace : Color());
    }
}

// ============================================================================================
// TControlLabelEh
// ============================================================================================

DOV_PUBLISHED(TControlLabelEh)
{
    // The caption is stored only after it has been set explicitly, so a caption taken from the
    // owner is not saved with the form.
    P.Prop("Caption", &TControlLabelEh::Caption, &TControlLabelEh::SetCaption)
        .Stored(&TControlLabelEh::IsCaptionStored);
    P.Prop("Visible", &TControlLabelEh::Visible, &TControlLabelEh::SetVisible).Default(false);
    P.Prop("Width", &TControl::Width, &TControl::SetWidth).Stored(&TControlLabelEh::IsSizeStored);
    P.Prop("Height", &TControl::Height, &TControl::SetHeight).Stored(&TControlLabelEh::IsSizeStored);
    P.Prop("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    P.Prop("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    P.Prop("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    P.Prop("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}

TControlLabelEh::TControlLabelEh(TComponent* AOwner) : TCustomLabel(AOwner)
{
    // The window-level flag starts off as well, set directly so that none of SetVisible's parent
    // and visibility updates run during construction.
    TControl::FVisible = false;
}

// The name is fixed. UpdateCaption fills the caption from the owner only when no caption was
// stored and a label owner can already be found.
void TControlLabelEh::AfterConstruction()
{
    TCustomLabel::AfterConstruction();
    SetName(QStringLiteral("SubLabel"));
    UpdateCaption();
}

// The caption is copied only when the source's was explicit. Otherwise an empty one is set, which
// makes SetCaption bring back this label's own owner caption rather than the other edit's.
void TControlLabelEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TControlLabelEh*>(Source);
    if (!src) {
        TCustomLabel::Assign(Source);
        return;
    }
    if (src == this)
        return;
    SetCaption(src->FCaptionStored ? src->Caption() : QString());
    SetLayout(src->Layout());
    SetShowAccelChar(src->ShowAccelChar());
    SetTransparent(src->Transparent());
    SetWordWrap(src->WordWrap());
    SetFont(src->Font());
    SetParentFont(src->ParentFont());
    // A source that follows its parent's colour makes this one follow too; otherwise the explicit
    // colour is copied.
    if (src->ParentColor())
        SetParentColor(true);
    else
        SetColor(src->Color());
    Hint = src->Hint;
    SetShowHint(src->ShowHint());
    SetParentShowHint(src->ParentShowHint());
    SetCursor(src->Cursor());
    SetEnabled(src->Enabled());
    SetPopupMenu(src->PopupMenu());
    SetBiDiMode(src->BiDiMode());
    SetConstraints(src->Constraints());
    SetTag(src->Tag());
    // The source's own flag is used, not its window visibility, so a label switched on under a
    // hidden edit stays switched on.
    SetVisible(src->FVisible);
}

// An empty value clears the stored flag before UpdateCaption runs, because UpdateCaption does
// nothing while a caption is stored.
void TControlLabelEh::SetCaption(const QString& Value)
{
    if (Value.isEmpty()) {
        FCaptionStored = false;
        TControl::SetCaption(QString());
        UpdateCaption();
        return;
    }
    TControl::SetCaption(Value);
    FCaptionStored = true;
    Invalidate();
}

void TControlLabelEh::UpdateCaption()
{
    if (FCaptionStored)
        return;
    if (IControlLabelOwnerEh* owner = LabelOwner())
        TControl::SetCaption(owner->GetControlLabelCaption());
}

// The parent is moved first, so the label already sits in the edit's parent when UpdateVisibility
// shows it.
void TControlLabelEh::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    UpdateParent();
    UpdateVisibility();
    Invalidate();
}

void TControlLabelEh::UpdateVisibility()
{
    // At design time, csNoDesignVisible follows the label's own flag, so a switched-off label is
    // hidden in the designer too.
    if (ComponentState().Contains(csDesigning)) {
        if (FVisible)
            ControlStyle.Exclude(csNoDesignVisible);
        else
            ControlStyle.Include(csNoDesignVisible);
    }
    TWinControl* edit = FocusControl();
    const bool shown = FVisible && edit && edit->Visible();
    // When the window state would not change, the visibility notice is still sent, so code that
    // reacts to it runs again as it would after a change.
    if (shown == TControl::Visible())
        Perform(CM_VISIBLECHANGED, shown, 0);
    else
        TControl::SetVisible(shown);
}

void TControlLabelEh::UpdateParent()
{
    TWinControl* edit = FocusControl();
    // A switched-off label, or one without a focus control, is taken out of every window.
    TWinControl* parent = FVisible && edit ? edit->Parent() : nullptr;
    if (parent != Parent())
        SetParent(parent);
}

IControlLabelOwnerEh* TControlLabelEh::LabelOwner() const
{
    return dynamic_cast<IControlLabelOwnerEh*>(FocusControl());
}

void TControlLabelEh::AdjustBounds()
{
    TCustomLabel::AdjustBounds();
    // Nothing is placed while the label or its owner is being destroyed, so the owner is not asked
    // to place a label it is tearing down.
    if (ComponentState().Contains(csDestroying) || (Owner() && Owner()->ComponentState().Contains(csDestroying)))
        return;
    if (auto* owner = dynamic_cast<IControlLabelOwnerEh*>(Owner()))
        owner->AdjustLabelBounds();
}

void TControlLabelEh::Paint()
{
    // A label reads as part of its control: greyed while the control is disabled.
    TWinControl* edit = FocusControl();
    // The label's own enabled state is saved and put back by the Finally guard, even if painting
    // throws, so the greying lasts only for this paint.
    const bool ownEnabled = FEnabled;
    if (edit && !edit->Enabled())
        FEnabled = false;
    auto restore = Finally([&] { FEnabled = ownEnabled; });
    TCustomLabel::Paint();
}

// ============================================================================================
// TControlLabelLocationEh
// ============================================================================================

DOV_PUBLISHED(TControlLabelLocationEh)
{
    P.Prop("LabelSpacingBound", &TControlLabelLocationEh::LabelSpacingBound,
           &TControlLabelLocationEh::SetLabelSpacingBound)
        .Default(sbNearBoundEh);
    P.Prop("Spacing", &TControlLabelLocationEh::Spacing, &TControlLabelLocationEh::SetSpacing).Default(3);
    P.Prop("Offset", &TControlLabelLocationEh::Offset, &TControlLabelLocationEh::SetOffset).Default(0);
    P.Prop("Position", &TControlLabelLocationEh::Position, &TControlLabelLocationEh::SetPosition)
        .Default(lpAboveLeftEh);
}

// EditControl may be null; CalcLabelPosForControl then treats the control's bounds as all 0.
TControlLabelLocationEh::TControlLabelLocationEh(TControl* EditControl) : FEditControl(EditControl) {}

void TControlLabelLocationEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TControlLabelLocationEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this)
        return;
    // The owner hears of the change once, and only when some setting differs, so assigning an
    // equal location does not make it place the label again.
    const bool changed = FSpacing != src->FSpacing || FOffset != src->FOffset || FPosition != src->FPosition
        || FLabelSpacingBound != src->FLabelSpacingBound;
    FSpacing = src->FSpacing;
    FOffset = src->FOffset;
    FPosition = src->FPosition;
    FLabelSpacingBound = src->FLabelSpacingBound;
    if (changed)
        Changed();
}

// The edit control is returned as this object's owner in the TPersistent owner chain.
TPersistent* TControlLabelLocationEh::GetOwner() const { return FEditControl; }

// Controls that do not implement IControlLabelOwnerEh are not told; the settings still change.
void TControlLabelLocationEh::Changed()
{
    if (auto* owner = dynamic_cast<IControlLabelOwnerEh*>(FEditControl))
        owner->LabelLocationChanged();
}

// Values are not range-checked: a negative spacing or offset is stored as given.
void TControlLabelLocationEh::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Changed();
}

void TControlLabelLocationEh::SetOffset(int Value)
{
    if (FOffset == Value)
        return;
    FOffset = Value;
    Changed();
}

void TControlLabelLocationEh::SetPosition(TLabelPositionEh Value)
{
    if (FPosition == Value)
        return;
    FPosition = Value;
    Changed();
}

void TControlLabelLocationEh::SetLabelSpacingBound(TSpacingBoundEh Value)
{
    if (FLabelSpacingBound == Value)
        return;
    FLabelSpacingBound = Value;
    Changed();
}

// The first six positions lie above or below the control. Example with control (100, 50, 120x21),
// label 40x13, Spacing 3, Offset 0: lpAboveLeftEh gives (100, 34); with the far bound, 13 is
// added, giving (100, 47). lpAboveCenterEh gives x = 100 + (120-40)/2 = 140. lpLeftTextBaselineEh
// with baseline 17 gives y = 50 + 17 - 13 = 54, so the label's bottom sits on the text baseline.
// An unlisted position leaves LabelPos as it was.
void TControlLabelLocationEh::CalcLabelPosForControl(int LabelWidth, int LabelHeight, TPoint& LabelPos)
{
    const int L = FEditControl ? FEditControl->Left() : 0;
    const int T = FEditControl ? FEditControl->Top() : 0;
    const int W = FEditControl ? FEditControl->Width() : 0;
    const int H = FEditControl ? FEditControl->Height() : 0;
    const int S = FSpacing;
    const int O = FOffset;
    const int LW = LabelWidth;
    const int LH = LabelHeight;
    const bool aboveBelow = FPosition <= lpBelowRightEh;
    const int adj = FLabelSpacingBound == sbFarBoundEh ? (aboveBelow ? LH : LW) : 0;
    auto baseLine = [&] {
        auto* owner = dynamic_cast<IControlLabelOwnerEh*>(FEditControl);
        // An owner that does not implement the interface puts the baseline at the control's
        // bottom.
        return owner ? owner->GetControlTextBaseLine() : H;
    };
    const int above = T - LH - S + adj;
    const int below = T + H + S + adj;
    const int left = L - LW - S + adj;
    const int right = L + W + S + adj;
    switch (FPosition) {
    case lpAboveLeftEh: LabelPos = TPoint(L + O, above); break;
    case lpAboveCenterEh: LabelPos = TPoint(L + (W - LW) / 2 + O, above); break;
    case lpAboveRightEh: LabelPos = TPoint(L + W - LW + O, above); break;
    case lpBelowLeftEh: LabelPos = TPoint(L + O, below); break;
    case lpBelowCenterEh: LabelPos = TPoint(L + (W - LW) / 2 + O, below); break;
    case lpBelowRightEh: LabelPos = TPoint(L + W - LW + O, below); break;
    case lpLeftTopEh: LabelPos = TPoint(left, T + O); break;
    case lpLeftTextBaselineEh: LabelPos = TPoint(left, T + baseLine() - LH + O); break;
    case lpLeftCenterEh: LabelPos = TPoint(left, T + (H - LH) / 2 + O); break;
    case lpLeftBottomEh: LabelPos = TPoint(left, T + H - LH + O); break;
    case lpRightTopEh: LabelPos = TPoint(right, T + O); break;
    case lpRightTextBaselineEh: LabelPos = TPoint(right, T + baseLine() - LH + O); break;
    case lpRightCenterEh: LabelPos = TPoint(right, T + (H - LH) / 2 + O); break;
    case lpRightBottomEh: LabelPos = TPoint(right, T + H - LH + O); break;
    }
}
