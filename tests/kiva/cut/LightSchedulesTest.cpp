/*
 * Builds motion and action schedules from light schedule images and checks how their records are
 * read, how layer requests are worked out and how damaged images are refused. Spec describes an
 * image, Motion or Action writes and opens it and has a factory make the scheduler, and the test
 * then questions that scheduler. Both helpers share one image and one binary, so a test finishes
 * with one scheduler before it builds the next. Log output is diverted into lines_ for the length
 * of each test, where Logged looks it up.
 */
#include <Kiva/Engine/Cut/Listeners/MccListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CutTestClips.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::Plugins;
using cuttest::Bytes;
using cuttest::Command;
using cuttest::LayerRecord;
using cuttest::MotionRecord;
using P::MotionCommand;

// Global because the log callback is a plain function with no context argument. While it is null,
// lines are dropped.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Actor type entries: 0 "MotionCommand", 1..3 "LayerActor" of data versions 0, 1, 2,
// 4 "ActionActor"; clip type 0 "RecClip".
cuttest::LightSpec Spec(std::vector<Bytes> actors, std::int32_t length = 1 << 30, std::vector<Bytes> clips = {}) {
    // Each type pair is a string index and a data version: entry 3 is {1, 2}, so "LayerActor" in
    // version 2. The default length of 1 << 30 keeps the block's end out of reach of tests that
    // run just a few updates.
    cuttest::LightSpec s;
    s.strings = {"MotionCommand", "LayerActor", "ActionActor", "RecClip"};
    s.actorTypes = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    s.clipTypes = {{3, 1}};
    s.actors = std::move(actors);
    s.blocks[0].length = length;
    s.blocks[0].clips = std::move(clips);
    return s;
}

class LightScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback is shared by the whole process, so the previous one is kept here and put
        // back in TearDown.
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        clips_.Regist("RecClip", &S::CreateClip<cuttest::RecClip>);
    }
    // The schedulers go first, while the recorder is still installed, so anything logged during
    // their destruction still finds lines_ alive. gLines is cleared because it points at a member
    // that is about to disappear.
    void TearDown() override {
        motion_.reset();
        action_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    // Returns a borrowed pointer that motion_ owns; the next call to Motion destroys that
    // scheduler. Null means that either the image was refused or the factory made nothing.
    P::MccScheduler* Motion(const cuttest::LightSpec& spec) {
        image_ = cuttest::WriteLightSchedule(spec);
        if (!binary_.Open(image_.data(), image_.size(), S::ScheduleKind::Motion)) return nullptr;
        P::MccSchedulerFactory factory(&binary_, S::kMotionSchedule, actors_, clips_);
        motion_.reset(factory.CreateMccScheduler());
        return motion_.get();
    }
    P::AccScheduler* Action(const cuttest::LightSpec& spec) {
        image_ = cuttest::WriteLightSchedule(spec);
        if (!binary_.Open(image_.data(), image_.size(), S::ScheduleKind::Action)) return nullptr;
        P::AccSchedulerFactory factory(&binary_, S::kActionSchedule, actors_, clips_);
        action_.reset(factory.CreateAccScheduler());
        return action_.get();
    }
    // Text and level must both match exactly. Lines pile up over a test, so a hit shows that the
    // line was logged at some point, not that it came last.
    bool Logged(const std::string& text, int level) const {
        for (const auto& l : lines_)
            if (l.first == text && l.second == level) return true;
        return false;
    }

    Bytes image_;
    S::ScheduleBinary binary_;
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    std::unique_ptr<P::MccScheduler> motion_;
    std::unique_ptr<P::AccScheduler> action_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// The same revision 1 image is refused by both helpers, and the messages differ in the kind they
// name, MCB or ACB, so the second lookup cannot be satisfied by the first line.
TEST_F(LightScheduleTest, OldRevisionsNameTheirKindAndBuildNothing) {
    cuttest::LightSpec spec = Spec({});
    spec.revision = 1;
    EXPECT_EQ(Motion(spec), nullptr);
    EXPECT_TRUE(Logged("[ERROR]MCBバイナリのリビジョンが違います。bin:1 != rev:2\n", 3));
    EXPECT_EQ(Action(spec), nullptr);
    EXPECT_TRUE(Logged("[ERROR]ACBバイナリのリビジョンが違います。bin:1 != rev:2\n", 3));
}

TEST_F(LightScheduleTest, BuildsActorsTracksAndBlocksFromTheLightForm) {
    P::MccScheduler* motion =
        Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, 0x41, 0, {{1, 2, 7}})}, 30000,
                    {cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(20000))}));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetKind(), S::kMotionSchedule);
    EXPECT_EQ(motion->GetActorCount(), 2u);
    ASSERT_NE(motion->GetMotionActor(), nullptr);
    ASSERT_NE(motion->GetLayerActor(0), nullptr);
    EXPECT_EQ(motion->GetClipCount(), 1u);
    ASSERT_NE(motion->GetTracks(), nullptr);
    // Light blocks carry no names, yet the getter still returns a fixed text, so callers get a
    // printable string and not null.
    EXPECT_STREQ(motion->GetBlockName(0), "Mccデータのため、ブロック名は持ちません。");
    // A light actor has no id or flags of the full record.
    EXPECT_TRUE(motion->GetMotionActor()->IsUsable());
    EXPECT_EQ(motion->GetMotionActor()->GetId(), 0u);

    // An actor record written by hand: size 8, type entry 4 (the "ActionActor"), then 0x40 as the
    // one remaining byte that is not zero, so the flag checked below must come from it.
    P::AccScheduler* action = Action(Spec({Bytes{8, 0, 4, 0, 0x40, 0, 0, 0}}, 45000));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetKind(), S::kActionSchedule);
    ASSERT_NE(action->GetActionActor(), nullptr);
    EXPECT_TRUE(action->GetActionActor()->GetFlag());
    // The action's length is taken from its block, here 45000.
    EXPECT_EQ(action->GetActionLength(), 45000);
}

