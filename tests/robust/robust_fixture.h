// Shared set-up of the robustness tests: a headless platform whose program folder is a
// scratch folder, a form with a tree view and its document, file helpers, the document
// invariants every reader must keep, and a runner that gives code a small stack.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "settings/coption.h"
#include "support/headless.h"
#include "support/platform.h"
#include "support/textfile.h"
#include "support/winsys/form.h"
#include "support/winsys/treeview.h"

namespace frondel::robust {

namespace fs = std::filesystem;

inline std::string fixturePath(const std::string& name) {
    return std::string(FRONDEL_FIXTURES) + "/hostile/" + name;
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs f on a thread with a 256 KiB stack and waits for it: a reader that recursed once
// per level of its input would overflow it on the deep inputs used here.
inline void onSmallStack(const std::function<void()>& f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

// The count equals the number of nodes below the root, every node has its record and no
// record is left over.
inline void expectConsistent(const TreeDocument& doc) {
    const TreeView& tv = doc.treeView();
    ASSERT_NE(doc.root(), nullptr);
    EXPECT_EQ(tv.topLevel().size(), 1u);
    EXPECT_EQ(doc.nodeCount(), tv.count() - 1);
    EXPECT_EQ(static_cast<int64_t>(doc.nodeData.count()), tv.count());
    size_t missing = 0;
    tv.forEach([&](TreeNode* n) { missing += doc.nodeData.contains(n->key()) ? 0 : 1; });
    EXPECT_EQ(missing, 0u) << "nodes without a record";
}

class RobustTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("frondel_robust_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        fs::create_directories(dir);
        hp.setProgramFolder(dir.string());
        // Hostile input shows boxes; they are recorded and checked by each test.
        hp.onUnexpectedBox = [](const MessageBoxRequest& r) { return defaultAnswer(r.buttons); };
        setPlatform(&hp);
        globalOptions() = cOption{};
        tv = &form.addAs<TreeView>(ControlKind::TreeView, "TreeView1");
        doc = std::make_unique<TreeDocument>(*tv);
        doc->resetToRoot();
    }
    void TearDown() override {
        TextFileFaults::reset();
        globalOptions() = cOption{};
        setPlatform(nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string put(const std::string& name, std::string_view bytes) const {
        writeBytes(path(name), bytes);
        return path(name);
    }
    std::vector<std::string> boxes() const { return hp.boxTexts(); }

    HeadlessPlatform hp;
    fs::path dir;
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
};

}  // namespace frondel::robust
