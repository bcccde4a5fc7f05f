// The styles of the flat API and the style table of a new game, over item, equipment and
// ability sheets written with vireo-pack's sheet writer: the absent answers, the forwards to
// the current party, the quoted text cut to its buffer, the weapon factor, the decoration
// and the table's rows with the pieces and ability items they take or add.
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Text lookup that setTextLookup installs. It knows one id and returns false for any other, which
// sends the caller to its fallback of showing the style name as it stands. snprintf keeps the
// answer within size bytes, terminator included.
bool styleTexts(const char* id, char* out, std::int32_t size) {
    if (std::strcmp(id, "$style_red") != 0) return false;
    std::snprintf(out, std::size_t(size), "%s", "Red Dress");
    return true;
}

// Fixture that writes the sheets first and then creates the managers that read them. manager_,
// party_ and equipment_ are borrowed pointers: a test that destroys the party manager has to fetch
// the first two again before using them.
class ApiStylesTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // The pieces of equipment have a row of the same name in r_itemwp. abi_fire1 and deco_a
        // have none there, so they can fill a button or decorate a style but are not pieces.
        addSheet("r_item", {{"abi_fire1", {{"u8ItemCategory", "5"}}},
                            {"acc_r", {{"u8ItemCategory", "2"}}},
                            {"cos_a", {{"u8ItemCategory", "2"}, {"sItemNameStringId", "$cos_a"}}},
                            {"cos_b", {{"u8ItemCategory", "2"}}},
                            {"deco_a", {{"u8ItemCategory", "6"}, {"sItemNameStringId", "$deco_a"}}},
                            {"shi_s", {{"u8ItemCategory", "2"}}},
                            {"wea_w", {{"u8ItemCategory", "1"}}}});
        // cos_b alone names a costume ability. Tests that need a filled circle button put on
        // cos_b, and those that only need a garb can use cos_a. The two attribute and rate pairs
        // of wea_w are what the weapon factor test reads.
        addSheet("r_itemwp", {{"acc_r", {}},
                              {"cos_a", {{"u4WeaponKind", "2"}, {"sWeaponCharaSpecId", "p_hy_ba01"}}},
                              {"cos_b", {{"u4WeaponKind", "2"}, {"sWeaponCharaSpecId", "p_hy_bb01"},
                                         {"sCosAbilityCir", "abi_fire1"}}},
                              {"shi_s", {{"u4WeaponKind", "3"}}},
                              {"wea_w", {{"sWeaponCharaSpecId", "w_model"}, {"u6BreakAttr0", "3"},
                                         {"fBreakRate0", "2.5"}, {"u6BreakAttr1", "4"}, {"fBreakRate1", "0.5"}}}});
        // The ability item abi_fire1 leads to the ability fire through r_item_abi, so the tests
        // expect the name "fire" from a button and not the item's name.
        addSheet("r_bt_abi_grow", {{"fire", {{"u2Category", "1"}}}});
        addSheet("r_item_abi", {{"abi_fire1", {{"sAbilityId", "fire"}, {"u4Lv", "1"}}}});
        addSheet("r_bt_ability", {{"fire", {}}});
        DatabaseEquipmentManager::createInstance();
        DatabaseAbilityItemManager::createInstance();
        DatabaseAbilityItemManager::instance()->resolveRecords();
        DatabasePartyManager::createInstance();
        FieldBattleApi::createInstance();
        FieldBattleApi::instance()->newGameReset();
        manager_ = DatabasePartyManager::instance();
        party_ = manager_->currentParty();
        equipment_ = DatabaseEquipmentManager::instance();
    }
    // The text lookup is set back to null so that it cannot reach the next test, and the managers
    // go in the reverse of the order in which SetUp created them.
    void TearDown() override {
        setTextLookup(nullptr);
        FieldBattleApi::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DatabaseAbilityItemManager::destroyInstance();
        DatabaseEquipmentManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Adds a new piece on every call, so two calls with one item name give two pieces. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::int32_t piece(const char* item) {
        const std::int32_t id = equipment_->addPiece(name(item));
        EXPECT_GE(id, 0) << item;
        return id;
    }
    // The name starts as "junk", so an empty result shows that the call cleared it and did not
    // merely leave it alone. abilityName works the same way.
    std::string pieceName(std::int32_t style, std::int32_t slot) {
        FixedName out = name("junk");
        getStyleEquipmentName(style, slot, &out);
        return out.c_str();
    }
    std::string abilityName(std::int32_t style, std::int32_t button) {
        FixedName out = name("junk");
        getStyleAbilityName(style, button, &out);
        return out.c_str();
    }
    DatabasePartyManager* manager_ = nullptr;
    DatabaseParty* party_ = nullptr;
    DatabaseEquipmentManager* equipment_ = nullptr;
};

