// The NPC and encounter definition arrays. Row bytes come from data files: every field is
// read only after the row's record size has been checked to hold it.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace vireo::scene {
namespace {
// Turns data sheet rows into fixed arrays indexed by a number packed in each row, so a definition
// is reached by index instead of by search. A loader walks its sheet with forEachRow, checks the
// record size, unpacks the index, reports and skips one that is out of range, then fills the entry
// and, where there is a schedule sheet, links the schedule row by name. Entries borrow row
// pointers from the sheets, so replaced sheets call for reloadNpcTables, which carries run-time
// fields across a clear and a fresh load. Rare encounters differ: registerRareEncounter adds them
// one by one as heap nodes, and clearNpcTables frees them.
constexpr std::uint32_t kDataCode = 18;
constexpr std::uint32_t kWarningCode = 32786;

// One row of a sheet or of one of its sub-sheets.
struct SheetRow {
    // Text offsets are resolved against this sheet, so for a sub-sheet's row it must be the
    // sub-sheet and not its parent.
    const ds::Datasheet* owner;
    const std::uint8_t* data;
    std::uint32_t size;
    // Row 5 of sub-sheet slot 0 has id 0x01000005, because slot k is numbered k + 1 and 0 stands
    // for the main sheet.
    std::int32_t id;  // row | sub-sheet number << 24

    // Tests for the whole four-byte word starting at byte, so has(44) needs a record of at least
    // 48 bytes. Testing the highest word a loader reads therefore covers its lower ones too.
    bool has(std::uint32_t byte) const { return data != nullptr && size >= byte + 4; }
    // byte must be a multiple of 4, since the division drops any remainder.
    std::uint32_t word(std::uint32_t byte) const { return ds::readRecordWord(data, byte / 4); }
    // The text whose offset the word at byte holds, as a 15-character name.
    FixedName text(std::uint32_t byte) const { return FixedName::fromText(owner->text(word(byte))); }
};

// Every row of sheet (own rows, then each sub-sheet's) in order.
template <class Visit>
void forEachRow(const ds::Datasheet* sheet, Visit visit) {
    if (sheet == nullptr) return;
    // The sub-sheet number is placed from bit 24 up, so a row number must stay below 0x1000000 for
    // the two to be separable again.
    auto walk = [&](const ds::Datasheet* owner, std::int32_t subNumber) {
        if (!owner->hasBody()) return;
        const std::int32_t rows = owner->getCount(false);
        for (std::int32_t i = 0; i < rows; ++i) {
            SheetRow row{owner, nullptr, 0, i | subNumber << 24};
            row.data = owner->body().getRowData(i, &row.size);
            // Rows without data are dropped here, so a visitor can rely on a non-null data pointer
            // and still has to check the size.
            if (row.data != nullptr) visit(row);
        }
    };
    walk(sheet, 0);
    for (std::int32_t k = 0; k < ds::Datasheet::kMaxSubSheets; ++k)
        if (const ds::Datasheet* sub = sheet->subSheet(k)) walk(sub, k + 1);
}

// An absent sheet or an empty name gives null without a search, so callers can pass optional
// schedule sheets and unnamed entries straight in.
const std::uint8_t* rowOf(const ds::Datasheet* sheet, const FixedName& name) {
    return sheet != nullptr && !name.isEmpty() ? sheet->findRecord(name, true) : nullptr;
}

const ds::Datasheet* findLoadedSheet(const char* name) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText(name)) : nullptr;
}

void report(const char* format, std::int32_t a, std::int32_t b = 0) {
    reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, format, a, b);
}

// Links entry at the tail without allocating. The links live inside the entry, so it can be in
// only one list at a time and must be unlinked before it is appended again.
void append(NpcDefList& list, DatasheetElementNpcDef* entry) {
    entry->next = nullptr;
    entry->prev = list.last;
    if (list.last != nullptr)
        list.last->next = entry;
    else
        list.first = entry;
    list.last = entry;
    ++list.count;
}

