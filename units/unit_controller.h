// UnitController: one per active unit. It claims the unit, mirrors its 64
// parameter words in several images, polls it every 100 ms on the UI thread
// (meters, clip, indicators, changes made on the unit) and pushes the
// application's edits from a sync thread of its own.
//
// Threads and what they share:
//   - UI thread: setup, connect/disconnect, the poll, rename, identify, every
//     edit, the views. It makes every edit to the current image; the push
//     writes into it only the words the unit changed on its own.
//   - the sync thread: every 10 ms while the dirty flag is set and the error
//     flag is clear, one push under the unit lock.
//   - The images live behind one short mutex (never held across network
//     I/O); the flags are atomics; the link is used only under the unit lock
//     (UnitLock), and is replaced only on the UI thread.
//
// A push sends a snapshot of the current image and records exactly that
// snapshot as sent; the dirty flag is cleared only when no edit came after
// the snapshot, so an edit made while a write is in flight is sent next round.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/commands.h"
#include "link/status.h"
#include "link/udp_transport.h"
#include "link/unit_link.h"
#include "platform/clock.h"
#include "units/message_queue.h"
#include "units/parameter_image.h"
#include "units/shell.h"
#include "units/unit_lock.h"
#include "units/unit_record.h"
#include "units/unit_views.h"
#include "units/version_check.h"

namespace quadrel::units {

// Application codes of the full read, beyond the link's own statuses.
inline constexpr link::Status kFullReadShort = static_cast<link::Status>(1'000'010);   // < 64 words
inline constexpr link::Status kFullReadNoLink = static_cast<link::Status>(1'000'011);  // no link
// A push held back: the unit's words were never read since it was set up.
inline constexpr link::Status kImageNotRead = static_cast<link::Status>(1'000'012);
// A push held back until the next poll has read the unit's change report.
inline constexpr link::Status kAwaitingPoll = static_cast<link::Status>(1'000'013);

inline constexpr std::size_t kMaxCatalogueEntries = 191;
inline constexpr std::uint32_t kUnitLinkTimeout = 1'000'000;   // µs, at connection
inline constexpr std::uint32_t kFullReadInterval = 1'000'000;  // µs between a push's full reads
inline constexpr std::uint32_t kClipHoldDelay = 1'000'000;     // µs red before amber
inline constexpr double kMeterDecayPerMs = 0.04;               // meter steps per millisecond
inline constexpr std::uint64_t kRenameRestartWait = 6'000'000; // µs the unit needs after a rename
inline constexpr int kSyncPeriodMs = 10;
inline constexpr int kStopWaitRounds = 1000;                   // × 10 ms at destruction
inline constexpr std::string_view kRenameWaitText = "Renaming the unit, please wait...";

// What every controller of the application shares. Owned by the
// application; outlives every controller.
struct ControllerContext {
    link::UdpTransport& transport;
    platform::Clock& clock;       // meter, clip and full-read times; the rename wait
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
    // Tests drive the sync rounds themselves (syncRound) when this is false.
    bool runSyncThread = true;
};

// The indicators of one channel as the poll last set them. UI thread.
struct ChannelIndicators {
    double meter = 0.0;                // displayed level
    std::uint32_t lastMeterUpdate = 0; // low 32 bits of the clock
    std::uint32_t lastClipReport = 0;
    ClipState clip = ClipState::Off;
    bool sessionSaverLit = false;
};

// A gain or harmonics knob drag in progress. UI thread.
struct KnobDrag {
    bool active = false;
    int channel = 0;
    bool harmonics = false;
    int startValue = 0;
};

class UnitController {
    // Only create() makes controllers.
    struct Key {
        explicit Key() = default;
    };

public:
    // UI thread. Sets a controller up for an active entry: connect (status
    // 100 only), default image, full read into the current, sent and saved
    // images, version check and catalogue read (status 100 only), then the
    // sync thread. Views are attached afterwards (attachViews); the caller
    // then adopts the unit-held links. `record` must stay where it is for
    // the controller's life.
    static std::unique_ptr<UnitController> create(ControllerContext& context, UnitRecord& record,
                                                  int unitIndex);
    // UI thread. Stops the sync thread (waiting up to 1000 × 10 ms for it),
    // then releases the unit and frees the link.
    ~UnitController();
    UnitController(const UnitController&) = delete;
    UnitController& operator=(const UnitController&) = delete;

