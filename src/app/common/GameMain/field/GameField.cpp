#include <app/common/GameMain/field/GameField.h>

#include <app/common/GameMain/cinema/GameCinemaTalk.h>
#include <app/common/GameMain/field/GameFieldDownEffects.h>
#include <app/common/GameMain/field/GameFieldMusic.h>
#include <app/common/GameMain/field/GameFieldOutfitColours.h>
#include <app/common/GameMain/field/GameItemDropServices.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/field/GamePlayerFieldServices.h>
#include <app/common/GameMain/field/GameTrainServices.h>
#include <app/common/GameMain/field/GameVehicleHost.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldItemDropManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/VehicleController.h>
#include <app/common/field/train/TrainServices.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneStateMachine.h>

namespace vireo {
namespace {

GameItemDropServices gItemDrops;
GameVehicleHost gVehicle;

}  // namespace

void runGameFieldFrame(zone::ZoneInterface& zones) {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    // The field's objects, player and areas belong to a zone: without one there is no field.
    if (!root || !zone::ZoneManager::instance()) return;
    // The population follows the data sheet that exists now (made or replaced between frames).
    attachGamePopulation();
    root->updateFrame(zones.intervalTicks());
    const field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->setWorldTime(clock.currentTime().ticks);
}

bool gameDatabaseClock(std::uint32_t* state, std::uint64_t* second, std::uint64_t* time) {
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (party == nullptr) return false;
    const field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    *state = clock.stateWord();
    *second = clock.secondValue();
    *time = std::uint64_t(party->getWorldTime());
    return true;
}

void gameStoreClock(std::uint32_t /*state*/, std::uint64_t base) {
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance()) party->setWorldTime(std::int64_t(base));
}

bool gameWorldClockRuns() {
    return (field::FieldWorldTimerManager::instance().stateWord() & field::FieldWorldTimerManager::kStateRestored) != 0;
}

void startGameField(zone::ZoneInterface* zones) {
    field::FieldInterface::create();
    setGamePlayerFieldZones(zones);
    field::setPlayerFieldServices(gamePlayerFieldServices());
    field::setFieldDownEffectServices(gameFieldDownEffects());
    field::train::setTrainServices(gameTrainServices());
    field::setFieldBgmSound(gameFieldMusic());
    field::setFieldColorCorrectDatabase(gameFieldOutfitColours());
    field::setFieldItemDropServices(&gItemDrops);
    field::setVehicleHost(&gVehicle);
    if (zones) zones->stateMachine().setFieldFrameHook([zones] { runGameFieldFrame(*zones); });
}

void connectGameFieldToCinema(cinema::CinemaController* controller) {
    if (controller) controller->talkManager = gameCinemaTalk();
}

void stopGameField(zone::ZoneInterface* zones) {
    if (zones) zones->stateMachine().setFieldFrameHook(nullptr);
    field::setPlayerFieldServices(nullptr);
    field::setFieldDownEffectServices(nullptr);
    field::train::setTrainServices(nullptr);
    field::setFieldBgmSound(nullptr);
    field::setFieldColorCorrectDatabase(nullptr);
    field::setFieldItemDropServices(nullptr);
    field::setVehicleHost(nullptr);
    setGamePlayerFieldZones(nullptr);
    detachGamePopulation();
    field::FieldInterface::destroy();
}

}  // namespace vireo
