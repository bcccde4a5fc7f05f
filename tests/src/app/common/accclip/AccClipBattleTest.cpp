// The battle action clips on schedules written by the fixture writer, with a stand-in battle
// that records what the clips ask of it: the shortcut window, the aggressive action and its
// release, AI commands, and the idle battle's answers without a stand-in.
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/accclip/AccClipVireoBattle.h>
#include <app/common/battle/ai/BattleActionClips.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../cinema/ClipScheduleFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace ac = vireo::accclip;
namespace bt = vireo::battle;
using cuttest::Bytes;

using cliptest::F;
constexpr std::int32_t kObject = 0x10003;

// The engine actor the schedule's proxy is bound to. A clip gets from it to the battle through the
// scene link: the link holds kObject, and battleCharaOfObject turns that into character 4.
// Clearing `active` makes the actor report that its updates are disabled.
class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    bool IsUpdateEnabled() override { return active; }
    vireo::scene::SceneObjectLink link{kObject, -1};
    bool active = true;
};

// Each request is appended to `calls` as one line of text, so a test checks the order, the
// arguments and the absence of further requests with a single comparison.
struct Battle : bt::testing::ActionClipBattle {
    std::vector<std::string> calls;
    std::int32_t chara = 4;
    std::int32_t nextId = 7;  // -1 refuses
    // The callback and its context are kept so that a test can call them later, as the battle does
    // when it ends an action by itself.
    bt::AggressiveActionRelease release = nullptr;
    void* context = nullptr;
    // The lookup is not recorded, so the expected lists hold requests only.
    std::int32_t battleCharaOfObject(std::int32_t object) override { return object == kObject ? chara : -1; }
    void startShortCut(std::int32_t c, std::int32_t frame, const std::uint8_t*) override {
        calls.push_back("in " + std::to_string(c) + " " + std::to_string(frame));
    }
    void endShortCut(std::int32_t c, const std::uint8_t*) override { calls.push_back("out " + std::to_string(c)); }
    std::int32_t createAggressiveAction(std::int32_t c, const std::uint8_t*) override {
        // Recorded before the id is returned, so a refused creation still shows up as "create 4".
        calls.push_back("create " + std::to_string(c));
        return nextId;
    }
    bool setAggressiveActionRelease(std::int32_t id, bt::AggressiveActionRelease r, void* ctx) override {
        calls.push_back("release set " + std::to_string(id));
        release = r;
        context = ctx;
        return true;
    }
    void setAggressiveActionProgress(std::int32_t id, std::int32_t progress) override {
        calls.push_back("progress " + std::to_string(id) + " " + std::to_string(progress));
    }
    void clearAggressiveAction(std::int32_t id) override { calls.push_back("clear " + std::to_string(id)); }
    void sendAiCommand(const bt::AiCommand& c) override {
        std::string text = "ai " + std::to_string(c.kind) + " chara " + std::to_string(c.chara);
        // Count and value are printed only along with a name; a command without one shows just its
        // kind, its character and whichever of bit and mode is set.
        if (c.name) text += std::string(" ") + c.name + " x" + std::to_string(c.count) + " =" + std::to_string(c.value);
        // -1 stands for no bit, so bit 0 would still be printed.
        if (c.flagBit != -1) text += " bit " + std::to_string(c.flagBit);
        if (c.mode != -1) text += " mode " + std::to_string(c.mode);
        calls.push_back(text);
    }
};

int Quiet(const char*, int) { return 0; }

class BattleClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        bt::testing::setActionClipBattle(&battle_);
        ac::registerActionClips(clips_);
    }
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        bt::testing::setActionClipBattle(nullptr);
        Eng::engineLogCallback = saved_;
    }
    // One schedule of the records of one class at a revision; actor 0 a proxy bound to the
    // linked engine actor (unless `linked` is false).
    void Run(const char* type, std::uint8_t revision, const std::vector<Bytes>& records, int frames,
             bool linked = true) {
        // A test may call Run several times: the previous scheduler and its owner go before the
        // image and binary they were built from are replaced. The recorded calls are kept, so
        // clearing them is up to the test.
        scheduler_.reset();
        object_.reset();
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", type};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
        // The clip class is string 1, at the revision under test. It is the only clip type, hence
        // the type index 0 in the records.
        s.clipTypes = {{1, revision}};
        cuttest::BlockSpec b;
        b.length = 10 * F;
        b.clips = records;
        s.blocks = {b};
        image_ = cuttest::WriteSchedule(s);
        // ASSERT_TRUE needs a function that returns void; on failure it leaves Run here, before
        // any frame is executed.
        ASSERT_TRUE(cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_));
        // Bound before the first Execute, so a clip that starts at frame 0 already finds its
        // actor.
        if (linked) static_cast<S::ActorBase*>(scheduler_->GetActor(0))->AsProxy()->BindEngineActor(&engine_);
        scheduler_->SetStatus(S::kPlaying);
        for (int i = 0; i < frames; ++i) scheduler_->Execute();
    }

    Battle battle_;
    LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    // Members are destroyed in reverse order, so the scheduler and the binary would go before the
    // bytes they were opened from.
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(BattleClipTest, ShortcutWindowOpensAtTheStartFrameOnlyForAnActiveBoundActor) {
    Run("VireoBtActionShortCutInClip", 1, {cuttest::GameClipRecord(0, 0, 3 * F, 0, Bytes(8, 0))}, 5);
    EXPECT_EQ(battle_.calls, (std::vector<std::string>{"in 4 3"}));  // 30,030 ticks / 10,000
    battle_.calls.clear();
    Run("VireoBtActionShortCutOutClip", 1, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(8, 0))}, 2);
    EXPECT_EQ(battle_.calls, (std::vector<std::string>{"out 4"}));

    battle_.calls.clear();
    engine_.active = false;
    Run("VireoBtActionShortCutInClip", 1, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(8, 0))}, 2);
    // Switched on again so that only the missing binding can explain the silence of the next run.
    engine_.active = true;
    Run("VireoBtActionShortCutOutClip", 1, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(8, 0))}, 2, false);
    EXPECT_TRUE(battle_.calls.empty());

    ac::VireoBtActionShortCutInClip clip(cuttest::GameClipRecord(0, 0, 0, 0, Bytes(8, 0)).data(), S::TypeEntry{});
    EXPECT_FALSE(clip.AcceptsFilter(0x0001));
    EXPECT_FALSE(clip.AcceptsFilter(0x1000));
    EXPECT_TRUE(clip.AcceptsFilter(0x0002));
}

// The end time is the first field after the record's common header, in ticks: 3 frames are written
// as 3 * F = 30,030.
Bytes AggressiveRecord(std::int32_t endFrames) {
    Bytes fields(52, 0);
    cuttest::Put32(fields, 0, static_cast<std::uint32_t>(endFrames * F));
    return cuttest::GameClipRecord(0, 0, 0, 0, fields);
}

TEST_F(BattleClipTest, AggressiveActionLivesFromEnterToExitWithItsProgress) {
    Run("VireoBtAggressiveActionClip", 1, {AggressiveRecord(3)}, 6);
    ASSERT_GE(battle_.calls.size(), 6u);
    EXPECT_EQ(battle_.calls[0], "create 4");
    EXPECT_EQ(battle_.calls[1], "release set 7");
    EXPECT_EQ(battle_.calls[2], "progress 7 -1");
    EXPECT_EQ(battle_.calls[3], "progress 7 0");  // the frames elapsed at each update
    EXPECT_EQ(battle_.calls[4], "progress 7 1");
    // Checked as the last call and not at a fixed index, which leaves the number of progress
    // updates open.
    EXPECT_EQ(battle_.calls.back(), "clear 7");
    EXPECT_EQ(static_cast<ac::VireoBtAggressiveActionClip*>(scheduler_->GetClip(0))->actionId(), -1);
}

