// What a data grid column refers to outside itself goes with the component it names.
#include "support/DBGridFixtures.h"

#include "platform/vcl/ImgList.h"

using namespace testsupport;

class GridColumnImages : public DBGridOverMemTable {};

// A column's image list may live on another form, which can go first.
TEST_F(GridColumnImages, AColumnLetsGoOfAFreedImageList)
{
    auto other = CreateUnique<TForm>(nullptr);
    auto* images = Create<TImageList>(other.get());
    TColumnEh* sum = grid->FindFieldColumn(QStringLiteral("Sum"));
    ASSERT_NE(sum, nullptr);
    sum->SetImageList(images);
    other.reset();
    EXPECT_EQ(sum->ImageList(), nullptr);
    grid->Repaint();
}
