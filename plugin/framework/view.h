// Editor views: a tree of views, each with a four-character view ID, its
// place in the editor (frame) and, for a control editor, the ID of the
// control it is bound to. The framework looks views up by ID, marks them for
// redrawing and routes the mouse to them; each view class draws itself onto
// the editor's surface (graphics/raster), so an editor renders the same
// headless as in a window.
//
// View classes are made by name through the view factory, which the group
// fills when it is created; registering a name again replaces the earlier
// class of that name.
//
// Threads: views live on the host's user-interface thread, like the editor
// that owns them (editor_view.h); nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/framework/four_char_code.h"
#include "graphics/raster/rect.h"
#include "graphics/raster/surface.h"

namespace quadrel::plugin::framework {

inline constexpr FourCharCode kNoViewId = fourCharCode("NoID");

class EditorContext;

// Modifier keys held with a mouse event. `control` stands for the Command
// key of other systems: the fine-adjustment key.
struct Modifiers {
    bool alt = false;
    bool control = false;
};

// What a layout gives the factory for one view: its IDs, its frame in the
// editor and its attributes (name, value text) in layout order. A value
// text holds the attribute's numbers separated by single blanks, or its word,
// or nothing for an attribute that is only present.
struct ViewPlacement {
    FourCharCode id = 0;
    FourCharCode controlId = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
    surface::Rect frame{};

    bool has(std::string_view name) const { return text(name).has_value(); }
    std::optional<std::string> text(std::string_view name) const;
    // The attribute's numbers; empty when absent or not numbers.
    std::vector<int> numbers(std::string_view name) const;
    // The attribute's first number, else `fallback`.
    int number(std::string_view name, int fallback) const;
};

class View {
public:
    explicit View(FourCharCode id, FourCharCode controlId = 0) : id_(id), controlId_(controlId) {}
    explicit View(const ViewPlacement& placement)
        : id_(placement.id), controlId_(placement.controlId), frame_(placement.frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    FourCharCode id() const { return id_; }
    FourCharCode controlId() const { return controlId_; }
    const surface::Rect& frame() const { return frame_; }
    void setFrame(surface::Rect frame) { frame_ = frame; }

    View& addChild(std::unique_ptr<View> child);
    const std::vector<std::unique_ptr<View>>& children() const { return children_; }

    // This view or the first of its descendants (depth first) with that ID.
    View* find(FourCharCode id);
    // Every view of the tree with that ID, depth first.
    std::vector<View*> findAll(FourCharCode id);
    // The last-drawn (topmost) view of the tree whose frame holds the point.
    View* hit(int x, int y);

    // Marks the view for redrawing and tells the editor it changed.
    void invalidate();
    bool needsRedraw() const { return needsRedraw_; }
    void markDrawn() { needsRedraw_ = false; }
    // How often the view has drawn itself since it was made.
    int drawCount() const { return drawCount_; }

    // ---- Called by the editor ----

    // Joins the tree to an editor (pictures, controls, popups); then
    // attached() lets each view fetch what it needs.
    void attach(EditorContext& context);
    // Draws the view into its frame on `target` and clears the redraw mark.
    void drawInto(surface::Surface& target);
    // Brings the view up to date with its control (control editors).
    virtual void update() {}
    // A button press on the view. Returning true captures the mouse: moves
    // and the release go to this view until the release.
    virtual bool mouseDown(int x, int y, Modifiers modifiers);
    virtual void mouseDrag(int /*x*/, int /*y*/, Modifiers /*modifiers*/) {}
    virtual void mouseUp(int /*x*/, int /*y*/, Modifiers /*modifiers*/) {}
    // The click notification: a press that the view does not track.
    virtual void clicked() {}

protected:
    virtual void attached() {}
    // Draws into frame() on target; the default draws nothing.
    virtual void draw(surface::Surface& /*target*/) {}
    EditorContext* context() const { return context_; }

private:
    FourCharCode id_;
    FourCharCode controlId_;
    surface::Rect frame_{};
    std::vector<std::unique_ptr<View>> children_;
    EditorContext* context_ = nullptr;
    bool needsRedraw_ = true;
    int drawCount_ = 0;
};

class ViewFactory {
public:
    using Creator = std::function<std::unique_ptr<View>(const ViewPlacement&)>;

    void registerClass(std::string name, Creator creator);
    bool hasClass(const std::string& name) const { return classes_.count(name) != 0; }
    // A new view of the named class, or nullptr for an unknown name.
    std::unique_ptr<View> create(const std::string& name, const ViewPlacement& placement) const;

    // Named text styles with their two host parameters.
    void registerTextStyle(std::string name, int first, int second);
    std::optional<std::pair<int, int>> textStyle(const std::string& name) const;

private:
    std::map<std::string, Creator> classes_;
    std::map<std::string, std::pair<int, int>> textStyles_;
};

}  // namespace quadrel::plugin::framework
