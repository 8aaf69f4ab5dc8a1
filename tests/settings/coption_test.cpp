// The option store: how lines become options, lookups, the list forms, and writing back.
#include <gtest/gtest.h>

#include "settings/coption.h"
#include "settings_fixture.h"
#include "support/errors.h"
#include "support/generale.h"
#include "support/textfile.h"

namespace frondel::testing {
namespace {

using Store = SettingsTest;

// Checks the option store from the outside: settings text goes in through iniread, comes out
// through the lookups and list forms, and iniwrite puts it back into the file last read, where the
// tests compare bytes. Keys are unique over the whole store and match without regard to case,
// which the duplicate and lookup tests rely on. A failed lookup, change or write throws AppError
// with a number, while iniread answers false and leaves its reason in readError. Write faults are
// switched on through TextFileFaults and must be reset before the next normal write.
struct LineCase {
    std::string line;
    std::string key, text, length, value;
};

// The rest of a line is split at "|" and empty pieces are dropped before TEXT, LENGTH and VALUE
// are handed out in that order. So "K=|5|abc" gives TEXT "5" and LENGTH "abc", and "K==Label|3|v"
// loses the empty piece before its second "=". LENGTH is rewritten as a plain number only when it
// is an integer within 16 bits: "+05" becomes "5", while "99999" stays as typed.
TEST_F(Store, LinesAreCutIntoTextLengthAndValue) {
    const LineCase cases[] = {
        {"K=Label|5|abc", "K", "Label", "5", "abc"},
        {"K=Heading", "K", "Heading", "", ""},
        {"K=Label|-1|1", "K", "Label", "-1", "1"},
        {"K=Label|-1|", "K", "Label", "-1", ""},
        {"K=a=b", "K", "a", "", ""},                // rest ends at the next "="
        {"K=Label|5|x=y", "K", "Label", "5", "x"},  // a VALUE is cut at "="
        {"K=Label|5|x|y", "K", "Label", "5", "x"},  // ... and at "|"
        {"K=|5|abc", "K", "5", "abc", ""},          // empty TEXT: the pieces move up
        {"K=a||b", "K", "a", "b", ""},
        {"K=", "K", "", "", ""},
        {"K==Label|3|v", "K", "Label", "3", "v"},
        {"K = Label|3|v", "K", "Label", "3", "v"},  // blanks around key and rest
        {"K=Label|+05|v", "K", "Label", "5", "v"},  // plain decimal text of the number
        {"K=Label| -2 |v", "K", "Label", "-2", "v"},
        {"K=Label|abc|v", "K", "Label", "abc", "v"},      // not an integer: kept as text
        {"K=Label|1.5|v", "K", "Label", "1.5", "v"},
        {"K=Label|99999|v", "K", "Label", "99999", "v"},  // outside 16 bits: kept as text
        {"K=Città|4|è", "K", "Città", "4", "è"},
        // Taken as they will read back once written as TEXT|LENGTH|VALUE.
        {"K=| a|5|v", "K", "a", "5", "v"},
        {"K=| |5|v", "K", "5", "v", ""},
        {"K=a|5| v |x", "K", "a", "5", " v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh store for each case, since all but the order of the cases would otherwise
        // matter: they share the key K, and a key already held keeps its first parts.
        cOption o;
        ASSERT_TRUE(o.iniread(writeIni("[S]\n" + c.line + "\n")));
        ASSERT_TRUE(o.hasKey(c.key));
        EXPECT_EQ(o.getText(c.key), c.text);
        EXPECT_EQ(o.getLen(c.key), c.length);
        EXPECT_EQ(o.getStrVal(c.key), c.value);
        EXPECT_EQ(o.getSection(c.key), "S");
        // One line must never yield more than one option, even where it holds a second "=" as in
        // "K=a=b".
        EXPECT_EQ(o.nopt(), 1);
    }
}

// Nothing here makes iniread fail: a line that cannot be an option is passed over and reading goes
// on. An option needs a section with a name above it, a key that is not blank and an "=", and a
// line starting with ";" is no option even when it has all three.
TEST_F(Store, OddLinesAreLeftOutWithoutFailing) {
    const std::string longValue(100000, 'v');
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni("top=outside any section\n"
                                   "[S]\n"
                                   "NOEQUALS\n"
                                   "=nokey|1|2\n"
                                   "   =blank key\n"
                                   "; comment=x|1|1\n"
                                   "|||\n"
                                   "LONG=" + longValue + "|3|" + longValue + "\n"
                                   "[]\n"
                                   "INEMPTY=x|1|1\n"
                                   "[T]\n")));
    // "[]" opens no section, but it does end [S]: INEMPTY lands in neither. "[T]" is listed
    // although no option follows it.
    EXPECT_EQ(o.sections(), (std::vector<std::string>{"S", "T"}));
    // "|||" has no "=" either; only LONG is an option.
    EXPECT_EQ(o.keysForSection("S"), (std::vector<std::string>{"LONG"}));
    // TEXT and VALUE of 100,000 characters each come back whole, so neither the line nor its
    // pieces are cut at a fixed size.
    EXPECT_EQ(o.getText("LONG"), longValue);
    EXPECT_EQ(o.getLen("LONG"), "3");
    EXPECT_EQ(o.getStrVal("LONG"), longValue);
    EXPECT_FALSE(o.hasKey("top"));
    EXPECT_FALSE(o.hasKey("NOEQUALS"));
    EXPECT_FALSE(o.hasKey("INEMPTY"));
    EXPECT_TRUE(o.keysForSection("T").empty());
    EXPECT_EQ(o.nopt(), 1);
}

// Four option lines leave two options. k1 clashes with K1 inside [A], and K1 under [B] clashes
// with the one in [A], because a key is unique across sections and not just within its own.
TEST_F(Store, DuplicateKeyKeepsTheFirstAndLogsTheSecond) {
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni("[A]\n"
                                   "K1=first|1|a\n"
                                   "k1=again|2|b\n"
                                   "[B]\n"
                                   "K2=x|3|c\n"
                                   "K1=elsewhere|4|d\n")));
    EXPECT_EQ(o.nopt(), 2);
    EXPECT_EQ(o.getText("K1"), "first");
    EXPECT_EQ(o.getSection("K1"), "A");
    EXPECT_EQ(o.keysForSection("A"), (std::vector<std::string>{"K1"}));
    EXPECT_EQ(o.keysForSection("B"), (std::vector<std::string>{"K2"}));
    const std::string log = logText();
    // The log line gives the key as the refused line spells it, then the section it was refused
    // in, then the section that holds the first one.
    EXPECT_NE(log.find("key k1 in [A] already read in [A]"), std::string::npos) << log;
    EXPECT_NE(log.find("key K1 in [B] already read in [A]"), std::string::npos) << log;
    // Duplicates go to the log only; the user sees no message box.
    EXPECT_TRUE(hp.boxes.empty());
}

