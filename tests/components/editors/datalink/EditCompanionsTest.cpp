// The edit's image, its empty-data hint text and the number-text helpers.
#include "components/editors/DBCtrlsEh.h"
#include "components/memtable/MemTableEh.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/ImgList.h"
#include "support/AppEnvironment.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An edit as far as its image and hint text see it.
class TRecordingEdit : public TCustomControl, public IEmptyDataInfoHostEh {
public:
    using TCustomControl::TCustomControl;
    // Each CM_EDITIMAGECHANGEDEH message the edit receives adds its WParam here. The image test
    // expects every entry to be the address of the TEditImageEh that sent it.
    std::vector<WPARAM> ImageNotices;
    // Alignment the host reports to the hint. The hint follows it only while the hint's own
    // alignment is not stored.
    TAlignment Align = taLeftJustify;
    // The host's emptiness as the hint sees it. The hint can show only while this is true.
    bool Empty = true;
    // Off: the edit keeps its alignment even right to left, as an edit on a right-aligned
    // field does.
    bool MirrorsAlignment = true;
    // Off-screen bitmap that the hint paints on through EmptyDataInfoCanvas. SetUp sizes it to
    // 200×20, the same as GetEditRect, so InkSpan's columns 0..199 are the edit rect's columns.
    std::unique_ptr<TBitmap> Surface = CreateUnique<TBitmap>();

    TWinControl* EmptyDataInfoControl() override { return this; }
    TAlignment EmptyDataInfoAlignment() override { return Align; }
    bool IsEmpty() override { return Empty; }
    // Fixed rect. The paint test's limits (first < 10 near the left, last > 190 near the right)
    // are measured against its 200-pixel width.
    TRect GetEditRect() override { return TRect(0, 0, 200, 20); }
    TPoint EditTextMargins() override { return TPoint(2, 1); }
    TCanvas* EmptyDataInfoCanvas() override { return Surface->Canvas(); }
    bool UseRightToLeftAlignment() const override
    {
        // Reports right-to-left only when MirrorsAlignment is on and the control's BiDi mode asks
        // for it. With it off, a right-to-left edit keeps the hint on the side its alignment
        // names.
        return MirrorsAlignment && TCustomControl::UseRightToLeftAlignment();
    }

protected:
    // Records the notice first and still passes every message on, so the base class handles it as
    // usual.
    void WndProc(TMessage& M) override
    {
        if (M.Msg == CM_EDITIMAGECHANGEDEH)
            ImageNotices.push_back(M.WParam);
        TCustomControl::WndProc(M);
    }
};

class EditCompanionsTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TRecordingEdit* edit = nullptr;

    void SetUp() override
    {
        // The form owns the edit and frees it, so the raw pointer stays valid for the whole test.
        edit = Create<TRecordingEdit>(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 200, 20);
        // The canvas must match GetEditRect, otherwise the painted text could fall outside the
        // scanned area.
        edit->Surface->SetSize(200, 20);
    }

    // Leftmost and rightmost columns holding a non-white pixel.
    std::pair<int, int> InkSpan()
    {
        // Gray values under 230 count as ink, so the white fill (gray 255) is ignored. Any column
        // with at least one dark pixel sets last, and the first such column sets first. With no
        // ink the result is {-1, -1}.
        const QImage img = edit->Surface->ToImage();
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 230) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }
};

// Four notices come from SetImages, SetVisible, the first SetWidth(16) and
// SetUseImageHeight(false). Repeating the same width and changing the image index send none.
TEST_F(EditCompanionsTest, ImageSizeChangesAskTheEditForANewLayout)
{
    TEditImageEh image(edit);
    EXPECT_EQ(image.ImageIndex(), -1);
    EXPECT_TRUE(image.UseImageHeight());
    EXPECT_FALSE(image.Visible());
    EXPECT_EQ(image.Width(), 0);

    auto* images = Create<TCustomImageList>(form.get());
    image.SetImages(images);
    image.SetVisible(true);
    image.SetWidth(16);
    image.SetUseImageHeight(false);
    image.SetWidth(16);      // unchanged: no notice
    image.SetImageIndex(3);  // repaints only
    ASSERT_EQ(edit->ImageNotices.size(), 4u);
    for (WPARAM w : edit->ImageNotices)
        EXPECT_EQ(w, reinterpret_cast<WPARAM>(&image));

    // Assign copies the images, index, visibility and width. UseImageHeight keeps its default true
    // on the copy even though the source has false.
    TEditImageEh copy(edit);
    copy.Assign(&image);
    EXPECT_EQ(copy.Images(), images);
    EXPECT_EQ(copy.ImageIndex(), 3);
    EXPECT_TRUE(copy.Visible());
    EXPECT_EQ(copy.Width(), 16);
    EXPECT_TRUE(copy.UseImageHeight());   // not copied
}

