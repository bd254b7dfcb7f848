/*
 * Implements a text edit control that draws itself on a canvas, single- or multi-line, and a
 * masked edit built on it. The text is the control's Text, and the selection is FSelStart plus a
 * signed FSelLength, so the caret sits at FSelStart + FSelLength. Edits arrive as keys, mouse
 * clicks or window messages (EM_*, WM_CUT and so on) through Dispatch, and end in ReplaceSelection
 * or ReplaceRange, which record one undo step, set the text and send EN_CHANGE. Layout splits the
 * displayed text into visual lines (start, length, soft-break flag), and painting, hit testing and
 * caret movement all read it, with FTopLine as the vertical scroll. The masked edit parses an edit
 * mask into one entry per text position, so its text always has one character per position, with
 * FBlank marking empty ones; its key and clipboard overrides overwrite positions instead of
 * inserting.
 */
#include "Mask.h"

#include "platform/winapi/Messages.h"
#include "platform/winapi/WinGdi.h"
#include "platform/winapi/WinUser.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

// These published defaults are the same values the TCustomEdit constructor gives FColor, FCursor
// and FTabStop.
DOV_PUBLISHED(TCustomEdit)
{
    PublishOwnColor(P, clWindow);
    P.Restate("Cursor").Default(crIBeam);
    P.Restate("TabStop").Default(true);
}
DOV_PUBLISHED(TCustomMaskEdit) {}
// TEdit publishes MaxLength, NumbersOnly and Text; Text is given no default.
DOV_PUBLISHED(TEdit)
{
    P.Prop("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    P.Prop("NumbersOnly", &TCustomEdit::NumbersOnly, &TCustomEdit::SetNumbersOnly).Default(false);
    P.Prop("Text", &TControl::Text, &TControl::SetText);
}

// ---------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner)
{
    // A new edit is 121 by 21 pixels, takes tab focus and reacts to double clicks.
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FCursor = crIBeam;
    ControlStyle.Include(csDoubleClicks);
}

// The style flags encode the edit's layout: ES_MULTILINE for multi-line, and ES_AUTOHSCROLL
// whenever lines are not wrapped. A multi-line style without ES_AUTOHSCROLL therefore means word
// wrap, which is how CreateWindowHandle and ApplyWindowStyle read it back.
void TCustomEdit::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    if (FMultiLine)
        Params.Style |= ES_MULTILINE;
    if (!FMultiLine || !WordWrap)
        Params.Style |= ES_AUTOHSCROLL;
}

void TCustomEdit::CreateWindowHandle(const TCreateParams& Params)
{
    TCustomControl::CreateWindowHandle(Params);
    // Reading the flags back from the final Params makes a derived CreateParams that adds or
    // removes ES_MULTILINE, ES_AUTOHSCROLL or alignment bits take effect in the control's own
    // fields.
    FMultiLine = (Params.Style & ES_MULTILINE) != 0;
    if (FMultiLine)
        WordWrap = (Params.Style & ES_AUTOHSCROLL) == 0;
    // Only the ES_CENTER and ES_RIGHT bits are kept, so left alignment is both bits clear.
    FTextAlign = Params.Style & (ES_CENTER | ES_RIGHT);
}

void TCustomEdit::ApplyWindowStyle()
{
    TCustomControl::ApplyWindowStyle();
    // The fields are rebuilt from fresh parameters only while the control is being recreated;
    // otherwise they already match.
    if (!ControlState.Contains(csRecreating))
        return;
    TCreateParams p;
    CreateParams(p);
    SetMultiLine((p.Style & ES_MULTILINE) != 0);
    if (FMultiLine)
        WordWrap = (p.Style & ES_AUTOHSCROLL) == 0;
    FTextAlign = p.Style & (ES_CENTER | ES_RIGHT);
}

void TCustomEdit::Resize()
{
    TCustomControl::Resize();
    // Until EM_SETRECT or EM_SETRECTNP sets a format rectangle, it follows the client area on each
    // resize.
    if (!FFormatRectSet)
        FFormatRect = ClientRect();
}

QString TCustomEdit::ApplyCase(const QString& S) const
{
    switch (FCharCase) {
    case ecUpperCase: return S.toUpper();
    case ecLowerCase: return S.toLower();
    default: return S;
    }
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
    FCharCase = Value;
    // Turning ecUpperCase or ecLowerCase on converts the current text at once; going back to
    // ecNormal leaves the text in its converted case.
    if (Value != ecNormal)
        SetText(ApplyCase(Text()));
}

QString TCustomEdit::DisplayText() const
{
    // The password form has the same length as Text, so character positions map one to one between
    // what is shown and what is stored.
    if (FPasswordChar.isNull())
        return Text();
    return QString(Text().size(), FPasswordChar);
}

// Used for text set from code: case and MaxLength (0 meaning no limit) are applied, the caret is
// kept inside the new text and the selection dropped; no undo step is recorded and Modified is not
// set.
void TCustomEdit::SetEditText(const QString& Value)
{
    QString v = ApplyCase(Value);
    if (FMaxLength > 0 && v.size() > FMaxLength)
        v.truncate(FMaxLength);
    FSelStart = std::min<int>(FSelStart, v.size());
    FSelLength = 0;
    SetText(v);
}

void TCustomEdit::SetSelStart(int Value)
{
    // Setting the start always collapses the selection and forgets the remembered column (-1) used
    // by vertical caret moves.
    FSelStart = std::clamp(Value, 0, int(Text().size()));
    FSelLength = 0;
    FCaretAtLineEnd = false;
    FCaretX = -1;
    Invalidate();
}

void TCustomEdit::SetSelLength(int Value)
{
    // The end, FSelStart + Value, is clamped into the text, so the length may come out negative
    // for a selection running leftwards. Example: start 5, Value -8, end clamps to 0, length -5.
    FSelLength = std::clamp(FSelStart + Value, 0, int(Text().size())) - FSelStart;
    FCaretAtLineEnd = false;
    FCaretX = -1;
    Invalidate();
}

