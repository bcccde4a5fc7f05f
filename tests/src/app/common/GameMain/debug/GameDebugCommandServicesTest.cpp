// The debug commands reach the game database through the program's services: with them
// installed an item the sheet holds is found and added, a party member is found; without
// them the same commands find nothing.
#include <app/common/GameMain/debug/GameDebugCommandServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DebugDatabase.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/debug/GameDebug.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../db/DbSheetFixture.h"

namespace vireo::db::test {
namespace {

namespace term = ::vireo::debug::terminal;

class Collect : public term::IOutputStream {
public:
    void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
    std::vector<std::string> lines;
};

std::vector<std::string> run(const char* word, std::vector<term::ShellString> args) {
    Collect out;
    ::vireo::debug::battleCommand().execute(word, args, out);
    return out.lines;
}

class GameDebugCommandServicesTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        addSheet("r_item", {{"a_herb", {{"u8ItemCategory", "0"}}}});
        DatabasePartyManager::createInstance();
        DatabaseEquipmentManager::createInstance();
        const std::int32_t hero = DatabasePartyManager::instance()->addMember(name("hero"), 0);
        ASSERT_EQ(1, joinParty(hero, -1, -1));
    }
    void TearDown() override {
        installGameDebugCommandServices(false);
        DatabaseEquipmentManager::destroyInstance();
        DatabasePartyManager::destroyInstance();
        DbSheetTest::TearDown();
    }
};

TEST_F(GameDebugCommandServicesTest, CommandsReachTheDatabaseOnlyWhileInstalled) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(run("item", {"add", "a_herb", "3"}), Lines{"Error: unknown item"});
    EXPECT_EQ(run("ability", {"lock", "hero", "fire"}), Lines{"Error: unknown member"});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 0);

    installGameDebugCommandServices(true);
    EXPECT_EQ(run("item", {"add", "a_herb", "3"}), Lines{});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 3);
    EXPECT_EQ(run("item", {"del", "a_herb", "1"}), Lines{});
    EXPECT_EQ(::vireo::db::heldItemCount("a_herb"), 2);
    EXPECT_EQ(run("ability", {"lock", "hero", "fire"}), Lines{});
    EXPECT_EQ(run("item", {"add", "z_unknown"}), Lines{"Error: unknown item"});
}

}  // namespace
}  // namespace vireo::db::test
