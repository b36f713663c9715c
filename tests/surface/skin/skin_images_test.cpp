// The pictures built into the program: each one the table lists is there, at
// its size, splits into whole frames, is stored at its bit depth, and keeps
// its key colour to the areas where the panel must show through. Loading the
// skin set reports each missing picture by name and carries on.
#include "surface/skin/skin_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "surface/skin/embedded_images.h"
#include "surface/skin/image_ids.h"
#include "tests/graphics/raster/surface_printer.h"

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

Surface frameOf(int number, int f) {
    const image::ImageInfo* info = image::find(number);
    const auto picture = loadBitmap(number);
    const int fw = info->vertical ? info->width : info->width / info->frames;
    const int fh = info->vertical ? info->height / info->frames : info->height;
    Surface s(fw, fh);
    if (picture) copy(s, 0, 0, *picture, info->vertical ? 0 : f * fw, info->vertical ? f * fh : 0, fw, fh);
    return s;
}

int brightness(Pixel p) { return red(p) + green(p) + blue(p); }

// The row of a frame's brightest pixel.
int brightestRow(const Surface& s) {
    int best = -1, row = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (brightness(s.pixel(x, y)) > best) {
                best = brightness(s.pixel(x, y));
                row = y;
            }
    return row;
}

TEST(SkinImages, StackedLedsLightTheOneTheirFrameNames) {
    struct Column {
        int number;
        float pitch;
        int firstLitFrame;  // frames before it show every LED dark
    };
    const Column columns[] = {{image::kLedInput, 11.0f, 0}, {image::kLedSampleRate, 10.5f, 1}};
    for (const Column& c : columns) {
        const image::ImageInfo* info = image::find(c.number);
        SCOPED_TRACE(info->name);
        int darkest = 1 << 30;
        for (int f = 0; f < info->frames; ++f) {
            const Surface s = frameOf(c.number, f);
            int peak = 0;
            for (const Pixel p : s.pixels()) peak = std::max(peak, brightness(p));
            if (f < c.firstLitFrame) {
                darkest = std::min(darkest, peak);
                continue;
            }
            const int led = f - c.firstLitFrame;
            const int row = brightestRow(s);
            EXPECT_GE(row, static_cast<int>(c.pitch * static_cast<float>(led))) << "frame " << f;
            EXPECT_LT(row, static_cast<int>(c.pitch * static_cast<float>(led + 1)) + 1) << "frame " << f;
        }
        if (c.firstLitFrame > 0) {
            // The all-dark frame is clearly darker than a lit one.
            int lit = 0;
            const Surface litFrame = frameOf(c.number, c.firstLitFrame);
            for (const Pixel p : litFrame.pixels()) lit = std::max(lit, brightness(p));
            EXPECT_LT(darkest + 150, lit);
        }
    }
}

TEST(SkinImages, MetersRiseFromGreenAtTheBottomToRedAtTheTop) {
    for (const int number : {image::kMeterSmall, image::kMeterLarge}) {
        const image::ImageInfo* info = image::find(number);
        SCOPED_TRACE(info->name);
        long previous = -1;
        for (int f = 0; f < 65; ++f) {
            long total = 0;
            const Surface frame = frameOf(number, f);
            for (const Pixel p : frame.pixels()) total += brightness(p);
            EXPECT_GT(total, previous) << "frame " << f << " is not brighter than the one before";
            previous = total;
        }
        // Full scale: green low down, red at the top; the bottom segment is
        // lit from frame 1 on, the top one only in the last frame.
        const Surface full = frameOf(number, 64);
        int topRow = 0, bottomRow = full.height() - 1;
        while (topRow < full.height() && brightness(full.pixel(4, topRow)) < 150) ++topRow;
        while (bottomRow > 0 && brightness(full.pixel(4, bottomRow)) < 150) --bottomRow;
        ASSERT_LT(topRow, bottomRow);
        EXPECT_LT(topRow, 6);
        EXPECT_GT(bottomRow, full.height() - 6);
        const Pixel bottom = full.pixel(4, bottomRow), top = full.pixel(4, topRow);
        EXPECT_GT(green(bottom), red(bottom) + 60);
        EXPECT_GT(red(top), green(top) + 60);
        EXPECT_GT(brightness(frameOf(number, 1).pixel(4, bottomRow)), brightness(frameOf(number, 0).pixel(4, bottomRow)) + 100);
        EXPECT_LT(brightness(frameOf(number, 63).pixel(4, topRow)), brightness(top));
    }
}

TEST(SkinImages, SpinnerTurnsOnThePlainSpotOfTheLoadingPicture) {
    // The spinner is copied opaquely at (78, 35) over the loading picture:
    // that spot must be one plain colour, the spinner's own background.
    const auto loading = loadBitmap(image::kLoadingBackground);
    const auto spinner = loadBitmap(image::kLoadingSpinner);
    ASSERT_TRUE(loading && spinner);
    const Pixel plain = spinner->pixel(0, 0);
    for (int y = 35; y < 35 + 32; ++y)
        for (int x = 78; x < 78 + 32; ++x) ASSERT_EQ(loading->pixel(x, y), plain) << x << "," << y;
    for (int f = 0; f < 12; ++f) EXPECT_EQ(spinner->pixel(0, f * 32), plain);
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
