// The remote control over a few active units on the scripted network, beside
// the plug-in pipe's server (so what reaches the pipe can be seen), with an
// outbox that records every datagram. The main window's queue is pumped by
// hand as it routes messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge/osc/osc_remote.h"
#include "tests/bridge/osc/osc_printers.h"
#include "tests/bridge/server/pipe_server_fixture.h"

namespace quadrel::test {

struct RecordingOutbox final : osc::OscOutbox {
    std::vector<std::pair<platform::SocketAddress, std::vector<std::uint8_t>>> packets;
    void send(const platform::SocketAddress& to, std::vector<std::uint8_t> packet) override {
        packets.emplace_back(to, std::move(packet));
    }
};

inline platform::SocketAddress endpointAt(int lastOctet, std::uint16_t port) {
    return {platform::Ipv4Address::fromOctets(127, 0, 0, static_cast<std::uint8_t>(lastOctet)), port};
}

class OscRemoteTest : public PipeServerTest {
protected:
    const platform::SocketAddress client = endpointAt(1, 9001);

    void send(const osc::OscMessage& m, platform::SocketAddress from) {
        remote.handle(from, m);
        pump();
    }
    void send(const osc::OscMessage& m) { send(m, client); }
    void send(const std::string& path, std::vector<osc::OscArg> args = {}) { send({path, std::move(args)}); }

    // Every message sent to `to` since the last call (bundles opened).
    std::vector<osc::OscMessage> receivedBy(platform::SocketAddress to) {
        std::vector<osc::OscMessage> out;
        std::vector<std::pair<platform::SocketAddress, std::vector<std::uint8_t>>> rest;
        for (auto& [where, bytes] : outbox.packets) {
            if (!(where.address == to.address && where.port == to.port)) {
                rest.emplace_back(where, std::move(bytes));
                continue;
            }
            const osc::DecodeResult d = osc::decodePacket(bytes);
            EXPECT_TRUE(d.ok) << d.error;
            out.insert(out.end(), d.messages.begin(), d.messages.end());
        }
        outbox.packets = std::move(rest);
        return out;
    }
    std::vector<osc::OscMessage> received() { return receivedBy(client); }
    static std::vector<osc::OscMessage> at(const std::vector<osc::OscMessage>& all, const std::string& path) {
        std::vector<osc::OscMessage> out;
        for (const auto& m : all)
            if (m.path == path) out.push_back(m);
        return out;
    }
    static std::vector<osc::OscMessage> without(const std::vector<osc::OscMessage>& all,
                                                std::initializer_list<std::string_view> endings) {
        std::vector<osc::OscMessage> out;
        for (const auto& m : all) {
            bool drop = false;
            for (std::string_view e : endings)
                drop |= m.path.size() >= e.size() && m.path.compare(m.path.size() - e.size(), e.size(), e) == 0;
            if (!drop) out.push_back(m);
        }
        return out;
    }

    RecordingOutbox outbox;
    osc::OscRemote remote{{active, linking, messages, surface, clock, outbox}};
};

}  // namespace quadrel::test