// Without the party manager, and while the current-party index is 1, nothing is read or set.
TEST_F(ApiStylesTest, NoPartyGivesTheAbsentAnswers) {
    // The weapon is worn before the party goes away, so the answers below come from the absent
    // party and not from an empty style.
    const std::int32_t weapon = piece("wea_w");
    party_->setStyleEquipment(0, 1, weapon);
    // Round 0 keeps the manager but selects index 1, which has no party. Round 1 removes the
    // manager itself. Both have to give the same answers.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            ASSERT_TRUE(manager_->setCurrentPartyIndex(1));
        else
            DatabasePartyManager::destroyInstance();
        EXPECT_EQ(-1, getStyleEquipmentId(0, 1));
        EXPECT_EQ("", pieceName(0, 1));
        EXPECT_EQ(0, styleHasEquipment(0, 1, weapon));
        EXPECT_EQ(-1, getStyleAbilityId(0, 0));
        EXPECT_EQ("", abilityName(0, 0));
        EXPECT_EQ(-1, findStyleWithEquipment(weapon));
        EXPECT_EQ(-1, findStyleWithAbility(0));
        EXPECT_EQ(-1, setCurrentStyle(2));
        EXPECT_EQ(-1, getCurrentStyleIndex());
        // The absent factor is the neutral 1 and not 0. With the party present this same call
        // would find wea_w's attribute 3 and give 2.5.
        EXPECT_EQ(1.0f, getStyleWeaponFactor(0, 3));
        EXPECT_EQ(FixedName{}, getPartyMemberRecord(0));
        // The buffer starts filled, so the empty string shows that a result of 0 still writes a
        // terminator.
        char text[8] = "junk";
        EXPECT_EQ(0, getStyleTextQuoted(0, text, sizeof text));
        EXPECT_STREQ("", text);
        setStyleEquipment(0, 2, weapon);
        setStyleByte(0, 3);
        resetAllStyles();
        swapStyles(0, 1);
        // Reports are captured afresh inside the loop, so the count of one belongs to this round's
        // load. The fixture adds no r_def_styles sheet.
        captureReports();
        loadStyleTable("r_def_styles");
        EXPECT_EQ(1u, count(reports(), "[DB] style table <r_def_styles> is not loaded"));
    }
    // Gives TearDown a party manager again. manager_ and party_ still point at the destroyed one,
    // so nothing may use them after the loop.
    DatabasePartyManager::createInstance();
}

TEST_F(ApiStylesTest, SlotsButtonsAndLookupsForwardToTheCurrentParty) {
    const std::int32_t weapon = piece("wea_w"), shield = piece("shi_s"), garb = piece("cos_b");
    setStyleEquipment(4, 1, weapon);
    setStyleEquipment(4, 2, shield);
    setStyleEquipment(4, 0, garb);  // its costume ability fills the circle button
    setStyleEquipment(4, 8, shield);  // no slot 8
    setStyleEquipment(16, 2, shield);  // no style 16
    EXPECT_EQ(weapon, getStyleEquipmentId(4, 1));
    EXPECT_EQ(-1, getStyleEquipmentId(4, 8));
    EXPECT_EQ(-1, getStyleEquipmentId(16, 1));
    EXPECT_EQ("wea_w", pieceName(4, 1));
    EXPECT_EQ("", pieceName(4, 3));
    EXPECT_EQ(1, styleHasEquipment(4, 2, shield));
    EXPECT_EQ(0, styleHasEquipment(4, 1, shield));
    // -1 is what an empty slot reads, and it never counts as a piece that a style has.
    EXPECT_EQ(0, styleHasEquipment(4, 1, -1));
    const std::int32_t costume = getStyleAbilityId(4, 0);
    // Stops the test here if the button is empty, because the later checks pass this id on and
    // would otherwise only test the lookup of -1.
    ASSERT_NE(-1, costume);
    EXPECT_EQ("fire", abilityName(4, 0));
    EXPECT_EQ("", abilityName(4, 1));
    EXPECT_EQ("", abilityName(4, 4));
    // The garb's slot also answers for the garb's ability items.
    EXPECT_EQ(1, styleHasEquipment(4, 0, costume));
    EXPECT_EQ(0, styleHasEquipment(4, 1, costume));
    EXPECT_EQ(4, findStyleWithEquipment(shield));
    EXPECT_EQ(4, findStyleWithAbility(costume));
    // Style 0 was given nothing and its slots read -1, so a plain comparison would answer 0. Both
    // searches refuse -1 before they look.
    EXPECT_EQ(-1, findStyleWithEquipment(-1));
    EXPECT_EQ(-1, findStyleWithAbility(-1));

    // A swap moves pieces and ability items together. Style 6 was empty, so style 4 is empty
    // afterwards.
    swapStyles(4, 6);
    EXPECT_EQ(shield, getStyleEquipmentId(6, 2));
    EXPECT_EQ(-1, getStyleEquipmentId(4, 2));
    EXPECT_EQ("fire", abilityName(6, 0));
    // The result is the style in force after the call, so a refused index such as 16 gives back
    // the earlier 6.
    EXPECT_EQ(6, setCurrentStyle(6));
    EXPECT_EQ(6, setCurrentStyle(16));  // ignored
    EXPECT_EQ(6, getCurrentStyleIndex());
    resetStyle(6);
    EXPECT_EQ(-1, getStyleEquipmentId(6, 2));
    // After the swap only style 6 wore the shield, so resetting that style leaves no style to
    // find.
    EXPECT_EQ(-1, findStyleWithEquipment(shield));
}

