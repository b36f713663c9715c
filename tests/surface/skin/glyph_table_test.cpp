// The glyph tables against the font images the program carries: every glyph
// the table names is drawn where the table says and nowhere else, with the
// widths the widgets lay text out by, and the tables' byte form is exact.
#include "surface/skin/glyph_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/skin/image_ids.h"
#include "surface/skin/skin_images.h"

namespace quadrel::surface {
namespace {

// Pairs a glyph table with the image its cells index and with the horizontal pitch of that image's
// glyph grid; rows are 9 pixels apart in both fonts.
struct Font {
    const char* name;
    const GlyphTable& table;
    int image;
    int cellWidth;
};

const Font kFonts[] = {
    {"text", textFontTable(), image::kTextFont, 9},
    {"label", labelFontTable(), image::kLabelFont, 10},
};

TEST(GlyphTable, EveryGlyphsInkLiesInItsCellAndNowhereElse) {
    for (const Font& f : kFonts) {
        SCOPED_TRACE(f.name);
        const auto picture = loadBitmap(f.image);
        ASSERT_TRUE(picture.has_value());
        // Which glyph (by code) owns each pixel of the image.
        std::vector<int> owner(static_cast<std::size_t>(picture->width() * picture->height()), -1);
        for (int code = 0; code < 128; ++code) {
            const GlyphCell& g = f.table.cells[static_cast<std::size_t>(code)];
            if (!g.present) continue;
            SCOPED_TRACE("code " + std::to_string(code));
            EXPECT_EQ(g.height, 9);
            EXPECT_GE(g.width, 2);
            EXPECT_LE(g.width, f.cellWidth);
            // Each glyph must start at the top-left corner of a grid cell: x is a multiple of the
            // font's pitch and y a multiple of 9.
            EXPECT_EQ(g.sourceX % f.cellWidth, 0);
            EXPECT_EQ(g.sourceY % 9, 0);
            // These are ASSERTs, because a cell running past the image would index outside owner
            // in the loop below.
            ASSERT_LE(g.sourceX + g.width, picture->width());
            ASSERT_LE(g.sourceY + g.height, picture->height());
            bool anyInk = false;
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    int& o = owner[static_cast<std::size_t>((g.sourceY + y) * picture->width() + g.sourceX + x)];
                    // A pixel claimed a second time means two glyph cells overlap.
                    EXPECT_EQ(o, -1) << "cells overlap";
                    o = code;
                    const bool ink = picture->pixel(g.sourceX + x, g.sourceY + y) == kBlack;
                    anyInk = anyInk || ink;
                    // The width includes the blank spacing column on the right.
                    if (x == g.width - 1) {
                        EXPECT_FALSE(ink) << "ink in the spacing column";
                    }
                }
            // Space is the only glyph that must be blank; every other present glyph needs at least
            // one black pixel.
            EXPECT_EQ(anyInk, code != ' ') << "a glyph without ink, or a space with ink";
        }
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x) {
                const Pixel p = picture->pixel(x, y);
                // The font images may hold only pure black and pure white, and only black counts
                // as ink.
                ASSERT_TRUE(p == kBlack || p == kWhite) << "at " << x << "," << y;
                if (p == kBlack) {
                    EXPECT_NE(owner[static_cast<std::size_t>(y * picture->width() + x)], -1)
                        << "ink outside every glyph at " << x << "," << y;
                }
            }
    }
}

TEST(GlyphTable, TextFontLayout) {
    const GlyphTable& t = textFontTable();
    EXPECT_EQ(t.missingAdvance, 3);
    EXPECT_EQ(t.centreOffset, 4);
    EXPECT_EQ(t.lineHeight, 9);
    EXPECT_EQ(t.bitmapHandle, 0);
    int present = 0;
    for (int code = 0; code < 128; ++code) {
        const GlyphCell& g = t.cells[static_cast<std::size_t>(code)];
        present += g.present ? 1 : 0;
        // Printable codes 32 to 125, except backslash (92), sit row by row, 20 to a row. For 'A'
        // (65): index 33 gives x = 13 * 9 = 117 and y = 1 * 9 = 9.
        const bool printable = code >= 32 && code <= 125 && code != 92;
        if (printable) {
            EXPECT_TRUE(g.present) << code;
            EXPECT_EQ(g.sourceX, (code - 32) % 20 * 9) << code;
            EXPECT_EQ(g.sourceY, (code - 32) / 20 * 9) << code;
        } else if (code != 8 && code != 15) {
            EXPECT_FALSE(g.present) << code;
        }
    }
    // The codes 32 to 125 are 94, minus backslash leaves 93, plus codes 8 and 15 gives 95.
    EXPECT_EQ(present, 95);
    EXPECT_EQ(t.cells[8], (GlyphCell{true, 153, 36, 5, 9}));
    EXPECT_EQ(t.cells[15], (GlyphCell{true, 144, 36, 6, 9}));

    for (const char c : std::string("!'.:Ii|l")) EXPECT_EQ(t.cell(c).width, 2) << c;
    for (const char c : std::string("AMWmw")) EXPECT_EQ(t.cell(c).width, 8) << c;
    int narrowest = 99, widest = 0;
    for (const GlyphCell& g : t.cells)
        if (g.present) {
            narrowest = std::min(narrowest, g.width);
            widest = std::max(widest, g.width);
        }
    EXPECT_EQ(narrowest, 2);
    EXPECT_EQ(widest, 8);
    // Characters without a glyph advance by 3.
    EXPECT_EQ(t.textWidth("\\~"), 6);
    // Widths simply add up, 8 for 'A' and 2 for 'I'. No gap is inserted, because each width
    // already holds its spacing column.
    EXPECT_EQ(t.textWidth("AI"), 10);
    EXPECT_EQ(t.textWidth(""), 0);
}

