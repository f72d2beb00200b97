// The Current window and event-file windows inside the real frame, with a
// fake serial port, scripted boxes, a recorded transfer port and a stand-in
// for the event dialog that stores a given event.
#include "events/gui/EventWindow.h"
#include "events/EventFile.h"
#include "monitor/gui/MonitorWindow.h"
#include "core/CommandIds.h"
#include "events/EventRules.h"
#include "events/TransferPort.h"
#include "events/EventBuilder.h"
#include "events/RecordingPort.h"
#include "support/FakeChannel.h"
#include "shell/gui/EventChildren.h"
#include "shell/gui/HouseCodeDialog.h"
#include "shell/gui/MainFrame.h"
#include "platform/FileDialogs.h"
#include "support/Files.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <span>

namespace lumora {
namespace {

using testing::EventBuilder;
using testing::RecordingPort;

std::string g_pick;
void pickAndAccept(QFileDialog& dialog)
{
    dialog.selectFile(QString::fromStdString(g_pick));
    QMetaObject::invokeMethod(&dialog, "accept");
}

class EventWindowsTest : public ::testing::Test {
protected:
    EventWindowsTest() { port.uploadable = false; }  // no upload on a first restore unless a test says so
    void start(const std::string& ini =
                   "[Options]\nFirstTime=1\n[Units]\nA1=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n")
    {
        std::ofstream(dir / "X10.INI") << ini;
        config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
        ChildFactories factories;
        EventWindowsOptions options;
        options.transfers = &port;
        options.runEventDialog = [this](QWidget*, const EventDialogRequest& r) {
            requests.push_back(r);
            EventDialogResult result;
            if (!stored)
                return result;
            (*r.list)[static_cast<std::size_t>(r.slot)] = *stored;
            result.code = 1;
            result.end = EventDialogEnd::Ok;
            result.lastSlot = r.slot;
            result.unsent = unsent;
            return result;
        };
        options.printEventList = [this](EventWindow& w, EventsState&) { printed.push_back(&w); };
        addEventWindows(factories, options);
        auto fake = std::make_unique<testing::FakeChannel>(testing::FakeChannel::AnsweringPort{});
        channel = fake.get();
        frame = std::make_unique<MainFrame>(*config, factories, std::move(fake));
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(frame->startUp({dir.path(), nullptr}));
        settle();
    }
    void TearDown() override
    {
        if (frame)
            frame->hide();
        frame.reset();
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    EventWindow* current() const
    {
        FrameChild* c = frame->child(ChildKind::Current);
        return c ? qobject_cast<EventWindow*>(c->widget()) : nullptr;
    }
    EventWindow* newWindow()
    {
        frame->command(cmd::NewEventWindow);
        settle();
        return qobject_cast<EventWindow*>(frame->activeChild()->widget());
    }
    void activate(EventWindow* w)
    {
        for (FrameChild* c : frame->children())
            if (c->widget() == w) {
                QMdiSubWindow* sub = frame->subWindowOf(c);
                sub->showNormal();
                frame->mdiArea()->setActiveSubWindow(sub);
            }
        settle();
    }
    QMdiSubWindow* subOf(EventWindow* w) const { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    QAction* action(MenuKind kind, int id) const
    {
        std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
            for (QAction* a : m->actions()) {
                if (a->menu()) {
                    if (QAction* f = find(a->menu()))
                        return f;
                } else if (a->data().toInt() == id) {
                    return a;
                }
            }
            return nullptr;
        };
        for (QMenu* p : frame->menuPopups(kind))
            if (QAction* a = find(p))
                return a;
        return nullptr;
    }
    QAction* popupAction(MenuKind kind, const char* title) const
    {
        for (QMenu* p : frame->menuPopups(kind))
            for (QAction* a : p->actions())
                if (a->menu() && a->menu()->title() == QLatin1String(title))
                    return a;
        return nullptr;
    }
    // A1 at 22:00, A2 at 06:00, A3 at 13:00 in slots 0, 1, 2.
    static void threeEvents(EventWindow* w)
    {
        w->data().eventSlots()[0] = EventBuilder().units({1}).at(22, 0);
        w->data().eventSlots()[1] = EventBuilder().units({2}).at(6, 0);
        w->data().eventSlots()[2] = EventBuilder().units({3}).at(13, 0);
        w->refillList(kKeepSelectedEvent);
    }
    std::vector<int> shownSlots(EventWindow* w) const
    {
        std::vector<int> s;
        for (int i = 0; i < w->list()->count(); ++i)
            s.push_back(w->list()->item(i)->data(Qt::UserRole).toInt());
        return s;
    }

    testing::TempDir dir;
    testing::ScriptedMessages messages;
    RecordingPort port;
    std::optional<TimerEvent> stored;
    bool unsent = false;  // the dialog's immediate send did not reach the CP290
    std::vector<EventDialogRequest> requests;
    std::vector<EventWindow*> printed;
    std::unique_ptr<ConfigStore> config;
    testing::FakeChannel* channel = nullptr;
    std::unique_ptr<MainFrame> frame;
};

// The event-file windows open at exit are in default.pla; the next start
// reopens them with their sort order and place, says a gone one in the
// Monitor, and the Units window stays the one to work in.
TEST_F(EventWindowsTest, EventWindowsOpenAtExitAreReopenedAtTheNextStart)
{
    const std::string ini = "[Options]\nFirstTime=1\nData_Directory=" + dir.path().string() + "\n";
    start(ini);
    EventSlots list{};
    list[0] = EventBuilder().at(7, 0).event;
    for (const char* name : {"morning.x10", "gone.x10"})
        ASSERT_TRUE(writeEventFile(dir / name, list, EventFileLayout{}));
    for (const char* name : {"morning.x10", "gone.x10"}) {
        g_pick = (dir / name).string();
        const auto previous = platform::setFileDialogDriver(pickAndAccept);
        frame->command(cmd::OpenEventFile);
        platform::setFileDialogDriver(previous);
        settle();
    }
    EventWindow* morning = nullptr;
    for (FrameChild* c : frame->children())
        if (c->title() == QStringLiteral("morning.x10"))
            morning = qobject_cast<EventWindow*>(c->widget());
    ASSERT_NE(morning, nullptr);
    activate(morning);
    morning->handleCommand(cmd::SortByTime);
    subOf(morning)->setGeometry(40, 30, 500, 260);
    settle();
    ASSERT_TRUE(frame->close());
    frame.reset();
    // The file's own trailer says otherwise now (another program saved it):
    // the workspace's record of the window wins.
    ASSERT_TRUE(writeLayoutTrailer(
        dir / "morning.x10", EventFileLayout{SortMode::ByUnitThenTime, WindowSizeState::Normal, Rect{5, 5, 300, 200}}));
    std::filesystem::remove(dir / "gone.x10");

    start(ini);
    settle();
    std::vector<EventWindow*> reopened;
    for (FrameChild* c : frame->children())
        if (c->childKind() == ChildKind::EventFile)
            reopened.push_back(qobject_cast<EventWindow*>(c->widget()));
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0]->data().file, dir / "morning.x10");
    EXPECT_EQ(reopened[0]->data().sortMode, SortMode::ByTime);
    EXPECT_EQ(subOf(reopened[0])->geometry(), QRect(40, 30, 500, 260));
    EXPECT_EQ(frame->activeChild()->childKind(), ChildKind::Units);
    auto* monitor = qobject_cast<MonitorWindow*>(frame->child(ChildKind::Monitor)->widget());
    ASSERT_NE(monitor, nullptr);
    int gone = 0;
    for (int i = 0; i < monitor->model().ring().count(); ++i)
        gone += monitor->model().ring().line(i).text().find("gone.x10 is gone") != std::string::npos;
    EXPECT_EQ(gone, 1) << "one Monitor line for the gone file";
}

TEST_F(EventWindowsTest, TheCurrentWindowStartsMinimizedAndOnlyMinimizes)
{
    start();
    EventWindow* c = current();
    ASSERT_NE(c, nullptr);
    QMdiSubWindow* sub = subOf(c);
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(sub->windowTitle(), "Current");
    activate(c);
    EXPECT_EQ(sub->windowTitle(), "Current (Calculated event times)");
    EXPECT_EQ(frame->installedMenu(), MenuKind::Event);
    // The system menu's Close, Close and Close All only minimize it.
    sub->close();
    settle();
    ASSERT_EQ(current(), c);
    EXPECT_TRUE(sub->isMinimized());
    EXPECT_EQ(sub->windowTitle(), "Current");
    activate(c);
    frame->command(cmd::Close);
    settle();
    EXPECT_EQ(current(), c);
    EXPECT_TRUE(sub->isMinimized());
    frame->command(cmd::CloseAll);
    settle();
    EXPECT_EQ(current(), c);
}

TEST_F(EventWindowsTest, FirstRestoreUploadsOnceWithACp290AndNotAfterADownload)
{
    port.uploadable = true;
    start();
    activate(current());
    settle();
    EXPECT_EQ(port.uploads, 1);
    // Once a run, also when that upload did not fill the list.
    subOf(current())->showMinimized();
    settle();
    activate(current());
    EXPECT_EQ(port.uploads, 1);

    TearDown();
    port.uploads = 0;
    start();
    eventsStateOf(*frame)->downloadedThisRun = true;
    activate(current());
    EXPECT_EQ(port.uploads, 0);

    TearDown();
    port.uploadable = false;  // the device is lost: nothing is read in its name
    start();
    activate(current());
    EXPECT_EQ(port.uploads, 0);
}

TEST_F(EventWindowsTest, SixteenUnitEventIsSixteenLinesAndDeletesWhole)
{
    start();
    EventWindow* w = newWindow();
    w->data().eventSlots()[3] = EventBuilder().units({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    w->data().eventSlots()[8] = EventBuilder().house('C').units({2});
    w->refillList(kKeepSelectedEvent);
    ASSERT_EQ(w->list()->count(), 17);
    EXPECT_EQ(w->list()->item(0)->text().toStdString().substr(0, 5), "A 1+\t");
    EXPECT_TRUE(w->list()->item(0)->text().contains("Hall Ceiling"));
    w->list()->setCurrentRow(9);
    frame->command(cmd::Del);
    settle();
    EXPECT_EQ(shownSlots(w), std::vector<int>{8});
    EXPECT_TRUE(w->data().changed);
    // Nothing left to delete: Del, Change, Cut, Copy grey with the last one.
    w->list()->setCurrentRow(0);
    frame->command(cmd::Cut);
    settle();
    EXPECT_EQ(w->list()->count(), 0);
    EXPECT_FALSE(action(MenuKind::EventFile, cmd::Del)->isEnabled());
    EXPECT_FALSE(action(MenuKind::EventFile, cmd::Copy)->isEnabled());
}

// The model holds the selected line: the user's choice reaches it at once,
// and after every command the widget shows the model's line.
TEST_F(EventWindowsTest, TheSelectedLineLivesInTheModel)
{
    start();
    EventWindow* w = newWindow();
    threeEvents(w);
    w->list()->setCurrentRow(2);
    EXPECT_EQ(w->model().selectedLine(), 2);
    w->list()->setFocus();
    QTest::keyClick(w->list(), Qt::Key_Up);
    EXPECT_EQ(w->model().selectedLine(), 1);
    EXPECT_EQ(w->model().selectedSlot(), 1);
    for (int id : {cmd::SortByTime, cmd::SortByUnitThenCommand}) {
        frame->command(id);
        settle();
        EXPECT_EQ(w->model().selectedSlot(), 1) << id;
        EXPECT_EQ(w->list()->currentRow(), w->model().selectedLine()) << id;
    }
    w->refresh();
    EXPECT_EQ(w->list()->currentRow(), w->model().selectedLine());
    frame->command(cmd::Del);
    settle();
    EXPECT_EQ(shownSlots(w), (std::vector<int>{0, 2}));
    EXPECT_EQ(w->list()->currentRow(), w->model().selectedLine());
}

TEST_F(EventWindowsTest, CopyAndPasteGoThroughTheSystemClipboard)
{
    start();
    EventWindow* a = newWindow();
    const TimerEvent event = EventBuilder().house('B').units({4}).at(18, 30);
    a->data().eventSlots()[0] = event;
    a->refillList(0);
    frame->command(cmd::Copy);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat("application/x-lumora-event"));
    EXPECT_EQ(mime->data("application/x-lumora-event").size(), 12);

    EventWindow* b = newWindow();
    b->data().eventSlots()[0] = EventBuilder();
    b->refillList(kKeepSelectedEvent);
    frame->command(cmd::Paste);
    settle();
    EXPECT_EQ(b->data().eventSlots()[1], event);
    EXPECT_EQ(b->list()->count(), 2);

    // A full list takes nothing and says so.
    for (auto& slot : b->data().eventSlots())
        slot = EventBuilder();
    b->refillList(kKeepSelectedEvent);
    const EventSlots before = b->data().eventSlots();
    b->data().changed = false;
    frame->command(cmd::Paste);
    settle();
    EXPECT_TRUE(messages.sawText("Sorry, all slots used up"));
    EXPECT_EQ(messages.shown.back().caption, "Paste Event");
    EXPECT_EQ(b->data().eventSlots(), before);
    EXPECT_FALSE(b->data().changed);

    // "&Paste" is offered only while the clipboard holds events.
    QMenu* edit = frame->menuPopups(MenuKind::EventFile).at(1);
    emit edit->aboutToShow();
    EXPECT_TRUE(action(MenuKind::EventFile, cmd::Paste)->isEnabled());
    QGuiApplication::clipboard()->setText("not an event");
    emit edit->aboutToShow();
    EXPECT_FALSE(action(MenuKind::EventFile, cmd::Paste)->isEnabled());
}

TEST_F(EventWindowsTest, PrintHandsTheWindowToThePrintout)
{
    start();
    EventWindow* w = newWindow();
    frame->command(cmd::Print);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], w);
}

