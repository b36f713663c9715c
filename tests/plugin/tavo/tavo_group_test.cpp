// The plug-in's group as the pipe client: hello and the unit count, the types
// it offers, binding a channel (claim, list, state), refusing a channel taken
// in this host session, working on without Orvalink or with one that takes
// nothing, and goodbye.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "plugin/framework/instance.h"
#include "plugin/tavo/pipe_reader.h"
#include "tests/plugin/tavo/tavo_group_fixture.h"
#include "tests/plugin/framework/test_plugin.h"

namespace quadrel::plugin::testing {
namespace {

using bridge::ValueMessage;
using framework::fourCharCode;
namespace p = bridge::param;

class TavoGroupTest : public ::testing::Test {
protected:
    void serve(FakeOrvalink::Options options = {}) {
        server = std::make_unique<FakeOrvalink>(folder.path(), std::move(options));
        ASSERT_TRUE(server->started());
    }
    void makeGroup() {
        group = std::make_unique<CTavoGroup>(host, folder.path(), clock, boundFactories());
        group->hostRegisterTypes();
    }
    framework::CreatedInstance insert(const char* typeId) {
        return group->hostCreateInstance(fourCharCode(typeId));
    }

    test::PipeFolder folder;
    framework::testing::RecordingHost host;
    TestClock clock;
    std::unique_ptr<FakeOrvalink> server;
    std::unique_ptr<CTavoGroup> group;
};

TEST_F(TavoGroupTest, HelloGetsTheUnitCountAndOneTypeSetPerChannel) {
    for (const int units : {2, 3}) {
        SCOPED_TRACE(units);
        group.reset();
        server.reset();
        serve({.units = units});
        clock.holdAlways();  // the types wait for the reply, however long it takes
        makeGroup();
        EXPECT_TRUE(group->connected());
        EXPECT_EQ(group->channelCount(), 4 * units);
        EXPECT_EQ(group->types().types().size(), static_cast<std::size_t>(22 * 4 * units));
        ASSERT_FALSE(server->messages().empty());
        EXPECT_EQ(server->messages().front(), (ValueMessage{0, 0, p::kPresence, bridge::presence::kHello}));
    }
}

TEST_F(TavoGroupTest, WithoutUnitCountReplyTypesWaitFiveSecondsThenOfferOneChannel) {
    serve({.answerHello = false});
    const std::uint64_t start = clock.nowMicros();
    makeGroup();
    EXPECT_GE(clock.elapsedSince(start), kAnswerWaitMicros);
    EXPECT_LT(clock.elapsedSince(start), kAnswerWaitMicros + kPollMicros + 1);
    EXPECT_EQ(group->channelCount(), -1);
    EXPECT_EQ(group->types().types().size(), 22u);
    EXPECT_NE(group->types().find(fourCharCode("AAAA")), nullptr);
    EXPECT_EQ(group->types().find(fourCharCode("AAAB")), nullptr);
}

TEST_F(TavoGroupTest, TypeIdsNamesAndOrderFollowFormatAndChannel) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    const auto& types = group->types().types();
    ASSERT_EQ(types.size(), 176u);

