// orvane-cli: the pattern files and the display from a shell.
#include "core/bdf_font.h"
#include "core/code_export.h"
#include "core/descriptor.h"
#include "core/file_write.h"
#include "core/font.h"
#include "core/frame.h"
#include "core/pattern_file.h"
#include "core/printable_text.h"
#include "core/scrolling_text.h"
#include "core/sequence_file.h"
#include "core/service_protocol.h"
#include "core/typed_text.h"
#include "link/display_protocol.h"
#include "link/open_failure.h"
#include "link/port_names.h"
#include "link/process_setup.h"
#include "link/sequence_player.h"
#include "link/serial_port.h"
#include "link/service_client.h"
#include "orvane_version.h"
#include "tools/followed_file.h"
#include "tools/frame_text.h"
#include "tools/standard_output.h"
#ifdef ORVANE_MEDIA
#include "media/field_picture.h"
#include "media/font_file.h"
#include "media/gif_export.h"
#include "media/image_import.h"

#include <fcntl.h>
#include <filesystem>
#endif

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr const char *kName = "orvane-cli";

// The list name that send and play open when --port is absent; Connect passes it through the same
// mapping as any other list name.
constexpr const char *kDefaultPort = "COM4";

// Printed whole by --help or -h anywhere before '--'. The exit statuses it promises come from
// UsageError (2), Failure (1) and main's check of standard output.
constexpr const char *kUsage =
    "Usage: orvane-cli [--service [SOCKET]] COMMAND [ARGUMENT]...\n"
    "Pattern files and the Orvane display from the command line.\n"
    "\n"
    "  show FILE...               print the pattern as 7 lines, '#' lit and '.' dark; a sequence\n"
    "                             prints frame after frame, each under its number and duration\n"
    "  codes FILE...              print the pattern as SAVE writes it (40 column codes), a line\n"
    "                             a frame\n"
    "  text [--font FONT] [--start CELL] [--align left|centre|right] STRING [-o FILE]\n"
    "                             draw up to 8 characters, one a cell, with the built-in font\n"
    "                             or the bitmap font file FONT (BDF, PCF, OTB; at most 5 x 7\n"
    "                             dots), in the cells from CELL (1 to 8, 1 when absent) to the\n"
    "                             last, at their left, centred or at their right (left when\n"
    "                             absent); write the pattern file FILE, or its text to\n"
    "                             standard output\n"
    "  scroll [--font FONT] [--proportional] [--right] [--speed CPS] [--pages [--hold MS]]\n"
    "         TEXT [-o FILE]      draw a message of any length as a sequence that scrolls it\n"
    "                             through the display, one column a frame, to the left (to the\n"
    "                             right with --right) at CPS columns a second, 0.0167 to 100\n"
    "                             (10 when absent), each character 5 columns wide or, with\n"
    "                             --proportional, as wide as its glyph;\n"
    "                             with --pages, show it 8 characters a frame, each page held\n"
    "                             for MS milliseconds (1000 when absent). A character the font\n"
    "                             lacks shows as '?'. Writes the sequence file FILE, or its\n"
    "                             text to standard output\n"
    "  export-font [--font FONT] [-o OUT]\n"
    "                             write the built-in font, or FONT's glyphs as they show in\n"
    "                             the cells, as the BDF font file OUT, or to standard output\n"
    "  import [--threshold PERCENT] [--invert] IMAGE [-o FILE]\n"
    "                             fit a PNG, BMP, JPEG or GIF picture into the 40 x 7 dots and\n"
    "                             light each dot darker than PERCENT brightness (50 when\n"
    "                             absent), or at least as bright with --invert; an animated GIF\n"
    "                             gives a frame per picture with its delays. Writes the\n"
    "                             sequence file FILE, or its text to standard output\n"
    "  export-gif [--scale N] [--no-grid] [--loop] FILE -o OUT\n"
    "                             write the sequence FILE as an animated GIF that looks like\n"
    "                             the window's field: N pixels a dot, 1 to 20 (10 when\n"
    "                             absent), the dark dots ringed unless --no-grid, each frame\n"
    "                             shown for its duration, played once or for ever with --loop\n"
    "  export-code [--rows | --columns] [--from-bottom] [--from-right] [--lsb-first]\n"
    "              [--word BITS] [--base hex|dec|bin]\n"
    "              [--language c|arduino|python|json|binary] [--name NAME] FILE [-o OUT]\n"
    "                             write every frame of FILE and its duration as code: each\n"
    "                             column of 7 dots a word (the default), or each row of 40 dots\n"
    "                             in words with --rows; columns from the left and dots from the\n"
    "                             top unless --from-right and --from-bottom; the first dot in\n"
    "                             the most significant bit unless --lsb-first; words of BITS 8,\n"
    "                             16, 32 or 64 (8 when absent) in hex (the default), dec or\n"
    "                             bin; as C (the default), C with PROGMEM for Arduino, a Python\n"
    "                             module, JSON, or the raw words for binary (the least\n"
    "                             significant byte first, no durations), the arrays named NAME\n"
    "                             (orvane_pattern when absent). Writes OUT, or standard output;\n"
    "                             binary is not written to a terminal\n"
    "  stream FILE                print the 88 bytes the display receives for each frame of\n"
    "                             FILE, in hexadecimal, a line a frame\n"
    "  send [--port NAME] [--force] FILE...\n"
    "                             probe the display on port NAME (a list name such as COM5, a\n"
    "                             device path, socket://HOST:PORT or rfc2217://HOST:PORT for\n"
    "                             a display through ser2net; COM4 when absent) and send it\n"
    "                             the pattern; with --force, send even when no display\n"
    "                             answers the probe\n"
    "  play [--port NAME] [--force] [--loop | --count N] FILE\n"
    "                             probe the display as send does, then send each frame of the\n"
    "                             sequence FILE at its time; the sequence plays once, N times\n"
    "                             with --count, or until stopped (Ctrl+C, SIGTERM) with --loop.\n"
    "                             A stop ends it between two frames\n"
    "  clock [FORMAT]             show the local time on the service's display, written by\n"
    "                             the strftime FORMAT (%H:%M:%S when absent), each second\n"
    "  ticker [--latest] [--right] [--speed CPS] [--follow FILE]\n"
    "                             scroll each line of standard input on the service's display\n"
    "                             as it comes, each once in turn, or with --latest each in the\n"
    "                             place of the one before (id ticker unless --id) until the next;\n"
    "                             with --follow, each line appended to FILE from now on, as\n"
    "                             tail -F follows it (truncated or rotated, it is read anew;\n"
    "                             looked at four times a second) until stopped\n"
    "  withdraw ID                take the message ID off the service's display\n"
    "  list                       list the service's messages, the one that shows marked\n"
    "  status                     print the service's state: the port, what shows, the queue\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "\n"
    "With --service, or with ORVANE_SERVICE set, send, play, text and scroll post what they\n"
    "make to the display service orvaned instead of writing it or opening a port, and print\n"
    "the message's id; clock, ticker, withdraw, list and status always talk to the service. "
    "SOCKET\n"
    "(or ORVANE_SERVICE's value) is the service's socket; when absent or empty, the default\n"
    "$XDG_RUNTIME_DIR/orvane/orvaned.sock. A post takes:\n"
    "  --id ID                    the message's id; a post of an id that is queued replaces it\n"
    "  --priority PRIORITY        background, info (when absent), foreground or alert\n"
    "  --repeat N                 show it N times, then drop it\n"
    "  --for SECONDS              show it for that long (neither: until withdrawn; play posts\n"
    "                             once, N times with --count, until withdrawn with --loop)\n"
    "\n"
    "The files load in order, as repeated LOADs would, into one cleared frame: a later one-line\n"
    "file changes only the columns it reaches, a sequence file (a line a frame) replaces the\n"
    "frames. A line that is not a frame ends the reading; show and codes print the frames\n"
    "before it, send and play send nothing, export-gif, export-code and stream write\n"
    "nothing, and all seven exit with status 1. A FILE, IMAGE or FONT of '-' is standard\n"
    "input. A FONT that cannot be read, or is larger than a cell, writes nothing and exits\n"
    "with status 1.\n"
    "ORVANE_COMn=DEVICE maps the list name COMn to DEVICE.\n"
    "Exit status: 0 on success, 1 when a file, a port or the service fails or standard output\n"
    "cannot be written, 2 for a command-line error; a reader of standard output that goes away\n"
    "ends the program quietly by SIGPIPE, as it ends cat.\n";

