/*
 * Starts a program through posix_spawn with standard input on /dev/null, standard error always on
 * a pipe and standard output as ChildOutput picks, then collects both outputs as they arrive. Pump
 * is the one reader: it polls both pipe read ends into m_out and m_err until a deadline. ReadLine
 * and Finish build on Pump, and ReadLine moves m_lineStart forward through m_out. Finish reaps the
 * child and sets m_pid to -1, after which Signal and the destructor leave it alone.
 */
#include "tests/support/child_process.h"

#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ChildProcess::ChildProcess(const std::string &program, const std::vector<std::string> &args,
                           const std::vector<std::string> &env, ChildOutput output, int terminal) {
    int out[2], err[2];
    // Close-on-exec keeps every pipe end out of the program; the dup2 actions give it new
    // descriptors 1 and 2 without that flag, so those are the pipe ends it keeps.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    // argv and envp point into strings and envStrings, which must stay unchanged until posix_spawn
    // returns.
    std::vector<std::string> strings{program};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The given entries come first, ahead of every inherited variable.
    std::vector<std::string> envStrings(env);
    for (char **e = environ; *e != nullptr; ++e)
        envStrings.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output == ChildOutput::Pipe)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else if (output == ChildOutput::Closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else if (output == ChildOutput::Terminal)
        posix_spawn_file_actions_adddup2(&actions, terminal, 1);
    if (output == ChildOutput::Broken) {
        // The test's reading end goes before the spawn, so the pipe has no reader at all.
        ::close(out[0]);
        // With -1 here, Pump's poll ignores this end and its loop treats standard output as
        // already closed.
        out[0] = -1;
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const int failed =
        ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent drops its write ends so that a read sees end of file once the program and
    // whatever inherited its descriptors have closed theirs; Pump relies on that to stop.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_outPipe = out[0];
    m_errPipe = err[0];
    if (failed != 0)
        throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
    // A child not yet finished is killed and reaped so that no zombie stays behind.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_outPipe);
    ::close(m_errPipe);
}

bool ChildProcess::Pump(std::chrono::steady_clock::time_point deadline, bool untilLine) {
    while (m_outPipe >= 0 || m_errPipe >= 0) {
        if (untilLine && m_out.find('\n', m_lineStart) != std::string::npos)
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watch[2] = {{m_outPipe, POLLIN, 0}, {m_errPipe, POLLIN, 0}};
        if (::poll(watch, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (watch[i].revents == 0)
                continue;
            int &pipe = i == 0 ? m_outPipe : m_errPipe;
            char chunk[4096];
            const ssize_t got = ::read(pipe, chunk, sizeof chunk);
            // End of file or a read error closes that end and marks it -1, which ends the loop
            // once both ends are gone.
            if (got <= 0) {
                ::close(pipe);
                pipe = -1;
            } else {
                (i == 0 ? m_out : m_err).append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    // Both outputs are at end of file here: without untilLine that is success, with it only a line
    // already buffered counts.
    return !untilLine || m_out.find('\n', m_lineStart) != std::string::npos;
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    if (!Pump(std::chrono::steady_clock::now() + timeout, true))
        return "";
    // Example: m_out "ab\ncd\n" with m_lineStart 0 gives "ab" and moves m_lineStart to 3; the next
    // call gives "cd" and moves it to 6.
    const std::size_t end = m_out.find('\n', m_lineStart);
    std::string line = m_out.substr(m_lineStart, end - m_lineStart);
    m_lineStart = end + 1;
    return line;
}

int ChildProcess::Finish(std::chrono::milliseconds timeout) {
    if (m_pid <= 0)
        return m_status;
    // Reading to end of file first keeps the program from blocking on a full pipe before it exits;
    // a missed deadline kills it instead.
    if (!Pump(std::chrono::steady_clock::now() + timeout, false))
        ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return m_status;
}

void ChildProcess::Signal(int signal) const {
    // After Finish has reaped the child, m_pid is -1, so a pid the system may have reused is never
    // signalled.
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &env) {
    ChildProcess child(program, args, env);
    const int status = child.Finish();
    return {status, child.Out(), child.Err()};
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }
