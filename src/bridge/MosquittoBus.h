// The PubSub of the bridge over libmosquitto. The library's own thread
// keeps the connection (and reconnects with a delay that doubles from 1 s
// to 30 s); what it hears is queued and handed out by takeEvents() on the
// program's thread, which a readable wakeFd() announces.
#pragma once

#include "bridge/PubSub.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace lumora::bridge {

struct BusOptions {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string user;
    std::optional<std::string> password;  // never logged
    bool tls = false;
    std::string caFile;  // empty with TLS: the system's certificates
    std::string willTopic;
    std::string willPayload;
    int keepAliveSeconds = 30;
};

struct BridgeSettings;

// The connection of a bridge with these settings (checked by
// settingsProblem): the broker's address, the password from its file, and
// "offline" on <Prefix>/status as the last will. nullopt with the reason;
// warning says what deserves a line but does not stop the bridge.
std::optional<BusOptions> busOptionsFor(const BridgeSettings& settings, const std::string& clientName,
                                        std::string& error, std::string& warning);

struct BusEvent {
    enum class Kind { Connected, Disconnected, Message } kind;
    std::string topic;
    std::string payload;
    bool retained = false;
    std::string reason;  // Disconnected: why (no secret in it)
};

class MosquittoBus : public PubSub {
public:
    MosquittoBus();
    ~MosquittoBus() override;
    MosquittoBus(const MosquittoBus&) = delete;
    MosquittoBus& operator=(const MosquittoBus&) = delete;

    // Sets everything up and starts connecting in the background; false
    // with the reason when the options cannot be used.
    bool start(const BusOptions& options, std::string& error);
    // Sends what is still queued (waits at most ms), disconnects and stops
    // the library's thread.
    void stop(int ms = 2000);

    void publish(const std::string& topic, const std::string& payload, bool retain) override;
    void subscribe(const std::string& filter) override;

    bool connected() const;
    int wakeFd() const { return wake_[0]; }
    std::vector<BusEvent> takeEvents();

private:
    static void onConnect(struct mosquitto*, void* self, int rc);
    static void onDisconnect(struct mosquitto*, void* self, int rc);
    static void onMessage(struct mosquitto*, void* self, const struct mosquitto_message* message);
    static void onPublish(struct mosquitto*, void* self, int mid);
    void push(BusEvent event);
    // A broker that was not there at start: tried again with the same
    // doubling delay until it answers or stop() is called.
    void connectLater(std::string host, int port, int keepAlive);

    struct mosquitto* mosq_ = nullptr;
    bool running_ = false;
    std::thread connector_;
    std::condition_variable stopWait_;
    bool stopping_ = false;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::deque<BusEvent> events_;
    bool connected_ = false;
    int lastMid_ = 0;
    int lastAcked_ = 0;
};

}  // namespace lumora::bridge
