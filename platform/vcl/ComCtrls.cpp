/*
 * Implements controls the platform draws itself: a page control with tab sheets, a status bar, a
 * progress bar, a month calendar, and a date picker with a drop-down calendar. A tab sheet joins a
 * page control through SetPageControl, which parents it and calls InsertPage. The page control
 * keeps the ordered page list, shows only the active page and moves the keyboard between tabs. The
 * calendar rebuilds its layout from the font and client size on every paint, hit test and size
 * request, and answers the month-calendar messages in WndProc. The picker edits the short date
 * format part by part from typed digits and opens a popup TPickerCalendar, created on the first
 * drop-down and hidden again by CloseUp.
 */
#include "ComCtrls.h"
#include "Forms.h"

#include <QDate>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>

DOV_PUBLISHED(TTabSheet)
{
    P.Restate("Align").Default(alClient);
    PublishOwnColor(P, clBtnFace);
    P.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
    P.Prop("TabVisible", &TTabSheet::TabVisible).Default(true);
}

// A sheet starts aligned to the client area in button-face colour; Paint of the page control draws
// the frame and tabs around it.
TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner)
{
    FParentColor = false;
    FColor = clBtnFace;
    FAlign = alClient;
    // Not opaque: the sheet paints nothing of its own, its background is erased in its colour.
    ControlStyle = TControlStyle{csAcceptsControls};
}

// Leaving its page control here takes the sheet out of the page list before it is destroyed.
TTabSheet::~TTabSheet() { SetPageControl(nullptr); }

// Removes the sheet from the old control first, then parents and inserts it into the new one.
// Passing null only detaches it; the same control again does nothing.
void TTabSheet::SetPageControl(TPageControl* v)
{
    if (v == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    FPageControl = v;
    if (v) {
        SetParent(v);
        v->InsertPage(this);
    }
}

// Loading a sheet under a page control joins it as a page. Any other parent takes the ordinary
// parenting path.
void TTabSheet::SetParentComponent(TComponent* Value)
{
    if (auto* pc = dynamic_cast<TPageControl*>(Value))
        SetPageControl(pc);
    else
        TCustomControl::SetParentComponent(Value);
}

// -1 when detached; otherwise the sheet's position in the page list, which is also the order of
// the tabs.
int TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    const auto& pages = FPageControl->FPages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

DOV_PUBLISHED(TPageControl)
{
    PublishOwnColor(P, clBtnFace);
    P.Restate("TabStop").Default(true);
    P.Prop("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage);
    P.Event("OnChange", &TPageControl::OnChange);
}

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 289;
    FHeight = 193;
    FTabStop = true;
    FParentColor = false;
    FColor = clBtnFace;
    ControlStyle = TControlStyle{csAcceptsControls, csDoubleClicks, csOpaque};
}

// Clears each page's back pointer, so the sheets' own destructors later find no page control to
// call RemovePage on.
TPageControl::~TPageControl()
{
    for (TTabSheet* p : FPages)
        p->FPageControl = nullptr;
}

// The first page added becomes the active one. Later pages are appended hidden, so exactly one
// page is visible.
void TPageControl::InsertPage(TTabSheet* p)
{
    FPages.push_back(p);
    if (!FActivePage)
        SetActivePage(p);
    else
        p->SetVisible(false);
    Invalidate();
}

// If the active page goes, the first remaining page takes its place, or no page when the list is
// empty.
void TPageControl::RemovePage(TTabSheet* p)
{
    FPages.erase(std::remove(FPages.begin(), FPages.end(), p), FPages.end());
    if (FActivePage == p)
        SetActivePage(FPages.empty() ? nullptr : FPages.front());
    Invalidate();
}

// Pages of another control are refused. Null is accepted and hides every page; each page's
// visibility follows the chosen one. No OnChange fires here, only in ChoosePage.
void TPageControl::SetActivePage(TTabSheet* v)
{
    if (v && v->FPageControl != this)
        return;
    if (v == FActivePage)
        return;
    FActivePage = v;
    for (TTabSheet* p : FPages)
        p->SetVisible(p == v);
    Invalidate();
}

int TPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

// An index out of range chooses no page, which hides every sheet.
void TPageControl::SetActivePageIndex(int v)
{
    SetActivePage(v >= 0 && v < PageCount() ? FPages[size_t(v)] : nullptr);
}

void TPageControl::Change()
{
    if (OnChange)
        OnChange(this);
}

// Walks the list cyclically from From and returns the first page whose tab is visible. With From
// null it starts just outside the list: forward gives the first visible page, backward the last.
// After n steps the walk reaches From itself, so a lone visible tab returns itself; an empty list
// returns null.
TTabSheet* TPageControl::NeighbourTab(TTabSheet* From, bool GoForward) const
{
    const int n = PageCount();
    int at = From ? From->PageIndex() : (GoForward ? n - 1 : 0);
    for (int step = 0; step < n; ++step) {
        at = GoForward ? (at + 1) % n : (at - 1 + n) % n;
        if (FPages[size_t(at)]->TabVisible)
            return FPages[size_t(at)];
    }
    return nullptr;
}

// The user's choice of a page: it fires OnChange and carries the keyboard along. Focus moves only
// if it was inside the old page, and only if OnChange has not chosen yet another page.
void TPageControl::ChoosePage(TTabSheet* Page)
{
    if (!Page || Page == FActivePage || !FEnabled)
        return;
    TCustomForm* form = ::GetParentForm(this);
    TWinControl* had = form ? form->ActiveControl() : nullptr;
    // (a keyboard left on a page that is hidden would be nowhere)
    const bool inside = had && FActivePage && FActivePage->ContainsControl(had);
    SetActivePage(Page);
    Change();
    if (!inside || FActivePage != Page)
        return;
    // Focus goes to the first tab stop of the new page, or to the page control itself when the
    // page has none.
    if (TWinControl* first = Page->FindNextControl(nullptr, true, true, false))
        first->SetFocus();
    else if (CanFocus())
        SetFocus();
}

// Ctrl+Tab moves to the next visible tab and Ctrl+Shift+Tab to the previous one, wherever the
// keyboard is inside the control; Alt turns the keystroke down. Result 1 tells the caller the key
// was used.
void TPageControl::CMChildKey(TMessage& M)
{
    M.Result = 0;
    if (M.WParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return;
    ChoosePage(NeighbourTab(FActivePage, GetKeyState(VK_SHIFT) >= 0));
    M.Result = 1;
}

// The base class may consume the key first. Arrows step through visible tabs, with Right and Down
// going forward; Home and End jump to the first and last visible tab. Any modifier leaves the key
// alone.
void TPageControl::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl) || Shift.Contains(ssShift))
        return;
    switch (Key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        ChoosePage(NeighbourTab(FActivePage, Key == VK_RIGHT || Key == VK_DOWN));
        break;
    case VK_HOME:
        ChoosePage(NeighbourTab(nullptr, true));
        break;
    case VK_END:
        ChoosePage(NeighbourTab(nullptr, false));
        break;
    default:
        return;
    }
    Key = 0;
}

// Repaint on focus gain and loss, because Paint draws the focus mark on the active tab only while
// focused.
void TPageControl::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    Invalidate();
}

void TPageControl::WMKillFocus(TMessage& M)
{
    TCustomControl::WMKillFocus(M);
    Invalidate();
}

namespace {
constexpr int kTabPadding = 6;   // left and right of a tab's caption
constexpr int kFrame = 4;        // the display area's frame
}

// Tab strip height: font height plus 6 pixels, used by the tab layout, the client rectangle and
// Paint alike.
int TPageControl::TabHeight()
{
    const QFontMetrics fm(Font()->QtFont());
    return fm.height() + 6;
}

// Lays out visible tabs left to right from x = 2, each its caption width plus 2 * kTabPadding.
// With captions 40 and 30 pixels wide, tab 0 spans 2..54 and tab 1 spans 54..96. A hidden or
// out-of-range tab gives an empty rectangle.
TRect TPageControl::TabRect(int PageIndex)
{
    if (PageIndex < 0 || PageIndex >= PageCount() || !FPages[size_t(PageIndex)]->TabVisible)
        return TRect();
    const QFontMetrics fm(Font()->QtFont());
    const int h = TabHeight();
    int x = 2;
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* p = FPages[size_t(i)];
        if (!p->TabVisible)
            continue;
        const int w = fm.horizontalAdvance(p->Caption()) + 2 * kTabPadding;
        if (i == PageIndex)
            return TRect(x, 2, x + w, h);
        x += w;
    }
    return TRect();
}

