#include "cp290/PosixSerialChannel.h"

#include "cp290/SerialLock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace lumora {

PosixSerialChannel::~PosixSerialChannel()
{
    close();
}

ChannelOpen PosixSerialChannel::open(const std::string& devicePath)
{
    close();
    setOpenError(0);
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setOpenError(errno);
        return portBusyError(errno) ? ChannelOpen::InUse : ChannelOpen::CannotOpen;
    }
    bool claimed = false;
    auto fail = [&](ChannelOpen result, int error) {
        setOpenError(error);
        if (claimed)
            releaseSerialDevice(fd);
        ::close(fd);
        return result;
    };
    termios tio{};
    if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0)
        return fail(ChannelOpen::CannotConfigure, errno ? errno : ENOTTY);
    if (const int error = claimSerialDevice(fd))
        return fail(portBusyError(error) ? ChannelOpen::InUse : ChannelOpen::CannotOpen, error);
    claimed = true;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B600) != 0 || ::cfsetospeed(&tio, B600) != 0 || ::tcsetattr(fd, TCSANOW, &tio) != 0)
        return fail(ChannelOpen::CannotConfigure, errno);
    // Whatever the device sent before the port was ours is no answer to us.
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    queue_.clear();
    return ChannelOpen::Ok;
}

void PosixSerialChannel::close()
{
    if (fd_ >= 0) {
        releaseSerialDevice(fd_);
        ::close(fd_);
    }
    fd_ = -1;
    queue_.clear();
}

void PosixSerialChannel::lose()
{
    close();
    notifyLost();
}

bool PosixSerialChannel::write(std::uint8_t byte)
{
    if (fd_ < 0)
        return false;
    for (;;) {
        const ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            // The output queue is full; at 600 baud it drains in well under
            // a second, so wait for room rather than lose the byte.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0 && !(p.revents & (POLLERR | POLLHUP)))
                continue;
        }
        lose();
        return false;
    }
}

bool PosixSerialChannel::fill()
{
    if (fd_ < 0)
        return false;
    std::uint8_t buf[512];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            queue_.insert(queue_.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n == 0) {
            // With VMIN and VTIME at 0 an empty read is the normal "nothing
            // waiting"; a hang-up (the far end of a pseudo-terminal closed, an
            // adapter pulled) shows in the poll flags.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return true;
        }
        lose();
        return false;
    }
}

int PosixSerialChannel::read()
{
    if (queue_.empty() && !fill())
        return -1;
    if (queue_.empty())
        return -1;
    const std::uint8_t b = queue_.front();
    queue_.pop_front();
    return b;
}

int PosixSerialChannel::bytesQueued()
{
    fill();
    return static_cast<int>(queue_.size());
}

bool PosixSerialChannel::waitForData(int ms)
{
    if (fd_ < 0)
        return false;
    const std::size_t before = queue_.size();
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, ms);
    if (r > 0)
        fill();
    return queue_.size() > before;
}

bool PosixSerialChannel::poll(int ms)
{
    if (fd_ < 0)
        return false;
    if (waitForData(ms) || !queue_.empty())
        notifyDataArrived();
    return fd_ >= 0;
}

}  // namespace lumora
