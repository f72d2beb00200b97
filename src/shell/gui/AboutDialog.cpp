/*
 * Builds a small modal box on the stack and blocks in exec() until the user closes it. The labels
 * and buttons are created without a parent; adding them to the grid, which belongs to the dialog,
 * makes them its children, so they are freed with it.
 */
#include "shell/gui/AboutDialog.h"

#include "platform/DialogLook.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace lumora {

void showAboutDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("About LUMORA"));
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon100"));
    icon->setPixmap(QIcon(QStringLiteral(":/icons/X10.png")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* name = new QLabel(QStringLiteral("<b>LUMORA</b>"));
    auto* version = new QLabel(QStringLiteral("Version 1.0 - X10 lamp and appliance control"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    auto* grid = new QGridLayout(&dialog);
    // The icon spans both text rows; the button box below spans both columns.
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(name, 0, 1);
    grid->addWidget(version, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setHorizontalSpacing(16);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    platform::settleDialog(dialog);
    dialog.exec();
}

}  // namespace lumora
