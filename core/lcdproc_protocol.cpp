/*
 * Speaks LCDproc's client protocol for an 8-cell display. Each line is split into arguments, the
 * session's screens and widgets are updated, and the replies are built as LCDd words them. Handle
 * accepts no command but hello, bye or an unknown one until hello has been sent, and reports in
 * its Outcome the screens that changed or were deleted. A screen is drawn on a Canvas that holds
 * only the cells that can show, and each frame widget draws its members into a Canvas of its own.
 * LcdprocSequence draws the screen at 125 ms ticks over one pass and merges equal consecutive
 * drawings into one timed frame.
 */
#include "core/lcdproc_protocol.h"

#include "core/typed_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <numeric>
#include <strings.h>

namespace {

// LCDd keeps the last of its 40 slots for the end of the list.
constexpr std::size_t kMaxArguments = 39;
// The screen is one row of 8 character cells, so every top-level drawing uses a canvas 8 cells
// wide and 1 row high.
constexpr int kWidth = kCells;

// A newline is not listed: SplitLcdprocLine stops at the first one.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// LCDd reads numbers with atoi and checks only that the first character is a digit. Kept within
// a range far past any display, so that no sum of coordinates overflows.
bool Digit(const std::string &s) {
    // Only the first character is tested, so "12abc" passes and Number reads 12, while "-3" fails.
    // Callers therefore never store a negative coordinate that came through this check.
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
}
int Number(const std::string &s) {
    // Text with no number reads as 0, and a value past the clamp (strtol's overflow result
    // included) becomes ±100000.
    return static_cast<int>(std::clamp(std::strtol(s.c_str(), nullptr, 10), -100000L, 100000L));
}

// The most cells a frame's inside takes across and down: more than the display by far.
constexpr int kMaxFrameCells = 64;

// Every error reply starts with LCDd's "huh? " prefix, which is how a client tells errors from
// other replies.
std::string Error(std::string_view reason) { return "huh? " + std::string(reason); }

// Only one leading dash is removed, so "--name" becomes "-name" and matches no option.
std::string_view StripDash(std::string_view option) {
    return !option.empty() && option.front() == '-' ? option.substr(1) : option;
}

// The match is exact and case-sensitive: "String" is not a type.
std::optional<LcdWidgetType> TypeNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, LcdWidgetType>, 8> kTypes{{
        {"string", LcdWidgetType::String},
        {"title", LcdWidgetType::Title},
        {"hbar", LcdWidgetType::Hbar},
        {"vbar", LcdWidgetType::Vbar},
        {"icon", LcdWidgetType::Icon},
        {"scroller", LcdWidgetType::Scroller},
        {"frame", LcdWidgetType::Frame},
        {"num", LcdWidgetType::Num},
    }};
    for (const auto &[n, type] : kTypes)
        if (n == name)
            return type;
    return std::nullopt;
}

// Example: "1" to "64" give Foreground, "65" to "191" Info, and "192" and up Background. A name,
// "0" or a negative number reads as 0 or less here and is looked up among the names; "-3" matches
// none and yields nullopt.
std::optional<LcdPriority> PriorityNamed(const std::string &value) {
    // A number is LCDd's older scale: the smaller, the more urgent.
    if (const int n = Number(value); n > 0)
        return n <= 64   ? LcdPriority::Foreground
               : n < 192 ? LcdPriority::Info
                         : LcdPriority::Background;
    static constexpr std::array<std::pair<std::string_view, LcdPriority>, 6> kNames{{
        {"hidden", LcdPriority::Hidden},
        {"background", LcdPriority::Background},
        {"info", LcdPriority::Info},
        {"foreground", LcdPriority::Foreground},
        {"alert", LcdPriority::Alert},
        {"input", LcdPriority::Input},
    }};
    for (const auto &[n, priority] : kNames)
        if (n == value)
            return priority;
    return std::nullopt;
}

// Each screen is listed once per outcome, in the order it first changed.
void Changed(LcdprocSession::Outcome &out, const std::string &screen) {
    if (std::find(out.changed.begin(), out.changed.end(), screen) == out.changed.end())
        out.changed.push_back(screen);
}

// UTF-8 text is taken through TextCharacters and then FontText into the code points that the
// built-in font's GlyphOf draws.
std::u32string Codes(const std::string &text) { return FontText(TextCharacters(text)); }

// The rows are used as given; left and width keep their defaults and are not fitted, because icons
// are only placed in whole cells.
CellGlyph Rows(std::array<std::uint8_t, kRows> rows) {
    CellGlyph glyph;
    glyph.rows = rows;
    return glyph;
}

} // namespace

// Example: `a "b c"{d}\t` yields two arguments, "a" and "b cd\t".
std::optional<std::vector<std::string>> SplitLcdprocLine(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    char quote = '\0';
    // Anything after the first newline is ignored.
    for (std::size_t i = 0; i < line.size() && line[i] != '\n'; ++i) {
        const char c = line[i];
        // Blanks between arguments produce no empty arguments. Blanks inside a quote are kept.
        if (!inArgument && quote == '\0' && Blank(c))
            continue;
        // Every other character starts an argument, a quote character included, so a bare "" gives
        // an empty argument.
        inArgument = true;
        // \n, \r and \t become the control characters, and any other escaped character is taken
        // literally, inside or outside a quote. A backslash at the very end of the line is
        // dropped.
        if (c == '\\') {
            if (i + 1 < line.size()) {
                const char next = line[++i];
                current += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            }
        } else if (quote == '\0' && (c == '"' || c == '{')) {
            // The quote characters themselves are never kept, and a quoted part joins the text
            // around it: ab"c d"e gives "abc de". Inside braces a '"' is literal, and inside
            // double quotes a '{' is literal.
            quote = c;
        } else if ((quote == '"' && c == '"') || (quote == '{' && c == '}')) {
            // Only the partner of the opening quote closes it: '"' closes '"', and '}' closes '{'.
            quote = '\0';
        } else if (quote == '\0' && Blank(c)) {
            args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
        }
    }
    // An unclosed quote fails the whole line, and Handle replies with a parse error.
    if (quote != '\0')
        return std::nullopt;
    if (inArgument)
        args.push_back(std::move(current));
    // A line with more than 39 arguments is refused whole rather than cut short.
    if (args.size() > kMaxArguments)
        return std::nullopt;
    return args;
}

