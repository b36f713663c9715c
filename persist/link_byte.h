// The unit link word a save stores in a record: byte c is channel c's link
// byte (units/link_byte.h).
#pragma once

#include <cstdint>

#include "units/link_byte.h"
#include "units/linking.h"

namespace quadrel::persist {

// The unit link word of `unit` as the link table holds it now: byte c is
// the saved form of channel c's bus.
std::uint32_t currentUnitLinkWord(const units::Linking& linking, int unit);

}  // namespace quadrel::persist
