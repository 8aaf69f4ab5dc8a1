// Shared set-up of the robustness tests: a headless platform whose program folder is a
// scratch folder, a form with a tree view and its document, file helpers, the document
// invariants every reader must keep, and a runner that gives code a small stack.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/filebytes.h"
#include "common/smallstack.h"
#include "common/tempfolder.h"
#include "document/document.h"
#include "settings/coption.h"
#include "winsys/headless.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel::robust {

namespace fs = std::filesystem;

inline std::string fixturePath(const std::string& name) {
    return std::string(FRONDEL_FIXTURES) + "/hostile/" + name;
}

using testing_util::onSmallStack;
using testing_util::readBytes;
using testing_util::writeBytes;

// The count equals the number of nodes below the root, every node has its record and no
// record is left over.
inline void expectConsistent(const TreeDocument& doc) {
    const TreeDocument& tv = doc;
    ASSERT_NE(doc.root(), nullptr);
    EXPECT_EQ(tv.topLevel().size(), 1u);
    EXPECT_EQ(doc.nodeCount(), tv.size() - 1);
    EXPECT_EQ(static_cast<int64_t>(doc.nodeData.count()), tv.size());
    size_t missing = 0;
    tv.forEach([&](TreeNode* n) { missing += doc.nodeData.contains(n->key()) ? 0 : 1; });
    EXPECT_EQ(missing, 0u) << "nodes without a record";
}

class RobustTest : public ::testing::Test {
protected:
    void SetUp() override {
        hp.setProgramFolder(dir.string());
        // Hostile input shows boxes; they are recorded and checked by each test.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        setPlatform(&hp);
        globalOptions() = cOption{};
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>();
        tv->setDocument(doc.get());
        doc->resetToRoot();
    }
    void TearDown() override {
        TextFileFaults::reset();
        globalOptions() = cOption{};
        setPlatform(nullptr);
    }

    std::string path(const std::string& name) const { return tmp.file(name); }
    std::string put(const std::string& name, std::string_view bytes) const {
        writeBytes(path(name), bytes);
        return path(name);
    }
    std::vector<std::string> boxes() const { return hp.boxTexts(); }

    testing_util::TempFolder tmp{"frondel_robust_"};
    HeadlessPlatform hp;
    fs::path dir = tmp.path();
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
};

}  // namespace frondel::robust
