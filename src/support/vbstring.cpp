/*
 * Works on UTF-8 text by character instead of by byte, and converts numbers to and from text with
 * separators that the caller supplies. Positions are turned into byte offsets by walking the text
 * from its start, so their cost grows with its length. Patterned output handles a number as a
 * string of decimal digits that is rounded, split and grouped as text. Input is first rewritten as
 * plain C-style number text, which fromPlain then converts. Bad arguments and unusable numbers end
 * in an AppError, and nothing here keeps state between calls.
 */
#include "support/vbstring.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "support/errors.h"
#include "support/int16.h"
#include "support/utf8.h"

namespace frondel::str {

namespace {

// ---- UTF-8 walking ----

// The code point at s[i] (a stray byte gives its own value); advances i.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    // The mask on the lead byte drops its length bits and each following byte adds six bits: the
    // bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
    std::size_t k = utf8SequenceLength(s, i);
    auto b = [&](std::size_t j) { return static_cast<char32_t>(static_cast<unsigned char>(s[j])); };
    char32_t c;
    switch (k) {
    case 1: c = b(i); break;
    case 2: c = ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F); break;
    case 3: c = ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F); break;
    case 4:
        c = ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
        break;
    // A stray byte has sequence length 0. Setting k to 1 moves i on all the same; without it,
    // loops that decode to the end of the text would not finish.
    default: c = b(i); k = 1; break;
    }
    i += k;
    return c;
}

// Byte offset of the character with 0-based index k (s.size() when k >= the count).
std::size_t byteOffset(std::string_view s, int64_t k) {
    std::size_t i = 0;
    // Stopping at s.size() keeps the result usable in substr, which throws for an offset past the
    // end. A k of zero or less gives offset 0.
    while (k > 0 && i < s.size()) {
        i += utf8CharLength(s, i);
        --k;
    }
    return i;
}

// Number of characters in s[0, bytes).
int32_t charsBefore(std::string_view s, std::size_t bytes) {
    // Reverses byteOffset for an offset that lies on a character boundary. An offset inside a
    // character counts that character as well.
    int32_t n = 0;
    std::size_t i = 0;
    while (i < bytes && i < s.size()) {
        i += utf8CharLength(s, i);
        ++n;
    }
    return n;
}

// Finds find in s at a character boundary at or after byte from.
std::size_t findAtBoundary(std::string_view s, std::string_view find, std::size_t from) {
    // Walk the boundaries alongside the raw search so that a match inside a stray
    // multi-byte remnant is skipped.
    std::size_t boundary = 0;
    while (boundary < from) boundary += utf8CharLength(s, boundary);
    // If from lies inside a character, boundary has already moved to the next one. The caller must
    // keep from within s, because the walk up to it does not test for the end.
    std::size_t pos = s.find(find, boundary);
    while (pos != std::string_view::npos) {
        while (boundary < pos) boundary += utf8CharLength(s, boundary);
        // When pos is inside a character, boundary has just passed it. The next search therefore
        // starts further on than the last match, which is what ends the loop.
        if (boundary == pos) return pos;
        pos = s.find(find, boundary);
    }
    return std::string_view::npos;
}

void requireNonNegative(int64_t n) {
    if (n < 0) throw AppError(err::InvalidCall);
}

// ---- case ----

