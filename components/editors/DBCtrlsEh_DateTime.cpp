// The date/time edit: edit formats, reading and composing typed dates, stepping, the control.
#include "DBCtrlsEh_DateTime.h"
#include "components/editors/DBCtrlsEh_Published.h"

#include "components/foundation/ToolCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/WinUser.h"

#include <QDate>
#include <cmath>

// ============================================================================================
// Edit formats
// ============================================================================================

namespace {

bool IsElementLetter(QChar C)
{
    // Compared upper-cased, so "dd" and "DD" both count as day letters; N stands for minutes.
    switch (C.toUpper().unicode()) {
    case 'D': case 'M': case 'Y': case 'H': case 'N': case 'S':
        return true;
    default:
        return false;
    }
}

bool IsMaskSpecial(QChar C)
{
    // Literals that the mask editor would read as mask characters; the caller escapes them.
    return QStringView(u"!#09;<>ACLacl").contains(C);
}

TElementMaskPosEh& ElementOf(TDateTimeElementsMaskPosEh& P, QChar Letter)
{
    // Callers pass only upper-cased element letters, so each of the six letters reaches its own
    // slot.
    switch (Letter.unicode()) {
    case 'Y': return P.Year;
    case 'M': return P.Month;
    case 'D': return P.Day;
    case 'H': return P.Hour;
    case 'N': return P.Min;
    default: return P.Sec;
    }
}

// Walks a format: Element(letter upper-cased, escaped == false) for element letters,
// Literal(char, escaped) for the rest; "\" itself is consumed.
template <class ElementFn, class LiteralFn>
void WalkEditFormat(const QString& Format, ElementFn Element, LiteralFn Literal)
{
    bool escaped = false;
    for (int i = 0; i < Format.size(); ++i) {
        const QChar c = Format[i];
        // The backslash escapes only the next character, and it adds nothing to either output.
        if (!escaped && c == u'\\') {
            escaped = true;
            continue;
        }
        if (!escaped && IsElementLetter(c))
            Element(c.toUpper(), i);
        else
            Literal(c, escaped, i);
        escaped = false;
    }
}

} // namespace

QString ParseEditFormat(const QString& EditFormat, TDateTimeElementsMaskPosEh& MaskPos)
{
    MaskPos = TDateTimeElementsMaskPosEh();
    QString body;
    // Counts characters of the edited text, not of the mask. Escape backslashes added to the mask
    // do not move element positions.
    int textPos = 0;
    QChar run;          // the element whose run is being read
    QChar runWritten;   // its letter as written
    int runLen = 0, runStart = 0;

    auto endRun = [&] {
        if (run.isNull())
            return;
        const bool year = run == u'Y';
        // Year runs must be 2 or 4 long and every other run exactly 2. A single "D" or a
        // three-letter year raises here.
        if (year ? (runLen != 2 && runLen != 4) : runLen != 2)
            throw Exception(QStringLiteral("Invalid datetime format element length: \"%1\"").arg(runWritten));
        TElementMaskPosEh& e = ElementOf(MaskPos, run);
        // Each element may appear once. "DD/DD" raises on the second run.
        if (e.Present)
            throw Exception(QStringLiteral("Duplicating datetime format element: \"%1\"").arg(runWritten));
        e.Pos = runStart;
        e.Length = runLen;
        e.Present = true;
        run = QChar();
    };

    WalkEditFormat(
        EditFormat,
        [&](QChar letter, int i) {
            if (letter == run) {
                // Runs that grow past their longest length raise while still being read. For
                // example, "DDD" fails on its third letter.
                if (++runLen > (run == u'Y' ? 4 : 2))
                    throw Exception(QStringLiteral("Element in EditFormat: \"%1\" is too long. Pos: %2")
                                        .arg(EditFormat)
                                        .arg(i + 1));
            } else {
                endRun();
                run = letter;
                runWritten = EditFormat[i];
                runLen = 1;
                // Positions are 1-based. "DD/MM/YYYY" gives day at 1, month at 4 and year at 7,
                // each with its run length.
                runStart = textPos + 1;
            }
            // Every element character becomes a digit slot in the mask.
            body += u'9';
            ++textPos;
        },
        [&](QChar c, bool escaped, int) {
            endRun();
            // Escaped literals are taken as plain text and so are not escaped again in the mask.
            if (IsMaskSpecial(c) && !escaped)
                body += u'\\';
            body += c;
            ++textPos;
        });
    endRun();
    return u'!' + body + QStringLiteral(";1; ");
}

QString EditFormatToDateTimeFormat(const QString& EditFormat)
{
    QString out;
    bool quoted = false;
    auto closeQuote = [&] {
        if (quoted)
            out += u'\'';
        quoted = false;
    };
    WalkEditFormat(
        EditFormat,
        [&](QChar letter, int) {
            closeQuote();
            out += letter;
        },
        [&](QChar c, bool escaped, int) {
            // Unescaped "/" and ":" stay bare so the formatter uses its own separators. Other
            // literals are quoted, so "DD.MM" becomes "DD'.'MM".
            if (!escaped && (c == u'/' || c == u':')) {
                closeQuote();
                out += c;
                return;
            }
            if (!quoted)
                out += u'\'';
            quoted = true;
            // A quote inside a quoted literal is doubled.
            out += c == u'\'' ? QStringLiteral("''") : QString(c);
        });
    closeQuote();
    return out;
}

