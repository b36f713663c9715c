/*
 * Encodes and decodes the stored values for the window rectangle, the link table and the unit
 * roster, with read and store helpers over SettingsStore. A window rectangle must have exactly its
 * size. Link info may be shorter than the table and is used as far as it goes. The roster value
 * may carry bytes past its block.
 */
#include "persist/store/store_values.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace quadrel::persist {

using platform::ByteReader;
using platform::ByteWriter;

std::optional<WindowRect> decodeWindowRect(std::span<const std::uint8_t> stored) {
    // Only the exact size is accepted: four little-endian 32-bit words in the order left, top,
    // right, bottom.
    if (stored.size() != kAppPositioningSize) return std::nullopt;
    ByteReader r(stored);
    WindowRect rect;
    rect.left = static_cast<std::int32_t>(r.u32le());
    rect.top = static_cast<std::int32_t>(r.u32le());
    rect.right = static_cast<std::int32_t>(r.u32le());
    rect.bottom = static_cast<std::int32_t>(r.u32le());
    return rect;
}

std::array<std::uint8_t, kAppPositioningSize> encodeWindowRect(const WindowRect& rect) {
    std::array<std::uint8_t, kAppPositioningSize> out{};
    ByteWriter w(out);
    for (std::int32_t v : {rect.left, rect.top, rect.right, rect.bottom})
        w.u32le(static_cast<std::uint32_t>(v));
    return out;
}

StartView startViewFor(const WindowRect& rect) {
    // Computed in 64 bits, so extreme values such as top -2147483648 and bottom 2147483647 cannot
    // overflow.
    const std::int64_t height = static_cast<std::int64_t>(rect.bottom) - rect.top;
    return height < kShrunkBelowHeight ? StartView::Shrunk : StartView::Expanded;
}

// On a missing or malformed value the default placement comes back, with stored left false.
WindowPlacement readWindowPlacement(const SettingsStore& store) {
    WindowPlacement placement;
    const auto stored = store.read(kAppPositioningValue, kAppPositioningSize);
    if (!stored) return placement;
    const std::optional<WindowRect> rect = decodeWindowRect(*stored);
    if (!rect) return placement;
    placement.rect = *rect;
    placement.view = startViewFor(*rect);
    placement.stored = true;
    return placement;
}

bool storeWindowRect(SettingsStore& store, const WindowRect& rect) {
    return store.write(kAppPositioningValue, encodeWindowRect(rect));
}

std::optional<units::LinkTable> decodeLinkInfo(std::span<const std::uint8_t> stored) {
    // A value up to the table's size is used as far as it goes: the channels
    // it holds no whole word for are unlinked.
    if (stored.size() > kLinkInfoSize) return std::nullopt;
    // Entries past the last whole 4-byte word keep their value-initialised zero; a 10-byte value
    // fills two entries and ignores its last 2 bytes.
    units::LinkTable table{};
    ByteReader r(stored);
    for (std::int32_t& entry : table) {
        if (!r.has(4)) break;
        const auto code = static_cast<std::int32_t>(r.u32le());
        // Any code below 0 or above kMaxBus reads as kNoBus.
        entry = code >= 0 && code <= units::kMaxBus ? code : units::kNoBus;
    }
    return table;
}

std::vector<std::uint8_t> encodeLinkInfo(const units::LinkTable& table) {
    std::vector<std::uint8_t> out(kLinkInfoSize, 0);
    ByteWriter w(out);
    for (std::int32_t entry : table) w.u32le(static_cast<std::uint32_t>(entry));
    return out;
}

std::optional<units::LinkTable> readLinkInfo(const SettingsStore& store) {
    const auto stored = store.read(kLinkInfoValue, kLinkInfoSize);
    if (!stored) return std::nullopt;
    return decodeLinkInfo(*stored);
}

bool storeLinkInfo(SettingsStore& store, const units::LinkTable& table) {
    return store.write(kLinkInfoValue, encodeLinkInfo(table));
}

bool loadRosterValue(std::span<const std::uint8_t> stored, units::Roster& roster) {
    // A shorter value is refused; bytes beyond the roster block are ignored.
    if (stored.size() < units::kRosterBlockSize) return false;
    return roster.load(stored.first(units::kRosterBlockSize));
}

bool readRoster(const SettingsStore& store, units::Roster& roster) {
    const auto stored = store.read(kRemoteDialogStateValue, kRemoteDialogStateCapacity);
    return stored && loadRosterValue(*stored, roster);
}

bool storeRosterAfterDeviceSetup(SettingsStore& store, units::Roster& roster) {
    // The roster counts as saved before the write, even if the write then fails. The block goes at
    // the start of a zero-padded value of full capacity.
    roster.markSaved();
    std::vector<std::uint8_t> value(kRemoteDialogStateCapacity, 0);
    const std::vector<std::uint8_t> block = roster.storedForm();
    std::copy(block.begin(), block.end(), value.begin());
    return store.write(kRemoteDialogStateValue, value);
}

bool storeRosterAfterFirstRunAdd(SettingsStore& store, units::Roster& roster) {
    // An unchanged roster skips the write and reports success; this path writes the block
    // unpadded.
    if (!roster.changed()) return true;
    roster.markSaved();
    return store.write(kRemoteDialogStateValue, roster.storedForm());
}

}  // namespace quadrel::persist
