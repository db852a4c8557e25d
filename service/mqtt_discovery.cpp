/*
 * Derives a display's topics from its name and builds Home Assistant's two discovery
 * configurations for it. MqttTopics puts every topic under orvane/NAME/. DiscoveryAnnouncements
 * takes the message and state topics from it for two JSON entities that share one device block,
 * and pairs each dump with its homeassistant/COMPONENT/NODE/OBJECT/config topic. ValidDisplayName
 * separately checks a name's length and characters.
 */
#include "service/mqtt_discovery.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::json;

// Home Assistant takes only these in a node id or an object id.
std::string NodeId(std::string_view name) {
    // The name kitchen.hall gives the node orvane_kitchen_hall; only dots are replaced.
    std::string id = "orvane_" + std::string(name);
    std::replace(id.begin(), id.end(), '.', '_');
    return id;
}

// Reads a standing message published as JSON back as its text.
constexpr const char *kTextOfPayload =
    "{{ value_json.text if value_json is defined and value_json is mapping else value }}";

} // namespace

// Members are initialised in declaration order, and base comes first, so each topic can be built
// from it.
MqttTopics::MqttTopics(std::string_view name)
    : base("orvane/" + std::string(name) + "/"), message(base + "message"),
      withdraw(base + "withdraw"), clear(base + "clear"), state(base + "state"),
      showing(base + "showing") {}

bool ValidDisplayName(std::string_view name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

std::vector<Announcement> DiscoveryAnnouncements(std::string_view name, std::string_view version) {
    const MqttTopics topics(name);
    const std::string node = NodeId(name);
    const Json device = {
        {"identifiers", {node}},    {"name", "Orvane display " + std::string(name)},
        {"manufacturer", "Orvane"}, {"model", "LED display of 8 cells of 5 x 7 dots"},
        {"sw_version", version},
    };
    // Only the unique_id differs between the entities, so both sit under the one device and go
    // unavailable together.
    const auto entity = [&](const char *object, const char *title) {
        return Json{
            {"name", title},
            {"unique_id", node + "_" + object},
            {"command_topic", topics.message},
            {"qos", 1},
            {"availability_topic", topics.state},
            {"payload_available", "online"},
            {"payload_not_available", "offline"},
            {"device", device},
        };
    };
    // Retained, and reading its state back from the message topic, the text entity shows the
    // retained standing message as its value.
    Json text = entity("standing", "Standing message");
    text["retain"] = true;
    text["state_topic"] = topics.message;
    text["value_template"] = kTextOfPayload;
    text["max"] = 255;
    // Not retained, so a notice reaches only those subscribed at the time.
    Json notify = entity("notice", "Notice");
    notify["retain"] = false;
    const auto topic = [&](const char *component, const char *object) {
        return "homeassistant/" + std::string(component) + "/" + node + "/" + object + "/config";
    };
    return {{topic("text", "standing"), text.dump()}, {topic("notify", "notice"), notify.dump()}};
}
