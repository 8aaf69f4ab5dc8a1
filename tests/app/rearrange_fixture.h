// Trees written as text for the rearranging tests: "A(a1 a2) B" is a root with the
// children A and B, A having a1 and a2. Names hold no blanks or parentheses.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "document/document.h"
#include "winsys/treeview.h"

namespace frondel::testing {

// The children of n in the notation above.
inline std::string shapeOf(const TreeNode* n) {
    std::string out;
    for (const TreeNode* c : n->children()) {
        if (!out.empty()) out += ' ';
        out += c->text();
        if (c->childCount() > 0) out += "(" + shapeOf(c) + ")";
    }
    return out;
}

// Every node of the view with its key, in display order: keys tell nodes apart when
// their texts are equal.
inline std::vector<std::string> keysInOrder(const TreeView& tv) {
    std::vector<std::string> keys;
    tv.forEach([&](const TreeNode* n) { keys.emplace_back(n->key()); });
    return keys;
}

// What must hold after every command: each key once and found under itself, a record
// for every node and no other, and nodeCount the number of nodes below the root.
inline void expectInvariants(const TreeDocument& doc) {
    const TreeDocument& tv = doc;
    std::set<std::string> seen;
    int64_t nodes = 0;
    tv.forEach([&](const TreeNode* n) {
        ++nodes;
        const std::string key(n->key());
        EXPECT_TRUE(seen.insert(key).second) << "key twice: " << key;
        EXPECT_EQ(tv.find(key), n) << key;
        EXPECT_TRUE(doc.nodeData.contains(key)) << "no record for " << key;
    });
    EXPECT_EQ(static_cast<int64_t>(doc.nodeData.count()), nodes);
    EXPECT_EQ(doc.nodeCount(), nodes - 1);
}

class RearrangeTest : public AppTest {
protected:
    // Opens the window and adds the tree written in shape under the root; returns the
    // nodes by name.
    std::map<std::string, TreeNode*> build(std::string_view shape) {
        Tree& t = tree ? *tree : open();
        std::map<std::string, TreeNode*> byName;
        std::vector<TreeNode*> parents{t.doc.root()};
        TreeNode* last = nullptr;
        size_t i = 0;
        while (i < shape.size()) {
            const char c = shape[i];
            if (c == ' ') {
                ++i;
            } else if (c == '(') {
                parents.push_back(last);
                ++i;
            } else if (c == ')') {
                parents.pop_back();
                ++i;
            } else {
                const size_t end = shape.find_first_of(" ()", i);
                const std::string name(shape.substr(i, end == std::string_view::npos ? end : end - i));
                last = add(parents.back(), name);
                byName[name] = last;
                i += name.size();
            }
        }
        t.doc.markSaved();
        return byName;
    }

    // Selects node as the user does, and opens the Edit menu, which runs its enabling rule.
    void select(TreeNode* node) {
        AppTest::select(node);
        tree->mnuEdit.userOpen();
    }
};

}  // namespace frondel::testing
