// The data-aware rich edit: the document loaded from and written to its field, the dataset
// kept out of edit state until the user really changes something, and its edit buttons.
#include "components/editors/DBCtrlsEh.h"

#include "components/foundation/DropDownFormEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/db/DB.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/RichEditRtf.h"
#include "platform/winapi/WinUser.h"

DOV_PUBLISHED(TCustomDBRichEditEh) {}

DOV_PUBLISHED(TDBRichEditEh) {}

// Starts as the built-in default action. EditButtonDown and EditButtonClick call it only while it
// is non-null, so assigning nullptr turns off the default button behaviour of every rich edit.
TDefaultEditButtonActionProcEh DefaultDBRichEditButtonActionHook = &DefaultDBRichEditButtonAction;
// While this is null, GetActualDropDownForm yields no form and the ellipsis branch of
// DefaultDBRichEditButtonAction returns without showing anything or setting Handled.
TCustomForm* (*DBRichEditEhEditForm)() = nullptr;

namespace {
// Posted when the buttons change: a button being added tells its collection before it is
// fully made, so the layout waits for the message.
constexpr UINT CM_RICHBUTTONSCHANGED = WM_USER + 150;
}  // namespace

// The check is a case-sensitive prefix test. Any other text, including an empty one, is loaded as
// plain text by LoadRichEditDocument. The "{urtf" form is accepted here and rewritten before it is
// parsed.
bool IsRtfTextEh(const QString& Value)
{
    return Value.startsWith(QLatin1String("{\\rtf")) || Value.startsWith(QLatin1String("{urtf"));
}

TCustomDBRichEditEh::TCustomDBRichEditEh(TComponent* AOwner) : TCustomRichEdit(AOwner) {}

void TCustomDBRichEditEh::AfterConstruction()
{
    TCustomRichEdit::AfterConstruction();
    // Only the window's own read-only state is set here; FReadOnlyProp stays false. EditingChange
    // lifts the lock once the data link is editing and the memo is loaded, or when no field is
    // bound.
    TCustomRichEdit::SetReadOnly(true);   // until editing is allowed
    FDataLink = new TFieldDataLinkEh();
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = TNotifyEvent(this, &TCustomDBRichEditEh::DataChange);
    FDataLink->OnEditingChange = TNotifyEvent(this, &TCustomDBRichEditEh::EditingChange);
    FDataLink->OnUpdateData = TNotifyEvent(this, &TCustomDBRichEditEh::UpdateData);
    FDynProps = Create<TDynVarsEh>(this);
    FButtonsBox = Create<TEditButtonsBoxEh>(this);
    FButtonsBox->SetBounds(0, 0, 0, 0);
    FButtonsBox->SetVisible(false);
    // The box becomes a child window with zero size and hidden. UpdateEditButtons gives it bounds
    // and shows it once buttons exist.
    FButtonsBox->SetParent(this);
    FButtonsBox->SetOnDown(TButtonDownEventEh(this, &TCustomDBRichEditEh::EditButtonDown));
    FButtonsBox->SetOnButtonClick(TNotifyEvent(this, &TCustomDBRichEditEh::EditButtonClick));
    FButtonsBox->SetOnButtonMouseMove(TMouseMoveEvent(this, &TCustomDBRichEditEh::EditButtonMouseMove));
    FButtonsBox->SetOnButtonMouseUp(TMouseEvent(this, &TCustomDBRichEditEh::EditButtonMouseUp));
    FButtonsBox->SetOnCreateEditButtonControl(
        TCreateEditButtonControlEvent(this, &TCustomDBRichEditEh::CreateEditButtonControlEvent));
    FEditButtons = CreateEditButtons();
    // OnChanged only posts CM_RICHBUTTONSCHANGED (see UpdateButtonsChanged). The real layout runs
    // later in Dispatch. Without a window handle nothing is posted; Resize and CMBiDiModeChanged
    // also lay the buttons out.
    FEditButtons->OnChanged = TNotifyEvent(this, &TCustomDBRichEditEh::UpdateButtonsChanged);
    FEditButtons->OnRefComponentChanged = TRefComponentNotifyEventEh([this](TObject*, TComponent* Ref) {
        Invalidate();
        if (Ref)
            Ref->FreeNotification(this);
    });
    FControlLabel = Create<TControlLabelEh>(this);
    // Notification clears FControlLabel when this label is freed elsewhere, so later label calls
    // are skipped instead of touching a freed object.
    FControlLabel->FreeNotification(this);
    FControlLabel->SetFocusControl(this);
    FControlLabelLocation = new TControlLabelLocationEh(this);
}

