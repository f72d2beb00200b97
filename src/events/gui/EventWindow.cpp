#include "events/gui/EventWindow.h"

#include "core/CommandIds.h"
#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "events/EventMessages.h"
#include "events/EventRules.h"
#include "events/TransferPort.h"
#include "platform/DrawnIcon.h"
#include "platform/Printing.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

namespace lumora {
namespace {

constexpr int kSlotRole = Qt::UserRole;
constexpr int kActiveRole = Qt::UserRole + 1;
constexpr int kDamagedRole = Qt::UserRole + 2;
constexpr const char* kNormalGeometry = "lumoraNormalGeometry";

// A line of the list: its slot and its two states are fields the view
// reads through data(), not a role table grown for every line (three
// stored roles cost more than the line's text).
class EventLineItem : public QListWidgetItem {
public:
    EventLineItem(const QString& text, const EventListLine& line)
        : QListWidgetItem(text), slot_(line.slot), active_(line.active), damaged_(line.damaged)
    {
    }

    QVariant data(int role) const override
    {
        switch (role) {
        case kSlotRole: return slot_;
        case kActiveRole: return active_;
        case kDamagedRole: return damaged_;
        default: return QListWidgetItem::data(role);
        }
    }

private:
    int slot_;
    bool active_;
    bool damaged_;
};

// "EventsIcon": a clock face over a sheet of timer lines.
QIcon drawEventsIcon()
{
    return platform::drawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(40, 40, 48), 1.2));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(3.5, 5.5, 19, 23));
        p.setPen(QPen(QColor(60, 80, 150), 1.6));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(6.5, 10 + 5 * i), QPointF(14.5, 10 + 5 * i));
        p.setPen(QPen(QColor(40, 40, 48), 1.2));
        p.setBrush(QColor(255, 214, 90));
        p.drawEllipse(QPointF(21.5, 12.5), 8.5, 8.5);
        p.setPen(QPen(QColor(40, 40, 48), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(21.5, 12.5), QPointF(21.5, 7));
        p.drawLine(QPointF(21.5, 12.5), QPointF(25.5, 14.5));
    });
}

// Drawn once for every event window of the run (kept to the end, like the
// class icon).
QIcon eventsIcon()
{
    static const QIcon* const icon = new QIcon(drawEventsIcon());
    return *icon;
}

QSize screenSize()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return {1024, 768};
}

}  // namespace

// Draws each line without its key characters, its columns at the tab stops
// of the window's sort mode; inactive events in grey text, or with a "!"
// where grey cannot be told from the text colour; damaged records with "?".
class EventLineDelegate : public QStyledItemDelegate {
public:
    EventLineDelegate(const EventWindowModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& pal = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        QColor text = pal.color(QPalette::Active, QPalette::Text);
        const QColor grey = pal.color(QPalette::Disabled, QPalette::Text);
        QString line = index.data(Qt::DisplayRole).toString();
        EventListLine shown;
        shown.active = index.data(kActiveRole).toBool();
        shown.damaged = index.data(kDamagedRole).toBool();
        line.prepend(QString::fromLatin1(lineMark(shown, grey != text)));
        if (!shown.active && grey != text)
            text = grey;
        painter->save();
        if (selected) {
            painter->fillRect(option.rect, pal.color(QPalette::Active, QPalette::Text));
            text = pal.color(QPalette::Active, QPalette::Base);
        } else {
            painter->fillRect(option.rect, pal.color(QPalette::Active, QPalette::Base));
        }
        painter->setFont(option.font);
        painter->setPen(text);
        const QFontMetrics fm(option.font);
        const auto stops = tabStops(listColumnWidths(model_.data().sortMode), fm.averageCharWidth());
        platform::drawTabbedText(*painter, option.rect.left() + 2, option.rect.top() + fm.ascent(), line, stops);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const QFontMetrics fm(option.font);
        return {eventListWidth(fm.averageCharWidth()), fm.height() + fm.leading()};
    }

private:
    const EventWindowModel& model_;
};

class EventListView : public QListWidget {
public:
    explicit EventListView(QWidget* parent) : QListWidget(parent)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
};

// --- Creation ---------------------------------------------------------------

