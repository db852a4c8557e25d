// Feeds arbitrary lines to the service's request parser, which reads what any local program
// sends. ASan catches a read outside the line; the check catches a request that does not format
// back into a line read as the same request, which orvane-cli and the service would then read
// differently.
#include "core/service_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const ParsedRequest parsed = ParseServiceRequest(line);
    if (!parsed.request) {
        if (parsed.error.reason.empty())
            std::abort();
        return 0;
    }
    const std::optional<std::string> formatted = FormatServiceRequest(*parsed.request);
    if (!formatted || ParseServiceRequest(*formatted).request != parsed.request)
        std::abort();
    return 0;
}