TCustomDBRichEditEh::~TCustomDBRichEditEh()
{
    delete FDataLink;
    // Notification tests FDataLink before asking for DataSource(), so a removal notice that
    // arrives after this point skips the data-source check.
    FDataLink = nullptr;
    delete FEditButtons;
    FEditButtons = nullptr;
    delete FControlLabel;
    FControlLabel = nullptr;
    delete FControlLabelLocation;
    FControlLabelLocation = nullptr;
}

// ---- properties

QString TCustomDBRichEditEh::DataField() const { return FDataLink->FieldName(); }
void TCustomDBRichEditEh::SetDataField(const QString& Value) { FDataLink->SetFieldName(Value); }
TDataSource* TCustomDBRichEditEh::DataSource() const { return FDataLink->DataSource(); }

void TCustomDBRichEditEh::SetDataSource(TDataSource* Value)
{
    FDataLink->SetDataSource(Value);
    // Registers for a removal notice, so Notification can detach the link when the data source is
    // freed.
    if (Value)
        Value->FreeNotification(this);
}

TField* TCustomDBRichEditEh::Field() const { return FDataLink->Field(); }
void TCustomDBRichEditEh::SetEditButtons(TEditButtonsEh* Value) { FEditButtons->Assign(Value); }
bool TCustomDBRichEditEh::ReadOnly() const { return FReadOnlyProp; }

// The property is stored, passed to the link, and then EditingChange recomputes the window's
// read-only state from it.
void TCustomDBRichEditEh::SetReadOnly(bool Value)
{
    FReadOnlyProp = Value;
    FDataLink->SetReadOnly(Value);
    EditingChange(this);
}

// Turning AutoDisplay on loads a blob field at once. Turning it off keeps whatever is already
// shown.
void TCustomDBRichEditEh::SetAutoDisplay(bool Value)
{
    if (Value == FAutoDisplay)
        return;
    FAutoDisplay = Value;
    if (Value)
        LoadMemo();
}

bool TCustomDBRichEditEh::DataIndepended() { return FDataLink->DataIndepended(); }

// This decides how the field is handled. Only blob fields hold the RTF document and go through
// LoadMemo and RtfText. Other fields use Text or DisplayText. With no field it is false.
bool TCustomDBRichEditEh::IsBlob() const
{
    return dynamic_cast<TBlobField*>(Field()) != nullptr;
}

void TCustomDBRichEditEh::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomRichEdit::Notification(AComponent, Operation);
    // Only removals matter here: a freed data source detaches the link, and a freed label is
    // forgotten.
    if (Operation != opRemove)
        return;
    if (FDataLink && AComponent == DataSource())
        SetDataSource(nullptr);
    if (AComponent == FControlLabel)
        FControlLabel = nullptr;
}

void TCustomDBRichEditEh::Loaded()
{
    TCustomRichEdit::Loaded();
    // LabelLocationChanged skips placement while csLoading is set, so the label is placed once
    // here after loading ends.
    AdjustLabelBounds();
}

void TCustomDBRichEditEh::DefineProperties(TFiler* Filer)
{
    // The fourth argument means RtfText is written only when the window holds text and no field is
    // bound. A bound edit therefore never stores its document with the form.
    TCustomRichEdit::DefineProperties(Filer);
    // The document lives without the window too: one read from a form and never shown is kept.
    Filer->DefineProperty(
        QStringLiteral("RtfText"), [this](TReader* R) { SetRtfText(R->ReadString()); },
        [this](TWriter* W) { W->WriteString(RtfText()); }, Perform(EM_GETTEXTLENGTHEX, 0, 0) > 0 && DataIndepended());
}

// ---- the document and the field

QString TCustomDBRichEditEh::RtfText()
{
    // Each byte of the written RTF becomes one character of the returned string.
    return QString::fromLatin1(RichEditRtf::WriteRtf(Document()));
}

void LoadRichEditDocument(TCustomRichEdit* Edit, const QString& Value)
{
    // Example: "{urtf1 x}" is converted to bytes and rewritten to "{\rtf1 x}". Both prefixes are
    // five characters long, so the replace keeps the rest intact. Resetting the caret and the
    // modified flag makes the freshly loaded text count as unchanged.
    if (IsRtfTextEh(Value)) {
        QByteArray bytes = UnicodeToCP1251(Value);
        if (bytes.startsWith("{urtf"))
            bytes.replace(0, 5, "{\\rtf");
        RichEditRtf::ReadRtf(bytes, Edit->Document());
    } else {
        Edit->SetText(Value);
    }
    Edit->SetSelStart(0);
    Edit->SetModified(false);
}

