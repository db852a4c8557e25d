// orvane-cli: the pattern files and the display from a shell.
#include "core/font.h"
#include "core/frame.h"
#include "core/pattern_file.h"
#include "core/printable_text.h"
#include "link/display_protocol.h"
#include "link/port_names.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "tools/frame_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr const char *kName = "orvane-cli";

constexpr const char *kDefaultPort = "COM4";

constexpr const char *kUsage =
    "Usage: orvane-cli COMMAND [ARGUMENT]...\n"
    "Pattern files and the Orvane display from the command line.\n"
    "\n"
    "  show FILE...               print the pattern as 7 lines, '#' lit and '.' dark\n"
    "  codes FILE...              print the pattern as SAVE writes it (40 column codes)\n"
    "  text STRING [-o FILE]      draw up to 8 characters with the built-in font; write the\n"
    "                             pattern file FILE, or its text to standard output\n"
    "  send [--port NAME] [--force] FILE...\n"
    "                             probe the display on port NAME (a list name such as COM5, or\n"
    "                             a device path; COM4 when absent) and send it the pattern;\n"
    "                             with --force, send even when no display answers the probe\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "\n"
    "The files load in order into one cleared frame, as repeated LOADs would: a later file\n"
    "changes only the columns it reaches. ORVANE_COMn=DEVICE maps the list name COMn to DEVICE.\n"
    "Exit status: 0 on success, 1 when a file or port fails, 2 for a command-line error.\n";

// The port that send holds. Every way out of the program gives it back: exit() through
// ReleasePort, registered at start, and a stop signal through StopIfSignalled.
SerialPort g_port;

void ReleasePort() {
    if (StateOf(g_port.handle) == PortState::Open)
        ClosePort(g_port.handle);
    g_port.handle = kInvalidHandle;
}

void StopIfSignalled() {
    if (StopSignal() != 0) {
        ReleasePort();
        EndByStopSignal();
    }
}

// A message is one line, whatever the paths and names in it hold.
void Report(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", kName, EscapeText(message, Printable::Utf8).c_str());
}

[[noreturn]] void UsageError(const std::string &message) {
    Report(message + "; try '" + kName + " --help'");
    std::exit(2);
}

[[noreturn]] void Failure(const std::string &message) {
    Report(message);
    std::exit(1);
}

// The operands after the command, with "--" ending the options; any other word that starts with
// '-' is an option this command does not take.
std::vector<std::string> Operands(const std::vector<std::string> &args, std::string_view command) {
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

// Why a file that LoadPattern refused cannot be opened.
std::string OpenReason(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "it is a folder";
    return "it cannot be read";
}

DotMatrixFrame LoadFiles(const std::vector<std::string> &files, std::string_view command) {
    if (files.empty())
        UsageError(std::string(command) + " needs at least one FILE");
    DotMatrixFrame frame;
    for (const std::string &file : files)
        if (LoadPattern(file, frame) != PatternFileResult::Ok)
            Failure("can't open " + file + ": " + OpenReason(file));
    return frame;
}

void Show(const std::vector<std::string> &args) {
    std::fputs(RenderFrame(LoadFiles(Operands(args, "show"), "show")).c_str(), stdout);
}

void Codes(const std::vector<std::string> &args) {
    std::printf("%s\n", FormatPattern(LoadFiles(Operands(args, "codes"), "codes")).c_str());
}

void Text(const std::vector<std::string> &args) {
    std::string output;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 == args.size() || args[i + 1].empty())
                UsageError(args[i] + " needs a FILE");
            output = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    const std::vector<std::string> operands = Operands(rest, "text");
    if (operands.size() != 1)
        UsageError("text needs exactly one STRING" +
                   std::string(operands.empty() ? "" : " (quote text with blanks)"));
    const std::string &text = operands.front();
    if (text.size() > kTextLength)
        UsageError("STRING has " + std::to_string(text.size()) +
                   " characters; the display shows at most " + std::to_string(kTextLength));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < kFirstGlyph || byte > kLastGlyph) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            UsageError("character " + std::to_string(i + 1) + " (byte " + code +
                       ") is not printable ASCII, which is all the font draws");
        }
    }

    DotMatrixFrame frame;
    DrawText(frame, text);
    if (output.empty()) {
        std::printf("%s\n", FormatPattern(frame).c_str());
        return;
    }
    switch (SavePattern(output, frame)) {
    case PatternFileResult::Ok:
        return;
    case PatternFileResult::OpenFailed:
        Failure("can't open " + output + " for writing");
    case PatternFileResult::WriteFailed:
        Failure("can't write " + output);
    }
}

// Why an upload's byte did not go out.
std::string WriteReason(std::uint32_t error) {
    return error == kShortWrite ? "the display stopped taking bytes"
                                : std::strerror(static_cast<int>(error));
}

void Send(const std::vector<std::string> &args) {
    std::string name = kDefaultPort;
    bool force = false;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port") {
            if (i + 1 == args.size())
                UsageError("--port needs a NAME");
            name = args[++i];
        } else if (args[i].starts_with("--port=")) {
            name = args[i].substr(7);
        } else if (args[i] == "--force") {
            force = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    const DotMatrixFrame frame = LoadFiles(Operands(rest, "send"), "send");

    // A list name goes through the window's mapping; a device path is used as it stands.
    const std::string device = name.find('/') == std::string::npos ? DeviceForPortName(name) : name;
    CatchStopSignals();
    const std::uint32_t error = ConnectDevice(g_port, device);
    StopIfSignalled();
    if (error != 0) {
        // The window's message, then its details on the same line: every error is one line.
        std::string text = OpenFailureMessage(name) + "-";
        std::istringstream details(FormatOpenFailure(device, error, ListSerialDevices()));
        for (std::string line; std::getline(details, line);) {
            text += text.back() == ':' || text.back() == '-' ? " " : "; ";
            text += line.substr(std::min(line.find_first_not_of(' '), line.size()));
        }
        Failure(text);
    }
    if (g_port.detectionStatus == kDeviceNotFound) {
        if (!force)
            Failure("no display answered on " + device + "; nothing sent");
        Report("no display answered on " + device + "; sending anyway");
    } else {
        std::printf("%s\n", PrintableStatus(g_port.detectionStatus).c_str());
        std::fflush(stdout);
    }
    const UploadOutcome sent = UploadFrame(g_port, frame);
    StopIfSignalled();
    if (sent.untaken != 0)
        Failure("only " + std::to_string(kUploadBytes - sent.untaken) + " of the " +
                std::to_string(kUploadBytes) + " bytes reached " + device + ": " +
                WriteReason(sent.firstError));
    ReleasePort();
}

int Run(const std::vector<std::string> &args) {
    if (args.empty())
        UsageError("missing COMMAND");
    const std::string &command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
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
    if (command == "show")
        Show(rest);
    else if (command == "codes")
        Codes(rest);
    else if (command == "text")
        Text(rest);
    else if (command == "send")
        Send(rest);
    else
        UsageError("unknown command '" + command + "'");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    PrepareProcess();
    std::atexit(ReleasePort);
    const int status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // A full disk must not pass for success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report(std::string("can't write to standard output: ") + std::strerror(errno));
        return 1;
    }
    return status;
}
