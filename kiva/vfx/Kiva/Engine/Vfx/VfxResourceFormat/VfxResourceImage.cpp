/*
 * Checks an effect resource image and then serves its records straight from the caller's buffer,
 * without copying them. Fix is the entry point: it has Check_ prove that the table of contents,
 * the chunks and every listed record lie inside the image, and only then swaps a foreign image to
 * the host's byte order in place. The model, animation and instance views plug in Measure_ for the
 * extent of a record, Swap_ for its fields and Order_ for the kinds to visit. The getters answer 0
 * or null until Fix has succeeded, and their pointers last only as long as the image.
 */
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceFormatLocal.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {

namespace {

// Copies the bytes out instead of casting the pointer, because record offsets are not checked for
// alignment. Leaves the image unchanged, so Check_ can read a foreign image before anything is
// swapped.
std::uint32_t R32(const std::uint8_t* p, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? swapBytes32(v) : v;
}
std::uint16_t R16(const std::uint8_t* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? swapBytes16(v) : v;
}
// Swaps by single bytes, so p may have any alignment. A second call on the same field undoes the
// first, which is why each field must be visited exactly once.
void S32(std::uint8_t* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}
void S16(std::uint8_t* p) {
    std::swap(p[0], p[1]);
}
void S32n(std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) S32(p + 4 * i);
}
void S16n(std::uint8_t* p, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) S16(p + 2 * i);
}

// A zero-terminated name inside the image.
std::uint64_t MeasureName(const std::uint8_t* rec, std::uint64_t available) {
    // The length includes the terminator, so an empty name measures 1 and "abc" measures 4. That
    // leaves 0 free to mean that no zero byte comes before the image ends.
    const void* zero = std::memchr(rec, 0, std::size_t(available));
    return zero ? std::uint64_t(static_cast<const std::uint8_t*>(zero) - rec) + 1 : 0;
}

// head: the fixed bytes that must be there before the counts are read.
std::uint64_t Fit(std::uint64_t size, std::uint64_t available) {
    // Callers compute size in 64 bits, so a huge count from the file gives a size too large to fit
    // rather than one that wraps round to a small number.
    return size <= available ? size : 0;
}

}  // namespace

// Answers false for null arguments or fewer than 16 bytes. The fields are first loaded as stored,
// because the one-byte order code, which reads the same in either order, decides whether they need
// swapping.
bool readNativeFileInfo(FileInfo* output, const std::uint8_t* image, std::uint32_t size) {
    if (!output || !image || size < kFileInfoSize) return false;
    output->Load(image, image + size, false, FileContext{});
    if (output->byteOrder != kLittleEndianCode) output->SwapBytes(FileContext{});
    return true;
}

// Swaps the three 32-bit words after the order code. The caller must have made sure that 16 bytes
// are there.
void swapFileInfoInPlace(std::uint8_t* image) {
    if (image[0] == kLittleEndianCode) return;
    S32(image + 4);
    S32(image + 8);
    S32(image + 12);
}

// A descriptor takes 8 bytes. Only the 32-bit word at 4 depends on byte order; the component count
// and type before it are single bytes.
void swapDataTableSize(std::uint8_t* descriptor, bool swap) {
    if (swap) S32(descriptor + 4);
}

// --- the shared table of contents

std::uint32_t ImageView::GetCount(std::uint32_t kind) const {
    return fixed_ && kind < kinds_ ? R32(image_ + 16 + 4 * kind, false) : 0;
}

// Three tables follow the header: counts, first indices, then offsets. With 3 kinds they start at
// 16, 28 and 40; if kind 1 has first index 5, its record 2 is entry 7, read at 40 + 28 = 68. The
// bounds of that entry and of the offset were proved by Check_, so they are not tested again here.
std::uint8_t* ImageView::GetRecord(std::uint32_t kind, std::uint32_t i) const {
    if (!fixed_ || kind >= kinds_ || i >= GetCount(kind)) return nullptr;
    const std::uint32_t first = R32(image_ + 16 + 4 * (kinds_ + kind), false);
    const std::uint32_t offset = R32(image_ + 16 + 8 * kinds_ + 4ull * (first + std::uint64_t(i)), false);
    // Offset 0 marks an entry without a record, so callers must expect null even for an index
    // below GetCount.
    return offset == 0 ? nullptr : image_ + offset;
}

