// The game's clips that reach a character through its cinema actor, on schedules written by
// the fixture writer over two characters lent to the cinema actor pool, each with a scene
// actor: the IK target clip's request in the state-machine entry list (what it holds, when it
// is refused, that it leaves the list when the clip goes) and the resource clip's action play
// and stop and a proxy's visibility group.
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>
#include <app/common/cinema/cutclip/VireoIKTargetClip.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/actor/ActorMotionComponent.h>
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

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
namespace cc = vireo::cinema::cutclip;
using cliptest::F;
using cliptest::LinkedActor;
using cuttest::Bytes;
using Eng::Math::Vector;

// An engine actor with the name the pool knows its character by.
class NamedLinkedActor : public LinkedActor {
public:
    // The cinema actor pool is searched with this name, so a test that sets it to "stranger" makes
    // the same engine actor unknown to the pool. The text is borrowed, not copied, and has to
    // outlive the actor.
    const char* GetName() const override { return name; }
    const char* name = "";
};

// The factory creates schedule actors through a plain function that takes no fixture, so the two
// classes below find their engine actors through these globals. SetUp fills them before a schedule
// is opened and TearDown clears them after the scheduler is gone.
NamedLinkedActor* gHero = nullptr;
NamedLinkedActor* gGuard = nullptr;
class HeroActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    IActor* GetIActor() const override { return gHero; }
};
class GuardActor final : public S::BaseActorImpl<S::CommonActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
    IActor* GetIActor() const override { return gGuard; }
};

// The game's listener with the joint's element id and the IK object index chosen by the test.
class Characters : public vireo::cinema::CutCharacterListener {
public:
    // Keeps each name asked for, with null stored as an empty string, and answers with the number
    // the test chose. Tests can thus check both that the clip asked and how it treats valid and
    // invalid numbers.
    std::int32_t GetJointIndex(IClip*, IScheduleActor*, const char* name) override {
        joints.push_back(name ? name : "");
        return joint;
    }
    // The fixed 7 is what the tests expect to find again in the request's ikObject.
    std::int32_t GetPhysicsGroupIndex(IClip*, IScheduleActor*, const char*) override { return 7; }
    std::int32_t joint = 0;
    std::vector<std::string> joints;
};

using Holder = cliptest::ListenerHolder;

struct Services : vireo::cinema::CinemaServices {};

