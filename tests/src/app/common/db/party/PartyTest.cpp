// Styles, parties and the chara-spec replacements over item, equipment, ability and content
// sheets written with vireo-pack's sheet writer: custom names by language, marks kept in step,
// fallback models, membership and list rules with their reports, the leader's style, the
// saved sections with damaged counts, and the replacement tables.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/ReplaceResourceIdListener.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Read through the menu environment each time the language is asked for, so a test switches
// language by assigning here. SetUp puts it back to 1, which keeps one test's choice out of the
// next.
std::int32_t gLanguage = 1;

// Gives each test fresh managers over the same small set of sheets. Tests act through the current
// party and then check the effects on the other side: marks on equipment entries, bytes on
// members, ability items and replacement tables.
class PartyTest : public DbSheetTest {
protected:
    // The order matters: sheets are written first, then the managers that look rows up in them are
    // created, and the cached pointers are taken last.
    void SetUp() override {
        DbSheetTest::SetUp();
        testing::resetDlcList();
        gLanguage = 1;
        MenuEnvironment env;
        env.languageIndex = [] { return gLanguage; };
        setMenuEnvironment(env);
        // The costumes differ on purpose. The garb cos_a has a default style name and a circle
        // ability, while cos_b has neither, so its text falls back to the item's own id and it
        // brings no ability item.
        addSheet("r_item", {{"cos_a", {{"u8ItemCategory", "2"}, {"sItemNameStringId", "$cos_a"}}},
                            {"cos_b", {{"u8ItemCategory", "2"}, {"sItemNameStringId", "$cos_b"}}},
                            {"cos_dlc", {{"u8ItemCategory", "2"}, {"sItemNameStringId", "$cos_dlc"}}},
                            {"wea_w", {{"u8ItemCategory", "1"}}},
                            {"acc_r", {{"u8ItemCategory", "2"}}},
                            {"preset_a", {{"sItemNameStringId", "$preset_a"}}}});
        addSheet("r_itemwp", {{"cos_a", {{"u4WeaponKind", "2"}, {"sWeaponCharaSpecId", "p_hy_ba01"},
                                         {"sDefStyleName", "$style_a"}, {"sCosAbilityCir", "abi_fire1"}}},
                              {"cos_b", {{"u4WeaponKind", "2"}, {"sWeaponCharaSpecId", "p_hy_bb01"}}},
                              {"cos_dlc", {{"u4WeaponKind", "2"}, {"sWeaponCharaSpecId", "p_hy_dlc"}}},
                              {"wea_w", {{"sWeaponCharaSpecId", "w_model"}}},
                              {"acc_r", {}}});
        // The row pack5 ties cos_dlc to package 5, which is absent until a test reports it as
        // scanned. The row swap carries two source and destination pairs, so setting the first can
        // also answer for the second.
        addSheet("r_dlc", {{"pack5", {{"u24PackageIndex", "5"}, {"s8TargetItemId0", "cos_dlc"}}},
                           {"swap", {{"u24PackageIndex", "6"}, {"s8SourceCharaSpec", "c_hero"},
                                     {"s8DestinationCharaSpec", "p_hy_ba01"}, {"s8SourceCharaSpec2", "c_hero_b"},
                                     {"s8DestinationCharaSpec2", "p_hy_ba01_b"}}}});
        addSheet("r_bt_abi_grow", {{"fire", {{"u2Category", "1"}}}, {"mgddd_dd", {{"u2Category", "2"}}}});
        addSheet("r_item_abi", {{"abi_fire1", {{"sAbilityId", "fire"}, {"u4Lv", "1"}, {"u1Fixed", "1"}}},
                                {"abi_zz99", {{"sAbilityId", "mgddd_dd"}}}});
        addSheet("r_bt_ability", {{"fire", {}}, {"mgddd_dd", {}}});
        // Needs r_dlc in place and the package list already reset, since availability depends on
        // both.
        rebuildUnavailableItems();
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseAbilityItemManager::instance()->resolveRecords();
        DatabasePartyManager::createInstance();
        FieldBattleApi::createInstance();
        FieldBattleApi::instance()->newGameReset();
        // These raw pointers belong to the singletons and are valid until TearDown destroys them.
        manager_ = DatabasePartyManager::instance();
        party_ = manager_->currentParty();
        equipment_ = DatabaseEquipmentManager::instance();
    }
    // Managers go in the reverse order of their creation. The environment and package list are
    // global, so they are reset as well to keep them from reaching later tests.
    void TearDown() override {
        FieldBattleApi::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        setMenuEnvironment(MenuEnvironment{});
        testing::resetDlcList();
        DbSheetTest::TearDown();
    }
    // Uses EXPECT because ASSERT needs a function returning void. After a failed add the test
    // therefore runs on with a negative id.
    std::int32_t piece(const char* item) {
        const std::int32_t id = equipment_->addPiece(name(item));
        EXPECT_GE(id, 0) << item;
        return id;
    }
    // Dereferences the entry unchecked, so the id must be that of an existing piece.
    std::uint8_t pieceFlags(std::int32_t id) { return equipment_->getEntry(id)->flags; }
    std::string displayName(const PartyStyle& s) {
        char text[80];
        s.getDisplayName(text, sizeof text);
        return text;
    }
    std::int32_t member(const char* chara, std::uint8_t kind = 0) {
        const std::int32_t h = manager_->addMember(name(chara), kind);
        EXPECT_GE(h, 0);
        return h;
    }
    // A saved party section with these counts and style index, handles 20.. in the lists.
    std::vector<std::uint8_t> sectionWith(std::int8_t members, std::int8_t battle, std::int8_t field, std::int8_t style) {
        DatabaseParty source;
        std::vector<std::uint8_t> bytes(kPartySectionSize);
        EXPECT_EQ(source.writeSavedForm(bytes.data(), kPartySectionSize), kPartySectionSize);
        // Thirteen ids are the list limits added up: 7 members, 3 battle and 3 field. Filling them
        // all means that a raised count still finds ids behind it.
        for (std::int32_t i = 0; i < 13; ++i) writeSavedId(&bytes[std::size_t(i) * 4], 20 + i);
        // 52 + 4 + 4 + 14 + 4 = 78, so the three counts and the style index are bytes 78 to 81. A
        // change to the saved layout has to be followed here.
        const std::size_t counts = 13 * 4 + 4 + 4 + 14 + 4;  // after the lists, leader, partner, name, number
        // Negative counts are kept as two's complement bytes: -3 is written as 0xFD.
        bytes[counts + 0] = std::uint8_t(members);
        bytes[counts + 1] = std::uint8_t(battle);
        bytes[counts + 2] = std::uint8_t(field);
        bytes[counts + 3] = std::uint8_t(style);
        return bytes;
    }
    DatabasePartyManager* manager_ = nullptr;
    DatabaseParty* party_ = nullptr;
    DatabaseEquipmentManager* equipment_ = nullptr;
};

