// A damage-source script compiled with javac, run on the script machine through the battle's
// default script services: its events in the life of one source, with the row's arguments.
#include <app/common/lang/java/vm/JavaVm.h>

#include "../DamageSourceFixture.h"
#include "JavaTestSupport.h"

namespace vireo::battle::test {
namespace {

class ScriptTest : public DamageSourceTest {
protected:
    void SetUp() override {
        lang::java::test::initMachine();
        DamageSourceTest::SetUp();
        scene_.realScripts = true;
        ASSERT_NE(lang::java::test::loadFixture("btl/damsrc", "DsProbe"), nullptr);
        context_ = lang::java::JavaVm::acquireContext(lang::java::kPoolAny);
    }
    void TearDown() override {
        if (context_ != nullptr) lang::java::JavaVm::releaseContext(context_);
        DamageSourceTest::TearDown();
        lang::java::test::restoreMachine();
    }
    std::int32_t probe(const char* method) {
        return lang::java::test::callInt(context_, "btl/damsrc/DsProbe", method);
    }
    lang::java::VmContext* context_ = nullptr;
};

TEST_F(ScriptTest, TheScriptSeesTheWholeLifeOfItsSource) {
    rows({{"scripted", {{"s16ScriptId", "DsProbe"}, {"i16ScArg0", "7"}, {"i16ScArg1", "-3"}, {"i16SustainFrame", "3"}}},
          {"missing", {{"s16ScriptId", "NoSuchScript"}, {"i16SustainFrame", "1"}}}});
    const std::int32_t owner = chara(0);
    const std::int32_t h = create(owner, -1, "scripted");
    ASSERT_NE(h, -1);
    EXPECT_EQ(probe("inits"), 1);
    EXPECT_EQ(probe("lastHandle"), h);
    EXPECT_EQ(probe("lastArgs"), 7 * 1000 - 3);
    for (int i = 0; i < 6 && source(h) != nullptr; ++i) frame();
    EXPECT_EQ(source(h), nullptr);
    EXPECT_EQ(probe("activates"), 1);
    EXPECT_GE(probe("mains"), 3);
    EXPECT_EQ(probe("deactivates"), 1);
    EXPECT_EQ(probe("releases"), 1);
    EXPECT_EQ(probe("lastHandle"), h);
    // A script the machine does not have leaves the source without one.
    const std::int32_t m = create(owner, -1, "missing");
    ASSERT_NE(m, -1);
    EXPECT_STREQ(source(m)->scriptPath, "");
}

}  // namespace
}  // namespace vireo::battle::test