void TCustomEdit::SelectAll()
{
    FSelStart = 0;
    FSelLength = int(Text().size());
    Invalidate();
}

void TCustomEdit::ClearSelection()
{
    // Goes through WM_CLEAR, so a derived class's WMClear (the masked edit's) decides what
    // clearing means.
    Perform(WM_CLEAR, 0, 0);
}

void TCustomEdit::RememberUndo()
{
    // A single undo level: each edit through ReplaceRange or ClearRange overwrites the previous
    // step.
    FUndoText = Text();
    FUndoSelStart = FSelStart;
    FUndoSelLength = FSelLength;
    FCanUndo = true;
}

void TCustomEdit::NotifyUserChange()
{
    // The change is announced as a command message carrying EN_CHANGE in its high word, the form a
    // native edit's change notification takes.
    Perform(CN_COMMAND, WPARAM(MAKELONG(0, EN_CHANGE)), 0);
}

void TCustomEdit::ReplaceRange(int Start, int Length, const QString& With)
{
    // Callers pass Start and Length inside the current text. The undo step holds the text before
    // the change, and the caret lands right after the inserted text.
    RememberUndo();
    QString t = Text();
    t.replace(Start, Length, With);
    FSelStart = Start + int(With.size());
    FSelLength = 0;
    Modified = true;
    SetText(t);
    NotifyUserChange();
}

void TCustomEdit::SetSelText(const QString& Value)
{
    // The string travels by address in LParam; EMReplaceSel does not read WParam.
    Perform(EM_REPLACESEL, 1, LPARAM(&Value));
}

void TCustomEdit::EMReplaceSel(TMessage& M)
{
    // A null LParam replaces the selection with nothing, deleting it.
    ReplaceSelection(M.LParam ? *reinterpret_cast<const QString*>(M.LParam) : QString());
}

void TCustomEdit::ReplaceSelection(const QString& Value)
{
    if (FReadOnly)
        return;
    // A leftward selection is normalised first. Example: FSelStart 7, FSelLength -3 gives start 4,
    // length 3.
    const int start = std::min(FSelStart, FSelStart + FSelLength);
    const int len = std::abs(FSelLength);
    QString ins = ApplyCase(Value);
    // A single-line edit drops every CR and LF from inserted text, so pasted lines join into one.
    if (!FMultiLine)
        ins.replace(QLatin1Char('\n'), QString()).replace(QLatin1Char('\r'), QString());
    if (FMaxLength > 0) {
        // Room is the limit less the text that stays. Example: limit 10, text 8, selection 2
        // leaves room for 4; a negative room truncates the insert to nothing.
        const int room = FMaxLength - (int(Text().size()) - len);
        if (room < int(ins.size()))
            ins.truncate(std::max(0, room));
    }
    // With nothing to insert and nothing selected, no undo step is taken and no change is
    // reported.
    if (ins.isEmpty() && len == 0)
        return;
    ReplaceRange(start, len, ins);
}

