#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/PlacementClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/NullActor.h"
#include "ScheduleWriter.h"

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
using cuttest::Bytes;
using cuttest::Put32;
using Eng::Math::Quaternion;
using Eng::Math::Vector;

constexpr std::int32_t F = 10010;

// Keeps the actor's transform and logs every placement call; the relative transform adds the
// origin position it is given, so the test sees which origin components were passed.
class RecordingCharacters : public Pl::ICutCharacterListener {
public:
    Vector position{1, 2, 3, 1};
    Quaternion rotation{0.1f, 0.2f, 0.3f, 0.9f};
    Vector scale{4, 5, 6, 1};
    std::vector<std::string> ops;
    std::vector<Vector> origins;
    bool immediate = false;
    const char* resetGroup = "unset";
    std::int32_t resetTicks = -1;

    ResourceNode* FindActorResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t) override { return nullptr; }
    bool ConstrainActor(IClip*, IScheduleActor*, IScheduleActor*, std::int32_t, const Vector&, const Vector&,
                        std::int32_t) override { return false; }
    void UnconstrainActor(IClip*, IScheduleActor*) override {}
    bool BindProxyActor(IClip*, IScheduleActor*) override { return false; }
    bool UnbindProxyActor(IClip*, IScheduleActor*) override { return false; }
    void CreateModel(IClip*, IScheduleActor*) override {}
    void DeleteModel(IClip*, IScheduleActor*) override {}
    bool IsVisible(IClip*, IScheduleActor*) override { return false; }
    void SetVisible(IClip*, IScheduleActor*, bool) override {}
    void SetVisibleWithAttached(IClip*, IScheduleActor*, Scheduler*, bool) override {}
    bool IsDrawEnabled(IClip*, IScheduleActor*) override { return false; }
    void SetDrawEnabled(IClip*, IScheduleActor*, bool) override {}
    Vector GetPosition(IClip*, IScheduleActor*) override { return position; }
    void SetPosition(IClip*, IScheduleActor*, const Vector& p, bool now) override {
        ops.push_back("position");
        position = p;
        immediate = now;
    }
    Quaternion GetRotation(IClip*, IScheduleActor*) override { return rotation; }
    void SetRotation(IClip*, IScheduleActor*, const Quaternion& r) override {
        ops.push_back("rotation");
        rotation = r;
    }
    Vector GetScale(IClip*, IScheduleActor*) override { return scale; }
    void SetScale(IClip*, IScheduleActor*, const Vector& s) override {
        ops.push_back("scale");
        scale = s;
    }
    void SetModelActive(IClip*, IScheduleActor*, bool) override {}
    void ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion&, const Vector& originPosition,
                                  const Vector&, Quaternion&, Vector& p) override {
        ops.push_back("relative");
        origins.push_back(originPosition);
        p.x += originPosition.x;
        p.y += originPosition.y;
        p.z += originPosition.z;
    }
    bool IsActorReady(IClip*, IScheduleActor*) override { return true; }
    void SetFootSoundEnabled(IClip*, IScheduleActor*, bool) override {}
    void CheckConstrainJoint(IClip*, IScheduleActor*, const char*, const Eng::Sd::Driver::SoundController*,
                             ResourceNode*) override {}
    void CharacterHook23(IClip*, IScheduleActor*, const char*, float) override {}
    std::int32_t CharacterHook24(IClip*, IScheduleActor*) override { return 0; }
    void CharacterHook25(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook26(IClip*, IScheduleActor*, std::int32_t) override {}
    void CharacterHook27(IClip*, IScheduleActor*, std::int32_t) override {}
    void SetShadowFlagA(IClip*, IScheduleActor*, bool) override {}
    void SetShadowFlagB(IClip*, IScheduleActor*, bool) override {}
    void EnablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void DisablePhysicsGroup(IClip*, IScheduleActor*, const char*, std::int32_t) override {}
    void SetPhysicsEnable(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t) override {}
    void SetPhysicsEnableByPrefix(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                                  std::int32_t) override {}
    void SetPhysicsDrawEnable(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) override {}
    void SetPhysicsPause(IClip*, IScheduleActor*, const char*, std::int32_t, std::int32_t) override {}
    void ResetPhysics(IClip*, IScheduleActor*, const char* group, std::int32_t ticks) override {
        ops.push_back("reset");
        resetGroup = group;
        resetTicks = ticks;
    }
    void SetPhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor*, const Pl::PhysicsIKTargetRecord&,
                            const Matrix44&) override {}
    void UpdatePhysicsIKTarget(IClip*, IScheduleActor*, IScheduleActor*, const Pl::PhysicsIKTargetRecord&,
                               const Matrix44&) override {}
    void ReleasePhysicsIKTarget(IClip*, IScheduleActor*, const Pl::PhysicsIKTargetRecord&) override {}
    void SetIKTargets(IClip*, IScheduleActor*, const void*, std::int32_t, const void*) override {}
    std::int32_t GetPhysicsGroupIndex(IClip*, IScheduleActor*, const char*) override { return -1; }
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char*) override { return -1; }
    bool GetJointMatrix(IClip*, IScheduleActor*, std::int32_t, Matrix44&) override { return false; }
};

