// CSTextBox: a text or value box drawn from a skin image, with its text
// centred in the box in the bitmap font. Editable boxes are selected by a
// click and then take keys; click-only boxes (link and model) just report
// the click (msg::kButtonPressed). The owner commits the text when a key returns
// Committed. UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/raster/surface.h"
#include "surface/widgets/cs_font_handler.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::surface {

enum class EditKey { Backspace, Enter, Left, Right, Delete };
enum class KeyResult { Ignored, Edited, Committed };

inline constexpr std::size_t kTextCapacity = 31;
inline constexpr const char* kInitialBoxText = "Enter a Name";
inline constexpr int kCaretWidth = 1;  // the platform's usual text caret
inline constexpr int kCaretHeight = 10;
inline constexpr int kCaretBelowTop = 3;  // caret top, from the box top

class CSTextBox {
public:
    CSTextBox() = default;
    virtual ~CSTextBox() = default;
    CSTextBox(const CSTextBox&) = delete;
    CSTextBox& operator=(const CSTextBox&) = delete;

    // Copies the text when given (at most 31 characters), sets up the font
    // handler with the text font, computes the box rectangle from
    // `normalImage` (an empty rectangle when it is missing).
    void setup(std::optional<std::string_view> text, WidgetWindow* owner, Surface* target,
               const Surface* normalImage, const Surface* editImage, Pixel textColour,
               int controlId, int controlTag, int viewKind, int x, int y);

    // The edit image when selected, else the normal image, its width cut by
    // the right trim.
    void drawBox();
    // The display text centred on the box centre, in the text colour.
    void drawText();
    // Replaces the text (at most 31 characters); the shrunk channel-name box
    // shows at most five characters and "..." when more non-blank ones follow.
    void setText(std::string_view text);

    // Editable boxes: selects the box when the point is inside and it is not
    // selected yet (draws it, returns true).
    bool click(int x, int y);
    // Click-only boxes: pressed = the point is inside; when it is, posts
    // msg::kButtonPressed (control id, control tag). Returns pressed.
    bool clickPress(int x, int y);
    // A key for the selected box (Ignored when it is not selected, or for a
    // key that does nothing in the current state). The first key after the
    // selection acts on the whole text; once the caret shows, keys edit at
    // the caret. Enter leaves the box (Committed): the owner then takes
    // editText(). Afterwards the owner redraws the text.
    KeyResult key(EditKey key);
    // A printable character (32..126); others are Ignored.
    KeyResult character(char c);
    // Leaves editing: deselected, fresh, no caret, box redrawn (its text is
    // then left to the owner).
    void endEdit();

    // The longest text typing can make in this box.
    std::size_t editLimit() const;

    const std::string& text() const { return display_; }      // as shown
    const std::string& editText() const { return edit_; }      // as typed / set
    bool selected() const { return selected_; }
    bool pressed() const { return pressed_; }
    bool fresh() const { return fresh_; }
    int caretIndex() const { return caretIndex_; }
    int caretX() const { return caretX_; }
    int caretY() const { return caretY_; }
    int controlId() const { return controlId_; }
    int controlTag() const { return controlTag_; }
    Rect rect() const { return rect_; }
    void setRightTrim(int pixels) { rightTrim_ = pixels; }
    void setTarget(Surface* target);
    void setTextColour(Pixel colour) { colour_ = colour; }
    CSFontHandler& font() { return *font_; }

private:
    void placeCaret();
    void showCaret();
    void removeCaret();
    void setEditing(std::string text);

    std::unique_ptr<CSFontHandler> font_;
    WidgetWindow* owner_ = nullptr;
    int x_ = 0, y_ = 0;
    Rect rect_;
    int rightTrim_ = 0;
    bool selected_ = false;
    bool pressed_ = false;
    int controlId_ = 0;
    int controlTag_ = 0;
    bool fresh_ = true;
    int viewKind_ = kExpandedView;
    int caretX_ = 0, caretY_ = 0;
    int caretIndex_ = 0;
    bool caretShown_ = false;
    std::string edit_ = kInitialBoxText;
    std::string display_ = kInitialBoxText;
    const Surface* normalImage_ = nullptr;
    const Surface* editImage_ = nullptr;
    Surface* target_ = nullptr;
    Pixel colour_ = kBlack;
};

}  // namespace quadrel::surface
