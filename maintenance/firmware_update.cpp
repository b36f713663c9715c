/*
 * Runs the firmware update as a job on its own thread. The constructor suspends the units and
 * copies the addresses and image, start() checks the image size and launches run(), and run()
 * calls updateUnit for each address in order. For each unit it records a UnitResult and publishes
 * counts through progress_. updateUnit drives a fresh FlashLink through erase, write and read-back
 * of the image from address 0. When the loop ends, run() picks one closing message from the failed
 * and stopped counts.
 */
#include "maintenance/firmware_update.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "maintenance/job_texts.h"
#include "units/active_units.h"

namespace quadrel::maintenance {

namespace {
units::MessageBox message(const char* text, const char* caption, units::Icon icon) {
    units::MessageBox b;
    b.text = text;
    b.caption = caption;
    b.icon = icon;
    b.buttons = units::Buttons::Ok;
    b.owner = units::Owner::None;
    return b;
}
}  // namespace

FirmwareUpdate::FirmwareUpdate(const FirmwareSetup& setup, std::vector<link::Ipv4Address> units,
                               std::span<const std::uint8_t> image, bool autoStart)
    : setup_(setup), units_(std::move(units)), image_(image.begin(), image.end()),
      results_(units_.size(), UnitResult::NotTried) {
    // Units are suspended for the whole life of the object, before any update can start.
    suspended_ = std::make_unique<UnitsSuspended>(setup_.host);
    progress_.update([&](JobCounters& c) {
        c.units = static_cast<int>(units_.size());
        c.autoStart = autoStart;
    });
    // The result is ignored: start() has already shown its own message when it refuses.
    if (autoStart) (void)start();
}

FirmwareUpdate::~FirmwareUpdate() {
    // The job thread is stopped before the units are resumed, so no flash link is still working on
    // a unit when its normal connections come back.
    job_.stop();
    suspended_.reset();
}

bool FirmwareUpdate::start() {
    // The started flag stays set after run() ends, so a finished update cannot be started again.
    if (running() || progress_.counters().started) return false;
    // Only the three firmware sectors are erased: an image longer than they
    // are would be written over flash that was never erased, and an empty
    // one would leave the units erased. Neither is written at all.
    if (image_.empty() || image_.size() > kFirmwareSectors * kFirmwareSectorSize) {
        setup_.shell.ask(message(texts::kBadFirmwareImage, texts::kFirmwareFailedCaption,
                                 units::Icon::Error));
        return false;
    }
    if (!job_.start([this] { run(); })) {
        setup_.shell.ask(
            message(texts::kThreadProblem, texts::kThreadProblemCaption, units::Icon::Error));
        return false;
    }
    return true;
}

void FirmwareUpdate::run() {
    progress_.update([](JobCounters& c) { c.started = true; });
    const int count = static_cast<int>(units_.size());
    bool stopped = false;
    for (int u = 0; u < count; ++u) {
        // The stop is checked only between units, never inside updateUnit.
        if (job_.shouldStop(texts::kUpdateFirmwareCaption)) {
            stopped = true;
            break;
        }
        // From here the unit's phases run to their end: a stop waits for
        // the next unit.
        progress_.update([&](JobCounters& c) {
            c.unitRow = u;
            c.unitPercent = 0;
            c.unitCommitted = true;
        });
        const bool ok = updateUnit(units_[static_cast<std::size_t>(u)]);
        results_[static_cast<std::size_t>(u)] = ok ? UnitResult::Programmed : UnitResult::Failed;
        progress_.update([&](JobCounters& c) {
            c.unitCommitted = false;
            if (ok) {
                // overallBase is computed from the count before this unit is added; errors mirrors
                // the number of failed units, not link errors.
                c.overallBase = overallBaseAfter(c.programmed, c.units);
                ++c.programmed;
            } else {
                ++c.failedUnits;
                c.errors = c.failedUnits;
            }
            c.unitPercent = 0;
        });
    }
    int failed = 0, programmed = 0;
    progress_.update([&](JobCounters& c) {
        c.finished = true;
        c.stopped = stopped;
        failed = c.failedUnits;
        programmed = c.programmed;
    });
    // A failure outranks a stop: when both happened, the error message is shown.
    if (failed > 0) {
        job_.finish(message(texts::kErrorsDetected, texts::kFirmwareFailedCaption, units::Icon::Error));
    } else if (stopped) {
        // Not "Firmware Update OK": some units were never updated.
        units::MessageBox b = message(texts::kFirmwareStopped, texts::kFirmwareStoppedCaption,
                                      units::Icon::Warning);
        b.text = fillText(texts::kFirmwareStopped, {programmed, count});
        job_.finish(std::move(b));
    } else {
        job_.finish(message(texts::kFirmwareComplete, texts::kFirmwareOkCaption, units::Icon::Information));
    }
}

bool FirmwareUpdate::updateUnit(link::Ipv4Address address) {
    // Each unit gets a fresh link and error count; DeniedFlash::GiveUp ends programming-mode entry
    // as soon as the DSP denies flash access.
    FlashLink link(setup_.transport, setup_.clock, FlashLinkSettings{DeniedFlash::GiveUp});
    const auto percent = [&](int p) { progress_.update([&](JobCounters& c) { c.unitPercent = p; }); };
    // An early return skips close(): the link's destructor only closes the underlying connection,
    // as giveUp does.
    if (!link.open(address)) return false;

    for (std::size_t s = 0; s < kFirmwareSectors; ++s) {
        // Erase takes 0-10: with three sectors the bar shows 0, 3 and 6.
        percent(static_cast<int>(10 * s / kFirmwareSectors));
        if (!link.erase(static_cast<std::uint32_t>(s) * kFirmwareSectorSize)) return false;
    }
    const std::size_t size = image_.size();
    const std::span<const std::uint8_t> image(image_);
    for (std::size_t at = 0; at < size; at += kFlashPiece) {
        const auto piece = image.subspan(at, std::min(kFlashPiece, size - at));
        if (!link.write(piece, static_cast<std::uint32_t>(at))) return false;
        // E.g. for a 512-byte image, the bar shows 40 after the first piece and 70 after the
        // second.
        percent(10 + static_cast<int>(60 * (at + piece.size()) / size));
    }
    std::array<std::uint8_t, kFlashPiece> back{};
    for (std::size_t at = 0; at < size; at += kFlashPiece) {
        const std::size_t n = std::min(kFlashPiece, size - at);
        const auto got = std::span(back).first(n);
        if (!link.read(got, static_cast<std::uint32_t>(at))) return false;
        if (!std::equal(got.begin(), got.end(), image.begin() + static_cast<std::ptrdiff_t>(at))) {
            link.giveUp();
            return false;
        }
        percent(70 + static_cast<int>(30 * (at + n) / size));
    }
    // Errors counted by close() (leaving programming mode or releasing) fail the unit even though
    // the image verified.
    const int before = link.errors();
    link.close();
    return link.errors() == before;
}


std::vector<link::Ipv4Address> firmwareTargets(units::ActiveUnits& active) {
    std::vector<link::Ipv4Address> out;
    for (std::size_t i = 0; i < active.count(); ++i) {
        const auto& record = active.entry(i).record;
        // Only entries whose record is not empty are taken, keeping roster order.
        if (!record.empty()) out.push_back(record.address);
    }
    return out;
}

}  // namespace quadrel::maintenance
