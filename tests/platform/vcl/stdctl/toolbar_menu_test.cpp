// A tool bar and a main menu as a form resource holds them: the bar lays its controls out in
// a row and groups its check buttons, the menu's items nest, and both survive a round trip.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/rtl/Filer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

// The resource text that every BarFixture test reads. Hidden sits between the grouped Right and
// Last so that a grouped run can be checked across an invisible member. The combo box is a control
// that is not a tool button, with its own width and height, in the same row.
const char* const BarForm = R"(object BarForm: TForm
  Width = 400
  Height = 100
  object Bar: TToolBar
    AutoSize = True
    BorderWidth = 2
    Images = Pictures
    Indent = 4
    object Plain: TToolButton
      ImageIndex = 0
    end
    object Gap: TToolButton
      Style = tbsSeparator
    end
    object Combo: TComboBox
      Width = 60
      Height = 24
    end
    object Bold: TToolButton
      ImageIndex = 1
      Style = tbsCheck
    end
    object Left: TToolButton
      Style = tbsCheck
      Grouped = True
    end
    object Right: TToolButton
      Style = tbsCheck
      Grouped = True
    end
    object Hidden: TToolButton
      Visible = False
    end
    object Last: TToolButton
      Style = tbsCheck
      Grouped = True
    end
  end
  object Pictures: TImageList
  end
end
)";

