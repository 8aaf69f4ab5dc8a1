// Shared set-up of the printing and importer tests: a headless platform, a form with a
// tree view and its document (root node only), a scratch folder, and helpers to build
// and show trees.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/read_note.h"
#include "document/document.h"
#include "support/errors.h"
#include "support/headless.h"
#include "support/textfile.h"
#include "support/winsys/form.h"
#include "support/winsys/treeview.h"

namespace frondel::fmttest {

namespace fs = std::filesystem;

// The lines, each ended by CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string r;
    for (auto l : lines) {
        r.append(l);
        r.append("\r\n");
    }
    return r;
}

// Runs f on a thread with a small stack (256 KiB) and waits for it: code that recursed
// once per tree level would overflow it on the deep trees the tests build.
inline void onSmallStack(std::function<void()> f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    auto body = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, &f), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

class FormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setPlatform(&hp);
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>(*tv);
        doc->resetToRoot();
        std::random_device rd;
        dir = fs::temp_directory_path() /
              ("frondel-fmt-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        TextFileFaults::reset();
        setPlatform(nullptr);
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string fixture(const std::string& rel) {
        return std::string(FRONDEL_FIXTURES) + "/" + rel;
    }

    TreeNode* root() const { return doc->root(); }

    // A node added the way the editor adds one: generated key, record, count.
    TreeNode* node(TreeNode* parent, const std::string& text, const std::string& tag = "",
                   const std::string& image = "Close") {
        const std::string key = doc->newKey(TreeDocument::childLevel(parent));
        doc->nodeData.add(key);
        doc->incNodeCount();
        TreeNode* n = tv->add(parent, key, text, image);
        n->setTag(tag);
        return n;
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

    HeadlessPlatform hp;
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
    fs::path dir;
};

}  // namespace frondel::fmttest
