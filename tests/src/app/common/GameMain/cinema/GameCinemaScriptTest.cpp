// The cutscenes' script commands through the game's cinema services: a static method of the
// class "cutscene-editor" with its int answer, and no answer when the class or the method is
// not there (the resource clip then acts as for a script that says nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <app/common/GameMain/cinema/GameCinemaServices.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/ClassTable.h>

#include "CutsceneEditorFixture.h"
#include "JavaTestSupport.h"

namespace vireo {
namespace {

using test::loadCutsceneEditor;

class GameCinemaScriptTest : public lang::java::test::MachineTest {
protected:
    GameCinemaServices services{nullptr};
};

TEST(CutsceneEditorClass, TheNameFillsFifteenBytesAndEndsWithAZero) {
    EXPECT_EQ(std::strlen(cinema::kCutsceneEditorClass), 15u);
    const FixedName name = FixedName::fromText(cinema::kCutsceneEditorClass);
    char bytes[16];
    std::memcpy(bytes, &name, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, "cutscene-editor", 15), 0);
    EXPECT_EQ(bytes[15], 0);
}

TEST_F(GameCinemaScriptTest, AMethodOfTheEditorsClassGivesItsAnswer) {
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    struct Row {
        const char* method;
        bool answers;
        std::int32_t answer;
    } rows[] = {
        {"answer", true, 42},
        {"below", true, -7},
        {"absent", false, 0},  // no such method
        {"", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        std::int32_t answer = 1234;
        EXPECT_EQ(services.callScriptMethod(FixedName::fromText(row.method), &answer), row.answers);
        EXPECT_EQ(answer, row.answers ? row.answer : 1234);
    }
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

TEST_F(GameCinemaScriptTest, WithoutTheClassNothingAnswers) {
    std::int32_t answer = 5;
    EXPECT_FALSE(services.callScriptMethod(FixedName::fromText("answer"), &answer));
    EXPECT_EQ(answer, 5);
    // Nor does a name pair: the proxy binds nothing, as before.
    FixedName character = FixedName::fromText("c001"), spec = FixedName::fromText("s001");
    EXPECT_FALSE(services.callScriptNamePair(FixedName::fromText("answer"), &character, &spec));
    EXPECT_EQ(character, FixedName::fromText("c001"));
    EXPECT_EQ(spec, FixedName::fromText("s001"));
}

TEST_F(GameCinemaScriptTest, ANamePairMethodTakesBothNamesAndAnswersThePairToBind) {
    ASSERT_NE(loadCutsceneEditor(), nullptr);
    struct Row {
        const char* method;
        bool answers;
        const char* character;  // afterwards
        const char* spec;
    } rows[] = {
        {"both", true, "c_new", "s_new"},
        {"specAsCharacter", true, "s001", "s001"},  // the second argument is the spec
        {"characterBack", true, "c001", "s001"},    // a name alone keeps the spec
        {"nothing", false, "c001", "s001"},         // null
        {"empty", false, "c001", "s001"},
        {"tooLong", false, "c001", "s001"},  // more than a name holds
        {"absent", false, "c001", "s001"},   // no such method
        {"answer", false, "c001", "s001"},   // no such method taking two names
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        FixedName character = FixedName::fromText("c001"), spec = FixedName::fromText("s001");
        EXPECT_EQ(services.callScriptNamePair(FixedName::fromText(row.method), &character, &spec), row.answers);
        EXPECT_EQ(character, FixedName::fromText(row.character));
        EXPECT_EQ(spec, FixedName::fromText(row.spec));
    }
    for (int pool = 0; pool < lang::java::kPoolCount; ++pool) EXPECT_EQ(lang::java::testing::poolInUse(pool), 0u);
}

}  // namespace
}  // namespace vireo
