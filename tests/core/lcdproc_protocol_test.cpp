// LCDproc's lines split and answered as Debian's LCDd 0.5.9 answers them (the replies below were
// read off LCDd with its text driver at 8 x 1), and screens drawn on the display's 8 cells.
#include "core/font.h"
#include "core/lcdproc_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each case is a line and the arguments it splits into; nullopt marks a line refused as
// unparsable.
TEST(LcdprocLineTest, SplitsAsLcddDoes) {
    struct Case {
        std::string line;
        std::optional<Lines> args;
    };
    // Quotes and braces group words and join to any text touching them. Inside quotes a backslash
    // escapes the next character (\n and \t give newline and tab, any other character gives
    // itself). Inside braces nothing is escaped and quotes are kept. An unclosed quote or brace
    // refuses the whole line, and a blank line, a trailing \r included, gives no arguments.
    const Case cases[] = {
        {"widget_set s w 1 1 {brace text}", Lines{"widget_set", "s", "w", "1", "1", "brace text"}},
        {"  a\t\"b c\"  ", Lines{"a", "b c"}},
        {"a x\"y z\"w", Lines{"a", "xy zw"}},
        {"a {say \"hi\"}", Lines{"a", "say \"hi\""}},
        {"a \"x\\ny\\t\\\"\\q\"", Lines{"a", "x\ny\t\"q"}},
        {"a \"\" b", Lines{"a", "", "b"}},
        {"a {b\"}", Lines{"a", "b\""}},
        {"a \"open", std::nullopt},
        {"a {open", std::nullopt},
        {"", Lines{}},
        {" \r", Lines{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitLcdprocLine(c.line), c.args) << c.line;

    std::string many = "cmd";
    for (int i = 0; i < 38; ++i)
        many += " x";
    // "cmd" plus 38 x's makes 39 arguments, which is accepted; adding one more refuses the whole
    // line.
    EXPECT_EQ(SplitLcdprocLine(many)->size(), 39u);
    EXPECT_EQ(SplitLcdprocLine(many + " x"), std::nullopt);
}

// Lines sent in order through one session, each with the replies LCDd gave to it.
struct Exchange {
    // Each line is paired with the full list of replies, in order, that it must draw.
    std::string line;
    Lines replies;
};

// EXPECT keeps going after a mismatch, so one run reports every line whose replies differ.
void Play(LcdprocSession &session, const std::vector<Exchange> &exchanges) {
    for (const Exchange &e : exchanges)
        EXPECT_EQ(session.Handle(e.line).replies, e.replies) << e.line;
}

// Before hello, known commands get an error that names them and unknown ones are called invalid.
// Hello can be repeated and answers the same way each time.
TEST(LcdprocSessionTest, NothingButHelloBeforeHello) {
    LcdprocSession session;
    Play(session, {
                      {"screen_add early", {"huh? Function returned error \"screen_add\""}},
                      {"noop", {"huh? Function returned error \"noop\""}},
                      {"bogus_cmd", {"huh? Invalid command \"bogus_cmd\""}},
                      {"hello", {std::string(kLcdprocConnect)}},
                      {"hello", {std::string(kLcdprocConnect)}},
                      {"noop", {"noop complete"}},
                  });
    // The screen_add sent before hello added nothing.
    EXPECT_TRUE(session.Screens().empty());
    // Bye comes back as a flag in the result, not as a reply.
    EXPECT_TRUE(session.Handle("bye").bye);
}

// Adding w1 twice succeeds both times, and then two widget_del calls succeed before the third
// finds nothing. The priority accepts lower-case names and positive numbers, but not 0 or
// BACKGROUND.
TEST(LcdprocSessionTest, RepliesAsLcdd) {
    LcdprocSession session;
    // Option commands answer once per option word. So "-bogus 1" draws two replies, while "-bogus
    // -duration 2" draws one for -bogus and a success for -duration. An unknown option such as
    // -foo on widget_add is passed over.
    Play(session,
         {
             {"hello", {std::string(kLcdprocConnect)}},
             {"client_set -name foo", {"success"}},
             {"client_set", {"huh? Usage: client_set -name <name>"}},
             {"client_set name", {"huh? Usage: client_set -name <name>"}},
             {"client_set -foo bar",
              {"huh? invalid parameter (foo)", "huh? invalid parameter (bar)"}},
             {"screen_add s1", {"success"}},
             {"screen_add s1", {"huh? Screen already exists"}},
             {"screen_add", {"huh? Usage: screen_add <screenid>"}},
             {"screen_set s1 -name one -priority foreground -duration 16",
              {"success", "success", "success"}},
             {"screen_set s1 -priority hidden", {"success"}},
             {"screen_set s1 -priority 100", {"success"}},
             {"screen_set s1 -priority bogus", {"huh? invalid argument at -priority"}},
             {"screen_set s1 -priority 0", {"huh? invalid argument at -priority"}},
             {"screen_set s1 -priority BACKGROUND", {"huh? invalid argument at -priority"}},
             {"screen_set s1 -bogus 1", {"huh? invalid parameter", "huh? invalid parameter"}},
             {"screen_set s1 -name", {"huh? -name requires a parameter"}},
             {"screen_set s1", {"huh? What do you want to set?"}},
             {"screen_set nos -name x", {"huh? Unknown screen id"}},
             {"screen_set s1 name x", {"success"}},
             {"screen_set s1 -backlight bogus", {"huh? unknown backlight mode", "success"}},
             {"screen_set s1 -name x -bogus -duration 2",
              {"success", "huh? invalid parameter", "success"}},
             {"screen_set s1 -heartbeat off -backlight on -wid 8 -hgt 1 -timeout 40 -cursor off "
              "-cursor_x 1 -cursor_y 1",
              Lines(8, "success")},
             {"widget_add s1 w1 string", {"success"}},
             {"widget_add s1 w1 string", {"success"}},
             {"widget_add s1 w2 bogus", {"huh? Invalid widget type"}},
             {"widget_add nos w1 string", {"huh? Invalid screen id"}},
             {"widget_add s1 w3",
              {"huh? Usage: widget_add <screenid> <widgetid> <widgettype> [-in <id>]"}},
             {"widget_add s1 f1 frame", {"success"}},
             {"widget_add s1 w4 string -in f1", {"success"}},
             {"widget_add s1 w5 string -in nof", {"huh? Error finding frame"}},
             {"widget_add s1 w6 string -foo f1", {"success"}},
             {"widget_set s1 w1 1 1 \"hello world\"", {"success"}},
             {"widget_set s1 w1 1 1", {"huh? Wrong number of arguments"}},
             {"widget_set s1 w1 a b c", {"huh? Invalid coordinates"}},
             {"widget_set s1 nw 1 1 x", {"huh? Unknown widget id"}},
             {"widget_set nos w1 1 1 x", {"huh? Unknown screen id"}},
             {"widget_set s1 w1 1 1 \"unterminated", {"huh? Could not parse command"}},
             {"widget_del s1 w1", {"success"}},
             {"widget_del s1 w1", {"success"}},
             {"widget_del s1 w1", {"huh? Invalid widget id"}},
             {"widget_del nos w1", {"huh? Invalid screen id"}},
             {"widget_del s1", {"huh? Usage: widget_del <screenid> <widgetid>"}},
             {"key_add A", {"huh? Invalid command \"key_add\""}},
             {"client_add_key Up", {"success"}},
             {"menu_add_item \"\" m1 action \"Do it\"", {"success"}},
             {"backlight on", {"success"}},
             {"output 5", {"success"}},
             {"sleep 1", {"sleeping 1 seconds", "huh? ignored (not fully implemented)"}},
             {"test_func", {"test_func_func:  0 -> test_func"}},
             {"screen_del s1", {"success"}},
             {"screen_del s1", {"huh? Unknown screen id"}},
             {"screen_del", {"huh? Usage: screen_del <screenid>"}},
         });
    // Only the first client_set named the client; the refused ones left the name as it was.
    EXPECT_EQ(session.Name(), "foo");
}

// Each widget type takes its own number of arguments after the screen and widget ids. For hbar and
// num, a bad coordinate draws an error followed by a success.
TEST(LcdprocSessionTest, WidgetSetOfEachTypeAsLcdd) {
    LcdprocSession session;
    session.Handle("hello");
    session.Handle("screen_add s");
    for (const char *w :
         {"h hbar", "v vbar", "i icon", "t title", "sc scroller", "f frame", "n num"})
        ASSERT_EQ(session.Handle(std::string("widget_add s ") + w).replies, Lines{"success"});
    // A scroller takes six arguments and its text, and a frame takes eight. The scroller accepts
    // directions h, v and m, while the frame refuses m. Icon names match in either case.
    Play(session, {
                      {"widget_set s h x 1 20", {"huh? Invalid coordinates", "success"}},
                      {"widget_set s h 1 1", {"huh? Wrong number of arguments"}},
                      {"widget_set s h 1 1 20", {"success"}},
                      {"widget_set s v 1 1 7", {"success"}},
                      {"widget_set s i 1 1 HEART_FILLED", {"success"}},
                      {"widget_set s i 1 1 NOPE", {"huh? Invalid icon name"}},
                      {"widget_set s i 1 1 heart_filled", {"success"}},
                      {"widget_set s i x 1 HEART_FILLED", {"huh? Invalid coordinates"}},
                      {"widget_set s t hello", {"success"}},
                      {"widget_set s t a b", {"huh? Wrong number of arguments"}},
                      {"widget_set s sc 1 1 8 1 h 2 \"scroll text\"", {"success"}},
                      {"widget_set s sc 1 1 8 1 x 2 a", {"huh? Invalid direction"}},
                      {"widget_set s sc 1 1 8 1 m 2 a", {"success"}},
                      {"widget_set s sc a 1 8 1 h 2 a", {"huh? Invalid coordinates"}},
                      {"widget_set s sc 1 1 8 1 h 2", {"huh? Wrong number of arguments"}},
                      {"widget_set s f 1 1 8 1 8 3 v 8", {"success"}},
                      {"widget_set s f 1 1 8 1 8 3 m 8", {"huh? Invalid direction"}},
                      {"widget_set s f 1 1 8 1 8 3 v", {"huh? Wrong number of arguments"}},
                      {"widget_set s n 1 10", {"success"}},
                      {"widget_set s n x 5", {"huh? Invalid coordinates", "success"}},
                      {"widget_set s n 1 x", {"huh? Invalid number", "success"}},
                      {"widget_set s n 1", {"huh? Wrong number of arguments"}},
                  });
}

TEST(LcdprocSessionTest, TellsWhichScreensChangedAndHoldsItsLimits) {
    // Built with limits that the checks below reach at two screens, and at two widgets on one
    // screen with a widget inside a frame counting too.
    LcdprocSession session({2, 2});
    session.Handle("hello");
    // Changed lists the ids of screens whose drawing may differ; adding a screen counts as a
    // change.
    EXPECT_EQ(session.Handle("screen_add a").changed, Lines{"a"});
    session.Handle("screen_add b");
    EXPECT_EQ(session.Handle("screen_add c").replies, Lines{"huh? Error adding screen"});
    // A widget added draws nothing until it is set.
    EXPECT_TRUE(session.Handle("widget_add a f frame").changed.empty());
    session.Handle("widget_add a w string -in f");
    // f and w fill screen a's two widget places (w lies inside f), so x is refused.
    EXPECT_EQ(session.Handle("widget_add a x string").replies, Lines{"huh? Error adding widget"});
    EXPECT_EQ(session.Handle("widget_set a w 1 1 x").changed, Lines{"a"});
    EXPECT_EQ(session.Handle("screen_set a -name n -duration 8 -priority alert").changed,
              Lines{"a"});
    // Find gives the stored screen, so the options set above can be read straight off it.
    EXPECT_EQ(session.Find("a")->duration, 8);
    EXPECT_EQ(session.Find("a")->priority, LcdPriority::Alert);
    // The frame takes what is in it along.
    session.Handle("widget_del a f");
    EXPECT_TRUE(session.Find("a")->widgets.empty());
    const auto gone = session.Handle("screen_del b");
    // Deleted screens are listed on their own, apart from changed ones.
    EXPECT_EQ(gone.deleted, Lines{"b"});
    EXPECT_EQ(session.Find("b"), nullptr);
}

// The screen after the lines (after hello and "screen_add s").
LcdScreen ScreenOf(const Lines &lines) {
    LcdprocSession session;
    session.Handle("hello");
    session.Handle("screen_add s");
    for (const std::string &line : lines) {
        const auto out = session.Handle(line);
        // Only the last reply has to be success, since option commands answer once per option.
        EXPECT_EQ(out.replies.back(), "success") << line;
    }
    // The screen is copied out so it outlives the session that built it.
    return *session.Find("s");
}

DotMatrixFrame Text(const std::u32string &text) {
    DotMatrixFrame frame;
    DrawText(frame, text);
    return frame;
}

// A frame whose cell shows glyph, the others dark.
DotMatrixFrame Cell(int cell, const CellGlyph &glyph) {
    // Every dot of the cell is set from the glyph, so its dark dots are written too.
    DotMatrixFrame frame;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            frame.Set(cell, r, c, glyph.Lit(r, c));
    return frame;
}

TEST(LcdprocDrawingTest, StringsNumsAndIconsTakeACellEach) {
    struct Case {
        Lines lines;
        DotMatrixFrame expected;
    };
    // Positions count from 1. x = 3 starts at cell 2, and "12345678" at x = 5 keeps 1234 in cells
    // 4 to 7. A num at x = 4 draws 7 in cell 3, and a num of 10 draws ':', the character after
    // '9'. An icon at x = 2 fills cell 1.
    const Case cases[] = {
        {{"widget_add s w string", "widget_set s w 3 1 {Hé}"}, Text(U"  Hé")},
        // Cut off at the right end, and off the line when not on its first row.
        {{"widget_add s w string", "widget_set s w 5 1 {12345678}"}, Text(U"    1234")},
        {{"widget_add s w string", "widget_set s w 1 2 below"}, DotMatrixFrame{}},
        {{"widget_add s w string", "widget_set s w 99999999999 1 far"}, DotMatrixFrame{}},
        // A frame far larger than the display costs no more than the display.
        {{"widget_add s f frame", "widget_set s f 1 1 99999999 1 99999999 99999999 h 1",
          "widget_add s w string -in f", "widget_set s w 2 1 in"},
         Text(U" in")},
        // A later widget draws over an earlier one.
        {{"widget_add s a string", "widget_add s b string", "widget_set s a 1 1 AAAA",
          "widget_set s b 2 1 B"},
         Text(U"ABAA")},
        {{"widget_add s n num", "widget_set s n 4 7"}, Text(U"   7")},
        {{"widget_add s n num", "widget_set s n 1 10"}, Text(U":")},
        {{"widget_add s i icon", "widget_set s i 2 1 HEART_FILLED"}, Cell(1, LcdprocIcon(2))},
    };
    // Each screen is drawn at tick 0, before anything moves.
    for (const Case &c : cases)
        EXPECT_EQ(DrawLcdprocScreen(ScreenOf(c.lines), 0), c.expected) << c.lines.back();
}

TEST(LcdprocDrawingTest, BarsAreDrawnInDots) {
    // 12 dots across: two whole cells from cell 1, then 2 columns of the third.
    const DotMatrixFrame h =
        DrawLcdprocScreen(ScreenOf({"widget_add s h hbar", "widget_set s h 2 1 12"}), 0);
    for (int cell = 0; cell < kCells; ++cell)
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r) {
                // Dots are counted in columns from the bar's start, so they are negative in cell
                // 0, which stays dark.
                const int dot = (cell - 1) * kColumns + c;
                EXPECT_EQ(h.Dot(cell, r, c), cell >= 1 && dot < 12 ? 1 : 0) << cell << c << r;
            }
    // 3 dots up from the bottom of the cell; past 7 the bar leaves the line at the top.
    for (const int length : {3, 30}) {
        // x = 8 is cell 7. Length 3 lights rows 4 to 6, and length 30 is held to all 7 rows.
        const DotMatrixFrame v = DrawLcdprocScreen(
            ScreenOf({"widget_add s v vbar", "widget_set s v 8 1 " + std::to_string(length)}), 0);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                EXPECT_EQ(v.Dot(7, r, c), r >= kRows - std::min(length, kRows) ? 1 : 0);
                // Cell 0 stays dark, so the vertical bar touches no cell but its own.
                EXPECT_EQ(v.Dot(0, r, c), 0);
            }
    }
}

