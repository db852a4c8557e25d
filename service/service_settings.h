#pragma once

#include "core/service_protocol.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// orvaned's settings: the defaults, then a TOML file, then the command line, each one above the
// one before. Each option of the command line is a key of the file under the same name (port,
// socket, state, capacity, clients, minimum-turn, idle, font, lcdproc, lcdproc-any-address, and
// the broker's mqtt, name, mqtt-user, mqtt-password-file and mqtt-ca), so one check serves both.
struct ServiceSettings {
    std::string port;
    // Empty: the default socket under XDG_RUNTIME_DIR.
    std::string socket;
    // With state kept, the file; empty for the default one under XDG_STATE_HOME.
    std::string statePath;
    bool keepState = true;
    std::size_t capacity = 64;
    std::size_t clients = 16;
    std::chrono::milliseconds minimumTurn{2000};
    // What shows with nothing queued, as a post's kind and content ("text READY", "clock %H:%M");
    // empty for a dark display.
    std::string idle;
    // The font file text is drawn with (read by ReadFontFile when the settings are taken); empty
    // for the built-in font.
    std::string font;
    // Where LCDproc's clients are served, as ParseLcdprocAddress reads it; empty for nowhere. An
    // address other than loopback's needs lcdprocAnyAddress.
    std::string lcdproc;
    bool lcdprocAnyAddress = false;
    // The MQTT broker's URL (mqtt://HOST[:PORT] or mqtts://HOST[:PORT]); empty for none. The
    // rest is empty when not given: the name is then the host's.
    std::string mqtt;
    std::string name;
    std::string mqttUser;
    // The file whose first line is the password; the password itself is no setting, so that it
    // is on no command line and in no file that may be world-readable.
    std::string mqttPasswordFile;
    std::string mqttCa;

    bool operator==(const ServiceSettings &) const = default;
};

inline constexpr std::size_t kMaxServiceClients = 1000;
inline constexpr std::chrono::milliseconds kMaxMinimumTurn{3600 * 1000};
// A settings file longer than this is refused rather than read.
inline constexpr std::size_t kMaxSettingsFile = 64 * 1024;

// The settings one source gives; what it leaves out is left to the source below it.
struct SettingsLayer {
    std::optional<std::string> port;
    std::optional<std::string> socket;
    std::optional<std::string> statePath;
    std::optional<bool> keepState;
    std::optional<std::size_t> capacity;
    std::optional<std::size_t> clients;
    std::optional<std::chrono::milliseconds> minimumTurn;
    std::optional<std::string> idle;
    std::optional<std::string> font;
    std::optional<std::string> lcdproc;
    std::optional<bool> lcdprocAnyAddress;
    std::optional<std::string> mqtt;
    std::optional<std::string> name;
    std::optional<std::string> mqttUser;
    std::optional<std::string> mqttPasswordFile;
    std::optional<std::string> mqttCa;
};

// Whether key is one of the settings' keys.
bool IsSettingKey(std::string_view key);

// Sets key (an option's name without its dashes) from value as the command line gives it: "state"
// takes a FILE, "minimum-turn" SECONDS to the millisecond (0 for a turn of one pass),
// "lcdproc-any-address" true or false. Returns why
// the value is refused ("needs a whole number from 1 to 1000"), leaving layer as it was, or an
// empty string. A key that is no setting is refused too.
std::string SetSetting(SettingsLayer &layer, std::string_view key, std::string_view value);

// The idle content as a post of it would be drawn, or nothing, with why, when the text is no
// idle content: a post's kind and content of any kind but frames, and of the post's options only
// those of the kind (speed=, direction=, hold=), for an id, a priority or a life mean nothing
// there. Empty text is the dark display.
std::optional<PostRequest> ParseIdleContent(std::string_view text, std::string &why);

struct SettingsFileResult {
    // Nothing when the file is refused.
    std::optional<SettingsLayer> layer;
    // "NAME:LINE: why", naming the key when a key is at fault.
    std::string error;
};

// Reads the settings of a TOML document, name being the file's for the error. Every key is a
// top-level one: port, socket, state, idle, font, lcdproc, mqtt, name, mqtt-user,
// mqtt-password-file, mqtt-ca (strings), capacity and clients (integers), minimum-turn (seconds,
// integer or decimal), lcdproc-any-address (a boolean), lcdproc also a port alone (an integer),
// state also false for no state file. An unknown key,
// a table, a value of the wrong type or out of its range, and a document that is not TOML refuse
// the whole file.
SettingsFileResult ParseSettingsFile(std::string_view text, const std::string &name);

// Reads and parses the file at path. A file that is not there gives an empty layer unless
// required; one that cannot be read, or is longer than kMaxSettingsFile, is refused.
SettingsFileResult ReadSettingsFile(const std::string &path, bool required);

// The settings of the file's layer with the command line's over it, the defaults beneath both.
ServiceSettings MergeSettings(const SettingsLayer &file, const SettingsLayer &commandLine);

// Why merged settings do not go together (lcdproc on an address other than loopback's without
// lcdproc-any-address, a broker's keys without mqtt, mqtt-ca without an mqtts:// URL,
// mqtt-password-file without mqtt-user), naming the keys; empty when they do.
std::string SettingsConflict(const ServiceSettings &settings);

// Reads the password on the first line of the file at path (a carriage return before its line
// feed dropped) into password; why it cannot, without the file's content, or empty. password is
// left as it was on failure.
std::string ReadPasswordFile(const std::string &path, std::string &password);

// $XDG_CONFIG_HOME/orvane/orvaned.toml, or ~/.config/orvane/orvaned.toml when XDG_CONFIG_HOME is
// not an absolute path; empty when neither gives a folder.
std::string DefaultSettingsPath(std::string_view configHome, std::string_view home);
