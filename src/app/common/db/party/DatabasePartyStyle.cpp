#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/DatabasePartyStyle.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <cstring>

#include <app/common/db/menu/DatabaseMenuLocal.h>

namespace vireo::db {
namespace {
using It = SheetReader<ds::schema::kItemFields, kSheetItem>;
using Wp = SheetReader<ds::schema::kItemWpFields, kSheetItemWeapon>;
#define IT(name) fieldIndex(ds::schema::kItemFields, name)
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)

EquipmentEntry* entryOf(std::int32_t id) {
    DatabaseEquipmentManager* manager = DatabaseEquipmentManager::instance();
    if (manager == nullptr || id < 0 || id >= kEquipmentCount) return nullptr;
    EquipmentEntry* e = manager->getEntry(id);
    return e != nullptr && !e->name.isEmpty() ? e : nullptr;
}

AbilityItem* abilityOf(std::int32_t id) {
    DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance();
    return manager != nullptr && id != AbilityId::kNone ? manager->getItem(AbilityId(id)) : nullptr;
}

void markPiece(std::int32_t id, bool on) {
    if (EquipmentEntry* e = entryOf(id)) {
        if (on)
            e->flags |= EquipmentEntry::kInStyle;
        else
            e->flags &= std::uint8_t(~EquipmentEntry::kInStyle);
    }
}

void markAbility(std::int32_t id, bool on) {
    if (AbilityItem* a = abilityOf(id))
        a->setFlags(on ? std::uint8_t(a->getFlags() | AbilityItem::kEquipped)
                       : std::uint8_t(a->getFlags() & ~AbilityItem::kEquipped));
}

void copyBounded(char* out, std::int32_t size, const char* text) {
    std::int32_t n = 0;
    while (n < size - 1 && text[n] != 0) {
        out[n] = text[n];
        ++n;
    }
    std::memset(out + n, 0, std::size_t(size - n));
}

bool isStyleAbility(std::int32_t id) {
    return id != AbilityId::kNone && DatabaseAbilityItemManager::isStyleSlot(AbilityId(id));
}

}  // namespace

void writeSavedId(std::uint8_t* p, std::int32_t id) {
    // Low half first, each half big-endian.
    const std::uint32_t v = std::uint32_t(id);
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
    p[2] = std::uint8_t(v >> 24);
    p[3] = std::uint8_t(v >> 16);
}

std::int32_t readSavedId(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) | std::uint32_t(p[2]) << 24 |
                        std::uint32_t(p[3]) << 16);
}

FixedName equipmentModelName(std::int32_t id) {
    const EquipmentEntry* e = entryOf(id);
    if (e == nullptr) return FixedName{};
    if (isDlcItemUnavailable(e->name)) return getFallbackModelNameFor(e->name);
    return e->equipRecord != nullptr ? Wp::name(e->equipRecord, WP("sWeaponCharaSpecId")) : FixedName{};
}

PartyStyle::PartyStyle() {
    for (std::int32_t& id : equipment_) id = -1;
    for (std::int32_t& id : abilities_) id = -1;
    reset();
}

void PartyStyle::reset() {
    std::memset(customName_, 0, sizeof customName_);
    customLanguage_ = 255;
    for (std::int32_t& id : equipment_) {
        const std::int32_t old = id;
        id = -1;
        // Another style still holding the piece keeps it marked, as a changed slot does.
        if (old != -1 && !hasEquipment(old) && !isEquippedInAnyStyle(old)) markPiece(old, false);
    }
    for (std::int32_t& id : abilities_) id = -1;
    presetName_ = FixedName{};
    colour_ = 0;
    flags_ = 0;
    std::memset(extra2_, 0, sizeof extra2_);
}

void PartyStyle::fullReset() {
    reset();
    std::memset(displayText_, 0, sizeof displayText_);
    for (FixedName& n : modelNames_) n = FixedName{};
}

std::int32_t PartyStyle::getEquipment(std::int32_t slot) const {
    return slot >= 0 && slot < kStyleEquipmentSlots ? equipment_[slot] : -1;
}

