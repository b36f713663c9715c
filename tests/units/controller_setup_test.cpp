// Setting a controller up: claiming the unit, the reads made at setup, the
// firmware version notices, and the direct actions (rename, identify).
#include <gtest/gtest.h>

#include "tests/units/controller_fixture.h"
#include "protocol/packed_text.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using link::Opcode;
using units::UnitController;
using units::UnitStatus;

TEST_F(ControllerTest, SetupClaimsTheUnitAndReadsItsImageIntoEveryCopy) {
    unit.params[5] = 0x80000014;  // +48 V, mic gain 34 dB
    unit.params[50] = 0xDEADBEEF;
    unit.models = {{0x101, 0x3F, "VINTAGE 1", "A warm valve stage"},
                   {0x102, 0x09, "TWELVE CHARS", "Thirty-two characters of text.."}};
    auto c = create();

    EXPECT_EQ(record.status, UnitStatus::Available);
    EXPECT_EQ(record.nameText(), "QUADREL 7   ");  // from the identity
    EXPECT_TRUE(c->hasLink());
    EXPECT_EQ(c->current().words, unit.params);
    EXPECT_EQ(c->sent().words, unit.params);
    EXPECT_EQ(c->saved().words, unit.params);
    EXPECT_FALSE(c->dirty());
    EXPECT_FALSE(c->editedIndicator());
    ASSERT_EQ(c->catalogue().size(), 2u);
    EXPECT_EQ(c->catalogue()[1].name, "TWELVE CHARS");
    EXPECT_EQ(c->catalogue()[1].description, "Thirty-two characters of text..");
    EXPECT_EQ(c->catalogue()[1].availability, 0x09);
    EXPECT_EQ(c->catalogue()[0].id, 0x101u);
    ASSERT_TRUE(c->firmwareVersion().has_value());
    EXPECT_EQ(c->firmwareVersion()->number(), 0x010100u);
    // Identify and Reserve come before any read.
    ASSERT_GE(unit.opcodes.size(), 2u);
    EXPECT_EQ(unit.opcodes[0], link::byte(Opcode::Identify));
    EXPECT_EQ(unit.opcodes[1], link::byte(Opcode::Reserve));
    EXPECT_TRUE(shell.shown.empty());
}

TEST_F(ControllerTest, CatalogueKeepsAtMost191Entries) {
    for (std::uint32_t i = 0; i < 200; ++i) unit.models.push_back({i + 1, 1, "M" + std::to_string(i), ""});
    auto c = create();
    ASSERT_EQ(c->catalogue().size(), units::kMaxCatalogueEntries);
    EXPECT_EQ(c->catalogue().back().name, "M190");
}

// A catalogue read that fails at set-up - its answer lost, or refused (a
// request spoilt on the way is refused too) - is made again by a poll, at
// most once a second, until it is answered.
TEST_F(ControllerTest, AFailedCatalogueReadIsMadeAgainByAPollAtMostOnceASecond) {
    unit.models = {{0x101, 0x3F, "VINTAGE 1", "A warm valve stage"}};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "reply lost");
        unit.forget();
        if (refused)
            unit.refuse[link::byte(Opcode::ReadModelList)] = link::reply_status::kRefused;
        else
            unit.loseReplies[link::byte(Opcode::ReadModelList)] = 1000;  // beyond the link's retries
        auto c = create();
        EXPECT_TRUE(c->catalogue().empty());
        unit.refuse.clear();
        unit.loseReplies.clear();
        const int atSetUp = unit.count(Opcode::ReadModelList);
        ASSERT_TRUE(units::ok(c->pollUnit()));
        EXPECT_EQ(unit.count(Opcode::ReadModelList), atSetUp) << "not within the second";
        clock.advance(1'000'000);
        ASSERT_TRUE(units::ok(c->pollUnit()));
        const int afterRetry = unit.count(Opcode::ReadModelList);
        EXPECT_GT(afterRetry, atSetUp);
        EXPECT_EQ(c->catalogue().size(), 1u);
        clock.advance(1'000'000);
        ASSERT_TRUE(units::ok(c->pollUnit()));
        EXPECT_EQ(unit.count(Opcode::ReadModelList), afterRetry) << "read once it was answered";
    }
}

