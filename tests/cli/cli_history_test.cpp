// frondel-cli history and diff, and convert keeping the versions of the file it replaces.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;
using testing_util::readBytes;
using testing_util::writeBytes;

// Drives the command line in process against a temporary folder and checks what it records about
// the files it overwrites. Apart from the settings case, which first writes a settings file, a
// case starts with threeSaves, which converts three growing trees onto one target so that versions
// 1, 2 and 3 exist. It then runs history, diff or another convert and looks at status, output and
// disk. The fixture's hooks switch version keeping on and place the store in the same scratch
// folder.
struct CliResult {
    int status;
    std::string out, err;
};

const std::string kOne = "VERSION 1.00\r\n0|1|0|Root|Root|\r\n1|0|0|alpha|Close|\r\n";
const std::string kTwo = "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|0|0|alpha|Close|\r\n1|0|0|beta|Close|\r\n";
// Against kTwo, alpha is renamed, beta moves under it and gamma is new, so one diff between
// versions 2 and 3 shows a rename, a move and an addition. Below the root the trees hold 1, 2 and
// 3 nodes, the numbers expected in the last column of history.
const std::string kThree =
    "VERSION 1.00\r\n0|2|0|Root|Root|\r\n1|1|0|ALPHA|Close|\r\n2|0|0|beta|Close|\r\n1|0|0|gamma|Close|\r\n";

class CliHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.setProgramFolder(dir.string());
        setPlatform(&host);
    }
    // The platform is set to the address of a fixture member, so it has to be cleared here, before
    // that member is destroyed.
    void TearDown() override { setPlatform(nullptr); }

    // Streams and hooks are made anew on each call, so the versions a run lists are those that
    // earlier runs left in the scratch folder.
    CliResult cli(std::vector<std::string> args) {
        std::ostringstream out, err;
        CliHooks hooks;
        hooks.keepVersions = true;
        hooks.folders = [this] { return portableFolders(dir.string()); };
        const int status = runCli(std::move(args), out, err, hooks);
        return {status, out.str(), err.str()};
    }
    std::string put(const std::string& name, const std::string& bytes) {
        writeBytes(dir / name, bytes);
        return (dir / name).string();
    }
    // Converts three trees onto t.tre one after the other.
    void threeSaves() {
        // The same input name is reused and the same target replaced each time. The first convert
        // finds no target yet still gets a version, which is why three runs give three rows and
        // not two.
        for (const auto* bytes : {&kOne, &kTwo, &kThree}) {
            const CliResult r = cli({"convert", put("in.tre", *bytes), target});
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    // Members are initialised in the order of declaration: dir needs tmp, and target needs dir.
    // Moving one of them up would read an object not yet built.
    testing_util::TempFolder tmp{"frondel-cli-history-"};
    fs::path dir = tmp.path();
    HeadlessPlatform host;
    std::string target = (dir / "t.tre").string();
};

TEST_F(CliHistoryTest, ConvertKeepsEveryVersionAndHistoryListsThem) {
    threeSaves();
    const CliResult r = cli({"history", target});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines(r.out);
    ASSERT_EQ(rows.size(), 3u) << r.out;
    // number, time, size, nodes
    const std::vector<std::pair<std::string, std::string>> want = {
        {"1", "1"}, {"2", "2"}, {"3", "3"}};
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream in(rows[i]);
        // Splitting with getline yields no field after a final tab, so the count of four also
        // proves that the node column is not empty.
        for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
        ASSERT_EQ(f.size(), 4u) << rows[i];
        EXPECT_EQ(f[0], want[i].first);
        EXPECT_EQ(f[1].size(), 19u) << "YYYY-MM-DD HH:MM:SS";
        EXPECT_EQ(f[3], want[i].second);
    }
    EXPECT_TRUE(fs::exists(dir / "history.sqlite"));
}

