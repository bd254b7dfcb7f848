/*
 * Provides a rich-text editor form used as a drop-down or as a dialog. The first dynamic parameter
 * is loaded into Editor as a document and written back as RTF text. A ruler with three draggable
 * markers shows and sets the current paragraph's indents. The toolbar and menus apply style,
 * alignment, bullets, font name and size to the selection, and a status bar shows the cursor's
 * line and column and a modified mark. SelectionChange pushes the editor's state into these
 * controls with FUpdating set, so their change handlers skip writing it back.
 */
#include "components/editors/RichEditFormsEh.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/RichEditRtf.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Guards.h"
#include "platform/winapi/Messages.h"
#include "platform/winapi/ShellApi.h"
#include "platform/winapi/WinUser.h"

#include <QFileInfo>
#include <cmath>

static void InitRichEditFormsResource() { Q_INIT_RESOURCE(RichEditFormsEh); }

DOV_PUBLISHED(TRichEditWinEh)
{
    P.Prop("ClientHeight", [](TRichEditWinEh* f) { return f->ClientHeight(); },
           [](TRichEditWinEh* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TRichEditWinEh* f) { return f->ClientWidth(); },
           [](TRichEditWinEh* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Prop("FormElements", &TRichEditWinEh::FormElements, &TRichEditWinEh::SetFormElements);
    P.Event("OnInitForm", &TRichEditWinEh::OnInitForm);
    P.Event("OnReturnParams", &TRichEditWinEh::OnReturnParams);
    P.Field("MainMenu", &TRichEditWinEh::MainMenu);
    P.Field("FileNewItem", &TRichEditWinEh::FileNewItem);
    P.Field("FileOpenItem", &TRichEditWinEh::FileOpenItem);
    P.Field("FileSaveItem", &TRichEditWinEh::FileSaveItem);
    P.Field("FileSaveAsItem", &TRichEditWinEh::FileSaveAsItem);
    P.Field("FilePrintItem", &TRichEditWinEh::FilePrintItem);
    P.Field("FileExitItem", &TRichEditWinEh::FileExitItem);
    P.Field("EditUndoItem", &TRichEditWinEh::EditUndoItem);
    P.Field("EditCutItem", &TRichEditWinEh::EditCutItem);
    P.Field("EditCopyItem", &TRichEditWinEh::EditCopyItem);
    P.Field("EditPasteItem", &TRichEditWinEh::EditPasteItem);
    P.Field("OpenDialog", &TRichEditWinEh::OpenDialog);
    P.Field("SaveDialog", &TRichEditWinEh::SaveDialog);
    P.Field("PrintDialog", &TRichEditWinEh::PrintDialog);
    P.Field("Ruler", &TRichEditWinEh::Ruler);
    P.Field("FontDialog1", &TRichEditWinEh::FontDialog1);
    P.Field("FirstInd", &TRichEditWinEh::FirstInd);
    P.Field("LeftInd", &TRichEditWinEh::LeftInd);
    P.Field("RulerLine", &TRichEditWinEh::RulerLine);
    P.Field("RightInd", &TRichEditWinEh::RightInd);
    P.Field("N5", &TRichEditWinEh::N5);
    P.Field("miEditFont", &TRichEditWinEh::miEditFont);
    P.Field("Editor", &TRichEditWinEh::Editor);
    P.Field("StatusBar", &TRichEditWinEh::StatusBar);
    P.Field("StandardToolBar", &TRichEditWinEh::StandardToolBar);
    P.Field("OpenButton", &TRichEditWinEh::OpenButton);
    P.Field("SaveButton", &TRichEditWinEh::SaveButton);
    P.Field("PrintButton", &TRichEditWinEh::PrintButton);
    P.Field("ToolButton5", &TRichEditWinEh::ToolButton5);
    P.Field("UndoButton", &TRichEditWinEh::UndoButton);
    P.Field("CutButton", &TRichEditWinEh::CutButton);
    P.Field("CopyButton", &TRichEditWinEh::CopyButton);
    P.Field("PasteButton", &TRichEditWinEh::PasteButton);
    P.Field("ToolButton10", &TRichEditWinEh::ToolButton10);
    P.Field("FontName", &TRichEditWinEh::FontName);
    P.Field("FontSizeOld", &TRichEditWinEh::FontSizeOld);
    P.Field("ToolButton11", &TRichEditWinEh::ToolButton11);
    P.Field("UpDown1", &TRichEditWinEh::UpDown1);
    P.Field("BoldButton", &TRichEditWinEh::BoldButton);
    P.Field("ItalicButton", &TRichEditWinEh::ItalicButton);
    P.Field("UnderlineButton", &TRichEditWinEh::UnderlineButton);
    P.Field("ToolButton16", &TRichEditWinEh::ToolButton16);
    P.Field("LeftAlign", &TRichEditWinEh::LeftAlign);
    P.Field("CenterAlign", &TRichEditWinEh::CenterAlign);
    P.Field("RightAlign", &TRichEditWinEh::RightAlign);
    P.Field("ToolButton20", &TRichEditWinEh::ToolButton20);
    P.Field("BulletsButton", &TRichEditWinEh::BulletsButton);
    P.Field("ToolbarImages", &TRichEditWinEh::ToolbarImages);
    P.Field("Bevel1", &TRichEditWinEh::Bevel1);
    P.Field("Panel1", &TRichEditWinEh::Panel1);
    P.Field("Panel2", &TRichEditWinEh::Panel2);
    P.Field("OKButton", &TRichEditWinEh::OKButton);
    P.Field("CancelButton", &TRichEditWinEh::CancelButton);
    P.Field("ToolButton1", &TRichEditWinEh::ToolButton1);
    P.Field("tbSelectFont", &TRichEditWinEh::tbSelectFont);
    P.Field("FontSize", &TRichEditWinEh::FontSize);
    P.Method("FormCreate", &TRichEditWinEh::FormCreate);
    P.Method("FormShow", &TRichEditWinEh::FormShow);
    P.Method("FormResize", &TRichEditWinEh::FormResize);
    P.Method("FormPaint", &TRichEditWinEh::FormPaint);
    P.Method("CustomDropDownFormEhInitForm", &TRichEditWinEh::CustomDropDownFormEhInitForm);
    P.Method("CustomDropDownFormEhReturnParams", &TRichEditWinEh::CustomDropDownFormEhReturnParams);
    P.Method("SelectionChange", &TRichEditWinEh::SelectionChange);
    P.Method("RichEditChange", &TRichEditWinEh::RichEditChange);
    P.Method("BoldButtonClick", &TRichEditWinEh::BoldButtonClick);
    P.Method("ItalicButtonClick", &TRichEditWinEh::ItalicButtonClick);
    P.Method("UnderlineButtonClick", &TRichEditWinEh::UnderlineButtonClick);
    P.Method("AlignButtonClick", &TRichEditWinEh::AlignButtonClick);
    P.Method("BulletsButtonClick", &TRichEditWinEh::BulletsButtonClick);
    P.Method("FontNameChange", &TRichEditWinEh::FontNameChange);
    P.Method("FontSizeChange", &TRichEditWinEh::FontSizeChange);
    P.Method("RulerItemMouseDown", &TRichEditWinEh::RulerItemMouseDown);
    P.Method("RulerItemMouseMove", &TRichEditWinEh::RulerItemMouseMove);
    P.Method("FirstIndMouseUp", &TRichEditWinEh::FirstIndMouseUp);
    P.Method("LeftIndMouseUp", &TRichEditWinEh::LeftIndMouseUp);
    P.Method("RightIndMouseUp", &TRichEditWinEh::RightIndMouseUp);
    P.Method("RulerResize", &TRichEditWinEh::RulerResize);
    P.Method("FileOpen", &TRichEditWinEh::FileOpen);
    P.Method("FileSave", &TRichEditWinEh::FileSave);
    P.Method("FileSaveAs", &TRichEditWinEh::FileSaveAs);
    P.Method("FilePrint", &TRichEditWinEh::FilePrint);
    P.Method("FileExit", &TRichEditWinEh::FileExit);
    P.Method("EditUndo", &TRichEditWinEh::EditUndo);
    P.Method("EditCut", &TRichEditWinEh::EditCut);
    P.Method("EditCopy", &TRichEditWinEh::EditCopy);
    P.Method("EditPaste", &TRichEditWinEh::EditPaste);
    P.Method("SelectFont", &TRichEditWinEh::SelectFont);
    P.Method("EditorKeyDown", &TRichEditWinEh::EditorKeyDown);
    P.Method("OKButtonClick", &TRichEditWinEh::OKButtonClick);
    P.Method("CancelButtonClick", &TRichEditWinEh::CancelButtonClick);
}

namespace {

// Pixels per point of indent on the ruler.
constexpr long double RulerK = 4.0L / 3.0L;
// Blank margin in pixels on each side of the edit rectangle, also counted in the ruler's indent
// conversions.
constexpr int GutterWid = 6;

// Truncates toward zero, so negative values move up; for example, -2.7 gives -2.
int Trunc(long double V) { return int(std::trunc(V)); }

}  // namespace

TRichEditWinEh::TRichEditWinEh(TComponent* AOwner) : TCustomDropDownFormEh(AOwner) {}

void TRichEditWinEh::AfterConstruction()
{
    // Registration runs before the base finishes construction; its guard makes repeat calls do
    // nothing.
    RegisterRichEditFormsEh();
    TCustomDropDownFormEh::AfterConstruction();
}

TRichEditWinEh* TRichEditWinEh::GetGlobalRef()
{
    return static_cast<TRichEditWinEh*>(DropDownFormSharedInstance(StaticClassInfo()));
}

// ---- parameters

void TRichEditWinEh::SetDynParams(TDynVarsEh* DynParams)
{
    // The base stores the list first; then the first item, if any, replaces the editor's document.
    TCustomDropDownFormEh::SetDynParams(DynParams);
    if (DynParams && DynParams->Count() > 0)
        LoadRichEditDocument(Editor, DynParams->GetItem(0)->AsString());
}

void TRichEditWinEh::GetDynParams(TDynVarsEh*& DynParams)
{
    TCustomDropDownFormEh::GetDynParams(DynParams);
    // The editor's document is serialised to RTF and stored in the first item as Latin-1 text.
    if (DynParams && DynParams->Count() > 0)
        DynParams->GetItem(0)->SetAsString(QString::fromLatin1(RichEditRtf::WriteRtf(Editor->Document())));
}


void TRichEditWinEh::CustomDropDownFormEhInitForm(TCustomDropDownFormEh*, TDynVarsEh* DynParams)
{
    const int n = DynParams ? DynParams->Count() : 0;
    // Zero items choose pspByFieldNamesEh, one chooses pspFieldValueEh, and more choose
    // pspRecordValuesEh.
    FPassParams = n == 0 ? pspByFieldNamesEh : n == 1 ? pspFieldValueEh : pspRecordValuesEh;
    if (n > 0)
        LoadRichEditDocument(Editor, DynParams->GetItem(0)->AsString());
    OKButton->SetEnabled(!ReadOnly());
    Editor->SetReadOnly(ReadOnly());
    // Refreshes the toolbar, ruler, status bar and modified mark for the document just loaded.
    SelectionChange(this);
    RichEditChange(this);
}

void TRichEditWinEh::CustomDropDownFormEhReturnParams(TCustomDropDownFormEh*, TDynVarsEh* DynParams)
{
    if (DynParams && DynParams->Count() > 0)
        DynParams->GetItem(0)->SetAsString(QString::fromLatin1(RichEditRtf::WriteRtf(Editor->Document())));
}

// ---- the form

void TRichEditWinEh::FormCreate(TObject*)
{
    // The status bar's panels: a gap, the cursor position, the modified mark, the rest.
    StatusBar->Panels()->Clear();
    // Widths in pixels. Panel 1 holds the position and panel 2 the modified mark, the indices
    // UpdateCursorPos and RichEditChange write to.
    for (int w : {20, 120, 60, 50})
        StatusBar->Panels()->Add()->Width = w;
    // The screen's fonts, whatever a form text the form was read from listed.
    QStringList fonts = Screen ? Screen->Fonts() : QStringList();
    // Sorted so the font combo lists names alphabetically.
    fonts.sort();
    FontName->Items()->Clear();
    FontName->Items()->AddStrings(fonts);
    QString ruler;
    // One hundred tab-and-bar pairs draw a tick at each of the label's tab positions.
    for (int i = 0; i < 100; ++i)
        ruler += QStringLiteral("\t|");
    Ruler->SetCaption(ruler);
    SelectionChange(this);
    // New text starts in the editor's own font name and size.
    Editor->SelAttributes()->SetName(Editor->Font()->GetName());
    Editor->SelAttributes()->SetSize(Editor->Font()->GetSize());
    // Cleared last so the setup above is not counted as a user change.
    Editor->SetModified(false);
}

void TRichEditWinEh::FormShow(TObject*)
{
    UpdateCursorPos();
    // Lets files be dropped on the form; WM_DROPFILES is routed by Dispatch to WMDropFiles.
    DragAcceptFiles(Handle(), true);
    RichEditChange(this);
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TRichEditWinEh::FormResize(TObject*)
{
    SetEditRect();
    SelectionChange(this);
}

void TRichEditWinEh::FormPaint(TObject*) { SetEditRect(); }

void TRichEditWinEh::SetEditRect()
{
    // Insets the text by GutterWid on both sides; a 400-pixel-wide client gives a text rectangle
    // from 6 to 394.
    TRect r(GutterWid, 0, Editor->ClientWidth() - GutterWid, Editor->ClientHeight());
    Editor->Perform(EM_SETRECT, 0, LPARAM(&r));
}

void TRichEditWinEh::RulerResize(TObject*)
{
    // Keeps equal margins on both sides; a 300-wide ruler with the line at left 10 gives a width
    // of 280.
    RulerLine->SetWidth(Ruler->ClientWidth() - 2 * RulerLine->Left());
}

void TRichEditWinEh::SelectionChange(TObject*)
{
    // Set while the controls are filled, so their change and click handlers return without
    // touching the editor.
    FUpdating = true;
    {
        TParaAttributes* p = Editor->Paragraph();
        // Indents in points become pixels plus 2. For example, FirstIndent 30 gives
        // trunc(30×4/3)+2 = 42; LeftIndent is relative to the first line, so its marker uses the
        // sum.
        FirstInd->SetLeft(Trunc(p->FirstIndent() * RulerK) + 2);
        LeftInd->SetLeft(Trunc((p->LeftIndent() + p->FirstIndent()) * RulerK) + 2);
        // Measured from the ruler's right edge; with client width 500 and RightIndent 0 the marker
        // sits at 500 − trunc(6×4/3) − 6 = 486.
        RightInd->SetLeft(Ruler->ClientWidth() - Trunc((p->RightIndent() + GutterWid) * RulerK) - 6);
        const TFontStyles s = Editor->SelAttributes()->Style();
        BoldButton->SetDown(s.Contains(fsBold));
        ItalicButton->SetDown(s.Contains(fsItalic));
        UnderlineButton->SetDown(s.Contains(fsUnderline));
        BulletsButton->SetDown(p->Numbering() == nsBullet);
        FontSize->SetText(QString::number(Editor->SelAttributes()->Size()));
        FontName->SetText(Editor->SelAttributes()->Name());
        // Any alignment other than right or centre shows as left.
        switch (p->Alignment()) {
        case taRightJustify: RightAlign->SetDown(true); break;
        case taCenter: CenterAlign->SetDown(true); break;
        default: LeftAlign->SetDown(true); break;
        }
        UpdateCursorPos();
    }
    FUpdating = false;
}

QString TRichEditWinEh::CursorPositionText() const { return StatusBar->Panels()->Items(1)->Text; }
QString TRichEditWinEh::ModifiedText() const { return StatusBar->Panels()->Items(2)->Text; }

void TRichEditWinEh::UpdateCursorPos()
{
    const int line = int(Editor->Perform(EM_LINEFROMCHAR, Editor->SelStart(), 0));
    const int col = Editor->SelStart() - int(Editor->Perform(EM_LINEINDEX, line, 0));
    StatusBar->Panels()->Items(1)->Text = QString::asprintf("Line: %3d   Col: %3d", line + 1, col + 1);
    StatusBar->Invalidate();
    // Copy and cut are enabled only while the selection is non-empty.
    const bool selected = Editor->SelLength() > 0;
    CopyButton->SetEnabled(selected);
    EditCopyItem->SetEnabled(selected);
    CutButton->SetEnabled(selected);
    EditCutItem->SetEnabled(selected);
}

void TRichEditWinEh::RichEditChange(TObject*)
{
    // Panel 2 shows the modified mark, or nothing when the text is unmodified.
    StatusBar->Panels()->Items(2)->Text = Editor->Modified() ? QStringLiteral("Modified") : QString();
    StatusBar->Invalidate();
}

// ---- formatting

namespace {
// Reads the selection's whole style set, adds or removes one style and writes the set back, so the
// other styles are kept.
void ToggleStyle(TRichEdit* Editor, TFontStyle Style, bool On)
{
    TFontStyles s = Editor->SelAttributes()->Style();
    if (On)
        s.Include(Style);
    else
        s.Exclude(Style);
    Editor->SelAttributes()->SetStyle(s);
}
}  // namespace

void TRichEditWinEh::BoldButtonClick(TObject*)
{
    // Applies the button's Down state as the style; skipped while SelectionChange is setting the
    // button.
    if (!FUpdating)
        ToggleStyle(Editor, fsBold, BoldButton->Down());
}

void TRichEditWinEh::ItalicButtonClick(TObject*)
{
    if (!FUpdating)
        ToggleStyle(Editor, fsItalic, ItalicButton->Down());
}

void TRichEditWinEh::UnderlineButtonClick(TObject*)
{
    if (!FUpdating)
        ToggleStyle(Editor, fsUnderline, UnderlineButton->Down());
}

void TRichEditWinEh::AlignButtonClick(TObject* Sender)
{
    if (FUpdating)
        return;
    // The sender's Tag is taken as the TAlignment value to apply.
    if (auto* b = dynamic_cast<TComponent*>(Sender))
        Editor->Paragraph()->SetAlignment(TAlignment(b->Tag()));
}

void TRichEditWinEh::BulletsButtonClick(TObject*)
{
    if (!FUpdating)
        Editor->Paragraph()->SetNumbering(BulletsButton->Down() ? nsBullet : nsNone);
}

void TRichEditWinEh::FontNameChange(TObject*)
{
    // A typed name that is no item selects nothing and is not applied.
    if (!FUpdating && FontName->ItemIndex() >= 0)
        Editor->SelAttributes()->SetName(FontName->Items()->Strings(FontName->ItemIndex()));
}

void TRichEditWinEh::FontSizeChange(TObject*)
{
    if (FUpdating)
        return;
    bool ok = false;
    // Surrounding spaces are trimmed, and non-numeric, zero or negative sizes are ignored; " 12 "
    // applies 12, and "abc" applies nothing.
    const int size = FontSize->Text().trimmed().toInt(&ok);
    if (ok && size > 0)
        Editor->SelAttributes()->SetSize(size);
}

// ---- the ruler

void TRichEditWinEh::RulerItemMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int)
{
    auto* m = dynamic_cast<TControl*>(Sender);
    if (!m || Button != mbLeft)
        return;
    // Centres the marker on the pointer. For example, width 10, left 50 and X 2 give 50 + 2 − 5 =
    // 47; the left edge is clamped at 0 only here.
    FDragOfs = m->Width() / 2;
    m->SetLeft(std::max(0, m->Left() + X - FDragOfs));
    FDragging = true;
}

void TRichEditWinEh::RulerItemMouseMove(TObject* Sender, TShiftState, int X, int)
{
    auto* m = dynamic_cast<TControl*>(Sender);
    if (FDragging && m)
        m->SetLeft(m->Left() + X - FDragOfs);
}

void TRichEditWinEh::FirstIndMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FDragging = false;
    TParaAttributes* p = Editor->Paragraph();
    // The left marker stays where it is: the offset follows the new first line.
    const int left = p->LeftIndent() + p->FirstIndent();
    // Converts the marker's centre minus the gutter back to points; left 40 with offset 5 gives
    // trunc(39 ÷ 4/3) = 29.
    p->SetFirstIndent(Trunc((FirstInd->Left() + FDragOfs - GutterWid) / RulerK));
    p->SetLeftIndent(left - p->FirstIndent());
    // Re-reads the paragraph so the markers snap to the indents the editor accepted.
    SelectionChange(Sender);
}

void TRichEditWinEh::LeftIndMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    FDragging = false;
    TParaAttributes* p = Editor->Paragraph();
    // The marker's absolute position is converted to points, then the first indent is subtracted,
    // because LeftIndent is stored relative to the first line.
    p->SetLeftIndent(Trunc((LeftInd->Left() + FDragOfs - GutterWid) / RulerK) - p->FirstIndent());
    SelectionChange(Sender);
}

