/*
 * Lays out and draws a panel's unit-wide controls, all tagged with one tag base and drawn into the
 * shared target at fixed positions that differ by view. The constructor places each widget, paint
 * draws the background and every control, and showState and the other show methods keep them in
 * step with the parameter image. Name boxes that are selected keep their text through these
 * updates.
 */
#include "surface/panel/master_section.h"

#include "surface/skin/image_ids.h"
#include "surface/widgets/control_ids.h"

namespace quadrel::surface {

using units::ParameterImage;

MasterSection::MasterSection(const SkinImages& skin, WidgetWindow& window, Surface& target,
                             int viewKind, int tagBase)
    : target_(target), viewKind_(viewKind) {
    const bool big = expanded();
    background_ = skin.image(big ? image::kMasterBg : image::kMasterBgShrunk);
    WidgetWindow* w = &window;
    Surface* t = &target;
    // Unlike the channel strip, positions here are absolute in the target, and each button chooses
    // its orientation: the sample-rate LEDs are a horizontal strip of seven frames.
    auto button = [&](CSButton& b, int img, int id, unsigned frames, bool vertical, int x, int y) {
        (void)b.setup(skin.image(img), id, vertical, w, &skin, t, frames, behaviour::kNotifyOnly,
                      tagBase, x, y);
    };
    namespace id = control;
    // System Setup and the sample-rate LEDs are set up only when expanded; paint and showState
    // skip them by their isSetUp check.
    if (big) {
        button(systemSetup, image::kButtonBlack, id::kSystemSetup, 2, true, 15, 37);
        button(sampleRateLeds, image::kLedSampleRate, id::kSampleRateLeds, 7, false, 353, 12);
    }
    button(external, image::kButtonBlack, id::kExternal, 2, true, big ? 269 : 175, 57);
    button(lockLed, image::kLedLock, id::kLockLed, 2, true, big ? 315 : 220, 59);
    button(edited, image::kEdited, id::kEdited, 2, true, big ? 178 : 103, 58);

    const Surface* box = skin.image(image::kTextBoxBlack);
    const Surface* edit = skin.image(image::kTextBoxBlackEdit);
    unitName.setup(std::nullopt, w, t, box, edit, kMasterTextColour, id::kUnitNameBox, tagBase,
                   viewKind, big ? 52 : 3, 22);
    programName.setup(std::nullopt, w, t, box, edit, kMasterTextColour, id::kProgramNameBox,
                      tagBase, viewKind, big ? 52 : 3, 57);
    clockSource.setup("INTERNAL", w, t, box, edit, kMasterTextColour, id::kClockSourceBox, tagBase,
                      viewKind, big ? 250 : 156, 22);
}

unsigned MasterSection::sampleRateFrame(std::uint32_t rateIndex) {
    // Valid indexes never give frame 0: index 3 gives frame 4, and index 6 or more gives 1, the
    // same as index 0.
    return rateIndex <= 5 ? rateIndex + 1 : 1;
}

void MasterSection::paint() {
    // The background goes to the target's origin, not to an offset.
    if (background_) copy(target_, 0, 0, *background_);
    for (CSButton* b : {&sampleRateLeds, &systemSetup, &external, &lockLed, &edited})
        if (b->isSetUp()) b->draw(true);
    for (CSTextBox* box : {&unitName, &programName, &clockSource}) {
        box->drawBox();
        box->drawText();
    }
}

void MasterSection::showState(const ParameterImage& image) {
    // One clock flag drives both External and the Lock LED here; showLock can later set the LED on
    // its own.
    const unsigned ext = image.externalClock() ? 1 : 0;
    external.setFrame(ext, false);
    lockLed.setFrame(ext, false);
    const std::string clock = units::clockLabel(image.unitWord());
    // The clock box is redrawn only when its label changes.
    if (clock != clockSource.text()) {
        clockSource.setText(clock);
        clockSource.drawBox();
        clockSource.drawText();
    }
    if (sampleRateLeds.isSetUp()) sampleRateLeds.setFrame(sampleRateFrame(image.sampleRateIndex()), false);
    const std::string program = image.unitText();
    // A selected program box keeps its text, so a refresh does not overwrite it; an unchanged name
    // skips the redraw.
    if (program != programName.text() && !programName.selected()) {
        programName.setText(program);
        programName.drawBox();
        programName.drawText();
    }
}

void MasterSection::showUnitName(const std::string& name) {
    if (unitName.selected()) return;
    unitName.setText(name);
    unitName.drawBox();
    unitName.drawText();
}

void MasterSection::showLock(bool lit) { lockLed.setFrame(lit ? 1 : 0, false); }

void MasterSection::showEdited(bool lit) { edited.setFrame(lit ? 1 : 0, false); }

}  // namespace quadrel::surface