// Linear search over the tab rectangles; an empty rectangle never contains the point, so hidden
// tabs are never hit.
int TPageControl::IndexOfTabAt(int X, int Y)
{
    for (int i = 0; i < PageCount(); ++i)
        if (PtInRect(TabRect(i), TPoint(X, Y)))
            return i;
    return -1;
}

// Sheets fill the area below the tabs, inside a kFrame-wide margin on every side. The rectangle is
// kept from turning negative when the control is smaller than the frame.
void TPageControl::AdjustClientRect(TRect& Rect)
{
    Rect = TRect(Rect.Left + kFrame, Rect.Top + TabHeight() + kFrame, Rect.Right - kFrame, Rect.Bottom - kFrame);
    if (Rect.Right < Rect.Left)
        Rect.Right = Rect.Left;
    if (Rect.Bottom < Rect.Top)
        Rect.Bottom = Rect.Top;
}

// Only a left press on an enabled control picks a tab, and it goes through ChoosePage so focus and
// OnChange behave as they do for keys.
void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !FEnabled)
        return;
    const int i = IndexOfTabAt(X, Y);
    if (i >= 0)
        ChoosePage(FPages[size_t(i)]);
}

void TPageControl::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
    const int h = TabHeight();
    const TRect cr = ClientRect();
    // The display area's frame, then the tabs over its top edge.
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(TRect(cr.Left, h, cr.Right, cr.Bottom));
    c->Font()->Assign(Font());
    for (int i = 0; i < PageCount(); ++i) {
        TRect r = TabRect(i);
        if (IsRectEmpty(r))
            continue;
        const bool active = FPages[size_t(i)] == FActivePage;
        // The active tab is raised by 2 pixels and reaches 1 pixel lower, so its fill covers the
        // frame's top line beneath it.
        if (active) {
            r.Top -= 2;
            r.Bottom += 1;
        }
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(active ? clWindow : clBtnFace);
        c->FillRect(r);
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(r.Left, r.Bottom - 1);
        c->LineTo(r.Left, r.Top);
        c->LineTo(r.Right - 1, r.Top);
        c->LineTo(r.Right - 1, r.Bottom);
        QString text = FPages[size_t(i)]->Caption();
        c->Brush()->SetStyle(bsClear);
        c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
        // the keyboard on the tabs: the chosen one says so
        if (active && Focused()) {
            TRect mark = r;
            InflateRect(mark, -3, -3);
            c->Brush()->SetStyle(bsSolid);
            c->DrawFocusRect(mark);
        }
    }
    c->Brush()->SetStyle(bsSolid);
}

// The collection owns the new panel and returns a pointer that stays valid while the panel is in
// the list.
TStatusPanel* TStatusPanels::Add()
{
    FItems.push_back(std::make_unique<TStatusPanel>());
    return FItems.back().get();
}

