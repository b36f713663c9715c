// Talks to a SimUnit the way a client would, without sockets: builds request
// frames, hands them to the unit and checks the reply frame's shape.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <initializer_list>
#include <vector>

#include "protocol/frame.h"
#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "sim/sim_unit.h"

namespace quadrel::sim::test {

// Two client addresses, so reservation tests can tell the holder from everyone else.
inline constexpr Ipv4Address kClient = Ipv4Address::fromOctets(10, 77, 0, 1);
inline constexpr Ipv4Address kOther = Ipv4Address::fromOctets(10, 77, 0, 2);
inline constexpr Ipv4Address kUnitAddress = Ipv4Address::fromOctets(10, 77, 0, 11);

using Bytes = std::vector<std::uint8_t>;

inline Bytes frame(link::Opcode op, const Bytes& payload = {}) {
    Bytes out(payload.size() + 3);
    // Sized for the payload plus three bytes of framing, then trimmed to the length buildRequest
    // returns.
    out.resize(link::buildRequest(link::byte(op), payload, out));
    return out;
}

inline void appendLe32(Bytes& b, std::uint32_t v) {
    // Low byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes le24(std::uint32_t v) {
    // Only the low three bytes are kept: 0x3F0000 becomes 00 00 3F, and anything above 24 bits is
    // dropped.
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16)};
}

struct UnitHarness {
    SimUnit unit{kUnitAddress, "QUADREL 1", 0x51AD000B, 7};
    // Passed as the current time to every handle call; the harness itself never advances it.
    std::uint64_t now = 1'000'000;

    Bytes send(const Bytes& request, Ipv4Address from = kClient) {
        auto r = unit.handle(request, from, now);
        // A request the unit does not answer becomes an empty reply, which statusOf then fails as
        // too short.
        return r ? *r : Bytes{};
    }
    Bytes call(link::Opcode op, const Bytes& payload = {}, Ipv4Address from = kClient) {
        return send(frame(op, payload), from);
    }
    // Reply status byte, after checking the frame is well formed.
    static std::uint8_t statusOf(const Bytes& reply, std::uint8_t opcode) {
        EXPECT_GE(reply.size(), 4u);
        // A reply too short to hold a status returns 0xFF, which matches none of the statuses the
        // tests expect.
        if (reply.size() < 4) return 0xFF;
        EXPECT_EQ(reply[0], link::acknowledge(opcode));
        // The last two bytes are a little-endian checksum over everything before them.
        const std::size_t body = reply.size() - 2;
        EXPECT_EQ(platform::ByteReader(reply, body).u16le(),
                  link::frameChecksum(std::span(reply).first(body)));
        if (reply[1] != 0) {
            // A refusal is four bytes: acknowledge, status and checksum.
            EXPECT_EQ(reply.size(), 4u) << "a refusal carries no payload";
        }
        return reply[1];
    }
    std::uint8_t status(link::Opcode op, const Bytes& payload = {}, Ipv4Address from = kClient) {
        return statusOf(call(op, payload, from), link::byte(op));
    }

    void reserveAndProgram(Ipv4Address from = kClient) {
        // ASSERT in a void helper only leaves the helper; the calling test continues after a
        // failure.
        ASSERT_EQ(status(link::Opcode::Reserve, {}, from), 0);
        ASSERT_EQ(status(link::Opcode::ProgramMode, {1, 0}, from), 0);
    }
    void setChannelWordFromPanel(std::size_t c, std::uint32_t v) {
        ASSERT_TRUE(unit.setWordFromPanel(word::channel(c), v));
    }
};

// Flash request payloads and a checked read, as a flash job sends them.
inline Bytes erase(std::uint32_t address, std::array<std::uint8_t, 3> guard = link::kEraseGuard) {
    // Payload: three guard bytes, then the 24-bit address, six bytes in all.
    Bytes p(guard.begin(), guard.end());
    const Bytes a = le24(address);
    p.insert(p.end(), a.begin(), a.end());
    return p;
}

inline Bytes write(std::uint32_t address, const Bytes& data,
                   std::array<std::uint8_t, 3> guard = link::kWriteGuard) {
    Bytes p(guard.begin(), guard.end());
    const Bytes a = le24(address);
    p.insert(p.end(), a.begin(), a.end());
    // A length of 256 does not fit in a byte and is sent as 0. A 16-byte write sends 16.
    p.push_back(static_cast<std::uint8_t>(data.size() == 256 ? 0 : data.size()));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

inline Bytes read(std::uint32_t address, std::size_t length) {
    Bytes p = le24(address);
    p.push_back(static_cast<std::uint8_t>(length == 256 ? 0 : length));
    return p;
}

inline Bytes readData(UnitHarness& h, std::uint32_t address, std::size_t length) {
    const Bytes r = h.call(link::Opcode::ReadFlash, read(address, length));
    std::uint8_t last = 0;
    // A read of n bytes expects a reply n + 4 long: two header bytes, the data and the checksum.
    EXPECT_EQ(link::checkReply(static_cast<int>(length + 4), r, 5, last), link::Status::Ok);
    if (r.size() != length + 4) return {};
    // Returns only the data between the two-byte header and the checksum, or nothing when the size
    // is wrong.
    return Bytes(r.begin() + 2, r.end() - 2);
}

// Writes bytes from `address` in 256-byte pieces; false at the first refusal.
inline bool writeAll(UnitHarness& h, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // 600 bytes go as 256 at address, 256 at address + 256 and 88 at address + 512.
    for (std::size_t done = 0; done < bytes.size(); done += 256) {
        const auto piece = bytes.subspan(done, std::min<std::size_t>(256, bytes.size() - done));
        const Bytes data(piece.begin(), piece.end());
        if (h.status(link::Opcode::WriteFlash, write(address + static_cast<std::uint32_t>(done), data)) != 0)
            return false;
    }
    return true;
}

}  // namespace quadrel::sim::test
