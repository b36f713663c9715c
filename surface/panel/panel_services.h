// What a unit panel needs from the rest of the application: the main
// window's queue (link, plug-in and emulation messages), the user interface
// (popups, questions), channel linking (buses and relative ranges), the
// settings files of the Setup and System Setup menus, and the skin.
// Everything outlives the panels. UI thread only.
#pragma once

#include "surface/skin/skin_images.h"
#include "units/linking.h"
#include "units/message_queue.h"
#include "units/shell.h"

namespace quadrel::surface {

// The settings-file commands of the panel menus. Each runs its dialogs and
// messages itself.
class PanelFileActions {
public:
    virtual ~PanelFileActions() = default;
    virtual void loadChannel(int unit, int channel) = 0;
    virtual void saveChannel(int unit, int channel) = 0;
    virtual void loadUnit(int unit) = 0;
    // Afterwards the unit's edited indicator is dark, whatever happened.
    virtual void saveUnit(int unit) = 0;
};

// For panels drawn only for their pictures: the menus' file commands do nothing.
class NoFileActions final : public PanelFileActions {
public:
    void loadChannel(int, int) override {}
    void saveChannel(int, int) override {}
    void loadUnit(int) override {}
    void saveUnit(int) override {}
};

struct PanelServices {
    units::MessageQueue& queue;
    units::Shell& shell;
    const units::Linking& linking;
    PanelFileActions& files;
    const SkinImages& skin;
};

}  // namespace quadrel::surface
