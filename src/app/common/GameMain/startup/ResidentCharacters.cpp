/*
 * Builds the callback tables through which the character loader, the action loader and the actor
 * interface reach the database, the world, the graphics manager and the field's trains, and
 * carries out the steps of the non-resident sweep. The callbacks are plain function pointers, so
 * they look up the application, world or graphics manager at each call and do nothing while it is
 * absent. The exception is the character loader behind the spare model, kept in a file-level
 * pointer that residentActorHooks sets.
 */
#include <app/common/GameMain/startup/ResidentCharacters.h>

#include <memory>

#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Fw/Graphics/GraphicsManager.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/db/chara/DatabaseResourceNames.h>
#include <app/common/actor/ActorInterface.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/field/train/FieldTrainManager.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/BattleDataLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {

// Returns at once without an application object, so a loop that polls through it does not pause
// then. It has no branch for the main thread, which cannot wait for its own frame: call it from
// loader threads.
void waitOneInterval() {
    if (AppGame* game = getAppGame()) game->WaitForInterval(1);
}

// Borrowed, not owned: the loader must outlive every use of the spare-model hook.
loader::ChrLoader* gSpareOwner = nullptr;
actor::ResourceNode* spareModelNode() { return gSpareOwner ? gSpareOwner->getSpareModelNode() : nullptr; }

// The scene's hide requests decide which of the world's nine draw layers are shown.
void setWorldLayerSwitch(std::int32_t index, bool on) {
    // Game, world and layer manager are each checked, so a request made before the world exists is
    // dropped and not kept for later.
    AppGame* game = getAppGame();
    auto* world = game ? game->GetWorld() : nullptr;
    if (auto* layers = world ? world->GetDrawLayerManager() : nullptr) layers->SetLayerEnabled(index, on);
}

// Switch 0 gates the 3-D passes, switch 1 the 2-D passes and the back-buffer copy.
void setGraphicsSwitch(std::int32_t index, bool on) {
    auto* graphics = Varn::Kiva::Engine::Fw::Framework::Graphics::GetGraphicsManager();
    if (!graphics) return;
    // Any other index changes nothing.
    if (index == 0) graphics->sceneEnabled = on;
    else if (index == 1) graphics->compositeEnabled = on;
}

// The trains' path records of a loaded pack, given to the field's train manager in use.
void registerTrainPath(loader::MovableHandle* block, std::uint32_t offset) {
    // The block handle is the key: unregisterTrainPaths later releases by the same handle every
    // path added under it, so the offset is not needed again.
    field::train::FieldTrainManager::instance().addPath(block, offset);
}
void unregisterTrainPaths(loader::MovableHandle* block) { field::train::FieldTrainManager::instance().releasePathsOf(block); }

// The field's attribute-effect row of attr ("r_attreff"): its first column, the dry-soil
// ground's foot-sound resource, whose name gives the footstep bank. Null without the sheet or
// the row; a column naming no text answers empty.
const char* fieldFootstepResource(const char* attr) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_attreff")) : nullptr;
    // A null or empty attr leaves the name empty; the record search is then skipped and the answer
    // is null.
    const FixedName name = attr ? FixedName::fromText(attr) : FixedName{};
    const std::uint8_t* row = sheet && !name.isEmpty() ? sheet->findRecord(name) : nullptr;
    if (!row) return nullptr;
    // Word 0 means the column names no text. The empty string keeps this case apart from null,
    // which means that the sheet or the row was not found.
    if (ds::readRecordWord(row, 0) == 0) return "";
    return loader::sheetRowText("r_attreff", name, 0);
}

// The style index is read at each call, so a change of style shows at the next query. The name
// starts empty and is filled through the pointer.
FixedName currentStyleEquipment() {
    FixedName name{};
    db::getStyleEquipmentName(db::getCurrentStyleIndex(), 0, &name);
    return name;
}

}  // namespace