// The order matters: a name's index is stored in an icon widget's length and picks its glyph in
// LcdprocIcon.
const std::vector<std::string_view> &LcdprocIconNames() {
    static const std::vector<std::string_view> names = {"BLOCK_FILLED",
                                                        "HEART_OPEN",
                                                        "HEART_FILLED",
                                                        "ARROW_UP",
                                                        "ARROW_DOWN",
                                                        "ARROW_LEFT",
                                                        "ARROW_RIGHT",
                                                        "CHECKBOX_OFF",
                                                        "CHECKBOX_ON",
                                                        "CHECKBOX_GRAY",
                                                        "SELECTOR_AT_LEFT",
                                                        "SELECTOR_AT_RIGHT",
                                                        "ELLIPSIS",
                                                        "STOP",
                                                        "PAUSE",
                                                        "PLAY",
                                                        "PLAYR",
                                                        "FF",
                                                        "FR",
                                                        "NEXT",
                                                        "PREV",
                                                        "REC"};
    return names;
}

// Each row is listed top first, and 0x10 is the left column, as in CellGlyph::rows.
const CellGlyph &LcdprocIcon(int index) {
    // Drawn for 5 x 7 cells, in LcdprocIconNames' order.
    static const std::vector<CellGlyph> icons = {
        Rows({0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}), // BLOCK_FILLED
        Rows({0x00, 0x0A, 0x15, 0x11, 0x0A, 0x04, 0x00}), // HEART_OPEN
        Rows({0x00, 0x0A, 0x1F, 0x1F, 0x0E, 0x04, 0x00}), // HEART_FILLED
        Rows({0x04, 0x0E, 0x15, 0x04, 0x04, 0x04, 0x04}), // ARROW_UP
        Rows({0x04, 0x04, 0x04, 0x04, 0x15, 0x0E, 0x04}), // ARROW_DOWN
        Rows({0x00, 0x04, 0x08, 0x1F, 0x08, 0x04, 0x00}), // ARROW_LEFT
        Rows({0x00, 0x04, 0x02, 0x1F, 0x02, 0x04, 0x00}), // ARROW_RIGHT
        Rows({0x00, 0x1F, 0x11, 0x11, 0x11, 0x1F, 0x00}), // CHECKBOX_OFF
        Rows({0x01, 0x1F, 0x13, 0x15, 0x19, 0x1F, 0x00}), // CHECKBOX_ON
        Rows({0x00, 0x1F, 0x15, 0x1B, 0x15, 0x1F, 0x00}), // CHECKBOX_GRAY
        Rows({0x10, 0x18, 0x1C, 0x1E, 0x1C, 0x18, 0x10}), // SELECTOR_AT_LEFT
        Rows({0x01, 0x03, 0x07, 0x0F, 0x07, 0x03, 0x01}), // SELECTOR_AT_RIGHT
        Rows({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15}), // ELLIPSIS
        Rows({0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x00}), // STOP
        Rows({0x00, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x00}), // PAUSE
        Rows({0x08, 0x0C, 0x0E, 0x0F, 0x0E, 0x0C, 0x08}), // PLAY
        Rows({0x02, 0x06, 0x0E, 0x1E, 0x0E, 0x06, 0x02}), // PLAYR
        Rows({0x00, 0x14, 0x1A, 0x1D, 0x1A, 0x14, 0x00}), // FF
        Rows({0x00, 0x05, 0x0B, 0x17, 0x0B, 0x05, 0x00}), // FR
        Rows({0x00, 0x11, 0x19, 0x1D, 0x19, 0x11, 0x00}), // NEXT
        Rows({0x00, 0x11, 0x13, 0x17, 0x13, 0x11, 0x00}), // PREV
        Rows({0x00, 0x0E, 0x1F, 0x1F, 0x1F, 0x0E, 0x00}), // REC
    };
    // at() throws std::out_of_range for an index outside the 22 icons.
    return icons.at(static_cast<std::size_t>(index));
}

namespace {
// The screen's widget of the id, or the end of its widgets.
std::vector<LcdWidget>::iterator WidgetNamed(LcdScreen &screen, std::string_view id) {
    // With two widgets of the same id, the one added first is found.
    return std::find_if(screen.widgets.begin(), screen.widgets.end(),
                        [&](const LcdWidget &w) { return w.id == id; });
}
} // namespace

// This is a linear search by id. The pointer is valid only until m_screens next changes size.
const LcdScreen *LcdprocSession::Find(std::string_view screen) const {
    const auto it = std::find_if(m_screens.begin(), m_screens.end(),
                                 [&](const LcdScreen &s) { return s.id == screen; });
    return it == m_screens.end() ? nullptr : &*it;
}

LcdScreen *LcdprocSession::FindScreen(std::string_view id) {
    // Casting away const is sound here because this overload runs on a non-const session.
    return const_cast<LcdScreen *>(Find(id));
}

