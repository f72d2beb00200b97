/*
 * Connects the broker, the unit table and the interface port. message() sorts what arrives:
 * discovery configs go to clearForeignConfig, set topics are parsed, checked and queued, and
 * pump() hands queued commands to the port while it is ready. Sending a command publishes no
 * state; that follows through unitChanged. published_ holds the config last sent on each discovery
 * topic, so unitsReloaded sends only differences, while connected() empties it and sends
 * everything again.
 */
#include "bridge/Bridge.h"

#include "core/CommandIds.h"

#include <nlohmann/json.hpp>

namespace lumora::bridge {

Bridge::Bridge(TopicNames names, UnitTable& units, UnitStateTable& states, PubSub& bus, BridgePort& port,
               std::function<void(const std::string&)> complain)
    : names_(std::move(names)), units_(units), states_(states), bus_(bus), port_(port), complain_(std::move(complain))
{}

void Bridge::publishStatus()
{
    // Once shutdown_ is set the status is "offline" even while the device is still available.
    bus_.publish(names_.status(), !shutdown_ && port_.deviceAvailable() ? "online" : "offline", true);
}

void Bridge::publishUnit(const UnitRecord& unit, bool withState)
{
    const std::string topic = names_.discovery(unit.address(), unit.isLamp());
    std::string config = discoveryConfig(unit, names_);
    auto& last = published_[topic];
    // A topic seen for the first time has an empty payload here, which no config equals, so it is
    // published. The state then goes along even if the caller did not ask for it.
    if (last.payload != config) {
        bus_.publish(topic, config, true);
        last = {std::move(config), unit.address()};
        withState = true;
    }
    // A unit that changed class has its other config cleared.
    const std::string other = names_.discovery(unit.address(), !unit.isLamp());
    if (const auto it = published_.find(other); it != published_.end()) {
        // An empty retained message makes the broker drop the one it kept for that topic.
        bus_.publish(other, "", true);
        published_.erase(it);
    }
    if (withState)
        bus_.publish(names_.state(unit.address()), statePayload(unit, states_), true);
}

void Bridge::publishAllUnits()
{
    for (const UnitRecord& unit : units_)
        publishUnit(unit, true);
}

void Bridge::connected()
{
    // A new connection: the broker may have lost what it kept.
    published_.clear();
    publishStatus();
    // This fills published_ before the config subscriptions below, so clearForeignConfig
    // recognises the current topics when the broker sends its retained configs.
    publishAllUnits();
    bus_.subscribe(names_.prefix + "/+/set");
    bus_.subscribe(names_.prefix + "/house/+/set");
    // The configs the broker still keeps from earlier runs: those of units
    // that are gone are cleared when they arrive.
    bus_.subscribe(names_.discoveryPrefix + "/light/+/config");
    bus_.subscribe(names_.discoveryPrefix + "/switch/+/config");
}

void Bridge::unitsReloaded()
{
    // Entries whose topic still belongs to a unit are carried over with their old payload, so
    // publishUnit can tell an edited unit from an unchanged one.
    std::map<std::string, PublishedConfig> keep;
    for (const UnitRecord& unit : units_) {
        const std::string topic = names_.discovery(unit.address(), unit.isLamp());
        if (const auto it = published_.find(topic); it != published_.end())
            keep.insert(*it);
    }
    for (const auto& [topic, config] : published_) {
        if (keep.count(topic))
            continue;
        // If A1 turns from lamp to appliance, its light config is cleared here, but its state
        // topic stays because FindUnit still finds A1. The loop at the end then publishes the
        // switch config.
        bus_.publish(topic, "", true);
        // The retained state goes with the last config of its address.
        if (!FindUnit(units_, config.address.house, config.address.unit))
            bus_.publish(names_.state(config.address), "", true);
    }
    published_ = std::move(keep);
    // Units new or changed get config and state; the others are as they were.
    for (const UnitRecord& unit : units_)
        publishUnit(unit, false);
}

void Bridge::clearForeignConfig(const std::string& topic, const std::string& payload)
{
    // Clearing a topic sends an empty message back through the subscription; returning here keeps
    // the bridge from answering it with another.
    if (payload.empty() || published_.count(topic))
        return;
    // Only configs this bridge wrote: object id lumora_..., and the state
    // topic under this prefix.
    const auto slash = topic.rfind('/', topic.size() - sizeof("/config"));
    if (slash == std::string::npos || topic.compare(slash + 1, 7, "lumora_") != 0)
        return;
    // With exceptions turned off, bad JSON gives a discarded value, so any text a stranger put on
    // the topic is simply ignored.
    const auto j = nlohmann::json::parse(payload, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return;
    const auto state = j.find("state_topic");
    if (state == j.end() || !state->is_string())
        return;
    const std::string stateTopic = state->get<std::string>();
    if (stateTopic.rfind(names_.prefix + "/", 0) != 0)
        return;
    // Two entries can share one state topic, such as the light and switch configs of the same
    // address. The state is cleared only if no unit in the table uses it.
    bool addressUsed = false;
    for (const UnitRecord& unit : units_) {
        if (names_.discovery(unit.address(), unit.isLamp()) == topic)
            return;
        addressUsed = addressUsed || names_.state(unit.address()) == stateTopic;
    }
    bus_.publish(topic, "", true);
    // The retained state of a unit that is gone goes with its config.
    if (!addressUsed)
        bus_.publish(stateTopic, "", true);
}

void Bridge::complain(const std::string& topic, const std::string& why)
{
    if (complain_)
        complain_("ignored " + oneLine(topic, 60) + ": " + why);
}

void Bridge::enqueue(const QueuedCommand& command, const std::string& topic)
{
    if (!port_.deviceAvailable()) {
        complain(topic, "the interface is offline");
        return;
    }
    // Only Full is reported; any other result of push counts as accepted.
    if (queue_.push(command) == QueueResult::Full) {
        complain(topic, "the command queue is full (" + std::to_string(kCommandQueueSize) + " waiting)");
        return;
    }
    pump();
}

void Bridge::message(const std::string& topic, const std::string& payload, bool retained)
{
    // Config topics are taken out first. The size test also guarantees the eight characters that
    // clearForeignConfig subtracts from the length.
    if (topic.rfind(names_.discoveryPrefix + "/", 0) == 0 && topic.size() > 7 &&
        topic.compare(topic.size() - 7, 7, "/config") == 0) {
        clearForeignConfig(topic, payload);
        return;
    }
    // No result means the topic is not a set topic and is dropped silently. A set topic with a bad
    // address does give a result, with an error text for complain.
    const auto parsed = parseSetTopic(topic, names_.prefix);
    if (!parsed)
        return;
    // A set message kept by the broker is an old command, not a new one.
    if (retained) {
        complain(topic, "a retained command is not carried out");
        return;
    }
    if (!parsed->target) {
        complain(topic, parsed->error);
        return;
    }
    if (const auto* house = std::get_if<HouseTarget>(&*parsed->target)) {
        const PayloadParse p = parsePlainPayload(payload);
        if (!p.request) {
            complain(topic, p.error);
            return;
        }
        // Unit 0 stands for the whole house; pump() turns it into kAllUnits. No entry in the unit
        // table is needed.
        enqueue(QueuedCommand{house->house, 0, p.request->on ? cmd::AllUnitsOnBase : cmd::AllUnitsOffBase, 0}, topic);
        return;
    }
    const UnitAddress a = std::get<UnitTarget>(*parsed->target).address;
    const auto index = FindUnit(units_, a.house, a.unit);
    if (!index) {
        complain(topic, "no unit " + unitAddressText(a) + " in [Units]");
        return;
    }
    const PayloadParse p = parseSetPayload(payload, units_[*index].isLamp());
    if (!p.request) {
        complain(topic, p.error);
        return;
    }
    // A lamp's "ON" with a brightness becomes Dim with the nearest level; "ON" alone stays On, and
    // "OFF" never carries a level.
    QueuedCommand c{a.house, a.unit, p.request->on ? cmd::On : cmd::Off, 0};
    if (p.request->dimLevel) {
        c.commandId = cmd::Dim;
        c.level = *p.request->dimLevel;
    }
    enqueue(c, topic);
}

void Bridge::pump()
{
    // Both port conditions are asked again before each command. What is left in the queue waits
    // for a later call of pump().
    while (!queue_.empty() && port_.deviceAvailable() && port_.readyForCommand()) {
        const QueuedCommand c = *queue_.pop();
        const UnitMask mask = c.unit == 0 ? kAllUnits : unitBit(c.unit);
        // The level this program commands, for the tracker when the echo
        // comes (as the Units window's Dim does).
        if (c.unit != 0)
            if (const auto index = FindUnit(units_, c.house, c.unit)) {
                if (c.commandId == cmd::Dim)
                    units_[*index].commandedLevel = c.level;
            }
        port_.sendUnitCommand(c.commandId, c.house, mask, c.level);
    }
}

void Bridge::unitChanged(int unitIndex)
{
    // An index outside the table is ignored, since it would read past the units.
    if (unitIndex < 0 || unitIndex >= units_.count())
        return;
    const UnitRecord& unit = units_[unitIndex];
    bus_.publish(names_.state(unit.address()), statePayload(unit, states_), true);
}

void Bridge::monitorLine(const std::string& text)
{
    bus_.publish(names_.monitor(), text, false);
}

void Bridge::deviceLost()
{
    // The count is taken before the queue is cleared, for the complaint below.
    const std::size_t dropped = queue_.size();
    queue_.clear();
    if (dropped && complain_)
        complain_("the interface went away: " + std::to_string(dropped) + " waiting command(s) dropped");
    publishStatus();
}

void Bridge::deviceBack()
{
    publishStatus();
    publishAllUnits();
    pump();
}

void Bridge::shutdown()
{
    // Must be set before publishStatus(), which reads it. Nothing here resets it, so later status
    // messages from this object stay "offline".
    shutdown_ = true;
    queue_.clear();
    publishStatus();
}

}  // namespace lumora::bridge
