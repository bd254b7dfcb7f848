/*
 * Publishes the page margins and the header and footer settings, copies them between objects, and
 * expands the header and footer macros in one left-to-right pass. The print component keeps a grid
 * reference, which its Notification clears when the grid goes. It converts its margins when the
 * unit changes, and replaces name-value substitutes in plain text and inside hidden rich edits,
 * which are saved as binary properties. The prnlayout functions turn these settings into device
 * pixels: the scale, the printable rectangle, the line width, fitted column widths, the bands, the
 * page blocks and the header or footer heights.
 */
#include "PrnDbgeh.h"
#include "PrnDgDlg.h"

#include "components/dbgrid/DBGridEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/ComCtrls.h"

#include <cmath>

DOV_PUBLISHED(TPageParams)
{
    // A margin of none is a margin like any other: only the default 2 goes unwritten.
    P.Prop("BottomMargin", &TPageParams::BottomMargin, &TPageParams::SetBottomMargin).Default(Default.Value);
    P.Prop("LeftMargin", &TPageParams::LeftMargin, &TPageParams::SetLeftMargin).Default(Default.Value);
    P.Prop("RightMargin", &TPageParams::RightMargin, &TPageParams::SetRightMargin).Default(Default.Value);
    P.Prop("TopMargin", &TPageParams::TopMargin, &TPageParams::SetTopMargin).Default(Default.Value);
}

// Copies the four margins as they stand, with no unit conversion; a source of any other type goes
// to the inherited Assign.
void TPageParams::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TPageParams*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    FTopMargin = src->FTopMargin;
    FBottomMargin = src->FBottomMargin;
    FLeftMargin = src->FLeftMargin;
    FRightMargin = src->FRightMargin;
}

DOV_PUBLISHED(TPageColontitle)
{
    P.Prop("CenterText", &TPageColontitle::CenterText, &TPageColontitle::SetCenterText)
        .Stored(&TPageColontitle::IsCenterStored);
    P.Prop("Font", &TPageColontitle::Font, &TPageColontitle::SetFont);
    P.Prop("LeftText", &TPageColontitle::LeftText, &TPageColontitle::SetLeftText).Stored(&TPageColontitle::IsLeftStored);
    P.Prop("LineType", &TPageColontitle::LineType, &TPageColontitle::SetLineType).Default(pcltNon);
    P.Prop("RightText", &TPageColontitle::RightText, &TPageColontitle::SetRightText)
        .Stored(&TPageColontitle::IsRightStored);
}

TPageColontitle::TPageColontitle()
    : FLeftText(std::make_unique<TStringList>()),
      FCenterText(std::make_unique<TStringList>()),
      FRightText(std::make_unique<TStringList>()),
      FFont(std::make_unique<TFont>())
{
}

TPageColontitle::~TPageColontitle() = default;

// Each list and the font are filled through their own Assign, so this object keeps its own
// instances rather than sharing the source's.
void TPageColontitle::Assign(TPersistent* Source)
{
    auto* src = dynamic_cast<TPageColontitle*>(Source);
    if (!src) {
        inherited::Assign(Source);
        return;
    }
    FLeftText->Assign(src->FLeftText.get());
    FCenterText->Assign(src->FCenterText.get());
    FRightText->Assign(src->FRightText.get());
    FFont->Assign(src->FFont.get());
    FLineType = src->FLineType;
}

// ---- macros ----

namespace {
const QString PageMacro = QStringLiteral("&[Page]");
const QString PagesMacro = QStringLiteral("&[Pages]");
}  // namespace

