// libTavo.so as a host loads it: exactly four exports, the counted opens and
// their codes, the routine table, the resource file next to the module, and
// the module without Orvalink (one channel's types, instances side by side).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plugin/framework/resource_file.h"
#include "plugin/host/module_loader.h"

namespace quadrel::plugin::host {
namespace {

// Packs four characters big-endian, t[0] into the top byte and t[3] into the bottom: code("ABCD")
// puts 'A' in bits 24 to 31 and 'D' in bits 0 to 7. Going through uint8_t first keeps a char above
// 0x7F from sign-extending into the higher bytes.
constexpr uint32_t code(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}

// One LoadedModule serves the whole suite, so its open count and its group carry over from test to
// test. Each test that opens the module closes it again.
class TavoModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An empty runtime folder of our own: no Orvalink can be reached.
        char folder[] = "/tmp/tavo-module-XXXXXX";
        // mkdtemp fills in the XXXXXX of the array in place, so the folder name can be used right
        // after this line.
        ASSERT_NE(mkdtemp(folder), nullptr);
        runtime_ = folder;
        // Overwrites XDG_RUNTIME_DIR before the module is constructed, so the module sees only the
        // new empty folder from its first load onward.
        setenv("XDG_RUNTIME_DIR", folder, 1);
        // Loaded once for the suite. Every test calls into this same loaded image through m().
        module_ = new LoadedModule(TAVO_MODULE_PATH);
    }
    static void TearDownTestSuite() {
        // The module is released before its runtime folder is deleted.
        delete module_;
        module_ = nullptr;
        std::filesystem::remove_all(runtime_);
    }
    // A failed load stops each test here and reports the loader's own error text, instead of
    // letting the test call a routine that was never resolved.
    void SetUp() override { ASSERT_TRUE(module_->loaded()) << module_->error(); }

    const LoadedModule& m() const { return *module_; }
    // Looks the routine up through the routine table on every call. The tests use the result as a
    // probe: 22 while the group exists, 0 once the last close has destroyed it.
    int32_t typeCount() const { return m().routine<int32_t (*)()>(TAVO_SEL_TYPE_COUNT)(); }

    static inline LoadedModule* module_ = nullptr;
    static inline std::string runtime_;
};

