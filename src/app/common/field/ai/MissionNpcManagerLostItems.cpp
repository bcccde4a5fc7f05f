// The lost-item pool: items the player dropped wait on the pending list until one of the five
// placed slots is free.
#include "MissionNpcManagerLocal.h"

#include <cstring>
#include <initializer_list>

namespace vireo::field::ai {
using namespace detail;
using Varn::Kiva::Engine::Math::Vector;

namespace {
void remove(DropItemList& l, DropItem* n) { unlink(l, n, &DropItemList::head, &DropItemList::tail); }
void append(DropItemList& l, DropItem* n) { pushBack(l, n, &DropItemList::head, &DropItemList::tail); }
// Tells by pointer whether a node is on a list. unlink lowers the count whatever list the node is
// on, so releaseLostItem asks here first.
bool contains(const DropItemList& l, const DropItem* n) {
    for (const DropItem* d = l.head; d != nullptr; d = d->next)
        if (d == n) return true;
    return false;
}
}  // namespace

// Threads the nodes of drops_ into one list in array order. append rewrites both links of a node,
// so this must not run while a node is pending or placed.
DropItemList MissionNpcManager::initialDrops() {
    DropItemList l;
    for (DropItem& d : drops_) append(l, &d);
    return l;
}

bool MissionNpcManager::queueLostItem(const LostItem& item) {
    // With no free node the new item is refused; nothing already queued or placed makes way for
    // it.
    if (world_ == nullptr || !world_->mayDropItem(item.name) || dropFree_.head == nullptr) return false;
    DropItem* d = dropFree_.head;
    remove(dropFree_, d);
    d->first = item.first;
    d->name = item.name;
    d->position = item.position;
    d->timer = 0;
    // Assigned whole, so the slot number of the node's earlier use is gone; nextLostItem puts in
    // the new one.
    d->slotWord = (item.firstFlag ? DropItem::kFirstFlag : 0u) | (item.secondFlag ? DropItem::kSecondFlag : 0u);
    append(dropPending_, d);
    return true;
}

DropItem* MissionNpcManager::nextLostItem() {
    if (dropPlaced_.count >= kPlacedDropItems || dropPending_.head == nullptr) return nullptr;
    bool used[kPlacedDropItems] = {};
    // Marks the slots in use so that the lowest free one is taken: with 0, 1 and 3 held, the item
    // gets slot 2.
    for (const DropItem* d = dropPlaced_.head; d != nullptr; d = d->next)
        if (d->slot() < kPlacedDropItems) used[d->slot()] = true;
    std::uint32_t slot = 0;
    while (used[slot]) ++slot;  // fewer than five placed: one is free
    DropItem* d = dropPending_.head;
    remove(dropPending_, d);
    // Only the slot bits change; getLostItemMarkers still needs the two flags.
    d->slotWord = (d->slotWord & ~DropItem::kSlotMask) | slot;
    append(dropPlaced_, d);
    return d;
}

void MissionNpcManager::releaseLostItem(DropItem* node) {
    // Callers may pass an NPC's lostItem unchecked: null, or a node already given back, changes
    // nothing.
    if (node == nullptr || !contains(dropPlaced_, node)) return;
    remove(dropPlaced_, node);
    append(dropFree_, node);
}

bool MissionNpcManager::isLostItemKept(const DropItem* node) const {
    // Placed items are appended, so the head is the oldest. It alone is given up, and only while
    // all slots are taken and another item waits.
    return !(dropPending_.count > 0 && dropPlaced_.count >= kPlacedDropItems && node == dropPlaced_.head);
}

bool MissionNpcManager::isDropPositionFree(const Vector& position) const {
    for (const DropItemList* l : {&dropPlaced_, &dropPending_})
        for (const DropItem* d = l->head; d != nullptr; d = d->next) {
            const float dx = d->position.x - position.x, dy = d->position.y - position.y,
                        dz = d->position.z - position.z;
            // Compares squared lengths, so no root is needed; an item exactly 1.0 away still
            // blocks the position.
            if (dx * dx + dy * dy + dz * dz <= 1.0f) return false;
        }
    return true;
}

std::int32_t MissionNpcManager::getLostItemMarkers(Vector first[5], Vector second[5], Vector third[5]) const {
    for (std::int32_t i = 0; i < 5; ++i) first[i] = second[i] = third[i] = Vector{};
    std::int32_t n = 0;
    auto put = [&](const DropItem& d) {
        first[n] = d.first;
        static_assert(sizeof(FixedName) == sizeof(Vector), "a name fills one vector");
        // The name's bytes are copied unchanged, so this vector holds text and not coordinates.
        std::memcpy(static_cast<void*>(&second[n]), &d.name, sizeof(Vector));
        third[n] = d.position;
        // The first flag wins: an item with both flags gives 0, the second alone 2, neither 1.
        third[n].w = (d.slotWord & DropItem::kFirstFlag) != 0 ? 0.0f
                     : (d.slotWord & DropItem::kSecondFlag) != 0 ? 2.0f : 1.0f;
        ++n;
    };
    // Newest first, pending before placed: two pending and five placed items with timer 0 give the
    // two pending and the three newest placed.
    for (const DropItem* d = dropPending_.tail; d != nullptr && n < 5; d = d->prev) put(*d);
    for (const DropItem* d = dropPlaced_.tail; d != nullptr && n < 5; d = d->prev)
        if (d->timer == 0) put(*d);
    return n;
}

}  // namespace vireo::field::ai
