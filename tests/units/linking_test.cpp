// Channel linking over plain images: assignment, the take-over on joining an
// absolute bus, propagation, relative ranges, re-application and adoption.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/scripted_shell.h"
#include "units/edits.h"
#include "units/linking.h"
#include "units/messages.h"

namespace quadrel::units {
namespace {

using namespace channel_word;

class FakeUnits final : public LinkedUnits {
public:
    explicit FakeUnits(int count)
        : images(static_cast<std::size_t>(count), ParameterImage::defaultImage()),
          edits(static_cast<std::size_t>(count), 0),
          redraws(static_cast<std::size_t>(count), 0) {}

    int unitCount() const override { return static_cast<int>(images.size()); }
    ParameterImage image(int unit) const override { return images.at(static_cast<std::size_t>(unit)); }
    void edit(int unit, const std::function<void(ParameterImage&)>& change) override {
        change(images.at(static_cast<std::size_t>(unit)));
        ++edits.at(static_cast<std::size_t>(unit));
    }
    void redraw(int unit) override { ++redraws.at(static_cast<std::size_t>(unit)); }
    void markUnedited(int unit) override { unedited.push_back(unit); }

    std::uint32_t& word(int globalChannel) {
        return images.at(static_cast<std::size_t>(globalChannel / 4)).channelWord(globalChannel % 4);
    }
    ParameterImage& at(int unit) { return images.at(static_cast<std::size_t>(unit)); }
    int totalEdits() const {
        int n = 0;
        for (int e : edits) n += e;
        return n;
    }

