/*
 * Turns an animation image in memory into a LoadedAnimationImage whose tables point straight at
 * the names and records inside that image. LoadFromMemory walks the chunks twice through Run: the
 * first walk only measures and counts against the table of contents, the second, after one block
 * is allocated, fills the tables and swaps big-endian records in place. Both walks use the same
 * Chunk and differ in the Walk state handed to it. Unless a copy is asked for, the caller's image
 * has to outlive the tables.
 */
#include <Kiva/Engine/Vfx/ResourceLoader/LoaderLocal.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Animation {

using namespace detail;

namespace {

constexpr const char* kLabel =
    "Varn::Kiva::Engine::Vfx::ResourceLoader::Animation::AnimationLoader::LoadFromMemory";
constexpr std::uint32_t kTableOfContents = 12;

// State of one walk. While apply is false nothing is written and out stays null; walked and names
// count up towards the expected figures and, when apply is true, also serve as the next free table
// index.
struct Walk {
    bool apply = false;
    bool swap = false;
    std::uint8_t* image = nullptr;
    LoadedAnimationImage* out = nullptr;
    std::uint32_t expected[2] = {};  // chunk types 2 and 3
    std::uint32_t expectedNames = 0;
    std::uint32_t walked[2] = {};
    std::uint32_t names = 0;
};

// Size of a record in bytes, or 0 when it does not fit. The count inside is read only once the
// fixed part is known to be there, and 64-bit sums keep a huge count from wrapping: a type 3
// record with a count of 4 takes 33 + 8 = 41 bytes.
std::uint64_t Measure(std::uint32_t type, const std::uint8_t* rec, std::uint64_t available, bool swap) {
    auto fit = [&](std::uint64_t n) { return n <= available ? n : 0; };
    if (type == 2) return available < 8 ? 0 : fit(8 + 17ull * R32(rec + 4, swap));
    return available < 33 ? 0 : fit(33 + 2ull * R32(rec + 21, swap));
}

// Counts are read before the words holding them are swapped. In a type 2 entry four words change
// and the 17th byte stays as it is.
void Swap(std::uint32_t type, std::uint8_t* rec) {
    if (type == 2) {
        const std::uint32_t n = R32(rec + 4, true);
        S32(rec), S32(rec + 4);
        for (std::uint32_t k = 0; k < n; ++k) S32n(rec + 8 + 17ull * k, 4);
        return;
    }
    const std::uint32_t n = R32(rec + 21, true);
    S32(rec), S32(rec + 9), S32(rec + 13), S32(rec + 17), S32(rec + 21);
    S16(rec + 25), S16(rec + 27), S16(rec + 29), S16(rec + 31), S16n(rec + 33, n);
}

bool Chunk(Walk& w, std::uint32_t type, std::uint8_t* body, std::uint32_t size) {
    std::uint32_t count = 0;
    if (type == 1) {
        const std::uint32_t first = w.names;
        if (!WalkNames(body, size, w.swap, &count, [&](const char* text) {
                if (w.names >= w.expectedNames) return false;
                if (w.apply) w.out->names[w.names] = text;
                ++w.names;
                return true;
            }))
            return Refuse("[AnimationLoader] name chunk disagrees with the table of contents"), false;
        if (w.apply) w.out->nameFirst = first;
        return true;
    }
    if (type != 2 && type != 3) return true;
    const std::uint32_t kind = type - 2;
    return WalkRecords(
        body, size, w.swap, &count, [&](std::uint8_t* rec, std::uint64_t available) -> std::uint64_t {
            if (w.walked[kind] >= w.expected[kind]) {
                Refuse("[AnimationLoader] chunk %u holds more records than the table of contents counts",
                       type);
                return 0;
            }
            // Measure reads the record in file order, so it has to run before Swap; the step it
            // returned still holds afterwards.
            const std::uint64_t step = Measure(type, rec, available, w.swap);
            const std::uint32_t i = w.walked[kind]++;
            if (step == 0 || !w.apply) return step;
            (type == 2 ? w.out->keyLists : w.out->tracks)[i] = rec;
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
    for (std::uint32_t k = 0; k < 2; ++k)
        if (w.walked[k] != w.expected[k])
            return Refuse("[AnimationLoader] chunk %u holds %u records, the table of contents %u", k + 2,
                          w.walked[k], w.expected[k]),
                   false;
    if (w.names != w.expectedNames)
        return Refuse("[AnimationLoader] %u names, the table of contents %u", w.names, w.expectedNames),
               false;
    return true;
}

}  // namespace

LoadedAnimationImage* AnimationLoader::LoadFromMemory(std::uint8_t* image, std::uint32_t size,
                                                      std::uint32_t copy) {
    if (!image || size < 16 + kTableOfContents)
        return Refuse("[AnimationLoader] image of %u bytes has no table of contents", size), nullptr;
    Walk w;
    w.swap = image[0] == 0;
    w.image = image;
    w.expectedNames = R32(image + 16, w.swap);
    w.expected[0] = R32(image + 20, w.swap);
    w.expected[1] = R32(image + 24, w.swap);
    // Checking before allocating means the counts in the table of contents are proven by real
    // records before they size the tables.
    if (!Run(w, size)) return nullptr;

    Block block;
    const std::size_t head = block.Add(sizeof(LoadedAnimationImage));
    const std::size_t names = block.Add(sizeof(char*) * w.expectedNames);
    const std::size_t keys = block.Add(sizeof(std::uint8_t*) * w.expected[0]);
    const std::size_t tracks = block.Add(sizeof(std::uint8_t*) * w.expected[1]);
    const std::size_t imageCopy = copy == 1 ? block.Add(size) : 0;
    if (!block.Allocate(kLabel)) return nullptr;
    auto* out = new (block.At<void>(head)) LoadedAnimationImage();
    out->imageSize = size;
    out->native = image[0] != 0 ? 1 : 0;
    out->image = image;
    if (copy == 1) {
        out->image = block.At<std::uint8_t>(imageCopy);
        std::memcpy(out->image, image, size);
    }
    out->nameTotal = w.expectedNames;
    out->names = block.At<const char*>(names);
    out->keyListCount = w.expected[0];
    out->keyLists = block.At<std::uint8_t*>(keys);
    out->trackCount = w.expected[1];
    out->tracks = block.At<std::uint8_t*>(tracks);
    Walk apply = w;
    apply.apply = true;
    apply.image = out->image;
    apply.out = out;
    // The second walk restarts its counters, since they index the tables from 0, but keeps the
    // expected counts.
    apply.walked[0] = apply.walked[1] = 0;
    apply.names = 0;
    Run(apply, size);  // the same bytes as the check: it cannot fail now
    return out;
}

}  // namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Animation
