/*
 * Shows the traffic lines held by the model in a scrolling window and gives that window its menus,
 * log file command and stored placement. Incoming reports go to the model; when it has something
 * to show, the scroll bars are set from the model's view and the viewport is repainted. Scrolling
 * by the user takes the opposite way, from the bars into the view. A report that is still
 * incomplete is retried by a timer. Menu commands not handled here are passed on as a signal, and
 * closing only minimizes.
 */
#include "monitor/gui/MonitorWindow.h"

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/MenuResources.h"
#include "core/Settings.h"
#include "monitor/MonitorLinkWiring.h"
#include "platform/DrawnIcon.h"
#include "platform/MenuBuilder.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace lumora {

namespace {

// Items of the "&File" popup that the frame carries out.

constexpr int kHorizontalPage = 8;  // characters per page left or right
// How soon the rest of a report read in part is looked for: a little more
// than one byte time at 600 baud.
constexpr int kReportRestMs = 20;

// Runs modally and gives nothing when the user cancels. Otherwise the path comes with whether the
// file already exists, which the caller passes on to the model when it opens the log.
std::optional<ChosenLogFile> chooseWithQtDialog(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);  // the log need not exist
    dialog.setNameFilter(QStringLiteral("X10 Log Files (*.LOG)"));
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().front();
    return ChosenLogFile{path.toStdString(), QFileInfo::exists(path)};
}

// "MonitorIcon": a small screen with lines of traffic on it, drawn at the
// sizes a title bar or an icon view asks for.
QIcon monitorIcon()
{
    return platform::drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 48), 1.2));
        p.setBrush(QColor(150, 155, 165));
        p.drawRoundedRect(QRectF(2.5, 4.5, 27, 19), 2.5, 2.5);
        p.setBrush(QColor(20, 40, 30));
        p.drawRect(QRectF(5, 7, 22, 14));
        p.setPen(QPen(QColor(70, 230, 110), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Right ends of the three text lines; they all start at x = 8 and lie 4 units apart, at y
        // = 10.5, 14.5 and 18.5.
        const qreal ends[] = {22, 16, 24};
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(8, 10.5 + 4 * i), QPointF(ends[i], 10.5 + 4 * i));
        p.setPen(QPen(QColor(40, 40, 48), 1.2));
        p.setBrush(QColor(95, 100, 110));
        const QPointF foot[] = {{13, 23.5}, {19, 23.5}, {21, 27.5}, {11, 27.5}};
        p.drawPolygon(foot, 4);
    });
}

}  // namespace

// The menus are built before the queued clear can run, since that command waits for the event loop
// and so finds a finished window. Until setFont is called here through takeFontMetrics, the view
// works with its built-in metrics.
MonitorWindow::MonitorWindow(UnitTable& units, UnitStateTable& states, ConfigStore& config, QWidget* parent,
                             MonitorClock clock)
    : QAbstractScrollArea(parent), config_(config), model_(units, states, std::move(clock)),
      chooser_(chooseWithQtDialog)
{
    setObjectName(QStringLiteral("Monitor"));
    setWindowTitle(QStringLiteral("Monitor"));
    setWindowIcon(monitorIcon());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    buildMenus();
    takeFontMetrics();
    reportRest_.setSingleShot(true);
    reportRest_.setInterval(kReportRestMs);
    connect(&reportRest_, &QTimer::timeout, this, &MonitorWindow::readRestOfReport);
    // The first thing the new window does is clear its screen.
    QMetaObject::invokeMethod(
        this, [this] { handleCommand(cmd::ClearScreen); }, Qt::QueuedConnection);
}

MonitorWindow::~MonitorWindow()
{
    model_.closeLog();
    delete menuBar_.data();  // not a child: the frame shows it while this window is active
}

void MonitorWindow::connectToLink(Cp290Link& link)
{
    connectMonitorToLink(model_, link);
}

