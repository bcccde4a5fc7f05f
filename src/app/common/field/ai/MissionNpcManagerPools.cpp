// Registration, binding, activation and reset of the mission-NPC pool.
#include "MissionNpcManagerLocal.h"

#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GroupFactor.h>

#include <util/lib_sys/DebugLog.h>

#include <initializer_list>

namespace vireo::field::ai {
using namespace detail;

// Bound entries sit on the lists of the tables attached at that time, and resetPopulation unlinks
// them through tables_. Reset the population before attaching other tables.
void MissionNpcManager::attach(scene::SceneNpcTables* tables, IMissionNpcWorld* world) {
    tables_ = tables;
    world_ = world;
}

// Picks the AI data id from two spec words; the callers take 0 as nothing to load. 0xffe also has
// bit 0x800 set, so it must be tested first. An aiWord of 0x123 gives 291; 0x801 with a numberWord
// of 0x1005 gives 0x1005 & 0x7ff = 5.
std::int32_t missionNpcAiDataId(std::uint32_t aiWord, std::uint32_t numberWord) {
    const std::uint32_t value = aiWord & 0xfff;
    if (value == 0xffe) return 0;
    if (value & 0x800) return std::int32_t(numberWord & 0x7ff);
    return std::int32_t(value);
}

bool MissionNpcManager::registerMissionNpc(const FixedName& instance, std::int32_t index) {
    if (index < 0 || index >= kMissionNpcs) return false;
    MissionNpc* n = &npcs_[index];
    if (registeredBits_[index]) {
        // Registered again: take it off whatever list holds it first.
        if (n->entry != nullptr) return false;
        // An NPC without an entry is on the free list. It must be unlinked before the assignment
        // below wipes its links, or its neighbours would still point at it. The count lowered here
        // is raised again at the end, so registering twice leaves registered_ as it was.
        remove(free_, n);
        --registered_;
    }
    *n = MissionNpc{};
    n->instance = instance;
    n->owner = this;
    n->init(index);
    append(free_, n);
    registeredBits_[index] = true;
    ++registered_;
    return true;
}

void MissionNpcManager::prepareMap(std::int32_t /*map*/) {
    for (std::int32_t& count : layoutCounts_) count = 0;
}

std::int32_t MissionNpcManager::layoutNpcCount(std::int32_t kind) const {
    return kind >= 0 && kind < 3 ? layoutCounts_[kind] : 0;
}

bool MissionNpcManager::registerLayoutNpc(std::int32_t kind, const FixedName& instance, std::int32_t number) {
    if (kind < 0 || kind >= 3) return false;
    // Holds the highest number seen plus one, not the number of calls: numbers 0 and 7 give 8. It
    // rises even when the pool then refuses the NPC.
    if (number >= layoutCounts_[kind]) layoutCounts_[kind] = number + 1;
    if (kind == 0) return registerMissionNpc(instance, number);
    if (kind == 1) return registerMobNpc(instance, number);
    return registerObjectNpc(instance, number);
}

// Ties an NPC to an entry but moves neither between lists; evaluateCandidates does that around the
// call. The version in bits 0-4 is copied to bits 5-9, so runBits 0x03 becomes 0x63 and
// versionMatches holds until the entry's version changes.
void MissionNpcManager::bind(MissionNpc* npc, scene::DatasheetElementNpcDef* entry) {
    npc->entry = entry;
    npc->boundIndex = std::int32_t(entry->index & 0x7ffu);
    npc->flags &= ~0xfu;
    npc->rowCheck = 0;
    // The NPC takes the entry's current version; a later change of the entry retires it.
    entry->runBits = (entry->runBits & ~(0x1fu << 5)) | (entry->runBits & 0x1f) << 5;
}

// Clears what binding and activation left on the NPC. List moves are the caller's work, and a
// caller that still needs the entry must read it first, since the pointer is null afterwards.
void MissionNpcManager::unbind(MissionNpc* npc) {
    // Parked under its own name again, the placeholder released.
    if (world_ != nullptr) npc->unbindEntry(*world_);
    else npc->objectName = FixedName{};
    npc->placeholder = -1;
    npc->entry = nullptr;
    npc->flags = 0;
    if (world_ != nullptr) npc->endStart(*world_);
    npc->scriptTaskId = -1;
    npc->specName = FixedName{};
    npc->specRecord = nullptr;
    for (const std::uint8_t*& p : npc->parts) p = nullptr;
    npc->battleId = npc->battleGroup = -1;
    npc->hasDefinition = false;
    npc->claimedPoint = FixedName{};
    npc->rowCheck = 0;
}

namespace {
// kShown lies within the low four bits that activation requires to be zero, so a shown NPC cannot
// be activated twice; kTimedMotion lies outside them.
constexpr std::uint32_t kShown = 1u << 3, kTimedMotion = 1u << 6;
}

bool MissionNpcManager::activateMissionNpc(std::int32_t index) {
    MissionNpc* n = npc(index);
    // A bound NPC with its low four bits clear is on the pending list, which the removal below
    // relies on. All checks come before the first change, so a refusal leaves the NPC as it was.
    if (n == nullptr || n->entry == nullptr || (n->flags & 0xf) != 0 || world_ == nullptr) return false;
    if (!n->rowsSound(*world_) || !world_->canActivate(*n)) return false;
    remove(pending_, n);
    append(active_, n);
    n->flags |= kShown;
    // deactivateMissionNpc works out the id again from the same words, so request and release
    // match only if the words stay the same while the NPC is shown.
    std::uint32_t aiWord = 0, numberWord = 0;
    if (world_->charaSpecWords(*n, &aiWord, &numberWord))
        if (const std::int32_t id = missionNpcAiDataId(aiWord, numberWord)) world_->requestAiData(id);
    world_->startMissionNpc(*n);
    return true;
}

bool MissionNpcManager::deactivateMissionNpc(std::int32_t index) {
    MissionNpc* n = npc(index);
    if (n == nullptr || (n->flags & kShown) == 0 || (n->flags & kTimedMotion) != 0 || world_ == nullptr) return false;
    std::uint32_t aiWord = 0, numberWord = 0;
    if (world_->charaSpecWords(*n, &aiWord, &numberWord))
        if (const std::int32_t id = missionNpcAiDataId(aiWord, numberWord)) world_->releaseAiData(id);
    remove(active_, n);
    // The NPC stays bound to its entry; stepPending later decides whether it is kept or freed.
    append(pending_, n);
    n->flags &= ~kShown;
    world_->deactivateMissionNpc(*n);
    return true;
}

std::int32_t MissionNpcManager::deactivateAll() {
    std::int32_t count = 0;
    for (MissionNpc* n = active_.head; n != nullptr;) {
        // Read before the call, because moving the NPC to the pending list clears its next link
        // and the walk would end after one NPC.
        MissionNpc* following = n->next;
        if (deactivateMissionNpc(std::int32_t(n - npcs_))) ++count;
        n = following;
    }
    return count;
}

bool MissionNpcManager::registerMobNpc(const FixedName& instance, std::int32_t index) {
    // Unlike a mission NPC, a mob cannot be registered a second time.
    if (index < 0 || index >= kMobNpcs || mobRegistered_[index]) return false;
    MobNpc* m = &mobs_[index];
    *m = MobNpc{};
    m->index = index;
    m->instance = instance;
    m->init(index);
    if (world_ != nullptr) {
        world_->initMob(*m);
        world_->resetMob(*m);
    }
    append(mobFree_, m);
    mobRegistered_[index] = true;
    return true;
}

bool MissionNpcManager::activateMobNpc(std::int32_t index) {
    MobNpc* m = mob(index);
    // Only a mob waiting on the pending list can be shown.
    if (m == nullptr || (m->flags & 0xf) != 0 || m->spec < 0 || world_ == nullptr) return false;
    // A free mob has spec -1 and was turned away above, so the mob here is on the pending list.
    if (!world_->canActivateMob(*m) || !m->canActivate(*this, *world_)) return false;
    remove(mobPending_, m);
    append(mobActive_, m);
    m->flags |= MobNpc::kShown;
    m->start(*world_);
    world_->startMob(*m);
    return true;
}

bool MissionNpcManager::deactivateMobNpc(std::int32_t index) {
    MobNpc* m = mob(index);
    if (m == nullptr || (m->flags & MobNpc::kShown) == 0 || (m->flags & MobNpc::kTimedMotion) != 0 ||
        world_ == nullptr)
        return false;
    remove(mobActive_, m);
    m->deactivate(*this, *world_);
    m->flags &= ~MobNpc::kShown;
    if (m->flags & MobNpc::kRetire) {
        world_->resetMob(*m);
        // Keeps only the pool index, which also drops kRetire; otherwise the mob would retire
        // again after its next use.
        m->flags &= BaseNpc::kIndexMask << BaseNpc::kIndexShift;
        m->spec = -1;
        m->specName = FixedName{};
        append(mobFree_, m);
    } else {
        append(mobPending_, m);
    }
    world_->deactivateMob(*m);
    return true;
}

std::int32_t MissionNpcManager::deactivateAllMobs() {
    std::int32_t count = 0;
    for (MobNpc* m = mobActive_.head; m != nullptr;) {
        MobNpc* following = m->next;
        if (deactivateMobNpc(m->index)) ++count;
        m = following;
    }
    return count;
}

// Pending mobs are not shown: once retired they are reset and free at once.
void MissionNpcManager::retirePendingMobs() {
    while (MobNpc* m = mobPending_.head) {
        remove(mobPending_, m);
        if (world_ != nullptr) world_->resetMob(*m);
        m->flags &= BaseNpc::kIndexMask << BaseNpc::kIndexShift;
        m->spec = -1;
        m->specName = FixedName{};
        append(mobFree_, m);
    }
    // A shown mob leaves once it is hidden.
    for (MobNpc* m = mobActive_.head; m != nullptr; m = m->next) m->flags |= MobNpc::kRetire;
}

// A hidden mob needs room for one more, so active must be below both limits. A shown mob is
// already counted, so equality is enough, and it is checked only when strict. With target 10,
// budget 12 and 10 active, a hidden mob is refused and a shown one stays; at 11 active a shown one
// stays only if not strict.
bool MissionNpcManager::mobBudgetAllows(std::int32_t active, std::int32_t budget, std::int32_t target, bool shown,
                                        bool strict) {
    if (!shown) return budget > 0 && active < target && active < budget;
    return !strict || (budget > 0 && active <= target && active <= budget);
}

bool MissionNpcManager::mobMayActivate(bool shown) const {
    // An NPC block refuses shown mobs too, whether or not the limit is strict.
    if (getNpcBlock() != 0) return false;
    return mobBudgetAllows(mobActive_.count, std::int32_t(mobBudget_), std::int32_t(targetMobs_), shown,
                           strictMobLimit_);
}

bool MissionNpcManager::isPopulationFull() const {
    // Shown mission NPCs count against the mob target as well. The product is cut to a whole
    // number: a target of 7 gives 5.6, so 5 are enough, and a target of 0 is full with nobody
    // shown.
    return mobActive_.count + active_.count >= std::int32_t(float(targetMobs_) * 0.8f);
}

FixedName MissionNpcManager::getMobAreaName() const {
    return mobArea_ != nullptr ? copyNameColumn(mobArea_, 0) : FixedName{};
}

bool MissionNpcManager::isTalkPackReady() {
    if (world_ == nullptr) return true;
    // Stops at the first shown NPC whose pack is not loaded, so one call reports at most one name;
    // with nobody shown the answer is true.
    for (const MissionNpc* n = active_.head; n != nullptr; n = n->next)
        if (!world_->isTalkPackLoaded(*n)) {
            reportDebugError(nullptr, __FILE__, __LINE__, 19, "対象アクターTalkPack準備中 <%s>", n->objectName.c_str());
            return false;
        }
    return true;
}

void MissionNpcManager::resetPopulation() {
    if (world_ != nullptr)
        for (std::int32_t id = 3001; id <= 3004; ++id) world_->releaseAiData(id);
    releaseInterests();
    for (MissionNpcList* l : {&pending_, &active_})
        while (MissionNpc* n = l->head) {
            remove(*l, n);
            append(free_, n);
            // The entry must change lists before unbind below clears the pointer to it.
            if (tables_ != nullptr && n->entry != nullptr) {
                remove(tables_->npcLists[kPlaced], n->entry);
                append(tables_->npcLists[kDormant], n->entry);
            }
            unbind(n);
        }
    if (tables_ != nullptr) {
        EntryList& dormant = tables_->npcLists[kDormant];
        // Sweeps up the entries that no NPC held, so that followMainArea can sort them all again
        // from the dormant list.
        for (std::int32_t l : {kCandidate, kPlaced})
            while (Entry* e = tables_->npcLists[l].first) {
                remove(tables_->npcLists[l], e);
                append(dormant, e);
            }
    }
    retirePendingMobs();
    while (ObjectNpc* n = objectPending_.head) {
        remove(objectPending_, n);
        if (world_ != nullptr) world_->resetObject(*n);
        n->flags &= BaseNpc::kIndexMask << BaseNpc::kIndexShift;
        n->name = FixedName{};
        append(objectFree_, n);
    }
    clearGroupFactors();
    // With the name empty and no previous set, the next named background counts as a change and
    // its whole object set is queued.
    background_ = previousBackground_ = FixedName{};
    objectSet_ = nullptr;
    orderLength_ = orderPosition_ = 0;
    // No area has mask 0, so the next valid area counts as new and its AI data is requested again.
    mainAreaMask_ = 0;
    cursor_ = 0;
    mobArea_ = mobList_ = nullptr;
    // Forgetting the list name makes followMobArea look the list up again even if the area still
    // names the same one.
    mobListName_ = mobScriptArg_ = FixedName{};
    mobCursor_ = mobBudget_ = targetMobs_ = 0;
}

}  // namespace vireo::field::ai
