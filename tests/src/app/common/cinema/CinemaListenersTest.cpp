// The cinema's listener sets and the game's character, camera and motion listeners, over
// database characters lent to the actor pool (their scene objects are handles the tests hand
// over; the scene's posts are read from its call queue) and schedules of proxy actors.
#include <app/common/cinema/CinemaActorPool.h>
#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCameraListener.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/CutMotionListener.h>
#include <app/common/cinema/CutPackListener.h>
#include <app/common/cinema/CutPostEffectListener.h>
#include <app/common/cinema/CutSoundListener.h>
#include <app/common/cinema/SceneEffectListener.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Common/ISceneObject/IEffect.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Listeners/CutSoundListener.h>
#include <Kiva/Engine/Cut/Listeners/ListenerInstances.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../../../../kiva/common/NullMotionController.h"
#include "CameraContainerFixture.h"
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace L = Eng::Cut::Listeners;
namespace P = Eng::Cut::CutScenePlayer;
namespace Pl = Eng::Cut::Plugins;
namespace SO = Eng::Common::ISceneObject;
using Eng::Math::Matrix44;
using Eng::Math::Quaternion;
using Eng::Math::Vector;
using ResourceNode = Eng::Dw::SceneGraph::Resource::ResourceNode;
using vireo::cinema::CinemaActorPool;
using vireo::cinema::CinemaController;

// Made-up handles with no scene object behind them. They differ so that a post shows which actor
// it was addressed to.
constexpr std::int32_t kHeroObject = 0x00030005;
constexpr std::int32_t kGuardObject = 0x00040006;

FixedName N(const char* text) { return FixedName::fromText(text); }

// The engine's log hook is a plain function pointer and cannot carry a fixture, so it finds the
// current test's lines through this global. It is null outside a test, and Record() then drops the
// message.
std::vector<std::pair<std::string, int>>* gLines = nullptr;
int Record(const char* text, int level) {
    if (gLines) gLines->emplace_back(text, level);
    return 0;
}

// An engine actor known by its name, with a skeleton of `joints` joints.
class NamedActor : public kivatest::NullActor {
public:
    // Keeps the pointer and not a copy, so the text must outlive the actor; the tests pass
    // literals.
    explicit NamedActor(const char* name, std::int32_t joints = 0) : name_(name), joints_(joints) {}
    const char* GetName() const override { return name_; }
    // The upper bound against which the joint matrix query checks its index; 0 unless a test asks
    // for more.
    std::int32_t GetJointCount() override { return joints_; }

private:
    const char* name_;
    std::int32_t joints_;
};

struct Services : vireo::cinema::CinemaServices {
    // Counts up, so two scene objects made through these services never share a handle.
    std::int32_t next = 0x00500001;
    std::int32_t createSceneObject(std::int32_t, const char*) override { return next++; }
};

class CinemaListenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        vireo::ds::DatasheetManager::createInstance();
        vireo::db::DatabaseCharaManager::createInstance();
        controller_ = std::make_unique<CinemaController>(&services_);
        // characters_ is built without a controller, so the listeners reach the actor pool through
        // this global pointer.
        vireo::cinema::setCinemaController(controller_.get());
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Record;
        gLines = &lines_;
        // Screen messages and scene commands are process-wide. What an earlier test left would be
        // counted by Reports() and Posts(), so both are emptied here and again in TearDown.
        vireo::testing::clearScreenMessages();
        vireo::scene::testing::takeCommands();
    }
    void TearDown() override {
        // The scheduler holds object_ as its owner, so it is destroyed while that owner still
        // exists.
        scheduler_.reset();
        object_.reset();
        // The global pointer is cleared before the controller is freed, so nothing can reach a
        // dead controller through it. The character database and the datasheets go after the pool
        // that borrows from them.
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        vireo::db::testing::destroyCharaManager();
        vireo::ds::DatasheetManager::destroyInstance();
        Eng::engineLogCallback = saved_;
        gLines = nullptr;
        vireo::testing::clearScreenMessages();
        vireo::scene::testing::takeCommands();
        P::CutScenePlayer::DestroyInstance();
    }
    // A database character with a scene object, lent to the pool.
    std::int32_t Lend(const char* name, std::int32_t object) {
        // The character has to exist before the pool is asked, since the pool lends database
        // characters and does not make new ones. The result is the pool index, counting from 0, or
        // -1 when the database refuses.
        vireo::db::DatabaseCharaHandle chara = vireo::db::createChara(nullptr, N(name), N("c001"));
        if (chara.isEmpty()) return -1;
        vireo::db::attachCharaSceneObject(chara, object);
        const std::int32_t index = controller_->actorPool().create(N(name), N("c001"), 0, 0);
        vireo::db::releaseChara(chara);  // the pool keeps its own reference
        return index;
    }
    // Two proxy actors and a common actor.
    void BuildProxies() {
        cuttest::ScheduleSpec s;
        // Types are named by index into strings. The actors become 0 and 1, both proxies, and 2, a
        // common actor; the constraint test relies on these positions.
        s.strings = {"ProxyActor", "CommonActor", "IfClip"};
        s.actorTypes = {{0, 1}, {1, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0)), cuttest::ActorRecord(0, 6, 0, Bytes(16, 0)),
                    cuttest::ActorRecord(1, 7)};
        s.clipTypes = {{2, 1}};
        // A member, not a local, and declared before binary_, so the bytes opened below outlast
        // the object that reads them.
        image_ = cuttest::WriteSchedule(s);
        ASSERT_TRUE(binary_.Open(image_.data(), image_.size()));
        S::SchedulerFactory factory(&binary_, S::kFullSchedule, actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        ASSERT_NE(scheduler_, nullptr);
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        // Closes the loop between the two: the object was built on the scheduler, and the
        // scheduler now names it as owner. TearDown has to respect that link.
        scheduler_->SetOwner(object_.get());
    }
    // Meant for indexes 0 and 1 of BuildProxies(). The cast to ActorBase is unchecked, so the
    // index must name an actor that exists.
    S::ProxyActor* Proxy(int index) { return static_cast<S::ActorBase*>(scheduler_->GetActor(index))->AsProxy(); }
    int Lines(const std::string& text) const {
        int n = 0;
        // Counts each line that contains the text once, however often the text occurs in it.
        // lines_ is not cleared within a test, so the count covers the whole test so far.
        for (const auto& line : lines_) n += line.first.find(text) != std::string::npos;
        return n;
    }
    int Reports(const std::string& text) const {
        int n = 0;
        for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
            // Walks the visible rows and counts those containing the text. A row that cannot be
            // read is passed over.
            vireo::ScreenMessage m{};
            if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, text.c_str())) ++n;
        }
        return n;
    }
    static std::vector<std::string> Posts() {
        std::vector<std::string> out;
        // Taking the commands also empties the queue, so a bare Posts() call serves to discard
        // what came before.
        for (const auto& c : vireo::scene::testing::takeCommands()) {
            char line[64];
            std::snprintf(line, sizeof line, "%d %x", c.number, static_cast<unsigned>(c.object));
            // A numbered command becomes its number and the object in hex, as in "40 30005".
            // Number 0 stands for a command known by its call name, which is put in front.
            out.push_back(c.number == 0 ? std::string(c.call) + " " + line : line);
        }
        return out;
    }
    using Bytes = cuttest::Bytes;

    // Declared before controller_, which keeps a pointer to it, so the services are destroyed
    // later.
    Services services_;
    std::unique_ptr<CinemaController> controller_;
    vireo::cinema::CutCharacterListener characters_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    S::ScheduleBinary binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::vector<std::pair<std::string, int>> lines_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// ---- listener sets