TEST_F(CliHistoryTest, ShowWritesAVersionAsItWasOrInAnotherForm) {
    threeSaves();
    CliResult r = cli({"history", target, "--show", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The bytes written by the second convert: the text tree of kTwo as the writer makes it.
    EXPECT_NE(r.out.find("beta"), std::string::npos);
    EXPECT_EQ(r.out.find("gamma"), std::string::npos);
    EXPECT_EQ(cli({"history", target, "--show", "3"}).out, readBytes(target)) << "the newest is the file";
    r = cli({"history", target, "--show", "1", "--to", "ini"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[alpha]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("VERSION"), std::string::npos) << r.out;
}

TEST_F(CliHistoryTest, RestorePutsAVersionBackAndKeepsWhatWasThere) {
    threeSaves();
    // Both texts are taken before the restore, because the restore changes the target file.
    const std::string second = cli({"history", target, "--show", "2"}).out;
    const std::string third = readBytes(target);
    CliResult r = cli({"history", target, "--restore", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(target), second);
    r = cli({"history", target});
    // A restore adds a version and renumbers nothing: the list grows from 3 to 4, number 3 is
    // still the text that was replaced, and number 4 equals number 2.
    EXPECT_EQ(lines(r.out).size(), 4u);
    EXPECT_EQ(cli({"history", target, "--show", "3"}).out, third);
    EXPECT_EQ(cli({"history", target, "--show", "4"}).out, second);
}

TEST_F(CliHistoryTest, DiffPrintsOneLinePerChangeAndExitsLikeDiff) {
    threeSaves();
    const std::string at1 = target + "@1", at3 = target + "@3";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        {{"diff", target, at3}, 0, {}},
        {{"diff", at1, at3}, 1, {"~ Root/alpha: name 'alpha' -> 'ALPHA'", "+ Root/ALPHA/beta", "+ Root/gamma"}},
        {{"diff", at3, at1}, 1, {"~ Root/ALPHA: name 'ALPHA' -> 'alpha'", "- Root/ALPHA/beta", "- Root/gamma"}},
        {{"diff", target + "@2", target}, 1, {"~ Root/alpha: name 'alpha' -> 'ALPHA'", "> Root/beta -> Root/ALPHA/beta", "+ Root/gamma"}},
        {{"diff", target + "@9", target}, 2, {}},
        {{"diff", (dir / "missing.tre").string(), target}, 2, {}},
        {{"diff", target}, 2, {}},
    };
    // Status 0 means no difference, 1 means differences and 2 means that the comparison could not
    // be made. In the case from @2, beta is listed once as moved, with its old and its new path,
    // and not as one removal and one addition.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(lines(r.out), c.out);
    }
}

TEST_F(CliHistoryTest, UsageErrorsAndMissingVersions) {
    threeSaves();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Number 9 is well formed but names no version, so history gives 1, while text that is no
    // version number, such as x or 0, gives 2. In diff, a version that does not exist gives 2,
    // since 1 is taken there by "different".
    for (const Case& c : std::vector<Case>{{{"history"}, 2},
                                           {{"history", target, "--show"}, 2},
                                           {{"history", target, "--show", "x"}, 2},
                                           {{"history", target, "--show", "0"}, 2},
                                           {{"history", target, "--show", "1", "--restore", "1"}, 2},
                                           {{"history", target, "--to", "xml"}, 2},
                                           {{"history", target, "--show", "1", "--to", "pdf"}, 2},
                                           {{"history", target, "--show", "9"}, 1},
                                           {{"history", target, "--restore", "9"}, 1}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(cli(c.args).status, c.status);
    }
    // Only the third tree has gamma, so finding it shows that neither refused --restore touched
    // the target.
    EXPECT_EQ(readBytes(target).find("gamma") != std::string::npos, true) << "nothing was restored";
}

TEST_F(CliHistoryTest, TheSettingsFileCanTurnTheHistoryOff) {
    // Has to be written before the first convert, which would otherwise create the store that must
    // not exist.
    put("FRONDEL.ini", "[Utente]\r\nHISTORY=Conserva le versioni dei file salvati|-1|0\r\n");
    threeSaves();
    EXPECT_FALSE(fs::exists(dir / "history.sqlite"));
    EXPECT_EQ(cli({"history", target}).out, "");
}

TEST_F(CliHistoryTest, ConvertWritesItsFileWhenTheStoreIsLocked) {
    threeSaves();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "history.sqlite").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing anything, so the convert
    // meets a store it can't write to.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const CliResult r = cli({"convert", put("in.tre", kOne), target});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(target).find("alpha"), std::string::npos);
    EXPECT_EQ(readBytes(target).find("gamma"), std::string::npos);
    EXPECT_NE(r.err.find("Not kept in the history"), std::string::npos) << r.err;
    // The lock is gone by now and the list still has three rows: the version that could not be
    // stored is reported and not added later.
    EXPECT_EQ(lines(cli({"history", target}).out).size(), 3u);
}

}  // namespace
}  // namespace frondel