DOV_PUBLISHED(TStatusBar)
{
    P.Restate("Align").Default(alBottom);
    PublishOwnColor(P, clBtnFace);
    P.Prop("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
    P.Prop("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FHeight = 19;
    FWidth = 200;
    FParentColor = false;
    FColor = clBtnFace;
    FAlign = alBottom;
    ControlStyle = TControlStyle{csOpaque};
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimpleText(const QString& v)
{
    if (v == FSimpleText)
        return;
    FSimpleText = v;
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool v)
{
    if (v == FSimplePanel)
        return;
    FSimplePanel = v;
    Invalidate();
}

// Simple text is shown when SimplePanel is set or there are no panels. Otherwise each panel takes
// its Width from the left, its text inset by 2, and the last one stretches to the right edge.
void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    TRect r = ClientRect();
    if (FSimplePanel || FPanels.Count() == 0) {
        r.Left += 2;
        QString t = FSimpleText;
        c->TextRect(r, t, TTextFormat{tfVerticalCenter, tfSingleLine});
        return;
    }
    int x = 0;
    for (int i = 0; i < FPanels.Count(); ++i) {
        TStatusPanel* p = FPanels[i];
        const bool last = i == FPanels.Count() - 1;
        TRect pr(x + 2, r.Top, last ? r.Right : x + p->Width, r.Bottom);
        QString t = p->Text;
        c->TextRect(pr, t, TTextFormat{tfVerticalCenter, tfSingleLine});
        x += p->Width;
    }
}

DOV_PUBLISHED(TProgressBar)
{
    PublishOwnColor(P, clBtnFace);
    P.Prop("Style", &TProgressBar::Style, &TProgressBar::SetStyle).Default(pbstNormal);
    P.Prop("Min", &TProgressBar::Min).Default(0);
    P.Prop("Max", &TProgressBar::Max).Default(100);
    P.Prop("Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
    P.Prop("MarqueeInterval", &TProgressBar::MarqueeInterval).Default(10);
}

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 150;
    FHeight = 17;
    FParentColor = false;
    FColor = clBtnFace;
    ControlStyle = TControlStyle{csOpaque};
}

TProgressBar::~TProgressBar() = default;

// Changing style restarts the marquee from the left edge and starts or stops its timer.
void TProgressBar::SetStyle(TProgressBarStyle v)
{
    if (v == FStyle)
        return;
    FStyle = v;
    FMarqueeStep = 0;
    UpdateMarqueeTimer();
    Invalidate();
}

namespace {
constexpr UINT_PTR kMarqueeTimer = 1;
}

// Without a window handle there is no timer to set; CreateWnd calls this again, so a style chosen
// before the handle exists still takes effect. An interval below 1 is raised to 1.
void TProgressBar::UpdateMarqueeTimer()
{
    if (!HandleAllocated())
        return;
    if (FStyle == pbstMarquee)
        SetTimer(Handle(), kMarqueeTimer, UINT(std::max(MarqueeInterval, 1)));
    else
        KillTimer(Handle(), kMarqueeTimer);
}

void TProgressBar::CreateWnd()
{
    TCustomControl::CreateWnd();
    UpdateMarqueeTimer();
}

// Other timer ids and non-marquee styles are ignored. Each tick moves the block 2 pixels.
void TProgressBar::WMTimer(TMessage& M)
{
    if (M.WParam != kMarqueeTimer || FStyle != pbstMarquee)
        return;
    FMarqueeStep += 2;
    Invalidate();
}

// Position is kept within [Min, max(Min, Max)]; when Max is below Min the range collapses to Min,
// which keeps std::clamp's bounds ordered.
void TProgressBar::SetPosition(int v)
{
    v = std::clamp(v, Min, std::max(Min, Max));
    if (v == FPosition)
        return;
    FPosition = v;
    Invalidate();
}

void TProgressBar::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(FColor);
    c->FillRect(r);
    // The track sits in a one-pixel sunken frame; the bar fills what is inside it.
    DrawEdge(c->Handle(), r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    c->Brush()->SetColor(clHighlight);
    if (FStyle == pbstMarquee) {
        // A block a fifth of the well wide runs from the left edge out past the right one.
        const int width = std::max(r.Width() / 5, 1);
        // The block cycles every width + W steps, W being the well's width. With W = 100, width is
        // 20: at step 0 the block is wholly left of the well and clipped away, and at step 60 it
        // spans 40..60.
        const int left = r.Left - width + FMarqueeStep % (r.Width() + width);
        TRect block(std::max(left, r.Left), r.Top, std::min(left + width, r.Right), r.Bottom);
        if (!IsRectEmpty(block))
            c->FillRect(block);
        return;
    }
    // An empty or inverted range draws an empty track instead of dividing by zero.
    if (Max <= Min)
        return;
    TRect done = r;
    // The 64-bit product keeps W * (Position - Min) from overflowing. With W = 100, Min 0, Max 200
    // and Position 50, the bar ends 25 pixels in.
    done.Right = r.Left + int(int64_t(r.Width()) * (FPosition - Min) / (Max - Min));
    c->FillRect(done);
}

// ---------------------------------------------------------------- dates of the calendars

namespace {

// The range of years that the calendars and SYSTEMTIME conversions accept.
constexpr int kFirstYear = 1601, kLastYear = 9999;

TDateTime DayOf(TDateTime D) { return std::trunc(D); }

// The day with the time of day of Source (a negative date carries its time subtracted).
TDateTime WithTimeOf(TDateTime Day, TDateTime Source)
{
    // The time is taken as a positive fraction even from a negative Source. For example, Source
    // 2.75 with Day -3 gives -3.75.
    const double t = std::fabs(Source - std::trunc(Source));
    return Day >= 0 ? Day + t : Day - t;
}

TDateTime FirstDay() { return EncodeDate(kFirstYear, 1, 1); }
TDateTime LastDay() { return EncodeDate(kLastYear, 12, 31); }

// A limit of 0 means none. When the limits cross, the lower one wins. The result is always a whole
// day.
TDateTime ClampDay(TDateTime Day, TDateTime MinDate, TDateTime MaxDate)
{
    TDateTime lo = FirstDay(), hi = LastDay();
    if (MinDate != 0)
        lo = std::max(lo, DayOf(MinDate));
    if (MaxDate != 0)
        hi = std::min(hi, DayOf(MaxDate));
    return hi < lo ? lo : std::clamp(DayOf(Day), lo, hi);
}

// The calendar's titles name the month on its own (the format settings hold the genitive).
const char16_t* const kMonthTitles[12] = {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь",
                                          u"Июль", u"Август", u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};

// Tests the hit code's low word and its MCHT_CALENDAR bit, the test MouseDown and the picker's
// drop-down use to recognise a click on a date cell.
bool IsDateHit(UINT Hit) { return (Hit & 0xFFFF) == 1 && (Hit & MCHT_CALENDAR) != 0; }

}  // namespace

// wDayOfWeek is DayOfWeek minus one, so Sunday, DayOfWeek 1, becomes 0.
SYSTEMTIME DateTimeToSystemTime(TDateTime D)
{
    SYSTEMTIME s;
    int y, m, d, h, n, sec, ms;
    DecodeDate(D, y, m, d);
    DecodeTime(D, h, n, sec, ms);
    s.wYear = WORD(y);
    s.wMonth = WORD(m);
    s.wDay = WORD(d);
    s.wDayOfWeek = WORD(DayOfWeek(D) - 1);
    s.wHour = WORD(h);
    s.wMinute = WORD(n);
    s.wSecond = WORD(sec);
    s.wMilliseconds = WORD(ms);
    return s;
}

// Years outside kFirstYear..kLastYear are refused before TryEncodeDate checks month and day.
bool TrySystemTimeToDate(const SYSTEMTIME& S, TDateTime& D)
{
    if (S.wYear < kFirstYear || S.wYear > kLastYear)
        return false;
    return TryEncodeDate(S.wYear, S.wMonth, S.wDay, D);
}

// ---------------------------------------------------------------- TMonthCalendar

DOV_PUBLISHED(TMonthCalendar)
{
    PublishOwnColor(P, clWindow);
    P.Restate("TabStop").Default(true);
    P.Prop("Date", &TMonthCalendar::Date, &TMonthCalendar::SetDate);
    P.Prop("MinDate", &TMonthCalendar::MinDate, &TMonthCalendar::SetMinDate).Default(0.0);
    P.Prop("MaxDate", &TMonthCalendar::MaxDate, &TMonthCalendar::SetMaxDate).Default(0.0);
    P.Prop("AutoSize", &TMonthCalendar::AutoSize, &TMonthCalendar::SetAutoSize).Default(false);
    P.Event("OnChange", &TMonthCalendar::OnChange);
}

struct TMonthCalendar::TLayout {
    int Margin = 4, TitleH = 0, CellW = 0, CellH = 0, GridLeft = 0, HeaderTop = 0, GridTop = 0;
    int MinWidth = 0, MinHeight = 0;
    TRect Title, Prev, Next, Area;
};

// The initial size comes from the layout of the default font; the view shows today's month.
TMonthCalendar::TMonthCalendar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FParentColor = false;
    FColor = clWindow;
    FTabStop = true;
    ControlStyle << csOpaque;
    FDate = ::Date();
    ShowMonthOf(FDate);
    const TRect r = MinReqRect();
    FWidth = r.Width();
    FHeight = r.Height();
}

TMonthCalendar::~TMonthCalendar() = default;

// Built afresh on every call from the current font and client rectangle, so a font change or
// resize needs no stored state. A cell is wide enough for "00" and every short day name, plus 10.
// The minimum width fits either the 7-column grid or the widest month title with a year, flanked
// by two square buttons TitleH wide. The grid is centred but never starts left of the margin.
TMonthCalendar::TLayout TMonthCalendar::Layout()
{
    TLayout l;
    const QFontMetrics fm(Font()->QtFont());
    l.CellW = fm.horizontalAdvance(QStringLiteral("00"));
    for (const QString& d : FormatSettings.ShortDayNames)
        l.CellW = std::max(l.CellW, fm.horizontalAdvance(d));
    l.CellW += 10;
    l.CellH = fm.height() + 4;
    l.TitleH = fm.height() + 8;
    int title = 0;
    for (const char16_t* m : kMonthTitles)
        title = std::max(title, fm.horizontalAdvance(QString::fromUtf16(m) + QStringLiteral(" 0000")));
    const int gridW = 7 * l.CellW;
    l.MinWidth = std::max(2 * l.Margin + gridW, 2 * l.Margin + 2 * l.TitleH + title + 8);
    const TRect cr = ClientRect();
    l.Title = TRect(l.Margin, l.Margin, std::max(cr.Width(), l.MinWidth) - l.Margin, l.Margin + l.TitleH);
    l.Prev = TRect(l.Title.Left, l.Title.Top, l.Title.Left + l.TitleH, l.Title.Bottom);
    l.Next = TRect(l.Title.Right - l.TitleH, l.Title.Top, l.Title.Right, l.Title.Bottom);
    l.GridLeft = std::max(l.Margin, (cr.Width() - gridW) / 2);
    l.HeaderTop = l.Title.Bottom + 2;
    l.GridTop = l.HeaderTop + l.CellH + 3;
    // Area covers the day-name header, a 3-pixel gap and six week rows; the year, decade and
    // century views split the same area into a 4 by 3 grid.
    l.Area = TRect(l.GridLeft, l.HeaderTop, l.GridLeft + gridW, l.GridTop + 6 * l.CellH);
    l.MinHeight = l.Area.Bottom + l.Margin;
    return l;
}

TRect TMonthCalendar::MinReqRect()
{
    const TLayout l = Layout();
    return TRect(0, 0, l.MinWidth, l.MinHeight);
}

TRect TMonthCalendar::TitleRect() { return Layout().Title; }
TRect TMonthCalendar::PrevButtonRect() { return Layout().Prev; }
TRect TMonthCalendar::NextButtonRect() { return Layout().Next; }

TDateTime TMonthCalendar::VisibleMonth() const { return EncodeDate(FViewYear, FViewMonth, 1); }

TDateTime TMonthCalendar::Clamp(TDateTime Day) const { return ClampDay(Day, FMinDate, FMaxDate); }

void TMonthCalendar::ShowMonthOf(TDateTime Day)
{
    int d;
    DecodeDate(Day, FViewYear, FViewMonth, d);
}

// Programmatic: clamps the day into the limits, keeps the given time, shows its month and fires no
// OnChange.
void TMonthCalendar::SetDate(TDateTime Value)
{
    FDate = WithTimeOf(Clamp(Value), Value);
    ShowMonthOf(FDate);
    Invalidate();
}

// Re-runs SetDate so the current date moves inside the new limit.
void TMonthCalendar::SetMinDate(TDateTime Value)
{
    FMinDate = Value;
    SetDate(FDate);
}

void TMonthCalendar::SetMaxDate(TDateTime Value)
{
    FMaxDate = Value;
    SetDate(FDate);
}

void TMonthCalendar::SetAutoSize(bool Value)
{
    if (FAutoSize == Value)
        return;
    FAutoSize = Value;
    AdjustSize();
}

// Adds the non-client part (FWidth - ClientWidth) to the required client size, so the frame is
// kept.
bool TMonthCalendar::CanAutoSize(int& NewWidth, int& NewHeight)
{
    const TRect r = MinReqRect();
    NewWidth = r.Width() + (FWidth - ClientWidth());
    NewHeight = r.Height() + (FHeight - ClientHeight());
    return true;
}

void TMonthCalendar::AdjustSize()
{
    int w = FWidth, h = FHeight;
    if (FAutoSize && CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

void TMonthCalendar::CMFontChanged(TMessage& M)
{
    TCustomControl::CMFontChanged(M);
    AdjustSize();
}

// Views run from month to century. Requests beyond either end stop there, so a title click in the
// century view changes nothing.
void TMonthCalendar::SetCurrentView(int Value)
{
    Value = std::clamp(Value, int(MCMV_MONTH), int(MCMV_CENTURY));
    if (Value == FView)
        return;
    FView = Value;
    Invalidate();
}

void TMonthCalendar::Change()
{
    if (OnChange)
        OnChange(this);
}

// The user's choice of a day: it keeps FDate's time, always shows the day's month, and fires
// OnChange only when the value actually changes.
void TMonthCalendar::UserSetDay(TDateTime Day)
{
    const TDateTime v = WithTimeOf(Clamp(Day), FDate);
    ShowMonthOf(v);
    Invalidate();
    if (v == FDate)
        return;
    FDate = v;
    Change();
}

// In the month view, cell 0 is the Monday on or before the 1st: a Monday 1st subtracts (2 + 5) % 7
// = 0 days, and a Sunday 1st subtracts 6. In the decade view, year 1987 gives cells 1979..1990. In
// the century view it gives 1890..2000, with max keeping the year at least 1. An invalid encode
// leaves 0.
TDateTime TMonthCalendar::CellDate(int Cell)
{
    TDateTime d = 0;
    switch (FView) {
    case MCMV_MONTH: {
        const TDateTime first = EncodeDate(FViewYear, FViewMonth, 1);
        return first - (DayOfWeek(first) + 5) % 7 + Cell;
    }
    case MCMV_YEAR: TryEncodeDate(FViewYear, Cell + 1, 1, d); return d;
    case MCMV_DECADE: TryEncodeDate(FViewYear - FViewYear % 10 - 1 + Cell, 1, 1, d); return d;
    default: TryEncodeDate(std::max(1, FViewYear - FViewYear % 100 - 10 + Cell * 10), 1, 1, d); return d;
    }
}

// The month view places days from their distance to cell 0 in a 42-cell grid; days outside it get
// an empty rectangle. The other views use a 4 by 3 split of Area.
TRect TMonthCalendar::DayRect(TDateTime Day)
{
    const TLayout l = Layout();
    Day = DayOf(Day);
    if (FView == MCMV_MONTH) {
        const int cell = int(Day - CellDate(0));
        if (cell < 0 || cell >= 42)
            return TRect();
        const int x = l.GridLeft + cell % 7 * l.CellW, y = l.GridTop + cell / 7 * l.CellH;
        return TRect(x, y, x + l.CellW, y + l.CellH);
    }
    int y, m, d;
    DecodeDate(Day, y, m, d);
    int cell = -1;
    if (FView == MCMV_YEAR && y == FViewYear)
        cell = m - 1;
    else if (FView == MCMV_DECADE)
        cell = y - (FViewYear - FViewYear % 10 - 1);
    else if (FView == MCMV_CENTURY)
        cell = (y - (FViewYear - FViewYear % 100 - 10)) / 10;
    if (cell < 0 || cell >= 12)
        return TRect();
    const int w = l.Area.Width() / 4, h = l.Area.Height() / 3;
    const int x = l.Area.Left + cell % 4 * w, top = l.Area.Top + cell / 4 * h;
    return TRect(x, top, x + w, top + h);
}

// Returns the cell index and its date, or -1. In the 4 by 3 views, row and column are capped at 2
// and 3, because Area does not always divide evenly and its last pixels would otherwise give cell
// 12 or beyond. Dates outside 1601..9999 are refused.
int TMonthCalendar::CellAt(TPoint P, TDateTime& Date)
{
    const TLayout l = Layout();
    int cell = -1;
    if (FView == MCMV_MONTH) {
        const TRect grid(l.GridLeft, l.GridTop, l.GridLeft + 7 * l.CellW, l.GridTop + 6 * l.CellH);
        if (PtInRect(grid, P))
            cell = (P.Y - l.GridTop) / l.CellH * 7 + (P.X - l.GridLeft) / l.CellW;
    } else if (PtInRect(l.Area, P)) {
        const int w = l.Area.Width() / 4, h = l.Area.Height() / 3;
        cell = std::min((P.Y - l.Area.Top) / h, 2) * 4 + std::min((P.X - l.Area.Left) / w, 3);
    }
    if (cell < 0)
        return -1;
    Date = CellDate(cell);
    if (Date < FirstDay() || Date > LastDay())
        return -1;
    return cell;
}

// Tests prev button, next button, title, cells, the day-name header and then the background, in
// that order, so a button wins over the title it lies on.
UINT TMonthCalendar::HitTest(MCHITTESTINFO& Info)
{
    const TLayout l = Layout();
    const TPoint p = Info.pt;
    Info.uHit = MCHT_NOWHERE;
    Info.st = SYSTEMTIME();
    TDateTime d = 0;
    if (PtInRect(l.Prev, p))
        Info.uHit = MCHT_TITLEBTNPREV;
    else if (PtInRect(l.Next, p))
        Info.uHit = MCHT_TITLEBTNNEXT;
    else if (PtInRect(l.Title, p))
        Info.uHit = MCHT_TITLEBK;
    else if (const int cell = CellAt(p, d); cell >= 0) {
        Info.uHit = MCHT_CALENDARDATE;
        if (FView == MCMV_MONTH) {
            int y, m, dd;
            DecodeDate(d, y, m, dd);
            // Comparing year * 12 + month tells grey leading and trailing days apart from the
            // shown month's own days.
            if (y * 12 + m < FViewYear * 12 + FViewMonth)
                Info.uHit = MCHT_CALENDARDATEPREV;
            else if (y * 12 + m > FViewYear * 12 + FViewMonth)
                Info.uHit = MCHT_CALENDARDATENEXT;
        }
        Info.st = DateTimeToSystemTime(d);
        // rc, iRow and iCol are filled only for a caller whose structure is large enough to hold
        // them.
        if (Info.cbSize >= sizeof(MCHITTESTINFO)) {
            Info.rc = DayRect(d);
            Info.iRow = FView == MCMV_MONTH ? cell / 7 : cell / 4;
            Info.iCol = FView == MCMV_MONTH ? cell % 7 : cell % 4;
        }
    } else if (FView == MCMV_MONTH && p.Y >= l.HeaderTop && p.Y < l.GridTop && p.X >= l.Area.Left && p.X < l.Area.Right)
        Info.uHit = MCHT_CALENDARDAY;
    else if (PtInRect(l.Area, p))
        Info.uHit = MCHT_CALENDARBK;
    return Info.uHit;
}

void TMonthCalendar::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    // Returns the day without its time.
    case MCM_GETCURSEL:
        *reinterpret_cast<SYSTEMTIME*>(Message.LParam) = DateTimeToSystemTime(DayOf(FDate));
        Message.Result = 1;
        return;
    case MCM_SETCURSEL: {
        TDateTime d = 0;
        // Only a valid date already inside the limits is taken, with the time kept; anything else
        // leaves the date alone and answers 0.
        const bool ok = TrySystemTimeToDate(*reinterpret_cast<const SYSTEMTIME*>(Message.LParam), d) && Clamp(d) == d;
        if (ok)
            SetDate(WithTimeOf(d, FDate));
        Message.Result = ok;
        return;
    }
    case MCM_GETMINREQRECT:
        *reinterpret_cast<TRect*>(Message.LParam) = MinReqRect();
        Message.Result = 1;
        return;
    case MCM_HITTEST: Message.Result = LRESULT(HitTest(*reinterpret_cast<MCHITTESTINFO*>(Message.LParam))); return;
    case MCM_GETCURRENTVIEW: Message.Result = FView; return;
    case MCM_SETCURRENTVIEW:
        SetCurrentView(int(Message.LParam));
        Message.Result = 1;
        return;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

// Months moved by one unit of the view, and by one page of it.
static int ViewUnit(int View) { return View == MCMV_YEAR ? 1 : View == MCMV_DECADE ? 12 : 120; }

// Moves the date by whole view cells, as months: one year per cell in the year view, a decade in
// the decade view and a century otherwise. Step(4) is one row of the 4-column grid.
void TMonthCalendar::Step(int Units) { UserSetDay(IncMonth(DayOf(FDate), Units * ViewUnit(FView))); }

// One page is what the view shows: a month, a year, ten years or a hundred years.
void TMonthCalendar::Page(int Pages)
{
    const int months = FView == MCMV_MONTH ? 1 : FView == MCMV_YEAR ? 12 : FView == MCMV_DECADE ? 120 : 1200;
    UserSetDay(IncMonth(DayOf(FDate), Pages * months));
}

// In the month view the arrows move by a day or a week, and Home and End go to the month's first
// and last day; in the other views the arrows step whole cells. Ctrl+PageUp/PageDown jumps a year
// only in the month view.
void TMonthCalendar::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const TDateTime day = DayOf(FDate);
    const bool month = FView == MCMV_MONTH;
    int y, m, d;
    DecodeDate(day, y, m, d);
    switch (Key) {
    case VK_LEFT: month ? UserSetDay(day - 1) : Step(-1); break;
    case VK_RIGHT: month ? UserSetDay(day + 1) : Step(1); break;
    case VK_UP: month ? UserSetDay(day - 7) : Step(-4); break;
    case VK_DOWN: month ? UserSetDay(day + 7) : Step(4); break;
    case VK_PRIOR: Page(Shift.Contains(ssCtrl) && month ? -12 : -1); break;
    case VK_NEXT: Page(Shift.Contains(ssCtrl) && month ? 12 : 1); break;
    case VK_HOME:
        if (month)
            UserSetDay(EncodeDate(y, m, 1));
        break;
    case VK_END:
        if (month)
            UserSetDay(EncodeDate(y, m, DaysInAMonth(y, m)));
        break;
    default: return;
    }
    Key = 0;
}

void TMonthCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    MCHITTESTINFO info;
    info.pt = TPoint(X, Y);
    const UINT hit = HitTest(info);
    const int pages = hit == MCHT_TITLEBTNPREV ? -1 : hit == MCHT_TITLEBTNNEXT ? 1 : 0;
    if (pages != 0) {
        // The buttons turn the pages shown; the chosen date stays.
        const int months = FView == MCMV_MONTH ? 1 : FView == MCMV_YEAR ? 12 : FView == MCMV_DECADE ? 120 : 1200;
        // Counts months from year zero. With year 1999, month 12 and one page forward in the month
        // view, 1999 * 12 + 11 + 1 gives year 2000, month 1. The clamp keeps the view between
        // January 1601 and December 9999.
        const int target = std::clamp(FViewYear * 12 + FViewMonth - 1 + pages * months, kFirstYear * 12, kLastYear * 12 + 11);
        FViewYear = target / 12;
        FViewMonth = target % 12 + 1;
        Invalidate();
    } else if (hit == MCHT_TITLEBK) {
        SetCurrentView(FView + 1);
    } else if (IsDateHit(hit)) {
        TDateTime d = 0;
        TrySystemTimeToDate(info.st, d);
        // In the month view a click selects the day, including grey days of neighbouring months,
        // if the limits allow it. In coarser views it shows the clicked period and zooms one view
        // in, the year view also taking the clicked month.
        if (FView == MCMV_MONTH) {
            if (Clamp(d) == d)
                UserSetDay(d);
        } else {
            ShowMonthOf(d);
            if (FView == MCMV_YEAR)
                FViewMonth = info.st.wMonth;
            SetCurrentView(FView - 1);
        }
    }
}

void TMonthCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TMonthCalendar::Paint()
{
    TCanvas* c = Canvas();
    const TLayout l = Layout();
    c->Font()->Assign(Font());
    c->Brush()->SetColor(FColor);
    c->FillRect(ClientRect());

    // Title with its two page buttons.
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(l.Title);
    TRect b = l.Prev;
    DrawFrameControl(c->Handle(), b, DFC_SCROLL, DFCS_SCROLLLEFT);
    b = l.Next;
    DrawFrameControl(c->Handle(), b, DFC_SCROLL, DFCS_SCROLLRIGHT);
    QString title;
    if (FView == MCMV_MONTH)
        title = QString::fromUtf16(kMonthTitles[FViewMonth - 1]) + u' ' + QString::number(FViewYear);
    else if (FView == MCMV_YEAR)
        title = QString::number(FViewYear);
    else {
        const int span = FView == MCMV_DECADE ? 10 : 100;
        const int first = FViewYear - FViewYear % span;
        title = QStringLiteral("%1-%2").arg(first).arg(first + span - 1);
    }
    c->Font()->SetStyle(TFontStyles{fsBold});
    c->Font()->SetColor(clBtnText);
    TRect tr(l.Prev.Right, l.Title.Top, l.Next.Left, l.Title.Bottom);
    c->TextRect(tr, title, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
    c->Font()->SetStyle(TFontStyles{});
    c->Brush()->SetColor(FColor);

    const TDateTime selected = DayOf(FDate);
    const TDateTime today = DayOf(::Date());
    auto cellText = [&](const TRect& r, QString text, TColor color, bool chosen) {
        c->Brush()->SetColor(chosen ? clHighlight : FColor);
        c->FillRect(r);
        c->Font()->SetColor(chosen ? clHighlightText : color);
        TRect rr = r;
        c->TextRect(rr, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
    };
    if (FView == MCMV_MONTH) {
        for (int i = 0; i < 7; ++i) {
            TRect r(l.GridLeft + i * l.CellW, l.HeaderTop, l.GridLeft + (i + 1) * l.CellW, l.HeaderTop + l.CellH);
            // Column i takes short day name (i + 1) % 7, so the last column shows name 0.
            cellText(r, FormatSettings.ShortDayNames[(i + 1) % 7], clHighlight, false);
        }
        c->Pen()->SetColor(clBtnShadow);
        c->MoveTo(l.Area.Left, l.HeaderTop + l.CellH + 1);
        c->LineTo(l.Area.Right, l.HeaderTop + l.CellH + 1);
        for (int i = 0; i < 42; ++i) {
            const TDateTime d = CellDate(i);
            if (d < FirstDay() || d > LastDay())
                continue;
            int y, m, dd;
            DecodeDate(d, y, m, dd);
            const bool own = y == FViewYear && m == FViewMonth;
            const TRect r = DayRect(d);
            // Days of other months and days outside the limits are grey; the selected day is
            // highlighted and today gets a red frame.
            cellText(r, QString::number(dd), own && Clamp(d) == d ? clWindowText : clGrayText, d == selected);
            if (d == today) {
                c->Brush()->SetColor(clRed);
                c->FrameRect(r);
            }
        }
        return;
    }
    int sy, sm, sd;
    DecodeDate(selected, sy, sm, sd);
    for (int i = 0; i < 12; ++i) {
        const TDateTime d = CellDate(i);
        if (d < FirstDay() || d > LastDay())
            continue;
        int y, m, dd;
        DecodeDate(d, y, m, dd);
        QString text;
        bool chosen = false, edge = false;
        if (FView == MCMV_YEAR) {
            text = FormatSettings.ShortMonthNames[m - 1];
            chosen = y == sy && m == sm;
        } else if (FView == MCMV_DECADE) {
            text = QString::number(y);
            chosen = y == sy;
            edge = i == 0 || i == 11;
        } else {
            text = QString::number(y);
            // A century cell is a ten-year span, so it is chosen when the selected year falls
            // within its ten years.
            chosen = sy >= y && sy < y + 10;
            edge = i == 0 || i == 11;
        }
        cellText(DayRect(d), text, edge ? clGrayText : clWindowText, chosen);
    }
}

// ---------------------------------------------------------------- TDateTimePicker

namespace {

// The picker's drop-down: a non-activating top-level window; the picker keeps the keyboard.
class TPickerCalendar : public TMonthCalendar {
public:
    TPickerCalendar(TComponent* AOwner, TDateTimePicker* Picker) : TMonthCalendar(AOwner), FPicker(Picker)
    {
        FVisible = false;
        FTabStop = false;
    }
    // The drop-down never takes the keyboard; the picker keeps it and forwards keys with Perform.
    bool CanFocus() const override { return false; }

protected:
    void CreateParams(TCreateParams& Params) override
    {
        TMonthCalendar::CreateParams(Params);
        Params.Style = WS_POPUP;
        Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    }
    // Takes a one-pixel border from each side, which WMNCPaint frames in the window-frame colour.
    void WMNCCalcSize(TMessage& M) override { InflateRect(*reinterpret_cast<TRect*>(M.LParam), -1, -1); }
    void WMNCPaint(TMessage& M) override
    {
        TRect r(0, 0, Width(), Height());
        HBRUSH b = CreateSolidBrush(ColorToRGB(clWindowFrame));
        FrameRect(reinterpret_cast<HDC>(M.LParam), r, b);
        DeleteObject(b);
    }
    // Client size plus 2 in each direction, for the one-pixel border WMNCCalcSize takes on each
    // side.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override
    {
        const TRect r = MinReqRect();
        NewWidth = r.Width() + 2;
        NewHeight = r.Height() + 2;
        return true;
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        // Records the view at press time. A press that zooms in from the year view leaves the
        // month view active by release, and this keeps that release from closing the drop-down.
        FDownView = CurrentView();
        TMonthCalendar::MouseDown(Button, Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        TMonthCalendar::MouseUp(Button, Shift, X, Y);
        MCHITTESTINFO info;
        info.pt = TPoint(X, Y);
        // A day picked in the month view closes; a month or year chosen zooms in and stays.
        if (Button == mbLeft && FDownView == MCMV_MONTH && IsDateHit(HitTest(info)))
            FPicker->CloseUp(true);
    }
    // Any press elsewhere closes without accepting; a press on the picker is left to the picker's
    // own button logic.
    void CMCancelMode(TMessage& M) override
    {
        // A press on the picker is the picker's own business (its button toggles the drop-down).
        if (reinterpret_cast<TControl*>(M.LParam) != FPicker)
            FPicker->CloseUp(false);
    }

private:
    TDateTimePicker* FPicker;
    int FDownView = MCMV_MONTH;
};

}  // namespace

DOV_PUBLISHED(TDateTimePicker)
{
    PublishOwnColor(P, clWindow);
    P.Restate("TabStop").Default(true);
    P.Prop("Date", &TDateTimePicker::Date, &TDateTimePicker::SetDate);
    P.Prop("Time", &TDateTimePicker::Time, &TDateTimePicker::SetTime);
    P.Prop("MinDate", &TDateTimePicker::MinDate, &TDateTimePicker::SetMinDate).Default(0.0);
    P.Prop("MaxDate", &TDateTimePicker::MaxDate, &TDateTimePicker::SetMaxDate).Default(0.0);
    P.Prop("Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind).Default(dtkDate);
    P.Event("OnChange", &TDateTimePicker::OnChange);
    P.Event("OnDropDown", &TDateTimePicker::OnDropDown);
    P.Event("OnCloseUp", &TDateTimePicker::OnCloseUp);
}

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 186;
    FHeight = 21;
    FTabStop = true;
    FParentColor = false;
    FColor = clWindow;
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    // Starts at the current date and time; the parts of the date format are parsed in
    // AfterConstruction.
    FDateTime = Now();
}

TDateTimePicker::~TDateTimePicker() = default;

void TDateTimePicker::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    ParseFormat();
}

// The parts of the short date format; anything else is shown as it stands.
void TDateTimePicker::ParseFormat()
{
    // Splits the format into runs of one letter. "dd.MM.yyyy" gives day (start 0, length 2), month
    // (3, 2) and year (6, 4, four digits). Runs of three or more d or m, and any other letter,
    // stay as literal text. The chosen part is kept within the new count, and typing is reset to
    // match it.
    FFormat = FormatSettings.ShortDateFormat;
    FParts.clear();
    for (int i = 0; i < FFormat.size();) {
        const QChar ch = FFormat[i].toLower();
        int n = 1;
        while (i + n < FFormat.size() && FFormat[i + n].toLower() == ch)
            ++n;
        if (ch == u'd' && n <= 2)
            FParts.push_back({pkDay, 2, i, n});
        else if (ch == u'm' && n <= 2)
            FParts.push_back({pkMonth, 2, i, n});
        else if (ch == u'y')
            FParts.push_back({pkYear, n <= 2 ? 2 : 4, i, n});
        i += n;
    }
    FPart = std::clamp(FPart, 0, std::max(0, int(FParts.size()) - 1));
    FTyped.clear();
    FTypedParts.assign(FParts.size(), -1);
}

// A two-digit year shows its last two digits. A day or month from a two-letter run is zero-padded,
// and from a one-letter run shown plainly.
QString TDateTimePicker::PartText(const TPart& P, int Number) const
{
    if (P.Kind == pkYear)
        return P.Digits == 2 ? QStringLiteral("%1").arg(Number % 100, 2, 10, QChar(u'0'))
                             : QStringLiteral("%1").arg(Number, 4, 10, QChar(u'0'));
    return P.Length == 2 ? QStringLiteral("%1").arg(Number, 2, 10, QChar(u'0')) : QString::number(Number);
}

// The part being typed shows the digits typed so far, a finished typed part shows its number, and
// any other part shows FDateTime's value.
QString TDateTimePicker::ShownPart(int I) const
{
    if (I == FPart && !FTyped.isEmpty())
        return FTyped;
    const TPart& p = FParts[size_t(I)];
    if (FTypedParts[size_t(I)] >= 0)
        return PartText(p, FTypedParts[size_t(I)]);
    int y, m, d;
    DecodeDate(FDateTime, y, m, d);
    return PartText(p, p.Kind == pkDay ? d : p.Kind == pkMonth ? m : y);
}

// Literal characters pass through, except '/', which becomes the settings' date separator.
QString TDateTimePicker::DisplayText() const
{
    QString s;
    int pos = 0;
    for (size_t i = 0; i < FParts.size(); ++i) {
        const TPart& p = FParts[i];
        for (QChar c : FFormat.mid(pos, p.Start - pos))
            s += c == u'/' ? FormatSettings.DateSeparator : c;
        s += ShownPart(int(i));
        pos = p.Start + p.Length;
    }
    for (QChar c : FFormat.mid(pos))
        s += c == u'/' ? FormatSettings.DateSeparator : c;
    return s;
}

TRect TDateTimePicker::ButtonRect()
{
    const TRect cr = ClientRect();
    return TRect(cr.Right - GetSystemMetrics(SM_CXVSCROLL), cr.Top, cr.Right, cr.Bottom);
}

// Start and length are counted in DisplayText's characters. With "d.M.yyyy" showing day 5 and
// month 12, part 1 starts at 2 with length 2, because part 0 shows only one character.
void TDateTimePicker::PartSpan(int Part, int& Start, int& Length) const
{
    // Literals keep their length in the display text; parts show as many characters as they hold.
    Start = 0;
    Length = 0;
    int pos = 0;
    for (int i = 0; i <= Part && i < PartCount(); ++i) {
        const TPart& p = FParts[size_t(i)];
        Start += p.Start - pos + (i > 0 ? Length : 0);
        Length = int(ShownPart(i).size());
        pos = p.Start + p.Length;
    }
}

// Horizontal pixel span of a part's text, starting 2 pixels in like the painted text, over the
// full client height.
TRect TDateTimePicker::PartRect(int Part)
{
    if (Part < 0 || Part >= PartCount())
        return TRect();
    const QFontMetrics fm(Font()->QtFont());
    const QString text = DisplayText();
    int start, len;
    PartSpan(Part, start, len);
    const int x = 2 + fm.horizontalAdvance(text.left(start));
    return TRect(x, 0, x + fm.horizontalAdvance(text.mid(start, len)), ClientHeight());
}

TDateTime TDateTimePicker::Date() const { return WithTimeOf(DayOf(FDateTime), 0); }
TDateTime TDateTimePicker::Time() const { return std::fabs(FDateTime - std::trunc(FDateTime)); }

// Clamps the day into the limits and keeps D's time.
TDateTime TDateTimePicker::Clamp(TDateTime D) const { return WithTimeOf(ClampDay(D, FMinDate, FMaxDate), D); }

// Programmatic: any typing in progress is dropped, the value is clamped, and no OnChange fires.
void TDateTimePicker::SetDateTime(TDateTime Value)
{
    FTyped.clear();
    std::fill(FTypedParts.begin(), FTypedParts.end(), -1);
    FDateTime = Clamp(Value);
    Invalidate();
}

void TDateTimePicker::SetDate(TDateTime Value) { SetDateTime(WithTimeOf(DayOf(Value), FDateTime)); }
void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(WithTimeOf(DayOf(FDateTime), Value)); }

void TDateTimePicker::SetMinDate(TDateTime Value)
{
    FMinDate = Value;
    SetDateTime(FDateTime);
}

void TDateTimePicker::SetMaxDate(TDateTime Value)
{
    FMaxDate = Value;
    SetDateTime(FDateTime);
}

void TDateTimePicker::Change()
{
    if (OnChange)
        OnChange(this);
}

// The user's value: clamped, always repainted, and OnChange fires only when the value changes.
void TDateTimePicker::SetUserValue(TDateTime D)
{
    D = Clamp(D);
    Invalidate();
    if (D == FDateTime)
        return;
    FDateTime = D;
    Change();
}

// Replaces one field, then fits the others. A day of 31 with the month set to 2 becomes the
// month's last day, and years stay within 1601..9999.
TDateTime TDateTimePicker::WithPart(TPartKind Kind, int Value) const
{
    int y, m, d;
    DecodeDate(FDateTime, y, m, d);
    (Kind == pkDay ? d : Kind == pkMonth ? m : y) = Value;
    y = std::clamp(y, kFirstYear, kLastYear);
    m = std::clamp(m, 1, 12);
    d = std::clamp(d, 1, DaysInAMonth(y, m));
    return WithTimeOf(EncodeDate(y, m, d), FDateTime);
}

// A year typed with one or two digits lies in the century window of the format settings.
static int ExpandYear(const QString& Digits)
{
    // Three or more digits are a full year. Otherwise the year joins base's century and moves up
    // one century when below base. If base is 1980, "05" gives 1905, then 2005, while "85" gives
    // 1985.
    int y = Digits.toInt();
    if (Digits.size() > 2)
        return y;
    const int base = QDate::currentDate().year() - FormatSettings.TwoDigitYearCenturyWindow;
    y += base / 100 * 100;
    if (FormatSettings.TwoDigitYearCenturyWindow > 0 && y < base)
        y += 100;
    return y;
}

// Turns the digits of the current part into its number. A typed zero for a day or month is
// discarded, leaving the part as it was.
void TDateTimePicker::EndPartTyping()
{
    if (FTyped.isEmpty() || FPart >= PartCount())
        return;
    const TPart& p = FParts[size_t(FPart)];
    const QString typed = FTyped;
    FTyped.clear();
    if (p.Kind == pkYear)
        FTypedParts[size_t(FPart)] = ExpandYear(typed);
    else if (typed.toInt() > 0)   // a lone zero is no day or month
        FTypedParts[size_t(FPart)] = typed.toInt();
    Invalidate();
}

bool TDateTimePicker::HasTyped() const
{
    return !FTyped.isEmpty() || std::any_of(FTypedParts.begin(), FTypedParts.end(), [](int v) { return v >= 0; });
}

// Merges every typed part over FDateTime's day, month and year, then encodes the result. Either
// way all typing is dropped. On refusal, Bad holds the text as typed, which DropTyped then
// replaces on screen, and editing restarts at the first part. A valid date goes through
// SetUserValue, so limits clamp it and OnChange may fire.
bool TDateTimePicker::TakeTyped(QString& Bad)
{
    EndPartTyping();
    if (!HasTyped())
        return true;
    int y, m, d;
    DecodeDate(FDateTime, y, m, d);
    for (int i = 0; i < PartCount(); ++i)
        if (const int v = FTypedParts[size_t(i)]; v >= 0)
            (FParts[size_t(i)].Kind == pkDay ? d : FParts[size_t(i)].Kind == pkMonth ? m : y) = v;
    // A typed year the calendar cannot hold is refused as a day that does not exist is, never
    // moved to the calendar's nearest end.
    TDateTime day = 0;
    if (y < kFirstYear || y > kLastYear || !TryEncodeDate(y, m, d, day)) {
        // The refused text goes: the picker shows the date it holds, which is the one it gives,
        // and the user types again from its first part.
        Bad = DisplayText();
        DropTyped();
        FPart = 0;
        return false;
    }
    DropTyped();
    SetUserValue(WithTimeOf(day, FDateTime));
    return true;
}

void TDateTimePicker::DropTyped()
{
    FTyped.clear();
    std::fill(FTypedParts.begin(), FTypedParts.end(), -1);
    Invalidate();
}

namespace {
EConvertError RefusedDate(const QString& Typed)
{
    return EConvertError(QStringLiteral("Дата \"%1\" введена неверно.").arg(Typed));
}
}  // namespace

// Throws EConvertError with the refused text; callers rely on this to stop what they were about to
// do.
void TDateTimePicker::CommitTyping()
{
    if (QString bad; !TakeTyped(bad))
        throw RefusedDate(bad);
}

// Finishing the current part first keeps its digits when moving; the move stops at the first and
// last part.
void TDateTimePicker::MovePart(int Delta)
{
    EndPartTyping();
    FPart = std::clamp(FPart + Delta, 0, std::max(0, PartCount() - 1));
    Invalidate();
}

// Typed digits are taken first, so a refusal throws before stepping. Day and month wrap within
// their range: day 31 plus 1 in a 31-day month gives (30 + 1 + 31) % 31 + 1 = 1. Years do not
// wrap; WithPart clamps them.
void TDateTimePicker::StepPart(int Delta)
{
    CommitTyping();
    if (FPart >= PartCount())
        return;
    int y, m, d;
    DecodeDate(FDateTime, y, m, d);
    switch (FParts[size_t(FPart)].Kind) {
    case pkDay: SetUserValue(WithPart(pkDay, (d - 1 + Delta + DaysInAMonth(y, m)) % DaysInAMonth(y, m) + 1)); break;
    case pkMonth: SetUserValue(WithPart(pkMonth, (m - 1 + Delta + 12) % 12 + 1)); break;
    case pkYear: SetUserValue(WithPart(pkYear, y + Delta)); break;
    }
}

void TDateTimePicker::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    const bool alt = Shift.Contains(ssAlt);
    // While dropped down, Enter, F4 and Alt+Up/Down accept and Esc cancels. Navigation keys go to
    // the calendar, with different key data when Alt is down, and every other key is left to the
    // base handling.
    if (DroppedDown()) {
        switch (Key) {
        case VK_RETURN: CloseUp(true); break;
        case VK_ESCAPE: CloseUp(false); break;
        case VK_F4: CloseUp(true); break;
        case VK_UP:
        case VK_DOWN:
            if (alt) {
                CloseUp(true);
                break;
            }
            [[fallthrough]];
        case VK_LEFT: case VK_RIGHT: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            FCalendar->Perform(WM_KEYDOWN, Key, alt ? 0x20000001 : 1);
            break;
        default: return;
        }
        Key = 0;
        return;
    }
    switch (Key) {
    // Enter and Esc are used only while a date is being typed; otherwise they stay with the form,
    // matching CMWantSpecialKey.
    case VK_RETURN:
        if (!HasTyped())
            return;
        CommitTyping();
        break;
    case VK_ESCAPE:
        if (!HasTyped())
            return;
        DropTyped();
        break;
    case VK_LEFT: MovePart(-1); break;
    case VK_RIGHT: MovePart(1); break;
    case VK_UP: StepPart(1); break;
    case VK_DOWN:
        if (alt)
            DropDown();
        else
            StepPart(-1);
        break;
    case VK_F4: DropDown(); break;
    default: return;
    }
    Key = 0;
}

// Digits build the current part. A year is complete after its digit count. A day or month is
// complete at two digits or when no further digit could fit: "4" completes a day at once (40 >
// 31), while "2" waits for a second digit. "35" restarts as "5", and "00" is dropped. A completed
// part moves to the next one, and on the last part commits the date.
void TDateTimePicker::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    if (!Key.isDigit() || DroppedDown() || FPart >= PartCount())
        return;
    const TPart& p = FParts[size_t(FPart)];
    const QChar digit = Key;
    Key = QChar();
    FTyped += digit;
    bool complete = false;
    if (p.Kind == pkYear) {
        complete = FTyped.size() >= p.Digits;
    } else {
        const int max = p.Kind == pkDay ? 31 : 12;
        int v = FTyped.toInt();
        if (v > max) {
            // Two digits that make no day or month: the second one starts the part anew.
            FTyped = digit;
            v = FTyped.toInt();
        }
        // The part is complete when no further digit could follow; a lone zero is dropped.
        if (FTyped.size() >= 2 || v * 10 > max) {
            complete = v > 0;
            if (v == 0)
                FTyped.clear();
        }
    }
    Invalidate();
    if (!complete)
        return;
    EndPartTyping();
    if (FPart == PartCount() - 1)
        CommitTyping();
    else
        MovePart(1);
}

