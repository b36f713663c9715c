// The group and the module entry: types, instance creation and its refusal,
// page tables, and the counted opens that keep one group per process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/framework/module.h"
#include "tests/plugin/test_plugin.h"

namespace quadrel::plugin::framework {
namespace {

using testing::RecordingHost;
using testing::TestGroup;
using testing::TestInstance;
using testing::TestPlugin;

// Checks the framework's type registry, group and module entry against TestGroup and
// RecordingHost. It covers which types the registry refuses, that a stored type keeps its address
// as more are added, how a group creates instances or reports unknown types and refusals, and the
// group's view classes, text styles and page tables. For Module, it checks how opens and closes
// are counted so that one group and one open resource file exist from the first open to the last
// close. RecordingResources keeps each path it is asked to open and counts each close.
TEST(StemFormats, ChannelCounts) {
    // One entry per format index from 0 to kStemFormatCount - 1, so the array length must match
    // kStemFormatCount; indices outside that range give 0 channels.
    const int expected[] = {1, 2, 3, 4, 4, 5, 6, 6, 7, 7, 8};
    for (int f = 0; f < kStemFormatCount; ++f) EXPECT_EQ(stemFormatChannels(f), expected[f]) << f;
    EXPECT_EQ(stemFormatChannels(-1), 0);
    EXPECT_EQ(stemFormatChannels(kStemFormatCount), 0);
}

TEST(TypeRegistry, RefusesTypesItCannotOffer) {
    TypeRegistry r;
    auto factory = [](const PluginType& t, Group& g) { return std::make_unique<TestInstance>(t, g); };
    const PluginType good{fourCharCode("AAAA"), 0, "T", 0, 10, ProcessForm::Offline, factory, {}, {}};
    EXPECT_TRUE(r.add(good));
    // A repeated ID is refused rather than replacing the first entry.
    EXPECT_FALSE(r.add(good));  // ID taken
    PluginType noId = good, noFactory = good, badFormat = good;
    noId.id = 0;
    noFactory.id = fourCharCode("AAAB");
    noFactory.factory = nullptr;
    badFormat.id = fourCharCode("AAAC");
    // kStemFormatCount is one past the last valid format, so it is the smallest value out of
    // range.
    badFormat.outputFormat = kStemFormatCount;
    EXPECT_FALSE(r.add(noId));
    EXPECT_FALSE(r.add(noFactory));
    EXPECT_FALSE(r.add(badFormat));
    // Each refused add left nothing behind, so only the first entry remains.
    EXPECT_EQ(r.types().size(), 1u);
}

TEST(TypeRegistry, ATypeStaysWhereItIsWhileMoreAreAdded) {
    TypeRegistry r;
    auto factory = [](const PluginType& t, Group& g) { return std::make_unique<TestInstance>(t, g); };
    ASSERT_TRUE(r.add({fourCharCode("AAAA"), 0, "T", 0, 0, ProcessForm::Offline, factory, {}, {}}));
    const PluginType* first = r.find(fourCharCode("AAAA"));
    // Adds 25 × 26 = 650 more types with different third and fourth characters; a store that moved
    // its elements when it grew would leave first dangling.
    for (char c = 'B'; c <= 'Z'; ++c)
        for (char d = 'A'; d <= 'Z'; ++d)
            ASSERT_TRUE(r.add({fourCharCode('A', 'A', c, d), 0, "T", 0, 0, ProcessForm::Offline, factory, {}, {}}));
    EXPECT_EQ(r.find(fourCharCode("AAAA")), first);  // instances hold on to their type
}

TEST(Group, CreatesInitialisedInstancesOfRegisteredTypes) {
    TestPlugin p;
    ASSERT_NE(p.instance, nullptr);
    // initialise runs exactly once per created instance.
    EXPECT_EQ(p.instance->initialised, 1);
    EXPECT_EQ(p.instance->type().id, testing::kRealtimeType);
    ASSERT_TRUE(p.instance->type().dsp);
    // 105 is the DspCodeDescription that registerTypes gives only the realtime copy.
    EXPECT_EQ(p.instance->type().dsp->templateResource, 105);
    EXPECT_EQ(&p.instance->group(), &p.group);
    EXPECT_EQ(p.group.types().types().size(), 2u);
}

TEST(Group, AnUnknownTypeOrARefusalGivesItsCodeAndNoInstance) {
    RecordingHost host;
    TestGroup group(host);
    group.hostRegisterTypes();
    // "ZZZZ" was never registered, so the group reports kUnknownPluginType without calling
    // createInstance.
    auto unknown = group.hostCreateInstance(fourCharCode("ZZZZ"));
    EXPECT_EQ(unknown.error, kUnknownPluginType);
    EXPECT_EQ(unknown.instance, nullptr);

    // The refusal comes from TestGroup's createInstance override, so exactly one message reaches
    // the host.
    group.refuse = true;
    auto refused = group.hostCreateInstance(testing::kOfflineType);
    EXPECT_EQ(refused.error, kInstanceRefused);
    EXPECT_EQ(refused.instance, nullptr);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].second, "taken");
}

