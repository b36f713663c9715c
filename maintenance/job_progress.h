// The progress of a flash job as its dialog shows it: the counters the job
// thread keeps, and the texts, bar values and button states made from them.
// The Update Emulations dialog and the Update Firmware dialog differ only in
// a few texts and in what enables their start button.
//
// Threads: the job thread (or the UI thread for the short jobs) updates the
// counters; the UI thread reads them to draw. JobProgress holds them under a
// short mutex, so either side may call any member at any time.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace quadrel::maintenance {

enum class JobKind { Emulation, Firmware };

struct JobCounters {
    int units = 0;          // units in the job (an emulation job: 1, or 0 for none)
    int unitRow = 0;        // the unit being worked on: its row in the roster
    int unitPercent = 0;    // 0-100
    int overallBase = 0;    // 0-100: what the units already done account for
    int programmed = 0;     // units done without a failure
    int failedUnits = 0;    // units that failed
    int errors = 0;         // failures counted so far (shown while running)
    bool fileLoaded = false;  // emulation jobs: a usable file is chosen
    bool autoStart = false;   // firmware: the update starts as the dialog opens
    bool started = false;
    bool finished = false;
    bool stopped = false;   // ended by a stop before every unit was done
    // Cancel was pressed or the dialog closed: the job stops (or asks) at
    // its next point where a unit's flash is left whole.
    bool stopAsked = false;
    // The unit in hand runs its phases to their end whatever is asked: its
    // flash is being changed (an emulation job past its first erase or
    // write; a firmware update from the unit's start).
    bool unitCommitted = false;
};

// What a dialog shows; every member ready to display.
struct ProgressView {
    std::string unitText;
    std::string overallText;
    int unitPercent = 0;     // the unit bar, 0-100
    int overallPercent = 0;  // the overall bar, 0-100
    bool startEnabled = false;  // "Update All Units" / "Update Units"
    std::string startLabel;     // "Update All Units" / "Update Units"
    std::string closeLabel;     // "Cancel" while the job may run, "Close" when it ended
};

// Unit percent / units + base; 0 without units.
[[nodiscard]] int overallPercent(const JobCounters& c);
// The base once a unit is done: (units done before it × 100 + units + 99) / units.
[[nodiscard]] int overallBaseAfter(int programmedBefore, int units);

[[nodiscard]] std::string unitText(JobKind kind, const JobCounters& c);
[[nodiscard]] std::string overallText(const JobCounters& c);
[[nodiscard]] ProgressView progressView(JobKind kind, const JobCounters& c);

// Fills %d, %i and %s in `pattern` from `args` in order; "%%" is a percent sign.
[[nodiscard]] std::string fillText(std::string_view pattern,
                                   std::initializer_list<std::variant<int, std::string_view>> args);

class JobProgress {
public:
    explicit JobProgress(JobKind kind) : kind_(kind) {}

    // Any thread: a copy of the counters.
    [[nodiscard]] JobCounters counters() const {
        std::lock_guard g(mutex_);
        return counters_;
    }
    // Any thread: applies `f(JobCounters&)` under the lock.
    template <class F>
    void update(F&& f) {
        std::lock_guard g(mutex_);
        f(counters_);
    }
    // Any thread.
    [[nodiscard]] ProgressView view() const { return progressView(kind_, counters()); }
    JobKind kind() const { return kind_; }

private:
    const JobKind kind_;
    mutable std::mutex mutex_;
    JobCounters counters_;
};

}  // namespace quadrel::maintenance
