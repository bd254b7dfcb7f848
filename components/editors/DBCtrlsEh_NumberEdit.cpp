// The number edit: value and text, keys, steps, display and edit formats, the calculator.
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/DBCtrlsEh_Published.h"

#include "components/editors/CalculatorEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/WinUser.h"

#include <cmath>

namespace {

// Beyond this a value scaled for rounding no longer fits the 64-bit integer rounding needs.
constexpr double kRoundLimit = 9.2e18;

// Reports whether the field is a float or BCD field and, if so, puts that field's currency flag
// into Value; any other field, and a null one, returns false and leaves Value untouched.
bool IsCurrencyFieldOf(const TField* F, bool& Value)
{
    if (auto* f = dynamic_cast<const TFloatField*>(F)) {
        Value = f->GetCurrency();
        return true;
    }
    if (auto* f = dynamic_cast<const TBCDField*>(F)) {   // FMT BCD too
        Value = f->GetCurrency();
        return true;
    }
    return false;
}

// The characters after the decimal separator, up to an exponent letter, fit Places; a text
// without the separator always fits.
bool DecimalsFit(const QString& Text, unsigned Places)
{
    // Example with "." as separator and Places 2: "1.2345E3" scans "2345" up to the "E", four
    // characters, so it does not fit; "1.25" fits.
    const qsizetype p = Text.indexOf(FormatSettings.DecimalSeparator);
    if (p < 0)
        return true;
    qsizetype end = p + 1;
    while (end < Text.size() && Text[end] != u'E' && Text[end] != u'e')
        ++end;
    return end - p - 1 <= qsizetype(Places);
}

}  // namespace

DOV_PUBLISHED(TCustomDBNumberEditEh) {}

DOV_PUBLISHED(TDBNumberEditEh)
{
    // The shared data-edit properties come first; the number-specific ones follow, each with a
    // setter and, where given, a default or a stored predicate that decides whether the form
    // writes it.
    PublishDBEditCommonEh(P);
    P.Prop("WordWrap", &TDBNumberEditEh::WordWrap, &TDBNumberEditEh::SetWordWrap).Default(false);
    P.Prop("currency", &TDBNumberEditEh::currency, &TDBNumberEditEh::SetCurrency)
        .Stored(&TDBNumberEditEh::IsCurrencyStored);
    P.Prop("DecimalPlaces", &TDBNumberEditEh::DecimalPlaces, &TDBNumberEditEh::SetDecimalPlaces).Default(2);
    P.Prop("DisplayFormat", &TDBNumberEditEh::DisplayFormat, &TDBNumberEditEh::SetDisplayFormat)
        .Stored(&TDBNumberEditEh::IsDisplayFormatStored);
    P.Prop("Increment", &TDBNumberEditEh::Increment, &TDBNumberEditEh::SetIncrement)
        .Stored(&TDBNumberEditEh::IsIncrementStored);
    P.Prop("MaxValue", &TDBNumberEditEh::MaxValue, &TDBNumberEditEh::SetMaxValue)
        .Stored(&TDBNumberEditEh::IsMaxValueStored);
    P.Prop("MinValue", &TDBNumberEditEh::MinValue, &TDBNumberEditEh::SetMinValue)
        .Stored(&TDBNumberEditEh::IsMinValueStored);
    // The value, not its text: the text follows the formats.
    P.Prop("Value", &TDBNumberEditEh::Value, &TDBNumberEditEh::SetValue);
    P.Prop("EditButton", &TDBNumberEditEh::EditButton, &TDBNumberEditEh::SetEditButton);
    P.Event("OnButtonClick", &TDBNumberEditEh::OnButtonClick);
    P.Event("OnButtonDown", &TDBNumberEditEh::OnButtonDown);
}

TCustomDBNumberEditEh::TCustomDBNumberEditEh(TComponent* AOwner) : TCustomDBEditEh(AOwner)
{
    // The control does not take its name for a caption.
    ControlStyle.Exclude(csSetCaption);
}

void TCustomDBNumberEditEh::AfterConstruction()
{
    TCustomDBEditEh::AfterConstruction();
    // MaxLength 0 puts no limit on the text length, since IsValidChar already limits the digits.
    SetMaxLength(0);
    FDecimalPlaces = 2;
    FIncrement = 1;
    // Run once so that the edit format and the shown text follow the defaults just set.
    DataChanged();
}

