// orvane-display: a stand-in for the display at the far end of a serial line. It answers the
// probe, decodes upload streams and draws each frame it receives in the terminal.
#include "core/file_write.h"
#include "core/frame_recording.h"
#include "core/pattern_file.h"
#include "core/printable_text.h"
#include "core/sequence_file.h"
#include "link/display_protocol.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "link/stream_decoder.h"
#include "orvane_version.h"
#include "tools/bounded_output.h"
#include "tools/frame_text.h"
#include "tools/frame_view.h"
#include "tools/standard_output.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr const char *kName = "orvane-display";

constexpr const char *kUsage =
    "Usage: orvane-display [OPTION]...\n"
    "A virtual Orvane display. Opens a pseudo-terminal, prints its device path on the first\n"
    "line, answers each probe (two SYN bytes) with an identification text, and draws every\n"
    "frame it receives. On a terminal each frame is drawn over the one before, under its number\n"
    "and the frames per second measured over the last 2 seconds; into a pipe or a file the\n"
    "frames follow one another.\n"
    "\n"
    "  --device PATH  use this serial port instead of a pseudo-terminal\n"
    "  --link PATH    also make a symbolic link to the device at PATH (removed at exit)\n"
    "  --id TEXT      the answer to the probe (default \"ORVANE VIRTUAL DISPLAY\"; at most 100\n"
    "                 bytes; empty makes a display that never answers)\n"
    "  --save FILE    write each frame received to FILE as a pattern file; a frame not\n"
    "                 written is reported, and the display exits with status 1 at its end\n"
    "  --save-all FILE\n"
    "                 at exit (a stop signal too), write every frame received to FILE as a\n"
    "                 sequence file, at most 10000; each frame lasts until the next one came,\n"
    "                 in whole milliseconds from 10 to 60000, and the last one 200 ms\n"
    "  --once         exit after the first frame\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Streams that break the form are reported on standard error with the offending byte and its\n"
    "offset; decoding picks up again at the next DLE STX.\n";

struct Options {
    std::string device;
    std::string link;
    std::string id = "ORVANE VIRTUAL DISPLAY";
    std::string save;
    std::string saveAll;
    bool once = false;
};

// How often the listening loop wakes with nothing on the line, to look for a claim left behind.
constexpr int kIdleWakeMs = 250;
// What each output may hold while nobody reads it, and how long the end waits for it to drain.
constexpr std::size_t kOutputLimit = 64 * 1024;
constexpr auto kFinalFlush = std::chrono::milliseconds(400);

// A message is one line, whatever the paths and names in it hold.
std::string Message(const std::string &message) {
    return std::string(kName) + ": " + EscapeText(message, Printable::Utf8) + "\n";
}

int UsageError(const std::string &message) {
    std::fputs(Message(message + "; try '" + kName + " --help'").c_str(), stderr);
    return 2;
}

int Failure(const std::string &message) {
    std::fputs(Message(message).c_str(), stderr);
    return 1;
}

// Standard output and error while the display listens: it must go on reading the line even
// when nobody reads what it prints.
class Outputs {
public:
    void Print(const std::string &text) {
        if (!m_out.Write(text) && !m_dropSaid) {
            m_dropSaid = true;
            Report("standard output is not being read; dropping what does not fit");
        }
    }
    void Report(const std::string &message) { m_err.Write(Message(message)); }
    void Flush(std::chrono::steady_clock::time_point deadline) {
        m_out.Flush(deadline);
        m_err.Flush(deadline);
    }

private:
    BoundedOutput m_out{1, kOutputLimit};
    BoundedOutput m_err{2, kOutputLimit};
    bool m_dropSaid = false;
};

