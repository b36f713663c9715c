// The datagram transport: opening, the 11 send attempts, the receive and the
// late-reply window, against a scripted network and a fake clock.
#include <gtest/gtest.h>

#include "link/udp_transport.h"
#include "tests/support/fake_network.h"

namespace quadrel::link {
namespace {

using platform::SocketError;

class TransportTest : public ::testing::Test {
protected:
    TransportTest() { (void)transport.startNetwork(); }

    test::FakeClock clock;
    test::FakeNetwork net{clock};
    UdpTransport transport{net, clock};
    // The unit address for every test here; openEndpoint sends to it on port 6060.
    const Ipv4Address unit = Ipv4Address::fromOctets(10, 77, 0, 11);

    // Returns the socket opened most recently, so right after an openEndpoint it is that
    // endpoint's socket.
    test::FakeSocket& socket() { return *net.sockets.back(); }
};

TEST_F(TransportTest, BroadcastOptionOnlyForTheBroadcastAddress) {
    UdpEndpoint b, u;
    ASSERT_EQ(transport.openEndpoint(Ipv4Address::broadcast(), b), Status::Ok);
    EXPECT_TRUE(socket().broadcastEnabled);
    ASSERT_EQ(transport.openEndpoint(unit, u), Status::Ok);
    EXPECT_FALSE(socket().broadcastEnabled);
    // The remote port is 6060 for unicast endpoints as well as for broadcast ones.
    EXPECT_EQ(u.remote.port, 6060);
    EXPECT_EQ(u.remote.address, unit);
    EXPECT_EQ(u.remoteBytes[0], 10);
    EXPECT_EQ(u.remoteBytes[3], 11);
    // The default receive time-out is 4,000,000 µs, which is 4 s.
    EXPECT_EQ(u.receiveTimeout, 4'000'000u);
}

TEST_F(TransportTest, OpeningFailures) {
    UdpTransport idle{net, clock};
    UdpEndpoint e;
    // idle never called startNetwork, so even a valid unit address fails with UdpSocket.
    EXPECT_EQ(idle.openEndpoint(unit, e), Status::UdpSocket);  // network never started
    net.refuseSockets = true;
    EXPECT_EQ(transport.openEndpoint(unit, e), Status::UdpSocket);
    net.refuseSockets = false;
    net.bindError = SocketError::AddressNotAvailable;
    // A bind failure goes through the same mapping as the table below, so AddressNotAvailable
    // gives SocketAddressNotValid.
    EXPECT_EQ(transport.openEndpoint(unit, e), Status::SocketAddressNotValid);
}

TEST(SocketErrors, MapOntoTransportCodes) {
    const std::pair<SocketError, Status> table[] = {
        {SocketError::AccessDenied, Status::SocketAddressError},
        {SocketError::BadAddress, Status::SocketBadParameter},
        {SocketError::AddressNotAvailable, Status::SocketAddressNotValid},
        {SocketError::ConnectionRefused, Status::SocketRefused},
        {SocketError::HostUnreachable, Status::SocketUnreachable},
        {SocketError::HostNotFound, Status::SocketNotFound},
        {SocketError::TryAgain, Status::SocketTryAgain},
        {SocketError::Other, Status::SocketUnspecified},
    };
    // Each socket error maps to its own transport status, and anything unlisted falls to Other,
    // which gives SocketUnspecified.
    for (auto [e, s] : table) EXPECT_EQ(mapSocketError(e), s);
}

TEST_F(TransportTest, TruncatedSendsAreRetriedElevenTimesInAll) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    const std::uint8_t frame[] = {2, 0xA1, 0};
    // The first 10 sends go out short. The 11th is whole, so the send succeeds. With 11 short
    // sends every attempt is used up and the send fails with UdpSocket.
    net.truncateSends = 10;
    EXPECT_EQ(transport.udpSend(e, frame), Status::Ok);  // the 11th attempt goes out whole
    EXPECT_EQ(net.sendAttempts, 11);
    net.sendAttempts = 0;
    net.truncateSends = 11;
    EXPECT_EQ(transport.udpSend(e, frame), Status::UdpSocket);
    EXPECT_EQ(net.sendAttempts, 11);
    net.sendAttempts = 0;
    // A send that keeps failing also stops after 11 attempts and reports the mapped error, not
    // UdpSocket.
    net.failSends = 11;
    net.sendError = SocketError::HostUnreachable;
    EXPECT_EQ(transport.udpSend(e, frame), Status::SocketUnreachable);
    EXPECT_EQ(net.sendAttempts, 11);
}

TEST_F(TransportTest, ReceiveTimeOutStartsTheLateReplyWindow) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    // The time-out is shortened so the fake clock moves by only 200,000 µs before the receive
    // gives up.
    e.receiveTimeout = 200'000;
    std::array<std::uint8_t, 266> buffer;
    long length = 0;
    ASSERT_EQ(transport.udpReceive(e, buffer, length), Status::UdpTimeout);
    // lastTimeoutTime holds only the low 32 bits of the microsecond clock at the moment of the
    // time-out.
    EXPECT_EQ(e.lastTimeoutTime, platform::low32(clock.nowMicros()));

