// The resource command clip and the location title clips on schedules written by the fixture
// writer, over a scene whose actor the schedule's actor is linked to and game services that
// record the loads, script calls, title effects and days they are asked for.
#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoGeneral.h>
#include <app/common/cinema/cutclip/CutClipVireoResource.h>
#include <app/common/cinema/cutclip/CutClipVireoShowLocationTitle.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClipScheduleFixture.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace cc = vireo::cinema::cutclip;
using cuttest::Bytes;

using cliptest::F;
using cliptest::BoundActor;
using cliptest::gEngine;
using cliptest::LinkedActor;

struct Services : vireo::cinema::CinemaServices {
    std::vector<std::string> calls;
    bool idle = false;
    bool answers = false;
    std::int32_t answer = 0;
    bool days = true;
    // With these defaults a title chosen by remaining days comes out as 42 - 14 = 28, which tells
    // a substituted title apart from the 30 that the title tests write in their records.
    std::int32_t elapsed = 1, remaining = 14;
    bool alive = false;
    std::int32_t aliveHandle = -1;  // when set, only this effect is alive
    // Handles are handed out upwards from 9 and the fixture is new for each test, so the first
    // effect is 9 and the second 10. The title tests depend on both numbers.
    std::int32_t nextEffect = 9;
    void requestCharaLoad(const FixedName& n) override { calls.push_back(std::string("chara load ") + n.c_str()); }
    void requestFieldCharaLoad(const FixedName& n) override { calls.push_back(std::string("pop load ") + n.c_str()); }
    void requestBgSetLoad(const FixedName& n) override { calls.push_back(std::string("bg set ") + n.c_str()); }
    void requestCharaRelease(const FixedName& n) override { calls.push_back(std::string("release ") + n.c_str()); }
    void requestLoaderCommand53(const FixedName& n) override { calls.push_back(std::string("53 ") + n.c_str()); }
    bool loadersIdle() override { return idle; }
    // The call is recorded whether or not it answers. Without an answer the out value is left
    // untouched, so a caller may not read it after a false return.
    bool callScriptMethod(const FixedName& n, std::int32_t* out) override {
        calls.push_back(std::string("script ") + n.c_str());
        if (answers) *out = answer;
        return answers;
    }
    std::uint32_t requestLocationTitle(std::int32_t title, bool load) override {
        calls.push_back("title " + std::to_string(title) + (load ? " load" : " release"));
        return 0;
    }
    // Both day counts are written even when the result is false, so a clip that ignored the result
    // would still find plausible numbers and pick the wrong title.
    bool storyDays(std::int32_t* e, std::int32_t* r) override {
        *e = elapsed;
        *r = remaining;
        return days;
    }
    std::int32_t playEffectByResourceName(const FixedName& n, std::int32_t value) override {
        calls.push_back(std::string("effect ") + n.c_str() + " " + std::to_string(value));
        return nextEffect++;
    }
    // The alive flag is the master switch. With it set, a handle of -1 in aliveHandle means every
    // effect lives, and any other value keeps just that one, which lets a test end one of two
    // overlapping effects.
    bool effectAlive(std::int32_t h) override { return alive && (aliveHandle == -1 || h == aliveHandle); }
    void destroyEffect(std::int32_t h) override { calls.push_back("destroy " + std::to_string(h)); }
    void onLocationTitle(std::int32_t on) override { calls.push_back("zone title " + std::to_string(on)); }
    // Background animations.
    bool layout = true, playing = true;
    // One slot serves all background objects, because the setter and getter below ignore the
    // instance name. A test can overwrite it to pretend that another clip animated the object
    // later.
    std::int16_t owner = -1;
    bool bgLayoutReady() override { return layout; }
    bool playBgAnim(const FixedName& i, const FixedName& a, std::uint32_t flags) override {
        calls.push_back(std::string("bg anim ") + i.c_str() + " " + a.c_str() + " " + std::to_string(flags));
        return true;
    }
    // A null resource is still recorded, as "none", and is refused through the result, so a failed
    // lookup can be told from a call that was not made.
    bool playBgAnimResource(const FixedName& i, const void* r, std::uint32_t flags) override {
        calls.push_back(std::string("bg resource ") + i.c_str() + (r ? " found " : " none ") + std::to_string(flags));
        return r != nullptr;
    }
    bool isBgAnimPlaying(const FixedName&, const FixedName&) override { return playing; }
    bool isBgAnimResourcePlaying(const FixedName&, const void*) override { return playing; }
    bool setBgAnimOwner(const FixedName&, std::int16_t group) override {
        owner = group;
        return true;
    }
    bool bgAnimOwner(const FixedName&, std::int16_t* group) override {
        *group = owner;
        return true;
    }
};

