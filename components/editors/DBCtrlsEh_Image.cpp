/*
 * A data-aware picture control. It shows the picture held in a dataset blob field and adds zoom,
 * mouse panning, clipboard commands, a popup menu, an edit button with a drop-down form, and an
 * attached label. The data link drives the flow. DataChange empties FPicture and, when AutoDisplay
 * is on, reloads it. PictureChanged reports any change the user makes to the link. UpdateData
 * writes the picture back into the field when the record is written. FReadingField and
 * FPictureLoaded are shared by these methods: the first tells field reads apart from user edits,
 * and the second chooses between painting the picture and painting the placeholder caption.
 */
#include "DBCtrlsEh.h"
#include "DBCtrlsEh_Published.h"

#include "PictureEditFormsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PopupMenus.h"
#include "platform/vcl/Themes.h"

#include <climits>

// FormPopupMenu calls this hook after it empties the system menu, so replacing the hook changes
// what that menu offers. A null hook leaves the menu empty.
TDBImagePopupMenuProcEh DBImageEhPopupMenuHook = FillDBImagePopupMenu;
// EditButtonDown and EditButtonClick call this hook only when nothing else has handled the press
// and the edit button's DefaultAction is set. A null hook turns the default action off.
TDBImageEditButtonActionProcEh DBImageEhDefaultActionHook = DefaultDBImageEditButtonAction;

DOV_PUBLISHED(TCustomDBImageEh)
{
    // TabStop is restated with default true to match FTabStop, which the constructor sets to true.
    PublishOwnColor(P, clWindow);
    P.Restate("TabStop").Default(true);
}

DOV_PUBLISHED(TDBImageEh)
{
    P.Prop("AutoDisplay", &TCustomDBImageEh::AutoDisplay, &TCustomDBImageEh::SetAutoDisplay).Default(true);
    P.Prop("BorderStyle", &TCustomDBImageEh::BorderStyle, &TCustomDBImageEh::SetBorderStyle).Default(bsSingle);
    PublishControlLabelEh(P);
    P.Prop("DataField", &TCustomDBImageEh::DataField, &TCustomDBImageEh::SetDataField);
    P.Prop("DataSource", &TCustomDBImageEh::DataSource, &TCustomDBImageEh::SetDataSource);
    P.Prop("DynProps", &TCustomDBImageEh::DynProps);
    P.Prop("EditButton", &TCustomDBImageEh::EditButton);
    // The picture is streamed only while the link is data independent. Otherwise the field is what
    // holds it.
    P.Prop("Picture", &TCustomDBImageEh::Picture)
        .Stored(&TCustomDBImageEh::IsPictureStored);
    P.Prop("PicturePlacement", &TCustomDBImageEh::PicturePlacement, &TCustomDBImageEh::SetPicturePlacement)
        .Default(ipReduceFitEh);
    P.Prop("ReadOnly", &TCustomDBImageEh::ReadOnly, &TCustomDBImageEh::SetReadOnly).Default(false);
    P.Prop("SelectionDrawStyle", &TCustomDBImageEh::SelectionDrawStyle, &TCustomDBImageEh::SetSelectionDrawStyle)
        .Default(sdsDefaultEh);
    P.Event("OnButtonClick", &TCustomDBImageEh::OnButtonClick);
    P.Event("OnButtonDown", &TCustomDBImageEh::OnButtonDown);
}

// ---------------------------------------------------------------- creation

TCustomDBImageEh::TCustomDBImageEh(TComponent* AOwner) : TCustomControlEh(AOwner)
{
    // csCaptureMouse is what makes MouseCapture true during a drag, and MouseMove relies on that
    // to pan the image.
    ControlStyle = ControlStyle | TControlStyle{csCaptureMouse, csOpaque, csReplicatable, csNeedsBorderPaint};
    FWidth = 100;
    FHeight = 100;
    FTabStop = true;
    FParentColor = false;
    DoubleBuffered = true;
}

// The owned objects are created here, after the base constructor has finished, so the virtual
// CreateEditButton and CreateEditButtonControl reach any override.
void TCustomDBImageEh::AfterConstruction()
{
    TCustomControlEh::AfterConstruction();
    FPicture = new TPictureEh;
    FPicture->OnChange = TNotifyEvent(this, &TCustomDBImageEh::PictureChanged);
    FDataLink = new TFieldDataLinkEh;
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = TNotifyEvent(this, &TCustomDBImageEh::DataChange);
    FDataLink->OnUpdateData = TNotifyEvent(this, &TCustomDBImageEh::UpdateData);
    FDynProps = new TDynVarsEh(this);
    FEditButton = CreateEditButton();
    FEditButton->OnChanged = TNotifyEvent(this, &TCustomDBImageEh::EditButtonChanged);
    FEditButton->OnRefComponentChanged =
        TRefComponentNotifyEventEh(this, &TCustomDBImageEh::EditButtonRefComponentChanged);
    FEditButtonControl = CreateEditButtonControl();
    FEditButtonControl->SetParent(this);
    // LayoutEditButtonLine works on this record, so the button and its control must be stored in
    // it before UpdateEditButtonControl runs below.
    EditButtonControlLineRec.EditButton = FEditButton;
    EditButtonControlLineRec.EditButtonControl = FEditButtonControl;
    UpdateEditButtonControl();
    FControlLabel = Create<TControlLabelEh>(this);
    // With this registration, Notification nulls FControlLabel when the label goes away, and later
    // label calls skip it.
    FControlLabel->FreeNotification(this);
    FControlLabel->SetFocusControl(this);
    FControlLabelLocation = new TControlLabelLocationEh(this);
}

