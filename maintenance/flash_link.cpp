/*
 * Holds the flash conversation with one unit. open() claims the unit with identify and reserve and
 * then enters programming mode; the flash commands retry through repeat(); close() leaves
 * programming mode and releases the unit. The two retry loops differ: repeat() retries any failure
 * up to its limit, while claim() stops at the first failure that is not transient. Every attempt
 * counts as one transaction, and failedAt keeps only the first failing step with the status seen
 * then.
 */
#include "maintenance/flash_link.h"

#include <array>

#include "link/commands.h"

namespace quadrel::maintenance {

using link::Status;

namespace {
// Failures that say nothing about the unit's will: a lost datagram or a DSP
// that was busy. Worth another attempt.
bool transient(Status s) {
    // These three statuses let claim() try again; any other failure ends it at once.
    return s == Status::UdpTimeout || s == Status::TargetDspTimeout ||
           s == Status::ChecksumSignalledDspTimeout;
}
}  // namespace

bool needsPowerCycle(FlashStep step, Status status) {
    // Only failures once programming mode is asked for can leave the unit stuck; identify and
    // reserve failures never do.
    if (step != FlashStep::ProgramMode && step != FlashStep::Flash) return false;
    return status == Status::TargetDspTimeout || status == Status::ChecksumSignalledDspTimeout ||
           status == Status::TargetFlashDenied || status == Status::TargetDspError;
}

FlashLink::FlashLink(link::UdpTransport& transport, platform::Clock& clock,
                     FlashLinkSettings settings)
    : transport_(transport), clock_(clock), settings_(settings) {}

// Closes only the underlying link; it sends neither leave nor release.
FlashLink::~FlashLink() { link_.close(); }

template <class F>
bool FlashLink::repeat(int attempts, F&& command) {
    for (int i = 0; i < attempts; ++i) {
        ++transactions_;
        const Status s = command();
        if (s == Status::Ok) return true;
        lastFailure_ = s;
    }
    return false;
}

template <class F>
bool FlashLink::claim(F&& command) {
    for (int i = 0; i < kClaimAttempts; ++i) {
        ++transactions_;
        const Status s = command();
        if (s == Status::Ok) return true;
        lastFailure_ = s;
        if (!transient(s)) return false;
    }
    return false;
}

void FlashLink::failedAt(FlashStep step) {
    // Later failures do not overwrite the first step, so failedStep names where the trouble
    // started.
    if (failedStep_ != FlashStep::None) return;
    failedStep_ = step;
    stepFailure_ = lastFailure_;
}

bool FlashLink::open(link::Ipv4Address address) {
    // Resets the per-open state only; errors and transactions keep adding up across opens.
    usable_ = false;
    retry_ = false;
    failedStep_ = FlashStep::None;
    stepFailure_ = Status::Ok;
    link_.close();
    link_.setLinkTimeout(settings_.linkTimeout);
    // A failure to open shows in the first transaction (101 without an endpoint).
    (void)link_.open(transport_, address);
    std::array<link::IdentityRecord, 1> identity;
    // A failed step closes the link but open does not return early; each later step that fails
    // adds its own error, and only the first is kept in failedStep.
    if (!claim([&] { return link::identify(link_, identity); })) {
        ++errors_;
        failedAt(FlashStep::Identify);
        link_.close();
    }
    if (!claim([&] { return link::reserve(link_); })) {
        ++errors_;
        failedAt(FlashStep::Reserve);
        link_.close();
    }
    usable_ = enterProgramMode();
    if (!usable_) {
        ++errors_;
        failedAt(FlashStep::ProgramMode);
        link_.close();
    }
    return usable_;
}

bool FlashLink::enterProgramMode() {
    for (int attempt = 0; attempt < kProgramModeAttempts; ++attempt) {
        ++transactions_;
        const Status s = link::programMode(link_, true, retry_);
        if (s == Status::Ok) return true;
        lastFailure_ = s;
        // A DSP time-out sets retry_, which is passed to every later programMode call, including
        // the leave in close().
        if (s == Status::TargetDspTimeout) {
            retry_ = true;
        } else if (s == Status::TargetFlashDenied) {
            if (settings_.denied == DeniedFlash::GiveUp) return false;
            clock_.sleepMicros(kFlashDeniedWait);
        } else if (s != Status::UdpTimeout) {
            return false;
        }
    }
    return false;
}

void FlashLink::close() {
    const bool leave = claim([&] { return link::programMode(link_, false, retry_); });
    if (!leave) {
        ++errors_;
        link_.close();
    }
    // Release is tried even when leaving programming mode failed.
    if (!claim([&] { return link::release(link_); })) {
        ++errors_;
    }
    link_.close();
    usable_ = false;
}

bool FlashLink::erase(std::uint32_t address) {
    if (!usable_) return false;
    if (repeat(kFlashCommandAttempts, [&] { return link::eraseSector(link_, address); }))
        return true;
    giveUp();
    return false;
}

bool FlashLink::write(std::span<const std::uint8_t> data, std::uint32_t address) {
    if (!usable_) return false;
    if (repeat(kFlashCommandAttempts, [&] { return link::writeFlash(link_, data, address); }))
        return true;
    giveUp();
    return false;
}

bool FlashLink::read(std::span<std::uint8_t> into, std::uint32_t address) {
    if (!usable_) return false;
    const bool ok = repeat(kFlashCommandAttempts, [&] {
        std::size_t length = into.size();
        const Status s = link::readFlash(link_, into, address, length);
        // A reply shorter than asked becomes a failure, so it is retried like any other.
        if (s == Status::Ok && length != into.size()) return Status::WrongResponseLength;
        return s;
    });
    if (ok) return true;
    giveUp();
    return false;
}

void FlashLink::failPhase() {
    ++errors_;
    giveUp();
}

void FlashLink::giveUp() {
    // Records Flash only for a link that was usable, so giving up a link that is already unusable
    // records nothing.
    if (usable_) failedAt(FlashStep::Flash);
    link_.close();
    usable_ = false;
}

}  // namespace quadrel::maintenance
