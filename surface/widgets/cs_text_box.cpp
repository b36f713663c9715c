/*
 * Holds one box's text in two forms: edit_ is the text as typed or set, and display_ is what
 * drawText paints. setText builds display_ by the shrunk channel-name rule, while editing keeps
 * display_ equal to edit_. A click selects the box, and the first key after that acts on the whole
 * text and brings up the caret (fresh_ turns false). Later keys and characters edit at
 * caretIndex_. Enter calls endEdit, which removes the caret and reapplies the display rule. The
 * caret's pixel position comes from font text widths, measured around the centred text.
 */
#include "surface/widgets/cs_text_box.h"

#include <algorithm>
#include <utility>

#include "surface/widgets/control_ids.h"

namespace quadrel::surface {

namespace {

// Keeps at most kTextCapacity characters, so a 40-character text keeps its first 31.
std::string capped(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), kTextCapacity)));
}

// The shrunk strip's name box is too narrow for a whole name.
constexpr std::size_t kShrunkNameShown = 5;

// Space through tilde in ASCII; character() ignores anything else, including control keys.
bool printable(char c) { return c >= 32 && c <= 126; }

}  // namespace

void CSTextBox::setup(std::optional<std::string_view> text, WidgetWindow* owner, Surface* target,
                      const Surface* normalImage, const Surface* editImage, Pixel textColour,
                      int controlId, int controlTag, int viewKind, int x, int y) {
    // Without text, the current strings stay. The shrunk-name display rule is not applied here,
    // only by setText.
    if (text) edit_ = display_ = capped(*text);
    owner_ = owner;
    target_ = target;
    font_ = std::make_unique<CSFontHandler>();
    (void)font_->setup(owner);  // without its font the box still edits, it just shows no text
    font_->setTarget(target);
    normalImage_ = normalImage;
    editImage_ = editImage;
    colour_ = textColour;
    controlId_ = controlId;
    controlTag_ = controlTag;
    viewKind_ = viewKind;
    x_ = x;
    y_ = y;
    // A missing normal image gives a zero-size rectangle at (x, y).
    const int w = normalImage != nullptr ? normalImage->width() : 0;
    const int h = normalImage != nullptr ? normalImage->height() : 0;
    rect_ = Rect{x, y, x + w, y + h};
    // Resets selection and editing state, so a box set up again starts as a new, unselected box.
    selected_ = pressed_ = false;
    fresh_ = true;
    caretIndex_ = 0;
    caretX_ = caretY_ = 0;
}

void CSTextBox::setTarget(Surface* target) {
    target_ = target;
    if (font_) font_->setTarget(target);
}

void CSTextBox::drawBox() {
    const Surface* image = selected_ ? editImage_ : normalImage_;
    if (image == nullptr || target_ == nullptr) return;
    // Copies from the image's origin, with the width cut by rightTrim_: a 60-pixel image with a
    // trim of 4 copies 56 columns.
    copy(*target_, x_, y_, *image, 0, 0, image->width() - rightTrim_, image->height());
}

void CSTextBox::drawText() {
    // A box whose picture is missing shows nothing at all.
    if (!font_ || normalImage_ == nullptr) return;
    font_->setInk(colour_);
    font_->setFlags(font_flag::kCentreVertically | font_flag::kCentreHorizontally);
    // The pen is at the box centre, and the centring flags put the text's middle on it: left 10
    // and width 40 give x = 30.
    font_->setPen(rect_.left + rect_.width() / 2, rect_.top + rect_.height() / 2);
    font_->drawText(display_);
}

void CSTextBox::setText(std::string_view text) {
    edit_ = capped(text);
    display_ = edit_;
    // "Guitar" shows as "Guita...", but "Bass   " shows as "Bass " because only blanks follow the
    // fifth character.
    if (viewKind_ == kShrunkView && controlId_ == control::kChannelNameBox &&
        edit_.size() > kShrunkNameShown) {
        const bool moreToShow =
            edit_.find_first_not_of(' ', kShrunkNameShown) != std::string::npos;
        display_ = edit_.substr(0, kShrunkNameShown) + (moreToShow ? "..." : "");
    }
    // Keeps the caret inside the possibly shortened display text.
    caretIndex_ = std::min(caretIndex_, static_cast<int>(display_.size()));
}

bool CSTextBox::click(int x, int y) {
    // A selected box ignores clicks, so clicking inside it mid-edit does not make it fresh again.
    if (selected_ || !rect_.contains(x, y)) return false;
    selected_ = true;
    fresh_ = true;
    drawBox();
    drawText();
    return true;
}

bool CSTextBox::clickPress(int x, int y) {
    // Set on every call, so a press outside clears an earlier pressed state.
    pressed_ = rect_.contains(x, y);
    if (pressed_ && owner_ != nullptr)
        owner_->post(units::msg::kButtonPressed, controlId_, controlTag_);
    return pressed_;
}

