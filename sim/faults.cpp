/*
 * Decides which faults hit a unit's requests and replies, drawing every random choice from one
 * splitmix64 stream per injector. Only calls that reach chance advance the stream. So the same
 * seed, address, settings and sequence of calls repeat the same faults.
 */
#include "sim/faults.h"

#include <cstdio>

namespace quadrel::sim {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::string share(const char* name, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %s=%g", name, value);
    return buf;
}
}  // namespace

// Mixing the address into the seed gives units that share a seed different streams.
FaultInjector::FaultInjector(std::uint64_t seed, std::uint32_t address)
    : state_(seed ^ (static_cast<std::uint64_t>(address) << 17) ^ 0x51AD51ADull) {}

bool FaultInjector::chance(double share) {
    // A share of zero or less returns without drawing, so faults that are off leave the stream
    // untouched. A share of 1 or more always hits, since u is below 1.
    if (share <= 0) return false;
    // 53 random bits as a double in [0, 1): the same on every platform.
    const double u = static_cast<double>(splitmix64(state_) >> 11) * 0x1.0p-53;
    return u < share;
}

// While muted, no number is drawn.
bool FaultInjector::dropRequest() { return settings_.mute || chance(settings_.dropRequests); }

std::optional<std::uint8_t> FaultInjector::forcedStatus(std::uint8_t opcode) const {
    if (settings_.forcedStatus == 0 || !settings_.forcedOpcodes.test(opcode)) return std::nullopt;
    return settings_.forcedStatus;
}

ReplyFate FaultInjector::shapeReply(std::vector<std::uint8_t>& reply) {
    ReplyFate fate;
    if (settings_.mute || chance(settings_.dropReplies)) {
        fate.dropped = true;
        return fate;
    }
    // The last two bytes are taken as the checksum, and shorter replies pass unaltered. The
    // corrupt fault is only tried when the complement fault was not chosen, so at most one of them
    // applies.
    if (reply.size() >= 4) {
        const std::size_t at = reply.size() - 2;
        if (chance(settings_.complementChecksum)) {
            reply[at] = static_cast<std::uint8_t>(~reply[at]);
            reply[at + 1] = static_cast<std::uint8_t>(~reply[at + 1]);
        } else if (chance(settings_.corruptChecksum)) {
            // Flipping one bit of the high byte can never give the complement.
            reply[at + 1] = static_cast<std::uint8_t>(reply[at + 1] ^ 0x40u);
        }
    }
    // The delay applies to every reply that is not dropped, whether corrupted or not.
    fate.delayMicros = static_cast<std::uint64_t>(settings_.delayMillis) * 1000u;
    return fate;
}

std::string FaultInjector::describe() const {
    std::string out;
    if (settings_.dropRequests > 0) out += share("drop-requests", settings_.dropRequests);
    if (settings_.dropReplies > 0) out += share("drop-replies", settings_.dropReplies);
    if (settings_.corruptChecksum > 0) out += share("corrupt", settings_.corruptChecksum);
    if (settings_.complementChecksum > 0)
        out += share("complement", settings_.complementChecksum);
    if (settings_.delayMillis > 0) out += " delay=" + std::to_string(settings_.delayMillis) + "ms";
    if (settings_.forcedStatus != 0) {
        out += " status=";
        bool first = true;
        for (std::size_t op = 0; op < 256; ++op) {
            if (!settings_.forcedOpcodes.test(op)) continue;
            out += (first ? "" : ",") + std::to_string(op);
            first = false;
        }
        out += ":" + std::to_string(settings_.forcedStatus);
    }
    if (settings_.mute) out += " mute";
    // Each part begins with a blank, which substr(1) removes from the first. With opcodes 3 and 7
    // forced to status 5, the text contains status=3,7:5.
    return out.empty() ? "none" : out.substr(1);
}

}  // namespace quadrel::sim
