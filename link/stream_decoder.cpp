#include "link/stream_decoder.h"

#include "link/display_protocol.h"

#include <cstdio>

namespace {

// Stream bytes 7-86 are the 40 pairs; the last pair ends at byte 86.
constexpr int kFirstPairByte = 7;
constexpr int kTrailerByte = kFirstPairByte + 2 * kColumnCodes;
constexpr int kStreamBytes = kTrailerByte + 1;

DecoderEvent Event(DecoderEvent::Kind kind) {
    DecoderEvent event;
    event.kind = kind;
    return event;
}

} // namespace

DecoderEvent StreamDecoder::Feed(std::uint8_t byte) {
    const std::uint8_t previous = m_previous;
    m_previous = byte;
    ++m_fed;
    switch (m_state) {
    case State::Idle:
        return Idle(byte);
    case State::AfterDle:
        if (byte == kStx) {
            StartStream();
            return {};
        }
        return Fail(byte, m_fed - 1, 2, "STX (0x02) after DLE", previous);
    case State::InStream:
        break;
    }
    return InStream(byte, previous);
}

DecoderEvent StreamDecoder::Idle(std::uint8_t byte) {
    if (byte == kSyn) {
        m_synPending = !m_synPending;
        DecoderEvent event =
            Event(m_synPending ? DecoderEvent::Kind::None : DecoderEvent::Kind::Probe);
        event.probe = !m_synPending;
        return event;
    }
    if (m_synPending)
        return Fail(byte, m_fed - 1, 0, "a second SYN (0x16)", kSyn);
    if (byte == kDle) {
        m_state = State::AfterDle;
        return {};
    }
    if (!m_reporting)
        return {};
    return Fail(byte, m_fed - 1, 0, "DLE (0x10) to start a stream, or SYN (0x16)", 0);
}

DecoderEvent StreamDecoder::InStream(std::uint8_t byte, std::uint8_t previous) {
    const int number = m_position + 1;
    const std::uint64_t offset = m_fed - 1;
    if (number >= kFirstPairByte && number < kTrailerByte) {
        const int pair = (number - kFirstPairByte) / 2;
        const PairSlot slot = SlotOfPair(pair);
        if (number % 2 == 0) {
            m_codes[kColumns * slot.cell + slot.column] = byte;
        } else if (byte != kDc2) {
            return Fail(byte, offset, number, "DC2 (0x12)", previous);
        }
        m_position = number;
        return {};
    }

    struct Due {
        std::uint8_t byte;
        const char *text;
    };
    static constexpr Due kHead[] = {{kDc1, "DC1 (0x11)"},
                                    {0x00, "0x00 after DC1"},
                                    {kDc3, "DC3 (0x13)"},
                                    {0x00, "0x00 after DC3"}};
    const Due due = number < kFirstPairByte  ? kHead[number - 3]
                    : number == kTrailerByte ? Due{kDle, "DLE (0x10) to end the stream"}
                                             : Due{kStx, "STX (0x02) to end the stream"};
    if (byte != due.byte)
        return Fail(byte, offset, number, due.text, previous);
    if (number < kStreamBytes) {
        // A stream found while hunting may be the close of the broken one; only its DC1 shows
        // that it really opens a stream.
        if (number == 3)
            m_reporting = true;
        m_position = number;
        return {};
    }
    m_frame.DecodeAll(m_codes);
    m_state = State::Idle;
    m_reporting = true;
    return Event(DecoderEvent::Kind::Frame);
}

DecoderEvent StreamDecoder::Fail(std::uint8_t byte, std::uint64_t offset, int streamByte,
                                 const char *expected, std::uint8_t previous) {
    // A stream cut where a code was due takes the probe's first SYN as that code; the second one
    // then breaks the stream, and the two are the probe that a sender starting over sends.
    const bool probe = byte == kSyn && previous == kSyn && m_state == State::InStream;
    DecoderEvent event;
    if (m_reporting)
        event = {DecoderEvent::Kind::Error, byte, offset, streamByte, expected};
    else if (probe)
        event.kind = DecoderEvent::Kind::Probe;
    event.probe = probe;
    m_reporting = false;
    m_synPending = false;

    // The offending byte may itself open the next stream: a DLE, or the STX of a DLE that the
    // stream took as a column code.
    if (byte == kStx && previous == kDle) {
        StartStream();
    } else if (byte == kDle) {
        m_state = State::AfterDle;
    } else {
        m_state = State::Idle;
        m_synPending = byte == kSyn && !probe;
    }
    return event;
}

void StreamDecoder::StartStream() {
    m_state = State::InStream;
    m_position = 2;
    m_codes = {};
    m_synPending = false;
}

std::string DescribeByte(std::uint8_t byte) {
    char text[16];
    if (byte >= 0x20 && byte < 0x7F)
        std::snprintf(text, sizeof text, "0x%02X '%c'", byte, byte);
    else
        std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

std::string DescribeError(const DecoderEvent &error) {
    std::string line =
        "byte " + DescribeByte(error.byte) + " at offset " + std::to_string(error.offset);
    if (error.streamByte > 0)
        line += " (stream byte " + std::to_string(error.streamByte) + ")";
    line += std::string(": expected ") + error.expected;
    if (error.streamByte >= kFirstPairByte && error.streamByte < kTrailerByte) {
        const PairSlot slot = SlotOfPair((error.streamByte - kFirstPairByte) / 2);
        line +=
            " for cell " + std::to_string(slot.cell) + ", column " + std::to_string(slot.column);
    }
    return line;
}
