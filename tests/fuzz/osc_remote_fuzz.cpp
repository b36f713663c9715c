// Fuzzes the OSC remote control's decode-and-apply path over three units (the
// placeholder units an empty roster gives, so nothing touches a network).
// The input is a run of datagrams, each a 2-byte big-endian length and its
// bytes, from one of four senders (the length's top bits); after each the
// main window's queue is pumped (link messages to channel linking, as the
// window routes them), and after every fourth a poll tick goes to the
// subscribers. Nothing may crash or hang, and everything sent must be an OSC
// datagram a client can read, within the size a datagram may have, of
// messages under /quadrel/ with one value each; at most eight subscribers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "bridge/osc/osc_remote.h"
#include "bridge/server/pipe_surface.h"
#include "link/udp_transport.h"
#include "units/active_units.h"
#include "units/link_messages.h"
#include "units/linking.h"
#include "units/roster.h"
#include "units/unattended_shell.h"

namespace {

using namespace quadrel;

void check(bool condition) {
    if (!condition) std::abort();
}

struct NoNetwork final : platform::Network {
    std::unique_ptr<platform::DatagramSocket> openDatagramSocket() override { return nullptr; }
};

struct StillClock final : platform::Clock {
    std::uint64_t now = 1;
    std::uint64_t nowMicros() override { return now; }
    void sleepMicros(std::uint64_t micros) override { now += micros; }
};

struct CheckingOutbox final : osc::OscOutbox {
    void send(const platform::SocketAddress&, std::vector<std::uint8_t> packet) override {
        check(packet.size() <= osc::kMaxPacketBytes);
        const osc::DecodeResult d = osc::decodePacket(packet);
        check(d.ok);
        check(!d.messages.empty());
        for (const osc::OscMessage& m : d.messages) {
            check(m.path.rfind("/quadrel/", 0) == 0);
            check(m.args.size() == 1);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NoNetwork network;
    StillClock clock;
    link::UdpTransport transport(network, clock);
    units::MessageQueue queue;
    units::UnattendedShell shell;
    units::VersionNotices notices;
    units::ControllerContext context{transport, clock, queue, shell, notices, {}, {}, {},
                                     units::kUnitLinkTimeout, units::kRenameRestartWait, false};
    units::ManualTimers timers;
    units::Roster roster;
    units::ActiveUnits active(context, timers, [] {});
    (void)active.applyActiveList(roster);
    units::Linking linking(active, queue);
    context.busOf = [&linking](int global) { return linking.busOf(global); };
    bridge::NoPipeSurface surface;
    CheckingOutbox outbox;
    osc::OscRemote remote({active, linking, queue, surface, clock, outbox});

    const std::span<const std::uint8_t> input(data, size);
    std::size_t at = 0;
    for (int n = 1; at + 2 <= input.size(); ++n) {
        const unsigned header = (static_cast<unsigned>(input[at]) << 8) | input[at + 1];
        const std::size_t length = std::min<std::size_t>(header & 0x3FFF, input.size() - at - 2);
        const platform::SocketAddress from{platform::Ipv4Address::fromOctets(127, 0, 0, 1),
                                           static_cast<std::uint16_t>(9000 + (header >> 14))};
        (void)remote.received(from, input.subspan(at + 2, length));
        at += 2 + length;
        while (auto m = queue.take()) (void)units::handleLinkMessage(*m, linking);
        if (n % 4 == 0) {
            clock.now += 100'000;
            remote.pollTicked();
        }
        check(remote.subscribers().list().size() <= osc::kMaxSubscribers);
    }
    return 0;
}
