// The tavo.lv2 bundle as the LV2 tools see it: lilv lists and describes its
// plugins, lv2_validate accepts its Turtle against the LV2 schemas, and
// lv2apply renders a sound file through a plugin bit for bit. No Orvalink
// runs here (an empty runtime folder), so only Unit 1 Chn 1 starts.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plugin/lv2/tavo_lv2.h"
#include "tests/sim/temp_folder.h"
#include "tests/support/command_run.h"

namespace quadrel::plugin::testing {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Lv2Bundle : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"lv2ls", "lv2info", "lv2apply", "lv2_validate", "sord_validate"})
            if (test::runCommand(std::string("command -v ") + tool).exitCode != 0)
                GTEST_SKIP() << tool << " is not installed; scripts/setup/install_deps.sh installs it";
        std::filesystem::create_directories(folder.path() / "run");
        std::filesystem::create_directories(folder.path() / "home");
    }
    // A tool run with the build's bundle and folders of its own.
    test::CommandRun tool(const std::string& command) const {
        return test::runCommand("env LV2_PATH='" + std::string(TAVO_LV2_BUNDLE_PARENT) + "' XDG_RUNTIME_DIR='" +
                                folder.str() + "/run' HOME='" + folder.str() + "/home' " + command);
    }

    sim::test::TempFolder folder;
};

TEST_F(Lv2Bundle, LilvListsAndDescribesOnePluginPerChannel) {
    const test::CommandRun list = tool("lv2ls");
    ASSERT_EQ(list.exitCode, 0) << list.output;
    for (int i = 0; i < TAVO_LV2_UNITS * 4; ++i) EXPECT_TRUE(has(list.output, lv2::pluginUri(i) + "\n")) << i;
    EXPECT_FALSE(has(list.output, lv2::pluginUri(TAVO_LV2_UNITS * 4)));

    const test::CommandRun info = tool("lv2info " + lv2::pluginUri(5));
    ASSERT_EQ(info.exitCode, 0) << info.output;
    for (const char* part : {"Name:              Quadrel Unit 2 Chn 2", "Symbol:      gain\n", "Symbol:      gain_now\n",
                             "Symbol:      meter\n", "\"Mic\"", "\"Digi\"", "\"R8\"",
                             "http://lv2plug.in/ns/extensions/ui#X11UI", "http://lv2plug.in/ns/ext/state#interface"})
        EXPECT_TRUE(has(info.output, part)) << part << "\n" << info.output;
    // No bypass port: the plugin passes audio through whatever it says.
    EXPECT_FALSE(has(info.output, "Symbol:      bypa")) << info.output;
}

TEST_F(Lv2Bundle, Lv2ValidateAcceptsIt) {
    const test::CommandRun run =
        tool("lv2_validate '" + std::string(TAVO_LV2_BUNDLE) + "/manifest.ttl' '" + TAVO_LV2_BUNDLE + "/tavo.ttl'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "Found 0 errors")) << run.output;
}

struct Sound {
    SF_INFO info{};
    std::vector<float> samples;
};

bool writeSound(const std::string& path, const Sound& sound) {
    SF_INFO info = sound.info;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const auto n = sf_write_float(f, sound.samples.data(), static_cast<sf_count_t>(sound.samples.size()));
    sf_close(f);
    return n == static_cast<sf_count_t>(sound.samples.size());
}

Sound readSound(const std::string& path) {
    Sound sound;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (!f) return sound;
    sound.samples.resize(static_cast<std::size_t>(sound.info.frames * sound.info.channels));
    sf_read_float(f, sound.samples.data(), static_cast<sf_count_t>(sound.samples.size()));
    sf_close(f);
    return sound;
}

// A float file, so that neither side converts: what the plugin gives out is
// what lands in the file. Noise over the full scale, its extremes, the
// smallest numbers and a negative zero, in a length that is no multiple of a
// block.
TEST_F(Lv2Bundle, Lv2applyRendersASoundFileBitExact) {
    Sound in;
    in.info.samplerate = 48000;
    in.info.channels = 1;
    in.info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int i = 0; i < 48000 + 123; ++i) in.samples.push_back(noise(random));
    in.samples[10] = -1.0f;
    in.samples[11] = 1.0f;
    in.samples[12] = std::numeric_limits<float>::denorm_min();
    in.samples[13] = -0.0f;
    const std::string inPath = folder.str() + "/in.wav", outPath = folder.str() + "/out.wav";
    ASSERT_TRUE(writeSound(inPath, in));

    const test::CommandRun run = tool("lv2apply -i '" + inPath + "' -o '" + outPath + "' " + lv2::pluginUri(0));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Sound out = readSound(outPath);
    EXPECT_EQ(out.info.channels, 1);
    EXPECT_EQ(out.info.samplerate, 48000);
    ASSERT_EQ(out.samples.size(), in.samples.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < in.samples.size(); ++i)
        if (std::memcmp(&in.samples[i], &out.samples[i], sizeof(float)) != 0 && differ++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << in.samples[i] << " became " << out.samples[i];
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace quadrel::plugin::testing
