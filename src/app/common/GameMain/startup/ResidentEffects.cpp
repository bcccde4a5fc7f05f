#include <app/common/GameMain/startup/ResidentEffects.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/WorldRebuild.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/ResourceManager.h>
#include <app/common/loader/PackedResource.h>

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

}  // namespace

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
