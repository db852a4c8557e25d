// orvaned's settings: the TOML file read key by key, each refusal naming the file, the line and
// the key, and the command line over the file.
#include "service/service_settings.h"

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

// Checks the settings code through its pieces: ParseSettingsFile turns TOML text into a
// SettingsLayer or a one-line error that starts with file:line, SetSetting fills a layer one key
// at a time as the command line does, and MergeSettings lays a command-line layer over a file
// layer to give ServiceSettings. SettingsConflict is checked on the merged settings, so keys that
// need one another may come from different layers. ReadSettingsFile, ReadPasswordFile and
// DefaultSettingsPath cover reading from disk and where the file is looked for. FromFile merges a
// file layer with an empty command-line layer, so each expected ServiceSettings is the file's keys
// over the defaults.
ServiceSettings FromFile(const SettingsLayer &file) { return MergeSettings(file, {}); }

TEST(ServiceSettings, GoodFilesGiveTheirSettingsOverTheDefaults) {
    ServiceSettings full;
    full.port = "/dev/ttyUSB0";
    full.socket = "/run/orvane/orvaned.sock";
    full.statePath = "/var/lib/orvane/orvaned.state";
    full.capacity = 200;
    full.clients = 4;
    // "minimum-turn = 2.5" is in seconds: 2.5s gives 2500ms.
    full.minimumTurn = 2500ms;
    full.idle = "clock %H:%M";

    ServiceSettings noState;
    noState.port = "COM5";
    // state = false clears keepState; every other field keeps its default.
    noState.keepState = false;

    ServiceSettings broker;
    broker.mqtt = "mqtts://[::1]:8884";
    broker.name = "hall.2";
    broker.mqttUser = "hall";
    broker.mqttPasswordFile = "/etc/orvane/mqtt-password";
    broker.mqttCa = "/etc/orvane/ca.pem";

    ServiceSettings lcdproc;
    // The TOML integer 13667 is kept as the string "13667".
    lcdproc.lcdproc = "13667";
    ServiceSettings anyAddress;
    anyAddress.lcdproc = "[::]:13666";
    // Parsing accepts [::] with the flag; whether the two belong together is SettingsConflict's
    // job.
    anyAddress.lcdprocAnyAddress = true;

    ServiceSettings whole;
    whole.minimumTurn = 3s;
    // "minimum-turn = 3" gives 3s; the single-quoted literal keeps the double space, and the text
    // has no final line feed.
    whole.idle = "scroll speed=20 Welcome  in";

    const struct {
        const char *name;
        const char *text;
        ServiceSettings settings;
    } cases[] = {
        {"empty", "", ServiceSettings{}},
        {"comments only", "# nothing set\n\n", ServiceSettings{}},
        {"every key",
         "port = \"/dev/ttyUSB0\"\nsocket = \"/run/orvane/orvaned.sock\"\n"
         "state = \"/var/lib/orvane/orvaned.state\"\ncapacity = 200\nclients = 4\n"
         "minimum-turn = 2.5\nidle = \"clock %H:%M\"\n",
         full},
        {"no state", "port = 'COM5'\nstate = false\n", noState},
        {"a broker",
         "mqtt = \"mqtts://[::1]:8884\"\nname = \"hall.2\"\nmqtt-user = \"hall\"\n"
         "mqtt-password-file = \"/etc/orvane/mqtt-password\"\nmqtt-ca = \"/etc/orvane/ca.pem\"\n",
         broker},
        {"an LCDproc port alone", "lcdproc = 13667\n", lcdproc},
        {"LCDproc on every address", "lcdproc = '[::]:13666'\nlcdproc-any-address = true\n",
         anyAddress},
        {"whole seconds, a literal string",
         "minimum-turn = 3\nidle = 'scroll speed=20 Welcome  in'", whole},
        {"the dark display", "idle = \"\"\n", ServiceSettings{}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // "o.toml" is the name that errors start with.
        const SettingsFileResult result = ParseSettingsFile(c.text, "o.toml");
        ASSERT_TRUE(result.layer) << result.error;
        EXPECT_EQ(FromFile(*result.layer), c.settings);
    }
}

TEST(ServiceSettings, ABadFileIsRefusedWithItsLineAndKey) {
    const struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"port = \"COM1\"\ncolour = \"red\"\n", "o.toml:2: unknown key 'colour'"},
        {"\n\ncapacity = 0\n", "o.toml:3: capacity needs a whole number from 1 to 10000"},
        {"capacity = 10001\n", "o.toml:1: capacity needs a whole number from 1 to 10000"},
        {"capacity = \"64\"\n", "o.toml:1: capacity needs a whole number"},
        {"clients = -1\n", "o.toml:1: clients needs a whole number from 1 to 1000"},
        {"clients = 2.0\n", "o.toml:1: clients needs a whole number"},
        {"minimum-turn = 0.0005\n", "o.toml:1: minimum-turn needs SECONDS to the millisecond"},
        {"minimum-turn = 3601\n", "o.toml:1: minimum-turn needs SECONDS from 0 to 3600"},
        {"minimum-turn = -1\n", "o.toml:1: minimum-turn needs SECONDS from 0 to 3600"},
        {"minimum-turn = nan\n", "o.toml:1: minimum-turn needs SECONDS to the millisecond"},
        {"port = 5\n", "o.toml:1: port needs a string"},
        {"port = \"\"\n", "o.toml:1: port needs a value"},
        {"state = true\nstate = false\n", "o.toml:2: "},
        {"idle = \"frames 2\"\n", "o.toml:1: idle is no idle content: frames come as lines"},
        {"idle = \"id=x text HI\"\n", "o.toml:1: idle is no idle content: the idle content takes"},
        {"idle = \"repeat=2 text HI\"\n", "o.toml:1: idle is no idle content: the idle content"},
        {"idle = \"blink HI\"\n", "o.toml:1: idle is no idle content"},
        {"idle = \"text TOO LONG TEXT\"\n", "o.toml:1: idle is no idle content"},
        {"[service]\nport = \"COM1\"\n", "o.toml:1: unknown key 'service'"},
        {"lcdproc = \"host:13666\"\n", "o.toml:1: lcdproc needs [ADDRESS:]PORT, a numeric"},
        {"lcdproc = 0\n", "o.toml:1: lcdproc needs [ADDRESS:]PORT"},
        {"lcdproc-any-address = \"yes\"\n", "o.toml:1: lcdproc-any-address needs true or false"},
        {"mqtt = \"http://broker\"\n", "o.toml:1: mqtt needs mqtt://HOST[:PORT] or mqtts://"},
        {"mqtt = \"mqtt://broker:65536\"\n", "o.toml:1: mqtt needs mqtt://HOST[:PORT]"},
        {"mqtt = 1883\n", "o.toml:1: mqtt needs a string"},
        {"\nname = \"a/b\"\n", "o.toml:2: name needs 1 to 64 letters, digits or . _ -"},
        {"mqtt-user = \"\"\n", "o.toml:1: mqtt-user needs a value"},
        {"mqtt-password = \"s3cret\"\n", "o.toml:1: unknown key 'mqtt-password'"},
        {"port = \"COM1\n", "o.toml:1: "},
        {"port \"COM1\"\n", "o.toml:1: "},
    };
    // Each case must give no layer at all, and every refusal must start with its file and line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SettingsFileResult result = ParseSettingsFile(c.text, "o.toml");
        EXPECT_FALSE(result.layer);
        EXPECT_TRUE(result.error.starts_with(c.error)) << result.error;
        // One line, for one line of log.
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    }
}

