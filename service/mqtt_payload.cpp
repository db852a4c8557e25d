/*
 * Turns an MQTT message payload into a service post, and builds the payload of the showing topic.
 * ParseMessagePayload bounds the size and checks UTF-8. It then either reads a JSON object through
 * ParseJson, ReadKeys and ReadObject, or takes the whole payload as text, and last fills in the
 * defaults of a standing post or a notice. Given carries from the key reading to those defaults
 * which keys were present, since a post's fields cannot tell a default from a given value. Each
 * step stops at the first fault, with its reason in MqttPost::error.
 */
#include "service/mqtt_payload.h"

#include "core/typed_text.h"
#include "core/utf8.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace {

using Json = nlohmann::json;
using Life = MessageSchedule::Life;

// Text of up to this many characters shows static, a cell each; longer text scrolls.
constexpr std::size_t kStaticCells = 8;
constexpr std::chrono::seconds kNoticeTime{5};

std::optional<std::chrono::milliseconds> Seconds(const Json &value) {
    if (!value.is_number())
        return std::nullopt;
    const double seconds = value.get<double>();
    // Written negated so that NaN, false in every comparison, is refused too.
    if (!(seconds > 0 && seconds <= kMaxServiceSeconds))
        return std::nullopt;
    const auto ms = std::chrono::milliseconds(std::llround(seconds * 1000));
    // A value that rounds to no milliseconds is refused: 0.0004 gives 0 ms, while 1.5 gives 1500
    // ms.
    return ms.count() > 0 ? std::optional(ms) : std::nullopt;
}

// The JSON value of payload, or a null with error set. The depth is checked as the parser goes,
// so a deep payload is refused without building it.
Json ParseJson(std::string_view payload, std::string &error) {
    bool tooDeep = false;
    Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t event, Json &) {
        // The outermost value starts at depth 0, so with a bound of 8, eight levels pass and the
        // ninth nested object or array is refused.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= kMaxJsonDepth)
            tooDeep = true;
        // Once set, every later callback returns false too, so the parser keeps nothing more.
        return !tooDeep;
    };
    // Without exceptions, invalid JSON comes back as a discarded value rather than a throw.
    Json value = Json::parse(payload.begin(), payload.end(), bound, false);
    if (tooDeep)
        error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth);
    else if (value.is_discarded())
        error = "not valid JSON";
    return error.empty() ? value : Json();
}

// What a payload's keys gave beside the post itself.
struct Given {
    std::optional<std::string> mode;
    bool life = false;
    bool priority = false;
};

// Reads the keys of object into result.post and result.frameLines; false, with result.error set,
// at the first one that is wrong.
bool ReadKeys(const Json &object, MqttPost &result, Given &given) {
    std::optional<std::string> &mode = given.mode;
    bool &hasLife = given.life;
    PostRequest &post = result.post;
    // Returns false so that each check can end ReadKeys with return refuse(...); the message
    // quotes the key, as in 'mode' is not a string.
    const auto refuse = [&](const std::string &key, const char *wants) {
        result.error = "'" + key + "' " + wants;
        return false;
    };
    // Keys are taken in the order the object keeps them, and the first wrong one ends the reading.
    for (const auto &[key, value] : object.items()) {
        if (key == "text") {
            if (!value.is_string())
                return refuse(key, "is not a string");
            post.text = value.get<std::string>();
        } else if (key == "mode") {
            if (!value.is_string())
                return refuse(key, "is not a string");
            mode = value.get<std::string>();
        } else if (key == "priority") {
            // A priority that is not a string meets the same refusal as an unknown name.
            const auto priority =
                value.is_string() ? ParsePriority(value.get<std::string>()) : std::nullopt;
            if (!priority)
                return refuse(key, "is not background, info, foreground or alert");
            post.priority = *priority;
            given.priority = true;
        } else if (key == "id") {
            if (!value.is_string() || !ValidMessageId(value.get<std::string>()))
                return refuse(key, "is not 1 to 64 letters, digits or . _ : -");
            post.id = value.get<std::string>();
        } else if (key == "for") {
            const auto time = Seconds(value);
            // Both for and repeat set the life, so whichever is read second is refused, in either
            // order.
            if (!time || hasLife)
                return refuse(key, hasLife ? "and 'repeat' are two lives; give one"
                                           : "is not a number of seconds above 0");
            post.life = Life::For(*time);
            hasLife = true;
        } else if (key == "repeat") {
            // is_number_unsigned refuses negative and fractional numbers; 0 is refused apart.
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0 || hasLife)
                return refuse(key, hasLife ? "and 'for' are two lives; give one"
                                           : "is not a whole number of passes from 1");
            post.life = Life::Times(value.get<std::uint64_t>());
            hasLife = true;
        } else if (key == "expires") {
            // Expiry is kept apart from the life, so it may join for or repeat.
            post.expiresIn = Seconds(value);
            if (!post.expiresIn)
                return refuse(key, "is not a number of seconds above 0");
        } else if (key == "frames") {
            if (!value.is_array() || value.empty() || value.size() > kMaxFrames + 2)
                return refuse(key, "is not an array of 1 to 10000 lines");
            for (const Json &line : value) {
                if (!line.is_string())
                    return refuse(key, "holds a line that is not a string");
                result.frameLines.push_back(line.get<std::string>());
            }
        } else {
            return refuse(key, "is no key of a message");
        }
    }
    return true;
}