char32_t upperOf(char32_t c) {
    // Maps one code point to one code point by ranges. A letter without a single capital in these
    // ranges, such as ß (0xDF), falls through unchanged.
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 0x20 : c;
    // 0xF7 is the division sign, which sits among the small letters and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // In these stretches a capital has an even code point and its small letter is the odd one
        // after it. The stretches on the next line are the other way round: ł is 0x142, even, and
        // gives 0x141. Code points outside both, such as 0x131 and 0x138, are not part of such a
        // pair and stay.
        if ((c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && (c & 1)) return c - 1;
        if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) return c - 1;
        return c;
    }
    // Final sigma (0x3C2) shares its capital with the ordinary sigma. Subtracting 0x20 would give
    // 0x3A2, which is not a letter.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c == 0x3CA || c == 0x3CB) return c - 0x20;
    // The accented Greek vowels have no common distance to their capitals, so each pair is listed.
    switch (c) {
    case 0x3AC: return 0x386;
    case 0x3AD: return 0x388;
    case 0x3AE: return 0x389;
    case 0x3AF: return 0x38A;
    case 0x3CC: return 0x38C;
    case 0x3CD: return 0x38E;
    case 0x3CE: return 0x38F;
    default: break;
    }
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // This row lies 0x50 above its capitals, not 0x20: ё is 0x451 and Ё is 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// Mirrors upperOf range by range with the odd and even tests swapped, so a change to one belongs
// in the other too. The two are not exact inverses: final sigma goes to 0x3A3 and comes back as
// the ordinary sigma 0x3C3.
char32_t lowerOf(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c <= 0x12F || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && !(c & 1)) return c + 1;
        if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1)) return c + 1;
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c == 0x3AA || c == 0x3AB) return c + 0x20;
    switch (c) {
    case 0x386: return 0x3AC;
    case 0x388: return 0x3AD;
    case 0x389: return 0x3AE;
    case 0x38A: return 0x3AF;
    case 0x38C: return 0x3CC;
    case 0x38E: return 0x3CD;
    case 0x38F: return 0x3CE;
    default: break;
    }
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

// f is upperOf or lowerOf here. It sees whole code points only, so a stray byte cannot be mistaken
// for a Latin-1 letter and changed.
template <class F>
std::string mapCase(std::string_view s, F f) {
    std::string out;
    // The input size is enough: both mappings keep ASCII within ASCII and the other letters within
    // the two-byte range, so no character changes its length in bytes.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t k = utf8SequenceLength(s, i);
        if (k == 0) {  // a stray byte stays as it is
            out += s[i++];
            continue;
        }
        if (k == 1) {
            // ASCII maps to ASCII, so the cast back to char loses nothing.
            out += static_cast<char>(f(static_cast<unsigned char>(s[i])));
            ++i;
            continue;
        }
        std::size_t j = i;
        char32_t c = decodeAt(s, j);
        char32_t m = f(c);
        if (m == c)
            out.append(s.substr(i, k));
        else
            appendUtf8(out, m);
        i = j;
    }
    return out;
}

// ---- decimal digits ----

// A finite double as up to 15 significant decimal digits: value = 0.D * 10^exp.
struct Decimal {
    // The sign is held apart so that rounding works on the magnitude. 12.5 is digits "125" with
    // exp 2, and 0.05 is digits "5" with exp -1.
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; "" for zero
    int exp = 0;
};

// Zero, NaN and the infinities all give the empty Decimal, so a caller that must tell them apart
// has to test for them first, as formatPattern does.
Decimal toDecimal(double v) {
    Decimal d;
    if (v == 0.0 || !std::isfinite(v)) return d;
    d.negative = v < 0;
    char buf[64];
    // One digit before the point and fourteen after it make 15 significant digits. The absolute
    // value guarantees that the text starts with a digit and not a minus sign.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // "d.dddddddddddddde+XX"
    std::string s(buf);
    std::size_t e = s.find('e');
    // Takes the first digit and what follows the decimal mark, leaving out the mark at index 1.
    std::string m = s.substr(0, 1) + s.substr(2, e - 2);
    int x = std::atoi(s.c_str() + e + 1);
    while (!m.empty() && m.back() == '0') m.pop_back();
    d.digits = m;
    // The printed form has one digit before the point and Decimal has none, hence the extra one:
    // 1234 prints with exponent 3 and becomes digits "1234" with exp 4.
    d.exp = x + 1;
    return d;
}

