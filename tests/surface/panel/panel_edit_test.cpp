// What clicks, drags, typing and popup choices on a unit panel do to the
// unit's current image, and which messages they post.
#include <gtest/gtest.h>

#include "maintenance/model_menu.h"
#include "surface/panel/panel_menus.h"
#include "surface/skin/image_ids.h"
#include "tests/surface/panel/panel_fixture.h"
#include "units/edits.h"
#include "units/link_labels.h"

namespace quadrel::test {
namespace {

using surface::ChannelStrip;
using surface::ClickResult;
using surface::EditKey;
namespace cw = units::channel_word;
namespace msg = units::msg;

// Input kinds sit in the channel word starting at bit 13: 1 for line, 2 for digital.
constexpr std::uint32_t kLineInput = 1u << 13, kDigiInput = 2u << 13;

// Only presence is checked; the order and number of other messages are ignored.
bool posted(const std::vector<units::Message>& all, units::Message m) {
    return std::find(all.begin(), all.end(), m) != all.end();
}

// A pointer to member picks which strip button a case clicks, so one loop covers every switch; bit
// is the channel-word bit that button flips.
struct SwitchCase {
    const char* name;
    surface::CSButton ChannelStrip::*button;
    int bit;
    std::int64_t event;
    // Whether a change on a channel with an absolute link is also posted as an absolute link
    // change.
    bool followsAbsoluteBus;
};

TEST_F(PanelTest, SwitchClicksToggleTheirBitAndTellPluginsAndTheLinkBus) {
    const SwitchCase cases[] = {
        {"Hi-Z", &ChannelStrip::hiZ, 28, units::event::kSwitches, true},
        {"phase", &ChannelStrip::phase, 30, units::event::kSwitches, true},
        {"high-pass", &ChannelStrip::highPass, 29, units::event::kSwitches, true},
        {"+48 V", &ChannelStrip::phantom, 31, units::event::kPhantom, false},
        {"session saver", &ChannelStrip::sessionSaver, 27, units::event::kSessionSaver, true},
    };
    makePanel();
    // Only channel 2 is linked, so channel 1 is the control that must never post an absolute link
    // change.
    ASSERT_TRUE(linking.assignLink(3, global(2)));  // channel 2 on absolute bus 3
    (void)takeMessages();
    for (const SwitchCase& k : cases) {
        SCOPED_TRACE(k.name);
        for (int c : {1, 2}) {
            const std::uint32_t before = channelWord(c);
            ASSERT_EQ(clickOn((panel->strip(c).*k.button).bounds()), ClickResult::Control);
            // The XOR means exactly that one bit flips and nothing else in the word.
            EXPECT_EQ(channelWord(c), before ^ (1u << k.bit));
            // The button's frame follows the new bit: 1 when set, 0 when clear.
            EXPECT_EQ((panel->strip(c).*k.button).currentFrame(), cw::flag(channelWord(c), k.bit) ? 1u : 0u);
            const auto all = takeMessages();
            EXPECT_TRUE(posted(all, {msg::kChannelChanged, k.event, global(c)}));
            // +48 V is the one switch not forwarded to the link bus.
            EXPECT_EQ(posted(all, {msg::kAbsoluteLinkChange, global(c), 3}), c == 2 && k.followsAbsoluteBus);
        }
    }
    EXPECT_TRUE(controller->dirty());
    // After the edits the panel's edited indicator is lit.
    EXPECT_EQ(panel->master().edited.currentFrame(), 1u);
}

TEST_F(PanelTest, HighPassClickOnADigitalChannelChangesNothing) {
    makePanel();
    // Channel 0 on a digital input, where the high-pass switch does nothing.
    setChannelWord(0, kDigiInput);
    (void)clickOn(panel->strip(0).highPass.bounds());
    EXPECT_EQ(channelWord(0), kDigiInput);
    EXPECT_TRUE(takeMessages().empty());
}

struct DragCase {
    const char* name;
    std::uint32_t word;
    int bus;  // 0, or a relative bus formed with unit 0's channel 0
    int dx, dy;
    int expectedDb;
};

TEST_F(PanelTest, GainDragsMoveFromTheStartValueAndStopAtTheirLimits) {
    // Mic code 20 starts at 34 dB; 100 pixels right or 100 up each add 33, to 67, and large drags
    // stop at 14 and 80 for mic or -10 and 32 for line. For the relative-bus case the expected
    // value is not its field but the range's maximum computed below.
    const DragCase cases[] = {
        {"mic, 100 right", 20, 0, 100, 0, 34 + 33},
        {"mic, 100 up", 20, 0, 0, -100, 34 + 33},
        {"mic, far left", 20, 0, -400, 0, 14},
        {"mic, far right", 20, 0, 400, 0, 80},
        {"line, far left", kLineInput | (15u << 7), 0, -400, 0, -10},
        {"line, far right", kLineInput | (15u << 7), 0, 400, 0, 32},
        // Relative bus with unit 0's channel 0 (mic code 20 by default):
        // this channel may move only as far as the other can follow.
        {"mic, relative bus, far right", 20, 9, 400, 0, 0},
    };
    makePanel();
    for (const DragCase& k : cases) {
        SCOPED_TRACE(k.name);
        setChannelWord(1, k.word);
        if (k.bus) {
            // Both channels join bus k.bus, so the range below reflects the linked pair.
            ASSERT_TRUE(linking.assignLink(k.bus, 0));
            ASSERT_TRUE(linking.assignLink(k.bus, global(1)));
        }
        // Taken after linking, so it includes how far the other channel can follow.
        const units::GainRange range =
            units::knobGainRange(channelWord(1), linking.channel(global(1)));
        (void)takeMessages();
        drag(panel->strip(1).gain, k.dx, k.dy);
        const int expected = k.bus ? range.maxDb : k.expectedDb;
        // The stored word and the knob's shown value must agree.
        EXPECT_EQ(cw::gainDb(channelWord(1)), expected);
        EXPECT_EQ(static_cast<int>(panel->strip(1).gain.value()), expected);
        const auto all = takeMessages();
        EXPECT_TRUE(posted(all, {msg::kChannelChanged, units::event::kGain, global(1)}));
        // Only a channel on a relative bus posts the relative link change.
        EXPECT_EQ(posted(all, {msg::kRelativeLinkChange, global(1), k.bus}), k.bus != 0);
        if (k.bus) {
            // Back on bus 0 so the next case starts unlinked.
            ASSERT_TRUE(linking.assignLink(0, 0));
            ASSERT_TRUE(linking.assignLink(0, global(1)));
        }
    }
}

TEST_F(PanelTest, GainKnobTurnClearsTheSessionSaverIndicator) {
    makePanel();
    (void)controller->edit([](units::ParameterImage& im) {
        // The session saver byte is set through an edit, and the indicator lit by hand, before the
        // knob turns.
        im.setSessionSaverByte(0, 1);
        return true;
    });
    panel->showSessionSaverIndicator(0, true);
    drag(panel->strip(0).gain, 10, 0);
    // A 10-pixel gain drag clears both the byte and the LED.
    EXPECT_EQ(controller->current().sessionSaverByte(0), 0);
    EXPECT_EQ(panel->strip(0).sessionSaverLed.currentFrame(), 0u);
}

TEST_F(PanelTest, HarmonicsDragIsClampedAndRefusedOnLine) {
    makePanel();
    // 400 pixels right stops harmonics at 15.
    drag(panel->strip(0).harmonics, 400, 0);
    EXPECT_EQ(cw::harmonics(channelWord(0)), 15u);
    setChannelWord(3, kLineInput);
    // On a line input the drag is refused and harmonics stay 0.
    drag(panel->strip(3).harmonics, 400, 0);
    EXPECT_EQ(cw::harmonics(channelWord(3)), 0u);
}

struct TypedCase {
    const char* text;
    std::uint32_t word;
    int expectedDb;
};

TEST_F(PanelTest, TypedGainIsParsedClampedAndCommittedOnEnter) {
    // Typed text replaces the value; Enter commits it clamped to the input's range and deselects
    // the box, and a digital input accepts 22 unchanged.
    const TypedCase cases[] = {
        {"abc", 20, 34},                       // not a number: kept
        {"+90", 20, 80},                       // mic, clamped
        {"-20", kLineInput | (15u << 7), -10}, // line, clamped
        {"", 20, 14},                          // empty: the minimum
        {"22", kDigiInput, 22},
    };
    makePanel();
    for (const TypedCase& k : cases) {
        SCOPED_TRACE(k.text);
        setChannelWord(2, k.word);
        surface::CSTextBox& box = panel->strip(2).gain.valueBox();
        ASSERT_EQ(clickOn(box.rect()), ClickResult::Control);
        ASSERT_TRUE(panel->hasSelectedBox());
        // The empty case types nothing and clears the box with Backspace instead, committing the
        // mic minimum of 14.
        if (*k.text)
            type(k.text);
        else
            ASSERT_TRUE(panel->key(EditKey::Backspace));
        ASSERT_TRUE(panel->key(EditKey::Enter));
        EXPECT_FALSE(panel->hasSelectedBox());
        EXPECT_EQ(cw::gainDb(channelWord(2)), k.expectedDb);
    }
}

TEST_F(PanelTest, LineGainShowsItsSignAndMicGainAlwaysAPlus) {
    // Line words carry a code shifted by 7: 10 shows 0dB, 15 shows +5dB, 5 shows -5dB, while mic
    // 34 still gets a plus.
    const struct {
        std::uint32_t word;
        const char* shown;
    } cases[] = {
        {kLineInput | (10u << 7), "0dB"}, {kLineInput | (15u << 7), "+5dB"},
        {kLineInput | (5u << 7), "-5dB"}, {20, "+34dB"},
    };
    makePanel();
    for (const auto& k : cases) {
        setChannelWord(0, k.word);
        EXPECT_EQ(panel->strip(0).gain.valueBox().text(), k.shown);
    }
}

TEST_F(PanelTest, ChoosingLineSwapsTheGainKnobAndLeavesOnlyTheModelNotice) {
    // One model is known, yet on line the model menu lists only the flat entry and a notice.
    unit.models = {{0x101, 0x3F, "VINTAGE 1", "A warm valve stage"}};
    makePanel();
    ChannelStrip& s = panel->strip(1);
    EXPECT_EQ(s.gain.strip(), skin.image(surface::image::kKnobMic));
    // The fake shell answers the next popup menu with this choice.
    shell.menuChoices.push_back(surface::menu::kInputLine);
    ASSERT_EQ(clickOn(s.inputLed.bounds()), ClickResult::Control);
    EXPECT_EQ(cw::input(channelWord(1)), units::Input::Line);
    EXPECT_EQ(s.gain.strip(), skin.image(surface::image::kKnobLine));
    // Line swaps both the knob's picture and its range, to -10 through 32.
    EXPECT_EQ(s.gain.minimum(), -10.0f);
    EXPECT_EQ(s.gain.maximum(), 32.0f);
    // Harmonics show -- on a line input.
    EXPECT_EQ(s.harmonics.valueBox().text(), "--");
    EXPECT_EQ(s.inputLed.currentFrame(), 1u);
    EXPECT_TRUE(posted(takeMessages(), {msg::kChannelChanged, units::event::kInput, global(1)}));

    (void)clickOn(s.modelBox.rect());
    // The model box opened a popup; only its non-separator texts are compared.
    ASSERT_FALSE(shell.menus.empty());
    std::vector<std::string> texts;
    for (const auto& item : shell.menus.back())
        if (!item.separator) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"FLAT : CLEAN SOUND 10 k Ohms",
                                               "Emulations not available on LINE in"}));
}

