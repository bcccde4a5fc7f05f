// Party members of the flat API: parameters, HP and Qvt gauge clamps with their recorded
// pairs (no overflow at the int limits), ability lists with their refusals, the abilities
// taught from the battle sheets with their name filters, and unknown members.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

// Fixture with one member, hero_, whose id most tests pass to the flat API. Results are read back
// through the API or directly from the member record through m_, which is no longer valid once a
// test destroys the manager.
class ApiMembersTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        DatabasePartyManager::createInstance();
        m_ = DatabasePartyManager::instance();
        hero_ = m_->addMember(name("hero"), 0);
        ASSERT_GE(hero_, 0);
    }
    void TearDown() override {
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
    // Reads the list through the API in its stored order, so tests can check order as well as
    // content. strnlen stops at 16 because a name may fill its whole buffer without a terminator.
    std::vector<std::string> abilities() {
        FixedName out[DatabasePartyMember::kLearnedMax];
        std::int32_t n = 0;
        getMemberAbilities(hero_, out, DatabasePartyMember::kLearnedMax, &n);
        std::vector<std::string> v;
        for (std::int32_t i = 0; i < n; ++i) v.emplace_back(out[i].chars, strnlen(out[i].chars, 16));
        return v;
    }
    DatabasePartyManager* m_ = nullptr;
    std::int32_t hero_ = -1;
};