TEST_F(ApiStylesTest, TheWornWeaponAndShieldNameTheMembersPieces) {
    const std::int32_t hero = manager_->addMember(name("c_hero"), 0);
    setStyleEquipment(2, 1, piece("wea_w"));
    setStyleEquipment(2, 2, piece("shi_s"));
    setStyleEquipment(2, 0, piece("cos_a"));
    // The member's equipment names come from the worn style, so style 2 has to be made current
    // before they can be read.
    setCurrentStyle(2);
    // Index 0 reads slot 1 and index 1 reads slot 2 of the worn style. The garb in slot 0 is not
    // reached by index 2, which gives the empty name.
    EXPECT_EQ(name("wea_w"), getMemberEquipmentName(hero, 0));
    EXPECT_EQ(name("shi_s"), getMemberEquipmentName(hero, 1));
    EXPECT_EQ(FixedName{}, getMemberEquipmentName(hero, 2));
    EXPECT_EQ(FixedName{}, getMemberEquipmentName(-1, 0));
    // A garb put where a weapon goes is no weapon.
    setStyleEquipment(2, 1, piece("cos_b"));
    EXPECT_EQ(FixedName{}, getMemberEquipmentName(hero, 0));
}

TEST_F(ApiStylesTest, TextsAreLookedUpAndQuotedWithinTheirBuffer) {
    setTextLookup(&styleTexts);
    setStyleName(3, "$style_red");
    char text[64];
    // The result is the length without the terminator: "Red Dress" has nine characters.
    EXPECT_EQ(9, getStyleText(3, text, sizeof text));
    EXPECT_STREQ("Red Dress", text);
    setStyleName(3, "Blue");  // no text of that id: the literal
    getStyleText(3, text, sizeof text);
    EXPECT_STREQ("Blue", text);
    // The text is set between two bytes of value 5. "Blue" with both marks takes 6 bytes and the
    // terminator makes 7, so size 7 still holds it whole. Size 6 loses one letter, size 3 keeps
    // only the marks, and size 2 cannot hold both marks and a terminator, so the text is empty.
    struct Case {
        std::int32_t size;
        const char* expected;
    } cases[] = {{64, "\5Blue\5"}, {7, "\5Blue\5"}, {6, "\5Blu\5"}, {3, "\5\5"}, {2, ""}};
    // Larger than the largest size in the table, so the byte just past each given size is still
    // inside the array and can be checked for its 'x'.
    char quoted[80];
    for (const Case& c : cases) {
        std::memset(quoted, 'x', sizeof quoted);
        const std::int32_t n = getStyleTextQuoted(3, quoted, c.size);
        const std::string expected = c.expected;
        EXPECT_EQ(expected, std::string(quoted)) << c.size;
        EXPECT_EQ(std::int32_t(expected.size()), n) << c.size;
        EXPECT_EQ('x', quoted[c.size]) << c.size;  // nothing past the buffer
    }
}

