#include "tests/support/mosquitto_broker.h"

#include "tests/support/file_bytes.h"
#include "tests/support/loopback.h"
#include "tests/support/ser2net_server.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {
constexpr const char *kBroker = "/usr/sbin/mosquitto";
constexpr const char *kPub = "/usr/bin/mosquitto_pub";
constexpr const char *kSub = "/usr/bin/mosquitto_sub";
constexpr const char *kPasswd = "/usr/bin/mosquitto_passwd";
constexpr const char *kOpenssl = "/usr/bin/openssl";

// Any non-zero exit throws with openssl's standard error, so a test never runs without its keys.
void Openssl(const std::vector<std::string> &args) {
    const ProgramResult result = RunProgram(kOpenssl, args);
    if (result.status != 0)
        throw std::runtime_error("openssl " + args.front() + " failed: " + result.err);
}

// An EC key at folder/NAME.key and a request for subject (or, with ca, a self-signed
// certificate at folder/NAME.pem).
void KeyAnd(const std::string &folder, const std::string &name, const std::string &subject,
            bool ca) {
    // -nodes leaves the key unencrypted so that the broker reads it without a passphrase.
    std::vector<std::string> args = {"req",
                                     "-newkey",
                                     "ec",
                                     "-pkeyopt",
                                     "ec_paramgen_curve:prime256v1",
                                     "-nodes",
                                     "-subj",
                                     subject,
                                     "-keyout",
                                     folder + "/" + name + ".key",
                                     "-out",
                                     folder + "/" + name + (ca ? ".pem" : ".csr")};
    // -x509 turns the request into a self-signed certificate valid for two days.
    if (ca)
        args.insert(args.end(), {"-x509", "-days", "2"});
    Openssl(args);
}
} // namespace

void MosquittoBroker::MakeCa(const std::string &folder, const std::string &name) {
    KeyAnd(folder, name, "/CN=" + name, true);
}

bool MosquittoBroker::Installed() {
    for (const char *program : {kBroker, kPub, kSub, kPasswd, kOpenssl})
        if (::access(program, X_OK) != 0)
            return false;
    return true;
}

MosquittoBroker::MosquittoBroker(std::optional<Login> login, Transport transport)
    : m_login(std::move(login)), m_tls(transport == Transport::Tls), m_port(FreeTcpPort()) {
    std::ofstream config(m_folder / "mosquitto.conf");
    // The broker logs to standard error, which its ChildProcess captures through a pipe.
    config << "listener " << m_port << " 127.0.0.1\n"
           << "persistence false\n"
           << "log_dest stderr\n";
    if (m_tls) {
        const std::string folder = m_folder.Path();
        MakeCa(folder, "ca");
        KeyAnd(folder, "server", "/CN=127.0.0.1", false);
        WriteFile(m_folder / "server.ext", "subjectAltName=IP:127.0.0.1\n");
        Openssl({"x509", "-req", "-in", folder + "/server.csr", "-CA", CaFile(), "-CAkey",
                 folder + "/ca.key", "-CAcreateserial", "-days", "2", "-extfile",
                 folder + "/server.ext", "-out", folder + "/server.pem"});
        // Started as root, mosquitto reads them as the user mosquitto: throwaway keys, for
        // anyone to read.
        namespace fs = std::filesystem;
        // The folder becomes readable and searchable by all, and the server key is made readable
        // by group and others on top of its own bits.
        fs::permissions(m_folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
        fs::permissions(m_folder / "server.key", fs::perms::others_read | fs::perms::group_read,
                        fs::perm_options::add);
        config << "cafile " << CaFile() << "\ncertfile " << folder << "/server.pem\nkeyfile "
               << folder << "/server.key\n";
    }
    if (m_login) {
        const std::string passwords = m_folder / "passwords";
        // -c creates the password file and -b takes the password from the command line.
        if (RunProgram(kPasswd, {"-c", "-b", passwords, m_login->user, m_login->password}).status !=
            0)
            throw std::runtime_error("mosquitto_passwd did not write " + passwords);
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    } else {
        config << "allow_anonymous true\n";
    }
    // Closing flushes the configuration before the broker is started to read it.
    config.close();
    Start();
}

std::vector<std::string> MosquittoBroker::ClientArgs() const {
    // -q 1 makes each client publish or subscribe at quality of service 1.
    std::vector<std::string> args = {"-h", "127.0.0.1", "-p", std::to_string(m_port), "-q", "1"};
    if (m_tls)
        args.insert(args.end(), {"--cafile", CaFile()});
    if (m_login)
        args.insert(args.end(), {"-u", m_login->user, "-P", m_login->password});
    return args;
}

MosquittoBroker::~MosquittoBroker() { Stop(); }

std::string MosquittoBroker::Url() const {
    return (m_tls ? "mqtts://127.0.0.1:" : "mqtt://127.0.0.1:") + std::to_string(m_port);
}

void MosquittoBroker::Start() {
    m_process = std::make_unique<ChildProcess>(
        kBroker, std::vector<std::string>{"-c", m_folder / "mosquitto.conf"});
    // Checks every 10 ms for up to 500 tries, about five seconds.
    for (int tries = 0; tries < 500 && !Listening(m_port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Listening(m_port)) {
        Stop();
        throw std::runtime_error("mosquitto did not listen on " + std::to_string(m_port));
    }
}

void MosquittoBroker::Stop() {
    // Without a process, for instance after an earlier Stop, there is nothing to do.
    if (!m_process)
        return;
    // SIGTERM comes first; Finish kills the broker if it has not exited within 5 s.
    m_process->Signal(SIGTERM);
    m_process->Finish(std::chrono::seconds(5));
    m_process.reset();
}

bool MosquittoBroker::Publish(const std::string &topic, const std::string &payload,
                              bool retain) const {
    std::vector<std::string> args = ClientArgs();
    args.insert(args.end(), {"-t", topic});
    // From a file, so that any bytes and any size go as they are.
    const std::string file = m_folder / "payload";
    if (payload.empty()) {
        // An empty payload goes as -n, a message of no bytes.
        args.push_back("-n");
    } else {
        WriteFile(file, payload);
        args.insert(args.end(), {"-f", file});
    }
    // -r asks the broker to keep the message for later subscribers.
    if (retain)
        args.push_back("-r");
    return RunProgram(kPub, args).status == 0;
}

std::optional<std::string> MosquittoBroker::Read(const std::string &topic,
                                                 std::chrono::seconds timeout) const {
    std::vector<std::string> args = ClientArgs();
    // -C 1 ends mosquitto_sub after one message, and -W ends it after timeout seconds without one.
    args.insert(args.end(), {"-t", topic, "-C", "1", "-W", std::to_string(timeout.count())});
    const ProgramResult result = RunProgram(kSub, args);
    // A failed run or no output, as after a timeout, gives nothing.
    if (result.status != 0 || result.out.empty())
        return std::nullopt;
    // mosquitto_sub ends each payload with a line feed.
    return result.out.substr(0, result.out.size() - 1);
}

bool MosquittoBroker::Await(const std::string &topic, const std::string &expected,
                            std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // On a miss, Read returns nothing or another payload, and either compares unequal. Each
        // try waits up to a second, so a message that is not retained must be published while a
        // Read is subscribed.
        if (Read(topic, std::chrono::seconds(1)) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
