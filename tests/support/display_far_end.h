#pragma once

#include "core/frame.h"
#include "link/stream_decoder.h"
#include "tests/support/pseudo_terminal.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The display at the master end of a pseudo-terminal, as a program under test sees it: it
// answers each probe with an id text and decodes the upload streams into frames, in order.
class DisplayFarEnd {
public:
    explicit DisplayFarEnd(const PseudoTerminal &pty, std::string id = "TEST DISPLAY");

    // The next frame received, or nothing when none came within the timeout.
    std::optional<DotMatrixFrame>
    Next(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads frames until one equals frame; false when none did within the timeout.
    bool AwaitFrame(const DotMatrixFrame &frame,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Every frame received so far, and the stream errors (bytes that broke the form).
    const std::vector<DotMatrixFrame> &Frames() const { return m_frames; }
    std::size_t Errors() const { return m_errors; }

private:
    const PseudoTerminal &m_pty;
    std::string m_id;
    StreamDecoder m_decoder;
    std::vector<DotMatrixFrame> m_frames;
    // The frames received that Next has not yet given.
    std::size_t m_given = 0;
    std::size_t m_errors = 0;
};

// The frame of text drawn with the built-in font, one character a cell.
DotMatrixFrame TextFrame(const std::string &text);
