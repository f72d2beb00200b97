// LUMORA: the X10 lamp and appliance controller.
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "shared/DataDirectory.h"
#include "shell/gui/EventChildren.h"
#include "shell/gui/MainFrame.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include <filesystem>

namespace {

QPointer<lumora::MainFrame> g_frame;

QWidget* messageOwner() { return g_frame.data(); }

}  // namespace

int main(int argc, char** argv)
{
    // The start-up directory, before anything can change it.
    std::error_code ec;
    const std::filesystem::path startupDirectory = std::filesystem::current_path(ec);
    // The event file's bytes exactly as given: bit 7 of the first byte asks
    // for an automatic download and must not meet any text decoding.
    const char* rawFile = argc > 1 ? argv[1] : nullptr;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LUMORA"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/X10.png")));
    QApplication::setDesktopFileName(QStringLiteral("lumora"));

    lumora::platform::SingleInstance instance(QString::fromLatin1(lumora::szAppName));
    if (instance.claim() == lumora::platform::SingleInstance::Role::HandedOver)
        return 0;

    lumora::platform::installQtMessageBoxes(&messageOwner);

    lumora::ConfigStore config = lumora::ConfigStore::x10Ini();
    lumora::ChildFactories factories;
    lumora::addEventWindows(factories);
    lumora::MainFrame frame(config, factories);
    g_frame = &frame;
    QObject::connect(&instance, &lumora::platform::SingleInstance::activationRequested, &frame, [&frame] {
        if (frame.isMinimized())
            frame.showNormal();
        frame.raise();
        frame.activateWindow();
    });
    frame.showAsPlaced();
    // Let the window appear first, so that start-up's messages centre on it.
    QApplication::processEvents();
    if (!frame.startUp({startupDirectory, rawFile, lumora::defaultDataDirectory()}))
        return 1;
    return app.exec();
}
