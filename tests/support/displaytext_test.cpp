// How a text of any length is shown: whole up to the limit, else cut at a character
// boundary and marked with "…".
#include <gtest/gtest.h>

#include <string>

#include "support/displaytext.h"

namespace frondel::testing {
namespace {

TEST(DisplayTextTest, ShortTextsStayWholeLongOnesAreCutAtACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string shown;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc\u2026"},
        // Characters, not bytes: three two-byte and one three-byte character.
        {"\u00e0\u00e8\u00ec\u20ac", 4, "\u00e0\u00e8\u00ec\u20ac"},
        {"\u00e0\u00e8\u00ec\u20ac", 3, "\u00e0\u00e8\u00ec\u2026"},
        {"a\U0001F333b", 2, "a\U0001F333\u2026"},
        {"abc", 0, "\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(displayText(c.text, c.max), c.shown);
    }
}

TEST(DisplayTextTest, AFiftyMegabyteTextIsShownAtTheDefaultLength) {
    const std::string huge(50u << 20, 'x');
    const std::string shown = displayText(huge);
    EXPECT_EQ(shown, std::string(kDisplayChars, 'x') + "\u2026");
}

}  // namespace
}  // namespace frondel::testing
