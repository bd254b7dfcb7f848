// The data-aware edit's layout and look: where its text is drawn, the required-field
// underline, the image and its index, the height an image list asks for, the MRU list that
// drops down while typing, and the tool tip of a text too long for the edit.
#include "support/AppEnvironment.h"
#include "support/EditorFixtures.h"

#include "components/editors/DBCtrlsEh.h"
#include "components/foundation/GridsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <QCoreApplication>
#include <cmath>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// An edit whose value is a number, as the number edits have.
class TNumberValueEdit : public TDBEditEh {
public:
    using TDBEditEh::TDBEditEh;
    double Number = 0;

protected:
    Variant InternalGetValue() override { return Variant(Number); }
};

class EditLookTest : public EditorOnForm<TDBEditEh> {
public:
    void SetUp() override { ShowEditors(); }

    QImage Render(TDBEditEh* e)
    {
        TBitmap b(e->Width(), e->Height());
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect(0, 0, e->Width(), e->Height()));
        e->PaintEditWindow(b.Canvas()->Handle());
        return b.ToImage();
    }
    // Leftmost and rightmost columns with dark ink.
    static std::pair<int, int> InkSpan(const QImage& img)
    {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
    static int RedInRow(const QImage& img, int y)
    {
        int n = 0;
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
        return n;
    }
};

TEST_F(EditLookTest, RightAlignedEditDrawsItsTextRightUntilFocused)
{
    edit->SetText(QStringLiteral("1234"));
    edit->SetAlignment(taRightJustify);
    Pump();
    auto [first, last] = InkSpan(Render(edit));
    EXPECT_GT(first, 150);
    EXPECT_GT(last, 185);
    edit->SetFocus();
    Pump();
    auto [ffirst, flast] = InkSpan(Render(edit));
    EXPECT_LT(ffirst, 20);   // the window draws it left-aligned while editing
}

