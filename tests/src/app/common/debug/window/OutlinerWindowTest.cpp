// The outliner, skeleton and joint windows over a world of real engine actors (models
// without drawables: no skeleton).
#include "DebugWindowFixture.h"

#include <app/common/debug/window/JointWindow.h>
#include <app/common/debug/window/OutlinerWindow.h>
#include <app/common/debug/window/SkeletonWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <string>
#include <vector>

namespace debug_window_test {
namespace {

using vireo::debug::OutlinerWindow;

// The texts are copied into strings, so the comparisons below test contents rather than pointers,
// and the result outlives the nodes it was read from.
std::vector<std::string> RootTexts(const OutlinerWindow& w) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < w.tree.roots.Count(); ++i) out.push_back(w.tree.roots.At(i)->text.Data());
    return out;
}

TEST_F(DebugWindowTest, TheOutlinerFollowsTheWorldsActorsInContainerOrder) {
    SO::Actor* hero = AddActor("hero");
    SO::Actor* npc = AddActor("npc01");
    auto* window = Open(new OutlinerWindow());
    EXPECT_STREQ(vireo::debug::shiftJis("アウトライナー"), window->title.GetText());
    EXPECT_EQ(250, window->width);
    EXPECT_EQ(500, window->height);
    EXPECT_EQ((std::vector<std::string>{"hero", "npc01"}), RootTexts(*window));
    // This node belongs to "hero" and is fetched while it still stands at index 0. Once Step has
    // run, the pointer is compared with null at most and not read through.
    ch::TreeNode* heroNode = window->tree.roots.At(0);
    // One actor goes and another comes before a single Step. The world holds two actors before and
    // after, so an update that compared counts alone would see no change and keep the old nodes.
    RemoveActor(hero);
    SO::Actor* late = AddActor("late");
    Step();
    // "npc01" moves up from index 1 to 0 and "late" is appended behind it: the surviving node
    // keeps its place in the order and the new one goes last.
    EXPECT_EQ((std::vector<std::string>{"npc01", "late"}), RootTexts(*window));
    // A new actor at a freed actor's address gets a node of its own.
    if (late == hero) {
        EXPECT_NE(nullptr, heroNode);
    }
    // The casts hold because the roots of this tree are ActorRootNode objects. The actor pointers
    // are compared as well as the texts, since a node could show the right name and still refer to
    // the actor that left.
    EXPECT_EQ(npc, static_cast<OutlinerWindow::ActorRootNode*>(window->tree.roots.At(0))->actor);
    EXPECT_EQ(late, static_cast<OutlinerWindow::ActorRootNode*>(window->tree.roots.At(1))->actor);
}

TEST_F(DebugWindowTest, AnActorWithoutSkeletonHasAnEmptySkeletonNode) {
    AddActor("hero");
    auto* window = Open(new OutlinerWindow());
    ASSERT_EQ(1, window->tree.roots.Count());
    ch::TreeNode* actorNode = window->tree.roots.At(0);
    ASSERT_EQ(1, actorNode->children.Count());
    auto* skeletonNode = static_cast<OutlinerWindow::JointNode*>(actorNode->children.At(0));
    // Index -1 marks the node that stands for the skeleton as a whole rather than for a joint; the
    // number in its text is the joint count.
    EXPECT_EQ(-1, skeletonNode->index);
    EXPECT_STREQ("skeleton(0)", skeletonNode->text.Data());
    // Before the first expansion a placeholder child is present. Expand takes it away and puts the
    // joints in its place; with none to put there, the child count goes from 1 to 0.
    ASSERT_EQ(1, skeletonNode->children.Count());
    EXPECT_STREQ("DUMMY", skeletonNode->children.At(0)->text.Data());
    skeletonNode->Expand();
    EXPECT_EQ(0, skeletonNode->children.Count());  // no joints: no expander left
    skeletonNode->Expand();                         // a second expansion builds nothing
    EXPECT_EQ(0, skeletonNode->children.Count());
    // Counted with the outliner already open, so an equal count after the activation means that no
    // further window was added.
    const std::int32_t windows = ch::desktop->GetChildCount();
    skeletonNode->OnActivate();  // the skeleton node opens nothing
    Step();
    EXPECT_EQ(windows, ch::desktop->GetChildCount());
}

