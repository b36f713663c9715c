// The instances a module keeps for hosts that hold only handles: a handle is
// followed only when it is one of ours, and instances go before their group.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "plugin/framework/instance_registry.h"
#include "plugin/framework/module.h"
#include "tests/plugin/framework/test_plugin.h"

namespace quadrel::plugin::framework {
namespace {

using testing::RecordingHost;
using testing::TestGroup;
using testing::TestInstance;
using testing::TestPlugin;

// An instance that says when it goes.
class WatchedInstance final : public TestInstance {
public:
    // The callback gets the instance's own address from its most-derived destructor, so it is
    // called while the instance's memory is still valid and the pointer equals the handle the
    // registry gave out.
    WatchedInstance(const PluginType& type, Group& group, std::function<void(const Instance*)> gone)
        : TestInstance(type, group), gone_(std::move(gone)) {}
    ~WatchedInstance() override { gone_(this); }

private:
    std::function<void(const Instance*)> gone_;
};

// find matches a handle only against the exact addresses of the instances this registry holds. An
// instance built elsewhere, or an address one byte into a held instance, gives null even though it
// points at a live object.
TEST(InstanceRegistry, FollowsOnlyItsOwnHandles) {
    TestPlugin p;
    const PluginType& type = *p.group.types().find(testing::kRealtimeType);
    InstanceRegistry registry;
    Instance* a = registry.add(std::make_unique<TestInstance>(type, p.group));
    Instance* b = registry.add(std::make_unique<TestInstance>(type, p.group));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A null instance is refused with null and never counted, so the size below stays at two.
    EXPECT_EQ(registry.add(nullptr), nullptr);
    struct Row {
        const char* what;
        const void* handle;
        const Instance* found;
    };
    const Row rows[] = {
        {"the first", a, a},
        {"the second", b, b},
        {"null", nullptr, nullptr},
        {"an instance made elsewhere", p.instance.get(), nullptr},
        {"inside an instance, not its start", reinterpret_cast<const char*>(a) + 1, nullptr},
    };
    for (const Row& row : rows) EXPECT_EQ(registry.find(row.handle), row.found) << row.what;
    EXPECT_EQ(registry.size(), 2u);
}

// remove gives ownership back to the caller without destroying anything, and clear destroys
// whatever is still held.
TEST(InstanceRegistry, RemoveHandsTheInstanceOverAndClearDestroysTheRest) {
    TestPlugin p;
    const PluginType& type = *p.group.types().find(testing::kRealtimeType);
    InstanceRegistry registry;
    // Each instance, as it goes, asks the registry for itself: it is out by
    // then, and the registry's lock is not held.
    std::vector<const Instance*> gone;
    std::vector<const Instance*> foundWhileGoing;
    // Records the order in which instances are destroyed, and what find returns for each one while
    // its destructor runs.
    auto watch = [&](const Instance* i) {
        gone.push_back(i);
        foundWhileGoing.push_back(registry.find(i));
    };
    Instance* a = registry.add(std::make_unique<WatchedInstance>(type, p.group, watch));
    Instance* b = registry.add(std::make_unique<WatchedInstance>(type, p.group, watch));
    Instance* c = registry.add(std::make_unique<WatchedInstance>(type, p.group, watch));

    std::unique_ptr<Instance> taken = registry.remove(b);
    EXPECT_EQ(taken.get(), b);
    EXPECT_TRUE(gone.empty()) << "the caller destroys what it took out";
    EXPECT_EQ(registry.find(b), nullptr);
    // Once b is out, a second remove finds nothing to hand over.
    EXPECT_EQ(registry.remove(b), nullptr);
    EXPECT_EQ(registry.remove(nullptr), nullptr);
    // Destroying the taken instance is what fires its callback, and by then find already gives
    // null for it.
    taken.reset();
    EXPECT_EQ(gone, (std::vector<const Instance*>{b}));

    registry.clear();
    ASSERT_EQ(gone.size(), 3u);
    const std::vector<const Instance*> rest{a, c};
    // clear leaves its destruction order open, so only b's place is fixed (it went first, by
    // reset).
    EXPECT_TRUE(std::is_permutation(gone.begin() + 1, gone.end(), rest.begin())) << "in any order";
    EXPECT_EQ(foundWhileGoing, (std::vector<const Instance*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.find(a), nullptr);
    // clear on an empty registry calls no destructors, so the count of destroyed instances stays
    // at three.
    registry.clear();  // nothing left: nothing happens
    EXPECT_EQ(gone.size(), 3u);
}

// libTavo.so's host may close the module with instances still made: the last
// close destroys them while their group still lives.
TEST(Module, TheLastCloseDestroysTheInstancesBeforeTheGroup) {
    // Sets a flag owned by the test when the group is destroyed, so the instance's callback can
    // tell whether its group still lived.
    struct WatchedGroup final : TestGroup {
        WatchedGroup(HostServices& host, bool& gone) : TestGroup(host), gone_(gone) {}
        ~WatchedGroup() override { gone_ = true; }
        bool& gone_;
    };
    RecordingHost host;
    bool groupGone = false;
    Module m([&](HostServices& h) { return std::make_unique<WatchedGroup>(h, groupGone); }, host);
    // Two opens make the count two, so the first close below is not the last.
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    ASSERT_EQ(m.open(kModuleOpenCode, "/x/libTavo.so"), kOk);
    // Registers the types so the realtime type can be looked up and dereferenced on the next line.
    m.registerTypes();
    const PluginType& type = *m.group()->types().find(testing::kRealtimeType);
    int instancesGone = 0;
    bool groupWasThere = false;
    auto watch = [&](const Instance*) {
        ++instancesGone;
        groupWasThere = !groupGone;
    };
    // The instance is handed to the module's own registry, which is what the last close empties.
    Instance* kept = m.instances().add(std::make_unique<WatchedInstance>(type, *m.group(), watch));

    m.close();
    EXPECT_EQ(m.instances().find(kept), kept) << "one open left";
    EXPECT_EQ(instancesGone, 0);
    // The last close destroys the held instance first, while the group is still alive
    // (groupWasThere), and only then the group.
    m.close();
    EXPECT_EQ(instancesGone, 1);
    EXPECT_TRUE(groupWasThere);
    EXPECT_TRUE(groupGone);
    EXPECT_EQ(m.instances().size(), 0u);
}

}  // namespace
}  // namespace quadrel::plugin::framework
