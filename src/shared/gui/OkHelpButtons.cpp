#include "shared/gui/OkHelpButtons.h"

#include "platform/HelpViewer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace lumora {

QDialogButtonBox* okHelpButtons(QDialog* dialog, int helpId, int context)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setProperty("controlId", helpId);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(help, &QPushButton::clicked, dialog, [context] { platform::helpViewer().showContext(context); });
    return buttons;
}

}  // namespace lumora
