// The MQTT bridge: the units of [Units] as retained states and Home
// Assistant discovery configs on the bus, set messages turned into the
// Units window's commands, and the Monitor's lines. It only reads the
// unit table and the tracked states; a state changes (and is published)
// only when the echo or report of the interface says so.
#pragma once

#include "bridge/BridgePayloads.h"
#include "bridge/CommandQueue.h"
#include "bridge/PubSub.h"
#include "units/UnitState.h"
#include "units/UnitTable.h"

#include <functional>
#include <map>
#include <string>

namespace lumora::bridge {

// The interface side: the CP290 link (or the PLIX board behind it).
class BridgePort {
public:
    virtual ~BridgePort() = default;
    // The device is there (not lost, port open or demo mode).
    virtual bool deviceAvailable() const = 0;
    // No exchange is in progress: the next command can go now.
    virtual bool readyForCommand() const = 0;
    // The Units window's road: sendUnitCommand with the bridge as requester.
    virtual void sendUnitCommand(int commandId, HouseCode house, UnitMask mask, int level) = 0;
};

class Bridge {
public:
    // complain gets one line for every message that was ignored.
    Bridge(TopicNames names, UnitTable& units, UnitStateTable& states, PubSub& bus, BridgePort& port,
           std::function<void(const std::string&)> complain);

    const TopicNames& names() const { return names_; }

    // The broker connection is (again) up: status, discovery configs and
    // every state, retained, and the subscriptions.
    void connected();
    void message(const std::string& topic, const std::string& payload, bool retained);
    // A tracked state changed (UnitStateTable::onUnitChanged).
    void unitChanged(int unitIndex);
    void monitorLine(const std::string& text);
    // The serial device went away or came back.
    void deviceLost();
    void deviceBack();
    // The unit table may have been read again: configs of units that are
    // gone are cleared, those of new or changed units published. Cheap
    // when nothing changed (nothing is published then).
    void unitsReloaded();
    // Sends the next waiting command when the interface is ready.
    void pump();
    // Before the connection is closed: status offline.
    void shutdown();

    const CommandQueue& queue() const { return queue_; }

private:
    void publishStatus();
    void publishUnit(const UnitRecord& unit, bool withState);
    void publishAllUnits();
    void complain(const std::string& topic, const std::string& why);
    void clearForeignConfig(const std::string& topic, const std::string& payload);
    void enqueue(const QueuedCommand& command, const std::string& topic);

    TopicNames names_;
    UnitTable& units_;
    UnitStateTable& states_;
    PubSub& bus_;
    BridgePort& port_;
    std::function<void(const std::string&)> complain_;
    CommandQueue queue_;
    // Discovery topic -> every config published in this run.
    struct PublishedConfig {
        std::string payload;
        UnitAddress address;
    };
    std::map<std::string, PublishedConfig> published_;
    bool shutdown_ = false;
};

}  // namespace lumora::bridge
