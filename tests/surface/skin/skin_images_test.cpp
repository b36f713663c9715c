// The pictures built into the program: each one the table lists is there, at
// its size, splits into whole frames, is stored at its bit depth, and keeps
// its key colour to the areas where the panel must show through. Loading the
// skin set reports each missing picture by name and carries on.
#include "surface/skin/skin_images.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "surface/skin/embedded_images.h"
#include "surface/skin/image_ids.h"
#include "tests/surface/skin/surface_printer.h"

namespace quadrel::surface {
namespace {

TEST(SkinImages, TableNamesEachPictureOnce) {
    std::set<int> numbers;
    std::set<std::string> names;
    for (const auto& info : image::allImages()) {
        EXPECT_TRUE(numbers.insert(info.number).second) << info.number;
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(image::find(info.number), &info);
    }
    EXPECT_EQ(image::find(0), nullptr);
    EXPECT_EQ(image::find(186), nullptr);
    // The skin set is the table without the fonts and the message pictures.
    EXPECT_EQ(image::skinSet().size() + 5, image::allImages().size());
    for (const auto& info : image::skinSet()) {
        EXPECT_EQ(info.bitsPerPixel, 24) << info.name;
        for (const int outside : {187, 188, 222, 231, 236}) EXPECT_NE(info.number, outside);
    }
}

TEST(SkinImages, EveryPictureIsBuiltInAtItsSizeAndDepth) {
    for (const auto& info : image::allImages()) {
        SCOPED_TRACE(info.name);
        const auto file = embedded::bitmapFile(info.number);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(file[28], info.bitsPerPixel);
        const auto picture = loadBitmap(info.number);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width(), info.width);
        EXPECT_EQ(picture->height(), info.height);
        const int along = info.vertical ? info.height : info.width;
        EXPECT_EQ(along % info.frames, 0);
    }
    EXPECT_FALSE(loadBitmap(1).has_value());
    EXPECT_TRUE(embedded::bitmapFile(1).empty());
}

TEST(SkinImages, StripsHaveTheFrameSizesTheWidgetsExpect) {
    struct Strip {
        int number, frameWidth, frameHeight;
    };
    const Strip strips[] = {
        {image::kKnobMic, 55, 51},        {image::kKnobLine, 55, 51},      {image::kKnobHarmonics, 55, 51},
        {image::kMeterSmall, 9, 130},     {image::kMeterLarge, 9, 258},    {image::kLedSampleRate, 9, 63},
        {image::kLedInput, 9, 33},        {image::kLedClip, 13, 13},       {image::kLedLock, 13, 13},
        {image::kLedSessionSaver, 13, 13}, {image::kLoadingSpinner, 32, 32}, {image::kButtonBlack, 19, 19},
        {image::kButtonHiZ, 17, 17},      {image::kButtonRed, 17, 17},     {image::kEdited, 43, 17},
    };
    for (const Strip& s : strips) {
        const image::ImageInfo* info = image::find(s.number);
        ASSERT_NE(info, nullptr) << s.number;
        const int w = info->vertical ? info->width : info->width / info->frames;
        const int h = info->vertical ? info->height / info->frames : info->height;
        EXPECT_EQ(w, s.frameWidth) << info->name;
        EXPECT_EQ(h, s.frameHeight) << info->name;
    }
}

// Every pixel of `key` colour in each frame must be reachable from the
// frame's edge through key pixels: the key marks the surroundings, never a
// spot inside the control that would let the panel show through.
void expectKeyOnlyAround(int number, Pixel key) {
    const auto picture = loadBitmap(number);
    ASSERT_TRUE(picture.has_value());
    const image::ImageInfo* info = image::find(number);
    const int fh = info->height / info->frames;
    for (int f = 0; f < info->frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const int top = f * fh, w = info->width;
        std::vector<char> seen(static_cast<std::size_t>(w * fh), 0);
        std::vector<std::pair<int, int>> todo;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < w; ++x)
                if ((x == 0 || y == 0 || x == w - 1 || y == fh - 1) && picture->pixel(x, top + y) == key)
                    todo.emplace_back(x, y);
        int keyed = 0;
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            if (x < 0 || y < 0 || x >= w || y >= fh) continue;
            char& s = seen[static_cast<std::size_t>(y * w + x)];
            if (s || picture->pixel(x, top + y) != key) continue;
            s = 1;
            ++keyed;
            todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
        int total = 0;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < w; ++x) total += picture->pixel(x, top + y) == key ? 1 : 0;
        EXPECT_GT(keyed, 0) << "no key colour around the control";
        EXPECT_EQ(keyed, total) << "key colour inside the control";
    }
}

