/*
 * Holds one connection to the display service and turns each frame into a post request followed by
 * a one-frame sequence without loop, sent and answered in one exchange. Attach must come first; a
 * post the service accepts sets m_posted, so Release knows to send the withdraw before the
 * connection is dropped.
 */
#include "app/service_attachment.h"

#include "core/sequence.h"
#include "core/sequence_file.h"
#include "core/service_protocol.h"

#include <cerrno>

#include <unistd.h>

std::string ServiceAttachment::WindowId() { return "orvane-window-" + std::to_string(::getpid()); }

std::uint32_t ServiceAttachment::Attach(const std::string &socket, std::string id) {
    Release();
    auto connection = std::make_unique<ServiceConnection>();
    // A non-empty result from Open means failure; the new connection is then discarded, and since
    // Release already ran nothing stays held.
    if (!connection->Open(socket, kReplyTimeout).empty())
        return static_cast<std::uint32_t>(connection->LastError());
    m_connection = std::move(connection);
    m_socket = socket;
    m_id = std::move(id);
    m_posted = false;
    return 0;
}

UploadOutcome ServiceAttachment::Post(const DotMatrixFrame &frame) {
    if (!m_connection)
        return {kUploadBytes, false, EBADF};
    ServiceRequest request{RequestKind::Post, {}, {}};
    request.post.id = m_id;
    request.post.priority = MessageSchedule::Priority::Foreground;
    request.post.kind = ContentKind::Frames;
    request.post.frameCount = 1;
    Sequence sequence({TimedFrame{frame, kDefaultDurationMs}});
    sequence.SetLoop(false);
    std::string text = *FormatServiceRequest(request) + "\n" + FormatSequence(sequence);
    // The message must end in a newline whatever FormatSequence gives.
    if (text.back() != '\n')
        text += '\n';
    std::string reply;
    if (!m_connection->Exchange(text, reply, kReplyTimeout).empty()) {
        const auto error = static_cast<std::uint32_t>(m_connection->LastError());
        // A failed exchange counts the service as gone: the connection is dropped and deviceGone
        // is set.
        Drop();
        return {kUploadBytes, true, error};
    }
    const std::optional<ServiceReply> parsed = ParseServiceReply(reply);
    if (!parsed || !parsed->ok)
        return {kUploadBytes, false, EBUSY};
    m_posted = true;
    return {};
}

void ServiceAttachment::Release() {
    if (!m_connection)
        return;
    if (m_posted) {
        std::string reply;
        m_connection->Exchange("withdraw " + m_id + "\n", reply, kReplyTimeout);
    }
    Drop();
}

void ServiceAttachment::Drop() {
    m_connection.reset();
    m_posted = false;
}
