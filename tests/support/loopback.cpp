#include "tests/support/loopback.h"

#include <stdexcept>

#include <sys/socket.h>
#include <unistd.h>

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Both fields are in network byte order.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

int LoopbackSocket(std::uint16_t &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets bind pick a free port, which getsockname then reads back.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("no TCP socket on 127.0.0.1");
    port = ntohs(address.sin_port);
    return fd;
}

std::uint16_t FreeTcpPort() {
    std::uint16_t port = 0;
    ::close(LoopbackSocket(port));
    return port;
}