TEST_F(EventWindowsTest, SortChangeKeepsTheSelectedEvent)
{
    start();
    EventWindow* w = newWindow();
    threeEvents(w);
    w->list()->setCurrentRow(0);
    frame->command(cmd::SortByTime);
    settle();
    EXPECT_EQ(shownSlots(w), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(w->list()->currentItem()->data(Qt::UserRole).toInt(), 0);
    EXPECT_TRUE(frame->isCheckedIn(MenuKind::EventFile, cmd::SortByTime));
    EXPECT_FALSE(frame->isCheckedIn(MenuKind::EventFile, cmd::SortByUnitThenTime));
    frame->command(cmd::SortByUnitThenCommand);
    settle();
    EXPECT_EQ(w->list()->currentItem()->data(Qt::UserRole).toInt(), 0);
}

// The three sort orders are one choice: exactly one carries the mark and
// the others have no empty check box left from an earlier mark.
TEST_F(EventWindowsTest, TheSortOrdersAreOneChoiceWithOneMark)
{
    start();
    EventWindow* w = newWindow();
    ASSERT_NE(w, nullptr);
    const int sorts[] = {cmd::SortByUnitThenTime, cmd::SortByUnitThenCommand, cmd::SortByTime};
    for (int chosen : {cmd::SortByTime, cmd::SortByUnitThenCommand, cmd::SortByUnitThenTime, cmd::SortByTime}) {
        frame->command(chosen);
        settle();
        QActionGroup* group = action(MenuKind::EventFile, chosen)->actionGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isExclusive());
        int marks = 0;
        for (int id : sorts) {
            QAction* a = action(MenuKind::EventFile, id);
            EXPECT_EQ(a->actionGroup(), group);
            marks += a->isChecked();
            EXPECT_EQ(a->isChecked(), id == chosen) << id;
        }
        EXPECT_EQ(marks, 1);
    }
    // Clicking the marked order again keeps its mark.
    action(MenuKind::EventFile, cmd::SortByTime)->trigger();
    settle();
    EXPECT_TRUE(action(MenuKind::EventFile, cmd::SortByTime)->isChecked());
    EXPECT_EQ(w->data().sortMode, SortMode::ByTime);

    // An item that is no choice loses its check box with its mark.
    activate(current());
    frame->command(cmd::ShowActualTimes);
    settle();
    EXPECT_TRUE(action(MenuKind::Event, cmd::ShowActualTimes)->isChecked());
    EXPECT_FALSE(action(MenuKind::Event, cmd::ShowCalculatedTimes)->isCheckable());
    frame->command(cmd::ShowCalculatedTimes);
    settle();
    EXPECT_FALSE(action(MenuKind::Event, cmd::ShowActualTimes)->isCheckable());
    EXPECT_TRUE(action(MenuKind::Event, cmd::ShowCalculatedTimes)->isChecked());
}

