// The bridge over a recording bus and a fake interface: what a connection
// publishes, how set messages become commands one exchange at a time, what
// is refused, and that states follow the tracker only.
#include "bridge/Bridge.h"
#include "core/CommandIds.h"
#include "monitor/ApplyFunction.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <vector>

using namespace lumora;
using namespace lumora::bridge;
using nlohmann::json;

namespace {

struct Published {
    std::string topic;
    std::string payload;
    bool retain;
};

// Stands in for the broker connection: it keeps what is published and subscribed, in order, so a
// test can clear the log and look at one step alone.
struct RecordingBus : PubSub {
    void publish(const std::string& topic, const std::string& payload, bool retain) override
    {
        log.push_back({topic, payload, retain});
    }
    void subscribe(const std::string& filter) override { filters.push_back(filter); }
    // The last payload of a topic, or nullopt.
    std::optional<std::string> last(const std::string& topic) const
    {
        // Searching from the end gives the newest payload, as a broker keeps the last retained
        // one. An empty payload comes back as "" and not as nullopt, which lets tests tell a
        // cleared topic from one that was never published.
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->topic == topic)
                return it->payload;
        return std::nullopt;
    }
    std::vector<Published> log;
    std::vector<std::string> filters;
};

// One call of sendUnitCommand. The defaulted comparison lets whole vectors of these be compared,
// so order and count are checked together with the contents.
struct Sent {
    int commandId;
    HouseCode house;
    UnitMask mask;
    int level;
    bool operator==(const Sent&) const = default;
};

struct FakePort : BridgePort {
    bool deviceAvailable() const override { return available; }
    bool readyForCommand() const override { return ready; }
    void sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level) override
    {
        sent.push_back({commandId, house, mask, level});
        // A test has to set ready again before the next command can go out, which plays the end of
        // the exchange.
        ready = false;  // one exchange at a time
    }
    bool available = true;
    bool ready = true;
    std::vector<Sent> sent;
};

// Three units: lamp A1, appliance A3 and lamp B2, with houses counted from 0 for A. They are added
// after the bridge member has been built, so the bridge has to see the live table and not a copy
// taken at construction.
struct BridgeFixture : ::testing::Test {
    BridgeFixture()
    {
        addUnit(0, 1, IconClass::Lamp, "Hall", "Ceiling");
        addUnit(0, 3, IconClass::Appliance, "", "Fan");
        addUnit(1, 2, IconClass::Lamp, "Den", "Desk");
    }
    void addUnit(HouseCode house, int unit, IconClass c, std::string location, std::string description)
    {
        // The old count is the index of the new row, so it is read before the table grows.
        const int i = units.count();
        units.setCount(i + 1);
        units[i].house = house;
        units[i].unit = unit;
        units[i].iconClass = c;
        units[i].location = std::move(location);
        units[i].description = std::move(description);
    }
    void set(const std::string& topic, const std::string& payload) { bridge.message(topic, payload, false); }

    UnitTable units;
    UnitStateTable states;
    RecordingBus bus;
    FakePort port;
    std::vector<std::string> lines;
    // Declared last because it is built from the members above, which must exist before it and
    // outlive it.
    Bridge bridge{TopicNames{}, units, states, bus, port, [this](const std::string& l) { lines.push_back(l); }};
};