TEST(LcdprocDrawingTest, TitleScrollerAndFrameMove) {
    // A title lights cells 0, 1, 6 and 7 in full and shows its text from cell 3.
    const LcdScreen title = ScreenOf({"widget_add s t title", "widget_set s t Hi"});
    DotMatrixFrame expected = Text(U"   Hi");
    for (const int cell : {0, 1, 6, 7})
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                expected.Set(cell, r, c, 1);
    EXPECT_EQ(DrawLcdprocScreen(title, 0), expected);

    // A step every 2 eighths, there and back, each end held a step more (read off LCDd).
    const LcdScreen h =
        ScreenOf({"widget_add s c scroller", "widget_set s c 1 1 8 1 h 2 {0123456789}"});
    // Ten characters in 8 cells allow offsets 0 to 2. With step = tick / 2 the offsets run 0, 1,
    // 2, 2, 1, 0 and repeat. So tick 3 (step 1) shows offset 1, ticks 4 and 6 (steps 2 and 3) show
    // offset 2, tick 8 shows offset 1, and ticks 10 and 12 (steps 5 and 6) show offset 0.
    EXPECT_EQ(DrawLcdprocScreen(h, 0), Text(U"01234567"));
    EXPECT_EQ(DrawLcdprocScreen(h, 3), Text(U"12345678"));
    EXPECT_EQ(DrawLcdprocScreen(h, 4), Text(U"23456789"));
    EXPECT_EQ(DrawLcdprocScreen(h, 6), Text(U"23456789"));
    EXPECT_EQ(DrawLcdprocScreen(h, 8), Text(U"12345678"));
    EXPECT_EQ(DrawLcdprocScreen(h, 10), Text(U"01234567"));
    EXPECT_EQ(DrawLcdprocScreen(h, 12), Text(U"01234567"));
    // A marquee comes in from the right and goes round with a gap of half the width; a negative
    // speed is steps an eighth.
    const LcdScreen m =
        ScreenOf({"widget_add s c scroller", "widget_set s c 1 1 8 1 m -3 {0123456789}"});
    // The text starts at cell 4, half the width in, and moves 3 cells a tick. With a gap of 4 the
    // cycle is 10 + 4 = 14. At tick 4, 12 steps on, it starts at cell −8: '8' and '9' sit in cells
    // 0 and 1, and the next copy begins at cell 6.
    EXPECT_EQ(DrawLcdprocScreen(m, 0), Text(U"    0123"));
    EXPECT_EQ(DrawLcdprocScreen(m, 1), Text(U" 0123456"));
    EXPECT_EQ(DrawLcdprocScreen(m, 4), Text(U"89    01"));
    // A long title moves an eighth a step and rests at its ends.
    const LcdScreen moving = ScreenOf({"widget_add s t title", "widget_set s t {TIME: vm}"});
    // The window is cells 3 and 4 over 8 characters, which gives 7 positions. The first is held
    // for 3 ticks, then it moves a position a tick to the last, holds that for 3 ticks and comes
    // back, so tick 16 is at the start again.
    const std::u32string windows[] = {U"TI", U"TI", U"TI", U"IM", U"ME", U"E:", U": ", U" v", U"vm",
                                      U"vm", U"vm", U" v", U": ", U"E:", U"ME", U"IM", U"TI"};
    for (std::size_t tick = 0; tick < std::size(windows); ++tick) {
        DotMatrixFrame shown = expected;
        // The lit cells are set again after the text, so only the window's two characters differ
        // from tick to tick.
        DrawText(shown, U"   " + windows[tick]);
        for (const int cell : {0, 1, 6, 7})
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kColumns; ++c)
                    shown.Set(cell, r, c, 1);
        EXPECT_EQ(DrawLcdprocScreen(moving, tick), shown) << tick;
    }
    // Vertical: the text's rows of 4, one after the other, in a region of cells 3 to 6.
    const LcdScreen v =
        ScreenOf({"widget_add s c scroller", "widget_set s c 3 1 6 1 v 1 ABCDEFGH"});
    // Columns 3 to 6 counted from 1 are cells 2 to 5; at speed 1 each tick shows the next row of 4
    // characters.
    EXPECT_EQ(DrawLcdprocScreen(v, 0), Text(U"  ABCD"));
    EXPECT_EQ(DrawLcdprocScreen(v, 1), Text(U"  EFGH"));

    // A frame of 3 rows shown one at a time, a row every 8 eighths.
    const LcdScreen frame = ScreenOf({"widget_add s f frame", "widget_set s f 1 1 8 1 8 3 v 8",
                                      "widget_add s a string -in f", "widget_set s a 1 1 one",
                                      "widget_add s b string -in f", "widget_set s b 2 2 two",
                                      "widget_add s c string -in f", "widget_set s c 1 3 three"});
    // Row y of the frame shows while tick / 8 equals y − 1. So tick 8 shows row 2, with b at x =
    // 2, and tick 23 (23 / 8 = 2) shows row 3.
    EXPECT_EQ(DrawLcdprocScreen(frame, 0), Text(U"one"));
    EXPECT_EQ(DrawLcdprocScreen(frame, 8), Text(U" two"));
    EXPECT_EQ(DrawLcdprocScreen(frame, 23), Text(U"three"));
}

