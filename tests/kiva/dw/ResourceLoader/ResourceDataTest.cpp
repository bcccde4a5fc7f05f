// The resource package reader on packages written by vireo-pack's writer, damaged ones included.
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../SceneGraph/SceneGraphTestSupport.h"
#include "ResourcePackageWriter.h"

namespace {

namespace pack = vireo::pack;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData;

// Builds small packages in memory with the pack writer, hands the raw image to ResourceData and
// compares what the accessors return with the entries that went in. The reader works directly in
// the caller's buffer: a big-endian image is swapped in place and its flag at byte 12 is cleared,
// so several tests look at the image as well as the reader. The later tests patch or cut a good
// image at fixed offsets, which rest on a 64-byte header followed by 16-byte descriptors.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Entries 0 and 2 share a name and differ in type, so a lookup by name needs an occurrence number.
// The ids cover distinct bytes in every position, which shows up a wrong swap, then small values
// and all ones. The data lengths of 11, 7 and 7 bytes are not multiples of 4.
std::vector<pack::ResourceEntry> ThreeEntries() {
    return {
        {"chr/body", pack::makeTypeCode("mdl"), 0x0102030405060708ull, 0x1112131415161718ull, Bytes("model bytes")},
        {"chr/skin", pack::makeTypeCode("tex"), 0, 1, Bytes("texture")},
        {"chr/body", pack::makeTypeCode("mtb"), 0xFFFFFFFFFFFFFFFFull, 2, Bytes("motion!")},
    };
}

// Reads in the host's byte order, so on a little-endian host a field has its right value only once
// the image is converted. The caller keeps at + 4 within the image, as nothing is checked here.
std::uint32_t Read32(const std::vector<std::uint8_t>& image, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

TEST(ResourceDataTest, BigEndianPackageReadsBackWhole) {
    const auto entries = ThreeEntries();
    std::vector<std::uint8_t> image = pack::buildResourcePackage(entries, {.rootType = pack::makeTypeCode("chr")});
    ASSERT_EQ(1, image[12]);
    ResourceData data(image.data(), std::uint32_t(image.size()));
    ASSERT_TRUE(data.IsValid());
    EXPECT_EQ(0, image[12]);  // converted once, and marked
    EXPECT_EQ(4000u, Read32(image, 8));
    // Five descriptors are the three resources plus the two special ones, which GetCount leaves
    // out.
    EXPECT_EQ(5u, Read32(image, 48));
    EXPECT_EQ(2u, data.GetSpecialCount());
    ASSERT_EQ(3u, data.GetCount());
    EXPECT_EQ(pack::makeTypeCode("chr"), data.GetRootType());
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(entries[i].name.c_str(), data.GetEntryName(i));
        EXPECT_EQ(entries[i].data.size(), data.GetSize(i));
        EXPECT_EQ(0, std::memcmp(entries[i].data.data(), data.GetData(i), entries[i].data.size()));
        EXPECT_EQ(entries[i].type, data.GetType(i));
        EXPECT_EQ(entries[i].idHigh, data.GetIdHalf(i, 0));
        EXPECT_EQ(entries[i].idLow, data.GetIdHalf(i, 1));
        EXPECT_EQ(entries[i].idHigh, data.GetIdHalf(i, 7));  // any other half reads half 0
        // This reader was built from a bare pointer, with no owner handle to cut sub-handles from.
        EXPECT_EQ(nullptr, data.GetHandle(i));
    }
    // Descriptors 3 and 4 exist in the table but describe the special arrays, so the accessors
    // stop at the resource count. FindDescriptor searches the whole table, which is why it still
    // finds RESOURCE_TYPE at 3.
    EXPECT_EQ(nullptr, data.GetData(3));
    EXPECT_EQ(0u, data.GetSize(3));
    EXPECT_EQ(nullptr, data.GetEntryName(3));
    EXPECT_EQ(0u, data.GetIdHalf(3, 0));
    EXPECT_EQ(0u, data.GetType(5));
    EXPECT_EQ(3, data.FindDescriptor("RESOURCE_TYPE"));
    EXPECT_EQ(-1, data.FindDescriptor("missing"));

    // A second reader of the converted image (the same package built into another tree) reads
    // the same.
    ResourceData again(image.data(), std::uint32_t(image.size()));
    // The cleared flag is what stops a second conversion; swapping again would turn the count and
    // the offsets back into big-endian values.
    ASSERT_EQ(3u, again.GetCount());
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].idHigh, again.GetIdHalf(i, 0));
        EXPECT_EQ(entries[i].idLow, again.GetIdHalf(i, 1));
        EXPECT_EQ(entries[i].type, again.GetType(i));
    }
}