TEST_F(PartyTest, CustomNamesFollowTheirLanguage) {
    PartyStyle& s = *party_->style(5);
    s.setEquipment(0, piece("cos_a"));
    EXPECT_STREQ(s.getDisplayText(), "$style_a");  // no text resources: the id
    // The language current at this call is stored with the name. The name is then shown in that
    // language alone, and the default text stands in for it elsewhere without the name being lost.
    s.setCustomName("Mine");
    EXPECT_EQ(s.getCustomLanguage(), 1);
    EXPECT_EQ(displayName(s), "Mine");
    gLanguage = 2;
    EXPECT_EQ(displayName(s), "$style_a");
    gLanguage = 1;
    EXPECT_EQ(displayName(s), "Mine");
    s.setCustomName("$style_a");  // the default text stores no custom name
    EXPECT_STREQ(s.getCustomName(), "");
    // 255 marks a style without a custom name, so it must not be used as a real language index.
    EXPECT_EQ(s.getCustomLanguage(), 255);
    s.setCustomName("a name far longer than the thirty-six characters kept");
    EXPECT_EQ(std::strlen(s.getCustomName()), 36u);
}

TEST_F(PartyTest, GarbChangeDropsTheCustomNameOnlyWhenAsked) {
    for (bool autoClear : {true, false}) {
        // Each pass takes its own style, so the name and flag left by the first cannot affect the
        // second.
        PartyStyle& s = *party_->style(autoClear ? 6 : 7);
        s.setEquipment(0, piece("cos_a"));
        s.setCustomName("Mine");
        s.setAutoClearName(autoClear);
        s.setEquipment(0, piece("cos_b"));
        EXPECT_STREQ(s.getCustomName(), autoClear ? "" : "Mine") << autoClear;
        // getDisplayText leaves the custom name out: in the second pass "Mine" is still stored,
        // yet the text comes from cos_b.
        EXPECT_STREQ(s.getDisplayText(), "$cos_b");  // no default style name: the item's text id
    }
}

TEST_F(PartyTest, StyleMarksFollowEveryStyleOfTheParty) {
    // The mark is one bit on the piece and not a count of holders. Taking a piece out of a style
    // must therefore look through the party's other styles before clearing it.
    const std::int32_t weapon = piece("wea_w");
    party_->style(3)->setEquipment(1, weapon);
    party_->style(4)->setEquipment(1, weapon);
    EXPECT_TRUE(pieceFlags(weapon) & EquipmentEntry::kInStyle);
    party_->style(3)->setEquipment(1, -1);
    EXPECT_TRUE(pieceFlags(weapon) & EquipmentEntry::kInStyle);  // style 4 still holds it
    party_->style(4)->setEquipment(1, -1);
    EXPECT_FALSE(pieceFlags(weapon) & EquipmentEntry::kInStyle);
    EXPECT_EQ(party_->style(3)->getModelName(1), FixedName{});

    // Resetting a style follows the same rule (mend: the mark went with any holder's reset).
    party_->style(3)->setEquipment(2, weapon);
    // The same piece sits in slot 2 of one style and slot 5 of the other, so the search for
    // remaining holders cannot compare equal slots only.
    party_->style(4)->setEquipment(5, weapon);
    party_->resetStyle(3);
    EXPECT_TRUE(pieceFlags(weapon) & EquipmentEntry::kInStyle);
    party_->resetStyle(4);
    EXPECT_FALSE(pieceFlags(weapon) & EquipmentEntry::kInStyle);
}

