// The list dialogs' tool bars as the user sees them: every button shows its icon of the data
// module's small images beside its whole caption; the signer's record dialog shows its buttons'
// icons of the large images.
#include "DialogsFixture.h"

#include "app/ui/uAddUpdDararedSigner.h"
#include "app/ui/uFilterSettings.h"
#include "app/ui/uZeroExcludeSettings.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/PopupMenus.h"
#include "support/ScreenPictures.h"

#include <QImage>
#include <QWidget>

using namespace dialogtests;

namespace {

// Where the picture lies in the image, pixel for pixel; (-1, -1) when nowhere.
QPoint Find(const QImage& in, const QImage& part)
{
    for (int y = 0; y + part.height() <= in.height(); ++y)
        for (int x = 0; x + part.width() <= in.width(); ++x) {
            bool same = true;
            for (int py = 0; py < part.height() && same; ++py)
                for (int px = 0; px < part.width() && same; ++px)
                    same = (in.pixel(x + px, y + py) & 0xFFFFFF) == (part.pixel(px, py) & 0xFFFFFF);
            if (same)
                return QPoint(x, y);
        }
    return QPoint(-1, -1);
}

class ListToolBars : public ListDialogs {
protected:
    // Each button of the bar with an image: its icon, as the image list draws it on the bar's
    // face, stands in the button, and right of it the caption's ink, as wide as the caption.
    // Picture Index of List as it lies on a face of colour Face.
    static QImage Icon(TCustomImageList* List, int Index, TColor Face)
    {
        TBitmap icon(List->Width(), List->Height());
        icon.Canvas()->Brush()->SetColor(Face);
        icon.Canvas()->FillRect(TRect(0, 0, icon.Width(), icon.Height()));
        List->Draw(icon.Canvas(), 0, 0, Index, true);
        return icon.Image().convertToFormat(QImage::Format_RGB32);
    }
    void ExpectIconsAndCaptions(TCustomForm* Form, TToolBar* Bar)
    {
        ASSERT_EQ(Bar->Images(), dm->ImageList_16);
        // the whole bar fits the window as it opens
        Form->Show();
        TToolButton* last = Bar->Buttons(Bar->ButtonCount() - 1);
        EXPECT_LE(last->Left() + last->Width(), Bar->ClientWidth()) << last->Caption().toStdString();
        const QImage shot = Bar->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb face = testsupport::PixelOf(Bar->Color());
        int shown = 0;
        for (int i = 0; i < Bar->ButtonCount(); ++i) {
            TToolButton* b = Bar->Buttons(i);
            if (b->ImageIndex() < 0)
                continue;
            SCOPED_TRACE(b->Caption().toStdString());
            ++shown;
            const QRect box(b->Left(), b->Top(), b->Width(), b->Height());
            const QImage button = shot.copy(box);
            const QImage icon = Icon(dm->ImageList_16, b->ImageIndex(), Bar->Color());
            const QPoint at = Find(button, icon);
            ASSERT_NE(at, QPoint(-1, -1)) << "no icon on the button";

            // the caption's ink right of the icon
            int left = -1, right = -1;
            for (int y = 0; y < button.height(); ++y)
                for (int x = at.x() + icon.width(); x < button.width(); ++x)
                    if ((button.pixel(x, y) & 0xFFFFFF) != face) {
                        left = left < 0 ? x : std::min(left, x);
                        right = std::max(right, x);
                    }
            ASSERT_GE(left, 0) << "no caption on the button";
            TBitmap measure(1, 1);
            measure.Canvas()->Font()->Assign(b->Font());
            EXPECT_GE(right - left + 1, measure.Canvas()->TextExtent(b->Caption()).cx - 2) << "the caption is cut";
            EXPECT_LT(right, box.width() - 1);
        }
        EXPECT_GE(shown, 3);
    }
};

}  // namespace

TEST_F(ListToolBars, TheButtonsOfBothListDialogsShowTheirIconsBesideTheirCaptions)
{
    // the faces the program draws in
    RegisterFormFonts();
    Start();
    auto signers = CreateUnique<TfrmFilterSettings>(nullptr);
    ExpectIconsAndCaptions(signers.get(), signers->FilterSettingsToolBar);
    auto zeroes = CreateUnique<TfrmZeroExcludeSettings>(nullptr);
    ExpectIconsAndCaptions(zeroes.get(), zeroes->ZeroExcludeToolBar);
    EXPECT_EQ(zeroes->ZeroExcludePM->Images(), dm->ImageList_16);
    EXPECT_EQ(signers->FilterSettingPM->Images(), dm->ImageList_16);
}

TEST_F(ListToolBars, TheSignersRecordDialogShowsTheIconsOfItsButtons)
{
    Start();
    auto record = CreateUnique<TfrmAddUpdDararedSigner>(nullptr);
    record->Show();
    for (auto [button, index] : {std::pair{record->SaveBtn, 9}, std::pair{record->CancelBtn, 6}}) {
        SCOPED_TRACE(button->Caption().toStdString());
        EXPECT_EQ(button->Images(), dm->ImageList_24);
        const QImage face = button->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_NE(Find(face, Icon(dm->ImageList_24, index, button->Color())), QPoint(-1, -1)) << "no icon on the button";
    }
}