TEST(GlyphTable, LabelFontHasOnlyTheCaptionCharacters) {
    const GlyphTable& t = labelFontTable();
    EXPECT_EQ(t.missingAdvance, 3);
    EXPECT_EQ(t.centreOffset, 5);
    EXPECT_EQ(t.lineHeight, 14);
    const std::string expected = " 0123456789ACEHLN";
    for (int code = 0; code < 128; ++code) {
        const bool wanted = expected.find(static_cast<char>(code)) != std::string::npos;
        EXPECT_EQ(t.cells[static_cast<std::size_t>(code)].present, wanted) << code;
    }
    for (const char c : expected) {
        const GlyphCell& g = t.cell(c);
        // The label grid has a pitch of 10. For '0' (48) index 16 gives x 160, y 0. For 'N' (78)
        // index 46 gives x 6 * 10 = 60 and y 2 * 9 = 18.
        EXPECT_EQ(g.sourceX, (c - 32) % 20 * 10) << c;
        EXPECT_EQ(g.sourceY, (c - 32) / 20 * 9) << c;
    }
    EXPECT_EQ(t.cell('0'), (GlyphCell{true, 160, 0, 6, 9}));
    EXPECT_EQ(t.cell('1'), (GlyphCell{true, 170, 0, 3, 9}));
    // 'A' and 'N' are 10 wide, the full pitch, which the ink test above allows.
    EXPECT_EQ(t.cell('A'), (GlyphCell{true, 130, 9, 10, 9}));
    EXPECT_EQ(t.cell('N'), (GlyphCell{true, 60, 18, 10, 9}));
    // "CHANNEL 4" fits a strip 99 pixels wide; "CH 4" one 63 wide.
    EXPECT_LE(t.textWidth("CHANNEL 4"), 99 - 6);
    EXPECT_LE(t.textWidth("CH 4"), 63 - 6);
}

TEST(GlyphTable, ByteFormIsLittleEndianAndRoundTrips) {
    for (const Font& f : kFonts) {
        SCOPED_TRACE(f.name);
        // Encoding and then decoding each real table must give back an equal table.
        const auto bytes = f.table.encode();
        EXPECT_EQ(GlyphTable::decode(bytes), f.table);
    }
    GlyphTable t = textFontTable();
    t.bitmapHandle = 0x01020304;
    // The byte values of the handle all differ, and cell 127 gets a negative x and a four-byte y,
    // so any wrong byte order or sign handling shows up.
    t.cells[0x7F] = {true, -1, 0x12345678, 7, 9};
    const auto b = t.encode();
    // The 16-byte header holds four little-endian 32-bit values: missing advance 3, centre offset
    // 4, line height 9, then the handle, stored as 4, 3, 2, 1.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 16),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0, 0, 4, 3, 2, 1}));
    // 'A' (65): present, padding, x 117, y 9, width 8, height 9.
    const std::size_t a = 16 + 65 * 20;
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + a, b.begin() + a + 20),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 117, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
    const std::size_t last = 16 + 127 * 20;
    // An x of -1 is stored as four 0xFF bytes at offsets 4 to 7. The y value that follows is
    // stored low byte first, 0x78 up to 0x12.
    EXPECT_EQ(b[last + 4], 0xFF);
    EXPECT_EQ(b[last + 7], 0xFF);
    EXPECT_EQ(b[last + 8], 0x78);
    EXPECT_EQ(b[last + 11], 0x12);
    EXPECT_EQ(GlyphTable::decode(b), t);
}

TEST(GlyphTable, DecodeRefusesWrongSizesAndPresenceBytes) {
    const auto good = textFontTable().encode();
    std::vector<std::uint8_t> b(good.begin(), good.end());
    // Input one byte short, one byte long or empty is refused outright rather than read in part.
    EXPECT_FALSE(GlyphTable::decode(std::span(b).first(kGlyphTableBytes - 1)).has_value());
    b.push_back(0);
    EXPECT_FALSE(GlyphTable::decode(b).has_value());
    b.pop_back();
    EXPECT_FALSE(GlyphTable::decode({}).has_value());
    // A presence byte of 2 is refused, while 0 decodes as an absent glyph and leaves the rest of
    // the table intact.
    b[16 + 65 * 20] = 2;
    EXPECT_FALSE(GlyphTable::decode(b).has_value());
    b[16 + 65 * 20] = 0;
    const auto without = GlyphTable::decode(b);
    ASSERT_TRUE(without.has_value());
    EXPECT_FALSE(without->cell('A').present);
}

}  // namespace
}  // namespace quadrel::surface
