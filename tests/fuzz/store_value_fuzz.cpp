// Fuzzes the decoders of the values kept in the settings store: the window
// rectangle, the link table and the stored roster block (through
// Roster::load), once as given and once with the roster marker cleared so
// the block's lists are reached. Nothing may crash, and what is accepted
// must keep the decoders' promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "persist/store/store_values.h"
#include "units/roster.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

void roster(std::span<const std::uint8_t> bytes) {
    quadrel::units::Roster roster;
    if (!quadrel::persist::loadRosterValue(bytes, roster)) {
        check(roster.persistent() == quadrel::units::RosterBlock{});
        return;
    }
    check(bytes.size() >= quadrel::units::kRosterBlockSize);
    check(roster.persistent().available.count <= quadrel::units::kUnitListCapacity);
    check(roster.persistent().active.count <= quadrel::units::kUnitListCapacity);
    check(!roster.changed());
    // What is stored again loads again, to the same block.
    quadrel::units::Roster again;
    check(quadrel::persist::loadRosterValue(roster.storedForm(), again));
    check(again.persistent() == roster.persistent());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quadrel::persist;
    const std::span<const std::uint8_t> bytes(data, size);

    if (const auto rect = decodeWindowRect(bytes)) {
        check(size == kAppPositioningSize);
        check(decodeWindowRect(encodeWindowRect(*rect)) == rect);
        (void)startViewFor(*rect);
    }
    if (const auto table = decodeLinkInfo(bytes)) {
        check(size <= kLinkInfoSize);  // a shorter value is used as far as it goes
        for (std::int32_t entry : *table) check(entry >= 0 && entry <= 16);
        check(decodeLinkInfo(encodeLinkInfo(*table)) == table);
    }

    roster(bytes);
    if (size >= 4) {
        std::vector<std::uint8_t> unmarked(bytes.begin(), bytes.end());
        unmarked[0] = unmarked[1] = unmarked[2] = unmarked[3] = 0;
        roster(unmarked);
    }
    return 0;
}
