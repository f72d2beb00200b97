// The program with the simulated PLIX board behind LPT1 ("[Devices]
// LPT1=sim"): choosing the port finds the board, turns the Units window's
// menu into its PLIX form, sends the Units window's commands to the board,
// and shows what the board hears on the power line in the Monitor.
#include "ProgramFixture.h"

#include "plix/SimulatedPlixBoard.h"
#include "core/MenuResources.h"
#include "shell/gui/PlixWiring.h"

#include <QAction>
#include <QMenu>

namespace lumora {
namespace {

using testing::waitUntil;

// Starts the whole program on a written X10.INI, issues menu commands or puts text on the
// simulated power line, and compares the menus, the board's frame history, the Monitor lines and
// the tracked unit states. A test calls startWith first, because the frame does not exist before
// it, then chooses LPT1 and waits for boardFound before it uses board(). Results arrive while the
// event loop runs, so they are polled with waitUntil instead of being read straight after the
// command.
class WithPlix : public testing::ProgramFixture {
protected:
    // The value of lpt1 goes unchanged into [Devices]. The file has to be written before start(),
    // which opens the configuration, and monitorWithoutStamps leaves the Units window active, as
    // expectPlixForm requires.
    void startWith(const std::string& lpt1)
    {
        writeIni(
            "[Options]\nFirstTime=1\n[Devices]\nLPT1=" + lpt1 +
            "\n[Units]\nA1=\nA2=\n[A1]\nTYPE=Lamp\nLocation=Hall\nDESCR=Ceiling\n[A2]\nTYPE=Fan\nDESCR=Attic fan\n");
        start();
        monitorWithoutStamps();
    }
    // Nothing is started here because each test picks its own LPT1 device; until startWith runs,
    // frame is null and the helpers below must not be called.
    void SetUp() override {}

    QMenu* direct() const { return frame->menuPopups(MenuKind::Module).at(kModuleDirectPopup); }
    QMenu* allUnits() const { return frame->menuPopups(MenuKind::Module).at(kModuleAllUnitsPopup); }
    // Entries that open a submenu are skipped, since an action without data reads as id 0 and
    // could match by accident. The result is null when no entry has the id, so callers either
    // assert on it or rely on the entry being there.
    QAction* item(QMenu* menu, int id) const
    {
        for (QAction* a : menu->actions())
            if (!a->menu() && a->data().toInt() == id)
                return a;
        return nullptr;
    }
    bool boardFound() const { return frame->isCheckedEverywhere(cmd::Lpt1); }
    // Null when there is no port or the port is of another kind. The pointer is borrowed from the
    // wiring and must not be kept across a new choice of port.
    SimulatedPlixBoard* board() const { return dynamic_cast<SimulatedPlixBoard*>(frame->plixWiring().port()); }

    // What the menu bar shows while the Units window is active.
    void expectPlixForm(bool plix)
    {
        // A failed ASSERT leaves just this helper, not the calling test, but it keeps the lookups
        // below from reading the menu of another window.
        ASSERT_EQ(frame->installedMenu(), MenuKind::Module);
        const QList<QAction*> d = direct()->actions();
        EXPECT_EQ(d.at(kDirectDimPosition)->menu(), plix ? frame->plixDimMenu() : frame->levelDimMenu());
        EXPECT_EQ(d.at(kDirectBrightPosition)->isEnabled(), plix) << "Bright";
        EXPECT_EQ(d.at(kDirectUpPosition)->isEnabled(), !plix) << "Up";
        for (int id : plixGreyedAllUnitsIds()) {
            QAction* a = item(allUnits(), id);
            ASSERT_NE(a, nullptr) << id;
            EXPECT_EQ(a->isEnabled(), !plix) << id;
        }
        const QList<QAction*> all = allUnits()->actions();
        // These two entries are popups, which item() passes over, so they are addressed by
        // position.
        for (int position : {kAllUnitsBaseDimPosition, kAllUnitsAnyDimPosition}) {
            ASSERT_NE(all.at(position)->menu(), nullptr);
            EXPECT_EQ(all.at(position)->isEnabled(), !plix) << "All Lamps Dim popup " << position;
        }
        EXPECT_TRUE(item(allUnits(), cmd::AllUnitsOffBase)->isEnabled()) << "not among the greyed entries";
        EXPECT_EQ(units()->plixMenus(), plix) << "the Units window's own menu follows";
    }
};

TEST_F(WithPlix, ChoosingLpt1FindsTheBoardAndSwitchesTheMenus)
{
    startWith("sim");
    expectPlixForm(false);
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::NoPlix));

    frame->command(cmd::Lpt1);
    // Timer 2 looks for the board a second later.
    ASSERT_TRUE(waitUntil([&] { return boardFound(); }, 5000));
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::NoPlix));
    // The id after Lpt1 must stay unchecked too, which shows that the choice marks a single port.
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::Lpt1 + 1));
    EXPECT_EQ(config->readString(SEC_INTERFACE, KEY_PLIX), "LPT1:");
    expectPlixForm(true);
    EXPECT_TRUE(messages.shown.size() == 1) << "only the demo-mode notice: " << messages.texts().back();

    frame->command(cmd::NoPlix);
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::NoPlix));
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::Lpt1));
    // Choosing no PLIX removes the key altogether; a stored empty value would fail here.
    EXPECT_FALSE(config->readString(SEC_INTERFACE, KEY_PLIX).has_value());
    expectPlixForm(false);
}

