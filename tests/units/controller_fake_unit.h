// A unit on the scripted network for controller tests: it answers every
// command a controller sends, from a parameter block, a change mask and the
// poll flags a test sets, and records what it was asked. Replies arrive
// 300 µs after the request. Not thread-safe: it runs on whichever thread
// sends, and the unit lock keeps those apart.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/commands.h"
#include "protocol/packed_text.h"
#include "protocol/protocol.h"
#include "platform/byte_io.h"
#include "tests/support/fake_network.h"
#include "tests/support/frames.h"
#include "units/parameter_image.h"

namespace quadrel::test {

struct FakeModel {
    std::uint32_t id = 0;
    std::uint8_t availability = 0x3F;
    std::string name;
    std::string description;
};

class FakeUnit {
public:
    static constexpr std::uint64_t kReplyDelay = 300;

    explicit FakeUnit(FakeNetwork& net) {
        params = units::ParameterImage::defaultImage().words;
        net.responder = [this](const SentDatagram& d) { return respond(d); };
    }

    // ---- what the unit holds ----
    std::array<std::uint32_t, 64> params{};
    std::uint32_t changeMask = 0;
    std::array<std::uint8_t, 4> level{};
    std::array<std::uint8_t, 4> clip{};
    std::array<std::uint8_t, 4> sessionSaver{};
    bool clockNotLocked = false;
    bool infoChanged = false;
    std::string infoName = "QUADREL 7";         // unit information, zero-ended
    std::string identifyName = "QUADREL 7   ";  // Identify, blank-padded
    std::uint32_t identifier = 0x51AD0007;
    link::FirmwareVersion version{1, 1, 0};
    std::vector<FakeModel> models;
    std::size_t fullReadWords = 64;  // words a 64-word read returns

    // ---- misbehaviour ----
    bool mute = false;
    std::map<std::uint8_t, std::uint8_t> refuse;  // opcode -> unit status byte
    // opcode -> how many of its next requests the unit carries out but whose
    // replies are lost on the way back.
    std::map<std::uint8_t, int> loseReplies;
    // opcode -> how many of its next requests are lost on the way there.
    std::map<std::uint8_t, int> loseRequests;

    // Runs when a WriteParameters arrives, before the unit applies it.
    std::function<void()> onWrite;
    // Runs when any request arrives, before the unit looks at it.
    std::function<void(char wireLetter)> onRequest;

    // ---- what it was asked ----
    struct Write {
        std::size_t start = 0;
        std::vector<std::uint32_t> words;
    };
    std::vector<Write> writes;
    std::vector<std::uint8_t> opcodes;  // every request, in order
    // Every request as one letter, in order (wireLetter), for checking the
    // sequences a unit hears.
    std::string wire;
    std::vector<std::array<std::uint32_t, 3>> unitInfoWrites;
    std::vector<std::vector<std::uint8_t>> indicatorPayloads;

    int count(link::Opcode op) const {
        int n = 0;
        for (std::uint8_t o : opcodes) n += o == link::byte(op) ? 1 : 0;
        return n;
    }
    void forget() {
        writes.clear();
        opcodes.clear();
        wire.clear();
    }
    // I Identify, V reserve, X release, P StatusPoll, F a 64-word read, C a
    // changed-words read, W WriteParameters, U ReadUnitInfo, N WriteUnitInfo,
    // S SetIndicators, R ReadVersion, M a catalogue page, ? anything else.
    static char wireLetter(std::uint8_t op, const std::vector<std::uint8_t>& payload) {
        using link::Opcode;
        switch (static_cast<Opcode>(op)) {
        case Opcode::Identify: return 'I';
        case Opcode::Reserve: return 'V';
        case Opcode::Release: return 'X';
        case Opcode::StatusPoll: return 'P';
        case Opcode::ReadParameters: return payload.size() > 2 && payload[2] == 0 ? 'C' : 'F';
        case Opcode::WriteParameters: return 'W';
        case Opcode::ReadUnitInfo: return 'U';
        case Opcode::WriteUnitInfo: return 'N';
        case Opcode::SetIndicators: return 'S';
        case Opcode::ReadVersion: return 'R';
        case Opcode::ReadModelList: return 'M';
        default: return '?';
        }
    }
    // A change made on the unit's front panel.
    void setFromPanel(std::size_t word, std::uint32_t value) {
        params[word] = value;
        for (std::size_t bit = 0; bit < link::kChangeMaskBits; ++bit) {
            const auto place = link::changeMaskBit(bit);
            if (word >= place.firstWord && word < place.firstWord + place.wordCount)
                changeMask |= 1u << bit;
        }
    }

private:
    using Responses = std::vector<FakeNetwork::Response>;

    Responses respond(const SentDatagram& d) {
        if (d.bytes.size() < 3) return {};
        const std::uint8_t op = d.bytes[0];
        opcodes.push_back(op);
        wire += wireLetter(op, std::vector<std::uint8_t>(d.bytes.begin() + 1, d.bytes.end() - 2));
        if (onRequest) onRequest(wire.back());
        if (mute) return {};
        if (auto lost = loseRequests.find(op); lost != loseRequests.end() && lost->second > 0) {
            --lost->second;
            return {};
        }
        const std::vector<std::uint8_t> payload(d.bytes.begin() + 1, d.bytes.end() - 2);
        if (auto r = refuse.find(op); r != refuse.end()) return reply(replyFrame(op, r->second));
        auto frame = answer(op, payload);
        if (auto lost = loseReplies.find(op); lost != loseReplies.end() && lost->second > 0) {
            --lost->second;
            return {};
        }
        return reply(std::move(frame));
    }

    static Responses reply(std::vector<std::uint8_t> frame) {
        Responses out;
        out.push_back(FakeNetwork::Response{kReplyDelay, std::move(frame), {}});
        return out;
    }

