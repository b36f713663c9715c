// The Tavo editor on a real instance (fake channel, fake clock) with
// pictures made for the test: every frame of a strip has its own colour,
// rgb(picture - 500, frame, 0), and the popup font's glyphs are solid
// blocks as wide as their advances, so what a view drew can be read back
// from the editor's surface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/framework/editor_view.h"
#include "plugin/framework/layout_parser.h"
#include "plugin/framework/resource_file_format.h"
#include "plugin/tavo/tavo_buttons.h"
#include "plugin/tavo/tavo_dial.h"
#include "plugin/tavo/tavo_editor_layout.h"
#include "plugin/tavo/tavo_indicator_views.h"
#include "plugin/tavo/tavo_popup_font.h"
#include "plugin/tavo/tavo_text_views.h"
#include "graphics/raster/bitmap_file.h"
#include "tests/plugin/tavo/tavo_fixture.h"

namespace quadrel::plugin::testing {
namespace {

using fw::fourCharCode;
using surface::Pixel;
using surface::rgb;
using surface::Surface;

// Both arguments are cast to a byte, so every picture from 512 to 533 gets its own red value, and
// every frame up to 64 (the meter strips' last) gets its own green value.
Pixel frameColour(int picture, int frame) { return rgb(static_cast<std::uint8_t>(picture - 500), static_cast<std::uint8_t>(frame), 0); }
constexpr Pixel kPaper = rgb(200, 200, 200);

// Frames stacked (vertical) or side by side, each in its own colour.
Surface strip(int picture, int w, int h, int frames, bool vertical) {
    // Vertical strips stack frames down and horizontal ones put them side by side; picture 513 (55
    // x 51, 16 frames) becomes 55 x 816, and 526 (9 x 130, 65 frames) becomes 585 x 130.
    Surface s(vertical ? w : w * frames, vertical ? h * frames : h);
    for (int f = 0; f < frames; ++f)
        s.fill(vertical ? surface::Rect{0, f * h, w, (f + 1) * h} : surface::Rect{f * w, 0, (f + 1) * w, h},
               frameColour(picture, f));
    return s;
}

// The popup font as solid blocks of each glyph's advance.
Surface blockFont() {
    // Glyphs for codes 32 to 127 sit in 9 x 9 cells, 20 to a row, on a white sheet.
    Surface s(kPopupFontWidth, kPopupFontHeight, surface::kWhite);
    for (int code = 32; code < 128; ++code) {
        // For 'A' (65), the cell is 33, so the cell starts at x = 13 x 9 = 117 and y = 1 x 9 = 9.
        const int cell = code - 32, x = (cell % 20) * 9, y = (cell / 20) * 9;
        // Only the advance's width is filled, so a drawn string is one black run exactly
        // popupTextWidth wide.
        s.fill({x, y, x + popupAdvance(static_cast<char>(code)), y + 9}, surface::kBlack);
    }
    return s;
}

// Pictures get their number as resource id and the colours of that number. The tests read 512 as
// the background, 513 as the harmonics dial, 514 and 515 as the phantom and phase buttons, 523 and
// 524 as the gain knob, 526 and 527 as the meter, 528 and 529 as the clip and saver states, and
// 531 and 532 as the gain scales.
std::vector<std::uint8_t> testPictures() {
    std::vector<fw::ResourceEntry> e;
    // Each picture is stored as a 24-bit BMP, the form the resource file holds.
    auto add = [&](int n, const Surface& s) { e.push_back({n, surface::encodeBmp24(s)}); };
    add(512, strip(512, 360, 230, 1, true));
    add(513, strip(513, 55, 51, 16, true));
    for (int n = 514; n <= 518; ++n) add(n, strip(n, 17, 17, 2, true));
    // These are plain single-colour fields; only their sizes matter, and they carry no frame
    // colours.
    add(519, Surface(91, 17, kPaper));
    add(520, Surface(31, 17, kPaper));
    add(521, Surface(49, 17, kPaper));
    add(522, Surface(48, 17, kPaper));
    add(523, strip(523, 55, 51, 15, true));
    add(524, strip(524, 55, 51, 15, true));
    add(525, Surface(29, 33, kPaper));
    add(526, strip(526, 9, 130, 65, false));
    add(527, strip(527, 9, 130, 65, false));
    add(528, strip(528, 13, 13, 3, true));
    add(529, strip(529, 13, 13, 2, true));
    add(531, strip(531, 77, 73, 2, true));
    add(532, strip(532, 77, 73, 2, true));
    add(533, blockFont());
    return fw::encodeResourceFile(e);
}

struct EditorFixture {
    EditorFixture() {
        // The list holds three emulations, so list index 1 shows "Vintage Tube Preamp" and index 2
        // "Bravo".
        channel.list = {"FLAT\nVintage Tube Preamp\nBravo", 3};
        // The instance is built and initialised before the editor opens, because EditorView::open
        // reads its controls.
        process = std::make_unique<CTavoProcessOffline>(type, group, &clock);
        process->hostInitialise();
        // View classes must be registered, and the pictures loaded, before open so that the layout
        // can build its views and draw them.
        registerTavoViewClasses(factory);
        pictures.openBytes(testPictures());
        editor = fw::EditorView::open(*process, factory, &pictures);
        // Records each touch start and end the host would get, as (control index, on) pairs.
        editor->setTouchCallback([this](int index, bool on) { touches.push_back({index, on}); });
        // A first full draw leaves nothing pending, so needsRender and the changed callback start
        // from a clean state in each test.
        editor->render();
    }
    // The editor is closed explicitly because touches is declared after it and would otherwise be
    // destroyed first. Closing mid-drag still calls the touch callback, which pushes into touches.
    ~EditorFixture() { editor.reset(); }