EventWindow::EventWindow(EventsState& state, EventWindowHooks hooks, std::unique_ptr<EventWindowData> data)
    : state_(state), hooks_(std::move(hooks)), data_(std::move(data))
{
    setObjectName(QStringLiteral("Events"));
    setWindowIcon(eventsIcon());
    model_ = std::make_unique<EventWindowModel>(state_, *data_);
    model_->setTransferPort(hooks_.transfers);
    list_ = new EventListView(this);
    list_->setItemDelegate(new EventLineDelegate(*model_, list_));
    if (hooks_.font != QFont())
        list_->setFont(hooks_.font);
    const QFontMetrics fm(list_->font());
    EventLineContext context;
    context.unitText = hooks_.unitText;
    context.averageCharWidth = fm.averageCharWidth();
    const QFont font = list_->font();
    context.textWidth = [font](std::string_view t) {
        return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(t.data(), static_cast<int>(t.size())));
    };
    model_->setLineContext(std::move(context));

    // The list sits at x 1, y 0 and follows the client size.
    list_->move(1, 0);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { onSelectionChanged(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { handleCommand(cmd::Change); });
    setFocusProxy(list_);
}

EventWindow::~EventWindow()
{
    if (data_->isCurrent() && state_.currentWindow == data_.get()) {
        state_.currentWindow = nullptr;
        state_.refillCurrent = nullptr;
    }
}

EventWindow* EventWindow::createCurrent(EventsState& state, EventWindowHooks hooks,
                                        const std::filesystem::path& dataDirectory)
{
    auto* w = new EventWindow(state, std::move(hooks), std::make_unique<EventWindowData>(state, dataDirectory));
    w->data_->sizeState = WindowSizeState::Minimized;
    state.currentWindow = w->data_.get();
    state.refillCurrent = [w] { w->refillList(kKeepSelectedEvent); };
    w->refillList(kKeepSelectedEvent);
    return w;
}

EventWindow* EventWindow::createUntitled(EventsState& state, EventWindowHooks hooks)
{
    auto* w = new EventWindow(state, std::move(hooks), std::make_unique<EventWindowData>());
    w->refillList(kKeepSelectedEvent);
    return w;
}

EventWindow* EventWindow::createForFile(EventsState& state, EventWindowHooks hooks, const std::filesystem::path& path)
{
    const QSize screen = screenSize();
    const Placement placement = readLayoutTrailer(path, screen.width(), screen.height());
    auto* w = new EventWindow(state, std::move(hooks), std::make_unique<EventWindowData>());
    if (!w->model_->openFile(path)) {
        delete w;
        return nullptr;
    }
    w->trailer_ = placement;
    w->refillList(kKeepSelectedEvent);
    return w;
}

QListWidget* EventWindow::list() const
{
    return list_;
}

QSize EventWindow::sizeHint() const
{
    // The list's width beside a vertical scroll bar, eight lines high, and
    // two average widths to spare.
    const QFontMetrics fm(list_->font());
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return {scroll + eventListWidth(fm.averageCharWidth()) + 2, 2 * fm.averageCharWidth() + 8 * fm.height()};
}

QMdiSubWindow* EventWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

bool EventWindow::minimized() const
{
    QMdiSubWindow* sub = subWindow();
    return sub ? sub->isMinimized() : data_->sizeState == WindowSizeState::Minimized;
}

QString EventWindow::windowTitleNow() const
{
    return QString::fromStdString(model_->title(minimized()));
}

bool EventWindow::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange) {
        if (QMdiSubWindow* sub = subWindow()) {
            connect(sub, &QMdiSubWindow::windowStateChanged, this, &EventWindow::onStateChanged, Qt::UniqueConnection);
            // After the frame has shown the sub-window, or the area's own
            // placement of new windows would win.
            if (!placedOnce_ && trailer_) {
                placedOnce_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { applyTrailerPlacement(); }, Qt::QueuedConnection);
            }
        }
    }
    return QWidget::event(e);
}

void EventWindow::placeAt(const Placement& placement)
{
    trailer_ = placement;
    placedOnce_ = true;
    QMetaObject::invokeMethod(
        this, [this] { applyTrailerPlacement(); }, Qt::QueuedConnection);
}

void EventWindow::applyTrailerPlacement()
{
    QMdiSubWindow* sub = subWindow();
    if (!sub)
        return;
    const Placement& p = *trailer_;
    if (p.hasSize)
        sub->resize(p.width, p.height);
    if (p.hasPosition)
        sub->move(p.left, p.top);
    sub->setProperty(kNormalGeometry, sub->geometry());
    if (p.state == ShowState::Minimized)
        sub->showMinimized();
}

void EventWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    data_->clientWidth = width();
    data_->clientHeight = height();
    list_->setGeometry(1, 0, qMax(0, width() - 1), height());
}

