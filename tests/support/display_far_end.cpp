/*
 * Plays the display at a pseudo-terminal's master end. Next reads the bytes the program under test
 * sends, feeds each one to the stream decoder, queues every decoded frame in m_frames and answers
 * probes with m_id. Frames are handed out in order through m_given, and AwaitFrame consumes them
 * through Next until one matches.
 */
#include "tests/support/display_far_end.h"

#include "core/font.h"
#include "core/typed_text.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

DisplayFarEnd::DisplayFarEnd(const PseudoTerminal &pty, std::string id)
    : m_pty(pty), m_id(std::move(id)) {}

std::optional<DotMatrixFrame> DisplayFarEnd::Next(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Queued frames are given before any read, even once the timeout has passed.
    while (m_given == m_frames.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd watch{m_pty.Master(), POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            continue;
        std::uint8_t buffer[1024];
        const ssize_t got = ::read(m_pty.Master(), buffer, sizeof buffer);
        // An interrupted read is retried; end of file or another error ends the wait.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        for (ssize_t i = 0; i < got; ++i) {
            const DecoderEvent event = m_decoder.Feed(buffer[i]);
            if (event.kind == DecoderEvent::Kind::Frame)
                m_frames.push_back(m_decoder.Frame());
            if (event.kind == DecoderEvent::Kind::Error)
                ++m_errors;
            // An empty id leaves probes unanswered.
            if ((event.kind == DecoderEvent::Kind::Probe || event.probe) && !m_id.empty())
                m_pty.WriteMaster(m_id);
        }
    }
    return m_frames[m_given++];
}

bool DisplayFarEnd::AwaitFrame(const DotMatrixFrame &frame, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Frames that do not match are consumed and are not seen again by Next.
    while (const std::optional<DotMatrixFrame> next =
               Next(std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now())))
        if (*next == frame)
            return true;
    return false;
}

DotMatrixFrame TextFrame(const std::string &text) {
    DotMatrixFrame frame;
    DrawText(frame, FontText(TextCharacters(text)));
    return frame;
}