void TCustomEdit::CopyToClipboard() { Perform(WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { Perform(WM_UNDO, 0, 0); }

void TCustomEdit::WMCopy(TMessage&)
{
    // Nothing is copied without a selection or while a password character hides the text.
    if (FSelLength != 0 && FPasswordChar.isNull())
        QGuiApplication::clipboard()->setText(SelText());
}

void TCustomEdit::WMCut(TMessage& M)
{
    if (FReadOnly || FSelLength == 0)
        return;
    WMCopy(M);
    WMClear(M);
}

void TCustomEdit::WMPaste(TMessage&)
{
    // Pasting goes through ReplaceSelection, so read-only, the case setting, line breaks and
    // MaxLength all apply to clipboard text.
    ReplaceSelection(QGuiApplication::clipboard()->text());
}

void TCustomEdit::WMClear(TMessage&)
{
    if (FReadOnly || FSelLength == 0)
        return;
    ReplaceSelection(QString());
}

void TCustomEdit::WMUndo(TMessage& M)
{
    // Without a remembered step or in a read-only edit, undo does nothing and M.Result is left as
    // it was.
    if (!FCanUndo || FReadOnly)
        return;
    // Undoing twice redoes: the undo step swaps with the current text.
    const QString t = Text();
    const int s = FSelStart, l = FSelLength;
    FSelStart = FUndoSelStart;
    FSelLength = FUndoSelLength;
    SetText(FUndoText);
    FUndoText = t;
    FUndoSelStart = s;
    FUndoSelLength = l;
    Modified = true;
    NotifyUserChange();
    M.Result = 1;
}

void TCustomEdit::Dispatch(TMessage& M)
{
    switch (M.Msg) {
    case EM_GETSEL: {
        // Both ends are given in ascending order. The packed Result keeps only 16 bits of each,
        // while the DWORDs pointed to by WParam and LParam hold them in full.
        const int a = std::min(FSelStart, FSelStart + FSelLength), b = std::max(FSelStart, FSelStart + FSelLength);
        if (M.WParam)
            *reinterpret_cast<DWORD*>(M.WParam) = DWORD(a);
        if (M.LParam)
            *reinterpret_cast<DWORD*>(M.LParam) = DWORD(b);
        M.Result = LRESULT(MAKELONG(WORD(a), WORD(b)));
        return;
    }
    case EM_SETSEL: {
        const int len = int(Text().size());
        int a = int(M.WParam), b = int(M.LParam);
        // A start of -1 collapses the selection at the caret. Other out-of-range values move to
        // the end of the text, so (0, -1) selects everything; an end before the start gives a
        // negative length with the caret at the end given.
        if (a == -1) {
            FSelLength = 0;   // remove the selection, keep the caret
        } else {
            if (a < -1 || a > len)
                a = len;
            if (b < 0 || b > len)
                b = len;
            FSelStart = a;
            FSelLength = b - a;
        }
        FCaretAtLineEnd = false;
        FCaretX = -1;
        Invalidate();
        return;
    }
    case EM_GETRECT:
        if (M.LParam)
            *reinterpret_cast<TRect*>(M.LParam) = FFormatRect;
        return;
    // EM_SETRECTNP differs only in not repainting. A null rectangle returns to the client area and
    // lets Resize track it again.
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (M.LParam) {
            FFormatRect = *reinterpret_cast<const TRect*>(M.LParam);
            FFormatRectSet = true;
        } else {
            FFormatRect = ClientRect();
            FFormatRectSet = false;
        }
        if (M.Msg == EM_SETRECT)
            Invalidate();
        return;
    case EM_GETMODIFY: M.Result = Modified ? 1 : 0; return;
    case EM_SETMODIFY: Modified = M.WParam != 0; return;
    case EM_CANUNDO: M.Result = FCanUndo ? 1 : 0; return;
    case EM_UNDO:
    case WM_UNDO: WMUndo(M); return;
    // Sets the limit without shortening text already longer than it.
    case EM_LIMITTEXT: FMaxLength = int(M.WParam); return;
    case EM_SETREADONLY: FReadOnly = M.WParam != 0; return;
    case EM_SCROLLCARET: ScrollCaretIntoView(); return;
    case EM_GETLINECOUNT: M.Result = LineCount(); return;
    case EM_LINEFROMCHAR: M.Result = LineFromChar(int(M.WParam)); return;
    case EM_LINEINDEX: M.Result = LineIndex(int(M.WParam)); return;
    // WParam is a character position; a position at the end of a soft-wrapped line counts on the
    // following line.
    case EM_LINELENGTH: {
        const std::vector<TEditLine> lines = Layout();
        M.Result = lines[LineOfPos(lines, int(M.WParam), false)].Length;
        return;
    }
    case EM_CHARFROMPOS: {
        // The character nearest to the point (low word) and its visual line (high word).
        const int pos = CharAt(GET_X_LPARAM(M.LParam), GET_Y_LPARAM(M.LParam));
        M.Result = LRESULT(MAKELONG(WORD(pos), WORD(LineFromChar(pos))));
        return;
    }
    case EM_POSFROMCHAR: {
        const TPoint p = PosFromChar(int(M.WParam));
        // Each coordinate goes through int16_t so a negative value, such as a line scrolled above
        // the top, survives as a signed 16-bit half.
        M.Result = LRESULT(MAKELONG(WORD(int16_t(p.X)), WORD(int16_t(p.Y))));
        return;
    }
    case EM_REPLACESEL: EMReplaceSel(M); return;
    case WM_CUT: WMCut(M); return;
    case WM_COPY: WMCopy(M); return;
    case WM_PASTE: WMPaste(M); return;
    case WM_CLEAR: WMClear(M); return;
    default: break;
    }
    // Messages not handled above go to TCustomControl.
    TCustomControl::Dispatch(M);
}

void TCustomEdit::WMGetDlgCode(TMessage& M)
{
    // A multi-line edit also asks for all keys, so keys such as Enter reach it instead of the
    // dialog.
    M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FMultiLine)
        M.Result |= DLGC_WANTALLKEYS;
}

void TCustomEdit::CMTextChanged(TMessage& M)
{
    TCustomControl::CMTextChanged(M);
    FCaretAtLineEnd = false;
    FCaretX = -1;
    // After any text change, whether from code or editing, the start and end of the selection are
    // pulled back inside the new text before OnChange runs.
    FSelStart = std::min<int>(FSelStart, Text().size());
    FSelLength = std::clamp(FSelStart + FSelLength, 0, int(Text().size())) - FSelStart;
    Invalidate();
    Change();
}

void TCustomEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::MoveCaret(int NewPos, bool Extend, bool AtLineEnd)
{
    NewPos = std::clamp(NewPos, 0, int(Text().size()));
    if (Extend) {
        // Extending keeps FSelStart as the anchor and moves only the caret end; otherwise the
        // selection collapses at NewPos.
        FSelLength = NewPos - FSelStart;
    } else {
        FSelStart = NewPos;
        FSelLength = 0;
    }
    // AtLineEnd settles which visual line owns a position that is both the end of a soft-wrapped
    // line and the start of the next.
    FCaretAtLineEnd = AtLineEnd;
    FCaretX = -1;
    ScrollCaretIntoView();
    Invalidate();
}

// ---- multi-line layout

TCanvas* TCustomEdit::MeasureCanvas()
{
    // Outside painting the control's canvas has no context: text is measured on a bitmap.
    TCanvas* c = Canvas();
    if (!c->HandleAllocated()) {
        // The one-pixel bitmap is made on first need and kept for later measuring.
        if (!FMeasure)
            FMeasure = std::make_unique<TBitmap>(1, 1);
        c = FMeasure->Canvas();
    }
    // The font is assigned on every call, so measuring uses the control's current font even on the
    // painting canvas.
    c->Font()->Assign(Font());
    return c;
}

TRect TCustomEdit::TextRect()
{
    // A format rectangle of zero or negative width is ignored in favour of the client area.
    return FFormatRect.Width() > 0 ? FFormatRect : ClientRect();
}

int TCustomEdit::LineHeight()
{
    TCanvas* c = MeasureCanvas();
    // At least 1, so callers that divide by the line height never divide by zero.
    return std::max(1, c->TextHeight(QStringLiteral("W")));
}

std::vector<TCustomEdit::TEditLine> TCustomEdit::Layout()
{
    const QString t = DisplayText();
    const int n = int(t.size());
    // A single-line edit is one line covering the whole text, with no wrapping.
    if (!FMultiLine)
        return {TEditLine{0, n, false}};
    TCanvas* c = MeasureCanvas();
    const int width = TextRect().Width();
    // Wrapping needs a positive width; otherwise each hard line stays whole.
    const bool wrap = WordWrap && width > 0;
    std::vector<TEditLine> lines;
    int p = 0;
    for (;;) {
        int e = p;
        while (e < n && t[e] != QLatin1Char('\n'))
            ++e;
        // A CR before the LF is kept out of the line. Example: "ab\r\ncd" gives lines (0, 2) and
        // (4, 2).
        const int lineEnd = e > p && t[e - 1] == QLatin1Char('\r') ? e - 1 : e;
        int s = p;
        while (wrap && s < lineEnd && c->TextWidth(t.mid(s, lineEnd - s)) > width) {
            // The longest prefix that fits, then back to the last blank; blanks hang at the end
            // of the line; a word wider than the line is cut.
            int fit = 0, lo = 1, hi = lineEnd - s - 1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                if (c->TextWidth(t.mid(s, mid)) <= width) {
                    fit = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            int brk;
            // When the character after the fitting prefix is a blank, the break goes after the
            // whole run of blanks.
            if (t[s + fit] == QLatin1Char(' ')) {
                brk = s + fit;
                while (brk < lineEnd && t[brk] == QLatin1Char(' '))
                    ++brk;
            } else {
                // Otherwise the break goes after the last blank inside the prefix; with none it
                // cuts at fit, at least one character, so each pass advances. Example: "hello
                // world" where "hello wo" fits: fit 8, t[8] is 'r', last blank at 5, lines "hello
                // " and "world".
                int k = s + fit - 1;
                while (k >= s && t[k] != QLatin1Char(' '))
                    --k;
                brk = k >= s ? k + 1 : s + std::max(fit, 1);
            }
            // When the break reaches the line end, only blanks would follow, so no further soft
            // line is made.
            if (brk >= lineEnd)
                break;
            lines.push_back({s, brk - s, true});
            s = brk;
        }
        // The last piece of each hard line is not soft. Empty text gives one empty line, and a
        // trailing LF gives an empty last line.
        lines.push_back({s, lineEnd - s, false});
        if (e >= n)
            break;
        p = e + 1;
    }
    return lines;
}

int TCustomEdit::LineOfPos(const std::vector<TEditLine>& Lines, int Pos, bool AtEnd)
{
    for (size_t i = 0; i < Lines.size(); ++i) {
        const TEditLine& l = Lines[i];
        // Lines is never empty, since Layout returns at least one line. A position at the end of a
        // soft line also starts the next one, and goes to the next line unless AtEnd is set.
        if (Pos <= l.Start + l.Length) {
            if (Pos == l.Start + l.Length && l.Soft && !AtEnd && i + 1 < Lines.size())
                return int(i + 1);
            return int(i);
        }
    }
    // A position past every line belongs to the last one.
    return int(Lines.size()) - 1;
}

int TCustomEdit::NearestInLine(const TEditLine& Line, int X)
{
    TCanvas* c = MeasureCanvas();
    const QString t = DisplayText().mid(Line.Start, Line.Length);
    const int x = X - LineX(Line);
    // Every boundary of the line is tried, from before the first character to after the last; on
    // equal distances the earlier boundary wins.
    int best = 0, bestDist = std::abs(x);
    for (int i = 1; i <= t.size(); ++i) {
        const int d = std::abs(x - c->TextWidth(t.left(i)));
        if (d < bestDist) {
            best = i;
            bestDist = d;
        }
    }
    return Line.Start + best;
}

int TCustomEdit::LineX(const TEditLine& Line)
{
    const TRect r = TextRect();
    // Left alignment, or any line wider than the rectangle, starts at the rectangle's left edge.
    if (FTextAlign == ES_LEFT)
        return r.Left;
    const int w = MeasureCanvas()->TextWidth(DisplayText().mid(Line.Start, Line.Length));
    // A line wider than the rectangle starts at its left edge, as a left-aligned one does.
    const int room = r.Width() - w;
    if (room <= 0)
        return r.Left;
    if (FTextAlign & ES_RIGHT)
        return r.Left + room;
    // An odd pixel left over goes to the trailing side, which right to left is the left one.
    return r.Left + (UseRightToLeftAlignment() ? room - room / 2 : room / 2);
}

int TCustomEdit::LineCount()
{
    return int(Layout().size());
}

int TCustomEdit::LineFromChar(int Pos)
{
    const std::vector<TEditLine> lines = Layout();
    // A negative position asks for the line the caret is on, taking its end-of-line flag into
    // account.
    if (Pos < 0)
        return LineOfPos(lines, CaretPos(), FCaretAtLineEnd);
    return LineOfPos(lines, Pos, false);
}

int TCustomEdit::LineIndex(int Line)
{
    const std::vector<TEditLine> lines = Layout();
    if (Line < 0)
        Line = LineOfPos(lines, CaretPos(), FCaretAtLineEnd);
    // A line number past the last line gives -1.
    return Line < int(lines.size()) ? lines[Line].Start : -1;
}

TPoint TCustomEdit::PosFromChar(int Pos)
{
    const std::vector<TEditLine> lines = Layout();
    Pos = std::clamp(Pos, 0, int(Text().size()));
    // The end-of-line flag is used only when Pos is the caret itself.
    const int i = LineOfPos(lines, Pos, Pos == CaretPos() && FCaretAtLineEnd);
    const TEditLine& l = lines[i];
    TCanvas* c = MeasureCanvas();
    const TRect r = TextRect();
    const int x = LineX(l) + c->TextWidth(DisplayText().mid(l.Start, std::clamp(Pos - l.Start, 0, l.Length)));
    // y is measured from the top visible line, so a line scrolled out of view gets a y outside the
    // text rectangle.
    return TPoint(x, r.Top + (i - FTopLine) * LineHeight());
}

void TCustomEdit::ScrollCaretIntoView()
{
    if (!FMultiLine) {
        // A single-line edit has no vertical scroll.
        FTopLine = 0;
        return;
    }
    const std::vector<TEditLine> lines = Layout();
    const int i = LineOfPos(lines, CaretPos(), FCaretAtLineEnd);
    const int visible = std::max(1, TextRect().Height() / LineHeight());
    if (i < FTopLine)
        FTopLine = i;
    else if (i >= FTopLine + visible)
        FTopLine = i - visible + 1;
    FTopLine = std::clamp(FTopLine, 0, std::max(0, int(lines.size()) - 1));
}

void TCustomEdit::MoveCaretVert(int Delta, bool Extend)
{
    const std::vector<TEditLine> lines = Layout();
    const int caret = CaretPos();
    const int i = LineOfPos(lines, caret, FCaretAtLineEnd);
    const int j = std::clamp(i + Delta, 0, int(lines.size()) - 1);
    // At the first or last line the caret does not move, and the remembered column is kept.
    if (j == i)
        return;
    // The column is kept in client coordinates: aligned lines start at different places.
    int x = FCaretX;
    if (x < 0) {
        TCanvas* c = MeasureCanvas();
        x = LineX(lines[i]) + c->TextWidth(DisplayText().mid(lines[i].Start, std::clamp(caret - lines[i].Start, 0, lines[i].Length)));
    }
    const int pos = NearestInLine(lines[j], x);
    // Landing at the end of a soft line sets the end-of-line flag, so the caret stays on line j
    // instead of showing at the start of the next.
    MoveCaret(pos, Extend, lines[j].Soft && pos == lines[j].Start + lines[j].Length);
    // Stored after MoveCaret, which resets the column to -1.
    FCaretX = x;   // kept over lines shorter than the column
}

void TCustomEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const bool ext = Shift.Contains(ssShift);
    const int caret = FSelStart + FSelLength;
    switch (Key) {
    // Without Shift, Left or Right on a selection only collapses it to its left or right edge;
    // with Shift the caret end moves one character.
    case VK_LEFT: MoveCaret(ext ? caret - 1 : (FSelLength ? std::min(caret, FSelStart) : caret - 1), ext); break;
    case VK_RIGHT: MoveCaret(ext ? caret + 1 : (FSelLength ? std::max(caret, FSelStart) : caret + 1), ext); break;
    case VK_HOME:
    case VK_END:
        // Without Ctrl a multi-line edit keeps Home and End within the visual line, with End on a
        // soft line staying on that line; otherwise they go to the ends of the whole text.
        if (FMultiLine && !Shift.Contains(ssCtrl)) {
            // Within the visual line the caret is on.
            const std::vector<TEditLine> lines = Layout();
            const TEditLine& l = lines[LineOfPos(lines, caret, FCaretAtLineEnd)];
            if (Key == VK_HOME)
                MoveCaret(l.Start, ext);
            else
                MoveCaret(l.Start + l.Length, ext, l.Soft);
        } else {
            MoveCaret(Key == VK_HOME ? 0 : int(Text().size()), ext);
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (FMultiLine)
            MoveCaretVert(Key == VK_UP ? -1 : 1, ext);
        break;
    case VK_DELETE:
        if (FReadOnly)
            break;
        // Shift+Delete cuts. Key is zeroed only when the edit is writable, so a read-only edit
        // leaves the key for others.
        if (Shift.Contains(ssShift)) {
            CutToClipboard();
        } else if (FSelLength != 0) {
            ClearSelection();
        } else if (FSelStart < Text().size()) {
            ReplaceRange(FSelStart, 1, QString());
        }
        Key = 0;
        break;
    case VK_INSERT:
        // Shift+Insert pastes and Ctrl+Insert copies, as in native edits.
        if (Shift.Contains(ssShift))
            PasteFromClipboard();
        else if (Shift.Contains(ssCtrl))
            CopyToClipboard();
        break;
    default: break;
    }
}

void TCustomEdit::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    const char16_t c = Key.unicode();
    switch (c) {
    // 0 means the key was already consumed, for example by an OnKeyPress handler in the base
    // class.
    case 0: return;
    case 1: SelectAll(); return;              // Ctrl+A
    case 3: CopyToClipboard(); return;        // Ctrl+C
    case 22: PasteFromClipboard(); return;    // Ctrl+V
    case 24: CutToClipboard(); return;        // Ctrl+X
    case 26: Undo(); return;                  // Ctrl+Z
    case 8:
        if (FReadOnly)
            return;
        if (FSelLength != 0)
            ClearSelection();
        else if (FSelStart > 0) {
            // The caret steps back first so it rests where the deleted character stood.
            --FSelStart;
            ReplaceRange(FSelStart, 1, QString());
        }
        return;
    case 13:
        // Enter adds a line break only in a writable multi-line edit; a single-line edit ignores
        // it.
        if (FMultiLine && !FReadOnly)
            ReplaceSelection(QStringLiteral("\n"));
        return;
    default:
        // Other control characters are dropped, and NumbersOnly admits only the ASCII digits 0 to
        // 9 from typing.
        if (c < 32 || FReadOnly || (FNumbersOnly && (c < u'0' || c > u'9')))
            return;
        ReplaceSelection(QString(Key));
    }
}

int TCustomEdit::CharAt(int X, int Y, bool* AtLineEnd)
{
    // The boundary nearest to X on the visual line under Y.
    const std::vector<TEditLine> lines = Layout();
    int i = 0;
    if (FMultiLine) {
        const int dy = Y - TextRect().Top;
        // A point above the text rectangle picks the line before the top one; the result is
        // clamped to existing lines.
        i = std::clamp(FTopLine + (dy < 0 ? -1 : dy / LineHeight()), 0, int(lines.size()) - 1);
    }
    const int pos = NearestInLine(lines[i], X);
    if (AtLineEnd)
        *AtLineEnd = lines[i].Soft && pos == lines[i].Start + lines[i].Length;
    return pos;
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    // A double click selects all the text, not a word.
    if (Shift.Contains(ssDouble))
        SelectAll();
    else {
        bool atEnd = false;
        const int pos = CharAt(X, Y, &atEnd);
        MoveCaret(pos, Shift.Contains(ssShift), atEnd);
    }
}

void TCustomEdit::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    c->Font()->Assign(Font());
    const TRect r = TextRect();
    const QString t = DisplayText();
    const int lh = LineHeight();
    const int selA = std::min(FSelStart, FSelStart + FSelLength), selB = std::max(FSelStart, FSelStart + FSelLength);
    const std::vector<TEditLine> lines = Layout();
    // Text may have shrunk since the last scroll, so the top line is pulled back into range.
    if (FTopLine >= int(lines.size()))
        FTopLine = std::max(0, int(lines.size()) - 1);
    // Only entries from the top line on are filled and read.
    std::vector<int> lineX(lines.size());
    for (size_t i = FTopLine; i < lines.size(); ++i)
        lineX[i] = LineX(lines[i]);
    // A disabled edit writes its text in the system's disabled colour, whatever the font's.
    // Set after the measuring above, which takes the control's font back into the canvas.
    const TColor ink = Enabled() ? Font()->GetColor() : clGrayText;
    c->Font()->SetColor(ink);
    const HRGN saved = c->SaveClipRegion();
    IntersectClipRect(c->Handle(), r.Left, r.Top, r.Right, r.Bottom);
    int y = r.Top;
    for (size_t i = FTopLine; i < lines.size() && y < r.Bottom; ++i, y += lh) {
        const TEditLine& l = lines[i];
        const QString line = t.mid(l.Start, l.Length);
        const int lx = lineX[i];
        // The selected part of this line; a selected line break shows as a little extra.
        const int a = std::clamp(selA - l.Start, 0, l.Length), b = std::clamp(selB - l.Start, 0, l.Length);
        // A hard break counts as selected when the selection runs from the line's end into the
        // next line; it is drawn as one space's width of highlight.
        const bool breakSelected = FMultiLine && !l.Soft && i + 1 < lines.size() && selA <= l.Start + l.Length && selB > l.Start + l.Length;
        TRect selRect;
        if (b > a || breakSelected) {
            const int xa = lx + c->TextWidth(line.left(a));
            int xb = lx + c->TextWidth(line.left(b));
            if (breakSelected)
                xb += c->TextWidth(QStringLiteral(" "));
            selRect = TRect(xa, y, xb, y + lh);
            // Without focus the selection is still shown, in the button face colour.
            c->Brush()->SetColor(Focused() ? clHighlight : clBtnFace);
            c->FillRect(selRect);
        }
        c->Brush()->SetStyle(bsClear);
        c->TextOut(lx, y, line);
        // On the highlight the selected characters take the highlight text colour, whatever
        // the font's: the line is written once more, clipped to the selection.
        if (Focused() && b > a) {
            const HRGN lineClip = c->SaveClipRegion();
            IntersectClipRect(c->Handle(), selRect.Left, selRect.Top, selRect.Right, selRect.Bottom);
            c->Font()->SetColor(clHighlightText);
            c->TextOut(lx, y, line);
            c->Font()->SetColor(ink);
            c->RestoreClipRegion(lineClip);
        }
        c->Brush()->SetStyle(bsSolid);
    }
    c->RestoreClipRegion(saved);
    // The caret is a one-line-high vertical line, drawn only when focused, with no selection, when
    // not hidden, and when its line is within the text rectangle.
    if (Focused() && FSelLength == 0 && FCaretHideCount == 0) {
        const TPoint p = PosFromChar(FSelStart);
        if (p.Y >= r.Top && p.Y < r.Bottom) {
            c->Pen()->SetColor(clWindowText);
            c->MoveTo(p.X, p.Y);
            c->LineTo(p.X, p.Y + lh);
        }
    }
}

