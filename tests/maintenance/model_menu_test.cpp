// The MODELS menu, model choice and the Emulations submenu's job requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/model_menu.h"
#include "tests/support/scripted_shell.h"
#include "units/edits.h"
#include "units/messages.h"

namespace quadrel::maintenance {
namespace {

using units::Answer;
using units::Input;
using units::MenuItem;
using units::Message;
using units::ParameterImage;

// Availability: bit r = sample rate index r (5 = 192 kHz).
std::vector<link::ModelEntry> catalogue() {
    // Command numbers are 33000 plus the entry's index. AMBER 1969 has no rate bit, so it is never
    // listed. The entry with id 0 marks the end, so FERRO 22 after it is never listed either.
    return {
        {0x51000076, 0x3F, "BRASS 76", "CLASS A, 600|o INPUT, BRIGHT TOP"},
        {0x51000312, 0x1F, "GLASS 312|o", "   DISCRETE OP-AMP"},  // not at 192 kHz
        {0x51000008, 0x21, "COPPER 8", "CLEAN SOLID STATE, LOW NOISE, EXTRA"},
        {0x51001969, 0x00, "AMBER 1969", "NEVER AVAILABLE"},
        {0, 0x3F, "AFTER END", "NOT IN THE CATALOGUE"},
        {0x51000022, 0x3F, "FERRO 22", "PAST THE END MARKER"},
    };
}

std::vector<std::string> texts(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

std::vector<Message> drain(units::MessageQueue& queue) {
    std::vector<Message> out;
    while (auto m = queue.take()) out.push_back(*m);
    return out;
}

TEST(ModelsMenu, ListsTheEntriesAvailableAtTheUnitsRate) {
    ParameterImage image = ParameterImage::defaultImage();
    // "|o" is shown as " Ohms" and the description's leading blanks are dropped. Items read "name:
    // description", with FLAT first under its own text.
    const auto items = buildModelsMenu(image, 1, catalogue());
    EXPECT_EQ(texts(items), (std::vector<std::string>{
                                "FLAT : CLEAN SOUND 10 k Ohms",
                                "BRASS 76: CLASS A, 600 Ohms INPUT, BRIGHT TOP",
                                "GLASS 312 Ohms: DISCRETE OP-AMP",
                                "COPPER 8: CLEAN SOLID STATE, LOW NOISE, EXTRA",
                            }));
    EXPECT_EQ(items[1].command, 33000);
    EXPECT_EQ(items[2].command, 33001);
    EXPECT_EQ(items[3].command, 33002);
    EXPECT_NE(items[0].command, 0);
    // With no model stored, FLAT is the checked item.
    EXPECT_TRUE(items[0].checked);  // no model yet
    for (std::size_t i = 1; i < items.size(); ++i) EXPECT_FALSE(items[i].checked);
}

TEST(ModelsMenu, At192kHzEntriesWithoutThatRateAreHidden) {
    ParameterImage image = ParameterImage::defaultImage();
    // At rate index 5, GLASS 312 (0x1F) lacks bit 5 and is hidden, while COPPER 8 (0x21) has it.
    // Commands keep the catalogue index, leaving a gap.
    ASSERT_TRUE(units::setSampleRate(image, 5));
    const auto items = buildModelsMenu(image, 0, catalogue());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].command, 33000);
    EXPECT_EQ(items[2].command, 33002);  // GLASS 312 (33001) is gone
}

TEST(ModelsMenu, TheLineInputOffersOnlyFlatAndTheNotice) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(units::setInput(image, 2, Input::Line));
    const auto items = buildModelsMenu(image, 2, catalogue());
    EXPECT_EQ(texts(items), (std::vector<std::string>{"FLAT : CLEAN SOUND 10 k Ohms",
                                                      "Emulations not available on LINE in"}));
    EXPECT_EQ(items[1].command, kLineInputNoticeCommand);
    EXPECT_NE(kLineInputNoticeCommand, kFlatModelCommand);
    // Digi still offers the catalogue.
    ASSERT_TRUE(units::setInput(image, 2, Input::Digi, 4));
    // Digi input gives FLAT plus the three available entries.
    EXPECT_EQ(buildModelsMenu(image, 2, catalogue()).size(), 4u);
    // And the notice chooses nothing.
    const ParameterImage before = image;
    // Choosing the notice returns false and leaves the image unchanged.
    EXPECT_FALSE(chooseModel(image, 2, kLineInputNoticeCommand, catalogue()));
    EXPECT_EQ(image, before);
}

