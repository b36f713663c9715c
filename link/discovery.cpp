/*
 * Broadcasts a single Identify on a temporary link and turns each accepted reply into a FoundUnit.
 * It then probes every found unit in turn with its own Reserve and Release link, after the
 * broadcast link's lifetime has ended.
 */
#include "link/discovery.h"

#include "link/commands.h"
#include "link/unit_link.h"

namespace quadrel::link {

UnitStatus probeUnit(UdpTransport& transport, Ipv4Address address) {
    UnitLink link;
    (void)link.open(transport, address);  // a failed open shows in the Reserve
    const Status s = reserve(link);
    if (s == Status::Ok) {
        (void)release(link);
        return UnitStatus::Available;
    }
    // Any failure other than TargetReserved, including one caused by a failed open, counts as
    // NotResponding.
    return s == Status::TargetReserved ? UnitStatus::Reserved : UnitStatus::NotResponding;
}

Status discoverUnits(UdpTransport& transport, std::vector<FoundUnit>& found) {
    found.clear();
    std::array<IdentityRecord, kMaxDiscoveryReplies> records;
    std::size_t count = records.size();
    {
        // The block ends the broadcast link's lifetime before any probe link is opened.
        UnitLink broadcast;
        (void)broadcast.open(transport, Ipv4Address::broadcast());
        const Status s = identify(broadcast, records, &count);
        // On a time-out, `count` already holds the replies collected before it.
        if (s != Status::Ok && s != Status::UdpTimeout) return s;
    }
    for (std::size_t i = 0; i < count; ++i) {
        FoundUnit unit;
        unit.address = records[i].sender;
        unit.identifier = records[i].identifier;
        unit.nameWords = records[i].nameWords;
        unit.name = records[i].name();
        found.push_back(unit);
    }
    for (FoundUnit& unit : found) unit.status = probeUnit(transport, unit.address);
    return Status::Ok;
}

}  // namespace quadrel::link
