// FlashLink: the separate conversation a flash job holds with one unit while
// the unit's normal connection is closed. Opening claims the unit (Identify,
// Reserve) and enters programming mode; closing leaves it and gives the unit
// back. Every flash command is tried up to 100 times; a command that still
// fails closes the link, and from then on the link is "given up": the job's
// remaining phases are skipped and each counts as one error.
//
// Failures are counted, not shown: the job reports once at the end from
// errors(). A FlashLink is used by one thread at a time (the job's thread,
// or the UI thread for the short jobs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/status.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "platform/clock.h"

namespace quadrel::maintenance {

inline constexpr int kProgramModeAttempts = 10;
inline constexpr int kFlashCommandAttempts = 100;
// The claim and release commands are repeated this often when a datagram is
// lost, so that one dropped packet does not fail a whole job.
inline constexpr int kClaimAttempts = 10;
// How long an emulation job waits after the unit's DSP refused flash access.
inline constexpr std::uint64_t kFlashDeniedWait = 10'000;  // µs
inline constexpr std::size_t kFlashPiece = 256;

// What a unit's "DSP has denied access to flash ROM" (112) does to the
// programming-mode attempts.
enum class DeniedFlash {
    WaitAndRetry,  // emulation jobs: wait 10 ms on the clock, try again
    GiveUp,        // firmware update: the unit is given up at once
};

// The link's endpoint is made with the transport's 4 s receive time-out; each
// transaction then waits the link time-out plus the command's extra time.
struct FlashLinkSettings {
    DeniedFlash denied = DeniedFlash::WaitAndRetry;
    std::uint32_t linkTimeout = link::kInitialLinkTimeout;  // adapts from here
};

// Where a link first failed, for telling the user what keeps the job from
// the unit's flash.
enum class FlashStep {
    None,         // nothing failed
    Identify,     // the unit did not answer
    Reserve,      // the unit refused to be claimed
    ProgramMode,  // claimed, but it did not enter programming mode
    Flash,        // in programming mode, a flash command kept failing
};

// Whether a failure at `step` with `status` means the unit is stuck: it
// answers, but its DSP does not (or denies the flash) once programming mode
// is asked for. A flash job that gave the unit up in programming mode
// leaves it so, and only a power cycle brings it back.
[[nodiscard]] bool needsPowerCycle(FlashStep step, link::Status status);

class FlashLink {
public:
    // `transport` and `clock` outlive the link; `clock` times the 112 wait.
    FlashLink(link::UdpTransport& transport, platform::Clock& clock, FlashLinkSettings settings);
    ~FlashLink();
    FlashLink(const FlashLink&) = delete;
    FlashLink& operator=(const FlashLink&) = delete;

    // Opens the link to `address`, Identify (one reply), Reserve, then
    // ProgramMode enter (up to 10 attempts: 111 sets the retry flag, a
    // time-out is tried again, 112 waits or gives up as the settings say,
    // anything else gives up). Each failure counts one error. True when the
    // unit is in programming mode.
    bool open(link::Ipv4Address address);
    // ProgramMode leave (with the retry flag as it stands), then Release;
    // each failure counts one error. The link is closed afterwards.
    void close();

    // The flash commands, each tried up to 100 times. On the last failure
    // the link is closed and given up; a call on a given-up link sends
    // nothing and returns false. None of them counts an error: the job
    // counts one per failed or skipped phase (failPhase).
    bool erase(std::uint32_t address);
    bool write(std::span<const std::uint8_t> data, std::uint32_t address);
    // Fills `into` (1 to 256 bytes); a short piece counts as a failed read.
    bool read(std::span<std::uint8_t> into, std::uint32_t address);

    // A phase that failed or was skipped: one error, and the link is given up.
    void failPhase();
    // Closes the link without leaving programming mode; later phases are skipped.
    void giveUp();

    bool usable() const { return usable_; }
    int errors() const { return errors_; }
    void countError() { ++errors_; }
    bool retryFlag() const { return retry_; }
    // The last failure seen, for diagnostics.
    link::Status lastFailure() const { return lastFailure_; }
    // The step that failed first, and its status.
    FlashStep failedStep() const { return failedStep_; }
    link::Status stepFailure() const { return stepFailure_; }
    // Number of transactions sent (attempts included), for benchmarks and tests.
    std::uint64_t transactions() const { return transactions_; }
    const link::UnitLink& unitLink() const { return link_; }

private:
    bool enterProgramMode();
    template <class F>
    bool repeat(int attempts, F&& command);
    template <class F>
    bool claim(F&& command);
    // Notes the first step that failed, with the last failure seen.
    void failedAt(FlashStep step);

    link::UdpTransport& transport_;
    platform::Clock& clock_;
    FlashLinkSettings settings_;
    link::UnitLink link_;
    bool usable_ = false;
    bool retry_ = false;
    int errors_ = 0;
    link::Status lastFailure_ = link::Status::Ok;
    FlashStep failedStep_ = FlashStep::None;
    link::Status stepFailure_ = link::Status::Ok;
    std::uint64_t transactions_ = 0;
};

}  // namespace quadrel::maintenance
