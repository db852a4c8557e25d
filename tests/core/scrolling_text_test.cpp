/*
 * ScrollingText must build a sequence that moves a strip of glyphs across the 40-column display
 * one column per frame, from a dark frame to a dark frame, at a frame duration that
 * ScrollFrameDuration derives from the speed. PagedText must show eight characters per frame for a
 * hold time held within the duration range. Expected pictures are 7 rows of 8 cells of 5 columns,
 * with '#' for a lit dot.
 */
#include "core/scrolling_text.h"

#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every dot is dark; each scroll below starts and ends on frames like this.
constexpr Picture kDark = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
};

// "Hi" with H's left column in x 10: H fills cell 2, the strip's dark column is cell 3's first
// column, and i's right column (dark in the glyph) falls in cell 4.
constexpr Picture kHiAt10 = {
    ".....|.....|#...#|...#.|.....|.....|.....|.....",
    ".....|.....|#...#|.....|.....|.....|.....|.....",
    ".....|.....|#...#|..##.|.....|.....|.....|.....",
    ".....|.....|#####|...#.|.....|.....|.....|.....",
    ".....|.....|#...#|...#.|.....|.....|.....|.....",
    ".....|.....|#...#|...#.|.....|.....|.....|.....",
    ".....|.....|#...#|..###|.....|.....|.....|.....",
};

// "Hi" with H's left column in x 19, the last column of cell 3.
constexpr Picture kHiAt19 = {
    ".....|.....|.....|....#|...#.|..#..|.....|.....",
    ".....|.....|.....|....#|...#.|.....|.....|.....",
    ".....|.....|.....|....#|...#.|.##..|.....|.....",
    ".....|.....|.....|....#|####.|..#..|.....|.....",
    ".....|.....|.....|....#|...#.|..#..|.....|.....",
    ".....|.....|.....|....#|...#.|..#..|.....|.....",
    ".....|.....|.....|....#|...#.|.###.|.....|.....",
};

// H's left column alone, in x 39.
constexpr Picture kHEntering = {
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
    ".....|.....|.....|.....|.....|.....|.....|....#",
};

// i's foot, its last lit column, in x 0.
constexpr Picture kIFoot = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    "#....|.....|.....|.....|.....|.....|.....|.....",
};

// '?' in x 17-21, across the border of cells 3 and 4.
constexpr Picture kQuestionAt17 = {
    ".....|.....|.....|...##|#....|.....|.....|.....",
    ".....|.....|.....|..#..|.#...|.....|.....|.....",
    ".....|.....|.....|.....|.#...|.....|.....|.....",
    ".....|.....|.....|.....|#....|.....|.....|.....",
    ".....|.....|.....|....#|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|....#|.....|.....|.....|.....",
};

// Nine '!' with the strip at x -20: a stroke every 6 columns walks one column further into each
// cell, since the strip's pitch is 6 and a cell's 5.
constexpr Picture kBangs = {
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    "#....|.#...|..#..|...#.|....#|.....|#....|.....",
};

// shown pairs a frame index with its expected picture; only those frames are compared, while every
// frame's duration is checked.
struct ScrollCase {
    const char *name;
    std::u32string text;
    ScrollOptions options;
    std::size_t frames;
    int durationMs;
    std::vector<std::pair<std::size_t, Picture>> shown;
};

// A default strip takes six columns per character less the last gap, so "Hi" is 11 columns and the
// scroll 11 + 41 = 52 frames: frame k puts the strip's left column at x 40 - k, so frame 1 brings
// H's left column to x 39, frame 30 puts it at x 10, and frame 51 leaves the strip at x -11 to -1.
// To the right the left column sits at x k - 11, so frame 2 shows i's foot at x 0. Nine '!' make
// 53 columns and 94 frames.
const ScrollCase kScrollCases[] = {
    {"two characters to the left at the default speed",
     U"Hi",
     {},
     52,
     100,
     {{0, kDark},
      {1, kHEntering},
      {21, kHiAt19},
      {30, kHiAt10},
      {49, kIFoot},
      {50, kDark},
      {51, kDark}}},
    {"two characters to the right",
     U"Hi",
     {ScrollDirection::Right, 4},
     52,
     250,
     {{0, kDark},
      {1, kDark},
      {2, kIFoot},
      {21, kHiAt10},
      {30, kHiAt19},
      {50, kHEntering},
      {51, kDark}}},
    {"a character the font lacks",
     U"\u2603",
     {ScrollDirection::Left, 2.5},
     46,
     400,
     {{0, kDark}, {23, kQuestionAt17}, {45, kDark}}},
    {"longer than the display", U"!!!!!!!!!", {}, 94, 100, {{0, kDark}, {60, kBangs}, {93, kDark}}},
    {"empty", U"", {ScrollDirection::Left, 20}, 1, 50, {{0, kDark}}},
};

// Every scroll, whatever its direction, starts at frame 0 and does not loop.
TEST(ScrollingText, MovesTheStripOneColumnPerFrameFromDarkToDark) {
    for (const ScrollCase &c : kScrollCases) {
        SCOPED_TRACE(c.name);
        const auto sequence = ScrollingText(c.text, c.options);
        ASSERT_TRUE(sequence.has_value());
        ASSERT_EQ(sequence->Count(), c.frames);
        for (std::size_t i = 0; i < sequence->Count(); ++i)
            ASSERT_EQ(sequence->At(i).durationMs, c.durationMs) << "frame " << i;
        for (const auto &[index, picture] : c.shown)
            EXPECT_EQ(Drawn(sequence->At(index).frame), Drawn(FrameOf(picture)))
                << "frame " << index;
        EXPECT_EQ(sequence->Current(), 0u);
        EXPECT_FALSE(sequence->Loop());
    }
}

