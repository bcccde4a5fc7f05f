// Runs the item-section fuzz entry over fixed inputs in every build: a written section of
// each bag, of the configuration, the ability items, the equipment, the party and the
// replacements, their prefixes and single-byte corruptions.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabaseParty.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The fuzz target is linked in and called directly, so no fuzzing engine is needed to run it; its
// return value is not looked at.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ItemSectionFuzzSmoke, WrittenSectionsPrefixesAndCorruptions) {
    using namespace vireo::db;
    // The first input byte picks the section kind: values below kItemBagCategories a bag, then
    // offset 0 the configuration, 3 the equipment, 5 the party and 6 the field battle. Offsets 1,
    // 2 and 4 fall to the last branch and all get ability records.
    for (std::uint8_t selector = 0; selector <= kItemBagCategories + 6; ++selector) {
        std::vector<std::uint8_t> input{selector};
        if (selector < kItemBagCategories) {
            ItemBagSet set;
            ItemBag* bag = set.bag(selector);
            // Fills slots 0, 2, 4, 6 and 8, so that gaps lie between the entries.
            for (int i = 0; i < 5; ++i)
                bag->setEntry(i * 2, FixedName::fromText(i % 2 ? "potion" : "wea_s0010"), i + 1);
            bag->setEntry(bag->getSavedSize() - 1, FixedName::fromText("last"), 99);
            std::vector<std::uint8_t> section(std::size_t(bag->savedFormSize()));
            bag->writeSavedForm(section.data(), std::int32_t(section.size()));
            input.insert(input.end(), section.begin(), section.end());
        } else if (selector == kItemBagCategories) {
            input.resize(1 + kConfigSectionSize, 0x5A);
        } else if (selector == kItemBagCategories + 5) {
            // A party: members in every list, counts at their limits, styles with ids and names.
            DatabaseParty party;
            std::vector<std::uint8_t> section(kPartySectionSize, 0);
            // A well-formed section comes first; the fields patched below overwrite parts of it.
            party.writeSavedForm(section.data(), kPartySectionSize);
            for (int i = 0; i < 13; ++i) writeSavedId(&section[std::size_t(i) * 4], i % 3);
            section[78] = 7;
            section[79] = 3;
            section[80] = 3;
            section[81] = 15;
            for (int st = 0; st < 16; ++st) {
                std::uint8_t* style = &section[90 + std::size_t(st) * kStyleSavedSize];
                std::memset(style, 'n', kStyleCustomNameSize);
                writeSavedId(style + 38, 308 + st);
                writeSavedId(style + 70, AbilityId::fromSlot(400 + st * 4).value());
            }
            input.insert(input.end(), section.begin(), section.end());
        } else if (selector == kItemBagCategories + 6) {
            std::vector<std::uint8_t> section(kFieldBattleSectionSize, 0);
            for (int e = 0; e < 4; ++e) {
                FixedName::encodeForSave(FixedName::fromText("c_hero"), &section[std::size_t(e) * 28]);
                FixedName::encodeForSave(FixedName::fromText("p_hy_ba01"), &section[std::size_t(e) * 28 + 14]);
            }
            input.insert(input.end(), section.begin(), section.end());
        } else if (selector == kItemBagCategories + 3) {
            // Equipment: names of every kind, flags, and upgrade values from small to past the
            // int range when summed.
            std::vector<std::uint8_t> section(kEquipmentSectionSize, 0);
            // Steps of 3 alternate even and odd ids, so both names occur. The flag byte takes the
            // low eight bits: id 615 gives 103.
            for (int id = 0; id < 616; id += 3) {
                FixedName::encodeForSave(FixedName::fromText(id % 2 ? "wea_a0" : "shi_zz99"), &section[id * 18]);
                section[id * 18 + 14] = std::uint8_t(id);
            }
            // The upgrade table follows the 616 name records of 18 bytes, at 11088. Each of the
            // 308 entries has six four-byte values, of which the first byte is set here.
            for (int id = 0; id < 308; ++id)
                for (int k = 0; k < 6; ++k) section[616 * 18 + id * 24 + k * 4] = std::uint8_t(id * 7 + k);
            input.insert(input.end(), section.begin(), section.end());
        } else {
            // Ability records: names in the saved form of "abi_fire" and of ids, levels up to 12.
            std::vector<std::uint8_t> section(kAbilitySectionSize, 0);
            for (int s = 0; s < 464; s += 5) {
                // The first 400 records take 50 bytes each, the rest 14: record 460 starts at
                // 20000 + 60 * 14 = 20840.
                const std::size_t at = s < 400 ? std::size_t(s) * 50 : 20000 + std::size_t(s - 400) * 14;
                FixedName::encodeForSave(FixedName::fromText(s % 2 ? "abi_fire" : "abi_zz99"), &section[at]);
                if (s < 400) section[at + 43] = std::uint8_t(s % 13);
            }
            input.insert(input.end(), section.begin(), section.end());
        }
        // Keeps the run short whatever the section's size: at most 61 prefixes. An input of 610
        // bytes gives a step of 11 and lengths 0, 11 and so on up to 605. Length 0 has not even a
        // selector.
        const std::size_t step = input.size() / 61 + 1;
        for (std::size_t n = 0; n <= input.size(); n += step) LLVMFuzzerTestOneInput(input.data(), n);
        // Starts behind the selector, so the damage stays inside the section it chose.
        for (std::size_t at = 1; at < input.size(); at += step) {
            for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
                // A fresh copy for each value keeps the damage to one byte.
                std::vector<std::uint8_t> damaged = input;
                damaged[at] = value;
                LLVMFuzzerTestOneInput(damaged.data(), damaged.size());
            }
        }
    }
    // Nothing is asserted on the way: a failure is a crash, or a report from a sanitizer the build
    // has on.
    SUCCEED();
}
