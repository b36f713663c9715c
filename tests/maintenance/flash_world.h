// Simulated units behind the scripted network, for the flash jobs' tests:
// each request is served by a real SimUnit (its protocol rules, flash and
// faults) and answered 300 µs later on the fake clock, so lost replies cost
// their full time-outs without any test waiting for them. Hooks let a test
// refuse, silence or alter chosen requests.
//
// The responder runs on whichever thread sends (a job thread); tests look at
// the units and the log only after that thread has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/frame.h"
#include "protocol/protocol.h"
#include "link/udp_transport.h"
#include "maintenance/emulation_block.h"
#include "maintenance/emulation_directory.h"
#include "maintenance/job_host.h"
#include "platform/byte_io.h"
#include "sim/sim_unit.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"

namespace quadrel::test {

inline platform::Ipv4Address flashUnit(int i) {
    return platform::Ipv4Address::fromOctets(10, 77, 0, static_cast<std::uint8_t>(11 + i));
}

struct FlashRequest {
    platform::Ipv4Address unit;
    std::vector<std::uint8_t> bytes;
    std::uint8_t opcode() const { return bytes.empty() ? 0 : bytes[0]; }
};

class FlashWorld {
public:
    static constexpr std::uint64_t kReplyDelay = 300;
    static constexpr platform::Ipv4Address kClient = platform::Ipv4Address::fromOctets(10, 77, 0, 1);

    FlashWorld() {
        (void)transport.startNetwork();
        net.responder = [this](const SentDatagram& d) { return respond(d); };
    }

    sim::SimUnit& addUnit(int i, std::uint64_t seed = 1) {
        const auto a = flashUnit(i);
        auto u = std::make_unique<sim::SimUnit>(a, "QUADREL " + std::to_string(i + 1),
                                                sim::SimUnit::defaultIdentifier(a), seed);
        auto& ref = *u;
        units[a.value] = std::move(u);
        return ref;
    }
    sim::SimUnit& unit(int i) { return *units.at(flashUnit(i).value); }

    // ---- hooks (run on the sending thread) ----
    // A unit status byte to refuse the request with, instead of serving it.
    std::function<std::optional<std::uint8_t>(const FlashRequest&)> refuse;
    // True: the request vanishes.
    std::function<bool(const FlashRequest&)> silence;
    // May change a reply the unit gave (the checksum is made again afterwards).
    std::function<void(const FlashRequest&, std::vector<std::uint8_t>& reply)> alter;
    // Runs before each request is handled (e.g. to look at the progress).
    std::function<void(const FlashRequest&)> observe;

    std::vector<FlashRequest> log;

    int count(link::Opcode op, std::optional<int> unitIndex = std::nullopt) const {
        int n = 0;
        for (const auto& r : log)
            if (r.opcode() == link::byte(op) && (!unitIndex || r.unit == flashUnit(*unitIndex))) ++n;
        return n;
    }

    FakeClock clock;
    FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
    std::map<std::uint32_t, std::unique_ptr<sim::SimUnit>> units;

private:
    std::vector<FakeNetwork::Response> respond(const SentDatagram& d) {
        FlashRequest r{d.to.address, d.bytes};
        log.push_back(r);
        if (observe) observe(r);
        auto it = units.find(d.to.address.value);
        if (it == units.end()) return {};
        if (silence && silence(r)) return {};
        if (refuse) {
            if (auto status = refuse(r)) return {{kReplyDelay, replyFrame(r.opcode(), *status)}};
        }
        auto delivery = it->second->serve(d.bytes, kClient, clock.nowMicros(), false);
        if (!delivery) return {};
        if (alter) {
            alter(r, delivery->reply);
            const std::size_t body = delivery->reply.size() - 2;
            const std::uint16_t sum =
                link::frameChecksum(std::span(delivery->reply).first(body));
            delivery->reply[body] = static_cast<std::uint8_t>(sum);
            delivery->reply[body + 1] = static_cast<std::uint8_t>(sum >> 8);
        }
        return {{kReplyDelay + delivery->delayMicros, std::move(delivery->reply)}};
    }
};

// A host that records each suspend and resume, in order.
class RecordingHost final : public maintenance::JobHost {
public:
    std::vector<std::string> calls;
    void suspendUnits() override { calls.push_back("suspend"); }
    void resumeUnits() override { calls.push_back("resume"); }
    // Every suspend was followed by one resume, and nothing is left suspended.
    bool paired() const {
        int depth = 0;
        for (const auto& c : calls) {
            depth += c == "suspend" ? 1 : -1;
            if (depth < 0 || depth > 1) return false;
        }
        return depth == 0;
    }
};

// ---- emulation blocks and directories made by hand --------------------------

// A valid block of `name` at `rate`, its data words from `seed`.
inline std::vector<std::uint8_t> makeBlock(const std::string& name, std::uint32_t rate,
                                           std::uint32_t seed) {
    std::vector<std::uint8_t> b(maintenance::kEmulationBlockSize, 0);
    platform::ByteWriter w(b);
    w.u32le(0);
    w.u32le(0x10000);
    std::array<std::uint8_t, 12> text{};
    for (std::size_t i = 0; i < name.size() && i < 12; ++i) text[i] = static_cast<std::uint8_t>(name[i]);
    w.bytes(text);
    w.u32le(0);
    w.u32le(rate);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 7; i < maintenance::kEmulationBlockWords; ++i) {
        x = x * 1664525u + 1013904223u;
        w.u32le(x);
    }
    platform::ByteWriter(b).u32le(maintenance::emulationBlockChecksum(b));
    return b;
}

// Replaces a unit's directory with `dir` (the directory's sector erased first,
// which also erases slots 188 to 190).
inline void putDirectory(sim::SimUnit& unit, const maintenance::DirectoryImage& dir) {
    unit.flash().eraseSectorAt(maintenance::kDirectoryAddress);
    unit.flash().program(maintenance::kDirectoryAddress, dir);
}

inline maintenance::DirectoryImage readDirectoryOf(const sim::SimUnit& unit) {
    maintenance::DirectoryImage dir;
    unit.flash().read(maintenance::kDirectoryAddress, dir);
    return dir;
}

inline std::vector<std::uint8_t> readArea(const sim::SimUnit& unit, std::size_t slots) {
    std::vector<std::uint8_t> out(slots * maintenance::kEmulationBlockSize);
    unit.flash().read(maintenance::kEmulationAreaStart, out);
    return out;
}

inline std::vector<std::string> catalogueNames(const sim::SimUnit& unit) {
    std::vector<std::string> out;
    for (const auto& m : unit.catalogue()) out.push_back(m.name);
    return out;
}

}  // namespace quadrel::test
