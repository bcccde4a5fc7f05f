/*
 * Reads and edits the styles of the current party: names, equipment by slot, abilities by button,
 * the preset name, the colour and which style is current. Calls go through the party fetched at
 * that moment, and slot and button numbers are checked here before the party sees them. The id -1
 * stands for nothing equipped, so searches refuse it and name lookups turn it into an empty name.
 * Name getters clear their output first and return the same pointer, which lets other functions
 * here chain on the result.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::db {
namespace {

DatabaseParty* party() {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->currentParty() : nullptr;
}
// Folds a missing party and a style the party doesn't give into one null, so callers need a single
// test. The range of style is left to the party.
const PartyStyle* styleOf(std::int32_t style) {
    const DatabaseParty* p = party();
    return p != nullptr ? p->style(style) : nullptr;
}
bool validSlot(std::int32_t slot) {
    return slot >= 0 && slot < kStyleEquipmentSlots;
}
bool validButton(std::int32_t button) {
    return button >= 0 && button < kStyleAbilitySlots;
}
constexpr char kQuoteMark = 5;
constexpr std::int32_t kStyleWeaponSlot = 1;

}  // namespace

void resetAllStyles() {
    if (DatabaseParty* p = party()) p->resetAllStyles();
}

void resetStyle(std::int32_t style) {
    if (DatabaseParty* p = party()) p->resetStyle(style);
}

// The style is checked before the text is looked up, so a bad index costs no lookup. Null is
// treated as an empty text.
void setStyleName(std::int32_t style, const char* textIdOrText) {
    DatabaseParty* p = party();
    if (p == nullptr || p->style(style) == nullptr) return;
    char text[kStyleCustomNameSize];
    lookUpTextOrId(textIdOrText != nullptr ? textIdOrText : "", text, sizeof text);
    // Forces an end at the last byte, so a text that fills the buffer is still a terminated
    // string.
    text[sizeof text - 1] = 0;
    // The style's own auto-clear setting is read and passed back, so renaming leaves it as it was.
    p->setStyleCustomName(style, text, p->style(style)->isAutoClearName());
}

std::int32_t getStyleText(std::int32_t style, char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return 0;
    // Ends the string before anything can fail, so the caller gets an empty text when there is no
    // party.
    out[0] = 0;
    const DatabaseParty* p = party();
    return p != nullptr ? p->getStyleDisplayName(style, out, size) : 0;
}

// Puts the display text between two marks and cuts it to fit. With size 10 and 8 bytes of text,
// room is 7: the marks land at 0 and 8, the terminator at 9, and 9 is returned. The result counts
// both marks but not the terminator.
std::int32_t getStyleTextQuoted(std::int32_t style, char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return 0;
    out[0] = 0;
    // Fewer than 3 bytes can't hold both marks and the end, and room below would turn negative.
    if (size < 3 || styleOf(style) == nullptr) return 0;
    char text[kStyleDisplayTextSize] = {};
    getStyleText(style, text, sizeof text);
    const std::int32_t room = size - 3;  // two marks and the terminator
    std::int32_t n = std::int32_t(std::strlen(text));
    if (n > room) n = room;
    out[0] = kQuoteMark;
    std::memcpy(out + 1, text, std::size_t(n));
    out[n + 1] = kQuoteMark;
    out[n + 2] = 0;
    return n + 2;
}

std::int32_t styleHasEquipment(std::int32_t style, std::int32_t slot, std::int32_t id) {
    const PartyStyle* s = styleOf(style);
    // An id of -1 is refused because an empty slot could otherwise pass for a match.
    if (s == nullptr || id == -1 || !validSlot(slot)) return 0;
    if (s->getEquipment(slot) == id) return 1;
    // A garb's ability items sit in the button slots.
    return slot == 0 && s->hasAbility(id) ? 1 : 0;
}

std::int32_t getStyleEquipmentId(std::int32_t style, std::int32_t slot) {
    const DatabaseParty* p = party();
    return p != nullptr && validSlot(slot) ? p->getStyleEquipment(style, slot) : -1;
}

// The output is cleared before the lookups, so a bad slot, an empty slot or an unknown id leaves
// an empty name. Only a null out returns null.
FixedName* getStyleEquipmentName(std::int32_t style, std::int32_t slot, FixedName* out) {
    if (out == nullptr) return out;
    *out = FixedName{};
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    const std::int32_t id = getStyleEquipmentId(style, slot);
    const EquipmentEntry* entry = e != nullptr && id != -1 ? e->getEntry(id) : nullptr;
    if (entry != nullptr) *out = entry->name;
    return out;
}

void setStyleEquipment(std::int32_t style, std::int32_t slot, std::int32_t id) {
    DatabaseParty* p = party();
    if (p != nullptr && validSlot(slot)) p->setStyleEquipment(style, slot, id);
}

std::int32_t getStyleAbilityId(std::int32_t style, std::int32_t button) {
    const DatabaseParty* p = party();
    return p != nullptr && validButton(button) ? p->getStyleAbility(style, button) : -1;
}

FixedName* getStyleAbilityName(std::int32_t style, std::int32_t button, FixedName* out) {
    if (out == nullptr) return out;
    *out = FixedName{};
    const std::int32_t id = getStyleAbilityId(style, button);
    DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance();
    const AbilityItem* item = a != nullptr && id != -1 ? a->getItem(AbilityId(id)) : nullptr;
    // An item can be found and still be empty; its name is then not copied and the output stays
    // empty.
    if (item != nullptr && !item->isEmpty()) *out = item->getName();
    return out;
}

void setStyleAbility(std::int32_t style, std::int32_t button, std::int32_t id) {
    DatabaseParty* p = party();
    if (p != nullptr && validButton(button)) p->setStyleAbility(style, button, id);
}

// A null name resets the preset to an empty one. applyLeaderStyle comes after the change so that
// it works from the new preset, and it runs whichever style was edited.
void setStyleId(std::int32_t style, const FixedName* name) {
    DatabaseParty* p = party();
    PartyStyle* s = p != nullptr ? p->style(style) : nullptr;
    if (s == nullptr) return;
    s->setPresetName(name != nullptr ? *name : FixedName{});
    p->applyLeaderStyle();
}

FixedName* getStyleDecorationName(std::int32_t style, FixedName* out) {
    if (out == nullptr) return out;
    const PartyStyle* s = styleOf(style);
    *out = s != nullptr ? s->getPresetName() : FixedName{};
    return out;
}

FixedName* getStyleName(std::int32_t style, FixedName* out) {
    if (out != nullptr) *out = getStyleName(style);
    return out;
}

// Gathers names from styles 0 to 2, skipping a style whose slot 0 is empty. A style gives at most
// 8 slot names and its own name, so 27 places (3 x 9) hold any result. Duplicates are kept.
std::int32_t collectStyleCharacterRecords(FixedName* out, std::int32_t capacity) {
    constexpr std::int32_t kSetStyles = 3;
    constexpr std::int32_t kStyleSlots = 8;
    std::int32_t n = 0;
    // Drops empty names and whatever no longer fits, without a sign to the caller. Slots that
    // validSlot refuses come back empty and are dropped here too.
    auto add = [&](const FixedName& name) {
        if (!name.isEmpty() && n < capacity) out[n++] = name;
    };
    for (std::int32_t style = 0; style < kSetStyles; ++style) {
        FixedName first{};
        if (getStyleEquipmentName(style, 0, &first)->isEmpty()) continue;
        for (std::int32_t slot = 0; slot < kStyleSlots; ++slot) {
            FixedName name{};
            add(*getStyleEquipmentName(style, slot, &name));
        }
        FixedName styleName{};
        add(*getStyleName(style, &styleName));
    }
    // With no style in use, the leader's spec name stands in. It passes through add as well, so
    // the result can still be 0.
    if (n == 0) add(getMemberSpecName(getPartyLeader()));
    return n;
}

FixedName getReplacementCharaSpec(const FixedName& spec) {
    const FieldBattleApi* api = FieldBattleApi::instance();
    return api != nullptr ? api->getReplacementInEither(spec) : FixedName{};
}

// An empty replacement means there is none, so the leader's own spec name is kept.
FixedName getLeaderFieldCharaSpec() {
    const FixedName spec = getMemberSpecName(getPartyLeader());
    const FixedName replaced = getReplacementCharaSpec(spec);
    return replaced.isEmpty() ? spec : replaced;
}

void setStyleByte(std::int32_t style, std::int32_t value) {
    // Only the low 8 bits are kept: 256 is stored as 0 and -1 as 255.
    if (DatabaseParty* p = party()) p->setStyleColour(style, std::uint8_t(value));
}

// An index out of range changes nothing and still returns the current style, so passing -1 works
// as a plain query. Without a party the answer is -1.
std::int32_t setCurrentStyle(std::int32_t style) {
    DatabaseParty* p = party();
    if (p == nullptr) return -1;
    if (style >= 0 && style < kPartyStyleCount) p->setCurrentStyle(style);
    return p->getCurrentStyle();
}

void swapStyles(std::int32_t a, std::int32_t b) {
    DatabaseParty* p = party();
    // Both styles must exist before the swap, so one bad index leaves the other style untouched.
    if (p != nullptr && p->style(a) != nullptr && p->style(b) != nullptr) p->swapStyles(a, b);
}

std::int32_t findStyleWithEquipment(std::int32_t id) {
    const DatabaseParty* p = party();
    // An id of -1 would describe an empty slot rather than a piece, so it is never searched for.
    return p != nullptr && id != -1 ? p->findStyleWithEquipment(id) : -1;
}

std::int32_t findStyleWithAbility(std::int32_t id) {
    const DatabaseParty* p = party();
    return p != nullptr && id != -1 ? p->findStyleWithAbility(id) : -1;
}

// Falls back to 1.0, which changes nothing when multiplied in, if kind is 0, the weapon slot is
// empty or the weapon has no upgrade record.
float getStyleWeaponFactor(std::int32_t style, std::int32_t kind) {
    if (kind == 0) return 1.0f;
    const std::int32_t weapon = getStyleEquipmentId(style, kStyleWeaponSlot);
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    const EquipmentUpgrade* record = e != nullptr && weapon != -1 ? e->getUpgrade(weapon) : nullptr;
    return record != nullptr ? record->getBreakRate(kind) : 1.0f;
}

float getStyleBreakFactor(std::int32_t style, std::int32_t number) {
    if (style == -1 || number == 0) return 1.0f;
    return getStyleWeaponFactor(style, number);
}

bool isActionPropAllowed(std::int32_t style) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[DB] the styles keep no action-property allowance yet: style %d refuses it\n", int(style));
    return false;
}

FixedName getPartyMemberRecord(std::int32_t index) {
    std::int32_t members[kPartyMemberMax];
    const std::int32_t count = getPartyMembers(members);
    // Only the first count ids were filled in, so the index is held against count and not against
    // the array size.
    return index >= 0 && index < count ? getMemberName(members[index]) : FixedName{};
}

}  // namespace vireo::db