// An image without sections is valid: the scheduler exists with no actors and a null track
// pointer, and lookups simply fail.
TEST_F(LightScheduleTest, AHeaderOfNoSectionsBuildsAnEmptyScheduler) {
    cuttest::LightSpec spec = Spec({});
    spec.noSections = true;
    P::MccScheduler* motion = Motion(spec);
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetActorCount(), 0u);
    EXPECT_EQ(motion->GetTracks(), nullptr);
    MotionCommand entry;
    EXPECT_FALSE(motion->FindMotionCommand(1, true, &entry));  // no layers, no entry
}

TEST_F(LightScheduleTest, LayerRecordsReadByDataVersion) {
    struct Case {
        std::uint8_t type, version, byte6, byte7;
        bool trackEnable;
        float weight;
    };
    // Versions 0, 1, 2: entries at 8, 12, 12; the track enable bit from byte 6, 6, 7; the
    // initial weight only from version 1 with bit 6 of byte 6.
    for (const Case& c : {Case{1, 0, 0x41, 0x00, true, 1.0f}, Case{2, 1, 0x41, 0x00, true, 0.25f},
                          Case{2, 1, 0x01, 0x00, false, 1.0f}, Case{3, 2, 0x41, 0x00, false, 0.25f},
                          Case{3, 2, 0x01, 0x80, true, 1.0f}}) {
        // Type and both bytes go into the trace number, so a failure names its case: type 1 with
        // 0x41 and 0 shows as 1000 + 650 + 0 = 1650.
        SCOPED_TRACE(int(c.type) * 1000 + c.byte6 * 10 + c.byte7);
        // A weight of 0.25 is passed for each record, so a result of 1.0 means that the field was
        // not used. In Case{3, 2, 0x01, 0x80}, bit 6 of byte 6 is clear and the weight stays 1.0,
        // while the top bit of byte 7 turns the track enable on.
        P::MccScheduler* motion =
            Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(c.type, c.version, c.byte6, c.byte7, {{4, 9, 21}}, 0.25f)}));
        ASSERT_NE(motion, nullptr);
        P::LayerActor* layer = motion->GetLayerActor(0);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetTrackEnableBit(), c.trackEnable);
        EXPECT_FLOAT_EQ(layer->weight, c.weight);
        MotionCommand entry;
        // Looking up id 21 and checking mode and blend also proves where the entries start: read
        // from the wrong offset, they would not give 4, 9 and 21 together.
        ASSERT_TRUE(motion->FindMotionCommand(21, false, &entry));
        EXPECT_EQ(entry.mode, 4);
        EXPECT_EQ(entry.blend, 9);
    }
}