// A file full of duplicate keys: each read logs the first few and one count, however
// many duplicates there are.
TEST_F(Store, ManyDuplicateKeysLogTheFirstFewAndACount) {
    std::string ini = "[A]\nK=first|1|a\n";
    constexpr int kDuplicates = 20000;
    for (int i = 0; i < kDuplicates; ++i) ini += "K=again|1|b\n";
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni(ini)));
    EXPECT_EQ(o.getText("K"), "first");
    const std::string log = logText();
    size_t logged = 0;
    // Counts the lines for single keys. The closing count line is worded without "] already read
    // in [", so it does not add to the number.
    for (size_t at = log.find("] already read in ["); at != std::string::npos; at = log.find("] already read in [", at + 1))
        ++logged;
    EXPECT_EQ(logged, static_cast<size_t>(LogSummary::kFirstFew));
    // The count covers what was left out, not the total: 20,000 duplicates less the kFirstFew
    // already logged one by one.
    EXPECT_NE(log.find("cOption.iniread: " + std::to_string(kDuplicates - LogSummary::kFirstFew) +
                       " more \"key already read\" left out of the log"),
              std::string::npos)
        << log;
}

// A file that does not exist counts as an empty one: iniread answers true and readError stays
// empty. Only something that is there but cannot be read, here a folder, gives false and a reason
// that names the path.
TEST_F(Store, MissingEmptyAndUnreadableFilesGiveAnEmptyStore) {
    cOption o;
    EXPECT_TRUE(o.iniread(path("missing.ini")));
    EXPECT_EQ(o.nopt(), 0);
    EXPECT_TRUE(o.sections().empty());
    // An integer lookup on a key the store lacks gives 0, where getStrVal, getLen and getText
    // throw.
    EXPECT_EQ(o.getIntVal("DRAGDROP"), 0);
    EXPECT_EQ(o.readError(), "");

    EXPECT_TRUE(o.iniread(writeIni("")));
    EXPECT_EQ(o.nopt(), 0);

    // A folder where the file should be: cannot be read; reported, not thrown.
    fs::create_directories(dir / "adir.ini");
    EXPECT_FALSE(o.iniread(path("adir.ini")));
    EXPECT_EQ(o.nopt(), 0);
    EXPECT_NE(o.readError().find("adir.ini"), std::string::npos) << o.readError();
    EXPECT_TRUE(hp.boxes.empty());
    // Nothing to write, no file touched.
    EXPECT_NO_THROW(o.iniwrite());
}

