/*
 * Turns a job's counters into what its progress dialog shows: the two bar percentages, the unit
 * and overall lines, and the start and close buttons. progressView works from one snapshot of the
 * counters and passes it to unitText, overallText and overallPercent. fillText fills each pattern
 * from job_texts.h, taking the arguments in order as it meets %d, %i or %s. overallBaseAfter gives
 * the base to store once a unit ends, and overallPercent adds the running unit's share on top of
 * that base.
 */
#include "maintenance/job_progress.h"

#include "maintenance/job_texts.h"

namespace quadrel::maintenance {

int overallPercent(const JobCounters& c) {
    if (c.units <= 0) return 0;
    // Integer division: with 3 units, a base of 34 and the unit at 50%, the result is 50/3 + 34 =
    // 16 + 34 = 50.
    return c.unitPercent / c.units + c.overallBase;
}

int overallBaseAfter(int programmedBefore, int units) {
    if (units <= 0) return 0;
    // Equals (programmedBefore + 1) × 100 / units rounded up, the share that includes the unit
    // just ended: with 3 units, 0 before gives 102/3 = 34 and 1 before gives 202/3 = 67.
    return (programmedBefore * 100 + units + 99) / units;
}

std::string fillText(std::string_view pattern,
                     std::initializer_list<std::variant<int, std::string_view>> args) {
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char ch = pattern[i];
        // A lone '%' at the very end of the pattern is copied as it is instead of reading past the
        // end.
        if (ch != '%' || i + 1 == pattern.size()) {
            out += ch;
            continue;
        }
        // Steps onto the conversion character, so the loop's ++i then moves past it.
        const char conversion = pattern[++i];
        if (conversion == '%') {
            out += '%';
        } else if ((conversion == 'd' || conversion == 'i' || conversion == 's') && next != args.end()) {
            // Either kind of argument fills any of the three conversions: an int goes through
            // to_string, and a string_view is appended as it is.
            if (const int* n = std::get_if<int>(&*next))
                out += std::to_string(*n);
            else
                out += std::get<std::string_view>(*next);
            ++next;
        } else {
            // An unknown conversion such as %x is kept literally and uses up no argument.
            out += '%';
            out += conversion;
        }
    }
    return out;
}

std::string unitText(JobKind kind, const JobCounters& c) {
    // With no units, one of the two no-units texts is returned whatever the other flags say.
    if (c.units <= 0)
        return kind == JobKind::Emulation ? texts::kNoUnitsEmulation : texts::kNoUnitsFirmware;
    if (c.finished) {
        // Failures are checked before the stop, so a stopped job that had failures reports its
        // failure count.
        if (c.failedUnits > 0)
            return fillText(texts::kFinishedFailed, {c.failedUnits, c.programmed});
        // A stop is no success: "Programmed 0 units OK" read as one.
        if (c.stopped) return fillText(texts::kFinishedStopped, {c.programmed, c.units});
        return fillText(texts::kFinishedOk, {c.programmed});
    }
    // Before the start, an emulation job without a file asks for one; otherwise the user is told
    // to press the update button.
    if (!c.started) {
        if (kind == JobKind::Emulation && !c.fileLoaded) return texts::kChooseFile;
        return texts::kPressUpdate;
    }
    // For the running suffix, emulation jobs count errors and firmware jobs count failed units.
    const int failed = kind == JobKind::Emulation ? c.errors : c.failedUnits;
    const std::string suffix = failed > 0 ? fillText(texts::kFailedSuffix, {failed}) : "";
    // A stop asked for while the unit's flash is being changed waits for
    // its phases to end: the dialog says so while it waits.
    if (c.stopAsked && c.unitCommitted) return fillText(texts::kStoppingAfterUnit, {c.unitPercent, suffix});
    // The roster row is shown one-based; with no failures the suffix is empty, so %s adds nothing.
    return fillText(texts::kUpdatingUnit, {c.unitRow + 1, c.unitPercent, suffix});
}

std::string overallText(const JobCounters& c) {
    // The stopped case is tested first because a stopped job also has finished set.
    if (c.finished && c.stopped) return fillText(texts::kOverallStopped, {c.programmed, c.units});
    if (c.finished)
        return fillText(texts::kOverallDone, {c.programmed, c.units, overallPercent(c)});
    // While running, the count includes the unit in hand: with 2 programmed and the job started,
    // it reads "unit 3 of" the total.
    return fillText(texts::kOverallRunning,
                    {c.programmed + (c.started ? 1 : 0), c.units, overallPercent(c)});
}

ProgressView progressView(JobKind kind, const JobCounters& c) {
    ProgressView v;
    v.unitText = unitText(kind, c);
    v.overallText = overallText(c);
    v.unitPercent = c.unitPercent;
    v.overallPercent = overallPercent(c);
    // The emulation start button waits for a file; the firmware one stays disabled when the update
    // starts by itself.
    const bool ready = kind == JobKind::Emulation ? c.fileLoaded : !c.autoStart;
    v.startEnabled = c.units > 0 && ready && !c.started;
    v.startLabel = kind == JobKind::Emulation ? texts::kUpdateAllUnits : texts::kUpdateUnits;
    // The button reads Cancel until finished is set, then Close.
    v.closeLabel = c.finished ? texts::kClose : texts::kCancel;
    return v;
}

}  // namespace quadrel::maintenance
