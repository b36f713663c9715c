// What the Update Emulations and Update Firmware dialogs show at each stage.
#include <gtest/gtest.h>

#include "maintenance/job_progress.h"

namespace quadrel::maintenance {
namespace {

TEST(JobProgressText, EachStageOfBothDialogs) {
    // Each case gives the expected unit line, overall line, whether start is enabled and the close
    // button's label.
    struct Case {
        JobKind kind;
        JobCounters c;
        const char* unit;
        const char* overall;
        bool startEnabled;
        const char* close;
    };
    // The counters are built stage by stage, each copied from the one before with a few fields
    // changed, so neighbouring cases differ only in those fields.
    JobCounters none;
    JobCounters noFile;
    noFile.units = 1;
    JobCounters ready = noFile;
    ready.fileLoaded = true;
    JobCounters running = ready;
    running.started = true;
    // Row 2 shows as "unit 3". With one unit and overallBase 0, the overall percent equals
    // unitPercent, giving 40 on both lines.
    running.unitRow = 2;
    running.unitPercent = 40;
    JobCounters runningErrors = running;
    runningErrors.errors = 3;
    JobCounters doneOk = running;
    doneOk.finished = true;
    doneOk.programmed = 1;
    doneOk.unitPercent = 0;
    // Finished with base 100 shows 100% on the overall line and "Programmed 1 units OK".
    doneOk.overallBase = 100;
    JobCounters twoFailedOne = doneOk;
    twoFailedOne.units = 2;
    twoFailedOne.failedUnits = 1;
    // Two units with base 50 show "done 1 units of 2... (50% done)".
    twoFailedOne.overallBase = 50;
    JobCounters autoStart;
    autoStart.units = 2;
    // autoStart keeps start disabled even though a firmware job with units would otherwise enable
    // it.
    autoStart.autoStart = true;
    // Stopped before anything changed (it used to read "Programmed 0 units
    // OK ... (100% done)"), and a firmware update stopped after one of two.
    JobCounters stoppedAtOnce = running;
    stoppedAtOnce.finished = true;
    stoppedAtOnce.stopped = true;
    stoppedAtOnce.unitPercent = 0;
    stoppedAtOnce.overallBase = 100;
    // Cancel or the close box while the unit's flash is being changed: its
    // phases run to their end, and the dialog says so while it waits.
    JobCounters stopping = runningErrors;
    stopping.stopAsked = true;
    // The unit line changes to "Stopping after this unit" only when unitCommitted is set as well
    // as stopAsked; stopAskedBeforeAChange still reads "Updating".
    stopping.unitCommitted = true;
    JobCounters stopAskedBeforeAChange = running;
    stopAskedBeforeAChange.stopAsked = true;
    JobCounters stoppedAfterOne = doneOk;
    stoppedAfterOne.units = 2;
    stoppedAfterOne.stopped = true;
    stoppedAfterOne.overallBase = 50;

    // With no units, Emulation ends its text with "!!" and Firmware with "!". Emulation needs
    // fileLoaded before start is enabled, while Firmware enables start without a file.
    const Case cases[] = {
        {JobKind::Emulation, none, "No Units Connected!!",
         "Overall Progress, doing unit 0 of 0... (0% done)", false, "Cancel"},
        {JobKind::Firmware, none, "No Units Connected!",
         "Overall Progress, doing unit 0 of 0... (0% done)", false, "Cancel"},
        {JobKind::Emulation, noFile, "Press \"Select Emulations\" to choose what to download",
         "Overall Progress, doing unit 0 of 1... (0% done)", false, "Cancel"},
        {JobKind::Emulation, ready, "Press \"UPDATE UNITS\" to perform update",
         "Overall Progress, doing unit 0 of 1... (0% done)", true, "Cancel"},
        {JobKind::Firmware, noFile, "Press \"UPDATE UNITS\" to perform update",
         "Overall Progress, doing unit 0 of 1... (0% done)", true, "Cancel"},
        {JobKind::Firmware, autoStart, "Press \"UPDATE UNITS\" to perform update",
         "Overall Progress, doing unit 0 of 2... (0% done)", false, "Cancel"},
        {JobKind::Emulation, running, "Updating unit 3... (40% done)",
         "Overall Progress, doing unit 1 of 1... (40% done)", false, "Cancel"},
        {JobKind::Emulation, runningErrors, "Updating unit 3... (40% done 3 failed)",
         "Overall Progress, doing unit 1 of 1... (40% done)", false, "Cancel"},
        {JobKind::Emulation, stopping, "Stopping after this unit... (40% done 3 failed)",
         "Overall Progress, doing unit 1 of 1... (40% done)", false, "Cancel"},
        {JobKind::Firmware, stopAskedBeforeAChange, "Updating unit 3... (40% done)",
         "Overall Progress, doing unit 1 of 1... (40% done)", false, "Cancel"},
        {JobKind::Emulation, doneOk, "Programmed 1 units OK",
         "Overall Progress, done 1 units of 1... (100% done)", false, "Close"},
        {JobKind::Firmware, twoFailedOne, "Failed 1 units, programmed 1 units",
         "Overall Progress, done 1 units of 2... (50% done)", false, "Close"},
        {JobKind::Emulation, stoppedAtOnce, "Stopped: programmed 0 of 1 units",
         "Overall Progress, stopped after 0 units of 1", false, "Close"},
        {JobKind::Firmware, stoppedAfterOne, "Stopped: programmed 1 of 2 units",
         "Overall Progress, stopped after 1 units of 2", false, "Close"},
    };
    for (const Case& c : cases) {
        const ProgressView v = progressView(c.kind, c.c);
        EXPECT_EQ(v.unitText, c.unit);
        EXPECT_EQ(v.overallText, c.overall) << c.unit;
        EXPECT_EQ(v.startEnabled, c.startEnabled) << c.unit;
        EXPECT_EQ(v.closeLabel, c.close) << c.unit;
        // The start label depends only on the kind.
        EXPECT_EQ(v.startLabel, c.kind == JobKind::Emulation ? "Update All Units" : "Update Units");
    }
}

TEST(JobProgressText, OverallBaseOfThreeUnits) {
    // The base is rounded up after unit i of n: 100/3 becomes 34, 200/3 becomes 67, and 300/3 is
    // 100.
    EXPECT_EQ(overallBaseAfter(0, 3), 34);
    EXPECT_EQ(overallBaseAfter(1, 3), 67);
    EXPECT_EQ(overallBaseAfter(2, 3), 100);
    EXPECT_EQ(overallBaseAfter(0, 2), 50);
    JobCounters c;
    c.units = 3;
    c.overallBase = 34;
    c.unitPercent = 90;
    // 34 plus 90 divided by 3 units: 34 + 30 = 64.
    EXPECT_EQ(overallPercent(c), 64);
}

TEST(JobProgressText, FillText) {
    // %d, %s and %i take the arguments in order, %% gives %, and %x is left as it stands without
    // using an argument.
    EXPECT_EQ(fillText("a %d b %s c %i %% %x", {7, std::string_view("x"), -2}), "a 7 b x c -2 % %x");
    // A placeholder with no argument left is kept as text.
    EXPECT_EQ(fillText("%d %d", {1}), "1 %d");
}

}  // namespace
}  // namespace quadrel::maintenance
