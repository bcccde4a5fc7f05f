/*
 * Keeps the characters in two structures at once: a table indexed by slot, which takes an id to
 * its record in one step, and a linked list in creation order, which the searches by name walk.
 * createChara and releaseChara change both, together with the slot allocator and the count, under
 * one hold of the lock. Methods with a lock switch can run inside a caller's hold, and those named
 * NoLock depend on it. createInstance has to come first, since the lock is a member of the manager
 * it makes.
 */
#include "DatabaseCharaManager.h"

#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <plat/os/Process.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <new>

#include "DatabaseChara.h"

namespace vireo::db {
namespace {

constexpr const char* kSource = "src/app/common/db/DatabaseCharaManager";
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::uint32_t kCodeBattleArea = 0x8013;
constexpr int kLineSceneObjectLeak = 424;
constexpr int kLineBattleArea = 347;
constexpr float kBattleAreaLift = 0.3f;

// Atomic because instance() reads it without the manager lock, which lives inside the object
// pointed to.
std::atomic<DatabaseCharaManager*> gManager{nullptr};

}  // namespace

struct DatabaseCharaManagerTesting {
    static void destroy() {
        // Clearing the pointer first makes instance() answer null before any record is deleted.
        DatabaseCharaManager* manager = gManager.exchange(nullptr);
        if (manager == nullptr) return;
        for (std::int32_t slot = 0; slot < kCharaSlotCount; ++slot) {
            delete manager->table_[slot];
            manager->table_[slot] = nullptr;
        }
        delete manager;
    }
};

// The allocator and table_ have the same size, so a node's index is also its position in table_.
DatabaseCharaManager::DatabaseCharaManager() : slots_(new Gf::GfIdNodeList(kCharaSlotCount)) {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
}

// Records are not deleted here; whoever destroys the manager empties table_ first.
DatabaseCharaManager::~DatabaseCharaManager() {
    ThreadUtil::MutexEx::destroy(&lock_);
    delete slots_;
}

void DatabaseCharaManager::createInstance() {
    if (gManager.load() != nullptr) return;
    gManager.store(new DatabaseCharaManager());
    debug::registerDrawGroup("Common", drawCharaDebugInfo);
}

DatabaseCharaManager* DatabaseCharaManager::instance() {
    return gManager.load();
}

void DatabaseCharaManager::lockManager() {
    ThreadUtil::MutexEx::lock(&lock_);
    // Checked after the lock is gained, when the count belongs to this thread: a first entry reads
    // 1, a nested one 2. A thread that merely had to wait for another also reads 1.
    if (lock_.lockCount != 1)
        plat::os::fatal("DatabaseCharaManager: the lock is taken twice by one thread (count %d)",
                        lock_.lockCount);
}

void DatabaseCharaManager::unlockManager() {
    ThreadUtil::MutexEx::unlock(&lock_);
}

namespace {
// Takes the manager lock for a scope when asked to.
class ScopedManagerLock {
public:
    // With take false the pointer stays null, so neither constructor nor destructor touches the
    // lock and the caller's hold continues after the scope ends.
    ScopedManagerLock(DatabaseCharaManager* manager, bool take) : manager_(take ? manager : nullptr) {
        if (manager_ != nullptr) manager_->lockManager();
    }
    ~ScopedManagerLock() {
        if (manager_ != nullptr) manager_->unlockManager();
    }
    // A copy would give the lock back a second time.
    ScopedManagerLock(const ScopedManagerLock&) = delete;
    ScopedManagerLock& operator=(const ScopedManagerLock&) = delete;

private:
    DatabaseCharaManager* manager_;
};

DatabaseChara* nextOf(DatabaseChara* record) {
    return static_cast<DatabaseChara*>(record->next);
}
}  // namespace

std::int32_t DatabaseCharaManager::createChara(const FixedName& charaSpec, bool lock) {
    ScopedManagerLock guard(this, lock);
    Gf::GfIdNodeList::Node* node = slots_->allocate();
    if (node == nullptr) return kNoChara;
    // Read before the advance below, so this record keeps the current generation and the slot's
    // next user gets another.
    const std::uint16_t generation = node->generation;
    Gf::GfIdNodeList::advanceGeneration(node);
    auto* record = new (std::nothrow) DatabaseChara(charaSpec);
    // The slot was already taken, so it goes back to the allocator when memory runs out; table,
    // list and count are still untouched.
    if (record == nullptr) {
        slots_->removeAt(node->index);
        return kNoChara;
    }
    // Generation 3 in slot 5 gives 0x00030005. Slots end at 649, so the low half is never 0xFFFF
    // and no id can equal kNoChara.
    const std::int32_t id =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(generation) << 16) | node->index);
    record->setId(id);
    table_[node->index] = record;
    // Appending at the tail is what keeps the list in creation order, on which the "first record"
    // answers of the searches depend.
    record->prev = tail_;
    record->next = nullptr;
    if (tail_ != nullptr)
        tail_->next = record;
    else
        head_ = record;
    tail_ = record;
    ++count_;
    return id;
}

