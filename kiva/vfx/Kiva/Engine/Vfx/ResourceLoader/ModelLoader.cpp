/*
 * Checks a model image and lays a LoadedModelImage over it, with tables of pointers to names and
 * records that stay inside the image. LoadFromMemory runs the same chunk walk twice: the first
 * measures records and compares the counts with the table of contents, the second fills the
 * tables, notes data offsets and swaps big-endian records to native order. Measure must accept a
 * record before Swap touches it, since Swap trusts the counts and sizes inside. GetStream and
 * GetVertexBufferSize read vertex buffer records later and expect native order. The loaders'
 * shared Refuse is defined here too.
 */
#include <Kiva/Engine/Vfx/ResourceLoader/LoaderLocal.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>

#include <cstdarg>
#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Vfx::ResourceLoader::detail {

void Refuse(const char* format, ...) {
#ifdef VIREO_FUZZ_BUILD
    (void)format;
#else
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Passed through %s so that a percent sign in the finished text is not read as a format again.
    Common::Io::Printer::GetInstance()->Print(1, "%s", line);
#endif
}

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader::detail

namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Model {

using namespace detail;

namespace {

constexpr const char* kLabel = "Varn::Kiva::Engine::Vfx::ResourceLoader::Model::ModelLoader::LoadFromMemory";
constexpr std::uint32_t kTableOfContents = 36;
constexpr std::uint32_t kRecordKinds = 8;  // chunk types 9-16

// Position of a chunk type in kNameTypes, which is also its index in nameFirst and nameCount; -1
// for a type that holds no names.
int NameSlot(std::uint32_t type) {
    for (int i = 0; i < 8; ++i)
        if (kNameTypes[i] == type) return i;
    return -1;
}

struct Walk {
    bool apply = false;
    bool swap = false;
    // Chooses the layout of types 11 and 12: padded records carry a pad length byte ahead of their
    // data, and their vertices are interleaved by stride instead of lying in one stream per
    // element.
    bool padded = false;  // version 2 with a nonzero revision
    std::uint8_t* image = nullptr;
    LoadedModelImage* out = nullptr;
    std::uint32_t expected[kRecordKinds] = {};
    std::uint32_t expectedNames = 0;
    std::uint32_t walked[kRecordKinds] = {};
    std::uint32_t names = 0;
};

// Bytes an old record takes (its fields read under swap), or 0 when it does not fit.
std::uint64_t Measure(std::uint32_t type, const std::uint8_t* rec, std::uint64_t available, bool swap,
                      bool padded) {
    auto fit = [&](std::uint64_t n) { return n <= available ? n : 0; };
    switch (type) {
        case 9:
            return available < 11 ? 0 : fit(11 + 2ull * R32(rec + 5, swap));
        case 10: {
            if (available < 21) return 0;
            const std::uint64_t pairs = R32(rec + 4, swap), parameters = R32(rec + 8, swap);
            // A type 10 record has 21 fixed bytes, 4 per pair, 2 per parameter, then a 7-byte
            // descriptor per parameter whose word at 3 gives its value bytes. With 1 pair and 2
            // parameters of 16 and 4 value bytes, tables is 21 + 4 + 4 = 29, the values start at
            // 43 and the record ends at 63.
            const std::uint64_t tables = 21 + 4 * pairs + 2 * parameters;
            // The descriptors have to be inside before the loop reads them; this also bounds the
            // loop by the bytes available.
            if (tables + 7 * parameters > available) return 0;
            std::uint64_t values = 0;
            for (std::uint64_t p = 0; p < parameters; ++p) values += R32(rec + tables + 7 * p + 3, swap);
            return fit(tables + 7 * parameters + values);
        }
        case 11: {
            if (available < 9) return 0;
            const std::uint64_t vertices = R16(rec + 2, swap), stride = R16(rec + 4, swap), elements = rec[6];
            // After 9 fixed bytes come a 7-byte descriptor per element (component count at 0,
            // component type at 1, stream size at 3) and then a 16-bit offset per element, 9 bytes
            // an element in all.
            if (9 + 9 * elements + (padded ? 1 : 0) > available) return 0;
            std::uint64_t streams = 0;
            for (std::uint64_t e = 0; e < elements; ++e) {
                const std::uint8_t* d = rec + 9 + 7 * e;
                const std::uint64_t length = std::uint64_t(d[0]) * Width(d[1]);
                const std::uint32_t bytes = R32(d + 3, swap);
                // An element may not reach past its vertex: with stride 20, three 4-byte
                // components fit at offset 8 (8 + 12 = 20) but not at 12. Swap relies on this to
                // stay inside the record.
                if (padded && R16(rec + 9 + 7 * elements + 2 * e, swap) + length > stride) return 0;
                if (!padded && bytes < vertices * length) return 0;  // a stream short of its vertices
                streams += bytes;
            }
            // Interleaved data goes by the stride and the stream sizes are ignored: 2 elements, 3
            // pad bytes and 4 vertices of stride 20 take 10 + 18 + 3 + 80 = 111 bytes.
            if (padded) return fit(10 + 9 * elements + rec[9 + 9 * elements] + vertices * stride);
            return fit(9 + 9 * elements + streams);
        }
        case 12:
            if (available < 11 + (padded ? 1 : 0)) return 0;
            return fit((padded ? 12 + std::uint64_t(rec[11]) : 11) + 2ull * R32(rec + 1, swap));
        case 13:
            return available < 9 ? 0 : fit(9 + 2ull * R32(rec + 5, swap));
        case 14:
            return available < 34 ? 0 : fit(34 + 4ull * R32(rec + 4, swap));
        case 15:
            return fit(85);
        case 16:
            return available < 15 ? 0 : fit(15 + 2ull * R32(rec + 5, swap));
        default:
            return 0;
    }
}

// Swaps an old record of a big-endian image in place (checked by Measure).
void Swap(std::uint32_t type, std::uint8_t* rec, bool padded) {
    // A count is read with swap true before its word is turned, or with false after it; mixing the
    // two would send the loops out of the record.
    switch (type) {
        case 9: {
            const std::uint32_t n = R32(rec + 5, true);
            S32(rec), S32(rec + 5), S16(rec + 9), S16n(rec + 11, n);
            break;
        }
        case 10: {
            const std::uint64_t pairs = R32(rec + 4, true), parameters = R32(rec + 8, true);
            S32(rec), S32(rec + 4), S32(rec + 8), S16(rec + 17), S16(rec + 19);
            S16n(rec + 21, 2 * pairs + parameters);
            std::uint8_t* tables = rec + 21 + 4 * pairs + 2 * parameters;
            std::uint8_t* values = tables + 7 * parameters;
            for (std::uint64_t p = 0; p < parameters; ++p) {
                std::uint8_t* d = tables + 7 * p;
                S32(d + 3);
                const std::uint32_t bytes = R32(d + 3, false), w = Width(d[1]);
                // A type without a width has nothing to swap, and the test keeps the division from
                // zero; its bytes are still stepped over.
                if (w) SwapComponents(values, d[1], bytes / w);
                values += bytes;
            }
            break;
        }
        case 11: {
            S16(rec), S16(rec + 2), S16(rec + 4), S16(rec + 7);
            const std::uint32_t vertices = R16(rec + 2, false), stride = R16(rec + 4, false),
                                elements = rec[6];
            std::uint8_t* offsets = rec + 9 + 7 * elements;
            for (std::uint32_t e = 0; e < elements; ++e) S32(rec + 9 + 7 * e + 3), S16(offsets + 2 * e);
            if (padded) {
                std::uint8_t* data = rec + 10 + 9 * elements + rec[9 + 9 * elements];
                // Components are swapped vertex by vertex at their own offsets, so bytes of the
                // stride that belong to no element keep their order.
                for (std::uint32_t v = 0; v < vertices; ++v)
                    for (std::uint32_t e = 0; e < elements; ++e) {
                        const std::uint8_t* d = rec + 9 + 7 * e;
                        SwapComponents(data + std::size_t(v) * stride + R16(offsets + 2 * e, false), d[1],
                                       d[0]);
                    }
            } else {
                std::uint8_t* stream = rec + 9 + 9 * elements;
                for (std::uint32_t e = 0; e < elements; ++e) {
                    const std::uint8_t* d = rec + 9 + 7 * e;
                    const std::uint32_t bytes = R32(d + 3, false), w = Width(d[1]);
                    if (w) SwapComponents(stream, d[1], bytes / w);
                    stream += bytes;
                }
            }
            break;
        }
        case 12: {
            const std::uint32_t n = R32(rec + 1, true);
            S32(rec + 1), S32(rec + 5), S16(rec + 9), S16n(rec + (padded ? 12 + rec[11] : 11), n);
            break;
        }
        case 13: {
            const std::uint32_t n = R32(rec + 5, true);
            S32(rec + 1), S32(rec + 5), S16n(rec + 9, n);
            break;
        }
        case 14: {
            const std::uint32_t n = R32(rec + 4, true);
            S32(rec), S32(rec + 4), S32n(rec + 8, 6), S16(rec + 32), S16n(rec + 34, 2ull * n);
            break;
        }
        case 15:
            S32(rec + 3), S32n(rec + 7, 18), S16(rec + 79), S16(rec + 81), S16(rec + 83);
            break;
        case 16: {
            const std::uint32_t n = R32(rec + 5, true);
            S32(rec + 1), S32(rec + 5), S16(rec + 9), S16(rec + 11), S16(rec + 13), S16n(rec + 15, n);
            break;
        }
        default:
            break;
    }
}

// The order of types here has to match counts and pointers in LoadFromMemory, which sets these
// tables up before the walk that uses them.
std::uint8_t** Table(LoadedModelImage* out, std::uint32_t type) {
    switch (type) {
        case 9:
            return out->shaders;
        case 10:
            return out->materials;
        case 11:
            return out->vertexBuffers;
        case 12:
            return out->indexBuffers;
        case 13:
            return out->spriteBuffers;
        case 14:
            return out->modelBuffers;
        case 15:
            return out->nodeValues;
        default:
            return out->nodes;
    }
}

bool Chunk(Walk& w, std::uint32_t type, std::uint8_t* body, std::uint32_t size) {
    std::uint32_t count = 0;
    const int slot = NameSlot(type);
    if (slot >= 0) {
        const std::uint32_t first = w.names;
        if (!WalkNames(body, size, w.swap, &count, [&](const char* text) {
                if (w.names >= w.expectedNames) return false;
                if (w.apply) w.out->names[w.names] = text;
                ++w.names;
                return true;
            })) {
            return Refuse("[ModelLoader] name chunk %u disagrees with the table of contents", type), false;
        }
        if (w.apply) w.out->nameFirst[slot] = first, w.out->nameCount[slot] = count;
        return true;
    }
    if (type == 2) {
        // Resource identifiers are kept as they are; only the first one's head is noted.
        if (size < 4) return Refuse("[ModelLoader] list without its count"), false;
        count = R32(body, w.swap);
        // Widened first: 178956971 identifiers of 24 bytes would wrap to 8 in 32 bits and could
        // pass.
        if (std::uint64_t(count) * 24 > size - 4)
            return Refuse("[ModelLoader] resource identifiers run past their chunk"), false;
        if (w.apply && count > 0) {
            std::memcpy(&w.out->resourceWord, body + 4, 4);
            std::memcpy(&w.out->resourceShort, body + 8, 2);
        }
        return true;
    }
    if (type < 9 || type > 16) return true;  // vertex declarations and unknown chunks are skipped
    const std::uint32_t kind = type - 9;
    return WalkRecords(
        body, size, w.swap, &count, [&](std::uint8_t* rec, std::uint64_t available) -> std::uint64_t {
            if (w.walked[kind] >= w.expected[kind]) {
                Refuse("[ModelLoader] chunk %u holds more records than the table of contents counts", type);
                return 0;
            }
            const std::uint64_t step = Measure(type, rec, available, w.swap, w.padded);
            // The check walk counts too, because Run compares the totals afterwards.
            if (step == 0 || !w.apply) return w.walked[kind]++, step;
            const std::uint32_t i = w.walked[kind]++;
            Table(w.out, type)[i] = rec;
            if (type == 11) {
                const std::uint32_t elements = rec[6];
                // Distance from the record to its vertex data: for 2 elements 9 + 18 = 27, or with
                // 3 pad bytes 10 + 18 + 3 = 31. The offset stored below counts from the start of
                // the image instead.
                const std::uint64_t data =
                    w.padded ? 10 + 9ull * elements + rec[9 + 9 * elements] : 9 + 9ull * elements;
                w.out->vertexDataOffsets[i] = std::uint32_t(rec - w.image + data);
            } else if (type == 12) {
                w.out->indexOffsets[i] = std::uint32_t(rec - w.image + (w.padded ? 12 + rec[11] : 11));
            }
            if (w.swap) Swap(type, rec, w.padded);
            return step;
        });
}

bool Run(Walk& w, std::uint32_t size) {
    if (!WalkChunks(w.image, size, 16 + kTableOfContents, w.swap,
                    [&](std::uint8_t type, std::uint8_t* body, std::uint32_t bytes) {
                        return Chunk(w, type, body, bytes);
                    }))
        return false;
    for (std::uint32_t k = 0; k < kRecordKinds; ++k)
        if (w.walked[k] != w.expected[k])
            return Refuse("[ModelLoader] chunk %u holds %u records, the table of contents %u", k + 9,
                          w.walked[k], w.expected[k]),
                   false;
    if (w.names != w.expectedNames)
        return Refuse("[ModelLoader] %u names, the table of contents %u", w.names, w.expectedNames), false;
    return true;
}

}  // namespace

// Null for a refused image or a failed allocation, with the caller's bytes unchanged. With copy 1
// the result stands on its own copy; with another value its pointers lead into image, which must
// outlive it, and a big-endian image is swapped there.
LoadedModelImage* ModelLoader::LoadFromMemory(std::uint8_t* image, std::uint32_t size, std::uint32_t copy) {
    if (!image || size < 16 + kTableOfContents)
        return Refuse("[ModelLoader] image of %u bytes has no table of contents", size), nullptr;
    Walk w;
    w.swap = image[0] == 0;
    w.image = image;
    const std::uint32_t version = R32(image + 8, w.swap), revision = R32(image + 12, w.swap);
    w.padded = version == 2 && revision != 0;
    // Old table of contents: names, then types 16, 10, 9, 11, 12, 15, 13, 14.
    static constexpr std::uint8_t kOrder[8] = {16, 10, 9, 11, 12, 15, 13, 14};
    w.expectedNames = R32(image + 16, w.swap);
    // The words after the name total follow kOrder, not type order: the word at 20 counts type 16
    // and lands in expected[7].
    for (int i = 0; i < 8; ++i) w.expected[kOrder[i] - 9] = R32(image + 20 + 4 * i, w.swap);
    if (!Run(w, size)) return nullptr;

    Block block;
    const std::size_t head = block.Add(sizeof(LoadedModelImage));
    const std::size_t names = block.Add(sizeof(char*) * w.expectedNames);
    std::size_t tables[kRecordKinds];
    for (std::uint32_t k = 0; k < kRecordKinds; ++k)
        tables[k] = block.Add(sizeof(std::uint8_t*) * w.expected[k]);
    const std::size_t dataOffsets = block.Add(4 * std::size_t(w.expected[2]));
    const std::size_t indexOffsets = block.Add(4 * std::size_t(w.expected[3]));
    const std::size_t imageCopy = copy == 1 ? block.Add(size) : 0;
    if (!block.Allocate(kLabel)) return nullptr;
    auto* out = new (block.At<void>(head)) LoadedModelImage();
    out->version = version;
    out->revision = revision;
    out->imageSize = size;
    out->native = image[0] != 0 ? 1 : 0;
    out->image = image;
    if (copy == 1) {
        out->image = block.At<std::uint8_t>(imageCopy);
        std::memcpy(out->image, image, size);
    }
    out->nameTotal = w.expectedNames;
    out->names = block.At<const char*>(names);
    // Entry k stands for chunk type k + 9 in both arrays, as in expected and tables.
    std::uint32_t* counts[kRecordKinds] = {
        &out->shaderCount,       &out->materialCount,    &out->vertexBufferCount, &out->indexBufferCount,
        &out->spriteBufferCount, &out->modelBufferCount, &out->nodeValueCount,    &out->nodeCount};
    std::uint8_t*** pointers[kRecordKinds] = {&out->shaders,      &out->materials,     &out->vertexBuffers,
                                              &out->indexBuffers, &out->spriteBuffers, &out->modelBuffers,
                                              &out->nodeValues,   &out->nodes};
    for (std::uint32_t k = 0; k < kRecordKinds; ++k) {
        *counts[k] = w.expected[k];
        *pointers[k] = block.At<std::uint8_t*>(tables[k]);
    }
    out->vertexDataOffsets = block.At<std::uint32_t>(dataOffsets);
    out->indexOffsets = block.At<std::uint32_t>(indexOffsets);
    out->vertexBufferVersion = out->indexBufferVersion = version;
    out->vertexBufferRevision = out->indexBufferRevision = revision;

    Walk apply = w;
    apply.apply = true;
    // Pointers must lead into the copy if there is one, and the stored offsets are measured from
    // this base.
    apply.image = out->image;
    apply.out = out;
    for (std::uint32_t& n : apply.walked) n = 0;
    apply.names = 0;
    Run(apply, size);  // the same bytes as the check: it cannot fail now
    return out;
}

// Start of the stream of element j in an unpadded, native-order type 11 record, found by adding up
// the stream sizes before it: with 2 elements and streams of 48 and 32 bytes, j = 1 gives record +
// 9 + 18 + 48 = record + 75. A j past the last element gives the end of the last stream.
const std::uint8_t* ModelLoader::GetStream(const std::uint8_t* record, std::uint32_t j) {
    const std::uint32_t elements = record[6];
    const std::uint8_t* stream = record + 9 + 9 * elements;
    for (std::uint32_t e = 0; e < j && e < elements; ++e) stream += R32(record + 9 + 7 * e + 3, false);
    return stream;
}

// Size of the whole record with its header, not of the vertex data alone. The record must be in
// native order, and version and revision must be those of its image, as they choose the layout.
// With available at its maximum no bound can refuse, but an element past its stride or a short
// stream still gives 0.
std::uint32_t ModelLoader::GetVertexBufferSize(const std::uint8_t* record, std::uint32_t version,
                                               std::uint32_t revision) {
    const bool padded = version == 2 && revision != 0;
    return std::uint32_t(Measure(11, record, ~0ull, false, padded));
}

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Model
