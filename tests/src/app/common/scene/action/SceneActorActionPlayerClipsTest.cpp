// The action player's clip reading over schedules made by the schedule writer: root
// transforms sampled through motion and nested action clips.
#include <Kiva/Engine/Cut/Plugins/MotionClips.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <app/common/animation/JointExpressionController.h>
#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorFootSe.h>
#include <writers/JointExpressionWriter.h>

#include <string>
#include <utility>
#include <vector>

#include "../ActionPlayerFixture.h"

namespace vireo::scene::test {
namespace {

using Matrix44 = Eng::Math::Matrix44;

struct Clip {
    bool motion;
    std::string resource;
    std::int32_t start, end;  // frames
};

// An action schedule whose clips play the named schedules ("mcb" for motion clips, "acb" for
// action clips) over their frames.
cuttest::Bytes ActionSchedule(const std::vector<Clip>& clips) {
    cuttest::LightSpec spec;
    spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "ActionClip", "MotionClip"};
    spec.clipTypes = {{3, 1}, {4, 2}};
    cuttest::Bytes action(12, 0);
    action[2] = 2;
    cuttest::Put16(action, 0, 12);
    spec.actors = {action};
    spec.blocks[0].length = 60 * C::kScheduleTicksPerFrame;
    spec.resourceIds.clear();
    for (std::size_t k = 0; k < clips.size(); ++k) {
        cuttest::Bytes tail(clips[k].motion ? 28 : 24, 0);
        cuttest::Put32(tail, 0, static_cast<std::uint32_t>(k));  // the resource id
        cuttest::Put32(tail, 8, static_cast<std::uint32_t>(clips[k].end * C::kScheduleTicksPerFrame));
        spec.blocks[0].clips.push_back(cuttest::ClipRecord(clips[k].motion ? 1 : 0, 0,
                                                           clips[k].start * C::kScheduleTicksPerFrame,
                                                           static_cast<std::int16_t>(k), tail));
        spec.resourceIds.push_back({clips[k].resource, SG::Resource::MakeTypeCode(clips[k].motion ? "mcb" : "acb")});
    }
    return cuttest::WriteLightSchedule(spec);
}

std::vector<float>* gSampledFrames = nullptr;

bool SampleMotion(const FixedName&, const FixedName&, const FixedName&, const FixedName&, float frame, Matrix44& out) {
    gSampledFrames->push_back(frame);
    out.setIdentity();
    out[3].x = frame;  // the frame it was asked for, as a translation
    return true;
}

class ActionPlayerClipsTest : public ActionPlayerTest {
protected:
    void SetUp() override {
        ActionPlayerTest::SetUp();
        Eng::Cut::Plugins::RegistMotionClips(*C::GetScheduleClipFactory());
        gSampledFrames = &frames_;
        ActionPlayerServices services = actionPlayerServices();
        services.sampleMotionRoot = &SampleMotion;
        setActionPlayerServices(services);
        // The request tests' walk schedules would only take the heap's listener records.
        for (int i = 0; i < 13; ++i) schedules_.erase("mcb:walk" + std::to_string(i));
        AddImage("mcb:m1", image_);
    }
    void TearDown() override {
        gSampledFrames = nullptr;
        ActionPlayerTest::TearDown();
    }
    void AddImage(const std::string& key, const cuttest::Bytes& image) {
        std::uint32_t type = SG::Resource::MakeTypeCode(key.substr(0, 3).c_str());
        SG::ReferencePtr<Node> node;
        factory_.CreateNodeFromMemory(node, &type, key.c_str() + 4, image.data(), std::uint32_t(image.size()), 0);
        ASSERT_TRUE(node);
        schedules_[key] = node;
    }
    // Samples the named action schedule at a frame; out starts as a marker matrix.
    bool Sample(const std::string& id, float frame, Matrix44& out) {
        IScheduleObjectPtr clip = actor_->GetScheduleController()->CreateSchedule(schedules_.at("acb:" + id).Get());
        EXPECT_NE(clip, nullptr);
        if (!clip) return false;
        out.setIdentity();
        out[3].y = -7.0f;
        const bool sampled = player_->sampleRootTransform(out, clip, frame);
        actor_->GetScheduleController()->RemoveSchedule(clip);
        return sampled;
    }
    std::vector<float> frames_;
};

// The covering motion clip samples at the frame less its start; a nested action clip samples
// at the same frame; what no clip covers answers false and leaves the matrix as it was.
TEST_F(ActionPlayerClipsTest, RootSamplingFollowsTheCoveringMotionOrNestedActionClip) {
    AddImage("acb:walk", ActionSchedule({{true, "m1", 5, 15}, {true, "m1", 15, 30}}));
    AddImage("acb:outer", ActionSchedule({{false, "walk", 0, 40}}));
    AddImage("acb:empty", ActionSchedule({}));
    struct Case {
        const char* id;
        float frame;
        bool sampled;
        float motionFrame;
    };
    for (const Case& c : {Case{"walk", 8.0f, true, 3.0f}, Case{"walk", 15.0f, true, 0.0f},
                          Case{"walk", 2.0f, false, 0.0f}, Case{"walk", 30.0f, false, 0.0f},
                          Case{"outer", 20.0f, true, 5.0f}, Case{"outer", 45.0f, false, 0.0f},
                          Case{"empty", 1.0f, false, 0.0f}}) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.frame));
        frames_.clear();
        Matrix44 out;
        EXPECT_EQ(Sample(c.id, c.frame, out), c.sampled);
        if (c.sampled) {
            ASSERT_EQ(frames_.size(), 1u);
            EXPECT_EQ(frames_[0], c.motionFrame);
            EXPECT_EQ(out[3].x, c.motionFrame);
            EXPECT_EQ(out[3].y, 0.0f);
        } else {
            EXPECT_TRUE(frames_.empty());
            EXPECT_EQ(out[3].y, -7.0f);
        }
    }
    // Without the motion service nothing can be sampled.
    ActionPlayerServices services = actionPlayerServices();
    services.sampleMotionRoot = nullptr;
    setActionPlayerServices(services);
    Matrix44 out;
    EXPECT_FALSE(Sample("walk", 8.0f, out));
}

