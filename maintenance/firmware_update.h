// The firmware update: the Update Firmware dialog's job. It writes one
// firmware image into every unit given, one after another, over a flash
// link per unit: erase the three firmware sectors, write the image in
// 256-byte pieces, read it back to verify, leave programming mode, release.
// A unit that fails is counted and the next one follows.
//
// Life: made when the dialog opens (the units are suspended: poll timer
// stopped, normal connections closed), destroyed with the dialog (the thread
// is stopped and joined, the units resumed). With auto-start the update
// begins as the dialog opens and "Update Units" stays disabled.
//
// Threads: every member runs on the UI thread except where said. The update
// runs on the job thread; its "Are you sure you want stop?" question waits
// in questions() until poll() or waitUntilEnded() shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "link/udp_transport.h"
#include "maintenance/dialog_job.h"
#include "maintenance/flash_link.h"
#include "maintenance/job_host.h"
#include "maintenance/job_progress.h"
#include "platform/clock.h"
#include "units/shell.h"

namespace quadrel::units {
class ActiveUnits;
}

namespace quadrel::maintenance {

inline constexpr std::size_t kFirmwareSectors = 3;
inline constexpr std::uint32_t kFirmwareSectorSize = 65536;

struct FirmwareSetup {
    link::UdpTransport& transport;
    platform::Clock& clock;  // the platform's MicroClock in the program
    units::Shell& shell;     // UI thread
    JobHost& host;
};

// How one unit's update went, for diagnostics and tests.
enum class UnitResult { NotTried, Programmed, Failed };

class FirmwareUpdate {
public:
    // The dialog opens: suspends the units and, with `autoStart`, starts the
    // update. `image` (the firmware, written from address 0) and the
    // addresses are copied; the addresses are the roster's active units in
    // roster order.
    FirmwareUpdate(const FirmwareSetup& setup, std::vector<link::Ipv4Address> units,
                   std::span<const std::uint8_t> image, bool autoStart);
    ~FirmwareUpdate();
    FirmwareUpdate(const FirmwareUpdate&) = delete;
    FirmwareUpdate& operator=(const FirmwareUpdate&) = delete;

    // "Update Units": starts the thread. False when it cannot start
    // ("Problem running update thread..." shown), has already run, or the
    // image is empty or longer than the three firmware sectors (said so,
    // nothing sent).
    bool start();
    // Cancel pressed: the thread asks "Are you sure you want stop?" before
    // its next unit. Then waitUntilEnded keeps that question answerable.
    // Until then the progress says it stops after the unit in hand.
    void requestCancel() {
        job_.requestCancel();
        progress_.update([](JobCounters& c) { c.stopAsked = true; });
    }
    void waitUntilEnded(const std::function<void()>& pumpEvents) {
        job_.waitUntilEnded(pumpEvents);
    }
    // The dialog's timer: shows a waiting question and, once, the closing
    // message. True when anything was shown.
    bool poll() { return job_.poll(); }

    // Any thread.
    bool running() const { return job_.running(); }
    ProgressView view() const { return progress_.view(); }
    JobCounters counters() const { return progress_.counters(); }
    JobQuestionBox& questions() { return job_.questions(); }
    // After the thread has ended (or any time from the job thread).
    const std::vector<UnitResult>& results() const { return results_; }

private:
    void run();                                   // job thread
    bool updateUnit(link::Ipv4Address address);  // job thread

    FirmwareSetup setup_;
    std::vector<link::Ipv4Address> units_;
    std::vector<std::uint8_t> image_;
    std::unique_ptr<UnitsSuspended> suspended_;
    JobProgress progress_{JobKind::Firmware};
    std::vector<UnitResult> results_;

    DialogJob job_{setup_.shell};  // last: its thread ends before the rest goes
};

// The addresses of the active table's real units (not the placeholders), in
// roster order: what the firmware update works on.
[[nodiscard]] std::vector<link::Ipv4Address> firmwareTargets(units::ActiveUnits& active);

}  // namespace quadrel::maintenance
