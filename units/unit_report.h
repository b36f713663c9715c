// UnitReport: what a unit's worker learnt, handed to the UI thread, which
// applies the reports of each unit in the order they were made (meters, clip
// and session-saver indicators, changed channels, renames, the unit's
// status). ReportQueue holds them between two UI turns; when the UI thread
// falls behind, consecutive poll reports are merged so that memory stays
// bounded and no event is lost: a clip or a session-saver event of any of
// them, a change on the unit, the newest levels and status.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/commands.h"
#include "protocol/status.h"
#include "units/outcome.h"
#include "units/unit_record.h"

namespace quadrel::units {

// The poll failure count the worker keeps (the "not responding" rule) and
// the run totals tools report.
struct PollCounts {
    int failures = 0;               // consecutive failures with lastFailure
    std::uint32_t lastFailure = 0;  // the code of the last failed poll, 0 none
    std::uint64_t polls = 0;
    std::uint64_t failedPolls = 0;
};

struct UnitReport {
    enum class Kind {
        Poll,        // one poll turn (or a turn that found the unit without a link)
        Connected,   // a connection was made or tried
        SetUp,       // the reads of the controller's set-up are done
        Renamed,     // the unit took a new name; its connection restarts now
        RenameDone,  // the restart after a rename is over
        Catalogue,   // a catalogue read lost at set-up was made again
    };
    Kind kind = Kind::Poll;
    // The status epoch the worker was in: a status the UI thread set after
    // this report was made is not overwritten by it.
    std::uint64_t epoch = 0;
    UnitStatus status = UnitStatus::NotSet;  // the unit's status after the event
    bool hasLink = false;

    // ---- Poll ----
    Outcome outcome;
    bool polled = false;       // a StatusPoll was answered and read
    PollCounts counts;
    std::uint32_t time = 0;    // low 32 bits of the clock at the poll
    link::PollResult poll;
    // When each channel's clip was last reported (merged reports keep the newest).
    std::array<std::uint32_t, 4> clipTime{};
    // Clock-lock indicator after this poll.
    bool clockLit = false;
    // The unit changed words of its own (or the push took some): the views
    // and the plug-ins follow.
    bool unitChanged = false;
    std::uint32_t changeMask = 0;

    // ---- Connected, Renamed ----
    std::optional<std::string> name;
    bool byUser = false;       // Renamed: the rename was made here, not on the unit

    // ---- SetUp ----
    std::optional<link::FirmwareVersion> firmware;
    std::vector<link::ModelEntry> catalogue;
};

// Folds `newer` into `older`, both poll reports of the same unit.
void mergePollReports(UnitReport& older, const UnitReport& newer);

// A unit's reports between the worker and the UI thread.
class ReportQueue {
public:
    // Beyond this many waiting reports, a poll report is merged into the
    // poll report before it.
    static constexpr std::size_t kMergeFrom = 16;

    // Worker thread. True when the queue was empty (the UI may want waking).
    bool push(UnitReport report);
    // UI thread: every waiting report, oldest first.
    std::vector<UnitReport> takeAll();
    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::deque<UnitReport> reports_;
};

}  // namespace quadrel::units
