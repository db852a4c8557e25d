// orvaned: the display service. Owns one display's port and shows what other programs post on
// its local socket.
#include "core/printable_text.h"
#include "core/service_protocol.h"
#include "link/display_protocol.h"
#include "link/open_failure.h"
#include "link/port_names.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "orvane_version.h"
#include "service/display_service.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr const char *kName = "orvaned";

constexpr const char *kUsage =
    "Usage: orvaned --port NAME [OPTION]...\n"
    "The Orvane display service: holds the display's port and shows the messages other\n"
    "programs post on its socket (see orvaned(8) for the protocol), by priority and in turns.\n"
    "\n"
    "  --port NAME      the display: a list name such as COM5, a device path,\n"
    "                   socket://HOST:PORT or rfc2217://HOST:PORT\n"
    "  --socket PATH    listen on PATH (default $XDG_RUNTIME_DIR/orvane/orvaned.sock)\n"
    "  --capacity N     hold at most N messages, 1 to 10000 (64 when absent)\n"
    "  --clients N      serve at most N clients at once, 1 to 1000 (16 when absent)\n"
    "  --state FILE     keep the queue in FILE across restarts (default\n"
    "                   $XDG_STATE_HOME/orvane/orvaned.state, or under ~/.local/state)\n"
    "  --no-state       keep no queue across restarts\n"
    "  --lcdproc [[ADDRESS:]PORT]\n"
    "                   serve LCDproc's clients too, on TCP (127.0.0.1:13666 when\n"
    "                   absent, 127.0.0.1 when only PORT is given)\n"
    "  --lcdproc-any-address\n"
    "                   allow --lcdproc an address other than loopback's: LCDproc's\n"
    "                   protocol has no authentication\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Each event is logged as one line on standard error. SIGTERM, SIGINT and SIGHUP end the\n"
    "service: the clients are closed, the socket removed and the port given back.\n"
    "Exit status: 1 when the port, the socket or the LCDproc port cannot be opened, 2 for a\n"
    "command-line error.\n";

void Log(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", kName, EscapeText(message, Printable::Utf8).c_str());
}

[[noreturn]] void UsageError(const std::string &message) {
    Log(message + "; try '" + kName + " --help'");
    std::exit(2);
}

struct Options {
    std::string port;
    std::string socket;
    DisplayService::Options service;
    bool state = true;
    bool anyAddress = false;
};

std::size_t Count(const std::vector<std::string> &args, std::size_t &i, std::size_t max) {
    const std::string option = args[i];
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < 1 ||
        n > max)
        UsageError(option + " needs a whole number from 1 to " + std::to_string(max));
    return n;
}

std::string Value(const std::vector<std::string> &args, std::size_t &i, const char *meaning) {
    if (i + 1 == args.size() || args[i + 1].empty())
        UsageError(args[i] + " needs " + meaning);
    return args[++i];
}

Options Parse(const std::vector<std::string> &args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (args[i] == "--version") {
            std::printf("%s %s\n", kName, ORVANE_VERSION);
            std::exit(0);
        } else if (args[i] == "--port") {
            options.port = Value(args, i, "a NAME");
        } else if (args[i] == "--socket") {
            options.socket = Value(args, i, "a PATH");
        } else if (args[i] == "--capacity") {
            options.service.capacity = Count(args, i, kMaxFrames);
        } else if (args[i] == "--state") {
            options.service.statePath = Value(args, i, "a FILE");
        } else if (args[i] == "--no-state") {
            options.state = false;
        } else if (args[i] == "--lcdproc") {
            options.service.lcdproc = LcdprocAddress{};
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                options.service.lcdproc = ParseLcdprocAddress(args[++i]);
                if (!options.service.lcdproc)
                    UsageError("--lcdproc needs [ADDRESS:]PORT, a numeric address and a port "
                               "from 1 to 65535");
            }
        } else if (args[i] == "--lcdproc-any-address") {
            options.anyAddress = true;
        } else if (args[i] == "--clients") {
            options.service.limits.clients = Count(args, i, 1000);
        } else {
            UsageError("unknown argument '" + args[i] + "'");
        }
    }
    if (options.port.empty())
        UsageError("missing --port NAME");
    if (options.service.lcdproc && !options.anyAddress &&
        !IsLoopback(options.service.lcdproc->address))
        UsageError("--lcdproc on " + options.service.lcdproc->address +
                   " would let anyone who reaches it write on the display; add "
                   "--lcdproc-any-address to mean it");
    if (!options.state && !options.service.statePath.empty())
        UsageError("--state and --no-state contradict each other");
    return options;
}

