/*
 * Gives debug commands access to items, bags, party values and event flags by plain text and plain
 * numbers. Text is turned into a FixedName, with null treated as empty, before it reaches the
 * database functions, and numbers are bounded before they are narrowed. Item lookups read the
 * resident item sheet, while bag work goes through the manager's item bags. findItem and
 * itemSheetRowName return pointers to static storage that their next successful call overwrites,
 * so callers must copy what they want to keep.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/api/DebugDatabase.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vireo::db {
namespace {

// The role of the item reports (the programmers'), as the item facade writes them.
constexpr std::uint32_t kRoleProgrammer = 22;

// Callers may run into this many times, but the message is printed only once.
void reportAbsent() {
    static ::Varn::Kiva::Engine::SaidOnce reported;
    if (reported.First()) debugPrintf("[Database] no game database in this build: items, party and flags are absent\n");
}

}  // namespace

const ItemRecord* findItem(const char* name) {
    // The debug commands run on the main thread; one record is enough.
    static ItemRecord record;
    using It = SheetReader<ds::schema::kItemFields, kSheetItem>;
    // The row's flag word: the menu icon in bits 0-7, the category in 8-15, then these flags.
#define IT(name) fieldIndex(ds::schema::kItemFields, name)
    // The position in this list decides the bit: the first field sets bit 16 and the last bit 21.
    // Reordering it changes the meaning of the flags for whoever reads them.
    static constexpr std::size_t kFlagBits[] = {IT("u1IsUseBattleMenu"), IT("u1IsSellable"),    IT("u1OnlyOne"),
                                                 IT("u1IsTargetFill"),    IT("u1IsPresentable"), IT("u1IsPermanent")};
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    const std::uint8_t* row = n.isEmpty() ? nullptr : findResidentRow(kSheetItem, n);
    if (row == nullptr) return nullptr;
    const std::uint32_t category = It::u(row, IT("u8ItemCategory"));
    // Icon 0x12, category 3 and only the sellable field set give 0x12 | 0x300 | 0x20000 = 0x20312.
    // The masks keep a large icon or category from spilling into the bits above it.
    std::uint32_t flags = (It::u(row, IT("u8MenuIcon")) & 0xFFu) | (category & 0xFFu) << 8;
    for (std::uint32_t i = 0; i < sizeof kFlagBits / sizeof kFlagBits[0]; ++i)
        if (It::u(row, kFlagBits[i]) != 0) flags |= 1u << (16 + i);
    record.flags = flags;
    record.kind = std::uint8_t(category);
    // The kind is the sheet's category, while the sub-kind comes from getItemKind, so the two can
    // differ.
    record.subKind = std::uint8_t(getItemKind(&n));
    return &record;
#undef IT
}
std::uint32_t itemSheetRowCount() {
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetItem);
    return sheet != nullptr && sheet->hasBody() ? std::uint32_t(sheet->getCount(false)) : 0;
}
const char* itemSheetRowName(std::uint32_t row) {
    // One byte longer than a name, so a name that uses its full length still gets a terminator.
    static char text[FixedName::kSize + 1];
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetItem);
    FixedName name{};
    if (sheet == nullptr || row >= itemSheetRowCount() ||
        sheet->getRowNameById(&name, std::int32_t(row), false) != 0)
        return nullptr;
    std::memcpy(text, name.chars, FixedName::kSize);
    text[FixedName::kSize] = 0;
    return text;
}
// Counts entries in use, not units, and includes those beyond the bag's regular size. A bag of
// size 10 with 12 filled entries gives 12, while emptyBagEntries gives 0.
std::int32_t countItemsInBag(std::uint32_t kind) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    ItemBag* bag = m != nullptr && kind < kItemBagKinds ? m->itemBags().bag(std::int32_t(kind)) : nullptr;
    std::int32_t n = 0;
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSizeWithOver(); ++i)
        if (!bag->getEntry(i).name.isEmpty()) ++n;
    return n;
}
std::int32_t heldItemCount(const char* name) {
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    return getItemHeldCount(&n);
}
std::int32_t emptyBagEntries(std::uint32_t kind) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    ItemBag* bag = m != nullptr && kind < kItemBagKinds ? m->itemBags().bag(std::int32_t(kind)) : nullptr;
    std::int32_t n = 0;
    // Stops at the regular size, since entries beyond it are no free room.
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSize(); ++i)
        if (bag->getEntry(i).name.isEmpty()) ++n;
    return n;
}
bool addItem(const char* name, std::int32_t count, std::int32_t flag) {
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    // The FixedName pointer selects the database's own addItem, so this doesn't call itself.
    return !n.isEmpty() && db::addItem(&n, count, flag);
}
// Removes up to count units and looks at the holding again before each one: asking for 5 with 3
// held removes 3 and still returns true. Holding none is reported and returns false.
bool removeItem(const char* name, std::int32_t count) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    const std::int32_t kind = getItemKind(&n);
    // Pieces are released through their own managers, not by name here.
    if (m == nullptr || n.isEmpty() || kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 9) {
        reportAbsent();
        return false;
    }
    if (count <= 0) return false;
    if (m->itemBags().count(kind, n) == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "アイテム<%.16s>を持っていないので減らせません", n.chars);
        return false;
    }
    // One unit at a time: a bag that keeps one entry per unit and a stacking bag alike.
    for (std::int32_t i = 0; i < count && m->itemBags().count(kind, n) > 0; ++i) m->itemBags().pop(kind, n, 1);
    return true;
}
// A kind of 10 or more is ignored without a message; a missing manager is reported.
void normaliseBag(std::uint32_t kind) {
    if (DatabasePartyManager::instance() == nullptr) {
        reportAbsent();
        return;
    }
    // The pieces and abilities beyond the bag's size go, each with its own report.
    if (kind < 10) discardItemOverflow(std::int32_t(kind));
}
std::int32_t findPartyMember(const char* name) {
    // Converting to FixedName picks the other overload; passing the text on would make this call
    // itself.
    return name != nullptr ? findPartyMember(FixedName::fromText(name)) : -1;
}
bool teachAbility(std::int32_t member, const char* ability) {
    const FixedName n = FixedName::fromText(ability != nullptr ? ability : "");
    return learnMemberAbility(member, &n);
}
bool forgetAbility(std::int32_t member, const char* ability) {
    const FixedName n = FixedName::fromText(ability != nullptr ? ability : "");
    return forgetMemberAbility(member, &n);
}
void setPartyMoney(std::int64_t money) {
    // The bounds are applied in 64 bits before the cast, so a huge amount ends at kMoneyMax
    // instead of wrapping, and a negative one becomes 0.
    setDovin(std::int32_t(money < 0 ? 0 : money > kMoneyMax ? kMoneyMax : money));
}
void addPartyPoints(std::int64_t points) {
    constexpr std::int64_t kPointsMax = 999999;
    DatabasePartyManager* m = DatabasePartyManager::instance();
    DatabaseParty* party = m != nullptr ? m->currentParty() : nullptr;
    if (party == nullptr) return;
    // The points are cut to the 32-bit range first, so the 64-bit sum can't overflow.
    const std::int64_t sum = std::int64_t(party->getPartyPoints()) + std::clamp<std::int64_t>(points, INT32_MIN, INT32_MAX);
    // Only the top is a game limit: 999990 plus 50 is stored as 999999, while a negative sum is
    // kept down to the 32-bit minimum.
    party->setPartyPoints(std::int32_t(std::clamp<std::int64_t>(sum, INT32_MIN, kPointsMax)));
    // Must follow the store, because the level is brought up to date with the new points.
    party->updatePartyLevel();
}
// A name without a flag number is refused before anything is written. The flag is then read back,
// so true means that the manager really holds the asked value.
bool setEventFlag(const char* name, std::int32_t value) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    if (m == nullptr || m->eventFlagNumber(n) < 0) return false;
    m->setEventFlag(n, value != 0);
    return m->getEventFlag(n) == (value != 0);
}
bool fillBattleScores() {
    DatabaseBattleResultManager* m = DatabaseBattleResultManager::instance();
    if (m == nullptr) return false;
    // The lock is held until the function returns, so the whole reset happens under it.
    ThreadUtil::MutexExLock hold(m->lock());
    m->resetScores();
    return true;
}

}  // namespace vireo::db
