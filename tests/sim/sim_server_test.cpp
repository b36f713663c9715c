// The server over real sockets in the private network: broadcast Identify
// answered by every unit from its own address, unicast to one unit, delayed
// replies that do not hold up other units, the control socket and the state
// folder across a restart.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "protocol/frame.h"
#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "platform/posix_network.h"
#include "platform/server_socket.h"
#include "sim/sim_server.h"
#include "tests/sim/temp_folder.h"
#include "tests/support/private_network.h"

namespace quadrel::sim::test {
namespace {

using platform::Ipv4Address;
using platform::SocketAddress;
using Bytes = std::vector<std::uint8_t>;

Ipv4Address unitAddress(int i) {
    return Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

Bytes frame(link::Opcode op, const Bytes& payload = {}) {
    // Sized for the payload plus three bytes of framing, then cut down to the length buildRequest
    // reports it wrote.
    Bytes out(payload.size() + 3);
    out.resize(link::buildRequest(link::byte(op), payload, out));
    return out;
}

// One received datagram: the sender's address and port, and the bytes trimmed to the received
// length.
struct Datagram {
    SocketAddress from;
    Bytes bytes;
};

// A client socket on the test network.
class Client {
public:
    // Broadcast is enabled so the Identify test can send to the broadcast address. Failures count
    // as test failures but do not stop construction.
    Client() : socket_(network_.openDatagramSocket()) {
        EXPECT_EQ(socket_->enableBroadcast(), platform::SocketError::None);
        EXPECT_EQ(socket_->bindAnyEphemeral(), platform::SocketError::None);
    }
    void send(Ipv4Address to, const Bytes& bytes) {
        // Every request goes to the unit port. A short send fails the test rather than leaving a
        // partial frame unnoticed.
        EXPECT_EQ(socket_->sendTo(bytes, SocketAddress{to, link::kUnitPort}).sent,
                  static_cast<long>(bytes.size()));
    }
    std::optional<Datagram> receive(std::uint32_t timeoutMicros) {
        // A timeout and a receive error both give an empty result, so callers can use it to prove
        // that no reply came.
        if (socket_->waitReadable(timeoutMicros) != platform::WaitResult::Readable) return {};
        Bytes buffer(512);
        const auto r = socket_->receive(buffer);
        if (r.length < 0) return {};
        buffer.resize(static_cast<std::size_t>(r.length));
        return Datagram{r.sender, buffer};
    }

private:
    // Must stay declared before socket_, because socket_ is opened from network_ in the
    // constructor's initializer list.
    platform::PosixNetwork network_;
    std::unique_ptr<platform::DatagramSocket> socket_;
};

// Units are added before start. Failures are only EXPECTs, so the server is returned even if start
// failed, with its error in the test output.
std::unique_ptr<SimServer> startServer(int units, SimOptions options = {}) {
    auto server = std::make_unique<SimServer>(options);
    for (int i = 0; i < units; ++i) EXPECT_TRUE(server->addUnit(unitAddress(i)));
    std::string error;
    EXPECT_TRUE(server->start(error)) << error;
    return server;
}

TEST(SimServer, BroadcastIdentifyIsAnsweredByEveryUnitFromItsOwnAddress) {
    QUADREL_REQUIRE_PRIVATE_NETWORK();
    auto server = startServer(3);
    Client client;
    // The challenge bytes 1, 2, 3 fix the answer byte, so every unit's byte 25 must equal the same
    // 0xCC.
    client.send(Ipv4Address::broadcast(), frame(link::Opcode::Identify, {1, 2, 3}));
    std::set<std::uint32_t> senders;
    // Collects distinct sender addresses until all three units have answered; a two-second silence
    // fails the test with the count reached.
    while (senders.size() < 3) {
        const auto d = client.receive(2'000'000);
        ASSERT_TRUE(d) << "only " << senders.size() << " units answered";
        EXPECT_EQ(d->from.port, link::kUnitPort);
        std::uint8_t last = 0;
        ASSERT_EQ(link::checkReply(0, d->bytes, 1, last), link::Status::Ok);
        EXPECT_EQ(d->bytes[25], 0xCC);
        // withUnit returns false for an address no unit has. Bytes 5 to 8 of the reply must hold
        // that unit's identifier.
        const bool known = server->withUnit(d->from.address, [&](SimUnit& u) {
            EXPECT_EQ(platform::loadLe32(d->bytes, 5), u.identifier());
        });
        EXPECT_TRUE(known) << d->from.address.toString();
        // insert yields false on a repeat, which catches a unit that answered the broadcast twice.
        EXPECT_TRUE(senders.insert(d->from.address.value).second) << "answered twice";
    }
    // After three answers, a fourth within 200 ms would mean some unit replied more than once.
    EXPECT_FALSE(client.receive(200'000)) << "one answer per unit";
}

TEST(SimServer, DelayedRepliesDoNotHoldUpOtherUnits) {
    QUADREL_REQUIRE_PRIVATE_NETWORK();
    auto server = startServer(2);
    Client client;
    // A plain poll first shows unit 1 answers normally, in 12 bytes, before any fault is set.
    client.send(unitAddress(1), frame(link::Opcode::StatusPoll));
    auto d = client.receive(2'000'000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->from.address, unitAddress(1));
    EXPECT_EQ(d->bytes.size(), 12u);

    // The control reply must start with "ok". Unit 2 on the control socket is unitAddress(1).
    ASSERT_EQ(server->command("fault 2 delay 300").rfind("ok", 0), 0u);
    client.send(unitAddress(1), frame(link::Opcode::StatusPoll));
    EXPECT_FALSE(client.receive(100'000)) << "a 300 ms delay cannot answer within 100 ms";
    // Sent while unit 1's reply is still held back, so unit 0 answering first shows the delay
    // blocks only its own unit.
    client.send(unitAddress(0), frame(link::Opcode::ReadVersion, {0, 0, 0}));
    d = client.receive(2'000'000);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->from.address, unitAddress(0)) << "the other unit answers first";
    d = client.receive(3'000'000);
    ASSERT_TRUE(d) << "the delayed reply comes after all";
    EXPECT_EQ(d->from.address, unitAddress(1));
    // The late reply is checked by its first byte, 0x80 | 32.
    EXPECT_EQ(d->bytes[0], 0x80 | 32);
}

TEST(SimServer, ControlSocketAndStateSurviveARestart) {
    QUADREL_REQUIRE_PRIVATE_NETWORK();
    TempFolder dir;
    SimOptions options;
    // Both the state folder and the control socket live in the temporary folder, so nothing is
    // left behind and a second server with the same options finds them.
    options.stateFolder = (dir.path() / "state").string();
    options.controlPath = (dir.path() / "control.sock").string();
    {
        auto server = startServer(1, options);
        std::string error;
        auto stream = platform::UnixStream::connect(options.controlPath, error);
        ASSERT_TRUE(stream) << error;
        // All three commands go in one send; the last is unknown and must draw an error line
        // instead of ending the session.
        const std::string lines = "set 1 20 0x1234\nname 1 SAVED\nbogus\n";
        ASSERT_TRUE(stream->sendAll(lines));
        std::string replies;
        // The stream can split or join replies, so chunks are gathered until three newline-ended
        // lines have arrived.
        while (std::count(replies.begin(), replies.end(), '\n') < 3) {
            ASSERT_TRUE(stream->waitReadable(2'000'000)) << replies;
            std::array<char, 512> chunk{};
            std::size_t n = 0;
            ASSERT_EQ(stream->receive(chunk, n), platform::UnixStream::ReadStatus::Data);
            replies.append(chunk.data(), n);
        }
        // Compared only up to the echoed "bogus", so the rest of the error line may change freely.
        // "set 1 20 0x1234" is answered with word 20 printed as eight hex digits.
        EXPECT_EQ(replies.substr(0, replies.find("bogus")),
                  "ok word 20 = 0x00001234\nok name \"SAVED\"\nerror: unknown command ");
        server->stop();  // writes the state back
    }
    // This server is never started; the saved word and name are expected right after addUnit.
    SimServer again(options);
    ASSERT_TRUE(again.addUnit(unitAddress(0)));
    ASSERT_TRUE(again.withUnit(unitAddress(0), [](SimUnit& u) {
        EXPECT_EQ(u.parameters()[20], 0x1234u);
        EXPECT_EQ(u.name(), "SAVED");
        EXPECT_EQ(u.changeMask(), 0u) << "a restart is a power cycle";
    }));
}

}  // namespace
}  // namespace quadrel::sim::test
