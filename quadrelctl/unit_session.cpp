#include "quadrelctl/unit_session.h"

#include "platform/micro_clock.h"

namespace quadrel::ctl {

UnitSession::UnitSession(link::UdpTransport& transport, platform::Ipv4Address address)
    : context_{transport,
               platform::MicroClock::process(),
               messages_,
               shell_,
               notices_,
               [](std::uint32_t, const std::string&) {},
               [] {},
               [](int) { return 0; },
               units::kUnitLinkTimeout,
               units::kRenameRestartWait,
               /*runSyncThread=*/false} {
    record_.address = address;
    record_.status = units::unit_status::kAvailable;
    controller_ = units::UnitController::create(context_, record_, 0);
}

UnitSession::~UnitSession() { controller_.reset(); }

bool UnitSession::pushPending(int timeoutMs) {
    auto& clock = platform::MicroClock::process();
    const std::uint64_t end = clock.nowMicros() + static_cast<std::uint64_t>(timeoutMs) * 1000u;
    while (controller_->dirty() && clock.nowMicros() < end) {
        controller_->syncRound();
        if (controller_->dirty()) clock.sleepMicros(10'000);
    }
    return !controller_->dirty();
}

void UnitSession::discardMessages() {
    while (messages_.take()) {
    }
}

}  // namespace quadrel::ctl
