// The Party natives through compiled scripts, over a party manager whose new game added the
// members of a party sheet: the binding of every listed native, a party formed as the demo's
// new game forms it, the arguments' order, the refusals, and the answers without a manager.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldGlobalParams.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/natives/JavaNativeInterfaceParty.h>

#include "../db/DbSheetFixture.h"
#include "../lang/java/JavaTestSupport.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vireo::lang::java::natives {
namespace {

using db::test::Row;

NativeFunction rowOf(const char* method) {
    for (std::size_t i = 0; i < partyRowCount(); ++i)
        if (std::strcmp(partyRows()[i].methodName, method) == 0) return partyRows()[i].function;
    return nullptr;
}

class PartyNativesTest : public db::test::DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        test::initMachine();
        db::test::addSheet("r_bt_chspec", {Row{"btc001", {{"sCharaSpec", "c001"}, {"u24MaxHp", "500"}}},
                                           Row{"btc002", {{"sCharaSpec", "c002"}, {"u24MaxHp", "400"}}},
                                           Row{"btc003", {{"sCharaSpec", "c003"}, {"u24MaxHp", "300"}}}});
        db::test::addSheet("r_party",
                           {Row{"pc_lena", {{"sCharaSpecId", "c001"}, {"sBattleCharaSpecId", "btc001"}}},
                            Row{"pc_oren", {{"sCharaSpecId", "c002"}, {"sBattleCharaSpecId", "btc002"}}},
                            Row{"pc_mira", {{"sCharaSpecId", "c003"}, {"sBattleCharaSpecId", "btc003"}}}});
        db::DatabasePartyManager::createInstance();
        db::DatabasePartyManager::instance()->startNewGame();
        table_.assign(partyRows(), partyRows() + partyRowCount());
        table_.push_back(NativeRow{nullptr, nullptr, nullptr});
        setNativeTable(table_.data());
        ASSERT_NE(test::loadFixture("party", "Party"), nullptr);
        ASSERT_NE(test::loadFixture("party", "PartyDemo"), nullptr);
        context_ = JavaVm::acquireContext(kPoolNorm);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        test::restoreMachine();
        db::DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    std::int32_t script(const char* method, std::initializer_list<std::int32_t> args = {}) {
        std::vector<VmHostArg> host;
        for (std::int32_t a : args) host.push_back(VmHostArg{kHostInt, std::uint32_t(a), nullptr});
        VmSlot result{};
        const int code = callByName(context_, "PartyDemo", method, host.data(), int(host.size()), &result, kHostInt);
        EXPECT_EQ(code, kCallDone) << method;
        return std::int32_t(result.value);
    }
    static std::int32_t member(const char* name) { return db::findPartyMember(FixedName::fromText(name)); }
    static std::vector<std::int32_t> battleMembers() {
        std::int32_t out[3];
        const std::int32_t n = db::getBattleMembers(out);
        return {out, out + n};
    }
    static std::vector<std::int32_t> partyMembers() {
        std::int32_t out[7];
        const std::int32_t n = db::getPartyMembers(out);
        return {out, out + n};
    }
    std::vector<NativeRow> table_;
    VmContext* context_ = nullptr;
};

TEST_F(PartyNativesTest, EveryListedNativeBindsToItsRowAndEveryRowIsListed) {
    const ClassRecord* party = findClass("Party");
    ASSERT_NE(party, nullptr);
    const std::vector<test::ListedNative> listed = test::listedNatives(VIREO_PARTY_NATIVES);
    ASSERT_EQ(listed.size(), partyRowCount());
    for (const test::ListedNative& n : listed) {
        SCOPED_TRACE(n.method + n.descriptor);
        EXPECT_EQ(n.className, "Party");
        const MethodRecord* method = findMethod(party, n.method.c_str(), n.descriptor.c_str());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(nativeFunctionOf(method), rowOf(n.method.c_str()));
    }
}