// Where the window draws the text itself (focused, or wrapped) it places it as the alignment
// style says: a wrapped edit right or centred, a right-to-left edit at the right.
TEST_F(EditLookTest, WrappedOrFocusedEditDrawsItsTextWhereItsAlignmentPutsIt)
{
    enum Side { Left, Centre, Right };
    struct Case {
        const char* what;
        bool wrap;
        TAlignment align;
        bool rtl;
        bool focused;
        Side side;
    } cases[] = {
        {"wrapped, right", true, taRightJustify, false, false, Right},
        {"wrapped, centre", true, taCenter, false, false, Centre},
        {"wrapped, right, focused", true, taRightJustify, false, true, Right},
        {"wrapped, right to left", true, taLeftJustify, true, false, Right},
        {"wrapped, right, right to left", true, taRightJustify, true, false, Left},
        {"right to left, focused", false, taLeftJustify, true, true, Right},
        {"left, focused", false, taLeftJustify, false, true, Left},
    };
    edit->SetText(QStringLiteral("1234"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->SetWordWrap(c.wrap);
        edit->SetAlignment(c.align);
        edit->SetBiDiMode(c.rtl ? bdRightToLeft : bdLeftToRight);
        if (c.focused)
            edit->SetFocus();
        else
            other->SetFocus();
        Pump();
        edit->SetSelStart(0);   // no selection: the ink is the text's
        const int w = edit->ClientWidth();
        auto [first, last] = InkSpan(Render(edit));
        ASSERT_GE(first, 0);
        switch (c.side) {
        case Left: EXPECT_LT(first, 5); break;
        case Right: EXPECT_GT(last, w - 6); EXPECT_GT(first, w / 2); break;
        case Centre: EXPECT_LE(std::abs(first + last + 1 - w), 4) << first << ".." << last; break;
        }
    }
}

// A flat edit with the 3D single border draws its frame outside the client area: in the face
// colour while inactive, a sunken edge while it has the focus.
TEST_F(EditLookTest, FlatThreeDimensionalEditDrawsItsFrameByState)
{
    edit->Ctl3D = true;
    edit->SetFlat(true);
    Pump();
    EXPECT_EQ(edit->ClientWidth(), edit->Width() - 4);
    EXPECT_EQ(edit->ClientHeight(), edit->Height() - 4);
    auto picture = [&] {
        TBitmap b(edit->Width(), edit->Height());
        b.Canvas()->Brush()->SetColor(clWhite);
        b.Canvas()->FillRect(TRect(0, 0, edit->Width(), edit->Height()));
        edit->PaintTo(b.Canvas(), 0, 0);
        return b.ToImage();
    };
    auto rgb = [](TColor c) {
        const uint32_t ref = ColorToRGB(c);
        return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    };
    const int mid = edit->Height() / 2, right = edit->Width() - 1;
    const QImage idle = picture();
    EXPECT_EQ(idle.pixel(0, mid) & 0xFFFFFF, rgb(clBtnFace));
    EXPECT_EQ(idle.pixel(1, mid) & 0xFFFFFF, rgb(clBtnFace));
    EXPECT_EQ(idle.pixel(right, mid) & 0xFFFFFF, rgb(clBtnFace));
    edit->SetFocus();
    Pump();
    const QImage active = picture();
    EXPECT_EQ(active.pixel(0, mid) & 0xFFFFFF, rgb(clBtnShadow));
    EXPECT_EQ(active.pixel(right, mid) & 0xFFFFFF, rgb(clBtnHighlight));
    EXPECT_EQ(active.pixel(1, mid) & 0xFFFFFF, rgb(clBtnFace));
    // And inactive again once the focus has gone.
    other->SetFocus();
    Pump();
    EXPECT_EQ(picture(), idle);
}

// The edit's own ShowHint set in code is its own from then on: placing the edit on a form or
// changing the form's ShowHint leaves it.
TEST_F(EditLookTest, ShowHintSetInCodeOutlivesTheParentsSetting)
{
    auto* e = Create<TDBEditEh>(form.get());
    e->SetShowHint(true);
    EXPECT_FALSE(e->ParentShowHint());
    form->SetShowHint(false);
    e->SetParent(form.get());
    EXPECT_TRUE(e->ShowHint());
    EXPECT_TRUE(e->TControl::ShowHint());
    form->SetShowHint(true);
    form->SetShowHint(false);
    EXPECT_TRUE(e->ShowHint());
    // Following the form again takes its setting.
    e->SetParentShowHint(true);
    EXPECT_FALSE(e->ShowHint());
}

TEST_F(EditLookTest, PasswordCharacterHidesTheTextWhenDrawnByTheEdit)
{
    edit->SetAlignment(taRightJustify);
    edit->SetText(QStringLiteral("секрет"));
    const QImage plain = Render(edit);
    edit->SetPasswordChar(QLatin1Char('*'));
    const QImage hidden = Render(edit);
    EXPECT_NE(plain, hidden);
    edit->SetText(QStringLiteral("другое"));
    EXPECT_EQ(Render(edit), hidden);   // six stars either way
}

TEST_F(EditLookTest, EmptyRequiredFieldIsUnderlinedInRed)
{
    auto* t = Create<TMemTableEh>(form.get());
    t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 20);
    t->CreateDataSet();
    t->FieldByName(QStringLiteral("Name"))->SetRequired(true);
    auto* src = Create<TDataSource>(form.get());
    src->SetDataSet(t);
    edit->SetDataSource(src);
    edit->SetDataField(QStringLiteral("Name"));
    edit->SetHighlightRequired(true);
    const int bottom = edit->ClientHeight() - 1;
    EXPECT_EQ(RedInRow(Render(edit), bottom), 0);   // browsing: no line
    t->Append();
    EXPECT_GT(RedInRow(Render(edit), bottom), 20);
    bool suppress = true;
    edit->OnCheckDrawRequiredState = [&](TObject*, bool& draw) {
        if (suppress)
            draw = false;
    };
    EXPECT_EQ(RedInRow(Render(edit), bottom), 0);
    suppress = false;
    edit->SetText(QStringLiteral("Рога"));
    EXPECT_EQ(RedInRow(Render(edit), bottom), 0);   // filled in
}

