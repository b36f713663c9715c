// MasterSection: the unit-wide controls across the top of a panel — unit and
// program name, clock source, edited indicator, External, Lock LED and, in
// the expanded view, System Setup and the sample-rate LEDs. UI thread.
#pragma once

#include <string>

#include "graphics/raster/surface.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_button.h"
#include "surface/widgets/cs_text_box.h"
#include "surface/widgets/widget_window.h"
#include "units/parameter_image.h"

namespace quadrel::surface {

inline constexpr Pixel kMasterTextColour = kYellow;

class MasterSection {
public:
    MasterSection(const SkinImages& skin, WidgetWindow& window, Surface& target, int viewKind,
                  int tagBase);
    MasterSection(const MasterSection&) = delete;
    MasterSection& operator=(const MasterSection&) = delete;

    bool expanded() const { return viewKind_ == kExpandedView; }
    void paint();
    // External, Lock LED (steady), clock source, sample-rate LEDs and the
    // program name from the unit's words.
    void showState(const units::ParameterImage& image);
    void showUnitName(const std::string& name);
    void showLock(bool lit);
    void showEdited(bool lit);

    // Frame of the sample-rate LEDs for a rate index: index + 1 for 0-5,
    // else 1.
    static unsigned sampleRateFrame(std::uint32_t rateIndex);

    CSButton sampleRateLeds, systemSetup, external, lockLed, edited;
    CSTextBox unitName, programName, clockSource;

private:
    Surface& target_;
    int viewKind_;
    const Surface* background_ = nullptr;
};

}  // namespace quadrel::surface