// The port that send holds. Every way out of the program gives it back: exit() through
// ReleasePort, registered at start, and a stop signal through StopIfSignalled.
SerialPort g_port;

// Runs on every way out: by atexit after any exit(), directly after a successful send or play, and
// before ending by a signal, so it may run more than once for one port.
void ReleasePort() { Disconnect(g_port); }

// Looks for a stop signal only when called, so it follows each step that can block on the port
// (connecting, an upload), and gives the port back before the process ends by that signal.
void StopIfSignalled() {
    if (StopSignal() != 0) {
        ReleasePort();
        EndByStopSignal();
    }
}

// A message is one line, whatever the paths and names in it hold.
void Report(const std::string &message) {
    // Only the message is escaped; the program name before it is fixed text.
    std::fprintf(stderr, "%s: %s\n", kName, EscapeText(message, Printable::Utf8).c_str());
}

// Adds the help hint and exits with 2, the command-line error status, e.g. "orvane-cli: play takes
// one FILE; try 'orvane-cli --help'".
[[noreturn]] void UsageError(const std::string &message) {
    Report(message + "; try '" + kName + " --help'");
    std::exit(2);
}

// Exits with 1; exit() runs the atexit handlers, so a held port is released here too.
[[noreturn]] void Failure(const std::string &message) {
    Report(message);
    std::exit(1);
}

// The operands after the command, with "--" ending the options; any other word that starts with
// '-' is an option this command does not take.
std::vector<std::string> Operands(const std::vector<std::string> &args, std::string_view command) {
    // Only the first '--' is consumed, and a later one is an operand. A lone '-' is an operand
    // too, since an option needs more than one character, so '-' can name standard input: "show --
    // -x -" gives the operands -x and -.
    std::vector<std::string> operands;
    bool options = true;
    for (const std::string &arg : args) {
        if (options && arg == "--")
            options = false;
        else if (options && arg.size() > 1 && arg[0] == '-')
            UsageError("unknown option '" + arg + "' for " + std::string(command));
        else
            operands.push_back(arg);
    }
    return operands;
}

// Why a file that the reader refused cannot be opened, from the errno the reader kept.
std::string OpenReason(int error) {
    // EISDIR gets plain words; any other errno gets the C library's text.
    return error == EISDIR ? "it is a folder" : std::strerror(error);
}

// The FILE that names standard input, as for cat.
constexpr std::string_view kStandardInput = "-";

std::string FileName(const std::string &file) {
    return file == kStandardInput ? "standard input" : file;
}

// Loads file, or standard input for "-", read to its end as a pipe gives it (not within LOAD's
// wait for a FIFO) and decoded as LoadSequence decodes a file.
SequenceLoad LoadFile(const std::string &file, Sequence &sequence) {
    // A named file goes to LoadSequence untouched; only '-' is read here.
    if (file != kStandardInput)
        return LoadSequence(file, sequence);
    std::string text;
    // ReadUpTo stops at kSequenceTextLimit. On failure errno is read at once and returned as
    // OpenFailed, so LoadFiles reports it through OpenReason as for a file.
    if (!ReadUpTo(STDIN_FILENO, kSequenceTextLimit, text))
        return {{FileResult::OpenFailed, errno}, 0, {}};
    return DecodeSequence(text, sequence);
}

// Loads the files in order into one sequence, as repeated LOADs would. A line that was not read
// ends the loading, with its one-line report in unread.
Sequence LoadFiles(const std::vector<std::string> &files, std::string_view command,
                   std::string &unread) {
    // Every command that loads files needs one; an empty list is a usage error, not an empty
    // frame.
    if (files.empty())
        UsageError(std::string(command) + " needs at least one FILE");
    Sequence sequence;
    for (const std::string &file : files) {
        const SequenceLoad load = LoadFile(file, sequence);
        // A file that cannot be opened ends the program at once, and the files after it are never
        // loaded.
        if (load.result != FileResult::Ok)
            Failure("can't open " + FileName(file) + ": " + OpenReason(load.result.error));
        // The break leaves the later files unloaded, so the sequence holds what was read up to the
        // first unread line, and only that line is reported.
        if (load.unreadLine != 0) {
            unread = FileName(file) + ": " + UnreadLineMessage(load);
            break;
        }
    }
    return sequence;
}

// For send, play and export-gif: a file not read whole sends or writes nothing.
Sequence LoadWholeFiles(const std::vector<std::string> &files, std::string_view command) {
    // Any unread line is fatal here, so callers get either every file whole or no return.
    std::string unread;
    Sequence sequence = LoadFiles(files, command, unread);
    if (!unread.empty())
        Failure(unread);
    return sequence;
}

// One frame at the default duration prints as a pattern always has; otherwise every frame goes
// under its number and duration.
void Show(const std::vector<std::string> &args) {
    std::string unread;
    const Sequence sequence = LoadFiles(Operands(args, "show"), "show", unread);
    // A one-line pattern file at the default duration prints as seven bare lines. Anything else
    // gets a header per frame, with a blank line before every header but the first.
    if (sequence.Count() == 1 && sequence.CurrentDuration() == kDefaultDurationMs) {
        std::fputs(RenderFrame(sequence.CurrentFrame()).c_str(), stdout);
    } else {
        for (std::size_t i = 0; i < sequence.Count(); ++i)
            std::printf("%sFrame %zu, %d ms:\n%s", i == 0 ? "" : "\n", i + 1,
                        sequence.At(i).durationMs, RenderFrame(sequence.At(i).frame).c_str());
    }
    // The frames before an unread line are already printed when it fails with status 1, as the
    // usage says.
    if (!unread.empty())
        Failure(unread);
}

// Takes -o FILE (or --output FILE) out of args into output; returns the other arguments.
std::vector<std::string> TakeOutput(const std::vector<std::string> &args, std::string &output) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Every argument is scanned, those after '--' too, and a later -o replaces an earlier one.
        // An empty FILE is refused, because an empty output means standard output to the callers.
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 == args.size() || args[i + 1].empty())
                UsageError(args[i] + " needs a FILE");
            output = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

