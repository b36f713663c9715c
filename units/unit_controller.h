// UnitController: one per active unit. It claims the unit, mirrors its 64
// parameter words in several images, polls it every 100 ms (meters, clip,
// indicators, changes made on the unit) and pushes the application's edits,
// all from a worker thread of its own (UnitWorker), so a unit that does not
// answer holds up nobody but its own worker.
//
// Threads and what they share:
//   - UI thread: every edit, the views (UnitPanelState), the unit's record.
//     It asks the worker for connections, renames and identifies, and
//     applies the worker's reports (applyReports: meters, clip, changed
//     channels, renames, the unit's status) in the order they were made.
//   - the worker: the link and everything sent on it (poll, push, connect,
//     set-up reads, rename and its wait, identify), the poll failure count
//     and the bookkeeping of writes whose outcome is unknown. It makes every
//     edit-independent change to the images; the push writes into the
//     current image only the words the unit changed on its own.
//   - The images live behind one short mutex of this unit (never held
//     across network I/O); flags are atomics. Nothing is shared with other
//     units' controllers.
// Without a worker thread (ControllerContext::runWorker false: tools and
// tests) the caller's thread is the worker: requests run at once, and the
// caller polls (pollUnit, pollTurn) and pushes (syncRound) by hand.
//
// A push sends a snapshot of the current image and records exactly that
// snapshot as sent; the dirty flag is cleared only when no edit came after
// the snapshot, so an edit made while a write is in flight is sent next round.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/commands.h"
#include "protocol/status.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "platform/clock.h"
#include "units/message_queue.h"
#include "units/parameter_image.h"
#include "units/shell.h"
#include "units/outcome.h"
#include "units/unit_panel_state.h"
#include "units/unit_record.h"
#include "units/unit_report.h"
#include "units/unit_views.h"
#include "units/unit_worker.h"
#include "units/version_check.h"

namespace quadrel::units {

inline constexpr std::size_t kMaxCatalogueEntries = 191;
inline constexpr std::uint32_t kUnitLinkTimeout = 1'000'000;   // µs, at connection
inline constexpr std::uint32_t kFullReadInterval = 1'000'000;  // µs between a push's full reads
inline constexpr std::uint64_t kRenameRestartWait = 6'000'000; // µs the unit needs after a rename
inline constexpr std::string_view kRenameWaitText = "Renaming the unit, please wait...";

// What every controller of the application shares. Owned by the
// application; outlives every controller.
struct ControllerContext {
    link::UdpTransport& transport;
    platform::Clock& clock;       // meter, clip and full-read times; the waits without a worker
    MessageQueue& messages;       // the main window's queue
    Shell& shell;
    VersionNotices& notices;
    // Renames every roster entry with this identifier (name: up to 12 characters).
    std::function<void(std::uint32_t identifier, const std::string& name)> renameInRoster;
    // The "Update Quadrel firmware..." command.
    std::function<void()> startFirmwareUpdate;
    // The link bus (0 none, 1-8 absolute, 9-16 relative) of a global channel.
    std::function<int(int globalChannel)> busOf;

