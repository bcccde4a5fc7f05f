// What the field's light streams reach in the running game: the map-set rows of "r_mapset",
// the scene data sheet's block table ("r_stream": bits 0-4 of a "loc%03d_m%03d" row's word 0
// index the schedule name in its string column 0) and schedule table ("r_streamsch": packed
// records, the first row with bit 0 the default), the background loader's extension layouts
// (a block's light sets are its layouts of those numbers), the loader manager's layout switch
// as the light-set request (its task id live until the switch has run), the "bsb" records the
// switch builds in the scene data loader's table 4, and the renderer's light-probe store.
// Main thread, but the loader queries, which take the loaders' own locks.
#pragma once
#include <app/common/field/FieldStreamManager.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}
namespace vireo::loader {
class AsyncLoaderManager;
class BgLoader;
class SceneDataLoader;
}  // namespace vireo::loader
namespace Varn::Kiva::Engine::Dw::Renderer {
class SHManager;
}

namespace vireo {

// Where the services find their sources; each null answer is "absent".
struct FieldStreamSources {
    const ds::Datasheet* (*mapSetSheet)() = nullptr;
    // The scene data sheet's block table and schedule table.
    const ds::Datasheet* (*blockTable)() = nullptr;
    const ds::Datasheet* (*scheduleTable)() = nullptr;
    loader::BgLoader* (*bgLoader)() = nullptr;
    loader::AsyncLoaderManager* (*loaders)() = nullptr;
    loader::SceneDataLoader* (*sceneLoader)() = nullptr;
    Varn::Kiva::Engine::Dw::Renderer::SHManager* (*probes)() = nullptr;
};
// The game's own: the data-sheet manager, the current scene data sheet, the resident loaders
// and the renderer's draw manager.
FieldStreamSources gameFieldStreamSources();

class GameFieldStreamServices : public field::IFieldStreamServices {
public:
    static constexpr std::int32_t kListeners = 2 * field::FieldStreamManager::kStreams;
    static constexpr std::int32_t kBgLoaderIndex = 4;
    // The scene data sheet's tables of the block schedules and the schedules.
    static constexpr std::int32_t kBlockTableIndex = 47;
    static constexpr std::int32_t kScheduleTableIndex = 48;

    explicit GameFieldStreamServices(const FieldStreamSources& sources);
    ~GameFieldStreamServices() override;
    GameFieldStreamServices(const GameFieldStreamServices&) = delete;
    GameFieldStreamServices& operator=(const GameFieldStreamServices&) = delete;

    bool mapSetColumns(const FixedName& mapSet, std::int32_t columns[kMapSetColumns]) override;
    bool mapBlockSchedule(const FixedName& key, FixedName* schedule) override;
    FixedName defaultScheduleName() override;
    const std::uint32_t* scheduleRecord(const FixedName& schedule, std::int32_t* wordCount) override;
    void loadedLightSets(std::int32_t location, std::int32_t block, std::int32_t* first, std::int32_t* second) override;
    std::uint64_t requestLightSets(std::int32_t block, std::int32_t lightSet0, std::int32_t lightSet1) override;
    bool requestPending(std::uint64_t id) override;
    void lockResources() override;
    void unlockResources() override;
    void* findLightSet(const char* name, const std::uint8_t** data, std::int64_t* size) override;
    void addReference(void* node) override;
    void dropReference(void* node) override;
    std::uint32_t registerHandleListener(void* node, field::StreamResourceSet* set) override;
    void cancelHandleListener(void* node, std::uint32_t registration) override;
    void probeAdd(std::int32_t block, void* node, const std::uint8_t* data, std::int64_t size) override;
    void probeRemove(void* node) override;
    void probeMoved(void* node, std::ptrdiff_t move) override;
    void probeWeight(std::int32_t block, float weight) override;
    void* loadBlendTarget(const char* resource, const char* object) override;

    std::int32_t listenerCount() const;

private:
    struct Listener;
    FieldStreamSources sources_;
    Listener* listeners_;
    loader::SceneDataLoader* locked_ = nullptr;
};

// Installs (true) the game's services as the streams' installed ones, or takes them away.
void installGameFieldStreamServices(bool install);

}  // namespace vireo
