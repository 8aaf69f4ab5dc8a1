/*
 * Checks reading and editing of ini files down to the byte: lookup of sections and keys, edits
 * that leave the rest alone, encodings, failed saves and refused text. Most tests put raw bytes in
 * a file, act through ProfileFile or the getPrivateProfile functions, and compare either the
 * parsed lines or the raw bytes afterwards. A ProfileFile loads the file when it is made and keeps
 * its changes in memory until save(), so what is on disk and what the object holds can differ in
 * between. The injected write fault is state outside the fixture and is reset after each test.
 */
#include "support/errors.h"
#include "support/profile.h"
#include "support/textfile.h"

#include <gtest/gtest.h>

#include "common/filebytes.h"
#include "common/tempfolder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace frondel {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using std::nullopt;

// Lets the random test recognise the edited section under another spelling, since section names
// match without regard to case.
bool equalsNoCaseAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values other than EOF, so a plain char above 127 must
    // go through unsigned char first.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Gives each test its own folder and the path of an ini file in it. The file does not exist until
// a test puts bytes there or saves, which the missing-file test relies on.
class ProfileTest : public ::testing::Test {
protected:
    // Also runs when a test stops early at a failed assertion, so an armed fault cannot break the
    // writes of the next test.
    void TearDown() override { TextFileFaults::reset(); }
    void put(const std::string& bytes) const { testing_util::writeBytes(ini_, bytes); }
    std::string get() const { return testing_util::readBytes(ini_); }
    // One write as the option store makes it: load, write, save.
    static void writeOnce(const std::string& section, const std::optional<std::string>& key,
                          const std::optional<std::string>& value, const std::string& path) {
        // Loading afresh makes each call start from what is on disk. A key without a value deletes
        // that key, and no key at all deletes the section. If write or save throws, the exception
        // passes on to the test.
        ProfileFile f(path);
        f.write(section, key, value);
        f.save();
    }
    testing_util::TempFolder tmp_{"frondel-profile-"};
    // Reads tmp_, so it must be declared after it.
    fs::path dir_ = tmp_.path();
    std::string ini_ = tmp_.file("FRONDEL.ini");
};

// Mixes CRLF and LF sections, an indented comment, a trailing space, a line without an equals sign
// and a header with inner spaces, so that one text covers the reading rules.
const char* const kSample =
    "; settings of the program\r\n"
    "\r\n"
    "[General]\r\n"
    "DRAGDROP=Drag and drop|-1|1\r\n"
    "  ; indented comment\r\n"
    "Path = C:\\data \r\n"
    "Heading\r\n"
    "\r\n"
    "[Colours]\n"
    "Back=White|10|FFFFFF\n"
    "[ Empty ]\r\n";

TEST_F(ProfileTest, ReadsSectionNamesAndLines) {
    put(kSample);
    // Names come in file order and without the spaces inside the brackets: "[ Empty ]" reads as
    // "Empty".
    EXPECT_EQ(getPrivateProfileSectionNames(ini_), (Lines{"General", "Colours", "Empty"}));
    // Comment and blank lines are left out, even the indented comment. A line loses its outer
    // spaces but keeps those around the equals sign: "Path = C:\data " becomes "Path = C:\data".
    EXPECT_EQ(getPrivateProfileSection("general", ini_),
              (Lines{"DRAGDROP=Drag and drop|-1|1", "Path = C:\\data", "Heading"}));
    EXPECT_EQ(getPrivateProfileSection("COLOURS", ini_), (Lines{"Back=White|10|FFFFFF"}));
    EXPECT_EQ(getPrivateProfileSection("Empty", ini_), Lines{});
    EXPECT_EQ(getPrivateProfileSection("Nowhere", ini_), Lines{});

    ProfileFile f(ini_);
    // Unlike the section lines, getString drops the spaces around the equals sign.
    EXPECT_EQ(f.getString("GENERAL", "path"), "C:\\data");
    // A line without an equals sign counts as a key with an empty value, which differs from
    // nullopt for a key that is absent. Back exists only in Colours, so General has none.
    EXPECT_EQ(f.getString("General", "Heading"), "");
    EXPECT_EQ(f.getString("General", "Back"), nullopt);
}