// Only the objects created with new in AfterConstruction are deleted here. The label, the button
// control and the system popup menu are made with Create<...>(this) and are not deleted here.
TCustomDBImageEh::~TCustomDBImageEh()
{
    delete FControlLabelLocation;
    delete FEditButton;
    delete FDynProps;
    delete FDataLink;
    delete FPicture;
}

TEditButtonEh* TCustomDBImageEh::CreateEditButton() { return new TEditButtonEh(this); }

TEditButtonControlEh* TCustomDBImageEh::CreateEditButtonControl()
{
    auto* c = Create<TEditButtonControlEh>(this);
    c->ControlStyle = c->ControlStyle | TControlStyle{csReplicatable};
    // These bounds are only a start. UpdateEditButtonControl moves and resizes the control once
    // the layout gives it a row height.
    c->SetBounds(0, 0, 10, 17);
    c->SetVisible(true);
    return c;
}

// Only removals matter here. Each of the four image slots is checked on its own because one list
// can fill several slots. The slots are left alone while this control itself is being destroyed.
void TCustomDBImageEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomControlEh::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FControlLabel)
        FControlLabel = nullptr;
    // The FDataLink test covers notifications that arrive while the link does not exist yet.
    if (FDataLink && AComponent == DataSource())
        SetDataSource(nullptr);
    if (FEditButton && !ComponentState().Contains(csDestroying)) {
        TEditButtonImagesEh* images = FEditButton->Images();
        if (images->NormalImages() == AComponent)
            images->SetNormalImages(nullptr);
        if (images->HotImages() == AComponent)
            images->SetHotImages(nullptr);
        if (images->PressedImages() == AComponent)
            images->SetPressedImages(nullptr);
        if (images->DisabledImages() == AComponent)
            images->SetDisabledImages(nullptr);
    }
}

// ---------------------------------------------------------------- data

TDataSource* TCustomDBImageEh::DataSource() const { return FDataLink->DataSource(); }

void TCustomDBImageEh::SetDataSource(TDataSource* Value)
{
    // While loading, a link with a fixed data source keeps that source and ignores the streamed
    // value.
    if (!(FDataLink->DataSourceFixed() && ComponentState().Contains(csLoading)))
        FDataLink->SetDataSource(Value);
    // This registration lets Notification detach a data source that is removed.
    if (Value)
        Value->FreeNotification(this);
}

QString TCustomDBImageEh::DataField() const { return FDataLink->FieldName(); }
void TCustomDBImageEh::SetDataField(const QString& Value) { FDataLink->SetFieldName(Value); }
TField* TCustomDBImageEh::Field() const { return FDataLink->Field(); }

// Editing needs both conditions: the control is not read-only and the link allows changes.
bool TCustomDBImageEh::CanModify() const { return !FReadOnly && FDataLink->CanModify(); }

bool TCustomDBImageEh::IsDataActive() { return Enabled() && FDataLink->Active(); }

bool TCustomDBImageEh::IsPictureStored() const { return FDataLink->DataIndepended(); }