void TCustomDBRichEditEh::SetDocumentText(const QString& Value) { LoadRichEditDocument(this, Value); }

void TCustomDBRichEditEh::SetRtfText(const QString& Value)
{
    // At design time a bound edit ignores the value, because its document comes from the field.
    if (ComponentState().Contains(csDesigning) && !DataIndepended())
        return;
    if (!DataIndepended() && DataSource() && DataSource()->DataSet())
        DataSource()->DataSet()->Edit();
    SetDocumentText(Value);
    // Skipped while UpdateData is writing the field (FDataPosting). Otherwise the new document is
    // marked modified and posted to the record at once.
    if (FDataPosting)
        return;
    // Runs only when Modified or UpdateRecord leaves by an exception. The link is then reset back
    // to the field's data.
    auto reset = OnFailure([this] { FDataLink->Reset(); });
    FDataLink->Modified();
    FDataLink->UpdateRecord();
}

// A blob is loaded once, until FMemoLoaded is cleared again. On out-of-memory the message replaces
// the text and FMemoLoaded stays false. Editing then remains locked, and Enter or a double-click
// retries the load. EditingChange runs only after a successful load.
void TCustomDBRichEditEh::LoadMemo()
{
    if (FMemoLoaded || !IsBlob())
        return;
    try {
        SetDocumentText(Field()->AsString());
        FMemoLoaded = true;
    } catch (const std::bad_alloc&) {
        TCustomRichEdit::SetText(QStringLiteral("(Out of memory)"));
        return;
    } catch (const EOutOfMemory& E) {
        TCustomRichEdit::SetText(QStringLiteral("(") + E.Message() + QStringLiteral(")"));
        return;
    }
    EditingChange(this);
}