// Reads through swap and writes nothing to the image, so a refused image keeps its bytes. The
// steps build on each other: the counts bound the offset table, the table's end locates the
// chunks, and only then are single records measured.
bool ImageView::Check_(const std::uint8_t* image, std::uint32_t size, bool swap) const {
    const std::uint64_t heads = 16 + 8ull * kinds_;
    if (size < heads)
        return detail::Refuse("[ImageView] image of %u bytes has no table of contents", size), false;
    // Summed in 64 bits, since the 32-bit counts together could pass 32 bits and make the table
    // look small.
    std::uint64_t total = 0;
    for (std::uint32_t t = 0; t < kinds_; ++t) total += R32(image + 16 + 4 * t, swap);
    const std::uint64_t tableEnd = heads + 4 * total;
    if (tableEnd > size) return detail::Refuse("[ImageView] offset table runs past the image"), false;
    // The chunks follow the table and end at the image's end.
    std::uint64_t chunks = 0;
    // at never passes size, so size - at cannot wrap. The chunks must end exactly at the image's
    // end: 5 leftover bytes are refused, being too few for a chunk head.
    for (std::uint64_t at = tableEnd; at != size; ++chunks) {
        if (size - at < kChunkInfoSize || R32(image + at + 4, swap) > size - at - kChunkInfoSize)
            return detail::Refuse("[ImageView] chunk at %llu runs past the image", (unsigned long long)at),
                   false;
        at += kChunkInfoSize + R32(image + at + 4, swap);
    }
    for (std::uint32_t t = 0; t < kinds_; ++t) {
        // Keeps first + i inside the offset table for every i below the count. The sum is widened
        // first so that a large first index cannot wrap.
        if (std::uint64_t(R32(image + 16 + 4 * (kinds_ + t), swap)) + R32(image + 16 + 4 * t, swap) > total)
            return detail::Refuse("[ImageView] kind %u counts more records than the offset table holds", t),
                   false;
    }
    // Every record's place and extent, and the chunk heads with their counts: bytes swapped
    // twice, or a record's count changed by a chunk head's swap, would break the checks here.
    using Extent = std::pair<std::uint64_t, std::uint64_t>;
    // Enough for one extent per chunk and one per table entry. Both numbers are already bounded by
    // the image size, which bounds this allocation too.
    const std::uint64_t places = total + chunks;
    auto* extents = static_cast<Extent*>(
        places ? Common::Memory::Malloc(sizeof(Extent) * places, detail::kCategoryFormat, 16,
                                        "Varn::Kiva::Engine::Vfx::VfxResourceFormat::ImageView::Fix",
                                        __FILE__, __LINE__)
               : nullptr);
    if (places && !extents) return false;
    std::uint64_t n = 0;
    for (std::uint64_t at = tableEnd; at != size;) {
        const std::uint32_t body = R32(image + at + 4, swap);
        // Covers the chunk head and the list count behind it, which Fix swaps on its own. A body
        // shorter than 4 bytes has no count: a body of 2 gives an extent of 10 bytes.
        extents[n++] = Extent(at, at + kChunkInfoSize + (body < 4 ? body : 4));
        at += kChunkInfoSize + body;
    }
    bool ok = true;
    for (std::uint32_t t = 0; t < kinds_ && ok; ++t) {
        const std::uint32_t count = R32(image + 16 + 4 * t, swap);
        const std::uint32_t first = R32(image + 16 + 4 * (kinds_ + t), swap);
        for (std::uint32_t i = 0; i < count && ok; ++i) {
            const std::uint32_t offset = R32(image + heads + 4 * (std::uint64_t(first) + i), swap);
            if (offset == 0) continue;
            if (offset < tableEnd || offset >= size) {
                detail::Refuse("[ImageView] record %u of kind %u lies outside the records", i, t);
                ok = false;
                break;
            }
            // Measure_ is told how many bytes remain after offset and answers 0 for a record that
            // needs more, so 0 is never a valid extent.
            const std::uint64_t extent = Measure_(t, image + offset, size - offset, swap);
            if (extent == 0) {
                detail::Refuse("[ImageView] record %u of kind %u does not fit the image", i, t);
                ok = false;
                break;
            }
            extents[n++] = Extent(offset, offset + extent);
        }
    }
    if (ok && n > 1) {
        // After sorting by start, comparing neighbours is enough: if each extent begins at or
        // after the end of the one before, no two can overlap. Two table entries naming the same
        // record fail here as well, since Fix would swap that record twice.
        std::sort(extents, extents + n);
        for (std::uint64_t k = 1; k < n && ok; ++k)
            if (extents[k].first < extents[k - 1].second) {
                detail::Refuse("[ImageView] records at %llu and %llu overlap",
                               (unsigned long long)extents[k - 1].first,
                               (unsigned long long)extents[k].first);
                ok = false;
            }
    }
    if (extents) Common::Memory::Free(extents);
    return ok;
}