// The picture is emptied with FReadingField set, so PictureChanged does not report a user change
// to the link. Finally clears the flag even if Assign throws.
void TCustomDBImageEh::DataChange(TObject*)
{
    {
        FReadingField = true;
        auto done = Finally([this] { FReadingField = false; });
        FPicture->Assign(nullptr);
    }
    // This must come after the block, because PictureChanged has just set FPictureLoaded to true.
    // With AutoDisplay off, the placeholder caption stays until Enter or a double-click loads the
    // picture.
    FPictureLoaded = false;
    if (FAutoDisplay)
        LoadPicture();
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

void TCustomDBImageEh::PictureChanged(TObject*)
{
    // Any change but the field's own reading is the user's, also one made while the name
    // shows in place of a picture not yet loaded.
    if (!FReadingField)
        FDataLink->Modified();
    // Any change at all, including emptying the picture, counts as loaded. Paint then draws the
    // picture, or nothing, instead of the placeholder.
    FPictureLoaded = true;
    Invalidate();
}

// The link calls this when the record is written. MenuItemLoad and the default action call it
// directly. An empty picture clears the field.
void TCustomDBImageEh::UpdateData(TObject*)
{
    if (FDataLink->DataIndepended())
        return;
    TField* f = Field();
    if (!f)
        return;
    if (FPicture->HasImage())
        f->Assign(FPicture->Graphic());
    else
        f->Clear();
}

// A loaded picture is not read again. A field that is not a blob leaves the picture unloaded, so
// the placeholder stays. Each read resets zoom to 100 and the offset to the origin.
void TCustomDBImageEh::LoadPicture()
{
    if (FPictureLoaded)
        return;
    TField* f = Field();
    if (f && !dynamic_cast<TBlobField*>(f))
        return;
    {
        FReadingField = true;
        auto done = Finally([this] { FReadingField = false; });
        AssignBlobFieldToPicture(f, FPicture);
    }
    ResetZoom();
    ResetPos();
}

// ---------------------------------------------------------------- properties

void TCustomDBImageEh::SetAutoDisplay(bool Value)
{
    if (FAutoDisplay == Value)
        return;
    FAutoDisplay = Value;
    // Switching AutoDisplay off keeps the picture already shown. Switching it on loads the picture
    // at once.
    if (Value)
        LoadPicture();
}

void TCustomDBImageEh::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    // The border comes from window styles set in CreateParams, so the window must be rebuilt for
    // the change to show.
    RecreateWnd();
}

void TCustomDBImageEh::SetPicturePlacement(TImagePlacementEh Value)
{
    if (FPicturePlacement == Value)
        return;
    FPicturePlacement = Value;
    Invalidate();
}

void TCustomDBImageEh::SetSelectionDrawStyle(TSelectionDrawStyleEh Value)
{
    if (FSelectionDrawStyle == Value)
        return;
    FSelectionDrawStyle = Value;
    Invalidate();
}

void TCustomDBImageEh::SetZoom(int Value)
{
    if (FZoom == Value)
        return;
    // The comparison happens before the clamp. For example, a wheel step down at zoom 5 asks for
    // -5, and the zoom is stored as 0.
    FZoom = std::max(0, Value);
    Invalidate();
}

void TCustomDBImageEh::SetDynProps(TDynVarsEh* Value) { FDynProps->Assign(Value); }
void TCustomDBImageEh::SetEditButton(TEditButtonEh* Value) { FEditButton->Assign(Value); }

// ---------------------------------------------------------------- zoom and pan

void TCustomDBImageEh::TemporaryZoomTo(int ZoomPercent)
{
    SetZoom(ZoomPercent);
    FZoomIsTemporary = true;
}

void TCustomDBImageEh::TemporaryMoveImageTo(TPoint Pos)
{
    // FImagePos is the offset that Paint adds to the picture's rectangle. It is not stored in the
    // field.
    FImagePos = Pos;
    Invalidate();
}

void TCustomDBImageEh::ResetZoom() { SetZoom(100); }

void TCustomDBImageEh::ResetPos()
{
    FImagePos = TPoint(0, 0);
    Invalidate();
}

// Only Right and Bottom are scaled, so the rectangle grows from its top-left corner. For example,
// (10,10,110,60) at 200 becomes (10,10,220,120).
TRect TCustomDBImageEh::ScaleRect(const TRect& ARect, int ScalePercent)
{
    // 64-bit products: a large zoom of a large rectangle must not wrap.
    const auto scale = [ScalePercent](int v) {
        // A product of 150 × 2,000,000,000 / 100 equals 3,000,000,000, which is clamped to
        // INT_MAX.
        return int(std::clamp<int64_t>(int64_t(ScalePercent) * v / 100, INT_MIN, INT_MAX));
    };
    return TRect(ARect.Left, ARect.Top, scale(ARect.Right), scale(ARect.Bottom));
}

// The default style resolves to the framed one. The themed style also falls back to framed when
// style services are off. Any other style is used as set.
TSelectionDrawStyleEh TCustomDBImageEh::ActualSelectionDrawStyle()
{
    switch (FSelectionDrawStyle) {
    case sdsDefaultEh: return sdsFramedEh;
    case sdsThemedEh: return StyleServicesEnabled() ? sdsThemedEh : sdsFramedEh;
    default: return FSelectionDrawStyle;
    }
}

// ---------------------------------------------------------------- painting

QString TCustomDBImageEh::PlaceholderText() const
{
    if (TField* f = Field())
        return f->DisplayLabel();
    return Name();
}

