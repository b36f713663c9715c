// The headless renderer: each view and unit status gives a picture of the
// panel's size, requests it cannot carry out are refused with a reason, and
// what it is asked to show reaches the picture.
#include <gtest/gtest.h>

#include "surface/render/render_scene.h"
#include "surface/skin/image_ids.h"
#include "surface/widgets/widget_window.h"

namespace quadrel::test {
namespace {

using surface::RenderRequest;
using surface::ShownAs;

// The built-in skin is loaded again for each test, and its messages are dropped, so every render
// draws from the full set of pictures.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() { skin.load(surface::loadBitmap, [](const std::string&) {}); }
    surface::SkinImages skin;
};

TEST_F(RenderTest, EveryViewAndStatusHasThePanelsSize) {
    // The shrunk disconnected picture is 250 x 530 while the other shrunk ones are 252 x 531, so
    // the size depends on the status as well as on the view.
    const struct {
        int view;
        ShownAs shownAs;
        int width, height;
    } cases[] = {
        {surface::kExpandedView, ShownAs::Panel, 396, 630},
        {surface::kShrunkView, ShownAs::Panel, 252, 531},
        {surface::kExpandedView, ShownAs::Disconnected, 396, 630},
        {surface::kShrunkView, ShownAs::Disconnected, 250, 530},
        {surface::kExpandedView, ShownAs::Reserved, 396, 630},
        {surface::kShrunkView, ShownAs::Reserved, 252, 531},
    };
    for (const auto& k : cases) {
        RenderRequest request;
        request.viewKind = k.view;
        request.shownAs = k.shownAs;
        const auto result = surface::renderPanel(skin, request);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.image.width(), k.width);
        EXPECT_EQ(result.image.height(), k.height);
    }
}

// An edit value the unit cannot take refuses the whole render rather than being skipped. A
// settings file that cannot be read is refused too.
TEST_F(RenderTest, BadEditsAndMissingFilesAreRefusedWithAReason) {
    RenderRequest edit;
    edit.edits.push_back({"1", "gain", "loud"});
    const auto refused = surface::renderPanel(skin, edit);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());

    RenderRequest file;
    file.settingsFile = "/nonexistent/unit.vru";
    const auto missing = surface::renderPanel(skin, file);
    EXPECT_FALSE(missing.ok);
    // Only the words "settings file" must appear in the reason; the path is not checked.
    EXPECT_NE(missing.error.find("settings file"), std::string::npos);
}

TEST_F(RenderTest, EditsAndIndicatorsChangeThePicture) {
    const auto plain = surface::renderPanel(skin, RenderRequest{});
    RenderRequest busy;
    busy.edits.push_back({"2", "phantom", "on"});
    // Slot 0 of meters is channel 1, and phantom power is set on channel 2 while clips[2] is
    // channel 3, so the first three strips each get one change.
    busy.meters = {40, 0, 0, 0};
    busy.clips[2] = units::ClipState::Held;
    const auto shown = surface::renderPanel(skin, busy);
    ASSERT_TRUE(plain.ok && shown.ok);
    // Strip by strip: 1 (meter), 2 (+48 V) and 3 (clip) differ, 4 does not.
    auto stripDiffers = [&](int c) {
        // The comparison covers the rows from 87 to the bottom. It splits the 396-wide default
        // picture into four strips 99 pixels wide: strip c covers x from 99c to 99c + 98, so strip
        // 3 runs from 297 to 395.
        for (int y = 87; y < 630; ++y)
            for (int x = c * 99; x < c * 99 + 99; ++x)
                if (plain.image.pixel(x, y) != shown.image.pixel(x, y)) return true;
        return false;
    };
    EXPECT_TRUE(stripDiffers(0));
    EXPECT_TRUE(stripDiffers(1));
    EXPECT_TRUE(stripDiffers(2));
    // Nothing was asked of channel 4, so its strip must match pixel for pixel.
    EXPECT_FALSE(stripDiffers(3));
}

}  // namespace
}  // namespace quadrel::test