// Claims Enter and Esc only while dropped down or typing, so a default or cancel button of the
// form gets them otherwise.
void TDateTimePicker::CMWantSpecialKey(TMessage& M)
{
    // While a date is typed Enter takes it and Esc drops it, rather than the form's buttons.
    M.Result = (M.WParam == VK_RETURN || M.WParam == VK_ESCAPE) && (DroppedDown() || HasTyped()) ? 1 : 0;
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && CanFocus() && !Focused())
        SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    // The drop-down button toggles the calendar; a click anywhere else picks a part.
    if (PtInRect(ButtonRect(), TPoint(X, Y))) {
        if (DroppedDown())
            CloseUp(false);
        else
            DropDown();
        return;
    }
    // The part under the mouse, or the nearest one.
    int best = FPart, bestDistance = INT_MAX;
    for (int i = 0; i < PartCount(); ++i) {
        const TRect r = PartRect(i);
        const int dist = X < r.Left ? r.Left - X : X >= r.Right ? X - r.Right + 1 : 0;
        if (dist < bestDistance) {
            bestDistance = dist;
            best = i;
        }
    }
    if (best != FPart)
        MovePart(best - FPart);
}

void TDateTimePicker::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    Invalidate();
}

void TDateTimePicker::WMKillFocus(TMessage& M)
{
    // The typed date is taken when the picker is left within its form (CM_EXIT), not when
    // another window merely takes the keyboard.
    CloseUp(false);
    TCustomControl::WMKillFocus(M);
    Invalidate();
}

