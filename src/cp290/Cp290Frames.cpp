#include "cp290/Cp290Frames.h"

#include <numeric>

namespace lumora::cp290 {

std::uint8_t sum8(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

namespace {

Frame header(Command command)
{
    Frame f(kFrameSyncCount, kSync);
    f.push_back(command);
    return f;
}

void append(Frame& f, std::span<const std::uint8_t> payload, bool withChecksum)
{
    f.insert(f.end(), payload.begin(), payload.end());
    if (withChecksum)
        f.push_back(sum8(payload));
}

}  // namespace

Frame setBaseHouseFrame(HouseCode house)
{
    Frame f = header(CmdSetBaseHouse);
    f.push_back(houseToCp290Byte(house));
    return f;
}

Frame directFrame(int function, HouseCode house, UnitMask mask, int level)
{
    std::array<std::uint8_t, direct::Size - 1> p{};
    p[direct::Function] = static_cast<std::uint8_t>(level * 16 + function);
    p[direct::House] = houseToCp290Byte(house);
    p[direct::MaskLow] = static_cast<std::uint8_t>(mask & 0xFF);
    p[direct::MaskHigh] = static_cast<std::uint8_t>(mask >> 8);
    Frame f = header(CmdDirect);
    append(f, p, true);
    return f;
}

Frame setClockFrame(int hour, int minute, std::uint8_t dayMask)
{
    std::array<std::uint8_t, clockset::Size - 1> p{};
    p[clockset::Minute] = static_cast<std::uint8_t>(minute);
    p[clockset::Hour] = static_cast<std::uint8_t>(hour);
    p[clockset::DayMask] = dayMask;
    Frame f = header(CmdSetClock);
    append(f, p, true);
    return f;
}

namespace {

Frame memoryFrame(int address, std::span<const std::uint8_t> data)
{
    Frame f = header(CmdDownload);
    f.push_back(static_cast<std::uint8_t>(address & 0xFF));
    f.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
    append(f, data, true);
    return f;
}

}  // namespace

Frame eventFrame(int slot, std::span<const std::uint8_t, 8> record)
{
    std::array<std::uint8_t, kEventBytes> wire{};
    for (int i = 0; i < kEventBytes; ++i)
        wire[i] = record[kWireToRecord[i]];
    return memoryFrame(eventAddress(slot), wire);
}

Frame auxFrame(int cell, std::uint8_t first, std::uint8_t second)
{
    const std::array<std::uint8_t, memwrite::AuxDataSize> data = {first, second};
    return memoryFrame(auxAddress(cell), data);
}

Frame bareFrame(Command command)
{
    return header(command);
}

}  // namespace lumora::cp290