void TCustomEdit::SetCaretHideCount(int Value)
{
    // The hide count never goes below zero.
    FCaretHideCount = std::max(0, Value);
    Invalidate();
}

namespace {
TCustomEdit* EditOf(HWND Wnd)
{
    // Windows that are not edits give null.
    return dynamic_cast<TCustomEdit*>(FindControl(Wnd));
}
}

bool GetCaretPos(TPoint& Point)
{
    // Reports the caret of the focused edit in client coordinates; false when focus is not in an
    // edit.
    TCustomEdit* e = EditOf(GetFocus());
    if (!e)
        return false;
    Point = e->PosFromChar(e->CaretPos());
    return true;
}

bool HideCaret(HWND Wnd)
{
    // Hides nest: each HideCaret needs its own ShowCaret. A null window means the focused one.
    TCustomEdit* e = EditOf(Wnd ? Wnd : GetFocus());
    if (!e)
        return false;
    e->SetCaretHideCount(e->CaretHideCount() + 1);
    return true;
}

bool ShowCaret(HWND Wnd)
{
    TCustomEdit* e = EditOf(Wnd ? Wnd : GetFocus());
    // Fails when the caret is not hidden, so the count cannot go negative.
    if (!e || e->CaretHideCount() == 0)
        return false;
    e->SetCaretHideCount(e->CaretHideCount() - 1);
    return true;
}

