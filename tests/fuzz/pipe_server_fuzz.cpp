// Fuzzes the pipe server's decode-and-apply path over three units (the
// placeholder units an empty roster gives, so nothing touches a network):
// each 4-byte record of the input is one main-window message — a value
// message from the plug-in, a channel announcement, a list request, a
// surface edit or a client coming and going — and the queue is pumped after
// each, as the main window would. Nothing may crash, and everything written
// to the plug-in must be a message the client can take: a value message for
// an existing unit, or a list message within the client's list text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "bridge/pipe_endpoint.h"
#include "bridge/pipe_protocol.h"
#include "bridge/server/emulation_names.h"
#include "bridge/server/pipe_server.h"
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

struct CheckingEndpoint final : bridge::PipeEndpoint {
    bool isConnected = true;
    std::size_t units = 0;
    bool connected() const override { return isConnected; }
    void write(std::span<const std::uint8_t> message) override {
        check(isConnected);
        if (message.size() == bridge::kValueMessageSize) {
            const auto m = bridge::decodeValueMessage(message);
            check(m.has_value());
            check(static_cast<std::size_t>(m->unit) < units);
            return;
        }
        const auto list = bridge::decodeListMessage(message);
        check(list.has_value());
        check(static_cast<std::size_t>(list->unit) < units);
        check(list->text.size() + 1 <= bridge::kClientListText);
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
    CheckingEndpoint endpoint;
    endpoint.units = active.count();
    bridge::NoPipeSurface surface;
    bridge::PipeServer server({active, linking, queue, endpoint, surface});
    server.markStarted();

    auto pump = [&] {
        // Link propagation can post more; a pump is bounded all the same.
        for (int i = 0; i < 100000; ++i) {
            const auto m = queue.take();
            if (!m) return;
            if (!server.handle(*m)) (void)units::handleLinkMessage(*m, linking);
        }
        check(false);
    };

    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        const std::uint8_t kind = data[at];
        const std::uint8_t a = data[at + 1], b = data[at + 2], c = data[at + 3];
        switch (kind % 6) {
        case 0:
        case 1:  // the plug-in; mostly well-formed value messages
            queue.post(units::msg::kPipeInput,
                       kind % 6 == 0 ? (0xB0u | (a & 0x0Fu)) | (std::uint32_t{b} << 8) | (std::uint32_t{c} << 16)
                                     : std::uint32_t{a} | (std::uint32_t{b} << 8) | (std::uint32_t{c} << 16),
                       0);
            break;
        case 2: queue.post(units::msg::kChannelChanged, a % 110, static_cast<std::int8_t>(b)); break;
        case 3: queue.post(units::msg::kModelListRequest, static_cast<std::int8_t>(a), b % 8); break;
        case 4: {  // a surface edit: any channel word, then its announcement
            const int unit = a % 3;
            const int channel = b & 3;
            (void)active.controller(static_cast<std::size_t>(unit))->edit([&](units::ParameterImage& im) {
                im.channelWord(channel) = (std::uint32_t{b} << 24) | (std::uint32_t{c} << 12) | (std::uint32_t{a} << 4) | c;
                return true;
            });
            queue.post(units::msg::kChannelChanged, c % 16, unit * 4 + channel);
            break;
        }
        default: endpoint.isConnected = (a & 1) != 0; break;
        }
        pump();
    }
    return 0;
}