// Entering by keyboard starts at the first part; with the left button down, MouseDown picks the
// part instead.
void TDateTimePicker::CMEnter(TMessage& M)
{
    // A click chooses the part under the mouse itself.
    if (!(GetKeyState(VK_LBUTTON) < 0) && FPart != 0) {
        FPart = 0;
        Invalidate();
    }
    TCustomControl::CMEnter(M);
}

// Typed text is taken when focus leaves within the form. A refused date pulls focus back and
// throws, so the exit does not complete.
void TDateTimePicker::CMExit(TMessage& M)
{
    if (QString bad; !TakeTyped(bad)) {
        // The picker keeps the focus, as an edit whose text is refused does.
        if (CanFocus())
            SetFocus();
        throw RefusedDate(bad);
    }
    TCustomControl::CMExit(M);
}

// Takes a two-pixel border from each side, which WMNCPaint draws as a sunken edge.
void TDateTimePicker::WMNCCalcSize(TMessage& M) { InflateRect(*reinterpret_cast<TRect*>(M.LParam), -2, -2); }

void TDateTimePicker::WMNCPaint(TMessage& M)
{
    TRect r(0, 0, Width(), Height());
    DrawEdge(reinterpret_cast<HDC>(M.LParam), r, EDGE_SUNKEN, BF_RECT);
}

