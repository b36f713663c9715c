// Channel linking: the link table (one entry per global channel index, unit
// index x 4 + channel), the per-channel link state, and what happens when a
// channel joins a bus or a linked channel changes.
//
// Buses 1-8 are absolute: every member carries the same channel word (except
// its own +48 V bit 31 and digital source bits 15-19), session-saver
// indicator byte and model slot. Buses 9-16 are relative gain links: when one
// member's gain moves by n dB, every other member's gain moves by n dB. The
// range each member may move in is fixed when its group is formed, from the
// member with the least headroom and the one with the lowest gain code, so
// that no member is pushed out of its own range.
//
// Everything here runs on the UI thread; the units are reached through
// LinkedUnits and plug-ins are told about link changes through the queue
// (msg::kChannelChanged, event::kLinkChanged).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "units/link_labels.h"
#include "units/linked_units.h"
#include "units/message_queue.h"
#include "units/shell.h"

namespace quadrel::units {

inline constexpr std::size_t kLinkTableSize = 512;
// Entry per global channel: 0 none, 1-8 absolute bus, 9-16 relative bus.
using LinkTable = std::array<std::int32_t, kLinkTableSize>;

// A channel's link state as its strip shows and uses it. The bounds are gain
// codes of the channel's input field, valid while the bus is relative.
struct ChannelLink {
    bool linked = false;
    int bus = kNoBus;
    int lowerCode = 0;
    int upperCode = 0;
};

struct GainRange {
    int minDb = 0;
    int maxDb = 0;
    int clamp(int db) const { return db < minDb ? minDb : (db > maxDb ? maxDb : db); }
};

// The gain range (dB) the gain knob may move a channel in: its relative
// bounds, converted with the channel's input, while it is on a relative bus;
// otherwise the input's full range (14..80 Mic, -10..+32 Line/Digi).
GainRange knobGainRange(std::uint32_t channelWord, const ChannelLink& link);

// A link given to a channel by re-application or adoption.
struct LinkAssignment {
    int globalChannel = 0;
    int bus = kNoBus;
    std::string label() const { return linkLabel(bus); }
    bool operator==(const LinkAssignment&) const = default;
};

inline constexpr const char* kRestoreLinkageText =
    "Would you like to restore the channel linkage you were using when you last closed "
    "Orvalink?\n\nThis will override any existing linkage present on the hardware.";
inline constexpr const char* kRestoreLinkageCaption = "Restore Previous Linkage";

class Linking {
public:
    // Both must outlive this object.
    Linking(LinkedUnits& units, MessageQueue& queue) : units_(units), queue_(queue) {}

    // The link-assignment message (msg::kLinkAssigned): assignLink, then for an absolute
    // bus joinAbsolute.
    void onLinkAssigned(int globalChannel, int bus);
    // The absolute (msg::kAbsoluteLinkChange) and relative
    // (msg::kRelativeLinkChange) link-change messages.
    void onLinkChange(int globalChannel, int bus) { propagateChange(globalChannel, bus); }

    // Puts the channel on `bus` (0 takes it off), tells plug-ins
    // (msg::kChannelChanged, event::kLinkChanged) and recomputes every relative group's bases and bounds.
    // False (nothing done) for a channel or bus out of range.
    bool assignLink(int bus, int globalChannel);
    // A channel that joined absolute bus `bus` takes over the settings of the
    // first other member (unit order, then channel order), keeping its own
    // +48 V and digital source; on an empty bus it keeps its own.
    void joinAbsolute(int globalChannel, int bus);
    // Spreads a change of `source` over the other members of its bus. Ignored
    // unless `bus` is still the source's bus.
    void propagateChange(int source, int bus);

    // Start-up: offers to restore the saved table (one Yes/No question, asked
    // only when some active channel has a saved bus); on Yes assigns each
    // such channel its saved bus. Returns what was assigned.
    std::vector<LinkAssignment> reapplyLinks(const LinkTable& saved, Shell& shell);
    // After the active list was rebuilt: assigns each active channel its bus
    // from the current table again, without asking.
    std::vector<LinkAssignment> reapplyLinks();
    // Right after the active table was built, once every controller exists:
    // each active unit's held links (unitHeldLinks) are assigned as the
    // link-assignment message assigns them (take-over included), unit by
    // unit. The units stay unedited. Returns what was assigned, for the
    // link boxes.
    std::vector<LinkAssignment> adoptUnitLinks();
    // The same for one unit, once its set-up has read it.
    std::vector<LinkAssignment> adoptUnitLinks(int unit);

    const LinkTable& table() const { return table_; }
    int busOf(int globalChannel) const;
    // The unit link word of `unit` as the table holds it now: byte c is
    // channel c's link byte (link_byte.h). A save stores it in its record.
    std::uint32_t unitLinkWord(int unit) const;
    // Out-of-range channels read as unlinked.
    ChannelLink channel(int globalChannel) const;
    // Gain (dB) the channel had when its relative group was last formed.
    int relativeBase(int globalChannel) const;
    // The knob range of an active channel, from its current image.
    GainRange knobRange(int globalChannel) const;

private:
    int activeChannels() const;
    std::uint32_t channelWordOf(int globalChannel) const;
    void recomputeRelativeGroups();
    void propagateAbsolute(int source, int bus);
    void propagateRelative(int source, int bus);

    LinkedUnits& units_;
    MessageQueue& queue_;
    LinkTable table_{};
    std::array<ChannelLink, kLinkTableSize> channels_{};
    std::array<std::int32_t, kLinkTableSize> bases_{};
};

// The links a unit holds in its unit link word (byte c for channel c: bits
// 0-1 give bus 1-3, plus 8 when bits 4-5 are set), for global channels
// unit x 4 + c. Other link bytes name no bus this way and are skipped.
std::vector<LinkAssignment> unitHeldLinks(int unitIndex, const ParameterImage& image);

}  // namespace quadrel::units
