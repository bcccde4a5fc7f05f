// The object NPCs: registration, activation by index, the object set of the current background
// and its spawn order, one spawn a frame, and the pending queue that retires them.
#include "MissionNpcManagerLocal.h"

#include <app/common/field/ai/FieldAiUtility.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::field::ai {
using namespace detail;

namespace {
constexpr std::uint32_t kDataCode = 19;

void clearObject(ObjectNpc& n) {
    n.flags &= BaseNpc::kIndexMask << BaseNpc::kIndexShift;  // the pool index stays
    n.name = FixedName{};
    n.placed = false;
    n.lostItem = nullptr;
    n.objectWord = 0;
}

inline void rotate(ObjectNpcList& l) {
    if (l.head != nullptr && l.head != l.tail) {
        ObjectNpc* n = l.head;
        remove(l, n);
        append(l, n);
    }
}
}  // namespace

bool MissionNpcManager::registerObjectNpc(const FixedName& instance, std::int32_t index) {
    if (index < 0 || index >= kObjectNpcs || objectRegistered_[index]) return false;
    ObjectNpc* n = &objects_[index];
    *n = ObjectNpc{};
    n->index = index;
    n->instance = instance;
    n->init(index);
    if (world_ != nullptr) {
        world_->initObject(*n);
        world_->resetObject(*n);
    }
    append(objectFree_, n);
    objectRegistered_[index] = true;
    return true;
}

bool MissionNpcManager::activateObjectNpc(std::int32_t index) {
    ObjectNpc* n = object(index);
    if (n == nullptr || (n->flags & 0xf) != 0 || n->name.isEmpty() || world_ == nullptr) return false;
    // The object's own rules first (placement, retire, look, timers, spec, suspend), then the
    // world's.
    if (!n->canActivate(*this, *world_) || !world_->canActivateObject(*n)) return false;
    remove(objectPending_, n);
    append(objectActive_, n);
    n->flags |= ObjectNpc::kShown;
    n->start(*world_);
    world_->startObject(*n);
    return true;
}

bool MissionNpcManager::deactivateObjectNpc(std::int32_t index) {
    ObjectNpc* n = object(index);
    if (n == nullptr || (n->flags & ObjectNpc::kShown) == 0 || (n->flags & ObjectNpc::kTimedMotion) != 0 ||
        world_ == nullptr)
        return false;
    remove(objectActive_, n);
    n->deactivate(*this, *world_);
    if (n->flags & ObjectNpc::kRetire) {
        // A retired lost item (taken, or displaced by a newer one) gives its node back: kept
        // placed, it would hold its slot for good.
        releaseLostItem(n->lostItem);
        world_->resetObject(*n);
        clearObject(*n);
        append(objectFree_, n);
    } else {
        append(objectPending_, n);
    }
    world_->deactivateObject(*n);
    return true;
}

std::int32_t MissionNpcManager::deactivateAllObjects() {
    std::int32_t count = 0;
    for (ObjectNpc* n = objectActive_.head; n != nullptr;) {
        ObjectNpc* following = n->next;
        if (deactivateObjectNpc(n->index)) ++count;
        n = following;
    }
    return count;
}

bool MissionNpcManager::followBackground() {
    const FixedName current = world_->backgroundName();
    if (current == background_) return false;
    previousBackground_ = background_;
    background_ = current;
    return true;
}

// A new background's object set: the spawn order walks its names in column order, and every
// object NPC of the old set retires (a name the new set keeps spawns again once it is free).
void MissionNpcManager::followObjectSet() {
    bool resident = false;
    const std::uint8_t* set = world_->findObjectSet(background_, &resident);
    if (resident)
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode,
                         "SceneパックにFaObjectList.kvqの読み込みできなかったため、residentに入っている方を使用した");
    if (set == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "DatasheetElementFaObjListがないです[%s]",
                         background_.c_str());
        return;
    }
    const std::uint8_t* previous = objectSet_;
    objectSet_ = set;
    rebuildObjectOrder(previous, set);
}

namespace {
std::int32_t compareKeys(const FixedName& a, const FixedName& b) {
    const FixedName::SortKey ka = FixedName::toSortKey(a), kb = FixedName::toSortKey(b);
    if (ka.high != kb.high) return ka.high < kb.high ? -1 : 1;
    if (ka.low != kb.low) return ka.low < kb.low ? -1 : 1;
    return 0;
}
std::int32_t setLength(const FixedName* names) {
    std::int32_t n = 0;
    if (names != nullptr)
        while (n < MissionNpcManager::kObjectNpcs && !names[n].isEmpty()) ++n;
    return n;
}
}  // namespace

void MissionNpcManager::retireObject(const FixedName& name) {
    for (ObjectNpc* n = objectActive_.head; n != nullptr; n = n->next)
        if (n->name == name) {
            n->flags |= ObjectNpc::kRetire;
            return;
        }
    for (ObjectNpc* n = objectPending_.head; n != nullptr; n = n->next) {
        if (n->name != name) continue;
        if (world_ != nullptr && world_->hasLiveSceneObject(name)) {
            n->flags |= ObjectNpc::kRetire;
        } else {
            remove(objectPending_, n);
            if (world_ != nullptr) world_->resetObject(*n);
            n->flags &= BaseNpc::kIndexMask << BaseNpc::kIndexShift;
            n->name = FixedName{};
            append(objectFree_, n);
        }
        return;
    }
}

