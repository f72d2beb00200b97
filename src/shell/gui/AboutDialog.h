// "About LUMORA": the program's name, its version and its icon.
#pragma once

class QWidget;

namespace lumora {

void showAboutDialog(QWidget* parent);

}  // namespace lumora
