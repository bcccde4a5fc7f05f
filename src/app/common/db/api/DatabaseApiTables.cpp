/*
 * Passes reads and writes of the numbered tables, bits and bytes to the party manager, and resets
 * progress across several stores. Reads without a manager give 0 or false, and writes are dropped.
 * The reset spans the manager's tables, the equipment, one item bag, the menu data and the suspend
 * save, in that order; the menu and suspend save steps run even when there is no manager.
 */
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/field/FieldSuspendSave.h>

#include <cstring>

namespace vireo::db {
namespace {
constexpr std::int32_t kKeyItemBag = 4;

DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}
}  // namespace

// Entry and slot go through unchecked, so their valid ranges are the manager's business.
void setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setTable150Value(entry, slot, value);
}
std::int32_t getTable150Value(std::int32_t entry, std::int32_t slot) {
    const DatabasePartyManager* m = manager();
    // Without a manager this gives 0, which can't be told from a stored 0.
    return m != nullptr ? m->getTable150Value(entry, slot) : 0;
}
void setKindBit150(std::int32_t kind, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setKindBit150(kind, entry, on != 0);
}
bool testKindBit150(std::int32_t kind, std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testKindBit150(kind, entry);
}
// The setter takes a flag and an entry, but testProgressBit150 takes the entry alone, so the flag
// chosen here can't be asked for through that test.
void setProgressBit150(std::int32_t flag, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setProgressBit150(flag, entry, on != 0);
}
bool testProgressBit150(std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testProgressBit150(entry);
}
void setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setTable512Value(entry, slot, value);
}
std::int32_t getTable512Value(std::int32_t entry, std::int32_t slot) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getTable512Value(entry, slot) : 0;
}
void setKindBit512(std::int32_t kind, std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setKindBit512(kind, entry, on != 0);
}
bool testKindBit512(std::int32_t kind, std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testKindBit512(kind, entry);
}
// Works on the entry alone, apart from setKindBit512, which also takes a kind; a bit must be read
// back through the matching test.
void setBit512(std::int32_t entry, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setBit512(entry, on != 0);
}
bool testBit512(std::int32_t entry) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testBit512(entry);
}
void setByteTableValue(std::int32_t position, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setByteTableValue(position, value);
}
std::int32_t getByteTableValue(std::int32_t position) {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getByteTableValue(position) : 0;
}
std::int32_t getByteFlagA() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getByteFlagA() : 0;
}
std::int32_t getByteFlagB() {
    const DatabasePartyManager* m = manager();
    return m != nullptr ? m->getByteFlagB() : 0;
}

// The order matters: the tables are reset before the starter pieces are added, so whatever that
// adding counts isn't wiped by the reset.
void resetProgressState() {
    DatabasePartyManager* m = manager();
    if (m != nullptr) m->resetProgressTables();
    raiseRecordHighs();
    // Every playthrough starts with the tutorial weapon and shield; a held partner piece is
    // replaced in place.
    for (const FixedName& starter : {startWeaponId, startShieldId})
        addEquipmentPiece(m, DatabaseEquipmentManager::instance(), starter);  // counts what it adds
    // Only this one bag is thinned, and its permanent items stay.
    if (m != nullptr) m->itemBags().removeNonPermanent(kKeyItemBag);
    if (DatabaseMenu* menu = DatabaseMenu::instance()) {
        MenuData& d = menu->data();
        // sizeof covers the whole member only as long as these members are arrays; turned into
        // pointers, just a few bytes would be cleared.
        std::memset(d.flagWords, 0, sizeof d.flagWords);
        std::memset(d.questTables, 0, sizeof d.questTables);
        std::memset(d.questFlags, 0, sizeof d.questFlags);
        std::memset(d.questOrder, 0, sizeof d.questOrder);
        std::memset(d.shortText, 0, sizeof d.shortText);
        // The language goes together with the text, so the emptied text isn't taken for one
        // prepared in some language.
        d.shortTextLanguage = kNoLanguage;
        // Clears bit 11 (mask 0x800) alone; the other bits of this word survive the reset.
        d.wordsB[9] &= ~(1u << 11);
    }
    // Comes last, once the tables and the menu data are in their new state.
    field::FieldSuspendSaveContainer::notifyNewCycle();
}

}  // namespace vireo::db
