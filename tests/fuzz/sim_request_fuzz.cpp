// Fuzzes a simulated unit's request handling in-process: a run of arbitrary
// request datagrams, from this computer or another one, reaches one unit
// (its state carries from one request to the next, so reserve, programming
// mode and flash writes can follow each other). Nothing may crash, and the
// two sides must agree: every reply passes the client's reply check for the
// request's opcode, a refusal is a bare status frame, and an accepted reply
// to a request the client itself sends decodes through the client's command.
//
// Input: records of a flags byte, a length byte and that many request bytes
// (length 0: the rest of the input). Flag bit 0 puts the right checksum into
// the request, bit 1 sends it from another computer, bit 2 as a broadcast,
// bits 3-7 let that many 50 ms pass first.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "link/commands.h"
#include "protocol/frame.h"
#include "protocol/protocol.h"
#include "link/unit_link.h"
#include "platform/byte_io.h"
#include "sim/sim_unit.h"
#include "tests/support/fake_network.h"

namespace {

using namespace quadrel;
using link::Opcode;
using link::Status;
using Bytes = std::vector<std::uint8_t>;

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr platform::Ipv4Address kUnit = platform::Ipv4Address::fromOctets(10, 77, 0, 11);
constexpr platform::Ipv4Address kClient = platform::Ipv4Address::fromOctets(10, 77, 0, 1);
constexpr platform::Ipv4Address kOther = platform::Ipv4Address::fromOctets(10, 77, 0, 2);

bool intact(std::span<const std::uint8_t> frame) {
    return frame.size() >= 3 &&
           platform::ByteReader(frame, frame.size() - 2).u16le() ==
               link::frameChecksum(frame.first(frame.size() - 2));
}

// The client's own command for an accepted reply, fed that reply through a
// whole transaction: it must take it.
void decodeAsClient(const sim::SimUnit& unit, std::span<const std::uint8_t> request,
                    const Bytes& reply) {
    test::FakeClock clock;
    test::FakeNetwork net{clock};
    link::UdpTransport transport{net, clock};
    (void)transport.startNetwork();
    net.responder = [&reply](const test::SentDatagram&) {
        return std::vector<test::FakeNetwork::Response>{{100, reply, {}, false}};
    };
    link::UnitLink client;
    (void)client.open(transport, kUnit);
    const std::uint8_t opcode = request[0];
    switch (static_cast<Opcode>(opcode)) {
    case Opcode::Identify: {
        if (!std::equal(link::kIdentifyChallenge.begin(), link::kIdentifyChallenge.end(),
                        request.begin() + 1))
            return;  // a challenge of its own: only the answer byte differs
        std::array<link::IdentityRecord, 1> records;
        check(link::identify(client, records) == Status::Ok);
        check(records[0].identifier == unit.identifier());
        return;
    }
    case Opcode::Reserve: check(link::reserve(client) == Status::Ok); return;
    case Opcode::Release: check(link::release(client) == Status::Ok); return;
    case Opcode::ReadFlash: {
        platform::ByteReader r(request, 1);
        const std::uint32_t address = r.u24le();
        const std::uint8_t lengthByte = r.u8();
        std::size_t length = lengthByte == 0 ? 256 : lengthByte;
        std::array<std::uint8_t, link::kMaxFlashChunk> data{};
        check(link::readFlash(client, data, address, length) == Status::Ok);
        check(std::equal(data.begin(), data.begin() + static_cast<long>(length), reply.begin() + 2));
        return;
    }
    case Opcode::StatusPoll: {
        link::PollResult poll;
        check(link::statusPoll(client, poll) == Status::Ok);
        return;
    }
    case Opcode::ReadVersion: {
        link::FirmwareVersion v;
        check(link::readFirmwareVersion(client, v) == Status::Ok);
        check(v.major == unit.version().major && v.minor == unit.version().minor &&
              v.build == unit.version().build);
        return;
    }
    case Opcode::ReadParameters: {
        std::array<std::uint32_t, 64> image{};
        std::size_t count = request[3];
        // Changed words: the unit's mask and the client's places must agree
        // on how many words follow.
        check(link::readParameters(client, count, image) == Status::Ok);
        if (request[3] != 0) check(count == request[3]);
        return;
    }
    case Opcode::ReadUnitInfo: {
        std::array<std::uint32_t, 64> words{};
        std::size_t count = request[3];
        check(link::readUnitInfo(client, count, words) == Status::Ok);
        check(count == std::min<std::size_t>(request[3], sim::kUnitInfoWordCount));
        return;
    }
    case Opcode::ReadModelList: {
        link::ModelListPage page;
        check(link::readModelList(client, request[2], page) == Status::Ok);
        std::vector<link::ModelEntry> entries;
        check(link::decodeModelPage(page, entries));
        const auto& catalogue = unit.catalogue();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = request[2] + i;
            check(at < catalogue.size());
            check(entries[i].id == catalogue[at].id && entries[i].name == catalogue[at].name &&
                  entries[i].description == catalogue[at].description &&
                  entries[i].availability == catalogue[at].availability);
        }
        return;
    }
    default: return;  // nothing in the reply that the client uses
    }
}

void checkReplyTo(const sim::SimUnit& unit, std::span<const std::uint8_t> request,
                  const Bytes& reply) {
    const std::uint8_t opcode = request.empty() ? 0 : request[0];
    check(reply.size() >= 4 && reply.size() <= link::kMaxFrame);
    check(intact(reply));
    int overrideLength = 0;
    if (opcode == link::byte(Opcode::ReadFlash) && request.size() == 7)
        overrideLength = (request[4] == 0 ? 256 : request[4]) + 4;
    std::uint8_t last = 0;
    const Status s = link::checkReply(overrideLength, reply, opcode, last);
    if (reply[1] != 0) {
        // A refusal: only the status byte, and the client reads the unit's refusal.
        check(reply.size() == 4 && last == reply[1]);
        check(s != Status::Ok && s != Status::WrongResponse && s != Status::ResponseChecksum &&
              s != Status::ChecksumSignalledDspTimeout && s != Status::WrongResponseLength);
        return;
    }
    check(s == Status::Ok);
    check(intact(request));  // only a whole request is carried out
    decodeAsClient(unit, request, reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::SimUnit unit(kUnit, "QUADREL 1", 0x51AD000B, 7);
    std::uint64_t now = 1'000'000;
    std::size_t at = 0;
    for (int requests = 0; requests < 32 && at + 2 <= size; ++requests) {
        const std::uint8_t flags = data[at];
        std::size_t n = data[at + 1];
        at += 2;
        if (n == 0 || n > size - at) n = size - at;
        Bytes request(data + at, data + at + n);
        at += n;
        if ((flags & 1) && request.size() >= 3) {
            const std::uint16_t sum = link::frameChecksum(std::span(request).first(request.size() - 2));
            request[request.size() - 2] = static_cast<std::uint8_t>(sum);
            request[request.size() - 1] = static_cast<std::uint8_t>(sum >> 8);
        }
        now += static_cast<std::uint64_t>(flags >> 3) * 50'000;
        const bool broadcast = (flags & 4) != 0;
        const auto delivery = unit.serve(request, (flags & 2) ? kOther : kClient, now, broadcast);
        if (!delivery) {
            // Only a broadcast that is not an Identify goes unanswered.
            check(broadcast && (request.empty() || request[0] != link::byte(Opcode::Identify)));
            continue;
        }
        check(delivery->delayMicros == 0);
        checkReplyTo(unit, request, delivery->reply);
    }
    return 0;
}