void TRichEditWinEh::RightIndMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int)
{
    FDragging = false;
    // Inverts the placement in SelectionChange. With client width 500, marker at 486 and offset 5,
    // trunc(17 ÷ 4/3) − 12 = 0, matching the earlier example.
    Editor->Paragraph()->SetRightIndent(Trunc((Ruler->ClientWidth() + FDragOfs - RightInd->Left() - 2) / RulerK) - 12);
    SelectionChange(Sender);
}

// ---- files and the clipboard

QString TRichEditWinEh::RtfFileName(const QString& Name)
{
    // Appends .rtf unless the name already ends with it in any case; "a.RtF" stays as it is, while
    // "a.txt" becomes "a.txt.rtf".
    return Name.endsWith(QLatin1String(".RTF"), Qt::CaseInsensitive) ? Name : Name + QStringLiteral(".rtf");
}

void TRichEditWinEh::FileOpen(TObject*)
{
    if (OpenDialog->Execute())
        LoadFile(OpenDialog->FileName(), OpenDialog->Options().Contains(ofReadOnly));
}

void TRichEditWinEh::LoadFile(const QString& FileName, bool WriteProtected)
{
    Editor->Lines()->LoadFromFile(FileName);
    if (Editor->CanFocus())
        Editor->SetFocus();
    // Set after loading, so the loaded text itself is not marked as modified.
    Editor->SetModified(false);
    Editor->SetReadOnly(WriteProtected);
    SelectionChange(this);
    RichEditChange(this);
}

void TRichEditWinEh::Dispatch(TMessage& Message)
{
    // Drop messages are handled here and not passed on; every other message reaches the base.
    if (Message.Msg == WM_DROPFILES) {
        WMDropFiles(Message);
        return;
    }
    TCustomDropDownFormEh::Dispatch(Message);
}

void TRichEditWinEh::WMDropFiles(TMessage& Message)
{
    const HDROP drop = HDROP(Message.WParam);
    // The drop handle is released on every exit, including when the first name cannot be read;
    // only the first dropped file is loaded.
    auto finish = Finally([drop] { DragFinish(drop); });
    QString name;
    if (DragQueryFile(drop, 0, &name) == 0)
        return;
    // No read-only box to tick here: the editor stays as writable as the form.
    LoadFile(name, ReadOnly());
    Message.Result = 0;
}

// Save always asks for a name by going through Save As.
void TRichEditWinEh::FileSave(TObject* Sender) { FileSaveAs(Sender); }

void TRichEditWinEh::FileSaveAs(TObject*)
{
    if (!SaveDialog->Execute())
        return;
    const QString name = RtfFileName(SaveDialog->FileName());
    // Saves only on Yes; No or Cancel leaves both the file and the modified flag untouched.
    if (QFileInfo::exists(name) &&
        MessageDlg(QStringLiteral("OK to overwrite %1").arg(name), mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbCancel}) != mrYes)
        return;
    Editor->Lines()->SaveToFile(name);
    Editor->SetModified(false);
    RichEditChange(this);
}

void TRichEditWinEh::FilePrint(TObject*)
{
    if (PrintDialog->Execute())
        Editor->Print(FFileName);
}

void TRichEditWinEh::FileExit(TObject*) { Close(); }

void TRichEditWinEh::EditUndo(TObject*)
{
    // EM_UNDO is sent only once the editor has a window handle.
    if (Editor->HandleAllocated())
        Editor->Perform(EM_UNDO, 0, 0);
}

void TRichEditWinEh::EditCut(TObject*) { Editor->CutToClipboard(); }
void TRichEditWinEh::EditCopy(TObject*) { Editor->CopyToClipboard(); }
void TRichEditWinEh::EditPaste(TObject*) { Editor->PasteFromClipboard(); }

void TRichEditWinEh::SelectFont(TObject*)
{
    const bool keep = KeepFormVisible();
    // Keeps the form visible while the font dialog is up, then restores the previous setting.
    SetKeepFormVisible(true);
    {
        TFont font;
        // The selection's attributes seed the dialog through a local font; they are copied back
        // only on OK.
        Editor->SelAttributes()->AssignTo(&font);
        FontDialog1->SetFont(&font);
        if (FontDialog1->Execute())
            Editor->SelAttributes()->Assign(FontDialog1->Font());
    }
    SetKeepFormVisible(keep);
    SelectionChange(this);
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TRichEditWinEh::EditorKeyDown(TObject*, Word& Key, TShiftState)
{
    // Escape in the editor closes the form without setting a modal result here.
    if (Key == VK_ESCAPE)
        Close();
}

void TRichEditWinEh::OKButtonClick(TObject*)
{
    SetModalResult(mrOk);
    // Unlike the memo form, this closes in any drop-down mode, whether modal or not.
    if (DropDownMode())
        Close();
}

void TRichEditWinEh::CancelButtonClick(TObject*)
{
    SetModalResult(mrCancel);
    if (DropDownMode())
        Close();
}

void RegisterRichEditFormsEh()
{
    static const bool done = [] {
        InitRichEditFormsResource();
        RegisterClasses<TBevel, TButton, TComboBox, TEdit, TImageList, TLabel, TMainMenu, TMenuItem, TPanel,
                        TRichEdit, TStatusBar, TToolBar, TToolButton, TUpDown, TOpenDialog, TSaveDialog, TPrintDialog,
                        TFontDialog, TRichEditWinEh>();
        // The hook returns the shared instance from GetGlobalRef each time it is called.
        DBRichEditEhEditForm = [] { return static_cast<TCustomForm*>(TRichEditWinEh::GetGlobalRef()); };
        return true;
    }();
    (void)done;
}
