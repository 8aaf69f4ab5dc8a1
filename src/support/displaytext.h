// The form in which a text of any length is shown on screen: the tree's rows, the node
// detail panel and the status bar show at most kDisplayChars characters of a text and
// mark a cut with "…". The text itself is never changed; only what is drawn is short, so
// that a name of many megabytes neither freezes the window nor fills the memory with
// copies made for drawing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frondel {

// Characters (not bytes) shown of a text before it is cut.
inline constexpr size_t kDisplayChars = 256;

// text itself when it has at most maxChars characters; else its first maxChars
// characters (whole UTF-8 sequences) followed by "…".
std::string displayText(std::string_view text, size_t maxChars = kDisplayChars);

}  // namespace frondel
