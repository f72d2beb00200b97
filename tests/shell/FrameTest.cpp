#include "shell/FrameFixture.h"

#include <QTest>

#include <filesystem>

#include "platform/InputLock.h"
#include "plix/ParallelPort.h"
#include "shell/gui/PlixWiring.h"
#include "core/CommandIds.h"

#include <QAction>
#include <QScreen>
#include <QTimer>

namespace lumora::testing {
namespace {

// Every command id of the menus as built, walked like the resource.
void collectIds(const QMenu* menu, std::vector<int>& ids)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collectIds(a->menu(), ids);
        else if (!a->isSeparator() && !a->property("windowList").toBool())
            ids.push_back(a->data().toInt());
    }
}

constexpr const char* kDevices = "[Devices]\nCOM1=/fake/ok1\nCOM2=/fake/ok2\nCOM3=/nowhere\n";

TEST_F(FrameFixture, EachWindowKindInstallsItsOwnMenuBar)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    frame->command(cmd::NewEventWindow);
    ASSERT_EQ(eventWindows.size(), 1u);
    struct Case {
        FrameChild* child;
        MenuKind kind;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {frame->child(ChildKind::Units),
         MenuKind::Module,
         {"&File", "&Edit", "&Direct", "&AllUnits", "&Interface", "&Window", "&Help"}},
        {frame->child(ChildKind::Monitor), MenuKind::Monitor, {"&File", "&Options", "&Interface", "&Window", "&Help"}},
        {current, MenuKind::Event, {"&File", "&Edit", "&Options", "&Interface", "&Window", "&Help"}},
        {eventWindows[0], MenuKind::EventFile, {"&File", "&Edit", "&Options", "&Interface", "&Window", "&Help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(menuResourceName(c.kind));
        activate(c.child);
        EXPECT_EQ(frame->installedMenu(), c.kind);
        EXPECT_EQ(barTitles(), c.titles);
        std::vector<int> ids;
        for (QMenu* popup : frame->menuPopups(c.kind))
            collectIds(popup, ids);
        EXPECT_EQ(ids, commandIds(menuResource(c.kind)));
    }
    // Closing the event-file window hands the menu to the next active child.
    activate(eventWindows[0]);
    frame->command(cmd::Close);
    settle();
    ASSERT_NE(frame->activeChild(), nullptr);
    EXPECT_EQ(frame->installedMenu(), menuKindFor(frame->activeChild()->childKind()));
}

TEST_F(FrameFixture, WithoutAnyChildTheMainWindowShowsX10Menu)
{
    ConfigStore config = ConfigStore::x10Ini();
    MainFrame bare(config, ChildFactories{}, std::make_unique<FakeChannel>(FakeChannel::AnsweringPort{}));
    frame.reset();
    EXPECT_EQ(bare.installedMenu(), MenuKind::Frame);
    std::vector<std::string> titles;
    for (QAction* a : bare.menuBar()->actions())
        titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Interface", "&Window", "&Help"}));
    std::vector<int> ids;
    for (QMenu* popup : bare.menuPopups(MenuKind::Frame))
        collectIds(popup, ids);
    EXPECT_EQ(ids, commandIds(menuResource(MenuKind::Frame)));
}

TEST_F(FrameFixture, OtherIdsGoToTheActiveChild)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    frame->command(cmd::NewEventWindow);
    activate(eventWindows[0]);
    frame->command(cmd::Download);
    frame->command(cmd::Add);
    EXPECT_EQ(eventWindows[0]->commands, (std::vector<int>{cmd::Download, cmd::Add}));
}