// The one operand of a command that draws from it.
std::string OneOperand(const std::vector<std::string> &args, std::string_view command,
                       std::string_view name) {
    const std::vector<std::string> operands = Operands(args, command);
    // The quoting hint is added only when there were several operands, the usual sign of unquoted
    // text with blanks.
    if (operands.size() != 1)
        UsageError(std::string(command) + " needs exactly one " + std::string(name) +
                   std::string(operands.empty() ? "" : " (quote text with blanks)"));
    return operands.front();
}

[[noreturn]] void SaveFailure(const std::string &output, FileResult result) {
    // OpenFailed means the file was never created or opened; any other result means writing it
    // failed.
    Failure(result == FileResult::OpenFailed ? "can't open " + output + " for writing"
                                             : "can't write " + output);
}

// Writes the sequence file output, or its text to standard output when there is none.
void WriteSequence(const std::string &output, const Sequence &sequence) {
    // The text gets a trailing line feed when FormatSequence leaves it without one, so standard
    // output always ends in a line feed.
    if (output.empty()) {
        std::string text = FormatSequence(sequence);
        if (text.back() != '\n')
            text += '\n';
        std::fputs(text.c_str(), stdout);
        return;
    }
    if (const FileOutcome saved = SaveSequence(output, sequence); saved != FileResult::Ok)
        SaveFailure(output, saved);
}

void Codes(const std::vector<std::string> &args) {
    std::string unread;
    // An empty output name sends the text to standard output.
    WriteSequence({}, LoadFiles(Operands(args, "codes"), "codes", unread));
    if (!unread.empty())
        Failure(unread);
}

// The value after an option, as a number from min to max.
template <typename Number>
Number OptionValue(const std::vector<std::string> &args, std::size_t &i, Number min, Number max,
                   const std::string &meaning) {
    // Advances i past the value even when it is missing, so the caller's loop never reads the
    // value as an argument.
    const std::string option = args[i];
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    Number number{};
    // from_chars must consume the whole value, so "--count 3x" fails. A floating Number also
    // parses "nan", which the negated range test below rejects, since every comparison with NaN is
    // false.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
        !(number >= min && number <= max))
        UsageError(option + " needs " + meaning);
    return number;
}

// The characters of text as the font draws them, one code point each, with the line that names
// those it lacks (each shows as '?', as in the window). Text of more than limit characters is
// refused with a usage error that says what fits.
std::u32string FontTextOf(const std::string &text, std::size_t limit, const std::string &operand,
                          const std::string &fits, const Font &font) {
    // The count is of characters as TextCharacters splits them, not bytes, so a two-byte letter
    // counts once toward limit.
    const std::vector<std::string> characters = TextCharacters(text);
    if (characters.size() > limit)
        UsageError(operand + " has " + std::to_string(characters.size()) + " characters; " + fits);
    // Missing characters are only reported; the text is still drawn, with '?' in their place.
    if (const std::vector<std::string> missing = MissingCharacters(characters, font);
        !missing.empty()) {
        std::string list;
        for (const std::string &character : missing)
            list += (list.empty() ? "" : " ") + character;
        Report("the font has no dots for " + list + "; each shows as '?'");
    }
    return FontText(characters, font);
}

// Takes --font FONT out of args into path; returns the other arguments.
std::vector<std::string> TakeFont(const std::vector<std::string> &args, std::string &path) {
    // Any number of --font options may appear, and the last one wins.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--font") {
            if (i + 1 == args.size() || args[i + 1].empty())
                UsageError("--font needs a FONT file");
            path = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

// The font of --font, read before anything is drawn or written; the built-in one without it.
Font FontOf(const std::string &path) {
    // An empty path, --font absent, gives the built-in font even in a build without font files.
    if (path.empty())
        return Font::BuiltIn();
#ifdef ORVANE_MEDIA
    FontFileRead read;
    if (path == kStandardInput) {
        std::string bytes;
        // One byte past kMaxFontFileBytes is read, so an input over the limit reaches
        // ReadFontBytes longer than the limit instead of cut to exactly it.
        if (!ReadUpTo(STDIN_FILENO, kMaxFontFileBytes + 1, bytes))
            Failure(std::string("can't read standard input: ") + std::strerror(errno));
        read = ReadFontBytes(bytes, "standard input");
    } else {
        read = ReadFontFile(path);
    }
    if (!read.font)
        Failure(read.error);
    return *std::move(read.font);
#else
    // Only a given --font reaches this; it is a usage error, not a failure.
    UsageError("this orvane-cli was built without font files; --font is not there");
#endif
}

// The cell of --start as the user counts them, 1 to 8, and the alignment of --align.
TextPlacement PlacementOption(const std::vector<std::string> &args, std::size_t &i,
                              TextPlacement placement) {
    // The user's 1 to kCells becomes a 0-based cell: --start 3 gives startCell 2.
    if (args[i] == "--start") {
        placement.startCell =
            OptionValue(args, i, 1, kCells, "a CELL from 1 to " + std::to_string(kCells)) - 1;
        return placement;
    }
    // A missing value is read as "", which matches no alignment and so is a usage error.
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    if (value == "left")
        placement.alignment = TextAlignment::Left;
    else if (value == "centre" || value == "center")
        placement.alignment = TextAlignment::Centre;
    else if (value == "right")
        placement.alignment = TextAlignment::Right;
    else
        UsageError("--align needs left, centre or right");
    return placement;
}

// The service's socket when the commands post to it ("" for its default), or nothing when they
// write files and open ports.
std::optional<std::string> g_service;

// A post's options as given on the command line.
struct PostOptions {
    // Collects id, priority and life. Post copies id and priority always, but life only when the
    // life flag is set.
    PostRequest post;
    // --repeat or --for was given.
    bool life = false;
    // Any of them was given.
    bool given = false;
};

// Takes --id, --priority, --repeat and --for out of args; returns the other arguments. They
// post, so they need the service.
std::vector<std::string> TakePostOptions(const std::vector<std::string> &args, PostOptions &options,
                                         std::string_view command) {
    // --repeat reads its value through OptionValue; the others take the next argument as it
    // stands, even one that starts with '-'.
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool valued = arg == "--id" || arg == "--priority" || arg == "--for";
        if (!valued && arg != "--repeat") {
            rest.push_back(arg);
            continue;
        }
        options.given = true;
        if (arg == "--repeat") {
            // Both --repeat and --for set the single life, so either order of the two is refused.
            if (options.life)
                UsageError("--repeat and --for are two lives; give one");
            options.post.life = MessageSchedule::Life::Times(OptionValue(
                args, i, std::uint64_t{1}, UINT64_MAX, "a whole number N of at least 1"));
            options.life = true;
            continue;
        }
        if (i + 1 == args.size())
            UsageError(arg + " needs a value");
        const std::string value = args[++i];
        if (arg == "--id") {
            if (!ValidMessageId(value))
                UsageError("--id needs 1 to " + std::to_string(kMaxIdLength) +
                           " letters, digits or . _ : -");
            options.post.id = value;
        } else if (arg == "--priority") {
            const std::optional<MessageSchedule::Priority> priority = ParsePriority(value);
            if (!priority)
                UsageError("--priority needs background, info, foreground or alert");
            options.post.priority = *priority;
        } else {
            if (options.life)
                UsageError("--repeat and --for are two lives; give one");
            const std::optional<std::chrono::milliseconds> time = ParseServiceSeconds(value);
            if (!time)
                UsageError("--for needs SECONDS above 0 and at most 10000000");
            options.post.life = MessageSchedule::Life::For(*time);
            options.life = true;
        }
    }
    // Checked after every option is read, so a bad value is reported before a missing service.
    // KeepOutput may clear g_service later, but it refuses post options with -o.
    if (options.given && !g_service)
        UsageError(std::string(command) +
                   ": --id, --priority, --repeat and --for post to the service; give --service "
                   "or set ORVANE_SERVICE");
    return rest;
}

