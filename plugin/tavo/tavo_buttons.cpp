/*
 * Implements the switch buttons and the input type button. Each picture button counts itself in a
 * process-wide atomic while it lives; CZemPictButton copies every value change after the first
 * onto an optional partner editor, and CZemInputButton draws its background picture with the text
 * of its current item.
 */
#include "plugin/tavo/tavo_buttons.h"

#include <atomic>

namespace quadrel::plugin {

namespace {
std::atomic<int> gLiveButtons{0};
// The input button's text: the panel's print on its dark window.
constexpr surface::Pixel kInputText = surface::rgb(120, 235, 140);
}  // namespace

CMPictButton::CMPictButton(const fw::ViewPlacement& placement) : PictButton(placement) { ++gLiveButtons; }

CMPictButton::~CMPictButton() { --gLiveButtons; }

int CMPictButton::liveCount() { return gLiveButtons.load(); }

// Takes the base class's off and on values once attached, replacing the kControlMin and
// kControlMax defaults that offValue() and onValue() return before then.
void CZemPictButton::attached() {
    off_ = PictButton::offValue();
    on_ = PictButton::onValue();
}

void CZemPictButton::valueChanged() {
    invalidate();
    // The value first shown when the editor opens is no change.
    if (!shownOnce_) {
        shownOnce_ = true;
        return;
    }
    // forwarding_ stops a loop: if setting the partner's value leads back into this method, it
    // returns without sending again.
    if (!partner_ || forwarding_) return;
    forwarding_ = true;
    partner_->setControlValue(value());
    partner_->invalidate();
    forwarding_ = false;
}

CZemInputButton::CZemInputButton(const fw::ViewPlacement& placement)
    : TextPopupControlEditor(placement),
      fontType_(placement.number("FontType", 0)),
      fontSize_(placement.number("FontSize", 0)),
      fontFace_(placement.number("FontFace", 0)),
      background_(placement.number("BackgroundPictID", 0)) {}

// Values outside 1 to 3, 0 included, give an empty text, so nothing is written on the button.
std::string CZemInputButton::textOfValue(int value) {
    switch (value) {
    case 1: return "Mic";
    case 2: return "Line";
    case 3: return "Digi";
    default: return {};
    }
}

std::vector<std::string> CZemInputButton::popupItems() const { return {"Mic", "Line", "Digi"}; }

// The font sheet comes from the editor context, which is why it is set here and not in the
// constructor.
void CZemInputButton::attached() { font_.setSheet(&popupFontSheet(*context())); }

void CZemInputButton::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    // The background is fetched at the frame's size, then the value's text is centred on it in
    // kInputText.
    surface::copy(target, f.left, f.top, fw::cachedPicture(*context(), background_, f.width(), f.height()));
    drawPopupText(target, popupFontSheet(*context()), f, valueText(), fw::kAlignCentre, kInputText);
}

}  // namespace quadrel::plugin
