/*
 * Implements a multi-line rich edit control on a QTextDocument that answers Windows-style edit
 * messages. TCustomRichEdit owns the document and one QTextCursor, which serves as both caret and
 * selection, plus a Lines adapter and the character and paragraph attribute helpers. The helpers
 * read through CharFormatOf or EM_GETPARAFORMAT and write by sending EM_SETCHARFORMAT and
 * EM_SETPARAFORMAT through Perform, which Dispatch routes to ApplyCharFormat and EMSetParaFormat.
 * Every document edit reaches DocumentChanged through the contentsChanged connection made in
 * AfterConstruction. The vertical scroll offset FTopY is shared by the scroll bar,
 * ScrollCaretIntoView, PosAt, the mouse wheel and Paint. Printing calls EM_FORMATRANGE once per
 * page, each time on a cloned document.
 */
#include "ComCtrls.h"

#include "Mask.h"
#include "Printers.h"
#include "RichEditRtf.h"
#include "ScrollBars.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/DeviceContext.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/WinGdi.h"
#include "platform/winapi/WinUser.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

DOV_PUBLISHED(TTextAttributes) {}
DOV_PUBLISHED(TParaAttributes) {}
// These published defaults agree with what the constructor assigns: FColor clWindow, FCursor
// crIBeam and FTabStop true.
DOV_PUBLISHED(TCustomRichEdit)
{
    PublishOwnColor(P, clWindow);
    P.Restate("Cursor").Default(crIBeam);
    P.Restate("TabStop").Default(true);
}
// The published accessors belong to TCustomRichEdit; only the defaults recorded for streaming are
// set here.
DOV_PUBLISHED(TRichEdit)
{
    P.Prop("HideSelection", &TCustomRichEdit::HideSelection, &TCustomRichEdit::SetHideSelection).Default(true);
    P.Prop("ScrollBars", &TCustomRichEdit::ScrollBars, &TCustomRichEdit::SetScrollBars).Default(ssNone);
    P.Prop("WantTabs", &TCustomRichEdit::WantTabs, &TCustomRichEdit::SetWantTabs).Default(false);
    P.Event("OnChange", &TCustomRichEdit::OnChange);
    P.Event("OnSelectionChange", &TCustomRichEdit::OnSelectionChange);
}