// The hint shows only with non-empty text, an empty host and an unfocused control. Each condition
// is switched off once in turn.
TEST_F(EditCompanionsTest, HintShowsOnlyForAnEmptyUnfocusedEditWithText)
{
    TControlEmptyDataInfoEh info(edit);
    EXPECT_FALSE(info.Showing());   // no text
    info.SetText(QStringLiteral("Введите ИНН"));
    EXPECT_TRUE(info.Showing());
    edit->Empty = false;
    EXPECT_FALSE(info.Showing());
    edit->Empty = true;
    // The form must be shown before SetFocus can actually move the focus to the edit.
    form->Show();
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    EXPECT_FALSE(info.Showing());
}

// The hint font starts silver italic and follows the edit's font (ParentFont). RefreshDefaultFont
// copies the edit's size but keeps the colour. Setting the hint's own size turns ParentFont off,
// so a later refresh is ignored. SetParentFont(true) takes the edit's current size, here 16.
TEST_F(EditCompanionsTest, HintFontFollowsTheEditUntilSetItself)
{
    edit->Font()->SetName(QStringLiteral("DejaVu Sans"));
    edit->Font()->SetSize(12);
    TControlEmptyDataInfoEh info(edit);
    EXPECT_EQ(info.Font()->GetColor(), clSilver);
    EXPECT_TRUE(info.Font()->GetStyle().Contains(fsItalic));
    EXPECT_TRUE(info.ParentFont());
    EXPECT_FALSE(info.IsFontStored());

    edit->Font()->SetSize(14);
    info.RefreshDefaultFont();
    EXPECT_EQ(info.Font()->GetSize(), 14);
    EXPECT_TRUE(info.ParentFont());
    EXPECT_EQ(info.Font()->GetColor(), clSilver);   // size, name and charset only

    info.Font()->SetSize(9);
    EXPECT_FALSE(info.ParentFont());
    edit->Font()->SetSize(16);
    info.RefreshDefaultFont();
    EXPECT_EQ(info.Font()->GetSize(), 9);
    info.SetParentFont(true);
    EXPECT_EQ(info.Font()->GetSize(), 16);
}

// The hint alignment mirrors the host's until SetAlignment stores one. Clearing AlignmentIsStored
// returns it to the host's taRightJustify.
TEST_F(EditCompanionsTest, HintAlignmentFollowsTheEditUntilStoredAndIsPaintedThere)
{
    TControlEmptyDataInfoEh info(edit);
    info.SetText(QStringLiteral("пусто"));
    edit->SetColor(clWhite);   // the hint's background
    edit->Align = taRightJustify;
    EXPECT_EQ(info.Alignment(), taRightJustify);
    EXPECT_FALSE(info.AlignmentIsStored());

    // nearLeft means the ink starts within the first 10 columns, and nearRight means it ends past
    // column 190. Centred text does neither. The mirrors field defaults to true.
    struct Case { TAlignment align; bool rtl; bool nearLeft; bool nearRight; bool mirrors = true; };
    const Case cases[] = {
        {taLeftJustify, false, true, false},
        {taRightJustify, false, false, true},
        {taCenter, false, false, false},
        {taLeftJustify, true, false, true},   // mirrored for right-to-left
        {taLeftJustify, true, true, false, false},   // unless the edit says it does not mirror
        {taRightJustify, true, false, true, false},
    };
    for (const Case& c : cases) {
        info.SetAlignment(c.align);
        edit->MirrorsAlignment = c.mirrors;
        edit->SetBiDiMode(c.rtl ? bdRightToLeft : bdLeftToRight);
        // The surface is refilled white for each case, so text from the previous case is not
        // counted.
        edit->Surface->Canvas()->Brush()->SetColor(clWhite);
        edit->Surface->Canvas()->FillRect(TRect(0, 0, 200, 20));
        info.PaintEmptyDataInfo();
        const auto [first, last] = InkSpan();
        ASSERT_GE(first, 0);
        EXPECT_EQ(first < 10, c.nearLeft) << int(c.align) << c.rtl << c.mirrors;
        EXPECT_EQ(last > 190, c.nearRight) << int(c.align) << c.rtl << c.mirrors;
    }
    EXPECT_TRUE(info.AlignmentIsStored());
    info.SetAlignmentIsStored(false);
    EXPECT_EQ(info.Alignment(), taRightJustify);
}