void TCustomDBRichEditEh::DataChange(TObject*)
{
    TField* f = Field();
    // There are four cases. A non-blob field shows its text. A blob reloads when AutoDisplay is on
    // or it is already loaded while editing. A blob not yet loaded shows "(DisplayLabel)" until
    // Enter or a double-click loads it. With no field, a bound edit is cleared (it shows its name
    // at design time), while an unbound one keeps its document.
    if (f && !IsBlob()) {
        // The same text again (our own entry into edit state) keeps the caret where the user types.
        const QString t = FFocused && FDataLink->CanModify() ? f->Text() : f->DisplayText();
        if (t != Text())
            TCustomRichEdit::SetText(t);
        FMemoLoaded = true;
    } else if (f && (FAutoDisplay || (FDataLink->Editing() && FMemoLoaded))) {
        // Our own entry into edit state announces the same value again: the typing stays.
        if (FDataSaveSet && FDataSave == f->AsString())
            return;
        FMemoLoaded = false;
        LoadMemo();
    } else if (f) {
        TCustomRichEdit::SetText(QStringLiteral("(") + f->DisplayLabel() + QStringLiteral(")"));
        FMemoLoaded = false;
    } else if (!DataIndepended()) {
        TCustomRichEdit::SetText(ComponentState().Contains(csDesigning) ? Name() : QString());
        FMemoLoaded = false;
    }
    // Every data change leaves the control unmodified, so the next real edit is what marks the
    // link.
    SetModified(false);
    Invalidate();
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

// An unbound edit simply follows ReadOnly. A bound one is writable only while the dataset is
// editing and the document is fully loaded, so the placeholder text can never be edited into the
// field.
void TCustomDBRichEditEh::EditingChange(TObject*)
{
    if (DataIndepended())
        TCustomRichEdit::SetReadOnly(FReadOnlyProp);
    else
        TCustomRichEdit::SetReadOnly(!(FDataLink->Editing() && FMemoLoaded));
}

// A blob gets the serialized RTF; any other field gets the plain text through its own text
// conversion. FDataPosting is cleared by Finally even when the field throws.
void TCustomDBRichEditEh::UpdateData(TObject*)
{
    if (DataIndepended())
        return;
    TField* f = Field();
    if (!f)
        return;
    FDataPosting = true;
    auto done = Finally([this] { FDataPosting = false; });
    if (IsBlob())
        f->SetAsString(RtfText());
    else
        f->SetText(Text());
}

// When not yet editing, the blob's current value is saved before Edit. The DataChange raised by
// entering edit state then finds the same value and does not reload over the user's typing. The
// saved value is cleared whether Edit returns or throws.
bool TCustomDBRichEditEh::EditCanModify()
{
    if (FDataLink->Editing())
        return true;
    TField* f = Field();
    FDataSave = IsBlob() ? f->AsString() : QString();
    FDataSaveSet = IsBlob();
    auto clear = Finally([this] {
        FDataSave.clear();
        FDataSaveSet = false;
    });
    return FDataLink->Edit();
}

// While FMemoLoaded is false (during LoadMemo's own load), a change does not mark the link
// modified. Every later change does.
void TCustomDBRichEditEh::Change()
{
    if (FMemoLoaded)
        FDataLink->Modified();
    FMemoLoaded = true;
    TCustomRichEdit::Change();
}

// ---- keys, mouse and focus

void TCustomDBRichEditEh::KeyDown(Word& Key, TShiftState Shift)
{
    // Deleting, Shift+Insert and Ctrl+V or Ctrl+X change the text, so they need the dataset in
    // edit state. The key is cancelled if that fails. Before the memo is loaded, KeyPress swallows
    // characters instead.
    if (FMemoLoaded) {
        const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
        const bool edits = Key == VK_DELETE || Key == VK_BACK || (Key == VK_INSERT && shift) ||
                           (ctrl && (Key == 'V' || Key == 'X'));
        if (edits && !EditCanModify())
            Key = 0;
    }
    TCustomRichEdit::KeyDown(Key, Shift);
}

void TCustomDBRichEditEh::KeyPress(QChar& Key)
{
    // Until the blob is loaded, every character is swallowed; Enter also triggers the load.
    if (!FMemoLoaded) {
        if (Key == QChar(13))
            LoadMemo();
        Key = QChar(0);
        TCustomRichEdit::KeyPress(Key);
        return;
    }
    const char16_t c = Key.unicode();
    // Printable characters the field rejects beep and are dropped. Esc resets the link to the
    // field's data. Backspace, Tab, LF, CR, Ctrl+V and Ctrl+X, like printable keys, go through
    // EditCanModify.
    if (c >= 32 && Field() && !Field()->IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar(0);
    } else if (c == 27) {
        FDataLink->Reset();
        Key = QChar(0);
    } else if (c < 32 && c != 8 && c != 9 && c != 10 && c != 13 && c != 22 && c != 24) {
        // other control characters pass unchanged
    } else if (c != 0 && !EditCanModify()) {
        Key = QChar(0);
    }
    TCustomRichEdit::KeyPress(Key);
}

void TCustomDBRichEditEh::DblClick()
{
    // The first double-click on a placeholder only loads the blob; later ones reach the rich edit.
    if (!FMemoLoaded)
        LoadMemo();
    else
        TCustomRichEdit::DblClick();
}

void TCustomDBRichEditEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A click is no change.
    SetChangeEvents(false);
    auto on = Finally([this] { SetChangeEvents(true); });
    TCustomRichEdit::MouseDown(Button, Shift, X, Y);
}

void TCustomDBRichEditEh::SetChangeEvents(bool Value)
{
    // Only the ENM_CHANGE bit is toggled; the other event-mask bits are written back unchanged.
    const DWORD mask = DWORD(Perform(EM_GETEVENTMASK, 0, 0));
    Perform(EM_SETEVENTMASK, 0, Value ? (mask | ENM_CHANGE) : (mask & ~DWORD(ENM_CHANGE)));
}

void TCustomDBRichEditEh::CMEnter(TMessage& M)
{
    FFocused = true;
    // Reset discards pending link edits. The window is unlocked early when the data can be
    // modified, so the first keystroke can reach EditCanModify, which then puts the dataset into
    // edit state.
    FDataLink->Reset();
    if (FDataLink->CanModify() && FMemoLoaded && !FReadOnlyProp)
        TCustomRichEdit::SetReadOnly(false);
    TCustomRichEdit::CMEnter(M);
}

void TCustomDBRichEditEh::CMExit(TMessage& M)
{
    {
        // If posting throws, the focus goes back to the edit. Because the exception still
        // propagates, FFocused stays true and the base CMExit is not reached.
        auto back = OnFailure([this] {
            if (CanFocus())
                SetFocus();
        });
        FDataLink->UpdateRecord();
    }
    FFocused = false;
    EditingChange(this);
    TCustomRichEdit::CMExit(M);
}