    struct Case {
        const char* id;
        framework::ProcessForm form;
        int format;
        const char* names;
    };
    const Case cases[] = {
        {"ABAF", framework::ProcessForm::Offline, 1,
         "Quadrel Unit 2 Chn 2\nQuadrel U2C2\nQuadrelU2C2\nQuadrel2/2\nQdr2/2"},
        {"BBAF", framework::ProcessForm::Realtime, 1,
         "Quadrel Unit 2 Chn 2\nQuadrel U2C2\nQuadrelU2C2\nQuadrel2/2\nQdr2/2"},
        {"AAAA", framework::ProcessForm::Offline, 0,
         "Quadrel Unit 1 Chn 1\nQuadrel U1C1\nQuadrelU1C1\nQuadrel1/1\nQdr1/1"},
        {"BKAH", framework::ProcessForm::Realtime, 10,
         "Quadrel Unit 2 Chn 4\nQuadrel U2C4\nQuadrelU2C4\nQuadrel2/4\nQdr2/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const framework::PluginType* t = group->types().find(fourCharCode(c.id));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->form, c.form);
        EXPECT_EQ(t->inputFormat, c.format);
        EXPECT_EQ(t->outputFormat, c.format);
        EXPECT_EQ(t->names, c.names);
        EXPECT_EQ(t->productId, fourCharCode("zqkm"));
        EXPECT_EQ(t->dsp.has_value(), c.form == framework::ProcessForm::Realtime);
    }
    // Formats outer, channels inner, offline before real-time.
    EXPECT_EQ(framework::fourCharText(types[0].id), "AAAA");
    EXPECT_EQ(framework::fourCharText(types[1].id), "BAAA");
    EXPECT_EQ(framework::fourCharText(types[2].id), "AAAB");
    EXPECT_EQ(framework::fourCharText(types[16].id), "ABAA");
    EXPECT_EQ(framework::fourCharText(types[175].id), "BKAH");
    // The real-time type of an 8-channel format carries its cycle count.
    EXPECT_EQ(types[175].attributes.cycleCount, (std::array<int, 3>{9, 32, 35}));
    EXPECT_EQ(types[175].dsp->templateResource, 105);
}

TEST_F(TavoGroupTest, TypeIdCarriesEveryGlobalChannel) {
    for (int i = 0; i < bridge::kMaxChannels; ++i) {
        const auto id = tavoTypeId(framework::ProcessForm::Realtime, 3, i);
        EXPECT_EQ(globalChannelOfType(id), i) << framework::fourCharText(id);
    }
    EXPECT_EQ(framework::fourCharText(tavoTypeId(framework::ProcessForm::Offline, 0, 127)), "AAHP");
    EXPECT_EQ(globalChannelOfType(fourCharCode("AAIA")), std::nullopt);  // channel 128
    EXPECT_EQ(globalChannelOfType(fourCharCode("AAAQ")), std::nullopt);
}

TEST_F(TavoGroupTest, ClaimGetsTheUnitsListAndTheChannelsState) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    auto created = insert("BAAF");  // unit 1, channel 1
    ASSERT_EQ(created.error, framework::kOk);
    EXPECT_TRUE(group->claimed(5));

    const UnitNamesText names = group->emulationList(1);
    EXPECT_EQ(names.text, "FLAT\nAlpha\nBeta");
    EXPECT_EQ(names.names, 3);
    EXPECT_EQ(group->emulationList(0).names, 0);

    const bridge::ChannelRecord state = group->channelStateRecord(5);
    EXPECT_EQ(state.receivedMask & kFullStateMask, kFullStateMask);
    const std::array<std::uint8_t, 14> expected = {0, 2, 80, 0, 7, 1, 0, 1, 1, 3, 2, 0, 1, 1};
    EXPECT_EQ(state.bytes, expected);

    std::vector<ValueMessage> bind;
    for (const ValueMessage& m : server->messages())
        if (m.parameter == p::kClaim || m.parameter == p::kRequest) bind.push_back(m);
    const std::vector<ValueMessage> order = {{1, 1, p::kClaim, 1}, {1, 1, p::kRequest, 1}, {1, 1, p::kRequest, 0}};
    EXPECT_EQ(bind, order);
}

// What an instance holds through ChannelPorts: the claim with its list and
// state when taken, the channel's record and names, and the release when
// dropped.
TEST_F(TavoGroupTest, AnInstancesHoldOnItsChannelClaimsAndReleases) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    std::unique_ptr<ChannelPort> held = group->claimChannel(5);  // unit 1, channel 1
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->bound());
    EXPECT_TRUE(server->eventuallyReceived({1, 1, p::kClaim, 1}));
    EXPECT_EQ(held->record().receivedMask & kFullStateMask, kFullStateMask);
    EXPECT_EQ(held->emulationList().names, 3);
    EXPECT_EQ(held->emulationList().text, "FLAT\nAlpha\nBeta");
    held->clearReceived((1u << p::kGain) | (1u << p::kInput));
    EXPECT_EQ(held->record().receivedMask & ((1u << p::kGain) | (1u << p::kInput)), 0u);
    held->sendAndStore(p::kGain, 80);
    EXPECT_TRUE(server->eventuallyReceived({1, 1, p::kGain, 80}));
    EXPECT_EQ(group->claimChannel(128), nullptr);

    held.reset();
    EXPECT_TRUE(server->eventuallyReceived({1, 1, p::kClaim, 2}));
    EXPECT_FALSE(group->claimed(5));
}

