/*
 * Implements the pane's geometry, painting and input. Every unit is W = unitWidthNow() wide, so
 * positions map to units by division: a scroll position S puts unit S / W first, shown from S % W.
 * layout rebuilds the visible pieces from the model on each call, and repaintChanged compares them
 * with shownLayout_, set by repaintAll, to choose between a partial and a full repaint. Clicks,
 * drags, keys and the caret all address units by index, and unitsChanged forgets them when the
 * model rebuilds the units.
 */
#include "surface/app/units_pane.h"

#include <algorithm>

#include "surface/skin/image_ids.h"

namespace quadrel::app {

int UnitsPane::totalWidth() const {
    return static_cast<int>(model_.unitCount()) * unitWidthNow();
}

// Five units of 200 in a pane 450 wide give T = 1000 and a limit of 550. A pane wider than T gives
// 0.
int UnitsPane::scrollLimit() const { return std::max(0, totalWidth() - width_); }

ScrollBarState UnitsPane::scrollBar() const {
    return ScrollBarState{width_ + 2, totalWidth(), scroll_, scrollLimit()};
}

void UnitsPane::setView(int view) {
    if (view != kExpandedView && view != kShrunkView) return;
    if (view == view_) return;
    // The first visible unit is kept across the view change. At S = 450 with W = 200, unit 2 is
    // first; if the new W is 100, the position becomes 200, then clamped.
    const int first = scroll_ / unitWidthNow();
    view_ = view;
    scroll_ = std::clamp(first * unitWidthNow(), 0, scrollLimit());
    // Any drag and caret are dropped with the view change, and the window is told the caret went.
    endDrag();
    caret_ = Caret{};
    window_.caretChanged();
}

void UnitsPane::setWidth(int width) {
    width_ = std::max(0, width);
    // A wider pane can lower the limit below S, so S is pulled back to stay in 0 .. limit.
    scroll_ = std::clamp(scroll_, 0, scrollLimit());
}

void UnitsPane::unitsChanged() {
    endDrag();
    // lastClicked_ indexes the old units. Keeping it could commit a box in a different unit on the
    // next click.
    lastClicked_.reset();
    if (caret_.exists) {
        caret_ = Caret{};
        window_.caretChanged();
    }
    scroll_ = std::clamp(scroll_, 0, scrollLimit());
}

bool UnitsPane::scroll(ScrollAction action, int thumbPosition) {
    int target = scroll_;
    switch (action) {
    case ScrollAction::LineLeft: target -= kScrollLine; break;
    case ScrollAction::LineRight: target += kScrollLine; break;
    case ScrollAction::PageLeft: target -= kScrollPage; break;
    case ScrollAction::PageRight: target += kScrollPage; break;
    case ScrollAction::Thumb: target = thumbPosition; break;
    }
    // PageRight at S = 520 with a limit of 550 stops at 550, and a second PageRight then returns
    // false.
    target = std::clamp(target, 0, scrollLimit());
    if (target == scroll_) return false;
    scroll_ = target;
    // The caret's pane position depends on S, so the window is told before the repaint.
    window_.caretChanged();
    repaintAll();
    return true;
}

std::vector<PanePiece> UnitsPane::pieces() { return layout(true); }

std::vector<PanePiece> UnitsPane::layout(bool drawing) {
    std::vector<PanePiece> out;
    const int w = unitWidthNow();
    const int h = unitHeightNow();
    const std::size_t count = model_.unitCount();
    // At S = 250, W = 200 and V = 450, unit 1 fills 150 columns from offset 50, unit 2 gives 200,
    // and unit 3 the last 100.
    std::size_t index = static_cast<std::size_t>(scroll_ / w);
    int offset = scroll_ % w;
    for (int x = 0; x < width_ && index < count; ++index, offset = 0) {
        const int span = std::min(w - offset, width_ - x);
        const surface::Surface* source = nullptr;
        int sourceX = offset;
        switch (lookOf(model_.unitStatus(index))) {
        case UnitLook::Panel:
            if (PaneUnit* unit = model_.unit(index)) source = &unit->backBuffer();
            break;
        case UnitLook::Reserved:
            if (skin_) source = skin_->image(surface::image::kBgReserved);
            // The reserved picture is cropped on its left by an amount that depends on its width
            // and the view, added to the inner offset.
            if (source) sourceX += reservedCropLeft(source->width(), view_);
            break;
        case UnitLook::Disconnected:
            // Only pieces() passes drawing true. The repaint bookkeeping calls layout(false), so
            // the model hears of disconnected units only when they are really drawn.
            if (drawing) model_.drawingDisconnected(index);
            if (skin_)
                source = skin_->image(isShrunk(view_) ? surface::image::kGreySmallUnit
                                                      : surface::image::kBgDisconnected);
            break;
        }
        if (source) {
            // A source narrower or shorter than the slot gives a smaller piece, and the rest stays
            // background. No piece is added when the crop leaves no pixels.
            const int pieceWidth = std::min(span, source->width() - sourceX);
            const int pieceHeight = std::min(h, source->height());
            if (pieceWidth > 0 && pieceHeight > 0)
                out.push_back(PanePiece{source, sourceX, 0, pieceWidth, pieceHeight, x, index});
        }
        // x advances by the whole slot even when no piece was added, so later units keep their
        // places.
        x += span;
    }
    return out;
}

surface::Surface UnitsPane::compose() {
    surface::Surface target(width_, unitHeightNow(), surface::kBlack);
    for (const PanePiece& p : pieces())
        surface::copy(target, p.destX, 0, *p.source, p.sourceX, p.sourceY, p.width, p.height);
    return target;
}

void UnitsPane::repaintChanged() {
    const std::vector<PanePiece> now = layout(false);
    std::vector<surface::Rect> areas;
    for (std::size_t i = 0; i < model_.unitCount(); ++i) {
        PaneUnit* unit = model_.unit(i);
        if (!unit) continue;
        const std::vector<surface::Rect> dirty = unit->takeDirty();
        for (const PanePiece& p : now) {
            // Only pieces drawn from that unit's back buffer count. A dirty {0,0,100,10} on a unit
            // shown from sourceX 50 at destX 0 clips to {50,0,100,10} and lands at {0,0,50,10} in
            // the pane.
            if (p.unitIndex != i || p.source != &unit->backBuffer()) continue;
            const surface::Rect shown{p.sourceX, p.sourceY, p.sourceX + p.width, p.sourceY + p.height};
            for (const surface::Rect& r : dirty) {
                const surface::Rect part = intersected(r, shown);
                if (!part.empty()) areas.push_back(translated(part, p.destX - p.sourceX, -p.sourceY));
            }
        }
    }
    // Any change of pieces (scroll, width, status or picture) repaints everything and records the
    // new layout; the collected areas are then not needed.
    if (now != shownLayout_) {
        shownLayout_ = now;
        window_.repaintPane();
        return;
    }
    if (!areas.empty()) window_.repaintPaneAreas(areas);
}

void UnitsPane::repaintAll() {
    shownLayout_ = layout(false);
    window_.repaintPane();
}

std::optional<std::size_t> UnitsPane::unitAt(int x) const {
    if (x < 0) return std::nullopt;
    // At S = 250 and W = 200, x = 160 gives unit (160 + 250) / 200 = 2.
    const std::size_t index = static_cast<std::size_t>((x + scroll_) / unitWidthNow());
    if (index >= model_.unitCount()) return std::nullopt;
    return index;
}

void UnitsPane::leftButtonDown(int x, int y, int screenX, int screenY) {
    const std::optional<std::size_t> at = unitAt(x);
    if (!at || y < 0) return;
    const std::size_t index = *at;
    // The click's x inside the unit's own picture, as the panel and the button areas expect.
    const int innerX = (x + scroll_) % unitWidthNow();
    const units::UnitStatus status = model_.unitStatus(index);
    if (lookOf(status) == UnitLook::Panel) {
        PaneUnit* unit = model_.unit(index);
        if (!unit) return;
        // A box left selected in the panel used before is committed first, as
        // if Enter had been pressed there: its text is not lost.
        if (lastClicked_ && *lastClicked_ != index) {
            PaneUnit* before = model_.unit(*lastClicked_);
            if (before && before->hasSelectedBox()) before->commitSelectedBox();
        }
        lastClicked_ = index;
        // Only a knob press starts a drag. Screen coordinates are kept because the captured
        // pointer may leave the pane.
        if (unit->click(innerX, y) == UnitClick::KnobPressed) {
            dragging_ = true;
            dragUnit_ = index;
            dragStartX_ = screenX;
            dragStartY_ = screenY;
            window_.captureMouse(true);
        }
        repaintAll();
        return;
    }
    if (offersRecovery(status)) {
        const UnitLook look = lookOf(status);
        // Either may rebuild every unit: nothing of this pane's state about
        // them may be used afterwards.
        if (reconnectArea(view_, look).contains(innerX, y))
            model_.reconnect(index);
        else if (removeArea(view_, look).contains(innerX, y))
            model_.remove(index);
    }
    // The pane repaints after any click, even one that hit nothing, and after reconnect or remove
    // its layout is rebuilt from the model.
    repaintAll();
}

void UnitsPane::mouseMove(int screenX, int screenY, bool leftButtonDown) {
    if (!dragging_) return;
    // The dragged unit is looked up again on each move because units may have been rebuilt, and a
    // unit that is gone ends the drag.
    PaneUnit* unit = dragUnit_ < model_.unitCount() ? model_.unit(dragUnit_) : nullptr;
    // dx and dy are measured from the press point, not from the last move.
    if (!unit || unit->dragKnob(screenX - dragStartX_, screenY - dragStartY_, leftButtonDown))
        endDrag();
}

void UnitsPane::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    window_.captureMouse(false);
}

