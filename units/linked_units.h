// LinkedUnits: what channel linking needs of the active units — how many
// there are, a copy of a unit's current image, a way to change that image
// (which also sets the unit's dirty flag so the change is pushed), a way to
// redraw the unit's views and a way to count its image as unedited. The
// application implements it over its unit controllers; tests over plain
// images. UI thread only.
#pragma once

#include <functional>

#include "units/parameter_image.h"

namespace quadrel::units {

class LinkedUnits {
public:
    virtual ~LinkedUnits() = default;
    // Number of entries of the active table; units are 0 .. count - 1.
    virtual int unitCount() const = 0;
    // A copy of unit `unit`'s current image.
    virtual ParameterImage image(int unit) const = 0;
    // Applies `change` to the unit's current image and sets its dirty flag.
    virtual void edit(int unit, const std::function<void(ParameterImage&)>& change) = 0;
    // Redraws the unit's panel and strips from its current image.
    virtual void redraw(int unit) = 0;
    // The unit's current image becomes the one its edited indicator is
    // measured against: what linking changed counts as the unit's own state,
    // not as the user's edit. Units that keep no such image ignore it.
    virtual void markUnedited(int /*unit*/) {}
};

}  // namespace quadrel::units
