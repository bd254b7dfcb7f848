// The rich-text editor form: the document in and out through its named values (back only on
// OK), the rich edit's ellipsis button running it, the ruler's markers, the status bar and
// saving under a file name.
#include "components/editors/DBCtrlsEh.h"
#include "components/editors/RichEditFormsEh.h"
#include "components/foundation/core/DynVarsEh.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/RichEditRtf.h"
#include "platform/vcl/StdCtrls.h"
#include "support/AppEnvironment.h"
#include "support/DialogScript.h"
#include "support/Utf8.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using testsupport::U;

// Builds RTF from plain text, optionally all bold, by filling a QTextDocument and running the RTF
// writer. fromLatin1 keeps each output byte as one char.
QString RtfOf(const QString& plain, bool bold)
{
    QTextDocument d;
    d.setPlainText(plain);
    if (bold) {
        QTextCursor c(&d);
        c.select(QTextCursor::Document);
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        c.mergeCharFormat(f);
    }
    return QString::fromLatin1(RichEditRtf::WriteRtf(&d));
}

// Reads RTF back to plain text, so tests compare contents without depending on the exact RTF the
// code writes.
QString PlainOf(const QString& rtf)
{
    QTextDocument d;
    RichEditRtf::ReadRtf(UnicodeToCP1251(rtf), &d);
    return d.toPlainText();
}

// Form is the single shared editor instance, so text, read-only state and dynamic params set in
// one test carry into the next. SetUp clears the modifier keys and read-only, and tests that set
// params reset them to null at their end.
struct FormFixture : ::testing::Test {
    TRichEditWinEh* Form = TRichEditWinEh::GetGlobalRef();
    void SetUp() override
    {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyStateForInput(vk, false);
        Form->SetReadOnly(false);
    }
};

}  // namespace

TEST_F(FormFixture, OneSharedInstanceRegisteredByName)
{
    // Each call returns the same object.
    EXPECT_EQ(TRichEditWinEh::GetGlobalRef(), Form);
    EXPECT_EQ(Form->Caption(), "Rich Editor");
    // The class can be found by name, as stream reading needs.
    EXPECT_NE(FindClass("TRichEditWinEh"), nullptr);
}

