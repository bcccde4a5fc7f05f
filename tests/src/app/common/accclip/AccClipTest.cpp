// The action clips: the registration table over the global registry's engine entries, the
// span weight, the prop clip's filter rule and the clips on a schedule whose proxy is bound to
// an engine actor linked to a scene object (the scene's posts read from its call queue).
#include <app/common/accclip/AccClipDamageSourceNames.h>
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/accclip/AccClipVireoBattle.h>
#include <app/common/accclip/AccClipVireoBtDamageSource.h>
#include <app/common/accclip/AccClipVireoActionProp.h>
#include <app/common/accclip/AccClipVireoEffect.h>
#include <app/common/accclip/AccClipVireoShake.h>
#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/object/CameraVibrationManager.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/cinema/cutclip/CutClipFieldAction.h>
#include <app/common/cinema/cutclip/CutClipRegistry.h>
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>
#include <app/common/cinema/cutclip/CutClipVireoResource.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/KaxControl/Controls/CameraShake/CameraShake.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Plugins/SwitchClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../../kiva/common/NullActor.h"
#include "../../../../kiva/memory/MovableTestSupport.h"
#include "../effect/EffectDoubles.h"
#include "../scene/SceneFixture.h"
#include <writers/ClipCurvesWriter.h>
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
    EXPECT_EQ(ac::registerActionClips(clips), 33);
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
        {"VireoBtDamageSourceClip", &S::CreateClip<ac::VireoBtDamageSourceClip>, nullptr},
        {"VireoBtDamageSourceClip2", &S::CreateClip<ac::VireoBtDamageSourceClip2>, nullptr},
        {"VireoBtWeaponDamageSourceClip", &S::CreateClip<ac::VireoBtWeaponDamageSourceClip>, nullptr},
        {"VireoBtAiClip", &S::CreateClip<ac::VireoBtAiClip>, nullptr},
        {"PhysicsEnableClip", &S::CreateClip<ac::VireoPhysicsGomiClip>, &S::CreateClip<ac::VireoPhysicsGomiClip>},
        {"PhysicsResetClip", &S::CreateClip<ac::VireoPhysicsResetClip>, &S::CreateClip<ac::VireoPhysicsResetClip>},
        {"VireoCharaVfxShowHideClip", &S::CreateClip<ac::VireoCharaVfxShowHideClip>, nullptr},
        {"VireoSpecialEffectClip", &S::CreateClip<ac::VireoSpecialEffectClip>, nullptr},
        {"VireoShakeClip", &S::CreateClip<ac::VireoShakeClip>, nullptr},
        {"VireoCameraVibrationClip", &S::CreateClip<ac::VireoCameraVibrationClip>,
         &S::CreateClip<ac::VireoCameraVibrationClip>},
        {"FaObjOnOffClip", &S::CreateClip<vireo::cinema::cutclip::FaObjOnOffClip>, nullptr},
        {"FieldActionEndCancelClip", &S::CreateClip<vireo::cinema::cutclip::FieldActionEndCancelClip>, nullptr},
        {"RandomHeightOffsetClip", &S::CreateClip<vireo::cinema::cutclip::RandomHeightOffsetClip>, nullptr},
        // The scene objects' forms act at once (the cutscene player's defer to the scene).
        {"VireoPhysicsOnOffClip", &S::CreateClip<vireo::cinema::clip::VireoPhysicsOnOffClip>, nullptr},
        {"VireoFacialEmoteClip", &S::CreateClip<vireo::clip::VireoFacialEmoteClip>, nullptr},
        {"VireoResourceClip", &S::CreateClip<vireo::cinema::cutclip::VireoResourceClip>,
         &S::CreateClip<vireo::cinema::cutclip::VireoResourceClip>},
    };
    for (const Case& c : cases) EXPECT_EQ(clips.Find(c.name), c.afterStart) << c.name;
    ac::unregisterActionClips(clips);
    for (const Case& c : cases) EXPECT_EQ(clips.Find(c.name), c.afterShutdown) << c.name;

    // A name already present keeps its first entry (only the replaced engine names are erased
    // first), and shutdown does not take out an entry that is not the game's.
    S::RegistClassFactory<S::IClip> early;
    ASSERT_TRUE(early.Regist("VireoShakeClip", &S::CreateClip<Pl::MovePosClip>));
    EXPECT_EQ(ac::registerActionClips(early), 32);
    EXPECT_EQ(early.Find("VireoShakeClip"), &S::CreateClip<Pl::MovePosClip>);
    ac::unregisterActionClips(early);
    EXPECT_EQ(early.Find("VireoShakeClip"), &S::CreateClip<Pl::MovePosClip>);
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

// The cutscenes' property clip: the cinema's registry row creates it once the action clips
// have registered (a schedule's record that does not fit is left out before, and after their
// shutdown), over a private copy of its record.
TEST(ActionPropClip, TheCutscenesPropClipIsThisClipOverItsOwnRecordCopy) {
    Eng::Cut::ClipCreate row = nullptr;
    for (const vireo::cinema::cutclip::GameClipClass& c : vireo::cinema::cutclip::gameClipClasses())
        if (std::string(c.name) == "VireoActionPropClip") row = c.create;
    ASSERT_NE(nullptr, row);
    Bytes record = cuttest::GameClipRecord(0, 0, 0, 0, PropFields(0, 7));
    std::uint32_t size = 0;
    vireo::cinema::cutclip::setActionPropClipCreate(nullptr);
    EXPECT_EQ(nullptr, row(record.data(), S::TypeEntry{}, nullptr, &size));
    EXPECT_EQ(Eng::Cut::kRecordMisfit, size) << "no action clips: left out";

    S::RegistClassFactory<S::IClip> clips;
    ac::registerActionClips(clips);
    size = 0;
    row(record.data(), S::TypeEntry{}, nullptr, &size);
    std::uint32_t own = 0;
    S::CreateClip<ac::VireoCinemaActionPropClip>(record.data(), S::TypeEntry{}, nullptr, &own);
    EXPECT_EQ(own, size) << "the row sizes the cinema's class";
    ac::unregisterActionClips(clips);
    size = 0;
    row(record.data(), S::TypeEntry{}, nullptr, &size);
    EXPECT_EQ(Eng::Cut::kRecordMisfit, size) << "the action clips went";

    ac::VireoCinemaActionPropClip clip(record.data(), S::TypeEntry{});
    EXPECT_NE(record.data(), clip.GetClipData());
    EXPECT_EQ(7, clip.property());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.nameBytes())), "prop_name");
    record[ac::VireoActionPropClipData::kName] = 'X';
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(clip.nameBytes())), "prop_name") << "its own copy";
}

// An engine actor linked to a scene object.
class LinkedActor : public kivatest::NullActor, public vireo::scene::ISceneObjectLinkProvider {
public:
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    bool IsUpdateEnabled() override { return active; }
    // Without named joints every name is joint 0 at the origin.
    std::int32_t FindJoint(const char* name) override {
        if (joints.empty()) return 0;
        const auto found = joints.find(name);
        return found == joints.end() ? -1 : found->second;
    }
    void GetJointWorldMatrix(Eng::Math::Matrix44& out, std::int32_t joint) override {
        out = Eng::Math::Matrix44();
        out[3] = Eng::Math::Vector(float(joint), 2.0f * float(joint), 3.0f, 1.0f);
    }
    vireo::scene::SceneObjectLink link{kObject, -1};
    bool active = true;
    std::map<std::string, std::int32_t> joints;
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
        BuildWith({"ProxyActor", "VireoActionPropClip", "VireoActionPropSpanClip"}, {{1, 1}, {2, 1}}, {}, list,
                  linked);
    }
    // Clip type k is string k + 1 at the revision given; resource names from `names`.
    void BuildWith(const std::vector<std::string>& strings,
                   const std::vector<std::pair<std::uint16_t, std::uint8_t>>& clipTypes,
                   const std::vector<std::string>& names, const std::vector<Bytes>& list, bool linked) {
        Clear();
        cuttest::ScheduleSpec s;
        s.strings = strings;
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
        s.clipTypes = clipTypes;
        if (!names.empty()) {
            s.resourceIds.clear();
            for (const std::string& n : names) s.resourceIds.push_back({n, 0x737063});
        }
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
        if (linked)
            static_cast<S::ActorBase*>(scheduler->GetActor(0))
                ->AsProxy()
                ->BindEngineActor(bound ? bound : static_cast<Eng::Common::ISceneObject::IActor*>(&engine));
        scheduler->SetStatus(S::kPlaying);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler->Execute();
    }

    LinkedActor engine;
    // Bound in the engine actor's place when set.
    Eng::Common::ISceneObject::IActor* bound = nullptr;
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