// ---------------------------------------------------------------- TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const QString& Value)
{
    // The old value is read in the old mask's terms before the mask changes, then poured into the
    // new mask below.
    const QString oldValue = IsMasked() ? MaskedText() : Text();
    FEditMask = Value;
    FMask.clear();
    FSaveLiterals = true;
    FBlank = QLatin1Char('_');
    QString m = Value;
    // The trailing fields: ";save literals;blank".
    const int last = int(m.lastIndexOf(QLatin1Char(';')));
    // The trailing fields are taken only when the last ';' is the next-to-last character and not
    // escaped. Example: "99/99;0;*" gives blank '*' and no saved literals; any second field other
    // than '0' saves them.
    if (last > 0 && last == m.size() - 2 && m[last - 1] != QLatin1Char('\\')) {
        FBlank = m[last + 1];
        m.truncate(last);
        const int prev = int(m.lastIndexOf(QLatin1Char(';')));
        if (prev > 0 && prev == m.size() - 2 && m[prev - 1] != QLatin1Char('\\')) {
            FSaveLiterals = m[prev + 1] != QLatin1Char('0');
            m.truncate(prev);
        }
    }
    int kase = 0;
    for (int i = 0; i < m.size(); ++i) {
        const QChar ch = m[i];
        TMaskChar mc;
        mc.Case = kase;
        switch (ch.unicode()) {
        // '!' is accepted and skipped.
        case '!': continue;
        case '>':
            // '>' turns following positions to upper case, '<' to lower, and "><" or "<>" ends the
            // conversion; none of them takes a position.
            if (i + 1 < m.size() && m[i + 1] == QLatin1Char('<')) {
                kase = 0;
                ++i;
            } else {
                kase = 1;
            }
            continue;
        case '<':
            if (i + 1 < m.size() && m[i + 1] == QLatin1Char('>')) {
                kase = 0;
                ++i;
            } else {
                kase = -1;
            }
            continue;
        case '\\':
            if (i + 1 < m.size()) {
                // A backslash makes the next character a literal; a trailing backslash is dropped.
                mc.Literal = m[++i];
                FMask.push_back(mc);
            }
            continue;
        // Upper-case kinds and '0' must be filled before ValidateEdit passes; 'l', 'a', 'c', '9'
        // and '#' may stay blank.
        case 'L': case 'A': case 'C': case '0':
            mc.Kind = ch;
            mc.Required = true;
            break;
        case 'l': case 'a': case 'c': case '9': case '#':
            mc.Kind = ch;
            break;
        case ':': mc.Literal = QLatin1Char(':'); break;
        case '/': mc.Literal = QLatin1Char('.'); break;   // the date separator of the Russian settings
        // An underscore in the mask stands for a blank literal.
        case '_': mc.Literal = QLatin1Char(' '); break;
        default: mc.Literal = ch; break;
        }
        FMask.push_back(mc);
    }
    if (IsMasked()) {
        // A masked edit starts with the caret at position 0 and the old value laid into the new
        // mask.
        FSelStart = 0;
        FSelLength = 0;
        SetMaskedText(oldValue);
    }
    // The value Escape and Reset go back to.
    FOldValue = Text();
}

