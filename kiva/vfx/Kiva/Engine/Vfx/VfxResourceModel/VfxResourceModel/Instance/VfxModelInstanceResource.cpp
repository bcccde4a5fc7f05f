/*
 * Packs the placement records and named lists of an instance file into one memory block, and finds
 * them again by the numbers in their names. Source hides whether the records come from a fixed
 * image or a converted old one, so Build_ is written once for both. Build_ goes over the records
 * twice: first to add up sizes, then, after one allocation, to fill nodes, A entries with their
 * items, and B entries with their values. Both passes must read the same counts, because the fill
 * pass moves its cursors with no further bounds checks. Lookups parse the wanted name with the
 * same ParseIdPair that the build used, so they compare number pairs and not text.
 */
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {

constexpr std::uint32_t kTransforms = 7;  // kinds 7-13; their names in kinds 0-6
constexpr std::uint32_t kFirstArrays = 8;
constexpr std::uint32_t kFirstShorts = 11;

// Copies the bytes instead of casting the pointer, so a field may sit at any byte offset in a
// record.
template <class T>
T Read(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Rounds up to a multiple of 16: 0 stays 0, 1 becomes 16 and 16 stays 16.
std::uint64_t Align16(std::uint64_t n) { return (n + 15) & ~std::uint64_t(15); }

// The leading decimal digits of text[begin, end) (stopping at its zero); 0 for none.
std::uint32_t LeadingNumber(const char* text, std::size_t begin, std::size_t end) {
    std::uint32_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') break;
        // Cannot overflow for the callers here: they pass at most 8 characters, and 99999999 fits
        // in 32 bits.
        value = value * 10 + std::uint32_t(c - '0');
    }
    return value;
}

}  // namespace

// The records of one instance file, from a fixed image or from an old converted one.
struct VfxModelInstanceResource::Source {
    // One of the two pointers is set by the public build methods. The image is tested first; when
    // it is null, loaded is used without a further check.
    const VfxResourceFormat::InstanceImage* image = nullptr;
    const ResourceLoader::Instance::LoadedInstanceImage* loaded = nullptr;

    std::uint32_t Count(std::uint32_t kind) const {
        if (image) return image->GetCount(kind);
        if (kind == kTransforms) return loaded->transformCount;
        // Holds for kinds 7-13; a name kind would make the subtraction wrap.
        return kind < kFirstShorts ? loaded->arrayCount[kind - kFirstArrays] : loaded->shortCount[kind - kFirstShorts];
    }
    const std::uint8_t* Record(std::uint32_t kind, std::uint32_t i) const {
        if (image) return image->GetRecord(kind, i);
        // Gives null for an index out of range or a missing table, and Build_ then leaves that
        // entry zeroed.
        if (i >= Count(kind)) return nullptr;
        if (kind == kTransforms) return loaded->transforms ? loaded->transforms[i] : nullptr;
        std::uint8_t** table =
            kind < kFirstShorts ? loaded->arrays[kind - kFirstArrays] : loaded->shorts[kind - kFirstShorts];
        return table ? table[i] : nullptr;
    }
    // The name of a record of kind (7-13) by its name index; null when there is none.
    const char* Name(std::uint32_t kind, std::uint32_t index) const {
        // Kind 8 takes its names from kind 1, and kind 13 from kind 6.
        const std::uint32_t nameKind = kind - kTransforms;
        if (image) return reinterpret_cast<const char*>(image->GetRecord(nameKind, index));
        const std::uint32_t first = loaded->nameFirst[nameKind];
        // All names share one table, so a group ends where the next begins; the last group, 6,
        // ends at the total.
        const std::uint32_t end = nameKind + 1 < 7 ? loaded->nameFirst[nameKind + 1] : loaded->nameTotal;
        if (!loaded->names || first + index >= end || first + index >= loaded->nameTotal) return nullptr;
        return loaded->names[first + index];
    }
    std::uint32_t NameIndex(std::uint32_t kind, const std::uint8_t* rec) const {
        // The index follows the 21 floats of the transform: 21 * 4 = 84.
        if (kind == kTransforms) return Read<std::uint16_t>(rec + 84);
        if (image) return Read<std::uint16_t>(rec + 4);
        const std::uint32_t n = Read<std::uint32_t>(rec);
        // Converted records keep the index behind their data: six 4-byte arrays for an array
        // record, so n = 2 puts it at byte 4 + 48 = 52, or n 2-byte values for a shorts record.
        return Read<std::uint16_t>(rec + 4 + (kind < kFirstShorts ? 24 * std::uint64_t(n) : 2 * std::uint64_t(n)));
    }
    // Array j (0-5) of an array record of n entries.
    const std::uint8_t* Array(const std::uint8_t* rec, std::uint32_t n, std::uint32_t j) const {
        // The arrays lie one after another, so with n = 3 array 2 starts 24 bytes after array 0.
        return rec + (image ? 32 : 4) + 4 * std::uint64_t(n) * j;
    }
    const std::uint8_t* Shorts(const std::uint8_t* rec) const { return rec + (image ? 8 : 4); }
};