    template <class V>
    V& view(const char* id) {
        // Looks the view up by its four-character id; a missing view or a view of another type is
        // reported with the id.
        auto* v = dynamic_cast<V*>(process->findView(fourCharCode(id)));
        EXPECT_NE(v, nullptr) << id;
        return *v;
    }
    const fw::DiscreteControl& list(int index) const {
        // dynamic_cast on a reference throws std::bad_cast if the control at that index is not a
        // list.
        return dynamic_cast<const fw::DiscreteControl&>(*process->controls().at(index));
    }
    CPluginControl_TavoGain& gain() const { return *process->tavoControls().gain; }
    // Converts a list index to the control's value and sets it as the host would.
    void setIndex(int index, int value) { process->hostSetControl(index, list(index).valueOf(value)); }
    // Renders before reading, so the pixel reflects every change made so far.
    Pixel at(int x, int y) { return editor->render().pixel(x, y); }

    // Declaration order is construction order: host and channel must come before group, which
    // holds references to both, and clock before process, which the constructor body creates.
    NoHost host;
    FakeChannel channel;
    FakeGroup group{host, channel};
    FakeClock clock;
    fw::PluginType type = tavoType();
    std::unique_ptr<CTavoProcessOffline> process;
    fw::ViewFactory factory;
    fw::PictureResourceFile pictures;
    std::unique_ptr<fw::EditorView> editor;
    std::vector<std::pair<int, bool>> touches;
};

// The editor's size comes from the background picture 512 (360 x 230).
TEST(TavoEditor, TheLayoutMakesEveryViewAtItsPlace) {
    EditorFixture f;
    EXPECT_EQ(f.editor->width(), 360);
    EXPECT_EQ(f.editor->height(), 230);
    // Root children are compared with the layout table by position, so the children must be made
    // in table order.
    ASSERT_EQ(f.editor->root().children().size(), tavoEditorLayout().size());
    for (std::size_t i = 0; i < tavoEditorLayout().size(); ++i) {
        const TavoLayoutItem& item = tavoEditorLayout()[i];
        SCOPED_TRACE(item.layout);
        ASSERT_TRUE(fw::parseLayout(item.layout).item);
        EXPECT_EQ(f.editor->root().children()[i]->frame(), item.frame);
    }
    struct Row {
        const char* id;
        bool (*is)(fw::View*);
    };
    const Row rows[] = {
        {"Harm", [](fw::View* v) { return dynamic_cast<CZemDialControlEditor*>(v) != nullptr; }},
        {"Gain", [](fw::View* v) { return dynamic_cast<CZemDialControlEditor*>(v) != nullptr; }},
        {"Phan", [](fw::View* v) { return dynamic_cast<CZemPictButton*>(v) != nullptr; }},
        {"Sess", [](fw::View* v) { return dynamic_cast<CZemPictButton*>(v) != nullptr; }},
        {"Prea", [](fw::View* v) { return dynamic_cast<CZemTextCustomPopupEditor*>(v) != nullptr; }},
        {"Har2", [](fw::View* v) { return dynamic_cast<CZemTextCustomPopupEditor*>(v) != nullptr; }},
        {"Gai2", [](fw::View* v) { return dynamic_cast<CTavoTextEditor*>(v) != nullptr; }},
        {"Ipty", [](fw::View* v) { return dynamic_cast<CZemInputButton*>(v) != nullptr; }},
        {"mtr1", [](fw::View* v) { return dynamic_cast<CTavoMeterView*>(v) != nullptr; }},
        {"clp1", [](fw::View* v) { return dynamic_cast<CTavoClipView*>(v) != nullptr; }},
        {"ssv1", [](fw::View* v) { return dynamic_cast<CTavoClipView*>(v) != nullptr; }},
    };
    for (const Row& row : rows) EXPECT_TRUE(row.is(f.process->findView(fourCharCode(row.id)))) << row.id;
    EXPECT_EQ(f.at(0, 229), frameColour(512, 0)) << "the background";
    EXPECT_EQ(f.factory.textStyle("labels"), (std::pair<int, int>{3, -42}));
    // Five picture buttons, one for each two-frame picture 514 to 518.
    EXPECT_EQ(CMPictButton::liveCount(), 5);
    f.editor.reset();
    EXPECT_EQ(CMPictButton::liveCount(), 0) << "the editor's buttons went with it";
}

// Level runs from 0 to 64, one frame of the 65-frame strips per level.
TEST(TavoEditor, MeterFallsTenPercentPerUpdateAndHoldsItsPeak) {
    EditorFixture f;
    auto& meter = f.view<CTavoMeterView>("mtr1");
    meter.setValue(2147483647);
    EXPECT_EQ(meter.level(), 64);
    // Each update keeps 90% of the level, truncated: 64 x 0.9 = 57.6 gives 57, then 51.3 gives 51,
    // 45.9 gives 45, 40.5 gives 40, 36.45 gives 36 and 32.4 gives 32.
    const int expected[] = {57, 51, 45, 40, 36, 32};
    for (const int level : expected) {
        meter.setValue(0);
        EXPECT_EQ(meter.level(), level);
        EXPECT_EQ(meter.peak(), 64);
    }
    // Level 32, peak 64: above (64 - 32) x 130 / 64 = 65 rows the peak's
    // background column shows, from there down the level's foreground column.
    EXPECT_EQ(f.at(39, 45), frameColour(527, 64));
    // The meter's column is at x = 39, from y = 45 to y = 174.
    EXPECT_EQ(f.at(39, 45 + 64), frameColour(527, 64));
    EXPECT_EQ(f.at(39, 45 + 65), frameColour(526, 32));
    EXPECT_EQ(f.at(39, 45 + 129), frameColour(526, 32));
    // A click lets the peak go.
    f.editor->mouseDown(39, 100);
    f.editor->mouseUp(39, 100);
    EXPECT_EQ(meter.peak(), 0);
    EXPECT_EQ(f.at(39, 45), frameColour(527, 0));
    // Negative values count by their size; nothing changed, nothing drawn.
    meter.reset();
    // The most negative int has no positive counterpart, yet it still reads as full scale.
    meter.setValue(-2147483647 - 1);
    EXPECT_EQ(meter.level(), 64);
    f.editor->render();
    // The level is already 64, so this value changes nothing and asks for no drawing.
    meter.setValue(2147483647);
    EXPECT_FALSE(f.editor->needsRender());
}

TEST(TavoEditor, ClipAndSessionSaverStatesDrawOnlyWhenTheyChange) {
    EditorFixture f;
    auto& clip = f.view<CTavoClipView>("clp1");
    auto& saver = f.view<CTavoClipView>("ssv1");
    EXPECT_EQ(clip.numberOfStates(), 3);
    EXPECT_EQ(saver.numberOfStates(), 2);
    const int before = clip.drawCount();
    // The same state is set twice with a render after each, and only the first draws.
    clip.setState(2);
    f.editor->render();
    clip.setState(2);
    f.editor->render();
    EXPECT_EQ(clip.drawCount(), before + 1);
    EXPECT_EQ(f.at(33, 18), frameColour(528, 2));
    saver.setState(1);
    EXPECT_EQ(f.at(196, 151), frameColour(529, 1));
    // A click is only noted, and taken once.
    f.editor->mouseDown(39, 24);
    f.editor->mouseUp(39, 24);
    // takeClicked hands the click over once and clears it.
    EXPECT_TRUE(clip.takeClicked());
    EXPECT_FALSE(clip.takeClicked());
}

TEST(TavoEditor, HarmonicsDialShowsAFrameForEachValue) {
    EditorFixture f;
    auto& dial = f.view<CZemDialControlEditor>("Harm");
    EXPECT_TRUE(dial.rotary());
    // The key is 513 plus 16 times 1048576, built from the strip's picture number and its 16
    // frames.
    EXPECT_EQ(dial.knobStripKey(), 513 + 16 * 1048576);
    for (const int value : {0, 7, 15}) {
        // The list's index and the strip's frame number match for the first, middle and last
        // values.
        f.setIndex(tavo::kHarmonics, value);
        EXPECT_EQ(f.at(270, 58), frameColour(513, value)) << value;
        EXPECT_EQ(dial.frameIndex(), value);
    }
}

TEST(TavoEditor, GainDialSwitchesPicturesWithTheInputNotItsValue) {
    EditorFixture f;
    auto& dial = f.view<CZemDialControlEditor>("Gain");
    EXPECT_EQ(f.at(151, 46), frameColour(531, 0)) << "the microphone scale";
    EXPECT_EQ(f.at(162, 57), frameColour(523, 0)) << "+14 dB: the first frame";
    const fw::ControlValue value = dial.value();
    // Mode picks the scale (531 or 532) and the knob strip (523 or 524) but leaves the control's
    // value as it was.
    dial.setGainMode(1);
    EXPECT_EQ(dial.value(), value);
    EXPECT_EQ(f.at(151, 46), frameColour(532, 0)) << "the line scale";
    EXPECT_EQ(f.at(162, 57), frameColour(524, 0));
    dial.setGainMode(0);
    // Through the instance: choosing Line tells the dial.
    f.setIndex(tavo::kInput, tavo::kLine);
    EXPECT_EQ(dial.mode(), 1);
    const Pixel knob = f.at(162, 57);
    // The value is the same as before, but the line scale places it on frame 7 of 15.
    EXPECT_EQ(dial.frameIndex(), 7) << "0 dB, the middle of the line range";
    EXPECT_EQ(knob, frameColour(524, 7));
    f.setIndex(tavo::kInput, tavo::kDigi);
    EXPECT_EQ(dial.mode(), 1);
    f.setIndex(tavo::kInput, tavo::kMic);
    EXPECT_EQ(dial.mode(), 0);
}

TEST(TavoEditor, AnEditorOpensWithTheInstancesInputAndEmulationState) {
    EditorFixture f;
    // The input is changed while no editor is open, so the reopened editor must read its state
    // from the instance rather than from earlier messages.
    f.editor.reset();
    ASSERT_EQ(f.process->hostRestoreSettings(fw::kControlsChunkId, {}), fw::kOk);  // now it sends
    f.setIndex(tavo::kInput, tavo::kLine);
    f.setIndex(tavo::kInput, tavo::kMic);
    f.setIndex(tavo::kInput, tavo::kDigi);
    f.setIndex(tavo::kEmulation, 2);  // the unit still reports FLAT
    f.editor = fw::EditorView::open(*f.process, f.factory, &f.pictures);
    EXPECT_EQ(f.view<CZemDialControlEditor>("Gain").mode(), 1);
    EXPECT_EQ(f.at(151, 46), frameColour(532, 0));
    // Red, because the chosen emulation (index 2) differs from what the unit reports.
    EXPECT_EQ(f.view<CZemTextCustomPopupEditor>("Prea").textColour(), (fw::TextColour{0xFFFF, 0, 0}));
}

TEST(TavoEditor, InputButtonTextsAndPopup) {
    // Values 1 to 3 name the inputs; anything else, below or above, gives an empty text.
    const std::pair<int, const char*> rows[] = {{0, ""}, {1, "Mic"}, {2, "Line"}, {3, "Digi"}, {4, ""}};
    for (const auto& [value, text] : rows) EXPECT_EQ(CZemInputButton::textOfValue(value), text) << value;

    EditorFixture f;
    // The click at (110, 30) lands on the input button, which opens a popup instead of cycling.
    f.editor->mouseDown(110, 30);
    f.editor->mouseUp(110, 30);
    ASSERT_TRUE(f.editor->popupOpen());
    EXPECT_EQ(f.editor->openPopup()->items, (std::vector<std::string>{"Mic", "Line", "Digi"}));
    // Popup items are numbered from 1, so current 1 is Mic, and choosing 3 selects Digi.
    EXPECT_EQ(f.editor->openPopup()->current, 1);
    f.editor->choosePopupItem(3);
    EXPECT_FALSE(f.editor->popupOpen());
    EXPECT_EQ(f.list(tavo::kInput).index(), tavo::kDigi);
    EXPECT_EQ(f.view<CZemInputButton>("Ipty").valueText(), "Digi");
}

TEST(TavoEditor, PopupTextIsShortenedToItsBox) {
    struct Row {
        const char* text;
        int box;
        const char* shown;
    };
    const Row rows[] = {
        {"--", 31, "--"},
        {"Vintage Tube Preamp", 91, "Vintage Tube Prea"},  // 85 at most
        {"Vintage Tube Preamp", 49, "Vintage "},  // with the T, 44 of 43
        {"WWWW", 10, "WW"},  // never below two characters
        {"W", 0, "W"},
    };
    // Each shortened text longer than two characters must fit the box minus 6 pixels of padding;
    // two-character results are exempt because shortening stops there.
    for (const Row& row : rows) {
        const std::string shown = shortenPopupText(row.text, row.box);
        EXPECT_EQ(shown, row.shown) << row.text << " in " << row.box;
        if (shown.size() > 2) {
            EXPECT_LE(popupTextWidth(shown), row.box - 6);
        }
    }
    // The width of a string is the sum of its glyphs' advances from popupAdvance.
    EXPECT_EQ(popupTextWidth("Mic"), 15);
    EXPECT_EQ(popupTextWidth(std::string("M\x01ic\x7F\x80")), 21) << "below 32 skipped, 127 has a glyph, above not";

    // Drawn: the emulation name in its 91-pixel box, centred, glyph tops 10
    // above the box's bottom; red while the unit has another emulation.
    EditorFixture f;
    // Emulation index 1 is "Vintage Tube Preamp", which the 91-pixel box shortens to "Vintage Tube
    // Prea".
    f.setIndex(tavo::kEmulation, 1);
    f.view<CZemTextCustomPopupEditor>("Prea").setTextColour(0xFFFF, 0, 0);
    const Surface& s = f.editor->render();
    // The bounding box of pure red pixels inside the popup's box (x 198 to 288, y 21 to 37) is the
    // drawn text, because the block font fills each glyph solid.
    int left = 999, right = -1, top = 999, bottom = -1;
    for (int y = 21; y < 38; ++y)
        for (int x = 198; x < 289; ++x)
            if (s.pixel(x, y) == rgb(255, 0, 0)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const int width = popupTextWidth("Vintage Tube Prea");
    EXPECT_EQ(left, 198 + (91 - width) / 2);
    EXPECT_EQ(right - left + 1, width);
    EXPECT_EQ(top, 38 - 10);
    EXPECT_EQ(bottom, 38 - 2);
}

TEST(TavoEditor, PopupTextAlignment) {
    const surface::Rect box{100, 0, 150, 17};
    // The box is 50 wide and the text 20: left is 100 + 3 = 103, right is 150 - 3 - 20 = 127, and
    // centre is 100 + (50 - 20) / 2 = 115.
    EXPECT_EQ(popupTextLeft(box, 20, fw::kAlignLeft), 103);
    EXPECT_EQ(popupTextLeft(box, 20, fw::kAlignRight), 127);
    EXPECT_EQ(popupTextLeft(box, 20, fw::kAlignCentre), 115);
    // The layout's word for centring is "centered".
    EXPECT_EQ(fw::alignmentOf("centered"), fw::kAlignCentre);
    EXPECT_EQ(fw::alignmentOf("right"), fw::kAlignRight);
    EXPECT_EQ(fw::alignmentOf("left"), fw::kAlignLeft);
}

TEST(TavoEditor, DraggingTheGainMovesItByTheMultiplier) {
    struct Row {
        const char* what;
        int toX, toY;
        fw::Modifiers modifiers;
        std::int64_t change;
    };
    // One pixel is worth 4 x 7146368 normally and 7146368 with the control key, measured from the
    // press at (189, 82).
    const Row rows[] = {
        {"up 10, normal", 189, 72, {}, 10 * 4 * 7146368LL},
        {"up 10, fine", 189, 72, {.control = true}, 10 * 7146368LL},
        {"right 5", 194, 82, {}, 5 * 4 * 7146368LL},
        {"right 6 and down 2: only right counts", 195, 84, {}, 6 * 4 * 7146368LL},
        {"down 3 from the middle", 189, 85, {}, -3 * 4 * 7146368LL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh fixture for each row keeps touches and the gain's start value separate.
        EditorFixture f;
        // Value 0 is the middle of the scale, so every row's change fits without saturating.
        f.process->hostSetControl(tavo::kGain, 0);
        const fw::ControlValue start = f.gain().value();
        f.editor->mouseDown(189, 82, row.modifiers);
        f.editor->mouseMove(row.toX, row.toY, row.modifiers);
        f.editor->mouseUp(row.toX, row.toY, row.modifiers);
        // The difference is taken in 64 bits, so it cannot overflow when the value is near either
        // end of the scale.
        EXPECT_EQ(f.gain().value() - std::int64_t{start}, row.change);
        // Each drag sends exactly one touch start at the press and one touch end at the release.
        EXPECT_EQ(f.touches, (std::vector<std::pair<int, bool>>{{tavo::kGain, true}, {tavo::kGain, false}}));
    }
    // Far past either end, the value stops at the end of the scale.
    EditorFixture f;
    f.editor->mouseDown(189, 82);
    // A 382-pixel rise is far more than the whole scale needs, so the value clamps at the top, 80
    // dB.
    f.editor->mouseMove(189, -300);
    EXPECT_EQ(f.gain().value(), fw::kControlMax);
    EXPECT_EQ(f.gain().units(), 80);
    f.editor->mouseMove(189, 600);
    EXPECT_EQ(f.gain().value(), fw::kControlMin);
    f.editor->mouseUp(189, 600);
}

// The editor closed in the middle of a drag: the host is told the touch ended.
TEST(TavoEditor, ClosingMidDragEndsTheTouch) {
    EditorFixture f;
    f.editor->mouseDown(189, 82);
    f.editor->mouseMove(189, 72);
    // Closing the editor ends the open touch, which shows up as the second pair.
    f.editor.reset();
    EXPECT_EQ(f.touches, (std::vector<std::pair<int, bool>>{{tavo::kGain, true}, {tavo::kGain, false}}));
}

TEST(TavoEditor, AltClickSetsTheDefaultAndIgnoresTheRestOfThePress) {
    EditorFixture f;
    f.process->hostSetControl(tavo::kGain, f.gain().valueOfUnits(60));
    // Alt on the press sets the gain to its default, 14 dB, without starting a touch.
    f.editor->mouseDown(189, 82, {.alt = true});
    EXPECT_EQ(f.gain().units(), 14);
    f.editor->mouseMove(189, 20, {.alt = true});
    EXPECT_EQ(f.gain().units(), 14) << "the press only waits for its release";
    // The release ends the ignored press; the next press starts a normal drag.
    f.editor->mouseUp(189, 20);
    EXPECT_TRUE(f.touches.empty());
    f.editor->mouseDown(189, 82);
    f.editor->mouseMove(189, 72);
    f.editor->mouseUp(189, 72);
    EXPECT_GT(f.gain().units(), 14) << "the next press drags again";

    // The same alt-click sets the harmonics dial back to list index 0.
    f.setIndex(tavo::kHarmonics, 9);
    f.editor->mouseDown(297, 83, {.alt = true});
    f.editor->mouseUp(297, 83);
    EXPECT_EQ(f.list(tavo::kHarmonics).index(), 0);
}

TEST(TavoEditor, RotaryTrackingTurnsTheDial) {
    EditorFixture f;
    // In rotary mode the angle around the dial's centre drives it, not straight distance.
    f.editor->setKnobTracking(fw::KnobTracking::Rotary);
    // The harmonics dial's centre is (297.5, 83.5): from twelve to three
    // o'clock is 90 of its 300 degrees, from 0 to 4.5 of 15 steps.
    f.editor->mouseDown(297, 60);
    f.editor->mouseMove(321, 84);
    f.editor->mouseUp(321, 84);
    const int index = f.list(tavo::kHarmonics).index();
    // Within one step of 4.5, which allows for rounding to a list index.
    EXPECT_GE(index, 4);
    EXPECT_LE(index, 5);
}

TEST(TavoEditor, PictureButtonsToggleAndForwardToTheirPartner) {
    EditorFixture f;
    auto& phantom = f.view<CZemPictButton>("Phan");
    auto& phase = f.view<CZemPictButton>("Phas");
    EXPECT_EQ(f.at(96, 71), frameColour(514, 0));
    // Phantom turns on at the press; the second mouseDown, without a release, turns it off again.
    f.editor->mouseDown(100, 75);
    f.editor->mouseUp(100, 75);
    EXPECT_EQ(f.list(tavo::kPhantom).index(), 1);
    EXPECT_EQ(f.at(96, 71), frameColour(514, 1));
    f.editor->mouseDown(100, 75);
    EXPECT_EQ(f.list(tavo::kPhantom).index(), 0);
    EXPECT_EQ(phantom.partner(), nullptr);

    // Once it has a partner, each toggle of phantom is copied to phase.
    phantom.setPartner(&phase);
    f.editor->mouseDown(100, 75);
    EXPECT_EQ(f.list(tavo::kPhantom).index(), 1);
    EXPECT_EQ(f.list(tavo::kPhase).index(), 1) << "the partner takes the same value";
    EXPECT_EQ(f.at(96, 101), frameColour(515, 1));
    // A change from the host is forwarded as well.
    f.setIndex(tavo::kPhantom, 0);
    // The host's change reaches the buttons only on idle, which then forwards it to the partner.
    f.editor->idle();
    EXPECT_EQ(f.list(tavo::kPhase).index(), 0);
}

TEST(TavoEditor, GainValueFieldTakesTypedDecibels) {
    EditorFixture f;
    // The gain's value field opens text entry on the press, filled with the current value.
    f.editor->mouseDown(180, 130);
    ASSERT_TRUE(f.editor->textEntryOpen());
    EXPECT_EQ(f.editor->openTextEntry()->text, "14 dB");
    // Five backspaces clear the five characters of "14 dB".
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.editor->keyPress(fw::kKeyBackspace));
    EXPECT_TRUE(f.editor->keyPress('3'));
    EXPECT_TRUE(f.editor->keyPress('5'));
    EXPECT_TRUE(f.editor->keyPress(fw::kKeyReturn));
    EXPECT_FALSE(f.editor->textEntryOpen());
    EXPECT_EQ(f.gain().units(), 35);
    // Out of range is clamped; a text that is no number changes nothing.
    f.editor->mouseDown(180, 130);
    // 95 is above the 80 dB top, so it is clamped to 80.
    f.editor->enterText("95");
    EXPECT_EQ(f.gain().units(), 80);
    f.editor->mouseDown(180, 130);
    f.editor->enterText("loud");
    EXPECT_EQ(f.gain().units(), 80);
    f.editor->mouseDown(180, 130);
    // Escape closes the entry without applying it.
    EXPECT_TRUE(f.editor->keyPress(fw::kKeyEscape));
    EXPECT_FALSE(f.editor->textEntryOpen());
}

TEST(TavoEditor, PopupsOfferTheControlsValuesAndAHookCanAnswerThem) {
    EditorFixture f;
    std::vector<std::string> shown;
    // With a hook set, the request goes to the hook, and the popup stays open until an item is
    // chosen or it is cancelled.
    f.editor->setPopupHook([&](const fw::PopupMenuRequest& r) { shown = r.items; });
    f.editor->mouseDown(290, 155);  // the link box
    ASSERT_TRUE(f.editor->popupOpen());
    ASSERT_EQ(shown.size(), 17u);
    EXPECT_EQ(shown.front(), "F1");
    EXPECT_EQ(shown.back(), "--");
    // Item 10, numbered from 1, is list index 9.
    f.editor->choosePopupItem(10);
    EXPECT_EQ(f.list(tavo::kLink).index(), 9);
    EXPECT_EQ(f.view<CZemTextCustomPopupEditor>("Link").valueText(), "R2");
    // Line disables the emulation: one item, its disabled text.
    f.setIndex(tavo::kInput, tavo::kLine);
    // This press opens the emulation box's popup.
    f.editor->mouseDown(240, 30);
    EXPECT_EQ(shown, (std::vector<std::string>{"FLAT"}));
    f.editor->cancelPopup();
    EXPECT_FALSE(f.editor->popupOpen());
}

TEST(TavoEditor, BuiltInPopupIsDrawnInsideTheEditorAndPickedWithTheMouse) {
    EditorFixture f;
    f.editor->mouseDown(290, 155);
    ASSERT_TRUE(f.editor->popupOpen());
    f.editor->render();
    // Somewhere on the popup, an item: the menu of 17 stays in 360 x 230.
    bool chose = false;
    // Moves the pointer over each pixel until the drawn hover colour shows that the pointer is
    // over an item; that confirms the menu is drawn inside the editor.
    for (int y = 0; y < 230 && !chose; ++y)
        for (int x = 0; x < 360 && !chose; ++x)
            if (f.editor->popupOpen()) {
                f.editor->mouseMove(x, y);
                if (f.editor->render().pixel(x, y) == rgb(232, 160, 52)) {  // the hovered item
                    f.editor->mouseDown(x, y);
                    chose = true;
                }
            }
    EXPECT_TRUE(chose);
    EXPECT_FALSE(f.editor->popupOpen());
    // Closing the popup redraws what it covered.
    EXPECT_EQ(f.at(0, 229), frameColour(512, 0)) << "the editor is drawn again under it";
}

TEST(TavoEditor, TellsTheAdapterOnceWhenItNeedsDrawing) {
    EditorFixture f;
    int calls = 0;
    f.editor->setChangedCallback([&] { ++calls; });
    auto& meter = f.view<CTavoMeterView>("mtr1");
    // Two changes before any render still give one callback.
    meter.setValue(2147483647);
    meter.setValue(0);
    EXPECT_EQ(calls, 1) << "once until it is drawn";
    f.editor->render();
    EXPECT_FALSE(f.editor->needsRender());
    // A change from the host reaches the views on the editor's idle pass.
    f.setIndex(tavo::kPhantom, 1);
    EXPECT_EQ(calls, 1);
    f.editor->idle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(f.editor->needsRender());
    EXPECT_EQ(f.at(96, 71), frameColour(514, 1));
}

TEST(TavoEditor, MissingPicturesLeaveTheirAreasBlank) {
    EditorFixture f;
    // An empty resource file: no pictures at all.
    fw::PictureResourceFile none;
    f.editor.reset();
    auto bare = fw::EditorView::open(*f.process, f.factory, &none);
    const Surface& s = bare->render();
    // Both the background and the dial areas stay black without their pictures.
    EXPECT_EQ(s.pixel(10, 10), surface::kBlack);
    EXPECT_EQ(s.pixel(300, 80), surface::kBlack);
}

}  // namespace
}  // namespace quadrel::plugin::testing