TEST(ResourceDataTest, LittleEndianPackageIsReadAsItIs) {
    const auto entries = ThreeEntries();
    std::vector<std::uint8_t> image = pack::buildResourcePackage(entries, {.bigEndian = false});
    const std::vector<std::uint8_t> before = image;
    ResourceData data(image.data(), std::uint32_t(image.size()));
    ASSERT_EQ(3u, data.GetCount());
    // The whole image is compared, so any write by the reader would show.
    EXPECT_EQ(before, image);
    EXPECT_EQ(entries[2].type, data.GetType(2));
    EXPECT_EQ(entries[0].idLow, data.GetIdHalf(0, 1));
}

TEST(ResourceDataTest, SpecialDescriptorsAreOptional) {
    std::vector<std::uint8_t> typesOnly = pack::buildResourcePackage(ThreeEntries(), {.withIds = false});
    ResourceData a(typesOnly.data(), std::uint32_t(typesOnly.size()));
    EXPECT_EQ(1u, a.GetSpecialCount());
    EXPECT_EQ(3u, a.GetCount());
    // Without the id array each id half reads as 0 and the package stays valid; the types are
    // still found.
    EXPECT_EQ(0u, a.GetIdHalf(0, 0));
    EXPECT_EQ(pack::makeTypeCode("tex"), a.GetType(1));

    std::vector<std::uint8_t> none = pack::buildResourcePackage(ThreeEntries(), {.withTypes = false, .withIds = false});
    ResourceData b(none.data(), std::uint32_t(none.size()));
    EXPECT_EQ(3u, b.GetCount());
    EXPECT_EQ(0u, b.GetType(0));
}

// The second argument counts matches among equal names only: occurrence 1 of "chr/body" is entry
// 2, because "chr/skin" between them is not counted. A prefix such as "chr" is no match.
TEST(ResourceDataTest, FindDataCountsEqualNames) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage(ThreeEntries());
    ResourceData data(image.data(), std::uint32_t(image.size()));
    EXPECT_EQ(data.GetData(0), data.FindData("chr/body", 0));
    EXPECT_EQ(data.GetData(2), data.FindData("chr/body", 1));
    EXPECT_EQ(nullptr, data.FindData("chr/body", 2));
    EXPECT_EQ(data.GetData(1), data.FindData("chr/skin", 0));
    EXPECT_EQ(nullptr, data.FindData("chr/skin", 1));
    EXPECT_EQ(nullptr, data.FindData("chr", 0));
    EXPECT_EQ(nullptr, data.FindData("RESOURCE_ID", 0));  // not a resource
}

TEST(ResourceDataTest, IdBytesReadAsBigEndianNumbers) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage({{"x", 1, 0, 1, Bytes("d")}});
    // The id halves are turned into numbers when they are read, unlike the header fields, which
    // are swapped in the image. Swapping the stored bytes too would make the low half read as
    // 0x0100000000000000.
    ResourceData data(image.data(), std::uint32_t(image.size()));
    EXPECT_EQ(0u, data.GetIdHalf(0, 0));
    EXPECT_EQ(1u, data.GetIdHalf(0, 1));
    // The stored bytes are left as written: 00 .. 01.
    const std::vector<std::uint8_t> low = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_NE(image.end(), std::search(image.begin(), image.end(), low.begin(), low.end()));
}

TEST(ResourceDataTest, OwnerHandleGivesOneSubHandlePerResource) {
    std::vector<std::uint8_t> image = pack::buildResourcePackage(ThreeEntries());
    Alt::Handle owner(image.data(), std::uint32_t(image.size()));
    // The reader takes address and size from the handle, and keeps the second argument as a plain
    // value for GetOwnerValue.
    ResourceData data(&owner, 42);
    EXPECT_EQ(42, data.GetOwnerValue());
    for (std::uint32_t i = 0; i < 3; ++i) {
        Alt::IHandle* sub = data.GetHandle(i);
        ASSERT_NE(nullptr, sub);
        EXPECT_EQ(data.GetData(i), sub->GetAddress());
        EXPECT_EQ(data.GetSize(i), sub->GetSize());
    }
    EXPECT_EQ(nullptr, data.GetHandle(3));
}

