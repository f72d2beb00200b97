// A PLIX board with its TW523, behind the same three registers as the real
// one: the presence echo of data bit 0 on status bit 4, the power bit, the
// four-phase handshake for each 5-bit value in both directions, and a TW523
// on a modelled power line. Used by the tests and, through the [Devices]
// value "sim", by people without the board.
#pragma once

#include "plix/ParallelPort.h"
#include "plix/PlixHost.h"
#include "plix/PowerLine.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct SimulatedBoardOptions {
    bool present = true;
    bool powered = true;
    // A faulty echo: status bit 4 follows data bit 0 up, then stays high.
    bool echoSticksHigh = false;
    // Values taken from the driver before the board goes silent; -1 never.
    int stopAnsweringAfter = -1;
    // How often the board hands over a pair that carries no frame (the
    // driver only sends between pairs). 0: whenever it is asked.
    int idlePairIntervalMs = 0;
    // A neighbour's remote: one press (a few frames) every remoteEveryMs.
    std::vector<std::vector<PowerLineFrame>> remotePresses;
    std::uint32_t remoteEveryMs = 10000;
};

// The pacing of pairs without a frame that the "sim" value gives: about one
// half-cycle of 60 Hz mains.
inline constexpr int kSimulatedIdlePairMs = 8;

// True for "sim" and "sim:...".
bool isSimulatedBoardValue(std::string_view deviceValue);
// "sim" or "sim:" followed by options separated by commas:
//   absent | nopower | stall=N (silent after N values) | idle=MS |
//   remote=A1 On/A1 Off (presses separated by "/") | every=SECONDS
// Empty with *error set on a malformed value.
std::optional<SimulatedBoardOptions> parseSimulatedBoardValue(std::string_view deviceValue,
                                                              std::string* error = nullptr);

class SimulatedPlixBoard : public ParallelPort {
public:
    SimulatedPlixBoard(std::shared_ptr<PowerLine> line, MillisecondClock clock, SimulatedBoardOptions options = {});
    ~SimulatedPlixBoard() override;
    SimulatedPlixBoard(const SimulatedPlixBoard&) = delete;
    SimulatedPlixBoard& operator=(const SimulatedPlixBoard&) = delete;

    void writeData(std::uint8_t value) override;
    std::uint8_t readStatus() override;
    void writeControl(std::uint8_t value) override;

    // Switches.
    void setPresent(bool present) { options_.present = present; }
    void setPowered(bool powered) { options_.powered = powered; }
    // Goes silent after taking this many more values from the driver.
    void stopAnsweringAfter(int values);
    void resumeAnswering();
    bool answering() const { return !silent_; }

    // A frame sent by some other device on the line (every board hears it).
    void injectFrame(const PowerLineFrame& frame);
    // Frames in the text form of parsePowerLineFrames; false when unreadable.
    bool injectText(std::string_view frames);
    // A pair exactly as the board hands it over (first value below 16: no
    // frame), for noise that no frame on the line produces.
    void queueRawPair(std::uint8_t first, std::uint8_t second);

    // Every 5-bit value the driver handed to the board, in order.
    const std::vector<int>& valuesReceived() const { return values_; }
    void clearValuesReceived() { values_.clear(); }
    // Frames heard on the line that the driver has not yet taken.
    std::size_t framesWaiting() const { return heard_.size(); }
    PowerLine& powerLine() { return *line_; }

private:
    void react();
    void runRemote();
    bool offerValue();
    void valueTaken();
    void acceptValue(int value);
    void hear(const PowerLineFrame& frame);
    bool inUse() const { return !(control_ & 0x08); }

    std::shared_ptr<PowerLine> line_;
    MillisecondClock clock_;
    SimulatedBoardOptions options_;
    int lineId_ = 0;

    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0x0B;  // closed until the driver opens it
    bool handshake_ = false;       // status bit 3

    // Driver to board.
    bool latched_ = false;
    int latchedValue_ = 0;
    std::vector<int> command_;
    std::vector<int> values_;
    int untilSilent_ = -1;
    bool silent_ = false;
    bool echoStuck_ = false;

    // Board to driver: pairs of 16 + house, key (first value below 16 when
    // no frame was heard).
    bool presenting_ = false;
    int pairPhase_ = 0;
    std::uint8_t pair_[2] = {0, 0};
    bool pairFromQueue_ = false;
    std::optional<std::uint32_t> lastPairMs_;
    std::deque<std::array<std::uint8_t, 2>> heard_;

    std::optional<std::uint32_t> nextPressMs_;
    std::size_t nextPress_ = 0;
};

}  // namespace lumora