// The background is filled with the highlight colour when the control is focused and the style is
// themed or classic. Then either the picture or the bracketed placeholder is drawn. Last comes the
// focus frame.
void TCustomDBImageEh::Paint()
{
    TCanvas* c = Canvas();
    const TRect client = ClientRect();
    const TSelectionDrawStyleEh style = ActualSelectionDrawStyle();
    const bool paintCopy = ControlState.Contains(csPaintCopy);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    if (Focused() && (style == sdsThemedEh || style == sdsClassicEh))
        c->Brush()->SetColor(clHighlight);
    c->FillRect(client);

    if (FPictureLoaded || paintCopy) {
        TPictureEh pic;
        // When painted as a copy (csPaintCopy), the picture is read from the field into a local
        // picture. FPicture is left untouched, so PictureChanged does not fire.
        if (paintCopy && dynamic_cast<TBlobField*>(Field()))
            AssignBlobFieldToPicture(Field(), &pic);
        else
            pic.Assign(FPicture);
        TRect r = client;
        TImagePlacementEh placement = FPicturePlacement;
        if (FZoom != 100) {
            // The placement rectangle is scaled first, then drawn with ipFitEh so the picture
            // fills the scaled rectangle. For example, at 150 the rectangle (0,0,80,60) becomes
            // (0,0,120,90).
            r = ScaleRect(pic.GetDestRect(r, placement), FZoom);
            placement = ipFitEh;
        }
        OffsetRect(r, FImagePos.X, FImagePos.Y);
        // Passing client as the last argument keeps a zoomed or panned picture clipped to the
        // client area.
        pic.PaintTo(c, r, placement, TPoint(0, 0), client);
    } else {
        c->Font()->Assign(Font());
        c->Brush()->SetStyle(bsClear);
        TRect r = client;
        QString text = QStringLiteral("(") + PlaceholderText() + QStringLiteral(")");
        c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
    }

    // The frame is drawn only in the framed style, outside copies and design time, and only while
    // this control is the form's active control.
    if (style == sdsFramedEh && !paintCopy && !ComponentState().Contains(csDesigning)) {
        TCustomForm* form = GetParentForm();
        if (form && form->ActiveControl() == this) {
            c->Brush()->SetStyle(bsSolid);
            c->Brush()->SetColor(clWindowFrame);
            c->FrameRect(client);
        }
    }
}

// ---------------------------------------------------------------- window

void TCustomDBImageEh::CreateParams(TCreateParams& Params)
{
    TCustomControlEh::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    // With bsSingle, the plain border is swapped for a client edge. WMNCCalcSize and WMNCPaint
    // then reserve and draw that edge.
    if (FBorderStyle == bsSingle) {
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
}

void TCustomDBImageEh::CreateWnd()
{
    TCustomControlEh::CreateWnd();
    UpdateEditButtonControl();
    UpdateEditButtonState();
}

void TCustomDBImageEh::WMSize(TMessage& M)
{
    TCustomControlEh::WMSize(M);
    UpdateEditButtonControl();
}

void TCustomDBImageEh::WMNCCalcSize(TMessage& M)
{
    if (FBorderStyle == bsSingle)
        InflateRect(*reinterpret_cast<TRect*>(M.LParam), -2, -2);
}

void TCustomDBImageEh::WMNCPaint(TMessage& M)
{
    if (FBorderStyle != bsSingle)
        return;
    TRect r(0, 0, Width(), Height());
    // The edge covers the whole window rectangle. LParam is taken as the device context to draw
    // on.
    DrawEdge(reinterpret_cast<HDC>(M.LParam), r, EDGE_SUNKEN, BF_RECT);
}

void TCustomDBImageEh::CMTextChanged(TMessage& M)
{
    TCustomControlEh::CMTextChanged(M);
    // Only the placeholder depends on text, so a loaded picture needs no repaint.
    if (!FPictureLoaded)
        Invalidate();
}

void TCustomDBImageEh::CMVisibleChanged(TMessage& M)
{
    TCustomControlEh::CMVisibleChanged(M);
    if (FControlLabel)
        FControlLabel->UpdateVisibility();
}

void TCustomDBImageEh::CMWantSpecialKey(TMessage& M)
{
    // Enter and Esc stay here while they have work to do (a picture to load, a change to drop);
    // otherwise they go on to the form's default and cancel buttons.
    if (M.WParam == VK_RETURN)
        M.Result = !FPictureLoaded;
    else if (M.WParam == VK_ESCAPE)
        M.Result = FDataLink->IsModified();
    else
        TCustomControlEh::CMWantSpecialKey(M);
}

void TCustomDBImageEh::Loaded()
{
    TCustomControlEh::Loaded();
    // The label's location was read after the image's bounds: place the label by it now.
    AdjustLabelBounds();
}

void TCustomDBImageEh::CMEnabledChanged(TMessage& M)
{
    TCustomControlEh::CMEnabledChanged(M);
    // The button shows whether it can be used.
    UpdateEditButtonState();
}

void TCustomDBImageEh::CMBiDiModeChanged(TMessage& M)
{
    TCustomControlEh::CMBiDiModeChanged(M);
    if (FControlLabel)
        FControlLabel->SetBiDiMode(BiDiMode());
}

// The clipboard messages go to this control's own handlers and stop there. CM_GETDATALINK returns
// the link pointer in Result.
void TCustomDBImageEh::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CUT: CutToClipboard(); return;
    case WM_COPY: CopyToClipboard(); return;
    case WM_PASTE: PasteFromClipboard(); return;
    case CM_GETDATALINK: Message.Result = LRESULT(FDataLink); return;
    default: break;
    }
    TCustomControlEh::WndProc(Message);
}

