/*
 * Keeps one party: its members, the battle and field lists drawn from them, a leader and a
 * partner, and the party's styles. The lists hold handles while the member records mirror them in
 * flags, slots and positions, so the add, remove and swap routines change both sides together.
 * List changes pass through alignLeader, which keeps a listed leader first; a new leader or style
 * passes through applyLeaderStyle, which puts the current style on the leader's member. Changing a
 * style's garb also replaces its ability items. The party is saved as one section of fixed layout.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DsBytes.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vireo::db {
namespace {
using It = SheetReader<ds::schema::kItemFields, kSheetItem>;
using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
using Pt = SheetReader<ds::schema::kPartyFields, kSheetParty>;
#define IT(name) fieldIndex(ds::schema::kItemFields, name)
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseParty";
constexpr std::uint32_t kRoleSomePlanner = 21;
constexpr std::uint32_t kRoleProgrammer = 22;
// Indexed by button, so the order here has to match the style's ability slots.
constexpr std::size_t kCostumeAbility[kStyleAbilitySlots] = {WP("sCosAbilityCir"), WP("sCosAbilityCro"),
                                                             WP("sCosAbilityTri"), WP("sCosAbilitySqu")};
// Member equipment slot of each style slot.
constexpr std::int32_t kMemberSlotOfStyleSlot[kStyleEquipmentSlots] = {5, 0, 6, 1, 2, 3, 4, 7};

// Null while no manager exists, so callers test the result even for a handle taken from the
// party's own lists.
DatabasePartyMember* memberOf(std::int32_t handle) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    return manager != nullptr ? manager->getMember(handle) : nullptr;
}

// Lets report take a null member: the message then shows an empty name.
const char* nameOf(const DatabasePartyMember* m) {
    return m != nullptr ? m->name.c_str() : "";
}

void report(std::int32_t line, const char* format, const DatabasePartyMember* m) {
    reportDebugError(nullptr, kSource, line, kRoleSomePlanner, format, nameOf(m));
}

AbilityItem* abilityOf(std::int32_t id) {
    DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance();
    return manager != nullptr && id != AbilityId::kNone ? manager->getItem(AbilityId(id)) : nullptr;
}

// An id alone proves nothing: its item may be missing or already emptied, and both count as not
// held.
bool holdsAbilityItem(std::int32_t id) {
    const AbilityItem* a = abilityOf(id);
    return a != nullptr && !a->isEmpty();
}

void releaseAbilityItem(std::int32_t id) {
    if (DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance())
        manager->clearAbilityItem(AbilityId(id));
}

// A new item in the style's button slot made from an ability item name; -1 when none.
std::int32_t newStyleAbility(std::int32_t style, std::int32_t button, const FixedName& itemName) {
    DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance();
    if (manager == nullptr || itemName.isEmpty()) return -1;
    return manager->setStyleAbilityItem(nullptr, style, button, itemName).value();
}

bool isStyleAbility(std::int32_t id) {
    return id != AbilityId::kNone && DatabaseAbilityItemManager::isStyleSlot(AbilityId(id));
}

// The chara spec a member's character is made from: its party sheet row's; empty for a
// member the sheet does not know (a temporary one).
FixedName memberCharaSpec(const DatabasePartyMember& m) {
    const std::uint8_t* row = findResidentRow(kSheetParty, m.name);
    return row != nullptr ? Pt::name(row, fieldIndex(ds::schema::kPartyFields, "sCharaSpecId")) : FixedName{};
}

// Null for a negative id, a missing entry or an entry without a name, so callers need just one
// test before reading garb fields.
const std::uint8_t* garbRecord(std::int32_t equipmentId) {
    DatabaseEquipmentManager* manager = DatabaseEquipmentManager::instance();
    const EquipmentEntry* e = manager != nullptr && equipmentId >= 0 ? manager->getEntry(equipmentId) : nullptr;
    return e != nullptr && !e->name.isEmpty() ? e->equipRecord : nullptr;
}
}  // namespace

// What differs between the battle and field lists, so that one set of routines serves both. The
// slot member is the index in the list and follows its order; the position member is a separate
// number that list reordering leaves alone. The flag in the member record marks it as listed.
struct DatabaseParty::Roster {
    std::int32_t* list;
    std::int8_t* count;
    std::int32_t max;
    std::uint32_t flag;
    std::uint8_t DatabasePartyMember::*slot;
    std::uint8_t DatabasePartyMember::*position;
    const char* notMember;
    const char* full;
    bool refusesMascot;
};

// The battle list: the one that turns the mascot away. A macro rather than a function, since it
// names the private arrays of the party in whose method it is expanded.
#define BATTLE_ROSTER                                                                                          \
    Roster {                                                                                                   \
        battle_, &battleCount_, kPartyBattleMax, DatabasePartyMember::kBattle, &DatabasePartyMember::battleSlot, \
            &DatabasePartyMember::battlePosition, "パーティメンバーでないため、バトルメンバー登録できません<%s>",       \
            "バトルメンバー枠が最大値を超えため登録できませんでした<%s>", true                                     \
    }
#define FIELD_ROSTER                                                                                           \
    Roster {                                                                                                   \
        field_, &fieldCount_, kPartyFieldMax, DatabasePartyMember::kField, &DatabasePartyMember::fieldSlot,    \
            &DatabasePartyMember::fieldPosition, "パーティメンバーでないため、フィールドメンバー登録できません<%s>", \
            "フィールドメンバー枠が最大値を超えため登録できませんでした<%s>", false                               \
    }

DatabaseParty::DatabaseParty() {
    // reset() calls the styles' plain reset, so the full one is done here, once per party object.
    for (PartyStyle& s : styles_) s.fullReset();
    reset(0);
}

void DatabaseParty::getName(FixedName* out) {
    char text[FixedName::kSize + 1];
    // Party 3 is named "db_party0003".
    formatString(text, sizeof text, "db_party%04d", partyNumber_);
    *out = FixedName::fromText(text);
}

void DatabaseParty::reset(std::int32_t partyNumber) {
    // -1 marks an empty place in the lists, so the arrays and their counts are cleared together.
    std::fill(members_, members_ + kPartyMemberMax, -1);
    std::fill(battle_, battle_ + kPartyBattleMax, -1);
    std::fill(field_, field_ + kPartyFieldMax, -1);
    leader_ = -1;
    partyNumber_ = partyNumber;
    name_ = FixedName{};
    memberCount_ = battleCount_ = fieldCount_ = 0;
    currentStyle_ = 0;
    partyPoints_ = 0;
    partyLevel_ = 0;
    transientFlags_ = 0;
    for (PartyStyle& s : styles_) s.reset();
}

std::int32_t DatabaseParty::getMembers(std::int32_t* out) const {
    // Copies the whole array whatever the count, so out needs room for kPartyMemberMax handles.
    if (out != nullptr) std::copy(members_, members_ + kPartyMemberMax, out);
    return memberCount_;
}

bool DatabaseParty::isMember(std::int32_t handle, std::int32_t* slot) const {
    // Without this test -1 would match the first empty place and pass for a member.
    if (handle == -1) return false;
    for (std::int32_t i = 0; i < kPartyMemberMax; ++i) {
        if (members_[i] != handle) continue;
        if (slot != nullptr) *slot = i;
        return true;
    }
    return false;
}

bool DatabaseParty::addMember(std::int32_t handle) {
    if (handle == -1) return false;
    DatabasePartyMember* m = memberOf(handle);
    if (m == nullptr) return false;
    // This catches a member of any party, this one included. The duplicate test further down is
    // reached just when the record names no party although the handle is already in the list.
    if (m->partyIndex != kPlacementNone) {
        report(__LINE__, "既に別のパーティに所属しています<%s>", m);
        return false;
    }
    if (memberCount_ >= kPartyMemberMax) {
        report(__LINE__, "パーティメンバー枠が最大値を超えためメンバーに登録できませんでした<%s>", m);
        return false;
    }
    if (isMember(handle)) {
        report(__LINE__, "同じパーティに２重登録しようとしました<%s>", m);
        return false;
    }
    // The handle and the record's party index are written together, after the last check, so a
    // refused call changes neither.
    members_[memberCount_++] = handle;
    m->partyIndex = std::uint8_t(partyNumber_);
    return true;
}

bool DatabaseParty::removeMember(std::int32_t handle) {
    std::int32_t slot = -1;
    if (handle == -1 || !isMember(handle, &slot)) return false;
    // The battle and field lists go first, while the handle is still a member, so neither list is
    // left naming someone outside the party. Removing the leader leaves the party without one: no
    // successor is picked here.
    removeBattleMember(handle);
    removeFieldMember(handle);
    if (leader_ == handle) setLeader(-1);
    // Closes the gap and empties the last place: {3, 7, 9, -1} without 7 becomes {3, 9, -1, -1}.
    std::move(members_ + slot + 1, members_ + kPartyMemberMax, members_ + slot);
    members_[kPartyMemberMax - 1] = -1;
    if (memberCount_ > 0) --memberCount_;
    if (DatabasePartyMember* m = memberOf(handle)) m->partyIndex = kPlacementNone;
    return true;
}

bool DatabaseParty::addListMember(const Roster& r, std::int32_t handle) {
    if (handle == -1) return false;
    DatabasePartyMember* m = memberOf(handle);
    // Membership of the party comes before a place in either list. The member may be null here,
    // which report accepts.
    if (!isMember(handle) || m == nullptr) {
        report(__LINE__, r.notMember, m);
        return false;
    }
    // Already listed: refused without a report, unlike the failures around it.
    if (m->memberFlags & r.flag) return false;
    if (*r.count >= r.max) {
        report(__LINE__, r.full, m);
        return false;
    }
    if (r.refusesMascot && m->specByte == kMemberKindMascot) {
        report(__LINE__, "ポンビットをバトルメンバーにしようとしました<%s>", m);
        return false;
    }
    // Marks the positions in use so that the newcomer gets the lowest free one. The array has the
    // battle list's size but is indexed up to r.max, so a field limit above the battle limit would
    // need a larger array.
    bool taken[kPartyBattleMax] = {};
    for (std::int32_t i = 0; i < *r.count; ++i) {
        const DatabasePartyMember* other = memberOf(r.list[i]);
        if (other == nullptr) continue;
        const std::uint8_t p = other->*r.position;
        // A listed member must have a position. Going on without it could give its place to two
        // members, so the program stops.
        if (p == kPlacementNone)
            plat::os::fatal("[DB] party %d: listed member <%s> has no position", partyNumber_, nameOf(other));
        if (p < r.max) taken[p] = true;
    }
    // With positions 0 and 2 taken, the newcomer gets position 1 although its slot is 2, the end
    // of the list. Fewer than r.max members are listed, so a free position exists.
    std::uint8_t position = 0;
    while (position < r.max && taken[position]) ++position;
    m->memberFlags |= r.flag;
    m->*r.slot = std::uint8_t(*r.count);
    m->*r.position = position;
    r.list[*r.count] = handle;
    ++*r.count;
    // Moves the newcomer to the front when it is the leader.
    alignLeader();
    return true;
}

bool DatabaseParty::removeListMember(const Roster& r, std::int32_t handle) {
    if (handle == -1) return false;
    DatabasePartyMember* m = memberOf(handle);
    if (m == nullptr || !(m->memberFlags & r.flag)) return false;
    const std::int32_t count = *r.count;
    // Equals count when the handle is not in the list. The shift is then skipped, but the flag and
    // slot are still cleared, which brings the record back in line with the list.
    const std::int32_t at = std::int32_t(std::find(r.list, r.list + count, handle) - r.list);
    if (at < count) {
        // Members behind the gap move up by one and their slots follow: {4, 8, 6} without 8
        // becomes {4, 6, -1}, and the slot of 6 goes from 2 to 1.
        for (std::int32_t i = at; i + 1 < count; ++i) {
            r.list[i] = r.list[i + 1];
            if (DatabasePartyMember* moved = memberOf(r.list[i])) moved->*r.slot = std::uint8_t(i);
        }
        r.list[count - 1] = -1;
        --*r.count;
    }
    m->memberFlags &= ~r.flag;
    m->*r.slot = kPlacementNone;
    alignLeader();
    return true;
}

// Exchanges two places in the list and the matching slots; positions stay with their members. Both
// handles have to be listed, or nothing changes.
bool DatabaseParty::swapListMembers(const Roster& r, std::int32_t a, std::int32_t b) {
    if (a == -1 || b == -1 || a == b) return false;
    std::int32_t* const end = r.list + *r.count;
    std::int32_t* pa = std::find(r.list, end, a);
    std::int32_t* pb = std::find(r.list, end, b);
    if (pa == end || pb == end) return false;
    std::swap(*pa, *pb);
    // The handles have already changed places, so pb is now where a sits and pa where b sits.
    if (DatabasePartyMember* ma = memberOf(a)) ma->*r.slot = std::uint8_t(pb - r.list);
    if (DatabasePartyMember* mb = memberOf(b)) mb->*r.slot = std::uint8_t(pa - r.list);
    // Whoever stands first becomes leader, so a swap can change the leader. When alignLeader asked
    // for the swap, the leader is already first here, which keeps the two from calling each other
    // endlessly.
    if (r.list[0] != leader_) setLeader(r.list[0]);
    return true;
}

// Searches by the position kept in the member record, not by list index; the two can differ. -1
// when nobody has that position.
std::int32_t DatabaseParty::listAtPosition(const Roster& r, std::int32_t position) const {
    for (std::int32_t i = 0; i < *r.count; ++i) {
        const DatabasePartyMember* m = memberOf(r.list[i]);
        if (m != nullptr && m->*r.position == position) return r.list[i];
    }
    return -1;
}

bool DatabaseParty::addBattleMember(std::int32_t handle) {
    return addListMember(BATTLE_ROSTER, handle);
}

bool DatabaseParty::removeBattleMember(std::int32_t handle) {
    return removeListMember(BATTLE_ROSTER, handle);
}

bool DatabaseParty::swapBattleMembers(std::int32_t a, std::int32_t b) {
    return swapListMembers(BATTLE_ROSTER, a, b);
}

std::int32_t DatabaseParty::getBattleMembers(std::int32_t* out) const {
    if (out != nullptr)
        for (std::int32_t i = 0; i < kPartyBattleMax; ++i) out[i] = i < battleCount_ ? battle_[i] : -1;
    return battleCount_;
}

std::int32_t DatabaseParty::getBattleMemberAtPosition(std::int32_t position) const {
    // Roster holds pointers that can write, which a const method cannot supply. The cast is sound
    // because listAtPosition just reads through them, and the empty texts are never shown.
    auto* self = const_cast<DatabaseParty*>(this);
    return listAtPosition(Roster{self->battle_, &self->battleCount_, kPartyBattleMax, DatabasePartyMember::kBattle,
                                 &DatabasePartyMember::battleSlot, &DatabasePartyMember::battlePosition, "", "",
                                 true},
                          position);
}

bool DatabaseParty::addFieldMember(std::int32_t handle) {
    return addListMember(FIELD_ROSTER, handle);
}

bool DatabaseParty::removeFieldMember(std::int32_t handle) {
    return removeListMember(FIELD_ROSTER, handle);
}

bool DatabaseParty::swapFieldMembers(std::int32_t a, std::int32_t b) {
    return swapListMembers(FIELD_ROSTER, a, b);
}

std::int32_t DatabaseParty::getFieldMembers(std::int32_t* out) const {
    if (out != nullptr)
        for (std::int32_t i = 0; i < kPartyFieldMax; ++i) out[i] = i < fieldCount_ ? field_[i] : -1;
    return fieldCount_;
}

std::int32_t DatabaseParty::getFieldMemberAtPosition(std::int32_t position) const {
    auto* self = const_cast<DatabaseParty*>(this);
    return listAtPosition(Roster{self->field_, &self->fieldCount_, kPartyFieldMax, DatabasePartyMember::kField,
                                 &DatabasePartyMember::fieldSlot, &DatabasePartyMember::fieldPosition, "", "", false},
                          position);
}

// Makes a member the leader, or clears the leader for -1. The flag moves from the old record to
// the new one, the new leader takes position 0 in the lists where it has a position, then list
// order and style follow.
bool DatabaseParty::setLeader(std::int32_t handle) {
    if (handle != -1 && !isMember(handle)) return false;
    if (DatabasePartyMember* old = memberOf(leader_)) old->memberFlags &= ~DatabasePartyMember::kLeader;
    leader_ = handle;
    if (DatabasePartyMember* m = memberOf(handle)) {
        m->memberFlags |= DatabasePartyMember::kLeader;
        if (m->battlePosition != 0 && m->battlePosition != kPlacementNone) {
            // Whoever holds position 0 trades with the leader: a leader at 2 goes to 0 and the
            // other goes to 2. The search has to run before the leader's own position becomes 0,
            // or it could find the leader itself.
            if (DatabasePartyMember* first = memberOf(getBattleMemberAtPosition(0))) first->battlePosition = m->battlePosition;
            m->battlePosition = 0;
        }
        if (m->fieldPosition != 0 && m->fieldPosition != kPlacementNone) {
            if (DatabasePartyMember* first = memberOf(getFieldMemberAtPosition(0))) first->fieldPosition = m->fieldPosition;
            m->fieldPosition = 0;
        }
    }
    // leader_ is already the new handle here. Both calls read it, so they cannot come earlier.
    alignLeader();
    applyLeaderStyle();
    return true;
}

// Moves the partner flag and nothing more: unlike the leader, the partner affects neither list
// order nor style.
bool DatabaseParty::setPartner(std::int32_t handle) {
    if (handle != -1 && !isMember(handle)) return false;
    if (DatabasePartyMember* old = memberOf(partner_)) old->memberFlags &= ~DatabasePartyMember::kPartner;
    partner_ = handle;
    if (DatabasePartyMember* m = memberOf(handle)) m->memberFlags |= DatabasePartyMember::kPartner;
    return true;
}

// Keeps the rule that a leader who is in a list stands first in it. For a leader who is not
// listed, the swap finds no such handle and leaves the order as it is.
void DatabaseParty::alignLeader() {
    if (leader_ == -1) return;
    if (battleCount_ > 0 && battle_[0] != leader_) swapBattleMembers(leader_, battle_[0]);
    if (fieldCount_ > 0 && field_[0] != leader_) swapFieldMembers(leader_, field_[0]);
}

// Copies the current style to the leader's member: model replacement, equipment, text and colour.
// The refresh comes last so that it sees all of them. Does nothing without a manager or a leader.
void DatabaseParty::applyLeaderStyle() {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabasePartyMember* leader = memberOf(leader_);
    if (manager == nullptr || leader == nullptr) return;
    const std::int32_t current = std::clamp<std::int32_t>(currentStyle_, 0, kPartyStyleCount - 1);
    const PartyStyle& s = styles_[current];
    const FixedName spec = memberCharaSpec(*leader);
    // A leader without a party sheet row has no spec to replace, so this step is skipped and the
    // rest still applies.
    if (FieldBattleApi* api = FieldBattleApi::instance(); api != nullptr && !spec.isEmpty())
        api->setReplacement(spec, s.getModelName(0), 0);
    // Style and member number their equipment differently: style slot 0 goes to member slot 5,
    // slot 1 to 0 and slot 2 to 6.
    for (std::int32_t i = 0; i < kStyleEquipmentSlots; ++i)
        manager->setMemberEquipment(leader_, kMemberSlotOfStyleSlot[i], s.getEquipment(i));
    manager->setMemberStyleText(leader_, getStyleItemText(current));
    manager->setMemberStyleColour(leader_, s.getColour());
    manager->refreshMember(leader_);
}

void DatabaseParty::setTransientFlag(std::int32_t bit, bool on) {
    if (bit < 0 || bit > 7) return;
    // The shift binds before the or: setting bit 3 on 1 gives 9, and clearing it gives 1 again.
    transientFlags_ = on ? std::uint8_t(transientFlags_ | 1u << bit) : std::uint8_t(transientFlags_ & ~(1u << bit));
}

bool DatabaseParty::testTransientFlag(std::int32_t bit) const {
    return bit >= 0 && bit <= 7 && (transientFlags_ >> bit & 1) != 0;
}

void DatabaseParty::setCurrentStyle(std::int32_t index) {
    if (index < 0 || index >= kPartyStyleCount) return;
    currentStyle_ = std::int8_t(index);
    // Runs even when the index is the one already in use, so the call can also serve to apply the
    // style again.
    applyLeaderStyle();
}

void DatabaseParty::updatePartyLevel() {
    // Every level's threshold is 0.
    static const std::int32_t kThreshold[6] = {0, 0, 0, 0, 0, 0};
    partyLevel_ = 0;
    // Goes down from 5, so the first threshold met is the highest level. Points of 0 or more give
    // level 5; negative points meet none and leave level 0.
    for (std::int32_t n = 5; n >= 0; --n) {
        if (kThreshold[n] <= partyPoints_) {
            partyLevel_ = n;
            return;
        }
    }
}

// The index check for the style methods: null means there is no such style, and callers then do
// nothing or return an empty value.
PartyStyle* DatabaseParty::style(std::int32_t index) {
    return index >= 0 && index < kPartyStyleCount ? &styles_[index] : nullptr;
}

const PartyStyle* DatabaseParty::style(std::int32_t index) const {
    return index >= 0 && index < kPartyStyleCount ? &styles_[index] : nullptr;
}

void DatabaseParty::afterStyleChange(std::int32_t index) {
    // Tests for an active style, not for the current one: an edit to another active style also
    // applies the current style again.
    if (index < kPartyActiveStyles) applyLeaderStyle();
}

void DatabaseParty::refreshLeaderIfCurrent(std::int32_t index) {
    // afterStyleChange passes over styles from kPartyActiveStyles on, so this is what refreshes
    // the leader when such a style is the current one.
    if (index != currentStyle_) return;
    if (DatabasePartyManager* manager = DatabasePartyManager::instance()) manager->refreshMember(leader_);
}

void DatabaseParty::resetStyle(std::int32_t index) {
    if (PartyStyle* s = style(index)) {
        s->reset();
        afterStyleChange(index);
    }
}

void DatabaseParty::resetAllStyles() {
    for (PartyStyle& s : styles_) s.reset();
    // One call for all styles, where resetStyle in a loop would apply the leader's style again and
    // again.
    applyLeaderStyle();
}

void DatabaseParty::setStyleCustomName(std::int32_t index, const char* text, bool autoClear) {
    if (PartyStyle* s = style(index)) {
        s->setCustomName(text);
        s->setAutoClearName(autoClear);
        afterStyleChange(index);
    }
}

std::int32_t DatabaseParty::getStyleDisplayName(std::int32_t index, char* out, std::int32_t size) const {
    const PartyStyle* s = style(index);
    if (s == nullptr) {
        // Leaves a readable empty text for an unknown style, provided there is room for the
        // terminator.
        if (out != nullptr && size > 0) out[0] = 0;
        return 0;
    }
    return s->getDisplayName(out, size);
}

std::int32_t DatabaseParty::getStyleEquipment(std::int32_t index, std::int32_t slot) const {
    const PartyStyle* s = style(index);
    return s != nullptr ? s->getEquipment(slot) : -1;
}

FixedName DatabaseParty::getStyleModelName(std::int32_t index, std::int32_t slot) const {
    const PartyStyle* s = style(index);
    return s != nullptr ? s->getModelName(slot) : FixedName{};
}

// Puts equipment into a style slot. Slot 0 is the garb, which brings its own abilities: the old
// garb's go before the change and the new garb's are made after it.
void DatabaseParty::setStyleEquipment(std::int32_t index, std::int32_t slot, std::int32_t id) {
    PartyStyle* s = style(index);
    // Setting the same id again stops here; otherwise a garb would have its ability items cleared
    // and made anew for nothing.
    if (s == nullptr || slot < 0 || slot >= kStyleEquipmentSlots || s->getEquipment(slot) == id) return;
    if (slot == 0) {
        for (std::int32_t b = 0; b < kStyleAbilitySlots; ++b) {
            const std::int32_t held = s->getAbility(b);
            if (!holdsAbilityItem(held)) continue;
            // The button lets go of the id before the item is cleared, so the style does not name
            // an emptied item.
            s->setAbility(b, -1);
            releaseAbilityItem(held);
        }
    }
    s->setEquipment(slot, id);
    if (slot == 0) {
        // No record, as for id -1, leaves the emptied buttons empty. Otherwise a garb that names
        // abilities for buttons 0 and 2 gets new items there, and 1 and 3 are passed over.
        if (const std::uint8_t* record = garbRecord(id)) {
            for (std::int32_t b = 0; b < kStyleAbilitySlots; ++b) {
                const FixedName costume = Wp::name(record, kCostumeAbility[b]);
                if (!costume.isEmpty()) s->setAbility(b, newStyleAbility(index, b, costume));
            }
        }
    }
    afterStyleChange(index);
}

// Changes the garb the style already wears by renaming the piece, so its equipment id stays the
// same. Needs a garb in slot 0.
void DatabaseParty::setStyleGarbByName(std::int32_t index, const FixedName& name) {
    PartyStyle* s = style(index);
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    if (s == nullptr || s->getEquipment(0) == -1 || equipment == nullptr) return;
    const std::int32_t garb = s->getEquipment(0);
    equipment->renamePiece(garb, name);
    FixedName costume{};
    // Read after the rename, and just up to the first ability name that is not empty.
    if (const std::uint8_t* record = garbRecord(garb)) {
        for (std::int32_t b = 0; b < kStyleAbilitySlots && costume.isEmpty(); ++b)
            costume = Wp::name(record, kCostumeAbility[b]);
    }
    std::int32_t firstCleared = -1;
    for (std::int32_t b = 0; b < kStyleAbilitySlots; ++b) {
        const std::int32_t held = s->getAbility(b);
        if (!holdsAbilityItem(held)) continue;
        s->setAbility(b, -1);
        releaseAbilityItem(held);
        if (firstCleared < 0) firstCleared = b;
    }
    // The new ability goes to the first button that was emptied, whichever button it was named
    // for. If buttons 1 and 3 held items, button 1 gets the new one and 3 stays empty; if none
    // did, nothing is made.
    if (firstCleared >= 0 && !costume.isEmpty())
        s->setAbility(firstCleared, newStyleAbility(index, firstCleared, costume));
    // The id did not change, so setEquipment is not called and the texts derived from the garb are
    // refreshed by hand.
    s->refreshModelNames();
    s->refreshDisplayText();
    afterStyleChange(index);
}

void DatabaseParty::setStyleAbility(std::int32_t index, std::int32_t button, std::int32_t id) {
    PartyStyle* s = style(index);
    if (s == nullptr) return;
    s->setAbility(button, id);
    refreshLeaderIfCurrent(index);
    afterStyleChange(index);
}

std::int32_t DatabaseParty::getStyleAbility(std::int32_t index, std::int32_t button) const {
    const PartyStyle* s = style(index);
    return s != nullptr ? s->getAbility(button) : -1;
}

void DatabaseParty::swapStyleAbilities(std::int32_t index, std::int32_t i, std::int32_t j) {
    if (PartyStyle* s = style(index)) {
        s->swapAbilities(i, j);
        afterStyleChange(index);
    }
}

void DatabaseParty::swapStyles(std::int32_t a, std::int32_t b) {
    if (a == b || style(a) == nullptr || style(b) == nullptr) return;
    // Style ability items live in their style's own slots: keep their names, exchange the
    // records, then make the items again in the exchanged styles.
    const std::int32_t which[2] = {a, b};
    FixedName names[2][kStyleAbilitySlots] = {};
    for (std::int32_t k = 0; k < 2; ++k) {
        for (std::int32_t button = 0; button < kStyleAbilitySlots; ++button) {
            const std::int32_t id = styles_[which[k]].getAbility(button);
            // Abilities outside the style slots are not tied to a style: their ids simply travel
            // with the record.
            if (!isStyleAbility(id)) continue;
            // The name has to be read before the release empties the item. A button whose item is
            // already empty keeps an empty name and ends as -1 below.
            if (holdsAbilityItem(id)) names[k][button] = abilityOf(id)->getItemName();
            releaseAbilityItem(id);
        }
    }
    std::swap(styles_[a], styles_[b]);
    for (std::int32_t k = 0; k < 2; ++k) {
        // Style which[k] now holds the other style's record, whose items' names are names[1 - k].
        PartyStyle& s = styles_[which[k]];
        for (std::int32_t button = 0; button < kStyleAbilitySlots; ++button) {
            // The exchanged record still carries the old ids. They are stale by now and serve just
            // to tell which buttons need a new item.
            if (!isStyleAbility(s.getAbility(button))) continue;
            // Swapping styles 0 and 3: the item from button 2 of style 0 is made again for style
            // 3, button 2.
            const std::int32_t made = newStyleAbility(which[k], button, names[1 - k][button]);
            s.assignAbility(button, made);
            // The item is new, so it is marked as equipped here; its other flags are kept.
            if (AbilityItem* item = abilityOf(made)) item->setFlags(std::uint8_t(item->getFlags() | AbilityItem::kEquipped));
        }
    }
    // One side in the active range is enough, since the swap changed both styles.
    if (a < kPartyActiveStyles || b < kPartyActiveStyles) applyLeaderStyle();
}

void DatabaseParty::setStyleColour(std::int32_t index, std::uint8_t colour) {
    if (PartyStyle* s = style(index)) {
        s->setColour(colour);
        afterStyleChange(index);
    }
}

std::uint8_t DatabaseParty::getStyleColour(std::int32_t index) const {
    const PartyStyle* s = style(index);
    return s != nullptr ? s->getColour() : 0;
}

bool DatabaseParty::isEquippedInAnyStyle(std::int32_t id) const {
    // Style 0 is a valid answer, hence the test against 0 and not for a nonzero index.
    return findStyleWithEquipment(id) >= 0;
}

bool DatabaseParty::isAbilityInAnyStyle(std::int32_t id) const {
    return findStyleWithAbility(id) >= 0;
}

std::int32_t DatabaseParty::findStyleWithEquipment(std::int32_t id) const {
    // -1 stands for an empty slot, not for a piece to look for.
    if (id == -1) return -1;
    for (std::int32_t i = 0; i < kPartyStyleCount; ++i)
        if (styles_[i].hasEquipment(id)) return i;
    return -1;
}

std::int32_t DatabaseParty::findStyleWithAbility(std::int32_t id) const {
    if (id == -1) return -1;
    for (std::int32_t i = 0; i < kPartyStyleCount; ++i)
        if (styles_[i].hasAbility(id)) return i;
    return -1;
}

void DatabaseParty::removeAbilityFromStyles(std::int32_t id) {
    // Looked up before the removal, because afterwards nothing tells which style held the id, and
    // both refresh steps need the index.
    const std::int32_t index = findStyleWithAbility(id);
    if (index < 0) return;
    styles_[index].removeAbility(id);
    refreshLeaderIfCurrent(index);
    afterStyleChange(index);
}

FixedName DatabaseParty::getStyleItemText(std::int32_t index) const {
    const PartyStyle* s = style(index);
    // The text comes from the item the style was preset from. An unknown style, no preset,
    // unavailable downloadable content or a missing item row all give the empty name.
    if (s == nullptr || s->getPresetName().isEmpty() || isDlcItemUnavailable(s->getPresetName())) return FixedName{};
    const std::uint8_t* row = findResidentRow(kSheetItem, s->getPresetName());
    return row != nullptr ? It::name(row, IT("sItemNameStringId")) : FixedName{};
}

void DatabaseParty::refreshStyles() {
    // Derived names and texts are renewed for all styles first, so the leader then gets fresh
    // ones.
    for (PartyStyle& s : styles_) {
        s.refreshModelNames();
        s.refreshDisplayText();
    }
    applyLeaderStyle();
}

// Writes the section in the order readSavedForm reads it; a change to one needs the same change in
// the other. Returns the bytes written, or -1 when the buffer is missing or too small. The party
// level and the transient flags are not stored.
std::int32_t DatabaseParty::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < kPartySectionSize) return -1;
    std::uint8_t* p = out;
    auto id = [&](std::int32_t v) {
        writeSavedId(p, v);
        p += 4;
    };
    // The lists are written in full, empty places included, so the fields behind them keep the
    // same offsets whatever the counts.
    for (std::int32_t h : members_) id(h);
    for (std::int32_t h : battle_) id(h);
    for (std::int32_t h : field_) id(h);
    id(leader_);
    id(partner_);
    FixedName::encodeForSave(name_, p);
    p += FixedName::kSaveSize;
    ds::writeBe32(p, std::uint32_t(partyNumber_));
    p += 4;
    *p++ = std::uint8_t(memberCount_);
    *p++ = std::uint8_t(battleCount_);
    *p++ = std::uint8_t(fieldCount_);
    *p++ = std::uint8_t(currentStyle_);
    ds::writeBe32(p, std::uint32_t(partyPoints_));
    // Carried from load to save unchanged.
    ds::writeBe32(p + 4, savedWord_);
    p += 8;
    for (const PartyStyle& s : styles_) {
        s.writeSavedForm(p);
        p += kStyleSavedSize;
    }
    return std::int32_t(p - out);
}

bool DatabaseParty::readSavedForm(const std::uint8_t* in, std::int32_t size) {
    // Checked before anything is assigned, so a refused section leaves the party as it was.
    if (in == nullptr || size < kPartySectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_party: %d bytes, %d expected; not read", size,
                         kPartySectionSize);
        return false;
    }
    const std::uint8_t* p = in;
    auto id = [&] {
        const std::int32_t v = readSavedId(p);
        p += 4;
        return v;
    };
    for (std::int32_t& h : members_) h = id();
    for (std::int32_t& h : battle_) h = id();
    for (std::int32_t& h : field_) h = id();
    leader_ = id();
    partner_ = id();
    name_ = FixedName::decodeForSave(p);
    p += FixedName::kSaveSize;
    // The section was found under this party's own name: a different stored number would
    // save it under another name next time, where no load finds it.
    const std::int32_t savedNumber = std::int32_t(ds::readBe32(p));
    // A mismatch is reported, and the party keeps its own number.
    if (savedNumber != partyNumber_)
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_party: party number %d read as %d",
                         savedNumber, partyNumber_);
    p += 4;
    // Counts and the style index of a damaged save would index past the lists.
    const auto count = [&](std::int8_t saved, std::int32_t capacity, const char* what) {
        // A saved byte of 255 reads as -1 and becomes 0; a count above the capacity becomes the
        // capacity. Both are reported and loading goes on.
        if (saved >= 0 && saved <= capacity) return saved;
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_party: %s count %d outside 0..%d", what,
                         saved, capacity);
        return std::int8_t(std::clamp<std::int32_t>(saved, 0, capacity));
    };
    memberCount_ = count(std::int8_t(p[0]), kPartyMemberMax, "member");
    battleCount_ = count(std::int8_t(p[1]), kPartyBattleMax, "battle");
    fieldCount_ = count(std::int8_t(p[2]), kPartyFieldMax, "field");
    currentStyle_ = std::int8_t(p[3]);
    if (currentStyle_ < 0 || currentStyle_ >= kPartyStyleCount) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer, "db_party: current style %d outside 0..%d",
                         currentStyle_, kPartyStyleCount - 1);
        // Falls back to the first style instead of the nearest valid one.
        currentStyle_ = 0;
    }
    p += 4;
    partyPoints_ = std::int32_t(ds::readBe32(p));
    savedWord_ = ds::readBe32(p + 4);
    p += 8;
    for (PartyStyle& s : styles_) {
        s.readSavedForm(p);
        p += kStyleSavedSize;
    }
    // The level is not in the section, so it is worked out again from the points just read.
    updatePartyLevel();
    return true;
}

void DatabaseParty::serialize() {
    std::vector<std::uint8_t> bytes(kPartySectionSize);
    // The buffer has exactly the section's size, so writeSavedForm cannot answer -1 here and the
    // length is fit to pass on.
    write(bytes.data(), writeSavedForm(bytes.data(), kPartySectionSize));
}

void DatabaseParty::deserialize() {
    std::vector<std::uint8_t> bytes(kPartySectionSize);
    // Takes no more than the section's size and no less than 0. With a shorter rest, readSavedForm
    // reports the size and refuses it, so a cut-off section is not half loaded.
    const std::int32_t size = std::max(0, std::min(kPartySectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    readSavedForm(bytes.data(), size);
}

}  // namespace vireo::db