QString EditFormatToStepTemplate(const QString& EditFormat)
{
    QString out;
    WalkEditFormat(
        EditFormat, [&](QChar letter, int) { out += letter; },
        [&](QChar c, bool escaped, int) { out += !escaped && (c == u'/' || c == u':') ? c : QChar(u' '); });
    return out;
}

QString DefaultDateEditFormat(bool FourDigitYear)
{
    const QString yy = FourDigitYear ? QStringLiteral("YYYY") : QStringLiteral("YY");
    // The first of M, Y or D in the locale's short date format sets the order. A format with none
    // of them falls back to day first.
    for (QChar c : FormatSettings.ShortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'M': return QStringLiteral("MM/DD/") + yy;
        case 'Y': return yy + QStringLiteral("/MM/DD");
        case 'D': return QStringLiteral("DD/MM/") + yy;
        default: break;
        }
    }
    return QStringLiteral("DD/MM/") + yy;
}

bool LocaleHasFourDigitYear()
{
    // "YYY" is found inside "YYYY" too.
    return FormatSettings.ShortDateFormat.toUpper().contains(QStringLiteral("YYY"));
}

// ============================================================================================
// Reading and composing values
// ============================================================================================

int ExpandTwoDigitYear(int Year, int CurrentYear)
{
    // Negative years and years of 100 or more pass unchanged. A zero CurrentYear means this year.
    if (Year >= 100 || Year < 0)
        return Year;
    if (CurrentYear == 0)
        CurrentYear = QDate::currentDate().year();
    // Two-digit years map into the hundred years starting 60 before the current year. With a
    // current year of 2050 the pivot is 1990, so 95 gives 1995 and 20 gives 2020.
    const int pivot = CurrentYear - 60;
    Year += pivot / 100 * 100;
    if (Year < pivot)
        Year += 100;
    return Year;
}

namespace {

// Leading spaces skipped, inner spaces ignored, only digits otherwise; -1 when there is no
// digit or any other character.
int ReadElementNumber(const QString& Text, int Pos, int Length)
{
    // Pos is 1-based, as the mask positions are.
    if (Pos < 1 || Length < 1)
        return -1;
    const QString s = Text.mid(Pos - 1, Length);
    int value = 0;
    bool any = false;
    for (QChar c : s) {
        if (c == u' ')
            continue;
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - '0');
        any = true;
    }
    return any ? value : -1;
}

int ReadElement(const QString& Text, const TElementMaskPosEh& E)
{
    return E.Present ? ReadElementNumber(Text, E.Pos, E.Length) : -1;
}

} // namespace

bool ParseTextByMask(const QString& Text, const TDateTimeElementsMaskPosEh& MaskPos, TDateTimePartsEh& Parts)
{
    // The year is expanded as soon as it is read. Absent elements stay -1, and the result is false
    // when a present element holds no number.
    Parts.Year = ReadElement(Text, MaskPos.Year);
    if (Parts.Year >= 0)
        Parts.Year = ExpandTwoDigitYear(Parts.Year);
    Parts.Month = ReadElement(Text, MaskPos.Month);
    Parts.Day = ReadElement(Text, MaskPos.Day);
    Parts.Hour = ReadElement(Text, MaskPos.Hour);
    Parts.Min = ReadElement(Text, MaskPos.Min);
    Parts.Sec = ReadElement(Text, MaskPos.Sec);
    auto ok = [](const TElementMaskPosEh& e, int v) { return !e.Present || v != -1; };
    return ok(MaskPos.Year, Parts.Year) && ok(MaskPos.Month, Parts.Month) && ok(MaskPos.Day, Parts.Day) &&
           ok(MaskPos.Hour, Parts.Hour) && ok(MaskPos.Min, Parts.Min) && ok(MaskPos.Sec, Parts.Sec);
}

bool IsDateTimeInRangeEh(double Value)
{
    // From 0001-01-01 (its time subtracts, the date being negative) to the end of 9999-12-31.
    return std::isfinite(Value) && Value > -693594.0 && Value < 2958466.0;
}

TDateTimePartsEh DecomposeDateTimeValue(const Variant& Value)
{
    TDateTimePartsEh p;
    // A null or empty value gives the default, untouched parts.
    if (Value.IsNull() || Value.IsEmpty())
        return p;
    const TDateTime d = VarToDateTime(Value);
    int ms = 0;
    DecodeDate(d, p.Year, p.Month, p.Day);
    DecodeTime(d, p.Hour, p.Min, p.Sec, ms);
    return p;
}

