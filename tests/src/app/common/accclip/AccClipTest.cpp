// The action clips: the registration table over the global registry's engine entries, the
// span weight, the prop clip's filter rule and the clips on a schedule whose proxy is bound to
// an engine actor linked to a scene object (the scene's posts read from its call queue).
#include <app/common/accclip/AccClipRegistry.h>
#include <app/common/accclip/AccClipVireoActionProp.h>
#include <app/common/accclip/AccClipVireoEffect.h>
#include <app/common/cinema/cutclip/CutClipFieldAction.h>
#include <app/common/cinema/cutclip/CutClipVireoEffectTurnOff.h>
#include <app/common/cinema/cutclip/CutClipVireoResource.h>
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>
#include <app/common/cinema/cutclip/VireoFaceClips.h>
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>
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
#include <map>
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
    EXPECT_EQ(ac::registerActionClips(clips), 29);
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
        {"PhysicsEnableClip", &S::CreateClip<ac::VireoPhysicsGomiClip>, &S::CreateClip<ac::VireoPhysicsGomiClip>},
        {"PhysicsResetClip", &S::CreateClip<ac::VireoPhysicsResetClip>, &S::CreateClip<ac::VireoPhysicsResetClip>},
        {"VireoCharaVfxShowHideClip", &S::CreateClip<ac::VireoCharaVfxShowHideClip>, nullptr},
        {"VireoSpecialEffectClip", &S::CreateClip<ac::VireoSpecialEffectClip>, nullptr},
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
    const Bytes record = cuttest::ActionPropClipRecord(0, 0, 0, 0, 0, 32);
    actor->actionController = &controller;
    EXPECT_EQ(vireo::scene::api::DoActorProperty(object_ + 0x10000, 0, 32, record.data()), 0);
    EXPECT_EQ(vireo::scene::api::DoActorProperty(object_, 0, 32, nullptr), 0);
    EXPECT_TRUE((part->stateWord() & 2u) != 0);  // neither reached the part
    actor->actionController = nullptr;
}

}  // namespace

#include <app/common/field/FieldCharaPopManager.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneCommand.h>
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