// With both bytes in use, byte 7 counts in steps of 64: 0x05 and 0x02 give 5 + 2 * 64 = 133. When
// byte 6 contributes nothing, byte 7 is the count by itself, so 0x00 and 0x02 give 2 and not 128.
TEST_F(LightScheduleTest, CommandCountsCombineTheirTwoBytes) {
    // 133 entries, as many as the largest count below, so that the limit set by the record's size
    // does not come into play in the loop.
    std::vector<Command> many(133, Command{1, 1, 0});
    many.back().id = 99;
    struct Case {
        std::uint8_t byte6, byte7;
        std::uint32_t count;
    };
    for (const Case& c : {Case{0x05, 0x00, 5}, Case{0x00, 0x02, 2}, Case{0x05, 0x02, 133}}) {
        P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, c.byte6, c.byte7, many)}));
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->GetLayerActor(0)->GetCommandCount(), c.count);
    }
    // A count past the record's entries is bounded by them.
    P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, 0x3F, 0x7F, {{1, 1, 5}})}));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetLayerActor(0)->GetCommandCount(), 1u);
}

// The motion command record's own id (u16 at 10) is 11; layer 0 holds ids 10 and 11.
TEST_F(LightScheduleTest, TheMotionListenerRequestsByThePreviousStartsIdAndKeepsTheNewOne) {
    // A motion record for two layers, whose own id is then set to 11. The listener uses that id
    // for the next start, not for the current one.
    Bytes command = MotionRecord(0, 0, 2);
    cuttest::Put16(command, 10, 11);
    P::MccScheduler* motion = Motion(
        Spec({command, LayerRecord(1, 0, 2, 0, {{2, 0x85, 10}, {5, 0, 11}}), LayerRecord(1, 0, 0, 0, {})}));
    ASSERT_NE(motion, nullptr);
    // Supplies the schedule directly, so the object pointer serves just as a sign that there is
    // one. Null still means no schedule.
    struct Listener : Eng::Cut::Listeners::MccListener {
        P::MccScheduler* GetMotionSchedule(IScheduleObject* object) override { return object ? schedule : nullptr; }
        P::MccScheduler* schedule = nullptr;
    } listener;
    listener.schedule = motion;
    // A made-up non-null address. The override tests it against null and does not read through it.
    auto* object = reinterpret_cast<Eng::Common::ISceneObject::IScheduleObject*>(std::uintptr_t{0x40});
    EXPECT_EQ(listener.GetLastId(), -1);
    listener.OnMccEvent(nullptr);  // no schedule behind it: nothing
    EXPECT_EQ(listener.GetLastId(), -1);
    struct Step {
        std::uint8_t blend;
        std::int32_t mode;
    };
    // First start: id -1 matches nothing, so the default entry {3, 6}; then the id 11 entry, forced.
    for (const Step& step : {Step{6, 3}, Step{0, 5}}) {
        // The first call looks up -1, finds no entry and stores 11; the second finds {5, 0, 11}
        // and takes mode 5. Its blend of 0 shows that the request was forced, since an unforced
        // one would turn 0 into 6.
        listener.OnMccEvent(object);
        EXPECT_EQ(listener.GetLastId(), 11);
        // Layer 1 has no entries of its own but must receive the same request as layer 0.
        for (std::uint32_t i = 0; i < 2; ++i) {
            const P::LayerActor* layer = motion->GetLayerActor(i);
            EXPECT_EQ(layer->layerIndex, i);
            EXPECT_EQ(layer->blendFrames, step.blend);
            EXPECT_EQ(layer->mode, step.mode);
            EXPECT_EQ(layer->requestFlag, 0);
        }
    }
    // End and data events leave the remembered id alone; it changes on a start.
    listener.OnMccEnd(object, 1);
    listener.OnMccData(object, 5);
    EXPECT_EQ(listener.GetLastId(), 11);
    // Objects that are no clip view carry no schedule.
    Eng::Cut::Listeners::MccListener plain;
    plain.OnMccEvent(nullptr);
    EXPECT_EQ(plain.GetLastId(), -1);
}

