/*
 * Validates a resource package in memory and then serves lookups straight from it, copying nothing
 * but a table of string pointers. Both constructors go through Parse, which lets Check verify the
 * shape without writing, then builds the string table, locates the special descriptors, converts a
 * big-endian image and sets the members last. The accessors share header_ as their flag: while it
 * is null, GetCount answers 0 and lookups answer 0, null or -1. After Parse the descriptors are in
 * native order, so later reads need no byte-order test.
 */
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>

#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

namespace {

// Eight characters with the trailing space and no terminator, so it is compared with memcmp over
// its full size, not as a C string.
constexpr char kMagic[8] = {'V', 'R', 'K', 'T', 'R', 'E', 'S', ' '};
constexpr const char* kLabel = "Kiva.Dw.ResourceLoader";
constexpr std::uint32_t kByteOrderOffset = 12;

// A big-endian value is assembled byte by byte; otherwise the four bytes are copied as they stand.
// memcpy keeps the read valid when p is not 4-byte aligned.
std::uint32_t Read32(const unsigned char* p, bool big) {
    if (big) return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t ReadBe64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

// Swaps from both ends inward; the middle byte of an odd n would stay where it is.
void Reverse(unsigned char* p, int n) {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        const unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

// A descriptor word of an image already in native order.
std::uint32_t DescriptorWordAt(const unsigned char* descriptors, std::uint32_t d, std::uint32_t word) {
    // Words of a descriptor: 0 is the string index of its name, 1 the data offset from the data
    // area, 2 the data size in bytes.
    return Read32(descriptors + d * ResourceData::kDescriptorSize + 4 * word, false);
}

bool Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Returns false in each build so that Check can refuse and return in one statement. Text beyond
// 511 characters is cut by vsnprintf.
bool Refuse(const char* format, ...) {
#ifndef VIREO_FUZZ_BUILD
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ::Varn::Kiva::Engine::Dw::SceneGraph::Log(3, "[ResourceData] damaged resource package refused: %s", text);
#else
    (void)format;
#endif
    return false;
}

// The checked shape of an image, gathered before anything is written.
struct Layout {
    bool big = false;
    std::uint32_t count = 0, stringOffset = 0, stringCount = 0;
    std::uint64_t dataArea = 0, stringTable = 0;
};

// Fills layout as it goes, so its values are meaningful only when this returns true. The order
// matters: each bound is proven before the next step subtracts from it or reads through it.
bool Check(const unsigned char* image, std::uint32_t size, Layout* layout) {
    if (!image) return Refuse("no image");
    if (size < ResourceData::kHeaderSize) return Refuse("%u bytes is shorter than the header", size);
    if (std::memcmp(image, kMagic, sizeof kMagic) != 0) return Refuse("no \"VRKTRES \" magic");
    // A single byte reads the same in either order, so it can be tested before any multi-byte
    // field is decoded.
    layout->big = image[kByteOrderOffset] == 1;
    const std::uint32_t version = Read32(image + 8, layout->big);
    if (version < ResourceData::kMinimumVersion) return Refuse("version %u is below %u", version, ResourceData::kMinimumVersion);
    layout->count = Read32(image + 48, layout->big);
    layout->stringOffset = Read32(image + 52, layout->big);
    layout->stringCount = Read32(image + 56, layout->big);
    // The product is taken in 64 bits because a large count would wrap in 32. With 3 descriptors
    // the data area starts at 64 + 3 * 16 = 112.
    layout->dataArea = ResourceData::kHeaderSize + std::uint64_t(layout->count) * ResourceData::kDescriptorSize;
    if (layout->dataArea > size) return Refuse("%u descriptors do not fit %u bytes", layout->count, size);
    const std::uint64_t dataBytes = size - layout->dataArea;
    // The string table offset counts from the data area, not from the start of the image.
    layout->stringTable = layout->dataArea + layout->stringOffset;
    if (layout->stringTable > size) return Refuse("string table offset %u is past the end", layout->stringOffset);
    // Each string needs at least its terminator.
    if (layout->stringCount > size - layout->stringTable) return Refuse("%u strings do not fit", layout->stringCount);
    const unsigned char* descriptor = image + ResourceData::kHeaderSize;
    for (std::uint32_t d = 0; d < layout->count; ++d, descriptor += ResourceData::kDescriptorSize) {
        const std::uint32_t name = Read32(descriptor, layout->big);
        const std::uint64_t offset = Read32(descriptor + 4, layout->big);
        const std::uint64_t bytes = Read32(descriptor + 8, layout->big);
        // This also refuses descriptors in a package with no strings, so Parse can index its
        // string table for any descriptor.
        if (name >= layout->stringCount) return Refuse("descriptor %u names string %u of %u", d, name, layout->stringCount);
        // Comparing with the remainder avoids adding two unchecked values. With 100 data bytes,
        // offset 90 and size 20 are refused because 20 exceeds the 10 left; offset 100 with size 0
        // passes.
        if (offset > dataBytes || bytes > dataBytes - offset)
            return Refuse("descriptor %u data (%llu, %llu bytes) is outside the data area", d,
                          static_cast<unsigned long long>(offset), static_cast<unsigned long long>(bytes));
    }
    return true;
}

}  // namespace

ResourceData::ResourceData(void* image, std::uint32_t size) { Parse(static_cast<unsigned char*>(image), size); }

ResourceData::ResourceData(Alt::IHandle* owner, std::int32_t ownerValue) : owner_(owner), ownerValue_(ownerValue) {
    if (!owner) {
        Parse(nullptr, 0);
        return;
    }
    // Sub-handles are cut by offset from this address, so it must be the same one that Parse was
    // given.
    auto* image = static_cast<unsigned char*>(owner->GetAddress());
    Parse(image, owner->GetSize());
    const std::uint32_t count = GetCount();
    if (!header_ || count == 0) return;
    subHandles_ = static_cast<Alt::IHandle**>(Mem::GetGlobalSpace()->Allocate(sizeof(Alt::IHandle*) * count, kLabel));
    // Without memory for the array the package stays readable; GetHandle then answers null for
    // each index.
    if (!subHandles_) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto offset = std::uint32_t(static_cast<const unsigned char*>(GetData(i)) - image);
        subHandles_[i] = owner->CreateSubHandle(offset, GetSize(i), 4, "Kiva.Dw.ResouceLoader.ResourceData");
    }
}

ResourceData::~ResourceData() {
    // Frees just the two pointer arrays. The strings point into the image, and the sub-handles
    // belong to the owner handle.
    Mem::FreeBlock(strings_);
    Mem::FreeBlock(subHandles_);
}

// Any early return leaves the members at their defaults, which is what an empty package looks
// like. Nothing in the image is changed until every check has passed.
void ResourceData::Parse(unsigned char* image, std::uint32_t size) {
    Layout layout;
    if (!Check(image, size, &layout)) return;

    // Strings: every one must end inside the image.
    const char** strings = nullptr;
    if (layout.stringCount > 0) {
        strings = static_cast<const char**>(Mem::GetGlobalSpace()->Allocate(sizeof(char*) * layout.stringCount, kLabel));
        if (!strings) {
            Refuse("no memory for %u string pointers", layout.stringCount);
            return;
        }
        const unsigned char* p = image + layout.stringTable;
        const unsigned char* end = image + size;
        for (std::uint32_t s = 0; s < layout.stringCount; ++s) {
            // When p has reached end the search covers zero bytes and finds nothing, so a string
            // count larger than the strings present is refused here.
            const void* nul = std::memchr(p, 0, std::size_t(end - p));
            if (!nul) {
                Mem::FreeBlock(strings);
                Refuse("string %u runs past the end", s);
                return;
            }
            strings[s] = reinterpret_cast<const char*>(p);
            p = static_cast<const unsigned char*>(nul) + 1;
        }
    }

    // The special arrays must hold one element per descriptor and sit at the end of the table.
    std::int32_t typeDescriptor = -1, idDescriptor = -1;
    const unsigned char* descriptors = image + kHeaderSize;
    for (std::uint32_t d = 0; d < layout.count; ++d) {
        const char* name = strings[Read32(descriptors + d * kDescriptorSize, layout.big)];
        // The first match wins; a later descriptor with the same name does not replace it.
        if (typeDescriptor < 0 && std::strcmp(name, "RESOURCE_TYPE") == 0) typeDescriptor = std::int32_t(d);
        if (idDescriptor < 0 && std::strcmp(name, "RESOURCE_ID") == 0) idDescriptor = std::int32_t(d);
    }
    const std::uint32_t special = (typeDescriptor >= 0) + (idDescriptor >= 0);
    for (std::int32_t d : {typeDescriptor, idDescriptor}) {
        if (d < 0) continue;
        const std::uint64_t needed =
            std::uint64_t(layout.count) * (d == typeDescriptor ? 4 : 16);
        const std::uint32_t bytes = Read32(descriptors + std::uint32_t(d) * kDescriptorSize + 8, layout.big);
        // GetCount hides the special descriptors by subtracting their number, so they must be the
        // last ones. With 5 descriptors and both specials, only indexes 3 and 4 pass, and the
        // arrays need at least 5 * 4 = 20 and 5 * 16 = 80 bytes.
        if (std::uint32_t(d) < layout.count - special || bytes < needed) {
            // strings_ is not set yet, so the destructor would not free this table.
            Mem::FreeBlock(strings);
            Refuse("special descriptor %d is not at the end of the table or too small (%u bytes)", d, bytes);
            return;
        }
    }

    // Checked: now convert a big-endian image once.
    if (layout.big) {
        image[kByteOrderOffset] = 0;
        Reverse(image + 8, 4);
        Reverse(image + 14, 2);
        Reverse(image + 16, 8);
        Reverse(image + 24, 8);
        for (std::uint32_t w = 0; w < 4; ++w) Reverse(image + 48 + 4 * w, 4);
        // Descriptors must be converted before the type array, since its offset is then read with
        // DescriptorWordAt, which expects native order.
        for (std::uint32_t d = 0; d < layout.count; ++d)
            for (std::uint32_t w = 0; w < 3; ++w) Reverse(image + kHeaderSize + d * kDescriptorSize + 4 * w, 4);
        if (typeDescriptor >= 0) {
            unsigned char* types = image + layout.dataArea + DescriptorWordAt(descriptors, std::uint32_t(typeDescriptor), 1);
            for (std::uint32_t i = 0; i < layout.count; ++i) Reverse(types + 4 * i, 4);
        }
    }

    // Set together once nothing can fail any more, so a non-null header_ means that all the other
    // parsed members are valid.
    header_ = image;
    descriptorCount_ = layout.count;
    descriptors_ = image + kHeaderSize;
    dataArea_ = image + layout.dataArea;
    strings_ = strings;
    stringCount_ = layout.stringCount;
    special_ = special;
    typeDescriptor_ = typeDescriptor;
    idDescriptor_ = idDescriptor;
}

std::uint32_t ResourceData::DescriptorWord(std::uint32_t d, std::uint32_t word) const {
    return DescriptorWordAt(descriptors_, d, word);
}

std::uint32_t ResourceData::GetCount() const { return header_ ? descriptorCount_ - special_ : 0; }

const void* ResourceData::GetData(std::uint32_t i) const {
    return i < GetCount() ? dataArea_ + DescriptorWord(i, 1) : nullptr;
}

std::uint32_t ResourceData::GetSize(std::uint32_t i) const { return i < GetCount() ? DescriptorWord(i, 2) : 0; }

const char* ResourceData::GetEntryName(std::uint32_t i) const {
    return i < GetCount() ? strings_[DescriptorWord(i, 0)] : nullptr;
}

const void* ResourceData::FindData(const char* name, std::uint32_t n) const {
    if (!name) return nullptr;
    const std::uint32_t count = GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each match uses up one of n. For names a, b, a and n = 1, index 0 lowers n to 0 and
        // index 2 is returned.
        if (std::strcmp(strings_[DescriptorWord(i, 0)], name) != 0) continue;
        if (n == 0) return GetData(i);
        --n;
    }
    return nullptr;
}