#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/object/SceneObjects.h>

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
    const Bytes record = cuttest::ActionPropClipRecord(0, 0, 0, 0, 0, 32);
    actor->actionController = &controller;
    EXPECT_EQ(vireo::scene::api::DoActorProperty(object_ + 0x10000, 0, 32, record.data()), 0);
    EXPECT_EQ(vireo::scene::api::DoActorProperty(object_, 0, 32, nullptr), 0);
    EXPECT_TRUE((part->stateWord() & 2u) != 0);  // neither reached the part
    actor->actionController = nullptr;
}

}  // namespace

#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCommand.h>
#include <util/lib_gf/ProgramRandom.h>

namespace {

namespace cc = vireo::cinema::cutclip;

TEST(FaObjOnOffClip, SpecListsSplitAtBlanksIntoNamesOfFifteenCharacters) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
        bool tooMany;
    };
    const Case cases[] = {
        {"c101 c102  c103", {"c101", "c102", "c103"}, false},
        {"", {}, false},
        {"   ", {}, false},
        {" a ", {"a"}, false},
        {"abcdefghijklmnopq r", {"abcdefghijklmno", "r"}, false},
        {"a b c d e f g h i j k l m n o p q", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
                                              "o", "p"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        FixedName out[16];
        bool tooMany = false;
        const std::size_t length = std::strlen(c.list);
        const std::int32_t n = cc::splitSpecList(reinterpret_cast<const std::uint8_t*>(c.list), length, out, tooMany);
        ASSERT_EQ(n, static_cast<std::int32_t>(c.names.size()));
        for (std::int32_t k = 0; k < n; ++k) EXPECT_STREQ(out[k].c_str(), c.names[k].c_str());
        EXPECT_EQ(tooMany, c.tooMany);
    }
}

// The field-action clips on a schedule whose actor is linked to a scene actor; the scene's
// posts read back from its list.
class FieldActionClipTest : public ActionClipSceneTest {
protected:
    void SetUp() override {
        ActionClipSceneTest::SetUp();
        for (std::int32_t slot = 0; slot < vireo::field::FieldCharaPopManager::kCharaSlots; ++slot)
            vireo::field::FieldCharaPopManager::instance().setLoadedSpec(slot, FixedName{});
        vireo::field::FieldCharaPopManager::instance().setLoadedSpec(0, FixedName::fromText("c101"));
        vireo::field::FieldCharaPopManager::instance().setLoadedSpec(1, FixedName::fromText("c102"));
        vireo::field::FieldCharaPopManager::instance().setLoadedSpec(2, FixedName::fromText("c103"));
        vireo::scene::SceneActor* actor = scene_->findActor(object_);
        ASSERT_NE(actor, nullptr);
        actor->actionController = &controller_;
        takePosted();
    }
    void TearDown() override {
        schedule_.Clear();
        if (vireo::scene::SceneActor* actor = scene_->findActor(object_)) actor->actionController = nullptr;
        for (std::int32_t slot = 0; slot < vireo::field::FieldCharaPopManager::kCharaSlots; ++slot)
            vireo::field::FieldCharaPopManager::instance().setLoadedSpec(slot, FixedName{});
        ActionClipSceneTest::TearDown();
    }
    // Resource names: 0 the three-name list, 1 an empty list, 2 a spec nobody loaded, 3 an
    // attach point.
    void Build(const std::vector<Bytes>& clips, std::uint8_t endCancelRevision = 2, bool linked = true) {
        schedule_.BuildWith({"ProxyActor", "FaObjOnOffClip", "FieldActionEndCancelClip", "RandomHeightOffsetClip"},
                            {{1, 1}, {2, endCancelRevision}, {3, 1}}, {"c101 c102  c103", "", "c999", "for_vfx_01"},
                            clips, linked);
    }
    // The scene's list-0 commands since the last call.
    std::vector<vireo::scene::SceneCommand> Listed() {
        const std::vector<vireo::scene::SceneCommand> all = scene_->listedCommands(0);
        std::vector<vireo::scene::SceneCommand> out(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
        seen_ = all.size();
        return out;
    }
    std::vector<vireo::scene::SceneApiCall> takePosted() {
        Listed();
        return vireo::scene::testing::takeCommands();
    }
    vireo::scene::SceneActorActionController controller_;
    std::size_t seen_ = 0;
};

std::string Describe(const std::vector<vireo::scene::SceneCommand>& commands) {
    std::string text;
    for (const vireo::scene::SceneCommand& c : commands) {
        text += std::to_string(c.id);
        if (c.id == 160) text += std::string(":") + c.slots[2].asName().c_str() + "@" + std::to_string(c.arg(3));
        if (c.id == 213) text += ":" + std::to_string(c.arg(1)) + "/" + std::to_string(c.slots[2].asFloat()) + "/" +
                                 std::to_string(c.arg(3));
        if (c.id == 160 || c.id == 167 || c.id == 214) text += "/" + std::to_string(c.arg(1));
        text += " ";
    }
    return text;
}

TEST_F(FieldActionClipTest, PropSlotAttachAndDetachByFlagsFadeAndSlotState) {
    struct Case {
        const char* what;
        Bytes clip;
        bool occupied;
        const char* posts;
        const char* report;
    };
    const std::string point = "81";  // "for_vfx_01"
    const std::string fadeIn = "213:8/0.000000/0 213:8/0.500000/1 ";
    std::map<std::string, std::uint32_t> colours;
    const Case cases[] = {
        {"attach", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 1, 0, 3), false, "160:c101@" , nullptr},
        {"occupied slot", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 1, 0, -1), true, "167/8 160:c101@0/8 ",
         nullptr},
        {"fade 15", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 1, 0, -1, 15), false, "160:c101@0/8 ", nullptr},
        {"detach", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, false, 2, 0), false, "167/9 ", nullptr},
        {"detach fade", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, false, 0, 0, -1, 15), false,
         "213:7/0.500000/0 214/7 ", nullptr},
        {"empty list", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 0, 1), false, "",
         "へのFAオブジェクトのキャラスペックIDが指定されていません。"},
        {"past the table", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 0, 9), false, "",
         "へのFAオブジェクトのキャラスペックIDが指定されていません。"},
        {"not loaded", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 0, 2), false, "",
         "<c999>へのFAオブジェクトのキャラスペックIDが準備されていないので諦めた。"},
        {"slot 3", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 3, 0), false, "",
         "へのFAオブジェクトのスロットが不正な値<3>です。"},
        {"slot -1", cuttest::FaObjOnOffClipRecord(0, 0, F, 0, false, -1, 0), false, "",
         "へのFAオブジェクトのスロットが不正な値<-1>です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vireo::testing::clearScreenMessages();
        if (c.occupied) {
            ASSERT_TRUE(controller_.createPart(8));
            controller_.setPartSpecName(8, FixedName::fromText("c500"));
        }
        ::Gf::randomSeed(7);
        const std::int32_t pick = ::Gf::randomIndex(3);
        ::Gf::randomSeed(7);
        Build({c.clip});
        schedule_.Frames(3);
        std::string posts = Describe(Listed());
        // The pick among the three is the seeded one.
        const std::string picked = std::string("c10") + char('1' + pick);
        std::string want = c.posts;
        if (want.rfind("160:c101@", 0) == 0 || want.find(" 160:c101@") != std::string::npos)
            want.replace(want.find("c101"), 4, picked);
        if (std::string(c.what) == "attach") want += point + "/8 ";
        if (std::string(c.what) == "fade 15") want += fadeIn;
        EXPECT_EQ(posts, want);
        EXPECT_EQ(Reports("FAオブジェクト"), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_EQ(Reports(c.report), 1);
            for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
                vireo::ScreenMessage m{};
                if (vireo::getScreenMessage(row, &m) && std::strstr(m.text, c.report)) colours[c.what] = m.colour;
            }
        }
        schedule_.Clear();
        if (c.occupied) controller_.setPartSpecName(8, FixedName{});
    }
    // A spec the population has not loaded is listed in the highlighted colour.
    ASSERT_EQ(colours.count("not loaded"), 1u);
    EXPECT_NE(colours["not loaded"], colours["empty list"]);
    EXPECT_EQ(colours["empty list"], colours["slot 3"]);
}