// The Units and Monitor windows mark and grey their own bars: the Units
// window's Del and Change (greyed without units) and the Monitor's stamps
// leave the event menus, and every other bar, as the event windows set them.
TEST_F(EventWindowsTest, TheUnitsAndMonitorWindowsLeaveTheEventMenusAlone)
{
    start("[Options]\nFirstTime=1\n");
    EventWindow* f = newWindow();
    ASSERT_NE(f, nullptr);
    f->data().eventSlots()[0] = EventBuilder();
    f->refillList(kKeepSelectedEvent);
    settle();
    ASSERT_TRUE(action(MenuKind::EventFile, cmd::Del)->isEnabled());
    const bool currentDel = action(MenuKind::Event, cmd::Del)->isEnabled();

    auto activateChild = [&](ChildKind kind) {
        FrameChild* c = frame->child(kind);
        ASSERT_NE(c, nullptr);
        QMdiSubWindow* sub = frame->subWindowOf(c);
        sub->showNormal();
        frame->mdiArea()->setActiveSubWindow(sub);
        settle();
    };
    activateChild(ChildKind::Units);
    EXPECT_EQ(frame->installedMenu(), MenuKind::Module);
    EXPECT_FALSE(action(MenuKind::Module, cmd::Del)->isEnabled());
    EXPECT_FALSE(action(MenuKind::Module, cmd::Change)->isEnabled());
    for (MenuKind kind : {MenuKind::Event, MenuKind::EventFile}) {
        SCOPED_TRACE(menuResourceName(kind));
        EXPECT_EQ(action(kind, cmd::Del)->isEnabled(), kind == MenuKind::EventFile || currentDel);
        EXPECT_EQ(action(kind, cmd::Change)->isEnabled(), kind == MenuKind::EventFile || currentDel);
    }

    // The Monitor's "&Date Stamp" (300) is a dim level of MODULE's "All
    // Lam&ps Dim - Any Housecode" popup: its mark stays in MONITOR.
    activateChild(ChildKind::Monitor);
    for (int turn = 0; turn < 2; ++turn) {
        const bool before = action(MenuKind::Monitor, cmd::DateStamp)->isChecked();
        frame->command(cmd::DateStamp);
        settle();
        EXPECT_NE(action(MenuKind::Monitor, cmd::DateStamp)->isChecked(), before);
        EXPECT_FALSE(frame->isCheckedIn(MenuKind::Module, cmd::DateStamp));
        EXPECT_FALSE(action(MenuKind::Module, cmd::AllLampsDimAny0 + 12)->isCheckable());
    }
}

