/*
 * Plays post-effect clips through a real scheduler and checks what reaches a recording listener. A
 * test lays out the bytes of one or more clip records, and Build() wraps them in a schedule image,
 * loads it through the factory and wires up the owner and listener holders. Frames() then executes
 * the scheduler, and the clips' calls pile up in listener_.calls as copies that the test compares
 * by name, offset and value. Engine log lines travel a second path, through a global pointer to
 * the running fixture's list, so warnings can be counted too. Build() has to succeed before
 * Frames() or any clip lookup, since both go through the scheduler it creates.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/PostEffectClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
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
using cuttest::Bytes;
using cuttest::ClipRecord;
using cuttest::Put32;

// Ticks in one frame. Spans and start times are written as n * F, so 10 * F is 100100 ticks, and a
// curve sampled after k frames is read at k.
constexpr std::int32_t F = 10010;

// The order is tied to the enum below: the position of a name is the clip type number written into
// a record. Build() puts these names after "CommonActor", so name i becomes string i + 1.
const std::vector<std::string> kNames = {"DepthOfFieldClip",     "FadeScreenClip",   "GlareClip",
                                         "ShadowClip",           "ShadowDirectionClip", "VolumetricLightClip",
                                         "IndividualShadowClip", "CameraVibrationDisableClip",
                                         "PostEffectCutModeClip", "ColorLookUpTableClip", "BlurClip",
                                         "VignettingClip",       "LUTColorCorrectionClip", "IblValueClip"};
// Indexes into kNames. Add a clip at the same position in both lists, or records will be built for
// the wrong class.
enum : std::uint8_t { kDof, kFade, kGlare, kShadow, kShadowDir, kVolume, kIndividual, kVibration, kCutMode, kLut,
                      kBlur, kVignetting, kLutCC, kIbl };

// The log callback is a plain function with no context argument, so it finds the running fixture's
// list through this pointer. SetUp() sets it and TearDown() clears it; while it is null, lines are
// dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// One listener call. Effects handed over as a record fill bytes, those handed over as plain
// numbers fill values, and actor is set by the three per-actor shadow calls. A null record gives
// null = true with bytes empty.
struct Call {
    std::string op;
    bool null = false;
    std::vector<std::uint8_t> bytes;  // copy of the parameter record
    std::vector<float> values;
    const void* actor = nullptr;
};

class RecordingListener : public Pl::ICutPostEffectListener {
public:
    std::vector<Call> calls;
    // Set by Build(), so that BeginCutMode() can look at the scheduler's flags while the call is
    // in progress.
    S::Scheduler* scheduler = nullptr;
    bool cutBitAtBegin = false;
    // T serves only to give the number of bytes to copy. The copy lets a test read the record
    // after the call has returned.
    template <class T>
    void Keep(const char* op, const void* record) {
        Call c{op, record == nullptr, {}, {}, nullptr};
        if (record) c.bytes.assign(static_cast<const std::uint8_t*>(record),
                                   static_cast<const std::uint8_t*>(record) + sizeof(T));
        calls.push_back(std::move(c));
    }
    void SetFadeColor(IClip*, IScheduleActor*, const float (&colour)[4]) override {
        calls.push_back({"fade", false, {}, {colour[0], colour[1], colour[2], colour[3]}, nullptr});
    }
    // The overrides with empty bodies leave no entry in calls, so a comparison with Ops() does not
    // notice them.
    void CrossFadeToCamera(IClip*, IScheduleActor*, std::int32_t, const char*, std::int32_t) override {}
    void CrossFadeToCameraObject(IClip*, IScheduleActor*, ICamera*, std::int32_t, std::int32_t) override {}
    void CrossFade(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void SetCameraVibrationDisabled(bool disabled) override {
        calls.push_back({disabled ? "vibration off" : "vibration on", false, {}, {}, nullptr});
    }
    void BeginCutMode() override {
        // Sampled inside the call, because a check made after the frame could not tell whether the
        // bit was set before or after the listener was told.
        cutBitAtBegin = scheduler && (scheduler->GetFlagsB() & S::Scheduler::kPostEffectCut);
        calls.push_back({"begin cut", false, {}, {}, nullptr});
    }
    void EndCutMode() override { calls.push_back({"end cut", false, {}, {}, nullptr}); }
    void SetShadow(const void* r) override { Keep<Pl::ShadowParameter>("shadow", r); }
    void SetShadowDirection(const void* r) override { Keep<Pl::ShadowDirectionParameter>("direction", r); }
    void SetVolumetricLight(const void* r) override { Keep<Pl::VolumetricLightParameter>("volume", r); }
    void SetDepthOfField(const void* r) override { Keep<Pl::DepthOfFieldParameter>("dof", r); }
    void PostEffectHook11(const void*) override {}
    void SetGlare(const void* r) override { Keep<Pl::GlareParameter>("glare", r); }
    void SetColorLookUpTable(const void* r) override { Keep<Pl::ColorLookUpTableParameter>("lut", r); }
    void PostEffectHook14(IClip*, IScheduleActor*, std::int32_t) override {}
    // The use flag is stored as a float beside the value, so one vector comparison covers both:
    // {1, 0.75f} means in use with 0.75.
    void SetActorShadowValueA(IClip*, IScheduleActor* a, std::int32_t use, float v) override {
        calls.push_back({"A", false, {}, {float(use), v}, a});
    }
    void SetActorShadowValueB(IClip*, IScheduleActor* a, std::int32_t use, float v) override {
        calls.push_back({"B", false, {}, {float(use), v}, a});
    }
    // Unlike A and B, this value arrives as an integer holding the bits of a float. They are
    // copied back into a float, so C can be compared in the same way as the other two.
    void SetActorShadowValueC(IClip*, IScheduleActor* a, std::int32_t use, std::int32_t bits) override {
        float v;
        std::memcpy(&v, &bits, 4);
        calls.push_back({"C", false, {}, {float(use), v}, a});
    }
    void ResetAllActorShadowValues(IClip*) override {}
};

// Stands in for the listener holder the clips ask. A test may set listener to null to play clips
// with nobody to call.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutPostEffectListener* listener = nullptr;
    Pl::ICutPostEffectListener* GetPostEffectListener() override { return listener; }
};

// Writes consecutive floats into a copy of b and returns it, so the result must be assigned. The
// offset counts from the start of the body, 16 less than in the finished record: Floats(dof, 8,
// ...) with seven values fills record bytes 24 to 51. The body must already be large enough.
Bytes Floats(Bytes b, std::size_t at, const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        Put32(b, at + 4 * i, bits);
    }
    return b;
}
// A record of `length` bytes for clip type `type`; `body` fills it from offset 16.
Bytes Clip(std::uint8_t type, std::int16_t index, std::size_t length, Bytes body, std::int32_t start = 0) {
    // Pads a short body with zeros or cuts a long one, so {} gives an all-zero body. The length
    // includes the 16 bytes in front: 52 leaves a body of 36. It must be at least 16, as the
    // unsigned subtraction would wrap below that.
    body.resize(length - 16, 0);
    return ClipRecord(type, 0, start, index, body);
}
// The offset is into the parameter record the listener received, not into the clip record. There
// is no bounds check, so the call must have been made with a record of sufficient size and not
// with null.
float At(const Call& c, std::size_t offset) {
    float v;
    std::memcpy(&v, c.bytes.data() + offset, 4);
    return v;
}
std::int32_t IntAt(const Call& c, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, c.bytes.data() + offset, 4);
    return v;
}

class PostEffectClipTest : public ::testing::Test {
protected:
    // The previous log callback is kept so that TearDown() can put it back; it is a process-wide
    // setting that other tests share.
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        Pl::RegistPostEffectClips(clips_);
        holder_.listener = &listener_;
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    // The order matters. The scheduler may be playing from the node's block, so it goes before the
    // node, and the node goes while the separate heap is still set. The log hook is removed last,
    // so lines logged during the teardown still land in lines_ while that list exists.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        Alt::SetResourceSeparateHeap(nullptr);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // With curves the schedule carries an "@FCURVE" table and plays from a resource node's
    // movable block, as loaded schedules do.
    S::Scheduler* Build(std::vector<Bytes> clips, std::uint8_t version = 1, const Bytes* curves = nullptr) {
        cuttest::ScheduleSpec s;
        // String 0 names the actor type, and the clip names follow it. That is why the clip type
        // entries below refer to i + 1.
        s.strings = {"CommonActor"};
        for (const auto& n : kNames) s.strings.push_back(n);
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes.clear();
        // Every clip type is declared at the same revision, so a test that passes version = 4
        // changes it for all the clips it builds.
        for (std::uint16_t i = 0; i < kNames.size(); ++i) s.clipTypes.push_back({std::uint16_t(i + 1), version});
        cuttest::BlockSpec b;
        // The block lasts 100 frames, longer than any span used in the tests, so a clip that ends
        // early does so by its own rules and not because the block ran out.
        b.length = 100 * F;
        b.clips = std::move(clips);
        for (std::uint32_t k = 0; k < b.clips.size(); ++k) s.clipGids.push_back(1000 + k);
        s.blocks = {b};
        if (curves) s.extraResources = {{"@FCURVE", *curves}};
        image_ = cuttest::WriteSchedule(s);
        // There are two ways to load. With curves, the image is copied into a resource node and
        // the factory takes the node; without them, the factory reads the binary directly. Only
        // the second way passes settings_ on, so a test that needs a world has to build without
        // curves.
        if (curves) {
            node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                        std::uint32_t(image_.size()), "cut");
            if (!node_ || !node_->GetBinary()) return nullptr;
            S::SchedulerFactory factory(node_.Get(), actors_, clips_);
            scheduler_.reset(factory.Create(-1));
        } else {
            if (!binary_.Open(image_.data(), image_.size())) return nullptr;
            S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
            factory.SetSchedulerParameter(settings_);
            scheduler_.reset(factory.Create(-1));
        }
        // The factory may give no scheduler; the null is then returned and the caller's ASSERT_NE
        // stops the test. Otherwise the owner, holders and playing status are all set here, so a
        // test can go straight from Build() to Frames().
        if (scheduler_) {
            object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
            scheduler_->SetOwner(object_.get());
            scheduler_->SetClipListenerHolders(&holders_);
            scheduler_->SetStatus(S::kPlaying);
            listener_.scheduler = scheduler_.get();
        }
        return scheduler_.get();
    }
    // One Execute() is one frame. The first one enters the clips that start at 0 and already
    // samples animated ones at time 0, so n frames sample them at 0 to n - 1 as long as their span
    // lasts.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // Gives the calls in the order they came, with " null" added where a null record was passed.
    // Comparing the whole list also catches repeated or unexpected calls.
    std::vector<std::string> Ops() const {
        std::vector<std::string> ops;
        for (const auto& c : listener_.calls) ops.push_back(c.op + (c.null ? " null" : ""));
        return ops;
    }

    RecordingListener listener_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    // One MiB for resource blocks. It is declared before node_ and is therefore destroyed after
    // it.
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    // Stays null except in the IBL test, which points it at a local object and clears it again
    // before that object goes out of scope.
    S::SchedulerParameter* settings_ = nullptr;  // not owned
};

namespace ISO = Eng::Common::ISceneObject;
// A world that offers a draw manager and nothing else; the other getters return null or 0. It does
// not own draw, which the test deletes itself.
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
    Eng::Dw::Renderer::DrawManager* draw = nullptr;
};

// Counts the lines that start with the prefix and have exactly this level. Searching backwards
// from position 0 can match only at the start, so text further into a line does not count.
int Said(const std::vector<std::pair<std::string, int>>& lines, const std::string& prefix, int level) {
    int n = 0;
    for (const auto& l : lines)
        if (l.first.rfind(prefix, 0) == 0 && l.second == level) ++n;
    return n;
}

// Five frames run, yet each clip calls once: the forms without animation pass their values at
// enter and are not repeated on update.
TEST_F(PostEffectClipTest, ConstantRecordsArePassedOnceAtEnterInFieldOrder) {
    Bytes dof(36, 0);
    Put32(dof, 0, 10 * F);
    Put32(dof, 4, 1);  // enabled, not animated
    dof = Floats(dof, 8, {1, 2, 3, 4, 5, 6, 7});
    Bytes glare(28, 0);
    Put32(glare, 0, 10 * F);
    Put32(glare, 4, 1);
    glare = Floats(glare, 8, {11, 12, 13, 14, 15});
    Bytes dir(24, 0);
    Put32(dir, 0, 10 * F);
    // The flags word at body offset 4 stays 0. The clip still passes its direction, and the 0
    // shows up as the weight at offset 16 of the parameter.
    dir = Floats(dir, 8, {0.5f, -1, 0.25f});  // disabled: weight 0
    ASSERT_NE(Build({Clip(kDof, 0, 52, dof), Clip(kGlare, 1, 44, glare), Clip(kShadowDir, 2, 40, dir)}), nullptr);
    Frames(5);
    ASSERT_EQ(Ops(), (std::vector<std::string>{"dof", "glare", "direction"}));
    const Call& d = listener_.calls[0];
    EXPECT_EQ(d.bytes[0], 1);
    // The parameter starts with the enabled byte, and its floats begin at offset 4. Thus i = 0
    // reads offset 4 and expects 1, and i = 6 reads offset 28 and expects 7.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(At(d, 4 + 4 * i), float(i + 1));
    const Call& g = listener_.calls[1];
    EXPECT_EQ(g.bytes[0], 1);
    EXPECT_EQ(g.bytes[1], 0);
    // No byte built above holds 0.8; the clip supplies it, and the five values from the record
    // follow at offset 8.
    EXPECT_FLOAT_EQ(At(g, 4), 0.8f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(At(g, 8 + 4 * i), float(11 + i));
    const Call& s = listener_.calls[2];
    EXPECT_EQ(s.bytes[0], 0);
    EXPECT_EQ(At(s, 4), 0.5f);
    EXPECT_EQ(At(s, 8), -1.0f);
    EXPECT_EQ(At(s, 12), 0.25f);
    EXPECT_EQ(At(s, 16), 0.0f);
    // The clip starts at 0, so its end time equals the span in the first word of its body.
    EXPECT_EQ(scheduler_->GetClip(0)->GetEndTime(), 10 * F);
}

// The reset bit sits elsewhere in each class: bit 1 for glare, bit 3 for shadow and bit 25 for
// volumetric light.
TEST_F(PostEffectClipTest, ResetBitsPassNullAndEndTheClip) {
    Bytes glare(28, 0);
    Put32(glare, 0, 50 * F);
    // The enabled bit is set as well, which shows that reset wins over it.
    Put32(glare, 4, 2 | 1);
    Bytes shadow(76, 0);
    Put32(shadow, 0, 50 * F);
    Put32(shadow, 4, 8);
    Bytes volume(88, 0);
    Put32(volume, 0, 50 * F);
    Put32(volume, 4, 1u << 25);
    ASSERT_NE(Build({Clip(kGlare, 0, 44, glare), Clip(kShadow, 1, 92, shadow), Clip(kVolume, 2, 104, volume)}),
              nullptr);
    Frames(3);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"glare null", "shadow null", "volume null"}));
    // The spans are 50 frames and only three have run, so a state of 3 or more means that the
    // reset ended the clip, not its span.
    for (int i = 0; i < 3; ++i) EXPECT_GE(scheduler_->GetClip(i)->GetState(), 3) << i;
}

TEST_F(PostEffectClipTest, ShadowRevisionBelowFivePassesOneForByte26) {
    for (std::uint8_t version : {4, 5}) {
        // The same fixture builds twice, so the calls of the revision 4 pass must not leak into
        // the revision 5 pass.
        listener_.calls.clear();
        Bytes shadow(76, 0);
        Put32(shadow, 0, 10 * F);
        Put32(shadow, 4, 1);
        shadow[8] = 3;   // byte 24
        shadow[9] = 4;   // byte 25
        shadow[10] = 7;  // byte 26
        shadow = Floats(shadow, 12, {28});
        // Body offset 64 is record offset 80. Each float is given its own record offset as its
        // value, so an expected 84.0 below says which field was read.
        shadow = Floats(shadow, 64, {80, 84, 88});
        ASSERT_NE(Build({Clip(kShadow, 0, 92, shadow)}, version), nullptr);
        Frames(2);
        ASSERT_EQ(Ops(), std::vector<std::string>{"shadow"});
        const Call& c = listener_.calls[0];
        EXPECT_EQ(IntAt(c, 4), 3);
        EXPECT_EQ(At(c, 8), 84.0f);
        EXPECT_EQ(At(c, 12), 88.0f);
        EXPECT_EQ(At(c, 16), 28.0f);
        // 0.99 here, and 800 and 20 further down, are not in the record; the clip fills them in.
        EXPECT_FLOAT_EQ(At(c, 20), 0.99f);
        EXPECT_EQ(At(c, 44), 800.0f);
        EXPECT_EQ(At(c, 60), 80.0f);
        EXPECT_EQ(IntAt(c, 64), 4);
        // Byte 26 holds 7 in both passes. Revision 4 ignores it and passes 1, while revision 5
        // passes the 7.
        EXPECT_EQ(IntAt(c, 68), version < 5 ? 1 : 7);
        EXPECT_EQ(At(c, 72), 20.0f);
    }
}

TEST_F(PostEffectClipTest, VolumetricLightVectorsAreAlignedAndCarryOne) {
    // The two vector fields must start on 16-byte boundaries. The checks below read them at
    // offsets 48 and 80, which are 3 * 16 and 5 * 16.
    static_assert(offsetof(Pl::VolumetricLightParameter, sunColor) % 16 == 0);
    static_assert(offsetof(Pl::VolumetricLightParameter, sunPosition) % 16 == 0);
    Bytes volume(88, 0);
    Put32(volume, 0, 10 * F);
    Put32(volume, 4, 1);
    volume[8] = 0xFE;   // byte 24: -2
    volume[10] = 0xFF;  // byte 26: -1
    // Sixteen floats from record offset 40 to 100, each equal to its offset, so every expectation
    // below names its source field.
    volume = Floats(volume, 24, {40, 44, 48, 52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 96, 100});
    ASSERT_NE(Build({Clip(kVolume, 0, 104, volume)}), nullptr);
    Frames(2);
    ASSERT_EQ(Ops(), std::vector<std::string>{"volume"});
    const Call& c = listener_.calls[0];
    // The two bytes are read as signed and change places: byte 26 goes to offset 4 and byte 24 to
    // offset 8. Read as unsigned, 0xFE would give 254 instead of -2.
    EXPECT_EQ(IntAt(c, 4), -1);
    EXPECT_EQ(IntAt(c, 8), -2);
    EXPECT_EQ(At(c, 12), 40.0f);
    EXPECT_EQ(At(c, 28), 52.0f);
    EXPECT_EQ(At(c, 36), 84.0f);
    EXPECT_EQ(At(c, 48), 60.0f);
    // The fourth component of the vector at 48. The clip sets it to 1, as it does at offset 92 for
    // the vector at 80; neither comes from the record.
    EXPECT_EQ(At(c, 60), 1.0f);
    EXPECT_EQ(At(c, 64), 72.0f);
    EXPECT_EQ(At(c, 80), 92.0f);
    EXPECT_EQ(At(c, 92), 1.0f);
    EXPECT_EQ(At(c, 96), 56.0f);
}

TEST_F(PostEffectClipTest, FadeClearsAtExitAndCutModeWrapsTheBit) {
    Bytes fade(8, 0);
    Put32(fade, 0, 2 * F);
    ASSERT_NE(Build({Clip(kFade, 0, 24, fade), Clip(kCutMode, 1, 20, {})}), nullptr);
    // Clears the bit first, so that finding it set after one frame proves that the clip set it.
    scheduler_->SetPostEffectCutMode(false);
    Frames(1);
    EXPECT_TRUE(scheduler_->GetFlagsB() & S::Scheduler::kPostEffectCut);
    EXPECT_TRUE(listener_.cutBitAtBegin);
    // A waiting value of 2 marks a clip that holds until it is told to end; the cut mode record
    // has no span to end it.
    EXPECT_EQ(scheduler_->GetClip(1)->GetWaiting(), 2);
    Frames(5);
    ASSERT_FALSE(listener_.calls.empty());
    // The cut mode clip already spoke in the first frame, so the fade's call at the end of its
    // two-frame span comes after it, at index 1.
    EXPECT_EQ(listener_.calls[1].op, "fade");
    EXPECT_EQ(listener_.calls[1].values, (std::vector<float>{0, 0, 0, 0}));
    // Six frames have passed and the clip is still holding. The forced end makes it leave, which
    // tells the listener and clears the scheduler's bit.
    scheduler_->GetClip(1)->SetForceEnd(true);
    Frames(2);
    EXPECT_EQ(Ops().back(), "end cut");
    EXPECT_FALSE(scheduler_->GetFlagsB() & S::Scheduler::kPostEffectCut);
}

TEST_F(PostEffectClipTest, ColorLookUpTableCopiesTheTableOrEndsWhenOff) {
    // Four leading bytes and a table of 16384; with the 16 bytes in front the record is 16404
    // long.
    Bytes on(16388, 0);
    on[1] = 1;
    // The pattern wraps at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, any 256 bytes in a row
    // are all different, and a copy shifted by a few bytes would not compare equal.
    for (std::size_t i = 0; i < 16384; ++i) on[4 + i] = std::uint8_t(i * 7);
    Bytes off(16388, 0);
    // Byte 0 is set but byte 1 is left at 0. This clip makes no call and ends at once.
    off[0] = 1;
    ASSERT_NE(Build({Clip(kLut, 0, 16404, on), Clip(kLut, 1, 16404, off)}), nullptr);
    Frames(2);
    ASSERT_EQ(Ops(), std::vector<std::string>{"lut"});
    const Call& c = listener_.calls[0];
    EXPECT_EQ(c.bytes[0], 1);
    EXPECT_EQ(At(c, 4), 1.0f);
    // The table moves from body offset 4 to parameter offset 8, behind the switch byte and the
    // float of 1.
    EXPECT_EQ(std::memcmp(c.bytes.data() + 8, on.data() + 4, 16384), 0);
    EXPECT_GE(scheduler_->GetClip(1)->GetState(), 3);
}

// Both clips have the same settings apart from the actor. Number 0 finds the schedule's actor; 7
// finds none, so the six calls all come from the first clip: three at enter and three at exit.
TEST_F(PostEffectClipTest, IndividualShadowSetsAndRestoresOnlyForAnActor) {
    auto body = [](std::int32_t actor) {
        Bytes b(24, 0);
        b[0] = 1;  // spans to the u32 at 36
        b[2] = 1;  // C off
        // The floats in the record are not in call order: the first goes to B, the second to C and
        // the third to A.
        b = Floats(b, 4, {0.25f, 0.5f, 0.75f});
        Put32(b, 16, static_cast<std::uint32_t>(actor));
        Put32(b, 20, 3 * F);
        return b;
    };
    ASSERT_NE(Build({Clip(kIndividual, 0, 40, body(0)), Clip(kIndividual, 1, 40, body(7))}), nullptr);
    Frames(6);
    ASSERT_EQ(Ops(), (std::vector<std::string>{"A", "B", "C", "A", "B", "C"}));
    const auto& k = listener_.calls;
    EXPECT_EQ(k[0].actor, scheduler_->GetActor(0));
    EXPECT_EQ(k[0].values, (std::vector<float>{1, 0.75f}));
    EXPECT_EQ(k[1].values, (std::vector<float>{1, 0.25f}));
    // The byte set for "C off" turns the use flag to 0, but the value 0.5 is still passed along.
    EXPECT_EQ(k[2].values, (std::vector<float>{0, 0.5f}));
    // At exit all three are released with use 0 and value 1, whatever was set at enter.
    for (int i = 3; i < 6; ++i) EXPECT_EQ(k[i].values, (std::vector<float>{0, 1.0f}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetEndTime(), 3 * F);
}

// The clips must cope with a holder that returns null for the listener.
TEST_F(PostEffectClipTest, WithoutAListenerNothingIsCalledAndGlareEnds) {
    holder_.listener = nullptr;
    Bytes glare(28, 0);
    Put32(glare, 0, 50 * F);
    Put32(glare, 4, 1);
    Bytes vib(4, 0);
    vib[0] = 1;
    ASSERT_NE(Build({Clip(kGlare, 0, 44, glare), Clip(kVibration, 1, 20, vib)}), nullptr);
    Frames(2);
    // Glare has a span of 50 frames but is over within two, as it ends itself when there is no
    // listener.
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
    // With a listener this clip would hold with a waiting value of 2, as the next test shows; here
    // it does not hold.
    EXPECT_EQ(scheduler_->GetClip(1)->GetWaiting(), 0);
    EXPECT_TRUE(listener_.calls.empty());
}

TEST_F(PostEffectClipTest, VibrationHoldsAndIsRestoredAtExit) {
    Bytes vib(4, 0);
    vib[0] = 1;
    ASSERT_NE(Build({Clip(kVibration, 0, 20, vib)}), nullptr);
    Frames(1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    // This record carries no span either, so the forced end is what makes the clip exit and switch
    // vibration back on.
    scheduler_->GetClip(0)->SetForceEnd(true);
    Frames(2);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"vibration off", "vibration on"}));
}

TEST_F(PostEffectClipTest, AnimatedFormsWithoutCurveDataPassNothingAndSayWhy) {
    Bytes dof(36, 0);
    Put32(dof, 0, 10 * F);
    // Bits 0 and 1 mean enabled and animated. Build() gets no curve table, so there is nothing to
    // sample.
    Put32(dof, 4, 3);
    ASSERT_NE(Build({Clip(kDof, 0, 52, dof)}), nullptr);
    Frames(3);
    EXPECT_TRUE(listener_.calls.empty());
    int said = 0;
    for (const auto& l : lines_)
        if (l.first.rfind("[WARNING][DOFClip]", 0) == 0) {
            ++said;
            EXPECT_EQ(l.second, 2);
        }
    // One warning for three frames: the failure is reported once and not on each update.
    EXPECT_EQ(said, 1);
}

// Record lengths: a record shorter than its class needs is left out by the factory.
TEST_F(PostEffectClipTest, ShortRecordsAreLeftOut) {
    // The shortest accepted record length for each class, counting the 16 bytes in front of the
    // body.
    const std::vector<std::pair<std::uint8_t, std::size_t>> lengths = {
        {kDof, 52}, {kFade, 24}, {kGlare, 44}, {kShadow, 92}, {kShadowDir, 40}, {kVolume, 104},
        {kIndividual, 40}, {kVibration, 20}, {kCutMode, 20}, {kLut, 16404}, {kBlur, 60}, {kVignetting, 36},
        {kLutCC, 808}};
    for (const auto& [type, length] : lengths) {
        SCOPED_TRACE(kNames[type]);
        listener_.calls.clear();
        // Four bytes short: the schedule must still load, and only the clip is missing from it.
        // The exact length right after must give a clip.
        ASSERT_NE(Build({Clip(type, 0, length - 4, {})}), nullptr);
        EXPECT_EQ(scheduler_->GetClip(0), nullptr);
        ASSERT_NE(Build({Clip(type, 0, length, {})}), nullptr);
        EXPECT_NE(scheduler_->GetClip(0), nullptr);
    }
}

TEST_F(PostEffectClipTest, SpansFollowTheirRules) {
    Bytes v(20, 0);
    Put32(v, 0, 9 * F);
    v[4] = 1;
    // Both types are at revision 0 here, and the second clip starts at frame 2.
    ASSERT_NE(Build({Clip(kVignetting, 0, 36, v), Clip(kLutCC, 1, 808, {}, 2 * F)}, 0), nullptr);
    Frames(1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetEndTime(), 9 * F);
    // The span runs to frame 9, but after one frame the clip is already ending or ended. Its end
    // time is still worked out from the record.
    EXPECT_TRUE(scheduler_->GetClip(0)->IsForceEnd() || scheduler_->GetClip(0)->GetState() >= 3);
    EXPECT_EQ(scheduler_->GetClip(1)->GetEndTime(), 2 * F);  // revision 0: no span
}

}  // namespace

namespace {

// The blur clip passes nothing, yet is entered and ends with its span.
TEST_F(PostEffectClipTest, BlurClipPassesNothingAndEndsWithItsSpan) {
    Bytes blur(44, 0);
    Put32(blur, 0, 2 * F);
    ASSERT_NE(Build({Clip(kBlur, 0, 60, blur)}), nullptr);
    // Six frames are well past the two-frame span, so the clip has had time to reach its end
    // state.
    Frames(6);
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
    EXPECT_TRUE(listener_.calls.empty());
}

// ---- Animated forms: curve groups sampled at elapsed ticks / ticks per frame

using cuttest::CurveGroup;
using cuttest::Line;

TEST_F(PostEffectClipTest, AnimatedDepthOfFieldSamplesEveryUpdateAndWarnsOfAMissingGroup) {
    // DOFRange is named by the data without curves; DOFLimit only has tx.
    const Bytes data = cuttest::WriteClipCurves({CurveGroup{"DOFFocus", {{"tx", {1, 0.5f}}, {"ty", {2, 0}}, {"tz", {3, 1}}}},
                                                CurveGroup{"DOFRange", {}, "Other"},
                                                CurveGroup{"DOFLimit", {{"tx", {7, -1}}}}});
    const Bytes table = cuttest::CurveTable({data});
    Bytes dof(36, 0);
    Put32(dof, 0, 10 * F);
    Put32(dof, 4, 3);  // enabled, animated
    ASSERT_NE(Build({Clip(kDof, 0, 52, dof)}, 1, &table), nullptr);
    Frames(4);
    // The prefix is compared byte for byte with the engine's message, so the Japanese text and the
    // encoding of this source must match it. A missing group is logged at level 3, missing curve
    // data at level 2.
    EXPECT_EQ(Said(lines_, "[WARNING][DOFClip] Curve DOFRange が見つからない。クリップを見直してください。", 3), 1);
    // The total over both levels is one, so the warning is not repeated per update and the ty that
    // DOFLimit lacks causes none.
    EXPECT_EQ(Said(lines_, "[WARNING]", 3) + Said(lines_, "[WARNING]", 2), 1);
    ASSERT_EQ(Ops(), (std::vector<std::string>{"dof", "dof", "dof", "dof"}));
    for (std::size_t k = 0; k < 4; ++k) {
        const Call& c = listener_.calls[k];
        const float t = float(k);  // frames since enter
        EXPECT_EQ(c.bytes[0], 1);
        EXPECT_NEAR(At(c, 4), 1 + 0.5f * t, 1e-4) << k;
        EXPECT_NEAR(At(c, 8), 2, 1e-4);
        EXPECT_NEAR(At(c, 12), 3 + t, 1e-4);
        EXPECT_EQ(At(c, 16), 0.0f);  // DOFRange not sampled
        EXPECT_EQ(At(c, 20), 0.0f);
        EXPECT_NEAR(At(c, 24), 7 - t, 1e-4);
        // The second DOFLimit field. The group exists but has no ty curve, so the field stays 0.
        EXPECT_EQ(At(c, 28), 0.0f);
    }
}

TEST_F(PostEffectClipTest, AnimatedFadeGlareAndDirectionPassTheirCurves) {
    const Bytes fadeData = cuttest::WriteClipCurves(
        {CurveGroup{"Color", {{"tx", {0.25f, 0}}, {"ty", {0.5f, 0}}, {"tz", {0.75f, 0}}}}, CurveGroup{"Alpha", {{"tx", {0, 0.25f}}}}});
    const Bytes glareData = cuttest::WriteClipCurves({CurveGroup{
        "Glare", {{"tx", {1, 0}}, {"ty", {2, 0}}, {"tz", {3, 0}}, {"rx", {4, 0}}, {"ry", {5, 0}}}}});
    const Bytes dirData =
        cuttest::WriteClipCurves({CurveGroup{"ShadowDirection", {{"tx", {0, 1}}, {"ty", {-1, 0}}, {"tz", {0.5f, 0}}}}});
    // The order in the table decides the index each record has to name: fade 0, glare 1, direction
    // 2.
    const Bytes table = cuttest::CurveTable({fadeData, glareData, dirData});
    Bytes fade(8, 0);
    Put32(fade, 0, 3 * F);
    fade[4] = 0;  // curve 0
    Bytes glare(28, 0);
    Put32(glare, 0, 3 * F);
    // Glare is marked animated by bit 2, not bit 1 as in the other clips, because bit 1 is its
    // reset bit. Writing 3 here would reset the effect.
    Put32(glare, 4, 5);  // enabled, animated
    glare[8] = 1;
    Bytes dir(24, 0);
    Put32(dir, 0, 3 * F);
    Put32(dir, 4, 3);
    dir[8] = 2;
    ASSERT_NE(Build({Clip(kFade, 0, 24, fade), Clip(kGlare, 1, 44, glare), Clip(kShadowDir, 2, 40, dir)}, 1, &table),
              nullptr);
    Frames(3);
    std::vector<const Call*> fades, glares, dirs;
    // Whatever is neither fade nor glare goes to dirs, which works because only three clips play.
    for (const Call& c : listener_.calls) (c.op == "fade" ? fades : c.op == "glare" ? glares : dirs).push_back(&c);
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_EQ(fades[0]->values, (std::vector<float>{0.25f, 0.5f, 0.75f, 0}));
    // Alpha rises by 0.25 per frame, so the third call, at frame 2, has 0.5.
    EXPECT_NEAR(fades[2]->values[3], 0.5f, 1e-5);
    ASSERT_EQ(glares.size(), 3u);
    EXPECT_EQ(glares[0]->bytes[0], 1);
    EXPECT_FLOAT_EQ(At(*glares[0], 4), 0.8f);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(At(*glares[2], 8 + 4 * i), float(i + 1), 1e-5);
    ASSERT_EQ(dirs.size(), 3u);
    EXPECT_NEAR(At(*dirs[2], 4), 2.0f, 1e-5);
    EXPECT_NEAR(At(*dirs[2], 8), -1.0f, 1e-5);
    EXPECT_EQ(At(*dirs[2], 16), 1.0f);
    // The pointers gathered above must not be used from here on, as further calls can make the
    // vector reallocate.
    Frames(4);  // past the end: the fade clears, the direction resets
    bool cleared = false, reset = false;
    for (const Call& c : listener_.calls) {
        if (c.op == "fade" && c.values == std::vector<float>{0, 0, 0, 0}) cleared = true;
        if (c.op == "direction" && c.null) reset = true;
    }
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(reset);
}

TEST_F(PostEffectClipTest, AnimatedShadowPlaysOnlyWithItsDirectionGroup) {
    const Bytes with = cuttest::WriteClipCurves(
        {CurveGroup{"Camera", {{"tx", {5, 1}}, {"ty", {6, 0}}}}, CurveGroup{"Direction", {{"tx", {0, 0}}}}});
    const Bytes without = cuttest::WriteClipCurves({CurveGroup{"Camera", {{"tx", {5, 1}}, {"ty", {6, 0}}}}});
    // Entry 0 has the "Direction" group and entry 1 lacks it; the argument of shadow() below picks
    // one of them.
    const Bytes table = cuttest::CurveTable({with, without});
    auto shadow = [](std::uint8_t curve) {
        Bytes b(76, 0);
        Put32(b, 0, 5 * F);
        Put32(b, 4, 3);
        b[8] = 42;                // byte 24
        b = Floats(b, 12, {28});  // f32 at 28
        b[68] = curve;            // u16 curve index at 84
        return b;
    };
    ASSERT_NE(Build({Clip(kShadow, 0, 92, shadow(0)), Clip(kShadow, 1, 92, shadow(1))}, 5, &table), nullptr);
    Frames(3);
    // Three calls in three frames rather than six, so the clip without the group passed nothing.
    ASSERT_EQ(Ops(), (std::vector<std::string>{"shadow", "shadow", "shadow"}));
    const Call& c = listener_.calls[2];
    EXPECT_EQ(IntAt(c, 4), 42);
    // 5 at frame 0, rising by 1 per frame, gives 7 at frame 2.
    EXPECT_NEAR(At(c, 8), 7.0f, 1e-5);  // "Camera" tx at frame 2
    EXPECT_NEAR(At(c, 12), 6.0f, 1e-5);
    EXPECT_EQ(At(c, 16), 28.0f);
    EXPECT_FLOAT_EQ(At(c, 20), 0.99f);
}

TEST_F(PostEffectClipTest, AnimatedVolumetricLightTakesEachFieldFromItsGroup) {
    const Bytes data = cuttest::WriteClipCurves(
        {CurveGroup{"VolumetricLight", {{"tx", {1, 0}}, {"ty", {2, 0}}, {"tz", {3, 0}}, {"rx", {4, 0}}, {"ry", {5, 0}}}},
         CurveGroup{"SunArea", {{"tx", {6, 0}}, {"ty", {7, 0}}}},
         CurveGroup{"SunColor", {{"tx", {8, 0}}, {"ty", {9, 0}}, {"tz", {10, 0}}, {"rx", {11, 0}}, {"ry", {12, 0}}, {"rz", {13, 0}}}},
         CurveGroup{"SunPosition", {{"tx", {14, 0}}, {"ty", {15, 0}}, {"tz", {16, 0}}}}});
    const Bytes table = cuttest::CurveTable({data});
    Bytes v(88, 0);
    Put32(v, 0, 5 * F);
    Put32(v, 4, 3);
    v[8] = 0xFE;  // signed byte 24
    v[10] = 9;    // byte 26: the animated record passes 0
    // These three stay fixed during the animation: they come from record offsets 28, 32 and 36 and
    // are mixed in between the sampled values.
    v = Floats(v, 12, {28, 32, 36});
    ASSERT_NE(Build({Clip(kVolume, 0, 104, v)}, 1, &table), nullptr);
    Frames(2);
    ASSERT_EQ(Ops(), (std::vector<std::string>{"volume", "volume"}));
    const Call& c = listener_.calls[1];
    EXPECT_EQ(IntAt(c, 4), 0);
    EXPECT_EQ(IntAt(c, 8), -2);
    // From offset 12: tx, ty, tz of "VolumetricLight", then 28, rx, 32, the tx of "SunArea", 36
    // and its ty.
    const float expected[] = {1, 2, 3, 28, 4, 32, 6, 36, 7};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(At(c, 12 + 4 * i), expected[i]) << i;
    // From offset 48: two colour vectors and the position, each closed with a 1 that no curve
    // supplies, then the ry of "VolumetricLight" at 48 + 4 * 12 = 96.
    const float vectors[] = {8, 9, 10, 1, 11, 12, 13, 1, 14, 15, 16, 1, 5};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(At(c, 48 + 4 * i), vectors[i]) << i;
}

// The entry a record names is checked before its bytes are carved out: out of the table,
// a size past the table or a schedule with no block pass nothing and say so once.
TEST_F(PostEffectClipTest, CurveEntriesThatCannotBeLoadedPassNothing) {
    const Bytes data = cuttest::WriteClipCurves({CurveGroup{"DOFFocus", {{"tx", {1, 0}}}}});
    struct Case {
        const char* name;
        // Sizes to state in the table in place of the real ones, so an entry can claim more or
        // less than its data holds.
        std::vector<std::int64_t> sizes;
        std::uint8_t index;
        bool table;
    } cases[] = {{"index past the table", {}, 3, true},
                 {"size past the table", {std::int64_t(data.size()) + 4096}, 0, true},
                 {"size zero", {0}, 0, true},
                 {"size all ones", {0xFFFFFFFF}, 0, true},
                 {"corrupt curve data", {16}, 0, true},
                 {"no block", {}, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        listener_.calls.clear();
        lines_.clear();
        const Bytes table = cuttest::CurveTable({data}, k.sizes);
        Bytes dof(36, 0);
        Put32(dof, 0, 5 * F);
        Put32(dof, 4, 3);
        dof[8] = k.index;
        ASSERT_NE(Build({Clip(kDof, 0, 52, dof)}, 1, k.table ? &table : nullptr), nullptr);
        Frames(3);
        EXPECT_TRUE(listener_.calls.empty());
        // Three frames run, but the failed load is reported once.
        EXPECT_EQ(Said(lines_, "[WARNING][DOFClip] curve resource", 2), 1);
        // Taken down here because the next Build() assigns node_ before it replaces scheduler_,
        // and the old scheduler plays from the old node.
        scheduler_.reset();
        object_.reset();
        node_.Reset();
    }
}

TEST_F(PostEffectClipTest, CurvesAreGivenBackAtReleaseAndLoadedAnewOnReentry) {
    const Bytes data = cuttest::WriteClipCurves({CurveGroup{"DOFFocus", {{"tx", {1, 0}}}}});
    const Bytes table = cuttest::CurveTable({data});
    Bytes dof(36, 0);
    Put32(dof, 0, 2 * F);
    Put32(dof, 4, 3);
    ASSERT_NE(Build({Clip(kDof, 0, 52, dof)}, 1, &table), nullptr);
    Alt::IHandle* block = node_->GetBlock();
    Frames(6);
    S::ClipBase* clip = scheduler_->GetClip(0);
    ASSERT_GE(clip->GetState(), 3);
    // Taken as a baseline, so the replay below is measured by how many calls it adds and not by an
    // absolute count.
    const std::size_t calls = listener_.calls.size();
    EXPECT_GE(calls, 1u);
    // Entered again (as a replayed block does), the clip samples from a fresh load.
    S::ClipParameter parameter(scheduler_.get());
    // Driven by hand in the order of a replay: release gives back the first load, enter loads
    // again and update samples once. Enter and update together must add exactly one call.
    clip->OnRelease(parameter);
    clip->OnEnter(parameter);
    clip->OnUpdate(parameter);
    EXPECT_EQ(listener_.calls.size(), calls + 1);
    clip->OnRelease(parameter);
    // Nothing is left carved from the block: a whole-block sub-handle still fits.
    Alt::IHandle* whole = block->CreateSubHandle(0, block->GetSize(), 4, "check");
    ASSERT_NE(whole, nullptr);
    // The check itself borrowed the whole block, so it has to give it back before the fixture
    // releases the node.
    block->ReleaseSubHandle(whole);
}

// ---- IblValueClip: the value goes into the draw environment of the schedule's world

TEST_F(PostEffectClipTest, IblValueWritesTheDrawEnvironmentOnlyWhenByte24IsOne) {
    // Owned by this test: neither the world nor the scheduler deletes it, hence the delete at the
    // end.
    auto* draw = new (Eng::Memory::MakeTag("Test")) Eng::Dw::Renderer::DrawManager();
    DrawWorld world;
    world.draw = draw;
    S::SchedulerParameter settings(&world, nullptr);
    settings_ = &settings;
    auto ibl = [](std::uint8_t on, float value) {
        Bytes b(16, 0);
        // Body offset 8 is byte 24 of the record, and the value follows at byte 28.
        b[8] = on;
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Put32(b, 12, bits);
        return b;
    };
    // The environment starts at 1, which lets the next check recognise an untouched value.
    EXPECT_EQ(draw->environment.iblValue, 1.0f);
    // The switch byte is 2: not zero, but not one either, so 0.5 must not be written.
    ASSERT_NE(Build({Clip(kIbl, 0, 32, ibl(2, 0.5f))}), nullptr);
    Frames(2);
    EXPECT_EQ(draw->environment.iblValue, 1.0f);
    ASSERT_NE(Build({Clip(kIbl, 0, 32, ibl(1, 0.25f))}), nullptr);
    Frames(2);
    EXPECT_EQ(draw->environment.iblValue, 0.25f);
    // The clip writes straight to the environment and does not go through the listener.
    EXPECT_TRUE(listener_.calls.empty());
    // Without a world there is no environment to write: said once.
    scheduler_.reset();
    settings_ = nullptr;
    ASSERT_NE(Build({Clip(kIbl, 0, 32, ibl(1, 0.75f))}), nullptr);
    Frames(2);
    // Still the 0.25 from the build before; the 0.75 had nowhere to go.
    EXPECT_EQ(draw->environment.iblValue, 0.25f);
    // The log was not cleared in between, so a count of one also shows that the two builds with a
    // world gave no warning.
    EXPECT_EQ(Said(lines_, "[WARNING][IblValueClip]", 2), 1);
    // The scheduler goes first, while the draw manager and the local world still exist.
    scheduler_.reset();
    delete draw;
}

}  // namespace