TEST(ModelsMenu, ItemTextsAreCutToFiftyOneCharacters) {
    // Twelve and 32 characters fit; only the long form of "|o" can overrun.
    const std::vector<link::ModelEntry> full = {
        {7, 0x01, "TWELVE CHARS", "A DESCRIPTION OF 32 CHARACTERS.."},
    };
    EXPECT_EQ(buildModelsMenu(ParameterImage::defaultImage(), 0, full)[1].text,
              "TWELVE CHARS: A DESCRIPTION OF 32 CHARACTERS..");
    const std::vector<link::ModelEntry> ohms = {
        {7, 0x01, "TWELVE|o|o|o", "|o|o|o|o|o|o|o|o"},
    };
    // Expanded, the name takes 21 characters plus ": ", and the eight "|o" take 40, giving 63 in
    // all, cut to 51. The description's first " Ohms" produces the double blank.
    const auto cut = buildModelsMenu(ParameterImage::defaultImage(), 0, ohms)[1].text;
    EXPECT_EQ(cut.size(), 51u);
    EXPECT_EQ(cut.substr(0, 29), "TWELVE Ohms Ohms Ohms:  Ohms ");
}

TEST(ModelsMenu, ChoosingAnOhmsNameStoresTheShortFormBlankPadded) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(chooseModel(image, 3, 33001, catalogue()));
    // The stored name keeps "|o" unexpanded and is blank-padded to 12 characters; the id is the
    // entry's catalogue id.
    EXPECT_EQ(image.modelName(3), "GLASS 312|o ");
    EXPECT_EQ(image.modelId(3), 0x51000312u);
    // The menu now checks that entry and not FLAT.
    const auto items = buildModelsMenu(image, 3, catalogue());
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[2].checked);
    EXPECT_FALSE(items[1].checked);
}

TEST(ModelsMenu, ChoosingFlatClearsNameAndIdAndChecksFlat) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(chooseModel(image, 0, 33000, catalogue()));
    EXPECT_EQ(image.modelLabel(0), "BRASS 76    ");
    ASSERT_TRUE(chooseModel(image, 0, kFlatModelCommand, catalogue()));
    // Every word from modelName(0) through modelId(0) is cleared.
    for (std::size_t w = units::word::modelName(0); w <= units::word::modelId(0); ++w)
        EXPECT_EQ(image[w], 0u) << w;
    const auto items = buildModelsMenu(image, 0, catalogue());
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[1].checked);
}

TEST(ModelsMenu, AModelNotOfferedAtThisRateChecksNothing) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(chooseModel(image, 0, 33001, catalogue()));
    ASSERT_TRUE(units::setSampleRate(image, 5));
    // The stored model is hidden at 192 kHz, and FLAT is not checked either, since a model is
    // still stored.
    for (const MenuItem& item : buildModelsMenu(image, 0, catalogue())) EXPECT_FALSE(item.checked);
}

TEST(ModelsMenu, CommandsOutsideTheCatalogueChangeNothing) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(chooseModel(image, 1, 33000, catalogue()));
    const ParameterImage before = image;
    // This covers 0 and -1, 32999 just below the base, 33004 the end marker, 33005 past it and
    // 33200 far beyond.
    for (int command : {0, 33004 /* after the end marker */, 33005, 33200, 32999, -1}) {
        EXPECT_FALSE(chooseModel(image, 1, command, catalogue())) << command;
        EXPECT_EQ(image, before) << command;
    }
}

TEST(ModelsMenu, AnnouncingAChoiceTellsObserversAndAnAbsoluteBus) {
    units::MessageQueue queue;
    announceModelChange(queue, 6, 3);
    announceModelChange(queue, 7, 12);
    announceModelChange(queue, 1, 0);
    // Each call posts kChannelChanged for its channel, but only the call with 3 as its third
    // argument also posts kAbsoluteLinkChange; 12 and 0 do not.
    EXPECT_EQ(drain(queue), (std::vector<Message>{
                                {units::msg::kChannelChanged, units::event::kModel, 6},
                                {units::msg::kAbsoluteLinkChange, 6, 3},
                                {units::msg::kChannelChanged, units::event::kModel, 7},
                                {units::msg::kChannelChanged, units::event::kModel, 1},
                            }));
}