    // 100 ms later the late reply of the old request arrives 50 ms into the
    // wait: it is read and thrown away, then the send goes out.
    clock.advance(100'000);
    // The fields are the arrival time, the datagram bytes and the sender.
    socket().deliver({clock.nowMicros() + 50'000, {0x82, 0, 0, 0}, {unit, 6060}});
    net.waits.clear();
    const std::uint8_t frame[] = {2, 0xA1, 0};
    ASSERT_EQ(transport.udpSend(e, frame), Status::Ok);
    ASSERT_EQ(net.waits.size(), 1u);
    // The window lasts 500,000 µs from the time-out. 100,000 µs have already passed, so the
    // pre-send wait is 500,000 − 100,000 = 400,000 µs. The late reply arrives inside that wait and
    // is drained.
    EXPECT_EQ(net.waits[0], 400'000u);
    EXPECT_TRUE(socket().inbox.empty());
    EXPECT_EQ(net.sent.back().at, clock.nowMicros());
}

// The socket turns readable, but the datagram is dropped when read: the
// receive ends there as a time-out (with its late-reply window), neither as a
// socket error nor by waiting on for another datagram.
TEST_F(TransportTest, DatagramGoneBeforeTheReadIsATimeOut) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    e.receiveTimeout = 200'000;
    // The fourth field marks the datagram as dropped on read: the socket becomes readable, but the
    // read finds nothing.
    socket().deliver({clock.nowMicros() + 50'000, {0x82, 0, 0, 0}, {unit, 6060}, true});
    socket().deliver({clock.nowMicros() + 150'000, {0x82, 0, 0, 0}, {unit, 6060}});
    std::array<std::uint8_t, 266> buffer;
    long length = 0;
    EXPECT_EQ(transport.udpReceive(e, buffer, length), Status::UdpTimeout);
    // There is one wait of the full 200,000 µs. The readable moment at 50 ms does not start a
    // second wait.
    EXPECT_EQ(net.waits, std::vector<std::uint32_t>{200'000});
    EXPECT_EQ(e.lastTimeoutTime, platform::low32(clock.nowMicros()));
    EXPECT_EQ(socket().inbox.size(), 1u);  // the later datagram is left for the drain
}

TEST_F(TransportTest, DrainDiscardsOnlyOneDatagram) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    socket().deliver({clock.nowMicros(), {1}, {unit, 6060}});
    socket().deliver({clock.nowMicros(), {2}, {unit, 6060}});
    const std::uint8_t frame[] = {2, 0xA1, 0};
    // Before sending, the drain reads and discards a single datagram, so the second one stays
    // queued.
    ASSERT_EQ(transport.udpSend(e, frame), Status::Ok);
    ASSERT_EQ(socket().inbox.size(), 1u);
    EXPECT_EQ(socket().inbox.front().bytes[0], 2);
}

TEST_F(TransportTest, SendLongAfterATimeOutWaitsExactlyOneMillisecond) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    e.lastTimeoutTime = platform::low32(clock.nowMicros());
    // 500,001 µs is past the 500,000 µs window, so no window time remains, yet a 1,000 µs wait
    // still happens before the send.
    clock.advance(500'001);
    const std::uint8_t frame[] = {2, 0xA1, 0};
    const std::uint64_t before = clock.nowMicros();
    ASSERT_EQ(transport.udpSend(e, frame), Status::Ok);
    EXPECT_EQ(net.waits, std::vector<std::uint32_t>{1'000});
    EXPECT_EQ(clock.nowMicros() - before, 1'000u);
    // Right at the edge of the window (499 500 µs) the wait is still at least 1 ms.
    e.lastTimeoutTime = platform::low32(clock.nowMicros());
    // 499,500 µs leaves 500 µs of window, which is below the 1,000 µs floor, so the wait is 1,000
    // µs.
    clock.advance(499'500);
    net.waits.clear();
    ASSERT_EQ(transport.udpSend(e, frame), Status::Ok);
    EXPECT_EQ(net.waits, std::vector<std::uint32_t>{1'000});
}

TEST_F(TransportTest, WindowSurvivesClockWrap) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(unit, e), Status::Ok);
    // The low 32 bits start 50,000 µs below the wrap. After 150,000 µs they read 99,999. The
    // unsigned subtraction still gives 150,000, so the wait is 500,000 − 150,000 = 350,000.
    clock.set(0xFFFF'FFFFull - 50'000);  // the low 32 bits wrap during the window
    e.lastTimeoutTime = platform::low32(clock.nowMicros());
    clock.advance(150'000);
    const std::uint8_t frame[] = {2, 0xA1, 0};
    ASSERT_EQ(transport.udpSend(e, frame), Status::Ok);
    EXPECT_EQ(net.waits, std::vector<std::uint32_t>{350'000});
}

TEST_F(TransportTest, ReceiveReportsSender) {
    UdpEndpoint e;
    ASSERT_EQ(transport.openEndpoint(Ipv4Address::broadcast(), e), Status::Ok);
    const auto other = Ipv4Address::fromOctets(10, 77, 0, 12);
    socket().deliver({clock.nowMicros() + 10, {0x81, 0, 1, 2}, {other, 6060}});
    std::array<std::uint8_t, 266> buffer;
    long length = 0;
    platform::SocketAddress from;
    // The optional last argument receives the sender's address, which matters on a broadcast
    // endpoint where any unit may answer.
    ASSERT_EQ(transport.udpReceive(e, buffer, length, &from), Status::Ok);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(from.address, other);
}

}  // namespace
}  // namespace quadrel::link
