// The clips that act on a character's scene actor (physics on/off, bone noise, wind, facial
// emote, expression values, pose IK, joint constraint, look-at, foot adjustment) on schedules
// written by the fixture writer, over a scene whose actor the schedule's actor is linked to:
// the switches they ask of the actor's controllers (read back from the scene's call queue and
// command lists) and the deferred cutscene forms.
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/WindCoordinator.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClipScheduleFixture.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace cl = vireo::cinema::clip;
using cuttest::Bytes;
using vireo::scene::SceneApiCall;

using cliptest::F;
using cliptest::BoundActor;
using cliptest::gEngine;
using cliptest::LinkedActor;

// One schedule of one clip class on one actor (type string 1), resource names "hair" and
// "skirt" at 0 and 1.
class CharacterClipTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        engine_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        // Drops whatever making the object recorded, so the first commands a test takes come from
        // its clip.
        vireo::scene::testing::takeCommands();
    }
    void TearDown() override {
        // The schedule goes while the scene and the engine actor still exist, since ending clips
        // may reach for both; the order of the three resets is the one CloseSchedule keeps.
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        gEngine = nullptr;
        SceneTest::TearDown();
    }
    // Runs `frames` frames of a schedule of the record; the game's registry unless `direct`
    // names the class of the scene objects' registry, which acts at once.
    void Run(const char* type, std::uint8_t revision, const Bytes& record, Eng::Cut::ClipCreate direct = nullptr,
             int frames = 2, bool cutShort = false) {
        // Starts from an empty registry each time, so a direct class registered by one run cannot
        // answer for the same type name in a later run that wants the game's form.
        clips_ = S::RegistClassFactory<S::IClip>();
        if (direct)
            clips_.Regist(type, direct);
        else
            vireo::cinema::cutclip::registerGameClips(clips_);
        cuttest::ScheduleSpec s;
        s.strings = {"BoundActor", type};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, revision}};
        s.resourceIds = {{"hair", 1}, {"skirt", 1}};
        cuttest::BlockSpec b;
        b.length = 6 * F;
        b.clips = {record};
        s.blocks = {b};
        // The old binary reads `image_`, so it is closed before the new bytes are written over it.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        ASSERT_TRUE(cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_));
        // A record that its clip class refuses leaves no clip at index 0. Tests that expect this
        // set `misfit_` and check for the null themselves.
        if (!misfit_) {
            ASSERT_NE(scheduler_->GetClip(0), nullptr);
        }
        // A copy in storage of its own, as the schedule block holds its reference: the
        // scheduler destroys it in place when it goes.
        if (reference_) scheduler_->SetResourceReference(new (referenceStorage_) S::ResourceReference(*reference_));
        scheduler_->SetStatus(S::kPlaying);
        // Asked for before the first frame, so the clip is cut before it has had any ordinary
        // frame.
        if (cutShort) scheduler_->RequestStop();
        for (int i = 0; i < frames; ++i) scheduler_->Execute();
    }
    // The actor controller calls recorded, as "Name mask/value..." texts.
    static std::vector<std::string> Calls() {
        std::vector<std::string> out;
        // Takes the commands, so a second call returns only newer ones; entries skipped by the
        // number test are gone too.
        for (const SceneApiCall& c : vireo::scene::testing::takeCommands()) {
            if (c.number != 0) continue;
            std::string text = c.call;
            // The name appears only when there is one, so texts come in two shapes:
            // "SetPhysicsEnabled 2 0 0.0000" and "PhysicsOnByName skirt 3 0 0.0000".
            if (c.name.chars[0]) text += std::string(" ") + c.name.c_str();
            text += " " + std::to_string(c.values[0]) + " " + std::to_string(c.values[1]);
            char real[32];
            // Four fixed decimals let reals be compared as text; expected values have to be
            // written with the same format.
            std::snprintf(real, sizeof real, " %.4f", c.reals[0]);
            out.push_back(text + real);
        }
        return out;
    }
    // Looks only at commands still waiting in list 0, so the answer turns false once the scene's
    // update has run them.
    bool Listed(std::int32_t id) const {
        for (const auto& command : scene_->listedCommands(0))
            if (command.id == id) return true;
        return false;
    }

    bool misfit_ = false;
    // Not owned. The test's reference, and the node it points to, must outlive the scheduler that
    // uses the copy.
    S::ResourceReference* reference_ = nullptr;  // the schedule's own resource, when set
    // Raw bytes: nothing is built here until a run with `reference_` set, and the scheduler
    // destroys what was built. The fixture must not destroy it again.
    alignas(S::ResourceReference) unsigned char referenceStorage_[sizeof(S::ResourceReference)];
    LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// The direct forms act within the clip's own frame, so their calls can be taken right after Run
