// The field link of the edit controls, the edit image, the empty-data text and the
// value-to-text helpers.
#include "components/editors/DBCtrlsEh.h"

#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>

// ============================================================================================
// TFieldDataLinkEh
// ============================================================================================

TFieldDataLinkEh::TFieldDataLinkEh()
{
    // Marks the link as serving a visible control; it is set in the constructor, before any source
    // or field is bound.
    SetVisualControl(true);
}

// Setting the same source again is a no-op, so the link is not rebound. The independence check
// runs after the base link switches, because it reads the new source.
void TFieldDataLinkEh::SetDataSource(TDataSource* Value)
{
    if (Value == TDataLink::DataSource())
        return;
    TDataLink::SetDataSource(Value);
    UpdateDataIndepended();
}

// The fields are resolved under the new name before independence is checked. An empty name with no
// source turns the link data-independent.
void TFieldDataLinkEh::SetFieldName(const QString& Value)
{
    if (FFieldName == Value)
        return;
    FFieldName = Value;
    UpdateField();
    UpdateDataIndepended();
}

// Only the way the name is resolved changes here. Independence depends on the source and the name
// alone, so it is not rechecked.
void TFieldDataLinkEh::SetMultiFields(bool Value)
{
    if (FMultiFields == Value)
        return;
    FMultiFields = Value;
    UpdateField();
}

// A data-independent link counts as active with no dataset at all. A bound link also needs a
// resolved field, so an active dataset lacking the named field is inactive.
bool TFieldDataLinkEh::GetActive() const
{
    return FDataIndepended || (TDataLink::Active() && GetField());
}

bool TFieldDataLinkEh::GetDataSetActive() const
{
    TDataSource* ds = TDataLink::DataSource();
    return ds && ds->DataSet() && ds->DataSet()->Active();
}

// A resolved field decides for itself. Without one, only data-independent mode allows changes.
bool TFieldDataLinkEh::CanModify() const
{
    if (TField* f = GetField())
        return f->CanModify();
    return FDataIndepended;
}

// An index outside the resolved list gives null rather than raising. For example, index 2 of a
// two-field list returns null.
TField* TFieldDataLinkEh::GetFieldsField(int Index) const
{
    if (Index < 0 || Index >= int(FFields.size()))
        return nullptr;
    return FFields[size_t(Index)];
}

// Both conditions are needed. A field name with no source, or a source with no field name, is
// still treated as bound.
bool TFieldDataLinkEh::IsDataIndepended() const
{
    return !TDataLink::DataSource() && FFieldName.isEmpty();
}

// Switching modes drops the held value, so nothing typed before carries into the other mode.
// LayoutChanged then resolves fields again. Entering independent mode also sends a record change,
// so the control shows the null.
void TFieldDataLinkEh::UpdateDataIndepended()
{
    const bool value = IsDataIndepended();
    if (value == FDataIndepended)
        return;
    FDataIndepended = value;
    DataIndependentValue = Variant::Null();
    LayoutChanged();
    if (FDataIndepended)
        RecordChanged(nullptr);
}

// In independent mode the link starts editing itself: only when not already editing and not
// read-only, and it clears Modified. Bound, it asks the dataset only when the field can be
// modified. The result is FEditing as it stands after the call.
bool TFieldDataLinkEh::Edit()
{
    if (FDataIndepended) {
        if (!FEditing && !ReadOnly()) {
            FEditing = true;
            FModified = false;
            if (OnEditingChange)
                OnEditingChange(this);
        }
    } else if (CanModify()) {
        TDataLink::Edit();
    }
    return FEditing;
}

// Independent mode keeps the text as the value and announces it like a record change. A bound link
// with no resolved field ignores the text.
void TFieldDataLinkEh::SetText(const QString& Text)
{
    if (FDataIndepended) {
        DataIndependentValue = Variant(Text);
        RecordChanged(nullptr);
        return;
    }
    TField* f = GetField();
    if (!f)
        return;
    // A memo takes the text as it stands: its text-setting handler is for one-line input.
    if (dynamic_cast<TMemoField*>(f) || dynamic_cast<TWideMemoField*>(f))
        f->SetAsString(Text);
    else
        f->SetText(Text);
}