// Parses argv into options; returns an exit status when the program should end at once.
std::optional<int> ParseOptions(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kName, ORVANE_VERSION);
            return 0;
        }
        if (arg == "--once") {
            options.once = true;
            continue;
        }
        std::string *value = arg == "--device"     ? &options.device
                             : arg == "--link"     ? &options.link
                             : arg == "--id"       ? &options.id
                             : arg == "--save"     ? &options.save
                             : arg == "--save-all" ? &options.saveAll
                                                   : nullptr;
        if (value == nullptr)
            return UsageError("unknown option '" + std::string(arg) + "'");
        if (i + 1 == argc)
            return UsageError(std::string(arg) + " needs a value");
        *value = argv[++i];
        if (value != &options.id && value->empty())
            return UsageError(std::string(arg) + " needs a value");
    }
    if (options.id.size() > kProbeReplySize)
        return UsageError("--id is " + std::to_string(options.id.size()) +
                          " bytes long; the probe reads at most " +
                          std::to_string(kProbeReplySize));
    return std::nullopt;
}

// The line the display listens on: the master end of a pseudo-terminal, or a serial port.
struct Line {
    int fd = -1;
    // The pseudo-terminal's slave, held open so that the master never sees a hang-up while no
    // port is open on it.
    int slave = -1;
    std::string device;
};

std::uint32_t OpenPseudoTerminal(Line &line) {
    line.fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (line.fd < 0 || ::fcntl(line.fd, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(line.fd, F_SETFL, ::fcntl(line.fd, F_GETFL) | O_NONBLOCK) != 0)
        return errno;
    char name[128];
    if (::grantpt(line.fd) != 0 || ::unlockpt(line.fd) != 0 ||
        ::ptsname_r(line.fd, name, sizeof name) != 0)
        return errno;
    line.device = name;
    line.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.slave < 0)
        return errno;
    // Raw from the start, so that bytes written by a program that does not set the line up
    // (cat, say) reach the decoder unaltered and the answer is not echoed back.
    termios settings{};
    if (::tcgetattr(line.slave, &settings) == 0) {
        MakeRawLine(settings, kDisplayBaud, false);
        ::tcsetattr(line.slave, TCSANOW, &settings);
    }
    SetPortTimeouts(line.fd, kDisplayTimeouts);
    return 0;
}

// A peer killed while it held the port leaves the terminal's exclusive flag set, and every later
// open then fails as busy. A peer that holds the port also holds its lock, so a flag that no lock
// backs was left behind, and the holder of the other end clears it.
void ClearAbandonedClaim(const Line &line) {
    int exclusive = 0;
    if (line.slave < 0 || ::ioctl(line.slave, TIOCGEXCL, &exclusive) != 0 || exclusive == 0)
        return;
    if (::flock(line.slave, LOCK_EX | LOCK_NB) != 0)
        return;
    ::ioctl(line.slave, TIOCNXCL);
    ::flock(line.slave, LOCK_UN);
}

// Removes the link only while it still names our device: another display may have taken it.
void RemoveLink(const std::string &path, const std::string &target) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length >= 0 && std::string_view(buffer, static_cast<std::size_t>(length)) == target)
        ::unlink(path.c_str());
}

// The one clean-up of every way out once the line is open: the link goes, and a serial port is
// given back.
void Release(const Options &options, const Line &line) {
    if (!options.link.empty())
        RemoveLink(options.link, line.device);
    if (!options.device.empty())
        ClosePort(line.fd);
}

DotGlyphs TerminalGlyphs() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0)
        return {"\u25CF", "\u00B7", " ", "   "};
    return {};
}

// Writes the answer without waiting: a peer that does not read it must not stop the display
// from reading the line. What does not fit is lost, as on a line nobody listens to.
void Answer(const Line &line, const std::string &id) {
    if (!id.empty()) {
        [[maybe_unused]] const ssize_t written = ::write(line.fd, id.data(), id.size());
    }
}

// What the display keeps while it listens.
struct Session {
    const Options &options;
    const Line &line;
    Outputs &outputs;
    FrameView view;
    FrameRecording recording;
    int frames = 0;
    // A frame --save did not write: the display listens on, but ends with status 1.
    bool saveFailed = false;
};

void Report(Session &session, const std::string &message) {
    session.outputs.Report(message);
    session.view.Interrupt();
}