TEST_F(FieldActionClipTest, SeededPicksCoverEveryNameOfTheList) {
    std::set<std::string> picked;
    for (std::uint32_t seed = 1; seed <= 40 && picked.size() < 3; ++seed) {
        ::Gf::randomSeed(seed);
        Build({cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 0, 0)});
        schedule_.Frames(3);
        for (const vireo::scene::SceneCommand& c : Listed())
            if (c.id == 160) picked.insert(c.slots[2].asName().c_str());
        schedule_.Clear();
    }
    EXPECT_EQ(picked, (std::set<std::string>{"c101", "c102", "c103"}));
}

TEST_F(FieldActionClipTest, ABrokenScheduleIsReportedOnceAndChangesNothing) {
    Build({cuttest::FaObjOnOffClipRecord(0, 0, F, 0, true, 0, 0),
           cuttest::RandomHeightOffsetClipRecord(2, 0, F, 4 * F, 1, 1.5f, 2.5f)},
          2, false);
    schedule_.Frames(6);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(Reports("FaObjOnOffClip: actor 0 of the schedule has no bound character"), 1);
    EXPECT_EQ(Reports("RandomHeightOffsetClip: actor 0 of the schedule has no bound character"), 1);
}

TEST_F(FieldActionClipTest, EndCancelHoldsTheSwitchOverItsSpanAndRevisionOneEndsAtItsStart) {
    struct Case {
        std::uint8_t revision;
        std::vector<std::int32_t> switchByFrame;
    };
    const Case cases[] = {
        {2, {5, 1, 1, 1, 0, 0}},
        {1, {5, 0, 0, 0, 0, 0}},  // entered and left in its start frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.revision));
        controller_.setActionEndCancel(5);
        Build({cuttest::FieldActionEndCancelClipRecord(1, 0, F, 4 * F, 0)}, c.revision);
        std::vector<std::int32_t> seen;
        for (int frame = 0; frame < 6; ++frame) {
            schedule_.Frames(1);
            seen.push_back(controller_.actionEndCancel());
        }
        EXPECT_EQ(seen, c.switchByFrame);
        schedule_.Clear();
    }
}

TEST_F(FieldActionClipTest, HeightOffsetSetsBothFloatsEveryUpdateAndGivesTheEnterValuesBack) {
    Build({cuttest::RandomHeightOffsetClipRecord(2, 0, F, 3 * F, 0, 1.5f, -2.0f)});
    schedule_.Frames(5);
    std::string text;
    for (const vireo::scene::SceneCommand& c : Listed())
        if (c.id == 246) text += std::to_string(c.slots[1].asFloat()) + "/" + std::to_string(c.arg(2)) + " ";
    // An update in each of its three frames, then the exit gives back what the actor had at
    // enter (a fresh actor's floats are 0).
    EXPECT_EQ(text, "1.500000/2 -2.000000/3 1.500000/2 -2.000000/3 1.500000/2 -2.000000/3 0.000000/2 0.000000/3 ");
}

}  // namespace

namespace {

// The span's speed goes to the whole character (99) while the schedule-name flag is clear:
// back to 1.0 at enter and exit and the weight each update; with the flag and a schedule
// name of two characters or fewer no speed changes, only flag 71.
TEST_F(ActionClipSceneTest, SpeedSpanSetsTheCharactersSpeedFactorUnlessItNamesTheScheduleAction) {
    struct Case {
        std::int32_t byName;
        std::string speeds;
    };
    const Case cases[] = {
        // Enter, the updates of frames 1-5 (ease-in 2 and out 2 to 50 %), exit.
        {0, "1.000 1.000 0.750 0.500 0.750 1.000 1.000 "},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byName);
        cuttest::ActionPropSpan span;
        span.property = 1;
        span.targetPercent = 50;
        span.easeIn = 2;
        span.easeOut = 2;
        span.holdFlag = 1;
        span.byScheduleName = c.byName;
        schedule_.Build({cuttest::ActionPropSpanClipRecord(1, 0, F, 5 * F, 0, span)}, true);
        std::vector<vireo::scene::SceneCommand> seen;
        std::size_t listed = scene_->listedCommands(0).size();
        std::vector<bool> held;
        for (int frame = 0; frame < 4; ++frame) {
            schedule_.Frames(1);
            held.push_back(vireo::scene::api::TestObjectFlag(object_, 71));
        }
        schedule_.Frames(3);
        std::string speeds;
        const std::vector<vireo::scene::SceneCommand> all = scene_->listedCommands(0);
        for (std::size_t k = listed; k < all.size(); ++k) {
            EXPECT_NE(all[k].id, 274);
            if (all[k].id != 99) continue;
            char text[16];
            std::snprintf(text, sizeof text, "%.3f ", all[k].slots[1].asFloat());
            speeds += text;
            EXPECT_EQ(all[k].arg(2), 0);
        }
        EXPECT_EQ(speeds, c.speeds);
        EXPECT_EQ(held, (std::vector<bool>{false, true, true, true}));
        EXPECT_FALSE(vireo::scene::api::TestObjectFlag(object_, 71));
        schedule_.Clear();
    }
}

}  // namespace

