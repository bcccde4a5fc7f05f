/*
 * Checks an instance image and builds a LoadedInstanceImage over it: one table of names and seven
 * tables of record pointers. A first Run over the chunks writes nothing and must match the counts
 * in the table of contents; only then are the tables allocated, and a second Run stores the
 * pointers and swaps the records of a big-endian image. Chunk types 1-7 feed the names, 8-14 the
 * records, and other types are passed over. The pointers lead into the caller's image, or into the
 * block's own copy when copy is 1.
 */
#include <Kiva/Engine/Vfx/ResourceLoader/LoaderLocal.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Instance {

using namespace detail;

namespace {

constexpr const char* kLabel =
    "Varn::Kiva::Engine::Vfx::ResourceLoader::Instance::InstanceLoader::LoadFromMemory";
// The name total and seven record counts, a word each: 4 + 7 * 4 = 32.
constexpr std::uint32_t kTableOfContents = 32;
constexpr std::uint32_t kRecordKinds = 7;  // chunk types 8-14

struct Walk {
    bool apply = false;
    bool swap = false;
    std::uint8_t* image = nullptr;
    LoadedInstanceImage* out = nullptr;
    // Indexed by chunk type minus 8, as are walked and the tables array in LoadFromMemory.
    std::uint32_t expected[kRecordKinds] = {};
    std::uint32_t expectedNames = 0;
    std::uint32_t walked[kRecordKinds] = {};
    std::uint32_t names = 0;
};

// Types 9-11 hold a count, 24 bytes per entry and a closing 16-bit field, types 12-14 the same
// with 2 bytes per entry: a count of 2 gives 54 or 10 bytes. Type 8 has no count to read, so its
// fixed 86 bytes need no earlier bounds check. A result of 0 means the record does not fit and
// ends the walk.
std::uint64_t Measure(std::uint32_t type, const std::uint8_t* rec, std::uint64_t available, bool swap) {
    auto fit = [&](std::uint64_t n) { return n <= available ? n : 0; };
    if (type == 8) return fit(86);
    if (available < 4) return 0;
    const std::uint64_t n = R32(rec, swap);
    return fit(type <= 11 ? 24 * n + 6 : 2 * n + 6);
}

void Swap(std::uint32_t type, std::uint8_t* rec) {
    if (type == 8) {
        S32n(rec, 21), S16(rec + 84);
        return;
    }
    // Read before S32 turns it round, because it also places the closing field.
    const std::uint64_t n = R32(rec, true);
    S32(rec);
    if (type <= 11)
        S32n(rec + 4, 6 * n), S16(rec + 4 + 24 * n);
    else
        S16n(rec + 4, n), S16(rec + 4 + 2 * n);
}

// Valid only in the applying walk, once LoadFromMemory has set the table pointers.
std::uint8_t** Table(LoadedInstanceImage* out, std::uint32_t type) {
    if (type == 8) return out->transforms;
    return type <= 11 ? out->arrays[type - 9] : out->shorts[type - 12];
}

bool Chunk(Walk& w, std::uint32_t type, std::uint8_t* body, std::uint32_t size) {
    std::uint32_t count = 0;
    if (type >= 1 && type <= 7) {
        const std::uint32_t first = w.names;
        if (!WalkNames(body, size, w.swap, &count, [&](const char* text) {
                if (w.names >= w.expectedNames) return false;
                if (w.apply) w.out->names[w.names] = text;
                ++w.names;
                return true;
            }))
            return Refuse("[InstanceLoader] name chunk %u disagrees with the table of contents", type), false;
        // The seven name lists share one table, so each keeps where its run starts: with 3 names
        // in chunk 1 and chunk 2 next, nameFirst[1] is 3.
        if (w.apply) w.out->nameFirst[type - 1] = first;
        return true;
    }
    if (type < 8 || type > 14) return true;
    const std::uint32_t kind = type - 8;
    return WalkRecords(
        body, size, w.swap, &count, [&](std::uint8_t* rec, std::uint64_t available) -> std::uint64_t {
            if (w.walked[kind] >= w.expected[kind]) {
                Refuse("[InstanceLoader] chunk %u holds more records than the table of contents counts",
                       type);
                return 0;
            }
            const std::uint64_t step = Measure(type, rec, available, w.swap);
            const std::uint32_t i = w.walked[kind]++;
            if (step == 0 || !w.apply) return step;
            Table(w.out, type)[i] = rec;
            if (w.swap) Swap(type, rec);
            return step;
        });
}

bool Run(Walk& w, std::uint32_t size) {
    if (!WalkChunks(w.image, size, 16 + kTableOfContents, w.swap,
                    [&](std::uint8_t type, std::uint8_t* body, std::uint32_t bytes) {
                        return Chunk(w, type, body, bytes);
                    }))
        return false;
    // Too many records already stop the walk in Chunk; this catches too few, which would leave
    // null entries in the tables.
    for (std::uint32_t k = 0; k < kRecordKinds; ++k)
        if (w.walked[k] != w.expected[k])
            return Refuse("[InstanceLoader] chunk %u holds %u records, the table of contents %u", k + 8,
                          w.walked[k], w.expected[k]),
                   false;
    if (w.names != w.expectedNames)
        return Refuse("[InstanceLoader] %u names, the table of contents %u", w.names, w.expectedNames), false;
    return true;
}

}  // namespace

