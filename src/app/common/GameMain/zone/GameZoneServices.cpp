// The zone manager's neighbours: the application, the file controller, the asynchronous
// loaders, the database, the sound buses, the effects, the cinemas, the field and the GUI.
// The zone's entry over the scene data sheet: the loader it is pointed at, the zone's sheet
// number, the first-entry flag and the staged map load run one step a zone call, so the
// zone's creation spreads the map load over frames; the weather's per-frame steps; and the
// zone script's context, in which the zone's main script may pause from frame to frame.
#include <app/common/GameMain/zone/GameZoneServices.h>
#include <app/common/sound/layout/LayoutController.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/field/GamePlayerFieldServices.h>
#include <app/common/GameMain/field/GameFieldPlayer.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/scene/GameBgInstances.h>
#include <app/common/GameMain/effect/GameEffectServices.h>
#include <app/common/GameMain/startup/ResidentEffects.h>
#include <app/common/GameMain/zone/GameZoneServicesLocal.h>

#include <app/common/battle/main/BattleFacade.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseResourceNames.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/party/DatabaseZoneRecord.h>
#include <app/common/db/resident/DatabaseStart.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectSpecial.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldApiClock.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/io/FileController.h>
#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/LoaderResourceNameListSaveManager.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/SaveDataCreators.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/layout/LayoutController.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {
// Mask 0 asks for an empty ring and no command running: the zone waits for its loads to have
// finished, and a command taken off the ring is still loading.
constexpr std::uint64_t kNothingQueuedOrRunning = 0;
std::atomic<bool> gNoSheetSaid{false};
constexpr const char kZoneScriptClass[] = "scr255";
constexpr const char kZoneScriptMain[] = "doMain";
}  // namespace

bool GameZoneServices::sceneSheetExists() { return scene::getCurrentDataSheet() != nullptr; }

void GameZoneServices::sceneSheetAttachLoader(bool on) {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet) return;
    loader::AsyncLoaderManager* loaders = on && game_ ? game_->GetAsyncLoaderManager() : nullptr;
    sheet->asyncLoader = loaders ? loaders->loader(0) : nullptr;
}

bool GameZoneServices::sceneSheetTookNumber(std::int32_t sheet) {
    sceneSheetNumber_ = sheet;
    return true;
}

void GameZoneServices::sceneSheetClearPending() {
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet())
        sheet->sheetFlags &= ~scene::SceneDataSheet::kFlagFirstZone;
}

bool GameZoneServices::sceneSheetSetUpDone() {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet) {
        if (!gNoSheetSaid.exchange(true)) debugPrintf("[Zone] no scene data sheet: its set-up is waited for\n");
        return false;
    }
    return sheet->stepMapLoad(sceneSheetNumber_) != 0;
}

void GameZoneServices::postSceneCommand(std::int32_t command, std::int32_t value) {
    if (scene::Scene* s = scene::Scene::getInstance()) s->post(0, true, command, scene::SceneValue16::ofInt(value));
}

void GameZoneServices::sceneSheetUpdateZone() {
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) {
        sheet->stepWeather();
        sheet->stepWeatherExit();
    }
}

void GameZoneServices::updateSoundLayout() {
    if (sound::layout::LayoutController* sounds = sound::layout::getLayoutController()) sounds->update();
}

bool GameZoneServices::sceneSheetReleaseZoneData() {
    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    if (!sheet) return true;
    if (mapDeleteStep_ < scene::SceneDataSheet::kDeleteDone) {
        sheet->deleteMapStep(false, &mapDeleteStep_);
        return false;
    }
    if (sheet->isWeatherExitRunning()) return false;
    mapDeleteStep_ = 0;
    return true;
}

bool GameZoneServices::acquireZoneScriptContext() {
    if (zoneScript_) return true;
    lang::java::initScriptMachine();
    zoneScript_ = lang::java::JavaVm::acquireContext(lang::java::kPoolAny);
    return zoneScript_ != nullptr;
}

void GameZoneServices::markZoneScriptContext() {
    if (zoneScript_) zoneScript_->flags |= lang::java::kFlagMayPause;
}

