// EditorView: an instance's editor, open, as a format adapter shows it. It
// builds the instance's view tree, draws it onto a surface (graphics/raster,
// 32-bit 0xFFRRGGBB pixels; the Tavo editor is 360 x 230) and takes the
// window's mouse and keys. No toolkit: an adapter puts the picture into its
// window (an X11 window, a PNG file) and forwards its events.
//
// Use from an adapter:
//
//   auto editor = EditorView::open(instance);   // nullptr: the plug-in has no editor
//   editor->setChangedCallback([&] { requestRepaint(); });
//   ... on every idle pass after instance.hostIdle():  editor->idle();
//   ... on a repaint:  const Surface& picture = editor->render();
//                      // picture.takeDirty() gives the rectangles drawn since
//   ... mouse:  editor->mouseDown(x, y, {.alt = a, .control = c}); mouseMove(...); mouseUp(...);
//   ... keys:   editor->keyPress(ch)  (printable ASCII, kKeyBackspace, kKeyReturn, kKeyEscape)
//
// Popup menus and text fields are drawn and worked by the editor itself, on
// its surface. An adapter with menus of its own sets setPopupHook() /
// setTextEntryHook(): the request then goes to the hook, which answers later
// with choosePopupItem(), enterText() or cancelPopup().
//
// Edits from the editor set the instance's controls directly, unless the
// adapter sets setControlHandler() (a host whose editor and processing are
// apart): then edits go to the handler, and the controls show the host's
// value when it comes back.
//
// Threads: every call on the host's user-interface thread, the one that runs
// the instance's idle; callbacks are called from inside these calls. The
// EditorView must be destroyed before its instance; it ends the touches
// still going on and closes the instance's editor tree when it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "plugin/framework/editor_context.h"
#include "plugin/framework/popup_menu.h"
#include "plugin/framework/resource_file.h"
#include "plugin/framework/text_field.h"
#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

class Instance;

// Which tracking dials use: up/right drags, or turning around the dial.
enum class KnobTracking { Linear, Rotary };

class EditorView final : public EditorContext {
public:
    // Opens the instance's editor with the group's view classes and its
    // module's pictures; nullptr when the plug-in has no editor.
    static std::unique_ptr<EditorView> open(Instance& instance);
    // The same with a factory and resources of the caller's choice.
    static std::unique_ptr<EditorView> open(Instance& instance, const ViewFactory& factory,
                                            const ResourceFile* resources);
    ~EditorView() override;
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    int width() const { return surface_.width(); }
    int height() const { return surface_.height(); }
    View& root() { return *root_; }

    // Brings the picture up to date (views whose control or state changed,
    // an open popup on top) and gives it.
    const surface::Surface& render();
    // Brings the control editors up to date with their controls (host
    // automation, the unit); calls the changed callback when something must
    // be drawn again.
    void idle();
    // Whether render() would draw something.
    bool needsRender() const { return dirty_; }

    // The mouse, in editor pixels (0,0 top left).
    void mouseDown(int x, int y, Modifiers modifiers = {});
    void mouseMove(int x, int y, Modifiers modifiers = {});
    void mouseUp(int x, int y, Modifiers modifiers = {});
    // A key for the open text field or popup; false when nothing took it.
    bool keyPress(std::uint32_t key);

    // Called when the editor needs drawing again (once until render()).
    void setChangedCallback(std::function<void()> callback) { changed_ = std::move(callback); }
    // The user starts or ends working control `index` (host automation).
    void setTouchCallback(std::function<void(int index, bool touching)> callback) { touch_ = std::move(callback); }
    // Edits go to the handler instead of the instance (see above).
    void setControlHandler(std::function<void(int index, ControlValue value)> handler) {
        controlHandler_ = std::move(handler);
    }
    // Popups and text fields of the adapter's own (see above).
    void setPopupHook(std::function<void(const PopupMenuRequest&)> hook) { popupHook_ = std::move(hook); }
    void setTextEntryHook(std::function<void(const TextEntryRequest&)> hook) { textHook_ = std::move(hook); }
    void setKnobTracking(KnobTracking tracking) { tracking_ = tracking; }
    KnobTracking knobTracking() const { return tracking_; }

    // The open popup (built-in or hooked): chosen item (1-based), or gone.
    bool popupOpen() const { return pendingMenu_.has_value(); }
    const PopupMenuRequest* openPopup() const { return pendingMenu_ ? &*pendingMenu_ : nullptr; }
    void choosePopupItem(int item);
    bool textEntryOpen() const { return pendingText_.has_value(); }
    const TextEntryRequest* openTextEntry() const { return pendingText_ ? &*pendingText_ : nullptr; }
    void enterText(const std::string& text);
    // Closes a popup or text field without an answer.
    void cancelPopup();

    // ---- EditorContext, for the views ----
    const surface::Surface& offscreen(int key, const std::function<surface::Surface()>& make) override;
    std::optional<surface::Surface> picture(int number) const override;
    const Control* control(FourCharCode id) const override;
    void setControl(FourCharCode id, ControlValue value) override;
    void touchControl(FourCharCode id, bool touching) override;
    void openPopupMenu(PopupMenuRequest request) override;
    void openTextEntry(TextEntryRequest request) override;
    void viewInvalidated(View& view) override;
    bool rotaryKnobs() const override { return tracking_ == KnobTracking::Rotary; }

private:
    EditorView(Instance& instance, View& root, const ResourceFile* resources);
    void changed();
    void closeOverlay();

    Instance& instance_;
    View* root_;
    const ResourceFile* resources_;
    surface::Surface surface_;
    std::map<int, surface::Surface> offscreen_;
    View* captured_ = nullptr;
    std::set<int> touched_;  // controls whose touch has not ended
    std::optional<PopupMenuRequest> pendingMenu_;
    std::optional<PopupMenu> menu_;  // the built-in one, when no hook
    std::optional<TextEntryRequest> pendingText_;
    std::optional<TextField> field_;  // the built-in one, when no hook
    bool overlayDirty_ = false;
    bool fullRedraw_ = true;
    bool dirty_ = true;
    KnobTracking tracking_ = KnobTracking::Linear;
    std::function<void()> changed_;
    std::function<void(int, bool)> touch_;
    std::function<void(int, ControlValue)> controlHandler_;
    std::function<void(const PopupMenuRequest&)> popupHook_;
    std::function<void(const TextEntryRequest&)> textHook_;
};

}  // namespace quadrel::plugin::framework