// The npcsch / npcai sheets of an r_npc_def row: schedule number n (signed 12 bits at bits
// 11-22), or the entry's own index when negative; names use n + 1.
void findNpcSheets(std::uint32_t word, std::int32_t index, const ds::Datasheet** schedule, const ds::Datasheet** ai) {
    // The left shift puts bit 22 at the sign position and the right shift brings bit 11 down to
    // bit 0, extending the sign. A field of 0xFFF thus becomes -1 and selects index.
    std::int32_t n = std::int32_t(word << 9) >> 20;
    if (n < 0) n = index;
    char name[32];
    // With n = 4 the pair is npcsch005 and npcai005; a negative field on entry 6 gives npcsch007
    // and npcai007.
    std::snprintf(name, sizeof name, "npcsch%03d", n + 1);
    *schedule = findLoadedSheet(name);
    std::snprintf(name, sizeof name, "npcai%03d", n + 1);
    *ai = findLoadedSheet(name);
}

// Fills the mob array from the low ten bits of word 4, mapped through bandIndex. The array is
// zeroed first, because a non-null row is what marks an index as already taken.
void loadMobs(SceneNpcTables& t, const NpcTableSheets& s) {
    std::memset(t.mobs, 0, sizeof t.mobs);
    forEachRow(s.mobDef, [&](const SheetRow& r) {
        if (!r.has(4)) return;
        const std::int32_t index = bandIndex(std::int32_t(r.word(4) & 0x3FF), "BtBtMobNpcAtrList帯域オーバー[%d]");
        if (index >= SceneNpcTables::kMobCount)
            return report("DatasheetElementNpcMobDefサイズオーバー[MAX:%d][%d]", SceneNpcTables::kMobCount, index);
        DatasheetElementNpcMobDef& e = t.mobs[index];
        // A duplicate is only reported: the later row then overwrites the earlier one, so the last
        // row in walk order wins.
        if (e.row != nullptr) report("DatasheetElementNpcMobDefインデックスが重複[%d]", index);
        e.row = r.data;
        e.position = r.id;
        e.name = r.text(0);
        e.scheduleRow = rowOf(s.mobSchedule, e.name);
    });
}

// Uses the low 16 bits of word 20 directly as the index, with no band mapping. The size check for
// byte 20 also covers the name offset at byte 12.
void loadFaObjs(SceneNpcTables& t, const NpcTableSheets& s) {
    std::memset(t.faObjs, 0, sizeof t.faObjs);
    forEachRow(s.faoDef, [&](const SheetRow& r) {
        if (!r.has(20)) return;
        const std::int32_t index = std::int32_t(r.word(20) & 0xFFFF);
        if (index >= SceneNpcTables::kFaObjCount)
            return report("DatasheetElementFaObjDefサイズオーバー[MAX:%d][%d]", SceneNpcTables::kFaObjCount, index);
        DatasheetElementFaObjDef& e = t.faObjs[index];
        if (e.row != nullptr) report("DatasheetElementFaObjDefインデックスが重複[%d]", index);
        e.name = r.text(12);
        e.row = r.data;
        e.position = r.id;
        e.scheduleRow = rowOf(s.faoSchedule, e.name);
    });
}

// Works like loadMobs, and also stores the id of the schedule row beside the pointer to it.
void loadBtScenes(SceneNpcTables& t, const NpcTableSheets& s) {
    std::memset(t.btScenes, 0, sizeof t.btScenes);
    forEachRow(s.btSceneAtr, [&](const SheetRow& r) {
        if (!r.has(4)) return;
        const std::int32_t index = bandIndex(std::int32_t(r.word(4) & 0x3FF), "BtSceneTableAtrInfo帯域オーバー[%d]");
        if (index >= SceneNpcTables::kBtSceneCount)
            return report("DatasheetElementBtSceneTableAtrサイズオーバー[MAX:%d][%d]", SceneNpcTables::kBtSceneCount,
                          index);
        DatasheetElementBtSceneTableAtr& e = t.btScenes[index];
        if (e.row != nullptr) report("DatasheetElementBtSceneTableAtrインデックスが重複[%d]", index);
        e.row = r.data;
        e.position = r.id;
        e.name = r.text(0);
        e.scheduleRow = rowOf(s.btSceneSchedule, e.name);
        // -1 marks that there was no schedule sheet to look in.
        e.scheduleId = s.btSceneSchedule != nullptr ? s.btSceneSchedule->findIdByName(e.name, true) : -1;
    });
}