// Rounds to `decimals` digits after the point, halves away from zero.
void roundDecimal(Decimal& d, int decimals) {
    if (d.digits.empty()) return;
    // keep is the number of leading digits that survive. For 12.345 to 2 decimals, digits "12345"
    // and exp 2 give keep 4; the fifth digit is 5, so "1234" becomes "1235", which is 12.35. If
    // keep covers all digits there is nothing to round.
    long keep = static_cast<long>(d.exp) + decimals;
    if (keep >= static_cast<long>(d.digits.size())) return;
    // Below 0 the value is less than a tenth of the last kept place, so it can only round to zero.
    // A keep of exactly 0 goes on, because the first digit may still round up: 0.6 to 0 decimals
    // gives 1.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = static_cast<int>(d.digits.size()) - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran through all the digits. 99.6 to 0 decimals turns "99" into "00", then
            // "100" with exp 3, and the loop below trims that to "1", still worth 100.
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    // Restores the one form that stands for zero, for example after 0.4 is rounded to 0 decimals.
    if (d.digits.empty()) d.exp = 0;
}

// Whole digits ("0" for none) and exactly `decimals` fraction digits.
void splitDecimal(const Decimal& d, int decimals, std::string& whole, std::string& frac) {
    whole.clear();
    frac.clear();
    if (d.digits.empty()) {
        whole = "0";
    } else if (d.exp <= 0) {
        whole = "0";
        // A negative exp counts the zeros between the point and the first digit: 0.05 has exp -1,
        // so frac is "0" followed by "5".
        frac.assign(static_cast<std::size_t>(-d.exp), '0');
        frac += d.digits;
    } else {
        std::size_t e = static_cast<std::size_t>(d.exp);
        if (d.digits.size() <= e) {
            // Puts back the trailing zeros that Decimal does not store: digits "12" with exp 4 is
            // "1200".
            whole = d.digits + std::string(e - d.digits.size(), '0');
        } else {
            whole = d.digits.substr(0, e);
            frac = d.digits.substr(e);
        }
    }
    // Surplus digits are cut here, not rounded, so roundDecimal has to run first with the same
    // decimals.
    if (frac.size() < static_cast<std::size_t>(decimals))
        frac.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
    else
        frac.resize(static_cast<std::size_t>(decimals));
}

std::string group(const std::string& whole, const std::string& thousands) {
    std::string out;
    std::size_t n = whole.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A separator goes in where the number of digits still to come is a multiple of three: in
        // 1234567 that is before the 2 and before the 5. The test on i keeps 123456 from starting
        // with one.
        if (i > 0 && (n - i) % 3 == 0) out += thousands;
        out += whole[i];
    }
    return out;
}

// ---- parsing ----

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }
bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Parses the digits of a "&H" / "&O" literal (after the prefix). Values of up to four hex
// (six octal) digits are 16-bit and larger ones 32-bit, two's complement, as such literals
// always were.
bool parseRadix(std::u32string_view t, int radix, double& out) {
    if (t.empty()) return false;
    uint64_t v = 0;
    for (char32_t c : t) {
        int d;
        if (c >= U'0' && c <= U'9')
            d = static_cast<int>(c - U'0');
        else if (c >= U'a' && c <= U'f')
            d = static_cast<int>(c - U'a') + 10;
        else if (c >= U'A' && c <= U'F')
            d = static_cast<int>(c - U'A') + 10;
        else
            return false;
        // With radix 8 this turns away 8, 9 and the letters, which the tests above let through.
        if (d >= radix) return false;
        v = v * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
        // Tested after every digit, so v stays below 2^36 at this point and the 64-bit sum cannot
        // wrap, however long the text is.
        if (v > 0xFFFFFFFFull) throw AppError(err::Overflow);
    }
    // The width goes by the value, so leading zeros do not count: FFFF gives -1, 10000 gives 65536
    // and FFFFFFFF gives -1.
    if (v <= 0xFFFF)
        out = static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(v)));
    else
        out = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    return true;
}