TEST_F(PartyTest, ModelNamesFallBackForMissingPackages) {
    PartyStyle& s = *party_->style(8);
    s.setEquipment(0, piece("cos_dlc"));
    s.setEquipment(1, piece("wea_w"));
    // Package 5 is not installed, so p_hy_dlc gives way to the base model p_hy_ba00. The weapon
    // has no package and keeps its own model.
    EXPECT_EQ(s.getModelName(0), name("p_hy_ba00"));
    EXPECT_EQ(s.getModelName(1), name("w_model"));
    const std::int32_t ids[] = {5};
    testing::setDlcScanResults(ids, 1, nullptr, 0);
    // The style holds its model names, so they have to be refreshed once the list of installed
    // packages changes.
    s.refreshModelNames();
    EXPECT_EQ(s.getModelName(0), name("p_hy_dlc"));
}

TEST_F(PartyTest, StyleSavedFormRoundTripsWithIdsLowHalfFirst) {
    PartyStyle s;
    s.setEquipment(2, 300);  // no piece there: only the id is kept
    s.setAbility(3, 0x10002);
    s.setPresetName(name("preset_a"));
    s.setColour(7);
    s.setCustomName("Mine");
    std::uint8_t bytes[kStyleSavedSize];
    s.writeSavedForm(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes)), "Mine");
    EXPECT_EQ(bytes[37], 1);  // the language
    const std::uint8_t* equipment = bytes + 38;
    // Slot 2 starts at byte 8. 300 is 0x0000012C: the low half 01 2C comes first and the high half
    // 00 00 second, each half with its high byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(equipment + 8, equipment + 12), (std::vector<std::uint8_t>{0x01, 0x2C, 0, 0}));
    // Slot 0 was never set, and an empty slot is saved as -1, which is four 0xFF bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(equipment, equipment + 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    const std::uint8_t* abilities = bytes + 38 + 32;
    // 0x10002 has the low half 0x0002 and the high half 0x0001, giving 00 02 00 01. Unlike 300 it
    // has both halves set, so a wrong half order would show here.
    EXPECT_EQ(std::vector<std::uint8_t>(abilities + 12, abilities + 16), (std::vector<std::uint8_t>{0, 2, 0, 1}));
    PartyStyle back;
    back.readSavedForm(bytes);
    std::uint8_t again[kStyleSavedSize];
    back.writeSavedForm(again);
    // Writing what was read and comparing all the bytes also catches a field that no getter below
    // checks.
    EXPECT_EQ(0, std::memcmp(bytes, again, kStyleSavedSize));
    EXPECT_EQ(back.getEquipment(2), 300);
    EXPECT_EQ(back.getAbility(3), 0x10002);
    EXPECT_EQ(back.getPresetName(), name("preset_a"));
    EXPECT_EQ(back.getColour(), 7);

    std::memset(bytes, 'n', kStyleCustomNameSize);  // no terminator saved
    // The reader has to end the text itself after 36 characters. Relying on a saved terminator
    // would let the name run on into the bytes behind it.
    back.readSavedForm(bytes);
    EXPECT_EQ(std::string(back.getCustomName()), std::string(36, 'n'));
}

TEST_F(PartyTest, MembershipReportsAndLimits) {
    const std::int32_t a = member("c_hero");
    captureReports();
    EXPECT_TRUE(party_->addMember(a));
    EXPECT_EQ(manager_->getMember(a)->partyIndex, 0);
    EXPECT_FALSE(party_->addMember(a));  // its party byte is set: "another party", not "twice"
    EXPECT_EQ(count(reports(), "既に別のパーティに所属しています<c_hero>"), 1u);
    EXPECT_FALSE(party_->addMember(-1));
    EXPECT_EQ(manager_->getMember(-1), nullptr);
    // Cut to one byte, 0x100 would become 0 and name a different slot, so the whole handle has to
    // be checked.
    EXPECT_EQ(manager_->getMember(0x100), nullptr);  // a high byte
    EXPECT_EQ(manager_->getMember(2), nullptr);      // a slot not in use

    // Seven members from a save leave no room for another.
    const std::vector<std::uint8_t> full = sectionWith(7, 0, 0, 0);
    ASSERT_TRUE(party_->readSavedForm(full.data(), kPartySectionSize));
    // The seven loaded handles need not belong to real members: the limit is judged by the count
    // alone.
    const std::int32_t b = member("c_second");
    EXPECT_FALSE(party_->addMember(b));
    EXPECT_EQ(count(reports(), "パーティメンバー枠が最大値を超えためメンバーに登録できませんでした<c_second>"), 1u);
    // A refused add must leave the member's own byte alone, or no party could take it afterwards.
    EXPECT_EQ(manager_->getMember(b)->partyIndex, kPlacementNone);
}

