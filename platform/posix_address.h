// Conversions between our IPv4 socket address and the POSIX sockaddr_in.
// Internal to platform/.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/datagram_socket.h"

namespace quadrel::platform {

inline sockaddr_in toSockaddr(SocketAddress a) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(a.port);
    sa.sin_addr.s_addr = a.address.value;  // already in network byte order
    return sa;
}

inline SocketAddress fromSockaddr(const sockaddr_in& sa) {
    return SocketAddress{Ipv4Address{sa.sin_addr.s_addr}, ntohs(sa.sin_port)};
}

}  // namespace quadrel::platform