class CinemaActorClipTest : public vireo::scene::test::SceneTest {
protected:
    // Pool indices matter here: the hero must get 0 and the guard 1, because the tests pass these
    // numbers to the cinema API and expect them in recorded motions. The scene objects are created
    // first since lending a character needs their handles.
    void SetUp() override {
        SceneTest::SetUp();
        // The task ids are not torn down with the fixture, so a later test in the same process may
        // find them already initialised.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        hero_.name = "hero";
        guard_.name = "guard";
        hero_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        guard_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        // Only the hero is given an entry list here. The list belongs to the fixture and the scene
        // actor merely points to it, which is why TearDown takes the pointer back.
        scene_->findActor(hero_.link.handle)->fsmEntryList = &heroList_;
        gHero = &hero_;
        gGuard = &guard_;
        ASSERT_EQ(Lend("hero", hero_.link.handle), 0);
        ASSERT_EQ(Lend("guard", guard_.link.handle), 1);
        actors_.Regist("HeroActor", &S::CreateActor<HeroActor>);
        actors_.Regist("GuardActor", &S::CreateActor<GuardActor>);
        cc::registerGameClips(clips_);
        holder_.characters = &characters_;
        // The result is dropped so that text printed during set-up is not mistaken for a clip's
        // message in later searches.
        printed();
    }
    // Clips may still have entries in heroList_ and use the controller when they are destroyed, so
    // the scheduler goes first. Only then are the list pointer, the globals and the controller
    // removed, and the global controller pointer is cleared before the object behind it is
    // destroyed.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        if (auto* a = scene_->findActor(hero_.link.handle)) a->fsmEntryList = nullptr;
        gHero = gGuard = nullptr;
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        SceneTest::TearDown();
    }
    // Returns the new pool index, or -1 if no character could be made. The character is created
    // and tied to its scene object before the pool is asked for the same name, and the local
    // handle is released only after that.
    std::int32_t Lend(const char* name, std::int32_t object) {
        vireo::db::DatabaseCharaHandle chara =
            vireo::db::createChara(nullptr, FixedName::fromText(name), FixedName::fromText("c001"));
        if (chara.isEmpty()) return -1;
        vireo::db::attachCharaSceneObject(chara, object);
        const std::int32_t index =
            controller_->actorPool().create(FixedName::fromText(name), FixedName::fromText("c001"), 0, 0);
        vireo::db::releaseChara(chara);
        return index;
    }
    // A schedule of one clip of the class on the hero (actor 0, of type heroType), the guard
    // actor 1; its first clip.
    S::IClip* BuildOne(const char* type, std::uint8_t version, const Bytes& record, const char* heroType = "HeroActor") {
        // Tests call this repeatedly in loops, so the previous schedule and its clip are dropped
        // first. A clip pointer returned earlier must not be used after this point.
        scheduler_.reset();
        object_.reset();
        cuttest::ScheduleSpec s;
        // The joint and IK object names come before the last type name, which ends the strings read.
        s.strings = {heroType, "hand_r", "arm", "GuardActor", type};
        // The first number of each pair is a position in s.strings: 0 is heroType, 3 is
        // "GuardActor", and the 4 in clipTypes is the clip class under test. Adding or moving a
        // string means changing these numbers too.
        s.actorTypes = {{0, 1}, {3, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0)), cuttest::ActorRecord(1, 6)};
        s.clipTypes = {{4, version}};
        cuttest::BlockSpec b;
        // Twice the length of the 5-frame clips, so such a clip reaches its own end while its
        // block is still running.
        b.length = 10 * F;
        b.clips = {record};
        s.blocks = {b};
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        // image_ holds the bytes the previous schedule was opened from, so it is overwritten only
        // after CloseSchedule.
        image_ = cuttest::WriteSchedule(s);
        // A schedule that fails to open gives null, which the callers catch with ASSERT_NE before
        // they run any frame.
        if (!cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_)) return nullptr;
        // The scheduler exists only once the schedule is open, and the listeners must be in place
        // before the first Execute because the clips ask them for joint and IK object numbers.
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_->GetClip(0);
    }
    // An IK target clip lasting 5 frames.
    cc::VireoIKTargetClip* Build(const cuttest::IKTarget& target, std::uint8_t version = 1) {
        // The cast gives null both when the schedule did not open and when the factory made a clip
        // of another class.
        return dynamic_cast<cc::VireoIKTargetClip*>(
            BuildOne("IKTargetClip", version, cuttest::IKTargetClipRecord(0, 0, 0, 5 * F, 0, version, target)));
    }
    // The scene commands posted since the last call, as "number object first second" (for the
    // named commands 93 and 96 the name slot is left out: "number object name second").
    std::vector<std::string> Posted() {
        // Taking the calls also empties the record, so tests call this once before running frames
        // to throw away what building the schedule or earlier steps posted. Order is kept, so a
        // comparison checks the sequence as well as the content.
        std::vector<std::string> out;
        for (const vireo::scene::SceneApiCall& c : takePosted()) {
            if (c.number == 0) continue;
            const bool named = c.number == 93 || c.number == 96;
            out.push_back(std::to_string(c.number) + " " + std::to_string(c.object) + " " +
                          (named ? std::string("name") : std::to_string(c.values[0])) + " " +
                          std::to_string(c.values[1]));
        }
        return out;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The target 1 is the guard's actor number in the schedule BuildOne writes. The offset 1, 2, 3
    // uses distinct values so that swapped axes would show in the checks.
    static cuttest::IKTarget OnGuard(std::uint8_t mode) {
        cuttest::IKTarget t;
        t.offset[0] = 1.0f;
        t.offset[1] = 2.0f;
        t.offset[2] = 3.0f;
        t.weight = 0.75f;
        t.target = 1;
        t.mode = mode;
        t.joint = "hand_r";
        t.ikObject = "arm";
        return t;
    }

    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    NamedLinkedActor hero_, guard_;
    vireo::scene::ActorStateMachineEntryList heroList_;
    Characters characters_;
    Holder holder_;
    S::ClipListenerHolderContainer holders_{&holder_};
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    // Declared before binary_, so the bytes are destroyed after the binary that was opened from
    // them.
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

TEST_F(CinemaActorClipTest, APointBecomesAWorldRequestInTheActorsListUntilRelease) {
    cuttest::IKTarget t = OnGuard(0);
    // 0x80 stands for no target actor, which suits mode 0 because a point needs none; the request
    // then carries target -1 and node -1.
    t.target = 0x80;
    cc::VireoIKTargetClip* clip = Build(t);
    ASSERT_NE(clip, nullptr);
    // The origin is set before the first frame because the request's position is the origin plus
    // the clip's offset: 4+1, 5+2 and 6+3 give the 5, 7, 9 checked below.
    scheduler_->SetOriginPosition(Vector{4.0f, 5.0f, 6.0f, 1.0f});
    Frames(1);
    ASSERT_NE(clip->request(), nullptr);
    const cc::IKTargetRequest& r = *clip->request();
    EXPECT_EQ(r.kind, 6);
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.target, -1);
    EXPECT_EQ(r.node, -1);
    EXPECT_EQ(r.weight, 0.75f);
    EXPECT_EQ(r.ikObject, 7);
    EXPECT_EQ(std::vector<float>({r.position.x, r.position.y, r.position.z}), std::vector<float>({5.0f, 7.0f, 9.0f}));
    EXPECT_TRUE(characters_.joints.empty());  // a point names no joint
    EXPECT_EQ(heroList_.count(), 1);
    // The state machine finds it by kind 6 (bit 5) and its target.
    EXPECT_EQ(vireo::cinema::api::GetActorFsmValue(nullptr, 0, vireo::scene::ActorFsmQuery{0x20, -1}), 0);
    // Pool index 1 is the guard, which SetUp gave no entry list, so the query finds nothing and
    // answers -1, where the hero's entry gave 0.
    EXPECT_EQ(vireo::cinema::api::GetActorFsmValue(nullptr, 1, vireo::scene::ActorFsmQuery{0x20, -1}), -1);
    // With the frame already run this makes seven, past the clip's five, so the clip has released
    // its request. The reference r above refers to that request and must not be read from here on.
    Frames(6);
    EXPECT_EQ(heroList_.count(), 0);
    EXPECT_EQ(clip->request(), nullptr);
    // The failure text must be absent, since a request that was added and later released is not a
    // refused one.
    EXPECT_EQ(printed().find("IKTarget設定に失敗しました"), std::string::npos);
}