std::string ServiceSocket() {
    // Dereferences g_service, so it is called only after Ask, Ticker or TakeService has set it.
    if (!g_service->empty())
        return *g_service;
    const std::string path = UsersServiceSocket();
    if (path.empty())
        UsageError("XDG_RUNTIME_DIR is not set, so the service has no default socket; give "
                   "--service SOCKET");
    return path;
}

// Sends the request (and the lines that follow it, for a post of frames) to the service and
// prints what its reply gives; a refusal fails with the service's reason.
void Ask(const ServiceRequest &request, const std::string &following = {}) {
    // clock, withdraw, list and status reach here without --service; they set the default socket
    // so the service is always used.
    if (!g_service)
        g_service = "";
    // The request is formatted before the socket is looked up or opened, so a text with a line
    // break fails as a usage error without touching the service.
    const std::optional<std::string> line = FormatServiceRequest(request);
    if (!line)
        UsageError("the text holds a line break, and a post is one line");
    const std::string socket = ServiceSocket();
    // Stop signals are caught before connecting. A stop during Open or Exchange then ends the
    // program by the signal instead of reporting the interrupted exchange as a failure.
    CatchStopSignals();
    ServiceConnection connection;
    std::string reply;
    std::string error = connection.Open(socket);
    if (error.empty())
        error = connection.Exchange(*line + "\n" + following, reply);
    // Checked before error, because an exchange cut short by a stop also returns an error.
    if (StopSignal() != 0)
        EndByStopSignal();
    if (!error.empty())
        Failure("can't reach the service at " + socket + ": " + error);
    // A reply that does not parse is quoted whole in the failure.
    const std::optional<ServiceReply> parsed = ParseServiceReply(reply);
    if (!parsed)
        Failure("the service at " + socket + " gave no reply but '" + reply + "'");
    if (!parsed->ok)
        Failure("the service refused: " + parsed->error.reason +
                (parsed->error.detail.empty() ? "" : " (" + parsed->error.detail + ")"));
    // A reply with empty text prints nothing; otherwise its text gets one line feed.
    if (!parsed->text.empty())
        std::printf("%s\n", parsed->text.c_str());
}

void Post(PostRequest post, const PostOptions &options, const std::string &following = {}) {
    // A life given on the command line replaces the caller's. Play's Times(count) holds only when
    // neither --repeat nor --for was given.
    post.id = options.post.id;
    post.priority = options.post.priority;
    if (options.life)
        post.life = options.post.life;
    Ask({RequestKind::Post, post, {}}, following);
}

// A post of frames: the sequence's lines as its file holds them, the loop line left out since
// the service repeats every message anyway.
void PostFrames(Sequence sequence, const PostOptions &options,
                MessageSchedule::Life life = MessageSchedule::Life::UntilWithdrawn()) {
    // The sequence is a copy taken by value, so clearing its loop flag leaves the caller's
    // unchanged.
    sequence.SetLoop(false);
    std::string lines = FormatSequence(sequence);
    if (lines.back() != '\n')
        lines += '\n';
    PostRequest post;
    post.kind = ContentKind::Frames;
    // frameCount tells the service how many frame lines follow the request line.
    post.frameCount = sequence.Count();
    post.life = life;
    Post(post, options, lines);
}

// -o asks for a file, which the command then writes instead of posting.
void KeepOutput(const std::string &output, const PostOptions &post) {
    // -o turns the service off for this command only. It runs after TakePostOptions has checked
    // the post options, so they and -o can be refused together.
    if (output.empty())
        return;
    if (post.given)
        UsageError("-o writes a file, and --id, --priority, --repeat and --for post; give one");
    g_service.reset();
}

// Before the font's report, so that a text that cannot be posted fails alone.
void RefuseLineBreak(const std::string &text) {
    // Without the service, the text is not refused here and goes on to the font.
    if (g_service && text.find_first_of("\r\n") != std::string::npos)
        UsageError("the text holds a line break, and a post is one line");
}

void Text(const std::vector<std::string> &args) {
    std::string output;
    PostOptions post;
    std::string fontPath;
    TextPlacement placement;
    std::vector<std::string> rest;
    const std::vector<std::string> others =
        TakeFont(TakePostOptions(TakeOutput(args, output), post, "text"), fontPath);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--start" || others[i] == "--align")
            placement = PlacementOption(others, i, placement);
        else
            rest.push_back(others[i]);
    }
    const std::string text = OneOperand(rest, "text", "STRING");
    KeepOutput(output, post);
    RefuseLineBreak(text);
    // The characters that fit from the start cell to the last: with 8 cells, --start 3 gives
    // startCell 2 and room 6.
    const std::size_t room = static_cast<std::size_t>(kCells - placement.startCell);
    const Font font = FontOf(fontPath);
    DotMatrixFrame frame;
    // The frame is drawn even when it will be posted, so the missing-character report and the
    // length check come first either way.
    DrawText(frame,
             FontTextOf(text, room, "STRING",
                        placement.startCell == 0
                            ? "the display shows at most " + std::to_string(kTextLength)
                            : "from cell " + std::to_string(placement.startCell + 1) +
                                  " the display shows at most " + std::to_string(room),
                        font),
             font, placement);
    if (g_service) {
        // The service draws text with its own font from cell 0; anything else goes as its dots.
        if (!fontPath.empty() || placement != TextPlacement{}) {
            PostFrames(Sequence({{frame, kDefaultDurationMs}}), post);
            return;
        }
        PostRequest request;
        request.kind = ContentKind::Text;
        request.text = text;
        Post(request, post);
        return;
    }
    if (output.empty()) {
        std::printf("%s\n", FormatPattern(frame).c_str());
        return;
    }
    if (const FileOutcome saved = SavePattern(output, frame); saved != FileResult::Ok)
        SaveFailure(output, saved);
}