    std::uint32_t linkTimeout = kUnitLinkTimeout;
    std::uint64_t renameWait = kRenameRestartWait;
    // False: no worker thread; the caller's thread does the unit's network
    // work (tools, and tests that drive polls and pushes by hand).
    bool runWorker = true;
    // UI thread: a unit's set-up ended and its outcome (image, firmware
    // version, catalogue) was taken, when nobody waited for it (see
    // UnitController::setUpShown).
    std::function<void(int unitIndex)> setUpDone = {};
};

class UnitController {
    // Only start() makes controllers.
    struct Key {
        explicit Key() = default;
    };

public:
    // UI thread. Sets a controller up for an active entry: connect (status
    // Available only), default image, full read into the current, sent and
    // saved images, version check and catalogue read (Available only). Views are
    // attached afterwards (attachViews); the caller then adopts the
    // unit-held links. `record` must stay where it is for the controller's
    // life. create() is start() and finishSetUp().
    static std::unique_ptr<UnitController> create(ControllerContext& context, UnitRecord& record,
                                                  int unitIndex);
    // UI thread: the set-up begins on the worker; several units set up at
    // once. The worker first waits for `after` (the releases of the
    // controllers this one replaces: a unit hears its old claim released
    // before the new one is made).
    static std::unique_ptr<UnitController> start(ControllerContext& context, UnitRecord& record,
                                                 int unitIndex,
                                                 std::vector<std::shared_future<void>> after = {});
    // UI thread: waits for the set-up, takes its outcome, and gives the
    // firmware notice it calls for.
    void finishSetUp();
    // UI thread: whether the set-up's outcome has been taken (finishSetUp,
    // or its report applied). Until then the controller shows the default
    // image; an edit made meanwhile is kept by the set-up's reads and sent.
    // Without finishSetUp, the report's arrival calls the context's
    // setUpDone, which owes the unit its firmware notice.
    bool setUpShown() const { return setUpShown_; }
    // UI thread. Stops the worker after the request in hand, then releases
    // the unit and frees the link.
    ~UnitController();
    UnitController(const UnitController&) = delete;
    UnitController& operator=(const UnitController&) = delete;

    // ---- connection; UI thread; each waits for the worker ----
    // Claims the unit (status Available only): link, Identify (failure:
    // NoIdentify), Reserve, name from the identity, full read, views redrawn.
    void connect();
    // Release (result ignored), close and free the link.
    void disconnect();
    // The same without waiting: the future is ready when the worker has
    // done it; then applyReports() shows the outcome. For doing many units
    // at once, or without the UI thread waiting at all: an edit made after
    // connectLater() and before the unit's words are read again is kept
    // (and sent), not replaced by what the unit held.
    std::future<void> connectLater();
    std::future<void> disconnectLater();
    // Release and claim again as one request, so no poll comes between.
    std::future<void> reconnectLater();
    // Sets the link's adaptive time-out back to `micros` (it doubles with
    // every lost reply, up to 4 s); for tools and tests that want a quick
    // verdict on a silent unit.
    void setLinkTimeout(std::uint32_t micros);
    // ReadParameters of 64 words into the current and the sent image.
    Outcome fullRead();
    // Without a worker thread: ReadVersion (remembered, notice given) and
    // the model catalogue (up to 191 entries; empty on failure).
    [[nodiscard]] link::Status checkFirmwareVersion();
    [[nodiscard]] link::Status readCatalogue();

    // ---- polls and pushes ----
    // UI thread (the poll timer): polling on or off for the worker.
    void setPolling(bool on) { worker_.setPolling(on); }
    // The worker (or the caller without one): one poll turn as the poll
    // timer makes it - only for a unit connected or waiting for its first
    // good poll; no link marks it not responding; the poll's outcome is
    // counted (the "not responding" rule) and reported.
    void pollTurn();
    // Without a worker thread: one poll, shown at once, not counted. Tools
    // and tests.
    Outcome pollUnit();
    // Any thread: the push waits for a poll before it writes again (after a
    // write of unknown outcome); a tool that polls by hand polls now.
    bool awaitingPoll() const { return awaitingPoll_.load(); }
    // The worker (or a test in its place): one round; pushes when dirty and
    // not in error.
    void syncRound();
    // The worker: one push of the current image's differences. Exposed for
    // the round; use syncRound.
    Outcome pushChanges();
    // UI thread: applies the reports the worker made since the last call,
    // in order; false when there were none.
    bool applyReports();
    // UI thread: the poll counts as of the last report applied.
    const PollCounts& pollCounts() const { return shownCounts_; }
    // UI thread: the failure count starts again (a reconnection).
    void clearFailures();
    bool threaded() const { return worker_.threaded(); }