TEST(ServiceSettings, TheCommandLineOverridesTheFile) {
    // The file sets four keys and the command-line layer overrides two; clients and statePath
    // still come from the file.
    const SettingsFileResult file = ParseSettingsFile(
        "port = \"COM1\"\nstate = \"/tmp/file.state\"\nclients = 3\nidle = \"text FILE\"\n",
        "o.toml");
    ASSERT_TRUE(file.layer) << file.error;

    SettingsLayer line;
    ASSERT_EQ(SetSetting(line, "port", "/dev/ttyACM0"), "");
    ASSERT_EQ(SetSetting(line, "idle", "pages hold=500 ONE TWO"), "");
    ServiceSettings settings = MergeSettings(*file.layer, line);
    EXPECT_EQ(settings.port, "/dev/ttyACM0");
    EXPECT_EQ(settings.idle, "pages hold=500 ONE TWO");
    EXPECT_EQ(settings.clients, 3u);
    EXPECT_EQ(settings.statePath, "/tmp/file.state");

    // --no-state over a file's state, and --state over a file's false.
    line.keepState = false;
    settings = MergeSettings(*file.layer, line);
    EXPECT_FALSE(settings.keepState);
    EXPECT_EQ(settings.statePath, "");
    const SettingsFileResult none = ParseSettingsFile("state = false\n", "o.toml");
    ASSERT_TRUE(none.layer);
    SettingsLayer named;
    // A named state path on the command line turns keepState back on over the file's false.
    ASSERT_EQ(SetSetting(named, "state", "/tmp/x.state"), "");
    settings = MergeSettings(*none.layer, named);
    EXPECT_TRUE(settings.keepState);
    EXPECT_EQ(settings.statePath, "/tmp/x.state");

    // A refused value leaves the layer as it was.
    EXPECT_NE(SetSetting(named, "capacity", "12x"), "");
    EXPECT_NE(SetSetting(named, "minimum-turn", "-2"), "");
    EXPECT_FALSE(named.capacity);
    EXPECT_FALSE(named.minimumTurn);
    EXPECT_EQ(SetSetting(named, "colour", "red"), "is no setting");
}