void EventWindow::onStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    if (newState & Qt::WindowMinimized)
        data_->sizeState = WindowSizeState::Minimized;
    else if (newState & Qt::WindowMaximized)
        data_->sizeState = WindowSizeState::Maximized;
    else
        data_->sizeState = WindowSizeState::Normal;
    if (QMdiSubWindow* sub = subWindow())
        sub->setWindowTitle(windowTitleNow());
    // The Current list is uploaded the first time the user opens the
    // window, unless a download already filled it in this run.
    const bool restored = (oldState & Qt::WindowMinimized) && !(newState & (Qt::WindowMinimized | Qt::WindowMaximized));
    if (restored && !uploadOffered_ && data_->isCurrent() && data_->content == ContentState::NotLoaded &&
        !state_.downloadedThisRun && hooks_.transfers && hooks_.transfers->uploadCanRun()) {
        uploadOffered_ = true;  // once a run, even when that upload is cancelled or fails
        QMetaObject::invokeMethod(
            this, [this] { handleCommand(cmd::UploadToPc); }, Qt::QueuedConnection);
    }
}

// --- The list ---------------------------------------------------------------

void EventWindow::refillList(int hint)
{
    model_->refillList(hint);
    showLines();
}

void EventWindow::showLines()
{
    filling_ = true;
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (const EventListLine& line : model_->lines()) {
        list_->addItem(new EventLineItem(QString::fromStdString(stripKeys(line.text)), line));
    }
    list_->setUpdatesEnabled(true);
    list_->setCurrentRow(model_->selectedLine());
    filling_ = false;
    if (QMdiSubWindow* sub = subWindow())
        sub->setWindowTitle(windowTitleNow());
    emit menuStateChanged();
}

// The model holds the selected line; the widget reports the user's choice
// and shows the model's after every refill.
void EventWindow::onSelectionChanged()
{
    if (!filling_)
        model_->setSelectedLine(list_->currentRow());
}

// --- Commands ---------------------------------------------------------------

bool EventWindow::handleCommand(int id)
{
    const bool current = data_->isCurrent();
    switch (id) {
    case cmd::Add: addEvent(std::nullopt); return true;
    case cmd::Change: changeEvent(); return true;
    case cmd::Del:
        if (model_->deleteSelected())
            showLines();
        return true;
    case cmd::Cut: cutOrCopy(true); return true;
    case cmd::Copy: cutOrCopy(false); return true;
    case cmd::Paste: pasteEvents(); return true;
    case cmd::Append:
        if (model_->commandEnabled(id))
            append();
        return true;
    case cmd::Save:
        if (current)
            return false;
        save();
        return true;
    case cmd::SaveAs: saveAs(); return true;
    case cmd::OpenAnother:
        if (current)
            return false;
        openAnother();
        return true;
    case cmd::Print: emit printRequested(); return true;
    case cmd::SortByTime:
    case cmd::SortByUnitThenCommand:
    case cmd::SortByUnitThenTime:
        model_->setSortMode(id);
        showLines();
        return true;
    case cmd::SetConditionals:
        if (hooks_.conditionalsDialog)
            hooks_.conditionalsDialog(this);
        return true;
    case cmd::SetLatLong:
        if (hooks_.latLongDialog)
            hooks_.latLongDialog(this);
        return true;
    case cmd::SetOffsetScale:
        if (hooks_.offsetScaleDialog)
            hooks_.offsetScaleDialog(this);
        return true;
    case cmd::Download:
    case cmd::DownloadNoSunRecalc:
        if (id == cmd::DownloadNoSunRecalc && !current)
            return false;
        if (hooks_.transfers)
            hooks_.transfers->startDownload(*data_, id == cmd::Download);
        return true;
    case cmd::UploadToPc:
    case cmd::UploadNoConditionals:
        if (!current)
            return false;
        if (hooks_.transfers)
            hooks_.transfers->startUpload(id == cmd::UploadNoConditionals);
        return true;
    case cmd::ShowActualTimes:
    case cmd::ShowCalculatedTimes:
        if (!current)
            return false;
        model_->setShowMode(id == cmd::ShowActualTimes);
        showLines();
        return true;
    case cmd::ImmediateMode:
        if (!current)
            return false;
        model_->toggleImmediate();
        emit menuStateChanged();
        return true;
    default: break;
    }
    if (isGlobalConditionCommand(id)) {
        if (model_->commandEnabled(id) && model_->globalCondition(id))
            showLines();
        return true;
    }
    return false;
}

void EventWindow::addEvent(std::optional<UnitAddress> dropped)
{
    if (const auto slot = model_->addCommand())
        runDialog(EditTarget{*slot, true, false}, dropped);
}

void EventWindow::changeEvent()
{
    if (const auto target = model_->changeCommand())
        runDialog(*target, std::nullopt);
}

