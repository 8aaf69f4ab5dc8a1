// Where the program keeps its files: portable beside the executable, installed under the
// XDG base folders; the folders made on first need, the first-start copy of the settings
// and the folder the file dialogs start in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "common/unprivileged.h"
#include "support/generale.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel {
namespace {

namespace fs = std::filesystem;

using testing_util::readBytes;

// Writes the file, making its folder first.
void spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    testing_util::writeBytes(p, text);
}

// Each test gets a fresh temporary tree with prefix/bin as the program folder and home as HOME.
// The fake environment is read from the members vars, documents and accountHome, so a test
// describes a machine by changing these and then locating the folders again.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefix = root / "prefix";
        fs::create_directories(prefix / "bin");
        home = root / "home";
        fs::create_directories(home);
        vars["HOME"] = home.string();
        // The functions under test that take no platform, such as prepareSettingsFile and
        // writeLog, work through the one registered here.
        setPlatform(&hp);
    }
    // Unregistered while hp still exists; the fixture's members are destroyed after TearDown, and
    // a pointer left behind would dangle.
    void TearDown() override { setPlatform(nullptr); }

    // The functions capture this and read the members when called, not when built, so the result
    // must not outlive the fixture. A variable missing from vars gives nullopt, which stays
    // distinct from one set to an empty text.
    FolderEnvironment env() const {
        FolderEnvironment e;
        e.variable = [this](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
        e.documentsFolder = [this] { return documents; };
        e.accountHome = [this] { return accountHome; };
        return e;
    }
    // Located anew on each call, so changes to vars, documents or the disk count from the next
    // call on. The result is an installed layout only as long as no FRONDEL.ini lies in
    // prefix/bin.
    AppFolders installed() const { return locateFolders((prefix / "bin").string(), env()); }
    // Installs the shipped default settings and makes the platform use installed folders.
    void useInstalled(const std::string& defaults = "[A]\nK=Key|5|v\n") {
        spit(prefix / "share/frondel/FRONDEL.ini", defaults);
        // The platform is handed the folders as they are located now. A test sets its variables
        // before this, and one that changes them later has to call setFolders(installed()) again.
        hp.setFolders(installed());
    }

    // Must stay declared before root, which is initialised from its path; members are built in
    // declaration order.
    testing_util::TempFolder tmp{"frondel_folders_"};
    HeadlessPlatform hp;
    fs::path root = tmp.path(), prefix, home;
    std::map<std::string, std::string> vars;
    std::string documents;
    std::string accountHome;
};

TEST_F(FoldersTest, SettingsFileBesideTheProgramMakesEverythingLiveThere) {
    // The file is empty: its presence decides for portable, not its content. The XDG variables set
    // next would move the settings and the state of an installed program, so the checks also show
    // that they are ignored here.
    spit(prefix / "bin/FRONDEL.ini", "");
    vars["XDG_CONFIG_HOME"] = (root / "cfg").string();
    vars["XDG_STATE_HOME"] = (root / "state").string();
    const std::string bin = (prefix / "bin").string();
    // With or without a closing slash the same folder is reported, and no path gets a double
    // slash.
    for (const std::string& given : {bin, bin + "/"}) {
        const AppFolders f = locateFolders(given, env());
        EXPECT_TRUE(f.portable);
        EXPECT_EQ(f.programFolder, bin);
        EXPECT_EQ(f.dataFolder, bin);
        EXPECT_EQ(f.settingsFile, bin + "/FRONDEL.ini");
        // Nothing to copy from: the file beside the program is itself the settings file.
        EXPECT_EQ(f.defaultSettings, "");
        EXPECT_EQ(f.iconsBase, bin);
        EXPECT_EQ(f.stateFolder, bin);
        EXPECT_EQ(f.dialogFolder, bin);
    }
}