TEditButtonEh* TCustomDBNumberEditEh::CreateEditButton()
{
    // The button belongs to the edit as its window parent and defaults to the drop-down kind that
    // opens the calculator.
    return Create<TDropDownEditButtonEh>(static_cast<TWinControl*>(this));
}

TAlignment TCustomDBNumberEditEh::DefaultAlignment() const
{
    // A bound field dictates alignment; without one, numbers sit right-justified.
    if (TField* f = Field())
        return f->Alignment();
    return taRightJustify;
}

Variant TCustomDBNumberEditEh::InternalGetValue()
{
    return FValue;
}

// ---------------------------------------------------------------- settings

QString TCustomDBNumberEditEh::DisplayFormat() const
{
    // An assigned format wins even when it is empty; only an unassigned one falls back to the
    // format of the numeric, aggregate, date-time or timestamp field, and else to none.
    if (FAssignedValues.Contains(evDisplayFormatEh))
        return FDisplayFormat;
    TField* f = Field();
    if (auto* n = dynamic_cast<TNumericField*>(f))
        return n->DisplayFormat();
    if (auto* a = dynamic_cast<TAggregateField*>(f))
        return a->DisplayFormat();
    if (auto* d = dynamic_cast<TDateTimeField*>(f))
        return d->DisplayFormat();
    if (auto* t = dynamic_cast<TSQLTimeStampField*>(f))
        return t->DisplayFormat();
    return QString();
}

void TCustomDBNumberEditEh::SetDisplayFormat(const QString& Value)
{
    // Skipping only when already assigned to the same value lets a first assignment of an empty
    // format still mark it as assigned.
    if (FAssignedValues.Contains(evDisplayFormatEh) && FDisplayFormat == Value)
        return;
    FDisplayFormat = Value;
    FAssignedValues.Include(evDisplayFormatEh);
    Invalidate();
    DataChanged();
}

bool TCustomDBNumberEditEh::currency() const
{
    // Same precedence as DisplayFormat: the assigned flag, else the float or BCD field's flag,
    // else false.
    if (FAssignedValues.Contains(evCurrencyEh))
        return FCurrency;
    bool value = false;
    if (IsCurrencyFieldOf(Field(), value))
        return value;
    return false;
}

void TCustomDBNumberEditEh::SetCurrency(bool Value)
{
    if (FAssignedValues.Contains(evCurrencyEh) && FCurrency == Value)
        return;
    FCurrency = Value;
    FAssignedValues.Include(evCurrencyEh);
    Invalidate();
    DataChanged();
}

double TCustomDBNumberEditEh::MaxValue() const
{
    // Without an assigned bound, integer, BCD and float fields lend theirs; anything else gives 0,
    // and a minimum and maximum both 0 leave NormalizeValue without bounds.
    if (FAssignedValues.Contains(evMaxValueEh))
        return FMaxValue;
    TField* f = Field();
    if (auto* i = dynamic_cast<TIntegerField*>(f))
        return i->MaxValue();
    if (auto* b = dynamic_cast<TBCDField*>(f))
        return b->MaxValue().ToDouble();
    if (auto* d = dynamic_cast<TFloatField*>(f))
        return d->MaxValue();
    return 0;
}

void TCustomDBNumberEditEh::SetMaxValue(double Value)
{
    if (FAssignedValues.Contains(evMaxValueEh) && FMaxValue == Value)
        return;
    FMaxValue = Value;
    // While the form is loading, or while the control is bound, the current value is not pushed
    // anew.
    if (!ComponentState().Contains(csLoading) && DataIndepended())
        UpdateData();
    FAssignedValues.Include(evMaxValueEh);
}

double TCustomDBNumberEditEh::MinValue() const
{
    if (FAssignedValues.Contains(evMinValueEh))
        return FMinValue;
    TField* f = Field();
    if (auto* i = dynamic_cast<TIntegerField*>(f))
        return i->MinValue();
    if (auto* b = dynamic_cast<TBCDField*>(f))
        return b->MinValue().ToDouble();
    if (auto* d = dynamic_cast<TFloatField*>(f))
        return d->MinValue();
    return 0;
}

void TCustomDBNumberEditEh::SetMinValue(double Value)
{
    if (FAssignedValues.Contains(evMinValueEh) && FMinValue == Value)
        return;
    FMinValue = Value;
    if (!ComponentState().Contains(csLoading) && DataIndepended())
        UpdateData();
    FAssignedValues.Include(evMinValueEh);
}

