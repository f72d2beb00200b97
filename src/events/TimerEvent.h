// The 12-byte timer event record, its 128-slot list, the three list orders
// and the program-wide condition switchboard the events are tested against.
//
// Bytes 0..7 are the CP290's own event layout and go to the device as they
// are; bytes 8..11 (the AuxWord) are ours and ride in the CP290's auxiliary
// cells. The same 12 bytes are an event file record and the clipboard form.
#pragma once

#include "core/X10.h"

#include <array>
#include <cstdint>
#include <string>

namespace lumora {

enum class EventMode : std::uint8_t {
    Empty = 0,
    Tomorrow = 2,
    Today = 4,
    Normal = 8,
    Security = 9,
    Now = 16,
};

enum class SunMode : std::uint8_t {
    AsDisplayed = 0,
    Sunrise = 1,
    Sunset = 2,
    SunrisePlus = 3,
    SunriseMinus = 4,
    SunsetPlus = 5,
    SunsetMinus = 6,
    // Only ever seen on the wire (a download marker); turned back into 0 on upload.
    WireMarker = 7,
};

// A list window's order, held as the menu command that selects it. The
// values are stored in event files and, less 321, in "X10.INI".
enum class SortMode : std::uint16_t {
    ByTime = 321,
    ByUnitThenCommand = 322,
    ByUnitThenTime = 323,
};

inline constexpr bool isSortMode(int value)
{
    return value >= 321 && value <= 323;
}

// Weekday bits of Days: bit 0 Monday ... bit 6 Sunday.
inline constexpr std::uint8_t kEveryDay = 127;
inline constexpr std::uint8_t kWeekend = 96;
inline constexpr std::uint8_t kWeekdays = 31;

// 12-bit month values (bit 0 = January).
inline constexpr std::uint16_t kAllYear = 4095;

// The system's four bytes (8..11, little-endian) of an event.
struct AuxWord {
    static constexpr std::uint32_t kDisabledBit = 1u << 0;
    static constexpr int kMonthsShift = 1;
    static constexpr std::uint32_t kMonthsMask = 0xFFFu;
    static constexpr int kUserCondsShift = 13;
    static constexpr std::uint32_t kUserCondsMask = 0xFFu;
    static constexpr int kSunModeShift = 21;
    static constexpr std::uint32_t kSunModeMask = 0x7u;
    static constexpr std::uint32_t kFreezeBit = 1u << 24;
    static constexpr std::uint32_t kVacationBit = 1u << 25;
    static constexpr int kOffsetShift = 26;
    static constexpr std::uint32_t kOffsetMask = 0x3Fu;

    std::uint32_t value = 0;

    bool disabled() const { return value & kDisabledBit; }
    void setDisabled(bool on) { setBit(kDisabledBit, on); }
    // Bit 0 January ... bit 11 December.
    std::uint16_t months() const { return static_cast<std::uint16_t>(field(kMonthsShift, kMonthsMask)); }
    void setMonths(std::uint16_t months) { setField(kMonthsShift, kMonthsMask, months); }
    // Bit 0 User1 ... bit 7 User8.
    std::uint8_t userConds() const { return static_cast<std::uint8_t>(field(kUserCondsShift, kUserCondsMask)); }
    void setUserConds(std::uint8_t conds) { setField(kUserCondsShift, kUserCondsMask, conds); }
    SunMode sunMode() const { return static_cast<SunMode>(field(kSunModeShift, kSunModeMask)); }
    void setSunMode(SunMode mode) { setField(kSunModeShift, kSunModeMask, static_cast<std::uint32_t>(mode)); }
    bool freeze() const { return value & kFreezeBit; }
    void setFreeze(bool on) { setBit(kFreezeBit, on); }
    bool vacation() const { return value & kVacationBit; }
    void setVacation(bool on) { setBit(kVacationBit, on); }
    int offsetSteps() const { return static_cast<int>(field(kOffsetShift, kOffsetMask)); }
    void setOffsetSteps(int steps) { setField(kOffsetShift, kOffsetMask, static_cast<std::uint32_t>(steps)); }

    bool operator==(const AuxWord&) const = default;

private:
    std::uint32_t field(int shift, std::uint32_t mask) const { return (value >> shift) & mask; }
    void setField(int shift, std::uint32_t mask, std::uint32_t v)
    {
        value = (value & ~(mask << shift)) | ((v & mask) << shift);
    }
    void setBit(std::uint32_t bit, bool on) { value = on ? (value | bit) : (value & ~bit); }
};

struct TimerEvent {
    static constexpr std::size_t kSize = 12;
    // Byte offsets.
    static constexpr std::size_t kMode = 0;
    static constexpr std::size_t kDays = 1;
    static constexpr std::size_t kHour = 2;
    static constexpr std::size_t kMinute = 3;
    static constexpr std::size_t kUnitsLow = 4;   // units 9..16, bit 7 = unit 9
    static constexpr std::size_t kUnitsHigh = 5;  // units 1..8, bit 7 = unit 1
    static constexpr std::size_t kHouseByte = 6;
    static constexpr std::size_t kCommandByte = 7;
    static constexpr std::size_t kAux = 8;

