#include "tests/support/mosquitto_broker.h"

#include "tests/support/file_bytes.h"
#include "tests/support/loopback.h"
#include "tests/support/ser2net_server.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {
constexpr const char *kBroker = "/usr/sbin/mosquitto";
constexpr const char *kPub = "/usr/bin/mosquitto_pub";
constexpr const char *kSub = "/usr/bin/mosquitto_sub";
constexpr const char *kPasswd = "/usr/bin/mosquitto_passwd";
} // namespace

bool MosquittoBroker::Installed() {
    for (const char *program : {kBroker, kPub, kSub, kPasswd})
        if (::access(program, X_OK) != 0)
            return false;
    return true;
}

MosquittoBroker::MosquittoBroker(std::optional<Login> login)
    : m_login(std::move(login)), m_port(FreeTcpPort()) {
    std::ofstream config(m_folder / "mosquitto.conf");
    config << "listener " << m_port << " 127.0.0.1\n"
           << "persistence false\n"
           << "log_dest stderr\n";
    if (m_login) {
        const std::string passwords = m_folder / "passwords";
        if (RunProgram(kPasswd, {"-c", "-b", passwords, m_login->user, m_login->password}).status !=
            0)
            throw std::runtime_error("mosquitto_passwd did not write " + passwords);
        config << "allow_anonymous false\npassword_file " << passwords << "\n";
    } else {
        config << "allow_anonymous true\n";
    }
    config.close();
    Start();
}

std::vector<std::string> MosquittoBroker::ClientArgs() const {
    std::vector<std::string> args = {"-h", "127.0.0.1", "-p", std::to_string(m_port), "-q", "1"};
    if (m_login)
        args.insert(args.end(), {"-u", m_login->user, "-P", m_login->password});
    return args;
}

MosquittoBroker::~MosquittoBroker() { Stop(); }

std::string MosquittoBroker::Url() const { return "mqtt://127.0.0.1:" + std::to_string(m_port); }

void MosquittoBroker::Start() {
    m_process = std::make_unique<ChildProcess>(
        kBroker, std::vector<std::string>{"-c", m_folder / "mosquitto.conf"});
    for (int tries = 0; tries < 500 && !Listening(m_port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Listening(m_port)) {
        Stop();
        throw std::runtime_error("mosquitto did not listen on " + std::to_string(m_port));
    }
}

void MosquittoBroker::Stop() {
    if (!m_process)
        return;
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
        args.push_back("-n");
    } else {
        WriteFile(file, payload);
        args.insert(args.end(), {"-f", file});
    }
    if (retain)
        args.push_back("-r");
    return RunProgram(kPub, args).status == 0;
}

std::optional<std::string> MosquittoBroker::Read(const std::string &topic,
                                                 std::chrono::seconds timeout) const {
    std::vector<std::string> args = ClientArgs();
    args.insert(args.end(), {"-t", topic, "-C", "1", "-W", std::to_string(timeout.count())});
    const ProgramResult result = RunProgram(kSub, args);
    if (result.status != 0 || result.out.empty())
        return std::nullopt;
    // mosquitto_sub ends each payload with a line feed.
    return result.out.substr(0, result.out.size() - 1);
}

bool MosquittoBroker::Await(const std::string &topic, const std::string &expected,
                            std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Read(topic, std::chrono::seconds(1)) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