namespace {

// There are 1440 twips per inch and 96 document pixels per inch, so one pixel is 15 twips.
// Paragraph indents and FORMATRANGE rectangles are converted between the two with this value.
constexpr double TwipsPerPixel = 15.0;
// WM_COPY stores the selection as RTF under this clipboard format, and WMPaste looks for it before
// falling back to plain text.
const QString RtfMime = QStringLiteral("text/rtf");

// Copies name, size and the four styles from a TFont. A size of 0 or below becomes 1 point, so the
// QFont always has a usable point size.
QFont QFontOf(TFont* F)
{
    QFont q(F->GetName());
    q.setPointSize(std::max(1, F->GetSize()));
    const TFontStyles s = F->GetStyle();
    q.setBold(s.Contains(fsBold));
    q.setItalic(s.Contains(fsItalic));
    q.setUnderline(s.Contains(fsUnderline));
    q.setStrikeOut(s.Contains(fsStrikeOut));
    return q;
}

// ColorToRGB resolves system colours such as clHighlight to their current RGB value before the
// QColor is built.
QColor QColorOf(TColor C)
{
    const COLORREF rgb = ColorToRGB(C);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Maps each style to its CFE_ bit; for example, {fsBold, fsUnderline} gives CFE_BOLD |
// CFE_UNDERLINE. Absent styles contribute no bit, so a caller whose mask covers all four styles
// clears them.
DWORD EffectsOf(TFontStyles S)
{
    return (S.Contains(fsBold) ? DWORD(CFE_BOLD) : 0u) | (S.Contains(fsItalic) ? DWORD(CFE_ITALIC) : 0u) |
           (S.Contains(fsUnderline) ? DWORD(CFE_UNDERLINE) : 0u) | (S.Contains(fsStrikeOut) ? DWORD(CFE_STRIKEOUT) : 0u);
}

// The document's text with paragraphs joined by CR LF.
QString CrLfText(const QTextDocument* Doc)
{
    QString t = Doc->toPlainText();
    // Paragraph separators (U+2029) are first turned into '\n' so that every break then becomes CR
    // LF. For example, "a", a break and "b" turns into "a\r\nb".
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The rich edit's Lines: its paragraphs; streams carry RTF unless the edit is plain text.
class TRichEditStrings : public TStrings {
public:
    explicit TRichEditStrings(TCustomRichEdit* Edit) : FEdit(Edit) {}
    // An empty document still has one block whose length of 1 is only the block terminator. That
    // block counts as zero lines, so an empty edit reports Count 0 rather than 1.
    int Count() const override
    {
        const QTextDocument* d = FEdit->Document();
        const int n = d->blockCount();
        return n == 1 && d->firstBlock().length() <= 1 ? 0 : n;
    }
    // Three cases: into the single empty block without a new break; appended as a new last block;
    // or before block Index. In the last case the text is inserted at that block's start and then
    // split off. For example, with lines "a" and "b", Insert(1, "x") first yields "xb" and then
    // "x" followed by "b".
    void Insert(int Index, const QString& S) override
    {
        const int n = Count();
        if (Index < 0 || Index > n)
            Error("List index out of bounds (%d)", Index);
        QTextCursor c(FEdit->Document());
        if (n == 0) {
            c.insertText(S);
        } else if (Index == n) {
            c.movePosition(QTextCursor::End);
            c.insertBlock();
            c.insertText(S);
        } else {
            c.setPosition(FEdit->Document()->findBlockByNumber(Index).position());
            c.insertText(S);
            c.insertBlock();
        }
    }
    // Selects the paragraph together with one break and removes both. If a next block exists, the
    // selection runs to its start. For the last block it starts at the end of the previous block,
    // so the preceding break goes instead. A lone paragraph only has its text cleared, which
    // leaves Count at 0.
    void Delete(int Index) override
    {
        if (Index < 0 || Index >= Count())
            Error("List index out of bounds (%d)", Index);
        const QTextBlock b = FEdit->Document()->findBlockByNumber(Index);
        QTextCursor c(b);
        if (b.next().isValid()) {
            c.setPosition(b.next().position(), QTextCursor::KeepAnchor);
        } else if (b.previous().isValid()) {
            c.setPosition(b.previous().position() + b.previous().length() - 1);
            c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
        } else {
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
    }
    // Clear and SetText go through the edit so that the cursor reset and the default font
    // reapplied there also apply to Lines.
    void Clear() override { FEdit->Clear(); }
    void SetText(const QString& Text) override { FEdit->SetText(Text); }
    void LoadFromStream(TStream* Stream) override
    {
        // Reads everything from the current position on; a position past the end yields a request
        // for 0 bytes.
        const QByteArray bytes = Stream->ReadBytes(std::max<int64_t>(Stream->Size() - Stream->Position(), 0));
        // RTF is parsed only when the edit is not in plain-text mode and the bytes look like RTF.
        // Anything else is decoded as text and loaded without formatting.
        if (!FEdit->PlainText() && RichEditRtf::IsRtf(bytes)) {
            // What could be read stays; a damaged stream is no reason to lose it.
            RichEditRtf::ReadRtf(bytes, FEdit->Document());
            FEdit->SetModified(false);
            return;
        }
        // The SetText path does not touch the modified flag here, unlike the RTF path above.
        FEdit->SetText(DecodeText(bytes));
    }
    void SaveToStream(TStream* Stream) override
    {
        // Plain-text mode writes the Lines text as UTF-8; otherwise the whole document goes out as
        // RTF.
        const QByteArray bytes = FEdit->PlainText() ? Text().toUtf8() : RichEditRtf::WriteRtf(FEdit->Document());
        Stream->WriteBuffer(bytes.constData(), bytes.size());
    }

protected:
    QString Get(int Index) const override
    {
        if (Index < 0 || Index >= Count())
            Error("List index out of bounds (%d)", Index);
        // Lines are paragraphs, not wrapped visual lines, so a long wrapped paragraph is still one
        // entry.
        return FEdit->Document()->findBlockByNumber(Index).text();
    }
    void Put(int Index, const QString& S) override
    {
        if (Index < 0 || Index >= Count())
            Error("List index out of bounds (%d)", Index);
        // Selects from the paragraph start to its end and replaces that text, so the paragraph
        // break after it stays and Count does not change.
        QTextCursor c(FEdit->Document()->findBlockByNumber(Index));
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(S);
    }

private:
    // The edit that owns this adapter through FLines; the adapter does not own the edit.
    TCustomRichEdit* FEdit;
};

}  // namespace

// ---------------------------------------------------------------- TTextAttributes

TTextAttributes::TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AttributeType)
    : FRichEdit(AOwner), FType(AttributeType)
{
}

// With atSelected, the format comes from the caret or selection. With atDefaultText, CharFormatOf
// starts from an empty format, so every field falls back to the document's default font and the
// control's Font.
CHARFORMATW TTextAttributes::Get() const { return FRichEdit->CharFormatOf(FType == atSelected); }

// The message travels through Dispatch to ApplyCharFormat, which applies only the fields named in
// dwMask. That is why each setter below fills one field and its mask bit.
void TTextAttributes::Set(const CHARFORMATW& Format)
{
    FRichEdit->Perform(EM_SETCHARFORMAT, FType == atSelected ? SCF_SELECTION : SCF_DEFAULT, LPARAM(&Format));
}

QString TTextAttributes::Name() const { return Get().szFaceName; }
void TTextAttributes::SetName(const QString& Value)
{
    // Only the masked field is read on the other side, so the rest of the structure is left as
    // constructed.
    CHARFORMATW f;
    f.dwMask = CFM_FACE;
    f.szFaceName = Value;
    Set(f);
}

// yHeight is in twips, 20 per point. For example, 240 gives 12, and integer division turns 250
// into 12 as well. SetSize(12) sends 240.
int TTextAttributes::Size() const { return Get().yHeight / 20; }
void TTextAttributes::SetSize(int Value)
{
    CHARFORMATW f;
    f.dwMask = CFM_SIZE;
    f.yHeight = Value * 20;
    Set(f);
}

// Each CFE_ bit set in the effects maps back to its style; this is the inverse of EffectsOf.
TFontStyles TTextAttributes::Style() const
{
    const DWORD e = Get().dwEffects;
    TFontStyles s;
    if (e & CFE_BOLD) s.Include(fsBold);
    if (e & CFE_ITALIC) s.Include(fsItalic);
    if (e & CFE_UNDERLINE) s.Include(fsUnderline);
    if (e & CFE_STRIKEOUT) s.Include(fsStrikeOut);
    return s;
}

void TTextAttributes::SetStyle(TFontStyles Value)
{
    CHARFORMATW f;
    f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    f.dwEffects = EffectsOf(Value);
    Set(f);
}

TColor TTextAttributes::Color() const
{
    const CHARFORMATW f = Get();
    // Automatic colour is reported as clWindowText. Otherwise the stored value is a plain RGB and
    // never a system colour constant.
    return f.dwEffects & CFE_AUTOCOLOR ? clWindowText : TColor(f.crTextColor);
}

void TTextAttributes::SetColor(TColor Value)
{
    CHARFORMATW f;
    f.dwMask = CFM_COLOR;
    // Both clWindowText and clDefault become automatic colour. ApplyCharFormat then clears the
    // foreground brush, and the text follows the control's Font colour at paint time.
    if (Value == clWindowText || Value == clDefault)
        f.dwEffects = CFE_AUTOCOLOR;
    else
        f.crTextColor = ColorToRGB(Value);
    Set(f);
}

TFontCharset TTextAttributes::Charset() const { return Get().bCharSet; }
void TTextAttributes::SetCharset(TFontCharset Value)
{
    CHARFORMATW f;
    f.dwMask = CFM_CHARSET;
    f.bCharSet = Value;
    Set(f);
}

// A TFont source sets all eight fields at once: size in twips (points × 20), charset, styles, and
// either automatic colour or the resolved RGB.
void TTextAttributes::Assign(TPersistent* Source)
{
    if (auto* font = dynamic_cast<TFont*>(Source)) {
        CHARFORMATW f;
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        f.szFaceName = font->GetName();
        f.yHeight = font->GetSize() * 20;
        f.bCharSet = font->GetCharset();
        f.dwEffects = EffectsOf(font->GetStyle());
        if (font->GetColor() == clWindowText || font->GetColor() == clDefault)
            f.dwEffects |= CFE_AUTOCOLOR;
        else
            f.crTextColor = ColorToRGB(font->GetColor());
        Set(f);
        return;
    }
    // Another TTextAttributes source is read whole and sent with the full mask. Assigning
    // DefAttributes to SelAttributes therefore gives the selection the complete default format.
    if (auto* other = dynamic_cast<TTextAttributes*>(Source)) {
        CHARFORMATW f = other->Get();
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
        Set(f);
        return;
    }
    TPersistent::Assign(Source);
}

// Each getter calls Get on its own, so five separate format reads fill the font. Destinations
// other than TFont are left untouched.
void TTextAttributes::AssignTo(TPersistent* Dest) const
{
    if (auto* font = dynamic_cast<TFont*>(Dest)) {
        font->SetName(Name());
        font->SetSize(Size());
        font->SetStyle(Style());
        font->SetColor(Color());
        font->SetCharset(Charset());
    }
}

// ---------------------------------------------------------------- TParaAttributes

PARAFORMAT TParaAttributes::Get() const
{
    // Dispatch fills this from the block format at the cursor, so every paragraph getter describes
    // the paragraph that holds the caret.
    PARAFORMAT p;
    FRichEdit->Perform(EM_GETPARAFORMAT, 0, LPARAM(&p));
    return p;
}

void TParaAttributes::Set(DWORD Mask, const PARAFORMAT& Format)
{
    // The mask is overwritten so that only the one field named by the caller is applied, whatever
    // else Format holds.
    PARAFORMAT p = Format;
    p.dwMask = Mask;
    FRichEdit->Perform(EM_SETPARAFORMAT, 0, LPARAM(&p));
}

TAlignment TParaAttributes::Alignment() const
{
    // Values other than right and centre, including justified, are reported as left.
    switch (Get().wAlignment) {
    case PFA_RIGHT: return taRightJustify;
    case PFA_CENTER: return taCenter;
    default: return taLeftJustify;
    }
}

void TParaAttributes::SetAlignment(TAlignment Value)
{
    PARAFORMAT p;
    p.wAlignment = WORD(Value == taRightJustify ? PFA_RIGHT : Value == taCenter ? PFA_CENTER : PFA_LEFT);
    Set(PFM_ALIGNMENT, p);
}

// EM_GETPARAFORMAT reports twips, so dividing by 20 gives points. For example, 360 twips reads as
// 18. SetFirstIndent(18) sends 360 twips, which EMSetParaFormat turns into 24 document pixels.
int TParaAttributes::FirstIndent() const { return Get().dxStartIndent / 20; }
void TParaAttributes::SetFirstIndent(int Value)
{
    PARAFORMAT p;
    p.dxStartIndent = Value * 20;
    Set(PFM_STARTINDENT, p);
}

// LeftIndent reads and writes dxOffset, the hanging amount that EMSetParaFormat adds to the start
// indent for every line after the first.
int TParaAttributes::LeftIndent() const { return Get().dxOffset / 20; }
void TParaAttributes::SetLeftIndent(int Value)
{
    PARAFORMAT p;
    p.dxOffset = Value * 20;
    Set(PFM_OFFSET, p);
}

int TParaAttributes::RightIndent() const { return Get().dxRightIndent / 20; }
void TParaAttributes::SetRightIndent(int Value)
{
    PARAFORMAT p;
    p.dxRightIndent = Value * 20;
    Set(PFM_RIGHTINDENT, p);
}

// Only the bullet style is recognised; any other numbering reads as nsNone.
TNumberingStyle TParaAttributes::Numbering() const { return Get().wNumbering == PFN_BULLET ? nsBullet : nsNone; }
void TParaAttributes::SetNumbering(TNumberingStyle Value)
{
    PARAFORMAT p;
    p.wNumbering = Value == nsBullet ? WORD(PFN_BULLET) : WORD(0);
    Set(PFM_NUMBERING, p);
}

// ---------------------------------------------------------------- TCustomRichEdit

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomControl(AOwner),
      FDoc(std::make_unique<QTextDocument>()),
      FTextCursor(std::make_unique<QTextCursor>(FDoc.get())),
      FLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TTextAttributes>(this, atDefaultText)),
      FParagraph(std::make_unique<TParaAttributes>(this))
{
    // The default size is 185 × 89. csDoubleClicks lets MouseDown see ssDouble for word selection.
    FWidth = 185;
    FHeight = 89;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FCursor = crIBeam;
    ControlStyle.Include(csDoubleClicks);
    // A zero margin makes document coordinates start exactly at FormatRect's top left, which PosAt
    // and Paint rely on. Undo is enabled for Undo, CanUndo and EM_UNDO.
    FDoc->setDocumentMargin(0);
    FDoc->setUndoRedoEnabled(true);
}

TCustomRichEdit::~TCustomRichEdit()
{
    // The cursor refers to the document, so it is released in the destructor body, before any
    // member, including the document, is destroyed.
    FTextCursor.reset();
}

void TCustomRichEdit::AfterConstruction()
{
    TCustomControl::AfterConstruction();
    // The default font is set after the base AfterConstruction, once the Font property is settled.
    // From this connection on, every document edit runs DocumentChanged.
    FDoc->setDefaultFont(QFontOf(Font()));
    QObject::connect(FDoc.get(), &QTextDocument::contentsChanged, [this] { DocumentChanged(); });
}

TStrings* TCustomRichEdit::Lines() const { return FLines.get(); }
// Value's content is copied into the document through the adapter; Value itself is not kept.
void TCustomRichEdit::SetLines(TStrings* Value) { FLines->Assign(Value); }

void TCustomRichEdit::CreateParams(TCreateParams& Params)
{
    TCustomControl::CreateParams(Params);
    // The control is always multi-line. Horizontal auto-scroll is flagged only when lines do not
    // wrap.
    Params.Style |= ES_MULTILINE;
    if (!FWordWrap)
        Params.Style |= ES_AUTOHSCROLL;
}

void TCustomRichEdit::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    Invalidate();
}

void TCustomRichEdit::SetWordWrap(bool Value)
{
    // The layout width depends on wrapping, so the document is laid out again before the repaint.
    FWordWrap = Value;
    UpdateLayoutWidth();
    Invalidate();
}

void TCustomRichEdit::SetHideSelection(bool Value)
{
    FHideSelection = Value;
    Invalidate();
}

bool TCustomRichEdit::Modified() const { return FDoc->isModified(); }
void TCustomRichEdit::SetModified(bool Value) { FDoc->setModified(Value); }

// Positions count document characters, with each paragraph break as one character. After "ab", a
// break and "c", the "c" is at 3, whereas it is at 4 in the CR LF text.
int TCustomRichEdit::SelStart() const { return FTextCursor->selectionStart(); }
int TCustomRichEdit::SelLength() const { return FTextCursor->selectionEnd() - FTextCursor->selectionStart(); }

void TCustomRichEdit::SetSelStart(int Value)
{
    // characterCount includes the final terminator, so the last valid position is characterCount -
    // 1. For "abc" that is 3. The selection collapses to the new position.
    FTextCursor->setPosition(std::clamp(Value, 0, FDoc->characterCount() - 1));
    ScrollCaretIntoView();
    SelectionChange();
    Invalidate();
}

void TCustomRichEdit::SetSelLength(int Value)
{
    // The new selection is anchored at the current start. A negative Value selects backwards, and
    // the far end is clamped into the document.
    const int start = FTextCursor->selectionStart();
    FTextCursor->setPosition(start);
    FTextCursor->setPosition(std::clamp(start + Value, 0, FDoc->characterCount() - 1), QTextCursor::KeepAnchor);
    SelectionChange();
    Invalidate();
}

QString TCustomRichEdit::SelText() const
{
    QString t = FTextCursor->selectedText();
    // QTextCursor reports paragraph breaks inside a selection as U+2029; they are handed out as CR
    // LF.
    t.replace(QChar(0x2029), QStringLiteral("\r\n"));
    return t;
}

void TCustomRichEdit::SetSelText(const QString& Value)
{
    QString v = Value;
    // CR LF is replaced before lone CR, so a Windows break becomes one '\n' and one new paragraph,
    // not two. Unlike InsertText, this path does not consult ReadOnly or MaxLength.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    FTextCursor->insertText(v);
    ScrollCaretIntoView();
    Invalidate();
}

void TCustomRichEdit::SelectAll()
{
    FTextCursor->select(QTextCursor::Document);
    SelectionChange();
    Invalidate();
}

// The clipboard and undo helpers go through Perform, so calls from code and messages from outside
// share the handlers in Dispatch.
void TCustomRichEdit::ClearSelection() { Perform(WM_CLEAR, 0, 0); }
void TCustomRichEdit::CopyToClipboard() { Perform(WM_COPY, 0, 0); }
void TCustomRichEdit::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomRichEdit::PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
void TCustomRichEdit::Undo() { Perform(WM_UNDO, 0, 0); }
bool TCustomRichEdit::CanUndo() const { return FDoc->isUndoAvailable(); }

void TCustomRichEdit::Clear()
{
    // Clearing the document also drops its default font, so the Font is applied again. No
    // Invalidate is needed because contentsChanged leads to DocumentChanged, which repaints.
    FDoc->clear();
    FDoc->setDefaultFont(QFontOf(Font()));
    FTextCursor->setPosition(0);
}

void TCustomRichEdit::SetText(const QString& Value)
{
    QString v = Value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // setPlainText discards all character and paragraph formatting. The change then arrives at
    // DocumentChanged, which refreshes FText and may raise OnChange.
    FDoc->setPlainText(v);
    FTextCursor->setPosition(0);
    Invalidate();
}

// X is the column inside the paragraph and Y the paragraph number, not the wrapped visual line.
// The caret after "ab" in the second paragraph gives (2, 1).
TPoint CaretPosOf(const QTextCursor& C) { return TPoint(C.positionInBlock(), C.blockNumber()); }

TPoint TCustomRichEdit::CaretPos() const { return CaretPosOf(*FTextCursor); }

// An explicit rectangle set with EM_SETRECT is honoured but clipped away from a visible bar.
// Otherwise the client area is inset by 3 pixels with a single border, or 1 without, and the bar's
// width is taken from the side it sits on. For example, a 185 × 89 client with bsSingle gives (3,
// 3, 182, 86), and a 17-pixel bar moves Right to 165.
TRect TCustomRichEdit::FormatRect() const
{
    if (FFormatRectSet) {
        // The bar sits inside our client area, not beside it: a rectangle set from the
        // client size keeps clear of it.
        TRect r = FFormatRect;
        if (FVertBar && FVertBar->Visible()) {
            if (UseRightToLeftAlignment())
                r.Left = std::max(r.Left, FVertBar->Left() + FVertBar->Width());
            else
                r.Right = std::min(r.Right, FVertBar->Left());
        }
        return r;
    }
    // const_cast is needed only because ClientRect is not const.
    TRect r = const_cast<TCustomRichEdit*>(this)->ClientRect();
    // Inside the sunken border, one pixel off it.
    const int inset = FBorderStyle == bsSingle ? 3 : 1;
    r = TRect(r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset);
    if (FVertBar && FVertBar->Visible()) {
        if (UseRightToLeftAlignment())
            r.Left += FVertBar->Width();
        else
            r.Right -= FVertBar->Width();
    }
    return r;
}

// A negative Pos means the selection start. Blocks whose position range holds Pos add the line
// inside their layout; earlier blocks add at least one line each. If the first paragraph wraps
// into 3 lines, a Pos on the second line of the next paragraph gives 3 + 1 = 4. A Pos past the end
// gives the last line.
int TCustomRichEdit::LineFromChar(int Pos) const
{
    // Visual lines, counted over every paragraph's layout.
    if (Pos < 0)
        Pos = FTextCursor->selectionStart();
    int line = 0;
    for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
        QTextLayout* l = b.layout();
        const int n = l ? std::max(1, l->lineCount()) : 1;
        if (Pos < b.position() + b.length()) {
            if (l && l->lineCount() > 0)
                line += l->lineForTextPosition(Pos - b.position()).lineNumber();
            return line;
        }
        line += n;
    }
    return std::max(0, line - 1);
}

int TCustomRichEdit::LineIndex(int Line) const
{
    if (Line < 0)
        Line = LineFromChar(-1);
    int line = 0;
    for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
        QTextLayout* l = b.layout();
        const int n = l ? std::max(1, l->lineCount()) : 1;
        if (Line < line + n)
            return b.position() + (l && l->lineCount() > 0 ? l->lineAt(Line - line).textStart() : 0);
        line += n;
    }
    return -1;
}

