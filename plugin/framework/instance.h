// One plug-in instance as the plug-in sees it. The plug-in derives its
// instance class from Instance and overrides the hooks (protected virtuals);
// a format adapter drives the instance only through the host...() calls and
// never sees the plug-in's own class. The framework starts no threads: every
// call comes on a host thread, one call at a time per instance (the adapter
// serialises them), and nothing here locks.
//
// Life: the group's factory builds the instance, the framework calls
// initialise() once, then any of the calls below until the instance is
// destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "plugin/framework/audio_block.h"
#include "plugin/framework/control_table.h"
#include "plugin/framework/controls_chunk.h"
#include "plugin/framework/errors.h"
#include "plugin/framework/plugin_type.h"
#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

class Group;

class Instance {
public:
    Instance(const PluginType& type, Group& group) : type_(type), group_(group) {}
    virtual ~Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const PluginType& type() const { return type_; }
    Group& group() const { return group_; }
    ControlTable& controls() { return controls_; }
    const ControlTable& controls() const { return controls_; }

    // ---- Called by the framework and the format adapter ----

    void hostInitialise() { initialise(); }
    // A new value for control index (from the host, automation or a control
    // surface). Unknown indices are ignored.
    void hostSetControl(int index, ControlValue value);
    // The host's saved settings come back. Returns kOk, or kBadSettingsChunk
    // (and changes nothing) for a chunk that is not "Complete Controls State"
    // or is malformed.
    [[nodiscard]] ErrorCode hostRestoreSettings(FourCharCode chunkId, std::span<const std::uint8_t> data) {
        return restoreSettings(chunkId, data);
    }
    // The "Complete Controls State" chunk of the current control values.
    std::vector<std::uint8_t> hostSaveSettings() const { return encodeControlsChunk(controls_); }
    // Asks the instance for its meter readings and keeps them in the meters.
    void hostUpdateMeters();
    void hostIdle() { idle(); }
    void hostRender(AudioBlock& block) { render(block); }
    // Builds the editor view tree (nullptr when the plug-in has none) and
    // keeps it until hostCloseEditor().
    View* hostOpenEditor(const ViewFactory& factory);
    void hostCloseEditor() { editor_.reset(); }
    View* editor() const { return editor_.get(); }

    // ---- Services for the plug-in ----

    // The first view of the open editor with that ID, or nullptr.
    View* findView(FourCharCode viewId) const;
    // Marks every view of the open editor with that ID for redrawing.
    void redrawViews(FourCharCode viewId) const;

protected:
    // ---- Hooks the plug-in overrides ----

    // Once, after construction: create the controls and meters here.
    virtual void initialise() {}
    // Control index has a new value. Not called while a restore loads values;
    // after a restore every control is reported, in index order.
    virtual void controlValueChanged(int /*index*/) {}
    // Sets a control (the framework's setting: the control keeps the value in
    // its own form and, when that differs from before, controlValueChanged).
    // Overrides call this for the framework's behaviour.
    virtual void setControlValue(int index, ControlValue value);
    // Loads one control from restored settings: the framework looks the value
    // up by the control's ID and sets it through setControlValue(); a control
    // the settings do not name keeps its value.
    virtual void loadControlFromSettings(int index, const StoredControls& stored);
    // Applies restored settings: a good "Complete Controls State" chunk loads
    // every control (loadControlFromSettings) and then reports every control
    // as changed. Refused chunks change nothing.
    virtual ErrorCode restoreSettings(FourCharCode chunkId, std::span<const std::uint8_t> data);
    // Readings for the meters, one per meter in table order (all zero given).
    virtual void meterValues(std::span<MeterReading> /*readings*/) {}
    // Periodic work on the host's user-interface thread.
    virtual void idle() {}
    // The editor's view tree, built through the factory; nullptr for none.
    virtual std::unique_ptr<View> createEditorView(const ViewFactory& /*factory*/) { return nullptr; }
    // Processes one block. The framework's processing passes input channel i
    // to output channel i and gives outputs without an input silence.
    virtual void render(AudioBlock& block);

private:
    const PluginType& type_;
    Group& group_;
    ControlTable controls_;
    std::unique_ptr<View> editor_;
    bool restoring_ = false;
};

}  // namespace quadrel::plugin::framework
