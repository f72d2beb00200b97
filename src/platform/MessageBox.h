// Shows the boxes of showMessage() as Qt message boxes. Nothing else in the
// program calls QMessageBox.
#pragma once

class QWidget;

namespace lumora::platform {

// Installs the Qt handlers for showMessage() and beep(). Boxes are parented
// to whatever ownerProvider returns at the time (the main window, usually).
void installQtMessageBoxes(QWidget* (*ownerProvider)() = nullptr);

}  // namespace lumora::platform
