// The editor's text boxes: the popups over a background picture (emulation
// model, link, harmonics value) and the gain value field. Their texts are
// drawn with the popup font (tavo_popup_font.h).
#pragma once

#include <string>

#include "plugin/framework/control_editors.h"
#include "plugin/tavo/tavo_popup_font.h"
#include "plugin/tavo/tavo_view_hooks.h"

namespace quadrel::plugin {

namespace fw = framework;

// A text popup over its background picture. Its text colour is the one its
// control's instance gives (the emulation popup: black while the unit has
// the emulation shown, red while it differs).
class CZemTextCustomPopupEditor final : public fw::TextPopupControlEditor, public TextColourTarget {
public:
    explicit CZemTextCustomPopupEditor(const fw::ViewPlacement& placement);

    int fontType() const { return fontType_; }
    int fontSize() const { return fontSize_; }
    int fontFace() const { return fontFace_; }

    void setTextColour(std::uint16_t red, std::uint16_t green, std::uint16_t blue) override {
        TextPopupControlEditor::setTextColour({red, green, blue});
    }

protected:
    void attached() override { font_.setSheet(&popupFontSheet(*context())); }
    void draw(surface::Surface& target) override;
    const fw::TextPainter* popupFont() const override { return &font_; }

private:
    int fontType_;
    int fontSize_;
    int fontFace_;
    CTavoPopupFont font_;
};

// The gain value: its text over the background picture; a click opens a
// text field, and the typed decibels set the gain.
class CTavoTextEditor final : public fw::PictBackgroundTextEditor {
public:
    explicit CTavoTextEditor(const fw::ViewPlacement& placement) : PictBackgroundTextEditor(placement) {}

protected:
    void attached() override { font_.setSheet(&popupFontSheet(*context())); }
    void draw(surface::Surface& target) override;
    const fw::TextPainter* fieldFont() const override { return &font_; }

private:
    CTavoPopupFont font_;
};

}  // namespace quadrel::plugin
