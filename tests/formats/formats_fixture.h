// Shared set-up of the printing and importer tests: a headless platform, a form with a
// tree view and its document (root node only), a scratch folder, and helpers to build
// and show trees.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/read_note.h"
#include "common/filebytes.h"
#include "common/smallstack.h"
#include "common/tempfolder.h"
#include "document/document.h"
#include "support/errors.h"
#include "winsys/headless.h"
#include "support/textfile.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel::fmttest {

namespace fs = std::filesystem;

using testing_util::crlf;
using testing_util::onSmallStack;

class FormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPlatform(&hp);
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>();
        tv->setDocument(doc.get());
        doc->resetToRoot();
    }
    void TearDown() override {
        TextFileFaults::reset();
        setPlatform(nullptr);
    }

    std::string path(const std::string& name) const { return tmp.file(name); }
    void put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir / name).parent_path());
        testing_util::writeBytes(path(name), bytes);
    }
    std::string get(const std::string& name) const { return testing_util::readBytes(path(name)); }
    static std::string fixture(const std::string& rel) {
        return std::string(FRONDEL_FIXTURES) + "/" + rel;
    }

    TreeNode* root() const { return doc->root(); }

    // A node added the way the editor adds one: generated key, record, count.
    TreeNode* node(TreeNode* parent, const std::string& text, const std::string& tag = "",
                   const std::string& image = "Close") {
        const std::string key = doc->newKey(TreeDocument::childLevel(parent));
        NewNode fresh;
        fresh.key = key;
        fresh.text = text;
        fresh.image = image;
        fresh.tag = tag;
        fresh.type = 0;
        return doc->add(parent, fresh);
    }

    // The tree under the root, one line per node: two spaces per level, then
    // text [tag] <image>.
    std::string dump() const {
        std::string r;
        std::vector<std::pair<const TreeNode*, int>> stack;
        const auto& top = root()->children();
        for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
        while (!stack.empty()) {
            auto [n, d] = stack.back();
            stack.pop_back();
            r += std::string(static_cast<size_t>(d) * 2, ' ') + std::string(n->text()) + " [" +
                 std::string(n->tag()) + "] <" + std::string(n->image()) + ">\n";
            const auto& ch = n->children();
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back({*it, d + 1});
        }
        return r;
    }

    // Every node of the tree view has its record.
    void expectRecordsForAllNodes() const {
        tv->forEach([&](TreeNode* n) { EXPECT_TRUE(doc->nodeData.contains(n->key())) << n->key(); });
    }

    std::vector<std::string> boxes() const { return hp.boxTexts(); }
    // The same without the sentence on how far a read got (tested on its own).
    std::vector<std::string> readerBoxes() const { return testing_util::withoutReadNotes(hp.boxTexts()); }
    HeadlessPrinter& printer() { return hp.headlessPrinter(); }

    testing_util::TempFolder tmp{"frondel-fmt-"};
    HeadlessPlatform hp;
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
    fs::path dir = tmp.path();
};

}  // namespace frondel::fmttest