bool ComposeDateTimeValue(TDateTimePartsEh P, const TDateTimeElementsMaskPosEh& MaskPos, Variant& Value,
                          bool Complete)
{
    // Nothing typed at all is a valid null value.
    if (P.AllAbsent()) {
        Value = Variant::Null();
        return true;
    }
    // Complete mode fills missing date parts from today and clamps the rest. Day 31 in month 4
    // becomes 30, month 13 becomes 12, and hour 25 becomes 23.
    if (Complete) {
        int ty = 0, tm = 0, td = 0;
        DecodeDate(Date(), ty, tm, td);
        if (P.Year < 1)
            P.Year = ty;
        if (P.Month < 1)
            P.Month = tm;
        if (P.Day < 1)
            P.Day = td;
        P.Month = std::min(P.Month, 12);
        P.Year = ExpandTwoDigitYear(std::min(P.Year, 9999));
        P.Day = std::min(P.Day, DaysInAMonth(P.Year, P.Month));
        P.Hour = std::clamp(P.Hour, 0, 23);
        P.Min = std::clamp(P.Min, 0, 59);
        P.Sec = std::clamp(P.Sec, 0, 59);
    } else {
        // Partial mode gives elements missing from the mask a neutral value, so they do not fail
        // validation. A present but unfilled element stays -1 and makes the date invalid.
        auto dateDefault = [](const TElementMaskPosEh& e, int& v) {
            if (!e.Present && v < 1)
                v = 1;
        };
        auto timeDefault = [](const TElementMaskPosEh& e, int& v) {
            if (!e.Present && v < 0)
                v = 0;
        };
        dateDefault(MaskPos.Year, P.Year);
        dateDefault(MaskPos.Month, P.Month);
        dateDefault(MaskPos.Day, P.Day);
        timeDefault(MaskPos.Hour, P.Hour);
        timeDefault(MaskPos.Min, P.Min);
        timeDefault(MaskPos.Sec, P.Sec);
    }

    // A value with no date parts at all is treated as a time only.
    const bool noDate = P.Year < 0 && P.Month < 0 && P.Day < 0;
    const bool dateOk = noDate || (P.Year >= 1 && P.Year <= 9999 && P.Month >= 1 && P.Month <= 12 && P.Day >= 1 &&
                                   P.Day <= DaysInAMonth(P.Year, P.Month));
    const bool timeOk = P.Hour >= 0 && P.Hour < 24 && P.Min >= 0 && P.Min < 60 && P.Sec >= 0 && P.Sec < 60;
    if (!dateOk || !timeOk) {
        Value = Variant::Null();
        return false;
    }

    // The previous value's components; an empty value has none, so that a time typed into
    // an empty time-only edit stays a pure time, while a partial date mask still lands in 1900.
    const bool hasDateElement = MaskPos.Year.Present || MaskPos.Month.Present || MaskPos.Day.Present;
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    // Value is an input too. Components not in the mask come from the previous value, so a
    // date-only mask keeps the earlier time.
    if (!Value.IsNull() && !Value.IsEmpty()) {
        const TDateTime prev = VarToDateTime(Value);
        DecodeDate(prev, y, m, d);
        DecodeTime(prev, h, n, s, ms);
    } else if (hasDateElement) {
        y = 1900;
        m = 1;
        d = 1;
    }
    if (MaskPos.Year.Present && P.Year > 0)
        y = P.Year;
    if (MaskPos.Month.Present && P.Month > 0)
        m = P.Month;
    if (MaskPos.Day.Present && P.Day > 0)
        d = P.Day;
    if (MaskPos.Hour.Present && P.Hour >= 0)
        h = P.Hour;
    if (MaskPos.Min.Present && P.Min >= 0)
        n = P.Min;
    if (MaskPos.Sec.Present && P.Sec >= 0)
        s = P.Sec;

    TDateTime time = 0;
    if (!TryEncodeTime(h, n, s, ms, time)) {
        Value = Variant::Null();
        return false;
    }
    // No date components left means a pure time: "12:30" in a time-only edit gives about 0.5208.
    if (y == 0 && m == 0 && d == 0) {
        Value = Variant::FromDate(time);
        return true;
    }
    // The previous day may not exist in the new month (31st kept while the month becomes 4).
    TDateTime date = 0;
    if (!TryEncodeDate(y, m, d, date)) {
        Value = Variant::Null();
        return false;
    }
    // Before the epoch the fraction counts away from zero. Day -1 at 06:00 is therefore -1.25, not
    // -0.75.
    Value = Variant::FromDate(date < 0 ? date - time : date + time);
    return true;
}

// ============================================================================================
// Stepping
// ============================================================================================

bool FindDateTimeElement(const QString& Template, int P, QChar& Letter, int& S, int& R)
{
    // P is 1-based; 0 or past the template end finds nothing.
    if (P < 1 || P > Template.size())
        return false;
    const QChar at = Template[P - 1];
    // A caret on a separator looks at the next character. In "DD/MM/YYYY", P 3 moves to 4 and
    // finds the month.
    if (at == u'/' || at == u':' || at == FormatSettings.DateSeparator || at == FormatSettings.TimeSeparator)
        ++P;
    if (P > Template.size() || !IsElementLetter(Template[P - 1]))
        return false;
    Letter = Template[P - 1];
    // Each letter occurs once in a valid format, so its first position starts the whole run.
    S = int(Template.indexOf(Letter)) + 1;
    R = 0;
    while (S - 1 + R < Template.size() && Template[S - 1 + R] == Letter)
        ++R;
    return true;
}

QString StepDateTimeElementText(const QString& Text, QChar Letter, int S, int R, bool Up)
{
    // Minutes and seconds fall to the default 0 to 59 range. Days wrap within 1 to 31 whatever the
    // month.
    int low = 0, high = 59;
    switch (Letter.unicode()) {
    case 'D': low = 1; high = 31; break;
    case 'M': low = 1; high = 12; break;
    // A two-digit year element wraps within its two digits, so the text keeps its layout.
    case 'Y': low = R <= 2 ? 0 : 1; high = R <= 2 ? 99 : 9999; break;
    case 'H': low = 0; high = 23; break;
    default: break;
    }
    int v = ReadElementNumber(Text, S, R);
    // An unreadable element counts as 0. Stepping up gives the low bound plus one; stepping down a
    // day gives 31.
    if (v < 0)
        v = 0;
    if (Up)
        v = v + 1 > high ? low : v + 1;
    else
        v = v - 1 < low ? high : v - 1;
    // Zero-padded to the run length, so 7 in a two-digit slot is "07" and the text keeps its
    // layout.
    const QString digits = QStringLiteral("%1").arg(v, R, 10, QLatin1Char('0'));
    QString out = Text;
    // Short text is space-padded first, so the replacement always lands at the element's position.
    if (out.size() < S - 1 + R)
        out = out.leftJustified(S - 1 + R, u' ');
    out.replace(S - 1, R, digits);
    return out;
}