void TCustomRichEdit::UpdateLayoutWidth()
{
    const TRect r = FormatRect();
    // With wrapping the document is laid out at FormatRect's width. A width of -1 leaves no fixed
    // width, as does a rectangle with no width yet.
    FDoc->setTextWidth(FWordWrap && r.Width() > 0 ? r.Width() : -1);
    QTextOption o = FDoc->defaultTextOption();
    // Reading direction follows the control's BiDi mode. Without wrapping, lines are never broken
    // and the text extends past the right edge.
    o.setTextDirection(UseRightToLeftReading() ? Qt::RightToLeft : Qt::LeftToRight);
    o.setWrapMode(FWordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    FDoc->setDefaultTextOption(o);
}

void TCustomRichEdit::Resize()
{
    TCustomControl::Resize();
    // A new size changes FormatRect, so the document is laid out again before the scroll range is
    // measured.
    UpdateLayoutWidth();
    UpdateScrollBar();
}

void TCustomRichEdit::SetScrollBars(TScrollStyle Value)
{
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    UpdateScrollBar();
    Invalidate();
}

// The bar is created on the first call and kept from then on. Its OnChange writes FTopY, the
// document y shown at FormatRect's top, which Paint and PosAt use.
void TCustomRichEdit::UpdateScrollBar()
{
    if (!FVertBar) {
        FVertBar = Create<TScrollBar>(this);
        FVertBar->SetKind(sbVertical);
        FVertBar->SetTabStop(false);
        FVertBar->SetVisible(false);
        FVertBar->SetParent(this);
        FVertBar->OnChange = TNotifyEvent([this](TObject*) {
            FTopY = FVertBar->Position();
            Invalidate();
        });
    }
    // A bar is needed when the laid-out document is taller than the page. It is shown only for
    // ssVertical or ssBoth; ssHorizontal never shows one.
    const int docH = int(std::ceil(FDoc->size().height()));
    const int pageH = std::max(1, FormatRect().Height());
    const bool need = docH > pageH;
    // Without a bar the text still scrolls with the caret and the wheel.
    const bool show = need && (FScrollBars == ssVertical || FScrollBars == ssBoth);
    // Showing or hiding the bar changes FormatRect's width, so the text is wrapped again at the
    // new width.
    if (show != FVertBar->Visible()) {
        FVertBar->SetVisible(show);
        UpdateLayoutWidth();
    }
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const int b = FBorderStyle == bsSingle ? 2 : 0;
    // The bar sits inside the 2-pixel single border, at the right edge or, for right-to-left
    // alignment, at the left.
    FVertBar->SetBounds(UseRightToLeftAlignment() ? b : ClientWidth() - w - b, b, w, ClientHeight() - 2 * b);
    // When the text fits, the view returns to the top.
    if (!need) {
        FTopY = 0;
        return;
    }
    // The offset is kept in [0, docH - pageH]. With docH 500 and pageH 80, an FTopY of 450 becomes
    // 420. The range is 0..500 with a page of 80.
    const int top = std::clamp(FTopY, 0, docH - pageH);
    FVertBar->SetPageSize(0);
    FVertBar->SetParams(top, 0, docH);
    FVertBar->SetPageSize(pageH);
    FVertBar->LargeChange = pageH;
    FVertBar->SmallChange = 16;
    FTopY = top;
}

// Moves FTopY as little as needed so that the caret's line is fully visible, then lets
// UpdateScrollBar clamp it and move the bar. It returns early while the paragraph has no laid-out
// lines.
void TCustomRichEdit::ScrollCaretIntoView()
{
    const QTextBlock b = FTextCursor->block();
    QTextLayout* l = b.layout();
    if (!l || l->lineCount() == 0)
        return;
    const QTextLine line = l->lineForTextPosition(FTextCursor->positionInBlock());
    if (!line.isValid())
        return;
    const QRectF br = FDoc->documentLayout()->blockBoundingRect(b);
    // The caret line's top and bottom are taken in document coordinates: the block's top plus the
    // line's y inside the block.
    const int top = int(br.top() + line.y()), bottom = int(std::ceil(br.top() + line.y() + line.height()));
    const int pageH = FormatRect().Height();
    // With pageH 80 and FTopY 0, a line spanning 95..110 sets FTopY to 30, so its bottom meets the
    // page bottom.
    if (top < FTopY)
        FTopY = top;
    else if (bottom > FTopY + pageH)
        FTopY = bottom - pageH;
    UpdateScrollBar();
}

void TCustomRichEdit::DocumentChanged()
{
    // The caption mirrors the document so that the window text reads as the platform's.
    FText = CrLfText(FDoc.get());
    UpdateScrollBar();
    Invalidate();
    // OnChange fires only while the ENM_CHANGE bit is set in the event mask, which EM_SETEVENTMASK
    // controls.
    if (FEventMask & ENM_CHANGE)
        Change();
}

void TCustomRichEdit::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomRichEdit::SelectionChange()
{
    // The last reported range is remembered, so repeated calls with an unchanged selection fire
    // nothing. The range is stored even while ENM_SELCHANGE is off.
    if (FTextCursor->selectionStart() == FLastSelStart && FTextCursor->selectionEnd() == FLastSelEnd)
        return;
    FLastSelStart = FTextCursor->selectionStart();
    FLastSelEnd = FTextCursor->selectionEnd();
    if ((FEventMask & ENM_SELCHANGE) && OnSelectionChange)
        OnSelectionChange(this);
}

void TCustomRichEdit::CMTextChanged(TMessage& M)
{
    TCustomControl::CMTextChanged(M);
    // The comparison skips a reload when FText already matches the document, as it does right
    // after DocumentChanged copied it. Any other text set through the base class is loaded as
    // plain text.
    if (FText != CrLfText(FDoc.get()))
        SetText(FText);
}

void TCustomRichEdit::CMFontChanged(TMessage& M)
{
    TCustomControl::CMFontChanged(M);
    // Only the default font changes; text that carries explicit character formats keeps them.
    FDoc->setDefaultFont(QFontOf(Font()));
    Invalidate();
}

void TCustomRichEdit::CMBiDiModeChanged(TMessage& M)
{
    TCustomControl::CMBiDiModeChanged(M);
    UpdateLayoutWidth();
    UpdateScrollBar();
}

void TCustomRichEdit::WMGetDlgCode(TMessage& M)
{
    // Arrow keys and characters always reach the control. Return and Tab are claimed only when
    // WantReturns or WantTabs is set.
    M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FWantReturns)
        M.Result |= DLGC_WANTALLKEYS;
    if (FWantTabs)
        M.Result |= DLGC_WANTTAB;
}

void TCustomRichEdit::WMSetFocus(TMessage& M)
{
    TCustomControl::WMSetFocus(M);
    // Caret visibility and the selection colour depend on focus (see Paint), so both focus changes
    // repaint.
    Invalidate();
}

void TCustomRichEdit::WMKillFocus(TMessage& M)
{
    TCustomControl::WMKillFocus(M);
    Invalidate();
}

// ---- editing

void TCustomRichEdit::InsertText(const QString& S)
{
    // Inserted text replaces the selection, so the room left under MaxLength is the limit minus
    // the text that will remain. With a limit of 10, 9 characters and 2 selected, the room is 3
    // and "abcdef" becomes "abc".
    if (FReadOnly)
        return;
    QString ins = S;
    if (FMaxLength > 0) {
        const int room = FMaxLength - (FDoc->characterCount() - 1 - SelLength());
        if (room < int(ins.size()))
            ins.truncate(std::max(0, room));
    }
    // Text cut to nothing still deletes a selection. With no selection the call does nothing. The
    // repaint comes from DocumentChanged.
    if (ins.isEmpty() && !FTextCursor->hasSelection())
        return;
    FTextCursor->insertText(ins);
    ScrollCaretIntoView();
    SelectionChange();
}

void TCustomRichEdit::MoveCursor(int Operation, bool Extend, int Count)
{
    // Operation is a QTextCursor::MoveOperation passed as int. Extend keeps the anchor for Shift
    // selection, and Count repeats the move.
    FTextCursor->movePosition(QTextCursor::MoveOperation(Operation), Extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor,
                          Count);
    ScrollCaretIntoView();
    SelectionChange();
    Invalidate();
}

// Runs one edit on the cursor, skipping it when read-only. It then scrolls the caret into view,
// reports any selection change and repaints.
void TCustomRichEdit::EditCommand(const std::function<void()>& Edit)
{
    if (FReadOnly)
        return;
    Edit();
    ScrollCaretIntoView();
    SelectionChange();
    Invalidate();
}

