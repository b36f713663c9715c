// Building reply frames in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/frame.h"
#include "link/protocol.h"

namespace quadrel::test {

inline std::vector<std::uint8_t> replyFrame(std::uint8_t opcode, std::uint8_t status,
                                            const std::vector<std::uint8_t>& payload = {}) {
    std::vector<std::uint8_t> out(link::kMaxFrame + 64);
    out.resize(link::buildReply(opcode, status, payload, out));
    return out;
}

inline std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace quadrel::test
