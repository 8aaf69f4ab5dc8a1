// UTF-8 for the whole program: checking, walking by character, encoding, and decoding
// Windows-1252.
//
// A character is a well-formed UTF-8 sequence (no overlong forms, no surrogates, nothing
// above U+10FFFF) or, where the bytes are not one, a single stray byte: so every byte
// belongs to exactly one character and any text can be walked and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace frondel {

// Bytes of the well-formed sequence at s[i], or 0 when the bytes there are not one.
// i < s.size().
size_t utf8SequenceLength(std::string_view s, size_t i);
// Bytes of the character at s[i]: its sequence, or 1 for a stray byte. i < s.size().
size_t utf8CharLength(std::string_view s, size_t i);
// The characters of s.
int64_t utf8CharCount(std::string_view s);
// True when every byte of s belongs to a well-formed sequence.
bool isValidUtf8(std::string_view s);
// Appends c as UTF-8; a value that is not a character (a surrogate, or above U+10FFFF)
// becomes U+FFFD.
void appendUtf8(std::string& out, char32_t c);
// Windows-1252 bytes to UTF-8; the five bytes it leaves undefined (0x81 0x8D 0x8F 0x90
// 0x9D) become the control characters of the same number.
std::string decodeCp1252(std::string_view bytes);

}  // namespace frondel
