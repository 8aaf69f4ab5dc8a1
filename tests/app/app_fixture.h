// A main window on the headless platform, in a scratch program folder. Every message box
// must be scripted: a box without a scripted answer fails the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/tree.h"
#include "common/tempfolder.h"
#include "settings/coption.h"
#include "winsys/headless.h"
#include "support/platform.h"

namespace frondel::testing {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        hp.setProgramFolder(folder.string());
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) {
            ADD_FAILURE() << "unexpected message box: " << r.text;
            return defaultAnswer(r.buttons);
        };
        setPlatform(&hp);
        globalOptions() = cOption{};
    }

    void TearDown() override {
        tree.reset();
        setPlatform(nullptr);
        globalOptions() = cOption{};
    }

    // Builds and loads the main window.
    Tree& open() {
        tree = std::make_unique<Tree>();
        tree->load();
        return *tree;
    }

    TreeNode* root() const { return tree->doc.root(); }
    // Selects n in the main window's tree view, as a click on it does.
    void select(TreeNode* n) const { tree->TreeView1.setSelectedItem(n); }
    bool selected(const TreeNode* n) const { return tree->TreeView1.selectedItem() == n; }

    // Adds a node that must succeed.
    TreeNode* add(TreeNode* parent, const std::string& name = "", const std::string& key = "",
                  const std::string& image = "") {
        TreeNode* n = tree->AddNode(parent, key, name, "", image);
        EXPECT_NE(n, nullptr) << "AddNode failed for " << name;
        return n;
    }

    // Scripts the next answers.
    void answer(std::initializer_list<MsgResult> a) { hp.answers.insert(hp.answers.end(), a); }
    void chooseFile(std::optional<std::string> path) { hp.dialogAnswers.push_back(std::move(path)); }

    std::vector<std::string> boxTexts() const { return hp.boxTexts(); }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Declared first, so that it goes last: the folder is removed after the window.
    testing_util::TempFolder tmp{"frondel_app_"};
    HeadlessPlatform hp;
    std::filesystem::path folder = tmp.path();
    std::unique_ptr<Tree> tree;
};

}  // namespace frondel::testing
