#include "units/active_units.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <vector>

#include "units/channel_events.h"

namespace quadrel::units {

ActiveUnits::ActiveUnits(ControllerContext& context, UiTimers& timers,
                         std::function<void()> redrawWindow)
    : context_(context), timers_(timers), driver_(table_, std::move(redrawWindow)) {}

ActiveUnits::~ActiveUnits() {
    disconnectAll();
    table_.clear();
    retired_.clear();
}

void ActiveUnits::reapRetired() {
    std::erase_if(retired_, [](const Retired& r) {
        return r.released.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

namespace {

void waitAll(std::vector<std::future<void>>& futures) {
    for (std::future<void>& f : futures) f.wait();
    futures.clear();
}

}  // namespace

bool ActiveUnits::sameUnits(const Roster& roster) const {
    const auto stored = roster.persistent().active.entries();
    if (stored.empty() || stored.size() != table_.count) return false;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].address != table_.entries[i].record.address) return false;
    return true;
}

bool ActiveUnits::applyActiveList(Roster& roster) {
    roster.compactLists();
    if (sameUnits(roster)) {
        // Every unit at once, and nothing waits for them: a unit that does
        // not answer (or loses its requests) would hold the window for its
        // time-outs. Each unit still hears its release before its new claim;
        // what they find shows with the poll ticks, and an edit made
        // meanwhile (the links applied again, say) is kept by the claim's read.
        for (ActiveEntry& e : table_.active()) {
            // Marked connected first, so that the new claim is made at all;
            // a unit that is still reserved elsewhere shows it at the next poll.
            e.setStatus(UnitStatus::Available);
            e.clearFailures();
            if (e.controller) (void)e.controller->reconnectLater();
        }
        showReports();
        startPollingIfNeeded();
        return false;
    }
    rebuild(roster);
    startPollingIfNeeded();
    return true;
}

void ActiveUnits::rebuild(const Roster& roster) {
    // Each old controller's release, by its unit's address.
    std::vector<std::pair<link::Ipv4Address, std::shared_future<void>>> released;
    if (setUpInBackground()) {
        // Nobody waits for the old controllers either: each worker releases
        // its unit after the request in hand (a lossy unit's may wait out a
        // time-out), and a unit's new set-up begins once its own release is
        // done (the others' do not hold it).
        reapRetired();
        for (ActiveEntry& e : table_.active())
            if (e.controller) e.controller->setPolling(false);
        for (ActiveEntry& e : table_.active()) {
            if (!e.controller) continue;
            released.emplace_back(e.record.address, e.controller->disconnectLater().share());
            retired_.push_back(Retired{std::move(e.controller), released.back().second});
        }
    } else {
        // Released all at once, so that no unit waits for another's answer.
        disconnectAll();
    }
    table_.clear();
    context_.notices.controllersCreated();
    const auto stored = roster.persistent().active.entries();
    if (stored.empty()) {
        for (int i = 0; i < kPlaceholderUnits; ++i) {
            UnitRecord placeholder;
            placeholder.setName(kPlaceholderName);
            placeholder.status = UnitStatus::Placeholder;
            table_.entries[table_.count++].record = placeholder;
        }
    } else {
        for (const UnitRecord& r : stored) {
            if (table_.count == kMaxActiveUnits) break;
            ActiveEntry& e = table_.entries[table_.count++];
            e.record = r;
            e.record.status = UnitStatus::Available;
        }
    }
    // The units are set up side by side, each by its own worker. With
    // workers and someone to take each outcome as it comes (setUpDone),
    // nothing waits: a unit that answers slowly or not at all would hold
    // the window for its time-outs. Otherwise the outcomes (and firmware
    // notices) are taken here, in roster order.
    for (std::size_t i = 0; i < table_.count; ++i) {
        ActiveEntry& e = table_.entries[i];
        std::vector<std::shared_future<void>> after;
        for (const auto& [address, release] : released)
            if (address == e.record.address) after.push_back(release);
        e.controller = UnitController::start(context_, e.record, static_cast<int>(i), std::move(after));
    }
    if (setUpInBackground()) return;
    for (ActiveEntry& e : table_.active()) e.controller->finishSetUp();
}

void ActiveUnits::showReports() {
    reapRetired();
    for (ActiveEntry& e : table_.active())
        if (e.controller) e.controller->applyReports();
}

void ActiveUnits::disconnectAll() {
    std::vector<std::future<void>> done;
    // No polls while the units are released: a poll without a link marks
    // its unit not responding, and a unit marked so is not claimed again.
    for (ActiveEntry& e : table_.active())
        if (e.controller) e.controller->setPolling(false);
    for (ActiveEntry& e : table_.active())
        if (e.controller) done.push_back(e.controller->disconnectLater());
    // A worker waiting out a silent unit's time-out finishes that request
    // first; the window stays painted meanwhile.
    context_.shell.waitPainting([&] { waitAll(done); });
    showReports();
}

// Nothing waits for the claims (see applyActiveList); the polls start again
// behind them (each worker claims before it polls).
void ActiveUnits::connectAll() {
    for (ActiveEntry& e : table_.active())
        if (e.controller) (void)e.controller->connectLater();
    showReports();
    startPollingIfNeeded();
}

UnitController* ActiveUnits::controller(std::size_t index) {
    return index < table_.count ? table_.entries[index].controller.get() : nullptr;
}

std::optional<link::FirmwareVersion> ActiveUnits::firmwareVersion(std::size_t index) {
    UnitController* c = controller(index);
    if (!c) return std::nullopt;
    return c->firmwareVersion();
}

ParameterImage ActiveUnits::image(int unit) const {
    const std::size_t i = static_cast<std::size_t>(unit);
    if (unit < 0 || i >= table_.count || !table_.entries[i].controller) return ParameterImage{};
    return table_.entries[i].controller->current();
}

void ActiveUnits::edit(int unit, const std::function<void(ParameterImage&)>& change) {
    UnitController* c = controller(static_cast<std::size_t>(unit));
    if (!c) return;
    (void)c->edit([&](ParameterImage& image) {
        change(image);
        return true;
    });
}

// Linking changed the unit's image: its views follow, and so do plug-ins
// (the bridge passes on only what differs from what it last sent).
void ActiveUnits::redraw(int unit) {
    UnitController* c = controller(static_cast<std::size_t>(unit));
    if (c == nullptr) return;
    c->redrawViews();
    for (int ch = 0; ch < kChannels; ++ch)
        postChannelState(context_.messages, c->globalChannel(ch), false);
}

void ActiveUnits::markUnedited(int unit) {
    if (UnitController* c = controller(static_cast<std::size_t>(unit))) c->markSaved();
}

}  // namespace quadrel::units