void TDateTimePicker::CMCancelMode(TMessage& M)
{
    if (reinterpret_cast<TControl*>(M.LParam) != this)
        CloseUp(false);
}

// Open only when the calendar exists, has a window and is visible.
bool TDateTimePicker::DroppedDown() const { return FCalendar && FCalendar->HandleAllocated() && FCalendar->Visible(); }

// Typed digits are committed first, so a bad date throws before anything opens. The calendar is
// created once, owned by the picker, and placed under the form's window. Limits are set before the
// date, so the date clamps against the new limits. The view is reset to month, and the window is
// created before sizing.
void TDateTimePicker::DropDown()
{
    if (DroppedDown())
        return;
    CommitTyping();
    if (!FCalendar) {
        FCalendar = Create<TPickerCalendar>(this, this);
        FCalendar->SetAutoSize(true);
    }
    if (TCustomForm* f = ::GetParentForm(this))
        FCalendar->SetParentWindow(f->Handle());
    FCalendar->SetMinDate(FMinDate);
    FCalendar->SetMaxDate(FMaxDate);
    FCalendar->SetDate(FDateTime);
    FCalendar->SetCurrentView(MCMV_MONTH);
    FCalendar->HandleNeeded();
    FCalendar->AdjustSize();
    // Under the picker, or above it where the work area has no room below; inside the work area.
    const TPoint origin = ClientToScreen(TPoint(-FNonClient.Left, -FNonClient.Top));
    const TRect own(origin.X, origin.Y, origin.X + Width(), origin.Y + Height());
    TMonitor* mon = Screen->MonitorFromRect(own);
    const TRect wa = mon ? mon->WorkareaRect : Screen->WorkAreaRect();
    const int w = FCalendar->Width(), h = FCalendar->Height();
    int x = own.Left, y = own.Bottom;
    // The calendar flips above the picker only when it does not fit below and does fit above. The
    // horizontal clamp applies the left edge last, so a calendar wider than the work area starts
    // at its left.
    if (y + h > wa.Bottom && own.Top - h >= wa.Top)
        y = own.Top - h;
    x = std::max(wa.Left, std::min(x, wa.Right - w));
    FCalendar->SetBounds(x, y, w, h);
    FCalendar->SetVisible(true);
    if (OnDropDown)
        OnDropDown(this);
    Invalidate();
}

