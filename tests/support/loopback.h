#pragma once

#include <cstdint>

#include <netinet/in.h>

// TCP on 127.0.0.1 for the tests of the network ports.

sockaddr_in LoopbackAddress(std::uint16_t port);

// A TCP socket bound to 127.0.0.1 on a port the kernel chose, which port receives.
int LoopbackSocket(std::uint16_t &port);

// A port on 127.0.0.1 that nothing listens on now.
std::uint16_t FreeTcpPort();
