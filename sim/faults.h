// Faults a unit can be told to show, so that a client's handling of lost,
// late, corrupt and refused replies can be exercised: dropped requests and
// replies, delayed replies, corrupt checksums (plain, or the exact complement
// by which a unit signals a DSP time-out), forced refusal status bytes for
// chosen opcodes, and silence. Every random choice comes from the unit's own
// generator, seeded from the run's seed and the unit's address, so a run
// repeats exactly.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quadrel::sim {

struct FaultSettings {
    double dropRequests = 0;        // share 0..1
    double dropReplies = 0;
    double corruptChecksum = 0;     // client sees a checksum error
    double complementChecksum = 0;  // client sees a DSP time-out signalled by the checksum
    std::uint32_t delayMillis = 0;
    bool mute = false;
    std::uint8_t forcedStatus = 0;  // 4..8, 0 = off
    std::bitset<256> forcedOpcodes;
};

// What becomes of a reply.
struct ReplyFate {
    bool dropped = false;
    std::uint64_t delayMicros = 0;
};

class FaultInjector {
public:
    FaultInjector(std::uint64_t seed, std::uint32_t address);

    FaultSettings& settings() { return settings_; }
    const FaultSettings& settings() const { return settings_; }
    void clear() { settings_ = FaultSettings{}; }

    // True when the request is to vanish (also while muted).
    bool dropRequest();
    // The status byte to refuse this opcode with, if one is forced.
    std::optional<std::uint8_t> forcedStatus(std::uint8_t opcode) const;
    // Decides drop and delay and may corrupt the reply's checksum in place.
    ReplyFate shapeReply(std::vector<std::uint8_t>& reply);

    // "drop-requests=0.3 delay=20ms ..." or "none".
    std::string describe() const;

private:
    bool chance(double share);

    FaultSettings settings_;
    std::uint64_t state_;
};

}  // namespace quadrel::sim
