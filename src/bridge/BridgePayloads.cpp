#include "bridge/BridgePayloads.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace lumora::bridge {

using nlohmann::json;

std::string TopicNames::discovery(const UnitAddress& a, bool lamp) const
{
    return discoveryPrefix + (lamp ? "/light/" : "/switch/") + objectId(a) + "/config";
}

std::string objectId(const UnitAddress& a)
{
    std::string id = "lumora_";
    id += static_cast<char>(houseLetter(a.house) - 'A' + 'a');
    id += std::to_string(a.unit);
    return id;
}

int nearestDimLevel(int brightness)
{
    int best = 0;
    int bestDistance = 1000;
    for (int level = 0; level <= 15; ++level) {
        const int distance = std::abs(dimLevelPercent(level) - brightness);
        if (distance < bestDistance) {
            best = level;
            bestDistance = distance;
        }
    }
    return best;
}

std::string statePayload(const UnitRecord& unit, const UnitStateTable& states)
{
    const bool on = states.isOn(unit.house, unit.unit);
    if (!unit.isLamp())
        return on ? "ON" : "OFF";
    json j;
    j["state"] = on ? "ON" : "OFF";
    j["brightness"] = levelPercent(states.trackedLevel(unit.house, unit.unit));
    return j.dump();
}

namespace {

std::string unitName(const UnitRecord& unit)
{
    std::string name = unit.location;
    if (!unit.description.empty()) {
        if (!name.empty())
            name += ' ';
        name += unit.description;
    }
    if (name.empty())
        name = unitAddressText(unit.address());
    return name;
}

}  // namespace

std::string discoveryConfig(const UnitRecord& unit, const TopicNames& names)
{
    const UnitAddress a = unit.address();
    json j;
    j["name"] = unitName(unit);
    j["unique_id"] = objectId(a);
    j["object_id"] = objectId(a);
    j["command_topic"] = names.set(a);
    j["state_topic"] = names.state(a);
    j["availability_topic"] = names.status();
    j["payload_available"] = "online";
    j["payload_not_available"] = "offline";
    if (unit.isLamp()) {
        j["schema"] = "json";
        j["brightness"] = true;
        j["brightness_scale"] = 100;
    } else {
        j["payload_on"] = "ON";
        j["payload_off"] = "OFF";
        j["state_on"] = "ON";
        j["state_off"] = "OFF";
    }
    j["device"] = {{"identifiers", json::array({"lumora_" + names.prefix})},
                   {"name", "LUMORA " + names.interfaceModel},
                   {"manufacturer", "X10"},
                   {"model", names.interfaceModel}};
    // The dump replaces what is no valid UTF-8 rather than failing on it.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

std::optional<UnitAddress> parseShownAddress(const std::string& text)
{
    if (text.size() < 2 || text.size() > 3)
        return std::nullopt;
    const auto house = houseFromLetter(text[0]);
    if (!house)
        return std::nullopt;
    if (text[1] < '1' || text[1] > '9')
        return std::nullopt;
    int unit = text[1] - '0';
    if (text.size() == 3) {
        if (text[2] < '0' || text[2] > '9')
            return std::nullopt;
        unit = unit * 10 + (text[2] - '0');
    }
    if (unit > 16)
        return std::nullopt;
    return UnitAddress{*house, unit};
}

}  // namespace

std::optional<TopicParse> parseSetTopic(const std::string& topic, const std::string& prefix)
{
    const std::string head = prefix + "/";
    const std::string tail = "/set";
    if (topic.size() <= head.size() + tail.size() || topic.compare(0, head.size(), head) != 0 ||
        topic.compare(topic.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    const std::string middle = topic.substr(head.size(), topic.size() - head.size() - tail.size());
    TopicParse r;
    if (middle.rfind("house/", 0) == 0) {
        const std::string letter = middle.substr(6);
        const auto house = letter.size() == 1 ? houseFromLetter(letter[0]) : std::nullopt;
        if (!house)
            r.error = "not a house code A..P: " + oneLine(letter, 20);
        else
            r.target = HouseTarget{*house};
        return r;
    }
    const auto address = parseShownAddress(middle);
    if (!address)
        r.error = "not a unit address A1..P16: " + oneLine(middle, 20);
    else
        r.target = UnitTarget{*address};
    return r;
}

PayloadParse parsePlainPayload(const std::string& payload)
{
    PayloadParse r;
    if (payload == "ON")
        r.request = SetRequest{true, std::nullopt};
    else if (payload == "OFF")
        r.request = SetRequest{false, std::nullopt};
    else
        r.error = "the payload is neither ON nor OFF";
    return r;
}

PayloadParse parseSetPayload(const std::string& payload, bool lamp)
{
    if (!lamp)
        return parsePlainPayload(payload);
    PayloadParse r;
    const json j = json::parse(payload, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.error = "the payload is no JSON object";
        return r;
    }
    const auto state = j.find("state");
    if (state == j.end() || !state->is_string() || (*state != "ON" && *state != "OFF")) {
        r.error = "\"state\" must be \"ON\" or \"OFF\"";
        return r;
    }
    SetRequest request;
    request.on = *state == "ON";
    if (const auto b = j.find("brightness"); b != j.end()) {
        if (!b->is_number_integer() &&
            !(b->is_number_float() && b->get<double>() == static_cast<long long>(b->get<double>()))) {
            r.error = "\"brightness\" must be a whole number 1..100";
            return r;
        }
        const double value = b->get<double>();
        if (value < 1 || value > 100) {
            r.error = "\"brightness\" must be 1..100";
            return r;
        }
        if (request.on)
            request.dimLevel = nearestDimLevel(static_cast<int>(value));
    }
    r.request = request;
    return r;
}

std::string oneLine(const std::string& text, std::size_t max)
{
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= max) {
            out += "...";
            break;
        }
        out += (c < ' ' || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    return out;
}

}  // namespace lumora::bridge