// A node whose actor left in the same toolkit update is activated and expanded before the
// window's update drops it: neither reads the actor.
TEST_F(DebugWindowTest, NodesOfAnActorThatLeftDoNothing) {
    SO::Actor* hero = AddActor("hero");
    auto* window = Open(new OutlinerWindow());
    const std::int32_t windows = ch::desktop->GetChildCount();
    // Both node pointers are good only until the Step below, because that update drops the nodes.
    // Everything done with them has to come before it.
    auto* actorNode = static_cast<OutlinerWindow::ActorRootNode*>(window->tree.roots.At(0));
    auto* skeletonNode = static_cast<OutlinerWindow::JointNode*>(actorNode->children.At(0));
    RemoveActor(hero);
    actorNode->OnActivate();
    skeletonNode->Expand();
    EXPECT_EQ(0, skeletonNode->children.Count());
    Step();
    EXPECT_EQ(0, window->tree.roots.Count());
    EXPECT_EQ(windows, ch::desktop->GetChildCount());
}

TEST_F(DebugWindowTest, TheOutlinerIsEmptyWithoutAWorld) {
    // The world goes before the window is made, so both the construction and the opening have to
    // cope without one.
    app_->world.reset();
    auto* window = Open(new OutlinerWindow());
    EXPECT_EQ(0, window->tree.roots.Count());
    EXPECT_TRUE(OnDesktop(window));
}

}  // namespace
}  // namespace debug_window_test


namespace debug_window_test {
namespace {

using vireo::debug::JointWindow;
using vireo::debug::SkeletonWindow;

TEST_F(DebugWindowTest, ASkeletonWindowWithNothingSelectedShowsDashesAndClosesWhenItsActorLeaves) {
    SO::Actor* hero = AddActor("hero");
    auto* window = Open(new SkeletonWindow(hero));
    EXPECT_STREQ("Skeleton [hero]", window->title.GetText());
    EXPECT_EQ(320, window->width);
    EXPECT_EQ(240, window->height);
    EXPECT_EQ(0, window->joints.list.GetItemCount());  // no skeleton: no joints
    for (const ch::Text& value : window->values) EXPECT_STREQ("--", value.GetText());
    // The value panel: each heading above its values.
    const ch::Container* panel = window->values[0].parent;
    ASSERT_NE(nullptr, panel);
    // Twelve children in order: four headings and eight values. "bind" has three values, "local"
    // two, "pre" one and "global" two, and 4 + 3 + 2 + 1 + 2 = 12.
    const char* order[] = {"bind", "--", "--", "--", "local", "--", "--", "pre", "--", "global", "--", "--"};
    ASSERT_EQ(12, panel->GetChildCount());
    for (int i = 0; i < 12; ++i)
        EXPECT_STREQ(order[i], static_cast<const ch::Text*>(panel->GetChild(i))->GetText()) << i;
    EXPECT_TRUE(OnDesktop(window));
    RemoveActor(hero);
    Step();
    EXPECT_FALSE(OnDesktop(window));
}

TEST_F(DebugWindowTest, AJointWindowWithoutItsJointClosesAtItsFirstUpdate) {
    SO::Actor* hero = AddActor("hero");
    // The order of the cases matters. The one that removes the actor comes last, because the first
    // two need it still in the world; after that, hero is just an address to look up.
    struct Case {
        const char* name;
        std::int32_t index;
        bool removeFirst;
    } cases[] = {{"no skeleton", 0, false}, {"a negative index", -1, false}, {"the actor left", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeFirst) RemoveActor(hero);
        EXPECT_EQ(nullptr, JointWindow::findJoint(hero, c.index));
        auto* window = new JointWindow(hero, c.index);
        // The window is added directly and its title read before a Step, which makes the state
        // between adding and the first update visible: still on the desktop, but without a title.
        ASSERT_TRUE(ch::AddWindow(window));
        EXPECT_EQ(nullptr, window->title.GetText());  // left empty
        Step();
        EXPECT_FALSE(OnDesktop(window));
    }
}

}  // namespace
}  // namespace debug_window_test