class Holder : public Pl::IClipListenerHolder {
public:
    Pl::ICutCharacterListener* listener = nullptr;
    Pl::ICutBGListener* GetBGListener() override { return nullptr; }
    Pl::ICutCameraListener* GetCameraListener() override { return nullptr; }
    Pl::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    Pl::ICutEffectListener* GetEffectListener() override { return nullptr; }
    Pl::ICutLightListener* GetLightListener() override { return nullptr; }
    Pl::ICutPostEffectListener* GetPostEffectListener() override { return nullptr; }
    Pl::ICutScheduleListener* GetScheduleListener() override { return nullptr; }
    Pl::ICutSoundListener* GetSoundListener() override { return nullptr; }
    Pl::ICutCharacterListener* GetCharacterListener() override { return listener; }
    Pl::ICutPackListener* GetPackListener() override { return nullptr; }
    Pl::ICutMotionListener* GetMotionListener() override { return nullptr; }
    Pl::ICutResourceListener* GetResourceListener() override { return nullptr; }
};

void PutF(Bytes& b, std::size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Put32(b, at, bits);
}

// A SetPos record (68 bytes) for actor 0; `given` lists the record offsets of given-bytes set.
Bytes SetPos(const std::vector<std::size_t>& given, std::uint8_t byte64 = 0) {
    Bytes body(52, 0);
    for (int i = 0; i < 9; ++i) PutF(body, 4 * i, 100.0f + float(i));
    for (std::size_t at : given) body[at - 16] = 1;
    body[64 - 16] = byte64;
    return cuttest::ClipRecord(0, 0, 0, 0, body);
}

class SetPosClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pl::RegistPlacementClips(clips_);
        holder_.listener = &listener_;
    }
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
    }
    // Actor 0 is moved; its byte 3 names `reference`. Actor 1 is unusable (flag bit 0).
    S::Scheduler* Build(Bytes clip, std::uint8_t version, std::uint8_t reference, bool sceneActor = true) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "SetPosClip", "ProxyActor"};
        s.actorTypes = {{0, 1}, {2, 1}};
        Bytes moved = cuttest::ActorRecord(1, 5, 0, Bytes(16, 0));  // a proxy keyed by id
        moved[3] = reference;
        s.actors = {moved, cuttest::ActorRecord(0, 6, 1)};
        s.clipTypes = {{1, version}};
        cuttest::BlockSpec b;
        b.length = 10 * F;
        b.clips = {clip};
        s.clipGids = {1000};
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        if (!binary_.Open(image_.data(), image_.size())) return nullptr;
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        scheduler_->SetOriginPosition(Vector{10, 20, 30, 1});
        if (sceneActor) static_cast<S::ProxyActor*>(scheduler_->GetActor(0))->BindEngineActor(&engineActor_);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }

    RecordingCharacters listener_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    kivatest::NullActor engineActor_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

TEST_F(SetPosClipTest, OnlyGivenYIsReplacedAndPlacedFromTheOriginY) {
    ASSERT_NE(Build(SetPos({53}), 3, 0), nullptr);
    Frames(2);
    ASSERT_EQ(listener_.ops, (std::vector<std::string>{"relative", "position", "rotation", "scale"}));
    ASSERT_EQ(listener_.origins.size(), 1u);
    EXPECT_EQ(listener_.origins[0].x, 0.0f);
    EXPECT_EQ(listener_.origins[0].y, 20.0f);
    EXPECT_EQ(listener_.origins[0].z, 0.0f);
    EXPECT_EQ(listener_.position.x, 1.0f);
    EXPECT_EQ(listener_.position.y, 101.0f + 20.0f);
    EXPECT_EQ(listener_.position.z, 3.0f);
    EXPECT_EQ(listener_.rotation.x, 0.1f);
    EXPECT_EQ(listener_.rotation.y, 0.2f);
    EXPECT_EQ(listener_.rotation.z, 0.3f);
    EXPECT_EQ(listener_.rotation.w, 0.9f);
    EXPECT_EQ(listener_.scale.x, 4.0f);
    EXPECT_EQ(listener_.scale.y, 5.0f);
    EXPECT_EQ(listener_.scale.z, 6.0f);
}

