// The character manager: owns every DatabaseChara in 650 slots and hands out their ids
// (generation << 16 | slot, -1 none); a released and reused slot gives a new id, so stale
// ids resolve to nothing. One global instance (createInstance). Every operation runs under
// the manager's lock for its whole length, or, with the lock switch false, inside the
// caller's hold of it (lockManager). The lock is never entered twice by one thread: doing
// so stops the program.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace Gf {
class GfIdNodeList;
}

namespace vireo::db {

class DatabaseChara;

constexpr std::int32_t kCharaSlotCount = 650;
constexpr std::int32_t kNoChara = -1;

class DatabaseCharaManager {
public:
    // Creates the manager once (later calls do nothing) and registers its debug view under
    // the debug-draw group "Common".
    static void createInstance();
    // Null before createInstance.
    static DatabaseCharaManager* instance();

    // Takes and gives back the manager lock; the program stops when the calling thread
    // already holds it.
    void lockManager();
    void unlockManager();

    // A new record of that chara spec in a free slot; kNoChara when all 650 are in use.
    std::int32_t createChara(const FixedName& charaSpec, bool lock);
    // Releases the record of id whatever its reference count; a record still holding a
    // scene object has it deleted, with a report. False for a stale, foreign or empty id.
    bool releaseChara(std::int32_t id, bool lock);
    // The id of the first record (in creation order) with that name; kNoChara when none.
    std::int32_t findByName(const FixedName& name, bool lock);
    std::int32_t findByBattleEntryName(const FixedName& name, bool lock);
    // The first record named oldName is renamed.
    void renameChara(const FixedName& oldName, const FixedName& newName);
    // Releases, in slot order, every record whose temporary flag is set.
    void releaseTemporary();
    // Reports each character without a battle handle whose scene object stands inside the
    // battle-area object; true when any was reported.
    bool checkBattleArea(std::int32_t areaObject);

    // The record of id, or null for kNoChara or a stale id; an id whose slot lies outside
    // 0..649 is reported once per call. The caller holds the lock.
    DatabaseChara* resolveNoLock(std::int32_t id);
    std::int32_t getCount() const { return count_; }
    // Ids of the live records in creation order, into out (up to capacity); their number.
    std::int32_t listIdsNoLock(std::int32_t* out, std::int32_t capacity) const;

private:
    DatabaseCharaManager();
    ~DatabaseCharaManager();
    friend struct DatabaseCharaManagerTesting;

    Gf::GfIdNodeList* slots_;
    DatabaseChara* table_[kCharaSlotCount] = {};
    DatabaseChara* head_ = nullptr;
    DatabaseChara* tail_ = nullptr;
    std::int32_t count_ = 0;
    ThreadUtil::MutexEx lock_;
};

// The debug view of one character (the "Common" draw group's callback).
void drawCharaDebugInfo(std::int32_t id);

namespace testing {
// Releases every record and destroys the manager; the next createInstance starts afresh.
void destroyCharaManager();
}  // namespace testing

}  // namespace vireo::db
