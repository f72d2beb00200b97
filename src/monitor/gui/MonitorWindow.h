// The Monitor: the MDI child that lists the power-line traffic one line
// each, keeps the last 100 lines for scrolling and can copy every shown line
// into a log file. It lives for the whole run; a close only minimizes it.
#pragma once

#include "monitor/MonitorModel.h"

#include <QAbstractScrollArea>
#include <QMenuBar>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QMdiSubWindow;
class QMenu;

namespace lumora {

class ConfigStore;
class Cp290Link;

// A log file the user picked, and whether it exists already.
struct ChosenLogFile {
    std::string path;
    bool exists = false;
};
// The program's open dialog for log files: nullopt when cancelled.
using LogFileChooser = std::function<std::optional<ChosenLogFile>(QWidget* owner)>;

class MonitorWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    MonitorWindow(UnitTable& units, UnitStateTable& states, ConfigStore& config, QWidget* parent = nullptr,
                  MonitorClock clock = systemMonitorClock());
    ~MonitorWindow() override;

    MonitorModel& model() { return model_; }
    const MonitorModel& model() const { return model_; }

    // Reads the reports through the link (the port or, in demo mode, the
    // emulated report) and lets the link look at its queue after each one.
    void connectToLink(Cp290Link& link);
    // Replaces the file dialog of "Open &Log" (the shell gives its
    // chooseOpenFile for log files; tests give a scripted one).
    void setLogFileChooser(LogFileChooser chooser) { chooser_ = std::move(chooser); }

    // "MONITOR": "&File" and "&Options"; the frame appends its shared
    // "&Interface", "&Window" and "&Help" popups, or builds its own bar from
    // fileMenu() and optionsMenu(), which stay this window's. Every item
    // carries its command id as QAction data.
    QMenuBar* menuBar() const { return menuBar_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    QAction* action(int commandId) const;

    // Size without a stored placement: thumb width + 76 average characters
    // + 2 borders wide, caption + 11 lines + 2 borders high.
    QSize defaultSize() const;
    // Placement from "MonitorWindow" for the MDI child that holds this
    // window; without a usable one: the default size, minimized.
    void restorePlacement();

public slots:
    // WM_USER, first parameter 0: a CP290 report is waiting.
    void onCp290Report();
    // WM_USER, first parameter 1: one frame of the PLIX driver.
    void onPlixReport(long frame);
    // A note of the program's own (MonitorModel::addNote), shown at once.
    void addNote(const std::string& text);
    // UM_SAVEPLACEMENT: writes "MonitorWindow"; answers 1.
    int savePlacement();
    // The commands of the MONITOR menu (300..307). False for an id that is
    // not this window's; the frame handles those.
    bool handleCommand(int commandId);
    // Sets the five option check marks from the options (on activation).
    void updateOptionChecks();

signals:
    // An item of this window's own menus that the frame handles (new event
    // window, open event file, exit).
    void frameCommand(int commandId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void menuTriggered(QAction* action);
    void openOrCloseLog();
    void trafficShown();
    void readRestOfReport();
    void syncScrollBars();
    void takeFontMetrics();
    QMdiSubWindow* subWindow() const;
    QPoint defaultPosition(const QMdiSubWindow& own) const;
    // The MDI child that holds this window, or the window itself.
    QWidget* placedWidget();
    void noteNormalGeometry();

    ConfigStore& config_;
    MonitorModel model_;
    LogFileChooser chooser_;
    QPointer<QMenuBar> menuBar_;
    QMenu* fileMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    bool syncing_ = false;
    bool repaintAgain_ = false;
    QRect normalGeometry_;
    QObject* watchedParent_ = nullptr;
    QTimer reportRest_;
};

}  // namespace lumora