Alt::IHandle* ResourceData::GetHandle(std::uint32_t i) const {
    return subHandles_ && i < GetCount() ? subHandles_[i] : nullptr;
}

std::uint32_t ResourceData::GetType(std::uint32_t i) const {
    if (!header_ || typeDescriptor_ < 0 || i >= descriptorCount_) return 0;
    // The type array is parallel to the descriptor table: element i is the 4-byte type of
    // descriptor i.
    return Read32(dataArea_ + DescriptorWord(std::uint32_t(typeDescriptor_), 1) + 4 * i, false);
}

std::uint64_t ResourceData::GetIdHalf(std::uint32_t i, std::uint32_t half) const {
    if (!header_ || idDescriptor_ < 0 || i >= GetCount()) return 0;
    // Ids were not converted by Parse, hence the big-endian read. Resource 2 starts 32 bytes into
    // the array, and its half 1 at byte 40.
    const unsigned char* id = dataArea_ + DescriptorWord(std::uint32_t(idDescriptor_), 1) + 16 * i;
    return ReadBe64(id + (half == 1 ? 8 : 0));
}

std::uint32_t ResourceData::GetRootType() const { return header_ ? Read32(header_ + 60, false) : 0; }

std::int32_t ResourceData::FindDescriptor(const char* name) const {
    if (!header_ || !name) return -1;
    // Runs over the whole table, special descriptors included, whereas FindData stops at GetCount.
    for (std::uint32_t d = 0; d < descriptorCount_; ++d)
        if (std::strcmp(strings_[DescriptorWord(d, 0)], name) == 0) return std::int32_t(d);
    return -1;
}

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
