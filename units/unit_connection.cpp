// The worker's one-off requests: the set-up, connection and release, the
// full read, the firmware version and catalogue reads, identify and rename.
#include <algorithm>

#include "protocol/packed_text.h"
#include "units/setting_merge.h"
#include "units/unit_controller.h"
#include "units/unit_trace.h"

namespace quadrel::units {

void UnitController::setUpOnWorker() {
    connectOnWorker();
    const ParameterImage defaults = ParameterImage::defaultImage();
    {
        std::lock_guard g(imageMutex_);
        // Words the UI edited since the set-up began stay as edited.
        for (std::size_t w = 0; w < kImageWords; ++w)
            if (((editedWhileSettingUp_ >> w) & 1u) == 0) current_[w] = defaults[w];
        imageRead_.store(false);
    }
    // A unit that cannot be read keeps the default image.
    (void)fullReadOnWorker();
    bool editsKept = false;
    {
        std::lock_guard g(imageMutex_);
        // Saved is what the unit holds (or the default image); an edit kept
        // from the UI lights EDITED when pushed, as any edit does.
        saved_ = current_;
        for (std::size_t w = 0; w < kImageWords; ++w)
            if ((editedWhileSettingUp_ >> w) & 1u) saved_[w] = imageRead_.load() ? sent_[w] : defaults[w];
        edited_.store(false);
        editsKept = editedWhileSettingUp_ != 0;
        settingUp_ = false;
        // A unit not read yet keeps them for the poll's read of its words.
        if (imageRead_.load()) {
            editedWhileSettingUp_ = 0;
            wholeWords_ = 0;
        }
        dirty_.store(editsKept);
    }
    UnitReport r;
    r.kind = UnitReport::Kind::SetUp;
    if (status_.load() == UnitStatus::Available) {
        // Both are silent on failure.
        link::FirmwareVersion version;
        if (link::ok(readVersionOnWorker(version))) r.firmware = version;
        std::vector<link::ModelEntry> models;
        const link::Status s = readCatalogueOnWorker(models);
        if (link::ok(s)) r.catalogue = std::move(models);
        // One that failed (an answer lost, or a request the unit could not
        // take, spoilt on the way) is read again by a later poll.
        catalogueUnread_ = !link::ok(s);
        lastCatalogueTry_ = platform::low32(context_.clock.nowMicros());
    } else if (status_.load() == UnitStatus::NoIdentify) {
        // Its Identify reply lost, the unit is polled on: its catalogue is
        // read by a poll once it answers, as after a failed read.
        catalogueUnread_ = true;
        lastCatalogueTry_ = platform::low32(context_.clock.nowMicros());
    }
    report(std::move(r));
}

void UnitController::connectOnWorker(const ParameterImage* editsFrom) {
    if (status_.load() != UnitStatus::Available) return;
    if (unitTraceOn()) unitTrace(unitIndex_, "connect");
    UnitReport r;
    r.kind = UnitReport::Kind::Connected;
    // Edits made while there was no link are not sent: the image waits for
    // the unit's words, here or, if this read fails, at a later poll. Edits
    // made after the UI asked for this claim are kept by whichever read
    // brings the words (a successful read forgets this).
    imageRead_.store(false);
    if (editsFrom) editsBeforeClaim_ = *editsFrom;
    link_ = std::make_unique<link::UnitLink>();
    hasLink_.store(true);
    link_->setLinkTimeout(context_.linkTimeout);
    // A link that does not open stays: the polls report why.
    if (!link::ok(link_->open(context_.transport, address_))) return report(std::move(r));
    std::array<link::IdentityRecord, 1> replies;
    if (!link::ok(link::identify(*link_, replies))) {
        status_.store(UnitStatus::NoIdentify);
        return report(std::move(r));
    }
    identity_ = replies[0];
    // A refusal (another computer holds the unit) is reported by the next poll.
    if (!link::ok(link::reserve(*link_))) return report(std::move(r));
    unitName_ = identity_.name().substr(0, kUnitNameLength);
    r.name = unitName_;
    (void)fullReadOnWorker(editsFrom);
    report(std::move(r));
}

void UnitController::disconnectOnWorker() {
    if (!link_) return;
    (void)link::release(*link_);
    link_.reset();
    hasLink_.store(false);
}

Outcome UnitController::readAllWords(std::array<std::uint32_t, kImageWords>& words) {
    if (!link_) return kFullReadNoLink;
    std::size_t count = kImageWords;
    if (link::Status s = link::readParameters(*link_, count, words); !link::ok(s)) return s;
    if (count < kImageWords) return kFullReadShort;
    return link::Status::Ok;
}

Outcome UnitController::fullReadOnWorker(const ParameterImage* editsFrom) {
    std::array<std::uint32_t, kImageWords> words{};
    if (Outcome s = readAllWords(words); !s.ok()) return s;
    bool kept = false;
    editsBeforeClaim_.reset();
    {
        std::lock_guard g(imageMutex_);
        const ParameterImage defaults = ParameterImage::defaultImage();
        for (std::size_t w = 0; w < kImageWords; ++w) {
            // A word the UI edited after it asked for this read is newer
            // than the unit's and waits to be sent: the settings that edit
            // changed stay, the others are the unit's (a front-panel change
            // to the same channel word is kept).
            // A word set whole (a settings file loaded) keeps every setting.
            const bool whole = ((wholeWords_ >> w) & 1u) != 0;
            if (editsFrom && current_[w] != (*editsFrom)[w]) {
                if (!whole) current_[w] = mergeBySetting(w, (*editsFrom)[w], current_[w], words[w], Prefer::Ours);
                kept = kept || current_[w] != words[w];
                continue;
            }
            // One it edited before the unit was ever read was made to the
            // default image: the settings that edit changed stay (all of a
            // word set whole), the others are the unit's.
            if (((editedWhileSettingUp_ >> w) & 1u) != 0) {
                if (!whole) current_[w] = mergeBySetting(w, defaults[w], current_[w], words[w], Prefer::Ours);
                kept = kept || current_[w] != words[w];
                continue;
            }
            current_[w] = words[w];
        }
        sent_.words = words;
        ++generation_;
        imageRead_.store(true);
        // The set-up reads the unit twice (its claim, then its own read):
        // a file's words stay whole, and its edits kept, through both.
        if (!settingUp_) {
            wholeWords_ = 0;
            editedWhileSettingUp_ = 0;
        }
        if (kept) dirty_.store(true);
    }
    if (kept) worker_.wake();
    if (unitTraceOn()) unitTrace(unitIndex_, "full read " + tracedWords(5, std::span(words).subspan(5, 4)));
    // The image is the unit's now: nothing is left unknown.
    unconfirmed_.reset();
    changesUnread_ = false;
    awaitingPoll_.store(false);
    takenSinceReport_ = 0;
    lastFullRead_ = platform::low32(context_.clock.nowMicros());
    return link::Status::Ok;
}

link::Status UnitController::readVersionOnWorker(link::FirmwareVersion& version) {
    if (!link_) return link::Status::ChannelNoResources;
    return link::readFirmwareVersion(*link_, version);
}

link::Status UnitController::readCatalogueOnWorker(std::vector<link::ModelEntry>& models) {
    if (!link_) return link::Status::ChannelNoResources;
    if (link::Status s = link::readCatalogue(*link_, models); !link::ok(s)) return s;
    if (models.size() > kMaxCatalogueEntries) models.resize(kMaxCatalogueEntries);
    return link::Status::Ok;
}

// Statuses are not checked: the indicators go back to normal at the end
// whatever happened on the way.
void UnitController::identifyOnWorker(int channel) {
    if (!link_) return;
    const link::IndicatorPattern lit = link::identifyPattern(channel);
    const link::IndicatorPattern dark{};
    auto show = [this](std::uint8_t mode, const link::IndicatorPattern* pattern) {
        if (link_) (void)link::setIndicators(*link_, mode, pattern);
    };
    for (int i = 0; i < 4; ++i) {
        show(link::kIndicatorsShowPattern, &lit);
        pause(200'000);
        show(link::kIndicatorsShowPattern, &dark);
        pause(200'000);
    }
    show(link::kIndicatorsNormal, nullptr);
}

link::Status UnitController::renameOnWorker(const std::string& padded) {
    if (!link_) return link::Status::Ok;
    std::array<std::uint32_t, 3> words{};
    link::packText(padded, ' ', words);
    if (link::Status s = link::writeUnitInfo(*link_, words); !link::ok(s)) return s;
    unitName_ = padded;
    UnitReport r;
    r.kind = UnitReport::Kind::Renamed;
    r.name = padded;
    r.byUser = true;
    report(std::move(r));
    restartAfterRename();
    return link::Status::Ok;
}

// The unit restarts its network side after a rename: the connection is
// released, and claimed again once the unit is back.
void UnitController::restartAfterRename() {
    // The window stays live meanwhile: what is edited during the restart,
    // and what was still to be sent, is kept by the claim's read, setting by
    // setting against what the unit held.
    const ParameterImage held = sent();
    disconnectOnWorker();
    pause(context_.renameWait);
    UnitReport done;
    done.kind = UnitReport::Kind::RenameDone;
    report(std::move(done));
    connectOnWorker(&held);
}

}  // namespace quadrel::units
