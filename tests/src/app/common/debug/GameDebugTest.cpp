/*
 * Checks the stepping of the party level, the text answers of the battle command, and the debug
 * start-up that prepares a finished game. The command tests publish no services; the start-up
 * tests publish a Recording, run the code and withdraw the pointer before the recorder goes out of
 * scope. The recorder keeps separate logs for lookups, flags and equipment, and one common log for
 * the order across its setters.
 */
#include <app/common/debug/GameDebug.h>

#include <app/common/debug/DebugCommandServices.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dbg = ::vireo::debug;
namespace term = ::vireo::debug::terminal;

namespace {

// A sum outside 0 to 50 goes to the opposite end: 10 + 45 = 55 gives 0 and 10 - 20 = -10 gives 50.
// The ends themselves are valid, so 10 + 40 stays 50 and 10 - 10 stays 0. A step of 0 is a case of
// its own and jumps to the maximum.
TEST(PartyLevel, StepsWrapAtBothEnds) {
    struct Case {
        int delta, expected;
    };
    // Last level 10, maximum 50.
    const Case cases[] = {{5, 15}, {40, 50}, {45, 0}, {-10, 0}, {-20, 50}, {0, 50}};
    for (const Case& c : cases) EXPECT_EQ(dbg::nextPartyLevel(10, 50, c.delta), c.expected) << c.delta;
}

class Collect : public term::IOutputStream {
public:
    // The text is copied into a std::string, so the lines outlive the shell's own string.
    void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
    std::vector<std::string> lines;
};

// Calls the command directly with arguments that are already split, bypassing a shell; a fresh
// output for each call keeps the answers apart.
std::vector<std::string> run(const char* word, std::vector<term::ShellString> args) {
    Collect out;
    dbg::battleCommand().execute(word, args, out);
    return out.lines;
}

TEST(BattleCommand, AnswersOnTheOutputWithoutADatabase) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(run("item", {"add"}), Lines{});  // too few arguments: nothing
    EXPECT_EQ(run("item", {"add", "itm_potion_that_is_long"}), Lines{"Error: unknown item"});
    EXPECT_EQ(run("item", {"space", "itm_potion"}), Lines{"Error: unknown item"});
    // This command needs a third argument, the ability, so two are answered with silence.
    EXPECT_EQ(run("ability", {"add", "hal"}), Lines{});
    EXPECT_EQ(run("ability", {"teach", "hal", "fire"}), Lines{});
    // Only "lock" gets as far as looking for the member and reports that it is missing; "teach"
    // with the same arguments writes nothing.
    EXPECT_EQ(run("ability", {"lock", "hal", "fire"}), Lines{"Error: unknown member"});
    EXPECT_EQ(run("other", {"add", "x", "y"}), Lines{});
}

}  // namespace

