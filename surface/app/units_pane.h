// UnitsPane: the main window's row of units, side by side, scrolling
// horizontally. It knows the geometry (unit width W and height H by view,
// total width T, visible width V, scroll position S), says which pieces of
// which pictures make up what is visible, and routes the mouse and the
// keyboard: clicks to the unit under the cursor (live panels get the click,
// disconnected or reserved units their Reconnect and Remove buttons), knob
// drags with the mouse captured, keys to the panel whose text box is
// selected. It also keeps the text caret, which panels place in their own
// coordinates and the pane shows in its own.
//
// It holds no unit itself: it asks its model each time, by index, so units
// may be rebuilt between two calls (the model calls unitsChanged() then).
// Toolkit-free; the window that shows it paints the pieces and feeds it the
// mouse and the keys. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "surface/app/view_geometry.h"
#include "graphics/raster/surface.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_text_box.h"

namespace quadrel::app {

// What a click on a live unit did.
enum class UnitClick { None = 0, Control = 1, KnobPressed = 2 };

// One live unit panel as the pane uses it. Coordinates are the panel's own.
class PaneUnit {
public:
    virtual ~PaneUnit() = default;
    virtual const surface::Surface& backBuffer() const = 0;
    // Where the back buffer changed since the last call (its coordinates).
    // Unless a panel knows better, all of it.
    virtual std::vector<surface::Rect> takeDirty() {
        const surface::Surface& b = backBuffer();
        return {surface::Rect{0, 0, b.width(), b.height()}};
    }
    virtual UnitClick click(int x, int y) = 0;
    // Feeds the knob pressed by the last click: dx, dy from the press point
    // and whether the left button is still down. True when the drag ended
    // (button released, or no knob to drag).
    virtual bool dragKnob(int dx, int dy, bool leftButtonDown) = 0;
    // Keys for the selected text box; false when none of this panel's boxes
    // is selected.
    virtual bool key(surface::EditKey key) = 0;
    virtual bool character(char c) = 0;
    virtual bool hasSelectedBox() const = 0;
    // Commits the selected box as if Enter had been pressed.
    virtual void commitSelectedBox() = 0;
};

// The units the pane shows, by index (0 .. unitCount() - 1, screen order).
class PaneModel {
public:
    virtual ~PaneModel() = default;
    virtual std::size_t unitCount() const = 0;
    virtual units::UnitStatus unitStatus(std::size_t index) const = 0;
    // The live panel, or null when the unit has none.
    virtual PaneUnit* unit(std::size_t index) = 0;
    // The Reconnect and Remove buttons of a disconnected or reserved unit.
    // Either may rebuild every unit.
    virtual void reconnect(std::size_t index) = 0;
    virtual void remove(std::size_t index) = 0;
    // A disconnected unit is about to be drawn (its address is in doubt).
    virtual void drawingDisconnected(std::size_t index) = 0;
};

// What the pane asks of the window that shows it.
class PaneWindow {
public:
    virtual ~PaneWindow() = default;
    virtual void repaintPane() = 0;
    // Repaints only these areas (pane coordinates, never empty) of the pane.
    virtual void repaintPaneAreas(const std::vector<surface::Rect>& areas) = 0;
    // Keep (or stop keeping) every mouse move and the button release, even
    // outside the pane.
    virtual void captureMouse(bool on) = 0;
    // The caret moved, appeared or went away.
    virtual void caretChanged() = 0;
};

// A piece of what the pane shows: `width` x `height` pixels of `source` from
// (sourceX, sourceY), drawn at (destX, 0) of the pane. Whatever no piece
// covers is background.
struct PanePiece {
    const surface::Surface* source = nullptr;
    int sourceX = 0;
    int sourceY = 0;
    int width = 0;
    int height = 0;
    int destX = 0;
    std::size_t unitIndex = 0;
    bool operator==(const PanePiece&) const = default;
};

// The scroll bar as the pane wants it: the visible width plus two as its
// page, the total width as its maximum, and the position.
struct ScrollBarState {
    int page = 0;
    int maximum = 0;
    int position = 0;
    int limit = 0;  // the largest position scrolling reaches: max(0, T - V)
    bool operator==(const ScrollBarState&) const = default;
};

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Thumb };

