// LUMWAKE: run at log-in; offers the automatic download when its interval
// has passed, and starts LUMORA for it.
#include "autostart/WakeCheck.h"
#include "platform/InstallProgramStart.h"
#include "platform/MessageBox.h"
#include "shared/ProgramNames.h"

#include <QApplication>
#include <QIcon>

#include <memory>
#include <string>

int main(int argc, char** argv)
{
    // The program's name as raw bytes, before Qt sees the arguments.
    const bool hasProgram = argc > 1;
    const std::string program = hasProgram ? argv[1] : "";

    const lumora::ConfigStore config = lumora::ConfigStore::x10Ini();
    lumora::WakeEnvironment environment;
    environment.dayOfYear = lumora::todayDayOfYear();
    const char* raw = hasProgram ? program.c_str() : nullptr;

    // Most log-ins have nothing due: then no window system is needed.
    std::unique_ptr<QApplication> app;
    if (lumora::wakeWillAsk(raw, config, environment.dayOfYear)) {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("LUMWAKE"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/X10.png")));
        lumora::platform::installQtMessageBoxes();
    }
    environment.ownExecutable = lumora::ownExecutable();
    environment.start = [](const std::vector<std::string>& args) -> std::optional<int> {
        const auto started = lumora::platform::startProgram(args);
        if (started.pid < 0)
            return lumora::platform::startErrorCode(started.error);
        return std::nullopt;
    };
    lumora::runWake(raw, config, environment);
    return 0;
}