// ---- Emulations submenu -------------------------------------------------------

TEST(EmulationsMenu, DirectRequestsPostTheirJobWithTheUnitIndex) {
    const auto items = emulationsMenuItems();
    EXPECT_EQ(texts(items), (std::vector<std::string>{"Load Single Emulation...",
                                                      "Remove Single Emulation...",
                                                      "Restore All Emulations From Backup...",
                                                      "Backup All Emulations To Disk..."}));
    const struct {
        EmulationsCommand command;
        std::uint32_t message;
    } cases[] = {{EmulationsCommand::LoadSingle, 33052},
                 {EmulationsCommand::RestoreAll, 32781},
                 {EmulationsCommand::BackupAll, 40016}};
    // Each direct command posts its own message id with the unit index and 0, without opening a
    // menu or dialog; Remove is left out because it asks first.
    for (const auto& c : cases) {
        test::ScriptedShell shell;
        units::MessageQueue queue;
        const auto r = requestEmulationJob(static_cast<int>(c.command), 2,
                                           ParameterImage::defaultImage(), catalogue(), shell, queue);
        EXPECT_TRUE(r.requested);
        EXPECT_EQ(drain(queue), (std::vector<Message>{{c.message, 2, 0}}));
        EXPECT_TRUE(shell.shown.empty());
        EXPECT_TRUE(shell.menus.empty());
    }
}

TEST(EmulationsMenu, RemovingAsksForConfirmationThenRequestsTheJob) {
    ParameterImage image = ParameterImage::defaultImage();
    ASSERT_TRUE(units::setInput(image, 1, Input::Line));  // channel 0's menu is the one shown
    test::ScriptedShell shell;
    // The shell picks GLASS 312 (33001) from the menu and answers Ok to the confirmation.
    shell.menuChoices = {33001};
    shell.answers = {Answer::Ok};
    units::MessageQueue queue;
    const auto r = requestEmulationJob(static_cast<int>(EmulationsCommand::RemoveSingle), 1, image,
                                       catalogue(), shell, queue);
    ASSERT_EQ(shell.menus.size(), 1u);
    EXPECT_EQ(texts(shell.menus[0]), texts(buildModelsMenu(image, 0, catalogue())));
    ASSERT_EQ(shell.shown.size(), 1u);
    // The question quotes the stored name with "|o" unexpanded.
    EXPECT_EQ(shell.shown[0].text, "Are you sure you want to delete the GLASS 312|o model?");
    EXPECT_EQ(shell.shown[0].caption, "Model Delete");
    EXPECT_EQ(shell.shown[0].buttons, units::Buttons::OkCancel);
    EXPECT_TRUE(r.requested);
    // The name to remove comes without the blank padding.
    EXPECT_EQ(r.modelToRemove, "GLASS 312|o");
    EXPECT_EQ(drain(queue), (std::vector<Message>{{units::msg::kRemoveSingleEmulation, 1, 0}}));
}

TEST(EmulationsMenu, CancelOrNoModelStartsNoJob) {
    const struct {
        const char* what;
        int choice;
        bool asked;
    } cases[] = {{"cancel", 33000, true},
                 {"flat", kFlatModelCommand, false},
                 {"notice", kLineInputNoticeCommand, false},
                 {"closed", 0, false}};
    // Only 33000 reaches the confirmation, which is then cancelled; FLAT, the notice and a closed
    // menu (0) never ask. In every case nothing is requested, the name is empty and the queue
    // stays empty.
    for (const auto& c : cases) {
        test::ScriptedShell shell;
        shell.menuChoices = {c.choice};
        shell.answers = {Answer::Cancel};
        units::MessageQueue queue;
        const auto r = requestEmulationJob(static_cast<int>(EmulationsCommand::RemoveSingle), 0,
                                           ParameterImage::defaultImage(), catalogue(), shell, queue);
        EXPECT_FALSE(r.requested) << c.what;
        EXPECT_TRUE(r.modelToRemove.empty()) << c.what;
        EXPECT_EQ(queue.size(), 0u) << c.what;
        EXPECT_EQ(shell.shown.size(), c.asked ? 1u : 0u) << c.what;
    }
}

}  // namespace
}  // namespace quadrel::maintenance