    // ---- direct actions; UI thread; the worker makes them ----
    // Flashes the channel's front-panel indicators for 1.6 s; returns at once
    // with a worker (its polls wait meanwhile).
    void identifyChannel(int channel);
    // Renames the unit (cut to 12 characters, blank-padded) and restarts the
    // connection the way the unit needs. Without a worker thread it returns
    // the outcome: Ok also when there was nothing to do (same name, no
    // link); a failed WriteUnitInfo changes nothing else. With one it
    // returns Ok at once, and the new name shows when the unit took it.
    [[nodiscard]] link::Status changeUnitName(std::string_view name);

    // ---- the images ----
    // UI thread. Applies `f(ParameterImage&) -> bool` to the current image
    // under the image lock; when it returns true the image counts as edited
    // and the dirty flag is set. Returns what `f` returned. A change `f` makes
    // while returning false stays in the image without being pushed on its
    // own (bookkeeping that travels with the next push). An edit wakes the
    // worker, which pushes it at once.
    //
    // `wholeWords` (bit w for word w): words `f` sets whole, every setting
    // of them the user's choice (a settings file loaded). Until they are
    // written, a change on the unit that a lost read kept from us until
    // after this edit gives way to them in every setting, not only in those
    // that differ from what we knew. (A change the unit reports otherwise
    // is measured setting by setting from what we knew: one made on its
    // panel just before the load, or just after it, cannot be told apart
    // by any request; the unit's own change is kept.)
    // Only the settings (words 1-41, what a settings file keeps of a unit)
    // are set whole: the others are the unit's to change.
    static constexpr std::uint64_t kSettingWords = ((std::uint64_t{1} << 42) - 1) & ~std::uint64_t{1};
    template <class F>
    bool edit(F&& f, std::uint64_t wholeWords = 0) {
        bool changed = false;
        {
            std::lock_guard g(imageMutex_);
            // While the unit is set up, the words edited are noted: the
            // set-up's reads keep them.
            std::optional<ParameterImage> before;
            if (settingUp_) before = current_;
            changed = std::forward<F>(f)(current_);
            if (changed) {
                ++generation_;
                dirty_.store(true);
                wholeWords_ |= wholeWords & kSettingWords;
            }
            if (before)
                for (std::size_t w = 0; w < kImageWords; ++w)
                    if ((*before)[w] != current_[w]) editedWhileSettingUp_ |= std::uint64_t{1} << w;
        }
        if (changed) worker_.wake();
        return changed;
    }
    // Any thread: copies taken under the image lock.
    ParameterImage current() const;
    ParameterImage sent() const;
    ParameterImage saved() const;
    // UI thread: the image as last saved to or loaded from a settings file.
    // markSaved takes the current image and turns the edited indicator off.
    void setSaved(const ParameterImage& image);
    void markSaved();
    // UI thread: the edited indicator goes off; the saved image stays.
    void clearEditedIndicator();
    // UI thread: what the views last drew; clearShownImages makes the next
    // comparison redraw everything (after the views are rebuilt).
    ParameterImage& panelShown() { return panel_.panelShown(); }
    ParameterImage& stripShown() { return panel_.stripShown(); }
    void clearShownImages() { panel_.clearShownImages(); }
    // UI thread: draws the panel and the strips from the current image now
    // (after linking changed the image).
    void redrawViews() { redrawAll(); }
    // UI thread: views to draw on (everything is drawn once now), or null
    // for none. The views must outlive the controller or be detached first.
    void attachViews(UnitViews* views);

    // ---- flags, any thread ----
    bool dirty() const { return dirty_.load(); }
    // Set by the worker after a failed poll: no push until a good one.
    bool error() const { return error_.load(); }
    void setError(bool on) { error_.store(on); }
    // Lit while words 1-41 of the current image differ from the saved image
    // (kept by the worker's pushes and by renames); the panel reads it
    // when it paints.
    bool editedIndicator() const { return edited_.load(); }
    // Rounds of work the worker made; diagnostics.
    std::uint64_t workerRounds() const { return worker_.rounds(); }

