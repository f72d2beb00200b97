// Event files (*.X10): the open, the append, the layout trailer, and the
// list lines of every record read.
#include "FuzzSupport.h"

#include "events/EventFile.h"
#include "events/EventLine.h"

using namespace lumora;

// Runs the input through the event-file code by two roads: as a scratch file that is read, and as
// raw bytes for decodeLayoutTrailer. Records from a successful read are formatted in three sort
// modes and passed through stripKeys. No result is checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::writeScratch("fuzz.x10", data, size);
    EventSlots slots{};
    SortMode sort = SortMode::ByUnitThenTime;
    const SunTimes sun{300, 1200};
    const bool read = readEventFile(path, slots, sort, sun, 10);
    (void)readLayoutTrailer(path, 1024, 768);
    EventSlots target{};
    // The append gets one record, in slot 3 of an otherwise value-initialised set, whether or not
    // the read succeeded.
    target[3] = slots[0];
    (void)appendEventFile(path, target);
    (void)decodeLayoutTrailer(std::span(data, size));
    if (read) {
        EventLineContext context;
        context.sunTimes = &sun;
        context.unitText = [](HouseCode, int) -> std::optional<UnitLabelText> { return std::nullopt; };
        for (const TimerEvent& e : slots) {
            if (!e.isUsed())
                continue;
            for (SortMode mode : {SortMode::ByTime, SortMode::ByUnitThenTime, SortMode::ByUnitThenCommand})
                for (const std::string& line : formatEventLines(e, mode, EventLineOptions{false, true}, context))
                    (void)stripKeys(line);
        }
    }
    return 0;
}