void TCustomDBNumberEditEh::SetDecimalPlaces(unsigned Value)
{
    // Changing the places reformats the edit text through DataChanged.
    if (FDecimalPlaces == Value)
        return;
    FDecimalPlaces = Value;
    DataChanged();
    Invalidate();
}

// ---------------------------------------------------------------- text helpers

QString TCustomDBNumberEditEh::FilterNumberText(const QString& Text)
{
    // Keeps one decimal separator, one exponent letter, one leading sign before the first digit,
    // and all digits; everything else is dropped. Example: "-1a2.3.4e5e" becomes "-12.34e5".
    const QChar decimal = FormatSettings.DecimalSeparator;
    QString out;
    bool hasDecimal = false, hasSign = false, hasExponent = false, hasDigit = false;
    for (QChar c : Text) {
        if (c == decimal) {
            if (!hasDecimal)
                out += c;
            hasDecimal = true;
        } else if (c == u'+' || c == u'-') {
            // A sign after any digit is dropped, so only a sign before the first digit survives.
            if (!hasSign && !hasDigit) {
                out += c;
                hasSign = true;
            }
        } else if (c == u'E' || c == u'e') {
            if (!hasExponent)
                out += c;
            hasExponent = true;
        } else if (c >= u'0' && c <= u'9') {
            out += c;
            hasDigit = true;
        }
    }
    return out;
}

QString TCustomDBNumberEditEh::EditFormatFromDisplayFormat(const QString& Format)
{
    // Reduces a display format to the characters an edit text can hold. Example: "#,##0.00
    // 'kg';(#,##0.00)" keeps "#,##0.00", since the quoted literal is skipped and the scan stops at
    // the first ";".
    QString out;
    QChar quote;             // the quote that opened the current literal
    bool exponent = false;   // an "E" seen, waiting for "+"
    bool exponentDone = false;
    int skipped = 0;
    for (QChar c : Format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A quote opens a literal whose characters are all skipped up to the same quote character.
        if (c == u'\'' || c == u'"') {
            quote = c;
            exponent = exponentDone = false;
            continue;
        }
        // Only the first section of a sectioned format (positive;negative;zero) is used.
        if (c == u';')
            break;
        // A "+" is kept only right after an exponent letter; anywhere else it is skipped like
        // other text.
        if (exponent && c == u'+') {
            out += c;
            exponent = false;
            exponentDone = true;
            continue;
        }
        if (c == u'E' || c == u'e') {
            out += c;
            exponent = true;
            exponentDone = false;
            continue;
        }
        if (c == u'#' || c == u',' || c == u'.' || c == u'0') {
            // A "0" directly after "E+" is dropped rather than copied; once more than four have
            // been dropped the scan ends.
            if (exponentDone && c == u'0') {
                exponentDone = false;
                if (++skipped > 4)
                    break;
                continue;
            }
            out += c;
            exponent = exponentDone = false;
            continue;
        }
        exponent = exponentDone = false;
    }
    return out;
}

int TCustomDBNumberEditEh::IntegerDigitCount() const
{
    // Counts the digits before the decimal separator, ignoring thousand separators and signs.
    // Example: "-12,345.6" gives 5.
    const QString text = EditText();
    const int end = int(text.indexOf(FormatSettings.DecimalSeparator));
    int count = 0;
    for (int i = 0; i < (end < 0 ? int(text.size()) : end); ++i)
        if (text[i].isDigit())
            ++count;
    return count;
}

// ---------------------------------------------------------------- value

double TCustomDBNumberEditEh::NormalizeValue(double X) const
{
    // Bounds apply only when they differ. With min below max the value is clamped; with min above
    // max a zero max leaves only the lower bound and a zero min only the upper; equal bounds, such
    // as the default 0 and 0, clamp nothing.
    const double mn = FMinValue, mx = FMaxValue;
    if (mn < mx)
        X = std::clamp(X, mn, mx);
    else if (mn > mx) {
        if (mx == 0)
            X = std::max(X, mn);
        else if (mn == 0)
            X = std::min(X, mx);
    }
    // Infinite and NaN values, and more places than the rounding can scale, return unrounded.
    if (FDecimalPlaces > 37 || !std::isfinite(X))
        return X;
    double scale = 1;
    for (unsigned i = 0; i < FDecimalPlaces; ++i)
        scale *= 10;
    const double scaled = X * scale;
    // A number too large for the 64-bit rounding has no decimals left to round anyway.
    if (std::fabs(scaled) >= kRoundLimit)
        return X;
    // Example with 2 places: 3.14159 scales to 314.159, rounds to 314 and returns 3.14; llrint
    // rounds halves to even under the default rounding mode.
    return double(std::llrint(scaled)) / scale;
}

