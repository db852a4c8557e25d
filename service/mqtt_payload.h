#pragma once

#include "core/service_protocol.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What the MQTT bridge reads from the payloads of its topics, as plain functions: the service's
// requests they give, or why a payload gives none. JSON is read with nlohmann-json.
//
// A message payload is plain UTF-8 text, or a JSON object (its first byte past blanks a '{', or a
// '[' that starts valid JSON) with the keys:
//   text      the text (not with frames)
//   mode      "static" (up to 8 characters, one a cell), "scroll" or "pages"; when absent,
//             static for text of up to 8 characters and scroll for longer
//   frames    an array of strings: a sequence file's lines, a frame each (or one pattern line)
//   priority  "background", "info", "foreground" or "alert"
//   id        1 to 64 letters, digits or . _ : -
//   for       the seconds it shows (a number above 0); repeat: the passes (a whole number from 1)
//   expires   the seconds from now after which it is gone, shown or not
// Any other key, or a value of another type or out of range, refuses the payload.
//
// A retained payload is the standing content: id "standing", priority background, shown until
// withdrawn, unless the payload says otherwise. Any other is a notice: a fresh id, priority info,
// for 5 s when static and one pass when it scrolls, pages or plays frames.

// The largest payload read; a larger one is dropped unread.
inline constexpr std::size_t kMaxMqttPayload = 2 * 1024 * 1024;
// How deep a JSON payload may nest arrays and objects.
inline constexpr std::size_t kMaxJsonDepth = 8;
inline constexpr const char *kStandingId = "standing";

struct MqttPost {
    PostRequest post;
    // For frames.
    std::vector<std::string> frameLines;
    // Why the payload gives no post; empty when it gives one.
    std::string error;
};

// The post a message payload gives; standing for a retained one. The id is left empty for a
// notice that names none.
MqttPost ParseMessagePayload(std::string_view payload, bool standing);

// Whether text is valid UTF-8 throughout.
bool ValidUtf8(std::string_view text);

// What the service's showing topic says: {"id":ID,"priority":P} with "text" when text is not
// empty; {"id":null} for the idle content (an empty id).
std::string ShowingPayload(std::string_view id, std::string_view priority, std::string_view text);
