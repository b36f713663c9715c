// tavo-host against the built libTavo.so with no Orvalink running: the types
// of Unit 1 Chn 1, instances inserted by name and ID, controls set by name
// and value text, a saved session reopened (the first restore is dropped)
// and recalled (applied).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class TavoHost : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template must be a writable array and not
        // a string literal. On failure the ASSERT returns from SetUp before runtime_ is set.
        char folder[] = "/tmp/tavo-host-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
    }
    // remove_all also deletes anything a test wrote into the folder, such as the session file of
    // the save test.
    void TearDown() override { std::filesystem::remove_all(runtime_); }

    // out holds standard output and standard error together. status stays -1 when popen fails or
    // the program did not exit normally.
    struct Run {
        std::string out;
        int status = -1;
    };
    // Runs tavo-host with its own empty runtime folder (so no Orvalink).
    Run host(const std::string& arguments) const {
        // The arguments go to the shell unquoted, so the shell splits them into words. Single
        // quotes inside them, as in 'Unit 1 Chn 1', keep a name with spaces as one word. 2>&1 lets
        // the tests check error messages in out.
        const std::string command = "XDG_RUNTIME_DIR=" + runtime_ + " " + TAVO_HOST_PATH + " --module " +
                                    TAVO_MODULE_PATH + " " + arguments + " 2>&1";
        Run run;
        std::FILE* p = popen(command.c_str(), "r");
        if (!p) return run;
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
        const int status = pclose(p);
        // A program ended by a signal is not WIFEXITED and reports -1, which no test expects.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    std::string runtime_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(TavoHost, ListsOneChannelsTypesWithoutOrvalink) {
    const Run r = host("types");
    ASSERT_EQ(r.status, 0) << r.out;
    // The first two of the 22 listed types must come first and in this order.
    EXPECT_TRUE(r.out.starts_with("AAAA offline  format 0/0  Quadrel Unit 1 Chn 1\n"
                                  "BAAA realtime format 0/0  Quadrel Unit 1 Chn 1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "BKAA realtime format 10/10  Quadrel Unit 1 Chn 1\n22 types\n")) << r.out;
}

TEST_F(TavoHost, InsertsByNameAndIdAndSetsControls) {
    const Run r = host("insert 'Unit 1 Chn 1' insert BAAA set gain 30 set 'Input' line set Harmonics 5 "
                       "set 'Link' r8 show");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "inserted 1: AAAA Quadrel Unit 1 Chn 1\ninserted 2: BAAA Quadrel Unit 1 Chn 1\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Gain = 30 dB\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Input Selection = Line\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Harmonics = --\n")) << r.out;  // disabled on Line, set back
    EXPECT_TRUE(has(r.out, "instance 2: BAAA\n")) << r.out;
    EXPECT_TRUE(has(r.out, " 10 link Link Buss          = R8 ")) << r.out;
    EXPECT_TRUE(has(r.out, " 11 prea Pre-amp Emulation  = FLAT ")) << r.out;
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
    };
    for (const auto& c : cases) {
        const Run r = host(c.arguments);
        // Each refusal must end the program with status 1 and print its message.
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_TRUE(has(r.out, c.says)) << c.arguments << ":\n" << r.out;
    }
    // A module that cannot be loaded only has to give a nonzero status, whatever its text.
    EXPECT_NE(host("--module /nonexistent/libTavo.so types").status, 0);
    // A list takes an unknown text as its first value, as the host's text entry does.
    EXPECT_TRUE(has(host("insert AAAA set link Q9").out, "Link Buss = F1\n"));
}

TEST_F(TavoHost, SavedSessionReopensWithPresentStateAndRecallsSaved) {
    const std::string file = runtime_ + "/session.txt";
    Run r = host("insert AAAA set gain 30 set phan on idle 2 save " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "saved 1 instances to " + file)) << r.out;
    std::ifstream in(file);
    std::string type, chunkId, data;
    in >> type >> chunkId >> data;
    EXPECT_EQ(type, "AAAA");
    EXPECT_EQ(chunkId, "QCCS");
    // The data takes two characters per byte: 2 × (8 + 8·12 + 4) = 216 characters.
    EXPECT_EQ(data.size(), 2u * (8 + 8 * 12 + 4)) << data;  // header, 12 controls, check

    r = host("open " + file + " show recall " + file + " show");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto recalled = r.out.find("recalled 1\n");
    ASSERT_NE(recalled, std::string::npos) << r.out;
    // Splitting at "recalled 1" separates the first show's lines from the second's, since both
    // list the same controls.
    const std::string reopened = r.out.substr(0, recalled), after = r.out.substr(recalled);
    // After open, Gain reads 14 dB, not the saved 30, because the first restore is dropped. Only
    // recall brings back 30.
    EXPECT_TRUE(has(reopened, "  7 gain Gain               = 14 dB ")) << reopened;
    EXPECT_TRUE(has(after, "  7 gain Gain               = 30 dB ")) << after;
    // Phantom power is never taken from stored settings.
    EXPECT_TRUE(has(after, "  3 phan Phantom Power      = Off ")) << after;
}

}  // namespace
