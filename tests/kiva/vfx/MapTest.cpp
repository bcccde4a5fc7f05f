/*
 * Pins the behaviour of fixed-capacity maps that keep their entries sorted by key in one block.
 * UsIntMap holds integer keys with pointer-sized values; PairMap derives from BaseMap to test
 * other key sizes, extra bytes and the removal hook. Lookups and insertions depend on Compare,
 * which a map type has to supply. Storage is either allocated separately or placed right behind
 * the object, and the debug print is read back through LogCapture.
 */
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/Map.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

using Varn::Kiva::Engine::Vfx::Common::Map::BaseMap;
using Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap;
using vfxtest::LogCapture;

// Reads entries by index without sorting them, so the result shows the stored order.
std::vector<std::uint32_t> Keys(const UsIntMap& map) {
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; i < map.Count(); ++i) keys.push_back(UsIntMap::KeyOf(map.GetEntry(i)));
    return keys;
}

TEST(UsIntMap, KeepsKeysSortedRefusesWhenFullAndKeepsPresentValues) {
    UsIntMap map(4, false);
    EXPECT_TRUE(map.IsAllocated());
    // Add returns 0 for a new entry, 1 when the map is full and 2 when the key is already present.
    EXPECT_EQ(map.Add(7, 70), 0);
    EXPECT_EQ(map.Add(3, 30), 0);
    EXPECT_EQ(map.Add(9, 90), 0);
    EXPECT_EQ(map.Add(1, 10), 0);
    EXPECT_EQ(Keys(map), (std::vector<std::uint32_t>{1, 3, 7, 9}));
    EXPECT_TRUE(map.IsFull());
    EXPECT_EQ(map.Add(5, 50), 1);
    // Takes an index, not a key: of 1, 3, 7, 9 it removes 9. With room again, adding 3 reports the
    // duplicate instead of a full map, and the old value 30 stays.
    map.RemoveAt(3);
    EXPECT_EQ(map.Add(3, 333), 2);
    UsIntMap::Value value = 0;
    ASSERT_TRUE(map.Get(3, &value));
    EXPECT_EQ(value, 30u);
    EXPECT_EQ(map.GetEntry(map.Count()), nullptr);
}

