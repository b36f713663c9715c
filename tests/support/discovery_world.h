// A scripted network full of units for discovery tests: `units` answer the
// broadcast Identify (10.77.0.11 and up, identifiers 0x51AD0000 + i, names
// from `nameOf`), and each unit's Reserve gets the status byte
// `reserveStatus(i)` (255: the unit stays silent). From `badAnswerFrom` on,
// units give a wrong answer byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_network.h"
#include "tests/support/frames.h"

namespace quadrel::test {

inline platform::Ipv4Address discoveredUnitAddress(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

inline std::function<std::vector<FakeNetwork::Response>(const SentDatagram&)> discoveryWorld(
    int units, std::function<std::uint8_t(int)> reserveStatus, int badAnswerFrom = 255,
    std::function<std::string(int)> nameOf = [](int) { return std::string("UNIT        "); }) {
    return [=](const SentDatagram& d) {
        std::vector<FakeNetwork::Response> out;
        if (d.to.address.isBroadcast()) {
            for (int i = 0; i < units; ++i)
                out.push_back({static_cast<std::uint64_t>(100 + 10 * i),
                               identityReply(0x51AD0000u + static_cast<std::uint32_t>(i),
                                             i >= badAnswerFrom ? 0xCD : 0xCC, nameOf(i)),
                               {discoveredUnitAddress(i), 6060}});
            return out;
        }
        const int i = d.to.address.octet(3) - 11;
        if (d.bytes[0] == 2) {
            const std::uint8_t s = reserveStatus(i);
            if (s == 255) return out;
            out.push_back({50, s == 0 ? replyFrame(2, 0, {0, 0, 0, 0}) : replyFrame(2, s)});
        } else if (d.bytes[0] == 3) {
            out.push_back({50, replyFrame(3, 0, {0, 0, 0, 0})});
        }
        return out;
    };
}

}  // namespace quadrel::test
