// UnitController: construction and set-up, the images, and the UI thread's
// side: what it asks of the worker and how it shows what the worker reports.
#include "units/unit_controller.h"

#include <utility>

#include "units/poll_failures.h"
#include "units/unit_trace.h"

namespace quadrel::units {

// The controller starts from the record's address, status and name. The worker gets the poll and
// sync jobs plus two checks on dirty_; the first check also requires that no error is set.
UnitController::UnitController(Key, ControllerContext& context, UnitRecord& record,
                               int unitIndex)
    : context_(context),
      record_(record),
      unitIndex_(unitIndex),
      address_(record.address),
      status_(record.status),
      unitName_(record.nameText()),
      panel_(context.messages, context.busOf, unitIndex),
      worker_(UnitWorker::Jobs{[this] { pollTurn(); }, [this] { syncRound(); },
                               [this] { return dirty_.load() && !error_.load(); },
                               [this] { return dirty_.load(); }},
              context.runWorker) {}

// Returns only once the SetUp report has been applied, so firmware_ and catalogue_ are filled in.
std::unique_ptr<UnitController> UnitController::create(ControllerContext& context,
                                                       UnitRecord& record, int unitIndex) {
    auto c = start(context, record, unitIndex);
    c->finishSetUp();
    return c;
}

// Does not wait. The set-up first waits on every future in after, so the caller can chain units
// one behind another. It is completed either by finishSetUp or by applyReport's SetUp case, which
// calls context_.setUpDone.
std::unique_ptr<UnitController> UnitController::start(ControllerContext& context,
                                                      UnitRecord& record, int unitIndex,
                                                      std::vector<std::shared_future<void>> after) {
    auto c = std::make_unique<UnitController>(Key{}, context, record, unitIndex);
    c->setUp_ = c->worker_.request([raw = c.get(), after = std::move(after)] {
        for (const std::shared_future<void>& f : after) f.wait();
        raw->setUpOnWorker();
    });
    return c;
}

void UnitController::finishSetUp() {
    if (setUp_.valid()) setUp_.wait();
    setUp_ = {};
    // finishingSetUp_ makes the SetUp report skip clearing setUp_, the redraw and setUpDone,
    // because this caller carries on itself.
    finishingSetUp_ = true;
    applyReports();
    finishingSetUp_ = false;
    // Both are silent on failure; the notice is asked without anything
    // held, so the other units go on meanwhile.
    if (firmware_)
        noticeFirmwareVersion(firmware_->number(), context_.notices, context_.shell,
                              context_.startFirmwareUpdate);
}

UnitController::~UnitController() {
    worker_.stop();
    // The thread is gone: this thread is the worker now.
    disconnectOnWorker();
}

// ---- what the UI thread asks of the worker -----------------------------------------------

void UnitController::runAndShow(std::function<void()> task) {
    // Blocks the UI thread until the task has run on the worker, then applies the reports it
    // queued, so the record and views show its result at once.
    worker_.request(std::move(task)).wait();
    applyReports();
}

void UnitController::connect() { runAndShow([this] { connectOnWorker(); }); }

void UnitController::disconnect() { runAndShow([this] { disconnectOnWorker(); }); }

// The image is captured when the request is made and passed as editsFrom, so edits made after this
// call survive the claim's read setting by setting.
std::future<void> UnitController::connectLater() {
    return worker_.request([this, before = current()] { connectOnWorker(&before); });
}

std::future<void> UnitController::reconnectLater() {
    return worker_.request([this, before = current()] {
        disconnectOnWorker();
        connectOnWorker(&before);
    });
}

std::future<void> UnitController::disconnectLater() {
    return worker_.request([this] { disconnectOnWorker(); });
}

void UnitController::setLinkTimeout(std::uint32_t micros) {
    runAndShow([this, micros] {
        if (link_) link_->setLinkTimeout(micros);
    });
}

Outcome UnitController::fullRead() {
    Outcome s;
    runAndShow([this, &s] { s = fullReadOnWorker(); });
    return s;
}

link::Status UnitController::checkFirmwareVersion() {
    link::FirmwareVersion version;
    link::Status s = link::Status::Ok;
    runAndShow([this, &s, &version] { s = readVersionOnWorker(version); });
    if (!link::ok(s)) return s;
    // firmware_ changes only on a successful read.
    firmware_ = version;
    noticeFirmwareVersion(version.number(), context_.notices, context_.shell,
                          context_.startFirmwareUpdate);
    return link::Status::Ok;
}

link::Status UnitController::readCatalogue() {
    // Cleared first, so a failed read leaves the catalogue empty rather than stale.
    catalogue_.clear();
    std::vector<link::ModelEntry> models;
    link::Status s = link::Status::Ok;
    runAndShow([this, &s, &models] { s = readCatalogueOnWorker(models); });
    if (link::ok(s)) catalogue_ = std::move(models);
    return s;
}

void UnitController::identifyChannel(int channel) {
    // On a worker thread, identify is fire-and-forget: its four flashes of 200 ms on and 200 ms
    // off take about 1.6 s.
    if (worker_.threaded()) {
        (void)worker_.request([this, channel] { identifyOnWorker(channel); });
        return;
    }
    runAndShow([this, channel] { identifyOnWorker(channel); });
}

link::Status UnitController::changeUnitName(std::string_view name) {
    // The name is cut to kUnitNameLength and padded with spaces. An unchanged name or a missing
    // link returns Ok without asking the worker, and so does the threaded path, which drops the
    // rename's status.
    std::string padded(name.substr(0, kUnitNameLength));
    padded.resize(kUnitNameLength, ' ');
    if (sameUnitName(padded, record_.nameText()) || !hasLink()) return link::Status::Ok;
    if (worker_.threaded()) {
        (void)worker_.request([this, padded] { (void)renameOnWorker(padded); });
        return link::Status::Ok;
    }
    link::Status s = link::Status::Ok;
    runAndShow([this, &s, &padded] { s = renameOnWorker(padded); });
    return s;
}

void UnitController::setStatus(UnitStatus status) {
    record_.status = status;
    status_.store(status);
    // Reports the worker made before it took this status do not undo it.
    const std::uint64_t epoch = ++uiEpoch_;
    (void)worker_.request([this, status, epoch] {
        status_.store(status);
        workerEpoch_ = epoch;
    });
}

void UnitController::clearFailures() {
    // The worker's counts are cleared by a queued request; until it runs, a Poll report can bring
    // the old counts back.
    shownCounts_.failures = 0;
    shownCounts_.lastFailure = 0;
    (void)worker_.request([this] {
        counts_.failures = 0;
        counts_.lastFailure = 0;
    });
}

// ---- what the worker reports -------------------------------------------------------------

void UnitController::report(UnitReport r) {
    // Counts and the clock indicator travel only with Poll reports.
    r.epoch = workerEpoch_;
    r.status = status_.load();
    r.hasLink = link_ != nullptr;
    if (r.kind == UnitReport::Kind::Poll) {
        r.counts = counts_;
        r.clockLit = clockLit_;
    }
    (void)reports_.push(std::move(r));
}

bool UnitController::applyReports() {
    std::vector<UnitReport> reports = reports_.takeAll();
    for (UnitReport& r : reports) applyReport(r);
    return !reports.empty();
}

void UnitController::applyReport(UnitReport& r) {
    if (r.epoch == uiEpoch_) record_.status = r.status;
    switch (r.kind) {
    case UnitReport::Kind::Poll:
        shownCounts_ = r.counts;
        // The panel is updated only when the report says the unit was polled.
        if (r.polled) panel_.applyPoll(r, current());
        return;
    case UnitReport::Kind::Connected:
        if (r.name) record_.setName(*r.name);
        if (panel_.hasViews()) redrawAll();
        return;
    case UnitReport::Kind::SetUp:
        firmware_ = r.firmware;
        catalogue_ = std::move(r.catalogue);
        setUpShown_ = true;
        if (finishingSetUp_) return;
        // Nobody waited: the views show the unit's words now, and whoever
        // owns the controller takes the rest on.
        setUp_ = {};
        if (panel_.hasViews()) redrawAll();
        if (context_.setUpDone) context_.setUpDone(unitIndex_);
        return;
    case UnitReport::Kind::Catalogue:
        catalogue_ = std::move(r.catalogue);
        return;
    case UnitReport::Kind::Renamed:
        if (r.name) record_.setName(*r.name);
        panel_.views().relabelUnit(record_.nameText());
        if (context_.renameInRoster) context_.renameInRoster(record_.identifier, record_.nameText());
        // A rename the user made lights EDITED like any edit. The wait window it opens stays until
        // the RenameDone report.
        if (r.byUser) edited_.store(true);
        context_.shell.showWaitWindow(std::string(kRenameWaitText));
        return;
    case UnitReport::Kind::RenameDone:
        context_.shell.hideWaitWindow();
        return;
    }
}

void UnitController::pause(std::uint64_t micros) {
    // On a worker thread the worker's own pause is used, and its result is ignored; without one,
    // the clock sleeps.
    if (worker_.threaded())
        (void)worker_.pause(micros);
    else
        context_.clock.sleepMicros(micros);
}

// ---- images and views ------------------------------------------------------------------

ParameterImage UnitController::current() const {
    // The worker writes current_ under imageMutex_, so each image is copied out under the lock.
    std::lock_guard g(imageMutex_);
    return current_;
}

ParameterImage UnitController::sent() const {
    std::lock_guard g(imageMutex_);
    return sent_;
}

ParameterImage UnitController::saved() const {
    std::lock_guard g(imageMutex_);
    return saved_;
}

void UnitController::setSaved(const ParameterImage& image) {
    std::lock_guard g(imageMutex_);
    saved_ = image;
}

void UnitController::markSaved() {
    std::lock_guard g(imageMutex_);
    // Saved becomes the current image, and the EDITED indicator goes out.
    saved_ = current_;
    edited_.store(false);
}

void UnitController::clearEditedIndicator() {
    std::lock_guard g(imageMutex_);
    edited_.store(false);
}

void UnitController::attachViews(UnitViews* views) {
    panel_.attachViews(views);
    if (panel_.hasViews()) redrawAll();
}

void UnitController::redrawAll() { panel_.redrawAll(current(), record_.nameText()); }

}  // namespace quadrel::units
