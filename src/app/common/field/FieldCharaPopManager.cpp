#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::field {

FieldCharaPopManager& FieldCharaPopManager::instance() {
    static FieldCharaPopManager manager;
    return manager;
}

bool FieldCharaPopManager::hasLoadedSpec(const FixedName& spec) const {
    if (spec.isEmpty()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    for (const FixedName& loaded : loaded_)
        if (loaded == spec) return true;
    return false;
}

void FieldCharaPopManager::setLoadedSpec(std::int32_t slot, const FixedName& spec) {
    if (slot < 0 || slot >= kCharaSlots) {
        debugPrintf("[FieldCharaPopManager] character slot %d is outside 0-%d\n", slot, kCharaSlots - 1);
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    loaded_[slot] = spec;
}

namespace {
// Said once: no population loads characters in this build, so its lists stay empty.
void sayNoPopulation() {
    static std::once_flag said;
    std::call_once(said, [] { debugPrintf("[FieldCharaPopManager] no population loads characters: its lists are empty\n"); });
}
}  // namespace

std::int32_t FieldCharaPopManager::listPopEntries(std::int32_t, const FixedName&, CharaPopEntry*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

std::int32_t FieldCharaPopManager::listResourceSets(const FixedName&, CharaResourceSet*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

std::int32_t FieldCharaPopManager::listResources(CharaResourceEntry*, std::int32_t) const {
    sayNoPopulation();
    return 0;
}

bool FieldCharaPopManager::findPopEntry(const FixedName&, CharaPopEntry*) const {
    sayNoPopulation();
    return false;
}

void FieldCharaPopManager::getResourceSize(const FixedName&, std::int32_t, std::int32_t* mainBytes,
                                           std::int32_t* videoBytes) const {
    if (mainBytes != nullptr) *mainBytes = 0;
    if (videoBytes != nullptr) *videoBytes = 0;
}

namespace {
float squaredTo(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

namespace {
// Where an object NPC stands: shown, its matrix; waiting, where it will be placed.
bool objectPosition(ai::IMissionNpcWorld& world, const ai::ObjectNpc& n, float out[3]) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    if ((n.flags & ai::ObjectNpc::kShown) != 0) {
        m = n.matrix;
    } else if (n.lostItem != nullptr) {
        out[0] = n.lostItem->position.x;
        out[1] = n.lostItem->position.y;
        out[2] = n.lostItem->position.z;
        return true;
    } else if (!n.placed || !world.placementMatrix(n, &m)) {
        return false;
    }
    out[0] = m[3].x;
    out[1] = m[3].y;
    out[2] = m[3].z;
    return true;
}
}  // namespace

bool FieldCharaPopManager::updateObjects(ai::MissionNpcManager& npcs, ai::IMissionNpcWorld& world,
                                         const float player[3]) {
    using ai::ObjectNpc;
    constexpr float kShow = kShowRadius * kShowRadius, kHide = kHideRadius * kHideRadius;
    bool changed = false;
    // A shown object that may be shown no longer (its look changed, it retired) goes first,
    // else the farthest beyond the hide radius.
    std::int32_t far = -1;
    float farthest = kHide;
    for (ObjectNpc* n = npcs.activeObjects().head; n != nullptr; n = n->next) {
        if ((n->flags & 0x7u) != 0) continue;  // still coming
        float at[3];
        if (!n->canActivate(npcs, world)) {
            far = n->index;
            farthest = 3.4e38f;
        } else if (objectPosition(world, *n, at) && squaredTo(at, player) > farthest) {
            farthest = squaredTo(at, player);
            far = n->index;
        }
    }
    if (far >= 0 && npcs.deactivateObjectNpc(far)) changed = true;
    std::int32_t near = -1;
    float nearest = kShow;
    for (ObjectNpc* n = npcs.pendingObjects().head; n != nullptr; n = n->next) {
        float at[3];
        if ((n->flags & 0xfu) != 0 || !objectPosition(world, *n, at)) continue;
        if (squaredTo(at, player) < nearest) {
            nearest = squaredTo(at, player);
            near = n->index;
        }
    }
    if (near >= 0 && npcs.activateObjectNpc(near)) changed = true;
    return changed;
}

bool FieldCharaPopManager::updateMobs(ai::MissionNpcManager& npcs, ai::IMissionNpcWorld&, const float player[3]) {
    using ai::MobNpc;
    constexpr float kHide = kHideRadius * kHideRadius;
    bool changed = false;
    std::int32_t far = -1;
    float farthest = kHide;
    for (const MobNpc* m = npcs.activeMobs().head; m != nullptr; m = m->next) {
        if ((m->flags & MobNpc::kShown) == 0 || m->state() != 0) continue;  // still coming
        const float at[3] = {m->matrix[3].x, m->matrix[3].y, m->matrix[3].z};
        if (m->retireRequested()) {
            far = m->index;
            farthest = 3.4e38f;
        } else if (squaredTo(at, player) > farthest) {
            farthest = squaredTo(at, player);
            far = m->index;
        }
    }
    if (far >= 0 && npcs.deactivateMobNpc(far)) changed = true;
    // A waiting mob has no place yet: the first that the budget lets in comes.
    for (const MobNpc* m = npcs.pendingMobs().head; m != nullptr; m = m->next) {
        if ((m->flags & 0xfu) != 0) continue;
        if (npcs.activateMobNpc(m->index)) {
            changed = true;
            break;
        }
    }
    return changed;
}

void FieldCharaPopManager::updateActivation(ai::MissionNpcManager& npcs, const float player[3]) {
    using ai::MissionNpc;
    constexpr float kShow = kShowRadius * kShowRadius, kHide = kHideRadius * kHideRadius;
    bool changed = false;
    // A shown NPC that may stay no longer (its schedule keeps it away now, and she does not see
    // it) goes first, else the farthest beyond the hide radius.
    std::int32_t far = -1;
    float farthest = kHide;
    std::int32_t shown = 0;
    ai::IMissionNpcWorld* world = npcs.world();
    for (MissionNpc* n = npcs.activeNpcs().head; n != nullptr; n = n->next) {
        ++shown;
        if (n->entry == nullptr || (n->flags & MissionNpc::kShownBit) == 0 || n->state() != 0) continue;
        const float d = squaredTo(n->entry->position, player);
        if (world != nullptr && !world->canActivate(*n)) {
            far = n->ownIndex;
            farthest = 3.4e38f;
        } else if (d > farthest) {
            farthest = d;
            far = n->ownIndex;
        }
    }
    if (far >= 0 && npcs.deactivateMissionNpc(far)) {
        changed = true;
        --shown;
    }
    // The nearest idle waiting NPC within the show radius comes, while there is room.
    std::int32_t near = -1;
    float nearest = kShow;
    for (const MissionNpc* n = npcs.pendingNpcs().head; n != nullptr && shown < kMaxPopulation; n = n->next) {
        if (n->entry == nullptr || (n->flags & 0xfu) != 0) continue;
        const float d = squaredTo(n->entry->position, player);
        if (d < nearest) {
            nearest = d;
            near = n->ownIndex;
        }
    }
    if (near >= 0 && npcs.activateMissionNpc(near)) {
        changed = true;
        ++shown;
    }
    if (world != nullptr && updateObjects(npcs, *world, player)) changed = true;
    // Passers-by come once the named people and objects have settled, and come and go as the
    // budget and her walk let them: they do not hold the steady state that the zone's start
    // and the loaders wait for.
    if (world != nullptr && !changed && state_ == kSteady) updateMobs(npcs, *world, player);
    shown_ = shown;
    state_ = changed ? kRating : kSteady;
}

}  // namespace vireo::field
