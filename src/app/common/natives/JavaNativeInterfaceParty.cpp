#include "JavaNativeInterfaceParty.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>

namespace vireo::lang::java::natives {
namespace {

using window::popInt;
using window::popName;
using window::pushBool;

void findPartyMember(VmContext* c) {
    const FixedName name = popName(c);
    pushInt(c, name.isEmpty() ? -1 : db::findPartyMember(name));
}

void joinParty(VmContext* c) {
    const std::int32_t third = popInt(c);
    const std::int32_t second = popInt(c);
    const std::int32_t first = popInt(c);
    pushInt(c, db::joinParty(first, second, third));
}

void addBattleMember(VmContext* c) { pushBool(c, db::addBattleMember(popInt(c))); }

void isBattleMemberName(VmContext* c) {
    const FixedName name = popName(c);
    pushBool(c, db::isBattleMemberName(&name));
}

void getPartyLeader(VmContext* c) { pushInt(c, db::getPartyLeader()); }

void setPartyLeader(VmContext* c) { pushBool(c, db::setPartyLeader(popInt(c))); }

void learnMemberAbility(VmContext* c) {
    const FixedName name = popName(c);
    const std::int32_t member = popInt(c);
    pushBool(c, db::learnMemberAbility(member, &name));
}

// The database's general add: the zone hears of it, so the field shows the item's notice. A
// null name gives nothing (the database's empty name would add money).
void addItem(VmContext* c) {
    const std::int32_t count = popInt(c);
    const VmSlot s = popSlot(c);
    if (s.value == 0) {
        pushBool(c, false);
        return;
    }
    const char* text = vmText(s.value);
    std::size_t length = 0;
    while (length < s.aux && text[length] != '\0') ++length;
    const FixedName name = FixedName::fromText(text, length);
    pushBool(c, db::addItem(&name, count, 0));
}

const NativeRow kRows[] = {
    {"Party", "findPartyMember", &findPartyMember},
    {"Party", "joinParty", &joinParty},
    {"Party", "addBattleMember", &addBattleMember},
    {"Party", "isBattleMemberName", &isBattleMemberName},
    {"Party", "getPartyLeader", &getPartyLeader},
    {"Party", "setPartyLeader", &setPartyLeader},
    {"Party", "learnMemberAbility", &learnMemberAbility},
    {"Party", "addItem", &addItem},
};

}  // namespace

const NativeRow* partyRows() { return kRows; }
std::size_t partyRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
