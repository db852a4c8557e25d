// orvaned: the display service. Owns one display's port and shows what other programs post on
// its local socket.
#include "core/printable_text.h"
#include "core/service_protocol.h"
#include "link/display_protocol.h"
#include "link/open_failure.h"
#include "link/port_names.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "media/font_file.h"
#include "orvane_version.h"
#include "service/display_service.h"
#include "service/mqtt_bridge.h"
#include "service/service_settings.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace {

constexpr const char *kName = "orvaned";

constexpr const char *kUsage =
    "Usage: orvaned [--config FILE] [--port NAME] [OPTION]...\n"
    "The Orvane display service: holds the display's port and shows the messages other\n"
    "programs post on its socket (see orvaned(8) for the protocol), by priority and in turns.\n"
    "\n"
    "  --config FILE    read the settings from FILE (default\n"
    "                   $XDG_CONFIG_HOME/orvane/orvaned.toml, or under ~/.config, when it\n"
    "                   is there); each option below is a key of it, and the options given\n"
    "                   here override the file's\n"
    "  --port NAME      the display: a list name such as COM5, a device path,\n"
    "                   socket://HOST:PORT or rfc2217://HOST:PORT\n"
    "  --socket PATH    listen on PATH (default $XDG_RUNTIME_DIR/orvane/orvaned.sock)\n"
    "  --capacity N     hold at most N messages, 1 to 10000 (64 when absent)\n"
    "  --clients N      serve at most N clients at once, 1 to 1000 (16 when absent)\n"
    "  --minimum-turn SECONDS\n"
    "                   let each message of a priority show at least SECONDS, 0 to 3600,\n"
    "                   before the next takes its turn (2 when absent)\n"
    "  --idle CONTENT   show CONTENT with nothing queued, as a post gives it: 'text READY',\n"
    "                   'scroll TEXT', 'pages TEXT' or 'clock %H:%M' (dark when absent)\n"
    "  --font FILE      draw text with the bitmap font FILE (BDF, PCF, PCF.gz or OTB, at\n"
    "                   most 5 x 7 dots) instead of the built-in font\n"
    "  --state FILE     keep the queue in FILE across restarts (default\n"
    "                   $XDG_STATE_HOME/orvane/orvaned.state, or under ~/.local/state)\n"
    "  --no-state       keep no queue across restarts\n"
    "  --lcdproc [[ADDRESS:]PORT]\n"
    "                   serve LCDproc's clients too, on TCP (127.0.0.1:13666 when\n"
    "                   absent, 127.0.0.1 when only PORT is given)\n"
    "  --lcdproc-any-address\n"
    "                   allow --lcdproc an address other than loopback's: LCDproc's\n"
    "                   protocol has no authentication\n"
    "  --mqtt URL       take messages from an MQTT broker too: mqtt://HOST[:PORT] or\n"
    "                   mqtts://HOST[:PORT] (TLS), under orvane/NAME/\n"
    "  --name NAME      the display's NAME in its topics (default: the host name)\n"
    "  --mqtt-user USER\n"
    "                   log in to the broker as USER\n"
    "  --mqtt-password-file FILE\n"
    "                   with the password on FILE's first line\n"
    "  --mqtt-ca FILE   for mqtts, trust the CAs in FILE (default: the system's)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Each event is logged as one line on standard error. SIGHUP reads the settings again and\n"
    "takes those that changed. SIGTERM and SIGINT end the service: the clients are closed, the\n"
    "socket removed and the port given back.\n"
    "Exit status: 1 when the port, the socket or the LCDproc port cannot be opened, 2 for an\n"
    "error in the command line or the settings file.\n";

void Log(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", kName, EscapeText(message, Printable::Utf8).c_str());
}

[[noreturn]] void UsageError(const std::string &message) {
    Log(message + "; try '" + kName + " --help'");
    std::exit(2);
}

// Tells systemd, when it started the service with a notification socket; nothing otherwise.
void Notify(const std::string &state) { ::sd_notify(0, state.c_str()); }