TEST_F(FrameFixture, PortCheckMarksStayExactlyOneOfComAndDemo)
{
    writeIni(std::string("[Interface]\nPort=COM1:\n[Options]\nFirstTime=1\n") + kDevices);
    start();
    EXPECT_EQ(checkedPortItems(), std::vector<int>{cmd::Com1});
    struct Step {
        int id;
        int checked;
    };
    for (const Step s : {Step{cmd::Com1 + 1, cmd::Com1 + 1}, Step{cmd::Com1 + 2, cmd::Demo}, Step{cmd::Com1, cmd::Com1},
                         Step{cmd::Demo, cmd::Demo}, Step{cmd::Com1 + 1, cmd::Com1 + 1}}) {
        SCOPED_TRACE(s.id);
        frame->command(s.id);
        settle();
        ASSERT_TRUE(frame->link().idle());
        EXPECT_EQ(checkedPortItems(), std::vector<int>{s.checked});
        // The mark shows in every menu bar at once.
        for (MenuKind kind : kWindowMenuKinds)
            for (QMenu* popup : frame->menuPopups(kind))
                for (QAction* a : popup->actions())
                    if (a->data().toInt() >= cmd::Com1 && a->data().toInt() <= cmd::Demo && !a->menu()) {
                        EXPECT_EQ(a->isChecked(), a->data().toInt() == s.checked) << a->data().toInt();
                    }
    }
}

TEST_F(FrameFixture, ACommandLineFileThatCannotBeExaminedIsSaidAndDropped)
{
    writeIni("[Options]\nFirstTime=1\n");
    const std::string tooLong = (dir / std::string(300, 'n')).string() + ".x10";
    start(false, tooLong.c_str());
    ASSERT_EQ(messages.shown.size(), 2u);  // the demo-mode message, then this one
    EXPECT_EQ(messages.shown[1].text, "Cannot open file for reading\r\r" + tooLong + ": File name too long.");
    EXPECT_EQ(messages.shown[1].caption, "Open Initial File");
    EXPECT_TRUE(eventWindows.empty());
}

// An X10.INI that cannot be read (here a folder of that name, which stops
// root too) is said once at start-up; the writes that then fail, up to the
// placements at exit, bring up no further box.
TEST_F(FrameFixture, AnUnreadableConfigurationIsSaidOnceAtStartUp)
{
    std::filesystem::create_directory(dir / "X10.INI");
    start();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text.rfind("Cannot read " + (dir / "X10.INI").string() + ": ", 0), 0u)
        << messages.shown[0].text;
    EXPECT_EQ(messages.shown[0].caption, "Initialization");
    const std::size_t atStart = messages.shown.size();
    frame->command(201);  // E&xit
    settle();
    EXPECT_EQ(messages.shown.size(), atStart) << "said once";
    EXPECT_GT(config->failedWrites(), 0) << "the failed writes were not dropped";
}

TEST_F(FrameFixture, AComPortThatFailsFallsBackToDemoAndRemovesPort)
{
    writeIni(std::string("[Interface]\nPort=COM2:\n[Options]\nFirstTime=1\n") + kDevices);
    start();
    ASSERT_TRUE(frame->link().portOpen());
    frame->command(cmd::Com1 + 2);
    settle();
    EXPECT_TRUE(messages.sawTextStarting("Cannot open COM3: (/nowhere): No such file or directory"));
    EXPECT_FALSE(frame->link().portOpen());
    EXPECT_EQ(checkedPortItems(), std::vector<int>{cmd::Demo});
    EXPECT_FALSE(config->readString(SEC_INTERFACE, KEY_PORT).has_value());
}

TEST_F(FrameFixture, StartUpWithoutPortShowsTheDemoMessage)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text,
              "Running in demo mode, skipping the opening of any COM ports.\r\rIf you have a CP290 connected, "
              "select its COM port via the Interface menu to exit demo mode.");
    EXPECT_EQ(messages.shown[0].caption, "Initialization");
    EXPECT_EQ(checkedPortItems(), std::vector<int>{cmd::Demo});
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::NoPlix));
}

TEST_F(FrameFixture, StatusAnswerAtStartUpReportsPowerLossAndWritesBase)
{
    writeIni(std::string("[Interface]\nPort=COM1:\n[Options]\nFirstTime=1\n") + kDevices);
    config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
    auto fake = std::make_unique<FakeChannel>(FakeChannel::AnsweringPort{});
    fake->powerLost = true;
    fake->baseHouse = 4;  // E
    channel = fake.get();
    frame = std::make_unique<MainFrame>(*config, ChildFactories{}, std::move(fake));
    ASSERT_TRUE(frame->startUp({dir.path(), nullptr}));
    settle();
    EXPECT_TRUE(messages.sawText("The CP290 lost power and all timer events were lost"));
    EXPECT_EQ(config->readString(SEC_INTERFACE, KEY_BASE), "E");
    EXPECT_TRUE(frame->link().idle());
}

