/*
 * Plays the board's half of the register handshake in memory. There is no thread or timer:
 * register accesses run react(), which compares the control bits with the stored handshake state,
 * so nothing advances unless the driver writes or polls. Values from the driver gather in command_
 * until they form a frame for the power line. Frames heard from the line wait in heard_ and go to
 * the driver as pairs of values, each value read in two halves through readStatus().
 */
#include "plix/SimulatedPlixBoard.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace lumora {

namespace {

constexpr std::uint8_t kAbsentStatus = 0x7F;  // nothing on the cable: lines float high
constexpr std::array<int, 4> kStartSequence = {0, 0, 0, 31};

// The signed difference keeps the order right across the wrap of the 32-bit clock: now 5 and when
// 0xFFFFFFFB differ by 10, so the time is reached. It holds for spans below 2^31 ms.
bool reached(std::uint32_t now, std::uint32_t when)
{
    return static_cast<std::int32_t>(now - when) >= 0;
}

// The number must fill the whole text: an empty text, "5x", a negative number and one too large
// for int all give nullopt.
std::optional<int> parseNumber(std::string_view text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 0)
        return std::nullopt;
    return n;
}

}  // namespace

bool isSimulatedBoardValue(std::string_view value)
{
    return value == "sim" || value.starts_with("sim:");
}

std::optional<SimulatedBoardOptions> parseSimulatedBoardValue(std::string_view value, std::string* error)
{
    const auto fail = [&](std::string why) -> std::optional<SimulatedBoardOptions> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (!isSimulatedBoardValue(value))
        return fail("not a simulated board");
    SimulatedBoardOptions options;
    // Set before the options are read, so that "idle=" can override it; the struct's own default
    // of 0 would offer empty pairs without pacing.
    options.idlePairIntervalMs = kSimulatedIdlePairMs;
    std::string_view rest = value.size() > 3 ? value.substr(4) : std::string_view{};
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view option = rest.substr(0, comma);
        // Commas split options before their arguments are read, so the frames of one remote press
        // must be separated by blanks.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const std::size_t eq = option.find('=');
        const std::string_view name = option.substr(0, eq);
        const std::string_view arg = eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1);
        if (name == "absent") {
            options.present = false;
        } else if (name == "nopower") {
            options.powered = false;
        } else if (name == "stall" || name == "idle" || name == "every") {
            const auto n = parseNumber(arg);
            if (!n)
                return fail("\"" + std::string(name) + "\" needs a number");
            // "every" is in seconds and raised to at least 1, so every=0 gives 1000 ms.
            if (name == "stall")
                options.stopAnsweringAfter = *n;
            else if (name == "idle")
                options.idlePairIntervalMs = *n;
            else
                options.remoteEveryMs = static_cast<std::uint32_t>(std::max(1, *n)) * 1000u;
        } else if (name == "remote") {
            std::string_view presses = arg;
            while (!presses.empty()) {
                const std::size_t slash = presses.find('/');
                const auto frames = parsePowerLineFrames(presses.substr(0, slash));
                if (!frames)
                    return fail("unreadable frames in \"" + std::string(arg) + "\"");
                // Empty presses are dropped, so "A1 On//A1 Off" yields two presses.
                if (!frames->empty())
                    options.remotePresses.push_back(*frames);
                presses = slash == std::string_view::npos ? std::string_view{} : presses.substr(slash + 1);
            }
        } else if (!name.empty()) {
            return fail("unknown option \"" + std::string(name) + "\"");
        }
    }
    return options;
}

SimulatedPlixBoard::SimulatedPlixBoard(std::shared_ptr<PowerLine> line, MillisecondClock clock,
                                       SimulatedBoardOptions options)
    : line_(line ? std::move(line) : std::make_shared<PowerLine>()),
      clock_(clock ? std::move(clock) : steadyMillisecondClock()), options_(std::move(options))
{
    // The callback captures this, which is why the destructor must detach it from a line that may
    // outlive the board.
    lineId_ = line_->attach([this](const PowerLineFrame& frame) { hear(frame); });
    if (options_.stopAnsweringAfter >= 0)
        stopAnsweringAfter(options_.stopAnsweringAfter);
}

SimulatedPlixBoard::~SimulatedPlixBoard()
{
    line_->detach(lineId_);
}

// With 0 the board is silent at once; a negative count turns the countdown off.
void SimulatedPlixBoard::stopAnsweringAfter(int values)
{
    untilSilent_ = values;
    silent_ = values == 0;
}