void loadAreas(SceneNpcTables& t, const NpcTableSheets& s) {
    std::memset(t.areas, 0, sizeof t.areas);
    forEachRow(s.encountAtr, [&](const SheetRow& r) {
        if (!r.has(4)) return;
        std::int32_t index = bandIndex(std::int32_t(r.word(4) & 0x3FF), "BtEncountAreaAtrList帯域オーバー[%d]");
        // bandIndex answers kBtSceneCount for a number outside its bands. That is turned into this
        // array's own limit so that the next check rejects it whatever the two sizes are.
        if (index == SceneNpcTables::kBtSceneCount) index = SceneNpcTables::kEncountAreaCount;
        if (index >= SceneNpcTables::kEncountAreaCount)
            return report("DatasheetElementBtEncountAreaAtrサイズオーバー[MAX:%d][%d]",
                          SceneNpcTables::kEncountAreaCount, index);
        DatasheetElementBtEncountAreaAtr& e = t.areas[index];
        if (e.row != nullptr) report("DatasheetElementBtEncountAreaAtrインデックスが重複[%d]", index);
        // The name comes from the owning sheet's row names, not from a text offset in the record.
        // The mask strips the sub-sheet number, leaving the row number within that owner.
        r.owner->getRowNameById(&e.name, r.id & 0xFFFFFF, false);
        e.row = r.data;
    });
}

// Fills the definitions and appends each one to list 0. It doesn't zero anything beforehand: the
// array and the lists must already be cleared, because leftover links would be taken for a
// duplicate.
void loadNpcs(SceneNpcTables& t, const NpcTableSheets& s) {
    forEachRow(s.npcDef, [&](const SheetRow& r) {
        if (!r.has(44)) return;
        const std::uint32_t word = r.word(36);
        const std::int32_t index = std::int32_t(word & 0x7FF);
        if (index >= SceneNpcTables::kNpcCount)
            return report("DatasheetElementNpcDefサイズオーバー[MAX:%d][%d]", SceneNpcTables::kNpcCount, index);
        DatasheetElementNpcDef& e = t.npcs[index];
        // An overwritten entry sits in the first list already (its name may be empty): unlink
        // it before appending, or the list would close on itself.
        if (e.prev != nullptr || e.next != nullptr || t.npcLists[0].first == &e) {
            report("DatasheetElementNpcDefインデックスが重複[%d]", index);
            NpcDefList& list = t.npcLists[0];
            if (e.prev != nullptr) e.prev->next = e.next; else if (list.first == &e) list.first = e.next;
            if (e.next != nullptr) e.next->prev = e.prev; else if (list.last == &e) list.last = e.prev;
            if (list.count > 0) --list.count;
        }
        // Has to come after the unlinking, which still reads the links wiped here.
        std::memset(&e, 0, sizeof e);
        e.index = std::uint32_t(index);
        e.row = r.data;
        e.name = r.text(20);
        e.rotation[3] = 1.0f;
        // The top bit of word 40 goes to state bit 23 and the top four bits of word 44 to bits
        // 24-27. The reload keeps these fresh, since its mask of saved bits leaves them out.
        e.state |= (r.word(40) >> 31) << 23;
        e.state |= (r.word(44) >> 28) << 24;
        findNpcSheets(word, index, &e.scheduleSheet, &e.aiSheet);
        e.aiRow = nullptr;
        // The two sheets are kept or dropped as a pair: when the schedule sheet has no row for
        // this name, the entry ends up with neither.
        if (e.scheduleSheet != nullptr && e.aiSheet != nullptr && rowOf(e.scheduleSheet, e.name) == nullptr) {
            e.scheduleSheet = nullptr;
            e.aiSheet = nullptr;
        }
        if (e.scheduleSheet != nullptr && e.aiSheet != nullptr) e.scheduleRow = rowOf(e.scheduleSheet, e.name);
        append(t.npcLists[0], &e);
    });
}

