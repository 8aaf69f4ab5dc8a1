// The string helpers on arbitrary texts: the field, brace, path and replace helpers of
// generale against a literal character-by-character model of their rules, and the
// character helpers of vbstring against each other.
//
// Input: byte 0 picks the separator, byte 1 is the field number (signed), the rest is
// "text NUL find NUL replacement" (missing parts are empty).
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "support/generale.h"
#include "support/utf8.h"
#include "support/vbstring.h"

using namespace frondel;

namespace {

// The field scanning rule over characters: the n-th non-empty field and the position of
// the separator that ends it (length + 1 when it runs to the end); {"" , 0} when missing.
std::pair<std::u32string, int64_t> modelField(const std::u32string& t, char32_t sep, int n) {
    // Field numbers count from 1. Zero and the negative numbers that the signed input byte can
    // give name no field, so they give empty text and position 0.
    if (n <= 0) return {U"", 0};
    // Empty fields are passed over without being counted. With "a||b", separator "|" and n = 2,
    // the bar at 2 ends field 1, the bar at 3 closes an empty field, start becomes 4, and the tail
    // "b" is field 2 with end position 5.
    int64_t start = 1, count = 0;  // 1-based
    auto findFrom = [&](int64_t from) -> int64_t {
        for (int64_t i = from; i <= static_cast<int64_t>(t.size()); ++i)
            if (t[static_cast<size_t>(i - 1)] == sep) return i;
        // Positions are 1-based here, so 0 is free to mean "no further separator".
        return 0;
    };
    int64_t pos = findFrom(start);
    while (pos != 0) {
        if (pos - start > 0) {
            ++count;
            if (count == n) return {t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(pos - start)), pos};
        }
        start = pos + 1;
        pos = findFrom(start);
    }
    // A text that is empty or ends with a separator has no tail field: for "a|" start is 3 while
    // the length is 2.
    if (start > static_cast<int64_t>(t.size())) return {U"", 0};
    ++count;
    if (count == n) return {t.substr(static_cast<size_t>(start - 1)), static_cast<int64_t>(t.size()) + 1};
    return {U"", 0};
}

// replaceAll as its rule reads: replace, then search on after the inserted text.
int64_t modelReplace(std::u32string& t, const std::u32string& f, const std::u32string& r) {
    // An empty find matches at every position, so the loop below would not end.
    if (f.empty()) return 0;
    int64_t count = 0;
    size_t pos = t.find(f);
    while (pos != std::u32string::npos) {
        t = t.substr(0, pos) + r + t.substr(pos + f.size());
        ++count;
        // Stepping over the inserted text matters when the replacement contains the find text: "a"
        // to "aa" turns "aba" into "aabaa" with a count of 2, where searching from pos again would
        // loop without end.
        pos = t.find(f, pos + r.size());
    }
    return count;
}

}  // namespace