// Lists the module's defined dynamic symbols and requires the global ones to be exactly the four
// entry points.
TEST_F(TavoModule, ExportsExactlyTheFourEntryPoints) {
    // stderr is dropped, so a missing nm shows up only as empty output plus a nonzero pclose.
    std::FILE* nm = popen(("nm -D --defined-only " + std::string(TAVO_MODULE_PATH) + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> exported;
    char line[512];
    // Each nm line reads "<address> <letter> <name>". Trailing newline and spaces are stripped,
    // and the last space then splits off the name. For "0000000000001234 T PlugInOpen", blank is
    // the space before the name, s[blank-1] is 'T' and s[blank-2] is ' '. Only global type letters
    // are kept, so local symbols (lowercase t, d, b, r) are ignored.
    while (std::fgets(line, sizeof line, nm)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        const auto blank = s.rfind(' ');
        if (blank != std::string::npos && blank >= 2 && s[blank - 2] == ' ' &&
            (s[blank - 1] == 'T' || s[blank - 1] == 'D' || s[blank - 1] == 'B' || s[blank - 1] == 'W' ||
             s[blank - 1] == 'V' || s[blank - 1] == 'i' || s[blank - 1] == 'u' || s[blank - 1] == 'R'))
            exported.insert(s.substr(blank + 1));
    }
    // Skips only when nm failed and printed nothing. A nonzero exit that still listed symbols is
    // checked as usual.
    if (pclose(nm) != 0 && exported.empty()) GTEST_SKIP() << "nm is not available";
    // The comparison is on the whole set, so any extra global symbol fails the test as surely as a
    // missing one.
    EXPECT_EQ(exported, (std::set<std::string>{"GetRoutineDescriptor", "NewPlugIn", "PlugInClose", "PlugInOpen"}));
}

TEST_F(TavoModule, OpensAreCountedAndOnlyTheOpenCodeOpens) {
    EXPECT_EQ(m().newPlugIn(), 0);       // creates the group, open or not
    // Codes on either side of 0x49 (0x48 here, 0x4A below) and 0 are refused, while 0x49 opens
    // further down.
    EXPECT_EQ(m().open(0x48), -1);
    EXPECT_EQ(m().open(0), -1);
    EXPECT_EQ(typeCount(), 22);          // NewPlugIn's group; the wrong codes changed nothing
    // Two opens succeed in this test, here and at 0x49 below. newPlugIn creates the group but adds
    // nothing to the count, because two closes bring it down to zero.
    EXPECT_EQ(m().open(TAVO_OPEN_CODE), 0);
    EXPECT_EQ(m().newPlugIn(), 0);
    EXPECT_EQ(m().open(0x49), 0);
    EXPECT_EQ(m().open(0x4A), -1);
    m().close();
    EXPECT_EQ(typeCount(), 22);  // one open left: the group stays
    EXPECT_EQ(m().newPlugIn(), 0);
    m().close();
    EXPECT_EQ(typeCount(), 0);   // the last close destroyed it
    m().close();                 // one close too many changes nothing
    // After the group was destroyed, a new open builds it again with all 22 types.
    EXPECT_EQ(m().open(0x49), 0);
    EXPECT_EQ(typeCount(), 22);
    m().close();
}

TEST_F(TavoModule, RoutineTable) {
    // Seeded with a non-null pointer so the next check shows that a failed lookup writes nullptr
    // rather than leaving the old value.
    TavoRoutine r = reinterpret_cast<TavoRoutine>(&std::abort);
    // An unknown selector (9999) and selector 0 both return 0xDCD1.
    EXPECT_EQ(m().routineFor(9999, &r), 0xDCD1);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(m().routineFor(0, &r), 0xDCD1);
    // All 29 selectors listed must resolve with status 0 to a non-null routine.
    for (const int32_t s : {TAVO_SEL_RESOURCE_PATH, TAVO_SEL_SET_MESSAGE_HANDLER, TAVO_SEL_TYPE_COUNT,
                            TAVO_SEL_TYPE_INFO, TAVO_SEL_PAGE_TABLE_LENGTH, TAVO_SEL_PAGE_TABLE,
                            TAVO_SEL_CREATE_INSTANCE, TAVO_SEL_DESTROY_INSTANCE, TAVO_SEL_CONTROL_COUNT,
                            TAVO_SEL_CONTROL_INFO, TAVO_SEL_CONTROL_VALUE, TAVO_SEL_SET_CONTROL,
                            TAVO_SEL_CONTROL_TEXT, TAVO_SEL_TEXT_TO_VALUE, TAVO_SEL_CONTROL_NAME,
                            TAVO_SEL_SAVE_SETTINGS, TAVO_SEL_RESTORE_SETTINGS, TAVO_SEL_IDLE,
                            TAVO_SEL_UPDATE_METER, TAVO_SEL_INDICATORS, TAVO_SEL_RENDER,
                            TAVO_SEL_EDITOR_OPEN, TAVO_SEL_EDITOR_CLOSE, TAVO_SEL_EDITOR_RENDER,
                            TAVO_SEL_EDITOR_MOUSE, TAVO_SEL_EDITOR_KEY, TAVO_SEL_EDITOR_POPUP,
                            TAVO_SEL_EDITOR_CHOOSE, TAVO_SEL_EDITOR_TEXT}) {
        // Cleared on each pass so a routine left over from the previous selector cannot satisfy
        // the non-null check.
        r = nullptr;
        EXPECT_EQ(m().routineFor(s, &r), 0) << s;
        EXPECT_NE(r, nullptr) << s;
    }
}

TEST_F(TavoModule, ResourceFileIsTheModulePathWithRsr) {
    ASSERT_EQ(m().open(0x49), 0);
    // Arguments are buffer, capacity and an out flag. The return value is the length of the path
    // written.
    auto path = m().routine<int32_t (*)(char*, int32_t, int32_t*)>(TAVO_SEL_RESOURCE_PATH);
    char buffer[4096];
    int32_t opened = -1;
    const int32_t length = path(buffer, sizeof buffer, &opened);
    EXPECT_EQ(std::string(buffer), std::string(TAVO_MODULE_PATH) + ".rsr");
    EXPECT_EQ(length, static_cast<int32_t>(std::string(buffer).size()));
    // The flag is 1 while the module holds an open.
    EXPECT_EQ(opened, 1);
    m().close();
    // The routine fetched while open still answers after the last close, with the same path and
    // length. Only the flag changes.
    EXPECT_EQ(path(buffer, sizeof buffer, &opened), length);
    EXPECT_EQ(opened, 0);  // closed with the last close
}

// Reads the .rsr through the framework's own reader, without going through the module.
TEST_F(TavoModule, ResourceFileHoldsEveryEditorPictureAtItsSize) {
    framework::PictureResourceFile file;
    ASSERT_TRUE(file.open(std::string(TAVO_MODULE_PATH) + ".rsr"));
    struct Row {
        int number, width, height;
    };
    // Each row gives a picture number, a width and a height. Products such as 51 * 16 (816) are
    // compared as their full value.
    const Row rows[] = {
        {512, 360, 230}, {513, 55, 51 * 16}, {514, 17, 34}, {515, 17, 34}, {516, 17, 34}, {517, 17, 34},
        {518, 17, 34}, {519, 91, 17}, {520, 31, 17}, {521, 49, 17}, {522, 48, 17}, {523, 55, 51 * 15},
        {524, 55, 51 * 15}, {525, 29, 33}, {526, 9 * 65, 130}, {527, 9 * 65, 130}, {528, 13, 39},
        {529, 13, 26}, {531, 77, 146}, {532, 77, 146}, {533, 180, 45},
    };
    for (const Row& row : rows) {
        const auto picture = file.picture(row.number);
        ASSERT_TRUE(picture) << row.number;
        EXPECT_EQ(picture->width(), row.width) << row.number;
        EXPECT_EQ(picture->height(), row.height) << row.number;
    }
    // Number 530 lies inside the listed range but must be absent. picture() tests false when there
    // is no picture.
    EXPECT_FALSE(file.picture(530));
}

TEST_F(TavoModule, EditorThroughTheRoutines) {
    ASSERT_EQ(m().open(0x49), 0);
    auto create = m().routine<TavoError (*)(uint32_t, TavoInstance**)>(TAVO_SEL_CREATE_INSTANCE);
    auto destroy = m().routine<void (*)(TavoInstance*)>(TAVO_SEL_DESTROY_INSTANCE);
    auto value = m().routine<int32_t (*)(TavoInstance*, int32_t)>(TAVO_SEL_CONTROL_VALUE);
    auto open = m().routine<TavoError (*)(TavoInstance*, TavoEditor**, int32_t*, int32_t*)>(TAVO_SEL_EDITOR_OPEN);
    auto render = m().routine<int32_t (*)(TavoEditor*, uint32_t*, int32_t, int32_t)>(TAVO_SEL_EDITOR_RENDER);
    auto mouse = m().routine<void (*)(TavoEditor*, int32_t, int32_t, int32_t, int32_t)>(TAVO_SEL_EDITOR_MOUSE);
    auto popup = m().routine<int32_t (*)(TavoEditor*, char*, int32_t)>(TAVO_SEL_EDITOR_POPUP);
    auto choose = m().routine<void (*)(TavoEditor*, int32_t)>(TAVO_SEL_EDITOR_CHOOSE);
    typeCount();
    TavoInstance* instance = nullptr;
    ASSERT_EQ(create(code("AAAA"), &instance), 0);
    TavoEditor* editor = nullptr;
    int32_t w = 0, h = 0;
    // The reported size, 360 × 230, equals the size of picture 512 in the resource file.
    ASSERT_EQ(open(instance, &editor, &w, &h), 0);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 230);
    TavoEditor* again = nullptr;
    // Null size pointers are accepted, and a second open returns the editor that already exists
    // instead of making another.
    EXPECT_EQ(open(instance, &again, nullptr, nullptr), 0);
    EXPECT_EQ(again, editor) << "one editor per instance";
    std::vector<uint32_t> pixels(360 * 230);
    // Render accepts only the editor's exact size. One pixel narrower (359) is refused with -1.
    EXPECT_EQ(render(editor, pixels.data(), 359, 230), -1) << "the size must be the editor's";
    // Render returns 1 when it drew and 0 when nothing changed since the last call.
    EXPECT_EQ(render(editor, pixels.data(), w, h), 1);
    EXPECT_EQ(render(editor, pixels.data(), w, h), 0) << "nothing changed";
    // Index 229 * 360 is column 0 of the last row. The 0xFFFFFF mask drops the top byte, so only
    // the colour bytes must be non-zero.
    EXPECT_NE(pixels[229 * 360] & 0xFFFFFFu, 0u) << "the background picture came from the resource file";
    char items[64] = {};
    // Returns -1 while no popup is open.
    EXPECT_EQ(popup(editor, items, sizeof items), -1);
    mouse(editor, TAVO_MOUSE_DOWN, 110, 30, 0);
    mouse(editor, TAVO_MOUSE_UP, 110, 30, 0);
    // A click at (110, 30) opens a popup whose items are joined by '\n'. The return value is the
    // text's length: 3 + 1 + 4 + 1 + 4 = 13.
    EXPECT_EQ(popup(editor, items, sizeof items), 13);
    EXPECT_EQ(std::string(items), "Mic\nLine\nDigi");
    choose(editor, 2);
    // Choosing an item closes the popup.
    EXPECT_EQ(popup(editor, items, sizeof items), -1);
    auto text = m().routine<int32_t (*)(TavoInstance*, int32_t, int32_t, int32_t, char*, int32_t)>(TAVO_SEL_CONTROL_TEXT);
    char shown[16] = {};
    // The arguments are instance, control 2, its current value, a width of 16, then the buffer and
    // its size.
    text(instance, 2, value(instance, 2), 16, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), "Line");
    // The choice changed the picture, so the next render draws again and returns 1.
    EXPECT_EQ(render(editor, pixels.data(), w, h), 1);
    destroy(instance);  // closes its editor
    // The editor pointer kept from before the destroy is now refused with -1 instead of being
    // drawn.
    EXPECT_EQ(render(editor, pixels.data(), w, h), -1);
    m().close();
}

