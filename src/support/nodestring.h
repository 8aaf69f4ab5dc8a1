// NodeString: the text fields of the many small objects of a document (a tree-view node's
// text, key, tag and image; a node record's key). A tree of 32,000 nodes holds 128,000 of
// them, most of a few characters, so they are made and changed without the library's
// general string machinery:
//
//  - up to kInline bytes are held in the object itself (generated keys, images);
//  - longer text is held on the heap, owned by the object;
//  - or the object views characters it does not own (refer): text that its owner keeps
//    alive for at least as long, such as a file's text kept by the tree view, or a
//    constant. Such text is never copied.
//
// The characters are seen as a std::string_view; they are not NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/shortcopy.h"

namespace frondel {

class NodeString {
public:
    // With the pointer, size and flag this makes 24 bytes; generated keys (8 characters)
    // and the reader's images fit.
    static constexpr size_t kInline = 11;
    static_assert(kInline <= 16, "copied by copyShort");

    // A NodeString never moves (it is not copied or moved), so its data pointer may point
    // at its own inline characters.
    NodeString() noexcept : ptr_(inline_) {}
    explicit NodeString(std::string_view v) : ptr_(inline_) { assign(v); }
    ~NodeString() { release(); }
    NodeString(const NodeString&) = delete;
    NodeString& operator=(const NodeString&) = delete;

    std::string_view view() const noexcept { return {ptr_, size_}; }
    const char* data() const noexcept { return ptr_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string str() const { return std::string(view()); }

    // Holds a copy of v (v may view this string's own characters).
    void assign(std::string_view v) {
        const size_t n = v.size();
        if (n <= kInline && !overlapsOwn(v)) {
            release();
            copyShort(inline_, v.data(), n);
            ptr_ = inline_;
            size_ = static_cast<uint32_t>(n);
            return;
        }
        assignOther(v);
    }

    // Views v without copying; its characters must outlive this string's use of them.
    void refer(std::string_view v) {
        if (v.size() > UINT32_MAX) throw std::length_error("NodeString");
        release();
        ptr_ = v.data();
        size_ = static_cast<uint32_t>(v.size());
    }

    void clear() noexcept {
        release();
        ptr_ = inline_;
        size_ = 0;
    }

    friend bool operator==(const NodeString& a, std::string_view b) noexcept { return a.view() == b; }

private:
    // Text longer than kInline, or a part of this string's own text.
    void assignOther(std::string_view v) {
        if (v.size() > UINT32_MAX) throw std::length_error("NodeString");
        if (overlapsOwn(v)) {
            const std::string aside(v);  // copied aside first
            assign(std::string_view(aside));
            return;
        }
        const size_t n = v.size();
        char* p = new char[n];
        std::memcpy(p, v.data(), n);
        release();
        ptr_ = p;
        heap_ = true;
        size_ = static_cast<uint32_t>(n);
    }

    // True when v lies in this string's own storage (its inline characters or heap text),
    // which an assignment overwrites or frees.
    bool overlapsOwn(std::string_view v) const noexcept {
        if (v.empty()) return false;
        const auto at = reinterpret_cast<uintptr_t>(v.data());
        const auto lo = reinterpret_cast<uintptr_t>(heap_ ? ptr_ : inline_);
        return at - lo < (heap_ ? size_ : kInline);
    }

    void release() noexcept {
        if (heap_) {
            delete[] ptr_;
            heap_ = false;
        }
    }

    // The characters: inline_, heap text (heap_) or viewed text.
    const char* ptr_;
    uint32_t size_ = 0;
    bool heap_ = false;
    char inline_[kInline] = {};
};

}  // namespace frondel