LcdprocSession::Outcome LcdprocSession::Handle(std::string_view line) {
    Outcome out;
    const auto parsed = SplitLcdprocLine(line);
    // Both parse failures, an unclosed quote and too many arguments, give this one reply.
    if (!parsed) {
        out.replies.push_back(Error("Could not parse command"));
        return out;
    }
    const Args &args = *parsed;
    // A blank line gets no reply at all.
    if (args.empty())
        return out;
    const std::string &command = args[0];
    static constexpr std::array<std::string_view, 22> kCommands{"test_func",      "hello",
                                                                "client_set",     "client_add_key",
                                                                "client_del_key", "screen_add",
                                                                "screen_del",     "screen_set",
                                                                "widget_add",     "widget_del",
                                                                "widget_set",     "menu_add_item",
                                                                "menu_del_item",  "menu_set_item",
                                                                "menu_goto",      "menu_set_main",
                                                                "backlight",      "output",
                                                                "noop",           "info",
                                                                "sleep",          "bye"};
    // Command names are case-sensitive. The echoed name is cut to 40 characters so that a long
    // line cannot swell the reply.
    if (std::find(kCommands.begin(), kCommands.end(), command) == kCommands.end()) {
        out.replies.push_back(Error("Invalid command \"" + command.substr(0, 40) + "\""));
        return out;
    }
    // hello may be sent again; it only answers with the connect string again.
    if (command == "hello") {
        m_greeted = true;
        out.replies.emplace_back(kLcdprocConnect);
        return out;
    }
    // bye is honoured even before hello and sends no reply; the caller ends the connection.
    if (command == "bye") {
        out.bye = true;
        return out;
    }
    // After this check, every command in the list has been greeted.
    if (!m_greeted) {
        out.replies.push_back(Error("Function returned error \"" + command + "\""));
        return out;
    }
    if (command == "client_set")
        ClientSet(args, out);
    else if (command == "screen_add")
        ScreenAdd(args, out);
    else if (command == "screen_del")
        ScreenDel(args, out);
    else if (command == "screen_set")
        ScreenSet(args, out);
    else if (command == "widget_add")
        WidgetAdd(args, out);
    else if (command == "widget_del")
        WidgetDel(args, out);
    else if (command == "widget_set")
        WidgetSet(args, out);
    else if (command == "noop")
        out.replies.emplace_back("noop complete");
    else if (command == "info")
        out.replies.emplace_back("Orvane LED display of 8 cells of 5 x 7 dots");
    else if (command == "test_func")
        for (std::size_t i = 0; i < args.size(); ++i)
            out.replies.push_back("test_func_func:  " + std::to_string(i) + " -> " + args[i]);
    else if (command == "sleep") {
        // The wait is not performed; the number is only echoed, and an error follows.
        out.replies.push_back("sleeping " + std::to_string(args.size() > 1 ? Number(args[1]) : 0) +
                              " seconds");
        // sleep always yields these two replies, in this order.
        out.replies.push_back(Error("ignored (not fully implemented)"));
    } else
        // Menus, keys, the backlight and outputs: this display has none of them.
        out.replies.emplace_back("success");
    return out;
}

// The -name option takes effect without marking any screen as changed.
void LcdprocSession::ClientSet(const Args &args, Outcome &out) {
    // Exactly one option and its value are accepted; anything else gets the usage reply.
    if (args.size() != 3) {
        out.replies.push_back(Error("Usage: client_set -name <name>"));
        return;
    }
    if (StripDash(args[1]) == "name") {
        m_name = args[2];
        out.replies.emplace_back("success");
        return;
    }
    // One error is sent for each of the two arguments. For example, "-foo bar" gives "invalid
    // parameter (foo)" and then "invalid parameter (bar)".
    for (std::size_t i = 1; i < args.size(); ++i)
        out.replies.push_back(Error("invalid parameter (" + std::string(StripDash(args[i])) + ")"));
}

void LcdprocSession::ScreenAdd(const Args &args, Outcome &out) {
    if (args.size() != 2) {
        out.replies.push_back(Error("Usage: screen_add <screenid>"));
        return;
    }
    // A duplicate id is reported before the limit is checked, so it gets this reply even when the
    // session is full.
    if (Find(args[1]) != nullptr) {
        out.replies.push_back(Error("Screen already exists"));
        return;
    }
    if (m_screens.size() >= m_limits.screens) {
        out.replies.push_back(Error("Error adding screen"));
        return;
    }
    // The new screen starts at Info priority with no widgets.
    m_screens.push_back({args[1], LcdPriority::Info, 32, {}});
    // Even an empty screen counts as changed, so the caller learns of it at once.
    Changed(out, args[1]);
    out.replies.emplace_back("success");
}

void LcdprocSession::ScreenDel(const Args &args, Outcome &out) {
    if (args.size() != 2) {
        out.replies.push_back(Error("Usage: screen_del <screenid>"));
        return;
    }
    const LcdScreen *screen = Find(args[1]);
    if (screen == nullptr) {
        out.replies.push_back(Error("Unknown screen id"));
        return;
    }
    // The const pointer from Find is turned back into an index, and from that an iterator, for the
    // erase.
    m_screens.erase(m_screens.begin() + (screen - m_screens.data()));
    // A deleted screen is reported in deleted, not in changed.
    out.deleted.push_back(args[1]);
    out.replies.emplace_back("success");
}

