// The group and the module entry: types, instance creation and its refusal,
// page tables, and the counted opens that keep one group per process.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/framework/module.h"
#include "plugin/framework/module_path.h"
#include "tests/plugin/framework/test_plugin.h"

namespace quadrel::plugin::framework {
namespace {

using testing::RecordingHost;
using testing::TestGroup;
using testing::TestInstance;
using testing::TestPlugin;

TEST(StemFormats, ChannelCounts) {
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
    EXPECT_FALSE(r.add(good));  // ID taken
    PluginType noId = good, noFactory = good, badFormat = good;
    noId.id = 0;
    noFactory.id = fourCharCode("AAAB");
    noFactory.factory = nullptr;
    badFormat.id = fourCharCode("AAAC");
    badFormat.outputFormat = kStemFormatCount;
    EXPECT_FALSE(r.add(noId));
    EXPECT_FALSE(r.add(noFactory));
    EXPECT_FALSE(r.add(badFormat));
    EXPECT_EQ(r.types().size(), 1u);
}

TEST(TypeRegistry, ATypeStaysWhereItIsWhileMoreAreAdded) {
    TypeRegistry r;
    auto factory = [](const PluginType& t, Group& g) { return std::make_unique<TestInstance>(t, g); };
    ASSERT_TRUE(r.add({fourCharCode("AAAA"), 0, "T", 0, 0, ProcessForm::Offline, factory, {}, {}}));
    const PluginType* first = r.find(fourCharCode("AAAA"));
    for (char c = 'B'; c <= 'Z'; ++c)
        for (char d = 'A'; d <= 'Z'; ++d)
            ASSERT_TRUE(r.add({fourCharCode('A', 'A', c, d), 0, "T", 0, 0, ProcessForm::Offline, factory, {}, {}}));
    EXPECT_EQ(r.find(fourCharCode("AAAA")), first);  // instances hold on to their type
}

TEST(Group, CreatesInitialisedInstancesOfRegisteredTypes) {
    TestPlugin p;
    ASSERT_NE(p.instance, nullptr);
    EXPECT_EQ(p.instance->initialised, 1);
    EXPECT_EQ(p.instance->type().id, testing::kRealtimeType);
    ASSERT_TRUE(p.instance->type().dsp);
    EXPECT_EQ(p.instance->type().dsp->templateResource, 105);
    EXPECT_EQ(&p.instance->group(), &p.group);
    EXPECT_EQ(p.group.types().types().size(), 2u);
}

TEST(Group, AnUnknownTypeOrARefusalGivesItsCodeAndNoInstance) {
    RecordingHost host;
    TestGroup group(host);
    group.hostRegisterTypes();
    auto unknown = group.hostCreateInstance(fourCharCode("ZZZZ"));
    EXPECT_EQ(unknown.error, kUnknownPluginType);
    EXPECT_EQ(unknown.instance, nullptr);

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
    EXPECT_EQ(p.group.viewFactory().create("Nothing", {}), nullptr);
    EXPECT_EQ(p.group.viewFactory().textStyle("labels"), (std::pair<int, int>{3, -42}));
    EXPECT_EQ(p.group.hostPageTable(fourCharCode("AAAB")), "<doc AAAB>");
    EXPECT_EQ(p.group.hostPageTableLength(fourCharCode("AAAB")), 14u);
}

TEST(ViewFactory, ANameRegisteredAgainReplacesTheEarlierClass) {
    ViewFactory f;
    f.registerClass("PictButton", [](const ViewPlacement& s) { return std::make_unique<View>(s.id); });
    f.registerClass("PictButton", [](const ViewPlacement&) { return std::make_unique<View>(fourCharCode("mine")); });
    EXPECT_EQ(f.create("PictButton", {fourCharCode("Phan"), 0, {}})->id(), fourCharCode("mine"));
}

struct RecordingResources final : ResourceFile {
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
    Module m([&](HostServices& h) { ++groups; return std::make_unique<TestGroup>(h); }, host, &resources);