// Turns a C-locale number text ("-123.45E-6") into a double; Overflow when too large.
double fromPlain(const std::string& plain) {
    // from_chars ignores the C locale and does not accept a leading plus sign, so callers write
    // "." for the point and leave a plus out.
    double v = 0;
    const char* b = plain.data();
    const char* e = b + plain.size();
    auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of range is either too large (Overflow) or too small (zero).
        std::size_t epos = plain.find_first_of("eE");
        long exp10 = epos == std::string::npos ? 0 : std::strtol(plain.c_str() + epos + 1, nullptr, 10);
        std::string mant = plain.substr(0, epos);
        std::size_t dot = mant.find('.');
        std::string wholePart = mant.substr(0, dot);
        // Counts whole digits from the first nonzero one, to tell a huge number from a tiny one.
        // "12e400" has 2 digits and 400 > -2, so it overflows. "1e-400" has 1 digit and -400 is
        // not above -1, so it becomes 0.
        long wholeDigits = 0;
        bool seen = false;
        for (char c : wholePart)
            if (c >= '1' && c <= '9') seen = true, ++wholeDigits;
            else if (c == '0' && seen) ++wholeDigits;
        // strtol saturates a huge exponent at LONG_MAX: compare without adding.
        if (exp10 > -wholeDigits) throw AppError(err::Overflow);
        return 0.0;
    }
    // The whole text must be used up, so characters left over after a valid start count as a
    // mismatch.
    if (ec != std::errc() || p != e) throw AppError(err::TypeMismatch);
    if (!std::isfinite(v)) throw AppError(err::Overflow);
    return v;
}

// The number a locale text holds, or false when it is not one. The accepted form:
// blanks, sign, blanks, digits with thousands separators, one decimal separator,
// exponent, blanks, an optional trailing sign, blanks; or "&H" / "&O" literals.
bool parseLocale(std::string_view text, const LocaleSeparators& sep, double& out) {
    // Working on code points lets a separator such as the no-break space, two bytes in UTF-8, be
    // compared as one element. A result of false leaves out untouched.
    std::u32string t = toU32(text);
    std::size_t i = 0, n = t.size();
    while (n > 0 && isBlank(t[n - 1])) --n;
    while (i < n && isBlank(t[i])) ++i;
    if (i >= n) return false;

    // Tested before the sign, so "-&H10" is not a number. The blanks at the end are already cut
    // off through n.
    if (t[i] == U'&' && i + 1 < n) {
        char32_t k = t[i + 1];
        std::u32string_view rest(t.data() + i + 2, n - i - 2);
        if (k == U'H' || k == U'h') return parseRadix(rest, 16, out);
        if (k == U'O' || k == U'o') return parseRadix(rest, 8, out);
        return false;
    }

    bool negative = false, signSeen = false;
    if (t[i] == U'+' || t[i] == U'-') {
        negative = t[i] == U'-';
        signSeen = true;
        ++i;
        while (i < n && isBlank(t[i])) ++i;
    }
    // Where the thousands separator is a no-break space, a plain space between digits
    // counts too (that is what users type).
    const bool spaceGroups = sep.thousands == 0xA0 || sep.thousands == 0x202F;
    // Collects the C-style form: with a dot for thousands and a comma for decimals, "1.234,5"
    // becomes "1234.5".
    std::string plain;
    if (negative) plain += '-';
    int digits = 0;
    bool point = false;
    // Group sizes are not checked, so with a comma for thousands "1,2,3" reads as 123. A thousands
    // separator counts only between two digits and before the decimal separator; otherwise it ends
    // the loop.
    while (i < n) {
        char32_t c = t[i];
        if (isDigit(c)) {
            plain += static_cast<char>(c);
            ++digits;
        } else if (c == sep.decimal && !point) {
            point = true;
            plain += '.';
        } else if (!point && digits > 0 && c != sep.decimal &&
                   (c == sep.thousands || (spaceGroups && c == U' ')) && i + 1 < n && isDigit(t[i + 1])) {
            // grouping between digits of the whole part
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0) return false;
    // A D exponent is rewritten with "e", the form from_chars reads.
    if (i < n && (t[i] == U'E' || t[i] == U'e' || t[i] == U'D' || t[i] == U'd')) {
        std::size_t j = i + 1;
        std::string ex = "e";
        if (j < n && (t[j] == U'+' || t[j] == U'-')) ex += static_cast<char>(t[j++]);
        std::size_t firstDigit = j;
        while (j < n && isDigit(t[j])) ex += static_cast<char>(t[j++]);
        // An exponent letter without digits makes the whole text fail here, whereas val ignores
        // such a letter.
        if (j == firstDigit) return false;
        plain += ex;
        i = j;
    }
    while (i < n && isBlank(t[i])) ++i;
    // A trailing sign counts only if there was no leading one: "5-" is -5, but "-5-" is left with
    // a character over and fails.
    if (i < n && !signSeen && (t[i] == U'+' || t[i] == U'-')) {
        if (t[i] == U'-') plain.insert(plain.begin(), '-');
        ++i;
    }
    if (i != n) return false;
    // Puts a zero beside a point at either end of the number, so "5." becomes "5.0" and "-.5"
    // becomes "-0.5". plain is not empty here, since at least one digit was read.
    if (plain.back() == '.') plain += '0';
    if (plain.front() == '.' || (plain.size() > 1 && plain[0] == '-' && plain[1] == '.'))
        plain.insert(plain.front() == '-' ? 1 : 0, "0");
    out = fromPlain(plain);
    return true;
}

// Turns the false result into TypeMismatch; an Overflow thrown during parsing passes through as it
// is.
double parseOrThrow(std::string_view text, const LocaleSeparators& sep) {
    double v = 0;
    if (!parseLocale(text, sep, v)) throw AppError(err::TypeMismatch);
    return v;
}

}  // namespace

