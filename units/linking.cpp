/*
 * Keeps the link table and per-channel link state, and carries link changes into the units' images
 * through LinkedUnits. Each assignment goes through assignLink, which updates table_ and
 * channels_, posts a link event and regroups every relative bus, filling bases_ and the bounds.
 * Change messages go through propagateChange: an absolute bus copies the source's settings to each
 * member, and a relative bus shifts each member's gain from its base. Images are read as copies
 * and written only through edit, and each edit is followed by a redraw of that unit.
 */
#include "units/linking.h"

#include <algorithm>

#include "units/link_byte.h"
#include "units/messages.h"

namespace quadrel::units {

using namespace channel_word;

namespace {

// Global channel = unit x kChannels + channel; with four channels per unit, global 9 is unit 2,
// channel 1.
constexpr int unitOf(int globalChannel) { return globalChannel / kChannels; }
constexpr int channelOf(int globalChannel) { return globalChannel % kChannels; }

// Bits a member keeps for itself on take-over: the phantom bit and the five bits from bit 15.
constexpr std::uint32_t kKeptByMember = (1u << bit::kPhantom) | (0x1Fu << 15);

// `to` with `from`'s settings except its own +48 V and digital source.
std::uint32_t takeOver(std::uint32_t to, std::uint32_t from) {
    return (from & ~kKeptByMember) | (to & kKeptByMember);
}

GainRange inputRange(std::uint32_t w) {
    return usesMicGain(w) ? GainRange{kMicGainMin, kMicGainMax}
                          : GainRange{kLineGainMin, kLineGainMax};
}

// Stores `db` (clamped to the input's range) in the gain field of the input.
std::uint32_t withGainDb(std::uint32_t w, int db) {
    db = inputRange(w).clamp(db);
    // The Mic code is dB − 14 and the Line code is dB + 10, so 14 dB Mic and −10 dB Line both
    // store code 0.
    return usesMicGain(w) ? withField(w, 0, 7, static_cast<std::uint32_t>(db - 14))
                          : withField(w, 7, 6, static_cast<std::uint32_t>(db + 10));
}

// Writes the raw code into the gain field the current input uses, without clamping.
std::uint32_t withActiveCode(std::uint32_t w, std::uint32_t code) {
    return usesMicGain(w) ? withField(w, 0, 7, code) : withField(w, 7, 6, code);
}

void copyModelSlot(const ParameterImage& from, int fromChannel, ParameterImage& to, int toChannel) {
    for (std::size_t i = 0; i < 4; ++i)
        to[word::modelName(toChannel) + i] = from[word::modelName(fromChannel) + i];
}

}  // namespace

GainRange knobGainRange(std::uint32_t channelWord, const ChannelLink& link) {
    // Bounds are stored as codes and converted through the channel's current word, so the dB range
    // follows its input.
    if (!isRelativeBus(link.bus)) return inputRange(channelWord);
    return GainRange{codeToDb(channelWord, static_cast<std::uint32_t>(link.lowerCode)),
                     codeToDb(channelWord, static_cast<std::uint32_t>(link.upperCode))};
}

int Linking::activeChannels() const {
    // Held within 0..kLinkTableSize, so every active index fits the fixed arrays.
    return std::clamp(units_.unitCount() * kChannels, 0, static_cast<int>(kLinkTableSize));
}

std::uint32_t Linking::channelWordOf(int globalChannel) const {
    return units_.image(unitOf(globalChannel)).channelWord(channelOf(globalChannel));
}

std::uint32_t Linking::unitLinkWord(int unit) const {
    std::uint32_t word = 0;
    for (int c = 0; c < kChannels; ++c) {
        // Example: channel 0 on bus 2 and channel 1 on bus 10 give bytes 0x02 and 0x12, so the
        // word is 0x1202.
        const std::uint8_t byte = encodeLinkByte(busOf(unit * kChannels + c));
        word |= static_cast<std::uint32_t>(byte) << (8 * c);
    }
    return word;
}

int Linking::busOf(int globalChannel) const {
    if (globalChannel < 0 || globalChannel >= static_cast<int>(kLinkTableSize)) return kNoBus;
    return table_[static_cast<std::size_t>(globalChannel)];
}

ChannelLink Linking::channel(int globalChannel) const {
    if (globalChannel < 0 || globalChannel >= static_cast<int>(kLinkTableSize)) return {};
    return channels_[static_cast<std::size_t>(globalChannel)];
}

int Linking::relativeBase(int globalChannel) const {
    if (globalChannel < 0 || globalChannel >= static_cast<int>(kLinkTableSize)) return 0;
    return bases_[static_cast<std::size_t>(globalChannel)];
}

GainRange Linking::knobRange(int globalChannel) const {
    const std::uint32_t w =
        globalChannel >= 0 && globalChannel < activeChannels() ? channelWordOf(globalChannel) : 0;
    return knobGainRange(w, channel(globalChannel));
}

void Linking::onLinkAssigned(int globalChannel, int bus) {
    // Take-over runs only after a successful assignment to an absolute bus; a relative bus needs
    // only the regrouping that assignLink has already done.
    if (assignLink(bus, globalChannel) && isAbsoluteBus(bus)) joinAbsolute(globalChannel, bus);
}

bool Linking::assignLink(int bus, int globalChannel) {
    if (globalChannel < 0 || globalChannel >= static_cast<int>(kLinkTableSize)) return false;
    if (bus < kNoBus || bus > kMaxBus) return false;
    const auto k = static_cast<std::size_t>(globalChannel);
    table_[k] = bus;
    channels_[k].linked = bus != kNoBus;
    channels_[k].bus = bus;
    queue_.post(msg::kChannelChanged, event::kLinkChanged, globalChannel);
    // Any assignment can add to or empty a relative group, so every group's bases and bounds are
    // recomputed, not only those of `bus`.
    recomputeRelativeGroups();
    return true;
}

void Linking::recomputeRelativeGroups() {
    const int active = activeChannels();
    std::vector<ParameterImage> images;
    for (int u = 0; u * kChannels < active; ++u) images.push_back(units_.image(u));

    struct Member {
        std::size_t channel;
        std::uint32_t word;
        int code;
        int max;
    };
    for (int bus = 9; bus <= kMaxBus; ++bus) {
        std::vector<Member> group;
        for (int k = 0; k < active; ++k) {
            if (table_[static_cast<std::size_t>(k)] != bus) continue;
            const std::uint32_t w = images[static_cast<std::size_t>(unitOf(k))].channelWord(channelOf(k));
            group.push_back({static_cast<std::size_t>(k), w, static_cast<int>(activeCode(w)),
                             static_cast<int>(activeCodeMax(w))});
        }
        if (group.empty()) continue;

        // Example: A (code 10, max 66) and B (code 4, max 42) give lowest 4 and headroom min(56,
        // 38) = 38. A gets codes 6..48 and B gets 0..42, so each can move 4 down and 38 up.
        int lowest = group.front().code;
        int headroom = group.front().max - group.front().code;
        for (const Member& m : group) {
            lowest = std::min(lowest, m.code);
            // On a tie the later member limits; the headroom is the same.
            headroom = std::min(headroom, m.max - m.code);
        }
        for (const Member& m : group) {
            // The base is the member's gain in dB when the group forms; propagateRelative measures
            // movement from it.
            bases_[m.channel] = codeToDb(m.word, static_cast<std::uint32_t>(m.code));
            channels_[m.channel].lowerCode = std::max(0, m.code - lowest);
            channels_[m.channel].upperCode = std::min(m.max, m.code + headroom);
        }
    }
}

void Linking::joinAbsolute(int globalChannel, int bus) {
    if (!isAbsoluteBus(bus)) return;
    const int active = activeChannels();
    if (globalChannel < 0 || globalChannel >= active) return;
    for (int other = 0; other < active; ++other) {
        if (other == globalChannel || table_[static_cast<std::size_t>(other)] != bus) continue;
        // The source is the first other member in index order. Its image is copied before the
        // edit, so it holds steady even when both channels are on the same unit.
        const ParameterImage from = units_.image(unitOf(other));
        const int fc = channelOf(other);
        const int c = channelOf(globalChannel);
        units_.edit(unitOf(globalChannel), [&](ParameterImage& to) {
            to.channelWord(c) = takeOver(to.channelWord(c), from.channelWord(fc));
            // Only a joining channel has its extra word cleared; propagateAbsolute leaves it
            // alone.
            to[word::channelExtra(c)] = 0;
            copyModelSlot(from, fc, to, c);
        });
        units_.redraw(unitOf(globalChannel));
        return;
    }
}

void Linking::propagateChange(int source, int bus) {
    if (source < 0 || source >= activeChannels()) return;
    // A queued change can arrive after its channel has left the bus; it is then dropped.
    if (bus == kNoBus || busOf(source) != bus) return;
    if (isAbsoluteBus(bus))
        propagateAbsolute(source, bus);
    else if (isRelativeBus(bus))
        propagateRelative(source, bus);
}

void Linking::propagateAbsolute(int source, int bus) {
    // Each other member takes the source's word (keeping its own masked bits), its indicator byte
    // and its model slot.
    const ParameterImage from = units_.image(unitOf(source));
    const int sc = channelOf(source);
    const int active = activeChannels();
    for (int t = 0; t < active; ++t) {
        if (t == source || table_[static_cast<std::size_t>(t)] != bus) continue;
        const int c = channelOf(t);
        units_.edit(unitOf(t), [&](ParameterImage& to) {
            to.channelWord(c) = takeOver(to.channelWord(c), from.channelWord(sc));
            to.setSessionSaverByte(c, from.sessionSaverByte(sc));
            copyModelSlot(from, sc, to, c);
        });
        units_.redraw(unitOf(t));
    }
}

void Linking::propagateRelative(int source, int bus) {
    const auto s = static_cast<std::size_t>(source);
    const int sc = channelOf(source);
    ParameterImage from = units_.image(unitOf(source));

    // Upper bound first, then lower, so that the lower one would win were
    // the bounds ever to cross.
    const std::uint32_t w = from.channelWord(sc);
    int code = static_cast<int>(activeCode(w));
    code = std::min(code, channels_[s].upperCode);
    code = std::max(code, channels_[s].lowerCode);
    // Example: bounds 0..42 and a code of 45 give 42. The clamped word goes both to the unit and
    // into the local copy, so the movement below is measured from it.
    if (code != static_cast<int>(activeCode(w))) {
        const std::uint32_t clamped = withActiveCode(w, static_cast<std::uint32_t>(code));
        units_.edit(unitOf(source), [&](ParameterImage& im) { im.channelWord(sc) = clamped; });
        from.channelWord(sc) = clamped;
        // The channel's own views and a plug-in showing it learn of the
        // clamp, as of any change of a channel setting.
        units_.redraw(unitOf(source));
    }
    // Example: a source based at 24 dB now at 30 dB gives a movement of 6, so a member based at 0
    // dB goes to 6 dB.
    const int moved = codeToDb(from.channelWord(sc), static_cast<std::uint32_t>(code)) - bases_[s];
    const std::uint8_t indicator = from.sessionSaverByte(sc);

    const int active = activeChannels();
    for (int t = 0; t < active; ++t) {
        if (t == source || table_[static_cast<std::size_t>(t)] != bus) continue;
        const int c = channelOf(t);
        const int db = bases_[static_cast<std::size_t>(t)] + moved;
        units_.edit(unitOf(t), [&](ParameterImage& to) {
            // withGainDb clamps to the member's own input range, so a member can stop short of the
            // full movement.
            to.channelWord(c) = withGainDb(to.channelWord(c), db);
            to.setSessionSaverByte(c, indicator);
        });
        units_.redraw(unitOf(t));
    }
}

std::vector<LinkAssignment> Linking::reapplyLinks(const LinkTable& saved, Shell& shell) {
    const int active = activeChannels();
    std::vector<LinkAssignment> wanted;
    for (int k = 0; k < active; ++k) {
        const int bus = saved[static_cast<std::size_t>(k)];
        if (bus >= 1 && bus <= kMaxBus) wanted.push_back({k, bus});
    }
    if (wanted.empty()) return {};
    const Answer answer = shell.ask(MessageBox{kRestoreLinkageText, kRestoreLinkageCaption,
                                               Icon::Question, Buttons::YesNo, false, Owner::None});
    if (answer != Answer::Yes) return {};
    // Assignments go through assignLink, not onLinkAssigned, so no channel takes over another's
    // settings.
    for (const LinkAssignment& a : wanted) (void)assignLink(a.bus, a.globalChannel);
    return wanted;
}

std::vector<LinkAssignment> Linking::reapplyLinks() {
    const int active = activeChannels();
    std::vector<LinkAssignment> assigned;
    for (int k = 0; k < active; ++k) {
        const int bus = table_[static_cast<std::size_t>(k)];
        if (bus >= 1 && bus <= kMaxBus) assigned.push_back({k, bus});
    }
    for (const LinkAssignment& a : assigned) (void)assignLink(a.bus, a.globalChannel);
    return assigned;
}

std::vector<LinkAssignment> Linking::adoptUnitLinks() {
    std::vector<LinkAssignment> adopted;
    for (int u = 0; u * kChannels < activeChannels(); ++u) {
        const std::vector<LinkAssignment> held = adoptUnitLinks(u);
        adopted.insert(adopted.end(), held.begin(), held.end());
    }
    return adopted;
}

std::vector<LinkAssignment> Linking::adoptUnitLinks(int unit) {
    if (unit < 0 || unit * kChannels >= activeChannels()) return {};
    const std::vector<LinkAssignment> held = unitHeldLinks(unit, units_.image(unit));
    // onLinkAssigned is used so that a held absolute link takes over from a member already on that
    // bus.
    for (const LinkAssignment& a : held) onLinkAssigned(a.globalChannel, a.bus);
    // The user changed nothing here: the links were on the unit when it
    // came up. What a take-over changed is still sent to the unit, but
    // the unit counts as unedited, so EDITED stays dark and closing does
    // not ask to save.
    if (!held.empty()) units_.markUnedited(unit);
    // Relative groups formed before the unit was read took its default
    // gains as their bases.
    recomputeRelativeGroups();
    return held;
}

std::vector<LinkAssignment> unitHeldLinks(int unitIndex, const ParameterImage& image) {
    std::vector<LinkAssignment> held;
    for (int c = 0; c < kChannels; ++c) {
        // Example: byte 0x12 has bits 0-1 = 2 and bit 4 set, giving bus 10; byte 0x04 has bits 0-1
        // clear and is skipped.
        const int bus = decodeUnitLinkByte(image.linkByte(c));
        if (bus == 0) continue;
        held.push_back({unitIndex * kChannels + c, bus});
    }
    return held;
}

}  // namespace quadrel::units
