/*
 * Checks the text helpers for fields, braces, stored paths and replacing with tables of cases, and
 * the monthly log with real files. For the log, a fixture registers a headless platform with a
 * fixed clock and a temporary program folder; writeLog takes time, separators and folder from it,
 * and the tests read the file back byte by byte and look at the message boxes the platform
 * recorded. Further tests put obstacles in place of the log, where an entry must go to standard
 * error without throwing or blocking. Calls that might block run in a child process with a time
 * limit.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/errors.h"
#include "support/generale.h"
#include "winsys/headless.h"
#include "support/vbstring.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

// Empty fields are skipped and not counted: in "a||b" field 2 is "b". The end is the position,
// counted from 1, of the separator after the field, or one past the text for the last field: in
// "a|b|c" field 2 ends at 4 and field 3 at 6. A field that does not exist, number 0 and negative
// numbers give an empty text and end 0.
TEST(Fields, NonEmptyFieldsAreCounted) {
    struct Case {
        const char* text;
        const char* sep;
        int16_t n;
        const char* field;
        int16_t end;
    };
    const Case cases[] = {
        {"a|b|c", "|", 1, "a", 2},
        {"a|b|c", "|", 2, "b", 4},
        {"a|b|c", "|", 3, "c", 6},
        {"a||b", "|", 2, "b", 5},
        {"|a|", "|", 1, "a", 3},
        {"a|b", "|", 3, "", 0},
        {"a|b", "|", 0, "", 0},
        {"a|b", "|", -1, "", 0},
        {"", "|", 1, "", 0},
        {"|||", "|", 1, "", 0},
        {"abc", "|", 1, "abc", 4},
        {"KEY=TEXT|5|1", "=", 2, "TEXT|5|1", 13},
        {"1|2|3|x|y|tag|more", "|", 5, "y", 10},
        {"1|2|3|x|y", "|", 5, "y", 10},
        {"a,B,b", "b", 1, "a,B,", 5},     // case-sensitive
        {"città|perché", "|", 2, "perché", 13},  // positions in characters
        {"àà|é", "|", 1, "àà", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getToken(c.text, c.n, c.sep), c.field) << c.text << " n=" << c.n;
        EXPECT_EQ(getField(c.text, c.sep, c.n), c.field) << c.text << " n=" << c.n;
        EXPECT_EQ(getFieldEnd(c.text, c.sep, c.n), c.end) << c.text << " n=" << c.n;
    }
    // An empty separator gives no field at all, not the whole text.
    EXPECT_EQ(getToken("a|b", 1, ""), "");
}

TEST(Fields, PositionBeyondSixteenBitsOverflows) {
    const std::string longText = std::string(40000, 'x') + "|y";
    // Returning the text needs no 16-bit position, so a field beyond 40000 characters can still be
    // read.
    EXPECT_EQ(getField(longText, "|", 2), "y");
    try {
        // Field 1 ends at the separator at position 40001, above 32767, the largest int16_t. The
        // call must throw and not return a wrapped number.
        getFieldEnd(longText, "|", 1);
        ADD_FAILURE() << "no overflow";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

TEST(Braces, HeadAndBody) {
    struct Case {
        const char* text;
        const char* head;
        const char* body;
    };
    // The head is the text before the first "{", unless that is the first character: "{x}" is its
    // own head. The body runs from the first "{" to the next "}", so "a{b{c}d}" gives "b{c" with
    // no matching of nested braces, and a brace never closed gives an empty body. A "}" before the
    // "{" is plain text, as in "A}x{y}".
    const Case cases[] = {{"TYPE{TAB}", "TYPE", "TAB"}, {"{x}", "{x}", "x"}, {"A{}", "A", ""},
                          {"A{x", "A", ""},            {"plain", "plain", ""}, {"A}x{y}", "A}x", "y"},
                          {"", "", ""},                {"a{b{c}d}", "a", "b{c"}};
    for (const auto& c : cases) {
        EXPECT_EQ(getBraceHead(c.text), c.head) << c.text;
        EXPECT_EQ(getBraceBody(c.text), c.body) << c.text;
    }
}

TEST(Paths, BackslashesOnly) {
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* folder;
    };
    // The title stops at the first dot of the name, not the last: "b.c.ico" gives "b". The folder
    // keeps its closing backslash, and a path without one gives a lone backslash, not an empty
    // text.
    const Case cases[] = {
        {"C:\\a\\b.c.ico", "b.c.ico", "b", "C:\\a\\"},
        {"x.ico", "x.ico", "x", "\\"},
        {"icons\\misc\\book.ico", "book.ico", "book", "icons\\misc\\"},
        {"C:\\dir\\", "", "", "C:\\dir\\"},
        {"noext", "noext", "noext", "\\"},
        {"a/b/c.ico", "a/b/c.ico", "a/b/c", "\\"},  // stored paths use backslashes
        {"", "", "", "\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getFileName(c.path), c.name) << c.path;
        EXPECT_EQ(getFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(getFilePath(c.path), c.folder) << c.path;
    }
    // Stored paths become native only when a file is opened.
    EXPECT_EQ(nativePath("icons\\misc\\book.ico"), "icons/misc/book.ico");
}

TEST(Replace, NeverSearchesInsertedText) {
    struct Case {
        const char* text;
        const char* find;
        const char* repl;
        const char* out;
        int16_t count;
    };
    // Matches are taken from the left and do not overlap, so "aaaa" holds "aa" twice. Replacing
    // "a" by "aa" in "aa" ends at "aaaa" because the search goes on after the inserted text. An
    // empty search text changes nothing and counts 0.
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa", 2},   {"aa", "a", "aa", "aaaa", 2}, {"abc", "", "x", "abc", 0},
        {"abc", "x", "y", "abc", 0},    {"a.b.c", ".", "", "abc", 2},  {"AaA", "a", "b", "AbA", 1},
        {"città", "à", "a'", "citta'", 1}, {"", "a", "b", "", 0},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(replaceAll(t, c.find, c.repl), c.count) << c.text;
        EXPECT_EQ(t, c.out) << c.text;
    }
}

TEST(Replace, TooManyReplacementsOverflowAndKeepTheText) {
    std::string t(40000, 'a');
    const std::string before = t;
    EXPECT_THROW(replaceAll(t, "a", "b"), AppError);
    // The count is an int16_t, and 40000 does not fit. The text must be left untouched, not half
    // replaced.
    EXPECT_EQ(t, before);
    std::string ok(32767, 'a');
    EXPECT_EQ(replaceAll(ok, "a", "bb"), 32767);
    // 32767 is the largest count that passes. Only the count is limited, not the length: each "a"
    // became two characters, which makes 65534.
    EXPECT_EQ(ok.size(), 65534u);
}

// A headless platform whose program folder is a fresh temporary folder.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/frondel-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder_ = tmpl;
        p_.setProgramFolder(folder_);
        setTime(2024, 3, 7, 9, 5, 3);
        setPlatform(&p_);
    }
    void TearDown() override {
        setPlatform(nullptr);
        // With an error code the calls below report failure without throwing. The owner's rights
        // are added back first, because a folder without them could not be emptied.
        std::error_code ec;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }
    void setTime(int y, int mo, int d, int h, int mi, int s) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0; callers pass plain calendar values,
        // such as 2024 and 3 for March.
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = s;
        p_.setTime(t);
    }
    std::string read(const std::string& name) {
        // Binary, so that the "\r\n" at the end of entries is compared as written. A file that
        // cannot be opened reads as an empty text.
        std::ifstream in(folder_ + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string folder_;
    HeadlessPlatform p_;
};

TEST_F(LogTest, EntryFormatWithPaddedTextAndBox) {
    writeLog(0, 0, "ScrollingControl.1:");
    // An entry is the date and time with a space (20 characters), the code with a space (4), the
    // text fitted to 100 and "\r\n": 126 in all. The box shows the text without that padding,
    // after the code in brackets.
    const std::string expected = "07/03/2024 09:05:03 000 " + str::fitWidth("ScrollingControl.1:", 100) + "\r\n";
    EXPECT_EQ(read("FRONDEL_03.log"), expected);
    ASSERT_EQ(p_.boxes.size(), 1u);
    EXPECT_EQ(p_.boxes[0].request.text, "[0] ScrollingControl.1:\r\n");
    EXPECT_EQ(p_.boxes[0].request.buttons, MsgButtons::OK);
    EXPECT_EQ(p_.boxes[0].request.title, "");
}

TEST_F(LogTest, TextIsCutOrPaddedToHundredCharacters) {
    const std::string longText = std::string(95, 'x') + "àèìòùZZZ";  // 103 characters
    writeLog(1, 0, longText);
    writeLog(1, 0, "");
    const std::string log = read("FRONDEL_03.log");
    const std::string prefix = "07/03/2024 09:05:03 000 ";
    // 95 x's leave room for 5 of the 8 characters that follow, so "ZZZ" is cut. The limit counts
    // characters: cut at 100 bytes, the accented letters, two bytes each in UTF-8, would not all
    // fit.
    const std::string expected = prefix + std::string(95, 'x') + "àèìòù\r\n" + prefix + std::string(100, ' ') + "\r\n";
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(p_.boxes.empty());  // noBox set: nothing shown
}

TEST_F(LogTest, SameMonthOfAnotherYearAppendsToTheSameFile) {
    writeLog(1, 0, "first");
    // The file name holds the month but not the year, so March 2025 goes on in the file of March
    // 2024.
    setTime(2025, 3, 31, 23, 59, 59);
    writeLog(1, 0, "second");
    setTime(2025, 12, 1, 0, 0, 0);
    writeLog(1, 0, "third");
    const std::string march = read("FRONDEL_03.log");
    EXPECT_EQ(march.substr(0, 24), "07/03/2024 09:05:03 000 ");
    // Each entry here is 126 bytes long (24 before the text, 100 of text, 2 for the line end), so
    // the second one starts at 126.
    EXPECT_EQ(march.substr(126, 24), "31/03/2025 23:59:59 000 ");
    EXPECT_EQ(march.size(), 2u * 126u);
    EXPECT_EQ(read("FRONDEL_12.log").substr(0, 29), "01/12/2025 00:00:00 000 third");
}

TEST_F(LogTest, DateSeparatorAndCodeFormat) {
    p_.setSeparators(LocaleSeparators{U',', U'.', U'.'});
    writeLog(1, -5, "neg");
    writeLog(1, 1234, "big");
    const std::string log = read("FRONDEL_03.log");
    // The code is filled with zeros to three digits, with the sign in front of them; a longer code
    // such as 1234 is written whole and makes the entry wider.
    EXPECT_EQ(log.substr(0, 28), "07.03.2024 09:05:03 -005 neg");
    EXPECT_NE(log.find("07.03.2024 09:05:03 1234 big"), std::string::npos);
}

TEST_F(LogTest, PositiveCodeAddsTheErrorInProgress) {
    try {
        throw AppError(err::SubscriptOutOfRange);
    } catch (...) {
        // Must be called inside the handler: the code above 0 makes writeLog add a second line
        // about the exception being handled, and after the handler there is none.
        writeLog(0, 7, "cObjColl.add:");
    }
    const std::string log = read("FRONDEL_03.log");
    const std::string entry = "07/03/2024 09:05:03 007 " + str::fitWidth("cObjColl.add:", 100) + "\r\n";
    // The added line is indented by 20 spaces, the width of the date and time, so that it starts
    // under the code. The box leaves the error out.
    EXPECT_EQ(log, entry + std::string(20, ' ') + "ERROR[9]Subscript out of range\r\n");
    ASSERT_EQ(p_.boxes.size(), 1u);
    EXPECT_EQ(p_.boxes[0].request.text, "[7] cObjColl.add:\r\n");

    // Outside a handler there is no error in progress.
    fs::remove(folder_ + "/FRONDEL_03.log");
    writeLog(1, 1, "x");
    EXPECT_NE(read("FRONDEL_03.log").find(std::string(20, ' ') + "ERROR[0]\r\n"), std::string::npos);
}

TEST_F(LogTest, UnwritableFolderGoesToStandardErrorWithoutThrowing) {
    // The parent folder is missing too, so the log file cannot be opened. The entry must then
    // reach standard error complete with its date and code.
    p_.setProgramFolder(folder_ + "/missing/deeper");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(writeLog(0, 0, "cTextBox.attr:("));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FRONDEL_03.log"), std::string::npos);
    EXPECT_NE(err.find("07/03/2024 09:05:03 000 cTextBox.attr:("), std::string::npos);
    // The box is still shown.
    ASSERT_EQ(p_.boxes.size(), 1u);
    EXPECT_EQ(p_.boxes[0].request.text, "[0] cTextBox.attr:(\r\n");
}

TEST_F(LogTest, LogPathTakenByAFolderGoesToStandardError) {
    // Fails for every user, root included: the log file's name is a folder.
    fs::create_directory(folder_ + "/FRONDEL_03.log");
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(writeLog(1, 0, "blocked"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("blocked"), std::string::npos);
    // The folder in the way must be neither removed nor replaced.
    EXPECT_TRUE(fs::is_directory(folder_ + "/FRONDEL_03.log"));
}

TEST_F(LogTest, AFullLogIsSetAsideAndANewOneStarted) {
    const std::string full = folder_ + "/FRONDEL_03.log";
    {
        std::ofstream out(full, std::ios::binary);
        // One byte below the limit. The size is looked at before writing, so "fills" is still
        // appended and takes the file to 125 bytes above the limit; the next entry finds that and
        // starts a new file.
        out << std::string(kLogFileLimit - 1, 'a');
    }
    // Below the limit entries are appended; the entry that finds it reached moves it aside.
    writeLog(1, 0, "fills");
    EXPECT_FALSE(fs::exists(full + ".1"));
    writeLog(1, 0, "new file");
    ASSERT_TRUE(fs::exists(full + ".1"));
    EXPECT_GE(fs::file_size(full + ".1"), kLogFileLimit);
    EXPECT_EQ(read("FRONDEL_03.log"), "07/03/2024 09:05:03 000 " + str::fitWidth("new file", 100) + "\r\n");
    // The next full log replaces the older generation: two files at most.
    {
        std::ofstream out(full, std::ios::binary | std::ios::app);
        // Appended after the entry "new file", so this generation starts with a date while the
        // older one starts with a's. The check of the first 24 characters of the .1 file relies on
        // that difference.
        out << std::string(kLogFileLimit, 'b');
    }
    writeLog(1, 0, "third");
    EXPECT_EQ(read("FRONDEL_03.log.1").substr(0, 24), "07/03/2024 09:05:03 000 ");
    EXPECT_EQ(read("FRONDEL_03.log"), "07/03/2024 09:05:03 000 " + str::fitWidth("third", 100) + "\r\n");
}

// Runs f in a child process that the system stops after a few seconds, so that a call
// that blocks for good fails the test instead of hanging it. True when f came back.
bool returnsInTime(const std::function<void()>& f) {
    // The child works on a copy of the process: files it writes are seen by the test, but its
    // message boxes and failed expectations are not. Only the exit status comes back, so f has to
    // report a failure by ending the child with another status than 0.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child stopped by the alarm ended by a signal and did not exit, so WIFEXITED is false and
    // the result is false, just as for a status other than 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(LogTest, ALinkOrAPipeInPlaceOfTheLogIsSkippedWithoutWaiting) {
    const std::string log = folder_ + "/FRONDEL_03.log";
    const std::string victim = folder_ + "/victim.txt";
    // Following the first link would change another file, following the second would create one,
    // and opening a pipe for writing in the ordinary way waits for a reader.
    const struct {
        const char* what;
        std::function<void()> place;
    } cases[] = {
        {"a link to another file", [&] { fs::create_symlink(victim, log); }},
        {"a link to nowhere", [&] { fs::create_symlink(folder_ + "/nowhere.txt", log); }},
        {"a pipe nobody reads", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew before each case, so that a single byte added or cut by the log would show.
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << "the user's text";
        c.place();
        EXPECT_TRUE(returnsInTime([] {
            testing::internal::CaptureStderr();
            writeLog(1, 0, "entry");
            // The entry went to standard error instead.
            const bool toStderr = testing::internal::GetCapturedStderr().find("entry") != std::string::npos;
            // An expectation here would fail unseen in the child; the status makes returnsInTime
            // false.
            if (!toStderr) ::_exit(3);
        }));
        EXPECT_EQ(read("victim.txt"), "the user's text");
        EXPECT_FALSE(fs::exists(folder_ + "/nowhere.txt"));
        // Removes the link itself and not its target, so the next case finds the name free.
        fs::remove(log);
    }
    // A pipe with a reader is no log either: nothing reaches the reader.
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would wait for a writer. With a reader present, a writer would
    // no longer block either, so this case shows that the pipe is refused for what it is.
    const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    testing::internal::CaptureStderr();
    writeLog(1, 0, "entry");
    testing::internal::GetCapturedStderr();
    char buf[16];
    // 0 means that no writer has the pipe open, -1 that there is nothing to read; either way no
    // byte arrived.
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
}

TEST_F(LogTest, ANewLogIsReadableByTheUserAlone) {
    writeLog(1, 0, "first");
    struct stat st {};
    ASSERT_EQ(::stat((folder_ + "/FRONDEL_03.log").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogTest, RepeatedMessagesAreSummarisedAfterTheFirstFew) {
    {
        // The inner block ends the life of log before the file is read, because the line about the
        // messages left out is written only then, after all the others.
        LogSummary log("reader");
        for (int i = 1; i <= 25; ++i) log.line("dup", "dup " + std::to_string(i));
        for (int i = 1; i <= 3; ++i) log.line("odd", "odd " + std::to_string(i));
        log.line("dup", "dup 26");
    }
    const std::string prefix = "07/03/2024 09:05:03 000 ";
    std::string expected;
    for (int i = 1; i <= LogSummary::kFirstFew; ++i) expected += prefix + str::fitWidth("dup " + std::to_string(i), 100) + "\r\n";
    for (int i = 1; i <= 3; ++i) expected += prefix + str::fitWidth("odd " + std::to_string(i), 100) + "\r\n";
    // Each kind is counted by itself. Of 26 "dup" messages the first 10 are written and 16 left
    // out, the late "dup 26" among them; the 3 "odd" ones stay within the limit and get no such
    // line.
    expected += prefix + str::fitWidth("reader: 16 more \"dup\" left out of the log", 100) + "\r\n";
    EXPECT_EQ(read("FRONDEL_03.log"), expected);
    EXPECT_TRUE(p_.boxes.empty());
}

}  // namespace
}  // namespace frondel