// Halves round to the even neighbour, so "2.5" gives 2 and "3.5" gives 4. The number must fill the
// whole text apart from blanks around it: "1x" and "1e3" give 0, not 1. A value outside -32768 to
// 32767 gives 0 too and is neither clipped nor wrapped.
TEST_F(Store, GetIntValNeverFails) {
    cOption o;
    const std::pair<std::string, int> cases[] = {
        {"1", 1},     {"", 0},       {" 2 ", 2},   {"2.5", 2},      {"3.5", 4},
        {"-1", -1},   {"-0.5", 0},   {"abc", 0},   {"1x", 0},       {"32767", 32767},
        {"32768", 0}, {"-32768", -32768}, {"-32769", 0}, {"1e3", 0}, {".5", 0},
        {"1.", 1},    {"+7", 7},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case needs a key of its own, because putStrVal throws when the key already has a
        // value.
        const std::string key = "K" + std::to_string(i);
        o.putStrVal(key, cases[i].first);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("VALUE '" + cases[i].first + "'");
        EXPECT_EQ(o.getIntVal("K" + std::to_string(i)), cases[i].second);
    }
    EXPECT_EQ(o.getIntVal("NOT_THERE"), 0);
}

TEST_F(Store, LookupsIgnoreCaseAndMissingKeysFail) {
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni("[Drag]\nDRAGDROP=Drag|-1|1\nCittà=C|-1|1\n")));
    EXPECT_EQ(o.getIntVal("dragdrop"), 1);
    EXPECT_EQ(o.getStrVal("DragDrop"), "1");
    // Case is ignored beyond ASCII as well: "À" in the question finds "à" in the key.
    EXPECT_EQ(o.getIntVal("CITTÀ"), 1);
    // Section names compare exactly when listing keys.
    EXPECT_TRUE(o.keysForSection("drag").empty());
    // The list gives the keys in file order and in the file's spelling, whatever case the lookups
    // used.
    EXPECT_EQ(o.keysForSection("Drag"), (std::vector<std::string>{"DRAGDROP", "Città"}));

    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // its own type and the braced list could not be looped over.
    for (auto call : {+[](cOption& s) { (void)s.getStrVal("X"); }, +[](cOption& s) { (void)s.getLen("X"); },
                      +[](cOption& s) { (void)s.getText("X"); }, +[](cOption& s) { s.chgStrVal("X", "1"); }}) {
        // The error number matters here, so the exception is caught by hand; EXPECT_THROW would
        // check its type alone. The ADD_FAILURE after the call is reached only when nothing was
        // thrown.
        try {
            call(o);
            ADD_FAILURE() << "no error for a missing key";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::InvalidCall);
        }
    }
    // Adding a part that a key already has fails.
    for (auto call : {+[](cOption& s) { s.putStrVal("dragdrop", "1"); }, +[](cOption& s) { s.putIntVal("DRAGDROP", 1); },
                      +[](cOption& s) { s.putLen("DRAGDROP", 1); }, +[](cOption& s) { s.putLenStr("DRAGDROP", ""); },
                      +[](cOption& s) { s.putText("DRAGDROP", ""); }}) {
        try {
            call(o);
            ADD_FAILURE() << "no error for a key already held";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), err::KeyInUse);
        }
    }
}

TEST_F(Store, ChgStrValReplacesOnlyADifferentValue) {
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni("[S]\nA=a|5|old\n")));
    // The key is given as "a" though the file says "A"; the change must reach the option without
    // respelling its key.
    o.chgStrVal("a", "old");
    EXPECT_EQ(o.getStrVal("A"), "old");
    o.chgStrVal("a", "New");
    EXPECT_EQ(o.getStrVal("A"), "New");
    EXPECT_EQ(o.keysForSection("S"), (std::vector<std::string>{"A"}));  // key and place kept
    // A value that could not stay on one line is refused; the store is unchanged.
    for (const std::string& bad : {std::string("x\ny"), std::string("x\rY"), std::string("x\0y", 3)}) {
        EXPECT_THROW(o.chgStrVal("A", bad), AppError);
        EXPECT_EQ(o.getStrVal("A"), "New");
    }
}