class CountedSound : public L::CutSoundListener {
public:
    // Static because the listeners are deleted by the controller and cannot be asked afterwards;
    // the test sets it to 0 before it counts.
    static inline int deleted = 0;
    ~CountedSound() override { ++deleted; }
};

TEST_F(CinemaListenersTest, InstallingAgainReplacesAndDeletesThePreviousListeners) {
    controller_->installListeners();
    L::ListenerInstances* cut = controller_->cutSceneListeners();
    L::ListenerInstances* schedules = controller_->scheduleListeners();
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(schedules, nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutCameraListener*>(cut->camera), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutCharacterListener*>(cut->character), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutMotionListener*>(cut->motion), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutCharacterListener*>(schedules->character), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutSoundListener*>(cut->sound), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutSoundListener*>(schedules->sound), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutPackListener*>(cut->pack), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutPackListener*>(schedules->pack), nullptr);
    EXPECT_NE(dynamic_cast<vireo::cinema::CutPostEffectListener*>(cut->postEffect), nullptr);
    EXPECT_EQ(schedules->postEffect, cut->postEffect);  // shared, owned by the cutscene set
    // The sets differ in their effect listener: schedules on scene objects get the scene variant
    // and cutscenes another one. The effect test below shows what that changes.
    EXPECT_NE(dynamic_cast<vireo::cinema::SceneEffectListener*>(schedules->effect), nullptr);
    EXPECT_EQ(dynamic_cast<vireo::cinema::SceneEffectListener*>(cut->effect), nullptr);
    EXPECT_NE(cut->effect, nullptr);
    EXPECT_NE(cut->bg, nullptr);

    // The player's and the schedule controllers' holders hand out these sets.
    P::CutScenePlayer* player = P::CutScenePlayer::GetInstance();
    ASSERT_NE(player->GetClipListenerHolders(), nullptr);
    // No listener is registered under this name, so the lookup shows that a clip of any name is
    // handed the common set.
    Pl::IClipListenerHolder* cutHolder = player->GetClipListenerHolders()->Find("AnyClip");
    ASSERT_NE(cutHolder, nullptr);
    EXPECT_EQ(cutHolder->GetCameraListener(), cut->camera);
    const S::ClipListenerHolderContainer* global =
        Eng::Fw::SceneObject::Controllers::GetScheduleClipListenerHolders();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->Find("AnyClip")->GetCharacterListener(), schedules->character);

    CountedSound::deleted = 0;
    // Each set owns its sound listener through a raw pointer, so the old one is deleted before the
    // counted one takes its place.
    delete cut->sound;
    cut->sound = new CountedSound();
    delete schedules->sound;
    schedules->sound = new CountedSound();
    controller_->installListeners();
    // One deletion for each set. The post effect listener is shared by both sets, so the
    // replacement must delete that one once and not twice.
    EXPECT_EQ(CountedSound::deleted, 2);
    EXPECT_EQ(controller_->cutSceneListeners()->postEffect, controller_->scheduleListeners()->postEffect);
    // The holder has to follow the new set; if it kept the old one, clips would be handed a
    // deleted camera listener.
    EXPECT_EQ(player->GetClipListenerHolders()->Find("AnyClip")->GetCameraListener(),
              controller_->cutSceneListeners()->camera);

    // The player is a singleton that outlives the controller, so the controller must withdraw its
    // holders as it goes, or the player would keep pointers to freed listeners.
    controller_.reset();  // takes them back out of the player
    vireo::cinema::setCinemaController(nullptr);
    EXPECT_EQ(player->GetClipListenerHolders(), nullptr);
}

// ---- effect listeners

class RecordingEffect : public Eng::Common::ISceneObject::IEffect {
public:
    void Play() override { playing = true; }
    void Stop() override { playing = false; }
    void Release(bool) override { released = true; }
    // Playing and released are separate flags because a scene object's effect may go on playing
    // after the stop while not yet released.
    bool playing = false;
    bool released = false;
};

TEST_F(CinemaListenersTest, SceneObjectSchedulesLeaveTheirEffectsPlayingPastTheClipUntilReleased) {
    controller_->installListeners();
    struct Case {
        Pl::ICutEffectListener* listener;
        bool playingAfterStop;
    };
    // Both effects start playing. After the stop the cutscene listener's effect has playing false,
    // while the schedule listener's is still true.
    const Case cases[] = {{controller_->cutSceneListeners()->effect, false},
                          {controller_->scheduleListeners()->effect, true}};
    for (const Case& c : cases) {
        RecordingEffect effect;
        c.listener->StartEffect(nullptr, nullptr, &effect);
        c.listener->StopEffect(nullptr, nullptr, &effect);
        EXPECT_EQ(c.playingAfterStop, effect.playing);
        c.listener->ReleaseEffect(nullptr, nullptr, &effect, 1);  // kept: it ends on its own
        EXPECT_FALSE(effect.released);
        // The last argument decides: 1 above left the effect alone, and 0 releases it, for both
        // listeners alike.
        c.listener->ReleaseEffect(nullptr, nullptr, &effect, 0);
        EXPECT_TRUE(effect.released);
    }
}

