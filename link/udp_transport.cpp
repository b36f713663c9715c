/*
 * Implements the datagram layer under each unit link: opening an endpoint to port 6060 of one
 * address, sending with a pre-send drain and retries, and receiving with a timed wait. A receive
 * time-out stamps the endpoint with the current time. The next send's drain then waits out the
 * rest of a 500 ms window from that stamp, so a late reply to the lost request is discarded rather
 * than taken for the next one. Socket errors are mapped onto numbered statuses. startNetwork must
 * run before openEndpoint can succeed.
 */
#include "link/udp_transport.h"

#include <algorithm>

#include "protocol/protocol.h"

namespace quadrel::link {

Status mapSocketError(platform::SocketError error) {
    using platform::SocketError;
    // Several platform errors map onto neighbouring statuses, for example AccessDenied to
    // SocketAddressError. None, Other and any unlisted value give SocketUnspecified.
    switch (error) {
    case SocketError::AccessDenied: return Status::SocketAddressError;
    case SocketError::BadAddress: return Status::SocketBadParameter;
    case SocketError::AddressNotAvailable: return Status::SocketAddressNotValid;
    case SocketError::ConnectionRefused: return Status::SocketRefused;
    case SocketError::HostUnreachable: return Status::SocketUnreachable;
    case SocketError::HostNotFound: return Status::SocketNotFound;
    case SocketError::TryAgain: return Status::SocketTryAgain;
    case SocketError::None:
    case SocketError::Other: break;
    }
    return Status::SocketUnspecified;
}

Status UdpTransport::startNetwork() {
    // POSIX sockets need no library start-up; the flag keeps the contract that
    // nothing opens before the program has started the network.
    started_.store(true);
    return Status::Ok;
}

Status UdpTransport::openEndpoint(Ipv4Address address, UdpEndpoint& endpoint) {
    // The remote bytes and requested port are filled before the started check, so they hold the
    // address even when opening fails.
    for (int i = 0; i < 4; ++i) endpoint.remoteBytes[static_cast<std::size_t>(i)] = address.octet(i);
    endpoint.requestedLocalPort = 0;
    if (!started_.load()) return Status::UdpSocket;
    endpoint.remote = platform::SocketAddress{address, kUnitPort};
    endpoint.socket = network_.openDatagramSocket();
    if (!endpoint.socket) return Status::UdpSocket;
    // Only the broadcast address gets the broadcast option, and it is set before the bind.
    if (address.isBroadcast()) {
        if (auto e = endpoint.socket->enableBroadcast(); e != platform::SocketError::None)
            return mapSocketError(e);
    }
    if (auto e = endpoint.socket->bindAnyEphemeral(); e != platform::SocketError::None)
        return mapSocketError(e);
    // The local address is read back after the bind to learn the ephemeral port that was chosen.
    if (!endpoint.socket->localAddress(endpoint.local)) return Status::UdpSocket;
    return Status::Ok;
}

void UdpTransport::udpDrain(UdpEndpoint& endpoint) {
    if (!endpoint.socket) return;
    // Unsigned 32-bit subtraction stays correct across the wrap of the low clock bits. For
    // example, a time-out 200 ms ago gives a 300000 µs wait, while one 600 ms ago gives the 1000
    // µs minimum.
    const std::uint32_t elapsed = now32() - endpoint.lastTimeoutTime;
    std::uint32_t wait = kMinPreSendWait;
    if (elapsed <= kLateReplyWindow) wait = std::max(kLateReplyWindow - elapsed, kMinPreSendWait);
    // At most one stray datagram is discarded per send.
    if (endpoint.socket->waitReadable(wait) == platform::WaitResult::Readable) {
        std::array<std::uint8_t, kDrainBufferSize> scratch;
        (void)endpoint.socket->receive(scratch);
    }
}

Status UdpTransport::udpSend(UdpEndpoint& endpoint, std::span<const std::uint8_t> bytes) {
    if (!endpoint.socket) return Status::UdpSocket;
    udpDrain(endpoint);
    Status last = Status::UdpSocket;
    // Retries resend at once with no wait. A short send counts as UdpSocket, and a failed one
    // keeps its mapped error. After 11 failures, the last attempt's status is returned.
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        const platform::SendResult r = endpoint.socket->sendTo(bytes, endpoint.remote);
        if (r.sent == static_cast<long>(bytes.size())) return Status::Ok;
        last = r.sent < 0 ? mapSocketError(r.error) : Status::UdpSocket;
    }
    return last;
}

Status UdpTransport::timedOut(UdpEndpoint& endpoint) {
    // This stamp opens the late-reply window that the next udpDrain waits out.
    endpoint.lastTimeoutTime = now32();
    return Status::UdpTimeout;
}

Status UdpTransport::udpReceive(UdpEndpoint& endpoint, std::span<std::uint8_t> buffer,
                                long& length, platform::SocketAddress* sender) {
    if (!endpoint.socket) return Status::UdpGeneral;
    // The wait uses the receive time-out that sendRequest set for the current command.
    switch (endpoint.socket->waitReadable(endpoint.receiveTimeout)) {
    case platform::WaitResult::TimedOut: return timedOut(endpoint);
    case platform::WaitResult::Failed: return Status::UdpGeneral;
    case platform::WaitResult::Readable: break;
    }
    const platform::ReceiveResult r = endpoint.socket->receive(buffer);
    // Readable, yet nothing to read: the datagram was dropped after the wait
    // saw it (a bad UDP checksum). For the transaction that is a lost reply.
    if (r.nothingQueued) return timedOut(endpoint);
    // length becomes -1 only on a read error. On a time-out or a failed wait it keeps the caller's
    // value.
    if (r.length < 0) {
        length = -1;
        return mapSocketError(r.error);
    }
    length = r.length;
    if (sender) *sender = r.sender;
    return Status::Ok;
}

// Only the socket is released; the addresses and time-outs stay in the endpoint. Later sends on it
// return UdpSocket.
void UdpTransport::closeEndpoint(UdpEndpoint& endpoint) { endpoint.socket.reset(); }

}  // namespace quadrel::link