// without running the scene's update.
constexpr Eng::Cut::ClipCreate kDirectPhysics = &S::CreateClip<cl::VireoPhysicsOnOffClip>;
constexpr Eng::Cut::ClipCreate kDirectEmote = &S::CreateClip<vireo::clip::VireoFacialEmoteClip>;

// 30 frames at 10,010 ticks: 29 whole frames a second, 310,344 ticks.
constexpr float kThirtyFrames = 310344.0f / 300000.0f;

TEST_F(CharacterClipTest, SwitchesFollowTheRecordForItsRevision) {
    struct Case {
        const char* what;
        cuttest::PhysicsOnOff record;
        std::vector<std::string> expected;
    };
    // Keys are offsets in the whole record, while `bytes` starts at offset 16: {26, 7} is written
    // to bytes[10].
    const auto with = [](std::uint8_t revision, std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
        cuttest::PhysicsOnOff p;
        p.revision = revision;
        for (const auto& [at, value] : bytes) p.bytes[at - 16] = value;
        return p;
    };
    // Formatted as Calls formats reals: 310,344 / 300,000 becomes "1.0345".
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%.4f", kThirtyFrames);
    const std::string s30 = seconds;
    // Order matters in each expected list, as the calls are compared in the order made. Byte 26 is
    // the value handed to the switches, seen as 7, 2 or 1 in their second number, and byte 33 is
    // read as signed, so 0xFE arrives as -2.
    std::vector<Case> cases = {
        {"byte 16 = 4 disables 0x2", with(1, {{16, 4}, {26, 7}}), {"SetPhysicsEnabled 2 0 0.0000"}},
        {"byte 16 = 3 enables 0x2", with(1, {{16, 3}}), {"SetPhysicsEnabled 2 1 0.0000"}},
        {"bytes 18, 19 switch 0x1 and 0x10 with the value", with(1, {{18, 1}, {19, 5}, {26, 7}}),
         {"ActorControllerOn 1 7 0.0000", "ActorControllerOff 16 7 0.0000"}},
        {"revision 2 fields are not read at revision 1", with(1, {{27, 1}, {34, 1}}), {}},
        {"revision 2 masks", with(2, {{27, 1}, {28, 2}, {29, 3}, {34, 1}, {26, 2}}),
         {"ActorControllerOn 4 2 0.0000", "ActorControllerOff 256 2 0.0000", "ActorControllerOn 131072 2 0.0000"}},
        {"revision 3 valued switch", with(3, {{30, 2}, {32, 1}, {33, 0xFE}, {26, 1}}),
         {"ActorControllerOff 4096 1 0.0000", "PhysicsOnWithValue 1 -2 0.0000"}},
        {"byte 17 = 1 also sets the default part value", with(1, {{17, 1}}),
         {"ActorControllerOn 32 0 0.0000", "SetPartPhysicsValue 1 0 0.0000"}},
        {"levels at revision 4", with(4, {{35, 0x31}}), {"SetPhysicsLevel 1 0 0.0000", "SetPhysicsLevel 0 2 0.0000"}},
        {"byte 36 switches 0x1000000 outside weight schedules", with(5, {{36, 2}, {26, 1}}),
         {"ActorControllerOff 16777216 1 0.0000"}},
    };
    // At revision 0 the switch gets the value 1 although byte 26 is left alone. The lists name
    // parts by index in the resource table: 1 is "skirt", turned on with 3, and 0 is "hair", whose
    // collision is removed.
    cuttest::PhysicsOnOff zero = with(0, {{18, 1}});
    zero.parts = {{1, 1, 3, 0}};
    zero.collisions = {{0, 0}};
    cases.push_back({"revision 0 lists at 28, value 1", zero,
                     {"ActorControllerOn 1 1 0.0000", "PhysicsOnByName skirt 3 0 0.0000",
                      "RemovePhysicsCollision hair 0 0 0.0000"}});
    // Thirty frames appear twice here, once for the byte switch and once in the part's own entry,
    // and both come out as 1.0345 seconds. Since a part value is listed, the default call seen for
    // byte 17 alone is not expected.
    cuttest::PhysicsOnOff blended = with(4, {{17, 1}});
    blended.blendFrames = 30;
    blended.values = {{0, 1, 30}};
    blended.parts = {{0, 0, 0, 30}};
    cases.push_back({"blend seconds from frames; listed part values replace the default", blended,
                     {"ActorControllerOn 32 0 " + s30, "PhysicsOffByName hair 0 0 " + s30,
                      "SetPartPhysicsValue hair 1 1 0.5000"}});
    for (const Case& c : cases) {
        // Ends the previous case's schedule before Run replaces the clip registry.
        scheduler_.reset();
        Run("VireoPhysicsOnOffClip", c.record.revision, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, c.record), kDirectPhysics);
        EXPECT_EQ(Calls(), c.expected) << c.what;
    }
}