TEST_F(PartyTest, FourthBattleMemberIsFullBeforeTheMascotCheck) {
    const std::vector<std::uint8_t> three = sectionWith(3, 3, 0, 0);
    // Three members leave room in the party of seven, but three battle members fill that list. The
    // mascot can thus join the party and is then turned away from battle.
    ASSERT_TRUE(party_->readSavedForm(three.data(), kPartySectionSize));
    const std::int32_t mascot = member("c_pombit", kMemberKindMascot);
    ASSERT_TRUE(party_->addMember(mascot));
    captureReports();
    EXPECT_FALSE(party_->addBattleMember(mascot));
    // Taken once and searched twice, because reports() hands over what was captured since it was
    // last called.
    const std::string text = reports();
    EXPECT_EQ(count(text, "バトルメンバー枠が最大値を超えため登録できませんでした<c_pombit>"), 1u);
    EXPECT_EQ(count(text, "ポンビット"), 0u);

    party_->reset(0);
    // Cleared by hand because addMember refuses a member whose party byte is set, and the party
    // was emptied without going through removeMember.
    manager_->getMember(mascot)->partyIndex = kPlacementNone;
    ASSERT_TRUE(party_->addMember(mascot));
    EXPECT_FALSE(party_->addBattleMember(mascot));
    EXPECT_EQ(count(reports(), "ポンビットをバトルメンバーにしようとしました<c_pombit>"), 1u);
    const std::int32_t outsider = member("c_out");
    EXPECT_FALSE(party_->addFieldMember(outsider));
    EXPECT_EQ(count(reports(), "パーティメンバーでないため、フィールドメンバー登録できません<c_out>"), 1u);
}

TEST_F(PartyTest, BattleAndFieldListsKeepTheLeaderFirst) {
    const std::int32_t a = member("c_a"), b = member("c_b"), c = member("c_c");
    for (std::int32_t h : {a, b, c}) ASSERT_TRUE(party_->addMember(h));
    for (std::int32_t h : {a, b, c}) ASSERT_TRUE(party_->addBattleMember(h));
    ASSERT_TRUE(party_->setLeader(a));
    std::int32_t list[3];

    // Removing slot 0 moves the others down; the new slot 0 is not made leader.
    ASSERT_TRUE(party_->removeBattleMember(a));
    EXPECT_EQ(party_->getBattleMembers(list), 2);
    // The getter fills the whole array and pads the unused end with -1, so callers must provide
    // room for the full list.
    EXPECT_EQ(std::vector<std::int32_t>(list, list + 3), (std::vector<std::int32_t>{b, c, -1}));
    EXPECT_EQ(party_->getLeader(), a);
    // battleSlot follows the index in the list and has to be rewritten when members move down: b
    // goes from 1 to 0. battlePosition is separate, so c keeps 2 although its index is now 1.
    EXPECT_EQ(manager_->getMember(b)->battleSlot, 0);
    EXPECT_EQ(manager_->getMember(a)->battleSlot, kPlacementNone);
    EXPECT_EQ(manager_->getMember(c)->battlePosition, 2);  // positions stay
    EXPECT_FALSE(manager_->getMember(b)->memberFlags & DatabasePartyMember::kLeader);

    // A swap bringing a non-leader into slot 0 makes it the leader.
    ASSERT_TRUE(party_->swapBattleMembers(b, c));
    EXPECT_EQ(party_->getLeader(), c);
    EXPECT_TRUE(manager_->getMember(c)->memberFlags & DatabasePartyMember::kLeader);
    EXPECT_FALSE(manager_->getMember(a)->memberFlags & DatabasePartyMember::kLeader);
    // The swap turns the list b, c into c, b. As the new leader, c also gives up position 2 for
    // position 0.
    EXPECT_EQ(party_->getBattleMemberAtPosition(0), c);  // the leader takes position 0

    // A leader outside the battle list leaves it as it is; the field list is aligned.
    ASSERT_TRUE(party_->addFieldMember(b));
    ASSERT_TRUE(party_->addFieldMember(a));
    ASSERT_TRUE(party_->setLeader(a));
    party_->getBattleMembers(list);
    EXPECT_EQ(std::vector<std::int32_t>(list, list + 2), (std::vector<std::int32_t>{c, b}));
    party_->getFieldMembers(list);
    // The field list was filled as b, a. Making a the leader brings it to the front, while the
    // battle list stays c, b because a is not in it.
    EXPECT_EQ(std::vector<std::int32_t>(list, list + 2), (std::vector<std::int32_t>{a, b}));

    ASSERT_TRUE(party_->removeMember(a));  // leaves both lists and the leadership
    EXPECT_EQ(party_->getLeader(), -1);
    EXPECT_EQ(party_->getFieldMembers(list), 1);
    EXPECT_FALSE(party_->isMember(a));
    EXPECT_EQ(manager_->getMember(a)->partyIndex, kPlacementNone);
    EXPECT_TRUE(party_->setPartner(b));
    EXPECT_TRUE(manager_->getMember(b)->memberFlags & DatabasePartyMember::kPartner);
    // By now a has left the party, and a partner must be a member.
    EXPECT_FALSE(party_->setPartner(a));
}

TEST_F(PartyTest, PartyLevelFromPoints) {
    // Negative points give level 0, down to the smallest integer, while 0 already gives 5. The
    // step lies between -1 and 0, so both sides of it are tried.
    const struct {
        std::int32_t points, level;
    } cases[] = {{-1, 0}, {INT32_MIN, 0}, {0, 5}, {1000, 5}};
    for (const auto& c : cases) {
        party_->setPartyPoints(c.points);
        party_->updatePartyLevel();
        EXPECT_EQ(party_->getPartyLevel(), c.level) << c.points;
    }
}

