/*
 * Keeps small pieces of save state in independent atomics and forwards the play time, the names
 * and the step flag to the party manager. The manager's instance is fetched anew in each call and
 * tested for null, so a write made before it exists is dropped, not remembered. The atomics are
 * not tied together: the value of one says nothing about another.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseSave.h>

#include <atomic>

namespace vireo::db {
namespace {

std::atomic<std::int32_t> gCurrentSlot{-1};
std::atomic<std::int32_t> gLastSlot{-1};
std::atomic<std::int32_t> gOnLoadFlag{0};
std::atomic<SectionRegisterer> gRegisterer{nullptr};

}  // namespace

void setSectionRegisterer(SectionRegisterer registerer) { gRegisterer.store(registerer); }

void registerSaveSection(Gf::SaveDataSerializer* serializer) {
    // The pointer is loaded once into a local, so the null test and the call use the same function
    // even if another thread replaces the registration in between.
    if (SectionRegisterer r = gRegisterer.load()) r(serializer);
}

std::int32_t getCurrentSaveSlot() { return gCurrentSlot.load(); }
void setCurrentSaveSlot(std::int32_t slot) { gCurrentSlot.store(slot); }
std::int32_t getLastSaveSlot() { return gLastSlot.load(); }
void setLastSaveSlot(std::int32_t slot) { gLastSlot.store(slot); }

void setOnLoadFlag(std::int32_t value) { gOnLoadFlag.store(value); }
std::int32_t getOnLoadFlag() { return gOnLoadFlag.load(); }
// Reading and clearing are one exchange, so of two callers racing after a single set only one gets
// true.
bool takeOnLoadFlag() { return gOnLoadFlag.exchange(0) != 0; }

std::int32_t getSaveIconIndex(bool automatic) {
    return getSaveKind(automatic ? 1 : 0);
}

std::uint64_t getPlayTimeTicks() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    // Only a positive time is converted, so a value below zero answers 0 and not a huge unsigned
    // number.
    return m != nullptr && m->getPlayTimeTicks() > 0 ? std::uint64_t(m->getPlayTimeTicks()) : 0;
}

FixedName getPartyRecordName() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getCurrentHistoryName() : FixedName{};
}

FixedName getPartySecondName() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getSecondName() : FixedName{};
}

FixedName getPartyThirdName() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getThirdName() : FixedName{};
}

void setPartyThirdName(const FixedName& name) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setThirdName(name);
}

void setPartySaveStepFlag(std::uint32_t value) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setSaveStepFlag(value);
}

std::uint32_t getPartySaveStepFlag() {
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getSaveStepFlag() : 0;
}

void setPartyRecordName(const FixedName& name) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setCurrentHistoryName(name);
}

}  // namespace vireo::db