TEST_F(EditLookTest, NumericValueChoosesTheImageRoundingHalvesToEven)
{
    auto* images = Create<TCustomImageList>(form.get());
    images->SetSize(16, 16);
    auto* e = Create<TNumberValueEdit>(form.get());
    e->SetParent(form.get());
    e->SetImages(images);
    struct Case {
        double value;
        int index;
    };
    // A value no index can hold keeps the default index.
    for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{1.4, 1}, Case{-0.6, -1}, Case{1e10, -1}, Case{-3e9, -1},
                         Case{std::nan(""), -1}, Case{2147483647.0, 2147483647}}) {
        e->Number = c.value;
        e->SetText(QString::number(c.value));   // every text change picks the image again
        EXPECT_EQ(e->EditImage()->ImageIndex(), c.index) << c.value;
    }
    e->SetOnGetImageIndex([](TObject*, int& index) { index = 7; });
    EXPECT_EQ(e->EditImage()->ImageIndex(), 7);
}

TEST_F(EditLookTest, TallImageListMakesAnAutoSizedEditTaller)
{
    const int plain = edit->Height();
    auto* images = Create<TCustomImageList>(form.get());
    images->SetSize(16, 40);
    edit->SetImages(images);
    Pump();
    EXPECT_GT(edit->Height(), plain);
    EXPECT_EQ(edit->ImageWidth(), 16 + 4);
    EXPECT_EQ(edit->GetEditRect().Left, 20);   // the text starts after the image
    edit->EditImage()->SetUseImageHeight(false);
    Pump();
    EXPECT_EQ(edit->Height(), plain);
}

TEST_F(EditLookTest, MruListDropsDownFilteredWhileTypingAndEnterTakesTheItem)
{
    edit->MRUList()->SetActive(true);
    edit->MRUList()->Items()->Add(QStringLiteral("Москва"));
    edit->MRUList()->Items()->Add(QStringLiteral("Мурманск"));
    edit->MRUList()->Items()->Add(QStringLiteral("Омск"));
    edit->SetFocus();
    Pump();
    edit->HandleKeyPress(0, QChar(u'м'), {});
    ASSERT_TRUE(edit->MRUList()->DroppedDown());
    auto* list = static_cast<TMRUListboxEh*>(edit->MRUListControl());
    EXPECT_EQ(list->Items()->Count(), 2);   // case-insensitive prefix
    edit->HandleKeyPress(0, QChar(u'у'), {});
    ASSERT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(list->Items()->Strings(0), QStringLiteral("Мурманск"));
    edit->HandleKeyPress(VK_DOWN, QChar(), {});
    EXPECT_EQ(list->ItemIndex(), 0);
    edit->HandleKeyPress(VK_RETURN, QChar(13), {});
    EXPECT_FALSE(edit->MRUList()->DroppedDown());
    EXPECT_EQ(edit->Text(), QStringLiteral("Мурманск"));

    // Deleting everything closes it; Backspace on the empty text opens it again.
    edit->SelectAll();
    edit->HandleKeyPress(0, QChar(u'о'), {});
    EXPECT_TRUE(edit->MRUList()->DroppedDown());
    edit->HandleKeyPress(VK_BACK, QChar(8), {});
    EXPECT_FALSE(edit->MRUList()->DroppedDown());
    edit->HandleKeyPress(VK_BACK, QChar(8), {});
    EXPECT_TRUE(edit->MRUList()->DroppedDown());
    EXPECT_EQ(list->Items()->Count(), 3);
    edit->HandleKeyPress(VK_ESCAPE, QChar(27), {});
    EXPECT_FALSE(edit->MRUList()->DroppedDown());
}

// Typing on while an item of the open list is chosen refilters it: the chosen text stays chosen
// where it moved to, or nothing is chosen once it is gone; Enter never takes another text.
TEST_F(EditLookTest, TheMruItemChosenStaysChosenWhileTypingRefiltersTheList)
{
    edit->MRUList()->SetActive(true);
    for (const char* s : {"Мб1", "Ма2", "Мб3", "Ма4"})
        edit->MRUList()->Items()->Add(QString::fromUtf8(s));
    edit->SetFocus();
    Pump();
    auto* list = static_cast<TMRUListboxEh*>(edit->MRUListControl());
    auto chosen = [&] {
        const int i = list->ItemIndex();
        return i >= 0 && i < list->Items()->Count() ? list->Items()->Strings(i) : QString();
    };
    edit->HandleKeyPress(0, QChar(u'м'), {});
    ASSERT_EQ(list->Items()->Count(), 4);
    edit->HandleKeyPress(VK_DOWN, QChar(), {});
    edit->HandleKeyPress(VK_DOWN, QChar(), {});
    ASSERT_EQ(chosen(), QStringLiteral("Ма2"));
    edit->HandleKeyPress(0, QChar(u'а'), {});
    ASSERT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(chosen(), QStringLiteral("Ма2"));
    edit->HandleKeyPress(0, QChar(u'4'), {});
    ASSERT_TRUE(edit->MRUList()->DroppedDown());
    ASSERT_EQ(list->Items()->Count(), 1);
    EXPECT_EQ(list->ItemIndex(), -1);
    edit->HandleKeyPress(VK_RETURN, QChar(13), {});
    EXPECT_FALSE(edit->MRUList()->DroppedDown());
    EXPECT_EQ(edit->Text(), QStringLiteral("ма4"));
}

