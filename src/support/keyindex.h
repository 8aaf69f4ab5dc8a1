// Storage for the many small keyed objects of a document (tree-view nodes, node records):
//
// SlotPool<T>  objects that never move once made, kept in blocks of slots filled in the
//              order they are made (so that what is made together lies together in
//              memory); a destroyed object's slot is taken by the next one made. clear()
//              destroys every object and keeps the blocks for the next fill; recycle()
//              instead keeps the objects as spares that the next fill reuses in place
//              (see reuse), so that their own storage (string and vector capacity) is
//              not freed and allocated again.
// KeyIndex<T>  an index from text keys to objects that hold their own key (the index
//              keeps no copy of it). Keys of the form the program generates, a digit,
//              "_" and six digits ("1_000042"), are held in a plain array by their number,
//              so that the many such keys of a tree read from a file are indexed in the
//              order they are made; any other key, and a generated key whose number is
//              taken by a key of another level, goes to an open-addressing hash table:
//              one probe sequence finds, inserts or erases; erasing shifts the following
//              entries back, so no tombstones.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace frondel {

template <class T>
class SlotPool {
public:
    SlotPool() = default;
    ~SlotPool() { clear(); }
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Makes an object from args in a free slot. If the constructor throws, the slot stays
    // free and the exception passes on.
    template <class... Args>
    T* make(Args&&... args) {
        Slot* s = takeSlot();
        try {
            new (&s->value) T(std::forward<Args>(args)...);
        } catch (...) {
            s->nextFree = free_;
            free_ = s;
            throw;
        }
        s->state = State::Live;
        ++size_;
        return &s->value;
    }

    // Like make, but when the next slot in fill order holds a spare (see recycle) that
    // object is given to reset(T&) to be made like new instead. reset must leave the
    // object as make(args...) would; if it throws, the object stays a spare.
    template <class Reset, class... Args>
    T* reuse(Reset&& reset, Args&&... args) {
        if (T* spare = takeSpare()) {
            try {
                reset(*spare);
            } catch (...) {
                putBackSpare();
                throw;
            }
            return spare;
        }
        return make(std::forward<Args>(args)...);
    }

    // The spare in the next slot in fill order, now counted as live, or nullptr (then
    // nothing changed) when there is none there or a freed slot is to be taken first. The
    // caller makes it like new.
    T* takeSpare() noexcept {
        if (free_ || spares_ == 0) return nullptr;
        skipFullBlocks();
        if (blockAt_ < blocks_.size() && slotAt_ < blocks_[blockAt_].used) {
            Slot& s = blocks_[blockAt_].cells[slotAt_];
            if (s.state != State::Spare) return nullptr;
            ++slotAt_;
            s.state = State::Live;
            --spares_;
            ++size_;
            return &s.value;
        }
        return nullptr;
    }

    // Destroys an object made by this pool.
    void destroy(T* p) noexcept {
        Slot* s = reinterpret_cast<Slot*>(p);  // the object is the first member of its slot
        s->value.~T();
        s->state = State::Free;
        s->nextFree = free_;
        free_ = s;
        --size_;
    }

    // Destroys every object, spares included; the blocks are kept and filled from the
    // start again.
    void clear() noexcept {
        for (Block& b : blocks_)
            for (size_t i = 0; i < b.used; ++i) {
                Slot& s = b.cells[i];
                if (s.state == State::Free) continue;
                s.value.~T();
                s.state = State::Free;
            }
        restart();
    }

    // Every object becomes a spare: no longer counted or to be used by the caller, kept
    // constructed for reuse. The blocks are filled from the start again.
    void recycle() noexcept {
        size_t spares = 0;  // spares of an earlier recycle that were not reused count too
        for (Block& b : blocks_)
            for (size_t i = 0; i < b.used; ++i) {
                Slot& s = b.cells[i];
                if (s.state == State::Free) continue;
                s.state = State::Spare;
                ++spares;
            }
        restart();
        spares_ = spares;
    }

    // Room for n objects in all.
    void reserve(size_t n) {
        if (n > capacity_) addBlock(n - capacity_);
    }

    size_t size() const noexcept { return size_; }

private:
    enum class State : unsigned char { Free, Live, Spare };
    // A slot's memory is not touched until the slot is first taken, so that room made by
    // reserve() and never used costs no memory.
    struct Slot {
        Slot() {}
        ~Slot() {}
        union {
            T value;         // when live or spare
            Slot* nextFree;  // when free and on the free list
        };
        State state;  // valid in the first `used` slots of the block
    };
    struct Block {
        std::unique_ptr<Slot[]> cells;  // owned
        size_t size;
        size_t used;  // slots taken at least once, from the start
    };