// The schedule's resource listener: the "btm" resource of any key.
class Resources : public Eng::Cut::Plugins::ICutResourceListener {
public:
    void RequestResource(IClip*, IScheduleActor*, ResourceReference*, const std::uint32_t (&)[4]) override {}
    std::int32_t ReleaseResource(IClip*, IScheduleActor*, ResourceReference*, std::int32_t) override { return 0; }
    ResourceNode* FindResource(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName& name,
                               std::uint32_t type) override {
        // The type number is the ASCII codes of the letters b, t and m packed into one integer. An
        // empty name starts with a zero character and finds nothing, and other names share the one
        // node, whose address stays valid as long as the fixture.
        return type == 0x62746d && name.chars[0] ? &node : nullptr;
    }
    ResourceNode* FindResourceAlias(IClip*, IScheduleActor*, ResourceReference*, const ::FixedName&,
                                    std::uint32_t) override {
        return nullptr;
    }
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*, std::uint32_t) override {
        return true;
    }
    ResourceNode node;
};

// Offers the resource listener alone, and that one is null until a test points resources at
// something. A clip that needs it therefore meets the missing-listener case by default.
class Holder : public Eng::Cut::Plugins::IClipListenerHolder {
public:
    Eng::Cut::Plugins::ICutResourceListener* resources = nullptr;
    Eng::Cut::Plugins::ICutBGListener* GetBGListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutCameraListener* GetCameraListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutDrawEnvListener* GetDrawEnvListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutEffectListener* GetEffectListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutLightListener* GetLightListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutPostEffectListener* GetPostEffectListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutScheduleListener* GetScheduleListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutSoundListener* GetSoundListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutCharacterListener* GetCharacterListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutPackListener* GetPackListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutMotionListener* GetMotionListener() override { return nullptr; }
    Eng::Cut::Plugins::ICutResourceListener* GetResourceListener() override { return resources; }
};

// A cinema context that only names the schedule.
class NamedContext final : public vireo::cinema::CinemaContext {
public:
    using CinemaContext::CinemaContext;
    std::int32_t getKind() const override { return 0; }
    const char* getKindName() const override { return "test"; }
    void prepare() override {}
    void end() override {}
    bool play() override { return false; }
    void quit() override {}
    void setPause(bool) override {}
};