    // ---- connection; UI thread, each waits for the unit lock ----
    // Claims the unit (status 100 only): link, Identify (failure: status 97),
    // Reserve, name from the identity, full read, views redrawn.
    void connect();
    // Release (result ignored), close and free the link.
    void disconnect();
    // Sets the link's adaptive time-out back to `micros` (it doubles with
    // every lost reply, up to 4 s); for tools and tests that want a quick
    // verdict on a silent unit.
    void setLinkTimeout(std::uint32_t micros);
    // ReadParameters of 64 words into the current and the sent image.
    [[nodiscard]] link::Status fullRead();
    // ReadVersion; remembers the version and gives the notice it calls for.
    [[nodiscard]] link::Status checkFirmwareVersion();
    // The model catalogue, up to 191 entries; empty on failure.
    [[nodiscard]] link::Status readCatalogue();

    // ---- the worker ----
    // UI thread, from the poll driver: one poll. A busy unit lock skips the
    // turn: it returns Ok and pollSkipped() says so.
    [[nodiscard]] link::Status pollUnit();
    // UI thread: the last pollUnit() found the unit lock busy and polled nothing.
    bool pollSkipped() const { return pollSkipped_; }
    // Any thread: the push waits for a poll before it writes again (after a
    // write of unknown outcome); a tool that polls by hand polls now.
    bool awaitingPoll() const { return awaitingPoll_.load(); }
    // Sync thread (or a test in its place): one round; pushes when dirty and
    // not in error, if the unit lock is free.
    void syncRound();
    // Sync thread, with the unit lock held: one push of the current image's
    // differences. Exposed for the sync round; use syncRound.
    [[nodiscard]] link::Status pushChanges();

    // ---- direct actions; UI thread, each waits for the unit lock ----
    // Flashes the channel's front-panel indicators; blocks 1.6 s of clock time.
    void identifyChannel(int channel);
    // Renames the unit (cut to 12 characters, blank-padded) and restarts the
    // connection the way the unit needs. Ok also when there was nothing to
    // do (same name, no link); a failed WriteUnitInfo changes nothing else.
    [[nodiscard]] link::Status changeUnitName(std::string_view name);

