/*
 * Loads, measures, saves and byte-swaps the records held in a model file's chunks. Loading accepts
 * the packed layouts of versions below 3 as well as the padded later ones, and fills the same
 * fields from both; saving writes the padded layout whatever version the context names. One list
 * of records is kept per chunk type, and LayoutChunkInfo walks those lists to fill the table of
 * contents with counts and record offsets. Vertex and index buffers align their data to the file,
 * so they must be measured and saved at the same offset. Counts drive freeing, swapping and saving
 * of the arrays beside them, so they have to be native at those moments.
 */
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFormatLocal.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceModelAttribute.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

using detail::NewRecords;
using detail::NewValues;
using detail::Reader;
using detail::Writer;
using Model = VfxResourceModelAttribute;
using DataTable = VfxResourceBaseAttribute::DataTable;

namespace {

// Pastes adjacent string literals together at compile time, so both record and op must be
// literals.
#define VFX_LABEL(record, op) \
    "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceModelAttribute::" record "::" op

// Bytes an interleaved buffer may take beyond four times its streams. It lets small records
// through: 10 vertices with a stride of 64 need 640 bytes and pass even with no stream bytes at
// all.
constexpr std::uint64_t kSeparateStreamAllowance = 4096;

// Selects the packed layouts: 7-byte descriptors, no filler bytes, some fields in another order,
// and a table of contents of nine counts without offsets.
bool Old(const FileContext& context) {
    return context.Version() < 3;
}
// Version 2 with a nonzero revision: interleaved vertex data and padded indices.
bool OldPadded(const FileContext& context) {
    // Version 2 with revision 0 falls outside this test and keeps one separate stream per vertex
    // element and no pad count before indices.
    return context.Version() == 2 && context.Revision() != 0;
}

// Takes the pointer by reference and clears it, so freeing the same field again does nothing.
// Setters, loaders and destructors rely on that.
template <class T>
void FreeValues(T*& values) {
    // Frees just the array itself; an array of pointers needs its blocks freed first, as both
    // Free_ methods do.
    if (values) Common::Memory::Free(values);
    values = nullptr;
}

// n values of a 16-bit field, read under the reader's order; false past end.
template <class T>
bool ReadShorts(Reader& r, T*& to, std::uint64_t n, const char* label) {
    // The old array goes first, so a failed read leaves the pointer null. Callers must then not
    // keep a nonzero count beside it.
    FreeValues(to);
    // Tested before allocating, so a damaged count cannot ask for more memory than the input could
    // fill. n is 64 bits wide because callers pass sums such as 2 * pairs + parameters, which
    // could wrap in 32 bits.
    if (!r.Has(std::size_t(n * 2))) return r.Fail();
    to = NewValues<T>(std::size_t(n), label);
    for (std::uint64_t i = 0; i < n; ++i) to[i] = T(r.U16());
    return true;
}

// The cast keeps the bit pattern of signed values, so -1 is written as 0xFFFF.
template <class T>
void WriteShorts(Writer& w, const T* values, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) w.U16(std::uint16_t(values[i]));
}

// Makes the record's own copy of the caller's values. The old array is freed before the copy, so
// from must not point into it.
template <class T>
void CopyShorts(T*& to, const T* from, std::uint32_t n, const char* label) {
    FreeValues(to);
    to = NewValues<T>(n, label);
    // Skipped for zero values, since from may then be null and memcpy requires valid pointers even
    // for zero bytes.
    if (n) std::memcpy(to, from, sizeof(T) * n);
}

// Swaps in place through the unsigned type so that signed values keep their bits: 0x0102 becomes
// 0x0201. The count passed must be native.
template <class T>
void SwapShorts(T* values, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) values[i] = T(swapBytes16(std::uint16_t(values[i])));
}

// Components a material parameter's values hold as floats: only float parameters whose count
// is neither 0 nor 5, and never more than its block holds.
std::uint32_t FloatComponents(const DataTable& d) {
    // The result is the smaller of the declared count and the whole floats in the block: 4
    // components in 16 bytes give 4, but 4 components in 10 bytes give 2, so swapping stays inside
    // the block.
    if (d.componentType != 0 || d.componentCount == 0 || d.componentCount == 5) return 0;
    return d.componentCount < d.size / 4 ? d.componentCount : d.size / 4;
}

}  // namespace

// --- table of contents

ModelChunkInfo::~ModelChunkInfo() {
    FreeValues(offsets);
}

// Adds in 64 bits and stops at 0xFFFFFFFF, so huge counts cannot wrap round to a small total.
std::uint32_t ModelChunkInfo::GetTotal() const {
    std::uint64_t total = 0;
    for (std::uint32_t c : counts) total += c;
    return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(total);
}

// Replaces the array, dropping the offsets it held. offsetCount_ decides how many offsets GetSize
// measures and Save writes, so this has to run before either.
void ModelChunkInfo::SetOffsets(std::uint32_t total) {
    FreeValues(offsets);
    offsets =
        NewValues<std::uint32_t>(total, "Varn::Kiva::Engine::Vfx::VfxResourceFormat::ModelChunkInfo::Load");
    offsetCount_ = total;
}

// Old tables are nine 32-bit counts, 36 bytes. Later ones hold 18 counts and 18 first indices, 144
// bytes, then one offset per record: 10 records make 184 bytes.
std::uint32_t ModelChunkInfo::GetSize(std::uint32_t, const FileContext& context) {
    return Old(context) ? 36 : 144 + 4 * offsetCount_;
}

// Writes offsetCount_ offsets rather than the sum of counts, so LayoutChunkInfo or Load must have
// set both to agree.
bool ModelChunkInfo::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    for (std::uint32_t c : counts) w.U32(c);
    for (std::uint32_t f : first) w.U32(f);
    for (std::uint32_t i = 0; i < offsetCount_; ++i) w.U32(offsets[i]);
    return true;
}

