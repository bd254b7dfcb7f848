// An image list of one image in a single colour, for cells that show images.
#pragma once

#include "platform/vcl/ImgList.h"

#include <QColor>
#include <QImage>

namespace testsupport {

inline TImageList* MakeSolidImageList(TComponent* Owner, QColor Color, int Size = 16)
{
    auto* images = Create<TImageList>(Owner);
    images->SetWidth(Size);
    images->SetHeight(Size);
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Color);
    images->AddImage(image);
    return images;
}

}  // namespace testsupport
