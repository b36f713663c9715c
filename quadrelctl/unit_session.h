// One unit driven the way the application drives it: a unit controller
// (claim, full read, version check, catalogue), its poll and its pushes, for
// the commands that watch a unit or edit it by name.
#pragma once

#include <memory>
#include <string>

#include "link/udp_transport.h"
#include "platform/ipv4.h"
#include "quadrelctl/console_shell.h"
#include "units/message_queue.h"
#include "units/unit_controller.h"
#include "units/version_check.h"

namespace quadrel::ctl {

class UnitSession {
public:
    UnitSession(link::UdpTransport& transport, platform::Ipv4Address address);
    ~UnitSession();

    units::UnitController& controller() { return *controller_; }
    // One poll, as the application's timer makes it: whether the unit answers
    // and is not reserved by another computer.
    [[nodiscard]] link::Status poll() { return controller_->pollUnit(); }
    // Pushes until nothing is left to send or `timeoutMs` passed; false when
    // edits are still waiting (the unit refused or did not answer).
    bool pushPending(int timeoutMs);
    // Messages the controller posted (plug-in events, link changes); a tool
    // has no one to give them to.
    void discardMessages();

private:
    units::MessageQueue messages_;
    ConsoleShell shell_;
    units::VersionNotices notices_;
    units::UnitRecord record_;
    units::ControllerContext context_;
    std::unique_ptr<units::UnitController> controller_;
};

}  // namespace quadrel::ctl
