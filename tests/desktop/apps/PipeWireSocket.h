#pragma once
// A connection to the PipeWire daemon of $XDG_RUNTIME_DIR, as a portal hands one over; -1
// when none can be made (errno says why).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

inline int ConnectToPipeWire() {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::snprintf(Address.sun_path, sizeof Address.sun_path, "%s/pipewire-0", Runtime ? Runtime : "");
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd >= 0 && connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) return Fd;
    const int Error = errno;
    if (Fd >= 0) close(Fd);
    errno = Error;
    return -1;
}
