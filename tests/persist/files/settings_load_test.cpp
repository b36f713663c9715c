// Loading project, unit and channel files into units over plain images:
// what each load takes from the record, the +48 V question, the link bytes
// and the saved image, and that a refused file changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persist/files/settings_file_io.h"
#include "persist/files/settings_records.h"
#include "tests/persist/persist_fixtures.h"
#include "tests/support/scripted_shell.h"
#include "units/message_queue.h"

namespace quadrel::persist {
namespace {

using test::HandFile;
using test::handBuilt;
using test::patternImage;
using units::Answer;
using units::ParameterImage;
namespace word = units::word;

// Bit 31 of a channel word is that channel's +48 V switch, the bit the load question decides.
constexpr std::uint32_t kPhantom = 1u << 31;

// A record as every unit or project load leaves it: byte 1 of the scope
// word and the four per-channel words cleared.
ParameterImage asLoaded(ParameterImage record) {
    // Byte 1 is bits 8..15, so a scope word of 0xA1B2C3D4 is loaded as 0xA1B200D4.
    record[word::kScope] &= ~0xFF00u;
    for (int c = 0; c < 4; ++c) record[word::channelExtra(c)] = 0;
    return record;
}

// A pattern record whose scope word carries sourceChannel in byte 2 (bits 16..23). A channel load
// uses that field to pick which of the record's channels to copy.
ParameterImage channelRecord(std::uint32_t seed, int sourceChannel) {
    ParameterImage record = patternImage(seed);
    record[word::kScope] = (record[word::kScope] & ~0xFF0000u) |
                           static_cast<std::uint32_t>(sourceChannel) << 16;
    return record;
}

// Three plain units, a linking table over them and a scripted shell. file() writes bytes under the
// temporary folder and returns the path; the helpers below reuse fixed names, so each call
// overwrites the last file.
class SettingsLoadTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir.file(name);
        test::writeBytes(path, bytes);
        return path;
    }
    std::string projectFile(const std::vector<ParameterImage>& records) {
        // The count field equals the number of records, as the encoder writes it for a project.
        return file("p.vrp", handBuilt(HandFile{records, static_cast<std::uint32_t>(records.size())}));
    }
    std::string singleFile(const ParameterImage& record) {
        // Unit and channel files share this layout: one record and a count of zero.
        return file("u.vru", handBuilt(HandFile{{record}, 0}));
    }

    test::TempDir dir;
    test::PlainUnits units{3};
    units::MessageQueue queue;
    units::Linking linking{units, queue};
    test::ScriptedShell shell;
};

// Record i goes to unit i. Current becomes the record as loaded and saved equals current; edited
// is cleared, and each loaded unit is made dirty and redrawn. Unit 2 has no record and stays
// exactly as it was.
TEST_F(SettingsLoadTest, ProjectRecordsBecomeCurrentAndSavedImages) {
    ParameterImage first = patternImage(11);
    first[word::kScope] = 0xA1B2C3D4;  // byte 1 is 0xC3
    const ParameterImage second = patternImage(12);
    const test::PlainUnit third = units.at(2);

    ASSERT_EQ(loadProjectFile(projectFile({first, second}), units, linking, shell), FileResult::Ok);

    EXPECT_EQ(units.at(0).current[word::kScope], 0xA1B200D4u);
    EXPECT_EQ(units.at(0).current, asLoaded(first));
    EXPECT_EQ(units.at(1).current, asLoaded(second));
    for (int u : {0, 1}) {
        EXPECT_EQ(units.at(u).saved, units.at(u).current) << u;
        EXPECT_FALSE(units.at(u).edited) << u;
        EXPECT_GE(units.at(u).dirtyEdits, 1) << u;
        EXPECT_GE(units.at(u).redraws, 1) << u;
    }
    EXPECT_EQ(units.at(2), third);  // no record for it
    EXPECT_TRUE(shell.shown.empty());
}

// A record beyond the last unit is skipped entirely. Its link bytes would set channels 8..11 and
// its +48 V bit would ask, and neither happens.
TEST_F(SettingsLoadTest, ProjectOfThreeIntoTwoUnitsIgnoresTheThird) {
    test::PlainUnits two(2);
    units::Linking twoLinking(two, queue);
    ParameterImage third = patternImage(33);
    third[word::kUnitLink] = 0x01010101;  // would link unit 2's channels if applied
    third.channelWord(0) |= kPhantom;      // would ask
    const std::string path = projectFile({patternImage(31), patternImage(32), third});

    ASSERT_EQ(loadProjectFile(path, two, twoLinking, shell), FileResult::Ok);
    EXPECT_EQ(two.at(0).current, asLoaded(patternImage(31)));
    EXPECT_EQ(two.at(1).current, asLoaded(patternImage(32)));
    for (int k = 8; k < 12; ++k) EXPECT_EQ(twoLinking.busOf(k), 0) << k;
    EXPECT_TRUE(shell.shown.empty());
}