void TCustomRichEdit::KeyDown(Word& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const bool ext = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
    const bool rtl = UseRightToLeftReading();
    switch (Key) {
    case VK_LEFT:
        // With right-to-left reading, the left arrow with Ctrl moves to the next word, since that
        // word lies visually to the left.
        MoveCursor(ctrl ? (rtl ? QTextCursor::NextWord : QTextCursor::PreviousWord) : QTextCursor::Left, ext);
        break;
    case VK_RIGHT:
        MoveCursor(ctrl ? (rtl ? QTextCursor::PreviousWord : QTextCursor::NextWord) : QTextCursor::Right, ext);
        break;
    case VK_UP: MoveCursor(QTextCursor::Up, ext); break;
    case VK_DOWN: MoveCursor(QTextCursor::Down, ext); break;
    case VK_HOME: MoveCursor(ctrl ? QTextCursor::Start : QTextCursor::StartOfLine, ext); break;
    case VK_END: MoveCursor(ctrl ? QTextCursor::End : QTextCursor::EndOfLine, ext); break;
    case VK_PRIOR:
    case VK_NEXT: {
        // A page is as many default-font lines as fit in FormatRect. An 80-pixel page with
        // 16-pixel lines moves 5 lines; the result is never below 1.
        const int lines = std::max(1, FormatRect().Height() / std::max(1, QFontMetrics(FDoc->defaultFont()).height()));
        MoveCursor(Key == VK_PRIOR ? QTextCursor::Up : QTextCursor::Down, ext, lines);
        break;
    }
    // Shift+Delete cuts and Delete removes the selection, or else the character after the caret.
    // Key is then set to 0 so that the key counts as handled.
    case VK_DELETE:
        if (ext)
            CutToClipboard();
        else if (FTextCursor->hasSelection())
            ClearSelection();
        else
            EditCommand([this] { FTextCursor->deleteChar(); });
        Key = 0;
        break;
    // Shift+Insert pastes and Ctrl+Insert copies.
    case VK_INSERT:
        if (ext)
            PasteFromClipboard();
        else if (ctrl)
            CopyToClipboard();
        break;
    default: break;
    }
}

void TCustomRichEdit::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    switch (Key.unicode()) {
    // A zero key has already been handled, for example by an OnKeyPress handler.
    case 0: return;
    case 1: SelectAll(); return;              // Ctrl+A
    case 3: CopyToClipboard(); return;        // Ctrl+C
    case 22: PasteFromClipboard(); return;    // Ctrl+V
    case 24: CutToClipboard(); return;        // Ctrl+X
    case 26: Undo(); return;                  // Ctrl+Z
    // Backspace removes the selection if there is one, or else the character before the caret.
    case 8:
        EditCommand([this] {
            if (FTextCursor->hasSelection())
                FTextCursor->removeSelectedText();
            else
                FTextCursor->deletePreviousChar();
        });
        return;
    case 9:
        if (FWantTabs)
            InsertText(QStringLiteral("\t"));
        return;
    // Return starts a new paragraph only if returns are wanted, the edit is writable and the
    // break, one character, still fits under MaxLength. A MaxLength of 0 means no limit.
    case 13:
        if (FWantReturns && !FReadOnly && (FMaxLength == 0 || FDoc->characterCount() - 1 - SelLength() < FMaxLength))
            EditCommand([this] { FTextCursor->insertBlock(); });
        return;
    default:
        // Printable characters are inserted; other control characters are dropped.
        if (Key.unicode() >= 32)
            InsertText(QString(Key));
    }
}

int TCustomRichEdit::PosAt(int X, int Y) const
{
    const TRect r = FormatRect();
    // Client coordinates become document coordinates by subtracting FormatRect's origin and adding
    // FTopY. A miss returns -1, which is mapped to the document's last position.
    const int pos = FDoc->documentLayout()->hitTest(QPointF(X - r.Left, Y - r.Top + FTopY), Qt::FuzzyHit);
    return pos < 0 ? FDoc->characterCount() - 1 : pos;
}

void TCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    if (CanFocus() && !Focused())
        SetFocus();
    const int pos = PosAt(X, Y);
    // A double click selects the word at the point. A single click moves the caret, or extends the
    // selection with Shift, and starts a drag selection.
    if (Shift.Contains(ssDouble)) {
        FTextCursor->setPosition(pos);
        FTextCursor->select(QTextCursor::WordUnderCursor);
    } else {
        FTextCursor->setPosition(pos, Shift.Contains(ssShift) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        FSelecting = true;
    }
    SelectionChange();
    Invalidate();
}

void TCustomRichEdit::MouseMove(TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    // Only a drag started by a left click in MouseDown extends the selection. Scrolling the caret
    // into view lets a drag past the top or bottom scroll the text.
    if (!FSelecting || !Shift.Contains(ssLeft))
        return;
    FTextCursor->setPosition(PosAt(X, Y), QTextCursor::KeepAnchor);
    ScrollCaretIntoView();
    SelectionChange();
    Invalidate();
}

void TCustomRichEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The drag ends before the base handler runs, so any OnMouseUp handler already sees it
    // finished.
    FSelecting = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomRichEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // Each 120-unit notch scrolls three default-font lines. A delta of -120 with 16-pixel lines
    // raises the bar position by 48. Integer division means a delta below 120 scrolls nothing.
    // Scrolling needs the bar to exist, even if hidden. The wheel is always reported as handled.
    if (FVertBar && FDoc->size().height() > FormatRect().Height())
        FVertBar->SetPosition(FVertBar->Position() - WheelDelta / 120 * 3 * QFontMetrics(FDoc->defaultFont()).height());
    return true;
}

void TCustomRichEdit::WMCut(TMessage& M)
{
    // A cut copies through the WM_COPY handler and then removes the selection. Nothing happens
    // when read-only or when nothing is selected.
    if (FReadOnly || !FTextCursor->hasSelection())
        return;
    TMessage copy{WM_COPY, 0, 0, 0};
    Dispatch(copy);
    WMClear(M);
}

void TCustomRichEdit::WMPaste(TMessage&)
{
    if (FReadOnly)
        return;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (!m)
        return;
    // RTF on the clipboard is preferred. It is read at the cursor inside one edit block, so the
    // paste undoes as a single step.
    if (m->hasFormat(RtfMime)) {
        FTextCursor->beginEditBlock();
        const QByteArray rtf = m->data(RtfMime);
        // Data that looks like RTF counts as pasted even if reading stopped early. What was read
        // stays, and no plain-text copy is added.
        if (RichEditRtf::ReadRtf(rtf, *FTextCursor).Ok || RichEditRtf::IsRtf(rtf)) {
            FTextCursor->endEditBlock();
            ScrollCaretIntoView();
            SelectionChange();
            return;
        }
        FTextCursor->endEditBlock();
    }
    // Plain text goes through InsertText, so ReadOnly and MaxLength apply and any selection is
    // replaced.
    QString t = m->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    InsertText(t);
}

void TCustomRichEdit::WMClear(TMessage&)
{
    if (FReadOnly || !FTextCursor->hasSelection())
        return;
    EditCommand([this] { FTextCursor->removeSelectedText(); });
}

// ---- formatting

CHARFORMATW TCustomRichEdit::CharFormatOf(bool Selection) const
{
    QTextCharFormat f;
    if (Selection) {
        // The format at the caret, or of the selection's first character.
        QTextCursor c(*FTextCursor);
        // A cursor's charFormat describes the character before its position. Moving one past the
        // selection start therefore yields the first selected character's format.
        if (c.hasSelection()) {
            c.setPosition(c.selectionStart());
            c.movePosition(QTextCursor::Right);
        }
        f = c.charFormat();
    }
    // Each field not set explicitly in the character format falls back to the document's default
    // font.
    const QFont def = FDoc->defaultFont();
    CHARFORMATW r;
    r.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    const QStringList families = f.fontFamilies().toStringList();
    r.szFaceName = families.isEmpty() ? def.family() : families.first();
    // Points become twips at 20 each; 10.5 points gives 210.
    r.yHeight = qRound((f.fontPointSize() > 0 ? f.fontPointSize() : def.pointSizeF()) * 20);
    const bool bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : def.bold();
    const bool italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : def.italic();
    const bool underline = f.hasProperty(QTextFormat::TextUnderlineStyle) ? f.fontUnderline() : def.underline();
    const bool strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : def.strikeOut();
    TFontStyles styles;
    if (bold) styles.Include(fsBold);
    if (italic) styles.Include(fsItalic);
    if (underline) styles.Include(fsUnderline);
    if (strike) styles.Include(fsStrikeOut);
    r.dwEffects = EffectsOf(styles);
    // No foreground brush means the text follows the control's Font colour. It is reported as
    // automatic colour, with that Font colour resolved into crTextColor.
    if (f.foreground().style() == Qt::NoBrush) {
        r.dwEffects |= CFE_AUTOCOLOR;
        r.crTextColor = ColorToRGB(Font()->GetColor());
    } else {
        const QColor c = f.foreground().color();
        r.crTextColor = RGB(c.red(), c.green(), c.blue());
    }
    r.bCharSet = f.hasProperty(RichEditRtf::CharsetProperty) ? BYTE(f.intProperty(RichEditRtf::CharsetProperty))
                                                             : Font()->GetCharset();
    return r;
}