TEST(UsIntMap, SearchGivesTheInsertionPoint) {
    UsIntMap map(4, false);
    for (std::uint32_t key : {1u, 3u, 7u, 9u}) map.Add(key, key);
    // The index is the number of smaller keys: 5 has 1 and 3 below it, giving 2, and 10 gives 4,
    // which equals the count.
    const struct {
        std::uint32_t key;
        std::uint32_t index;
        bool found;
    } cases[] = {{5, 2, false}, {10, 4, false}, {0, 0, false}, {1, 0, true}, {7, 2, true}, {9, 3, true}, {2, 1, false}};
    for (const auto& c : cases) {
        // Starts as true so that a miss passes only if Search writes false itself.
        bool found = true;
        EXPECT_EQ(map.Search(&c.key, &found), c.index) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    UsIntMap empty(4, false);
    bool found = true;
    const std::uint32_t key = 3;
    EXPECT_EQ(empty.Search(&key, &found), 0u);
    EXPECT_FALSE(found);
}

TEST(UsIntMap, ValuesArePointerSizedAndRemovedByValue) {
    UsIntMap map(8, false);
    int objects[3];
    const auto address = reinterpret_cast<UsIntMap::Value>(&objects[1]);
    map.Add(1, address);
    map.Add(2, 5);
    map.Add(4, address);
    map.Add(6, address);
    EXPECT_TRUE(map.ContainsValue(address));
    // The base version takes the address of a value and returns the first match in key order, here
    // key 1.
    EXPECT_EQ(UsIntMap::KeyOf(map.BaseMap::FindByValue(&address)), 1u);
    // Removes every entry with that value, keys 1, 4 and 6, and returns how many went.
    EXPECT_EQ(map.RemoveValue(address), 3u);
    EXPECT_EQ(Keys(map), (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(map.Remove(9));
    EXPECT_TRUE(map.Remove(2));
    EXPECT_FALSE(map.RemoveAt(0));
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST(UsIntMap, InPlaceStorageFollowsTheObjectAndIsNeverFreed) {
    UsIntMap probe(3, false);
    const std::uint32_t need = probe.GetNeedMemorySize();
    // Three entries of 12 bytes, a 4-byte key and an 8-byte value, plus the object itself, rounded
    // up to a multiple of 4.
    EXPECT_EQ(need, (3 * 12 + sizeof(UsIntMap) + 3) / 4 * 4);
    alignas(16) unsigned char block[512];
    // The flag true makes the map use the bytes behind the object, so the block must hold at least
    // need bytes.
    auto* map = new (block) UsIntMap(3, true);
    map->Add(2, 20);
    void* entry = map->Find(2);
    EXPECT_GE(static_cast<unsigned char*>(entry), block + sizeof(UsIntMap));
    EXPECT_LT(static_cast<unsigned char*>(entry), block + need);
    map->Release();
    EXPECT_EQ(map->Count(), 1u) << "in-place storage is left alone";
    map->Clear();
    EXPECT_EQ(map->Count(), 0u);
    // The object was built in a local array, so its destructor is called by hand and nothing is
    // deleted.
    map->~UsIntMap();
    // Capacity 0 allocates nothing and counts as full from the start, so Add returns 1.
    UsIntMap none(0, false);
    EXPECT_FALSE(none.IsAllocated());
    EXPECT_EQ(none.GetNeedMemorySize(), 0u);
    EXPECT_EQ(none.Add(1, 1), 1);
}

TEST(UsIntMap, DebugPrintSpellsEveryEntry) {
    LogCapture capture;
    UsIntMap map(4, false);
    map.Add(0x12, 0x34);
    map.DebugPrint();
    ASSERT_EQ(LogCapture::Lines().size(), 3u);
    EXPECT_EQ(LogCapture::Lines()[0].text, "[vfx] [UsIntMap] debug print start.  (1 / 4) ---------\n");
    EXPECT_EQ(LogCapture::Lines()[1].text, "[vfx] \tx0000\tx00000012, x00000034\n");
    EXPECT_EQ(LogCapture::Lines()[2].text, "[vfx] [UsIntMap] debug print end.   --------------------\n");
    LogCapture::Lines().clear();
    UsIntMap empty(0, false);
    empty.DebugPrint();
    // An unallocated map prints a single line instead of header, entries and footer.
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
}

// A map of 8-byte keys compared as two words, with 4 extra bytes the map leaves alone.
class PairMap : public BaseMap {
public:
    // Key 8, value 4 and extra 4 bytes give the stride of 16 checked below.
    explicit PairMap(std::uint32_t capacity) : BaseMap(capacity, 8, 4, 4, sizeof(PairMap), false) {}
    // Positive means the searched key sorts before the entry. For {1, 1} against {1, 2} the first
    // words match and 1 < 2 gives 1, so {1, 1} comes first.
    std::int32_t Compare(const void* key, const void* entryKey) const override {
        const auto* k = static_cast<const std::uint32_t*>(key);
        const auto* e = static_cast<const std::uint32_t*>(entryKey);
        for (int i = 0; i < 2; ++i)
            if (k[i] != e[i]) return k[i] < e[i] ? 1 : -1;
        return 0;
    }
    int removed = 0;
    void OnRemove(void*) override { ++removed; }
};

TEST(BaseMap, EntriesAreKeyValueExtraOneStrideApart) {
    LogCapture capture;
    PairMap map(4);
    EXPECT_EQ(map.Stride(), 16u);
    const std::uint32_t a[2] = {1, 2}, b[2] = {1, 1};
    const std::uint32_t va = 11, vb = 22;
    void* entry = nullptr;
    EXPECT_EQ(map.Add(a, &va, &entry), 0);
    EXPECT_EQ(map.Add(b, &vb, nullptr), 0);
    // Entry pointers hold only until the next insertion: adding b moves a up by one stride, and
    // the saved address now holds b.
    EXPECT_EQ(map.GetEntry(0), entry) << "b sorts first and takes a's place";
    EXPECT_EQ(map.GetEntry(1), static_cast<char*>(entry) + 16);
    std::uint32_t out = 0;
    ASSERT_TRUE(map.Get(a, &out));
    EXPECT_EQ(out, 11u);
    EXPECT_TRUE(map.Remove(b));
    EXPECT_EQ(map.removed, 1);
    map.DebugPrint();
    ASSERT_EQ(LogCapture::Lines().size(), 3u);
    char expected[96];
    auto* first = static_cast<char*>(map.GetEntry(0));
    // The base print shows the addresses of key and value, not their contents; the value starts 8
    // bytes in, behind the key.
    std::snprintf(expected, sizeof expected, "[vfx] \tx0000\tx%08" PRIxPTR ", x%08" PRIxPTR "\n",
                  reinterpret_cast<std::uintptr_t>(first), reinterpret_cast<std::uintptr_t>(first + 8));
    EXPECT_EQ(LogCapture::Lines()[1].text, expected) << "whole addresses";
    EXPECT_EQ(LogCapture::Lines()[0].text, "[vfx] [BaseMap] debug print start.  (1 / 4) ---------\n");
}

TEST(BaseMapDeathTest, BadConstructionStops) {
    EXPECT_DEATH(UsIntMap(0x7FFFFFFF, false), "");
    // A key size of 6, where the maps that work here use 4 and 8.
    EXPECT_DEATH(BaseMap(4, 6, 4, 0, 64, false), "");
    // The object size is 0, which no real map object can have.
    EXPECT_DEATH(BaseMap(4, 4, 4, 0, 0, false), "");
}

TEST(BaseMapDeathTest, BaseCompareAndReserveStop) {
    // The first Add finds an empty map and needs no comparison; the second does, and the base
    // Compare stops. Derived maps must override it.
    EXPECT_DEATH(
        {
            BaseMap map(4, 4, 4, 0, sizeof(BaseMap), false);
            const std::uint32_t key = 1;
            const std::uint32_t value = 2;
            map.Add(&key, &value);
            map.Add(&key, &value);
        },
        "\\[BaseMap\\] compare");
    // The capacity is fixed at construction, so asking for more stops.
    EXPECT_DEATH(
        {
            UsIntMap map(4, false);
            map.Reserve(8);
        },
        "non impl");
}

}  // namespace