// A unit load puts the whole record as loaded into current but only words 0..41 into saved,
// keeping saved words 42..63. It leaves the edited indicator on and touches no other unit.
TEST_F(SettingsLoadTest, UnitLoadTakesWords0To41AsSavedAndLeavesTheIndicator) {
    const ParameterImage record = patternImage(21);
    const ParameterImage savedBefore = units.at(1).saved;
    ASSERT_EQ(loadUnitFile(singleFile(record), 1, units, linking, shell), FileResult::Ok);

    const ParameterImage loaded = asLoaded(record);
    EXPECT_EQ(units.at(1).current, loaded);
    for (std::size_t w = 0; w < 64; ++w)
        EXPECT_EQ(units.at(1).saved[w], w < 42 ? loaded[w] : savedBefore[w]) << w;
    EXPECT_TRUE(units.at(1).edited);
    EXPECT_GE(units.at(1).dirtyEdits, 1);
    EXPECT_GE(units.at(1).redraws, 1);
    EXPECT_EQ(units.at(0).current, patternImage(100));
    EXPECT_EQ(units.at(2).current, patternImage(102));
}

enum class Load { Project, Unit, Channel };

// Which load runs, whether channel 1 had +48 V before it, and the scripted answer.
struct PhantomCase {
    Load load;
    bool before;   // channel 1's +48 V before the load
    Answer answer;
};

// The record turns +48 V on for channel 1 only; channel 0 has it on before
// the load and off in the record.
TEST_F(SettingsLoadTest, PhantomQuestionDecidesBit31Only) {
    // The record has +48 V on channel 1 only. Yes takes the record's bit 31 for every loaded
    // channel. No keeps each channel's bit from before the load, so channel 1 ends on only if it
    // was on, and channel 0 stays on. All other bits follow the record in every case.
    const PhantomCase cases[] = {
        {Load::Project, false, Answer::Yes}, {Load::Project, false, Answer::No},
        {Load::Project, true, Answer::Yes},  {Load::Project, true, Answer::No},
        {Load::Unit, false, Answer::Yes},    {Load::Unit, false, Answer::No},
        {Load::Unit, true, Answer::Yes},     {Load::Unit, true, Answer::No},
        {Load::Channel, false, Answer::Yes}, {Load::Channel, false, Answer::No},
        {Load::Channel, true, Answer::Yes},  {Load::Channel, true, Answer::No},
    };
    for (const PhantomCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "load " << int(c.load) << " before " << c.before
                                          << " answer " << (c.answer == Answer::Yes ? "Yes" : "No"));
        test::PlainUnits plain(1);
        units::Linking plainLinking(plain, queue);
        test::ScriptedShell asked;
        asked.answers.push_back(c.answer);
        ParameterImage& current = plain.at(0).current;
        // Channel 0 starts on while the record has it off. This tells Yes, where the record wins,
        // from No, where the earlier state wins, on a channel the record does not switch on.
        current.channelWord(0) |= kPhantom;
        if (c.before) current.channelWord(1) |= kPhantom;
        const ParameterImage before = current;

        ParameterImage record = channelRecord(40, 1);
        record.channelWord(1) |= kPhantom;
        const std::string path = c.load == Load::Project ? projectFile({record}) : singleFile(record);
        FileResult r = FileResult::CannotRead;
        switch (c.load) {
        case Load::Project: r = loadProjectFile(path, plain, plainLinking, asked); break;
        case Load::Unit: r = loadUnitFile(path, 0, plain, plainLinking, asked); break;
        case Load::Channel: r = loadChannelFile(path, 0, 1, plain, plainLinking, asked); break;
        }
        ASSERT_EQ(r, FileResult::Ok);

        ASSERT_EQ(asked.shown.size(), 1u);
        const units::MessageBox& box = asked.shown[0];
        EXPECT_EQ(box.caption, "Phantom Power");
        EXPECT_EQ(box.buttons, units::Buttons::YesNo);
        const std::string text =
            "One or more of the channels you are trying to load was saved with the 48V setting "
            "ON.\nWould you like to load the channels with the new 48V settings";
        // The channel load's question ends with " ?" and the others' do not. Only the project
        // load's question belongs to the main window.
        EXPECT_EQ(box.text, c.load == Load::Channel ? text + " ?" : text);
        EXPECT_EQ(box.owner, c.load == Load::Project ? units::Owner::MainWindow : units::Owner::None);

        const bool yes = c.answer == Answer::Yes;
        const ParameterImage& after = plain.at(0).current;
        EXPECT_EQ(after.channelWord(1) & kPhantom, yes ? kPhantom : (c.before ? kPhantom : 0));
        EXPECT_EQ(after.channelWord(1) & ~kPhantom, record.channelWord(1) & ~kPhantom);
        // A channel load copies one record channel into the one target channel, so channel 0 must
        // be unchanged as a whole word.
        if (c.load == Load::Channel) {
            EXPECT_EQ(after.channelWord(0), before.channelWord(0));
        } else {
            // No puts every channel's bit back as it was, Yes takes the record's.
            EXPECT_EQ(after.channelWord(0) & kPhantom, yes ? 0u : kPhantom);
            ParameterImage rest = after;
            for (int ch = 0; ch < 4; ++ch) rest.channelWord(ch) &= ~kPhantom;
            ParameterImage expected = asLoaded(record);
            for (int ch = 0; ch < 4; ++ch) expected.channelWord(ch) &= ~kPhantom;
            EXPECT_EQ(rest, expected);
            // The project load's saved image takes the record as loaded, with the record's bits,
            // before No puts the earlier bits back into current.
            if (c.load == Load::Project) {  // saved before the bits were put back
                EXPECT_EQ(plain.at(0).saved, asLoaded(record));
            }
        }
    }
}

