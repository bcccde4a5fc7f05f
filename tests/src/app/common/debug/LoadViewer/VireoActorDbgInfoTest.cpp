// The actor information page: how the selection follows an actor by name and steps, its
// tables, the motion-layer lines, and the panel over a world of real actors.
#include "ViewerFixture.h"
#include "WorldDouble.h"

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/VireoActorDbgInfo.h>

#include <cstdio>

namespace viewer_test {
namespace {

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new ProgramSpaces);

using lv::ViewerKind;
using Info = lv::VireoActorDbgInfo;

// The vector owns the names, so a test keeps it in a local for as long as choose reads through
// data().
std::vector<FixedName> Names(std::initializer_list<const char*> names) {
    std::vector<FixedName> out;
    for (const char* n : names) out.push_back(FixedName::fromText(n));
    return out;
}

// A Selection carries the remembered name, its index, the candidate count and a pending step from
// one choose call to the next. The name decides who stays selected; the index merely follows it.
TEST(ActorInfoSelection, FollowsTheActorByNameAndRestartsOnlyOnAStep) {
    Info::Selection s;
    auto abc = Names({"a", "b", "c"});
    EXPECT_EQ(Info::choose(s, abc.data(), 3), 0) << "nothing remembered: the first";
    EXPECT_EQ(s.name, FixedName::fromText("a"));
    s.step = 1;
    // Step 1 from index 0 gives 1, the actor "b". The step is consumed by the call, so calling
    // again with the same names would not move on.
    EXPECT_EQ(Info::choose(s, abc.data(), 3), 1);
    EXPECT_EQ(s.step, 0);
    // The selected actor leaves: nothing is selected until a step is asked for.
    auto ac = Names({"a", "c"});
    // "b" is remembered but missing from the new list, so the result is -1 while count still
    // follows the list. The repeated call shows that the selection does not recover by itself.
    EXPECT_EQ(Info::choose(s, ac.data(), 2), -1);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(Info::choose(s, ac.data(), 2), -1);
    s.step = 1;
    // The lost selection has no position to step from, so step 1 lands on index 0 and not on 1.
    EXPECT_EQ(Info::choose(s, ac.data(), 2), 0) << "a step restarts at the first candidate";
    EXPECT_EQ(s.name, FixedName::fromText("a"));
    EXPECT_EQ(s.step, 0);
    // Moving from index 2 to 0 keeps the actor.
    Info::Selection t;
    t.step = 2;
    // On a fresh selection the step counts from the first candidate: 0 + 2 = 2, which is "c".
    EXPECT_EQ(Info::choose(t, abc.data(), 3), 2);
    auto cab = Names({"c", "a", "b"});
    EXPECT_EQ(Info::choose(t, cab.data(), 3), 0);
    EXPECT_EQ(t.name, FixedName::fromText("c"));
    // Steps wrap both ways.
    t.step = -4;
    // "c" is at index 0 here, and 0 - 4 wrapped into three candidates is 2.
    EXPECT_EQ(Info::choose(t, cab.data(), 3), 2);
    t.step = 7;
    // 2 + 7 = 9, which wraps to 0 with three candidates.
    EXPECT_EQ(Info::choose(t, cab.data(), 3), 0);
    // No candidates at all clears everything.
    EXPECT_EQ(Info::choose(t, cab.data(), 0), -1);
    EXPECT_TRUE(t.name.isEmpty());
    EXPECT_EQ(t.index, 0);
    EXPECT_EQ(t.count, 0);
}

TEST(ActorInfoTables, TalkKindsAndMoveStates) {
    char talk[16];
    // 0 and 61 have names. 62 and -1 do not and fall back to eight lowercase hex digits of the
    // 32-bit value: 62 is 0x3e, hence "0000003e".
    const std::pair<std::int32_t, const char*> talks[] = {{0, "DIRECT"}, {61, "AUTO_TALK"}, {62, "0000003e"}, {-1, "ffffffff"}};
    for (const auto& [kind, text] : talks) {
        Info::talkKindName(kind, talk);
        EXPECT_STREQ(talk, text) << kind;
    }
    char move[48];
    char padded[48];
    std::snprintf(padded, sizeof padded, "%-40s", "MOVESTOP");
    // The name is looked up by the low byte: 18 is 0x12, so 0x112 reads the same. A state without
    // a name prints whole and in decimal, 0x104 as "260" and not as "4". Named states are padded
    // to 40 columns, numbers are not.
    const std::pair<std::int32_t, std::string> moves[] = {{4, "4"}, {18, padded}, {0x112, padded}, {0x104, "260"}};
    for (const auto& [state, text] : moves) {
        Info::moveStateName(state, move);
        EXPECT_EQ(std::string(move), text) << state;
    }
}

// Puts a world with a real actor container behind the page. The world is a member and so outlives
// TearDown, which unregisters it first.
class ActorInfoTest : public ViewerManagerTest {
protected:
    void SetUp() override {
        ViewerManagerTest::SetUp();
        lv::testing::setWorld(&world_);
        // Every actor passes this rule, so an actor missing from the panel was dropped by some
        // other test, such as the one on its name.
        lv::testing::setActorCandidateRule([](::Varn::Kiva::Engine::Fw::SceneObject::Actor&) { return true; });
    }
    void TearDown() override {
        // The manager goes first, while the world and the rule are still set. The pointer is
        // cleared so that the base TearDown does not meet a deleted object.
        delete manager_;
        manager_ = nullptr;
        lv::testing::setActorCandidateRule(nullptr);
        lv::testing::setWorld(nullptr);
        ViewerManagerTest::TearDown();
    }
    World world_;
};

TEST_F(ActorInfoTest, TwentyMotionLayersShowTheLastTwelveLastFirst) {
    manager_->setViewerEnabled(ViewerKind::VireoActorDbgInfo, true);
    Info* page = Info::instance();
    ASSERT_NE(page, nullptr);
    std::vector<Info::MotionLayer> layers(20);
    for (int i = 0; i < 20; ++i) {
        Info::MotionLayer& l = layers[std::size_t(i)];
        std::snprintf(l.name, sizeof l.name, "mot%02d", i);
        l.action = i % 2 == 1;
        // Frame and length are shown divided by 10000: 150000 prints as 15.00 and 600000 as 60.
        l.frame = 150000.0f;
        l.length = 600000.0f;
        // Above two digits, so the column shows 99.
        l.loops = 120;
        l.repeat = true;
        l.speed = 1.0f;
        l.state = i % 6;
    }
    page->writeMotionLayers(layers.data(), 20);
    char expect[256];
    std::snprintf(expect, sizeof expect, "%s%-16s %s %7.2f %5.0f  %2d     %s   %4.1f   %s %s", "  (20)     ", "mot19", "acc",
                  15.0, 60.0, 99, "\x81\x9b", 1.0, "Run  ", "");
    EXPECT_STREQ(page->line(15), expect);
    std::snprintf(expect, sizeof expect, "%s%-16s %s %7.2f %5.0f  %2d     %s   %4.1f   %s %s", "           ", "mot08", "mcc",
                  15.0, 60.0, 99, "\x81\x9b", 1.0, "Stop ", "");
    EXPECT_STREQ(page->line(37), expect);
    EXPECT_NE(std::string(page->line(19)).find("None "), std::string::npos) << "state 5 has no name";
    for (int line = 16; line <= 36; line += 2) EXPECT_STREQ(page->line(line), "");
    page->writeMotionLayers(layers.data(), 1);
    EXPECT_STREQ(page->line(17), "");
}

TEST_F(ActorInfoTest, ThePanelShowsTheSelectionStepsFromTheShellAndNeverTakesLbgActors) {
    // "lbg_rock" is left out although the rule accepts it, while "xlbg_guard" stays: the name is
    // tested at its start, not anywhere inside. That leaves two candidates, hence "[1/2]".
    world_.actors->CreateActor("lbg_rock", 2);
    world_.actors->CreateActor("hero", 1);
    world_.actors->CreateActor("xlbg_guard", 1);
    manager_->setViewerEnabled(ViewerKind::VireoActorDbgInfo, true);
    Info* page = Info::instance();
    probe::clearJournal();
    manager_->update();
    // After update alone the page still has its small size; the draw is what brings it to 910 by
    // 384.
    EXPECT_EQ(page->getWidth(), 1211u);
    EXPECT_EQ(page->getHeight(), 18u);
    manager_->draw();
    EXPECT_EQ(page->getWidth(), 910u);
    EXPECT_EQ(page->getHeight(), 384u);
    std::vector<Line> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "[1/2]  hero             [uid:-1]");
    EXPECT_EQ(lines[0].x, 32 + 5);
    EXPECT_EQ(lines[0].y, 16 + 5);
    // The last line stands below the physics lines, never at line 42's place.
    const Line& last = lines.back();
    EXPECT_EQ(last.text, "Face --  Ground --  Foot --  Exp -- Kine --");
    EXPECT_EQ(last.x, 32 + 5 + 22);
    EXPECT_EQ(last.y, 16 + 5 + 408);
    for (const Line& l : lines) EXPECT_NE(l.y, 16 + 5 + 360) << l.text;

    namespace term = ::vireo::debug::terminal;
    // Collects what the command prints. A step that succeeds prints nothing, so an empty list
    // means success.
    struct Out : term::IOutputStream {
        void write(const term::ShellString& text) override { lines.emplace_back(text.c_str()); }
        std::vector<std::string> lines;
    } out;
    lv::viewerCommand().execute("viewer", {"actor", "next"}, out);
    EXPECT_TRUE(out.lines.empty());
    // The command leaves a step behind, and the panel text is checked after the next update has
    // applied it.
    manager_->update();
    EXPECT_EQ(std::string(page->line(1)).substr(0, 18), "[2/2]  xlbg_guard ");
    lv::viewerCommand().execute("viewer", {"actor", "prev"}, out);
    manager_->update();
    EXPECT_EQ(std::string(page->line(1)).substr(0, 12), "[1/2]  hero ");
    manager_->setViewerEnabled(ViewerKind::VireoActorDbgInfo, false);
    // With the page closed there is no selection to step, and the command answers with one line
    // instead.
    lv::viewerCommand().execute("viewer", {"actor", "next"}, out);
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_EQ(out.lines[0], "viewer: VireoActorDbgInfo is not open");
}

}  // namespace
}  // namespace viewer_test