// The handshake state was frozen while silent, so an exchange cut short continues at the next
// register access.
void SimulatedPlixBoard::resumeAnswering()
{
    untilSilent_ = -1;
    silent_ = false;
}

void SimulatedPlixBoard::writeData(std::uint8_t value)
{
    data_ = value;
    react();
}

void SimulatedPlixBoard::writeControl(std::uint8_t value)
{
    control_ = value;
    react();
}

std::uint8_t SimulatedPlixBoard::readStatus()
{
    // Polling alone must be able to raise the handshake, for example when an idle pair falls due
    // between two reads.
    react();
    if (!options_.present)
        return kAbsentStatus;
    bool lineA = data_ & 1;  // the presence echo
    if (options_.echoSticksHigh) {
        echoStuck_ = echoStuck_ || lineA;
        lineA = echoStuck_;
    }
    bool lineB = false;
    bool lineC = true;  // BUSY pin low reads 1: the port inverts it
    // Five bits travel over three lines in two halves. With power on, v = 21 (binary 10101) reads
    // as 0x58 while control bit 1 is set (bits 0 to 2) and as 0xE8 while it is clear (bits 3 and
    // 4).
    if (presenting_) {
        const int v = pair_[pairPhase_];
        if (control_ & 0x02) {
            lineA = v & 1;
            lineB = (v >> 1) & 1;
            lineC = !((v >> 2) & 1);
        } else {
            lineA = (v >> 3) & 1;
            lineB = (v >> 4) & 1;
        }
    }
    return static_cast<std::uint8_t>((handshake_ ? 0x08 : 0) | (lineA ? 0x10 : 0) | (lineB ? 0x20 : 0) |
                                     (options_.powered ? 0x40 : 0) | (lineC ? 0x80 : 0));
}

// The board's side of the handshake, looked at after every register access:
// the driver lowers control bit 0 to ask (for a value, or to hand one over,
// by control bit 2), the board raises status bit 3 to answer, the driver
// raises bit 0 when done and the board lowers bit 3.
void SimulatedPlixBoard::react()
{
    // Nothing is reset here: status bit 3 keeps its last level, so a driver waiting for it to
    // change waits in vain.
    if (!options_.present || !options_.powered || silent_)
        return;
    // Closing abandons the exchange and returns to the first half of a pair. heard_ is kept, so a
    // frame of which only one value was taken is offered again in full.
    if (!inUse()) {
        handshake_ = latched_ = presenting_ = false;
        pairPhase_ = 0;
        return;
    }
    runRemote();
    const bool asked = !(control_ & 0x01);
    if (control_ & 0x04) {  // the driver sends
        // pairPhase_ stays as it is, so the same half of the pair is offered again once the driver
        // receives. Lowering the handshake here also lets the test below latch a value in the same
        // call.
        if (presenting_) {  // it gave up the value being offered
            presenting_ = false;
            handshake_ = false;
        }
        // The value is latched at the moment bit 0 is seen low, so the driver must write the data
        // register first. The mask strips the upper bits: 0xF2 gives 18. The value counts only
        // when bit 0 rises again.
        if (!latched_ && !handshake_ && asked) {
            latched_ = true;
            latchedValue_ = data_ & 0x1F;
            handshake_ = true;
        } else if (latched_ && !asked) {
            latched_ = false;
            handshake_ = false;
            acceptValue(latchedValue_);
        }
    } else {  // the driver receives
        // The driver turned round before finishing the handshake, so the latched value is dropped
        // and never reaches acceptValue().
        if (latched_) {
            latched_ = false;
            handshake_ = false;
        }
        if (!presenting_ && !handshake_ && asked) {
            // With nothing to offer the handshake stays low and the request is tried again at the
            // next register access.
            if (offerValue()) {
                presenting_ = true;
                handshake_ = true;
            }
        } else if (presenting_ && !asked) {
            presenting_ = false;
            handshake_ = false;
            valueTaken();
        }
    }
}

bool SimulatedPlixBoard::offerValue()
{
    // The second value belongs to the pair already begun and must neither wait for the pacing nor
    // be replaced by a newly heard frame.
    if (pairPhase_ == 1)
        return true;
    const std::uint32_t now = clock_();
    // Heard frames skip the idle pacing. The front entry is only copied here; it leaves the queue
    // when both values are taken.
    if (!heard_.empty()) {
        pair_[0] = heard_.front()[0];
        pair_[1] = heard_.front()[1];
        // The very first pair is offered at once. Later empty ones wait out the interval, counted
        // from the last pair of either kind: at 8 ms, a pair at 100 is followed at 108.
        pairFromQueue_ = true;
    } else if (!lastPairMs_ || options_.idlePairIntervalMs <= 0 ||
               reached(now, *lastPairMs_ + static_cast<std::uint32_t>(options_.idlePairIntervalMs))) {
        pair_[0] = 0;
        pair_[1] = 0;
        pairFromQueue_ = false;
    } else {
        return false;
    }
    lastPairMs_ = now;
    return true;
}