    std::vector<ParameterImage> images;
    std::vector<int> edits;
    std::vector<int> redraws;
    std::vector<int> unedited;  // units marked unedited, in order
};

std::vector<Message> drain(MessageQueue& queue) {
    std::vector<Message> out;
    while (auto m = queue.take()) out.push_back(*m);
    return out;
}

constexpr std::uint32_t kPhantom = 1u << 31;

class LinkingTest : public ::testing::Test {
protected:
    FakeUnits units{2};
    MessageQueue queue;
    Linking linking{units, queue};
};

TEST_F(LinkingTest, AssignSetsTheEntryAndTellsPlugins) {
    EXPECT_TRUE(linking.assignLink(12, 6));
    EXPECT_EQ(linking.table()[6], 12);
    EXPECT_EQ(linking.busOf(6), 12);
    EXPECT_TRUE(linking.channel(6).linked);
    EXPECT_EQ(linking.channel(6).bus, 12);
    EXPECT_EQ(drain(queue), (std::vector<Message>{{msg::kChannelChanged, event::kLinkChanged, 6}}));

    EXPECT_TRUE(linking.assignLink(0, 6));
    EXPECT_EQ(linking.table()[6], 0);
    EXPECT_FALSE(linking.channel(6).linked);
    EXPECT_EQ(drain(queue).size(), 1u);

    EXPECT_FALSE(linking.assignLink(17, 6));
    EXPECT_FALSE(linking.assignLink(-1, 6));
    EXPECT_FALSE(linking.assignLink(3, 512));
    EXPECT_FALSE(linking.assignLink(3, -1));
    EXPECT_TRUE(drain(queue).empty());
    // Channels beyond the active units still keep their entry.
    EXPECT_TRUE(linking.assignLink(3, 511));
    EXPECT_EQ(linking.table()[511], 3);
}

TEST(LinkByte, UnitLinkWordTakesTheUnitsFourChannels) {
    FakeUnits units(3);
    MessageQueue queue;
    Linking linking(units, queue);
    ASSERT_TRUE(linking.assignLink(3, 4 + 1));   // unit 1 channel 1: F3
    ASSERT_TRUE(linking.assignLink(10, 4 + 2));  // unit 1 channel 2: R2
    ASSERT_TRUE(linking.assignLink(16, 4 + 3));  // unit 1 channel 3: R8
    ASSERT_TRUE(linking.assignLink(5, 8));       // unit 2 channel 0, not unit 1's
    EXPECT_EQ(linking.unitLinkWord(1), 0x18120300u);
    EXPECT_EQ(linking.unitLinkWord(0), 0u);
    EXPECT_EQ(linking.unitLinkWord(2), 0x05u);
}

TEST_F(LinkingTest, JoiningAnAbsoluteBusTakesOverTheMembersSettings) {
    // Channel 2 of unit 0 is on bus 8 with everything set.
    std::uint32_t& member = units.word(2);
    member = 0xFFFFFFFFu;
    member = withField(member, 13, 2, 2);
    member = withField(member, 15, 5, 3);  // ETHER 4
    ASSERT_TRUE(setModel(units.at(0), 2, "BRASS 76", 0x51000076));
    units.at(0).setSessionSaverByte(2, 0x55);
    ASSERT_TRUE(linking.assignLink(8, 2));
    const ParameterImage memberImage = units.at(0);

    // Channel 1 of unit 1: phantom off, source AES RIGHT, a word 33 value.
    units.at(1)[word::channelExtra(1)] = 0x1234u;
    const std::uint32_t joinerBefore = units.word(5);
    ASSERT_EQ(joinerBefore & kPhantom, 0u);
    ASSERT_EQ(source(joinerBefore), 17u);
    (void)drain(queue);
    units.edits = {0, 0};

    linking.onLinkAssigned(5, 8);
    EXPECT_EQ(linking.busOf(5), 8);
    const std::uint32_t joined = units.word(5);
    EXPECT_EQ(joined, (0xFFFFFFFFu & ~kPhantom & ~(0x1Fu << 15) & ~(3u << 13)) | (2u << 13) |
                          (17u << 15));
    EXPECT_EQ(units.at(1)[word::channelExtra(1)], 0u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(units.at(1)[word::modelName(1) + i], memberImage[word::modelName(2) + i]);
    EXPECT_EQ(units.at(1).sessionSaverByte(1), 0);  // not part of the take-over
    EXPECT_EQ(units.at(0), memberImage);
    EXPECT_EQ(units.edits, (std::vector<int>{0, 1}));
    EXPECT_EQ(units.redraws[1], 1);
    EXPECT_EQ(drain(queue), (std::vector<Message>{{msg::kChannelChanged, event::kLinkChanged, 5}}));
}

TEST_F(LinkingTest, OnlyTheFirstOtherMemberIsCopiedAndAnEmptyBusCopiesNothing) {
    ASSERT_TRUE(setGain(units.at(1), 2, 30, GainSource::Typed));  // code 16
    linking.onLinkAssigned(6, 3);  // empty bus: keeps its settings
    EXPECT_EQ(units.totalEdits(), 0);
    EXPECT_EQ(micCode(units.word(6)), 16u);

    linking.onLinkAssigned(4, 3);  // unit 1 channel 0 takes unit 1 channel 2's settings
    EXPECT_EQ(micCode(units.word(4)), 16u);
    ASSERT_TRUE(setGain(units.at(1), 0, 60, GainSource::Typed));  // code 46
    linking.onLinkAssigned(1, 3);  // the first other member is unit 1 channel 0 now
    EXPECT_EQ(micCode(units.word(1)), 46u);

    // A relative bus never takes over.
    ASSERT_TRUE(setGain(units.at(0), 3, 70, GainSource::Typed));
    const int before = units.totalEdits();
    linking.onLinkAssigned(3, 9);
    linking.onLinkAssigned(7, 9);
    EXPECT_EQ(units.totalEdits(), before);
    EXPECT_EQ(micCode(units.word(7)), 0u);
}

TEST_F(LinkingTest, AbsoluteChangesSpreadExceptPhantomAndSource) {
    ASSERT_TRUE(linking.assignLink(4, 0));
    ASSERT_TRUE(linking.assignLink(4, 6));
    ASSERT_TRUE(linking.assignLink(5, 7));  // another bus
    ASSERT_TRUE(toggleSwitch(units.at(1), 2, Switch::Phantom));
    const std::uint32_t otherBus = units.word(7);

    ParameterImage& src = units.at(0);
    ASSERT_TRUE(setInput(src, 0, Input::Digi, 9));
    ASSERT_TRUE(setGain(src, 0, 20, GainSource::Typed));
    ASSERT_TRUE(toggleSwitch(src, 0, Switch::Phase));
    ASSERT_TRUE(setHarmonics(src, 0, 7));
    ASSERT_TRUE(setModel(src, 0, "VALVE 53", 0x51000053));
    src.setSessionSaverByte(0, 1);
    (void)drain(queue);

    linking.onLinkChange(0, 4);
    const std::uint32_t t = units.word(6);
    EXPECT_EQ(t & ~kPhantom & ~(0x1Fu << 15), units.word(0) & ~kPhantom & ~(0x1Fu << 15));
    EXPECT_EQ(t & kPhantom, kPhantom);
    EXPECT_EQ(source(t), 16u);  // its own AES LEFT
    EXPECT_EQ(units.at(1).sessionSaverByte(2), 1);
    EXPECT_EQ(units.at(1).modelLabel(2), "VALVE 53    ");
    EXPECT_EQ(units.at(1).modelId(2), 0x51000053u);
    EXPECT_EQ(units.word(7), otherBus);
    EXPECT_EQ(units.redraws[1], 1);
    EXPECT_TRUE(drain(queue).empty());

    // Phantom power never reaches other channels.
    ASSERT_TRUE(toggleSwitch(units.at(0), 0, Switch::Phantom));
    const std::uint32_t memberBefore = units.word(6);
    linking.onLinkChange(0, 4);
    EXPECT_EQ(units.word(6), memberBefore);

    // A change announced for a bus the channel has left is dropped.
    const int edits = units.totalEdits();
    linking.onLinkChange(0, 5);
    EXPECT_EQ(units.totalEdits(), edits);
}

// Two members of a relative bus: Mic 20 dB (code 6) and Line +30 dB (code 40).
class RelativeLinkTest : public LinkingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(setGain(units.at(0), 0, 20, GainSource::Typed));
        ASSERT_TRUE(setInput(units.at(1), 3, Input::Line));
        ASSERT_TRUE(setGain(units.at(1), 3, 30, GainSource::Typed));
        ASSERT_TRUE(linking.assignLink(9, 0));
        ASSERT_TRUE(linking.assignLink(9, 7));
        (void)drain(queue);
    }
};

TEST_F(RelativeLinkTest, BoundsAndBasesOfTheGroup) {
    EXPECT_EQ(linking.channel(0).lowerCode, 0);
    EXPECT_EQ(linking.channel(0).upperCode, 8);
    EXPECT_EQ(linking.channel(7).lowerCode, 34);
    EXPECT_EQ(linking.channel(7).upperCode, 42);
    EXPECT_EQ(linking.relativeBase(0), 20);
    EXPECT_EQ(linking.relativeBase(7), 30);

    const GainRange first = linking.knobRange(0);
    EXPECT_EQ(first.minDb, 14);
    EXPECT_EQ(first.maxDb, 22);
    EXPECT_EQ(first.clamp(40), 22);
    const GainRange second = linking.knobRange(7);
    EXPECT_EQ(second.minDb, 24);
    EXPECT_EQ(second.maxDb, 32);
    // An unlinked channel moves over its input's full range.
    EXPECT_EQ(linking.knobRange(1).minDb, 14);
    EXPECT_EQ(linking.knobRange(1).maxDb, 80);
}

TEST_F(RelativeLinkTest, MovingOneMemberMovesTheOtherByTheSameDecibels) {
    ASSERT_TRUE(setGain(units.at(0), 0, 22, GainSource::Knob));
    units.at(0).setSessionSaverByte(0, 0);
    units.at(1).setSessionSaverByte(3, 9);
    linking.onLinkChange(0, 9);
    EXPECT_EQ(lineCode(units.word(7)), 42u);
    EXPECT_EQ(gainLabel(units.word(7)), "32dB");
    EXPECT_EQ(micCode(units.word(7)), 0u);  // only its own input's field
    EXPECT_EQ(units.at(1).sessionSaverByte(3), 0);
    EXPECT_EQ(units.redraws[1], 1);
}

TEST_F(RelativeLinkTest, TheSourceIsClampedIntoItsBoundsFirst) {
    const struct {
        int source;      // global channel moved
        int movedTo;     // dB set on it
        int sourceAfter; // dB it is clamped to
        int otherAfter;  // dB of the other member
    } cases[] = {
        {0, 30, 22, 32},  // above the upper bound
        {7, 0, 24, 14},   // Line member below its lower bound
        {7, 28, 28, 18},  // within bounds
    };
    for (const auto& c : cases) {
        const int other = c.source == 0 ? 7 : 0;
        ASSERT_TRUE(setGain(units.at(c.source / 4), c.source % 4, c.movedTo, GainSource::Typed));
        linking.onLinkChange(c.source, 9);
        EXPECT_EQ(gainDb(units.word(c.source)), c.sourceAfter) << c.source << " " << c.movedTo;
        EXPECT_EQ(gainDb(units.word(other)), c.otherAfter) << c.source << " " << c.movedTo;
    }
}

TEST_F(RelativeLinkTest, TheLimitingMemberIsTheOneWithLeastHeadroom) {
    // A third member, Mic at 75 dB (code 61, headroom 5), joins on unit 0.
    ASSERT_TRUE(setGain(units.at(0), 2, 75, GainSource::Typed));
    ASSERT_TRUE(linking.assignLink(9, 2));
    // m = 6, H = 2 (the Line member still has the least headroom).
    EXPECT_EQ(linking.channel(2).lowerCode, 55);
    EXPECT_EQ(linking.channel(2).upperCode, 63);
    // The Line member leaves: H = 5 from the 75 dB member.
    ASSERT_TRUE(linking.assignLink(0, 7));
    EXPECT_EQ(linking.channel(0).upperCode, 11);
    EXPECT_EQ(linking.channel(2).upperCode, 66);
    EXPECT_EQ(linking.channel(2).lowerCode, 55);
    // Leaving ("None") takes nothing over and edits nothing.
    EXPECT_EQ(units.totalEdits(), 0);
    EXPECT_FALSE(linking.channel(7).linked);
    // A member's input change is announced with its own bus again.
    ASSERT_TRUE(setInput(units.at(0), 0, Input::Line));  // code 10 (0 dB) on Line
    linking.onLinkAssigned(0, 9);
    EXPECT_EQ(linking.relativeBase(0), 0);
    EXPECT_EQ(linking.channel(0).upperCode, 15);
}

TEST_F(LinkingTest, RestoringASavedTableWithoutLinksAsksNothing) {
    test::ScriptedShell shell;
    LinkTable saved{};
    saved[8] = 3;  // beyond the two active units
    EXPECT_TRUE(linking.reapplyLinks(saved, shell).empty());
    EXPECT_TRUE(shell.shown.empty());
    EXPECT_TRUE(drain(queue).empty());
}

TEST_F(LinkingTest, RestoringASavedTableAsksOnceAndAssignsWithoutTakeOver) {
    LinkTable saved{};
    saved[1] = 2;
    saved[4] = 2;
    saved[6] = 10;
    ASSERT_TRUE(setGain(units.at(0), 1, 60, GainSource::Typed));

    test::ScriptedShell no;
    no.answers = {Answer::No};
    EXPECT_TRUE(linking.reapplyLinks(saved, no).empty());
    ASSERT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(linking.table(), LinkTable{});

    test::ScriptedShell yes;
    yes.answers = {Answer::Yes};
    const auto assigned = linking.reapplyLinks(saved, yes);
    ASSERT_EQ(yes.shown.size(), 1u);
    EXPECT_EQ(yes.shown[0].text,
              "Would you like to restore the channel linkage you were using when you last closed "
              "Orvalink?\n\nThis will override any existing linkage present on the hardware.");
    EXPECT_EQ(yes.shown[0].caption, "Restore Previous Linkage");
    EXPECT_EQ(yes.shown[0].buttons, Buttons::YesNo);
    EXPECT_EQ(assigned, (std::vector<LinkAssignment>{{1, 2}, {4, 2}, {6, 10}}));
    EXPECT_EQ(assigned[2].label(), "R2");
    EXPECT_EQ(linking.table(), saved);
    EXPECT_EQ(units.totalEdits(), 0);
    EXPECT_EQ(drain(queue), (std::vector<Message>{{msg::kChannelChanged, event::kLinkChanged, 1},
                                                  {msg::kChannelChanged, event::kLinkChanged, 4},
                                                  {msg::kChannelChanged, event::kLinkChanged, 6}}));
}

TEST_F(LinkingTest, ReapplyingTheCurrentTableAsksNothingAndRecomputes) {
    ASSERT_TRUE(linking.assignLink(9, 0));
    ASSERT_TRUE(linking.assignLink(9, 5));
    ASSERT_TRUE(linking.assignLink(1, 2));
    (void)drain(queue);
    // The units changed under the table (the active list was rebuilt).
    ASSERT_TRUE(setGain(units.at(1), 1, 70, GainSource::Typed));

    const auto assigned = linking.reapplyLinks();
    EXPECT_EQ(assigned, (std::vector<LinkAssignment>{{0, 9}, {2, 1}, {5, 9}}));
    EXPECT_EQ(drain(queue).size(), 3u);
    EXPECT_EQ(linking.relativeBase(5), 70);
    EXPECT_EQ(linking.channel(0).upperCode, 10);
    EXPECT_EQ(units.totalEdits(), 0);
}

TEST(LinkAdoption, UnitLinkBytesGiveBusesOneToThreeAndNineToEleven) {
    ParameterImage image = ParameterImage::defaultImage();
    // Channel 0: 0x01 → bus 1; channel 1: 0x04 (no low bits) → none;
    // channel 2: 0x13 → bus 11; channel 3: 0x22 → bus 10.
    image[word::kUnitLink] = 0x22130401u;
    const auto held = unitHeldLinks(2, image);
    EXPECT_EQ(held, (std::vector<LinkAssignment>{{8, 1}, {10, 11}, {11, 10}}));
    EXPECT_EQ(held[0].label(), "F1");
    EXPECT_EQ(held[1].label(), "R3");
    EXPECT_EQ(held[2].label(), "R2");
}

TEST_F(LinkingTest, AdoptingHeldLinksAssignsThemWithTheTakeOverAndLeavesTheUnitsUnedited) {
    units.at(0)[word::kUnitLink] = 0x00000200u;  // unit 0 channel 1 on bus 2
    units.at(1)[word::kUnitLink] = 0x12000002u;  // unit 1 channel 0 on bus 2, channel 3 on R2
    ASSERT_TRUE(setGain(units.at(0), 1, 60, GainSource::Typed));
    units.at(1)[word::channelExtra(0)] = 7;

    const auto adopted = linking.adoptUnitLinks();
    EXPECT_EQ(adopted, (std::vector<LinkAssignment>{{1, 2}, {4, 2}, {7, 10}}));
    EXPECT_EQ(linking.busOf(1), 2);
    EXPECT_EQ(linking.busOf(4), 2);
    EXPECT_EQ(linking.busOf(7), 10);
    // Unit 1 channel 0 joined a bus unit 0 channel 1 was already on.
    EXPECT_EQ(micCode(units.word(4)), 46u);
    EXPECT_EQ(units.at(1)[word::channelExtra(0)], 0u);
    EXPECT_EQ(units.unedited, (std::vector<int>{0, 1}));
    // Plug-ins hear of each link; nothing else is asked for.
    EXPECT_EQ(drain(queue), (std::vector<Message>{{msg::kChannelChanged, event::kLinkChanged, 1},
                                                  {msg::kChannelChanged, event::kLinkChanged, 4},
                                                  {msg::kChannelChanged, event::kLinkChanged, 7}}));
}

TEST(LinkLabels, LabelsAndTheLinkBusPopup) {
    const struct {
        int bus;
        const char* label;
        const char* item;
    } cases[] = {{0, "--", "None"},          {1, "F1", "Link Bus 1"},
                 {8, "F8", "Link Bus 8"},    {9, "R1", "R Link Bus 1"},
                 {16, "R8", "R Link Bus 8"}};
    const auto items = linkMenuItems(9);
    ASSERT_EQ(items.size(), 17u);
    for (const auto& c : cases) {
        EXPECT_EQ(linkLabel(c.bus), c.label);
        const MenuItem& item = items[static_cast<std::size_t>(c.bus)];
        EXPECT_EQ(item.text, c.item);
        EXPECT_NE(item.command, 0);  // 0 means the popup was closed
        EXPECT_EQ(busOfLinkCommand(item.command), c.bus);
        EXPECT_EQ(item.checked, c.bus == 9);
    }
    EXPECT_EQ(linkLabel(17), "--");
    EXPECT_EQ(busOfLinkCommand(0), std::nullopt);
}

}  // namespace
}  // namespace quadrel::units
