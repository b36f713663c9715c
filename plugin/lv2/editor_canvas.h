// What the LV2 UI shows: the editor of one instance as a picture, and the
// mouse going into it. The window (lv2_ui.cpp) knows X11 and nothing of
// editors; a canvas knows the editor and nothing of windows. The user's
// changes leave through a ControlSink as port values, which the host applies
// like any change of its own (so its automation and undo see them).
//
// Threads: everything on the host's user-interface thread. A canvas reads
// the instance under its lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/lv2/adapted_instance.h"
#include "graphics/raster/surface.h"

namespace quadrel::plugin::lv2 {

// A text the window writes over the picture with its own font, its baseline
// starting at (x, y).
struct CanvasText {
    int x = 0;
    int y = 0;
    std::string text;
    surface::Pixel colour = surface::kWhite;
};

struct MouseEvent {
    enum class Kind { Press, Drag, Release };
    Kind kind = Kind::Press;
    int x = 0;
    int y = 0;
    bool fine = false;       // Control held
    bool alternate = false;  // Alt held
};

class ControlSink {
public:
    virtual ~ControlSink() = default;
    // A new value for control `index`, as its port value.
    virtual void setControl(int index, float portValue) = 0;
    // The user starts or ends working control `index`.
    virtual void touchControl(int /*index*/, bool /*touching*/) {}
};

class EditorCanvas {
public:
    virtual ~EditorCanvas() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Brings the picture up to date with the instance; true when it changed
    // since the last call.
    virtual bool refresh() = 0;
    // 0xFFRRGGBB pixels, width() x height().
    virtual const surface::Surface& picture() const = 0;
    virtual std::vector<CanvasText> texts() const { return {}; }
    virtual void mouse(const MouseEvent& event) = 0;
    // A key (printable ASCII, 8 backspace, 13 return, 27 escape); false when
    // nothing took it.
    virtual bool key(std::uint32_t /*key*/) { return false; }
};

// The canvas the UI opens for an instance: its editor; nullptr when the
// plug-in has none, or while another canvas of the instance is open.
std::unique_ptr<EditorCanvas> makeEditorCanvas(AdaptedInstance& instance, ControlSink& sink);

}  // namespace quadrel::plugin::lv2