TEST_F(FoldersTest, InstalledFoldersFollowTheXdgVariablesOrTheirDefaults) {
    const std::string h = home.string();
    const std::string r = root.string();
    struct Case {
        const char* what;
        std::map<std::string, std::string> set;  // besides HOME
        std::string settings, state;
    };
    // An empty or a relative value counts as unset and falls back to the default below HOME. The
    // "set" case gives the state folder as "/st/" and expects "/st/frondel", so a closing slash is
    // not doubled.
    const Case cases[] = {
        {"unset", {}, h + "/.config/frondel/FRONDEL.ini", h + "/.local/state/frondel"},
        {"set", {{"XDG_CONFIG_HOME", r + "/cfg"}, {"XDG_STATE_HOME", r + "/st/"}},
         r + "/cfg/frondel/FRONDEL.ini", r + "/st/frondel"},
        {"empty", {{"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
         h + "/.config/frondel/FRONDEL.ini", h + "/.local/state/frondel"},
        {"relative", {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", "./st"}},
         h + "/.config/frondel/FRONDEL.ini", h + "/.local/state/frondel"},
    };
    for (const Case& c : cases) {
        // Replaces the whole map, so nothing is left over from the case before; HOME goes with it
        // and has to be put back.
        vars = c.set;
        vars["HOME"] = h;
        const AppFolders f = installed();
        EXPECT_FALSE(f.portable) << c.what;
        EXPECT_EQ(f.programFolder, (prefix / "bin").string()) << c.what;
        EXPECT_EQ(f.dataFolder, (prefix / "share/frondel").string()) << c.what;
        EXPECT_EQ(f.defaultSettings, (prefix / "share/frondel/FRONDEL.ini").string()) << c.what;
        EXPECT_EQ(f.settingsFile, c.settings) << c.what;
        EXPECT_EQ(f.stateFolder, c.state) << c.what;
    }
}

TEST_F(FoldersTest, WithoutHomeTheAccountsHomeFolderIsUsed) {
    vars.erase("HOME");
    accountHome = (root / "account").string();
    EXPECT_EQ(installed().settingsFile, accountHome + "/.config/frondel/FRONDEL.ini");
    // A relative HOME is passed over just like a missing one, and the account's home takes its
    // place.
    vars["HOME"] = "relative/home";
    EXPECT_EQ(installed().stateFolder, accountHome + "/.local/state/frondel");
}

TEST_F(FoldersTest, UserIconsAreUsedOnlyWhenTheirFolderExists) {
    vars["XDG_DATA_HOME"] = (root / "data").string();
    EXPECT_EQ(installed().iconsBase, (prefix / "share/frondel").string());
    // The base is the folder that holds "icons", not "icons" itself. The user's base counts only
    // once that subfolder exists; data/frondel alone still leaves the shipped icons in use.
    fs::create_directories(root / "data/frondel");
    EXPECT_EQ(installed().iconsBase, (prefix / "share/frondel").string());
    fs::create_directories(root / "data/frondel/icons");
    EXPECT_EQ(installed().iconsBase, (root / "data/frondel").string());
    // Without the variable the user's data is looked for in .local/share below HOME. The icons
    // made under data are still there but no longer found.
    vars.erase("XDG_DATA_HOME");
    fs::create_directories(home / ".local/share/frondel/icons");
    EXPECT_EQ(installed().iconsBase, (home / ".local/share/frondel").string());
}

TEST_F(FoldersTest, DialogsStartInTheDocumentsFolderWhenItExistsElseAtHome) {
    // Only this folder is made; "gone" stays missing on purpose. A missing, empty or relative
    // documents folder leads to HOME, and a closing slash is dropped from the result.
    fs::create_directories(root / "Docs");
    const struct {
        std::string documents, start;
    } cases[] = {
        {(root / "Docs").string(), (root / "Docs").string()},
        {(root / "Docs/").string(), (root / "Docs").string()},
        {(root / "gone").string(), home.string()},
        {"", home.string()},
        {"Docs", home.string()},
    };
    for (const auto& c : cases) {
        documents = c.documents;
        EXPECT_EQ(installed().dialogFolder, c.start) << c.documents;
    }
}

TEST_F(FoldersTest, InstalledDialogsStartInTheCurrentFilesFolder) {
    // Makes the expected fallback plain: each file without a usable folder must lead to home.
    documents = home.string();
    useInstalled();
    fs::create_directories(root / "trees");
    // The file a.xml does not exist and need not; only its folder is looked at.
    EXPECT_EQ(dialogStartFolder((root / "trees/a.xml").string()), (root / "trees").string());
    EXPECT_EQ(dialogStartFolder((root / "missing/a.xml").string()), home.string());
    // A bare name has no folder part, so it falls back like a path whose folder is missing.
    EXPECT_EQ(dialogStartFolder("newtree.tre"), home.string());
    EXPECT_EQ(dialogStartFolder(""), home.string());
    // Portable: the program folder, whatever the file.
    hp.setProgramFolder((prefix / "bin").string());
    // No FRONDEL.ini lies in prefix/bin: setProgramFolder alone made the platform portable. The
    // trees folder exists, yet it no longer decides.
    EXPECT_EQ(dialogStartFolder((root / "trees/a.xml").string()), (prefix / "bin").string());
}

TEST_F(FoldersTest, EnsureFolderCreatesTheWholePathOrSaysWhyNot) {
    std::string message;
    const fs::path deep = root / "a/b/c";
    EXPECT_TRUE(ensureFolder(deep.string(), message));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(ensureFolder(deep.string(), message));  // already there
    // Neither making the folder nor finding it already there touches the message.
    EXPECT_EQ(message, "");

    spit(root / "file", "x");
    // Something exists under this name but it is not a folder, so this must fail and not pass as
    // "already there".
    EXPECT_FALSE(ensureFolder((root / "file").string(), message));
    // rfind with start 0 can match at the very beginning only, so this tests how the message
    // starts and leaves the system's reason after the colon open.
    EXPECT_EQ(message.rfind("Cannot create the folder " + (root / "file").string() + ": ", 0), 0u) << message;
    EXPECT_FALSE(ensureFolder((root / "file/sub").string(), message));
    EXPECT_EQ(message.rfind("Cannot create the folder " + (root / "file/sub").string() + ": Not a directory", 0), 0u)
        << message;

    fs::create_directories(root / "locked");
    // Readable and enterable but writable for nobody: another user can reach the folder, yet
    // cannot make "state" in it. The rights for others matter because the call below runs without
    // the rights of root.
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    const std::string inside = (root / "locked/state").string();
    // The child reports the message's reason through its status: 13 for permission denied.
    const int status = testing_util::asUnprivileged([&] {
        std::string m;
        // Coming back normally means that the folder was made, which the check for 13 below
        // rejects. Another reason than the expected one leaves with 1 and its text.
        if (ensureFolder(inside, m)) return;
        if (m == "Cannot create the folder " + inside + ": Permission denied") throw AppError(13);
        throw AppError(1, m);
    });
    // Root is not held back by permission bits, so if its rights cannot be given up the case
    // proves nothing and is skipped.
    if (status == 255) GTEST_SKIP() << "cannot drop root's rights here";
    EXPECT_EQ(status, 13);
}

TEST_F(FoldersTest, FirstStartCopiesTheDefaultSettingsAndLaterStartsKeepTheUsersFile) {
    vars["XDG_CONFIG_HOME"] = (root / "cfg").string();
    useInstalled("[A]\nK=Key|5|shipped\n");
    const fs::path user = root / "cfg/frondel/FRONDEL.ini";
    std::string message;
    // The folder cfg/frondel does not exist yet, so this call has to make it before it can copy
    // the file.
    ASSERT_TRUE(prepareSettingsFile(message)) << message;
    EXPECT_EQ(readBytes(user), "[A]\nK=Key|5|shipped\n");

    // Different text from the shipped file, so that a second copy over the user's file would show.
    spit(user, "[A]\nK=Key|5|mine\n");
    ASSERT_TRUE(prepareSettingsFile(message)) << message;
    EXPECT_EQ(readBytes(user), "[A]\nK=Key|5|mine\n");
    EXPECT_EQ(readBytes(prefix / "share/frondel/FRONDEL.ini"), "[A]\nK=Key|5|shipped\n");

    // Portable: nothing is copied anywhere.
    fs::remove(user);
    hp.setProgramFolder((prefix / "bin").string());
    ASSERT_TRUE(prepareSettingsFile(message));
    EXPECT_FALSE(fs::exists(user));
    EXPECT_FALSE(fs::exists(prefix / "bin/FRONDEL.ini"));
}

TEST_F(FoldersTest, SettingsThatCannotBeCopiedAreReportedWithTheRealPaths) {
    // The configuration folder is a file.
    spit(root / "cfgfile", "");
    // Nothing can be made below a plain file, whoever runs the test, so this fails for root as
    // well.
    vars["XDG_CONFIG_HOME"] = (root / "cfgfile").string();
    useInstalled();
    std::string message;
    EXPECT_FALSE(prepareSettingsFile(message));
    // The message names the settings file that was wanted and also carries the reason from the
    // folder that could not be made; both are looked for.
    EXPECT_NE(message.find("Cannot create the settings file " + (root / "cfgfile/frondel/FRONDEL.ini").string()),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Cannot create the folder " + (root / "cfgfile/frondel").string()), std::string::npos)
        << message;

    // The shipped default is missing.
    vars["XDG_CONFIG_HOME"] = (root / "cfg").string();
    fs::remove(prefix / "share/frondel/FRONDEL.ini");
    // Needed because the platform still holds the folders under cfgfile from useInstalled.
    hp.setFolders(installed());
    EXPECT_FALSE(prepareSettingsFile(message));
    EXPECT_NE(message.find((prefix / "share/frondel/FRONDEL.ini").string()), std::string::npos) << message;
    // The failed copy must leave no empty settings file, which a later start would keep as the
    // user's own.
    EXPECT_FALSE(fs::exists(root / "cfg/frondel/FRONDEL.ini"));
}

TEST_F(FoldersTest, InstalledLogGoesToTheStateFolderMadeOnFirstUse) {
    vars["XDG_STATE_HOME"] = (root / "state").string();
    useInstalled();
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 7 March 2024 and the log is
    // FRONDEL_03.log.
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 7;
    hp.setTime(t);
    writeLog(1, 0, "first entry");
    EXPECT_NE(readBytes(root / "state/frondel/FRONDEL_03.log").find("first entry"), std::string::npos);
    EXPECT_FALSE(fs::exists(prefix / "bin/FRONDEL_03.log"));

    // A state folder that cannot be made: the entry and the reason go to standard error.
    spit(root / "blocked", "");
    // "blocked" is a file, so the frondel folder below it cannot be made. The platform is given
    // the new folders because it still holds the earlier state folder.
    vars["XDG_STATE_HOME"] = (root / "blocked").string();
    hp.setFolders(installed());
    ::testing::internal::CaptureStderr();
    writeLog(1, 0, "second entry");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write " + (root / "blocked/frondel/FRONDEL_03.log").string()), std::string::npos) << err;
    EXPECT_NE(err.find("Cannot create the folder " + (root / "blocked/frondel").string()), std::string::npos) << err;
    EXPECT_NE(err.find("second entry"), std::string::npos) << err;
}

TEST_F(FoldersTest, ProcessEnvironmentReadsTheRealVariables) {
    ::setenv("FRONDEL_FOLDERS_TEST", "/some/where", 1);
    ::unsetenv("FRONDEL_FOLDERS_TEST_UNSET");
    // The two variable names belong to this test alone, so the results do not depend on the
    // machine it runs on.
    const FolderEnvironment e = processEnvironment();
    EXPECT_EQ(e.variable("FRONDEL_FOLDERS_TEST"), std::optional<std::string>("/some/where"));
    EXPECT_EQ(e.variable("FRONDEL_FOLDERS_TEST_UNSET"), std::nullopt);
    ::unsetenv("FRONDEL_FOLDERS_TEST");
    // The value differs from one account to the next, so only its presence can be checked.
    EXPECT_FALSE(e.accountHome().empty());
}

}  // namespace
}  // namespace frondel