void TCustomDBRichEditEh::WMCut(TMessage& M)
{
    // When the dataset cannot enter edit state, cut, paste and clear are dropped silently.
    if (EditCanModify())
        TCustomRichEdit::WMCut(M);
}

void TCustomDBRichEditEh::WMPaste(TMessage& M)
{
    if (EditCanModify())
        TCustomRichEdit::WMPaste(M);
}

void TCustomDBRichEditEh::WMClear(TMessage& M)
{
    if (EditCanModify())
        TCustomRichEdit::WMClear(M);
}

void TCustomDBRichEditEh::EMSetCharFormat(TMessage& M)
{
    // Formatting changes outside window creation put the dataset into edit state. The format is
    // applied whatever EditCanModify returns.
    if (FCreatingWnd == 0)
        EditCanModify();
    TCustomRichEdit::EMSetCharFormat(M);
}

void TCustomDBRichEditEh::EMSetParaFormat(TMessage& M)
{
    if (FCreatingWnd == 0)
        EditCanModify();
    TCustomRichEdit::EMSetParaFormat(M);
}

void TCustomDBRichEditEh::Dispatch(TMessage& M)
{
    // This is the deferred button layout posted by UpdateButtonsChanged. A closed drop-down form
    // releases every pressed button.
    if (M.Msg == CM_RICHBUTTONSCHANGED) {
        UpdateEditButtons();
        return;
    }
    if (M.Msg == WM_DROPDOWNFORMCLOSED_EH) {
        FDroppedDown = false;
        for (int i = 0; i < FButtonsBox->ButtonsCount(); ++i)
            if (TEditButtonControlEh* c = FButtonsBox->BtnCtlLine(i).EditButtonControl)
                c->SetAlwaysDown(false);
        return;
    }
    TCustomRichEdit::Dispatch(M);
}

// ---- the control label

QString TCustomDBRichEditEh::GetControlLabelCaption()
{
    // The field's display name is preferred; without a field the component name is used.
    if (TField* f = Field())
        return f->DisplayName();
    return Name();
}

int TCustomDBRichEditEh::GetControlTextBaseLine()
{
    // Example: with a text height of 13 and a border of 1, the baseline is 13 + 2 + 1 = 16.
    return MeasureCanvasEh(Font())->TextHeight(QStringLiteral("Wg")) + 2 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomDBRichEditEh::AdjustLabelBounds()
{
    if (!FControlLabel || !FControlLabelLocation)
        return;
    TPoint p;
    // The position is computed for the label's current size, so the label is placed without being
    // resized.
    FControlLabelLocation->CalcLabelPosForControl(FControlLabel->Width(), FControlLabel->Height(), p);
    FControlLabel->SetBounds(p.X, p.Y, FControlLabel->Width(), FControlLabel->Height());
}

void TCustomDBRichEditEh::LabelLocationChanged()
{
    if (!ComponentState().Contains(csLoading))
        AdjustLabelBounds();
}

void TCustomDBRichEditEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TCustomRichEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    AdjustLabelBounds();
}

void TCustomDBRichEditEh::SetParent(TWinControl* AParent)
{
    TCustomRichEdit::SetParent(AParent);
    if (FControlLabel) {
        FControlLabel->UpdateParent();
        FControlLabel->UpdateVisibility();
        FControlLabel->UpdateCaption();
    }
}

void TCustomDBRichEditEh::SetName(const QString& NewName)
{
    TCustomRichEdit::SetName(NewName);
    // A label that shows the name (no field, no caption of its own) must not keep the old one;
    // a caption of another size places the label again by itself.
    if (FControlLabel)
        FControlLabel->UpdateCaption();
}

void TCustomDBRichEditEh::CMVisibleChanged(TMessage& M)
{
    TCustomRichEdit::CMVisibleChanged(M);
    if (FControlLabel)
        FControlLabel->UpdateVisibility();
}

void TCustomDBRichEditEh::CMEnabledChanged(TMessage& M)
{
    TCustomRichEdit::CMEnabledChanged(M);
    UpdateEditButtonsState();
}

void TCustomDBRichEditEh::CMBiDiModeChanged(TMessage& M)
{
    TCustomRichEdit::CMBiDiModeChanged(M);
    if (FControlLabel)
        FControlLabel->SetBiDiMode(BiDiMode());
    // The row of buttons is mirrored with the edit.
    if (FButtonsBox)
        FButtonsBox->SetBiDiMode(BiDiMode());
    UpdateEditButtons();
}

// ---- edit buttons

