/*
 * Suspends and resumes the active units: polling stops before disconnecting, and reconnecting
 * comes before polling restarts.
 */
#include "maintenance/job_host.h"

#include "units/active_units.h"

namespace quadrel::maintenance {

void ActiveUnitsHost::suspendUnits() {
    active_.stopPolling();
    active_.disconnectAll();
}

void ActiveUnitsHost::resumeUnits() {
    active_.connectAll();
    active_.startPollingIfNeeded();
}

}  // namespace quadrel::maintenance