bool ModelChunkInfo::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                          const FileContext& context) {
    Reader r(input, end, swap);
    for (std::uint32_t& c : counts) c = 0;
    for (std::uint32_t& f : first) f = 0;
    // Clears the offsets up front, so an old table, which has none, or a failed load does not keep
    // those of an earlier one.
    SetOffsets(0);
    if (Old(context)) {
        // Old tables store their nine counts in this order of chunk types, so the second count
        // read belongs to type 16. Types not listed keep a count of 0.
        static constexpr std::uint8_t kOrder[9] = {0, 16, 10, 9, 11, 12, 15, 13, 14};
        for (std::uint8_t type : kOrder) counts[type] = r.U32();
        return r.Ok();
    }
    for (std::uint32_t& c : counts) c = r.U32();
    for (std::uint32_t& f : first) f = r.U32();
    // Summed in 64 bits: 18 counts of 32 bits, even times 4, cannot overflow, so the comparison
    // with the remaining bytes holds for any input and comes before the allocation.
    std::uint64_t total = 0;
    for (std::uint32_t c : counts) total += c;
    if (!r.Ok() || total * 4 > r.Remaining()) return false;
    SetOffsets(std::uint32_t(total));
    for (std::uint32_t i = 0; i < offsetCount_; ++i) offsets[i] = r.U32();
    return r.Ok();
}

// The offsets are left to SwapOffsets. offsetCount_ is not swapped here, so the two methods can
// run in either order.
void ModelChunkInfo::SwapBytes(const FileContext&) {
    for (std::uint32_t& c : counts) c = swapBytes32(c);
    for (std::uint32_t& f : first) f = swapBytes32(f);
}

void ModelChunkInfo::SwapOffsets() {
    for (std::uint32_t i = 0; i < offsetCount_; ++i) offsets[i] = swapBytes32(offsets[i]);
}

// --- attribute set

template <class T>
IVfxResourceFileAttributeObject* Model::Library<T>::CreateItem() {
    // Creates a record of the list's own type, so code holding just the base list can add the
    // right kind of item.
    return Common::NewObject<T>(detail::kCategoryItems, VFX_LABEL("Library", "Allocate"), __FILE__, __LINE__);
}

namespace {
// Allocates one list. The attribute set owns it and deletes it in its destructor.
template <class L>
VfxResourceFileAttributeLibrary* NewList() {
    return Common::NewObject<L>(
        Common::Memory::kCategoryVfxResourceFormat,
        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::VfxResourceModelAttribute::VfxResourceModelAttribute",
        __FILE__, __LINE__);
}
}  // namespace

// New sets start as little-endian, version 4, revision 0. Every slot of lists_ is filled here,
// which is why other methods can use lists_[t] without a null test once t is in range.
Model::VfxResourceModelAttribute() : VfxResourceBaseAttribute(FileInfo(kLittleEndianCode, kKindModel, 4, 0)) {
    for (std::uint32_t t = 0; t < kModelChunkTypes; ++t) {
        switch (t) {
            case 2:
                lists_[t] = NewList<ResourceIDLibrary>();
                break;
            case 9:
                lists_[t] = NewList<ShaderLibrary>();
                break;
            case 10:
                lists_[t] = NewList<MaterialLibrary>();
                break;
            case 11:
                lists_[t] = NewList<VertexBufferLibrary>();
                break;
            case 12:
                lists_[t] = NewList<IndexBufferLibrary>();
                break;
            case 13:
                lists_[t] = NewList<SpriteBufferLibrary>();
                break;
            case 14:
                lists_[t] = NewList<ModelBufferLibrary>();
                break;
            case 15:
                lists_[t] = NewList<NodeValueLibrary>();
                break;
            case 16:
                lists_[t] = NewList<NodeLibrary>();
                break;
            case 17:
                lists_[t] = NewList<VertexDeclarationLibrary>();
                break;
            // Types 0, 1 and 3 to 8 hold names.
            default:
                lists_[t] = NewList<NameLibrary>();
                break;
        }
    }
}

// Deletes the lists in the reverse of the order they were made.
Model::~VfxResourceModelAttribute() {
    for (std::uint32_t t = kModelChunkTypes; t-- > 0;) Common::DeleteObject(lists_[t]);
}

// Null for a type of 18 or more; LayoutChunkInfo uses that to pass over unknown entries.
VfxResourceFileAttributeLibrary* Model::GetLibrary(std::uint32_t type) {
    return type < kModelChunkTypes ? lists_[type] : nullptr;
}

// The closing kEndOfChunkList is required of any list passed in its place, because the loops look
// for it and take no length.
const std::uint32_t* Model::GetDefaultChunkList() {
    static const std::uint32_t kList[] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, kEndOfChunkList};
    return kList;
}

// Refuses versions 0 and 1, so for an accepted file the old layouts mean version 2.
bool Model::AcceptFileInfo(const FileInfo& info) {
    return info.version > 1;
}