// SetUp reads a fresh form for each test, so button states and added images never carry over from
// one test to the next; the form has no owner and the unique_ptr frees it.
struct BarFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = CreateUnique<TForm>(nullptr);
    TToolBar* Bar = nullptr;
    void SetUp() override
    {
        // The classes are registered before ReadComponentRes so that the reader can build each
        // object the text names by class.
        RegisterClasses<TToolBar, TToolButton, TComboBox, TImageList>();
        ReadComponentRes(QByteArray(BarForm), Form.get());
        Bar = dynamic_cast<TToolBar*>(Form->FindComponent("Bar"));
        // A fatal failure inside SetUp makes gtest skip the test body, so no test runs with a null
        // Bar.
        ASSERT_NE(Bar, nullptr);
    }
    // Gives null for the combo box, because it is not a TToolButton, and for a missing name;
    // callers dereference the result directly.
    TToolButton* Button(const char* name) { return dynamic_cast<TToolButton*>(Form->FindComponent(name)); }
    // Sends a press and then a release to the bar's widget, not to the control, at the centre of
    // the control. The control's Left and Top are used as widget-local coordinates. The release
    // reports NoButton as the held buttons because none is still down after it.
    void Click(TControl* c)
    {
        QWidget* w = Bar->Widget();
        const QPoint p(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

}  // namespace

// Traced from the resource: Indent 4 plus BorderWidth 2 puts Plain at 6, and 6 + 23 = 29 for the
// separator. The separator is 8 wide, so Combo starts at 37. Combo is 60 wide, so Bold starts at
// 97, then Left at 120 and Right at 143. Hidden takes no room, so Last is at 166 and not 189.
// Every Top is the BorderWidth of 2.
TEST_F(BarFixture, ControlsStandInARowFromTheIndentAndTheBarFitsTheTallest)
{
    struct Case { const char* Name; int Left, Width, Height; };
    const Case cases[] = {
        {"Plain", 6, 23, 22}, {"Gap", 29, 8, 22}, {"Combo", 37, 60, 24},
        {"Bold", 97, 23, 22}, {"Left", 120, 23, 22}, {"Right", 143, 23, 22}, {"Last", 166, 23, 22},
    };
    for (const Case& c : cases) {
        auto* control = dynamic_cast<TControl*>(Form->FindComponent(c.Name));
        ASSERT_NE(control, nullptr) << c.Name;
        EXPECT_EQ(control->Left(), c.Left) << c.Name;
        EXPECT_EQ(control->Top(), 2) << c.Name;
        EXPECT_EQ(control->Width(), c.Width) << c.Name;
        EXPECT_EQ(control->Height(), c.Height) << c.Name;
    }
    // AutoSize makes the bar as high as its tallest control, the 24-pixel combo box, plus
    // BorderWidth above and below: 24 + 4 = 28.
    EXPECT_EQ(Bar->Height(), 24 + 2 * 2);
    EXPECT_EQ(Bar->Top(), 0);
    EXPECT_EQ(Bar->Width(), Form->ClientWidth());
    EXPECT_EQ(Form->ClientWidth(), 400);
    // The count is 7 because it takes every TToolButton, the separator and Hidden included, and
    // leaves out the combo box.
    EXPECT_EQ(Bar->ButtonCount(), 7);
}

TEST_F(BarFixture, CheckButtonsToggleAndGroupedOnesActAsOneGroup)
{
    Form->Show();
    int clicks = 0;
    // The handler counts both toggles of Bold, so each press-and-release pair fires OnClick once
    // and the count reaches 2.
    Button("Bold")->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
    Click(Button("Bold"));
    EXPECT_TRUE(Button("Bold")->Down());
    Click(Button("Bold"));
    EXPECT_FALSE(Button("Bold")->Down());
    EXPECT_EQ(clicks, 2);

    // Left and Right are adjacent Grouped check buttons, so pressing Right must release Left.
    Click(Button("Left"));
    EXPECT_TRUE(Button("Left")->Down());
    Click(Button("Right"));
    EXPECT_TRUE(Button("Right")->Down());
    EXPECT_FALSE(Button("Left")->Down());
    // A hidden button does not break the run; a plain button never stays down.
    Click(Button("Last"));
    EXPECT_TRUE(Button("Last")->Down());
    EXPECT_FALSE(Button("Right")->Down());
    // Plain has the default style, so it does not stay down. Bold is not in the group and was
    // already up, so Bold stays unchanged.
    Click(Button("Plain"));
    EXPECT_FALSE(Button("Plain")->Down());
    EXPECT_FALSE(Button("Bold")->Down());
}

// The images are added after the form is read. Index 0 is red and index 1 is blue, so the centre
// pixel of each button tells which image it drew.
TEST_F(BarFixture, ButtonsShowTheirImageOfTheBarsList)
{
    auto* pictures = dynamic_cast<TImageList*>(Form->FindComponent("Pictures"));
    ASSERT_EQ(Bar->Images(), pictures);
    for (TColor color : {clRed, clBlue}) {
        TBitmap b;
        b.SetSize(16, 16);
        b.Canvas()->Brush()->SetColor(color);
        b.Canvas()->FillRect(TRect(0, 0, 16, 16));
        pictures->Add(&b, nullptr);
    }
    Form->Show();
    // The grab is of the bar's widget, so control coordinates index the shot directly.
    const QImage shot = Bar->Widget()->grab().toImage();
    auto centre = [&](const char* name) {
        TControl* c = Button(name);
        return shot.pixelColor(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
    };
    EXPECT_EQ(centre("Plain"), QColor(Qt::red));
    EXPECT_EQ(centre("Bold"), QColor(Qt::blue));
    // Freeing the list leaves the bar without one.
    delete pictures;
    EXPECT_EQ(Bar->Images(), nullptr);
}

namespace {

// Where a button's red image and its caption's dark ink lie in a picture of its bar.
struct TFace {
    // Image grows to the bounding box of pure red pixels. Ink grows to the bounding box of pixels
    // with every channel below 100. Both start null, and the first |= takes the one-pixel rect as
    // it is.
    QRect Image, Ink;
};
// Scans only the control's own rectangle in bar coordinates. Red is tested first, so image pixels
// never count as ink.
TFace FaceOf(const QImage& shot, TControl* c)
{
    TFace f;
    for (int y = c->Top(); y < c->Top() + c->Height(); ++y)
        for (int x = c->Left(); x < c->Left() + c->Width(); ++x) {
            const QColor p = shot.pixelColor(x, y);
            if (p == QColor(Qt::red))
                f.Image |= QRect(x, y, 1, 1);
            else if (p.red() < 100 && p.green() < 100 && p.blue() < 100)
                f.Ink |= QRect(x, y, 1, 1);
        }
    return f;
}

}  // namespace

// Three passes: captions hidden, captions below the image, and captions beside the image (List).
// Each pass reads a new form, so SetList and SetShowCaptions always start from the resource's
// values.
TEST(ToolBarCaptions, ShownCaptionsStandBelowOrBesideTheImageAndTheButtonsFitBoth)
{
    RegisterClasses<TToolBar, TToolButton, TImageList>();
    const char* text = R"(object CaptionForm: TForm
  Width = 600
  Height = 120
  object Bar: TToolBar
    AutoSize = True
    Images = Pictures
    object WithImage: TToolButton
      Caption = 'Добавить запись'
      ImageIndex = 0
    end
    object TextOnly: TToolButton
      Caption = 'Текст'
    end
  end
  object Pictures: TImageList
  end
end
)";
    struct Case {
        bool ShowCaptions, List;
    };
    for (const Case k : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "ShowCaptions " << k.ShowCaptions << ", List " << k.List);
        auto form = CreateUnique<TForm>(nullptr);
        ReadComponentRes(QByteArray(text), form.get());
        auto* bar = dynamic_cast<TToolBar*>(form->FindComponent("Bar"));
        auto* pictures = dynamic_cast<TImageList*>(form->FindComponent("Pictures"));
        auto* withImage = dynamic_cast<TToolButton*>(form->FindComponent("WithImage"));
        auto* textOnly = dynamic_cast<TToolButton*>(form->FindComponent("TextOnly"));
        ASSERT_TRUE(bar && pictures && withImage && textOnly);
        TBitmap red;
        red.SetSize(16, 16);
        red.Canvas()->Brush()->SetColor(clRed);
        red.Canvas()->FillRect(TRect(0, 0, 16, 16));
        // The image goes into the list before Show, so it is there when the bar first paints.
        pictures->Add(&red, nullptr);
        bar->SetList(k.List);
        bar->SetShowCaptions(k.ShowCaptions);
        form->Show();
        const QImage shot = bar->Widget()->grab().toImage();

        // A 1×1 bitmap gives a canvas carrying the button's font, so the expected caption width is
        // measured in the font the button paints with. The −2 below allows for faint edge pixels
        // that fall outside the ink threshold.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(withImage->Font());
        auto textWidth = [&](TControl* c) { return measure.Canvas()->TextExtent(c->Caption()).cx; };
        const TFace face = FaceOf(shot, withImage);
        // A full 16×16 red box means the caption never overlaps or crops the image.
        EXPECT_EQ(face.Image.size(), QSize(16, 16)) << "the image is not whole";
        if (!k.ShowCaptions) {
            EXPECT_TRUE(face.Ink.isEmpty());
            // With captions hidden the button keeps the 23-pixel width of the BarForm buttons.
            EXPECT_EQ(withImage->Width(), 23);
        } else {
            // the whole caption shows, beside or below the whole image
            EXPECT_GE(face.Ink.width(), textWidth(withImage) - 2);
            if (k.List) {
                // Beside: the image ends left of the ink, and their vertical ranges overlap.
                EXPECT_LT(face.Image.right(), face.Ink.left());
                EXPECT_TRUE(face.Ink.top() < face.Image.bottom() && face.Image.top() < face.Ink.bottom());
            } else {
                // Below: the ink starts under the image's last row.
                EXPECT_LT(face.Image.bottom(), face.Ink.top());
            }
        }
        EXPECT_GE(bar->Height(), withImage->Height());
        // a button without an image shows its caption alone, as high as the others
        const TFace plain = FaceOf(shot, textOnly);
        EXPECT_TRUE(plain.Image.isEmpty());
        EXPECT_FALSE(plain.Ink.isEmpty());
        if (k.ShowCaptions) {
            EXPECT_GE(plain.Ink.width(), textWidth(textOnly) - 2);
        }
        // The text-only button takes the height of the button with an image in every pass.
        EXPECT_EQ(textOnly->Height(), withImage->Height());
    }
}