TEST_F(CinemaActorClipTest, ATargetActorGivesItsHandleAndAnAttachPointItsNode) {
    struct Case {
        std::uint8_t mode, version;
        std::int32_t joint;
    };
    // Joint 12 is an ordinary attach point and 206 is the highest one accepted; the next test
    // shows 207 being refused. Mode 1 names the actor itself, mode 2 an attach point on it.
    const Case cases[] = {{1, 1, 0}, {2, 1, 12}, {2, 2, 206}};
    for (const Case& c : cases) {
        characters_.joint = c.joint;
        characters_.joints.clear();
        cuttest::IKTarget t = OnGuard(c.mode);
        // These are positions in BuildOne's string list, 1 for "hand_r" and 2 for "arm". OnGuard
        // sets the same names as text, so one target can be written in either record version.
        t.jointString = 1;
        t.ikObjectString = 2;
        cc::VireoIKTargetClip* clip = Build(t, c.version);
        ASSERT_NE(clip, nullptr);
        Frames(1);
        ASSERT_NE(clip->request(), nullptr) << int(c.mode) << " " << c.joint;
        const cc::IKTargetRequest& r = *clip->request();
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.target, guard_.link.handle);
        EXPECT_EQ(r.entry.object, guard_.link.handle);
        // The guard has no model yet, so no attach point's node is found.
        EXPECT_EQ(r.node, -1);
        // No schedule origin is set in this test, so these numbers check only that the offset
        // comes through.
        EXPECT_EQ(std::vector<float>({r.position.x, r.position.y, r.position.z}), std::vector<float>({1.0f, 2.0f, 3.0f}));
        // Exactly one lookup is expected for each clip, even in mode 1, where the target is the
        // whole actor.
        EXPECT_EQ(characters_.joints, std::vector<std::string>{"hand_r"});
        EXPECT_EQ(heroList_.count(), 1);
        // Only one of the clip's five frames has run, so its entry is still in the list when the
        // scheduler is destroyed. Removal therefore has to happen in the clip's destruction, not
        // just at its normal end.
        scheduler_.reset();
        object_.reset();
        EXPECT_EQ(heroList_.count(), 0) << "a clip dropped with its schedule leaves no entry behind";
    }
}

