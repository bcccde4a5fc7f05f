/*
 * Runs effect clips, and the elapsed and turn-off clips that act on them, against a listener that
 * records the calls it gets. Helper functions write clip records byte by byte, and Build wraps
 * them in a schedule, loads it into a node and starts a scheduler with the listener installed.
 * Frames then advances play, after which tests compare the order of calls, the matrices, the
 * speeds and the captured log lines. Build has to succeed before Frames, which uses the scheduler
 * without a check.
 */
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/EffectClips.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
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
using cuttest::CurveGroup;
using cuttest::Put32;
using Eng::Math::Matrix44;

// One frame in schedule time, so an end time of 5 * F is 50050.
constexpr std::int32_t F = 10010;

std::vector<std::pair<std::string, int>>* gLines = nullptr;
// Reaches the running test through gLines, as the callback has no context argument. Lines that
// arrive while it is null are dropped.
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Stands in for the effect engine. Each call adds a word to ops, so the order of calls can be
// compared as a list; GetVfxActor alone leaves no trace.
class RecordingEffects : public Pl::ICutEffectListener {
public:
    int tokens[4] = {};
    bool fail = false;
    int created = 0;
    std::vector<std::string> ops;
    std::vector<Matrix44> matrices;
    std::vector<float> speeds;
    IEffectListener* added = nullptr;
    // The address of an int serves as the effect handle. It can be compared and tested for null,
    // but there is no effect object to call.
    IEffect* Token(int i) { return reinterpret_cast<IEffect*>(&tokens[i]); }

    IEffect* CreateEffect(IClip*, IScheduleActor*, Scheduler*, const void* effect) override {
        // Noted before the failure check, so a failed attempt is visible too.
        ops.push_back("create");
        if (fail) return nullptr;
        lastIdentifier = effect ? *static_cast<const std::uint32_t*>(effect) : 0;
        // Handles repeat after four creations: the fifth effect gets the handle of the first.
        return Token(created++ % 4);
    }
    void AttachEffectToActor(IClip*, IScheduleActor*, IEffect*) override { ops.push_back("attach"); }
    void AddEffectListener(IClip*, IScheduleActor*, IEffect*, IEffectListener* l) override {
        ops.push_back("add");
        // Kept so that a test can send the clip notifications by hand. Removal does not clear it.
        added = l;
    }
    void RemoveEffectListener(IClip*, IScheduleActor*, IEffect*, IEffectListener*) override {
        ops.push_back("remove");
    }
    void SetEffectMatrix(IClip*, IScheduleActor*, IEffect*, const Matrix44& m) override {
        ops.push_back("matrix");
        matrices.push_back(m);
    }
    void StartEffect(IClip*, IScheduleActor*, IEffect*) override { ops.push_back("start"); }
    void StopEffect(IClip*, IScheduleActor*, IEffect*) override { ops.push_back("stop"); }
    void ReleaseEffect(IClip*, IScheduleActor*, IEffect*, std::int32_t keep) override {
        // The keep argument is folded into the word, so an expected list also checks whether the
        // effect was to live on.
        ops.push_back(keep ? "release keep" : "release");
    }
    void ShowEffect(IClip*, IScheduleActor*, IEffect* e) override { ops.push_back(e ? "show" : "show null"); }
    void SetEffectSpeed(IClip*, IScheduleActor*, IEffect* e, float speed) override {
        ops.push_back(e ? "speed" : "speed null");
        speeds.push_back(speed);
    }
    void ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion&, const Vector& originPosition,
                                  const Vector&, Quaternion&, Vector& position) override {
        // A reduced form of the transform: the origin's position is added and rotation is left as
        // it was. That is enough to tell whether the origin was applied.
        ops.push_back("relative");
        position.x += originPosition.x;
        position.y += originPosition.y;
        position.z += originPosition.z;
    }
    IVfxActor* GetVfxActor(Scheduler*, IScheduleActor*, std::uint32_t) override { return nullptr; }
    std::uint32_t lastIdentifier = 0;
};

// Offers the effect listener alone and inherits null for the other kinds.
class Holder : public cuttest::EmptyHolder {
public:
    Pl::ICutEffectListener* listener = nullptr;
    Pl::ICutEffectListener* GetEffectListener() override { return listener; }
};