inline constexpr int kScrollLine = 1;
inline constexpr int kScrollPage = 50;

class UnitsPane final {
public:
    // Both outlive the pane.
    UnitsPane(PaneModel& model, PaneWindow& window) : model_(model), window_(window) {}

    // The pictures of units that are disconnected or reserved.
    void setSkin(const surface::SkinImages* skin) { skin_ = skin; }

    // ---- geometry ----
    // The view kind (10 expanded, 11 shrunk). The first visible unit stays
    // first; the scroll position is clamped.
    void setView(int view);
    int view() const { return view_; }
    int unitWidthNow() const { return unitWidth(view_); }
    int unitHeightNow() const { return unitHeight(view_); }
    int totalWidth() const;  // T
    // The pane's width V (negative counts as 0); the scroll position is
    // clamped to the new limit.
    void setWidth(int width);
    int width() const { return width_; }
    int scrollPosition() const { return scroll_; }
    int scrollLimit() const;
    ScrollBarState scrollBar() const;

    // The number of units changed, or they were rebuilt: any drag, caret
    // and remembered panel are forgotten, the scroll position is clamped.
    void unitsChanged();

    // ---- scrolling ----
    // Line ±1, page ±50, or the thumb's position; clamped to 0 .. limit.
    // Repaints and returns true only when the position changed.
    bool scroll(ScrollAction action, int thumbPosition = 0);

    // ---- painting ----
    // From the first visible unit on, side by side, until the pane's width
    // is filled: each live unit's back buffer, or the reserved or
    // disconnected picture (the first piece starting at its inner offset).
    // Disconnected units are reported to the model as drawn.
    std::vector<PanePiece> pieces();
    // The same pieces composed onto a surface V x H (background black).
    surface::Surface compose();
    // After a poll: repaints what the live panels drew since the last call —
    // only those areas while every unit is shown from the same picture at
    // the same place as at the last call, the whole pane otherwise. The
    // panels' dirty rectangles are taken, whether in sight or not.
    void repaintChanged();

    // ---- input; pane coordinates, screen coordinates for the drag ----
    // Unit under x: (x + S) / W; nullopt past the last unit.
    std::optional<std::size_t> unitAt(int x) const;
    void leftButtonDown(int x, int y, int screenX, int screenY);
    // Every mouse move, and the button release (leftButtonDown false).
    void mouseMove(int screenX, int screenY, bool leftButtonDown);
    bool dragging() const { return dragging_; }
    // Offered to each live unit in turn; the first with a selected box takes it.
    bool key(surface::EditKey key);
    bool character(char c);

    // ---- the caret, placed by the panels in their own coordinates ----
    void createCaret(std::size_t unit, int width, int height);
    void setCaretPosition(std::size_t unit, int x, int y);
    void showCaret(std::size_t unit);
    void hideCaret(std::size_t unit);
    void destroyCaret(std::size_t unit);
    // Where the caret is drawn, in pane coordinates; nullopt when there is
    // none or it is hidden.
    std::optional<surface::Rect> caretRect() const;

private:
    void endDrag();
    // The pieces in sight; `drawing` tells the model of the disconnected
    // units among them.
    std::vector<PanePiece> layout(bool drawing);
    // Asks the window for all of the pane, whose layout is then on screen.
    void repaintAll();

    PaneModel& model_;
    PaneWindow& window_;
    const surface::SkinImages* skin_ = nullptr;
    int view_ = kExpandedView;
    int width_ = 0;
    int scroll_ = 0;

    std::optional<std::size_t> lastClicked_;
    bool dragging_ = false;
    std::size_t dragUnit_ = 0;
    int dragStartX_ = 0, dragStartY_ = 0;

    struct Caret {
        bool exists = false;
        bool shown = false;
        std::size_t unit = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    Caret caret_;
    // The layout repaintChanged last saw (and repainted whole when new).
    std::vector<PanePiece> shownLayout_;
};

}  // namespace quadrel::app
