/*
 * Checks reading and writing of text through real files in a temporary folder, plus the UTF-8
 * check, the decoding and the line end removal behind them. A read takes the bytes of a file,
 * decides one encoding for the whole of it and hands the text out line by line or in one piece. A
 * write collects its output in a temporary file beside the target, and only a commit puts that in
 * the target's place. So the write tests look at two things after a failure: the old content and
 * the names left in the folder. Simulated disk faults are state shared by the writers, set before
 * a write and reset afterwards.
 */
#include "support/errors.h"
#include "support/textfile.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

#include "common/apperror.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "common/unprivileged.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frondel {
namespace {

namespace fs = std::filesystem;
using testing_util::errorOf;

// Gives each test a folder of its own. The members at the end depend on their order: dir_ is
// initialised from tmp_, so tmp_ has to be declared first.
class TextFileTest : public ::testing::Test {
protected:
    // The faults are set by static calls and belong to no writer, so one left on would make the
    // writes of a later test fail.
    void TearDown() override { TextFileFaults::reset(); }
    std::string path(const std::string& name) const { return tmp_.file(name); }
    void put(const std::string& name, const std::string& bytes) const { testing_util::writeBytes(path(name), bytes); }
    std::string get(const std::string& name) const { return testing_util::readBytes(path(name)); }
    // Names in the folder, to prove no temporary file is left behind.
    std::vector<std::string> entries() const {
        // A directory iterator gives names in no fixed order, so they are sorted before a test
        // compares them with a list. It does not descend: a subfolder counts as one name.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> allLines(TextReader& r) {
        std::vector<std::string> out;
        while (!r.eof()) out.push_back(r.readLine());
        return out;
    }
    testing_util::TempFolder tmp_{"frondel-textfile-"};
    fs::path dir_ = tmp_.path();
};

// CR LF together is one end, while LF CR is two: in "a\n\rb" the LF ends "a", the CR ends an empty
// line, and "b" follows. An end closes a line and does not open another, so "a\r\n\r\n" gives "a"
// and "" but no third line.
TEST_F(TextFileTest, LineEndsOfEveryKindEndALine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"no final end", "a\r\nb", {"a", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
        {"trailing empty line", "a\r\n\r\n", {"a", ""}},
        {"empty file", "", {}},
        {"only text", "x", {"x"}},
    };
    for (const Case& c : cases) {
        put("f.txt", c.bytes);
        TextReader r(path("f.txt"));
        EXPECT_EQ(allLines(r), c.lines) << c.name;
        // Reading on after the last line is an error rather than an empty line. For the empty file
        // this is already the first read, since eof() holds from the start.
        EXPECT_EQ(errorOf([&] { r.readLine(); }), err::InputPastEnd) << c.name;
    }
}

// The fallback cases show single bytes decoded by themselves. In "mixed falls back" the lone E8
// makes the file invalid, so C3 A8 is no longer one letter: C3 becomes C3 83, A8 becomes C2 A8 and
// E8 becomes C3 A8. In the surrogate case the last byte, 80, is the euro sign in Windows-1252,
// hence E2 82 AC.
TEST_F(TextFileTest, DecodesUtf8AsItIsAndOtherBytesAsWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"plain ascii", "abc", "abc"},
        {"utf8", "caff\xC3\xA8 \xE2\x82\xAC", "caff\xC3\xA8 \xE2\x82\xAC"},
        {"bom dropped", "\xEF\xBB\xBFnodo", "nodo"},
        {"cp1252 letters", "\xE0\xE8\xEC", "\xC3\xA0\xC3\xA8\xC3\xAC"},
        {"cp1252 euro and quotes", "\x80\x93\x94", "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D"},
        {"cp1252 undefined byte", "\x81", "\xC2\x81"},
        // One bad byte makes the whole file Windows-1252, also its valid-looking parts.
        {"mixed falls back", "\xC3\xA8\xE8", "\xC3\x83\xC2\xA8\xC3\xA8"},
        {"overlong is not utf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate is not utf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"truncated sequence", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A"},
    };
    for (const Case& c : cases) {
        put("f.txt", c.bytes);
        EXPECT_EQ(readAllText(path("f.txt")), c.text) << c.name;
    }
}