// EFFECT body from offset 16: end, identifier, length L, curve 0, flags, origin byte, N entries.
Bytes Effect(std::int32_t end, std::int32_t length, std::uint8_t flags, std::uint8_t noOrigin = 1,
             std::uint32_t entries = 1) {
    // Twenty fixed bytes and 12 for each entry, with room for one entry even when the count is 0.
    // One entry gives 32 bytes, or 48 with the record header.
    Bytes b(20 + 12 * std::max<std::uint32_t>(entries, 1), 0);
    Put32(b, 0, std::uint32_t(end));
    Put32(b, 4, 0x1234);
    Put32(b, 8, std::uint32_t(length));
    b[14] = flags;
    // With the default of 1 the scheduler's origin is not applied, so matrices show the curve
    // alone. Zero applies it.
    b[15] = noOrigin;
    Put32(b, 16, entries);
    return b;
}

// A transform along +X at 1 unit a frame, scale 2; the ratio rises 0.1 a frame.
Bytes PathCurves() {
    // The pairs give a start value and a rise per frame: {0, 1} climbs by 1 each frame, and {2, 0}
    // stays at 2.
    return cuttest::WriteClipCurves(
        {CurveGroup{"TransForm", {{"tx", {0, 1}}, {"sx", {2, 0}}, {"sy", {2, 0}}, {"sz", {2, 0}}}},
         CurveGroup{"MoveRatio", {{"tx", {0, 0.1f}}}}});
}

// Holds the full chain from image to playing scheduler as members, because clips go on using the
// listener, the node and the factories between calls to Frames.
class EffectClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clip types must be registered before Build, since the scheduler factory creates
        // clips from their type names.
        Pl::RegistEffectClips(clips_);
        Pl::RegistSwitchClips(clips_);
        holder_.listener = &listener_;
        Alt::SetResourceSeparateHeap(heap_.Get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        // Torn down from the user to the used: the scheduler, then its owner object, then the
        // node. All of this comes before the heap setting is withdrawn, while the node's memory
        // still belongs to an installed heap.
        scheduler_.reset();
        object_.reset();
        node_.Reset();
        Alt::SetResourceSeparateHeap(nullptr);
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Clip types: 0 "EffectClip", 1 "EffectElapsedClip", 2 "EffectTurnOffClip".
    S::Scheduler* Build(std::vector<Bytes> clips, bool effectResource = true) {
        // Returns null if the image is refused or no scheduler can be made, so callers assert on
        // the result. A test that builds twice must reset scheduler_ first, because the node under
        // it is replaced.
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "EffectClip", "EffectElapsedClip", "EffectTurnOffClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        // The first number of each pair is an index into strings, so clip type 0 takes its name
        // from string 1. String 0 names the actor type.
        s.clipTypes = {{1, 1}, {2, 1}, {3, 1}};
        cuttest::BlockSpec b;
        // Far longer than the tests run, so clips end by their own times and not because the block
        // is over.
        b.length = 100 * F;
        b.clips = std::move(clips);
        // The id table needs one entry per clip; ids count up from 1000.
        for (std::uint32_t k = 0; k < b.clips.size(); ++k) s.clipGids.push_back(1000 + k);
        s.blocks = {b};
        s.extraResources = {{"@FCURVE", cuttest::CurveTable({PathCurves()})}};
        // Leaving this resource out lets a test see what an effect clip does when the schedule
        // names no effects.
        if (effectResource) {
            Bytes effect(32, 0);
            std::memcpy(effect.data(), "effects", 7);
            Put32(effect, 16, 0x6b6178);
            s.extraResources.push_back({"Effect", effect});
        }
        image_ = cuttest::WriteSchedule(s);
        node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                    std::uint32_t(image_.size()), "cut");
        if (!node_ || !node_->GetBinary()) return nullptr;
        S::SchedulerFactory factory(node_.Get(), actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        // Owner and holders are set before the status turns to playing, so the first Execute
        // already finds the listener.
        scheduler_->SetOwner(object_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The number of matrix calls depends on how many frames ran. Filtering them out leaves a list
    // that can be compared exactly.
    std::vector<std::string> Without(const char* op) const {
        std::vector<std::string> out;
        for (const auto& o : listener_.ops)
            if (o != op) out.push_back(o);
        return out;
    }
    int Said(const std::string& prefix, int level) const {
        int n = 0;
        for (const auto& l : lines_)
            if (l.first.rfind(prefix, 0) == 0 && l.second == level) ++n;
        return n;
    }

    RecordingEffects listener_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(EffectClipTest, PlaysCreatesStartsPlacesStopsAndReleases) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 0))}), nullptr);
    // Nine frames for a clip that ends at frame 5, so stopping and releasing fall inside the run.
    Frames(9);
    EXPECT_EQ(listener_.lastIdentifier, 0x1234u);
    const std::vector<std::string> expected = {"create", "add",    "start",  "attach",
                                               "stop",   "remove", "release"};
    EXPECT_EQ(Without("matrix"), expected);
    ASSERT_GE(listener_.matrices.size(), 3u);
    // progress = elapsed / end; ratio 0.1 a frame of L x progress; t = L x ratio.
    const Matrix44& m = listener_.matrices[2];
    // The third matrix belongs to two elapsed frames of five. The curves are read at 10 x 2 / 5 =
    // frame 4, where the ratio is 0.4, and 10 x 0.4 gives x = 4. The scale of 2 does not touch the
    // translation, or x would be 8.
    EXPECT_NEAR(m.row[3].x, 10.0f * 0.1f * (10.0f * 2.0f / 5.0f), 1e-3);
    EXPECT_NEAR(m.row[0].x, 2.0f, 1e-4);  // scale first
    EXPECT_NEAR(m.row[1].y, 2.0f, 1e-4);
}