TEST_F(ProfileTest, MissingFileReadsEmptyAndIsCreatedByAWrite) {
    EXPECT_EQ(getPrivateProfileSectionNames(ini_), Lines{});
    EXPECT_EQ(getPrivateProfileSection("A", ini_), Lines{});
    // Reading alone must not create the file.
    EXPECT_FALSE(fs::exists(ini_));
    writeOnce("A", std::string("k"), std::string("v"), ini_);
    // With no existing line end to follow, a new file gets CRLF.
    EXPECT_EQ(get(), "[A]\r\nk=v\r\n");
}

TEST_F(ProfileTest, WritesKeepEveryOtherByte) {
    struct Case {
        const char* name;
        std::string before;
        std::string section;
        // nullopt for value deletes the key; nullopt for both deletes the section.
        std::optional<std::string> key, value;
        std::string after;
    };
    // In the first case the 15 characters replaced include the space after "data": a new value
    // drops trailing spaces, while the key's spelling and the spaces around the equals sign stay.
    // Setting a key touches only the first matching section and the first matching key in it, but
    // deleting a section removes all its occurrences, together with the comments inside them.
    const std::vector<Case> cases = {
        {"change value, key spelling and spacing kept", kSample, "GENERAL", "path", "D:\\x",
         std::string(kSample).replace(std::string(kSample).find("Path = C:\\data "), 15,
                                      "Path = D:\\x")},
        {"change in LF section keeps LF",
         "[Colours]\nBack=White|10|FFFFFF\n", "colours", "BACK", "Black|10|000000",
         "[Colours]\nBack=Black|10|000000\n"},
        {"new key after last non-blank line of its section",
         "[A]\r\nx=1\r\n; note\r\n\r\n\r\n[B]\r\ny=2\r\n", "a", "z", "3",
         "[A]\r\nx=1\r\n; note\r\nz=3\r\n\r\n\r\n[B]\r\ny=2\r\n"},
        {"new key in the last section without final line end", "[A]\r\nx=1", "A", "y", "2",
         "[A]\r\nx=1\r\ny=2\r\n"},
        {"new section at the end, file's own line end", "; top\n[A]\nx=1\n", "New", "k", "v",
         "; top\n[A]\nx=1\n[New]\nk=v\n"},
        {"new section after unterminated last line", "[A]\r\nx=1", "B", "k", "v",
         "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        {"line without = gets a value", "[A]\r\nHeading\r\n", "A", "heading", "Text||",
         "[A]\r\nHeading=Text||\r\n"},
        {"only the first duplicate key changes", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "9",
         "[A]\r\nk=9\r\nK=2\r\n"},
        {"first occurrence of a duplicate section", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n", "A", "k",
         "9", "[A]\r\nk=9\r\n[a]\r\nk=2\r\n"},
        {"delete key removes its line only", "[A]\r\n;c\r\nk=1\r\n\r\nm=2\r\n", "A", "K",
         nullopt, "[A]\r\n;c\r\n\r\nm=2\r\n"},
        {"delete missing key changes nothing", "[A]\r\nk=1\r\n", "A", "q", nullopt,
         "[A]\r\nk=1\r\n"},
        {"delete section up to the next header", "x=out\r\n[A]\r\nk=1\r\n;c\r\n[B]\r\nm=2\r\n",
         "a", nullopt, nullopt, "x=out\r\n[B]\r\nm=2\r\n"},
        {"delete section removes every occurrence", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A",
         nullopt, nullopt, "[B]\r\n"},
        {"lines before the first section are not entries", "k=top\r\n[A]\r\n", "A", "k", "v",
         "k=top\r\n[A]\r\nk=v\r\n"},
        {"comment lines are not keys", "[A]\r\n;k=1\r\n", "A", ";k", nullopt, "[A]\r\n;k=1\r\n"},
    };
    for (const Case& c : cases) {
        put(c.before);
        writeOnce(c.section, c.key, c.value, ini_);
        EXPECT_EQ(get(), c.after) << c.name;
    }
}

