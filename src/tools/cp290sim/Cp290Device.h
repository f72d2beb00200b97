// The CP290 as its host sees it: bytes in, bytes out. It keeps 128 event
// slots of 8 bytes and 256 auxiliary cells of 2 bytes (0xFF when empty), a
// running clock and a base house code, answers every frame, reports direct
// commands and its own timer events, and ignores frames it cannot use.
// Time is given by the caller in milliseconds, so the program and the tests
// drive it alike.
#pragma once

#include "core/X10.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace lumora::sim {

struct DeviceOptions {
    bool powerLost = false;    // status bit 0 clear until the clock or base is set
    bool silent = false;       // takes frames, answers nothing
    bool badChecksum = false;  // every checksum it sends is off by one
    bool failDiagnostics = false;
    int diagnosticsMs = 2000;    // how long the self-test takes
    int silentAfterFrames = -1;  // >= 0: answers that many frames, then none
};

class Cp290Device {
public:
    static constexpr int kMemorySize = 0x600;
    static constexpr int kMinuteMs = 60000;

    // startMinuteOfWeek: 0 is Monday 00:00.
    explicit Cp290Device(DeviceOptions options = {}, int startMinuteOfWeek = 0, long long nowMs = 0);

    void receive(std::uint8_t byte, long long nowMs);
    // Runs the clock: timer events whose minute has come are sent and
    // reported; a frame left unfinished for a second is dropped.
    void tick(long long nowMs);

    // Bytes to send, in order; none are ready before readyAt().
    std::deque<std::uint8_t>& outbox() { return out_; }
    long long readyAt() const { return holdUntil_; }

    // An unprompted report, as after a command sent from the keypad.
    void sendReport(HouseCode house, UnitMask mask, int reportFunction);

    // Direct memory access for set-up (tests, benches, --fill).
    std::array<std::uint8_t, kMemorySize>& memory() { return mem_; }
    void fillMemory();
    void setPowerLost(bool lost) { powerLost_ = lost; }
    void setSilent(bool silent) { options_.silent = silent; }
    void setBadChecksum(bool bad) { options_.badChecksum = bad; }
    void setBaseHouse(HouseCode house) { baseHouseByte_ = houseToCp290Byte(house); }
    HouseCode baseHouse() const { return cp290ByteToHouse(baseHouseByte_); }
    // Minute of the week now (0 = Monday 00:00).
    int minuteOfWeek(long long nowMs) const;
    void setClock(int minuteOfWeek, long long nowMs);

    // One line per frame received and per thing done, for the log.
    std::function<void(const std::string&)> log;

private:
    enum class Rx { Hunt, Payload };

    void startFrame(std::uint8_t command, long long nowMs);
    void execute(long long nowMs);
    void drop(const std::string& why);
    void dropKeepingSync(const std::string& why, int trailing);
    int payloadSize() const;  // -1: not yet known (memory writes), -2: bad address

    std::uint8_t statusByte() const { return powerLost_ ? 0x00 : 0x01; }
    void sendSync();
    void sendAck(std::uint8_t status);
    void sendChecksum(std::uint8_t sum);
    void sendReportBytes(std::uint8_t houseFunction, std::uint8_t maskLow, std::uint8_t maskHigh);
    void sendEventUpload();
    void sendAuxUpload();
    void runTimerEvents(int minuteOfWeek);
    void logFrame(const char* what);

    DeviceOptions options_;
    std::array<std::uint8_t, kMemorySize> mem_{};
    std::deque<std::uint8_t> out_;
    long long holdUntil_ = 0;

    Rx rx_ = Rx::Hunt;
    int syncCount_ = 0;
    std::uint8_t command_ = 0;
    std::vector<std::uint8_t> payload_;
    std::vector<std::uint8_t> frame_;  // everything since the sync, for the log
    long long lastByteMs_ = 0;

    bool powerLost_ = false;
    std::uint8_t baseHouseByte_ = 0x60;  // A
    int clockAtSet_ = 0;                 // minute of the week
    long long clockSetMs_ = 0;
    int lastRunMinute_ = -1;
    int framesTaken_ = 0;
};

// The 0x600 bytes of memory as one line of hex digits, and back (false on
// anything but 3072 hex digits).
std::string memoryHex(const std::array<std::uint8_t, Cp290Device::kMemorySize>& memory);
bool parseMemoryHex(const std::string& text, std::array<std::uint8_t, Cp290Device::kMemorySize>& memory);

// "A1 on", "B3,5,7 off", "P16 dim": house letter, units, function name or
// report number. Returns false on anything else.
bool parseReportRequest(const std::string& text, HouseCode& house, UnitMask& mask, int& function);

}  // namespace lumora::sim