TEST_F(FrameFixture, ACancelledExitKeepsTheProgramRunningWithThePortOpen)
{
    writeIni(std::string("[Interface]\nPort=COM1:\n[Options]\nFirstTime=1\n") + kDevices);
    start(/*refuseCurrent=*/true);
    frame->command(cmd::NewEventWindow);
    ASSERT_TRUE(frame->link().portOpen());
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(current->asked, 1);
    EXPECT_TRUE(frame->link().portOpen());
    EXPECT_EQ(channel->closes, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "default.pla"));
    EXPECT_FALSE(config->readString(szSec_options, KEY_MainWindow).has_value());
    EXPECT_NE(frame->child(ChildKind::Current), nullptr);
}

TEST_F(FrameFixture, ExitDontSaveWritesNothingAndAsksNoWindow)
{
    writeIni("[Options]\nFirstTime=1\nUse3D=1\n");
    start(/*refuseCurrent=*/true);
    const std::string before = readFile(dir / "X10.INI");
    messages.answer(MsgAnswer::Yes);
    frame->command(cmd::ExitNoSave);
    settle();
    EXPECT_EQ(messages.shown.back().text,
              "Are you sure you want to exit without saving changes to events, window sizes and locations, etc?");
    EXPECT_EQ(messages.shown.back().caption, "Exit - Don't Save Configuration");
    EXPECT_EQ(current->asked, 0);
    EXPECT_FALSE(frame->saveOnExit());
    EXPECT_EQ(readFile(dir / "X10.INI"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "default.pla"));
}

TEST_F(FrameFixture, ExitDontSaveAnsweredNoKeepsRunning)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    messages.answer(MsgAnswer::No);
    frame->command(cmd::ExitNoSave);
    EXPECT_TRUE(frame->saveOnExit());
}

TEST_F(FrameFixture, ANormalExitSavesWorkspaceAndPlacements)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    frame->command(cmd::NewEventWindow);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(currentSaved, 1);
    EXPECT_EQ(frame->child(ChildKind::Current), nullptr);
    // Without "Data_Directory" the workspace lives in the default data
    // directory, not in the folder the program was started in.
    EXPECT_EQ(readFile(dir / "xdg-data/lumora/default.pla"), std::string(8, '\0'));
    EXPECT_FALSE(std::filesystem::exists(dir / "default.pla"));
    EXPECT_TRUE(config->readString(szSec_options, KEY_MainWindow).has_value());
    EXPECT_TRUE(config->readString(szSec_options, KEY_UnitsWindow).has_value());
    EXPECT_TRUE(config->readString(szSec_options, KEY_MonitorWindow).has_value());
}

TEST_F(FrameFixture, DesktopShortcutsReachOnlyTheCommandsOfTheMenuShown)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_EQ(eventWindows.size(), 1u) << "Ctrl+N: a new event window";
    ASSERT_EQ(frame->activeChild(), eventWindows[0]);
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(eventWindows[0]->commands, (std::vector<int>{cmd::Save, cmd::Print}));
    // The Current window's menu has no Save: Ctrl+S does nothing there.
    activate(current);
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(current->commands.empty());
    // The menus show the keys beside their items.
    bool shown = false;
    for (QMenu* popup : frame->menuPopups(MenuKind::EventFile))
        for (QAction* a : popup->actions())
            if (a->data().toInt() == cmd::Save)
                shown = a->shortcut() == QKeySequence(QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(shown);
    // Ctrl+Q is File > Exit.
    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameFixture, CloseAllGoesOnPastARefusingWindow)
{
    writeIni("[Options]\nFirstTime=1\n");
    start(/*refuseCurrent=*/true);
    frame->command(cmd::NewEventWindow);
    frame->command(cmd::NewEventWindow);
    frame->command(cmd::CloseAll);
    settle();
    // The current-events window is only minimized; both event-file windows went.
    EXPECT_EQ(current->asked, 0);
    EXPECT_TRUE(frame->subWindowOf(current)->isMinimized());
    int eventFiles = 0;
    for (FrameChild* c : frame->children())
        eventFiles += c->childKind() == ChildKind::EventFile;
    EXPECT_EQ(eventFiles, 0);
}