    std::array<std::uint8_t, kSize> bytes{};

    EventMode mode() const { return static_cast<EventMode>(bytes[kMode]); }
    void setMode(EventMode mode) { bytes[kMode] = static_cast<std::uint8_t>(mode); }
    // Mode 0 marks a free slot whatever the other eleven bytes hold.
    bool isUsed() const { return bytes[kMode] != 0; }

    std::uint8_t days() const { return bytes[kDays]; }
    void setDays(std::uint8_t days) { bytes[kDays] = days; }
    std::uint8_t hour() const { return bytes[kHour]; }
    void setHour(std::uint8_t hour) { bytes[kHour] = hour; }
    std::uint8_t minute() const { return bytes[kMinute]; }
    void setMinute(std::uint8_t minute) { bytes[kMinute] = minute; }

    UnitMask units() const { return static_cast<UnitMask>(bytes[kUnitsLow] | (bytes[kUnitsHigh] << 8)); }
    void setUnits(UnitMask mask)
    {
        bytes[kUnitsLow] = static_cast<std::uint8_t>(mask & 0xFF);
        bytes[kUnitsHigh] = static_cast<std::uint8_t>(mask >> 8);
    }

    std::uint8_t houseByte() const { return bytes[kHouseByte]; }
    void setHouseByte(std::uint8_t byte) { bytes[kHouseByte] = byte; }
    HouseCode house() const { return cp290ByteToHouse(bytes[kHouseByte]); }
    // Sets the high nibble; the low nibble (hidden days) is kept.
    void setHouse(HouseCode house)
    {
        bytes[kHouseByte] = static_cast<std::uint8_t>(houseToCp290Byte(house) | (bytes[kHouseByte] & 0x0F));
    }

    std::uint8_t commandByte() const { return bytes[kCommandByte]; }
    void setCommandByte(std::uint8_t byte) { bytes[kCommandByte] = byte; }
    // CP290 function number (cp290fn: 2 On .. 6 Up).
    int function() const { return bytes[kCommandByte] & 0x0F; }
    // 0 brightest .. 15 dimmest; meaningful for Dim.
    int dimLevel() const { return bytes[kCommandByte] >> 4; }
    void setFunction(int function, int dimLevel = 0)
    {
        bytes[kCommandByte] = static_cast<std::uint8_t>(((dimLevel & 0x0F) << 4) | (function & 0x0F));
    }

    AuxWord aux() const
    {
        return AuxWord{static_cast<std::uint32_t>(bytes[kAux]) | (static_cast<std::uint32_t>(bytes[kAux + 1]) << 8) |
                       (static_cast<std::uint32_t>(bytes[kAux + 2]) << 16) |
                       (static_cast<std::uint32_t>(bytes[kAux + 3]) << 24)};
    }
    void setAux(AuxWord aux)
    {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[kAux + i] = static_cast<std::uint8_t>(aux.value >> (8 * i));
    }

    // Shorthands over the AuxWord.
    bool disabled() const { return aux().disabled(); }
    std::uint16_t months() const { return aux().months(); }
    std::uint8_t userConds() const { return aux().userConds(); }
    SunMode sunMode() const { return aux().sunMode(); }
    bool freeze() const { return aux().freeze(); }
    bool vacation() const { return aux().vacation(); }
    int offsetSteps() const { return aux().offsetSteps(); }

    bool operator==(const TimerEvent&) const = default;
};
static_assert(sizeof(TimerEvent) == TimerEvent::kSize);

// The CP290's capacity; in the Current list the slot number is the device's
// event number.
inline constexpr int kEventSlotCount = 128;
using EventSlots = std::array<TimerEvent, kEventSlotCount>;
// What firstFreeSlot gives for a full list; callers treat anything above 128
// as full.
inline constexpr int kNoFreeSlot = 129;

// Vacation, the eight user conditions and the month the program started in,
// held in the bit positions of an AuxWord: the current month is a single bit
// among the month bits, vacation is the vacation bit, and the true user
// conditions are the user condition bits.
struct ConditionState {
    static constexpr int kUserConditions = 8;
    static constexpr std::size_t kNameLength = 24;

    std::array<std::string, kUserConditions> names{};  // empty: a free position
    AuxWord bits{};

    bool vacation() const { return bits.vacation(); }
    void setVacation(bool on) { bits.setVacation(on); }
    // position 1..8
    bool isTrue(int position) const { return bits.userConds() & (1u << (position - 1)); }
    void setTrue(int position, bool on)
    {
        const auto bit = static_cast<std::uint8_t>(1u << (position - 1));
        bits.setUserConds(static_cast<std::uint8_t>(on ? (bits.userConds() | bit) : (bits.userConds() & ~bit)));
    }
    // month 1..12
    void setCurrentMonth(int month) { bits.setMonths(static_cast<std::uint16_t>(1u << (month - 1))); }
    std::uint16_t currentMonthBit() const { return bits.months(); }
};

}  // namespace lumora
