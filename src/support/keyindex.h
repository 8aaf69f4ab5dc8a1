// The indexes of a document's keyed objects, hash tables that keep their entries in
// their own storage (no allocation per entry) and look up by std::string_view, so that
// finding a key makes no copy of it:
//
// KeyIndex<T>     text key -> T; the map holds its own copy of every key. A value may
//                 move when other keys are added or removed.
// ObjectIndex<T>  the objects that hold their own key (T::key() gives it as a
//                 std::string_view), found by that key; the index holds pointers only.
//                 An object must leave the index before it is destroyed, and its key
//                 must not change while it is in the index.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

namespace frondel {

// Hashes a text key given as std::string or std::string_view alike.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept {
        return absl::Hash<absl::string_view>{}(absl::string_view(key.data(), key.size()));
    }
};

struct KeyEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

template <class T>
using KeyIndex = absl::flat_hash_map<std::string, T, KeyHash, KeyEqual>;

// Hashes and compares objects by their own key, and keys given as text.
template <class T>
struct ObjectKeyHash {
    using is_transparent = void;
    size_t operator()(const T* object) const noexcept { return KeyHash{}(object->key()); }
    size_t operator()(std::string_view key) const noexcept { return KeyHash{}(key); }
};

template <class T>
struct ObjectKeyEqual {
    using is_transparent = void;
    static std::string_view keyOf(const T* object) noexcept { return object->key(); }
    static std::string_view keyOf(std::string_view key) noexcept { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept { return keyOf(a) == keyOf(b); }
};

template <class T>
using ObjectIndex = absl::flat_hash_set<T*, ObjectKeyHash<T>, ObjectKeyEqual<T>>;

}  // namespace frondel
