// The party record's zone part: what zone creation and zone changes write and read back
// (the game-started, retry and loaded flags, the quick-save marker and retry count, the
// party's position name, the two zone BGM names, the position, rotation and names a zone
// change stores, and the save kind kept across an application save load). The current zone
// number is script word 3 of the party record (setCurrentZoneId, getCurrentZoneId). Any
// thread; one lock guards the record.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::db {

struct PartyRecordFlags {
    bool gameStarted = false;
    bool retry = false;
    bool quickSaveMarker = false;
    std::int32_t retryCount = 0;
    bool loaded = false;
};

struct ZoneChangeRecord {
    std::int32_t position[4] = {};
    std::int32_t rotation[4] = {};
    FixedName names[2] = {};
};

PartyRecordFlags getPartyRecordFlags();
void setGameStarted(bool on);
void setRetry(bool on);
// The quick-save marker and the retry count.
void setQuickSaveMarker(bool on);
void clearQuickSaveMarker();
void clearRetryCount();
void setRetryCount(std::int32_t count);
void setPartyRecordLoaded(bool on);

FixedName getPartyPositionName();
void setPartyPositionName(const FixedName& name);
// index 0 or 1; others are ignored (empty when read).
FixedName getZoneBgmName(std::int32_t index);
void setZoneBgmName(std::int32_t index, const FixedName& name);
void clearZoneBgmNames();
ZoneChangeRecord getZoneChangeRecord();
// Null names store empty ones.
void storeZoneChange(const std::int32_t (&position)[4], const std::int32_t (&rotation)[4], const char* name0,
                     const char* name1);
std::int32_t getSaveKind();
void setSaveKind(std::int32_t kind);

// Back to the empty record (a new game and tests).
void resetZoneRecord();

}  // namespace vireo::db
