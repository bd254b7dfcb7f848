// The faces the forms name, registered as the program does at start-up. A process of its own,
// so the other suites keep their fixed face.
#include "platform/vcl/VclTestSupport.h"

#include "platform/vcl/Graphics.h"

#include <QFontDatabase>

using namespace vcltest;

namespace {

// Text drawn in the face Name at the forms' 11 pixels, cut to its ink.
QImage Ink(const QString& Name, const QString& Text)
{
    TBitmap bmp(60, 24);
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, 60, 24));
    c->Font()->SetName(Name);
    c->Font()->SetHeight(-11);
    c->Font()->SetColor(clBlack);
    c->TextOut(2, 2, Text);
    const QImage img = bmp.Image().convertToFormat(QImage::Format_RGB32);
    return img.copy(InkBox(img));
}

}  // namespace

TEST(FormFonts, TheNumeroSignIsTheRealSignInTheFormFace)
{
    RegisterFormFonts();
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) << "the set-up installs fonts-wine";
    const QString fixed = QStringLiteral("DejaVu Sans");
    // The form face draws its own letters...
    EXPECT_TRUE(Ink(QStringLiteral("Tahoma"), QStringLiteral("Номер")) != Ink(fixed, QStringLiteral("Номер")));
    // ...but its own numero sign is an N with a tick, so the fixed face's sign stands in.
    const QImage sign = Ink(QStringLiteral("Tahoma"), QStringLiteral("№"));
    EXPECT_TRUE(sign == Ink(fixed, QStringLiteral("№")));
    EXPECT_GE(sign.width(), 9);   // the N and the o beside it, not an N alone
}
