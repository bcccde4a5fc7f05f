/*
 * Fills the first ten styles of the current party from a sheet whose rows are named by style and
 * part. loadStyleTable builds each row name, reads its text and passes it to pieceFor,
 * loadDecoration or loadButton, which reuse something already owned or add a new one. The order
 * matters within a part: the item is found or added first, and only then put into the style. An
 * absent row reads as empty text, which empties an equipment slot or decoration but leaves a style
 * name as it was.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <string>

namespace vireo::db {
namespace {

constexpr std::int32_t kStyleTableStyles = 10;
constexpr std::int32_t kStyleAccessories = 5;
constexpr std::int32_t kBoundSlotEnd = 3;  // weapon and shield keep their style's piece
constexpr std::uint32_t kDecorationKindMask = 0xF;
// Indexed by equipment slot 0 to 2; the slots from 3 on use numbered "acc" rows instead.
constexpr const char* kSlotColumns[] = {"cos", "wea", "shi"};
constexpr const char* kButtonColumns[] = {"cir", "cro", "tri", "squ"};

// A row's first text (its "sResourceId"); empty when the row is absent.
class StyleRows {
public:
    // Only a reference is kept, so the sheet must outlive this reader.
    explicit StyleRows(const ds::Datasheet& sheet) : sheet_(sheet) {}
    FixedName read(const char* rowName) const { return FixedName::fromText(readText(rowName).c_str()); }
    std::string readText(const char* rowName) const {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet_.body().findRow(FixedName::fromText(rowName), &size);
        // The first word locates the text, so a row under 4 bytes cannot be read and counts as
        // empty.
        if (row == nullptr || size < 4) return std::string();
        const char* text = sheet_.text(ds::readRecordWord(row, 0));
        return text != nullptr ? std::string(text) : std::string();
    }

private:
    const ds::Datasheet& sheet_;
};

// The first piece of that name the style may wear, else a new one. A weapon or shield that
// a style wears counts only for the slot that already holds it.
std::int32_t pieceFor(DatabasePartyManager* m, const DatabaseParty& party, std::int32_t style, std::int32_t slot,
                      const FixedName& name) {
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    if (e == nullptr || name.isEmpty()) return -1;
    // True for slots 1 and 2 only. In the other slots, a piece already worn by a style can be
    // chosen again.
    const bool boundSlot = slot > 0 && slot < kBoundSlotEnd;
    const std::int32_t current = party.getStyleEquipment(style, slot);
    for (std::int32_t id = 0; id < kEquipmentCount; ++id) {
        const EquipmentEntry* entry = e->getEntry(id);
        if (entry == nullptr || entry->name.isEmpty() || !(entry->name == name)) continue;
        // If slot 1 holds piece 7 and piece 5 has the wanted name but is in a style, 5 is passed
        // over. If the slot holds 5 itself, 5 is returned, so loading the table again keeps it.
        if (boundSlot && (entry->flags & EquipmentEntry::kInStyle) != 0 && id != current) continue;
        return id;
    }
    // Reached when no piece has the name, or when each one that does is bound to another place.
    return addEquipmentPiece(m, e, name);
}

void loadDecoration(DatabaseParty& party, std::int32_t style, const FixedName& name) {
    PartyStyle* s = party.style(style);
    if (name.isEmpty()) {
        s->setPresetName(FixedName{});
        party.setStyleColour(style, 0);
        return;
    }
    // One is added only when none is held, so repeated loads do not pile up copies.
    if (getItemHeldCount(&name) <= 0) addItem(&name, 1, 1);
    s->setPresetName(name);
    std::uint32_t flags = 0;
    if (!scene::SceneDataSheet::findDecorationFlags(name, &flags)) flags = 0;
    // Only the low four bits become the colour: flags of 0x23 give 3. A decoration without flags
    // gets 0.
    party.setStyleColour(style, std::uint8_t(flags & kDecorationKindMask));
}

// A button that already holds a style ability item keeps it.
void loadButton(DatabasePartyManager* m, DatabaseParty& party, std::int32_t style, std::int32_t button,
                const FixedName& name) {
    const std::int32_t current = party.getStyleAbility(style, button);
    // This check comes before the name is looked at, so even an empty row leaves such a button
    // unchanged.
    if (current != -1 && DatabaseAbilityItemManager::isStyleSlot(AbilityId(current))) return;
    AbilityId id;
    if (!name.isEmpty()) {
        // An unused item of that name is preferred, and a new one goes into the bag only when none
        // is free. With an empty name, the default id is written to the button.
        id = findFreeAbilityItem(m, name);
        if (id.isNone()) id = m->addAbilityItemToBag(name, false);
    }
    party.setStyleAbility(style, button, id.value());
}

}  // namespace

void loadStyleTable(const char* sheetName) {
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const ds::Datasheet* sheet =
        sheets != nullptr && sheetName != nullptr ? sheets->find(FixedName::fromText(sheetName)) : nullptr;
    DatabaseParty* party = m != nullptr ? m->currentParty() : nullptr;
    // All requirements are checked before the first write, so a failed load leaves the party as it
    // was.
    if (sheet == nullptr || !sheet->hasBody() || party == nullptr) {
        debugPrintf("[DB] style table <%s> is not loaded\n", sheetName != nullptr ? sheetName : "");
        return;
    }
    const StyleRows rows(*sheet);
    char rowName[32];
    for (std::int32_t style = 0; style < kStyleTableStyles; ++style) {
        for (std::int32_t slot = 0; slot < kStyleEquipmentSlots; ++slot) {
            // For style 2, slot 1 reads "sty2_wea" and slot 4 reads "sty2_acc1".
            if (slot < kBoundSlotEnd)
                std::snprintf(rowName, sizeof rowName, "sty%d_%s", style, kSlotColumns[slot]);
            else
                std::snprintf(rowName, sizeof rowName, "sty%d_acc%d", style, slot - kBoundSlotEnd);
            // pieceFor reads the slot's present piece, so it has to run before the slot is
            // overwritten.
            party->setStyleEquipment(style, slot, pieceFor(m, *party, style, slot, rows.read(rowName)));
        }
        // Ties the slot count to the rows: three named slots plus acc0 to acc4 make 8.
        static_assert(kStyleEquipmentSlots - kBoundSlotEnd == kStyleAccessories);
        std::snprintf(rowName, sizeof rowName, "sty%d_deco", style);
        loadDecoration(*party, style, rows.read(rowName));
        for (std::int32_t button = 0; button < kStyleAbilitySlots; ++button) {
            // kButtonColumns holds four names, so kStyleAbilitySlots must not exceed 4.
            std::snprintf(rowName, sizeof rowName, "sty%d_%s", style, kButtonColumns[button]);
            loadButton(m, *party, style, button, rows.read(rowName));
        }
        std::snprintf(rowName, sizeof rowName, "sty%d_name", style);
        const std::string text = rows.readText(rowName);
        if (!text.empty()) setStyleName(style, text.c_str());
    }
}

}  // namespace vireo::db