struct CommandLine {
    SettingsLayer settings;
    std::string config;
    // Named by --config, the file must be there; the default one may be missing.
    bool configRequired = false;
};

CommandLine Parse(const std::vector<std::string> &args) {
    CommandLine line;
    bool noState = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("%s %s\n", kName, ORVANE_VERSION);
            std::exit(0);
        } else if (arg == "--no-state") {
            noState = true;
        } else if (arg == "--config") {
            if (i + 1 == args.size() || args[i + 1].empty())
                UsageError("--config needs a FILE");
            line.config = args[++i];
            line.configRequired = true;
        } else if (arg == "--lcdproc" && (i + 1 == args.size() || args[i + 1].starts_with("--"))) {
            // Alone, LCDd's own port on loopback.
            line.settings.lcdproc = "13666";
        } else if (arg == "--lcdproc-any-address") {
            line.settings.lcdprocAnyAddress = true;
        } else if (arg.starts_with("--") && IsSettingKey(std::string_view(arg).substr(2))) {
            // An option is its key of the settings file.
            if (i + 1 == args.size())
                UsageError(arg + " needs a value");
            if (const std::string why = SetSetting(line.settings, arg.substr(2), args[++i]);
                !why.empty())
                UsageError(arg + " " + why);
        } else {
            UsageError("unknown argument '" + arg + "'");
        }
    }
    if (noState) {
        if (line.settings.statePath)
            UsageError("--state and --no-state contradict each other");
        line.settings.keepState = false;
    }
    if (line.config.empty()) {
        const char *config = std::getenv("XDG_CONFIG_HOME");
        const char *home = std::getenv("HOME");
        line.config =
            DefaultSettingsPath(config == nullptr ? "" : config, home == nullptr ? "" : home);
    }
    return line;
}

// The settings of the file under those of the command line; nothing, with the reason logged,
// when the file is refused or they name no port.
std::optional<ServiceSettings> ReadSettings(const CommandLine &line) {
    const SettingsFileResult file = line.config.empty()
                                        ? SettingsFileResult{SettingsLayer{}, {}}
                                        : ReadSettingsFile(line.config, line.configRequired);
    if (!file.layer) {
        Log(file.error);
        return std::nullopt;
    }
    ServiceSettings settings = MergeSettings(*file.layer, line.settings);
    if (settings.port.empty()) {
        Log("no port: give --port NAME, or port in " +
            (line.config.empty() ? std::string("a settings file") : line.config));
        return std::nullopt;
    }
    if (const std::string why = SettingsConflict(settings); !why.empty()) {
        Log(why);
        return std::nullopt;
    }
    return settings;
}

// The broker's options the settings give, in options: nothing without mqtt; the name the host's
// (up to its first dot) when not given; the password read from its file, so that it is never on
// a command line. False, with the reason logged, when the password cannot be read or the host's
// name is no display name.
bool BridgeOptionsOf(const ServiceSettings &settings, std::optional<MqttBridge::Options> &options) {
    options.reset();
    if (settings.mqtt.empty())
        return true;
    MqttBridge::Options bridge;
    bridge.url = *ParseMqttUrl(settings.mqtt);
    bridge.name = settings.name;
    if (bridge.name.empty()) {
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        bridge.name = std::string(host).substr(0, std::string(host).find('.'));
        if (!ValidDisplayName(bridge.name)) {
            Log("the host name '" + bridge.name + "' is no display name; give --name NAME");
            return false;
        }
    }
    bridge.user = settings.mqttUser;
    if (!settings.mqttPasswordFile.empty())
        if (const std::string why = ReadPasswordFile(settings.mqttPasswordFile, bridge.password);
            !why.empty()) {
            Log(why);
            return false;
        }
    bridge.caFile = settings.mqttCa;
    bridge.version = ORVANE_VERSION;
    options = std::move(bridge);
    return true;
}