QString TCustomMaskEdit::BlankText() const
{
    QString s;
    for (const TMaskChar& m : FMask)
        s += m.Kind.isNull() ? m.Literal : FBlank;
    return s;
}

bool TCustomMaskEdit::CharFits(int Pos, QChar& C) const
{
    const TMaskChar& m = FMask[size_t(Pos)];
    // Literal positions take nothing. 'C' and 'c' accept any character, and a letter may have its
    // case changed through C.
    if (m.Kind.isNull())
        return false;
    switch (m.Kind.unicode()) {
    case 'L': case 'l': if (!C.isLetter()) return false; break;
    case 'A': case 'a': if (!C.isLetterOrNumber()) return false; break;
    case '0': case '9': if (!C.isDigit()) return false; break;
    case '#': if (!C.isDigit() && C != QLatin1Char('+') && C != QLatin1Char('-')) return false; break;
    default: break;
    }
    if (m.Case > 0)
        C = C.toUpper();
    else if (m.Case < 0)
        C = C.toLower();
    return true;
}

int TCustomMaskEdit::NextEditable(int Pos, bool Forward) const
{
    const int n = int(FMask.size());
    // Forward stops at the first editable position at or after Pos, or returns the mask size when
    // none is left; backward returns -1 when none is found.
    if (Forward) {
        while (Pos < n && FMask[size_t(Pos)].Kind.isNull())
            ++Pos;
        return Pos;
    }
    while (Pos >= 0 && FMask[size_t(Pos)].Kind.isNull())
        --Pos;
    return Pos;
}

