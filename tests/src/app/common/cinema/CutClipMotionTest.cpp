// The game's motion and action clips on schedules written by the fixture writer, over a
// character lent to the cinema actor pool with a scene actor: the motion named by the
// schedule's resource name table is played through the pool with the record's play
// parameters and stopped on exit, a negative track holds it to the schedule's end, and a name
// outside the table is reported and plays nothing.
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoMotion.h>
#include <app/common/cinema/cutclip/CutClipVireoPlacement.h>
#include <app/common/cinema/cutclip/CutClipVireoWeapon.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Listeners/CutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClipScheduleFixture.h"
#include "../scene/SceneFixture.h"
#include "ClipListenerFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace Pl = Eng::Cut::Plugins;
namespace L = Eng::Cut::Listeners;
namespace cc = vireo::cinema::cutclip;
using cliptest::F;
using cuttest::Bytes;

// Adds a settable name to the shared linked actor. The pointer is kept as given, so whatever it
// points at must outlive the actor; SetUp hands it a string literal.
class NamedLinkedActor : public cliptest::LinkedActor {
public:
    const char* GetName() const override { return name; }
    const char* name = "";
};
// The factory builds HeroActor itself, with no way to pass it the fixture's actor, so the actor is
// reached through this pointer. SetUp sets it and TearDown clears it after the scheduler is
// destroyed.
NamedLinkedActor* gHero = nullptr;
class HeroActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    // Hands out the fixture's actor without owning it, so schedules built one after another in a
    // test all drive the same hero.
    IActor* GetIActor() const override { return gHero; }
};

class Characters : public L::CutCharacterListener {
public:
    std::vector<std::string> calls;
    // Notes just the on/off argument, in call order, so a test can compare the whole sequence of
    // resumes and pauses.
    void SetVisibleWithAttached(IClip*, IScheduleActor*, Scheduler*, bool on) override {
        calls.push_back(on ? "resume" : "pause");
    }
};

using Holder = cliptest::ListenerHolder;

// The loader: each command answers the next id (or refuses), pending until told otherwise.
struct Services : vireo::cinema::CinemaServices {
    // One entry per command, as "command value": command 16 with value 0 is kept as "16 0".
    std::vector<std::string> posts;
    // Returned for every command, so repeated requests share one id. A test sets it to -1 to play
    // a loader that refuses.
    std::int32_t answer = 7;
    bool pending = true;
    std::int32_t postLoaderCommand(std::int32_t command, std::int32_t value) override {
        posts.push_back(std::to_string(command) + " " + std::to_string(value));
        return answer;
    }
    // Reports pending for the id last handed out and for no other, so a clip polling with a wrong
    // id would see its request as finished.
    bool loaderRequestPending(std::uint32_t id) override { return pending && id == std::uint32_t(answer); }
};

// A play (94) or stop (96) of a motion on the scene: the name and what came with it.
struct MotionPost {
    std::int32_t id;
    std::string name;
    std::uint32_t flags = 0;     // 94: the play flags; 96: the stop mode
    std::uint32_t value = 0;     // 94: the play value
    float speed = 0.0f;          // 94
    std::uint32_t byte23 = 0;    // 94
};

