/*
 * Runs the flash transfers of the emulation jobs over a FlashLink to one unit. Each public
 * function checks the stop callback, opens its own link, runs one or more phases and closes the
 * link, returning the link's error and transaction counts. A phase is a lambda run through
 * phase(). When the lambda fails, or the link is already unusable, phase() counts one error and
 * gives the link up, so every later phase of the same call is skipped and counted too. The two
 * jobs that change the flash run their phases through StoppablePhases and report unit progress in
 * percent bands via setUnitPercent and share.
 */
#include "maintenance/emulation_transfer.h"

#include <algorithm>
#include <array>

namespace quadrel::maintenance {

namespace {

// Emulation jobs wait and try programming mode again when the unit's DSP denies flash access,
// instead of giving the unit up.
FlashLinkSettings emulationSettings() { return FlashLinkSettings{DeniedFlash::WaitAndRetry}; }

// The unit bar, and the failures counted so far (shown while the job runs).
void setUnitPercent(JobProgress& progress, const FlashLink& link, int percent) {
    // The error count is copied from the link on each update, so errors counted by failed phases
    // show at the next progress step.
    progress.update([&](JobCounters& c) {
        c.unitPercent = percent;
        c.errors = link.errors();
    });
}

// Scales done/total onto 0..span in 64-bit arithmetic so span*done cannot overflow; e.g.
// share(128, 512, 60) is 15. An empty total counts as finished and gives the whole span.
int share(std::size_t done, std::size_t total, int span) {
    if (total == 0) return span;
    return static_cast<int>(static_cast<std::uint64_t>(span) * done / total);
}

// Writes `data` at `address` in 256-byte pieces; `after(bytesWritten)` after each.
bool writePieces(FlashLink& link, std::span<const std::uint8_t> data, std::uint32_t address,
                 const std::function<void(std::size_t)>& after) {
    // The last piece may be shorter: 600 bytes go as 256, 256 and 88 bytes at offsets 0, 256 and
    // 512. Empty data writes nothing and succeeds.
    for (std::size_t at = 0; at < data.size(); at += kFlashPiece) {
        const auto piece = data.subspan(at, std::min(kFlashPiece, data.size() - at));
        if (!link.write(piece, address + static_cast<std::uint32_t>(at))) return false;
        if (after) after(at + piece.size());
    }
    return true;
}

// Reads back `data`'s length at `address` and compares; a difference gives the link up.
bool verifyPieces(FlashLink& link, std::span<const std::uint8_t> data, std::uint32_t address,
                  const std::function<void(std::size_t)>& after) {
    std::array<std::uint8_t, kFlashPiece> piece{};
    for (std::size_t at = 0; at < data.size(); at += kFlashPiece) {
        const std::size_t n = std::min(kFlashPiece, data.size() - at);
        const auto got = std::span(piece).first(n);
        if (!link.read(got, address + static_cast<std::uint32_t>(at))) return false;
        if (!std::equal(got.begin(), got.end(), data.begin() + static_cast<std::ptrdiff_t>(at))) {
            // A mismatch is not a link failure, so the link is given up here to skip the remaining
            // phases; phase() then counts the error.
            link.giveUp();
            return false;
        }
        if (after) after(at + n);
    }
    return true;
}

// One phase: runs `work` on a usable link; a failure or a skip counts one error.
template <class F>
void phase(FlashLink& link, F&& work) {
    // An unusable link skips work entirely but still costs one error, so each phase after a
    // give-up is counted.
    if (!link.usable() || !work()) {
        link.countError();
        link.giveUp();
    }
}

TransferResult finish(FlashLink& link) {
    link.close();
    // stopped is false here; close() may add errors when leaving programming mode or releasing
    // fails, so errors are read after it.
    return TransferResult{false, link.errors(), link.transactions()};
}

// The phases of a job that changes the flash. A stop is honoured only
// before the first phase that erases or writes: it skips them all and still
// closes the link the ordinary way (programming mode left, unit released).
// Once the flash is being changed, every phase runs to its end - a stop
// there would leave the area erased, or blocks the directory does not
// list, and every later load refused - and the job stops after the unit.
// The progress says so from the first change on, so that a dialog waiting
// for a stop can tell the user why it waits.
class StoppablePhases {
public:
    StoppablePhases(FlashLink& link, const StopCheck& stop, JobProgress& progress)
        : link_(link), stop_(stop), progress_(progress) {}

