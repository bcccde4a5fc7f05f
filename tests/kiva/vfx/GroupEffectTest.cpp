// Group effects over effects of the context: children grown in steps of four, played and ended
// together, refused single-effect queries, and their release.
#include "LogCapture.h"

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Vfx/Kax/BaseActor.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace IVfx = Varn::Kiva::Engine::Vfx::IVfxObject;

// A member whose life ends once its elapsed time reaches lifeLength.
class Member : public Kax::BaseUpdatableEffect {
public:
    explicit Member(Kax::Context* context) : BaseUpdatableEffect(context) {
        context->InsertIntoList(Kax::kListAll, this);
        context->InsertIntoList(Kax::kListException, this);
    }
    // The tests step by 5000, so the default life of 10000 is over in the second update: 5000 goes
    // on, 10000 is no longer below lifeLength. Reaching the length exactly counts as the end.
    std::int32_t UpdateTime_(std::int32_t step) override {
        elapsedTime += step;
        if (elapsedTime < lifeLength) return Kax::kStepFine;
        Stop();
        SetBoth(Kax::kStateLifeEnded);
        return Kax::kStepLifeOver;
    }
    bool SetUnitParameterByName(const char*, std::uintptr_t, std::uintptr_t) override {
        ++parameters;
        return parameterAnswer;
    }
    std::int32_t lifeLength = 10000;
    bool parameterAnswer = true;
    int parameters = 0;
};

struct Counting : IVfx::IEffectListener {
    void OnEffectReleased(Kax::BaseUpdatableEffect*, std::uint32_t) override { ++released; }
    void OnEffectStarted(Kax::BaseUpdatableEffect*) override { ++started; }
    void OnEffectEnded(Kax::BaseUpdatableEffect*) override { ++ended; }
    int released = 0, started = 0, ended = 0;
};

// The fixture keeps raw pointers: the context deletes the groups still alive, and a group deletes
// its children. A test that releases the group must not touch it after the next frame.
class GroupEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<Kax::Manager>(nullptr);
        manager->CreateDefaultContext();
        context = manager->GetDefaultContext();
        group = new Kax::GroupEffect(context, 10);
        group->AddListener(&listener);
    }
    // A group still alive goes with its context.
    void TearDown() override { manager.reset(); }
    // One frame of 5000 time units. Starts, ends and releases are checked after whole frames,
    // since UpdateRoot() and Settle() together carry them out.
    void Frame() {
        context->UpdateRoot(5000);
        context->Settle();
    }
    Member* Add() {
        auto* m = new Member(context);
        group->AddChild(m);
        return m;
    }
    std::unique_ptr<Kax::Manager> manager;
    Kax::Context* context = nullptr;
    Kax::GroupEffect* group = nullptr;
    // Members are destroyed in reverse order, so this listener would be gone before manager.
    // TearDown() resets manager first, while a group being deleted can still report to it.
    Counting listener;
};

TEST_F(GroupEffectTest, WithoutChildrenAGroupHasEndedAndDoesNotPlay) {
    EXPECT_EQ(group->GetEffectKind(), 2);
    EXPECT_TRUE(group->IsEnded());
    EXPECT_FALSE(group->IsPlaying());
    EXPECT_EQ(context->GetGroupCount(), 1);
    EXPECT_TRUE(group->Query49());
}

// The capacity rises when a child no longer fits, by four and not by doubling: four children fit
// in 4, the fifth makes it 8, the ninth 12.
TEST_F(GroupEffectTest, ChildrenGrowTheArrayInStepsOfFour) {
    for (int i = 0; i < 4; ++i) Add();
    EXPECT_EQ(group->GetChildCapacity(), 4);
    Kax::BaseUpdatableEffect* fifth = Add();
    EXPECT_EQ(group->GetChildCapacity(), 8);
    EXPECT_EQ(group->GetChild(4), fifth);
    for (int i = 0; i < 3; ++i) Add();
    EXPECT_EQ(group->GetChildCapacity(), 8);
    Add();
    EXPECT_EQ(group->GetChildCapacity(), 12);
    EXPECT_EQ(group->GetChildCount(), 9);
    EXPECT_EQ(fifth->groupCount, 1);
}

TEST_F(GroupEffectTest, TheGroupStartsOnceAndEndsWhenEveryChildHasEndedAgainAfterARestart) {
    Member* a = Add();
    Member* b = Add();
    // b lives for four updates and a for two, so there is a stretch in which a has ended and the
    // group must not have.
    b->lifeLength = 20000;
    group->Play();
    EXPECT_TRUE(a->IsPlaying() && b->IsPlaying());
    EXPECT_TRUE(group->IsPlaying());
    Frame();
    EXPECT_EQ(listener.started, 1) << "two children started, the group once";
    Frame();
    Frame();
    EXPECT_TRUE(a->IsEnded());
    EXPECT_FALSE(group->IsEnded());
    EXPECT_EQ(listener.ended, 0);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(group->IsEnded());
    EXPECT_EQ(listener.ended, 1);
    // Restart() takes back the ended state at once and lets both notifications fire a second time.
    // After three more frames b can have reached 15000 at most, so the group's second end falls in
    // the last three.
    group->Restart();
    EXPECT_FALSE(group->IsEnded());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(listener.started, 2);
    EXPECT_EQ(listener.ended, 1) << "one child has ended again, the other not yet";
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(listener.ended, 2);
}

