// install: the generic file installer. Run it in the directory that holds
// "install.inf" (the first distribution disk).
#include "core/ConfigStore.h"
#include "installer/gui/InstallWindow.h"
#include "platform/MessageBox.h"
#include "platform/Style3D.h"

#include <QApplication>
#include <QDir>

namespace {
lumora::installer::InstallWindow* g_window = nullptr;
QWidget* owner()
{
    return g_window;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumora::platform::applyControls3D(true);  // the same raised look as LUMORA's dialogs
    lumora::platform::installQtMessageBoxes(&owner);
    lumora::installer::InstallOptions options;
    options.sourceDirectory = QDir::currentPath().toLocal8Bit().toStdString();
    options.systemDirectory = lumora::windowsSystemDirectory().string();
    lumora::installer::InstallWindow window(options);
    g_window = &window;
    int code = 0;
    QObject::connect(&window, &lumora::installer::InstallWindow::ended, &app, [&](int c) {
        code = c;
        app.quit();
    });
    app.exec();
    g_window = nullptr;
    return code;
}
