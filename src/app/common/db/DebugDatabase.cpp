/*
 * Gives debug code access to items, party and flags through plain C strings and numbers. The bag
 * counts, held count, member lookup, money and event flags go through to the live database; the
 * other functions answer null, 0 or false, or do nothing. Bag and flag functions fetch the party
 * manager anew on each call and answer 0 or false while there is none.
 */
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyLookup.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DebugDatabase.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {

// The static flag is shared by every caller, so the line is printed once in a run, not once per
// function.
void reportAbsent() {
    static ::Varn::Kiva::Engine::SaidOnce reported;
    if (reported.First()) debugPrintf("[Database] no game database in this build: items, party and flags are absent\n");
}

}  // namespace

const ItemRecord* findItem(const char*) {
    reportAbsent();
    return nullptr;
}
std::uint32_t itemSheetRowCount() {
    reportAbsent();
    return 0;
}
const char* itemSheetRowName(std::uint32_t) {
    return nullptr;
}
// Overflow entries count here, while emptyBagEntries stops at the bag's proper size, so the two
// results need not add up to that size. A bad kind or no manager leaves the bag null, and the loop
// never runs.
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
    for (std::int32_t i = 0; bag != nullptr && i < bag->getSize(); ++i)
        if (bag->getEntry(i).name.isEmpty()) ++n;
    return n;
}
bool addItem(const char*, std::int32_t, std::int32_t) {
    reportAbsent();
    return false;
}
bool removeItem(const char*, std::int32_t) {
    reportAbsent();
    return false;
}
void normaliseBag(std::uint32_t) {
    reportAbsent();
}
std::int32_t findPartyMember(const char* name) {
    // The FixedName argument selects the other overload, so this does not recurse.
    return name != nullptr ? findPartyMember(FixedName::fromText(name)) : -1;
}
bool teachAbility(std::int32_t, const char*) {
    reportAbsent();
    return false;
}
bool forgetAbility(std::int32_t, const char*) {
    reportAbsent();
    return false;
}
void setPartyMoney(std::int64_t money) {
    // Clamped while still 64 bits wide: 5,000,000,000 becomes kMoneyMax, where narrowing first
    // would leave 705,032,704.
    setDovin(std::int32_t(money < 0 ? 0 : money > kMoneyMax ? kMoneyMax : money));
}
void addPartyPoints(std::int64_t) {
    reportAbsent();
}
bool setEventFlag(const char* name, std::int32_t value) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const FixedName n = FixedName::fromText(name != nullptr ? name : "");
    if (m == nullptr || m->eventFlagNumber(n) < 0) return false;
    m->setEventFlag(n, value != 0);
    // Success is judged by reading the flag back; values other than 0 all mean on, so 7 compares
    // equal to a set flag.
    return m->getEventFlag(n) == (value != 0);
}

}  // namespace vireo::db