// Byte 36 normally switches 0x1000000. In a schedule whose resource name starts with "evw_" and
// goes on after it, 1 and 2 set the physics weight to 1.0 and 0.0 instead. The prefix has to be at
// the very start and cannot be the entire name.
TEST_F(CharacterClipTest, WeightSchedulesBlendTheWeightInsteadOfTheFeature) {
    Eng::Dw::SceneGraph::Resource::ResourceNode node;
    S::ResourceReference reference(nullptr, &node, nullptr, nullptr);
    reference_ = &reference;
    struct Case {
        const char* schedule;
        std::uint8_t byte36;
        const char* expected;
    };
    const Case cases[] = {
        {"evw_a001", 1, "SetPhysicsWeight 0 0 1.0000"},
        {"evw_a001", 2, "SetPhysicsWeight 0 0 0.0000"},
        {"evw_", 1, "ActorControllerOn 16777216 0 0.0000"},  // four characters are not enough
        {"ev_w_a01", 1, "ActorControllerOn 16777216 0 0.0000"},
    };
    for (const Case& c : cases) {
        // The fixture's copy of the reference points at this same node, so renaming it before the
        // run is enough to change the schedule's name.
        node.SetName(c.schedule);
        cuttest::PhysicsOnOff p;
        p.revision = 5;
        // Offset 36 of the record is index 20 here.
        p.bytes[36 - 16] = c.byte36;
        scheduler_.reset();
        Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), kDirectPhysics);
        EXPECT_EQ(Calls(), (std::vector<std::string>{c.expected})) << c.schedule;
    }
    // The node and the reference are locals of this test. The scheduler must let go of them now,
    // because TearDown runs after they are gone.
    scheduler_.reset();
    reference_ = nullptr;
}

TEST_F(CharacterClipTest, ListsPastTheRecordOrNamesOutsideTheTableAreReportedNotRead) {
    cuttest::PhysicsOnOff p;
    p.revision = 1;
    // The name table has two entries, 0 and 1, so index 9 has nothing to name. The part must be
    // reported and no switch made.
    p.parts = {{9, 1, 0, 0}};
    Run("VireoPhysicsOnOffClip", 1, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), kDirectPhysics);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("part name 9 is outside"), std::string::npos);

    Bytes record = cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p);
    // Only the count is changed, the size stays: forty entries would need 320 bytes, so the clip
    // has to check the count against the record's length before it reads the list.
    record[24] = 40;  // forty entries of eight bytes in a record of 45
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 1, record, kDirectPhysics);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("run past its 45 bytes"), std::string::npos);
}

