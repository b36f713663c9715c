// One unit driven the way the application drives it: an active table of one
// unit (its controller claims the unit, reads it, checks its firmware and
// reads its catalogue), its poll, its pushes and its channel linking, for the
// commands that watch a unit, edit it by name or load settings files into it.
#pragma once

#include <memory>
#include <string>

#include "link/udp_transport.h"
#include "platform/ipv4.h"
#include "quadrelctl/console_shell.h"
#include "units/active_units.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/roster.h"
#include "units/version_check.h"

namespace quadrel::ctl {

class UnitSession {
public:
    UnitSession(link::UdpTransport& transport, platform::Ipv4Address address, ConsoleShell& shell);
    ~UnitSession();

    units::UnitController& controller() { return *active_.controller(0); }
    units::ActiveUnits& active() { return active_; }
    units::Linking& linking() { return linking_; }
    // One poll, as the application's timer makes it: whether the unit answers
    // and is not reserved by another computer.
    [[nodiscard]] link::Status poll() { return controller().pollUnit(); }
    // Hands queued link messages to the linking logic (a tool has no plug-ins
    // for the rest), then pushes until nothing is left to send or `timeoutMs`
    // passed; false when edits are still waiting.
    bool pushPending(int timeoutMs);
    // Link messages go to the linking logic, the rest are dropped.
    void handleMessages();

private:
    ConsoleShell& shell_;
    units::MessageQueue messages_;
    units::VersionNotices notices_;
    units::ControllerContext context_;
    units::ManualTimers timers_;
    units::Roster roster_;
    units::ActiveUnits active_;
    units::Linking linking_;
};

}  // namespace quadrel::ctl