// False leaves both the image and the view as they were. The image is not taken over; the caller
// must keep it alive while the view is used.
bool ImageView::Fix(std::uint8_t* image, std::uint32_t size) {
    // A repeated call on the same image must stop here, because another pass would swap the fields
    // back.
    if (fixed_ && image == image_) return true;
    if (!image || size < kFileInfoSize) return false;
    const bool swap = image[0] != kLittleEndianCode;
    if (!Check_(image, size, swap)) return false;
    if (swap) {
        swapFileInfoInPlace(image);
        std::uint64_t total = 0;
        for (std::uint32_t t = 0; t < kinds_; ++t) {
            S32(image + 16 + 4 * t);
            S32(image + 16 + 4 * (kinds_ + t));
            // Read as native because the count has just been swapped. The total gives the length
            // of the offset table, which must be known before its entries can be swapped.
            total += R32(image + 16 + 4 * t, false);
        }
        S32n(image + 16 + 8 * kinds_, total);
        // Chunk sizes and list counts, so that the whole image reads native.
        for (std::uint64_t at = 16 + 8ull * kinds_ + 4 * total; at < size;) {
            // The size has to be native before it is used to step to the next chunk.
            S32(image + at + 4);
            const std::uint32_t body = R32(image + at + 4, false);
            if (body >= 4) S32(image + at + kChunkInfoSize);
            at += kChunkInfoSize + body;
        }
    }
    // Set before the records are swapped, because GetCount and GetRecord answer nothing until
    // fixed_ is true and read the tables as native.
    image_ = image;
    size_ = size;
    fixed_ = true;
    if (swap) {
        for (const std::uint8_t* kind = Order_(); *kind != 255; ++kind)
            for (std::uint32_t i = 0; i < GetCount(*kind); ++i)
                if (std::uint8_t* rec = GetRecord(*kind, i)) Swap_(*kind, rec);
    }
    return true;
}

// --- model

namespace {
// Kinds 0, 1 and 3 to 8 are zero-terminated names; kind 2 is a fixed record of 24 bytes.
bool IsModelName(std::uint32_t kind) {
    return kind <= 8 && kind != 2;
}
}  // namespace

// Ended by 255. A kind may stand here only once, or its records would be swapped back. Kind 2 is
// left out because Swap_ has nothing to do for it.
const std::uint8_t* ModelImage::Order_() const {
    static const std::uint8_t kOrder[] = {0, 1, 3, 4, 5, 6, 7, 8, 14, 13, 16, 15, 9, 10, 11, 12, 17, 255};
    return kOrder;
}

