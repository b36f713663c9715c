/*
 * Implements the framework's views. Control editors look up their control through the editor
 * context by ID, cache its value, and redraw only when update() sees that value change. Edits go
 * through the context as touch-begin, set, touch-end, so the host sees one user gesture.
 * setControlValue then re-reads the control, so the shown value is the one the control kept.
 * Popups and text fields are requested from the context with callbacks that apply the user's
 * choice later.
 */
#include "plugin/framework/control_editors.h"

namespace quadrel::plugin::framework {

namespace {

// The width in characters asked of a control's display text; the views cut
// texts to their boxes by pixels themselves.
constexpr int kTextWidth = 255;

TextColour colourOf(const ViewPlacement& placement) {
    const std::vector<int> rgb = placement.numbers("TextColor");
    // Anything but exactly three numbers leaves all components zero.
    if (rgb.size() != 3) return {};
    // Components are scaled from 0–255 to 16 bits by 257, so 255 gives 0xFFFF; negatives clamp to
    // 0 and values above 255 to 0xFFFF.
    auto c = [](int v) { return static_cast<std::uint16_t>(v < 0 ? 0 : v > 255 ? 0xFFFF : v * 257); };
    return {c(rgb[0]), c(rgb[1]), c(rgb[2])};
}

int alignmentAttribute(const ViewPlacement& placement) {
    const auto word = placement.text("TextAlignment");
    return word ? alignmentOf(*word) : kAlignCentre;
}

}  // namespace

int alignmentOf(const std::string& word) {
    if (word == "right" || word == "1") return kAlignRight;
    if (word == "left" || word == "2") return kAlignLeft;
    return kAlignCentre;
}

void BackgroundPictView::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    surface::copy(target, f.left, f.top, cachedPicture(*context(), picture_, f.width(), f.height()));
}

const Control* ControlEditor::control() const { return context() ? context()->control(controlId()) : nullptr; }

void ControlEditor::update() {
    const Control* c = control();
    if (!c) return;
    // synced_ forces the first update to take the control's value even when it equals the initial
    // 0.
    if (synced_ && c->value() == value_) return;
    synced_ = true;
    value_ = c->value();
    valueChanged();
}

void ControlEditor::setControlValue(ControlValue value) {
    if (!context()) return;
    context()->setControl(controlId(), value);
    // Reads the control back, since it may have normalised the value, for example a discrete
    // control snapping it to a list entry.
    update();
}

void ControlEditor::beginTouch() {
    if (context()) context()->touchControl(controlId(), true);
}

void ControlEditor::endTouch() {
    if (context()) context()->touchControl(controlId(), false);
}

PictButton::PictButton(const ViewPlacement& placement)
    : ControlEditor(placement), basePicture_(placement.number("BasePictureID", 0)) {}

ControlValue PictButton::offValue() const {
    const auto* list = dynamic_cast<const DiscreteControl*>(control());
    return list ? list->valueOf(0) : kControlMin;
}

ControlValue PictButton::onValue() const {
    const auto* list = dynamic_cast<const DiscreteControl*>(control());
    return list ? list->valueOf(1) : kControlMax;
}

void PictButton::toggle() {
    // Refreshes value() first so the toggle decides from the control's current state, not a stale
    // cached one.
    update();
    setControlValue(value() < 1 ? onValue() : offValue());
}

bool PictButton::mouseDown(int, int, Modifiers) {
    beginTouch();
    toggle();
    endTouch();
    return false;
}

void PictButton::draw(surface::Surface& target) {
    const surface::Rect& f = frame();
    const surface::Surface& strip = cachedPicture(*context(), basePicture_, f.width(), f.height() * 2);
    // The picture is loaded at twice the view's height; the on frame is the lower half, taken from
    // y = height.
    surface::copy(target, f.left, f.top, strip, 0, shownOn() ? f.height() : 0, f.width(), f.height());
}

TextPopupControlEditor::TextPopupControlEditor(const ViewPlacement& placement)
    : ControlEditor(placement),
      background_(placement.number("BackgroundPictID", 0)),
      alignment_(alignmentAttribute(placement)),
      colour_(colourOf(placement)) {}

void TextPopupControlEditor::setTextColour(TextColour colour) {
    if (colour == colour_) return;
    colour_ = colour;
    invalidate();
}

std::vector<std::string> TextPopupControlEditor::popupItems() const {
    std::vector<std::string> items;
    const auto* list = dynamic_cast<const DiscreteControl*>(control());
    if (!list) return items;
    for (int i = 0; i < list->numberOfSteps(); ++i) items.push_back(list->displayText(list->valueOf(i), kTextWidth));
    return items;
}

int TextPopupControlEditor::currentItem() const {
    const auto* list = dynamic_cast<const DiscreteControl*>(control());
    // Menu items are numbered from 1, so list index 0 is item 1, and 0 means there is no list
    // control.
    return list ? list->indexOf(value()) + 1 : 0;
}

ControlValue TextPopupControlEditor::valueOfItem(int item) const {
    const auto* list = dynamic_cast<const DiscreteControl*>(control());
    // Without a discrete control an item maps to the current value, so choosing it sets that value
    // back.
    return list ? list->valueOf(item - 1) : value();
}

std::string TextPopupControlEditor::valueText() const {
    const Control* c = control();
    return c ? c->displayText(value(), kTextWidth) : std::string();
}

void TextPopupControlEditor::chooseItem(int item) {
    beginTouch();
    setControlValue(valueOfItem(item));
    endTouch();
}

bool TextPopupControlEditor::mouseDown(int, int, Modifiers) {
    if (!context() || !control()) return false;
    update();
    PopupMenuRequest request;
    request.items = popupItems();
    request.current = currentItem();
    request.anchor = frame();
    request.font = popupFont();
    // The callback captures this, so the editor must outlive the popup request.
    request.chosen = [this](int item) { chooseItem(item); };
    context()->openPopupMenu(std::move(request));
    return false;
}

TextEditEditor::TextEditEditor(const ViewPlacement& placement)
    : ControlEditor(placement), alignment_(alignmentAttribute(placement)), colour_(colourOf(placement)) {}

std::string TextEditEditor::valueText() const {
    const Control* c = control();
    return c ? c->displayText(value(), kTextWidth) : std::string();
}

void TextEditEditor::textEntered(const std::string& text) {
    const Control* c = control();
    if (!c) return;
    const auto typed = c->valueFromText(text);
    // Text that names no value, such as an unknown list entry, leaves the control untouched and
    // sends no touch.
    if (!typed) return;
    beginTouch();
    setControlValue(*typed);
    endTouch();
}

bool TextEditEditor::mouseDown(int, int, Modifiers) {
    if (!context() || !control()) return false;
    update();
    TextEntryRequest request;
    request.text = valueText();
    request.box = frame();
    request.font = fieldFont();
    request.entered = [this](const std::string& text) { textEntered(text); };
    context()->openTextEntry(std::move(request));
    return false;
}

}  // namespace quadrel::plugin::framework