// Nesting is followed eight schedules deep: a schedule naming itself, directly or through
// another, answers false with one report instead of overflowing the stack.
TEST_F(ActionPlayerClipsTest, NestingStopsAtEightSchedulesAndSelfNestingSamplesFalse) {
    AddImage("acb:self", ActionSchedule({{false, "self", 0, 40}}));
    AddImage("acb:ping", ActionSchedule({{false, "pong", 0, 40}}));
    AddImage("acb:pong", ActionSchedule({{false, "ping", 0, 40}}));
    // c0 -> c1 -> ... -> c8, the last playing the motion.
    AddImage("acb:c8", ActionSchedule({{true, "m1", 0, 40}}));
    for (int k = 7; k >= 0; --k)
        AddImage("acb:c" + std::to_string(k), ActionSchedule({{false, "c" + std::to_string(k + 1), 0, 40}}));
    Matrix44 out;
    printed();
    EXPECT_TRUE(Sample("c1", 4.0f, out));  // eight schedules: the top and seven nested
    EXPECT_EQ(frames_.size(), 1u);
    EXPECT_FALSE(Sample("c0", 4.0f, out));
    EXPECT_EQ(out[3].y, -7.0f);
    for (const char* id : {"self", "ping"}) {
        SCOPED_TRACE(id);
        printed();
        EXPECT_FALSE(Sample(id, 4.0f, out));
        const std::string log = printed();
        std::size_t reports = 0;
        for (std::size_t at = log.find("nested more than 8"); at != std::string::npos;
             at = log.find("nested more than 8", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << log;
    }
    EXPECT_EQ(frames_.size(), 1u);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

ActionPropOperands Prop(std::int32_t number, std::uint32_t value = 0) {
    ActionPropOperands clip;
    clip.number = number;
    clip.name = N("body_a");
    clip.value = value;
    return clip;
}

// Prop clips through the controller reach the part: state and mask categories act at once,
// the "active" ones only with the flag; bit operands outside 0-31 change nothing.
TEST_F(ActionPlayerTest, PropClipsSwitchStateMasksRootMotionAndPostTheHitCommands) {
    player_->setLayoutInstance(42);
    player_->setMeshGroupMaskB(0x0F);
    player_->setMeshGroupMaskA(0);
    auto prop = [&](std::int32_t category, const ActionPropOperands& clip, bool active) {
        EXPECT_EQ(controller_.handleActionProperty(0, category, clip, active), 0);
    };
    prop(32, Prop(0), false);
    EXPECT_EQ(player_->stateWord() & 2u, 0u);
    prop(31, Prop(0), false);
    EXPECT_EQ(player_->stateWord() & 2u, 2u);

    prop(17, Prop(5), false);
    EXPECT_EQ(player_->meshGroupMaskB(), 0x2F);
    prop(18, Prop(0), false);
    EXPECT_EQ(player_->meshGroupMaskB(), 0x2E);
    // The fixture's model has no drawable: the apply stays pending.
    EXPECT_NE(player_->behaviourFlags() & (1u << 25), 0u);
    prop(34, Prop(3), false);
    prop(34, Prop(7), false);
    prop(35, Prop(3), false);
    EXPECT_EQ(player_->meshGroupMaskA(), 0x80);
    printed();
    for (std::int32_t bad : {32, -1, 1000}) {
        prop(17, Prop(bad), false);
        prop(34, Prop(bad), false);
    }
    EXPECT_EQ(player_->meshGroupMaskB(), 0x2E);
    EXPECT_EQ(player_->meshGroupMaskA(), 0x80);
    EXPECT_NE(printed().find("prop clip category 17: bit 32 ignored"), std::string::npos);

    prop(3, Prop(0), false);
    EXPECT_NE(player_->behaviourFlags() & (1u << 20), 0u);

    takePosted();
    prop(36, Prop(0, 77), false);
    prop(37, Prop(0), false);
    EXPECT_TRUE(takePosted().empty());
    prop(36, Prop(0, 77), true);
    prop(37, Prop(0), true);
    const std::vector<SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].number, 269);
    EXPECT_EQ(posted[0].object, 42);
    EXPECT_EQ(posted[0].values[0], 77);
    EXPECT_EQ(posted[1].number, 270);
    EXPECT_EQ(posted[1].object, 42);

    // 38 turns root motion and its rotation on; 39 keeps it on with the option, rotation off.
    auto* motion = actor_->GetModelObject()->CreateMotionController();
    ASSERT_NE(motion, nullptr);
    player_->setRootMotion(false, false, false, false);
    prop(38, Prop(0), false);
    EXPECT_EQ(motion->GetRootMode(), 2);
    prop(38, Prop(0), true);
    EXPECT_EQ(motion->GetRootMode(), 1);
    EXPECT_EQ(motion->GetRootRotationScale()->x, 1.0f);
    prop(39, Prop(0), true);
    EXPECT_EQ(motion->GetRootMode(), 0);
    EXPECT_EQ(motion->GetRootRotationScale()->x, 0.0f);
    player_->setRootMotion(false, false, true, false);
    prop(39, Prop(0), true);
    EXPECT_EQ(motion->GetRootMode(), 2);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST(HitRatioTest, RatiosAreLimitedByTheNeededDistance) {
    struct Case {
        float needed, scaledMotion, current, ratio;
    };
    for (const Case& c : {Case{4.5f, 1.5f, 1.0f, 3.0f},    // a ratio of 3 stays while 5 or less is needed
                          Case{6.0f, 2.0f, 1.0f, 2.0f},    // and becomes 2 beyond
                          Case{1.0f, 2.0f, 1.0f, 0.5f},
                          Case{-1.0f, 1.0f, 1.0f, 0.0f},   // never backwards
                          Case{3.0f, -1.5f, 1.0f, 0.0f},
                          Case{3.0f, 0.1f, 0.7f, 0.7f},    // too little motion: unchanged
                          Case{3.0f, -0.05f, 0.7f, 0.7f},
                          Case{3.0f, 0.0f, 0.7f, 0.7f}})
        EXPECT_FLOAT_EQ(SceneActorActionPlayer::fitHitRatio(c.needed, c.scaledMotion, c.current), c.ratio)
            << c.needed << " / " << c.scaledMotion;
}

// One alignment per target point: the forward scale reaches the motion controller at every
// hit, and the next-hit index stops at 4.
TEST_F(ActionPlayerTest, AligningToAHitTargetScalesTheRootsForwardMotionOnce) {
    auto* motion = actor_->GetModelObject()->CreateMotionController();
    ASSERT_NE(motion, nullptr);
    const SceneActorActionPlayer::HitTarget hits[2] = {{10.0f, 3.0f, 2.0f, 0.0f}, {20.0f, 5.0f, 4.0f, 1.0f}};
    player_->setHitTargets(hits, 2);
    player_->setTargetPoint(Eng::Math::Vector(0.0f, 0.0f, 4.0f, 1.0f));
    EXPECT_NE(player_->behaviourFlags() & (1u << 26), 0u);
    // needed 4 - ((3 - 0) - 2) = 3 over a motion of 2.
    player_->alignToHitTarget(5 * C::kScheduleTicksPerFrame);
    EXPECT_FLOAT_EQ(player_->rootRecord().z, 1.5f);
    EXPECT_FLOAT_EQ(motion->GetRootTranslationScale()->z, 1.5f);
    EXPECT_EQ(motion->GetRootTranslationScale()->x, 1.0f);
    EXPECT_EQ(player_->nextHitIndex(), 1);
    player_->alignToHitTarget(15 * C::kScheduleTicksPerFrame);  // already aligned
    EXPECT_FLOAT_EQ(player_->rootRecord().z, 1.5f);
    // A new target point allows the next alignment: the second hit, measured from the
    // reference of the entry at the next-hit index (1).
    player_->setTargetPoint(Eng::Math::Vector(0.0f, 0.0f, 10.0f, 1.0f));
    player_->alignToHitTarget(15 * C::kScheduleTicksPerFrame);
    // Motion 4 - 1 = 3, needed 10 - ((5 - 1) - 3) = 9: 3, limited to 2.
    EXPECT_FLOAT_EQ(player_->rootRecord().z, 2.0f);
    for (int i = 0; i < 4; ++i) player_->alignToHitTarget(25 * C::kScheduleTicksPerFrame);
    EXPECT_EQ(player_->nextHitIndex(), 4);
    // A new main action starts from an unscaled root.
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(), nullptr));
    EXPECT_EQ(player_->rootRecord().z, 1.0f);
    player_->clearTargetPoint();
    EXPECT_EQ(player_->behaviourFlags() & (1u << 26), 0u);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

TEST_F(ActionPlayerTest, AttachPointMatricesFallBackToTheModelAndReportOnASkinnedModel) {
    Eng::Math::Matrix44 placed;
    placed.setIdentity();
    placed[3] = Eng::Math::Vector(1.0f, 2.0f, 3.0f, 1.0f);
    ASSERT_EQ(player_->setWorldMatrix(placed, 0), 1);
    Eng::Math::Matrix44 out;
    printed();
    EXPECT_TRUE(player_->getAttachPointMatrix(out, 16, false));  // no such joint: the model's matrix
    EXPECT_EQ(out[3].x, 1.0f);
    EXPECT_EQ(out[3].z, 3.0f);
    EXPECT_EQ(out[3].w, 1.0f);
    EXPECT_TRUE(player_->getAttachPointMatrix(out, 207, true));  // outside the table: identity
    EXPECT_EQ(out[3].x, 0.0f);
    EXPECT_EQ(out[3].w, 1.0f);
    EXPECT_EQ(printed().find("が存在しません"), std::string::npos);
    player_->setBehaviourFlag(28, true);
    player_->getAttachPointMatrix(out, 16, false);
    EXPECT_NE(printed().find("<c001_spec>のエレメントID<body_hand_0>が存在しません。"), std::string::npos);
    player_->setBehaviourFlag(28, false);

    EXPECT_FALSE(player_->getElementMatrixByIndex(-1, out));
    EXPECT_EQ(player_->findElementByName(nullptr), -1);
    player_->bindEngineActor(nullptr);
    EXPECT_FALSE(player_->getAttachPointMatrix(out, 16, false));
    EXPECT_EQ(player_->findElementByName("trans"), -1);
    player_->bindEngineActor(actor_);
}

TEST_F(ActionPlayerTest, ConstrainingToAnAttachPointUsesItsNameAndRefusesNumbersOutsideTheTable) {
    SceneActorActionPlayer other(nullptr, 1);
    printed();
    for (std::int32_t bad : {0, 207, -1}) player_->constrainToAttachPoint(&other, bad, false);
    EXPECT_EQ(player_->constraintTarget(), nullptr);
    EXPECT_NE(printed().find("attach point 207 out of range"), std::string::npos);
    player_->constrainToAttachPoint(&other, 81, false);
    EXPECT_EQ(player_->constraintTarget(), &other);
    EXPECT_STREQ(player_->constraintElement().c_str(), "for_vfx_01");
    player_->constrainToAttachPoint(&other, 81, true);
    EXPECT_STREQ(player_->constraintElement().c_str(), "trans");
    player_->constrainToAttachPoint(player_, 81, false);  // itself: nothing changes
    EXPECT_EQ(player_->constraintTarget(), &other);
    player_->releaseConstraint();
    EXPECT_EQ(player_->constraintTarget(), nullptr);
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

std::vector<std::string>* gFadedOut = nullptr;

// With state bit 12 the scene hears of the faded-out spec while the product is 0.
TEST_F(ActionPlayerTest, TheFadedOutNoticeReachesTheSceneOnlyWithStateBit12AtZero) {
    std::vector<std::string> heard;
    gFadedOut = &heard;
    ActionPlayerServices services = actionPlayerServices();
    services.fadedOut = [](const FixedName& spec) { gFadedOut->push_back(spec.c_str()); };
    setActionPlayerServices(services);
    player_->setFade(0.0f, 1.0f, 0.0f, 2);
    for (int i = 0; i < 1100; ++i) player_->update(1, 1);
    EXPECT_EQ(player_->fadeProduct(), 0.0f);
    EXPECT_TRUE(heard.empty());
    player_->setStateFlag(12, true);
    player_->setFade(0.5f, 0.0f, 0.0f, 2);  // at once
    player_->update(1, 1);
    EXPECT_TRUE(heard.empty());
    player_->setFade(0.0f, 0.0f, 0.0f, 1);
    player_->update(1, 1);
    EXPECT_EQ(heard, std::vector<std::string>{"c001_spec"});
    player_->setStateFlag(12, false);
    gFadedOut = nullptr;
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// The model controls come with the engine actor (the main part gets its registry entry) and
// go with it.
TEST_F(ActionPlayerTest, TheModelControlsAreSetUpWithTheEngineActorAndReleasedWithIt) {
    SceneActorModelControls& controls = player_->modelControls();
    ASSERT_TRUE(controls.isSetUp());
    ASSERT_NE(controls.registryEntry(), nullptr);
    EXPECT_NE(controls.fatAdjuster(), nullptr);
    const std::int32_t entries = SceneActorModelRegistry::count();
    player_->update(33, 33);  // an update and a controller run without joints or physics
    player_->releaseActor();
    EXPECT_FALSE(controls.isSetUp());
    EXPECT_EQ(controls.registryEntry(), nullptr);
    EXPECT_EQ(controls.fatAdjuster(), nullptr);
    EXPECT_EQ(SceneActorModelRegistry::count(), entries - 1);
    player_->bindEngineActor(actor_);
    EXPECT_TRUE(controls.isSetUp());
    EXPECT_EQ(SceneActorModelRegistry::count(), entries);
}

// A joint expression node among the engine actor's resources gives the part its controller;
// a refused one gives none (the part is no player, so no built-in rule set either).
TEST_F(ActionPlayerTest, TheEngineActorsJointExpressionNodeGivesTheController) {
    ASSERT_NE(actor_->CreateReferenceResource(), nullptr);
    jointexpr::Resource r;
    r.channelNames = {"Plain"};
    r.jointNames = {"neck"};
    r.records = {{0, 0, 4, {13, 0}}};
    r.constants = {0.5f};
    for (const bool valid : {true, false}) {
        std::vector<std::uint8_t> bytes = jointexpr::WriteJointExpression(r).bytes;
        if (!valid) bytes[0] = 9;  // version 9
        SG::ReferencePtr<SG::Resource::ResourceNode> node(animation::JointExpressionResourceNode::createByCopying(
            "hero_jeb", bytes.data(), std::uint32_t(bytes.size())));
        actor_->AddReference(node.Get(), 0);
        player_->bindEngineActor(actor_);
        animation::JointExpressionController* expression = player_->modelControls().jointExpression();
        if (valid) {
            ASSERT_NE(expression, nullptr);
            EXPECT_TRUE(expression->hasResource());
        } else {
            EXPECT_EQ(expression, nullptr);
        }
        actor_->RemoveReference(node.Get());
        player_->bindEngineActor(actor_);
        EXPECT_EQ(player_->modelControls().jointExpression(), nullptr);
    }
}

}  // namespace
}  // namespace vireo::scene::test

namespace vireo::scene::test {
namespace {

// A scaled root from one battle action does not leak into the next main action; additive
// motions leave it.
TEST_F(ActionPlayerTest, InBattleANewMainActionResetsTheRootScaleAndAdditivesKeepIt) {
    auto* motion = actor_->GetModelObject()->CreateMotionController();
    ASSERT_NE(motion, nullptr);
    gBattle = true;
    const SceneActorActionPlayer::HitTarget hit{10.0f, 3.0f, 2.0f, 0.0f};
    player_->setHitTargets(&hit, 1);
    player_->setTargetPoint(Eng::Math::Vector(0.0f, 0.0f, 4.0f, 1.0f));
    player_->alignToHitTarget(5 * C::kScheduleTicksPerFrame);
    ASSERT_FLOAT_EQ(motion->GetRootTranslationScale()->z, 1.5f);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("t_blink"), -1, Request(kAdditive), nullptr));
    EXPECT_FLOAT_EQ(motion->GetRootTranslationScale()->z, 1.5f);
    ASSERT_TRUE(player_->requestActionAtCutIn(N("idle1"), -1, Request(), nullptr));
    EXPECT_EQ(motion->GetRootTranslationScale()->z, 1.0f);
    EXPECT_EQ(player_->rootRecord().z, 1.0f);
}

}  // namespace
}  // namespace vireo::scene::test