// Works in two passes because the table of contents precedes the chunks and its size depends on
// the total record count: the first pass counts, the second assigns file offsets. A null chunkList
// means the default order.
void Model::LayoutChunkInfo(const std::uint32_t* chunkList, const FileContext& context) {
    if (!chunkList) chunkList = GetDefaultChunkList();
    for (std::uint32_t& c : chunkInfo.counts) c = 0;
    for (std::uint32_t& f : chunkInfo.first) f = 0;
    // A type listed twice is written twice but counted once.
    bool seen[kModelChunkTypes] = {};
    std::uint32_t total = 0;
    for (const std::uint32_t* type = chunkList; *type != kEndOfChunkList; ++type) {
        // Unknown types are ignored, and a repeated one must not be added again, or total and the
        // first indices would claim offsets that no record fills.
        if (*type >= kModelChunkTypes || seen[*type]) continue;
        seen[*type] = true;
        chunkInfo.counts[*type] = lists_[*type]->GetCount();
        // The place of the type's first record in the shared offsets array. With 3 records of type
        // 0 followed by 2 of type 1, first is 0 and 3, total is 5, and the last record of type 1
        // uses offsets[4].
        chunkInfo.first[*type] = total;
        total += lists_[*type]->GetCount();
    }
    chunkInfo.SetOffsets(total);
    std::uint32_t offset = kFileInfoSize + chunkInfo.GetSize(0, context);
    // Records are placed at 4-byte steps from here on, so a table ending elsewhere would shift
    // every offset.
    if (offset % 4 != 0)
        Common::Io::StopProgram("[VfxResourceModelAttribute] table of contents ends off a 4-byte step");
    bool placed[kModelChunkTypes] = {};
    for (const std::uint32_t* type = chunkList; *type != kEndOfChunkList; ++type) {
        VfxResourceFileAttributeLibrary* list = GetLibrary(*type);
        if (!list) continue;
        // Each known listed chunk takes its header and 4 more bytes before its first record, even
        // when its list is empty.
        offset += kChunkInfoSize + 4;
        // A repeated chunk still moves offset forward, as its bytes are in the file twice, but the
        // table keeps pointing at the first copy.
        const bool record = !placed[*type];
        placed[*type] = true;
        for (std::uint32_t i = 0; i < list->GetCount(); ++i) {
            if (record) chunkInfo.offsets[chunkInfo.first[*type] + i] = offset;
            // Rounding keeps each record on a 4-byte step: a shader of 18 bytes advances offset by
            // 20. Passing offset 0 makes vertex and index buffers use the pad count they already
            // hold, so for the table to match what Save writes, those counts must have been worked
            // out for the records' real offsets beforehand.
            offset += RoundUp4(list->GetItem(i)->GetSize(0, context));
        }
    }
}

// --- resource identifier

std::uint32_t Model::ResourceID::GetSize(std::uint32_t, const FileContext&) {
    return 24;
}

// The identifier is 24 plain bytes without a byte order, so swap is ignored here and Load reads
// with swapping off.
bool Model::ResourceID::Save(std::uint32_t, std::uint8_t* output, bool, const FileContext&) {
    std::memcpy(output, id, 24);
    return true;
}

bool Model::ResourceID::Load(const std::uint8_t* input, const std::uint8_t* end, bool, const FileContext&) {
    Reader r(input, end, false);
    return r.Copy(id, 24);
}

// --- shader

Model::Shader::~Shader() {
    FreeValues(indices);
}

// Copies the values; the caller keeps its own array.
void Model::Shader::SetIndices(const std::int16_t* values, std::uint32_t n) {
    CopyShorts(indices, values, n, VFX_LABEL("Shader", "Save"));
    count = n;
}

// The fixed part is two words, a 16-bit index and a byte, 11 bytes; later versions add a filler
// byte, which puts the indices at an even offset. Three indices make 18 bytes in the later layout.
std::uint32_t Model::Shader::GetSize(std::uint32_t, const FileContext& context) {
    return (Old(context) ? 11 : 12) + 2 * count;
}

bool Model::Shader::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U32(word);
    w.U32(count);
    w.S16(index);
    w.U8(byte);
    w.U8(0);
    WriteShorts(w, indices, count);
    return true;
}

bool Model::Shader::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                         const FileContext& context) {
    Reader r(input, end, swap);
    word = r.U32();
    // The old layout has byte ahead of count and index and no filler, so the fields must be read
    // in a different order, not just at different offsets.
    if (Old(context)) {
        byte = r.U8();
        count = r.U32();
        index = r.S16();
    } else {
        count = r.U32();
        index = r.S16();
        byte = r.U8();
        r.Skip(1);
    }
    // A count from a read that ran past the end is dropped, and one whose indices do not fit is
    // reset below, so count stays in step with the array.
    count = r.Ok() ? count : 0;
    if (!ReadShorts(r, indices, count, VFX_LABEL("Shader", "Load"))) count = 0;
    return r.Ok();
}

// Swaps the fixed fields and leaves the indices alone. Afterwards count is in the other byte order
// and cannot be used as a length.
void Model::Shader::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    count = swapBytes32(count);
    index = swapShort(index);
}

// --- material

Model::Material::~Material() {
    Free_();
}

// Walks values and descriptors by parameterCount, so it must run while that count is native and
// still describes the arrays, before any new count is stored.
void Model::Material::Free_() {
    if (values) {
        for (std::uint32_t p = 0; p < parameterCount; ++p) FreeValues(values[p]);
        FreeValues(values);
    }
    detail::DeleteRecords(descriptors, parameterCount);
    descriptors = nullptr;
    FreeValues(indices);
}

// Starts the material afresh: earlier parameters and indices are lost. The index array has two
// entries per pair and one per parameter, so 2 pairs and 3 parameters give 7, each set to -1 until
// the caller fills it.
void Model::Material::SetCounts(std::uint32_t pairs, std::uint32_t parameters) {
    Free_();
    pairCount = pairs;
    parameterCount = parameters;
    descriptors = NewRecords<DataTable>(parameters, VFX_LABEL("Material", "Save"));
    values = NewValues<std::uint8_t*>(parameters, VFX_LABEL("Material", "Save"));
    indices = NewValues<std::int16_t>(2ull * pairs + parameters, VFX_LABEL("Material", "Save"));
    for (std::uint64_t i = 0; i < 2ull * pairs + parameters; ++i) indices[i] = -1;
}

// Stores a copy of n floats as parameter p: n of 4 makes a 16-byte block. With n of 0 or 5 the
// parameter has no values, so from is not read and size is 0. A p out of range is ignored, and
// third keeps its value.
void Model::Material::SetFloatParameter(std::uint32_t p, const float* from, std::uint8_t n) {
    if (p >= parameterCount) return;
    FreeValues(values[p]);
    descriptors[p].componentType = 0;
    descriptors[p].componentCount = n;
    descriptors[p].size = (n == 0 || n == 5) ? 0 : 4u * n;
    if (descriptors[p].size) {
        values[p] = NewValues<std::uint8_t>(descriptors[p].size, VFX_LABEL("Material", "Save"));
        std::memcpy(values[p], from, descriptors[p].size);
    }
}