// Tests the fixed part before reading a count from it, and answers 0 for unknown kinds. Swap_ does
// no bounds checks of its own and relies on these extents, so the two must change together.
std::uint64_t ModelImage::Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                                   bool swap) const {
    if (IsModelName(kind)) return MeasureName(rec, available);
    switch (kind) {
        case 2:
            return Fit(24, available);
        case 9:
            return available < 12 ? 0 : Fit(12 + 2ull * R32(rec + 4, swap), available);
        // The parts are 36 fixed bytes, 8 per parameter descriptor, the values, then the 16-bit
        // indices. With 1 pair and 2 parameters of 16 and 4 value bytes, the values end at 36 + 16
        // + 20 = 72; an index array at 72 holds 2 + 2 entries and ends the record at 80.
        case 10: {
            if (available < 36) return 0;
            const std::uint64_t pairs = R32(rec + 4, swap), parameters = R32(rec + 8, swap);
            if (36 + 8 * parameters > available) return 0;
            std::uint64_t valueEnd = 36 + 8 * parameters;
            for (std::uint64_t p = 0; p < parameters; ++p) valueEnd += R32(rec + 36 + 8 * p + 4, swap);
            // Signed 16 bits, so an index array can start at 32,767 at most; larger stored values
            // read as negative and are refused.
            const std::int16_t indexOffset = std::int16_t(R16(rec + 18, swap));
            // The index array follows the values, inside the record.
            if (indexOffset < 0 || std::uint64_t(indexOffset) < valueEnd) return 0;
            return Fit(std::uint64_t(indexOffset) + 2 * (2 * pairs + parameters), available);
        }
        case 11: {
            if (available < 28) return 0;
            const std::uint64_t vertices = R16(rec + 2, swap), stride = R16(rec + 4, swap),
                                elements = R16(rec + 6, swap);
            // Each element has an 8-byte descriptor and a 2-byte offset into the vertex; the
            // descriptors come first, then the offsets.
            const std::uint64_t head = 28 + 10 * elements;
            if (head > available) return 0;
            for (std::uint64_t e = 0; e < elements; ++e) {
                const std::uint8_t* d = rec + 28 + 8 * e;
                // An element must end within its vertex: 3 components of 4 bytes at offset 12 need
                // a stride of at least 24. Without this, swapping the last vertex could run past
                // the record.
                const std::uint64_t length = std::uint64_t(d[0]) * detail::ComponentWidth(d[1]);
                if (R16(rec + 28 + 8 * elements + 2 * e, swap) + length > stride) return 0;
            }
            // Byte 15 is the gap between the offsets and the vertex data. Two elements, no gap and
            // 3 vertices of 24 bytes give 48 + 72 = 120.
            return Fit(head + rec[15] + vertices * stride, available);
        }
        case 12:
            return available < 12 ? 0 : Fit(12 + std::uint64_t(rec[11]) + 2ull * R32(rec, swap), available);
        case 13:
            return available < 8 ? 0 : Fit(8 + 2ull * R32(rec + 4, swap), available);
        case 14:
            return available < 60 ? 0 : Fit(60 + 4ull * R32(rec + 4, swap), available);
        case 15:
            return Fit(88, available);
        case 16:
            return available < 16 ? 0 : Fit(16 + 2ull * R32(rec + 4, swap), available);
        case 17:
            return Fit(2, available);
        default:
            return 0;
    }
}