// Owns one schedule at a time together with everything the schedule points to. A test calls Build,
// advances with Frames, then reads the clip's state, the recorded service calls or the scene's
// command list. Build may be called again within a test, and it replaces the previous schedule.
class CommandClipTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The ids live outside the fixture, so an earlier test in the same process may already
        // have set them up. Asking first keeps that to a single initialisation.
        if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
        controller_ = std::make_unique<vireo::cinema::CinemaController>(&services_);
        vireo::cinema::setCinemaController(controller_.get());
        // The linked actor carries the handle of a real scene object, which is what the tests
        // expect to see in posted commands and effect bindings.
        engine_.link.handle = scene_->createObject(vireo::scene::kSceneObjectActor);
        gEngine = &engine_;
        actors_.Regist("BoundActor", &S::CreateActor<BoundActor>);
        cc::registerGameClips(clips_);
    }
    // Goes from users to what they use: the scheduler first, since it holds raw pointers to the
    // context and the listeners, and the context before the controller it was built with. The two
    // global pointers are cleared before their targets go, so nothing later can reach a dead
    // object.
    void TearDown() override {
        scheduler_.reset();
        object_.reset();
        binary_.reset();
        context_.reset();
        gEngine = nullptr;
        vireo::cinema::setCinemaController(nullptr);
        controller_.reset();
        SceneTest::TearDown();
    }
    // One schedule of the records (all of class `type`), named `name` through a cinema context.
    S::Scheduler* Build(const char* type, const std::vector<Bytes>& records, const char* name = "ev_test_000",
                        std::int32_t frames = 20) {
        // The old scheduler goes before the context it was given as user data. Retiring a schedule
        // may still make its clips call the services, which is why several tests clear the
        // recorded calls after Build and not before it.
        scheduler_.reset();
        object_.reset();
        context_.reset();
        cuttest::ScheduleSpec s;
        // String 0 is the actor class registered in SetUp and string 1 the clip class under test.
        // The type tables below refer to them by these positions, so the order matters.
        s.strings = {"BoundActor", type};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5)};
        s.clipTypes = {{1, 1}};
        cuttest::BlockSpec b;
        b.length = frames * F;
        b.clips = records;
        s.blocks = {b};
        // The previous schedule is closed before image_ is overwritten, because it was opened on
        // those bytes.
        cliptest::CloseSchedule(binary_, scheduler_, object_);
        image_ = cuttest::WriteSchedule(s);
        // A schedule that does not open gives null, so callers check the result with ASSERT_NE
        // before running any frame.
        if (!cliptest::OpenSchedule(image_, actors_, clips_, binary_, scheduler_, object_)) return nullptr;
        context_ = std::make_unique<NamedContext>(controller_.get());
        context_->name = FixedName::fromText(name);
        // The scheduler gets a raw pointer, so context_ has to stay in place for as long as this
        // scheduler runs. The clips that treat certain schedules specially find the name through
        // it.
        scheduler_->SetUserData(context_.get());
        scheduler_->SetClipListenerHolders(&holders_);
        scheduler_->SetStatus(S::kPlaying);
        return scheduler_.get();
    }
    // One Execute is one frame. Build itself executes none, so the first call here is also the
    // clip's first chance to start.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }
    // The tests read the value 4 as a clip that has ended, and anything else as one that has not.
    std::uint8_t State(int clip) const { return scheduler_->GetClip(clip)->GetState(); }

    // Declared ahead of the controller, which keeps a pointer to it, so that it is built earlier
    // and destroyed later.
    Services services_;
    std::unique_ptr<vireo::cinema::CinemaController> controller_;
    LinkedActor engine_;
    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    std::unique_ptr<S::ScheduleBinary> binary_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
    std::unique_ptr<NamedContext> context_;
    Resources resources_;
    Holder holder_;
    // Wraps the address of holder_, so it has to be declared after it.
    S::ClipListenerHolderContainer holders_{&holder_};
};

// ---- resource clip

TEST_F(CommandClipTest, VisibilityGroupsComeFromTheNameTextAndBadTextsAreRefused) {
    // The text is a signed number: the sign chooses between showing and hiding, and the size is
    // the group, accepted from 1 to 31. "-3" hides group 3 and "7" shows group 7. Zero is refused
    // with a message of its own, while a number above 31, a lone minus, letters and an empty text
    // share the other one.
    struct Case {
        const char* text;
        std::int32_t group, show;  // group -1: nothing posted
        const char* said;          // what is reported or printed ("" nothing)
    };
    const Case cases[] = {
        {"-3", 3, 0, ""},
        {"7", 7, 1, ""},
        {"31", 31, 1, ""},
        {"0", -1, 0, "TRIG_TYPE_VISIBLE_GROUP"},
        {"abc", -1, 0, "visibility group <abc>"},
        {"99", -1, 0, "visibility group <99>"},
        {"32", -1, 0, "visibility group <32>"},
        {"-", -1, 0, "visibility group <->"},
        {"", -1, 0, "visibility group <>"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Build("VireoResourceClip", {cuttest::ResourceClipRecord(0, 0, 0, 0, 12, c.text)}), nullptr);
        // The scene's list keeps growing over the cases, so the count is taken just before the
        // frames run and the checks look at what was added since.
        const std::size_t before = scene_->listedCommands(0).size();
        Frames(2);
        const auto listed = scene_->listedCommands(0);
        // A refusal may be printed or shown on screen depending on its kind, so both texts are
        // searched together.
        const std::string text = printed() + screenText();
        if (c.group < 0) {
            EXPECT_EQ(listed.size(), before) << c.text;
        } else {
            ASSERT_EQ(listed.size(), before + 1) << c.text;
            EXPECT_EQ(listed.back().id, 192);
            EXPECT_EQ(listed.back().arg(0), engine_.link.handle);
            // The group is packed with a fixed high bit: group 3 is posted as 0x10000003 and group
            // 31 as 0x1000001F.
            EXPECT_EQ(listed.back().arg(1), c.group | 0x10000000);
            EXPECT_EQ(listed.back().arg(2), c.show);
        }
        if (*c.said) {
            EXPECT_NE(text.find(c.said), std::string::npos) << c.text;
        }
        // Screen messages pile up until cleared, and a leftover one could satisfy the check of a
        // later case.
        vireo::testing::clearScreenMessages();
    }
}

