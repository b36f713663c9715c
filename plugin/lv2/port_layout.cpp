/*
 * Builds a plugin's port list from a control table and per-control hints, and converts values
 * between port floats and control values. Ports come in a fixed order: audio in (0) and audio out
 * (1), then an input port for each control that is not hidden, in index order. After those come
 * one output copy of each such input port, then the meter, clip and saver ports. Each output copy
 * is the input port's info with its role, symbol and name changed, so both share their range and
 * flags. The conversions round port values to whole units or list positions.
 */
#include "plugin/lv2/port_layout.h"

#include <algorithm>
#include <cmath>

#include "plugin/framework/value_text.h"

namespace quadrel::plugin::lv2 {

namespace {

// Takes the first line of the control's names, or the text of its four-char id when it has none.
std::string longestName(const fw::Control& c) {
    const auto names = fw::splitLines(c.names());
    return names.empty() ? fw::fourCharText(c.id()) : std::string(names.front());
}

// The first hint with a matching id wins; returns null when the control has no hint.
const ControlPortHint* hintFor(const std::vector<ControlPortHint>& hints, fw::FourCharCode id) {
    for (const ControlPortHint& h : hints)
        if (h.id == id) return &h;
    return nullptr;
}

// The port of control c: its kind gives the port's form.
PortInfo controlPort(const fw::Control& c, int index, const ControlPortHint* hint) {
    PortInfo p;
    p.role = PortRole::Control;
    p.symbol = fw::fourCharText(c.id());
    p.name = longestName(c);
    p.controlIndex = index;
    if (const auto* cont = dynamic_cast<const fw::ContinuousControl*>(&c)) {
        // A hint's range replaces the control's present one, so the port's bounds cover every
        // range the control can take.
        const fw::ContinuousRange r = hint && hint->hasRange ? hint->range : cont->range();
        p.minimum = static_cast<float>(r.min);
        p.maximum = static_cast<float>(r.max);
        p.defaultValue = static_cast<float>(cont->unitsOf(cont->defaultValue()));
        p.integer = true;
        p.unit = cont->unit();
        return p;
    }
    const auto& list = dynamic_cast<const fw::DiscreteControl&>(c);
    p.integer = true;
    p.minimum = 0;
    p.defaultValue = static_cast<float>(list.indexOf(list.defaultValue()));
    // An open list gets positions 0 to openListCount - 1 (8 gives maximum 7), with neither flag
    // and no scale points.
    if (hint && hint->openListCount > 0) {
        p.maximum = static_cast<float>(hint->openListCount - 1);
        return p;
    }
    // An empty list gives a maximum of 0 rather than -1.
    p.maximum = static_cast<float>(std::max(list.count() - 1, 0));
    if (c.kind() == fw::ControlKind::OnOff) {
        p.toggled = true;
        return p;
    }
    p.enumeration = true;
    for (int i = 0; i < list.count(); ++i)
        p.points.push_back({static_cast<float>(i), list.texts()[static_cast<std::size_t>(i)]});
    return p;
}

}  // namespace

PortLayout makePortLayout(const fw::ControlTable& table, const std::vector<ControlPortHint>& hints) {
    PortLayout layout;
    const auto add = [&](PortInfo p) {
        layout.ports.push_back(std::move(p));
        return static_cast<std::uint32_t>(layout.ports.size() - 1);
    };
    PortInfo in;
    in.role = PortRole::AudioIn;
    in.symbol = "in";
    in.name = "In";
    layout.audioIn = add(in);
    PortInfo out;
    out.role = PortRole::AudioOut;
    out.symbol = "out";
    out.name = "Out";
    layout.audioOut = add(out);

    const int n = table.count();
    // Both maps hold n + 1 entries so a control index reads them directly; hidden controls keep
    // kNoPort.
    layout.controlPort.assign(static_cast<std::size_t>(n) + 1, kNoPort);
    layout.shownPort.assign(static_cast<std::size_t>(n) + 1, kNoPort);
    const auto hidden = [&](int i) {
        const ControlPortHint* hint = hintFor(hints, table.at(i)->id());
        return hint && hint->hidden;
    };
    for (int i = 1; i <= n; ++i) {
        if (hidden(i)) continue;
        const fw::Control& c = *table.at(i);
        layout.controlPort[static_cast<std::size_t>(i)] = add(controlPort(c, i, hintFor(hints, c.id())));
    }
    // A second pass places all output ports after all input ports. The copy is taken by value
    // before add(), because push_back may move the stored ports.
    for (int i = 1; i <= n; ++i) {
        if (hidden(i)) continue;
        PortInfo shown = layout.ports[layout.controlPort[static_cast<std::size_t>(i)]];
        shown.role = PortRole::Shown;
        shown.symbol += "_now";
        shown.name += " (now)";
        layout.shownPort[static_cast<std::size_t>(i)] = add(shown);
    }

    PortInfo meter;
    meter.role = PortRole::Meter;
    meter.symbol = "meter";
    // The meter port takes the name of the table's first meter when it has one.
    meter.name = table.meterCount() > 0 ? table.meter(1)->name() : "Meter";
    layout.meter = add(meter);
    PortInfo clip;
    clip.role = PortRole::Clip;
    clip.symbol = "clip";
    clip.name = "Clip";
    // Clip spans 0 to 2, with one named point for each state.
    clip.maximum = 2;
    clip.integer = clip.enumeration = true;
    clip.points = {{0, "Dark"}, {1, "Held"}, {2, "Lit"}};
    layout.clip = add(clip);
    PortInfo saver;
    saver.role = PortRole::Saver;
    saver.symbol = "saver";
    saver.name = "Session Saver LED";
    saver.integer = saver.toggled = true;
    layout.saver = add(saver);
    return layout;
}

fw::ControlValue portToControl(const fw::Control& control, float portValue) {
    // NaN and infinities become 0 before rounding.
    if (!std::isfinite(portValue)) portValue = 0;
    if (const auto* cont = dynamic_cast<const fw::ContinuousControl*>(&control))
        return cont->valueOfUnits(std::floor(static_cast<double>(portValue) + 0.5));
    const auto& list = dynamic_cast<const fw::DiscreteControl&>(control);
    // Positions are clamped into the list. For three entries, 7.4 rounds to 7 and becomes 2, and
    // -0.6 rounds to -1 and becomes 0.
    const double position = std::clamp(std::floor(static_cast<double>(portValue) + 0.5), 0.0,
                                        static_cast<double>(std::max(list.count() - 1, 0)));
    return list.valueOf(static_cast<int>(position));
}

float controlValueToPort(const fw::Control& control, fw::ControlValue value) {
    if (const auto* cont = dynamic_cast<const fw::ContinuousControl*>(&control))
        return static_cast<float>(cont->unitsOf(value));
    // A list value maps to its position. A continuous value maps to its units without rounding.
    return static_cast<float>(dynamic_cast<const fw::DiscreteControl&>(control).indexOf(value));
}

}  // namespace quadrel::plugin::lv2