void SimulatedPlixBoard::valueTaken()
{
    if (pairPhase_ == 0) {
        pairPhase_ = 1;
        return;
    }
    pairPhase_ = 0;
    // New frames join at the back, so the front is still the entry this pair was copied from.
    if (pairFromQueue_ && !heard_.empty())
        heard_.pop_front();
    pairFromQueue_ = false;
}

// The driver's values arrive as frames of three (house, key, repetitions),
// after a start sequence 0, 0, 0, 31 that realigns the board. A frame never
// starts 0, 0, 0 because its last value is at least 2.
void SimulatedPlixBoard::acceptValue(int value)
{
    values_.push_back(value);
    // The value that ends the countdown is still recorded and processed below; silence begins with
    // the next register access.
    if (untilSilent_ > 0 && --untilSilent_ == 0)
        silent_ = true;

    command_.push_back(value);
    if (command_.size() == kStartSequence.size() &&
        std::equal(command_.begin(), command_.end(), kStartSequence.begin())) {
        command_.clear();
        return;
    }
    // Three zeros wait for a fourth value. 0, 0, 0, 5 loses its first zero and becomes the frame
    // 0, 0, 5, whereas 0, 0, 0, 0 shrinks to three zeros and waits again.
    while (command_.size() >= 3) {
        const bool startOfSequence = command_[0] == 0 && command_[1] == 0 && command_[2] == 0;
        if (startOfSequence && command_.size() < kStartSequence.size())
            return;
        if (startOfSequence) {  // 0, 0, 0 and not 31: drop a value and look again
            command_.erase(command_.begin());
            continue;
        }
        const PowerLineFrame frame{static_cast<std::uint8_t>(command_[0] & 15),
                                   static_cast<std::uint8_t>(command_[1] & 31), command_[2]};
        command_.clear();
        // Sending under its own id keeps the board from hearing its own frame.
        line_->transmit(frame, lineId_);
    }
}

void SimulatedPlixBoard::hear(const PowerLineFrame& frame)
{
    // A TW523 without mains hears nothing; a closed board has nobody to
    // hand the frame to.
    if (!options_.present || !options_.powered || !inUse())
        return;
    // Adding 16 to the house marks the pair as a frame: house 3 with key 18 is queued as 19, 18.
    // The repetition count is not passed on.
    heard_.push_back({static_cast<std::uint8_t>(16 + (frame.house & 15)), static_cast<std::uint8_t>(frame.key & 31)});
}

// Bypasses the line and the checks of hear(), so a pair can be queued even while the board is
// closed.
void SimulatedPlixBoard::queueRawPair(std::uint8_t first, std::uint8_t second)
{
    heard_.push_back({static_cast<std::uint8_t>(first & 31), static_cast<std::uint8_t>(second & 31)});
}

void SimulatedPlixBoard::injectFrame(const PowerLineFrame& frame)
{
    // Goes out over the line rather than straight into heard_, so this board takes it only under
    // the conditions in hear().
    line_->transmit(frame, PowerLine::kOutside);
}

bool SimulatedPlixBoard::injectText(std::string_view text)
{
    const auto frames = parsePowerLineFrames(text);
    if (!frames)
        return false;
    // The whole text has been parsed by now, so unreadable text sends no frame at all.
    for (const PowerLineFrame& frame : *frames)
        injectFrame(frame);
    return true;
}

void SimulatedPlixBoard::runRemote()
{
    if (options_.remotePresses.empty())
        return;
    const std::uint32_t now = clock_();
    // The first call only starts the timing, so no press arrives before one full interval has
    // passed.
    if (!nextPressMs_) {
        nextPressMs_ = now + options_.remoteEveryMs;
        return;
    }
    if (!reached(now, *nextPressMs_))
        return;
    // Counted from now and not from the missed time, so a long gap between register accesses
    // yields one press instead of a burst.
    nextPressMs_ = now + options_.remoteEveryMs;
    const auto& press = options_.remotePresses[nextPress_ % options_.remotePresses.size()];
    ++nextPress_;
    for (const PowerLineFrame& frame : press)
        injectFrame(frame);
}

}  // namespace lumora
