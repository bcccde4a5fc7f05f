#include <app/common/GameMain/startup/ResidentEffects.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/scene/GameScene.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/WorldRebuild.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/object/EffectSceneCallBackObject.h>
#include <app/common/scene/SceneCallback.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneApi.h>
#include <app/common/scene/SceneActorCharacterProxy.h>
#include <app/common/scene/SceneDataSheetMapServices.h>
#include <app/common/scene/SceneObjects.h>
#include <app/common/scene/SceneActorKivaInterface.h>
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/scene/SceneDataSheet.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBATimeScale/ColorRGBATimeScale.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBAZoneJump/ColorRGBAZoneJump.h>
#include <app/common/effect/KaxControl/Controls/Common/Base/BoundBase.h>
#include <app/common/effect/KaxControl/Controls/Common/ManyGenerateEmitter.h>
#include <app/common/effect/KaxControl/Controls/LeafMatrix/LeafMatrixFull.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateDraw/ManyGenerateDrawFootStep.h>
#include <app/common/effect/KaxControl/Controls/Light/Light.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/effect/KaxControl/Controls/Wind/Wind.h>

#include <Kiva/Engine/Dw/Renderer/LightManager.h>

#include <atomic>
#include <vector>

namespace vireo {

namespace {

loader::EffectLoader* gEffects = nullptr;

bool effectsEnabled() {
    AppGame* game = getAppGame();
    return game && (game->GetFlags() & AppGame::kFlagKeepEffectMode) != 0;
}

bool residentReady() {
    AppGame* game = getAppGame();
    return game && game->IsReady();
}

// The effect world's rebuild runs over the current world's leaf-instance nodes.
void beginWorldRebuild() {
    ::Varn::Kiva::Engine::KivaVfx::beginWorldRebuild(::Varn::Kiva::Engine::Fw::SceneObject::GetCurrentWorld());
}
bool isWorldRebuilt() {
    return ::Varn::Kiva::Engine::KivaVfx::isWorldRebuilt(::Varn::Kiva::Engine::Fw::SceneObject::GetCurrentWorld());
}

// The effects find their resource nodes among the loaded effect packs: an effect by its
// "veff" record (else its leaf), a field effect's placed instance by its record of that kind.
// A renamed duplicate keeps every name unique over the packs, so the block is not needed.
constexpr std::int32_t kEffectNodeKind = 5;
void* findEffectPackNode(const FixedName& name, std::int32_t kind, std::int32_t) {
    loader::EffectLoader* effects = gEffects;
    if (!effects) return nullptr;
    return kind == kEffectNodeKind ? effects->findEffectNodeLocked(name) : effects->findNodeLocked(kind, name);
}

// Before a pack's nodes go, the effects made from them go (their engine effects hold them).
void stopPackEffects(const FixedName& pack) {
    if (!gEffects) return;
    const std::vector<FixedName> names = gEffects->effectNamesOf(pack);
    if (!names.empty()) effect::api::stopPackEffects(names.data(), std::int32_t(names.size()));
}

void pushEffectBuild(std::int32_t kind, loader::ResourceNode* node, std::int32_t flag) {
    if (gEffects) gEffects->nodeBuildQueue().push(kind, node, flag);
}

// The cutscene loader's vleaf instances build in the effect queue as kind 9.
constexpr std::int32_t kVleafBuildKind = 9;

bool effectQueueIdle() { return !gEffects || gEffects->nodeBuildQueue().isIdle(); }

void pushVleafBuild(loader::ResourceNode* node) { pushEffectBuild(kVleafBuildKind, node, 0); }

// A loader thread waits for the application's next interval; the main thread cannot wait for
// its own frame and only yields.
void waitGameFrame() {
    AppGame* game = getAppGame();
    if (game && !ThreadUtil::isMainThread()) {
        game->WaitForInterval(1);
    } else {
        ThreadUtil::sleep(16);
    }
}

constexpr std::uint64_t effectId(std::uint32_t low) { return loader::kEffectFileHigh | low; }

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

// Effect sounds are the scene sheet's "gse_eff_" rows, played in the general group.
class GameTriggerSoundServices final : public controls::TriggerSound::TriggerSoundServices {
public:
    void soundName(std::uint8_t n, char* out, std::uint32_t size) override {
        if (size == 0) return;
        out[0] = '\0';
        scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
        FixedName name;
        if (!sheet || !sheet->findGlobalEffectNameById(&name, n)) return;
        std::uint32_t i = 0;
        for (; i + 1 < size && i < sizeof name.chars && name.chars[i] != '\0'; ++i) out[i] = name.chars[i];
        out[i] = '\0';
    }
    void play3d(const char* name, const controls::Vector& position) override {
        const float at[4] = {position.x, position.y, position.z, 1.0f};
        sound::playGeneralSe3d(FixedName::fromText(name), at, 0.0f, 0.0f, 0.0f, 1);
    }
};
GameTriggerSoundServices gTriggerSounds;

// The effects' ground is the walkable ground the characters stand on in the scene's physics
// world: the nearest of it straight below a point. The world clamps longer rays to this reach.
constexpr float kGroundReach = 1e10f;
bool castGroundBelow(const controls::Vector& from, scene::PhysicsRayHit& hit) {
    const float origin[4] = {from.x, from.y, from.z, 1.0f};
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    return castScenePhysicsRay(origin, down, kGroundReach, scene::SceneActorCharacterProxy::kGroundMask, &hit);
}

// The controls' shared ground ray: no scene world is no collision world; the controls raise
// their points themselves.
controls::GroundCast worldGroundBelow(const controls::Vector& from, float& height) {
    Varn::Kiva::Engine::Kinet::RigidDynamics::World* world = scene::Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) return controls::GroundCast::kNoWorld;
    scene::PhysicsRayHit hit;
    if (!castGroundBelow(from, hit)) return controls::GroundCast::kNothingBelow;
    height = hit.position[1];
    return controls::GroundCast::kHit;
}

std::int32_t currentMainState() {
    AppGame* game = getAppGame();
    main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
    return machine ? machine->getStateValue() : -1;
}

// The leaf raises its point itself.
bool leafGroundBelow(const controls::Vector& from, float& height) {
    scene::PhysicsRayHit hit;
    if (!castGroundBelow(from, hit)) return false;
    height = hit.position[1];
    return true;
}

class GameFootStepGround final : public controls::ManyGenerateDrawFootStep::FootStepGround {
public:
    bool castDown(const controls::Vector& from, controls::Vector& at, controls::Vector& normal) override {
        scene::PhysicsRayHit hit;
        if (!castGroundBelow(from, hit)) return false;
        at = controls::Vector(hit.position[0], hit.position[1], hit.position[2], 1.0f);
        normal = controls::Vector(hit.normal[0], hit.normal[1], hit.normal[2], 0.0f);
        return true;
    }
};
GameFootStepGround gFootStepGround;

// The scene's wind sources are the wind coordinator's global emitters: centre and radius, the
// set index as the level (6 no wind). A source is the emitter's handle plus one, so that 0
// stays the effects' "none".
class GameSceneWind final : public controls::Wind::WindTarget {
public:
    std::intptr_t createOmni(const controls::Vector& position, std::int32_t setIndex, float radius) override {
        std::int32_t entry = -1;
        scene::api::AddWindEntry(&entry, position, radius, setIndex);
        return sourceOf(entry);
    }
    std::intptr_t createDirectional(const controls::Vector& position, const controls::Vector& direction,
                                    std::int32_t setIndex, float radius) override {
        std::int32_t entry = -1;
        scene::api::AddWindEntry2(&entry, position, direction, radius, setIndex);
        return sourceOf(entry);
    }
    void destroy(std::intptr_t source) override { scene::api::RemoveWindEntry(entryOf(source)); }
    void setPosition(std::intptr_t source, const controls::Vector& position) override {
        const float v[3] = {position.x, position.y, position.z};
        scene::api::SetWindEntryVectorA(entryOf(source), v);
    }
    void setSetIndex(std::intptr_t source, std::int32_t setIndex) override {
        scene::api::SetWindEntryLevel(entryOf(source), setIndex);
    }
    void setRadius(std::intptr_t source, float radius) override {
        scene::api::SetWindEntryValue(entryOf(source), radius);
    }
    void setDirection(std::intptr_t source, const controls::Vector& direction) override {
        const float v[3] = {direction.x, direction.y, direction.z};
        scene::api::SetWindEntryVectorB(entryOf(source), v);
    }

private:
    static std::intptr_t sourceOf(std::int32_t entry) { return entry < 0 ? 0 : std::intptr_t(entry) + 1; }
    static std::int32_t entryOf(std::intptr_t source) { return std::int32_t(source - 1); }
};
GameSceneWind gSceneWind;

}  // namespace

