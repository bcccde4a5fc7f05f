/*
 * Keeps the two replacement tables and answers name lookups from them. An entry whose from name is
 * empty counts as free, and adding, searching and loading all rely on that. When a pair is stored,
 * lookUpDlcRow copies the name lists of the matching sheet row into the entry, so
 * replaceResourceId can later work without searching the sheet. Saving writes just the names of
 * table 0; loading reads them back and repeats the row lookup.
 */
#include <app/common/db/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/DatabaseDlc.h>
#include <app/common/db/DatabaseFieldBattle.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <new>
#include <vector>

namespace vireo::db {
namespace {
using D = SheetReader<ds::schema::kDlcFields, kSheetDlc>;
#define DI(name) fieldIndex(ds::schema::kDlcFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseFieldBattle";
constexpr std::uint32_t kRoleProgrammer = 22;

FieldBattleApi* gApi = nullptr;

// Element i here pairs with element i of kDestinationField; both lists must keep the same order,
// since the row lookup and the copied names use one index for the two.
constexpr std::size_t kSourceField[kReplacePairs] = {DI("s8SourceCharaSpec"), DI("s8SourceCharaSpec2"),
                                                      DI("s8SourceCharaSpec3"), DI("s8SourceCharaSpec4"),
                                                      DI("s8SourceCharaSpec5")};
constexpr std::size_t kDestinationField[kReplacePairs] = {
    DI("s8DestinationCharaSpec"), DI("s8DestinationCharaSpec2"), DI("s8DestinationCharaSpec3"),
    DI("s8DestinationCharaSpec4"), DI("s8DestinationCharaSpec5")};

bool validTable(std::int32_t table) {
    return table == 0 || table == 1;
}
}  // namespace

void FieldBattleApi::createInstance() {
    if (gApi == nullptr) gApi = new (std::nothrow) FieldBattleApi();
}

FieldBattleApi* FieldBattleApi::instance() {
    return gApi;
}

void FieldBattleApi::destroyInstance() {
    delete gApi;
    gApi = nullptr;
}

FieldBattleApi::~FieldBattleApi() {
    // Another object may have become the listener since, so it is removed only if it is still this
    // one; otherwise the sheet code would keep a pointer to a deleted object.
    if (ds::getCharaSpecReplaceListener() == this) ds::setCharaSpecReplaceListener(nullptr);
}

void FieldBattleApi::newGameReset() {
    clearTable(0);
    clearTable(1);
    ds::setCharaSpecReplaceListener(this);
}

void FieldBattleApi::clearTable(std::int32_t table) {
    if (!validTable(table)) return;
    for (ReplaceEntry& e : tables_[table]) e = ReplaceEntry();
}

// Takes the first row in which some pair holds both names at the same index, then copies all five
// pairs of that row. Without a match the entry is left as it was, so callers hand in a freshly
// reset entry whose dlcRow is null.
void FieldBattleApi::lookUpDlcRow(ReplaceEntry& e) const {
    if (e.from.isEmpty() || e.to.isEmpty()) return;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetDlc);
    if (sheet == nullptr) return;
    for (std::int32_t r = 0; r < sheet->body().getRowCount(); ++r) {
        const std::uint8_t* row = checkedRow(kSheetDlc, sheet, sheet->body().getRowData(r));
        if (row == nullptr) continue;
        for (std::int32_t i = 0; i < kReplacePairs; ++i) {
            if (D::listName(row, kSourceField[i]) != e.from || D::listName(row, kDestinationField[i]) != e.to)
                continue;
            e.dlcRow = row;
            for (std::int32_t k = 0; k < kReplacePairs; ++k) {
                e.sources[k] = D::listName(row, kSourceField[k]);
                e.destinations[k] = D::listName(row, kDestinationField[k]);
            }
            debugPrintf("found dlc ds\n");
            return;
        }
    }
}