TEST_F(EventWindowsTest, ImmediateModeGreysTheEventMenuButNotTheFileWindowsMenu)
{
    start();
    activate(current());
    frame->command(cmd::ImmediateMode);
    settle();
    EXPECT_TRUE(frame->isCheckedIn(MenuKind::Event, cmd::ImmediateMode));
    EXPECT_FALSE(action(MenuKind::Event, cmd::Append)->isEnabled());
    EXPECT_FALSE(popupAction(MenuKind::Event, "Global Cond &Set")->isEnabled());
    EXPECT_FALSE(popupAction(MenuKind::Event, "Global Cond St&rip")->isEnabled());
    EXPECT_FALSE(frame->isEnabledIn(MenuKind::Event, cmd::GlobalCondSetPopup));
    EventWindow* f = newWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(frame->installedMenu(), MenuKind::EventFile);
    EXPECT_TRUE(action(MenuKind::EventFile, cmd::Append)->isEnabled());
    EXPECT_TRUE(popupAction(MenuKind::EventFile, "Global Cond &Set")->isEnabled());
    EXPECT_TRUE(popupAction(MenuKind::EventFile, "Global Cond St&rip")->isEnabled());

    // Stored at exit, greyed again from the start of the next run.
    messages.answer(MsgAnswer::Yes);
    frame->close();
    settle();
    EXPECT_EQ(config->readInt("Options", "ImmediateMode", -1), 1);
    EXPECT_EQ(config->readInt("CurrentOptions", "SortMode", -1), 2);
    EXPECT_EQ(config->readInt("CurrentOptions", "ShowMode", -1), 0);
    EXPECT_TRUE(config->readString("Options", "CurrentWindow").has_value());
    frame.reset();
    start(testfiles::readAll(dir / "X10.INI"));
    activate(current());
    EXPECT_FALSE(action(MenuKind::Event, cmd::Append)->isEnabled());
    frame->command(cmd::ImmediateMode);
    EXPECT_TRUE(action(MenuKind::Event, cmd::Append)->isEnabled());
}