TEditButtonsEh* TCustomDBRichEditEh::CreateEditButtons()
{
    return Create<TEditButtonsEh>(this, TVisibleEditButtonEh::StaticClassInfo());
}

TEditButtonControlEh* TCustomDBRichEditEh::CreateEditButtonControl()
{
    auto* control = Create<TEditButtonControlEh>(this);
    control->SetBounds(0, 0, 10, 17);
    control->SetVisible(true);
    return control;
}

void TCustomDBRichEditEh::CreateEditButtonControlEvent(TEditButtonControlEh*& EditButtonControl)
{
    EditButtonControl = CreateEditButtonControl();
}

void TCustomDBRichEditEh::UpdateButtonsChanged(TObject*)
{
    if (HandleAllocated())
        PostMessage(Handle(), CM_RICHBUTTONSCHANGED, 0, 0);
}

void TCustomDBRichEditEh::Resize()
{
    TCustomRichEdit::Resize();
    UpdateEditButtons();
}

TRect TCustomDBRichEditEh::GetButtonsBoxRect()
{
    // Example: a client rect of 0..200 and 17 pixels of buttons give 183..200, or 0..17
    // right-to-left. A single border then trims one pixel at the top and bottom and shifts the box
    // one pixel, to 182..199 or 1..18.
    TRect r = ClientRect();
    const int w = FButtonsBox->ButtonsWidth();
    if (UseRightToLeftAlignment())
        r.Right = r.Left + w;
    else
        r.Left = r.Right - w;
    if (BorderStyle() == bsSingle) {
        r.Top += 1;
        r.Bottom -= 1;
        if (UseRightToLeftAlignment())
            r.Left += 1, r.Right += 1;
        else
            r.Left -= 1, r.Right -= 1;
    }
    return r;
}

TRect TCustomDBRichEditEh::GetEditRect()
{
    TRect r = ClientRect();
    // Hidden buttons take no room from the text area.
    const int w = FButtonsBox && FButtonsBox->Visible() ? FButtonsBox->ButtonsWidth() : 0;
    if (UseRightToLeftAlignment())
        r.Left += w;
    else
        r.Right -= w;
    return r;
}

void TCustomDBRichEditEh::UpdateEditButtons()
{
    if (!FButtonsBox || !FEditButtons)
        return;
    // EndLayout is guaranteed by Finally even if filling the lines throws. Each line gets the
    // button of the same index.
    FButtonsBox->BeginLayout();
    {
        auto end = Finally([&] { FButtonsBox->EndLayout(); });
        FButtonsBox->SetButtonsCount(FEditButtons->Count());
        FButtonsBox->SetMaxButtonHeight(GetButtonsBoxRect().Height());
        for (int i = 0; i < FEditButtons->Count(); ++i)
            FButtonsBox->BtnCtlLine(i).EditButton = FEditButtons->Items(i);
    }
    // A zero width means there is nothing to show. Otherwise the box is placed and the rich edit's
    // formatting rect is narrowed by GetEditRect, so text does not run under the buttons.
    if (FButtonsBox->ButtonsWidth() <= 0) {
        FButtonsBox->SetVisible(false);
    } else {
        const TRect r = GetButtonsBoxRect();
        FButtonsBox->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        FButtonsBox->SetVisible(true);
    }
    UpdateEditButtonsState();
    TRect er = GetEditRect();
    Perform(EM_SETRECTNP, 0, LPARAM(&er));
    Perform(WM_USER + 49, 0, 0);
    Invalidate();
}

void TCustomDBRichEditEh::UpdateEditButtonsState()
{
    FButtonsBox->SetEnabled(Enabled());
    FButtonsBox->SetBorderActive(true);
    FButtonsBox->UpdateEditButtonControlsState();
    // The first button with nothing of its own to do takes the default action.
    bool given = false;
    for (int i = 0; i < FEditButtons->Count(); ++i) {
        TEditButtonEh* b = FEditButtons->Items(i);
        TDropDownFormCallParamsEh* p = b->DropDownFormParams();
        // Example: with buttons A (OnClick set), B and C (nothing set), only B gets the
        // parent-defined default action. C does not, because one button has already taken it.
        const bool free = !(b->OnClick() || b->OnDown() || (p && (p->DropDownForm() || !p->DropDownFormClassName().isEmpty())));
        b->SetParentDefinedDefaultAction(free && !given);
        given = given || free;
    }
}

int TCustomDBRichEditEh::LineOfButtonControl(TObject* ButtonControl) const
{
    return FButtonsBox->LineOfControl(ButtonControl);
}