// Each test builds a schedule with Build, steps it with Frames and reads what reached the scene
// with Motions or Listed. The hero, controller and factories outlive every schedule built on them.
class MotionClipTest : public vireo::scene::test::SceneTest {
protected:
    // The order matters: the managers exist before a character is created, and the character is
    // registered and tied to its scene object before the pool is asked for "hero". The pool's
    // create answers 0 on success.
    void SetUp() override {
        SceneTest::SetUp();
        // TearDown does not undo this initialisation, so from the second test on in the same
        // process the guard skips it.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        hero_.name = "hero";
        hero_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gHero = &hero_;
        vireo::db::DatabaseCharaHandle chara =
            vireo::db::createChara(nullptr, FixedName::fromText("hero"), FixedName::fromText("c001"));
        ASSERT_FALSE(chara.isEmpty());
        vireo::db::attachCharaSceneObject(chara, hero_.link.handle);
        ASSERT_EQ(controller_->actorPool().create(FixedName::fromText("hero"), FixedName::fromText("c001"), 0, 0), 0);
        // Given back once the pool has taken the character up; the handle is not used by the
        // fixture after this.
        vireo::db::releaseChara(chara);
        // The key has to equal the actor type string that Build writes by default, or the
        // schedule's actor would not be matched to HeroActor.
        actors_.Regist("HeroActor", &S::CreateActor<HeroActor>);
        cc::registerGameClips(clips_);
        holder_.characters = &characters_;
    }
    // The scheduler goes first because destroying it can still stop a running clip, which posts
    // through the controller to the hero. The hero pointer and the controller are taken away after
    // that, and the managers after the controller.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        gHero = nullptr;
        // The global pointer is cleared before the controller is deleted, so it never points at a
        // dead object.
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // One block of `frames` frames whose resource name table holds `names`; clip types 0
    // "MotionClip" and 1 "ActionClip".
    S::Scheduler* Build(const std::vector<Bytes>& clips, std::int32_t frames = 10,
                        const std::vector<std::string>& names = {"walk01", "ab_run_fast_lp01"},
                        const char* actorType = "HeroActor") {
        // Returns null when the schedule does not open, which is why callers wrap it in ASSERT_NE.
        // It may be called repeatedly in one test; the schedule before it is closed on the way.
        cuttest::ScheduleSpec s;
        // String 0 is the actor type and strings 1 to 6 the clip names. Clip type n uses string n
        // + 1, so type 2 is the weapon operation, 3 the resident motion, 4 the move and 5 the
        // correction. Inserting a name in the middle shifts the types used by the tests.
        s.strings = {actorType, "MotionClip", "ActionClip", "VireoWeaponOperationClip",
                     "VireoResidentMotionResourceClip", "VireoMoveToPosClip", "VireoTransCorrectClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}};
        // Emptied first so that the table holds exactly the given names and a clip's name index
        // counts from the first of them.
        s.resourceIds.clear();
        for (const std::string& n : names) s.resourceIds.push_back({n, 0x6d6f74});
        cuttest::BlockSpec b;
        b.length = frames * F;
        b.clips = clips;
        s.blocks = {b};
        // The old schedule is closed before image_, the buffer it was opened from, is overwritten.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        if (!cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_)) return nullptr;
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        // Taken last, so commands from SetUp and stops posted while the previous schedule closed
        // are not reported by Motions.
        seen_ = scene_->listedCommands(0).size();
        return scheduler_.get();
    }
    // One Execute is one frame, and a clip starting at time 0 posts its play in the first.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The motion plays and stops posted on the hero since the last call.
    std::vector<MotionPost> Motions() {
        // Reads list 0 from seen_ onwards and then moves seen_ to the end, so each post is
        // returned once and a second call shows what happened in between.
        std::vector<MotionPost> out;
        const auto listed = scene_->listedCommands(0);
        for (std::size_t i = seen_; i < listed.size(); ++i) {
            const auto& c = listed[i];
            // Other commands are passed over but still counted by the index, which keeps seen_ a
            // position in the whole list.
            if (c.id != 94 && c.id != 96) continue;
            MotionPost m;
            m.id = c.id;
            const FixedName name = c.slots[1].asName();
            m.name = name.c_str();
            if (c.id == 94) {
                m.flags = c.slots[2].words[0];
                m.value = c.slots[2].words[2];
                // The speed travels as the raw bits of a float in an integer word; copying the
                // bytes restores it, where a cast would convert the number.
                std::memcpy(&m.speed, &c.slots[3].words[0], 4);
                m.byte23 = c.slots[0].words[2];
            } else {
                m.flags = static_cast<std::uint32_t>(c.slots[2].asInt());
            }
            out.push_back(m);
        }
        seen_ = listed.size();
        return out;
    }

    // Commands of that id on the scene's lists since the schedule was built, as "list: slot
    // words".
    std::vector<std::string> Listed(std::int32_t id) {
        // Walks lists 0 to 4 from their beginnings and leaves seen_ alone, so calling it twice
        // gives the same answer. A test interested in new entries compares counts taken before and
        // after. With hero handle h, "2: h 3 1" is a command on list 2 with arguments h, 3 and 1.
        std::vector<std::string> out;
        for (int list = 0; list < 5; ++list)
            for (const auto& c : scene_->listedCommands(list)) {
                if (c.id != id) continue;
                std::string line = std::to_string(list) + ":";
                for (int k = 0; k < 3; ++k) line += " " + std::to_string(c.arg(k));
                out.push_back(line);
            }
        return out;
    }

    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    NamedLinkedActor hero_;
    Characters characters_;
    Holder holder_;
    // Keeps the address of holder_, which is declared above it and so is constructed earlier and
    // destroyed later.
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    // The bytes the open schedule was read from; Build replaces them after closing that schedule.
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    // Position in list 0 up to which Motions has already reported.
    std::size_t seen_ = 0;
};

TEST_F(MotionClipTest, PlaysTheNamedMotionWithTheRecordsParametersAndStopsItOnExit) {
    cuttest::MotionPlay m;
    m.name = 0;
    m.flags = 0x80 | 0x02;  // play flags 0x80 and 0x4000
    // The play is expected in the first frame and the stop within the six after it, so the two are
    // collected separately.
    m.end = 3 * F;
    m.value = 9;
    m.rate = 150;
    m.byte23 = 4;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}), nullptr);
    Frames(1);
    std::vector<MotionPost> posts = Motions();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, 94);
    EXPECT_EQ(posts[0].name, "walk01");
    // 0x80 is carried over and 0x02 becomes 0x4000. 0x100 and 0x80000 are present because record
    // bits 5 and 4, which would hold them back, are clear.
    EXPECT_EQ(posts[0].flags, 0x80u | 0x100u | 0x4000u | 0x80000u);
    EXPECT_EQ(posts[0].value, 9u);
    // The record's rate is in hundredths: 150 gives a speed of 1.5.
    EXPECT_FLOAT_EQ(posts[0].speed, 1.5f);
    EXPECT_EQ(posts[0].byte23, 4u);
    Frames(6);
    posts = Motions();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, 96);
    EXPECT_EQ(posts[0].name, "walk01");
    EXPECT_EQ(posts[0].flags, 1u);
}

