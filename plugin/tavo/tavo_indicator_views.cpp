/*
 * Implements the level meter and the multi-state indicator views. Each reads its picture ids and
 * size from the placement at construction, keeps the state it shows, and invalidates only when
 * that state changes. draw copies one column or frame out of a cached strip picture into the
 * view's frame.
 */
#include "plugin/tavo/tavo_indicator_views.h"

#include <algorithm>
#include <cmath>

namespace quadrel::plugin {

CTavoMeterView::CTavoMeterView(const fw::ViewPlacement& placement)
    : CustomView(placement),
      background_(placement.number("BackgroundGWorldPictID", 0)),
      foreground_(placement.number("ForegroundGWorldPictID", 0)),
      pictureHeight_(placement.frame.height()) {}

void CTavoMeterView::setValue(std::int32_t value) {
    // |value| is scaled to 0 to 64: 2^30 gives 32.00, and kControlMin gives just over 64, which
    // the min below caps.
    double level = std::fabs(static_cast<double>(value) * kLevels / 2147483647.0);
    // While falling, each value takes 90 % of the shown level, truncated: from 40 to 36, and from
    // 1 to 0.
    if (level_ > level) level = level_ * 0.9;
    const int next = std::min(static_cast<int>(level), kLevels);
    // The peak only rises here; reset and clicked are what bring it back to 0.
    const int peak = std::max<int>(peak_, next);
    // Nothing changed, so the view is not redrawn.
    if (next == level_ && peak == peak_) return;
    level_ = next;
    peak_ = static_cast<std::int16_t>(peak);
    invalidate();
}

void CTavoMeterView::reset() {
    level_ = 0;
    peak_ = 0;
    invalidate();
}

void CTavoMeterView::clicked() {
    peak_ = 0;
    invalidate();
}

void CTavoMeterView::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    // There are 65 columns, for 0 to 64 segments, so the strip is 9 x 65 = 585 pixels wide.
    const int stripWidth = kColumnWidth * (kLevels + 1);
    const surface::Surface& back = fw::cachedPicture(*context(), background_, stripWidth, pictureHeight_);
    const surface::Surface& fore = fw::cachedPicture(*context(), foreground_, stripWidth, pictureHeight_);
    // The background column for the peak is drawn at full height; the level's foreground is laid
    // over it.
    surface::copy(target, f.left, f.top, back, peak_ * kColumnWidth, 0, kColumnWidth, pictureHeight_);
    // This many rows are skipped from the top. At level 16 with height 130, skip = 48 * 130 / 64 =
    // 97, so the bottom 33 rows come from the foreground.
    const int skip = (kLevels - level_) * pictureHeight_ / kLevels;
    surface::copy(target, f.left, f.top + skip, fore, level_ * kColumnWidth, skip, kColumnWidth,
                  pictureHeight_ - skip);
}

// NumStates is forced to at least 1, so states_ - 1 in draw is never negative and the strip height
// is never zero.
CTavoClipView::CTavoClipView(const fw::ViewPlacement& placement)
    : CustomView(placement),
      foreground_(placement.number("ForegroundGWorldPictID", 0)),
      states_(std::max(1, placement.number("NumStates", 1))),
      frameHeight_(placement.frame.height()) {}

void CTavoClipView::setState(int state) {
    // Setting the state it already shows causes no redraw.
    if (state == state_) return;
    state_ = state;
    invalidate();
}

bool CTavoClipView::takeClicked() {
    const bool was = clicked_;
    clicked_ = false;
    return was;
}

void CTavoClipView::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    // The strip stacks every state at the view's height: 13 x 3 = 39 pixels tall for a three-state
    // view 13 high.
    const surface::Surface& strip = fw::cachedPicture(*context(), foreground_, f.width(), frameHeight_ * states_);
    // An out-of-range state is clamped only for drawing; state_ keeps the value that was given.
    const int shown = std::clamp(state_, 0, states_ - 1);
    surface::copy(target, f.left, f.top, strip, 0, shown * frameHeight_, f.width(), frameHeight_);
}

}  // namespace quadrel::plugin