// Sets up a parameter without values. A size of 0 makes Save and Load pass over its block.
void Model::Material::SetParameter(std::uint32_t p, std::uint8_t type, std::uint8_t n, std::uint8_t third) {
    if (p >= parameterCount) return;
    FreeValues(values[p]);
    descriptors[p].componentType = type;
    descriptors[p].componentCount = n;
    descriptors[p].third = third;
    descriptors[p].size = 0;
}

// The index array follows the 36-byte head, the 8-byte descriptors and the value blocks. Two
// parameters with 16 and 4 bytes of values put it at 36 + 16 + 20 = 72. The sum is capped so that
// it cannot wrap to an offset that looks valid.
std::uint32_t Model::Material::GetIndexArrayOffset() const {
    std::uint64_t offset = 36 + 8ull * parameterCount;
    for (std::uint32_t p = 0; p < parameterCount; ++p) offset += descriptors[p].size;
    return offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(offset);
}

std::uint32_t Model::Material::GetSize(std::uint32_t, const FileContext& context) {
    std::uint64_t valueBytes = 0;
    for (std::uint32_t p = 0; p < parameterCount; ++p) valueBytes += descriptors[p].size;
    const std::uint64_t indexCount = 2ull * pairCount + parameterCount;
    // The old head is 21 bytes: three words, five state bytes and two 16-bit indices. A parameter
    // takes 9 bytes, a 7-byte descriptor and one index, and a pair takes two indices. No index
    // offset is stored, so the limit below does not apply.
    if (Old(context)) return std::uint32_t(21 + 4ull * pairCount + 9ull * parameterCount + valueBytes);
    // The offset of the index array is a signed 16-bit field.
    if (GetIndexArrayOffset() > kMaxMaterialIndexOffset) return 0;
    // With 1 pair and two parameters holding 20 value bytes this is 36 + 16 + 20 + 8 = 80.
    return std::uint32_t(36 + 8ull * parameterCount + valueBytes + 2 * indexCount);
}

bool Model::Material::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    const std::uint32_t indexOffset = GetIndexArrayOffset();
    // Refused before the first byte is written, for the same materials that GetSize measures as 0
    // in the later layout.
    if (indexOffset > kMaxMaterialIndexOffset) {
        detail::Refuse("[Material] index array at %u bytes cannot be written", indexOffset);
        return false;
    }
    Writer w(output, swap);
    w.U32(word);
    w.U32(pairCount);
    w.U32(parameterCount);
    w.Bytes(renderState, 5);
    w.U8(0);
    w.S16(std::int16_t(indexOffset));
    w.S16(indexA);
    w.S16(indexB);
    // Completes the 36-byte head that GetIndexArrayOffset counts on.
    w.Fill(0, 12);
    const FileContext none;
    for (std::uint32_t p = 0; p < parameterCount; ++p) {
        descriptors[p].Save(0, w.Here(), swap, none);
        // The descriptor was written through the raw pointer, so the writer has to be moved past
        // its 8 bytes by hand.
        w.Skip(8);
    }
    for (std::uint32_t p = 0; p < parameterCount; ++p) {
        const std::uint32_t size = descriptors[p].size;
        if (!size) continue;
        std::uint8_t* at = w.Here();
        w.Bytes(values[p], size);
        // Swaps the copy just written, so the material in memory stays native. Bytes beyond the
        // float components go out unchanged.
        if (swap) detail::SwapComponents(at, 0, FloatComponents(descriptors[p]));
    }
    WriteShorts(w, indices, 2ull * pairCount + parameterCount);
    return true;
}

bool Model::Material::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                           const FileContext& context) {
    // Runs before the counts are replaced, since it needs the old ones to free the old arrays.
    Free_();
    Reader r(input, end, swap);
    word = r.U32();
    const std::uint32_t pairs = r.U32();
    const std::uint32_t parameters = r.U32();
    for (std::uint8_t& b : renderState) b = r.U8();
    const bool old = Old(context);
    std::int16_t indexOffset = 0;
    if (old) {
        indexA = r.S16();
        indexB = r.S16();
    } else {
        r.Skip(1);
        indexOffset = r.S16();
        indexA = r.S16();
        indexB = r.S16();
        r.Skip(12);
    }
    // 64-bit arithmetic keeps the largest 32-bit counts from wrapping past the size check.
    const std::uint64_t indexCount = 2ull * pairs + parameters;
    const std::uint32_t descriptorSize = old ? 7 : 8;
    // Checked before anything is allocated for the counts.
    if (!r.Ok() || !r.Has(std::size_t(indexCount * 2 + std::uint64_t(parameters) * descriptorSize))) {
        pairCount = parameterCount = 0;
        return false;
    }
    // Stored before the arrays are made, so that Free_ knows their length if a later step fails.
    pairCount = pairs;
    parameterCount = parameters;
    descriptors = NewRecords<DataTable>(parameters, VFX_LABEL("Material", "Load"));
    values = NewValues<std::uint8_t*>(parameters, VFX_LABEL("Material", "Load"));
    // Old records have the indices ahead of the descriptors; later ones have them at the very end,
    // read further down.
    if (old && !ReadShorts(r, indices, indexCount, VFX_LABEL("Material", "Load"))) return false;
    for (std::uint32_t p = 0; p < parameters; ++p) {
        if (!descriptors[p].Load(r.Here(), end, swap, context)) return false;
        r.Skip(descriptorSize);
    }
    // Adds up where the index array has to begin in the later layout, to be compared with the
    // stored offset. Parameters without values add nothing.
    std::uint64_t walked = 36 + 8ull * parameters;
    for (std::uint32_t p = 0; p < parameters; ++p) {
        const std::uint32_t size = descriptors[p].size;
        if (!size) continue;
        if (!r.Has(size)) {
            detail::Refuse("[Material] parameter %u's values run past the record", p);
            return false;
        }
        values[p] = NewValues<std::uint8_t>(size, VFX_LABEL("Material", "Load"));
        r.Copy(values[p], size);
        walked += size;
    }
    if (!old) {
        // Widening through the signed type turns a negative offset into a huge unsigned number,
        // which cannot match, so it is refused along with any other mismatch.
        if (std::uint64_t(std::int64_t(indexOffset)) != walked) {
            detail::Refuse("[Material] index-array offset %d disagrees with the record (%llu)", indexOffset,
                           (unsigned long long)walked);
            return false;
        }
        if (!ReadShorts(r, indices, indexCount, VFX_LABEL("Material", "Load"))) return false;
    }
    // The reader already ordered the counts and indices; the value blocks were copied as raw bytes
    // and still need their floats swapped.
    if (swap) SwapValues();
    return r.Ok();
}

