#include "configurator/CityList.h"

#include "core/ConfigStore.h"

#include <algorithm>
#include <cstdio>

namespace lumora {
namespace {

char fold(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (fold(text[i]) != fold(prefix[i]))
            return false;
    return true;
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<CityEntry> parseCityLine(std::string_view line)
{
    const auto first = line.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto second = line.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    // The latitude field is at least one character: the search for the
    // third comma starts behind it.
    if (second + 2 > line.size())
        return std::nullopt;
    const auto third = line.find(',', second + 2);
    if (third == std::string_view::npos)
        return std::nullopt;
    CityEntry e;
    e.name = std::string(line.substr(0, second));
    e.latitude = parseProfileInt(line.substr(second + 1));
    e.longitude = parseProfileInt(line.substr(third + 1));
    if (e.latitude == 0 || e.longitude == 0)
        return std::nullopt;
    e.text = cityEntryText(e.name, e.latitude, e.longitude);
    return e;
}

}  // namespace

std::vector<CityEntry> readCityList(std::string_view data)
{
    std::vector<CityEntry> entries;
    std::size_t pos = 0;
    while (pos < data.size()) {
        auto end = data.find('\n', pos);
        std::string_view line = data.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= kCityLineMax)
            break;
        if (auto e = parseCityLine(line))
            entries.push_back(std::move(*e));
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return entries;
}

constexpr std::size_t kNameWidth = 25;

// The name cut to kNameWidth characters (never inside one), and how many
// characters that is.
static std::pair<std::string, std::size_t> cutName(std::string_view name)
{
    std::string text;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isContinuation(name[i])) {
            if (characters == kNameWidth)
                break;
            ++characters;
        }
        text += name[i];
    }
    return {text, characters};
}

std::string cityEntryText(std::string_view name, int latitude, int longitude)
{
    auto [text, characters] = cutName(name);
    text.append(kNameWidth - characters, ' ');
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "\t%4d, %4d", latitude, longitude);
    return text + numbers;
}

std::vector<CityEntry> sortedCityList(std::vector<CityEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const CityEntry& a, const CityEntry& b) {
        return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                            [](char x, char y) { return fold(x) < fold(y); });
    });
    return entries;
}

int preselectedCity(const std::vector<CityEntry>& fileOrder, const std::vector<CityEntry>& sorted, int latitude,
                    int longitude)
{
    std::string wanted = "A";
    for (const auto& e : fileOrder) {
        if (e.latitude == latitude && e.longitude == longitude) {
            wanted = cutName(e.name).first;
            break;
        }
    }
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (startsWithIgnoreCase(sorted[i].text, wanted))
            return static_cast<int>(i);
    return -1;
}

std::optional<std::pair<int, int>> cityEntryNumbers(std::string_view text)
{
    // The entry ends in "\t%4d, %4d": its last tab, since a name may hold one.
    const auto tab = text.rfind('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    const auto comma = text.find(',', tab);
    if (comma == std::string_view::npos)
        return std::nullopt;
    return std::pair{parseProfileInt(text.substr(tab + 1)), parseProfileInt(text.substr(comma + 1))};
}

}  // namespace lumora