TEST_F(CharacterClipTest, ActorWithoutSceneActorIsReportedAndEnds) {
    // The object made in SetUp still exists; only the link loses it. The record asks for a switch,
    // so the empty call list shows the clip stopped on the missing actor.
    engine_.link.handle = -1;
    cuttest::PhysicsOnOff p;
    p.bytes[0] = 1;
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), kDirectPhysics);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(screenText().find("アクターが不整合"), std::string::npos);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(CharacterClipTest, CinemaFormPostsToTheSceneUnlessCutShort) {
    cuttest::PhysicsOnOff p;
    p.bytes[0] = 1;
    // The direct form runs first to give the calls the posted form is compared with.
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), kDirectPhysics);
    const std::vector<std::string> direct = Calls();
    ASSERT_FALSE(direct.empty());
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p));
    EXPECT_TRUE(Listed(183));
    EXPECT_TRUE(Calls().empty());  // the switches wait for the scene's update
    // The scene's update makes the same switches the direct form makes.
    scene_->runMainCommandLists();
    EXPECT_EQ(Calls(), direct);
    EXPECT_FALSE(Listed(183));
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p));
    // The list after an ordinary run is the measure: the cut run that follows must leave it at the
    // same length.
    const auto listed = scene_->listedCommands(0);
    scheduler_.reset();
    Run("VireoPhysicsOnOffClip", 5, cuttest::PhysicsOnOffClipRecord(0, 0, 0, 0, p), nullptr, 2, true);
    EXPECT_EQ(scene_->listedCommands(0).size(), listed.size());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(CharacterClipTest, WindSetsTheGlobalWindOrTheActorsOwnSource) {
    vireo::scene::WindCoordinator* wind = vireo::scene::WindCoordinator::getInstance();
    ASSERT_NE(wind, nullptr);
    // Scene-wide, kind byte 0: kind 6 along the rotation's X axis (plus its translation).
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 0, 1, 0, 0, 0.0f, 0.5f, 0.0f, 2.5f));
    Eng::Math::Matrix44 m;
    m.makeRotationEuler(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(wind->stateWord(), 6);
    // Row 0 of the rotation is where it takes the X axis, so a turn of 0.5 about Y must show in x
    // and z.
    EXPECT_FLOAT_EQ(wind->globalDirection().x, m.row[0].x);
    EXPECT_FLOAT_EQ(wind->globalDirection().z, m.row[0].z);
    EXPECT_FLOAT_EQ(wind->globalDirection().w, 1.0f);
    // The scene-wide form must leave the actor's own override alone.
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 0);

    // The actor's own: kind byte 3 is level 2; without the strength bit there is no blend.
    scheduler_.reset();
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 3, 0, 0, 0, 0.0f, 0.0f, 0.0f, 2.5f));
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 300);
    // With it, the strength is the blend in from the previous level 2.
    scheduler_.reset();
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 5, 0, 0, 1, 0.0f, 0.0f, 0.0f, 2.0f));
    // Half of the 2.0 blend has passed, so the level is 3 + (5 - 3) x 0.5 = 4, which is read back
    // in hundredths as 400.
    wind->advanceOverride(engine_.link.handle, 1.0f);
    EXPECT_EQ(wind->getActorOverrideLevel(engine_.link.handle), 400);  // halfway from 3 to 5
    // The coordinator is shared, so the actor's source is removed before the next step.
    vireo::scene::api::RemoveActorWindSources(engine_.link.handle);

    // No scene actor: nothing set, and the clip ends.
    scheduler_.reset();
    // The first run left the state at 6. Setting it to 0 makes the check below able to tell an
    // untouched wind from one that was set.
    wind->setGlobal(Eng::Math::Vector(0, 0, 0, 0), 0);
    engine_.link.handle = -1;
    Run("VireoWindClip", 1, cuttest::WindClipRecord(0, 0, 0, 0, 3, 1, 0, 1, 0.0f, 0.0f, 0.0f, 2.5f));
    EXPECT_EQ(wind->stateWord(), 0);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(CharacterClipTest, BoneNoiseSwitchesTheNoiseControllerThenSetsItsParameters) {
    // The controller has to be switched on before the parameters are set, and the checks by index
    // hold that order.
    Run("VireoBonePhysicsNoiseGeneratorClip", 1, cuttest::BoneNoiseClipRecord(0, 0, 0, 0, 1, 0.5f, 1.5f, 2.5f));
    const auto calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_STREQ(calls[0].call, "ActorControllerOn");
    EXPECT_EQ(calls[0].values[0], 0x40000);
    EXPECT_STREQ(calls[1].call, "SetBoneNoiseParameters");
    EXPECT_FLOAT_EQ(calls[1].vectors[0].y, 1.5f);
    scheduler_.reset();
    // A switch byte of 0 makes no call at all, not even one that turns the controller off.
    Run("VireoBonePhysicsNoiseGeneratorClip", 1, cuttest::BoneNoiseClipRecord(0, 0, 0, 0, 0, 0.5f, 1.5f, 2.5f));
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
}

