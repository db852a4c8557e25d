// What the MQTT bridge reads from payloads and URLs, and the discovery it announces.
#include "service/mqtt_bridge.h"
#include "service/mqtt_discovery.h"
#include "service/mqtt_payload.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace std::chrono_literals;
using Life = MessageSchedule::Life;
using Priority = MessageSchedule::Priority;

// Each row is parsed with its standing flag and checked field by field; plain text that fits stays
// Text for 5 s while longer text scrolls once, a standing post gets id "standing", Background
// priority and a default Life, and JSON keys such as "mode", "repeat" and "for" override those
// defaults, with "for":1.5 becoming 1500ms.
TEST(MqttPayload, TextAndJsonGivePostsWithTheDefaultsOfTheirKind) {
    const struct {
        const char *payload;
        bool standing;
        ContentKind kind;
        const char *id;
        Priority priority;
        Life life;
        const char *text;
    } cases[] = {
        {"HELLO\n", false, ContentKind::Text, "", Priority::Info, Life::For(5s), "HELLO"},
        {"a longer text", false, ContentKind::Scroll, "", Priority::Info, Life::Once(),
         "a longer text"},
        // Eight characters as seen, not as bytes.
        {"ÀÉÎÕÜÇÑß", false, ContentKind::Text, "", Priority::Info, Life::For(5s), "ÀÉÎÕÜÇÑß"},
        {"[door] open", false, ContentKind::Scroll, "", Priority::Info, Life::Once(),
         "[door] open"},
        {"STAND", true, ContentKind::Text, "standing", Priority::Background, Life{}, "STAND"},
        {R"({"text":"up","id":"a.1","priority":"alert","repeat":3,"mode":"pages"})", true,
         ContentKind::Pages, "a.1", Priority::Alert, Life::Times(3), "up"},
        {R"( {"text":"x","for":1.5,"mode":"scroll"})", false, ContentKind::Scroll, "",
         Priority::Info, Life::For(1500ms), "x"},
        {R"({"frames":["a","b"]})", false, ContentKind::Frames, "", Priority::Info, Life::Once(),
         ""},
    };
    // ASSERT on the error stops at the first failing payload, so the field checks never run
    // against an unparsed post.
    for (const auto &c : cases) {
        const MqttPost parsed = ParseMessagePayload(c.payload, c.standing);
        ASSERT_EQ(parsed.error, "") << c.payload;
        EXPECT_EQ(parsed.post.kind, c.kind) << c.payload;
        EXPECT_EQ(parsed.post.id, c.id) << c.payload;
        EXPECT_EQ(parsed.post.priority, c.priority) << c.payload;
        EXPECT_EQ(parsed.post.life, c.life) << c.payload;
        EXPECT_EQ(parsed.post.text, c.text) << c.payload;
    }
    // "expires" is read in seconds and kept in milliseconds, so 2 becomes 2000ms; the frame
    // strings stay in frameLines, apart from the post, which keeps only their count.
    const MqttPost frames = ParseMessagePayload(R"({"frames":["a","b"],"expires":2})", false);
    EXPECT_EQ(frames.frameLines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(frames.post.frameCount, 2u);
    EXPECT_EQ(frames.post.expiresIn, 2000ms);
}

// Each case checks only that the error contains a fragment, so the wording around that fragment
// can change without breaking the test.
TEST(MqttPayload, BadPayloadsSayWhy) {
    // Inside the outer object these kMaxJsonDepth arrays sit one level deeper than the bound
    // allows.
    const std::string nested = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    const struct {
        std::string payload;
        const char *says;
    } cases[] = {
        {"\xc3\x28", "not UTF-8"},
        {"ok\xed\xa0\x80", "not UTF-8"},
        {"", "empty"},
        {"\n", "empty"},
        {"[1,2]", "not an object"},
        {"{\"text\":\"x\"", "not valid JSON"},
        {"{\"text\":\"\xff\"}", "not UTF-8"},
        {R"({"text":)" + nested + "}", "nested deeper"},
        {R"({"text":"x","mode":"blink"})", "'mode'"},
        {R"({"text":3})", "'text'"},
        {R"({"text":"x","priority":"urgent"})", "'priority'"},
        {R"({"text":"x","id":"a b"})", "'id'"},
        {R"({"text":"x","for":0})", "'for'"},
        {R"({"text":"x","for":1e9})", "'for'"},
        {R"({"text":"x","repeat":0})", "'repeat'"},
        {R"({"text":"x","repeat":1.5})", "'repeat'"},
        {R"({"text":"x","for":1,"repeat":2})", "two lives"},
        {R"({"text":"x","colour":"red"})", "'colour'"},
        {R"({"frames":[]})", "'frames'"},
        {R"({"frames":[1]})", "'frames'"},
        {R"({"frames":["a"],"text":"x"})", "'frames' takes no"},
        {R"({"id":"x"})", "needs 'text' or 'frames'"},
        {std::string(kMaxMqttPayload + 1, 'x'), "larger than"},
    };
    // The payload is cut to 40 characters in the failure message, so the oversized case does not
    // flood the log.
    for (const auto &c : cases) {
        const MqttPost parsed = ParseMessagePayload(c.payload, false);
        EXPECT_NE(parsed.error.find(c.says), std::string::npos)
            << c.payload.substr(0, 40) << ": " << parsed.error;
    }
    // One level less than the bound is read.
    const std::string fits =
        std::string(kMaxJsonDepth - 2, '[') + std::string(kMaxJsonDepth - 2, ']');
    // With kMaxJsonDepth - 2 arrays inside the object, the error concerns 'text' rather than
    // depth, which shows that parsing got past the nesting.
    EXPECT_NE(ParseMessagePayload(R"({"text":)" + fits + "}", false).error.find("'text'"),
              std::string::npos);
}

// Without a port, mqtt defaults to 1883 and mqtts to 8883; IPv6 hosts lose their brackets, and
// user info, paths, unclosed brackets, other schemes and ports that are empty, zero, above 65535
// or not digits all give no URL.
TEST(MqttUrl, BrokersAreHostsAndPortsOfMqttOrMqtts) {
    const struct {
        const char *url;
        bool valid;
        bool tls;
        const char *host;
        int port;
    } cases[] = {
        {"mqtt://broker", true, false, "broker", 1883},
        {"mqtts://broker.lan:9883", true, true, "broker.lan", 9883},
        {"mqtts://broker", true, true, "broker", 8883},
        {"mqtt://[::1]:1884", true, false, "::1", 1884},
        {"mqtt://[::1]", true, false, "::1", 1883},
        {"mqtt://", false, false, "", 0},
        {"mqtt://host:", false, false, "", 0},
        {"mqtt://host:0", false, false, "", 0},
        {"mqtt://host:65536", false, false, "", 0},
        {"mqtt://host:12x", false, false, "", 0},
        {"mqtt://user@host", false, false, "", 0},
        {"mqtt://host/path", false, false, "", 0},
        {"mqtt://[::1", false, false, "", 0},
        {"http://host", false, false, "", 0},
    };
    for (const auto &c : cases) {
        const std::optional<MqttUrl> url = ParseMqttUrl(c.url);
        // ASSERT on has_value keeps the field checks below from dereferencing an empty optional.
        ASSERT_EQ(url.has_value(), c.valid) << c.url;
        if (!url)
            continue;
        EXPECT_EQ(url->tls, c.tls) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
    }
}

// The rejected names include the empty name, the MQTT topic characters '/', '+' and '#', a space,
// and 65 characters.
TEST(MqttDiscovery, NamesThatHomeAssistantTakesAndPayloadsThatAreJson) {
    for (const char *name : {"kitchen", "host-1.lan", "a_b"})
        EXPECT_TRUE(ValidDisplayName(name)) << name;
    for (const std::string &name :
         std::vector<std::string>{"", "a/b", "a+", "#", "with space", std::string(65, 'a')})
        EXPECT_FALSE(ValidDisplayName(name)) << name;

    // A name with a dot stands in Home Assistant's ids as an underscore.
    const std::vector<Announcement> announcements = DiscoveryAnnouncements("host-1.lan", "1.2");
    // One announcement is a text entity for the standing message and the other a notify entity for
    // notices, both under the same node id.
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[0].topic, "homeassistant/text/orvane_host-1_lan/standing/config");
    EXPECT_EQ(announcements[1].topic, "homeassistant/notify/orvane_host-1_lan/notice/config");
    for (const Announcement &announcement : announcements) {
        const auto config = nlohmann::json::parse(announcement.payload);
        // The command topic keeps the display name exactly as given, dot included; only the
        // discovery ids replace it.
        EXPECT_EQ(config.at("command_topic"), "orvane/host-1.lan/message");
        EXPECT_EQ(config.at("device").at("sw_version"), "1.2");
    }

    // With an empty id only a null id is written, while the other fields are left out; quotes are
    // escaped and non-ASCII text stays as UTF-8.
    EXPECT_EQ(ShowingPayload("", "", ""), R"({"id":null})");
    EXPECT_EQ(ShowingPayload("m1", "info", "Grüße \"x\""),
              R"({"id":"m1","priority":"info","text":"Grüße \"x\""})");
}

} // namespace