// Fills the interest array by the low 16 bits of word 4. A used index is recognised by its
// non-empty name here, not by its row pointer.
void loadInterests(SceneNpcTables& t, const NpcTableSheets& s) {
    std::memset(t.interestWords, 0, sizeof t.interestWords);
    std::memset(t.interests, 0, sizeof t.interests);
    forEachRow(s.interestDef, [&](const SheetRow& r) {
        if (!r.has(4)) return;
        const std::int32_t index = std::int32_t(r.word(4) & 0xFFFF);
        if (index >= SceneNpcTables::kInterestCount)
            return report("DatasheetElementNpcInterestDefサイズオーバー[MAX:%d][%d]", SceneNpcTables::kInterestCount,
                          index);
        DatasheetElementNpcInterestDef& e = t.interests[index];
        if (!e.name.isEmpty()) report("DatasheetElementNpcInterestDefインデックスが重複[%d]", index);
        e.name = r.text(0);
        e.row = r.data;
        e.scheduleRow = rowOf(s.interestSchedule, e.name);
        // A missing schedule row is reported, yet the entry stays in the table with a null
        // scheduleRow that readers must expect.
        if (e.scheduleRow == nullptr)
            reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "DatasheetElementNpcInterestSchがないです[%s]",
                             e.name.c_str());
        e.runBits &= ~0x7Fu;
        e.cleared = 0;
        // Only the low 16 bits of the id are kept, so the sub-sheet number is not part of this
        // position.
        e.position = std::uint16_t(r.id);
    });
}
}  // namespace

// Packs five bands of sheet numbers, which start 100 apart, into indices 50 apart. 30 stays 30,
// 130 becomes 80, 230 becomes 130, 330 becomes 180 and 430 becomes 230.
std::int32_t bandIndex(std::int32_t value, const char* reportText) {
    std::int32_t offset = value, index = value;
    if (value > 400) {
        offset = value - 400, index = value - 200;
    } else if (value > 300) {
        offset = value - 300, index = value - 150;
    } else if (value > 200) {
        offset = value - 200, index = value - 100;
    } else if (value > 100) {
        offset = value - 100, index = value - 50;
    }
    // Only the first 50 offsets of a band are accepted: 149 has offset 49 and gives 99, while 150
    // is rejected. The comparisons above are strict, so 100 still counts in the first band, has
    // offset 100 and is rejected too.
    if (offset >= 0 && offset < 50) return index;
    reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, reportText != nullptr ? reportText : "BtBtMobNpcAtrList帯域オーバー[%d]",
                     value);
    // The answer for a rejected number is a count, not an index, so callers must compare the
    // result with their array size before using it.
    return SceneNpcTables::kBtSceneCount;
}

// Loads everything from the given sheets. The rare lists are zeroed without freeing their nodes,
// so a table that holds any must go through clearNpcTables first, as reloadNpcTables does.
void loadNpcTables(SceneNpcTables& t, const NpcTableSheets& s) {
    loadMobs(t, s);
    loadFaObjs(t, s);
    loadBtScenes(t, s);
    loadAreas(t, s);
    std::memset(t.rare, 0, sizeof t.rare);
    std::memset(t.npcLists, 0, sizeof t.npcLists);
    // Both the lists and the array are zeroed before loadNpcs, which relies on null links to tell
    // a fresh entry from a duplicate.
    std::memset(t.npcs, 0, sizeof t.npcs);
    loadNpcs(t, s);
    loadInterests(t, s);
}