TEST_F(WithPlix, DirectOnReachesTheBoardAndItsFrameLightsTheIcon)
{
    startWith("sim");
    frame->command(cmd::Lpt1);
    ASSERT_TRUE(waitUntil([&] { return boardFound(); }, 5000));
    ASSERT_NE(board(), nullptr);
    const int a1 = unitIndex(0, 1);
    QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, centreOf(a1));
    ASSERT_EQ(frame->units().currentIndex(), a1);

    // The command acts on the current unit, which is why the click on A1 and the check of
    // currentIndex come first.
    item(direct(), cmd::On)->trigger();
    // The whole history is compared, so a repeated, missing or additional frame fails as well as a
    // wrong one.
    const std::vector<PowerLineFrame> sent = {{6, 6, 2}, {6, 20, 2}};  // "A1", "A.On"
    ASSERT_TRUE(waitUntil([&] { return board()->powerLine().history() == sent; }, 5000))
        << "the simulated power line sees A1 On";
    // The CP290 link must stay closed: with a board chosen, the unit command goes out through the
    // board instead.
    EXPECT_FALSE(frame->link().portOpen());
    // The driver reports what it sent, so the Monitor shows it and the icon lights.
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 PLIX: House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); }));
}

// The PLIX Dim popup counts steps: three steps go out as the Dim frame four
// times, and the tracker dims A1 by three sixteenths.
TEST_F(WithPlix, DimStepsFromThePlixPopupReachTheBoard)
{
    startWith("sim");
    frame->command(cmd::Lpt1);
    ASSERT_TRUE(waitUntil([&] { return boardFound(); }, 5000));
    const int a1 = unitIndex(0, 1);
    QTest::mouseClick(units()->viewport(), Qt::LeftButton, {}, centreOf(a1));
    // The ids count from DimLevel0 for one step, so adding 2 gives the entry for three steps.
    QAction* threeSteps = item(frame->plixDimMenu(), cmd::DimLevel0 + 2);
    ASSERT_NE(threeSteps, nullptr);
    threeSteps->trigger();
    const std::vector<PowerLineFrame> sent = {{6, 6, 2}, {6, 18, 4}};  // "A1", Dim x 4
    ASSERT_TRUE(waitUntil([&] { return board()->powerLine().history() == sent; }, 5000));
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 PLIX: House A, Unit(1), Dim - Hall Ceiling"});
    // The tracked level counts the steps asked for, 3, and not the 4 repeats of the frame. A
    // dimmed lamp still counts as on.
    EXPECT_EQ(frame->context().unitStates.trackedLevel(0, 1), 3);
    EXPECT_TRUE(trackedOn(0, 1));
}

TEST_F(WithPlix, FramesFromTheLineAppearInTheMonitorAndChangeTheIcons)
{
    startWith("sim");
    frame->command(cmd::Lpt1);
    ASSERT_TRUE(waitUntil([&] { return boardFound(); }, 5000));
    const int a1 = unitIndex(0, 1);
    const int a2 = unitIndex(0, 2);

    // A neighbour's remote.
    ASSERT_TRUE(board()->injectText("A1 On"));
    ASSERT_TRUE(waitForLines(1));
    EXPECT_EQ(lines(), std::vector<std::string>{"001 PLIX: House A, Unit(1), On - Hall Ceiling"});
    EXPECT_TRUE(trackedOn(0, 1));
    EXPECT_TRUE(waitUntil([&] { return showsOn(a1); }));

    // One text with two commands gives two Monitor lines, three with the one already there. A1 and
    // A2 before the Off are gathered into Unit(1,2), and the line carries the description of the
    // first of them, Hall Ceiling.
    ASSERT_TRUE(board()->injectText("A2 On A1 A2 Off"));
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(lines().at(1), "002 PLIX: House A, Unit(2), On - Attic fan");
    EXPECT_EQ(lines().at(2), "003 PLIX: House A, Unit(1,2), Off - Hall Ceiling");
    EXPECT_TRUE(waitUntil([&] { return showsOff(a1) && showsOff(a2); }));
}

TEST_F(WithPlix, ABoardThatIsNotThereLeavesNoPlixSelectedAndCanBeChosenAgain)
{
    startWith("sim:absent");
    frame->command(cmd::Lpt1);
    ASSERT_TRUE(
        waitUntil([&] { return messages.sawText("No PLIX evaluation board found or PLIX has no power."); }, 5000));
    // The message can be seen before the choice has been taken back, so pending events are run
    // before the menus are read.
    settle();
    EXPECT_TRUE(frame->isCheckedEverywhere(cmd::NoPlix));
    EXPECT_FALSE(frame->isCheckedEverywhere(cmd::Lpt1));
    expectPlixForm(false);
    EXPECT_FALSE(frame->plixActive());

    // Choosing it again looks for the board again.
    const std::size_t before = messages.shown.size();
    frame->command(cmd::Lpt1);
    EXPECT_TRUE(waitUntil([&] { return messages.shown.size() > before; }, 5000))
        << "the second choice of LPT1 is not ignored";
}

}  // namespace
}  // namespace lumora
