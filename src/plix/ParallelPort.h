// The three registers of a PC parallel port as the PLIX driver sees them:
// the values read and written are the register values of the old direct
// port I/O (status bit 7 and control bits 0, 1 and 3 are inverted by the
// port hardware between register and pin; the driver works with register
// values and never sees the pins).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lumora {

class ParallelPort {
public:
    virtual ~ParallelPort() = default;
    virtual void writeData(std::uint8_t value) = 0;
    virtual std::uint8_t readStatus() = 0;
    virtual void writeControl(std::uint8_t value) = 0;
};

// The result of opening a port: the port, or a text for the user that says
// why it could not be opened.
struct OpenedPort {
    std::unique_ptr<ParallelPort> port;
    std::string error;
};

// Opens the port of LPT1..LPT3 (index 0..2).
using PortOpener = std::function<OpenedPort(int portIndex)>;

}  // namespace lumora
