// The pictures of the 21 built-in icon types, drawn at 32 x 32: the on
// picture shows the device working, the off picture the same device idle.
#pragma once

#include "units/IconTypes.h"

#include <QImage>

namespace lumora {

// Icon resource 150 + 2k (on) or 151 + 2k (off) for k = 0..20; a null
// image for any other id.
QImage builtinIconImage(int resourceId);

QImage pictureToImage(const IconPicture& picture);
IconRef imageToPicture(const QImage& image);

// The drag cursor "MODULE_CUR": a unit picture under an arrow.
QImage moduleCursorImage();

}  // namespace lumora