TEST(SkinImages, KeyColoursOnlySurroundTheControls) {
    expectKeyOnlyAround(image::kLedSessionSaver, kWhite);
    expectKeyOnlyAround(image::kButtonHiZ, kPureBlue);
}

TEST(SkinImages, LitFramesDifferFromDarkOnes) {
    // Frame 0 is the rest state; every other frame must look different.
    for (const int number : {image::kButtonBlack, image::kButtonHighPass, image::kButtonHiZ, image::kButtonPhase,
                             image::kButtonRed, image::kButtonSaver, image::kEdited, image::kLedClip,
                             image::kLedInput, image::kLedLock, image::kLedSessionSaver, image::kLedSampleRate,
                             image::kKnobMic, image::kKnobLine, image::kKnobHarmonics, image::kMeterSmall,
                             image::kMeterLarge, image::kLoadingSpinner}) {
        const image::ImageInfo* info = image::find(number);
        SCOPED_TRACE(info->name);
        const auto picture = loadBitmap(number);
        ASSERT_TRUE(picture.has_value());
        const int fw = info->vertical ? info->width : info->width / info->frames;
        const int fh = info->vertical ? info->height / info->frames : info->height;
        auto frame = [&](int f) {
            Surface s(fw, fh);
            copy(s, 0, 0, *picture, info->vertical ? 0 : f * fw, info->vertical ? f * fh : 0, fw, fh);
            return s;
        };
        std::vector<Surface> frames;
        for (int f = 0; f < info->frames; ++f) frames.push_back(frame(f));
        for (int a = 0; a < info->frames; ++a)
            for (int b = a + 1; b < info->frames; ++b)
                // Knob frame tables repeat no frame; meters light one more
                // step each frame; so no two frames of a strip are alike.
                EXPECT_NE(frames[static_cast<std::size_t>(a)], frames[static_cast<std::size_t>(b)])
                    << "frames " << a << " and " << b;
    }
}

TEST(SkinImages, LoadingReportsEachMissingPictureAndGoesOn) {
    std::vector<std::string> lines;
    SkinImages skin;
    skin.load(
        [](int number) -> std::optional<Surface> {
            if (number == image::kChannelBg) return std::nullopt;
            if (number == image::kLedClip) return Surface();  // a picture of no size is no picture
            return loadBitmap(number);
        },
        [&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"LoadBitmap() failed for IDB_CHANBG\n",
                                               "LoadBitmap() failed for IDB_LED_CLIP\n"}));
    EXPECT_EQ(skin.image(image::kChannelBg), nullptr);
    EXPECT_EQ(skin.image(image::kLedClip), nullptr);
    ASSERT_NE(skin.image(image::kChannelBg4), nullptr);
    EXPECT_EQ(skin.image(image::kChannelBg4)->width(), 99);
    // Only the skin set is loaded; the fonts are the font handlers' own.
    EXPECT_EQ(skin.image(image::kTextFont), nullptr);

    // The built-in pictures load without a word.
    lines.clear();
    SkinImages all;
    all.load(loadBitmap, [&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(lines.empty());
    for (const auto& info : image::skinSet()) EXPECT_NE(all.image(info.number), nullptr) << info.name;
}

}  // namespace
}  // namespace quadrel::surface
