// The push: what the worker sends, when, and when it counts as done.
#include <gtest/gtest.h>

#include "tests/units/controller_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using link::Opcode;
using units::ParameterImage;

auto setWord(std::size_t w, std::uint32_t v) {
    return [w, v](ParameterImage& image) {
        image[w] = v;
        return true;
    };
}

// Only the words that differ are written, a write per run of them. The
// span from the lowest to the highest used to be written whole, putting our
// copy of the words between over changes made on the unit since we read it.
TEST_F(ControllerTest, PushWritesEachRunOfDifferingWordsAndNothingBetween) {
    auto c = create();
    unit.forget();
    EXPECT_TRUE(c->edit(setWord(0, 0x11)));
    EXPECT_TRUE(c->edit(setWord(5, 0x80555)));
    EXPECT_TRUE(c->edit(setWord(7, 0x80577)));
    EXPECT_TRUE(c->edit(setWord(20, 0x2020)));
    EXPECT_TRUE(c->edit(setWord(21, 0x2121)));
    EXPECT_TRUE(c->dirty());
    unit.params[6] = 0x80566;  // the front panel, not yet reported
    c->syncRound();

    ASSERT_EQ(unit.writes.size(), 4u);
    const std::vector<std::pair<std::size_t, std::size_t>> runs = {{0, 1}, {5, 1}, {7, 1}, {20, 2}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(unit.writes[i].start, runs[i].first) << i;
        EXPECT_EQ(unit.writes[i].words.size(), runs[i].second) << i;
    }
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(unit.params[6], 0x80566u) << "the unit's change survives";
    EXPECT_EQ(c->sent(), c->current());
}

// A unit whose words could not be read when it was set up holds the default
// image. An edit to it used to be pushed with everything that differed from
// the unit, writing the defaults over all its settings. Now the push waits,
// the next good poll reads the unit, and only the edits made after that go out.
TEST_F(ControllerTest, AnUnreadUnitIsNeverOverwrittenWithTheDefaultImage) {
    for (std::size_t w = 5; w <= 8; ++w) unit.params[w] = 0x80520u + static_cast<std::uint32_t>(w);
    const auto held = unit.params;
    unit.fullReadWords = 10;  // every 64-word read comes back short
    auto c = create();
    EXPECT_EQ(c->current(), ParameterImage::defaultImage());
    unit.forget();
    (void)c->edit(setWord(6, 0x80533));
    clock.advance(2'000'000);  // the push would read the unit first
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty());
    EXPECT_TRUE(c->dirty());
    EXPECT_EQ(unit.params, held);

    // A poll that cannot read the unit's words still went well: the unit
    // stays connected with the image it has, and the read is tried again at
    // most once a second. One that can read them takes them.
    unit.forget();
    EXPECT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(unit.count(Opcode::ReadParameters), 1);
    EXPECT_TRUE(unit.writes.empty());
    unit.fullReadWords = 64;
    clock.advance(1'100'000);
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(c->current().words, held);
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty());
    EXPECT_FALSE(c->dirty());
    (void)c->edit(setWord(6, 0x80533));
    c->syncRound();
    ASSERT_EQ(unit.writes.size(), 1u);
    EXPECT_EQ(unit.writes[0].start, 6u);
    EXPECT_EQ(unit.params[6], 0x80533u);
    EXPECT_EQ(unit.params[5], held[5]);
}

TEST_F(ControllerTest, EditTheRulesRefuseLeavesTheUnitClean) {
    unit.params[6] |= 1u << 13;  // channel 1 on Line: no harmonics
    auto c = create();
    EXPECT_FALSE(c->edit([](ParameterImage& image) { return units::setHarmonics(image, 1, 5); }));
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(c->current().words, unit.params);
}

TEST_F(ControllerTest, DirtyPushWithNothingDifferentSendsNothingAndIsDone) {
    auto c = create();
    unit.forget();
    (void)c->edit(setWord(7, c->current()[7]));
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty());
    EXPECT_FALSE(c->dirty());
}