TEST_F(ApiStylesTest, WeaponFactorTriesTheWeaponsTwoKinds) {
    setStyleEquipment(1, 1, piece("wea_w"));
    // Attribute 3 gives the first rate and 4 the second. The neutral 1 answers for kind 0, for
    // kind 7 which the weapon lacks, for style 2 which wears nothing, and for style 16 which does
    // not exist.
    struct Case {
        std::int32_t style, kind;
        float expected;
    } cases[] = {{1, 0, 1.0f}, {1, 3, 2.5f}, {1, 4, 0.5f}, {1, 7, 1.0f}, {2, 3, 1.0f}, {16, 3, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.expected, getStyleWeaponFactor(c.style, c.kind)) << c.style << c.kind;
}

TEST_F(ApiStylesTest, DecorationNamesItsTextAndTheByteReachesTheWornStyle) {
    const FixedName deco = name("deco_a");
    setStyleId(5, &deco);
    FixedName out;
    EXPECT_EQ(name("deco_a"), *getStyleDecorationName(5, &out));
    // The style takes its name from the decoration's text id, not from the item's own name. Both
    // forms of getStyleName, through a pointer and by value, have to agree.
    EXPECT_EQ(name("$deco_a"), *getStyleName(5, &out));
    EXPECT_EQ(name("$deco_a"), getStyleName(5));
    EXPECT_EQ(FixedName{}, getStyleName(6));
    setStyleByte(5, 7);
    EXPECT_EQ(7, getStyleByte(5));
    EXPECT_EQ(0, getStyleByte(16));

    std::int32_t members[7];  // the call fills all seven slots
    EXPECT_EQ(FixedName{}, getPartyMemberRecord(0));
    const std::int32_t hero = manager_->addMember(name("c_hero"), 0);
    // joinParty takes three members, -1 marks a place not used, and the result is the number that
    // joined.
    ASSERT_EQ(1, joinParty(hero, -1, -1));
    ASSERT_EQ(1, getPartyMembers(members));
    EXPECT_EQ(name("c_hero"), getPartyMemberRecord(0));
    EXPECT_EQ(FixedName{}, getPartyMemberRecord(1));
    EXPECT_EQ(FixedName{}, getPartyMemberRecord(-1));
}

// A character-set request takes each worn style's equipment (a style without its first piece
// is left out), then the style's name, within the caller's room.
TEST_F(ApiStylesTest, ASetRequestTakesTheWornStylesEquipmentThenTheirNames) {
    FixedName out[27];
    EXPECT_EQ(0, collectStyleCharacterRecords(out, 27));  // nothing worn and no leader
    setStyleEquipment(0, 0, piece("cos_a"));
    setStyleEquipment(0, 1, piece("wea_w"));
    setStyleEquipment(1, 1, piece("wea_w"));  // no first piece: style 1 gives nothing
    const FixedName deco = name("deco_a");
    setStyleId(2, &deco);
    setStyleEquipment(2, 0, piece("cos_b"));
    setStyleEquipment(2, 2, piece("shi_s"));
    // Style 0 gives cos_a and wea_w, style 1 gives nothing, style 2 gives cos_b and shi_s, and its
    // name $deco_a follows after all equipment. The test stops on another count because the loop
    // below reads five entries.
    ASSERT_EQ(5, collectStyleCharacterRecords(out, 27));
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) names.push_back(out[i].c_str());
    EXPECT_EQ((std::vector<std::string>{"cos_a", "wea_w", "cos_b", "shi_s", "$deco_a"}), names);
    // With room for two the list is cut, and the result is the number written, not the number
    // wanted.
    EXPECT_EQ(2, collectStyleCharacterRecords(out, 2));
}

