/*
 * Turns service settings, from a TOML file or from command-line key and value pairs, into
 * SettingsLayer values, then merges a file layer and a command-line layer into ServiceSettings.
 * AsText converts each TOML value into the text the command line would give, so SetSetting is the
 * one place that checks and stores each key for both sources. ParseSettingsFile stops at the first
 * bad key and reports it as name:line. SettingsConflict works on the merged result, since a
 * conflict can span both layers.
 */
#include "service/service_settings.h"

#include "core/descriptor.h"
#include "core/sequence.h"
#include "service/lcdproc_server.h"
#include "service/mqtt_bridge.h"
#include "service/mqtt_discovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>

#include <toml++/toml.h>

namespace {

// The keys IsSettingKey accepts; a settings file with any other key is refused. A boolean "state"
// is handled before this lookup.
constexpr std::string_view kKeys[] = {
    // The display, its socket and its queue.
    "port", "socket", "state", "capacity", "clients", "minimum-turn", "idle", "font",
    // LCDproc's clients.
    "lcdproc", "lcdproc-any-address",
    // The broker.
    "mqtt", "name", "mqtt-user", "mqtt-password-file", "mqtt-ca"};
// A password longer than this is no password but the wrong file.
constexpr std::size_t kMaxPassword = 4096;

// Returns an empty string on success, or the reason otherwise, and leaves to unchanged on failure.
// The digits must fill the whole value: "12x" stops early at 'x', "-1" and "+1" do not parse as
// unsigned, and "0" or anything above max fails the range check.
std::string WholeNumber(std::string_view value, std::size_t max, std::optional<std::size_t> &to) {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < 1 ||
        n > max)
        return "needs a whole number from 1 to " + std::to_string(max);
    to = n;
    return {};
}

// "0" is taken directly; every other value goes through ParseServiceSeconds and must not exceed
// kMaxMinimumTurn.
std::string TurnOf(std::string_view value, std::optional<std::chrono::milliseconds> &to) {
    const std::optional<std::chrono::milliseconds> seconds =
        value == "0" ? std::chrono::milliseconds(0) : ParseServiceSeconds(value);
    if (!seconds || *seconds > kMaxMinimumTurn)
        return "needs SECONDS from 0 to " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(kMaxMinimumTurn).count()) +
               ", to the millisecond";
    to = *seconds;
    return {};
}

// The value of a TOML node as the command line would give it, or why its type is wrong.
std::optional<std::string> AsText(std::string_view key, const toml::node &node, std::string &why) {
    // A TOML integer is written in decimal and range-checked later by WholeNumber; a float or a
    // numeric string is refused.
    if (key == "capacity" || key == "clients") {
        if (const auto *n = node.as_integer())
            return std::to_string(n->get());
        why = "needs a whole number";
        return std::nullopt;
    }
    if (key == "minimum-turn") {
        if (const auto *n = node.as_integer())
            return std::to_string(n->get());
        // A float becomes SECONDS with exactly three decimals: 1.5 gives ms 1500 and then "1.500",
        // and 0.05 gives "1050" minus its first digit, so "0.050". 1.0004 rounds to 1000 ms, but
        // 0.4 ms is left over, so it is refused.
        if (const auto *f = node.as_floating_point()) {
            const double seconds = f->get();
            // Seconds to the millisecond, as the command line writes them.
            if (std::isfinite(seconds) && seconds >= 0 && seconds <= 1e7) {
                const long long ms = std::llround(seconds * 1000);
                if (std::abs(seconds * 1000 - static_cast<double>(ms)) < 1e-6)
                    return std::to_string(ms / 1000) + "." +
                           std::to_string(1000 + ms % 1000).substr(1);
            }
            why = "needs SECONDS to the millisecond";
            return std::nullopt;
        }
        why = "needs a number of seconds";
        return std::nullopt;
    }
    if (key == "lcdproc-any-address") {
        if (const auto *b = node.as_boolean())
            return b->get() ? "true" : "false";
        why = "needs true or false";
        return std::nullopt;
    }
    // A port alone is a number as readily as a string.
    if (const auto *n = node.as_integer(); n != nullptr && key == "lcdproc")
        return std::to_string(n->get());
    // Every other key, including port, needs a TOML string, and an integer is refused for them.
    if (const auto *s = node.as_string())
        return s->get();
    why = "needs a string";
    return std::nullopt;
}

} // namespace