void EventWindow::runDialog(const EditTarget& target, std::optional<UnitAddress> dropped)
{
    if (!hooks_.runEventDialog)
        return;
    EventDialogRequest request;
    request.list = &data_->eventSlots();
    request.addMode = target.addMode;
    request.slot = target.slot;
    request.window = data_->kind();
    request.immediate = data_->isCurrent() && state_.immediate;
    if (request.immediate && hooks_.transfers)
        request.sender = hooks_.transfers->immediateSender();
    if (hooks_.dialogUnits)
        request.units = hooks_.dialogUnits();
    if (hooks_.currentUnit)
        request.currentUnit = hooks_.currentUnit();
    request.droppedUnit = dropped;
    if (hooks_.baseHouse)
        request.baseHouse = hooks_.baseHouse();
    request.conditionNames = state_.conditions.names;
    request.offsetScale = state_.offsetScale;
    request.sun = state_.sun;
    request.showHelp = hooks_.showHelp;
    const EventDialogResult result = hooks_.runEventDialog(this, request);
    if (result.code == 0)
        return;
    model_->eventStored(result.lastSlot >= 0 ? result.lastSlot : target.slot);
    if (result.unsent)
        data_->changed = true;
    showLines();
}

void EventWindow::unitDrop(int unitIndex)
{
    std::optional<UnitAddress> address;
    if (hooks_.unitAddress)
        address = hooks_.unitAddress(unitIndex);
    addEvent(address);
}

void EventWindow::cutOrCopy(bool cut)
{
    const auto event = model_->copySelected();
    if (!event)
        return;
    putEventsOnClipboard({*event});
    if (cut && model_->deleteSelected())
        showLines();
}

void EventWindow::pasteEvents()
{
    if (model_->paste(clipboardEvents()))
        showLines();
}

// --- Files ------------------------------------------------------------------

void EventWindow::openAnother()
{
    if (!model_->mayAbandonChanges("Open Another File"))
        return;
    if (!hooks_.chooseOpenFile)
        return;
    const std::string path = hooks_.chooseOpenFile(this);
    if (path.empty())
        return;
    if (model_->openAnother(path))
        showLines();
}

void EventWindow::append()
{
    if (!hooks_.chooseOpenFile)
        return;
    const std::string path = hooks_.chooseOpenFile(this);
    if (path.empty())
        return;
    model_->append(path);
    showLines();
}

void EventWindow::save()
{
    if (model_->untitled()) {
        saveAs();
        return;
    }
    // A failed write has said so ("Cannot save event file."); the list
    // stays changed.
    (void)model_->save(layout());
}

void EventWindow::saveAs()
{
    if (!hooks_.chooseSaveFile)
        return;
    bool exists = false;
    const std::string path = hooks_.chooseSaveFile(this, exists);
    if (path.empty())
        return;
    if (exists && !confirmLoss(eventmsg::replaceFileText(std::filesystem::path(path).filename().string()), "Save As"))
        return;
    if (model_->saveAs(path, layout()))
        showLines();
}

EventFileLayout EventWindow::layout() const
{
    EventFileLayout l;
    l.sortMode = data_->sortMode;
    l.sizeState = data_->sizeState;
    if (QMdiSubWindow* sub = subWindow()) {
        QRect r = sub->geometry();
        if (sub->isMinimized() || sub->isMaximized()) {
            const QVariant saved = sub->property(kNormalGeometry);
            if (saved.isValid())
                r = saved.toRect();
        }
        l.normal = Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        l.sizeState = sub->isMinimized()   ? WindowSizeState::Minimized
                      : sub->isMaximized() ? WindowSizeState::Maximized
                                           : WindowSizeState::Normal;
    }
    return l;
}

void EventWindow::savePlacement()
{
    if (!data_->isCurrent()) {
        // A trailer that cannot be written leaves the file as it was.
        (void)writeLayoutTrailer(data_->file, layout());
        return;
    }
    if (!hooks_.config)
        return;
    const EventFileLayout l = layout();
    const ShowState state = l.sizeState == WindowSizeState::Minimized   ? ShowState::Minimized
                            : l.sizeState == WindowSizeState::Maximized ? ShowState::Maximized
                                                                        : ShowState::Normal;
    hooks_.config->noteWrite(
        hooks_.config->writeString(szSec_options, KEY_CurrentWindow, formatPlacement(state, l.normal)));
    writeEventOptions(*hooks_.config, state_);
}

bool EventWindow::queryClose()
{
    return model_->queryClose(minimized());
}

void EventWindow::refresh()
{
    model_->refresh();
    showLines();
}

// --- Clipboard --------------------------------------------------------------

std::optional<std::vector<std::uint8_t>> clipboardEvents()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromLatin1(kEventMimeType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    const QByteArray bytes = data->data(type);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void putEventsOnClipboard(const std::vector<TimerEvent>& events)
{
    const std::vector<std::uint8_t> bytes = encodeClipboardEvents(events);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kEventMimeType),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace lumora
