// The application's state: construction, the panels, and what the roster
// flows, the units pane and the panels' menus ask of it.
#include "surface/app/application.h"

#include <algorithm>

#include "surface/app/app_texts.h"
#include "units/roster_flows.h"

namespace quadrel::app {

Application::Application(AppEnvironment env)
    : env_(std::move(env)),
      pipe_(env_.pipe ? *env_.pipe : unitsOnlyPipe_),
      units_({.transport = env_.transport,
              .clock = env_.clock,
              .shell = env_.shell,
              .timers = &env_.timers,
              .afterPollTick = [this] { afterPollTick(); },
              .renameInRoster =
                  [this](std::uint32_t identifier, const std::string& name) {
                      units::renameUnit(identifier, name, roster_);
                  },
              // The check runs while a unit is being connected; the update
              // suspends and reconnects every unit, so it starts from the
              // message queue once that connection is done.
              .startFirmwareUpdate =
                  [this] { units_.messages().post(kUpdateFirmwareRequest, 1, 0); },
              .renameWait = env_.renameWait,
              .runWorker = env_.unitWorkers,
              .setUpDone = [this](int unit) { unitSetUp(unit); }}),
      settingsUnits_(std::make_unique<persist::ActiveSettingsUnits>(units_.active(), &units_.messages())),
      files_(std::make_unique<persist::SettingsFiles>(*settingsUnits_, units_.linking(),
                                                      env_.shell, env_.fileFolder)),
      services_{units_.messages(), env_.shell, units_.linking(), *this, skin_},
      panelFactory_(env_.panels ? env_.panels : unitPanelFactory(services_)),
      pane_(*this, env_.window) {
    pane_.setSkin(&skin_);
}

Application::~Application() { shutDown(); }

AppPanel* Application::panel(std::size_t index) {
    return index < panels_.size() ? panels_[index].get() : nullptr;
}

// ---- panels ----

// applyActiveList keeps the controllers only when the roster holds the same
// addresses in the same order as the table; otherwise it destroys them, and
// the panels that show them must go first.
bool Application::sameUnitsAsTable() const {
    const auto stored = roster_.persistent().active.entries();
    if (stored.empty() || stored.size() != units_.active().count()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (stored[i].address != units_.active().table().entries[i].record.address) return false;
    return true;
}

void Application::buildPanels() {
    destroyPanels();
    for (std::size_t i = 0; i < units_.active().count(); ++i) {
        units::UnitController* controller = units_.active().controller(i);
        panelWindows_.push_back(std::make_unique<PanelWindow>(units_.messages(), pane_, i));
        panels_.push_back(controller ? panelFactory_(*controller, static_cast<int>(i), view_,
                                                     *panelWindows_.back())
                                     : nullptr);
    }
}

void Application::destroyPanels() {
    panels_.clear();
    panelWindows_.clear();
    pane_.unitsChanged();
}

void Application::afterUnitsChanged() {
    pane_.unitsChanged();
    updateLimits();
    env_.window.setScrollBar(pane_.scrollBar());
    env_.window.repaint();
}

void Application::updateLimits() {
    const int w = pane_.unitWidthNow();
    env_.window.setPaneLimits(w, std::max(w, pane_.totalWidth()), pane_.unitHeightNow());
}

void Application::showLinkLabels(const std::vector<units::LinkAssignment>& assigned) {
    for (const units::LinkAssignment& a : assigned) {
        if (AppPanel* p = panel(static_cast<std::size_t>(a.globalChannel / units::kChannels)))
            p->showLink(a.globalChannel % units::kChannels, a.bus);
    }
}

void Application::afterPollTick() {
    for (auto& p : panels_)
        if (p) p->updateEditedIndicator();
    pane_.repaintChanged();
    if (env_.remote) env_.remote->pollTicked();
}

bool Application::anyUnitEdited() {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        const units::UnitController* c = units_.active().table().entries[i].controller.get();
        if ((panels_[i] && panels_[i]->editedShown()) || (c && c->editedIndicator())) return true;
    }
    return false;
}

// ---- RosterHost ----

std::size_t Application::activeCount() const { return units_.active().count(); }

const units::UnitRecord& Application::activeRecord(std::size_t index) const {
    return units_.active().table().entries[index].record;
}

void Application::setActiveStatus(std::size_t index, units::UnitStatus status) {
    if (index < units_.active().count()) units_.active().entry(index).setStatus(status);
}

void Application::setActiveAddressUnknown(std::size_t index, bool unknown) {
    if (index < units_.active().count())
        units_.active().entry(index).record.addressUnknown = unknown ? 1 : 0;
}

bool Application::applyActiveList() {
    roster_.compactLists();  // before the comparison: an empty slot is no unit
    if (!sameUnitsAsTable()) destroyPanels();
    const bool changed = units_.active().applyActiveList(roster_);
    if (changed || panels_.size() != units_.active().count()) buildPanels();
    if (changed) {
        // New controllers: the links their units hold are taken on, and
        // shown, for those whose set-up is over. The others follow as
        // theirs ends (unitSetUp), this one included if it already has.
        for (std::size_t i = 0; i < units_.active().count(); ++i) {
            const units::UnitController* c = units_.active().controller(i);
            if (c && c->setUpShown()) showLinkLabels(units_.linking().adoptUnitLinks(static_cast<int>(i)));
        }
        units_.active().showReports();
    }
    afterUnitsChanged();
    return changed;
}

bool Application::everyUnitSetUp() const {
    const units::ActiveTable& table = units_.active().table();
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.entries[i].controller && !table.entries[i].controller->setUpShown()) return false;
    return true;
}

