/*
 * Adapts the SettingsUnits interface to the active units. Every call first resolves the unit index
 * to its UnitController through controller(). When there is no controller, reads return a zero
 * image or an empty name and changes do nothing. The three editing methods all pass through the
 * controller's edit callback. They differ only in what the callback returns and in whether a
 * whole-word mask is handed on.
 */
#include "persist/files/active_settings_units.h"

#include "units/channel_events.h"

namespace quadrel::persist {

units::UnitController* ActiveSettingsUnits::controller(int unit) const {
    // Negative indices are refused here because the cast to size_t would turn -1 into a huge
    // index. ActiveUnits decides what an index past the end yields.
    if (unit < 0) return nullptr;
    return active_.controller(static_cast<std::size_t>(unit));
}

units::ParameterImage ActiveSettingsUnits::current(int unit) const {
    const units::UnitController* c = controller(unit);
    return c ? c->current() : units::ParameterImage{};
}

units::ParameterImage ActiveSettingsUnits::saved(int unit) const {
    const units::UnitController* c = controller(unit);
    return c ? c->saved() : units::ParameterImage{};
}

void ActiveSettingsUnits::edit(int unit,
                               const std::function<void(units::ParameterImage&)>& change) {
    if (units::UnitController* c = controller(unit))
        (void)c->edit([&](units::ParameterImage& image) {
            change(image);
            // Returning true reports the edit as a change; amend below returns false so that the
            // dirty flag is left alone.
            return true;
        });
}

// Works like edit but also passes wholeWords to the controller's edit; what that mask selects is
// decided there.
void ActiveSettingsUnits::editWhole(int unit, std::uint64_t wholeWords,
                                    const std::function<void(units::ParameterImage&)>& change) {
    if (units::UnitController* c = controller(unit))
        (void)c->edit(
            [&](units::ParameterImage& image) {
                change(image);
                return true;
            },
            wholeWords);
}

void ActiveSettingsUnits::amend(int unit,
                                const std::function<void(units::ParameterImage&)>& change) {
    // An edit that reports no change leaves the dirty flag as it is.
    if (units::UnitController* c = controller(unit))
        (void)c->edit([&](units::ParameterImage& image) {
            change(image);
            return false;
        });
}

void ActiveSettingsUnits::setSaved(int unit, const units::ParameterImage& image) {
    if (units::UnitController* c = controller(unit)) c->setSaved(image);
}

void ActiveSettingsUnits::markSaved(int unit) {
    if (units::UnitController* c = controller(unit)) c->markSaved();
}

void ActiveSettingsUnits::clearEditedIndicator(int unit) {
    if (units::UnitController* c = controller(unit)) c->clearEditedIndicator();
}

void ActiveSettingsUnits::redraw(int unit) {
    if (units::UnitController* c = controller(unit)) c->redrawViews();
}

void ActiveSettingsUnits::announceLoaded(int unit, int channel) {
    // The posted channel is global: unit * kChannels + channel. Nothing is posted without a queue
    // or without a controller for the unit.
    if (announce_ && controller(unit))
        units::postChannelState(*announce_, unit * units::kChannels + channel, true);
}

std::string ActiveSettingsUnits::unitName(int unit) const {
    units::UnitController* c = controller(unit);
    return c ? c->record().nameText() : std::string();
}

}  // namespace quadrel::persist
