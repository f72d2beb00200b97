// A model of the mains wiring between TW523s: whatever one of them sends,
// all the others hear. Frames are in PLIX codes (the TW523 bit order).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct PowerLineFrame {
    std::uint8_t house = 0;  // PLIX house code 0..15
    std::uint8_t key = 0;    // 0..15 a unit code, 16..31 a function
    int repetitions = 2;     // how often the frame went out in a row
    bool operator==(const PowerLineFrame&) const = default;
};

// Frames written as the user reads them: "A1" is the address of unit A1,
// "On", "Dim", "AllOff" (a function name without its blanks, any case) is
// that function for the house of the last address before it (A when there
// is none), and "B.AllOff" names the house itself. Tokens are separated by
// blanks or commas. Empty on an unknown token.
std::optional<std::vector<PowerLineFrame>> parsePowerLineFrames(std::string_view text);
// The same form back: "A1", "A.On".
std::string powerLineFrameText(const PowerLineFrame& frame);

class PowerLine {
public:
    using Receiver = std::function<void(const PowerLineFrame&)>;
    // The sender id of frames that come from elsewhere (a neighbour's
    // remote): every receiver hears them.
    static constexpr int kOutside = 0;

    // Returns the id under which the receiver sends.
    int attach(Receiver receiver);
    void detach(int id);

    // Every attached receiver except the sender hears the frame.
    void transmit(const PowerLineFrame& frame, int senderId = kOutside);
    // Every frame that went over the line, oldest first.
    const std::vector<PowerLineFrame>& history() const { return history_; }

private:
    struct Attached {
        int id;
        Receiver receiver;
    };
    std::vector<Attached> receivers_;
    std::vector<PowerLineFrame> history_;
    int nextId_ = 1;
};

}  // namespace lumora