// ---- face, IK and look-at

TEST_F(CharacterClipTest, FacialEmoteSettingsFollowFlagsRevisionAndBlendClass) {
    struct Case {
        std::uint8_t revision, flags, blendClass;
        std::int32_t bits;  // reset only 8, reset 4, option 2, on 1, floats 16, blend 32
        float blend;
    };
    // The low three flags pass straight into the bits. Revision 1 adds the blend (32) and revision
    // 2 the floats (16). Flag 8 leaves out the emote and its blend: 0x0C gives 8 | 4, and 0x09
    // gives 8 alone although the on flag is set. Classes 0 to 4 pick 0.4, 0.25, 0.125, 0.0625 and
    // 1.0 seconds; 9 is past them and gets 0.0625.
    const Case cases[] = {
        {1, 0x01, 0, 1 | 32, 0.4f},  {1, 0x03, 1, 3 | 32, 0.25f},   {1, 0x05, 2, 5 | 32, 0.125f},
        {1, 0x01, 3, 1 | 32, 0.0625f}, {1, 0x01, 4, 1 | 32, 1.0f}, {1, 0x01, 9, 1 | 32, 0.0625f},
        {0, 0x01, 4, 1, 0.0f},       {2, 0x01, 2, 1 | 16 | 32, 0.125f},
        {2, 0x0C, 2, 8 | 4, 0.0f},   {2, 0x09, 2, 8, 0.0f},  // reset only: the reset and nothing else
    };
    for (const Case& c : cases) {
        scheduler_.reset();
        Run("VireoFacialEmoteClip", c.revision,
            cuttest::FacialEmoteClipRecord(0, 0, 0, 0, c.flags, 7, 255, 51, 0, c.blendClass, 0, 0.5f, 2.0f),
            kDirectEmote);
        const auto calls = vireo::scene::testing::takeCommands();
        ASSERT_EQ(calls.size(), 1u) << int(c.flags);
        EXPECT_STREQ(calls[0].call, "ApplyActorFacialEmote");
        EXPECT_EQ(calls[0].values[0], c.bits) << int(c.revision) << " " << int(c.flags);
        EXPECT_FLOAT_EQ(calls[0].vectors[1].x, c.blend) << int(c.blendClass);
        // A reset-only call is not checked further, as the emote's values do not apply to it.
        if (c.bits & 8) continue;
        EXPECT_EQ(calls[0].values[1], 7);
        EXPECT_EQ(calls[0].values[2], 3);  // layer 3
        EXPECT_FLOAT_EQ(calls[0].vectors[0].x, 1.0f);
        // Record bytes are scaled by 255, so 255 is 1.0 and 51 is 0.2.
        EXPECT_FLOAT_EQ(calls[0].vectors[0].y, 0.2f);
        EXPECT_FLOAT_EQ(calls[0].reals[1], c.revision >= 2 ? 2.0f : 0.0f);
    }
}

TEST_F(CharacterClipTest, FacialEmoteConditionsReadTheObjectsThreeFlags) {
    struct Case {
        std::uint8_t condition;
        std::vector<std::int64_t> flags;  // A 30, B 32, C 31
        bool applied;
    };
    // Condition 1 asks for flag 30, 2 for flag 32 and 3 for flag 31, so the numbers do not run in
    // step. Condition 0 applies whatever is set. A condition whose flag is clear still applies
    // when all three are clear, but not when another one is set.
    const Case cases[] = {
        {2, {}, true},     // all three clear: applied
        {1, {32}, false},  // B set, A asked
        {2, {32}, true},   {3, {30}, false}, {3, {31}, true}, {0, {30}, true},
    };
    for (const Case& c : cases) {
        // The flags stay on the scene object from case to case, so each case starts by clearing
        // all three.
        for (std::int64_t bit : {30, 31, 32}) vireo::scene::api::ClearObjectFlag(engine_.link.handle, bit);
        for (std::int64_t bit : c.flags) vireo::scene::api::SetObjectFlag(engine_.link.handle, bit);
        scheduler_.reset();
        Run("VireoFacialEmoteClip", 2, cuttest::FacialEmoteClipRecord(0, 0, 0, 0, 1, 7, 0, 0, 0, 0, c.condition),
            kDirectEmote);
        EXPECT_EQ(vireo::scene::testing::takeCommands().size(), c.applied ? 1u : 0u) << int(c.condition);
    }
}

