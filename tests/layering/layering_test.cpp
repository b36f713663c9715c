// The layers keep their direction: no file includes from a layer above its
// own, and the simulated unit takes only the frame code of the unit link.
#include "tests/layering/include_rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quadrel::layering {
namespace {

// Runs over the real source tree and lists each violation as file:line followed by the header, so
// a failure names every offending include.
TEST(Layering, NoFileIncludesALayerAboveItsOwn) {
    const auto violations = findViolations(QUADREL_SOURCE_DIR);
    std::string list;
    for (const auto& v : violations)
        list += v.file + ":" + std::to_string(v.line) + " includes " + v.header + "\n";
    EXPECT_TRUE(violations.empty()) << list;
}

// Checks the table in cmake/layers.txt, pair by pair. A file is allowed a header either because
// its rule lists it or because no rule covers the file, as with the tests file at the end.
TEST(Layering, RulesByFolder) {
    struct Case {
        const char* file;
        const char* header;
        bool allowed;
    };
    // The cases include files in deeper folders such as persist/store/ and bridge/server/. These
    // pick the longest matching rule, so the two bridge files get different answers for
    // units/edits.h.
    const Case cases[] = {
        {"platform/ipv4.cpp", "platform/ipv4.h", true},
        {"platform/ipv4.cpp", "protocol/frame.h", false},
        {"protocol/frame.cpp", "platform/ipv4.h", true},
        {"protocol/frame.cpp", "link/unit_link.h", false},
        {"link/unit_link.cpp", "units/edits.h", false},
        {"units/edits.cpp", "link/commands.h", true},
        {"units/edits.cpp", "persist/store/settings_store.h", false},
        {"persist/store/store_values.cpp", "maintenance/model_menu.h", false},
        {"persist/store/store_values.cpp", "persist/files/settings_records.h", false},
        {"persist/files/settings_files.cpp", "persist/store/settings_store.h", false},
        {"maintenance/model_menu.cpp", "persist/files/settings_records.h", false},
        {"bridge/pipe_message.cpp", "protocol/frame.h", false},
        {"bridge/pipe_message.cpp", "platform/ipv4.h", true},
        {"bridge/pipe_message.cpp", "units/edits.h", false},
        {"bridge/server/pipe_server.cpp", "units/edits.h", true},
        {"bridge/server/pipe_server.cpp", "surface/panel/unit_panel.h", false},
        // The simulator shares the frame code, never the client.
        {"sim/sim_unit.cpp", "protocol/frame.h", true},
        {"sim/sim_unit.cpp", "link/unit_link.h", false},
        {"sim/sim_unit.cpp", "link/frame.hpp", false},
        {"sim/sim_unit.cpp", "units/edits.h", false},
        // ...and of the firmware, only the image layout its boot code checks.
        {"sim/firmware_area.cpp", "protocol/firmware_image_format.h", true},
        {"sim/firmware_area.cpp", "maintenance/firmware_image.h", false},
        // Graphics are below link and units, and below the surface that uses them.
        {"graphics/raster/surface.cpp", "surface/skin/image_ids.h", false},
        {"graphics/drawing/canvas.cpp", "graphics/fonts/font_designs.h", true},
        {"graphics/raster/png_writer.cpp", "protocol/frame.h", false},
        {"graphics/raster/png_writer.cpp", "platform/byte_io.h", true},
        {"surface/panel/channel_strip.cpp", "surface/app/application.h", false},
        {"surface/panel/channel_strip.cpp", "surface/widgets/cs_knob.h", true},
        {"surface/render/render_scene.cpp", "quadrelctl/edit_command.h", false},
        {"surface/app/units_pane.cpp", "surface/qt/main_window.h", false},
        {"surface/qt/main_window.cpp", "surface/app/application.h", true},
        {"quadrelctl/main.cpp", "surface/qt/program.h", false},
        {"quadrelctl/pipe_commands.cpp", "bridge/pipe_protocol.h", true},
        {"tests/units/roster_test.cpp", "surface/qt/program.h", true},
    };
    // The message names the pair, because a wrong answer alone does not show which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(mayInclude(c.file, c.header), c.allowed) << c.file << " -> " << c.header;
}

// The first two lines are skipped. Each indented line adds to sim/, and the indented comment
// between them is skipped without ending sim/. Entries keep the order in which they are read.
TEST(Layering, TableLinesGoOnAfterBlanksAndSkipComments) {
    std::istringstream in(
        "# comment\n"
        "\n"
        "link/      platform/ link/\n"
        "sim/       platform/ sim/\n"
        "           protocol/frame.h\n"
        "  # a comment between goes nowhere\n"
        "           protocol/status.h\n");
    const std::vector<Layer> layers = parseLayers(in);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].folder, "link/");
    EXPECT_EQ(layers[0].allowed, (std::vector<std::string>{"platform/", "link/"}));
    EXPECT_EQ(layers[1].folder, "sim/");
    EXPECT_EQ(layers[1].allowed,
              (std::vector<std::string>{"platform/", "sim/", "protocol/frame.h", "protocol/status.h"}));
}

}  // namespace
}  // namespace quadrel::layering
