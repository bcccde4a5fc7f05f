#include "JavaNativeInterfaceParty.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldGlobalParams.h>

#include <algorithm>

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

// The inn's rest, which the inn's screen leaves to its script: the night's price (the field's
// "InnPrice", which the screen shows) paid, the world clock moved on to the hour chosen (the
// next day's once it has passed today), every member's hit points full. Refused with nothing
// changed for an hour outside the day or a price the party cannot pay.
void restAtInn(VmContext* c) {
    const std::int32_t hour = popInt(c);
    const std::int32_t price = std::max(0, field::fieldGlobalParamInt(field::kFieldGlobalInnPrice));
    if (hour < 0 || hour > 23 || db::getDovin() < price) {
        pushBool(c, false);
        return;
    }
    db::addDovin(-price);
    const std::int64_t now = std::int64_t(field::api::GetWorldTime());
    std::int64_t at = now - now % Gf::WorldTime::kTicksPerDay + hour * Gf::WorldTime::kTicksPerHour;
    if (at <= now) at += Gf::WorldTime::kTicksPerDay;
    field::api::SetWorldTime(Gf::WorldTime(at));
    std::int32_t members[8] = {};
    const std::int32_t count = db::getPartyMembers(members);
    for (std::int32_t i = 0; i < count && i < 8; ++i) {
        std::int32_t hp = 0, most = 0;
        db::getMemberHpPair(members[i], &hp, &most);
        db::setMemberHp(members[i], most);
    }
    pushBool(c, true);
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
    {"Party", "restAtInn", &restAtInn},
};

}  // namespace

const NativeRow* partyRows() { return kRows; }
std::size_t partyRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
