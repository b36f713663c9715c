/*
 * Converts a RosterBlock to and from its 32 804-byte stored form at fixed offsets and keeps the
 * unit lists' slot rules. Encoding writes all 128 slots of each list whatever its count, and
 * decoding reads them all back, so slots past the count survive a round trip. Decode checks size,
 * marker and counts before building anything.
 */
#include "units/roster_block.h"

#include <algorithm>

#include "platform/byte_io.h"

namespace quadrel::units {

namespace {

constexpr std::size_t kAvailableAt = 4 + 4 * kRosterHeaderWords;  // 28
constexpr std::size_t kListBytes = kUnitListCapacity * kUnitRecordSize;
// 28 plus 128 records of 128 bytes (16 384) gives 16 412.
constexpr std::size_t kAvailableCountAt = kAvailableAt + kListBytes;  // 16 412
constexpr std::size_t kActiveAt = kAvailableCountAt + 4;             // 16 416
constexpr std::size_t kActiveCountAt = kActiveAt + kListBytes;       // 32 800
// Ties the offsets to the declared block size at compile time.
static_assert(kActiveCountAt + 4 == kRosterBlockSize);

void encodeList(const UnitList& list, std::span<std::uint8_t> out, std::size_t at,
                std::size_t countAt) {
    for (std::size_t i = 0; i < kUnitListCapacity; ++i)
        list.records[i].encode(out.subspan(at + i * kUnitRecordSize).first<kUnitRecordSize>());
    platform::storeLe32(out, countAt, list.count);
}

void decodeList(std::span<const std::uint8_t> in, std::size_t at, std::uint32_t count,
                UnitList& list) {
    for (std::size_t i = 0; i < kUnitListCapacity; ++i)
        list.records[i] =
            UnitRecord::decode(in.subspan(at + i * kUnitRecordSize).first<kUnitRecordSize>());
    list.count = count;
}

}  // namespace

bool UnitList::append(const UnitRecord& record) {
    if (full()) return false;
    records[count++] = record;
    return true;
}

int UnitList::findByAddress(Ipv4Address address) const {
    const auto list = entries();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].empty() && list[i].address == address) return static_cast<int>(i);
    return -1;
}

void UnitList::compact() {
    // Keeps the order of entries: [A, empty, B] with count 3 becomes [A, B, cleared] with count 2;
    // slots past the old count are not touched.
    const auto kept = std::stable_partition(records.begin(), records.begin() + count,
                                            [](const UnitRecord& r) { return !r.empty(); });
    const auto newCount = static_cast<std::uint32_t>(kept - records.begin());
    std::fill(kept, records.begin() + count, UnitRecord{});
    count = newCount;
}

void RosterBlock::encode(std::span<std::uint8_t, kRosterBlockSize> out) const {
    platform::ByteWriter w(out);
    // The writer fills bytes 0-27 in order; the lists then go to their fixed offsets.
    w.u32le(0);
    for (std::uint32_t h : header) w.u32le(h);
    encodeList(available, out, kAvailableAt, kAvailableCountAt);
    encodeList(active, out, kActiveAt, kActiveCountAt);
}

std::vector<std::uint8_t> RosterBlock::encode() const {
    std::vector<std::uint8_t> out(kRosterBlockSize);
    encode(std::span<std::uint8_t, kRosterBlockSize>(out));
    return out;
}

bool RosterBlock::decode(std::span<const std::uint8_t> in, RosterBlock& out) {
    if (in.size() != kRosterBlockSize) return false;
    platform::ByteReader r(in);
    // The reader has now consumed the marker, so the header loop below reads from byte 4.
    if (r.u32le() != 0) return false;
    const std::uint32_t availableCount = platform::loadLe32(in, kAvailableCountAt);
    const std::uint32_t activeCount = platform::loadLe32(in, kActiveCountAt);
    if (availableCount > kUnitListCapacity || activeCount > kUnitListCapacity) return false;

    RosterBlock block;
    for (std::uint32_t& h : block.header) h = r.u32le();
    decodeList(in, kAvailableAt, availableCount, block.available);
    decodeList(in, kActiveAt, activeCount, block.active);
    out = block;
    return true;
}

}  // namespace quadrel::units