// The default socket's folder is the user's own, made so that nobody else can enter it; a
// --socket path's folder is the caller's to make and to open to a group.
std::string DefaultSocket() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = DefaultServiceSocket(runtime == nullptr ? "" : runtime);
    if (path.empty())
        UsageError("XDG_RUNTIME_DIR is not set; give --socket PATH");
    const std::string folder = std::filesystem::path(path).parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("can't make " + folder + ": " + std::strerror(errno));
        std::exit(1);
    }
    return path;
}

// The default state file, its folder made for the user alone; empty, with a line logged, when
// there is no home to keep it in.
std::string DefaultState() {
    const char *state = std::getenv("XDG_STATE_HOME");
    const char *home = std::getenv("HOME");
    std::filesystem::path folder;
    if (state != nullptr && *state == '/')
        folder = state;
    else if (home != nullptr && *home == '/')
        folder = std::filesystem::path(home) / ".local" / "state";
    if (folder.empty()) {
        Log("neither XDG_STATE_HOME nor HOME is set; the queue is not kept across restarts");
        return {};
    }
    folder /= "orvane";
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("can't make " + folder.string() + ": " + std::strerror(errno) +
            "; the queue is not kept across restarts");
        return {};
    }
    return folder / "orvaned.state";
}

std::string OpenFailureLine(const std::string &portName, const OpenFailure &failure) {
    std::string text = OpenFailureMessage(portName) + "- " + failure.subject;
    for (const std::string *item : {&failure.reason, &failure.hint})
        if (!item->empty())
            text += "; " + *item;
    for (std::size_t i = 0; i < failure.devices.size(); ++i)
        text += (i == 0 ? " " : "; ") + failure.devices[i];
    return text;
}

} // namespace

int main(int argc, char **argv) {
    PrepareProcess();
    Options options = Parse(std::vector<std::string>(argv + 1, argv + argc));
    const std::string socket = options.socket.empty() ? DefaultSocket() : options.socket;
    if (options.state && options.service.statePath.empty())
        options.service.statePath = DefaultState();

    CatchStopSignals();
    SerialPort port;
    // A list name goes through the window's mapping; a device path is used as it stands.
    const std::string device = options.port.find('/') == std::string::npos
                                   ? DeviceForPortName(options.port)
                                   : options.port;
    if (const std::uint32_t error = ConnectDevice(port, device); error != 0) {
        Log(OpenFailureLine(options.port, OpenFailureOf(device, error, ListSerialDevices())));
        EndByStopSignal();
        return 1;
    }
    Log(port.detectionStatus == kDeviceNotFound
            ? "opened " + device + "; no display answered the probe, sending all the same"
            : "opened " + device + ": " + PrintableStatus(port.detectionStatus));

    int status = 0;
    {
        int qtArgc = 1;
        QCoreApplication app(qtArgc, argv);
        DisplayService service(port, device, options.service, Log);
        if (const std::string error = service.Start(socket); !error.empty()) {
            Log(error);
            status = 1;
        } else if (StopSignal() == 0) {
            // The self-pipe stays readable once a signal came, so the notifier goes off at once.
            QSocketNotifier stop(StopDescriptor(), QSocketNotifier::Read);
            QObject::connect(&stop, &QSocketNotifier::activated, &app, [&stop] {
                stop.setEnabled(false);
                QCoreApplication::exit(0);
            });
            QCoreApplication::exec();
        }
        service.Stop();
    }
    Disconnect(port);
    if (const int signal = StopSignal(); signal != 0)
        Log(std::string("stopped by ") + (signal == SIGTERM  ? "SIGTERM"
                                          : signal == SIGINT ? "SIGINT"
                                                             : "SIGHUP"));
    EndByStopSignal();
    return status;
}