namespace {

// The effects' camera shakes are off from the span's enter to its exit, with or without the
// bound actor, and another span's property leaves them alone.
TEST_F(ActionClipSceneTest, TheVibrationSpanSwitchesTheEffectCameraShakesOffUntilItsExit) {
    namespace shake = vireo::effect::KaxControl::Controls::CameraShake;
    struct Case {
        bool linked;
        std::int32_t property;
        std::vector<bool> on;  // after each of six frames
    };
    // The span enters at frame 2 (its start) and exits at frame 4 (its end).
    const std::vector<bool> spanned = {true, false, false, true, true, true};
    const Case cases[] = {
        {false, 6, spanned},
        {true, 6, spanned},
        {true, 5, std::vector<bool>(6, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "linked " << c.linked << " property " << c.property);
        shake::setCameraShakeEnabled(true);
        Bytes fields(48, 0);
        cuttest::Put32(fields, 0, 3 * F);
        cuttest::Put32(fields, 4, 1);
        cuttest::Put32(fields, 8, c.property);
        schedule_.Build({cuttest::GameClipRecord(1, 0, F, 0, fields)}, c.linked);
        std::vector<bool> on;
        for (int frame = 0; frame < 6; ++frame) {
            schedule_.Frames(1);
            on.push_back(shake::cameraShakeEnabled());
        }
        EXPECT_EQ(on, c.on);
        schedule_.Clear();
    }
    shake::setCameraShakeEnabled(true);
}

// Operations 0 and 1 set and clear the effect flags 39-41 of the bound object as listed;
// the other operations leave them.
TEST_F(ActionClipSceneTest, CharaVfxShowHideSetsAndClearsTheEffectFlags) {
    struct Case {
        std::int32_t operation, keep;
        bool start;  // every flag's value before
        bool f39, f40, f41;
    };
    const Case cases[] = {
        {0, 0, true, false, false, false},  {1, 0, false, true, false, true}, {1, 1, false, true, true, false},
        {1, 1, true, true, true, false},    {2, 0, true, true, true, true},   {4, 0, false, false, false, false},
        {7, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + "/" + std::to_string(c.keep) + "/" + std::to_string(c.start));
        for (std::int64_t flag : {39, 40, 41}) {
            if (c.start)
                vireo::scene::api::SetObjectFlag(object_, flag);
            else
                vireo::scene::api::ClearObjectFlag(object_, flag);
        }
        Bytes fields(12, 0);
        cuttest::Put32(fields, 0, std::uint32_t(c.operation));
        cuttest::Put32(fields, 8, std::uint32_t(c.keep));
        schedule_.BuildWith({"ProxyActor", "VireoCharaVfxShowHideClip"}, {{1, 1}}, {},
                            {cuttest::GameClipRecord(0, 0, F, 0, fields)}, true);
        schedule_.Frames(3);
        EXPECT_EQ(vireo::scene::api::TestObjectFlag(object_, 39), c.f39);
        EXPECT_EQ(vireo::scene::api::TestObjectFlag(object_, 40), c.f40);
        EXPECT_EQ(vireo::scene::api::TestObjectFlag(object_, 41), c.f41);
        schedule_.Clear();
    }
}

// The scene side's property 0 replays the part actions of slot 0 at the span's enter and sets
// every part's state by actor operation 10 at its exit; unbound, neither.
TEST_F(ActionClipSceneTest, SceneSpanPropertyZeroReplaysThePartActionsAndSetsTheirStateAtExit) {
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        vireo::scene::testing::takeCommands();
        Bytes fields(48, 0);
        cuttest::Put32(fields, 0, 3 * F);  // end
        cuttest::Put32(fields, 4, 0);      // scene side
        cuttest::Put32(fields, 8, 0);      // property 0
        schedule_.Build({cuttest::GameClipRecord(1, 0, F, 0, fields)}, linked);
        std::vector<std::string> seen;
        for (int frame = 0; frame < 6; ++frame) {
            schedule_.Frames(1);
            for (const vireo::scene::SceneApiCall& call : vireo::scene::testing::takeCommands()) {
                const std::string name = call.call;
                if (name != "ReplayActorPartActions" && name != "ActorOperation") continue;
                EXPECT_EQ(call.object, object_);
                seen.push_back(std::to_string(frame) + " " + name + " " + std::to_string(call.values[0]) + " " +
                               std::to_string(call.values[1]));
            }
        }
        const std::vector<std::string> bound = {"1 ReplayActorPartActions 0 0", "3 ActorOperation 10 1"};
        EXPECT_EQ(seen, linked ? bound : std::vector<std::string>{});
        schedule_.Clear();
    }
}

// A game actor of the engine, linked to a scene object: the effects' owner-record queries
// name it.
class LinkedGameActor : public Eng::Fw::SceneObject::Actor, public vireo::scene::ISceneObjectLinkProvider {
public:
    explicit LinkedGameActor(std::int32_t object) : Actor("chara", 1, nullptr), link{object, -1} {}
    const vireo::scene::SceneObjectLink* sceneLink() const override { return &link; }
    vireo::scene::SceneObjectLink link;
};

class RecordingEffects final : public vireo::effect::IEngineEffectFactory {
public:
    using IEffect = Eng::Common::ISceneObject::IEffect;
    IEffect* createFromResource(void*, std::uint32_t) override { return &made.emplace_back(); }
    std::int32_t createFromLeaf(void*, std::int32_t, IEffect** out) override {
        *out = &made.emplace_back();
        return 0;
    }
    std::deque<effect_test::RecordingEffect> made;
};

class OwnerRecords final : public vireo::effect::IEffectServices {
public:
    std::int32_t getHandleOfKivaActor(const Actor* actor) override { return actor == owner ? object : -1; }
    std::int32_t getPartIndexOfKivaActor(const Actor* actor) override { return actor == owner ? 0 : -1; }
    const Actor* owner = nullptr;
    std::int32_t object = -1;
};

Eng::Dw::SceneGraph::Resource::ResourceNode* gEffectNode = nullptr;
void* findEffectNode(const FixedName&, std::int32_t, std::int32_t) { return gEffectNode; }
std::uint32_t plentyFree() { return 64u << 20; }

// The show/hide clip over a real effect manager: the effects of the bound character and of
// another object, one schedule per operation, the queued effect commands read back.
TEST_F(ActionClipSceneTest, CharaVfxShowHideQueuesTheEffectCommandsOfEachOperation) {
    namespace fx = vireo::effect;
    using M = fx::EffectManager;
    Eng::Dw::SceneGraph::Resource::ResourceNode node;
    node.SetResourceType(Eng::Dw::SceneGraph::Resource::MakeTypeCode("veff"));
    gEffectNode = &node;
    fx::setEffectResourceNodeFinder(&findEffectNode);
    LinkedGameActor chara(object_);
    OwnerRecords owners;
    owners.owner = &chara;
    owners.object = object_;
    fx::setEffectServices(&owners);
    RecordingEffects factory;
    auto manager = std::make_unique<M>();
    manager->setupFromConfiguration();
    manager->setEngineEffectFactory(&factory);
    manager->setFreeBytesQuery(&plentyFree);
    auto play = [](std::int32_t bind) {
        fx::EffectCreateInfo i;
        i.reset();
        i.resourceName = FixedName::fromText("fx_aura");
        i.leafId = 1;
        i.bindHandle = bind;
        return fx::playEffect(i);
    };
    const std::int32_t mine = play(object_);
    const std::int32_t other = play(object_ + 1);
    manager->update();
    ASSERT_TRUE(manager->hasEngineEffect(mine) && manager->hasEngineEffect(other));
    auto drain = [&] {
        std::vector<std::string> out;
        for (fx::EffectCommand* c : manager->takeCommands([](std::uint32_t) { return true; })) {
            char text[64];
            std::snprintf(text, sizeof text, "%u %s %d %d %d %.1f", c->id, c->handle == mine ? "mine" : "other",
                          c->words[0], c->words[1], c->words[2], double(c->values[0]));
            out.push_back(text);
            M::freeCommand(c);
        }
        return out;
    };
    drain();
    struct Case {
        std::int32_t operation, keep;
        float time;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {0, 0, 0.0f, {"12 mine 1 0 1 0.0", "18 mine 1 1 0 0.0"}},
        {1, 0, 0.0f, {"12 mine 0 0 1 0.0", "18 mine 0 1 0 0.0"}},
        {1, 1, 0.0f, {"12 mine 0 0 1 0.0", "18 mine 1 1 0 0.0"}},  // kept shown: the reason goes
        {2, 0, 0.0f, {"16 mine 0 0 0 0.0"}},
        {3, 0, 0.0f, {"7 mine 0 0 0 0.0"}},
        {4, 0, 250.0f, {"15 mine 0 0 0 250.0"}},
        {7, 0, 0.0f, {}},
    };
    schedule_.bound = &chara;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + "/" + std::to_string(c.keep));
        Bytes fields(12, 0);
        cuttest::Put32(fields, 0, std::uint32_t(c.operation));
        cuttest::Put32(fields, 4, std::bit_cast<std::uint32_t>(c.time));
        cuttest::Put32(fields, 8, std::uint32_t(c.keep));
        schedule_.BuildWith({"ProxyActor", "VireoCharaVfxShowHideClip"}, {{1, 1}}, {},
                            {cuttest::GameClipRecord(0, 0, F, 0, fields)}, true);
        schedule_.Frames(3);
        EXPECT_EQ(drain(), c.queued);
        schedule_.Clear();
    }
    // Without its game actor the character's own effects are left alone by 2-4.
    schedule_.bound = nullptr;
    for (std::int32_t operation : {2, 3, 4}) {
        Bytes fields(12, 0);
        cuttest::Put32(fields, 0, std::uint32_t(operation));
        schedule_.BuildWith({"ProxyActor", "VireoCharaVfxShowHideClip"}, {{1, 1}}, {},
                            {cuttest::GameClipRecord(0, 0, F, 0, fields)}, true);
        schedule_.Frames(3);
        EXPECT_TRUE(drain().empty()) << operation;
        schedule_.Clear();
    }
    manager->terminate();
    manager.reset();
    fx::setEffectServices(nullptr);
    fx::setEffectResourceNodeFinder(nullptr);
    gEffectNode = nullptr;
}

