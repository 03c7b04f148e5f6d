// The flat-aware pass against the whole pass on grey overlays with planted flat areas: the same
// pixels after every pass, a true account of whether anything changed, and areas that still hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "overlay/locked_block.h"
#include "overlay/smooth_pass.h"
#include "support/overlay_rows.h"

namespace {

// One grey overlay with up to five flat areas that share no pixel, the pixels around them either
// close to the areas' grey (long trails of small differences) or anything at all.
struct Planted {
    GreyRows rows;
    FlatAreas flats;
};

bool Overlap(const FlatArea& a, const FlatArea& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Planted Plant(std::mt19937& random) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int width = pick(3, 70);
    int height = pick(3, 50);
    int spread = pick(0, 2) == 0 ? 255 : pick(1, 12);
    int base = pick(0, 255);
    Planted planted;
    planted.rows.assign(height, std::vector<int>(width));
    for (auto& row : planted.rows) {
        for (int& value : row)
            value = std::min(255, std::max(0, base + pick(-spread, spread)));
    }
    planted.flats.count = 0;
    int wanted = pick(1, kMaxFlatAreas);
    for (int attempt = 0; attempt < 40 && planted.flats.count < wanted; ++attempt) {
        FlatArea area;
        area.top = pick(0, height - 1);
        area.bottom = pick(area.top, height - 1);
        area.left = pick(0, width - 1);
        area.right = pick(area.left, width - 1);
        if (planted.flats.count > 0 && pick(0, 1) == 0) {
            // Right beside or right below an area before, so that neighbouring spans of a row,
            // or a row and the row above, belong to different areas.
            const FlatArea& before = planted.flats.area[pick(0, planted.flats.count - 1)];
            if (pick(0, 1) == 0 && before.right + 1 < width) {
                area.left = before.right + 1;
                area.right = pick(area.left, width - 1);
            } else if (before.bottom + 1 < height) {
                area.top = before.bottom + 1;
                area.bottom = pick(area.top, height - 1);
            }
        }
        area.grey = pick(0, 2) == 0 ? pick(0, 255) : base;
        bool free = true;
        for (int k = 0; k < planted.flats.count; ++k)
            free = free && !Overlap(area, planted.flats.area[k]);
        if (!free) continue;
        for (int y = area.top; y <= area.bottom; ++y) {
            for (int x = area.left; x <= area.right; ++x)
                planted.rows[y][x] = area.grey;
        }
        planted.flats.area[planted.flats.count++] = area;
    }
    return planted;
}

std::string Describe(const Planted& planted, int pass) {
    std::ostringstream text;
    text << planted.rows[0].size() << " x " << planted.rows.size() << ", pass " << pass;
    for (int k = 0; k < planted.flats.count; ++k) {
        const FlatArea& a = planted.flats.area[k];
        text << ", area " << a.left << ".." << a.right << " x " << a.top << ".." << a.bottom
             << " grey " << a.grey;
    }
    return text.str();
}

// The first pixel of an area that does not hold the area's grey, or an empty text.
std::string AreaBreach(const GreyRows& rows, const FlatAreas& flats) {
    for (int k = 0; k < flats.count; ++k) {
        const FlatArea& a = flats.area[k];
        for (int y = a.top; y <= a.bottom; ++y) {
            for (int x = a.left; x <= a.right; ++x) {
                if (rows[y][x] != a.grey) {
                    std::ostringstream text;
                    text << "area " << k << " claims " << a.grey << " but (" << x << ", " << y
                         << ") is " << rows[y][x];
                    return text.str();
                }
            }
        }
    }
    return "";
}

TEST(SmoothAroundFlats, GivesTheWholePassPixelsOnPlantedAreas) {
    std::mt19937 random(7);
    for (int n = 0; n < 400; ++n) {
        Planted planted = Plant(random);
        OverlayBitmap* whole = OverlayFromRows(planted.rows);
        OverlayBitmap* around = OverlayFromRows(planted.rows);
        int width = whole->biWidth;
        int height = whole->biHeight;
        std::vector<BYTE> slots(9 * width + 100);
        BYTE* s0 = &slots[0];
        BYTE* s1 = &slots[3 * width];
        BYTE* s2 = &slots[6 * width];
        FlatAreas flats = planted.flats;
        ChangedTiles tiles = NoChangesKnown(width, height);
        for (int pass = 1; pass <= 6; ++pass) {
            GreyRows before = RowsOf(whole);
            SmoothPass(whole, s0, s1, s2, width, height);
            int changed = SmoothPassAroundFlats(around, s0, s1, s2, width, height, &flats, &tiles);
            GreyRows expected = RowsOf(whole);
            GreyRows got = RowsOf(around);
            ASSERT_EQ(got, expected) << Describe(planted, pass);
            EXPECT_EQ(changed, expected != before ? 1 : 0) << Describe(planted, pass);
            ASSERT_EQ(AreaBreach(got, flats), "") << Describe(planted, pass);
            EXPECT_TRUE(IsGreyWithZeroPadding(around)) << Describe(planted, pass);
        }
        FreeLockedBlock(whole);
        FreeLockedBlock(around);
    }
}

// A difference carried in by the smoothed left neighbour runs on into the area for several
// pixels before it rounds away; those pixels must change although all their other inputs are flat.
TEST(SmoothAroundFlats, FollowsADifferenceIntoTheArea) {
    GreyRows rows(5, std::vector<int>(12, 128));
    for (auto& row : rows)
        row[0] = 255;
    OverlayBitmap* whole = OverlayFromRows(rows);
    OverlayBitmap* around = OverlayFromRows(rows);
    std::vector<BYTE> slots(9 * 12 + 100);
    FlatAreas flats = {1, {{1, 11, 0, 4, 128}}};
    ChangedTiles tiles = NoChangesKnown(12, 5);
    SmoothPass(whole, &slots[0], &slots[36], &slots[72], 12, 5);
    EXPECT_EQ(
        SmoothPassAroundFlats(around, &slots[0], &slots[36], &slots[72], 12, 5, &flats, &tiles), 1);
    GreyRows expected = RowsOf(whole);
    EXPECT_NE(expected[2][2], 128) << "the fixture must carry the difference past column 1";
    EXPECT_EQ(RowsOf(around), expected);
    FreeLockedBlock(whole);
    FreeLockedBlock(around);
}

TEST(SmoothAroundFlats, ReportsAPassThatChangesNothing) {
    GreyRows rows(6, std::vector<int>(9, 77));
    OverlayBitmap* bitmap = OverlayFromRows(rows);
    std::vector<BYTE> slots(9 * 9 + 100);
    FlatAreas covered = {1, {{0, 8, 0, 5, 77}}};
    FlatAreas none = {0, {}};
    ChangedTiles tiles = NoChangesKnown(9, 6);
    EXPECT_EQ(
        SmoothPassAroundFlats(bitmap, &slots[0], &slots[27], &slots[54], 9, 6, &covered, &tiles),
        0);
    tiles = NoChangesKnown(9, 6);
    EXPECT_EQ(SmoothPassAroundFlats(bitmap, &slots[0], &slots[27], &slots[54], 9, 6, &none, &tiles),
              0);
    EXPECT_EQ(RowsOf(bitmap), rows);
    FreeLockedBlock(bitmap);
}

}  // namespace