void Scroll(const std::vector<std::string> &args) {
    std::string output;
    ScrollOptions options;
    bool pages = false;
    std::optional<int> holdMs;
    std::string fontPath;
    std::vector<std::string> rest;
    PostOptions post;
    const std::vector<std::string> others =
        TakeFont(TakePostOptions(TakeOutput(args, output), post, "scroll"), fontPath);
    // Called before the loop, unlike in Text, so -o is settled before any other option is read.
    KeepOutput(output, post);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--right")
            options.direction = ScrollDirection::Right;
        else if (others[i] == "--proportional")
            options.proportional = true;
        else if (others[i] == "--speed")
            // The speeds whose frame durations a sequence can hold, so that none is clamped.
            options.columnsPerSecond =
                OptionValue(others, i, 1000.0 / kMaxDurationMs, 1000.0 / kMinDurationMs,
                            "a speed CPS from 0.0167 (a column a minute) to 100 columns a second");
        else if (others[i] == "--pages")
            pages = true;
        else if (others[i] == "--hold")
            holdMs = OptionValue(others, i, kMinDurationMs, kMaxDurationMs,
                                 "a time MS from " + std::to_string(kMinDurationMs) + " to " +
                                     std::to_string(kMaxDurationMs) + " milliseconds");
        else
            rest.push_back(others[i]);
    }
    // --hold is checked against --pages only after all options are read, so their order does not
    // matter.
    if (holdMs && !pages)
        UsageError("--hold holds a page; it needs --pages");
    if (options.proportional && pages)
        UsageError("--proportional sets the columns of a scroll; pages show a character a cell");
    const std::string text = OneOperand(rest, "scroll", "TEXT");

    // Paged text and scrolled text each have their own length bound; the error names whichever
    // applies.
    const std::size_t limit = pages ? kMaxPagedLength : kMaxScrollLength;
    RefuseLineBreak(text);
    const Font font = FontOf(fontPath);
    const std::u32string drawn = FontTextOf(
        text, limit, "TEXT", "at most " + std::to_string(limit) + " fit in a sequence", font);
    // A font file or proportional widths are drawn here, so the service gets the frames as dots.
    // The hold defaults to 1000 ms, as the usage says.
    if (g_service && (!fontPath.empty() || options.proportional)) {
        // The service draws with its own font, a cell a character; anything else goes as dots.
        PostFrames(pages ? *PagedText(drawn, holdMs.value_or(1000), font)
                         : *ScrollingText(drawn, options, font),
                   post);
        return;
    }
    if (g_service) {
        PostRequest request;
        request.kind = pages ? ContentKind::Pages : ContentKind::Scroll;
        request.scroll = options;
        // With no --hold, the request keeps its own default hold.
        request.holdMs = holdMs.value_or(request.holdMs);
        request.text = text;
        Post(request, post);
        return;
    }
    const std::optional<Sequence> sequence =
        pages ? PagedText(drawn, holdMs.value_or(1000), font) : ScrollingText(drawn, options, font);
    WriteSequence(output, *sequence);
}

void ExportFont(const std::vector<std::string> &args) {
    std::string output;
    std::string fontPath;
    const std::vector<std::string> rest = TakeFont(TakeOutput(args, output), fontPath);
    // The operand check also rejects any stray option, through Operands' unknown-option error.
    if (!Operands(rest, "export-font").empty())
        UsageError("export-font takes no operand; name the font with --font FONT");
    // The font is read before the output is opened, so a font that fails leaves no file behind.
    const std::string bdf = FormatBdf(FontOf(fontPath));
    if (output.empty()) {
        std::fputs(bdf.c_str(), stdout);
        return;
    }
    if (const FileOutcome written = WriteFileReplacing(output, bdf); written != FileResult::Ok)
        SaveFailure(output, written);
}

#ifdef ORVANE_MEDIA
// The image readers (libpng among them) report a damaged file on standard error themselves; the
// error sentence says it once, so their lines go to /dev/null while the file is read.
FittedImage ReadQuietly(const std::string &path) {
    // Standard error is flushed before it is redirected, so text already buffered goes to the real
    // standard error and not to /dev/null.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If dup, the open or dup2 fails, the image is read with standard error left as it was, and it
    // is not restored afterwards.
    const bool quiet = saved >= 0 && null >= 0 && ::dup2(null, STDERR_FILENO) >= 0;
    FittedImage fitted = ReadFittedImage(QString::fromStdString(path));
    if (quiet)
        ::dup2(saved, STDERR_FILENO);
    // saved and null are closed separately, after the restore, and only when they were opened.
    for (const int fd : {saved, null})
        if (fd >= 0)
            ::close(fd);
    return fitted;
}

// More than any image Import takes (32 million pixels of 4 bytes, twice over), so an endless
// standard input cannot fill the disk.
constexpr std::size_t kMaxImageInput = std::size_t(256) << 20;

// Qt's image readers want a file, which some formats read out of order, so an image on standard
// input is first copied into an unnamed temporary file, read through its /proc path.
std::string HoldStandardInput(Descriptor &held) {
    // O_TMPFILE makes a file with no name in the temporary folder, gone once its descriptor
    // closes. held belongs to the caller, so the /proc path stays valid while the image is read.
    held = Descriptor(::open(std::filesystem::temp_directory_path().c_str(),
                             O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    std::size_t total = 0;
    // When the open fails, held is not valid, the loop never runs, and the failure below reports
    // the open's errno.
    for (std::string chunk; held.Valid(); chunk.clear()) {
        if (!ReadUpTo(STDIN_FILENO, std::size_t(1) << 20, chunk))
            Failure(std::string("can't open standard input: ") + std::strerror(errno));
        // An empty chunk is the end of standard input, and the whole input has been copied by
        // then.
        if (chunk.empty())
            return "/proc/self/fd/" + std::to_string(held.Get());
        // The running total is checked before the chunk is written, so the copy never grows past
        // kMaxImageInput.
        if ((total += chunk.size()) > kMaxImageInput)
            Failure("can't import standard input: it holds more than " +
                    std::to_string(kMaxImageInput >> 20) + " MiB, more than any image takes");
        // A failed write breaks out to the failure line, with the errno WriteAll left.
        if (!WriteAll(held.Get(), chunk))
            break;
    }
    Failure(std::string("can't hold standard input in a temporary file: ") + std::strerror(errno));
}

void Import(const std::vector<std::string> &args) {
    std::string output;
    ThresholdOptions options;
    std::vector<std::string> rest;
    const std::vector<std::string> others = TakeOutput(args, output);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--threshold")
            options.thresholdPercent =
                OptionValue(others, i, 0, 100, "a brightness PERCENT from 0 to 100");
        else if (others[i] == "--invert")
            options.invert = true;
        else
            rest.push_back(others[i]);
    }
    const std::string operand = OneOperand(rest, "import", "IMAGE");
    // Declared here so that the temporary file of standard input outlives ReadQuietly and the
    // decoding.
    Descriptor held(-1);
    const FittedImage fitted =
        ReadQuietly(operand == kStandardInput ? HoldStandardInput(held) : operand);
    const std::string image = FileName(operand);
    if (!fitted.error.isEmpty())
        Failure("can't import " + image + ": " + fitted.error.toStdString());
    // Frames left out and damage are only reported; the frames that were read are still written,
    // and the exit status stays 0.
    if (fitted.framesLeftOut > 0)
        Report(image + ": the last " + std::to_string(fitted.framesLeftOut) +
               " frames were left out; a sequence holds at most " + std::to_string(kMaxFrames));
    if (fitted.damaged)
        Report(image + ": the file is damaged after frame " +
               std::to_string(fitted.pictures.size()) +
               "; the frames after it cannot be decoded and were left out");
    WriteSequence(output, ImportedSequence(fitted, options));
}

void ExportGif(const std::vector<std::string> &args) {
    std::string output;
    int scale = kDefaultPictureScale;
    bool grid = true;
    bool loop = false;
    std::vector<std::string> rest;
    const std::vector<std::string> others = TakeOutput(args, output);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--scale")
            scale = OptionValue(others, i, kMinPictureScale, kMaxPictureScale,
                                "a whole number N of pixels a dot from " +
                                    std::to_string(kMinPictureScale) + " to " +
                                    std::to_string(kMaxPictureScale));
        else if (others[i] == "--no-grid")
            grid = false;
        else if (others[i] == "--loop")
            loop = true;
        else
            rest.push_back(others[i]);
    }
    // -o is required before any file is loaded, so a missing OUT fails without reading FILE.
    const std::string file = OneOperand(rest, "export-gif", "FILE");
    // A GIF is no text for a terminal.
    if (output.empty())
        UsageError("export-gif needs -o OUT for the GIF");
    Sequence sequence = LoadWholeFiles({file}, "export-gif");
    // The loop flag is stored in the sequence, so SequenceGif can read it from there.
    sequence.SetLoop(loop);
    QString error;
    // The lambda renders each frame with the grid and scale chosen above. error is filled only
    // when no GIF comes back.
    const QByteArray gif = SequenceGif(
        sequence, [&](const DotMatrixFrame &frame) { return FieldPicture(frame, grid, scale); },
        &error);
    if (gif.isEmpty())
        Failure("can't make a GIF of " + FileName(file) + ": " + error.toStdString());
    if (const FileOutcome written =
            WriteFileReplacing(output, std::string_view(gif.constData(), gif.size()));
        written != FileResult::Ok)
        SaveFailure(output, written);
}
#endif