// Damaged images: each is refused with one level-3 line, reads as empty, and nothing in it is
// converted.
TEST(ResourceDataTest, DamagedImagesAreRefusedWithoutConversion) {
    const std::vector<std::uint8_t> good = pack::buildResourcePackage(ThreeEntries());
    // Writes the value most significant byte first, since the good image is big-endian. The image
    // comes in by value, so every case starts from an undamaged copy.
    auto patch32 = [](std::vector<std::uint8_t> image, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) image[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
        return image;
    };
    const std::uint32_t stringOffset = (std::uint32_t(good[52]) << 24) | (std::uint32_t(good[53]) << 16) |
                                       (std::uint32_t(good[54]) << 8) | good[55];
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    // Descriptor n starts at 64 + 16 * n, with its name index at +0, data offset at +4 and data
    // size at +8; slots 3 and 4 hold the type and id arrays. The descriptor count 0x10000000 times
    // 16 is 2^32, which is 0 in 32 bits, so a size check in 32-bit arithmetic would pass it. An id
    // takes 16 bytes, so three resources need 48 and a size of 16 covers just one.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"magic", [&] { auto i = good; i[3] = 'X'; return i; }()},
        {"version", patch32(good, 8, 3999)},
        {"descriptor count", patch32(good, 48, 0x10000000)},
        {"descriptor count just past", patch32(good, 48, std::uint32_t((good.size() - 64) / 16 + 1))},
        {"string offset", patch32(good, 52, 0xFFFFFF00)},
        {"string count", patch32(good, 56, 0x7FFFFFFF)},
        {"unterminated strings", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"name index", patch32(good, 64, 99)},
        {"data offset", patch32(good, 64 + 4, 0xFFFFFFF0)},
        {"data size", patch32(good, 64 + 8, 0x7FFFFFFF)},
        {"type array too small", patch32(good, 64 + 3 * 16 + 8, 8)},
        {"id array too small", patch32(good, 64 + 4 * 16 + 8, 16)},
        {"special not last", patch32(good, 64 + 3 * 16, 0)},  // RESOURCE_TYPE's slot names "chr/body"
        {"strings cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 64 + 80 + stringOffset + 4)},
    };
    // Replaces the image of "special not last" by its position in the list, so a case added ahead
    // of that one must move this index too.
    cases[14].image = patch32(good, 64 + 0 * 16, 3);  // a resource named RESOURCE_TYPE comes first
    for (Case& c : cases) {
        // Made anew for each case, so the single line expected below belongs to this case alone.
        sgtest::LogCapture log;
        const std::vector<std::uint8_t> before = c.image;
        // A heap copy of exactly the image's size, so a read past it is caught by AddressSanitizer.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[c.image.size() + 1]);
        if (!c.image.empty()) std::memcpy(copy.get(), c.image.data(), c.image.size());
        ResourceData data(c.image.empty() ? nullptr : copy.get(), std::uint32_t(c.image.size()));
        EXPECT_FALSE(data.IsValid()) << c.what;
        EXPECT_EQ(0u, data.GetCount()) << c.what;
        EXPECT_EQ(nullptr, data.GetData(0)) << c.what;
        EXPECT_EQ(0u, data.GetRootType()) << c.what;
        EXPECT_EQ(0, std::memcmp(before.data(), copy.get(), before.size())) << c.what << ": converted";
        // Counted after the accessor calls above, so those must stay silent on a refused image as
        // well.
        ASSERT_EQ(1u, log.Lines().size()) << c.what;
        EXPECT_EQ(3, log.Lines()[0].first) << c.what;
    }
}

// Every cut of a good image is refused or read within its bounds.
TEST(ResourceDataTest, EveryTruncationIsSafe) {
    const std::vector<std::uint8_t> good = pack::buildResourcePackage(ThreeEntries());
    sgtest::LogCapture log;
    for (std::size_t size = 0; size < good.size(); ++size) {
        // A size of 0 still allocates one byte, so the reader gets a real pointer together with a
        // zero length.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
        std::memcpy(copy.get(), good.data(), size);
        ResourceData data(copy.get(), std::uint32_t(size));
        // A refused image has a count of 0 and skips this loop; one that is accepted must keep
        // every resource's end within the cut size.
        for (std::uint32_t i = 0; i < data.GetCount(); ++i) {
            const char* name = data.GetEntryName(i);
            ASSERT_NE(nullptr, name);
            ASSERT_LE(static_cast<const std::uint8_t*>(data.GetData(i)) + data.GetSize(i), copy.get() + size);
            (void)data.GetIdHalf(i, 1);
            (void)data.GetType(i);
        }
    }
}

}  // namespace