// The physics reset asks every action part of the bound actor for a reset of amount 1.0.
TEST_F(ActionClipSceneTest, PhysicsResetAsksEveryActionPartOfTheBoundActor) {
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        vireo::scene::testing::takeCommands();
        schedule_.BuildWith({"ProxyActor", "PhysicsResetClip"}, {{1, 1}}, {},
                            {cuttest::GameClipRecord(0, 0, F, 0, Bytes(4, 0))}, linked);
        schedule_.Frames(3);
        std::vector<vireo::scene::SceneApiCall> calls;
        for (const vireo::scene::SceneApiCall& call : vireo::scene::testing::takeCommands())
            if (std::string(call.call) == "SetActorPartsMask") calls.push_back(call);
        ASSERT_EQ(calls.size(), linked ? 1u : 0u);
        if (linked) {
            EXPECT_EQ(calls[0].object, object_);
            EXPECT_EQ(std::uint32_t(calls[0].values[0]), 0x7FFFFFFFu);
            EXPECT_EQ(calls[0].reals[0], 1.0f);
        }
        schedule_.Clear();
    }
}

// The special-effect clip stays active past its frame until the schedule ends.
TEST_F(ActionClipScheduleTest, SpecialEffectClipStaysActiveUntilTheScheduleEnds) {
    schedule_.BuildWith({"ProxyActor", "VireoSpecialEffectClip"}, {{1, 1}}, {},
                        {cuttest::GameClipRecord(0, 0, F, 0, Bytes(20, 0))}, false);
    schedule_.Frames(5);
    S::ClipBase* clip = schedule_.scheduler->GetClip(0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetWaiting(), 2);
    EXPECT_LT(clip->GetState(), 3);  // neither exited nor released
}

}  // namespace

namespace {

// The joint name must end inside the record: a name that runs to the record's end without a
// terminator is refused, and nothing past the record is read (the cases sit at the end of a
// heap block, so AddressSanitizer sees any overrun).
TEST(CameraVibrationClip, JointNameMustEndInsideTheRecord) {
    struct Case {
        std::size_t length;  // the record's data end
        std::string tail;    // bytes from 28 on
        const char* name;    // null: refused
    };
    const Case cases[] = {
        {32, std::string("Hip\0", 4), "Hip"},
        {32, std::string("Hips", 4), nullptr},
        {40, std::string("R_hand\0\0", 8), "R_hand"},
        {40, std::string("R_hand_1_abc", 12), nullptr},
        {28, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[c.length]());
        std::memcpy(record.get() + 28, c.tail.data(), c.tail.size());
        const char* name = nullptr;
        EXPECT_EQ(ac::vibrationJointName(record.get(), c.length, name), c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(name, c.name);
        } else {
            EXPECT_EQ(name, nullptr);
        }
    }
}

}  // namespace

namespace {

namespace Alt = Eng::Memory::Alternative;
namespace SG = Eng::Dw::SceneGraph;

// A shake schedule loaded as a cutscene resource node (its block is what the curves are carved
// from): one block of 8 frames, the shake clip from frame 0 to frame 4.
struct ShakeSchedule {
    ShakeSchedule() {
        ac::registerActionClips(clips_);
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    ~ShakeSchedule() {
        Clear();
        Alt::SetResourceSeparateHeap(nullptr);
    }
    void Clear() {
        scheduler_.reset();
        object_.reset();
        node_.Reset();
    }
    // tx rises one a frame, ty holds 2, no tz.
    static Bytes ShakeCurves(const char* group = "Shake") {
        return cuttest::WriteClipCurves({cuttest::CurveGroup{group, {{"tx", {0, 1}}, {"ty", {2, 0}}}}});
    }
    ac::VireoShakeClip* Build(std::uint32_t index, const std::vector<Bytes>& entries,
                              const std::vector<std::int64_t>& sizes = {}, bool fieldCamera = true,
                              bool cinemaCamera = true) {
        Clear();
        cuttest::ScheduleSpec s;
        s.strings = {"ProxyActor", "VireoShakeClip"};
        s.actorTypes = {{0, 1}};
        s.actors = {cuttest::ActorRecord(0, 5, 0, Bytes(16, 0))};
        s.clipTypes = {{1, 1}};
        cuttest::BlockSpec b;
        b.length = 8 * F;
        b.clips = {cuttest::ShakeClipRecord(0, 0, 0, 4 * F, 0, index, fieldCamera, cinemaCamera)};
        s.blocks = {b};
        s.extraResources = {{"@FCURVE", cuttest::CurveTable(entries, sizes)}};
        image_ = cuttest::WriteSchedule(s);
        node_ = S::CutSceneResourceNode::CreateCopy(SG::Resource::MakeTypeCode("scb"), image_.data(),
                                                    std::uint32_t(image_.size()), "shake");
        if (!node_ || !node_->GetBinary()) return nullptr;
        S::SchedulerFactory factory(node_.Get(), actors_, clips_);
        scheduler_.reset(factory.Create(-1));
        if (!scheduler_) return nullptr;
        object_ = std::make_unique<P::CutSceneObject>(scheduler_.get());
        scheduler_->SetOwner(object_.get());
        scheduler_->SetStatus(S::kPlaying);
        return dynamic_cast<ac::VireoShakeClip*>(scheduler_->GetClip(0));
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scheduler_->Execute();
    }

    S::RegistClassFactory<S::IClip> clips_;
    S::ActorFactory actors_;
    Bytes image_;
    memtest::SeparateHeap heap_{1 << 20};
    SG::ReferencePtr<S::CutSceneResourceNode> node_;
    std::unique_ptr<S::Scheduler> scheduler_;
    std::unique_ptr<P::CutSceneObject> object_;
};

class ShakeClipTest : public ::testing::Test, protected ShakeSchedule {
protected:
    void SetUp() override {
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
    }
    void TearDown() override {
        Clear();
        Eng::engineLogCallback = saved_;
    }
    Eng::EngineLogFunction saved_ = nullptr;
};

// The offset follows the curves at the clip's elapsed frames (a missing "tz" reads 0) and is
// zero again after the exit.
TEST_F(ShakeClipTest, OffsetFollowsTheShakeCurvesAndIsZeroAfterTheExit) {
    ac::VireoShakeClip* clip = Build(0, {ShakeCurves()});
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetEndTime(), 4 * F);
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        SCOPED_TRACE(frame);
        ASSERT_TRUE(clip->hasCurves());
        const float t = float(clip->GetElapsed()) / float(F);
        EXPECT_NEAR(clip->offset().x, t, 1e-3f);
        EXPECT_NEAR(clip->offset().y, 2.0f, 1e-4f);
        EXPECT_EQ(clip->offset().z, 0.0f);
        EXPECT_EQ(clip->offset().w, 0.0f);
    }
    EXPECT_GT(clip->offset().x, 0.5f);
    Frames(4);
    EXPECT_GE(clip->GetState(), 3);
    EXPECT_EQ(clip->offset().x, 0.0f);
    EXPECT_EQ(clip->offset().y, 0.0f);
}

// A schedule cut short releases the clip: the offset goes back to zero and the curves are let go.
TEST_F(ShakeClipTest, ReleaseResetsTheOffsetAndLetsTheCurvesGo) {
    ac::VireoShakeClip* clip = Build(0, {ShakeCurves()});
    ASSERT_NE(clip, nullptr);
    Frames(3);
    ASSERT_GT(clip->offset().x, 0.5f);
    scheduler_->Reset();
    EXPECT_EQ(clip->GetState(), 4);
    EXPECT_EQ(clip->offset().x, 0.0f);
    EXPECT_EQ(clip->offset().y, 0.0f);
    EXPECT_FALSE(clip->hasCurves());
}

