#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// What the child's standard output is.
enum class ChildOutput {
    // A pipe the test reads.
    Pipe,
    // Closed: the program starts without descriptor 1.
    Closed,
    // A pipe whose reading end is already closed, so that a write to it raises SIGPIPE.
    Broken,
    // The terminal given as the constructor's terminal (a pseudo-terminal's slave), which the
    // test reads at its master end.
    Terminal,
};

// A program run by the tests, with its standard output and error captured through pipes and
// its standard input on /dev/null.
class ChildProcess {
public:
    // Starts program with args; each entry of env ("NAME=value") is added to the environment.
    ChildProcess(const std::string &program, const std::vector<std::string> &args,
                 const std::vector<std::string> &env = {}, ChildOutput output = ChildOutput::Pipe,
                 int terminal = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The next line of standard output without its line feed, or "" when none came in time.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Waits for the exit, killing the program when it outlives the timeout, and reads the rest
    // of both outputs. Returns the exit status, or -1 when it was killed or ended by a signal.
    int Finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    void Signal(int signal) const;
    // After Finish: the signal that ended the program, 0 when it exited; SIGKILL also when
    // Finish had to kill it.
    int EndSignal() const { return m_endSignal; }

    // Everything read so far, ReadLine's lines included.
    const std::string &Out() const { return m_out; }
    const std::string &Err() const { return m_err; }

private:
    // Reads what the pipes hold until the deadline; returns false when it passed.
    bool Pump(std::chrono::steady_clock::time_point deadline, bool untilLine);

    pid_t m_pid = -1;
    int m_outPipe = -1;
    int m_errPipe = -1;
    std::string m_out;
    std::string m_err;
    std::size_t m_lineStart = 0;
    int m_status = -1;
    int m_endSignal = 0;
};

struct ProgramResult {
    int status;
    std::string out;
    std::string err;
};

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::vector<std::string> &env = {});

// The first line of text, without its line feed.
std::string FirstLine(const std::string &text);