// An action actor's clips play on the actor whose light schedule it runs; one that runs none
// plays nothing.
class HeroOwner : public Pl::ILightScheduleOwner {
public:
    Pl::ICutResourceListener* GetResourceTarget() override { return nullptr; }
    // Answers the address of its own member, so the owner must live as long as the schedule that
    // refers to it.
    S::IScheduleActor* GetOwnerActor() override { return &actor; }
    S::VirtualActor actor;
};

TEST_F(MotionClipTest, AnActionActorsClipsPlayOnTheActorItRunsFor) {
    cuttest::MotionPlay m;
    m.name = 0;
    m.end = 3 * F;
    HeroOwner owner;
    owner.actor.SetIActor(gHero);
    // The unowned round runs second on a freshly built schedule, so nothing is left of the owner
    // set in the first.
    for (const bool owned : {true, false}) {
        ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}, 10, {"walk01", "ab_run_fast_lp01"}, "ActionActor"),
                  nullptr);
        auto* action = dynamic_cast<Pl::ActionActor*>(scheduler_->GetActor(0));
        ASSERT_NE(action, nullptr);
        // Set between Build and the first frame, because the clip looks for its actor when it
        // starts.
        action->SetOwner(owned ? &owner : nullptr);
        Frames(1);
        const std::vector<MotionPost> posts = Motions();
        ASSERT_EQ(posts.size(), owned ? 1u : 0u);
        if (owned) {
            EXPECT_EQ(posts[0].name, "walk01");
        }
        // Ends the schedule while owner, a local of this test, is still alive.
        scheduler_.reset();
    }
}