TEST_F(TextFileTest, ReadingMissingFolderOrEmptyPathFails) {
    fs::create_directory(dir_ / "sub");
    put("plain", "x");
    EXPECT_EQ(errorOf([&] { readAllText(path("missing.txt")); }), err::FileNotFound);
    // For reading, a missing folder, or a plain file standing where a folder should be, counts as
    // a file not found. The writer reports the same two paths as PathNotFound.
    EXPECT_EQ(errorOf([&] { TextReader r(path("nofolder/x.txt")); }), err::FileNotFound);
    EXPECT_EQ(errorOf([&] { readAllText(path("plain/x.txt")); }), err::FileNotFound);
    EXPECT_EQ(errorOf([&] { readAllText(path("sub")); }), err::PathFileAccess);
    EXPECT_EQ(errorOf([&] { readAllText(""); }), err::BadFileName);
    // A plain open of a pipe for reading waits until someone opens it for writing. Nobody does
    // here, so the reader has to refuse it without waiting.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(errorOf([&] { readAllText(path("pipe")); }), err::PathFileAccess);  // no hang
    // The text of the error has to carry the full path, so that a user can tell which file was
    // meant.
    try {
        readAllText(path("missing.txt"));
    } catch (const AppError& e) {
        EXPECT_NE(e.description().find(path("missing.txt")), std::string::npos) << e.description();
    }
}

// On a POSIX system a backslash is an ordinary character in a file name, so without a translation
// this path would name a single odd file in the parent folder.
TEST_F(TextFileTest, BackslashesAreFolderSeparators) {
    fs::create_directory(dir_ / "icons");
    put("icons/a.txt", "hi");
    EXPECT_EQ(readAllText(dir_.string() + "\\icons\\a.txt"), "hi");
}