DatabaseChara* DatabaseCharaManager::resolveNoLock(std::int32_t id) {
    if (id == kNoChara) return nullptr;
    // The low half is read as signed, so 0x8000 and above turn negative and fail the range check
    // before indexing table_.
    const std::int32_t slot = static_cast<std::int16_t>(id & 0xFFFF);
    if (slot < 0 || slot >= kCharaSlotCount) {
        // Never handed out by createChara: a corrupted or foreign word.
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DatabaseCharaHandle<0x%08x>: slot %d is outside 0..649",
                         static_cast<std::uint32_t>(id), slot);
        return nullptr;
    }
    DatabaseChara* record = table_[slot];
    // Comparing the whole id also compares the generation: 0x00030005 finds nothing once slot 5
    // holds 0x00040005.
    if (record == nullptr || record->getId() != id) return nullptr;
    return record;
}

bool DatabaseCharaManager::releaseChara(std::int32_t id, bool lock) {
    ScopedManagerLock guard(this, lock);
    const std::int32_t slot = static_cast<std::int16_t>(id & 0xFFFF);
    // Unlike in resolveNoLock, a slot out of range is refused without a report.
    if (id == kNoChara || slot < 0 || slot >= kCharaSlotCount) return false;
    DatabaseChara* record = table_[slot];
    if (record == nullptr || record->getId() != id) return false;
    if (record->getSceneObjectHandle() != -1) {
        reportDebugError(nullptr, kSource, kLineSceneObjectLeak, kRoleProgrammer,
                         "DBキャラ<%s>解放時にシーンオブジェクトリークを検出しました。強制解放します。",
                         record->getName().c_str());
        record->destroySceneObject();
    }
    // The record leaves table, allocator and list before its deletion, so none of them keeps a
    // pointer to freed memory; its neighbours are read while it still exists.
    table_[slot] = nullptr;
    slots_->removeAt(static_cast<std::uint32_t>(slot));
    auto* prev = static_cast<DatabaseChara*>(record->prev);
    auto* next = static_cast<DatabaseChara*>(record->next);
    if (prev != nullptr)
        prev->next = next;
    else
        head_ = next;
    if (next != nullptr)
        next->prev = prev;
    else
        tail_ = prev;
    --count_;
    delete record;
    return true;
}

// Once the lock is given back, another thread may release the record found; the id then resolves
// to nothing.
std::int32_t DatabaseCharaManager::findByName(const FixedName& name, bool lock) {
    ScopedManagerLock guard(this, lock);
    for (DatabaseChara* record = head_; record != nullptr; record = nextOf(record))
        if (record->getName() == name) return record->getId();
    return kNoChara;
}

std::int32_t DatabaseCharaManager::findByBattleEntryName(const FixedName& name, bool lock) {
    ScopedManagerLock guard(this, lock);
    for (DatabaseChara* record = head_; record != nullptr; record = nextOf(record))
        if (record->getBattleEntryName() == name) return record->getId();
    return kNoChara;
}