// Only character() enforces this limit, and only after the first keystroke; setText and setup cap
// at 31 instead.
std::size_t CSTextBox::editLimit() const {
    switch (controlId_) {
        case control::kHarmonicsValueBox: return 3;
        case control::kGainValueBox: return 4;
        case control::kChannelNameBox: return viewKind_ == kShrunkView ? 6 : 12;
        default: return 12;
    }
}

// While the caret shows, the box shows exactly what is being typed.
void CSTextBox::setEditing(std::string text) {
    edit_ = std::move(text);
    display_ = edit_;
}

KeyResult CSTextBox::key(EditKey key) {
    if (!selected_) return KeyResult::Ignored;
    if (key == EditKey::Enter) {
        endEdit();
        return KeyResult::Committed;
    }
    const int length = static_cast<int>(edit_.size());
    // The first key after selection: Backspace empties the text, Left and Right keep it with the
    // caret at start or end. Any other key leaves the box fresh.
    if (fresh_) {
        switch (key) {
            case EditKey::Backspace:
                setEditing({});
                caretIndex_ = 0;
                break;
            case EditKey::Left:
                setEditing(edit_);
                caretIndex_ = 0;
                break;
            case EditKey::Right:
                setEditing(edit_);
                caretIndex_ = length;
                break;
            default: return KeyResult::Ignored;
        }
        showCaret();
        return KeyResult::Edited;
    }
    // A text set while editing may have left the caret past the end.
    caretIndex_ = std::min(caretIndex_, length);
    switch (key) {
        case EditKey::Backspace:
            // Backspace removes the character before the caret: "abc" with caret 2 becomes "ac"
            // with caret 1.
            if (caretIndex_ == 0) return KeyResult::Ignored;
            --caretIndex_;
            edit_.erase(static_cast<std::size_t>(caretIndex_), 1);
            break;
        case EditKey::Delete:
            if (caretIndex_ >= length) return KeyResult::Ignored;
            edit_.erase(static_cast<std::size_t>(caretIndex_), 1);
            break;
        case EditKey::Left:
            if (caretIndex_ == 0) return KeyResult::Ignored;
            --caretIndex_;
            break;
        case EditKey::Right:
            if (caretIndex_ >= length) return KeyResult::Ignored;
            ++caretIndex_;
            break;
        default: return KeyResult::Ignored;
    }
    // While editing, display_ mirrors edit_ without the shrunk-name rule.
    display_ = edit_;
    placeCaret();
    return KeyResult::Edited;
}

KeyResult CSTextBox::character(char c) {
    if (!selected_ || !printable(c)) return KeyResult::Ignored;
    // The first character replaces the whole text, whatever the limit.
    if (fresh_) {
        setEditing(std::string(1, c));
        caretIndex_ = 1;
        showCaret();
        return KeyResult::Edited;
    }
    // With the gain box's limit of 4, "-12" takes one more character and "-120" takes none.
    if (edit_.size() >= editLimit()) return KeyResult::Ignored;
    caretIndex_ = std::min(caretIndex_, static_cast<int>(edit_.size()));
    edit_.insert(static_cast<std::size_t>(caretIndex_), 1, c);
    ++caretIndex_;
    display_ = edit_;
    placeCaret();
    return KeyResult::Edited;
}

// The box shows its text by the display rule again once it is left.
void CSTextBox::endEdit() {
    // Deselecting before setText lets the display rule shorten the text again; the text itself is
    // left for the owner to draw.
    selected_ = false;
    fresh_ = true;
    removeCaret();
    caretIndex_ = 0;
    setText(edit_);
    drawBox();
}

void CSTextBox::placeCaret() {
    caretIndex_ = std::clamp(caretIndex_, 0, static_cast<int>(display_.size()));
    const std::string_view shown = display_;
    const auto beforeCaret = shown.substr(0, static_cast<std::size_t>(caretIndex_));
    const int textWidth = font_ ? font_->textWidth(shown) : 0;
    const int before = font_ ? font_->textWidth(beforeCaret) : 0;
    // The text is centred, so it starts at left + (width - textWidth) / 2. With left 10, width 40,
    // text 20 px and prefix 8 px, the caret is at 28; without a font it sits at the centre.
    caretX_ = rect_.left + (rect_.width() - textWidth) / 2 + before;
    caretY_ = rect_.top + kCaretBelowTop;
    // The platform caret is moved only while it is shown.
    if (caretShown_ && owner_ != nullptr) owner_->setCaretPosition(caretX_, caretY_);
}

void CSTextBox::showCaret() {
    fresh_ = false;
    const bool wasShown = caretShown_;
    caretShown_ = true;
    // The caret is created only when it was not shown yet, and it is placed before it is made
    // visible.
    if (!wasShown && owner_ != nullptr) owner_->createCaret(kCaretWidth, kCaretHeight);
    placeCaret();
    if (!wasShown && owner_ != nullptr) owner_->showCaret();
}

void CSTextBox::removeCaret() {
    // Repeated calls do nothing once the caret is gone.
    if (!caretShown_) return;
    caretShown_ = false;
    if (owner_ == nullptr) return;
    owner_->hideCaret();
    owner_->destroyCaret();
}

}  // namespace quadrel::surface