#include <app/common/accclip/AccClipRegistry.h>
#include <writers/GameClipWriter.h>

namespace vireo::scene::test {
namespace {

struct PropAt {
    std::int32_t side;  // 0: the scene's
    std::int32_t category;
    std::int32_t frame;
};

// An action schedule of `frames` frames with prop clips and, optionally, one motion clip of
// "m1" over every frame.
cuttest::Bytes PropSchedule(std::int32_t frames, const std::vector<PropAt>& props, bool motion = false) {
    cuttest::LightSpec spec;
    spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "VireoActionPropClip", "MotionClip"};
    spec.clipTypes = {{3, 1}, {4, 2}};
    cuttest::Bytes action(12, 0);
    action[2] = 2;
    cuttest::Put16(action, 0, 12);
    spec.actors = {action};
    spec.blocks[0].length = frames * C::kScheduleTicksPerFrame;
    spec.resourceIds = {{"m1", SG::Resource::MakeTypeCode("mcb")}};
    std::int16_t index = 0;
    if (motion) {
        cuttest::Bytes tail(28, 0);
        cuttest::Put32(tail, 8, static_cast<std::uint32_t>(frames * C::kScheduleTicksPerFrame));
        spec.blocks[0].clips.push_back(cuttest::ClipRecord(1, 0, 0, index++, tail));
    }
    for (const PropAt& p : props)
        spec.blocks[0].clips.push_back(cuttest::ActionPropClipRecord(0, 0, p.frame * C::kScheduleTicksPerFrame,
                                                                     index++, p.side, p.category));
    return cuttest::WriteLightSchedule(spec);
}

// The root's forward distance is the frame asked for, times two.
bool SampleForward(const FixedName&, const FixedName&, const FixedName&, const FixedName&, float frame,
                   Matrix44& out) {
    out.setIdentity();
    out[3].z = 2.0f * frame;
    return true;
}

class ActionPlayerPropTest : public ActionPlayerClipsTest {
protected:
    void SetUp() override {
        ActionPlayerClipsTest::SetUp();
        vireo::accclip::registerActionClips(*C::GetScheduleClipFactory());
    }
    IScheduleObjectPtr Create(const std::string& id) {
        return actor_->GetScheduleController()->CreateSchedule(schedules_.at("acb:" + id).Get());
    }
    void Remove(IScheduleObjectPtr clip) { actor_->GetScheduleController()->RemoveSchedule(clip); }
};

// Only the scene side's categories 31 and 32 are events; the next event after the last frame
// is the schedule's last frame.
TEST_F(ActionPlayerPropTest, PropEventsAroundAFrame) {
    AddImage("acb:props", PropSchedule(30, {{0, 31, 5}, {1, 31, 7}, {0, 17, 8}, {0, 32, 12}, {0, 31, 20}}));
    IScheduleObjectPtr clip = Create("props");
    ASSERT_NE(clip, nullptr);
    struct Case {
        float frame;
        bool found;
        float last, next;
        std::int32_t state;
    };
    for (const Case& c : {Case{3.0f, false, 0.0f, 5.0f, 0}, Case{5.0f, true, 5.0f, 12.0f, 1},
                          Case{7.5f, true, 5.0f, 12.0f, 1}, Case{12.0f, true, 12.0f, 20.0f, 0},
                          Case{25.0f, true, 20.0f, 29.0f, 1}}) {
        SCOPED_TRACE(c.frame);
        float last = -1.0f, next = -1.0f;
        std::int32_t state = -1;
        EXPECT_EQ(player_->findPropEvents_(last, next, state, c.frame, clip), c.found);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(state, c.state);
    }
    Remove(clip);
}

// The transition clip counts only with request bit 20 and only the one matching the prop
// state; in battle the hit commands are summarised and the first four give the reference
// root distances.
TEST_F(ActionPlayerPropTest, PropSummaryByRequestPropStateAndBattle) {
    ActionPlayerServices services = actionPlayerServices();
    services.sampleMotionRoot = &SampleForward;
    setActionPlayerServices(services);
    AddImage("acb:sum", PropSchedule(40,
                                     {{1, 36, 2}, {0, 32, 4}, {0, 31, 9}, {0, 36, 10}, {0, 36, 14}, {0, 37, 16},
                                      {0, 36, 18}, {0, 36, 20}, {0, 36, 22}, {0, 31, 25}},
                                     true));
    IScheduleObjectPtr clip = Create("sum");
    ASSERT_NE(clip, nullptr);
    struct Case {
        bool continuing, propState, battle;
        std::uint32_t flags;
        float transition, hit, frame37;
    };
    for (const Case& c : {Case{false, true, false, 0u, 0, 0, 0}, Case{true, true, false, 1u, 9, 0, 0},
                          Case{true, false, false, 1u, 4, 0, 0}, Case{false, true, true, 0xCu, 0, 22, 16},
                          Case{true, false, true, 0xDu, 4, 22, 16}}) {
        SCOPED_TRACE(std::to_string(c.continuing) + std::to_string(c.propState) + std::to_string(c.battle));
        controller_.handleActionProperty(0, c.propState ? 31 : 32, ActionPropOperands{}, false);
        SceneActorActionPlayer::HitTarget targets[2] = {};
        player_->setHitTargets(targets, 2);
        player_->alignToHitTarget(0);
        SceneActorActionPlayer::PropSummary summary;
        summary.flags = 0xFF;
        player_->summariseProps_(summary, Request(c.continuing ? 1u << 20 : 0u), clip, N("sum"), c.battle);
        EXPECT_EQ(summary.flags, c.flags);
        EXPECT_EQ(summary.transitionFrame, c.transition);
        EXPECT_EQ(summary.one, 1);
        EXPECT_EQ(summary.hitCommandFrame, c.hit);
        EXPECT_EQ(summary.frame37, c.frame37);
        EXPECT_EQ(player_->nextHitIndex(), 0);
    }
    // The last battle case: hit commands at 10, 14, 18 and 20 (not the fifth, at 22).
    const float references[4] = {20.0f, 28.0f, 36.0f, 40.0f};
    for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(player_->hitTarget(k).referenceDistance, references[k]) << k;
    Remove(clip);
}

TEST(ActionPlayerProps, ContinuedTransitionKeepsTheRelativePlace) {
    struct Case {
        float d, f, e, f2, e2;
        std::int32_t frame;
    };
    for (const Case& c : {Case{15, 10, 20, 4, 24, 14}, Case{10, 10, 20, 4, 24, 4}, Case{13, 10, 10, 4, 24, 4},
                          Case{17, 10, 20, 0, 9, 6}, Case{25, 10, 20, 4, 24, 34}}) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(SceneActorActionPlayer::continuedTransitionFrame(c.d, c.f, c.e, c.f2, c.e2), c.frame);
    }
}