// Types are indexed 0 to 21. Index 22 and -1 are rejected.
TEST_F(TavoModule, WithoutOrvalinkOneChannelsTypesAndInstancesSideBySide) {
    ASSERT_EQ(m().open(0x49), 0);
    ASSERT_EQ(typeCount(), 22);
    auto info = m().routine<TavoError (*)(int32_t, TavoTypeInfo*)>(TAVO_SEL_TYPE_INFO);
    TavoTypeInfo t{};
    ASSERT_EQ(info(0, &t), 0);
    EXPECT_EQ(t.id, code("AAAA"));
    EXPECT_EQ(t.productId, code("zqkm"));
    EXPECT_EQ(t.form, TAVO_FORM_OFFLINE);
    // Name variants are joined by '\n', here ordered from the longest (20 characters) to the
    // shortest (6).
    EXPECT_STREQ(t.names, "Quadrel Unit 1 Chn 1\nQuadrel U1C1\nQuadrelU1C1\nQuadrel1/1\nQdr1/1");
    ASSERT_EQ(info(21, &t), 0);
    EXPECT_EQ(t.id, code("BKAA"));
    EXPECT_EQ(t.form, TAVO_FORM_REALTIME);
    EXPECT_EQ(t.inputFormat, 10);
    EXPECT_NE(info(22, &t), 0);
    EXPECT_NE(info(-1, &t), 0);

    auto create = m().routine<TavoError (*)(uint32_t, TavoInstance**)>(TAVO_SEL_CREATE_INSTANCE);
    auto destroy = m().routine<void (*)(TavoInstance*)>(TAVO_SEL_DESTROY_INSTANCE);
    auto count = m().routine<int32_t (*)(TavoInstance*)>(TAVO_SEL_CONTROL_COUNT);
    TavoInstance* a = nullptr;
    TavoInstance* b = nullptr;
    // Seeded non-null so the check below shows that a failed create writes nullptr.
    TavoInstance* none = reinterpret_cast<TavoInstance*>(&t);
    // An unknown type id makes create fail with -7026.
    EXPECT_EQ(create(code("ZZZZ"), &none), -7026);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(create(code("AAAA"), &a), 0);
    ASSERT_EQ(create(code("BAAA"), &b), 0);  // no claims without Orvalink
    // Each instance gets its own 12 controls. Destroying one leaves the other's count intact.
    EXPECT_EQ(count(a), 12);
    EXPECT_EQ(count(b), 12);
    destroy(a);
    EXPECT_EQ(count(a), 0);  // a handle once destroyed is refused
    EXPECT_EQ(count(b), 12);
    m().close();             // the last close takes the remaining instance
    ASSERT_EQ(m().open(0x49), 0);
    // A handle from before the group was destroyed stays refused, even after a new open.
    EXPECT_EQ(count(b), 0);
    m().close();
}