TEST_F(PartyTest, SectionRoundTripsAndMendsDamagedCounts) {
    const std::int32_t a = member("c_a");
    ASSERT_TRUE(party_->addMember(a));
    ASSERT_TRUE(party_->addBattleMember(a));
    ASSERT_TRUE(party_->setLeader(a));
    party_->setName(name("m300"));
    party_->setPartyPoints(-4);
    party_->setStyleCustomName(2, "Blue", true);
    party_->setCurrentStyle(2);
    FixedName sectionName;
    party_->getName(&sectionName);
    EXPECT_EQ(sectionName, name("db_party0000"));
    // The estimate is larger than the 1850 bytes really written, so it cannot serve as the
    // section's length.
    EXPECT_EQ(party_->getSizeEstimate(), 1896);
    EXPECT_EQ(party_->getVersion(), 15u);
    std::vector<std::uint8_t> bytes(kPartySectionReserve);
    ASSERT_EQ(party_->writeSavedForm(bytes.data(), std::int32_t(bytes.size())), 1850);
    // One byte too few makes the write fail with -1. Callers have to check the result before using
    // the buffer.
    EXPECT_EQ(party_->writeSavedForm(bytes.data(), 1849), -1);

    DatabaseParty back;
    ASSERT_TRUE(back.readSavedForm(bytes.data(), 1850));
    EXPECT_EQ(back.getLeader(), a);
    EXPECT_EQ(back.getName(), name("m300"));
    EXPECT_EQ(back.getCurrentStyle(), 2);
    EXPECT_EQ(back.getPartyLevel(), 0);
    std::vector<std::uint8_t> again(kPartySectionSize);
    back.writeSavedForm(again.data(), kPartySectionSize);
    EXPECT_EQ(0, std::memcmp(bytes.data(), again.data(), kPartySectionSize));
    captureReports();
    // The length is checked before anything is taken over, so the object keeps what the earlier
    // read gave it.
    EXPECT_FALSE(back.readSavedForm(bytes.data(), 1849));
    EXPECT_EQ(back.getName(), name("m300"));  // nothing changed
    EXPECT_EQ(count(reports(), "db_party: 1849 bytes"), 1u);
    std::vector<std::uint8_t> renumbered = bytes;
    // The number fills bytes 74 to 77, just before the counts, and its lowest byte is last. The
    // party keeps its own number 0 and reports the difference, so the section name does not
    // change.
    renumbered[77] = 9;  // the stored party number
    ASSERT_TRUE(back.readSavedForm(renumbered.data(), kPartySectionSize));
    back.getName(&sectionName);
    EXPECT_EQ(sectionName, name("db_party0000"));
    EXPECT_EQ(count(reports(), "db_party: party number 9 read as 0"), 1u);

    // Counts are held between 0 and their limits, with one report for each value mended. In the
    // second row -3 and -1 become 0, 4 becomes 3 and style 16 becomes 0: four reports. A style
    // outside 0 to 15 falls back to 0 and not to the nearest end, as -1 in the third row shows
    // too.
    const struct {
        std::int8_t members, battle, field, style;
        std::int32_t wantMembers, wantBattle, wantField, wantStyle, reportsWanted;
    } damaged[] = {{12, 3, 3, 15, 7, 3, 3, 15, 1}, {-3, -1, 4, 16, 0, 0, 3, 0, 4}, {7, 0, 0, -1, 7, 0, 0, 0, 1}};
    for (const auto& d : damaged) {
        const std::vector<std::uint8_t> section = sectionWith(d.members, d.battle, d.field, d.style);
        ASSERT_TRUE(back.readSavedForm(section.data(), kPartySectionSize));
        // Sized for the largest of the three lists and shared by all the getters.
        std::int32_t list[7];
        EXPECT_EQ(back.getMembers(list), d.wantMembers);
        EXPECT_EQ(back.getBattleMembers(list), d.wantBattle);
        EXPECT_EQ(back.getFieldMembers(list), d.wantField);
        EXPECT_EQ(back.getCurrentStyle(), d.wantStyle);
        // Taking the reports in each pass keeps the count to this row. The cast makes a failure
        // print the number, since int8_t would be streamed as a character.
        EXPECT_EQ(count(reports(), "db_party:"), std::size_t(d.reportsWanted)) << int(d.members);
    }
}