// The example the package ships, every key in it set as its comment shows, is a file the service
// takes: the example and the keys cannot drift apart.
TEST(ServiceSettings, TheShippedExampleIsAGoodFile) {
    // EXAMPLE_SETTINGS names the example file; an empty read would make every check below pass on
    // nothing.
    const std::string example = ReadFile(EXAMPLE_SETTINGS);
    ASSERT_FALSE(example.empty());
    EXPECT_TRUE(ParseSettingsFile(example, "orvaned.toml").layer);
    std::string uncommented;
    std::size_t keys = 0;
    for (std::size_t start = 0; start < example.size();) {
        // On a last line without a line feed, find returns npos and min clamps it to the size;
        // start then passes the end and the loop stops.
        const std::size_t end = std::min(example.find('\n', start), example.size());
        std::string line = example.substr(start, end - start);
        // Only "#key" lines lose their "#"; "# prose" lines, with a blank after the sign, stay
        // comments. For example "#mqtt = ..." becomes "mqtt = ...".
        if (line.size() > 1 && line[0] == '#' && line[1] != ' ')
            line.erase(0, 1);
        // Counts the lines with " = " after uncommenting, which should be one for each of the 15
        // keys checked below.
        keys += line.find(" = ") != std::string::npos;
        uncommented += line + "\n";
        start = end + 1;
    }
    const SettingsFileResult result = ParseSettingsFile(uncommented, "orvaned.toml");
    ASSERT_TRUE(result.layer) << result.error;
    // Every key is there.
    const SettingsLayer &layer = *result.layer;
    EXPECT_TRUE(layer.port && layer.socket && layer.statePath && layer.capacity && layer.clients &&
                layer.minimumTurn && layer.idle && layer.font && layer.lcdproc &&
                layer.lcdprocAnyAddress && layer.mqtt && layer.name && layer.mqttUser &&
                layer.mqttPasswordFile && layer.mqttCa);
    EXPECT_EQ(keys, 15u);
    // The example with every key set must merge with no conflict.
    EXPECT_EQ(SettingsConflict(MergeSettings(layer, {})), "");
}