// ---- character listener

TEST_F(CinemaListenersTest, ActorsWithoutCinemaActorDoNothingAndAnswerDefaults) {
    // Nobody by this name was lent to the pool, so the lookup by name answers -1 and each call
    // below has to cope with that.
    NamedActor stranger("stranger");
    S::VirtualActor actor;
    actor.SetIActor(&stranger);
    EXPECT_EQ(vireo::cinema::CutCharacterListener::resolveCinemaActor(&actor), -1);
    characters_.SetVisible(nullptr, &actor, true);
    EXPECT_EQ(Lines("[WARNING] SetVisible() [CinemaActorHandle < 0] -1\n"), 1);
    EXPECT_FALSE(characters_.IsVisible(nullptr, &actor));
    const Vector p = characters_.GetPosition(nullptr, &actor);
    // The default position is the origin with w = 1. The default rotation below is all zeros, w
    // included, so it is not the identity quaternion and should not be used as one.
    EXPECT_EQ(std::vector<float>({p.x, p.y, p.z, p.w}), std::vector<float>({0, 0, 0, 1}));
    const Quaternion q = characters_.GetRotation(nullptr, &actor);
    EXPECT_EQ(std::vector<float>({q.x, q.y, q.z, q.w}), std::vector<float>({0, 0, 0, 0}));
    characters_.SetPosition(nullptr, &actor, Vector{1, 2, 3, 1}, true);
    characters_.SetVisibleWithAttached(nullptr, &actor, nullptr, false);
    // Covers the three calls that change something: without a cinema actor none of them may post
    // to the scene.
    EXPECT_TRUE(Posts().empty());
}

TEST_F(CinemaListenersTest, CinemaActorsReachTheirSceneObjects) {
    ASSERT_EQ(Lend("hero", kHeroObject), 0);
    NamedActor hero("hero");
    S::VirtualActor actor;
    actor.SetIActor(&hero);
    EXPECT_EQ(vireo::cinema::CutCharacterListener::resolveCinemaActor(&actor), 0);
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*act)(vireo::cinema::CutCharacterListener&, S::IScheduleActor*);
        std::vector<std::string> posts;
    };
    char object[16];
    std::snprintf(object, sizeof object, "%x", static_cast<unsigned>(kHeroObject));
    const std::string h = object;
    // Expected posts as number and handle: 40 shows, 41 hides and 126 releases from a constraint.
    // The call with attached objects posts the same numbers as the simple one.
    const Case cases[] = {
        {"shown", [](auto& l, S::IScheduleActor* a) { l.SetVisible(nullptr, a, true); }, {"40 " + h}},
        {"hidden", [](auto& l, S::IScheduleActor* a) { l.SetVisible(nullptr, a, false); }, {"41 " + h}},
        {"updates on", [](auto& l, S::IScheduleActor* a) { l.SetVisibleWithAttached(nullptr, a, nullptr, true); },
         {"40 " + h}},
        {"updates off", [](auto& l, S::IScheduleActor* a) { l.SetVisibleWithAttached(nullptr, a, nullptr, false); },
         {"41 " + h}},
        {"released", [](auto& l, S::IScheduleActor* a) { l.UnconstrainActor(nullptr, a); }, {"126 " + h}},
    };
    for (const Case& c : cases) {
        // Drops what earlier steps posted, so the next Posts() holds this case's commands alone.
        Posts();
        c.act(characters_, &actor);
        const std::vector<std::string> posts = Posts();
        // Fatal on purpose: the loop below indexes c.posts by the number of posts, so the sizes
        // have to agree first.
        ASSERT_EQ(posts.size(), c.posts.size()) << c.what;
        for (std::size_t k = 0; k < posts.size(); ++k)
            EXPECT_NE(posts[k].find(c.posts[k]), std::string::npos) << c.what << ": " << posts[k];
    }
    // The warning that an unresolved actor logs must not appear when the actor is found.
    EXPECT_EQ(Lines("SetVisible()"), 0);
}

TEST_F(CinemaListenersTest, ConstraintNeedsTwoProxyActors) {
    ASSERT_EQ(Lend("hero", kHeroObject), 0);
    ASSERT_EQ(Lend("guard", kGuardObject), 1);
    BuildProxies();
    NamedActor hero("hero"), guard("guard");
    Proxy(0)->BindEngineActor(&hero);
    Proxy(1)->BindEngineActor(&guard);
    S::IScheduleActor* common = scheduler_->GetActor(2);
    // Lending and binding may have posted commands; they are discarded so that the counts below
    // start from zero.
    Posts();
    const Vector offset{1, 2, 3, 0}, turn{0, 90, 0, 0};
    // Mind the sense of the answers: with a common actor as target the call answers true and posts
    // nothing, while with two proxies it answers false and does the work.
    EXPECT_TRUE(characters_.ConstrainActor(nullptr, Proxy(0), common, 3, offset, turn, 1));
    EXPECT_TRUE(Posts().empty());
    EXPECT_FALSE(characters_.ConstrainActor(nullptr, Proxy(0), Proxy(1), 3, offset, turn, 1));
    const auto commands = vireo::scene::testing::takeCommands();
    // Two commands in this order, both addressed to the first actor. The target's handle never
    // appears as the receiver.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].number, 125);
    EXPECT_EQ(commands[0].object, kHeroObject);  // the actor follows the target
    EXPECT_EQ(commands[1].number, 198);
    EXPECT_EQ(commands[1].object, kHeroObject);
    scheduler_.reset();  // the proxies let go of the engine actors before those go
    object_.reset();
}

