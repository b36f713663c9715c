// One framework instance under an LV2 host, without LV2 itself: the
// adapter's core, which the LV2 entry points (lv2_plugin.cpp) and the tests
// drive alike.
//
// Threads:
// - the host's audio thread calls connect() and run(): it reads the control
//   ports, notes the ones the host changed, writes the output ports from the
//   last published values and passes the audio. It takes no lock it could
//   wait for (the instance's render runs only when its lock is free at once;
//   otherwise the same pass-through is done here).
// - a service thread (the adapter's own, or a test) calls service(): it
//   hands the noted changes to the instance, runs the instance's idle work
//   (which may wait on Orvalink) and publishes controls, meter and indicators.
// - the host's other threads save and restore the settings chunk; the editor
//   uses the instance under lock().
// Every call into the framework instance holds the instance lock, so the
// instance gets one call at a time, as the framework wants.
//
// Which port changes are edits: the values the ports hold when the plugin
// first runs, and those the host writes together with a state restore, are
// the host's copies, not the user's, and are not handed on (the restored
// chunk carries them through the plug-in's own rules). Every later change is
// an edit.
//
// The first-restore rule: the instance drops the first settings restore it
// gets, so an instance in a reopened session shows the channel as the unit
// has it. A host restore, if one comes, is that first restore; an instance
// the host never restores (a fresh insert) gets an empty one from here before
// its first edit, so its edits are sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "plugin/framework/errors.h"
#include "plugin/framework/instance.h"
#include "plugin/lv2/port_layout.h"

namespace quadrel::plugin::lv2 {

struct IndicatorState {
    int clip = 0;   // 0 dark, 1 held, 2 lit
    int saver = 0;  // 0 or 1
};
using IndicatorReader = std::function<IndicatorState(const fw::Instance&)>;

class AdaptedInstance {
public:
    AdaptedInstance(std::unique_ptr<fw::Instance> instance, PortLayout layout, IndicatorReader indicators);
    ~AdaptedInstance();
    AdaptedInstance(const AdaptedInstance&) = delete;
    AdaptedInstance& operator=(const AdaptedInstance&) = delete;

    const PortLayout& layout() const { return layout_; }

    // ---- Audio thread ----
    void connect(std::uint32_t port, void* data);
    void run(std::uint32_t frames);

    // ---- Service thread ----
    // Hands on the edits, idles, publishes. Returns whether anything shown
    // (a control, meter or indicator) changed.
    bool service();

    // ---- Host threads ----
    std::vector<std::uint8_t> saveChunk();
    // Counts as the host's restore (see above); kBadSettingsChunk for a
    // chunk the instance refuses (an empty one included).
    [[nodiscard]] fw::ErrorCode restoreChunk(std::span<const std::uint8_t> chunk);
    // The last published value of an output port (any thread).
    float published(std::uint32_t port) const {
        return port < layout_.count() ? outputs_[port].load(std::memory_order_relaxed) : 0.0f;
    }

    // ---- UI (host's user-interface thread) ----
    // The UI is about to write `value` to control port `port`, to show the
    // host a value the instance took by itself (from the editor or the
    // unit). When the port comes back with it, that is no edit: a late copy
    // of a value the control has left since must not pull it back.
    // A write that cannot change the port (it holds that value already, or
    // will once the copies expected before are in) comes back as nothing
    // and is not expected; neither is one to a port the plugin has not run
    // with yet, whose first value is the host's copy anyway. Expected, such
    // a copy (the UI copies every value as it opens) would take the user's
    // edit back to that value for its echo.
    void expectEcho(std::uint32_t port, float value);

    // ---- Editor (host's user-interface thread) ----
    // The instance, while the returned lock is held.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
    // The same without waiting: not owned while another thread has the
    // instance (its idle work can wait on Orvalink for a while).
    std::unique_lock<std::mutex> tryLock() { return std::unique_lock(mutex_, std::try_to_lock); }
    fw::Instance& instance() { return *instance_; }
    // Before an edit that does not come through the ports (the editor's):
    // gives a fresh instance its empty first restore, so the edit is sent.
    // The caller holds lock().
    void ensureFirstRestore();

private:
    void publish();
    // Whether a port's new value is an expected echo; takes it and the
    // port's older ones. Service thread.
    bool takeEcho(std::uint32_t port, float value);
    // Forgets the echoes not back after about a second: the host dropped
    // those writes. Under echoMutex_.
    void dropLostEchoes();

    struct Echo {
        std::uint32_t port;
        float value;
        std::uint64_t pass;  // passes_ when expected
    };

    std::unique_ptr<fw::Instance> instance_;
    PortLayout layout_;
    IndicatorReader indicators_;
    std::mutex mutex_;

    // Audio thread only.
    std::vector<void*> buffers_;
    std::vector<float> seen_;
    std::vector<bool> seenAny_;  // seen_ holds the port's value
    bool started_ = false;

    // Between threads.
    std::unique_ptr<std::atomic<float>[]> edits_;      // per port
    std::atomic<std::uint64_t> editMask_{0};          // bit per control index
    std::atomic<std::uint64_t> passes_{0};            // service passes made
    std::atomic<bool> restoreCame_{false};             // until the next run
    std::unique_ptr<std::atomic<float>[]> outputs_;    // per port
    // What each control port held at the last run, once it has run.
    std::unique_ptr<std::atomic<float>[]> held_;
    std::unique_ptr<std::atomic<bool>[]> heldKnown_;

    std::mutex echoMutex_;
    std::deque<Echo> echoes_;  // oldest first

    // Under the lock.
    bool restored_ = false;
    std::vector<float> lastPublished_;
};

}  // namespace quadrel::plugin::lv2
