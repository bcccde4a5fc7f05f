// The per-frame population update: the adaptive radius, the main-area change, the entry
// rounds and the pending mission NPC.
#include "MissionNpcManagerLocal.h"

#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/field/ai/FieldAiUtility.h>

#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vireo::field::ai {
using namespace detail;

namespace {
constexpr std::uint32_t kDataCode = 19;
// AI data of main areas 1-4 (masks 1, 2, 4, 8); 0 for any other mask.
std::int32_t aiDataOf(std::int32_t mask) {
    switch (mask) {
    case 1: return 3001;
    case 2: return 3002;
    case 4: return 3003;
    case 8: return 3004;
    default: return 0;
    }
}
}  // namespace

float MissionNpcManager::radiusOffset_ = 0.0f;

float MissionNpcManager::distanceTo(const scene::DatasheetElementNpcDef& e) const {
    const float dx = e.position[0] - player_[0], dy = e.position[1] - player_[1], dz = e.position[2] - player_[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void MissionNpcManager::adaptRadius() {
    const std::int32_t n = free_.count;
    if (n < 10) {
        radiusOffset_ -= 1.0f;
        if (radiusOffset_ <= kMinOffset) {
            radiusOffset_ = kMinOffset;
            if (tables_->npcLists[kPlaced].count == kMissionNpcs)
                reportDebugError(nullptr, __FILE__, __LINE__, kDataCode,
                                 "MissionNpcの空きがありません。続くようなら報告してください[%d]", std::rand() % 100);
        }
    } else if (n > 50) {
        radiusOffset_ = 0.0f;
    } else if (n > 10) {
        radiusOffset_ = std::fmin(radiusOffset_ + 1.0f, 0.0f);
    }
}

void MissionNpcManager::followMainArea(bool holdStreaming) {
    // "MainArea" is 0 until an area attribute sets it and may hold anything from data: only
    // 1..4 name a mask; any other value keeps the stored one (a shift by it would be undefined).
    const std::int32_t area = world_->mainArea();
    if (area < 1 || area > 4 || holdStreaming) return;
    const std::int32_t mask = 1 << (area - 1);
    if (mask == mainAreaMask_) return;
    if (const std::int32_t old = aiDataOf(mainAreaMask_)) world_->releaseAiData(old);
    world_->requestAiData(aiDataOf(mask));
    mainAreaMask_ = mask;

    EntryList& dormant = tables_->npcLists[kDormant];
    EntryList& candidate = tables_->npcLists[kCandidate];
    EntryList next{};
    for (Entry* e = dormant.first; e != nullptr;) {
        Entry* following = e->next;
        if (areaMask(*e) & std::uint32_t(mask)) {
            remove(dormant, e);
            prepend(next, e);
        }
        e = following;
    }
    while (Entry* e = candidate.first) {
        remove(candidate, e);
        prepend(areaMask(*e) & std::uint32_t(mask) ? next : dormant, e);
    }
    candidate = next;
}

void MissionNpcManager::evaluateDormant() {
    EntryList& dormant = tables_->npcLists[kDormant];
    const std::int32_t rounds = world_->isPopulationSteady() ? 1 : dormant.count;
    for (std::int32_t i = 0; i < rounds && dormant.first != nullptr; ++i) {
        Entry* e = dormant.first;
        world_->evaluateNpcEntry(*e);
        if (dormant.first == e) rotate(dormant);
    }
}

void MissionNpcManager::evaluateCandidates(bool holdStreaming) {
    EntryList& candidate = tables_->npcLists[kCandidate];
    const std::int32_t rounds = world_->isPopulationSteady() ? 3 : candidate.count;
    const float radius = spawnRadius();
    for (std::int32_t i = 0; i < rounds && candidate.first != nullptr; ++i) {
        Entry* e = candidate.first;
        world_->evaluateNpcEntry(*e);
        if (candidate.first != e) continue;
        if (holdStreaming) {
            rotate(candidate);
            continue;
        }
        if ((areaMask(*e) & std::uint32_t(mainAreaMask_)) == 0) {
            remove(candidate, e);
            append(tables_->npcLists[kDormant], e);
            continue;
        }
        if (entryNumber(*e) >= scene::SceneNpcTables::kNpcCount) {
            // No NPC entry has that number: the NPC would bind to nothing.
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "MissionNpc index over [%d / %d]", entryNumber(*e),
                             scene::SceneNpcTables::kNpcCount);
            rotate(candidate);
            continue;
        }
        const FixedName name = formName("en_npc_%04d", entryNumber(*e) + 1001);
        if (free_.head != nullptr && e->scheduleSheet != nullptr && e->aiSheet != nullptr &&
            (e->state & kEntrySuspended) == 0 && distanceTo(*e) < radius - kSpawnMargin &&
            !world_->isObjectNameUsed(name)) {
            remove(candidate, e);
            prepend(tables_->npcLists[kPlaced], e);
            MissionNpc* npc = free_.head;
            remove(free_, npc);
            bind(npc, e);
            npc->bindEntry(*world_, e);
            append(pending_, npc);
        } else {
            rotate(candidate);
        }
    }
}

void MissionNpcManager::stepPending(bool frozen, bool holdStreaming) {
    MissionNpc* npc = pending_.head;
    if (npc == nullptr) return;
    world_->updateMissionNpc(*npc, frozen);
    Entry* e = npc->entry;
    if (e == nullptr) return;  // not bound: nothing to decide
    const float distance = distanceTo(*e);
    bool kept = false;
    if (areaMask(*e) & std::uint32_t(mainAreaMask_)) {
        const bool stepping = (npc->flags & 0xf) != 0;
        const bool suspended = (e->state & kEntrySuspended) != 0;
        kept = holdStreaming || (versionMatches(*e) && (stepping || (!suspended && distance < spawnRadius())));
        const bool wantPlaceholder = !stepping && (e->state & (kEntryTimed | kEntrySuspended)) == 0 &&
                                     !world_->isHidden(*npc) && distance < kPlaceholderDistance &&
                                     !world_->isCutsceneRunning();
        if (wantPlaceholder && npc->placeholder < 0) {
            const float at[3] = {e->position[0], e->position[1] + 1.3f, e->position[2]};
            npc->placeholder = world_->showPlaceholder(at);
        } else if (!wantPlaceholder && npc->placeholder >= 0) {
            world_->releasePlaceholder(npc->placeholder);
            npc->placeholder = -1;
        }
        if (holdStreaming) return;
    }
    if (kept) {
        rotate(pending_);
        return;
    }
    if (npc->scriptTaskId >= 0) {
        if (world_->isScriptTaskValid(npc->scriptTaskId)) return;
        npc->scriptTaskId = -1;
    }
    if (world_->hasLiveSceneObject(npc->objectName)) return;
    remove(pending_, npc);
    append(free_, npc);
    remove(tables_->npcLists[kPlaced], e);
    append(tables_->npcLists[kCandidate], e);
    unbind(npc);
}

void MissionNpcManager::followMobArea() {
    // The mob area: the band slot of the player's "MobNpc" value (reported and kept when out
    // of band; a negative value keeps it silently).
    const std::int32_t value = world_->mobAreaValue();
    if (value >= 0) {
        const std::int32_t row = mobAttributeBand(value);
        if (row >= 0 && row < scene::SceneNpcTables::kMobCount) mobArea_ = tables_->mobs[row].scheduleRow;
    }
    if (mobArea_ == nullptr) return;

    // Mob schedule record: words 0-10 names (talk script, script argument, list, then the
    // windows' argument and list), word 11 on the counts and windows.
    std::uint32_t count = readPackedField(mobArea_, {11, 0, 5});
    std::uint32_t listWord = 2, argWord = 1;
    if (const std::int32_t n = selectCurrentWindow(kMobScheduleWindows, mobArea_)) {
        count = readPackedField(mobArea_, kMobScheduleWindows.value[n - 1]);
        listWord = kMobScheduleWindows.nameWord[n - 1][0];
        argWord = kMobScheduleWindows.nameWord[n - 1][1];
    }
    targetMobs_ = count;
    if (mobBudget_ < targetMobs_) {
        mobBudget_ = targetMobs_;
    } else if (mobBudget_ > targetMobs_) {
        const std::uint32_t active = std::uint32_t(mobActive_.count);
        mobBudget_ = active > targetMobs_ ? active : targetMobs_;
    }
    world_->setCrowdCount(mobActive_.count);

    const FixedName list = copyNameColumn(mobArea_, listWord);
    if (!(list == mobListName_)) {
        mobListName_ = list;
        mobScriptArg_ = copyNameColumn(mobArea_, argWord);
        mobCursor_ = 0;
        mobList_ = world_->findMobList(list);
        if (mobList_ == nullptr)
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "DatasheetElementNpcMobListがないです[%s]",
                             list.c_str());
        retirePendingMobs();
    }
}

