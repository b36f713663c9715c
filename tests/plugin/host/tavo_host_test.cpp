// tavo-host against the built libTavo.so with no Orvalink running: the types
// of Unit 1 Chn 1, instances inserted by name and ID, controls set by name
// and value text, a saved session reopened (the first restore is dropped)
// and recalled (applied), sound files rendered offline through an instance.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/command_run.h"

namespace {

// Runs the tavo-host program against the built module as a child shell command. Each test gets its
// own temporary folder as XDG_RUNTIME_DIR, and the checks read the program's printed output and
// exit status. One run takes a chain of commands that execute in order, so inserted instances and
// the current instance carry from command to command within that run. Session and sound files are
// written into the same folder, and TearDown removes it with everything in it. Sound files are
// written and read through libsndfile as 32-bit integer samples.
class TavoHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so folder then holds the path of the
        // folder it made.
        char folder[] = "/tmp/tavo-host-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
    }
    void TearDown() override { std::filesystem::remove_all(runtime_); }

    struct Run {
        std::string out;
        int status = -1;
    };
    // Runs tavo-host with its own empty runtime folder (so no Orvalink).
    Run host(const std::string& arguments) const {
        // The arguments are pasted in unquoted, so tests quote names that contain spaces
        // themselves, as in 'Unit 1 Chn 1'.
        const quadrel::test::CommandRun done = quadrel::test::runCommand(
            "XDG_RUNTIME_DIR=" + runtime_ + " " + TAVO_HOST_PATH + " --module " + TAVO_MODULE_PATH + " " +
            arguments);
        return {done.output, done.exitCode};
    }
    std::string runtime_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TavoHost, ListsOneChannelsTypesWithoutOrvalink) {
    // Each listed type shows its ID, its form, its input/output format and its name, followed by a
    // total count of 22.
    const Run r = host("types");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.starts_with("AAAA offline  format 0/0  Quadrel Unit 1 Chn 1\n"
                                  "BAAA realtime format 0/0  Quadrel Unit 1 Chn 1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "BKAA realtime format 10/10  Quadrel Unit 1 Chn 1\n22 types\n")) << r.out;
}

TEST_F(TavoHost, InsertsByNameAndIdAndSetsControls) {
    // The first insert is by name and yields AAAA, the second by ID yields BAAA. The sets then go
    // to the latest instance, taking control names in part ('Input' for Input Selection) and value
    // texts in lowercase that show in their own case.
    const Run r = host("insert 'Unit 1 Chn 1' insert BAAA set gain 30 set 'Input' line set Harmonics 5 "
                       "set 'Link' r8 show");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "inserted 1: AAAA Quadrel Unit 1 Chn 1\ninserted 2: BAAA Quadrel Unit 1 Chn 1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Gain = 30 dB\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Input Selection = Line\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Harmonics = --\n")) << r.out;  // disabled on Line, set back
    EXPECT_TRUE(has(r.out, "instance 2: BAAA\n")) << r.out;
    // Each show line gives the control's index, its ID, its padded name and its value text.
    EXPECT_TRUE(has(r.out, " 10 link Link Buss          = R8 ")) << r.out;
    EXPECT_TRUE(has(r.out, " 11 prea Pre-amp Emulation  = FLAT ")) << r.out;
    // With no unit to report, every meter and indicator reads zero.
    EXPECT_TRUE(has(r.out, "meter level 0 clip 0\nindicators channel 0 clip 0 session-saver 0 pulled 0\n"))
        << r.out;
}

TEST_F(TavoHost, RefusalsAndMistakesAreReported) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"insert ZZZZ", "no type ZZZZ\n"},
        {"insert AAAA set volume 3", "set: no control volume\n"},
        {"set gain 3", "set: no instance\n"},
        {"insert AAAA set gain loud", "set: Gain takes no value loud\n"},
        {"frobnicate", "unknown command: frobnicate\n"},
        {"insert", "insert: missing argument\n"},
        {"render /nonexistent/in.wav", "render: missing argument\n"},
        {"render /nonexistent/in.wav /nonexistent/out.wav", "render: cannot read /nonexistent/in.wav: "},
        {"insert BAAA render /nonexistent/in.wav /nonexistent/out.wav",
         "render: instance 1 (BAAA) is not an offline instance\n"},
    };
    // Every case must exit with status 1. With one path, render stops at its missing argument;
    // with two, it stops while reading the input.
    for (const auto& c : cases) {
        const Run r = host(c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_TRUE(has(r.out, c.says)) << c.arguments << ":\n" << r.out;
    }
    // Only a nonzero status is required when the module itself cannot be loaded.
    EXPECT_NE(host("--module /nonexistent/libTavo.so types").status, 0);
    // A list takes an unknown text as its first value, as the host's text entry does.
    EXPECT_TRUE(has(host("insert AAAA set link Q9").out, "Link Buss = F1\n"));
}

