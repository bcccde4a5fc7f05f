/*
 * Keeps one process-wide record behind one mutex. Each getter returns a copy taken under the lock,
 * and each setter replaces its part of the record, so a reader never sees a half-written name. The
 * lock is held for one call at a time: a caller that reads a value and writes back a changed one
 * does so in two separate steps.
 */
#include <app/common/db/party/DatabaseZoneRecord.h>

#include <cstring>
#include <mutex>

namespace vireo::db {

namespace {

struct ZoneRecord {
    PartyRecordFlags flags;
    FixedName positionName{};
    FixedName bgm[2] = {};
    ZoneChangeRecord change;
    std::int32_t saveKind = 0;
};

std::mutex gLock;
ZoneRecord gRecord;

// Copies at most FixedName::kSize bytes and cuts longer text; the bytes after a shorter text stay
// zero. Null gives the empty name.
FixedName nameOf(const char* text) {
    FixedName name{};
    if (text) std::memcpy(name.chars, text, strnlen(text, FixedName::kSize));
    return name;
}

}  // namespace

PartyRecordFlags getPartyRecordFlags() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRecord.flags;
}

void setGameStarted(bool on) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.flags.gameStarted = on;
}

void setRetry(bool on) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.flags.retry = on;
}

void setQuickSaveMarker(bool on) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.flags.quickSaveMarker = on;
}

// Must not take gLock here: the setter locks it, and std::mutex is not recursive.
void clearQuickSaveMarker() { setQuickSaveMarker(false); }

void setRetryCount(std::int32_t count) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.flags.retryCount = count;
}

void clearRetryCount() { setRetryCount(0); }

void setPartyRecordLoaded(bool on) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.flags.loaded = on;
}

FixedName getPartyPositionName() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRecord.positionName;
}

void setPartyPositionName(const FixedName& name) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.positionName = name;
}

FixedName getZoneBgmName(std::int32_t index) {
    std::lock_guard<std::mutex> guard(gLock);
    // The index is checked before the array is touched; any other index reads as an empty name.
    return index == 0 || index == 1 ? gRecord.bgm[index] : FixedName{};
}

void setZoneBgmName(std::int32_t index, const FixedName& name) {
    std::lock_guard<std::mutex> guard(gLock);
    if (index == 0 || index == 1) gRecord.bgm[index] = name;
}

void clearZoneBgmNames() {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.bgm[0] = gRecord.bgm[1] = FixedName{};
}

ZoneChangeRecord getZoneChangeRecord() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRecord.change;
}

void storeZoneChange(const std::int32_t (&position)[4], const std::int32_t (&rotation)[4], const char* name0,
                     const char* name1) {
    // Built before the lock is taken, so the lock covers one assignment and a reader gets either
    // the old change or the new one whole.
    ZoneChangeRecord change;
    std::memcpy(change.position, position, sizeof change.position);
    std::memcpy(change.rotation, rotation, sizeof change.rotation);
    change.names[0] = nameOf(name0);
    change.names[1] = nameOf(name1);
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.change = change;
}

std::int32_t getSaveKind() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRecord.saveKind;
}

void setSaveKind(std::int32_t kind) {
    std::lock_guard<std::mutex> guard(gLock);
    gRecord.saveKind = kind;
}

void resetZoneRecord() {
    std::lock_guard<std::mutex> guard(gLock);
    // Also puts the save kind back to 0, along with the flags, names and zone change.
    gRecord = ZoneRecord{};
}

}  // namespace vireo::db