TEST_F(CharacterClipTest, FacialEmoteCinemaFormPostsToTheSceneUnlessCutShort) {
    const Bytes record = cuttest::FacialEmoteClipRecord(0, 0, 0, 0, 1, 7, 0, 0, 0, 0, 0);
    Run("VireoFacialEmoteClip", 2, record);
    EXPECT_TRUE(Listed(193));
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
    // The scene's update applies the emote.
    scene_->runMainCommandLists();
    // Until the update has run, only command 193 is waiting; the emote itself is recorded here.
    const auto calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].call, "ApplyActorFacialEmote");
    EXPECT_EQ(calls[0].values[1], 7);
    scheduler_.reset();
    Run("VireoFacialEmoteClip", 2, record);
    // Counted after an ordinary run and before the cut one, which must add nothing.
    const std::size_t before = scene_->listedCommands(0).size();
    scheduler_.reset();
    Run("VireoFacialEmoteClip", 2, record, nullptr, 2, true);
    EXPECT_EQ(scene_->listedCommands(0).size(), before);
}

TEST_F(CharacterClipTest, ExpressionValuesByMaskBits) {
    const std::int32_t values[5] = {11, 22, 33, 44, 55};
    // 0x17 sets bits 0, 1, 2 and 4. The first three write variables 0 to 2; bit 4 writes the fifth
    // value, 55, to variable 3. Bit 3 has no effect, so 44 is never used.
    Run("VireoExpressionVariableEditClip", 1, cuttest::ExpressionEditClipRecord(0, 0, 0, 0, 0x17, values));
    std::vector<std::pair<int, int>> got;
    for (const SceneApiCall& c : vireo::scene::testing::takeCommands()) got.emplace_back(c.values[0], c.values[1]);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 11}, {1, 22}, {2, 33}, {3, 55}}));
    scheduler_.reset();
    Run("VireoExpressionVariableEditClip", 1, cuttest::ExpressionEditClipRecord(0, 0, 0, 0, 0x08, values));
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());  // bit 3 changes nothing
}

TEST_F(CharacterClipTest, PoseIKValuesByRevision) {
    struct Case {
        std::uint8_t revision, flags;
        std::vector<std::string> expected;
    };
    // Each revision reads more of the record. Revision 0 uses 6, 90 and 0; revision 1 takes -3 and
    // 40 from the record; revision 2 adds the third number, where 120 comes out as 30. Up to
    // revision 2 the option is 1, and at revision 3 flag 0x02 decides it. With flag 0x01 clear the
    // IK is switched off, the built-in numbers return and no target is set.
    const Case cases[] = {
        {0, 0x01, {"SetActorPoseIK 1 6 90 0", "SetActorPoseIKTarget 4", "SetActorPoseIKOption 1"}},
        {1, 0x01, {"SetActorPoseIK 1 -3 40 0", "SetActorPoseIKTarget 4", "SetActorPoseIKOption 1"}},
        {2, 0x01, {"SetActorPoseIK 1 -3 40 30", "SetActorPoseIKTarget 4", "SetActorPoseIKOption 1"}},
        {3, 0x01, {"SetActorPoseIK 1 -3 40 30", "SetActorPoseIKTarget 4", "SetActorPoseIKOption 0"}},
        {3, 0x02, {"SetActorPoseIK 0 6 90 0", "SetActorPoseIKOption 1"}},
        {4, 0x03, {}},  // a later layout: nothing at all
    };
    for (const Case& c : cases) {
        scheduler_.reset();
        Run("VireoPoseIKTargetClip", c.revision,
            cuttest::PoseIKTargetClipRecord(0, 0, 0, 0, c.flags, -3, 40, 120, {1, 2, 3, 4}));
        std::vector<std::string> got;
        for (const SceneApiCall& call : vireo::scene::testing::takeCommands()) {
            std::string text = call.call;
            // Only SetActorPoseIK is compared by four values; the other two calls are compared by
            // their first.
            const int n = text == "SetActorPoseIK" ? 4 : 1;
            for (int k = 0; k < n; ++k) text += " " + std::to_string(call.values[k]);
            got.push_back(text);
        }
        EXPECT_EQ(got, c.expected) << int(c.revision);
    }
}