TEST_F(TavoModule, RenderRoutineHandsTheBlockToTheInstanceAndGivesBackTheCounts) {
    ASSERT_EQ(m().open(0x49), 0);
    auto create = m().routine<TavoError (*)(uint32_t, TavoInstance**)>(TAVO_SEL_CREATE_INSTANCE);
    auto render = m().routine<TavoError (*)(TavoInstance*, TavoAudioChannel*, int32_t, TavoAudioChannel*, int32_t)>(
        TAVO_SEL_RENDER);
    TavoInstance* stereo = nullptr;
    ASSERT_EQ(create(code("ABAA"), &stereo), 0);  // offline, 2 in and 2 out

    // One input for two outputs: output 1 takes it, output 2 gets silence
    // as long as it was, and the input is used up.
    float in[4] = {0.5f, -0.25f, 1.0f, 9.0f};
    float out1[4] = {7, 7, 7, 7}, out2[4] = {7, 7, 7, 7};
    // Each channel is {samples, capacity, count}: here 4 floats of room with 3 valid samples.
    TavoAudioChannel inputs[1] = {{in, 4, 3}};
    TavoAudioChannel outputs[2] = {{out1, 4, 0}, {out2, 4, 0}};
    ASSERT_EQ(render(stereo, inputs, 1, outputs, 2), 0);
    // Rendering consumes the input, so its count drops to 0.
    EXPECT_EQ(inputs[0].count, 0);
    EXPECT_EQ(outputs[0].count, 3);
    EXPECT_EQ(outputs[1].count, 3);
    // Only count samples are written, so the 4th slot of each output keeps its 7.
    EXPECT_EQ(std::vector<float>(out1, out1 + 4), (std::vector<float>{0.5f, -0.25f, 1.0f, 7}));
    EXPECT_EQ(std::vector<float>(out2, out2 + 4), (std::vector<float>{0, 0, 0, 7}));

    // Bad handles and channels are refused before the instance sees them.
    TavoAudioChannel tooMany[1] = {{in, 2, 3}};
    TavoAudioChannel noRoom[1] = {{nullptr, 4, 0}};
    // Refilled because the render above used up the input.
    inputs[0] = {in, 4, 3};
    // A pointer that was never returned by create is refused.
    EXPECT_EQ(render(reinterpret_cast<TavoInstance*>(&in), inputs, 1, outputs, 2), -1);
    EXPECT_EQ(render(stereo, tooMany, 1, outputs, 2), -1);
    EXPECT_EQ(render(stereo, inputs, 1, noRoom, 1), -1);
    EXPECT_EQ(render(stereo, nullptr, 1, outputs, 2), -1);
    EXPECT_EQ(render(stereo, inputs, -1, outputs, 2), -1);
    // None of the refused calls consumed the input.
    EXPECT_EQ(inputs[0].count, 3);  // untouched
    m().close();
}

TEST_F(TavoModule, PageTableRequests) {
    ASSERT_EQ(m().open(0x49), 0);
    auto length = m().routine<int32_t (*)(uint32_t)>(TAVO_SEL_PAGE_TABLE_LENGTH);
    auto table = m().routine<int32_t (*)(uint32_t, char*, int32_t)>(TAVO_SEL_PAGE_TABLE);
    // The length for any type matches the template length checked in page_table_test, 8165 bytes.
    EXPECT_EQ(length(code("AAAB")), 8165);
    std::vector<char> doc(9000, '#');
    // A 9000-byte buffer is filled with exactly 8165 bytes, and the count is returned.
    ASSERT_EQ(table(code("AAAB"), doc.data(), static_cast<int32_t>(doc.size())), 8165);
    EXPECT_EQ(doc[8165], '#');  // no terminating zero
    const std::string text(doc.data(), 8165);
    // The requested id appears in the opening Plugin element, while the closing comment keeps the
    // template's 'zqas'.
    EXPECT_NE(text.find("plugID='AAAB'>"), std::string::npos);
    EXPECT_NE(text.find("plugID='zqas'-->"), std::string::npos);
    m().close();
}

}  // namespace
}  // namespace quadrel::plugin::host