bool GameZoneServices::runZoneScriptMain(std::int32_t argument) {
    if (!zoneScript_) return true;
    const lang::java::VmHostArg arg{lang::java::kHostInt, static_cast<std::uint32_t>(argument), nullptr};
    // A paused run is continued by the same call on the next frame.
    return lang::java::callByName(zoneScript_, kZoneScriptClass, kZoneScriptMain, &arg, 1, nullptr,
                                  lang::java::kHostVoid) != lang::java::kCallPaused;
}

void GameZoneServices::releaseZoneScriptContext() {
    if (!zoneScript_) return;
    // A script stopped while paused leaves its frames in the context: they go before the pool
    // takes it back.
    lang::java::resetContext(zoneScript_);
    lang::java::JavaVm::releaseContext(zoneScript_);
    zoneScript_ = nullptr;
}

void GameZoneServices::callScriptDefault(const char* method) {
    const FixedName id = FixedName::fromText(method);
    lang::java::JavaVm::callDefault(&id, nullptr);
}

void* GameZoneServices::acquireScriptContext(std::int32_t pool, std::uint32_t flags) {
    lang::java::initScriptMachine();
    lang::java::VmContext* context = lang::java::JavaVm::tryAcquireContext(pool);
    if (context) context->flags |= flags;
    return context;
}

void GameZoneServices::callScriptMethod(void* context, const char* className, const char* method) {
    if (!context || !className || !method) return;
    // Without its record there is no script to run: the context counts as finished.
    if (pausedScript_ != context && !lang::java::JavaInterface::findScriptRecord(FixedName::fromText(method))) {
        return;
    }
    const int result = lang::java::callByName(static_cast<lang::java::VmContext*>(context), className, method,
                                              nullptr, 0, nullptr, lang::java::kHostVoid);
    pausedScript_ = result == lang::java::kCallPaused ? context : nullptr;
}

bool GameZoneServices::scriptContextFinished(void* context) { return context != pausedScript_; }

void GameZoneServices::releaseScriptContext(void* context) {
    if (!context) return;
    auto* vm = static_cast<lang::java::VmContext*>(context);
    // A paused run leaves its frames in the context: they go before the pool takes it back.
    lang::java::resetContext(vm);
    lang::java::JavaVm::releaseContext(vm);
    if (pausedScript_ == context) pausedScript_ = nullptr;
}

void GameZoneServices::rereadDatasheets() { db::resolveDatasheets(); }

std::uint32_t GameZoneServices::applicationFlags() { return game_ ? game_->GetFlags() : 0; }

std::int32_t GameZoneServices::mainState() {
    main::MainStateMachine* machine = game_ ? game_->GetMainStateMachine() : nullptr;
    return machine ? machine->getStateValue() : 0;
}

void GameZoneServices::sendMainTrigger(std::int32_t trigger) {
    if (main::MainStateMachine* machine = game_ ? game_->GetMainStateMachine() : nullptr)
        machine->fireTrigger(main::MainTrigger(trigger));
}

bool GameZoneServices::fileControllerBusy() {
    io::FileController* controller = io::FileController::instance();
    return controller && controller->activeUsers() != 0;
}

void GameZoneServices::setArchiveReads(std::int32_t kind, bool on) {
    if (io::FileController* controller = io::FileController::instance()) controller->setGroupEnabled(kind, on ? 1 : 0);
}

bool GameZoneServices::loaderIdle(std::int32_t index) {
    loader::AsyncLoader* l = loaderOf(game_, index);
    return !l || l->isIdle(kNothingQueuedOrRunning);
}

void GameZoneServices::requestDatasheetLoad(const FixedName& name, const FixedName& parent) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestDatasheetLoad(name, parent);
}

void GameZoneServices::requestDatasheetUnload(const FixedName& name) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestDatasheetUnload(name);
}

void GameZoneServices::requestJob(loader::AsyncLoadJob* job) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestJob(job);
}

void GameZoneServices::requestBattleDataReset(std::int32_t zone, std::int32_t load) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestBattleDataReset(std::uint32_t(zone), std::uint32_t(load));
}

void GameZoneServices::requestLipSync(const FixedName& name, std::int32_t kind, std::int32_t zone, bool load) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0))
        l->requestLipSync(name, std::uint32_t(kind), std::uint32_t(zone), load ? 1u : 0u);
}

