#include "plugin/lv2/adapted_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "plugin/framework/controls_chunk.h"

namespace quadrel::plugin::lv2 {

AdaptedInstance::AdaptedInstance(std::unique_ptr<fw::Instance> instance, PortLayout layout,
                                 IndicatorReader indicators)
    : instance_(std::move(instance)),
      layout_(std::move(layout)),
      indicators_(std::move(indicators)),
      buffers_(layout_.count(), nullptr),
      seen_(layout_.count(), 0.0f),
      seenAny_(layout_.count(), false),
      edits_(std::make_unique<std::atomic<float>[]>(layout_.count())),
      outputs_(std::make_unique<std::atomic<float>[]>(layout_.count())),
      held_(std::make_unique<std::atomic<float>[]>(layout_.count())),
      heldKnown_(std::make_unique<std::atomic<bool>[]>(layout_.count())),
      lastPublished_(layout_.count(), -1.0f) {
    std::lock_guard guard(mutex_);
    publish();
}

AdaptedInstance::~AdaptedInstance() = default;

void AdaptedInstance::connect(std::uint32_t port, void* data) {
    if (port < buffers_.size()) buffers_[port] = data;
}

void AdaptedInstance::run(std::uint32_t frames) {
    // The host's copies (first run, a restore just made) set what counts as
    // unchanged; only later changes are edits. The flag is taken on every
    // run: a restore before the first run must not make the second one's
    // changes copies too.
    const bool restoreCame = restoreCame_.exchange(false);
    const bool hostCopies = !started_ || restoreCame;
    started_ = true;
    std::uint64_t edited = 0;
    for (std::uint32_t p = 0; p < layout_.count(); ++p) {
        const PortInfo& info = layout_.ports[p];
        if (!buffers_[p]) continue;
        float* value = static_cast<float*>(buffers_[p]);
        if (info.role == PortRole::Control) {
            const float v = *value;
            if (seenAny_[p] && (v == seen_[p] || (std::isnan(v) && std::isnan(seen_[p])))) continue;
            // A port's first value (at the first run, or whenever the host
            // connects it) is the host's copy as well.
            const bool first = !seenAny_[p];
            seenAny_[p] = true;
            seen_[p] = v;
            held_[p].store(v, std::memory_order_relaxed);
            heldKnown_[p].store(true, std::memory_order_release);
            if (hostCopies || first) continue;
            edits_[p].store(v, std::memory_order_relaxed);
            edited |= std::uint64_t{1} << info.controlIndex;
        } else if (info.role != PortRole::AudioIn && info.role != PortRole::AudioOut) {
            *value = outputs_[p].load(std::memory_order_relaxed);
        }
    }
    if (edited) editMask_.fetch_or(edited, std::memory_order_release);

    auto* in = static_cast<float*>(buffers_[layout_.audioIn]);
    auto* out = static_cast<float*>(buffers_[layout_.audioOut]);
    if (!out || in == out) return;
    if (!in) {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    std::unique_lock guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock()) {
        // The instance is busy on another thread: the same pass-through the
        // real-time form's processing does.
        std::memmove(out, in, frames * sizeof(float));
        return;
    }
    fw::AudioChannel input{in, frames, frames};
    fw::AudioChannel output{out, frames, 0};
    fw::AudioBlock block{std::span(&input, 1), std::span(&output, 1)};
    instance_->hostRender(block);
    if (output.count < frames) std::fill(out + output.count, out + frames, 0.0f);
}

bool AdaptedInstance::service() {
    const std::uint64_t edited = editMask_.exchange(0, std::memory_order_acquire);
    std::lock_guard guard(mutex_);
    if (edited) ensureFirstRestore();
    // Control index order: an input selection takes effect before the gain
    // that comes with it is read in the input's range.
    for (int index = 1; index < static_cast<int>(layout_.controlPort.size()); ++index) {
        if (!(edited & (std::uint64_t{1} << index))) continue;
        const std::uint32_t port = layout_.controlPort[static_cast<std::size_t>(index)];
        const fw::Control* control = instance_->controls().at(index);
        if (!control) continue;
        // A value the control holds already (in the port's units) changes
        // nothing: the gain's finer value from the editor's dial stays.
        const float portValue = edits_[port].load(std::memory_order_relaxed);
        if (takeEcho(port, portValue)) continue;
        const fw::ControlValue value = portToControl(*control, portValue);
        if (controlValueToPort(*control, value) == controlToPort(*control)) continue;
        instance_->hostSetControl(index, value);
    }
    passes_.fetch_add(1, std::memory_order_relaxed);
    instance_->hostIdle();
    instance_->hostUpdateMeters();
    const std::vector<float> before = lastPublished_;
    publish();
    return before != lastPublished_;
}

namespace {
// An echo not back after this many service passes (about a second) never
// comes: the host dropped the write.
constexpr std::uint64_t kEchoPasses = 32;
constexpr std::size_t kMostEchoes = 64;
}  // namespace

void AdaptedInstance::expectEcho(std::uint32_t port, float value) {
    if (port >= layout_.count()) return;
    std::lock_guard guard(echoMutex_);
    dropLostEchoes();
    // What the port holds once the copies expected before are in.
    float holds;
    const auto last = std::find_if(echoes_.rbegin(), echoes_.rend(), [&](const Echo& e) { return e.port == port; });
    if (last != echoes_.rend()) {
        holds = last->value;
    } else {
        if (!heldKnown_[port].load(std::memory_order_acquire)) return;
        holds = held_[port].load(std::memory_order_relaxed);
    }
    if (holds == value) return;
    if (echoes_.size() >= kMostEchoes) echoes_.pop_front();
    echoes_.push_back({port, value, passes_.load(std::memory_order_relaxed)});
}

void AdaptedInstance::dropLostEchoes() {
    const std::uint64_t now = passes_.load(std::memory_order_relaxed);
    while (!echoes_.empty() && now - echoes_.front().pass > kEchoPasses) echoes_.pop_front();
}

bool AdaptedInstance::takeEcho(std::uint32_t port, float value) {
    std::lock_guard guard(echoMutex_);
    dropLostEchoes();
    // The oldest echo of that value: later ones may still come. The host
    // may apply only the last of several writes, so the port's echoes
    // before it go with it.
    const auto match = std::find_if(echoes_.begin(), echoes_.end(),
                                    [&](const Echo& e) { return e.port == port && e.value == value; });
    if (match == echoes_.end()) return false;
    const auto end = std::next(match);
    echoes_.erase(std::remove_if(echoes_.begin(), end, [&](const Echo& e) { return e.port == port; }), end);
    return true;
}

void AdaptedInstance::ensureFirstRestore() {
    if (restored_) return;
    // A fresh instance: the host never restored it. Its empty first restore
    // lets the edits through.
    (void)instance_->hostRestoreSettings(fw::kControlsChunkId, {});
    restored_ = true;
}

void AdaptedInstance::publish() {
    const auto set = [&](std::uint32_t port, float v) {
        outputs_[port].store(v, std::memory_order_relaxed);
        lastPublished_[port] = v;
    };
    fw::ControlTable& table = instance_->controls();
    for (int index = 1; index < static_cast<int>(layout_.shownPort.size()); ++index) {
        const std::uint32_t port = layout_.shownPort[static_cast<std::size_t>(index)];
        if (const fw::Control* c = table.at(index); c && port != kNoPort) set(port, controlToPort(*c));
    }
    const fw::Meter* meter = table.meterCount() > 0 ? table.meter(1) : nullptr;
    set(layout_.meter, meter ? static_cast<float>(static_cast<double>(meter->reading().level) / fw::kControlMax) : 0.0f);
    const IndicatorState lights = indicators_ ? indicators_(*instance_) : IndicatorState{};
    set(layout_.clip, static_cast<float>(lights.clip));
    set(layout_.saver, static_cast<float>(lights.saver));
}

std::vector<std::uint8_t> AdaptedInstance::saveChunk() {
    std::lock_guard guard(mutex_);
    return instance_->hostSaveSettings();
}

fw::ErrorCode AdaptedInstance::restoreChunk(std::span<const std::uint8_t> chunk) {
    fw::ErrorCode result;
    {
        std::lock_guard guard(mutex_);
        restored_ = true;
        result = instance_->hostRestoreSettings(fw::kControlsChunkId, chunk);
        publish();
    }
    restoreCame_.store(true);
    return result;
}

}  // namespace quadrel::plugin::lv2