QString TCustomDBNumberEditEh::FormatDisplayValue(double X) const
{
    // A display format, assigned or the field's, takes precedence over the currency style.
    const QString format = DisplayFormat();
    if (!format.isEmpty())
        return FormatFloat(format, X);
    // The currency type keeps four decimals, so |X| times 10000 must stay under the limit, that is
    // |X| below about 9.2e14.
    if (currency()) {
        // Past the range of the 4-decimal currency type the number is formatted as itself.
        if (std::isfinite(X) && std::fabs(X) * 10000 < kRoundLimit)
            return CurrToStrF(Currency::FromDouble(X), ffCurrency, FormatSettings.CurrencyDecimals);
        return FloatToStrF(X, ffCurrency, 18, FormatSettings.CurrencyDecimals);
    }
    return FloatToStr(X);
}

QString TCustomDBNumberEditEh::GetDisplayText() const
{
    // A null or empty value shows as empty text, not as 0.
    if (FValue.IsNull() || FValue.IsEmpty())
        return QString();
    return FormatDisplayValue(FValue.AsDouble());
}

void TCustomDBNumberEditEh::SetTextGuarded(const QString& Text)
{
    // Guards against re-entry: the text change fired by the inner set reaches Change, which must
    // not regroup or reparse the text it is itself setting.
    if (FInternalTextSetting)
        return;
    FInternalTextSetting = true;
    // The flag is cleared even when the inner set throws, so later typing is still parsed.
    auto reset = Finally([this] { FInternalTextSetting = false; });
    TCustomDBEditEh::InternalSetText(Text);
}

void TCustomDBNumberEditEh::SetGroupedText(const QString& AText)
{
    QString text = AText;
    // A lone "-" stays as typed so that a negative number can be started.
    if (!text.isEmpty() && text != QStringLiteral("-"))
        text = FilterNumberText(text);
    // Separators are regrouped only when the edit format contains a comma.
    text = InsertThousandSeparators(text, FEditFormat.contains(u','));
    if (text == EditText())
        return;
    // The caret keeps its distance from the end across regrouping. Example: "1234" with the caret
    // at the end becomes "1,234" and the caret lands at 5.
    const int fromEnd = int(EditText().size()) - SelStart();
    SetTextGuarded(text);
    if (Focused() && !ComponentState().Contains(csDesigning))
        SetSelStart(std::max(0, int(text.size()) - fromEnd));
}

void TCustomDBNumberEditEh::ValueFromText()
{
    // Parses what the user typed into FValue without rewriting the text, except to clear it when
    // nothing numeric is left.
    const QString text = FilterNumberText(EditText());
    if (text.isEmpty()) {
        FValue = Variant::Null();
        SetTextGuarded(QString());
    } else if (text == QStringLiteral("+") || text == QStringLiteral("-")) {
        // A lone sign counts as 0 pulled into range; with bounds 5 to 10 that is 5.
        FValue = Variant(NormalizeValue(0));
    } else {
        double v = 0;
        // Text that does not parse, such as "1e", leaves the previous value in place.
        if (TryTextToFloatEh(text, v))
            FValue = Variant(NormalizeValue(v));
    }
}

void TCustomDBNumberEditEh::InternalSetText(const QString& AText)
{
    // A text that is no number is refused; the control shows the field's value again.
    auto reset = OnFailure([this] { FDataLink->Reset(); });
    // Empty text clears the value to null instead of 0.
    if (AText.isEmpty()) {
        InternalSetValue(Variant::Null());
        return;
    }
    // StrToFloat throws on text that is no number after filtering, which is what triggers the
    // reset guard.
    InternalSetValue(Variant(StrToFloat(FilterNumberText(AText))));
}

