// The poll: meters, clip and indicator LEDs, changes made on the unit, and a
// rename made on the unit.
#include <gtest/gtest.h>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using link::Opcode;
using units::ClipState;
using units::ParameterImage;

constexpr std::int64_t kMeterEvent = 12, kClipEvent = 14, kSaverEvent = 15;

class PollTest : public ControllerTest {
protected:
    void SetUp() override {
        c = create();
        start = clock.nowMicros();
        takeMessages();
        views = RecordingViews{};
    }
    // A poll that starts `at` µs after setup.
    void pollAt(std::uint64_t at) {
        clock.set(start + at);
        ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    }
    std::unique_ptr<units::UnitController> c;
    std::uint64_t start = 0;
};

TEST_F(PollTest, FallingMeterDecaysFourStepsPer100Milliseconds) {
    unit.level = {127, 10, 0, 0};
    pollAt(0);
    EXPECT_EQ(views.meter[0], 127.0);
    unit.level = {0, 60, 0, 0};
    const double expected[] = {123, 119, 115, 111};
    for (int i = 0; i < 4; ++i) {
        pollAt(100'000u * static_cast<std::uint64_t>(i + 1));
        EXPECT_DOUBLE_EQ(views.meter[0], expected[i]) << "poll " << i;
        EXPECT_DOUBLE_EQ(views.meter[1], 60.0) << "a rising meter jumps";
    }
    // Every poll reports every channel's meter.
    const std::vector<std::int64_t> meters = events(kMeterEvent);
    ASSERT_EQ(meters.size(), 20u);
    EXPECT_EQ(std::vector<std::int64_t>(meters.begin(), meters.begin() + 4),
              (std::vector<std::int64_t>{4, 5, 6, 7}));  // unit index 1
}

TEST_F(PollTest, MeterDecayMayUndershootTheNewLevelButNotZero) {
    unit.level = {100, 0, 0, 0};
    pollAt(0);
    unit.level = {99, 0, 0, 0};
    pollAt(1'000'000);  // 1000 ms: 40 steps down, below 99
    EXPECT_DOUBLE_EQ(views.meter[0], 60.0);
    unit.level = {0, 0, 0, 0};
    pollAt(5'000'000);
    EXPECT_DOUBLE_EQ(views.meter[0], 0.0);
}

TEST_F(PollTest, ClipIsRedForASecondAfterTheLastReportThenAmberUntilClicked) {
    unit.clip = {0, 0, 1, 0};
    pollAt(0);
    EXPECT_EQ(views.clip[2], ClipState::Red);
    pollAt(500'000);  // still reported: the second starts again
    unit.clip = {};
    pollAt(1'400'000);
    EXPECT_EQ(c->indicators(2).clip, ClipState::Red);
    EXPECT_EQ(events(kClipEvent), std::vector<std::int64_t>{6});  // once, when it lit
    pollAt(1'501'000);
    EXPECT_EQ(views.clip[2], ClipState::Held);
    pollAt(5'000'000);
    EXPECT_EQ(views.clip[2], ClipState::Held);
    // Once more when it turned amber: a plug-in's LED follows the strip's.
    EXPECT_EQ(events(kClipEvent), std::vector<std::int64_t>{6});

    c->acknowledgeClip(2);
    EXPECT_EQ(views.clip[2], ClipState::Off);
    unit.clip = {0, 0, 1, 0};
    pollAt(5'100'000);
    EXPECT_EQ(views.clip[2], ClipState::Red);
    EXPECT_EQ(events(kClipEvent), std::vector<std::int64_t>{6});
}

struct SaverCase {
    const char* what;
    bool switchOn;         // channel word bit 27
    std::uint8_t byte;     // channel's byte of word 42
    bool flagged;          // the poll's session-saver flag on the second poll
    bool lit;              // after the second poll
    std::size_t events;    // indicator events of the second poll
};

class SessionSaverIndicator : public ControllerTest,
                              public ::testing::WithParamInterface<SaverCase> {};

TEST_P(SessionSaverIndicator, FollowsThePollFlagTheSwitchAndTheIndicatorWord) {
    const SaverCase& k = GetParam();
    if (k.switchOn) unit.params[5] |= 1u << 27;
    unit.params[42] = k.byte;
    auto c = create();
    unit.sessionSaver = {1, 0, 0, 0};
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_TRUE(views.saver[0]);
    takeMessages();
    unit.sessionSaver = {static_cast<std::uint8_t>(k.flagged), 0, 0, 0};
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(views.saver[0], k.lit) << k.what;
    EXPECT_EQ(c->indicators(0).sessionSaverLit, k.lit);
    EXPECT_EQ(events(kSaverEvent).size(), k.events) << k.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionSaverIndicator,
    ::testing::Values(SaverCase{"switch on, byte set", true, 1, false, true, 0},
                      SaverCase{"byte cleared", true, 0, false, false, 1},
                      SaverCase{"byte cleared but flagged again", true, 0, true, true, 2},
                      SaverCase{"switch off", false, 1, false, false, 1},
                      SaverCase{"switch off but flagged", false, 1, true, true, 0}));

TEST_F(ControllerTest, ClockLedIsSteadyWhenLockedBlinksWhenNotAndDarkOnInternalClock) {
    unit.params[9] = 0x0A;  // external, AES
    auto c = create();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    unit.clockNotLocked = true;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(views.clockLed, (std::vector<bool>{true, true, false, true, false, true}));
    (void)c->edit([](ParameterImage& image) { return units::setClock(image, false); });
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_FALSE(views.clockLed.back());
}

TEST_F(ControllerTest, ModelLabelShowsFlatOnLineInput) {
    unit.params[6] |= 1u << 13;  // channel 1: Line
    link::packText("VINTAGE", ' ', std::span(unit.params).subspan(10, 3));
    unit.params[13] = 0x101;
    link::packText("VINTAGE", ' ', std::span(unit.params).subspan(14, 3));
    unit.params[17] = 0x101;
    auto c = create();
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(views.modelLabel[0], "VINTAGE     ");
    EXPECT_EQ(views.modelLabel[1], "FLAT");
    EXPECT_EQ(views.modelLabel[2], "FLAT");
}

TEST_F(PollTest, ChangesMadeOnTheUnitWinOverUnsentEditsAndReachTheViewsAndLinks) {
    buses[4] = 3;    // channel 0: absolute bus 3
    buses[5] = 10;   // channel 1: relative bus 2
    (void)c->edit([](ParameterImage& image) { return units::setGain(image, 0, 60, units::GainSource::Knob); });
    (void)c->edit([](ParameterImage& image) { return units::setChannelName(image, 3, "LOCAL"); });
    unit.setFromPanel(5, 0x80000020);
    unit.setFromPanel(6, 0x30);
    link::packText("VOX", '\0', std::span(unit.params).subspan(38, 3));
    unit.setFromPanel(38, unit.params[38]);
    views = RecordingViews{};
    pollAt(0);

    EXPECT_EQ(c->current().words, unit.params);
    EXPECT_EQ(c->sent().words, unit.params);
    EXPECT_EQ(c->changeMask(), (1u << 3) | (1u << 4) | (1u << 15));
    EXPECT_EQ(views.stripRedraws, (std::vector<int>{0, 1}));
    ASSERT_EQ(views.channelLabels.size(), 1u);
    EXPECT_EQ(views.channelLabels[0], (std::pair<int, std::string>{3, "VOX"}));
    EXPECT_EQ(views.panelRedraws, 1);
    std::vector<units::Message> links;
    for (const auto& m : takeMessages())
        if (m.id == 40005 || m.id == 40007) links.push_back(m);
    EXPECT_EQ(links, (std::vector<units::Message>{{40005, 4, 3}, {40007, 5, 10}}));

    // Nothing is left to send: the push finds the images equal.
    unit.forget();
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty());
    EXPECT_FALSE(c->dirty());

    // The views are current now: a poll without changes redraws nothing.
    views = RecordingViews{};
    pollAt(100'000);
    EXPECT_TRUE(views.stripRedraws.empty());
    EXPECT_EQ(views.panelRedraws, 0);
}

TEST_F(PollTest, RenameOnTheUnitRelabelsRenamesAndReconnectsAfterTheWait) {
    unit.infoName = "STUDIO B";
    unit.identifyName = "STUDIO B    ";
    unit.infoChanged = true;
    unit.forget();
    pollAt(0);

    EXPECT_EQ(record.nameText(), "STUDIO B    ");
    ASSERT_FALSE(views.unitLabels.empty());
    EXPECT_EQ(views.unitLabels[0], "STUDIO B");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, "STUDIO B");
    EXPECT_EQ(shell.waitWindows.size(), 1u);
    EXPECT_EQ(shell.waitWindowsHidden, 1);
    EXPECT_GE(clock.nowMicros() - start, units::kRenameRestartWait);
    const std::vector<std::uint8_t> order = {
        link::byte(Opcode::StatusPoll), link::byte(Opcode::ReadUnitInfo),
        link::byte(Opcode::Release),    link::byte(Opcode::Identify),
        link::byte(Opcode::Reserve),    link::byte(Opcode::ReadParameters)};
    EXPECT_EQ(unit.opcodes, order);

    // The same name again (padding aside) changes nothing.
    unit.infoChanged = true;
    unit.forget();
    pollAt(10'000'000);
    EXPECT_EQ(unit.count(Opcode::Release), 0);
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(PollTest, FailedChangedWordsReadIsReturned) {
    unit.setFromPanel(5, 0x1);
    unit.refuse[link::byte(Opcode::ReadParameters)] = link::reply_status::kDspTimeout;
    clock.set(start);
    EXPECT_EQ(c->pollUnit(), link::Status::TargetDspTimeout);
    EXPECT_NE(c->current()[5], 0x1u);
}

// Edits of words the unit did not change are not lost to its changes: they
// are still sent. (The whole sent image used to be copied over the current
// one, dropping every edit not yet pushed.)
TEST_F(PollTest, ChangesOnTheUnitReplaceOnlyTheWordsTheyTouch) {
    // Word 7 has a mask bit of its own; word 37 shares channel 2's name bit
    // (words 34-37) with the name the unit changes.
    (void)c->edit([](ParameterImage& image) { return units::setGain(image, 2, 40, units::GainSource::Knob); });
    (void)c->edit([](ParameterImage& image) {
        image[37] = 0x37;
        return true;
    });
    const std::uint32_t edited = c->current()[7];
    unit.setFromPanel(5, 0x80521);
    unit.setFromPanel(34, 0x41424344);
    pollAt(0);
    EXPECT_EQ(c->current()[5], 0x80521u);
    EXPECT_EQ(c->current()[34], 0x41424344u);
    EXPECT_EQ(c->current()[7], edited);
    EXPECT_EQ(c->current()[37], 0x37u);
    unit.forget();
    c->syncRound();
    // Our two words, each written alone: the words between them are the unit's.
    ASSERT_EQ(unit.writes.size(), 2u);
    EXPECT_EQ(unit.writes[0].start, 7u);
    EXPECT_EQ(unit.writes[0].words.size(), 1u);
    EXPECT_EQ(unit.writes[1].start, 37u);
    EXPECT_EQ(unit.params[5], 0x80521u);
    EXPECT_EQ(unit.params[34], 0x41424344u);
    EXPECT_EQ(unit.params[7], edited);
    EXPECT_EQ(unit.params[37], 0x37u);
}

// The unit clears its change mask when it answers the changed-words read,
// even if the answer never arrives. The next poll reads the whole image, so
// the change still reaches the application (and a settings file saved then).
TEST_F(PollTest, AChangedWordsReadWhoseReplyIsLostIsMadeUpByReadingTheWholeImage) {
    auto setWord = [&](std::size_t w, std::uint32_t v) {
        (void)c->edit([=](ParameterImage& image) {
            image[w] = v;
            return true;
        });
    };
    // Edits still waiting when the unit reports its changes: one of another
    // word, one of a word the unit changes too (the unit's change wins).
    (void)c->edit([](ParameterImage& image) { return units::setChannelName(image, 3, "LOCAL"); });
    setWord(7, 0x80507);
    unit.setFromPanel(6, 0x80533);
    unit.setFromPanel(7, 0x80577);
    unit.setFromPanel(8, 0x88511);
    // The changed-words read and then the first whole-image read are lost.
    unit.loseReplies[link::byte(Opcode::ReadParameters)] = 2;
    clock.set(start);
    EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
    EXPECT_EQ(unit.changeMask, 0u);
    EXPECT_NE(c->current()[6], 0x80533u);
    clock.set(start + 1'000'000);
    EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
    EXPECT_NE(c->current()[6], 0x80533u);
    // An edit made after the unit reported its changes is the newer one: it
    // is not given up to them, not even when a later changed-words read is
    // lost as well.
    setWord(8, 0x88588);
    unit.setFromPanel(5, 0x80555);
    unit.loseReplies[link::byte(Opcode::ReadParameters)] = 1;
    clock.set(start + 1'500'000);
    EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);

    views = RecordingViews{};
    pollAt(2'000'000);
    EXPECT_EQ(c->current()[6], 0x80533u);
    EXPECT_EQ(c->current()[7], 0x80577u);
    EXPECT_EQ(c->current()[8], 0x88588u);
    EXPECT_EQ(c->current()[5], 0x80555u);
    EXPECT_EQ(views.stripRedraws, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(c->current().channelName(3), "LOCAL") << "an edit of another word still waits";
    unit.forget();
    pollAt(2'100'000);
    EXPECT_EQ(unit.opcodes, std::vector<std::uint8_t>{link::byte(Opcode::StatusPoll)});
    c->syncRound();
    EXPECT_EQ(unit.params[6], 0x80533u);
    EXPECT_EQ(unit.params[7], 0x80577u);
    EXPECT_EQ(unit.params[8], 0x88588u);
    EXPECT_EQ(c->current().words, unit.params);
}

// When the changed-words request itself is lost the unit reports the same
// changes again; an edit made in between is newer than they are and stays.
TEST_F(PollTest, AnEditMadeAfterAFailedChangedWordsReadOutlivesTheChangesItMissed) {
    unit.setFromPanel(6, 0x80533);
    unit.setFromPanel(7, 0x80577);
    unit.loseRequests[link::byte(Opcode::ReadParameters)] = 1;
    clock.set(start);
    EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
    EXPECT_NE(unit.changeMask, 0u);
    (void)c->edit([](ParameterImage& image) {
        image[6] = 0x80566;
        return true;
    });
    pollAt(2'000'000);
    EXPECT_EQ(c->current()[6], 0x80566u);
    EXPECT_EQ(c->current()[7], 0x80577u);
    c->syncRound();
    EXPECT_EQ(unit.params[6], 0x80566u);
    EXPECT_EQ(c->current().words, unit.params);
}

// A settings file loaded while a change made on the unit is still unknown
// here (its changed-words read lost, the request or the reply): the file
// came last, so every setting of the words it sets is the file's, even one
// the file holds as the program knew it before the unit's change.
TEST_F(PollTest, AFileLoadedWhileAChangeOnTheUnitIsUnreadWinsInEverySetting) {
    for (const bool replyLost : {false, true}) {
        SCOPED_TRACE(replyLost ? "reply lost" : "request lost");
        const std::uint32_t known = c->current()[6];
        const std::uint32_t file = known;  // the file holds what we knew
        unit.setFromPanel(6, known ^ 0x80000000u);  // +48 V switched at the panel
        const std::uint32_t panelWord7 = c->current()[7] ^ 0x7;
        unit.setFromPanel(7, panelWord7);  // a word the file leaves alone
        (replyLost ? unit.loseReplies : unit.loseRequests)[link::byte(Opcode::ReadParameters)] = 1;
        clock.set(start);
        EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
        (void)c->edit(
            [&](ParameterImage& image) {
                image[6] = file;
                return true;
            },
            std::uint64_t{1} << 6);
        pollAt(2'000'000);
        c->syncRound();
        EXPECT_EQ(unit.params[6], file) << "the panel's +48 V gave way to the file loaded after it";
        EXPECT_EQ(unit.params[7], panelWord7) << "the unit's change of a word the file did not set stays";
        EXPECT_EQ(c->current().words, unit.params);
        start += 10'000'000;
    }
}

// A change made on the unit's panel right after a settings file was loaded
// that wrote nothing of that word (the file holds what we knew), found by
// the next poll or a later one, is the unit's own and stays.
TEST_F(PollTest, AChangeOnTheUnitMadeAfterAFileLoadStays) {
    for (const bool pollBetween : {false, true}) {
        SCOPED_TRACE(pollBetween ? "a poll between" : "the next poll finds it");
        const std::uint32_t known = c->current()[6];
        (void)c->edit(
            [&](ParameterImage& image) {
                image[6] = known;
                return true;
            },
            std::uint64_t{1} << 6);
        c->syncRound();
        if (pollBetween) pollAt(100'000);
        unit.setFromPanel(6, known ^ 0x80000000u);
        pollAt(200'000);
        c->syncRound();
        EXPECT_EQ(unit.params[6], known ^ 0x80000000u);
        EXPECT_EQ(c->current()[6], known ^ 0x80000000u);
        start += 10'000'000;
    }
}

// The unit clears its information-changed flag when it answers; a lost
// answer used to lose the rename for good.
TEST_F(PollTest, ARenameWhoseInformationReadIsLostIsReadAgain) {
    unit.infoName = "STUDIO B";
    unit.identifyName = "STUDIO B    ";
    unit.infoChanged = true;
    unit.loseReplies[link::byte(Opcode::ReadUnitInfo)] = 1;
    clock.set(start);
    (void)c->pollUnit();
    EXPECT_FALSE(unit.infoChanged);
    EXPECT_TRUE(renames.empty());
    pollAt(1'000'000);
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].second, "STUDIO B");
    EXPECT_EQ(record.nameText(), "STUDIO B    ");
    unit.forget();
    pollAt(20'000'000);
    EXPECT_EQ(unit.count(Opcode::ReadUnitInfo), 0);
}

// A poll is made whatever else goes on: no lock is shared with other units,
// and this unit's own pushes run on the same worker, never beside it.
TEST_F(PollTest, EveryTurnPollsTheUnit) {
    unit.forget();
    (void)c->edit([](units::ParameterImage& im) {
        im[9] ^= 0x10;
        return true;
    });
    EXPECT_EQ(c->pollUnit(), link::Status::Ok);
    c->syncRound();
    EXPECT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(unit.count(link::Opcode::StatusPoll), 2);
    EXPECT_EQ(unit.count(link::Opcode::WriteParameters), 1);
}

// A channel word holds ten settings. A +48 V switched on at the front panel
// and a gain edit of ours waiting for the same channel are both kept,
// whichever the program learns of first: the poll's change report or the
// push's own read of the unit. It used to be settled for the whole word:
// the +48 V was switched off again, or the gain edit was lost.
TEST_F(PollTest, APanelChangeAndAnEditOfAnotherSettingOfTheSameChannelAreBothKept) {
    const std::size_t w = units::word::channel(1);
    const std::uint32_t phantom = 1u << units::bit::kPhantom;
    for (bool reportFirst : {true, false}) {
        SCOPED_TRACE(reportFirst ? "the change report first" : "the push's read first");
        c = create();
        const std::uint32_t before = unit.params[w];
        c->setError(true);  // the push waits, as after a failed poll
        (void)c->edit([](ParameterImage& im) { return units::setGain(im, 1, 40, units::GainSource::Knob); });
        const std::uint32_t ours = c->current()[w];
        unit.params[w] = before | phantom;  // the front panel
        if (reportFirst) {
            unit.setFromPanel(w, before | phantom);
            clock.advance(10'000);
            ASSERT_EQ(c->pollUnit(), link::Status::Ok);  // clears the error
        } else {
            c->setError(false);
            clock.advance(1'100'000);  // the push reads the unit first
        }
        c->syncRound();
        EXPECT_FALSE(c->dirty());
        EXPECT_EQ(unit.params[w], ours | phantom);
        EXPECT_EQ(c->current()[w], ours | phantom);
        unit.changeMask = 0;
    }
}

// An edit made while a changed-words read waits for its answer is newer than
// what that read would have brought: when the answer is lost and the whole
// image is read instead, the edit stays. It used to count as older and the
// unit's value went over it.
TEST_F(PollTest, AnEditMadeWhileAFailedChangedWordsReadWaitedIsTheNewer) {
    const std::size_t w = units::word::channel(0);
    unit.setFromPanel(w, (unit.params[w] & ~0x7Fu) | 0x21);
    unit.loseReplies[link::byte(Opcode::ReadParameters)] = 1;
    unit.onRequest = [&](char letter) {
        if (letter != 'C') return;
        unit.onRequest = nullptr;
        (void)c->edit([](ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    };
    clock.set(start + 100'000);
    EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
    pollAt(200'000);
    c->syncRound();
    EXPECT_EQ(units::channel_word::micCode(unit.params[w]), 26u);
    EXPECT_EQ(units::channel_word::micCode(c->current()[w]), 26u);
}

// A unit that refuses its information read while it keeps reporting the
// flag is asked again at most once a second, not at every poll.
TEST_F(PollTest, ARefusedInformationReadIsNotRepeatedAtEveryPoll) {
    unit.refuse[link::byte(Opcode::ReadUnitInfo)] = link::reply_status::kRefused;
    unit.infoChanged = true;
    unit.forget();
    for (int i = 0; i < 10; ++i) pollAt(100'000 * static_cast<std::uint64_t>(i + 1));
    EXPECT_EQ(unit.count(Opcode::ReadUnitInfo), 1);
    pollAt(2'200'000);
    EXPECT_EQ(unit.count(Opcode::ReadUnitInfo), 2);
    unit.refuse.clear();
    unit.infoName = "STUDIO C";
    unit.identifyName = "STUDIO C    ";
    pollAt(3'300'000);
    EXPECT_EQ(record.nameText(), "STUDIO C    ");
}

}  // namespace
}  // namespace quadrel::test