// Accepting takes the calendar's day and keeps the picker's time. OnCloseUp fires whether accepted
// or not.
void TDateTimePicker::CloseUp(bool Accept)
{
    if (!DroppedDown())
        return;
    FCalendar->SetVisible(false);
    if (Accept)
        SetUserValue(WithTimeOf(DayOf(FCalendar->Date()), FDateTime));
    Invalidate();
    if (OnCloseUp)
        OnCloseUp(this);
}

void TDateTimePicker::Paint()
{
    TCanvas* c = Canvas();
    const TRect cr = ClientRect();
    c->Brush()->SetColor(Enabled() ? FColor : clBtnFace);
    c->FillRect(cr);
    c->Font()->Assign(Font());
    if (!Enabled())
        c->Font()->SetColor(clGrayText);
    const QString text = DisplayText();
    TRect tr(2, cr.Top, ButtonRect().Left, cr.Bottom);
    QString t = text;
    c->TextRect(tr, t, TTextFormat{tfVerticalCenter, tfSingleLine, tfNoPrefix});
    // The chosen part is shown only while focused: its text is redrawn in highlight colours at the
    // same vertical position as the rest of the line.
    if (Focused() && FPart < PartCount()) {
        int start, len;
        PartSpan(FPart, start, len);
        TRect pr = PartRect(FPart);
        pr.Top += 2;
        pr.Bottom -= 2;
        c->Brush()->SetColor(clHighlight);
        c->Font()->SetColor(clHighlightText);
        c->TextRect(pr, pr.Left, (cr.Height() - c->TextHeight(text)) / 2, text.mid(start, len));
    }
    TRect b = ButtonRect();
    DrawFrameControl(c->Handle(), b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (DroppedDown() ? DFCS_PUSHED | DFCS_FLAT : 0));
}