// In immediate mode the dialog sends what it stores; an event it could not
// send leaves the Current list different from the CP290, and says so.
TEST_F(EventWindowsTest, AnImmediateAddThatWasNotSentMarksTheCurrentWindowChanged)
{
    start();
    activate(current());
    frame->command(cmd::ImmediateMode);
    settle();
    current()->data().changed = false;
    stored = EventBuilder().house('D').units({7}).at(7, 15);
    frame->command(cmd::Add);
    settle();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].immediate);
    EXPECT_FALSE(current()->data().changed) << "sent: the list still mirrors the CP290";

    unsent = true;
    stored = EventBuilder().house('D').units({8}).at(8, 15);
    frame->command(cmd::Add);
    settle();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(current()->data().changed);
}

TEST_F(EventWindowsTest, AddAndChangeGoThroughTheDialog)
{
    start();
    EventWindow* w = newWindow();
    w->data().eventSlots()[0] = EventBuilder();
    w->refillList(kKeepSelectedEvent);
    stored = EventBuilder().house('D').units({7}).at(7, 15);
    frame->command(cmd::Add);
    settle();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].addMode);
    EXPECT_EQ(requests[0].slot, 1);
    EXPECT_EQ(requests[0].window, EventWindowKind::File);
    ASSERT_EQ(requests[0].units.size(), 1u);
    EXPECT_EQ(w->data().eventSlots()[1], *stored);
    EXPECT_EQ(w->list()->currentItem()->data(Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(w->data().changed);

    // A double click is Change on that line's slot.
    w->list()->setCurrentRow(0);
    const QRect r = w->list()->visualItemRect(w->list()->item(0));
    QTest::mouseClick(w->list()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(w->list()->viewport(), Qt::LeftButton, {}, r.center());
    settle();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].addMode);
    EXPECT_EQ(requests[1].slot, 0);

    // A unit dropped on the window is Add with that unit.
    FrameChild* child = frame->activeChild();
    child->unitDrop(0, {});
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[2].addMode);
    ASSERT_TRUE(requests[2].droppedUnit);
    EXPECT_EQ(requests[2].droppedUnit->house, 0);
    EXPECT_EQ(requests[2].droppedUnit->unit, 1);
}