TEST_F(PanelTest, InputMenuOffersTwoDigitalSourcesAt176k) {
    makePanel();
    (void)controller->edit([](units::ParameterImage& im) { return units::setSampleRate(im, 4); });
    (void)clickOn(panel->strip(0).inputLed.bounds());
    // At sample rate index 4 the input popup's third item, Digi, holds three groups of two sources
    // each.
    ASSERT_EQ(shell.menus.size(), 1u);
    const auto& digi = shell.menus[0].at(2);
    ASSERT_EQ(digi.text, "Digi");
    ASSERT_EQ(digi.submenu.size(), 3u);
    EXPECT_EQ(digi.submenu[0].submenu.size(), 2u);  // ETHER 1, 2
    EXPECT_EQ(digi.submenu[1].submenu.size(), 2u);  // ADAT 1, 2
    EXPECT_EQ(digi.submenu[1].submenu[1].text, "ADAT 2");
    EXPECT_EQ(digi.submenu[2].submenu.size(), 2u);  // AES LEFT, RIGHT
}

TEST_F(PanelTest, ChoosingAnAdatSourceStoresItsNumber) {
    makePanel();
    // The stored source number is the choice's offset from kFirstDigitalSource: 7 + 3 = 10.
    shell.menuChoices.push_back(surface::menu::kFirstDigitalSource + 7 + 3);  // ADAT 3
    (void)clickOn(panel->strip(0).inputLed.bounds());
    EXPECT_EQ(cw::input(channelWord(0)), units::Input::Digi);
    EXPECT_EQ(cw::source(channelWord(0)), 10u);
}

