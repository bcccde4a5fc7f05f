#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DebugDatabase.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {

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
std::int32_t countItemsInBag(std::uint32_t) {
    reportAbsent();
    return 0;
}
std::int32_t heldItemCount(const char*) {
    reportAbsent();
    return 0;
}
std::int32_t emptyBagEntries(std::uint32_t) {
    reportAbsent();
    return 0;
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
std::int32_t findPartyMember(const char*) {
    reportAbsent();
    return -1;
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
    setDovin(std::int32_t(money < 0 ? 0 : money > kMoneyMax ? kMoneyMax : money));
}
void addPartyPoints(std::int64_t) {
    reportAbsent();
}
bool setEventFlag(const char*, std::int32_t) {
    reportAbsent();
    return false;
}

}  // namespace vireo::db
