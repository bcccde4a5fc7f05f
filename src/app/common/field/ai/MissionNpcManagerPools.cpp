// Registration, binding, activation and reset of the mission-NPC pool.
#include "MissionNpcManagerLocal.h"

#include <initializer_list>

namespace vireo::field::ai {
using namespace detail;

void MissionNpcManager::attach(scene::SceneNpcTables* tables, IMissionNpcWorld* world) {
    tables_ = tables;
    world_ = world;
}

std::int32_t MissionNpcManager::registerMissionNpcs(std::int32_t count) {
    if (count < 0) count = 0;
    if (count > kMissionNpcs) count = kMissionNpcs;
    pending_ = active_ = free_ = MissionNpcList{};
    for (std::int32_t i = 0; i < kMissionNpcs; ++i) npcs_[i] = MissionNpc{};
    for (std::int32_t i = 0; i < count; ++i) append(free_, &npcs_[i]);
    registered_ = count;
    cursor_ = 0;
    return count;
}

void MissionNpcManager::bind(MissionNpc* npc, scene::DatasheetElementNpcDef* entry) {
    npc->entry = entry;
    npc->flags &= ~0xfu;
    // The NPC takes the entry's current version; a later change of the entry retires it.
    entry->runBits = (entry->runBits & ~(0x1fu << 5)) | (entry->runBits & 0x1f) << 5;
}

void MissionNpcManager::unbind(MissionNpc* npc) {
    if (npc->placeholder >= 0 && world_ != nullptr) world_->releasePlaceholder(npc->placeholder);
    npc->placeholder = -1;
    npc->entry = nullptr;
    npc->flags = 0;
    npc->scriptTaskId = -1;
    npc->objectName = FixedName{};
}

bool MissionNpcManager::activate(MissionNpc* npc) {
    if (npc == nullptr || npc->entry == nullptr || (npc->flags & 8) != 0) return false;
    remove(pending_, npc);
    append(active_, npc);
    npc->flags |= 8;
    return true;
}

bool MissionNpcManager::deactivate(MissionNpc* npc) {
    if (npc == nullptr || (npc->flags & 8) == 0) return false;
    remove(active_, npc);
    append(pending_, npc);
    npc->flags &= ~8u;
    return true;
}

void MissionNpcManager::resetPopulation() {
    const std::int32_t count = registered_;
    for (std::int32_t i = 0; i < count; ++i) unbind(&npcs_[i]);
    registerMissionNpcs(count);
    if (tables_ != nullptr) {
        EntryList& dormant = tables_->npcLists[kDormant];
        for (std::int32_t l : {kCandidate, kPlaced})
            while (Entry* e = tables_->npcLists[l].first) {
                remove(tables_->npcLists[l], e);
                append(dormant, e);
            }
    }
    if (world_ != nullptr)
        for (std::int32_t id = 3001; id <= 3004; ++id) world_->releaseAiData(id);
    mainAreaMask_ = 0;
}

}  // namespace vireo::field::ai
