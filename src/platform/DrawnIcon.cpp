/*
 * Runs one drawing callback once per icon size and collects the resulting pixmaps in a single
 * QIcon.
 */
#include "platform/DrawnIcon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace lumora::platform {

QIcon drawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        // At size 48 the factor is 1.5, so grid point 32 falls on the edge.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace lumora::platform
