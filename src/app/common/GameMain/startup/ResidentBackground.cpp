#include <app/common/GameMain/startup/ResidentBackground.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <atomic>
#include <cstdio>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <app/common/zone/ZoneInterface.h>

namespace vireo {

namespace {

loader::DatasheetLoader* gDatasheets = nullptr;
bg::BgInterface* gBackground = nullptr;
std::atomic<loader::EffectLoader*> gBgEffects{nullptr};

constexpr std::uint32_t kLinkWord0 = 5;  // "sLink0", then "sLink1"

ds::Datasheet* mapSetSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager ? manager->find(FixedName::fromText("r_mapset")) : nullptr;
}

const std::uint8_t* findMapSetRow(const FixedName& name) {
    const ds::Datasheet* sheet = mapSetSheet();
    return sheet ? sheet->findRecord(name, true) : nullptr;
}

// A row's texts live in the sheet that holds the row: the main sheet or one of its sub-sheets.
const ds::Datasheet* sheetHolding(const ds::Datasheet* sheet, const std::uint8_t* record) {
    if (sheet->contains(record)) return sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i)
        if (const ds::Datasheet* sub = sheet->subSheet(i); sub && sub->contains(record)) return sub;
    return nullptr;
}

FixedName mapSetLink(const FixedName& name, std::int32_t which) {
    const ds::Datasheet* sheet = mapSetSheet();
    const std::uint8_t* record = sheet && (which == 0 || which == 1) ? sheet->findRecord(name, true) : nullptr;
    const ds::Datasheet* holder = record ? sheetHolding(sheet, record) : nullptr;
    if (!holder) return FixedName{};
    return FixedName::fromText(holder->text(ds::readRecordWord(record, kLinkWord0 + std::uint32_t(which))));
}

bool mapSetSheetsLoaded() {
    const ds::Datasheet* sheet = mapSetSheet();
    return sheet && sheet->hasSubSheets();
}

void loadMapSetSheet(std::int32_t location, bool load) {
    if (!gDatasheets || location < 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "MapSet%03d", int(location % 1000));
    const FixedName name = FixedName::fromText(text);
    if (load)
        gDatasheets->loadUnderParent(name, FixedName::fromText("r_mapset"));
    else
        gDatasheets->unload(name);
}

std::int32_t locationOfMapSet(const FixedName& name) {
    return gBackground ? gBackground->findMapSetLocation(name) : -1;
}

std::int32_t mainState() {
    AppGame* game = getAppGame();
    main::MainStateMachine* machine = game ? game->GetMainStateMachine() : nullptr;
    return machine ? machine->getStateValue() : 0;
}

// A block's field-effect pack: reserved 1, value 1, category 1, the block as vleaf index.
void loadBlockEffectPack(const FixedName& name, std::uint64_t packId, std::uint64_t imageBankId, std::int32_t block) {
    if (loader::EffectLoader* effects = gBgEffects.load()) effects->loadPack(name, packId, 1, imageBankId, 1, 1, block);
}

void unloadBlockEffectPack(const FixedName& name, std::int32_t block) {
    if (loader::EffectLoader* effects = gBgEffects.load()) effects->unloadPack(name, false, block);
}

// The loaded scene's number names the blocks' scene packs (-1: no scene).
std::int32_t loadedSceneNumber() {
    loader::SceneDataLoader* scenes = loader::blockPackSceneLoader();
    return scenes ? scenes->getSceneId() : -1;
}

void waitBlockEffectBuilds() {
    if (loader::EffectLoader* effects = gBgEffects.load()) effects->waitNodeBuild();
}

}  // namespace

void setBgLoaderEffects(loader::EffectLoader* effects) { gBgEffects.store(effects); }

namespace {
// The field's light streams follow the loader's map sets (nothing while the field has no objects).
field::FieldStreamManager* fieldStreams() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects != nullptr ? &objects->streams() : nullptr;
}
// The streamed blocks of the map set being loaded, with the two light sets each loads as its
// extension layouts: written on the main thread before the blocks load, read by the loader
// thread afterwards (the loader waits for the writing call).
field::StreamBlockList gStreamBlocks{};
void prepareFieldMapSet(std::int32_t location, const FixedName& mapSet) {
    gStreamBlocks.count = 0;
    if (field::FieldStreamManager* streams = fieldStreams()) streams->updateMapSet(&gStreamBlocks, location, mapSet, false);
}
bool streamedBlockLayouts(std::int32_t location, std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) {
    const std::int32_t at = field::FieldStreamManager::findBlockInList(&gStreamBlocks, location, block);
    if (at < 0) return false;
    // The ids are bytes; 255 (-1) is none.
    *ext0 = std::int8_t(gStreamBlocks.entries[at].currentLightSet);
    *ext1 = std::int8_t(gStreamBlocks.entries[at].nextLightSet);
    return true;
}
void fieldMapSetLoaded(std::int32_t, const std::int32_t*, std::int32_t) {
    if (field::FieldStreamManager* streams = fieldStreams()) {
        streams->activateAll();
        streams->reloadBlendTargets();
    }
}
// The loaded map's environment set-up, through the one game layout manager.
void setUpLayoutEnvironment() {
    if (scene::Layout::VireoLayoutManager* manager = scene::Layout::VireoLayoutManager::getInstance())
        manager->setUpEnvironment();
}

