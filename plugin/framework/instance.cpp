/*
 * Default instance behaviour: control changes go through setControlValue, which reports only real
 * changes; a restore loads every control with reports held back and then reports them all;
 * rendering copies inputs to outputs channel by channel.
 */
#include "plugin/framework/instance.h"

#include <algorithm>

namespace quadrel::plugin::framework {

void Instance::hostSetControl(int index, ControlValue value) {
    if (controls_.at(index)) setControlValue(index, value);
}

void Instance::hostUpdateMeters() {
    std::vector<MeterReading> readings(static_cast<std::size_t>(controls_.meterCount()));
    meterValues(readings);
    // Meters are numbered from 1 in the table, so reading i goes to meter i + 1.
    for (std::size_t i = 0; i < readings.size(); ++i) controls_.meter(static_cast<int>(i) + 1)->setReading(readings[i]);
}

View* Instance::hostOpenEditor(const ViewFactory& factory) {
    editor_ = createEditorView(factory);
    return editor_.get();
}

View* Instance::findView(FourCharCode viewId) const { return editor_ ? editor_->find(viewId) : nullptr; }

void Instance::redrawViews(FourCharCode viewId) const {
    if (!editor_) return;
    for (View* v : editor_->findAll(viewId)) v->invalidate();
}

void Instance::setControlValue(int index, ControlValue value) {
    Control* control = controls_.at(index);
    if (!control) return;
    const ControlValue before = control->value();
    control->setValue(value);
    // The change is judged on the value the control keeps after setValue, so a value it turns back
    // into the old one reports nothing.
    if (!restoring_ && control->value() != before) controlValueChanged(index);
}

void Instance::loadControlFromSettings(int index, const StoredControls& stored) {
    const Control* control = controls_.at(index);
    if (!control) return;
    if (const auto value = stored.find(control->id())) setControlValue(index, *value);
}

ErrorCode Instance::restoreSettings(FourCharCode chunkId, std::span<const std::uint8_t> data) {
    if (chunkId != kControlsChunkId) return kBadSettingsChunk;
    const auto stored = decodeControlsChunk(data);
    if (!stored) return kBadSettingsChunk;
    restoring_ = true;
    for (int i = 1; i <= controls_.count(); ++i) loadControlFromSettings(i, *stored);
    restoring_ = false;
    // Every control is reported once the flag is cleared, including those the chunk did not name.
    for (int i = 1; i <= controls_.count(); ++i) controlValueChanged(i);
    return kOk;
}

void Instance::render(AudioBlock& block) {
    for (std::size_t i = 0; i < block.outputs.size(); ++i) {
        AudioChannel& out = block.outputs[i];
        if (!out.samples) continue;
        if (i < block.inputs.size() && block.inputs[i].samples) {
            const AudioChannel& in = block.inputs[i];
            // Copies no more than the input holds, its buffer allows or the output can take;
            // in.count 512, in.capacity 256 and out.capacity 1024 give 256.
            out.count = std::min({in.count, in.capacity, out.capacity});
            std::copy_n(in.samples, out.count, out.samples);
        } else {
            // An output with no matching input gets silence as long as the first input's block,
            // capped by its own capacity; with no inputs at all it gets no samples.
            out.count = block.inputs.empty() ? 0 : std::min(block.inputs[0].count, out.capacity);
            std::fill_n(out.samples, out.count, 0.0f);
        }
    }
}

}  // namespace quadrel::plugin::framework