void TCustomDBRichEditEh::EditButtonDown(TObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)
{
    // The edit takes focus first. The button is found through the line of the control that was
    // pressed. PressEditButtonEh gets three steps: the button's OnDown, its drop-down form, and
    // the hook with FromDown true.
    if (CanFocus() && !Focused())
        SetFocus();
    Handled = false;
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const int line = LineOfButtonControl(Sender);
    if (!control || line < 0)
        return;
    TEditButtonEh* button = FButtonsBox->BtnCtlLine(line).EditButton;
    if (!button)
        return;
    PressEditButtonEh(
        button, control, Handled,
        [&](bool& handled) {
            if (button->OnDown())
                button->OnDown()(button, TopButton, AutoRepeat, handled);
        },
        [&](bool& handled) { ShowButtonDropDownForm(button, control, handled); },
        [&](bool& handled) {
            if (DefaultDBRichEditButtonActionHook)
                DefaultDBRichEditButtonActionHook(this, button, control, handled, true);
        });
}

void TCustomDBRichEditEh::EditButtonClick(TObject* Sender)
{
    auto* control = dynamic_cast<TEditButtonControlEh*>(Sender);
    const int line = LineOfButtonControl(Sender);
    TEditButtonEh* button = line >= 0 ? FButtonsBox->BtnCtlLine(line).EditButton : nullptr;
    bool handled = false;
    if (button)
        button->Click(this, handled);
    if (!handled) {
        if (FDroppedDown && !FNoClickCloseUp && line == 0)
            CloseUp(false);
        else if (button && button->DefaultAction() && DefaultDBRichEditButtonActionHook)
            DefaultDBRichEditButtonActionHook(this, button, control, handled, false);
    }
    FNoClickCloseUp = false;
}

void TCustomDBRichEditEh::EditButtonMouseMove(TObject*, TShiftState, int, int) {}

void TCustomDBRichEditEh::EditButtonMouseUp(TObject* Sender, TMouseButton, TShiftState, int X, int Y)
{
    // A button released outside its control clears the flag that would keep the next click from
    // closing the drop-down.
    if (ButtonReleasedOutside(Sender, X, Y))
        FNoClickCloseUp = false;
}

void TCustomDBRichEditEh::CloseUp(bool)
{
    FDroppedDown = false;
    if (FButtonsBox->ButtonsCount() > 0)
        if (TEditButtonControlEh* c = FButtonsBox->BtnCtlLine(0).EditButtonControl)
            c->SetAlwaysDown(false);
}

bool TCustomDBRichEditEh::DataReadOnlyForForms() const { return FDataLink->ReadOnlyForForms(FReadOnlyProp); }

// This can only add read-only: a caller's true is never cleared.
void TCustomDBRichEditEh::CheckDataIsReadOnly(TObject*, bool& ReadOnly) { ReadOnly = ReadOnly || DataReadOnlyForForms(); }

// Drop-down forms exchange the document as RTF text. Setting it goes through SetRtfText, which
// posts the value to a bound field.
void TCustomDBRichEditEh::SetVarValue(const Variant& Value) { SetRtfText(SafeVarToStr(Value)); }
void TCustomDBRichEditEh::GetVarValue(Variant& Value) { Value = Variant(RtfText()); }

void TCustomDBRichEditEh::CloseDropDownFormProc(TControl*, TEditButtonEh* Button, bool Accept, TCustomForm* DropDownForm,
                                                TDynVarsEh* DynParams)
{
    for (int i = 0; i < FButtonsBox->ButtonsCount(); ++i)
        if (TEditButtonControlEh* c = FButtonsBox->BtnCtlLine(i).EditButtonControl)
            c->SetAlwaysDown(false);
    FDroppedDown = false;
    if (OnCloseDropDownForm)
        OnCloseDropDownForm(this, Button, Accept, DropDownForm, DynParams);
}

void TCustomDBRichEditEh::GetActualDropDownForm(TCustomForm*& Form, bool& FreeFormOnClose)
{
    // FreeFormOnClose is set to false only when a form was found; otherwise it keeps the caller's
    // value.
    Form = DBRichEditEhEditForm ? DBRichEditEhEditForm() : nullptr;
    if (Form)
        FreeFormOnClose = false;
}

