// Talks to a SimUnit the way a client would, without sockets: builds request
// frames, hands them to the unit and checks the reply frame's shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/frame.h"
#include "link/protocol.h"
#include "platform/byte_io.h"
#include "sim/sim_unit.h"

namespace quadrel::sim::test {

inline constexpr Ipv4Address kClient = Ipv4Address::fromOctets(10, 77, 0, 1);
inline constexpr Ipv4Address kOther = Ipv4Address::fromOctets(10, 77, 0, 2);
inline constexpr Ipv4Address kUnitAddress = Ipv4Address::fromOctets(10, 77, 0, 11);

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame(link::Opcode op, const Bytes& payload = {}) {
    Bytes out(payload.size() + 3);
    out.resize(link::buildRequest(link::byte(op), payload, out));
    return out;
}

inline void appendLe32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes le24(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16)};
}

struct UnitHarness {
    SimUnit unit{kUnitAddress, "QUADREL 1", 0x51AD000B, 7};
    std::uint64_t now = 1'000'000;

    Bytes send(const Bytes& request, Ipv4Address from = kClient) {
        auto r = unit.handle(request, from, now);
        return r ? *r : Bytes{};
    }
    Bytes call(link::Opcode op, const Bytes& payload = {}, Ipv4Address from = kClient) {
        return send(frame(op, payload), from);
    }
    // Reply status byte, after checking the frame is well formed.
    static std::uint8_t statusOf(const Bytes& reply, std::uint8_t opcode) {
        EXPECT_GE(reply.size(), 4u);
        if (reply.size() < 4) return 0xFF;
        EXPECT_EQ(reply[0], link::acknowledge(opcode));
        const std::size_t body = reply.size() - 2;
        EXPECT_EQ(platform::ByteReader(reply, body).u16le(),
                  link::frameChecksum(std::span(reply).first(body)));
        if (reply[1] != 0) {
            EXPECT_EQ(reply.size(), 4u) << "a refusal carries no payload";
        }
        return reply[1];
    }
    std::uint8_t status(link::Opcode op, const Bytes& payload = {}, Ipv4Address from = kClient) {
        return statusOf(call(op, payload, from), link::byte(op));
    }

    void reserveAndProgram(Ipv4Address from = kClient) {
        ASSERT_EQ(status(link::Opcode::Reserve, {}, from), 0);
        ASSERT_EQ(status(link::Opcode::ProgramMode, {1, 0}, from), 0);
    }
    void setChannelWordFromPanel(std::size_t c, std::uint32_t v) {
        ASSERT_TRUE(unit.setWordFromPanel(word::channel(c), v));
    }
};

}  // namespace quadrel::sim::test
