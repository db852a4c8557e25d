#pragma once

#include "core/font.h"
#include "core/frame.h"
#include "core/sequence.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// LCDproc's client protocol as LCDd 0.5.9 speaks it, for this display as an LCD of 8 x 1
// characters of 5 x 7 dots: the parsing of a line, one client's session (its screens and
// widgets, and the replies LCDd gives, word for word), and a screen drawn as a sequence.

// The arguments of a line as LCDd splits it: blanks (space, tab, carriage return) separate them;
// "..." and {...} quote blanks; a backslash takes the next character as it is, except \n, \r and
// \t. Quotes may open in the middle of an argument and do not end it. Nothing when LCDd could
// not parse the line either (a quote left open, or more than 39 arguments). A blank line is no
// arguments.
std::optional<std::vector<std::string>> SplitLcdprocLine(std::string_view line);

// LCDd's reply to hello, for this display.
inline constexpr std::string_view kLcdprocConnect =
    "connect LCDproc 0.5.9 protocol 0.3 lcd wid 8 hgt 1 cellwid 5 cellhgt 7";

// LCDd's screen priorities, lowest first; Hidden never shows, Input is a screen that wants the
// keys and goes before all.
enum class LcdPriority { Hidden, Background, Info, Foreground, Alert, Input };

enum class LcdWidgetType { String, Title, Hbar, Vbar, Icon, Scroller, Frame, Num };

struct LcdWidget {
    std::string id;
    LcdWidgetType type = LcdWidgetType::String;
    // The frame widget it is in; empty for the screen itself.
    std::string frame;
    // Columns and rows count from 1, as the client gives them.
    int x = 1, y = 1;
    // The text's characters as the built-in font draws them (FontText), made as it is set.
    std::u32string codes;
    // A bar's length in dots, an icon's index in LcdprocIconNames, a num's digit (10: a colon).
    int length = 0;
    // Scrollers and frames: the region they take, the frame's inner size, the direction ('h',
    // 'v', 'm') and the speed (above zero: eighths of a second a step; below: steps an eighth).
    int left = 1, top = 1, right = 1, bottom = 1;
    int width = 0, height = 0;
    char direction = 'h';
    int speed = 0;
    // Whether widget_set gave it its content yet; a widget never set draws nothing.
    bool set = false;
};

struct LcdScreen {
    std::string id;
    LcdPriority priority = LcdPriority::Info;
    // How long a turn lasts, in eighths of a second.
    int duration = 32;
    // In the order they were added: later ones draw over earlier ones. LCDd allows two of one id;
    // the first is the one found.
    std::vector<LcdWidget> widgets;
};

// The names widget_set takes for an icon (in any case), in LCDd's order.
const std::vector<std::string_view> &LcdprocIconNames();
// The glyph of icon index (of LcdprocIconNames).
const CellGlyph &LcdprocIcon(int index);

// One client's session. Bounded: past the limits screen_add answers "huh? Error adding screen"
// and widget_add "huh? Error adding widget", as LCDd does when it cannot add one.
class LcdprocSession {
public:
    struct Limits {
        std::size_t screens = 32;
        std::size_t widgets = 128; // a screen's, frames and all
    };

    // What a line did.
    struct Outcome {
        // The lines to send, without their line feeds, in order.
        std::vector<std::string> replies;
        // The ids of the screens whose drawing or settings changed (added included), and of
        // those deleted, each once.
        std::vector<std::string> changed;
        std::vector<std::string> deleted;
        // The client said bye: close the connection.
        bool bye = false;
    };

    LcdprocSession() = default;
    explicit LcdprocSession(Limits limits) : m_limits(limits) {}

    // Handles one line without its line feed.
    Outcome Handle(std::string_view line);

    // Null when the client has no such screen.
    const LcdScreen *Find(std::string_view screen) const;
    const std::vector<LcdScreen> &Screens() const { return m_screens; }
    const std::string &Name() const { return m_name; }

private:
    using Args = std::vector<std::string>;
    LcdScreen *FindScreen(std::string_view id);
    void ClientSet(const Args &args, Outcome &out);
    void ScreenAdd(const Args &args, Outcome &out);
    void ScreenDel(const Args &args, Outcome &out);
    void ScreenSet(const Args &args, Outcome &out);
    void WidgetAdd(const Args &args, Outcome &out);
    void WidgetDel(const Args &args, Outcome &out);
    void WidgetSet(const Args &args, Outcome &out);

    Limits m_limits;
    bool m_greeted = false;
    std::string m_name;
    std::vector<LcdScreen> m_screens;
};

// The screen as it shows at tick (eighths of a second since its turn began), drawn on the 8
// cells of its first line: strings, icons and nums one character a cell (text through the
// built-in font, '?' for a character it lacks), hbars 5 dots a cell across, vbars 7 dots up from
// their row, titles between LCDd's blocks, scrollers and frames moved on by their speeds.
// Widgets outside the line are cut off.
DotMatrixFrame DrawLcdprocScreen(const LcdScreen &screen, std::uint64_t tick);

// The most eighths of a second LcdprocSequence spans.
inline constexpr std::uint64_t kLcdprocLongestPass = 480;

// The screen as a sequence for one turn: its duration, or one whole cycle of its moving widgets
// when that is longer (up to kLcdprocLongestPass), drawn at 8 frames a second with equal frames
// in a row joined into one. A still screen is one frame of its duration.
Sequence LcdprocSequence(const LcdScreen &screen);