// The correction marks the bound scene actor's main part and keeps its other motion flags;
// an actor bound to no scene object is left alone.
TEST_F(MotionClipTest, TransCorrectMarksTheMainPartWithTheRecordsValue) {
    constexpr std::uint8_t kTransCorrect = 5;
    vireo::scene::SceneActorActionPlayer* main = scene_->findActor(hero_.link.handle)->actionController->getPart(0);
    ASSERT_NE(main, nullptr);
    // Two unrelated bits are set beforehand: 0x3 must turn into 0x43, which shows that 0x40 is
    // added and the rest kept.
    main->motionFlags = 0x3;
    ASSERT_NE(Build({cuttest::TransCorrectClipRecord(kTransCorrect, 0, 0, 0, -25)}), nullptr);
    Frames(1);
    EXPECT_EQ(main->motionFlags, 0x43u);
    EXPECT_EQ(main->rootCorrection, -25);
    scheduler_.reset();

    // Cleared so that a wrongly added 0x40 would show in the second half.
    main->motionFlags = 0;
    const std::int32_t handle = hero_.link.handle;
    // With no scene object behind the actor, the clip has nothing to mark. The real handle is put
    // back before the checks.
    hero_.link.handle = -1;
    ASSERT_NE(Build({cuttest::TransCorrectClipRecord(kTransCorrect, 0, 0, 0, 7)}), nullptr);
    Frames(1);
    hero_.link.handle = handle;
    EXPECT_EQ(main->motionFlags, 0u);
    // Still the value from the first schedule; the second record's 7 was not written.
    EXPECT_EQ(main->rootCorrection, -25);
}

TEST_F(MotionClipTest, FlagBitsChooseThePlayFlagsAndTheStopMode) {
    struct Case {
        std::uint8_t flags;
        bool action;
        std::uint32_t play;
        std::uint32_t stop;
    };
    // Bit 0 adds 32 to the stop mode, 1 becoming 33, for both kinds of clip. The play flags of an
    // action clip stay 0x2000000 whatever bits 4 and 5 say.
    const Case cases[] = {
        {0x00, false, 0x100 | 0x80000, 1},
        {0x10, false, 0x100, 1},          // bit 4 keeps 0x80000 off
        {0x20, false, 0x80000, 1},        // bit 5 keeps 0x100 off
        {0x01, false, 0x100 | 0x80000, 33},
        {0x00, true, 0x2000000, 1},
        {0x31, true, 0x2000000, 33},      // bits 4 and 5 are the motion clip's only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flags) << " " << c.action);
        cuttest::MotionPlay m;
        m.flags = c.flags;
        m.end = 2 * F;
        // The clip type and the last argument of the record have to agree on motion or action, so
        // both follow c.action.
        ASSERT_NE(Build({cuttest::MotionClipRecord(c.action ? 1 : 0, 0, 0, 0, m, c.action)}, 5), nullptr);
        Frames(5);
        const std::vector<MotionPost> posts = Motions();
        // An end at two frames inside a run of five leaves one play followed by one stop, in that
        // order.
        ASSERT_EQ(posts.size(), 2u);
        EXPECT_EQ(posts[0].flags, c.play);
        EXPECT_EQ(posts[1].flags, c.stop);
    }
}

TEST_F(MotionClipTest, FlagBitThreeDropsTheFirstTwoCharactersOfAFifteenCharacterName) {
    cuttest::MotionPlay m;
    // The text has 16 characters, so the table's copy loses the final "1" and is
    // "ab_run_fast_lp0". Dropping "ab" from that leaves 13.
    m.name = 1;  // "ab_run_fast_lp01": 15 characters kept by the table
    m.flags = 0x08;
    m.end = F;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}, 4), nullptr);
    Frames(4);
    const std::vector<MotionPost> posts = Motions();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, "_run_fast_lp0");
    EXPECT_EQ(posts[0].name.size(), 13u);
    EXPECT_EQ(posts[1].name, "_run_fast_lp0");  // the stop names it the same way
}