// With several fields, null clears every one of them. Any other value is read as an array: element
// i goes to field i, so two fields take elements 0 and 1.
void TFieldDataLinkEh::SetValue(const Variant& Value)
{
    if (FDataIndepended) {
        DataIndependentValue = Value;
        RecordChanged(nullptr);
        return;
    }
    if (FFields.size() > 1) {
        if (VarEqualsEh(Value, Variant::Null())) {
            for (TField* f : FFields)
                f->SetValue(Variant::Null());
        } else {
            for (size_t i = 0; i < FFields.size(); ++i)
                FFields[i]->SetValue(Value.GetElement(int(i)));
        }
    } else if (TField* f = GetField()) {
        f->SetValue(Value);
    }
}

void TFieldDataLinkEh::UpdateField()
{
    // Emptied first: when resolving raises, the link holds no field rather than fields that
    // may be gone or that no longer match the name.
    FFields.clear();
    // Resolved into a local list and moved in only after every lookup has succeeded.
    TFieldsArrEh list;
    if (TDataLink::Active() && !FFieldName.isEmpty()) {
        TDataSet* ds = DataSet();
        if (FMultiFields) {
            // With a control, the names are resolved against it; without one, the dataset splits
            // the name list itself.
            if (FControl)
                AddFieldsByNames(&list, ds, FControl, FFieldName);
            else
                ds->GetFieldList(list, FFieldName);
        } else if (FControl) {
            // With a control the missing-field error names that control. Without one, FieldByName
            // raises its own error.
            TField* f = ds->FindField(FFieldName);
            if (!f)
                DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldNotFound), {FFieldName}, FControl);
            list.push_back(f);
        } else {
            list.push_back(ds->FieldByName(FFieldName));
        }
    }
    FFields = std::move(list);
    // The new fields change what can be edited and what is shown, so both notifications follow the
    // move.
    EditingChanged();
    RecordChanged(nullptr);
    // Right to left an edit mirrors the alignment of some fields and not of others: a window
    // made for the field before is made again for this one.
    auto* edit = dynamic_cast<TCustomDBEditEh*>(FControl);
    if (edit && edit->HandleAllocated() && edit->IsRightToLeft() && !edit->ComponentState().Contains(csDestroying)
        && edit->WindowAlignmentOutdated())
        edit->Perform(CM_RECREATEWND, 0, 0);
}

// With no dataset, any held field counts as freed. Otherwise a held field is freed when the
// dataset's live list no longer contains it; the list is scanned once per held field.
bool TFieldDataLinkEh::HoldsFreedField() const
{
    TDataSet* ds = DataSet();
    if (!ds)
        return !FFields.empty();
    const auto& live = ds->Fields()->List();
    return std::any_of(FFields.begin(), FFields.end(), [&](TField* f) {
        return std::find(live.begin(), live.end(), f) == live.end();
    });
}

void TFieldDataLinkEh::DataEvent(TDataEvent Event, NativeInt Info)
{
    // A bound field freed under the link goes before anything reads it: inside the field's
    // destructor an open table tells of its data again before it tells of its fields. Nothing
    // is resolved or raised for it here.
    const bool freed = HoldsFreedField();
    if (freed)
        FFields.clear();
    // Runs after the freed fields are dropped, so the base handling never reaches a dangling
    // field.
    TDataLink::DataEvent(Event, Info);
    if (Event == deDisabledStateChange) {
        // Info is set while the dataset's controls are disabled: fields may be rebuilt then.
        if (Info == 0)
            UpdateField();
        else
            FFields.clear();
    } else if (freed) {
        EditingChanged();
        RecordChanged(nullptr);
    }
}

void TFieldDataLinkEh::ActiveChanged()
{
    // Fields are resolved before OnActiveChange, so its handler sees those of the new dataset
    // state.
    UpdateField();
    if (OnActiveChange)
        OnActiveChange(this);
}

void TFieldDataLinkEh::EditingChanged()
{
    // Editing needs both the dataset in an editing state and a modifiable field, or independence.
    // Every change clears Modified.
    const bool value = TDataLink::Editing() && CanModify();
    if (value == FEditing)
        return;
    FEditing = value;
    FModified = false;
    if (OnEditingChange)
        OnEditingChange(this);
}