TEST_F(CinemaListenersTest, ElementAndSoundSlotsReportWhatIsMissing) {
    NamedActor hero("hero", 4);
    S::VirtualActor actor;
    actor.SetIActor(&hero);
    // An element that cannot be found answers index 0 together with a report, so the index alone
    // does not tell a failure from the first joint.
    EXPECT_EQ(characters_.GetJointIndex(nullptr, &actor, "elm_head"), 0);
    EXPECT_EQ(Reports("[CinemaCutSceneListener/658]カットからのエレメントID指定<elm_head>が腐ってます。"), 1);

    // An invented address that must not be read. It works because the empty element id is reported
    // before the sound is used.
    const auto* sound = reinterpret_cast<const Eng::Sd::Driver::SoundController*>(std::uintptr_t{0x100});
    characters_.CheckConstrainJoint(nullptr, &actor, nullptr, nullptr, nullptr);  // no sound: nothing
    EXPECT_EQ(Reports("SE bind error"), 0);
    characters_.CheckConstrainJoint(nullptr, &actor, "", sound, nullptr);
    EXPECT_EQ(Reports("[CinemaCutSceneListener/432]vireo::cinema::CutCharacterListener::BindConstrainSE():  SE bind "
                      "error. There is no element of the bind object. elementId=[]"),
              1);
    // An actor with no engine actor at all, unlike the one above that has one but was never lent
    // to the pool.
    S::VirtualActor empty;
    characters_.CharacterHook23(nullptr, &empty, "se_step", 1.0f);
    EXPECT_EQ(Reports("[CinemaCutSceneListener/478]IScheduleActor から ISceneObject:IActor が取得できない。"), 1);
}

TEST_F(CinemaListenersTest, HierarchyMatrixChecksTheNodeIndexAgainstTheSkeleton) {
    ASSERT_EQ(Lend("hero", kHeroObject), 0);
    NamedActor hero("hero", 4), stranger("stranger", 4);
    S::VirtualActor actor, unknown, none;
    actor.SetIActor(&hero);
    unknown.SetIActor(&stranger);
    Matrix44 out;
    struct Case {
        S::IScheduleActor* actor;
        std::int32_t index;
        bool answer;
        int reports;
    };
    // Skeletons have four joints, so 2 is valid while 4 and -3 are refused with a report. Index 0
    // is answered but reported all the same. Without an engine actor or a cinema actor the answer
    // is false and no report is made.
    const Case cases[] = {{&none, 2, false, 0}, {&unknown, 2, false, 0}, {&actor, 2, true, 0},
                          {&actor, 0, true, 1}, {&actor, 4, false, 1},  {&actor, -3, false, 1}};
    for (const Case& c : cases) {
        // Cleared for each case, because the expected report count is per case and not a running
        // total.
        vireo::testing::clearScreenMessages();
        EXPECT_EQ(characters_.GetJointMatrix(nullptr, c.actor, c.index, out), c.answer) << c.index;
        EXPECT_EQ(Reports("[CinemaCutSceneListener/673]"), c.reports) << c.index;
    }
    // One line for the whole table: the actor that is not in the pool is logged by name, the one
    // without an engine actor is not.
    EXPECT_EQ(Lines("[GetHierarchyWorldMatrixByIndex] ActorからObjectHandleが取得できません。stranger"), 1);
}

TEST_F(CinemaListenersTest, BindingAndModelSlotsBelongToTheGameClips) {
    S::VirtualActor actor;
    // Each statement runs in a child process that has to die with the slot's name in its error
    // output, so the fixture in this process is untouched and the four checks can follow each
    // other.
    EXPECT_DEATH(characters_.BindProxyActor(nullptr, &actor), "BindProxyActor");
    EXPECT_DEATH(characters_.UnbindProxyActor(nullptr, &actor), "UnbindProxyActor");
    EXPECT_DEATH(characters_.CreateModel(nullptr, &actor), "CreateModel");
    EXPECT_DEATH(characters_.DeleteModel(nullptr, &actor), "DeleteModel");
}

// ---- actor pool

TEST_F(CinemaListenersTest, PoolLendsACharacterPerNameAndGivesItBackAtTheLastRelease) {
    vireo::db::DatabaseCharaHandle chara = vireo::db::createChara(nullptr, N("hero"), N("c001"));
    ASSERT_FALSE(chara.isEmpty());
    // An owner other than the cinema's, so that giving the character back can be seen to restore
    // it.
    vireo::db::setCharaOwner(chara, 1);
    CinemaActorPool& pool = controller_->actorPool();
    EXPECT_EQ(pool.create(N("hero"), N("c001"), 0, 0), 0);
    EXPECT_EQ(vireo::db::getCharaOwner(chara), CinemaActorPool::kCinemaOwner);
    // A second request for the same name answers the same index and adds a hold. The first release
    // below leaves the cinema as owner, and the second frees the entry and returns ownership to 1.
    EXPECT_EQ(pool.create(N("hero"), N("c001"), 0, 0), 0);  // held twice
    EXPECT_EQ(pool.create(N("nobody"), N("c001"), 0, 0), -1);  // new characters are not made here
    EXPECT_EQ(pool.findByName(N("hero")), 0);
    EXPECT_EQ(std::string(pool.getName(0).c_str()), "hero");
    pool.release(0);
    EXPECT_EQ(pool.findByName(N("hero")), 0);
    EXPECT_EQ(vireo::db::getCharaOwner(chara), CinemaActorPool::kCinemaOwner);
    pool.release(0);
    EXPECT_EQ(pool.findByName(N("hero")), -1);
    EXPECT_EQ(vireo::db::getCharaOwner(chara), 1);
    EXPECT_EQ(pool.count(), 0);
    pool.release(200);  // ignored
    // Indexes outside the pool are answered and not followed: -1 for the object, an empty name for
    // -1.
    EXPECT_EQ(pool.getSceneObject(200), -1);
    EXPECT_EQ(pool.getName(-1).chars[0], '\0');
    // The pool's holds are gone by now; this gives up the test's own reference.
    vireo::db::releaseChara(chara);
}

// ---- camera listener

