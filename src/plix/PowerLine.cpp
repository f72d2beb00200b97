/*
 * Turns typed frame text into PLIX-coded frames and back, and carries frames between attached
 * receivers. The parser tries a token as a unit address, then as a function with its own house,
 * then as a bare function; one bad token rejects the whole text. The line records a frame and then
 * calls the receivers directly, in the order they were attached.
 */
#include "plix/PowerLine.h"

#include "core/X10.h"

#include <algorithm>
#include <cctype>

namespace lumora {

namespace {

std::string squeezedLower(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The key is 16 plus the index in the name table, because 0 to 15 are unit codes: index 3 gives
// 19.
std::optional<int> functionKey(std::string_view name)
{
    const std::string wanted = squeezedLower(name);
    for (std::size_t i = 0; i < x10::kPlixFunctionNames.size(); ++i)
        if (squeezedLower(x10::kPlixFunctionNames[i]) == wanted)
            return static_cast<int>(16 + i);
    return std::nullopt;
}

// The two-digit limit bounds n at 99 before the range check. "01" gives 1, while "0" and "17" are
// refused.
std::optional<int> unitNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > 2)
        return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 16)
        return std::nullopt;
    return n;
}

std::optional<HouseCode> houseOf(char c)
{
    return houseFromLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
}

}  // namespace

std::optional<std::vector<PowerLineFrame>> parsePowerLineFrames(std::string_view text)
{
    std::vector<PowerLineFrame> frames;
    HouseCode house = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\t') {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\t')
            ++end;
        std::string_view token = text.substr(pos, end - pos);
        pos = end;

        // A house letter alone decides nothing, since "Dim" also starts with one. The rest must be
        // a unit number or start with a dot; otherwise the token is looked up as a bare function.
        if (auto h = houseOf(token[0]); h && token.size() > 1) {
            if (auto unit = unitNumber(token.substr(1))) {
                house = *h;
                frames.push_back({houseToPlixCode(house), unitToPlixCode(*unit), 2});
                continue;
            }
            if (token[1] == '.') {
                auto key = functionKey(token.substr(2));
                if (!key)
                    return std::nullopt;
                // The named house holds for this frame only: in "A1 B.AllOff On" the On still goes
                // to house A.
                frames.push_back({houseToPlixCode(*h), static_cast<std::uint8_t>(*key), 2});
                continue;
            }
        }
        auto key = functionKey(token);
        if (!key)
            return std::nullopt;
        frames.push_back({houseToPlixCode(house), static_cast<std::uint8_t>(*key), 2});
    }
    return frames;
}

std::string powerLineFrameText(const PowerLineFrame& frame)
{
    const char letter = plixCodeToHouseLetter(frame.house);
    if (frame.key < 16)
        return std::string(1, letter) + std::to_string(plixCodeToUnit(frame.key));
    std::string name = plixKeyName(frame.key);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return std::string(1, letter) + "." + name;
}

int PowerLine::attach(Receiver receiver)
{
    // Ids start at 1 and are not reused, so none equals kOutside.
    const int id = nextId_++;
    receivers_.push_back({id, std::move(receiver)});
    return id;
}

void PowerLine::detach(int id)
{
    std::erase_if(receivers_, [id](const Attached& a) { return a.id == id; });
}

void PowerLine::transmit(const PowerLineFrame& frame, int senderId)
{
    history_.push_back(frame);
    // A receiver must not attach or detach during this loop, as that would invalidate the
    // iteration.
    for (const Attached& a : receivers_)
        if (a.id != senderId)
            a.receiver(frame);
}

}  // namespace lumora