TEST_F(FormFixture, ToolBarAndMenuComeFromTheFormResourceWiredToTheirHandlers)
{
    ASSERT_NE(Form->StandardToolBar, nullptr);
    EXPECT_EQ(Form->StandardToolBar->Parent(), Form);
    EXPECT_EQ(Form->StandardToolBar->Images(), Form->ToolbarImages);
    EXPECT_EQ(Form->ToolbarImages->Count(), 16);
    // The ruler sits directly below the tool bar.
    EXPECT_EQ(Form->Ruler->Top(), Form->StandardToolBar->Top() + Form->StandardToolBar->Height());
    EXPECT_EQ(Form->StandardToolBar->Height(), 22 + 2 * 2);

    // The bar's buttons left to right: hint and picture.
    struct Case { TControl* Control; QString Hint; int Image; };
    // Controls are listed in their order on the bar. Image is checked only for tool buttons; -1
    // marks the font combos, which are not tool buttons.
    const Case cases[] = {
        {Form->OpenButton, "Open an existing file", 1}, {Form->SaveButton, "Save current file", 2},
        {Form->PrintButton, "Print current file", 3}, {Form->CutButton, "Delete selected item", 5},
        {Form->CopyButton, "Copy selected item to clipboard", 6}, {Form->PasteButton, "Paste contents of clipboard", 7},
        {Form->UndoButton, "Undo the last action", 4}, {Form->FontName, "Font Name|Select font name", -1},
        {Form->FontSize, "", -1}, {Form->BoldButton, "Bold", 8}, {Form->ItalicButton, "Italic", 9},
        {Form->UnderlineButton, "Underline", 10}, {Form->LeftAlign, "Align Left", 11},
        {Form->CenterAlign, "Center", 12}, {Form->RightAlign, "Align Right", 13},
        {Form->BulletsButton, "Bullets|Enter bullet mode", 14}, {Form->tbSelectFont, "", 15},
    };
    int left = 0;
    for (const Case& c : cases) {
        ASSERT_NE(c.Control, nullptr) << c.Hint.toStdString();
        EXPECT_EQ(c.Control->Parent(), Form->StandardToolBar) << c.Hint.toStdString();
        EXPECT_EQ(c.Control->Hint, c.Hint);
        // Each control must lie strictly right of the previous one, which checks the listed order;
        // starting from 0 also requires the first control to be right of the bar's edge.
        EXPECT_GT(c.Control->Left(), left) << c.Hint.toStdString();
        left = c.Control->Left();
        if (auto* b = dynamic_cast<TToolButton*>(c.Control)) {
            EXPECT_EQ(b->ImageIndex(), c.Image) << c.Hint.toStdString();
        }
    }
    EXPECT_EQ(Form->FontSize->Items()->Count(), 16);
    // FontSizeOld is kept hidden.
    EXPECT_FALSE(Form->FontSizeOld->Visible());
    // The alignment buttons are one group, the style buttons each their own.
    EXPECT_NE(Form->LeftAlign->GroupIndex(), 0);
    EXPECT_EQ(Form->CenterAlign->GroupIndex(), Form->LeftAlign->GroupIndex());
    EXPECT_EQ(Form->RightAlign->GroupIndex(), Form->LeftAlign->GroupIndex());
    EXPECT_NE(Form->BoldButton->GroupIndex(), Form->ItalicButton->GroupIndex());
    EXPECT_TRUE(Form->BoldButton->AllowAllUp());

    // The menu: shortcuts, and items that run the tool bar's handlers.
    ASSERT_NE(Form->MainMenu, nullptr);
    ASSERT_EQ(Form->MainMenu->Items()->Count(), 2);
    EXPECT_EQ(Form->MainMenu->Items()->Items(0)->Caption, "&File");
    EXPECT_EQ(Form->MainMenu->Items()->Items(1)->Caption, "&Edit");
    EXPECT_EQ(Form->FileNewItem->ShortCut, scCtrl + 'N');
    // The New item has no handler attached.
    EXPECT_FALSE(Form->FileNewItem->OnClick.Assigned());
    EXPECT_EQ(Form->FileOpenItem->ShortCut, scCtrl + 'O');
    EXPECT_EQ(Form->FileExitItem->ShortCut, scAlt + 'X');
    EXPECT_EQ(Form->EditPasteItem->ShortCut, scCtrl + 'V');
    EXPECT_EQ(Form->FileSaveAsItem->Hint, "Save current file under a new name");
    EXPECT_EQ(Form->miEditFont->Parent(), Form->MainMenu->Items()->Items(1));

    Form->Editor->SetText(U("Сумма"));
    Form->Editor->SetSelStart(0);
    // SelectionChange updates the items' enabled state from the selection. An empty selection
    // disables Cut; three selected characters enable Cut and Copy.
    Form->SelectionChange(Form);
    EXPECT_FALSE(Form->EditCutItem->Enabled());
    Form->Editor->SetSelLength(3);
    Form->SelectionChange(Form);
    EXPECT_TRUE(Form->EditCutItem->Enabled());
    EXPECT_TRUE(Form->EditCopyItem->Enabled());

    // The script answers the save dialog with the name "menu" without an extension, so the form
    // must append .rtf.
    QTemporaryDir dir;
    testsupport::TDialogScript user;
    user.ThenFiles({dir.filePath("menu")});
    Form->FileSaveAsItem->Click();
    EXPECT_TRUE(QFile::exists(dir.filePath("menu.rtf")));
}

TEST_F(FormFixture, ToolBarPicturesUpDownAndScrollBarComeFromTheFormResource)
{
    // Cell 0 is unused and empty; every picture the buttons name has pixels of its own.
    ASSERT_EQ(Form->ToolbarImages->Count(), 16);
    // Counts the pixels with nonzero alpha.
    auto opaque = [&](int i) {
        const QImage img = Form->ToolbarImages->Image(i).convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_EQ(opaque(0), 0);
    // Each of pictures 1 to 15 has pixels and differs from every earlier one.
    for (int i = 1; i < 16; ++i) {
        EXPECT_GT(opaque(i), 0) << i;
        for (int j = 1; j < i; ++j)
            EXPECT_NE(Form->ToolbarImages->Image(i), Form->ToolbarImages->Image(j)) << i << " " << j;
    }

    ASSERT_NE(Form->UpDown1, nullptr);
    EXPECT_EQ(Form->UpDown1->Parent(), Form->StandardToolBar);
    // The up-down is tied to the hidden FontSizeOld and is hidden as well.
    EXPECT_EQ(Form->UpDown1->Associate(), Form->FontSizeOld);
    EXPECT_FALSE(Form->UpDown1->Visible());
    EXPECT_EQ(Form->Editor->ScrollBars(), ssVertical);
}

TEST_F(FormFixture, PaintingTheFormPutsTheEditRectangleBack)
{
    Form->Editor->SetText(U("Итого"));
    TRect other(0, 0, 10, 10);
    // Sets a 10 by 10 format rectangle, which painting the form must replace.
    Form->Editor->Perform(EM_SETRECT, 0, LPARAM(&other));
    TBitmap surface(Form->Width(), Form->Height());
    Form->PaintTo(surface.Canvas(), 0, 0);
    TRect r;
    Form->Editor->Perform(EM_GETRECT, 0, LPARAM(&r));
    // The expected rectangle is inset 6 pixels on the left and right and spans the full client
    // height.
    EXPECT_EQ(r, TRect(6, 0, Form->Editor->ClientWidth() - 6, Form->Editor->ClientHeight()));
}

TEST_F(FormFixture, StyleAndAlignmentButtonsFormatTheSelection)
{
    Form->Editor->SetText(U("Итого"));
    Form->Editor->SelectAll();
    Form->SelectionChange(Form);
    // The handler reads the button's Down state, so Down is set before Click, as a user toggle
    // would.
    Form->BoldButton->SetDown(true);
    Form->BoldButton->Click();
    EXPECT_TRUE(Form->Editor->SelAttributes()->Style().Contains(fsBold));
    Form->CenterAlign->SetDown(true);
    Form->CenterAlign->Click();
    EXPECT_EQ(Form->Editor->Paragraph()->Alignment(), taCenter);
    // The alignment buttons form one group, so pressing Center releases Left.
    EXPECT_FALSE(Form->LeftAlign->Down());
    Form->RightAlign->SetDown(true);
    Form->RightAlign->Click();
    EXPECT_EQ(Form->Editor->Paragraph()->Alignment(), taRightJustify);
    EXPECT_FALSE(Form->CenterAlign->Down());
    Form->BoldButton->SetDown(false);
    Form->BoldButton->Click();
    EXPECT_FALSE(Form->Editor->SelAttributes()->Style().Contains(fsBold));
}

TEST_F(FormFixture, DocumentComesBackThroughTheNamedValuesOnlyOnOk)
{
    auto params = CreateUnique<TDynVarsEh>(nullptr);
    // One unnamed value holding bold RTF.
    params->CreateDynVar(QString(), Variant(RtfOf(U("Счёт"), true)));
    testsupport::TDialogScript user;
    // The script runs while ShowModal has the form up.
    user.Then([&](TDialogCall&) {
        EXPECT_EQ(Form->Editor->Document()->toPlainText(), U("Счёт"));
        Form->Editor->SetSelStart(1);
        EXPECT_TRUE(Form->BoldButton->Down());
        // Caret position 1 is shown as column 2, because columns count from 1.
        EXPECT_EQ(Form->CursorPositionText(), "Line:   1   Col:   2");
        // Position 4 is the end of the four-character text, so " 15" is appended.
        Form->Editor->SetSelStart(4);
        Form->Editor->SetSelText(U(" 15"));
        EXPECT_EQ(Form->ModifiedText(), "Modified");
        Form->OKButton->Click();
        return 0;
    });
    Form->SetDynParams(params.get());
    EXPECT_EQ(Form->ShowModal(), mrOk);
    EXPECT_EQ(Form->PassParams(), pspFieldValueEh);
    // The value written back is RTF; read as plain text, it holds the edited text.
    EXPECT_EQ(PlainOf(params->GetItem(0)->AsString()), U("Счёт 15"));

    // Cancel leaves the values as they were, a plain value loads as plain text.
    params->GetItem(0)->SetAsString(U("просто"));
    user.Then([&](TDialogCall&) {
        EXPECT_EQ(Form->Editor->Document()->toPlainText(), U("просто"));
        Form->Editor->SetSelText("xx");
        // Cancel must keep the typed "xx" out of the value.
        Form->CancelButton->Click();
        return 0;
    });
    EXPECT_EQ(Form->ShowModal(), mrCancel);
    EXPECT_EQ(params->GetItem(0)->AsString(), U("просто"));
    Form->SetDynParams(nullptr);
}

TEST_F(FormFixture, ReadOnlyFormOffersNoOk)
{
    auto params = CreateUnique<TDynVarsEh>(nullptr);
    params->CreateDynVar(QString(), Variant(QString("a")));
    Form->SetDynParams(params.get());
    Form->SetReadOnly(true);
    testsupport::TDialogScript user;
    user.Then([&](TDialogCall&) {
        EXPECT_FALSE(Form->OKButton->Enabled());
        EXPECT_TRUE(Form->Editor->ReadOnly());
        // No button is clicked; the script returns mrCancel, since OK is disabled.
        return mrCancel;
    });
    Form->ShowModal();
    Form->SetDynParams(nullptr);
}

TEST_F(FormFixture, EllipsisButtonOfTheRichEditRunsTheForm)
{
    auto owner = CreateUnique<TForm>(nullptr);
    auto* edit = Create<TDBRichEditEh>(owner.get());
    edit->SetParent(owner.get());
    edit->SetBounds(0, 0, 200, 80);
    edit->SetRtfText(RtfOf("one", false));
    TEditButtonEh* b = edit->EditButtons()->Add();
    b->SetStyle(ebsEllipsisEh);
    b->SetVisible(true);
    owner->Show();
    // Processing messages lays out the buttons box before it is inspected.
    Application->ProcessMessages();
    ASSERT_GT(edit->ButtonsBox()->ButtonsCount(), 0);
    TEditButtonControlEh* control = edit->ButtonsBox()->BtnCtlLine(0).EditButtonControl;
    ASSERT_NE(control, nullptr);
    EXPECT_LT(edit->FormatRect().Right, edit->ClientWidth());   // the text leaves room for the button

    testsupport::TDialogScript user;
    user.Then([&](TDialogCall&) {
        EXPECT_EQ(Form->Editor->Document()->toPlainText(), "one");
        Form->Editor->SelectAll();
        Form->Editor->SetSelText("two");
        Form->OKButton->Click();
        return 0;
    });
    // The ellipsis click opens the shared form with the edit's document and, on OK, puts the
    // form's text back into the edit.
    edit->EditButtonClick(control);
    EXPECT_EQ(edit->Document()->toPlainText(), "two");
}

TEST_F(FormFixture, RulerMarkersSetTheirOwnIndents)
{
    Form->Editor->SetText(U("Абзац"));
    Form->Editor->SetSelStart(0);
    // Both indents start at 0, so the expected values depend only on the drags.
    Form->Editor->Paragraph()->SetFirstIndent(0);
    Form->Editor->Paragraph()->SetLeftIndent(0);
    Form->SelectionChange(Form);
    // The left marker moves 30 pixels right: the left indent grows, the first line stays.
    Form->RulerItemMouseDown(Form->LeftInd, mbLeft, TShiftState(), 5, 5);
    Form->RulerItemMouseMove(Form->LeftInd, TShiftState{ssLeft}, 35, 5);
    Form->LeftIndMouseUp(Form->LeftInd, mbLeft, TShiftState(), 35, 5);
    EXPECT_EQ(Form->Editor->Paragraph()->FirstIndent(), 0);
    EXPECT_EQ(Form->Editor->Paragraph()->LeftIndent(), 23);   // trunc((32 + 5 - 6) * 3 / 4) - 0
    const int leftMarker = Form->LeftInd->Left();
    // The first-line marker moves: the first indent changes, the left marker stays put.
    Form->RulerItemMouseDown(Form->FirstInd, mbLeft, TShiftState(), 5, 4);
    Form->RulerItemMouseMove(Form->FirstInd, TShiftState{ssLeft}, 17, 4);
    Form->FirstIndMouseUp(Form->FirstInd, mbLeft, TShiftState(), 17, 4);
    EXPECT_EQ(Form->Editor->Paragraph()->FirstIndent(), 9);   // trunc((14 + 5 - 6) * 3 / 4)
    // The sum stays 23, so the other lines keep their position; the left indent drops to 14 to
    // make up for the new first indent.
    EXPECT_EQ(Form->Editor->Paragraph()->FirstIndent() + Form->Editor->Paragraph()->LeftIndent(), 23);
    EXPECT_EQ(Form->LeftInd->Left(), leftMarker);
}

TEST_F(FormFixture, SavingAppendsRtfUnlessTheNameHasItAndAsksBeforeOverwriting)
{
    QTemporaryDir dir;
    Form->Editor->SetText(U("Итог"));
    struct Case { QString Chosen, Written; };
    // A name without an extension gets .rtf; .RTF and .Rtf are kept in any letter case.
    const Case cases[] = {
        {dir.filePath("report"), dir.filePath("report.rtf")},
        {dir.filePath("upper.RTF"), dir.filePath("upper.RTF")},
        {dir.filePath("mixed.Rtf"), dir.filePath("mixed.Rtf")},
    };
    testsupport::TDialogScript user;
    for (const Case& c : cases) {
        user.ThenFiles({c.Chosen});
        Form->FileSave(Form);
        ASSERT_TRUE(QFile::exists(c.Written)) << c.Written.toStdString();
        QFile f(c.Written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(PlainOf(QString::fromLatin1(f.readAll())), U("Итог"));
    }
    // The upper-case extension was not taken as missing.
    EXPECT_FALSE(QFile::exists(dir.filePath("upper.RTF.rtf")));
    // An existing file needs Yes.
    Form->Editor->SetText(U("другой"));
    // report.rtf already exists, and the user answers No to the prompt.
    user.ThenFiles({dir.filePath("report")}).Then(mrNo);
    Form->FileSave(Form);
    // The prompt names the final path, including the appended .rtf.
    EXPECT_EQ(user.Calls.back().Text, "OK to overwrite " + dir.filePath("report.rtf"));
    QFile f(dir.filePath("report.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file still holds the first text.
    EXPECT_EQ(PlainOf(QString::fromLatin1(f.readAll())), U("Итог"));
}

namespace {

// A drag of the files over the editor of the form, through the form's window as the window
// system hands drags in; the drop is made only when the form takes the drag.
struct DragResult {
    // Entered is set when the form accepts the drag enter; Dropped is set when it accepts the
    // drop.
    bool Entered = false;
    bool Dropped = false;
};
// Sends enter, then move and drop, to the form's window at the editor's centre. When enter is
// refused, it sends leave and returns without dropping. The caller keeps ownership of Data.
DragResult DragOverEditor(TRichEditWinEh* Form, QMimeData* Data)
{
    QWidget* top = Form->Widget()->window();
    QWindow* window = top->windowHandle();
    const QWidget* editor = Form->Editor->Widget();
    // The editor's centre in top-level coordinates, because the events go to the window and not to
    // the editor.
    const QPointF at = editor->mapTo(top, QPointF(editor->width() / 2.0, editor->height() / 2.0));
    DragResult r;
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    r.Entered = enter.isAccepted();
    if (!r.Entered) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
        return r;
    }
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QDropEvent drop(at, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    r.Dropped = drop.isAccepted();
    return r;
}

}  // namespace

// Files dropped on the form: the first one is loaded as an opened file is; a drag of plain
// text is no drop of files.
TEST_F(FormFixture, TheFirstFileDroppedOnTheFormIsLoaded)
{
    QTemporaryDir dir;
    const QString letter = dir.filePath(U("Письмо.rtf"));
    {
        QFile f(letter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The letter file holds bold RTF under a non-ASCII name; the other file holds plain text.
        f.write(RtfOf(U("Привет"), true).toLatin1());
    }
    const QString other = dir.filePath("other.txt");
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("other");
    }
    auto params = CreateUnique<TDynVarsEh>(nullptr);
    params->CreateDynVar(QString(), Variant(U("старый текст")));
    Form->SetDynParams(params.get());
    testsupport::TDialogScript user;
    user.Then([&](TDialogCall&) {
        Form->Editor->SetSelStart(0);
        // Typing "x" marks the document as modified before anything is dropped.
        Form->Editor->SetSelText("x");
        EXPECT_EQ(Form->ModifiedText(), "Modified");

        QMimeData text;
        // Plain text that names the file's path, with no URLs.
        text.setText(letter);
        const DragResult refused = DragOverEditor(Form, &text);
        EXPECT_FALSE(refused.Entered) << "a text is taken as files";
        // The refused drag leaves the edited text as it was.
        EXPECT_EQ(Form->Editor->Document()->toPlainText(), U("xстарый текст"));

        QMimeData files;
        // Two URLs; only the first is expected to load.
        files.setUrls({QUrl::fromLocalFile(letter), QUrl::fromLocalFile(other)});
        const DragResult dropped = DragOverEditor(Form, &files);
        EXPECT_TRUE(dropped.Entered);
        EXPECT_TRUE(dropped.Dropped);
        EXPECT_EQ(Form->Editor->Document()->toPlainText(), U("Привет"));
        Form->Editor->SetSelStart(1);
        Form->SelectionChange(Form);
        EXPECT_TRUE(Form->BoldButton->Down()) << "the file was not read as formatted text";
        // Loading the file clears the modified mark and leaves the editor writable.
        EXPECT_EQ(Form->ModifiedText(), "");
        EXPECT_FALSE(Form->Editor->ReadOnly());
        Form->OKButton->Click();
        return 0;
    });
    EXPECT_EQ(Form->ShowModal(), mrOk);
    // OK writes the loaded file's contents back into the value.
    EXPECT_EQ(PlainOf(params->GetItem(0)->AsString()), U("Привет"));
    Form->SetDynParams(nullptr);
}