void LcdprocSession::ScreenSet(const Args &args, Outcome &out) {
    if (args.size() < 2) {
        out.replies.push_back(Error("Usage: screen_set <id> [-name <name>] [-wid <width>] "
                                    "[-hgt <height>] [-priority <prio>] [-duration <int>] "
                                    "[-timeout <int>] [-heartbeat <type>] [-backlight <type>] "
                                    "[-cursor <type>] [-cursor_x <xpos>] [-cursor_y <ypos>]"));
        return;
    }
    LcdScreen *screen = FindScreen(args[1]);
    if (screen == nullptr) {
        out.replies.push_back(Error("Unknown screen id"));
        return;
    }
    // A bare id gets its own error rather than a silent success.
    if (args.size() == 2) {
        out.replies.push_back(Error("What do you want to set?"));
        return;
    }
    static constexpr std::array<std::string_view, 11> kOptions{
        "name",     "wid",     "hgt",    "priority", "heartbeat", "backlight",
        "duration", "timeout", "cursor", "cursor_x", "cursor_y"};
    // Options are read in pairs. An unknown option consumes only itself, so its value is then read
    // as the next option: "-foo 3 -duration 8" gives two errors and then applies the duration.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string option(StripDash(args[i]));
        if (std::find(kOptions.begin(), kOptions.end(), option) == kOptions.end()) {
            out.replies.push_back(Error("invalid parameter"));
            continue;
        }
        // An option left without a value ends the parsing after its error.
        if (i + 1 == args.size()) {
            out.replies.push_back(Error("-" + option + " requires a parameter"));
            break;
        }
        const std::string &value = args[++i];
        // Only priority and duration are stored. The other listed options are answered with
        // success and change nothing.
        if (option == "priority") {
            const auto priority = PriorityNamed(value);
            if (!priority) {
                out.replies.push_back(Error("invalid argument at -priority"));
                continue;
            }
            screen->priority = *priority;
            Changed(out, screen->id);
        } else if (option == "duration") {
            // A duration that is zero, negative or not a number is ignored, yet still answered
            // with success.
            if (const int n = Number(value); n > 0) {
                screen->duration = n;
                Changed(out, screen->id);
            }
        } else if (option == "backlight") {
            static constexpr std::array<std::string_view, 6> kModes{"on",   "off",   "toggle",
                                                                    "open", "blink", "flash"};
            // Even a valid mode is not stored. An unknown mode gets an error, and the success
            // below is still sent.
            if (std::find(kModes.begin(), kModes.end(), value) == kModes.end())
                out.replies.push_back(Error("unknown backlight mode"));
        }
        // One success is sent for each option taken, so "-priority alert -duration 16" gets two.
        out.replies.emplace_back("success");
    }
}

void LcdprocSession::WidgetAdd(const Args &args, Outcome &out) {
    // The command, screen, widget id and type are required, and "-in" with its frame id is
    // optional.
    if (args.size() < 4 || args.size() > 6) {
        out.replies.push_back(
            Error("Usage: widget_add <screenid> <widgetid> <widgettype> [-in <id>]"));
        return;
    }
    LcdScreen *screen = FindScreen(args[1]);
    if (screen == nullptr) {
        out.replies.push_back(Error("Invalid screen id"));
        return;
    }
    const auto type = TypeNamed(args[3]);
    if (!type) {
        out.replies.push_back(Error("Invalid widget type"));
        return;
    }
    std::string frame;
    // A fifth argument other than -in is ignored.
    if (args.size() > 4 && StripDash(args[4]) == "in") {
        if (args.size() < 6) {
            out.replies.push_back(Error("Specify a frame to place widget in"));
            return;
        }
        // The frame must already exist on the same screen and must be a frame widget.
        const auto it = WidgetNamed(*screen, args[5]);
        if (it == screen->widgets.end() || it->type != LcdWidgetType::Frame) {
            out.replies.push_back(Error("Error finding frame"));
            return;
        }
        frame = args[5];
    }
    // The widget limit is checked last, after every other error has had its chance.
    if (screen->widgets.size() >= m_limits.widgets) {
        out.replies.push_back(Error("Error adding widget"));
        return;
    }
    // The id is not checked against the screen's widgets, so a second widget of the same id can be
    // added. The widget is not drawn until a widget_set for it succeeds, because DrawWidgets and
    // Cycle skip widgets not set.
    LcdWidget widget;
    widget.id = args[2];
    widget.type = *type;
    widget.frame = std::move(frame);
    screen->widgets.push_back(std::move(widget));
    out.replies.emplace_back("success");
}

void LcdprocSession::WidgetDel(const Args &args, Outcome &out) {
    if (args.size() != 3) {
        out.replies.push_back(Error("Usage: widget_del <screenid> <widgetid>"));
        return;
    }
    LcdScreen *screen = FindScreen(args[1]);
    if (screen == nullptr) {
        out.replies.push_back(Error("Invalid screen id"));
        return;
    }
    auto &widgets = screen->widgets;
    const auto it = WidgetNamed(*screen, args[2]);
    if (it == widgets.end()) {
        out.replies.push_back(Error("Invalid widget id"));
        return;
    }
    // A frame goes with what is in it, and what is in that.
    std::vector<std::string> gone{it->id};
    // Only a deleted frame takes other widgets with it; any other widget goes alone.
    const bool frame = it->type == LcdWidgetType::Frame;
    widgets.erase(it);
    // gone grows while it is walked, so each removed member frame has its own members swept in
    // turn. Example: frame F holds frame G, which holds S. The pass for F removes G, and the pass
    // for G removes S.
    for (std::size_t g = 0; frame && g < gone.size(); ++g)
        for (auto w = widgets.begin(); w != widgets.end();) {
            if (w->frame == gone[g]) {
                gone.push_back(w->id);
                w = widgets.erase(w);
            } else {
                ++w;
            }
        }
    // The screen is marked changed even when the removed widget had never been set.
    Changed(out, screen->id);
    out.replies.emplace_back("success");
}

