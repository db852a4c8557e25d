// Feeds arbitrary lines to an LCDproc session, as any client reaching the port may send them,
// then draws every screen it made. ASan and UBSan catch a read outside a line or a coordinate
// that overflows; the check catches a command line left without an answer, which a client
// waiting for its reply would wait on for ever.
#include "core/lcdproc_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    LcdprocSession session({4, 16});
    // A greeting first, most of the time, so that the commands past it are reached.
    if (!input.empty() && input.front() != '!')
        session.Handle("hello");
    // A few lines reach every command and widget; more only slow each run down.
    for (int lines = 0; lines < 16 && !input.empty(); ++lines) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        const auto args = SplitLcdprocLine(line);
        const LcdprocSession::Outcome out = session.Handle(line);
        if (out.replies.empty() && !out.bye && (!args || !args->empty()))
            std::abort();
    }
    // Drawn at a few times, not as whole sequences: a sequence is up to 480 of these drawings,
    // which would slow the run down without reaching more of the code.
    for (const LcdScreen &screen : session.Screens())
        for (const std::uint64_t tick : {0u, 1u, 7u, 100u})
            DrawLcdprocScreen(screen, tick);
    return 0;
}
