/*
 * Runs request and reply transactions over one endpoint. sendRequest frames the payload, sets the
 * endpoint's receive time-out to the link time-out plus the command's extra, and stamps the send
 * time. receiveReply waits for one datagram, adapts the link time-out from the time since that
 * stamp, and checks the reply against the opcode. sendRequest must come first, because
 * receiveReply measures from its stamp.
 */
#include "link/unit_link.h"

#include <new>

#include "protocol/frame.h"

namespace quadrel::link {

// Take a link time-out of 1 s. A reply after 400 ms gives 950 ms, and a reply after 600 ms leaves
// 1 s. A time-out doubles it to 2 s, capped at 4 s. Shortening stops at 50 ms, and any other
// failure leaves the value unchanged.
std::uint32_t adaptLinkTimeout(std::uint32_t linkTimeout, Status receiveStatus,
                               std::uint32_t elapsed) {
    if (receiveStatus == Status::Ok) {
        // 64-bit so a 4 s time-out cannot overflow the comparison.
        if (2ull * elapsed < linkTimeout) {
            const std::uint32_t shorter =
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(linkTimeout) * 95 / 100);
            return shorter < kMinLinkTimeout ? kMinLinkTimeout : shorter;
        }
        return linkTimeout;
    }
    if (receiveStatus == Status::UdpTimeout) {
        const std::uint64_t longer = 2ull * linkTimeout;
        return longer > kMaxLinkTimeout ? kMaxLinkTimeout : static_cast<std::uint32_t>(longer);
    }
    return linkTimeout;
}

Status UnitLink::open(UdpTransport& transport, Ipv4Address address) {
    // Reopening closes the previous endpoint first. linkTimeout_ is carried over, not reset.
    close();
    transport_ = &transport;
    address_ = address;
    endpoint_.reset(new (std::nothrow) UdpEndpoint{});
    if (!endpoint_) return Status::ChannelNoResources;
    endpoint_->receiveTimeout = kInitialReceiveTimeout;
    // When openEndpoint fails, the endpoint stays allocated, so hasEndpoint() still reports true.
    return transport.openEndpoint(address, *endpoint_);
}

void UnitLink::close() {
    if (endpoint_ && transport_) transport_->closeEndpoint(*endpoint_);
    endpoint_.reset();
}

Status UnitLink::sendRequest(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                             std::uint32_t commandExtra) {
    if (!endpoint_ || !transport_) return Status::ChannelNoResources;
    std::array<std::uint8_t, kMaxFrame> frame;
    const std::size_t length = buildRequest(opcode, payload, frame);
    // A zero length from buildRequest is reported as ParameterError, and nothing is sent.
    if (length == 0) return Status::ParameterError;
    // For example, a 1 s link time-out plus EraseSector's 5 s extra gives a 6 s receive wait.
    endpoint_->receiveTimeout = linkTimeout_ + commandExtra;
    commandExtra_ = commandExtra;
    sendTime_ = transport_->now32();
    return transport_->udpSend(*endpoint_, std::span(frame).first(length));
}

Status UnitLink::receiveReply(std::uint8_t opcode, int expectedOverride, Reply& reply,
                              platform::SocketAddress* sender) {
    if (!endpoint_ || !transport_) return Status::ChannelNoResources;
    long length = 0;
    const Status received = transport_->udpReceive(*endpoint_, reply.bytes, length, sender);
    // The time-out adapts after every receive, failed ones included. The elapsed time includes the
    // command's extra, so commands with a large extra rarely shorten it.
    linkTimeout_ = adaptLinkTimeout(linkTimeout_, received, transport_->now32() - sendTime_);
    if (received != Status::Ok) {
        reply.length = 0;
        return received;
    }
    // reply.length is set before the check, so the received bytes stay readable even when
    // checkReply rejects them.
    reply.length = static_cast<std::size_t>(length);
    return checkReply(expectedOverride, reply.view(), opcode, lastUnitStatus_);
}

Status UnitLink::transact(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                          std::uint32_t commandExtra, int expectedOverride, Reply& reply) {
    if (Status s = sendRequest(opcode, payload, commandExtra); s != Status::Ok) return s;
    return receiveReply(opcode, expectedOverride, reply);
}

}  // namespace quadrel::link
