#include "installer/gui/InstallWindow.h"

#include "core/Messages.h"
#include "installer/InstallPlan.h"
#include "installer/gui/InstallDialogs.h"
#include "platform/InstallProgramStart.h"
#include "platform/InstallWindowServer.h"
#include "platform/ProgramManager.h"

#include <QPainter>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace lumora::installer {
namespace {

constexpr const char* kCaption = "Install";
constexpr const char* kErrorCaption = "Install ERROR";

QString local(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

bool canRead(const std::string& path)
{
    std::error_code ec;
    return ::access(path.c_str(), R_OK) == 0 && !std::filesystem::is_directory(path, ec) && !ec;
}

}  // namespace

InstallWindow::InstallWindow(InstallOptions options, std::shared_ptr<InstallDialogs> dialogs, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), dialogs_(std::move(dialogs))
{
    setObjectName(QStringLiteral("Install"));
    setWindowTitle(QStringLiteral("LumSetup"));
    setGeometry(250, 100, 355, 100);
    if (!dialogs_)
        dialogs_ = std::make_shared<QtInstallDialogs>(this);
    server_ = platform::listenAsInstallWindow(this);
    timer_ = new QTimer(this);
    timer_->setInterval(options_.timerIntervalMs);
    connect(timer_, &QTimer::timeout, this, &InstallWindow::timerTick);
    // The start message, posted once the window exists.
    QMetaObject::invokeMethod(this, &InstallWindow::start, Qt::QueuedConnection);
}

InstallWindow::~InstallWindow()
{
    cancel_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void InstallWindow::start()
{
    const auto inf = InstallInf::load(std::filesystem::path(options_.sourceDirectory) / "install.inf");
    if (!inf) {
        showMessage("can't find INSTALL.INF", kCaption, MsgIcon::None);
        finish(1);
        return;
    }
    file_ = *inf;
    inf_ = describe(file_);
    installDir_ = inf_.installDirectory;
    if (auto edited = dialogs_->installDirectory(inf_.productName, installDir_))
        installDir_ = *edited;
    if (!inf_.fileGroups.empty()) {
        const auto states = dialogs_->fileGroups(inf_.freeSpace, inf_.fileGroups);
        if (!states) {
            finish(0);
            return;
        }
        // The i-th check box sets the flag of group number i.
        for (std::size_t i = 0; i < states->size() && i < selected_.size(); ++i)
            selected_[i] = (*states)[i];
    }
    copyList_ = buildCopyList(inf_, selected_);
    timer_->start();

    source_ = options_.sourceDirectory;
    if (!inf_.windowsFiles.empty()) {
        // The system folder of this platform's Windows directory is made on
        // first use.
        std::error_code ec;
        std::filesystem::create_directories(options_.systemDirectory, ec);
    }
    for (const auto& dir : directoriesToCreate(installDir_, inf_.directories)) {
        std::error_code ec;
        std::filesystem::create_directory(dir, ec);
    }
    show();
    copyNext();
}

void InstallWindow::copyNext()
{
    if (ended_)
        return;
    if (next_ == copyList_.size()) {
        finishCopying();
        return;
    }
    const FileRecord file = copyList_[next_];
    ++next_;
    description_ = file.description;
    percentage_ = copyPercentage(next_, copyList_.size());
    repaint();

    std::string sourcePath;
    while (true) {
        const std::string dir = sourceDirectoryFor(source_, entryText(inf_.sourceDirs, file.source));
        sourcePath = dir + file.name;
        bool found = canRead(sourcePath);
        if (sourceIsDestination(installDir_, dir)) {
            showMessage("Source and Destination are the same!", kErrorCaption, MsgIcon::None);
            found = false;
        }
        if (found)
            break;
        diskPrompt_ = true;
        const auto edited = dialogs_->newDisk(entryText(inf_.disks, file.disk), source_);
        diskPrompt_ = false;
        source_ = edited.value_or(std::string());
        if (source_.empty()) {
            if (showMessage("abort installation ?", kCaption, MsgIcon::None, MsgButtons::YesNo) == MsgAnswer::Yes) {
                finish(1);
                return;
            }
            // An empty S looks in the root directory, and the prompt shows
            // the empty path next time.
        }
    }

    const std::string targetDir = targetDirectoryFor(file, installDir_, options_.systemDirectory, inf_.directories);
    const std::string targetPath = targetDir + file.name;
    if (equalsFolded(sourcePath, targetPath)) {
        QMetaObject::invokeMethod(this, &InstallWindow::copyNext, Qt::QueuedConnection);
        return;
    }
    if (inf_.trace) {
        showMessage("Debug Mode - Trace Step", kCaption, MsgIcon::None);
        QMetaObject::invokeMethod(this, &InstallWindow::copyNext, Qt::QueuedConnection);
        return;
    }
    // Copying and expanding run beside the window so that it keeps painting
    // and answering during a long expansion.
    const bool packed = file.packed;
    const std::string expandDir = expansionDirectory(targetPath);
    worker_ = QThread::create([this, packed, sourcePath, targetPath, expandDir, file] {
        const DecodeProgress keepGoing = [this](std::uint64_t) { return !cancel_.load(); };
        const PlaceResult r = packed ? expandFile(sourcePath, expandDir, keepGoing)
                                     : copyPlainFile(sourcePath, targetPath, keepGoing);
        QMetaObject::invokeMethod(this, [this, r, file] { placeFinished(r, file); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void InstallWindow::placeFinished(const PlaceResult& result, const FileRecord& file)
{
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    switch (result.status) {
    case PlaceStatus::Done:
        break;
    case PlaceStatus::SourceMissing:
    case PlaceStatus::NotPacked:
    case PlaceStatus::TargetFailed:
        notInstalled_.push_back(file.name);
        break;
    case PlaceStatus::BadStoredName:
        notInstalled_.push_back(file.name);
        showMessage(file.name + ": the stored name \"" + result.storedName +
                        "\" is not a plain file name; the file is not installed",
                    kErrorCaption, MsgIcon::Exclamation);
        break;
    case PlaceStatus::Damaged:
        notInstalled_.push_back(file.name);
        showMessage((result.target.empty() ? file.name : result.target.string()) + ": the expanded file is damaged",
                    kErrorCaption, MsgIcon::Exclamation);
        break;
    case PlaceStatus::ReadError:
    case PlaceStatus::WriteError:
        showMessage(std::string(result.status == PlaceStatus::ReadError ? "Read" : "Write") + " error " +
                        std::to_string(result.errorNumber) + " (" + std::strerror(result.errorNumber) + ")\r" +
                        result.target.string(),
                    kErrorCaption, MsgIcon::Stop);
        finish(1);
        return;
    case PlaceStatus::Cancelled:
        return;
    }
    copyNext();
}

void InstallWindow::finishCopying()
{
    hide();
    // Their macros use the install directory as it now is.
    executions_ = file_.executionEntries(inf_.directories, installDir_);
    const auto items = file_.pmItems(inf_.directories, installDir_);
    if (!items.empty()) {
        platform::ProgramManager manager;
        if (!manager.connect()) {
            showMessage("Cannot establish DDE link to Program Manager.", "Error", MsgIcon::Exclamation);
            showMessage("Program Manager DDE execute failed.", "Error", MsgIcon::Exclamation);
        } else {
            // The shell's answer to the execute is not looked at.
            manager.execute(programManagerCommands(inf_.groupName, items));
        }
    }
    finished_ = true;
}

void InstallWindow::timerTick()
{
    if (diskPrompt_)
        beep();
    if (busy_ || !finished_ || ended_)
        return;
    if (executions_.empty()) {
        busy_ = true;
        beep();
        showMessage("Installation complete", kCaption, MsgIcon::None);
        timer_->stop();
        finish(0);
        return;
    }
    if (waitFor_ > 0 && platform::programRunning(waitFor_))
        return;
    beep();
    busy_ = true;
    waitFor_ = -1;
    const ExecEntry entry = executions_.front();
    executions_.erase(executions_.begin());
    bool run = true;
    if (entry.ask)
        run = showMessage(entry.question.substr(0, 80), kCaption, MsgIcon::None, MsgButtons::YesNo) == MsgAnswer::Yes;
    if (run) {
        const auto started = platform::startProgram(platform::splitCommandLine(entry.commandLine));
        if (entry.wait && started.pid > 0)
            waitFor_ = started.pid;
    }
    busy_ = false;
}

void InstallWindow::finish(int code)
{
    if (ended_)
        return;
    ended_ = true;
    timer_->stop();
    hide();
    emit ended(code);
}

void InstallWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setBackgroundMode(Qt::TransparentMode);
    const int ascent = p.fontMetrics().ascent();
    p.drawText(10, 10 + ascent, QStringLiteral("copying"));
    p.drawText(80, 10 + ascent, local(description_));
    const int right = static_cast<int>(std::lround(percentage_ / 100.0 * 330 + 10));
    p.setBrush(QColor(255, 0, 0));
    p.drawRect(QRect(QPoint(10, 30), QPoint(right - 1, 54)));
    p.drawText(170, 35 + ascent, QString::number(percentage_) + QLatin1Char('%'));
}

}  // namespace lumora::installer