// A world camera registry that records what the listener does to it.
class Camera : public SO::ICamera {
public:
    explicit Camera(std::string name) : name_(std::move(name)) {}
    SO::ICameraContainer* GetContainer() override { return nullptr; }
    const char* GetName() const override { return name_.c_str(); }
    void SetPriority(std::int32_t priority) override { this->priority = priority; }
    std::int32_t GetPriority() const override { return priority; }
    void SetViewMatrix(const Matrix44& matrix) override {
        view = matrix;
        // Counted so that a test can tell one write of the matrix from none or several.
        ++views;
    }
    const Matrix44& GetViewMatrix() const override { return view; }
    void SetProjectionMatrix(const Matrix44& matrix) override {
        projection = matrix;
        ++projections;
    }
    const Matrix44& GetProjectionMatrix() const override { return projection; }
    std::int32_t GetIndex() override { return 0; }
    float GetValue() const override { return 0.0f; }
    void SetValue(float) override {}
    // Starts at a value the listener's modes can be told from, so a camera whose priority was
    // never set stands out.
    std::int32_t priority = -1;
    int views = 0, projections = 0;
    Matrix44 view, projection;

private:
    std::string name_;
};

using Cameras = cliptest::MadeCameras<Camera>;

// Replaces the lookup of the world's camera container with a registry of its own, so the
// listener's cameras can be inspected without a world.
class WorldCameras : public vireo::cinema::CutCameraListener {
public:
    using CutCameraListener::CutCameraListener;
    Cameras cameras;

protected:
    ICameraContainer* GetCameraContainer(ResourceReference*) override { return &cameras; }
};

TEST_F(CinemaListenersTest, CameraNamesFitTheCallersBuffer) {
    vireo::cinema::CutCameraListener listener(controller_->cameraManager());
    char small[8];
    // Filled with a visible character so that a missing terminator would show up in the comparison
    // below.
    std::memset(small, 'x', sizeof small);
    // Eight bytes hold seven characters and the terminator. "CutCam" takes six, and the seventh is
    // the first padding blank of the pointer, printed in a field of eight.
    EXPECT_EQ(listener.MakeCameraName(nullptr, nullptr, nullptr, small, sizeof small), 7);
    EXPECT_EQ(std::string(small), "CutCam ");
    char name[64];
    // Printed and never followed, so an invented address will do.
    auto* clip = reinterpret_cast<S::IClip*>(std::uintptr_t{0x1234});
    listener.MakeCameraName(clip, nullptr, nullptr, name, sizeof name);
    char expected[64];
    // How a pointer prints depends on the platform, so the expected text is made with the same
    // format instead of being written out.
    std::snprintf(expected, sizeof expected, "CutCam%8p", static_cast<const void*>(clip));
    EXPECT_EQ(std::string(name), expected);
}

TEST_F(CinemaListenersTest, NamedCamerasTakeManagerIdsAndStopWhenAllTwelveAreUsed) {
    controller_->cameraManager().createCameras();
    WorldCameras listener(controller_->cameraManager());
    SO::ICamera* first = listener.CreateCamera(nullptr, nullptr, nullptr, "cam_a", 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<Camera*>(first)->priority, vireo::cinema::CutCameraListener::kCreatedMode);
    // Ids for named cameras begin at 12, so the next camera, cam_b, has 13.
    EXPECT_EQ(controller_->cameraManager().findName(N("cam_a")), 12);
    // The last argument of CreateCamera() asks for collision. The simple form has no such
    // argument, and its camera stays without the flag.
    EXPECT_NE(controller_->cameraManager().getFlags(12) & vireo::cinema::CinemaCamera::kCollision, 0u);
    SO::ICamera* simple = listener.CreateCameraSimple(nullptr, nullptr, nullptr, "cam_b", 0);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(static_cast<Camera*>(simple)->priority, vireo::cinema::CutCameraListener::kSimpleMode);
    EXPECT_EQ(controller_->cameraManager().getFlags(13) & vireo::cinema::CinemaCamera::kCollision, 0u);
    EXPECT_EQ(listener.FindCamera(nullptr, nullptr, nullptr, "cam_b"), simple);
    EXPECT_EQ(listener.FindCamera(nullptr, nullptr, nullptr, "cam_z"), nullptr);

    // cam_a and cam_b hold two of the twelve ids; k from 2 to 11 takes the other ten.
    for (int k = 2; k < 12; ++k) {
        const std::string name = "cam_" + std::to_string(k);
        EXPECT_NE(listener.CreateCamera(nullptr, nullptr, nullptr, name.c_str(), 0, 0), nullptr);
    }
    const std::size_t made = listener.cameras.made.size();
    EXPECT_EQ(listener.CreateCamera(nullptr, nullptr, nullptr, "cam_13", 0, 1), nullptr);
    // The id has to be taken before the world camera is made; otherwise a refusal would leave a
    // camera in the registry that no id refers to.
    EXPECT_EQ(listener.cameras.made.size(), made);  // no world camera without an id

    // Deleting clears both sides, the world camera and the manager's name, and the freed id lets
    // cam_13 in where it was refused before.
    listener.DeleteCamera(nullptr, nullptr, nullptr, "cam_a");
    EXPECT_EQ(listener.cameras.FindCamera("cam_a"), nullptr);
    EXPECT_EQ(controller_->cameraManager().findName(N("cam_a")), -1);
    EXPECT_NE(listener.CreateCamera(nullptr, nullptr, nullptr, "cam_13", 0, 0), nullptr);
}