// The field makes the leader from the spec her worn garb puts in place of hers (the loader
// resolves hers to it too); without a garb she keeps her own spec, which the character set
// then loads for her.
TEST_F(ApiStylesTest, TheFieldsLeaderSpecIsTheOneHerWornGarbPutsInHerPlace) {
    EXPECT_EQ(FixedName{}, getLeaderFieldCharaSpec());  // no leader
    addSheet("r_party", {{"hero", {{"sCharaSpecId", "c_hero"}}}});
    const std::int32_t hero = manager_->addMember(name("hero"), 0);
    manager_->getMember(hero)->charaSpec = name("c_hero");  // as her party row gives it
    ASSERT_TRUE(party_->addMember(hero));
    ASSERT_TRUE(party_->setLeader(hero));
    FixedName out[27];
    EXPECT_EQ(name("c_hero"), getLeaderFieldCharaSpec());
    // No style wears a garb yet, so the leader's own spec is the single record of the set.
    ASSERT_EQ(1, collectStyleCharacterRecords(out, 27));
    EXPECT_EQ(name("c_hero"), out[0]);

    // Style 0 is the worn one as long as setCurrentStyle has not been called, so this garb takes
    // effect at once.
    setStyleEquipment(0, 0, piece("cos_a"));
    EXPECT_EQ(name("p_hy_ba01"), getReplacementCharaSpec(name("c_hero")));
    EXPECT_EQ(name("p_hy_ba01"), getLeaderFieldCharaSpec());
    setCurrentStyle(1);  // an empty style gives her own spec back
    EXPECT_EQ(name("c_hero"), getLeaderFieldCharaSpec());
    setStyleEquipment(1, 0, piece("cos_b"));
    EXPECT_EQ(name("p_hy_bb01"), getLeaderFieldCharaSpec());
    // Only the leader's spec is replaced. Any other spec gives the empty name, although the worn
    // style has a garb.
    EXPECT_EQ(FixedName{}, getReplacementCharaSpec(name("c_other")));
}

class StyleTableTest : public ApiStylesTest {
protected:
    // Rows are given with the short key "id", which is written out as the sResourceId column. Each
    // row needs that key, because at() throws when it is missing.
    void addTable(const std::vector<Row>& rows) {
        std::vector<Row> withIds;
        for (const Row& r : rows) withIds.push_back({r.name, {{"sResourceId", r.values.at("id")}}});
        addSheetText(sheetText("r_def_styles", withIds), "r_def_styles", "r_def_styles");
    }
};

TEST_F(StyleTableTest, RowsFillTheFirstTenStyles) {
    setTextLookup(&styleTexts);
    // Held before the load, so the row for style 0 has a piece to take and need not make another.
    const std::int32_t heldAccessory = piece("acc_r");
    // A weapon that style 12 wears stays there; style 0 gets a piece of its own.
    const std::int32_t boundWeapon = piece("wea_w");
    party_->setStyleEquipment(12, 1, boundWeapon);
    // Style 3's button 1 holds an ability item of the stock, which its empty row clears.
    const AbilityId stock = manager_->addAbilityItemToBag(name("abi_fire1"), false);
    ASSERT_FALSE(stock.isNone());
    party_->setStyleAbility(3, 1, stock.value());
    // A row name holds the style number and the place: cos is slot 0, wea slot 1, shi slot 2, acc2
    // slot 5, and cir is button 0. sty10_shi names an eleventh style, which the load leaves alone.
    addTable({{"sty0_cos", {{"id", "cos_a"}}},
              {"sty0_wea", {{"id", "wea_w"}}},
              {"sty0_acc2", {{"id", "acc_r"}}},
              {"sty0_deco", {{"id", "deco_a"}}},
              {"sty0_cir", {{"id", "abi_fire1"}}},
              {"sty0_name", {{"id", "$style_red"}}},
              {"sty1_cos", {{"id", "cos_b"}}},
              {"sty1_cir", {{"id", "abi_fire1"}}},
              {"sty9_shi", {{"id", "shi_s"}}},
              {"sty10_shi", {{"id", "shi_s"}}}});
    loadStyleTable("r_def_styles");

    EXPECT_EQ("cos_a", pieceName(0, 0));
    EXPECT_EQ("wea_w", pieceName(0, 1));
    // Remembered for the second load, which has to keep this piece and not make another.
    const std::int32_t firstWeapon = getStyleEquipmentId(0, 1);
    EXPECT_NE(boundWeapon, firstWeapon);
    EXPECT_EQ(boundWeapon, getStyleEquipmentId(12, 1));
    EXPECT_EQ(-1, getStyleEquipmentId(0, 2));
    EXPECT_EQ(heldAccessory, getStyleEquipmentId(0, 5));  // the held piece is taken
    EXPECT_EQ(-1, getStyleEquipmentId(0, 3));
    FixedName out;
    EXPECT_EQ(name("deco_a"), *getStyleDecorationName(0, &out));
    const FixedName deco = name("deco_a");
    // Nothing held deco_a before, so the load added the one that is counted here.
    EXPECT_EQ(1, getItemHeldCount(&deco));
    EXPECT_EQ(0, getStyleByte(0));  // no decoration record
    EXPECT_EQ("fire", abilityName(0, 0));
    EXPECT_EQ(-1, getStyleAbilityId(0, 1));
    char text[64];
    // The decoration would name the style $deco_a, but the style's own name row wins and its id is
    // looked up as a text.
    getStyleText(0, text, sizeof text);
    EXPECT_STREQ("Red Dress", text);
    // cos_b's costume ability already sits in style 1's circle button and is kept.
    const std::int32_t costume = party_->getStyleAbility(1, 0);
    // The costume ability sits in a slot that belongs to the style, unlike the stock item put in
    // style 3.
    EXPECT_TRUE(DatabaseAbilityItemManager::isStyleSlot(AbilityId(costume)));
    EXPECT_EQ("cos_b", pieceName(1, 0));
    EXPECT_EQ(costume, getStyleAbilityId(1, 0));
    EXPECT_EQ(-1, getStyleAbilityId(3, 1));
    EXPECT_EQ("shi_s", pieceName(9, 2));
    EXPECT_EQ(-1, getStyleEquipmentId(10, 2));

    // A second load finds the decoration held and adds none.
    loadStyleTable("r_def_styles");
    EXPECT_EQ(1, getItemHeldCount(&deco));
    EXPECT_EQ("cos_a", pieceName(0, 0));
    // and the weapon it made the first time is the one its style keeps.
    EXPECT_EQ(firstWeapon, getStyleEquipmentId(0, 1));
}

