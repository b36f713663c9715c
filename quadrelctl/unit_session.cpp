/*
 * Sets up one unit the way the application does. The constructor puts the address into a roster's
 * active list and applies that list, so controller 0 exists, then adopts the unit's links and
 * drains queued messages. pushPending() then runs sync rounds itself, since the context's sync
 * thread is off.
 */
#include "quadrelctl/unit_session.h"

#include "platform/micro_clock.h"
#include "units/link_messages.h"

namespace quadrel::ctl {

UnitSession::UnitSession(link::UdpTransport& transport, platform::Ipv4Address address,
                         ConsoleShell& shell)
    : shell_(shell),
      context_{transport,
               platform::MicroClock::process(),
               messages_,
               shell_,
               notices_,
               [](std::uint32_t, const std::string&) {},
               [] {},
               [this](int globalChannel) { return linking_.busOf(globalChannel); },
               units::kUnitLinkTimeout,
               units::kRenameRestartWait,
               /*runSyncThread=*/false},
      active_(context_, timers_, nullptr),
      linking_(active_, messages_) {
    units::UnitRecord record;
    record.address = address;
    (void)roster_.persistent().active.append(record);
    roster_.resetWorking();
    (void)active_.applyActiveList(roster_);
    (void)linking_.adoptUnitLinks();  // the links the unit holds
    handleMessages();
}

UnitSession::~UnitSession() = default;

void UnitSession::handleMessages() {
    while (auto m = messages_.take()) (void)units::handleLinkMessage(*m, linking_);
}

bool UnitSession::pushPending(int timeoutMs) {
    handleMessages();
    auto& clock = platform::MicroClock::process();
    // The timeout is converted to microseconds. Rounds stop at the deadline, with a 10 ms pause
    // after any round that leaves edits pending.
    const std::uint64_t end = clock.nowMicros() + static_cast<std::uint64_t>(timeoutMs) * 1000u;
    while (controller().dirty() && clock.nowMicros() < end) {
        controller().syncRound();
        if (controller().dirty()) clock.sleepMicros(10'000);
    }
    return !controller().dirty();
}

}  // namespace quadrel::ctl