TEST_F(MotionClipTest, NegativeTrackHoldsTheMotionToTheScheduleEnd) {
    cuttest::MotionPlay m;
    m.track = -1;
    m.end = F;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}, 30), nullptr);
    Frames(10);
    EXPECT_EQ(Motions().size(), 1u);  // played, not stopped past its end
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    // Destroying the scheduler is what ends the held clip, and the stop is posted from there.
    scheduler_.reset();
    const std::vector<MotionPost> posts = Motions();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].id, 96);
}

TEST_F(MotionClipTest, NoTrackFlagEndsAtTheEndTimeEvenWithANegativeTrack) {
    cuttest::MotionPlay m;
    m.track = -1;
    // Bit 6 outranks the track: the clip ends at one frame although track -1 alone would hold it,
    // so a play and a stop are both seen.
    m.flags = 0x40;
    m.end = F;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}, 30), nullptr);
    Frames(10);
    EXPECT_EQ(Motions().size(), 2u);
}

TEST_F(MotionClipTest, ASpanOfExactlyTenThousandAnswersAnEndTwentyThousandLater) {
    struct Case {
        std::int32_t start, end, answer;
    };
    // The test is on the length, not the end time: 500 to 10500 also spans 10000 and answers 10500
    // + 20000 = 30500. Lengths of 10010 and 9999 keep their own end.
    for (const Case c : {Case{0, 10000, 30000}, Case{500, 10500, 30500}, Case{0, 10010, 10010}, Case{0, 9999, 9999}}) {
        cuttest::MotionPlay m;
        m.end = c.end;
        ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, c.start, 0, m)}, 10), nullptr);
        EXPECT_EQ(scheduler_->GetClip(0)->GetEndTime(), c.answer) << c.end;
    }
}

TEST_F(MotionClipTest, ResumeFlagResumesTheActorWhileTheMotionPlays) {
    cuttest::MotionPlay m;
    m.flags = 0x04;
    m.end = F;
    // Both clips carry the flag and run side by side, so a single resume and pause shows that one
    // of them ignores it.
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m), cuttest::MotionClipRecord(1, 0, 0, 1, m, true)}, 5),
              nullptr);
    Frames(5);
    EXPECT_EQ(characters_.calls, (std::vector<std::string>{"resume", "pause"}));  // the action clip does not
}

TEST_F(MotionClipTest, ANameIndexPastTheTableIsReportedAndPlaysNothing) {
    cuttest::MotionPlay m;
    // The default table has two names, indices 0 and 1. The motion and the action clip are both
    // given the bad index, and neither may post.
    m.name = 7;
    m.end = F;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m), cuttest::MotionClipRecord(1, 0, 0, 1, m, true)}, 5),
              nullptr);
    Frames(5);
    EXPECT_TRUE(Motions().empty());
    EXPECT_NE(screenText().find("motion name 7 is outside the schedule's table"), std::string::npos);
}

TEST_F(MotionClipTest, TheMotionNameIsTheClipsKey) {
    cuttest::MotionPlay m;
    m.end = 3 * F;
    ASSERT_NE(Build({cuttest::MotionClipRecord(0, 0, 0, 0, m)}, 5), nullptr);
    Frames(1);
    S::ClipParameter parameter(scheduler_.get());
    const FixedName walk = FixedName::fromText("walk01"), run = FixedName::fromText("run01");
    // The clip answers to the name it plays, looked up through the table, and not to another
    // motion's name.
    EXPECT_TRUE(scheduler_->GetClip(0)->EndsFor(walk.chars, parameter));
    EXPECT_FALSE(scheduler_->GetClip(0)->EndsFor(run.chars, parameter));
}

// ---- Weapons and resident motions ----