void GameZoneServices::requestText(const FixedName& pack, bool load) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestText(pack, load);
}

void GameZoneServices::requestJavaCode(std::int32_t zone) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestJavaCode(std::uint32_t(zone));
}

void GameZoneServices::requestSceneDataLoad(std::int32_t sheet) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestSceneDataLoad(std::int16_t(sheet), nullptr);
}

void GameZoneServices::requestSceneDataUnload(std::int32_t sheet) {
    if (loader::AsyncLoader* l = loaderOf(game_, 0)) l->requestSceneDataUnload(std::int16_t(sheet), nullptr);
}

void GameZoneServices::requestCharasetLoad(const FixedName& name) {
    if (loader::AsyncLoader* l = loaderOf(game_, kSecondLoader)) charasetTask_ = l->requestCharasetLoad(name, nullptr);
}

void GameZoneServices::requestUnloadNonResident(std::uint32_t flags) {
    if (loader::AsyncLoader* l = loaderOf(game_, kSecondLoader)) l->requestUnloadNonResident(flags);
}

std::uint32_t GameZoneServices::requestChrLoad(const FixedName& name) {
    loader::AsyncLoader* l = loaderOf(game_, 0);
    return l ? l->requestChrLoad(name, nullptr, 1) : 0;
}

bool GameZoneServices::taskPending(std::uint32_t id) { return main::ScriptTaskIdServer::isValidId(id); }

bool GameZoneServices::resourceNameListLoaded() {
    loader::LoaderResourceNameListSaveManager* names = loader::LoaderResourceNameListSaveManager::instance();
    return !names || names->load();
}

std::int32_t GameZoneServices::currentZone() { return db::getCurrentZoneId(); }
void GameZoneServices::setCurrentZone(std::int32_t zone) { db::setCurrentZoneId(zone); }
bool GameZoneServices::gameStarted() { return db::getPartyRecordFlags().gameStarted; }
void GameZoneServices::setGameStarted(bool on) { db::setGameStarted(on); }
void GameZoneServices::clearQuickSaveMarker() { db::clearQuickSaveMarker(); }
bool GameZoneServices::retryFlag() { return db::getPartyRecordFlags().retry; }
void GameZoneServices::clearRetryCount() { db::clearRetryCount(); }

void GameZoneServices::publishGuiInterfaces(gui::IGuiResultInterface* result, gui::IGuiAnnalisCrossInterface* cross) {
    gui::GuiInterface* interface = gui::getGuiInterface();
    if (!interface) return;
    interface->resultInterface = result;
    interface->crossInterface = cross;
}

void GameZoneServices::setZoneBgmNames(const char* name0, const char* name1) {
    db::setZoneBgmName(0, FixedName::fromText(name0, strnlen(name0, FixedName::kSize)));
    db::setZoneBgmName(1, FixedName::fromText(name1, strnlen(name1, FixedName::kSize)));
}

void GameZoneServices::storeZoneChangePosition(const std::int32_t (&position)[4],
                                               const std::int32_t (&rotation)[4], const char* name0,
                                               const char* name1) {
    db::storeZoneChange(position, rotation, name0, name1);
}

void GameZoneServices::setBusVolume(std::int32_t layer, std::int32_t bus, float volume, float seconds) {
    sound::setBusVolume(layer, bus, volume, seconds);
}

void GameZoneServices::setBgmVolumes(bool up) {
    for (std::int32_t bus : {3, 5, 6}) sound::setBusVolume(3, bus, up ? 1.0f : 0.0f, up ? 1.25f : 0.25f);
}

void GameZoneServices::setEffectWaitRequest() { requestEffectWorldRebuild(); }

bool GameZoneServices::effectWaitRequestCleared() { return !effectWorldRebuildPending(); }

void GameZoneServices::releaseZoneEffects(bool) { effect::destroyAllEffects(); }

bool GameZoneServices::soundLayoutReleased() {
    sound::layout::LayoutController* controller = sound::layout::getLayoutController();
    return controller == nullptr || controller->stopEverything();
}

FixedName GameZoneServices::partyPositionName() { return db::getPartyPositionName(); }
void GameZoneServices::setPartyPositionName(const FixedName& name) { db::setPartyPositionName(name); }
std::int32_t GameZoneServices::saveKind() { return db::getSaveKind(); }
void GameZoneServices::setSaveKind(std::int32_t kind) { db::setSaveKind(kind); }