// The value of an option that names one of a few choices, through named (one of the Named
// functions of core/code_layout.h).
template <typename Choice>
Choice ChoiceValue(const std::vector<std::string> &args, std::size_t &i,
                   std::optional<Choice> (*named)(std::string_view), const std::string &choices) {
    const std::string option = args[i];
    // A missing value gives nullopt without calling named, so both a missing and an unknown value
    // give the same usage error.
    const std::optional<Choice> choice = i + 1 < args.size() ? named(args[++i]) : std::nullopt;
    if (!choice)
        UsageError(option + " needs " + choices);
    return *choice;
}

void ExportCode(const std::vector<std::string> &args) {
    std::string output;
    CodeLayout layout;
    std::string name = kDefaultCArrayName;
    std::optional<CodeOrientation> orientation;
    std::vector<std::string> rest;
    const std::vector<std::string> others = TakeOutput(args, output);
    for (std::size_t i = 0; i < others.size(); ++i) {
        const std::string &arg = others[i];
        // orientation stays empty until first chosen, so repeating the same flag is allowed but
        // mixing the two is refused.
        if (arg == "--rows" || arg == "--columns") {
            const CodeOrientation chosen =
                arg == "--rows" ? CodeOrientation::Rows : CodeOrientation::Columns;
            if (orientation && *orientation != chosen)
                UsageError("--rows and --columns exclude each other");
            orientation = chosen;
        } else if (arg == "--from-bottom") {
            layout.fromBottom = true;
        } else if (arg == "--from-right") {
            layout.fromRight = true;
        } else if (arg == "--lsb-first") {
            layout.lsbFirst = true;
        } else if (arg == "--word") {
            // The range test passes any of 8 to 64, so IsWordSize narrows it: --word 24 is in
            // range but refused.
            layout.wordBits = OptionValue(others, i, 8, 64, "BITS of 8, 16, 32 or 64");
            if (!IsWordSize(layout.wordBits))
                UsageError("--word needs BITS of 8, 16, 32 or 64");
        } else if (arg == "--base") {
            layout.base = ChoiceValue(others, i, &BaseNamed, "hex, dec or bin");
        } else if (arg == "--language") {
            layout.language =
                ChoiceValue(others, i, &LanguageNamed, "c, arduino, python, json or binary");
        } else if (arg == "--name") {
            if (i + 1 == others.size())
                UsageError("--name needs a NAME");
            name = others[++i];
        } else {
            rest.push_back(arg);
        }
    }
    layout.orientation = orientation.value_or(CodeOrientation::Columns);
    // The name is checked after the loop, so --language and --name can come in either order;
    // Python adds its own keywords.
    if (!IsCodeName(name, layout.language))
        UsageError("--name needs a NAME of letters, digits and _, not starting with a digit, "
                   "and no keyword of C" +
                   std::string(layout.language == CodeLanguage::Python ? " or Python" : ""));
    const std::string file = OneOperand(rest, "export-code", "FILE");
    // Binary is refused only when standard output is a terminal; a pipe or a file takes it.
    if (layout.language == CodeLanguage::Binary && output.empty() && ::isatty(STDOUT_FILENO))
        UsageError("export-code writes binary to no terminal; give -o OUT");
    const std::string code =
        FormatCode(LoadWholeFiles({file}, "export-code"), layout, name).value();
    if (output.empty()) {
        // fwrite writes every byte, including any zero byte of binary output, which fputs would
        // stop at.
        std::fwrite(code.data(), 1, code.size(), stdout);
        return;
    }
    if (const FileOutcome written = WriteFileReplacing(output, code); written != FileResult::Ok)
        SaveFailure(output, written);
}

void Stream(const std::vector<std::string> &args) {
    const std::string file = OneOperand(args, "stream", "FILE");
    const Sequence sequence = LoadWholeFiles({file}, "stream");
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        std::string line;
        for (const std::uint8_t byte : UploadBytes(sequence.At(i).frame)) {
            char hex[4];
            // Each byte takes three characters ("A7 "), and hex[4] holds them with the terminating
            // zero.
            std::snprintf(hex, sizeof hex, "%02X ", unsigned(byte));
            line += hex;
        }
        // The last byte's trailing space becomes the line feed, so each line is the bytes
        // separated by single spaces.
        line.back() = '\n';
        std::fputs(line.c_str(), stdout);
    }
}

// Why an upload's byte did not go out.
std::string WriteReason(std::uint32_t error) {
    // kShortWrite marks a write that took fewer bytes without an errno; any other value is an
    // errno.
    return error == kShortWrite ? "the display stopped taking bytes"
                                : std::strerror(static_cast<int>(error));
}

std::string UntakenMessage(const UploadOutcome &sent, const std::string &device) {
    // The bytes that did go out are the total less the untaken: 8 untaken of 88 reads "only 80 of
    // the 88 bytes reached".
    return "only " + std::to_string(kUploadBytes - sent.untaken) + " of the " +
           std::to_string(kUploadBytes) + " bytes reached " + device + ": " +
           WriteReason(sent.firstError);
}

// Where send and play reach the display.
struct PortOptions {
    std::string name = kDefaultPort;
    bool force = false;
};

