// The main window of an installed program: the user's settings copied on the first start
// and written there, the recent list in the state folder, the dialogs in the documents
// folder, the shared data left alone.
#include "app_fixture.h"
#include "common/filebytes.h"

#include <filesystem>
#include <fstream>

#include "app/frmedit.h"

namespace frondel::testing {
namespace {

namespace fs = std::filesystem;

using testing_util::readBytes;

// Lays out an installed program inside the scratch folder: the program in usr/bin, its data in
// usr/share/frondel and a home folder for the user. AppTest::SetUp() must run first, as it creates
// the scratch folder and sets the platform.
class InstalledTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fs::create_directories(folder / "usr/bin");
        fs::create_directories(folder / "usr/share/frondel");
        // Binary mode keeps the \r\n line ends as they are, so the tests can compare the file byte
        // for byte with kDefaults.
        std::ofstream(folder / "usr/share/frondel/FRONDEL.ini", std::ios::binary) << kDefaults;
        fs::create_directories(folder / "home/Documents");
        relocate();
    }
    // Decides the folders as a start of the program would.
    void relocate() {
        FolderEnvironment env;
        // HOME is the one variable that is set. Others read as missing, so the environment of the
        // machine running the tests cannot move the folders.
        env.variable = [this](const std::string& name) -> std::optional<std::string> {
            if (name == "HOME") return (folder / "home").string();
            return std::nullopt;
        };
        env.documentsFolder = [this] { return (folder / "home/Documents").string(); };
        hp.setFolders(locateFolders((folder / "usr/bin").string(), env));
    }
    static constexpr const char* kDefaults = "[Generale]\r\nUSERNAME=Nome|30|Utente\r\n";
    fs::path userIni() const { return folder / "home/.config/frondel/FRONDEL.ini"; }
};

TEST_F(InstalledTest, FirstStartCopiesTheSettingsAndOptionChangesLandInTheUsersFile) {
    open();
    ASSERT_EQ(readBytes(userIni()), kDefaults);
    EXPECT_EQ(tree->options().inipath(), userIni().string());
    // The value is the last field of the entry: Nome|30|Utente gives "Utente".
    EXPECT_EQ(tree->options().getStrVal("USERNAME"), "Utente");

    tree->options().chgStrVal("USERNAME", "Anna");
    tree->options().iniwrite();
    EXPECT_NE(readBytes(userIni()).find("USERNAME=Nome|30|Anna"), std::string::npos) << readBytes(userIni());
    EXPECT_EQ(readBytes(folder / "usr/share/frondel/FRONDEL.ini"), kDefaults);

    // The second start reads the user's file and copies nothing over it.
    tree.reset();
    // The options are global and outlive the window. Without this reset, "Anna" could come from
    // memory instead of the user's file.
    globalOptions() = cOption{};
    open();
    EXPECT_EQ(tree->options().getStrVal("USERNAME"), "Anna");
}

TEST_F(InstalledTest, UnwritableConfigurationFolderIsReportedWithItsRealPath) {
    fs::create_directories(folder / "home");
    // With a plain file named .config, the folders below it cannot be created.
    std::ofstream(folder / "home/.config", std::ios::binary) << "";  // a file in the way
    // Scripted before open(), because the box appears while the window loads.
    answer({MsgResult::OK});
    open();
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_NE(boxTexts()[0].find("Cannot create the settings file " + userIni().string()), std::string::npos)
        << boxTexts()[0];
    EXPECT_EQ(readBytes(folder / "usr/share/frondel/FRONDEL.ini"), kDefaults);
}

TEST_F(InstalledTest, DialogsStartInDocumentsThenInTheCurrentFilesFolderAndRecentIsState) {
    open();
    answer({MsgResult::OK});
    chooseFile((folder / "home/trees/t.xml").string());
    fs::create_directories(folder / "home/trees");
    ASSERT_TRUE(tree->saveXml());
    ASSERT_EQ(hp.dialogs.size(), 1u);
    // No file is current yet, so the dialog starts in the documents folder.
    EXPECT_EQ(hp.dialogs[0].initialDir, (folder / "home/Documents").string());

    answer({MsgResult::OK});
    chooseFile(std::nullopt);
    EXPECT_FALSE(tree->openXml());
    ASSERT_EQ(hp.dialogs.size(), 2u);
    // The dialog was cancelled, but it had already started in the folder of the saved t.xml.
    EXPECT_EQ(hp.dialogs[1].initialDir, (folder / "home/trees").string());

    // One path per line; the cancelled open adds none.
    EXPECT_EQ(readBytes(folder / "home/.local/state/frondel/recent"), (folder / "home/trees/t.xml").string() + "\n");
    EXPECT_FALSE(fs::exists(folder / "usr/bin/recent"));
}

TEST_F(InstalledTest, EditDialogListsTheSharedIconsUntilTheUserHasOwn) {
    fs::create_directories(folder / "usr/share/frondel/icons/shared");
    open();
    {
        frmEdit d;
        d.load();
        EXPECT_EQ(d.cmbImagePath.items(), (std::vector<std::string>{"shared"}));
    }
    fs::create_directories(folder / "home/.local/share/frondel/icons/mine");
    // The folders are decided at start, so the new icons folder counts only after deciding again.
    relocate();
    frmEdit d;
    d.load();
    // The user's folder replaces the shared one; the two lists are not merged.
    EXPECT_EQ(d.cmbImagePath.items(), (std::vector<std::string>{"mine"}));
}

}  // namespace
}  // namespace frondel::testing