namespace {
// Fills a button's drop-down parameters for the rich edit and runs them.
void RunRichEditDropDown(TCustomDBRichEditEh* Edit, TEditButtonEh* Button, TEditButtonControlEh* Control, bool& Handled,
                         const TEditControlShowDropDownFormEventEh& Open, const TGetDropDownFormEventEh& ActualForm,
                         const TEditControlCloseDropDownFormEventEh& Close, const TSetVarValueProcEh& Set,
                         const TGetVarValueProcEh& Get)
{
    TDropDownFormCallParamsEh* p = Button->DropDownFormParams();
    // Without parameters, Handled is left as it was and no form is shown.
    if (!p)
        return;
    p->SetEditButton(Button);
    p->SetEditButtonControl(Control);
    p->SetEditControl(Edit);
    p->SetOnOpenDropDownFormProc(Open);
    p->SetOnCloseDropDownFormProc(Close);
    p->SetDataLink(Edit->DataLink());
    p->SetField(Edit->Field());
    p->SetOnSetVarValueProc(Set);
    p->SetOnGetVarValueProc(Get);
    p->SetOnGetActualDropDownFormProc(ActualForm);
    p->OnCheckDataIsReadOnly = TCheckDataIsReadOnlyEventEh(Edit, &TCustomDBRichEditEh::CheckDataIsReadOnly);
    p->ShowDropDownForm(Handled);
}
}  // namespace

void TCustomDBRichEditEh::ShowButtonDropDownForm(TEditButtonEh* Button, TEditButtonControlEh* ButtonControl, bool& Handled)
{
    // Unlike the default action, this passes an empty actual-form getter, so DBRichEditEhEditForm
    // is not consulted here. The edit counts as dropped down only when a form handled the press.
    RunRichEditDropDown(this, Button, ButtonControl, Handled, OnOpenDropDownForm, TGetDropDownFormEventEh(),
                        TEditControlCloseDropDownFormEventEh(this, &TCustomDBRichEditEh::CloseDropDownFormProc),
                        TSetVarValueProcEh(this, &TCustomDBRichEditEh::SetVarValue),
                        TGetVarValueProcEh(this, &TCustomDBRichEditEh::GetVarValue));
    if (Handled) {
        FDroppedDown = true;
        FDroppedDownButtonControl = ButtonControl;
    }
}

void DefaultDBRichEditButtonAction(TWinControl* EditControl, TEditButtonEh* Button, TEditButtonControlEh* ButtonControl,
                                   bool& Handled, bool FromDown)
{
    auto* edit = dynamic_cast<TCustomDBRichEditEh*>(EditControl);
    if (!edit || !Button)
        return;
    const TEditButtonStyleEh style = Button->Style();
    // The drop-down styles act on the press. The ellipsis opens the modal edit form on the click.
    // It passes the document as one unnamed variable and, on OK when writable, reads the first
    // variable back. An array value becomes empty text. The parameters are detached by Finally
    // before they are freed. Handled is set even when the form is cancelled.
    if ((style == ebsDropDownEh || style == ebsAltUpDownEh) && FromDown) {
        RunRichEditDropDown(edit, Button, ButtonControl, Handled, edit->OnOpenDropDownForm,
                            TGetDropDownFormEventEh(edit, &TCustomDBRichEditEh::GetActualDropDownForm),
                            TEditControlCloseDropDownFormEventEh(edit, &TCustomDBRichEditEh::CloseDropDownFormProc),
                            TSetVarValueProcEh(edit, &TCustomDBRichEditEh::SetVarValue),
                            TGetVarValueProcEh(edit, &TCustomDBRichEditEh::GetVarValue));
    } else if (style == ebsEllipsisEh && !FromDown) {
        TCustomForm* form = DBRichEditEhEditForm ? DBRichEditEhEditForm() : nullptr;
        auto* interact = dynamic_cast<IDynParamsInteractableEh*>(form);
        if (!interact)
            return;
        const bool readOnly = edit->DataReadOnlyForForms();
        if (auto* dd = dynamic_cast<IDropDownFormEh*>(form))
            dd->SetReadOnly(readOnly);
        auto params = CreateUnique<TDynVarsEh>(edit);
        params->CreateDynVar(QString(), Variant(edit->RtfText()));
        interact->SetDynParams(params.get());
        auto detach = Finally([&] { interact->SetDynParams(nullptr); });
        if (form->ShowModal() == mrOk && !readOnly) {
            TDynVarsEh* back = params.get();
            interact->GetDynParams(back);
            const Variant v = back && back->Count() > 0 ? back->GetItem(0)->Value() : Variant();
            edit->SetRtfText(v.IsArray() ? QString() : SafeVarToStr(v));
        }
        Handled = true;
    }
}
