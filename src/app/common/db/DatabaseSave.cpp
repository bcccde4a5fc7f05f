/*
 * Keeps the save slots, the party's record name and the save section hook as state for the whole
 * process, so callers need no database object. The slots and the hook are atomics, while the name
 * is copied in and out under a mutex. The hook has to be set before registerSaveSection runs, or
 * that call does nothing.
 */
#include <app/common/db/DatabaseSave.h>

#include <atomic>
#include <mutex>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {

// Both slots read -1 until set, and setting one leaves the other as it was.
std::atomic<std::int32_t> gCurrentSlot{-1};
std::atomic<std::int32_t> gLastSlot{-1};
// One flag per answer, so each absent answer is said once.
::Varn::Kiva::Engine::SaidOnce gIconNoted;
::Varn::Kiva::Engine::SaidOnce gPlayTimeNoted;
std::mutex gNameLock;
FixedName gRecordName{};
std::atomic<SectionRegisterer> gRegisterer{nullptr};

void noteAbsent(::Varn::Kiva::Engine::SaidOnce& said, const char* what) {
    if (said.First())
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[db] %s asked without the database: 0", what);
}

}  // namespace

void setSectionRegisterer(SectionRegisterer registerer) { gRegisterer.store(registerer); }

void registerSaveSection(Gf::SaveDataSerializer* serializer) {
    // Loaded once into a local, so a hook reset to null between test and call cannot be called.
    if (SectionRegisterer r = gRegisterer.load()) r(serializer);
}

std::int32_t getCurrentSaveSlot() { return gCurrentSlot.load(); }
void setCurrentSaveSlot(std::int32_t slot) { gCurrentSlot.store(slot); }
std::int32_t getLastSaveSlot() { return gLastSlot.load(); }
void setLastSaveSlot(std::int32_t slot) { gLastSlot.store(slot); }

std::int32_t getSaveIconIndex(bool) {
    noteAbsent(gIconNoted, "the save icon");
    return 0;
}

std::uint64_t getPlayTimeTicks() {
    noteAbsent(gPlayTimeNoted, "the play time");
    return 0;
}

FixedName getPartyRecordName() {
    std::lock_guard<std::mutex> hold(gNameLock);
    return gRecordName;
}

void setPartyRecordName(const FixedName& name) {
    std::lock_guard<std::mutex> hold(gNameLock);
    gRecordName = name;
}

}  // namespace vireo::db
