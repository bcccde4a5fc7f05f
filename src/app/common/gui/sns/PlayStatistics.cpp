/*
 * Packs counters, times, flags and equipment ranks from the game database into named entries of an
 * SnsParamList. writePlayStatistics fixes the order of the entries and hands each one to a Writer,
 * which lays arrays out in a shared heap buffer and remembers the first append that fails. Since
 * that buffer is reused, an array is complete and appended before the next one starts. Party
 * records are read through small lambdas that give 0 without the party manager; other values come
 * straight from free db functions.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenuApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/sns/PlayStatistics.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::sns {
namespace {

using db::DatabasePartyManager;
using Table = DatabasePartyManager::ItemTable;
using ItemReader = db::SheetReader<ds::schema::kItemFields, db::kSheetItem>;
using WeaponReader = db::SheetReader<ds::schema::kItemWpFields, db::kSheetItemWeapon>;

// These counts set the byte length of the arrays in the record: 150 quests make 19 bytes of flags
// and 600 bytes of 32-bit times.
constexpr std::int32_t kQuests = 150;
constexpr std::int32_t kClearedSet = 15;
constexpr std::int32_t kSpecies = 128;
constexpr std::int32_t kBosses = 64;
constexpr std::int32_t kTrophies = 64;
// Must equal the length of the out array of computeEquipmentRanks, which clears and indexes it by
// this count.
constexpr std::int32_t kEquipment = 128;

// Builds each array in the one scratch buffer and appends it; after the first failure it
// appends nothing more.
class Writer {
public:
    // Borrows both the list and the buffer: they have to outlive the Writer, and the caller frees
    // the buffer.
    Writer(SnsParamList& list, std::uint8_t* scratch) : list_(list), scratch_(scratch) {}
    bool ok() const { return ok_; }

    // Low byte first whatever the processor's own order: 0x01020304 is stored as 04 03 02 01. A
    // negative value goes out as its two's complement.
    template <class Value>
    void u32(const char* key, std::int32_t count, Value value) {
        fill(key, count, 4, [&](std::int32_t i, std::uint8_t* at) {
            const std::uint32_t v = std::uint32_t(value(i));
            for (int b = 0; b < 4; ++b) at[b] = std::uint8_t(v >> (8 * b));
        });
    }
    // Keeps the low 16 bits of each value, low byte first: 70000 is stored as 4464.
    template <class Value>
    void u16(const char* key, std::int32_t count, Value value) {
        fill(key, count, 2, [&](std::int32_t i, std::uint8_t* at) {
            const std::uint32_t v = std::uint32_t(value(i));
            at[0] = std::uint8_t(v);
            at[1] = std::uint8_t(v >> 8);
        });
    }
    // Keeps the low 8 bits of each value: 300 is stored as 44.
    template <class Value>
    void u8(const char* key, std::int32_t count, Value value) {
        fill(key, count, 1, [&](std::int32_t i, std::uint8_t* at) { at[0] = std::uint8_t(value(i)); });
    }
    // Most significant bit first: element i is bit 7 - i % 8 of byte i / 8.
    template <class Test>
    void bits(const char* key, std::int32_t count, Test test) {
        if (!ok_) return;
        // Rounds up to whole bytes: 150 flags take 157 / 8 = 19 bytes, and the last two bits of
        // the last byte stay 0. Element 10 sets 0x20 in byte 1.
        const std::size_t bytes = std::size_t(count + 7) / 8;
        // The bits are only ORed in, so what the previous array left in the buffer has to be
        // cleared first.
        std::memset(scratch_, 0, bytes);
        for (std::int32_t i = 0; i < count; ++i)
            if (test(i)) scratch_[i / 8] |= std::uint8_t(0x80u >> (i % 8));
        add(list_.addBytes(key, scratch_, bytes));
    }
    // Bypasses the scratch buffer. After a failure data is not read at all, so a caller may then
    // leave it unfilled.
    void raw(const char* key, const std::uint8_t* data, std::size_t length) {
        if (ok_) add(list_.addBytes(key, data, length));
    }
    void integer(const char* key, std::int32_t value) {
        if (ok_) add(list_.addInt(key, value));
    }
    void integer64(const char* key, std::int64_t value) {
        if (ok_) add(list_.addInt64(key, value));
    }
    void text(const char* key, const char* value) {
        if (ok_) add(list_.addString(key, value));
    }

private:
    // Common path of the whole-byte arrays: put receives the index and the address of its element,
    // so with width 4 element 3 is written at offset 12. After an earlier failure it returns
    // before any value is asked for.
    template <class Put>
    void fill(const char* key, std::int32_t count, std::size_t width, Put put) {
        if (!ok_) return;
        const std::size_t bytes = std::size_t(count) * width;
        std::memset(scratch_, 0, bytes);
        for (std::int32_t i = 0; i < count; ++i) put(i, scratch_ + std::size_t(i) * width);
        add(list_.addBytes(key, scratch_, bytes));
    }
    // Goes from true to false only, so a later success cannot hide an earlier failure.
    void add(bool appended) {
        if (!appended) ok_ = false;
    }

    SnsParamList& list_;
    std::uint8_t* scratch_;
    bool ok_ = true;
};

}  // namespace

// Walks the item sheet and, for each owned item of the kind, stores the rank field plus one under
// the item number modulo 1000. The plus one keeps 0 free for numbers that are not owned or have no
// weapon row.
void computeEquipmentRanks(std::int32_t kind, std::uint8_t out[128]) {
    // Cleared before the first return, so a missing sheet or manager leaves 128 zeros and not the
    // caller's old bytes.
    std::memset(out, 0, kEquipment);
    const ds::Datasheet* items = db::getResidentDatasheet(db::kSheetItem);
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    if (items == nullptr || m == nullptr) return;
    // Any kind other than 1 reads the shield counts; the rows are still filtered by the kind
    // itself below.
    const Table obtained = kind == 1 ? Table::kWeaponGet : Table::kShieldGet;
    const std::int32_t rows = items->getCount(true);
    for (std::int32_t id = 0; id < rows; ++id) {
        const std::uint8_t* row = db::checkedRow(db::kSheetItem, items, items->getRecordById(id, true));
        if (row == nullptr) continue;
        FixedName name;
        FixedName::clear(name);
        items->getRowNameById(&name, id, true);
        if (db::getItemKind(&name) != kind) continue;
        const std::uint32_t number = ItemReader::u(row, db::fieldIndex(ds::schema::kItemFields, "uItemNum"));
        // Tested before the modulo, because 0 would otherwise land in slot 0, the slot of number
        // 1000.
        if (number == 0) continue;
        // 1005 gives slot 5 and 2127 slot 127, while 1128 gives 128 and is skipped. The obtained
        // count is read at the same index, so a rank lines up with its element in the get counts.
        const std::uint32_t index = number % 1000;
        if (index >= std::uint32_t(kEquipment) || m->getItemRecord(obtained, std::int32_t(index)) == 0) continue;
        // The weapon sheet supplies the rank for shields too; its row is found by the item row's
        // name, not by its id.
        const std::uint8_t* weapon = db::findResidentRow(db::kSheetItemWeapon, name);
        if (weapon == nullptr) continue;
        // A later row of the same number overwrites an earlier one.
        out[index] =
            std::uint8_t(WeaponReader::u(weapon, db::fieldIndex(ds::schema::kItemWpFields, "u2Rank")) + 1);
    }
}

// There is no return between the allocation and the delete at the end: a failed append is only
// noted in the Writer, the remaining calls do nothing and the buffer is still freed. Keep it so
// when adding entries.
bool writePlayStatistics(SnsParamList& list) {
    // The buffer has to hold the largest array written through it. That is now the 1280 ability
    // counts of one byte, which fill it exactly; 128 32-bit times need only 512 bytes.
    std::uint8_t* scratch = new (std::nothrow) std::uint8_t[kPlayStatisticsScratch];
    if (scratch == nullptr) {
        debugPrintf("[SNS] no memory for the play statistics\n");
        return false;
    }
    const DatabasePartyManager* m = DatabasePartyManager::instance();
    // Without the party manager every count reads 0.
    const auto record = [m](Table table) {
        // Captures m and table by value, since the inner lambda is used after the outer call has
        // returned and its parameter is gone.
        return [m, table](std::int32_t i) { return m != nullptr ? m->getItemRecord(table, i) : 0u; };
    };
    // Lets a getter take the manager by reference: it is called only when the pointer is not null.
    const auto party = [m](auto get) {
        return [m, get](std::int32_t i) -> std::uint32_t { return m != nullptr ? std::uint32_t(get(*m, i)) : 0u; };
    };
    Writer w(list, scratch);
    w.text("version", kPlayStatisticsVersion);
    w.bits("cleared_quests", kQuests, [](std::int32_t i) { return db::testKindBit150(kClearedSet, i); });
    w.u32("quest_real_times", kQuests, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getFirstSetTime(i);
          }));
    w.u32("quest_game_times", kQuests, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getFirstSetPlaySeconds(i);
          }));
    w.u8("quest_clear_counts", kQuests, party([](const DatabasePartyManager& p, std::int32_t i) {
             return p.getQuestClearCount(i);
         }));
    w.integer("total_get_dovin", db::getDovinEarned());
    w.integer("total_use_dovin", db::getDovinSpent());
    w.u32("item_use_counts", 64, record(Table::kItemUse));
    w.u32("item_get_counts", 64, record(Table::kItemGet));
    w.u32("item_cat_buy", 10, record(Table::kCategoryBuy));
    w.u32("item_cat_sel", 10, record(Table::kCategorySell));
    w.u32("used_gp", 6, party([](const DatabasePartyManager& p, std::int32_t i) { return p.getGpSpent(i); }));
    w.bits("extinct_flags", kSpecies, [](std::int32_t i) { return db::isMonsterExtinct(i); });
    w.u32("extinct_real_times", kSpecies, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getExtinctRealTime(i);
          }));
    w.u32("extinct_game_times", kSpecies, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getExtinctGameTime(i);
          }));
    w.u8("extinct_counts", kSpecies, party([](const DatabasePartyManager& p, std::int32_t i) {
             return p.getExtinctCount(i);
         }));
    w.u16("defeated_counts", kSpecies, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getDefeatedCount(i);
          }));
    static const char kDifficulty[3] = {'e', 'n', 'h'};
    // Each pass appends four entries, so all of one difficulty precede the next, from
    // boss_e_try_counts to boss_h_scores. The longest key has 22 characters and fits key with its
    // terminator.
    for (std::int32_t d = 0; d < 3; ++d) {
        char key[32];
        std::snprintf(key, sizeof key, "boss_%c_try_counts", kDifficulty[d]);
        w.u16(key, kBosses, party([d](const DatabasePartyManager& p, std::int32_t j) {
                  return p.getBossTryCount(d, j);
              }));
        std::snprintf(key, sizeof key, "boss_%c_defeated_counts", kDifficulty[d]);
        w.u16(key, kBosses, party([d](const DatabasePartyManager& p, std::int32_t j) {
                  return p.getBossDefeatedCount(d, j);
              }));
        std::snprintf(key, sizeof key, "boss_%c_game_times", kDifficulty[d]);
        w.u32(key, kBosses, party([d](const DatabasePartyManager& p, std::int32_t j) {
                  return p.getBossGameTime(d, j);
              }));
        std::snprintf(key, sizeof key, "boss_%c_scores", kDifficulty[d]);
        // Scores come from a free db function, so this entry does not pass through party and its
        // null test.
        w.u32(key, kBosses, [d](std::int32_t j) { return std::uint32_t(db::getBossScore(d, j)); });
    }
    // An unsigned 32-bit time: widened, never sign-extended.
    w.integer64("start_time", m != nullptr ? std::int64_t(m->getStartTime()) : 0);
    // A play time above the limit is sent as the limit.
    w.integer64("play_time", std::min<std::int64_t>(db::getPlayTimeSeconds(), db::kPlayTimeSecondsMax));
    w.integer("play_count", m != nullptr ? std::int32_t(m->getPlayCount()) : 0);
    w.integer("sns_item_buy_count", m != nullptr ? std::int32_t(m->getPostItemBuyCount()) : 0);
    w.integer("drop_item_get_count", m != nullptr ? std::int32_t(m->getDropItemGetCount()) : 0);
    w.integer("treasure_box_count", m != nullptr ? std::int32_t(m->getTreasureBoxCount()) : 0);
    w.integer("treasure_box_gp_count", m != nullptr ? std::int32_t(m->getTreasureBoxGpCount()) : 0);
    w.u32("trophy_real_times", kTrophies, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getTrophyRealTime(i);
          }));
    w.u32("trophy_game_times", kTrophies, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getTrophyGameTime(i);
          }));
    w.u32("dlc_real_times", 64, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getDlcRealTime(i);
          }));
    w.u32("dlc_game_times", 64, party([](const DatabasePartyManager& p, std::int32_t i) {
              return p.getDlcGameTime(i);
          }));
    // Left uninitialised on purpose: it is filled only while the Writer is ok, and raw reads it
    // only in that same state.
    std::uint8_t ranks[kEquipment];
    w.u8("weapon_get_counts", kEquipment, record(Table::kWeaponGet));
    w.u8("weapon_sel_counts", kEquipment, record(Table::kWeaponSell));
    w.u16("weapon_mod_counts", kEquipment, record(Table::kWeaponMod));
    if (w.ok()) computeEquipmentRanks(1, ranks);
    w.raw("weapon_max_ranks", ranks, kEquipment);
    w.u8("shield_get_counts", kEquipment, record(Table::kShieldGet));
    w.u8("shield_sel_counts", kEquipment, record(Table::kShieldSell));
    w.u16("shield_mod_counts", kEquipment, record(Table::kShieldMod));
    // Reuses the array that held the weapon ranks; computeEquipmentRanks clears it first, so none
    // of them remain in the shield entry.
    if (w.ok()) computeEquipmentRanks(9, ranks);
    w.raw("shield_max_ranks", ranks, kEquipment);
    w.u8("accessory_get_counts", 256, record(Table::kAccessoryGet));
    // Reduces a record to owned or not for bits. The inner lambda keeps its own copy of the
    // reader, so it does not depend on the reference to record.
    const auto flag = [&record](Table table) {
        return [get = record(table)](std::int32_t i) { return get(i) != 0; };
    };
    w.bits("costume_get_flags", 128, flag(Table::kCostumeGet));
    w.bits("costume_color_flags", 128, flag(Table::kCostumeColor));
    w.bits("deco_get_flags", 384, flag(Table::kDecorationGet));
    w.u8("ability_get_counts", 1280, record(Table::kAbilityGet));
    w.u8("ability_mod_counts", 1280, record(Table::kAbilityMod));
    w.u16("material_get_counts", 256, record(Table::kMaterialGet));
    w.u16("material_use_counts", 256, record(Table::kMaterialUse));
    w.u16("material_sel_counts", 256, record(Table::kMaterialSell));
    // Looked up once, so that the five parameters below are asked for the same member.
    const std::int32_t leader = db::getPartyLeader();
    w.integer("max_hp", db::getMemberParam(leader, 1));
    w.integer("max_qvt", db::getMemberParam(leader, 3));
    w.integer("qvt_speed", db::getMemberParam(leader, 13));
    w.integer("atk_phy", db::getMemberParam(leader, 5));
    w.integer("atk_mag", db::getMemberParam(leader, 6));
    w.integer("max_gp", db::getMaxGp());
    w.integer("item_slot", db::getItemBagSize(0));
    // The Writer still points to this buffer; from here on only ok may be called on it.
    delete[] scratch;
    if (!w.ok()) debugPrintf("[SNS] the play statistics stopped short: an entry could not be appended\n");
    return w.ok();
}

}  // namespace vireo::sns
