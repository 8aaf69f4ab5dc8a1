#include "document/document.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/errors.h"
#include "support/winsys/treeview.h"

namespace frondel {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The high bit of each byte of w that is 'a'..'z', for a word of ASCII bytes.
inline uint64_t lowerLetters(uint64_t w) {
    const uint64_t aboveA = w + (0x80 - 0x61) * kOnes;  // high bit set when byte >= 'a'
    const uint64_t aboveZ = w + (0x80 - 0x7B) * kOnes;  // high bit set when byte > 'z'
    return aboveA & ~aboveZ & kHighs;
}

// True when the key is its own upper-case form: ASCII without lower-case letters.
bool isUpperAscii(std::string_view key) {
    const char* p = key.data();
    const size_t n = key.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHighs) || lowerLetters(w)) return false;
    }
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80 || (c >= 'a' && c <= 'z')) return false;
    }
    return true;
}

// The key in upper case, as std::toupper does it byte by byte; keys are ASCII in
// practice, so whole words of ASCII are done at once and only other bytes go through
// the library.
std::string upperKey(std::string_view s) {
    std::string r(s);
    char* p = r.data();
    const size_t n = r.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & kHighs) break;
        if (const uint64_t lower = lowerLetters(w)) {
            w ^= lower >> 2;  // clears the 0x20 bit of each lower-case letter
            std::memcpy(p + i, &w, 8);
        }
    }
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 'a' && c <= 'z')
            p[i] = static_cast<char>(c - 0x20);
        else if (c >= 0x80)
            p[i] = static_cast<char>(std::toupper(c));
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

NodeDataCollection::Generated& NodeDataCollection::makeGeneratedSlot(int32_t number) {
    const auto n = static_cast<size_t>(number);
    const size_t page = n / kPage;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<Generated[]>(kPage);
    return pages_[page][n % kPage];
}

cData& NodeDataCollection::addOther(std::string_view key, int32_t number) {
    if (number >= 0) {
        Generated* g = generatedSlot(number);
        if (!g) g = &makeGeneratedSlot(number);
        if (g->level1 == levelMark(key)) throw AppError(err::KeyInUse);
        if (g->level1 == 0 && !(generatedElsewhere_ > 0 && index_.find(key))) return takeGenerated(*g, key);
        // Taken at another level (or held among the general records): below.
    }
    // A key that is its own upper-case form (generated keys are) is taken as it is, and
    // its index entry is asked for first so that it comes into the cache while the
    // record is made.
    std::string folded;
    if (!isUpperAscii(key)) {
        folded = upperKey(key);
        key = folded;
    }
    const uint64_t hash = index_.prefetch(key);
    Record* r = records_.make();
    try {
        r->key.assign(key);
        if (index_.insert(r, hash)) throw AppError(err::KeyInUse);
    } catch (...) {
        records_.destroy(r);
        throw;
    }
    if (generatedKeyNumber(key) >= 0) ++generatedElsewhere_;
    return r->data;
}

void NodeDataCollection::remove(std::string_view key) {
    if (const int32_t number = generatedKeyNumber(key); number >= 0) {
        Generated* g = generatedSlot(number);
        if (g && g->level1 == levelMark(key)) {
            g->level1 = 0;
            --generatedCount_;
            return;
        }
    }
    Record* r = isUpperAscii(key) ? index_.erase(key) : index_.erase(upperKey(key));
    if (!r) throw AppError(err::InvalidCall);
    if (generatedKeyNumber(r->key.view()) >= 0) --generatedElsewhere_;
    records_.destroy(r);
}

void NodeDataCollection::reserve(size_t n) {
    records_.reserve(std::min<size_t>(n, 64));
    index_.reserve(std::min<size_t>(n, 64));
}

void NodeDataCollection::clear() {
    if (generatedCount_ > 0)
        for (auto& page : pages_)
            if (page) std::fill(page.get(), page.get() + kPage, Generated{});
    generatedCount_ = 0;
    generatedElsewhere_ = 0;
    index_.clear();
    records_.clear();
}

NodeDataCollection::Record* NodeDataCollection::findRecord(std::string_view key) const {
    return isUpperAscii(key) ? index_.find(key) : index_.find(upperKey(key));
}

bool NodeDataCollection::contains(std::string_view key) const { return find(key) != nullptr; }

cData* NodeDataCollection::find(std::string_view key) const {
    if (const int32_t number = generatedKeyNumber(key); number >= 0) {
        Generated* g = generatedSlot(number);
        if (g && g->level1 == levelMark(key)) return &g->data;
        if (generatedElsewhere_ == 0) return nullptr;
    }
    Record* r = findRecord(key);
    return r ? &r->data : nullptr;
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
