// The framework's view classes that a plug-in's views build on: a custom
// view drawn by its own class, control editors bound to a control by its ID
// (picture buttons, text popups, text fields over a background picture), a
// background picture and a plain clipping container. Each reads its
// attributes from its layout placement.
//
// A control editor shows the value of its control: update() (called by the
// editor before each drawing and on idle) notices when the control changed,
// from the host or from the editor, and valueChanged() redraws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/framework/control.h"
#include "plugin/framework/editor_context.h"
#include "plugin/framework/view.h"

namespace quadrel::plugin::framework {

// Text colour with 16-bit components, as the host's colours are given.
struct TextColour {
    std::uint16_t red = 0, green = 0, blue = 0;
    surface::Pixel pixel() const {
        return surface::rgb(static_cast<std::uint8_t>(red >> 8), static_cast<std::uint8_t>(green >> 8),
                            static_cast<std::uint8_t>(blue >> 8));
    }
    bool operator==(const TextColour&) const = default;
};

// Text alignment settings: 1 right, 2 left, anything else centred.
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignLeft = 2;
inline constexpr int kAlignCentre = 0;
// The setting of a TextAlignment word ("right", "left", "centered").
int alignmentOf(const std::string& word);

class CustomView : public View {
public:
    using View::View;
};

// A picture filling the view (`PictureID`).
class BackgroundPictView : public View {
public:
    explicit BackgroundPictView(const ViewPlacement& placement)
        : View(placement), picture_(placement.number("PictureID", 0)) {}

protected:
    void draw(surface::Surface& target) override;

private:
    int picture_;
};

// A plain container; its children draw, it does not.
class ClippingView : public View {
public:
    using View::View;
};

class ControlEditor : public CustomView {
public:
    explicit ControlEditor(const ViewPlacement& placement) : CustomView(placement) {}

    // The control value shown (the control's, as of the last update).
    ControlValue value() const { return value_; }
    const Control* control() const;
    void update() override;
    // Sets the control as the user's edit and shows the value it kept.
    void setControlValue(ControlValue value);

protected:
    // The shown value changed; the default redraws.
    virtual void valueChanged() { invalidate(); }
    // Host automation: the user starts and ends working the control.
    void beginTouch();
    void endTouch();

private:
    ControlValue value_ = 0;
    bool synced_ = false;
};

// A two-frame picture (`BasePictureID`: off above, on below) that toggles its
// control: below 1 it sets its on value, else its off value.
class PictButton : public ControlEditor {
public:
    explicit PictButton(const ViewPlacement& placement);

    int basePicture() const { return basePicture_; }
    // The values the button sets: the control's first and second values.
    virtual ControlValue offValue() const;
    virtual ControlValue onValue() const;
    bool shownOn() const { return value() >= 1; }
    // The click: switches the control over.
    virtual void toggle();

protected:
    bool mouseDown(int x, int y, Modifiers modifiers) override;
    void draw(surface::Surface& target) override;

private:
    int basePicture_;
};

// A text popup: shows the text of its control's value and, when clicked,
// offers every value as a popup menu item (numbered from 1).
class TextPopupControlEditor : public ControlEditor {
public:
    explicit TextPopupControlEditor(const ViewPlacement& placement);

    int backgroundPicture() const { return background_; }
    int alignment() const { return alignment_; }
    void setAlignment(int alignment) { alignment_ = alignment; }
    const TextColour& textColour() const { return colour_; }
    void setTextColour(TextColour colour);

    // The items the popup offers, the one shown now, and the control value
    // an item stands for.
    virtual std::vector<std::string> popupItems() const;
    virtual int currentItem() const;
    virtual ControlValue valueOfItem(int item) const;
    // The text the box shows.
    virtual std::string valueText() const;
    // The popup's answer.
    virtual void chooseItem(int item);

protected:
    bool mouseDown(int x, int y, Modifiers modifiers) override;
    // The font for the popup items; nullptr draws none.
    virtual const TextPainter* popupFont() const { return nullptr; }

private:
    int background_;
    int alignment_;
    TextColour colour_;
};

// A text field editor: shows its control's value text and, when clicked,
// opens a text field; the typed text becomes the control's value.
class TextEditEditor : public ControlEditor {
public:
    explicit TextEditEditor(const ViewPlacement& placement);

    int alignment() const { return alignment_; }
    const TextColour& textColour() const { return colour_; }
    virtual std::string valueText() const;
    // The typed text's answer; a text that means no value changes nothing.
    void textEntered(const std::string& text);

protected:
    bool mouseDown(int x, int y, Modifiers modifiers) override;
    virtual const TextPainter* fieldFont() const { return nullptr; }

private:
    int alignment_;
    TextColour colour_;
};

// A text field over a background picture (`BackgroundPictID`).
class PictBackgroundTextEditor : public TextEditEditor {
public:
    explicit PictBackgroundTextEditor(const ViewPlacement& placement)
        : TextEditEditor(placement), background_(placement.number("BackgroundPictID", 0)) {}
    int backgroundPicture() const { return background_; }

private:
    int background_;
};

}  // namespace quadrel::plugin::framework
