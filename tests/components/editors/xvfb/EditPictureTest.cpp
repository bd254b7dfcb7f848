// The data-aware edit's face on a real X server: plain, focused, read-only and right to left,
// each grabbed from the screen and compared with what the edit paints.
#include "support/ScreenPictures.h"
#include "support/XvfbEnvironment.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/rtl/Guards.h"
#include "platform/vcl/HintWindow.h"
#include "platform/vcl/VclImageCompare.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

using namespace testsupport;
using namespace vcltest;

namespace {

class EditPicture : public ::testing::Test {
public:
    std::unique_ptr<TForm> form;
    TMemTableEh* t = nullptr;
    TDataSource* src = nullptr;
    TDBEditEh* edit = nullptr;
    TDBEditEh* other = nullptr;

    void SetUp() override
    {
        if (!testsupport::XvfbEnvironment::Available())
            GTEST_SKIP() << "no display server";
        form = CreateUnique<TForm>(nullptr);
        // Clear of the other picture tests' windows.
        form->SetBounds(60, 620, 360, 160);
        t = Create<TMemTableEh>(form.get());
        t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 30);
        t->CreateDataSet();
        t->AppendRecord({Variant(QStringLiteral("Рога и копыта"))});
        t->First();
        src = Create<TDataSource>(form.get());
        src->SetDataSet(t);
        edit = Create<TDBEditEh>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(20, 20, 220, 24);
        edit->SetDataSource(src);
        edit->SetDataField(QStringLiteral("Name"));
        edit->EditButton()->SetVisible(true);
        other = Create<TDBEditEh>(form.get());
        other->SetParent(form.get());
        other->SetBounds(20, 90, 220, 24);
        ShowAndFocus(form.get(), other);
    }

    // The edit as the screen shows it, checked against the edit's own painting.
    QImage Shot(const char* name) { return ShotAsPainted(edit->Widget(), QStringLiteral("edit-") + QLatin1String(name)); }
    // The keyboard given to the edit: true once it has it (the window may be activated late).
    bool FocusEdit()
    {
        return ActivateUntil(
            form->Widget(), [&] { return edit->Focused() && QApplication::focusWidget() == edit->Widget(); },
            [&] { edit->SetFocus(); });
    }
};

TEST_F(EditPicture, PlainFaceShowsTheTextLeftAndTheButtonRight)
{
    const QImage s = Shot("plain");
    const int bw = edit->ButtonsBox()->Width();
    ASSERT_GT(bw, 0);
    const int textRight = s.width() - bw;
    EXPECT_EQ(Rgb(s, textRight - 4, s.height() / 2), PixelOf(clWindow));
    auto [first, last] = InkColumns(s, 2, s.height() - 2, 0, textRight);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 10);
    EXPECT_LT(last, textRight - 40);
    // The drop-down button's face with its arrow.
    EXPECT_EQ(Rgb(s, textRight + 2, 3), PixelOf(clBtnFace));
    EXPECT_TRUE(InkBox(s.copy(textRight, 0, bw, s.height()), QColor::fromRgb(PixelOf(clBtnFace))).isValid());
}

TEST_F(EditPicture, FocusedFaceShowsTheSelectedText)
{
    const QImage plain = Shot("plain-before-focus");
    ASSERT_TRUE(FocusEdit());
    const QImage s = Shot("focused");
    EXPECT_NE(s, plain);
    // Entering selects the whole text: its background is the highlight colour.
    EXPECT_EQ(Rgb(s, 3, s.height() / 2), PixelOf(clHighlight));
    EXPECT_EQ(Rgb(s, s.width() - edit->ButtonsBox()->Width() - 4, s.height() / 2), PixelOf(clWindow));
}

// Selected text is written in the highlight text colour over the highlight, whatever the
// font's colour: a blue font (the grid's filter row) would be blue on navy.
TEST_F(EditPicture, SelectedTextTakesTheHighlightTextColour)
{
    edit->Font()->SetColor(clBlue);
    ASSERT_TRUE(FocusEdit());
    ASSERT_EQ(edit->SelLength(), edit->Text().size());
    const QImage s = Shot("selected-blue-font");
    // The selection is the box of highlight pixels; the text lies inside it.
    QRect selection;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width() - edit->ButtonsBox()->Width(); ++x)
            if (Rgb(s, x, y) == PixelOf(clHighlight))
                selection |= QRect(x, y, 1, 1);
    ASSERT_TRUE(selection.isValid());
    int highlightText = 0, fontColour = 0;
    for (int y = selection.top(); y <= selection.bottom(); ++y)
        for (int x = selection.left(); x <= selection.right(); ++x) {
            highlightText += Rgb(s, x, y) == PixelOf(clHighlightText);
            fontColour += Rgb(s, x, y) == PixelOf(clBlue);
        }
    EXPECT_GT(highlightText, 10);
    EXPECT_EQ(fontColour, 0);
}