TEST_F(EditLookTest, WrittenTextsJoinTheMruList)
{
    edit->MRUList()->SetActive(true);
    edit->SetFocus();
    Pump();
    edit->HandleKeyPress(0, QChar(u'К'), {});
    edit->HandleKeyPress(0, QChar(u'и'), {});
    edit->HandleKeyPress(0, QChar(u'в'), {});
    other->SetFocus();
    Pump();
    EXPECT_EQ(edit->MRUList()->Items()->Count(), 1);
    EXPECT_EQ(edit->MRUList()->Items()->Strings(0), QStringLiteral("Кив"));
}

TEST_F(EditLookTest, TurningAShownEditRightToLeftMovesItsButtonsAndText)
{
    edit->EditButton()->SetVisible(true);
    edit->SetText(QStringLiteral("1234"));
    Pump();
    const int bw = edit->ButtonsBox()->Width();
    ASSERT_GT(bw, 0);
    ASSERT_EQ(edit->ButtonsBox()->Left(), edit->ClientWidth() - bw);
    edit->SetBiDiMode(bdRightToLeft);
    Pump();
    EXPECT_EQ(edit->ButtonsBox()->Left(), 0);
    TRect fr;
    edit->Perform(EM_GETRECT, 0, LPARAM(&fr));
    EXPECT_EQ(fr.Left, bw);
    EXPECT_EQ(fr.Right, edit->ClientWidth());
    auto [first, last] = InkSpan(Render(edit));
    EXPECT_GT(first, bw + 100);   // the text at the right, clear of the buttons
    EXPECT_GT(last, edit->ClientWidth() - 12);
    // And back.
    edit->SetBiDiMode(bdLeftToRight);
    Pump();
    EXPECT_EQ(edit->ButtonsBox()->Left(), edit->ClientWidth() - bw);
    edit->Perform(EM_GETRECT, 0, LPARAM(&fr));
    EXPECT_EQ(fr.Left, 0);
}

// Right to left an edit mirrors a text field's alignment and keeps a number's: rebound from
// one field to the other it draws the value where a fresh edit on that field draws it.
TEST_F(EditLookTest, RightToLeftEditReboundToAnotherFieldDrawsItAsAFreshEditDoes)
{
    auto* t = Create<TMemTableEh>(form.get());
    t->FieldDefs()->Add(QStringLiteral("Name"), ftString, 12);
    t->FieldDefs()->Add(QStringLiteral("Qty"), ftInteger);
    t->CreateDataSet();
    t->AppendRecord({Variant(QStringLiteral("Рога")), Variant(3)});
    auto* ds = Create<TDataSource>(form.get());
    ds->SetDataSet(t);
    auto* fresh = PlaceOn<TDBEditEh>(form.get(), 10, 100, 200, 21);
    edit->SetDataSource(ds);
    fresh->SetDataSource(ds);
    // The window is made again on the turn: for the field bound then.
    auto turnedWith = [](TDBEditEh* e, const char* field) {
        e->SetBiDiMode(bdLeftToRight);
        e->SetDataField(QString::fromLatin1(field));
        e->SetBiDiMode(bdRightToLeft);
        Pump();
    };
    for (const auto& [before, after] : {std::pair{"Qty", "Name"}, std::pair{"Name", "Qty"}}) {
        SCOPED_TRACE(after);
        turnedWith(edit, before);
        edit->SetDataField(QString::fromLatin1(after));
        turnedWith(fresh, after);
        const QImage img = Render(edit);
        EXPECT_EQ(img, Render(fresh));
        EXPECT_GT(InkSpan(img).first, edit->ClientWidth() / 2) << "the text and the number at the right";
    }
}

