// A test's own MQTT client on a broker of 127.0.0.1: it subscribes to
// everything, keeps the last payload of every topic and publishes commands.
#pragma once

#include "bridge/MosquittoBus.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace lumora::testing {

using bridge::BusEvent;
using bridge::BusOptions;
using bridge::MosquittoBus;

// Turns the bus's queued events into state a test can ask for. Nothing changes until poll() takes
// the events, which waitFor() does on each round; value(), messages() and connected() only read
// what earlier polls stored. A test therefore usually calls waitConnected() first, then publishes
// and waits for values.
class MqttWatcher {
public:
    explicit MqttWatcher(int port)
    {
        BusOptions o;
        o.host = "127.0.0.1";
        o.port = port;
        // A broker drops the older of two clients with the same id, so the process number and a
        // counter keep watchers apart, within one test program and between several running at
        // once.
        o.clientId = "lumora-test-watcher-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++);
        std::string error;
        started_ = bus_.start(o, error);
    }
    ~MqttWatcher() { bus_.stop(500); }
    bool started() const { return started_; }

    // Takes what came.
    void poll()
    {
        for (BusEvent& e : bus_.takeEvents()) {
            if (e.kind == BusEvent::Kind::Connected) {
                // Done at every Connected event, so a new connection gets its subscription too.
                bus_.subscribe("#");
                connected_ = true;
            } else if (e.kind == BusEvent::Kind::Message) {
                // A later payload replaces the earlier one here, while messages_ keeps each in
                // order of arrival.
                last_[e.topic] = e.payload;
                messages_.push_back({e.topic, e.payload});
            }
        }
    }
    bool connected() const { return connected_; }
    // Readable when something came (for loops that wait on it).
    int wakeFd() const { return bus_.wakeFd(); }
    // Takes what came; true when until() holds within ms.
    bool waitFor(const std::function<bool()>& until, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // Polling comes before the check and the check before the deadline, so even ms = 0
            // gives one full look.
            poll();
            if (until())
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool waitConnected()
    {
        return waitFor([this] { return connected_; }, 10000);
    }
    bool waitValue(const std::string& topic, const std::string& payload, int ms = 10000)
    {
        // A topic not seen yet has no value and equals no payload, not even an empty one.
        return waitFor([&] { return value(topic) == payload; }, ms);
    }
    std::optional<std::string> value(const std::string& topic) const
    {
        const auto it = last_.find(topic);
        return it == last_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void publish(const std::string& topic, const std::string& payload) { bus_.publish(topic, payload, false); }
    const std::vector<std::pair<std::string, std::string>>& messages() const { return messages_; }
    void forget()
    {
        // After this waitValue() needs a fresh message; the connection state stays.
        last_.clear();
        messages_.clear();
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    MosquittoBus bus_;
    bool started_ = false;
    bool connected_ = false;
    std::map<std::string, std::string> last_;
    std::vector<std::pair<std::string, std::string>> messages_;
};

}  // namespace lumora::testing