TEST_F(PartyTest, LeaderWearsTheCurrentStyle) {
    // Gives the member hero a chara spec with a different name, so the test can tell which of the
    // two keys the replacement.
    addSheet("r_party", {{"hero", {{"sCharaSpecId", "c_hero"}}}});
    const std::int32_t a = member("hero");
    ASSERT_TRUE(party_->addMember(a));
    ASSERT_TRUE(party_->setLeader(a));
    std::int32_t ids[kStyleEquipmentSlots];
    const char* items[kStyleEquipmentSlots] = {"cos_a", "wea_w", "wea_w", "acc_r", "acc_r", "acc_r", "acc_r", "acc_r"};
    for (std::int32_t i = 0; i < kStyleEquipmentSlots; ++i) {
        // Each slot gets a piece of its own, even where the item name repeats, so a mix-up of
        // slots shows in the ids.
        ids[i] = piece(items[i]);
        party_->style(1)->setEquipment(i, ids[i]);
    }
    party_->style(1)->setPresetName(name("preset_a"));
    party_->setStyleColour(1, 9);
    const std::int32_t before = manager_->getMember(a)->recalcCount;
    party_->setCurrentStyle(1);
    const DatabasePartyMember* m = manager_->getMember(a);
    // Style slots and member slots are numbered differently: style slot i is worn in member slot
    // order[i]. The garb goes from 0 to 5 and the weapon from 1 to 0.
    const std::int32_t order[kStyleEquipmentSlots] = {5, 0, 6, 1, 2, 3, 4, 7};
    for (std::int32_t i = 0; i < kStyleEquipmentSlots; ++i) {
        EXPECT_EQ(m->equipment[order[i]], ids[i]) << i;
        EXPECT_TRUE(pieceFlags(ids[i]) & EquipmentEntry::kWorn) << i;
    }
    EXPECT_EQ(m->styleText, name("$preset_a"));
    EXPECT_EQ(m->colour, 9);
    EXPECT_GT(m->recalcCount, before);
    // Wearing the garb also puts its model into replacement table 0 under the leader's chara spec:
    // c_hero now stands for cos_a's model p_hy_ba01.
    EXPECT_EQ(FieldBattleApi::instance()->getReplacement(name("c_hero"), 0), name("p_hy_ba01"));
    // A change to an active style reaches the leader at once; the others wait to be worn.
    party_->setStyleColour(1, 4);
    EXPECT_EQ(m->colour, 4);
    party_->setStyleColour(5, 7);
    EXPECT_EQ(m->colour, 4);

    party_->setCurrentStyle(2);  // an empty style: the pieces come off
    EXPECT_EQ(m->equipment[5], -1);
    EXPECT_FALSE(pieceFlags(ids[0]) & EquipmentEntry::kWorn);
    EXPECT_EQ(FieldBattleApi::instance()->getReplacement(name("c_hero"), 0), FixedName{});
    // Worn and in a style are separate states. Style 1 still holds the garb after the leader has
    // taken it off.
    EXPECT_TRUE(isEquippedInAnyStyle(ids[0]));
    // Empty slots hold -1, so a plain search would find it. The id has to be ruled out first.
    EXPECT_FALSE(isEquippedInAnyStyle(-1));

    // The replacement is keyed by the leader's chara spec; a member the party sheet does not
    // know (a temporary leader) has none to replace.
    party_->setCurrentStyle(1);
    EXPECT_EQ(FieldBattleApi::instance()->getReplacement(name("hero"), 0), FixedName{});
    const std::int32_t temporary = member("dummy");
    ASSERT_TRUE(party_->addMember(temporary));
    ASSERT_TRUE(party_->setLeader(temporary));
    EXPECT_EQ(FieldBattleApi::instance()->getReplacement(name("dummy"), 0), FixedName{});
    // Changing the leader dresses the new one in the current style even though no replacement can
    // be made for it.
    EXPECT_EQ(manager_->getMember(temporary)->equipment[5], ids[0]);  // still wears the style
}

TEST_F(PartyTest, GarbAbilitiesAreMadeReleasedAndSwappedWithTheirStyles) {
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    // Goes through the party and not the style itself, because the party is the one that makes and
    // releases the garb's ability items.
    party_->setStyleEquipment(4, 0, piece("cos_a"));
    const std::int32_t made = party_->getStyleAbility(4, 0);
    // Style slots follow the stock, four to a style, so the id alone tells the style and button:
    // style 4, button 0 is kAbilityStockEnd + 16.
    ASSERT_EQ(made, AbilityId::fromSlot(kAbilityStockEnd + 4 * 4).value());  // style 4's circle slot
    const AbilityItem* item = abilities->getItem(AbilityId(made));
    EXPECT_EQ(item->getItemName(), name("abi_fire1"));
    EXPECT_TRUE(item->getFlags() & AbilityItem::kEquipped);
    EXPECT_TRUE(isAbilityInAnyStyle(made));

    party_->swapStyles(4, 9);
    const std::int32_t moved = party_->getStyleAbility(9, 0);
    // Since an id is bound to its style, a swap cannot just exchange ids. The item is moved from
    // kAbilityStockEnd + 16 to + 36, and the old slot is left empty.
    EXPECT_EQ(moved, AbilityId::fromSlot(kAbilityStockEnd + 9 * 4).value());
    EXPECT_EQ(abilities->getItem(AbilityId(moved))->getItemName(), name("abi_fire1"));
    EXPECT_TRUE(abilities->getItem(AbilityId(made))->isEmpty());
    EXPECT_EQ(party_->getStyleAbility(4, 0), -1);

    party_->setStyleEquipment(9, 0, piece("cos_b"));  // no costume abilities: the item is released
    EXPECT_EQ(party_->getStyleAbility(9, 0), -1);
    EXPECT_TRUE(abilities->getItem(AbilityId(moved))->isEmpty());
}