    // `changes`: the phase writes or erases.
    template <class F>
    void run(bool changes, F&& work) {
        // After a stop, every later phase is skipped without touching the link and without
        // counting an error.
        if (stopped_) return;
        // The stop is asked only while nothing has been changed; once a changing phase has run,
        // the callback is no longer called.
        if (!changed_ && stop_ && stop_()) {
            stopped_ = true;
            return;
        }
        // unitCommitted is set once, just before the first phase that changes the flash.
        if (changes && !changed_) progress_.update([](JobCounters& c) { c.unitCommitted = true; });
        // changed_ stays true once set, so a later non-changing phase such as verify never reopens
        // the stop.
        changed_ = changed_ || changes;
        phase(link_, std::forward<F>(work));
    }

    TransferResult finish() {
        TransferResult r = maintenance::finish(link_);
        r.stopped = stopped_;
        progress_.update([](JobCounters& c) { c.unitCommitted = false; });
        return r;
    }

private:
    FlashLink& link_;
    // Held by reference: the StopCheck passed in must outlive this object.
    const StopCheck& stop_;
    JobProgress& progress_;
    bool stopped_ = false;
    bool changed_ = false;
};

}  // namespace

TransferResult readDirectory(const FlashTarget& target, const StopCheck& stop,
                             DirectoryImage& out) {
    out.fill(0x01);
    // A stop here returns before any link is made: no transaction is sent and out keeps the 0x01
    // fill.
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    phase(link, [&] {
        // Reads whole 256-byte pieces; the first failed read ends the loop, and every byte not yet
        // read keeps the fill.
        for (std::size_t at = 0; at < kDirectorySize; at += kFlashPiece)
            if (!link.read(std::span(out).subspan(at, kFlashPiece),
                           kDirectoryAddress + static_cast<std::uint32_t>(at)))
                return false;
        return true;
    });
    return finish(link);
}

TransferResult restoreAll(const FlashTarget& target, const StopCheck& stop,
                          std::span<const std::uint8_t> payload, const DirectoryImage& directory,
                          JobProgress& progress) {
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    StoppablePhases phases(link, stop, progress);
    // Percent bands are erase 0-10, write 10-70 and verify 70-100; halfway through the sectors the
    // bar shows 5 before that sector's erase.
    phases.run(true, [&] {
        for (std::size_t s = 0; s < kEmulationSectors; ++s) {
            setUnitPercent(progress, link, share(s, kEmulationSectors, 10));
            if (!link.erase(kEmulationAreaStart + static_cast<std::uint32_t>(s) * kEmulationSectorSize))
                return false;
        }
        return true;
    });
    phases.run(true, [&] {
        // Percent follows the bytes written; e.g. after 256 of 1024 bytes it is 10 + 15 = 25.
        return writePieces(link, payload, kEmulationAreaStart, [&](std::size_t done) {
            setUnitPercent(progress, link, 10 + share(done, payload.size(), 60));
        });
    });
    // The directory goes in only after the payload phase; if the payload write gave the link up,
    // this phase is skipped and counted.
    phases.run(true, [&] { return writePieces(link, directory, kDirectoryAddress, {}); });
    // Verify changes nothing, but it runs without a stop check because a changing phase came
    // before it.
    phases.run(false, [&] {
        return verifyPieces(link, payload, kEmulationAreaStart, [&](std::size_t done) {
            setUnitPercent(progress, link, 70 + share(done, payload.size(), 30));
        });
    });
    return phases.finish();
}

TransferResult loadSingle(const FlashTarget& target, const StopCheck& stop,
                          std::span<const std::uint8_t> payload, std::size_t firstSlot,
                          const DirectoryImage& directory, JobProgress& progress) {
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    // Load single has no erase phase, so the unit bar starts at 10 before the write.
    setUnitPercent(progress, link, 10);
    const std::uint32_t address = slotAddress(firstSlot);
    StoppablePhases phases(link, stop, progress);
    phases.run(true, [&] {
        return writePieces(link, payload, address, [&](std::size_t done) {
            setUnitPercent(progress, link, 10 + share(done, payload.size(), 60));
        });
    });
    phases.run(true, [&] { return writePieces(link, directory, kDirectoryAddress, {}); });
    phases.run(false, [&] {
        return verifyPieces(link, payload, address, [&](std::size_t done) {
            setUnitPercent(progress, link, 70 + share(done, payload.size(), 30));
        });
    });
    return phases.finish();
}

TransferResult writeRemoval(const FlashTarget& target, const StopCheck& stop,
                            const DirectoryImage& directory, std::span<const std::size_t> offsets) {
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    phase(link, [&] {
        // Only the bytes at the listed offsets are sent, one byte per write, each at the same
        // offset from the directory's flash address. An empty list sends no write but still opens
        // and closes the link.
        for (std::size_t offset : offsets)
            if (!link.write(std::span(directory).subspan(offset, 1),
                            kDirectoryAddress + static_cast<std::uint32_t>(offset)))
                return false;
        return true;
    });
    return finish(link);
}

TransferResult readRange(const FlashTarget& target, const StopCheck& stop, std::uint32_t address,
                         std::span<std::uint8_t> out) {
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    phase(link, [&] {
        // Here pieces shrink to fit, so out may be any length; an empty span reads nothing.
        for (std::size_t at = 0; at < out.size(); at += kFlashPiece)
            if (!link.read(out.subspan(at, std::min(kFlashPiece, out.size() - at)),
                           address + static_cast<std::uint32_t>(at)))
                return false;
        return true;
    });
    return finish(link);
}

TransferResult readBlockEntries(const FlashTarget& target, const StopCheck& stop,
                                std::span<const std::size_t> slots,
                                std::vector<EmulationListEntry>& out) {
    out.clear();
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    phase(link, [&] {
        // Holds kBlockRateWord + 1 four-byte words, read from the start of each slot and handed to
        // emulationListEntry.
        std::array<std::uint8_t, 4 * (kBlockRateWord + 1)> head{};
        // Entries are appended in the order of slots; a failed read ends the loop, so out holds
        // only the entries read before it.
        for (std::size_t slot : slots) {
            if (!link.read(head, slotAddress(slot))) return false;
            out.push_back(emulationListEntry(head));
        }
        return true;
    });
    return finish(link);
}

TransferResult readSlots(const FlashTarget& target, const StopCheck& stop, std::size_t slots,
                         std::vector<std::uint8_t>& out, JobProgress& progress) {
    // out is sized and zeroed before the stop check, so a stopped or failed read leaves zeros in
    // the part not read.
    out.assign(slots * kEmulationBlockSize, 0);
    if (stop && stop()) return TransferResult{true, 0, 0};
    FlashLink link(target.transport, target.clock, emulationSettings());
    link.open(target.address);
    phase(link, [&] {
        for (std::size_t at = 0; at < out.size(); at += kFlashPiece) {
            if (!link.read(std::span(out).subspan(at, kFlashPiece),
                           kEmulationAreaStart + static_cast<std::uint32_t>(at)))
                return false;
            // Reported within 70-100 at the end of each piece; e.g. for 1024 bytes, after the
            // piece at 0 it reports 70 + 7 = 77.
            setUnitPercent(progress, link, 70 + share(at + kFlashPiece, out.size(), 30));
        }
        return true;
    });
    return finish(link);
}

}  // namespace quadrel::maintenance
