// The battle's effects, menu sounds and actor questions reach their owners through the game's
// battle services: the effect manager's records, the sound layer's plays and stops, and the
// scene's actors and commands.
#include "../../db/DbSheetFixture.h"
#include "../../scene/SceneFixture.h"

#include <app/common/GameMain/battle/GameBattleServices.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/object/SimpleEffect.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/driver/SoundService.h>
#include <util/lib_sys/ScreenMessages.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GameBattleServicesTest {

using vireo::GameBattleServices;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;
namespace fx = vireo::effect;
namespace api = vireo::scene::api;

std::string text(const FixedName& name) { return std::string(name.chars, strnlen(name.chars, 16)); }

vireo::db::BattleDamageSourceEffectRequest request(const char* effect, std::int32_t argument, std::uint32_t position) {
    vireo::db::BattleDamageSourceEffectRequest r{};
    r.effect = FixedName::fromText(effect);
    r.argument = argument;
    r.position = position;
    return r;
}

Matrix44 at(float x, float y, float z) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, y, z, 1.0f);
    return m;
}

// What each request becomes: bound to the object at its element id, or at the matrix alone;
// the last creation word marks an enemy's effect; no effect name plays nothing.
TEST(GameBattleEffects, ADamageSourcesRequestBecomesTheEffectManagersCreateInfo) {
    fx::testing::takePlayedEffects();
    GameBattleServices services(nullptr);
    struct Case {
        const char* effect;
        std::int32_t argument;
        std::uint32_t position;
        std::int32_t object;
        bool last;
        std::int32_t slot;
        std::int32_t word;
    } cases[] = {
        {"fx_shot", 3, 7, 12, false, 7, 0},
        {"fx_hit", -1, 7, -1, true, 0, 1},
        {"fx_bind", 2, 0, 40, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(services.startEffect(request(c.effect, c.argument, c.position), at(1, 2, 3), c.object, c.last), -1)
            << "no manager";
        const std::vector<fx::EffectCreateInfo> played = fx::testing::takePlayedEffects();
        ASSERT_EQ(played.size(), 1u);
        const fx::EffectCreateInfo& info = played[0];
        EXPECT_EQ(text(info.resourceName), c.effect);
        EXPECT_EQ(info.leafId, c.argument);
        EXPECT_EQ(info.bindHandle, c.object);
        EXPECT_EQ(info.slot, c.slot);
        EXPECT_EQ(info.creationWord, c.word);
        EXPECT_EQ(info.matrix.row[3].y, 2.0f);
        EXPECT_EQ(info.category, 6);
    }
    EXPECT_EQ(services.startEffect(request("", 3, 0), at(0, 0, 0), 12, false), -1);
    EXPECT_TRUE(fx::testing::takePlayedEffects().empty()) << "no effect named";
}

// With a manager the effect is registered; its enemy mark is the slowed flag of its record,
// a stop and a time rate queue their commands, a pause pauses the manager.
TEST(GameBattleEffects, StartedEffectsAreMarkedStoppedReleasedAndPausedInTheManager) {
    auto manager = std::make_unique<fx::EffectManager>();
    manager->setupFromConfiguration();
    GameBattleServices services(nullptr);
    const std::int32_t loose = services.startEffect(request("fx_shot", 3, 0), at(0, 0, 0), -1, false);
    const std::int32_t bound = services.startEffect(request("fx_aura", 2, 0), at(0, 0, 0), 40, false);
    ASSERT_NE(loose, -1);
    ASSERT_NE(bound, -1);
    fx::SimpleEffect* e = manager->findEffect(loose);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(text(e->getResourceName()), "fx_shot");
    EXPECT_EQ(e->getLeafIndex(), 3);

    struct Mark {
        bool on;
        bool flagged;
    } marks[] = {{true, true}, {true, true}, {false, false}};
    for (const Mark& m : marks) {
        services.setEffectEnemyMark(loose, m.on);
        EXPECT_EQ((e->getFlags() & fx::kEffectFlagSlowed) != 0, m.flagged) << m.on;
    }
    services.setEffectEnemyMark(-1, true);
    services.setEffectEnemyMark(loose + 1000, true);  // unknown: nothing

    const std::int32_t before = manager->countQueued();
    services.stopEffect(loose);
    EXPECT_EQ(manager->countQueued(), before + 1) << "the finish of the loose effect";
    // The release takes what the engine has made for the object; nothing is made here (the
    // bind waits for the manager's update), so nothing goes.
    services.releaseSceneObjectEffects(40, false);
    services.releaseSceneObjectEffects(-1, true);
    EXPECT_EQ(manager->countQueued(), before + 1) << "no engine effect of theirs";
    services.setEffectTimeRate(0.0f);
    EXPECT_EQ(manager->countQueued(), before + 2) << "the time scale";

    // The battle's hold pauses as the application's pause does, engine effects held too, on a
    // flag of its own: its end under the application's pause leaves everything paused.
    services.pauseBattleEffects(true);
    EXPECT_TRUE(fx::isEffectManagerPaused());
    manager->update(0.0f);
    EXPECT_EQ(manager->getPauseHold(0), fx::EffectManager::kPausedCategories);
    services.pauseBattleEffects(false);
    EXPECT_FALSE(fx::isEffectManagerPaused());
    manager->update(0.0f);
    EXPECT_EQ(manager->getPauseHold(0), 0u);
    manager->setPaused(true);  // the application's pause hook
    services.pauseBattleEffects(true);
    services.pauseBattleEffects(false);
    manager->update(0.0f);
    EXPECT_TRUE(fx::isEffectManagerPaused());
    EXPECT_EQ(manager->getPauseHold(0), fx::EffectManager::kPausedCategories);
    manager->setPaused(false);
    manager->update(0.0f);
    EXPECT_FALSE(fx::isEffectManagerPaused());
    manager->terminate();
    manager.reset();
    services.pauseBattleEffects(true);  // no manager: nothing
}

// Records what the sound layer is asked to play and stop, as "group/name".
class SoundDouble final : public vireo::sound::driver::ISoundService {
public:
    void update() override {}
    bool isLoaded(const FixedName&, const FixedName&) override { return true; }
    void play2d(vireo::sound::SoundHandle*, const FixedName& group, const FixedName& name, float,
                std::uint8_t) override {
        played.push_back(text(group) + "/" + text(name));
    }
    void play2dFrom(vireo::sound::SoundHandle*, const FixedName&, const FixedName&, float, float,
                    std::uint8_t) override {}
    void play3d(vireo::sound::SoundHandle*, const FixedName&, const FixedName&, const float*, float, std::uint8_t,
                float, float) override {}
    void play3dBound(vireo::sound::SoundHandle*, const FixedName&, const FixedName&, std::uint32_t, std::uint32_t,
                     const float*, float, std::uint8_t) override {}
    void stop(const FixedName& group, const FixedName& name, float) override {
        stopped.push_back(text(group) + "/" + text(name));
    }
    void stopAll(float) override {}
    bool play3dByKey(const FixedName&, const FixedName&, const FixedName&, const float*, float, std::uint8_t) override {
        return false;
    }
    bool stopByKey(const FixedName&, float) override { return false; }
    bool setVolume(const FixedName&, const FixedName&, float, float) override { return false; }
    float getValue(const FixedName&, const FixedName&) override { return 0.0f; }
    bool pause(const FixedName&, const FixedName&, float) override { return false; }
    bool resume(const FixedName&, const FixedName&, float) override { return false; }
    bool setLevel(const FixedName&, const FixedName&, float) override { return false; }
    bool getStreamProgress(const FixedName&, const FixedName&, std::uint32_t*, std::uint32_t*) override {
        return false;
    }
    void stopAllExceptKept(float) override {}
    void selectKeptBank(const FixedName&, const FixedName&) override {}
    void stopEverything(float) override {}
    std::vector<std::string> played;
    std::vector<std::string> stopped;
};

// A battle that takes commands, so the GUI's cursor sound may play.
class CommandsTaken final : public vireo::gui::GuiSoundPort {
public:
    bool battleAcceptsCommands() override { return true; }
};

// The outcome sounds are the GUI's menu sounds of those types, the pause's loop is the
// resident set's by name, and the cursor sounds only while the battle takes commands.
TEST(GameBattleSounds, MenuSoundsThePauseLoopAndTheCursorReachTheSoundLayer) {
    SoundDouble service;
    vireo::sound::SoundInterface sound(nullptr, &service, nullptr);
    vireo::sound::SoundInterface::setInstance(&sound);
    GameBattleServices services(nullptr);
    for (std::int32_t type : {7, 26, 35, 36, 37}) {
        SCOPED_TRACE(type);
        const std::string name = vireo::gui::GuiManager::soundName(type);
        ASSERT_FALSE(name.empty());
        service.played.clear();
        services.playGuiSe(type);
        EXPECT_EQ(service.played, std::vector<std::string>{"resident/" + name});
    }
    service.played.clear();
    services.playGuiSe(-1);
    services.playGuiSe(vireo::gui::GuiManager::kSoundTypeCount);
    EXPECT_TRUE(service.played.empty()) << "types outside the table";

    services.setPauseSound("menu_kakoi", true);
    EXPECT_EQ(service.played, std::vector<std::string>{"resident/menu_kakoi"});
    services.setPauseSound("menu_kakoi", false);
    EXPECT_EQ(service.stopped, std::vector<std::string>{"resident/menu_kakoi"});
    services.setPauseSound("", true);
    services.setPauseSound(nullptr, false);
    EXPECT_EQ(service.played.size(), 1u);
    EXPECT_EQ(service.stopped.size(), 1u);

    service.played.clear();
    services.playCursorSound();
    EXPECT_TRUE(service.played.empty()) << "no battle takes commands";
    CommandsTaken port;
    vireo::gui::setGuiSoundPort(&port);
    services.playCursorSound();
    vireo::gui::setGuiSoundPort(nullptr);
    EXPECT_EQ(service.played, std::vector<std::string>{"resident/" + std::string(vireo::gui::GuiManager::soundName(5))});
    vireo::sound::SoundInterface::setInstance(nullptr);
}

using GameBattleActors = vireo::scene::test::SceneTest;

// The actor's size gives its radius and half height, its attribute word its mode field; a
// stale handle answers the absent values, and stands on the ground.
TEST_F(GameBattleActors, SizeModeFieldAndGroundComeFromTheSceneActor) {
    GameBattleServices services(nullptr);
    const std::int32_t actor = api::CreateObject(vireo::scene::kSceneObjectActor);
    ASSERT_NE(actor, -1);
    vireo::scene::SceneActor* a = scene_->findActor(actor);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(services.actorRadius(actor), 0.5f) << "an actor's own size";
    EXPECT_FLOAT_EQ(services.actorHalfHeight(actor), 0.9f);
    a->objectSize = Vector(0.4f, 1.1f, 0.3f, 1.0f);
    EXPECT_FLOAT_EQ(services.actorRadius(actor), 0.4f);
    EXPECT_FLOAT_EQ(services.actorHalfHeight(actor), 1.1f);
    EXPECT_EQ(services.actorRadius(-1), 0.0f);
    EXPECT_EQ(services.actorHalfHeight(actor + 4096), 0.0f);
    struct Field {
        std::uint32_t bits;
        std::int32_t field;
    } fields[] = {{0u, 0}, {5u << 2, 5}, {0x3Fu << 2, -1}, {0x20u << 2 | 3u, -32}};
    for (const Field& f : fields) {
        a->attributeWord = f.bits;
        EXPECT_EQ(services.actorModeField(actor), f.field) << f.bits;
    }
    EXPECT_EQ(services.actorModeField(-1), 0);
    EXPECT_TRUE(services.actorOnGround(actor)) << "no character proxy";
    EXPECT_TRUE(services.actorOnGround(-1));
    EXPECT_FALSE(services.actorHasMotion(actor, "back1")) << "no model";
    EXPECT_FALSE(services.actorHasMotion(actor, nullptr));
    EXPECT_FALSE(services.requestActorMotion(-1, "jump1_0"));
}

// A named motion with flags goes to the actor as command 147 (list 1), the weapon prop's motion
// with its priority as command 93.
TEST_F(GameBattleActors, MotionRequestsArePostedToTheActor) {
    GameBattleServices services(nullptr);
    const std::int32_t actor = api::CreateObject(vireo::scene::kSceneObjectActor);
    ASSERT_NE(actor, -1);
    takePosted();
    const std::size_t before = scene_->listedCommands(1).size();
    services.playActorMotionFlags(actor, FixedName::fromText("b_break1_0"), 0x40, -1);
    const std::vector<vireo::scene::SceneCommand> list1 = scene_->listedCommands(1);
    ASSERT_EQ(list1.size(), before + 1);
    EXPECT_EQ(list1.back().id, 147);
    EXPECT_EQ(list1.back().arg(0), actor);
    EXPECT_EQ(text(list1.back().slots[1].asName()), "b_break1_0");

    services.playSceneMotion(actor, FixedName::fromText("idle3"), 128);
    const std::vector<vireo::scene::SceneApiCall> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].number, 93);
    EXPECT_EQ(posted[0].object, actor);
}

