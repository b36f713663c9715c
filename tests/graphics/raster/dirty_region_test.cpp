// Where a surface was drawn: the dirty region's merging, and every drawing
// function of the surface marking exactly the pixels it may have changed.
#include "graphics/raster/dirty_region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/raster/surface.h"

namespace quadrel::surface {
namespace {

// True when any held rectangle contains the pixel; used to check coverage one pixel at a time.
bool covered(const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
        if (r.contains(x, y)) return true;
    return false;
}

// Rectangles are given as left, top, right, bottom with right and bottom exclusive. `added` is fed
// to add() in order, and `held` is what rects() must list afterwards.
struct MergeCase {
    const char* what;
    std::vector<Rect> added;
    std::vector<Rect> held;
};

TEST(DirtyRegion, MergesOnlyWhereTheUnionCostsNothing) {
    // The first case has zero width ({5, 5, 5, 9}) and right before left ({3, 3, 2, 8}), so both
    // are empty. In the side-by-side case, the two share the whole edge at x = 4, so their union
    // {0, 0, 9, 3} adds no pixel that was not dirty. Corner-touching rectangles stay apart because
    // their union would.
    const MergeCase cases[] = {
        {"empty ones are ignored", {{5, 5, 5, 9}, {3, 3, 2, 8}}, {}},
        {"one inside another adds nothing", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
        {"side by side along a whole edge", {{0, 0, 4, 3}, {4, 0, 9, 3}}, {{0, 0, 9, 3}}},
        {"stacked along a whole edge", {{2, 0, 6, 3}, {2, 3, 6, 5}}, {{2, 0, 6, 5}}},
        {"a row of pixels", {{1, 7, 2, 8}, {2, 7, 3, 8}, {3, 7, 4, 8}}, {{1, 7, 4, 8}}},
        {"apart", {{0, 0, 2, 2}, {10, 10, 12, 12}}, {{0, 0, 2, 2}, {10, 10, 12, 12}}},
        {"touching at a corner only", {{0, 0, 2, 2}, {2, 2, 4, 4}}, {{0, 0, 2, 2}, {2, 2, 4, 4}}},
        {"a big one swallows what it holds",
         {{0, 0, 2, 2}, {10, 10, 12, 12}, {0, 0, 20, 20}},
         {{0, 0, 20, 20}}},
        {"a merged one meets the next",
         {{0, 0, 2, 2}, {4, 0, 6, 2}, {2, 0, 4, 2}},
         {{0, 0, 6, 2}}},
    };
    // A fresh region per case, so merges from one case never reach another.
    for (const MergeCase& k : cases) {
        DirtyRegion d;
        for (const Rect& r : k.added) d.add(r);
        EXPECT_EQ(d.rects(), k.held) << k.what;
        // take() returns the same list that rects() showed.
        EXPECT_EQ(d.take(), k.held) << k.what;
        EXPECT_TRUE(d.empty()) << k.what << ": taking empties it";
    }
}

TEST(DirtyRegion, StaysSmallAndStillCoversEveryPixelAdded) {
    // The fixed seed makes the 300 rectangles the same on every run.
    std::mt19937 random(7);
    // Sides from 1 to 16 keep every rectangle non-empty, so each one must be covered.
    std::uniform_int_distribution<int> at(0, 380), size(1, 16);
    DirtyRegion d;
    std::vector<Rect> added;
    for (int i = 0; i < 300; ++i) {
        const int x = at(random), y = at(random);
        added.push_back(Rect{x, y, x + size(random), y + size(random)});
        d.add(added.back());
        // The bound must hold after every add, not only at the end.
        ASSERT_LE(d.rects().size(), DirtyRegion::kMaxRects);
    }
    // Merging may widen the rectangles but must never drop an added pixel.
    for (const Rect& r : added)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ASSERT_TRUE(covered(d.rects(), x, y)) << x << "," << y;
}

TEST(SurfaceDirty, EveryDrawingMarksWhatItTouchedOnTheSurface) {
    const Surface source(8, 8, kWhite);
    struct Case {
        const char* what;
        void (*draw)(Surface&, const Surface&);
        std::vector<Rect> dirty;
    } cases[] = {
        {"pixel", [](Surface& s, const Surface&) { s.setPixel(3, 4, kWhite); }, {{3, 4, 4, 5}}},
        {"pixel off the surface", [](Surface& s, const Surface&) { s.setPixel(-1, 4, kWhite); }, {}},
        {"fill, clipped", [](Surface& s, const Surface&) { s.fill({-5, 10, 6, 40}, kWhite); }, {{0, 10, 6, 20}}},
        {"copy, clipped to both", [](Surface& s, const Surface& src) { copy(s, 16, 2, src, 2, 0, 8, 3); },
         {{16, 2, 20, 5}}},
        {"keyed copy", [](Surface& s, const Surface& src) { copyKeyed(s, 1, 1, src, 0, 0, 3, 2, kBlack); },
         {{1, 1, 4, 3}}},
        {"copy of nothing", [](Surface& s, const Surface& src) { copy(s, 30, 2, src, 0, 0, 8, 8); }, {}},
        {"marked by hand", [](Surface& s, const Surface&) { s.markDirty({18, -3, 25, 2}); }, {{18, 0, 20, 2}}},
    };
    for (const Case& k : cases) {
        Surface s(20, 20);
        // Taking first clears the whole-surface mark, so the second take sees only what the case
        // drew.
        EXPECT_EQ(s.takeDirty(), (std::vector<Rect>{{0, 0, 20, 20}})) << "a new surface is dirty all over";
        // Copy case example: the destination allows columns 16 to 19 (4 wide) and the source
        // allows 2 to 7 (6 wide). The smaller wins, giving {16, 2, 20, 5}.
        k.draw(s, source);
        EXPECT_EQ(s.takeDirty(), k.dirty) << k.what;
        EXPECT_TRUE(s.dirty().empty()) << k.what;
    }
}

TEST(SurfaceDirty, EqualityComparesThePicturesOnly) {
    Surface a(4, 4), b(4, 4);
    (void)a.takeDirty();
    // a has had its dirty list taken and b has not, yet they compare equal.
    EXPECT_EQ(a, b);
    a.setPixel(1, 1, kWhite);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quadrel::surface