TEST_F(CharacterClipTest, JointConstraintNamesBothJointsAndTextsMustEndInTheRecord) {
    Run("VireoJointConstraintClip", 1, cuttest::JointConstraintClipRecord(0, 0, 0, 0, 1, "arm_l", "hand_r"));
    auto calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].call, "SetJointConstraint");
    EXPECT_STREQ(calls[0].name.c_str(), "arm_l");
    FixedName second{};
    // The call record has one name field, so the second joint's name travels as raw bytes in a
    // vector and has to be copied out before it can be read as text.
    std::memcpy(second.chars, &calls[0].vectors[1], FixedName::kSize);
    EXPECT_STREQ(second.c_str(), "hand_r");
    scheduler_.reset();
    Run("VireoJointConstraintClip", 1, cuttest::JointConstraintClipRecord(0, 0, 0, 0, 0, "arm_l", "hand_r"));
    calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].call, "ClearJointConstraint");

    Bytes open = cuttest::JointConstraintClipRecord(0, 0, 0, 0, 1, "arm_l", "hand_r");
    // This overwrites the terminator in the last byte, so the text has no end inside the record
    // and the clip must be refused instead of reading on.
    open.back() = 'x';  // the second name runs to the record's end
    scheduler_.reset();
    // Lets Run get past its check for a clip at index 0, which is null here by intent.
    misfit_ = true;
    Run("VireoJointConstraintClip", 1, open);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
    EXPECT_TRUE(vireo::scene::testing::takeCommands().empty());
}

TEST_F(CharacterClipTest, LookAtTurnsTowardADirectionOrAnActor) {
    Run("VireoLookAtClip", 1, cuttest::LookAtClipRecord(0, 0, 0, 0, 0, 1, 1.0f, 0.0f, 0.0f, 0));
    std::vector<std::int32_t> ids;
    for (const auto& command : scene_->listedCommands(0)) ids.push_back(command.id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{140, 83}));  // the motion reset, then the turn
    scheduler_.reset();
    // The fifth argument, now 1, chooses an actor as the target, and the last names it; 0 is the
    // schedule's only actor.
    Run("VireoLookAtClip", 1, cuttest::LookAtClipRecord(0, 0, 0, 0, 1, 0, 0.0f, 0.0f, 0.0f, 0));
    EXPECT_EQ(scene_->listedCommands(0).back().id, 87);
    // The scene's update never runs in this test, so earlier commands stay listed and only a
    // change in the count would show a new one.
    const std::size_t before = scene_->listedCommands(0).size();
    scheduler_.reset();
    Run("VireoLookAtClip", 1, cuttest::LookAtClipRecord(0, 0, 0, 0, 1, 0, 0.0f, 0.0f, 0.0f, 5));
    EXPECT_EQ(scene_->listedCommands(0).size(), before);  // no actor 5: nothing, and the clip ends
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
}

TEST_F(CharacterClipTest, FootAdjustmentSwitchesItsControllerAndHandsOverTheBlock) {
    // The switch comes first and the parameters follow, as with the bone noise.
    Run("VireoFootAdjustmentClip", 1, cuttest::FootAdjustmentClipRecord(0, 0, 0, 0, 1, {'f', 'o', 'o', 't'}));
    auto calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_STREQ(calls[0].call, "ActorControllerOn");
    EXPECT_EQ(calls[0].values[0], 0x2000);
    EXPECT_EQ(calls[0].values[1], 1);
    EXPECT_STREQ(calls[1].call, "SetFootAdjustmentParameters");
    EXPECT_EQ(calls[1].values[0], 84);  // offset 16 to the record's end
    // The block starts with the switch byte 1 and then the text. The literal is split because "f"
    // is a hex digit and would otherwise be read as part of the \x01 escape.
    EXPECT_EQ(std::string(calls[1].name.chars, 5), std::string("\x01" "foot", 5));
    scheduler_.reset();
    // Unlike the bone noise clip, a switch byte of 0 does make a call, turning the controller off,
    // and hands over no parameters.
    Run("VireoFootAdjustmentClip", 1, cuttest::FootAdjustmentClipRecord(0, 0, 0, 0, 0));
    calls = vireo::scene::testing::takeCommands();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].call, "ActorControllerOff");
    EXPECT_EQ(calls[0].values[0], 0x2000);
}

}  // namespace
