// The small publish/subscribe interface the MQTT bridge talks through. The
// libmosquitto client gives one for lumoractl and LUMORA, the tests a fake
// that records what was published.
#pragma once

#include <string>

namespace lumora::bridge {

class PubSub {
public:
    virtual ~PubSub() = default;
    // Retained messages are kept by the broker for every later subscriber;
    // an empty retained payload clears what it kept for the topic.
    virtual void publish(const std::string& topic, const std::string& payload, bool retain) = 0;
    // A filter with the broker's wildcards ("+" one level, "#" the rest).
    virtual void subscribe(const std::string& filter) = 0;
};

}  // namespace lumora::bridge