// ---- characters ----

int32_t len(std::string_view s) { return static_cast<int32_t>(utf8CharCount(s)); }


// fromU32 does not undo this for stray bytes: byte FF becomes code point 0xFF, which is written
// back as two bytes.
std::u32string toU32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) out += decodeAt(s, i);
    return out;
}

std::string fromU32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendUtf8(out, c);
    return out;
}

std::string chr(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}


std::string mid(std::string_view s, int32_t start) {
    if (start < 1) throw AppError(err::InvalidCall);
    // A start past the end gives the offset s.size(), for which substr returns an empty text
    // instead of throwing.
    return std::string(s.substr(byteOffset(s, start - 1)));
}

std::string mid(std::string_view s, int32_t start, int32_t length) {
    if (start < 1) throw AppError(err::InvalidCall);
    requireNonNegative(length);
    std::size_t b = byteOffset(s, start - 1);
    std::string_view rest = s.substr(b);
    // length is counted from the start of rest, so start and length are not added and a huge
    // length cannot overflow: mid("abc", 2, 2147483647) is "bc".
    return std::string(rest.substr(0, byteOffset(rest, length)));
}

std::string left(std::string_view s, int32_t n) {
    requireNonNegative(n);
    return std::string(s.substr(0, byteOffset(s, n)));
}


int32_t instr(int32_t start, std::string_view s, std::string_view find) {
    if (start < 1) throw AppError(err::InvalidCall);
    int32_t l = len(s);
    // Comes before the start > l test, because a start one past the end is a valid answer for an
    // empty find only.
    if (find.empty()) return start <= l + 1 ? start : 0;
    if (start > l) return 0;
    // Goes from characters to bytes for the search and back for the result. In "éaé", looking for
    // "é" from 2 starts at byte 2 and matches at byte 3; two characters lie before that, so the
    // answer is 3.
    std::size_t pos = findAtBoundary(s, find, byteOffset(s, start - 1));
    if (pos == std::string_view::npos) return 0;
    return charsBefore(s, pos) + 1;
}

int32_t instr(std::string_view s, std::string_view find) { return instr(1, s, find); }


