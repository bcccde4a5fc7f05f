// The map's block-to-BG-set table and the per-frame BG-set request of the player's block.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene {
namespace {
// Turns the map's block sheet into a table of BG-set names indexed by block, then looks up the
// player's block and requests its set when that differs from the last one requested.
// fillBlockBgSets reads the sheet that selectMapBlockSheet picks. getBlockBgSet applies the
// story-mode replacements at lookup time, so the table keeps the sheet's own names and a change of
// mode needs no refill.
std::uint32_t readWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The story modes' replacement sets: {from, to} for mode 6, then two for the second mode word.
struct Substitutions {
    FixedName names[6];
    Substitutions() {
        const char* const texts[6] = {"mset_wdaa_qz009", "mset_wdld_qz009", "mset_wdaa_vk117",
                                      "mset_wdld_vk117", "mset_wdaa_vk115", "mset_wdld_vk115"};
        for (int i = 0; i < 6; ++i) names[i] = FixedName::fromText(texts[i]);
    }
};
// Built at the first call and shared afterwards, so a lookup does not convert the six texts again.
const Substitutions& substitutions() {
    static const Substitutions built;
    return built;
}
}  // namespace

void SceneDataSheet::fillBlockBgSets(const ds::Datasheet* sheet) {
    // Cleared before the null test, so a map without a sheet does not keep the entries of the map
    // before it.
    for (const char*& entry : blockBgSets) entry = nullptr;
    if (sheet == nullptr) return;
    const std::int32_t count = sheet->getCount(false);
    for (std::int32_t id = 0; id < count; ++id) {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().getRowData(id, &size);
        // A row must hold two words: the text reference at byte 0 and the block at byte 4. Shorter
        // rows are skipped.
        if (row == nullptr || size < 8) continue;
        // Only the low ten bits are the block: a word of 0xC05 gives block 5.
        const std::uint32_t block = readWord(row + 4) & 0x3FFu;
        if (block >= std::uint32_t(kBlockBgSetCount))
            plat::os::fatal("[SceneDataSheet] map block %u of row %d is outside the %d blocks", block, id,
                            kBlockBgSetCount);
        // Stores the pointer without copying the characters, so the text must outlive the table's
        // use. When two rows name the same block, the later row wins.
        blockBgSets[block] = sheet->text(readWord(row));
    }
}

const ds::Datasheet* SceneDataSheet::selectMapBlockSheet() {
    const MapServiceHooks& hooks = mapServiceHooks();
    // The zone's own sheet goes first; the common one serves when the hook is absent or returns
    // null. The result may still be null, which fillBlockBgSets accepts.
    if (hooks.zoneMapBlockSheet != nullptr)
        if (const ds::Datasheet* own = hooks.zoneMapBlockSheet()) return own;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText("r_mapblock")) : nullptr;
}

FixedName SceneDataSheet::getBlockBgSet(std::int32_t block) const {
    // The index comes from the field player: anything outside the table has no set.
    if (block < 0 || block >= kBlockBgSetCount || blockBgSets[block] == nullptr) return FixedName{};
    FixedName name = FixedName::fromText(blockBgSets[block]);
    if (name.isEmpty()) return name;
    const MapServiceHooks& hooks = mapServiceHooks();
    const FixedName* s = substitutions().names;
    // At most one replacement is made: in mode 6 "mset_wdaa_qz009" becomes "mset_wdld_qz009" and
    // returns at once. A name that does not match still goes through the second mode's test.
    if (hooks.isScriptMode6 != nullptr && hooks.isScriptMode6() && name == s[0]) return s[1];
    if (hooks.isSecondScriptSetMode != nullptr && hooks.isSecondScriptSetMode()) {
        if (name == s[2]) return s[3];
        if (name == s[4]) return s[5];
    }
    return name;
}

void SceneDataSheet::requestBlockBgSet() {
    const MapServiceHooks& hooks = mapServiceHooks();
    const std::int32_t block = hooks.playerBlockIndex != nullptr ? hooks.playerBlockIndex() : -1;
    const FixedName name = getBlockBgSet(block);
    // A block without a set leaves the current one in place.
    if (name.isEmpty() || name == currentBgSet) return;
    if (hooks.requestBgSet != nullptr) {
        hooks.requestBgSet(name);
    } else {
        static bool said = false;
        if (!said) debugPrintf("[SceneDataSheet] no BG loader: BG set %s is not requested\n", name.c_str());
        said = true;
    }
    // Recorded with or without a loader, so the same set is not requested again on the next call.
    currentBgSet = name;
}

}  // namespace vireo::scene