// ---------------------------------------------------------------- label

QString TCustomDBImageEh::GetControlLabelCaption()
{
    // The label uses the field's DisplayName, while the placeholder uses DisplayLabel. With no
    // field, both fall back to the component name.
    if (TField* f = Field())
        return f->DisplayName();
    return Name();
}

int TCustomDBImageEh::GetControlTextBaseLine()
{
    // New-style 3-D controls: the font's height and the client edge; needs no window.
    return MeasureCanvasEh(Font())->TextHeight(QStringLiteral("Wg")) + 2 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomDBImageEh::AdjustLabelBounds()
{
    // SetBounds calls this, so it can run while the label or its location is missing, or after
    // Notification has cleared the label.
    if (!FControlLabel || !FControlLabelLocation)
        return;
    TPoint pos;
    FControlLabelLocation->CalcLabelPosForControl(FControlLabel->Width(), FControlLabel->Height(), pos);
    FControlLabel->SetBounds(pos.X, pos.Y, FControlLabel->Width(), FControlLabel->Height());
}

void TCustomDBImageEh::LabelLocationChanged()
{
    // During loading the placement waits for Loaded, which calls AdjustLabelBounds once everything
    // has been read.
    if (!ComponentState().Contains(csLoading))
        AdjustLabelBounds();
}

void TCustomDBImageEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomControlEh::SetBounds(ALeft, ATop, AWidth, AHeight);
    AdjustLabelBounds();
}

void TCustomDBImageEh::SetParent(TWinControl* AParent)
{
    TCustomControlEh::SetParent(AParent);
    if (FControlLabel) {
        // The label always shares the control's parent, and its visibility and caption are
        // refreshed for the new parent.
        FControlLabel->SetParent(AParent);
        FControlLabel->UpdateVisibility();
        FControlLabel->UpdateCaption();
    }
}

void TCustomDBImageEh::SetName(const QString& NewName)
{
    TCustomControlEh::SetName(NewName);
    // A label that shows the name (no field, no caption of its own) must not keep the old one;
    // a caption of another size places the label again by itself.
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

// ---------------------------------------------------------------- keyboard and mouse

void TCustomDBImageEh::KeyDown(Word& Key, TShiftState Shift)
{
    // The base runs first, so OnKeyDown sees the key first. The keys are Shift+Ins to paste,
    // Ctrl+Ins to copy and Shift+Del to cut.
    TCustomControlEh::KeyDown(Key, Shift);
    if (Key == VK_INSERT && Shift.Contains(ssShift))
        PasteFromClipboard();
    else if (Key == VK_INSERT && Shift.Contains(ssCtrl))
        CopyToClipboard();
    else if (Key == VK_DELETE && Shift.Contains(ssShift))
        CutToClipboard();
}

void TCustomDBImageEh::KeyPress(QChar& Key)
{
    TCustomControlEh::KeyPress(Key);
    // These are control characters: 3 is Ctrl+C, 22 is Ctrl+V, 24 is Ctrl+X, 13 is Enter, which
    // loads the picture, and 27 is Esc, which resets the link and drops changes. CMWantSpecialKey
    // decides whether Enter and Esc reach this control.
    switch (Key.unicode()) {
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 13: LoadPicture(); break;
    case 27: FDataLink->Reset(); break;
    default: break;
    }
}

void TCustomDBImageEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && TabStop() && CanFocus() && !Focused())
        SetFocus();
    // Both start points are kept so that MouseMove can pan relative to where the drag began.
    FMouseDownPos = TPoint(X, Y);
    FImageMouseDownPos = FImagePos;
    TCustomControlEh::MouseDown(Button, Shift, X, Y);
}

void TCustomDBImageEh::MouseMove(TShiftState Shift, int X, int Y)
{
    // For example, a press at (50,50) with the image at (0,0), followed by a move to (70,40), puts
    // the image at (20,-10).
    if (MouseCapture())
        TemporaryMoveImageTo(TPoint(X + FImageMouseDownPos.X - FMouseDownPos.X,
                                    Y + FImageMouseDownPos.Y - FMouseDownPos.Y));
    TCustomControlEh::MouseMove(Shift, X, Y);
}