// Makes the bridge and starts it, or leaves it empty and says why.
std::string StartBridge(DisplayService &service, std::unique_ptr<MqttBridge> &bridge,
                        const MqttBridge::Options &options) {
    bridge = std::make_unique<MqttBridge>(service, options, Log);
    std::string error = bridge->Start();
    if (!error.empty())
        bridge.reset();
    return error;
}

// Puts a bridge of the new options in place of the one running when they differ, and adds a word
// or two for each that changed to changes; a new password is said to be one, never what it is.
// The standing content of a broker or a name left is withdrawn: it is the old topic's.
void ReplaceBridge(DisplayService &service, std::unique_ptr<MqttBridge> &bridge,
                   const std::optional<MqttBridge::Options> &options,
                   std::vector<std::string> &changes) {
    const MqttBridge::Options none;
    const MqttBridge::Options &was = bridge ? bridge->CurrentOptions() : none;
    const MqttBridge::Options &will = options ? *options : none;
    if (bridge ? options && was == will : !options)
        return;
    const auto said = [](const std::string &value) { return value.empty() ? "none" : value; };
    if (!options)
        changes.push_back("mqtt none");
    else if (!bridge || was.url != will.url)
        changes.push_back("mqtt " + FormatMqttUrl(will.url));
    if (options && was.name != will.name)
        changes.push_back("name " + will.name);
    if (options && was.user != will.user)
        changes.push_back("mqtt-user " + said(will.user));
    if (options && was.password != will.password)
        changes.push_back("a new MQTT password");
    if (options && was.caFile != will.caFile)
        changes.push_back("mqtt-ca " + said(will.caFile));
    if (bridge && (!options || was.url != will.url || was.name != will.name))
        bridge->WithdrawStanding();
    bridge.reset();
    if (options)
        if (const std::string error = StartBridge(service, bridge, *options); !error.empty())
            Log("mqtt: " + error + "; MQTT is off until a reload that it can start with");
}

// The default socket's folder is the user's own, made so that nobody else can enter it; a
// socket path's folder is the caller's to make and to open to a group. Empty, with the reason
// logged, when there is none.
std::string SocketOf(const ServiceSettings &settings) {
    if (!settings.socket.empty())
        return settings.socket;
    const std::string path = UsersServiceSocket();
    if (path.empty()) {
        Log("XDG_RUNTIME_DIR is not set; give --socket PATH");
        return {};
    }
    const std::string folder = std::filesystem::path(path).parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Log("can't make " + folder + ": " + std::strerror(errno));
        return {};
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

// The font the settings name, or nothing, with the reader's reason logged.
std::optional<Font> FontOf(const ServiceSettings &settings) {
    if (settings.font.empty())
        return Font::BuiltIn();
    FontFileRead read = ReadFontFile(settings.font);
    if (!read.font)
        Log(read.error);
    return std::move(read.font);
}

DisplayService::Options ServiceOptions(const ServiceSettings &settings, Font font) {
    DisplayService::Options options;
    options.font = std::move(font);
    options.fontPath = settings.font;
    options.capacity = settings.capacity;
    options.limits.clients = settings.clients;
    options.minimumTurn = settings.minimumTurn;
    options.idle = settings.idle;
    if (!settings.lcdproc.empty())
        options.lcdproc = ParseLcdprocAddress(settings.lcdproc);
    if (settings.keepState)
        options.statePath = settings.statePath.empty() ? DefaultState() : settings.statePath;
    return options;
}

// A list name goes through the window's mapping; a device path is used as it stands.
std::string DeviceOf(const ServiceSettings &settings) {
    return settings.port.find('/') == std::string::npos ? DeviceForPortName(settings.port)
                                                        : settings.port;
}

std::string ReadyState(DisplayService &service) {
    return "READY=1\nSTATUS=" + EscapeText(service.StatusLine(), Printable::Utf8);
}

// Reads the settings again and takes them, or keeps those running when they are refused.
void Reload(const CommandLine &line, DisplayService &service, std::unique_ptr<MqttBridge> &bridge) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    Notify("RELOADING=1\nMONOTONIC_USEC=" +
           std::to_string(static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                          static_cast<std::uint64_t>(now.tv_nsec) / 1000));
    const std::string from = line.config.empty() ? "the command line" : line.config;
    const std::optional<ServiceSettings> settings = ReadSettings(line);
    std::optional<MqttBridge::Options> mqtt;
    std::string socket;
    std::optional<Font> font;
    if (settings && BridgeOptionsOf(*settings, mqtt))
        socket = SocketOf(*settings);
    if (settings && !socket.empty())
        font = FontOf(*settings);
    if (!settings || socket.empty() || !font) {
        Log("reload of " + from + " refused; the settings stay as they were");
    } else if (const DisplayService::Reconfigured done = service.Reconfigure(
                   ServiceOptions(*settings, std::move(*font)), DeviceOf(*settings), socket);
               !done.error.empty()) {
        Log("reload of " + from + " refused: " + done.error + "; the settings stay as they were");
    } else {
        std::vector<std::string> changed = done.changes;
        ReplaceBridge(service, bridge, mqtt, changed);
        std::string changes;
        for (const std::string &change : changed)
            changes += (changes.empty() ? "" : ", ") + change;
        Log("reloaded " + from + ": " + (changes.empty() ? "nothing changed" : changes));
    }
    Notify(ReadyState(service));
}

} // namespace

