// Building reply frames in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "protocol/protocol.h"

namespace quadrel::test {

inline std::vector<std::uint8_t> replyFrame(std::uint8_t opcode, std::uint8_t status,
                                            const std::vector<std::uint8_t>& payload = {}) {
    // The vector gets 64 bytes of room beyond kMaxFrame, then shrinks to the length buildReply
    // returns.
    std::vector<std::uint8_t> out(link::kMaxFrame + 64);
    out.resize(link::buildReply(opcode, status, payload, out));
    return out;
}

// Each int keeps only its low 8 bits, so 256 becomes 0 and -1 becomes 255.
inline std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Least significant byte first: 0x51AD000B gives 0B 00 AD 51.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A unit's answer to Identify: identifier, a 12-character name and the answer byte.
inline std::vector<std::uint8_t> identityReply(std::uint32_t id, std::uint8_t answerByte = 0xCC,
                                               const std::string& name = "QUADREL 7   ") {
    // The name is neither padded nor cut, so a 12-character name gives a 24-byte payload.
    std::vector<std::uint8_t> p = {1, 4, 0};
    putLe32(p, id);
    putLe32(p, 0);
    for (char c : name) p.push_back(static_cast<std::uint8_t>(c));
    p.push_back(answerByte);
    return replyFrame(1, 0, p);
}

}  // namespace quadrel::test
