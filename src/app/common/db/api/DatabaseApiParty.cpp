/*
 * Answers questions about the current party and changes it through free functions. Each call
 * fetches the manager, and from it the party, anew, so nothing is cached and a change of party
 * index takes effect at the next call. Without a party, reads fall back to neutral results such as
 * -1, 0 or false, and writes are dropped. Name queries run in two steps: ids go into a fixed local
 * array, then getMemberName turns them into names, so the id functions decide count and order.
 */
#include <app/common/db/api/DatabaseApi.h>

#include <algorithm>

#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {
namespace {
DatabaseParty* party() {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->currentParty() : nullptr;
}
// Writes through out without a test, so the caller must pass real storage. An id of -1, the answer
// without a party, goes to getMemberName like any other.
FixedName* nameOf(std::int32_t member, FixedName* out) {
    *out = getMemberName(member);
    return out;
}
// Fills only the first count places: with count 2, out[2] keeps what it held. The count comes back
// so that callers can return it directly.
std::int32_t namesOf(const std::int32_t* members, std::int32_t count, FixedName* out) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = getMemberName(members[i]);
    return count;
}
// A null or empty name is refused before the search, so it can't match a member whose own name
// comes back empty.
bool hasMemberNamed(const FixedName* name, const std::int32_t* members, std::int32_t count) {
    if (name == nullptr || name->isEmpty()) return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (getMemberName(members[i]) == *name) return true;
    return false;
}
// Returns 1 for a null party too, so the result doesn't tell whether anyone was removed.
std::int32_t clearParty(DatabaseParty* p) {
    if (p == nullptr) return 1;
    // The ids are copied out first because removeMember changes the party while the loop runs.
    std::int32_t members[kPartyMemberMax];
    const std::int32_t count = p->getMembers(members);
    for (std::int32_t i = 0; i < count; ++i) p->removeMember(members[i]);
    return 1;
}
}  // namespace

std::int32_t getPartyLeader() {
    const DatabaseParty* p = party();
    return p != nullptr ? p->getLeader() : -1;
}
FixedName* getPartyLeaderName(FixedName* out) {
    return nameOf(getPartyLeader(), out);
}
bool setPartyLeader(std::int32_t member) {
    DatabaseParty* p = party();
    return p != nullptr && p->setLeader(member);
}
FixedName* getPartyPartnerName(FixedName* out) {
    const DatabaseParty* p = party();
    return nameOf(p != nullptr ? p->getPartner() : -1, out);
}
bool setPartyPartner(std::int32_t member) {
    DatabaseParty* p = party();
    return p != nullptr && p->setPartner(member);
}
std::int32_t getPartyMembers(std::int32_t out[7]) {
    const DatabaseParty* p = party();
    return p != nullptr ? p->getMembers(out) : 0;
}
std::int32_t getPartyMemberNames(FixedName out[7]) {
    std::int32_t members[kPartyMemberMax];
    // The array is filled while the arguments are evaluated, before namesOf reads it. Without a
    // party the count is 0, so the uninitialised ids are never read.
    return namesOf(members, getPartyMembers(members), out);
}
std::int32_t getPartyMemberCount() {
    std::int32_t members[kPartyMemberMax];
    return getPartyMembers(members);
}
std::int32_t getBattleMembers(std::int32_t out[3]) {
    const DatabaseParty* p = party();
    if (p != nullptr) return p->getBattleMembers(out);
    // Without a party the places are still set to -1, so a caller that reads all of them finds no
    // stale ids.
    for (std::int32_t i = 0; i < kPartyBattleMax; ++i) out[i] = -1;
    return 0;
}
std::int32_t getBattleMemberNames(FixedName out[3]) {
    std::int32_t members[kPartyBattleMax];
    return namesOf(members, getBattleMembers(members), out);
}
std::int32_t getFieldMemberNames(FixedName out[3]) {
    std::int32_t members[kPartyFieldMax];
    return namesOf(members, getFieldMembers(members, kPartyFieldMax), out);
}
bool addBattleMember(std::int32_t member) {
    DatabaseParty* p = party();
    return p != nullptr && p->addBattleMember(member);
}
bool addFieldMember(std::int32_t member) {
    DatabaseParty* p = party();
    return p != nullptr && p->addFieldMember(member);
}
bool removeFieldMember(std::int32_t member) {
    DatabaseParty* p = party();
    return p != nullptr && p->removeFieldMember(member);
}
bool isBattleMemberName(const FixedName* name) {
    std::int32_t members[kPartyBattleMax];
    return hasMemberNamed(name, members, getBattleMembers(members));
}
bool isPartyMemberName(const FixedName* name) {
    std::int32_t members[kPartyMemberMax];
    return hasMemberNamed(name, members, getPartyMembers(members));
}
void setPartyName(const FixedName* name) {
    DatabaseParty* p = party();
    if (p != nullptr && name != nullptr) p->setName(*name);
}
FixedName* getPartyName(FixedName* out) {
    const DatabaseParty* p = party();
    *out = p != nullptr ? p->getName() : FixedName{};
    return out;
}
void clearPartyFlags() {
    if (DatabaseParty* p = party()) p->clearTransientFlags();
}
bool testPartyFlag(std::uint32_t bit) {
    const DatabaseParty* p = party();
    // The bit is unsigned, so a caller's -1 arrives as 4294967295 and fails the bound before the
    // cast back to signed.
    return p != nullptr && bit < 8 && p->testTransientFlag(std::int32_t(bit));
}
// Members move one by one: each leaves through the manager before it is added here, and a failed
// add doesn't undo that leave. Places holding -1 are skipped, so (4, -1, -1) gives 1 when the add
// succeeds.
std::int32_t joinParty(std::int32_t a, std::int32_t b, std::int32_t c) {
    DatabaseParty* p = party();
    if (p == nullptr) return 0;
    std::int32_t added = 0;
    for (std::int32_t member : {a, b, c}) {
        if (member == -1) continue;
        leaveParty(member);
        if (p->addMember(member)) ++added;
    }
    return added;
}
bool leaveParty(std::int32_t member) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr && m->removeMemberFromParty(member) != 0;
}
std::int32_t clearCurrentParty() {
    return clearParty(party());
}
// Clears the party at index 0, whichever one is current.
std::int32_t clearParty0() {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return clearParty(m != nullptr ? m->getParty(0) : nullptr);
}
void setCurrentParty(std::int32_t index) {
    if (DatabasePartyManager* m = DatabasePartyManager::instance()) m->setCurrentPartyIndex(index);
}


// Only kind and name reach the manager; the unnamed parameters are accepted and ignored.
std::int32_t partyCommand(std::int32_t kind, std::int32_t, std::int32_t, std::int32_t, const char*,
                          const FixedName* name) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->partyCommand(kind, name) : 0;
}

std::int32_t memberCommand(std::int32_t kind, std::int32_t member, std::int32_t value, std::int32_t, std::int32_t,
                           std::int32_t, std::int32_t) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    // The manager takes the member before the kind, the reverse of this function's order. Both are
    // plain integers, so a mix-up would compile.
    return m != nullptr ? m->memberQuery(member, kind, value) : 0;
}

}  // namespace vireo::db