// One mob a frame takes the mob list's next spec name; an empty name ends the list.
void MissionNpcManager::spawnMob() {
    if (mobCursor_ >= std::uint32_t(kMobNpcs) || mobList_ == nullptr) return;
    const FixedName spec = copyNameColumn(mobList_, mobCursor_);
    if (spec.isEmpty()) {
        mobCursor_ = kMobNpcs;
        return;
    }
    MobNpc* m = mobFree_.head;
    if (m == nullptr) return;
    remove(mobFree_, m);
    m->spec = std::int32_t(mobCursor_);
    m->setSpec(*world_, spec);
    m->syncAltBit();
    world_->setMobSpec(*m, mobList_, m->spec);
    append(mobPending_, m);
    ++mobCursor_;
}

void MissionNpcManager::evaluateInterestSlot() {
    // One slot with a schedule per frame, in slot order.
    for (std::int32_t tried = 0; tried < scene::SceneNpcTables::kInterestCount; ++tried) {
        scene::DatasheetElementNpcInterestDef& slot = tables_->interests[interestCursor_];
        interestCursor_ = (interestCursor_ + 1) % scene::SceneNpcTables::kInterestCount;
        const std::uint8_t* row = slot.scheduleRow;
        if (row == nullptr) continue;
        // Interest schedule: words 0-3 the three train names and the station; u3Suspend opens word 4.
        const std::uint32_t fallback = readPackedField(row, {4, 0, 3});
        if (recordText(row, 0)[0] != 0) {
            // A slot that names trains is active only near a running train at its station. No
            // train is known to the field here, so the slot is inactive, whatever its station
            // names (never from stale data).
            slot.runBits = (slot.runBits & ~0xffu) | 0x80u;
        } else {
            const std::int32_t n = selectCurrentWindow(kInterestScheduleWindows, row);
            const std::uint32_t value = n > 0 ? readPackedField(row, kInterestScheduleWindows.value[n - 1]) : fallback;
            slot.runBits = (slot.runBits & ~0xffu) | (value == 0 ? 1u : 0u);
        }
        return;
    }
}