TEST_F(PanelTest, LinkMenuChoiceShowsTheBusAndAsksForTheLink) {
    makePanel();
    // Choice 9 above the link command base picks bus 9, shown as R1, and posts the link request
    // for global channel 3.
    shell.menuChoices.push_back(units::kLinkMenuCommandBase + 9);
    ASSERT_EQ(clickOn(panel->strip(3).linkBox.rect()), ClickResult::Control);
    EXPECT_EQ(panel->strip(3).linkBox.text(), "R1");
    EXPECT_TRUE(posted(takeMessages(), {msg::kLinkAssigned, global(3), 9}));
}

TEST_F(PanelTest, ChannelNameIsCutByTheShrunkBoxLimitAndShownWithAnEllipsis) {
    // In the shrunk view the stored name is cut to six characters, KICK D, and the box shows a
    // shortened form ending in an ellipsis.
    makePanel(surface::kShrunkView);
    surface::CSTextBox& box = panel->strip(2).nameBox;
    ASSERT_EQ(clickOn(box.rect()), ClickResult::Control);
    type("KICK DRUM IN");
    ASSERT_TRUE(panel->key(EditKey::Enter));
    EXPECT_EQ(controller->current().channelName(2), "KICK D");
    EXPECT_EQ(box.text(), "KICK ...");
}

