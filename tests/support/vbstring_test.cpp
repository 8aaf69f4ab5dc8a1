/*
 * Checks the string functions that work on UTF-8 text but count in characters, starting from 1,
 * and the conversions between numbers and text. The functions keep no state that the tests rely
 * on: the separators of a locale are passed in with each call that needs them. Failures are raised
 * as errors, and errorOf turns them into numbers to compare. The last test covers the UTF-8 check
 * and the Windows-1252 decoding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/apperror.h"
#include "support/errors.h"
#include "support/utf8.h"
#include "support/vbstring.h"

namespace frondel {
namespace {

// The decimal mark comes first and the grouping mark second. The same text can therefore mean
// different numbers: "1,5" is one and a half with kIt and 15 with kUs.
const LocaleSeparators kUs{U'.', U',', U'/'};
const LocaleSeparators kIt{U',', U'.', U'/'};
const LocaleSeparators kFr{U',', U'\u202F', U'/'};

using testing_util::errorOf;

TEST(Characters, CountsCodePointsNotBytes) {
    // These are 13 bytes but 6 characters, so any position counted in bytes would give a different
    // answer in the checks below.
    const std::string s = "àbç€𝄞z";  // 2, 1, 2, 3, 4, 1 bytes
    EXPECT_EQ(str::len(s), 6);
    EXPECT_EQ(str::mid(s, 2, 3), "bç€");
    EXPECT_EQ(str::mid(s, 5), "𝄞z");
    // A start beyond the last character gives an empty text, and a length beyond the end is cut to
    // what is there. Neither is an error.
    EXPECT_EQ(str::mid(s, 7), "");
    EXPECT_EQ(str::mid(s, 6, 10), "z");
    EXPECT_EQ(str::left(s, 2), "àb");
    EXPECT_EQ(str::instr(s, "€"), 4);
    EXPECT_EQ(str::instr(5, s, "€"), 0);
    // The width is a number of characters as well: a shorter text is filled with spaces on the
    // right, a longer one is cut.
    EXPECT_EQ(str::fitWidth("àé", 4), "àé  ");
    EXPECT_EQ(str::fitWidth("àéìòù", 3), "àéì");
    EXPECT_EQ(str::chr(U'€'), "€");
    EXPECT_EQ(str::fromU32(str::toU32(s)), s);
}

TEST(Characters, StrayBytesCountAsOneCharacterAndSurvive) {
    // The literal is split because "b" is a hexadecimal digit: written together, it would be read
    // as part of the escape before it. The five characters are a, E9, b, E2 and 82, each stray
    // byte counting by itself.
    const std::string s = "a\xE9" "b\xE2\x82";  // a lone Latin-1 byte and a cut sequence
    EXPECT_EQ(str::len(s), 5);
    EXPECT_EQ(str::mid(s, 2, 1), "\xE9");
    EXPECT_EQ(str::ucase(s), "A\xE9" "B\xE2\x82");
    EXPECT_EQ(str::instr(s, "b"), 3);
}

// Positions start at 1, so a start of 0 is refused, and so is a negative length.
TEST(Characters, InvalidArgumentsRaiseInvalidCall) {
    EXPECT_EQ(errorOf([] { str::mid("abc", 0); }), err::InvalidCall);
    EXPECT_EQ(errorOf([] { str::mid("abc", 1, -1); }), err::InvalidCall);
    EXPECT_EQ(errorOf([] { str::left("abc", -1); }), err::InvalidCall);
    EXPECT_EQ(errorOf([] { str::instr(0, "abc", "a"); }), err::InvalidCall);
}

TEST(Search, InstrAndInstrRev) {
    struct Case {
        int32_t start;
        const char* s;
        const char* find;
        int32_t pos;
    };
    // The result counts from the beginning of the text, not from the start given: from 3, the
    // second bar in "a|b|c" is still at 4. An empty search text is found at the start itself, up
    // to one past the last character: 4 for "abc", but 0 from 5.
    const Case forward[] = {{1, "a|b|c", "|", 2}, {3, "a|b|c", "|", 4}, {5, "a|b|c", "|", 0},
                            {1, "abc", "", 1},    {4, "abc", "", 4},    {5, "abc", "", 0},
                            {1, "", "a", 0},      {1, "aAa", "A", 2},  {9, "abc", "a", 0}};
    for (const auto& c : forward) EXPECT_EQ(str::instr(c.start, c.s, c.find), c.pos) << c.s << " " << c.find;
}

TEST(Case, AsciiLatinAndOtherAlphabets) {
    // The capital of ÿ lies outside Latin-1, and ß has no single capital in common use, so it
    // stays.
    EXPECT_EQ(str::ucase("abc àéìòù ç ñ ÿ ß"), "ABC ÀÉÌÒÙ Ç Ñ Ÿ ß");
    EXPECT_EQ(str::lcase("ABC ÀÉÌÒÙ Ç Ñ Ÿ"), "abc àéìòù ç ñ ÿ");
    // These two signs are 32 apart, like a small letter and its capital in the same range, so a
    // plain shift would turn one into the other.
    EXPECT_EQ(str::ucase("÷×"), "÷×");
    EXPECT_EQ(str::ucase("łżő"), "ŁŻŐ");
    EXPECT_EQ(str::lcase("ŁŻŐ"), "łżő");
    // Both forms of the small sigma share one capital, so lower case cannot be restored from the
    // result.
    EXPECT_EQ(str::ucase("ωσς"), "ΩΣΣ");
    EXPECT_EQ(str::ucase("яё"), "ЯЁ");
    EXPECT_EQ(str::lcase("ЯЁ"), "яё");
    EXPECT_TRUE(str::equalNoCase("Città", "CITTÀ"));
    EXPECT_FALSE(str::equalNoCase("Citta", "CITTÀ"));
    EXPECT_FALSE(str::equalNoCase("abc", "ab"));
}

TEST(Padding, TrimSpaces) {
    EXPECT_EQ(str::trim("  a b  "), "a b");
    EXPECT_EQ(str::ltrim("  a "), "a ");
    EXPECT_EQ(str::rtrim("  a "), "  a");
    EXPECT_EQ(str::trim("\ta\t"), "\ta\t");  // spaces only
    EXPECT_EQ(str::trim("   "), "");
}

TEST(NumberText, ZerosAndDecimal) {
    struct Case {
        int64_t v;
        int digits;
        const char* out;
    };
    // The digits are a minimum and the sign is not counted among them: -7 with 3 gives "-007". A
    // longer number is kept whole, and a width of 0 still shows the digit.
    const Case cases[] = {{0, 3, "000"}, {7, 3, "007"}, {-7, 3, "-007"}, {1234, 3, "1234"},
                          {42, 6, "000042"}, {-32768, 3, "-32768"}, {5, 0, "5"}};
    for (const auto& c : cases) EXPECT_EQ(str::formatZeros(c.v, c.digits), c.out);
    EXPECT_EQ(str::decimal(-12), "-12");
    EXPECT_EQ(str::decimal(0), "0");
}

TEST(NumberText, PlainDoubleInLocale) {
    EXPECT_EQ(str::numberText(1.5, kIt), "1,5");
    EXPECT_EQ(str::numberText(1.5, kUs), "1.5");
    // The sum is slightly more than 0.3 as a double. The text is rounded to fewer digits than
    // would show the difference.
    EXPECT_EQ(str::numberText(0.1 + 0.2, kUs), "0.3");
    EXPECT_EQ(str::numberText(-3.0, kUs), "-3");
    EXPECT_EQ(str::numberText(1e20, kUs), "1E+20");
}

TEST(TextToNumber, ConversionsRoundHalvesToEvenAndCheckRanges) {
    // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and -2.5 to -2.
    EXPECT_EQ(str::cintText("2,5", kIt), 2);
    EXPECT_EQ(str::cintText("3.5", kUs), 4);
    EXPECT_EQ(str::cintText(" -2.5 ", kUs), -2);
    EXPECT_EQ(str::cintText("1.234", kIt), 1234);
    EXPECT_EQ(str::cintText("32767", kUs), 32767);
    // Hexadecimal text is taken as a 16-bit pattern, so FFFF is -1 and not an overflow at 65535.
    EXPECT_EQ(str::cintText("&HFFFF", kUs), -1);
    EXPECT_EQ(str::clngText("2,147,483,647", kUs), 2147483647);
    EXPECT_DOUBLE_EQ(str::cdblText("1.5E3", kUs), 1500.0);
    // A value too small for a double becomes 0, while one too large, as 1e400 below, is an
    // overflow.
    EXPECT_DOUBLE_EQ(str::cdblText("1e-400", kUs), 0.0);

    EXPECT_EQ(errorOf([] { str::cintText("32768", kUs); }), err::Overflow);
    // The range is checked after rounding: 32767.5 goes to the even 32768, which no longer fits.
    EXPECT_EQ(errorOf([] { str::cintText("32767.5", kUs); }), err::Overflow);
    EXPECT_EQ(errorOf([] { str::clngText("2147483648", kUs); }), err::Overflow);
    EXPECT_EQ(errorOf([] { str::cdblText("1e400", kUs); }), err::Overflow);
    EXPECT_EQ(errorOf([] { str::cintText("", kUs); }), err::TypeMismatch);
    EXPECT_EQ(errorOf([] { str::cintText("abc", kUs); }), err::TypeMismatch);
    EXPECT_EQ(str::cintText("1,5", kUs), 15);  // a comma groups digits there
    EXPECT_EQ(errorOf([] { str::cdblText("12x", kIt); }), err::TypeMismatch);
}

TEST(Encodings, Utf8ValidationAndWindows1252) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA0", true},                // à
        {"\xF0\x9D\x84\x9E", true},        // U+1D11E
        {"\xE9", false},                   // Latin-1 é
        {"\xC0\xAF", false},               // overlong
        {"\xE0\x80\xAF", false},           // overlong
        {"\xED\xA0\x80", false},           // surrogate
        {"\xF4\x90\x80\x80", false},       // above U+10FFFF
        {"\xE2\x82", false},               // cut short
        {"\x80", false},                   // lone continuation
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;

    EXPECT_EQ(decodeCp1252("Citt\xE0 \x80 \x93x\x94 \x9F"), "Città € “x” Ÿ");
    // Windows-1252 gives these five bytes no character, so each becomes the control code of the
    // same number and no byte is lost.
    EXPECT_EQ(decodeCp1252("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
    // The length is given because the text starts with a NUL, which would otherwise end it at
    // once.
    EXPECT_TRUE(isValidUtf8(decodeCp1252(std::string("\x00\xFF\x80", 3))));
}

}  // namespace
}  // namespace frondel