// A new game adds the sheet's members to no party; the script puts the heroine in it, in
// battle slot 0, and makes her the leader.
TEST_F(PartyNativesTest, AScriptMakesTheHeroineAPartyAndBattleMemberAndItsLeader) {
    const std::int32_t heroine = member("pc_lena");
    ASSERT_NE(heroine, -1);
    EXPECT_TRUE(partyMembers().empty());
    EXPECT_EQ(db::getPartyLeader(), -1);
    EXPECT_EQ(script("formWithHeroine"), 111111);
    EXPECT_EQ(partyMembers(), std::vector<std::int32_t>{heroine});
    EXPECT_EQ(battleMembers(), std::vector<std::int32_t>{heroine});
    EXPECT_EQ(db::getPartyLeader(), heroine);
    const db::DatabasePartyMember* record = db::DatabasePartyManager::instance()->getMember(heroine);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->memberFlags & db::DatabasePartyMember::kBattle, 0);
    EXPECT_NE(record->memberFlags & db::DatabasePartyMember::kLeader, 0);
    EXPECT_EQ(record->battleSlot, 0);
    EXPECT_EQ(record->battlePosition, 0);
}

TEST_F(PartyNativesTest, MembersJoinInTheirArgumentsOrderAndTheLeaderTakesBattleSlotZero) {
    EXPECT_EQ(script("joinAll"), 3);
    const std::int32_t lena = member("pc_lena"), oren = member("pc_oren"), mira = member("pc_mira");
    EXPECT_EQ(partyMembers(), (std::vector<std::int32_t>{lena, oren, mira}));
    EXPECT_EQ(script("addBattleMember", {oren}), 1);
    EXPECT_EQ(script("addBattleMember", {lena}), 1);
    EXPECT_EQ(script("addBattleMember", {lena}), 0);  // already fighting
    EXPECT_EQ(battleMembers(), (std::vector<std::int32_t>{oren, lena}));
    EXPECT_EQ(script("setPartyLeader", {lena}), 1);
    EXPECT_EQ(script("getPartyLeader"), lena);
    EXPECT_EQ(battleMembers(), (std::vector<std::int32_t>{lena, oren}));
    EXPECT_EQ(script("setPartyLeader", {-1}), 1);
    EXPECT_EQ(script("getPartyLeader"), -1);
}

TEST_F(PartyNativesTest, AMemberOutsideThePartyNeitherFightsNorLeads) {
    ASSERT_EQ(script("formWithHeroine"), 111111);
    captureReports();
    EXPECT_EQ(script("refusals"), 1111111);
    EXPECT_EQ(db::test::count(reports(), "パーティメンバーでないため、バトルメンバー登録できません<pc_oren>"), 1u);
    EXPECT_EQ(battleMembers(), std::vector<std::int32_t>{member("pc_lena")});
    EXPECT_EQ(db::getPartyLeader(), member("pc_lena"));
}

// A member learns a command ability; an ability that is no command, one no sheet defines, an
// absent name and a member that does not exist are refused.
TEST_F(PartyNativesTest, AMemberLearnsACommandAbilityAndOnlyThat) {
    db::test::addSheet("r_bt_ability", {Row{"ab_attack", {{"u8AbilityKind", "1"}, {"u1ComAbility", "1"}}},
                                        Row{"ab_passive", {{"u8AbilityKind", "1"}}}});
    const std::int32_t heroine = member("pc_lena");
    captureReports();
    EXPECT_EQ(script("learn", {heroine, 0}), 1);
    EXPECT_EQ(script("learn", {heroine, 1}), 0);
    EXPECT_EQ(script("learn", {heroine, 2}), 0);
    EXPECT_EQ(script("learn", {heroine, 3}), 0);
    EXPECT_EQ(script("learn", {-1, 0}), 0);
    const FixedName attack = FixedName::fromText("ab_attack");
    const FixedName passive = FixedName::fromText("ab_passive");
    EXPECT_TRUE(db::hasMemberAbility(heroine, &attack));
    EXPECT_FALSE(db::hasMemberAbility(heroine, &passive));
    EXPECT_EQ(db::test::count(reports(), "<ab_passive>はコマンドアビリティではないので直接習得できません"), 1u);
}

namespace party_natives_test {
struct GainLog : db::ZoneItemHook {
    void onItemAdded(const FixedName& name, std::int32_t count) override {
        gains.emplace_back(std::string(name.c_str()), count);
    }
    std::vector<std::pair<std::string, std::int32_t>> gains;
};
}  // namespace party_natives_test