TEST_F(EventWindowsTest, InactiveEventsAreDrawnGrey)
{
    start();
    EventWindow* w = newWindow();
    w->data().eventSlots()[0] = EventBuilder().units({1});
    w->data().eventSlots()[1] = EventBuilder().units({2}).freeze();
    w->refillList(kKeepSelectedEvent);
    w->list()->setCurrentRow(-1);
    w->list()->clearSelection();
    subOf(w)->resize(700, 200);
    settle();
    const QImage image = w->list()->viewport()->grab().toImage();
    const QColor text = w->list()->palette().color(QPalette::Active, QPalette::Text);
    const QColor grey = w->list()->palette().color(QPalette::Disabled, QPalette::Text);
    ASSERT_NE(text, grey);
    auto lineHas = [&](int row, const QColor& colour) {
        const QRect r = w->list()->visualItemRect(w->list()->item(row));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x < r.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(lineHas(0, text));
    EXPECT_FALSE(lineHas(0, grey));
    EXPECT_TRUE(lineHas(1, grey));
    EXPECT_FALSE(lineHas(1, text));
}

// Where grey text looks like any other text, an inactive line starts with
// "!" instead.
TEST_F(EventWindowsTest, InactiveEventsGetAnExclamationMarkWithoutGrey)
{
    start();
    EventWindow* w = newWindow();
    w->data().eventSlots()[0] = EventBuilder().units({1});
    w->data().eventSlots()[1] = EventBuilder().units({1}).freeze();
    QPalette pal = w->list()->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, pal.color(QPalette::Active, QPalette::Text));
    w->list()->setPalette(pal);
    w->refillList(kKeepSelectedEvent);
    w->list()->setCurrentRow(-1);
    w->list()->clearSelection();
    subOf(w)->resize(700, 200);
    settle();
    ASSERT_EQ(w->list()->item(1)->data(Qt::UserRole + 1).toBool(), false);
    const QImage image = w->list()->viewport()->grab().toImage();
    // Both lines begin "A 1": only the mark tells the first glyphs apart.
    auto start = [&](int row) {
        const QRect r = w->list()->visualItemRect(w->list()->item(row));
        return image.copy(r.left(), r.top(), 10, r.height());
    };
    EXPECT_NE(start(0), start(1));
}