// The battle's rolls draw from the program's random source: indices below the count (0 for
// none), floats below 1; the step machine's texts go to the screen's message rows.
TEST(GameBattleProgram, RollsDrawFromTheProgramRandomSourceAndTextsReachTheScreenRows) {
    GameBattleServices services(nullptr);
    struct Count {
        std::int32_t count;
        std::int32_t distinctAtLeast;
    } counts[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}, {10000, 100}};
    for (const Count& c : counts) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t r = services.randomIndex(c.count);
            ASSERT_GE(r, 0) << c.count;
            ASSERT_LT(r, c.count < 1 ? 1 : c.count) << c.count;
            seen.insert(r);
        }
        EXPECT_GE(std::int32_t(seen.size()), c.distinctAtLeast) << c.count;
    }
    std::set<float> units;
    for (int i = 0; i < 2000; ++i) {
        const float u = services.randomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        units.insert(u);
    }
    EXPECT_GT(units.size(), 1000u);

    vireo::testing::clearScreenMessages();
    services.showDebugText("Battle Ready?", 0xff0000ffu, 1000);
    services.showDebugText(nullptr, 0xff0000ffu, 1000);
    std::vector<std::string> rows;
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row) {
        vireo::ScreenMessage m{};
        if (vireo::getScreenMessage(row, &m)) rows.push_back(m.text);
    }
    EXPECT_EQ(rows, std::vector<std::string>{"Battle Ready?"});
    vireo::testing::clearScreenMessages();
}

}  // namespace GameBattleServicesTest