    std::vector<std::uint8_t> answer(std::uint8_t op, const std::vector<std::uint8_t>& p) {
        using link::Opcode;
        switch (static_cast<Opcode>(op)) {
        case Opcode::Identify: return identityReply(identifier, 0xCC, identifyName);
        case Opcode::Reserve:
        case Opcode::Release:
        case Opcode::WriteParameters:
        case Opcode::WriteUnitInfo:
        case Opcode::SetIndicators: return command(op, p);
        case Opcode::StatusPoll: return statusPoll();
        case Opcode::ReadVersion: {
            std::vector<std::uint8_t> out(24, 0);
            out[0] = 6;
            out[4] = version.build;
            out[5] = version.minor;
            out[6] = version.major;
            return replyFrame(op, 0, out);
        }
        case Opcode::ReadParameters: return readParameters(p.at(2));
        case Opcode::ReadUnitInfo: return readUnitInfo(p.at(2));
        case Opcode::ReadModelList: return modelPage(p.at(1));
        default: return replyFrame(op, link::reply_status::kRefused);
        }
    }

    std::vector<std::uint8_t> command(std::uint8_t op, const std::vector<std::uint8_t>& p) {
        if (op == link::byte(link::Opcode::WriteParameters)) {
            if (onWrite) onWrite();
            Write w;
            w.start = p.at(1);
            platform::ByteReader r(p, 3);
            for (std::size_t i = 0; i < p.at(0); ++i) w.words.push_back(r.u32le());
            for (std::size_t i = 0; i < w.words.size(); ++i) params.at(w.start + i) = w.words[i];
            writes.push_back(w);
        } else if (op == link::byte(link::Opcode::WriteUnitInfo)) {
            platform::ByteReader r(p, 3);
            std::array<std::uint32_t, 3> words{};
            for (auto& word : words) word = r.u32le();
            unitInfoWrites.push_back(words);
            // The unit answers Identify with its new name from now on.
            identifyName = link::unpackText(words, 12);
            identifyName.resize(12, ' ');
        } else if (op == link::byte(link::Opcode::SetIndicators)) {
            indicatorPayloads.push_back(p);
        }
        return replyFrame(op, 0, {0, 0, 0, 0});
    }

    std::vector<std::uint8_t> statusPoll() {
        std::vector<std::uint8_t> out = {0};
        for (std::size_t c = 0; c < 4; ++c)
            out.push_back(static_cast<std::uint8_t>((level[c] & 0x7F) | (clip[c] ? 0x80 : 0)));
        std::uint8_t flags = 0;
        for (std::size_t c = 0; c < 4; ++c) flags |= static_cast<std::uint8_t>(sessionSaver[c] << c);
        if (changeMask) flags |= 1u << 4;
        if (clockNotLocked) flags |= 1u << 5;
        if (infoChanged) flags |= 1u << 6;
        out.push_back(flags);
        out.push_back(0);
        out.push_back(0);
        return replyFrame(link::byte(link::Opcode::StatusPoll), 0, out);
    }

    static std::vector<std::uint8_t> wordsReply(std::uint8_t op, std::uint32_t mask,
                                                const std::vector<std::uint32_t>& words) {
        std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(words.size()),
                                         static_cast<std::uint8_t>(mask),
                                         static_cast<std::uint8_t>(mask >> 8),
                                         static_cast<std::uint8_t>(mask >> 16)};
        for (std::uint32_t w : words) putLe32(out, w);
        return replyFrame(op, 0, out);
    }

    std::vector<std::uint8_t> readParameters(std::size_t count) {
        const std::uint8_t op = link::byte(link::Opcode::ReadParameters);
        std::vector<std::uint32_t> words;
        if (count > 0) {
            const std::size_t n = count == 64 ? fullReadWords : count;
            words.assign(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(n));
            return wordsReply(op, 0, words);
        }
        for (std::size_t bit = 0; bit < link::kChangeMaskBits; ++bit) {
            if (((changeMask >> bit) & 1u) == 0) continue;
            const auto place = link::changeMaskBit(bit);
            for (std::size_t i = 0; i < place.wordCount; ++i)
                words.push_back(params[place.firstWord + i]);
        }
        const std::uint32_t mask = changeMask;
        changeMask = 0;
        return wordsReply(op, mask, words);
    }

    std::vector<std::uint8_t> readUnitInfo(std::size_t count) {
        std::vector<std::uint32_t> words(14, 0);
        words[0] = identifier;
        link::packText(infoName, '\0', std::span(words).subspan(5, 4));
        words.resize(std::min<std::size_t>(count, 14));
        infoChanged = false;
        return wordsReply(link::byte(link::Opcode::ReadUnitInfo), 0, words);
    }

    std::vector<std::uint8_t> modelPage(std::size_t start) {
        std::vector<std::uint8_t> data;
        std::uint8_t k = 0;
        for (std::size_t i = start; i < models.size(); ++i) {
            std::vector<std::uint8_t> e;
            putLe32(e, models[i].id);
            e.push_back(models[i].availability);
            for (char ch : models[i].name) e.push_back(static_cast<std::uint8_t>(ch));
            e.push_back(0);
            for (char ch : models[i].description) e.push_back(static_cast<std::uint8_t>(ch));
            e.push_back(0);
            if (data.size() + e.size() > link::kModelPageMax) break;
            data.insert(data.end(), e.begin(), e.end());
            ++k;
        }
        while (data.size() % 4) data.push_back(0);
        std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(data.size() / 4 + 1), 0, k, 0};
        out.insert(out.end(), data.begin(), data.end());
        return replyFrame(link::byte(link::Opcode::ReadModelList), 0, out);
    }
};

}  // namespace quadrel::test
