#pragma once

#include <string>
#include <string_view>
#include <vector>

// Home Assistant's MQTT discovery of one display: retained configurations under
// homeassistant/ that make it a device with a text entity (the standing content, on the message
// topic, retained) and a notify entity (a notice on the message topic), both available while the
// state topic says online.

// The topics of one display, all under orvane/NAME/.
struct MqttTopics {
    explicit MqttTopics(std::string_view name);
    std::string base;
    std::string message;
    std::string withdraw;
    std::string clear;
    std::string state;
    std::string showing;
};

// Whether name can name a display in topics and in discovery: 1 to 64 letters, digits or . _ -
// (a host name fits).
bool ValidDisplayName(std::string_view name);

struct Announcement {
    std::string topic;
    std::string payload;
};

// The discovery configurations of the display name, for a service of the version.
std::vector<Announcement> DiscoveryAnnouncements(std::string_view name, std::string_view version);