TEST_F(CinemaListenersTest, CameraPlacementGoesThroughTheManagerToTheWorldCamera) {
    controller_->cameraManager().createCameras();
    WorldCameras listener(controller_->cameraManager());
    auto* camera = static_cast<Camera*>(listener.CreateCamera(nullptr, nullptr, nullptr, "cam_a", 0, 0));
    ASSERT_NE(camera, nullptr);
    // Eye at z = 10, target at the origin, y up. The view looks along negative z, so the target
    // ends up at -10 in view space.
    listener.SetCameraLookAt(nullptr, nullptr, camera, "cam_a", Vector{0, 0, 10, 1}, Vector{0, 0, 0, 1},
                             Vector{0, 1, 0, 0});
    EXPECT_NE(controller_->cameraManager().getFlags(12) & vireo::cinema::CinemaCamera::kMatrixSet, 0u);
    ASSERT_EQ(camera->views, 1);
    Vector seen;
    camera->view.transformPoint(seen, Vector{0, 0, 0, 1});  // the target, 10 ahead of the eye
    EXPECT_NEAR(seen.z, -10.0f, 1e-4f);
    // Near, far, aspect and the field of view in degrees. With 90 degrees the vertical scale is
    // cot(45) = 1, and the horizontal one is that divided by the aspect 2, so 0.5.
    EXPECT_TRUE(listener.SetCameraLens(nullptr, nullptr, camera, "cam_a", 0.01f, 500.0f, 2.0f, 90.0f));
    EXPECT_EQ(camera->projections, 1);
    EXPECT_FLOAT_EQ(controller_->cameraManager().getFov(12), 90.0f);
    EXPECT_NEAR(camera->projection[1].y, 1.0f, 1e-5f);  // cot(45 degrees)
    EXPECT_NEAR(camera->projection[0].x, 0.5f, 1e-5f);  // over the aspect

    // The camera was created with 0 for collision, so the collision flag seen below comes from
    // this call.
    listener.OnCameraActive(nullptr, nullptr, camera, "cam_a", 0x101);
    EXPECT_NE(controller_->cameraManager().getFlags(12) & vireo::cinema::CinemaCamera::kActive, 0u);
    EXPECT_NE(controller_->cameraManager().getFlags(12) & vireo::cinema::CinemaCamera::kCollision, 0u);
    EXPECT_EQ(controller_->cameraManager().getOwner(12), nullptr);  // no cinema context owns the clip
    listener.OnCameraDeactive(nullptr, nullptr, camera, "cam_a");
    EXPECT_EQ(controller_->cameraManager().getFlags(12) & vireo::cinema::CinemaCamera::kActive, 0u);
}

// ---- motion listener

// A motion schedule of `layers` layer actors whose motion record claims `claimed` layers,
// loaded on an engine actor whose motion layer has `tracks` tracks and records its blends.
class MotionBlends {
public:
    struct Blend {
        // The arguments as the layer controller got them, before anything could round or reorder
        // them again.
        std::int32_t motion;
        std::uint32_t track;
        std::int32_t target, frames;
        std::uint8_t flag;
    };
    class Layer final : public kivatest::NullMotionLayer {
    public:
        // Answers the number the test chose, which may be smaller than the schedule's layer count;
        // that is how the clamping is provoked.
        std::uint32_t GetTrackCount() override { return tracks; }
        bool Blend(std::int32_t motion, std::uint32_t track, std::int32_t target, std::int32_t frames,
                   std::uint8_t flag) override {
            blends.push_back({motion, track, target, frames, flag});
            return true;
        }
        std::uint32_t tracks = 0;
        std::vector<MotionBlends::Blend> blends;
    };

    MotionBlends(std::uint8_t claimed, std::uint32_t layers, std::uint32_t tracks) {
        cuttest::LightSpec spec;
        spec.strings = {"MotionCommand", "LayerActor", "ActionActor", "IfClip"};
        spec.actorTypes = {{0, 0}, {1, 0}};
        // The claimed count goes into the motion record on its own, independent of how many layer
        // records follow, so the two can be made to disagree.
        spec.actors = {cuttest::MotionRecord(0, 0, claimed)};
        for (std::uint32_t i = 0; i < layers; ++i) spec.actors.push_back(cuttest::LayerRecord(1, 0, 0x40, 0, {}));
        image_ = cuttest::WriteLightSchedule(spec);
        // A failure here or below leaves schedule_ null. A constructor cannot use a fatal
        // assertion, so each test checks schedule() first.
        if (!binary_.Open(image_.data(), image_.size(), S::ScheduleKind::Motion)) return;
        schedule_.reset(Pl::MccSchedulerFactory(&binary_, S::kMotionSchedule, actors_, clips_).CreateMccScheduler());
        if (!schedule_) return;
        schedule_->SetResourceReference(&reference_);
        // The track count and the layer controller are in place before CreateMotion() hands the
        // engine actor to the schedule.
        layer.tracks = tracks;
        engine_.motions.layer = &layer;
        schedule_->CreateMotion(&engine_);
    }
    // The scheduler destroys the reference it holds; this one is a member and goes by itself.
    ~MotionBlends() {
        if (schedule_) schedule_->SetResourceReference(nullptr);
    }
    Pl::MccScheduler* schedule() const { return schedule_.get(); }
    // k must be below the number of layer actors, since the actor is used unchecked. The rate is
    // written straight to the actor; multiplied by frames it gives the length of the blend.
    void Request(std::uint32_t k, std::uint8_t frames, float rate, std::int32_t mode, std::uint8_t flag) {
        schedule_->SetLayerRequest(k, frames, mode, flag);
        schedule_->GetLayerActor(k)->blendRate = rate;
    }
    Layer layer;

private:
    class Reference final : public S::ResourceReference {
    public:
        explicit Reference(ResourceNode* node) : ResourceReference(nullptr, nullptr, nullptr, nullptr), node_(node) {}
        // Ignores the id asked for: each lookup finds the same node, so the schedule's motion
        // always resolves.
        ResourceNode* FindResource(Pl::ICutResourceListener*, std::int32_t) override { return node_; }
        ResourceNode* FindResourceByName(Pl::ICutResourceListener*, const ::FixedName&, std::uint32_t) override {
            return node_;
        }

    private:
        ResourceNode* node_;
    };
    class Motions final : public kivatest::NullMotionController {
    public:
        // A fixed motion number, which the tests find again in Blend::motion.
        std::int32_t LoadMotion(ResourceNode*) override { return 4; }
        IMotionLayerController* GetLayerController(std::int32_t) override { return layer; }
        // Points at the outer object's layer, which it does not own; null until the constructor
        // sets it.
        IMotionLayerController* layer = nullptr;
    };
    class Engine final : public kivatest::NullActor {
    public:
        SO::IMotionController* GetMotionController() override { return &motions; }
        Motions motions;
    };