void MonitorWindow::buildMenus()
{
    // The popups belong to this window, so that they outlive a menu bar the
    // frame replaces (a main window deletes the menu bar it lets go of).
    menuBar_ = new QMenuBar(nullptr);
    // The bar is created without a parent, so it does not go away with this window's children; the
    // destructor deletes it.
    menuBar_->setObjectName(QStringLiteral("MONITOR"));
    // This window's own popups of "MONITOR": File and Options.
    const std::vector<MenuEntry>& monitor = menuResource(MenuKind::Monitor);
    platform::MenuBuildHooks hooks;
    hooks.command = [](QAction* action, const MenuEntry& e) {
        const int id = e.id;
        // Only the five on/off options get a check mark; their state is filled in by
        // updateOptionChecks once both popups exist.
        action->setCheckable(id == cmd::DateStamp || id == cmd::TimeStamp || id == cmd::ShowPlix ||
                             id == cmd::PlixBeep || id == cmd::ShowCp290);
    };
    fileMenu_ = platform::buildMenu(monitor.at(0), this, hooks);
    optionsMenu_ = platform::buildMenu(monitor.at(1), this, hooks);
    menuBar_->addMenu(fileMenu_);
    menuBar_->addMenu(optionsMenu_);

    connect(fileMenu_, &QMenu::triggered, this, &MonitorWindow::menuTriggered);
    connect(optionsMenu_, &QMenu::triggered, this, &MonitorWindow::menuTriggered);
    updateOptionChecks();
}

// Finds an item by the command id stored in its data, looking only at the top level of the two
// popups. Separators are skipped so that their empty data, which reads as 0, cannot match. Callers
// must be ready for null.
QAction* MonitorWindow::action(int commandId) const
{
    for (QMenu* menu : {fileMenu_, optionsMenu_})
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == commandId)
                return a;
    return nullptr;
}

// This window gets the first chance at a command; the signal goes out only for ids that
// handleCommand does not know.
void MonitorWindow::menuTriggered(QAction* a)
{
    const int id = a->data().toInt();
    if (!handleCommand(id))
        emit frameCommand(id);
}

// The result tells whether the id belongs to this window, not whether anything changed: a
// cancelled log dialog still gives true.
bool MonitorWindow::handleCommand(int commandId)
{
    switch (commandId) {
    case cmd::DateStamp:
    case cmd::TimeStamp:
    case cmd::ShowPlix:
    case cmd::ShowCp290:
    case cmd::PlixBeep:
        model_.toggle(commandId);
        updateOptionChecks();
        return true;
    case cmd::ClearScreen:
        model_.clearScreen();
        syncScrollBars();
        viewport()->update();
        return true;
    case cmd::OpenLog: openOrCloseLog(); return true;
    default: return false;
    }
}

// Sets the check marks from the model, which holds the real state. A checkable action flips its
// own mark when clicked, and this brings it back in line with the model.
void MonitorWindow::updateOptionChecks()
{
    for (int id : {cmd::DateStamp, cmd::TimeStamp, cmd::ShowPlix, cmd::ShowCp290, cmd::PlixBeep})
        if (QAction* a = action(id))
            a->setChecked(model_.isChecked(id));
}

// One menu item serves both directions: with a log open it closes it, otherwise it asks for a
// file.
void MonitorWindow::openOrCloseLog()
{
    if (model_.log().isOpen()) {
        model_.closeLog();
    } else {
        const std::optional<ChosenLogFile> chosen = chooser_ ? chooser_(this) : std::nullopt;
        // Leaving here on a cancelled choice keeps the item text and title as they were, which is
        // right because the log state has not changed.
        if (!chosen || chosen->path.empty())
            return;
        model_.openLog(chosen->path, chosen->exists);
    }
    if (QAction* a = action(cmd::OpenLog))
        a->setText(QString::fromStdString(model_.logMenuText()));
    setWindowTitle(QString::fromStdString(model_.windowTitle()));
}

// --- Traffic -----------------------------------------------------------------

void MonitorWindow::onCp290Report()
{
    if (model_.onCp290Report())
        trafficShown();
    // Checked even when a line was shown. Starting a timer that is already running begins its 20
    // ms again, so there is never more than one retry pending.
    if (model_.cp290ReportInProgress())
        reportRest_.start();
}

