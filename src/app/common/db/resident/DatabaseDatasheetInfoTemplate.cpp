/*
 * Keeps two tables indexed by sheet number, the loaded sheets and the relink callbacks, and reads
 * typed fields out of sheet rows. After a reload, lookUpResidentDatasheets refreshes the sheet
 * pointers first; callReloadCallbacks then lets each kind of info record find its row again
 * through findResidentRow. Rows found that way pass checkedRow, which is what lets the field
 * readers use the registered layouts without testing sizes themselves.
 */
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cstring>

namespace vireo::db {
namespace {
// The position is the sheet number, so the order must agree with the kSheet constants: "r_item"
// stands at 6 for kSheetItem, "r_pasv_ablty" at 118 for kSheetPassiveAbility. An insertion in the
// middle would shift every later number.
const char* const kResidentNames[kResidentDatasheetCount] = {
    "r_damagesrc",     "r_bt_const",     "r_bt_ability",   "r_btautoablty",  "r_bt_chspec",
    "r_post_list",     "r_item",         "r_status_eff",   "r_bt_wander",    "r_bt_scene",
    "r_btcamartsct",   "r_btcamartssq",  "r_bt_chprp",     "r_treasurebox",  "r_mission",
    "r_ptrank",        "r_vireo",        "r_script",       "r_charaspec",    "r_savepoint",
    "r_charafamily",   "r_mapset",       "r_succession",   "r_btchbns",      "r_zonelist",
    "r_party",         "r_characrest",   "r_btstab",       "r_gatetab",      "r_annalis",
    "r_searchitem",    "r_weather",      "r_sceneattri",   "r_sdmasts",      "r_spotlight",
    "r_ch_cinema",     "r_noticept",     "r_select",       "r_puzzle",       "r_wind",
    "r_windset",       "r_aispec",       "r_state_snd",    "r_enhance",      "r_enscale",
    "r_lightanim",     "r_btvoice",      "r_dlc",          "r_npc_def",      "r_mob_list",
    "r_mob_sch",       "r_mob_def",      "r_environ",      "r_fao_list",     "r_fao_sch",
    "r_fao_def",       "r_fao_style",    "r_plan_map",     "r_bt_sct_sch",   "r_bt_sct_atr",
    "r_bt_enc_atr",    "r_shutter",      "r_charavari",    "r_bgm_schedule", "r_deathzone",
    "r_shuttersch",    "r_deathzonesch", "r_bgm_area",     "r_clock",        "r_npcinte_list",
    "r_npcinte_sch",   "r_npcinte_def",  "r_bindint_sty",  "r_effect_sch",   "r_field_global",
    "r_sns_npc_spec",  "r_effect_type",  "r_bl_link_att",  "r_charaexinfo",  "r_mapblock",
    "r_train",         "r_trainsch",     "r_bt_state",     "r_field_script", "r_eventlist",
    "r_bt_aggressive", "r_area_info",    "r_stream",       "r_streamsch",    "r_relativetimer",
    "r_station",       "r_bt_st_force",  "r_fldtyp_book",  "r_quest_ctrl",   "r_destpoint",
    "r_item_drop",     "r_colorcorrect", "r_posmarker",    "r_colorcustom",  "r_bttestmap",
    "r_btdailyadjust", "r_telepopoint",  "r_storymonster", "r_decoration",   "r_tsycolosseum",
    "r_deathzonepop",  "r_deathzonelev", "r_deathzoneatr", "r_chractexist",  "r_enhance_act",
    "r_decocamera",    "r_bt_ab_rep",    "r_mpinf_grp",    "r_itemwp",       "r_item_abi",
    "r_item_mat",      "r_bt_upgrade",   "r_bt_abi_grow",  "r_pasv_ablty",   "r_spablty",
    "r_loc_name",      "r_atclip",       "r_map_layer",
};

// Written by the lookup step and the first registration of each kind, read from any thread.
std::atomic<ds::Datasheet*> gResident[kResidentDatasheetCount];
std::atomic<ReloadCallback> gReload[kResidentDatasheetCount];

bool inRange(std::int32_t number) {
    return number >= 0 && number < kResidentDatasheetCount;
}
}  // namespace

const char* residentDatasheetName(std::int32_t number) {
    return inRange(number) ? kResidentNames[number] : nullptr;
}

void lookUpResidentDatasheets() {
    // Cached placeholder rows may lie in a sheet that has just moved.
    forgetPlaceholderRecords();
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n)
        gResident[n] = manager != nullptr ? manager->find(FixedName::fromText(kResidentNames[n])) : nullptr;
}

ds::Datasheet* getResidentDatasheet(std::int32_t number) {
    return inRange(number) ? gResident[number].load() : nullptr;
}

ReloadCallback getReloadCallback(std::int32_t number) {
    return inRange(number) ? gReload[number].load() : nullptr;
}

void installReloadCallback(std::int32_t number, ReloadCallback callback) {
    if (!inRange(number)) return;
    ReloadCallback empty = nullptr;
    // The exchange succeeds only on a null slot, so when two threads install at once one callback
    // stays and the other is dropped without an error.
    gReload[number].compare_exchange_strong(empty, callback);
}

// Run this after lookUpResidentDatasheets: relinkAll searches the sheets stored in gResident, and
// would otherwise bind records to rows of the previous pointers.
void callReloadCallbacks() {
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n)
        if (ReloadCallback callback = gReload[n].load()) callback();
}

