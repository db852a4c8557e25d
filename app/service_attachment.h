#pragma once

#include "core/frame.h"
#include "link/display_protocol.h"
#include "link/service_client.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// A window's hold on the display service (orvaned) in place of a port: each frame it sends is
// posted as one message of one frame, at foreground priority until withdrawn, always under the
// same id, so that what the window shows replaces itself while the service keeps its queue below
// it; messages of alert priority still take over. Letting go withdraws that message, and the
// queue shows again as it was.
class ServiceAttachment {
public:
    // How long a post or a withdraw waits for its reply: a service that answers later is taken
    // for one that is gone, so a window is never held up longer.
    static constexpr std::chrono::milliseconds kReplyTimeout{2000};

    // The id of the window's message in this process: "orvane-window-PID".
    static std::string WindowId();

    ServiceAttachment() = default;
    ~ServiceAttachment() { Release(); }
    ServiceAttachment(const ServiceAttachment &) = delete;
    ServiceAttachment &operator=(const ServiceAttachment &) = delete;

    // Lets go of any service held, then connects to the service at socket to post as id. Returns
    // 0 when a service answered, otherwise the error number of ServiceConnection's LastError
    // (nothing is then held).
    std::uint32_t Attach(const std::string &socket, std::string id = WindowId());
    bool IsAttached() const { return m_connection != nullptr; }
    const std::string &Socket() const { return m_socket; }
    const std::string &Id() const { return m_id; }

    // Posts frame as the window's message. The outcome as an upload's: nothing untaken when the
    // service took it; all kUploadBytes untaken, deviceGone and the connection's error when the
    // service is gone or gave no reply in time (nothing is held any more); all untaken with
    // EBUSY when the service refused the post (a full queue). Not attached: all untaken, EBADF.
    UploadOutcome Post(const DotMatrixFrame &frame);

    // Withdraws the window's message when one was posted, and closes the connection. The
    // withdraw is sent even after a stop signal: only its reply is then not waited for. Nothing
    // when not attached.
    void Release();
    // Closes the connection without a word, for a service found gone.
    void Drop();

private:
    std::unique_ptr<ServiceConnection> m_connection;
    std::string m_socket;
    std::string m_id;
    bool m_posted = false;
};