TEST_F(CommandClipTest, LoadCommandsLastUntilTheLoadersAreIdle) {
    for (std::uint32_t command : {1u, 2u, 3u}) {
        services_.calls.clear();
        services_.idle = false;
        ASSERT_NE(Build("VireoResourceClip", {cuttest::ResourceClipRecord(0, 0, 0, 0, command, "c101")}), nullptr);
        // With the loaders busy the clip has to outlast these frames. It may end only after the
        // idle switch is set below.
        Frames(4);
        EXPECT_NE(State(0), 4) << command;
        services_.idle = true;
        Frames(2);
        EXPECT_EQ(State(0), 4) << command;
        const char* expected[] = {"", "chara load c101", "pop load c101", "bg set c101"};
        // The list is compared as a whole, so it also proves that the request is made once and not
        // again on each update of the wait. The empty first entry of the table lets the command
        // number serve as the index.
        EXPECT_EQ(services_.calls, (std::vector<std::string>{expected[command]}));
    }
}

// Commands 4, 5 and 6 make their one call and end without waiting, and 11 and 40 are reported as
// unknown and end too. Command 4 ends although the script method gives no answer, which is what
// separates it from command 9 further down.
TEST_F(CommandClipTest, OtherResourceCommands) {
    struct Case {
        std::uint32_t command;
        std::vector<std::string> calls;
        const char* printed;
    };
    const Case cases[] = {
        {5, {"release c101"}, ""},
        {6, {"53 c101"}, ""},
        {4, {"script c101"}, ""},
        {11, {}, "[vireo resource clip: unknown command]"},
        {40, {}, "[vireo resource clip: unknown command]"},
    };
    for (const Case& c : cases) {
        services_.calls.clear();
        // Reading the printed text also empties it, so this discards what earlier cases left
        // behind.
        printed();
        ASSERT_NE(Build("VireoResourceClip", {cuttest::ResourceClipRecord(0, 0, 0, 0, c.command, "c101")}), nullptr);
        Frames(2);
        EXPECT_EQ(services_.calls, c.calls) << c.command;
        EXPECT_EQ(State(0), 4) << c.command;
        if (*c.printed) {
            EXPECT_NE(printed().find(c.printed), std::string::npos) << c.command;
        }
    }
    // 9 waits for the script method to answer.
    services_.calls.clear();
    ASSERT_NE(Build("VireoResourceClip", {cuttest::ResourceClipRecord(0, 0, 0, 0, 9, "wait_ok")}), nullptr);
    Frames(3);
    EXPECT_NE(State(0), 4);
    // The value handed out is still 0, so it is the fact of an answer that ends the wait, and a
    // zero answer is enough.
    services_.answers = true;
    Frames(2);
    EXPECT_EQ(State(0), 4);
}

// ---- general clip