TEST_F(TavoHost, SavedSessionReopensWithPresentStateAndRecallsSaved) {
    const std::string file = runtime_ + "/session.txt";
    // One instance is saved with gain 30 and phantom on.
    Run r = host("insert AAAA set gain 30 set phan on idle 2 save " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "saved 1 instances to " + file)) << r.out;
    // The file holds the type ID, the chunk ID and the chunk data as whitespace-separated words.
    std::ifstream in(file);
    std::string type, chunkId, data;
    in >> type >> chunkId >> data;
    EXPECT_EQ(type, "AAAA");
    EXPECT_EQ(chunkId, "QCCS");
    // The data text takes two characters per byte: 2 × (8 + 96 + 4) = 216.
    EXPECT_EQ(data.size(), 2u * (8 + 8 * 12 + 4)) << data;  // header, 12 controls, check

    // Both restores happen in one run; the output is split at "recalled 1" to tell the reopened
    // state from the recalled one.
    r = host("open " + file + " show recall " + file + " show");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto recalled = r.out.find("recalled 1\n");
    ASSERT_NE(recalled, std::string::npos) << r.out;
    const std::string reopened = r.out.substr(0, recalled), after = r.out.substr(recalled);
    // The reopened instance shows the default 14 dB, not the saved 30.
    EXPECT_TRUE(has(reopened, "  7 gain Gain               = 14 dB ")) << reopened;
    EXPECT_TRUE(has(after, "  7 gain Gain               = 30 dB ")) << after;
    // Phantom power is never taken from stored settings.
    EXPECT_TRUE(has(after, "  3 phan Phantom Power      = Off ")) << after;
}

// A sound file as whole frames of 32-bit samples (integer formats come back
// shifted to the top bits), with its format.
struct Sound {
    // Set by the caller before a write; filled in by sf_open on a read.
    SF_INFO info{};
    std::vector<int> samples;  // interleaved
    // Samples are interleaved, so frame f, channel c sits at f × channels + c.
    int at(sf_count_t frame, int channel) const {
        return samples[static_cast<std::size_t>(frame * info.channels + channel)];
    }
};

// Writes whole frames only, so a trailing partial frame is dropped; it fails unless every frame
// was written.
bool writeSound(const std::string& path, Sound& sound) {
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &sound.info);
    if (!f) return false;
    const auto frames = static_cast<sf_count_t>(sound.samples.size()) / sound.info.channels;
    const bool ok = sf_writef_int(f, sound.samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// Clears the sound first so a failed open leaves it empty, then sizes samples from the frame and
// channel counts that sf_open reported.
bool readSound(const std::string& path, Sound& sound) {
    sound = {};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &sound.info);
    if (!f) return false;
    sound.samples.resize(static_cast<std::size_t>(sound.info.frames * sound.info.channels));
    const bool ok = sf_readf_int(f, sound.samples.data(), sound.info.frames) == sound.info.frames;
    sf_close(f);
    return ok;
}