void TCustomRichEdit::ApplyCharFormat(DWORD Mask, const CHARFORMATW& Format, bool Selection)
{
    // Only masked fields are set in the partial format, so merging it leaves every other property
    // of the text as it was.
    QTextCharFormat f;
    if (Mask & CFM_FACE)
        f.setFontFamilies(QStringList{Format.szFaceName});
    if (Mask & CFM_SIZE)
        f.setFontPointSize(std::clamp(Format.yHeight, LONG(20), LONG(1638 * 20)) / 20.0);
    if (Mask & CFM_BOLD)
        f.setFontWeight(Format.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (Mask & CFM_ITALIC)
        f.setFontItalic(Format.dwEffects & CFE_ITALIC);
    if (Mask & CFM_UNDERLINE)
        f.setFontUnderline(Format.dwEffects & CFE_UNDERLINE);
    if (Mask & CFM_STRIKEOUT)
        f.setFontStrikeOut(Format.dwEffects & CFE_STRIKEOUT);
    if (Mask & CFM_CHARSET)
        f.setProperty(RichEditRtf::CharsetProperty, int(Format.bCharSet));
    if (Mask & CFM_COLOR) {
        if (Format.dwEffects & CFE_AUTOCOLOR)
            f.setForeground(QBrush());
        else
            f.setForeground(QColor(GetRValue(Format.crTextColor), GetGValue(Format.crTextColor), GetBValue(Format.crTextColor)));
    }
    // The default format is merged over the whole document and into the cursor's typing format, so
    // existing and new text both take it.
    if (!Selection) {
        // The default format: the whole document and the text typed later.
        QTextCursor all(FDoc.get());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(f);
        FTextCursor->mergeCharFormat(f);
    } else if (FTextCursor->hasSelection()) {
        FTextCursor->mergeCharFormat(f);
    } else {
        // No selection: the format of what is typed next.
        QTextCharFormat next = FTextCursor->charFormat();
        next.merge(f);
        FTextCursor->setCharFormat(next);
    }
    Invalidate();
}

void TCustomRichEdit::EMSetCharFormat(TMessage& M)
{
    // Any WParam without SCF_SELECTION is treated as the default format. A null format pointer
    // leaves Result unchanged.
    if (const auto* f = reinterpret_cast<const CHARFORMATW*>(M.LParam)) {
        ApplyCharFormat(f->dwMask, *f, (M.WParam & SCF_SELECTION) != 0);
        M.Result = 1;
    }
}

void TCustomRichEdit::EMSetParaFormat(TMessage& M)
{
    const auto* p = reinterpret_cast<const PARAFORMAT*>(M.LParam);
    if (!p)
        return;
    QTextBlockFormat cur = FTextCursor->blockFormat();
    // Incoming indents are in twips and become document pixels at 15 twips each.
    const double px = 1.0 / TwipsPerPixel;
    // Left margin is the start plus the offset; the first line hangs back by the offset.
    double start = cur.leftMargin() + cur.textIndent(), offset = -cur.textIndent();
    QTextBlockFormat b;
    // A field that is not masked keeps the paragraph's current value, so setting only the offset
    // keeps the start. With a start of 720 twips (48 px) and an offset of 360 twips (24 px), the
    // left margin is 72 and the first line is indented by -24, starting at 48.
    if (p->dwMask & PFM_STARTINDENT)
        start = p->dxStartIndent * px;
    if (p->dwMask & PFM_OFFSET)
        offset = p->dxOffset * px;
    if (p->dwMask & (PFM_STARTINDENT | PFM_OFFSET)) {
        b.setLeftMargin(start + offset);
        b.setTextIndent(-offset);
    }
    if (p->dwMask & PFM_RIGHTINDENT)
        b.setRightMargin(p->dxRightIndent * px);
    if (p->dwMask & PFM_ALIGNMENT)
        b.setAlignment(p->wAlignment == PFA_RIGHT ? Qt::AlignRight : p->wAlignment == PFA_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
    if (p->dwMask & PFM_NUMBERING)
        b.setProperty(RichEditRtf::BulletProperty, p->wNumbering == PFN_BULLET);
    if (p->dwMask & PFM_RTLPARA)
        b.setLayoutDirection(p->wEffects & PFE_RTLPARA ? Qt::RightToLeft : Qt::LeftToRight);
    // Merging applies only the set properties to each paragraph touched by the cursor or
    // selection.
    FTextCursor->mergeBlockFormat(b);
    M.Result = 1;
    Invalidate();
}

// ---- streams

void TCustomRichEdit::EMStreamIn(TMessage& M)
{
    // The callback is asked for 4096-byte chunks until it reports an error or delivers nothing. A
    // count above the buffer size is capped.
    auto* es = reinterpret_cast<EDITSTREAM*>(M.LParam);
    if (!es || !es->pfnCallback)
        return;
    QByteArray data;
    BYTE buf[4096];
    for (;;) {
        LONG got = 0;
        es->dwError = es->pfnCallback(es->dwCookie, buf, LONG(sizeof buf), &got);
        if (es->dwError != 0 || got <= 0)
            break;
        data.append(reinterpret_cast<const char*>(buf), std::min<LONG>(got, LONG(sizeof buf)));
    }
    // If the callback fails, the document is left as it was.
    if (es->dwError != 0)
        return;
    // Without SFF_SELECTION the document is replaced and starts clean; with it, the data replaces
    // the selection at the cursor.
    const bool selection = (M.WParam & SFF_SELECTION) != 0;
    if (!selection) {
        FDoc->clear();
        FDoc->setDefaultFont(QFontOf(Font()));
        FTextCursor->setPosition(0);
    }
    const int before = FDoc->characterCount();
    if ((M.WParam & SF_RTF) && RichEditRtf::IsRtf(data)) {
        const RichEditRtf::TRtfReadResult r = RichEditRtf::ReadRtf(data, *FTextCursor);
        if (!r.Ok)
            es->dwError = DWORD(-1);   // truncated: what could be read stays
    } else {
        // SF_UNICODE data is read as UTF-16, with an odd trailing byte dropped. Other data goes
        // through TStrings::DecodeText, and line breaks are normalised as in SetText.
        QString t = M.WParam & SF_UNICODE ? QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2)
                                          : TStrings::DecodeText(data);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        FTextCursor->insertText(t);
    }
    if (!selection) {
        FTextCursor->setPosition(0);
        FDoc->setModified(false);
    }
    // Result is the net change in character count. It can be negative when a large selection is
    // replaced by shorter data.
    M.Result = FDoc->characterCount() - before;
    ScrollCaretIntoView();
    Invalidate();
}

void TCustomRichEdit::EMStreamOut(TMessage& M)
{
    auto* es = reinterpret_cast<EDITSTREAM*>(M.LParam);
    if (!es || !es->pfnCallback)
        return;
    const bool selection = (M.WParam & SFF_SELECTION) != 0;
    // A `to` of -1 asks WriteRtf for everything up to the end.
    const int from = selection ? FTextCursor->selectionStart() : 0;
    const int to = selection ? FTextCursor->selectionEnd() : -1;
    QByteArray data;
    if (M.WParam & SF_RTF) {
        data = RichEditRtf::WriteRtf(FDoc.get(), from, to);
    } else {
        QString t = selection ? SelText() : CrLfText(FDoc.get());
        // Plain text is written with CR LF breaks, either as raw UTF-16 or converted to code page
        // 1251.
        data = M.WParam & SF_UNICODE ? QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2) : UnicodeToCP1251(t);
    }
    qsizetype p = 0;
    es->dwError = 0;
    // Data goes out in chunks of at most 4096 bytes. Stopping on an error or a zero count leaves
    // Result as the number of bytes accepted so far.
    while (p < data.size()) {
        LONG done = 0;
        const LONG n = LONG(std::min<qsizetype>(data.size() - p, 4096));
        es->dwError = es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE*>(data.data() + p), n, &done);
        if (es->dwError != 0 || done <= 0)
            break;
        p += std::min(done, n);
    }
    M.Result = LRESULT(p);
}