TEST_F(CinemaActorClipTest, RefusedTargetsEndTheClipOrAddNothing) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint8_t target;
        std::int32_t joint;
        bool ends;
        const char* said;
    };
    // 300 covers more than another number past the table: cut down to one byte it would become 44,
    // a valid attach point, so the row fails if the number is narrowed before it is checked. The
    // last two rows differ in outcome: a missing target ends the clip, while a target without a
    // scene actor leaves it running and prints a message.
    const Case cases[] = {
        {"negative attach point", 2, 1, -1, true, nullptr},
        {"attach point past the table", 2, 1, 207, true, nullptr},
        {"attach point 300", 2, 1, 300, true, nullptr},
        {"no target actor", 1, 0x80, 0, true, nullptr},
        {"target without a scene actor", 1, 1, 0, false, "TargetActorが見つからない。"},
    };
    for (const Case& c : cases) {
        characters_.joint = c.joint;
        // The guard's handle is not restored afterwards, so a row with a message has to stay last
        // or the rows after it would run without a usable target.
        if (c.said) guard_.link.handle = -1;
        cuttest::IKTarget t = OnGuard(c.mode);
        t.target = c.target;
        cc::VireoIKTargetClip* clip = Build(t);
        ASSERT_NE(clip, nullptr);
        Frames(2);
        EXPECT_EQ(clip->request(), nullptr) << c.what;
        EXPECT_EQ(heroList_.count(), 0) << c.what;
        // Two frames are well short of the clip's five, so a state of 3 or more here comes from
        // the refusal and not from the clip running out.
        EXPECT_EQ(clip->GetState() >= 3, c.ends) << c.what;
        // Read once and kept, because both searches below need the same text.
        const std::string text = printed();
        if (c.said) {
            EXPECT_NE(text.find(c.said), std::string::npos) << c.what;
            EXPECT_NE(text.find("[IKTargetClip] IKTarget設定に失敗しました。"), std::string::npos) << c.what;
        }
    }
}

