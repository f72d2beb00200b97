// The parallel port on Linux: ppdev (/dev/parport0..2), claimed for the
// time the port is selected, and the factory that turns a [Devices] LPTn
// value into a ParallelPort ("sim" gives the simulated PLIX board).
//
// How ppdev presents the registers: PPRSTATUS returns the status register
// as the port's chip holds it (parport_pc reads it with inb), so bit 7 is
// the BUSY pin inverted by the hardware exactly as the old direct port I/O
// read it. PPWCONTROL writes the control register as given (bits 0-3; the
// kernel ignores the rest), so bits 0, 1 and 3 reach the STROBE, AUTOFD and
// SELECT IN pins inverted by the hardware, as they did with direct output.
// PPWDATA writes the data register. Neither ppdev nor this layer inverts
// anything, so the driver sees the same bit values it saw before.
#pragma once

#include "core/ConfigStore.h"
#include "plix/ParallelPort.h"

#include <memory>
#include <string>

namespace lumora {

// The system calls the ppdev port makes; tests put a fake behind it.
class PpdevIo {
public:
    virtual ~PpdevIo() = default;
    // A file descriptor, or -errno.
    virtual int open(const std::string& path) = 0;
    // 0, or -errno.
    virtual int ioctl(int fd, unsigned long request, unsigned char* arg) = 0;
    virtual void close(int fd) = 0;
};

std::shared_ptr<PpdevIo> systemPpdevIo();

class PpdevParallelPort : public ParallelPort {
public:
    // Takes over a descriptor on which the port is claimed.
    PpdevParallelPort(std::shared_ptr<PpdevIo> io, int fd);
    ~PpdevParallelPort() override;  // releases the port and closes it
    PpdevParallelPort(const PpdevParallelPort&) = delete;
    PpdevParallelPort& operator=(const PpdevParallelPort&) = delete;

    void writeData(std::uint8_t value) override;
    // A failing read gives 0: no handshake, so the driver times out.
    std::uint8_t readStatus() override;
    void writeControl(std::uint8_t value) override;

private:
    std::shared_ptr<PpdevIo> io_;
    int fd_;
};

// Opens and claims a ppdev device; on failure the error says what to do
// (for a permission problem: join the "lp" group).
OpenedPort openPpdevPort(const std::string& path, std::shared_ptr<PpdevIo> io = systemPpdevIo());

// A [Devices] value: "sim" or "sim:..." for the simulated board, else the
// path of a ppdev device.
OpenedPort openParallelPort(const std::string& deviceValue);

// LPT1..LPT3 through [Devices] of the given configuration, read at each open.
PortOpener configuredPortOpener(const ConfigStore& config);

}  // namespace lumora