// Right to left the row of buttons is mirrored too: the main button at the row's right end,
// next to the text, the added one left of it.
TEST_F(EditLookTest, RightToLeftEditMirrorsItsRowOfButtons)
{
    edit->EditButton()->SetVisible(true);
    TEditButtonEh* added = edit->EditButtons()->Add();
    added->SetVisible(true);
    added->SetWidth(30);
    Pump();
    TEditButtonsBoxEh* box = edit->ButtonsBox();
    TControl* main = box->BtnCtlLine(0).EditButtonControl;
    TControl* second = box->BtnCtlLine(1).EditButtonControl;
    ASSERT_EQ(main->Left(), 0);
    ASSERT_GT(second->Left(), main->Left());
    edit->SetBiDiMode(bdRightToLeft);
    Pump();
    EXPECT_EQ(box->Left(), 0);
    EXPECT_EQ(main->Left() + main->Width(), box->Width());
    EXPECT_EQ(second->Left(), 0);
    // A click on the right end of the row is the main button's.
    EXPECT_EQ(box->ControlAtPos(TPoint(box->Width() - 2, 3), false, true), main);
    edit->SetBiDiMode(bdLeftToRight);
    Pump();
    EXPECT_EQ(main->Left(), 0);
}

// A label on the text line of its edit: three pixels below the text height for the sunken
// edit, two for the flat one, whose text sits a pixel higher.
TEST_F(EditLookTest, TextBaseLinePositionFollowsTheFlatLook)
{
    TControlLabelEh* label = edit->ControlLabel();
    label->SetVisible(true);
    edit->ControlLabelLocation()->SetPosition(lpLeftTextBaselineEh);
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(edit->Font());
    const int textHeight = measure.Canvas()->TextHeight(QStringLiteral("Wg"));
    for (bool flat : {false, true}) {
        edit->SetFlat(flat);
        edit->SetBounds(120, 40, 200, edit->Height());
        EXPECT_EQ(label->Top() + label->Height(), 40 + textHeight + (flat ? 2 : 3)) << "flat " << flat;
    }
}

TEST_F(EditLookTest, ToolTipShowsTheWholeTextOnlyWhenItDoesNotFit)
{
    edit->SetTooltips(true);
    EXPECT_FALSE(edit->ShowHint());   // the own flag stays off, the platform's goes on
    EXPECT_TRUE(edit->TControl::ShowHint());
    THintInfo info;
    info.HintControl = edit;
    edit->SetText(QStringLiteral("коротко"));
    EXPECT_TRUE(edit->TextFitsCheck());
    EXPECT_NE(edit->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);   // nothing to show
    const QString longText = QString(60, QLatin1Char('W'));
    edit->SetText(longText);
    EXPECT_FALSE(edit->TextFitsCheck());
    EXPECT_EQ(edit->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    EXPECT_EQ(info.HintStr, longText);
    EXPECT_EQ(info.HintWindowClass, &TToolTipsWindow::StaticClassInfo());
    EXPECT_EQ(info.HintPos, edit->ClientToScreen(TPoint(0, edit->Height())));
}

}  // namespace

namespace {

// An edit takes another edit's label and empty-data text as settings of its own; its label
// stays beside it.
TEST_F(EditLookTest, LabelAndEmptyDataTextAreCopiedFromAnotherEdit)
{
    other->ControlLabel()->SetCaption(QStringLiteral("Сумма"));
    other->ControlLabel()->SetVisible(true);
    other->EmptyDataInfo()->SetText(QStringLiteral("нет суммы"));
    other->EmptyDataInfo()->SetAlignment(taCenter);
    edit->SetControlLabel(other->ControlLabel());
    edit->SetEmptyDataInfo(other->EmptyDataInfo());
    Pump();
    EXPECT_EQ(edit->ControlLabel()->Caption(), QStringLiteral("Сумма"));
    EXPECT_TRUE(edit->ControlLabel()->Visible());
    EXPECT_LT(edit->ControlLabel()->Top(), edit->Top());   // above its own edit, not the other
    EXPECT_EQ(edit->EmptyDataInfo()->Text(), QStringLiteral("нет суммы"));
    EXPECT_EQ(edit->EmptyDataInfo()->Alignment(), taCenter);
}

}  // namespace
