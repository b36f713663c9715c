/*
 * Lays out and draws a popup menu over the editor. The constructor measures the items with the
 * request's font, splits them into balanced columns that fit the bounds, and places the box next
 * to its anchor. itemRect maps 1-based item numbers to cells column by column, and itemAt, hover
 * and draw all go through it. hovered_ is the only state that changes after construction: hover
 * sets it and draw reads it to light one item.
 */
#include "plugin/framework/popup_menu.h"

#include <algorithm>

namespace quadrel::plugin::framework {

namespace {

constexpr surface::Pixel kPaper = surface::rgb(214, 222, 214);
constexpr surface::Pixel kInk = surface::rgb(10, 10, 12);
constexpr surface::Pixel kBorder = surface::rgb(4, 4, 5);
constexpr surface::Pixel kHighlight = surface::rgb(232, 160, 52);
constexpr int kMargin = 2;   // inside the border
constexpr int kTextLeft = 10;  // room for the check mark

}  // namespace

PopupMenu::PopupMenu(PopupMenuRequest request, surface::Rect bounds) : request_(std::move(request)) {
    const TextPainter* font = request_.font;
    // Without a font, a glyph height of 9 is assumed, and every item then counts as zero wide.
    itemHeight_ = (font ? font->glyphHeight() : 9) + 3;
    int widest = 0;
    for (const std::string& item : request_.items) widest = std::max(widest, font ? font->textWidth(item) : 0);
    columnWidth_ = std::max(widest + kTextLeft + 6, 24);
    // Worked example: 10 items, 12-pixel rows and bounds 100 high give fitRows (100 - 4) / 12 = 8,
    // then columns (10 + 7) / 8 = 2, then rows_ (10 + 1) / 2 = 5. The two columns are balanced at
    // five items each instead of eight and two. n is at least 1 so an empty menu still gets one
    // row.
    const int n = std::max(1, count());
    const int fitRows = std::max(1, (bounds.height() - 2 * kMargin) / itemHeight_);
    const int columns = (n + fitRows - 1) / fitRows;
    rows_ = (n + columns - 1) / columns;
    const int w = columns * columnWidth_ + 2 * kMargin, h = rows_ * itemHeight_ + 2 * kMargin;
    // The menu opens under the anchor. It flips above the anchor when it would pass the bottom. If
    // that would pass the top, it is pinned to the bottom edge, or to the top when it is taller
    // than the bounds.
    int x = request_.anchor.left, y = request_.anchor.bottom;
    if (y + h > bounds.bottom) y = request_.anchor.top - h;
    if (y < bounds.top) y = std::max(bounds.top, bounds.bottom - h);
    x = std::clamp(x, bounds.left, std::max(bounds.left, bounds.right - w));
    area_ = {x, y, x + w, y + h};
}

surface::Rect PopupMenu::itemRect(int item) const {
    // Items run down a column first: with rows_ = 5, item 7 gives i = 6, so column 1, row 1.
    const int i = item - 1, column = i / rows_, row = i % rows_;
    const int left = area_.left + kMargin + column * columnWidth_, top = area_.top + kMargin + row * itemHeight_;
    return {left, top, left + columnWidth_, top + itemHeight_};
}

int PopupMenu::itemAt(int x, int y) const {
    for (int item = 1; item <= count(); ++item)
        if (itemRect(item).contains(x, y)) return item;
    return 0;
}

bool PopupMenu::hover(int x, int y) {
    const int item = itemAt(x, y);
    // Reports no change when the pointer stays on the same item, or stays off all items, so the
    // caller can skip a redraw.
    if (item == hovered_) return false;
    hovered_ = item;
    return true;
}

void PopupMenu::draw(surface::Surface& target) const {
    target.fill(area_, kBorder);
    target.fill({area_.left + 1, area_.top + 1, area_.right - 1, area_.bottom - 1}, kPaper);
    for (int item = 1; item <= count(); ++item) {
        const surface::Rect r = itemRect(item);
        const bool lit = item == hovered_;
        if (lit) target.fill(r, kHighlight);
        // The current item gets a small square in the kTextLeft margin as its check mark.
        if (item == request_.current)
            target.fill({r.left + 3, r.top + r.height() / 2 - 2, r.left + 7, r.top + r.height() / 2 + 2}, kInk);
        if (request_.font)
            request_.font->drawText(target, r.left + kTextLeft, r.top + 2,
                                    request_.items[static_cast<std::size_t>(item - 1)], kInk);
    }
    // The whole menu area is marked dirty because the border and every cell are painted on each
    // draw.
    target.markDirty(area_);
}

}  // namespace quadrel::plugin::framework