TEST_F(PanelTest, TextBoxLeftSelectedIsCommittedWhenAnotherIsSelected) {
    makePanel();
    ASSERT_EQ(clickOn(panel->strip(0).nameBox.rect()), ClickResult::Control);
    type("VOX");
    // Selecting channel 1's box commits channel 0's typed name first.
    ASSERT_EQ(clickOn(panel->strip(1).nameBox.rect()), ClickResult::Control);
    EXPECT_EQ(controller->current().channelName(0), "VOX");
    EXPECT_TRUE(panel->strip(1).nameBox.selected());
    EXPECT_FALSE(panel->strip(0).nameBox.selected());
}

TEST_F(PanelTest, ClipLedShowsRedThenAmberAndGoesDarkOnlyWhenClicked) {
    makePanel();
    // Red shows frame 2 and Held frame 1; only a click turns it dark.
    panel->showClip(2, units::ClipState::Red);
    EXPECT_EQ(panel->strip(2).clipLed.currentFrame(), 2u);
    panel->showClip(2, units::ClipState::Held);
    EXPECT_EQ(panel->strip(2).clipLed.currentFrame(), 1u);
    (void)clickOn(panel->strip(2).clipLed.bounds());
    EXPECT_EQ(panel->strip(2).clipLed.currentFrame(), 0u);
    // The click also clears the controller's clip indicator and posts a clip change.
    EXPECT_EQ(controller->indicators(2).clip, units::ClipState::Off);
    EXPECT_TRUE(posted(takeMessages(), {msg::kChannelChanged, units::event::kClip, global(2)}));
}

TEST_F(PanelTest, SystemSetupMenuSetsTheRateAndSavingDarkensTheEditedIndicator) {
    makePanel();
    // Choice 3 past the first sample rate stores index 3; the LEDs show frame 4 and the setup
    // button returns to frame 0.
    shell.menuChoices.push_back(surface::menu::kFirstSampleRate + 3);
    (void)clickOn(panel->master().systemSetup.bounds());
    EXPECT_EQ(controller->current().sampleRateIndex(), 3u);
    EXPECT_EQ(panel->master().sampleRateLeds.currentFrame(), 4u);
    EXPECT_EQ(panel->master().edited.currentFrame(), 1u);
    EXPECT_EQ(panel->master().systemSetup.currentFrame(), 0u);

    // The fake save calls markSaved, and the edited indicator follows it back to dark.
    files.onSaveUnit = [&](int) { controller->markSaved(); };
    shell.menuChoices.push_back(surface::menu::kSaveUnitSettings);
    (void)clickOn(panel->master().systemSetup.bounds());
    EXPECT_EQ(files.calls, std::vector<std::string>{"saveUnit 1"});
    EXPECT_EQ(panel->master().edited.currentFrame(), 0u);
}