TEST_F(ProfileTest, Windows1252FileIsReadAndWrittenBackAsUtf8BomKept) {
    // E0 and E8 are the Windows-1252 bytes for a and e with grave accent. They are not valid UTF-8
    // in these places, which is how the file can be told from a UTF-8 one.
    put("[Citt\xE0]\r\nk=caff\xE8\r\n");
    EXPECT_EQ(getPrivateProfileSectionNames(ini_), Lines{"Citt\xC3\xA0"});
    // C3 80 is the capital of C3 A0, so section names match without regard to case beyond ASCII as
    // well.
    EXPECT_EQ(getPrivateProfileSection("CITT\xC3\x80", ini_), Lines{"k=caff\xC3\xA8"});
    writeOnce("Citt\xC3\xA0", std::string("n"), std::string("1"), ini_);
    // The whole file changes encoding on a save, including the header and the entry that were not
    // edited.
    EXPECT_EQ(get(), "[Citt\xC3\xA0]\r\nk=caff\xC3\xA8\r\nn=1\r\n");

    // The mark has to be skipped when reading, or the first line would not begin with a bracket
    // and section A would be lost.
    put("\xEF\xBB\xBF[A]\r\nk=1\r\n");
    EXPECT_EQ(getPrivateProfileSectionNames(ini_), Lines{"A"});
    writeOnce("A", std::string("k"), std::string("2"), ini_);
    EXPECT_EQ(get(), "\xEF\xBB\xBF[A]\r\nk=2\r\n");
}

TEST_F(ProfileTest, LongSectionsAreReadWhole) {
    std::string text = "[Big]\r\n";
    Lines expected;
    // The 300 entries come to 7280 characters without line ends, and the second header name has
    // 1500, so a reader with a small fixed buffer would cut them.
    for (int i = 0; i < 300; ++i) {
        const std::string line = "KEY" + std::to_string(i) + "=Label " + std::to_string(i) + "|10|value";
        text += line + "\r\n";
        expected.push_back(line);
    }
    text += "[" + std::string(1500, 'S') + "]\r\n";
    put(text);
    EXPECT_EQ(getPrivateProfileSection("big", ini_), expected);
    const Lines names = getPrivateProfileSectionNames(ini_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].size(), 1500u);
}

TEST_F(ProfileTest, BatchFileSavesOnceAndUnchangedWriteDoesNotRewrite) {
    put("[S]\r\nA=1\r\n");
    ProfileFile f(ini_);
    // New keys go to the end of the section in the order of the calls. With A first, the section
    // has 201 lines and K199 is at index 200.
    for (int i = 0; i < 200; ++i) f.setString("S", std::string("K").append(std::to_string(i)), std::to_string(i));
    f.setString("S", "a", "1");  // same value
    EXPECT_TRUE(f.modified());
    EXPECT_EQ(get(), "[S]\r\nA=1\r\n");  // nothing on disk before save
    f.save();
    EXPECT_FALSE(f.modified());
    const Lines lines = getPrivateProfileSection("S", ini_);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[200], "K199=199");

    // Section and key are found whatever their case, and K5 already holds 5 from the save above,
    // so the object must not count as modified.
    ProfileFile same(ini_);
    same.setString("s", "K5", "5");
    EXPECT_FALSE(same.modified());
}