// Runs once per record, after Check_. Counts are read as foreign before their own fields are
// swapped; reading them afterwards in the same way would give a wrong length.
void ModelImage::Swap_(std::uint32_t kind, std::uint8_t* rec) const {
    switch (kind) {
        case 14: {
            const std::uint32_t n = R32(rec + 4, true);
            S32(rec), S32(rec + 4), S32n(rec + 8, 6), S16(rec + 32), S16n(rec + 36, 2ull * n);
            break;
        }
        case 13: {
            const std::uint32_t n = R32(rec + 4, true);
            S32(rec), S32(rec + 4), S16n(rec + 8, n);
            break;
        }
        case 16: {
            const std::uint32_t n = R32(rec + 4, true);
            S32(rec), S32(rec + 4), S16(rec + 8), S16(rec + 10), S16(rec + 12), S16n(rec + 16, n);
            break;
        }
        case 15:
            S32(rec + 4), S32n(rec + 8, 18), S16(rec + 80), S16(rec + 82), S16(rec + 84);
            break;
        case 9: {
            const std::uint32_t n = R32(rec + 4, true);
            S32(rec), S32(rec + 4), S16(rec + 8), S16n(rec + 12, n);
            break;
        }
        case 10: {
            const std::uint64_t pairs = R32(rec + 4, true), parameters = R32(rec + 8, true);
            const std::uint16_t indexOffset = R16(rec + 18, true);
            S32(rec), S32(rec + 4), S32(rec + 8), S16(rec + 18), S16(rec + 20), S16(rec + 22);
            // Uses the offset and counts taken before the swap, as the fields themselves are
            // native by now.
            S16n(rec + indexOffset, 2 * pairs + parameters);
            std::uint64_t valueBytes = 0;
            for (std::uint64_t p = 0; p < parameters; ++p) {
                // The size must be native before it is added up on the next line.
                swapDataTableSize(rec + 36 + 8 * p, true);
                valueBytes += R32(rec + 36 + 8 * p + 4, false);
            }
            // The values are swapped as 32-bit words whatever their descriptor says: 20 bytes make
            // 5 words.
            S32n(rec + 36 + 8 * parameters, valueBytes / 4);
            break;
        }
        case 11: {
            // Turns the six leading 16-bit fields native first, which is why the vertex, stride
            // and element counts are then read without a swap.
            for (std::uint32_t at = 0; at < 12; at += 2) S16(rec + at);
            const std::uint32_t vertices = R16(rec + 2, false), stride = R16(rec + 4, false),
                                elements = R16(rec + 6, false);
            std::uint8_t* offsets = rec + 28 + 8 * elements;
            S16n(offsets, elements);
            for (std::uint32_t e = 0; e < elements; ++e) swapDataTableSize(rec + 28 + 8 * e, true);
            std::uint8_t* data = rec + 28 + 10 * elements + rec[15];
            for (std::uint32_t v = 0; v < vertices; ++v)
                for (std::uint32_t e = 0; e < elements; ++e) {
                    const std::uint8_t* d = rec + 28 + 8 * e;
                    // Swaps element by element, since component widths differ within a vertex. The
                    // offsets were made native above; d[1] is the component type and d[0] the
                    // component count.
                    detail::SwapComponents(data + std::size_t(v) * stride + R16(offsets + 2 * e, false), d[1],
                                           d[0]);
                }
            break;
        }
        case 12: {
            const std::uint32_t n = R32(rec, true);
            // Byte 11 is the gap before the indices, so a gap of 4 puts them at 16.
            S32(rec), S32(rec + 4), S16(rec + 8), S16n(rec + 12 + rec[11], n);
            break;
        }
        case 17:
            S16(rec);
            break;
        default:
            break;  // names and resource identifiers are never swapped
    }
}

const std::uint8_t* ModelImage::GetMaterialDescriptors(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(10, i);
    return rec ? rec + 36 : nullptr;
}

const std::uint8_t* ModelImage::GetMaterialValues(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(10, i);
    return rec ? rec + 36 + 8 * std::size_t(R32(rec + 8, false)) : nullptr;
}

// The offset counts from the start of the record. Measure_ has refused negative ones, so the
// signed read cannot point before it.
const std::uint8_t* ModelImage::GetMaterialIndices(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(10, i);
    return rec ? rec + std::int16_t(R16(rec + 18, false)) : nullptr;
}

const std::uint8_t* ModelImage::GetVertexDescriptors(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(11, i);
    return rec ? rec + 28 : nullptr;
}

const std::uint8_t* ModelImage::GetVertexOffsets(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(11, i);
    return rec ? rec + 28 + 8 * std::size_t(R16(rec + 6, false)) : nullptr;
}