// ============================================================================================
// The control
// ============================================================================================

DOV_PUBLISHED(TCustomDBDateTimeEditEh) {}

DOV_PUBLISHED(TDBDateTimeEditEh)
{
    using E = TDBDateTimeEditEh;
    // Publishes the properties shared by the data edits before this control's own ones.
    PublishDBEditCommonEh(P);
    P.Prop("EditButton", &E::EditButton, &E::SetEditButton);
    P.Prop("WordWrap", &E::WordWrap, &E::SetWordWrap).Default(false);
    P.Prop("Kind", &E::Kind, &E::SetKind).Stored(&E::IsKindStored);
    P.Prop("EditFormat", &E::EditFormat, &E::SetEditFormat).Stored(&E::IsEditFormatStored);
    P.Prop("Value", &E::Value, &E::SetValue);
    P.Event("OnButtonClick", &E::OnButtonClick);
    P.Event("OnButtonDown", &E::OnButtonDown);
    P.Event("OnCloseUp", &E::OnCloseUp);
    P.Event("OnDropDown", &E::OnDropDown);
}

TDBDateTimeEditEh::TDBDateTimeEditEh(TComponent* AOwner) : TCustomDBDateTimeEditEh(AOwner) {}

TCustomDBDateTimeEditEh::TCustomDBDateTimeEditEh(TComponent* AOwner) : TCustomDBEditEh(AOwner)
{
    // Keeps the component name from being copied into the text at design time.
    ControlStyle.Exclude(csSetCaption);
}

void TCustomDBDateTimeEditEh::AfterConstruction()
{
    TCustomDBEditEh::AfterConstruction();
    // The locale's year length is read before the first mask is built, so that mask uses it.
    UpdateFourDigitYear();
    UpdateMask();
}

TCustomDBDateTimeEditEh::~TCustomDBDateTimeEditEh()
{
    // The calendar is created lazily in DropDown and owned here.
    delete FDropDownCalendar;
    FDropDownCalendar = nullptr;
}

TPopupMonthCalendarEh* TCustomDBDateTimeEditEh::DropDownCalendar() const
{
    // DropDown assigns only this calendar type to the field.
    return static_cast<TPopupMonthCalendarEh*>(FDropDownCalendar);
}

TEditButtonEh* TCustomDBDateTimeEditEh::CreateEditButton()
{
    // Creates a button that is visible from the start.
    return Create<TVisibleEditButtonEh>(static_cast<TWinControl*>(this));
}

// ---- formats ----

void TCustomDBDateTimeEditEh::SetKind(TDateTimeKindEh Value)
{
    if (FKind == Value)
        return;
    FKind = Value;
    // The mask is rebuilt first; the value is then shown again in the new format.
    UpdateMask();
    LinkDataChanged(nullptr);
}

void TCustomDBDateTimeEditEh::SetEditFormat(const QString& Value)
{
    const TDateTimeKindEh oldKind = FKind;
    // Setting a format always makes the kind custom, even when the format is unchanged.
    FKind = dtkCustomEh;
    if (FEditFormat == Value)
        return;
    const QString oldFormat = FEditFormat;
    FEditFormat = Value;
    {
        // A refused format leaves the control with the one it had.
        auto undo = OnFailure([&] {
            FKind = oldKind;
            FEditFormat = oldFormat;
        });
        UpdateMask();
    }
    LinkDataChanged(nullptr);
}

void TCustomDBDateTimeEditEh::UpdateFourDigitYear()
{
    const bool four = LocaleHasFourDigitYear();
    if (four == FFourDigitYear)
        return;
    FFourDigitYear = four;
    // The mask is rebuilt only when the locale's year length really changed.
    UpdateMask();
}

void TCustomDBDateTimeEditEh::UpdateMask()
{
    QString format = FEditFormat;
    switch (FKind) {
    // The built-in kinds generate their format and store it in FEditFormat; custom keeps the
    // format as set. An empty format clears the mask.
    case dtkDateEh: format = DefaultDateEditFormat(FFourDigitYear); break;
    case dtkTimeEh: format = QStringLiteral("HH:NN:SS"); break;
    case dtkDateTimeEh: format = DefaultDateEditFormat(FFourDigitYear) + QStringLiteral(" HH:NN:SS"); break;
    case dtkCustomEh: break;
    }
    // Read whole before anything changes: the text, its mask and its display format go
    // together.
    TDateTimeElementsMaskPosEh pos;
    const QString mask = format.isEmpty() ? QString() : ParseEditFormat(format, pos);
    FEditFormat = format;
    FDateTimeFormat = format.isEmpty() ? QString() : EditFormatToDateTimeFormat(format);
    FDateTimeMaskPos = pos;
    FStepTemplate = format.isEmpty() ? QString() : EditFormatToStepTemplate(format);
    TCustomMaskEdit::SetEditMask(mask);
}

