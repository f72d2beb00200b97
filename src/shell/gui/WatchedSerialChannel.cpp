/*
 * Opens the serial device and lets Qt's event loop call poll(0) whenever its descriptor becomes
 * readable.
 */
#include "shell/gui/WatchedSerialChannel.h"

#include <QSocketNotifier>

namespace lumora {

WatchedSerialChannel::WatchedSerialChannel() = default;

WatchedSerialChannel::~WatchedSerialChannel()
{
    delete notifier_;
}

ChannelOpen WatchedSerialChannel::open(const std::string& devicePath)
{
    const ChannelOpen result = PosixSerialChannel::open(devicePath);
    if (result == ChannelOpen::Ok) {
        notifier_ = new QSocketNotifier(fd(), QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] {
            // poll() closes the channel (and so this notifier) when the
            // device has gone.
            poll(0);
        });
    }
    return result;
}

void WatchedSerialChannel::close()
{
    if (notifier_) {
        // close() may run inside this notifier's own signal, by way of poll(), so it is disabled
        // at once and deleted later from the event loop.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    PosixSerialChannel::close();
}

}  // namespace lumora
