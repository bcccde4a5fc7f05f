// The resource-keyed maps, the value pool of the reference lists, the shared constants and
// the name hash.
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/Constants.h>
#include <Kiva/Engine/Vfx/Common/Map/ResourceMap.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

namespace C = Varn::Kiva::Engine::Vfx::Common;
using C::Map::ResourceIdMap;
using C::Map::ResourceMap;
using C::Pool::UsIntPool;

// A 16-byte name as the maps expect it. strncpy fills the rest with zeros, so equal texts give
// equal keys, while a text of 16 characters has no closing zero.
struct Name {
    std::uint8_t bytes[16] = {};
    explicit Name(const char* text) { std::strncpy(reinterpret_cast<char*>(bytes), text, 16); }
};

// Turns a number into a pointer that serves only for comparison. The tests do not read through it.
void* Value(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

TEST(ResourceMap, KeysSortByByteSwappedWordsThenTheId) {
    ResourceMap map(8, false);
    const Name a("same-name");
    // Id 2 goes in before id 1, so that their later order can come only from sorting and not from
    // insertion.
    EXPECT_EQ(map.Insert(a.bytes, 2, Value(0x200)), C::Map::kAdded);
    EXPECT_EQ(map.Insert(a.bytes, 1, Value(0x100)), C::Map::kAdded);
    // Word 1 (bytes 4-7) read big-endian is the high half of the first number: "....\xff"
    // beats "....\x01" however the low bytes compare natively.
    Name high("");
    Name low("");
    // The two numbers begin 0xFF000000 01000000 for `high` and 0x01000000 FF000000 for `low`. If
    // word 0 were the high half, the order of the two would be reversed.
    high.bytes[4] = 0xFF, high.bytes[0] = 0x01;
    low.bytes[4] = 0x01, low.bytes[0] = 0xFF;
    EXPECT_EQ(map.Insert(low.bytes, 0, Value(0x300)), C::Map::kAdded);
    EXPECT_EQ(map.Insert(high.bytes, 0, Value(0x400)), C::Map::kAdded);
    std::vector<std::uintptr_t> order;
    // Entries are read by index, that is in sorted order. ValueOf gives the address of the value's
    // slot, hence the extra dereference.
    for (std::uint32_t i = 0; i < map.Count(); ++i)
        order.push_back(reinterpret_cast<std::uintptr_t>(*static_cast<void**>(map.ValueOf(map.GetEntry(i)))));
    const auto at = [&](std::uintptr_t v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
    EXPECT_LT(at(0x100), at(0x200)) << "same name: the id decides";
    // Compare answers 1 for the smaller key and a positive answer sorts first, so the key
    // with the larger byte-swapped word 1 comes after.
    EXPECT_GT(at(0x400), at(0x300));
    ASSERT_NE(map.Find(a.bytes, 2), nullptr);
    EXPECT_EQ(*map.Find(a.bytes, 2), Value(0x200));
    EXPECT_EQ(map.Find(a.bytes, 3), nullptr);
    // A key already present is refused and its value kept: the Get below still finds 0x200 and not
    // 0x999.
    EXPECT_EQ(map.Insert(a.bytes, 2, Value(0x999)), C::Map::kKeyPresent);
    void* got = nullptr;
    EXPECT_TRUE(map.Get(a.bytes, 2, &got));
    EXPECT_EQ(got, Value(0x200));
    EXPECT_NE(map.FindByValue(Value(0x300)), nullptr);
    EXPECT_TRUE(map.Remove(a.bytes, 1));
    EXPECT_FALSE(map.Remove(a.bytes, 1));
    EXPECT_EQ(map.Count(), 3u);
}

// A key is 24 bytes here, the 16-byte name followed by the id at byte 16. `big` gives 1 << 32 =
// 0x100000000 and `small` gives 0xFF000000, so `small` is the smaller one and Compare answers 1
// when it comes first.
TEST(ResourceMap, CompareReadsWordOneAsTheHighHalf) {
    ResourceMap map(2, false);
    std::uint8_t big[24] = {}, small[24] = {};
    big[7] = 1;     // word 1, lowest byte read big-endian: 1 << 32 of the first number
    small[0] = 0xFF;  // word 0, highest byte read big-endian
    EXPECT_EQ(map.Compare(small, big), 1);
    EXPECT_EQ(map.Compare(big, small), -1);
    std::uint8_t id1[24] = {}, id2[24] = {};
    id1[16] = 1, id2[16] = 2;
    EXPECT_EQ(map.Compare(id1, id2), 1) << "keys differing only in the id sort by it";
}

TEST(ResourceMap, AFullMapAnswersOneAndStoresNothing) {
    ResourceMap map(1, false);
    const Name a("a"), b("b");
    EXPECT_EQ(map.Insert(a.bytes, 0, Value(1)), C::Map::kAdded);
    EXPECT_EQ(map.Insert(b.bytes, 0, Value(2)), C::Map::kFull);
    EXPECT_EQ(map.Find(b.bytes, 0), nullptr);
    // This map is keyed by the name alone, without an id, and must treat a full table in the same
    // way.
    ResourceIdMap ids(1, false);
    EXPECT_EQ(ids.Insert(a.bytes, Value(1)), C::Map::kAdded);
    EXPECT_EQ(ids.Insert(b.bytes, Value(2)), C::Map::kFull);
    ASSERT_NE(ids.Find(a.bytes), nullptr);
    EXPECT_EQ(*ids.Find(a.bytes), Value(1));
    EXPECT_EQ(ids.Find(b.bytes), nullptr);
}

// The map is built inside the caller's memory with its entries behind the object. 32 bytes per
// entry hold the 24-byte key and a pointer, and 16 more leave room for alignment.
TEST(ResourceMap, InPlaceStorageKeepsPointerValuesAligned) {
    alignas(16) std::uint8_t memory[sizeof(ResourceMap) + 8 * 32 + 16];
    auto* map = new (memory) ResourceMap(8, true);
    ASSERT_LE(map->GetNeedMemorySize(), sizeof memory);
    for (std::uint32_t i = 0; i < 8; ++i) {
        Name n("r");
        // The keys do not arrive in order: 0, 37, 74 and so on to 222, then 7 * 37 = 259, which is
        // cut to 3. Entries already stored must therefore make room without losing their
        // alignment.
        n.bytes[8] = std::uint8_t(i * 37);
        ASSERT_EQ(map->Insert(n.bytes, i, Value(0x1000 + i)), C::Map::kAdded);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(map->Find(n.bytes, i)) % alignof(void*), 0u);
    }
    // Placement new has no matching delete, so the destructor is called by hand. The memory itself
    // is a local array.
    map->~ResourceMap();
}

// Places a pool at the start of a 16-byte aligned block and tells it the size of the whole block,
// object included. The pool must be destroyed before the block goes, and the block needs the
// aligned form of delete because it came from the aligned form of new.
class PoolBlock {
public:
    explicit PoolBlock(std::uint32_t size) : memory_(static_cast<unsigned char*>(::operator new(size, std::align_val_t(16)))) {
        pool_ = new (memory_) UsIntPool(size);
    }
    ~PoolBlock() {
        pool_->~UsIntPool();
        ::operator delete(memory_, std::align_val_t(16));
    }
    UsIntPool* operator->() { return pool_; }

private:
    unsigned char* memory_;
    UsIntPool* pool_;
};

TEST(UsIntPool, ValuesArePointerWideAndFoundInChainOrder) {
    PoolBlock pool(1024);
    // 0 stands for "no key" both as a root and as an answer, so adding to it stores nothing and
    // finding in it gives 0.
    EXPECT_EQ(pool->AddValue(0, 5), 0u) << "root 0 makes nothing";
    EXPECT_EQ(pool->FindValue(0, 5), 0u);
    const std::uint32_t root = pool->CreateRootKey();
    // Needs all 64 bits. A pool that kept 32 would give back 0x9ABCDEF0.
    const std::uintptr_t wide = std::uintptr_t(0x123456789ABCDEF0ull);
    const std::uint32_t first = pool->AddValue(root, wide);
    const std::uint32_t second = pool->AddValue(root, 7);
    const std::uint32_t third = pool->AddValue(root, wide);
    EXPECT_NE(first, 0u);
    // The same value was added twice under this root. The search answers with the earlier link,
    // while the later one keeps a key of its own that GetLinkValue can read.
    EXPECT_EQ(pool->FindValue(root, wide), first);
    EXPECT_EQ(pool->FindValue(root, 7), second);
    EXPECT_EQ(pool->FindValue(root, 8), 0u);
    EXPECT_EQ(pool->GetLinkValue(third), wide);
}

TEST(UsIntPool, DebugPrintShowsEachLinkWithItsWholeValue) {
    vfxtest::LogCapture capture;
    PoolBlock pool(1024);
    const std::uint32_t root = pool->CreateRootKey();
    pool->AddValue(root, 0x10);
    pool->AddValue(root, std::uintptr_t(0xFEDCBA9876543210ull));
    pool->DebugPrint();
    std::vector<std::string> lines;
    for (const auto& line : vfxtest::LogCapture::Lines()) lines.push_back(line.text);
    // One root and two links were made, and the counts print as 2 and 3, one more each. Root keys
    // carry the top bit, link keys do not. A small value is padded to eight digits and a large one
    // is shown with all sixteen.
    const std::vector<std::string> expected = {
        "[vfx] [UsIntPool] debug print. -----------\n",
        "[vfx] \t\t\t\tkey.\t\tcount(2), max(2), blank(0)\n",
        "[vfx] \t\t\t\tlinkkey.\tcount(3), max(3), blank(0)\n",
        "  [vfx] root-key(x80000001)\n",
        "    [vfx] 0.\t\tlinkkey(x00000001), value(x00000010)\n",
        "    [vfx] 1.\t\tlinkkey(x00000002), value(xfedcba9876543210)\n",
        "  [vfx] blank root-key\n",
        "    [vfx] non\n",
        "  [vfx] blank link-key\n",
        "    [vfx] non\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST(UsIntPoolDeathTest, ARootKeyNotInUseStops) {
    EXPECT_DEATH(
        {
            PoolBlock pool(1024);
            pool->AddValue(0x80000005u, 1);
        },
        "root key not in use");
}

TEST(CommonConstants, SharedValuesAndTheNameHash) {
    // Compares addresses, not contents: both calls must return the same shared object.
    EXPECT_EQ(&C::GetIdentityMatrix(), &C::GetIdentityMatrix());
    EXPECT_EQ(C::GetOneVector().w, 1.0f);
    EXPECT_EQ(C::GetZeroVector().x, 0.0f);
    EXPECT_EQ(C::GetWorldBox().min.x, -1000000.0f);
    EXPECT_EQ(C::GetWorldBox().max.w, 1.0f);
    // h = (h * seed) ^ byte from h = seed, up to the first zero or the length.
    const std::uint32_t s = C::kNameHashSeed;
    // Starting with h = s, 'a' gives (s * s) ^ 'a', and 'b' multiplies that by s before its own
    // XOR. Multiplication binds tighter than ^, and 32-bit overflow simply wraps.
    const std::uint32_t ab = ((s * s) ^ 'a') * s ^ 'b';
    EXPECT_EQ(C::HashString("ab", 0, s), ab);
    // A length of 2 stops before 'c', while a length of 0 sets no limit and the first zero byte
    // ends the text.
    EXPECT_EQ(C::HashString("abc", 2, s), ab);
    EXPECT_EQ(C::HashString("ab\0c", 0, s), ab);
    // Taken as a signed char the byte would widen to 0xFFFFFFFF and flip the upper 24 bits as
    // well.
    EXPECT_EQ(C::HashString("\xff", 0, s), (s * s) ^ 0xFFu) << "bytes are unsigned";
    EXPECT_EQ(C::HashString("", 0, s), s);
}

}  // namespace
