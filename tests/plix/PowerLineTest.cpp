/*
 * Checks the simulated power line and board without a driver. Text is turned into frames and back,
 * frames are sent over a shared line to attached listeners, and option strings are parsed into
 * board settings. The last two tests act as the computer's side of the port, where each write to
 * the control or data register changes what the next status read returns, so the order of the
 * writes is part of what is tested.
 */
#include "plix/PowerLine.h"
#include "plix/SimulatedPlixBoard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace lumora;
using ::testing::ElementsAre;

namespace {

struct FrameTextCase {
    const char* text;
    std::vector<PowerLineFrame> frames;
};

// An empty frame list marks text that must be refused as a whole, even when its first token is
// readable. Units take codes below 16 and functions codes from 16 up. A function without a house
// of its own uses the house of the token before it: "p16,off" gives house 3 for both frames. A
// dotted prefix such as "B." names another house, 7 here.
const FrameTextCase kFrameTexts[] = {
    {"A1", {{6, 6, 2}}},
    {"On", {{6, 20, 2}}},
    {"A1 On", {{6, 6, 2}, {6, 20, 2}}},
    {"p16,off", {{3, 3, 2}, {3, 28, 2}}},
    {"M13 B.AllOff", {{0, 0, 2}, {7, 16, 2}}},
    {"C3 Status Request", {}},  // "Status" alone is no function
    {"A3 StatusRequest", {{6, 4, 2}, {6, 31, 2}}},
};

TEST(PowerLineFrames, ReadFromText)
{
    for (const auto& c : kFrameTexts) {
        const auto frames = parsePowerLineFrames(c.text);
        if (c.frames.empty()) {
            EXPECT_FALSE(frames.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(frames.has_value()) << c.text;
        EXPECT_EQ(*frames, c.frames) << c.text;
    }
}

TEST(PowerLineFrames, UnreadableTokens)
{
    for (const char* text : {"Q1", "A17", "A0", "Blah", "A.Nope", "A1x"})
        EXPECT_FALSE(parsePowerLineFrames(text).has_value()) << text;
}

TEST(PowerLineFrames, TextRoundTrip)
{
    for (const char* text : {"A1", "P16", "M13", "B.AllOff", "J.StatusisON"}) {
        const auto frames = parsePowerLineFrames(text);
        ASSERT_TRUE(frames && frames->size() == 1) << text;
        EXPECT_EQ(powerLineFrameText(frames->front()), text);
    }
}

TEST(PowerLineModel, SenderDoesNotHearItself)
{
    // Delivery follows the order of attachment. The first frame names `a` as its sender and
    // reaches listener 2 alone; the second names no sender and reaches 1, then 2. The history
    // counts transmissions, not deliveries, hence two entries for three calls.
    PowerLine line;
    std::vector<int> heardBy;
    const int a = line.attach([&](const PowerLineFrame&) { heardBy.push_back(1); });
    line.attach([&](const PowerLineFrame&) { heardBy.push_back(2); });
    line.transmit({6, 6, 2}, a);
    line.transmit({6, 20, 2});  // from outside: both hear it
    EXPECT_THAT(heardBy, ElementsAre(2, 1, 2));
    EXPECT_EQ(line.history().size(), 2u);
}

TEST(SimulatedBoardValue, Options)
{
    EXPECT_TRUE(isSimulatedBoardValue("sim"));
    EXPECT_FALSE(isSimulatedBoardValue("simulator"));
    EXPECT_FALSE(isSimulatedBoardValue("/dev/parport0"));

    const auto plain = parseSimulatedBoardValue("sim");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->present && plain->powered);
    EXPECT_EQ(plain->idlePairIntervalMs, kSimulatedIdlePairMs);
    EXPECT_EQ(plain->stopAnsweringAfter, -1);

    // A slash separates remote presses, while a space separates frames within one press, so "A1
    // On/B.AllOff" makes two presses and the second holds a single frame. The `every` option is
    // given in seconds and stored in milliseconds: 5 becomes 5000.
    const auto full = parseSimulatedBoardValue("sim:absent,nopower,stall=7,idle=3,remote=A1 On/B.AllOff,every=5");
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->present);
    EXPECT_FALSE(full->powered);
    EXPECT_EQ(full->stopAnsweringAfter, 7);
    EXPECT_EQ(full->idlePairIntervalMs, 3);
    EXPECT_EQ(full->remoteEveryMs, 5000u);
    ASSERT_EQ(full->remotePresses.size(), 2u);
    EXPECT_EQ(full->remotePresses[1], (std::vector<PowerLineFrame>{{7, 16, 2}}));
}

TEST(SimulatedBoardValue, Malformed)
{
    for (const char* value : {"sim:stall=x", "sim:bogus", "sim:remote=Q9", "sim:idle=-1"}) {
        // Declared inside the loop so that a message left by one value cannot satisfy the check
        // for the next.
        std::string error;
        EXPECT_FALSE(parseSimulatedBoardValue(value, &error).has_value()) << value;
        EXPECT_FALSE(error.empty()) << value;
    }
}

// The board's own side of the registers, without the driver.
TEST(SimulatedBoardRegisters, PresenceEchoPowerAndAbsence)
{
    SimulatedPlixBoard board(nullptr, [] { return 0u; });
    board.writeControl(0x03);
    board.writeData(0xE1);
    EXPECT_EQ(board.readStatus() & 0x50, 0x50);  // echo on bit 4, power on bit 6
    board.writeData(0xE0);
    EXPECT_EQ(board.readStatus() & 0x10, 0);
    board.setPowered(false);
    EXPECT_EQ(board.readStatus() & 0x40, 0);
    board.setPresent(false);
    board.writeData(0xE1);
    // An absent board is recognised by a status that does not follow data bit 0, so two readings
    // are compared with each other instead of with a fixed value.
    const auto high = board.readStatus();
    board.writeData(0xE0);
    EXPECT_EQ(board.readStatus(), high);  // nothing answers
}

TEST(SimulatedBoardRegisters, HandsAValueOverInTwoHalves)
{
    SimulatedPlixBoard board(nullptr, [] { return 0u; });
    board.writeControl(0x03);
    // The low three bits come in the first half and the upper two in the second. With 29, bits 1
    // and 2 differ, yet both of their status lines read low, which shows that just the line for
    // bit 2 is inverted.
    board.queueRawPair(16 + 13, 0);  // house L: first value 29 = 0b11101
    board.writeControl(0x02);        // ask: control bit 0 low, receiving
    const auto first = board.readStatus();
    EXPECT_TRUE(first & 0x08);   // handshake up
    EXPECT_TRUE(first & 0x10);   // value bit 0
    EXPECT_FALSE(first & 0x20);  // value bit 1
    EXPECT_FALSE(first & 0x80);  // value bit 2, inverted
    board.writeControl(0x00);    // second half
    const auto second = board.readStatus();
    EXPECT_TRUE(second & 0x10);               // value bit 3
    EXPECT_TRUE(second & 0x20);               // value bit 4
    board.writeControl(0x01);                 // taken
    EXPECT_FALSE(board.readStatus() & 0x08);  // handshake down
}

}  // namespace