// ---- value and text ----

void TCustomDBDateTimeEditEh::SetTextInternally(const QString& AText)
{
    // The flag tells Change the text came from the value, so it is not parsed back into FValue.
    // The Finally clears the flag even if setting raises.
    FInternalTextSetting = true;
    auto guard = Finally([this] { FInternalTextSetting = false; });
    TCustomDBEditEh::InternalSetText(AText);
}

namespace {

// No digit and no letter: only blanks and the format's literals.
bool IsBlankDateText(const QString& Text)
{
    for (QChar c : Text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

[[noreturn]] void RaiseInvalidDateTime(const QString& Text)
{
    throw EConvertError(QStringLiteral("Invalid datetime: \"%1\"").arg(Text));
}

} // namespace

void TCustomDBDateTimeEditEh::InternalSetText(const QString& AText)
{
    // Starts from the current value, so components missing from the mask are kept. FValue changes
    // only after the text has parsed.
    Variant v = FValue;
    try {
        if (IsMasked()) {
            TDateTimePartsEh parts;
            // Unread elements arrive as -1 and the composition rejects them, so the parse result
            // itself is not checked.
            ParseTextByMask(AText, FDateTimeMaskPos, parts);
            // Text that holds something but no element is no date either.
            if (!ComposeDateTimeValue(parts, FDateTimeMaskPos, v, false) || (v.IsNull() && !IsBlankDateText(AText)))
                RaiseInvalidDateTime(AText);
        } else {
            // Without a mask, a blank text is null and other text goes through the locale parser,
            // which raises on bad input.
            v = AText.trimmed().isEmpty() ? Variant::Null() : Variant::FromDate(StrToDateTime(AText));
        }
    } catch (const Exception&) {
        // The control shows the value it had, the field's when bound.
        FDataLink->Reset();
        throw;
    }
    FValue = v;
    SetTextInternally(AText);
}

void TCustomDBDateTimeEditEh::InternalSetValue(const Variant& AValue)
{
    // Null and empty both clear the value and the text.
    if (AValue.IsNull() || AValue.IsEmpty()) {
        FValue = Variant::Null();
        SetTextInternally(QString());
        return;
    }
    const TDateTime d = VarToDateTime(AValue);
    // Values outside years 1 to 9999 raise with their numeric form, before anything changes.
    if (!IsDateTimeInRangeEh(d))
        RaiseInvalidDateTime(FloatToStr(d));
    FValue = Variant::FromDate(d);
    // Masked text uses the format derived from the edit format, so it fits the mask slots.
    SetTextInternally(IsMasked() ? FormatDateTime(FDateTimeFormat, d) : DateTimeToStr(d));
}

void TCustomDBDateTimeEditEh::SetValueAndPost(const Variant& Value)
{
    try {
        TCustomDBEditEh::SetValueAndPost(Value);
    } catch (const Exception&) {
        // A failed post resets the link, so the control shows the stored value before the error
        // propagates.
        FDataLink->Reset();
        throw;
    }
}

void TCustomDBDateTimeEditEh::Change()
{
    // User edits update FValue as they are typed, in partial mode. A failure gives null instead of
    // raising, since typing passes through invalid states.
    if (!FInternalTextSetting) {
        try {
            if (IsMasked()) {
                TDateTimePartsEh parts;
                ParseTextByMask(EditText(), FDateTimeMaskPos, parts);
                Variant v = FValue;
                if (!ComposeDateTimeValue(parts, FDateTimeMaskPos, v, false))
                    v = Variant::Null();
                FValue = v;
            } else {
                TDateTime d = 0;
                FValue = TryStrToDateTime(Text(), d) ? Variant::FromDate(d) : Variant::Null();
            }
        } catch (const EConvertError&) {
            FValue = Variant::Null();
        }
    }
    // The base change handling runs in every case, internal text setting included.
    TCustomDBEditEh::Change();
}

void TCustomDBDateTimeEditEh::ValidateEdit()
{
    // A nested call returns at once while the text is being rewritten below.
    if (FEditValidating)
        return;
    FEditValidating = true;
    auto guard = Finally([this] { FEditValidating = false; });
    TCustomDBEditEh::ValidateEdit();
    if (!IsMasked())
        return;
    TDateTimePartsEh parts;
    ParseTextByMask(EditText(), FDateTimeMaskPos, parts);
    Variant v = FValue;
    // Complete mode fills gaps and clamps. "31/04/" followed by a blank year becomes the 30th of
    // April in the current year, rewritten in full format.
    if (!ComposeDateTimeValue(parts, FDateTimeMaskPos, v, true))
        v = Variant::Null();
    FValue = v;
    SetTextInternally(v.IsNull() ? QString() : FormatDateTime(FDateTimeFormat, v.AsDateTime()));
}

bool TCustomDBDateTimeEditEh::IsEmpty()
{
    // A masked edit is empty when its text equals the mask's blank text.
    return IsMasked() ? EditText() == BlankText() : Text().isEmpty();
}

void TCustomDBDateTimeEditEh::DataChanged()
{
    try {
        if (TField* f = FDataLink->Field()) {
            Variant v;
            bool handled = false;
            // The handler may supply the value. When it does, the field's alignment is not
            // checked.
            if (OnGetFieldData)
                OnGetFieldData(this, v, handled);
            if (handled) {
                InternalSetValue(v);
            } else {
                if (f->Alignment() != FAlignment)
                    Invalidate();
                InternalSetValue(f->Value());
            }
        } else if (DataIndepended()) {
            InternalSetValue(FDataLink->DataIndependentValue);
        } else {
            InternalSetValue(Variant::Null());
        }
    } catch (const EVariantError&) {
        InternalSetValue(Variant::Null());
    } catch (const EConvertError&) {
        // A stored value the control cannot show (outside years 1 to 9999): shown empty and
        // left alone in the field, which is written only when the user changes the text.
        InternalSetValue(Variant::Null());
    }
    // Runs after every outcome; the control then reads as unmodified.
    UpdateReadOnlyState();
    Modified = false;
}

void TCustomDBDateTimeEditEh::UpdateFieldFromText()
{
    // The base value starts from the field's value, or from the held value in independent mode.
    Variant start = FDataLink->DataIndependentValue;
    if (!DataIndepended())
        start = FDataLink->Field() ? FDataLink->Field()->Value() : Variant::Null();
    // A stored value the control shows empty (a text that is no date) lends the typed date
    // nothing, as an empty field does; otherwise the user could never write a date over it.
    try {
        if (!start.IsNull() && !start.IsEmpty() && !IsDateTimeInRangeEh(VarToDateTime(start)))
            start = Variant::Null();
    } catch (const EVariantError&) {
        start = Variant::Null();
    } catch (const EConvertError&) {
        start = Variant::Null();
    }
    Variant v;
    if (IsMasked()) {
        v = start;
        // The typed parts are laid over the stored value in complete mode. Elements outside the
        // mask keep the stored ones, so a date-only mask keeps the field's time.
        if (!ComposeDateTimeValue(DecomposeDateTimeValue(FValue), FDateTimeMaskPos, v, true))
            v = Variant::Null();
    } else {
        v = Text().trimmed().isEmpty() ? Variant::Null() : Variant::FromDate(StrToDateTime(Text()));
    }
    FDataLink->SetValue(v);
}

QString TCustomDBDateTimeEditEh::GetDisplayTextForPaintCopy()
{
    // At design time without data the control shows its name.
    if (ComponentState().Contains(csDesigning) && !FDataLink->Active())
        return Name();
    // Painting a copy, as for another record, formats the field's value directly; the control's
    // own text belongs to the current record.
    if (ControlState.Contains(csPaintCopy) && Field()) {
        TField* f = Field();
        if (f->IsNull())
            return QString();
        return IsMasked() ? FormatDateTime(FDateTimeFormat, f->AsDateTime()) : DateTimeToStr(f->AsDateTime());
    }
    return EditText();
}

void TCustomDBDateTimeEditEh::FilterMRUItem(const QString& AText, bool& Accept)
{
    QString s = Text();
    // Trailing blanks and date separators are dropped before prefix matching, so "12/  /    "
    // matches items starting "12".
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == FormatSettings.DateSeparator))
        s.chop(1);
    Accept = AText.startsWith(s, Qt::CaseInsensitive);
}