// Empties the whole table and frees the rare-encounter nodes, the only entries it owns on the
// heap. Pointers to those nodes are dead afterwards.
void clearNpcTables(SceneNpcTables& t) {
    std::memset(t.mobs, 0, sizeof t.mobs);
    std::memset(t.faObjs, 0, sizeof t.faObjs);
    std::memset(t.btScenes, 0, sizeof t.btScenes);
    std::memset(t.areas, 0, sizeof t.areas);
    for (BtRareEncountAreaAtr& list : t.rare) {
        for (BtRareEncountNode* node = list.first; node != nullptr;) {
            // The link is read before the node is deleted, as it can't be read afterwards.
            BtRareEncountNode* next = node->next;
            delete node;
            node = next;
        }
        list = BtRareEncountAreaAtr{};
    }
    std::memset(t.npcLists, 0, sizeof t.npcLists);
    std::memset(t.npcs, 0, sizeof t.npcs);
    std::memset(t.interestWords, 0, sizeof t.interestWords);
    std::memset(t.interests, 0, sizeof t.interests);
}

// Swaps in new sheets while keeping run-time state. It saves the arrays and list membership,
// clears and loads again, then puts saved fields back and looks up the schedule rows by the saved
// names. Encounter areas are not saved and come purely from the new sheet.
void reloadNpcTables(SceneNpcTables& t, const NpcTableSheets& s) {
    auto saved = std::make_unique<SceneNpcTables>();
    std::memcpy(saved->npcs, t.npcs, sizeof t.npcs);
    std::memcpy(saved->mobs, t.mobs, sizeof t.mobs);
    std::memcpy(saved->faObjs, t.faObjs, sizeof t.faObjs);
    std::memcpy(saved->btScenes, t.btScenes, sizeof t.btScenes);
    std::memcpy(saved->interests, t.interests, sizeof t.interests);
    // Which list (1-3, 0 none) holds each definition.
    auto membership = std::make_unique<std::uint8_t[]>(SceneNpcTables::kNpcCount);
    for (std::int32_t l = 0; l < 3; ++l)
        for (const DatasheetElementNpcDef* e = t.npcLists[l].first; e != nullptr; e = e->next)
            membership[std::size_t(e - t.npcs)] = std::uint8_t(l + 1);
    // The rare-encounter nodes hold rows of the old sheets: they go with the clear.
    clearNpcTables(t);
    loadNpcTables(t, s);
    // loadNpcs has just put every loaded definition into list 0, so those lists are discarded and
    // rebuilt from the saved membership. They come out in index order, whatever order they had
    // before.
    std::memset(t.npcLists, 0, sizeof t.npcLists);
    for (std::int32_t i = 0; i < SceneNpcTables::kNpcCount; ++i)
        if (membership[std::size_t(i)] != 0) append(t.npcLists[membership[std::size_t(i)] - 1], &t.npcs[i]);

    forEachRow(s.npcDef, [&](const SheetRow& r) {
        if (!r.has(44)) return;
        const std::uint32_t word = r.word(36);
        const std::int32_t index = std::int32_t(word & 0x7FF);
        if (index >= SceneNpcTables::kNpcCount) return;
        DatasheetElementNpcDef& e = t.npcs[index];
        const DatasheetElementNpcDef& old = saved->npcs[index];
        // The saved names must be back before the lookups further down, which use them as keys
        // into the new sheets.
        e.name = old.name;
        e.aiName = old.aiName;
        // Bits 0-17 and bit 20 of state come from the old entry and the others from the new row.
        // In the next line the index keeps its fresh low 16 bits and takes bits 16-30 from the old
        // entry.
        e.state = (e.state & ~0x0013FFFFu) | (old.state & 0x0013FFFFu);
        e.index = (e.index & ~0x7FFF0000u) | (old.index & 0x7FFF0000u);
        e.runFloat = old.runFloat;
        e.runBits = old.runBits;
        e.runValue0 = old.runValue0;
        e.runValue1 = old.runValue1;
        e.row = r.data;
        findNpcSheets(word, index, &e.scheduleSheet, &e.aiSheet);
        if (e.scheduleSheet != nullptr && e.aiSheet != nullptr) {
            e.scheduleRow = rowOf(e.scheduleSheet, e.name);
            // A plain load leaves aiRow null; here it is found again from the saved aiName, since
            // the old pointer belongs to the old sheet.
            e.aiRow = rowOf(e.aiSheet, e.aiName);
        }
    });
    for (std::int32_t i = 0; i < SceneNpcTables::kMobCount; ++i) {
        t.mobs[i].name = saved->mobs[i].name;
        t.mobs[i].scheduleRow = rowOf(s.mobSchedule, t.mobs[i].name);
    }
    for (std::int32_t i = 0; i < SceneNpcTables::kFaObjCount; ++i) {
        DatasheetElementFaObjDef& e = t.faObjs[i];
        const DatasheetElementFaObjDef& old = saved->faObjs[i];
        e.name = old.name;
        e.runFlag = old.runFlag;
        e.runValue = old.runValue;
        // Only bits 2-6 are carried over.
        e.runBits = (e.runBits & ~0x7Cu) | (old.runBits & 0x7Cu);
        e.scheduleRow = rowOf(s.faoSchedule, e.name);
    }
    for (std::int32_t i = 0; i < SceneNpcTables::kBtSceneCount; ++i) {
        DatasheetElementBtSceneTableAtr& e = t.btScenes[i];
        e.name = saved->btScenes[i].name;
        e.scheduleRow = rowOf(s.btSceneSchedule, e.name);
        e.scheduleId = s.btSceneSchedule != nullptr && !e.name.isEmpty() ? s.btSceneSchedule->findIdByName(e.name, true) : 0;
    }
    for (std::int32_t i = 0; i < SceneNpcTables::kInterestCount; ++i) {
        t.interests[i].name = saved->interests[i].name;
        t.interests[i].scheduleRow = rowOf(s.interestSchedule, t.interests[i].name);
    }
}