void TCustomDBNumberEditEh::InternalSetValue(const Variant& AValue)
{
    if (AValue.IsNull() || AValue.IsEmpty()) {
        SetTextGuarded(QString());
        FValue = Variant::Null();
        return;
    }
    // Any non-null value is stored as a double, so integer and currency variants lose their type
    // here.
    FValue = Variant(AValue.AsDouble());
    // The link is marked modified before the text changes so that the coming text change is
    // treated as an edit of the record.
    FDataLink->Modified();
    // While the user can edit it, the text uses the edit format with grouping; otherwise it uses
    // the display formatting.
    if (Focused() && FDataLink->CanModify())
        SetGroupedText(FormatFloat(FEditFormat, FValue.AsDouble()));
    else
        SetTextGuarded(GetDisplayText());
}

void TCustomDBNumberEditEh::UpdateFieldFromText()
{
    // An integer field cannot take a number past 64 bits; it is refused as out of range
    // instead of arriving wrapped.
    if (auto* f = dynamic_cast<TIntegerField*>(Field()); f && !FValue.IsNull() && !FValue.IsEmpty()) {
        const double v = FValue.AsDouble();
        // Written as a negation so that NaN, which compares false with everything, is refused as
        // well.
        if (!(std::fabs(v) < kRoundLimit))
            DatabaseErrorFmt(QString::fromLatin1(DBMsg::FieldRangeError),
                             {FloatToStr(v), f->DisplayName(), FloatToStr(double(INT64_MIN)),
                              FloatToStr(double(INT64_MAX))});
    }
    // Null reaches the field as null, clearing it.
    FDataLink->SetValue(FValue);
}

void TCustomDBNumberEditEh::Change()
{
    // Only user edits are regrouped and parsed; texts set by the control itself arrive with the
    // flag on.
    if (!FInternalTextSetting) {
        SetGroupedText(EditText());
        ValueFromText();
    }
    TCustomDBEditEh::Change();
}

void TCustomDBNumberEditEh::DataChanged()
{
    // With no display format but a currency flag, editing uses the default number format instead
    // of a stripped currency one.
    if (DisplayFormat().isEmpty() && currency())
        FEditFormat = DefaultNumberDisplayFormat();
    else
        FEditFormat = EditFormatFromDisplayFormat(DisplayFormat());
    // The edit format above is updated even before a data link exists.
    if (!FDataLink)
        return;
    Variant value = Variant::Null();
    if (TField* f = FDataLink->Field()) {
        bool handled = false;
        Variant offered;
        // A handler that sets Handled supplies the value itself; the field is then not read and
        // its alignment is not taken over.
        if (OnGetFieldData)
            OnGetFieldData(this, offered, handled);
        if (handled) {
            value = offered;
        } else {
            // Unless alignment was assigned, the field's alignment is followed; the window is
            // recreated because alignment is fixed at window creation.
            if (!TCustomDBEditEh::AssignedValues().Contains(evAlignmentEh) && f->Alignment() != FAlignment) {
                FAlignment = f->Alignment();
                RecreateWindow();
            }
            value = f->Value();
        }
    } else if (DataIndepended()) {
        // An unbound, data independent control shows its own stored value.
        value = FDataLink->DataIndependentValue;
    }
    try {
        InternalSetValue(value);
    } catch (const EVariantError&) {
        // A stored value that is no number (a text field's) is shown empty and left alone in
        // the field, so that moving onto its record raises nothing.
        InternalSetValue(Variant::Null());
    } catch (const EConvertError&) {
        InternalSetValue(Variant::Null());
    }
    // Read-only state follows the field after each refresh, and the refreshed text counts as
    // unmodified.
    UpdateReadOnlyState();
    Modified = false;
}

// ---------------------------------------------------------------- keys

bool TCustomDBNumberEditEh::IsValidChar(QChar Key)
{
    const QChar decimal = FormatSettings.DecimalSeparator;
    // Without a selection to replace, a digit is refused once the integer part holds 17 minus the
    // decimal places digits; with 2 places that is 15.
    if (SelLength() == 0 && Key.isDigit() && IntegerDigitCount() >= 17 - int(FDecimalPlaces))
        return false;
    // No decimal separator can be typed when the edit keeps no decimals.
    if (Key == decimal && FDecimalPlaces == 0)
        return false;
    QString candidate = EditText();
    // The key replaces the current selection, whichever way it was made, and the resulting text is
    // judged as a whole.
    const int start = std::min(SelStart(), SelStart() + SelLength());
    candidate.replace(start, std::abs(SelLength()), Key);
    candidate = FilterNumberText(candidate);
    if (!DecimalsFit(candidate, FDecimalPlaces))
        return false;
    // Deleting everything is allowed; empty text means a null value.
    if (candidate.isEmpty())
        return true;
    double v = 0;
    if (!TryTextToFloatEh(candidate, v))
        return false;
    // A range with a non-negative minimum and a positive maximum refuses a minus sign or negative
    // result while typing.
    if (FMinValue >= 0 && FMaxValue > 0 && (v < 0 || candidate.startsWith(u'-')))
        return false;
    return true;
}