TEST_F(PanelTest, ExternalButtonTogglesTheClockAndItsLabel) {
    makePanel();
    (void)clickOn(panel->master().external.bounds());
    // With the external clock on, the label comes from clockLabel of the unit word and is not
    // INTERNAL.
    EXPECT_TRUE(controller->current().externalClock());
    EXPECT_EQ(panel->master().clockSource.text(), units::clockLabel(controller->current().unitWord()));
    EXPECT_NE(panel->master().clockSource.text(), "INTERNAL");
    (void)clickOn(panel->master().external.bounds());
    // A second click turns the clock back to internal.
    EXPECT_EQ(panel->master().clockSource.text(), "INTERNAL");
}

}  // namespace
}  // namespace quadrel::test

namespace quadrel::test {
namespace {

// The typed name is stored padded with trailing spaces, one rename is recorded, the rename wait
// text is shown, and the edited indicator lights.
TEST_F(PanelTest, UnitNameTypedIntoTheMasterBoxRenamesTheUnitWithItsNotice) {
    makePanel();
    surface::CSTextBox& box = panel->master().unitName;
    ASSERT_EQ(clickOn(box.rect()), surface::ClickResult::Control);
    for (char c : std::string("BOOTH")) ASSERT_TRUE(panel->character(c));
    ASSERT_TRUE(panel->key(surface::EditKey::Enter));
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, "BOOTH       ");
    EXPECT_EQ(shell.waitWindows, std::vector<std::string>{std::string(units::kRenameWaitText)});
    EXPECT_EQ(box.text(), "BOOTH       ");
    EXPECT_EQ(panel->master().edited.currentFrame(), 1u);

    // The same name again: nothing is sent.
    ASSERT_EQ(clickOn(box.rect()), surface::ClickResult::Control);
    for (char c : std::string("BOOTH")) ASSERT_TRUE(panel->character(c));
    ASSERT_TRUE(panel->key(surface::EditKey::Enter));
    EXPECT_EQ(renames.size(), 1u);
}

}  // namespace
}  // namespace quadrel::test

namespace quadrel::test {
namespace {

// Each of the three job commands posts exactly one message carrying kUnit and 0.
TEST_F(PanelTest, EmulationsSubmenuPostsTheJobRequestsWithTheUnitIndex) {
    using maintenance::EmulationsCommand;
    const struct {
        EmulationsCommand command;
        std::uint32_t message;
    } cases[] = {
        {EmulationsCommand::LoadSingle, units::msg::kLoadSingleEmulation},
        {EmulationsCommand::RestoreAll, units::msg::kRestoreAllEmulations},
        {EmulationsCommand::BackupAll, units::msg::kBackupAllEmulations},
    };
    makePanel();
    for (const auto& k : cases) {
        // The command's value is fed to the popup as the choice.
        shell.menuChoices.push_back(static_cast<int>(k.command));
        (void)clickOn(panel->master().systemSetup.bounds());
        const auto all = takeMessages();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], (units::Message{k.message, kUnit, 0}));
    }
    // Removing asks which model and whether to delete it.
    unit.models = {{0x101, 0x3F, "VINTAGE 1", "A warm valve stage"}};
    // The panel is made again so it knows the new model list.
    makePanel();
    // The first choice picks RemoveSingle, the second the first model, and the Ok answer confirms
    // the delete.
    shell.menuChoices = {static_cast<int>(EmulationsCommand::RemoveSingle),
                         maintenance::kFirstModelCommand};
    shell.answers.push_back(units::Answer::Ok);
    (void)clickOn(panel->master().systemSetup.bounds());
    EXPECT_EQ(takeMessages(), (std::vector<units::Message>{{units::msg::kRemoveSingleEmulation, kUnit, 0}}));
    // The panel remembers the chosen model by its name.
    EXPECT_EQ(panel->modelToRemove().substr(0, 9), "VINTAGE 1");
    EXPECT_EQ(shell.shown.back().caption, "Model Delete");
}

}  // namespace
}  // namespace quadrel::test
