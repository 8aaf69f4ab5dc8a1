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
// The same as a 16-bit length; throws AppError(err::Overflow) beyond 32767 characters.
int16_t len16(std::string_view s);
// UTF-8 to code points and back. toU32 maps a byte that is not part of a well-formed
// sequence to the code point of the same value; fromU32 writes U+FFFD for a value that
// is not a character (a surrogate, or above U+10FFFF).
std::u32string toU32(std::string_view s);
std::string fromU32(std::u32string_view s);
// One code point as UTF-8.
std::string chr(char32_t c);
// The first code point; throws AppError(err::InvalidCall) for "".
char32_t asc(std::string_view s);

// Characters from start (1-based) to the end, or length characters from start.
// start < 1 or length < 0 throws AppError(err::InvalidCall); start past the end gives "".
std::string mid(std::string_view s, int32_t start);
std::string mid(std::string_view s, int32_t start, int32_t length);
// The first / last n characters (all of them when n >= len); n < 0 throws InvalidCall.
std::string left(std::string_view s, int32_t n);
std::string right(std::string_view s, int32_t n);

// Position (1-based) of find in s at or after start, 0 when not found (case-sensitive).
// An empty find gives start when start <= len(s) + 1, else 0. start < 1 throws
// InvalidCall.
int32_t instr(int32_t start, std::string_view s, std::string_view find);
int32_t instr(std::string_view s, std::string_view find);
// Position of the last occurrence of find that begins at or before start
// (start == -1: from the end of s); 0 when not found or when start > len(s). An empty
// find gives start (len(s) when start == -1). start == 0 or < -1 throws InvalidCall.
int32_t instrRev(std::string_view s, std::string_view find, int32_t start = -1);

// Upper and lower case of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters
// (a -> A, à -> À, ÿ -> Ÿ, ł -> Ł, ω -> Ω, я -> Я); everything else unchanged.
std::string ucase(std::string_view s);
std::string lcase(std::string_view s);
char32_t upperChar(char32_t c);
char32_t lowerChar(char32_t c);
// Equal when compared without regard to case (as ucase).
bool equalNoCase(std::string_view a, std::string_view b);

// Spaces (U+0020 only) removed at both ends / the start / the end.
std::string trim(std::string_view s);
std::string ltrim(std::string_view s);
std::string rtrim(std::string_view s);

// n spaces; n < 0 throws InvalidCall.
std::string space(int32_t n);
// s repeated n times; n < 0 throws InvalidCall.
std::string repeat(std::string_view s, int32_t n);
// n copies of the first character of ch (String(n, ch)); "" or n < 0 throws InvalidCall.
std::string stringOf(int32_t n, std::string_view ch);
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
// The same for single precision (7 significant digits).
std::string numberText(float v, const LocaleSeparators& sep);

// A number with a fixed count of decimals, rounded half away from zero at that count,
// a leading zero, and (when grouping) the locale's thousands separator every three digits:
// formatNumber(1234.5, {',', '.'}, 2) == "1.234,50".
std::string formatNumber(double v, const LocaleSeparators& sep, int decimals, bool grouping = true);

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
float csngText(std::string_view text, const LocaleSeparators& sep);
double cdblText(std::string_view text, const LocaleSeparators& sep);

}  // namespace frondel::str