void TCustomDBNumberEditEh::KeyPress(QChar& Key)
{
    // Return accepts and Escape cancels the open calculator, and the key goes no further.
    if (FCalculatorVisible && (Key == QChar(VK_RETURN) || Key == QChar(VK_ESCAPE))) {
        CloseUp(Key == QChar(VK_RETURN));
        Key = QChar();
        return;
    }
    // Backspace right after a thousand separator only moves the caret left across it, since
    // deleting the separator alone would just be regrouped back.
    if (Key == QChar(VK_BACK) && SelLength() == 0 && SelStart() > 0 &&
        EditText()[SelStart() - 1] == FormatSettings.ThousandSeparator) {
        SetSelStart(SelStart() - 1);
        Key = QChar();
        return;
    }
    // The key handler sees the key as typed; the number edit judges what it made of it.
    if (!OfferKeyToHandlers(Key))
        return;
    // Escape without the calculator undoes the edit back to the field's value.
    if (Key == QChar(VK_ESCAPE)) {
        Reset();
        Key = QChar();
        return;
    }
    // Both "," and "." are taken as the decimal separator, whatever the locale uses.
    if (Key == u',' || Key == u'.')
        Key = FormatSettings.DecimalSeparator;
    // Control characters such as backspace skip validation.
    if (Key.unicode() >= 32 && !IsValidChar(Key)) {
        Key = QChar();
        return;
    }
    TakeKeyPress(Key);
}

void TCustomDBNumberEditEh::KeyDown(Word& Key, TShiftState Shift)
{
    // Escape closes the calculator without taking its value, before the base edit sees the key.
    if (FCalculatorVisible && Key == VK_ESCAPE) {
        CloseUp(false);
        Key = 0;
        return;
    }
    TCustomDBEditEh::KeyDown(Key, Shift);
    // Up and down arrows step the value after the base handling, and are consumed.
    if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly()) {
        IncrementValue(Key == VK_UP);
        Key = 0;
    }
}

bool TCustomDBNumberEditEh::CanEditData()
{
    // An unbound control can always take a value; a bound one needs a dataset the link may modify
    // that is already editing or inserting, or can be put into edit.
    if (DataIndepended())
        return true;
    TDataSet* ds = FDataLink->DataSet();
    return ds && FDataLink->CanModify() && (ds->State() == dsEdit || ds->State() == dsInsert || ds->CanModify());
}

bool TCustomDBNumberEditEh::StepByWheel(bool Up, TShiftState Shift)
{
    // Any shift key held, or a value that cannot change, lets the wheel go unhandled so it can
    // scroll elsewhere.
    if (!Shift.Empty() || ReadOnly() || !CanEditData())
        return false;
    IncrementValue(Up);
    return true;
}

bool TCustomDBNumberEditEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // The base edit gets the wheel first; only when it declines does the value step.
    if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos))
        return true;
    return StepByWheel(false, Shift);
}

bool TCustomDBNumberEditEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos))
        return true;
    return StepByWheel(true, Shift);
}

void TCustomDBNumberEditEh::IncrementValue(bool IsIncrease)
{
    // A zero increment or an edit that cannot be modified makes stepping do nothing.
    if (FIncrement == 0 || !EditCanModify())
        return;
    const Variant current = Value();
    double v;
    // An empty value starts at the increment itself in both directions. Example: with increment 1
    // and maximum 10, 9.5 steps up to 10.5 and is clamped to 10.
    if (current.IsNull() || current.IsEmpty())
        v = FIncrement;
    else
        v = current.AsDouble() + (IsIncrease ? FIncrement : -FIncrement);
    InternalSetValue(Variant(NormalizeValue(v)));
    if (Focused())
        SelectAll();
}

