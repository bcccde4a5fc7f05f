// The zone's entry over the scene data sheet: the loader it is pointed at, the zone's sheet
// number, the first-entry flag and the staged map load run one step a zone call, so the
// zone's creation spreads the map load over frames; the weather's per-frame steps; and the
// zone script's context, in which the zone's main script may pause from frame to frame.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/lang/java/JavaInterface.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo {

namespace {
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

}  // namespace vireo