TEST_F(MotionClipTest, WeaponOperationsSendPartCommandsOrIdleMotionsToTheMaskedPartsAndTheSlot) {
    const std::string h = std::to_string(hero_.link.handle);
    // Inverted mask 0xFA: the complement's low bits 0101 choose parts 1 and 3.
    ASSERT_NE(Build({cuttest::WeaponOperationClipRecord(2, 0, 0, 0, 1, 0xFA, 2, 1)}, 4), nullptr);
    Frames(2);
    // Part commands go out in rising part order with the record's last value, 1, as their third
    // argument; the slot gets its own command, 192, with slot 2.
    EXPECT_EQ(Listed(18), (std::vector<std::string>{"2: " + h + " 1 1", "2: " + h + " 3 1"}));
    EXPECT_EQ(Listed(192), (std::vector<std::string>{"2: " + h + " 2 1"}));
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);  // to the schedule's end
}

TEST_F(MotionClipTest, WeaponIdleOperationsPlayTheIdleOfEachMaskedPart) {
    struct Case {
        std::uint32_t operation;
        const char* name;
        std::int32_t mode;
    };
    for (const Case c : {Case{2, "z_idle1", 2}, Case{3, "idle1", 1}}) {
        SCOPED_TRACE(c.name);
        // List 0 keeps growing over both cases, so the scan starts at its present length.
        const std::size_t before = scene_->listedCommands(0).size();
        // The complement of 0xFD is 0x02, whose set bit 1 chooses part 2, so one idle motion is
        // expected.
        ASSERT_NE(Build({cuttest::WeaponOperationClipRecord(2, 0, 0, 0, c.operation, 0xFD)}, 3), nullptr);  // part 2
        Frames(1);
        std::vector<std::string> names, modes;
        const auto listed = scene_->listedCommands(0);
        for (std::size_t i = before; i < listed.size(); ++i) {
            if (listed[i].id == 95) names.push_back(listed[i].slots[1].asName().c_str());
            if (listed[i].id == 239) modes.push_back(std::to_string(listed[i].arg(1)) + " " + std::to_string(listed[i].arg(2)));
        }
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], c.name);
        EXPECT_EQ(modes, std::vector<std::string>{"1 " + std::to_string(c.mode)});
        // Idle operations do not also send the part command; as Listed reads whole lists, this
        // covers the earlier case too.
        EXPECT_TRUE(Listed(18).empty());
    }
}

TEST_F(MotionClipTest, ResidentMotionRequestLastsWhilePendingAndModeThreePostsNothing) {
    struct Case {
        std::uint8_t mode;
        const char* post;
    };
    for (const Case c : {Case{1, "16 0"}, Case{0, "17 0"}, Case{2, "17 0"}, Case{3, ""}}) {
        SCOPED_TRACE(int(c.mode));
        services_.posts.clear();
        // The case before left this false, which would end the new clip's request early.
        services_.pending = true;
        ASSERT_NE(Build({cuttest::ResidentMotionResourceClipRecord(3, 0, 0, 0, c.mode)}, 20), nullptr);
        Frames(4);
        EXPECT_EQ(services_.posts, c.post[0] ? std::vector<std::string>{c.post} : std::vector<std::string>{});
        // State 2 is a running clip. Mode 3 has no request to wait for and is already over, though
        // the loader would still answer pending.
        EXPECT_EQ(scheduler_->GetClip(0)->GetState() == 2, c.mode != 3);
        services_.pending = false;
        Frames(2);
        EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
    }
}

TEST_F(MotionClipTest, ARefusedResidentMotionRequestIsReportedAndEndsTheClip) {
    // The loader still claims to be pending for this id, so the clip has to end on the refused
    // answer itself and not on polling.
    services_.answer = -1;
    ASSERT_NE(Build({cuttest::ResidentMotionResourceClipRecord(3, 0, 0, 0, 1)}, 20), nullptr);
    Frames(2);
    EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
    EXPECT_NE(screenText().find("the loader refused the request"), std::string::npos);
    scheduler_.reset();  // its destruction does not stop the program
}