// kMaxScrollLength characters fill exactly kMaxFrames frames, the last dark and the one before it
// still lit, and one character more is refused rather than cut.
TEST(ScrollingText, TakesMessagesUpToAFullSequence) {
    const auto longest = ScrollingText(std::u32string(kMaxScrollLength, U'W'));
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->Count(), kMaxFrames);
    EXPECT_EQ(longest->At(kMaxFrames - 1).frame, DotMatrixFrame{});
    EXPECT_NE(longest->At(kMaxFrames - 2).frame, DotMatrixFrame{});
    EXPECT_FALSE(ScrollingText(std::u32string(kMaxScrollLength + 1, U'W')).has_value());
}

// With the proportional flag the strip is 3 columns, so 3 + 41 = 44 frames, against 11 + 41 = 52
// at cell width.
TEST(ScrollingText, ProportionalTextTakesEachGlyphsOwnColumns) {
    // '!' is one column wide: "!!" is a strip of 3 columns, where the cell's width makes it 11.
    const auto sequence = ScrollingText(U"!!", {ScrollDirection::Left, 10, true});
    ASSERT_TRUE(sequence.has_value());
    EXPECT_EQ(sequence->Count(), 3u + 41u);
    EXPECT_EQ(ScrollingText(U"!!")->Count(), 11u + 41u);

    DotMatrixFrame bang;
    DrawText(bang, U"!");
    // The stroke is taken from '!' drawn alone, where it sits in column 2 of cell 0, so the checks
    // below depend on no glyph's code values.
    const ColumnCode stroke = bang.EncodeColumn(0, 2);
    ASSERT_NE(stroke, 0);
    // Frame 40 shows the whole strip at the left edge: the stroke, the gap, the stroke.
    const DotMatrixFrame &whole = sequence->At(40).frame;
    EXPECT_EQ(whole.EncodeColumn(0, 0), stroke);
    EXPECT_EQ(whole.EncodeColumn(0, 1), 0);
    EXPECT_EQ(whole.EncodeColumn(0, 2), stroke);
    EXPECT_EQ(whole.EncodeColumn(0, 3), 0);
}

// The duration is 1000 divided by the speed, rounded and held to 10 to 60000 ms: 3 gives 333.3, so
// 333, and 0.6 gives 1666.7, so 1667; zero, negative and NaN speeds give the longest frame and
// infinity the shortest.
TEST(ScrollFrameDuration, IsTheRoundedPeriodInRange) {
    const struct {
        double columnsPerSecond;
        int ms;
    } cases[] = {
        {10, 100},     {3, 333},        {2.5, 400}, {0.6, 1667}, {100, 10},    {1000, 10},
        {0.01, 60000}, {1e-300, 60000}, {0, 60000}, {-5, 60000}, {NAN, 60000}, {INFINITY, 10},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScrollFrameDuration(c.columnsPerSecond), c.ms) << c.columnsPerSecond;
}

TEST(PagedText, ShowsEightCharactersAFrameHeldForTheChosenTime) {
    const Picture kLastPage = {
        ".###.|..#..|.....|.....|.....|.....|.....|.....",
        "..#..|..#..|.....|.....|.....|.....|.....|.....",
        "..#..|..#..|.....|.....|.....|.....|.....|.....",
        "..#..|..#..|.....|.....|.....|.....|.....|.....",
        "..#..|..#..|.....|.....|.....|.....|.....|.....",
        "..#..|.....|.....|.....|.....|.....|.....|.....",
        ".###.|..#..|.....|.....|.....|.....|.....|.....",
    };
    // "ABCDEFGHI!" is ten characters, so the second page shows "I!" at the left and the rest dark.
    const auto paged = PagedText(U"ABCDEFGHI!", 750);
    ASSERT_TRUE(paged.has_value());
    ASSERT_EQ(paged->Count(), 2u);
    DotMatrixFrame first;
    DrawText(first, U"ABCDEFGH");
    EXPECT_EQ(Drawn(paged->At(0).frame), Drawn(first));
    EXPECT_EQ(Drawn(paged->At(1).frame), Drawn(FrameOf(kLastPage)));
    for (std::size_t i = 0; i < paged->Count(); ++i)
        EXPECT_EQ(paged->At(i).durationMs, 750);

    // Hold times are held to kMinDurationMs and kMaxDurationMs; empty text still gives one dark
    // page, nine characters need two pages and sixteen exactly two, and kMaxPagedLength fills
    // kMaxFrames pages, while one character more is refused.
    const struct {
        std::size_t length;
        int holdMs;
        std::size_t pages;
        int durationMs;
    } cases[] = {
        {0, 500, 1, 500},
        {8, 1, 1, kMinDurationMs},
        {9, 100000, 2, kMaxDurationMs},
        {16, 200, 2, 200},
        {kMaxPagedLength, 200, kMaxFrames, 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const auto sequence = PagedText(std::u32string(c.length, U'#'), c.holdMs);
        ASSERT_TRUE(sequence.has_value());
        EXPECT_EQ(sequence->Count(), c.pages);
        EXPECT_EQ(sequence->At(c.pages - 1).durationMs, c.durationMs);
    }
    EXPECT_EQ(PagedText(U"", 500)->At(0).frame, DotMatrixFrame{});
    EXPECT_FALSE(PagedText(std::u32string(kMaxPagedLength + 1, U'#'), 200).has_value());
}

} // namespace