// A project load asks once per unit whose record has +48 V on, in unit order, using one scripted
// answer each. Unit 0 takes Yes, unit 1 is not asked, and unit 2 takes No, so its channels, off
// before, stay off. A later unit load asks once more.
TEST_F(SettingsLoadTest, PhantomQuestionIsAskedOncePerUnitThatNeedsIt) {
    ParameterImage allOn = patternImage(51);
    for (int c = 0; c < 4; ++c) allOn.channelWord(c) |= kPhantom;
    shell.answers = {Answer::Yes, Answer::No};
    ASSERT_EQ(loadProjectFile(projectFile({allOn, patternImage(52), allOn}), units, linking, shell),
              FileResult::Ok);
    EXPECT_EQ(shell.shown.size(), 2u);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(units.at(0).current.channelWord(c) & kPhantom, kPhantom);  // Yes
        EXPECT_EQ(units.at(2).current.channelWord(c) & kPhantom, 0u);        // No: were off
    }

    shell.shown.clear();
    ASSERT_EQ(loadUnitFile(singleFile(allOn), 1, units, linking, shell), FileResult::Ok);
    EXPECT_EQ(shell.shown.size(), 1u);
}

// A record without bit 31 asks nothing, and its bits are taken, so unit 0 channel 2's +48 V goes
// off.
TEST_F(SettingsLoadTest, NoPhantomInTheRecordAsksNothingAndTakesItsBits) {
    units.at(0).current.channelWord(2) |= kPhantom;
    ASSERT_EQ(loadUnitFile(singleFile(patternImage(61)), 0, units, linking, shell), FileResult::Ok);
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_EQ(units.at(0).current.channelWord(2) & kPhantom, 0u);
}

// The link word holds one byte per channel, channel 0 in the low byte, for unit 1's channels 4..7.
// Byte 0x03 puts channel 5 on bus 3 (F3) and 0x12 puts channel 6 on bus 10 (R2). Channel 7's
// earlier link is cleared, and the word itself stays in the image.
TEST_F(SettingsLoadTest, LinkBytesAreAppliedThroughTheLinkingLogic) {
    for (Load load : {Load::Project, Load::Unit}) {
        SCOPED_TRACE(int(load));
        ASSERT_TRUE(linking.assignLink(4, 7));  // unit 1 channel 3, cleared by the load
        ParameterImage record = patternImage(71);
        record[word::kUnitLink] = 0x00120300;   // channel 0..3: 0x00 0x03 0x12 0x00
        const FileResult r =
            load == Load::Project
                ? loadProjectFile(projectFile({patternImage(70), record}), units, linking, shell)
                : loadUnitFile(singleFile(record), 1, units, linking, shell);
        ASSERT_EQ(r, FileResult::Ok);
        EXPECT_EQ(linking.busOf(4), 0);
        EXPECT_EQ(linking.busOf(5), 3);
        EXPECT_EQ(linking.busOf(6), 10);
        EXPECT_EQ(linking.busOf(7), 0);
        EXPECT_EQ(units::linkLabel(linking.busOf(5)), "F3");
        EXPECT_EQ(units::linkLabel(linking.busOf(6)), "R2");
        EXPECT_TRUE(linking.channel(6).linked);
        EXPECT_EQ(units.at(1).current[word::kUnitLink], 0x00120300u);
        // Bus 0 unlinks channels 5 and 6, so the second pass starts like the first.
        linking.assignLink(0, 5);
        linking.assignLink(0, 6);
    }
}