// The names are written over the front of the buffer, each followed by a NUL, and the result is
// the number of names, not of characters.
TEST_F(Store, BufferFormsWriteNulSeparatedNames) {
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni("[A]\nK1=x|1|1\n[BB]\n[C]\nK2=y|1|1\nK3=z|1|1\n")));
    std::string buf(12, '#');
    EXPECT_EQ(o.getSections(buf), 3);
    // The three names take 2 + 3 + 2 = 7 of the 12 characters, and the five "#" behind them stay.
    // In these literals a letter or "#" must follow "\0", as an octal digit there would be read as
    // part of the escape.
    EXPECT_EQ(buf, std::string("A\0BB\0C\0#####", 12));

    std::string keys(10, '\0');
    // A section without options gives 0 and leaves the buffer as it was.
    EXPECT_EQ(o.getKeyForSection("BB", keys), 0);
    EXPECT_EQ(keys, std::string(10, '\0'));
    EXPECT_EQ(o.getKeyForSection("C", keys), 2);
    EXPECT_EQ(keys, std::string("K2\0K3\0\0\0\0\0", 10));

    // A buffer that is too small grows instead of cutting names off.
    std::string small;
    EXPECT_EQ(o.getKeyForSection("C", small), 2);
    // Six characters: two names of two letters, each with its NUL.
    EXPECT_EQ(small, std::string("K2\0K3\0", 6));
}

TEST_F(Store, LongSectionsAndListsAreReadCompletely) {
    // Far beyond 1000 characters per section, per key list and for the section names.
    std::string ini;
    std::vector<std::string> names;
    for (int s = 0; s < 120; ++s) {
        names.push_back("Section number " + std::to_string(s) + " with a long name");
        // The section number is part of every key below, because a key repeated in another section
        // would be dropped as a duplicate.
        ini += "[" + names.back() + "]\n";
        for (int k = 0; k < 60; ++k)
            ini += "KEY_" + std::to_string(s) + "_" + std::to_string(k) + "_LONG_NAME=Label " +
                   std::to_string(k) + "|20|" + std::string(40, 'x') + "\n";
    }
    cOption o;
    ASSERT_TRUE(o.iniread(writeIni(ini)));
    EXPECT_EQ(o.sections(), names);
    // 120 sections of 60 options make 7,200, and the last key of the last section shows that the
    // end of the file was reached.
    EXPECT_EQ(o.nopt(), 120 * 60);
    const auto keys = o.keysForSection(names[119]);
    ASSERT_EQ(keys.size(), 60u);
    EXPECT_EQ(keys.back(), "KEY_119_59_LONG_NAME");
    EXPECT_EQ(o.getText(keys.back()), "Label 59");
    std::string buf;
    EXPECT_EQ(o.getSections(buf), 120);
}

// A write touches only lines that supplied an option. Those get all three parts, so "HEAD=Heading"
// gains "||" and "+010" becomes "10", while the blanks around "=" in the NAME line remain.
// Comments, blank lines, lines without "=" and the second HEAD, a duplicate, keep their bytes.
TEST_F(Store, IniwriteRewritesOptionsAndKeepsEveryOtherLine) {
    const std::string before =
        "; settings\r\n"
        "top line\r\n"
        "\r\n"
        "[General]\r\n"
        "HEAD=Heading\r\n"
        "NAME = Name|+010|Mario\r\n"
        "NOEQUALS\r\n"
        "noequals=after a line of its name|1|1\r\n"
        "ODD=Label|abc|kept\r\n"
        "   ; indented comment\r\n"
        "DUP=second|1|x\r\n"
        "[Other]\r\n"
        "DRAG=Drag|-1|1\r\n"
        "HEAD=again|1|1\r\n"
        "\r\n";
    // Raw bytes with their own line ends, so that the comparison after the write covers every
    // "\r\n" too.
    writeBytes(path(), before);
    cOption o;
    ASSERT_TRUE(o.iniread(path()));
    EXPECT_FALSE(o.hasKey("noequals"));  // a write would land on the NOEQUALS line
    o.chgStrVal("NAME", "Luigi");
    o.iniwrite();
    const std::string after =
        "; settings\r\n"
        "top line\r\n"
        "\r\n"
        "[General]\r\n"
        "HEAD=Heading||\r\n"
        "NAME = Name|10|Luigi\r\n"
        "NOEQUALS\r\n"
        "noequals=after a line of its name|1|1\r\n"
        "ODD=Label|abc|kept\r\n"
        "   ; indented comment\r\n"
        "DUP=second|1|x\r\n"
        "[Other]\r\n"
        "DRAG=Drag|-1|1\r\n"
        "HEAD=again|1|1\r\n"
        "\r\n";
    EXPECT_EQ(readBytes(path()), after);

    // What was written reads back the same, and a second write changes no byte.
    cOption again;
    ASSERT_TRUE(again.iniread(path()));
    EXPECT_EQ(again.getText("HEAD"), "Heading");
    EXPECT_EQ(again.getLen("HEAD"), "");
    EXPECT_EQ(again.getStrVal("HEAD"), "");
    EXPECT_EQ(again.getStrVal("NAME"), "Luigi");
    // Nothing was changed in this store, and its lines already have the form a write gives them,
    // so the file must come out identical.
    again.iniwrite();
    EXPECT_EQ(readBytes(path()), after);
}