// A request with bit 20 starts the new action at the place between its prop events that the
// previous action had reached between its own; without the bit it starts at 0.
TEST_F(ActionPlayerPropTest, ContinuedPropTransitionStartsTheNewActionBetweenItsEvents) {
    AddImage("acb:pa", PropSchedule(30, {{0, 31, 10}, {0, 32, 20}}));
    AddImage("acb:pb", PropSchedule(30, {{0, 31, 4}, {0, 32, 24}}));
    AddImage("acb:pc", PropSchedule(30, {}));
    struct Case {
        const char* next;
        bool continuing, propState;
        std::int32_t startFrame;
    };
    for (const Case& c : {Case{"pb", true, true, 14}, Case{"pb", true, false, 26}, Case{"pb", false, true, 0},
                          Case{"pc", true, true, 0}}) {
        SCOPED_TRACE(std::string(c.next) + std::to_string(c.continuing) + std::to_string(c.propState));
        ASSERT_TRUE(player_->requestAction(N("pa"), Request(), nullptr));
        player_->setCurrentFrame(15.0f);
        controller_.handleActionProperty(0, c.propState ? 31 : 32, ActionPropOperands{}, false);
        ASSERT_TRUE(player_->requestAction(N(c.next), Request(c.continuing ? 1u << 20 : 0u), nullptr));
        EXPECT_EQ(Now(), c.startFrame * C::kScheduleTicksPerFrame);
        player_->stopCurrentAction();
    }
}