void FieldBattleApi::addReplacement(const FixedName& from, const FixedName& to, std::int32_t table) {
    if (!validTable(table)) return;
    for (ReplaceEntry& e : tables_[table]) {
        // A full table has no free entry, so the loop runs out and the new pair is dropped without
        // a report.
        if (!e.from.isEmpty()) continue;
        e = ReplaceEntry();
        e.from = from;
        e.to = to;
        lookUpDlcRow(e);
        return;
    }
}

void FieldBattleApi::setReplacement(const FixedName& from, const FixedName& to, std::int32_t table) {
    if (!validTable(table)) return;
    // Old entries go first because lookups return the first match; a leftover entry in an earlier
    // slot would hide the new pair.
    for (ReplaceEntry& e : tables_[table])
        if (!e.from.isEmpty() && e.from == from) e = ReplaceEntry();
    addReplacement(from, to, table);
}

FixedName FieldBattleApi::getReplacement(const FixedName& from, std::int32_t table) const {
    if (!validTable(table) || from.isEmpty()) return FixedName{};
    for (const ReplaceEntry& e : tables_[table])
        if (e.from == from) return e.to;
    return FixedName{};
}

FixedName FieldBattleApi::getReplacementInEither(const FixedName& from) const {
    const FixedName first = getReplacement(from, 0);
    return first.isEmpty() ? getReplacement(from, 1) : first;
}

bool FieldBattleApi::replaceResourceId(FixedName* id) {
    if (id == nullptr || id->isEmpty()) return false;
    // One stored pair can replace up to five names: if it matched the first pair of its row, an id
    // equal to the row's second source becomes the second destination. Entries without a row are
    // skipped here, although getReplacement still answers for them. The function returns at the
    // first hit, so a replaced name is not looked up again.
    for (const ReplaceEntry& e : tables_[0]) {
        if (e.dlcRow == nullptr) continue;
        for (std::int32_t i = 0; i < kReplacePairs; ++i) {
            if (e.sources[i].isEmpty() || e.sources[i] != *id) continue;
            *id = e.destinations[i];
            return true;
        }
    }
    for (const ReplaceEntry& e : tables_[1]) {
        if (e.from.isEmpty() || e.from != *id) continue;
        *id = e.to;
        return true;
    }
    return false;
}

std::int32_t FieldBattleApi::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < kFieldBattleSectionSize) return -1;
    std::uint8_t* p = out;
    for (const ReplaceEntry& e : tables_[0]) {
        // Each entry takes 28 bytes, from then to, so entry 2 starts at byte 56. Free entries are
        // written too, which keeps the size and the slot positions fixed.
        FixedName::encodeForSave(e.from, p);
        FixedName::encodeForSave(e.to, p + FixedName::kSaveSize);
        p += 2 * FixedName::kSaveSize;
    }
    return kFieldBattleSectionSize;
}

bool FieldBattleApi::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    if (in == nullptr || size < kFieldBattleSectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_fldbtl: %d bytes, %d expected; not read",
                         size, kFieldBattleSectionSize);
        return false;
    }
    const std::uint8_t* p = in;
    for (ReplaceEntry& e : tables_[0]) {
        e = ReplaceEntry();
        e.from = FixedName::decodeForSave(p);
        e.to = FixedName::decodeForSave(p + FixedName::kSaveSize);
        if (e.from.isEmpty()) e.to = FixedName{};
        // The row pointer and the copied names are not in the saved bytes, so they have to be
        // found again in the sheet.
        lookUpDlcRow(e);
        p += 2 * FixedName::kSaveSize;
    }
    return true;
}

void FieldBattleApi::serialize() {
    std::uint8_t bytes[kFieldBattleSectionSize];
    write(bytes, writeSavedForm(bytes, kFieldBattleSectionSize));
}

void FieldBattleApi::deserialize() {
    std::uint8_t bytes[kFieldBattleSectionSize] = {};
    // Reads no more than the section still holds and never more than the buffer. A shorter
    // remainder, say 100 of 112 bytes, is read but then refused by readSavedForm, which leaves
    // table 0 unchanged.
    const std::int32_t size = std::max(0, std::min(kFieldBattleSectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes, size);
    readSavedForm(bytes, size);
}

}  // namespace vireo::db