TEST_F(EventWindowsTest, ClosingAsksWithTheShortenedTitleAndARefusalKeepsTheProgram)
{
    start();
    EventWindow* w = newWindow();
    w->data().eventSlots()[0] = EventBuilder();
    w->data().changed = true;
    messages.answer(MsgAnswer::No);
    frame->close();
    settle();
    EXPECT_TRUE(frame->isVisible());
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "Abandon changes?");
    EXPECT_EQ(messages.shown.back().caption, "Untitled:Close");
    EXPECT_NE(frame->child(ChildKind::EventFile), nullptr);

    // Close All asks too and goes on past the refusal; the Current window
    // is only minimized.
    messages.answer(MsgAnswer::No);
    frame->command(cmd::CloseAll);
    settle();
    EXPECT_NE(frame->child(ChildKind::EventFile), nullptr);
    messages.answer(MsgAnswer::Yes);
    frame->command(cmd::CloseAll);
    settle();
    EXPECT_EQ(frame->child(ChildKind::EventFile), nullptr);
    EXPECT_NE(current(), nullptr);
}

TEST_F(EventWindowsTest, SaveAsAsksBeforeReplacingAndTheFileReopensWithItsLayout)
{
    start();
    const auto previous = platform::setFileDialogDriver(pickAndAccept);
    EventWindow* w = newWindow();
    w->data().eventSlots()[4] = EventBuilder().house('E').units({3, 5});
    w->refillList(kKeepSelectedEvent);
    frame->command(cmd::SortByTime);
    w->data().changed = true;
    const auto path = dir / "saved.x10";
    std::ofstream(path) << "old";
    g_pick = path.string();

    messages.answer(MsgAnswer::No);
    frame->command(cmd::SaveAs);
    settle();
    EXPECT_EQ(messages.shown.back().caption, "Save As");
    EXPECT_EQ(std::filesystem::file_size(path), 3u) << "No keeps the old file";
    EXPECT_TRUE(w->data().changed);

    messages.answer(MsgAnswer::Yes);
    frame->command(cmd::SaveAs);
    settle();
    EXPECT_EQ(std::filesystem::file_size(path), 1548u);
    EXPECT_EQ(subOf(w)->windowTitle(), "saved.x10");
    EXPECT_FALSE(w->data().changed);

    subOf(w)->showNormal();
    subOf(w)->setGeometry(30, 40, 500, 220);
    settle();
    messages.answer(MsgAnswer::Yes);
    frame->command(cmd::CloseAll);  // saves the trailer first
    settle();
    EXPECT_EQ(frame->child(ChildKind::EventFile), nullptr);

    frame->command(cmd::OpenEventFile);
    settle();
    FrameChild* opened = frame->child(ChildKind::EventFile);
    ASSERT_NE(opened, nullptr);
    auto* again = qobject_cast<EventWindow*>(opened->widget());
    EXPECT_EQ(again->data().sortMode, SortMode::ByTime);
    EXPECT_EQ(again->data().eventSlots()[4], TimerEvent(EventBuilder().house('E').units({3, 5})));
    EXPECT_EQ(again->list()->count(), 2);
    EXPECT_EQ(subOf(again)->geometry(), QRect(30, 40, 500, 220));
    EXPECT_EQ(subOf(again)->windowTitle(), "saved.x10");
    platform::setFileDialogDriver(previous);
}