    // ---- the unit ----
    // Any thread: the unit's status (the worker's; the UI's setStatus wins
    // over what the worker set before it).
    UnitStatus status() const { return status_.load(); }
    // UI thread: sets the record's status and the worker's.
    void setStatus(UnitStatus status);
    // Any thread (fixed for the controller's life).
    int unitIndex() const { return unitIndex_; }
    int globalChannel(int channel) const { return unitIndex_ * kChannels + channel; }
    // Any thread: whether the worker holds a link to the unit.
    bool hasLink() const { return hasLink_.load(); }
    // Any thread: the current image holds the unit's words (read since the
    // unit was set up or last claimed), not the default image.
    bool wordsRead() const { return imageRead_.load(); }

    // UI thread, all below; what they return is the controller's.
    UnitRecord& record() { return record_; }
    const std::optional<link::FirmwareVersion>& firmwareVersion() const { return firmware_; }
    const std::vector<link::ModelEntry>& catalogue() const { return catalogue_; }
    std::uint32_t changeMask() const { return panel_.changeMask(); }
    const ChannelIndicators& indicators(int channel) const { return panel_.indicators(channel); }
    void acknowledgeClip(int channel) { panel_.acknowledgeClip(channel); }
    bool clockLockLit() const { return panel_.clockLockLit(); }
    KnobDrag& knobDrag() { return panel_.knobDrag(); }

    // For start() only (the key cannot be made elsewhere).
    UnitController(Key, ControllerContext& context, UnitRecord& record, int unitIndex);

private:
    // ---- the worker's side (unit_connection.cpp, unit_poll.cpp, unit_push.cpp) ----
    void setUpOnWorker();
    // `editsFrom`: the current image when the UI asked for the connection;
    // words edited since are newer than the unit's and are kept by its read.
    void connectOnWorker(const ParameterImage* editsFrom = nullptr);
    void disconnectOnWorker();
    Outcome fullReadOnWorker(const ParameterImage* editsFrom = nullptr);
    link::Status readVersionOnWorker(link::FirmwareVersion& version);
    link::Status readCatalogueOnWorker(std::vector<link::ModelEntry>& models);
    void identifyOnWorker(int channel);
    link::Status renameOnWorker(const std::string& padded);
    // The connection's restart after a rename, either way it was made.
    void restartAfterRename();
    // ReadParameters of all 64 words; fewer is kFullReadShort.
    Outcome readAllWords(std::array<std::uint32_t, kImageWords>& words);
    // One poll's requests; the report to show (outcome set).
    UnitReport pollOnWorker();
    // Under imageMutex_: the unit's 64 words become the sent image. A word
    // the unit holds that is neither what we last knew nor what a write of
    // unknown outcome tried (unconfirmed_) is the unit's own change; it goes
    // into the current image where no edit of ours waits for that word, or
    // where the edit waiting is older than the unit's report: the word still
    // holds what it held in `editsBefore`. True when the current image took one.
    bool takeUnitWordsLocked(const std::array<std::uint32_t, kImageWords>& words,
                             const ParameterImage* editsBefore, const char* why);
    // Under imageMutex_, after a write of unknown outcome: whether the unit
    // holds, in a word that write changed and that has a change-mask bit of
    // its own, what the word held before.
    bool triedWordsMissingLocked(const std::array<std::uint32_t, kImageWords>& words) const;
    // Word w was set whole (edit's `wholeWords`) after the changed-words
    // read that was lost.
    bool wholeSinceLostReadLocked(std::size_t w) const;
    void report(UnitReport r);
    // Waits `micros` (the worker's own wait, cut short when it stops; the
    // context's clock without a worker thread).
    void pause(std::uint64_t micros);

    // ---- the UI side ----
    // Runs `task` on the worker and waits; then shows what it reported.
    void runAndShow(std::function<void()> task);
    void applyReport(UnitReport& r);
    void redrawAll();

    ControllerContext& context_;
    UnitRecord& record_;
    const int unitIndex_;
    const platform::Ipv4Address address_;
    std::atomic<UnitStatus> status_;
    std::atomic<bool> hasLink_{false};

