// Layout strings: what the parser hands the view factory, and that it
// refuses malformed strings (every cut-short string among them) without
// reading past the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/framework/layout_parser.h"

namespace quadrel::plugin::framework {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Each row gives the class, the view ID, the control ID and the attributes in source order. Values
// stay text, a flag with no value gets "", blanks around tokens are dropped, while blanks inside a
// quoted code such as 'a b ' are kept.
TEST(LayoutParser, GivesClassIdsAndAttributes) {
    struct Row {
        const char* text;
        const char* className;
        const char* id;
        const char* control;  // "" for none
        Attributes attributes;
    };
    const Row rows[] = {
        {"!BackgroundPictView[('NoID') (`PictureID` 512)]", "BackgroundPictView", "NoID", "", {{"PictureID", "512"}}},
        {"!PictBackgroundTextEditor[('Gai2')('gain')(`TextColor` 0 0 0 `TextSize` 9 `TextFont` `Helvetica` "
         "`TextAlignment` `centered` `BackgroundPictID` 522)]",
         "PictBackgroundTextEditor", "Gai2", "gain",
         {{"TextColor", "0 0 0"}, {"TextSize", "9"}, {"TextFont", "Helvetica"}, {"TextAlignment", "centered"},
          {"BackgroundPictID", "522"}}},
        {"!TvGainMeterView[('mtr1')(`BackgroundGWorldPictID` 527 `ForegroundGWorldPictID` 526)]", "TvGainMeterView",
         "mtr1", "", {{"BackgroundGWorldPictID", "527"}, {"ForegroundGWorldPictID", "526"}}},
        // A flag without a value, negative numbers, blanks anywhere.
        {"  !Dial [ ( 'Harm' ) ('harm') ( `Backwards` `CCW` -150 `CW`  150 ) ]  ", "Dial", "Harm", "harm",
         {{"Backwards", ""}, {"CCW", "-150"}, {"CW", "150"}}},
        {"!X[('a b ')()(`Min` -2147483648 `Max` 2147483647)]", "X", "a b ", "",
         {{"Min", "-2147483648"}, {"Max", "2147483647"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ParsedLayout parsed = parseLayout(row.text);
        // On failure, prints the parser's message and the position it stopped at.
        ASSERT_TRUE(parsed.item.has_value()) << parsed.error << " at " << parsed.errorAt;
        EXPECT_EQ(parsed.item->className, row.className);
        EXPECT_EQ(parsed.item->placement.id, fourCharCode(row.id));
        EXPECT_EQ(parsed.item->placement.controlId, fourCharCode(row.control));
        // The attributes must match in both order and content, so parsing any of them out of order
        // would fail this check.
        EXPECT_EQ(parsed.item->placement.attributes, row.attributes);
    }
}

// Each string must give no item, a non-empty error, and an error position no further than the
// text's end. Numbers beyond the 32-bit signed range, a bare minus and a number where a word is
// taken are all refused.
TEST(LayoutParser, RefusesMalformedStrings) {
    const char* rows[] = {
        "",
        "PictButton[('Phan')]",                  // no !
        "!",                                      // no class
        "!PictButton",                            // no [
        "!PictButton[('Phan')",                   // no ]
        "!PictButton[]",                          // no view ID
        "!PictButton[('Pha')]",                   // three characters
        "!PictButton[('Phanx')]",                 // five characters
        "!PictButton[('Ph\x01n')]",               // not printable
        "!PictButton[('Phan')('phan')('more')]",  // three codes
        "!PictButton[('Phan')(`BasePictureID` 5x)]",
        "!PictButton[('Phan')(`BasePictureID` 514]",  // group not closed
        "!PictButton[('Phan')(`BasePictureID 514)]",  // word not closed
        "!PictButton[('Phan')(`` 514)]",               // empty word
        "!PictButton[('Phan')(514)]",                  // a value without a name
        "!PictButton[('Phan')(`Big` 2147483648)]",
        "!PictButton[('Phan')(`Small` -2147483649)]",
        "!PictButton[('Phan')(`Huge` 99999999999999999999999)]",
        "!PictButton[('Phan')(`Minus` -)]",
        "!PictButton[('Phan')(`TextFont` 12)]",        // takes a word
        "!PictButton[('Phan')] trailing",
        "!PictButton[('Phan')]]",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        const ParsedLayout parsed = parseLayout(text);
        EXPECT_FALSE(parsed.item.has_value());
        EXPECT_FALSE(parsed.error.empty());
        EXPECT_LE(parsed.errorAt, std::string(text).size());
    }
    // A number of kMaxLayoutLength digits makes the text longer than the limit, so it is refused
    // as a whole.
    EXPECT_FALSE(parseLayout("!X[('abcd')(`A` " + std::string(kMaxLayoutLength, '1') + ")]").item);
}

// Every proper prefix of a valid layout, from the empty string up to one character short, must be
// refused.
TEST(LayoutParser, RefusesEveryCutShortString) {
    const std::string full =
        "!PictDialControlEditor[('Gain')('gain')(`BasePictureID` 523 `NumberOfPictures` 15 `TextFont` `Helvetica` "
        "`Backwards` `Modes` 2)]";
    ASSERT_TRUE(parseLayout(full).item);
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A copy of exactly n characters: reading past it would be caught by
        // the sanitizer builds.
        const std::string cut = full.substr(0, n);
        EXPECT_FALSE(parseLayout(cut).item) << cut;
    }
}

TEST(LayoutParser, CreatesTheViewThroughTheFactoryAtItsFrame) {
    ViewFactory factory;
    ViewPlacement seen;
    // Keeps the placement the factory receives, so its attribute lookups can be checked after
    // creation.
    factory.registerClass("Probe", [&](const ViewPlacement& p) {
        seen = p;
        return std::make_unique<View>(p);
    });
    const surface::Rect frame{10, 20, 65, 71};
    // createFromLayout parses the string, asks the factory for the named class, and gives the view
    // the frame it was passed.
    auto view = createFromLayout(factory, "!Probe[('Harm')('harm')(`NumberOfPictures` 16 `CW` 150)]", frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), frame);
    EXPECT_EQ(view->id(), fourCharCode("Harm"));
    EXPECT_EQ(view->controlId(), fourCharCode("harm"));
    // number gives the attribute's value, or the given default when the name is absent; has only
    // reports presence.
    EXPECT_EQ(seen.number("NumberOfPictures", 0), 16);
    EXPECT_EQ(seen.number("CCW", -1), -1) << "absent";
    EXPECT_TRUE(seen.has("CW"));
    // An unregistered class and an unparsable string both give null, and no view is made.
    EXPECT_EQ(createFromLayout(factory, "!Unknown[('Harm')]", frame), nullptr);
    EXPECT_EQ(createFromLayout(factory, "!Probe[('Harm'", frame), nullptr);
}

}  // namespace
}  // namespace quadrel::plugin::framework
