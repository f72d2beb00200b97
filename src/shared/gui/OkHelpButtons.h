// The "OK" and "&Help" row of LUMCONF's set-up dialogs.
#pragma once

#include <QDialogButtonBox>

class QDialog;

namespace lumora {

// OK accepts the dialog; Help (carrying helpId as its "controlId") opens
// help context `context`. The row belongs to the dialog.
QDialogButtonBox* okHelpButtons(QDialog* dialog, int helpId, int context);

}  // namespace lumora