bool ReadObject(const Json &object, MqttPost &result, Given &given) {
    if (!ReadKeys(object, result, given))
        return false;
    const std::optional<std::string> &mode = given.mode;
    PostRequest &post = result.post;
    // Tested on the object, so an empty text still counts as given and reaches the mode checks.
    const bool hasText = object.contains("text");
    if (!result.frameLines.empty()) {
        if (hasText || mode) {
            result.error = "'frames' takes no 'text' or 'mode'";
            return false;
        }
        post.kind = ContentKind::Frames;
        post.frameCount = result.frameLines.size();
    } else if (!hasText) {
        result.error = "a message needs 'text' or 'frames'";
        return false;
    } else if (!mode) {
        // Counted by TextCharacters rather than in bytes: 8 characters stay static, 9 scroll.
        post.kind = TextCharacters(post.text).size() <= kStaticCells ? ContentKind::Text
                                                                     : ContentKind::Scroll;
    } else if (*mode == "static") {
        post.kind = ContentKind::Text;
    } else if (*mode == "scroll") {
        post.kind = ContentKind::Scroll;
    } else if (*mode == "pages") {
        post.kind = ContentKind::Pages;
    } else {
        result.error = "'mode' is not static, scroll or pages";
        return false;
    }
    return true;
}

// Whether payload is to be read as JSON: an object, or anything else that parses when it starts
// as an array would (so that "[door] open" stays text).
bool LooksLikeJson(std::string_view payload) {
    const std::size_t first = payload.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return false;
    if (payload[first] == '{')
        return true;
    // [door] open is not valid JSON, so it stays text; [1,2] is, and is then refused as not an
    // object.
    return payload[first] == '[' && Json::accept(payload.begin(), payload.end());
}

} // namespace

bool ValidUtf8(std::string_view text) {
    while (!text.empty()) {
        char32_t code = 0;
        // A length of 0 marks a bad sequence; stopping there also keeps the loop from spinning
        // without advancing.
        const std::size_t length = DecodeUtf8(text, code);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

MqttPost ParseMessagePayload(std::string_view payload, bool standing) {
    MqttPost result;
    Given given;
    // Size comes first, so an oversized payload is never scanned.
    if (payload.size() > kMaxMqttPayload) {
        result.error = "larger than " + std::to_string(kMaxMqttPayload) + " bytes";
        return result;
    }
    // Checked before the two paths part, so both JSON and plain text hold only UTF-8.
    if (!ValidUtf8(payload)) {
        result.error = "not UTF-8";
        return result;
    }
    if (LooksLikeJson(payload)) {
        const Json value = ParseJson(payload, result.error);
        if (!result.error.empty())
            return result;
        if (!value.is_object()) {
            result.error = "JSON that is not an object";
            return result;
        }
        if (!ReadObject(value, result, given))
            return result;
    } else {
        // A line break that ends the text is the publisher's, not the message's.
        while (!payload.empty() && (payload.back() == '\n' || payload.back() == '\r'))
            payload.remove_suffix(1);
        // A payload of only line breaks is empty once they are stripped.
        if (payload.empty()) {
            result.error = "empty";
            return result;
        }
        // Plain text brings no keys, so Given stays empty and every default below applies.
        result.post.text = payload;
        result.post.kind = TextCharacters(payload).size() <= kStaticCells ? ContentKind::Text
                                                                          : ContentKind::Scroll;
    }
    PostRequest &post = result.post;
    if (standing) {
        // An id or priority the payload gave is kept; only missing ones take the standing
        // defaults.
        if (post.id.empty())
            post.id = kStandingId;
        // Standing content sits under everything else unless it says otherwise.
        if (!given.priority)
            post.priority = MessageSchedule::Priority::Background;
    } else if (!given.life) {
        // A notice's id stays empty here; its life defaults to 5 s for static text and one pass
        // otherwise.
        post.life = post.kind == ContentKind::Text ? Life::For(kNoticeTime) : Life::Once();
    }
    return result;
}

std::string ShowingPayload(std::string_view id, std::string_view priority, std::string_view text) {
    Json showing;
    if (id.empty()) {
        showing["id"] = nullptr;
    } else {
        showing["id"] = id;
        showing["priority"] = priority;
        if (!text.empty())
            showing["text"] = text;
    }
    // Compact output with non-ASCII left as is; invalid UTF-8 is replaced rather than made to
    // throw.
    return showing.dump(-1, ' ', false, Json::error_handler_t::replace);
}
