// libFuzzer entry over the item and party sections: byte 0 picks a category bag (0..9), the
// game configuration (10), the equipment (13), the party with its styles (15), the chara-spec
// replacements (16) or the ability items (11 revision 0, 12, 14 and 17 and above revision 1); the rest is read as that section's saved form (any length).
// Then the bag is used (counts, pushes and pops, compact, overflow) and written back. Sizes
// and counts come from the input unchecked: every access must stay inside the bag.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// These three selectors are tested before the general "above kItemBagCategories" test further
// down. If that test came first, 13, 15 and 16 would be read as ability items.
constexpr std::uint8_t kItemSectionEquipment = 13;
constexpr std::uint8_t kItemSectionParty = 15;
constexpr std::uint8_t kItemSectionReplacements = 16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vireo::db;
    // The lambda runs on the first call, so the managers and the bag set are shared by later
    // inputs. That is why the branches below reset what they touched: otherwise one input would
    // start from the state another left behind.
    static ItemBagSet* set = [] {
        vireo::initDebugLog();
        DatabaseConfig::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        DatabasePartyManager::createInstance();
        FieldBattleApi::createInstance();
        return new ItemBagSet();
    }();
    // With no selector byte, size - 1 would wrap around and data + 1 would point past the end of
    // the input.
    if (size < 1) return 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    std::uint32_t sum = 0;
    // The same bytes as a content folder's name.
    const std::string folder(reinterpret_cast<const char*>(data + 1), size - 1);
    // An embedded zero byte ends the name early for the parser, since it gets a C string. The cast
    // to unsigned makes the running sum wrap instead of overflowing a signed value.
    sum += std::uint32_t(parseDlcFolderNumber(folder.c_str()));
    if (data[0] == kItemSectionParty) {
        DatabasePartyManager* manager = DatabasePartyManager::instance();
        DatabaseParty* party = manager->getParty(0);
        party->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
        std::int32_t list[kPartyMemberMax];
        sum += std::uint32_t(party->getMembers(list) + party->getBattleMembers(list) + party->getFieldMembers(list));
        sum += std::uint32_t(party->getBattleMemberAtPosition(0) + party->getFieldMemberAtPosition(1));
        char text[80];
        for (std::int32_t i = 0; i < kPartyStyleCount; ++i) {
            sum += std::uint32_t(party->getStyleDisplayName(i, text, sizeof text));
            // The equipment index cycles through 0 to 7 with the style number, so style 10 asks
            // for piece 2. The id found is then looked for across the styles.
            sum += party->isEquippedInAnyStyle(party->getStyleEquipment(i, i % 8));
        }
        party->refreshStyles();
        // The remainder keeps the second style within 0 to kPartyStyleCount - 1. A remainder of 0
        // swaps style 0 with itself.
        party->swapStyles(0, std::int32_t(sum % kPartyStyleCount));
        std::vector<std::uint8_t> out(kPartySectionSize);
        party->writeSavedForm(out.data(), kPartySectionSize);
        party->reset(0);
        // The result depends on sum and on a written byte, so neither the reads nor the write-back
        // can be dropped as unused work.
        return sum == 1 && out[0] == 1 ? 1 : 0;
    }
    if (data[0] == kItemSectionReplacements) {
        FieldBattleApi* api = FieldBattleApi::instance();
        api->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
        // The id comes from the section just read, so the lookup starts from a name that the table
        // holds. It is passed by address, and the second lookup uses whatever name the first one
        // leaves in it.
        FixedName id = api->entry(0, 0).from;
        sum += api->replaceResourceId(&id);
        sum += std::uint32_t(api->getReplacementInEither(id).chars[0]);
        std::uint8_t out[kFieldBattleSectionSize];
        api->writeSavedForm(out, kFieldBattleSectionSize);
        api->newGameReset();
        return sum == 1 && out[0] == 1 ? 1 : 0;
    }
    if (data[0] == kItemSectionEquipment) {
        DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
        equipment->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
        // Going up in steps of 5 samples the table and still varies the other arguments: id 35
        // asks for status 3 and for position 35 % kPositions.
        for (std::int32_t id = 0; id < kEquipmentCount; id += 5) {
            sum += std::uint32_t(equipment->getStatusValue(id, id % 16));
            EquipmentUpgrade* u = equipment->getUpgrade(id);
            // An id may have no upgrade record; it has then given its status value and is skipped.
            if (u == nullptr) continue;
            const std::int32_t p = id % EquipmentUpgrade::kPositions;
            EquipmentRefund refund;
            sum += std::uint32_t(u->getLimit(p)) + std::uint32_t(u->getSteps(p)) + std::uint32_t(u->getStepsDone(p)) +
                   std::uint32_t(u->getCurrentRank(p));
            sum += u->upgrade(p) + u->downgrade(p, &refund);
        }
        // The argument lies in the 16 ids starting at kEquipmentRegularEnd, chosen by the sum.
        equipment->moveToRegular(std::int32_t(kEquipmentRegularEnd + sum % 16));
        std::vector<std::uint8_t> out(kEquipmentSectionSize);
        equipment->writeSavedForm(out.data(), kEquipmentSectionSize);
        equipment->resetForNewGame();
        return sum == 1 && out[0] == 1 ? 1 : 0;
    }
    // Selectors 13, 15 and 16 have already returned, so 11, 12, 14 and 17 to 255 arrive here,
    // while 10 falls through to the configuration. Only 11 selects revision 0.
    if (data[0] > kItemBagCategories) {
        DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
        abilities->readSavedForm(bytes.data(), std::int32_t(bytes.size()),
                                 data[0] == kItemBagCategories + 1 ? 0 : 1);
        for (std::int32_t s = 0; s < kAbilitySlotCount; s += 7) {
            AbilityItem* item = abilities->getItem(AbilityId::fromSlot(s));
            // Fuzzed values may sit at the top of their range: add them without overflow.
            sum += std::uint32_t(item->getPower()) + std::uint32_t(item->getLevel()) +
                   std::uint32_t(item->getQvtCost()) + std::uint32_t(item->getSellPrice());
            sum += item->levelUp();
            // The partner slot is three times this one, wrapped to the table: slot 7 is paired
            // with slot 21 if the table is that long. Slot 0 is composed with itself.
            sum += item->compose(*abilities->getItem(AbilityId::fromSlot((s * 3) % kAbilitySlotCount)));
        }
        std::vector<std::uint8_t> out(kAbilitySectionSize);
        abilities->writeSavedForm(out.data(), kAbilitySectionSize);
        abilities->resetForNewGame();
        return sum == 1 && out[0] == 1 ? 1 : 0;
    }
    if (data[0] == kItemBagCategories) {
        DatabaseConfig* config = DatabaseConfig::instance();
        config->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
        sum += config->getFlags() + std::uint32_t(config->getValue(1026));
        std::vector<std::uint8_t> out(kConfigSectionSize);
        config->writeSavedForm(out.data(), kConfigSectionSize);
        config->resetToDefaults();
        return sum == 1 && out[0] == 1 ? 1 : 0;
    }
    // The bag set is cleared before use, not after, so whatever the previous bag input left is
    // gone. From here data[0] is below kItemBagCategories and is a valid category.
    set->resetAll();
    const std::int32_t category = data[0];
    ItemBag* bag = set->bag(category);
    bag->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
    // The range runs one index past both ends: a bag of 3 entries is asked for -1, 0, 1, 2 and 3,
    // and an empty one for -1 and 0.
    for (std::int32_t i = -1; i <= bag->getSizeWithOver(); ++i) {
        const ItemBagEntry e = bag->getEntry(i);
        sum += std::uint32_t(bag->countItem(e.name)) + e.count;
    }
    // The entry is a copy, so its name still serves the pop after the pushes have changed the bag.
    const ItemBagEntry first = bag->getEntry(0);
    set->push(category, first.name, 120);
    set->push(category, FixedName::fromText("fuzz_item"), 3);
    set->pop(category, first.name, 2);
    // The position is below 32 whatever the bag holds, so it can lie past the last entry.
    set->popAt(category, std::int32_t(sum % 32), 1);
    sum += std::uint32_t(set->usedOverflowLength(category)) + set->hasOverflow(category);
    // The backup has to come first, as restore puts back what it saved. Compacting follows, so it
    // works on the restored bag.
    set->backup();
    set->restore();
    set->compact(category);
    // The size is asked for after the changes above, right before the bag is written.
    std::vector<std::uint8_t> out(std::size_t(bag->savedFormSize()));
    bag->writeSavedForm(out.data(), std::int32_t(out.size()));
    set->clearOverflow(category);
    return sum == 0xFFFFFFFFu && out[0] == 1 ? 1 : 0;
}
