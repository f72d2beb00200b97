// The city list latlong.dat and what the "LATLONG" dialog makes of it.
//
// A line is "first part, second part, latitude, longitude": whole degrees,
// longitude positive west. The place name is everything before the second
// comma; the numbers read as leading integers. Lines end in CR LF or LF,
// and a last line without an end counts too. A line whose latitude or
// longitude reads as 0 (headings, comments, short lines) is skipped; a line
// of kCityLineMax bytes or more ends the reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora {

inline constexpr std::size_t kCityLineMax = 511;
inline constexpr const char* kCityFile = "latlong.dat";

struct CityEntry {
    std::string name;  // "City, Region"
    int latitude = 0;
    int longitude = 0;
    std::string text;  // the list entry
};

// The accepted lines, in file order.
std::vector<CityEntry> readCityList(std::string_view data);

// "%-25.25s\t%4d, %4d", the name cut or padded by characters.
std::string cityEntryText(std::string_view name, int latitude, int longitude);

// The entries as the list shows them: sorted by their text, letter case
// ignored.
std::vector<CityEntry> sortedCityList(std::vector<CityEntry> entries);

// The entry to select: the first entry (in sorted order) beginning with the
// name of the first line in file order that has both values; without one,
// the first entry beginning with "A". -1 when none.
int preselectedCity(const std::vector<CityEntry>& fileOrder, const std::vector<CityEntry>& sorted, int latitude,
                    int longitude);

// The numbers of a list entry: after its last tab, and after the next comma.
std::optional<std::pair<int, int>> cityEntryNumbers(std::string_view text);

}  // namespace lumora
