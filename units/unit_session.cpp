#include "units/unit_session.h"

#include <utility>

#include "platform/micro_clock.h"
#include "units/link_messages.h"
#include "units/roster.h"

namespace quadrel::units {

UnitSession::UnitSession(SessionSetup setup)
    : context_{.transport = setup.transport,
               .clock = setup.clock,
               .messages = messages_,
               .shell = setup.shell,
               .notices = notices_,
               .renameInRoster = std::move(setup.renameInRoster),
               .startFirmwareUpdate = std::move(setup.startFirmwareUpdate),
               .busOf = [this](int globalChannel) { return linking_.busOf(globalChannel); },
               .linkTimeout = kUnitLinkTimeout,
               .renameWait = setup.renameWait,
               .runWorker = setup.runWorker,
               .setUpDone = std::move(setup.setUpDone)},
      active_(context_, setup.timers ? *setup.timers : ownTimers_, std::move(setup.afterPollTick)),
      linking_(active_, messages_) {}

UnitSession::UnitSession(link::UdpTransport& transport,
                         std::optional<platform::Ipv4Address> address, Shell& shell)
    : UnitSession(SessionSetup{.transport = transport,
                               .clock = platform::MicroClock::process(),
                               .shell = shell,
                               .runWorker = false}) {
    Roster roster;
    if (address) {
        UnitRecord record;
        record.address = *address;
        (void)roster.persistent().active.append(record);
        roster.resetWorking();
    }
    (void)active_.applyActiveList(roster);
    (void)linking_.adoptUnitLinks();  // the links the unit holds
    handleMessages();
}

UnitSession::~UnitSession() = default;

void UnitSession::handleMessages() {
    while (auto m = messages_.take()) (void)handleLinkMessage(*m, linking_);
}

Outcome UnitSession::poll() {
    UnitController& c = controller();
    Outcome s = c.pollUnit();
    // A tool works on the unit's words: a unit whose words cannot be read
    // is a failure here, not a unit with the default image (an edit checked
    // against that image would report done for nothing sent).
    if (s.ok() && !c.wordsRead()) s = c.fullRead();
    if (s.ok() && c.status() == UnitStatus::NoIdentify)
        active_.entry(0).setStatus(UnitStatus::Available);
    return s;
}

bool UnitSession::pushPending(int timeoutMs) {
    handleMessages();
    // A push to a unit that is not claimed sends nothing and forgets the
    // edits; report them as not taken instead.
    if (controller().status() != UnitStatus::Available) return false;
    platform::Clock& clock = context_.clock;
    const std::uint64_t end = clock.nowMicros() + static_cast<std::uint64_t>(timeoutMs) * 1000u;
    while (controller().dirty() && clock.nowMicros() < end) {
        // The push waits for the unit's change report after a write whose
        // reply was lost, and for a good poll after one the unit did not
        // answer; nothing else polls here.
        if (controller().awaitingPoll() || controller().error()) (void)poll();
        controller().syncRound();
        if (controller().dirty()) clock.sleepMicros(10'000);
    }
    return !controller().dirty();
}

}  // namespace quadrel::units