// ---- stepping and keys ----

bool TCustomDBDateTimeEditEh::CanStep()
{
    // Calling Edit puts the link into editing as a side effect, so a successful check has already
    // started the edit.
    return IsMasked() && !ReadOnly() && FDataLink->Edit();
}

void TCustomDBDateTimeEditEh::StepDateTimeElement(bool Up)
{
    // Uses the selection's left end, whichever way it was made, turned 1-based.
    const int p = std::min(SelStart(), SelStart() + SelLength()) + 1;
    QChar letter;
    int s = 0, r = 0;
    if (!FindDateTimeElement(FStepTemplate, p, letter, s, r))
        return;
    // Read back like typing, so the value follows the stepped text.
    TCustomMaskEdit::SetEditText(StepDateTimeElementText(EditText(), letter, s, r, Up));
    // The stepped element is selected again, so repeated steps keep hitting it.
    SetSelStart(s - 1);
    SetSelLength(r);
}

void TCustomDBDateTimeEditEh::KeyDown(Word& Key, TShiftState Shift)
{
    if (FCalendarVisible) {
        // With the calendar open, navigation keys without Alt, and Ctrl+Home or Ctrl+End, go to
        // the calendar and are consumed.
        const bool ctrlHomeEnd = (Key == VK_HOME || Key == VK_END) && Shift == TShiftState{ssCtrl};
        const bool nav = (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT ||
                          Key == VK_RIGHT) &&
                         !Shift.Contains(ssAlt);
        if (nav || ctrlHomeEnd) {
            FDropDownCalendar->Perform(WM_KEYDOWN, Key, 1);
            Key = 0;
            return;
        }
        // Enter and Esc close the calendar in the key press.
        if (Key == VK_RETURN || Key == VK_ESCAPE)
            return;
    }
    if (IsMasked() && Shift.Empty()) {
        if ((Key == VK_UP || Key == VK_DOWN) && !ReadOnly()) {
            // OnKeyDown is called here because this branch returns before the base handler would
            // call it. The handler may zero the key to stop the step.
            if (OnKeyDown)
                OnKeyDown(this, Key, Shift);
            if (Key != 0 && FDataLink->Edit()) {
                StepDateTimeElement(Key == VK_UP);
                // Consumed: the edit would move the caret off the selected element.
                Key = 0;
            }
            return;
        }
        // A selection longer than one character collapses to its start for Left, or to its last
        // character for Right, before the base moves the caret.
        if ((Key == VK_LEFT || Key == VK_RIGHT) && std::abs(SelLength()) > 1) {
            const int a = std::min(SelStart(), SelStart() + SelLength());
            SetSelStart(Key == VK_LEFT ? a : a + std::abs(SelLength()) - 1);
        }
    }
    TCustomDBEditEh::KeyDown(Key, Shift);
}