// The keys that need one another, wherever each came from.
TEST(ServiceSettings, KeysThatNeedOneAnotherAreRefusedByName) {
    // Each key must be accepted alone, so a case's conflict comes only from SettingsConflict on
    // the merged settings.
    const auto with = [](std::initializer_list<std::pair<const char *, const char *>> keys) {
        SettingsLayer layer;
        for (const auto &[key, value] : keys)
            EXPECT_EQ(SetSetting(layer, key, value), "") << key;
        return MergeSettings(layer, {});
    };
    const struct {
        ServiceSettings settings;
        const char *conflict;
    } cases[] = {
        {with({}), ""},
        {with({{"mqtt", "mqtt://broker"}, {"mqtt-user", "u"}, {"mqtt-password-file", "/p"}}), ""},
        {with({{"mqtt", "mqtts://broker"}, {"mqtt-ca", "/ca.pem"}}), ""},
        {with({{"lcdproc", "127.0.0.2:13666"}}), ""},
        {with({{"lcdproc", "0.0.0.0:13666"}}),
         "lcdproc on 0.0.0.0 would let anyone who reaches it write on the display; set "
         "lcdproc-any-address to mean it"},
        {with({{"lcdproc", "0.0.0.0:13666"}, {"lcdproc-any-address", "true"}}), ""},
        {with({{"lcdproc-any-address", "true"}}),
         "lcdproc-any-address needs lcdproc, the address to listen on"},
        {with({{"name", "hall"}}), "name needs mqtt, the broker's URL"},
        {with({{"mqtt-ca", "/ca.pem"}}), "mqtt-ca needs mqtt, the broker's URL"},
        {with({{"mqtt", "mqtt://broker"}, {"mqtt-ca", "/ca.pem"}}),
         "mqtt-ca is for an mqtts:// URL"},
        {with({{"mqtt", "mqtt://broker"}, {"mqtt-password-file", "/p"}}),
         "mqtt-password-file needs mqtt-user"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsConflict(c.settings), c.conflict);

    // A file's user with the command line's broker is whole.
    SettingsLayer file;
    SettingsLayer line;
    ASSERT_EQ(SetSetting(file, "mqtt-user", "u"), "");
    ASSERT_EQ(SetSetting(file, "mqtt-password-file", "/p"), "");
    ASSERT_EQ(SetSetting(line, "mqtt", "mqtt://broker"), "");
    EXPECT_EQ(SettingsConflict(MergeSettings(file, line)), "");
}

TEST(ServiceSettings, ThePasswordIsTheFirstLineOfItsFile) {
    ScratchFolder folder;
    const std::string path = folder / "password";
    const struct {
        const char *name;
        std::string content;
        const char *password;
        const char *error;
    } cases[] = {
        {"one line", "s3cret\n", "s3cret", ""},
        {"no line feed", "s3cret", "s3cret", ""},
        {"a carriage return", "s3cret\r\nsecond line\n", "s3cret", ""},
        {"blanks kept", " a b \n", " a b ", ""},
        {"empty", "", "old", "it is empty"},
        {"too long", std::string(5000, 'x'), "old", "it is longer than 4096 bytes"},
    };
    // password starts as "old" in each case, so the failing cases show that ReadPasswordFile
    // leaves it as it was.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.content);
        std::string password = "old";
        const std::string error = ReadPasswordFile(path, password);
        EXPECT_EQ(password, c.password);
        if (*c.error == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_TRUE(error.starts_with("can't read a password from the first line of " + path))
                << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // What the file holds is never in the reason.
            EXPECT_EQ(error.find("xxxx"), std::string::npos);
        }
    }
    std::string password;
    // A file that does not exist gives the system's reason, which contains "No such file".
    EXPECT_NE(ReadPasswordFile(folder / "missing", password).find("No such file"),
              std::string::npos);
}

TEST(ServiceSettings, TheFileIsReadWhereItIs) {
    ScratchFolder folder;
    const std::string path = folder / "orvaned.toml";
    // Missing: nothing set unless the file was named.
    EXPECT_TRUE(ReadSettingsFile(path, false).layer);
    const SettingsFileResult missing = ReadSettingsFile(path, true);
    EXPECT_FALSE(missing.layer);
    EXPECT_TRUE(missing.error.starts_with("can't read " + path + ": ")) << missing.error;

    WriteFile(path, "clients = 2\nbad = 1\n");
    EXPECT_EQ(ReadSettingsFile(path, false).error, path + ":2: unknown key 'bad'");
    // "# " plus kMaxSettingsFile x's is past the limit even though it is only a comment.
    WriteFile(path, "# " + std::string(kMaxSettingsFile, 'x') + "\n");
    EXPECT_NE(ReadSettingsFile(path, false).error.find("longer than"), std::string::npos);

    // An absolute first argument is used as the base; an empty or relative one falls back to
    // .config under the home folder, and with neither the path is empty.
    EXPECT_EQ(DefaultSettingsPath("/cfg", "/home/u"), "/cfg/orvane/orvaned.toml");
    EXPECT_EQ(DefaultSettingsPath("", "/home/u"), "/home/u/.config/orvane/orvaned.toml");
    EXPECT_EQ(DefaultSettingsPath("relative", "/home/u"), "/home/u/.config/orvane/orvaned.toml");
    EXPECT_EQ(DefaultSettingsPath("", ""), "");
}

} // namespace
