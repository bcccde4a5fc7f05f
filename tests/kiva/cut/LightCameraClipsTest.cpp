/*
 * Drives a scheduled light clip through whole update cycles and checks what it asks of its
 * listener, the light nodes and the draw manager. Build writes a schedule image, opens it as a
 * resource node, makes a scheduler from it and sets it playing; Frames then runs one update per
 * step. Holder leads the clip to RecordingLights, where calls are logged as text, and DrawWorld
 * gives access to the draw manager whose light list Registered counts. A test that builds twice
 * drops the old scheduler before the next Build, and TearDown releases the parts in a fixed order.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutLightListener.h>
#include <Kiva/Engine/Cut/Plugins/LightCameraClips.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../memory/MovableTestSupport.h"
#include <writers/ClipCurvesWriter.h>
#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;
namespace R = Eng::Dw::Renderer;
namespace ISO = Eng::Common::ISceneObject;
using cuttest::Bytes;
using cuttest::CurveGroup;
using cuttest::Put32;

// Unit for block lengths and clip ends: an end of 3 * F is 30030, and the block of 100 * F is
// 1001000 long.
constexpr std::int32_t F = 10010;

// Light listener that turns calls into short strings in ops, so a test can compare both which
// calls came and in what order. Arguments worth checking go into the other fields, where a later
// call overwrites an earlier one, except in frames, which grows.
class RecordingLights : public Pl::ICutLightListener {
public:
    std::vector<std::string> ops;
    std::vector<float> frames;
    // Borrowed from the fixture. Null stands for a light actor without a node list, which makes
    // the clip end.
    std::vector<R::LightNode*>* list = nullptr;
    // Holds one reference for the listener itself, so the count is 1 when no clip uses the node
    // and 2 while one does.
    SG::ReferencePtr<ResourceNode> model;
    ResourceNode* motion = nullptr;
    bool loop = false;
    std::string entryName;
    // Its address serves as a distinct, non-null actor handle. There is no IActor behind it, so
    // the pointer may be passed around and compared but not dereferenced.
    int token = 0;
    IActor* Light() { return reinterpret_cast<IActor*>(&token); }

    ResourceNode* CreateLightModel(IClip*, IScheduleActor*, ResourceReference*, const char* name,
                                   IHandle* resource, ResourceNode*) override {
        ops.push_back(resource ? "model" : "model without bytes");
        // The name is read up to 16 characters at most, so a field filled to its end without a
        // terminator is not overrun.
        entryName = name ? std::string(name, strnlen(name, 16)) : "";
        return model.Get();
    }
    void LightHook1(IClip*, IScheduleActor*, std::int32_t) override {}
    // Adds " model" to the entry when the node passed in is the very one CreateLightModel
    // returned, so "add LightActor model" checks the name and the node together.
    IActor* AddLight(IClip*, IScheduleActor*, const char* objectName, ResourceNode* m) override {
        ops.push_back(std::string("add ") + objectName + (m == model.Get() ? " model" : ""));
        return Light();
    }
    void RemoveLight(IClip*, IScheduleActor*, IActor*) override { ops.push_back("remove"); }
    void SetLightVisible(IClip*, IScheduleActor*, IActor*, std::int32_t v) override {
        ops.push_back("visible " + std::to_string(v));
    }
    void* GetLightList(IClip*, IScheduleActor*, IActor*) override { return list; }
    std::int32_t AddLightMotion(IClip*, IScheduleActor*, IActor*, ResourceNode* m, bool l) override {
        ops.push_back("motion");
        motion = m;
        loop = l;
        // An arbitrary id that the clip has to hand back later; it shows up again as "remove
        // motion 3".
        return 3;
    }
    void RemoveLightMotion(IClip*, IScheduleActor*, IActor*, std::int32_t id) override {
        ops.push_back("remove motion " + std::to_string(id));
    }
    // The value goes into frames and just the word into ops, so the order of calls can be compared
    // without the frame numbers.
    void SetLightMotionFrame(IClip*, IActor*, std::int32_t, float frame) override {
        ops.push_back("frame");
        frames.push_back(frame);
    }
    void SetLightMotionSpeed(IClip*, IActor*, std::int32_t, float s) override {
        ops.push_back("speed " + std::to_string(int(s)));
    }
    void PlayLightMotion(IClip*, IActor*, std::int32_t, std::int32_t v) override {
        ops.push_back("play " + std::to_string(v));
    }
    void StopLightMotion(IClip*, IActor*, std::int32_t) override { ops.push_back("stop"); }
    void SetLightTransform(IClip*, IActor*, const Vector& p, const Quaternion&, const Vector& s) override {
        ops.push_back("transform");
        position = p;
        scale = s;
    }
    IMotionController* GetLightMotionController(IClip*, IScheduleActor*, IActor*) override { return nullptr; }
    IMotionLayerController* GetLightMotionLayer(IClip*, IScheduleActor*, IActor*, std::int32_t) override {
        return nullptr;
    }
    Vector position, scale;
};

// Returns whatever the two pointers hold at the time of the call, so a test can take a listener
// away by setting its pointer to null before Build.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutLightListener* lights = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutLightListener* GetLightListener() override { return lights; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
};

// A world with nothing in it but a draw manager. The other getters return null or 0, so a clip
// under test cannot lean on further services.
class DrawWorld : public ISO::IWorld {
public:
    ISO::IActorContainer* GetActorContainer() override { return nullptr; }
    ISO::IResourceSceneGraph* GetResourceSceneGraph() override { return nullptr; }
    ISO::ICameraContainer* GetCameraContainer() override { return nullptr; }
    ISO::IApplicationConfiguration* GetConfiguration() override { return nullptr; }
    ISO::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    ISO::IDrawManager* GetDrawManager() override { return draw; }
    ISO::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    ISO::IBGLayoutController* GetBGLayoutController() override { return nullptr; }
    std::int32_t Unused() override { return 0; }
    Eng::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
    R::DrawManager* draw = nullptr;
};

// LIGHTADD body from offset 16: end, kind, pair index, flags.
Bytes LightAdd(std::int32_t end, std::uint32_t kind, std::uint16_t pair, std::uint16_t flags = 0) {
    // Twelve bytes, with the two 16-bit fields stored low byte first. As the body starts at offset
    // 16, the pair index lands at record offset 24 and the flags at 26; flags of 2 become the
    // bytes 2, 0.
    Bytes b(12, 0);
    Put32(b, 0, std::uint32_t(end));
    Put32(b, 4, kind);
    b[8] = std::uint8_t(pair), b[9] = std::uint8_t(pair >> 8);
    b[10] = std::uint8_t(flags), b[11] = std::uint8_t(flags >> 8);
    return b;
}

class LightAddClipTest : public ::testing::Test {
protected:
    // Sets up what outlasts a single Build: the clip types, the heap, the draw manager, the
    // listeners and the model node. The separate heap is installed before the objects that follow
    // are created, and TearDown withdraws it after they are gone.
    void SetUp() override {
        Pl::RegistLightCameraClips(clips_);
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
        Alt::SetResourceSeparateHeap(heap_.Get());
        draw_ = new (Eng::Memory::MakeTag("Test")) R::DrawManager();
        world_.draw = draw_;
        holder_.lights = &listener_;
        holder_.characters = &characters_;
        // The list points into the fixture's own array, so the masks a clip writes through it can
        // be read back from lightNodes_.
        for (auto& l : lightNodes_) lights_.push_back(&l);
        listener_.list = &lights_;
        motionBytes_ = cuttest::WriteClipCurves({CurveGroup{"light", {{"tx", {0, 1}}}}});
        Eng::Dw::Animation::AnimationResourceNodeFactory factory;
        const std::uint32_t type = SG::Resource::MakeTypeCode("mtb");
        listener_.model = factory.CreateFromMemory(&type, "model", motionBytes_.data(),
                                                   std::uint32_t(motionBytes_.size()), nullptr);
    }
    // The order matters: the scheduler goes before the node it was built from, the model reference
    // is dropped while the heap is still installed, and draw_ is a raw pointer that needs its own
    // delete. Left to the destructors, the members would go in reverse order of declaration, with
    // the heap still installed.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        listener_.model.Reset();
        delete draw_;
        Alt::SetResourceSeparateHeap(nullptr);
    }
    // Clip types: 0 "LightAddClip", 1 "RecClip" (may keep the schedule waiting).
    S::Scheduler* Build(std::vector<Bytes> clips) {
        // Returns null when the image is refused or no scheduler comes out, so tests assert on the
        // result before running frames. The first number of each type pair indexes strings: clip
        // type 0 is {1, 1}, hence "LightAddClip".
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "LightAddClip", "RecClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, 1}, {2, 1}};
        cuttest::BlockSpec b;
        b.length = 100 * F;
        b.clips = std::move(clips);
        // One id per clip, counted from 1000, so two clips get 1000 and 1001.
        for (std::uint32_t k = 0; k < b.clips.size(); ++k) s.clipGids.push_back(1000 + k);
        s.blocks = {b};
        // The first entry is 48 filler bytes, which is enough because the listener returns its
        // ready model whatever bytes it is given. The second is the real curve image from SetUp.
        s.extraResources = {{"Light", cuttest::CurveTable({Bytes(48, 7), motionBytes_})}};
        image_ = cuttest::WriteSchedule(s);
        // Replaces node_ while scheduler_ may still hold the schedule of an earlier Build; this is
        // why tests reset scheduler_ before building again.
        node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                    std::uint32_t(image_.size()), "cut");
        if (!node_ || !node_->GetBinary()) return nullptr;
        S::SchedulerFactory factory(node_.Get(), actors_, clips_);
        factory.SetSchedulerParameter(&settings_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        // The three coordinates differ, so a mixed-up axis would show in the position passed to
        // SetLightTransform.
        scheduler_->SetOriginPosition(Eng::Math::Vector{1, 2, 3, 1});
        // Comes last, once owner, listeners and origin are in place for the first update.
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    std::size_t Registered() const { return draw_->lightManager.GlobalLights().size(); }

    RecordingLights listener_;
    Eng::Cut::Listeners::CutCharacterListener characters_;
    Holder holder_;
    // Takes the address of holder_, as settings_ does with world_, so each is declared after the
    // object it points to.
    S::ClipListenerHolderContainer holders_{&holder_};
    R::DrawManager* draw_ = nullptr;
    DrawWorld world_;
    S::SchedulerParameter settings_{&world_, nullptr};
    R::LightNode lightNodes_[2];
    std::vector<R::LightNode*> lights_;
    Bytes motionBytes_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

// Kind 0 gives mask 255, kind 1 gives 2, kind 2 gives 1, and 7 stands for the kinds without a mask
// of their own, which get 0. Both nodes of the list must receive the mask.
TEST_F(LightAddClipTest, KindSelectsTheMaskAndTheManagerHoldsTheLightsForTheSpan) {
    struct Case {
        std::uint32_t kind;
        std::uint8_t mask;
    };
    for (const Case& c : {Case{0, 255}, Case{1, 2}, Case{2, 1}, Case{7, 0}}) {
        SCOPED_TRACE(c.kind);
        listener_.ops.clear();
        // 99 is none of the expected masks, so a node the clip did not write to is noticed, even
        // where 0 is expected.
        for (auto& l : lightNodes_) l.lightSetMask = 99;
        ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, LightAdd(3 * F, c.kind, 0, 2))}), nullptr);
        Frames(1);
        EXPECT_EQ(lightNodes_[0].lightSetMask, c.mask);
        EXPECT_EQ(lightNodes_[1].lightSetMask, c.mask);
        EXPECT_EQ(Registered(), 2u);
        // Seven updates in all, well past the clip's end at 3 * F, by which time the manager must
        // have let go of both nodes.
        Frames(6);
        EXPECT_EQ(Registered(), 0u);
        scheduler_.reset();
        node_.Reset();
    }
    // The listener starts with loop false, so true here comes from the flags value 2 in the
    // records.
    EXPECT_TRUE(listener_.loop);
    EXPECT_EQ(listener_.entryName, "curve0");
    // ops is cleared on each pass, so it starts with the enter of the last case. Just the
    // beginning is compared, since updates and the exit add further entries.
    const std::vector<std::string> enter = {
        "model", "add LightActor model", "visible 0", "motion", "transform", "speed 0", "frame", "play 0"};
    ASSERT_GE(listener_.ops.size(), enter.size());
    EXPECT_EQ(std::vector<std::string>(listener_.ops.begin(), listener_.ops.begin() + long(enter.size())),
              enter);
    EXPECT_EQ(listener_.position.x, 1.0f);
    EXPECT_EQ(listener_.scale.y, 1.0f);
    EXPECT_NE(listener_.motion, nullptr);
}

TEST_F(LightAddClipTest, ReleaseRemovesMotionAndObjectAndGivesTheNodesBack) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, LightAdd(2 * F, 0, 0))}), nullptr);
    Frames(1);
    EXPECT_EQ(listener_.model->GetRefCount(), 2u);  // the listener's and the clip's
    Frames(6);
    const std::vector<std::string> tail = {"stop", "remove motion 3", "remove"};
    // Release runs in reverse of the set-up: the motion is stopped, then removed by the id
    // AddLightMotion returned, and the actor goes last.
    ASSERT_GE(listener_.ops.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(listener_.ops.end() - long(tail.size()), listener_.ops.end()), tail);
    EXPECT_EQ(listener_.model->GetRefCount(), 1u);
    // Nothing is left carved from the block.
    Alt::IHandle* block = node_->GetBlock();
    Alt::IHandle* whole = block->CreateSubHandle(0, block->GetSize(), 4, "check");
    ASSERT_NE(whole, nullptr);
    block->ReleaseSubHandle(whole);
}

TEST_F(LightAddClipTest, FramesFollowTheClipAndWaitingFollowsTheSchedule) {
    // Clip 1 keeps the schedule waiting for three updates after its own.
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, LightAdd(10 * F, 0, 0)),
                     cuttest::ClipRecord(1, 0, 0, 1, cuttest::RecExtra(0, 1, 3))}),
              nullptr);
    Frames(1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);  // updated before clip 1 began to wait
    Frames(3);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    // After four updates the last frame is 3 and not 4, because counting starts at 0.
    ASSERT_EQ(listener_.frames.size(), 5u);  // the enter's frame 0, then one per update
    EXPECT_FLOAT_EQ(listener_.frames.back(), 3.0f);
    Frames(2);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
}

TEST_F(LightAddClipTest, WithoutAListOrAListenerTheClipEnds) {
    // The list stays null for the second half too, where the clip must not get far enough to ask
    // for it.
    listener_.list = nullptr;
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, LightAdd(10 * F, 0, 0))}), nullptr);
    Frames(2);
    // Either sign of an ended clip is accepted, a state of 3 or above or a forced end.
    EXPECT_TRUE(scheduler_->GetClip(0)->GetState() >= 3 || scheduler_->GetClip(0)->IsForceEnd());
    EXPECT_EQ(Registered(), 0u);
    scheduler_.reset();
    // Cleared after the reset, so calls made while the first schedule goes away are not counted
    // against the second.
    listener_.ops.clear();
    // It is the character listener that is missing now; the light listener is still there, yet it
    // must not receive a single call.
    holder_.characters = nullptr;
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, LightAdd(10 * F, 0, 0))}), nullptr);
    Frames(2);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_TRUE(scheduler_->GetClip(0)->GetState() >= 3 || scheduler_->GetClip(0)->IsForceEnd());
}

}  // namespace