TEST_F(PartyTest, GarbRenamedByNameTakesItsFirstCostumeAbility) {
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    const std::int32_t garb = piece("cos_b");
    party_->setStyleEquipment(1, 0, garb);
    // Placed on button 2 with button 0 left empty, so the test can tell a slot just vacated from
    // one that was free all along.
    const std::int32_t held = abilities->setStyleAbilityItem(nullptr, 1, 2, name("abi_zz99")).value();
    party_->setStyleAbility(1, 2, held);
    party_->setStyleGarbByName(1, name("cos_a"));
    // The piece is renamed in place and keeps its id, so whatever refers to that id sees the new
    // garb.
    EXPECT_EQ(equipment_->getEntry(garb)->name, name("cos_a"));
    // The held item goes; the first slot it left takes the costume ability of the new name.
    const std::int32_t made = party_->getStyleAbility(1, 2);
    ASSERT_NE(made, -1);
    EXPECT_EQ(abilities->getItem(AbilityId(made))->getItemName(), name("abi_fire1"));
    EXPECT_EQ(party_->getStyleAbility(1, 0), -1);
    EXPECT_STREQ(party_->style(1)->getDisplayText(), "$style_a");
    EXPECT_EQ(party_->getStyleModelName(1, 0), name("p_hy_ba01"));

    // Back to a garb without costume abilities: the item goes and nothing takes its place.
    party_->setStyleGarbByName(1, name("cos_b"));
    EXPECT_EQ(party_->getStyleAbility(1, 2), -1);
    EXPECT_TRUE(abilities->getItem(AbilityId(made))->isEmpty());

    // Without a garb nothing happens.
    const std::int32_t other = piece("cos_b");
    party_->setStyleGarbByName(5, name("cos_a"));
    EXPECT_EQ(equipment_->getEntry(other)->name, name("cos_b"));
    EXPECT_EQ(party_->getStyleAbility(5, 0), -1);
}

TEST_F(PartyTest, RenamingAStylePieceRecomputesTheLeader) {
    const std::int32_t a = member("c_hero");
    ASSERT_TRUE(party_->addMember(a));
    ASSERT_TRUE(party_->setLeader(a));
    // Two pieces with the same name, one of them in a style: the check for a recompute has to go
    // by id and not by name.
    const std::int32_t worn = piece("acc_r"), loose = piece("acc_r");
    party_->setStyleEquipment(7, 3, worn);
    const std::int32_t before = manager_->getMember(a)->recalcCount;
    equipment_->renamePiece(loose, name("wea_w"));
    EXPECT_EQ(manager_->getMember(a)->recalcCount, before);
    equipment_->renamePiece(worn, name("wea_w"));
    // Exactly one recompute is expected, although style 7 is never made current here. Being in a
    // style is enough.
    EXPECT_EQ(manager_->getMember(a)->recalcCount, before + 1);

    // An upgraded weapon of a style does the same.
    const std::int32_t weapon = piece("wea_w"), spare = piece("wea_w");
    party_->setStyleEquipment(7, 1, weapon);
    // Read after the weapon is placed, so that a recompute caused by placing it is not counted for
    // the upgrade.
    const std::int32_t after = manager_->getMember(a)->recalcCount;
    ASSERT_NE(equipment_->getUpgrade(spare), nullptr);
    EXPECT_EQ(equipment_->onUpgraded(equipment_->getUpgrade(spare)), spare);
    EXPECT_EQ(manager_->getMember(a)->recalcCount, after);
    EXPECT_EQ(equipment_->onUpgraded(equipment_->getUpgrade(weapon)), weapon);
    EXPECT_EQ(manager_->getMember(a)->recalcCount, after + 1);
}

TEST_F(PartyTest, ButtonSwapsMoveStyleItemsThroughTheManager) {
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    const auto itemName = [&](std::int32_t id) { return abilities->getItem(AbilityId(id))->getItemName(); };
    // Two style items: the items change places, the slots keep their ids.
    const std::int32_t fire = abilities->setStyleAbilityItem(nullptr, 3, 0, name("abi_fire1")).value();
    const std::int32_t other = abilities->setStyleAbilityItem(nullptr, 3, 1, name("abi_zz99")).value();
    party_->setStyleAbility(3, 0, fire);
    party_->setStyleAbility(3, 1, other);
    // Style ids are bound to their buttons, so the swap exchanges the items behind them. The ids
    // on the buttons look unchanged while the names have traded places.
    party_->swapStyleAbilities(3, 0, 1);
    EXPECT_EQ(party_->getStyleAbility(3, 0), fire);
    EXPECT_EQ(party_->getStyleAbility(3, 1), other);
    EXPECT_EQ(itemName(fire), name("abi_zz99"));
    EXPECT_EQ(itemName(other), name("abi_fire1"));

    // A style item and a stock item: the style item moves into the other button's style slot.
    const std::int32_t stock = abilities->addAbilityItem(nullptr, name("abi_fire1"), false).value();
    // The case below needs an id from the stock, which is not bound to a button and so can move as
    // it is.
    ASSERT_FALSE(DatabaseAbilityItemManager::isStyleSlot(AbilityId(stock)));
    party_->setStyleAbility(3, 2, stock);
    // Before this, button 1 holds abi_fire1 from the first swap and button 2 the stock item. The
    // stock id moves to button 1, while abi_fire1 is carried over to kAbilityStockEnd + 14 and its
    // former slot is emptied.
    party_->swapStyleAbilities(3, 1, 2);
    EXPECT_EQ(party_->getStyleAbility(3, 1), stock);
    const std::int32_t moved = party_->getStyleAbility(3, 2);
    EXPECT_EQ(moved, AbilityId::fromSlot(kAbilityStockEnd + 3 * 4 + 2).value());
    EXPECT_EQ(itemName(moved), name("abi_fire1"));
    EXPECT_TRUE(abilities->getItem(AbilityId(other))->isEmpty());
    // The equipped mark has to travel with the item into its new slot.
    EXPECT_TRUE(abilities->getItem(AbilityId(moved))->getFlags() & AbilityItem::kEquipped);

    // Removing from the styles clears the first holder and the item's mark.
    EXPECT_EQ(party_->findStyleWithAbility(stock), 3);
    party_->removeAbilityFromStyles(stock);
    EXPECT_EQ(party_->getStyleAbility(3, 1), -1);
    EXPECT_FALSE(abilities->getItem(AbilityId(stock))->getFlags() & AbilityItem::kEquipped);
    EXPECT_EQ(party_->findStyleWithAbility(stock), -1);
    // An empty button holds -1 too, so the search must refuse that id and not return the first
    // style with a free button.
    EXPECT_EQ(party_->findStyleWithAbility(-1), -1);
}