// Covers the fixed fields. SwapValues loops over parameterCount, so call it before this when
// leaving native order and after it when returning to it.
void Model::Material::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    pairCount = swapBytes32(pairCount);
    parameterCount = swapBytes32(parameterCount);
    indexA = swapShort(indexA);
    indexB = swapShort(indexB);
}

// Parameters without a block are passed over, and FloatComponents keeps non-float values as they
// are. Running it twice restores the original bytes.
void Model::Material::SwapValues() {
    for (std::uint32_t p = 0; p < parameterCount; ++p)
        if (values[p]) detail::SwapComponents(values[p], 0, FloatComponents(descriptors[p]));
}

// --- vertex buffer

Model::VertexBuffer::~VertexBuffer() {
    Free_();
}

// The separate streams are freed by elementCount, so the count must still be the one they were
// made with.
void Model::VertexBuffer::Free_() {
    if (streams) {
        for (std::uint32_t e = 0; e < elementCount; ++e) FreeValues(streams[e]);
        FreeValues(streams);
    }
    detail::DeleteRecords(descriptors, elementCount);
    descriptors = nullptr;
    FreeValues(elementOffsets);
    FreeValues(data);
}

// Discards the old contents and makes room for the vertex data at once. Call SetElement for each
// element afterwards.
void Model::VertexBuffer::SetLayout(std::uint16_t vertices, std::uint16_t strideBytes,
                                    std::uint16_t elements) {
    Free_();
    vertexCount = vertices;
    stride = strideBytes;
    elementCount = elements;
    descriptors = NewRecords<DataTable>(elements, VFX_LABEL("VertexBuffer", "Save"));
    elementOffsets = NewValues<std::uint16_t>(elements, VFX_LABEL("VertexBuffer", "Save"));
    data = NewValues<std::uint8_t>(std::size_t(vertices) * strideBytes, VFX_LABEL("VertexBuffer", "Save"));
}

// Describes element e and returns false, changing nothing, if e is out of range or the element
// would pass the stride. Three 4-byte components at offset 24 need a stride of at least 36; with
// 100 vertices the descriptor's size becomes 1200. The vertex data itself is not touched.
bool Model::VertexBuffer::SetElement(std::uint16_t e, std::uint8_t type, std::uint8_t count,
                                     std::uint8_t semantic, std::uint16_t offset) {
    if (e >= elementCount) return false;
    const std::uint32_t length = count * detail::ComponentWidth(type);
    if (std::uint32_t(offset) + length > stride) return false;
    descriptors[e].componentType = type;
    descriptors[e].componentCount = count;
    descriptors[e].third = semantic;
    descriptors[e].size = std::uint32_t(vertexCount) * length;
    elementOffsets[e] = offset;
    return true;
}

// Besides measuring, this updates padCount for later versions when offset is not 0. With offset 0
// the size rests on the pad count already held.
std::uint32_t Model::VertexBuffer::GetSize(std::uint32_t offset, const FileContext& context) {
    const std::uint32_t bytes = std::uint32_t(vertexCount) * stride;
    if (Old(context)) {
        // Nine head bytes and the pad count make 10; each element adds a 7-byte descriptor and a
        // 2-byte offset.
        if (OldPadded(context)) return 10 + 9u * elementCount + padCount + bytes;
        std::uint64_t streamBytes = 0;
        for (std::uint32_t e = 0; e < elementCount; ++e) streamBytes += descriptors[e].size;
        return std::uint32_t(9 + 9ull * elementCount + streamBytes);
    }
    // Version 3 has one index and one filler byte where later versions have two indices and three,
    // hence 4 bytes less. Each element takes an 8-byte descriptor and a 2-byte offset.
    const std::uint32_t head = (context.Version() == 3 ? 24 : 28) + 10u * elementCount;
    // The data starts on a multiple of 16 of the file, after 2 to 16 pad bytes.
    if (offset != 0) padCount = std::uint8_t(16 - (offset + head) % 16);
    // Example: at offset 200 with two elements in version 4, head is 48, 248 % 16 is 8, so 8 pad
    // bytes put the data at 256. When the head already ends on a multiple of 16, the pad is 16,
    // not 0.
    return head + padCount + bytes;
}

// Works on bytes the caller passes, so Save can swap its output and leave the record alone. The
// offsets and the tables must be native, and each element must fit the stride.
void Model::VertexBuffer::SwapVertexData(std::uint8_t* bytes, std::uint32_t vertices,
                                         std::uint32_t strideBytes, std::uint32_t elements,
                                         const DataTable* tables, const std::uint16_t* offsets) {
    for (std::uint32_t v = 0; v < vertices; ++v)
        for (std::uint32_t e = 0; e < elements; ++e)
            detail::SwapComponents(bytes + std::size_t(v) * strideBytes + offsets[e], tables[e].componentType,
                                   tables[e].componentCount);
}

bool Model::VertexBuffer::Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext&) {
    // Save writes interleaved data, so streams still held separately are merged first.
    if (streams && !Interleave_()) return false;
    const std::uint32_t head = 28 + 10u * elementCount;
    // Worked out again from offset and not taken from padCount, so offset must be the one GetSize
    // was given, or the record will not have the measured size.
    const std::uint8_t pad = std::uint8_t(16 - (offset + head) % 16);
    Writer w(output, swap);
    w.U16(word);
    w.U16(vertexCount);
    w.U16(stride);
    w.U16(elementCount);
    w.S16(indexA);
    w.S16(indexB);
    w.Fill(0, 3);
    w.U8(pad);
    w.Fill(0, 12);
    const FileContext none;
    for (std::uint32_t e = 0; e < elementCount; ++e) {
        descriptors[e].Save(0, w.Here(), swap, none);
        w.Skip(8);
    }
    WriteShorts(w, elementOffsets, elementCount);
    w.Fill(0xFF, pad);
    // Remembers where the data starts, so that it can be swapped in the output after copying.
    std::uint8_t* at = w.Here();
    w.Bytes(data, std::size_t(vertexCount) * stride);
    if (swap) SwapVertexData(at, vertexCount, stride, elementCount, descriptors, elementOffsets);
    return true;
}