// Entries are mode, blend, id. Unforced, the top bit of the blend is dropped (0x85 gives 5), 0
// becomes 6, and an unknown id such as 13 falls back to mode 3 with blend 6. Forced, ids 10 and 11
// both give 0. A maximum of 4 cuts 9 and 6 down to 4, while -1 sets no limit.
TEST_F(LightScheduleTest, RequestsByCommandFollowTheBlendRules) {
    const std::vector<Command> entries = {{2, 0x85, 10}, {5, 0, 11}, {7, 9, 12}};
    struct Case {
        std::int16_t id;
        bool force;
        std::int32_t maximum;
        std::uint8_t blend;
        std::int32_t mode;
    };
    for (const Case& c : {Case{10, true, -1, 0, 2}, Case{10, false, -1, 5, 2}, Case{11, false, -1, 6, 5},
                          Case{11, true, -1, 0, 5}, Case{12, false, 4, 4, 7}, Case{13, false, -1, 6, 3},
                          Case{13, false, 4, 4, 3}}) {
        SCOPED_TRACE(c.id * 10 + c.force);
        P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 2), LayerRecord(1, 0, 3, 0, entries),
                                               LayerRecord(1, 0, 0, 0, {})}));
        ASSERT_NE(motion, nullptr);
        motion->RequestAllLayersByCommand(c.id, 1, c.force, c.maximum);
        for (std::uint32_t i = 0; i < 2; ++i) {
            const P::LayerActor* layer = motion->GetLayerActor(i);
            EXPECT_EQ(layer->layerIndex, i);
            EXPECT_EQ(layer->blendFrames, c.blend);
            EXPECT_EQ(layer->mode, c.mode);
            EXPECT_EQ(layer->requestFlag, 1);
        }
    }
    // One layer by command keeps the whole blend byte.
    P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, 3, 0, entries)}));
    ASSERT_NE(motion, nullptr);
    motion->RequestLayerByCommand(0, 10, 3);
    // 0x85 arrives as 133: the single-layer path neither strips the top bit nor applies the
    // default.
    EXPECT_EQ(motion->GetLayerBlendFrames(0), 0x85);
    EXPECT_EQ(motion->GetLayerActor(0)->requestFlag, 3);
}

// The motion record claims four layers while two layer actors follow. Loops over the claimed count
// must skip the missing ones, and a request for layer 3 has no effect.
TEST_F(LightScheduleTest, ALayerCountPastTheLayerActorsTouchesOnlyThoseThatExist) {
    P::MccScheduler* motion =
        Motion(Spec({MotionRecord(0, 0, 4), LayerRecord(1, 0, 0, 0, {}), LayerRecord(1, 0, 0, 0, {})}));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetLayerActorCount(), 2u);
    EXPECT_EQ(motion->GetLayerActor(2), nullptr);
    motion->SetAllLayerRequests(3, 1, 1);
    EXPECT_EQ(motion->GetLayerBlendFrames(0), 3);
    EXPECT_EQ(motion->GetLayerBlendFrames(1), 3);
    motion->RequestAllLayersByCommand(0, 1, false, -1);
    motion->SetLayerRequest(3, 1, 1, 1);  // no such layer: nothing
    EXPECT_EQ(motion->GetLayerBlendFrames(3), 0);
    // A mask is matched against the record's count but applied to the layers present.
    Bytes mask(6 + 4 * 4, 0);
    cuttest::Put16(mask, 2, 4);
    motion->ApplyLayerMask(mask.data());
    EXPECT_FALSE(motion->GetLayerActor(0)->layerEnable);
    EXPECT_FALSE(motion->GetLayerActor(1)->layerEnable);
    cuttest::Put16(mask, 2, 3);
    // The first entry is changed along with the count, so layer 0 staying off shows that the mask
    // was skipped as a whole.
    cuttest::Put16(mask, 6, 1);
    motion->ApplyLayerMask(mask.data());  // wrong count: nothing
    EXPECT_FALSE(motion->GetLayerActor(0)->layerEnable);
    motion->ApplyLayerMask(nullptr);
}

// Six updates take the schedule past its 30030 long block. Running out is noted in a flag, but the
// block stays current and the status stays playing.
TEST_F(LightScheduleTest, ALightBlockNeverEndsTheScheduleAndTheTimeBaseIgnoresItsArgument) {
    P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 0)}, 3 * 10010));
    ASSERT_NE(motion, nullptr);
    motion->SetStatus(S::kPlaying);
    for (int i = 0; i < 6; ++i) motion->Execute();
    EXPECT_NE(motion->GetFlagsA() & S::Scheduler::kRanOut, 0);
    EXPECT_EQ(motion->GetCurrentBlockIndex(), 0);
    EXPECT_EQ(motion->GetStatus(), S::kPlaying);
    motion->SetTimerTime(0);
    // The time was just set to 0 and must still be 0 afterwards, whatever value is passed.
    motion->SetTimeBase(12345);
    EXPECT_EQ(motion->GetScheduleTime(), 0);
}

