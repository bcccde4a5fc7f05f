// A character's ability script over ability and spec rows written by the sheet writer and
// script classes compiled with javac: binding by the game and the downloaded folders, the typed
// events with their answers, and the script value's copy rule.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/script/BattleCharaScript.h>
#include <app/common/lang/java/vm/JavaVm.h>

#include <cstring>
#include <string>

#include "../DamageSourceFixture.h"
#include "JavaTestSupport.h"

namespace vireo::battle::test {
namespace {

namespace java = lang::java;

// The bound of 16 covers a name whose characters are all used and have no terminator.
std::string str(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

// The rows name the script classes and the character's spec picks the downloaded folder, so each
// test only has to bind a row by name and fire events. probe() asks the script class what it
// recorded.
class CharaScriptTest : public DamageSourceTest {
protected:
    void SetUp() override {
        // The machine comes up before the battle and is restored after it, so it is there for as
        // long as the battle can hold a script.
        java::test::initMachine();
        DamageSourceTest::SetUp();
        ASSERT_NE(java::test::loadFixture("btl/ability", "abProbe"), nullptr);
        ASSERT_NE(java::test::loadFixture("btldlc/m001/ability", "abDlc"), nullptr);
        db::test::addSheet("r_bt_ability", {{"abScripted", {{"sScriptId", "abProbe"}, {"i16ScriptArg0", "3"},
                                                             {"i16ScriptArg1", "-2"}}},
                                            {"abPlain", {{"u8AblSndKind", "1"}}},
                                            {"abDlcOnly", {{"sScriptId", "abDlc"}}},
                                            {"abMissing", {{"sScriptId", "abNowhere"}}}});
        db::test::addSheet("r_bt_chspec", {{"m001", {{"u4BrkPriority0", "1"}}}, {"m002", {{"u4BrkPriority0", "1"}}}});
        // Runs once both sheets have been added, so that the lookup can find them.
        db::lookUpResidentDatasheets();
        h_ = chara(1);
        ASSERT_TRUE(get(h_)->specHandle.assign(name("m001")));
        context_ = java::JavaVm::acquireContext(java::kPoolAny);
    }
    void TearDown() override {
        // A failed ASSERT in SetUp leaves before the context is taken, and TearDown still runs, so
        // it may be null here.
        if (context_ != nullptr) java::JavaVm::releaseContext(context_);
        DamageSourceTest::TearDown();
        java::test::restoreMachine();
    }
    std::int32_t probe(const char* method) { return java::test::callInt(context_, "btl/ability/abProbe", method); }
    BattleCharaScript& script() { return get(h_)->abilityScript; }
    std::int32_t h_ = -1;
    java::VmContext* context_ = nullptr;
};

TEST_F(CharaScriptTest, AnAbilityScriptAnswersItsEventsWithTheOwner) {
    script().bindByName(h_, name("abScripted"));
    EXPECT_EQ(script().owner, get(h_));
    EXPECT_STREQ(script().getPath(), "btl/ability/abProbe");
    // The two arguments come from the row's i16ScriptArg0 and i16ScriptArg1, sign included.
    EXPECT_EQ(script().script.value(0), 3);
    EXPECT_EQ(script().script.value(1), -2);
    // Two starts answer 10 and then 20, so each event really runs the script and no earlier answer
    // is reused.
    EXPECT_EQ(script().onAbilityStart(), 10);
    EXPECT_EQ(script().onAbilityStart(), 20);
    EXPECT_EQ(probe("lastSelf"), h_);
    EXPECT_EQ(script().onAbilityEnd(), 101);
    EXPECT_EQ(probe("ends"), 1);

    // Starts with text in it, so that an empty answer has to clear the name and not merely leave
    // it alone.
    FixedName out = name("junk");
    struct Case {
        std::int32_t target;
        bool first;
        const char* answer;
    };
    // The longest answer has 15 letters, which fills a 16-character name together with its
    // terminator. The call returns false exactly when the name comes out empty.
    const Case cases[] = {{1, false, "abcdefghijklmno"}, {2, false, ""}, {3, false, "shortName"}, {5, true, "first5"}};
    for (const Case& c : cases) {
        EXPECT_EQ(script().getReplacementName(&out, get(h_), c.target, c.first), c.answer[0] != '\0') << c.target;
        EXPECT_EQ(str(out), c.answer) << c.target;
    }
    EXPECT_TRUE(script().getNamePrefix(&out, 0));
    EXPECT_EQ(str(out), "ab01");
    EXPECT_FALSE(script().getNamePrefix(&out, 1)) << "a null answer";
    EXPECT_EQ(str(out), "");
}

TEST_F(CharaScriptTest, WithoutAScriptTheOwnerStaysAndEventsChangeNothing) {
    script().bindByName(h_, name("abScripted"));
    const std::int32_t other = chara(0);
    // The script object of the first character is bound with another's handle: the owner follows
    // the handle given and is set even though the row has no script.
    script().bindByName(other, name("abPlain"));
    EXPECT_EQ(script().owner, get(other));
    EXPECT_FALSE(script().isBound());
    // The count is taken after the rebinding, so any later start would mean that the earlier class
    // is still being called.
    const std::int32_t before = probe("starts");
    EXPECT_EQ(script().onAbilityStart(), 0);
    EXPECT_EQ(script().onAbilityEnd(), 0);
    FixedName out = name("junk");
    EXPECT_FALSE(script().getReplacementName(&out, get(other), 1, false));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(probe("starts"), before);
    // A script name with no class leaves an empty path.
    script().bindByName(h_, name("abMissing"));
    EXPECT_FALSE(script().isBound());
    EXPECT_STREQ(script().getPath(), "");
    // Only the reset drops the owner; a binding that finds no script keeps it.
    script().reset();
    EXPECT_EQ(script().owner, nullptr);
}

TEST_F(CharaScriptTest, AScriptOnlyInTheDownloadedFolderOfTheSpecBindsThere) {
    // The class is loaded under btldlc/m001 alone, so the path can only come from the character's
    // spec.
    script().bindByName(h_, name("abDlcOnly"));
    EXPECT_STREQ(script().getPath(), "btldlc/m001/ability/abDlc");
    EXPECT_EQ(script().onAbilityStart(), 4242);
    ASSERT_TRUE(get(h_)->specHandle.assign(name("m002")));
    // The folder is chosen while binding, so the new spec takes effect through this second call.
    script().bindByName(h_, name("abDlcOnly"));
    EXPECT_FALSE(script().isBound()) << "another spec's folder";
}

TEST(ScriptValueTest, CopiesOwnTheirTextAndCopyOtherKindsAsTheyAre) {
    ScriptValue text;
    setScriptText(text, "hello");
    ScriptValue copy = ScriptValue::copy(text);
    ASSERT_NE(copy.payload.text, nullptr);
    EXPECT_NE(copy.payload.text, text.payload.text);
    EXPECT_STREQ(copy.payload.text, "hello");
    // The original is released before the copy is read; a shared pointer would show up here.
    resetScriptValue(text);
    EXPECT_STREQ(copy.payload.text, "hello") << "the copy outlives the original";
    resetScriptValue(copy);

    ScriptValue named;
    setScriptText(named, "abName");
    // Kind 18 is set by hand over the same owned text. Its copy must duplicate the text too, or
    // the two resets below would release one pointer twice.
    named.kind = 18;
    ScriptValue namedCopy = ScriptValue::copy(named);
    EXPECT_EQ(namedCopy.kind, 18);
    EXPECT_NE(namedCopy.payload.text, named.payload.text) << "names are owned too: one free each";
    resetScriptValue(named);
    resetScriptValue(namedCopy);

    const ScriptValue f = ScriptValue::ofFloat(2.5f);
    // Compares the raw payload, so the float has to arrive bit for bit.
    EXPECT_EQ(ScriptValue::copy(f).payload.raw, f.payload.raw);
    EXPECT_EQ(ScriptValue::copy(ScriptValue::ofInt(-7)).asInt(), -7);
}

}  // namespace
}  // namespace vireo::battle::test