// When a loaded link byte joins a channel to a bus that already has a member, the channel takes
// that member's word. Only bit 31 and the digital-source bits 15..19 keep the record's values.
TEST_F(SettingsLoadTest, LoadedAbsoluteLinkTakesOverTheBusSettings) {
    ASSERT_TRUE(linking.assignLink(8, 2));  // unit 0 channel 2 is on F8
    const std::uint32_t busWord = units.at(0).current.channelWord(2);
    ParameterImage record = patternImage(81);
    record[word::kUnitLink] = 0x08;  // channel 0 joins F8
    ASSERT_EQ(loadUnitFile(singleFile(record), 1, units, linking, shell), FileResult::Ok);

    const std::uint32_t own = record.channelWord(0);
    const std::uint32_t keep = kPhantom | (0x1Fu << 15);  // phantom and digital source
    EXPECT_EQ(units.at(1).current.channelWord(0), (busWord & ~keep) | (own & keep));
    EXPECT_EQ(linking.busOf(4), 8);
}

TEST_F(SettingsLoadTest, ChannelTwoLoadsIntoChannelZero) {
    units.at(0).current[word::kUnitLink] = 0x04030201;
    const ParameterImage before = units.at(0).current;
    const test::PlainUnit untouched = units.at(1);
    const ParameterImage record = channelRecord(90, 2);
    const ParameterImage savedBefore = units.at(0).saved;

    ASSERT_EQ(loadChannelFile(singleFile(record), 0, 0, units, linking, shell), FileResult::Ok);

    ParameterImage expected = before;
    expected.channelWord(0) = record.channelWord(2);
    for (std::size_t i = 0; i < 3; ++i) expected[26 + i] = record[34 + i];  // name
    expected[29] = 0;                                                        // offset 116
    expected[9] = record[9];
    expected[43] = record[43];
    expected[0] = record[0];
    for (std::size_t i = 0; i < 4; ++i) expected[10 + i] = record[18 + i];  // model slot
    EXPECT_EQ(units.at(0).current, expected);
    EXPECT_EQ(units.at(0).current.channelName(0), record.channelName(2));
    EXPECT_EQ(units.at(0).saved, savedBefore);
    EXPECT_TRUE(units.at(0).edited);
    EXPECT_GE(units.at(0).dirtyEdits, 1);
    EXPECT_GE(units.at(0).redraws, 1);
    EXPECT_EQ(units.at(1), untouched);
    EXPECT_EQ(linking.busOf(0), 0);  // the record's link bytes are not applied
    EXPECT_TRUE(shell.shown.empty());
}

// After a channel load into a linked channel, each other member of its bus takes the new word
// except bit 31 and the digital-source bits. It also takes the model name words, and the bus
// assignments stay.
TEST_F(SettingsLoadTest, LinkedTargetChannelPassesItsNewSettingsOn) {
    ASSERT_TRUE(linking.assignLink(2, 7));      // unit 1 channel 3 on F2 first
    linking.onLinkAssigned(1, 2);               // unit 0 channel 1 joins it
    const std::uint32_t followerBefore = units.at(1).current.channelWord(3);
    const ParameterImage record = channelRecord(95, 0);

    ASSERT_EQ(loadChannelFile(singleFile(record), 0, 1, units, linking, shell), FileResult::Ok);

    const std::uint32_t keep = kPhantom | (0x1Fu << 15);
    EXPECT_EQ(units.at(1).current.channelWord(3),
              (record.channelWord(0) & ~keep) | (followerBefore & keep));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(units.at(1).current[word::modelName(3) + i], record[word::modelName(0) + i]);
    EXPECT_EQ(linking.busOf(1), 2);
    EXPECT_EQ(linking.busOf(7), 2);
}

// A damage to apply to a valid file (null means no file at all), whether to reseal, which loads
// must refuse it and with what result.
struct Refusal {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;  // null: no file at all
    bool reseal;
    std::vector<Load> refusedBy;
    FileResult expected;
};

