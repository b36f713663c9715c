// The editor's own popup menu: drawn over the views on the editor's surface
// and worked with the mouse (or Return and Escape), so a popup works under
// any host with nothing but a picture and mouse events. Items are laid out
// under the box they open from, in columns when they do not fit the
// editor's height, and kept inside the editor.
#pragma once

#include <optional>

#include "plugin/framework/editor_context.h"

namespace quadrel::plugin::framework {

class PopupMenu {
public:
    // `bounds`: the editor's area the menu must stay in.
    PopupMenu(PopupMenuRequest request, surface::Rect bounds);

    const surface::Rect& area() const { return area_; }
    // The item at a point (1-based), or 0.
    int itemAt(int x, int y) const;
    surface::Rect itemRect(int item) const;
    int hovered() const { return hovered_; }
    // True when the hovered item changed.
    bool hover(int x, int y);
    int count() const { return static_cast<int>(request_.items.size()); }
    const PopupMenuRequest& request() const { return request_; }

    void draw(surface::Surface& target) const;

private:
    PopupMenuRequest request_;
    surface::Rect area_{};
    int itemHeight_ = 12;
    int columnWidth_ = 0;
    int rows_ = 1;
    int hovered_ = 0;
};

}  // namespace quadrel::plugin::framework
