// Shared set-up of the XML tests: a headless platform, a main-window form with its tree
// view and document (root node only), and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/read_note.h"
#include "common/filebytes.h"
#include "common/tempfolder.h"
#include "document/document.h"
#include "formats/cxml.h"
#include "winsys/headless.h"
#include "support/textfile.h"
#include "winsys/form.h"
#include "winsys/treeview.h"

namespace frondel::xmltest {

namespace fs = std::filesystem;

inline const std::string kDecl = "<?xml version=\"1.0\" standalone=\"yes\"?>";

using testing_util::crlf;

class XmlTest : public ::testing::Test {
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
    void put(const std::string& name, const std::string& bytes) const { testing_util::writeBytes(path(name), bytes); }
    std::string get(const std::string& name) const { return testing_util::readBytes(path(name)); }

    TreeNode* root() const { return doc->root(); }

    // A node added the way the editor adds one: generated key, record, count.
    TreeNode* node(TreeNode* parent, const std::string& text, const std::string& image = "Close") {
        const std::string key = doc->newKey(TreeDocument::childLevel(parent));
        NewNode fresh;
        fresh.key = key;
        fresh.text = text;
        fresh.image = image;
        fresh.type = 0;
        return doc->add(parent, fresh);
    }

    // The Open sequence on a file holding bytes: new tree, ReadFile, read, closefile.
    // Returns failed() of the reader.
    bool load(const std::string& bytes) {
        doc->resetToRoot();
        put("in.xml", bytes);
        cXml x;
        x.ReadFile(path("in.xml"));
        x.read(root());
        x.closefile();
        return x.failed();
    }

    // The Save sequence into name; returns the file's bytes.
    std::string save(const std::string& name = "out.xml") {
        cXml x;
        x.Newfile(path(name));
        x.Save1(root());
        x.closefile();
        EXPECT_FALSE(x.failed());
        return get(name);
    }

    // The tree under the root, one line per node: two spaces per level, the image and
    // the text in brackets (so that spaces show).
    std::string dump() const {
        std::string r;
        std::vector<std::pair<const TreeNode*, int>> stack;
        const auto& top = root()->children();
        for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
        while (!stack.empty()) {
            auto [n, d] = stack.back();
            stack.pop_back();
            r += std::string(static_cast<size_t>(d) * 2, ' ') + std::string(n->image()) + "[" + std::string(n->text()) + "]\n";
            const auto& ch = n->children();
            for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back({*it, d + 1});
        }
        return r;
    }

    std::vector<std::string> boxes() const { return hp.boxTexts(); }
    // The same without the sentence on how far a read got (tested on its own).
    std::vector<std::string> readerBoxes() const { return testing_util::withoutReadNotes(hp.boxTexts()); }

    testing_util::TempFolder tmp{"frondel-xml-"};
    HeadlessPlatform hp;
    Form form{"Tree"};
    TreeView* tv = nullptr;
    std::unique_ptr<TreeDocument> doc;
    fs::path dir = tmp.path();
};

}  // namespace frondel::xmltest