void LcdprocSession::WidgetSet(const Args &args, Outcome &out) {
    if (args.size() < 4) {
        out.replies.push_back(
            Error("Usage: widget_set <screenid> <widgetid> <widget-SPECIFIC-data>"));
        return;
    }
    LcdScreen *screen = FindScreen(args[1]);
    if (screen == nullptr) {
        out.replies.push_back(Error("Unknown screen id"));
        return;
    }
    const auto it = WidgetNamed(*screen, args[2]);
    if (it == screen->widgets.end()) {
        out.replies.push_back(Error("Unknown widget id"));
        return;
    }
    LcdWidget &w = *it;
    // n counts the arguments after the screen and widget ids; each widget type expects a fixed
    // number of them.
    const std::size_t n = args.size() - 3;
    const auto arg = [&](std::size_t k) -> const std::string & { return args[3 + k]; };
    // Only the leading arguments that hold coordinates are checked, and only their first character
    // (see Digit).
    const auto digits = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (!Digit(arg(k)))
                return false;
        return true;
    };
    const auto wrongCount = [&] { out.replies.push_back(Error("Wrong number of arguments")); };
    const auto badCoordinates = [&] { out.replies.push_back(Error("Invalid coordinates")); };
    // Marking the widget set is what makes DrawWidgets and Cycle take it into account.
    const auto success = [&] {
        w.set = true;
        Changed(out, screen->id);
        out.replies.emplace_back("success");
    };
    switch (w.type) {
    case LcdWidgetType::String:
    case LcdWidgetType::Icon:
        // The arguments are x, y, and the text or the icon name.
        if (n != 3)
            return wrongCount();
        if (!digits(2))
            return badCoordinates();
        // Icon names are matched without regard to case. The icon's index is stored in length,
        // where DrawWidgets reads it.
        if (w.type == LcdWidgetType::Icon) {
            const auto &names = LcdprocIconNames();
            const auto icon = std::find_if(names.begin(), names.end(), [&](std::string_view s) {
                return ::strcasecmp(std::string(s).c_str(), arg(2).c_str()) == 0;
            });
            if (icon == names.end()) {
                out.replies.push_back(Error("Invalid icon name"));
                return;
            }
            w.length = static_cast<int>(icon - names.begin());
        } else {
            w.codes = Codes(arg(2));
        }
        // Coordinates are 1-based and are drawn at x - 1, y - 1.
        w.x = Number(arg(0));
        w.y = Number(arg(1));
        return success();
    case LcdWidgetType::Hbar:
    case LcdWidgetType::Vbar:
        // The arguments are x, y and a length in dots: 5 per cell across and 7 per cell down.
        if (n != 3)
            return wrongCount();
        // LCDd says success after the error too, and keeps the bar as it was.
        if (!digits(2)) {
            badCoordinates();
            out.replies.emplace_back("success");
            return;
        }
        w.x = Number(arg(0));
        w.y = Number(arg(1));
        w.length = Number(arg(2));
        return success();
    case LcdWidgetType::Title:
        if (n != 1)
            return wrongCount();
        w.codes = Codes(arg(0));
        return success();
    case LcdWidgetType::Scroller:
    case LcdWidgetType::Frame: {
        const bool scroller = w.type == LcdWidgetType::Scroller;
        // A scroller takes left, top, right, bottom, direction, speed and text. A frame takes
        // left, top, right, bottom, width, height, direction and speed.
        if (n != (scroller ? 7u : 8u))
            return wrongCount();
        // The speed is not checked, so it may be negative, which Step treats as several steps per
        // tick.
        if (!digits(scroller ? 4 : 6))
            return badCoordinates();
        const std::size_t d = scroller ? 4 : 6;
        const char direction = arg(d).empty() ? '\0' : arg(d)[0];
        // Only the first character counts, so "horizontal" is read as 'h'. The marquee, 'm', is
        // accepted only for scrollers.
        if (direction != 'h' && direction != 'v' && (direction != 'm' || !scroller)) {
            out.replies.push_back(Error("Invalid direction"));
            return;
        }
        w.left = Number(arg(0));
        w.top = Number(arg(1));
        w.right = Number(arg(2));
        w.bottom = Number(arg(3));
        if (!scroller) {
            w.width = Number(arg(4));
            w.height = Number(arg(5));
        }
        w.direction = direction;
        w.speed = Number(arg(d + 1));
        if (scroller) {
            w.codes = Codes(arg(6));
        }
        return success();
    }
    // The arguments are x and a digit 0 to 10, kept in length; 10 is drawn as ':'.
    case LcdWidgetType::Num:
        if (n != 2)
            return wrongCount();
        // As with the bars, the error is followed by success, and the widget keeps its earlier
        // values.
        if (!Digit(arg(0))) {
            badCoordinates();
            out.replies.emplace_back("success");
            return;
        }
        if (!Digit(arg(1))) {
            out.replies.push_back(Error("Invalid number"));
            out.replies.emplace_back("success");
            return;
        }
        w.x = Number(arg(0));
        w.length = Number(arg(1));
        return success();
    }
}