// The general add: an item with a record goes into its bag and the zone hears of it; one
// without a record, a count below 1 or no name adds nothing and is refused.
TEST_F(PartyNativesTest, AScriptGivesAnItemWithARecordAndTheZoneHearsOfIt) {
    db::test::addSheet("r_item", {Row{"it_potion", {{"u8ItemCategory", "0"}}}});
    party_natives_test::GainLog log;
    db::setZoneManagerHook(&log);
    EXPECT_EQ(script("give", {0, 2}), 1);
    EXPECT_EQ(script("give", {1, 1}), 0);
    EXPECT_EQ(script("give", {0, 0}), 0);
    EXPECT_EQ(script("give", {2, 1}), 0);
    db::setZoneManagerHook(nullptr);
    EXPECT_EQ(log.gains, (std::vector<std::pair<std::string, std::int32_t>>{{"it_potion", 2}}));
    const FixedName potion = FixedName::fromText("it_potion");
    EXPECT_EQ(db::getItemHeldCount(&potion), 2);
}

// The inn's rest: the field's night price paid, the clock on to the hour chosen (the next
// morning's from the evening, the same day's from the small hours), every member's hit points
// full; refused with nothing changed for a price beyond the purse or an hour outside the day.
TEST_F(PartyNativesTest, TheInnsRestIsPaidMovesTheClockOnToItsHourAndHealsEveryMember) {
    using Gf::WorldTime;
    db::test::addSheetText("sheet r_field_global\nfield fValue\nfield iKind\nrow InnPrice 120.0 0\n", "r_field_global",
                           "r_field_global");
    field::loadFieldGlobalParams(ds::DatasheetManager::instance()->find(FixedName::fromText("r_field_global")));
    ASSERT_EQ(field::fieldGlobalParamInt(field::kFieldGlobalInnPrice), 120);
    ASSERT_EQ(script("joinAll"), 3);
    const std::vector<std::int32_t> members = partyMembers();
    ASSERT_EQ(members.size(), 3u);
    for (std::int32_t m : members) db::setMemberHp(m, 1);
    db::addDovin(500 - db::getDovin());
    field::api::SetWorldTime(WorldTime::fromDayHourMinuteSecond(2, 23, 0, 0));
    EXPECT_EQ(script("rest", {6}), 1);
    EXPECT_EQ(db::getDovin(), 380);
    EXPECT_EQ(std::int64_t(field::api::GetWorldTime()), WorldTime::fromDayHourMinuteSecond(3, 6, 0, 0).ticks);
    for (std::int32_t m : members) {
        std::int32_t hp = 0, most = 0;
        db::getMemberHpPair(m, &hp, &most);
        EXPECT_GT(most, 1) << m;
        EXPECT_EQ(hp, most) << m;
    }
    field::api::SetWorldTime(WorldTime::fromDayHourMinuteSecond(4, 2, 30, 0));
    EXPECT_EQ(script("rest", {6}), 1);
    EXPECT_EQ(db::getDovin(), 260);
    EXPECT_EQ(std::int64_t(field::api::GetWorldTime()), WorldTime::fromDayHourMinuteSecond(4, 6, 0, 0).ticks);
    db::setMemberHp(members[0], 1);
    db::addDovin(119 - db::getDovin());
    const std::uint64_t before = field::api::GetWorldTime();
    for (std::int32_t hour : {6, 24, -1}) EXPECT_EQ(script("rest", {hour}), 0) << hour;
    EXPECT_EQ(db::getDovin(), 119);
    EXPECT_EQ(field::api::GetWorldTime(), before);
    EXPECT_EQ(db::getMemberHp(members[0]), 1);
    field::resetFieldGlobalParams();
}

// Without the party manager the database answers none: no member, nobody joins, fights or
// leads.
TEST_F(PartyNativesTest, WithoutThePartyManagerEveryNativeAnswersNone) {
    db::DatabasePartyManager::destroyInstance();
    EXPECT_EQ(script("formWithHeroine"), 10);  // only "the leader is the heroine": -1 both
    EXPECT_EQ(script("joinAll"), 0);
    EXPECT_EQ(script("addBattleMember", {0}), 0);
    EXPECT_EQ(script("setPartyLeader", {0}), 0);
    EXPECT_EQ(script("getPartyLeader"), -1);
}

}  // namespace
}  // namespace vireo::lang::java::natives
