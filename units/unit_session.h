// UnitSession: the units of one front-end, built the one way every front-end
// builds them: the message queue the controllers post to, the firmware
// version notices, the context every controller shares, the active table
// with its poll driver, and channel linking. The application keeps one for
// its roster; a tool opens one on a single unit and polls and pushes by hand.
// UI thread only, except posting to messages(), which any thread may do.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/status.h"
#include "link/udp_transport.h"
#include "platform/clock.h"
#include "platform/ipv4.h"
#include "units/active_units.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/shell.h"
#include "units/unit_controller.h"
#include "units/version_check.h"

namespace quadrel::units {

// What a front-end brings to its units. The hooks it leaves empty do nothing.
struct SessionSetup {
    link::UdpTransport& transport;
    platform::Clock& clock;
    Shell& shell;
    // Runs the poll timer (timer 116). None: the session keeps a timer table
    // nobody runs, and the caller polls by hand.
    UiTimers* timers = nullptr;
    // After every poll tick (the window redraws).
    std::function<void()> afterPollTick = {};
    // Renames every roster entry with this identifier (name: up to 12 characters).
    std::function<void(std::uint32_t identifier, const std::string& name)> renameInRoster = {};
    // The "Update Quadrel firmware..." command.
    std::function<void()> startFirmwareUpdate = {};
    std::uint64_t renameWait = kRenameRestartWait;
    // False: no worker threads; nothing polls or pushes on its own, the
    // caller does (poll, pushPending).
    bool runWorker = true;
    // With worker threads: nothing waits for the units' set-up when the
    // active list changes; this runs on the UI thread as each one ends
    // (ControllerContext::setUpDone). None: the set-up is waited for.
    std::function<void(int unitIndex)> setUpDone = {};
};

class UnitSession {
public:
    explicit UnitSession(SessionSetup setup);
    // A tool's session: the unit at `address` set up as the application sets
    // up an active unit (claimed, read, firmware checked, catalogue read,
    // its unit-held links adopted), or the three placeholder units when there
    // is no address. Polled and pushed by hand; the process's clock. The
    // transport's network must be started first when there is an address.
    UnitSession(link::UdpTransport& transport, std::optional<platform::Ipv4Address> address,
                Shell& shell);
    // Destroys every controller (each releases its unit).
    ~UnitSession();
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    MessageQueue& messages() { return messages_; }
    ActiveUnits& active() { return active_; }
    const ActiveUnits& active() const { return active_; }
    Linking& linking() { return linking_; }
    // The firmware version notice a unit's set-up calls for (each kind at
    // most once per controller generation), asked through the shell.
    void noticeFirmwareVersion(std::uint32_t versionNumber) {
        units::noticeFirmwareVersion(versionNumber, notices_, context_.shell, context_.startFirmwareUpdate);
    }

    // ---- by hand, for the tools ----
    // The first active unit's controller (a tool's session always has one).
    UnitController& controller() { return *active_.controller(0); }
    // One poll, as the poll timer makes it: whether the unit answers, is
    // not reserved by another computer and its words could be read. Like the poll timer's, a good poll
    // of a unit whose Identify was lost at the start claims it (Available).
    Outcome poll();
    // Link messages go to the linking logic, the rest are dropped (a tool has
    // no window or plug-ins for them).
    void handleMessages();
    // Hands queued link messages to the linking logic, then pushes until
    // nothing is left to send or `timeoutMs` passed; false when edits are
    // still waiting, and at once when the unit is not claimed (a push would
    // drop the edits unsent).
    bool pushPending(int timeoutMs);

private:
    ManualTimers ownTimers_;
    MessageQueue messages_;
    VersionNotices notices_;
    ControllerContext context_;
    ActiveUnits active_;
    Linking linking_;
};

}  // namespace quadrel::units
