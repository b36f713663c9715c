// The remote control's stored choice: what is written reads back, anything
// else reads as the default (off).
#include <gtest/gtest.h>

#include "persist/store/remote_control_value.h"
#include "tests/persist/persist_fixtures.h"

namespace quadrel::persist {
namespace {

// Covers the default choice, port 1 with an empty list, and port 65535 with a list of several
// address forms.
TEST(RemoteControlValue, ChoicesReadBackAsWritten) {
    for (const RemoteControlChoice& c :
         {RemoteControlChoice{}, RemoteControlChoice{true, 1, true, ""},
          RemoteControlChoice{true, 65535, false, "local, 192.168.1.0/24 10.0.0.7"}}) {
        EXPECT_EQ(decodeRemoteControl(encodeRemoteControl(c)), c);
    }
    // A 2000-character list comes back clipped to kMaxAllowedText characters.
    RemoteControlChoice longList{true, 9000, true, std::string(2000, 'x')};
    EXPECT_EQ(decodeRemoteControl(encodeRemoteControl(longList))->allowed.size(), kMaxAllowedText);
}

TEST(RemoteControlValue, EveryOtherFormIsRefused) {
    // Each refused case below differs from this valid encoding in only one way.
    const std::vector<std::uint8_t> good = encodeRemoteControl({true, 9000, true, "local"});
    const auto changed = [&](std::size_t at, std::uint8_t v) {
        auto b = good;
        b[at] = v;
        return b;
    };
    auto longer = good;
    longer.push_back('x');
    const std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
    auto withZero = good;
    withZero.back() = 0;
    // The cases show what the decoder checks: a version byte at 0, flags at 1 and 2 that must be 0
    // or 1, a zero at 3, a nonzero port in bytes 4 and 5, and a list with no zero byte whose
    // length must match the one the header gives.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"empty", {}},
                 {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 7)},
                 {"another version", changed(0, 2)},
                 {"on neither 0 nor 1", changed(1, 2)},
                 {"interfaces neither 0 nor 1", changed(2, 7)},
                 {"byte 3 not 0", changed(3, 1)},
                 {"port 0", [&] { auto b = changed(4, 0); b[5] = 0; return b; }()},
                 {"list longer than said", longer},
                 {"list shorter than said", shorter},
                 {"a zero in the list", withZero}};
    for (const auto& c : cases) EXPECT_FALSE(decodeRemoteControl(c.bytes)) << c.what;
}

TEST(RemoteControlValue, TheStoreKeepsTheChoiceAndAMissingOneIsOff) {
    test::TempDir dir;
    SettingsStore store(dir.file("config"));
    store.setMakerName(kMakerName);
    store.setProgramName(kProgramName);
    // With no stored value the read gives the default choice, which is off.
    EXPECT_EQ(readRemoteControl(store), RemoteControlChoice{});
    const RemoteControlChoice on{true, 8000, true, "10.1.0.0/16"};
    ASSERT_TRUE(storeRemoteControl(store, on));
    EXPECT_EQ(readRemoteControl(store), on);
}

}  // namespace
}  // namespace quadrel::persist