// ---- Move to a point ----

TEST_F(MotionClipTest, MoveToPosArrivesInTheHorizontalPlaneWithinItsGaitsRadius) {
    struct Case {
        float x, y, z;
        std::int32_t gait;
        bool arrivesAtOnce;
    };
    // Distance is taken over x and z. The fourth case is the square root of 0.36 + 0.25, about
    // 0.78, which is inside 0.8 although it would miss the walking radius of 0.4.
    const Case cases[] = {
        {0.39f, 0.0f, 0.0f, 0, true},   // within 0.4 walking
        {0.0f, 5.0f, 0.3f, 0, true},    // 5 units above counts as reached
        {0.6f, 0.0f, 0.0f, 0, false},   // too far to walk there
        {0.6f, 0.0f, 0.5f, 1, true},    // within 0.8 running
        {0.9f, 0.0f, 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " gait " << c.gait);
        // The record is written 2 units short in x and the schedule's origin is then set 2 units
        // along, so the distances come out right only if the clip adds the origin to its point.
        ASSERT_NE(Build({cuttest::MoveToPosClipRecord(4, 0, 0, 0, c.x - 2.0f, c.y, c.z, c.gait)}, 20), nullptr);
        scheduler_->SetOriginPosition(Eng::Math::Vector{2.0f, 0.0f, 0.0f, 1.0f});
        Frames(2);
        EXPECT_EQ(scheduler_->GetClip(0)->GetState() != 2, c.arrivesAtOnce);
    }
}

TEST_F(MotionClipTest, MoveToPosSetsTheTargetStartsTheGaitAndStopsOnExit) {
    const std::string h = std::to_string(hero_.link.handle);
    ASSERT_NE(Build({cuttest::MoveToPosClipRecord(4, 0, 0, 0, 3.0f, 0.0f, 4.0f, 1, 1)}, 40), nullptr);
    // The target (3, 4) is 5 units off in the plane, so the clip cannot count as arrived in its
    // first frames.
    Frames(1);
    EXPECT_EQ(Listed(140), (std::vector<std::string>{"0: " + h + " 0 0"}));  // the reset motion
    // Move slot 5: the target at entry 0 (on list 0 after its mode).
    const auto listed = scene_->listedCommands(0);
    bool target = false;
    // The coordinates are float bits in words 0 and 2 of slot 3. Comparing them exactly is fine
    // because 3 and 4 have exact float values.
    for (const auto& c : listed)
        if (c.id == 55 && c.arg(1) == 5 && c.arg(2) == 0) {
            float x, z;
            std::memcpy(&x, &c.slots[3].words[0], 4);
            std::memcpy(&z, &c.slots[3].words[2], 4);
            target = x == 3.0f && z == 4.0f;
        }
    EXPECT_TRUE(target);
    EXPECT_EQ(Listed(141), (std::vector<std::string>{"0: " + h + " 2 0"}));  // running
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);
    Frames(5);
    EXPECT_EQ(scheduler_->GetClip(0)->GetState(), 2);  // still walking there
    // (The lending's own set-up stopped the character's turn before.)
    const std::size_t stops = Listed(57).size();
    // The character gets there: the clip ends, locked, stopped and standing.
    Eng::Math::Matrix44 there;
    there.setIdentity();
    // Half a unit from the target: inside the running radius of 0.8, outside the walking one of
    // 0.4, so arrival here depends on the clip's gait.
    there.row[3] = Eng::Math::Vector{3.5f, 0.0f, 4.0f, 1.0f};
    vireo::scene::api::SetObjectMatrix(hero_.link.handle, there, 0);
    Frames(2);
    EXPECT_NE(scheduler_->GetClip(0)->GetState(), 2);
    // The last gait command carries 0 where the start carried 2: the character is put back to
    // standing.
    EXPECT_EQ(Listed(141).back(), "0: " + h + " 0 0");
    EXPECT_EQ(Listed(57).size(), stops + 1);
}

}  // namespace