std::string ucase(std::string_view s) { return mapCase(s, upperOf); }
std::string lcase(std::string_view s) { return mapCase(s, lowerOf); }

bool equalNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Each text advances by its own character length. A stray byte takes part by its value, so
        // a lone byte E9 equals "é".
        if (upperOf(decodeAt(a, i)) != upperOf(decodeAt(b, j))) return false;
    }
    // Both texts must be used up, otherwise "ab" would equal "abc".
    return i == a.size() && j == b.size();
}

// The string from rtrim lives until ltrim has copied what it needs from it.
std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string ltrim(std::string_view s) {
    // A byte search is enough, since a space byte does not occur inside a multi-byte UTF-8
    // sequence.
    std::size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string rtrim(std::string_view s) {
    std::size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}




std::string fitWidth(std::string_view s, int32_t width) {
    requireNonNegative(width);
    int32_t l = len(s);
    if (l >= width) return left(s, width);
    // The padding is counted in characters: "é" to width 3 gets two spaces although it takes two
    // bytes.
    return std::string(s) + std::string(static_cast<std::size_t>(width - l), ' ');
}

// ---- numbers to text ----

std::string decimal(int64_t v) { return std::to_string(v); }

std::string formatZeros(int64_t v, int digits) {
    // Negating the lowest int64_t would overflow as a signed value; the unsigned subtraction gives
    // its magnitude, 2^63.
    uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::string d = std::to_string(mag);
    if (digits > 0 && d.size() < static_cast<std::size_t>(digits))
        d.insert(0, static_cast<std::size_t>(digits) - d.size(), '0');
    return v < 0 ? "-" + d : d;
}

namespace {

std::string generalText(double v, int precision, const LocaleSeparators& sep) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // Also catches negative zero, which would otherwise print as "-0".
    if (v == 0.0) return "0";
    char buf[64];
    // "%g" drops trailing zeros and turns to an exponent once the number has more whole digits
    // than precision: at 15, 1e15 comes out as "1E+15".
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    std::string s(buf), out;
    const std::string dec = chr(sep.decimal);
    for (char c : s) {
        if (c == '.')
            out += dec;
        else if (c == 'e')
            out += 'E';
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string numberText(double v, const LocaleSeparators& sep) { return generalText(v, 15, sep); }



std::string formatPattern(double v, std::string_view pattern, const LocaleSeparators& sep) {
    if (!std::isfinite(v)) return numberText(v, sep);
    std::size_t first = pattern.find_first_of("#0.,");
    std::size_t last = pattern.find_last_of("#0.,");
    std::string prefix, suffix;
    std::string_view body = pattern;
    // Text before the first and after the last pattern character is copied to the result. Other
    // characters between those two are ignored.
    if (first != std::string_view::npos) {
        prefix = std::string(pattern.substr(0, first));
        suffix = std::string(pattern.substr(last + 1));
        body = pattern.substr(first, last - first + 1);
    }
    std::size_t point = body.find('.');
    std::string_view wholePat = body.substr(0, point);
    std::string_view fracPat = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    int minWhole = 0, required = 0, decimals = 0;
    bool grouping = false;
    // "#" sets nothing in the whole part, because the whole digits of a nonzero number are printed
    // however short the pattern is.
    for (char c : wholePat) {
        if (c == '0') ++minWhole;
        if (c == ',') grouping = true;
    }
    for (char c : fracPat) {
        if (c == '0') ++required, ++decimals;
        if (c == '#') ++decimals;
    }

    // Rounds to all the decimals first, then drops optional zeros. 1234.5 by "#,##0.0#" splits
    // into "1234" and "50", and the loop below trims the fraction to "5".
    Decimal d = toDecimal(v);
    roundDecimal(d, decimals);
    std::string whole, frac;
    splitDecimal(d, decimals, whole, frac);
    while (static_cast<int>(frac.size()) > required && frac.back() == '0') frac.pop_back();
    // Leaves it to the pattern whether a zero shows: 0.5 gives ".50" by "#.00" and "0.50" by
    // "0.00". Padding comes before grouping, so 7 by "0,000" has its zeros grouped too.
    if (whole == "0") whole.clear();
    if (static_cast<int>(whole.size()) < minWhole) whole.insert(0, static_cast<std::size_t>(minWhole) - whole.size(), '0');

    std::string out = prefix;
    // A negative number that rounds to zero loses its sign: -0.004 by "0.00" gives "0.00".
    if (d.negative && !d.digits.empty()) out += '-';
    out += grouping ? group(whole, chr(sep.thousands)) : whole;
    if (!frac.empty()) out += chr(sep.decimal) + frac;
    out += suffix;
    return out;
}

std::string formatPattern(std::string_view text, std::string_view pattern, const LocaleSeparators& sep) {
    double v = 0;
    // Overflow is caught as well, so a number too large for a double comes back as the text it
    // was.
    try {
        if (!parseLocale(text, sep, v)) return std::string(text);
    } catch (const AppError&) {
        return std::string(text);
    }
    return formatPattern(v, pattern, sep);
}

// ---- text to numbers ----

double val(std::string_view text) {
    // Blanks are dropped everywhere first, as the reader of leading numbers always did.
    std::string t;
    t.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') t += c;
    std::size_t i = 0, n = t.size();
    if (i + 1 < n && t[i] == '&') {
        char k = t[i + 1];
        int radix = (k == 'H' || k == 'h') ? 16 : (k == 'O' || k == 'o') ? 8 : 0;
        if (radix == 0) return 0;
        std::size_t j = i + 2;
        std::u32string digits;
        while (j < n) {
            char c = t[j];
            // Stops at the first character that is no digit of the radix, so "&H1FZ" reads as 31.
            // parseRadix then returns false only for no digits at all, which gives 0.
            bool ok = radix == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '7');
            if (!ok) break;
            digits += static_cast<char32_t>(c);
            ++j;
        }
        double v = 0;
        return parseRadix(digits, radix, v) ? v : 0;
    }
    std::string plain;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') plain += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    while (i < n) {
        if (t[i] >= '0' && t[i] <= '9') {
            plain += t[i];
            ++digits;
        } else if (t[i] == '.' && !point) {
            point = true;
            plain += '.';
        } else {
            break;
        }
        ++i;
    }
    if (digits == 0) return 0;
    if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
        std::size_t j = i + 1;
        std::string ex = "e";
        if (j < n && (t[j] == '+' || t[j] == '-')) ex += t[j++];
        std::size_t firstDigit = j;
        while (j < n && t[j] >= '0' && t[j] <= '9') ex += t[j++];
        // Added only if digits followed the letter, so "12e" is 12.
        if (j > firstDigit) plain += ex;
    }
    if (plain.back() == '.') plain += '0';
    std::size_t at = plain[0] == '-' ? 1 : 0;
    if (plain[at] == '.') plain.insert(at, "0");
    // Not every text gives a value: "1e999" throws Overflow here.
    return fromPlain(plain);
}

bool isNumeric(std::string_view text, const LocaleSeparators& sep) {
    double v = 0;
    // True therefore does not promise that cdblText succeeds; for a number that is too large it
    // throws Overflow.
    try {
        return parseLocale(text, sep, v);
    } catch (const AppError&) {
        return true;  // a number, only too large for a double
    }
}

// The text becomes a double before it is narrowed. "&HFFFF" arrives as -1 and so fits, while
// "65535" arrives as 65535.
int16_t cintText(std::string_view text, const LocaleSeparators& sep) { return cint16(parseOrThrow(text, sep)); }

int32_t clngText(std::string_view text, const LocaleSeparators& sep) { return clng(parseOrThrow(text, sep)); }


double cdblText(std::string_view text, const LocaleSeparators& sep) { return parseOrThrow(text, sep); }

// ---- encodings ----

}  // namespace frondel::str