TEST_F(EventWindowsTest, OpenAnotherAndAppendThroughTheMenu)
{
    start();
    const auto previous = platform::setFileDialogDriver(pickAndAccept);
    EventSlots file{};
    file[0] = EventBuilder().house('F').units({1});
    file[5] = EventBuilder().house('F').units({2});
    const auto path = dir / "other.x10";
    ASSERT_TRUE(writeEventFile(path, file, EventFileLayout{SortMode::ByTime, WindowSizeState::Normal, {}}));
    g_pick = path.string();

    EventWindow* w = newWindow();
    w->data().eventSlots()[0] = EventBuilder();
    w->refillList(kKeepSelectedEvent);
    w->data().changed = true;
    messages.answer(MsgAnswer::No);
    frame->command(cmd::OpenAnother);
    settle();
    EXPECT_EQ(messages.shown.back().text, "Abandon changes?");
    EXPECT_EQ(messages.shown.back().caption, "Open Another File");
    EXPECT_EQ(w->list()->count(), 1);

    messages.answer(MsgAnswer::Yes);
    frame->command(cmd::OpenAnother);
    settle();
    EXPECT_EQ(w->data().eventSlots(), file);
    EXPECT_EQ(w->data().sortMode, SortMode::ByTime);
    EXPECT_FALSE(w->data().changed);
    EXPECT_EQ(subOf(w)->windowTitle(), "other.x10");

    // Append puts the file's events, in order, into the free slots.
    frame->command(cmd::Append);
    settle();
    EXPECT_EQ(w->list()->count(), 4);
    EXPECT_EQ(w->data().eventSlots()[1], file[0]);
    EXPECT_EQ(w->data().eventSlots()[2], file[5]);
    EXPECT_TRUE(w->data().changed);
    platform::setFileDialogDriver(previous);
}

// The system menu's Close records the layout; the Close command does not.
TEST_F(EventWindowsTest, SystemMenuCloseWritesTheTrailerAndCloseDoesNot)
{
    start();
    const auto previous = platform::setFileDialogDriver(pickAndAccept);
    EventSlots file{};
    file[0] = EventBuilder();
    const auto path = dir / "placed.x10";
    ASSERT_TRUE(writeEventFile(path, file,
                               EventFileLayout{SortMode::ByUnitThenTime, WindowSizeState::Normal, {10, 10, 400, 200}}));
    g_pick = path.string();
    const auto trailer = [&] {
        const std::vector<std::uint8_t> bytes = testfiles::readBytes(path);
        return decodeLayoutTrailer(std::span<const std::uint8_t>(bytes).subspan(kEventBytes));
    };

    frame->command(cmd::OpenEventFile);
    settle();
    EventWindow* w = qobject_cast<EventWindow*>(frame->activeChild()->widget());
    subOf(w)->setGeometry(50, 60, 450, 250);
    settle();
    frame->command(cmd::Close);
    settle();
    ASSERT_EQ(frame->child(ChildKind::EventFile), nullptr);
    EXPECT_EQ(trailer()->normal, (Rect{10, 10, 400, 200}));

    frame->command(cmd::OpenEventFile);
    settle();
    w = qobject_cast<EventWindow*>(frame->activeChild()->widget());
    EXPECT_EQ(subOf(w)->geometry(), QRect(10, 10, 390, 190));
    subOf(w)->setGeometry(50, 60, 450, 250);
    settle();
    subOf(w)->close();
    settle();
    ASSERT_EQ(frame->child(ChildKind::EventFile), nullptr);
    EXPECT_EQ(trailer()->normal, (Rect{50, 60, 500, 310}));
    platform::setFileDialogDriver(previous);
}

// Base HouseCode erases the Current list after its warning, and the
// Current window shows it at once.
TEST_F(EventWindowsTest, BaseHouseCodeEmptiesTheCurrentList)
{
    start();
    EventsState& state = *eventsStateOf(*frame);
    state.currentList[0] = EventBuilder();
    state.currentList[9] = EventBuilder().units({4});
    current()->refillList(kKeepSelectedEvent);
    ASSERT_EQ(current()->list()->count(), 2);
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<HouseCodeDialog*>(QApplication::activeModalWidget())) {
            dialog->chooseHouse(3);
            dialog->okButton()->click();
        }
    });
    messages.answer(MsgAnswer::Ok);
    frame->command(cmd::BaseHouseCode);
    settle();
    EXPECT_TRUE(messages.sawText("Changing the housecode will cause all events to be erased"));
    EXPECT_EQ(state.currentList, EventSlots{});
    EXPECT_EQ(current()->list()->count(), 0);
}

}  // namespace
}  // namespace lumora