// "00000012000345" gives (12, 345) and "12" gives (12, 0). A null name, or one whose two ranges
// start with no digit, gives (0, 0) and so matches "Default".
void VfxModelInstanceResource::ParseIdPair(const char* name, std::uint32_t pair[2]) {
    pair[0] = pair[1] = 0;
    if (!name || std::strcmp(name, "Default") == 0) return;
    const std::size_t length = std::strlen(name);
    pair[0] = LeadingNumber(name, 0, length < 8 ? length : 8);
    if (length > 8) pair[1] = LeadingNumber(name, 8, length < 14 ? length : 14);
}

// Forgets the pointers without freeing, so the block must already be freed or never have been
// allocated.
void VfxModelInstanceResource::Reset() {
    block_ = nullptr;
    nodeCount_ = 0;
    nodes_ = nullptr;
    aEntries_ = nullptr;
    bEntries_ = nullptr;
    for (std::uint32_t k = 0; k < kLists; ++k) aCount_[k] = aStart_[k] = bCount_[k] = bStart_[k] = 0;
}

// Nodes, entries, items and values all point into the block, so one free releases them; a second
// call finds a null block and does nothing.
void VfxModelInstanceResource::Clear() {
    if (block_) Common::Memory::Free(block_);
    Reset();
}

bool VfxModelInstanceResource::BuildFromImage(const InstanceImage& image) {
    Source source;
    source.image = &image;
    return Build_(source);
}

bool VfxModelInstanceResource::BuildFromLoadedImage(const LoadedInstanceImage& image) {
    Source source;
    source.loaded = &image;
    return Build_(source);
}