    // ---- the images ----
    // UI thread. Applies `f(ParameterImage&) -> bool` to the current image
    // under the image lock; when it returns true the image counts as edited
    // and the dirty flag is set. Returns what `f` returned. A change `f` makes
    // while returning false stays in the image without being pushed on its
    // own (bookkeeping that travels with the next push). An edit wakes the
    // sync thread, which sleeps while there is nothing to send.
    template <class F>
    bool edit(F&& f) {
        bool changed = false;
        {
            std::lock_guard g(imageMutex_);
            changed = std::forward<F>(f)(current_);
            if (changed) {
                ++generation_;
                dirty_.store(true);
            }
        }
        if (changed) wakeSync();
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
    ParameterImage& panelShown() { return panelShown_; }
    ParameterImage& stripShown() { return stripShown_; }
    void clearShownImages();
    // UI thread: draws the panel and the strips from the current image now
    // (after linking changed the image).
    void redrawViews() { redrawAll(); }
    // UI thread: views to draw on (everything is drawn once now), or null
    // for none. The views must outlive the controller or be detached first.
    void attachViews(UnitViews* views);

    // ---- flags, any thread ----
    bool dirty() const { return dirty_.load(); }
    bool error() const { return error_.load(); }
    void setError(bool on) { error_.store(on); }
    // Lit while words 1-41 of the current image differ from the saved image
    // (kept by the sync thread's pushes and by renames); the panel reads it
    // when it paints.
    bool editedIndicator() const { return edited_.load(); }
    bool stopped() const { return stopped_.load(); }
    // The rounds the sync thread has made (it makes none while nothing is
    // dirty); for tests and diagnostics.
    std::uint64_t syncRounds() const { return syncRounds_.load(); }

    // ---- the unit ----
    // Any thread: the unit's status as last set through setStatus.
    std::uint32_t status() const { return status_.load(); }
    // UI thread: sets the record's status and the copy the sync thread reads.
    void setStatus(std::uint32_t status);
    // Any thread (fixed for the controller's life).
    int unitIndex() const { return unitIndex_; }
    int globalChannel(int channel) const { return unitIndex_ * kChannels + channel; }

    // UI thread, all below; what they return is the controller's.
    UnitRecord& record() { return record_; }
    bool hasLink() const { return link_ != nullptr; }
    const link::IdentityRecord& identity() const { return identity_; }
    const std::optional<link::FirmwareVersion>& firmwareVersion() const { return firmware_; }
    const std::vector<link::ModelEntry>& catalogue() const { return catalogue_; }
    std::uint32_t changeMask() const { return changeMask_; }
    const ChannelIndicators& indicators(int channel) const {
        return indicators_[static_cast<std::size_t>(channel)];
    }
    // The user clicked the clip LED: it goes dark.
    void acknowledgeClip(int channel);
    bool clockLockLit() const { return clockLit_; }
    KnobDrag& knobDrag() { return knobDrag_; }

    // For create() only (the key cannot be made elsewhere).
    UnitController(Key, ControllerContext& context, UnitRecord& record, int unitIndex);

private:
    // With the unit lock held.
    void connectLocked();
    void disconnectLocked();
    link::Status fullReadLocked();
    // ReadParameters of all 64 words; fewer is kFullReadShort.
    link::Status readAllWordsLocked(std::array<std::uint32_t, kImageWords>& words);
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
    void renameFromUnitLocked(const std::string& name);
    void redrawAll();

    void pollChannel(int channel, const link::PollResult& poll, const ParameterImage& image,
                     std::uint32_t now);
    void refreshChangedChannel(int channel, const ParameterImage& image);
    void postEvent(std::int64_t code, int channel);

    void startSyncThread();
    void stopSyncThread();
    void syncLoop();
    void wakeSync();

    ControllerContext& context_;
    UnitRecord& record_;
    const int unitIndex_;
    std::atomic<std::uint32_t> status_;

    // Under the unit lock; replaced only on the UI thread.
    std::unique_ptr<link::UnitLink> link_;
    link::IdentityRecord identity_;

    // The images and the edit generation, under imageMutex_.
    mutable std::mutex imageMutex_;
    ParameterImage current_;
    ParameterImage sent_;
    ParameterImage saved_;
    std::uint64_t generation_ = 0;

    // UI thread.
    ParameterImage panelShown_;
    ParameterImage stripShown_;
    std::uint32_t changeMask_ = 0;
    bool unitChanged_ = false;
    // The current image holds what the unit holds (a full read succeeded
    // since set-up). Until then it is the default image, and pushing it
    // would write the defaults over the unit's settings: pushes wait, and
    // each good poll tries the read again.
    std::atomic<bool> imageRead_{false};
    // The push's full read found words the unit changed without reporting
    // them (a front-panel change whose changed-words read was lost) and took
    // them into the current image; the next poll redraws (UI thread).
    std::atomic<bool> adoptedFromUnit_{false};
    bool clockLit_ = false;
    bool pollSkipped_ = false;
    std::array<ChannelIndicators, kChannels> indicators_{};
    KnobDrag knobDrag_;
    std::vector<link::ModelEntry> catalogue_;
    std::optional<link::FirmwareVersion> firmware_;
    NoViews noViews_;
    UnitViews* views_ = &noViews_;
    bool hasViews_ = false;

    // With the unit lock held (the poll or the push).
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
    // Set by the push or a failed changed-words read, cleared by the next
    // good poll: the push writes nothing meanwhile (see pushChanges).
    std::atomic<bool> awaitingPoll_{false};
    // Words the push's reads took from the unit since the last change
    // report: the report names them again, as changes already taken.
    std::uint64_t takenSinceReport_ = 0;

    // Sync thread (the push), with the unit lock held.
    std::atomic<std::uint32_t> lastFullRead_{0};
    std::uint64_t pushedGeneration_ = 0;

    std::atomic<bool> dirty_{false};
    std::atomic<bool> error_{false};
    std::atomic<bool> edited_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<std::uint64_t> syncRounds_{0};
    std::mutex syncMutex_;
    std::condition_variable syncWake_;
    std::thread syncThread_;
};

}  // namespace quadrel::units