    // Moves the fill position past blocks whose every slot has been passed.
    void skipFullBlocks() noexcept {
        while (blockAt_ < blocks_.size() && slotAt_ == blocks_[blockAt_].size) {
            ++blockAt_;
            slotAt_ = 0;
        }
    }

    // Undoes the takeSpare() just made: the object is a spare again, next in fill order.
    void putBackSpare() noexcept {
        blocks_[blockAt_].cells[--slotAt_].state = State::Spare;
        ++spares_;
        --size_;
    }

    // The next slot in fill order, or nullptr when every block is used up.
    Slot* nextUnused() noexcept {
        skipFullBlocks();
        if (blockAt_ == blocks_.size()) return nullptr;
        Block& b = blocks_[blockAt_];
        Slot* s = &b.cells[slotAt_];
        if (slotAt_ == b.used) {
            s->state = State::Free;
            ++b.used;
        }
        ++slotAt_;
        return s;
    }

    // A slot for a new object: a freed one, else the next in fill order (a spare found
    // there is destroyed first).
    Slot* takeSlot() {
        if (Slot* s = free_) {
            free_ = s->nextFree;
            return s;
        }
        Slot* s = nextUnused();
        if (!s) {
            // Each new block as large as all before it (within bounds): few blocks, none
            // much too large.
            addBlock(std::clamp<size_t>(capacity_, 64, 8192));
            s = nextUnused();
        }
        if (s->state == State::Spare) {
            s->value.~T();
            s->state = State::Free;
            --spares_;
        }
        return s;
    }

    void restart() noexcept {
        free_ = nullptr;
        blockAt_ = 0;
        slotAt_ = 0;
        size_ = 0;
        spares_ = 0;
    }

    void addBlock(size_t size) {
        blocks_.push_back({std::unique_ptr<Slot[]>(new Slot[size]), size, 0});
        capacity_ += size;
    }

    std::vector<Block> blocks_;  // owns every object
    size_t blockAt_ = 0;         // block of the next slot in fill order
    size_t slotAt_ = 0;          // next slot in fill order in that block
    size_t capacity_ = 0;        // slots in all blocks
    Slot* free_ = nullptr;       // slots of destroyed objects
    size_t size_ = 0;            // live objects
    size_t spares_ = 0;          // spares not yet reused
};

// A fast hash of short keys, eight bytes at a time, with a final mix of all bits. The
// low four bits are the low four bits of the key's last byte, unmixed: keys that differ
// only there, such as generated keys that count up ("1_000120", "1_000121", ...), get
// neighbouring places in an index, so that filling or reading an index in key order
// touches one cache line for several keys instead of one line for each.
inline uint64_t hashKey(std::string_view key) noexcept {
    if (key.empty()) return 0;
    const char* p = key.data();
    const uint64_t last = static_cast<unsigned char>(key.back()) & 0x0Fu;
    const size_t n = key.size() - 1;  // the bytes that are mixed: all but the last
    auto load8 = [](const char* q) {
        uint64_t w;
        std::memcpy(&w, q, 8);
        return w;
    };
    auto load4 = [](const char* q) {
        uint32_t w;
        std::memcpy(&w, q, 4);
        return uint64_t{w};
    };
    auto mix = [](uint64_t x) {
        x ^= x >> 32;
        x *= 0xD6E8FEB86659FD93ull;
        x ^= x >> 32;
        return x;
    };
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xFF51AFD7ED558CCDull);
    if (n >= 8) {
        // Whole words, then the last eight bytes (overlapping the last word read).
        size_t i = 0;
        for (; i + 8 < n; i += 8) h = mix(h ^ load8(p + i)) + 0x9E3779B97F4A7C15ull;
        h ^= load8(p + n - 8);
    } else if (n >= 4) {
        h ^= load4(p) | (load4(p + n - 4) << 32);
    } else if (n > 0) {
        const auto b = [&](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
        h ^= b(0) | (b(n / 2) << 8) | (b(n - 1) << 16);
    }
    // The last byte's high half still goes into the mixed part.
    h ^= static_cast<uint64_t>(static_cast<unsigned char>(key.back()) >> 4) << 56;
    return (mix(mix(h)) << 4) | last;
}