bool VfxModelInstanceResource::Build_(const Source& source) {
    Clear();
    // Sizes; counts that do not fit the 16-bit fields refuse the file.
    const std::uint32_t nodes = source.Count(kTransforms);
    // Summed in 64 bits, so that many 32-bit counts cannot wrap before the limits below are
    // tested.
    std::uint64_t aEntries = 0, aItems = 0, bEntries = 0, bValues = 0;
    std::uint32_t aCounts[kLists] = {}, bCounts[kLists] = {};
    for (std::uint32_t k = 0; k < kLists; ++k) {
        aCounts[k] = source.Count(kFirstArrays + k);
        bCounts[k] = source.Count(kFirstShorts + k);
        for (std::uint32_t i = 0; i < aCounts[k]; ++i)
            if (const std::uint8_t* rec = source.Record(kFirstArrays + k, i)) aItems += Read<std::uint32_t>(rec);
        for (std::uint32_t i = 0; i < bCounts[k]; ++i)
            if (const std::uint8_t* rec = source.Record(kFirstShorts + k, i)) bValues += Read<std::uint32_t>(rec);
        aEntries += aCounts[k];
        bEntries += bCounts[k];
    }
    // Tests the totals over the three lists, not each list alone, since the 16-bit start indices
    // run across all of them.
    if (nodes > 0xFFFF || aEntries > 0xFFFF || bEntries > 0xFFFF) return false;
    // The block holds nodes, A entries, B entries, items and values in that order. Rounding the
    // first four parts to 16 keeps the start of the part after each aligned.
    const std::uint64_t nodeBytes = Align16(nodes * std::uint64_t(sizeof(VfxModelInstanceNode)));
    const std::uint64_t aBytes = Align16(aEntries * sizeof(VfxModelInstanceListA));
    const std::uint64_t bBytes = Align16(bEntries * sizeof(VfxModelInstanceListB));
    const std::uint64_t itemBytes = Align16(aItems * sizeof(VfxModelInstanceItem));
    const std::uint64_t total = nodeBytes + aBytes + bBytes + itemBytes + bValues * 2;
    if (total > 0x7FFFFFFF) return false;
    // A file without records allocates nothing and still succeeds, with null pointers and zero
    // counts.
    if (total != 0) {
        block_ = Common::Memory::Malloc(
            std::size_t(total), category_, 16,
            "Varn::Kiva::Engine::Vfx::VfxResourceModel::VfxModelInstanceResource::BuildFromImage",
            "kiva/vfx/Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Instance/VfxModelInstanceResource", __LINE__);
        if (!block_) {
            Reset();
            return false;
        }
        // Entries whose record is missing are skipped later and depend on these zeros for their
        // identifier, counts and pointers.
        std::memset(block_, 0, std::size_t(total));
    }
    auto* base = static_cast<std::uint8_t*>(block_);
    nodes_ = reinterpret_cast<VfxModelInstanceNode*>(base);
    aEntries_ = reinterpret_cast<VfxModelInstanceListA*>(base + nodeBytes);
    bEntries_ = reinterpret_cast<VfxModelInstanceListB*>(base + nodeBytes + aBytes);
    auto* items = reinterpret_cast<VfxModelInstanceItem*>(base + nodeBytes + aBytes + bBytes);
    auto* values = reinterpret_cast<std::uint16_t*>(base + nodeBytes + aBytes + bBytes + itemBytes);
    if (!block_) nodes_ = nullptr, aEntries_ = nullptr, bEntries_ = nullptr;
    nodeCount_ = std::uint16_t(nodes);
    std::uint16_t aAt = 0, bAt = 0;
    for (std::uint32_t k = 0; k < kLists; ++k) {
        // Each list starts where the one before it ends: counts 2, 0, 3 give starts 0, 2, 2.
        aStart_[k] = aAt, aCount_[k] = std::uint16_t(aCounts[k]), aAt = std::uint16_t(aAt + aCounts[k]);
        bStart_[k] = bAt, bCount_[k] = std::uint16_t(bCounts[k]), bAt = std::uint16_t(bAt + bCounts[k]);
    }

    // Node records.
    Math::Vector origin{0, 0, 0, 1};
    for (std::uint32_t i = 0; i < nodes; ++i) {
        VfxModelInstanceNode& node = nodes_[i];
        const std::uint8_t* rec = source.Record(kTransforms, i);
        float g[21] = {};
        // Without a record the 21 numbers stay zero, which gives identifier (0, 0) and no pivot.
        if (rec) std::memcpy(g, rec, sizeof g);
        const auto group = [&g](int n) { return Math::Vector{g[3 * n], g[3 * n + 1], g[3 * n + 2], 1.0f}; };
        ParseIdPair(rec ? source.Name(kTransforms, source.NameIndex(kTransforms, rec)) : nullptr, node.identifier);
        node.group7 = group(6);
        // Group 6 of the first node serves as the origin for all nodes with a pivot, so node 0 has
        // to be handled first.
        if (i == 0) origin = group(6);
        const Math::Vector g5 = group(5);
        node.pivotFlag = double(g5.x) + double(g5.y) + double(g5.z) != 0.0 ? 1 : 0;
        Math::Matrix44 s0, r1, t2, s3, r4, f, h, scratch;
        s0.makeScaling(group(0));
        // The angles are passed on as stored, whereas the model builder converts its own from
        // degrees.
        r1.makeRotationEuler(g[3], g[4], g[5]);
        Math::Matrix44::makeTranslation(t2, group(2));
        s3.makeScaling(group(3));
        r4.makeRotationEuler(g[12], g[13], g[14]);
        // A x B (A applies first) is B.multiply(out, A).
        r1.multiply(scratch, s0);
        // f becomes scale, rotation, translation from groups 0 to 2; h is the second scale and
        // rotation, from groups 3 and 4, without a translation.
        t2.multiply(f, scratch);
        r4.multiply(h, s3);
        // Without a pivot the matrix is f followed by h; node.pivot keeps the zeros of the cleared
        // block.
        if (!node.pivotFlag) {
            h.multiply(node.matrix, f);
            continue;
        }
        node.pivot = g5;
        Math::Matrix44 l = f, t, to, toInverse, tp, tpInverse, c;
        // Row 3 holds the translation. Clearing it in l leaves the scale and rotation of f, while
        // t takes the translation alone, so the two can be applied separately.
        l[3] = Math::Vector{0, 0, 0, 1};
        Math::Matrix44::makeTranslation(t, Math::Vector{f[3].x, f[3].y, f[3].z, 1});
        Math::Matrix44::makeTranslation(to, origin);
        Math::Matrix44::makeTranslation(tp, g5);
        if (!to.inverseGeneral(toInverse)) toInverse.setIdentity();
        if (!tp.inverseGeneral(tpInverse)) tpInverse.setIdentity();
        // In order of effect the product moves by minus the origin, moves by f's translation,
        // applies l, moves by plus group 5, applies h and moves by minus group 5.
        t.multiply(scratch, toInverse);
        l.multiply(c, scratch);
        tp.multiply(scratch, c);
        h.multiply(c, scratch);
        tpInverse.multiply(node.matrix, c);
    }

    // A entries and their items.
    VfxModelInstanceListA* a = aEntries_;
    for (std::uint32_t k = 0; k < kLists; ++k)
        for (std::uint32_t i = 0; i < aCounts[k]; ++i, ++a) {
            const std::uint8_t* rec = source.Record(kFirstArrays + k, i);
            // The loop still advances a, so later entries keep the position their record has in
            // the file.
            if (!rec) continue;
            const std::uint32_t n = Read<std::uint32_t>(rec);
            ParseIdPair(source.Name(kFirstArrays + k, source.NameIndex(kFirstArrays + k, rec)), a->identifier);
            a->itemCount = std::uint16_t(n);
            a->items = items;
            for (std::uint32_t e = 0; e < n; ++e, ++items) {
                // The file stores whole columns while an item is a row. For n = 3, column 2 of
                // item 1 is 4 * (3 * 2 + 1) = 28 bytes past the first column.
                for (std::uint32_t j = 0; j < 5; ++j)
                    items->values[j] = std::uint16_t(Read<std::uint32_t>(source.Array(rec, n, j) + 4 * e));
                items->value = Read<float>(source.Array(rec, n, 5) + 4 * e);
            }
        }

    // B entries and their values.
    VfxModelInstanceListB* b = bEntries_;
    for (std::uint32_t k = 0; k < kLists; ++k)
        for (std::uint32_t i = 0; i < bCounts[k]; ++i, ++b) {
            // Set before the record is tested, so an entry without a record still reaches A list
            // k. It points to the start of that list, not to an entry with the same name.
            b->aEntries = aEntries_ ? aEntries_ + aStart_[k] : nullptr;
            const std::uint8_t* rec = source.Record(kFirstShorts + k, i);
            if (!rec) continue;
            const std::uint32_t n = Read<std::uint32_t>(rec);
            ParseIdPair(source.Name(kFirstShorts + k, source.NameIndex(kFirstShorts + k, rec)), b->identifier);
            b->valueCount = n;
            b->values = values;
            std::memcpy(values, source.Shorts(rec), 2 * std::size_t(n));
            // Stays inside the block because the sizing pass added up these same counts.
            values += n;
        }
    return true;
}

// Searches in file order, so the earliest of several nodes with the same pair is returned.
const VfxModelInstanceNode* VfxModelInstanceResource::FindNode(const char* name) const {
    std::uint32_t pair[2];
    ParseIdPair(name, pair);
    for (std::uint32_t i = 0; i < nodeCount_; ++i)
        if (nodes_[i].identifier[0] == pair[0] && nodes_[i].identifier[1] == pair[1]) return &nodes_[i];
    return nullptr;
}

const VfxModelInstanceListB* VfxModelInstanceResource::FindListEntry(std::uint32_t list, const char* name) const {
    if (list >= kLists || !bEntries_) return nullptr;
    std::uint32_t pair[2];
    ParseIdPair(name, pair);
    // Limits the search to one list; the same pair in another list is not seen.
    const VfxModelInstanceListB* entries = bEntries_ + bStart_[list];
    for (std::uint32_t i = 0; i < bCount_[list]; ++i)
        if (entries[i].identifier[0] == pair[0] && entries[i].identifier[1] == pair[1]) return &entries[i];
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