loader::AsyncLoaderManager* GameZoneServices::loaderManager() {
    return game_ ? game_->GetAsyncLoaderManager() : nullptr;
}

std::uint32_t GameZoneServices::requestBgSet(const FixedName& name, loader::AsyncLoadListener* listener) {
    // Background sets have a loader of their own, so a map set never waits behind game flow.
    constexpr std::int32_t kBgSetLoader = 4;
    loader::AsyncLoader* l = loaderOf(game_, kBgSetLoader);
    return l ? l->requestBgSet(name, listener) : 0;
}

void GameZoneServices::showBackgroundSet() {
    if (bg::BgManager* manager = bg::getBgManager()) manager->setBlockEffects(true);
}

void GameZoneServices::debugText(const char* text) { debug::DebugDraw::printLine(text, -1); }

bool GameZoneServices::specialEffectActive() { return effect::isSpecialEffectActive(); }

void GameZoneServices::setActionEffectSheet(const ds::Datasheet* sheet) { setGameActionEffectSheet(sheet); }

void GameZoneServices::fieldReleasePopulation() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->releasePopulation();
}

bool GameZoneServices::fieldPopulationReleased() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    return objects == nullptr || objects->isPopulationReleased();
}

void GameZoneServices::fieldUpdatePlayerAndNpcs() {
    if (field::PlayerController* player = field::PlayerController::getInstance()) player->update();
    attachGamePopulation();
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance())
        objects->updatePopulation(false, false, false);
}

bool GameZoneServices::fieldHasField() { return field::FieldInterface::getInstance() != nullptr; }

void GameZoneServices::fieldRelease() { field::api::ReleasePlayer(); }

namespace {
std::int32_t noSaveManager(Varn::Kiva::Engine::SaidOnce& said, const char* which) {
    if (said.First()) debugPrintf("[ZoneSave] %s: no zone save manager; the zone is made without a quick save\n", which);
    return -1;
}
Varn::Kiva::Engine::SaidOnce gNoApplicationSave, gNoSaveManagerLoad, gNoManualLoad;
}  // namespace

// The zone's save manager is the application's automatic creator, over the automatic save of
// the database's current slot: loaded whole (the application save), loaded for its world
// state only once the load flag is set, or read without a section (the manual load, whose
// image the creator holds for the saves that keep the world state).
main::AutoSaveDataCreator* GameZoneServices::saveManager() const { return game_ ? game_->GetAutoSaveDataCreator() : nullptr; }

std::int32_t GameZoneServices::loadApplicationSave() {
    main::AutoSaveDataCreator* creator = saveManager();
    return creator ? creator->updateLoad() : noSaveManager(gNoApplicationSave, "the application save's load");
}

std::int32_t GameZoneServices::saveManagerLoad() {
    main::AutoSaveDataCreator* creator = saveManager();
    return creator ? creator->updateLoad() : noSaveManager(gNoSaveManagerLoad, "the save manager's load");
}

std::int32_t GameZoneServices::saveManagerManualLoad() {
    main::AutoSaveDataCreator* creator = saveManager();
    return creator ? creator->updateReadOnly() : noSaveManager(gNoManualLoad, "the save manager's manual load");
}

void GameZoneServices::postLoadStep() { db::setPartyRecordLoaded(true); }

void GameZoneServices::setSaveManagerLoadFlag() {
    if (main::AutoSaveDataCreator* creator = saveManager()) creator->worldStateOnly = 1;
}

// A zone torn down before its load ran leaves no world-state-only flag for the next load.
void GameZoneServices::resetSaveManager() {
    if (main::AutoSaveDataCreator* creator = saveManager()) creator->worldStateOnly = 0;
}

bool GameZoneServices::fieldReleased() {
    const field::PlayerController* player = field::PlayerController::getInstance();
    return player == nullptr || player->playerObjectId() < 0;
}

void GameZoneServices::naviMapHide() { field::api::SaveNavigationTarget(); }

void GameZoneServices::naviMapRestore() { field::api::RestoreNavigationTarget(); }