void TCustomDBDateTimeEditEh::KeyPress(QChar& Key)
{
    // Enter accepts the calendar's date and Esc cancels; both keys are consumed.
    if (FCalendarVisible && (Key == QChar(13) || Key == QChar(27))) {
        CloseUp(Key == QChar(13));
        Key = QChar(0);
        return;
    }
    // The key handler sees the key as typed, before a separator jumps.
    if (!OfferKeyToHandlers(Key))
        return;
    // A typed separator jumps to the next element of the control's own format (before the
    // mask edit sees it).
    if (IsMasked() && !Key.isNull() && (Key == FormatSettings.DateSeparator || Key == FormatSettings.TimeSeparator)) {
        const QString t = EditText();
        // Searches the typed separator from the selection's end. The element after it is selected:
        // in "12/05/    " typing "/" at the start selects the month at 4. Without a later
        // separator the search goes back to the first element.
        const int from = std::max(SelStart(), SelStart() + SelLength());
        const int at = int(t.indexOf(Key, from));
        const int p = at >= 0 ? at + 2 : 1;
        QChar letter;
        int s = 0, r = 0;
        if (FindDateTimeElement(FStepTemplate, p, letter, s, r)) {
            SetSelStart(s - 1);
            SetSelLength(r);
        } else {
            SetSelStart(p - 1);
        }
        Key = QChar(0);
        return;
    }
    // Every other key goes on to the edit's own handling.
    TakeKeyPress(Key);
}

bool TCustomDBDateTimeEditEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    // Base handling wins. The step happens only without modifiers, and only when editing can
    // start.
    if (TCustomDBEditEh::DoMouseWheelDown(Shift, MousePos))
        return true;
    if (!Shift.Empty() || !CanStep())
        return false;
    StepDateTimeElement(false);
    return true;
}

bool TCustomDBDateTimeEditEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    if (TCustomDBEditEh::DoMouseWheelUp(Shift, MousePos))
        return true;
    if (!Shift.Empty() || !CanStep())
        return false;
    StepDateTimeElement(true);
    return true;
}

