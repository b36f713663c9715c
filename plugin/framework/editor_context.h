// What an open editor offers its views: pictures by number through the
// offscreen-picture cache, the instance's controls, host automation touch
// notifications, popup menus and text fields. The editor (editor_view.h)
// implements it; view tests implement it with a small fake.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/framework/control.h"
#include "plugin/framework/four_char_code.h"
#include "graphics/raster/rect.h"
#include "graphics/raster/surface.h"

namespace quadrel::plugin::framework {

class View;

// A bitmap font as a view hands it to a popup or a text field it opens.
class TextPainter {
public:
    virtual ~TextPainter() = default;
    virtual int textWidth(std::string_view text) const = 0;
    // Draws text with the tops of its glyphs at `top`, starting at x.
    virtual void drawText(surface::Surface& target, int x, int top, std::string_view text,
                          surface::Pixel colour) const = 0;
    // The glyphs' height.
    virtual int glyphHeight() const = 0;
};

// A popup menu: items numbered from 1; `current` is checked (0: none).
struct PopupMenuRequest {
    std::vector<std::string> items;
    int current = 0;
    surface::Rect anchor{};  // the box the menu opens from
    const TextPainter* font = nullptr;
    // Called with the chosen item; never when the menu is dismissed.
    std::function<void(int item)> chosen;
};

// A text field over a box, holding `text` when it opens.
struct TextEntryRequest {
    std::string text;
    surface::Rect box{};
    const TextPainter* font = nullptr;
    // Called with the text when it is committed; never when cancelled.
    std::function<void(const std::string& text)> entered;
};

class EditorContext {
public:
    virtual ~EditorContext() = default;

    // The offscreen copy kept under `key`, made by `make` the first time it
    // is asked for. Copies live as long as the editor.
    virtual const surface::Surface& offscreen(int key, const std::function<surface::Surface()>& make) = 0;
    // Picture `number` of the plug-in's resources, or nullopt.
    virtual std::optional<surface::Surface> picture(int number) const = 0;

    // The instance's control with that ID, or nullptr.
    virtual const Control* control(FourCharCode id) const = 0;
    // Sets the control as the host would (the instance hears of the change).
    virtual void setControl(FourCharCode id, ControlValue value) = 0;
    // The user starts (true) or ends (false) working a control.
    virtual void touchControl(FourCharCode id, bool touching) = 0;

    virtual void openPopupMenu(PopupMenuRequest request) = 0;
    virtual void openTextEntry(TextEntryRequest request) = 0;

    // A view was marked for redrawing.
    virtual void viewInvalidated(View& view) = 0;
    // Whether dials track by turning around their centre instead of by
    // straight drags (a setting of the host's).
    virtual bool rotaryKnobs() const { return false; }
};

// Picture `number` through the cache (key `number`), or a blank picture of
// w x h when the resources have none.
const surface::Surface& cachedPicture(EditorContext& context, int number, int w, int h);

}  // namespace quadrel::plugin::framework