void TFieldDataLinkEh::FocusControl(TField** Field)
{
    // Only a field this link holds is handled. Clearing the caller's field pointer reports the
    // focus as taken; if the control cannot take focus, the pointer is left set.
    if (!Field || !*Field || std::find(FFields.begin(), FFields.end(), *Field) == FFields.end())
        return;
    auto* control = dynamic_cast<TWinControl*>(FControl);
    if (control && control->CanFocus()) {
        *Field = nullptr;
        control->SetFocus();
    }
}

void TFieldDataLinkEh::LayoutChanged()
{
    // Field objects may have been replaced, so the link resolves them by name again.
    UpdateField();
}

void TFieldDataLinkEh::HandleRecordChanged(TField* Field)
{
    // A null field means the whole record changed. A change to a field this link does not hold is
    // ignored. Modified is cleared after OnDataChange.
    if (Field && std::find(FFields.begin(), FFields.end(), Field) == FFields.end())
        return;
    if (OnDataChange)
        OnDataChange(this);
    FModified = false;
}

void TFieldDataLinkEh::UpdateData()
{
    // In independent mode the handler runs only for a modified value, and editing ends here. A
    // bound link also needs a resolved field. Either way Modified is cleared.
    if (FDataIndepended) {
        if (FModified && OnUpdateData)
            OnUpdateData(this);
        FEditing = false;
    } else if (FModified && GetField() && OnUpdateData) {
        OnUpdateData(this);
    }
    FModified = false;
}

// ============================================================================================
// TEditImageEh
// ============================================================================================

TEditImageEh::TEditImageEh(TWinControl* EditControl) : FEditControl(EditControl) {}

TEditImageEh::~TEditImageEh() = default;

TPersistent* TEditImageEh::GetOwner() const
{
    return FEditControl;
}

void TEditImageEh::SizeChanged()
{
    // Passes itself as the message parameter so the control knows which image changed size and can
    // lay out again.
    if (FEditControl)
        FEditControl->Perform(CM_EDITIMAGECHANGEDEH, reinterpret_cast<WPARAM>(this), 0);
}

// An index change alters only what is drawn, not the size, so a repaint is enough.
void TEditImageEh::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    if (FEditControl)
        FEditControl->Invalidate();
}

// Free notification lets the owning control learn when the image list is destroyed.
void TEditImageEh::SetImages(TCustomImageList* Value)
{
    if (FImages == Value)
        return;
    FImages = Value;
    if (FImages && FEditControl)
        FImages->FreeNotification(FEditControl);
    SizeChanged();
}

void TEditImageEh::SetUseImageHeight(bool Value)
{
    if (FUseImageHeight == Value)
        return;
    FUseImageHeight = Value;
    SizeChanged();
}

void TEditImageEh::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    SizeChanged();
}

void TEditImageEh::SetWidth(int Value)
{
    if (FWidth == Value)
        return;
    FWidth = Value;
    SizeChanged();
}

// Copies through the setters, so each one fires its notification only when its value differs.
void TEditImageEh::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TEditImageEh*>(Source)) {
        SetImages(src->Images());
        SetImageIndex(src->ImageIndex());
        SetVisible(src->Visible());
        SetWidth(src->Width());
        return;
    }
    TPersistent::Assign(Source);
}

// ============================================================================================
// TControlEmptyDataInfoEh
// ============================================================================================

// Goes with the edit's form: the font only once it is the hint's own, the alignment only
// once it was set on the hint.
DOV_PUBLISHED(TControlEmptyDataInfoEh)
{
    using C = TControlEmptyDataInfoEh;
    P.Prop("Alignment", &C::Alignment, &C::SetAlignment).Stored(&C::AlignmentIsStored);
    P.Prop("AlignmentIsStored", &C::AlignmentIsStored, &C::SetAlignmentIsStored).Default(false);
    P.Prop("Font", &C::Font, &C::SetFont).Stored(&C::IsFontStored);
    P.Prop("ParentFont", &C::ParentFont, &C::SetParentFont).NoDefault().Stored(&C::IsFontStored);
    P.Prop("Text", &C::Text, &C::SetText);
}