// Runs the helpers on one input. The checks that count or compare whole characters are guarded by
// utf8 where broken bytes could upset them; the remaining checks are asked of arbitrary bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kSeps[] = {"|", ",", "=", ";", " ", "\xC3\xA9" /* é */};
    if (size < 2) return 0;
    // The remainder maps each value of the byte to a table entry. The last entry takes two bytes
    // in UTF-8, so a separator of one character but several bytes is covered too.
    const std::string sep = kSeps[data[0] % (sizeof kSeps / sizeof kSeps[0])];
    // The cast to a signed byte turns 128 to 255 into negative numbers (255 gives -1), which tests
    // field numbers below 1.
    const int16_t n = static_cast<int8_t>(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t z1 = rest.find('\0');
    // Without a NUL z1 is npos, and substr then takes the whole rest as the text.
    const std::string text(rest.substr(0, z1));
    std::string find, repl;
    if (z1 != std::string_view::npos) {
        const std::string_view r2 = rest.substr(z1 + 1);
        const size_t z2 = r2.find('\0');
        find = std::string(r2.substr(0, z2));
        if (z2 != std::string_view::npos) repl = std::string(r2.substr(z2 + 1));
    }
    const bool utf8 = isValidUtf8(text) && isValidUtf8(find) && isValidUtf8(repl);

    fuzz::noEscape("string helpers", [&] {
        // ---- characters ----
        const std::u32string u = str::toU32(text);
        FUZZ_CHECK(static_cast<size_t>(str::len(text)) == u.size(), "len and toU32 disagree");
        if (utf8) FUZZ_CHECK(str::fromU32(u) == text, "toU32/fromU32 do not round-trip valid UTF-8");
        const int32_t total = str::len(text);
        // Going through the unsigned type keeps the remainder from being negative, so k lies
        // between 0 and total. With total = 4 and n = -1, 65535 % 5 gives 0. At k = total, mid
        // starts one past the last character and has to return nothing.
        const int32_t k = total == 0 ? 0 : static_cast<int32_t>(static_cast<uint16_t>(n)) % (total + 1);
        FUZZ_CHECK(str::left(text, k) + str::mid(text, k + 1) == text, "left + mid is not the text");
        FUZZ_CHECK(str::len(str::mid(text, k + 1, 3)) <= 3, "mid returned too much");
        const int32_t at = str::instr(text, find);
        // (A find that is itself broken UTF-8 may match the first bytes of a character.)
        if (at > 0 && utf8) FUZZ_CHECK(str::mid(text, at, str::len(find)) == find, "instr points past its match");
        const std::string up = str::ucase(text);
        FUZZ_CHECK(str::ucase(up) == up, "ucase is not idempotent");
        FUZZ_CHECK(str::equalNoCase(text, up), "a text is not equal to its upper case");
        FUZZ_CHECK(str::len(up) == total, "ucase changed the length");
        const std::string tr = str::trim(text);
        FUZZ_CHECK(tr.empty() || (tr.front() != ' ' && tr.back() != ' '), "trim left a space");
        FUZZ_CHECK(text.find(tr) != std::string::npos, "trim is not part of the text");
        FUZZ_CHECK(str::len(str::fitWidth(text, 100)) == 100, "fitWidth is not 100 characters");
        FUZZ_CHECK(isValidUtf8(decodeCp1252(text)), "Windows-1252 decoding gave invalid UTF-8");

        // ---- numbers ----
        const LocaleSeparators dot{U'.', U',', U'/'};
        const LocaleSeparators comma{U',', U'.', U'/'};
        // Both sets run on the same text, so that dot and comma each take the decimal and the
        // grouping role.
        for (const auto& sepSet : {dot, comma}) {
            // val, like the classic function, overflows on a number beyond double range.
            double v = 0;
            // When val overflows, v keeps its 0 and the formatting calls below still run.
            try {
                v = str::val(text);
            } catch (const AppError& e) {
                FUZZ_CHECK(e.number() == err::Overflow, "val failed with " + std::to_string(e.number()));
            }
            (void)str::numberText(v, sepSet);
            (void)str::formatPattern(text, find.substr(0, 40), sepSet);
            // isNumeric is the yardstick for both conversions below. A numeric text may fail with
            // Overflow alone; any other text has to fail with TypeMismatch, and a conversion that
            // accepts it trips the check inside the try block.
            const bool num = str::isNumeric(text, sepSet);
            try {
                (void)str::cintText(text, sepSet);
                FUZZ_CHECK(num, "cintText accepted a text that is not numeric");
            } catch (const AppError& e) {
                FUZZ_CHECK(num ? e.number() == err::Overflow : e.number() == err::TypeMismatch,
                           "cintText failed with " + std::to_string(e.number()));
            }
            try {
                (void)str::cdblText(text, sepSet);
                FUZZ_CHECK(num, "cdblText accepted a text that is not numeric");
            } catch (const AppError& e) {
                FUZZ_CHECK(num ? e.number() == err::Overflow : e.number() == err::TypeMismatch,
                           "cdblText failed with " + std::to_string(e.number()));
            }
        }

        // ---- fields ----
        const std::string tok = getToken(text, n, sep);
        // The two functions take the separator and the number in opposite order.
        FUZZ_CHECK(tok == getField(text, sep, n), "getToken and getField differ");
        int16_t end = 0;
        bool overflow = false;
        // The end position is returned in 16 bits, so overflow is a legal outcome here; whether it
        // was due is decided against the model below.
        try {
            end = getFieldEnd(text, sep, n);
        } catch (const AppError& e) {
            FUZZ_CHECK(e.number() == err::Overflow, "getFieldEnd failed with " + std::to_string(e.number()));
            overflow = true;
        }
        if (utf8) {
            const std::u32string us = str::toU32(sep);
            // Each separator in the table is a single character, so us[0] is the whole of it.
            const auto [want, wantEnd] = modelField(u, us[0], n);
            FUZZ_CHECK(str::toU32(tok) == want, "getField differs from the field rule");
            // The position can be one past the text: a single field of 32767 characters ends at
            // 32768 and must already overflow.
            if (wantEnd > 32767)
                FUZZ_CHECK(overflow, "getFieldEnd did not overflow past 32767");
            else
                FUZZ_CHECK(!overflow && end == wantEnd, "getFieldEnd " + std::to_string(end) + " but the rule gives " +
                                                            std::to_string(wantEnd));
        }
        FUZZ_CHECK(tok.find(sep) == std::string::npos, "a field holds its separator");

        // ---- braces and paths ----
        const std::string head = getBraceHead(text);
        const std::string body = getBraceBody(text);
        FUZZ_CHECK(text.compare(0, head.size(), head) == 0, "getBraceHead is not a prefix");
        FUZZ_CHECK(body.find('}') == std::string::npos, "getBraceBody holds a '}'");
        if (!body.empty()) FUZZ_CHECK(text.find("{" + body + "}") != std::string::npos, "getBraceBody not braced");
        // Without a backslash the path helper is expected to give a lone "\", so path + name would
        // be one character longer than the text; that case has its own check.
        if (text.find('\\') != std::string::npos)
            FUZZ_CHECK(getFilePath(text) + getFileName(text) == text, "path + name is not the path");
        else
            FUZZ_CHECK(getFilePath(text) == "\\" && getFileName(text) == text, "path helpers without a backslash");
        const std::string name = getFileName(text);
        FUZZ_CHECK(name.compare(0, getFileTitle(text).size(), getFileTitle(text)) == 0, "title is not a prefix");

        // ---- replaceAll ----
        std::string replaced = text;
        int16_t count = 0;
        bool tooMany = false;
        try {
            count = replaceAll(replaced, find, repl);
        } catch (const AppError& e) {
            FUZZ_CHECK(e.number() == err::Overflow, "replaceAll failed with " + std::to_string(e.number()));
            // A replacement that overflows its 16-bit count must be all or nothing, so the string
            // passed in has to be as it was.
            FUZZ_CHECK(replaced == text, "a failed replaceAll changed the text");
            tooMany = true;
        }
        // The model copies the whole string for each replacement, so its cost grows with length
        // times matches; the limit of 4096 characters keeps one input quick. After an overflow
        // there is no count to compare.
        if (utf8 && u.size() <= 4096 && !tooMany) {
            std::u32string model = u;
            const int64_t want = modelReplace(model, str::toU32(find), str::toU32(repl));
            FUZZ_CHECK(count == want, "replaceAll counted " + std::to_string(count) + ", the rule " +
                                          std::to_string(want));
            FUZZ_CHECK(replaced == str::fromU32(model), "replaceAll result differs from the rule");
        }
    });
    return 0;
}
