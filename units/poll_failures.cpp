#include "units/poll_failures.h"

#include "units/unit_record.h"

namespace quadrel::units {

int pollFailureLimit(const ParameterImage& image) {
    return image.sampleRateIndex() >= 5 ? kPollFailureLimitFastRate : kPollFailureLimit;
}

bool outcomeUnknown(link::Status s) {
    using link::Status;
    switch (s) {
    case Status::UdpTimeout:
    case Status::WrongResponse:
    case Status::WrongResponseLength:
    case Status::ResponseChecksum:
    case Status::TargetDspTimeout:
    case Status::ChecksumSignalledDspTimeout: return true;
    default: return false;
    }
}

UnitStatus countPoll(PollCounts& counts, link::Status outcome, UnitStatus status,
                        const ParameterImage& image) {
    ++counts.polls;
    if (link::ok(outcome)) {
        counts.failures = 0;
        counts.lastFailure = 0;
        return UnitStatus::Available;
    }
    // The failure's text is not shown: polls fail silently and are counted.
    ++counts.failedPolls;
    if (outcome == link::Status::TargetReserved) return UnitStatus::Reserved;
    const std::uint32_t e = link::code(outcome);
    if (e != counts.lastFailure) {
        counts.failures = 0;
        counts.lastFailure = e;
    }
    if (counts.failures < pollFailureLimit(image)) {
        ++counts.failures;
        return status;
    }
    counts.failures = 0;
    return UnitStatus::NotResponding;
}

}  // namespace quadrel::units