TEST_F(ControllerTest, UnitThatDoesNotAnswerIdentifyGets97AndKeepsItsLinkAndTheDefaultImage) {
    unit.mute = true;
    auto c = create();
    EXPECT_EQ(record.status, UnitStatus::NoIdentify);
    EXPECT_EQ(c->status(), UnitStatus::NoIdentify);
    EXPECT_TRUE(c->hasLink());  // the poll driver keeps trying on it
    EXPECT_EQ(c->current(), units::ParameterImage::defaultImage());
    EXPECT_EQ(unit.count(Opcode::Reserve), 0);
    EXPECT_EQ(unit.count(Opcode::ReadVersion), 0);  // only for status 100
    // Once it answers, a poll reads its catalogue, as after a failed read
    // (the plug-ins were offered no models of a unit whose Identify reply
    // was lost).
    unit.mute = false;
    unit.models = {{0x101, 0x3F, "VINTAGE 1", "A warm valve stage"}};
    clock.advance(1'000'000);
    ASSERT_TRUE(units::ok(c->pollUnit()));
    EXPECT_EQ(c->catalogue().size(), 1u);
}

TEST_F(ControllerTest, PlaceholderUnitIsNeitherConnectedNorRead) {
    record.status = UnitStatus::Placeholder;
    auto c = create();
    EXPECT_FALSE(c->hasLink());
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_EQ(c->current(), units::ParameterImage::defaultImage());
    EXPECT_EQ(c->fullRead(), units::kFullReadNoLink);
}

TEST_F(ControllerTest, ShortFullReadLeavesTheDefaultImage) {
    unit.params[5] = 0x1234;
    unit.fullReadWords = 63;
    auto c = create();
    EXPECT_EQ(c->current(), units::ParameterImage::defaultImage());
    EXPECT_EQ(c->fullRead(), units::kFullReadShort);
    EXPECT_EQ(units::code(units::kFullReadShort), 1'000'010u);
    EXPECT_EQ(units::code(units::kFullReadNoLink), 1'000'011u);
}

TEST_F(ControllerTest, ReserveRefusedKeepsStatusForThePollToReport) {
    unit.refuse[link::byte(Opcode::Reserve)] = link::reply_status::kReserved;
    unit.refuse[link::byte(Opcode::StatusPoll)] = link::reply_status::kReserved;
    auto c = create();
    EXPECT_EQ(record.status, UnitStatus::Available);
    EXPECT_EQ(record.nameText(), "OLD NAME");  // the name is taken only once reserved
    EXPECT_EQ(c->pollUnit(), link::Status::TargetReserved);
}

// ---- firmware version ----------------------------------------------------------

struct VersionCase {
    link::FirmwareVersion version;
    const char* caption;  // nullptr: nothing shown
    units::Buttons buttons;
};

class FirmwareVersionCheck : public ControllerTest,
                             public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FirmwareVersionCheck, ShowsTheNoticeTheVersionCallsFor) {
    unit.version = GetParam().version;
    auto c = create();
    if (!GetParam().caption) {
        EXPECT_TRUE(shell.shown.empty());
        return;
    }
    ASSERT_EQ(shell.shown.size(), 1u);
    const units::MessageBox& box = shell.shown[0];
    EXPECT_EQ(box.caption, GetParam().caption);
    EXPECT_EQ(box.buttons, GetParam().buttons);
    EXPECT_EQ(box.icon, units::Icon::Warning);
    EXPECT_TRUE(box.taskModal);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareVersionCheck,
    ::testing::Values(VersionCase{{1, 1, 0}, nullptr, units::Buttons::Ok},
                      VersionCase{{1, 2, 0}, "Old Software Version", units::Buttons::Ok},
                      VersionCase{{1, 1, 1}, "Old Software Version", units::Buttons::Ok},
                      VersionCase{{2, 0, 0}, "Old Software Version", units::Buttons::Ok},
                      VersionCase{{1, 0, 9}, "Older Hardware Version", units::Buttons::YesNo},
                      VersionCase{{1, 0, 255}, "Older Hardware Version", units::Buttons::YesNo}));

TEST_F(ControllerTest, NewerFirmwareIsToldOncePerSetOfControllers) {
    unit.version = {1, 2, 0};
    { auto a = create(); }
    { auto b = create(); }
    EXPECT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text,
              "You need to update Orvalink because your hardware is running a newer version of "
              "firmware.\nPlease visit https://www.quarnel.example/orvalink for the latest version.");
    notices.controllersCreated();
    { auto c = create(); }
    EXPECT_EQ(shell.shown.size(), 2u);
}

TEST_F(ControllerTest, OlderFirmwareIsAskedOncePerRunAndYesStartsTheUpdate) {
    unit.version = {1, 0, 9};
    shell.answers.push_back(units::Answer::Yes);
    { auto a = create(); }
    notices.controllersCreated();
    { auto b = create(); }
    ASSERT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(shell.shown[0].text,
              "You need to update the hardware unit(s) firmware before running this version of "
              "Orvalink.\nWould you like to update the firmware now ?");
    EXPECT_EQ(firmwareUpdates, 1);
}