// Every refusal comes before any change: units, link table and shell are compared untouched,
// although the record would ask about +48 V and set links. Length checks apply only to
// single-record files, and scope channel 4 only to the channel load. A missing file gives
// CannotRead.
TEST_F(SettingsLoadTest, RefusedFilesChangeNoUnitAndAskNothing) {
    ParameterImage record = channelRecord(99, 1);
    for (int c = 0; c < 4; ++c) record.channelWord(c) |= kPhantom;  // any load would ask
    record[word::kUnitLink] = 0x12030201;                          // and link
    const std::vector<Load> all = {Load::Project, Load::Unit, Load::Channel};
    const std::vector<Load> single = {Load::Unit, Load::Channel};
    const Refusal refusals[] = {
        {"checksum", [](auto& f) { f[600] ^= 0x40; }, false, all, FileResult::NotASettingsFile},
        {"version", [](auto& f) { test::putWord(f, 4, 2); }, true, all, FileResult::NotASettingsFile},
        {"marker", [](auto& f) { test::putWord(f, 252, 0); }, true, all, FileResult::NotASettingsFile},
        {"header only", [](auto& f) { f.resize(300); }, true, all, FileResult::NotASettingsFile},
        {"one byte short", [](auto& f) { f.pop_back(); }, true, single, FileResult::NotASettingsFile},
        {"a word long", [](auto& f) { f.resize(772); }, true, single, FileResult::NotASettingsFile},
        {"scope channel 4", [](auto& f) { f[514] = 4; }, true, {Load::Channel},
         FileResult::NotASettingsFile},
        {"missing", nullptr, false, all, FileResult::CannotRead},
    };
    for (const Refusal& bad : refusals) {
        for (Load load : bad.refusedBy) {
            SCOPED_TRACE(::testing::Message() << bad.name << ", load " << int(load));
            std::vector<std::uint8_t> bytes =
                handBuilt(HandFile{{record}, load == Load::Project ? 1u : 0u});
            // One path serves every case, so it is removed first; in the missing case nothing is
            // written back.
            const std::string path = dir.file("bad");
            std::filesystem::remove(path);
            if (bad.damage) {
                bad.damage(bytes);
                if (bad.reseal) test::sealByHand(bytes);
                test::writeBytes(path, bytes);
            }
            const std::vector<test::PlainUnit> before = units.list;
            const units::LinkTable table = linking.table();

            FileResult r = FileResult::Ok;
            switch (load) {
            case Load::Project: r = loadProjectFile(path, units, linking, shell); break;
            case Load::Unit: r = loadUnitFile(path, 1, units, linking, shell); break;
            case Load::Channel: r = loadChannelFile(path, 1, 2, units, linking, shell); break;
            }
            EXPECT_EQ(r, bad.expected);
            EXPECT_EQ(units.list, before);
            EXPECT_EQ(linking.table(), table);
            EXPECT_TRUE(shell.shown.empty());
        }
    }
}

// A project file need not end on a record boundary. Cutting 3 bytes leaves the second record
// partial, so only unit 0 loads and unit 1 is unchanged. The resealed checksum makes the length
// the only fault.
TEST_F(SettingsLoadTest, AProjectFileOfAnyLengthLoadsItsWholeRecords) {
    std::vector<std::uint8_t> bytes =
        handBuilt(HandFile{{patternImage(1), patternImage(2)}, 2});
    bytes.resize(bytes.size() - 3);  // the second record is no longer whole
    test::sealByHand(bytes);
    const test::PlainUnit second = units.at(1);
    ASSERT_EQ(loadProjectFile(file("short.vrp", bytes), units, linking, shell), FileResult::Ok);
    EXPECT_EQ(units.at(0).current, asLoaded(patternImage(1)));
    EXPECT_EQ(units.at(1), second);
}

// With three units, indexes 3 and -1 and channel 4 return NoSuchUnit, and no unit changes.
TEST_F(SettingsLoadTest, UnitsAndChannelsOutOfRangeAreRefused) {
    const std::string path = singleFile(channelRecord(5, 0));
    const std::vector<test::PlainUnit> before = units.list;
    EXPECT_EQ(loadUnitFile(path, 3, units, linking, shell), FileResult::NoSuchUnit);
    EXPECT_EQ(loadUnitFile(path, -1, units, linking, shell), FileResult::NoSuchUnit);
    EXPECT_EQ(loadChannelFile(path, 0, 4, units, linking, shell), FileResult::NoSuchUnit);
    EXPECT_EQ(loadChannelFile(path, 3, 0, units, linking, shell), FileResult::NoSuchUnit);
    EXPECT_EQ(units.list, before);
}

}  // namespace
}  // namespace quadrel::persist
