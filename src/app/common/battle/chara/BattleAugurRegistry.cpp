/*
 * Carries each species' scan knowledge through a battle: create starts a record from what the
 * monster book stores, addChara and removeChara link and unlink the characters, and storeKnowledge
 * writes the result back. Records are built in place in blocks of one shared pool and chained in
 * creation order. The pool outlives a single registry, so the end has a fixed order: store the
 * knowledge, take the characters out, clear the registry, then call destroyAugurPool. Clearing
 * with characters still listed, or destroying the pool with blocks in use, stops the program.
 */
#include <app/common/battle/chara/BattleAugurRegistry.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <plat/os/Process.h>
#include <util/lib_gf/GfMemBlockBuffer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <memory>
#include <new>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleBattle = 14;
// Debug option 84: every enemy's information shows as known.
constexpr int kRevealAllWord = 2;
// Option words hold 32 options each, so option 84 is bit 20 of word 2: 2 * 32 + 20 = 84.
constexpr std::uint32_t kRevealAllSwitch = 1u << 20;
// Bits 24..28 of the low word: the items a transformed form shares with its base species.
constexpr std::uint32_t kSharedLowBits = 0x1fu << 24;

// Null until a registry is constructed, and null again after destroyAugurPool, so callers test it
// before use.
std::unique_ptr<Gf::GfMemBlockBuffer>& pool() {
    static std::unique_ptr<Gf::GfMemBlockBuffer> instance;
    return instance;
}

bool isTransformedForm(const FixedName& key) {
    // A key may fill all kSize bytes and leave no terminator, which strstr needs, hence the copy
    // with one extra zero byte. The mark counts anywhere in the name, not just at its end.
    char text[FixedName::kSize + 1] = {};
    std::memcpy(text, key.chars, FixedName::kSize);
    return std::strstr(text, "_to") != nullptr;
}

// The monster book's 64-bit mask holds items 0..31 in its high word, 32..63 in its low word.
std::uint64_t itemsOfStoredMask(std::uint64_t stored) { return stored >> 32 | stored << 32; }

}  // namespace

BattleAugurRecord::BattleAugurRecord(const FixedName& speciesKey) : key(speciesKey) {
    const bool known = !key.isEmpty() && info.load(key);
    // Items 0..3 open even for an empty key or a species without a row.
    for (std::int32_t item = 0; item < 4; ++item) info.reveal(item);
    if (!known) return;
    // The flagged species that a scan item in the bag reveals whole are not read here: the
    // chara record's flag and the item bag are not reached from the battle yet.
    const std::uint64_t stored = db::getMonsterMask(&key);
    const std::uint32_t high = std::uint32_t(stored >> 32);
    const std::uint32_t low = std::uint32_t(stored);
    for (std::int32_t j = 0; j < 32; ++j) {
        if ((high >> j & 1u) != 0) info.reveal(j);
        if ((low >> j & 1u) != 0 && (j < 25 || j > 28)) info.reveal(j + 32);
    }
}

std::int8_t BattleAugurRecord::nextLetter() const {
    if (lastLetter == -1) return 0;
    // With A, B and C listed in that order and lastLetter 1, the search starts at 2, C pushes it
    // to 3 and the answer is D. After Z it starts at 26, so a second round begins at 0; the list's
    // 19 places can push that no further than 19, still a letter.
    std::int32_t letter = lastLetter + 1;
    for (std::int32_t round = 0; round < 2; ++round) {
        for (std::int32_t i = 0; i < charaCount; ++i)
            if (letter == charas[i]->getLetterIndex()) ++letter;
        if (letter <= 25) break;
        letter = 0;
    }
    return std::int8_t(letter);
}

bool BattleAugurRecord::addChara(BattleChara* chara, std::int32_t letter, bool notCounted) {
    if (chara->augurRegistered) return false;
    if (chara->augurRecord != nullptr || findChara(chara) >= 0)
        plat::os::fatal("BattleAugurRecord::addChara: character 0x%08x is still linked to a record",
                        unsigned(chara->getHandle()));
    if (charaCount >= kAugurCharaCapacity)
        plat::os::fatal("BattleAugurRecord::addChara: more than %d characters of one species", kAugurCharaCapacity);
    // A letter given by the caller moves lastLetter too, so automatic letters go on from it: after
    // 4 (E) the next search starts at 5 (F).
    lastLetter = std::int8_t(letter == -1 ? nextLetter() : letter);
    charas[charaCount++] = chara;
    chara->setLetterIndex(lastLetter);
    chara->augurRecord = this;
    chara->augurRegistered = true;
    // One character of the player's side opens all 64 items for the whole species, and
    // storeKnowledge later writes them to the book.
    if (chara->isPlayerGroup()) markAllKnown();
    ++liveCount;
    ++registeredCount;
    if (!notCounted) ++countedCount;
    return true;
}

bool BattleAugurRecord::removeChara(BattleChara* chara) {
    if (!chara->augurRegistered) return false;
    const std::int32_t at = findChara(chara);
    if (at < 0) return false;
    // Closing the gap keeps the list order that nextLetter walks. registeredCount, countedCount
    // and lastLetter are left alone, so the totals cover characters that have gone and automatic
    // letters go on from the last one given.
    for (std::int32_t i = at; i + 1 < charaCount; ++i) charas[i] = charas[i + 1];
    charas[--charaCount] = nullptr;
    chara->augurRecord = nullptr;
    chara->augurRegistered = false;
    --liveCount;
    return true;
}