TControlEmptyDataInfoEh::TControlEmptyDataInfoEh(IEmptyDataInfoHostEh* Control)
    : FControl(Control), FFont(Create<TFont>())
{
    if (TWinControl* c = FControl->EmptyDataInfoControl())
        FFont->Assign(c->Font());
    FFont->SetColor(clSilver);
    FFont->SetStyle(FFont->GetStyle() << fsItalic);
    FStartFont = TEmptyDataOwnFontEh::Of(FFont);
    FFont->OnChange = TNotifyEvent(this, &TControlEmptyDataInfoEh::FontChanged);
    // Taken from the control at creation. The alignment counts as the hint's own only after
    // AlignmentIsStored is set.
    FAlignment = FControl->EmptyDataInfoAlignment();
}

TControlEmptyDataInfoEh::~TControlEmptyDataInfoEh()
{
    delete FFont;
}

void TControlEmptyDataInfoEh::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TControlEmptyDataInfoEh*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning to itself is skipped. Otherwise SetFont would copy the font onto itself and clear
    // ParentFont on the way.
    if (src == this)
        return;
    SetText(src->FText);
    // The colour, style and pitch are the text's own even while it follows the edit's font.
    SetFont(src->FFont);
    // Must follow SetFont: copying the font fires FontChanged, which clears ParentFont, and this
    // line puts the source's setting back.
    SetParentFont(src->FParentFont);
    // A source following the control's alignment makes this one follow it too, rather than copying
    // the source's value.
    if (src->FAlignmentIsStored)
        SetAlignment(src->FAlignment);
    else
        SetAlignmentIsStored(false);
}

TPersistent* TControlEmptyDataInfoEh::GetOwner() const
{
    return FControl->EmptyDataInfoControl();
}

void TControlEmptyDataInfoEh::Repaint()
{
    if (TWinControl* c = FControl->EmptyDataInfoControl())
        c->Invalidate();
}

void TControlEmptyDataInfoEh::FontChanged(TObject*)
{
    // Any change made to the font directly makes it the hint's own, no longer following the edit.
    FParentFont = false;
    Repaint();
}

void TControlEmptyDataInfoEh::SetText(const QString& Value)
{
    if (FText == Value)
        return;
    FText = Value;
    Repaint();
}

void TControlEmptyDataInfoEh::SetFont(TFont* Value)
{
    FFont->Assign(Value);
}

void TControlEmptyDataInfoEh::SetParentFont(bool Value)
{
    if (FParentFont == Value)
        return;
    FParentFont = Value;
    // Turning it on copies the control's size, name and charset right away.
    RefreshDefaultFont();
    Repaint();
}

TAlignment TControlEmptyDataInfoEh::Alignment() const
{
    return FAlignmentIsStored ? FAlignment : FControl->EmptyDataInfoAlignment();
}

void TControlEmptyDataInfoEh::SetAlignment(TAlignment Value)
{
    // Marking it stored first sets FAlignment to the control's current alignment, so the
    // comparison below is against that value.
    SetAlignmentIsStored(true);
    if (FAlignment == Value)
        return;
    FAlignment = Value;
    Repaint();
}

void TControlEmptyDataInfoEh::SetAlignmentIsStored(bool Value)
{
    if (FAlignmentIsStored == Value)
        return;
    FAlignmentIsStored = Value;
    // Starts from the control's alignment, so the visible alignment does not jump when it becomes
    // stored.
    if (Value)
        FAlignment = FControl->EmptyDataInfoAlignment();
    Repaint();
}

void TControlEmptyDataInfoEh::RefreshDefaultFont()
{
    if (!FParentFont)
        return;
    TWinControl* c = FControl->EmptyDataInfoControl();
    if (!c)
        return;
    // The handler is detached while the control's size, name and charset are copied, or
    // FontChanged would clear ParentFont. The Finally reattaches it even if a setter raises.
    const TNotifyEvent handler = FFont->OnChange;
    FFont->OnChange = nullptr;
    auto reattach = Finally([&] { FFont->OnChange = handler; });
    FFont->SetSize(c->Font()->GetSize());
    FFont->SetName(c->Font()->GetName());
    FFont->SetCharset(c->Font()->GetCharset());
}