    cuttest::Bytes image_;
    S::ScheduleBinary binary_;
    ResourceNode motion_;  // the motion every lookup finds; the engine actor only counts it
    S::ActorFactory actors_;
    S::RegistClassFactory<S::IClip> clips_;
    Engine engine_;
    Reference reference_{&motion_};
    // Declared last and so destroyed first, while the reference, the engine actor, the factories
    // and the binary it was built from still exist.
    std::unique_ptr<Pl::MccScheduler> schedule_;
};

// Layer 0 asks for 10 frames at rate 1.5 and gets 15; layer 2 gets 3. Layer 1 has no request and
// must not reach the controller. Afterwards layerIndex serves as the done mark on the three
// layers, the one without a request included.
TEST_F(CinemaListenersTest, MotionBlendsGoToTheLayerControllerOnceEachWithTheirScaledFrames) {
    MotionBlends blends(3, 3, 3);
    ASSERT_NE(blends.schedule(), nullptr);
    ASSERT_NE(blends.schedule()->GetLayerController(), nullptr);
    vireo::cinema::CutMotionListener motions;
    S::VirtualActor actor;
    blends.Request(0, 10, 1.5f, 3, 1);
    blends.Request(2, 7, 0.5f, 5, 2);  // 3.5 frames truncate to 3
    motions.BlendLayers(nullptr, &actor, blends.schedule());
    ASSERT_EQ(blends.layer.blends.size(), 2u);
    const MotionBlends::Blend& first = blends.layer.blends[0];
    EXPECT_EQ(first.motion, 4);
    EXPECT_EQ(first.track, 0u);
    EXPECT_EQ(first.target, 3);
    EXPECT_EQ(first.frames, 15);
    EXPECT_EQ(first.flag, 1);
    EXPECT_EQ(blends.layer.blends[1].track, 2u);
    EXPECT_EQ(blends.layer.blends[1].frames, 3);
    for (std::uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(blends.schedule()->GetLayerActor(k)->layerIndex, vireo::cinema::CutMotionListener::kBlendDone);
    // A blended request is not blended again on the next frame.
    motions.BlendLayers(nullptr, &actor, blends.schedule());
    // The count still stands at two after another call, so the done mark, and not the caller, is
    // what prevents a repeat.
    EXPECT_EQ(blends.layer.blends.size(), 2u);

    // A cancel marks the pending requests done: nothing is blended.
    blends.Request(1, 4, 1.0f, 3, 0);
    motions.CancelLayerBlends(nullptr, &actor, blends.schedule());
    EXPECT_EQ(blends.schedule()->GetLayerActor(1)->layerIndex, vireo::cinema::CutMotionListener::kBlendDone);
    motions.BlendLayers(nullptr, &actor, blends.schedule());
    EXPECT_EQ(blends.layer.blends.size(), 2u);
    EXPECT_EQ(Reports("CutMotionListener"), 0);
}

TEST_F(CinemaListenersTest, AMotionLayerCountPastItsLayersBlendsTheValidOnesWithOneReport) {
    // {claimed layers, layer actors, controller tracks, blends expected}
    struct Case {
        std::uint8_t claimed;
        std::uint32_t layers, tracks, blended;
    };
    // The number blended is the smallest of the first three values: 200, 4 and 8 give 4, while
    // 200, 3 and 1 give 1. In the last case the claim of 2 is itself the smallest, so nothing is
    // cut and no report is due.
    const Case cases[] = {{200, 4, 8, 4}, {4, 4, 2, 2}, {200, 3, 1, 1}, {2, 4, 4, 2}};
    for (const Case& c : cases) {
        vireo::testing::clearScreenMessages();
        MotionBlends blends(c.claimed, c.layers, c.tracks);
        ASSERT_NE(blends.schedule(), nullptr);
        vireo::cinema::CutMotionListener motions;
        S::VirtualActor actor;
        // Requests go to layer actors that exist. A claim of 200 with 4 actors makes four
        // requests, as Request() does not check its index.
        for (std::uint32_t k = 0; k < std::min<std::uint32_t>(c.claimed, c.layers); ++k) blends.Request(k, 2, 1.0f, 3, 0);
        // Three frames and not one, to show that neither the blends nor the report are repeated
        // while the schedule runs on.
        for (int frame = 0; frame < 3; ++frame) motions.BlendLayers(nullptr, &actor, blends.schedule());
        // Fatal because the next line reads that many entries from the vector.
        ASSERT_EQ(blends.layer.blends.size(), c.blended) << int(c.claimed) << " " << c.layers << " " << c.tracks;
        for (std::uint32_t k = 0; k < c.blended; ++k) EXPECT_EQ(blends.layer.blends[k].track, k);
        // The same rule as in the table: a report is due when the claim is larger than the layer
        // actors or the tracks allow.
        const bool cut = c.claimed > std::min(c.layers, c.tracks);
        EXPECT_EQ(Reports("[CinemaCutSceneListener/1091]CutMotionListener::Blend layer count"), cut ? 1 : 0)
            << int(c.claimed);
        // The requests the controller cannot take are dropped, not left pending.
        for (std::uint32_t k = 0; k < std::min<std::uint32_t>(c.claimed, c.layers); ++k)
            EXPECT_EQ(blends.schedule()->GetLayerActor(k)->layerIndex, vireo::cinema::CutMotionListener::kBlendDone);
    }
}

TEST_F(CinemaListenersTest, MotionBlendsWithoutALayerControllerReportTheirLines) {
    vireo::cinema::CutMotionListener motions;
    S::VirtualActor actor;
    // A null schedule takes the same path as a missing layer controller: both calls report their
    // own line and return.
    motions.BlendLayers(nullptr, &actor, nullptr);
    motions.CancelLayerBlends(nullptr, &actor, nullptr);
    EXPECT_EQ(Reports("[CinemaCutSceneListener/1091]CutMotionListener::Blend GetMotionActor::GetMotionLayerController "
                      "がNullってる"),
              1);
    EXPECT_EQ(Reports("[CinemaCutSceneListener/1063]CutMotionListener::BlendCancel "
                      "GetMotionActor::GetMotionLayerController がNullってる"),
              1);
    EXPECT_TRUE(Posts().empty());
}

}  // namespace