TEST_F(TextFileTest, WriterWritesUtf8WithCrLfAndReplacesTheTarget) {
    // The old content has 43 bytes and the new one 26. Writing over it in place without cutting
    // the file would leave a tail of the old text, which the comparison below would show.
    put("out.txt", "old content that is longer than the new one");
    {
        TextWriter w(path("out.txt"));
        w.writeLine("<ROOT>");
        w.write("caff\xC3\xA8");
        w.write("|");
        w.writeLine("");
        w.writeLine("</ROOT>");
        EXPECT_EQ(get("out.txt"), "old content that is longer than the new one");  // not yet
        w.commit();
        w.commit();  // a second commit does nothing
    }
    EXPECT_EQ(get("out.txt"), "<ROOT>\r\ncaff\xC3\xA8|\r\n</ROOT>\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
}

// Going out of scope without a commit has the same effect as discard(): the target stays as it
// was, and a target that did not exist is not created.
TEST_F(TextFileTest, WriterWithoutCommitLeavesTargetAndNoTemporaryFile) {
    put("keep.xml", "precious");
    {
        TextWriter w(path("keep.xml"));
        w.writeLine("half a save");
        EXPECT_EQ(entries().size(), 2u);  // the temporary file exists meanwhile
    }
    EXPECT_EQ(get("keep.xml"), "precious");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.xml"});
    {
        TextWriter w(path("new.xml"));
        w.writeLine("x");
        w.discard();
        // After discard() the writer is closed for good, and a write to it raises an error instead
        // of being dropped silently.
        EXPECT_EQ(errorOf([&] { w.writeLine("y"); }), err::BadFileNameOrNumber);
    }
    EXPECT_FALSE(fs::exists(dir_ / "new.xml"));
}

TEST_F(TextFileTest, AppendModeKeepsTheOldContent) {
    put("log.txt", "first\r\n");
    TextWriter w(path("log.txt"), WriteMode::Append);
    w.writeLine("second");
    w.commit();
    EXPECT_EQ(get("log.txt"), "first\r\nsecond\r\n");
    // Appending to a file that does not exist starts from empty content and creates it at the
    // commit.
    TextWriter fresh(path("fresh.txt"), WriteMode::Append);
    fresh.writeLine("only");
    fresh.commit();
    EXPECT_EQ(get("fresh.txt"), "only\r\n");
}

TEST_F(TextFileTest, SimulatedFullDiskFailsTheSaveAndKeepsTheOldFile) {
    put("tree.xml", "the old tree\r\n");
    // The limit counts bytes, line ends included. "0123" and CR LF make 6, which fits in 10.
    // "456789" and CR LF add 8 and would make 14, so the second line is refused.
    TextFileFaults::failAfterBytes(10);
    TextWriter w(path("tree.xml"));
    w.writeLine("0123");  // 6 bytes
    try {
        w.writeLine("456789");  // would reach 14
        FAIL() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
        EXPECT_NE(e.description().find(path("tree.xml")), std::string::npos) << e.description();
    }
    // The writer stays failed: later writes and the commit report the same error.
    EXPECT_EQ(errorOf([&] { w.writeLine("more"); }), err::DiskFull);
    EXPECT_EQ(errorOf([&] { w.commit(); }), err::DiskFull);
    EXPECT_EQ(get("tree.xml"), "the old tree\r\n");
    // The writer is still alive here, so the temporary file must have gone when the write or the
    // commit failed, not later in the destructor.
    EXPECT_EQ(entries(), std::vector<std::string>{"tree.xml"});

    // The limit stays in force until it is reset, and the save that follows has to succeed to show
    // that the same target can still be written.
    TextFileFaults::reset();
    atomicWriteFile(path("tree.xml"), "new");
    EXPECT_EQ(get("tree.xml"), "new");
}

TEST_F(TextFileTest, FullDiskAtByteZeroAndFailedSyncAreReported) {
    // With a limit of 0 the first byte fails, but an empty file needs no byte and is still
    // created. That is why empty.ini is in the list at the end and a.ini is not.
    TextFileFaults::failAfterBytes(0);
    EXPECT_EQ(errorOf([&] { atomicWriteFile(path("a.ini"), "x"); }), err::DiskFull);
    EXPECT_NO_THROW(atomicWriteFile(path("empty.ini"), ""));  // nothing written, nothing fails
    TextFileFaults::reset();
    put("b.ini", "old");
    // Here every byte is accepted and the failure comes only at the commit. It has to be reported
    // before the target is replaced, so b.ini keeps "old".
    TextFileFaults::failOnCommit();
    EXPECT_EQ(errorOf([&] { atomicWriteFile(path("b.ini"), "new"); }), err::DeviceIOError);
    EXPECT_EQ(get("b.ini"), "old");
    EXPECT_EQ(entries(), (std::vector<std::string>{"b.ini", "empty.ini"}));
}

TEST_F(TextFileTest, LargeOutputGoesThroughTheBufferIntact) {
    std::string big;
    TextWriter w(path("big.txt"));
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "line " + std::to_string(i);
        w.writeLine(line);
        big += line + "\r\n";
    }
    // The lines above fill the buffer many times in small steps; this call exceeds it at once. The
    // order must hold where the two meet, which the comparison with big checks byte by byte.
    w.write(std::string(200000, 'z'));  // larger than the buffer in one call
    big += std::string(200000, 'z');
    w.commit();
    // The count includes the CR LF that writeLine adds, since big was built with them.
    EXPECT_EQ(w.bytesWritten(), big.size());
    EXPECT_EQ(get("big.txt"), big);
}

// These errors come from the constructor, before anything is written, so a caller learns of a bad
// target before producing its output.
TEST_F(TextFileTest, WriterCreationFailuresNameTheCause) {
    put("plainfile", "x");
    fs::create_directory(dir_ / "folder");
    put("readonly.ini", "keep");
    // A rename over this file would succeed, as that depends on the folder's permissions. The
    // refusal therefore has to come from a look at the file itself.
    fs::permissions(dir_ / "readonly.ini", fs::perms::owner_read | fs::perms::group_read);
    struct Case {
        std::string path;
        int32_t number;
    };
    const std::vector<Case> cases = {
        {path("nofolder/x.xml"), err::PathNotFound},
        {path("plainfile/x.xml"), err::PathNotFound},
        {path("folder"), err::PathFileAccess},
        {path("readonly.ini"), err::PermissionDenied},
        {"", err::BadFileName},
    };
    for (const Case& c : cases) {
        try {
            TextWriter w(c.path);
            ADD_FAILURE() << "no failure for " << c.path;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.number) << c.path;
            // rfind with position 0 can match only at the start, so this asks that the message
            // begins with the standard text for the number. What follows may add the path.
            EXPECT_EQ(e.description().rfind(errorDescription(c.number), 0), 0u) << e.description();
            EXPECT_NE(e.description().find(c.path), std::string::npos) << e.description();
        }
    }
    EXPECT_EQ(get("readonly.ini"), "keep");
}