// With a multi-field link on "A;B", asking field B to focus its control moves the focus from the
// other control to the edit.
TEST_F(EditCompanionsTest, FocusingABoundFieldFocusesTheEdit)
{
    auto* t = Create<TMemTableEh>(form.get());
    t->FieldDefs()->Add(QStringLiteral("A"), ftInteger);
    t->FieldDefs()->Add(QStringLiteral("B"), ftInteger);
    t->CreateDataSet();
    auto* src = Create<TDataSource>(form.get());
    src->SetDataSet(t);
    auto* other = Create<TCustomControl>(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 40, 50, 20);
    TFieldDataLinkEh link;
    link.SetControl(edit);
    link.SetMultiFields(true);
    link.SetDataSource(src);
    link.SetFieldName(QStringLiteral("A;B"));
    form->Show();
    other->SetFocus();
    ASSERT_TRUE(other->Focused());
    t->FieldByName(QStringLiteral("B"))->FocusControl();
    EXPECT_TRUE(edit->Focused());
}

// ---------------------------------------------------------------- number texts

TEST(ValueTextTest, TextToFloatAcceptsOnlyNumberCharacters)
{
    // A lone sign reads as 0 and an exponent is accepted. Spaces, a point as separator, letters
    // and empty text are refused. On refusal v is not checked.
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"12,5", true, 12.5},   {"-", true, 0},     {"+", true, 0},       {"1E3", true, 1000},
        {"1 000", false, 0},    {"12.5", false, 0}, {"", false, 0},       {"abc", false, 0},
        {"-,5", true, -0.5},    {"1e-2", true, 0.01},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(TryTextToFloatEh(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// MaxTextToFloatLengthEh zeros plus one '1' is refused, while one zero fewer converts to 1. This
// shows the length limit is checked rather than the tail being cut off.
TEST(ValueTextTest, TextToFloatRefusesTextLongerThanItConverts)
{
    double v = -1;
    // the last digit is past what the conversion reads: refused, not read as 0
    EXPECT_FALSE(TryTextToFloatEh(QString(MaxTextToFloatLengthEh, u'0') + u'1', v));
    EXPECT_TRUE(TryTextToFloatEh(QString(MaxTextToFloatLengthEh - 1, u'0') + u'1', v));
    EXPECT_DOUBLE_EQ(v, 1);
}

TEST(ValueTextTest, ThousandSeparatorsGroupTheIntegerPart)
{
    // The global settings are saved and restored at the end, so the separators set here do not
    // reach other tests.
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ThousandSeparator = u' ';
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"-1234567.5", "-1 234 567.5"}, {"123", "123"},   {"1234", "1 234"},
        {"+123456", "+123 456"},        {"1234E10", "1 234E10"}, {"", ""}, {"0.12345", "0.12345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertThousandSeparators(QString::fromUtf8(c.in), true), QString::fromUtf8(c.out)) << c.in;
    // With false as the second argument, the text comes back ungrouped.
    EXPECT_EQ(InsertThousandSeparators(QStringLiteral("-1234567.5"), false), QStringLiteral("-1234567.5"));
    // CurrencyDecimals sets the number of zeros after the point in the default format: 3 gives
    // ".000", and the restored settings give two.
    FormatSettings.CurrencyDecimals = 3;
    EXPECT_EQ(DefaultNumberDisplayFormat(), QStringLiteral(",#.000"));
    FormatSettings = saved;
    EXPECT_EQ(DefaultNumberDisplayFormat(), QStringLiteral(",#.00"));
}

// A null and an array both become empty text instead of raising. Plain values convert as usual.
TEST(ValueTextTest, SafeVarToStrNeverRaises)
{
    EXPECT_EQ(SafeVarToStr(Variant::Null()), QString());
    EXPECT_EQ(SafeVarToStr(VarArrayOf({Variant(1)})), QString());
    EXPECT_EQ(SafeVarToStr(Variant(42)), QStringLiteral("42"));
    EXPECT_EQ(SafeVarToStr(Variant(QStringLiteral("текст"))), QStringLiteral("текст"));
}

}  // namespace

namespace {

// The edit's hint text goes with its form: the text, an alignment set on the hint, and a
// font once it is the hint's own or, while it follows the edit's font, keeps a colour, style or
// pitch of its own; an untouched hint writes nothing.
TEST(EmptyDataInfoStreaming, HintTextAlignmentAndOwnFontGoWithTheForm)
{
    // Registration lets ReadComponentRes create a TDBEditEh from its class name in the text.
    RegisterClasses<TDBEditEh>();
    struct Case {
        const char* name;
        std::function<void(TControlEmptyDataInfoEh*)> set;
        bool written;
        bool fontWritten;
    };
    // written means the form text contains "EmptyDataInfo.", and fontWritten means it contains
    // "EmptyDataInfo.Font.".
    const Case cases[] = {
        {"untouched", [](TControlEmptyDataInfoEh*) {}, false, false},
        {"text only", [](TControlEmptyDataInfoEh* i) { i->SetText(QStringLiteral("Введите ИНН")); }, true, false},
        {"own alignment and font",
         [](TControlEmptyDataInfoEh* i) {
             i->SetText(QStringLiteral("Введите ИНН"));
             i->SetAlignment(taCenter);
             i->Font()->SetColor(clRed);
         },
         true, true},
        {"own colour, style and pitch while following the edit's font",
         [](TControlEmptyDataInfoEh* i) {
             // The font is changed first and ParentFont is turned back on afterwards. The colour,
             // style and pitch stay and are still written.
             i->Font()->SetColor(clRed);
             i->Font()->SetStyle(TFontStyles{fsBold});
             i->Font()->SetPitch(fpFixed);
             i->SetParentFont(true);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = CreateUnique<TForm>(nullptr);
        auto* edit = Create<TDBEditEh>(form.get());
        edit->SetName(QStringLiteral("Inn"));
        edit->SetParent(form.get());
        c.set(edit->EmptyDataInfo());
        const QString text = ComponentToText(form.get());
        EXPECT_EQ(text.contains(QStringLiteral("EmptyDataInfo.")), c.written) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("EmptyDataInfo.Font.")), c.fontWritten) << text.toStdString();

        // The text is read into a fresh form, and each hint property is compared with the
        // original.
        auto copyForm = CreateUnique<TForm>(nullptr);
        ReadComponentRes(text.toUtf8(), copyForm.get());
        auto* copy = dynamic_cast<TDBEditEh*>(copyForm->FindComponent(QStringLiteral("Inn")));
        ASSERT_NE(copy, nullptr);
        TControlEmptyDataInfoEh* mine = edit->EmptyDataInfo();
        TControlEmptyDataInfoEh* theirs = copy->EmptyDataInfo();
        EXPECT_EQ(theirs->Text(), mine->Text());
        EXPECT_EQ(theirs->Alignment(), mine->Alignment());
        EXPECT_EQ(theirs->AlignmentIsStored(), mine->AlignmentIsStored());
        EXPECT_EQ(theirs->ParentFont(), mine->ParentFont());
        EXPECT_EQ(theirs->Font()->GetColor(), mine->Font()->GetColor());
        EXPECT_TRUE(theirs->Font()->GetStyle() == mine->Font()->GetStyle());
        EXPECT_EQ(theirs->Font()->GetPitch(), mine->Font()->GetPitch());
    }
}

}  // namespace
