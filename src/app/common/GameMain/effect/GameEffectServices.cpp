#include <app/common/GameMain/effect/GameEffectServices.h>

#include <app/common/GameMain/effect/GameFootStepGround.h>
#include <app/common/GameMain/effect/GameSceneWind.h>
#include <app/common/GameMain/effect/GameTriggerSoundServices.h>
#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBATimeScale/ColorRGBATimeScale.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBAZoneJump/ColorRGBAZoneJump.h>
#include <app/common/effect/KaxControl/Controls/Common/Base/BoundBase.h>
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerateEmitter.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>
#include <app/common/effect/KaxControl/Controls/Light/Light.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>
#include <app/common/effect/KaxControl/Controls/Wind/Wind.h>
#include <app/common/effect/object/EffectSceneCallBackObject.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/filter/GuiShineFilter.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/object/SceneObjects.h>

#include <algorithm>
#include <atomic>

namespace vireo {

namespace {

// The effect subsystem's scene events: each goes to the effects with the event's object.
class EffectSceneCallbackEvent final : public scene::SceneCallbackObject<EffectSceneCallbackEvent> {
public:
    std::int32_t onEvent(std::int32_t object, std::int32_t, std::int32_t, const scene::SceneValue16&,
                         const scene::SceneValue16&) {
        const std::int32_t payload[1] = {object};
        return effect::invokeEffectSceneCallback(payload);
    }
};

// Scene commands the effect callback object uses: its binding under the root, its release.
constexpr std::int32_t kSceneCmdBindUnderRoot = 29;
constexpr std::int32_t kSceneCmdReleaseCallback = 6;
constexpr std::int32_t kEffectCallbackEventKind = 2;

bool sceneObjectExists(std::int32_t handle) {
    const scene::Scene* s = scene::Scene::getInstance();
    return handle != -1 && s && s->findObject(handle);
}
std::intptr_t windOf(std::int32_t entry) { return entry < 0 ? 0 : std::intptr_t(entry) + 1; }
std::int32_t entryOf(std::intptr_t wind) { return std::int32_t(wind - 1); }

class GameEffectServices final : public effect::IEffectServices {
public:
    // Kept by the scene (flags 0x3) until its release.
    std::int32_t openEffectSceneCallback() override {
        scene::Scene* s = scene::Scene::getInstance();
        if (!s) return -1;
        auto* callback = new EffectSceneCallbackEvent;
        if (callback->handle == -1) {
            delete callback;
            return -1;
        }
        callback->flags |= scene::SceneCallback::kFlagDeleteOnRelease | scene::SceneCallback::kFlagKeep;
        const std::int32_t handle = callback->handle;
        s->post(0, false, kSceneCmdBindUnderRoot, scene::SceneValue16::ofInt(handle),
                scene::SceneValue16::ofInt(kEffectCallbackEventKind), scene::SceneValue16::ofInt(0));
        return handle;
    }
    void closeEffectSceneCallback(std::int32_t handle) override {
        if (scene::Scene* s = scene::Scene::getInstance())
            s->post(0, false, kSceneCmdReleaseCallback, scene::SceneValue16::ofInt(handle),
                    scene::SceneValue16::ofInt(0));
    }
    // The scene actor whose action player bound the engine actor (the VFX actor's bound handle).
    std::int32_t getHandleOfKivaActor(const Actor* actor) override {
        if (!actor) return -1;
        scene::SceneActor* owner = scene::SceneKivaActor::getOwnerSceneActor(const_cast<Actor*>(actor));
        return owner ? owner->handle() : -1;
    }
    // Winds bound to the effect's actor: the wind coordinator's emitters through the scene API.
    // A wind is the emitter's handle plus one, so that 0 stays "none free"; -1 names no object.
    std::intptr_t createPointWind(std::int32_t handle, const Vector& position, std::int32_t level,
                                  float power) override {
        if (!sceneObjectExists(handle)) return -1;
        std::int32_t entry = -1;
        scene::api::AddActorWindEntry(&entry, handle, position, power, level);
        return windOf(entry);
    }
    std::intptr_t createDirectionalWind(std::int32_t handle, const Vector& position, const Vector& direction,
                                        std::int32_t level, float power) override {
        if (!sceneObjectExists(handle)) return -1;
        std::int32_t entry = -1;
        scene::api::AddActorWindEntry2(&entry, handle, position, direction, power, level);
        return windOf(entry);
    }
    void destroyWind(std::intptr_t wind) override {
        if (wind > 0) scene::api::RemoveWindEntry(entryOf(wind));
    }
    void setWindDirection(std::intptr_t wind, const Vector& direction) override {
        const float v[3] = {direction.x, direction.y, direction.z};
        if (wind > 0) scene::api::SetWindEntryVectorB(entryOf(wind), v);
    }
    void setWindPosition(std::intptr_t wind, const Vector& position) override {
        const float v[3] = {position.x, position.y, position.z};
        if (wind > 0) scene::api::SetWindEntryVectorA(entryOf(wind), v);
    }
    void setWindLevel(std::intptr_t wind, std::int32_t level) override {
        if (wind > 0) scene::api::SetWindEntryLevel(entryOf(wind), level);
    }
    void setWindPower(std::intptr_t wind, float power) override {
        if (wind > 0) scene::api::SetWindEntryValue(entryOf(wind), power);
    }
    // The action player's attach-point table: the same names for every engine actor.
    const char* getAttachPointName(const Actor* actor, std::int32_t index) override {
        return actor ? scene::SceneActorActionPlayer::getAttachPointName(index) : nullptr;
    }
    // The part of the owner whose action player bound the engine actor.
    std::int32_t getPartIndexOfKivaActor(const Actor* actor) override {
        Actor* engine = const_cast<Actor*>(actor);
        if (!scene::SceneKivaActor::getOwnerSceneActor(engine)) return -1;
        return reinterpret_cast<const scene::ActorUserData*>(engine->GetUserData())->player->partIndex();
    }
    Actor* getActorPartKivaActor(std::int32_t handle, std::int32_t part) override {
        return handle == -1 ? nullptr : scene::api::GetActorPartKivaActor(handle, part);
    }
    // Stale handles answer the identity (the scene's shared null object).
    void getNodeMatrix(std::int32_t handle, std::int32_t node, Matrix44& out) override {
        scene::api::GetObjectNodeMatrix(handle, &out, node);
    }
    void getGlobalMatrix(std::int32_t handle, Matrix44& out) override {
        scene::api::GetObjectGlobalMatrix(handle, &out);
    }
    bool testObjectFlag(std::int32_t handle, std::int32_t flag) override {
        return handle != -1 && scene::api::TestObjectFlag(handle, flag);
    }
    std::int32_t getActorCharaSpecId(std::int32_t handle) override {
        std::int32_t id = -1;
        return scene::api::GetActorCharaSpecId(handle, &id);
    }
    // The part's spec name (the action controller's entry) is the action value.
    bool hasActorActionValue(std::int32_t handle, std::int32_t slot) override {
        if (handle == -1 || !scene::Scene::getInstance()) return false;
        FixedName value;
        return scene::api::GetActorActionValue(handle, &value, slot, 0);
    }
    std::int32_t getActorRoleNibble(std::int32_t handle) override {
        scene::Scene* s = scene::Scene::getInstance();
        if (handle == -1 || !s || !s->findObject(handle)) return -1;
        return scene::api::GetObjectRole(handle);
    }
    bool testSceneFlag(std::int32_t flag) override {
        return scene::Scene::getInstance() && scene::api::TestSceneFlag(flag);
    }
    // The scene's own switch: the arguments go on as the effects give them.
    void setScreenEnvSuspend(std::int32_t on, std::int32_t kind, std::int32_t value) override {
        if (scene::Scene::getInstance()) scene::api::SetScreenEnvSuspend(on, kind, std::uint32_t(value));
    }
    std::int32_t getCurrentCameraHandle() override {
        return scene::Scene::getInstance() ? scene::api::GetCurrentCameraHandle(nullptr) : -1;
    }
    // A record is three words of the mapped (little-endian) record: the resource name's
    // text, the leaf, the second name's text.
    bool findActionEffectRecord(const FixedName& name, FixedName* resource, std::int32_t* leaf,
                                FixedName* second) override {
        const ds::Datasheet* sheet = actionEffectSheet.load();
        if (!sheet) return false;
        if (sheet->body().recordSize() < 12) return false;
        const std::uint8_t* row = sheet->findRecord(name);
        if (!row) return false;
        *resource = FixedName::fromText(sheet->text(ds::readRecordWord(row, 0)));
        *leaf = static_cast<std::int32_t>(ds::readRecordWord(row, 1));
        *second = FixedName::fromText(sheet->text(ds::readRecordWord(row, 2)));
        return true;
    }
    // The shine control's values, in their order, to the GUI's shine filter (no GUI lock: the
    // filter's words are atomic).
    void setShineEnabled(bool on) override { gui::api::setShineEnabled(on); }
    void setShineParameters(const float* v) override {
        if (!v) return;
        gui::filter::GuiShineParameters p;
        p.lightX = v[0];
        p.lightY = v[1];
        p.brightR = v[2];
        p.brightG = v[3];
        p.brightB = v[4];  // v[5], the colour's fourth value, is not read
        p.intensity = v[6];
        p.addBrightness = v[7];
        p.baseline = v[8];
        p.coefficient = v[9];
        p.radialMaxScale = v[10];
        p.gaussianStep = v[11];
        // A count from effect data is bounded: a bad record cannot stall the frame with passes.
        p.radialIterations = v[12] > 0.0f ? std::uint32_t(std::min(v[12], 64.0f)) : 0u;
        p.shineAlpha = v[13];
        p.backAlpha = v[14];
        p.compositeDecay = v[15];
        p.compositeBlurScale = v[16];
        p.blurAlpha = v[17];
        gui::api::setShineParameters(p);
    }
    // The battle character the handle names; no battle lock: the effects call this under
    // their own manager's lock, which the battle takes after its own.
    std::int32_t getBattleCharaType(std::int32_t handle) override {
        const battle::BattleChara* chara = handle == -1 ? nullptr : battle::BattleMain::getBattleChara(handle);
        return chara ? chara->getCharaType() : -1;
    }
    // The scene pack's placed-effect rows of the map blocks.
    const char* getEffectBlockColumn(std::int32_t location, std::int32_t block, std::int32_t column) override {
        return scene::SceneDataSheet::getBlockEffectName(location, block, column);
    }
    // The GUI manager's head-up display: its field-menu bit of the HUD flag word.
    bool isHudShown() override {
        const gui::GuiManager* manager = gui::api::getGuiManager();
        return manager && (manager->getHudFlags() & gui::GuiManager::kHudFieldMenuShown) != 0;
    }
    std::atomic<const ds::Datasheet*> actionEffectSheet{nullptr};
};
GameEffectServices gGameEffectServices;

namespace controls = effect::KaxControl::Controls;

// The field world clock in ticks.
std::int64_t fieldWorldTicks() {
    Gf::WorldTime now;
    return field::api::GetWorldTime(&now)->ticks;
}

// Quiet while the configuration does not exist yet: the switches read as off.
bool configurationFlag(std::int32_t bit) { return db::hasDatabaseConfig() && db::getConfigFlag(bit); }

std::int32_t currentMainState() {
    AppGame* game = getAppGame();
    main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
    return machine ? machine->getStateValue() : -1;
}

}  // namespace

// The controls' other sources (the field's generation switch, the drawing environment's sun,
// the renderer's leaf fog) have no owner in the game yet and keep
// their absent answers. The renderer's light manager
// is the one that exists when the effects start; it outlives them.
void installGameEffectServices(bool on) {
    effect::setEffectServices(on ? &gGameEffectServices : nullptr);
    controls::Light::setEffectLightManager(on ? ::Varn::Kiva::Engine::Dw::Renderer::GetLightManager() : nullptr);
    controls::TriggerSound::setTriggerSoundServices(on ? gameTriggerSoundServices() : nullptr);
    controls::ColorRGBATimeScale::setWorldTimeSource(on ? &fieldWorldTicks : nullptr);
    controls::ColorRGBAZoneJump::setConfigFlagSource(on ? &configurationFlag : nullptr);
    controls::setWorldDownRay(on ? &worldGroundBelow : nullptr);
    controls::setMainStateSource(on ? &currentMainState : nullptr);
    controls::LeafMatrix::setLeafGroundRay(on ? &leafGroundBelow : nullptr);
    controls::ManyGenerateDrawFootStep::setFootStepGround(on ? gameFootStepGround() : nullptr);
    controls::Wind::setSceneWindTarget(on ? gameSceneWind() : nullptr);
    controls::setParticleEmitter(on ? &controls::massGenerationEmitter() : nullptr);
}

void setGameActionEffectSheet(const ds::Datasheet* sheet) { gGameEffectServices.actionEffectSheet.store(sheet); }

}  // namespace vireo