TEST_F(Store, IniwriteFailureIsReportedAndChangesNothing) {
    const std::string before = "[S]\r\nA=a|5|old\r\nB=b|-1|0\r\n";
    writeBytes(path(), before);
    cOption o;
    ASSERT_TRUE(o.iniread(path()));
    o.chgStrVal("A", "new");
    o.chgStrVal("B", "1");

    // The new text starts with the 5 bytes of "[S]\r\n", so a stop after 10 falls inside the line
    // for A, just behind "A=a|5".
    TextFileFaults::failAfterBytes(10);  // a disk that fills up halfway
    try {
        o.iniwrite();
        ADD_FAILURE() << "a failed write was reported as success";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), err::DiskFull);
        EXPECT_NE(e.description().find("FRONDEL.ini"), std::string::npos) << e.description();
    }
    // The fault belongs to no one store and would hit the later writes as well, so it is taken off
    // before the next step.
    TextFileFaults::reset();
    EXPECT_EQ(readBytes(path()), before);  // never half-written
    EXPECT_EQ(o.getStrVal("A"), "new");   // the values stay for the rest of the run
    EXPECT_EQ(o.getStrVal("B"), "1");

    // Here the failure comes at the commit instead of after a number of bytes; the old file must
    // survive that as well.
    TextFileFaults::failOnCommit();
    EXPECT_THROW(o.iniwrite(), AppError);
    TextFileFaults::reset();
    EXPECT_EQ(readBytes(path()), before);

    // The folder went away: the path cannot be created.
    const std::string gone = (dir / "sub" / "FRONDEL.ini").string();
    fs::create_directories(dir / "sub");
    writeBytes(gone, before);
    cOption p;
    ASSERT_TRUE(p.iniread(gone));
    // The folder goes only after the read, so the store holds options to write and a path that no
    // longer leads anywhere. The write has to throw and must not create the folder again.
    fs::remove_all(dir / "sub");
    try {
        p.iniwrite();
        ADD_FAILURE() << "writing into a missing folder was reported as success";
    } catch (const AppError& e) {
        EXPECT_NE(e.description().find("FRONDEL.ini"), std::string::npos) << e.description();
    }
    EXPECT_FALSE(fs::exists(dir / "sub"));

    // Once the disk is fine again the same store writes normally.
    o.iniwrite();
    // Both changes reach the file although they were made before the failed writes: a failure does
    // not make the store forget what is still to be saved.
    EXPECT_EQ(readBytes(path()), "[S]\r\nA=a|5|new\r\nB=b|-1|1\r\n");
}

TEST_F(Store, GlobalStoreIsSharedAndLivesInTheProgramFolder) {
    EXPECT_EQ(defaultIniPath(), (dir / "FRONDEL.ini").string());
    writeIni("[Drag]\nDRAGDROP=d|-1|1\nDRAGALL=a|-1|0\n");
    ASSERT_TRUE(globalOptions().iniread(defaultIniPath()));
    // Every call has to return the same object, or what the options dialog stores would not be
    // seen by the code that asks later.
    EXPECT_EQ(&globalOptions(), &globalOptions());
    EXPECT_EQ(globalOptions().getIntVal("DRAGDROP"), 1);
    EXPECT_EQ(globalOptions().getIntVal("DRAGALL"), 0);
    // OUTBOXERROR is not in this file, so the answer is 0, the same as for an option switched off.
    EXPECT_EQ(globalOptions().getIntVal("OUTBOXERROR"), 0);
}

}  // namespace
}  // namespace frondel::testing