namespace GameBattleServicesTest {

// A character family row of little-endian words: the walk speed a float in word 0, the run
// speed in sixteenths in word 5 bits 17-31.
struct GaitRow {
    std::uint8_t bytes[4 * 32] = {};
    void set(int n, std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes[4 * n + i] = static_cast<std::uint8_t>(w >> (8 * i));
    }
    GaitRow(float walk, float run) {
        std::uint32_t w = 0;
        std::memcpy(&w, &walk, sizeof w);
        set(0, w);
        set(5, static_cast<std::uint32_t>(static_cast<std::int32_t>(run * 16.0f)) << 17);
    }
};

// A battle over the real scene and the game's battle services, with the ability sheet of the
// datasheet manager.
class GameBattleApproach : public vireo::scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vireo::db::testing::resetResidentDatasheets();
        vireo::ds::DatasheetManager::createInstance();
        vireo::battle::setBattleServices(&services_);
        battle_ = vireo::battle::createBattleMain();
    }
    void TearDown() override {
        if (vireo::battle::BattleMain::instance() != nullptr) vireo::battle::destroyBattleMain();
        vireo::battle::setBattleServices(nullptr);
        vireo::ds::DatasheetManager::destroyInstance();
        vireo::db::testing::resetResidentDatasheets();
        SceneTest::TearDown();
    }
    // A joined character of the group on a scene actor standing at (0, 0, z).
    vireo::battle::BattleChara* approachChara(std::int32_t group, float z) {
        const std::int32_t h = battle_->createBattleChara();
        vireo::battle::BattleChara* c = vireo::battle::BattleMain::getBattleObject(h)->asBattleChara();
        c->setGroup(group);
        c->setJoined(1);
        c->setMaxHp(1000);
        c->setHp(1000);
        c->sceneObjectHandle = api::CreateObject(vireo::scene::kSceneObjectActor);
        vireo::scene::SceneActor* a = scene_->findActor(c->sceneObjectHandle);
        if (a == nullptr) return c;
        if (!a->fsmContext) a->createFsmContext();
        api::SetObjectPosition(c->sceneObjectHandle, Vector(0.0f, 0.0f, z, 1.0f), 0);
        return c;
    }
    GameBattleServices services_{nullptr};
    vireo::battle::BattleMain* battle_ = nullptr;
};

