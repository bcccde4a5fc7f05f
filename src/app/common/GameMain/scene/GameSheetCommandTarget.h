// The scene data sheet's deferred commands carried out on the field: placed characters made
// and removed by the field object manager, activations and deactivations queued to its
// object activator. What the field does not keep yet (alpha activations, the message
// refresh, the AI's NPC spawn records) is said once and refused.
#pragma once
#include <app/common/scene/datasheet/SceneDataSheet2.h>

namespace vireo {

class GameSheetCommandTarget final : public scene::ISheetCommandTarget {
public:
    void createFromSpec(const FixedName& instanceId, const FixedName& specName) override;
    void remove(const FixedName& name) override;
    void activateChara(const FixedName& name, const std::uint8_t* spawnRecord, const FixedName& instanceName,
                       std::int32_t flags, std::int32_t requestId) override;
    void deactivateChara(const FixedName& name, bool effect, std::int32_t requestId) override;
    void activateAlpha(const FixedName& name, std::int32_t value) override;
    void refreshMessages(std::int32_t value) override;
    bool canRefreshMessages() override;
    std::int32_t clearMessageFlag() override;
    std::int32_t missionNpcCount() override;
    std::int32_t mobNpcCount() override;
    std::int32_t objectNpcCount() override;
    bool getNpcSpawnRecord(std::uint32_t selector, std::uint8_t* out) override;
};

// Installs the one target (or takes it back).
void installGameSheetCommands(bool install);

}  // namespace vireo