// Does nothing when no record matches, and makes no check of its own that newName is free.
void DatabaseCharaManager::renameChara(const FixedName& oldName, const FixedName& newName) {
    ScopedManagerLock guard(this, true);
    for (DatabaseChara* record = head_; record != nullptr; record = nextOf(record)) {
        if (record->getName() == oldName) {
            record->setName(newName);
            return;
        }
    }
}

void DatabaseCharaManager::releaseTemporary() {
    ScopedManagerLock guard(this, true);
    // Walks the table, not the list, because releaseChara unlinks and deletes the current record.
    // It gets false since the lock is already held; taking it again would stop the program.
    for (std::int32_t slot = 0; slot < kCharaSlotCount; ++slot) {
        DatabaseChara* record = table_[slot];
        if (record != nullptr && (record->getFlags() & (1u << kCharaFlagTemporary)) != 0)
            releaseChara(record->getId(), false);
    }
}

bool DatabaseCharaManager::checkBattleArea(std::int32_t areaObject) {
    ScopedManagerLock guard(this, true);
    bool found = false;
    scene::SceneObject* area = scene::SceneObjectHandle::resolve(areaObject);
    for (DatabaseChara* record = head_; record != nullptr; record = nextOf(record)) {
        if (record->getBattleHandle() != -1) continue;
        Vector point = scene::SceneObjectHandle::resolve(record->getSceneObjectHandle())->getWorldPosition();
        // A character standing at y 1.0 is tested at y 1.3.
        point.y += kBattleAreaLift;
        if (!area->containsPoint(point)) continue;
        reportDebugError(nullptr, kSource, kLineBattleArea, kCodeBattleArea,
                         "バトルエリア内にバトルにエントリーしていないキャラがいます<%s>",
                         record->getName().c_str());
        // The walk goes on, so one call reports every such character.
        found = true;
    }
    return found;
}

// A result equal to capacity may mean the list was cut short; getCount() tells. A capacity of 0 or
// less writes nothing.
std::int32_t DatabaseCharaManager::listIdsNoLock(std::int32_t* out, std::int32_t capacity) const {
    std::int32_t n = 0;
    for (DatabaseChara* record = head_; record != nullptr && n < capacity; record = nextOf(record))
        out[n++] = record->getId();
    return n;
}

void drawCharaDebugInfo(std::int32_t id) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager == nullptr) return;
    char lines[3][128];
    // Stays -1 unless a scene object was found, and so also tells whether lines was filled.
    std::int32_t object = -1;
    manager->lockManager();
    DatabaseChara* record = manager->resolveNoLock(id);
    if (record != nullptr) {
        object = record->getSceneObjectHandle();
        if (object != -1) record->formatDebugLines(lines);
    }
    // Only the copied handle and text are used from here on, so the record may be released while
    // drawing.
    manager->unlockManager();
    if (object == -1) return;
    // Text goes at twice the object's height above its origin; with no camera to project
    // through yet, the point's x and y stand for the screen position.
    Vector size(0.0f, 0.0f, 0.0f, 0.0f);
    Matrix44 global;
    global.setIdentity();
    scene::api::GetObjectSize(object, &size);
    scene::api::GetObjectGlobalMatrix(object, &global);
    Vector top;
    // The w of 1 makes this a point, so the object's translation applies: height 1.5 at y 10,
    // unrotated and unscaled, puts the text at y 13.
    global.transformPoint(top, Vector(0.0f, 2.0f * size.y, 0.0f, 1.0f));
    // Rows are 12 apart: a top.y of 100 gives 100, 112 and 124.
    for (int i = 0; i < 3; ++i)
        debug::DebugDraw::drawText(top.x, top.y + 12.0f * static_cast<float>(i), 0xFFFFFFFFu, lines[i]);
}

namespace testing {
void destroyCharaManager() {
    DatabaseCharaManagerTesting::destroy();
}
}  // namespace testing

}  // namespace vireo::db
