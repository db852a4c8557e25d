#include "link/stream_decoder.h"

#include "core/font.h"
#include "core/typed_text.h"
#include "link/display_protocol.h"
#include "link/serial_port.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream that the upload itself puts on a line for the frame, so that the decoder is held to
// what the window and orvane-cli really send.
Bytes UploadStream(const DotMatrixFrame &frame) {
    PseudoTerminal terminal;
    SerialPort port;
    EXPECT_EQ(OpenPort(port.handle, terminal.Device(), kDisplayBaud, false), 0u);
    UploadFrame(port, frame);
    ClosePort(port.handle);
    return terminal.ReadMaster(200, std::chrono::milliseconds(50));
}

DotMatrixFrame Text(const char *text) {
    DotMatrixFrame frame;
    DrawText(frame, FontText(TextCharacters(text)));
    return frame;
}

DotMatrixFrame Codes(std::initializer_list<std::pair<int, ColumnCode>> codes) {
    DotMatrixFrame frame;
    for (const auto &[k, code] : codes)
        frame.DecodeColumn(k / kColumns, k % kColumns, code);
    return frame;
}

// The events of a run, one word each: "frame", "probe", or "error 0x41@7#8" for byte 0x41 at
// offset 7, stream byte 8.
std::vector<std::string> Events(StreamDecoder &decoder, const Bytes &bytes) {
    std::vector<std::string> events;
    for (const std::uint8_t byte : bytes) {
        const DecoderEvent event = decoder.Feed(byte);
        switch (event.kind) {
        case DecoderEvent::Kind::None:
            break;
        case DecoderEvent::Kind::Probe:
            events.push_back("probe");
            break;
        case DecoderEvent::Kind::Frame:
            events.push_back("frame");
            break;
        case DecoderEvent::Kind::Error: {
            char word[48];
            std::snprintf(word, sizeof word, "error 0x%02X@%llu#%d", event.byte,
                          static_cast<unsigned long long>(event.offset), event.streamByte);
            events.push_back(word);
            if (event.probe)
                events.push_back("probe");
            break;
        }
        }
    }
    return events;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Cut(const Bytes &bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + count);
}

Bytes With(Bytes bytes, std::size_t streamByte, std::uint8_t value) {
    bytes[streamByte - 1] = value;
    return bytes;
}

TEST(StreamDecoder, GivesBackEveryFrameTheUploadSends) {
    const DotMatrixFrame frames[] = {
        DotMatrixFrame{},
        Text("HELLO!"),
        Text("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f"),
        // The control bytes of the stream as column codes: DLE, STX, SYN, DC2.
        Codes({{0, 0x10}, {1, 0x02}, {5, 0x16}, {39, 0x12}, {38, 0x10}, {33, 0x02}}),
        Codes({{0, 0x80}}),
        Codes({{39, 0x02}}),
    };
    for (const DotMatrixFrame &frame : frames) {
        const Bytes stream = UploadStream(frame);
        ASSERT_EQ(stream.size(), 88u);
        StreamDecoder decoder;
        // Two in a row, the second after the first's closing DLE STX.
        EXPECT_EQ(Events(decoder, Cut(stream, 87)), std::vector<std::string>{});
        EXPECT_EQ(Events(decoder, Join({{stream.back()}, stream})),
                  (std::vector<std::string>{"frame", "frame"}));
        EXPECT_EQ(decoder.Frame(), frame);
        EXPECT_EQ(decoder.BytesFed(), 176u);
    }
}

TEST(StreamDecoder, AnswersEachPairOfSynBetweenStreams) {
    const Bytes stream = UploadStream(Text("SYN"));
    const Bytes syn{0x16};
    StreamDecoder decoder;
    EXPECT_EQ(Events(decoder, Join({syn, syn, syn, stream, syn, syn, syn, syn})),
              (std::vector<std::string>{"probe", "error 0x10@3#0", "frame", "probe", "probe"}));
    EXPECT_EQ(decoder.Frame(), Text("SYN"));
}

struct BrokenCase {
    const char *name;
    Bytes input;
    std::vector<std::string> events;
    // The frame after the input: the good one when a later stream got through, else dark.
    bool decoded;
};