const std::uint8_t* ModelImage::GetVertexData(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(11, i);
    return rec ? rec + 28 + 10 * std::size_t(R16(rec + 6, false)) + rec[15] : nullptr;
}

const std::uint8_t* ModelImage::GetIndices(std::uint32_t i) const {
    const std::uint8_t* rec = GetRecord(12, i);
    return rec ? rec + 12 + rec[11] : nullptr;
}

// --- animation

const std::uint8_t* AnimationImage::Order_() const {
    static const std::uint8_t kOrder[] = {0, 1, 2, 255};
    return kOrder;
}

std::uint64_t AnimationImage::Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                                       bool swap) const {
    switch (kind) {
        case 0:
            return MeasureName(rec, available);
        case 1:
            return available < 8 ? 0 : Fit(8 + 8ull * R32(rec + 4, swap), available);
        case 2: {
            if (available < 32) return 0;
            // The count is signed and a negative one is refused here, which lets Swap_ read the
            // same field as unsigned.
            const std::int16_t n = std::int16_t(R16(rec + 4, swap));
            return n < 0 ? 0 : Fit(32 + 2ull * std::uint64_t(n), available);
        }
        default:
            return 0;
    }
}

void AnimationImage::Swap_(std::uint32_t kind, std::uint8_t* rec) const {
    if (kind == 1) {
        const std::uint32_t n = R32(rec + 4, true);
        // Each entry is a pair of 32-bit words, matching the 8 bytes per entry in Measure_.
        S32(rec), S32(rec + 4), S32n(rec + 8, 2ull * n);
    } else if (kind == 2) {
        const std::uint16_t n = R16(rec + 4, true);
        S32(rec), S16(rec + 4), S32(rec + 12), S32(rec + 16), S32(rec + 20);
        S16(rec + 24), S16(rec + 26), S16(rec + 28), S16(rec + 30), S16n(rec + 32, n);
    }
}

// --- instance

const std::uint8_t* InstanceImage::Order_() const {
    static const std::uint8_t kOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255};
    return kOrder;
}

// Kinds 8 to 10 hold six arrays of n 32-bit words behind 32 fixed bytes, so n = 10 takes 272
// bytes. The comparisons run upwards, each relying on the ones before it.
std::uint64_t InstanceImage::Measure_(std::uint32_t kind, const std::uint8_t* rec, std::uint64_t available,
                                      bool swap) const {
    if (kind <= 6) return MeasureName(rec, available);
    if (kind == 7) return Fit(86, available);
    if (kind <= 10) return available < 32 ? 0 : Fit(32 + 24ull * R32(rec, swap), available);
    if (kind <= 13) return available < 8 ? 0 : Fit(8 + 2ull * R32(rec, swap), available);
    return 0;
}

void InstanceImage::Swap_(std::uint32_t kind, std::uint8_t* rec) const {
    if (kind == 7) {
        // 21 words and one 16-bit field make up the 86 bytes.
        S32n(rec, 21), S16(rec + 84);
    } else if (kind >= 8 && kind <= 10) {
        const std::uint32_t n = R32(rec, true);
        S32(rec), S16(rec + 4), S32n(rec + 32, 6ull * n);
    } else if (kind >= 11 && kind <= 13) {
        const std::uint32_t n = R32(rec, true);
        S32(rec), S16(rec + 4), S16n(rec + 8, n);
    }
}

// The six arrays lie one after another, each n words long: for n = 10, array 2 starts at 32 + 80 =
// 112. Null for other kinds, for j of 6 or more, or for an entry without a record.
const std::uint8_t* InstanceImage::GetArray(std::uint32_t kind, std::uint32_t i, std::uint32_t j) const {
    if (kind < 8 || kind > 10 || j >= 6) return nullptr;
    const std::uint8_t* rec = GetRecord(kind, i);
    return rec ? rec + 32 + 4 * std::size_t(R32(rec, false)) * j : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat
