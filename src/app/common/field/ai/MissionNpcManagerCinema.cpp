// The cinema pools NPCs borrow their trigger instances from, and the script's operations and
// markers.
#include "MissionNpcManagerLocal.h"

#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::field::ai {
using namespace detail;

namespace {
constexpr std::uint32_t kDataCode = 19;
// Indexed by the numeric value of NpcCinemaKind, in the same order as kPoolName, so a new kind
// needs an entry in both arrays.
constexpr std::int32_t kCapacity[] = {48, 32, 48, 32, 32};
constexpr const char* kPoolName[] = {"ActionCinema", "ActionCinemaBox", "TreasureCinema", "CallBackCinema",
                                     "CallBackCinemaBox"};
constexpr std::uint32_t kEntryOperation = 1u << 12;
constexpr std::uint32_t kObjectOperation = 1u << 1;

void removeCinema(NpcCinemaList& l, NpcCinema* c) { unlink(l, c, &NpcCinemaList::head, &NpcCinemaList::tail); }
void appendCinema(NpcCinemaList& l, NpcCinema* c) { pushBack(l, c, &NpcCinemaList::head, &NpcCinemaList::tail); }
void removeItem(OperationList& l, OperationItem* i) { unlink(l, i, &OperationList::head, &OperationList::tail); }
void appendItem(OperationList& l, OperationItem* i) { pushBack(l, i, &OperationList::head, &OperationList::tail); }

// Walks from the head and returns the first match. The add methods do not look for duplicates, so
// a name added twice takes two items and each removal drops one of them.
OperationItem* findItem(const OperationList& l, const FixedName& name) {
    for (OperationItem* i = l.head; i != nullptr; i = i->next)
        if (i->name == name) return i;
    return nullptr;
}
}  // namespace

std::int32_t MissionNpcManager::cinemaCapacity(NpcCinemaKind kind) {
    const std::int32_t k = std::int32_t(kind);
    return k >= 0 && k < std::int32_t(NpcCinemaKind::Count) ? kCapacity[k] : 0;
}

// Hands out pool elements in array order and puts each on the free list. With kind value 1 the
// capacity is 32, so the 33rd registration returns false and changes nothing.
bool MissionNpcManager::registerCinema(NpcCinemaKind kind, const FixedName& instance) {
    const std::int32_t k = std::int32_t(kind);
    if (k < 0 || k >= std::int32_t(NpcCinemaKind::Count)) return false;
    CinemaPool& pool = cinemas_[k];
    if (pool.registered >= kCapacity[k]) return false;
    NpcCinema* c = &pool.elements[pool.registered++];
    *c = NpcCinema{};
    c->instance = instance;
    appendCinema(pool.free, c);
    return true;
}

NpcCinema* MissionNpcManager::acquireCinema(NpcCinemaKind kind) {
    const std::int32_t k = std::int32_t(kind);
    if (k < 0 || k >= std::int32_t(NpcCinemaKind::Count)) return nullptr;
    CinemaPool& pool = cinemas_[k];
    // Taken from the head, while releaseCinema appends at the tail, so the cinema that has been
    // free longest is lent first.
    NpcCinema* c = pool.free.head;
    if (c == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode,
                         "%sが枯渇しました。非常に危険な状態です。至急担当者に連絡してください", kPoolName[k]);
        return nullptr;
    }
    removeCinema(pool.free, c);
    appendCinema(pool.used, c);
    // Release leaves the size bytes alone, so they are set to 0xFF here to wipe what the previous
    // borrower stored.
    std::memset(c->size, 255, sizeof c->size);
    // releaseCinema tests this flag, which makes a second release of the same cinema a no-op.
    c->inUse = true;
    return c;
}

void MissionNpcManager::releaseCinema(NpcCinemaKind kind, NpcCinema* cinema) {
    const std::int32_t k = std::int32_t(kind);
    if (cinema == nullptr || k < 0 || k >= std::int32_t(NpcCinemaKind::Count)) return;
    CinemaPool& pool = cinemas_[k];
    // Unlinking a cinema that is not on the used list would corrupt both lists and their counts.
    if (!cinema->inUse || cinema < pool.elements || cinema >= pool.elements + pool.registered) return;
    cinema->inUse = false;
    removeCinema(pool.used, cinema);
    appendCinema(pool.free, cinema);
}

