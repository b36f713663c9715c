/*
 * Turns a settings record read from a file into edits of a unit, and builds the records that saves
 * write. Project and unit loads share applyRecord: it clears the words a load never takes, asks
 * the +48 V question at most once, writes the record through editWhole, updates the saved image,
 * then puts back the unit's own phantom bits if the user kept them. It then hands the record's
 * link bytes to the linking logic, redraws the unit and announces every channel. A channel load
 * copies one channel's words from the record's channel to a target channel of the same unit. The
 * save builders start from the current image and stamp the scope word and the live unit link word.
 */
#include "persist/files/settings_records.h"

#include <cstddef>

#include "units/link_byte.h"

namespace quadrel::persist {
namespace {

using units::ParameterImage;
using units::kChannels;
namespace word = units::word;

// Byte 1 of the scope word; each project or unit load clears it in the record before applying it.
inline constexpr std::uint32_t kScopeByte1 = 0x0000FF00;
// Unit word 43 is carried; a channel load takes it over with word 9.
inline constexpr std::size_t kCarriedUnitWord = 43;
// Lengths of the name run and the model slot run that a channel load copies from the source
// channel's position to the target's.
inline constexpr std::size_t kChannelNameWords = 3;
inline constexpr std::size_t kModelSlotWords = 4;
// Words 0 to 41 (count 42) are the part of the saved image that a unit file load or save updates;
// from word 42 on, the old saved values stay.
inline constexpr std::size_t kUnitSavedWords = 42;

// The +48 V question is asked only when at least one channel word of the record has the phantom
// bit set.
bool anyPhantom(const ParameterImage& image) {
    for (int c = 0; c < kChannels; ++c)
        if (image.channelWord(c) & kPhantomBit) return true;
    return false;
}

// True when the user keeps phantom power as it was (any answer but Yes).
bool keepPhantom(units::Shell& shell, const char* text, units::Owner owner) {
    const units::Answer answer = shell.ask(units::MessageBox{
        text, kPhantomCaption, units::Icon::None, units::Buttons::YesNo, false, owner});
    // Only an explicit Yes loads the file's phantom bits; No, or any other answer, keeps the
    // unit's own.
    return answer != units::Answer::Yes;
}

// No range check here: callers pass word positions of the same image layout. For example, a name
// run from channel 2 to channel 0 copies 3 words.
void copyWords(const ParameterImage& from, std::size_t fromFirst, ParameterImage& to,
               std::size_t toFirst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) to[toFirst + i] = from[fromFirst + i];
}

// Whole makes the entire current image the saved one; UnitWords updates only words 0-41 of it.
enum class SavedPart { Whole, UnitWords };

// The record is taken by value, so the clearing below never touches the caller's copy.
void applyRecord(ParameterImage record, int unit, SettingsUnits& units, units::Linking& linking,
                 units::Shell& shell, units::Owner owner, SavedPart savedPart) {
    record[word::kScope] &= ~kScopeByte1;
    for (int c = 0; c < kChannels; ++c) record[word::channelExtra(c)] = 0;

    // Captured before editWhole replaces the image, because afterwards the current image holds
    // only the record's phantom bits.
    const ParameterImage before = units.current(unit);
    // Because of the short-circuit, no question is asked when no channel has phantom on; keep is
    // then false and the record goes in entirely.
    const bool keep = anyPhantom(record) && keepPhantom(shell, kPhantomQuestion, owner);

    // Every word is the file's, but a +48 V kept is the unit's.
    std::uint64_t whole = ~std::uint64_t{0};
    // When keeping, the channel words are dropped from the whole mask, because their phantom bit
    // will end up the unit's and not the file's.
    if (keep)
        for (int c = 0; c < kChannels; ++c) whole &= ~(std::uint64_t{1} << word::channel(c));
    units.editWhole(unit, whole, [&](ParameterImage& image) { image = record; });
    // The saved state is marked before the phantom bits are put back. So with keep, the saved
    // image carries the record's phantom bits, and the restore below arrives through edit as a
    // separate change.
    if (savedPart == SavedPart::Whole) {
        units.markSaved(unit);
    } else {
        markUnitWordsSaved(units, unit);
    }
    // Only the phantom bit comes from `before`; the rest of each loaded channel word stays. For
    // example, a record with phantom on and a unit with it off ends with phantom off.
    if (keep)
        units.edit(unit, [&](ParameterImage& image) {
            for (int c = 0; c < kChannels; ++c)
                image.channelWord(c) = (image.channelWord(c) & ~kPhantomBit) |
                                       (before.channelWord(c) & kPhantomBit);
        });

    // Global channel index is unit * kChannels + c; with 4 channels, unit 2 channel 1 is 9.
    for (int c = 0; c < kChannels; ++c)
        linking.onLinkAssigned(unit * kChannels + c, units::decodeLinkByte(record.linkByte(c)));
    // Redrawn only after all edits and link assignments, so the panel shows the final state.
    units.redraw(unit);
    for (int c = 0; c < kChannels; ++c) units.announceLoaded(unit, c);
}

}  // namespace

