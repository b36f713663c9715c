/*
 * Turns one unit's on-screen controls into edits of the controller's current image and into queue
 * messages, and redraws itself from that image. build creates the back buffer, the master section
 * and one strip per channel, forgets the shown images and forces a full refresh. After that,
 * refresh compares the current image with the images last shown and redraws only what differs.
 * Clicks are routed by click, typed text goes through key, character and commitBox, and widget
 * notifications reach onButton and the knob handlers; each edits through editImage and then posts
 * link and channel events. The selected text box, the knob drag state and the panel's own edited
 * flag are the state these paths share.
 */
#include "surface/panel/unit_panel.h"

#include <algorithm>
#include <string_view>

#include "maintenance/model_menu.h"
#include "surface/panel/panel_menus.h"
#include "surface/widgets/control_ids.h"
#include "units/edits.h"
#include "units/link_labels.h"
#include "units/messages.h"
#include "units/unit_record.h"

namespace quadrel::surface {

using units::ParameterImage;
namespace cw = units::channel_word;
namespace id = control;

namespace {

// Every event code a full announcement of a channel carries, in order.
constexpr std::int64_t kAnnounceCodes[] = {0,
                                           units::event::kModel,
                                           units::event::kInput,
                                           units::event::kGain,
                                           units::event::kHarmonics,
                                           units::event::kSwitches,
                                           units::event::kPhantom,
                                           units::event::kLinkChanged,
                                           units::event::kSessionSaver,
                                           units::event::kClip,
                                           units::event::kSessionSaverIndicator};

// Keeps at most the first 12 characters: "Vocal Left Channel" becomes "Vocal Left C", and shorter
// text passes unchanged.
std::string first12(std::string_view text) { return std::string(text.substr(0, 12)); }

}  // namespace

// The view kind is normalised: any value other than kShrunkView becomes kExpandedView, so
// viewKind_ is always one of the two.
UnitPanel::UnitPanel(PanelServices& services, WidgetWindow& window,
                     units::UnitController& controller, int unitIndex, int viewKind)
    : services_(services), window_(window), controller_(controller), unitIndex_(unitIndex),
      viewKind_(viewKind == kShrunkView ? kShrunkView : kExpandedView) {
    // build must run here because master_ and strips_ are empty until it does, and the other
    // methods dereference them.
    build();
}

UnitPanel::~UnitPanel() = default;

void UnitPanel::build() {
    // The buffer is sized for the view kind and filled with the panel's background colour before
    // anything is drawn into it.
    buffer_ = Surface(unitSize(viewKind_).width, unitSize(viewKind_).height, rgb(24, 25, 27));
    // Each unit gets a block of kChannels tags, so channel c of unit u carries tag u * kChannels +
    // c; notification recovers c from it.
    const int tagBase = unitIndex_ * units::kChannels;
    master_ = std::make_unique<MasterSection>(services_.skin, window_, buffer_, viewKind_, tagBase);
    const int stripWidth = unitSize(viewKind_).stripWidth;
    // Strips sit side by side below the master section, strip c starting at c times the view's
    // strip width; only the last strip gets true as its final argument.
    for (int c = 0; c < units::kChannels; ++c)
        strips_[static_cast<std::size_t>(c)] = std::make_unique<ChannelStrip>(
            services_.skin, window_, buffer_, viewKind_, c * stripWidth, kMasterHeight,
            tagBase + c, c == units::kChannels - 1);
    // After a rebuild the old widgets are gone, so pointers into them and the drag state are reset
    // here.
    pressedKnob_ = nullptr;
    selectedBox_ = nullptr;
    selectedChannel_ = -1;
    startCaptured_ = false;
    // With the shown images cleared, refresh(true) below redraws everything and announces every
    // channel.
    controller_.clearShownImages();
    master_->showUnitName(controller_.record().nameText());
    for (int c = 0; c < units::kChannels; ++c) {
        ChannelStrip& s = strip(c);
        s.showLink(bus(c));
        const units::ChannelIndicators& ind = controller_.indicators(c);
        s.showMeter(ind.meter);
    }
    paint();
    refresh(true);
}

void UnitPanel::changeView(int viewKind) {
    // selectedBox_ points into widgets that are about to be destroyed, so an open edit is ended
    // first, without committing its text.
    if (selectedBox_ && selectedBox_->selected()) selectedBox_->endEdit();
    viewKind_ = viewKind == kShrunkView ? kShrunkView : kExpandedView;
    strips_ = {};
    master_.reset();
    build();
}

void UnitPanel::paint() {
    master_->paint();
    for (auto& s : strips_) s->paint();
    // The edited indicator is recomputed after the sections repaint, so it matches the
    // controller's current flags.
    updateEditedIndicator();
}

void UnitPanel::refresh(bool force) {
    // The image is taken by value, while the two shown images are references into the controller,
    // so the assignments at the end record what this refresh drew.
    const ParameterImage image = controller_.current();
    ParameterImage& panelShown = controller_.panelShown();
    ParameterImage& stripShown = controller_.stripShown();
    using units::wordsDiffer;
    // The master section depends only on the unit word and the three unit-text words; a difference
    // there, or force, redraws it.
    if (force || wordsDiffer(image, panelShown, units::word::kUnit, 1) ||
        wordsDiffer(image, panelShown, units::word::kUnitText, 3))
        master_->showState(image);
    for (int c = 0; c < units::kChannels; ++c) {
        // A strip is redrawn when its channel word, its four model-name words, its three
        // channel-name words or its session-saver byte differ from what was last shown.
        const bool changed =
            wordsDiffer(image, stripShown, units::word::channel(c), 1) ||
            wordsDiffer(image, stripShown, units::word::modelName(c), 4) ||
            wordsDiffer(image, stripShown, units::word::channelName(c), 3) ||
            image.sessionSaverByte(c) != stripShown.sessionSaverByte(c);
        if (!force && !changed) continue;
        // Each redrawn channel is also announced with every event code, so listeners resynchronise
        // along with the screen.
        announceChannel(c);
        ChannelStrip& s = strip(c);
        s.showState(image);
        // A name being edited is left alone, so the typed text isn't overwritten.
        if (!s.nameBox.selected()) s.showName(image.channelName(c));
        // A Line input shows "FLAT" in place of the model label.
        s.showModel(cw::input(image.channelWord(c)) == units::Input::Line ? "FLAT"
                                                                           : image.modelLabel(c));
        s.showLink(bus(c));
    }
    // Both shown images take the current image, so the next refresh(false) draws only later
    // changes.
    panelShown = image;
    stripShown = image;
    updateEditedIndicator();
}

// ---- clicks -------------------------------------------------------------------------------

ClickResult UnitPanel::click(int x, int y) {
    // A new click ends any earlier drag; only a knob press below sets pressedKnob_ again.
    pressedKnob_ = nullptr;
    ClickResult result = ClickResult::None;
    // Selecting a different box commits the one still open first, so switching boxes works like
    // Enter.
    auto selectBox = [&](CSTextBox& box, int channel) {
        if (selectedBox_ && selectedBox_ != &box && selectedBox_->selected())
            commitBox(*selectedBox_, selectedChannel_);
        selectedBox_ = &box;
        selectedChannel_ = channel;
    };
    // The order sets priority: master buttons, master text boxes, the sample-rate LEDs, then each
    // strip's buttons, link, model and editable boxes. Knobs are tried only after every strip's
    // other controls missed.
    auto route = [&]() -> ClickResult {
        MasterSection& m = *master_;
        for (CSButton* b : {&m.systemSetup, &m.external, &m.lockLed, &m.edited})
            if (b->click(x, y)) return ClickResult::Control;
        for (CSTextBox* box : {&m.unitName, &m.programName})
            if (box->click(x, y)) {
                selectBox(*box, -1);
                return ClickResult::Control;
            }
        if (m.sampleRateLeds.click(x, y)) return ClickResult::Control;
        for (int c = 0; c < units::kChannels; ++c) {
            ChannelStrip& s = strip(c);
            for (CSButton* b : {&s.setup, &s.hiZ, &s.clipLed, &s.phantom, &s.phase, &s.highPass,
                                &s.sessionSaver, &s.sessionSaverLed, &s.inputLed})
                if (b->click(x, y)) return ClickResult::Control;
            // The link box is hit-tested only in the expanded view.
            if (s.expanded() && s.linkBox.clickPress(x, y)) return ClickResult::Control;
            if (s.modelBox.clickPress(x, y)) return ClickResult::Control;
            std::vector<CSTextBox*> editable{&s.nameBox, &s.gain.valueBox()};
            // The harmonics value box is editable only when the strip is expanded.
            if (s.expanded()) editable.push_back(&s.harmonics.valueBox());
            for (CSTextBox* box : editable)
                if (box->click(x, y)) {
                    selectBox(*box, c);
                    return ClickResult::Control;
                }
        }
        for (int c = 0; c < units::kChannels; ++c) {
            ChannelStrip& s = strip(c);
            for (CSKnob* k : {&s.gain, &s.harmonics})
                if (k->strip() && k->press(x, y) == 2) {
                    pressedKnob_ = k;
                    startCaptured_ = false;
                    return ClickResult::KnobPressed;
                }
        }
        return ClickResult::None;
    };
    result = route();
    // The master section is repainted after every click, whether or not anything was hit.
    master_->paint();
    return result;
}

bool UnitPanel::hasSelectedBox() const { return selectedBox_ && selectedBox_->selected(); }

void UnitPanel::commitSelectedBox() {
    if (hasSelectedBox()) commitBox(*selectedBox_, selectedChannel_);
}

// Returns true whenever a box is selected, even if the box ignored the key, so the key never
// reaches another handler.
bool UnitPanel::key(EditKey k) {
    if (!hasSelectedBox()) return false;
    CSTextBox& box = *selectedBox_;
    const KeyResult r = box.key(k);
    // Committed text is applied through commitBox; any other result only redraws the box.
    if (r == KeyResult::Committed)
        commitBox(box, selectedChannel_);
    else {
        box.drawBox();
        box.drawText();
    }
    return true;
}

bool UnitPanel::character(char c) {
    if (!hasSelectedBox()) return false;
    CSTextBox& box = *selectedBox_;
    (void)box.character(c);
    box.drawBox();
    box.drawText();
    return true;
}

void UnitPanel::commitBox(CSTextBox& box, int channel) {
    // The text is copied before endEdit closes the edit.
    const std::string text = box.editText();
    if (box.selected()) box.endEdit();
    if (channel < 0) {
        if (&box == &master_->unitName) {
            // The name is cut to 12 characters and padded with spaces to kUnitNameLength, so
            // "Drums" is followed by spaces up to that length.
            std::string name = first12(text);
            name.resize(units::kUnitNameLength, ' ');
            // A rename is sent only while the unit is available and linked, and only when the
            // padded name differs from the record's name.
            const bool connected = controller_.status() == units::UnitStatus::Available &&
                                   controller_.hasLink();
            if (!units::sameUnitName(name, controller_.record().nameText()) &&
                connected) {
                (void)controller_.changeUnitName(name);
                lightEdited();
            }
            // The box then shows the record's name, so a rename that wasn't sent reverts to the
            // current name.
            master_->showUnitName(controller_.record().nameText());
        } else if (&box == &master_->programName) {
            (void)editImage([&](ParameterImage& im) { return units::setUnitText(im, first12(text)); });
            // The edited indicator is lit for a program-name commit even when editImage found
            // nothing changed.
            lightEdited();
            master_->showState(controller_.current());
        }
        return;
    }
    ChannelStrip& s = strip(channel);
    // The channel's input type is read first, because the gain and harmonics boxes interpret typed
    // text by input.
    const auto input = static_cast<int>(cw::input(controller_.current().channelWord(channel)));
    if (&box == &s.nameBox) {
        const std::string current = controller_.current().channelName(channel);
        // "Nameless" committed as it was shown names nothing.
        const bool untouched = text == units::kNamelessChannel &&
                               units::channelNameLabel(current) == units::kNamelessChannel;
        // Committing the placeholder as shown must not store it as a real name; any other text,
        // including empty text, is written cut to 12 characters.
        if (!untouched) {
            (void)editImage(
                [&](ParameterImage& im) { return units::setChannelName(im, channel, first12(text)); });
            lightEdited();
        }
        s.showName(controller_.current().channelName(channel));
    } else if (&box == &s.gain.valueBox()) {
        (void)s.gain.applyTypedText(input, text);
        // The gain is read back from the knob rather than parsed here, so the value written is
        // whatever applyTypedText left on the knob.
        const int db = static_cast<int>(s.gain.value());
        (void)editImage([&](ParameterImage& im) {
            return units::setGain(im, channel, db, units::GainSource::Typed);
        });
        lightEdited();
        // Typed gain propagates on either bus kind through postLinkChange.
        if (bus(channel) != units::kNoBus) postLinkChange(channel);
        postEvent(units::event::kGain, channel);
    } else if (&box == &s.harmonics.valueBox()) {
        (void)s.harmonics.applyTypedText(input, text);
        const int value = static_cast<int>(s.harmonics.value());
        (void)editImage([&](ParameterImage& im) { return units::setHarmonics(im, channel, value); });
        lightEdited();
        // Typed harmonics also propagate on either bus kind, unlike harmonics knob turns, which
        // propagate only on an absolute bus.
        if (bus(channel) != units::kNoBus) postLinkChange(channel);
        postEvent(units::event::kHarmonics, channel);
    }
    refresh(false);
    // Nothing may have changed (text that is not a number): the boxes show
    // the state again, not what was typed.
    s.showState(controller_.current());
}

// ---- notifications ------------------------------------------------------------------------

void UnitPanel::notification(int controlId, int channelTag, std::uint32_t message, int delta) {
    // Only the low two bits of the tag are kept: with four channels per unit, tag 9 (unit 2,
    // channel 1) gives channel 1.
    const int channel = channelTag & 3;
    switch (message) {
    case units::msg::kButtonPressed: onButton(controlId, channel); break;
    case units::msg::kKnobTurned: onKnobTurned(controlId, channel, delta); break;
    case units::msg::kKnobReleased: onKnobReleased(controlId, channel); break;
    // Other messages return without refreshing.
    default: return;
    }
    refresh(false);
}

void UnitPanel::onButton(int controlId, int c) {
    ChannelStrip& s = strip(c);
    // toggle reports whether the switch changed. Only a change posts its event, and it posts a
    // link change only when propagate is set and the channel is on an absolute bus.
    auto toggle = [&](units::Switch which, std::int64_t code, bool propagate) {
        if (!editImage([&](ParameterImage& im) { return units::toggleSwitch(im, c, which); }))
            return false;
        if (propagate && units::isAbsoluteBus(bus(c))) postLinkChange(c);
        postEvent(code, c);
        return true;
    };
    switch (controlId) {
    case id::kSetup: {
        const int command = services_.shell.popupMenu(menu::channelSetupItems());
        // The setup button's frame 0 is restored after the menu closes, whatever was chosen.
        s.setup.setFrame(0, true);
        if (command == menu::kLoadChannelSettings) services_.files.loadChannel(unitIndex_, c);
        if (command == menu::kSaveChannelSettings) services_.files.saveChannel(unitIndex_, c);
        break;
    }
    case id::kHiZ: (void)toggle(units::Switch::HiZ, units::event::kSwitches, true); break;
    case id::kPhase: (void)toggle(units::Switch::Phase, units::event::kSwitches, true); break;
    case id::kHighPass: (void)toggle(units::Switch::HighPass, units::event::kSwitches, true); break;
    case id::kSessionSaver:
        // The session-saver indicator event follows only a toggle that changed the image.
        if (toggle(units::Switch::SessionSaver, units::event::kSessionSaver, true))
            postEvent(units::event::kSessionSaverIndicator, c);
        break;
    case id::kClipLed:
        // Clicking the clip LED acknowledges the clip, darkens the LED at once and tells listeners
        // through a clip event.
        controller_.acknowledgeClip(c);
        s.showClipFrame(0);
        postEvent(units::event::kClip, c);
        break;
    // Phantom power is toggled without propagating to linked channels.
    case id::kPhantom: (void)toggle(units::Switch::Phantom, units::event::kPhantom, false); break;
    case id::kInputLed: inputPopup(c); break;
    case id::kLinkBox: linkPopup(c); break;
    case id::kModelBox: modelPopup(c); break;
    case id::kSampleRateLeds: sampleRatePopup(); break;
    case id::kSystemSetup:
        // The button shows frame 1 while its menu is open and returns to frame 0 afterwards.
        master_->systemSetup.setFrame(1, true);
        systemSetupPopup();
        master_->systemSetup.setFrame(0, true);
        break;
    // Flips the external-clock flag and keeps the current clock source; no event is posted.
    case id::kExternal:
        (void)editImage([](ParameterImage& im) {
            return units::setClock(im, !im.externalClock(), im.clockSource());
        });
        break;
    default: break;
    }
}

void UnitPanel::onKnobTurned(int controlId, int c, int delta) {
    ChannelStrip& s = strip(c);
    const std::uint32_t w = controller_.current().channelWord(c);
    if (controlId == id::kGainKnob) {
        // The start is captured at the first turn of a drag and kept until release. Each delta is
        // added to that same start, so it is the drag's total movement.
        if (!startCaptured_) {
            startValue_ = static_cast<int>(cw::activeCode(w));
            startCaptured_ = true;
        }
        s.showSessionSaverLed(false);
        // activeCode is an offset from the input's minimum: a mic channel with code 10 and delta 3
        // asks for kMicGainMin + 13 before clamping.
        const int db = cw::usesMicGain(w) ? startValue_ + units::kMicGainMin + delta
                                          : startValue_ + units::kLineGainMin + delta;
        // The requested gain is clamped to the range knobGainRange gives for the word and the
        // channel's link entry; the change lambda always reports true.
        const units::GainRange range =
            units::knobGainRange(w, services_.linking.channel(controller_.globalChannel(c)));
        (void)editImage([&](ParameterImage& im) {
            (void)units::setGain(im, c, range.clamp(db), units::GainSource::Knob);
            return true;
        });
        // Gain drags propagate on either bus kind.
        if (bus(c) != units::kNoBus) postLinkChange(c);
        postEvent(units::event::kGain, c);
    } else if (controlId == id::kHarmonicsKnob) {
        if (!startCaptured_) {
            startValue_ = static_cast<int>(cw::harmonics(w));
            startCaptured_ = true;
        }
        // Harmonics stay within 0-15: a start of 12 with delta 5 gives 15, and delta -20 gives 0.
        const int value = std::clamp(startValue_ + delta, 0, 15);
        (void)editImage([&](ParameterImage& im) { return units::setHarmonics(im, c, value); });
        // Harmonics drags propagate only on an absolute bus.
        if (units::isAbsoluteBus(bus(c))) postLinkChange(c);
        postEvent(units::event::kHarmonics, c);
    }
}

void UnitPanel::onKnobReleased(int controlId, int c) {
    // Clearing the capture makes the next drag read its own starting value; a final event is
    // posted for the knob's parameter.
    startCaptured_ = false;
    pressedKnob_ = nullptr;
    postEvent(controlId == id::kGainKnob ? units::event::kGain : units::event::kHarmonics, c);
}

// ---- popups -------------------------------------------------------------------------------

void UnitPanel::inputPopup(int c) {
    const ParameterImage image = controller_.current();
    // inputItems gives nothing above sample-rate index 5, and then no menu is shown.
    const auto items = menu::inputItems(image.channelWord(c), image.sampleRateIndex());
    if (!items) return;
    const auto choice = menu::inputOfCommand(services_.shell.popupMenu(*items));
    // A command that inputOfCommand doesn't recognise yields no choice and changes nothing.
    if (!choice) return;
    (void)editImage([&](ParameterImage& im) {
        (void)units::setInput(im, c, choice->input, choice->source);
        return true;
    });
    const int b = bus(c);
    // A relative bus is assigned again through kLinkAssigned with the channel's current bus; an
    // absolute bus gets a link change.
    if (units::isRelativeBus(b)) post(units::msg::kLinkAssigned, controller_.globalChannel(c), b);
    if (units::isAbsoluteBus(b)) postLinkChange(c);
    postEvent(units::event::kInput, c);
}

void UnitPanel::linkPopup(int c) {
    const int command = services_.shell.popupMenu(units::linkMenuItems(bus(c)));
    const auto chosen = units::busOfLinkCommand(command);
    if (!chosen) return;
    // The strip shows the chosen bus at once; the assignment itself is left to whoever handles
    // kLinkAssigned, since linking is only read here.
    strip(c).showLink(*chosen);
    post(units::msg::kLinkAssigned, controller_.globalChannel(c), *chosen);
}

void UnitPanel::modelPopup(int c) {
    const auto& catalogue = controller_.catalogue();
    const int command = services_.shell.popupMenu(
        maintenance::buildModelsMenu(controller_.current(), c, catalogue));
    // When chooseModel reports no change, nothing is announced.
    if (!editImage([&](ParameterImage& im) { return maintenance::chooseModel(im, c, command, catalogue); }))
        return;
    maintenance::announceModelChange(services_.queue, controller_.globalChannel(c), bus(c));
}

void UnitPanel::sampleRatePopup() {
    applySampleRate(services_.shell.popupMenu(menu::sampleRateItems(controller_.current().sampleRateIndex())));
}

void UnitPanel::applySampleRate(int command) {
    if (const auto rate = menu::rateOfCommand(command))
        (void)editImage([&](ParameterImage& im) { return units::setSampleRate(im, *rate); });
}

void UnitPanel::applyClockSource(int command) {
    if (const auto clock = menu::clockOfCommand(command))
        (void)editImage(
            [&](ParameterImage& im) { return units::setClock(im, clock->external, clock->source); });
}

void UnitPanel::systemSetupPopup() {
    const int command = services_.shell.popupMenu(menu::systemSetupItems(controller_.current().unitWord()));
    switch (command) {
    case menu::kLoadUnitSettings: services_.files.loadUnit(unitIndex_); break;
    case menu::kSaveUnitSettings:
        services_.files.saveUnit(unitIndex_);
        // After saving, the panel's own flag is cleared and the indicator is shown from the
        // controller alone, which saveUnit leaves dark.
        editedByPanel_ = false;
        master_->showEdited(controller_.editedIndicator());
        break;
    case static_cast<int>(maintenance::EmulationsCommand::LoadSingle):
    case static_cast<int>(maintenance::EmulationsCommand::RemoveSingle):
    case static_cast<int>(maintenance::EmulationsCommand::RestoreAll):
    case static_cast<int>(maintenance::EmulationsCommand::BackupAll): {
        const auto request = maintenance::requestEmulationJob(
            command, unitIndex_, controller_.current(), controller_.catalogue(), services_.shell,
            services_.queue);
        // The model name is kept only for a requested job that names a model; otherwise the
        // previous name stays.
        if (request.requested && !request.modelToRemove.empty())
            modelToRemove_ = request.modelToRemove;
        break;
    }
    default:
        // Any other command is offered to both decoders, and each applies it only when it yields a
        // value.
        applySampleRate(command);
        applyClockSource(command);
        break;
    }
}

// ---- helpers ------------------------------------------------------------------------------

template <class F>
bool UnitPanel::editImage(F&& change) {
    // The controller applies change and reports whether the image changed; only then is the
    // indicator lit.
    const bool changed = controller_.edit(std::forward<F>(change));
    if (changed) lightEdited();
    return changed;
}

void UnitPanel::post(std::uint32_t message, std::int64_t first, std::int64_t second) {
    services_.queue.post(message, first, second);
}

void UnitPanel::postEvent(std::int64_t code, int channel) {
    // The event code goes first and the global channel second.
    post(units::msg::kChannelChanged, code, controller_.globalChannel(channel));
}

void UnitPanel::announceChannel(int channel) {
    // All eleven codes are posted, beginning with 0.
    for (std::int64_t code : kAnnounceCodes) postEvent(code, channel);
}

int UnitPanel::bus(int channel) const {
    // Links are kept per global channel, so the local channel is translated first.
    return services_.linking.busOf(controller_.globalChannel(channel));
}

void UnitPanel::postLinkChange(int channel) {
    const int b = bus(channel);
    // A channel on neither kind of bus posts nothing.
    if (units::isAbsoluteBus(b))
        post(units::msg::kAbsoluteLinkChange, controller_.globalChannel(channel), b);
    else if (units::isRelativeBus(b))
        post(units::msg::kRelativeLinkChange, controller_.globalChannel(channel), b);
}

void UnitPanel::lightEdited() {
    // The flag keeps the indicator lit until the controller is no longer dirty.
    editedByPanel_ = true;
    master_->showEdited(true);
}

void UnitPanel::updateEditedIndicator() {
    const bool dirty = controller_.dirty();
    // The indicator is lit when the controller's own indicator is lit, or when this panel edited
    // and the unit is still dirty. Once the unit is clean the panel's flag is dropped, so a later
    // dirty state from elsewhere doesn't light it on its own.
    const bool lit = controller_.editedIndicator() || (editedByPanel_ && dirty);
    if (!dirty) editedByPanel_ = false;
    master_->showEdited(lit);
}

void UnitPanel::showLink(int channel, int bus) { strip(channel).showLink(bus); }

// ---- views --------------------------------------------------------------------------------

void UnitPanel::showMeter(int channel, double level) { strip(channel).showMeter(level); }

void UnitPanel::showClip(int channel, units::ClipState state) {
    // Red shows frame 2, Held frame 1, and any other state frame 0.
    const unsigned frame = state == units::ClipState::Red ? 2u : state == units::ClipState::Held ? 1u : 0u;
    strip(channel).showClipFrame(frame);
}

void UnitPanel::showSessionSaverIndicator(int channel, bool lit) {
    strip(channel).showSessionSaverLed(lit);
}

void UnitPanel::showClockLock(bool lit) {
    master_->showLock(lit);
    // Each lock report also rechecks the edited indicator against the controller.
    updateEditedIndicator();
}

void UnitPanel::showModelLabel(int channel, const std::string& label) {
    strip(channel).showModel(label);
}

// Unlike refresh, this redraws and announces the channel unconditionally, leaves the name box
// alone and doesn't update the shown images.
void UnitPanel::redrawStrip(int channel) {
    const ParameterImage image = controller_.current();
    announceChannel(channel);
    ChannelStrip& s = strip(channel);
    s.showState(image);
    s.showModel(cw::input(image.channelWord(channel)) == units::Input::Line ? "FLAT"
                                                                             : image.modelLabel(channel));
    s.showLink(bus(channel));
}

void UnitPanel::relabelChannel(int channel, const std::string& name) {
    ChannelStrip& s = strip(channel);
    // A name under edit is not overwritten.
    if (!s.nameBox.selected()) s.showName(name);
}

void UnitPanel::redrawPanel() { master_->showState(controller_.current()); }

void UnitPanel::relabelUnit(const std::string& name) { master_->showUnitName(name); }

}  // namespace quadrel::surface