TEST_F(TavoGroupTest, UnansweredClaimGivesUpAfterEachFiveSecondWait) {
    // Without a list the state is not asked for; with the list (which comes
    // at once) the wait for the state takes the five seconds.
    struct Case {
        bool answerList;
        bool stateAsked;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.answerList);
        group.reset();
        server.reset();
        serve({.answerList = c.answerList, .answerState = false});
        clock.hold = [this] { return group->channelCount() < 0; };
        makeGroup();
        // Time stands only until the list is in; the waits themselves run on.
        clock.hold = [this, c] { return c.answerList && group->emulationList(0).names == 0; };
        const std::uint64_t start = clock.nowMicros();
        auto created = insert("BAAA");
        ASSERT_EQ(created.error, framework::kOk);
        EXPECT_GE(clock.elapsedSince(start), kAnswerWaitMicros);
        EXPECT_LE(clock.elapsedSince(start), kAnswerWaitMicros + kPollMicros);
        // Everything sent before a marker has arrived once the marker has.
        group->send(0, 0, p::kMeter, 99);
        ASSERT_TRUE(server->eventuallyReceived({0, 0, p::kMeter, 99}));
        EXPECT_EQ(server->received({0, 0, p::kRequest, bridge::request::kState}), c.stateAsked);
        EXPECT_TRUE(group->claimed(0));
    }
}

TEST_F(TavoGroupTest, SecondInstanceOfAClaimedChannelIsRefusedUntilTheFirstIsRemoved) {
    serve({.units = 1});
    clock.holdAlways();
    makeGroup();
    auto first = insert("BAAC");
    ASSERT_EQ(first.error, framework::kOk);

    // Any form or stem format of the same channel is the same channel.
    for (const char* id : {"BAAC", "AFAC"}) {
        auto second = insert(id);
        EXPECT_EQ(second.error, framework::kInstanceRefused);
        EXPECT_EQ(second.instance, nullptr);
    }
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].first, "");
    EXPECT_EQ(host.messages[0].second,
              "Sorry, that Quadrel channel is already being controlled by a plug-in elsewhere in this session!");
    EXPECT_EQ(insert("BAAD").error, framework::kOk);  // another channel is free

    first.instance.reset();
    EXPECT_FALSE(group->claimed(2));
    EXPECT_TRUE(server->eventuallyReceived({0, 2, p::kClaim, bridge::claim::kRelease}));
    EXPECT_EQ(insert("AFAC").error, framework::kOk);
    EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(TavoGroupTest, WithoutOrvalinkOneChannelIsOfferedAndNothingIsClaimed) {
    const std::uint64_t start = clock.nowMicros();
    makeGroup();  // nothing listens in the folder
    EXPECT_FALSE(group->connected());
    EXPECT_EQ(clock.elapsedSince(start), 0u);  // no wait for a count that cannot come
    ASSERT_EQ(group->types().types().size(), 22u);
    EXPECT_EQ(group->types().types()[0].names.substr(0, 20), "Quadrel Unit 1 Chn 1");

    auto a = insert("BAAA");
    auto b = insert("AAAA");
    EXPECT_EQ(a.error, framework::kOk);
    EXPECT_EQ(b.error, framework::kOk);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(group->claimed(0));
    EXPECT_EQ(clock.elapsedSince(start), 0u);  // claims do not wait either
    EXPECT_EQ(group->emulationList(0).names, 0);

    group->sendAndStore(0, p::kGain, 70);  // kept locally all the same
    EXPECT_EQ(group->channelStateRecord(0).bytes[2], 70);
}

TEST_F(TavoGroupTest, SendAndStoreSendsAndKeepsTheValueWithoutItsReceivedBit) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    struct Case {
        int parameter;
        int value;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    };
    const Case cases[] = {
        {p::kGain, 80, {{2, 80}}},
        {p::kSwitches, 5, {{5, 1}, {6, 0}, {7, 1}}},
        {p::kPhantom, 65, {{8, 1}}},
        {p::kLinkBus, 17, {{9, 17}}},
        {p::kClipIndicator, 1, {{12, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        group->sendAndStore(6, c.parameter, c.value);  // unit 1, channel 2
        EXPECT_TRUE(server->eventuallyReceived({1, 2, c.parameter, c.value}));
        const bridge::ChannelRecord state = group->channelStateRecord(6);
        for (const auto& [at, value] : c.bytes) EXPECT_EQ(state.bytes[at], value) << at;
        EXPECT_EQ(state.receivedMask, 0u);
    }
}

TEST_F(TavoGroupTest, ClosingSaysGoodbyeLast) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    group.reset();
    ASSERT_TRUE(server->eventuallyReceived({0, 0, p::kPresence, bridge::presence::kGoodbye}));
    EXPECT_EQ(server->messages().back(), (ValueMessage{0, 0, p::kPresence, bridge::presence::kGoodbye}));
}

TEST_F(TavoGroupTest, AfterOrvalinkLeftSendsAreDroppedAndClaimsDoNotWait) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    server->stop();
    clock.hold = nullptr;
    // The reader notices the server is gone; a claim then sends nothing
    // and returns without its ten-second wait.
    ASSERT_TRUE(test::eventually([&] {
        const std::uint64_t start = clock.nowMicros();
        group->claim(0, 1);
        return clock.elapsedSince(start) == 0;
    }));
    EXPECT_TRUE(group->claimed(1));  // the claim is still kept: the channel stays taken
    group->sendAndStore(1, p::kGain, 60);
    EXPECT_EQ(group->channelStateRecord(1).bytes[2], 60);
}