TEST_F(PartyTest, StyleItemTextFromThePresetName) {
    // cos_dlc does have a text id, but its package is not installed, so it gives no text. A preset
    // without a row and an empty preset end the same way.
    const struct {
        const char* preset;
        const char* want;
    } cases[] = {{"preset_a", "$preset_a"}, {"cos_dlc", ""}, {"no_row", ""}, {"", ""}};
    for (const auto& c : cases) {
        party_->style(6)->setPresetName(name(c.preset));
        EXPECT_EQ(party_->getStyleItemText(6), name(c.want)) << c.preset;
    }
    // Styles run from 0 to 15, so 16 is the first index out of range and gives an empty name.
    EXPECT_EQ(party_->getStyleItemText(16), FixedName{});
}

TEST_F(PartyTest, ReplacementTablesAndTheirSection) {
    FieldBattleApi* api = FieldBattleApi::instance();
    api->setReplacement(name("m1"), name("m1_a"), 1);
    api->setReplacement(name("m1"), name("m1_b"), 1);  // replaces the entry
    EXPECT_EQ(api->getReplacement(name("m1"), 1), name("m1_b"));
    // m1 already holds one of the four places, and setting it twice did not use a second. m2, m3
    // and m4 fill the table, which leaves no place for m5.
    for (const char* from : {"m2", "m3", "m4", "m5"}) api->setReplacement(name(from), name("x"), 1);
    EXPECT_EQ(api->getReplacement(name("m4"), 1), name("x"));
    EXPECT_EQ(api->getReplacement(name("m5"), 1), FixedName{});  // a fifth distinct from is ignored

    // Table 0 answers through its "r_dlc" row before table 1's plain entries.
    api->setReplacement(name("c_hero"), name("c_plain"), 1);
    captureReports();
    api->setReplacement(name("c_hero"), name("p_hy_ba01"), 0);
    // Setting a pair in table 0 looks for an r_dlc row holding it. The row swap matches c_hero and
    // p_hy_ba01, and that match is reported.
    EXPECT_EQ(count(reports(), "found dlc ds"), 1u);
    FixedName id = name("c_hero");
    EXPECT_TRUE(ds::replaceCharaSpecId(&id));
    EXPECT_EQ(id, name("p_hy_ba01"));
    // c_hero_b was never set itself. It is answered because the matched row stays attached to the
    // table 0 entry.
    id = name("c_hero_b");  // the row's second pair
    EXPECT_TRUE(ds::replaceCharaSpecId(&id));
    EXPECT_EQ(id, name("p_hy_ba01_b"));
    id = name("m2");
    EXPECT_TRUE(ds::replaceCharaSpecId(&id));
    EXPECT_EQ(id, name("x"));
    id = name("nobody");
    EXPECT_FALSE(ds::replaceCharaSpecId(&id));
    EXPECT_EQ(api->getReplacementInEither(name("c_hero")), name("p_hy_ba01"));

    std::uint8_t bytes[kFieldBattleSectionReserve] = {};
    // The return value is the length really used, not the size of the buffer passed in.
    EXPECT_EQ(api->writeSavedForm(bytes, kFieldBattleSectionReserve), 112);
    EXPECT_EQ(api->getSizeEstimate(), 368);
    api->newGameReset();
    EXPECT_EQ(api->getReplacement(name("m2"), 1), FixedName{});
    ASSERT_TRUE(api->readSavedForm(bytes, 112));
    EXPECT_EQ(api->getReplacement(name("c_hero"), 0), name("p_hy_ba01"));
    // The row has to be attached again on loading, or the second pair would stop answering after a
    // load.
    EXPECT_NE(api->entry(0, 0).dlcRow, nullptr);
    EXPECT_EQ(api->getReplacement(name("m2"), 1), FixedName{});  // table 1 is never saved
    EXPECT_FALSE(api->readSavedForm(bytes, 111));
}

}  // namespace
}  // namespace vireo::db::test
