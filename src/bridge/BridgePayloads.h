// The bridge's topics and payloads: what a unit's state looks like on the
// bus, what a "set" message may ask for, and the Home Assistant discovery
// configs. Pure functions; the bridge and the tests share them.
#pragma once

#include "core/X10.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <optional>
#include <string>
#include <variant>

namespace lumora::bridge {

struct TopicNames {
    std::string prefix = "lumora";
    std::string discoveryPrefix = "homeassistant";
    // The interface the units are reached through ("CP290" or "PLIX"), for
    // the one discovery device.
    std::string interfaceModel = "CP290";

    std::string status() const { return prefix + "/status"; }
    std::string monitor() const { return prefix + "/monitor"; }
    std::string state(const UnitAddress& a) const { return prefix + "/" + unitAddressText(a) + "/state"; }
    std::string set(const UnitAddress& a) const { return prefix + "/" + unitAddressText(a) + "/set"; }
    std::string houseSet(HouseCode house) const
    {
        return prefix + "/house/" + std::string(1, houseLetter(house)) + "/set";
    }
    // "light" for lamps, "switch" for the others.
    std::string discovery(const UnitAddress& a, bool lamp) const;
};

// "lumora_a1": the object id of a unit in discovery topics and unique ids.
std::string objectId(const UnitAddress& a);

// The dim level 0..15 whose percentage lies nearest to B (1..100); on a
// tie the brighter one.
int nearestDimLevel(int brightness);

// The retained state of a unit: JSON with state and brightness for a lamp,
// "ON" or "OFF" for the others.
std::string statePayload(const UnitRecord& unit, const UnitStateTable& states);

// The discovery config of a unit (valid JSON).
std::string discoveryConfig(const UnitRecord& unit, const TopicNames& names);

// What a set topic names.
struct UnitTarget {
    UnitAddress address;
};
struct HouseTarget {
    HouseCode house;
};
using SetTarget = std::variant<UnitTarget, HouseTarget>;
// nullopt: the topic is no set topic of this prefix. A set topic with a
// bad address gives an error text.
struct TopicParse {
    std::optional<SetTarget> target;
    std::string error;
};
std::optional<TopicParse> parseSetTopic(const std::string& topic, const std::string& prefix);

// One request of a set message: On, Off, or Dim to a level.
struct SetRequest {
    bool on = false;
    std::optional<int> dimLevel;  // 0..15, lamps only
};
// The payload of a unit's set topic, by its class; the error text when it
// is not valid.
struct PayloadParse {
    std::optional<SetRequest> request;
    std::string error;
};
PayloadParse parseSetPayload(const std::string& payload, bool lamp);
// "ON" or "OFF" (house codes and other units).
PayloadParse parsePlainPayload(const std::string& payload);

// A text safe for one line: control characters shown as "?", cut to at
// most max characters ("..." added).
std::string oneLine(const std::string& text, std::size_t max = 80);

}  // namespace lumora::bridge
