/*
 * Sizes, allocates and fills one memory block that holds the data object and its offset tables.
 * CalcScheduleSize and PlaceTable both go through TableSize, which keeps the space reserved equal
 * to the space taken. Create then asks the binary for each block, instance, actor and track, and
 * sets the index only when all of them were found. On failure the memory is given back, so a
 * caller gets complete tables or null.
 */
#include <Kiva/Engine/Cut/Scheduler/Arena.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceData.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <new>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

constexpr const char* kLabel = "Kiva.Cut.Scheduler";

// One table of offsets, or of offset and length pairs.
std::uint32_t TableSize(std::uint32_t count, std::uint32_t words) {
    // Three blocks with an offset and a length each need 4 * 2 * 3 = 24 bytes before ArenaSize is
    // applied.
    return ArenaSize(sizeof(std::uint32_t) * words * std::size_t{count});
}

std::uint32_t* PlaceTable(ScheduleArena& arena, std::uint32_t count, std::uint32_t words) {
    const std::uint32_t bytes = TableSize(count, words);
    // A table of size zero takes nothing from the arena and stays null.
    return bytes ? static_cast<std::uint32_t*>(arena.Take(bytes)) : nullptr;
}

}  // namespace

std::uint32_t CutSceneResourceData::CalcScheduleSize(const ScheduleLayout& layout) {
    // Summed in 64 bits so that adding the tables can't wrap; a total above 0x7FFFFFFF becomes 0,
    // which Create handles like a failed allocation.
    const std::uint64_t size = std::uint64_t{ArenaSize(sizeof(CutSceneResourceData))} +
                               TableSize(layout.blockCount, 2) + TableSize(layout.instanceCount, 2) +
                               TableSize(layout.actorCount, 1) + TableSize(layout.trackCount, 1);
    return size > 0x7FFFFFFFu ? 0 : static_cast<std::uint32_t>(size);
}

CutSceneResourceData* CutSceneResourceData::Create(const ScheduleBinary& binary) {
    if (!binary.IsOpen() || binary.IsLight()) return nullptr;
    const ScheduleLayout& layout = binary.Layout();
    const std::uint32_t size = CalcScheduleSize(layout);
    void* block = size ? ::Varn::Kiva::Engine::Memory::GetGlobalSpace()->Allocate(size, kLabel) : nullptr;
    if (!block) {
        ::Varn::Kiva::Engine::EngineLog("can't get malloc size of schedule.\n", 3);
        return nullptr;
    }
    ScheduleArena arena{size, static_cast<std::uint8_t*>(block), static_cast<std::uint8_t*>(block)};
    // The object must be taken before the tables, because Destroy hands its address to Free, which
    // needs the start of the allocation.
    auto* data = new (arena.Take(ArenaSize(sizeof(CutSceneResourceData)))) CutSceneResourceData();
    data->size_ = size;
    std::uint32_t* blocks = PlaceTable(arena, layout.blockCount, 2);
    std::uint32_t* instances = PlaceTable(arena, layout.instanceCount, 2);
    std::uint32_t* actors = PlaceTable(arena, layout.actorCount, 1);
    std::uint32_t* tracks = PlaceTable(arena, layout.trackCount, 1);
    const std::uint8_t* start = binary.Data();
    bool complete = true;
    for (std::uint32_t i = 0; i < layout.blockCount && complete; ++i) {
        std::size_t length = 0;
        const std::uint8_t* at = binary.Block(i, &length);
        complete = at != nullptr;
        if (complete) {
            // Offset and length are interleaved: block 3 uses entries 6 and 7.
            blocks[2 * i] = static_cast<std::uint32_t>(at - start);
            blocks[2 * i + 1] = static_cast<std::uint32_t>(length);
        }
    }
    for (std::uint32_t i = 0; i < layout.instanceCount && complete; ++i) {
        std::size_t length = 0;
        const std::uint8_t* at = binary.Instance(i, &length);
        complete = at != nullptr;
        if (complete) {
            instances[2 * i] = static_cast<std::uint32_t>(at - start);
            instances[2 * i + 1] = static_cast<std::uint32_t>(length);
        }
    }
    for (std::uint32_t i = 0; i < layout.actorCount && complete; ++i) {
        const std::uint8_t* at = binary.Actor(i);
        complete = at != nullptr;
        if (complete) actors[i] = static_cast<std::uint32_t>(at - start);
    }
    for (std::uint32_t i = 0; i < layout.trackCount && complete; ++i) {
        const std::uint8_t* at = binary.Track(i);
        complete = at != nullptr;
        if (complete) tracks[i] = static_cast<std::uint32_t>(at - start);
    }
    // Also fails when everything was found but the arena's use differs from the computed size,
    // which means that sizing and placement no longer follow the same rule.
    if (!complete || arena.Used() != size) {
        ::Varn::Kiva::Engine::EngineLog("malloc size error.\n", 3);
        Destroy(data);
        return nullptr;
    }
    data->index_ = ScheduleIndex{blocks, instances, actors, tracks};
    return data;
}

void CutSceneResourceData::Destroy(CutSceneResourceData* data) {
    if (!data) return;
    // The object was built with placement new, so its destructor is called by hand; the tables
    // share its allocation and go with it.
    data->~CutSceneResourceData();
    ::Varn::Kiva::Engine::Memory::GetGlobalSpace()->Free(data);
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
