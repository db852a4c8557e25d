#pragma once

#include "core/frame.h"

#include <cstdint>
#include <string>

// What one byte fed to the decoder completed.
struct DecoderEvent {
    enum class Kind {
        // Nothing yet: the byte was taken, or skipped while hunting for DLE STX.
        None,
        // The second of two SYN bytes between streams: the probe, which wants the id text.
        Probe,
        // The STX that ends a whole upload stream; the decoder's Frame() now holds it.
        Frame,
        // The byte breaks the form; see the fields below.
        Error,
    };
    Kind kind = Kind::None;

    // For Error only.
    std::uint8_t byte = 0;
    // The byte's offset in everything fed so far, counting from 0.
    std::uint64_t offset = 0;
    // Where the byte fell in the stream it broke, 1-88 as the upload counts its bytes; 0 when it
    // came between streams or after a lone SYN.
    int streamByte = 0;
    // What was due there, such as "DC2 (0x12)".
    const char *expected = "";

    // The byte completes a probe, which wants the id text: always for Probe, and for an Error
    // whose SYN follows a SYN that the broken stream took as a column code.
    bool probe = false;
};

// Decodes the display's input, one byte at a time: probes (SYN SYN) between streams, and upload
// streams of DLE STX, DC1 00, DC3 00, 40 pairs of DC2 and a column code, DLE STX. The pairs come
// column 0 to 4 and within each column cell 7 down to cell 0; a code's bit 0 is ignored, as the
// frame ignores it.
//
// A stream cut anywhere, even where a column code was due, leaves the decoder ready for the next
// probe. After an error the decoder reports nothing more until a new stream starts at the next
// DLE STX, which may begin at the offending byte itself or at the byte just before it (a DLE taken
// as a column code). A stream found that way is reported on only from its DC1 on, since its DLE STX
// may be the close of the broken stream. SYN bytes in that time still count towards a probe.
class StreamDecoder {
public:
    DecoderEvent Feed(std::uint8_t byte);

    // The frame of the last complete stream (all dark before the first); a stream in progress or
    // one broken off leaves it as it was.
    const DotMatrixFrame &Frame() const { return m_frame; }
    std::uint64_t BytesFed() const { return m_fed; }

private:
    enum class State { Idle, AfterDle, InStream };

    DecoderEvent Idle(std::uint8_t byte);
    DecoderEvent InStream(std::uint8_t byte, std::uint8_t previous);
    // previous is the byte fed before this one.
    DecoderEvent Fail(std::uint8_t byte, std::uint64_t offset, int streamByte, const char *expected,
                      std::uint8_t previous);
    void StartStream();

    State m_state = State::Idle;
    // Within a stream: the number of its bytes taken so far, 2-87.
    int m_position = 0;
    // A first SYN came between streams.
    bool m_synPending = false;
    // False from an error until a stream gets past its DC1, so one break gives one report.
    bool m_reporting = true;
    std::uint8_t m_previous = 0;
    std::uint64_t m_fed = 0;
    ColumnSequence m_codes{};
    DotMatrixFrame m_frame;
};

// "0x41 'A'" for a printable byte, "0x10" for any other: the form errors name bytes in.
std::string DescribeByte(std::uint8_t byte);

// The one-line report of an Error event, naming the pair for a DC2 that was due: "byte 0x41 'A'
// at offset 7 (stream byte 9): expected DC2 (0x12) for cell 6, column 0".
std::string DescribeError(const DecoderEvent &error);
