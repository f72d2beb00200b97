// The driver of the PLIX evaluation board (a TW523 power-line interface on
// a parallel port): opening and detection, the polled receive handshake,
// the send of direct commands in 5-bit values, and closing.
//
// Register use (register values, see ParallelPort.h):
//   data    bits 0-4  the 5-bit value being sent (bit 0 alone in the
//                     presence test); bits 5-7 are 1 while the board is in
//                     use, so values go out as value + 0xE0; 0 when closed
//   status  bit 3     handshake line from the board
//           bits 4, 5 value lines (bit 4 echoes data bit 0 in the presence
//                     test); bit 7 value line, read inverted
//           bit 6     1 when the TW523 has mains power
//   control bit 0     handshake line to the board
//           bit 1     which half of a received value is on the value lines
//                     (1 the first, 0 the second)
//           bit 2     1 while sending, 0 while receiving
//           bit 3     1 when closed, 0 while in use
#pragma once

#include "core/CommandIds.h"
#include "core/ConfigStore.h"
#include "core/X10.h"
#include "plix/ParallelPort.h"
#include "plix/PlixHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lumora {

// Steps 0..16 -> repetitions of the Dim or Bright frame. One step gives 2;
// the table skips 16, so fifteen steps give 17 and sixteen give 18.
inline constexpr std::array<std::uint8_t, 17> kPlixStepTable = {0,  2,  3,  4,  5,  6,  7,  8, 9,
                                                                10, 11, 12, 13, 14, 15, 17, 18};

// The report that tells the Monitor to start its PLIX decoding afresh (a
// first value of 16, beyond any house code).
inline constexpr std::uint32_t kPlixResetReport = 0x1000;

// lParam of a report: low word house * 256 + key, high word the step count.
constexpr std::uint32_t plixReport(int house, int key, int count = 0)
{
    return (static_cast<std::uint32_t>(count & 0xFFFF) << 16) |
           static_cast<std::uint32_t>(((house & 0xFF) << 8) | (key & 0xFF));
}

class PlixLink {
public:
    enum class Mode { Idle = 0, Opening = 1, ReadFirst = 2, ReadSecond = 3 };

    // Polls of the status port a send handshake waits for the board before
    // "PLIX Timeout.".
    static constexpr int kSendWaitPolls = 80000;
    static constexpr int kDetectionDelayMs = 1000;
    static constexpr int kCloseDeadlineMs = 2000;

    // config may be null (nothing is written then).
    PlixLink(PlixHost& host, PortOpener opener, MillisecondClock clock, ConfigStore* config = nullptr);
    ~PlixLink();
    PlixLink(const PlixLink&) = delete;
    PlixLink& operator=(const PlixLink&) = delete;

    // Interface menu: LPT1..LPT3 (port 0..2, the items 248..250). Choosing
    // the port already selected does nothing.
    void selectPlixPort(int port);
    // Interface menu "&No PLIX" (254).
    void selectNoPlix();
    // At start-up: the port of "PLIX" in the configuration, if any.
    void startFromConfiguration(std::optional<int> port);

    // Opens the selected port and starts the one-second detection timer.
    void openPlix();
    // Finishes a pair being read (at most 2000 ms, then a beep) and leaves
    // the board closed. The port stays selected and open.
    void closePlix();
    // At exit: closePlix and let go of the port.
    void shutdown();

    // Timer 2 of the main window: the detection.
    void onTimer2();

    // One step of the polled state machine: a receive step, and between
    // pairs the pending send. Returns true when it moved on, false when it
    // is waiting for the board (or nothing is selected).
    bool plixIdleStep();

    // Stores the pending send: command 222..228 or 360, a house index, a
    // UnitMask and a step count (1..16 for Dim and Bright).
    void plixQueueCommand(int commandId, HouseCode house, UnitMask units, int steps);

    // A port is selected (also while it is being opened): sendUnitCommand
    // hands its commands to plixQueueCommand with the level + 1 as steps.
    bool active() const { return selection_.has_value(); }
    // A port is selected and open: the program must poll plixIdleStep().
    bool wantsPolling() const { return selection_.has_value() && port_ != nullptr; }
    std::optional<int> selection() const { return selection_; }
    // The open port (a SimulatedPlixBoard for "sim"), or null.
    ParallelPort* port() const { return port_.get(); }
    Mode mode() const { return mode_; }
    int handshakeStep() const { return step_; }
    bool echoFlag() const { return echo_; }
    bool sendPending() const { return pending_.has_value(); }
    bool firstSendDone() const { return firstSendDone_; }

private:
    struct PendingSend {
        int commandId;
        HouseCode house;
        UnitMask units;
        int steps;
    };

    void writeControl();
    void setControlBit(int bit, bool on);
    std::uint8_t readStatus();
    bool statusBit(int bit) const { return (status_ >> bit) & 1; }

    bool receiveStep();
    std::uint8_t readValue();
    void completePair();

    bool performSend();
    bool sendCommand(const PendingSend& send);
    bool sendFrame(int house, int key, int count);
    bool sendValue(int value);
    bool waitSendHandshake(bool level);
    void giveUpAfterTimeout();

    bool waitUntil(bool level, std::uint32_t deadline);
    void finishAndClose();
    void finishPairHandshakes(std::uint32_t deadline);
    void closeBoard();

    void giveUpOpening(const std::string& text);
    void endOpening();
    void releasePort();
    void post(std::uint32_t lParam) { host_.postPlixReport(lParam); }

    PlixHost& host_;
    PortOpener opener_;
    MillisecondClock clock_;
    ConfigStore* config_;

    std::unique_ptr<ParallelPort> port_;  // null: the port addresses are 0
    std::optional<int> selection_;
    Mode mode_ = Mode::Idle;
    int step_ = 0;
    std::uint8_t control_ = 0x0B;
    std::uint8_t status_ = 0;
    std::uint8_t first_ = 0;
    std::uint8_t second_ = 0;
    std::optional<PendingSend> pending_;
    bool firstSendDone_ = false;
    bool echo_ = false;
    bool opening_ = false;  // cursor busy, detection timer running
};

}  // namespace lumora
