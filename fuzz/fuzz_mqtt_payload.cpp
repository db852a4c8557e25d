// Feeds arbitrary payloads to the MQTT bridge's reader, which reads what anyone who may publish
// to the broker sends; the first byte says whether the payload came retained. ASan catches a read
// outside the payload and the JSON parser's depth running away; the checks catch a post the
// service would take for something else: an id it would refuse, a life that never shows, frames
// whose count is not their lines'.
#include "core/service_protocol.h"
#include "service/mqtt_payload.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool standing = (data[0] & 1) != 0;
    const std::string_view payload(reinterpret_cast<const char *>(data + 1), size - 1);
    const MqttPost parsed = ParseMessagePayload(payload, standing);
    if (!parsed.error.empty())
        return 0;
    const PostRequest &post = parsed.post;
    using Kind = MessageSchedule::Life::Kind;
    if (!ValidUtf8(payload) || (!post.id.empty() && !ValidMessageId(post.id)) ||
        (standing && post.id.empty()) ||
        (post.life.kind == Kind::Passes && post.life.passes == 0) ||
        (post.life.kind == Kind::Time && post.life.time <= MessageSchedule::Clock::duration{}) ||
        (post.expiresIn && post.expiresIn->count() <= 0))
        std::abort();
    if (post.kind == ContentKind::Frames) {
        if (post.frameCount != parsed.frameLines.size() || post.frameCount == 0 ||
            !post.text.empty())
            std::abort();
    } else if (!parsed.frameLines.empty() || post.kind == ContentKind::Clock) {
        std::abort();
    }
    return 0;
}
