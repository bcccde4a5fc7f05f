// The zone state machine's neighbours on the way back from a battle and into a defeat: the
// sound buses the game over and the restart mute and fade, the screen fade and the screen
// capture the defeat waits on, and the screen environment's switches of the skip end.
#include <app/common/GameMain/startup/AppGame.h>
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/BusManager.h>
#include <app/common/zone/ZoneInterface.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vireo {

namespace {
constexpr std::int32_t kSystemBusLayer = 4;
constexpr std::int32_t kFadeBusLayer = 1;
// The screen fade's time; its colour is black.
constexpr float kScreenFadeMs = 500.0f;

// The way back from a battle: the screen fades in once the delay the zone asked for has run
// (steady-clock milliseconds; -1 none pending). Set by the zone's action runner, run by the
// frame's input step, both on the main thread; atomic all the same, as a test drives it.
std::atomic<std::int64_t> gReturnFadeAtMs{-1};

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// The zone keeps the mark too, with the time: a battle started straight from the field later
// fades the screen back in through it (ZoneInterface::restoreScreenVolume).
void GameZoneStateServices::setReturnFade(std::int32_t delayMs) {
    gReturnFadeAtMs.store(steadyMs() + (delayMs > 0 ? delayMs : 0));
    if (zone::ZoneInterface* zone = game_ ? game_->GetZoneInterface() : nullptr)
        zone->setSoundRestore(float(delayMs > 0 ? delayMs : 0));
}

bool runPendingReturnFade() {
    std::int64_t at = gReturnFadeAtMs.load();
    if (at < 0 || steadyMs() < at) return false;
    if (!gReturnFadeAtMs.compare_exchange_strong(at, -1)) return false;
    gui::api::startScreenFade(true, 0, 0, 0, kScreenFadeMs);
    return true;
}

void GameZoneStateServices::muteSystemBuses(bool on) {
    for (std::int32_t bus = 1; bus <= 7; ++bus) sound::setBusVolume(kSystemBusLayer, bus, on ? 0.0f : 1.0f, 0.25f);
}

// Down: bus 1 of layer 1, the layers 2, 4 and 6, and buses 2, 5 and 6 of layer 1, each over a
// quarter second. Up: bus 1 over three seconds, the layers back at their field level and
// buses 2, 5 and 6 over a second.
void GameZoneStateServices::startBusFade() {
    sound::setBusVolume(kFadeBusLayer, 1, 0.0f, 0.25f);
    for (std::int32_t layer : {2, 4, 6}) sound::setBusVolume(layer, 0, 0.0f, 0.25f);
    for (std::int32_t bus : {2, 5, 6}) sound::setBusVolume(kFadeBusLayer, bus, 0.0f, 0.25f);
}

void GameZoneStateServices::endBusFade() {
    sound::setBusVolume(kFadeBusLayer, 1, 1.0f, 3.0f);
    for (std::int32_t layer : {2, 4, 6}) sound::setBusVolume(layer, 0, 1.0f, 1.0f);
    for (std::int32_t bus : {2, 5, 6}) sound::setBusVolume(kFadeBusLayer, bus, 1.0f, 1.0f);
}

void GameZoneStateServices::fadeSoundLayerIn(std::int32_t layer, float milliseconds) {
    sound::setBusVolume(layer, 0, 1.0f, milliseconds / 1000.0f);
}

void GameZoneStateServices::setBgmVolumesUp() {
    if (zone::ZoneInterface* zone = game_ ? game_->GetZoneInterface() : nullptr) zone->setBgmVolumesUp();
}

void GameZoneStateServices::beginScreenFade() { gui::api::startScreenFade(false, 0, 0, 0, kScreenFadeMs); }
void GameZoneStateServices::endScreenFade() { gui::api::startScreenFade(true, 0, 0, 0, kScreenFadeMs); }

// At the capture point the GUI's snapshots use by default.
void GameZoneStateServices::takeSnapshot() {
    const gui::filter::GuiSnapManager* snaps = gui::filter::GuiSnapManager::getInstance();
    gui::api::requestSnap(snaps != nullptr ? snaps->getSortId() : 12, 0, 0, -1);
}

void GameZoneStateServices::setScreenEnvSwitch(std::int32_t a, std::int32_t b, std::int32_t c) {
    scene::api::SetScreenEnvSwitch(a, b, std::uint32_t(c));
}

namespace {
void sayAbsentOnce(std::atomic<bool>& said, const char* line) {
    if (!said.exchange(true)) debugPrintf("%s", line);
}
}  // namespace

std::int32_t GameZoneStateServices::restartPlacements() {
    static std::atomic<bool> said{false};
    sayAbsentOnce(said, "[Zone] the party holder keeps no restart placement yet: the party stays where the battle "
                        "left it\n");
    return 0;
}

std::int32_t GameZoneStateServices::findRestartPoint(const char*, bool* hasScript) {
    static std::atomic<bool> said{false};
    if (hasScript != nullptr) *hasScript = false;
    sayAbsentOnce(said, "[Zone] the scene data sheet keeps no restart points yet\n");
    return -1;
}

// Without restart points there is nowhere to place the party: not placed.
bool GameZoneStateServices::placeAtRestartPoint(std::int32_t) {
    static std::atomic<bool> said{false};
    sayAbsentOnce(said, "[Zone] no restart point to place the party at\n");
    return false;
}

// The defeat's end of the game: the hub that the disposal leads back to starts the road again.
void GameZoneStateServices::setMainGameOverFlag() {
    main::MainStateMachine* machine = game_ != nullptr ? game_->GetMainStateMachine() : nullptr;
    if (!machine) {
        debugPrintf("[Zone] no main state machine to mark the game over on\n");
        return;
    }
    machine->setGameOverFlag(true);
}

bool GameZoneStateServices::startNamedEffect(const char* name) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        debugPrintf("[Zone] the field object manager keeps no named effects yet: <%s> is not started\n",
                    name != nullptr ? name : "");
    return false;
}

void GameZoneStateServices::notifyFieldGameOver() {
    static std::atomic<bool> said{false};
    sayAbsentOnce(said, "[Zone] the field takes no game-over notice yet\n");
}

}  // namespace vireo