// Pass 0 reads the text resource. Pass 1 reads the binary that pass 0 wrote, so the same checks
// prove the binary round trip.
TEST(MainMenuStreaming, ItemsNestWithShortCutsHintsAndHandlersAndRoundTrip)
{
    RegisterClasses<TMainMenu, TMenuItem>();
    const char* text = R"(object MenuForm: TForm
  object Menu: TMainMenu
    object FileItem: TMenuItem
      Caption = '&File'
      object OpenItem: TMenuItem
        Caption = '&Open...'
        Hint = 'Open an existing file'
        ShortCut = 16463
      end
      object Line: TMenuItem
        Caption = '-'
      end
      object ExitItem: TMenuItem
        Caption = 'E&xit'
        ShortCut = 32856
      end
    end
    object EditItem: TMenuItem
      Caption = '&Edit'
    end
  end
end
)";
    for (int pass = 0; pass < 2; ++pass) {
        auto form = CreateUnique<TForm>(nullptr);
        // Static, so the bytes written in pass 0 are still there when pass 1 starts.
        static QByteArray written;
        ReadComponentRes(pass == 0 ? QByteArray(text) : written, form.get());
        auto* menu = dynamic_cast<TMainMenu*>(form->FindComponent("Menu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->Items()->Count(), 2);
        TMenuItem* file = menu->Items()->Items(0);
        EXPECT_EQ(file->Name(), "FileItem");
        EXPECT_EQ(menu->Items()->Items(1)->Caption, "&Edit");
        ASSERT_EQ(file->Count(), 3);
        EXPECT_EQ(file->Items(0)->Hint, "Open an existing file");
        // The text's 16463 must equal scCtrl + 'O', and 32856 must equal scAlt + 'X' below.
        EXPECT_EQ(file->Items(0)->ShortCut, scCtrl + 'O');
        EXPECT_EQ(file->Items(1)->Caption, "-");
        EXPECT_EQ(file->Items(2)->ShortCut, scAlt + 'X');
        // Each item's parent component is its enclosing item, and the top items' parent is the
        // menu itself, not the form.
        EXPECT_EQ(file->Items(2)->GetParentComponent(), file);
        EXPECT_EQ(file->GetParentComponent(), menu);
        // Every item is the form's, so the form finds it by name.
        EXPECT_EQ(form->FindComponent("ExitItem"), file->Items(2));
        // Written at the end of each pass. Only pass 0's bytes are read back; pass 1 overwrites
        // them unused.
        written = ComponentToBinary(form.get());
        if (pass == 0) {
            // The text is checked only once. The indentation shows FileItem nested two levels
            // below the form, with its Caption written before its children.
            const QString back = ComponentToText(form.get());
            EXPECT_TRUE(back.contains("    object FileItem: TMenuItem\n      Caption = '&File'\n      object OpenItem"))
                << back.toStdString();
        }
    }
}