// Every output takes the input of its number; an output without one is
// silent for as long as the input. The file keeps its rate and sample
// format, and its channels are the instance's outputs.
TEST_F(TavoHost, RendersSoundFilesThroughAnOfflineInstanceSampleForSample) {
    const struct {
        const char* name;
        const char* before;  // tavo-host commands before the render
        int channels;        // the input file's
        int format;
        int rate;
        int outputs;         // the instance's
        const char* says;
    } cases[] = {
        {"mono through the first offline type", "", 1, SF_FORMAT_PCM_16, 44100, 1, "inserted 1: AAAA "},
        {"stereo through a stereo instance", "insert ABAA", 2, SF_FORMAT_PCM_16, 48000, 2, ""},
        {"mono through a stereo instance", "insert ABAA", 1, SF_FORMAT_PCM_24, 96000, 2, ""},
        {"stereo through a mono instance", "insert AAAA", 2, SF_FORMAT_PCM_16, 22050, 1, ""},
        {"float stereo through six channels", "insert AGAA", 2, SF_FORMAT_FLOAT, 48000, 6, ""},
        {"the current instance", "insert ABAA insert AAAA use 1", 2, SF_FORMAT_PCM_16, 44100, 2, ""},
        {"the first left when none is current", "insert AAAA insert ABAA remove", 2, SF_FORMAT_PCM_16, 44100, 1,
         ""},
    };
    // 2500 = 2 × 1024 + 452, so the last block is short.
    const sf_count_t frames = 2500;  // blocks of 1024 and a short last one
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sound in;
        in.info.samplerate = c.rate;
        in.info.channels = c.channels;
        in.info.format = SF_FORMAT_WAV | c.format;
        // Frame 0 holds INT32_MIN on channel 0 and INT32_MAX on every other channel. Each later
        // frame wraps f × 2654435761 × (ch + 1) into the signed 32-bit range; for example f = 1,
        // ch = 0 gives 2654435761 - 2147483648 = 506952113.
        for (sf_count_t f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.channels; ++ch) {
                // Full scale both ways, and different on every channel.
                const long long v = f == 0 ? (ch == 0 ? INT32_MIN : INT32_MAX)
                                           : (f * 2654435761LL * (ch + 1)) % 4294967296LL - 2147483648LL;
                // Clears the low 16 bits for 16-bit files and the low 8 bits for every other
                // format.
                in.samples.push_back(static_cast<int>(v) & (c.format == SF_FORMAT_PCM_16 ? ~0xFFFF : ~0xFF));
            }
        const std::string inPath = runtime_ + "/in.wav", outPath = runtime_ + "/out.wav";
        ASSERT_TRUE(writeSound(inPath, in));
        // Reading back makes the expected values the ones any reader of the file sees.
        ASSERT_TRUE(readSound(inPath, in));  // as the file holds them

        // In the first case nothing comes before render, so render inserts the first offline type
        // itself and says so.
        const Run r = host(std::string(c.before) + " render " + inPath + " " + outPath);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(has(r.out, c.says)) << r.out;
        EXPECT_TRUE(has(r.out, "rendered 2500 frames, " + std::to_string(c.channels) + " in, " +
                                   std::to_string(c.outputs) + " out, " + std::to_string(c.rate) + " Hz, to " +
                                   outPath + "\n"))
            << r.out;
        Sound out;
        ASSERT_TRUE(readSound(outPath, out));
        EXPECT_EQ(out.info.format, SF_FORMAT_WAV | c.format);
        EXPECT_EQ(out.info.samplerate, c.rate);
        EXPECT_EQ(out.info.channels, c.outputs);
        ASSERT_EQ(out.info.frames, frames);
        int wrong = 0;
        for (sf_count_t f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.outputs; ++ch) {
                // Output channel ch must equal input channel ch where that exists, and 0 where it
                // does not.
                const int expected = ch < c.channels ? in.at(f, ch) : 0;
                // Every mismatch is counted, but only the first three are reported in detail.
                if (out.at(f, ch) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "frame " << f << " channel " << ch << ": " << out.at(f, ch) << " not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
        // Removed so the next case cannot read this case's output.
        std::filesystem::remove(outPath);
    }
}

TEST_F(TavoHost, RenderOfAMissingFileWritesNothing) {
    const std::string outPath = runtime_ + "/out.wav";
    // The input path points into the fresh folder, where no file was written.
    const Run r = host("render " + runtime_ + "/missing.wav " + outPath);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "render: cannot read " + runtime_ + "/missing.wav: ")) << r.out;
    EXPECT_FALSE(has(r.out, "rendered")) << r.out;
    // A failed read must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(outPath));
}

}  // namespace

namespace {

// The clicks, choose, drag and type act on the editor at pixel positions. The expected results
// show choose 2 picking Line from the opened popup and type 25 setting the gain, before the editor
// is drawn to a PNG file.
TEST_F(TavoHost, DrawsTheEditorToAPngAndWorksItWithTheMouse) {
    const std::string png = runtime_ + "/editor.png";
    const Run r = host("insert 'Unit 1 Chn 1' click 110 30 choose 2 drag 297 100 297 40 click 100 75 "
                       "click 180 130 type 25 show editor --png " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "editor 360 x 230\npopup: Mic|Line|Digi\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Input Selection    = Line ")) << r.out;
    EXPECT_TRUE(has(r.out, "Phantom Power      = On ")) << r.out;
    EXPECT_TRUE(has(r.out, "Gain               = 25 dB ")) << r.out;
    EXPECT_TRUE(has(r.out, "Harmonics          = -- ")) << "Line holds the harmonics\n" << r.out;
    EXPECT_TRUE(has(r.out, "editor drawn to " + png)) << r.out;
    std::ifstream file(png, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // The file must begin with the eight-byte PNG signature.
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(TavoHost, EditorCommandsSayWhatIsMissing) {
    struct Row {
        const char* arguments;
        const char* says;
    };
    const Row rows[] = {
        {"editor --png x.png", "editor: no instance"},
        {"insert AAAA click 10", "click: needs 2 numbers"},
        {"insert AAAA choose 1 type 5", "type: no text field is open"},
        {"insert AAAA drag 1 2 3", "drag: needs 4 numbers"},
    };
    for (const Row& row : rows) {
        const Run r = host(row.arguments);
        // Only a nonzero status is required for these editor mistakes.
        EXPECT_NE(r.status, 0) << row.arguments;
        EXPECT_TRUE(has(r.out, row.says)) << row.arguments << "\n" << r.out;
    }
}

}  // namespace
