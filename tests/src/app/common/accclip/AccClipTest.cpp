// The action clips: the registration table over the global registry's engine entries, the
// span weight, the prop clip's filter rule and the clips on a schedule whose proxy is bound to
// an engine actor linked to a scene object (the scene's posts read from its call queue).
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/accclip/AccClipVireoActionProp.h>
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneObject.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../scene/SceneFixture.h"
#include <writers/GameClipWriter.h>
#include <writers/ScheduleWriter.h>

namespace {

namespace Eng = ::Varn::Kiva::Engine;
namespace S = Eng::Cut::Scheduler;
namespace P = Eng::Cut::CutScenePlayer;
namespace Pl = Eng::Cut::Plugins;
namespace ac = vireo::accclip;
using cuttest::Bytes;

constexpr std::int32_t F = 10010;
constexpr std::int32_t kObject = 0x00030005;

TEST(ActionClipRegistry, ReplacesTheEngineNamesWithBuiltClassesAndKeepsTheStayersAtShutdown) {
    std::set<std::string> names;
    for (const ac::ActionClipClass& row : ac::actionClipClasses()) EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(names.size(), 40u);

    S::RegistClassFactory<S::IClip> clips;
    Pl::RegistActorClips(clips);
    Pl::RegistSwitchClips(clips);
    EXPECT_EQ(ac::registerActionClips(clips), 5);
    struct Case {
        const char* name;
        Eng::Cut::ClipCreate afterStart;
        Eng::Cut::ClipCreate afterShutdown;
    };
    const Case cases[] = {
        {"EffectTurnOffClip", &S::CreateClip<vireo::cinema::cutclip::VireoEffectTurnOffClip>,
         &S::CreateClip<vireo::cinema::cutclip::VireoEffectTurnOffClip>},
        {"ShowHideClip", &S::CreateClip<vireo::cinema::cutclip::VireoShowHideClip>,
         &S::CreateClip<vireo::cinema::cutclip::VireoShowHideClip>},
        {"VireoActionPropClip", &S::CreateClip<ac::VireoActionPropClip>, nullptr},
        {"VireoActionPropSpanClip", &S::CreateClip<ac::VireoActionPropSpanClip>,
         &S::CreateClip<ac::VireoActionPropSpanClip>},
        {"VireoGlobalTransBakeClip", &S::CreateClip<ac::VireoGlobalTransBakeClip>, nullptr},
        // Engine classes whose game class is not built stay the engine's.
        {"MovePosClip", &S::CreateClip<Pl::MovePosClip>, &S::CreateClip<Pl::MovePosClip>},
        {"VireoBtDamageSourceClip", nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(clips.Find(c.name), c.afterStart) << c.name;
    ac::unregisterActionClips(clips);
    for (const Case& c : cases) EXPECT_EQ(clips.Find(c.name), c.afterShutdown) << c.name;
}

TEST(ActionPropSpanClip, WeightEasesFromOneToTheTargetAndBack) {
    struct Case {
        std::int64_t frame;
        std::int32_t target, easeIn, easeOut;
        float weight;
    };
    // Span from frame 10 to frame 30.
    const Case cases[] = {
        {10, 50, 0, 0, 0.5f},  {11, 50, 0, 0, 0.5f},  {29, 50, 0, 0, 0.5f},  // no easing: the target at once
        {10, 50, 4, 0, 1.0f},  {12, 50, 4, 0, 0.75f}, {14, 50, 4, 0, 0.5f},  // ease in over 4 frames
        {20, 50, 4, 4, 0.5f},  {28, 50, 4, 4, 0.75f}, {30, 50, 4, 4, 1.0f},  // ease out over the last 4
        {18, 50, 10, 15, 0.6f},                                              // overlapping: the ease-in formula
        {20, 100, 4, 4, 1.0f}, {14, 0, 4, 4, 0.0f},  {12, 0, 4, 4, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ac::spanWeight(std::uint64_t(c.frame * F), F, 10 * F, 30 * F, c.target, c.easeIn, c.easeOut),
                    c.weight, 1e-5f)
            << "frame " << c.frame << " target " << c.target << " ease " << c.easeIn << "/" << c.easeOut;
}

Bytes PropFields(std::int32_t category, std::int32_t property) {
    Bytes b(52, 0);  // offsets 16..67
    cuttest::Put32(b, 4, std::uint32_t(category));
    cuttest::Put32(b, 8, std::uint32_t(property));
    std::memcpy(b.data() + 20, "prop_name", 9);
    return b;
}

TEST(ActionPropClip, FilterBitZeroHoldsBackFourProperties) {
    struct Case {
        std::int32_t category, property;
        std::uint16_t filter;
        bool runs;
    };
    const Case cases[] = {{0, 46, 1, false}, {0, 47, 1, false}, {1, 1, 1, false}, {1, 10, 1, false},
                          {0, 1, 1, true},   {1, 46, 1, true},  {0, 46, 0, true}, {0, 1, 0x1000, false}};
    for (const Case& c : cases) {
        const Bytes record = cuttest::GameClipRecord(0, 0, 0, 0, PropFields(c.category, c.property));
        ac::VireoActionPropClip clip(record.data(), S::TypeEntry{});
        EXPECT_EQ(clip.AcceptsFilter(c.filter), c.runs) << c.category << "/" << c.property << " filter " << c.filter;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.nameBytes())), "prop_name");
    }
}

// An engine actor linked to a scene object.
class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link{kObject, -1};
};

