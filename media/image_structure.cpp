#include "media/image_structure.h"

namespace {

// Reads bytes front to back; every read past the end fails and leaves the reader failed.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_at >= m_bytes.size(); }
    std::optional<int> Byte() {
        if (AtEnd())
            return std::nullopt;
        return static_cast<unsigned char>(m_bytes[m_at++]);
    }
    std::optional<int> LittleEndian16() {
        const auto low = Byte();
        const auto high = Byte();
        if (!high)
            return std::nullopt;
        return *low | *high << 8;
    }
    bool Skip(qsizetype count) {
        if (count < 0 || count > m_bytes.size() - m_at)
            return false;
        m_at += count;
        return true;
    }
    // Skips GIF data sub-blocks up to and including the empty one that ends them.
    bool SkipSubBlocks() {
        while (const auto length = Byte()) {
            if (*length == 0)
                return true;
            if (!Skip(*length))
                return false;
        }
        return false;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The bytes of a colour table that a packed field announces, 0 when it has none.
qsizetype ColourTableBytes(int packed) { return packed & 0x80 ? 3 << ((packed & 7) + 1) : 0; }

} // namespace

std::optional<GifStructure> ReadGifStructure(QByteArrayView bytes) {
    if (!bytes.startsWith("GIF87a") && !bytes.startsWith("GIF89a"))
        return std::nullopt;
    ByteReader reader(bytes);
    reader.Skip(6);
    const auto width = reader.LittleEndian16();
    const auto height = reader.LittleEndian16();
    const auto packed = reader.Byte();
    if (!packed || !reader.Skip(2))
        return std::nullopt;
    GifStructure gif;
    gif.screen = QSize(*width, *height);
    if (!reader.Skip(ColourTableBytes(*packed)))
        return gif;
    while (const auto introducer = reader.Byte()) {
        switch (*introducer) {
        case 0x3B: // the trailer
            gif.whole = true;
            return gif;
        case 0x21: // an extension: its label, then its sub-blocks
            if (!reader.Byte() || !reader.SkipSubBlocks())
                return gif;
            break;
        case 0x2C: { // an image: its descriptor, colour table, code size and data
            const bool descriptor = reader.Skip(8);
            const auto imagePacked = reader.Byte();
            if (!descriptor || !imagePacked || !reader.Skip(ColourTableBytes(*imagePacked)) ||
                !reader.Byte() || !reader.SkipSubBlocks())
                return gif;
            ++gif.frames;
            break;
        }
        default:
            return gif;
        }
    }
    return gif;
}

int JpegScans(QByteArrayView bytes) {
    if (!bytes.startsWith("\xFF\xD8"))
        return 0;
    ByteReader reader(bytes);
    reader.Skip(2);
    int scans = 0;
    while (!reader.AtEnd()) {
        if (reader.Byte() != 0xFF)
            continue; // entropy-coded data between the segments
        auto marker = reader.Byte();
        while (marker == 0xFF) // fill bytes before a marker
            marker = reader.Byte();
        // A stuffed zero and the restart markers belong to the coded data; so does a marker
        // without a length.
        if (!marker || *marker == 0x00 || (*marker >= 0xD0 && *marker <= 0xD7) || *marker == 0x01)
            continue;
        if (*marker == 0xD9) // the end of the image
            break;
        const auto high = reader.Byte();
        const auto low = reader.Byte();
        if (!low || !reader.Skip((*high << 8 | *low) - 2))
            break;
        if (*marker == 0xDA)
            ++scans;
    }
    return scans;
}