void applyProjectRecord(ParameterImage record, int unit, SettingsUnits& units,
                        units::Linking& linking, units::Shell& shell) {
    applyRecord(record, unit, units, linking, shell, units::Owner::MainWindow, SavedPart::Whole);
}

void applyUnitRecord(ParameterImage record, int unit, SettingsUnits& units,
                     units::Linking& linking, units::Shell& shell) {
    applyRecord(record, unit, units, linking, shell, units::Owner::None, SavedPart::UnitWords);
}

bool applyChannelRecord(const ParameterImage& record, int unit, int target, SettingsUnits& units,
                        units::Linking& linking, units::Shell& shell) {
    // The value is masked to 0-255, so it is never negative. A unit record carries 0xFF here,
    // giving 255, and is refused just below.
    const int source = scopeChannel(record[word::kScope]);
    if (source >= kChannels || target < 0 || target >= kChannels || unit < 0 ||
        unit >= units.unitCount())
        return false;

    // The target's phantom bit before the load, used when the user keeps it.
    const std::uint32_t phantomBefore = units.current(unit).channelWord(target) & kPhantomBit;
    const std::uint32_t loaded = record.channelWord(source);
    const bool keep = (loaded & kPhantomBit) != 0 &&
                      keepPhantom(shell, kPhantomChannelQuestion, units::Owner::None);

    // The channel's word (unless its +48 V is kept), name and model are the file's.
    std::uint64_t whole = 0;
    // Sets bits first to first+count-1; for example, first 10 and count 3 sets bits 10, 11 and 12.
    auto wholeRun = [&whole](std::size_t first, std::size_t count) {
        for (std::size_t w = first; w < first + count; ++w) whole |= std::uint64_t{1} << w;
    };
    // When keeping, the channel word is not claimed whole, because its phantom bit stays the
    // unit's.
    if (!keep) wholeRun(word::channel(target), 1);
    wholeRun(word::channelName(target), kChannelNameWords);
    wholeRun(word::modelName(target), kModelSlotWords);
    wholeRun(word::kUnit, 1);  // the clock the file holds
    units.editWhole(unit, whole, [&](ParameterImage& image) {
        // With keep, a loaded word with phantom on and a target that had it off ends with phantom
        // off and every other bit the file's.
        image.channelWord(target) = keep ? (loaded & ~kPhantomBit) | phantomBefore : loaded;
        copyWords(record, word::channelName(source), image, word::channelName(target),
                  kChannelNameWords);
        // The target's per-channel extra word is cleared, as project and unit loads do for every
        // channel.
        image[word::channelExtra(target)] = 0;
        image[word::kUnit] = record[word::kUnit];
        image[kCarriedUnitWord] = record[kCarriedUnitWord];
        image[word::kScope] = record[word::kScope];
        copyWords(record, word::modelName(source), image, word::modelName(target),
                  kModelSlotWords);
    });

    // A channel load does not use the record's link bytes. Only a target that is on a bus
    // re-applies that bus from itself, so the linked channels follow the loaded settings.
    const int global = unit * kChannels + target;
    if (const int bus = linking.busOf(global); bus != units::kNoBus)
        linking.onLinkChange(global, bus);
    units.redraw(unit);
    units.announceLoaded(unit, target);
    return true;
}

// Reads a copy of the saved image, overwrites its first 42 words from the current image and writes
// it back; words 42 and up keep their saved values.
void markUnitWordsSaved(SettingsUnits& units, int unit) {
    ParameterImage saved = units.saved(unit);
    copyWords(units.current(unit), 0, saved, 0, kUnitSavedWords);
    units.setSaved(unit, saved);
}

ParameterImage unitRecordToSave(const SettingsUnits& units, const units::Linking& linking,
                                int unit) {
    ParameterImage record = units.current(unit);
    // Setting byte 2 to 0xFF makes scopeChannel read 255, so applyChannelRecord refuses unit and
    // project records.
    record[word::kScope] |= kUnitScope;
    record[word::kUnitLink] = linking.unitLinkWord(unit);
    return record;
}

ParameterImage channelRecordToSave(const SettingsUnits& units, const units::Linking& linking,
                                   int unit, int channel) {
    ParameterImage record = units.current(unit);
    // Byte 2 of the keep mask is zero, so the old byte 2 is dropped before the channel goes in;
    // channel 3 becomes 0x00030000.
    record[word::kScope] = (record[word::kScope] & kChannelScopeKeep) |
                           static_cast<std::uint32_t>(channel) * 0x10000u;
    // The link word of all four channels is stored, even in a channel file.
    record[word::kUnitLink] = linking.unitLinkWord(unit);
    return record;
}

}  // namespace quadrel::persist