TEST_F(BattleClipTest, RefusedOrReleasedAggressiveActionsAskNothingMore) {
    battle_.nextId = -1;
    Run("VireoBtAggressiveActionClip", 1, {AggressiveRecord(3)}, 6);
    // The release is not set for a refused action. The first update still reports progress with id
    // -1; the later updates and the exit ask nothing.
    EXPECT_EQ(battle_.calls, (std::vector<std::string>{"create 4", "progress -1 -1"}));

    // The battle ends the action first: later updates and the exit leave it alone.
    battle_.calls.clear();
    battle_.nextId = 7;
    // Two frames of a six-frame span leave the action running when the battle releases it.
    Run("VireoBtAggressiveActionClip", 1, {AggressiveRecord(6)}, 2);
    ASSERT_NE(battle_.release, nullptr);
    battle_.release(battle_.context);
    battle_.calls.clear();
    // Eight more frames run past the span's end, which covers the remaining updates as well as the
    // exit.
    for (int i = 0; i < 8; ++i) scheduler_->Execute();
    EXPECT_TRUE(battle_.calls.empty());

    // Without a battle character nothing is created; another record layout does nothing.
    battle_.calls.clear();
    battle_.chara = -1;
    Run("VireoBtAggressiveActionClip", 1, {AggressiveRecord(3)}, 6);
    EXPECT_EQ(battle_.calls, (std::vector<std::string>{"progress -1 -1"}));
    battle_.calls.clear();
    battle_.chara = 4;
    // Only the revision differs from the working case, and even the progress report with id -1 is
    // absent.
    Run("VireoBtAggressiveActionClip", 2, {AggressiveRecord(3)}, 6);
    EXPECT_TRUE(battle_.calls.empty());
}

TEST_F(BattleClipTest, AiCommandsInOrder) {
    struct Case {
        const char* what;
        std::uint8_t revision;
        cuttest::AiClip record;
        std::vector<std::string> expected;
    };
    auto ai = [](const char* signal, const char* second, std::int32_t set, std::int32_t clear, std::int32_t mode,
                 std::int32_t a, std::int32_t b) {
        cuttest::AiClip r;
        r.signal = signal;
        r.second = second;
        // Value and count are the same in every case: the first name is sent with both (x2 =9),
        // the second with the count but value 0 (x2 =0).
        r.value = 9;
        r.count = 2;
        r.setBit = set;
        r.clearBit = clear;
        r.mode = mode;
        // Switch A sends kind 5 and switch B kind 6; with both at 1 only kind 5 goes out.
        r.switchA = a;
        r.switchB = b;
        return r;
    };
    const Case cases[] = {
        {"signal first", 1, ai("sig_a", "sig_b", -1, -1, -1, 0, 0), {"ai 0 chara 4 sig_a x2 =9"}},
        {"second name", 1, ai("", "sig_b", -1, -1, -1, 0, 0), {"ai 1 chara 4 sig_b x2 =0"}},
        {"both empty: flags only", 1, ai("", "", 3, 32, -1, 0, 0), {"ai 2 chara 4 bit 3", "ai 3 chara 4 bit 32"}},
        {"modes", 1, ai("", "", -1, -1, 5, 0, 1), {"ai 4 chara 4 mode 5", "ai 6 chara 4"}},
        {"field 68 = 1 never sends kind 6", 1, ai("", "", -1, -1, -1, 1, 1), {"ai 5 chara 4"}},
        {"revision 0 has no modes", 0, ai("", "", -1, -1, 5, 1, 1), {}},
    };
    for (const Case& c : cases) {
        battle_.calls.clear();
        Run("VireoBtAiClip", c.revision, {cuttest::AiClipRecord(0, 0, 0, 0, c.record)}, 2);
        EXPECT_EQ(battle_.calls, c.expected) << c.what;
    }
    // A 16-character name without its zero stays inside the field.
    battle_.calls.clear();
    // The name fills all 16 bytes, so a read that ran on would add characters after the "p".
    Run("VireoBtAiClip", 1, {cuttest::AiClipRecord(0, 0, 0, 0, ai("abcdefghijklmnop", "z", -1, -1, -1, 0, 0))}, 2);
    EXPECT_EQ(battle_.calls, (std::vector<std::string>{"ai 0 chara 4 abcdefghijklmnop x2 =9"}));
}

TEST_F(BattleClipTest, HitTargetIsAMarkerAndTheIdleBattleRefuses) {
    Run("VireoBtActionHitTargetClip", 1, {cuttest::GameClipRecord(0, 0, 0, 0, Bytes(56, 0))}, 2);
    // The clip has to exist, otherwise the empty call list would also fit a record that was left
    // out of the schedule.
    EXPECT_NE(scheduler_->GetClip(0), nullptr);
    EXPECT_TRUE(battle_.calls.empty());
    bt::testing::setActionClipBattle(nullptr);
    EXPECT_EQ(bt::createAggressiveAction(4, nullptr), -1);
    EXPECT_EQ(bt::battleCharaOfObject(kObject), -1);
}

}  // namespace