bool TCustomDBImageEh::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControlEh::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    if (!FZoomAllowed)
        return false;
    // Each wheel event moves zoom by 10 points whatever the delta's size, and a delta of zero or
    // less zooms out. For example, 100 becomes 110 when zooming in and 90 when zooming out.
    TemporaryZoomTo(WheelDelta < 1 ? FZoom - 10 : FZoom + 10);
    return true;
}

void TCustomDBImageEh::DblClick()
{
    LoadPicture();
    TCustomControlEh::DblClick();
}

void TCustomDBImageEh::DoEnter()
{
    Invalidate();
    TCustomControlEh::DoEnter();
}

// A record still in edit or insert is written on exit. If UpdateRecord fails, the guard sets focus
// back here. The repaint removes the focus highlight or frame.
void TCustomDBImageEh::DoExit()
{
    TDataSet* ds = FDataLink->DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        // A record that cannot be written keeps the user here.
        auto back = OnFailure([this] { SetFocus(); });
        FDataLink->UpdateRecord();
    }
    Invalidate();
    TCustomControlEh::DoExit();
}

// ---------------------------------------------------------------- clipboard

void TCustomDBImageEh::CopyToClipboard()
{
    if (FPicture->HasImage())
        Clipboard()->Assign(FPicture);
}

void TCustomDBImageEh::CutToClipboard()
{
    // Edit moves the dataset into edit mode. Emptying the picture then goes through
    // PictureChanged, which marks the link modified.
    if (FPicture->HasImage() && CanModify() && FDataLink->Edit()) {
        CopyToClipboard();
        FPicture->Assign(nullptr);
    }
}

void TCustomDBImageEh::PasteFromClipboard()
{
    // Only the bitmap clipboard format is accepted, and it is assigned to the picture's bitmap.
    if (Clipboard()->HasFormat(CF_BITMAP) && CanModify() && FDataLink->Edit())
        FPicture->Bitmap()->Assign(Clipboard());
}

// ---------------------------------------------------------------- popup menu

TPopupMenu* TCustomDBImageEh::GetPopupMenu()
{
    if (TPopupMenu* m = TCustomControlEh::GetPopupMenu())
        return m;
    if (ComponentState().Contains(csDestroying))
        return nullptr;
    return GetSystemPopupMenu();
}

TPopupMenu* TCustomDBImageEh::GetSystemPopupMenu()
{
    if (!FSystemPopupMenu)
        FSystemPopupMenu = Create<TPopupMenu>(this);
    FormPopupMenu(FSystemPopupMenu);
    return FSystemPopupMenu;
}

void TCustomDBImageEh::FormPopupMenu(TPopupMenu* Menu)
{
    TMenuItem* root = Menu->Items();
    // Items are deleted from the last index so the remaining indices stay valid.
    while (root->Count() > 0)
        delete root->Items(root->Count() - 1);
    if (DBImageEhPopupMenuHook)
        DBImageEhPopupMenuHook(this, Menu);
}

// A null handler gives an item with no click action, which is used for the "-" separators.
void TCustomDBImageEh::AddMenuItem(TPopupMenu* Menu, const QString& Caption,
                                   void (TCustomDBImageEh::*Handler)(TObject*))
{
    auto* item = Create<TMenuItem>(Menu);
    item->Caption = Caption;
    if (Handler)
        item->OnClick = TNotifyEvent(this, Handler);
    Menu->Items()->Add(item);
}

// Items that change data appear only when the control can modify. Paste also needs a bitmap on the
// clipboard, and Save needs a picture.
void FillDBImagePopupMenu(TCustomDBImageEh* Image, TPopupMenu* Menu)
{
    const bool canModify = Image->CanModify();
    if (canModify)
        Image->AddMenuItem(Menu, QStringLiteral("Cut"), &TCustomDBImageEh::MenuItemCut);
    Image->AddMenuItem(Menu, QStringLiteral("Copy"), &TCustomDBImageEh::MenuItemCopy);
    if (canModify && Clipboard()->HasFormat(CF_BITMAP))
        Image->AddMenuItem(Menu, QStringLiteral("Paste"), &TCustomDBImageEh::MenuItemPaste);
    if (canModify)
        Image->AddMenuItem(Menu, QStringLiteral("Delete"), &TCustomDBImageEh::MenuItemDelete);
    Image->AddMenuItem(Menu, QStringLiteral("-"), nullptr);
    if (canModify)
        Image->AddMenuItem(Menu, QStringLiteral("Load..."), &TCustomDBImageEh::MenuItemLoad);
    if (Image->Picture()->HasImage())
        Image->AddMenuItem(Menu, QStringLiteral("Save..."), &TCustomDBImageEh::MenuItemSave);
    Image->AddMenuItem(Menu, QStringLiteral("-"), nullptr);
    Image->AddMenuItem(Menu, QStringLiteral("Default Pos (Enter)"), &TCustomDBImageEh::MenuItemDefaultZoom);
}