TEST_F(CinemaActorClipTest, WithoutListenerCinemaActorOrEntryListNothingIsAdded) {
    // No character listener: the clip ends.
    holder_.characters = nullptr;
    cc::VireoIKTargetClip* clip = Build(OnGuard(0));
    ASSERT_NE(clip, nullptr);
    Frames(2);
    EXPECT_EQ(clip->request(), nullptr);
    EXPECT_GE(clip->GetState(), 3);
    holder_.characters = &characters_;
    // A hero the pool does not know, then a known hero whose scene actor keeps no list.
    for (int step = 0; step < 2; ++step) {
        // In step 0 the name lookup in the pool fails. In step 1 the lookup succeeds again, and
        // the missing list on the scene actor is then the only thing left to stop the request.
        hero_.name = step == 0 ? "stranger" : "hero";
        if (step == 1) scene_->findActor(hero_.link.handle)->fsmEntryList = nullptr;
        clip = Build(OnGuard(0));
        ASSERT_NE(clip, nullptr);
        Frames(2);
        EXPECT_EQ(clip->request(), nullptr) << step;
        EXPECT_NE(printed().find("[IKTargetClip] IKTarget設定に失敗しました。"), std::string::npos) << step;
    }
    EXPECT_EQ(heroList_.count(), 0);
}