TEST_F(CommandClipTest, GeneralCommandsReachTheBoundActor) {
    struct Case {
        std::uint32_t command;
        std::int32_t value;
        std::vector<std::int32_t> posted;     // scene commands listed, in order
        std::vector<std::string> recorded;  // direct calls recorded
    };
    // Some commands act on one value of their integer alone: 3 posts command 20 for value 1 and
    // nothing for 0, while 11 posts 146 for value 0 and nothing for 1. Commands 5, 7 and 9 bypass
    // the scene's list and set a controller value directly.
    const Case cases[] = {
        {1, 0, {}, {}},
        {3, 1, {20}, {}},
        {3, 0, {}, {}},  // motion id 1 only
        {11, 0, {146}, {}},
        {11, 1, {}, {}},
        {5, 0, {}, {"SetActorControllerValueA 2.5"}},
        {7, 0, {}, {"SetActorControllerValueB 2.5"}},
        {9, 0, {}, {"SetActorControllerValueC 2.5"}},
    };
    for (const Case& c : cases) {
        // Taking the commands empties the record, so the calls of the previous case are not
        // counted in this one.
        vireo::scene::testing::takeCommands();
        ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, c.command, c.value, 2.5f)}), nullptr);
        const std::size_t before = scene_->listedCommands(0).size();
        Frames(2);
        std::vector<std::int32_t> posted;
        const auto listed = scene_->listedCommands(0);
        for (std::size_t i = before; i < listed.size(); ++i) posted.push_back(listed[i].id);
        EXPECT_EQ(posted, c.posted) << c.command;
        std::vector<std::string> recorded;
        // A number of 0 marks a direct call, and other entries are skipped because the scene's
        // list covers them. The real value prints as "2.500000" and is cut to its first three
        // characters, giving "2.5".
        for (const auto& call : vireo::scene::testing::takeCommands())
            if (call.number == 0) recorded.push_back(std::string(call.call) + " " + std::to_string(call.reals[0]).substr(0, 3));
        EXPECT_EQ(recorded, c.recorded) << c.command;
        EXPECT_EQ(State(0), 4) << c.command;
    }
    printed();
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 14, 0, 0.0f)}), nullptr);
    Frames(1);
    EXPECT_NE(printed().find("[vireo general clip: unknown command]"), std::string::npos);
}

TEST_F(CommandClipTest, GeneralEffectCommandPlaysTheNamedEffectBoundToTheCharacter) {
    // Empties the played effects left by anything earlier, so the count of one below belongs to
    // this clip.
    vireo::effect::testing::takePlayedEffects();
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 10, 3, 0.0f, "ef_sparkle_burst")}), nullptr);
    Frames(2);
    const std::vector<vireo::effect::EffectCreateInfo> played = vireo::effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    // The name in the record is 16 characters long, and the last one gives way to the terminator.
    EXPECT_STREQ(played[0].resourceName.c_str(), "ef_sparkle_burs");  // 15 of the field's 16 characters
    EXPECT_EQ(played[0].leafId, 3);
    EXPECT_EQ(played[0].bindHandle, engine_.link.handle);
    // Without a scene object there is nothing to bind to.
    engine_.link.handle = -1;
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 10, 3, 0.0f, "ef_spark")}), nullptr);
    Frames(2);
    EXPECT_TRUE(vireo::effect::testing::takePlayedEffects().empty());
}

TEST_F(CommandClipTest, GeneralScalarRampJumpsWithNoFramesAndOtherwiseSteps) {
    // Integer 0: the whole way on the first update, then the clip ends.
    vireo::scene::testing::takeCommands();
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 13, 0, 0.8f)}), nullptr);
    Frames(3);
    auto calls = vireo::scene::testing::takeCommands();
    // Three frames ran but there is a single call, so the jump is not repeated on later updates.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_STREQ(calls[0].call, "SetActorPartsScalar");
    EXPECT_FLOAT_EQ(calls[0].reals[0], 0.8f);
    EXPECT_EQ(State(0), 4);
    // Ten frames: a tenth of the way from the scalar each update (the scalar reads 0.0 while the
    // action parts do not keep it, so every step is the first one).
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 13, 10, 0.8f)}), nullptr);
    Frames(3);
    calls = vireo::scene::testing::takeCommands();
    ASSERT_FALSE(calls.empty());
    EXPECT_FLOAT_EQ(calls.back().reals[0], 0.08f);
    // Three of the ten updates have run, so the ramp has to be still going.
    EXPECT_NE(State(0), 4);
}

