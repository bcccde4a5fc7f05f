// Battle scripts reach the battle through the native table the program installs: the
// "Battle" and "Chara" classes of the built-in package bind their calls to the battle main
// object's dispatchers, numbers and names arriving in argument order.
#include <app/common/GameMain/script/ScriptNativeClasses.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/sound/GeneralSe.h>
#include <gtest/gtest.h>

#include "JavaTestSupport.h"

namespace vireo {
namespace {

namespace java = lang::java;

class BattleNatives : public java::test::MachineTest {
protected:
    void SetUp() override {
        std::size_t size = 0;
        const std::uint8_t* package = resident::nativeClassPackage(&size);
        ASSERT_EQ(nullptr, resident::registerScriptNativeClasses(package, size, table_));
        ASSERT_NE(nullptr, java::test::loadFixture("btlnative", "BattleCaller"));
        battle::setBattleServices(&services_);
    }
    void TearDown() override {
        if (battle::BattleMain::instance() != nullptr) battle::destroyBattleMain();
        battle::setBattleServices(nullptr);
        resident::releaseScriptNativeClasses(table_);
        java::test::MachineTest::TearDown();
    }
    std::int32_t call(const char* method, std::int32_t count = 0, std::int32_t arg0 = 0, std::int32_t arg1 = 0) {
        java::VmContext* c = java::JavaVm::acquireContext(java::kPoolAny);
        const java::VmHostArg a[2] = {{java::kHostInt, static_cast<std::uint32_t>(arg0), nullptr},
                                      {java::kHostInt, static_cast<std::uint32_t>(arg1), nullptr}};
        java::VmSlot result{};
        EXPECT_EQ(0, java::callByName(c, "BattleCaller", method, a, count, &result, java::kHostInt)) << method;
        java::JavaVm::releaseContext(c);
        return static_cast<std::int32_t>(result.value);
    }
    battle::BattleServices services_;
    java::LoadedClass* table_[resident::kNativeClassCount] = {};
};

TEST_F(BattleNatives, WithoutABattleEveryCallAnswersZero) {
    EXPECT_EQ(0, call("lightScale", 1, 57));
    EXPECT_EQ(0, call("playSound"));
    EXPECT_EQ(0, call("readChara", 2, 126, 0));
}

TEST_F(BattleNatives, ABattleScriptReachesTheBattleAndItsCharacters) {
    battle::BattleMain* b = battle::createBattleMain();
    EXPECT_EQ(57, call("lightScale", 1, 57));
    EXPECT_FALSE(b->flag(72));
    EXPECT_EQ(0, call("lightScale", 1, 0));
    EXPECT_TRUE(b->flag(72));

    // The name arrives as the call's sound key and the game sound plays it from set 1.
    sound::testing::takeSound2dCalls();
    EXPECT_EQ(1, call("playSound"));
    const std::vector<sound::Sound2dCall> played = sound::testing::takeSound2dCalls();
    ASSERT_EQ(1u, played.size());
    EXPECT_EQ(FixedName::fromText("general"), played[0].set);
    EXPECT_EQ(FixedName::fromText("se_bt_roar_0001"), played[0].key);
    // A text too long for a name is not cut into a name of another sound.
    EXPECT_EQ(1, call("playLongName"));
    const std::vector<sound::Sound2dCall> refused = sound::testing::takeSound2dCalls();
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(FixedName{}, refused[0].key);

    // A character's call reads the character of its handle; a handle naming nothing answers 0.
    battle::BattleChara* a = battle::BattleMain::getBattleChara(b->createBattleChara());
    ASSERT_NE(nullptr, a);
    a->minHp = 33;
    EXPECT_EQ(33, call("readChara", 2, 126, a->getHandle()));
    EXPECT_EQ(0, call("readChara", 2, 126, 25));
}

}  // namespace
}  // namespace vireo
