// Copying a few bytes, as the many short names, keys and marks of a tree are copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace frondel {

// Copies n <= 16 bytes with fixed-size moves instead of a library call. Every load comes
// before the stores, so the two places may overlap.
inline void copyShort(char* to, const char* from, size_t n) noexcept {
    if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        const char first = from[0], middle = from[n / 2], last = from[n - 1];
        to[0] = first;
        to[n / 2] = middle;
        to[n - 1] = last;
    }
}

}  // namespace frondel
