/*
 * Runs the PLIX link against a simulated board and checks the values the board takes, the reports
 * posted to the host and the state of menus, timers and configuration. Selecting a port only
 * begins the opening; the detection happens in onTimer2, and after it the link is polled in
 * slices. Commands are queued and go out between two pairs read from the board. Time is a test
 * clock that the tests move, so waits and timeouts take no real time. The board's options are set
 * before the port is opened.
 */
#include "PlixTestSupport.h"

#include <gmock/gmock.h>

using namespace lumora;
using namespace lumora::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Goes out ahead of the first command of a run, which is why most expected lists start with it.
const std::vector<int> kStart = {0, 0, 0, 31};

// Keeps the tables short: they list only what follows the start sequence.
std::vector<int> withStart(std::vector<int> values)
{
    std::vector<int> all = kStart;
    all.insert(all.end(), values.begin(), values.end());
    return all;
}

// --- sending -----------------------------------------------------------------

struct SendCase {
    const char* name;
    int id;
    HouseCode house;
    UnitMask units;
    int steps;
    std::vector<int> values;  // after the start sequence
    std::vector<std::uint32_t> reports;
    bool echo;
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr HouseCode A = 0, B = 1;

// Bit 15 of the mask is unit 1, so 0x0800 is unit 5. Dim3StepsA5 first addresses the unit with 6,
// 8, 2, then sends 6, 18 and 3 + 1 = 4; its report 0x00030612 holds the steps, the house and 18 =
// 0x12. For 15 and 16 steps the value sent is 17 and 18, two more than the steps, and the echo
// flag stays clear. With all sixteen units in the mask, Off needs no address frames and uses one
// command for the whole house.
const SendCase kSendCases[] = {
    {"OnA1", cmd::On, A, 0x8000, 1, {6, 6, 2, 6, 20, 2}, {0x0606, 0x00020614}, false},
    {"OffAllOfB", cmd::Off, B, 0xFFFF, 1, {7, 16, 2}, {0x00020710}, false},
    {"FadeAllOfB", cmd::Fade, B, 0xFFFF, 1, {7, 16, 2}, {0x00020710}, false},
    {"OffA1A3", cmd::Off, A, 0xA000, 1, {6, 6, 2, 6, 4, 2, 6, 28, 2}, {0x0606, 0x0604, 0x0002061C}, false},
    {"Dim3StepsA5", cmd::Dim, A, 0x0800, 3, {6, 8, 2, 6, 18, 4}, {0x0608, 0x00030612}, true},
    {"Dim15StepsA5", cmd::Dim, A, 0x0800, 15, {6, 8, 2, 6, 18, 17}, {0x0608, 0x000F0612}, false},
    {"Dim12StepsA5", cmd::Dim, A, 0x0800, 12, {6, 8, 2, 6, 18, 13}, {0x0608, 0x000C0612}, true},
    {"Dim0StepsClampedTo2", cmd::Dim, A, 0x8000, 0, {6, 6, 2, 6, 18, 2}, {0x0606, 0x00000612}, false},
    {"Bright16StepsA1", cmd::Bright1, A, 0x8000, 16, {6, 6, 2, 6, 26, 18}, {0x0606, 0x0010061A}, false},
    {"Bright6StepsA1", cmd::Bright1, A, 0x8000, 6, {6, 6, 2, 6, 26, 7}, {0x0606, 0x0006061A}, true},
    {"StepsAbove16CountAs16", cmd::Bright1, A, 0x8000, 40, {6, 6, 2, 6, 26, 18}, {0x0606, 0x0010061A}, false},
    {"UpA1", cmd::Up, A, 0x8000, 1, {6, 6, 2, 6, 18, 2}, {0x0606, 0x00020612}, false},
    {"AllUnitsOnB", cmd::AllUnitsOnBase, B, 0x1234, 1, {7, 24, 2}, {0x00020718}, false},
    {"AllUnitsOffB", cmd::AllUnitsOffBase, B, 0xFFFF, 1, {7, 16, 2}, {0x00020710}, false},
    {"UnknownIdSendsNothing", cmd::AllUnitsFadeBase, A, 0xFFFF, 1, {}, {}, false},
};

class PlixSend : public PlixFixture, public ::testing::WithParamInterface<SendCase> {};

// An unknown id adds no values, yet the start sequence still goes out and the send is still
// reported as done. A caller waiting for the end of its command is thus never left hanging.
TEST_P(PlixSend, SendsValuesAndReports)
{
    const SendCase& c = GetParam();
    openFound();
    send(c.id, c.house, c.units, c.steps);
    EXPECT_THAT(board->valuesReceived(), ElementsAreArray(withStart(c.values)));
    EXPECT_THAT(host.reports, ElementsAreArray(c.reports));
    EXPECT_EQ(link->echoFlag(), c.echo);
    EXPECT_THAT(host.sendsDone, ElementsAre(true));
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, PlixSend, ::testing::ValuesIn(kSendCases), caseName);

// The link remembers that the start sequence was sent, even when the port changes. The board
// behind port 1 therefore sees only the six values of the Off command.
TEST_F(PlixFixture, StartSequenceOnlyOncePerRunEvenAfterReopening)
{
    openFound(0);
    send(cmd::On, A, 0x8000, 1);
    link->selectNoPlix();
    openFound(1);
    send(cmd::Off, A, 0x8000, 1);
    EXPECT_THAT(board->valuesReceived(), ElementsAre(6, 6, 2, 6, 28, 2));
}

TEST_F(PlixFixture, ACommandWaitsForTheDetection)
{
    link->selectPlixPort(0);
    // Queued before the detection has run, so a pump must not send it yet: it is not known whether
    // a board is there.
    link->plixQueueCommand(cmd::On, A, 0x8000, 1);
    pump();
    EXPECT_THAT(board->valuesReceived(), IsEmpty());
    link->onTimer2();  // the detection drops what was queued while opening
    pump();
    EXPECT_THAT(board->valuesReceived(), IsEmpty());
}

// A send may only begin when a pair from the board is complete; started in between, it would mix
// with the board's own transfer.
TEST_F(PlixFixture, SendsOnlyBetweenPairsFromTheBoard)
{
    options.idlePairIntervalMs = 50;  // the board hands over a pair every 50 ms
    openFound();
    pump();  // the first pair
    link->plixQueueCommand(cmd::On, A, 0x8000, 1);
    pump();
    EXPECT_THAT(board->valuesReceived(), IsEmpty());
    // With the clock moved on, the board hands over its next pair and the link gets its turn: 4
    // start values and 6 for the command make 10.
    clock.now += 50;
    pump();
    EXPECT_EQ(board->valuesReceived().size(), 10u);
}

// --- receiving ---------------------------------------------------------------

TEST_F(PlixFixture, FramesFromThePowerLineArePosted)
{
    openFound();
    ASSERT_TRUE(board->injectText("A1 On"));
    pump();
    // A received frame carries no count, so the high word is 0: 0x0614 here against 0x00020614 for
    // a command sent by the link itself.
    EXPECT_THAT(host.reports, ElementsAre(0x0606u, 0x0614u));
}

// Raw pairs from the board, including ones that are no frame. The first value carries the house
// plus 16 and the second the code.
struct PairCase {
    const char* name;
    std::uint8_t first, second;
    std::vector<std::uint32_t> reports;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

// The report is (first - 16) * 256 + second. For 31, 31 that gives 15 * 256 + 31 = 0x0F1F, and 16,
// 0 gives 0x0000, a valid report although it is zero. A first value of 5 is below 16, so the pair
// is dropped.
const PairCase kPairCases[] = {
    {"HouseMUnit13", 16, 0, {0x0000}},
    {"BelowSixteenIsNoFrame", 5, 9, {}},
    {"HouseJStatusRequest", 31, 31, {0x0F1F}},
};

class PlixPair : public PlixFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PlixPair, PostedOrDropped)
{
    openFound();
    board->queueRawPair(GetParam().first, GetParam().second);
    pump();
    EXPECT_THAT(host.reports, ElementsAreArray(GetParam().reports));
}

INSTANTIATE_TEST_SUITE_P(Pairs, PlixPair, ::testing::ValuesIn(kPairCases), caseName);

// A dim of 3 steps leaves the echo flag set. The first pair with a small second value is then
// taken for an echo and dropped, and the flag is used up by it, so the same pair a second time is
// posted as 0x0601.
TEST_F(PlixFixture, EchoFlagDropsOneSmallPairAfterADim)
{
    openFound();
    send(cmd::Dim, A, 0x0800, 3);
    host.reports.clear();
    board->queueRawPair(16 + 6, 1);  // the stray pair
    board->queueRawPair(16 + 6, 1);
    pump();
    EXPECT_THAT(host.reports, ElementsAre(0x0601u));
    EXPECT_FALSE(link->echoFlag());
}

TEST_F(PlixFixture, EchoFlagIsClearedByAnyFrame)
{
    openFound();
    send(cmd::Dim, A, 0x0800, 3);
    host.reports.clear();
    // A code of 20 is a real command, not an echo: it must be posted, and it clears the flag too.
    // The small pair after it therefore goes through.
    board->queueRawPair(16 + 6, 20);
    board->queueRawPair(16 + 6, 1);
    pump();
    EXPECT_THAT(host.reports, ElementsAre(0x0614u, 0x0601u));
}

class TwoBoards : public PlixFixture {};

TEST_F(TwoBoards, CommandSentByOneLinkReachesTheOther)
{
    // The second link needs a host of its own, or the reports of the two could not be told apart.
    RecordingHost otherHost;
    auto other = makeLink(otherHost);
    other->selectPlixPort(1);
    other->onTimer2();
    openFound(0);
    // Drops the reset report that the second link posted when its board was found.
    otherHost.reports.clear();

    send(cmd::On, A, 0x8000, 1);
    // send() works only the first link, so the other one has to be polled by hand.
    for (int i = 0; i < 20; ++i)
        runPlixSlice(*other);
    EXPECT_THAT(otherHost.reports, ElementsAre(0x0606u, 0x0614u));
}

TEST_F(PlixFixture, NeighboursRemotePressesAtItsInterval)
{
    // The presses are made one after another at each interval: On at 1000 ms, Off at 2000 ms.
    // Before the first interval is over nothing may be reported.
    options.remotePresses = {*parsePowerLineFrames("A1 On"), *parsePowerLineFrames("A1 Off")};
    options.remoteEveryMs = 1000;
    openFound();
    pump();
    EXPECT_THAT(host.reports, IsEmpty());
    clock.now += 1000;
    pump();
    clock.now += 1000;
    pump();
    EXPECT_THAT(host.reports, ElementsAre(0x0606u, 0x0614u, 0x0606u, 0x061Cu));
}

// --- opening, detection and selection ----------------------------------------

TEST_F(PlixFixture, FoundBoardIsCheckedRememberedAndResetsTheMonitor)
{
    // Selecting only sets the busy cursor and starts timer 2 for 1000 ms. The check mark must wait
    // for the detection, since the port may turn out to have no board.
    link->selectPlixPort(2);
    EXPECT_TRUE(host.cursorBusy);
    EXPECT_EQ(host.timer2Ms, 1000);
    EXPECT_FALSE(host.checked(cmd::Lpt1 + 2));
    link->onTimer2();
    EXPECT_TRUE(host.checked(cmd::Lpt1 + 2));
    EXPECT_FALSE(host.checked(cmd::NoPlix));
    EXPECT_EQ(host.brightEnabled, true);
    EXPECT_EQ(host.plixMenus, true);
    EXPECT_FALSE(host.cursorBusy);
    EXPECT_THAT(host.reports, ElementsAre(kPlixResetReport));
    // Index 2 is stored under the name users see, which counts from 1.
    EXPECT_EQ(config.readString(SEC_INTERFACE, KEY_PLIX), "LPT3:");
    EXPECT_TRUE(link->wantsPolling());
}

TEST_F(PlixFixture, ChoosingTheSelectedPortAgainDoesNothing)
{
    openFound(0);
    // Opening again would run the detection anew and post another reset report, so the counters
    // must stay at 1.
    link->selectPlixPort(0);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(host.timer2Starts, 1);
    EXPECT_TRUE(host.checked(cmd::Lpt1));
}

TEST_F(PlixFixture, ChoosingAnotherPortClosesTheFirst)
{
    openFound(0);
    link->selectPlixPort(1);
    // The old port loses its mark at once, while the new one gets its mark only after the
    // detection.
    EXPECT_FALSE(host.checked(cmd::Lpt1));
    EXPECT_EQ(opens, 2);
    link->onTimer2();
    EXPECT_TRUE(host.checked(cmd::Lpt1 + 1));
    EXPECT_EQ(config.readString(SEC_INTERFACE, KEY_PLIX), "LPT2:");
}

TEST_F(PlixFixture, NoPlixClosesTheBoardAndForgetsThePort)
{
    openFound(0);
    link->selectNoPlix();
    EXPECT_FALSE(link->wantsPolling());
    EXPECT_TRUE(host.checked(cmd::NoPlix));
    EXPECT_FALSE(host.checked(cmd::Lpt1));
    EXPECT_EQ(host.plixMenus, false);
    // Choosing "no PLIX" removes the key altogether, so the next start finds no port to open. A
    // failed opening, by contrast, leaves the key as it was.
    EXPECT_FALSE(config.readString(SEC_INTERFACE, KEY_PLIX).has_value());
    // With the port closed a step has nothing to do and says so by returning false, which ends a
    // polling slice.
    EXPECT_FALSE(link->plixIdleStep());
}

TEST_F(PlixFixture, StartUpWithoutAPortChecksNoPlix)
{
    link->startFromConfiguration(std::nullopt);
    EXPECT_TRUE(host.checked(cmd::NoPlix));
    EXPECT_EQ(opens, 0);
}

// Describes the board the link will meet: whether it is there, whether it has power and whether
// its echo line gets stuck.
struct FailedOpenCase {
    const char* name;
    bool present, powered;
    const char* text;
    bool echoSticksHigh = false;
};

void PrintTo(const FailedOpenCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailedOpenCase kFailedOpenCases[] = {
    {"Absent", false, true, "No PLIX evaluation board found or PLIX has no power."},
    {"NoPower", true, false, "PLIX AC Powerfail - check cable and TW523."},
    // The echo rises with data bit 0 but does not fall with it.
    {"EchoSticksHigh", true, true, "No PLIX evaluation board found or PLIX has no power.", true},
};

class PlixFailedOpen : public PlixFixture, public ::testing::WithParamInterface<FailedOpenCase> {};

TEST_P(PlixFailedOpen, MessageAndNoPlixSelected)
{
    options.present = GetParam().present;
    options.powered = GetParam().powered;
    options.echoSticksHigh = GetParam().echoSticksHigh;
    // Written first so that the check at the end means something: a board that is merely switched
    // off must still be tried at the next start.
    EXPECT_TRUE(config.writeString(SEC_INTERFACE, KEY_PLIX, "LPT1:"));
    link->startFromConfiguration(0);
    link->onTimer2();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, GetParam().text);
    EXPECT_EQ(messages.shown[0].caption, "Open PLIX");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_FALSE(link->selection().has_value());
    EXPECT_FALSE(link->wantsPolling());
    EXPECT_TRUE(host.checked(cmd::NoPlix));
    EXPECT_FALSE(host.checked(cmd::Lpt1));
    EXPECT_EQ(host.plixMenus, false);
    EXPECT_FALSE(host.cursorBusy);
    EXPECT_EQ(host.timer1Stops, 1);
    EXPECT_EQ(host.statusRestarts, 1);
    // No reset report, since the Monitor is told only about a board that was found.
    EXPECT_THAT(host.reports, IsEmpty());
    EXPECT_EQ(config.readString(SEC_INTERFACE, KEY_PLIX), "LPT1:");  // unchanged
    EXPECT_FALSE(link->plixIdleStep());
}

INSTANTIATE_TEST_SUITE_P(Boards, PlixFailedOpen, ::testing::ValuesIn(kFailedOpenCases), caseName);

TEST_F(PlixFixture, PortThatCannotBeOpenedGivesItsReason)
{
    PlixLink failing(
        host,
        [](int) {
            return OpenedPort{nullptr, "no such port"};
        },
        clock.fn(), &config);
    failing.selectPlixPort(0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "no such port");
    EXPECT_EQ(messages.shown[0].caption, "Open PLIX");
    EXPECT_FALSE(failing.selection().has_value());
    EXPECT_TRUE(host.checked(cmd::NoPlix));
    EXPECT_FALSE(host.cursorBusy);
    // The failure is known at once, so no detection timer may be left running.
    EXPECT_EQ(host.timer2Starts, 0);
    // Choosing it again tries again.
    failing.selectPlixPort(0);
    // The selection was cleared after the failure; otherwise the second choice would count as
    // "already selected" and do nothing.
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(PlixFixture, DetectionTimerOutsideOpeningDoesNothing)
{
    openFound();
    // A late timer message must not repeat the detection. The mode stays as it was and no second
    // reset report is posted.
    link->onTimer2();
    EXPECT_EQ(link->mode(), PlixLink::Mode::ReadFirst);
    EXPECT_THAT(host.reports, IsEmpty());
}

// --- a board that stops answering --------------------------------------------

struct StallCase {
    const char* name;
    int answeredValues;  // start sequence included
    std::vector<std::uint32_t> reports;
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

// On for A1 is 10 values: 4 to start, 3 for the address and 3 for the command. After 5 the address
// is incomplete and nothing is reported; after 7 it is complete, so 0x0606 is out; after 9 the
// last value is missing and the command itself must not be reported.
const StallCase kStallCases[] = {
    {"InTheStartSequence", 2, {}},
    {"InTheFirstFrame", 5, {}},
    {"AfterTheAddressFrame", 7, {0x0606}},
    {"InTheLastValue", 9, {0x0606}},
};

class PlixStall : public PlixFixture, public ::testing::WithParamInterface<StallCase> {};

// The link gives up the port in the middle of a send, so menus, selection and polling must all go
// back to the state without PLIX.
TEST_P(PlixStall, TimeoutMessageAndNoPlixSelected)
{
    openFound();
    board->stopAnsweringAfter(GetParam().answeredValues);
    send(cmd::On, A, 0x8000, 1);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "PLIX Timeout.");
    EXPECT_EQ(messages.shown[0].caption, "PLIX I/O");
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Stop);
    EXPECT_THAT(host.reports, ElementsAreArray(GetParam().reports));
    EXPECT_FALSE(link->selection().has_value());
    EXPECT_FALSE(link->wantsPolling());
    EXPECT_FALSE(host.checked(cmd::Lpt1));
    EXPECT_TRUE(host.checked(cmd::NoPlix));
    EXPECT_EQ(host.brightEnabled, false);
    EXPECT_EQ(host.plixMenus, false);
    // The failure must be reported as the end of the send, or whoever asked for it would go on
    // waiting.
    EXPECT_THAT(host.sendsDone, ElementsAre(false));
}

INSTANTIATE_TEST_SUITE_P(Stalls, PlixStall, ::testing::ValuesIn(kStallCases), caseName);

// A message box runs its own event loop, so the polling timer can call into the link while the box
// is up. The port must be given up before the box is shown; then the polls find nothing to do.
TEST_F(PlixFixture, PollingWhileTheTimeoutBoxIsUpLeavesThePortAlone)
{
    openFound();
    board->stopAnsweringAfter(5);
    // Lets the clock move on by itself, as nobody else advances it while the link waits.
    clock.step = 1;
    int pollsDuringBox = 0;
    setMessageHandler([&](const Message&) {
        pollsDuringBox += runPlixSlice(*link);  // the poll timer fires under a modal box
        return MsgAnswer::Ok;
    });
    send(cmd::On, A, 0x8000, 1);
    EXPECT_EQ(pollsDuringBox, 0);
    EXPECT_EQ(messages.beeps, 0);
    EXPECT_FALSE(link->wantsPolling());
}

// --- closing -----------------------------------------------------------------

TEST_F(PlixFixture, CloseInTheMiddleOfAPairGivesUpAfterTwoSecondsWithABeep)
{
    openFound();
    runPlixSlice(*link, 4);  // into the second value of a pair
    ASSERT_EQ(link->mode(), PlixLink::Mode::ReadSecond);
    board->stopAnsweringAfter(0);
    clock.now = 0xFFFFF000u;  // the deadline lies beyond the wrap of the tick count
    clock.step = 1;
    const std::uint32_t start = clock.now;
    link->closePlix();
    const std::uint32_t waited = clock.now - start;
    // The upper bound allows for a few clock readings around the wait, but not for a second full
    // wait.
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 2100u);
    EXPECT_EQ(messages.beeps, 1);
    EXPECT_EQ(link->mode(), PlixLink::Mode::Idle);
}