TEST_F(StyleTableTest, AnEmptyDecorationClearsTheNameAndTheByte) {
    // Name and byte are given values first, so the empty readings show that the load cleared them.
    // The table has a row for style 2 but none for its decoration.
    party_->style(2)->setPresetName(name("deco_a"));
    party_->setStyleColour(2, 9);
    addTable({{"sty2_cos", {{"id", "cos_a"}}}});
    loadStyleTable("r_def_styles");
    FixedName out;
    EXPECT_EQ(FixedName{}, *getStyleDecorationName(2, &out));
    EXPECT_EQ(0, getStyleByte(2));
    EXPECT_EQ("cos_a", pieceName(2, 0));
}

}  // namespace
}  // namespace vireo::db::test

namespace vireo::db::test {
namespace {
// Style names are not saved: a quick restore after a load rebuilds them.
TEST_F(ApiStylesTest, AQuickRestoreRebuildsTheStyleNamesAfterALoad) {
    const std::int32_t hero = manager_->addMember(name("c_hero"), 0);
    ASSERT_NE(-1, hero);
    manager_->memberAtSlot(0)->charaSpec = name("cs_saved");
    setStyleEquipment(2, 0, piece("cos_a"));
    char before[64] = {};
    ASSERT_GT(party_->getStyleDisplayName(2, before, sizeof before), 0);
    // The saved bytes live in the test's own buffers and so outlast the manager. The equipment
    // manager is not destroyed, so the piece of cos_a still exists after the load.
    std::vector<std::uint8_t> partyBytes(kPartySectionSize), memberBytes(DatabasePartyMember::kSectionSize);
    ASSERT_EQ(kPartySectionSize, party_->writeSavedForm(partyBytes.data(), kPartySectionSize));
    manager_->memberSection(0)->writeSavedForm(memberBytes.data(), DatabasePartyMember::kSectionSize);
    DatabasePartyManager::destroyInstance();
    DatabasePartyManager::createInstance();
    // Both pointers belonged to the destroyed manager and have to be fetched again before the
    // saved form is read.
    manager_ = DatabasePartyManager::instance();
    party_ = manager_->currentParty();
    ASSERT_TRUE(party_->readSavedForm(partyBytes.data(), kPartySectionSize));
    ASSERT_TRUE(manager_->memberSection(0)->readSavedForm(memberBytes.data(), DatabasePartyMember::kSectionSize));
    char loaded[64] = {};
    party_->getStyleDisplayName(2, loaded, sizeof loaded);
    // The name must differ at this point. If the saved form carried it, the last comparison would
    // say nothing about the restore.
    EXPECT_STRNE(before, loaded);
    manager_->restoreAfterLoad(true);
    char after[64] = {};
    party_->getStyleDisplayName(2, after, sizeof after);
    EXPECT_STREQ(before, after);
    // The spec comes from the member's saved section, and the restore has to leave it as it was
    // read.
    EXPECT_EQ(name("cs_saved"), getMemberSpecName(hero));
}
}  // namespace
}  // namespace vireo::db::test