TEST(Group, ViewClassesTextStylesAndPageTables) {
    TestPlugin p;
    EXPECT_TRUE(p.group.viewFactory().hasClass("Dial"));
    // An unregistered class name yields nullptr rather than a view.
    EXPECT_EQ(p.group.viewFactory().create("Nothing", {}), nullptr);
    EXPECT_EQ(p.group.viewFactory().textStyle("labels"), (std::pair<int, int>{3, -42}));
    // "AAAB" is not registered; the page table comes straight from TestGroup's override, which
    // never looks the ID up.
    EXPECT_EQ(p.group.hostPageTable(fourCharCode("AAAB")), "<doc AAAB>");
    EXPECT_EQ(p.group.hostPageTableLength(fourCharCode("AAAB")), 14u);
}

TEST(ViewFactory, ANameRegisteredAgainReplacesTheEarlierClass) {
    ViewFactory f;
    f.registerClass("PictButton", [](const ViewPlacement& s) { return std::make_unique<View>(s.id); });
    // The later registration wins, so the view carries "mine" rather than the placement's "Phan".
    f.registerClass("PictButton", [](const ViewPlacement&) { return std::make_unique<View>(fourCharCode("mine")); });
    EXPECT_EQ(f.create("PictButton", {fourCharCode("Phan"), 0, {}})->id(), fourCharCode("mine"));
}

struct RecordingResources final : ResourceFile {
    // Records the path even when it then reports failure through openable.
    bool open(const std::string& path) override {
        opened.push_back(path);
        return openable;
    }
    void close() override { ++closes; }
    std::vector<std::string> opened;
    int closes = 0;
    bool openable = true;
};

TEST(Module, TheFirstOpenCreatesTheGroupAndTheLastCloseEndsIt) {
    RecordingHost host;
    RecordingResources resources;
    int groups = 0;
    // The factory counts its calls, so a test can tell a reused group from a newly made one.
    Module m([&](HostServices& h) { ++groups; return std::make_unique<TestGroup>(h); }, host, &resources);

    // Any code other than kModuleOpenCode is refused before anything is counted or created.
    EXPECT_EQ(m.open(0x48, "/x/libTavo.so"), kWrongOpenCode);
    EXPECT_EQ(m.openCount(), 0);
    EXPECT_EQ(m.group(), nullptr);

    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    ASSERT_NE(m.group(), nullptr);
    // The resource path is the module path with ".rsr" appended.
    EXPECT_EQ(resources.opened, (std::vector<std::string>{"/x/libTavo.so.rsr"}));
    EXPECT_TRUE(m.group()->viewFactory().hasClass("Dial"));  // registered at creation
    Group* first = m.group();
    // A second open while one is counted returns the same group, and the factory has still run
    // only once.
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    EXPECT_EQ(m.group(), first);
    EXPECT_EQ(groups, 1);

    // The count drops from 2 to 1, so the group and the resources both stay.
    m.close();
    EXPECT_EQ(m.group(), first);
    EXPECT_EQ(resources.closes, 0);
    // The last counted close ends the group and closes the resources once.
    m.close();
    EXPECT_EQ(m.group(), nullptr);
    EXPECT_EQ(resources.closes, 1);
    m.close();  // one too many: nothing
    EXPECT_EQ(m.openCount(), 0);

    // The factory runs again, so a new group is made rather than the old one revived.
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);  // a new process life
    EXPECT_EQ(groups, 2);
}

// NewPlugIn creates the group, as its contract says; a later first open
// takes that group and gives it its resources. It only said whether a group
// existed.
TEST(Module, NewPlugInCreatesTheGroup) {
    RecordingHost host;
    RecordingResources resources;
    int groups = 0;
    Module m([&](HostServices& h) { ++groups; return std::make_unique<TestGroup>(h); }, host, &resources);
    // newPlugIn makes the group without counting an open; the later open takes that group, which
    // is why the one close below ends it and the factory ran once.
    EXPECT_EQ(m.newPlugIn(), kOk);
    ASSERT_NE(m.group(), nullptr);
    EXPECT_TRUE(m.group()->viewFactory().hasClass("Dial"));
    EXPECT_EQ(m.newPlugIn(), kOk);
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    EXPECT_EQ(groups, 1);
    m.close();
    EXPECT_EQ(m.group(), nullptr);

    // A factory that gives no group makes newPlugIn report kGroupCreationFailed.
    Module failing([](HostServices&) { return std::unique_ptr<Group>(); }, host, &resources);
    EXPECT_EQ(failing.newPlugIn(), kGroupCreationFailed);
}

TEST(Module, AFailedGroupCreationClosesTheResourcesAndStaysFailed) {
    RecordingHost host;
    RecordingResources resources;
    Module m([](HostServices&) { return std::unique_ptr<Group>(); }, host, &resources);
    // Group creation fails after the resources were opened, so they are closed right away, once.
    EXPECT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kGroupCreationFailed);
    EXPECT_EQ(resources.closes, 1);
    // A later open while the first is still counted reports the same failure
    // rather than success without a group.
    EXPECT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kGroupCreationFailed);
    // Both failed opens were counted, so two closes bring the count to zero without closing the
    // resources again.
    m.close();
    m.close();
    EXPECT_EQ(resources.closes, 1);
    EXPECT_EQ(m.openCount(), 0);
}

TEST(Module, UnopenableResourcesAreNotClosed) {
    RecordingHost host;
    RecordingResources resources;
    // The resources refuse to open, yet the module still opens with its group, and close then
    // never closes what was never opened.
    resources.openable = false;
    Module m([](HostServices& h) { return std::make_unique<TestGroup>(h); }, host, &resources);
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    m.close();
    EXPECT_EQ(resources.closes, 0);
}

}  // namespace
}  // namespace quadrel::plugin::framework
