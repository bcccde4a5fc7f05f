/*
 * Runs pack load, pack unload and model clips inside a real schedule built from bytes, and checks
 * their calls, their waiting and their log lines. Each test writes clip records, has the fixture
 * turn them into a started scheduler, and then steps it frame by frame. The clips reach the
 * recording pack and character listeners through the holder, whose pointers a test may clear to
 * see how a clip behaves without one. Log lines go through a global callback into the fixture,
 * which must put the old callback back at the end.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutPackListener.h>
#include <Kiva/Engine/Cut/Plugins/LoadClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CutTestClips.h"
#include "ScheduleStart.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace Pl = Eng::Cut::Plugins;
namespace P = Eng::Cut::CutScenePlayer;
namespace L = Eng::Cut::Listeners;
using cuttest::Bytes;

constexpr std::int32_t F = 10010;

// Reached by the plain callback function below; null outside a running test, so late lines are
// dropped and not written into a dead fixture.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// Accepts loads when `accept`; a pack reports ready from the readyOn-th question on.
class Packs : public Pl::ICutPackListener {
public:
    bool accept = true;
    int readyOn = 1;
    int asked = 0;
    std::vector<std::string> calls;
    std::int32_t QueryPack0(IClip*, IScheduleActor*, ResourceReference*, const char* name, const char* path,
                            ResourceNode*) override {
        calls.push_back(std::string("load ") + name + " " + path);
        return accept;
    }
    std::int32_t QueryPack0Short(IClip*, IScheduleActor*, ResourceReference*, const char* path,
                                 ResourceNode*) override {
        calls.push_back(std::string("load ") + path);
        return accept;
    }
    std::int32_t QueryPack2(IClip*, IScheduleActor*, ResourceReference*, const char*, const char* path,
                            ResourceNode*) override {
        calls.push_back(std::string("ready? ") + path);
        // Counts first and compares afterwards: with readyOn at 3 the answers are 0, 0 and 1, and
        // it stays ready from then on. Both forms share the counter.
        return ++asked >= readyOn;
    }
    std::int32_t QueryPack2Short(IClip*, IScheduleActor*, ResourceReference*, const char* path,
                                 ResourceNode*) override {
        calls.push_back(std::string("ready? ") + path);
        return ++asked >= readyOn;
    }
    std::int32_t QueryPack1(IClip*, IScheduleActor*, ResourceReference*, const char* name, const char* path,
                            ResourceNode*) override {
        calls.push_back(std::string("unload ") + name + " " + path);
        return 0;
    }
    std::int32_t QueryPack1Short(IClip*, IScheduleActor*, ResourceReference*, const char* path,
                                 ResourceNode*) override {
        calls.push_back(std::string("unload ") + path);
        return 0;
    }
};

class Models : public L::CutCharacterListener {
public:
    std::vector<std::string> calls;
    // A missing actor is written as "create none", so a plain "create" in an expectation also
    // proves that the clip handed over its actor.
    void CreateModel(IClip*, IScheduleActor* actor) override { calls.push_back(actor ? "create" : "create none"); }
    void DeleteModel(IClip*, IScheduleActor* actor) override { calls.push_back(actor ? "delete" : "delete none"); }
};

class Holder : public cuttest::EmptyHolder {
public:
    // Null by default, which is how a holder without that listener looks to a clip.
    Pl::ICutPackListener* packs = nullptr;
    Pl::ICutCharacterListener* characters = nullptr;
    Pl::ICutCharacterListener* GetCharacterListener() override { return characters; }
    Pl::ICutPackListener* GetPackListener() override { return packs; }
};

// These numbers follow the order of `clipTypes` in Build, so the two lists must change together.
enum : std::uint8_t { kLoad = 0, kUnload = 1, kCreate = 2, kDelete = 3 };

// A load or unload record: pack id, direct bit, two names; the end is the start.
Bytes LoadRecord(std::uint8_t type, std::int16_t index, std::int32_t start, std::uint16_t pack, bool direct,
                 const std::string& first = "room_a", const std::string& second = "room_a.pack") {
    Bytes b;
    cuttest::Add16(b, pack);
    b.push_back(direct ? 1 : 0);
    b.push_back(0);
    cuttest::AddText(b, first, 16);
    cuttest::AddText(b, second, 16);
    return cuttest::ClipRecord(type, 0, start, index, b);
}

class LoadClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pl::RegistLoadClips(clips_);
        holder_.packs = &packs_;
        holder_.characters = &models_;
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
    }
    void TearDown() override {
        // The scheduler goes first, while the callback and `lines_` still exist, so anything
        // logged during destruction has a place to go. The callback is restored after that.
        scheduler_.reset();
        object_.reset();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
    }
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::int32_t length = 20 * F, bool loop = false) {
        cuttest::ScheduleSpec s;
        s.strings = {"CommonActor", "LoadClip", "UnloadClip", "CreateModelClip", "DeleteModelClip"};
        s.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.withPacks = true;
        s.packs = {{"pack_c", 3}};
        cuttest::BlockSpec b;
        b.length = length;
        b.clips = clips;
        for (std::size_t i = 0; i < clips.size(); ++i) s.clipGids.push_back(static_cast<std::uint32_t>(10 + i));
        s.blocks = {b};
        // Links the single block instance back to itself, so the schedule starts the block again
        // when it reaches the end.
        if (loop) s.instances[0].connections = {cuttest::Connection{0}};
        // Kept in a member so that the bytes live as long as the schedule started from them.
        image_ = cuttest::WriteSchedule(s);
        if (!cuttest::StartSchedule(
                image_, cuttest::ScheduleSlots{binary_, actors_, clips_, scheduler_, object_}, &holders_))
            return nullptr;
        return scheduler_.get();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    int Count(const std::string& line) const {
        int n = 0;
        // The text must match in full, including the line break added here; the level is not
        // looked at.
        for (const auto& l : lines_) n += l.first == line + "\n";
        return n;
    }

    Packs packs_;
    Models models_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(LoadClipsTest, ADirectLoadKeepsRunningUntilThePackIsReadyOnTheThirdUpdate) {
    packs_.readyOn = 3;
    ASSERT_NE(Build({LoadRecord(kLoad, 0, 0, 0, true)}), nullptr);
    Frames(1);  // enter and the first update
    const S::ClipBase* clip = scheduler_->GetClip(0);
    EXPECT_EQ(packs_.asked, 1);
    // The record ends where it starts, so the clip would be over after this update. The nonzero
    // waiting value is what keeps it running until the pack is ready.
    EXPECT_EQ(clip->GetWaiting(), 2);
    Frames(1);
    EXPECT_EQ(packs_.asked, 2);
    EXPECT_EQ(clip->GetState(), 2);
    EXPECT_EQ(clip->GetWaiting(), 2);
    Frames(1);
    EXPECT_EQ(packs_.asked, 3);
    EXPECT_EQ(clip->GetState(), 4);  // ready: no longer waiting, past its end, released
    Frames(3);
    // Three more frames bring no further question, so a finished clip leaves the listener alone.
    EXPECT_EQ(packs_.asked, 3);
    EXPECT_EQ(packs_.calls.front(), "load room_a room_a.pack");
    EXPECT_EQ(Count("[TRY][LoadClip] LoadResources Request Success in Direct(room_a - room_a.pack)"), 1);
    EXPECT_EQ(Count("[OK][LoadClip] LoadResources Request Success in Direct(room_a - room_a.pack)"), 1);
}

TEST_F(LoadClipsTest, PackFormLoadsTheDataPackNamedByItsId) {
    ASSERT_NE(Build({LoadRecord(kLoad, 0, 0, 3, false)}), nullptr);
    Frames(3);
    // Id 3 is looked up in the schedule's pack table and gives "pack_c", which goes out in the
    // one-name form. The record's own name "room_a" appears just in the log.
    EXPECT_EQ(packs_.calls, (std::vector<std::string>{"load pack_c", "ready? pack_c"}));
    EXPECT_EQ(Count("[OK][LoadClip] LoadResources Request Success(room_a - pack_c)"), 1);
}

TEST_F(LoadClipsTest, RefusalsAndBadPackIdsAreLoggedAndNothingWaits) {
    struct Case {
        std::uint16_t pack;
        bool direct, accept;
        const char* line;
    };
    // Id 9 is not in the table, so that load fails before any request. The other two get as far as
    // the listener and are refused, once in each form, and the logged name shows which form it
    // was.
    for (const Case& c : {Case{9, false, true, "[ERROR][LoadClip] 不正なPackIDです(=9)"},
                          Case{3, false, false, "[ERROR][LoadClip] 不正なLoadPackのリクエストに失敗(pack_c)"},
                          Case{0, true, false, "[ERROR][LoadClip] 不正なLoadPackのリクエストに失敗(room_a - room_a.pack)"}}) {
        lines_.clear();
        // Assigned in place, so the pointer in `holder_` stays valid while the counters and calls
        // start afresh.
        packs_ = Packs{};
        packs_.accept = c.accept;
        // A clip that did begin to wait would still be waiting after one frame, so the 0 below
        // really means that no wait was started.
        packs_.readyOn = 100;
        ASSERT_NE(Build({LoadRecord(kLoad, 0, 0, c.pack, c.direct)}), nullptr);
        Frames(1);
        EXPECT_EQ(Count(c.line), 1) << c.line;
        EXPECT_EQ(scheduler_->GetClip(0)->GetWaiting(), 0) << c.line;
    }
}

TEST_F(LoadClipsTest, WithoutAPackListenerNothingWaits) {
    holder_.packs = nullptr;
    ASSERT_NE(Build({LoadRecord(kLoad, 0, 0, 0, true), LoadRecord(kUnload, 1, 0, 0, true)}), nullptr);
    Frames(2);
    // The attempt is logged, but with nobody to ask there is nothing to wait for, so the load ends
    // normally and cannot hold up the schedule.
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 4);
    EXPECT_EQ(Count("[TRY][LoadClip] LoadResources Request Success in Direct(room_a - room_a.pack)"), 1);
}

TEST_F(LoadClipsTest, ALoadEnteredOnANewPassStartsFromNotDone) {
    packs_.readyOn = 1;
    ASSERT_NE(Build({LoadRecord(kLoad, 0, 0, 0, true)}, 3 * F, true), nullptr);
    Frames(10);
    int loads = 0, questions = 0;
    for (const auto& c : packs_.calls) {
        loads += c.rfind("load", 0) == 0;
        questions += c.rfind("ready?", 0) == 0;
    }
    EXPECT_GE(loads, 2);
    // The pack is ready at the first question, so each load needs exactly one. If the done mark of
    // an earlier pass survived, later loads would ask nothing and the questions would fall behind.
    EXPECT_EQ(questions, loads);  // each pass asks again until its pack is ready
}

TEST_F(LoadClipsTest, AnUnloadWithAnUnknownPackRetriesEveryUpdate) {
    Bytes unload = LoadRecord(kUnload, 0, 0, 9, false);
    cuttest::Put32(unload, 4, 0);
    ASSERT_NE(Build({unload}), nullptr);
    // A lasting clip: the record's end is not read by the unload clip, so it lasts one update.
    Frames(4);
    const int idle = Count("[UnloadClip] idle");
    EXPECT_GE(idle, 1);
    // Compared with the number of idle lines and not with a fixed count, so the check holds for
    // however many updates the clip gets: one failed lookup for each. The listener hears nothing,
    // since there is no name to unload.
    EXPECT_EQ(Count("[ERROR][LoadClip] 不正なPackIDです(=9)"), idle);
    EXPECT_EQ(Count("[UnloadClip] enter"), 1);
    EXPECT_TRUE(packs_.calls.empty());
}

TEST_F(LoadClipsTest, UnloadsAskOnceInEitherForm) {
    ASSERT_NE(Build({LoadRecord(kUnload, 0, 0, 0, true, "room_a", "room_b.pack"), LoadRecord(kUnload, 1, 0, 3, false)}),
              nullptr);
    Frames(4);
    // The direct form sends both names from the record and the pack form sends the name found for
    // id 3. Four frames pass, yet each clip asks once.
    EXPECT_EQ(packs_.calls, (std::vector<std::string>{"unload room_a room_b.pack", "unload pack_c"}));
}

TEST_F(LoadClipsTest, ModelClipsAskTheCharacterListener) {
    // The delete clip starts at F and the create clip at 0, which fixes the order of the two calls
    // expected below.
    ASSERT_NE(Build({cuttest::ClipRecord(kCreate, 0, 0, 0), cuttest::ClipRecord(kDelete, 0, F, 1)}), nullptr);
    Frames(4);
    EXPECT_EQ(models_.calls, (std::vector<std::string>{"create", "delete"}));
    // The same schedule is built again without a character listener; the clips must then run
    // through without a call.
    holder_.characters = nullptr;
    models_.calls.clear();
    ASSERT_NE(Build({cuttest::ClipRecord(kCreate, 0, 0, 0), cuttest::ClipRecord(kDelete, 0, F, 1)}), nullptr);
    Frames(4);
    EXPECT_TRUE(models_.calls.empty());
}

}  // namespace
