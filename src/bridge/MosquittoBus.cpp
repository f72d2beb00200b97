#include "bridge/MosquittoBus.h"

#include "bridge/BridgeSettings.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace lumora::bridge {

namespace {

struct LibraryInit {
    LibraryInit() { mosquitto_lib_init(); }
    ~LibraryInit() { mosquitto_lib_cleanup(); }
};

void ensureLibrary()
{
    static LibraryInit init;
}

constexpr int kQos = 1;

}  // namespace

std::optional<BusOptions> busOptionsFor(const BridgeSettings& settings, const std::string& clientName,
                                        std::string& error, std::string& warning)
{
    if (const auto problem = settingsProblem(settings)) {
        error = *problem;
        return std::nullopt;
    }
    const BrokerAddress address = *parseBrokerAddress(settings.broker, settings.tls);
    BusOptions o;
    o.host = address.host;
    o.port = address.port;
    o.clientId = clientName + "-" + std::to_string(::getpid());
    o.user = settings.user;
    if (!settings.passwordFile.empty()) {
        PasswordRead read = readPasswordFile(settings.passwordFile);
        if (!read.password) {
            error = read.error;
            return std::nullopt;
        }
        warning = read.warning;
        o.password = std::move(read.password);
    }
    o.tls = settings.tls;
    o.caFile = settings.caFile;
    o.willTopic = settings.prefix + "/status";
    o.willPayload = "offline";
    return o;
}

MosquittoBus::MosquittoBus()
{
    ensureLibrary();
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
}

MosquittoBus::~MosquittoBus()
{
    stop(0);
    if (mosq_)
        mosquitto_destroy(mosq_);
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

bool MosquittoBus::start(const BusOptions& o, std::string& error)
{
    if (wake_[0] < 0) {
        error = "cannot create a pipe";
        return false;
    }
    mosq_ = mosquitto_new(o.clientId.empty() ? nullptr : o.clientId.c_str(), true, this);
    if (!mosq_) {
        error = "cannot create the MQTT client";
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Small messages go out at once, not held back for the peer's ACK.
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(mosq_, &MosquittoBus::onConnect);
    mosquitto_disconnect_callback_set(mosq_, &MosquittoBus::onDisconnect);
    mosquitto_message_callback_set(mosq_, &MosquittoBus::onMessage);
    mosquitto_publish_callback_set(mosq_, &MosquittoBus::onPublish);
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    if (!o.willTopic.empty() && mosquitto_will_set(mosq_, o.willTopic.c_str(), static_cast<int>(o.willPayload.size()),
                                                   o.willPayload.data(), kQos, true) != MOSQ_ERR_SUCCESS) {
        error = "cannot set the last will";
        return false;
    }
    if (!o.user.empty() && mosquitto_username_pw_set(mosq_, o.user.c_str(),
                                                     o.password ? o.password->c_str() : nullptr) != MOSQ_ERR_SUCCESS) {
        error = "cannot set the user name";
        return false;
    }
    if (o.tls) {
        const char* caFile = o.caFile.empty() ? nullptr : o.caFile.c_str();
        const char* caPath = o.caFile.empty() ? "/etc/ssl/certs" : nullptr;
        const int rc = mosquitto_tls_set(mosq_, caFile, caPath, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = std::string("cannot use TLS: ") + mosquitto_strerror(rc);
            return false;
        }
    }
    const int rc = mosquitto_connect_async(mosq_, o.host.c_str(), o.port, o.keepAliveSeconds);
    if (rc == MOSQ_ERR_ERRNO) {
        // The library's thread only reconnects a connection it once had.
        push(BusEvent{BusEvent::Kind::Disconnected, {}, {}, false, mosquitto_strerror(rc)});
        running_ = true;
        connectLater(o.host, o.port, o.keepAliveSeconds);
        return true;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        error = std::string("cannot connect to ") + o.host + ": " + mosquitto_strerror(rc);
        return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        error = "cannot start the MQTT client's thread";
        return false;
    }
    running_ = true;
    return true;
}

void MosquittoBus::connectLater(std::string host, int port, int keepAlive)
{
    connector_ = std::thread([this, host = std::move(host), port, keepAlive] {
        int delay = 1;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopWait_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopping_; }))
                return;
            lock.unlock();
            const bool ok = mosquitto_connect_async(mosq_, host.c_str(), port, keepAlive) == MOSQ_ERR_SUCCESS &&
                            mosquitto_loop_start(mosq_) == MOSQ_ERR_SUCCESS;
            lock.lock();
            if (ok)
                return;
            delay = std::min(delay * 2, 30);
        }
    });
}

void MosquittoBus::stop(int ms)
{
    if (!running_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopWait_.notify_all();
    if (connector_.joinable())
        connector_.join();
    // Wait until the broker has taken every message sent with QoS 1.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(mutex_);
            if (!connected_ || lastAcked_ >= lastMid_)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    running_ = false;
    std::lock_guard lock(mutex_);
    connected_ = false;
}

void MosquittoBus::publish(const std::string& topic, const std::string& payload, bool retain)
{
    if (!mosq_)
        return;
    int mid = 0;
    if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos, retain) ==
        MOSQ_ERR_SUCCESS) {
        std::lock_guard lock(mutex_);
        lastMid_ = mid;
    }
}

void MosquittoBus::subscribe(const std::string& filter)
{
    if (mosq_)
        mosquitto_subscribe(mosq_, nullptr, filter.c_str(), kQos);
}

bool MosquittoBus::connected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

std::vector<BusEvent> MosquittoBus::takeEvents()
{
    char drain[64];
    while (::read(wake_[0], drain, sizeof drain) > 0) {}
    std::lock_guard lock(mutex_);
    std::vector<BusEvent> out(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

void MosquittoBus::push(BusEvent event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    const char one = 1;
    (void)!::write(wake_[1], &one, 1);
}

void MosquittoBus::onConnect(struct mosquitto*, void* self, int rc)
{
    auto* bus = static_cast<MosquittoBus*>(self);
    if (rc != 0) {
        bus->push(BusEvent{BusEvent::Kind::Disconnected, {}, {}, false, mosquitto_connack_string(rc)});
        return;
    }
    {
        std::lock_guard lock(bus->mutex_);
        bus->connected_ = true;
        bus->lastAcked_ = bus->lastMid_ = 0;
    }
    bus->push(BusEvent{BusEvent::Kind::Connected, {}, {}, false, {}});
}

void MosquittoBus::onDisconnect(struct mosquitto*, void* self, int rc)
{
    auto* bus = static_cast<MosquittoBus*>(self);
    {
        std::lock_guard lock(bus->mutex_);
        bus->connected_ = false;
    }
    bus->push(BusEvent{BusEvent::Kind::Disconnected, {}, {}, false, rc == 0 ? "closed" : mosquitto_strerror(rc)});
}

void MosquittoBus::onMessage(struct mosquitto*, void* self, const struct mosquitto_message* m)
{
    auto* bus = static_cast<MosquittoBus*>(self);
    BusEvent e{BusEvent::Kind::Message, m->topic ? m->topic : "", {}, m->retain, {}};
    if (m->payload && m->payloadlen > 0)
        e.payload.assign(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen));
    bus->push(std::move(e));
}

void MosquittoBus::onPublish(struct mosquitto*, void* self, int mid)
{
    auto* bus = static_cast<MosquittoBus*>(self);
    std::lock_guard lock(bus->mutex_);
    if (mid > bus->lastAcked_)
        bus->lastAcked_ = mid;
}

}  // namespace lumora::bridge