void GameZoneServices::rendererResetZone() {
    if (loader::BgLoader* bg = loader::getBgLoader()) bg->clearRequestedMapSet();
}

void GameZoneServices::guiReset() { gui::api::resetGuiForZone(); }

bool GameZoneServices::guiReady() { return !gui::api::isGuiResourceLoadBusy(); }

void GameZoneServices::guiFieldStart() { gui::api::showFieldHpQvtWindow(); }

void GameZoneServices::changeFieldGuiCounter(std::int32_t delta) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->changeGuiCounter(delta);
}

bool GameZoneServices::fieldInitDone() {
    static field::FieldInterface::StartupContext context;
    return field::api::InitializeField(&context);
}

void GameZoneServices::cinemaZoneReady(bool ready) {
    if (cinema::CinemaController* c = cinema::getCinemaController()) c->setZoneSync(ready);
}

bool GameZoneServices::cinemaPlaying() {
    const cinema::CinemaController* c = cinema::getCinemaController();
    return c != nullptr && c->hasContexts();
}

void GameZoneServices::cinemaStop() {
    if (cinema::CinemaController* c = cinema::getCinemaController()) c->stopAll();
}

void GameZoneServices::showNowLoading(std::int32_t flags) { gui::api::showNowLoading(0, 0, std::uint32_t(flags)); }

void GameZoneServices::hideNowLoading(std::uint32_t requestFlags) { gui::api::hideNowLoading(requestFlags); }

// Both screen fades clear again from the colour they stand at (white after a battle's white
// fade, black otherwise); a fade that was never registered is left alone.
void GameZoneServices::endScreenFades(float milliseconds) {
    for (std::int32_t layer : {kScreenFadeLayer, kProgramScreenFadeLayer})
        gui::api::startLayerFadeFromCurrent(layer, true, milliseconds, 0);
}

void GameZoneServices::fieldSuspend(bool on) {
    if (on)
        field::api::SuspendFieldObjects(0);
    else
        field::api::ResumeFieldObjects(0);
}

namespace {
constexpr std::int32_t kRetryTown = 110;
constexpr float kZoneComponentWait = 15.0f;
}  // namespace

void GameZoneServices::fieldBeginZone(std::int32_t zone, bool retry) {
    field::api::RestoreWorldTime();
    if (zone == kRetryTown && retry) field::api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(1, 6, 0, 0));
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->beginZoneComponent(zone);
}

namespace {
// A 16-byte name field of the zone: at most 15 characters, never read past its field.
FixedName fieldName16(const char* name16) {
    return name16 ? FixedName::fromText(name16, strnlen(name16, 15)) : FixedName{};
}
}  // namespace

void GameZoneServices::fieldSetKeyItemName(const char* name16) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setKeyItemName(fieldName16(name16));
}

void GameZoneServices::fieldSetNaviNorth(const char* name16) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance())
        root->navigationMap().setNorthName(fieldName16(name16));
}

namespace {
constexpr char kPlacedSoundGroup[] = "general";
// A map set whose blocks were read but make no layout has no ground, markers or boxes: its
// base block's body is damaged or another file stands under its id. Named once a run; a
// location without blocks in the archives is only not built yet, and says nothing here.
void sayMapWithoutLayout(std::int32_t zone) {
    static Varn::Kiva::Engine::SaidOnce said;
    zone::ZoneInterface* zones = gamePlayerFieldZones();
    const zone::ZoneDescription* slot = zones ? zones->findSlotById(zone) : nullptr;
    io::FileController* files = io::FileController::instance();
    if (!slot || slot->resourceSet2[0] == '\0' || !files) return;
    const std::uint64_t base = loader::bgFileId(FixedName::formatHexIdPair(slot->location, 0), 1);
    if (io::FileController::existsById(base, -1) <= 0 || !said.First()) return;
    char place[600];
    files->describeEntry(base, place, sizeof place);
    reportDataProblem("[Field] the map set <%.15s> of zone %d makes no layout: the body of its base block, %s, holds "
                      "none: the map has no ground, markers or boxes",
                      slot->resourceSet2, int(zone), place);
}

}  // namespace