loader::ResourceNode* skyResource() {
    loader::BgLoader* background = loader::getBgLoader();
    return background != nullptr ? background->findSkyResource() : nullptr;
}

void resetFieldStreams() {
    gStreamBlocks.count = 0;
    if (field::FieldStreamManager* streams = fieldStreams()) streams->releaseAll();
}
// The heroine's map index is the "MapBlock" attribute under her; her ground block the map
// area's block (-1 without a player).
std::int32_t playerMapIndex() {
    field::PlayerController* player = field::PlayerController::getInstance();
    return player != nullptr ? player->areaAttribute(field::PlayerController::kAreaMapBlock) : -1;
}
std::int32_t playerGroundBlock() {
    field::PlayerController* player = field::PlayerController::getInstance();
    return player != nullptr ? player->mapAreaInfo().mapId : -1;
}
FixedName sceneMapSetName(std::int32_t mapIndex) {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    return sheet != nullptr ? sheet->getBlockBgSet(mapIndex) : FixedName{};
}
// A layout instance made for a requested block rolls that block's drops, while the field's
// objects exist.
void dropAtLayoutInstance(const char* instanceName) {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        objects->itemDrops().dropAtBlock(FixedName::fromText(instanceName));
}
// Texture handles must not be rebound while the device is lost.
bool renderBusy() { return Varn::Kiva::Engine::Dw::RenderInterface::IsDeviceLost(); }
}  // namespace

loader::BgLoaderHooks residentBgLoaderHooks(loader::DatasheetLoader* datasheets, bg::BgInterface* background) {
    gDatasheets = datasheets;
    gBackground = background;
    loader::BgLoaderHooks hooks;
    hooks.findMapSetRow = &findMapSetRow;
    hooks.mapSetLink = &mapSetLink;
    hooks.mapSetSheetsLoaded = &mapSetSheetsLoaded;
    hooks.loadMapSetSheet = datasheets ? &loadMapSetSheet : nullptr;
    hooks.locationOfMapSet = background ? &locationOfMapSet : nullptr;
    hooks.mainState = &mainState;
    hooks.sceneNumber = &loadedSceneNumber;
    hooks.changeMapChangeCounter = &field::FieldInterface::changeMapChangeCounter;
    hooks.prepareMapSetLoad = &prepareFieldMapSet;
    hooks.mapSetLoaded = &fieldMapSetLoaded;
    hooks.resetFieldStreaming = &resetFieldStreams;
    hooks.loadEffectPack = &loadBlockEffectPack;
    hooks.unloadEffectPack = &unloadBlockEffectPack;
    hooks.waitEffectBuilds = &waitBlockEffectBuilds;
    hooks.releaseBlockLayoutObjects = &scene::Layout::VireoLayoutManager::releaseBlockLayoutObjects;
    hooks.setUpLayoutEnvironment = &setUpLayoutEnvironment;
    scene::Layout::VireoLayoutManager::skyResource = &skyResource;
    hooks.blockExtLayouts = &streamedBlockLayouts;
    hooks.playerMapIndex = &playerMapIndex;
    hooks.playerGroundBlock = &playerGroundBlock;
    hooks.playerOperationEnabled = &field::isPlayerOperationEnabled;
    hooks.sceneMapSetName = &sceneMapSetName;
    hooks.renderBusy = &renderBusy;
    loader::setBlockSceneItemDropNotice(&dropAtLayoutInstance);
    return hooks;
}

std::bitset<1000> zoneLocations(const zone::ZoneInterface& zones) {
    class Walker : public zone::ZoneInterface::IZoneInfoWalker {
    public:
        void visit(const zone::ZoneDescription& description) override {
            // Location 0 and the flagged values from 1,024 up name no map sets.
            if (description.location > 0 && description.location < locations.size())
                locations.set(description.location);
        }
        std::bitset<1000> locations;
    } walker;
    zones.walkZoneDescriptions(&walker);
    return walker.locations;
}

}  // namespace vireo