TEST_F(SetPosClipTest, EveryGivenComponentIsTakenFromTheRecord) {
    ASSERT_NE(Build(SetPos({52, 53, 54, 56, 57, 58, 60, 61, 62}), 3, 0), nullptr);
    Frames(2);
    EXPECT_EQ(listener_.origins.at(0).x, 10.0f);
    EXPECT_EQ(listener_.origins.at(0).z, 30.0f);
    EXPECT_EQ(listener_.position.x, 110.0f);
    EXPECT_EQ(listener_.position.y, 121.0f);
    EXPECT_EQ(listener_.position.z, 132.0f);
    EXPECT_EQ(listener_.rotation.x, 103.0f);
    EXPECT_EQ(listener_.rotation.y, 104.0f);
    EXPECT_EQ(listener_.rotation.z, 105.0f);
    EXPECT_EQ(listener_.rotation.w, 0.9f);  // only components 0-2 are in the record
    EXPECT_EQ(listener_.scale.x, 106.0f);
    EXPECT_EQ(listener_.scale.y, 107.0f);
    EXPECT_EQ(listener_.scale.z, 108.0f);
}

TEST_F(SetPosClipTest, DataVersionDecidesImmediatePlacementAndPhysicsReset) {
    struct Case {
        std::uint8_t version, byte64;
        bool immediate;
    };
    for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{2, 0, false}, Case{2, 1, true},
                          Case{3, 0, false}, Case{3, 1, false}}) {
        listener_ = RecordingCharacters{};
        ASSERT_NE(Build(SetPos({52}, c.byte64), c.version, 0), nullptr);
        Frames(2);
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " byte64 " << int(c.byte64));
        EXPECT_EQ(listener_.immediate, c.immediate);
        if (c.immediate) {
            ASSERT_EQ(listener_.ops.back(), "reset");
            EXPECT_EQ(listener_.resetGroup, nullptr);
            EXPECT_EQ(listener_.resetTicks, 0);
        } else {
            EXPECT_EQ(listener_.ops.back(), "scale");
        }
        scheduler_.reset();
        object_.reset();
    }
}

TEST_F(SetPosClipTest, OriginIsSkippedOnlyWhenTheReferencedActorIsUnusable) {
    ASSERT_NE(Build(SetPos({52}), 3, 1), nullptr);  // actor 1 carries the unusable flag
    Frames(2);
    EXPECT_EQ(listener_.ops, (std::vector<std::string>{"position", "rotation", "scale"}));
    EXPECT_EQ(listener_.position.x, 100.0f);
    scheduler_.reset();
    object_.reset();
    listener_ = RecordingCharacters{};
    ASSERT_NE(Build(SetPos({52}), 3, 9), nullptr);  // no actor 9: the origin applies
    Frames(2);
    EXPECT_EQ(listener_.ops.front(), "relative");
    EXPECT_EQ(listener_.position.x, 110.0f);
}

TEST_F(SetPosClipTest, NothingHappensWithoutSceneActorOrListener) {
    ASSERT_NE(Build(SetPos({52}), 1, 0, false), nullptr);
    Frames(2);
    EXPECT_TRUE(listener_.ops.empty());
    scheduler_.reset();
    object_.reset();
    holder_.listener = nullptr;
    ASSERT_NE(Build(SetPos({52}), 1, 0), nullptr);
    Frames(2);
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_GE(scheduler_->GetClip(0)->GetState(), 3);
}

TEST_F(SetPosClipTest, ShortRecordIsLeftOut) {
    Bytes shorter(64 - 16, 0);
    ASSERT_NE(Build(cuttest::ClipRecord(0, 0, 0, 0, shorter), 1, 0), nullptr);
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
    ASSERT_NE(Build(SetPos({52}), 1, 0), nullptr);
    EXPECT_NE(scheduler_->GetClip(0), nullptr);
}

}  // namespace
