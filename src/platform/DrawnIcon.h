// Window icons drawn in code: one picture on a 32 x 32 grid, rendered at
// each size a title bar or an icon view asks for.
#pragma once

#include <QIcon>

#include <functional>

class QPainter;

namespace lumora::platform {

// draw paints on the 32 x 32 grid (antialiased, already scaled to the size).
QIcon drawnIcon(const std::function<void(QPainter&)>& draw);

}  // namespace lumora::platform