void MonitorWindow::readRestOfReport()
{
    // The timer is single-shot, so each retry has to arm the next one itself; the chain ends as
    // soon as no report is in progress.
    if (model_.retryCp290Report())
        trafficShown();
    // Until the report is whole, or its bytes have stopped coming.
    if (model_.cp290ReportInProgress())
        reportRest_.start();
}

void MonitorWindow::onPlixReport(long frame)
{
    // The frame is a 32-bit word; the cast keeps its low 32 bits even where long is wider or the
    // value arrives negative.
    if (model_.onPlixReport(static_cast<std::uint32_t>(frame)))
        trafficShown();
}

void MonitorWindow::addNote(const std::string& text)
{
    model_.addNote(text);
    trafficShown();
}

void MonitorWindow::trafficShown()
{
    syncScrollBars();
    viewport()->update();
}

// --- Scrolling and painting --------------------------------------------------

void MonitorWindow::takeFontMetrics()
{
    const QFontMetrics fm(font());
    // The view needs the new line height before resize, because the number of lines that fit is
    // the client height divided by it.
    model_.view().setFont(fm.averageCharWidth(), fm.height() + fm.leading());
    model_.view().resize(viewport()->width(), viewport()->height(), model_.ring().count());
    syncScrollBars();
}

void MonitorWindow::syncScrollBars()
{
    const MonitorView& view = model_.view();
    // Setting a range or value can call scrollContentsBy at once. Without this flag, the vertical
    // change would write the still outdated horizontal bar value back into the view.
    syncing_ = true;
    // The range goes before the value, since a scroll bar clamps its value to the range it has at
    // that moment.
    verticalScrollBar()->setRange(0, view.maxTopLine());
    verticalScrollBar()->setPageStep(std::max(1, view.linesFit()));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setValue(view.topLine());
    horizontalScrollBar()->setRange(0, view.maxHorizontal());
    horizontalScrollBar()->setPageStep(kHorizontalPage);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setValue(view.horizontal());
    syncing_ = false;
}

void MonitorWindow::scrollContentsBy(int, int)
{
    if (syncing_)
        return;
    // The bars' absolute values are used instead of the deltas, and the whole viewport is
    // repainted rather than its pixels shifted.
    model_.view().setTopLine(verticalScrollBar()->value());
    model_.view().setHorizontal(horizontalScrollBar()->value());
    viewport()->update();
}

void MonitorWindow::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A minimized window's tiny client area would upset the line count that fits and the scroll
    // ranges, so the view keeps its last real size.
    const QMdiSubWindow* sub = subWindow();
    if (sub && sub->isMinimized())
        return;
    model_.view().resize(viewport()->width(), viewport()->height(), model_.ring().count());
    syncScrollBars();
}

void MonitorWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetrics fm(font());
    MonitorView& view = model_.view();
    const MonitorRing& ring = model_.ring();
    const QRect update = event->rect();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the row just past
    // it.
    const auto [first, last] = view.linesToPaint(update.top(), update.bottom() + 1, ring.count());
    bool widened = false;
    for (int i = first; i < last; ++i) {
        const QString text = QString::fromStdString(ring.line(i).text());
        // drawText takes the baseline, while lineY gives the top of the line; the ascent is the
        // distance between them.
        painter.drawText(view.lineX(), view.lineY(i) + fm.ascent(), text);
        // Every painted line is measured, and |= keeps an earlier true when a later line is
        // narrower.
        widened |= view.noteLineWidth(fm.horizontalAdvance(text));
    }
    // Queued, so that the scroll bars do not change in the middle of painting. This settles by
    // itself: noteLineWidth has stored the new width plus one character, so the same lines do not
    // report widening again.
    if (widened) {
        // The horizontal range grew; paint once more with the new range.
        QMetaObject::invokeMethod(
            this,
            [this] {
                syncScrollBars();
                viewport()->update();
            },
            Qt::QueuedConnection);
    }
}

void MonitorWindow::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        takeFontMetrics();
}

// --- Life of the window --------------------------------------------------------