TEST_F(ControllerTest, OlderFirmwareAnsweredNoStartsNothing) {
    unit.version = {1, 0, 0};
    shell.answers.push_back(units::Answer::No);
    auto c = create();
    EXPECT_EQ(shell.shown.size(), 1u);
    EXPECT_EQ(firmwareUpdates, 0);
}

// ---- rename and identify ------------------------------------------------------------

TEST_F(ControllerTest, RenameWritesTheNameAndRestartsTheConnection) {
    auto c = create();
    unit.forget();
    unit.identifyName = "STUDIO LEFT ";
    const std::uint64_t before = clock.nowMicros();
    EXPECT_EQ(c->changeUnitName("STUDIO LEFT and more"), link::Status::Ok);

    ASSERT_EQ(unit.unitInfoWrites.size(), 1u);
    std::array<std::uint32_t, 3> expected{};
    link::packText("STUDIO LEFT ", ' ', expected);
    EXPECT_EQ(unit.unitInfoWrites[0], expected);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0], (std::pair<std::uint32_t, std::string>{unit.identifier, "STUDIO LEFT "}));
    EXPECT_TRUE(c->editedIndicator());
    EXPECT_EQ(shell.waitWindows.size(), 1u);
    EXPECT_EQ(shell.waitWindowsHidden, 1);
    EXPECT_GE(clock.nowMicros() - before, units::kRenameRestartWait);
    const std::vector<std::uint8_t> order = {
        link::byte(Opcode::WriteUnitInfo), link::byte(Opcode::Release),
        link::byte(Opcode::Identify), link::byte(Opcode::Reserve),
        link::byte(Opcode::ReadParameters)};
    EXPECT_EQ(unit.opcodes, order);
    EXPECT_EQ(record.nameText(), "STUDIO LEFT ");
    EXPECT_TRUE(c->hasLink());
}

// The window stays live while the unit restarts after a rename (made here
// or on the unit): an edit made meanwhile is kept through the claim's read
// of the unit, merged by setting with a change made on the unit's panel.
// The claim's read used to replace it with the unit's words.
TEST_F(ControllerTest, AnEditMadeWhileTheUnitRestartsAfterARenameIsKept) {
    for (const bool onTheUnit : {false, true}) {
        SCOPED_TRACE(onTheUnit ? "renamed on the unit" : "renamed here");
        unit.params[5] = 0x80500;
        auto c = create();
        bool edited = false;
        unit.onRequest = [&](char letter) {
            if (letter != 'I' || edited) return;
            edited = true;
            (void)c->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
            unit.setFromPanel(5, unit.params[5] | (1u << units::bit::kHiZ));
        };
        if (onTheUnit) {
            unit.infoName = "STUDIO C";
            unit.identifyName = "STUDIO C    ";
            unit.infoChanged = true;
            clock.advance(100'000);
            ASSERT_EQ(c->pollUnit(), link::Status::Ok);
        } else {
            unit.identifyName = "STUDIO B    ";
            ASSERT_EQ(c->changeUnitName("STUDIO B"), link::Status::Ok);
        }
        unit.onRequest = nullptr;
        ASSERT_TRUE(edited);
        c->syncRound();
        EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u) << "the edit made during the restart";
        EXPECT_NE(unit.params[5] & (1u << units::bit::kHiZ), 0u) << "the panel's Hi-Z";
        EXPECT_EQ(c->current()[5], unit.params[5]);
        c.reset();
        unit.forget();
    }
}

TEST_F(ControllerTest, RenameToTheSameNameSendsNothing) {
    auto c = create();  // the record now holds "QUADREL 7   "
    unit.forget();
    EXPECT_EQ(c->changeUnitName("QUADREL 7"), link::Status::Ok);
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_TRUE(renames.empty());
    EXPECT_TRUE(shell.waitWindows.empty());
}

TEST_F(ControllerTest, RenameTheUnitRefusesChangesNothingElse) {
    auto c = create();
    unit.refuse[link::byte(Opcode::WriteUnitInfo)] = link::reply_status::kDspTimeout;
    unit.forget();
    EXPECT_EQ(c->changeUnitName("ELSEWHERE"), link::Status::TargetDspTimeout);
    EXPECT_TRUE(renames.empty());
    EXPECT_FALSE(c->editedIndicator());
    EXPECT_EQ(unit.count(Opcode::Release), 0);
    EXPECT_EQ(record.nameText(), "QUADREL 7   ");
}

