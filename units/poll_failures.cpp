/*
 * Turns each poll's outcome into a unit status by counting consecutive equal failures.
 */
#include "units/poll_failures.h"

#include "units/unit_record.h"

namespace quadrel::units {

int pollFailureLimit(const ParameterImage& image) {
    // Sample rate index 5-7 gives 15, any lower index 10.
    return image.sampleRateIndex() >= 5 ? kPollFailureLimitFastRate : kPollFailureLimit;
}

bool outcomeUnknown(Outcome o) {
    using link::Status;
    for (Status s : {Status::UdpTimeout, Status::WrongResponse, Status::WrongResponseLength,
                     Status::ResponseChecksum, Status::TargetDspTimeout,
                     Status::ChecksumSignalledDspTimeout})
        if (o == s) return true;
    return false;
}

UnitStatus countPoll(PollCounts& counts, Outcome outcome, UnitStatus status,
                     const ParameterImage& image) {
    ++counts.polls;
    if (outcome.ok()) {
        counts.failures = 0;
        counts.lastFailure = 0;
        return UnitStatus::Available;
    }
    // The failure's text is not shown: polls fail silently and are counted.
    ++counts.failedPolls;
    // Reserved returns before the code comparison, leaving the equal-failure count as it was.
    if (outcome == link::Status::TargetReserved) return UnitStatus::Reserved;
    const std::uint32_t e = outcome.code();
    if (e != counts.lastFailure) {
        counts.failures = 0;
        counts.lastFailure = e;
    }
    // With the limit 10, equal failures one to ten raise the count and keep the status; the
    // eleventh finds 10, clears the count and returns NotResponding, so counting starts over.
    if (counts.failures < pollFailureLimit(image)) {
        ++counts.failures;
        return status;
    }
    counts.failures = 0;
    return UnitStatus::NotResponding;
}

}  // namespace quadrel::units