int Quiet(const char*, int) { return 0; }

// One block of 8 frames whose actor 0 is a proxy (bound to the linked actor when asked);
// clip types: 0 prop, 1 span.
struct PropSchedule {
    PropSchedule() { ac::registerActionClips(clips); }
    ~PropSchedule() { Clear(); }
    void Clear() {
        scheduler.reset();
        object.reset();
    }
    void Build(const std::vector<Bytes>& list, bool linked) {
        Clear();
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", "VireoActionPropClip", "VireoActionPropSpanClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
        s.clipTypes = {{1, 1}, {2, 1}};
        cuttest::BlockSpec b;
        b.length = 8 * F;
        b.clips = list;
        s.blocks = {b};
        image = cuttest::WriteSchedule(s);
        ASSERT_TRUE(binary.Open(image.data(), image.size()));
        S::SchedulerFactory factory(&binary, S::kFullSchedule, actors, clips);
        scheduler.reset(factory.Create(-1));
        ASSERT_NE(scheduler, nullptr);
        object = std::make_unique<P::CutSceneObject>(scheduler.get());
        scheduler->SetOwner(object.get());
        if (linked) static_cast<S::ActorBase*>(scheduler->GetActor(0))->AsProxy()->BindEngineActor(&engine);
        scheduler->SetStatus(S::kPlaying);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler->Execute();
    }

    LinkedActor engine;
    S::RegistClassFactory<S::IClip> clips;
    S::ActorFactory actors;
    Bytes image;
    S::ScheduleBinary binary;
    std::unique_ptr<S::Scheduler> scheduler;
    std::unique_ptr<P::CutSceneObject> object;
};

int Reports(const std::string& text) {
    int n = 0;
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage m{};
        if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, text.c_str())) ++n;
    }
    return n;
}

class ActionClipScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        vireo::testing::clearScreenMessages();
    }
    void TearDown() override {
        schedule_.Clear();
        Eng::engineLogCallback = saved_;
        vireo::testing::clearScreenMessages();
    }
    PropSchedule schedule_;
    Eng::EngineLogFunction saved_ = nullptr;
};

// With a scene whose actor object the linked engine actor names.
class ActionClipSceneTest : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
        object_ = scene_->createObject(vireo::scene::kSceneObjectActor);
        schedule_.engine.link.handle = object_;
    }
    void TearDown() override {
        schedule_.Clear();
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    PropSchedule schedule_;
    std::int32_t object_ = -1;
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ActionClipScheduleTest, PropClipsReportBadCategoriesAndMissingActors) {
    struct Case {
        std::int32_t category;
        bool linked;
        const char* report;
    };
    const Case cases[] = {
        {5, true, "VireoActionPropClipのカテゴリ<5>が不正値なので無視します"},
        {0, false, "VireoActionPropClipのユーザデータが不正値なので無視します"},
        {1, false, nullptr},  // the battle side without a character
        {0, true, nullptr},
    };
    for (const Case& c : cases) {
        vireo::testing::clearScreenMessages();
        schedule_.Build({cuttest::GameClipRecord(0, 0, F, 0, PropFields(c.category, 2))}, c.linked);
        schedule_.Frames(3);
        EXPECT_EQ(Reports("VireoActionPropClip"), c.report ? 1 : 0) << c.category;
        if (c.report) {
            EXPECT_EQ(Reports(c.report), 1) << c.category;
        }
        schedule_.Clear();
    }
}