// A reconnection nobody waits for: an edit made after it was asked (on the
// UI thread, while the worker claims the unit) is newer than the unit's
// words its read brings, and is kept and sent; the other settings are the
// unit's, also those of the edited word (a Hi-Z switched on at the front
// panel meanwhile was written off again with our whole word).
TEST_F(ControllerTest, AnEditMadeWhileTheUnitIsReclaimedIsKeptAndSent) {
    auto c = create();
    c->disconnect();
    unit.params[7] = 0x80577;  // changed on the unit meanwhile
    unit.params[5] |= 1u << units::bit::kHiZ;
    unit.onRequest = [&](char letter) {
        if (letter != 'I') return;
        unit.onRequest = nullptr;
        (void)c->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    };
    (void)c->connectLater();
    c->applyReports();
    EXPECT_EQ(c->current()[7], 0x80577u);
    EXPECT_EQ(units::channel_word::micCode(c->current()[5]), 26u);
    EXPECT_TRUE(c->dirty());
    c->syncRound();
    EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u);
    EXPECT_NE(unit.params[5] & (1u << units::bit::kHiZ), 0u);
    EXPECT_EQ(unit.params[7], 0x80577u);
}

// A settings file loaded while the unit is claimed again sets its words
// whole: every setting of them is the file's, also one the unit changed
// meanwhile (merged by setting, the unit's Hi-Z stayed where the file has
// it off).
TEST_F(ControllerTest, AFileLoadedWhileTheUnitIsReclaimedWinsInEverySettingOfItsWords) {
    auto c = create();
    c->disconnect();
    unit.params[5] |= 1u << units::bit::kHiZ;
    const std::uint32_t file = c->current()[5] ^ 0x7;
    bool loaded = false;
    unit.onRequest = [&](char letter) {
        if (letter != 'I' || loaded) return;
        loaded = true;
        (void)c->edit(
            [&](units::ParameterImage& im) {
                im.words[5] = file;
                return true;
            },
            std::uint64_t{1} << 5);
    };
    (void)c->connectLater();
    c->applyReports();
    EXPECT_EQ(c->current()[5], file);
    c->syncRound();
    EXPECT_EQ(unit.params[5], file);
}

// A file's word that the unit already held had nothing to write and has
// arrived all the same: a later claim merges an edit of that word with the
// unit's panel change like any other. Its mark outlived the push and the
// claim's read kept our whole word (a panel's input lost to a pipe edit).
TEST_F(ControllerTest, AFileWordTheUnitAlreadyHeldIsNotTheFilesAtALaterClaim) {
    auto c = create();
    (void)c->edit(
        [](units::ParameterImage& im) {
            im.words[6] ^= 0x7;  // word 5 left as the unit holds it
            return true;
        },
        (std::uint64_t{1} << 5) | (std::uint64_t{1} << 6));
    c->syncRound();
    ASSERT_FALSE(c->dirty());
    c->disconnect();
    unit.params[5] |= 1u << units::bit::kHiZ;  // the front panel meanwhile
    unit.onRequest = [&](char letter) {
        if (letter != 'I') return;
        unit.onRequest = nullptr;
        (void)c->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    };
    (void)c->connectLater();
    c->applyReports();
    c->syncRound();
    EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u);
    EXPECT_NE(unit.params[5] & (1u << units::bit::kHiZ), 0u) << "the panel's Hi-Z";
}

// The claim's own read lost (a lossy unit): the poll's later read of the
// unit's words still keeps the edits made since the claim was asked; it
// used to bring back the unit's old words over them.
TEST_F(ControllerTest, AnEditMadeWhileTheUnitIsReclaimedSurvivesALostClaimRead) {
    auto c = create();
    c->disconnect();
    unit.loseReplies[link::byte(link::Opcode::ReadParameters)] = 1;
    unit.onRequest = [&](char letter) {
        if (letter != 'I') return;
        unit.onRequest = nullptr;
        (void)c->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    };
    (void)c->connectLater();
    c->applyReports();
    EXPECT_FALSE(c->wordsRead());
    clock.advance(1'100'000);
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_TRUE(c->wordsRead());
    EXPECT_EQ(units::channel_word::micCode(c->current()[5]), 26u);
    c->syncRound();
    EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u);
}

TEST_F(ControllerTest, IdentifyChannelFlashesItsPatternFourTimes) {
    auto c = create();
    const std::uint64_t before = clock.nowMicros();
    c->identifyChannel(3);
    ASSERT_EQ(unit.indicatorPayloads.size(), 9u);
    std::vector<std::uint8_t> lit = {4, 255, 0};
    for (std::uint32_t w : link::identifyPattern(3)) putLe32(lit, w);
    std::vector<std::uint8_t> dark = {4, 255, 0};
    for (int i = 0; i < 4; ++i) putLe32(dark, 0);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(unit.indicatorPayloads[i], i % 2 == 0 ? lit : dark) << i;
    EXPECT_EQ(unit.indicatorPayloads[8], (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_GE(clock.nowMicros() - before, 1'600'000u);
}

}  // namespace
}  // namespace quadrel::test