TEST_F(ProfileTest, FailedWriteThrowsAndKeepsTheFile) {
    put("[S]\r\nA=1\r\n");
    // The new text has 10 bytes, "[S]" and "A=2" each with CRLF, so the fault strikes with half of
    // it written.
    TextFileFaults::failAfterBytes(5);
    try {
        writeOnce("S", std::string("A"), std::string("2"), ini_);
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
        EXPECT_NE(e.description().find(ini_), std::string::npos) << e.description();
    }
    TextFileFaults::reset();
    EXPECT_EQ(get(), "[S]\r\nA=1\r\n");
    // One entry means that only the ini file is left: the failed save has removed any temporary
    // file of its own.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // A missing folder is reported as an error; save does not create it.
    const std::string inMissingFolder = (dir_ / "nofolder" / "x.ini").string();
    try {
        writeOnce("S", std::string("A"), std::string("2"), inMissingFolder);
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
}

TEST_F(ProfileTest, TextThatCouldNotBeReadBackIsRefused) {
    put("[S]\r\nA=1\r\n");
    ProfileFile f(ini_);
    // Each pair would read back as something else: "a=b" as key a, "[x" as a header, a line break
    // as a further line or section, and "S]" as a name that ends early. Empty names are refused
    // too.
    const std::vector<std::pair<std::string, std::string>> badKeys = {
        {"S", "a=b"}, {"S", ""}, {"S", "[x"}, {"S", "k\r\n[Evil]"}, {"S]", "k"}, {"", "k"},
    };
    for (const auto& [section, key] : badKeys) {
        try {
            f.setString(section, key, "v");
            // ADD_FAILURE lets the loop go on to the remaining pairs, where FAIL would end the
            // test.
            ADD_FAILURE() << "accepted " << section << " / " << key;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::InvalidCall);
        }
    }
    EXPECT_THROW(f.setString("S", "A", "line\nbreak"), AppError);
    // A refused call must leave the text in memory as it was, or a later save would write part of
    // it.
    EXPECT_FALSE(f.modified());
}

// Random files made of header, entry, comment and blank pieces with every kind of line
// end: loading and saving unchanged gives the same bytes, and after each change the file
// reads back with exactly that change.
TEST_F(ProfileTest, RandomFilesRoundTripAndChangesReadBack) {
    // Pieces are joined with nothing between them, so "[A]" may be followed directly by "k=1" on
    // the same line, and "\r" followed by "\n" becomes one CRLF.
    const std::vector<std::string> pieces = {"[A]", "[b]", " [ a ] x", "k=1", " K = 2 ", "m=",
                                             ";k=c", "", "  ", "free text", "=v", "\r\n",
                                             "\n", "\r", "\r\n", "\n"};
    const std::vector<std::string> sections = {"A", "B", "c"};
    const std::vector<std::string> keys = {"k", "M", "new"};
    // The fixed seed gives the same files on each run, so the round number in a failure message is
    // enough to find the case again.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 14);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        put(text);
        // The pieces are plain ASCII, so no change of encoding can make the content differ from
        // the bytes put.
        ASSERT_EQ(ProfileFile(ini_).content(), text) << "round " << round;

        ProfileFile f(ini_);
        const std::string& sec = sections[rng() % sections.size()];
        const std::string& key = keys[rng() % keys.size()];
        // Collected before the edit. Comparing without case leaves out each spelling of the edited
        // section: for "A" both "[A]" and "[ a ] x" are skipped.
        const Lines otherSections = [&] {
            Lines out;
            for (const std::string& s : f.sectionNames())
                if (!equalsNoCaseAscii(s, sec)) out.push_back(s);
            return out;
        }();
        std::vector<Lines> otherLines;
        for (const std::string& s : otherSections) otherLines.push_back(f.sectionLines(s));

        const int op = static_cast<int>(rng() % 3);
        if (op == 0) {
            // The round number makes the value one that no piece contains, so an old entry cannot
            // pass for the new one.
            f.setString(sec, key, "v" + std::to_string(round));
        } else if (op == 1) {
            f.deleteKey(sec, key);
        } else {
            f.deleteSection(sec);
        }
        f.save();
        ProfileFile back(ini_);
        if (op == 0) {
            EXPECT_EQ(back.getString(sec, key), "v" + std::to_string(round)) << text;
        } else if (op == 2) {
            EXPECT_EQ(back.sectionLines(sec), Lines{}) << text;
        }
        // otherLines was filled in the order of otherSections, so one index serves both.
        for (std::size_t i = 0; i < otherSections.size(); ++i)
            EXPECT_EQ(back.sectionLines(otherSections[i]), otherLines[i]) << text;
    }
}

}  // namespace
}  // namespace frondel
