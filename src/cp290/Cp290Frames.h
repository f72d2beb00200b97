// Byte layouts of everything that crosses the wire to and from the CP290,
// each built or named in one place. Frames to the device start with sixteen
// 0xFF and the command number; answers from it start with six 0xFF and a
// status byte.
#pragma once

#include "core/X10.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumora::cp290 {

inline constexpr int kFrameSyncCount = 16;
inline constexpr int kAnswerSyncCount = 6;
inline constexpr std::uint8_t kSync = 0xFF;
inline constexpr std::uint8_t kEmpty = 0xFF;  // an empty slot or cell on upload

enum Command : std::uint8_t {
    CmdSetBaseHouse = 0,
    CmdDirect = 1,
    CmdSetClock = 2,
    CmdDownload = 3,
    CmdRequestStatus = 4,
    CmdEventUpload = 5,
    CmdAuxUpload = 6,
    CmdDiagnostics = 7,
};

// Offsets into a frame to the device; the payload starts after the command.
inline constexpr int kCommandOffset = kFrameSyncCount;
inline constexpr int kPayloadOffset = kFrameSyncCount + 1;

// Direct command payload (note: mask low byte first).
namespace direct {
inline constexpr int Function = 0;  // level * 16 + function number
inline constexpr int House = 1;
inline constexpr int MaskLow = 2;   // units 9..16, unit 9 in bit 7
inline constexpr int MaskHigh = 3;  // units 1..8, unit 1 in bit 7
inline constexpr int Checksum = 4;
inline constexpr int Size = 5;
}  // namespace direct

// Set-clock payload.
namespace clockset {
inline constexpr int Minute = 0;
inline constexpr int Hour = 1;
inline constexpr int DayMask = 2;
inline constexpr int Checksum = 3;
inline constexpr int Size = 4;
}  // namespace clockset

// Memory write payload: address low, address high, data, checksum of data.
namespace memwrite {
inline constexpr int AddressLow = 0;
inline constexpr int AddressHigh = 1;
inline constexpr int Data = 2;
inline constexpr int EventDataSize = 8;
inline constexpr int AuxDataSize = 2;
inline constexpr int AuxBase = 0x400;
}  // namespace memwrite

inline constexpr int kEventSlots = 128;
inline constexpr int kAuxCells = 256;
inline constexpr int kEventBytes = 8;

// Memory addresses: slot s at s * 8, cell c at 0x400 + 2c.
constexpr int eventAddress(int slot)
{
    return slot * kEventBytes;
}
constexpr int auxAddress(int cell)
{
    return memwrite::AuxBase + 2 * cell;
}

// Record bytes 0..7 in the order the CP290 keeps them: the record holds its
// UnitMask little-endian at bytes 4 and 5, the device high byte first.
inline constexpr std::array<int, kEventBytes> kWireToRecord = {0, 1, 2, 3, 5, 4, 6, 7};

// Status answer, offsets from its first 0xFF.
namespace status {
inline constexpr int Status = 6;
inline constexpr int Minute = 7;
inline constexpr int Hour = 8;
inline constexpr int DayMask = 9;
inline constexpr int House = 10;
inline constexpr int Checksum = 11;
inline constexpr int Size = 12;
}  // namespace status

// The 12-byte report after a direct command (and unprompted).
namespace report {
inline constexpr int Status = 6;
inline constexpr int HouseFunction = 7;  // house byte high nibble | function
inline constexpr int MaskLow = 8;
inline constexpr int MaskHigh = 9;
inline constexpr int BaseHouse = 10;
inline constexpr int Checksum = 11;
inline constexpr int Size = 12;
}  // namespace report

inline constexpr int kAckSize = 7;
inline constexpr int kUploadHeaderSize = 7;

// Status byte bits.
inline constexpr std::uint8_t kStatusUnreadable = 0x80;
inline constexpr std::uint8_t kStatusPowerOk = 0x01;  // 0 after a power loss
inline constexpr std::uint8_t kStatusDiagFailed = 0x01;

// The report's function number for a direct command's: the device reports a
// dim to a level as 4 and an up as 5.
constexpr int reportedFunction(int function)
{
    return function == 5 ? 4 : function == 6 ? 5 : function;
}

std::uint8_t sum8(std::span<const std::uint8_t> bytes);

using Frame = std::vector<std::uint8_t>;

Frame setBaseHouseFrame(HouseCode house);
Frame directFrame(int function, HouseCode house, UnitMask mask, int level);
Frame setClockFrame(int hour, int minute, std::uint8_t dayMask);
// record: bytes 0..7 of the event record.
Frame eventFrame(int slot, std::span<const std::uint8_t, 8> record);
Frame auxFrame(int cell, std::uint8_t first, std::uint8_t second);
// Commands 4 to 7 have no payload.
Frame bareFrame(Command command);

}  // namespace lumora::cp290