using testing_util::asUnprivileged;

TEST_F(TextFileTest, RefusedAccessIsPermissionDeniedAndChangesNothing) {
    fs::create_directory(dir_ / "ro");
    put("ro/tree.xml", "old");
    // The temporary file is created next to the target, so a save needs write permission on the
    // folder. Others may only list and enter this one, and the save is refused although the file
    // is open to everybody.
    fs::permissions(dir_ / "ro", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir_ / "ro" / "tree.xml", fs::perms::all);  // the file itself is writable
    put("secret.txt", "x");
    fs::permissions(dir_ / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(asUnprivileged([&] { atomicWriteFile(path("ro/tree.xml"), "new"); }), err::PermissionDenied);
    EXPECT_EQ(asUnprivileged([&] { readAllText(path("secret.txt")); }), err::PermissionDenied);
    // A result of 0 means that no error was raised: the folder that refuses the save still lets
    // the file be read.
    EXPECT_EQ(asUnprivileged([&] { readAllText(path("ro/tree.xml")); }), 0);
    EXPECT_EQ(get("ro/tree.xml"), "old");
    EXPECT_EQ(entries(), (std::vector<std::string>{"ro", "secret.txt"}));
    // entries() sees only the top folder, so this counts the names inside "ro" to show that no
    // temporary file was left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "ro"), fs::directory_iterator()), 1);
}

// A rename onto the link would replace the link itself and leave the real file old. The writer has
// to follow the link first and replace what it points to.
TEST_F(TextFileTest, WritingThroughASymbolicLinkReplacesTheFileItNames) {
    fs::create_directory(dir_ / "real");
    put("real/settings.ini", "old");
    fs::create_symlink(dir_ / "real" / "settings.ini", dir_ / "link.ini");
    atomicWriteFile(path("link.ini"), "new");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
    EXPECT_EQ(get("real/settings.ini"), "new");
}

// The replacement is a new file with permissions of its own, so the bits of the old one must be
// carried over. Otherwise a script would lose its execute bit at the first save.
TEST_F(TextFileTest, ReplacingKeepsPermissionBits) {
    put("script.sh", "old");
    fs::permissions(dir_ / "script.sh", fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    atomicWriteFile(path("script.sh"), "new");
    EXPECT_EQ(fs::status(dir_ / "script.sh").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
}

// A bad byte, a good sequence and a sequence cut by the end count wherever they fall in
// a long ASCII run; a large file comes back whole, and the reader hands its text over
// once.
TEST_F(TextFileTest, Utf8CheckAtEveryPlaceOfALongAsciiRunAndLargeFiles) {
    const std::string ascii(40, 'a');
    // The positions run from 0 to 40 inclusive, so the sequence also stands at the very start and
    // the very end. A check that takes several ASCII bytes in one step could miss one at the edge
    // of a step.
    for (size_t at = 0; at <= ascii.size(); ++at) {
        const std::string head = ascii.substr(0, at), tail = ascii.substr(at);
        EXPECT_TRUE(isValidUtf8(head + "\xC3\xA8" + tail)) << at;
        EXPECT_TRUE(isValidUtf8(head + "\xF0\x9F\x8C\xB3" + tail)) << at;
        EXPECT_FALSE(isValidUtf8(head + "\xE8" + tail)) << at;
        EXPECT_FALSE(isValidUtf8(head + "\x80" + tail)) << at;
        // No tail follows here: the sequence has to be cut by the end of the text itself.
        EXPECT_FALSE(isValidUtf8(head + "\xE2\x82")) << at;
    }
    std::string big;
    for (int i = 0; big.size() < 300000; ++i) big += "riga " + std::to_string(i) + " caff\xC3\xA8\r\n";
    put("big.txt", big);
    EXPECT_EQ(readAllText(path("big.txt")), big);
    // One stray byte after some 300000 good ones changes the decoding of the whole file, so the
    // encoding cannot be decided from its beginning.
    put("big1252.txt", big + "\xE8");
    EXPECT_EQ(readAllText(path("big1252.txt")), decodeCp1252(big + "\xE8"));
    TextReader r(path("big.txt"));
    EXPECT_EQ(r.readLine(), "riga 0 caff\xC3\xA8");
    TextReader whole(path("big.txt"));
    EXPECT_EQ(whole.takeText(), big);
    // Taking the text leaves the reader empty and at its end, so it can be done once.
    EXPECT_TRUE(whole.eof());
    EXPECT_EQ(whole.text(), "");
}

// Removing line ends keeps every other byte in order, for every mix of line ends, runs
// of every length and good, bad and cut sequences; and a file taken without line ends
// comes out as its decoded text without them, the decoding decided on the bytes as they
// stood (a sequence cut by a line end is not UTF-8; BOM and Windows-1252 included).
TEST_F(TextFileTest, LineEndsRemovedKeepEveryOtherByteAndTheDecodingOfTheFile) {
    const std::vector<std::string> pieces = {
        "a", "\r\n", "\r", "\n", std::string(7, 'x'), std::string(17, 'y'), std::string(40, 'z'),
        "\xC3\xA8", "\xE2\x82\xAC", "\xF0\x9F\x8C\xB3", "\xC3", "\xE2\x82", "\x80", "\xFF", "\xC0\xAF",
        "\xED\xA0\x80", "\xC3\r\n\xA8", "\xEF\xBB\xBF"};
    // The fixed seed gives the same pieces in every run, so a round number printed by a failure is
    // enough to find the case again.
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        std::string bytes;
        // Usually up to 23 pieces, and up to 599 in every tenth round. A count of 0 is possible
        // and tests the empty text.
        const int count = static_cast<int>(rng() % (round % 10 == 0 ? 600 : 24));
        for (int k = 0; k < count; ++k) bytes += pieces[rng() % pieces.size()];
        std::string kept;
        for (char c : bytes)
            if (c != '\r' && c != '\n') kept += c;
        std::string removed = bytes;
        removeLineEnds(removed);
        ASSERT_EQ(removed, kept) << round;
        // Only 80 of the 4000 rounds go through a file. Multiples of 50 are also multiples of 10,
        // so these rounds draw from the longer range.
        if (round % 50 == 0) {
            put("joined.txt", bytes);
            // The order matters: decoding comes first, on the bytes with their line ends, and the
            // ends are removed from the result. The other way round, a sequence split by a line
            // end would be joined and could pass as UTF-8.
            std::string expected = decodeTextBytes(bytes);
            removeLineEnds(expected);
            TextReader r(path("joined.txt"));
            ASSERT_EQ(r.takeTextWithoutLineEnds(), expected) << round;
            EXPECT_TRUE(r.eof());
        }
    }
    // The cut sequence decides for Windows-1252 although the bytes left would be UTF-8.
    put("cut.txt", "caff\xC3\r\n\xA8");
    EXPECT_EQ(TextReader(path("cut.txt")).takeTextWithoutLineEnds(), "caff\xC3\x83\xC2\xA8");
}

TEST(TextReaderFromText, ReadsLinesAndRest) {
    TextReader r = TextReader::fromText("one\r\ntwo\rthree");
    EXPECT_EQ(r.readLine(), "one");
    // readRest() goes on where readLine() stopped and returns the remainder as it stands, with the
    // CR inside it unchanged.
    EXPECT_EQ(r.readRest(), "two\rthree");
    EXPECT_TRUE(r.eof());
}

}  // namespace
}  // namespace frondel