// Curve entries that cannot be read shake nothing: an index past the table, an entry whose
// size is smaller than a curve header or runs past the table, curves without a "Shake" group.
TEST_F(ShakeClipTest, UnreadableCurveEntriesShakeNothing) {
    struct Case {
        const char* what;
        std::uint32_t index;
        std::vector<Bytes> entries;
        std::vector<std::int64_t> sizes;
    };
    const Case cases[] = {
        {"index 99", 99, {ShakeCurves()}, {}},
        {"index past int range", 0x80000000u, {ShakeCurves()}, {}},
        {"entry of 20 bytes", 0, {ShakeCurves()}, {20}},
        {"entry past the table", 0, {ShakeCurves()}, {1 << 20}},
        {"no Shake group", 0, {ShakeCurves("Other")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ac::VireoShakeClip* clip = Build(c.index, c.entries, c.sizes);
        ASSERT_NE(clip, nullptr);
        Frames(3);
        EXPECT_FALSE(clip->hasCurves());
        EXPECT_EQ(clip->offset().x, 0.0f);
        EXPECT_EQ(clip->offset().y, 0.0f);
        EXPECT_EQ(clip->target(), -1);
        Clear();
    }
}

// The current camera is the target unless it is a cinema camera and the record does not ask
// for one.
class ShakeSceneTest : public vireo::scene::test::SceneTest, protected ShakeSchedule {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_ = Eng::engineLogCallback;
        Eng::engineLogCallback = &Quiet;
    }
    void TearDown() override {
        Clear();
        Eng::engineLogCallback = saved_;
        SceneTest::TearDown();
    }
    Eng::EngineLogFunction saved_ = nullptr;
};

TEST_F(ShakeSceneTest, TheCurrentCameraIsTheTargetUnlessACinemaCameraIsRefused) {
    // The cinema's cameras are scene cameras; the first one made is kept.
    struct Cameras : vireo::cinema::CinemaServices {
        std::int32_t createSceneObject(std::int32_t, const char*) override {
            const std::int32_t handle = vireo::scene::api::CreateCamera();
            if (first == -1) first = handle;
            return handle;
        }
        std::int32_t first = -1;
    } services;
    if (!vireo::main::scriptTaskIdsInitialised()) vireo::main::initScriptTaskIds(1);
    vireo::cinema::CinemaController controller(&services);
    vireo::cinema::setCinemaController(&controller);
    controller.cameraManager().createCameras();
    const std::int32_t cinema = services.first;
    ASSERT_TRUE(controller.cameraManager().isCinemaCamera(cinema));
    const std::int32_t plain = vireo::scene::api::CreateCamera();
    ASSERT_GE(cinema, 0);
    ASSERT_GE(plain, 0);
    struct Case {
        std::int32_t camera;
        bool cinemaFlag;
        std::int32_t target;
    };
    for (const Case& c : {Case{plain, false, plain}, Case{cinema, true, cinema}, Case{cinema, false, -1}}) {
        SCOPED_TRACE(c.camera);
        scene_->selectCamera(c.camera, nullptr);
        ac::VireoShakeClip* clip = Build(0, {ShakeCurves()}, {}, false, c.cinemaFlag);
        ASSERT_NE(clip, nullptr);
        Frames(2);
        EXPECT_EQ(clip->target(), c.target);
        EXPECT_NEAR(clip->offset().y, 2.0f, 1e-4f);  // the offset is worked out either way
        Clear();
    }
    controller.cameraManager().destroyCameras();
    vireo::cinema::setCinemaController(nullptr);
}

}  // namespace

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

struct KnownNames {
    std::set<std::string> names;
    static bool Has(const FixedName& name, void* self) {
        return static_cast<KnownNames*>(self)->names.count(std::string(name.c_str())) != 0;
    }
};

// "?" names try the character and action names in a fixed order, with the suffix when one
// follows the "?", then the weapon row; other names are used as they are.
TEST(DamageSourceNames, QuestionMarkNamesResolveInTheirOrder) {
    ac::DamageSourceWeaponRow weapon{};
    weapon.motions[0] = N("run01");
    weapon.sources[0] = N("w_run");
    weapon.motions[1] = N("co_atk01");
    weapon.sources[1] = N("w_common");
    weapon.motions[2] = N("atk01");
    weapon.sources[2] = N("w_plain");
    struct Case {
        const char* name;
        std::set<std::string> known;
        bool withWeapon;
        const char* expected;
    };
    const Case cases[] = {
        {"dmg_x", {}, false, "dmg_x"},
        {"?", {"c001_atk01", "c001atk01", "atk01"}, false, "c001_atk01"},
        {"?", {"c001atk01", "atk01"}, false, "c001atk01"},
        {"?", {"atk01"}, false, "atk01"},
        {"?", {"atk01_b"}, false, ""},
        {"?_b", {"c001_atk01_b", "c001atk01_b", "atk01_b"}, false, "c001_atk01_b"},
        {"?_b", {"c001atk01_b", "atk01_b"}, false, "c001atk01_b"},
        {"?_b", {"atk01_b", "c001_atk01"}, false, "atk01_b"},
        {"?_b", {"c001_atk01"}, false, ""},
        // The weapon row after the sheet: its second motion is the "co_" text, its third the
        // action itself; the earlier motion wins.
        {"?", {}, true, "w_common"},
        {"?_b", {}, true, "w_common"},
        {"?", {"atk01"}, true, "atk01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withWeapon ? " weapon " : " ") + c.expected);
        KnownNames known{c.known};
        const FixedName got = ac::resolveDamageSourceName(N(c.name), N("c001"), N("atk01"),
                                                          c.withWeapon ? &weapon : nullptr, &KnownNames::Has, &known);
        EXPECT_STREQ(got.c_str(), c.expected);
    }
}

// Names of 15 characters (and full 16-byte names without a terminator) compose nothing longer
// than a name: every text that would pass 15 characters is skipped. The names sit in their
// own heap blocks so AddressSanitizer sees a read past their 16 bytes.
TEST(DamageSourceNames, CompositionNeverPassesFifteenCharacters) {
    FixedName composed{};
    EXPECT_TRUE(ac::composeDamageSourceName(composed, "abcdefg", "_", "hijklmn"));
    EXPECT_STREQ(composed.c_str(), "abcdefg_hijklmn");
    EXPECT_FALSE(ac::composeDamageSourceName(composed, "abcdefgh", "_", "hijklmn"));
    EXPECT_TRUE(composed.isEmpty());
    EXPECT_TRUE(ac::composeDamageSourceName(composed, "co_", "abcdefghijkl"));
    EXPECT_FALSE(ac::composeDamageSourceName(composed, "co_", "abcdefghijklm"));

    auto full = [](char fill) {
        std::unique_ptr<FixedName> name(new FixedName);
        std::memset(name->chars, fill, sizeof name->chars);  // no terminator
        return name;
    };
    const std::unique_ptr<FixedName> chara = full('c');
    const std::unique_ptr<FixedName> action = full('a');
    std::unique_ptr<FixedName> query = full('s');
    query->chars[0] = '?';
    std::set<std::string> seen;
    struct Seen {
        static bool Has(const FixedName& name, void* self) {
            EXPECT_LE(::strnlen(name.chars, 16), 15u);
            static_cast<std::set<std::string>*>(self)->insert(std::string(name.chars, ::strnlen(name.chars, 16)));
            return false;
        }
    };
    EXPECT_TRUE(ac::resolveDamageSourceName(*query, *chara, *action, nullptr, &Seen::Has, &seen).isEmpty());
    EXPECT_TRUE(seen.empty());  // every candidate is longer than 15: none is asked for

    // "?" alone with 15-character names: only the action alone fits.
    query = full('\0');
    query->chars[0] = '?';
    EXPECT_TRUE(ac::resolveDamageSourceName(*query, *chara, *action, nullptr, &Seen::Has, &seen).isEmpty());
    EXPECT_EQ(seen, (std::set<std::string>{std::string(15, 'a')}));

    // A name used as it is keeps its first 15 characters.
    const std::unique_ptr<FixedName> plain = full('p');
    EXPECT_EQ(std::string(ac::resolveDamageSourceName(*plain, *chara, *action, nullptr, &Seen::Has, &seen).c_str()),
              std::string(15, 'p'));
}

TEST(DamageSourceNames, ThePlayerOnTheFieldUsesFiveNames) {
    for (const char* name : {"af999_99_0", "af999_99_1", "c_af999_99_0", "f372_af999_00", "f372_af999_01"})
        EXPECT_TRUE(ac::isPlayerFieldDamageSource(N(name))) << name;
    for (const char* name : {"af999_99_2", "f372_af999_0", "", "AF999_99_0"})
        EXPECT_FALSE(ac::isPlayerFieldDamageSource(N(name))) << name;

    ac::FieldDamageSourceRequest refused;
    refused.name = N("atk_sword");
    refused.player = true;
    const auto none = ac::createFieldDamageSource(refused);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->source.isEmpty());
    EXPECT_EQ(none->handle, 0);
    ac::FieldDamageSourceRequest allowed = refused;
    allowed.name = N("af999_99_1");
    EXPECT_STREQ(ac::createFieldDamageSource(allowed)->source.c_str(), "af999_99_1");
}

