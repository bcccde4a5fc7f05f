/*
 * Checks how XkqPackage relocates a package in place and looks up its entries, using a three-entry
 * package built in memory. Relocation turns stored big-endian fields into little-endian ones and
 * marks the state word; lookups depend on that mark. Damage tests overwrite chosen bytes, then
 * require a refusal that leaves the buffer unchanged. Their offsets assume a 16-byte header, with
 * the count at 4 and the state at 8, then 32-byte entries with the offset at 16 and the size at
 * 20.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <app/common/ds/Xkq.h>

#include "KvqWriter.h"

using namespace vireo::ds;

namespace {
using Bytes = std::vector<std::uint8_t>;

// The empty "gamma" makes each successful relocation also prove that a zero-size entry is
// accepted.
Bytes threeEntries(bool native) {
    return vireo::pack::buildXkq({{"beta", {1, 2, 3, 4}}, {"alpha", {9}}, {"gamma", {}}}, native);
}
// Reads byte by byte, so the host's byte order doesn't matter. The top byte is widened first
// because shifting 0xFF by 24 would not fit a signed int.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
}  // namespace

TEST(XkqPackage, RelocationSwapsStoredFieldsOnceAndMarksThePackage) {
    for (bool native : {false, true}) {
        Bytes p = threeEntries(native);
        ASSERT_TRUE(XkqPackage::relocate(p.data(), std::uint32_t(p.size())));
        EXPECT_EQ(kXkqStateRelocated, le32(p, 8));
        EXPECT_EQ(3u, le32(p, 4)) << native;
        const Bytes once = p;
        ASSERT_TRUE(XkqPackage::relocate(p.data(), std::uint32_t(p.size())));
        EXPECT_EQ(once, p);  // a second relocation changes nothing
        std::uint32_t size = 9;
        const std::uint8_t* beta = XkqPackage::findEntryByText(p.data(), std::uint32_t(p.size()), "beta", &size);
        ASSERT_NE(nullptr, beta);
        EXPECT_EQ(4u, size);
        EXPECT_EQ(3, beta[2]);
        // "alpha" was passed second to the builder but sits at index 0, so an entry's index is not
        // its position in that list.
        EXPECT_EQ(0, XkqPackage::findEntryIndex(p.data(), std::uint32_t(p.size()), FixedName::fromText("alpha")));
        EXPECT_EQ(nullptr, XkqPackage::findEntryByText(p.data(), std::uint32_t(p.size()), "delta", &size));
        EXPECT_EQ(0u, size);
        EXPECT_EQ(nullptr, XkqPackage::findEntryByText(p.data(), std::uint32_t(p.size()), nullptr, &size));
    }
}

TEST(XkqPackage, UnrelocatedOrForeignPackagesAnswerNothing) {
    Bytes p = threeEntries(false);
    std::uint32_t size = 7;
    EXPECT_EQ(nullptr, XkqPackage::findEntryByText(p.data(), std::uint32_t(p.size()), "beta", &size));
    EXPECT_EQ(0u, size);
    Bytes q = p;
    q[0] = 'Y';
    EXPECT_FALSE(XkqPackage::relocate(q.data(), std::uint32_t(q.size())));
    Bytes native = threeEntries(true);
    native[8] = 0x01;  // state word low bits already set over native fields: left alone
    const Bytes before = native;
    EXPECT_TRUE(XkqPackage::relocate(native.data(), std::uint32_t(native.size())));
    EXPECT_EQ(before, native);
}

// A state word that claims relocation does not let a damaged table through: flipping bytes
// 4-15 turns the count of 3 into 4,294,967,292 and the state word into "relocated".
TEST(XkqPackage, DamagedTablesThatClaimRelocationAreRefused) {
    struct Case {
        const char* what;
        bool native;
        void (*damage)(Bytes&);
    };
    // Setting byte 8 to 1 claims relocation, so fields are read as little-endian. A stored
    // big-endian count of 3 then reads as 0x03000000, or 50,331,648 entries. In the third case
    // alpha's size of 1 becomes 0x7F000001.
    const Case cases[] = {
        {"bytes 4-15 flipped", false, [](Bytes& p) { for (std::size_t i = 4; i < 16; ++i) p[i] ^= 0xFF; }},
        {"relocated flag over stored big-endian fields", false, [](Bytes& p) { p[8] = 0x01; }},
        {"relocated, entry size past the end", true, [](Bytes& p) { p[8] = 0x01; p[16 + 20 + 3] = 0x7F; }},
        {"relocated, offset past the end", true, [](Bytes& p) { p[8] = 0x01; p[16 + 32 + 16 + 2] = 0x10; }},
    };
    for (const Case& c : cases) {
        Bytes p = threeEntries(c.native);
        c.damage(p);
        const Bytes before = p;
        EXPECT_FALSE(XkqPackage::relocate(p.data(), std::uint32_t(p.size()))) << c.what;
        EXPECT_EQ(before, p) << c.what;
    }
}

TEST(XkqPackage, DamagedTablesAreRefusedAndLeftUntouched) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::size_t cut;
    };
    // In the wrap case an offset of 128 plus 0xFFFFFFF0 gives 112 in 32 bits, which looks in
    // range, so the sum can't be trusted alone. A cut of 40 ends inside the first entry, and 15 is
    // one byte short of the header.
    const Case cases[] = {
        {"count past the package", 4, 1000, 0},
        {"offset past the end", 16 + 16, 0x7FFFFFF0, 0},
        {"size past the end", 16 + 20, 0xFFFFFFFF, 0},
        {"offset plus size wraps", 16 + 32 + 20, 0xFFFFFFF0, 0},
        {"truncated table", 0, 0, 40},
        {"header only", 0, 0, 15},
    };
    for (const Case& c : cases) {
        Bytes p = threeEntries(false);
        if (c.cut) p.resize(c.cut);
        if (!c.cut) {
            // Written high byte first, to match the stored order of a package that is not yet
            // relocated.
            p[c.at] = std::uint8_t(c.value >> 24);
            p[c.at + 1] = std::uint8_t(c.value >> 16);
            p[c.at + 2] = std::uint8_t(c.value >> 8);
            p[c.at + 3] = std::uint8_t(c.value);
        }
        const Bytes before = p;
        EXPECT_FALSE(XkqPackage::relocate(p.data(), std::uint32_t(p.size()))) << c.what;
        EXPECT_EQ(before, p) << c.what;
        EXPECT_EQ(0u, XkqPackage::entryCount(p.data(), std::uint32_t(p.size()))) << c.what;
    }
}