// The number of a key of the generated form (a digit, "_", six digits), else -1. The
// eight bytes are checked and converted as one word.
inline int32_t generatedKeyNumber(std::string_view key) noexcept {
    if (key.size() != 8) return -1;
    uint64_t w;
    std::memcpy(&w, key.data(), 8);
    if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
    // The first character in the low byte. Every byte but the second must be a digit:
    // high half 3 and low half at most 9 (adding 6 leaves the high half at 3).
    constexpr uint64_t kDigitBytes = 0xFFFFFFFFFFFF00FFull;
    constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0ull & kDigitBytes;
    constexpr uint64_t kThrees = 0x3030303030303030ull & kDigitBytes;
    if ((w & kHighHalves) != kThrees || ((w + 0x0606060606060606ull) & kHighHalves) != kThrees ||
        ((w >> 8) & 0xFF) != '_')
        return -1;
    // "00" in place of the level and "_", then the eight digits as one number: pairs,
    // then fours, then all.
    uint64_t v = ((w & ~uint64_t{0xFFFF}) | 0x3030) - 0x3030303030303030ull;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
    return static_cast<int32_t>(v);
}

// KeyOf is a function object: std::string_view operator()(const T*) gives an object's key.
template <class T, class KeyOf>
class KeyIndex {
public:
    size_t size() const noexcept { return denseCount_ + hashed_.size(); }

    // The object under key, or nullptr.
    T* find(std::string_view key) const noexcept {
        const int32_t n = generatedKeyNumber(key);
        if (n >= 0 && static_cast<size_t>(n) < dense_.size()) {
            T* d = dense_[static_cast<size_t>(n)];
            if (d && KeyOf{}(d) == key) return d;
        }
        return hashed_.find(key);
    }

    // Asks for the place of key into the cache (a caller with other work to do before
    // insert does not wait for it); the result goes to insert(item, hint).
    uint64_t prefetch(std::string_view key) const noexcept { return prefetch(key, generatedKeyNumber(key)); }
    // The same when the caller knows the key's number: n == generatedKeyNumber(key).
    uint64_t prefetch(std::string_view key, int32_t n) const noexcept {
        if (n >= 0 && fitsDense(static_cast<size_t>(n))) {
            if (static_cast<size_t>(n) < dense_.size()) __builtin_prefetch(&dense_[static_cast<size_t>(n)], 1);
            return kDenseHint | static_cast<uint64_t>(n);
        }
        return hashed_.prefetch(key);
    }

    // Puts item under its own key, unless the key is already there: then nothing
    // changes and the object already there is returned. nullptr when inserted.
    T* insert(T* item) { return insert(item, prefetch(KeyOf{}(item))); }
    // The same with the result of prefetch(KeyOf{}(item)), given right before (nothing
    // was inserted or erased in between).
    [[gnu::always_inline]] T* insert(T* item, uint64_t hint) {
        // The usual case: a free place in the array, and no key of that form elsewhere.
        if (hint & kDenseHint) {
            const auto at = static_cast<size_t>(hint & ~kDenseHint);
            if (at < dense_.size() && !dense_[at] && generatedInTable_ == 0) {
                dense_[at] = item;
                ++denseCount_;
                return nullptr;
            }
        }
        return insertOther(item, hint);
    }

    // Takes key out of the index; returns its object, or nullptr when it was not there.
    T* erase(std::string_view key) noexcept {
        const int32_t n = generatedKeyNumber(key);
        if (n >= 0 && static_cast<size_t>(n) < dense_.size()) {
            T*& slot = dense_[static_cast<size_t>(n)];
            if (slot && KeyOf{}(slot) == key) {
                T* found = slot;
                slot = nullptr;
                --denseCount_;
                return found;
            }
        }
        T* found = hashed_.erase(key);
        if (found && n >= 0) --generatedInTable_;
        return found;
    }

    // Empties the index; its storage is kept.
    void clear() noexcept {
        if (denseCount_ > 0) std::fill(dense_.begin(), dense_.end(), nullptr);
        denseCount_ = 0;
        generatedInTable_ = 0;
        hashed_.clear();
    }

    // Room for n keys without growing (generated keys numbered up to about n).
    void reserve(size_t n) {
        dense_.reserve(std::min(n + 1, denseLimitFor(n)));
        hashed_.reserve(std::min<size_t>(n, 64));
    }

private:
    static constexpr uint64_t kDenseHint = uint64_t{1} << 63;

    [[gnu::noinline]] T* insertOther(T* item, uint64_t hint) {
        if (hint & kDenseHint) {
            const auto at = static_cast<size_t>(hint & ~kDenseHint);
            if (at >= dense_.size()) dense_.resize(std::max(at + 1, std::min(dense_.size() * 2, denseLimit())));
            T*& slot = dense_[at];
            if (!slot) {
                // The key may be in the table, put there while its place was taken or
                // before the array reached its number.
                if (generatedInTable_ > 0)
                    if (T* held = hashed_.find(KeyOf{}(item))) return held;
                slot = item;
                ++denseCount_;
                return nullptr;
            }
            const std::string_view key = KeyOf{}(item);
            if (KeyOf{}(slot) == key) return slot;
            // The place is taken by the same number at another level: the table holds it.
            T* held = hashed_.insert(item);
            if (!held) ++generatedInTable_;
            return held;
        }
        T* held = hashed_.insert(item, hint);
        if (!held && generatedKeyNumber(KeyOf{}(item)) >= 0) ++generatedInTable_;
        return held;
    }