TEST_F(FrameFixture, CancelledHouseCodeDialogChangesNothing)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    const std::size_t shown = messages.shown.size();
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            QMetaObject::invokeMethod(modal, "reject");
    });
    frame->command(cmd::BaseHouseCode);
    EXPECT_EQ(messages.shown.size(), shown);
    EXPECT_FALSE(config->readString(SEC_INTERFACE, KEY_BASE).has_value());
}

// A start that ends in an event-file window shows that window's bar; the
// MODULE bar, first built when the Units window is activated later, has
// the PLIX form the link chose at start-up.
TEST_F(FrameFixture, ABarBuiltAfterStartUpShowsWhatStartUpChose)
{
    writeIni("[Options]\nFirstTime=1\n[Interface]\nPLIX=LPT1:\n[Devices]\nLPT1=sim\n");
    const std::string file = (dir / "week.x10").string();
    std::ofstream(file) << std::string(1, '\0');
    start(false, file.c_str());
    ASSERT_EQ(eventWindows.size(), 1u);
    EXPECT_EQ(frame->installedMenu(), MenuKind::EventFile);
    EXPECT_EQ(frame->activeChild(), eventWindows[0]);
    activate(frame->child(ChildKind::Units));
    ASSERT_EQ(frame->installedMenu(), MenuKind::Module);
    QMenu* direct = frame->menuPopups(MenuKind::Module).at(kModuleDirectPopup);
    EXPECT_EQ(direct->actions().at(kDirectDimPosition)->menu(), frame->plixDimMenu());
    EXPECT_TRUE(direct->actions().at(kDirectBrightPosition)->isEnabled());
    EXPECT_FALSE(direct->actions().at(kDirectUpPosition)->isEnabled());
    frame->command(cmd::NoPlix);
    EXPECT_EQ(direct->actions().at(kDirectDimPosition)->menu(), frame->levelDimMenu());
}

TEST_F(FrameFixture, PlixFormOfTheUnitsMenu)
{
    writeIni("[Options]\nFirstTime=1\n[Interface]\nPLIX=LPT1:\n[Devices]\nLPT1=sim\n");
    start();
    QMenu* direct = frame->menuPopups(MenuKind::Module).at(kModuleDirectPopup);
    EXPECT_EQ(direct->actions().at(kDirectDimPosition)->menu(), frame->plixDimMenu());
    EXPECT_TRUE(direct->actions().at(kDirectBrightPosition)->isEnabled());
    EXPECT_FALSE(direct->actions().at(kDirectUpPosition)->isEnabled());
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::NoPlix));
    EXPECT_EQ(frame->plixPort(), 0);
    ParallelPort* board = frame->plixWiring().port();
    frame->command(cmd::Lpt1);  // the port already selected: nothing, not even a new detection
    EXPECT_EQ(frame->plixPort(), 0);
    EXPECT_EQ(frame->plixWiring().port(), board) << "the board stays open";
    frame->command(cmd::NoPlix);
    EXPECT_EQ(frame->plixPort(), -1);
    EXPECT_EQ(direct->actions().at(kDirectDimPosition)->menu(), frame->levelDimMenu());
    EXPECT_EQ(direct->actions().at(kDirectDimPosition)->text(), QStringLiteral("&Dim"));
    EXPECT_FALSE(direct->actions().at(kDirectBrightPosition)->isEnabled());
    EXPECT_TRUE(direct->actions().at(kDirectUpPosition)->isEnabled());
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::NoPlix));
    EXPECT_FALSE(config->readString(SEC_INTERFACE, KEY_PLIX).has_value());
    const QMenu* allUnits = frame->menuPopups(MenuKind::Module).at(kModuleAllUnitsPopup);
    for (QAction* a : allUnits->actions())
        if (!a->isSeparator()) {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
}

TEST_F(FrameFixture, Use3DTogglesAndIsWritten)
{
    writeIni("[Options]\nFirstTime=1\nUse3D=0\n");
    start();
    EXPECT_FALSE(frame->use3D());
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::Use3D));
    messages.answer(MsgAnswer::Yes);  // in case the button faces are white
    frame->command(cmd::Use3D);
    EXPECT_TRUE(frame->use3D());
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::Use3D));
    EXPECT_EQ(config->readString(szSec_options, KEY_USE3D), "1");
    frame->command(cmd::Use3D);
    EXPECT_EQ(config->readString(szSec_options, KEY_USE3D), "0");
}