// An edit made while a write is on its way must be sent by the next round,
// however the first write ends.
TEST_F(ControllerTest, EditMadeWhileTheWriteIsInFlightIsSentNextRound) {
    auto c = create();
    unit.forget();
    unit.onWrite = [&] {
        unit.onWrite = nullptr;
        (void)c->edit(setWord(30, 0x3030));
    };
    (void)c->edit(setWord(6, 0x606));
    c->syncRound();

    ASSERT_EQ(unit.writes.size(), 1u);
    EXPECT_EQ(unit.writes[0].start, 6u);
    EXPECT_EQ(unit.writes[0].words, std::vector<std::uint32_t>{0x606});
    EXPECT_TRUE(c->dirty()) << "the later edit is still waiting";
    EXPECT_EQ(c->sent()[30], units::ParameterImage::defaultImage()[30]);
    EXPECT_EQ(c->sent()[6], 0x606u);

    c->syncRound();
    ASSERT_EQ(unit.writes.size(), 2u);
    EXPECT_EQ(unit.writes[1].start, 30u);
    EXPECT_EQ(unit.writes[1].words, std::vector<std::uint32_t>{0x3030});
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(unit.params, c->current().words);
}

TEST_F(ControllerTest, FailedPushStaysDirtyAndIsRepeated) {
    auto c = create();
    unit.refuse[link::byte(Opcode::WriteParameters)] = link::reply_status::kDspTimeout;
    (void)c->edit(setWord(9, 0x30));
    c->syncRound();
    EXPECT_TRUE(c->dirty());
    EXPECT_EQ(c->sent()[9], 0u);
    unit.refuse.clear();
    // Nothing goes out before a good poll.
    EXPECT_TRUE(c->error());
    c->syncRound();
    EXPECT_EQ(c->sent()[9], 0u);
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    c->syncRound();
    // The unit holds word 9 as before: it is written again after a poll.
    EXPECT_TRUE(c->awaitingPoll());
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    c->syncRound();
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(unit.params[9], 0x30u);
}

// After a write whose outcome is unknown nothing is written again before a
// good poll, and the unit is read before the write is repeated. A blind
// repeat used to write over a change made on the unit's front panel in
// between. The poll's change report says whether the unit changed the word
// itself (a switch pressed twice sets it back); when that report is lost
// too, nothing can tell, and the edit is kept and written again: a lost
// request is far likelier than a setting changed and set back in a moment.
TEST_F(ControllerTest, AWriteOfUnknownOutcomeIsRepeatedOnlyAfterAPollAndAReadOfTheUnit) {
    const auto writeOp = link::byte(Opcode::WriteParameters);
    struct Case {
        const char* what;
        bool arrives;                // the unit carried the write out
        std::uint32_t panel;         // the unit's own change of panelWord (0: none)
        std::uint32_t again;         // a newer edit of ours to word 6 (0: none)
        bool reportLost;             // the first poll's changed-words reply is lost
        std::uint32_t unitHolds;     // word 6 at the end
        std::size_t writes;          // writes that reached the unit
        std::size_t panelWord = 6;
        std::uint32_t edit = 0x606;  // our edit of word 6
    };
    for (const Case k : {Case{"carried out, reply lost", true, 0, 0, false, 0x606, 1},
                         Case{"carried out, then changed on the unit", true, 0x777, 0, false, 0x777, 1},
                         Case{"carried out, then set back on the unit", true, 0x600, 0, false, 0x600, 1},
                         Case{"carried out, set back, the report lost", true, 0x600, 0, true, 0x606, 2},
                         Case{"carried out, reply lost, edited again", true, 0, 0x616, false, 0x616, 2},
                         Case{"request lost", false, 0, 0, false, 0x606, 1},
                         Case{"request lost, then changed on the unit", false, 0x777, 0, false, 0x777, 0},
                         // Both changed the gain: the unit's report wins.
                         Case{"request lost, changed on the unit, edited again", false, 0x777, 0x616, false, 0x777, 0},
                         // Another word's report lost: the whole-image read
                         // cannot tell, the edit stays.
                         Case{"request lost, another word changed, the report lost", false, 0x80577, 0, true, 0x606, 1, 7},
                         // The write (gain and phase) arrived; the panel
                         // switched phase off again: its change is the newer.
                         Case{"carried out, one of its settings set back on the unit", true, 0x606, 0, false, 0x606, 1, 6,
                              0x40000606},
                         Case{"request lost, another setting changed on the unit", false, 0x40000600, 0, false,
                              0x40000606, 1},
                         Case{"request lost, another setting changed on the unit, the report lost", false,
                              0x40000600, 0, true, 0x40000606, 1}}) {
        SCOPED_TRACE(k.what);
        unit.params[6] = 0x600;
        auto c = create();
        unit.forget();
        if (k.arrives)
            unit.loseReplies[writeOp] = 1;
        else
            unit.mute = true;
        (void)c->edit(setWord(6, k.edit));
        c->syncRound();
        EXPECT_TRUE(c->dirty());
        EXPECT_TRUE(c->error()) << "no answer: the next push waits for a good poll";

        // Nothing is sent while the unit is silent and no poll got through.
        unit.mute = true;
        unit.opcodes.clear();
        c->syncRound();
        EXPECT_TRUE(unit.opcodes.empty());
        EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
        c->syncRound();
        EXPECT_EQ(unit.count(Opcode::ReadParameters) + unit.count(Opcode::WriteParameters), 0);

        unit.mute = false;
        if (k.panel) unit.setFromPanel(k.panelWord, k.panel);
        if (k.again) (void)c->edit(setWord(6, k.again));
        if (k.reportLost) {
            unit.loseReplies[link::byte(Opcode::ReadParameters)] = 1;
            EXPECT_EQ(c->pollUnit(), link::Status::UdpTimeout);
            c->syncRound();
            EXPECT_EQ(unit.count(Opcode::WriteParameters), 0) << "nothing written before a good poll";
        }
        for (int round = 0; round < 6 && (c->dirty() || c->awaitingPoll()); ++round) {
            ASSERT_EQ(c->pollUnit(), link::Status::Ok);
            c->syncRound();
        }
        EXPECT_FALSE(c->dirty());
        EXPECT_EQ(unit.params[6], k.unitHolds);
        EXPECT_EQ(unit.writes.size(), k.writes);
        EXPECT_EQ(c->current()[6], k.unitHolds);
        EXPECT_EQ(c->sent()[6], k.unitHolds);
        if (k.panelWord != 6) {
            EXPECT_EQ(c->current()[k.panelWord], k.panel);
        }
        // An edit after all that is written as usual.
        (void)c->edit(setWord(6, 0x611));
        c->syncRound();
        EXPECT_EQ(unit.params[6], 0x611u);
        unit.mute = false;
    }
}