std::int32_t PartyStyle::getAbility(std::int32_t i) const {
    return i >= 0 && i < kStyleAbilitySlots ? abilities_[i] : -1;
}

const FixedName& PartyStyle::getModelName(std::int32_t slot) const {
    static const FixedName kNone{};
    return slot >= 0 && slot < kStyleEquipmentSlots ? modelNames_[slot] : kNone;
}

void PartyStyle::setEquipment(std::int32_t slot, std::int32_t id) {
    if (slot < 0 || slot >= kStyleEquipmentSlots) return;
    if (slot == 0 && isAutoClearName()) {
        std::memset(customName_, 0, sizeof customName_);
        customLanguage_ = 255;
    }
    const std::int32_t old = equipment_[slot];
    equipment_[slot] = id;
    modelNames_[slot] = equipmentModelName(id);
    if (old != -1 && old != id && !isEquippedInAnyStyle(old)) markPiece(old, false);
    if (id != -1) markPiece(id, true);
    if (slot == 0) refreshDisplayText();
}

void PartyStyle::setAbility(std::int32_t i, std::int32_t id) {
    if (i < 0 || i >= kStyleAbilitySlots || abilities_[i] == id) return;
    const std::int32_t old = abilities_[i];
    abilities_[i] = id;
    if (old != -1 && !isAbilityInAnyStyle(old)) markAbility(old, false);
    if (id != -1) markAbility(id, true);
}

void PartyStyle::assignAbility(std::int32_t i, std::int32_t id) {
    if (i >= 0 && i < kStyleAbilitySlots) abilities_[i] = id;
}

void PartyStyle::swapAbilities(std::int32_t i, std::int32_t j) {
    if (i < 0 || i >= kStyleAbilitySlots || j < 0 || j >= kStyleAbilitySlots || i == j) return;
    DatabaseAbilityItemManager* manager = DatabaseAbilityItemManager::instance();
    const std::int32_t a = abilities_[i];
    const std::int32_t b = abilities_[j];
    const bool styleA = isStyleAbility(a);
    const bool styleB = isStyleAbility(b);
    if (manager != nullptr && styleA && styleB) {
        // The items change places; each slot keeps its own id.
        manager->swapAbilityItems(AbilityId(a), AbilityId(b));
        return;
    }
    if (manager != nullptr && (styleA || styleB)) {
        const std::int32_t moving = styleA ? a : b;
        const std::int32_t style = (AbilityId(moving).slot() - kAbilityStockEnd) / kStyleAbilitySlots;
        const AbilityId moved = manager->equipAbilityItem(nullptr, AbilityId(moving), style, styleA ? j : i);
        if (styleA) {
            abilities_[i] = b;
            abilities_[j] = moved.value();
        } else {
            abilities_[j] = a;
            abilities_[i] = moved.value();
        }
        markAbility(abilities_[styleA ? j : i], true);
        return;
    }
    abilities_[i] = b;
    abilities_[j] = a;
}

bool PartyStyle::hasEquipment(std::int32_t id) const {
    if (id == -1) return false;
    for (std::int32_t e : equipment_)
        if (e == id) return true;
    return false;
}

bool PartyStyle::hasAbility(std::int32_t id) const {
    if (id == -1) return false;
    for (std::int32_t a : abilities_)
        if (a == id) return true;
    return false;
}

void PartyStyle::removeAbility(std::int32_t id) {
    if (id == -1) return;
    for (std::int32_t& a : abilities_) {
        if (a != id) continue;
        a = -1;
        markAbility(id, false);
        return;
    }
}

void PartyStyle::setCustomName(const char* text) {
    if (text == nullptr) text = "";
    if (std::strcmp(text, displayText_) == 0) {
        std::memset(customName_, 0, sizeof customName_);
    } else {
        copyBounded(customName_, kStyleCustomNameSize, text);
    }
    if (customName_[0] != 0) {
        customLanguage_ = std::uint8_t(menuLanguageIndex());
        flags_ &= std::uint8_t(~kAutoClearName);
    } else {
        customLanguage_ = 255;
    }
}