TEST_F(CommandClipTest, GeneralWaitsAndTheirFilter) {
    // The schedule is only 4 frames long here: the first two frames fall inside it and the next
    // four carry it past its end, where the clip's exit posts the second command.
    ASSERT_NE(Build("VireoGeneralClip", {cuttest::GeneralClipRecord(0, 0, 0, 0, 12, 0, 0.0f)}, "ev_test_000", 4), nullptr);
    const std::size_t before = scene_->listedCommands(0).size();
    Frames(2);
    EXPECT_NE(State(0), 4);  // lasts to the schedule's end
    Frames(4);
    const auto listed = scene_->listedCommands(0);
    ASSERT_EQ(listed.size(), before + 2);
    EXPECT_EQ(listed[before].id, 174);
    EXPECT_EQ(listed[before].arg(0), 0);
    // The first argument is 0 when the wait begins and 1 when it is left, so one command both
    // starts and undoes the effect.
    EXPECT_EQ(listed[before + 1].arg(0), 1);  // its exit

    // The filter result depends on the command in the record: command 4 refuses 0x0001 where
    // command 2 accepts it. The bytes stay in named variables because the clips below are built on
    // a pointer into them.
    const Bytes four = cuttest::GeneralClipRecord(0, 0, 0, 0, 4, 77, 0.0f);
    const Bytes two = cuttest::GeneralClipRecord(0, 0, 0, 0, 2, 1, 0.0f);
    cc::VireoGeneralClip param(four.data(), S::TypeEntry{});
    cc::VireoGeneralClip other(two.data(), S::TypeEntry{});
    EXPECT_FALSE(param.AcceptsFilter(0x0001));
    EXPECT_TRUE(other.AcceptsFilter(0x0001));
    EXPECT_FALSE(other.AcceptsFilter(0x1000));
}

// ---- background animation

TEST_F(CommandClipTest, BgAnimPlaysTheResourceWhenKeyedElseTheNamedAnimation) {
    struct Case {
        const char* animation;
        const char* key;
        bool listener;
        std::uint8_t a, endState, b, c;
        const char* expected;
    };
    // The expected numbers are option bits. endState adds 1 and a adds 2, and a set a makes b and
    // c irrelevant, so all four give 3 and not 15. Without a, b gives 4 and hides c, which alone
    // gives 8. Playing by resource adds 16.
    const Case cases[] = {
        {"open", "door_btm", true, 0, 0, 0, 0, "bg resource door01 found 16"},  // the key wins
        {"open", "", true, 1, 1, 1, 1, "bg anim door01 open 3"},
        {"open", "", true, 0, 0, 1, 1, "bg anim door01 open 4"},
        {"open", "", true, 0, 0, 0, 1, "bg anim door01 open 8"},
        {"", "door_btm", false, 0, 0, 0, 0, ""},  // no listener: nothing plays
    };
    for (const Case& c : cases) {
        // Set before Build, since the clip looks up its resource through the holder once frames
        // run.
        holder_.resources = c.listener ? &resources_ : nullptr;
        ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "door01", c.animation, c.key, c.a,
                                                                      c.endState, c.b, c.c)}),
                  nullptr);
        services_.calls.clear();  // the previous schedule's clip has gone by now
        Frames(4);
        if (*c.expected) {
            ASSERT_FALSE(services_.calls.empty()) << c.expected;
            EXPECT_EQ(services_.calls[0], c.expected);
            EXPECT_EQ(services_.owner, 0);  // the group id marks the object
        } else {
            EXPECT_TRUE(services_.calls.empty());
        }
    }
    // This message comes from the last case, which has a key but no listener to resolve it and no
    // animation name to fall back on.
    EXPECT_NE(screenText().find("[VireoBGAnimClip] BGAnim が不正です。"), std::string::npos);
}

TEST_F(CommandClipTest, BgAnimEndsOnceItsAnimationEndsAndRefusesBadRecords) {
    holder_.resources = &resources_;
    ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "door01", "open", "")}), nullptr);
    Frames(3);
    EXPECT_NE(State(0), 4);
    // The clip polls whether its animation still plays, so clearing the switch is what ends it,
    // well before the schedule's 20 frames are over.
    services_.playing = false;
    Frames(2);
    EXPECT_EQ(State(0), 4);

    ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "", "open", "")}), nullptr);
    services_.calls.clear();
    Frames(1);
    EXPECT_TRUE(services_.calls.empty());
    EXPECT_NE(screenText().find("ObjectInstance が不正です。"), std::string::npos);
    // With the instance name valid again, the layout not being ready is the one reason left for
    // nothing to play.
    services_.layout = false;
    ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "door01", "open", "")}), nullptr);
    services_.calls.clear();
    Frames(1);
    EXPECT_TRUE(services_.calls.empty());
}