TEST_F(ActionClipSceneTest, SpeedSpanHoldsObjectFlagSeventyOneAndClearsItAtBothEnds) {
    Bytes fields(48, 0);  // offsets 16..63
    cuttest::Put32(fields, 0, 4 * F);   // end
    cuttest::Put32(fields, 4, 0);       // scene side
    cuttest::Put32(fields, 8, 1);       // speed
    cuttest::Put32(fields, 12, 50);     // target percent
    cuttest::Put32(fields, 40, 1);      // hold flag 71
    schedule_.Build({cuttest::GameClipRecord(1, 0, F, 0, fields)}, true);
    std::vector<bool> held;
    for (int frame = 0; frame < 7; ++frame) {
        schedule_.Frames(1);
        held.push_back(vireo::scene::api::TestObjectFlag(object_, 71));
    }
    // Held over the span's three frames (from F to 4F), cleared again by its exit.
    EXPECT_EQ(held, (std::vector<bool>{false, true, true, true, false, false, false}));
}

TEST_F(ActionClipScheduleTest, SpanWithoutActorReportsAtEnterEveryUpdateAndExit) {
    Bytes fields(48, 0);
    cuttest::Put32(fields, 0, 3 * F);
    cuttest::Put32(fields, 4, 1);
    cuttest::Put32(fields, 8, 6);
    schedule_.Build({cuttest::GameClipRecord(1, 0, F, 0, fields)}, false);
    schedule_.Frames(6);
    // Enter and exit say the vibration switch was set anyway; the updates that it was ignored.
    EXPECT_EQ(Reports("ユーザーデータがないのですがエフェクトカメラ振動無効を設定しました　カテゴリ<1>プロパティ<6>"), 1);
    EXPECT_EQ(Reports("ユーザーデータがないので無視します　カテゴリ<1>プロパティ<6>"), 1);  // listed once
}

}  // namespace

#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneActorParts.h>
#include <app/common/scene/SceneObjects.h>

namespace {

// A scene-side prop clip reaches the bound actor's main action part with the record's
// operands: category 32 and 31 switch the prop state, 17 shows the mesh group of the number
// operand; a battle-side clip leaves the actor alone.
TEST_F(ActionClipSceneTest, SceneSidePropClipsReachTheActorsActionPartWithTheRecordsOperands) {
    vireo::scene::SceneActor* actor = scene_->findActor(object_);
    ASSERT_NE(actor, nullptr);
    vireo::scene::SceneActorActionController controller;
    actor->actionController = &controller;
    vireo::scene::SceneActorActionPlayer* part = controller.getPart(0);
    ASSERT_NE(part, nullptr);
    part->setMeshGroupMaskB(0);
    schedule_.Build({cuttest::ActionPropClipRecord(0, 0, F, 0, 0, 32),
                     cuttest::ActionPropClipRecord(0, 0, 2 * F, 1, 0, 17, 5, 0, "body_a"),
                     cuttest::ActionPropClipRecord(0, 0, 3 * F, 2, 1, 31),
                     cuttest::ActionPropClipRecord(0, 0, 4 * F, 3, 0, 31)},
                    true);
    struct Step {
        bool propState;
        std::int32_t meshB;
    };
    std::vector<Step> steps;
    for (int frame = 0; frame < 6; ++frame) {
        schedule_.Frames(1);
        steps.push_back({(part->stateWord() & 2u) != 0, part->meshGroupMaskB()});
    }
    const Step want[] = {{true, 0}, {false, 0}, {false, 0x20}, {false, 0x20}, {true, 0x20}, {true, 0x20}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(steps[k].propState, want[k].propState) << k;
        EXPECT_EQ(steps[k].meshB, want[k].meshB) << k;
    }
    schedule_.Clear();
    actor->actionController = nullptr;
    // A stale handle and a null record are nothing.
    EXPECT_EQ(vireo::scene::api::DoActorProperty(object_ + 0x10000, 0, 31, nullptr), 0);
}

}  // namespace