// Threads the elements of items_ through their own links and returns just the list ends. Calling
// it while items sit on operations_ or markers_ would relink them under those lists.
OperationList MissionNpcManager::initialItems() {
    OperationList l;
    for (OperationItem& i : items_) appendItem(l, &i);
    return l;
}

// The first letter of the name picks the table: 'e' for the NPC entries, 'p' for the object
// definitions. Other names, or absent tables, leave nothing marked, yet the callers still list the
// operation.
void MissionNpcManager::markOperation(const FixedName& name, bool on) {
    if (tables_ == nullptr) return;
    const char* text = name.c_str();
    if (text[0] == 'e') {
        // A mission NPC's chara spec is named after its entry: "en_npc_%04d" is entry n - 1001.
        int number = 0;
        if (std::sscanf(text, "en_npc_%d", &number) != 1) return;
        // "en_npc_1005" gives entry 4; "en_npc_0999" gives -2 and is rejected by the range check
        // below.
        const std::int32_t entry = number - 1001;
        if (entry < 0 || entry >= scene::SceneNpcTables::kNpcCount) return;
        std::uint32_t& word = tables_->npcs[entry].index;
        // The word carries other bits too, so just the operation bit is set or cleared.
        word = on ? word | kEntryOperation : word & ~kEntryOperation;
    } else if (text[0] == 'p') {
        for (scene::DatasheetElementFaObjDef& d : tables_->faObjs) {
            // Elements without a row are skipped before their name is compared; the first match
            // ends the search.
            if (d.row == nullptr || !(d.name == name)) continue;
            d.runBits = on ? d.runBits | kObjectOperation : d.runBits & ~kObjectOperation;
            return;
        }
    }
}

// Operations and markers draw from the same free list, so each marker held leaves one item fewer
// for operations.
bool MissionNpcManager::addOperation(const FixedName& name) {
    OperationItem* i = freeItems_.head;
    if (i == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "Operation設定が限界です %s <MAX:%d>", name.c_str(),
                         kOperationItems);
        return false;
    }
    removeItem(freeItems_, i);
    i->name = name;
    markOperation(name, true);
    appendItem(operations_, i);
    return true;
}

bool MissionNpcManager::removeOperation(const FixedName& name) {
    OperationItem* i = findItem(operations_, name);
    if (i == nullptr) return false;
    // The name may be a reference into the item itself, as when clearOperations calls, so it must
    // stay intact until this is done.
    markOperation(name, false);
    removeItem(operations_, i);
    appendItem(freeItems_, i);
    return true;
}

bool MissionNpcManager::addMarker(const FixedName& name) {
    OperationItem* i = freeItems_.head;
    if (i == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "Operation設定が限界です %s <MAX:%d>", name.c_str(),
                         kOperationItems);
        return false;
    }
    removeItem(freeItems_, i);
    i->name = name;
    // Adding a marker does not touch the scene object; its flag is lowered when markersFrameHook
    // next runs.
    appendItem(markers_, i);
    return true;
}

bool MissionNpcManager::removeMarker(const FixedName& name) {
    OperationItem* i = findItem(markers_, name);
    if (i == nullptr) return false;
    // Raises the flag that markersFrameHook keeps lowering; once the item is off the list, the
    // hook no longer lowers it for this entry.
    if (world_ != nullptr) world_->setSceneObjectFlag8(name, true);
    removeItem(markers_, i);
    appendItem(freeItems_, i);
    return true;
}

// keep spares the operations, while markers are dropped either way. Both loops end because each
// removal takes an item off the list whose head they test.
void MissionNpcManager::clearOperations(bool keep) {
    if (!keep)
        while (OperationItem* i = operations_.head) removeOperation(i->name);
    while (OperationItem* i = markers_.head) removeMarker(i->name);
}

// Lowers the flag again for each listed marker on every call, so a value set elsewhere in between
// does not last.
void MissionNpcManager::markersFrameHook() {
    if (world_ == nullptr) return;
    for (const OperationItem* i = markers_.head; i != nullptr; i = i->next) world_->setSceneObjectFlag8(i->name, false);
}

}  // namespace vireo::field::ai