TEST_F(BridgeFixture, AConnectionPublishesStatusConfigsAndStatesRetained)
{
    bridge.connected();
    EXPECT_EQ(bus.last("lumora/status"), "online");
    EXPECT_TRUE(bus.last("homeassistant/light/lumora_a1/config"));
    EXPECT_TRUE(bus.last("homeassistant/switch/lumora_a3/config"));
    EXPECT_TRUE(bus.last("homeassistant/light/lumora_b2/config"));
    EXPECT_FALSE(bus.last("homeassistant/switch/lumora_a1/config"));
    // A lamp without any report yet is OFF at brightness 100. Both sides are parsed so that the
    // order of the JSON keys does not matter, whereas an appliance state is the plain word.
    EXPECT_EQ(json::parse(*bus.last("lumora/A1/state")), json::parse(R"({"state":"OFF","brightness":100})"));
    EXPECT_EQ(bus.last("lumora/A3/state"), "OFF");
    for (const Published& p : bus.log)
        EXPECT_TRUE(p.retain) << p.topic;
    // A + matches exactly one level, so "lumora/+/set" does not cover "lumora/house/B/set" and the
    // house commands need their own filter. The two discovery filters bring back configs retained
    // from earlier runs.
    EXPECT_EQ(bus.filters, (std::vector<std::string>{"lumora/+/set", "lumora/house/+/set",
                                                     "homeassistant/light/+/config", "homeassistant/switch/+/config"}));
    // A reconnect publishes everything again.
    bus.log.clear();
    bridge.connected();
    EXPECT_TRUE(bus.last("homeassistant/light/lumora_a1/config"));
    EXPECT_TRUE(bus.last("lumora/B2/state"));
}

TEST_F(BridgeFixture, BrightnessBecomesADimCommandAndTheStateWaitsForTheEcho)
{
    bridge.connected();
    bus.log.clear();
    set("lumora/A1/set", R"({"state":"ON","brightness":50})");
    // Brightness is a percentage and the level runs the other way: 100 becomes level 0, 50 becomes
    // 8 and 25 becomes 12.
    ASSERT_EQ(port.sent, (std::vector<Sent>{{cmd::Dim, 0, unitBit(1), 8}}));
    // The tracker uses the commanded level when the echo comes.
    EXPECT_EQ(units[0].commandedLevel, 8);
    // Sending alone publishes nothing, because the lamp has not confirmed anything yet.
    EXPECT_FALSE(bus.last("lumora/A1/state"));

    // The tracker reaches the bridge through this hook. With it in place, applying the report
    // changes the unit and the bridge publishes the result, where the commanded level 8 turns back
    // into brightness 50.
    states.onUnitChanged = [this](int index) { bridge.unitChanged(index); };
    ApplyFunction(units, states, 0, unitBit(1), tracked::ReportUp, 0);
    ASSERT_TRUE(bus.last("lumora/A1/state"));
    EXPECT_EQ(json::parse(*bus.last("lumora/A1/state")), json::parse(R"({"state":"ON","brightness":50})"));
    EXPECT_TRUE(bus.log.back().retain);
}