namespace {

// Records the calls of the debug start-up; its party holds only the members named.
class Recording final : public dbg::DebugCommandServices {
public:
    explicit Recording(std::vector<std::string> party) : party_(std::move(party)) {}
    // The item queries answer as an empty game would; the start-up tests do not look at them.
    bool findItem(const char*, dbg::DebugItem*) override { return false; }
    std::uint32_t itemSheetRowCount() override { return 0; }
    const char* itemSheetRowName(std::uint32_t) override { return nullptr; }
    std::int32_t countItemsInBag(std::uint32_t) override { return 0; }
    std::int32_t heldItemCount(const char*) override { return 0; }
    std::int32_t emptyBagEntries(std::uint32_t) override { return 0; }
    bool addItem(const char*, std::int32_t, std::int32_t) override { return true; }
    bool removeItem(const char*, std::int32_t) override { return true; }
    void normaliseBag(std::uint32_t) override {}
    // The name is logged before the search, so lookups that fail are recorded too. The answer is
    // the position in the party, or -1 when the name is absent.
    std::int32_t findPartyMember(const char* name) override {
        asked.emplace_back(name);
        for (std::size_t i = 0; i < party_.size(); ++i)
            if (party_[i] == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    bool teachAbility(std::int32_t, const char*) override { return true; }
    bool forgetAbility(std::int32_t, const char*) override { return true; }
    // An attempt is logged as member/slot/name, such as "1/0/wea_hal_001", before the answer is
    // chosen, so a refused weapon still appears in both logs.
    bool equipFromScript(std::int32_t member, std::int32_t slot, const char* name) override {
        equipped.push_back(std::to_string(member) + "/" + std::to_string(slot) + "/" + name);
        steps.push_back("equip " + equipped.back());
        return refuseEquip_ == false;
    }
    void setPartyMoney(std::int64_t money) override { steps.push_back("money " + std::to_string(money)); }
    void addPartyPoints(std::int64_t points) override { steps.push_back("points " + std::to_string(points)); }
    // The flags log keeps the bare name, while the value goes only into the common log.
    bool setEventFlag(const char* name, std::int32_t value) override {
        flags.emplace_back(name);
        steps.push_back("flag " + std::string(name) + " " + std::to_string(value));
        return true;
    }
    void setQuestStatesFromControlSheet() override { steps.emplace_back("quests"); }
    bool fillBattleScores() override {
        steps.emplace_back("scores");
        return true;
    }
    bool callScriptInt(const char*, const char*, std::int32_t*) override { return false; }
    bool callScriptIntFlag(const char*, const char*, std::int32_t, bool) override { return false; }

    std::vector<std::string> asked;
    std::vector<std::string> flags;
    std::vector<std::string> equipped;
    std::vector<std::string> steps;
    bool refuseEquip_ = false;

private:
    std::vector<std::string> party_;
};

TEST(DebugSetup, EquipsTheHeroineFoundByHerNameWithHerWeapon) {
    EXPECT_STREQ(dbg::debugHeroineCharaName, "halcyra");
    EXPECT_STREQ(dbg::debugHeroineWeapon, "wea_hal_001");
    struct Case {
        std::vector<std::string> party;
        // The party position that debugEquipHeroine returns, also the first number of the equip
        // entry: second in the party means 1 and "1/0/wea_hal_001". With -1 no equip call may
        // follow.
        std::int32_t member;
        std::vector<std::string> equipped;  // both the step alone and the whole start-up
    };
    const Case cases[] = {{{"grell", "halcyra"}, 1, {"1/0/wea_hal_001", "1/0/wea_hal_001"}},
                          {{"halcyra"}, 0, {"0/0/wea_hal_001", "0/0/wea_hal_001"}},
                          {{"grell", "orrin"}, -1, {}},
                          {{}, -1, {}}};
    for (const Case& c : cases) {
        Recording services(c.party);
        dbg::setDebugCommandServices(&services);
        EXPECT_EQ(dbg::debugEquipHeroine(), c.member) << c.party.size();
        // The whole start-up asks for her too, and a missing heroine does not stop the rest.
        dbg::runDebugSetup();
        dbg::setDebugCommandServices(nullptr);
        // One lookup comes from the direct call and one from the start-up. Both are made even for
        // an empty party.
        EXPECT_EQ(services.asked, (std::vector<std::string>{"halcyra", "halcyra"}));
        EXPECT_EQ(services.equipped, c.equipped);
        // A single entry, because the direct call sets no flag.
        EXPECT_EQ(services.flags, std::vector<std::string>{"flg_sys_fined"});
    }
}

// Money and points first, then the quests, the heroine's weapon, the scores and last the flag
// of a finished game; a party without her skips only her weapon.
TEST(DebugSetup, RunsItsStepsInOrder) {
    const std::vector<std::string> withHer = {"money 999999999", "points 999999", "quests", "equip 0/0/wea_hal_001",
                                              "scores", "flag flg_sys_fined 1"};
    const std::vector<std::string> withoutHer = {"money 999999999", "points 999999", "quests", "scores",
                                                 "flag flg_sys_fined 1"};
    for (const bool present : {true, false}) {
        Recording services(present ? std::vector<std::string>{"halcyra"} : std::vector<std::string>{"grell"});
        dbg::setDebugCommandServices(&services);
        dbg::runDebugSetup();
        dbg::setDebugCommandServices(nullptr);
        // Comparing the whole list checks the order and also that no recorded step was added or
        // repeated.
        EXPECT_EQ(services.steps, present ? withHer : withoutHer);
    }
}

TEST(DebugSetup, ARefusedWeaponIsReportedAndTheSetUpGoesOn) {
    Recording services({"halcyra"});
    services.refuseEquip_ = true;
    dbg::setDebugCommandServices(&services);
    // The message can be captured only with the log started and its switch on; both have to happen
    // before the call below.
    vireo::initDebugLog();
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    {
        plat::os::testing::DebugOutputCapture capture;
        // The result is still the member's position, 0: a refused weapon shows in the log and not
        // in the return value.
        EXPECT_EQ(dbg::debugEquipHeroine(), 0);
        EXPECT_NE(capture.Text().find("\"halcyra\" could not be equipped with \"wea_hal_001\""), std::string::npos)
            << capture.Text();
    }
    // The option word is process-wide, so the switch is turned off again before the test goes on.
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    dbg::runDebugSetup();
    dbg::setDebugCommandServices(nullptr);
    EXPECT_EQ(services.flags, std::vector<std::string>{"flg_sys_fined"});
    // Two attempts, one direct and one from the start-up: a refusal does not keep the weapon from
    // being tried again.
    EXPECT_EQ(services.equipped.size(), 2u);
}

}  // namespace