// An Orvalink that takes nothing (stopped, or stalled) never holds the host:
// a connect that finds its queue full gives up and the group works on alone;
// sends it never reads give up after about a second, and from then on it
// counts as gone, as when it leaves.
TEST_F(TavoGroupTest, AnOrvalinkThatTakesNothingNeverHoldsTheHost) {
    {
        SCOPED_TRACE("its queue is full");
        test::SilentServer silent(folder.path(), 0);
        ASSERT_TRUE(silent.listening());
        std::string error;
        auto waiting = platform::PipeClient::connect(folder.path(), error);  // fills the queue
        ASSERT_TRUE(waiting) << error;
        test::Watchdog watchdog("the group's connect to an Orvalink that never accepts");
        makeGroup();
        EXPECT_FALSE(group->connected());
        EXPECT_EQ(group->types().types().size(), 22u);
        group.reset();
    }
    {
        SCOPED_TRACE("it never reads");
        test::SilentServer silent(folder.path(), 4);
        ASSERT_TRUE(silent.listening());
        test::Watchdog watchdog("the group's sends to an Orvalink that never reads");
        makeGroup();
        EXPECT_TRUE(group->connected());
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 5000; ++i) group->sendAndStore(0, p::kGain, i % 128);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const std::uint64_t before = clock.nowMicros();
        group->claim(0, 1);  // sends nothing and does not wait
        EXPECT_EQ(clock.elapsedSince(before), 0u);
        group.reset();  // its goodbye is dropped
    }
}

// The pipe closed (the group going) while another host thread is in the
// middle of a send: the send ends first, and no send meets a freed client.
// Under a sanitizer the old close freed it under the sender's feet.
TEST_F(TavoGroupTest, ClosingThePipeWhileAnotherThreadSendsIsSafe) {
    test::SilentServer silent(folder.path(), 4);  // its sends block until they give up
    ASSERT_TRUE(silent.listening());
    test::Watchdog watchdog("closing the pipe under a send");
    struct Nowhere final : bridge::ReceivedStore {
        void value(int, int, int) override {}
        void list(int, std::string_view, int) override {}
        void channelCount(int) override {}
    } store;
    plugin::PipeReader reader(store);
    ASSERT_TRUE(reader.open(folder.path()));
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        const std::array<std::uint8_t, 3> message{0xB0, 0x02, 0x30};
        for (int i = 0; i < 20000 && sending; ++i) reader.send(message);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    sending = false;
    sender.join();
    reader.send(std::array<std::uint8_t, 3>{0xB0, 0x02, 0x30});  // dropped
}

// Host threads read the tables while the reader fills them; under
// ThreadSanitizer this shows any unsynchronised access.
TEST_F(TavoGroupTest, HostThreadsReadWhileTheReaderWrites) {
    serve({.units = 2});
    clock.holdAlways();
    makeGroup();
    std::atomic<bool> done{false};
    std::thread hostThread([&] {
        while (!done) {
            (void)group->channelStateRecord(3);
            (void)group->emulationList(0);
            group->sendAndStore(3, p::kHarmonics, 4);
        }
    });
    for (int i = 0; i < 200; ++i) {
        server->write(0, 3, p::kMeter, i % 65);
        if (i % 20 == 0) server->write(bridge::encodeListMessage(0, 3, bridge::listPayload(std::vector<std::string>{"FLAT", "X"})));
    }
    server->write(0, 3, p::kSessionSaverIndicator, 2);
    EXPECT_TRUE(test::eventually([&] { return group->channelStateRecord(3).bytes[13] == 2; }));
    done = true;
    hostThread.join();
    EXPECT_EQ(group->emulationList(0).text, "FLAT\nX");
    EXPECT_EQ(group->emulationList(0).names, 2);
}

}  // namespace
}  // namespace quadrel::plugin::testing