// A starting request with bit 16 sets the manual foot contact mode from bit 17, and the
// footstep listener follows; without bit 16 the mode stays.
TEST_F(ActionPlayerPropTest, RequestBit16SetsTheManualFootContactMode) {
    AddImage("acb:pa", PropSchedule(30, {}));
    AddImage("acb:pb", PropSchedule(30, {}));
    auto* listener = new FootSeEventListener();
    player_->installFootSounds(listener);
    struct Case {
        std::uint32_t flags;
        bool manual;
    } cases[] = {{(1u << 16) | (1u << 17), true}, {0, true}, {1u << 17, true}, {1u << 16, false}, {0, false}};
    const char* names[] = {"pa", "pb"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(player_->requestAction(N(names[n++ % 2]), Request(c.flags), nullptr));
        EXPECT_EQ(c.manual, player_->isManualFootContact());
        EXPECT_EQ(c.manual, listener->isManualContact());
    }
    player_->releaseFootSounds();
}

// A main action that starts is classified for the foot sounds by its name; an additive one
// leaves the mark of the main action.
TEST_F(ActionPlayerPropTest, AStartingMainActionMarksTheFootSoundsSpecialMotion) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool special;
    } cases[] = {{"walk1", 0, true}, {"pa", 0, false}, {"attack1", 0, true}, {"pb", kAdditive, true},
                 {"z_turn", 0, true}, {"pb", 0, false}};
    for (const Case& c : cases) AddImage((std::string("acb:") + c.name).c_str(), PropSchedule(30, {}));
    auto* listener = new FootSeEventListener();
    player_->installFootSounds(listener);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(player_->requestAction(N(c.name), Request(c.flags), nullptr));
        EXPECT_EQ(c.special, (listener->flags() & BaseFootSeEventListener::kSpecialMotion) != 0);
    }
    player_->releaseFootSounds();
}