// Hit volumes of the five shape kinds in front of an actor at (1, 2, 3) facing (0.6, 0, 0.8),
// width 0.5, height offset 1.5, sizes 3, 0.25, 0.75; computed by hand.
TEST(DamageSourceHitVolume, FiveShapeKindsAgainstHandComputedVectors) {
    using Eng::Math::Matrix44;
    using Eng::Math::Vector;
    Matrix44 m;
    m[0] = Vector(0.8f, 0.0f, -0.6f, 0.0f);
    m[1] = Vector(0.0f, 1.0f, 0.0f, 0.0f);
    m[2] = Vector(0.6f, 0.0f, 0.8f, 0.0f);
    m[3] = Vector(1.0f, 2.0f, 3.0f, 1.0f);
    struct Case {
        std::int32_t kind;
        bool made;
        Vector centre, direction;
        bool first, second;
    };
    // d = 0.5 + 0.25 = 0.75 (kind 2: 0.25): centre = T + F d with y + 1.5.
    const Case cases[] = {
        {0, true, {1.45f, 3.5f, 3.6f, 1.0f}, {0.6f, 0.0f, 0.8f, 1.5f}, true, false},
        {1, true, {1.45f, 3.5f, 3.6f, 1.0f}, {0.6f, 0.0f, 0.8f, 1.5f}, false, false},
        {2, true, {1.15f, 3.5f, 3.2f, 1.0f}, {0.6f, 0.0f, 0.8f, 1.5f}, false, false},
        {3, true, {1.45f, 3.5f, 3.6f, 1.5f}, {0.6f, 0.0f, 0.8f, 0.75f}, true, true},
        {4, true, {1.45f, 3.5f, 3.6f, 1.5f}, {0.6f, 0.0f, 0.8f, 0.75f}, false, true},
        {5, false, {}, {}, false, false},
        {-1, false, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ac::HitVolume v = ac::computeHitVolume(c.kind, 3.0f, 0.25f, 0.75f, m, 0.5f, 1.5f);
        EXPECT_EQ(v.made, c.made);
        EXPECT_EQ(v.first, c.first);
        EXPECT_EQ(v.second, c.second);
        if (!c.made) continue;
        const float* got[] = {&v.centre.x, &v.centre.y, &v.centre.z, &v.centre.w,
                              &v.direction.x, &v.direction.y, &v.direction.z, &v.direction.w};
        const float want[] = {c.centre.x, c.centre.y, c.centre.z, c.centre.w,
                              c.direction.x, c.direction.y, c.direction.z, c.direction.w};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(*got[i], want[i], 1e-5f) << i;
    }
}

// The weapon clip's source length: whole frames of its span, half a frame and more rounds up.
TEST(WeaponDamageSourceClip, LengthIsTheSpanInFramesRounded) {
    for (std::int32_t frames = 0; frames <= 30; ++frames) {
        EXPECT_EQ(ac::weaponSourceLength(100, 100 + frames * F, F), frames);
        EXPECT_EQ(ac::weaponSourceLength(100, 100 + frames * F + F / 2, F), frames + 1);
        EXPECT_EQ(ac::weaponSourceLength(100, 100 + frames * F + F / 2 - 1, F), frames);
    }
    EXPECT_EQ(ac::weaponSourceLength(0, 30, 0), 30);  // a step below 1 counts as 1
}

// On the field (the binding names no battle character): kind 2 makes nothing, an inactive
// engine actor fires to the battle without a character, the others make a field record of
// the name; scene flag 5 makes the record empty.
TEST_F(ActionClipSceneTest, DamageSourceClipMakesFieldRecordsByKindActivityAndSceneFlag) {
    struct Case {
        const char* what;
        std::int32_t kind;
        bool active;
        bool flag5;
        bool record;
        const char* source;
    };
    const Case cases[] = {
        {"kind 2", 2, true, false, false, ""},
        {"inactive", 0, false, false, false, ""},
        {"field", 0, true, false, true, "dmg_field"},
        {"kind 1", 1, true, false, true, "dmg_field"},
        {"scene flag 5", 0, true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene_->setFlag(5, c.flag5 ? 1 : 0);
        schedule_.engine.active = c.active;
        // The clip enters and exits in one frame: its enter is called here to see the record.
        schedule_.BuildWith({"ProxyActor", "VireoBtDamageSourceClip"}, {{1, 1}}, {},
                            {cuttest::BtDamageSourceClipRecord(0, 0, 7 * F, 0, "dmg_field", c.kind)}, true);
        auto* clip = dynamic_cast<ac::VireoBtDamageSourceClip*>(schedule_.scheduler->GetClip(0));
        ASSERT_NE(clip, nullptr);
        S::ClipParameter parameter(schedule_.scheduler.get());
        clip->OnEnter(parameter);
        clip->OnUpdate(parameter);
        EXPECT_EQ(clip->fieldRecord() != nullptr, c.record);
        if (clip->fieldRecord()) {
            EXPECT_STREQ(clip->fieldRecord()->source.c_str(), c.source);
            EXPECT_EQ(clip->fieldRecord()->handle, 0);
        }
        clip->OnExit(parameter);
        EXPECT_EQ(clip->fieldRecord(), nullptr);
        schedule_.Clear();
    }
    scene_->setFlag(5, 0);
    schedule_.engine.active = true;
}

// The span clips keep a field record over their span (gone at the exit) and have no battle
// source on the field; the single clip and both span clips are filtered.
TEST_F(ActionClipSceneTest, SpanDamageSourceClipsHoldTheirFieldRecordOverTheSpan) {
    schedule_.BuildWith({"ProxyActor", "VireoBtDamageSourceClip2", "VireoBtWeaponDamageSourceClip"}, {{1, 2}, {2, 2}},
                        {},
                        {cuttest::BtDamageSourceClip2Record(0, 0, 0, 4 * F, 0, "dmg_two", 2, 0, 0),
                         cuttest::BtWeaponDamageSourceClipRecord(1, 0, 0, 4 * F, 1, "dmg_weapon")},
                        true);
    schedule_.Frames(2);
    auto* two = dynamic_cast<ac::VireoBtDamageSourceClip2*>(schedule_.scheduler->GetClip(0));
    auto* weapon = dynamic_cast<ac::VireoBtWeaponDamageSourceClip*>(schedule_.scheduler->GetClip(1));
    ASSERT_NE(two, nullptr);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(two->fieldRecord(), nullptr);
    ASSERT_NE(weapon->fieldRecord(), nullptr);
    EXPECT_STREQ(two->fieldRecord()->source.c_str(), "dmg_two");
    EXPECT_STREQ(weapon->fieldRecord()->source.c_str(), "dmg_weapon");
    EXPECT_EQ(two->battleSource(), -1);
    EXPECT_EQ(weapon->battleSource(), -1);
    EXPECT_EQ(two->GetEndTime(), 4 * F);
    EXPECT_EQ(weapon->GetEndTime(), 4 * F);
    schedule_.Frames(5);
    EXPECT_GE(two->GetState(), 3);
    EXPECT_EQ(two->fieldRecord(), nullptr);
    EXPECT_EQ(weapon->fieldRecord(), nullptr);
    for (S::ClipBase* clip : {static_cast<S::ClipBase*>(two), static_cast<S::ClipBase*>(weapon)}) {
        EXPECT_TRUE(clip->AcceptsFilter(0));
        EXPECT_FALSE(clip->AcceptsFilter(1));
        EXPECT_FALSE(clip->AcceptsFilter(0x1000));
    }
    // The battle's release forgets the id under the lock.
    ac::VireoBtDamageSourceClip2::releasedByBattle(two);
    EXPECT_EQ(two->battleSource(), -1);
}

// The battle's record getters find their blocks only inside the record: the trailing block
// of clip 2 from layout level 3, the weapon clip's name (revision 1) and extra block
// (revision 2) of the span's frame count. Counts that point past the record give none.
TEST_F(ActionClipScheduleTest, DamageSourceGettersStayInsideTheRecord) {
    // Clip 2: a = 1, b = 1 puts the block at 68 + 4 (1 + 3 * 1 * 2) = 96.
    cuttest::Bytes tail(40, 0);
    tail[28] = 0x5A;
    schedule_.BuildWith({"ProxyActor", "VireoBtDamageSourceClip2"}, {{1, 2}}, {},
                        {cuttest::BtDamageSourceClip2Record(0, 0, 0, F, 0, "d", 3, 1, 1, tail)}, false);
    auto* two = dynamic_cast<ac::VireoBtDamageSourceClip2*>(schedule_.scheduler->GetClip(0));
    ASSERT_NE(two, nullptr);
    const std::uint8_t* record = two->getRecordLocked();
    ASSERT_NE(two->getTrailingBlock(), nullptr);
    EXPECT_EQ(two->getTrailingBlock() - record, 96);
    EXPECT_EQ(*two->getTrailingBlock(), 0x5A);
    struct Counts {
        std::int32_t layout, a, b;
        bool found;
    };
    for (const Counts& c : {Counts{2, 0, 0, false}, Counts{3, 0, 0, true}, Counts{3, 1000, 1000, false},
                            Counts{3, -1, 0, false}, Counts{3, 0x7fffffff, 0x7fffffff, false}}) {
        SCOPED_TRACE(c.a);
        schedule_.BuildWith({"ProxyActor", "VireoBtDamageSourceClip2"}, {{1, 2}}, {},
                            {cuttest::BtDamageSourceClip2Record(0, 0, 0, F, 0, "d", c.layout, c.a, c.b)}, false);
        auto* clip = dynamic_cast<ac::VireoBtDamageSourceClip2*>(schedule_.scheduler->GetClip(0));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->getTrailingBlock() != nullptr, c.found);
    }

    // Weapon: a span of 10,000 ticks puts the name at 40 + 28 = 68 and the extra at 84.
    struct Weapon {
        std::uint8_t revision;
        std::int32_t end;
        std::string name;  // at 68, padded to 16 with zeros when shorter
        bool nameFound, extraFound;
    };
    const Weapon weapons[] = {
        {0, 10000, "sword", false, false},
        {1, 10000, "sword", true, false},
        {2, 10000, "sword", true, true},
        {2, 10000, "", false, true},
        {2, 10000, std::string(16, 'x'), false, false},  // runs to the record's end unterminated
        {2, 1000000, "sword", false, false},           // a frame count past the record
    };
    for (const Weapon& w : weapons) {
        SCOPED_TRACE(std::to_string(w.revision) + " " + w.name);
        cuttest::Bytes wtail(32, 0);  // 36..67
        for (std::size_t i = 0; i < 16; ++i) wtail.push_back(i < w.name.size() ? std::uint8_t(w.name[i]) : 0);
        wtail.resize(wtail.size() + 16, 0);  // 84..99: the extra block
        if (w.name.size() == 16) wtail.resize(32 + 16);
        schedule_.BuildWith({"ProxyActor", "VireoBtWeaponDamageSourceClip"}, {{1, w.revision}}, {},
                            {cuttest::BtWeaponDamageSourceClipRecord(0, 0, 0, w.end, 0, "d", wtail)}, false);
        auto* clip = dynamic_cast<ac::VireoBtWeaponDamageSourceClip*>(schedule_.scheduler->GetClip(0));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->getWeaponNameBlock() != nullptr, w.nameFound);
        if (w.nameFound) {
            EXPECT_EQ(std::string(clip->getWeaponNameBlock()), w.name);
        }
        EXPECT_EQ(clip->getWeaponExtraBlock() != nullptr, w.extraFound);
        if (w.extraFound) {
            EXPECT_EQ(clip->getWeaponExtraBlock() - clip->getWeaponRecordLocked(), 84);
        }
    }
}

}  // namespace

