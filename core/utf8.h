#pragma once

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence at the start of text, with the code point it encodes in
// code; 0, with code unchanged, when text is empty or starts with anything else (a stray or cut
// sequence, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, char32_t &code);