void MissionNpcManager::update(bool frozen, bool skipRoundRobin, bool holdStreaming) {
    if (tables_ == nullptr || world_ == nullptr || !world_->isOpenField()) return;
    world_->playerPosition(player_);
    adaptRadius();
    followMainArea(holdStreaming);
    evaluateDormant();
    evaluateCandidates(holdStreaming);
    if (!skipRoundRobin && registered_ > 0) {
        if (registeredBits_[cursor_]) world_->playEntryCinema(npcs_[cursor_]);
        if (++cursor_ >= std::uint32_t(registered_)) cursor_ = 0;
    }
    // The debug stops hold the characters' AI as a freeze does; spawning and retiring go on.
    const bool npcFrozen = frozen || FieldAiDebugSwitches::npcAiStopped().load(std::memory_order_relaxed) != 0;
    for (MissionNpc* n = active_.head; n != nullptr;) {
        MissionNpc* following = n->next;
        world_->updateMissionNpc(*n, frozen || n->isAiStopped());
        n = following;
    }
    stepPending(frozen, holdStreaming);
    const bool backgroundChanged = followBackground();
    followMobArea();
    spawnMob();
    for (MobNpc* m = mobActive_.head; m != nullptr;) {
        MobNpc* following = m->next;
        m->update(*this, *world_, npcFrozen);
        world_->updateMob(*m, npcFrozen);
        m = following;
    }
    if (backgroundChanged) followObjectSet();
    spawnObject();
    stepObjects(frozen, skipRoundRobin);
    evaluateInterestSlot();
    markersFrameHook();
}

}  // namespace vireo::field::ai
