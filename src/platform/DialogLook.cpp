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
    // Title bars draw the caption bold in the desktop font; leave room for
    // the icon on the left, the close button on the right and a margin.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int decorations = 3 * fm.height() + 24;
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
    QSize size = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
    size.setWidth(std::max(size.width(), captionFitWidth(dialog.windowTitle())));
    if (sizing == DialogSizing::Fixed)
        dialog.setFixedSize(size);
    else
        dialog.setMinimumSize(size);
}

}  // namespace lumora::platform