// The flags value 3 asks for both behaviours in the test's name. The effect is handed back with
// keep set, and no "stop" comes before that.
TEST_F(EffectClipTest, KeptEffectIsNeitherStoppedNorDestroyedAndHoldWaits) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(2 * F, 10, 3))}), nullptr);
    Frames(5);
    // Three frames past the end the clip is still there, waiting with value 2. It leaves only when
    // it is forced to end below.
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
    scheduler_->GetClip(0)->SetForceEnd(true);
    Frames(3);
    const std::vector<std::string> expected = {"create", "add", "start", "attach", "remove", "release keep"};
    EXPECT_EQ(Without("matrix"), expected);
}

TEST_F(EffectClipTest, EndTimeZeroDividesByOneAndTheRatioStopsAtTheEnd) {
    // An end time of 0 would make progress a division by zero. Dividing by 1 instead lets progress
    // run far ahead, and the limit on the ratio keeps the effect at the end of the path.
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(0, 10, 2))}), nullptr);
    Frames(3);
    ASSERT_GE(listener_.matrices.size(), 2u);
    EXPECT_NEAR(listener_.matrices[0].row[3].x, 0.0f, 1e-4);
    EXPECT_NEAR(listener_.matrices.back().row[3].x, 10.0f, 1e-3);  // ratio past 1: the end at L
}

TEST_F(EffectClipTest, OriginAppliesUnlessTheRecordSaysOtherwise) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 0, 0))}), nullptr);
    // Set before the first Execute so that the first matrix already includes it. The path starts
    // at x = 0, so the whole 100 comes from the origin.
    scheduler_->SetOriginPosition(Eng::Math::Vector{100, 0, 0, 1});
    Frames(2);
    ASSERT_FALSE(listener_.matrices.empty());
    EXPECT_NEAR(listener_.matrices[0].row[3].x, 100.0f, 1e-3);
    EXPECT_NE(std::find(listener_.ops.begin(), listener_.ops.end(), "relative"), listener_.ops.end());
}