// Takes --port and --force out of args; returns the other arguments.
std::vector<std::string> TakePortOptions(const std::vector<std::string> &args,
                                         PortOptions &options) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A later --port replaces an earlier one. "--port=" is 7 characters, so substr(7) is the
        // name after it, which may be empty.
        if (args[i] == "--port") {
            if (i + 1 == args.size())
                UsageError("--port needs a NAME");
            options.name = args[++i];
        } else if (args[i].starts_with("--port=")) {
            options.name = args[i].substr(7);
        } else if (args[i] == "--force") {
            options.force = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    return rest;
}

// The window's message, then its details on the same line: every error is one line.

// Opens and probes the port into g_port; returns the device. Fails when it does not open, and
// when no display answers unless forced.
std::string Connect(const PortOptions &options) {
    // A list name goes through the window's mapping; a device path is used as it stands.
    const std::string device = options.name.find('/') == std::string::npos
                                   ? DeviceForPortName(options.name)
                                   : options.name;
    // Signals are caught before the port is opened and probed, so a stop during either is acted on
    // by StopIfSignalled right after.
    CatchStopSignals();
    const std::uint32_t error = ConnectDevice(g_port, device);
    StopIfSignalled();
    if (error != 0)
        Failure(OpenFailureLine(options.name, OpenFailureOf(device, error, ListSerialDevices())));
    // An unanswered probe fails unless --force; with --force it is only reported on standard
    // error, and the frames still go out.
    if (g_port.detectionStatus == kDeviceNotFound) {
        if (!options.force)
            Failure("no display answered on " + device + "; nothing sent");
        Report("no display answered on " + device + "; sending anyway");
    } else {
        std::printf("%s\n", PrintableStatus(g_port.detectionStatus).c_str());
        // Flushed at once, so the probe's result shows before a long play.
        std::fflush(stdout);
    }
    return device;
}

// With the service, the service holds the port.
void RefusePort(const std::vector<std::string> &args, const std::vector<std::string> &rest) {
    // The sizes differ only when TakePortOptions removed something, which means a port option was
    // given.
    if (g_service && rest.size() != args.size())
        UsageError("--port and --force are for the display's port; the service holds it");
}

void Send(const std::vector<std::string> &args) {
    PortOptions port;
    PostOptions post;
    // Post options are taken first, so RefusePort compares only what port options removed.
    const std::vector<std::string> portless = TakePostOptions(args, post, "send");
    const std::vector<std::string> rest = TakePortOptions(portless, port);
    RefusePort(portless, rest);
    const Sequence loaded = LoadWholeFiles(Operands(rest, "send"), "send");
    // The frame the loaded files leave current is the one sent, by port or by post.
    const DotMatrixFrame frame = loaded.CurrentFrame();
    if (g_service) {
        PostFrames(Sequence({TimedFrame{frame, loaded.CurrentDuration()}}), post);
        return;
    }
    const std::string device = Connect(port);
    const UploadOutcome sent = UploadFrame(g_port, frame);
    // The upload may block on the port, so a stop that came during it ends the program here before
    // any report.
    StopIfSignalled();
    if (sent.untaken != 0)
        Failure(UntakenMessage(sent, device));
    ReleasePort();
}

void Play(const std::vector<std::string> &args) {
    PortOptions port;
    bool loop = false;
    // Without --count the sequence plays once.
    std::uint32_t count = 1;
    bool counted = false;
    std::vector<std::string> rest;
    PostOptions post;
    const std::vector<std::string> portless = TakePostOptions(args, post, "play");
    const std::vector<std::string> others = TakePortOptions(portless, port);
    RefusePort(portless, others);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--loop") {
            loop = true;
        } else if (others[i] == "--count") {
            count = OptionValue(others, i, std::uint32_t{1}, UINT32_MAX,
                                "a whole number N of at least 1");
            counted = true;
        } else {
            rest.push_back(others[i]);
        }
    }
    if (loop && counted)
        UsageError("--loop plays until stopped; it takes no --count");
    const std::vector<std::string> files = Operands(rest, "play");
    if (files.size() > 1)
        UsageError("play takes one FILE");
    const Sequence sequence = LoadWholeFiles(files, "play");
    if (g_service) {
        // --loop and --count set the post's life just as --repeat and --for do, so the two kinds
        // cannot be mixed.
        if (post.life && (loop || counted))
            UsageError("--loop and --count are lives as --repeat and --for are; give one");
        // With neither --loop nor --count, Times(1) is passed, and Post replaces it with --repeat
        // or --for when either was given.
        PostFrames(sequence, post,
                   loop ? MessageSchedule::Life::UntilWithdrawn()
                        : MessageSchedule::Life::Times(count));
        return;
    }

    const std::string device = Connect(port);
    const PlayOutcome played = PlaySequence(
        g_port, sequence, loop ? 0 : count, [] { return std::chrono::steady_clock::now(); },
        SleepUnlessStopped);
    StopIfSignalled();
    if (played.last.untaken != 0)
        Failure("frame " + std::to_string((played.sent - 1) % sequence.Count() + 1) + ": " +
                UntakenMessage(played.last, device));
    ReleasePort();
}

void Clock(const std::vector<std::string> &args) {
    // The clock is the service's alone.
    if (!g_service)
        g_service = "";
    PostOptions post;
    const std::vector<std::string> operands =
        Operands(TakePostOptions(args, post, "clock"), "clock");
    if (operands.size() > 1)
        UsageError("clock takes one FORMAT (quote a format with blanks)");
    PostRequest request;
    request.kind = ContentKind::Clock;
    // An empty FORMAT operand gives the default format, as no operand does.
    request.text = operands.empty() || operands[0].empty() ? kDefaultClockFormat : operands[0];
    Post(request, post);
}

void Withdraw(const std::vector<std::string> &args) {
    const std::string id = OneOperand(args, "withdraw", "ID");
    // The id is checked here, so a malformed one is a usage error before any connection is made.
    if (!ValidMessageId(id))
        UsageError("an ID is 1 to " + std::to_string(kMaxIdLength) + " letters, digits or . _ : -");
    Ask({RequestKind::Withdraw, {}, id});
}

void Query(const std::vector<std::string> &args, RequestKind kind, std::string_view command) {
    // Operands also rejects any option word, so "list --x" is an unknown-option error.
    if (!Operands(args, command).empty())
        UsageError(std::string(command) + " takes no operand");
    Ask({kind, {}, {}});
}

// Reads standard input a line at a time, the line feed dropped; false at its end. A line longer
// than a request holds is cut there, and the rest of it dropped.
bool ReadInputLine(std::string &line) {
    // One byte at a time, so a line is posted as soon as its line feed arrives.
    line.clear();
    while (true) {
        char c;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        // An interrupted read checks for a stop; any other signal just retries.
        if (got < 0 && errno == EINTR) {
            if (StopSignal() != 0)
                EndByStopSignal();
            continue;
        }
        // A last line with no line feed still counts; an empty end returns false.
        if (got <= 0)
            return !line.empty();
        // An empty line in the middle returns true with line empty, and postLine skips it.
        if (c == '\n')
            return true;
        // Room for the request's own words.
        if (line.size() < kMaxServiceLine - 256)
            line += c;
    }
}

