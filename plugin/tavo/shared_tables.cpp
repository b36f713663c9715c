/*
 * Implements the lock-free tables: the reader thread's value(), list() and channelCount() write
 * atomics that host threads read through state(), received(), hasList() and unitNames(). Each
 * channel keeps its parameter values in 14 bytes laid out by bridge::storedBytes, plus a mask of
 * received bits raised with release order after the bytes, so an acquire load that sees a bit also
 * sees its bytes. A unit list is written from its second character on, then its name count, and
 * last its first character with release order, which readers load with acquire. Indices out of
 * range are ignored or give empty results.
 */
#include "plugin/tavo/shared_tables.h"

namespace quadrel::plugin {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

// Maps a global channel to its record, or null outside 0 to kMaxChannels-1; every caller tests for
// null first.
SharedTables::Record* SharedTables::record(int globalChannel) {
    if (globalChannel < 0 || globalChannel >= bridge::kMaxChannels) return nullptr;
    return &records_[static_cast<std::size_t>(globalChannel)];
}

const SharedTables::Record* SharedTables::record(int globalChannel) const {
    if (globalChannel < 0 || globalChannel >= bridge::kMaxChannels) return nullptr;
    return &records_[static_cast<std::size_t>(globalChannel)];
}

// One parameter may span several bytes (stored.count), each at its own index; relaxed stores
// suffice because value() raises the mask bit after them.
void SharedTables::store(Record& r, int parameter, int value) {
    const bridge::StoredBytes stored = bridge::storedBytes(parameter, value);
    for (int i = 0; i < stored.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        r.bytes[stored.index[at]].store(stored.value[at], kRelaxed);
    }
}

void SharedTables::value(int globalChannel, int parameter, int value) {
    Record* r = record(globalChannel);
    // Parameters outside 0 to kCount-1 are dropped before any byte or bit is touched.
    if (!r || parameter < 0 || parameter >= bridge::param::kCount) return;
    store(*r, parameter, value);
    // The bit goes up after the value, so a host thread that sees the bit
    // also sees the value.
    r->receivedMask.fetch_or(1u << parameter, std::memory_order_release);
}

void SharedTables::list(int unitIndex, std::string_view text, int names) {
    if (unitIndex < 0 || unitIndex >= bridge::kMaxUnits) return;
    Unit& unit = units_[static_cast<std::size_t>(unitIndex)];
    if (text.size() >= bridge::kUnitTextSize) text = {};  // the receiver cuts; never past the end
    // Everything after the first character, then the count, then the first
    // character, which makes the list visible.
    for (std::size_t i = 1; i < unit.text.size(); ++i)
        unit.text[i].store(i < text.size() ? text[i] : '\0', kRelaxed);
    // The loop above zeroes every byte past the new text, so a shorter list never keeps the tail
    // of a longer one; the count is 0 whenever the text is empty, including a text cut for being
    // too long.
    unit.names.store(text.empty() ? 0 : names, kRelaxed);
    unit.text[0].store(text.empty() ? '\0' : text[0], std::memory_order_release);
}

// Release pairs with channelCount()'s acquire load; the value stays -1 until the reader first
// calls this.
void SharedTables::channelCount(int channels) {
    channelCount_.store(channels, std::memory_order_release);
}

// The mask is loaded with acquire before the bytes, so every value whose bit is in the copy is in
// the copy too; an out-of-range channel gives a default record.
bridge::ChannelRecord SharedTables::state(int globalChannel) const {
    bridge::ChannelRecord out;
    const Record* r = record(globalChannel);
    if (!r) return out;
    out.receivedMask = r->receivedMask.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < out.bytes.size(); ++i) out.bytes[i] = r->bytes[i].load(kRelaxed);
    return out;
}

// Uses the same byte layout as a received value but raises no bit, so received() keeps reporting
// only values that came from the unit.
void SharedTables::storeSent(int globalChannel, int parameter, int value) {
    if (Record* r = record(globalChannel)) store(*r, parameter, value);
}

// Relaxed: clearing publishes no data.
void SharedTables::clearReceivedMask(int globalChannel) {
    if (Record* r = record(globalChannel)) r->receivedMask.store(0, kRelaxed);
}

void SharedTables::clearReceivedBit(int globalChannel, int parameter) {
    if (parameter < 0 || parameter >= bridge::param::kCount) return;
    // fetch_and clears only this bit, leaving bits the reader raises meanwhile.
    if (Record* r = record(globalChannel)) r->receivedMask.fetch_and(~(1u << parameter), kRelaxed);
}

// Example: mask 0b101 is true only once bits 0 and 2 are both set; a mask of 0 is true for any
// valid channel and false for one out of range.
bool SharedTables::received(int globalChannel, std::uint32_t mask) const {
    const Record* r = record(globalChannel);
    return r && (r->receivedMask.load(std::memory_order_acquire) & mask) == mask;
}

void SharedTables::clearList(int unitIndex) {
    if (unitIndex < 0 || unitIndex >= bridge::kMaxUnits) return;
    Unit& unit = units_[static_cast<std::size_t>(unitIndex)];
    // Zeroing the first character hides the list at once; the rest of the text stays until the
    // next list() overwrites it.
    unit.text[0].store('\0', kRelaxed);
    unit.names.store(0, kRelaxed);
}

bool SharedTables::hasList(int unitIndex) const {
    if (unitIndex < 0 || unitIndex >= bridge::kMaxUnits) return false;
    return units_[static_cast<std::size_t>(unitIndex)].text[0].load(std::memory_order_acquire) != '\0';
}

UnitNamesText SharedTables::unitNames(int unitIndex) const {
    UnitNamesText out;
    if (unitIndex < 0 || unitIndex >= bridge::kMaxUnits) return out;
    const Unit& unit = units_[static_cast<std::size_t>(unitIndex)];
    // The acquire load pairs with list()'s release store of the first character, so the text and
    // count read after it are those that character published.
    const char first = unit.text[0].load(std::memory_order_acquire);
    if (first == '\0') return out;
    out.text.push_back(first);
    // The last byte is never written with anything but 0x00, so this ends.
    for (std::size_t i = 1; i < unit.text.size(); ++i) {
        const char c = unit.text[i].load(kRelaxed);
        if (c == '\0') break;
        out.text.push_back(c);
    }
    out.names = unit.names.load(kRelaxed);
    return out;
}

}  // namespace quadrel::plugin