namespace {

// Hands out rising ids and never reuses one, since a release does nothing. isKnownId() answers for
// any nonzero number below the next id, whether it was issued or not.
class SceneIds : public vireo::scene::SceneTaskIdServer {
public:
    std::uint32_t issueId() override { return next_++; }
    void releaseId(std::uint32_t) override {}
    bool isKnownId(std::uint32_t id) const override { return id != 0 && id < next_; }

private:
    std::uint32_t next_ = 0x30000001;
};

// The motion clip's three types set the bound actor's motion mode 1, 2 and 0 at once; an
// actor without a cinema actor and other types change nothing.
TEST_F(CinemaListenersTest, MotionModeTypesSetTheBoundActorsMotionMode) {
    // The factory is set before the scene is built and cleared after the scene is gone, so no
    // other test gets these ids.
    vireo::scene::setSceneTaskIdServerFactory([]() -> vireo::scene::SceneTaskIdServer* { return new SceneIds; });
    auto scene = std::make_unique<vireo::scene::Scene>();
    // The motion mode lives in the scene actor, so this test needs a real object; the invented
    // handles used elsewhere would have nothing to read back.
    const std::int32_t object = vireo::scene::api::CreateObject(vireo::scene::kSceneObjectActor);
    ASSERT_NE(object, -1);
    ASSERT_EQ(Lend("hero", object), 0);
    NamedActor hero("hero"), stranger("stranger");
    S::VirtualActor actor, unbound;
    actor.SetIActor(&hero);
    unbound.SetIActor(&stranger);
    vireo::cinema::CutMotionListener motions;
    EXPECT_EQ(vireo::scene::api::GetActorMotionMode(object), 0);
    // Pairs of type and the mode expected afterwards. Type 1 is set again before the unknown types
    // 3 and -1, so that "unchanged" reads as 2 and cannot be mistaken for the initial 0.
    const std::int32_t expected[][2] = {{0, 1}, {1, 2}, {2, 0}, {1, 2}, {3, 2}, {-1, 2}};
    for (const auto& c : expected) {
        motions.SetMotionControllerValue(nullptr, &actor, c[0]);
        EXPECT_EQ(vireo::scene::api::GetActorMotionMode(object), c[1]) << "type " << c[0];
    }
    // Neither an actor outside the pool nor a null actor may disturb the mode 2 left by the table.
    motions.SetMotionControllerValue(nullptr, &unbound, 0);
    motions.SetMotionControllerValue(nullptr, nullptr, 0);
    EXPECT_EQ(vireo::scene::api::GetActorMotionMode(object), 2);
    EXPECT_EQ(vireo::scene::api::GetActorMotionMode(-1), -1);
    // The pool lets go of the character while its scene object still exists; then the scene goes,
    // and last the id factory.
    controller_->actorPool().release(0);
    scene.reset();
    vireo::scene::setSceneTaskIdServerFactory(nullptr);
}

// The bound scene actor's main action part answers the part query, and a sound bound to an
// element goes to the scene actor's bound-sound list: an actor without an engine body
// reports that it is not there yet.
TEST_F(CinemaListenersTest, PartQueriesAndBoundSoundsReachTheBoundSceneActor) {
    vireo::scene::setSceneTaskIdServerFactory([]() -> vireo::scene::SceneTaskIdServer* { return new SceneIds; });
    auto scene = std::make_unique<vireo::scene::Scene>();
    const std::int32_t object = vireo::scene::api::CreateObject(vireo::scene::kSceneObjectActor);
    ASSERT_EQ(Lend("hero", object), 0);
    vireo::scene::SceneActor* sceneActor = vireo::scene::api::FindActor(object);
    ASSERT_NE(sceneActor, nullptr);
    // Part 0 is the main one, and its active flag is what the readiness query below reports.
    vireo::scene::SceneActorActionPlayer* main = sceneActor->actionController->getPart(0);
    ASSERT_NE(main, nullptr);
    NamedActor hero("hero"), stranger("stranger");
    S::VirtualActor actor, unbound;
    actor.SetIActor(&hero);
    unbound.SetIActor(&stranger);

    main->setActive(false);
    EXPECT_FALSE(characters_.IsActorReady(nullptr, &actor));
    main->setActive(true);
    EXPECT_TRUE(characters_.IsActorReady(nullptr, &actor));
    // An actor outside the pool and a null actor both count as not ready, so a caller waiting for
    // them would keep waiting.
    EXPECT_FALSE(characters_.IsActorReady(nullptr, &unbound));
    EXPECT_FALSE(characters_.IsActorReady(nullptr, nullptr));

    // The game's sound handles come from the sound heaps.
    alignas(16) static unsigned char debugBuffer[0x4000], soundBuffer[0x50000];
    // The heaps live inside the static buffers. Together those take 344,064 bytes, which is better
    // kept off the stack, and being static they outlast the heaps.
    vireo::setDebugHeap(vireo::LockedHeap::create(debugBuffer, sizeof debugBuffer, 1, false));
    vireo::setSoundHeap(vireo::LockedHeap::create(soundBuffer, sizeof soundBuffer, 2, false));
    Eng::Sd::Driver::SoundController sound;
    sound.id = 0x123;
    characters_.CheckConstrainJoint(nullptr, &actor, "elm_head", &sound, nullptr);
    // The element name is accepted this time and the call gets as far as the scene actor, which
    // has no engine body yet and says so in a single report.
    EXPECT_EQ(Reports("Actorが実体化されていません"), 1);
    // The heap service goes before the two heaps are withdrawn, and the heap pointers are cleared
    // so that later tests do not find heaps in this test's buffers.
    vireo::destroyGameHeapService(nullptr);
    vireo::setDebugHeap(nullptr);
    vireo::setSoundHeap(nullptr);

    controller_->actorPool().release(0);
    scene.reset();
    vireo::scene::setSceneTaskIdServerFactory(nullptr);
}

}  // namespace