// Covers the two ways an effect can go away by itself. A finished effect still needs its listener
// removed and its handle released; a destroyed one must not be touched again.
TEST_F(EffectClipTest, NotificationsReleaseThenForgetTheEffect) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 0))}), nullptr);
    Frames(1);
    auto* clip = dynamic_cast<Pl::EffectClip*>(scheduler_->GetClip(0));
    ASSERT_NE(clip, nullptr);
    // The clip registered itself with the listener during the first frame, and the notifications
    // below go through that pointer.
    ASSERT_NE(listener_.added, nullptr);
    Eng::Common::ISceneObject::IEffect* effect = clip->GetEffect();
    listener_.added->OnEffectEvent(effect, 1);  // ignored
    EXPECT_EQ(clip->GetEffect(), effect);
    listener_.ops.clear();
    listener_.added->OnEffectFinished(effect);
    // There is no "stop" here, since the effect has already finished.
    EXPECT_EQ(listener_.ops, (std::vector<std::string>{"remove", "release"}));
    EXPECT_EQ(clip->GetEffect(), nullptr);
    // Without an effect the update lets the schedule go on and places nothing.
    listener_.ops.clear();
    Frames(1);
    EXPECT_TRUE(listener_.ops.empty());
    // A clip that lost its effect must not hold up the schedule.
    EXPECT_EQ(clip->GetWaiting(), 0);
    // Restored: a new effect; destroyed by its engine: forgotten without calls.
    clip->Restore();
    // Read again because the old handle was released, and Restore has created another effect.
    effect = clip->GetEffect();
    ASSERT_NE(effect, nullptr);
    listener_.ops.clear();
    listener_.added->OnEffectDestroyed(effect, 0);
    EXPECT_EQ(clip->GetEffect(), nullptr);
    EXPECT_TRUE(listener_.ops.empty());
}

TEST_F(EffectClipTest, WithoutEffectResourcesOrAnEffectNothingPlays) {
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 2))}, false), nullptr);
    Frames(2);
    // Without the resource the clip gives up before it asks the listener for an effect, so not
    // even "create" is recorded.
    EXPECT_TRUE(listener_.ops.empty());
    EXPECT_TRUE(scheduler_->GetClip(0)->IsForceEnd() || scheduler_->GetClip(0)->GetState() >= 3);
    // The old scheduler has to go before the second Build replaces the node it plays from.
    scheduler_.reset();
    listener_.fail = true;
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 2))}), nullptr);
    Frames(2);
    // A null effect ends the sequence after "create": nothing is attached, placed, started or
    // released.
    EXPECT_EQ(listener_.ops, (std::vector<std::string>{"create"}));
    // Two frames ran but the failure is logged once, so creation is not tried again on each
    // update.
    EXPECT_EQ(Said("[ERROR] EffectClip: エフェクト生成に失敗: IEffect = NULL", 2), 1);
    EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0);
}

TEST_F(EffectClipTest, RecordsWhoseEntriesRunPastTheirSizeAreLeftOut) {
    Bytes record = cuttest::ClipRecord(0, 0, 0, 0, Effect(5 * F, 10, 0, 1, 3));
    // Three entries make a record of 16 + 20 + 36 = 72 bytes, now cut to 60 while the entry count
    // still says 3.
    record.resize(record.size() - 12);  // room for two of the three entries
    // The size byte is brought in line with the shorter record, so the entry count is the one
    // thing that does not fit.
    record[0] = std::uint8_t(record.size());
    ASSERT_NE(Build({record}), nullptr);
    // Just the clip is dropped. The schedule itself still loads and plays, so code that walks
    // clips must expect null slots.
    EXPECT_EQ(scheduler_->GetClip(0), nullptr);
}

// ELAPSED body from offset 16: speed, count, indices.
Bytes Elapsed(float speed, const std::vector<std::int16_t>& indices) {
    // Space for at least two indices is kept, so an empty list still gives a body of 12 bytes.
    Bytes b(8 + std::max<std::size_t>(4, 2 * indices.size()), 0);
    std::uint32_t bits;
    // The bits of the float are copied unchanged, because Put32 writes an integer and a cast would
    // turn 0.5 into 0.
    std::memcpy(&bits, &speed, 4);
    Put32(b, 0, bits);
    b[4] = std::uint8_t(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        b[8 + 2 * i] = std::uint8_t(indices[i]);
        // Converted to unsigned before the shift, so -1 is stored as the bytes ff ff in
        // little-endian order.
        b[9 + 2 * i] = std::uint8_t(std::uint16_t(indices[i]) >> 8);
    }
    return b;
}

