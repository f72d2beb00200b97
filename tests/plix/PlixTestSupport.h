// A host that records what the PLIX driver asks of the main window, a
// clock the test moves, and a fixture that hands the driver simulated
// boards on one power line.
#pragma once

#include "core/ConfigKeys.h"
#include "core/ConfigStore.h"
#include "plix/PlixLink.h"
#include "plix/PlixPoller.h"
#include "plix/SimulatedPlixBoard.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumora::testing {

struct RecordingHost : PlixHost {
    void startTimer2(int ms) override { ++timer2Starts, timer2Ms = ms; }
    void killTimer2() override { ++timer2Kills; }
    void stopTimer1() override { ++timer1Stops; }
    void restartStatusTimeout() override { ++statusRestarts; }
    void postPlixReport(std::uint32_t lParam) override { reports.push_back(lParam); }
    void setOpeningCursor(bool busy) override { cursorBusy = busy; }
    void setMenuCheck(int id, bool checked) override { checks[id] = checked; }
    void setBrightEnabled(bool enabled) override { brightEnabled = enabled; }
    void setPlixMenus(bool plix) override { plixMenus = plix; }
    void plixSendDone(bool sent) override { sendsDone.push_back(sent); }

    bool checked(int id) const
    {
        const auto it = checks.find(id);
        return it != checks.end() && it->second;
    }

    int timer2Starts = 0, timer2Kills = 0, timer2Ms = 0, timer1Stops = 0, statusRestarts = 0;
    std::vector<std::uint32_t> reports;
    std::map<int, bool> checks;
    std::optional<bool> brightEnabled, plixMenus;
    bool cursorBusy = false;
    std::vector<bool> sendsDone;
};

// Names the cases of a parameterised test by their `name` field.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Advances by `step` at every reading, so that deadlines pass even in a
// loop that only polls.
struct SteppingClock {
    std::uint32_t now = 1000;
    std::uint32_t step = 0;
    MillisecondClock fn()
    {
        return [this] { return now += step; };
    }
};

class PlixFixture : public ::testing::Test {
protected:
    PlixFixture() : config(dir / "X10.INI") { link = makeLink(host); }

    std::unique_ptr<PlixLink> makeLink(PlixHost& h)
    {
        PortOpener opener = [this](int) {
            ++opens;
            auto b = std::make_unique<SimulatedPlixBoard>(line, clock.fn(), options);
            board = b.get();
            return OpenedPort{std::move(b), {}};
        };
        return std::make_unique<PlixLink>(h, std::move(opener), clock.fn(), &config);
    }

    // Select a port and let the detection find the board.
    void openFound(int port = 0)
    {
        link->selectPlixPort(port);
        link->onTimer2();
        ASSERT_EQ(link->mode(), PlixLink::Mode::ReadFirst);
        host.reports.clear();
    }

    void pump(int slices = 20)
    {
        for (int i = 0; i < slices; ++i)
            runPlixSlice(*link);
    }

    void send(int id, HouseCode house, UnitMask units, int steps)
    {
        link->plixQueueCommand(id, house, units, steps);
        pump();
        ASSERT_FALSE(link->sendPending());
    }

    TempDir dir;
    ConfigStore config;
    ScriptedMessages messages;
    RecordingHost host;
    SteppingClock clock;
    std::shared_ptr<PowerLine> line = std::make_shared<PowerLine>();
    SimulatedBoardOptions options;
    SimulatedPlixBoard* board = nullptr;  // owned by the link
    int opens = 0;
    std::unique_ptr<PlixLink> link;
};

}  // namespace lumora::testing