int main(int argc, char **argv) {
    PrepareProcess();
    const CommandLine line = Parse(std::vector<std::string>(argv + 1, argv + argc));
    const std::optional<ServiceSettings> settings = ReadSettings(line);
    if (!settings)
        return 2;
    std::optional<MqttBridge::Options> mqtt;
    if (!BridgeOptionsOf(*settings, mqtt))
        return 2;
    const std::string socket = SocketOf(*settings);
    if (socket.empty())
        return 1;
    std::optional<Font> font = FontOf(*settings);
    if (!font)
        return 2;
    const DisplayService::Options options = ServiceOptions(*settings, std::move(*font));

    CatchReloadSignal();
    CatchStopSignals();
    SerialPort port;
    const std::string device = DeviceOf(*settings);
    if (const std::uint32_t error = ConnectDevice(port, device); error != 0) {
        Log(OpenFailureLine(settings->port, OpenFailureOf(device, error, ListSerialDevices())));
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
        DisplayService service(port, device, options, Log);
        service.OnStatus(
            [](const std::string &what) { Notify("STATUS=" + EscapeText(what, Printable::Utf8)); });
        std::unique_ptr<MqttBridge> bridge;
        if (std::string error = service.Start(socket); !error.empty()) {
            Log(error);
            status = 1;
        } else if (mqtt && !(error = StartBridge(service, bridge, *mqtt)).empty()) {
            Log(error);
            status = 1;
        } else if (StopSignal() == 0) {
            // Ready once the port is open and the socket listens: a client may connect now.
            Notify(ReadyState(service));
            // The self-pipe stays readable once a signal came, so the notifier goes off at once.
            QSocketNotifier stop(StopDescriptor(), QSocketNotifier::Read);
            QObject::connect(&stop, &QSocketNotifier::activated, &app, [&stop] {
                stop.setEnabled(false);
                QCoreApplication::exit(0);
            });
            QSocketNotifier reload(ReloadDescriptor(), QSocketNotifier::Read);
            QObject::connect(&reload, &QSocketNotifier::activated, &app, [&] {
                if (TakeReloadRequest() && StopSignal() == 0)
                    Reload(line, service, bridge);
            });
            QCoreApplication::exec();
        }
        Notify("STOPPING=1");
        bridge.reset();
        service.Stop();
    }
    Disconnect(port);
    if (const int signal = StopSignal(); signal != 0)
        Log(std::string("stopped by ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    EndByStopSignal();
    return status;
}
