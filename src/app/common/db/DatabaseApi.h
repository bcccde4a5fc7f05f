// The flat database API: free functions through which scripts' natives, the field, battle,
// scene, cinema and GUI code read and change the database. Each forwards to one operation of
// a database object. Scripts and natives can run before the database is created, so every
// function first tests its object and answers the absent value (0, -1, false or an empty
// name) without it. Main thread and the game's update threads; no lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::db {

// Configuration. Keys 1024..1026 hold values; other keys read 0 and change nothing.
void resetConfig();
void setConfigFlag(std::uint32_t bit, std::int32_t on);
bool getConfigDefaultFlag(std::uint32_t bit);
std::int32_t getConfigValue(std::uint32_t key);
void setConfigValue(std::uint32_t key, std::int32_t value);

// Money within 0..999,999,999 with its earned and spent totals.
std::int32_t getDovin();
void setDovin(std::int32_t value);
std::int32_t addDovin(std::int32_t amount);
std::int32_t getDovinSpent();
std::int32_t getDovinEarned();
void raiseDovinRecord(std::int32_t value);

// GP within 0..maximum; kind 0..5 counts spent GP.
std::int32_t getGp();
void setGp(std::int32_t value);
std::int32_t addGp(std::int32_t amount, std::int32_t kind);
std::int32_t getMaxGp();
void setMaxGp(std::int32_t value);
void addMaxGp(std::int32_t amount);
// Gauge segments of the cost scale needed for the maximum (at most 9) and the remainder;
// (1, maximum) while the scale is not positive.
void getGpGauge(std::int32_t* segments, std::int32_t* rest);
std::int32_t getGpUnit();
std::int32_t getGpAux();
void setGpAux(std::int32_t value);

// Time values.
std::int64_t getWorldTimeValue();
void setWorldTimeValue(std::uint32_t low, std::int32_t high);
std::int64_t getTimeValue2();
void setTimeValue2(std::int64_t value);
std::int64_t getTimeValue3();
void setTimeValue3(std::int64_t value);
std::int64_t getElapsedMs();
void setElapsedMs(std::int64_t value);
void splitMilliseconds(std::int32_t* hours, std::int32_t* minutes, std::int32_t* seconds, std::int32_t* ms);
std::int64_t composeMilliseconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds, std::int32_t ms);
// Whole seconds of play, at most 999 h 59 min 59 s.
std::int32_t getPlayTimeSeconds();
void setPlayTimeSeconds(std::int32_t seconds);
void addPlayTimeTicks(std::int64_t ticks);

// Counters and stored words.
std::int32_t getStoredWord();
std::int32_t setStoredWord(std::int32_t value);
std::uint32_t getStepCounter();
void addStepCounter(std::uint32_t amount);
// Groups of five: writes (n - 1) / 5 and the rest 1..5 (both 0 for n <= 0); returns five
// times the group when there is one, else 0.
std::int32_t splitIntoFives(std::int32_t* group, std::int32_t* rest, std::int32_t n);
// 5 for 0..9, 4 for 10..19, ... 0 from 50; negative numbers give 5.
std::int32_t rankFromTens(std::int32_t n);
std::uint32_t valueModulo1000(std::uint32_t value);

// Script words 0..10 of the party record; word 3 is the current zone number.
std::int32_t getScriptWord(std::int32_t index);
void setScriptWord(std::int32_t index, std::int32_t value);
void setScriptWord2On();
void setCurrentZoneId(std::int32_t zone);
bool isScriptMode6();
bool isScriptMode7();
bool isScriptModeB();

// Save kinds: the active location's kind, else 5 while locked, else the default kind.
void setDefaultSaveKind(std::int32_t kind);
std::int32_t getSaveKindBase();
// 6 when script word 4 is set, else 7 when word 6 is set, else the base; plus 7 when
// withOffset and the result is not 0.
std::int32_t getSaveKind(std::int32_t withOffset);

// Stored names.
FixedName* getStoredName(FixedName* out);
void setStoredName(const FixedName* name);
FixedName* getNameTableEntry(std::int32_t index, FixedName* out);
void setNameTableEntry(std::int32_t index, const FixedName* name);

// Script tables of the party manager (setters do nothing while it is locked; out-of-range
// entries read 0 or false; a kind outside 0..16 is reported).
void setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
std::int32_t getTable150Value(std::int32_t entry, std::int32_t slot);
void setKindBit150(std::int32_t kind, std::int32_t entry, std::int32_t on);
bool testKindBit150(std::int32_t kind, std::int32_t entry);
void setProgressBit150(std::int32_t flag, std::int32_t entry, std::int32_t on);
bool testProgressBit150(std::int32_t entry);
void setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
std::int32_t getTable512Value(std::int32_t entry, std::int32_t slot);
void setKindBit512(std::int32_t kind, std::int32_t entry, std::int32_t on);
bool testKindBit512(std::int32_t kind, std::int32_t entry);
void setBit512(std::int32_t entry, std::int32_t on);
bool testBit512(std::int32_t entry);

// The heroine's life values and their on-screen report.
void getLifeValues(float* m, float* s, std::int32_t* word, float* a, float* d);
void setLifeValues(float m, float s, std::int32_t word, float a, float d);
void printLifeReport();

// Party and roster: the current party (none while the current-party index is 1). Members
// are party-member ids; name results go to out and are returned.
std::int32_t getPartyLeader();
FixedName* getPartyLeaderName(FixedName* out);
bool setPartyLeader(std::int32_t member);
FixedName* getPartyPartnerName(FixedName* out);
bool setPartyPartner(std::int32_t member);
std::int32_t getPartyMembers(std::int32_t out[7]);
std::int32_t getPartyMemberNames(FixedName out[7]);
std::int32_t getPartyMemberCount();
std::int32_t getBattleMembers(std::int32_t out[3]);  // -1 past the count
std::int32_t getBattleMemberNames(FixedName out[3]);
std::int32_t getFieldMemberNames(FixedName out[3]);
bool addBattleMember(std::int32_t member);
bool addFieldMember(std::int32_t member);
bool removeFieldMember(std::int32_t member);
bool isBattleMemberName(const FixedName* name);
bool isPartyMemberName(const FixedName* name);
void setPartyName(const FixedName* name);
FixedName* getPartyName(FixedName* out);
void clearPartyFlags();
bool testPartyFlag(std::uint32_t bit);
// Adds up to three members (-1 skipped), each first taken out of the party it is in; how
// many were added.
std::int32_t joinParty(std::int32_t a, std::int32_t b, std::int32_t c);
bool leaveParty(std::int32_t member);
std::int32_t clearCurrentParty();
std::int32_t clearParty0();
void setCurrentParty(std::int32_t index);  // 0 and 1 are stored, others ignored

}  // namespace vireo::db