// An action schedule of 30 frames with short cut-in clips (id, frame).
cuttest::Bytes ShortCutInSchedule(const std::vector<std::pair<std::int32_t, std::int32_t>>& cutIns) {
    cuttest::LightSpec spec;
    spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "VireoBtActionShortCutInClip"};
    spec.clipTypes = {{3, 1}};
    cuttest::Bytes action(12, 0);
    action[2] = 2;
    cuttest::Put16(action, 0, 12);
    spec.actors = {action};
    spec.blocks[0].length = 30 * C::kScheduleTicksPerFrame;
    std::int16_t index = 0;
    for (const auto& [id, frame] : cutIns)
        spec.blocks[0].clips.push_back(
            cuttest::ShortCutClipRecord(0, 0, frame * C::kScheduleTicksPerFrame, index++, id));
    return cuttest::WriteLightSchedule(spec);
}

// A battle character's ability action as the battle asks for it (command 147 with its code,
// cut-ins, offset and replace switch) on a scene actor: the action starts at the short cut-in
// its slot names, failing that at the reaction slot's, each tried first with the offset; a
// request without a slot, or outside battle, starts at the action's start. In every form the
// actor holds the action's code until the action has played to its end, and only then.
TEST_F(ActionPlayerPropTest, AnAbilitysActionStartsAtItsCutInAndHoldsItsCodeToTheEnd) {
    // Id 0 at frame 2, 3 at 5, 103 at 7, 100 at 9; a second clip of id 3 at 11 is never taken.
    AddImage("acb:bite", ShortCutInSchedule({{0, 2}, {3, 5}, {103, 7}, {100, 9}, {3, 11}}));
    const std::int32_t h = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(h);
    ASSERT_NE(actor, nullptr);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    main->bindEngineActor(actor_);
    struct Case {
        std::int32_t slot, reactionSlot, value;
        bool battle;
        std::int32_t startFrame;
    } cases[] = {
        {-1, -1, -1, true, 0},   // a plain request
        {3, -1, -1, true, 5},    // the action slot's cut-in
        {4, 0, -1, true, 2},     // no cut-in 4: the reaction slot's
        {4, -1, -1, true, 0},    // neither: from the start
        {3, 0, 100, true, 7},    // with the offset: 103
        {5, 0, 100, true, 9},    // 105 missing: the reaction slot's with the offset, 100
        {9, 4, 100, true, 0},    // 109, 104, 9 and 4 all missing: the start
        {3, -1, -1, false, 0},   // outside battle cut-ins are not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.slot << " " << c.reactionSlot << " " << c.value << " " << c.battle);
        gBattle = c.battle;
        EXPECT_EQ(api::PlayActorCodedAction(h, N("bite"), 0x4091c, 512, c.slot, c.reactionSlot, c.value, false), 1);
        scene_->runCommands(0, 1);
        ASSERT_NE(main->currentSlot(), nullptr);
        std::int32_t now = -1;
        main->currentSlot()->clip->GetCurrentTime(&now);
        EXPECT_EQ(now, c.startFrame * C::kScheduleTicksPerFrame);
        EXPECT_EQ(api::GetActorActionCode(h), 512);
        actor->updateActorFrame();
        EXPECT_EQ(api::GetActorActionCode(h), 512);  // still playing: the battle waits
        main->currentSlot()->clip->Advance(31.0f);
        actor->updateActorFrame();
        EXPECT_EQ(api::GetActorActionCode(h), 0);  // played out: the wait ends
    }
    main->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);  // the fixture's player takes the actor back for TearDown
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(h);
    scene_->unlock(Scene::kObjectTableLock);
}

