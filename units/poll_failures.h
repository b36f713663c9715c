// The "not responding" rule the worker applies after every poll: a unit is
// marked not responding at its 11th consecutive failed poll with the same
// failure code (16th at 192 kHz); a failure with another code starts the
// count again; a refusal because another computer holds the unit marks it
// reserved at once; a good poll clears the count (and connects a unit whose
// Identify was lost).
#pragma once

#include <cstdint>

#include "protocol/status.h"
#include "units/outcome.h"
#include "units/parameter_image.h"
#include "units/unit_report.h"

namespace quadrel::units {

// Consecutive equal failures tolerated; the next one marks the unit not
// responding. Units at 192 kHz (sample rate index 5 and above) get more.
inline constexpr int kPollFailureLimit = 10;
inline constexpr int kPollFailureLimitFastRate = 15;

int pollFailureLimit(const ParameterImage& image);

// A request the unit did not answer, or whose answer did not check: the
// unit may have carried it out all the same. A refusal is an answer.
bool outcomeUnknown(Outcome o);

// Counts one poll that ended with `outcome` for a unit at `status`, with
// `image` (its sample rate sets the limit); returns the unit's new status.
UnitStatus countPoll(PollCounts& counts, Outcome outcome, UnitStatus status,
                     const ParameterImage& image);

}  // namespace quadrel::units