// The controls' other sources (the field's generation switch, the drawing environment's sun,
// the renderer's leaf fog) have no owner in the game yet and keep
// their absent answers. The renderer's light manager
// is the one that exists when the effects start; it outlives them.
void installGameEffectServices(bool on) {
    effect::setEffectServices(on ? &gGameEffectServices : nullptr);
    controls::Light::setEffectLightManager(on ? ::Varn::Kiva::Engine::Dw::Renderer::GetLightManager() : nullptr);
    controls::TriggerSound::setTriggerSoundServices(on ? &gTriggerSounds : nullptr);
    controls::ColorRGBATimeScale::setWorldTimeSource(on ? &fieldWorldTicks : nullptr);
    controls::ColorRGBAZoneJump::setConfigFlagSource(on ? &configurationFlag : nullptr);
    controls::setWorldDownRay(on ? &worldGroundBelow : nullptr);
    controls::setMainStateSource(on ? &currentMainState : nullptr);
    controls::LeafMatrix::setLeafGroundRay(on ? &leafGroundBelow : nullptr);
    controls::ManyGenerateDrawFootStep::setFootStepGround(on ? &gFootStepGround : nullptr);
    controls::Wind::setSceneWindTarget(on ? &gSceneWind : nullptr);
    controls::setParticleEmitter(on ? &controls::massGenerationEmitter() : nullptr);
}