// The zone entering its field asks for its map set (its description's second resource-set
// name) through the zone interface, so the blocks around the player's start are resident
// before the field runs; the component is ready once that load is over.
void GameZoneServices::fieldStartZoneComponent() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (!root) return;
    // The field's placed sounds load into the group the map's own sound banks live in.
    if (sound::layout::LayoutController* sounds = sound::layout::getLayoutController())
        sounds->start(FixedName::fromText(kPlacedSoundGroup));
    zone::ZoneInterface* zones = gamePlayerFieldZones();
    const zone::ZoneDescription* slot = zones ? zones->findSlotById(root->zoneComponentZone()) : nullptr;
    std::uint32_t task = 0;
    if (slot && slot->resourceSet2[0] != '\0') {
        task = zones->requestBackgroundSet(slot->resourceSet2);
        debugPrintf("[Field] the zone's map set <%.15s> requested (task %u)\n", slot->resourceSet2, task);
    }
    root->startZoneComponent(kZoneComponentWait, task);
}

bool GameZoneServices::fieldZoneReady() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (!root || !root->updateZoneComponent(taskPending(root->zoneComponentMapSetTask()))) return false;
    // The character set runs on another loader than the one the zone waited for: the party
    // leader's spec may still be on its way, and she would be made without her model.
    if (charasetTask_ != 0) {
        if (taskPending(charasetTask_)) return false;
        charasetTask_ = 0;
    }
    // The map set is built: the sheet's map load ran before it, so the layout is made now
    // over the built blocks; then the party leader can stand on it.
    if (scene::SceneDataSheet* sheet = scene::getCurrentDataSheet()) {
        const bool had = sheet->getLayoutManager() != nullptr;
        if (!had && sheet->buildMapLayout()) {
            debugPrintf("[Field] the map's layout is made over the built blocks\n");
            rebuildBgBlocksFromLayout();
        } else if (!had) {
            sayMapWithoutLayout(root->zoneComponentZone());
        }
    }
    createGameFieldPlayer();
    placeEncounterSymbols();
    return true;
}

void GameZoneServices::fieldResetZoneState() {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->resetZoneComponent();
}

bool GameZoneServices::fieldZoneSetUpDone() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (!objects) return false;
    objects->setUpManagers();
    return true;
}

bool GameZoneServices::battleReleased() { return battle::IsBattleFinished() != 0; }
void GameZoneServices::battleRelease() { battle::FinishBattle(); }
void GameZoneServices::addPlayLogCount(std::int32_t counter) { field::api::AddPlayLogValue(counter, 1); }

void GameZoneServices::fieldItemGained(const FixedName& name, std::int32_t) {
    field::api::AddReceivedItemNotice(name);
}

FixedName GameZoneServices::playerCharaSet() {
    const FixedName current = db::getCurrentCharaSetName();
    return current.isEmpty() ? FixedName::fromText("chset_only_pc") : current;
}

FixedName GameZoneServices::backgroundLoaderSet() {
    loader::BgLoader* bg = loader::getBgLoader();
    loader::MapSetRow row{};
    FixedName name{};
    return bg && bg->getCurrentMapSetRow(&row, &name) ? name : FixedName{};
}

void GameZoneServices::fieldResumeObjects() {
    if (field::FieldObjectManager* objects = field::FieldObjectManager::getInstance()) objects->resumeObjects(0);
}

void GameZoneServices::resetPuzzleBackground(const FixedName& name) {
    if (cinema::CinemaController* c = cinema::getCinemaController()) c->quitCinema(name);
}

void GameZoneServices::restorePuzzlePosition(const float (&position)[4], const char* name0, const char* name1) {
    const db::ZoneChangeRecord stored = db::getZoneChangeRecord();
    std::int32_t place[4];
    for (std::int32_t i = 0; i < 4; ++i)
        place[i] = std::isfinite(position[i]) && std::fabs(position[i]) < 2.0e9f ? std::int32_t(std::lround(position[i])) : 0;
    // The names are the puzzle's 16-byte fields: at most 15 characters each.
    char first[16] = {}, second[16] = {};
    if (name0) std::memcpy(first, name0, strnlen(name0, 15));
    if (name1) std::memcpy(second, name1, strnlen(name1, 15));
    db::storeZoneChange(place, stored.rotation, first, second);
}

}  // namespace vireo