QString TPrintMacrosEh::Apply(const QString& Text) const
{
    const QString names[] = {PageMacro,
                             QStringLiteral("&[ShortDate]"),
                             QStringLiteral("&[Date]"),
                             QStringLiteral("&[LongDate]"),
                             QStringLiteral("&[Time]"),
                             PagesMacro};
    const QString shortDate = FormatDateTime(FormatSettings.ShortDateFormat, When);
    const QString values[] = {QString::number(Page),
                              shortDate,
                              shortDate,
                              FormatDateTime(FormatSettings.LongDateFormat, When),
                              FormatDateTime(FormatSettings.LongTimeFormat, When),
                              QString::number(Pages)};
    // One pass from left to right: inserted values are never searched again.
    QString out;
    out.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        bool replaced = false;
        // A doubled "&" is copied through: in "&&[Page]" the first "&" is followed by "&[Pag",
        // which matches no name, and the second has an "&" before it, so the output is "&&[Page]".
        if (Text[i] == u'&' && !(i > 0 && Text[i - 1] == u'&')) {
            for (int k = 0; k < 6; ++k) {
                // Near the end of the text, mid gives a shorter view that cannot equal the name,
                // so a cut-off macro stays as literal text.
                if (QStringView(Text).mid(i, names[k].size()).compare(names[k], Qt::CaseInsensitive) == 0) {
                    out += values[k];
                    i += names[k].size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += Text[i++];
    }
    return out;
}

// Run lays out every row before drawing any page when a header or footer text uses this macro,
// because the page total is only known then.
bool TPrintMacrosEh::UsesPages(const QString& Text) { return Text.contains(PagesMacro, Qt::CaseInsensitive); }

// ---- the component ----

DOV_PUBLISHED(TPrintDBGridEh)
{
    P.Prop("DBGridEh", &TPrintDBGridEh::DBGridEh, &TPrintDBGridEh::SetDBGridEh);
    P.Prop("Options", &TPrintDBGridEh::Options, &TPrintDBGridEh::SetOptions).NoDefault();
    P.Prop("Page", &TPrintDBGridEh::Page, &TPrintDBGridEh::SetPage);
    P.Prop("PageFooter", &TPrintDBGridEh::PageFooter, &TPrintDBGridEh::SetPageFooter);
    P.Prop("PageHeader", &TPrintDBGridEh::PageHeader, &TPrintDBGridEh::SetPageHeader);
    P.Prop("PrintFontName", &TPrintDBGridEh::PrintFontName, &TPrintDBGridEh::SetPrintFontName);
    P.Prop("Title", &TPrintDBGridEh::Title, &TPrintDBGridEh::SetTitle).Stored(&TPrintDBGridEh::IsTitleStored);
    P.Prop("Units", &TPrintDBGridEh::Units, &TPrintDBGridEh::SetUnits).NoDefault();
    P.Event("OnAfterPrint", &TPrintDBGridEh::OnAfterPrint);
    P.Event("OnBeforePrint", &TPrintDBGridEh::OnBeforePrint);
    P.Event("OnPrinterSetupDialog", &TPrintDBGridEh::OnPrinterSetupDialog);
}

TPrintDBGridEh::TPrintDBGridEh(TComponent* AOwner)
    : TComponent(AOwner),
      FPage(std::make_unique<TPageParams>()),
      FPageHeader(std::make_unique<TPageColontitle>()),
      FPageFooter(std::make_unique<TPageColontitle>()),
      FTitle(std::make_unique<TStringList>())
{
}

TPrintDBGridEh::~TPrintDBGridEh() = default;

// Registering for free notification lets Notification clear FDBGridEh when the grid is destroyed,
// so the pointer never outlives it.
void TPrintDBGridEh::SetDBGridEh(TDBGridEh* Value)
{
    FDBGridEh = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TPrintDBGridEh::Notification(TComponent* AComponent, TOperation Operation)
{
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDBGridEh)
        FDBGridEh = nullptr;
}

// Converts the margins to the new unit: centimetres to inches multiply by 0.3937 and inches to
// centimetres by 2.54, so a 2 cm margin becomes 0.7874. While loading, the stored margins are
// already in the stored unit, so only the unit changes.
void TPrintDBGridEh::SetUnits(TMeasureUnits v)
{
    if (v == FUnits)
        return;
    FUnits = v;
    if (ComponentState().Contains(csLoading))
        return;
    const double factor = v == Inches ? 0.3937 : 2.54;
    auto convert = [factor](Currency c) { return Currency::FromDouble(c.ToDouble() * factor); };
    FPage->SetTopMargin(convert(FPage->TopMargin()));
    FPage->SetBottomMargin(convert(FPage->BottomMargin()));
    FPage->SetLeftMargin(convert(FPage->LeftMargin()));
    FPage->SetRightMargin(convert(FPage->RightMargin()));
}

void TPrintDBGridEh::SetSubstitutes(const QStringList& ASubstitutes)
{
    // The check comes before clearing, so an odd list such as three strings raises and leaves the
    // previous pairs in place.
    if (ASubstitutes.size() % 2 != 0)
        throw EPrintLayoutEh(QStringLiteral("Подстановки задаются парами: имя и значение"));
    FSubstitutesNames.clear();
    FSubstitutesValues.clear();
    for (qsizetype i = 0; i < ASubstitutes.size(); i += 2) {
        FSubstitutesNames << ASubstitutes[i];
        FSubstitutesValues << ASubstitutes[i + 1];
    }
}

QString TPrintDBGridEh::Substituted(const QString& Text) const
{
    QString s = Text;
    // Pairs apply in order, so a later name can also match text that an earlier value inserted;
    // empty names are skipped, since an empty search would match everywhere.
    for (qsizetype k = 0; k < FSubstitutesNames.size(); ++k) {
        const QString& name = FSubstitutesNames[k];
        if (name.isEmpty())
            continue;
        // The search goes on after the inserted value, so a value holding its own name ends.
        qsizetype at = s.indexOf(name, 0, Qt::CaseInsensitive);
        while (at >= 0) {
            s.replace(at, name.size(), FSubstitutesValues[k]);
            at = s.indexOf(name, at + FSubstitutesValues[k].size(), Qt::CaseInsensitive);
        }
    }
    return s;
}

// Creates the edit lazily and owns it through the member pointer; it has no owner component, so
// the unique_ptr alone frees it.
TCustomRichEdit* TPrintDBGridEh::RichText(std::unique_ptr<TCustomRichEdit>& Edit)
{
    if (!Edit) {
        // Never shown: it only keeps the text and lays it out on the printer.
        Edit.reset(Create<TRichEdit>(nullptr));
        Edit->SetVisible(false);
    }
    return Edit.get();
}

TStrings* TPrintDBGridEh::BeforeGridText() { return RichText(FBeforeGridText)->Lines(); }
TStrings* TPrintDBGridEh::AfterGridText() { return RichText(FAfterGridText)->Lines(); }

namespace {
// The value's saved form loaded into the list, so formatting travels with the text.
void CopyThroughStream(TStrings* From, TStrings* To)
{
    // Copying a list into itself is skipped. A null source still loads an empty stream into the
    // target.
    if (From == To)
        return;
    TMemoryStream s;
    if (From)
        From->SaveToStream(&s);
    s.SetPosition(0);
    To->LoadFromStream(&s);
}
}  // namespace

void TPrintDBGridEh::SetBeforeGridText(TStrings* Value) { CopyThroughStream(Value, BeforeGridText()); }
void TPrintDBGridEh::SetAfterGridText(TStrings* Value) { CopyThroughStream(Value, AfterGridText()); }

void TPrintDBGridEh::DefineProperties(TFiler* Filer)
{
    inherited::DefineProperties(Filer);
    // The edit is written only when it exists and has lines. Reading creates it on demand through
    // RichText, so a form with no such data never makes the edit.
    auto define = [this, Filer](const QString& Name, std::unique_ptr<TCustomRichEdit>& Edit) {
        Filer->DefineBinaryProperty(
            Name, [this, &Edit](TStream* s) { RichText(Edit)->Lines()->LoadFromStream(s); },
            [&Edit](TStream* s) { Edit->Lines()->SaveToStream(s); }, Edit && Edit->Lines()->Count() > 0);
    };
    define(QStringLiteral("BeforeGridText_Data"), FBeforeGridText);
    define(QStringLiteral("AfterGridText_Data"), FAfterGridText);
}

// Each match is replaced both in the edit, through its selection, and in the local copy. This
// keeps the positions of later matches in step with the edit's text.
void TPrintDBGridEh::Substitute(TCustomRichEdit* Edit) const
{
    // Positions count a paragraph break as one character, as the edit's selection does.
    QString text = Edit->Lines()->Count() > 0 ? Edit->Lines()->Strings(0) : QString();
    for (int i = 1; i < Edit->Lines()->Count(); ++i)
        text += u'\n' + Edit->Lines()->Strings(i);
    for (qsizetype k = 0; k < FSubstitutesNames.size(); ++k) {
        const QString& name = FSubstitutesNames[k];
        const QString& value = FSubstitutesValues[k];
        if (name.isEmpty())
            continue;
        // The search goes on after the inserted value, so a value holding its own name ends.
        for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(name, at + value.size(), Qt::CaseInsensitive)) {
            Edit->SetSelStart(int(at));
            Edit->SetSelLength(int(name.size()));
            Edit->SetSelText(value);
            text.replace(at, name.size(), value);
        }
    }
}

bool TPrintDBGridEh::PrinterSetupDialog() { return PrnDBGridEhSetupDialog()->Execute(this); }

// ---- layout arithmetic ----

namespace prnlayout {

// Printer dots per screen pixel, for example 600 dpi over 96 gives 6.25. A missing resolution on
// either side gives 1, so sizes stay as they are.
double Scale(int PrinterPpi, int ScreenPpi)
{
    if (PrinterPpi <= 0 || ScreenPpi <= 0)
        return 1;
    return double(PrinterPpi) / ScreenPpi;
}

TPageRect PageRect(const TPageParams* Page, TMeasureUnits Units, int PpiX, int PpiY, int PageWidth, int PageHeight,
                   int FullPageWidth, int FullPageHeight)
{
    // For centimetres the pixels are Ppi × margin / 2.54. At 600 dpi a 2 cm margin is 472 pixels.
    const double d = Units == Inches ? 1 : 2.54;
    // Half of the unprintable difference is taken for each side. With a full width of 5100 and a
    // page width of 4800 that is 150, so a 472-pixel left margin starts at 322 and the right edge
    // lands at 4800 + 150 − 472 = 4478.
    const int offX = (FullPageWidth - PageWidth) / 2;
    const int offY = (FullPageHeight - PageHeight) / 2;
    // In pixels as doubles until clamped to the page: a margin can be far more pixels than an
    // int holds, and must not wrap round to no margin at all.
    auto pixels = [d](int Ppi, Currency Margin) { return std::nearbyint(Ppi * Margin.ToDouble() / d); };
    const double left = std::max(pixels(PpiX, Page->LeftMargin()) - offX, 0.0);
    const double top = std::max(pixels(PpiY, Page->TopMargin()) - offY, 0.0);
    const double right = std::min(PageWidth + offX - pixels(PpiX, Page->RightMargin()), double(PageWidth));
    const double bottom = std::min(PageHeight + offY - pixels(PpiY, Page->BottomMargin()), double(PageHeight));
    if (right - left < 1 || bottom - top < 1)
        throw EPrintLayoutEh(QStringLiteral("Поля страницы не оставляют места для печати"));
    TPageRect r;
    r.Left = int(left);
    r.Top = int(top);
    r.Right = int(right);
    r.Bottom = int(bottom);
    return r;
}

// At 600 × 600 dpi lines are 6 dots wide. At 96 dpi the quotient is 0, so lines are held to 1 dot.
int LineWidth(int PpiX, int PpiY) { return std::max(1, (PpiX + PpiY) / 200); }

// Each width is scaled by Available/sum and floored. For example, 300, 200, 100 into 400 gives
// 200, 133, 66, which total 399. Nothing changes when the widths already fit, the list is empty or
// Available is not positive.
void FitWidths(std::vector<int>& Widths, int Available)
{
    long long sum = 0;
    for (int w : Widths)
        sum += w;
    if (Widths.empty() || Available <= 0 || sum <= Available)
        return;
    long long newSum = 0;
    for (int& w : Widths) {
        w = int((long long)w * Available / sum);
        newSum += w;
    }
    if (newSum > Available)
        Widths.back() -= int(newSum - Available);
}

// Each width is scaled up and floored, and the last column gets what the flooring lost. For
// example, 100, 100, 100 spread over 400 gives 133, 133, 134. Widths that already fill Available,
// or sum to nothing, stay as they are.
void SpreadWidths(std::vector<int>& Widths, int Available)
{
    long long sum = 0;
    for (int w : Widths)
        sum += w;
    if (Widths.empty() || sum <= 0 || sum >= Available)
        return;
    long long newSum = 0;
    for (int& w : Widths) {
        w = int((long long)w * Available / sum);
        newSum += w;
    }
    Widths.back() += int(Available - newSum);
}

std::vector<int> Bands(const std::vector<int>& Widths, int Left, int Right, int LineWidth)
{
    std::vector<int> ends;
    // The first band starts after the left grid line. A column wider than the page is capped to
    // the page width, so it fills a band of its own.
    int x = Left + LineWidth;
    for (size_t i = 0; i < Widths.size(); ++i) {
        const int w = std::min(Widths[i], Right - Left);
        x += w;
        // A column that overflows starts the next band, but the first column never closes an empty
        // band. For example, widths 400, 400, 400 with Left 0, Right 1000 and LW 6 give the bands
        // {1, 2}.
        if (x > Right && i > 0) {
            ends.push_back(int(i) - 1);
            x = Left + LineWidth + w;
        }
    }
    if (!Widths.empty())
        ends.push_back(int(Widths.size()) - 1);
    return ends;
}

// For example, heights 50, 50, 50 with Room 120 take 2 rows. A single row taller than Room is
// still taken alone, so the layout always moves on; a First past the end gives 0.
int BlockRows(const std::vector<int>& Heights, int First, int Room)
{
    int n = 0;
    int used = 0;
    for (size_t i = First; i < Heights.size(); ++i) {
        if (n > 0 && used + Heights[i] > Room)
            break;
        used += Heights[i];
        ++n;
    }
    return n;
}

// At 600 dpi a 100-pixel text with a single rule gives 100 + 30 + 30 = 160, and a double rule adds
// 20 more. With no text and no rule the height is 0.
int ColontitleHeight(int TextHeight, TPageColontitleLineType Line, int PpiY)
{
    int h = TextHeight;
    if (h != 0)
        h += PpiY / 20;
    if (Line != pcltNon)
        h += PpiY / 20;
    if (Line == pcltDoubleLine)
        h += PpiY / 30;
    return h;
}

}  // namespace prnlayout