void MissionNpcManager::rebuildObjectOrderNames(const FixedName* previous, const FixedName* next) {
    bool unspent[kObjectNpcs] = {};
    for (std::uint32_t p = orderPosition_; p < orderLength_ && p < std::uint32_t(kObjectNpcs); ++p)
        unspent[spawnOrder_[p] % kObjectNpcs] = true;
    orderLength_ = orderPosition_ = 0;
    // Unsorted lists still end within the order: at most 128 appends.
    auto queue = [this](std::int32_t index) {
        if (orderLength_ < std::uint32_t(kObjectNpcs)) spawnOrder_[orderLength_++] = std::uint8_t(index);
    };
    const std::int32_t np = setLength(previous), nn = setLength(next);
    std::int32_t i = 0, j = 0;
    while (i < np || j < nn) {
        const std::int32_t c = i >= np ? -1 : j >= nn ? 1 : compareKeys(previous[i], next[j]);
        if (c == 0) {
            if (unspent[i]) queue(j);
            ++i;
            ++j;
        } else if (c > 0) {
            if (!unspent[i]) retireObject(previous[i]);
            ++i;
        } else {
            queue(j++);
        }
    }
}

void MissionNpcManager::rebuildObjectOrder(const std::uint8_t* previous, const std::uint8_t* next) {
    FixedName before[kObjectSetNames], after[kObjectSetNames];
    for (std::int32_t k = 0; k < kObjectSetNames; ++k) {
        if (previous != nullptr) before[k] = FixedName::fromText(kObjectSetNameAccessors[k](previous));
        if (next != nullptr) after[k] = FixedName::fromText(kObjectSetNameAccessors[k](next));
    }
    rebuildObjectOrderNames(previous != nullptr ? before : nullptr, after);
}

void MissionNpcManager::spawnObject() {
    if (objectSet_ == nullptr) return;
    if (orderPosition_ >= orderLength_) {
        spawnLostItem();
        return;
    }
    const char* text = kObjectSetNameAccessors[spawnOrder_[orderPosition_]](objectSet_);
    if (text[0] == '\0') {
        orderPosition_ = kObjectNpcs;
        return;
    }
    const FixedName name = FixedName::fromText(text);
    ObjectNpc* n = objectFree_.head;
    if (n == nullptr || world_->isObjectNameUsed(name)) return;
    ++orderPosition_;
    // A name without an object definition has nothing to spawn: the NPC stays free.
    if (!world_->setUpObject(*n, name)) return;
    remove(objectFree_, n);
    n->name = name;
    n->placed = true;
    append(objectPending_, n);
}

void MissionNpcManager::spawnLostItem() {
    ObjectNpc* n = objectFree_.head;
    if (n == nullptr) return;
    DropItem* item = nextLostItem();
    if (item == nullptr) return;
    if (!ObjectNpc::isLostItemNameFree(*world_, item->slot())) {
        releaseLostItem(item);
        return;
    }
    // Without its slot's object definition the item has nothing to show it: given back, and
    // the NPC stays free.
    if (!n->placeLostItem(*world_, item)) {
        world_->resetObject(*n);
        clearObject(*n);
        releaseLostItem(item);
        return;
    }
    remove(objectFree_, n);
    n->placed = false;
    append(objectPending_, n);
}

ObjectNpc* MissionNpcManager::lostItemWithin(const float at[3], float reach) {
    ObjectNpc* nearest = nullptr;
    float best = reach * reach;
    for (ObjectNpc* n = objectActive_.head; n != nullptr; n = n->next) {
        // Shown and done coming (its activation over), not taken yet.
        if (n->lostItem == nullptr || (n->flags & ObjectNpc::kShown) == 0 || (n->flags & ObjectNpc::kStateMask) != 0 ||
            (n->flags & ObjectNpc::kRetire) != 0)
            continue;
        const float dx = n->lostItem->position.x - at[0], dy = n->lostItem->position.y - at[1],
                    dz = n->lostItem->position.z - at[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d <= best) {
            best = d;
            nearest = n;
        }
    }
    return nearest;
}

void MissionNpcManager::takeLostItem(ObjectNpc& npc) { npc.flags |= ObjectNpc::kRetire; }

void MissionNpcManager::stepObjects(bool frozen, bool skipRoundRobin) {
    if (!skipRoundRobin && objectActive_.head != nullptr) {
        world_->objectScriptHook(*objectActive_.head);
        rotate(objectActive_);
    }
    for (ObjectNpc* n = objectActive_.head; n != nullptr;) {
        ObjectNpc* following = n->next;
        n->update(*world_, frozen);
        n->refreshStyle(*this, *world_);
        world_->updateObject(*n, frozen);
        n = following;
    }
    ObjectNpc* n = objectPending_.head;
    if (n == nullptr) return;
    if (!skipRoundRobin) world_->objectScriptHook(*n);
    world_->updateObject(*n, frozen);
    remove(objectPending_, n);
    // Frozen, the queue keeps every NPC; a retired one leaves once its scene object is gone,
    // as does a lost item that may not show, which is given back.
    const bool leaves = n->lostItem != nullptr ? !n->canActivate(*this, *world_) : (n->flags & ObjectNpc::kRetire) != 0;
    if (!frozen && leaves && !world_->hasLiveSceneObject(n->name)) {
        releaseLostItem(n->lostItem);
        world_->resetObject(*n);
        clearObject(*n);
        append(objectFree_, n);
    } else {
        append(objectPending_, n);
    }
}

}  // namespace vireo::field::ai