LoadedInstanceImage* InstanceLoader::LoadFromMemory(std::uint8_t* image, std::uint32_t size,
                                                    std::uint32_t copy) {
    if (!image || size < 16 + kTableOfContents)
        return Refuse("[InstanceLoader] image of %u bytes has no table of contents", size), nullptr;
    Walk w;
    w.swap = image[0] == 0;
    w.image = image;
    w.expectedNames = R32(image + 16, w.swap);
    for (std::uint32_t k = 0; k < kRecordKinds; ++k) w.expected[k] = R32(image + 20 + 4 * k, w.swap);
    if (!Run(w, size)) return nullptr;

    Block block;
    const std::size_t head = block.Add(sizeof(LoadedInstanceImage));
    const std::size_t names = block.Add(sizeof(char*) * w.expectedNames);
    std::size_t tables[kRecordKinds];
    for (std::uint32_t k = 0; k < kRecordKinds; ++k)
        tables[k] = block.Add(sizeof(std::uint8_t*) * w.expected[k]);
    const std::size_t imageCopy = copy == 1 ? block.Add(size) : 0;
    // The image is still unwritten here, so a failed allocation leaves the caller's bytes as they
    // came.
    if (!block.Allocate(kLabel)) return nullptr;
    auto* out = new (block.At<void>(head)) LoadedInstanceImage();
    out->imageSize = size;
    out->native = image[0] != 0 ? 1 : 0;
    out->image = image;
    if (copy == 1) {
        out->image = block.At<std::uint8_t>(imageCopy);
        std::memcpy(out->image, image, size);
    }
    out->nameTotal = w.expectedNames;
    out->names = block.At<const char*>(names);
    out->transformCount = w.expected[0];
    out->transforms = block.At<std::uint8_t*>(tables[0]);
    for (std::uint32_t k = 0; k < 3; ++k) {
        out->arrayCount[k] = w.expected[1 + k];
        out->arrays[k] = block.At<std::uint8_t*>(tables[1 + k]);
        out->shortCount[k] = w.expected[4 + k];
        out->shorts[k] = block.At<std::uint8_t*>(tables[4 + k]);
    }
    Walk apply = w;
    apply.apply = true;
    // Must be the copy when there is one: this walk swaps in place and stores pointers into the
    // image it walks.
    apply.image = out->image;
    apply.out = out;
    for (std::uint32_t& n : apply.walked) n = 0;
    apply.names = 0;
    Run(apply, size);  // the same bytes as the check: it cannot fail now
    return out;
}

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Instance