TEST_F(EditPicture, ReadOnlyFaceLooksLikeThePlainOne)
{
    const QImage plain = Shot("plain-before-read-only");
    edit->SetReadOnly(true);
    edit->Invalidate();
    const QImage s = Shot("read-only");
    EXPECT_LE(MaxDiff(plain, s), 8);
    ASSERT_TRUE(FocusEdit());
    const QImage focused = Shot("read-only-focused");
    auto [first, last] = InkColumns(focused, 2, focused.height() - 2, 0, focused.width() - edit->ButtonsBox()->Width());
    EXPECT_GE(first, 0);   // the text is there, selectable, not editable
    edit->HandleKeyPress(0, QChar(u'x'), {});
    EXPECT_EQ(edit->Text(), QStringLiteral("Рога и копыта"));
}

// A disabled edit writes its text in the disabled colour whichever way it is aligned (the
// left-aligned text is painted by the plain edit, the rest by the data-aware one); a read-only
// edit is still usable and keeps the font's black.
TEST_F(EditPicture, DisabledTextIsGreyWhicheverWayItIsAligned)
{
    struct Case {
        const char* Name;
        TAlignment Align;
        bool Enabled, ReadOnly;
    };
    const int grey = qGray(PixelOf(clGrayText));
    for (const Case& c : {Case{"disabled-left", taLeftJustify, false, false},
                          Case{"disabled-right", taRightJustify, false, false},
                          Case{"read-only-left", taLeftJustify, true, true},
                          Case{"read-only-right", taRightJustify, true, true}}) {
        SCOPED_TRACE(c.Name);
        edit->SetAlignment(c.Align);
        edit->SetReadOnly(c.ReadOnly);
        edit->SetEnabled(c.Enabled);
        edit->Invalidate();
        const QImage s = Shot(c.Name);
        // The darkest pixel of the text area is the text's own colour (edges blend into white).
        const TRect text(3, 3, s.width() - edit->ButtonsBox()->Width() - 3, s.height() - 3);
        int darkest = 255, inked = 0;
        for (int y = text.Top; y < text.Bottom; ++y)
            for (int x = text.Left; x < text.Right; ++x) {
                darkest = std::min(darkest, qGray(s.pixel(x, y)));
                inked += qGray(s.pixel(x, y)) < 200;
            }
        ASSERT_GT(inked, 20);   // the text is there
        if (c.Enabled) {
            EXPECT_LT(darkest, 60);
        } else {
            EXPECT_GE(darkest, grey - 8);
            EXPECT_GT(PixelsIn(s, text, clGrayText), 0);
        }
    }
}

TEST_F(EditPicture, RightToLeftFacePutsTheButtonLeftAndTheTextRight)
{
    edit->SetBiDiMode(bdRightToLeft);
    edit->RecreateWnd();
    edit->SetBounds(20, 20, 220, 24);
    WaitEvents(200);
    const QImage s = Shot("right-to-left");
    const int bw = edit->ButtonsBox()->Width();
    ASSERT_GT(bw, 0);
    EXPECT_EQ(edit->ButtonsBox()->Left(), 0);
    EXPECT_EQ(Rgb(s, bw - 3, 3), PixelOf(clBtnFace));
    auto [first, last] = InkColumns(s, 2, s.height() - 2, bw, s.width());
    EXPECT_GT(first, bw + 40);
    EXPECT_GT(last, s.width() - 12);
}

// The mouse resting on a password edit whose text does not fit: the tool tip shows what the
// edit shows, never the password.
TEST_F(EditPicture, ToolTipOfAPasswordEditKeepsThePasswordHidden)
{
    Application->ShowHint = true;
    THintManager* hints = Application->HintManager();
    auto cancel = Finally([] { Application->CancelHint(); });
    const QString secret = QStringLiteral("секретный-пароль-бухгалтера-2024-года-полностью");
    TDBEditEh* pass = other;   // holds no field
    pass->SetText(secret);
    pass->SetTooltips(true);
    auto hintOver = [&] {
        Application->CancelHint();
        QWidget* w = pass->Widget();
        const QPoint local(30, pass->Height() / 2);
        QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        hints->ShowTimerExpired();
        return hints->HintShowing() ? hints->Window()->Caption() : QString();
    };
    ASSERT_EQ(hintOver(), secret);   // plain text: the whole text shows
    pass->SetPasswordChar(QChar(u'*'));
    const QString shown = hintOver();
    EXPECT_FALSE(shown.contains(QStringLiteral("пароль")));
    EXPECT_EQ(shown, QString(secret.size(), QChar(u'*')));
}

}  // namespace