// Adds up the durations of all frames, to compare with the length the sequence should cover.
int TotalMs(const Sequence &s) {
    int total = 0;
    for (std::size_t i = 0; i < s.Count(); ++i)
        total += s.At(i).durationMs;
    return total;
}

TEST(LcdprocDrawingTest, ASequenceSpansTheDurationOrTheWholeCycle) {
    const LcdScreen still = ScreenOf({"widget_add s w string", "widget_set s w 1 1 still"});
    // A screen that never moves is one frame lasting the screen's duration; with none set, that is
    // 32 eighths of 125 ms, or 4 s.
    EXPECT_EQ(LcdprocSequence(still).Count(), 1u);
    EXPECT_EQ(TotalMs(LcdprocSequence(still)), 32 * 125);

    // Moving: 8 frames a second, equal ones joined, for the screen's duration.
    const LcdScreen moving =
        ScreenOf({"widget_add s c scroller", "widget_set s c 1 1 8 1 h 1 {0123456789}",
                  "screen_set s -duration 16"});
    // At speed 1 every tick differs, so each frame lasts one tick of 125 ms, and the frames fill a
    // duration of 16 ticks.
    const Sequence sequence = LcdprocSequence(moving);
    EXPECT_EQ(TotalMs(sequence), 16 * 125);
    EXPECT_EQ(sequence.At(0).frame, Text(U"01234567"));
    EXPECT_EQ(sequence.At(1).frame, Text(U"12345678"));
    EXPECT_EQ(sequence.At(0).durationMs, 125);

    // A cycle longer than the duration is shown whole: 30 characters there and back, a step a
    // second, is (22 + 1) * 2 s.
    const LcdScreen slow = ScreenOf(
        {"widget_add s c scroller", "widget_set s c 1 1 8 1 h 8 {abcdefghijklmnopqrstuvwxyz0123}"});
    // Thirty characters in 8 cells give offsets 0 to 22, which is 23 steps. There and back, with
    // each end held a step more, is 46 steps of 8 ticks of 125 ms: 46 000 ms, longer than the 4 s
    // duration.
    EXPECT_EQ(TotalMs(LcdprocSequence(slow)), 2 * 23 * 8 * 125);
}

} // namespace