// Reads the idle text as the arguments of a post command, so it accepts what a post line would.
// Empty text gives a default PostRequest and skips every check.
std::optional<PostRequest> ParseIdleContent(std::string_view text, std::string &why) {
    if (text.empty())
        return PostRequest{};
    const ParsedRequest parsed = ParseServiceRequest("post " + std::string(text));
    if (!parsed.request) {
        why = parsed.error.detail.empty() ? parsed.error.reason : parsed.error.detail;
        return std::nullopt;
    }
    const PostRequest &post = parsed.request->post;
    if (post.kind == ContentKind::Frames) {
        why = "frames come as lines after a post; the idle content is text, scroll, pages or "
              "clock";
        return std::nullopt;
    }
    // Any field that differs from a default-constructed request was set by the text, which idle
    // content does not allow.
    const PostRequest plain;
    if (!post.id.empty() || post.priority != plain.priority || !(post.life == plain.life) ||
        post.expiresIn) {
        why = "the idle content takes no id, priority or life";
        return std::nullopt;
    }
    // What the protocol reads may still be more than the kind holds.
    ProtocolError error;
    // Clock content skips this check; for the other kinds, a failure from PostSequence supplies
    // the reason.
    if (post.kind != ContentKind::Clock && !PostSequence(post, {}, error)) {
        why = error.detail.empty() ? error.reason : error.detail;
        return std::nullopt;
    }
    return post;
}

bool IsSettingKey(std::string_view key) {
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

// Returns empty on success, or the reason the value is refused; ParseSettingsFile prefixes it with
// the key. Keys with their own types are handled first. lcdproc, mqtt and name are checked by
// their parsers and then fall through to be stored as text with the plain string keys.
std::string SetSetting(SettingsLayer &layer, std::string_view key, std::string_view value) {
    if (key == "capacity")
        return WholeNumber(value, kMaxFrames, layer.capacity);
    if (key == "clients")
        return WholeNumber(value, kMaxServiceClients, layer.clients);
    if (key == "minimum-turn")
        return TurnOf(value, layer.minimumTurn);
    if (key == "idle") {
        std::string why;
        if (!ParseIdleContent(value, why))
            return "is no idle content: " + why;
        // Only the text is kept; the parse served only to check it.
        layer.idle = value;
        return {};
    }
    if (key == "font") {
        // Empty is the built-in font; a file is read when the settings are taken.
        layer.font = value;
        return {};
    }
    if (key == "lcdproc-any-address") {
        if (value != "true" && value != "false")
            return "needs true or false";
        layer.lcdprocAnyAddress = value == "true";
        return {};
    }
    if (key == "lcdproc" && !ParseLcdprocAddress(value))
        return "needs [ADDRESS:]PORT, a numeric address and a port from 1 to 65535";
    if (key == "mqtt" && !ParseMqttUrl(value))
        return "needs mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    if (key == "name" && !ValidDisplayName(value))
        return "needs 1 to 64 letters, digits or . _ -";
    // nullptr here means the key matches none of the keys handled above or below, so it is no
    // setting.
    std::optional<std::string> *text = key == "port"                 ? &layer.port
                                       : key == "socket"             ? &layer.socket
                                       : key == "state"              ? &layer.statePath
                                       : key == "lcdproc"            ? &layer.lcdproc
                                       : key == "mqtt"               ? &layer.mqtt
                                       : key == "name"               ? &layer.name
                                       : key == "mqtt-user"          ? &layer.mqttUser
                                       : key == "mqtt-password-file" ? &layer.mqttPasswordFile
                                       : key == "mqtt-ca"            ? &layer.mqttCa
                                                                     : nullptr;
    if (text == nullptr)
        return "is no setting";
    // Empty is refused for these text keys, unlike font and idle, where empty has a meaning.
    if (value.empty())
        return "needs a value";
    *text = value;
    // A path implies keeping state; MergeSettings copies statePath only from a layer whose
    // keepState is set.
    if (key == "state")
        layer.keepState = true;
    return {};
}

// A TOML syntax error becomes name:line: description. The layer is returned only when every key
// passes.
SettingsFileResult ParseSettingsFile(std::string_view text, const std::string &name) {
    toml::table table;
    try {
        table = toml::parse(text, name);
    } catch (const toml::parse_error &error) {
        return {std::nullopt, name + ":" + std::to_string(error.source().begin.line) + ": " +
                                  std::string(error.description())};
    }
    SettingsLayer layer;
    for (const auto &[key, node] : table) {
        const std::string at = name + ":" + std::to_string(key.source().begin.line) + ": ";
        const std::string_view k = key.str();
        if (k == "state" && node.is_boolean()) {
            // true is the default file; false keeps no queue.
            layer.keepState = node.as_boolean()->get();
            layer.statePath.reset();
            continue;
        }
        if (!IsSettingKey(k))
            return {std::nullopt, at + "unknown key '" + std::string(k) + "'"};
        std::string why;
        const std::optional<std::string> value = AsText(k, node, why);
        // When AsText fails, its reason stands; otherwise the text gets the same checks as a
        // command-line value.
        if (value)
            why = SetSetting(layer, k, *value);
        if (!why.empty())
            return {std::nullopt, at + std::string(k) + " " + why};
    }
    return {layer, {}};
}

// A missing file is an empty layer only when it is not required. Reading one byte past
// kMaxSettingsFile tells a file of exactly that size from a longer one.
SettingsFileResult ReadSettingsFile(const std::string &path, bool required) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno == ENOENT && !required)
            return {SettingsLayer{}, {}};
        return {std::nullopt, "can't read " + path + ": " + std::strerror(errno)};
    }
    std::string text;
    if (!ReadUpTo(file.Get(), kMaxSettingsFile + 1, text))
        return {std::nullopt, "can't read " + path + ": " + std::strerror(errno)};
    if (text.size() > kMaxSettingsFile)
        return {std::nullopt, "can't read " + path + ": it is longer than " +
                                  std::to_string(kMaxSettingsFile) + " bytes"};
    return ParseSettingsFile(text, path);
}