// Merges the streams into one buffer and frees them. With a stride of 16, an element of 4 bytes at
// offset 12 has its value for vertex 2 copied from stream byte 8 to data byte 44.
bool Model::VertexBuffer::Interleave_() {
    const std::size_t bytes = std::size_t(vertexCount) * stride;
    FreeValues(data);
    data = NewValues<std::uint8_t>(bytes, VFX_LABEL("VertexBuffer", "Load"));
    for (std::uint32_t e = 0; e < elementCount; ++e) {
        const std::uint32_t length =
            descriptors[e].componentCount * detail::ComponentWidth(descriptors[e].componentType);
        // An element without components, or whose type has a width of 0, has nothing to copy.
        if (length == 0) continue;
        // Checked by Load: the element fits the stride and its stream holds every vertex.
        for (std::uint32_t v = 0; v < vertexCount; ++v)
            std::memcpy(data + std::size_t(v) * stride + elementOffsets[e],
                        streams[e] + std::size_t(v) * length, length);
    }
    // The null streams pointer left here is what tells SwapVertexData and Save that the data is
    // interleaved.
    for (std::uint32_t e = 0; e < elementCount; ++e) FreeValues(streams[e]);
    FreeValues(streams);
    return true;
}

bool Model::VertexBuffer::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                               const FileContext& context) {
    Free_();
    // Free_ needed the old count; from here a failed load must not leave a count without arrays.
    elementCount = 0;
    Reader r(input, end, swap);
    word = r.U16();
    const std::uint16_t vertices = r.U16();
    const std::uint16_t strideBytes = r.U16();
    std::uint16_t elements = 0;
    const bool old = Old(context);
    if (old) {
        // The old element count is a single byte, and there is no second index, so indexB gets -1,
        // as it does for version 3.
        elements = r.U8();
        indexA = r.S16();
        indexB = -1;
    } else if (context.Version() == 3) {
        elements = r.U16();
        indexA = r.S16();
        indexB = -1;
        r.Skip(1);
        padCount = r.U8();
        r.Skip(12);
    } else {
        elements = r.U16();
        indexA = r.S16();
        indexB = r.S16();
        r.Skip(3);
        padCount = r.U8();
        r.Skip(12);
    }
    const std::uint32_t descriptorSize = old ? 7 : 8;
    // Covers the descriptors and the 16-bit element offsets together, before anything is allocated
    // for them.
    if (!r.Ok() || !r.Has(std::size_t(elements) * (descriptorSize + 2))) return false;
    vertexCount = vertices;
    stride = strideBytes;
    elementCount = elements;
    descriptors = NewRecords<DataTable>(elements, VFX_LABEL("VertexBuffer", "Load"));
    for (std::uint32_t e = 0; e < elements; ++e) {
        descriptors[e].Load(r.Here(), end, swap, context);
        r.Skip(descriptorSize);
    }
    if (!ReadShorts(r, elementOffsets, elements, VFX_LABEL("VertexBuffer", "Load"))) return false;
    for (std::uint32_t e = 0; e < elements; ++e) {
        const std::uint32_t length =
            descriptors[e].componentCount * detail::ComponentWidth(descriptors[e].componentType);
        // Interleave_ and SwapVertexData address elements without checks of their own and depend
        // on this one.
        if (std::uint32_t(elementOffsets[e]) + length > stride) {
            detail::Refuse("[VertexBuffer] element %u reaches past the stride of %u bytes", e, stride);
            return false;
        }
    }
    const std::size_t bytes = std::size_t(vertices) * strideBytes;
    if (old && !OldPadded(context)) {
        // The interleaved buffer is made, not read: its streams must fill at least a quarter of
        // it (beyond a small allowance), so that a few damaged bytes cannot ask for gigabytes.
        std::uint64_t streamBytes = 0;
        for (std::uint32_t e = 0; e < elements; ++e) streamBytes += descriptors[e].size;
        // 1000 bytes of streams allow a buffer of up to 8096 bytes. The smaller of declared and
        // remaining bytes is used because the descriptors' sizes are not yet checked against the
        // input.
        if (bytes > 4 * std::min<std::uint64_t>(streamBytes, r.Remaining()) + kSeparateStreamAllowance) {
            detail::Refuse("[VertexBuffer] %u vertices of %u bytes from %llu bytes of streams", vertices,
                           strideBytes, (unsigned long long)streamBytes);
            return false;
        }
        streams = NewValues<std::uint8_t*>(elements, VFX_LABEL("VertexBuffer", "Load"));
        for (std::uint32_t e = 0; e < elements; ++e) {
            const std::uint32_t size = descriptors[e].size;
            const std::uint32_t width = detail::ComponentWidth(descriptors[e].componentType);
            // A stream may be longer than its vertices need but not shorter: 100 vertices of three
            // 2-byte components need 600 bytes.
            const std::uint64_t needed = std::uint64_t(vertices) * descriptors[e].componentCount * width;
            if (!r.Has(size) || size < needed) {
                detail::Refuse("[VertexBuffer] stream %u does not hold its %u vertices", e, vertices);
                return false;
            }
            streams[e] = NewValues<std::uint8_t>(size, VFX_LABEL("VertexBuffer", "Load"));
            r.Copy(streams[e], size);
            // Swapped while each stream is still a plain run of equal components. The width test
            // also avoids dividing by 0.
            if (swap && width) detail::SwapComponents(streams[e], descriptors[e].componentType, size / width);
        }
        return Interleave_();
    }
    // Here the pad count comes after the element offsets; later versions keep it in the head,
    // where it was read above.
    if (old) {
        padCount = r.U8();
        r.Skip(padCount);
    } else {
        r.Skip(padCount);
    }
    // A short record is refused before the buffer is allocated.
    if (!r.Has(bytes)) {
        detail::Refuse("[VertexBuffer] vertex data of %zu bytes runs past the record", bytes);
        return false;
    }
    data = NewValues<std::uint8_t>(bytes, VFX_LABEL("VertexBuffer", "Load"));
    r.Copy(data, bytes);
    if (swap) SwapVertexData();
    return r.Ok();
}