void Application::unitSetUp(int unit) {
    const std::size_t index = static_cast<std::size_t>(unit);
    // A controller of a table being replaced: its panel is gone.
    if (unit < 0 || index >= panels_.size() || shutDown_) return;
    showLinkLabels(units_.linking().adoptUnitLinks(unit));
    units_.active().redraw(unit);
    if (units_.active().firmwareVersion(index)) units_.messages().post(kFirmwareVersionNotice, unit, 0);
    afterUnitsChanged();
}

void Application::reapplyLinks() {
    showLinkLabels(units_.linking().reapplyLinks());
    env_.window.repaint();
}

void Application::stopPolling() { units_.active().stopPolling(); }
void Application::disconnectAll() { units_.active().disconnectAll(); }
void Application::connectAll() { units_.active().connectAll(); }

void Application::storeRosterAfterDeviceSetup() {
    (void)persist::storeRosterAfterDeviceSetup(env_.store, roster_);
}

void Application::storeRosterAfterFirstRunAdd() {
    (void)persist::storeRosterAfterFirstRunAdd(env_.store, roster_);
}

void Application::resizeWindow() {
    updateLimits();
    env_.window.resizePane(pane_.totalWidth());
}

// A removal, or a unit found again at a new address, changes the roster as
// much as Device Setup does; kept only in memory it would be undone at the
// next start, so it is stored the same way.
void Application::storeRosterIfChanged() {
    if (roster_.changed()) storeRosterAfterDeviceSetup();
}

// ---- PaneModel ----

std::size_t Application::unitCount() const { return units_.active().count(); }

units::UnitStatus Application::unitStatus(std::size_t index) const {
    const units::ActiveUnits& active = units_.active();
    return index < active.count() ? active.table().entries[index].record.status
                                 : units::UnitStatus::NotSet;
}

PaneUnit* Application::unit(std::size_t index) { return panel(index); }

void Application::reconnect(std::size_t index) {
    units::reconnectUnit(index, roster_, *this, env_.finder, env_.shell);
    storeRosterIfChanged();
    afterUnitsChanged();
}

void Application::remove(std::size_t index) {
    units::removeDisconnectedUnit(index, roster_, *this);
    storeRosterIfChanged();
    afterUnitsChanged();
}

void Application::drawingDisconnected(std::size_t index) {
    const units::ActiveUnits& active = units_.active();
    if (index < active.count() && active.table().entries[index].record.addressUnknown == 0)
        units::markAddressUnknown(index, roster_, *this);
}

// ---- PanelFileActions ----

void Application::loadChannel(int unit, int channel) {
    (void)files_->channelLoad(unit, channel);
    env_.window.repaint();
}

void Application::saveChannel(int unit, int channel) { (void)files_->channelSave(unit, channel); }

void Application::loadUnit(int unit) {
    (void)files_->unitLoad(unit);
    env_.window.repaint();
}

void Application::saveUnit(int unit) {
    (void)files_->unitSave(unit);
    if (AppPanel* p = panel(static_cast<std::size_t>(unit))) p->updateEditedIndicator();
    env_.window.repaint();
}

}  // namespace quadrel::app
