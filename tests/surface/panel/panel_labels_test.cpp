// What a unit panel writes on its strips: the captions, which number the
// channels across units, the model box and the channel name box. The panel
// under test is the second unit's (unit index 1).
#include <gtest/gtest.h>

#include <string>

#include "surface/skin/image_ids.h"
#include "surface/widgets/cs_font_handler.h"
#include "tests/surface/panel/panel_fixture.h"
#include "units/edits.h"

namespace quadrel::test {
namespace {

using surface::Surface;

// The strip's background with `caption` drawn on it as a strip draws its
// caption, at `captionY` below its top.
Surface stripWithCaption(const surface::SkinImages& skin, surface::WidgetWindow& window,
                         int viewKind, int channel, const std::string& caption, int captionY) {
    // The fourth channel gets its own background variant in both views.
    const bool expanded = viewKind == surface::kExpandedView;
    const bool last = channel == 3;
    namespace image = surface::image;
    Surface out = *skin.image(expanded ? (last ? image::kChannelBg4 : image::kChannelBg)
                                       : (last ? image::kChannelBgShrunk4 : image::kChannelBgShrunk));
    // A fresh font handler draws into the copy `out`. It sets its pen x to half the strip width
    // and centres horizontally, so the caption is centred on the strip.
    surface::CSFontHandler font;
    (void)font.setup(&window);
    font.setTarget(&out);
    font.useLabelFont();
    font.setInk(surface::kCaptionInk);
    font.setFlags(surface::font_flag::kCentreHorizontally | surface::font_flag::kAdvancePen);
    font.setPen(surface::unitSize(expanded ? surface::kExpandedView : surface::kShrunkView).stripWidth / 2,
                captionY);
    font.drawText(caption);
    return out;
}

// Only the band starting at kMasterHeight is compared, down to rowsAboveNameBox. Strip c sits at x
// offset c times stripWidth in the back buffer.
TEST_F(PanelTest, CaptionsNumberTheChannelsAcrossUnits) {
    const struct {
        int view;
        const char* prefix;
        int captionY;
        int rowsAboveNameBox;
    } kinds[] = {{surface::kExpandedView, "CHANNEL ", 11, 30}, {surface::kShrunkView, "CH ", 5, 19}};
    for (const auto& v : kinds) {
        makePanel(v.view);
        const int stripWidth = surface::unitSize(v.view).stripWidth;
        for (int c = 0; c < 4; ++c) {
            // The second unit's channels are 5 to 8.
            const std::string caption = v.prefix + std::to_string(kUnit * 4 + c + 1);
            const Surface expected = stripWithCaption(skin, window, v.view, c, caption, v.captionY);
            int differing = 0;
            for (int y = 0; y < v.rowsAboveNameBox; ++y)
                for (int x = 0; x < stripWidth; ++x)
                    differing += panel->backBuffer().pixel(c * stripWidth + x, surface::kMasterHeight + y) !=
                                 expected.pixel(x, y);
            EXPECT_EQ(differing, 0) << caption;
        }
    }
}

// The expected texts show the "|o" marker written out as " Ohms" on both paths, while the poll
// label's trailing blank does not show. The shrunk box cuts the text to "GLASS...".
TEST_F(PanelTest, ModelBoxShowsOhmsInFull) {
    const struct {
        int view;
        bool fromPoll;  // the poll's model label, else the strip refresh
        const char* shown;
    } cases[] = {{surface::kExpandedView, false, "GLASS 312 Ohms"},
                 {surface::kExpandedView, true, "GLASS 312 Ohms"},
                 {surface::kShrunkView, false, "GLASS..."}};
    for (const auto& k : cases) {
        makePanel(k.view);
        if (k.fromPoll) {
            // The poll path hands the panel the label directly, without touching the image.
            panel->showModelLabel(1, "GLASS 312|o ");
        } else {
            (void)controller->edit([](units::ParameterImage& im) {
                return units::setModel(im, 1, "GLASS 312|o", 0x312u);
            });
            // The refresh path reads the model that was set in the controller's image.
            panel->refresh(false);
        }
        EXPECT_EQ(panel->strip(1).modelBox.text(), k.shown) << (k.fromPoll ? "poll" : "refresh");
    }
}

TEST_F(PanelTest, AnEmptyChannelNameShowsNameless) {
    for (int view : {surface::kExpandedView, surface::kShrunkView}) {
        makePanel(view);
        // The shrunk view shows the same word cut to fit, with "...".
        const std::string shown = view == surface::kExpandedView ? "Nameless" : "Namel...";
        (void)controller->edit([](units::ParameterImage& im) { return units::setChannelName(im, 2, ""); });
        panel->refresh(false);
        EXPECT_EQ(panel->strip(2).nameBox.text(), shown);
        // A name the unit reports empty (or all blanks) while polling.
        panel->relabelChannel(3, "   ");
        EXPECT_EQ(panel->strip(3).nameBox.text(), shown);
    }
}

// Pressing Enter on the untouched "Nameless" box must not store that word. The name stays empty,
// the box shows "Nameless" again, and the edited indicator stays off.
TEST_F(PanelTest, CommittingTheNamelessBoxUntouchedKeepsTheNameEmpty) {
    makePanel();
    (void)controller->edit([](units::ParameterImage& im) { return units::setChannelName(im, 2, ""); });
    panel->refresh(false);
    // The image counts as saved and the indicator is updated first, so it starts off and any later
    // lighting would come from the commit.
    controller->markSaved();
    panel->updateEditedIndicator();
    ASSERT_EQ(clickOn(panel->strip(2).nameBox.rect()), surface::ClickResult::Control);
    ASSERT_TRUE(panel->key(surface::EditKey::Enter));
    EXPECT_EQ(controller->current().channelName(2), "");
    EXPECT_EQ(panel->strip(2).nameBox.text(), "Nameless");
    EXPECT_FALSE(panel->editedShown());
}

}  // namespace
}  // namespace quadrel::test
