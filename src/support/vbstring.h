// Character-based string helpers, number text and encodings.
//
// Strings are UTF-8 std::string. Every length, position and count here is in characters
// (code points), not bytes; positions start at 1. A byte that is not part of a
// well-formed UTF-8 sequence counts as one character and is kept as it is.
//
// The helpers live in namespace frondel::str so that their short names (left, mid, len)
// never collide with members such as Control::left():
//     str::mid(s, 2, 3), str::instr(1, s, "|"), str::ucase(s)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/platform.h"  // LocaleSeparators

namespace frondel::str {

// ---- characters ----------------------------------------------------------------------

// Number of characters.
int32_t len(std::string_view s);
// UTF-8 to code points and back. toU32 maps a byte that is not part of a well-formed
// sequence to the code point of the same value; fromU32 writes U+FFFD for a value that
// is not a character (a surrogate, or above U+10FFFF).
std::u32string toU32(std::string_view s);
std::string fromU32(std::u32string_view s);
// One code point as UTF-8.
std::string chr(char32_t c);

// Characters from start (1-based) to the end, or length characters from start.
// start < 1 or length < 0 throws AppError(err::InvalidCall); start past the end gives "".
std::string mid(std::string_view s, int32_t start);
std::string mid(std::string_view s, int32_t start, int32_t length);
// The first n characters (all of them when n >= len); n < 0 throws InvalidCall.
std::string left(std::string_view s, int32_t n);

// Position (1-based) of find in s at or after start, 0 when not found (case-sensitive).
// An empty find gives start when start <= len(s) + 1, else 0. start < 1 throws
// InvalidCall.
int32_t instr(int32_t start, std::string_view s, std::string_view find);
int32_t instr(std::string_view s, std::string_view find);

// Upper and lower case of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters
// (a -> A, à -> À, ÿ -> Ÿ, ł -> Ł, ω -> Ω, я -> Я); everything else unchanged.
std::string ucase(std::string_view s);
std::string lcase(std::string_view s);
// Equal when compared without regard to case (as ucase).
bool equalNoCase(std::string_view a, std::string_view b);

// Spaces (U+0020 only) removed at both ends / the start / the end.
std::string trim(std::string_view s);
std::string ltrim(std::string_view s);
std::string rtrim(std::string_view s);

// s cut to its first width characters, or padded on the right with spaces to width.
std::string fitWidth(std::string_view s, int32_t width);

// ---- numbers to text -----------------------------------------------------------------

// Decimal text without a leading blank: "12", "-7".
std::string decimal(int64_t v);
// Zero-padded to at least digits digits, a minus sign before negative values:
// formatZeros(7, 3) == "007", formatZeros(-7, 3) == "-007", formatZeros(1234, 3) == "1234".
std::string formatZeros(int64_t v, int digits);
// A double as plain text in the user's conventions: up to 15 significant digits, no
// trailing zeros, the locale's decimal separator, no grouping ("1,5" with a comma
// locale; "0,25"; "1E+20" for very large or small magnitudes; "-3").
std::string numberText(double v, const LocaleSeparators& sep);

// A number by a digit pattern: "#" optional digit, "0" required digit, "," (anywhere in
// the whole part) thousands grouping, "." the decimal point; the output uses the locale's
// separators. The count of "0" and "#" after "." is the number of decimals ("#" decimals
// are dropped when zero, "0" decimals kept); the count of "0" before "." is the minimum
// of whole digits. "###,###,###,##0" with 1234 gives "1.234" in a locale whose thousands
// separator is a dot; "###,##0.00" with 0.5 gives "0,50"; "##0" with 12.6 gives "13".
std::string formatPattern(double v, std::string_view pattern, const LocaleSeparators& sep);
// The same for a text: when isNumeric(text, sep) the number is formatted, otherwise the
// text is returned unchanged.
std::string formatPattern(std::string_view text, std::string_view pattern, const LocaleSeparators& sep);

// ---- text to numbers -----------------------------------------------------------------

// The leading number of a text, ignoring what follows: blanks (space, tab, LF, CR) are
// skipped anywhere in it, then an optional sign, digits with at most one ".", an optional
// exponent (E or D, optional sign, digits); "&H" / "&O" prefixes read hexadecimal /
// octal. The decimal point is always "."; "" or no digits give 0. val("12abc") == 12,
// val(" 1 2 3") == 123, val("-1.5e2x") == -150.
double val(std::string_view text);

// True when the text reads as a number in the user's conventions: surrounding spaces
// and tabs, an optional sign (leading "+" / "-", or trailing), digits with the locale's
// thousands separators between them, at most one locale decimal separator, an optional
// exponent; "&H1F" hexadecimal also counts. "" and "-" are not numbers.
bool isNumeric(std::string_view text, const LocaleSeparators& sep);

// Conversions of such a text (the rules of isNumeric). A text that is not a number throws
// AppError(err::TypeMismatch); a value out of range throws AppError(err::Overflow).
// Rounding to an integer is to the nearest, halves to even ("2,5" -> 2 with a comma
// locale, "3.5" -> 4).
int16_t cintText(std::string_view text, const LocaleSeparators& sep);
int32_t clngText(std::string_view text, const LocaleSeparators& sep);
double cdblText(std::string_view text, const LocaleSeparators& sep);

}  // namespace frondel::str