TEST_F(CinemaActorClipTest, ResourceCommandsPlayAndStopTheCinemaActorsAction) {
    const std::string hero = std::to_string(hero_.link.handle);
    struct Case {
        std::uint32_t command;
        const char* name;
        std::vector<std::string> posted;
    };
    // Command 7 starts the action with three scene commands in this order, and command 8 stops it
    // with one. The commands carry the hero's scene object handle, not its pool index.
    const Case cases[] = {
        {7, "act_wave", {"247 " + hero + " 0 0", "145 " + hero + " 720896 0", "93 " + hero + " name 0"}},
        {8, "act_wave", {"96 " + hero + " name 0"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(BuildOne("VireoResourceClip", 1, cuttest::ResourceClipRecord(0, 0, 0, 0, c.command, c.name)), nullptr);
        Posted();
        Frames(1);
        EXPECT_EQ(Posted(), c.posted) << c.command;
    }
    // A character the pool does not know has no action to play.
    hero_.name = "stranger";
    ASSERT_NE(BuildOne("VireoResourceClip", 1, cuttest::ResourceClipRecord(0, 0, 0, 0, 7, "act_wave")), nullptr);
    Posted();
    Frames(1);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(CinemaActorClipTest, AProxysVisibilityGroupGoesThroughItsCinemaActor) {
    const std::string hero = std::to_string(hero_.link.handle);
    struct Case {
        const char* group;
        std::vector<std::string> posted;
    };
    // The sign in the text picks the second value and the number picks the group. "-3" gives 3
    // with 0x10000000 added, 268435459, and 0; "5" gives 268435461 and 1; "x" is not a number, so
    // nothing is posted.
    const Case cases[] = {
        {"-3", {"192 " + hero + " " + std::to_string(3 | 0x10000000) + " 0"}},
        {"5", {"192 " + hero + " " + std::to_string(5 | 0x10000000) + " 1"}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(BuildOne("VireoResourceClip", 1, cuttest::ResourceClipRecord(0, 0, 0, 0, 12, c.group), "ProxyActor"),
                  nullptr);
        // The proxy is bound to the hero's engine actor, as the game's bind clip binds it.
        S::ProxyActor* proxy = static_cast<S::ActorBase*>(scheduler_->GetActor(0))->AsProxy();
        ASSERT_NE(proxy, nullptr);
        // The binding has to come before the first frame, when the clip acts: the proxy reaches
        // the cinema actor through hero_ and its name.
        proxy->BindEngineActor(&hero_);
        Posted();
        Frames(1);
        EXPECT_EQ(Posted(), c.posted) << c.group;
    }
}

// A motion effect "cast" whose first "fm" definition selects bit 3 with the motion "mot_cast";
// the motions played and stopped on cinema actors, as "index motion mode".
class MotionEffects : public vireo::cinema::clip::ActionEffectWorld {
public:
    // The effect is found in two steps: "cast" itself has an empty mask, and "castfm0" supplies
    // mask 0x8, which is bit 3, and the motion to play. Any other name returns false and leaves
    // out untouched.
    bool findEffectDefinition(const FixedName& name, vireo::cinema::clip::ActionEffectDefinition* out) override {
        const std::string n = name.c_str();
        if (n != "cast" && n != "castfm0") return false;
        out->slotMask = n == "cast" ? 0u : 0x8u;
        out->sound = FixedName::fromText(n == "cast" ? "se_cast" : "mot_cast");
        return true;
    }
    // Gives the same text whatever name is asked for. The tests expect "mot_cast" to be played, so
    // this text must not turn up in the record.
    FixedName soundMotionName(const FixedName&) override { return FixedName::fromText("abcde3"); }
    bool playCinemaMotion(std::int32_t index, const FixedName& motion, std::uint32_t) override {
        played.push_back(std::to_string(index) + " " + motion.c_str());
        return true;
    }
    void stopCinemaMotion(std::int32_t index, const FixedName& motion, std::int32_t mode) override {
        stopped.push_back(std::to_string(index) + " " + motion.c_str() + " " + std::to_string(mode));
    }
    std::vector<std::string> played, stopped;
};

// Mode 5 needs three things together: a stop before the clip's end, flag 0x80, and at least one of
// 0x100 and 0x200. So 0x180, 0x280 and 0x380 give 5 when cut short, while 0x080 alone, 0x300
// without 0x80, or a clip left to finish give 1.
TEST_F(CinemaActorClipTest, AMotionEffectCutShortWhileItsControllerHoldsItStopsWithMode5) {
    vireo::scene::SceneActorActionController* controller = scene_->findActor(hero_.link.handle)->actionController;
    ASSERT_NE(controller, nullptr);
    const std::uint32_t kept = controller->stateFlags;
    struct Case {
        std::uint32_t flags;
        bool cutShort;
        std::int32_t mode;
    } cases[] = {{0x180, true, 5}, {0x280, true, 5}, {0x380, true, 5}, {0x080, true, 1},
                 {0x300, true, 1}, {0x180, false, 1}, {0, false, 1}};
    MotionEffects world;
    vireo::cinema::clip::setActionEffectWorld(&world);
    for (const Case& c : cases) {
        world.played.clear();
        world.stopped.clear();
        // Only the three bits of 0x380 are replaced; the controller's other flags stay as the
        // scene set them.
        controller->stateFlags = (kept & ~0x380u) | c.flags;
        ASSERT_NE(BuildOne("VireoActionEffectClip", 1, cuttest::ActionEffectClipRecord(0, 0, 0, 0, 5 * F, 5, "cast")),
                  nullptr);
        Frames(2);
        // The stop comes after two of the clip's five frames. The eight frames that follow let the
        // stop take effect or, without one, carry the clip past its own end.
        if (c.cutShort) scheduler_->RequestStop();
        Frames(8);
        EXPECT_EQ(world.played, std::vector<std::string>{"0 mot_cast"}) << c.flags;
        EXPECT_EQ(world.stopped, std::vector<std::string>{"0 mot_cast " + std::to_string(c.mode)}) << c.flags;
    }
    // world is local to this test, so the global pointer to it is cleared before it goes out of
    // scope.
    vireo::cinema::clip::setActionEffectWorld(nullptr);
    // Flag 8 is 0x100, one of the bits set here, so index 0 answers true. The false answers come
    // from the guard's own controller, a pool index nobody was lent, flag 40 beyond the 32 bits,
    // and a scene object of -1.
    controller->stateFlags = kept | 0x380u;
    // Only the actor's own controller answers, and only for flags 0-31.
    EXPECT_TRUE(vireo::cinema::api::TestActorValue(0, 8));
    EXPECT_FALSE(vireo::cinema::api::TestActorValue(1, 8));
    EXPECT_FALSE(vireo::cinema::api::TestActorValue(5, 8));
    EXPECT_FALSE(vireo::cinema::api::TestActorValue(0, 40));
    EXPECT_FALSE(vireo::scene::api::TestActorValue(-1, 8));
    controller->stateFlags = kept;
}

}  // namespace
