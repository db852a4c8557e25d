#pragma once

#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Debian's mosquitto broker, started by a test on a free port of 127.0.0.1 with a configuration
// of its own (anonymous clients or one user, plain or TLS, no persistence), and its clients
// mosquitto_pub and mosquitto_sub to publish and read with.
class MosquittoBroker {
public:
    // Why a test that needs the broker skips, when Installed() is false.
    static constexpr const char *kMissing =
        "mosquitto is not installed (Debian packages mosquitto and mosquitto-clients; "
        "scripts/packages installs them)";
    static bool Installed();

    // A user the broker lets in; with one, it lets in nobody else, and the clients here log in.
    struct Login {
        std::string user;
        std::string password;
    };

    // With Tls the broker speaks only TLS, its certificate (for the IP address 127.0.0.1) signed
    // by a CA that openssl makes for it in the scratch folder.
    enum class Transport { Plain, Tls };

    // Starts the broker and waits until it listens; throws std::runtime_error when it does not.
    explicit MosquittoBroker(std::optional<Login> login = std::nullopt,
                             Transport transport = Transport::Plain);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    std::uint16_t Port() const { return m_port; }
    // mqtt://127.0.0.1:PORT, or mqtts:// with TLS.
    std::string Url() const;
    // With TLS, the file of the CA that signed the broker's certificate.
    std::string CaFile() const { return m_folder / "ca.pem"; }
    // Makes a CA of another name at path, in the same way: one that did not sign the broker's.
    static void MakeCa(const std::string &folder, const std::string &name);
    // Ends the broker with SIGTERM (its clients lose the connection) and waits for it.
    void Stop();
    // Starts it again on the same port, empty: nothing is kept across.
    void Start();

    // Publishes payload (any bytes, empty for a zero-length one) at QoS 1 with mosquitto_pub;
    // true when it exited 0.
    bool Publish(const std::string &topic, const std::string &payload, bool retain = false) const;
    // The first payload mosquitto_sub reads on topic (a retained one first), or nothing when
    // none came within the timeout.
    std::optional<std::string> Read(const std::string &topic,
                                    std::chrono::seconds timeout = std::chrono::seconds(5)) const;
    // Reads topic until its payload is expected; false when it never was within the timeout.
    bool Await(const std::string &topic, const std::string &expected,
               std::chrono::seconds timeout = std::chrono::seconds(10)) const;

private:
    // What mosquitto_pub and mosquitto_sub are given to reach the broker.
    std::vector<std::string> ClientArgs() const;

    ScratchFolder m_folder;
    std::optional<Login> m_login;
    bool m_tls = false;
    std::uint16_t m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
};