TEST_F(CommandClipTest, CutShortBgAnimReplaysTheEndStateOnlyForTheLastAnimator) {
    for (const bool last : {true, false}) {
        services_.playing = true;
        ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "door01", "open", "", 0, 1)}), nullptr);
        services_.calls.clear();
        Frames(4);
        // Makes sure the clip has started its animation and is waiting on it when the stop
        // arrives, since otherwise the exit path would not be the one tested.
        ASSERT_EQ(scheduler_->GetClip(0)->GetWaiting(), 2);
        // The clip left its own group in this slot when it played. A different value at exit means
        // the door now belongs to another clip, and replaying the end state would disturb that
        // clip's animation.
        if (!last) services_.owner = 9;  // another clip animated the door since
        scheduler_->RequestStop();
        Frames(2);
        // The replay uses the same animation with 4 added to the clip's flags, so 1 becomes 5.
        const std::vector<std::string> expected =
            last ? std::vector<std::string>{"bg anim door01 open 1", "bg anim door01 open 5"}
                 : std::vector<std::string>{"bg anim door01 open 1"};
        EXPECT_EQ(services_.calls, expected) << last;
    }
    // Without the end-state option a cut-short clip does nothing more.
    ASSERT_NE(Build("VireoBgAnimClip", {cuttest::BgAnimClipRecord(0, 0, 0, 0, "door01", "open", "")}), nullptr);
    services_.calls.clear();
    Frames(4);
    scheduler_->RequestStop();
    Frames(2);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"bg anim door01 open 0"}));
}

// ---- location titles

TEST_F(CommandClipTest, TitlesByDay) {
    namespace T = cc;
    // The title picks a group and the day picks the place in it. Titles 13 to 26 become 12 +
    // elapsed, so 20 on day 5 is 17. The group with 27, 30 and 41 becomes 42 - remaining, so 5
    // days left is 37. The group with 44, 50 and 57 becomes 42 + elapsed but not below 44, so days
    // 1 and 2 both give 44. Titles 12, 42 and 60 pass unchanged.
    struct Case {
        std::int32_t title, elapsed, remaining, shown;
    };
    const Case cases[] = {
        {30, 3, 5, 37},  {27, 1, 14, 28}, {41, 1, 1, 41},  {20, 5, 9, 17},  {13, 14, 1, 26},
        {44, 1, 3, 44},  {50, 2, 3, 44},  {57, 9, 3, 51},  {30, 3, 20, 41}, {20, 0, 5, 13},
        {12, 9, 9, 12},  {42, 9, 9, 42},  {60, 9, 9, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T::VireoShowLocationTitleClipData::TitleForDay(c.title, c.elapsed, c.remaining), c.shown)
            << c.title << " " << c.elapsed << " " << c.remaining;
    // Days out of range are reported and still give a title: 20 days remaining falls back to 41,
    // and 0 elapsed days to 13.
    EXPECT_NE(screenText().find("残り日数がおかしいようです！残り<20>日"), std::string::npos);
    EXPECT_NE(screenText().find("経過日数がおかしいようです！経過<0>日"), std::string::npos);
}

TEST_F(CommandClipTest, ShowTitleOnRemainingDayFivePlaysTitle37UntilItsEffectEnds) {
    // Title 30 goes by remaining days, so 42 - 5 = 37, and the effect name carries it padded to
    // three digits.
    services_.remaining = 5;
    services_.alive = true;
    ASSERT_NE(Build("VireoShowLocationTitleClip", {cuttest::ShowLocationTitleClipRecord(0, 0, 0, 0, 1, "loc_030", 1)}),
              nullptr);
    Frames(4);
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"effect loctitle_037_00 7", "zone title 1"}));
    EXPECT_EQ(cc::locationTitleCount(), 1);
    EXPECT_NE(State(0), 4);
    services_.alive = false;
    Frames(3);
    EXPECT_EQ(State(0), 4);
    // At the end the clip first destroys the effect it started, handle 9, and then asks for the
    // release with title -1. The release is requested because no other title is counted any more.
    EXPECT_EQ(services_.calls, (std::vector<std::string>{"effect loctitle_037_00 7", "zone title 1", "destroy 9",
                                                        "title -1 release"}));
    EXPECT_EQ(cc::locationTitleCount(), 0);
}