void MonitorWindow::closeEvent(QCloseEvent* event)
{
    // The Monitor cannot be closed: it is where the traffic is read.
    event->ignore();
    // Inside an MDI area the frame around this widget must be minimized, not the widget itself.
    if (QMdiSubWindow* sub = subWindow())
        sub->showMinimized();
    else
        showMinimized();
}

// Null when there is no parent or the parent is not an MDI sub-window; the window then stands on
// its own.
QMdiSubWindow* MonitorWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QWidget* MonitorWindow::placedWidget()
{
    if (QMdiSubWindow* sub = subWindow())
        return sub;
    return this;
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Moving the frame changes the sub-window's geometry, not this widget's position within it, so
    // the parent is watched. The event is only observed and still takes its usual course.
    if (watched == watchedParent_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        noteNormalGeometry();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MonitorWindow::noteNormalGeometry()
{
    QWidget* w = placedWidget();
    // Skipping the minimized and maximized states keeps the last normal rectangle for
    // savePlacement.
    if (!w->isMinimized() && !w->isMaximized())
        normalGeometry_ = w->geometry();
}

QSize MonitorWindow::defaultSize() const
{
    const MonitorView& view = model_.view();
    const int thumb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Room for 76 average characters beside the vertical bar and 11 lines under the caption; with
    // 8 by 16 pixel characters that is 608 by 176 before the extras.
    return {thumb + 76 * view.averageCharWidth() + 2 * border, caption + 11 * view.lineHeight() + 2 * border};
}

// Without a stored place the window opens under the windows already shown
// at the left edge, so that restoring it leaves the Units window in view.
QPoint MonitorWindow::defaultPosition(const QMdiSubWindow& own) const
{
    int below = 0;
    if (const QMdiArea* area = own.mdiArea())
        for (const QMdiSubWindow* other : area->subWindowList(QMdiArea::CreationOrder))
            if (other != &own && !other->isMinimized() && !other->isMaximized() && other->isVisibleTo(area))
                below = std::max(below, other->geometry().bottom() + 1);
    return {0, below};
}

void MonitorWindow::restorePlacement()
{
    QWidget* w = placedWidget();
    // Installed once per parent and before the moves below, so call this after the window has been
    // put into its sub-window.
    if (watchedParent_ != w && w != this) {
        w->installEventFilter(this);
        watchedParent_ = w;
    }
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        screen = s->size();
    const Placement p =
        readPlacement(config_.readString(szSec_options, KEY_MonitorWindow), screen.width(), screen.height(), false);
    // The normal rectangle is set first; minimizing keeps it for the restore.
    if (w->isMinimized() || w->isMaximized())
        w->showNormal();
    if (p.hasSize)
        w->resize(p.width, p.height);
    else
        w->resize(defaultSize());
    if (p.hasPosition)
        w->move(p.left, p.top);
    else if (QMdiSubWindow* sub = subWindow())
        sub->move(defaultPosition(*sub));
    // Recorded before the window may be minimized, so that a save without any later move still has
    // the normal rectangle.
    normalGeometry_ = w->geometry();
    // With no stored size, as on a first start, the window comes up minimized but keeps its
    // default rectangle for restoring.
    if (!p.hasSize || p.state == ShowState::Minimized)
        w->showMinimized();
    else
        w->show();
}

int MonitorWindow::savePlacement()
{
    QWidget* w = placedWidget();
    // Catches a window whose placement was never noted; if it is minimized or maximized now, the
    // rectangle stays null and the current geometry is used below.
    if (normalGeometry_.isNull())
        noteNormalGeometry();
    const ShowState state = w->isMinimized()   ? ShowState::Minimized
                            : w->isMaximized() ? ShowState::Maximized
                                               : ShowState::Normal;
    const QRect r = normalGeometry_.isNull() ? w->geometry() : normalGeometry_;
    // Right and bottom are stored one past the last pixel: left 10 and width 100 give 110, where
    // QRect::right() would give 109.
    const Rect normal{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    config_.noteWrite(config_.writeString(szSec_options, KEY_MonitorWindow, formatPlacement(state, normal)));
    return 1;
}

}  // namespace lumora
