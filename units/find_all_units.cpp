#include "units/find_all_units.h"

namespace quadrel::units {

UnitRecord recordOfFound(const link::FoundUnit& unit) {
    UnitRecord r;
    r.address = unit.address;
    r.identifier = unit.identifier;
    for (std::size_t i = 0; i < kUnitNameLength; ++i)
        r.name[i] = static_cast<char>(unit.nameWords[i / 4] >> (8 * (i % 4)));
    r.status = unit.status;
    return r;
}

link::Status findAllUnits(link::UdpTransport& transport, std::vector<UnitRecord>& found) {
    found.clear();
    std::vector<link::FoundUnit> units;
    const link::Status s = link::discoverUnits(transport, units);
    if (s != link::Status::Ok) return s;
    found.reserve(units.size());
    for (const link::FoundUnit& unit : units) found.push_back(recordOfFound(unit));
    return link::Status::Ok;
}

UnitFinder networkFinder(link::UdpTransport& transport) {
    return [&transport](std::vector<UnitRecord>& found) { return findAllUnits(transport, found); };
}

}  // namespace quadrel::units
