#include "support/displaytext.h"

namespace frondel {

std::string displayText(std::string_view text, size_t maxChars) {
    // Byte offset of the character after the first maxChars: continuation bytes
    // (10xxxxxx) never start a character, so the cut never splits a sequence.
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) return std::string(text.substr(0, i)) + "\u2026";
        ++chars;
    }
    return std::string(text);
}

}  // namespace frondel