// Each line of standard input posted as scrolling text as it comes, on one connection: each its
// own message shown once, or with --latest each in the place of the one before.
void Ticker(const std::vector<std::string> &args) {
    if (!g_service)
        g_service = "";
    PostOptions post;
    PostRequest request;
    request.kind = ContentKind::Scroll;
    bool latest = false;
    std::string follow;
    const std::vector<std::string> others = TakePostOptions(args, post, "ticker");
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (others[i] == "--latest")
            latest = true;
        else if (others[i] == "--right")
            request.scroll.direction = ScrollDirection::Right;
        else if (others[i] == "--follow") {
            // An empty FILE is refused, because an empty follow means standard input.
            if (i + 1 == others.size() || others[i + 1].empty())
                UsageError("--follow needs a FILE");
            follow = others[++i];
        } else if (others[i] == "--speed")
            request.scroll.columnsPerSecond =
                OptionValue(others, i, 1000.0 / kMaxDurationMs, 1000.0 / kMinDurationMs,
                            "a speed CPS from 0.0167 (a column a minute) to 100 columns a second");
        else
            UsageError("ticker reads its text from standard input or --follow FILE; it takes no '" +
                       others[i] + "'");
    }
    // With --latest, every line reuses one id, "ticker" when --id is absent, so each replaces the
    // one before; without it, each line goes with an empty id.
    request.id = latest ? (post.post.id.empty() ? "ticker" : post.post.id) : post.post.id;
    if (!latest && !post.post.id.empty())
        UsageError("--id names one message; each line is one without --latest");
    request.priority = post.post.priority;
    // A given --repeat or --for wins; otherwise --latest lines stay until the next replaces them,
    // and the others show once.
    request.life = post.life ? post.post.life
                   : latest  ? MessageSchedule::Life::UntilWithdrawn()
                             : MessageSchedule::Life::Once();

    // One connection is opened before any line is read, and every line is exchanged over it.
    const std::string socket = ServiceSocket();
    CatchStopSignals();
    ServiceConnection connection;
    if (const std::string error = connection.Open(socket); !error.empty())
        Failure("can't reach the service at " + socket + ": " + error);
    bool refused = false;
    const auto postLine = [&](std::string line) {
        // A carriage return before the line feed is dropped, so text with CRLF endings posts the
        // same as plain line feeds.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            return;
        request.text = line;
        std::string reply;
        if (const std::string error = connection.Exchange(
                *FormatServiceRequest({RequestKind::Post, request, {}}) + "\n", reply);
            !error.empty()) {
            // An exchange cut short by a stop ends by the signal; any other error ends the whole
            // ticker.
            if (StopSignal() != 0)
                EndByStopSignal();
            Failure("can't reach the service at " + socket + ": " + error);
        }
        const std::optional<ServiceReply> parsed = ParseServiceReply(reply);
        if (parsed && parsed->ok)
            return;
        // A refused line is reported and reading goes on; the exit status becomes 1 at the end of
        // standard input.
        refused = true;
        Report("the service refused a line: " +
               (parsed ? parsed->error.reason + " (" + parsed->error.detail + ")" : reply));
    };
    if (!follow.empty()) {
        // A poll rather than inotify: a quarter of a second is quick enough for a display, and
        // a poll sees a file on any file system and through every kind of rotation alike.
        FollowedFile file(follow, kMaxServiceLine - 256);
        if (!file.Valid())
            Failure("can't follow " + follow + ": " + std::strerror(file.Error()));
        while (true) {
            for (std::string &line : file.NewLines())
                postLine(std::move(line));
            // The follow loop ends only by a stop signal or a failure; it never falls through to
            // standard input.
            if (!SleepUnlessStopped(std::chrono::steady_clock::now() +
                                    std::chrono::milliseconds(250)))
                EndByStopSignal();
        }
    }
    for (std::string line; ReadInputLine(line);)
        postLine(line);
    // The ticker exits with 1 only after the last line, so one refusal does not stop the lines
    // after it.
    if (refused)
        std::exit(1);
}

// The commands' names, so that --service can tell its SOCKET from the command after it.
bool IsCommand(std::string_view word) {
    for (const std::string_view command :
         {"show", "codes", "text", "scroll", "import", "export-gif", "send", "play", "clock",
          "ticker", "withdraw", "list", "status"})
        if (word == command)
            return true;
    return false;
}

// Takes --service [SOCKET] (or --service=SOCKET) off the front of args; without it,
// ORVANE_SERVICE set (even empty) chooses the service.
std::vector<std::string> TakeService(const std::vector<std::string> &args) {
    // The variable is read first, so a --service flag replaces its value; set but empty, it means
    // the default socket.
    if (const char *service = std::getenv("ORVANE_SERVICE"))
        g_service = service;
    if (args.empty())
        return args;
    if (args[0].starts_with("--service=")) {
        g_service = args[0].substr(10);
        return {args.begin() + 1, args.end()};
    }
    if (args[0] != "--service")
        return args;
    // "--service status" keeps the default socket and runs status, while "--service /run/x.sock
    // status" takes the path as the socket; a word starting with '-' is never a socket.
    if (args.size() > 1 && !IsCommand(args[1]) && !args[1].starts_with("-")) {
        g_service = args[1];
        return {args.begin() + 2, args.end()};
    }
    g_service = "";
    return {args.begin() + 1, args.end()};
}

int Run(const std::vector<std::string> &all) {
    const std::vector<std::string> args = TakeService(all);
    if (args.empty())
        UsageError("missing COMMAND");
    const std::string &command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Any word before '--', the command included, is checked, so "send --help" prints the usage
    // instead of sending.
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kName, ORVANE_VERSION);
            return 0;
        }
    }
    // import and export-gif exist only in a media build; elsewhere they reach the unknown-command
    // error.
    if (command == "show")
        Show(rest);
    else if (command == "codes")
        Codes(rest);
    else if (command == "text")
        Text(rest);
    else if (command == "scroll")
        Scroll(rest);
    else if (command == "export-font")
        ExportFont(rest);
#ifdef ORVANE_MEDIA
    else if (command == "import")
        Import(rest);
    else if (command == "export-gif")
        ExportGif(rest);
#endif
    else if (command == "export-code")
        ExportCode(rest);
    else if (command == "stream")
        Stream(rest);
    else if (command == "send")
        Send(rest);
    else if (command == "play")
        Play(rest);
    else if (command == "clock")
        Clock(rest);
    else if (command == "ticker")
        Ticker(rest);
    else if (command == "withdraw")
        Withdraw(rest);
    else if (command == "list")
        Query(rest, RequestKind::List, "list");
    else if (command == "status")
        Query(rest, RequestKind::Status, "status");
    else
        UsageError("unknown command '" + command + "'");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // ReleasePort is registered before Run, so every exit() from a command gives the port back.
    PrepareProcess();
    std::atexit(ReleasePort);
    const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // FlushStandardOutput returns an errno, 0 when all output was written. A reader that went away
    // ends the program by SIGPIPE; any other error is reported with status 1.
    if (const int error = FlushStandardOutput()) {
        ReleasePort();
        if (error == EPIPE)
            EndBySignal(SIGPIPE);
        Report(std::string("can't write to standard output: ") + std::strerror(error));
        return 1;
    }
    return status;
}
