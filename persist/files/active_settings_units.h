// SettingsUnits over the application's active units: each unit is reached
// through its UnitController. A unit without a controller reads as a zero
// image and ignores changes. UI thread only.
#pragma once

#include "persist/files/settings_units.h"
#include "units/active_units.h"
#include "units/message_queue.h"

namespace quadrel::persist {

class ActiveSettingsUnits final : public SettingsUnits {
public:
    // `active` and `announce` outlive this object. Loaded channels are
    // announced to plug-ins on `announce` (none: not announced).
    explicit ActiveSettingsUnits(units::ActiveUnits& active,
                                 units::MessageQueue* announce = nullptr)
        : active_(active), announce_(announce) {}

    int unitCount() const override { return static_cast<int>(active_.count()); }
    units::ParameterImage current(int unit) const override;
    units::ParameterImage saved(int unit) const override;
    void edit(int unit, const std::function<void(units::ParameterImage&)>& change) override;
    void editWhole(int unit, std::uint64_t wholeWords,
                   const std::function<void(units::ParameterImage&)>& change) override;
    void amend(int unit, const std::function<void(units::ParameterImage&)>& change) override;
    void setSaved(int unit, const units::ParameterImage& image) override;
    void markSaved(int unit) override;
    void clearEditedIndicator(int unit) override;
    void redraw(int unit) override;
    void announceLoaded(int unit, int channel) override;
    std::string unitName(int unit) const override;

private:
    units::UnitController* controller(int unit) const;

    units::ActiveUnits& active_;
    units::MessageQueue* announce_;
};

}  // namespace quadrel::persist