void PartyStyle::setAutoClearName(bool on) {
    flags_ = on ? std::uint8_t(flags_ | kAutoClearName) : std::uint8_t(flags_ & ~kAutoClearName);
}

std::int32_t PartyStyle::getDisplayName(char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return 0;
    const bool custom = customName_[0] != 0 && customLanguage_ == std::uint8_t(menuLanguageIndex());
    copyBounded(out, size, custom ? customName_ : displayText_);
    return std::int32_t(std::strlen(out));
}

void PartyStyle::refreshModelNames() {
    for (std::int32_t slot = 0; slot < kStyleEquipmentSlots; ++slot) modelNames_[slot] = equipmentModelName(equipment_[slot]);
    const EquipmentEntry* garb = entryOf(equipment_[0]);
    if (garb != nullptr && !isPlaceholderWeaponRecord(garb->equipRecord)) return;
    // A garb without a proper row: its style abilities cannot be trusted either.
    for (std::int32_t id : abilities_)
        if (isStyleAbility(id))
            if (AbilityItem* a = abilityOf(id); a != nullptr && !a->isEmpty()) a->makePlaceholder();
}

void PartyStyle::refreshDisplayText() {
    const EquipmentEntry* garb = entryOf(equipment_[0]);
    if (garb == nullptr) {
        fullReset();
        return;
    }
    if (garb->equipRecord == nullptr) {
        copyBounded(displayText_, kStyleDisplayTextSize, garb->name.c_str());
        return;
    }
    FixedName id = Wp::name(garb->equipRecord, WP("sDefStyleName"));
    if (id.isEmpty() && garb->itemRecord != nullptr) id = It::name(garb->itemRecord, IT("sItemNameStringId"));
    char text[kStyleDisplayTextSize];
    if (!lookUpText(id.c_str(), text, sizeof text)) copyBounded(text, sizeof text, id.c_str());
    text[sizeof text - 1] = 0;
    copyBounded(displayText_, kStyleDisplayTextSize, text);
    if (customName_[0] != 0 && std::strcmp(customName_, displayText_) == 0) {
        std::memset(customName_, 0, sizeof customName_);
        customLanguage_ = 255;
    }
}

void PartyStyle::writeSavedForm(std::uint8_t* out) const {
    std::uint8_t* p = out;
    std::memcpy(p, customName_, kStyleCustomNameSize);
    p += kStyleCustomNameSize;
    *p++ = customLanguage_;
    for (std::int32_t id : equipment_) {
        writeSavedId(p, id);
        p += 4;
    }
    for (std::int32_t id : abilities_) {
        writeSavedId(p, id);
        p += 4;
    }
    FixedName::encodeForSave(presetName_, p);
    p += FixedName::kSaveSize;
    *p++ = colour_;
    *p++ = flags_;
    std::memcpy(p, extra2_, sizeof extra2_);
    p += sizeof extra2_;
    std::memcpy(p, extra_, sizeof extra_);
}

void PartyStyle::readSavedForm(const std::uint8_t* in) {
    const std::uint8_t* p = in;
    std::memcpy(customName_, p, kStyleCustomNameSize);
    // Saved names carry no terminator of their own: keep 36 characters and end there.
    customName_[kStyleCustomNameSize - 1] = 0;
    p += kStyleCustomNameSize;
    customLanguage_ = *p++;
    for (std::int32_t& id : equipment_) {
        id = readSavedId(p);
        p += 4;
    }
    for (std::int32_t& id : abilities_) {
        id = readSavedId(p);
        p += 4;
    }
    presetName_ = FixedName::decodeForSave(p);
    p += FixedName::kSaveSize;
    colour_ = *p++;
    flags_ = *p++;
    std::memcpy(extra2_, p, sizeof extra2_);
    p += sizeof extra2_;
    std::memcpy(extra_, p, sizeof extra_);
}

}  // namespace vireo::db