// The unit reports a change the push's read has already taken: an edit made
// in between is newer and is not given up to that report.
TEST_F(ControllerTest, AChangeThePushHasTakenIsNotTakenAgainOverANewerEdit) {
    auto c = create();
    const std::uint64_t start = clock.nowMicros();
    unit.setFromPanel(7, 0x80577);
    clock.set(start + 1'100'000);
    (void)c->edit(setWord(6, 0x80566));
    c->syncRound();  // its read takes word 7
    EXPECT_EQ(c->current()[7], 0x80577u);
    (void)c->edit(setWord(7, 0x80507));
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(c->current()[7], 0x80507u);
    c->syncRound();
    EXPECT_EQ(unit.params[7], 0x80507u);
    EXPECT_EQ(unit.params[6], 0x80566u);
}

// Edits made while the unit has no link (a rename's wait, say) are not
// sent: the connection's read replaces them. When that read fails they used
// to stay and go out with the next edit, long after.
TEST_F(ControllerTest, EditsMadeWithoutALinkNeverGoOutEvenWhenTheReconnectionCannotRead) {
    auto c = create();
    const std::uint32_t held = unit.params[9];
    c->disconnect();
    (void)c->edit(setWord(9, 0x99));
    c->syncRound();
    unit.fullReadWords = 10;
    c->connect();
    unit.fullReadWords = 64;
    unit.forget();
    (void)c->edit(setWord(8, 0x88));
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty()) << "nothing goes out before the unit is read";
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(c->current().words, unit.params);
    (void)c->edit(setWord(8, 0x88));
    c->syncRound();
    ASSERT_EQ(unit.writes.size(), 1u);
    EXPECT_EQ(unit.writes[0].start, 8u);
    EXPECT_EQ(unit.writes[0].words.size(), 1u);
    EXPECT_EQ(unit.params[9], held);
}

TEST_F(ControllerTest, PushWaitsWhileInError) {
    auto c = create();
    unit.forget();
    (void)c->edit(setWord(9, 0x30));
    c->setError(true);
    c->syncRound();
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_TRUE(c->dirty());
    c->setError(false);
    c->syncRound();
    EXPECT_EQ(unit.params[9], 0x30u);
}