TEST_F(ApiMembersTest, HpAndQvtAreClampedAndRecordTheirPairs) {
    // The maxima are the calculated HP (derived 1) and gauge (derived 3, in hundreds).
    ASSERT_TRUE(setMemberParam(hero_, 1, 500));
    // The gauge maximum is kept in hundreds, so 5 here means 500, the same maximum as the HP.
    ASSERT_TRUE(setMemberParam(hero_, 3, 5));
    ASSERT_EQ(500, m_->getMember(hero_)->derived[1]);
    ASSERT_EQ(5, m_->getMember(hero_)->derived[3]);
    // For a plain set, a is the new value and b is unused; for a ratio they are the numerator and
    // the denominator. The last three fields are the value and the recorded pair expected
    // afterwards.
    struct Case {
        const char* what;
        bool qvt;
        bool ratio;
        std::int32_t a, b;
        std::int32_t value, pairA, pairB;
    } cases[] = {
        {"hp in range", false, false, 320, 0, 320, 320, 500},
        {"hp negative", false, false, -7, 0, 0, 0, 500},
        {"hp above", false, false, INT_MAX, 0, 500, 500, 500},
        {"hp half", false, true, 1, 2, 250, 1, 2},
        {"hp ratio above", false, true, 9, 4, 500, 4, 4},
        {"hp ratio negative", false, true, -3, 4, 0, 0, 4},
        {"hp ratio at the limit", false, true, INT_MAX, INT_MAX, 500, INT_MAX, INT_MAX},
        {"qvt above", true, false, 1000, 0, 500, 500, 500},
        {"qvt negative", true, false, INT_MIN, 0, 0, 0, 500},
        {"qvt third", true, true, 1, 3, 166, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No expected pair contains -1, so a pair that was not written shows up as a failure.
        std::int32_t a = -1, b = -1, value;
        if (c.qvt) {
            if (c.ratio) setMemberQvtRatio(hero_, c.a, c.b);
            else setMemberQvt(hero_, c.a);
            value = getMemberQvt(hero_);
            getMemberQvtPair(hero_, &a, &b);
        } else {
            if (c.ratio) setMemberHpRatio(hero_, c.a, c.b);
            else setMemberHp(hero_, c.a);
            value = getMemberHp(hero_);
            getMemberHpPair(hero_, &a, &b);
        }
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(c.pairA, a);
        EXPECT_EQ(c.pairB, b);
    }
    // A ratio over 0 changes nothing.
    setMemberHp(hero_, 120);
    setMemberHpRatio(hero_, 1, 0);
    EXPECT_EQ(120, getMemberHp(hero_));
}

TEST_F(ApiMembersTest, ParametersAddWithoutWrappingAndKeepTheDerivedCopies) {
    EXPECT_TRUE(setMemberParam(hero_, 5, 40));
    EXPECT_TRUE(addMemberParam(hero_, 5, 2));
    EXPECT_EQ(42, getMemberParam(hero_, 5));
    // The derived copy has to follow both the set and the add, giving 40 + 2 = 42 in both places.
    EXPECT_EQ(42, m_->getMember(hero_)->derived[5]);
    EXPECT_TRUE(setMemberParam(hero_, 7, INT_MAX - 1));
    EXPECT_TRUE(addMemberParam(hero_, 7, 10));
    // INT_MAX - 1 plus 10 is held at INT_MAX instead of wrapping to a negative number.
    EXPECT_EQ(INT_MAX, getMemberParam(hero_, 7));
    EXPECT_FALSE(setMemberParam(hero_, 70, 1));
    EXPECT_FALSE(setMemberParam(hero_, -1, 1));
    EXPECT_EQ(0, getMemberParam(hero_, 70));
    setMemberSetting2(hero_, 6);
    setMemberSetting4(hero_, -1);
    EXPECT_EQ(6, getMemberSetting2(hero_));
    EXPECT_EQ(-1, getMemberSetting4(hero_));
    EXPECT_EQ(-1, getMemberSetting3(hero_));  // the status bytes are 255 until placed
    FixedName out{};
    EXPECT_STREQ("hero", getMemberName(hero_, &out)->chars);
}

TEST_F(ApiMembersTest, LearningTakesSheetAbilitiesOnceAndClosesGaps) {
    // A row in the ability sheet can be learned directly only if u1ComAbility is 1, which leaves
    // out "guard". A row in the automatic sheet needs no flag.
    addSheet("r_bt_ability", {Row{"fire", {{"u1ComAbility", "1"}}}, Row{"wind", {{"u1ComAbility", "1"}}},
                              Row{"guard", {{"u1ComAbility", "0"}}}});
    addSheet("r_btautoablty", {Row{"aqua", {}}});
    FixedName fire = name("fire"), aqua = name("aqua"), wind = name("wind"), guard = name("guard"),
              ghost = name("ghost"), bark = name("bark");
    captureReports();
    EXPECT_TRUE(learnMemberAbility(hero_, &wind));
    EXPECT_TRUE(learnMemberAbility(hero_, &fire));
    EXPECT_TRUE(learnMemberAbility(hero_, &aqua));  // an automatic ability
    EXPECT_TRUE(learnMemberAbility(hero_, &fire));  // known: answered, kept once
    EXPECT_EQ("", reports());
    struct Refusal {
        FixedName* name;
        const char* message;
    } refusals[] = {
        {&guard, "<guard>はコマンドアビリティではないので直接習得できません"},
        {&ghost, "<ghost>がアビリティシートまたはオートアビリティシート内に定義されていません"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(learnMemberAbility(hero_, r.name)) << r.message;
        // Each refusal must report exactly once. Reading the reports empties them, so the second
        // pass does not see the first message.
        EXPECT_EQ(1u, count(reports(), r.message));
        EXPECT_FALSE(hasMemberAbility(hero_, r.name));
    }
    // A name holding "rk" is taken without the sheets.
    EXPECT_TRUE(learnMemberAbility(hero_, &bark));
    EXPECT_TRUE(forgetMemberAbility(hero_, &fire));
    EXPECT_FALSE(forgetMemberAbility(hero_, &fire));
    // Forgetting "fire", which stood second, moves the later names up and keeps their order. It
    // also shows that the repeated learn added no second copy, since one removal was enough.
    EXPECT_EQ((std::vector<std::string>{"wind", "aqua", "bark"}), abilities());
    EXPECT_TRUE(sortMemberAbilities(hero_));
    EXPECT_EQ((std::vector<std::string>{"aqua", "bark", "wind"}), abilities());
    // The list holds 192 names; the 193rd is refused with the maximum report.
    EXPECT_TRUE(clearMemberAbilities(hero_));
    char text[16];
    // The names rk000 to rk191 contain "rk", so the list can be filled without adding 192 sheet
    // rows.
    for (int i = 0; i < DatabasePartyMember::kLearnedMax; ++i) {
        std::snprintf(text, sizeof text, "rk%03d", i);
        FixedName n = name(text);
        ASSERT_TRUE(learnMemberAbility(hero_, &n)) << i;
    }
    FixedName last = name("rk_last");
    captureReports();
    EXPECT_FALSE(learnMemberAbility(hero_, &last));
    EXPECT_EQ(1u, count(reports(), "アビリティの習得個数が最大数(192)を超えました<rk_last>"));
    EXPECT_EQ(std::size_t(DatabasePartyMember::kLearnedMax), abilities().size());
    EXPECT_TRUE(clearMemberAbilities(hero_));
    EXPECT_TRUE(abilities().empty());
}

TEST_F(ApiMembersTest, AbilitiesFromTheSheetsPassTheirNameFiltersAndAreSorted) {
    // Builds a command row. The second flag sets reserve flag 3, which matters only when the last
    // argument of learnAbilitiesFromSheet is 1.
    const auto command = [](const char* row, bool com, bool reserve3 = false) {
        return Row{row, {{"u1ComAbility", com ? "1" : "0"}, {"u1RsvFlag3", reserve3 ? "1" : "0"}}};
    };
    addSheet("r_bt_ability", {command("c123", true), command("k999", true), command("c12", true),
                              command("msx01", true), command("abcfr", true), command("abcic", true),
                              command("abctd", true), command("abcwt", true), command("zap", true),
                              command("bolt", true), command("idle", false), command("late", true, true),
                              command("ab", true), command("c123x", true)});
    addSheet("r_btautoablty", {{"a", {}}, {"hp", {}}, {"regen", {{"u1RsvFlag0", "1"}}}});
    FixedName known = name("bolt");
    learnMemberAbility(hero_, &known);
    // "c123x" begins with "c" and three digits: a character code, never taught.
    EXPECT_EQ(6, learnAbilitiesFromSheet(hero_, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"bolt", "c12", "hp", "late", "regen", "zap"}), abilities());
    clearMemberAbilities(hero_);
    // With the flag, reserve flags 3 (commands) and 0 (auto abilities) leave rows out.
    EXPECT_EQ(4, learnAbilitiesFromSheet(hero_, 0, 1));
    EXPECT_EQ((std::vector<std::string>{"bolt", "c12", "hp", "zap"}), abilities());
    EXPECT_EQ(0, learnAbilitiesFromSheet(-1, 0, 0));
}

TEST_F(ApiMembersTest, CountersOfAllSlotsInUseStopAt999999) {
    const std::int32_t mage = m_->addMember(name("mage"), 0);
    ASSERT_GE(mage, 0);
    addMemberCounterAll(999990);
    addMemberCounterAll(5);
    EXPECT_EQ(m_->getMember(hero_)->points, 999995);
    // Adding INT32_MAX to 999,995 would overflow 32 bits, so the limit has to be applied without
    // first forming that sum in an int.
    addMemberCounterAll(INT32_MAX);
    EXPECT_EQ(m_->getMember(hero_)->points, 999999);
    EXPECT_EQ(m_->getMember(mage)->points, 999999);
    addMemberCounterAll(-1000000);
    // Only the upper end is limited: 999,999 - 1,000,000 stays at -1 and is not raised to 0.
    EXPECT_EQ(m_->getMember(mage)->points, -1);
    // A slot taken later starts from 0.
    const std::int32_t pet = m_->addMember(name("pet"), 0);
    EXPECT_EQ(m_->getMember(pet)->points, 0);

    const std::int32_t before = m_->getMember(hero_)->recalcCount, petBefore = m_->getMember(pet)->recalcCount;
    recalcAllMembers();
    EXPECT_EQ(m_->getMember(hero_)->recalcCount, before + 1);
    EXPECT_EQ(m_->getMember(pet)->recalcCount, petBefore + 1);

    DatabasePartyManager::destroyInstance();
    // Nothing is left to inspect without the manager; the two calls only have to return.
    addMemberCounterAll(1);
    recalcAllMembers();
}

TEST_F(ApiMembersTest, TextAndExtraNameReadTheMemberRecord) {
    FixedName out = name("junk");
    EXPECT_EQ(getMemberText(hero_), nullptr);
    EXPECT_FALSE(getMemberExtraName(hero_, &out));
    // The output is cleared even when the answer is false, so the "junk" put there does not
    // survive.
    EXPECT_TRUE(out.isEmpty());
    static const char kText[] = "hero text";
    m_->getMember(hero_)->text = kText;
    m_->getMember(hero_)->altName = name("extra");
    // Compares addresses, not characters: the API hands back the pointer stored in the record, so
    // the text must outlive its use. That is why kText is static.
    EXPECT_EQ(getMemberText(hero_), kText);
    const FixedName hero = name("hero"), stranger = name("stranger");
    EXPECT_EQ(getMemberTextByName(&hero), kText);
    EXPECT_EQ(getMemberTextByName(&stranger), nullptr);
    EXPECT_EQ(getMemberTextByName(nullptr), nullptr);
    EXPECT_TRUE(getMemberExtraName(hero_, &out));
    EXPECT_EQ(out, name("extra"));
    EXPECT_FALSE(getMemberExtraName(-1, &out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(getMemberText(5), nullptr);
}

TEST_F(ApiMembersTest, UnknownMembersAnswerAbsent) {
    // 0x100 has a low byte of 0, so an id cut to eight bits would wrongly reach member 0. The
    // others are a negative id and slots nobody has taken.
    for (std::int32_t id : {-1, 2, 0x100, 7}) {
        SCOPED_TRACE(id);
        FixedName n = name("fire"), out = name("junk");
        EXPECT_EQ(0, getMemberParam(id, 1));
        EXPECT_FALSE(setMemberParam(id, 1, 1));
        EXPECT_FALSE(addMemberParam(id, 1, 1));
        EXPECT_EQ(0, setMemberHp(id, 10));
        EXPECT_EQ(0, setMemberQvt(id, 10));
        EXPECT_EQ(0, getMemberLevel(id));
        // The settings answer -1 for an unknown member, while parameters, HP and level answer 0.
        EXPECT_EQ(-1, getMemberSetting2(id));
        EXPECT_EQ(-1, getMemberSetting3(id));
        EXPECT_FALSE(learnMemberAbility(id, &n));
        EXPECT_FALSE(sortMemberAbilities(id));
        EXPECT_FALSE(clearMemberAbilities(id));
        EXPECT_STREQ("", getMemberName(id, &out)->chars);
        std::int32_t count = -1, a = -1, b = -1;
        // A null list with room for 0 names is accepted, and the count is still written as 0.
        getMemberAbilities(id, nullptr, 0, &count);
        EXPECT_EQ(0, count);
        getMemberHpPair(id, &a, &b);
        EXPECT_EQ(0, a);
        EXPECT_EQ(0, b);
    }
    DatabasePartyManager::destroyInstance();
    // Id 0 is in range, so these answers come from the missing manager and not from a rejected id.
    EXPECT_EQ(0, getMemberHp(0));
    EXPECT_EQ(-1, getMemberSetting4(0));
    EXPECT_EQ(0, learnAbilitiesFromSheet(0, 0, 0));
}

}  // namespace
}  // namespace vireo::db::test
