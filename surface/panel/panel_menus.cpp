/*
 * Builds the panel's pop-up menus as MenuItem trees and maps a chosen command back to the value it
 * stands for. Each builder reads the current unit or channel word to place the check marks, and
 * each command-decoding function reverses the numbering its builder used, so the two must change
 * together.
 */
#include "surface/panel/panel_menus.h"

#include <string>

#include "maintenance/model_menu.h"
#include "units/sample_rates.h"

namespace quadrel::surface::menu {

using units::MenuItem;

namespace {

MenuItem item(std::string text, int command, bool checked = false) {
    MenuItem m;
    m.text = std::move(text);
    m.command = command;
    m.checked = checked;
    return m;
}

MenuItem submenu(std::string text, std::vector<MenuItem> items) {
    MenuItem m;
    m.text = std::move(text);
    m.submenu = std::move(items);
    return m;
}

MenuItem separator() {
    MenuItem m;
    m.separator = true;
    return m;
}

// Each clock entry pairs its command with the external flag and source code it stands for;
// clockSourceItems checks entries by these and clockOfCommand returns them.
struct ClockItem {
    const char* text;
    int command;
    bool external;
    std::uint32_t source;
};
constexpr ClockItem kClocks[] = {
    {"INTERNAL", kClockInternal, false, 0},     {"Unterminated", kClockUnterminated, true, 0},
    {"75 Ohm terminated", kClockTerminated, true, 4}, {"AES", kClockAes, true, 2},
    {"ADAT", kClockAdat, true, 1},              {"ETHERSOUND", kClockEthersound, true, 3},
};

constexpr std::uint32_t kAesLeft = 16, kAesRight = 17;

}  // namespace

std::vector<MenuItem> channelSetupItems() {
    return {item("Load Channel Settings...", kLoadChannelSettings),
            item("Save Channel Settings...", kSaveChannelSettings)};
}

std::vector<MenuItem> sampleRateItems(std::uint32_t rateIndex) {
    std::vector<MenuItem> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(item(units::kSampleRates[static_cast<std::size_t>(i)].menuText, kFirstSampleRate + i,
                             static_cast<std::uint32_t>(i) == rateIndex));
    return items;
}

std::vector<MenuItem> clockSourceItems(std::uint32_t unitWord) {
    // Bit 3 of the unit word is the external flag and bits 0-2 the source: word 0x0C is external
    // with source 4, which checks "75 Ohm terminated".
    const bool external = (unitWord >> 3) & 1u;
    const std::uint32_t source = unitWord & 7u;
    std::vector<MenuItem> items;
    for (const ClockItem& c : kClocks)
        items.push_back(item(c.text, c.command, c.external == external && (!external || c.source == source)));
    return items;
}

std::vector<MenuItem> systemSetupItems(std::uint32_t unitWord) {
    return {item("Load Unit Settings...", kLoadUnitSettings),
            item("Save Unit Settings...", kSaveUnitSettings),
            separator(),
            submenu("Sample Rate", sampleRateItems((unitWord >> 4) & 7u)),
            submenu("Clock Source", clockSourceItems(unitWord)),
            separator(),
            submenu("Emulations", maintenance::emulationsMenuItems())};
}

std::optional<std::vector<MenuItem>> inputItems(std::uint32_t channelWord, std::uint32_t rateIndex) {
    // Rate indexes above 5 give no input menu at all.
    if (rateIndex > 5) return std::nullopt;
    // Higher rates list fewer digital sources on each bus: indexes 0-1 give 8, 2-3 give 4, and 4-5
    // give 2.
    const int sources = rateIndex <= 1 ? 8 : (rateIndex <= 3 ? 4 : 2);
    const auto input = units::channel_word::input(channelWord);
    const std::uint32_t source = units::channel_word::source(channelWord);
    const bool digital = input == units::Input::Digi;
    std::vector<MenuItem> ether, adat;
    for (int n = 1; n <= sources; ++n) {
        const auto s = static_cast<std::uint32_t>(n - 1);
        // ETHER n is source n-1 (0-7) and ADAT n is source n+7 (8-15), each command being
        // kFirstDigitalSource plus its source; AES left and right use 16 and 17.
        ether.push_back(item("ETHER " + std::to_string(n), kFirstDigitalSource + n - 1,
                             digital && source == s));
        adat.push_back(item("ADAT " + std::to_string(n), kFirstDigitalSource + 7 + n,
                            digital && source == s + 8));
    }
    std::vector<MenuItem> aes{
        item("AES LEFT", kFirstDigitalSource + static_cast<int>(kAesLeft), digital && source == kAesLeft),
        item("AES RIGHT", kFirstDigitalSource + static_cast<int>(kAesRight), digital && source == kAesRight)};
    return std::vector<MenuItem>{
        item("Mic", kInputMic, input == units::Input::Mic),
        item("Line", kInputLine, input == units::Input::Line),
        submenu("Digi", {submenu("Ethersound", std::move(ether)), submenu("ADAT", std::move(adat)),
                         submenu("AES", std::move(aes))})};
}

std::optional<InputChoice> inputOfCommand(int command) {
    if (command == kInputMic) return InputChoice{units::Input::Mic, 0};
    if (command == kInputLine) return InputChoice{units::Input::Line, 0};
    // Every offset 0-17 maps straight to a digital source, including ones that a menu at a higher
    // rate did not list.
    if (command >= kFirstDigitalSource && command <= kFirstDigitalSource + 17)
        return InputChoice{units::Input::Digi, static_cast<std::uint32_t>(command - kFirstDigitalSource)};
    return std::nullopt;
}

std::optional<std::uint32_t> rateOfCommand(int command) {
    // Commands kFirstSampleRate to kFirstSampleRate + 5 give indexes 0 to 5.
    if (command >= kFirstSampleRate && command < kFirstSampleRate + 6)
        return static_cast<std::uint32_t>(command - kFirstSampleRate);
    return std::nullopt;
}

std::optional<ClockChoice> clockOfCommand(int command) {
    for (const ClockItem& c : kClocks)
        if (c.command == command) return ClockChoice{c.external, c.source};
    return std::nullopt;
}

}  // namespace quadrel::surface::menu