// The file is applied first and the command line second, so for each field the command line wins,
// and an unset field keeps the earlier value. keepState and statePath move together: a file with
// state = "/a" and a command line with state false give keepState false and an empty path.
ServiceSettings MergeSettings(const SettingsLayer &file, const SettingsLayer &commandLine) {
    ServiceSettings settings;
    for (const SettingsLayer *layer : {&file, &commandLine}) {
        settings.port = layer->port.value_or(settings.port);
        settings.socket = layer->socket.value_or(settings.socket);
        if (layer->keepState) {
            settings.keepState = *layer->keepState;
            settings.statePath = layer->statePath.value_or("");
        }
        settings.capacity = layer->capacity.value_or(settings.capacity);
        settings.clients = layer->clients.value_or(settings.clients);
        settings.minimumTurn = layer->minimumTurn.value_or(settings.minimumTurn);
        settings.idle = layer->idle.value_or(settings.idle);
        settings.font = layer->font.value_or(settings.font);
        settings.lcdproc = layer->lcdproc.value_or(settings.lcdproc);
        settings.lcdprocAnyAddress = layer->lcdprocAnyAddress.value_or(settings.lcdprocAnyAddress);
        settings.mqtt = layer->mqtt.value_or(settings.mqtt);
        settings.name = layer->name.value_or(settings.name);
        settings.mqttUser = layer->mqttUser.value_or(settings.mqttUser);
        settings.mqttPasswordFile = layer->mqttPasswordFile.value_or(settings.mqttPasswordFile);
        settings.mqttCa = layer->mqttCa.value_or(settings.mqttCa);
    }
    // A path left over from the defaults is dropped when no state is kept.
    if (!settings.keepState)
        settings.statePath.clear();
    return settings;
}

std::string SettingsConflict(const ServiceSettings &settings) {
    // Returns the first conflict found, or empty when there is none.
    if (settings.lcdproc.empty() && settings.lcdprocAnyAddress)
        return "lcdproc-any-address needs lcdproc, the address to listen on";
    // LCDproc's protocol has no authentication, so leaving loopback must be meant.
    if (const std::optional<LcdprocAddress> at = ParseLcdprocAddress(settings.lcdproc);
        at && !IsLoopback(at->address) && !settings.lcdprocAnyAddress)
        return "lcdproc on " + at->address +
               " would let anyone who reaches it write on the display; set lcdproc-any-address "
               "to mean it";
    // Without a broker, every MQTT-related setting is refused; with one, the CA needs TLS and the
    // password file needs a user.
    if (settings.mqtt.empty()) {
        for (const auto &[key, value] :
             {std::pair{"name", &settings.name}, std::pair{"mqtt-user", &settings.mqttUser},
              std::pair{"mqtt-password-file", &settings.mqttPasswordFile},
              std::pair{"mqtt-ca", &settings.mqttCa}})
            if (!value->empty())
                return std::string(key) + " needs mqtt, the broker's URL";
        return {};
    }
    if (!settings.mqttCa.empty() && !ParseMqttUrl(settings.mqtt)->tls)
        return "mqtt-ca is for an mqtts:// URL";
    if (!settings.mqttPasswordFile.empty() && settings.mqttUser.empty())
        return "mqtt-password-file needs mqtt-user";
    return {};
}

// Reads up to kMaxPassword + 2 bytes, enough for a password of the full length plus "\r\n", so a
// longer first line is detected. Only the first line is kept, and a trailing CR is dropped:
// "secret\r\nx" gives "secret".
std::string ReadPasswordFile(const std::string &path, std::string &password) {
    const std::string failed = "can't read a password from the first line of " + path;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!file.Valid() || !ReadUpTo(file.Get(), kMaxPassword + 2, text))
        return failed + ": " + std::strerror(errno);
    if (text.empty())
        return failed + ": it is empty";
    std::string_view line(text);
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.size() > kMaxPassword)
        return failed + ": it is longer than " + std::to_string(kMaxPassword) + " bytes";
    password = line;
    return {};
}

// An absolute config home wins, then an absolute home plus .config. A relative or empty value
// counts as unset, and when neither is absolute the result is empty.
std::string DefaultSettingsPath(std::string_view configHome, std::string_view home) {
    std::filesystem::path folder;
    if (configHome.starts_with('/'))
        folder = configHome;
    else if (home.starts_with('/'))
        folder = std::filesystem::path(home) / ".config";
    else
        return {};
    return folder / "orvane" / "orvaned.toml";
}