TEST_F(EffectClipTest, ElapsedSpeedsPlayingEffectsAndNamesMissingTargets) {
    // Clip 1 ends before the elapsed clip enters; clip 0 still plays.
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(20 * F, 10, 0)),
                     cuttest::ClipRecord(0, 0, 0, 1, Effect(F, 10, 0)),
                     cuttest::ClipRecord(1, 0, 5 * F, 2, Elapsed(0.5f, {1, 0, 7}))}),
              nullptr);
    Frames(8);
    // Of the targets 1, 0 and 7 only clip 0 is playing, so exactly one speed is set.
    EXPECT_EQ(listener_.speeds, (std::vector<float>{0.5f}));
    // The number in the message is the position in the target list and not the clip's index.
    // Position 0 names clip 1, which has ended, and position 2 names clip 7, which does not exist.
    EXPECT_EQ(Said("[ERROR][kiva/cut/Kiva/Engine/Cut/Plugins/EffectElapsedClip:77] "
                   "EffectElapsedの対象となるクリップ(index:0)が存在しません。",
                   3),
              1);
    EXPECT_EQ(Said("[ERROR][kiva/cut/Kiva/Engine/Cut/Plugins/EffectElapsedClip:77] "
                   "EffectElapsedの対象となるクリップ(index:2)が存在しません。",
                   3),
              1);
}

// TURNOFF body from offset 16: count, flag, indices (padded to whole words).
Bytes TurnOff(const std::vector<std::int16_t>& indices, std::uint8_t flag = 0) {
    // Four bytes of head and the indices rounded up to whole words: one or two indices give 8
    // bytes, three give 12, and none gives 4.
    Bytes b(4 + ((2 * indices.size() + 3) & ~std::size_t{3}), 0);
    b[0] = std::uint8_t(indices.size());
    b[2] = flag;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        b[4 + 2 * i] = std::uint8_t(indices[i]);
        b[5 + 2 * i] = std::uint8_t(std::uint16_t(indices[i]) >> 8);
    }
    return b;
}

TEST_F(EffectClipTest, TurnOffShowsPlayingEffectsSkipsOtherTypesAndNamesExitedTargets) {
    // Clip 1 has exited by the time clip 3 enters; clip 3 itself is of another type.
    ASSERT_NE(Build({cuttest::ClipRecord(0, 0, 0, 0, Effect(20 * F, 10, 0)),
                     cuttest::ClipRecord(0, 0, 0, 1, Effect(F, 10, 0)),
                     cuttest::ClipRecord(1, 0, 0, 2, Elapsed(1.0f, {})),
                     cuttest::ClipRecord(2, 0, 5 * F, 3, TurnOff({3, 1, 0}, 1))}),
              nullptr);
    Frames(8);
    // Target 0 is the one effect still playing, so "show" appears once, and with a real handle, as
    // a null one would read "show null".
    EXPECT_EQ(std::count(listener_.ops.begin(), listener_.ops.end(), "show"), 1);
    EXPECT_EQ(Said("[ERROR][kiva/cut/Kiva/Engine/Cut/Plugins/EffectTurnOffClip:60] "
                   "EffectTurnOffの対象となるクリップ(index:1)が存在しません。\n",
                   3),
              1);
    // Together with the check above this shows that target 3, a clip of another type, is passed
    // over without a message. The empty elapsed clip logs nothing either.
    EXPECT_EQ(Said("[ERROR]", 3), 1);
}

// No frame is run: the clips are built and their record offsets are read. The indices all name
// clip 5, which is absent, but targets are not looked up at this point.
TEST_F(EffectClipTest, TurnOffDataTailsFollowTheCount) {
    for (const auto& [count, tail, aligned] :
         {std::tuple{3, 28, 28}, std::tuple{2, 28, 24}, std::tuple{1, 24, 24}}) {
        SCOPED_TRACE(count);
        ASSERT_NE(Build({cuttest::ClipRecord(2, 0, 0, 0,
                                             TurnOff(std::vector<std::int16_t>(std::size_t(count), 5), 1))}),
                  nullptr);
        auto* clip = dynamic_cast<Pl::EffectTurnOffClip*>(scheduler_->GetClip(0));
        ASSERT_NE(clip, nullptr);
        // The indices start at offset 20. With two of them they end at 24, which is what
        // GetEffectDataTail reports, while GetDataTail lies one word further at 28. For one or
        // three indices both give the same offset.
        EXPECT_EQ(clip->GetDataTail() - clip->GetRecord(), tail);
        EXPECT_EQ(clip->GetEffectDataTail() - clip->GetRecord(), aligned);
        EXPECT_TRUE(clip->GetEffectFlag());
        // Clears the scheduler and then its node, so the next count starts from a fresh Build.
        scheduler_.reset();
        node_.Reset();
    }
}

}  // namespace
