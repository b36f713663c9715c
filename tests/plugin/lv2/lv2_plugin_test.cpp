// tavo.so, the LV2 plugins, as a host loads them (dlopen, lv2_descriptor),
// against a stand-in Orvalink in this test's runtime folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <lv2/core/lv2.h>

#include "tests/bridge/pipe_fixture.h"
#include "tests/plugin/tavo/tavo_group_fixture.h"

namespace quadrel::plugin::testing {
namespace {

using bridge::ValueMessage;
namespace p = bridge::param;

class Lv2Plugin : public ::testing::Test {
protected:
    void SetUp() override {
        // The plugins find Orvalink's pipe in the runtime folder.
        ::setenv("XDG_RUNTIME_DIR", folder.folder().c_str(), 1);
        module = ::dlopen(TAVO_LV2_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << ::dlerror();
        lv2Descriptor = reinterpret_cast<LV2_Descriptor_Function>(::dlsym(module, "lv2_descriptor"));
        ASSERT_NE(lv2Descriptor, nullptr);
    }
    void TearDown() override {
        if (module) ::dlclose(module);
    }
    // The plugin of global channel `channel`, made as a host makes it.
    LV2_Handle instantiate(int channel) {
        const LV2_Descriptor* d = lv2Descriptor(static_cast<std::uint32_t>(channel));
        const LV2_Feature* const none[] = {nullptr};
        return d ? d->instantiate(d, 48000, TAVO_LV2_BUNDLE_DIR, none) : nullptr;
    }
    void cleanup(int channel, LV2_Handle handle) {
        if (handle) lv2Descriptor(static_cast<std::uint32_t>(channel))->cleanup(handle);
    }

    test::PipeFolder folder;
    void* module = nullptr;
    LV2_Descriptor_Function lv2Descriptor = nullptr;
};

// An instance binding its channel waits for Orvalink's answers (up to about
// 10 s when none comes). Another instance of the module is made meanwhile:
// instantiate used to hold the module's lock through those waits, so every
// other instance (and every cleanup) of the host waited for them too.
TEST_F(Lv2Plugin, AnInstanceWaitingForItsChannelHoldsNoOtherInstance) {
    FakeOrvalink server(folder.path(), {.units = 1, .holdStateOf = 0});
    ASSERT_TRUE(server.started());

    std::atomic<bool> firstMade{false};
    LV2_Handle first = nullptr;
    std::thread binding([&] {
        first = instantiate(0);
        firstMade.store(true);
    });
    // The first instance waits for channel 0's state, which is held.
    const bool waiting = server.eventuallyReceived({0, 0, p::kRequest, bridge::request::kState});
    EXPECT_TRUE(waiting);

    LV2_Handle second = instantiate(1);
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(server.received({0, 1, p::kRequest, bridge::request::kState}));
    EXPECT_FALSE(firstMade.load()) << "the second instance waited for the first one's binding";

    server.answerHeldState();
    binding.join();
    EXPECT_NE(first, nullptr);
    cleanup(1, second);
    cleanup(0, first);
}

}  // namespace
}  // namespace quadrel::plugin::testing