TEST_F(FrameFixture, WhileTheLinkWaitsInputIsLockedAndTheTimeoutGoesToTheRequester)
{
    writeIni(std::string("[Interface]\nPort=COM1:\n[Options]\nFirstTime=1\n") + kDevices);
    start();
    frame->command(cmd::NewEventWindow);
    TestChild* window = eventWindows[0];
    activate(window);
    frame->link().sendUnitCommand(window, cmd::On, 0, 0x8000, 0);
    EXPECT_TRUE(frame->linkHost().inputLocked());
    EXPECT_TRUE(frame->linkHost().timer1Active());
    frame->command(cmd::Add);  // swallowed
    EXPECT_TRUE(window->commands.empty());
    frame->link().onTimer1();
    EXPECT_TRUE(messages.sawText("No response from X10, check COM Port (Interface Menu)"));
    EXPECT_EQ(window->timeouts, 1);
    EXPECT_FALSE(frame->linkHost().inputLocked());
    frame->command(cmd::Add);
    EXPECT_EQ(window->commands, std::vector<int>{cmd::Add});
}

TEST_F(FrameFixture, DroppingAUnitOutsideEveryChildBeeps)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    const int beeps = messages.beeps;
    frame->beginUnitDrag(0);
    frame->endUnitDrag(QPoint(-500, -500), true);
    EXPECT_EQ(messages.beeps, beeps + 1);
    EXPECT_FALSE(frame->dragging());
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// The main window's placement is read before it first shows, as at a real
// start, so a stored "M" starts it maximized with the stored normal size.
TEST_F(FrameFixture, AStoredMaximizedMainWindowStartsMaximized)
{
    writeIni("[Options]\nMainWindow=M 0 0 640 480\n");
    config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
    frame = std::make_unique<MainFrame>(*config, ChildFactories{},
                                        std::make_unique<FakeChannel>(FakeChannel::AnsweringPort{}));
    frame->showAsPlaced();
    ASSERT_TRUE(frame->startUp({dir.path(), nullptr}));
    settle();
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(frame->normalGeometry().size(), QSize(640, 480));
}

TEST_F(FrameFixture, WithoutAStoredPlaceTheMainWindowFitsTheScreen)
{
    config = std::make_unique<ConfigStore>(ConfigStore::x10Ini());
    frame = std::make_unique<MainFrame>(*config, ChildFactories{},
                                        std::make_unique<FakeChannel>(FakeChannel::AnsweringPort{}));
    frame->showAsPlaced();
    ASSERT_TRUE(frame->startUp({dir.path(), nullptr}));
    settle();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(frame->frameGeometry().topLeft()));
    EXPECT_LE(frame->height(), area.height());
    EXPECT_LE(frame->width(), area.width());
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// A frame destroyed while on screen: its child windows go while it goes,
// and each activates the next as it goes. No signal of the MDI area may
// reach the frame by then.
TEST_F(FrameFixture, ADestroyedFrameHearsNoMoreFromItsChildWindows)
{
    writeIni("[Options]\nFirstTime=1\n");
    start();
    frame->show();
    frame->command(cmd::NewEventWindow);  // a new event window, so that several children remain
    settle();
    QMdiArea* mdi = frame->mdiArea();
    QObject* const gone = frame.get();
    QObject probe;
    bool destroying = false;
    int lateActivations = 0;
    bool stillConnected = false;
    QObject::connect(mdi, &QMdiArea::subWindowActivated, &probe, [&](QMdiSubWindow*) {
        if (!destroying)
            return;  // the frame is whole: an ordinary activation
        ++lateActivations;
        stillConnected = QObject::disconnect(mdi, &QMdiArea::subWindowActivated, gone, nullptr) || stillConnected;
    });
    destroying = true;
    frame.reset();
    EXPECT_GT(lateActivations, 0) << "the children were activated while the frame went";
    EXPECT_FALSE(stillConnected);
}

}  // namespace
}  // namespace lumora::testing