namespace {

// The camera vibration starts only for the riding player, at the named joint's world
// position, with the record's classes (3 bits each), the source kind from object flag 30 and
// the two parameters as reach and duration.
TEST_F(ActionClipSceneTest, CameraVibrationStartsOnlyForTheRidingPlayerAtItsJoint) {
    vireo::field::FieldInterface* root = vireo::field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    vireo::scene::CameraVibrationManager* vibration = vireo::scene::CameraVibrationManager::instance();
    ASSERT_NE(vibration, nullptr);
    schedule_.engine.joints = {{"Hip", 4}};
    struct Case {
        const char* what;
        bool riding;
        bool player;
        bool flag30;
        const char* joint;
        bool starts;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {"riding player", true, true, false, "Hip", true, 1},
        {"flag 30", true, true, true, "Hip", true, 2},
        {"not riding", false, true, false, "Hip", false, 0},
        {"not the player", true, false, false, "Hip", false, 0},
        {"unknown joint", true, true, false, "Neck", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        root->setRiding(c.riding);
        scene_->findObject(object_)->setRole(c.player ? vireo::scene::SceneObject::kRolePlayer : 0, true);
        if (c.flag30)
            vireo::scene::api::SetObjectFlag(object_, 30);
        else
            vireo::scene::api::ClearObjectFlag(object_, 30);
        Bytes fields(16, 0);
        fields[0] = 0x0D;  // 5 kept
        fields[1] = 0xFA;  // -6: 2 kept
        cuttest::Put32(fields, 4, std::bit_cast<std::uint32_t>(12.5f));
        cuttest::Put32(fields, 8, std::bit_cast<std::uint32_t>(0.75f));
        std::memcpy(fields.data() + 12, c.joint, std::strlen(c.joint));
        schedule_.BuildWith({"ProxyActor", "VireoCameraVibrationClip"}, {{1, 1}}, {},
                            {cuttest::GameClipRecord(0, 0, F, 0, fields)}, true);
        schedule_.Frames(3);
        EXPECT_EQ(vibration->activeCount(), c.starts ? 1 : 0);
        if (c.starts && vibration->first()) {
            const vireo::scene::CameraVibrationSource& v = *vibration->first();
            EXPECT_EQ(v.position[0], 4.0f);
            EXPECT_EQ(v.position[1], 8.0f);
            EXPECT_EQ(v.position[2], 3.0f);
            EXPECT_EQ(v.classes, 5 | (2 << 3));
            EXPECT_EQ(v.sourceKind, c.kind);
            EXPECT_EQ(v.radius, 12.5f);
            EXPECT_EQ(v.duration, 0.75f);
        }
        while (vibration->first()) vibration->removeSource(vibration->first());
        schedule_.Clear();
    }
    schedule_.engine.joints.clear();
    vireo::field::FieldInterface::destroy();
}

}  // namespace
