// Feeds arbitrary bytes to the character count the window and orvane-cli share. ASan catches any
// read outside the text; the checks below catch clusters that lose, repeat or reorder a byte, and
// a conversion that does not give one byte per character.
#include "core/typed_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string joined;
    for (const std::string_view cluster : GraphemeClusters(text)) {
        if (cluster.empty())
            std::abort();
        joined += cluster;
    }
    if (joined != text)
        std::abort();
    const std::vector<std::string> characters = TextCharacters(text);
    if (FontText(characters).size() != characters.size())
        std::abort();
    return 0;
}