void TCustomDBDateTimeEditEh::CMMouseWheel(TMessage& M)
{
    // An open calendar takes the wheel and the edit does not step.
    if (FCalendarVisible && FDropDownCalendar) {
        FDropDownCalendar->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMMouseWheel(M);
}

void TCustomDBDateTimeEditEh::CMWantSpecialKey(TMessage& M)
{
    // Claims Enter and Esc while the calendar is open, so they reach KeyPress.
    if (FCalendarVisible && (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE)) {
        M.Result = 1;
        return;
    }
    TCustomDBEditEh::CMWantSpecialKey(M);
}

void TCustomDBDateTimeEditEh::CMEnter(TMessage& M)
{
    // The locale is read again on entry, so a changed year length takes effect when the control is
    // focused.
    UpdateFourDigitYear();
    TCustomDBEditEh::CMEnter(M);
}

// ---- the calendar ----

bool TCustomDBDateTimeEditEh::IsCalendarWindow(TControl* Control) const
{
    // Covers the calendar and any control inside it.
    return Control && FDropDownCalendar && (Control == FDropDownCalendar || FDropDownCalendar->ContainsControl(Control));
}

void TCustomDBDateTimeEditEh::WMKillFocus(TMessage& M)
{
    TCustomDBEditEh::WMKillFocus(M);
    if (FCalendarVisible) {
        // The message's parameter is the window getting focus. Focus moving into the calendar
        // leaves it open; anywhere else cancels.
        const HWND to = HWND(M.WParam);
        if (!IsCalendarWindow(to ? FindControl(to) : nullptr))
            CloseUp(false);
    }
}

void TCustomDBDateTimeEditEh::CMCancelMode(TMessage& M)
{
    TCustomDBEditEh::CMCancelMode(M);
    auto* target = reinterpret_cast<TControl*>(M.LParam);
    // Cancel mode raised by this control, its children or the calendar keeps the calendar open.
    if (FCalendarVisible && target != this && !ContainsControl(target) && !IsCalendarWindow(target))
        CloseUp(false);
}

void TCustomDBDateTimeEditEh::UpdateState()
{
    TCustomDBEditEh::UpdateState();
    // The dataset went away under the open calendar: nothing can take its date.
    if (FCalendarVisible && !DataIndepended() && !FDataLink->Active())
        CloseUp(false);
}

void TCustomDBDateTimeEditEh::DropDown()
{
    if (FCalendarVisible)
        return;
    // OnDropDown runs before the calendar is created or placed.
    if (OnDropDown)
        OnDropDown(this);
    // Created hidden once and reused on later openings.
    if (!FDropDownCalendar) {
        auto* cal = Create<TPopupMonthCalendarEh>(this);
        cal->SetVisible(false);
        FDropDownCalendar = cal;
    }
    auto* cal = DropDownCalendar();
    // Opens on the value's date, or on today when empty.
    cal->SetDate(FValue.IsNull() ? Date() : DateOf(FValue.AsDateTime()));
    // The handle is made first so the size is known before placing.
    cal->HandleNeeded();
    TPoint p;
    PlaceDropDownUnderControl(this, cal, UseRightToLeftAlignment() ? taRightJustify : taLeftJustify, p);
    cal->SetBounds(p.X, p.Y, cal->Width(), cal->Height());
    cal->SetVisible(true);
    FCalendarVisible = true;
}

void TCustomDBDateTimeEditEh::CloseUp(bool Accept)
{
    if (!FCalendarVisible)
        return;
    // Cleared first, so the cancel and focus calls below that re-enter CloseUp return at once.
    FCalendarVisible = false;
    if (HWND cap = GetCapture())
        if (TWinControl* c = FindControl(cap))
            c->Perform(WM_CANCELMODE, 0, 0);
    if (HWND focus = GetFocus(); focus && IsCalendarWindow(FindControl(focus)))
        SetFocus();
    FDropDownCalendar->SetVisible(false);
    if (Accept && !ReadOnly() && FDataLink->Edit()) {
        // The calendar date takes the previous value's time, subtracted for dates before the
        // epoch.
        TDateTime d = DateOf(DropDownCalendar()->Date());
        if (!FValue.IsNull()) {
            const TDateTime t = TimeOf(FValue.AsDateTime());
            d = d < 0 ? d - t : d + t;
        }
        Variant v = FValue;
        // Only elements in the mask take the new date. A time-only mask ignores the picked day,
        // and a null previous value starts from 1900-01-01.
        if (!ComposeDateTimeValue(DecomposeDateTimeValue(Variant::FromDate(d)), FDateTimeMaskPos, v, true))
            v = Variant::Null();
        InternalSetValue(v);
        if (Focused())
            SelectAll();
    }
    // Runs on every close, accepted or not.
    ClearDropDownState();
    if (OnCloseUp)
        OnCloseUp(this, Accept);
}

void TCustomDBDateTimeEditEh::DropDownButtonDown(TEditButtonControlEh* ButtonControl)
{
    // Holds the button down while the calendar is open. If DropDown left it closed, the button is
    // released.
    ButtonControl->SetAlwaysDown(true);
    TCustomDBEditEh::DropDownButtonDown(ButtonControl);
    DropDown();
    if (FCalendarVisible)
        SetDropDownState(ButtonOfLine(LineOfButtonControl(ButtonControl)), ButtonControl);
    else
        ButtonControl->SetAlwaysDown(false);
}

void TCustomDBDateTimeEditEh::EditButtonDownDefaultAction(TEditButtonEh* EditButton,
                                                          TEditButtonControlEh* EditButtonControl, bool TopButton,
                                                          bool& AutoRepeat, bool& Handled)
{
    (void)AutoRepeat;
    // Up-down buttons step the element under the caret: the top button steps up, the other down.
    if (EditButton->Style() == ebsUpDownEh || EditButton->Style() == ebsAltUpDownEh) {
        if (CanStep())
            StepDateTimeElement(TopButton);
        Handled = true;
        return;
    }
    if (!FDroppedDown) {
        DropDownButtonDown(EditButtonControl);
        FNoClickCloseUp = true;
    }
    Handled = true;
}

// The press has already opened the calendar, so a click does nothing.
void TCustomDBDateTimeEditEh::EditButtonClickDefaultAction(TEditButtonEh*, TEditButtonControlEh*, bool&) {}

bool TCustomDBDateTimeEditEh::PassMouseToCalendar(TControl* From, UINT Msg, int X, int Y)
{
    // Only while the calendar is open, and only if it accepts the press.
    return FCalendarVisible && PassPressToDropDownEh(FDropDownCalendar, From, Msg, X, Y);
}

void TCustomDBDateTimeEditEh::EditButtonMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A left release while the calendar is open goes to the calendar when it accepts it, as when a
    // drag starts on the button.
    if (Button == mbLeft && PassMouseToCalendar(dynamic_cast<TControl*>(Sender), WM_LBUTTONUP, X, Y))
        return;
    TCustomDBEditEh::EditButtonMouseUp(Sender, Button, Shift, X, Y);
}

void TCustomDBDateTimeEditEh::EditButtonMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    if (PassMouseToCalendar(dynamic_cast<TControl*>(Sender), WM_MOUSEMOVE, X, Y))
        return;
    TCustomDBEditEh::EditButtonMouseMove(Sender, Shift, X, Y);
    auto* button = dynamic_cast<TEditButtonControlEh*>(Sender);
    // Only a drag from a first-line button that holds the capture, while the calendar is open, is
    // passed on.
    if (!FCalendarVisible || !button || !button->MouseCapture() || LineOfButtonControl(button) != 0)
        return;
    // The point is converted from button to screen to calendar coordinates. Outside the calendar
    // nothing changes.
    const TPoint p = FDropDownCalendar->ScreenToClient(button->ClientToScreen(TPoint(X, Y)));
    if (!PtInRect(FDropDownCalendar->ClientRect(), p))
        return;
    // The button gives up its capture and the calendar gets a press at that point, so it tracks
    // the drag from there.
    button->Perform(WM_CANCELMODE, 0, 0);
    FDropDownCalendar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.X), WORD(p.Y)));
}
