// Who tells the server: the unit worker's read-back and a loaded settings
// file reach the plug-in through the server's change suppression.
#include <gtest/gtest.h>

#include "persist/files/active_settings_units.h"
#include "persist/files/settings_records.h"
#include "tests/bridge/server/pipe_server_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

namespace param = bridge::param;
using bridge::ValueMessage;

TEST_F(PipeServerTest, ChangesReadBackFromTheUnitReachThePlugin) {
    makeUnits(2);
    hello();
    primeUnit(1);
    std::uint32_t w = unit.params[units::word::channel(0)];
    w = units::channel_word::withField(w, 20, 4, 9);  // harmonics 9, on the unit's panel
    unit.setFromPanel(units::word::channel(0), w);
    ASSERT_TRUE(units::ok(unitAt(1).pollUnit()));
    pump();
    const auto out = withParameter(sent(), param::kHarmonics);
    EXPECT_EQ(out, (std::vector<ValueMessage>{{1, 0, param::kHarmonics, 9}}));
}

TEST_F(PipeServerTest, LoadedChannelFileIsSentWholeAgain) {
    makeUnits(0);
    hello();
    fromPlugin(0, 2, param::kRequest, bridge::request::kState);
    (void)sent();
    persist::ActiveSettingsUnits settingsUnits{active, &messages};
    units::ParameterImage file = unitAt(0).current();
    file[units::word::kScope] = 0;  // a channel file of channel 0
    ASSERT_TRUE(persist::applyChannelRecord(file, 0, 2, settingsUnits, linking, shell));
    pump();
    std::vector<int> params;
    for (const auto& m : sent())
        if (m.unit == 0 && m.channel == 2) params.push_back(m.parameter);
    EXPECT_EQ(params, (std::vector<int>{0, 1, 3, 5, 2, 4, 5, 6, 10, 11, 14, 15}));
}

}  // namespace
}  // namespace quadrel::test
