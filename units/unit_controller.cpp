// UnitController: setup, connection, the reads made at setup, the images,
// rename and identify, destruction.
#include "units/unit_controller.h"

#include <algorithm>
#include <chrono>

#include "link/packed_text.h"
#include "units/unit_trace.h"

namespace quadrel::units {

namespace {

// The name as a 12-character, blank-padded field, for comparisons.
std::string paddedName(std::string_view name) {
    std::string out(name.substr(0, kUnitNameLength));
    out.resize(kUnitNameLength, ' ');
    return out;
}

}  // namespace

UnitController::UnitController(Key, ControllerContext& context, UnitRecord& record,
                               int unitIndex)
    : context_(context), record_(record), unitIndex_(unitIndex), status_(record.status) {}

std::unique_ptr<UnitController> UnitController::create(ControllerContext& context,
                                                       UnitRecord& record, int unitIndex) {
    auto c = std::make_unique<UnitController>(Key{}, context, record, unitIndex);
    c->connect();
    {
        std::lock_guard g(c->imageMutex_);
        c->current_ = ParameterImage::defaultImage();
        c->imageRead_.store(false);
    }
    c->catalogue_.clear();
    {
        UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
        // A unit that cannot be read keeps the default image.
        (void)c->fullReadLocked();
    }
    c->markSaved();
    if (c->status() == unit_status::kAvailable) {
        // Both are silent on failure.
        (void)c->checkFirmwareVersion();
        (void)c->readCatalogue();
    }
    c->dirty_.store(false);
    c->stop_.store(false);
    c->stopped_.store(false);
    if (context.runSyncThread) c->startSyncThread();
    return c;
}

UnitController::~UnitController() {
    stopSyncThread();
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
    disconnectLocked();
}

// ---- connection --------------------------------------------------------------------

void UnitController::connect() {
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
    connectLocked();
}

void UnitController::connectLocked() {
    if (status() != unit_status::kAvailable) return;
    if (unitTraceOn()) unitTrace(unitIndex_, "connect");
    // Edits made while there was no link are not sent: the image waits for
    // the unit's words, here or, if this read fails, at a later poll.
    imageRead_.store(false);
    link_ = std::make_unique<link::UnitLink>();
    link_->setLinkTimeout(context_.linkTimeout);
    // A link that does not open stays: the polls report why.
    if (!link::ok(link_->open(context_.transport, record_.address))) return;
    std::array<link::IdentityRecord, 1> replies;
    if (!link::ok(link::identify(*link_, replies))) {
        setStatus(unit_status::kNoIdentify);
        return;
    }
    identity_ = replies[0];
    // A refusal (another computer holds the unit) is reported by the next poll.
    if (!link::ok(link::reserve(*link_))) return;
    record_.setName(identity_.name());
    (void)fullReadLocked();
    if (hasViews_) redrawAll();
}

void UnitController::disconnect() {
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
    disconnectLocked();
}

void UnitController::disconnectLocked() {
    if (!link_) return;
    (void)link::release(*link_);
    link_.reset();
}

void UnitController::setLinkTimeout(std::uint32_t micros) {
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
    if (link_) link_->setLinkTimeout(micros);
}

link::Status UnitController::fullRead() {
    UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
    return fullReadLocked();
}

link::Status UnitController::readAllWordsLocked(std::array<std::uint32_t, kImageWords>& words) {
    if (!link_) return kFullReadNoLink;
    std::size_t count = kImageWords;
    if (link::Status s = link::readParameters(*link_, count, words); !link::ok(s)) return s;
    if (count < kImageWords) return kFullReadShort;
    return link::Status::Ok;
}

link::Status UnitController::fullReadLocked() {
    std::array<std::uint32_t, kImageWords> words{};
    if (link::Status s = readAllWordsLocked(words); !link::ok(s)) return s;
    {
        std::lock_guard g(imageMutex_);
        current_.words = words;
        sent_.words = words;
        ++generation_;
        imageRead_.store(true);
    }
    if (unitTraceOn()) unitTrace(unitIndex_, "full read " + tracedWords(5, std::span(words).subspan(5, 4)));
    // The image is the unit's now: nothing is left unknown.
    unconfirmed_.reset();
    changesUnread_ = false;
    awaitingPoll_.store(false);
    takenSinceReport_ = 0;
    lastFullRead_.store(platform::low32(context_.clock.nowMicros()));
    return link::Status::Ok;
}

link::Status UnitController::checkFirmwareVersion() {
    link::FirmwareVersion version;
    {
        UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
        if (!link_) return link::Status::ChannelNoResources;
        if (link::Status s = link::readFirmwareVersion(*link_, version); !link::ok(s)) return s;
    }
    firmware_ = version;
    // Asked without the unit lock: other units keep pushing while the box is up.
    noticeFirmwareVersion(version.number(), context_.notices, context_.shell,
                          context_.startFirmwareUpdate);
    return link::Status::Ok;
}

link::Status UnitController::readCatalogue() {
    catalogue_.clear();
    std::vector<link::ModelEntry> models;
    {
        UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
        if (!link_) return link::Status::ChannelNoResources;
        if (link::Status s = link::readCatalogue(*link_, models); !link::ok(s)) return s;
    }
    if (models.size() > kMaxCatalogueEntries) models.resize(kMaxCatalogueEntries);
    catalogue_ = std::move(models);
    return link::Status::Ok;
}

// ---- direct actions ------------------------------------------------------------------

void UnitController::identifyChannel(int channel) {
    if (!link_) return;
    const link::IndicatorPattern lit = link::identifyPattern(channel);
    const link::IndicatorPattern dark{};
    // The lock is taken per request, not across the waits, so other units'
    // pushes go on meanwhile. Statuses are not checked.
    auto show = [this](std::uint8_t mode, const link::IndicatorPattern* pattern) {
        UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
        if (link_) (void)link::setIndicators(*link_, mode, pattern);
    };
    for (int i = 0; i < 4; ++i) {
        show(link::kIndicatorsShowPattern, &lit);
        context_.clock.sleepMicros(200'000);
        show(link::kIndicatorsShowPattern, &dark);
        context_.clock.sleepMicros(200'000);
    }
    show(link::kIndicatorsNormal, nullptr);
}

link::Status UnitController::changeUnitName(std::string_view name) {
    const std::string padded = paddedName(name);
    if (padded == paddedName(record_.nameText()) || !link_) return link::Status::Ok;
    std::array<std::uint32_t, 3> words{};
    link::packText(padded, ' ', words);
    {
        UnitLockGuard lock(UnitLock::process(), UnitLockGuard::wait);
        if (link::Status s = link::writeUnitInfo(*link_, words); !link::ok(s)) return s;
    }
    if (context_.renameInRoster) context_.renameInRoster(record_.identifier, padded);
    edited_.store(true);
    context_.shell.showWaitWindow(std::string(kRenameWaitText));
    disconnect();
    // The unit restarts its network side after a rename.
    context_.clock.sleepMicros(context_.renameWait);
    context_.shell.hideWaitWindow();
    connect();
    return link::Status::Ok;
}

// A rename made on the unit, seen by the poll (which holds the unit lock).
void UnitController::renameFromUnitLocked(const std::string& name) {
    record_.setName(name);
    views_->relabelUnit(record_.nameText());
    if (context_.renameInRoster) context_.renameInRoster(record_.identifier, record_.nameText());
    context_.shell.showWaitWindow(std::string(kRenameWaitText));
    disconnectLocked();
    context_.clock.sleepMicros(context_.renameWait);
    context_.shell.hideWaitWindow();
    connectLocked();
}

// ---- images and views ------------------------------------------------------------------

ParameterImage UnitController::current() const {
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
    saved_ = current_;
    edited_.store(false);
}

void UnitController::clearEditedIndicator() {
    std::lock_guard g(imageMutex_);
    edited_.store(false);
}

void UnitController::clearShownImages() {
    panelShown_ = ParameterImage{};
    stripShown_ = ParameterImage{};
}

void UnitController::attachViews(UnitViews* views) {
    views_ = views ? views : &noViews_;
    hasViews_ = views != nullptr;
    clearShownImages();
    if (hasViews_) redrawAll();
}

void UnitController::redrawAll() {
    const ParameterImage image = current();
    views_->redrawPanel();
    views_->relabelUnit(record_.nameText());
    for (int c = 0; c < kChannels; ++c) {
        views_->redrawStrip(c);
        views_->relabelChannel(c, image.channelName(c));
    }
    panelShown_ = image;
    stripShown_ = image;
}

void UnitController::setStatus(std::uint32_t status) {
    record_.status = status;
    status_.store(status);
}

void UnitController::acknowledgeClip(int channel) {
    ChannelIndicators& ind = indicators_[static_cast<std::size_t>(channel)];
    ind.clip = ClipState::Off;
    views_->showClip(channel, ind.clip);
}

}  // namespace quadrel::units
