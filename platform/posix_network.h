// `Network` on POSIX datagram sockets (errno mapped to `SocketError`).
#pragma once

#include "platform/datagram_socket.h"

namespace quadrel::platform {

SocketError socketErrorFromErrno(int error);

class PosixNetwork final : public Network {
public:
    std::unique_ptr<DatagramSocket> openDatagramSocket() override;
};

}  // namespace quadrel::platform