// The old element count is one byte and has no order to swap. The descriptors, offsets and vertex
// data have to be handled separately.
void Model::VertexBuffer::SwapBytes(const FileContext& context) {
    word = swapBytes16(word);
    vertexCount = swapBytes16(vertexCount);
    stride = swapBytes16(stride);
    if (!Old(context)) elementCount = swapBytes16(elementCount);
    indexA = swapShort(indexA);
    indexB = swapShort(indexB);
}

// Swaps whichever form the data is in. Counts, stride, descriptors and element offsets must be
// native, so when leaving native order run this before SwapBytes and SwapElementOffsets, and when
// returning to it run it after them.
void Model::VertexBuffer::SwapVertexData() {
    if (streams) {
        for (std::uint32_t e = 0; e < elementCount; ++e) {
            const std::uint32_t width = detail::ComponentWidth(descriptors[e].componentType);
            if (width)
                detail::SwapComponents(streams[e], descriptors[e].componentType, descriptors[e].size / width);
        }
        return;
    }
    if (data) SwapVertexData(data, vertexCount, stride, elementCount, descriptors, elementOffsets);
}

// Needs a native elementCount.
void Model::VertexBuffer::SwapElementOffsets() {
    SwapShorts(elementOffsets, elementCount);
}

// --- index buffer

Model::IndexBuffer::~IndexBuffer() {
    FreeValues(indices);
}

void Model::IndexBuffer::SetIndices(const std::uint16_t* values, std::uint32_t n) {
    CopyShorts(indices, values, n, VFX_LABEL("IndexBuffer", "Save"));
    count = n;
}

// The old head is 11 bytes, or 12 with a pad count. For later versions at offset 100, the head
// ends at 112, already a multiple of 16, so the pad is 16 and the indices start at 128. Old
// records keep the pad count they were loaded with.
std::uint32_t Model::IndexBuffer::GetSize(std::uint32_t offset, const FileContext& context) {
    if (Old(context) && !OldPadded(context)) return 11 + 2 * count;
    if (!Old(context) && offset != 0) padCount = std::uint8_t(16 - (offset + 12) % 16);
    return 12 + padCount + 2 * count;
}

bool Model::IndexBuffer::Save(std::uint32_t offset, std::uint8_t* output, bool swap, const FileContext&) {
    // As with vertex buffers, the pad follows from offset and not from padCount, so measure and
    // save at the same offset.
    const std::uint8_t pad = std::uint8_t(16 - (offset + 12) % 16);
    Writer w(output, swap);
    w.U32(count);
    w.U32(word);
    w.S16(material);
    w.U8(primitiveType);
    w.U8(pad);
    w.Fill(0xFF, pad);
    WriteShorts(w, indices, count);
    return true;
}

bool Model::IndexBuffer::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                              const FileContext& context) {
    Reader r(input, end, swap);
    std::uint32_t n = 0;
    if (Old(context)) {
        primitiveType = r.U8();
        n = r.U32();
        word = r.U32();
        material = r.S16();
        // Clears a pad count left by an earlier load, since revision 0 stores none.
        padCount = 0;
        if (OldPadded(context)) {
            padCount = r.U8();
            r.Skip(padCount);
        }
    } else {
        n = r.U32();
        word = r.U32();
        material = r.S16();
        primitiveType = r.U8();
        padCount = r.U8();
        r.Skip(padCount);
    }
    // Stays 0 until the indices have been read, so a failed load does not claim indices it lacks.
    count = 0;
    if (!r.Ok() || !ReadShorts(r, indices, n, VFX_LABEL("IndexBuffer", "Load"))) return false;
    count = n;
    return true;
}

void Model::IndexBuffer::SwapBytes(const FileContext&) {
    count = swapBytes32(count);
    word = swapBytes32(word);
    material = swapShort(material);
}

// Uses count as the length, so run it before SwapBytes when leaving native order and after it when
// returning.
void Model::IndexBuffer::SwapIndices() {
    SwapShorts(indices, count);
}

// --- sprite buffer

Model::SpriteBuffer::~SpriteBuffer() {
    FreeValues(indices);
}

void Model::SpriteBuffer::SetIndices(const std::int16_t* values, std::uint32_t n) {
    CopyShorts(indices, values, n, VFX_LABEL("SpriteBuffer", "Save"));
    count = n;
}

// Two words, then the indices; an old record has one extra byte in front.
std::uint32_t Model::SpriteBuffer::GetSize(std::uint32_t, const FileContext& context) {
    return (Old(context) ? 9 : 8) + 2 * count;
}

bool Model::SpriteBuffer::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U32(word);
    w.U32(count);
    WriteShorts(w, indices, count);
    return true;
}

bool Model::SpriteBuffer::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                               const FileContext& context) {
    Reader r(input, end, swap);
    // The leading byte of old records is dropped, so it does not survive loading and saving again.
    if (Old(context)) r.Skip(1);
    word = r.U32();
    const std::uint32_t n = r.U32();
    count = 0;
    if (!r.Ok() || !ReadShorts(r, indices, n, VFX_LABEL("SpriteBuffer", "Load"))) return false;
    count = n;
    return true;
}

void Model::SpriteBuffer::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    count = swapBytes32(count);
}

// --- model buffer

Model::ModelBuffer::~ModelBuffer() {
    FreeValues(indices);
}

// values must hold two entries per pair, so 3 pairs copy 6 values.
void Model::ModelBuffer::SetPairs(const std::int16_t* values, std::uint32_t pairs) {
    CopyShorts(indices, values, 2 * pairs, VFX_LABEL("ModelBuffer", "Save"));
    pairCount = pairs;
}

