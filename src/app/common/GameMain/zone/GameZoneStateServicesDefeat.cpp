// The zone state machine's neighbours on the way back from a battle and into a defeat: the
// sound buses the game over and the restart mute and fade, the screen fade and the screen
// capture the defeat waits on, and the screen environment's switches of the skip end.
#include <app/common/GameMain/zone/GameZoneStateServices.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/BusManager.h>

namespace vireo {

namespace {
constexpr std::int32_t kSystemBusLayer = 4;
constexpr std::int32_t kFadeBusLayer = 1;
// The screen fade's time; its colour is black.
constexpr float kScreenFadeMs = 500.0f;
}  // namespace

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

}  // namespace vireo