void TCustomDBImageEh::MenuItemCopy(TObject*) { CopyToClipboard(); }
void TCustomDBImageEh::MenuItemCut(TObject*) { CutToClipboard(); }
void TCustomDBImageEh::MenuItemPaste(TObject*) { PasteFromClipboard(); }

void TCustomDBImageEh::MenuItemDelete(TObject*)
{
    // The field follows when the record is written (the link was told of the change).
    if (CanModify() && FDataLink->Edit())
        FPicture->Assign(nullptr);
}

void TCustomDBImageEh::MenuItemDefaultZoom(TObject*)
{
    ResetZoom();
    ResetPos();
}

// The dialog is owned by the unique_ptr and freed on every return. CanModify and Edit are checked
// after the user picks a file. UpdateData writes the file into the field at once instead of
// waiting for the record to be written.
void TCustomDBImageEh::MenuItemLoad(TObject*)
{
    std::unique_ptr<TOpenPictureDialog> dlg(Create<TOpenPictureDialog>(nullptr));
    dlg->SetTitle(QStringLiteral("Load Picture"));
    if (!dlg->Execute() || !CanModify() || !FDataLink->Edit())
        return;
    FPicture->LoadFromFile(dlg->FileName());
    UpdateData(this);
}

void TCustomDBImageEh::MenuItemSave(TObject*)
{
    if (!FPicture->HasImage())
        return;
    std::unique_ptr<TSavePictureDialog> dlg(Create<TSavePictureDialog>(nullptr));
    dlg->SetTitle(QStringLiteral("Save Picture As"));
    // The default extension and the filter follow the class of the picture now shown.
    const TGraphicClass cls = &FPicture->Graphic()->ClassInfo();
    dlg->SetDefaultExt(GraphicExtension(cls));
    dlg->SetFilter(GraphicFilter(cls));
    if (dlg->Execute())
        FPicture->SaveToFile(dlg->FileName());
}

// ---------------------------------------------------------------- edit button

void TCustomDBImageEh::UpdateEditButtonControl()
{
    if (!FEditButtonControl)
        return;
    int rowHeight = INT_MAX;
    LayoutEditButtonLine(EditButtonControlLineRec, 0, false, rowHeight, 16);
    FEditButtonControl->OnDown = TButtonDownEventEh(this, &TCustomDBImageEh::EditButtonDown);
    FEditButtonControl->OnClick = TNotifyEvent(this, &TCustomDBImageEh::EditButtonClick);
    FEditButtonControl->OnMouseMove = TMouseMoveEvent(this, &TCustomDBImageEh::EditButtonMouseMove);
    FEditButtonControl->OnMouseUp = TMouseEvent(this, &TCustomDBImageEh::EditButtonMouseUp);
    FEditButtonControl->SetTag(0);
    if (rowHeight != INT_MAX) {
        const TRect client = ClientRect();
        const int w = FEditButtonControl->Width();
        FEditButtonControl->SetBounds(client.Right - w - 2, client.Top + 2, w, rowHeight);
    }
}

void TCustomDBImageEh::UpdateEditButtonState()
{
    if (!FEditButtonControl)
        return;
    // The button follows its own Enabled only while this control is enabled.
    FEditButtonControl->SetEnabled(Enabled() ? FEditButton->Enabled() : IsDataActive());
    // The parent's default action is used only when the button has no OnClick, no OnDown, no
    // drop-down form and no drop-down form class name.
    FEditButton->SetParentDefinedDefaultAction(!FEditButton->OnClick() && !FEditButton->OnDown() &&
                                               !FEditButton->DropDownFormParams()->DropDownForm() &&
                                               FEditButton->DropDownFormParams()->DropDownFormClassName().isEmpty());
}

void TCustomDBImageEh::EditButtonChanged(TObject*)
{
    // Before the window exists nothing is updated, and CreateWnd makes the same updates later.
    if (!HandleAllocated())
        return;
    UpdateEditButtonControl();
    UpdateEditButtonState();
    Invalidate();
}

void TCustomDBImageEh::EditButtonRefComponentChanged(TObject*, TComponent* RefComponent)
{
    Invalidate();
    if (!RefComponent)
        return;
    TEditButtonImagesEh* images = FEditButton->Images();
    // Registering each image list that matches lets Notification clear the slot if the list is
    // removed.
    for (TCustomImageList* list :
         {images->NormalImages(), images->HotImages(), images->PressedImages(), images->DisabledImages()})
        if (list && static_cast<TComponent*>(list) == RefComponent)
            RefComponent->FreeNotification(this);
}

void TCustomDBImageEh::SetDropDownState(bool Value)
{
    FDroppedDown = Value;
    // The button control is held down while the drop-down is open and released when it closes.
    if (FEditButtonControl)
        FEditButtonControl->SetAlwaysDown(Value);
}