bool TControlEmptyDataInfoEh::Showing()
{
    // Shown only with hint text, while the control lacks focus and its host reports empty.
    if (FText.isEmpty())
        return false;
    TWinControl* c = FControl->EmptyDataInfoControl();
    return !(c && c->Focused()) && FControl->IsEmpty();
}

void TControlEmptyDataInfoEh::PaintEmptyDataInfo()
{
    TCanvas* canvas = FControl->EmptyDataInfoCanvas();
    TWinControl* c = FControl->EmptyDataInfoControl();
    if (!canvas)
        return;
    canvas->SetFont(FFont);
    const TRect r = FControl->GetEditRect();
    const TPoint margins = FControl->EditTextMargins();
    TAlignment alignment = Alignment();
    // Right to left mirrors left and right; centred text stays centred.
    if (c && c->UseRightToLeftAlignment()) {
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    // Right: x = r.Right - width - margin; centre: (r.Right - width) / 2. With r.Right 200, text
    // width 60 and margin 2, right gives 138 and centre gives 70.
    const int textWidth = canvas->TextWidth(FText);
    int x = margins.X;
    if (alignment == taRightJustify)
        x = r.Right - textWidth - margins.X;
    else if (alignment == taCenter)
        x = (r.Right - textWidth) / 2;
    // The background uses the control's colour so the hint blends into the empty edit.
    if (c)
        canvas->Brush()->SetColor(c->Color());
    canvas->TextRect(r, x, margins.Y, FText);
}

// ============================================================================================
// Value-to-text helpers
// ============================================================================================

QString SafeVarToStr(const Variant& Value)
{
    // Arrays give empty text, as does any conversion that raises; the function never propagates a
    // conversion error.
    if (Value.IsArray())
        return QString();
    try {
        return VarToStr(Value);
    } catch (const std::exception&) {
        return QString();
    }
}

bool TryTextToFloatEh(const QString& Text, double& Value)
{
    const QChar decimal = FormatSettings.DecimalSeparator;
    // Only the decimal separator, signs, exponent letters and ASCII digits pass. Any other
    // character, a thousand separator included, fails at once.
    for (QChar ch : Text) {
        if (ch != decimal && ch != u'+' && ch != u'-' && ch != u'E' && ch != u'e' && !(ch >= u'0' && ch <= u'9'))
            return false;
    }
    // A lone sign reads as zero, so a number can be typed starting with its sign.
    if (Text == QStringLiteral("+") || Text == QStringLiteral("-")) {
        Value = 0;
        return true;
    }
    // The conversion takes this many characters; a longer text is refused rather than read
    // in part.
    if (Text.size() > MaxTextToFloatLengthEh)
        return false;
    return TryStrToFloat(Text, Value, FormatSettings);
}

QString InsertThousandSeparators(const QString& NumberText, bool UseSeparators)
{
    if (!UseSeparators)
        return NumberText;
    // A leading sign is kept aside. Grouping covers only the integer digits, up to the decimal
    // separator or the exponent.
    int start = 0;
    if (!NumberText.isEmpty() && (NumberText[0] == u'+' || NumberText[0] == u'-'))
        start = 1;
    int end = NumberText.size();
    for (int i = start; i < NumberText.size(); ++i) {
        const QChar ch = NumberText[i];
        if (ch == FormatSettings.DecimalSeparator || ch == u'E' || ch == u'e') {
            end = i;
            break;
        }
    }
    const QString digits = NumberText.mid(start, end - start);
    QString grouped;
    // Separators go before digits whose distance from the end is a multiple of three. For example,
    // "-1234567.5" becomes "-1,234,567.5" with "." and "," as separators.
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += FormatSettings.ThousandSeparator;
        grouped += digits[i];
    }
    return NumberText.left(start) + grouped + NumberText.mid(end);
}

QString DefaultNumberDisplayFormat()
{
    // The currency decimal count sets the zeros. For example, 2 gives ",#.00".
    return QStringLiteral(",#.") + QString(int(FormatSettings.CurrencyDecimals), u'0');
}
