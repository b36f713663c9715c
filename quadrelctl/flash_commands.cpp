/*
 * Implements the `emulations` and `firmware` commands, which reach units' flash over UDP. Each
 * entry point checks its arguments and then installs InterruptAsCancel for the rest of the
 * command, so SIGINT and SIGTERM only bump a counter. It then hands the work to a FlashTool, which
 * owns the progress line, a terminal shell that answers the jobs' questions, a host with nothing
 * to suspend, and the job setup built from them. Threaded jobs are polled every 50 ms on this
 * thread, which draws progress and turns an interrupt into one cancel request; the backup runs on
 * a worker thread started here. The results are 0, 1, 130 for an interrupt, or kFlashWrongUsage.
 */
#include "quadrelctl/flash_commands.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "link/commands.h"
#include "link/discovery.h"
#include "link/unit_link.h"
#include "maintenance/emulation_block.h"
#include "maintenance/emulation_directory.h"
#include "maintenance/emulation_file_reader.h"
#include "maintenance/emulation_file_writer.h"
#include "maintenance/emulation_jobs.h"
#include "maintenance/firmware_image.h"
#include "maintenance/firmware_update.h"
#include "maintenance/flash_link.h"
#include "maintenance/job_host.h"
#include "platform/micro_clock.h"

namespace quadrel::ctl {

namespace {

using link::Ipv4Address;
using link::Status;
namespace mt = quadrel::maintenance;

// The exit code the shared exit note gives for a flash command stopped by Ctrl-C.
constexpr int kInterrupted = 130;

// ---- Ctrl-C ----

volatile std::sig_atomic_t interruptCount = 0;

// The handler only updates the counter; commands read it through interrupted() and choose where to
// stop.
extern "C" void onInterrupt(int) { interruptCount = interruptCount + 1; }

// Ctrl-C only sets a flag while a flash command runs: the command decides
// where to stop, so that no link is left open.
class InterruptAsCancel {
public:
    // The prior handlers are saved so the destructor can put them back. SIGTERM is routed the same
    // way as SIGINT, so termination also becomes a cancel.
    InterruptAsCancel() {
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &previous_);
        ::sigaction(SIGTERM, &action, &previousTerm_);
    }
    // Restores whatever handling was in place before, once the command's scope ends.
    ~InterruptAsCancel() {
        ::sigaction(SIGINT, &previous_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;
    // The counter lives in this file's unnamed namespace and is only ever incremented, so once
    // set, it stays set for the rest of the process.
    static bool interrupted() { return interruptCount > 0; }

private:
    struct sigaction previous_ {};
    struct sigaction previousTerm_ {};
};

// ---- the terminal as the jobs' shell ----

// Progress: a bar redrawn in place on a terminal, else a line at each tenth.
// Either thread of a job may print: the line is drawn under a lock.
class ProgressLine {
public:
    // Decides once, at construction, between the redrawn bar and printed lines.
    ProgressLine() : terminal_(::isatty(STDOUT_FILENO) == 1) {}

    void show(const mt::ProgressView& v) {
        std::lock_guard g(mutex_);
        if (terminal_) {
            constexpr int kWidth = 30;
            // Integer scaling to 30 cells: 45% gives 13 '#' and 17 '.'. The '\r' returns to the
            // line start, and %-60s pads the text so a shorter text covers a longer one.
            const int filled = v.overallPercent * kWidth / 100;
            std::printf("\r[%s%s] %3d%%  %-60s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                        std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), v.overallPercent,
                        v.unitText.c_str());
            open_ = true;
        } else {
            // The key is the unit text up to '(' plus the tens digit of the unit percent. A line
            // is printed only when the key changes, so there is at most one line per tenth per
            // text. For example, "writing (37%)" at 37 gives "writing 3".
            const std::string line = v.unitText.substr(0, v.unitText.find('(')) +
                                     std::to_string(v.unitPercent / 10);
            if (line == last_) return;
            last_ = line;
            std::printf("%s\n", v.unitText.c_str());
        }
        std::fflush(stdout);
    }
    // Ends the bar's line before anything else is printed.
    void end() {
        std::lock_guard g(mutex_);
        // open_ is set only in terminal mode, so line-per-update output gets no extra newline.
        if (!open_) return;
        std::printf("\n");
        std::fflush(stdout);
        open_ = false;
    }

private:
    // Guards show and end, which the job's threads and the polling loop may call concurrently.
    std::mutex mutex_;
    bool terminal_;
    bool open_ = false;
    std::string last_;
};

// The user's part: messages printed with their caption, the jobs' own
// questions answered OK (the command asked for the job), the stop question
// (asked only after Ctrl-C) answered Yes. Nothing is chosen in a dialog:
// files are named on the command line.
class TerminalShell final : public units::Shell {
public:
    explicit TerminalShell(ProgressLine& line) : line_(line) {}

    units::Answer ask(const units::MessageBox& box) override {
        // Closes the bar first so the message starts on its own line. Errors and warnings go to
        // stderr, everything else to stdout.
        line_.end();
        const bool bad = box.icon == units::Icon::Error || box.icon == units::Icon::Warning;
        std::fprintf(bad ? stderr : stdout, "%s: %s\n", box.caption.c_str(), box.text.c_str());
        std::fflush(stdout);
        // The answer depends only on the buttons, never on the text.
        switch (box.buttons) {
        case units::Buttons::YesNo:
        case units::Buttons::YesNoCancel: return units::Answer::Yes;
        case units::Buttons::CancelTryContinue: return units::Answer::Cancel;
        default: return units::Answer::Ok;
        }
    }
    void showWaitWindow(const std::string&) override {}
    void hideWaitWindow() override {}
    void setWaitCursor(bool) override {}
    int popupMenu(const std::vector<units::MenuItem>&) override { return 0; }
    units::FileChoice chooseFile(const units::FileDialog&) override { return {}; }

private:
    ProgressLine& line_;
};

// A tool has no normal connections to put aside.
class NoUnitsHost final : public mt::JobHost {
public:
    void suspendUnits() override {}
    void resumeUnits() override {}
};

// Runs a threaded job to its end: its progress drawn, its questions
// answered, Ctrl-C passed on as Cancel. The exit status.
template <class Job>
int runThreaded(Job& job, ProgressLine& line) {
    // cancelled makes Ctrl-C send requestCancel at most once. The loop still polls until the job
    // stops by itself.
    bool cancelled = false;
    while (job.running()) {
        if (InterruptAsCancel::interrupted() && !cancelled) {
            cancelled = true;
            line.end();
            std::fprintf(stderr, "quadrelctl: interrupted: stopping at the next safe point\n");
            job.requestCancel();
        }
        (void)job.poll();
        line.show(job.view());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the job ends, one more show draws its final state before the line is closed, and a
    // last poll picks up anything the job left.
    job.waitUntilEnded({});
    line.show(job.view());
    line.end();
    (void)job.poll();
    const mt::JobCounters c = job.counters();
    // Failures or errors give 1 even after a cancel. A clean cancelled run gives 130, and an
    // interrupt arriving after the loop ended is not counted.
    if (c.failedUnits > 0 || c.errors > 0) return 1;
    return cancelled ? kInterrupted : 0;
}

// Returns 1 so that callers can return its result directly.
int failure(const std::string& what, Status s) {
    std::fprintf(stderr, "quadrelctl: %s: %s (status %u)\n", what.c_str(),
                 std::string(link::statusText(s)).c_str(), link::code(s));
    return 1;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    // The string must be strictly longer than the tail, so ".vrb" alone fails. The match is
    // case-sensitive, so "X.VRB" fails too.
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

class FlashTool {
public:
    // Members are built in declaration order: line_ before shell_, and shell_ and host_ before
    // setup_. Reordering the fields would hand setup_ unconstructed objects.
    explicit FlashTool(link::UdpTransport& transport)
        : transport_(transport), shell_(line_),
          setup_{transport_, platform::MicroClock::process(), shell_, host_, units::Owner::None} {}

    // The unit as the jobs want it: its catalogue read over a link of its own.
    std::optional<mt::EmulationUnit> unit(Ipv4Address address) {
        // Opens a link of its own for each call. An open or catalogue-read failure is printed to
        // stderr and gives nullopt, which callers turn into exit 1.
        link::UnitLink l;
        if (Status s = l.open(transport_, address); s != Status::Ok) {
            (void)failure("open", s);
            return std::nullopt;
        }
        mt::EmulationUnit u{0, address, {}};
        if (Status s = link::readCatalogue(l, u.catalogue); s != Status::Ok) {
            (void)failure("read models", s);
            return std::nullopt;
        }
        return u;
    }

    int list(Ipv4Address address) {
        mt::FlashLink flash(transport_, platform::MicroClock::process(), mt::FlashLinkSettings{});
        mt::DirectoryImage dir{};
        std::vector<std::array<std::uint8_t, 28>> headers(mt::kDataSlots);
        // Each read runs only while ok is true, so the first failure stops all further reads. The
        // directory is read in kFlashPiece chunks, then one header for each recorded slot.
        bool ok = flash.open(address);
        for (std::size_t at = 0; ok && at < mt::kDirectorySize; at += mt::kFlashPiece)
            ok = flash.read(std::span(dir).subspan(at, mt::kFlashPiece),
                            mt::kDirectoryAddress + static_cast<std::uint32_t>(at));
        for (std::size_t k = 0; ok && k < mt::kDataSlots; ++k)
            if (recorded(dir, k)) ok = flash.read(headers[k], mt::slotAddress(k));
        // The link is closed only while it is still usable. Errors the link counted also refuse
        // the listing, even when every read returned true.
        if (flash.usable()) flash.close();
        if (!ok || flash.errors() > 0) {
            std::fprintf(stderr, "quadrelctl: list: %s\n", unreadable(flash, address).c_str());
            return 1;
        }
        std::printf("%4s  %-12s %6s  %-30s %s\n", "SLOT", "NAME", "RATE", "PLAYED AT (kHz)", "STATE");
        static constexpr std::array<const char*, mt::kRateTables> kRates = {"44.1", "48",    "88.2",
                                                                            "96",   "176.4", "192"};
        int shown = 0;
        for (std::size_t k = 0; k < mt::kDataSlots; ++k) {
            if (!recorded(dir, k)) continue;
            const mt::EmulationListEntry e = mt::emulationListEntry(headers[k]);
            std::string played;
            bool deleted = false;
            // Directory bits are cleared to mark a state. A cleared deleted bit marks the slot
            // deleted, and a cleared played bit adds the rate of table r, so kRates must stay in
            // table order.
            for (std::size_t r = 0; r < mt::kRateTables; ++r) {
                const std::uint32_t w = mt::directoryWord(dir, r, k);
                if (w == mt::kNothingRecorded) continue;
                if ((w & mt::kDeletedBit) == 0) deleted = true;
                if ((w & mt::kPlayedBit) == 0) played += std::string(played.empty() ? "" : " ") + kRates[r];
            }
            std::printf("%4zu  %-12s %6u  %-30s %s\n", k, e.name.c_str(), e.sampleRate,
                        played.empty() ? "-" : played.c_str(), deleted ? "deleted" : "");
            ++shown;
        }
        if (shown == 0) std::printf("(no emulations)\n");
        return 0;
    }

    int backup(Ipv4Address address, const std::string& path) {
        auto u = unit(address);
        if (!u) return 1;
        bool written = false;
        mt::JobProgress progress(mt::JobKind::Emulation);
        // The backup runs beside this thread, which draws its progress.
        std::atomic<bool> done{false};
        mt::JobOutcome o = mt::JobOutcome::Failed;
        std::thread worker([&] {
            o = mt::backupAllEmulations(
                setup_, *u,
                [&](std::span<const std::uint8_t> blocks) {
                    // A Ctrl-C noticed before the blocks arrive returns false without writing the
                    // file; while the backup runs, this callback is the only place an interrupt is
                    // seen.
                    if (InterruptAsCancel::interrupted()) return false;
                    written = mt::writeEmulationBackup(path, blocks);
                    if (!written) std::fprintf(stderr, "quadrelctl: backup: cannot write %s\n", path.c_str());
                    return written;
                },
                &progress);
            done.store(true);
        });
        while (!done.load()) {
            const mt::JobCounters c = progress.counters();
            if (c.started && !c.finished) line_.show(progress.view());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        worker.join();
        line_.end();
        // Success needs both a Done outcome and a written file. Otherwise an interrupt gives 130
        // and anything else gives 1.
        if (o == mt::JobOutcome::Done && written) {
            std::printf("saved %s\n", path.c_str());
            return 0;
        }
        return InterruptAsCancel::interrupted() ? kInterrupted : 1;
    }

    int restoreOrLoad(Ipv4Address address, const std::string& path, bool restore) {
        auto u = unit(address);
        if (!u) return 1;
        const mt::EmulationFileKind kind = restore ? mt::EmulationFileKind::Backup : mt::EmulationFileKind::Single;
        // The file is read and checked before any job is built, and a refusal prints the reader's
        // message.
        mt::EmulationReadResult file = mt::readEmulationFile(path, kind);
        if (!file.loaded()) {
            std::fprintf(stderr, "quadrelctl: %s: %s\n", path.c_str(),
                         std::string(mt::emulationReadMessage(file.error)).c_str());
            return 1;
        }
        auto job = restore ? mt::EmulationUpdate::restoreAll(setup_, std::move(*u))
                           : mt::EmulationUpdate::loadSingle(setup_, std::move(*u));
        // When no job is built, the exit code is 130 if an interrupt was seen, else 1.
        if (!job) return InterruptAsCancel::interrupted() ? kInterrupted : 1;
        // The file is moved into the job; a refused file or a failed start gives 1 without
        // polling.
        if (!job->useFile(std::move(file)) || !job->start()) return 1;
        return runThreaded(*job, line_);
    }

    int remove(Ipv4Address address, const std::string& name) {
        auto u = unit(address);
        if (!u) return 1;
        // Runs on this thread with no progress line, and only a Done outcome gives 0.
        return mt::removeSingleEmulation(setup_, *u, name) == mt::JobOutcome::Done ? 0 : 1;
    }

    int updateFirmware(const std::vector<Ipv4Address>& addresses) {
        const mt::FirmwareSetup setup{transport_, platform::MicroClock::process(), shell_, host_};
        // The firmware image is the one built into the program, and its progress goes through the
        // same polling loop.
        mt::FirmwareUpdate job(setup, addresses, mt::firmwareImage(), true);
        return runThreaded(job, line_);
    }

    // addresses is taken by value so that discovery can fill it when none were given. A failed
    // scan returns 1 at once.
    int versions(std::vector<Ipv4Address> addresses) {
        if (addresses.empty()) {
            std::vector<link::FoundUnit> found;
            if (Status s = link::discoverUnits(transport_, found); s != Status::Ok) return failure("scan", s);
            for (const auto& f : found) addresses.push_back(f.address);
        }
        int status = 0;
        std::printf("Quadrel Firmware Versions:\n");
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            link::UnitLink l;
            link::FirmwareVersion v;
            Status s = l.open(transport_, addresses[i]);
            if (s == Status::Ok) s = link::readFirmwareVersion(l, v);
            // A unit that cannot be opened or read is reported by its position, counted from 1,
            // and the exit code becomes 1. The remaining units are still queried.
            if (s != Status::Ok) {
                std::printf("Unit %zu: not known (%s: %s)\n", i + 1, addresses[i].toString().c_str(),
                            std::string(link::statusText(s)).c_str());
                status = 1;
                continue;
            }
            std::printf("Unit %zu: %u.%u.%u (%s)\n", i + 1, v.major, v.minor, v.build,
                        addresses[i].toString().c_str());
        }
        if (addresses.empty()) std::printf("(no units found)\n");
        // Printed even when no unit was found.
        std::printf("This Version of Software can upgrade the Hardware to Version: %u.%u (build %u)\n",
                    mt::kFirmwareVersion.major, mt::kFirmwareVersion.minor, mt::kFirmwareVersion.build);
        return status;
    }

private:
    // Why a unit's flash could not be read, and what the user can do.
    static std::string unreadable(const mt::FlashLink& flash, Ipv4Address address) {
        const mt::FlashStep step = flash.failedStep();
        // With no failed step, the link's last failure explains the error; otherwise the failure
        // of that step does.
        const Status status = step == mt::FlashStep::None ? flash.lastFailure() : flash.stepFailure();
        const std::string why = std::string(link::statusText(status));
        const std::string at = address.toString();
        // The power-cycle case is tested first and overrides every step-specific message.
        if (mt::needsPowerCycle(step, status))
            return "the unit at " + at + " answers but does not give access to its flash (" + why +
                   "): it is stuck in programming mode, as a flash job that failed and gave it up "
                   "there leaves it. It needs a power cycle: Power Down the unit, Power it up and "
                   "try again.";
        switch (step) {
        case mt::FlashStep::Identify: return "the unit at " + at + " does not answer (" + why + ")";
        case mt::FlashStep::Reserve:
            if (status == Status::TargetReserved)
                return "the unit at " + at + " is reserved by another computer (" + why +
                       "); release it there (a unit that computer left in programming mode needs a "
                       "power cycle) and try again";
            return "the unit at " + at + " could not be claimed (" + why + ")";
        case mt::FlashStep::ProgramMode:
            return "the unit at " + at + " did not enter programming mode (" + why + ")";
        default: return "the unit's directory could not be read (" + why + ")";
        }
    }

    // A slot counts as recorded when any rate table holds a word other than kNothingRecorded.
    static bool recorded(const mt::DirectoryImage& dir, std::size_t slot) {
        for (std::size_t r = 0; r < mt::kRateTables; ++r)
            if (mt::directoryWord(dir, r, slot) != mt::kNothingRecorded) return true;
        return false;
    }

    link::UdpTransport& transport_;
    ProgressLine line_;
    TerminalShell shell_;
    NoUnitsHost host_;
    mt::EmulationJobSetup setup_;
};

// All or nothing: one unparsable address gives nullopt. No addresses after first gives an empty
// vector, not nullopt.
std::optional<std::vector<Ipv4Address>> addressesFrom(const std::vector<std::string>& args, std::size_t first) {
    std::vector<Ipv4Address> out;
    for (std::size_t i = first; i < args.size(); ++i) {
        const auto a = Ipv4Address::parse(args[i]);
        if (!a) return std::nullopt;
        out.push_back(*a);
    }
    return out;
}

}  // namespace

int emulationsCommand(const std::vector<std::string>& args, link::UdpTransport& transport) {
    // args[0] is the verb and args[1] the address. Both are checked before the signal handlers are
    // installed.
    if (args.size() < 2) return kFlashWrongUsage;
    const std::string& what = args[0];
    const auto address = Ipv4Address::parse(args[1]);
    if (!address) return kFlashWrongUsage;
    // Declared before tool, so it is destroyed after it. Interrupts stay a cancel request for the
    // whole life of the tool.
    const InterruptAsCancel interrupts;
    FlashTool tool(transport);
    if (what == "list" && args.size() == 2) return tool.list(*address);
    // Every verb other than list takes exactly three arguments. File verbs also need the matching
    // extension, and a removed name must be non-empty and at most kEmulationNameLength long.
    if (args.size() != 3) return kFlashWrongUsage;
    const std::string& third = args[2];
    if (what == "backup" && endsWith(third, ".vrb")) return tool.backup(*address, third);
    if (what == "restore" && endsWith(third, ".vrb")) return tool.restoreOrLoad(*address, third, true);
    if (what == "load" && endsWith(third, ".vrm")) return tool.restoreOrLoad(*address, third, false);
    if (what == "remove" && !third.empty() && third.size() <= mt::kEmulationNameLength)
        return tool.remove(*address, third);
    return kFlashWrongUsage;
}

int firmwareCommand(const std::vector<std::string>& args, link::UdpTransport& transport) {
    if (args.empty()) return kFlashWrongUsage;
    const auto addresses = addressesFrom(args, 1);
    if (!addresses) return kFlashWrongUsage;
    const InterruptAsCancel interrupts;
    FlashTool tool(transport);
    // update needs at least one address. version with none scans the network in versions().
    if (args[0] == "update" && !addresses->empty()) return tool.updateFirmware(*addresses);
    if (args[0] == "version") return tool.versions(*addresses);
    return kFlashWrongUsage;
}

}  // namespace quadrel::ctl