TEST_F(LightScheduleTest, AWaitingClipInAMotionScheduleExitsAtTheNextUpdate) {
    std::vector<std::string> journal;
    // Points at a local vector, so it is set back to null before the test returns and before
    // TearDown destroys the scheduler and its clips.
    cuttest::gJournal = &journal;
    // The clip would wait for 200 updates; a motion schedule ends it at once.
    P::MccScheduler* motion = Motion(
        Spec({MotionRecord(0, 0, 0)}, 1 << 30, {cuttest::ClipRecord(0, 0, 0, 0, cuttest::RecExtra(10010, 1, 200))}));
    ASSERT_NE(motion, nullptr);
    motion->SetStatus(S::kPlaying);
    // Four updates are far fewer than the 200 the clip asks for, so an exit in the journal cannot
    // come from the wait running out.
    for (int i = 0; i < 4; ++i) motion->Execute();
    cuttest::gJournal = nullptr;
    bool exited = false;
    for (const std::string& line : journal) exited = exited || line == "exit 0";
    EXPECT_TRUE(exited);
    EXPECT_TRUE(motion->WaitingClips().Empty());
}

TEST_F(LightScheduleTest, DamagedLightImagesAreRefused) {
    const Bytes good = cuttest::WriteLightSchedule(
        Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, 1, 0, {{1, 1, 1}})}, 100, {cuttest::ClipRecord(0, 0, 0, 0)}));
    // The unchanged image has to open first; otherwise the refusals below would prove nothing
    // about the changed bytes.
    ASSERT_TRUE(binary_.Open(good.data(), good.size(), S::ScheduleKind::Motion));
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    // Steps through the image in units of 8 from offset 16, where section tags may start. As the
    // search begins at 16, a result of 0 can only mean that the tag was not found.
    auto find = [&](const char* tag) {
        for (std::size_t i = 16; i + 4 <= good.size(); i += 8)
            if (std::memcmp(good.data() + i, tag, 4) == 0) return i;
        return std::size_t{0};
    };
    // From a tag, the size lies at + 4, the count at + 6 and the first record at + 8. The actor
    // type is thus at actors + 8 + 2, and 40 there points past the five type entries in Spec.
    const std::size_t rst = find("@RST"), bkt = find("@BKT"), actors = find("@ACT"), blk = find("@BLK");
    ASSERT_NE(actors, 0u);
    for (const Case& c : {Case{"table tag", rst, 'X'}, Case{"table size", rst + 4, 0xFF},
                          Case{"resource count", rst + 6, 0x40}, Case{"block count", bkt + 6, 9},
                          Case{"block size", blk + 4, 0}, Case{"clip count", blk + 8 + 8, 7},
                          Case{"actor count", actors + 6, 5}, Case{"actor size", actors + 8, 0xF0},
                          Case{"actor size small", actors + 8, 2}, Case{"actor type", actors + 8 + 2, 40}}) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        bad[c.at] = c.value;
        S::ScheduleBinary binary;
        EXPECT_FALSE(binary.Open(bad.data(), bad.size(), S::ScheduleKind::Motion));
        // A refused image must not stay attached to the binary.
        EXPECT_EQ(binary.Data(), nullptr);
    }
    // Tries each shorter length in steps of 8, from the empty image up to the last one below full
    // size.
    for (std::size_t n = 0; n < good.size(); n += 8) {
        S::ScheduleBinary binary;
        EXPECT_FALSE(binary.Open(good.data(), n, S::ScheduleKind::Action));
    }
}

TEST_F(LightScheduleTest, WithoutAMotionLoadedTheLayerControllerIsLeftAlone) {
    P::MccScheduler* motion = Motion(Spec({MotionRecord(0, 0, 1), LayerRecord(1, 0, 0x41, 0, {})}));
    ASSERT_NE(motion, nullptr);
    // Fails without an actor, logs at level 2 and leaves the motion index at -1, so the calls
    // below run with no layer controller present.
    EXPECT_FALSE(motion->CreateMotion(nullptr));
    EXPECT_TRUE(Logged("[ERROR]MccScheduler:CreateMotion NONE IActor\n", 2));
    EXPECT_EQ(motion->GetMotionIndex(), -1);
    EXPECT_EQ(motion->GetLayerCount(), 0u);
    // The setters must accept the missing controller quietly, and the getters after them report 0.
    motion->SetAllTrackWeights(0.5f);
    motion->SetTrackEnable(0, true);
    motion->SetMotionSpeed(2.0f);
    EXPECT_EQ(motion->ApplyLayerEnables(), 0u);
    EXPECT_FLOAT_EQ(motion->GetTrackResultWeight(0), 0.0f);
    // Releasing succeeds even though no motion was created, so callers need not track whether one
    // was.
    EXPECT_TRUE(motion->ReleaseMotion(nullptr));
    EXPECT_EQ(motion->GetLayerController(), nullptr);
}

}  // namespace
