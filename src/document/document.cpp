#include "document/document.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/errors.h"
#include "winsys/treeview.h"

namespace frondel {

namespace {

// The key in upper case, byte by byte as std::toupper does it (keys are ASCII in
// practice, whose letters need no library call).
std::string upperKey(std::string_view key) {
    std::string r(key);
    for (char& c : r) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z')
            c = static_cast<char>(b - ('a' - 'A'));
        else if (b >= 0x80)
            c = static_cast<char>(std::toupper(b));
    }
    return r;
}

// Field n (from 1) of text cut at sep, empty fields skipped.
std::string nonEmptyField(const std::string& text, char sep, int n) {
    if (n <= 0) return "";
    int count = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t pos = text.find(sep, start);
        if (pos == std::string::npos) pos = text.size();
        if (pos > start && ++count == n) return text.substr(start, pos - start);
        start = pos + 1;
    }
    return "";
}

// The first character of a key as a number: a digit gives its value; anything else is
// not a number.
int32_t firstDigit(std::string_view key) {
    if (key.empty() || !std::isdigit(static_cast<unsigned char>(key[0]))) throw AppError(err::TypeMismatch);
    return key[0] - '0';
}

}  // namespace

// ---------------------------------------------------------------- cData

const std::string cData::typenames = "TEXT,FILE,ID,INI,USR1,USR2,USR3,USR4,USR5";

std::string cData::typesOnlyString(int16_t& t) const {
    if (t >= 9) return "(Unknow)";
    return nonEmptyField(typenames, ',', t + 1);
}

std::string cData::typesString(int16_t t) const {
    return std::to_string(t) + " - " + typesOnlyString(t);
}

// ---------------------------------------------------------------- NodeDataCollection

cData& NodeDataCollection::add(std::string_view key) {
    const auto [it, added] = records_.try_emplace(upperKey(key));
    if (!added) throw AppError(err::KeyInUse);
    return it->second;
}

void NodeDataCollection::remove(std::string_view key) {
    const auto it = records_.find(upperKey(key));
    if (it == records_.end()) throw AppError(err::InvalidCall);
    records_.erase(it);
}

void NodeDataCollection::reserve(size_t n) { records_.reserve(n); }

void NodeDataCollection::clear() { records_.clear(); }

bool NodeDataCollection::contains(std::string_view key) const { return find(key) != nullptr; }

cData* NodeDataCollection::find(std::string_view key) const {
    const auto it = records_.find(upperKey(key));
    return it == records_.end() ? nullptr : &it->second;
}

cData& NodeDataCollection::item(std::string_view key) const {
    cData* d = find(key);
    if (!d) throw AppError(err::InvalidCall);
    return *d;
}

// ---------------------------------------------------------------- TreeDocument

TreeDocument::TreeDocument(TreeView& treeView) : tree_(treeView) {}

void TreeDocument::countOverflow() { throw AppError(err::Overflow); }

void TreeDocument::decNodeCount(int16_t by) {
    const int32_t v = static_cast<int32_t>(nodeCount_) - by;
    if (v < -32768) throw AppError(err::Overflow);
    nodeCount_ = static_cast<int16_t>(v);
    if (onNodeCountChanged) onNodeCountChanged(nodeCount_);
}

void TreeDocument::setNodeCount(int16_t v) {
    nodeCount_ = v;
    if (onNodeCountChanged) onNodeCountChanged(nodeCount_);
}

std::string TreeDocument::newKey(int32_t level) {
    if (keyCounter == INT32_MAX) throw AppError(err::Overflow);
    ++keyCounter;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d_%06d", level, keyCounter);
    return buf;
}

int32_t TreeDocument::nodeLevel(const TreeNode* node) {
    if (!node || node->key() == "Root") return -1;
    return firstDigit(node->key());
}

int32_t TreeDocument::childLevel(const TreeNode* parent) {
    if (parent->key() == "Root") return 0;
    return firstDigit(parent->key()) + 1;
}

bool TreeDocument::keyInUse(std::string_view key) const {
    return nodeData.contains(key) || tree_.find(key) != nullptr;
}

std::string TreeDocument::newFreeKey(int32_t level) {
    for (;;) {
        std::string key = newKey(level);
        if (!keyInUse(key)) return key;
    }
}

TreeNode* TreeDocument::root() const { return tree_.find("Root"); }

void TreeDocument::resetToRoot() {
    tree_.clear();
    TreeNode* root = tree_.add(nullptr, "Root", "Root", "Root");
    root->setExpanded(true);
    root->setSelected(true);
    nodeData.clear();
    nodeData.add("Root");
    setNodeCount(0);
    treeModified = false;
    partialSource.clear();
}

std::string partialReadNote(const std::string& path, int64_t nodes, const std::string& where) {
    std::string text;
    if (nodes <= 0) {
        text = "Nothing of " + path + " was read into the tree";
        if (!where.empty()) text += " (the read stopped " + where + ")";
        text += ".";
    } else {
        text = "Only part of " + path + " was read: the read stopped";
        text += where.empty() ? std::string(" early") : " " + where;
        text += ", and the tree holds the " + std::to_string(nodes) + (nodes == 1 ? " node" : " nodes") +
                " read before that point.";
    }
    text += " Saving over this file asks first, because it would lose what the tree does not hold.";
    return text;
}

int32_t TreeDocument::subtreeSize(const TreeNode* node) {
    int32_t n = 0;
    std::vector<const TreeNode*> stack{node};
    while (!stack.empty()) {
        const TreeNode* t = stack.back();
        stack.pop_back();
        ++n;
        for (const TreeNode* c : t->children()) stack.push_back(c);
    }
    return n;
}

void TreeDocument::removeNode(TreeNode* node) {
    if (!node) throw AppError(err::ObjectNotSet);
    // Every record of the subtree goes with it, and the count drops by its size.
    std::vector<std::string> keys;
    std::vector<const TreeNode*> stack{node};
    while (!stack.empty()) {
        const TreeNode* t = stack.back();
        stack.pop_back();
        keys.emplace_back(t->key());
        for (const TreeNode* c : t->children()) stack.push_back(c);
    }
    for (const auto& k : keys)
        if (nodeData.contains(k)) nodeData.remove(k);
    tree_.remove(node);
    decNodeCount(static_cast<int16_t>(keys.size()));
    treeModified = true;
}

}  // namespace frondel