// Later records have 36 bytes before the pairs and 24 after them, so 3 pairs make 72 bytes.
std::uint32_t Model::ModelBuffer::GetSize(std::uint32_t, const FileContext& context) {
    // Old records are measured as the runtime's loader steps over them, without the 24 bytes.
    return (Old(context) ? 34 : 60) + 4 * pairCount;
}

bool Model::ModelBuffer::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U32(word);
    w.U32(pairCount);
    for (float f : floats) w.F32(f);
    w.S16(index);
    w.U16(0);
    WriteShorts(w, indices, 2ull * pairCount);
    // Filler that closes the record behind the pairs; Load steps over it in the same place.
    w.Fill(0, 24);
    return true;
}

bool Model::ModelBuffer::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                              const FileContext& context) {
    Reader r(input, end, swap);
    word = r.U32();
    const std::uint32_t pairs = r.U32();
    for (float& f : floats) f = r.F32();
    index = r.S16();
    if (!Old(context)) r.Skip(2);
    pairCount = 0;
    if (!r.Ok() || !ReadShorts(r, indices, 2ull * pairs, VFX_LABEL("ModelBuffer", "Load"))) return false;
    pairCount = pairs;
    // These bytes follow the part of varying length, so they can be skipped only after the pairs
    // have been read.
    if (!Old(context)) r.Skip(24);
    return r.Ok();
}

void Model::ModelBuffer::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    pairCount = swapBytes32(pairCount);
    for (float& f : floats) f = swapFloatBytes(f);
    index = swapShort(index);
}

// --- node value

std::uint32_t Model::NodeValue::GetSize(std::uint32_t, const FileContext& context) {
    // The 3 bytes of difference are one filler byte after the three leading bytes and two at the
    // end.
    return Old(context) ? 85 : 88;
}

bool Model::NodeValue::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.Bytes(bytes, 3);
    w.U8(0);
    w.U32(word);
    for (float f : floats) w.F32(f);
    w.S16(indexA);
    w.S16(indexB);
    w.S16(indexC);
    w.U16(0);
    return true;
}

bool Model::NodeValue::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                            const FileContext& context) {
    Reader r(input, end, swap);
    r.Copy(bytes, 3);
    if (!Old(context)) r.Skip(1);
    word = r.U32();
    for (float& f : floats) f = r.F32();
    indexA = r.S16();
    indexB = r.S16();
    indexC = r.S16();
    // The two closing filler bytes of later records are left unread.
    return r.Ok();
}

void Model::NodeValue::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    for (float& f : floats) f = swapFloatBytes(f);
    indexA = swapShort(indexA);
    indexB = swapShort(indexB);
    indexC = swapShort(indexC);
}

// --- node

Model::Node::~Node() {
    FreeValues(children);
}

void Model::Node::SetChildren(const std::int16_t* values, std::uint32_t n) {
    CopyShorts(children, values, n, VFX_LABEL("Node", "Save"));
    childCount = n;
}

// Both layouts hold the same fields; the later one adds a filler byte, so the children start at
// offset 16.
std::uint32_t Model::Node::GetSize(std::uint32_t, const FileContext& context) {
    return (Old(context) ? 15 : 16) + 2 * childCount;
}

bool Model::Node::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer w(output, swap);
    w.U32(word);
    w.U32(childCount);
    w.S16(indexA);
    w.S16(indexB);
    w.S16(indexC);
    w.U8(byte);
    w.U8(0);
    WriteShorts(w, children, childCount);
    return true;
}

bool Model::Node::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                       const FileContext& context) {
    Reader r(input, end, swap);
    // Old records begin with this byte, while later ones have it after the three indices.
    if (Old(context)) byte = r.U8();
    word = r.U32();
    const std::uint32_t n = r.U32();
    indexA = r.S16();
    indexB = r.S16();
    indexC = r.S16();
    if (!Old(context)) {
        byte = r.U8();
        r.Skip(1);
    }
    childCount = 0;
    if (!r.Ok() || !ReadShorts(r, children, n, VFX_LABEL("Node", "Load"))) return false;
    childCount = n;
    return true;
}

void Model::Node::SwapBytes(const FileContext&) {
    word = swapBytes32(word);
    childCount = swapBytes32(childCount);
    indexA = swapShort(indexA);
    indexB = swapShort(indexB);
    indexC = swapShort(indexC);
}

// Loops over childCount, so it has to run while that count is native: before SwapBytes when
// leaving native order, after it when returning.
void Model::Node::SwapChildren() {
    SwapShorts(children, childCount);
}

// --- vertex declaration

std::uint32_t Model::VertexDeclaration::GetSize(std::uint32_t, const FileContext&) {
    // Just one 16-bit index; LayoutChunkInfo rounds it up, so consecutive declarations lie 4 bytes
    // apart.
    return 2;
}

bool Model::VertexDeclaration::Save(std::uint32_t, std::uint8_t* output, bool swap, const FileContext&) {
    Writer(output, swap).S16(index);
    return true;
}

bool Model::VertexDeclaration::Load(const std::uint8_t* input, const std::uint8_t* end, bool swap,
                                    const FileContext&) {
    Reader r(input, end, swap);
    index = r.S16();
    return r.Ok();
}

void Model::VertexDeclaration::SwapBytes(const FileContext&) {
    index = swapShort(index);
}

// CreateItem is defined in this source file, so the list types are instantiated here for code
// elsewhere to link against. A new record type with such a list needs its own line.
template class Model::Library<Model::ResourceID>;
template class Model::Library<Model::Shader>;
template class Model::Library<Model::Material>;
template class Model::Library<Model::VertexBuffer>;
template class Model::Library<Model::IndexBuffer>;
template class Model::Library<Model::SpriteBuffer>;
template class Model::Library<Model::ModelBuffer>;
template class Model::Library<Model::NodeValue>;
template class Model::Library<Model::Node>;
template class Model::Library<Model::VertexDeclaration>;

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