std::int32_t BattleAugurRecord::findChara(const BattleChara* chara) const {
    for (std::int32_t i = 0; i < charaCount; ++i)
        if (charas[i] == chara) return i;
    return -1;
}

void BattleAugurRecord::refreshKnowledge() {
    const std::uint64_t stored = db::getMonsterMask(&key);
    // ORing keeps what was opened since the record was made. A stored 0x0000000100000002 becomes
    // 0x0000000200000001, which is items 0 and 33.
    if (stored != 0) info.setMask(info.getMask() | itemsOfStoredMask(stored));
    if ((debugOptionWord(kRevealAllWord) & kRevealAllSwitch) != 0) markAllKnown();
    bookValue = db::getMonsterLevel(&key);
}

void BattleAugurRecord::storeKnowledge() {
    // A record that no character ever joined writes nothing; one whose characters have all left
    // still does.
    if (registeredCount == 0) return;
    const std::uint32_t high = knownHigh();
    std::uint32_t low = knownLow();
    if (isTransformedForm(key)) {
        const FixedName base = db::BattleCharaSpecInfo(key).getNameOrLabel();
        const std::uint64_t baseStored = db::getMonsterMask(&base);
        if (baseStored != 0) low = (low & ~kSharedLowBits) | std::uint32_t(baseStored);
    }
    db::setMonsterMask(&key, high, low);
    if (keepBookValue == 0) db::setMonsterLevel(&key, bookValue);
}

BattleAugurRegistry::BattleAugurRegistry() {
    if (!pool()) pool() = std::make_unique<Gf::GfMemBlockBuffer>(sizeof(BattleAugurRecord), kAugurRecordCount);
}

BattleAugurRegistry::~BattleAugurRegistry() { clear(); }

BattleAugurRecord* BattleAugurRegistry::find(const FixedName& key) const {
    // Compares all kSize bytes, so keys match only when the bytes after the text agree as well.
    for (BattleAugurRecord* r = first; r != nullptr; r = r->next)
        if (std::memcmp(r->key.chars, key.chars, FixedName::kSize) == 0) return r;
    return nullptr;
}

BattleAugurRecord* BattleAugurRegistry::create(const FixedName& key) {
    if (find(key) != nullptr)
        plat::os::fatal("BattleAugurRegistry::create: \"%.16s\" already has a record", key.chars);
    void* block = pool() ? pool()->allocate() : nullptr;
    if (block == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "enemy information: no record left for \"%.16s\" (%d in use)", key.chars, count);
        return nullptr;
    }
    // Built in place in the pool's block, which is why clear runs the destructor by hand before
    // freeing it.
    auto* record = new (block) BattleAugurRecord(key);
    record->prev = last;
    if (last != nullptr) last->next = record;
    else first = record;
    last = record;
    ++count;
    record->refreshKnowledge();
    // clear does not reset nextId, so ids keep rising for as long as the registry lives.
    record->id = std::int16_t(nextId++);
    return record;
}

void BattleAugurRegistry::clear() {
    for (BattleAugurRecord* r = first; r != nullptr;) {
        BattleAugurRecord* next = r->next;
        // A character still listed would keep an augurRecord pointer into a freed block.
        if (r->charaCount != 0)
            plat::os::fatal("BattleAugurRegistry::clear: \"%.16s\" still has %d characters", r->key.chars,
                            r->charaCount);
        r->~BattleAugurRecord();
        if (!pool() || !pool()->free(r))
            plat::os::fatal("BattleAugurRegistry::clear: a record outside the enemy-information pool");
        r = next;
    }
    first = last = nullptr;
    count = 0;
}

std::int32_t BattleAugurRegistry::addEncounterCounts() {
    std::int32_t total = 0;
    // Two species with 3 and 2 counted characters give 5, whether or not those characters are
    // still present.
    for (BattleAugurRecord* r = first; r != nullptr; r = r->next)
        if (!isTransformedForm(r->key)) total += r->countedCount;
    // The monster book keeps kill counts but no encounter counter yet: the sum is said, not kept.
    if (total != 0)
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle,
                         "enemy information: %d encounters not kept (the monster book has no encounter counter)",
                         total);
    return total;
}

void BattleAugurRegistry::storeKnowledge() {
    for (BattleAugurRecord* r = first; r != nullptr; r = r->next) r->storeKnowledge();
}

void destroyAugurPool() {
    if (pool() && pool()->freeCount() != pool()->capacity())
        plat::os::fatal("destroyAugurPool: %u enemy-information records still in use",
                        unsigned(pool()->capacity() - pool()->freeCount()));
    pool().reset();
}

bool augurPoolExists() { return pool() != nullptr; }

// 0 means either that every block is in use or that there is no pool; augurPoolExists tells the
// two apart.
std::int32_t augurPoolFree() { return pool() ? std::int32_t(pool()->freeCount()) : 0; }

}  // namespace vireo::battle