    // The images and the edit generation, under imageMutex_.
    mutable std::mutex imageMutex_;
    // Until the set-up has read the unit: its default image.
    ParameterImage current_ = ParameterImage::defaultImage();
    ParameterImage sent_;
    ParameterImage saved_ = ParameterImage::defaultImage();
    // Under the image lock: the set-up has not read the unit yet, and the
    // words the UI edited meanwhile.
    bool settingUp_ = true;
    std::uint64_t editedWhileSettingUp_ = 0;
    std::uint64_t generation_ = 0;

    // ---- the worker's, and nobody else's ----
    std::unique_ptr<link::UnitLink> link_;
    link::IdentityRecord identity_;
    std::string unitName_;        // the name as the worker last learnt it
    std::uint64_t workerEpoch_ = 0;
    PollCounts counts_;
    bool clockLit_ = false;
    std::optional<link::FirmwareVersion> setUpFirmware_;
    std::vector<link::ModelEntry> setUpCatalogue_;
    // A write whose reply did not come back or did not check: the unit may
    // or may not hold these words. Nothing is written again until a read
    // of the unit tells, so a change made on the unit meanwhile is not
    // written over by a blind repeat.
    std::optional<ParameterImage> unconfirmed_;
    // A changed-words read failed after the unit may have cleared its
    // change mask (a lost reply): those changes will not be reported
    // again, so the next polls read the whole image until one succeeds.
    bool changesUnread_ = false;
    // The current image when that read failed: edits made since are newer
    // than the changes it lost and are kept.
    ParameterImage currentAtLostRead_;
    // Likewise for a unit-information read (a rename made on the unit).
    bool infoUnread_ = false;
    // When the unit last refused that read.
    std::optional<std::uint32_t> infoRefusedAt_;
    // Words the push's reads took from the unit since the last change
    // report: the report names them again, as changes already taken.
    std::uint64_t takenSinceReport_ = 0;
    std::uint32_t lastFullRead_ = 0;
    // When a poll last tried to read the words of a unit never read.
    std::uint32_t lastImageReadTry_ = 0;
    // Words an edit set whole (see edit), not yet written; under the image
    // lock. And those of them set before the lost changed-words read.
    std::uint64_t wholeWords_ = 0;
    std::uint64_t wholeAtLostRead_ = 0;
    // The catalogue read at set-up failed; when it was last tried.
    bool catalogueUnread_ = false;
    std::uint32_t lastCatalogueTry_ = 0;
    // A claim whose read failed: the image as the UI asked for the claim,
    // so the read a later poll makes still keeps the edits made since.
    std::optional<ParameterImage> editsBeforeClaim_;
    std::uint64_t pushedGeneration_ = 0;
    // The current image holds what the unit holds (a full read succeeded
    // since set-up). Until then it is the default image, and pushing it
    // would write the defaults over the unit's settings: pushes wait, and
    // each good poll tries the read again.
    std::atomic<bool> imageRead_{false};
    // The push's full read found words the unit changed without reporting
    // them (a front-panel change whose changed-words read was lost) and took
    // them into the current image; the next poll redraws.
    bool adoptedFromUnit_ = false;
    // Set by the push or a failed changed-words read, cleared by the next
    // good poll: the push writes nothing meanwhile (see pushChanges).
    std::atomic<bool> awaitingPoll_{false};

    std::atomic<bool> dirty_{false};
    std::atomic<bool> error_{false};
    std::atomic<bool> edited_{false};

    // ---- the UI thread's ----
    std::uint64_t uiEpoch_ = 0;
    PollCounts shownCounts_;
    std::optional<link::FirmwareVersion> firmware_;
    std::vector<link::ModelEntry> catalogue_;
    std::future<void> setUp_;
    // UI thread: the set-up's outcome was taken; finishSetUp is taking it.
    bool setUpShown_ = false;
    bool finishingSetUp_ = false;
    UnitPanelState panel_;

    ReportQueue reports_;
    // Last: its thread runs the members above and is stopped first.
    UnitWorker worker_;
};

}  // namespace quadrel::units