TEST_F(CommandClipTest, WithoutTheDaysTheTitleIsKeptAndReported) {
    // The service still fills in 14 remaining days, which would turn 30 into 28. Seeing 030 below
    // proves that the false result is respected.
    services_.days = false;
    ASSERT_NE(Build("VireoShowLocationTitleClip", {cuttest::ShowLocationTitleClipRecord(0, 0, 0, 0, 1, "loc_030", 1)}),
              nullptr);
    Frames(1);
    EXPECT_EQ(services_.calls.at(0), "effect loctitle_030_00 7");
    EXPECT_NE(screenText().find("日数自動判別が無効になっています"), std::string::npos);
}

TEST_F(CommandClipTest, OverlappingTitlesReleaseOnlyWhenTheLastExits) {
    // The second starts while the first lasts; both end when their effects are gone.
    ASSERT_NE(Build("VireoShowLocationTitleClip",
                    {cuttest::ShowLocationTitleClipRecord(0, 0, 0, 0, 0, "loc_020", 0),
                     cuttest::ShowLocationTitleClipRecord(0, 0, 2 * F, 1, 0, "loc_021", 0)}),
              nullptr);
    services_.alive = true;
    Frames(4);
    EXPECT_EQ(cc::locationTitleCount(), 2);
    // The first title's effect, handle 9, now counts as gone while the second's is kept, so the
    // first clip ends alone.
    services_.aliveHandle = 10;  // the second title's effect lasts
    // Counts the releases recorded so far, so it can be asked again after more frames.
    auto releases = [this] {
        int n = 0;
        for (const std::string& c : services_.calls) n += c == "title -1 release";
        return n;
    };
    Frames(4);
    ASSERT_EQ(State(0), 4);
    ASSERT_NE(State(1), 4);
    // The first clip has left but the count is still 1, so the shared title resources must stay
    // loaded for the title that is still showing.
    EXPECT_EQ(releases(), 0);
    EXPECT_EQ(cc::locationTitleCount(), 1);
    services_.alive = false;
    Frames(4);
    EXPECT_EQ(State(1), 4);
    EXPECT_EQ(releases(), 1);
    EXPECT_EQ(cc::locationTitleCount(), 0);
}

TEST_F(CommandClipTest, LoadTitleAndTheTwoScheduleExceptions) {
    struct Case {
        const char* schedule;
        const char* title;
        bool loads;
    };
    // The exceptions hang on the schedule name and the title together: ev_ptaa_015 skips 20 but
    // loads 12, and ev_comn_250 skips 45 but loads 44. The same title 20 loads under another
    // schedule name.
    const Case cases[] = {
        {"ev_test_000", "20", true}, {"ev_ptaa_015", "20", false}, {"ev_ptaa_015", "12", true},
        {"ev_comn_250", "45", false}, {"ev_comn_250", "44", true},
    };
    for (const Case& c : cases) {
        services_.calls.clear();
        ASSERT_NE(Build("VireoLoadLocationTitleClip", {cuttest::LoadLocationTitleClipRecord(0, 0, 0, 0, c.title)},
                        c.schedule),
                  nullptr);
        Frames(2);
        EXPECT_EQ(services_.calls.size(), c.loads ? 1u : 0u) << c.schedule << " " << c.title;
        if (c.loads) {
            // The number requested is the one written in the record, without the change by day
            // that the show clip can make.
            EXPECT_EQ(services_.calls[0], std::string("title ") + c.title + " load");
        }
        EXPECT_EQ(State(0), 4);  // ends on its first update
    }
}

TEST_F(CommandClipTest, CutShortTitleClipsEndAtOnce) {
    ASSERT_NE(Build("VireoShowLocationTitleClip", {cuttest::ShowLocationTitleClipRecord(0, 0, 0, 0, 0, "loc_020", 0)}),
              nullptr);
    // The stop is requested before any frame has run, so the clip is cut short without having had
    // an update to play its title.
    scheduler_->RequestStop();
    Frames(2);
    // Other calls are tolerated, but the first may not be an effect. The empty check has to come
    // first, as it guards the access to element 0.
    EXPECT_TRUE(services_.calls.empty() || services_.calls[0].rfind("effect", 0) != 0);
    // The count must balance for a clip cut short too, or later titles would wait for a release
    // that does not come.
    EXPECT_EQ(cc::locationTitleCount(), 0);
}

}  // namespace