TEST_F(BridgeFixture, CommandsOfEveryKind)
{
    // Brightness 100 is still sent as a dim command, with level 0, and not as a plain On. House
    // letters become indexes, so C is 2 and P is 15.
    const std::pair<std::pair<const char*, const char*>, Sent> cases[] = {
        {{"lumora/A1/set", R"({"state":"ON"})"}, {cmd::On, 0, unitBit(1), 0}},
        {{"lumora/A1/set", R"({"state":"OFF"})"}, {cmd::Off, 0, unitBit(1), 0}},
        {{"lumora/A3/set", "ON"}, {cmd::On, 0, unitBit(3), 0}},
        {{"lumora/A3/set", "OFF"}, {cmd::Off, 0, unitBit(3), 0}},
        {{"lumora/B2/set", R"({"state":"ON","brightness":100})"}, {cmd::Dim, 1, unitBit(2), 0}},
        {{"lumora/house/C/set", "ON"}, {cmd::AllUnitsOnBase, 2, kAllUnits, 0}},
        {{"lumora/house/P/set", "OFF"}, {cmd::AllUnitsOffBase, 15, kAllUnits, 0}},
    };
    for (const auto& [message, expected] : cases) {
        port.sent.clear();
        // The previous case left the port busy; without this the command would wait in the queue
        // and sent would stay empty.
        port.ready = true;
        set(message.first, message.second);
        EXPECT_EQ(port.sent, (std::vector<Sent>{expected})) << message.first << " " << message.second;
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(BridgeFixture, InvalidMessagesAreIgnoredWithOneLineEach)
{
    const std::pair<const char*, const char*> bad[] = {
        {"lumora/A1/set", "{not json"},
        {"lumora/A1/set", R"({"state":"ON","brightness":500})"},
        {"lumora/A1/set", "ON"},                 // a lamp takes JSON
        {"lumora/A3/set", R"({"state":"ON"})"},  // an appliance takes ON/OFF
        {"lumora/C5/set", "ON"},                 // no such unit
        {"lumora/house/Q/set", "ON"},
        {"lumora/house/A/set", "TOGGLE"},
        {"lumora/Z9/set", "ON"},
    };
    for (const auto& [topic, payload] : bad)
        set(topic, payload);
    EXPECT_TRUE(port.sent.empty());
    // Fatal on a mismatch, since the loop below uses the index of a line to find its message in
    // bad.
    ASSERT_EQ(lines.size(), std::size(bad));
    // A search backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::string("ignored ") + bad[i].first + ": ", 0), 0u) << lines[i];
    // Entry 1 is the brightness of 500, and its line has to name the allowed range.
    EXPECT_NE(lines[1].find("1..100"), std::string::npos);
    // Messages on other topics are no commands and no faults.
    set("lumora/A1/state", "garbage");
    set("elsewhere/A1/set", "garbage");
    EXPECT_EQ(lines.size(), std::size(bad));
    // A retained command is stale: not carried out.
    bridge.message("lumora/A3/set", "ON", true);
    // The port is still ready here, so nothing but the retained flag keeps this otherwise valid
    // command from going out. It is reported with one line.
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(lines.size(), std::size(bad) + 1);
}

TEST_F(BridgeFixture, OneExchangeAtATimeInOrderWithTheReplaceRule)
{
    port.ready = false;  // an exchange is under way
    set("lumora/A1/set", R"({"state":"ON"})");
    set("lumora/A3/set", "ON");
    set("lumora/A1/set", R"({"state":"ON","brightness":25})");
    set("lumora/house/B/set", "OFF");
    EXPECT_TRUE(port.sent.empty());
    // Four messages leave three entries. The dim command for A1 takes out the waiting On for A1
    // and joins the end, so the order becomes A3, A1, house B.
    EXPECT_EQ(bridge.queue().size(), 3u);
    // Each round plays one finished exchange. Five rounds for three entries also show that nothing
    // is sent twice once the queue is empty.
    for (int i = 0; i < 5; ++i) {
        port.ready = true;
        bridge.pump();
    }
    EXPECT_EQ(port.sent, (std::vector<Sent>{{cmd::On, 0, unitBit(3), 0},
                                            {cmd::Dim, 0, unitBit(1), 12},
                                            {cmd::AllUnitsOffBase, 1, kAllUnits, 0}}));
}

TEST_F(BridgeFixture, AFullQueueRefusesWithALine)
{
    // 64 units, every one with a command waiting.
    units.setCount(0);
    // Index i fills house after house: 0 is A1, 15 is A16, 17 is B2 and 63 is D16.
    for (int i = 0; i < 64; ++i)
        addUnit(i / 16, i % 16 + 1, IconClass::Appliance, "", "x");
    port.ready = false;
    for (int i = 0; i < 64; ++i)
        set("lumora/" + unitAddressText({i / 16, i % 16 + 1}) + "/set", "ON");
    EXPECT_TRUE(lines.empty());
    set("lumora/house/A/set", "OFF");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("queue is full"), std::string::npos);
    // The house command did not replace any of the waiting unit commands, so it would have been
    // entry 65 and was turned away.
    EXPECT_EQ(bridge.queue().size(), 64u);
}

TEST_F(BridgeFixture, ALostDeviceIsOfflineAndTakesNoCommands)
{
    bridge.connected();
    // Keeps the command for A3 in the queue, so that the loss of the device has something to drop.
    port.ready = false;
    set("lumora/A3/set", "ON");
    port.available = false;
    bridge.deviceLost();
    EXPECT_EQ(bus.last("lumora/status"), "offline");
    EXPECT_TRUE(bridge.queue().empty());
    ASSERT_EQ(lines.size(), 1u);  // the dropped command is said
    set("lumora/A3/set", "OFF");
    // While the device is away a command is refused at once with its own line and not queued for
    // later.
    EXPECT_EQ(lines.size(), 2u);
    // A reconnect of the broker meanwhile still says offline.
    bridge.connected();
    EXPECT_EQ(bus.last("lumora/status"), "offline");
    port.available = true;
    port.ready = true;
    bus.log.clear();
    bridge.deviceBack();
    EXPECT_EQ(bus.last("lumora/status"), "online");
    EXPECT_TRUE(bus.last("lumora/A1/state"));
    // Neither the dropped On nor the refused Off comes back to life when the device returns,
    // although the port is ready again.
    EXPECT_TRUE(port.sent.empty());
    bridge.shutdown();
    EXPECT_EQ(bus.last("lumora/status"), "offline");
}

TEST_F(BridgeFixture, ConfigsOfUnitsThatAreGoneAreCleared)
{
    // The bridge has to have published the configs of the old table first; the reload is judged
    // against them.
    bridge.connected();
    // A3 is deleted and B2 becomes an appliance.
    units[1] = units[2];
    units.setCount(2);
    units[1].iconClass = IconClass::Appliance;
    bus.log.clear();
    bridge.unitsReloaded();
    // An empty retained payload makes the broker delete the retained message, so "" here means
    // that the topic was cleared.
    EXPECT_EQ(bus.last("homeassistant/switch/lumora_a3/config"), "");
    EXPECT_EQ(bus.last("homeassistant/light/lumora_b2/config"), "");
    // The component is part of the topic, so a lamp that turns into an appliance needs the light
    // topic cleared and a switch config published. More than two characters rules out a missing,
    // an empty and a bare "{}" payload.
    EXPECT_TRUE(bus.last("homeassistant/switch/lumora_b2/config").value_or("").size() > 2);
    EXPECT_EQ(bus.last("lumora/A3/state"), "");  // gone with its unit
    EXPECT_EQ(bus.last("lumora/B2/state"), "OFF");
    EXPECT_FALSE(bus.last("homeassistant/light/lumora_a1/config"));  // unchanged: not sent again
    EXPECT_FALSE(bus.last("lumora/A1/state"));
    bus.log.clear();
    bridge.unitsReloaded();
    // A second reload of the same table has no differences and publishes nothing.
    EXPECT_TRUE(bus.log.empty());
}

TEST_F(BridgeFixture, RetainedConfigsOfEarlierRunsAreClearedOnlyWhenOurs)
{
    bridge.connected();
    bus.log.clear();
    // D4 is not in the unit table, while both the id in the config topic and the state topic carry
    // this bridge's prefix. Together these mark it as a leftover, and its state is cleared along
    // with it.
    const std::string ours = R"({"state_topic":"lumora/D4/state","command_topic":"lumora/D4/set"})";
    bridge.message("homeassistant/light/lumora_d4/config", ours, true);
    EXPECT_EQ(bus.last("homeassistant/light/lumora_d4/config"), "");
    EXPECT_EQ(bus.last("lumora/D4/state"), "");
    bus.log.clear();
    // Another prefix's, another integration's, our own, and an empty one stay.
    bridge.message("homeassistant/light/lumora_d5/config", R"({"state_topic":"upstairs/D5/state"})", true);
    bridge.message("homeassistant/light/kitchen/config", R"({"state_topic":"lumora/D6/state"})", true);
    bridge.message("homeassistant/light/lumora_a1/config", R"({"state_topic":"lumora/A1/state"})", true);
    bridge.message("homeassistant/switch/lumora_a1/config", "", true);
    // Each message misses one condition: D5 has a foreign state topic, kitchen a foreign id, A1
    // still exists as a lamp, and the empty payload has nothing left to clear.
    EXPECT_TRUE(bus.log.empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(BridgeFixture, MonitorLinesAreNotRetained)
{
    bridge.monitorLine("001 House A, Unit(1), On - Hall Ceiling");
    ASSERT_EQ(bus.log.size(), 1u);
    EXPECT_EQ(bus.log[0].topic, "lumora/monitor");
    // A retained line would be handed to each later subscriber as if it had just happened.
    EXPECT_FALSE(bus.log[0].retain);
}

}  // namespace