TEST_F(ControllerTest, EditsOfAUnitThatIsNotConnectedAreDropped) {
    auto c = create();
    unit.forget();
    c->setStatus(units::UnitStatus::NotResponding);
    EXPECT_EQ(record.status, units::UnitStatus::NotResponding);
    (void)c->edit(setWord(9, 0x30));
    c->syncRound();
    EXPECT_TRUE(unit.opcodes.empty());
    EXPECT_FALSE(c->dirty());
}

TEST_F(ControllerTest, PushReadsTheWholeImageAtMostOncePerSecond) {
    auto c = create();  // the setup's full read sets the time
    const std::uint64_t start = clock.nowMicros();
    unit.forget();
    clock.set(start + 500'000);
    (void)c->edit(setWord(8, 1));
    c->syncRound();
    EXPECT_EQ(unit.count(Opcode::ReadParameters), 0);

    // A change on the unit that it did not report (its changed-words read
    // lost, say): the full read learns of it and the application takes it;
    // it used to write its own old image over it.
    unit.params[40] = 0x4040;
    clock.set(start + 1'100'000);
    (void)c->edit(setWord(8, 2));
    c->syncRound();
    EXPECT_EQ(unit.count(Opcode::ReadParameters), 1);
    ASSERT_EQ(unit.writes.size(), 2u);
    EXPECT_EQ(unit.writes[1].start, 8u);
    EXPECT_EQ(unit.writes[1].words.size(), 1u);
    EXPECT_EQ(unit.params[40], 0x4040u);
    EXPECT_EQ(c->current()[40], 0x4040u);
    // A setting with an edit of ours waiting is ours to write.
    unit.params[8] = 0x0009;
    clock.set(start + 2'200'000);
    (void)c->edit(setWord(8, 4));
    c->syncRound();
    EXPECT_EQ(unit.params[8], 4u);
    // The poll shows what was taken (word 40 is in channel 3's name).
    views.channelLabels.clear();
    const int panelRedraws = views.panelRedraws;
    ASSERT_EQ(c->pollUnit(), link::Status::Ok);
    EXPECT_EQ(views.panelRedraws, panelRedraws + 1);
    ASSERT_EQ(views.channelLabels.size(), 1u);
    EXPECT_EQ(views.channelLabels[0].first, 3);

    clock.set(start + 2'600'000);
    (void)c->edit(setWord(8, 3));
    c->syncRound();
    EXPECT_EQ(unit.count(Opcode::ReadParameters), 2);
}

// The once-a-second read lost: nothing is written before a poll has read
// the unit again. The write used to go out right after the read's time-out,
// built from what the unit held before it, over a front-panel change made
// meanwhile.
TEST_F(ControllerTest, APushWhosePeriodicReadIsLostWritesOnlyBehindAGoodPoll) {
    auto c = create();
    const std::uint64_t start = clock.nowMicros();
    unit.forget();
    clock.set(start + 1'100'000);
    unit.loseReplies[link::byte(Opcode::ReadParameters)] = 1;
    (void)c->edit([](units::ParameterImage& im) { return units::setGain(im, 0, 40, units::GainSource::Knob); });
    unit.setFromPanel(5, unit.params[5] | (1u << units::bit::kHiZ));
    c->syncRound();
    EXPECT_TRUE(unit.writes.empty());
    EXPECT_TRUE(c->error());
    for (int round = 0; round < 4 && c->dirty(); ++round) {
        ASSERT_EQ(c->pollUnit(), link::Status::Ok);
        c->syncRound();
    }
    EXPECT_FALSE(c->dirty());
    EXPECT_EQ(units::channel_word::micCode(unit.params[5]), 26u);
    EXPECT_NE(unit.params[5] & (1u << units::bit::kHiZ), 0u);
}

TEST_F(ControllerTest, EditedIndicatorFollowsWordsOneToFortyOneAgainstTheSavedImage) {
    auto c = create();
    const std::uint32_t original = c->current()[41];
    struct Step {
        std::size_t word;
        std::uint32_t value;
        bool lit;
    };
    for (const Step s : {Step{41, original + 1, true}, Step{41, original, false},
                         Step{0, 0x99, false}, Step{45, 0x99, false}, Step{1, 7, true}}) {
        (void)c->edit(setWord(s.word, s.value));
        c->syncRound();
        EXPECT_EQ(c->editedIndicator(), s.lit) << "word " << s.word;
    }
    c->markSaved();
    EXPECT_FALSE(c->editedIndicator());
}

}  // namespace
}  // namespace quadrel::test
