// Text boxes: what they show, selection by click, the editing keys with
// their limits, and where the caret goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/widgets/control_ids.h"
#include "surface/widgets/cs_text_box.h"
#include "tests/surface/widgets/recording_window.h"

namespace quadrel::surface {
namespace {

using test::kGround;
using test::Posted;
using test::RecordingWindow;

// The two box images have different colours, so a drawn pixel shows whether the normal or the edit
// image was used.
constexpr Pixel kNormal = rgb(200, 200, 200);
constexpr Pixel kEdit = rgb(250, 180, 200);

// Every box sits at (10, 100) with 60x14 images, and setUp gives it tag 9 and yellow text.
struct BoxFixture : ::testing::Test {
    RecordingWindow window;
    Surface target{200, 140, kGround};
    Surface normal{60, 14, kNormal};
    Surface edit{60, 14, kEdit};
    CSTextBox box;

    void setUp(std::string_view text, int id = control::kProgramNameBox,
               int viewKind = kExpandedView) {
        box.setup(text, &window, &target, &normal, &edit, kYellow, id, 9, viewKind, 10, 100);
    }
    // Clicks inside the box, then empties the caret log so later checks see only the caret calls
    // that keys make.
    void select() {
        ASSERT_TRUE(box.click(20, 105));
        window.caret.clear();
    }
    void type(std::string_view chars) {
        for (const char c : chars) (void)box.character(c);
    }
};

// Setup keeps at most 31 characters of the text. The rect is the position plus the normal image's
// size: 10 + 60, 100 + 14.
TEST_F(BoxFixture, SetupCopiesTheTextAndSizesTheBoxByItsImage) {
    setUp(std::string(40, 'x'));
    EXPECT_EQ(box.text(), std::string(31, 'x'));
    EXPECT_EQ(box.rect(), (Rect{10, 100, 70, 114}));

    CSTextBox initial;
    // With no text the box shows "Enter a Name". With no images its rect is empty, so no click
    // lands and drawing changes nothing.
    initial.setup(std::nullopt, &window, &target, nullptr, nullptr, kBlack, 30, 0, kExpandedView,
                  5, 5);
    EXPECT_EQ(initial.text(), "Enter a Name");
    EXPECT_EQ(initial.rect(), (Rect{5, 5, 5, 5}));
    EXPECT_FALSE(initial.click(5, 5)) << "a box without its image has nothing to click";
    initial.drawBox();
    initial.drawText();
    EXPECT_EQ(target, Surface(200, 140, kGround));
}

// For id 41 in the shrunk view, setText trims trailing spaces. A result of five characters or
// fewer is shown whole; a longer one shows its first five plus "...", inner spaces included ("Tom
// 1" becomes "Tom  ..."). Other ids, or the expanded view, show the text unchanged. editText
// always keeps what was set.
TEST_F(BoxFixture, TheShrunkChannelNameShowsFiveCharactersAndDots) {
    const struct {
        int id, viewKind;
        std::string text, shown;
    } cases[] = {
        {41, kShrunkView, "Overhead", "Overh..."},
        {41, kShrunkView, "Snare   ", "Snare"},
        {41, kShrunkView, "Snare", "Snare"},
        {41, kShrunkView, "Bass", "Bass"},
        {41, kShrunkView, "Kick D", "Kick ..."},
        {41, kShrunkView, "Tom      1", "Tom  ..."},
        {41, kExpandedView, "Overhead", "Overhead"},
        {42, kShrunkView, "Overhead", "Overhead"},  // the model box has its own rule
        {40, kShrunkView, "Overhead", "Overhead"},
    };
    for (const auto& c : cases) {
        CSTextBox b;
        b.setup("No Model", &window, &target, &normal, &edit, kBlack, c.id, 0, c.viewKind, 0, 0);
        EXPECT_EQ(b.text(), "No Model") << "set-up text is shown as given";
        b.setText(c.text);
        EXPECT_EQ(b.text(), c.shown) << c.id << " " << c.text;
        EXPECT_EQ(b.editText(), c.text);
    }
}

// The right edge is exclusive, so x 70 misses and (69, 113) is the last pixel inside. A click
// selects the box, marks it fresh and draws the edit image, without posting a message or making a
// caret. Clicking a box that is already selected returns false.
TEST_F(BoxFixture, AClickSelectsOnceAndDrawsTheEditImage) {
    setUp("Prog");
    EXPECT_FALSE(box.click(70, 105)) << "right edge is outside";
    EXPECT_FALSE(box.selected());
    EXPECT_TRUE(box.click(69, 113));
    EXPECT_TRUE(box.selected());
    EXPECT_TRUE(box.fresh());
    EXPECT_EQ(target.pixel(10, 100), kEdit);
    EXPECT_FALSE(box.click(20, 105)) << "already selected";
    EXPECT_TRUE(window.posts.empty());
    EXPECT_TRUE(window.caret.empty()) << "the caret shows with the first key";
}

// For the link box, clickPress reports whether the point is inside, and pressed follows the latest
// press. Only the inside press posts 40000 with the id and tag 9. The box never becomes selected.
TEST_F(BoxFixture, ClickOnlyBoxesReportThePressInside) {
    setUp("F1", control::kLinkBox);
    EXPECT_TRUE(box.clickPress(10, 100));
    EXPECT_TRUE(box.pressed());
    EXPECT_FALSE(box.clickPress(10, 99));
    EXPECT_FALSE(box.pressed());
    EXPECT_FALSE(box.selected());
    EXPECT_EQ(window.posts, (std::vector<Posted>{{40000, control::kLinkBox, 9}}));
}

TEST_F(BoxFixture, KeysDoNothingUnlessSelected) {
    setUp("Prog");
    EXPECT_EQ(box.key(EditKey::Backspace), KeyResult::Ignored);
    EXPECT_EQ(box.key(EditKey::Enter), KeyResult::Ignored);
    EXPECT_EQ(box.character('x'), KeyResult::Ignored);
    EXPECT_EQ(box.editText(), "Prog");
    EXPECT_TRUE(window.caret.empty());
}

// On a freshly selected box the first key treats the whole text as one unit. Backspace clears it,
// a printable character replaces it, Left goes to 0 and Right to the end. Delete and tab are
// ignored and leave it fresh. Enter commits and deselects, but the box stays fresh.
TEST_F(BoxFixture, TheFirstKeyActsOnTheWholeText) {
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer.
        KeyResult (*press)(CSTextBox&);
        KeyResult result;
        std::string text;
        int caretIndex;
        bool fresh, selected;
    };
    const Case cases[] = {
        {"Backspace", [](CSTextBox& b) { return b.key(EditKey::Backspace); }, KeyResult::Edited,
         "", 0, false, true},
        {"Enter", [](CSTextBox& b) { return b.key(EditKey::Enter); }, KeyResult::Committed,
         "Hello", 0, true, false},
        {"Left", [](CSTextBox& b) { return b.key(EditKey::Left); }, KeyResult::Edited, "Hello", 0,
         false, true},
        {"Right", [](CSTextBox& b) { return b.key(EditKey::Right); }, KeyResult::Edited, "Hello",
         5, false, true},
        {"Delete", [](CSTextBox& b) { return b.key(EditKey::Delete); }, KeyResult::Ignored,
         "Hello", 0, true, true},
        {"x", [](CSTextBox& b) { return b.character('x'); }, KeyResult::Edited, "x", 1, false,
         true},
        {"tab", [](CSTextBox& b) { return b.character('\t'); }, KeyResult::Ignored, "Hello", 0,
         true, true},
    };
    for (const Case& c : cases) {
        CSTextBox b;
        b.setup("Hello", &window, &target, &normal, &edit, kBlack, control::kChannelNameBox, 0,
                kExpandedView, 10, 100);
        ASSERT_TRUE(b.click(10, 100));
        EXPECT_EQ(c.press(b), c.result) << c.what;
        EXPECT_EQ(b.editText(), c.text) << c.what;
        EXPECT_EQ(b.text(), c.text) << c.what;
        EXPECT_EQ(b.caretIndex(), c.caretIndex) << c.what;
        EXPECT_EQ(b.fresh(), c.fresh) << c.what;
        EXPECT_EQ(b.selected(), c.selected) << c.what;
    }
}

// After Right puts the caret at 5, a further Right and Delete at the end are ignored. Two Lefts
// reach 3, Backspace removes the "l" at 2 ("Helo", caret 2), Delete removes the next "l" ("Heo"),
// and "X" is inserted at 2 ("HeXo", caret 3). Left stops at 0, where Backspace is ignored. Enter
// keeps the edit, redraws the normal image and ends with the caret hidden, then destroyed.
TEST_F(BoxFixture, EditingAtTheCaret) {
    setUp("Hello");
    select();
    EXPECT_EQ(box.key(EditKey::Right), KeyResult::Edited);
    EXPECT_EQ(box.key(EditKey::Right), KeyResult::Ignored) << "not past the end";
    EXPECT_EQ(box.key(EditKey::Delete), KeyResult::Ignored) << "nothing at the end";
    box.key(EditKey::Left);
    box.key(EditKey::Left);
    EXPECT_EQ(box.key(EditKey::Backspace), KeyResult::Edited);
    EXPECT_EQ(box.editText(), "Helo");
    EXPECT_EQ(box.caretIndex(), 2);
    EXPECT_EQ(box.key(EditKey::Delete), KeyResult::Edited);
    EXPECT_EQ(box.editText(), "Heo");
    EXPECT_EQ(box.character('X'), KeyResult::Edited);
    EXPECT_EQ(box.editText(), "HeXo");
    EXPECT_EQ(box.caretIndex(), 3);
    for (int i = 0; i < 6; ++i) (void)box.key(EditKey::Left);
    EXPECT_EQ(box.caretIndex(), 0) << "not before the start";
    EXPECT_EQ(box.key(EditKey::Backspace), KeyResult::Ignored);
    EXPECT_EQ(box.character('>'), KeyResult::Edited);
    EXPECT_EQ(box.text(), ">HeXo");

    EXPECT_EQ(box.key(EditKey::Enter), KeyResult::Committed);
    EXPECT_FALSE(box.selected());
    EXPECT_TRUE(box.fresh());
    EXPECT_EQ(box.caretIndex(), 0);
    EXPECT_EQ(box.editText(), ">HeXo");
    EXPECT_EQ(target.pixel(10, 100), kNormal) << "drawn deselected";
    ASSERT_GE(window.caret.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(window.caret.end() - 2, window.caret.end()),
              (std::vector<std::string>{"hide", "destroy"}));
}

// The typing limit depends on the id and, for the channel name only, on the view (6 shrunk, 12
// expanded). Once at the limit extra characters are ignored, until a Backspace frees one place for
// the next one typed at the caret.
TEST_F(BoxFixture, TypingStopsAtEachBoxsLimit) {
    const struct {
        int id, viewKind;
        std::size_t limit;
    } cases[] = {
        {control::kHarmonicsValueBox, kExpandedView, 3},
        {control::kHarmonicsValueBox, kShrunkView, 3},
        {control::kGainValueBox, kExpandedView, 4},
        {control::kGainValueBox, kShrunkView, 4},
        {control::kChannelNameBox, kShrunkView, 6},
        {control::kChannelNameBox, kExpandedView, 12},
        {control::kProgramNameBox, kExpandedView, 12},
        {control::kUnitNameBox, kShrunkView, 12},
        {control::kModelBox, kShrunkView, 12},
    };
    for (const auto& c : cases) {
        CSTextBox b;
        b.setup("", &window, &target, &normal, &edit, kBlack, c.id, 0, c.viewKind, 10, 100);
        EXPECT_EQ(b.editLimit(), c.limit) << c.id;
        ASSERT_TRUE(b.click(10, 100));
        // The first character replaces the empty text of the fresh box, and the rest are appended
        // until the limit.
        for (const char ch : std::string("abcdefghijklmnopqrst")) (void)b.character(ch);
        EXPECT_EQ(b.editText(), std::string("abcdefghijklmnopqrst").substr(0, c.limit))
            << c.id << " view " << c.viewKind;
        EXPECT_EQ(b.character('z'), KeyResult::Ignored);
        // Deleting makes room again, at the caret.
        (void)b.key(EditKey::Left);
        (void)b.key(EditKey::Backspace);
        EXPECT_EQ(b.character('Z'), KeyResult::Edited);
        EXPECT_EQ(b.editText().size(), c.limit);
    }
}

// The shrunk channel name accepts six characters, so only "Backgr" is kept and shown in full while
// editing. After the commit, six characters exceed five, so the text shows as "Backg...".
TEST_F(BoxFixture, ALongNameTypedInTheShrunkViewEndsAsFiveAndDots) {
    setUp("Vox", control::kChannelNameBox, kShrunkView);
    select();
    type("Background V");
    EXPECT_EQ(box.text(), "Backgr") << "what is typed shows while editing";
    EXPECT_EQ(box.key(EditKey::Enter), KeyResult::Committed);
    EXPECT_EQ(box.editText(), "Backgr");
    EXPECT_EQ(box.text(), "Backg...");
}

// The caret sits where the character at its index starts, the text being
// centred in the box: "A" is 8 pixels wide, "I" 2, "\" has no glyph (3).
TEST_F(BoxFixture, TheCaretFollowsTheCentredText) {
    setUp("AI\\");  // 13 wide in a 60 wide box at x 10: starts at 10 + 23
    // Text 13 wide in the 60-wide box starts at 10 + (60 - 13) / 2 = 33, and the caret row is 103.
    select();
    // The first key moves the caret to the end, 33 + 13 = 46, creating a 1x10 caret, moving it and
    // showing it. Later keys only move it.
    box.key(EditKey::Right);
    EXPECT_EQ(window.caret,
              (std::vector<std::string>{"create 1x10", "move 46,103", "show"}));
    EXPECT_EQ(box.caretX(), 46);
    EXPECT_EQ(box.caretY(), 103);
    const struct {
        EditKey key;
        int x;
    } moves[] = {{EditKey::Left, 43}, {EditKey::Left, 41}, {EditKey::Left, 33},
                 {EditKey::Delete, 37},  // "I\": 5 wide, starts at 10 + 27
                 {EditKey::Right, 37 + 2}};
    for (const auto& m : moves) {
        window.caret.clear();
        EXPECT_EQ(box.key(m.key), KeyResult::Edited);
        EXPECT_EQ(window.caret, (std::vector<std::string>{"move " + std::to_string(m.x) + ",103"}))
            << box.editText() << " " << box.caretIndex();
    }
    window.caret.clear();
    // Inserting at index 1 gives "IA\\", 13 wide again from 33, with the caret after 8 + 2.
    box.character('A');  // "IA\": 13 again, caret after "IA"
    EXPECT_EQ(window.caret, (std::vector<std::string>{"move " + std::to_string(33 + 10) + ",103"}));
}

// Backspace on a fresh box empties it, so zero-width text puts the caret at the middle, 10 + 30 =
// 40.
TEST_F(BoxFixture, BackspaceOnAFreshBoxShowsTheCaretAtTheCentre) {
    setUp("Hello");
    select();
    box.key(EditKey::Backspace);
    EXPECT_EQ(window.caret, (std::vector<std::string>{"create 1x10", "move 40,103", "show"}));
}

// endEdit leaves the box like Enter does: deselected, fresh, caret 0, the edit kept and the normal
// image drawn. Only the box that made the caret hides and destroys it, so a second call logs
// nothing.
TEST_F(BoxFixture, EndEditLeavesTheBoxAndRemovesTheCaretOnce) {
    setUp("Hello");
    select();
    box.key(EditKey::Right);
    box.character('!');
    window.caret.clear();
    box.endEdit();
    EXPECT_FALSE(box.selected());
    EXPECT_TRUE(box.fresh());
    EXPECT_EQ(box.caretIndex(), 0);
    EXPECT_EQ(box.editText(), "Hello!");
    EXPECT_EQ(target.pixel(10, 100), kNormal);
    EXPECT_EQ(window.caret, (std::vector<std::string>{"hide", "destroy"}));
    window.caret.clear();
    box.endEdit();  // a box without the caret leaves another box's caret alone
    EXPECT_TRUE(window.caret.empty());
    // Selected again, the first key acts on the whole text once more.
    select();
    // Reselecting makes the box fresh again, so "Q" replaces all of "Hello!".
    EXPECT_EQ(box.character('Q'), KeyResult::Edited);
    EXPECT_EQ(box.editText(), "Q");
}

// A right trim of 3 stops the image after column 66 instead of 69. Row 113 is the image's last
// row, and row 114 is outside it.
TEST_F(BoxFixture, DrawBoxCutsTheRightTrim) {
    setUp("");
    box.setRightTrim(3);
    box.drawBox();
    EXPECT_EQ(target.pixel(66, 100), kNormal);
    EXPECT_EQ(target.pixel(67, 100), kGround);
    EXPECT_EQ(target.pixel(66, 113), kNormal);
    EXPECT_EQ(target.pixel(10, 114), kGround);
}

// "AI" is 10 wide, starting at 10 + (60 - 10) / 2 = 35. Its rows start at 103, the box's middle
// row 107 minus the centre offset 4. Every pixel that is not box or ground must be yellow and
// inside that 10x9 block.
TEST_F(BoxFixture, TextIsCentredInTheBoxInItsColour) {
    setUp("AI");  // 10 wide: columns 35..44; rows from 107 - 4
    box.drawBox();
    box.drawText();
    int inked = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const Pixel p = target.pixel(x, y);
            if (p == kNormal || p == kGround) continue;
            EXPECT_EQ(p, kYellow) << x << "," << y;
            EXPECT_TRUE(x >= 35 && x < 45 && y >= 103 && y < 112) << x << "," << y;
            ++inked;
        }
    EXPECT_GT(inked, 0);
}

}  // namespace
}  // namespace quadrel::surface