TEST(StreamDecoder, ReportsTheFirstBadByteAndPicksUpAtTheNextDleStx) {
    const DotMatrixFrame good = Text("Resync");
    const Bytes stream = UploadStream(good);
    const Bytes junk{'A', 'B', 0x02, 0x13};
    const BrokenCase cases[] = {
        {"junk before a stream", Join({junk, stream}), {"error 0x41@0#0", "frame"}, true},
        {"wrong DC1", Join({With(stream, 3, 0x14), stream}), {"error 0x14@2#3", "frame"}, true},
        {"argument of DC1 not zero", With(stream, 4, 0x01), {"error 0x01@3#4"}, false},
        {"wrong DC3", With(stream, 5, 0x11), {"error 0x11@4#5"}, false},
        {"argument of DC3 not zero", With(stream, 6, 0xFF), {"error 0xFF@5#6"}, false},
        {"STX missing after the first DLE",
         Join({With(stream, 2, 'x'), stream}),
         {"error 0x78@1#2", "frame"},
         true},
        {"a pair without DC2", With(stream, 23, 0x11), {"error 0x11@22#23"}, false},
        {"last pair without DC2", With(stream, 85, 0x00), {"error 0x00@84#85"}, false},
        {"no DLE at the end", With(stream, 87, 0x12), {"error 0x12@86#87"}, false},
        {"no STX at the end", With(stream, 88, 0x03), {"error 0x03@87#88"}, false},
        // Cut where a DC2 was due: the next stream's DLE breaks it and opens that stream.
        {"cut before a command",
         Join({Cut(stream, 40), stream}),
         {"error 0x10@40#41", "frame"},
         true},
        // Cut where a code was due: the DLE passes as a code, and its STX opens the next stream.
        {"cut before a code", Join({Cut(stream, 41), stream}), {"error 0x02@42#43", "frame"}, true},
        {"cut before the closing STX",
         Join({Cut(stream, 87), stream}),
         {"error 0x10@87#88", "frame"},
         true},
        // Junk after an error goes unreported until a stream starts again.
        {"one report per break",
         Join({With(stream, 3, 'x'), junk, junk, stream}),
         {"error 0x78@2#3", "frame"},
         true},
        {"a stream broken by a probe",
         Join({Cut(stream, 20), {0x16, 0x16}, stream}),
         {"error 0x16@20#21", "probe", "frame"},
         true},
        {"a lone SYN", Join({{0x16, 'A'}, stream}), {"error 0x41@1#0", "frame"}, true},
        {"a stray DLE", Join({{0x10, 0x10, 'A'}, stream}), {"error 0x10@1#2", "frame"}, true},
    };
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.name);
        StreamDecoder decoder;
        EXPECT_EQ(Events(decoder, c.input), c.events);
        EXPECT_EQ(decoder.Frame(), c.decoded ? good : DotMatrixFrame{});
    }
}

// A sender that starts over probes first, wherever its last stream broke off.
TEST(StreamDecoder, AnswersTheProbeAfterAStreamCutAnywhere) {
    const Bytes stream = UploadStream(Text("cut"));
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut after stream byte " + std::to_string(cut));
        StreamDecoder decoder;
        const std::vector<std::string> events =
            Events(decoder, Join({Cut(stream, cut), {0x16, 0x16}}));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "probe");
        EXPECT_EQ(std::count(events.begin(), events.end(), "probe"), 1);
        // And it is in step again: the next probe and stream get through.
        EXPECT_EQ(Events(decoder, Join({{0x16, 0x16}, stream})),
                  (std::vector<std::string>{"probe", "frame"}));
    }
}

TEST(StreamDecoder, DescribesAnErrorWithTheByteAndWhereItCame) {
    const Bytes stream = UploadStream(DotMatrixFrame{});
    StreamDecoder decoder;
    std::vector<std::string> lines;
    for (const std::uint8_t byte : Join({{'A'}, With(stream, 9, 0x00)})) {
        const DecoderEvent event = decoder.Feed(byte);
        if (event.kind == DecoderEvent::Kind::Error)
            lines.push_back(DescribeError(event));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "byte 0x41 'A' at offset 0: expected DLE (0x10) to start a stream, or "
                         "SYN (0x16)",
                         "byte 0x00 at offset 9 (stream byte 9): expected DC2 (0x12) for cell 6, "
                         "column 0",
                     }));
}

} // namespace