void TCustomRichEdit::EMGetTextLengthEx(TMessage& M)
{
    const auto* g = reinterpret_cast<const GETTEXTLENGTHEX*>(M.WParam);
    const DWORD flags = g ? g->flags : GTL_DEFAULT;
    const UINT cp = g ? g->codepage : 1200;
    // The count excludes the final terminator and counts each break as one character. With
    // GTL_USECRLF each break adds one more. Paragraphs "ab" and "c" give 4, 5 with CR LF, and 10
    // bytes in UTF-16.
    int len = FDoc->characterCount() - 1;
    if (flags & GTL_USECRLF)
        len += FDoc->blockCount() - 1;
    // Code page 1200 is UTF-16, two bytes per character. For any other code page the byte count
    // equals the character count.
    if ((flags & GTL_NUMBYTES) && cp == 1200)
        len *= 2;
    M.Result = len;
}

void TCustomRichEdit::EMFormatRange(TMessage& M)
{
    auto* fr = reinterpret_cast<FORMATRANGE*>(M.LParam);
    if (!fr) {
        M.Result = 0;
        return;
    }
    HDC dc = fr->hdc;
    const int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    // The range is laid out at 96 per inch and scaled onto the device.
    QTextDocument* page = FDoc->clone();
    std::unique_ptr<QTextDocument> own(page);
    page->setDocumentMargin(0);
    // FORMATRANGE rectangles are in twips; dividing by 15 gives 96-dpi pixels. A 14400-twip (10
    // inch) width lays out at 960 pixels.
    const double widthPx = fr->rc.Width() / TwipsPerPixel;
    const double heightPx = fr->rc.Height() / TwipsPerPixel;
    page->setTextWidth(std::max(1.0, widthPx));
    const int end = page->characterCount() - 1;
    const int from = std::clamp<int>(fr->chrg.cpMin, 0, end);
    const int to = fr->chrg.cpMax < 0 ? end : std::clamp<int>(fr->chrg.cpMax, from, end);
    // Top of the line holding the first character, then whole lines while they fit.
    auto lineTop = [&](int pos, double* bottom, int* next) {
        const QTextBlock b = page->findBlock(pos);
        const QRectF br = page->documentLayout()->blockBoundingRect(b);
        QTextLayout* l = b.layout();
        const QTextLine line = l->lineForTextPosition(std::min(pos - b.position(), std::max(0, b.length() - 1)));
        *bottom = br.top() + line.y() + line.height();
        *next = b.position() + line.textStart() + line.textLength();
        if (*next >= b.position() + b.length() - 1 && b.next().isValid())
            *next = b.next().position();
        return br.top() + line.y();
    };
    double bottom = 0;
    int next = from;
    // With no characters left to format, the page starts at 0 and nothing is taken.
    const double top = from < end ? lineTop(from, &bottom, &next) : 0;
    double yEnd = top;
    int pos = from;
    while (pos < to) {
        double b = 0;
        int n = 0;
        lineTop(pos, &b, &n);
        // Lines are added while their bottom stays within the page height. The first line is
        // always taken, even when it is taller than the page, so each call makes progress.
        if (b - top > heightPx && pos > from)
            break;
        yEnd = b;
        // The next start is forced past pos, so the loop cannot stall on a line that reports no
        // length.
        if (n <= pos)
            n = pos + 1;
        pos = n;
    }
    pos = std::min(pos, std::max(to, from));
    // WParam 0 only measures: the end position and the used height are still computed, but nothing
    // is drawn.
    if (M.WParam != 0 && dc && dc->Painter) {
        QPainter* p = dc->Painter;
        p->save();
        // Twip offsets become device pixels at dpi / 1440, and the 96-dpi layout is scaled by dpi
        // / 96. At 600 dpi, one layout pixel covers 6.25 device pixels.
        const double ox = fr->rc.Left * dpiX / 1440.0, oy = fr->rc.Top * dpiY / 1440.0;
        p->translate(ox, oy);
        p->scale(dpiX / 96.0, dpiY / 96.0);
        p->setClipRect(QRectF(0, 0, widthPx, yEnd - top));
        p->translate(0, -top);
        p->setPen(Qt::black);
        // Only the range's own lines: a paragraph split by the page break draws its other lines
        // on the other page, and text outside the clip would still reach a PDF's text layer.
        for (QTextBlock b = page->findBlock(from); b.isValid() && b.position() < pos; b = b.next()) {
            const QPointF at = page->documentLayout()->blockBoundingRect(b).topLeft();
            QTextLayout* l = b.layout();
            const QColor fill = b.blockFormat().hasProperty(QTextFormat::BackgroundBrush)
                                    ? b.blockFormat().background().color()
                                    : QColor();
            for (int i = 0; i < l->lineCount(); ++i) {
                const QTextLine line = l->lineAt(i);
                const int start = b.position() + line.textStart();
                // Lines entirely before `from` or starting at or after the end position are
                // skipped. An empty line counts as one character so that it can still qualify.
                if (start + std::max(line.textLength(), 1) <= from || start >= pos)
                    continue;
                if (fill.isValid())
                    p->fillRect(QRectF(at.x(), at.y() + line.y(), widthPx, line.height()), fill);
                line.draw(p, at);
            }
        }
        p->restore();
    }
    // rc.Bottom reports the height actually used, in twips. Result is the first character left for
    // the next page.
    fr->rc.Bottom = fr->rc.Top + int(std::ceil((yEnd - top) * TwipsPerPixel));
    M.Result = pos;
}

void TCustomRichEdit::Print(const QString& Caption)
{
    TPrinter* printer = Printer();
    printer->SetTitle(Caption);
    printer->BeginDoc();
    HDC dc = printer->Handle();
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    FORMATRANGE fr;
    fr.hdc = fr.hdcTarget = dc;
    // Printer pixels become twips: 4960 pixels at 600 dpi gives 4960 × 1440 / 600 = 11904 twips.
    const TRect page(0, 0, printer->PageWidth() * 1440 / dpiX, printer->PageHeight() * 1440 / dpiY);
    fr.rcPage = page;
    fr.chrg.cpMin = 0;
    fr.chrg.cpMax = -1;
    const int end = FDoc->characterCount() - 1;
    for (;;) {
        // The rectangle is reset for each page because EMFormatRange overwrites its Bottom with
        // the height used.
        fr.rc = page;
        fr.hdc = printer->Handle();
        const int next = int(Perform(EM_FORMATRANGE, 1, LPARAM(&fr)));
        // Printing stops when a page makes no progress or when the rest of the document has been
        // placed. Otherwise the next page starts where this one ended.
        if (next <= fr.chrg.cpMin || next >= end)
            break;
        fr.chrg.cpMin = next;
        printer->NewPage();
    }
    printer->EndDoc();
}

void TCustomRichEdit::Dispatch(TMessage& M)
{
    switch (M.Msg) {
    case EM_GETSEL:
        if (M.WParam)
            *reinterpret_cast<DWORD*>(M.WParam) = DWORD(SelStart());
        if (M.LParam)
            *reinterpret_cast<DWORD*>(M.LParam) = DWORD(SelStart() + SelLength());
        // The packed result holds the start in the low word and the end in the high word, each cut
        // to 16 bits.
        M.Result = MAKELONG(WORD(SelStart()), WORD(SelStart() + SelLength()));
        return;
    case EM_SETSEL:
    case EM_EXSETSEL: {
        int a = int(M.WParam), b = int(M.LParam);
        if (M.Msg == EM_EXSETSEL) {
            const auto* r = reinterpret_cast<const CHARRANGE*>(M.LParam);
            a = r ? r->cpMin : 0;
            b = r ? r->cpMax : 0;
        }
        const int end = FDoc->characterCount() - 1;
        // A negative start collapses the selection onto its end. A negative end means the document
        // end, so (0, -1) selects everything.
        if (a < 0) {
            FTextCursor->setPosition(FTextCursor->selectionEnd());
        } else {
            if (b < 0)
                b = end;
            FTextCursor->setPosition(std::clamp(a, 0, end));
            FTextCursor->setPosition(std::clamp(b, 0, end), QTextCursor::KeepAnchor);
        }
        ScrollCaretIntoView();
        SelectionChange();
        Invalidate();
        // The reply is the caret side of the new selection, its end.
        M.Result = FTextCursor->selectionEnd();
        return;
    }
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CHARRANGE*>(M.LParam)) {
            r->cpMin = FTextCursor->selectionStart();
            r->cpMax = FTextCursor->selectionEnd();
        }
        return;
    case EM_GETRECT:
        if (auto* r = reinterpret_cast<TRect*>(M.LParam))
            *r = FormatRect();
        return;
    case EM_SETRECT:
    case EM_SETRECTNP:
        // A null rectangle returns to the default rectangle derived from the client area.
        // EM_SETRECTNP changes the layout without repainting.
        if (const auto* r = reinterpret_cast<const TRect*>(M.LParam)) {
            FFormatRect = *r;
            FFormatRectSet = true;
        } else {
            FFormatRectSet = false;
        }
        UpdateLayoutWidth();
        if (M.Msg == EM_SETRECT)
            Invalidate();
        return;
    case EM_GETMODIFY: M.Result = Modified() ? 1 : 0; return;
    case EM_SETMODIFY: SetModified(M.WParam != 0); return;
    case EM_CANUNDO: M.Result = CanUndo() ? 1 : 0; return;
    case EM_UNDO:
    case WM_UNDO:
        if (!FReadOnly && FDoc->isUndoAvailable()) {
            FDoc->undo(FTextCursor.get());
            ScrollCaretIntoView();
            SelectionChange();
        }
        return;
    case EM_LIMITTEXT:
    // EM_LIMITTEXT takes the limit from WParam, and EM_EXLIMITTEXT from LParam. A limit of 0 means
    // no limit in InsertText and KeyPress.
    case EM_EXLIMITTEXT: FMaxLength = int(M.Msg == EM_LIMITTEXT ? M.WParam : M.LParam); return;
    case EM_SETREADONLY: SetReadOnly(M.WParam != 0); M.Result = 1; return;
    case EM_SCROLLCARET: ScrollCaretIntoView(); return;
    // The line count is the visual line of the last position plus one, so wrapped lines count.
    case EM_GETLINECOUNT: M.Result = LineFromChar(FDoc->characterCount() - 1) + 1; return;
    case EM_LINEFROMCHAR: M.Result = LineFromChar(int(M.WParam)); return;
    case EM_LINEINDEX: M.Result = LineIndex(int(M.WParam)); return;
    case EM_GETEVENTMASK: M.Result = FEventMask; return;
    // The previous mask is returned and the new one takes effect for later OnChange and
    // OnSelectionChange events.
    case EM_SETEVENTMASK: M.Result = FEventMask; FEventMask = DWORD(M.LParam); return;
    case EM_HIDESELECTION: SetHideSelection(M.WParam != 0); return;
    case EM_GETCHARFORMAT:
        if (auto* f = reinterpret_cast<CHARFORMATW*>(M.LParam))
            *f = CharFormatOf(M.WParam & SCF_SELECTION);
        return;
    case EM_SETCHARFORMAT: EMSetCharFormat(M); return;
    case EM_GETPARAFORMAT:
        if (auto* p = reinterpret_cast<PARAFORMAT*>(M.LParam)) {
            const QTextBlockFormat b = FTextCursor->blockFormat();
            // This is the inverse of EMSetParaFormat. A left margin of 72 with a first-line indent
            // of -24 reports an offset of 360 twips and a start of 720 twips.
            const double offset = -b.textIndent();
            p->dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_ALIGNMENT | PFM_NUMBERING | PFM_RTLPARA;
            p->dxStartIndent = qRound((b.leftMargin() - offset) * TwipsPerPixel);
            p->dxOffset = qRound(offset * TwipsPerPixel);
            p->dxRightIndent = qRound(b.rightMargin() * TwipsPerPixel);
            const Qt::Alignment a = b.alignment() & Qt::AlignHorizontal_Mask;
            // Centre is tested before right because AlignHCenter and AlignRight have separate bits
            // in the horizontal mask.
            p->wAlignment = WORD(a & Qt::AlignHCenter ? PFA_CENTER : a & Qt::AlignRight ? PFA_RIGHT : PFA_LEFT);
            p->wNumbering = b.boolProperty(RichEditRtf::BulletProperty) ? WORD(PFN_BULLET) : WORD(0);
            p->wEffects = b.layoutDirection() == Qt::RightToLeft ? WORD(PFE_RTLPARA) : WORD(0);
        }
        return;
    case EM_SETPARAFORMAT: EMSetParaFormat(M); return;
    case EM_STREAMIN: EMStreamIn(M); return;
    case EM_STREAMOUT: EMStreamOut(M); return;
    case EM_FORMATRANGE: EMFormatRange(M); return;
    case EM_GETTEXTLENGTHEX: EMGetTextLengthEx(M); return;
    case WM_COPY:
        if (FTextCursor->hasSelection()) {
            // The selection goes on the clipboard both as CR LF plain text and as RTF. QClipboard
            // takes ownership of the mime data.
            auto* m = new QMimeData;
            m->setText(SelText());
            m->setData(RtfMime, RichEditRtf::WriteRtf(FDoc.get(), FTextCursor->selectionStart(), FTextCursor->selectionEnd()));
            QGuiApplication::clipboard()->setMimeData(m);
        }
        return;
    case WM_CUT: WMCut(M); return;
    case WM_PASTE: WMPaste(M); return;
    case WM_CLEAR: WMClear(M); return;
    default: break;
    }
    // Messages not handled above go to the base control.
    TCustomControl::Dispatch(M);
}

// ---- painting

void TCustomRichEdit::Paint()
{
    TCanvas* c = Canvas();
    // The background and the sunken border are drawn with the canvas. The document itself needs
    // the QPainter behind the device context, and nothing more is drawn without one.
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    if (FBorderStyle == bsSingle) {
        TRect edge = ClientRect();
        DrawEdge(c->Handle(), edge, EDGE_SUNKEN, BF_RECT);
    }
    HDC dc = c->Handle();
    QPainter* p = dc ? dc->Painter : nullptr;
    if (!p)
        return;
    const TRect r = FormatRect();
    // The bar is moved to FTopY here so that a scroll made by the caret or the wheel is shown on
    // the bar.
    if (FVertBar && FVertBar->Visible() && FVertBar->Position() != FTopY)
        FVertBar->SetPosition(FTopY);
    p->save();
    p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::IntersectClip);
    // After the translation, document y FTopY lands at FormatRect's top, so the text scrolls
    // inside the clipped rectangle.
    p->translate(r.Left, r.Top - FTopY);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, FTopY, r.Width(), r.Height());
    // Text with no explicit colour is painted in the Font colour, which matches automatic colour
    // in CharFormatOf.
    ctx.palette.setColor(QPalette::Text, QColorOf(Font()->GetColor()));
    const bool focused = Focused();
    // The caret is drawn only while focused; without a cursor position, no caret is drawn.
    if (focused)
        ctx.cursorPosition = FTextCursor->position();
    // A focused edit shows the selection in highlight colours. An unfocused one shows it in
    // clBtnFace unless HideSelection hides it.
    if (FTextCursor->hasSelection() && (focused || !FHideSelection)) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = *FTextCursor;
        sel.format.setBackground(QColorOf(focused ? clHighlight : clBtnFace));
        sel.format.setForeground(QColorOf(focused ? clHighlightText : clWindowText));
        ctx.selections.append(sel);
    }
    FDoc->documentLayout()->draw(p, ctx);
    // Bullets before the paragraphs that have them.
    for (QTextBlock b = FDoc->begin(); b.isValid(); b = b.next()) {
        if (!b.blockFormat().boolProperty(RichEditRtf::BulletProperty))
            continue;
        const QRectF br = FDoc->documentLayout()->blockBoundingRect(b);
        const QFontMetrics fm(b.charFormat().font());
        const bool rtl = b.textDirection() == Qt::RightToLeft;
        // Left to right, the bullet sits one font height before the first line's start. Right to
        // left, it sits 2 pixels past the right margin. The x is kept at 0 or more so that the
        // bullet does not leave the text area.
        const double x = rtl ? br.right() - b.blockFormat().rightMargin() + 2 : br.left() + b.blockFormat().leftMargin() + b.blockFormat().textIndent() - fm.height();
        p->setPen(ctx.palette.color(QPalette::Text));
        p->setFont(b.charFormat().font());
        p->drawText(QPointF(std::max(0.0, x), br.top() + fm.ascent()), QString(QChar(0x2022)));
    }
    p->restore();
}