    EXPECT_EQ(m.open(0x48, "/x/libTavo.so"), kWrongOpenCode);
    EXPECT_EQ(m.openCount(), 0);
    EXPECT_EQ(m.group(), nullptr);

    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    ASSERT_NE(m.group(), nullptr);
    EXPECT_EQ(resources.opened, (std::vector<std::string>{"/x/libTavo.so.rsr"}));
    EXPECT_TRUE(m.group()->viewFactory().hasClass("Dial"));  // registered at creation
    Group* first = m.group();
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    EXPECT_EQ(m.group(), first);
    EXPECT_EQ(groups, 1);

    m.close();
    EXPECT_EQ(m.group(), first);
    EXPECT_EQ(resources.closes, 0);
    m.close();
    EXPECT_EQ(m.group(), nullptr);
    EXPECT_EQ(resources.closes, 1);
    m.close();  // one too many: nothing
    EXPECT_EQ(m.openCount(), 0);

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
    EXPECT_EQ(m.newPlugIn(), kOk);
    ASSERT_NE(m.group(), nullptr);
    EXPECT_TRUE(m.group()->viewFactory().hasClass("Dial"));
    EXPECT_EQ(m.newPlugIn(), kOk);
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    EXPECT_EQ(groups, 1);
    m.close();
    EXPECT_EQ(m.group(), nullptr);

    Module failing([](HostServices&) { return std::unique_ptr<Group>(); }, host, &resources);
    EXPECT_EQ(failing.newPlugIn(), kGroupCreationFailed);
}

TEST(Module, AFailedGroupCreationClosesTheResourcesAndStaysFailed) {
    RecordingHost host;
    RecordingResources resources;
    Module m([](HostServices&) { return std::unique_ptr<Group>(); }, host, &resources);
    EXPECT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kGroupCreationFailed);
    EXPECT_EQ(resources.closes, 1);
    // A later open while the first is still counted reports the same failure
    // rather than success without a group.
    EXPECT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kGroupCreationFailed);
    m.close();
    m.close();
    EXPECT_EQ(resources.closes, 1);
    EXPECT_EQ(m.openCount(), 0);
}

TEST(Module, UnopenableResourcesAreNotClosed) {
    RecordingHost host;
    RecordingResources resources;
    resources.openable = false;
    Module m([](HostServices& h) { return std::make_unique<TestGroup>(h); }, host, &resources);
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    m.close();
    EXPECT_EQ(resources.closes, 0);
}

// The host asks for the types whenever it likes (libTavo.so's callers at every
// type count, LV2 at every instance); each group registers them once in its
// life. Steps: o open, c close, n NewPlugIn, r register.
TEST(Module, TypesAreRegisteredOncePerGroup) {
    struct Row {
        const char* steps;
        int registrations;  // by the group there is at the end; -1: there is none
        bool registered;
    };
    const Row rows[] = {
        {"r", -1, false},      // no group to register with
        {"orr", 1, true},      // asked again: still once
        {"oorcr", 1, true},    // a close that is not the last keeps them
        {"orc", -1, false},    // the last close ends them with the group
        {"orco", 0, false},    // the next group has not registered yet
        {"orcor", 1, true},    // and then registers its own
        {"nr", 1, true},       // NewPlugIn's group, before any open
        {"nrorc", -1, false},  // which goes at the last close like any other
    };
    for (const Row& row : rows) {
        RecordingHost host;
        Module m([](HostServices& h) { return std::make_unique<TestGroup>(h); }, host);
        for (const char* step = row.steps; *step; ++step) {
            switch (*step) {
            case 'o': ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk) << row.steps; break;
            case 'c': m.close(); break;
            case 'n': ASSERT_EQ(m.newPlugIn(), kOk) << row.steps; break;
            case 'r': m.registerTypes(); break;
            }
        }
        const auto* group = static_cast<const TestGroup*>(m.group());
        EXPECT_EQ(group ? group->typeRegistrations : -1, row.registrations) << row.steps;
        EXPECT_EQ(m.typesRegistered(), row.registered) << row.steps;
        if (group) {
            EXPECT_EQ(group->types().types().size(), row.registered ? 2u : 0u) << row.steps;
        }
    }
}