// Adds a named encounter to an area's list and answers whether it was added. A bad area, a full
// list or a name already in that area is reported and changes nothing.
bool registerRareEncounter(SceneNpcTables& t, const ds::Datasheet* btSceneSchedule, std::int32_t area,
                           const FixedName& name) {
    if (area < 0 || area >= SceneNpcTables::kEncountAreaCount) {
        report("BtRareEncountAreaAtrサイズオーバー[MAX:%d][%d]", SceneNpcTables::kEncountAreaCount, area);
        return false;
    }
    BtRareEncountAreaAtr& list = t.rare[area];
    if (list.count >= SceneNpcTables::kRarePerArea) {
        report("BtRareEncountAreaAtrサイズオーバー(最大登録%d)[%d]", SceneNpcTables::kRarePerArea, area);
        return false;
    }
    // The name is compared within this area only, so the same name may be registered in several
    // areas.
    for (const BtRareEncountNode* node = list.first; node != nullptr; node = node->next) {
        if (node->name == name) {
            reportDebugError(nullptr, __FILE__, __LINE__, kWarningCode, "BtRareEncountAreaAtrが二重登録されました[%d : %s]",
                             area, name.c_str());
            return false;
        }
    }
    // The list owns the node from here on, and clearNpcTables deletes it.
    auto* node = new BtRareEncountNode{};
    node->name = name;
    node->scheduleRow = rowOf(btSceneSchedule, name);
    node->scheduleId = btSceneSchedule != nullptr ? std::uint16_t(btSceneSchedule->findIdByName(name, true)) : 0;
    node->enabled = 0;
    node->prev = list.last;
    if (list.last != nullptr)
        list.last->next = node;
    else
        list.first = node;
    list.last = node;
    ++list.count;
    return true;
}

}  // namespace vireo::scene
