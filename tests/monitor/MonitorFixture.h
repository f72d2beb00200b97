// A small house for the Monitor's tests: a unit table with a few units, the
// tracked states, and a clock the test moves by hand.
#pragma once

#include "monitor/TrafficDecoder.h"
#include "units/IconTypes.h"
#include "units/UnitTable.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <initializer_list>
#include <vector>

namespace lumora::testing {

struct ManualClock {
    std::uint32_t ms = 100000;
    std::tm local{};
    ManualClock()
    {
        // Wed Jun 30 21:49:08 1993
        local.tm_wday = 3;
        local.tm_mon = 5;
        local.tm_mday = 30;
        local.tm_hour = 21;
        local.tm_min = 49;
        local.tm_sec = 8;
        local.tm_year = 93;
    }
    MonitorClock clock()
    {
        return MonitorClock{[this] { return local; }, [this] { return ms; }};
    }
};

struct House {
    UnitTable table;
    UnitStateTable states;
    std::vector<int> repainted;

    House()
    {
        states.onUnitChanged = [this](int i) { repainted.push_back(i); };
    }

    int add(HouseCode house, int unit, IconClass cls, std::string location, std::string description)
    {
        const int i = table.count();
        UnitRecord& r = table[i];
        r = UnitRecord{};
        r.house = house;
        r.unit = unit;
        r.iconClass = cls;
        r.location = std::move(location);
        r.description = std::move(description);
        table.setCount(i + 1);
        return i;
    }
};

// A byte source over a fixed list of bytes.
struct ByteList {
    std::deque<int> bytes;
    ByteList(std::initializer_list<int> b) : bytes(b) {}
    ReportByteSource source()
    {
        return [this] {
            if (bytes.empty())
                return -1;
            const int b = bytes.front();
            bytes.pop_front();
            return b;
        };
    }
};

// FF x6, status, house|function, mask low, mask high, base house, checksum.
inline std::vector<int> reportBytes(std::uint8_t houseFunction, UnitMask mask, std::uint8_t base = 0x60)
{
    std::vector<int> b(6, 0xFF);
    const int low = mask & 0xFF;
    const int high = mask >> 8;
    b.insert(b.end(), {0x01, houseFunction, low, high, base, (0x01 + houseFunction + low + high + base) & 0xFF});
    return b;
}

inline std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumora::testing