void setGameActionEffectSheet(const ds::Datasheet* sheet) { gGameEffectServices.actionEffectSheet.store(sheet); }

void installEffectLoader(loader::EffectLoader* effects) {
    gEffects = effects;
    loader::EffectLoaderServices services;
    // The builder's other hooks belong to their own owners.
    loader::PackBuildServices build = loader::getPackBuildServices();
    build.effectsEnabled = effects ? &effectsEnabled : nullptr;
    build.residentReady = effects ? &residentReady : nullptr;
    build.pushEffectBuild = effects ? &pushEffectBuild : nullptr;
    // The effect parts the builder makes enter the resource manager's effect graph (the
    // manager takes them out again when their pack unloads).
    build.addToEffectGraph = effects ? &loader::attachEffectNode : nullptr;
    if (effects) services.effectsEnabled = &effectsEnabled;
    if (effects) {
        services.beginWorldRebuild = &beginWorldRebuild;
        services.isWorldRebuilt = &isWorldRebuilt;
        services.setEffectMode = &effect::api::setEffectMode;
        services.stopPackEffects = &stopPackEffects;
    }
    loader::setEffectLoaderServices(services);
    effect::setEffectResourceNodeFinder(effects ? &findEffectPackNode : nullptr);
    loader::setPackBuildServices(build);
    // The cutscene loader waits for the same queue and hands it its vleaf data; its other
    // neighbours (cinema, sound, population, scene actors) keep their absent answers.
    loader::CutSceneServices cut = loader::CutSceneDataLoader::services();
    cut.effectQueueIdle = effects ? &effectQueueIdle : nullptr;
    cut.pushVleafBuild = effects ? &pushVleafBuild : nullptr;
    cut.waitFrame = effects ? &waitGameFrame : nullptr;
    loader::CutSceneDataLoader::setServices(cut);
}

void requestEffectWorldRebuild() {
    if (gEffects) gEffects->nodeBuildQueue().requestWorldRebuild();
}

bool effectWorldRebuildPending() { return gEffects && gEffects->nodeBuildQueue().worldStepState() != 0; }

void residentEffectPacks(std::int32_t languageIndex, ResidentEffectPack out[kResidentEffectPacks]) {
    const std::int32_t menuLanguage = languageIndex >= 8 && languageIndex <= 10 ? 1 : languageIndex;
    out[0] = {"cmn_vireo", effectId(0x2000050), 0};
    out[1] = {"menu_resident", effectId(0x2000040 + 2 * std::uint32_t(menuLanguage)), 3};
    out[2] = {"cmn_resident", effectId(0x2000000), 0};
    out[3] = {"cmn_magic", effectId(0x2000010), 0};
    out[4] = {"cmn_item", effectId(0x2000080), 0};
    out[5] = {"cmn_tp", effectId(0x2000090), 0};
}

void loadResidentEffectPacks(loader::EffectLoader* effects, std::int32_t languageIndex) {
    if (!effects) return;
    ResidentEffectPack packs[kResidentEffectPacks];
    residentEffectPacks(languageIndex, packs);
    for (const ResidentEffectPack& p : packs)
        effects->loadPack(FixedName::fromText(p.name), p.pack, 1, p.pack + 1, 1, p.category, -1);
}

}  // namespace vireo