namespace {

// Cells of characters' dots, columns by rows, the screen's or a frame's inside. Only a window
// of it is kept, the cells that can show: a frame's inside may be far larger than the part of it
// that its region shows, and it is drawn anew at every tick.
class Canvas {
public:
    // The six-argument constructor clamps the window into the canvas. Example: width 8 with left
    // -2 and right 20 gives a window from 0 to 8. An empty window is allowed and holds no cells.
    Canvas(int width, int height) : Canvas(width, height, 0, 0, width, height) {}
    // The window: columns [left, right) and rows [top, bottom), within the canvas.
    Canvas(int width, int height, int left, int top, int right, int bottom)
        : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
          m_left(std::clamp(left, 0, m_width)), m_top(std::clamp(top, 0, m_height)),
          m_right(std::clamp(right, m_left, m_width)),
          m_bottom(std::clamp(bottom, m_top, m_height)),
          m_cells(static_cast<std::size_t>((m_right - m_left) * (m_bottom - m_top))) {}
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    // Zero-based; outside the window nothing is drawn.
    void Put(int column, int row, const CellGlyph &glyph) {
        // Cells outside the window are dropped silently, so callers may draw without clipping.
        if (CellGlyph *cell = At(column, row))
            *cell = glyph;
    }
    CellGlyph *At(int column, int row) {
        if (column < m_left || row < m_top || column >= m_right || row >= m_bottom)
            return nullptr;
        // Cells are stored row by row within the window only. Example: for a window from column 2
        // to 6, cell (4, row top) is at index 2.
        return &m_cells[static_cast<std::size_t>((row - m_top) * (m_right - m_left) + column -
                                                 m_left)];
    }
    const CellGlyph *At(int column, int row) const {
        // Casting away const is sound because the non-const At does not change the canvas.
        return const_cast<Canvas *>(this)->At(column, row);
    }

private:
    int m_width;
    int m_height;
    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
    std::vector<CellGlyph> m_cells;
};

const Font &TheFont() { return Font::BuiltIn(); }

// Only the characters that land on the canvas are looked up: a widget's text may be thousands
// of characters for a few cells, drawn at every tick of a pass.
void PutText(Canvas &canvas, int column, int row, std::u32string_view text) {
    // The row is checked against the whole canvas; Put then drops what falls outside the window.
    if (row < 0 || row >= canvas.Height())
        return;
    // Signed 64-bit arithmetic keeps a huge text size or a negative column from overflowing.
    // Example: column -3, 10 characters, width 8 gives first 3 and last 10, so characters 3 to 9
    // go to columns 0 to 6.
    const std::int64_t first = std::max<std::int64_t>(0, -static_cast<std::int64_t>(column));
    const std::int64_t last = std::min<std::int64_t>(
        static_cast<std::int64_t>(text.size()), static_cast<std::int64_t>(canvas.Width()) - column);
    for (std::int64_t i = first; i < last; ++i)
        canvas.Put(column + static_cast<int>(i), row,
                   TheFont().GlyphOf(text[static_cast<std::size_t>(i)]));
}

// The step a widget of the speed has reached at tick.
std::uint64_t Step(int speed, std::uint64_t tick) {
    // A positive speed is the number of ticks per step: speed 4 moves once every 4 ticks.
    if (speed > 0)
        return tick / static_cast<std::uint64_t>(speed);
    // A negative speed is the number of steps per tick: -3 moves three steps each tick.
    if (speed < 0)
        return tick * static_cast<std::uint64_t>(-static_cast<std::int64_t>(speed));
    return 0;
}

// The offset of a window over positions 0 to range going there and back, as LCDd moves its
// scrollers: a step at a time, each end held for one step more.
int Bounce(std::uint64_t step, int range) {
    // Example: range 3 gives a cycle of 8, with offsets 0 1 2 3 3 2 1 0. Each end therefore shows
    // for two steps in a row.
    if (range <= 0)
        return 0;
    const std::uint64_t cycle = 2 * static_cast<std::uint64_t>(range) + 2;
    const auto at = static_cast<int>(step % cycle);
    return at <= range ? at : static_cast<int>(cycle) - 1 - at;
}

// A title too long for its room moves a character every eighth, there and back, and rests at
// each end for three eighths more, as LCDd's does.
int TitleOffset(std::uint64_t tick, int range) {
    // Example: range 2 gives a period of 8, with offsets 0 0 0 1 2 2 2 1 over ticks 0 to 7.
    if (range <= 0)
        return 0;
    const auto at = static_cast<int>(tick % (2 * static_cast<std::uint64_t>(range) + 4));
    if (at < 3)
        return 0;
    if (at < range + 2)
        return at - 2;
    if (at < range + 5)
        return range;
    return 2 * range + 4 - at;
}

// The blanks a marquee puts between the end of its text and its start again.
int MarqueeGap(int width) { return width / 2; }

// How many rows a text of length characters wraps into at width, for vertical scrolling.
int WrappedRows(std::size_t length, int width) {
    // This is the ceiling of length / width: 17 characters at width 8 fill 3 rows, and an empty
    // text fills 0. Callers pass a width of at least 1.
    return static_cast<int>((length + static_cast<std::size_t>(width) - 1) /
                            static_cast<std::size_t>(width));
}

void DrawTitle(Canvas &canvas, const LcdWidget &w, std::uint64_t tick) {
    const CellGlyph &block = LcdprocIcon(0);
    const int width = canvas.Width();
    // Two blocks, a blank, the text, a blank, and blocks to the end, as LCDd draws it.
    const int room = std::max(width - 6, 1);
    const int length = static_cast<int>(w.codes.size());
    const int offset = TitleOffset(tick, length - room);
    const std::u32string_view text = std::u32string_view(w.codes).substr(
        static_cast<std::size_t>(std::min(offset, length)), static_cast<std::size_t>(room));
    // The title blanks its whole row first, wiping anything drawn there before it.
    for (int c = 0; c < width; ++c)
        canvas.Put(c, 0, CellGlyph{});
    canvas.Put(0, 0, block);
    canvas.Put(1, 0, block);
    PutText(canvas, 3, 0, text);
    // The blocks start one blank after the text. Example: width 8 with the text "A" gives blocks
    // at columns 5 to 7.
    for (int c = 3 + static_cast<int>(text.size()) + 1; c < width; ++c)
        canvas.Put(c, 0, block);
}

void DrawHbar(Canvas &canvas, const LcdWidget &w) {
    // Each cell takes up to 5 dots, going right from column x - 1. Stopping at the canvas width
    // bounds the loop even for a huge length.
    for (int dots = std::max(w.length, 0), c = w.x - 1; dots > 0 && c < canvas.Width();
         dots -= kColumns, ++c) {
        CellGlyph cell;
        const int lit = std::min(dots, kColumns);
        for (int r = 0; r < kRows; ++r)
            cell.rows[r] = static_cast<std::uint8_t>((0x1F << (kColumns - lit)) & 0x1F);
        canvas.Put(c, w.y - 1, cell);
    }
}

void DrawVbar(Canvas &canvas, const LcdWidget &w) {
    // The bar grows upward from row y - 1, up to 7 dots per cell, and stops at row 0. Example:
    // length 10 at y 2 fills row 1 and lights the bottom 3 rows of row 0.
    for (int dots = std::max(w.length, 0), r = w.y - 1; dots > 0 && r >= 0; dots -= kRows, --r) {
        CellGlyph cell;
        const int lit = std::min(dots, kRows);
        for (int k = 0; k < lit; ++k)
            cell.rows[kRows - 1 - k] = 0x1F;
        canvas.Put(w.x - 1, r, cell);
    }
}

void DrawScroller(Canvas &canvas, const LcdWidget &w, std::uint64_t tick) {
    // A region with right before left still counts as one cell wide and one row high.
    const int width = std::max(w.right - w.left + 1, 1);
    const int rows = std::max(w.bottom - w.top + 1, 1);
    const std::u32string_view text = w.codes;
    const int length = static_cast<int>(text.size());
    const std::uint64_t step = Step(w.speed, tick);
    if (w.direction == 'v') {
        // The text is wrapped into lines of the region's width, and the first line shown steps
        // through 0 to range and then starts again at 0. Example: 20 characters at width 8 make 3
        // lines; with 1 row, the first line is step % 3.
        const int lines = WrappedRows(text.size(), width);
        const int range = lines - rows;
        const int first =
            range > 0 ? static_cast<int>(step % static_cast<std::uint64_t>(range + 1)) : 0;
        // Only the rows of the region that lie in the canvas's window.
        const int top = std::max(0, canvas.Top() - (w.top - 1));
        // Stopping at lines - first keeps each substr's start within the text.
        const int bottom = std::min({rows, lines - first, canvas.Bottom() - (w.top - 1)});
        for (int r = top; r < bottom; ++r)
            PutText(
                canvas, w.left - 1, w.top - 1 + r,
                text.substr(static_cast<std::size_t>(first + r) * static_cast<std::size_t>(width),
                            static_cast<std::size_t>(width)));
        return;
    }
    // A text that fits is drawn as it is and never moves.
    if (length <= width) {
        PutText(canvas, w.left - 1, w.top - 1, text);
        return;
    }
    // Direction 'h' runs there and back over the text with Bounce.
    if (w.direction != 'm') {
        PutText(canvas, w.left - 1, w.top - 1,
                text.substr(static_cast<std::size_t>(Bounce(step, length - width)),
                            static_cast<std::size_t>(width)));
        return;
    }
    // A marquee comes in from the right, the gap first.
    const auto gap = static_cast<std::size_t>(MarqueeGap(width));
    // Example: 10 characters at width 8 give a gap of 4 and a round of 14. Step 0 shows "    ABCD"
    // and step 4 shows "ABCDEFGH".
    const std::size_t round = gap + text.size();
    const auto start = static_cast<std::size_t>(step % round);
    std::u32string shown;
    // No more characters are built than the canvas is wide, however wide the region is.
    for (int i = 0; i < std::min(width, canvas.Width()); ++i) {
        const std::size_t at = (start + static_cast<std::size_t>(i)) % round;
        shown += at < gap ? U' ' : text[at - gap];
    }
    PutText(canvas, w.left - 1, w.top - 1, shown);
}

void DrawWidgets(Canvas &canvas, const LcdScreen &screen, const std::string &container,
                 std::uint64_t tick, int depth);

void DrawFrame(Canvas &canvas, const LcdScreen &screen, const LcdWidget &w, std::uint64_t tick,
               int depth) {
    const int width = std::max(w.right - w.left + 1, 0);
    const int height = std::max(w.bottom - w.top + 1, 0);
    // The inside is at least as large as the region and at most 64 cells each way. A larger
    // declared width or height is what gives the frame room to scroll.
    const int innerWidth = std::min(std::max(w.width, width), kMaxFrameCells);
    const int innerHeight = std::min(std::max(w.height, height), kMaxFrameCells);
    const std::uint64_t step = Step(w.speed, tick);
    int dx = 0, dy = 0;
    // A frame's scroll wraps back to 0 after its last offset; it does not go back and forth.
    if (w.direction == 'v' && innerHeight > height)
        dy = static_cast<int>(step % static_cast<std::uint64_t>(innerHeight - height + 1));
    if (w.direction == 'h' && innerWidth > width)
        dx = static_cast<int>(step % static_cast<std::uint64_t>(innerWidth - width + 1));
    // Only the part of the region inside the canvas's window; none, and nothing is drawn.
    const int firstRow = std::max(0, canvas.Top() - (w.top - 1));
    const int firstColumn = std::max(0, canvas.Left() - (w.left - 1));
    const int rows = std::min(height, canvas.Bottom() - (w.top - 1));
    const int columns = std::min(width, canvas.Right() - (w.left - 1));
    if (firstRow >= rows || firstColumn >= columns)
        return;
    // The inner window is the visible part shifted by the scroll offset, so only the cells that
    // will be copied out are kept.
    Canvas inside(innerWidth, innerHeight, firstColumn + dx, firstRow + dy, columns + dx,
                  rows + dy);
    // Members draw in the frame's own coordinates, one level deeper.
    DrawWidgets(inside, screen, w.id, tick, depth + 1);
    // Only cells inside the inner window come back non-null; nothing else is copied.
    for (int r = firstRow; r < rows; ++r)
        for (int c = firstColumn; c < columns; ++c)
            if (const CellGlyph *cell = inside.At(c + dx, r + dy))
                canvas.Put(w.left - 1 + c, w.top - 1 + r, *cell);
}

void DrawWidgets(Canvas &canvas, const LcdScreen &screen, const std::string &container,
                 std::uint64_t tick, int depth) {
    // Frames in frames are bounded by the widgets a screen holds; this bounds the recursion of
    // a frame placed in itself through a deleted and re-added id as well.
    if (depth > 8)
        return;
    // Widgets are drawn in the order they were added, so a later one overwrites an earlier one in
    // a shared cell. The top level uses "" as its container.
    for (const LcdWidget &w : screen.widgets) {
        if (w.frame != container || !w.set)
            continue;
        switch (w.type) {
        case LcdWidgetType::String:
            PutText(canvas, w.x - 1, w.y - 1, w.codes);
            break;
        case LcdWidgetType::Title:
            DrawTitle(canvas, w, tick);
            break;
        case LcdWidgetType::Hbar:
            DrawHbar(canvas, w);
            break;
        case LcdWidgetType::Vbar:
            DrawVbar(canvas, w);
            break;
        case LcdWidgetType::Icon:
            canvas.Put(w.x - 1, w.y - 1, LcdprocIcon(w.length));
            break;
        case LcdWidgetType::Num:
            // A Num widget is always drawn on row 0, whatever its y. A length outside 0 to 10
            // draws nothing.
            if (w.length >= 0 && w.length <= 10)
                canvas.Put(w.x - 1, 0, TheFont().GlyphOf(w.length == 10 ? U':' : U'0' + w.length));
            break;
        case LcdWidgetType::Scroller:
            DrawScroller(canvas, w, tick);
            break;
        case LcdWidgetType::Frame:
            DrawFrame(canvas, screen, w, tick, depth);
            break;
        }
    }
}

// How many ticks the moving widgets take to come back to where they started; 1 for none.
std::uint64_t Cycle(const LcdScreen &screen) {
    std::uint64_t cycle = 1;
    // This gives the ticks a number of steps takes: steps * speed for a positive speed, and steps
    // divided by -speed and rounded up for a negative one. Example: 10 steps at speed -3 take 4
    // ticks.
    const auto ticksFor = [](int speed, std::uint64_t steps) -> std::uint64_t {
        if (speed > 0)
            return steps * static_cast<std::uint64_t>(speed);
        if (speed < 0)
            return (steps + static_cast<std::uint64_t>(-speed) - 1) /
                   static_cast<std::uint64_t>(-speed);
        return 1;
    };
    for (const LcdWidget &w : screen.widgets) {
        if (!w.set)
            continue;
        std::uint64_t ticks = 1;
        // A title moves whatever its speed, with TitleOffset's period 2 * range + 4, where range
        // is measured against the 8-cell screen.
        if (w.type == LcdWidgetType::Title) {
            const int range = static_cast<int>(w.codes.size()) - (kWidth - 6);
            ticks = range > 0 ? 2 * static_cast<std::uint64_t>(range) + 4 : 1;
        } else if (w.type == LcdWidgetType::Scroller && w.speed != 0) {
            const int width = std::max(w.right - w.left + 1, 1);
            const int length = static_cast<int>(w.codes.size());
            if (w.direction == 'v') {
                const int rows = WrappedRows(w.codes.size(), width);
                const int range = rows - std::max(w.bottom - w.top + 1, 1);
                ticks =
                    range > 0 ? ticksFor(w.speed, 2 * static_cast<std::uint64_t>(range) + 2) : 1;
            } else if (length > width) {
                ticks =
                    ticksFor(w.speed, w.direction == 'm'
                                          ? static_cast<std::uint64_t>(length + MarqueeGap(width))
                                          : 2 * static_cast<std::uint64_t>(length - width) + 2);
            }
        } else if (w.type == LcdWidgetType::Frame && w.speed != 0) {
            // A frame wraps after range + 1 steps, as in DrawFrame's modulo.
            const int range = w.direction == 'v' ? w.height - std::max(w.bottom - w.top + 1, 0)
                                                 : w.width - std::max(w.right - w.left + 1, 0);
            ticks = range > 0 ? ticksFor(w.speed, static_cast<std::uint64_t>(range + 1)) : 1;
        }
        // The longest single cycle is kept, not a common multiple of them all.
        cycle = std::max(cycle, ticks);
    }
    return cycle;
}

} // namespace