    // The array grows to hold numbers up to a few times the keys held, so that one key
    // with a large number does not make it large.
    static size_t denseLimitFor(size_t keys) noexcept { return std::max<size_t>(4096, 4 * (keys + 1)); }
    size_t denseLimit() const noexcept { return std::max(denseLimitFor(size()), dense_.capacity()); }
    bool fitsDense(size_t n) const noexcept { return n < dense_.size() || n < denseLimit(); }

    // The hash table, for keys of any form.
    class Hashed {
    public:
        size_t size() const noexcept { return size_; }

        // The hash of a key in the table: its top bit is free for the hints of KeyIndex.
        static uint64_t hashOf(std::string_view key) noexcept { return hashKey(key) & ~kDenseHint; }

        T* find(std::string_view key) const noexcept {
            if (size_ == 0) return nullptr;
            const uint64_t h = hashOf(key);
            for (size_t i = h & mask_;; i = (i + 1) & mask_) {
                const Entry& e = table_[i];
                if (!e.item) return nullptr;
                if (e.hash == h && KeyOf{}(e.item) == key) return e.item;
            }
        }

        uint64_t prefetch(std::string_view key) const noexcept {
            const uint64_t h = hashOf(key);
            if (!table_.empty()) __builtin_prefetch(&table_[h & mask_], 1);
            return h;
        }

        T* insert(T* item) { return insert(item, hashOf(KeyOf{}(item))); }
        // h: hashOf the item's key.
        T* insert(T* item, uint64_t h) {
            if ((size_ + 1) * 2 > table_.size()) grow(std::max<size_t>(16, table_.size() * 2));
            const std::string_view key = KeyOf{}(item);
            size_t i = h & mask_;
            for (;; i = (i + 1) & mask_) {
                Entry& e = table_[i];
                if (!e.item) break;
                if (e.hash == h && KeyOf{}(e.item) == key) return e.item;
            }
            table_[i] = {h, item};
            ++size_;
            return nullptr;
        }

        T* erase(std::string_view key) noexcept {
            if (size_ == 0) return nullptr;
            const uint64_t h = hashOf(key);
            size_t i = h & mask_;
            for (;; i = (i + 1) & mask_) {
                const Entry& e = table_[i];
                if (!e.item) return nullptr;
                if (e.hash == h && KeyOf{}(e.item) == key) break;
            }
            T* found = table_[i].item;
            // Backward shift: move later entries of the run into the hole when their home
            // position allows it.
            size_t hole = i;
            for (size_t j = (i + 1) & mask_; table_[j].item; j = (j + 1) & mask_) {
                const size_t home = table_[j].hash & mask_;
                // j may move to hole when home is not cyclically in (hole, j].
                const bool stays = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
                if (stays) continue;
                table_[hole] = table_[j];
                hole = j;
            }
            table_[hole] = {0, nullptr};
            --size_;
            return found;
        }

        void clear() noexcept {
            if (size_ == 0) return;
            std::fill(table_.begin(), table_.end(), Entry{0, nullptr});
            size_ = 0;
        }

        void reserve(size_t n) {
            size_t want = 16;
            while (want < n * 2) want *= 2;
            if (want > table_.size()) grow(want);
        }

    private:
        struct Entry {
            uint64_t hash;
            T* item;  // not owned; nullptr for an empty entry
        };

        void grow(size_t capacity) {
            std::vector<Entry> old(capacity, Entry{0, nullptr});
            old.swap(table_);
            mask_ = capacity - 1;
            for (const Entry& e : old) {
                if (!e.item) continue;
                size_t i = e.hash & mask_;
                while (table_[i].item) i = (i + 1) & mask_;
                table_[i] = e;
            }
        }

        std::vector<Entry> table_;  // size a power of two, at most half full
        size_t mask_ = 0;
        size_t size_ = 0;
    };

    std::vector<T*> dense_;  // generated keys by number (not owned); nullptr when free
    size_t denseCount_ = 0;
    size_t generatedInTable_ = 0;  // keys of the generated form held in the table
    Hashed hashed_;
};

}  // namespace frondel
