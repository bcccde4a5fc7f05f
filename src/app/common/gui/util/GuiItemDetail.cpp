/*
 * Builds an item's ability text by letting a scratch style computation work out its effects, then
 * shows it in a message window. openBagItemDetail turns a bag row into a name, openItemDetail has
 * formatItemDetail fill a buffer, and showItemMessage opens the window. Equipment and ability
 * items are placed in the computation and recalculated; other names go through the abilities in
 * their item record.
 */
#include <app/common/gui/util/GuiItemDetail.h>

#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiMenuUtil.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui::util {
namespace {

using db::fieldIndex;
using DetailWp = db::SheetReader<ds::schema::kItemWpFields, db::kSheetItemWeapon>;
#define WP(name) fieldIndex(ds::schema::kItemWpFields, name)

constexpr std::int32_t kDetailSoundRefused = 73;
constexpr std::uint32_t kDetailMenuLayer = 6;
// The work's computation slot of a piece by category (the style slot order's garb, weapon,
// shield and accessory places).
constexpr std::int32_t kDetailGarbSlot = 5, kDetailWeaponSlot = 0, kDetailShieldSlot = 6, kDetailAccessorySlot = 1;

// Slot 0 is valid, so -1 marks a category without a slot. Category 5 has none here;
// formatItemDetail handles it on its own.
std::int32_t detailSlotOf(std::int32_t category) {
    switch (category) {
        case 1: return kDetailWeaponSlot;
        case 2: return kDetailAccessorySlot;
        case 8: return kDetailGarbSlot;
        case 9: return kDetailShieldSlot;
        default: return -1;
    }
}

// The ability names an item's "r_itemwp" record carries, by category.
std::vector<FixedName> recordAbilities(std::int32_t category, const std::uint8_t* record) {
    // Stays empty for a null record or another category. Empty fields are skipped, so positions in
    // the result don't match field positions.
    std::vector<FixedName> names;
    if (record == nullptr) return names;
    std::vector<std::size_t> fields;
    if (category == 1 || category == 9) fields = {WP("sAbility"), WP("sAbility2")};
    if (category == 2) fields = {WP("sAbility"), WP("sAbility2"), WP("sAbility3")};
    if (category == 8)
        fields = {WP("sAbility"), WP("sCosAbilityCir"), WP("sCosAbilityCro"), WP("sCosAbilityTri"),
                  WP("sCosAbilitySqu")};
    for (std::size_t f : fields) {
        const FixedName n = DetailWp::name(record, f);
        if (!n.isEmpty()) names.push_back(n);
    }
    return names;
}

void appendDetailLine(char* out, std::size_t size, const db::StyleEffect& effect, const char* separator) {
    char name[128] = {};
    db::lookUpTextOrId(effect.text.c_str(), name, sizeof name);
    char description[256] = {};
    if (!effect.info.isEmpty()) db::lookUpTextOrId(effect.info.c_str(), description, sizeof description);
    char line[1024] = {};
    formatHangingLine(line, sizeof line, name, description, separator);
    const std::size_t used = std::strlen(out);
    const std::size_t add = std::strlen(line) + (used ? 1 : 0);
    // A line that doesn't fit is dropped whole, never cut. With 10 bytes used and a line of 20,
    // the newline and terminator bring the need to 32. A shorter line may still fit afterwards.
    if (used + add + 1 > size) return;
    if (used) std::strcat(out, "\n");
    std::strcat(out, line);
}

}  // namespace

bool formatItemDetail(char* out, std::size_t size, std::int32_t category, const FixedName& name) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (name.isEmpty() || (category != 1 && category != 2 && category != 5 && category != 8 && category != 9))
        return false;
    GuiString separatorText;
    separatorText.set("$f_eqp_06");
    const char* separator = separatorText.text() ? separatorText.text() : "";
    // The base statuses are all zero, so no character's own values enter the computation.
    const std::int32_t base[db::kStatusKindCount] = {};
    db::StyleParamCalc work(base);
    std::int32_t source = -1;
    const std::int32_t equipment = db::EquipmentId::fromName(name);
    if (category == 5) {
        const db::AbilityId ability = db::AbilityId::fromName(name);
        if (ability.isNone()) return false;
        work.setStyleAbility(0, ability.value());
        // The loop below compares this with each effect's source, so only effects of the ability
        // just set are told.
        source = 8;
    } else if (equipment != -1) {
        source = detailSlotOf(category);
        work.setSlot(source, equipment);
        // The garb's abilities must be refreshed after the piece is in its slot and before
        // recalculate, which works from what is set by then.
        if (category == 8) work.refreshGarbAbilities();
    }
    // Once a source is known the answer comes from the computation alone: a piece without effects
    // returns false and doesn't fall back to its record.
    if (source != -1) {
        work.recalculate();
        for (std::int32_t i = 0; i < work.getEffectCount(); ++i) {
            const db::StyleEffect* effect = work.getEffect(i);
            if (effect && effect->source == source) appendDetailLine(out, size, *effect, separator);
        }
        return out[0] != '\0';
    }
    // An item name: the abilities its record names, each told as one effect.
    const db::ItemRef ref(category, name);
    for (const FixedName& ability : recordAbilities(category, ref.weaponRecord())) {
        db::StyleEffect effect;
        if (work.makeEffect(&effect, ability)) appendDetailLine(out, size, effect, separator);
    }
    return out[0] != '\0';
}

std::int32_t openItemDetail(std::int32_t category, const FixedName& name) {
    // formatItemDetail refuses the same categories, but its false would end in the refusal notice
    // here. Testing first keeps other categories silent.
    if (category != 1 && category != 2 && category != 5 && category != 8 && category != 9) return -1;
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    std::vector<char> text(16384);
    if (!formatItemDetail(text.data(), text.size(), category, name)) text[0] = '\0';
    return showItemMessage(text.data());
}

std::int32_t showItemMessage(const char* message) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    const char* shown = message;
    // Declared outside the if because shown may point into its text until createSystemMessage has
    // been called.
    GuiString none;
    if (message == nullptr || message[0] == '\0') {
        manager->playSE(kDetailSoundRefused);
        none.set("$f_ite_mes_01");
        // If the text can't be resolved, the id itself is shown, so shown is never null.
        shown = none.text() ? none.text() : "$f_ite_mes_01";
    }
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, shown, true, 0.0f, 0, 0, 0, 0, false, 0);
    // The window is looked up again by id, and -1 is returned when it isn't found, whatever id the
    // manager gave.
    GuiMessageWindow* window = findMessageWindow(id);
    if (!window) return -1;
    // The main menu's layer: any lower and its backdrop covers the window.
    window->setDrawLayer(kDetailMenuLayer);
    window->setFlags(GuiProduct::kFlagAutoDestroy | GuiProduct::kFlagKeepsRunning, true);
    window->setPlacement(1, 1);
    window->open(true, true);
    return id;
}

std::int32_t openBagItemDetail(std::int32_t category, std::int32_t row) {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // The category is checked before it reaches the bags. The limit includes the overflow rows, so
    // their items can be shown too.
    if (!party || category < 0 || category > 9 || row < 0 || row >= party->itemBags().getSizeWithOver(category))
        return -1;
    const FixedName name = party->itemBags().getEntry(category, row).name;
    return name.isEmpty() ? -1 : openItemDetail(category, name);
}

}  // namespace vireo::gui::util

#undef WP