QString TCustomMaskEdit::MaskedText() const
{
    if (!IsMasked())
        return Text();
    const QString t = Text();
    QString out;
    // Blank positions become spaces, and literals are kept only when FSaveLiterals is set.
    // Example: mask "00-00" and text "1_-34" give "1 -34", or "1 34" without literals.
    for (int i = 0; i < int(FMask.size()) && i < t.size(); ++i) {
        const TMaskChar& m = FMask[size_t(i)];
        if (m.Kind.isNull()) {
            if (FSaveLiterals)
                out += m.Literal;
        } else {
            out += t[i] == FBlank ? QLatin1Char(' ') : t[i];
        }
    }
    return out;
}

void TCustomMaskEdit::SetMaskedText(const QString& Value)
{
    if (!IsMasked()) {
        TCustomEdit::SetEditText(Value);
        return;
    }
    QString t = BlankText();
    int v = 0;
    // The reverse of MaskedText: the value is read in the same layout, so literal positions
    // consume a character only when literals are saved. A space leaves its position blank, and a
    // character that does not fit is skipped, leaving the blank.
    for (int i = 0; i < int(FMask.size()) && v < Value.size(); ++i) {
        const TMaskChar& m = FMask[size_t(i)];
        if (m.Kind.isNull()) {
            if (FSaveLiterals)
                ++v;   // the value carries the literal too
            continue;
        }
        QChar c = Value[v++];
        if (c == QLatin1Char(' '))
            continue;
        if (CharFits(i, c))
            t[i] = c;
    }
    SetText(t);
    // Setting the value this way also makes it the one Reset returns to.
    FOldValue = t;
}

void TCustomMaskEdit::SetEditText(const QString& Value)
{
    if (!IsMasked()) {
        TCustomEdit::SetEditText(Value);
        return;
    }
    QString t = BlankText();
    // The value is matched position for position with the edit text, literals included; literal
    // positions and blanks keep the mask's own character.
    for (int i = 0; i < int(FMask.size()) && i < Value.size(); ++i) {
        QChar c = Value[i];
        if (!FMask[size_t(i)].Kind.isNull() && c != FBlank && CharFits(i, c))
            t[i] = c;
    }
    SetText(t);
    FOldValue = t;
}

void TCustomMaskEdit::ClearRange(int Start, int Length)
{
    QString t = Text();
    // Only editable positions are blanked and the text keeps its length. The undo step is taken
    // after the new text is built but before it is set, so it holds the old text.
    for (int i = Start; i < Start + Length && i < t.size(); ++i)
        if (!FMask[size_t(i)].Kind.isNull())
            t[i] = FBlank;
    RememberUndo();
    FSelStart = Start;
    FSelLength = 0;
    Modified = true;
    SetText(t);
    NotifyUserChange();
}

