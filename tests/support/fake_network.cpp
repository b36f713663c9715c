/*
 * Implements the fake sockets and network. Each send is counted and may be failed or shortened by
 * the network's counters; otherwise it is recorded in `sent` and passed to the responder, whose
 * replies go into the sending socket's inbox by arrival time. Waiting moves the fake clock to the
 * first arrival within the time-out, or by the whole time-out. Receive takes the head datagram
 * only once its arrival time has come. Sockets join `sockets` when opened and leave it when
 * destroyed.
 */
#include "tests/support/fake_network.h"

#include <algorithm>

namespace quadrel::test {

using platform::SocketError;

// Removing the pointer keeps `sockets` from holding a socket that no longer exists.
FakeSocket::~FakeSocket() { net_.forget(this); }

SocketError FakeSocket::enableBroadcast() {
    broadcastEnabled = true;
    return SocketError::None;
}

SocketError FakeSocket::bindAnyEphemeral() { return net_.bindError; }

bool FakeSocket::localAddress(platform::SocketAddress& out) {
    out = platform::SocketAddress{platform::Ipv4Address::fromOctets(10, 77, 0, 1), 40000};
    return true;
}

platform::SendResult FakeSocket::sendTo(std::span<const std::uint8_t> bytes,
                                        platform::SocketAddress to) {
    ++net_.sendAttempts;
    // Failures are counted down before truncations, and neither failed nor shortened sends are
    // recorded in `sent` or reach the responder.
    if (net_.failSends > 0) {
        --net_.failSends;
        return {-1, net_.sendError};
    }
    if (net_.truncateSends > 0) {
        --net_.truncateSends;
        return {static_cast<long>(bytes.size()) - 1, SocketError::None};
    }
    SentDatagram d{net_.clock.nowMicros(), to, {bytes.begin(), bytes.end()}};
    net_.sent.push_back(d);
    if (net_.responder) {
        for (auto& r : net_.responder(d)) {
            platform::SocketAddress from = r.from;
            // A reply with no `from` address appears to come from the datagram's destination.
            if (from.address.value == 0) from = to;
            deliver(Datagram{d.at + r.delay, std::move(r.bytes), from, r.droppedOnRead});
        }
    }
    return {static_cast<long>(bytes.size()), SocketError::None};
}

void FakeSocket::deliver(Datagram d) {
    // upper_bound places the datagram after any with the same arrival time, so replies due
    // together are read in delivery order.
    auto at = std::upper_bound(inbox.begin(), inbox.end(), d.arrival,
                               [](std::uint64_t t, const Datagram& x) { return t < x.arrival; });
    inbox.insert(at, std::move(d));
}

platform::WaitResult FakeSocket::waitReadable(std::uint32_t timeoutMicros) {
    net_.waits.push_back(timeoutMicros);
    const std::uint64_t now = net_.clock.nowMicros();
    if (!inbox.empty() && inbox.front().arrival <= now + timeoutMicros) {
        // With now 1000 and a 500 time-out, a head arriving at 1200 sets the clock to 1200 and
        // reports Readable; one arriving at 1600 leads to the 1500 advance below and TimedOut.
        if (inbox.front().arrival > now) net_.clock.set(inbox.front().arrival);
        return platform::WaitResult::Readable;
    }
    net_.clock.advance(timeoutMicros);
    return platform::WaitResult::TimedOut;
}

platform::ReceiveResult FakeSocket::receive(std::span<std::uint8_t> buffer) {
    platform::ReceiveResult nothing;
    nothing.nothingQueued = true;
    if (inbox.empty() || inbox.front().arrival > net_.clock.nowMicros()) return nothing;
    Datagram d = std::move(inbox.front());
    inbox.pop_front();
    // The datagram is still taken off the inbox, so the next read sees the one after it.
    if (d.droppedOnRead) return nothing;
    // A datagram longer than the buffer is cut to fit, and the result reports only the copied
    // count.
    const std::size_t n = std::min(buffer.size(), d.bytes.size());
    std::copy_n(d.bytes.begin(), n, buffer.begin());
    return {static_cast<long>(n), SocketError::None, d.from};
}

std::unique_ptr<platform::DatagramSocket> FakeNetwork::openDatagramSocket() {
    if (refuseSockets) return nullptr;
    ++socketsOpened;
    auto s = std::make_unique<FakeSocket>(*this);
    sockets.push_back(s.get());
    return s;
}

void FakeNetwork::forget(FakeSocket* s) { std::erase(sockets, s); }

}  // namespace quadrel::test
