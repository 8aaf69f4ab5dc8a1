// Files with a UTF-16 or UTF-32 byte order mark read like UTF-8 ones, through every entry
// point that turns a file's bytes into text.
#include "support/profile.h"
#include "support/textfile.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include <string>
#include <vector>

namespace frondel {
namespace {

// The code points as UTF-16 or UTF-32 of either byte order, after the mark.
std::string encode(const std::u32string& text, int unit, bool bigEndian) {
    std::string out;
    auto put = [&](char32_t v) {
        for (int k = 0; k < unit; ++k) {
            const int shift = 8 * (bigEndian ? unit - 1 - k : k);
            out += static_cast<char>((v >> shift) & 0xFF);
        }
    };
    put(0xFEFF);
    for (char32_t c : text) {
        if (unit == 2 && c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

class TextFileUnicode : public testing_util::ScratchFolder {
protected:
    // The path of a file holding the bytes.
    std::string file(const std::string& bytes) {
        put("f.txt", bytes);
        return path("f.txt");
    }
};

TEST_F(TextFileUnicode, EveryByteOrderReadsAsTheSameText) {
    // Latin, a character beyond the 16-bit plane, line ends of every kind.
    const std::u32string text = U"caff\u00E8 \U0001F333\r\nriga\rdue\nfine";
    const std::string utf8 = "caff\xC3\xA8 \xF0\x9F\x8C\xB3\r\nriga\rdue\nfine";
    const struct {
        const char* name;
        int unit;
        bool bigEndian;
    } forms[] = {{"UTF-16 LE", 2, false}, {"UTF-16 BE", 2, true}, {"UTF-32 LE", 4, false}, {"UTF-32 BE", 4, true}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const std::string bytes = encode(text, f.unit, f.bigEndian);
        EXPECT_EQ(decodeTextBytes(bytes), utf8);
        const std::string p = file(bytes);
        EXPECT_EQ(readAllText(p), utf8);
        TextReader lines(p);
        std::vector<std::string> got;
        while (!lines.eof()) got.push_back(lines.readLine());
        EXPECT_EQ(got, (std::vector<std::string>{"caff\xC3\xA8 \xF0\x9F\x8C\xB3", "riga", "due", "fine"}));
        // The XML reader's way in: the line ends go after decoding, not byte by byte.
        TextReader joined(p);
        EXPECT_EQ(joined.takeTextWithoutLineEnds(), "caff\xC3\xA8 \xF0\x9F\x8C\xB3rigaduefine");
    }
}

TEST_F(TextFileUnicode, SettingsFileInUtf16IsReadAndWrittenBackInUtf8) {
    const std::string p = file(encode(U"[Sezione]\r\nChiave=caff\u00E8\r\n", 2, true));
    ProfileFile ini(p);
    EXPECT_EQ(ini.getString("Sezione", "Chiave"), "caff\xC3\xA8");
    ini.setString("Sezione", "Altra", "1");
    ini.save();
    EXPECT_EQ(get("f.txt"), "\xEF\xBB\xBF[Sezione]\r\nChiave=caff\xC3\xA8\r\nAltra=1\r\n");
}

TEST_F(TextFileUnicode, BrokenUnitsBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"lone high surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6), fffd + "A"},
        {"lone low surrogate", std::string("\xFF\xFE\x00\xDC", 4), fffd},
        {"last unit cut short", std::string("\xFE\xFF\x00\x41\x00", 5), "A" + fffd},
        {"UTF-32 above U+10FFFF", std::string("\x00\x00\xFE\xFF\x00\x11\x00\x00", 8), fffd},
        {"UTF-32 surrogate", std::string("\xFF\xFE\x00\x00\x00\xD8\x00\x00", 8), fffd},
        {"only the mark", "\xFF\xFE", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTextBytes(c.bytes), c.text) << c.name;
}

TEST_F(TextFileUnicode, WithoutAMarkTheOldRulesHold) {
    // UTF-16 without a mark: ASCII in it is valid UTF-8 with NUL bytes, anything else
    // falls back to Windows-1252.
    EXPECT_EQ(decodeTextBytes(std::string("a\0b\0", 4)), std::string("a\0b\0", 4));
    EXPECT_EQ(decodeTextBytes(std::string("\xE8\0", 2)), std::string("\xC3\xA8\0", 3));
    EXPECT_FALSE(textFromUnicodeWithBom("\xEF\xBB\xBFx").has_value());
    EXPECT_EQ(decodeTextBytes("\xEF\xBB\xBFx"), "x");
}

}  // namespace
}  // namespace frondel