// Only the hooks named here are assigned; the others keep the defaults of the struct. The table is
// returned by value and takes effect when the caller passes it to the loader's setHooks.
loader::ChrLoaderHooks residentChrLoaderHooks() {
    loader::ChrLoaderHooks hooks;
    hooks.currentZoneId = &db::getCurrentZoneId;
    hooks.currentCharaSetName = &db::getCurrentCharaSetName;
    hooks.setCurrentCharaSetName = &db::setCurrentCharaSetName;
    hooks.waitFrameInterval = &waitOneInterval;
    hooks.styleSpecs = &db::collectStyleCharacterRecords;
    hooks.resolveCharaSpec = &db::getReplacementCharaSpec;
    hooks.readModel = &loader::readChrModel;
    hooks.footstepResourceOf = &fieldFootstepResource;
    hooks.renderDeviceBusy = &Varn::Kiva::Engine::Dw::RenderInterface::IsDeviceLost;
    return hooks;
}

loader::ActionLoaderServices residentActionLoaderServices() {
    loader::ActionLoaderServices services;
    services.currentZoneId = &db::getCurrentZoneId;
    services.currentStyleEquipment = &currentStyleEquipment;
    services.registerTrainData = &registerTrainPath;
    services.unregisterTrainData = &unregisterTrainPaths;
    return services;
}

actor::ActorInterfaceHooks residentActorHooks(loader::ChrLoader* chr) {
    // Stored before the table is handed out, because spareModelNode takes no argument and finds
    // the loader only here. A later call replaces the loader for tables already given out; null
    // makes the hook answer null.
    gSpareOwner = chr;
    actor::ActorInterfaceHooks hooks;
    hooks.spareModelNode = &spareModelNode;
    hooks.setRenderSwitch = &setWorldLayerSwitch;
    hooks.setRendererSwitch = &setGraphicsSwitch;
    return hooks;
}

void ResidentSceneSweep::unloadLocationTitle() {
    if (effects_) effects_->unloadLocationTitle(-1);
}
void ResidentSceneSweep::unloadCutscenes() {
    if (cutscenes_) cutscenes_->unloadAll();
}
void attachSoundRebuildHost(loader::SoundLoader* sound, loader::ChrLoader* chr) {
    // The static pointer owns the host, while the sound loader receives only a raw pointer, so the
    // host has to live on after this call returns.
    static std::unique_ptr<loader::ChrSoundRebuildHost> host;
    // Returning before the assignment leaves a host made by an earlier call in place.
    if (!sound) return;
    host = std::make_unique<loader::ChrSoundRebuildHost>(chr);
    sound->setRebuildHost(host.get());
}

void ResidentSceneSweep::unloadCharacters() {
    if (!chr_) return;
    // The sound group is emptied while the specs are still loaded; keep this order.
    chr_->emptySoundGroup();
    chr_->unloadAllSpecs();
}
void ResidentSceneSweep::unloadActionPacks() {
    if (actions_) actions_->unloadAllPacks();
}
void ResidentSceneSweep::unloadBattleChrPack() {
    // Drops just the static packs under "chr"; unloadBattleData is a separate step of the sweep.
    if (battle_) battle_->packLoader().unloadStaticPacks("chr", false);
}
void ResidentSceneSweep::unloadLipSync() {
    if (lipSync_) lipSync_->unloadAll();
}
void ResidentSceneSweep::unloadBattleData() {
    if (battle_) battle_->unloadBattleData();
}
void ResidentSceneSweep::clearSceneEnvironment() {
    // Changes no state; the log line shows that the sweep reached this step.
    debugPrintf("[Loader] no scene environment in this build: nothing to clear\n");
}
void ResidentSceneSweep::unloadBackground() {
    if (bg_) bg_->unloadAll();
}
// The argument is ignored: the sweep gets the same log line whether or not it asks to keep sounds.
void ResidentSceneSweep::soundSweep(bool) {
    debugPrintf("[Loader] no sound module sweep in this build\n");
}

}  // namespace vireo