TEST_F(GroupEffectTest, SuspendAndResumeReachEveryChild) {
    Member* a = Add();
    Member* b = Add();
    group->Play();
    Frame();
    group->Suspend();
    EXPECT_TRUE(a->HasState(Kax::kStateSuspended) && b->HasState(Kax::kStateSuspended));
    group->Resume();
    EXPECT_FALSE(a->HasState(Kax::kStateSuspended) || b->HasState(Kax::kStateSuspended));
}

TEST_F(GroupEffectTest, SingleEffectQueriesAreRefusedWithTheirOwnLines) {
    Add();
    vfxtest::LogCapture log;
    EXPECT_EQ(group->GetColor().w, 0.0f);
    EXPECT_EQ(group->GetLocalMatrix()[0].x, 1.0f);
    EXPECT_EQ(group->GetResultMatrix()[3].w, 1.0f);
    EXPECT_FALSE(group->SetActorByIndex(0, nullptr));
    EXPECT_EQ(group->GetActor(0), nullptr);
    IVfx::IEffect* effect = group;  // as owners hold it
    EXPECT_FALSE(effect->SetActor("hand", 4, nullptr));
    EXPECT_FALSE(effect->SetActor(0x646E6168u, nullptr));
    EXPECT_EQ(effect->GetFrameTime(), 0u);
    effect->Set2DPosition({1, 2, 3, 4});
    EXPECT_EQ(effect->Get2DPosition().x, 0.0f) << "the placeholder stays";
    EXPECT_EQ(effect->Get2DPosition().w, 0.0f);
    for (const char* line : {"[GroupEffect::SetActor] unhandled.", "[GroupEffect::GetFrameTime] unhandled.",
                             "[GroupEffect::Set2DPosition] unhandled.", "[GroupEffect::Get2DPosition] unhandled."})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_TRUE(log.Contains("[GroupEffect::GetColor] unhandled."));
    bool bare = false;
    // Searching for the text without its bracket would also find a line that has one, so a line
    // counts only if the bracketed form is missing from it.
    for (const auto& line : log.Lines())
        bare |= line.text.find("GroupEffect::GetLocalMatrix] unhandled.") != std::string::npos &&
                line.text.find("[GroupEffect::GetLocalMatrix]") == std::string::npos;
    EXPECT_TRUE(bare) << "printed without the opening bracket";
    EXPECT_TRUE(log.Contains("GroupEffect::GetResultMatrix] unhandled."));
}

TEST_F(GroupEffectTest, AUnitParameterIsTrueOnlyWhenEveryChildAppliedIt) {
    Member* a = Add();
    Member* b = Add();
    Member* c = Add();
    EXPECT_TRUE(group->SetUnitParameterByName("x", 1, 2));
    // b fails in the middle, so a group that stopped at the first false would leave c at one call.
    // Both a and c reach 2, one for each SetUnitParameterByName().
    b->parameterAnswer = false;
    EXPECT_FALSE(group->SetUnitParameterByName("x", 1, 2));
    EXPECT_EQ(a->parameters, 2);
    EXPECT_EQ(c->parameters, 2) << "the children after the failing one still get it";
}

TEST_F(GroupEffectTest, SetTagReachesTheChildrenOnlyWhileTheGroupIsAlive) {
    Member* a = Add();
    group->SetTag(5);
    EXPECT_EQ(group->GetTag(), 5u);
    EXPECT_EQ(a->GetTag(), 5u);
    // Without the alive state SetTag() changes neither the group nor its children, so 5 stays in
    // both. The state is put back below, before TearDown() deletes the group.
    group->ClearBoth(Kax::kStateAlive);
    group->SetTag(9);
    EXPECT_EQ(group->GetTag(), 5u);
    EXPECT_EQ(a->GetTag(), 5u);
    group->SetBoth(Kax::kStateAlive);
}

TEST_F(GroupEffectTest, AReleasedGroupIsDeletedWithItsChildren) {
    Counting children;
    for (int i = 0; i < 3; ++i) Add()->AddListener(&children);
    group->Play();
    Frame();
    group->Release(false);
    Frame();
    EXPECT_EQ(context->GetGroupCount(), 0);
    EXPECT_EQ(listener.released, 1);
    EXPECT_EQ(children.released, 3) << "the group owns its children: they go with it";
    EXPECT_TRUE(context->GetList(Kax::kListAll).IsEmpty());
}

// The counts are globals because the counted objects are gone when they are read. Each round of
// the loop sets them back to zero.
int gDeletedGroups = 0;
int gDeletedMembers = 0;
struct CountedGroup : Kax::GroupEffect {
    using GroupEffect::GroupEffect;
    ~CountedGroup() override { ++gDeletedGroups; }
};
struct CountedMember : Member {
    using Member::Member;
    ~CountedMember() override { ++gDeletedMembers; }
};

