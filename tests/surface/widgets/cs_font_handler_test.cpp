// The bitmap font: advances, where text starts under each flag, and which
// pixels a glyph stamps.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "surface/skin/image_ids.h"
#include "surface/skin/skin_images.h"
#include "surface/widgets/cs_font_handler.h"
#include "tests/surface/widgets/recording_window.h"

namespace quadrel::surface {
namespace {

using test::kGround;

// An ink distinct from both black and the ground colour, so a stamped pixel cannot be mistaken for
// the font picture's own black or for untouched background.
constexpr Pixel kInk = rgb(220, 30, 40);

// Font pictures that are black all over: every glyph stamps its whole cell.
std::optional<Surface> solidFonts(int number) {
    // Any image number other than the two fonts gets no picture; the two fonts are solid black, so
    // each glyph that exists fills its whole cell.
    if (number == image::kTextFont) return Surface(180, 45, kBlack);
    if (number == image::kLabelFont) return Surface(200, 27, kBlack);
    return std::nullopt;
}

// Setup with a null argument returns 0 here. The handler starts on the text font (centre offset 4)
// with only kAdvancePen set, and the font switches swap the active table both ways.
TEST(CSFontHandler, SetupLoadsBothFontsAndStartsWithTheTextFont) {
    CSFontHandler font;
    EXPECT_EQ(font.setup(nullptr), 0);
    EXPECT_EQ(font.flags(), font_flag::kAdvancePen);
    EXPECT_EQ(font.activeTable().centreOffset, 4);
    font.useLabelFont();
    EXPECT_EQ(font.activeTable().centreOffset, 5);
    font.useTextFont();
    EXPECT_EQ(font.activeTable().centreOffset, 4);
}

// Each width is the glyph's advance, and a character with no glyph counts as 3: "A\\~I" is 8 + 3 +
// 3 + 2 = 16. In the label font "B" has no glyph (3), and "10" is 6 + 3 = 9.
TEST(CSFontHandler, WidthsCountMissingGlyphsAsThree) {
    CSFontHandler font;
    ASSERT_EQ(font.setup(nullptr), 0);
    const struct {
        std::string text;
        int width;
    } text[] = {
        {"", 0},      {"A", 8},       {"M", 8},   {"w", 8},          {"!", 2},
        {"I", 2},     {"i", 2},       {".", 2},   {"\\", 3},         {"~", 3},
        {"A\\~I", 16}, {"\xC1", 8},   {"\x7F", 3}, {std::string(1, '\0'), 3},
    };
    // Streaming the text into the failure message names the case that failed.
    for (const auto& c : text) EXPECT_EQ(font.textWidth(c.text), c.width) << c.text;

    font.useLabelFont();
    const struct {
        std::string text;
        int width;
    } label[] = {{"0", 6}, {"1", 3}, {"A", 10}, {"N", 10}, {"B", 3}, {"10", 9}};
    for (const auto& c : label) EXPECT_EQ(font.textWidth(c.text), c.width) << c.text;
}

// Uses the real text-font picture: inside the A cell placed at the pen (5, 6), exactly the pixels
// that are black in the source turn to the ink, and every other pixel of the 30x30 target keeps
// the ground.
TEST(CSFontHandler, GlyphsStampTheirBlackPixelsInTheInk) {
    CSFontHandler font;
    ASSERT_EQ(font.setup(nullptr), 0);
    const std::optional<Surface> image = loadBitmap(image::kTextFont);
    ASSERT_TRUE(image.has_value());
    Surface target(30, 30, kGround);
    font.setTarget(&target);
    font.setInk(kInk);
    // Clearing every flag drops the default kAdvancePen and any centring, so the cell's top-left
    // lands exactly on the pen.
    font.setFlags(0);
    font.setPen(5, 6);
    font.drawText("A");
    const GlyphCell& a = font.activeTable().cell('A');
    int stamped = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inCell = x >= 5 && x < 5 + a.width && y >= 6 && y < 6 + a.height;
            const bool black =
                inCell && (image->pixel(a.sourceX + x - 5, a.sourceY + y - 6) & 0xFFFFFFu) == 0;
            EXPECT_EQ(target.pixel(x, y), black ? kInk : kGround) << x << "," << y;
            stamped += black;
        }
    // Keeps the test from passing on an empty glyph, where every pixel would trivially stay
    // ground.
    EXPECT_GT(stamped, 5) << "the A glyph has ink";
}

// With solid fonts any drawn glyph would blacken its cell. An unchanged target therefore shows
// that "\\" and "~" draw nothing, yet each still advances 3: 3 + 6 = 9.
TEST(CSFontHandler, CharactersWithoutAGlyphOnlyAdvance) {
    CSFontHandler font;
    ASSERT_EQ(font.setup(nullptr, solidFonts), 0);
    Surface target(40, 20, kGround);
    font.setTarget(&target);
    font.setPen(3, 4);
    font.drawText("\\~");
    EXPECT_EQ(target, Surface(40, 20, kGround));
    EXPECT_EQ(font.penX(), 3 + 6);
    font.drawText("I");  // follows on after the two blanks
    // The 2-wide "I" starts at x 9, so columns 9 and 10 are black and 8 and 11 are not. The
    // default kAdvancePen then moves the pen to 9 + 2 = 11.
    EXPECT_EQ(target.pixel(9, 4), kBlack);
    EXPECT_EQ(target.pixel(10, 12), kBlack);
    EXPECT_EQ(target.pixel(11, 4), kGround);
    EXPECT_EQ(target.pixel(8, 4), kGround);
    EXPECT_EQ(font.penX(), 11);
}

// "AI" is 8 + 2 = 10 wide. Horizontal centring starts it at 50 - 10/2 = 45, and vertical centring
// at 20 - 4 = 16. kAdvancePen moves the stored pen by the full 10 from 50 even when the text was
// centred; without it the pen stays put. The pen's y never changes.
TEST(CSFontHandler, FlagsMoveWhereTheTextStartsAndWhetherThePenMovesOn) {
    // "AI" is 10 wide; the text font is centred 4 pixels up.
    const struct {
        int flags;
        int x, y;   // where the text lands
        int penX;   // the stored pen afterwards
    } cases[] = {
        {0, 50, 20, 50},
        {font_flag::kCentreVertically, 50, 16, 50},
        {font_flag::kCentreHorizontally, 45, 20, 50},
        {font_flag::kCentreVertically | font_flag::kCentreHorizontally, 45, 16, 50},
        {font_flag::kAdvancePen, 50, 20, 60},
        {font_flag::kAdvancePen | font_flag::kCentreHorizontally, 45, 20, 60},
    };
    for (const auto& c : cases) {
        CSFontHandler font, reference;
        ASSERT_EQ(font.setup(nullptr, solidFonts), 0);
        ASSERT_EQ(reference.setup(nullptr, solidFonts), 0);
        Surface drawn(100, 40, kGround), expected(100, 40, kGround);
        font.setTarget(&drawn);
        reference.setTarget(&expected);
        font.setFlags(c.flags);
        font.setPen(50, 20);
        font.drawText("AI");
        // The solid text-font glyphs are 9 rows tall, so "AI" covers a 10x9 block from its start
        // point.
        expected.fill({c.x, c.y, c.x + 10, c.y + 9}, kBlack);
        EXPECT_EQ(drawn, expected) << "flags " << c.flags;
        EXPECT_EQ(font.penX(), c.penX) << "flags " << c.flags;
        EXPECT_EQ(font.penY(), 20) << "flags " << c.flags;
    }
}

// The label font centres 5 up and halves the width with integer division: "1" (3 wide) at pen (30,
// 20) starts at 30 - 1 = 29, 20 - 5 = 15.
TEST(CSFontHandler, TheLabelFontCentresFiveUp) {
    CSFontHandler font;
    ASSERT_EQ(font.setup(nullptr, solidFonts), 0);
    font.useLabelFont();
    Surface target(60, 40, kGround);
    font.setTarget(&target);
    font.setFlags(font_flag::kCentreVertically | font_flag::kCentreHorizontally);
    font.setPen(30, 20);
    font.drawText("1");  // 3 wide
    const GlyphCell& one = font.activeTable().cell('1');
    Surface expected(60, 40, kGround);
    expected.fill({29, 15, 29 + 3, 15 + one.height}, kBlack);
    EXPECT_EQ(target, expected);
}

// With no pictures, setup returns -1, but the width tables still work: "AI" measures 10 and the
// pen advances to 10, while the target is untouched.
TEST(CSFontHandler, WithoutItsPicturesAFontMeasuresButDrawsNothing) {
    CSFontHandler font;
    EXPECT_EQ(font.setup(nullptr, [](int) -> std::optional<Surface> { return std::nullopt; }), -1);
    Surface target(40, 20, kGround);
    font.setTarget(&target);
    font.setPen(0, 5);
    font.drawText("AI");
    EXPECT_EQ(target, Surface(40, 20, kGround));
    EXPECT_EQ(font.textWidth("AI"), 10);
    EXPECT_EQ(font.penX(), 10);
}

// From pen (-4, -3), "AA" spans x -4..11 and y -3..5, covering the whole 6x6 target. The parts off
// the edges are dropped and the visible part is all black.
TEST(CSFontHandler, GlyphsAreClippedAtTheTargetsEdges) {
    CSFontHandler font;
    ASSERT_EQ(font.setup(nullptr, solidFonts), 0);
    Surface target(6, 6, kGround);
    font.setTarget(&target);
    font.setPen(-4, -3);
    font.drawText("AA");
    Surface expected(6, 6, kBlack);
    EXPECT_EQ(target, expected);
}

}  // namespace
}  // namespace quadrel::surface