// The approach's expected travel time is the way left over the actor's own walk or run speed:
// forward to the far distance at the run speed, back to the near distance at the walk speed.
TEST_F(GameBattleApproach, TheTravelTimeComesFromTheActorsWalkAndRunSpeeds) {
    vireo::db::test::addSheet("r_bt_ability", {{"reach", {{"fDistanceMin", "2.0"}, {"fDistanceMax", "3.0"}}}});
    GaitRow row(2.0f, 5.0f);
    vireo::battle::BattleChara* me = approachChara(1, 0.0f);
    vireo::battle::BattleChara* foe = approachChara(0, 6.0f);
    vireo::scene::SceneActor* mine = scene_->findActor(me->sceneObjectHandle);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(scene_->findActor(foe->sceneObjectHandle), nullptr);
    const FixedName reach = FixedName::fromText("reach");
    std::int32_t back = -1;

    EXPECT_EQ(me->startApproach(reach, foe->handle(), &back), 0) << "no family row: no speed, no time";
    mine->charaFamilyRow = row.bytes;
    // 6 less the foe's radius 0.5 is 5.5: 2.5 to the far distance at 5 metres a second.
    EXPECT_EQ(me->startApproach(reach, foe->handle(), &back), 500);
    EXPECT_EQ(back, 0);
    mine->runSpeedScale = 0.5f;
    EXPECT_EQ(me->startApproach(reach, foe->handle(), &back), 1000) << "the run's speed scale";
    mine->runSpeedScale = 1.0f;

    // 1.5 less 0.5 is 1.0, one metre inside the near distance: backs away at 2 metres a second.
    api::SetObjectPosition(foe->sceneObjectHandle, Vector(0.0f, 0.0f, 1.5f, 1.0f), 0);
    EXPECT_EQ(me->startApproach(reach, foe->handle(), &back), 500);
    EXPECT_EQ(back, 0);
    EXPECT_NE(me->testFlag(11), 0);
    mine->charaFamilyRow = nullptr;
}

}  // namespace GameBattleServicesTest