// A chained ability asks for the action that is already playing: without replace it goes on
// where it is; with replace it starts again, at the cut-in, and still holds its code until
// its new end.
TEST_F(ActionPlayerPropTest, AChainedAbilityReplacesTheRunningActionAndStartsItAgainAtItsCutIn) {
    AddImage("acb:bite", ShortCutInSchedule({{0, 2}, {3, 5}}));
    gBattle = true;
    const std::int32_t h = scene_->createObject(kSceneObjectActor);
    SceneActor* actor = scene_->findActor(h);
    ASSERT_NE(actor, nullptr);
    SceneActorActionPlayer* main = actor->actionController->getPart(0);
    main->bindEngineActor(actor_);
    auto now = [&] {
        std::int32_t t = -1;
        if (main->currentSlot() && main->currentSlot()->clip) main->currentSlot()->clip->GetCurrentTime(&t);
        return t / C::kScheduleTicksPerFrame;
    };
    api::PlayActorCodedAction(h, N("bite"), 0x4091c, 512, -1, -1, -1, false);
    scene_->runCommands(0, 1);
    main->setCurrentFrame(20.0f);
    EXPECT_EQ(now(), 20);
    api::PlayActorCodedAction(h, N("bite"), 0x4091c, 512, 3, 0, -1, false);
    scene_->runCommands(0, 1);
    EXPECT_EQ(now(), 20);  // the same action goes on
    api::PlayActorCodedAction(h, N("bite"), 0x4091c, 512, 3, 0, -1, true);
    scene_->runCommands(0, 1);
    EXPECT_EQ(now(), 5);  // started again at cut-in 3
    EXPECT_EQ(api::GetActorActionCode(h), 512);
    actor->updateActorFrame();
    EXPECT_EQ(api::GetActorActionCode(h), 512);  // the replaced action's end left the code
    main->currentSlot()->clip->Advance(26.0f);
    actor->updateActorFrame();
    EXPECT_EQ(api::GetActorActionCode(h), 0);
    main->bindEngineActor(nullptr);
    player_->bindEngineActor(actor_);
    scene_->lock(Scene::kObjectTableLock);
    scene_->removeObject(h);
    scene_->unlock(Scene::kObjectTableLock);
}

}  // namespace
}  // namespace vireo::scene::test