namespace testing {
// Info records that still exist stay enrolled and keep their rows, but their kind is not relinked
// until another record of it is constructed and enrollHeld fills the slot again.
void resetResidentDatasheets() {
    forgetPlaceholderRecords();
    for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n) {
        gResident[n] = nullptr;
        gReload[n] = nullptr;
    }
}
}  // namespace testing

SheetFields::SheetFields(const char* const* descriptors, std::uint32_t count) : layouts_{} {
    // The count is tested first, so parseFieldLayouts never gets more descriptors than layouts_
    // has room for: 320 pass on to it, 321 stop the program.
    if (count > sizeof(layouts_) / sizeof(layouts_[0]) ||
        ds::parseFieldLayouts(descriptors, count, layouts_) < 0)
        plat::os::fatal("SheetFields: %u descriptors do not lay out", count);
}

void checkFieldIndex(std::int32_t index, std::int32_t count, const char* what) {
    if (index < 0 || index >= count) plat::os::fatal("%s: index %d outside 0..%d", what, index, count - 1);
}

namespace {
// The sheet body (the sheet's own or a sub-sheet's) that holds row; null when none does.
const ds::Datasheet* ownerOf(const ds::Datasheet* sheet, const std::uint8_t* row) {
    // Callers need the exact body, not just a yes or no, because record size and text belong to
    // the body that holds the row. Sub-sheet slots may be null, so the loop skips them instead of
    // ending there.
    if (sheet->contains(row)) return sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* sub = sheet->subSheet(i);
        if (sub != nullptr && sub->contains(row)) return sub;
    }
    return nullptr;
}
}  // namespace

const std::uint8_t* checkedRow(std::int32_t number, const ds::Datasheet* sheet, const std::uint8_t* row) {
    if (sheet == nullptr || row == nullptr) return nullptr;
    // A sheet at the game's version is mapped with the record size its own type list gives;
    // the accessors read the registered layout, so a shorter record would be read past its end.
    static const auto kNeeded = [] {
        struct Sizes {
            std::uint32_t bytes[kResidentDatasheetCount];
        } sizes{};
        for (std::int32_t n = 0; n < kResidentDatasheetCount; ++n) {
            const ds::ResidentSchema* schema = ds::findResidentSchema(kResidentNames[n]);
            sizes.bytes[n] = schema != nullptr ? schema->recordSize : 4;
        }
        return sizes;
    }();
    // The number indexes kNeeded below, so it must be in range even when the sheet and row are
    // good.
    if (!inRange(number)) return nullptr;
    const std::uint32_t needed = kNeeded.bytes[number];
    const ds::Datasheet* owner = ownerOf(sheet, row);
    // With a registered size of 40 bytes, a row from a body with 36-byte records gives null, while
    // 40 or 44 gives the row: longer records are accepted because the layouts stay inside them.
    return owner != nullptr && owner->body().recordSize() >= needed ? row : nullptr;
}

const std::uint8_t* findResidentRow(std::int32_t number, const FixedName& name) {
    // Unbound info records carry a zero name, so this keeps them unbound when relinkAll walks over
    // them.
    if (name.isEmpty()) return nullptr;
    const ds::Datasheet* sheet = getResidentDatasheet(number);
    return sheet != nullptr ? checkedRow(number, sheet, sheet->findRecord(name, true)) : nullptr;
}

namespace field {
std::uint32_t readUnsigned(const std::uint8_t* row, const ds::FieldLayout& f) {
    // The cast keeps the low 32 bits, so a raw value of -1 comes out as 4294967295; use readSigned
    // for fields that can be negative.
    return std::uint32_t(ds::readFieldRaw(row, f));
}

std::int32_t readSigned(const std::uint8_t* row, const ds::FieldLayout& f) {
    return std::int32_t(ds::readFieldRaw(row, f));
}

float readFloat(const std::uint8_t* row, const ds::FieldLayout& f) {
    // A full-width field already holds the float's bits, so they are copied unconverted and the
    // divisor is not consulted.
    if (f.width >= 32) {
        const std::uint32_t bits = ds::readRecordWord(row, f.word);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    const double raw = double(ds::readFieldRaw(row, f));
    // A raw 50 with divisor 100 gives 0.5. A divisor of 0 means no scaling and also keeps the
    // division from being reached.
    return f.divisor != 0 ? float(raw * (1.0 / double(f.divisor))) : float(raw);
}

const char* readText(std::int32_t sheet, const std::uint8_t* row, const ds::FieldLayout& f) {
    const ds::Datasheet* resident = getResidentDatasheet(sheet);
    const ds::Datasheet* owner = resident != nullptr ? ownerOf(resident, row) : nullptr;
    // The row's word is resolved by the body that holds it, since a sub-sheet's row refers to that
    // sub-sheet's text and not to the main sheet's.
    return owner != nullptr ? owner->text(ds::readRecordWord(row, f.word)) : "";
}

const char* readListText(const std::uint8_t* row, const ds::FieldLayout& f) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (manager == nullptr) return "";
    // Here the row stores a number that picks an entry from the column's string list, unlike
    // readText, where the word leads to the text itself.
    return manager->getString(row, f.column, std::int32_t(ds::readFieldRaw(row, f)));
}

FixedName toName(const char* text) {
    return FixedName::fromText(text);
}
}  // namespace field

}  // namespace vireo::db