DotMatrixFrame DrawLcdprocScreen(const LcdScreen &screen, std::uint64_t tick) {
    // The window covers the whole 8 x 1 canvas, so At below never returns null. Cells no widget
    // drew stay dark.
    Canvas canvas(kWidth, 1);
    DrawWidgets(canvas, screen, "", tick, 0);
    DotMatrixFrame frame;
    for (int c = 0; c < kWidth; ++c)
        for (int r = 0; r < kRows; ++r)
            for (int k = 0; k < kColumns; ++k)
                frame.Set(c, r, k, canvas.At(c, 0)->Lit(r, k));
    return frame;
}

Sequence LcdprocSequence(const LcdScreen &screen) {
    // A tick is 125 ms, eight per second, matching the eighths of TitleOffset.
    constexpr int kTickMs = 125;
    const auto duration = static_cast<std::uint64_t>(std::max(screen.duration, 1));
    const std::uint64_t cycle = Cycle(screen);
    // A moving screen is drawn for its duration or its cycle, whichever is longer, up to
    // kLcdprocLongestPass ticks. Example: duration 32 with cycle 12 gives 32 ticks, 4 s; with
    // cycle 60 it gives 60 ticks.
    const std::uint64_t pass =
        std::min(std::max(duration, cycle == 1 ? 1 : cycle), kLcdprocLongestPass);
    std::vector<TimedFrame> frames;
    if (cycle == 1) {
        // A still screen: one frame for the whole turn (a frame lasts at most a minute).
        std::uint64_t left = std::min(duration, kLcdprocLongestPass) * kTickMs;
        const DotMatrixFrame dots = DrawLcdprocScreen(screen, 0);
        while (left > 0) {
            const auto ms = std::min<std::uint64_t>(left, kMaxDurationMs);
            frames.push_back({dots, static_cast<int>(ms)});
            left -= ms;
        }
        return Sequence(std::move(frames));
    }
    for (std::uint64_t tick = 0; tick < pass; ++tick) {
        DotMatrixFrame dots = DrawLcdprocScreen(screen, tick);
        // Equal consecutive drawings merge while the total stays within kMaxDurationMs. Example: a
        // scroller at speed 4 changes every 4 ticks and so yields frames of 500 ms.
        if (!frames.empty() && frames.back().frame == dots &&
            frames.back().durationMs + kTickMs <= kMaxDurationMs)
            frames.back().durationMs += kTickMs;
        else
            frames.push_back({std::move(dots), kTickMs});
    }
    return Sequence(std::move(frames));
}
