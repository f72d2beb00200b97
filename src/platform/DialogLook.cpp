#include "platform/DialogLook.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QSize>
#include <QString>

#include <algorithm>

namespace lumora::platform {

int captionFitWidth(const QString& caption)
{
    // Title bars draw the caption bold and a little larger than the desktop
    // font; leave room for the icon on the left, up to three buttons on the
    // right (not every window manager drops the ones a dialog does not
    // want) and the margins.
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    const QFontMetrics fm(bold);
    const int decorations = 5 * fm.height() + 32;
    return fm.horizontalAdvance(caption) + decorations;
}

void settleDialog(QDialog& dialog, DialogSizing sizing)
{
    Qt::WindowFlags flags = dialog.windowFlags();
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
    flags |= Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    dialog.setWindowFlags(flags);
    if (QLayout* layout = dialog.layout())
        layout->activate();
    // The contents decide the size; the caption sets a floor under the
    // width so that a short dialog never shows its title cut in the middle.
    QSize size = dialog.sizeHint().expandedTo(dialog.minimumSizeHint()).expandedTo(dialog.minimumSize());
    size.setWidth(std::max(size.width(), captionFitWidth(dialog.windowTitle())));
    // Word-wrapped texts take fewer lines at the final width.
    if (const QLayout* layout = dialog.layout(); layout && layout->hasHeightForWidth())
        size.setHeight(std::max(layout->totalHeightForWidth(size.width()), dialog.minimumHeight()));
    if (sizing == DialogSizing::Fixed)
        dialog.setFixedSize(size);
    else
        dialog.setMinimumSize(size);
}

}  // namespace lumora::platform
