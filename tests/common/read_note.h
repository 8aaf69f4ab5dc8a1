// The boxes of a read as the readers word them: the first message of a read that stopped
// early ends with a sentence saying how far the read got (partialReadNote), which the
// tests of that sentence check on their own.
#pragma once

#include <string>
#include <vector>

namespace frondel::testing_util {

// The text without the sentence a partly read file's first message ends with.
inline std::string withoutReadNote(std::string text) {
    for (const char* start : {"\r\n\r\nOnly part of ", "\r\n\r\nNothing of "}) {
        const size_t at = text.find(start);
        if (at != std::string::npos) text.erase(at);
    }
    return text;
}

inline std::vector<std::string> withoutReadNotes(std::vector<std::string> texts) {
    for (std::string& t : texts) t = withoutReadNote(std::move(t));
    return texts;
}

}  // namespace frondel::testing_util
