// The battle's enemy information by species: one record per species that takes part, with the
// scan knowledge the player has of it, the characters of the species present and the letters
// that tell them apart. Knowledge and encounters go back to the monster book at the end.
// Records come from one program-wide pool of 16 blocks; the battle's `lock` guards it all.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/battle/AugurInfo.h>

#include <cstdint>

namespace vireo::battle {

class BattleChara;

constexpr std::int32_t kAugurRecordCount = 16;
constexpr std::int32_t kAugurCharaCapacity = 19;

struct BattleAugurRecord {
    explicit BattleAugurRecord(const FixedName& speciesKey);

    // False for a character already registered (here or elsewhere); a character still pointing
    // at a record, or already in this list, stops the program. letter -1: the next free one.
    bool addChara(BattleChara* chara, std::int32_t letter, bool notCounted);
    // False when the character is not registered or not in this list.
    bool removeChara(BattleChara* chara);
    // The character's place in the list, -1 when absent.
    std::int32_t findChara(const BattleChara* chara) const;
    // 0 for the first; else past lastLetter, skipping the letters of the characters in list
    // order, wrapping once past Z.
    std::int8_t nextLetter() const;
    // The stored knowledge ORed in (everything with the debug switch), and the book value.
    void refreshKnowledge();
    // Knowledge (and the book value unless kept) into the monster book, once a character came.
    void storeKnowledge();
    // The known-item words as the monster book keeps them: items 0..31 high, 32..63 low.
    std::uint32_t knownHigh() const { return std::uint32_t(info.getMask()); }
    std::uint32_t knownLow() const { return std::uint32_t(info.getMask() >> 32); }
    void markAllKnown() { info.setMask(~std::uint64_t(0)); }

    BattleAugurRecord* next = nullptr;
    BattleAugurRecord* prev = nullptr;
    FixedName key{};
    std::uint16_t registeredCount = 0;
    std::int16_t id = -1;
    std::uint8_t liveCount = 0;
    std::uint8_t counter = 16;
    std::int8_t lastLetter = -1;
    BattleChara* charas[kAugurCharaCapacity] = {};
    std::int32_t charaCount = 0;
    db::AugurInfo info;
    std::int32_t bookValue = 0;
    std::int32_t keepBookValue = 0;
    std::uint16_t countedCount = 0;

    void bumpCounter() { ++counter; }
};

class BattleAugurRegistry {
public:
    // Empty, with the pool made when it does not exist yet.
    BattleAugurRegistry();
    BattleAugurRegistry(const BattleAugurRegistry&) = delete;
    BattleAugurRegistry& operator=(const BattleAugurRegistry&) = delete;
    ~BattleAugurRegistry();

    BattleAugurRecord* find(const FixedName& key) const;
    // A key already present stops the program; with all 16 records in use the request is
    // reported and answers null (the character is registered without one).
    BattleAugurRecord* create(const FixedName& key);
    // Every record back to the pool; one that still has characters stops the program.
    void clear();
    // The counted encounters of every species but the transformed forms ("_to"), for the
    // monster book's encounter counter (which the book does not keep yet: said once); the sum.
    std::int32_t addEncounterCounts();
    void storeKnowledge();

    BattleAugurRecord* first = nullptr;
    BattleAugurRecord* last = nullptr;
    std::int32_t count = 0;
    std::int32_t nextId = 0;
};

// The program-wide pool; it must hold no record any more.
void destroyAugurPool();
bool augurPoolExists();
std::int32_t augurPoolFree();

}  // namespace vireo::battle
