// Feeds arbitrary line input to the display's stream decoder. Beyond crashes, the checks below
// catch an event on a byte that cannot cause it, an error whose byte or offset is not the one
// fed, and a decoder that fails to pick up again: whatever came before, two good streams in a row
// must end with the second one's frame.
#include "link/stream_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The upload stream of a frame whose 40 columns all carry code, so that the order of the pairs
// does not matter here.
std::vector<std::uint8_t> UniformStream(std::uint8_t code) {
    std::vector<std::uint8_t> stream{0x10, 0x02, 0x11, 0x00, 0x13, 0x00};
    for (int pair = 0; pair < kColumnCodes; ++pair)
        stream.insert(stream.end(), {0x12, code});
    stream.insert(stream.end(), {0x10, 0x02});
    return stream;
}

void Check(StreamDecoder &decoder, std::uint8_t byte) {
    const std::uint64_t offset = decoder.BytesFed();
    const DecoderEvent event = decoder.Feed(byte);
    switch (event.kind) {
    case DecoderEvent::Kind::None:
        break;
    case DecoderEvent::Kind::Probe:
        if (byte != 0x16)
            std::abort();
        break;
    case DecoderEvent::Kind::Frame:
        if (byte != 0x02)
            std::abort();
        break;
    case DecoderEvent::Kind::Error:
        if (event.byte != byte || event.offset != offset || event.streamByte < 0 ||
            event.streamByte > 88 || *event.expected == '\0')
            std::abort();
        break;
    }
    if (decoder.BytesFed() != offset + 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    StreamDecoder decoder;
    for (std::size_t i = 0; i < size; ++i)
        Check(decoder, data[i]);
    for (int index = 0; index < kDots; ++index)
        if (decoder.Frame().DotAt(index) != 0 && decoder.Frame().DotAt(index) != 1)
            std::abort();

    const std::uint8_t code = size > 0 ? data[0] : 0x00;
    const std::vector<std::uint8_t> stream = UniformStream(code);
    for (int copy = 0; copy < 2; ++copy)
        for (const std::uint8_t byte : stream)
            Check(decoder, byte);
    DotMatrixFrame expected;
    ColumnSequence codes;
    codes.fill(code);
    expected.DecodeAll(codes);
    if (!(decoder.Frame() == expected))
        std::abort();
    return 0;
}