void TCustomDBNumberEditEh::WMPaste(TMessage& M)
{
    if (!EditCanModify())
        return;
    const QString old = EditText();
    try {
        // Read whole: the filter of typed keys would change a number by dropping characters.
        const QString text = PastedNumberText(Clipboard()->AsText());
        // More decimals than the edit keeps are refused, as typing them is, not rounded away.
        if ((FDecimalPlaces == 0 && text.contains(FormatSettings.DecimalSeparator)) ||
            !DecimalsFit(text, FDecimalPlaces))
            throw EConvertError(QStringLiteral("Too many decimals"));
        // The value is set first; ValueFromText then parses the text it produced back into FValue.
        SetValue(Variant(NormalizeValue(StrToFloat(text))));
        ValueFromText();
    } catch (const Exception&) {
        // A paste that is no number leaves the text as it was.
        SetTextGuarded(old);
        SelectAll();
        if (CanFocus())
            SetFocus();
    }
    // The base paste handler is not called, so clipboard text never enters the edit as raw
    // characters.
    M.Result = 0;
}

// ---------------------------------------------------------------- buttons

void TCustomDBNumberEditEh::EditButtonDownDefaultAction(TEditButtonEh* EditButton,
                                                        TEditButtonControlEh* EditButtonControl, bool TopButton,
                                                        bool&, bool& Handled)
{
    // An up/down button steps the value, top meaning up; Handled is set even when the value cannot
    // change, so no drop-down follows.
    if (EditButton->Style() == ebsUpDownEh || EditButton->Style() == ebsAltUpDownEh) {
        if (!ReadOnly() && CanEditData())
            IncrementValue(TopButton);
        Handled = true;
        return;
    }
    // Any other style opens the calculator unless it is already open, and sets the flag that marks
    // the calculator as opened by this press.
    if (!FCalculatorVisible) {
        DropDownButtonDown(EditButtonControl);
        FNoClickCloseUp = true;
    }
    Handled = true;
}

void TCustomDBNumberEditEh::EditButtonClickDefaultAction(TEditButtonEh*, TEditButtonControlEh*, bool&) {}

void TCustomDBNumberEditEh::DropDownButtonDown(TEditButtonControlEh* ButtonControl)
{
    // The button shows pressed while the calculator opens; it stays pressed only if the calculator
    // is really visible afterwards.
    if (ButtonControl)
        ButtonControl->SetAlwaysDown(true);
    TCustomDBEditEh::DropDownButtonDown(ButtonControl);
    DropDown();
    if (FCalculatorVisible)
        SetDropDownState(FEditButton, ButtonControl);
    else if (ButtonControl)
        ButtonControl->SetAlwaysDown(false);
}

// ---------------------------------------------------------------- the calculator

TWinControl* TCustomDBNumberEditEh::GetDropDownCalculator()
{
    // Created on first use, hidden, and given a window handle only once the edit has one of its
    // own.
    if (!FDropDownCalculator) {
        FDropDownCalculator = Create<TPopupCalculatorEh>(this);
        FDropDownCalculator->SetVisible(false);
        if (HandleAllocated())
            FDropDownCalculator->HandleNeeded();
    }
    return FDropDownCalculator;
}

void TCustomDBNumberEditEh::DropDown()
{
    if (FCalculatorVisible)
        return;
    // OnDropDown runs before the calculator reads the value, so a handler can still change it.
    if (OnDropDown)
        OnDropDown(this);
    auto* calc = static_cast<TPopupCalculatorEh*>(GetDropDownCalculator());
    IPopupCalculatorEh* intf = calc;
    const Variant v = Value();
    // An empty value opens the calculator at 0.
    intf->SetValue(v.IsNull() || v.IsEmpty() ? Variant(0.0) : v);
    intf->SetFlat(Flat());
    calc->HandleNeeded();
    TPoint p;
    // In right-to-left mode the calculator is aligned to the edit's right side.
    PlaceDropDownUnderControl(this, calc, UseRightToLeftAlignment() ? taRightJustify : taLeftJustify, p);
    calc->SetBounds(p.X, p.Y, calc->Width(), calc->Height());
    calc->SetVisible(true);
    FCalculatorVisible = true;
    FDroppedDown = true;
    // The caret is hidden and the selection cleared while the calculator holds the keys.
    if (HandleAllocated())
        HideCaret(Handle());
    SetSelLength(0);
}

void TCustomDBNumberEditEh::CloseUp(bool Accept)
{
    if (!FCalculatorVisible)
        return;
    // A calculator still capturing the mouse is sent cancel-mode first so its capture ends before
    // it hides.
    if (FDropDownCalculator && FDropDownCalculator->MouseCapture())
        FDropDownCalculator->Perform(CM_CANCELMODE, 0, 0);
    FDropDownCalculator->SetVisible(false);
    FCalculatorVisible = false;
    if (HandleAllocated())
        ShowCaret(Handle());
    FDroppedDown = false;
    TCustomDBEditEh::CloseUp(Accept);
    // The result is taken only when accepted and the value can change; a bound record is put into
    // edit state before the value is set.
    if (Accept && !ReadOnly() && CanEditData()) {
        IPopupCalculatorEh* intf = FDropDownCalculator;
        const Variant v = intf->GetValue();
        const TVarType t = v.VarType();
        // The calculator's error state is never taken over.
        if (t == varSmallint || t == varInteger || t == varSingle || t == varDouble || t == varCurrency) {
            if (!DataIndepended())
                if (TDataSet* ds = FDataLink->DataSet())
                    ds->Edit();
            InternalSetValue(Variant(NormalizeValue(v.AsDouble())));
            if (Focused())
                SelectAll();
        }
    }
    // OnCloseUp fires for every close, accepted or not, before the drop-down state is cleared.
    if (OnCloseUp)
        OnCloseUp(this, Accept);
    ClearDropDownState();
}

void TCustomDBNumberEditEh::WndProc(TMessage& Message)
{
    // While the calculator is open it takes backspace, return and the codes 32 to 126, which for
    // key downs include the arrows and Delete.
    if (FCalculatorVisible && FDropDownCalculator) {
        const UINT msg = Message.Msg;
        const WPARAM key = Message.WParam;
        // Key downs as well as characters: Delete clears the calculator, and the arrows do
        // not step the value under it.
        const bool keyMsg = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR;
        const bool routed = keyMsg && (key == VK_BACK || key == VK_RETURN || (key >= 32 && key <= 126));
        if (routed) {
            FDropDownCalculator->Perform(msg, key, Message.LParam);
            Message.Result = 0;
            return;
        }
    }
    TCustomDBEditEh::WndProc(Message);
}

void TCustomDBNumberEditEh::CMWantSpecialKey(TMessage& M)
{
    // Claiming Return and Escape keeps the form's default and cancel buttons from taking them
    // while the calculator is open.
    if (FCalculatorVisible && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE)) {
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMWantSpecialKey(M);
}

void TCustomDBNumberEditEh::CMMouseWheel(TMessage& M)
{
    // While the calculator is open the wheel goes to it and does not step the edit's value.
    if (FCalculatorVisible && FDropDownCalculator) {
        FDropDownCalculator->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMMouseWheel(M);
}

void TCustomDBNumberEditEh::WMKillFocus(TMessage& M)
{
    TCustomDBEditEh::WMKillFocus(M);
    const HWND to = HWND(M.WParam);
    // Focus moving to the calculator's own window keeps it open; moving anywhere else closes it
    // without taking its value.
    if (FCalculatorVisible && !(FDropDownCalculator && to && to == FDropDownCalculator->HandleIfAllocated()))
        CloseUp(false);
}

void TCustomDBNumberEditEh::CMExit(TMessage& M)
{
    // The focus went to another control of the form: the calculator never takes it.
    if (FCalculatorVisible)
        CloseUp(false);
    TCustomDBEditEh::CMExit(M);
}

void TCustomDBNumberEditEh::UpdateState()
{
    TCustomDBEditEh::UpdateState();
    // The dataset went away under the open calculator: nothing can take its number.
    if (FCalculatorVisible && !DataIndepended() && !FDataLink->Active())
        CloseUp(false);
}

void TCustomDBNumberEditEh::CMCancelMode(TMessage& M)
{
    TCustomDBEditEh::CMCancelMode(M);
    if (!FCalculatorVisible)
        return;
    // The control that started the cancel-mode arrives in LParam; the edit, the calculator or any
    // control inside either, checked directly or through its parents, leaves the calculator open.
    auto* sender = reinterpret_cast<TControl*>(M.LParam);
    if (sender == this || sender == FDropDownCalculator)
        return;
    if (sender && (ContainsControl(sender) || (FDropDownCalculator && FDropDownCalculator->ContainsControl(sender))))
        return;
    // A press on one of the calculator's buttons belongs to it.
    if (sender && FDropDownCalculator)
        for (TControl* c = sender; c; c = c->Parent())
            if (c == FDropDownCalculator || c == this)
                return;
    // A cancel-mode from any other control closes the calculator without taking its value.
    CloseUp(false);
}
