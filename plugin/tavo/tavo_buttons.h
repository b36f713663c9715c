// The editor's buttons: the picture buttons of the switches (two frames,
// off above and on below) and the input type button with its popup.
#pragma once

#include <string>
#include <vector>

#include "plugin/framework/control_editors.h"
#include "plugin/tavo/tavo_popup_font.h"

namespace quadrel::plugin {

namespace fw = framework;

// The picture button base; counts the live buttons of the process.
class CMPictButton : public fw::PictButton {
public:
    explicit CMPictButton(const fw::ViewPlacement& placement);
    ~CMPictButton() override;
    CMPictButton(const CMPictButton&) = delete;
    CMPictButton& operator=(const CMPictButton&) = delete;

    static int liveCount();
};

// A two-value toggle. Whenever its value changes (a click, the host, the
// unit) it is redrawn and, when it has a partner editor, the partner takes
// the same value and is redrawn too.
class CZemPictButton final : public CMPictButton {
public:
    explicit CZemPictButton(const fw::ViewPlacement& placement) : CMPictButton(placement) {}

    fw::ControlValue offValue() const override { return off_; }
    fw::ControlValue onValue() const override { return on_; }
    void setPartner(fw::ControlEditor* partner) { partner_ = partner; }
    fw::ControlEditor* partner() const { return partner_; }

protected:
    void attached() override;
    void valueChanged() override;

private:
    fw::ControlValue off_ = fw::kControlMin;
    fw::ControlValue on_ = fw::kControlMax;
    fw::ControlEditor* partner_ = nullptr;
    bool forwarding_ = false;
    bool shownOnce_ = false;
};

// The input type: its background picture and the text of its value; its
// popup offers "Mic", "Line" and "Digi" as the values 1, 2 and 3.
class CZemInputButton final : public fw::TextPopupControlEditor {
public:
    explicit CZemInputButton(const fw::ViewPlacement& placement);

    // 1 "Mic", 2 "Line", 3 "Digi", anything else no text.
    static std::string textOfValue(int value);

    int fontType() const { return fontType_; }
    int fontSize() const { return fontSize_; }
    int fontFace() const { return fontFace_; }
    int backgroundPicture() const { return background_; }

    std::vector<std::string> popupItems() const override;
    std::string valueText() const override { return textOfValue(currentItem()); }

protected:
    void attached() override;
    void draw(surface::Surface& target) override;
    const fw::TextPainter* popupFont() const override { return &font_; }

private:
    int fontType_;
    int fontSize_;
    int fontFace_;
    int background_;
    CTavoPopupFont font_;
};

}  // namespace quadrel::plugin
