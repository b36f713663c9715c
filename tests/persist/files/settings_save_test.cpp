// Saving project, unit and channel files: the bytes written (against files
// laid out by hand), what a save does to the scope word, the saved image and
// the edited indicator, and round trips back through a load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "persist/files/settings_file_io.h"
#include "tests/persist/persist_fixtures.h"
#include "tests/support/scripted_shell.h"
#include "units/message_queue.h"

namespace quadrel::persist {
namespace {

using test::HandFile;
using test::handBuilt;
using test::readBytes;
using units::ParameterImage;
namespace word = units::word;

// Two units whose scope words differ: unit 0's has 0x34 in byte 2, which a save replaces, and unit
// 1's is all ones.
class SettingsSaveTest : public ::testing::Test {
protected:
    SettingsSaveTest() {
        units.at(0).current[word::kScope] = 0x12345678;
        units.at(1).current[word::kScope] = 0xFFFFFFFF;
        // Link slots run four per unit, so slot 6 is unit 1's channel 2; a save writes these links
        // into each unit's record as the unit link word.
        EXPECT_TRUE(linking.assignLink(3, 1));   // unit 0 channel 1: F3
        EXPECT_TRUE(linking.assignLink(12, 6));  // unit 1 channel 2: R4
        EXPECT_TRUE(linking.assignLink(9, 7));   // unit 1 channel 3: R1
    }

