// SettingsUnits: what settings files need of the units on screen — their
// current and saved images, the edited indicator, redrawing and the unit's
// name. The application implements it over its unit controllers
// (ActiveSettingsUnits); tests over plain images. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "units/parameter_image.h"

namespace quadrel::persist {

class SettingsUnits {
public:
    virtual ~SettingsUnits() = default;
    // Units on screen, in screen order: 0 .. count - 1.
    virtual int unitCount() const = 0;
    // Copies of a unit's current and saved images.
    virtual units::ParameterImage current(int unit) const = 0;
    virtual units::ParameterImage saved(int unit) const = 0;
    // Applies `change` to the current image and sets the dirty flag, so the
    // change is pushed to the unit.
    virtual void edit(int unit, const std::function<void(units::ParameterImage&)>& change) = 0;
    // The same for a loaded file: `wholeWords` (bit w for word w) are the
    // words it sets whole, every setting of them the file's, even where a
    // change made on the unit is not yet known here.
    virtual void editWhole(int unit, std::uint64_t wholeWords,
                           const std::function<void(units::ParameterImage&)>& change) {
        (void)wholeWords;
        edit(unit, change);
    }
    // Applies `change` to the current image without setting the dirty flag:
    // the bookkeeping a save does on the scope word travels with the next push.
    virtual void amend(int unit, const std::function<void(units::ParameterImage&)>& change) = 0;
    virtual void setSaved(int unit, const units::ParameterImage& image) = 0;
    // The whole current image becomes the saved image; the edited indicator
    // goes off.
    virtual void markSaved(int unit) = 0;
    // The edited indicator goes off; the saved image stays.
    virtual void clearEditedIndicator(int unit) = 0;
    // Redraws the unit panel and every channel strip from the current image.
    virtual void redraw(int unit) = 0;
    // A settings file was loaded into the channel: plug-ins hear its whole
    // state again, as if nothing had been sent before.
    virtual void announceLoaded(int /*unit*/, int /*channel*/) {}
    // The unit's name as the roster knows it (up to 12 characters).
    virtual std::string unitName(int unit) const = 0;
};

}  // namespace quadrel::persist
