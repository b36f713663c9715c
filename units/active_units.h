// ActiveUnits: the application's active table brought to life — a unit
// controller per active unit, made to match the roster's active list
// (applyActiveList, with the three "DEMO UNIT" placeholders when it is
// empty), the poll driver and its timer, and the LinkedUnits view of the
// table that channel linking works through. UI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "units/active_entry.h"
#include "units/linked_units.h"
#include "units/poll_driver.h"
#include "units/roster.h"
#include "units/unit_controller.h"

namespace quadrel::units {

inline constexpr int kPlaceholderUnits = 3;
inline constexpr const char* kPlaceholderName = "DEMO UNIT";

class ActiveUnits final : public LinkedUnits {
public:
    // `context`, `timers` and `queue` outlive this object. `redrawWindow`
    // runs after every poll tick.
    ActiveUnits(ControllerContext& context, UiTimers& timers, std::function<void()> redrawWindow);
    // Destroys every controller (each releases its unit).
    ~ActiveUnits() override;

    // Makes the table match the roster's active list. The same addresses in
    // the same order: every unit is marked connected and reconnected by its
    // worker without waiting, nothing is rebuilt (false). Otherwise every controller is destroyed and the
    // table rebuilt from the roster, or from three placeholders when the list
    // is empty, each new controller set up in order (true); the caller then
    // adopts the links the units hold (Linking::adoptUnitLinks). Either way
    // the poll timer runs when a unit is connected. The roster's lists are
    // compacted first: an empty slot is no unit.
    bool applyActiveList(Roster& roster);

    // Timer 116.
    void pollTick() {
        reapRetired();
        driver_.tick();
    }
    void stopPolling() { driver_.stopTimer(timers_); }
    void startPollingIfNeeded() { driver_.startTimerIfNeeded(timers_); }
    // Release and close every unit's link / claim every unit again. Every
    // unit's worker does it at once. The release returns when all are done
    // (a flash job starts only when every unit has let go); the claim
    // returns at once, its outcome shown by the poll ticks.
    void disconnectAll();
    void connectAll();
    // What the workers reported so far is applied now (as a poll tick does).
    void showReports();

    ActiveTable& table() { return table_; }
    const ActiveTable& table() const { return table_; }
    std::size_t count() const { return table_.count; }
    ActiveEntry& entry(std::size_t index) { return table_[index]; }
    UnitController* controller(std::size_t index);
    // The firmware version an Available unit reported when it was set up.
    std::optional<link::FirmwareVersion> firmwareVersion(std::size_t index);

    // LinkedUnits
    int unitCount() const override { return static_cast<int>(table_.count); }
    ParameterImage image(int unit) const override;
    void edit(int unit, const std::function<void(ParameterImage&)>& change) override;
    void redraw(int unit) override;
    void markUnedited(int unit) override;

private:
    bool sameUnits(const Roster& roster) const;
    void rebuild(const Roster& roster);
    // Nobody waits for the set-up (ControllerContext::setUpDone, workers).
    bool setUpInBackground() const { return context_.runWorker && context_.setUpDone != nullptr; }
    // Controllers a rebuild replaced while their workers release their
    // units; each is destroyed once its release is done.
    struct Retired {
        std::unique_ptr<UnitController> controller;
        std::shared_future<void> released;
    };
    void reapRetired();

    ControllerContext& context_;
    UiTimers& timers_;
    ActiveTable table_;
    PollDriver driver_;
    std::vector<Retired> retired_;
};

}  // namespace quadrel::units