    test::TempDir dir;
    test::PlainUnits units{2};
    units::MessageQueue queue;
    units::Linking linking{units, queue};
    test::ScriptedShell shell;
};

TEST_F(SettingsSaveTest, ProjectFileHoldsEveryUnitWithItsLinksAndMarksThemSaved) {
    ParameterImage first = units.at(0).current;
    // A project save sets byte 2 of the scope word to 0xFF, so 0x12345678 is written as
    // 0x12FF5678, while unit 1's all-ones word stays as it is.
    first[word::kScope] = 0x12FF5678;
    // The unit link word has one byte per channel, channel 0 lowest: bus 3 on channel 1 gives
    // 0x00000300, and unit 1's buses 12 and 9 on channels 2 and 3 give 0x11140000.
    first[word::kUnitLink] = 0x00000300;
    ParameterImage second = units.at(1).current;
    second[word::kUnitLink] = 0x11140000;
    const std::uint32_t linkWordBefore = units.at(0).current[word::kUnitLink];

    const std::string path = dir.file("all.vrp");
    ASSERT_EQ(saveProjectFile(path, units, linking), FileResult::Ok);
    // The word at 256 holds the unit count here, 2, where single-record files leave it at 0.
    EXPECT_EQ(readBytes(path), handBuilt(HandFile{{first, second}, 2}));

    EXPECT_EQ(units.at(0).current[word::kScope], 0x12FF5678u);
    // Only the written record takes the link word; the unit's own image keeps its old one.
    EXPECT_EQ(units.at(0).current[word::kUnitLink], linkWordBefore);  // only the file's record
    for (int u : {0, 1}) {
        // dirtyEdits counts calls to edit, so a zero here requires the scope change to reach the
        // image through amend, after which saved matches the changed image.
        EXPECT_EQ(units.at(u).saved, units.at(u).current) << u;
        EXPECT_FALSE(units.at(u).edited) << u;
        EXPECT_EQ(units.at(u).dirtyEdits, 0) << u;  // nothing to push
    }
}

TEST_F(SettingsSaveTest, UnitFileTakesWords0To41AsSavedAndTurnsTheIndicatorOff) {
    ParameterImage record = units.at(0).current;
    record[word::kScope] = 0x12FF5678;
    record[word::kUnitLink] = 0x00000300;
    const ParameterImage savedBefore = units.at(0).saved;

    const std::string path = dir.file("unit.vru");
    ASSERT_EQ(saveUnitFile(path, 0, units, linking), FileResult::Ok);
    EXPECT_EQ(readBytes(path), handBuilt(HandFile{{record}, 0}));

    const ParameterImage& current = units.at(0).current;
    EXPECT_EQ(current[word::kScope], 0x12FF5678u);
    // Words 0 to 41 of the saved image take the current ones and words 42 to 63 keep their old
    // values, which a whole-image copy such as markSaved would not give.
    for (std::size_t w = 0; w < 64; ++w)
        EXPECT_EQ(units.at(0).saved[w], w < 42 ? current[w] : savedBefore[w]) << w;
    EXPECT_FALSE(units.at(0).edited);
    EXPECT_EQ(units.at(0).dirtyEdits, 0);
}

TEST_F(SettingsSaveTest, ChannelFileNamesItsChannelInTheScopeWord) {
    const struct {
        std::uint32_t scope;
        int channel;
        std::uint32_t saved;
    } cases[] = {
        {0xFFFFFFFF, 2, 0x11021111},
        {0xFFFFFFFF, 0, 0x11001111},
        {0x00FF0000, 3, 0x00030000},
        {0x12345678, 1, 0x10011010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        // Reset the scope on each round so each case starts from its own word, not from the
        // previous save's result.
        units.at(1).current[word::kScope] = c.scope;
        const test::PlainUnit before = units.at(1);
        ParameterImage record = before.current;
        // The saved scope keeps each nibble's low bit, except byte 2, which names the channel:
        // 0x12345678 masked by 0x11001111 is 0x10001010, and channel 1 in byte 2 gives 0x10011010.
        record[word::kScope] = c.saved;
        record[word::kUnitLink] = 0x11140000;  // all four channels' links

        const std::string path = dir.file("channel.vrc");
        ASSERT_EQ(saveChannelFile(path, 1, c.channel, units, linking), FileResult::Ok);
        EXPECT_EQ(readBytes(path), handBuilt(HandFile{{record}, 0}));
        EXPECT_EQ(units.at(1).current[word::kScope], c.saved);
        // A channel save writes the new scope into the current image but leaves the saved image
        // alone, so the unit still counts as edited.
        EXPECT_EQ(units.at(1).saved, before.saved);
        EXPECT_TRUE(units.at(1).edited);
        EXPECT_EQ(units.at(1).dirtyEdits, 0);
    }
}

TEST_F(SettingsSaveTest, FailedWritesMarkNothingSavedButAUnitSaveStillClearsTheIndicator) {
    // A path inside a folder that does not exist, so every write here fails.
    const std::string nowhere = dir.file("missing-folder/file");
    const std::vector<test::PlainUnit> before = units.list;

    EXPECT_EQ(saveProjectFile(nowhere, units, linking), FileResult::CannotWrite);
    EXPECT_EQ(saveChannelFile(nowhere, 0, 1, units, linking), FileResult::CannotWrite);
    EXPECT_EQ(units.list, before);

    // Even a failed unit save clears the edited indicator, yet it leaves both images, the scope
    // word included, as they were.
    EXPECT_EQ(saveUnitFile(nowhere, 1, units, linking), FileResult::CannotWrite);
    EXPECT_FALSE(units.at(1).edited);
    EXPECT_EQ(units.at(1).current, before[1].current);
    EXPECT_EQ(units.at(1).saved, before[1].saved);
    // No save creates the missing folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing-folder")));
}

TEST_F(SettingsSaveTest, SavingReplacesAnOlderLargerFileWhole) {
    const std::string path = dir.file("all.vrp");
    test::writeBytes(path, std::vector<std::uint8_t>(5000, 0xAA));
    ASSERT_EQ(saveProjectFile(path, units, linking), FileResult::Ok);
    // The old 5000 bytes are cut to the new file's size: 512 header bytes plus two 256-byte
    // records, 1024 in all.
    EXPECT_EQ(readBytes(path).size(), 256u * 4);
}

TEST_F(SettingsSaveTest, SavedFilesLoadBackIntoOtherUnits) {
    const std::string project = dir.file("p.vrp");
    const std::string unit = dir.file("u.vru");
    const std::string channel = dir.file("c.vrc");
    ASSERT_EQ(saveProjectFile(project, units, linking), FileResult::Ok);
    // Taken after the project save, so these images already hold the scope word with its 0xFF
    // byte.
    const ParameterImage zero = units.at(0).current;
    const ParameterImage one = units.at(1).current;
    ASSERT_EQ(saveUnitFile(unit, 1, units, linking), FileResult::Ok);
    ASSERT_EQ(saveChannelFile(channel, 0, 3, units, linking), FileResult::Ok);

    // A load clears byte 1 of the scope word, zeroes each channel's extra word and sets the unit
    // link word from the file, so 0x12FF5678 loads as 0x12FF0078.
    auto expectLoaded = [](ParameterImage got, ParameterImage want, std::uint32_t links) {
        want[word::kScope] &= ~0xFF00u;
        for (int c = 0; c < 4; ++c) want[word::channelExtra(c)] = 0;
        want[word::kUnitLink] = links;
        EXPECT_EQ(got, want);
    };

    test::PlainUnits other(3);
    units::Linking otherLinking(other, queue);
    ASSERT_EQ(loadProjectFile(project, other, otherLinking, shell), FileResult::Ok);
    expectLoaded(other.at(0).current, zero, 0x00000300);
    expectLoaded(other.at(1).current, one, 0x11140000);
    // The links come back from the records' link words: slot 1 gets bus 3, and slots 6 and 7 get
    // buses 12 and 9.
    EXPECT_EQ(otherLinking.busOf(1), 3);
    EXPECT_EQ(otherLinking.busOf(6), 12);
    EXPECT_EQ(otherLinking.busOf(7), 9);

    ASSERT_EQ(loadUnitFile(unit, 2, other, otherLinking, shell), FileResult::Ok);
    expectLoaded(other.at(2).current, one, 0x11140000);
    // Unit 1's record loaded into unit 2 puts its channel 2 bus, 12, on slot 2 * 4 + 2 = 10.
    EXPECT_EQ(otherLinking.busOf(10), 12);

    ASSERT_EQ(loadChannelFile(channel, 2, 1, other, otherLinking, shell), FileResult::Ok);
    EXPECT_EQ(other.at(2).current.channelWord(1), zero.channelWord(3));
    EXPECT_EQ(other.at(2).current.channelName(1), zero.channelName(3));
    // The channel save wrote unit 0's scope for channel 3: 0x12FF5678 masked by 0x11001111 is
    // 0x10001010, and adding 0x30000 gives 0x10031010, which unit 2 holds after the load.
    EXPECT_EQ(other.at(2).current[word::kScope], (zero[word::kScope] & 0x11001111u) | 0x30000u);
    // None of the three loads shows a message.
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(SettingsSaveTest, UnitsAndChannelsOutOfRangeAreRefused) {
    const std::string path = dir.file("x");
    // Only units 0 and 1 exist, so unit 2 is refused; a channel past 3 or a negative unit gets the
    // same NoSuchUnit result, and no file is written.
    EXPECT_EQ(saveUnitFile(path, 2, units, linking), FileResult::NoSuchUnit);
    EXPECT_EQ(saveChannelFile(path, 0, 4, units, linking), FileResult::NoSuchUnit);
    EXPECT_EQ(saveChannelFile(path, -1, 0, units, linking), FileResult::NoSuchUnit);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace quadrel::persist
