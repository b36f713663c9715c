/*
 * Turns the link layer's discovery results into roster records. findAllUnits runs
 * link::discoverUnits, converts each found unit with recordOfFound in reply order and, when
 * tracing is on, logs each address with its probe status code; networkFinder wraps that call as a
 * UnitFinder.
 */
#include "units/find_all_units.h"

#include "units/unit_trace.h"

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
    // Cleared before discovery, so a failing status returns with found empty, as UnitFinder
    // promises.
    found.clear();
    std::vector<link::FoundUnit> units;
    const link::Status s = link::discoverUnits(transport, units);
    if (s != link::Status::Ok) return s;
    found.reserve(units.size());
    for (const link::FoundUnit& unit : units) found.push_back(recordOfFound(unit));
    if (unitTraceOn()) {
        // Each unit that answered, with what its probe found (a lost
        // Reserve or its reply shows it not responding).
        std::string text = "found";
        for (const link::FoundUnit& unit : units)
            text += " " + unit.address.toString() + " (" + std::to_string(link::code(unit.status)) + ")";
        unitTrace(kSearchTrace, text);
    }
    return link::Status::Ok;
}

UnitFinder networkFinder(link::UdpTransport& transport) {
    // Captures the transport by reference only, so the finder must not be called once the
    // transport is gone.
    return [&transport](std::vector<UnitRecord>& found) { return findAllUnits(transport, found); };
}

}  // namespace quadrel::units