// The steps run in order, and each later step runs only if no earlier one set Handled: focus, the
// user's OnButtonDown, the drop-down form, then the default action hook with FromDown true.
void TCustomDBImageEh::EditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)
{
    if (CanFocus() && !Focused())
        SetFocus();
    Handled = false;
    if (Sender != FEditButtonControl || !FEditButtonControl->Enabled())
        return;
    if (OnButtonDown)
        OnButtonDown(this, TopButton, AutoRepeat, Handled);
    if (!Handled)
        ShowImageDropDownForm(Handled);
    if (!Handled && FEditButton->DefaultAction() && DBImageEhDefaultActionHook)
        DBImageEhDefaultActionHook(this, FEditButton, FEditButtonControl, Handled, true);
}

// The steps run in order, each only while unhandled: the button's own Click, OnButtonClick,
// closing an open drop-down unless FNoClickCloseUp is set, then the default action hook with
// FromDown false.
void TCustomDBImageEh::EditButtonClick(TObject* Sender)
{
    if (Sender != FEditButtonControl)
        return;
    bool handled = false;
    FEditButton->Click(this, handled);
    if (!handled && OnButtonClick)
        OnButtonClick(this, handled);
    if (!handled && FDroppedDown && !FNoClickCloseUp)
        CloseUp(false);
    if (!handled && FEditButton->DefaultAction() && DBImageEhDefaultActionHook)
        DBImageEhDefaultActionHook(this, FEditButton, FEditButtonControl, handled, false);
}

void TCustomDBImageEh::EditButtonMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    if (!FEditButtonControl)
        return;
    // A release outside the button's client area clears FNoClickCloseUp.
    if (!PtInRect(FEditButtonControl->ClientRect(), TPoint(X, Y)))
        FNoClickCloseUp = false;
}

void TCustomDBImageEh::CloseUp(bool) { SetDropDownState(false); }

void TCustomDBImageEh::ShowImageDropDownForm(bool& Handled)
{
    ShowEditButtonDropDownForm(this, FDataLink, Field(), Handled,
                               TDropDownFormCallbackProcEh(this, &TCustomDBImageEh::CloseDropDownForm),
                               OnOpenDropDownForm, FEditButtonControl, FEditButton, Variant(Text()));
    // FDroppedDown is set only when the form was shown and the button control is kept down.
    if (Handled && FEditButtonControl->AlwaysDown())
        FDroppedDown = true;
}

void TCustomDBImageEh::CloseDropDownForm(TCustomForm* DropDownForm, bool Accept, TDynVarsEh* DynParams,
                                         TDropDownFormSysParams* SysParams)
{
    // The drop-down state is cleared before the form is closed. !CanModify() is passed as the
    // read-only flag and IgnoreFormValue as the value setter.
    SetDropDownState(false);
    CloseEditButtonDropDownForm(this, FDataLink, DropDownForm, OnCloseDropDownForm,
                                TSetVarValueProcEh(this, &TCustomDBImageEh::IgnoreFormValue), SysParams, DynParams,
                                Accept, !CanModify());
}

// ---------------------------------------------------------------- default action

void DefaultDBImageEditButtonAction(TControl* EditControl, TEditButtonEh* EditButton,
                                    TEditButtonControlEh* EditButtonControl, bool& Handled, bool FromDown)
{
    auto* image = dynamic_cast<TCustomDBImageEh*>(EditControl);
    if (!image || !EditButton)
        return;
    const TEditButtonStyleEh style = EditButton->Style();
    // For drop-down and alt up-down styles, a press shows the button's menu. When there is no menu
    // and no action, the control's popup menu is shown instead. The menu opens below the button,
    // at its right edge when the menu is right-aligned. WM_LBUTTONUP is then sent to the button
    // control and the press is marked handled.
    if ((style == ebsDropDownEh || style == ebsAltUpDownEh) && FromDown) {
        TPopupMenu* menu = EditButton->DropdownMenu();
        if (!menu && !EditButton->Action())
            menu = image->GetPopupMenu();
        if (!menu || !EditButtonControl)
            return;
        TPoint p = EditButtonControl->ClientToScreen(
            TPoint(menu->Alignment == paRight ? EditButtonControl->Width() : 0, EditButtonControl->Height()));
        menu->PopupComponent = image;
        menu->Popup(p.X, p.Y);
        LeftClickPending(EditButtonControl);
        EditButtonControl->Perform(WM_LBUTTONUP, 0, 0);
        Handled = true;
    } else if (style == ebsEllipsisEh && !FromDown) {
        if (!EditPictureHook)
            return;
        TPicture edited;
        edited.Assign(image->Picture()->Graphic());
        if (EditPictureHook(&edited) && image->CanModify() && image->DataLink()->Edit()) {
            image->Picture()->Assign(&edited);
            image->UpdateData(image);
        }
    }
}