// What libTavo.so's resource-path routine reports as "opened".
TEST(Module, ResourcesAreOpenFromTheFirstOpenToTheLastClose) {
    struct Row {
        const char* what;
        bool openable;
        bool groupMade;
        bool openWhileOpen;
    };
    const Row rows[] = {
        {"a resource file", true, true, true},
        {"none next to the module", false, true, false},
        {"no group: the open is undone", true, false, false},
    };
    for (const Row& row : rows) {
        RecordingHost host;
        RecordingResources resources;
        resources.openable = row.openable;
        auto factory = [&](HostServices& h) {
            return row.groupMade ? std::make_unique<TestGroup>(h) : nullptr;
        };
        Module m(factory, host, &resources);
        EXPECT_FALSE(m.resourcesOpen()) << row.what;
        (void)m.open(kModuleOpenCode, "/x/libTavo.so");
        (void)m.open(kModuleOpenCode, "/x/libTavo.so");
        EXPECT_EQ(m.resourcesOpen(), row.openWhileOpen) << row.what;
        m.close();
        EXPECT_EQ(m.resourcesOpen(), row.openWhileOpen) << row.what << ": one open left";
        m.close();
        EXPECT_FALSE(m.resourcesOpen()) << row.what;
    }
}

// tavo.so's hosts make every instance with an open of its own, and every
// instance needs the types; an open that gives no group is not counted.
TEST(Module, AnInstancesOpenComesWithTheTypesOrIsUndone) {
    struct Row {
        const char* what;
        bool groupMade;
    };
    const Row rows[] = {{"a group", true}, {"no group", false}};
    for (const Row& row : rows) {
        RecordingHost host;
        auto factory = [&](HostServices& h) {
            return row.groupMade ? std::make_unique<TestGroup>(h) : nullptr;
        };
        Module m(factory, host);
        for (int opens = 1; opens <= 2; ++opens) {
            Group* group = m.openForInstance("/x/tavo.so");
            EXPECT_EQ(group, m.group()) << row.what;
            EXPECT_EQ(group != nullptr, row.groupMade) << row.what;
            EXPECT_EQ(m.openCount(), row.groupMade ? opens : 0) << row.what;
            EXPECT_EQ(m.typesRegistered(), row.groupMade) << row.what;
            if (group) {
                EXPECT_EQ(static_cast<TestGroup*>(group)->typeRegistrations, 1) << row.what;
                EXPECT_EQ(m.resourcePath(), "/x/tavo.so.rsr") << row.what;
            }
        }
    }
}

int anObjectOfThisProgram = 0;
void aFunctionOfThisProgram() {}

// Adapters find their module's file (and its resource file next to it) from
// an address inside the module.
TEST(LoadedFile, IsTheFileOfTheModuleHoldingTheAddress) {
    const int onTheStack = 0;
    const auto onTheHeap = std::make_unique<int>(0);
    struct Row {
        const char* what;
        const void* anchor;
        bool inThisProgram;
    };
    const Row rows[] = {
        {"a function", reinterpret_cast<const void*>(&aFunctionOfThisProgram), true},
        {"an object", &anObjectOfThisProgram, true},
        {"null", nullptr, false},
        {"the stack", &onTheStack, false},
        {"the heap", onTheHeap.get(), false},
    };
    // The loader names the program as it was started; its name is the same.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    for (const Row& row : rows) {
        const std::string file = loadedFileOf(row.anchor);
        if (row.inThisProgram) {
            EXPECT_EQ(std::filesystem::path(file).filename(), program.filename()) << row.what;
        } else {
            EXPECT_EQ(file, "") << row.what;
        }
    }
}

}  // namespace
}  // namespace quadrel::plugin::framework
