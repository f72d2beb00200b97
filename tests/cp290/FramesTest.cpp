// Frames to the CP290, byte for byte.
#include "core/ConfigStore.h"
#include "cp290/Cp290Frames.h"
#include "cp290/Cp290Link.h"
#include "support/LinkFakes.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using testing::Bytes;
using testing::frameBytes;

// Checks the exact bytes the link writes for its requests, along with the state and timeout some
// of them set. The port is opened on a fake channel that collects what is written, and nothing
// answers. A frame is sixteen 0xFF bytes and then the payload, so the command number is at index
// 16. The channel keeps adding to what it holds, so a test clears it before the next request.
class Frames : public ::testing::Test, protected testing::FakeLinkRig {
protected:
    void SetUp() override { ASSERT_TRUE(link.openPort(0)); }
};

TEST_F(Frames, OnToA1)
{
    // The checksum leaves out the command number 0x01: 0x02 + 0x60 + 0x00 + 0x80 = 0xE2.
    link.sendUnitCommand(nullptr, cmd::On, 0, 0x8000, 0);
    EXPECT_EQ(channel.written, frameBytes({0x01, 0x02, 0x60, 0x00, 0x80, 0xE2}));
    EXPECT_EQ(link.state(), LinkState::AwaitAckReport);
    EXPECT_EQ(host.timer, 2000);
}

TEST_F(Frames, DirectCommandIdsGiveFunctionAndTimeout)
{
    struct Case {
        int id;
        std::uint8_t functionByte;
        int timeout;
    };
    // Level 3 rides in the high nibble of every function byte.
    const Case cases[] = {{222, 0x32, 2000},  {223, 0x33, 2000},  {224, 0x34, 10000}, {225, 0x35, 10000},
                          {226, 0x36, 10000}, {227, 0x32, 10000}, {228, 0x33, 10000}};
    for (const auto& c : cases) {
        channel.written.clear();
        link.sendUnitCommand(nullptr, c.id, 1, kAllUnits, 3);
        // Sixteen sync bytes and six of payload. It has to be an ASSERT, since the lines below
        // index up to 21.
        ASSERT_EQ(channel.written.size(), 22u);
        EXPECT_EQ(channel.written[17], c.functionByte) << c.id;
        EXPECT_EQ(channel.written[18], 0xE0) << "house B";
        EXPECT_EQ(channel.written[19], 0xFF);
        EXPECT_EQ(channel.written[20], 0xFF);
        // The cast keeps the low byte: for 0x32 the sum is 0x310, so 0x10 is sent.
        EXPECT_EQ(channel.written[21], static_cast<std::uint8_t>(c.functionByte + 0xE0 + 0xFF + 0xFF));
        EXPECT_EQ(host.timer, c.timeout) << c.id;
    }
}

TEST_F(Frames, DirectCommandSendsMaskLowByteFirstEventFrameHighFirst)
{
    link.sendDirectCommand(2, 0, 0x8001, 0);  // units 1 and 16
    EXPECT_EQ(channel.written, frameBytes({0x01, 0x02, 0x60, 0x01, 0x80, 0xE3}));

    channel.written.clear();
    // Record bytes 0..7: mode, days, hour, minute, mask (little-endian), house, command.
    const std::array<std::uint8_t, 8> record = {8, 0x7F, 18, 5, 0x00, 0x80, 0x60, 0x02};
    // The mask 0x8000 goes out as 0x80, 0x00, the reverse of the record. The checksum covers the
    // eight event bytes but not the command number or address; here it is 0x180, cut to 0x80.
    link.downloadEvent(0, record);
    EXPECT_EQ(channel.written, frameBytes({0x03, 0x00, 0x00, 8, 0x7F, 18, 5, 0x80, 0x00, 0x60, 0x02,
                                           static_cast<std::uint8_t>(8 + 0x7F + 18 + 5 + 0x80 + 0x60 + 2)}));
}

TEST_F(Frames, MemoryAddresses)
{
    const std::array<std::uint8_t, 8> record{};
    // Slot 127 is at 127 * 8 = 0x3F8, sent low byte first.
    link.downloadEvent(127, record);
    EXPECT_EQ(channel.written[17], 0xF8);
    EXPECT_EQ(channel.written[18], 0x03);

    channel.written.clear();
    // Cells follow the events at 0x400: 0x400 + 2 * 255 = 0x5FE.
    link.downloadAuxCell(255, 0x12, 0x34);
    EXPECT_EQ(channel.written, frameBytes({0x03, 0xFE, 0x05, 0x12, 0x34, 0x46}));

    channel.written.clear();
    // The first cell whose offset carries into the high address byte: 0x400 + 2 * 128 = 0x500.
    link.downloadAuxCell(128, 0x01, 0x02);
    EXPECT_EQ(channel.written, frameBytes({0x03, 0x00, 0x05, 0x01, 0x02, 0x03}));
}

TEST_F(Frames, BaseHouseClockAndBareCommands)
{
    // House M has code 0, so the payload is two zeros, and this frame has no checksum.
    link.setBaseHouseCode(12);  // M
    EXPECT_EQ(channel.written, frameBytes({0x00, 0x00}));

    channel.written.clear();
    // The call takes the hour first, while the frame carries the minute first.
    link.setClock(14, 7, 0x40);
    EXPECT_EQ(channel.written, frameBytes({0x02, 7, 14, 0x40, 7 + 14 + 0x40}));

    channel.written.clear();
    link.requestStatus();
    EXPECT_EQ(channel.written, frameBytes({0x04}));
    EXPECT_EQ(link.state(), LinkState::AwaitStatus);
    EXPECT_EQ(host.timer, 4000);

    const std::pair<void (Cp290Link::*)(), std::uint8_t> bare[] = {{&Cp290Link::requestEventUpload, 5},
                                                                   {&Cp290Link::requestAuxUpload, 6}};
    for (auto [call, number] : bare) {
        channel.written.clear();
        (link.*call)();
        EXPECT_EQ(channel.written, frameBytes({number}));
    }
    channel.written.clear();
    // Kept out of the table above because it returns a bool and does not fit the void member
    // pointer.
    EXPECT_TRUE(link.runDiagnostics());
    EXPECT_EQ(channel.written, frameBytes({0x07}));
}

}  // namespace
}  // namespace lumora