TEST_F(PlixFixture, CloseFinishesThePairWithAnAnsweringBoard)
{
    openFound();
    board->injectText("A1");
    // Two steps end in the middle of the exchange, although the mode is still ReadFirst. Closing
    // has to carry the pair to its end, so that the board is not left waiting in a handshake.
    runPlixSlice(*link, 2);  // the first value of the pair is taken
    ASSERT_EQ(link->mode(), PlixLink::Mode::ReadFirst);
    link->closePlix();
    EXPECT_EQ(messages.beeps, 0);
    EXPECT_EQ(board->framesWaiting(), 0u);  // the board handed the whole pair over
    EXPECT_THAT(host.reports, IsEmpty());   // without it being taken
}

TEST_F(PlixFixture, ClosingWhileOpeningStopsTheDetection)
{
    link->selectPlixPort(0);
    link->selectNoPlix();
    EXPECT_GE(host.timer2Kills, 1);
    EXPECT_FALSE(host.cursorBusy);
    // A timer message already on its way can still arrive after the cancel. It must find nothing
    // to detect and show no message.
    link->onTimer2();
    EXPECT_THAT(messages.shown, IsEmpty());
}

// --- polling -----------------------------------------------------------------

TEST_F(PlixFixture, SliceStopsWhileTheBoardHasNothingToSay)
{
    options.idlePairIntervalMs = 1000;
    openFound();
    runPlixSlice(*link);  // the first pair
    // Without a new pair a slice must end at once and not use up its steps, because it runs on the
    // program's own thread.
    EXPECT_LE(runPlixSlice(*link), 1);
}

TEST_F(PlixFixture, SliceTakesAWholePairAndTheSendAfterIt)
{
    options.idlePairIntervalMs = 1000;
    openFound();
    runPlixSlice(*link);
    clock.now += 1000;
    link->plixQueueCommand(cmd::On, A, 0x8000, 1);
    board->injectText("B2");
    runPlixSlice(*link);
    // The received B2 comes first as 0x0707, house 7 and unit code 7. The queued command follows
    // in the same slice, once that pair is complete.
    EXPECT_THAT(host.reports, ElementsAre(0x0707u, 0x0606u, 0x00020614u));
}

}  // namespace