bool UnitsPane::key(surface::EditKey key) {
    // Units are tried in index order. Any unit whose status is not a live panel is skipped, even
    // if the model holds a panel object for it.
    for (std::size_t i = 0; i < model_.unitCount(); ++i) {
        if (lookOf(model_.unitStatus(i)) != UnitLook::Panel) continue;
        PaneUnit* unit = model_.unit(i);
        if (unit && unit->key(key)) {
            repaintAll();
            return true;
        }
    }
    return false;
}

bool UnitsPane::character(char c) {
    for (std::size_t i = 0; i < model_.unitCount(); ++i) {
        if (lookOf(model_.unitStatus(i)) != UnitLook::Panel) continue;
        PaneUnit* unit = model_.unit(i);
        if (unit && unit->character(c)) {
            repaintAll();
            return true;
        }
    }
    return false;
}

void UnitsPane::createCaret(std::size_t unit, int width, int height) {
    // A new caret replaces any other unit's caret. It starts hidden at (0, 0), and zero or
    // negative sizes become 1.
    caret_ = Caret{true, false, unit, 0, 0, std::max(1, width), std::max(1, height)};
    window_.caretChanged();
}

void UnitsPane::setCaretPosition(std::size_t unit, int x, int y) {
    // Calls from a unit that does not own the caret are ignored, so a panel that lost it cannot
    // move another panel's caret.
    if (!caret_.exists || caret_.unit != unit) return;
    caret_.x = x;
    caret_.y = y;
    window_.caretChanged();
}

void UnitsPane::showCaret(std::size_t unit) {
    if (!caret_.exists || caret_.unit != unit) return;
    caret_.shown = true;
    window_.caretChanged();
}

void UnitsPane::hideCaret(std::size_t unit) {
    if (!caret_.exists || caret_.unit != unit) return;
    caret_.shown = false;
    window_.caretChanged();
}

void UnitsPane::destroyCaret(std::size_t unit) {
    if (!caret_.exists || caret_.unit != unit) return;
    caret_ = Caret{};
    window_.caretChanged();
}

std::optional<surface::Rect> UnitsPane::caretRect() const {
    if (!caret_.exists || !caret_.shown) return std::nullopt;
    // Panel coordinates become pane coordinates: unit 2 with W = 200, S = 250 and caret x 10 gives
    // a left of 400 - 250 + 10 = 160.
    const int left = static_cast<int>(caret_.unit) * unitWidthNow() - scroll_ + caret_.x;
    return surface::Rect{left, caret_.y, left + caret_.width, caret_.y + caret_.height};
}

}  // namespace quadrel::app
