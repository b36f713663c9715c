// Finding units on the network as roster records: discovery (a broadcast
// Identify, up to 32 replies) and a probe of each unit, turned into
// UnitRecords with status Available, Reserved (by another computer) or
// NotResponding. The flows that search (start-up, Device
// Setup, recovery) take a UnitFinder, so tests can script what is found.
#pragma once

#include <functional>
#include <vector>

#include "link/discovery.h"
#include "protocol/status.h"
#include "units/unit_record.h"

namespace quadrel::units {

// Fills `found` (cleared first) with the units found, in reply order.
// Status Ok also when nobody answered; any other status means no units.
using UnitFinder = std::function<link::Status(std::vector<UnitRecord>& found)>;

// The record of one found unit: address, identifier, the 12 name characters
// as the unit sent them, then zero bytes; the probe's status.
UnitRecord recordOfFound(const link::FoundUnit& unit);

// Discovery and probe over `transport`. Blocks the calling thread (at least
// one second after the last reply); nothing else may use the links meanwhile.
[[nodiscard]] link::Status findAllUnits(link::UdpTransport& transport,
                                        std::vector<UnitRecord>& found);

// A finder over the real network. The transport must outlive the finder.
UnitFinder networkFinder(link::UdpTransport& transport);

}  // namespace quadrel::units