void TCustomMaskEdit::InsertMaskedChars(const QString& S)
{
    QString t = Text();
    const int a = std::min(FSelStart, FSelStart + FSelLength), len = std::abs(FSelLength);
    RememberUndo();
    // Masked typing overwrites: the selection is blanked first and the new characters replace
    // positions from its start, never shifting the rest.
    for (int i = a; i < a + len; ++i)
        if (!FMask[size_t(i)].Kind.isNull())
            t[i] = FBlank;
    int pos = a;
    bool changed = len > 0;
    for (QChar c : S) {
        // A literal typed where it stands is stepped over.
        if (pos < int(FMask.size()) && FMask[size_t(pos)].Kind.isNull() && FMask[size_t(pos)].Literal == c) {
            ++pos;
            continue;
        }
        pos = NextEditable(pos, true);
        if (pos >= int(FMask.size()))
            break;
        if (!CharFits(pos, c)) {
            // A literal typed early jumps to where that literal stands.
            int lit = pos;
            while (lit < int(FMask.size()) && !(FMask[size_t(lit)].Kind.isNull() && FMask[size_t(lit)].Literal == c))
                ++lit;
            if (lit < int(FMask.size())) {
                pos = lit + 1;
                changed = true;
                continue;
            }
            // A character that fits nowhere beeps and stops the insert; characters already placed
            // stay.
            MessageBeep(0);
            break;
        }
        t[pos] = c;
        ++pos;
        changed = true;
    }
    if (!changed)
        return;
    // The caret moves to the next editable position after the last one written.
    FSelStart = NextEditable(pos, true);
    if (FSelStart > int(FMask.size()))
        FSelStart = int(FMask.size());
    FSelLength = 0;
    Modified = true;
    SetText(t);
    NotifyUserChange();
}

void TCustomMaskEdit::KeyDown(Word& Key, TShiftState Shift)
{
    // Escape after changes restores the last set value and consumes the key.
    if (Key == VK_ESCAPE && IsMasked() && Modified) {
        Reset();
        Key = 0;
        return;
    }
    if (IsMasked() && (Key == VK_DELETE)) {
        // TCustomEdit's Delete handling is bypassed, so Delete blanks positions instead of
        // removing characters; without a selection it blanks the one under the caret.
        TCustomControl::KeyDown(Key, Shift);
        if (Key == 0)
            return;
        if (!EditCanModify()) {
            Key = 0;
            return;
        }
        if (Shift.Contains(ssShift)) {
            CutToClipboard();
        } else {
            const int a = std::min(FSelStart, FSelStart + FSelLength);
            ClearRange(a, FSelLength != 0 ? std::abs(FSelLength) : 1);
        }
        Key = 0;
        return;
    }
    TCustomEdit::KeyDown(Key, Shift);
}

void TCustomMaskEdit::KeyPress(QChar& Key)
{
    if (!IsMasked()) {
        // For a plain edit, printable keys, Backspace, Ctrl+V and Ctrl+X are dropped when
        // EditCanModify refuses.
        if ((Key.unicode() >= 32 || Key == QChar(8) || Key == QChar(22) || Key == QChar(24)) && !EditCanModify()) {
            Key = QChar(0);
            return;
        }
        TCustomEdit::KeyPress(Key);
        return;
    }
    TCustomControl::KeyPress(Key);
    const char16_t c = Key.unicode();
    if (c == 0)
        return;
    if (c == 27) {
        Reset();
        return;
    }
    // Select all, copy and undo work as in a plain edit.
    if (c == 1 || c == 3 || c == 26) {
        TCustomEdit::KeyPress(Key);
        return;
    }
    if (!EditCanModify())
        return;
    if (c == 22) {
        PasteFromClipboard();
    } else if (c == 24) {
        CutToClipboard();
    } else if (c == 8) {
        if (FSelLength != 0) {
            ClearRange(std::min(FSelStart, FSelStart + FSelLength), std::abs(FSelLength));
        } else {
            // Backspace blanks the nearest editable position before the caret, skipping literals,
            // and leaves the caret there.
            const int p = NextEditable(FSelStart - 1, false);
            if (p >= 0)
                ClearRange(p, 1);
        }
    } else if (c >= 32) {
        InsertMaskedChars(QString(Key));
    }
}

void TCustomMaskEdit::WMCut(TMessage& M)
{
    if (!EditCanModify())
        return;
    if (!IsMasked()) {
        TCustomEdit::WMCut(M);
        return;
    }
    // The copy takes the selected text as shown, blanks and literals included, before the range is
    // blanked.
    WMCopy(M);
    if (FSelLength != 0)
        ClearRange(std::min(FSelStart, FSelStart + FSelLength), std::abs(FSelLength));
}

void TCustomMaskEdit::WMPaste(TMessage& M)
{
    if (!EditCanModify())
        return;
    if (!IsMasked()) {
        TCustomEdit::WMPaste(M);
        return;
    }
    InsertMaskedChars(QGuiApplication::clipboard()->text());
}

void TCustomMaskEdit::WMClear(TMessage& M)
{
    if (!EditCanModify())
        return;
    if (!IsMasked()) {
        TCustomEdit::WMClear(M);
        return;
    }
    if (FSelLength != 0)
        ClearRange(std::min(FSelStart, FSelStart + FSelLength), std::abs(FSelLength));
}

void TCustomMaskEdit::ValidateEdit()
{
    if (!IsMasked())
        return;
    const QString t = Text();
    // The first required position left blank gets the caret, and the exception is raised;
    // positions after it are not checked.
    for (int i = 0; i < int(FMask.size()); ++i) {
        const TMaskChar& m = FMask[size_t(i)];
        if (m.Required && (i >= t.size() || t[i] == FBlank)) {
            FSelStart = i;
            FSelLength = 0;
            Invalidate();
            throw EDBEditError(QStringLiteral("Invalid input value.  Use escape key to abandon changes"));
        }
    }
}

void TCustomMaskEdit::Reset()
{
    // Restores FOldValue, marks the edit unmodified and selects the whole text.
    SetText(FOldValue);
    Modified = false;
    SelectAll();
}
