#include "platform/ParportDevice.h"

#include "plix/SimulatedPlixBoard.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace lumora {

namespace {

class SystemPpdevIo : public PpdevIo {
public:
    int open(const std::string& path) override
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd >= 0 ? fd : -errno;
    }
    int ioctl(int fd, unsigned long request, unsigned char* arg) override
    {
        int rc;
        do
            rc = ::ioctl(fd, request, arg);
        while (rc < 0 && errno == EINTR);
        return rc >= 0 ? 0 : -errno;
    }
    void close(int fd) override { ::close(fd); }
};

std::string openFailureText(const std::string& path, int error)
{
    const std::string head = "The parallel port " + path + " cannot be opened: " + std::strerror(error) + ".";
    switch (error) {
    case EACCES:
    case EPERM:
        return head + "\n\nTo use the PLIX board, join the \"lp\" group (sudo adduser $USER lp) "
                      "and log in again.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return head + "\n\nCheck the LPT entries of [Devices] in X10.INI, and that the ppdev "
                      "module is loaded (sudo modprobe ppdev).";
    default: return head;
    }
}

}  // namespace

std::shared_ptr<PpdevIo> systemPpdevIo()
{
    static const std::shared_ptr<PpdevIo> io = std::make_shared<SystemPpdevIo>();
    return io;
}

PpdevParallelPort::PpdevParallelPort(std::shared_ptr<PpdevIo> io, int fd) : io_(std::move(io)), fd_(fd) {}

PpdevParallelPort::~PpdevParallelPort()
{
    io_->ioctl(fd_, PPRELEASE, nullptr);
    io_->close(fd_);
}

void PpdevParallelPort::writeData(std::uint8_t value)
{
    unsigned char v = value;
    io_->ioctl(fd_, PPWDATA, &v);
}

std::uint8_t PpdevParallelPort::readStatus()
{
    unsigned char v = 0;
    if (io_->ioctl(fd_, PPRSTATUS, &v) != 0)
        return 0;
    return v;
}

void PpdevParallelPort::writeControl(std::uint8_t value)
{
    unsigned char v = value & 0x0F;  // the four control lines
    io_->ioctl(fd_, PPWCONTROL, &v);
}

OpenedPort openPpdevPort(const std::string& path, std::shared_ptr<PpdevIo> io)
{
    const int fd = io->open(path);
    if (fd < 0)
        return {nullptr, openFailureText(path, -fd)};
    if (const int rc = io->ioctl(fd, PPCLAIM, nullptr); rc != 0) {
        io->close(fd);
        return {nullptr, "The parallel port " + path + " cannot be claimed: " + std::strerror(-rc) +
                             ".\n\nAnother program may be using it."};
    }
    return {std::make_unique<PpdevParallelPort>(std::move(io), fd), {}};
}

OpenedPort openParallelPort(const std::string& deviceValue)
{
    if (isSimulatedBoardValue(deviceValue)) {
        std::string error;
        auto options = parseSimulatedBoardValue(deviceValue, &error);
        if (!options)
            return {nullptr, "The simulated PLIX board \"" + deviceValue + "\" cannot be set up: " + error + "."};
        return {std::make_unique<SimulatedPlixBoard>(std::make_shared<PowerLine>(), steadyMillisecondClock(),
                                                     std::move(*options)),
                {}};
    }
    return openPpdevPort(deviceValue);
}

PortOpener configuredPortOpener(const ConfigStore& config)
{
    return [&config](int portIndex) { return openParallelPort(lptDevicePath(config, portIndex)); };
}

}  // namespace lumora
