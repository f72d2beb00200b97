// One program at a time on a serial port. TIOCEXCL makes the kernel refuse
// every further open of the terminal (except by root); an advisory flock on
// the device, which every serial channel of this system takes, keeps two of
// our programs apart even when they run as root. Header-only so that the
// termios channel and the QSerialPort channel share it.
#pragma once

#include <cerrno>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace lumora {

// 0 when the port is ours alone now; EWOULDBLOCK when another program holds
// it; another errno when the lock could not be taken for other reasons.
inline int claimSerialDevice(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return errno == EAGAIN ? EWOULDBLOCK : errno;
    // A terminal that refuses exclusive mode (some USB drivers) is still
    // guarded by the lock above.
    (void)::ioctl(fd, TIOCEXCL);
    return 0;
}

// Hands the port back as claimSerialDevice took it, before the descriptor
// closes. The kernel keeps exclusive mode on a terminal whose other side
// stays open (a pseudo-terminal, a port another program watches) and would
// go on refusing every later open by anyone but root.
inline void releaseSerialDevice(int fd)
{
    (void)::ioctl(fd, TIOCNXCL);
}

// Open errors that mean "someone else has the port".
inline bool portBusyError(int error)
{
    return error == EWOULDBLOCK || error == EBUSY;
}

}  // namespace lumora