// What the loop does with a decoder event, for a byte that came at arrival. Returns an exit
// status when the program should end.
std::optional<int> Handle(const DecoderEvent &event, const StreamDecoder &decoder,
                          FrameView::Clock::time_point arrival, Session &session) {
    const Options &options = session.options;
    if (event.kind == DecoderEvent::Kind::Error)
        Report(session, DescribeError(event));
    if (event.probe) {
        Answer(session.line, options.id);
        session.outputs.Print("Probe answered: " + PrintableStatus(options.id) + "\n");
        session.view.Interrupt();
    }
    if (event.kind != DecoderEvent::Kind::Frame)
        return std::nullopt;
    session.outputs.Print(session.view.Draw(decoder.Frame(), ++session.frames, arrival));
    if (!options.saveAll.empty() && !session.recording.Add(decoder.Frame(), arrival) &&
        session.recording.Count() + 1 == static_cast<std::size_t>(session.frames))
        Report(session, "--save-all keeps the first " + std::to_string(kMaxFrames) +
                            " frames; later ones are not saved");
    if (!options.save.empty())
        if (const FileOutcome saved = SavePattern(options.save, decoder.Frame());
            saved != FileResult::Ok) {
            Report(session, "can't write " + options.save + ": " + std::strerror(saved.error));
            session.saveFailed = true;
        }
    if (options.once)
        return session.saveFailed ? 1 : 0;
    return std::nullopt;
}

int Listen(Session &session) {
    const Line &line = session.line;
    StreamDecoder decoder;
    while (StopSignal() == 0) {
        ClearAbandonedClaim(line);
        pollfd watch[2] = {{line.fd, POLLIN, 0}, {StopDescriptor(), POLLIN, 0}};
        const int ready = ::poll(watch, 2, kIdleWakeMs);
        if (ready < 0 && errno != EINTR) {
            Report(session, std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        if (ready <= 0 || !(watch[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        std::uint8_t chunk[256];
        const ssize_t got = ::read(line.fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            Report(session, line.device + " went away" +
                                (got < 0 ? std::string(": ") + std::strerror(errno) : ""));
            return 1;
        }
        const auto arrival = FrameView::Clock::now();
        for (ssize_t i = 0; i < got; ++i)
            if (const auto status = Handle(decoder.Feed(chunk[i]), decoder, arrival, session))
                return *status;
    }
    return 0;
}

// Writes the frames --save-all kept, however listening ended; returns the exit status.
int SaveRecording(Session &session, int status) {
    const std::string &path = session.options.saveAll;
    if (path.empty() || session.recording.Count() == 0)
        return status;
    const FileOutcome saved = SaveSequence(path, session.recording.Recorded());
    if (saved == FileResult::Ok)
        return status;
    Report(session, "can't write " + path + ": " + std::strerror(saved.error));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    PrepareProcess();
    Options options;
    if (const auto status = ParseOptions(argc, argv, options))
        return *status;

    // Before the link exists, so that whoever sees the link can stop the display cleanly.
    CatchStopSignals();
    Line line;
    if (options.device.empty()) {
        if (const std::uint32_t error = OpenPseudoTerminal(line))
            return Failure(std::string("can't open a pseudo-terminal: ") +
                           std::strerror(static_cast<int>(error)));
    } else {
        line.device = options.device;
        if (const std::uint32_t error = OpenPort(line.fd, line.device, kDisplayBaud, false))
            return Failure("can't open " + line.device + ": " +
                           std::strerror(static_cast<int>(error)));
    }
    if (!options.link.empty())
        if (const int error = PlaceLink(options.link, line.device)) {
            Release(options, line);
            return Failure("can't make the link " + options.link + ": " + std::strerror(error));
        }

    // Whoever started the display needs this line to reach it: without it the display is of no
    // use.
    std::fputs((EscapeText(line.device, Printable::Utf8) + "\n").c_str(), stdout);
    if (const int error = FlushStandardOutput()) {
        Release(options, line);
        if (error == EPIPE)
            EndBySignal(SIGPIPE);
        return Failure(std::string("can't write to standard output: ") + std::strerror(error));
    }

    Outputs outputs;
    Session session{options, line, outputs, FrameView(TerminalGlyphs(), ::isatty(1) == 1), {}};
    const int listened = Listen(session);
    const int status = SaveRecording(session, session.saveFailed ? 1 : listened);
    Release(options, line);
    const auto deadline = std::chrono::steady_clock::now() + kFinalFlush;
    outputs.Flush(deadline);
    return status;
}
