#include <app/common/debug/GameDebug.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbg = ::vireo::debug;
namespace term = ::vireo::debug::terminal;

namespace {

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
    void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
    std::vector<std::string> lines;
};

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
    EXPECT_EQ(run("ability", {"add", "hal"}), Lines{});
    EXPECT_EQ(run("ability", {"teach", "hal", "fire"}), Lines{});
    EXPECT_EQ(run("ability", {"lock", "hal", "fire"}), Lines{"Error: unknown member"});
    EXPECT_EQ(run("other", {"add", "x", "y"}), Lines{});
}

}  // namespace