// Groups alive when their context shuts down are deleted with the children they own, before
// and after play, once each.
TEST(GroupEffectShutdownTest, AContextDeletesTheGroupsStillAliveWithTheirChildren) {
    for (bool played : {false, true}) {
        gDeletedGroups = gDeletedMembers = 0;
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            Kax::Context* context = manager.GetDefaultContext();
            for (int g = 0; g < 3; ++g) {
                auto* group = new CountedGroup(context, 10);
                for (int i = 0; i < 2; ++i) group->AddChild(new CountedMember(context));
                if (played) group->Play();
            }
            new CountedGroup(context, 10);  // one without children
            // Three groups with two children each and one empty group make 4 groups and 6 members.
            // A double deletion would raise the counts below and a leak would lower them.
            ASSERT_EQ(4, context->GetGroupCount());
            if (played) {
                context->UpdateRoot(5000);
                context->Settle();
            }
        }
        EXPECT_EQ(4, gDeletedGroups) << "played " << played;
        EXPECT_EQ(6, gDeletedMembers) << "played " << played;
    }
}

TEST_F(GroupEffectTest, AReleasedChildLeavesTheGroup) {
    Member* a = Add();
    Member* b = Add();
    // The child leaves when the release is carried out in the frame, and b moves down from index 1
    // to 0, so a child's index can change between frames.
    a->Release(false);
    Frame();
    EXPECT_EQ(group->GetChildCount(), 1);
    EXPECT_EQ(group->GetChild(0), b);
}

// i reaches 126 on the last turn, when the child is offered to its 127th group. The statement runs
// in a process of its own, so neither the stop nor the child on the stack affects the other tests.
TEST(GroupEffectDeathTest, AChildJoinsNoHundredAndTwentySeventhGroup) {
    EXPECT_DEATH(
        {
            Kax::Manager manager(nullptr);
            manager.CreateDefaultContext();
            Kax::Context* context = manager.GetDefaultContext();
            Member child(context);
            for (int i = 0; i < 127; ++i) (new Kax::GroupEffect(context, 10))->AddChild(&child);
        },
        "too many groups");
}

}  // namespace

namespace {

// Each member holds both actors, so the notice must clear one slot and spare the other. A cleared
// slot answers with the manager's default actor, not null.
TEST_F(GroupEffectTest, TheActorListenerTellsEveryChildThatAnActorWent) {
    Member* a = Add();
    Member* b = Add();
    Kax::BaseActor actor, other;
    for (Member* m : {a, b}) {
        m->SetActorByIndex(0, &actor);
        m->SetActorByIndex(1, &other);
    }
    ASSERT_NE(group->GetActorListener(), nullptr);
    group->GetActorListener()->OnActorReleased(&actor);
    for (Member* m : {a, b}) {
        EXPECT_EQ(m->GetActor(0), manager->GetDefaultActor()) << "the slot was cleared";
        EXPECT_EQ(m->GetActor(1), &other);
    }
}

}  // namespace

namespace {

TEST_F(GroupEffectTest, UpdateFlagsAndTimeControlModeAreTrueWhenAnyChildsAre) {
    Member* a = Add();
    Add();
    EXPECT_FALSE(group->TestUpdateFlags(1));
    // One child of two carries the flag, which is enough for the group. The unit parameter works
    // the other way: there one failing child is enough for false.
    a->AddUpdateFlags(1);
    EXPECT_TRUE(group->TestUpdateFlags(1));
    EXPECT_EQ(group->GetTimeControlMode(), 0) << "children without a life control answer mode 0";
    group->ResetFrameTime();  // reaches children without data: nothing to reset
    EXPECT_EQ(a->frameTimeOffset, 0);
}

}  // namespace

namespace {

TEST(GroupEffectTag, EffectsAndGroupsStartWithTheRenderersAlternativeLightSet) {
    Kax::Manager manager(nullptr);
    manager.CreateDefaultContext();
    Kax::Context* context = manager.GetDefaultContext();
    {
        Kax::GroupEffect group(context, 10);
        EXPECT_EQ(group.GetTag(), 0u) << "no renderer, no light set";
        group.Release(false);
    }
    // Nothing hands draw to the effects: once it exists, those created later find its light sets.
    // The first group was made before it and so has the tag 0.
    Varn::Kiva::Engine::Dw::Renderer::DrawManager draw;
    const auto alternative = reinterpret_cast<std::uintptr_t>(draw.lightManager.AlternativeSet());
    ASSERT_NE(alternative, 0u);
    // If both sets were the same object, the checks below couldn't tell which one was taken.
    ASSERT_NE(alternative, reinterpret_cast<std::uintptr_t>(draw.lightManager.DefaultSet()));
    Kax::GroupEffect group(context, 10);
    Member member(context);
    EXPECT_EQ(group.GetTag(), alternative);
    EXPECT_EQ(member.GetTag(), alternative);
    group.Release(false);
}

}  // namespace
