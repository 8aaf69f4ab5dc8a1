#include "support/keyindex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace frondel {
namespace {

struct Item {
    explicit Item(std::string k) : key(std::move(k)) {}
    std::string key;
    int value = 0;
};
struct ItemKey {
    std::string_view operator()(const Item* i) const noexcept { return i->key; }
};

// A long random mix of inserts, duplicate inserts, lookups and erases, checked against a
// standard map after every step: erasing from the middle of probe runs (the shift back)
// and growing while full of runs must keep every key findable.
TEST(KeyIndex, AgreesWithAStandardMapThroughInsertsErasesAndGrowth) {
    SlotPool<Item> pool;
    KeyIndex<Item, ItemKey> index;
    std::unordered_map<std::string, Item*> model;
    std::mt19937 rng(11);
    // Few distinct keys, so that the same keys come and go: generated keys (held by number)
    // whose numbers also occur at another level and as large numbers (held in the table),
    // near misses of that form, and keys that end in the same byte (shared home places).
    auto randomKey = [&] {
        const unsigned n = rng() % 600;
        switch (rng() % 6) {
        case 0: return "1_" + std::to_string(100000 + n);
        case 1: return "0_" + std::to_string(100000 + n);
        case 2: return "1_0" + std::to_string(100000 + n);  // seven digits
        case 3: return "2_" + std::to_string(900000 + n);   // far beyond the keys held
        case 4: return "1-" + std::to_string(100000 + n);
        default: return "k" + std::to_string(n) + "x";
        }
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string key = randomKey();
        const unsigned op = rng() % 3;
        if (op == 0) {
            Item* item = pool.make(key);
            Item* held = index.insert(item);
            auto it = model.find(key);
            if (it == model.end()) {
                ASSERT_EQ(held, nullptr) << key;
                model.emplace(key, item);
            } else {
                ASSERT_EQ(held, it->second) << key;
                pool.destroy(item);
            }
        } else if (op == 1) {
            Item* gone = index.erase(key);
            auto it = model.find(key);
            ASSERT_EQ(gone, it == model.end() ? nullptr : it->second) << key;
            if (gone) {
                pool.destroy(gone);
                model.erase(it);
            }
        } else {
            auto it = model.find(key);
            ASSERT_EQ(index.find(key), it == model.end() ? nullptr : it->second) << key;
        }
        ASSERT_EQ(index.size(), model.size());
        ASSERT_EQ(pool.size(), model.size());
    }
    for (const auto& [key, item] : model) ASSERT_EQ(index.find(key), item) << key;
    index.clear();
    pool.clear();
    EXPECT_EQ(index.find(model.begin()->first), nullptr);
    EXPECT_EQ(pool.size(), 0u);
}

// Objects never move: addresses handed out stay good while others are made and
// destroyed, and a slot given back is used again.
TEST(SlotPool, ObjectsStayWhereTheyAreMade) {
    SlotPool<Item> pool;
    std::vector<Item*> made;
    for (int i = 0; i < 5000; ++i) {
        made.push_back(pool.make("k" + std::to_string(i)));
        made.back()->value = i;
    }
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(made[static_cast<size_t>(i)]->value, i);
    Item* freed = made[1234];
    pool.destroy(freed);
    EXPECT_EQ(pool.make("again"), freed);
    EXPECT_EQ(freed->key, "again");
    EXPECT_EQ(pool.size(), 5000u);
    pool.clear();
    EXPECT_EQ(pool.size(), 0u);
    // The blocks are filled again from the start, in order.
    Item* first = pool.make("a");
    EXPECT_EQ(first, made[0]);
    EXPECT_EQ(pool.make("b"), made[1]);
}

// After recycle() the objects come back in fill order through reuse, made like new by
// the caller's reset and keeping their own storage; slots freed before the recycle, and
// slots past the spares, get new objects; clear() and the pool's end destroy the spares
// that were not reused (the leak checker of the sanitizer build sees any that are not).
TEST(SlotPool, RecycledObjectsAreReusedInFillOrder) {
    SlotPool<Item> pool;
    std::vector<Item*> made;
    for (int i = 0; i < 300; ++i) made.push_back(pool.make("a long key that does not fit in place " + std::to_string(i)));
    pool.destroy(made[5]);
    const char* storage = made[0]->key.data();
    pool.recycle();
    EXPECT_EQ(pool.size(), 0u);
    int resets = 0;
    auto reset = [&](Item& it) {
        ++resets;
        it.key.assign("again");
        it.value = 0;
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.reuse(reset, "unused"), made[static_cast<size_t>(i)]);
    EXPECT_EQ(made[0]->key, "again");
    EXPECT_EQ(made[0]->key.data(), storage);  // the string kept its storage
    Item* fresh = pool.reuse(reset, "new");    // the slot destroyed before the recycle
    EXPECT_EQ(fresh, made[5]);
    EXPECT_EQ(fresh->key, "new");
    EXPECT_EQ(resets, 5);
    EXPECT_EQ(pool.reuse(reset, "x"), made[6]);
    pool.destroy(made[6]);
    EXPECT_EQ(pool.make("y"), made[6]);  // a freed slot first
    EXPECT_EQ(pool.size(), 7u);
    // A second recycle before the spares were all reused keeps every one of them.
    pool.recycle();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pool.reuse(reset, "unused"), made[static_cast<size_t>(i)]);
    EXPECT_EQ(resets, 6 + 20);  // all twenty were spares: used ones and ones left over
    pool.recycle();
    pool.clear();
    EXPECT_EQ(pool.make("z"), made[0]);
    pool.recycle();  // the pool's end destroys the spare
}

}  // namespace
}  // namespace frondel
