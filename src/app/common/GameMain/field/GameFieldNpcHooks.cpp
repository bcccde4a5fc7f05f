/*
 * Connects the scene data sheet's NPC hooks to the mission NPC manager that the field object
 * manager owns. The sheet calls prepareMap, npcCount and addNpc through the hook table, and each
 * looks the manager up again, so without a field object manager they do nothing or answer 0.
 */
#include <app/common/GameMain/field/GameFieldNpcHooks.h>

#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheetMapLoad.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>

namespace vireo {
namespace {

field::ai::MissionNpcManager* missionNpcs() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? &objects->missionNpcs() : nullptr;
}

void prepareMap(std::int32_t map) {
    if (field::ai::MissionNpcManager* npcs = missionNpcs()) npcs->prepareMap(map);
}

std::int32_t npcCount(std::int32_t kind) {
    const field::ai::MissionNpcManager* npcs = missionNpcs();
    return npcs != nullptr ? npcs->layoutNpcCount(kind) : 0;
}

// The instance is registered by its id, not by its pointer, and a null instance is passed over.
void addNpc(std::int32_t kind, scene::Layout::VireoLayoutInstanceObject* instance, std::int32_t number) {
    field::ai::MissionNpcManager* npcs = missionNpcs();
    if (npcs == nullptr || instance == nullptr) return;
    FixedName id;
    instance->getId(&id);
    npcs->registerLayoutNpc(kind, id, number);
}

}  // namespace

void installGameFieldNpcHooks() {
    // The table is read, changed and written back whole, so hooks that others have set in it are
    // kept.
    scene::FieldNpcHooks hooks = scene::fieldNpcHooks();
    hooks.prepareMap = &prepareMap;
    hooks.npcCount = &npcCount;
    hooks.addNpc = &addNpc;
    scene::setFieldNpcHooks(hooks);
}

void removeGameFieldNpcHooks() {
    // Only the three hooks set above are cleared; the rest of the table goes back as it was read.
    scene::FieldNpcHooks hooks = scene::fieldNpcHooks();
    hooks.prepareMap = nullptr;
    hooks.npcCount = nullptr;
    hooks.addNpc = nullptr;
    scene::setFieldNpcHooks(hooks);
}

}  // namespace vireo
