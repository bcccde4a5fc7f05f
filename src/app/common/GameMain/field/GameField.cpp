/*
 * Connects the field to the running game and takes it apart again. Start-up creates the field
 * root, hands the field its service objects and sets a hook on the zone's state machine; each call
 * of that hook then runs one field frame and copies the world clock's time into the party manager.
 * Shutdown removes the hook first, then the services, and destroys the root near the end. The
 * clock functions here read and write that same party manager time, which links the field's clock
 * with the database.
 */
#include <app/common/GameMain/field/GameField.h>

#include <app/common/GameMain/cinema/GameCinemaTalk.h>
#include <app/common/GameMain/field/GameFieldDownEffects.h>
#include <app/common/GameMain/field/GameFieldMusic.h>
#include <app/common/GameMain/field/GameFieldNpcHooks.h>
#include <app/common/GameMain/field/GameFieldOutfitColours.h>
#include <app/common/GameMain/field/GameFieldQuestServices.h>
#include <app/common/GameMain/field/GameFieldTalks.h>
#include <app/common/GameMain/field/GameFieldTreasure.h>
#include <app/common/GameMain/field/GameItemDropServices.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>
#include <app/common/GameMain/field/GamePlayerFieldServices.h>
#include <app/common/GameMain/field/GameTrainServices.h>
#include <app/common/GameMain/field/GameVehicleHost.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/field/FieldColorCorrectManager.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldItemDropManager.h>
#include <app/common/field/FieldQuestManager.h>
#include <app/common/field/FieldSuspendSave.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/field/VehicleController.h>
#include <app/common/field/train/TrainServices.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneStateMachine.h>

namespace vireo {
namespace {

// The field is given the addresses of these two objects, so they must outlive the field root;
// being file-level, they do.
GameItemDropServices gItemDrops;
GameVehicleHost gVehicle;

// The map's destination points go into the suspend save while the field runs; the GUI sits
// below the field, so the field's listener forwards to the GUI's manager.
class DestPointSuspendListener final : public field::ISuspendSaveListener {
public:
    // Without a manager the size is 0, and reading and writing then touch no data, so the three
    // methods agree on an empty record.
    std::int32_t getSuspendDataSize() override {
        gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance();
        return points ? points->getDataSize() : 0;
    }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override {
        if (gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance()) points->readData(serializer);
    }
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override {
        if (gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance()) points->writeData(serializer);
    }
    void onNewGame() override {
        if (gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance()) points->resetPoints();
    }
    void onNewCycle() override { onNewGame(); }
};
DestPointSuspendListener gDestPointSuspend;

// Handed to the destination point manager by address at start-up; it answers false while no field
// root exists.
bool fieldMarkersShown() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root && root->isMarkerDisplayOn();
}

}  // namespace

void runGameFieldFrame(zone::ZoneInterface& zones) {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    // The field's objects, player and areas belong to a zone: without one there is no field.
    if (!root || !zone::ZoneManager::instance()) return;
    // The population follows the data sheet that exists now (made or replaced between frames).
    attachGamePopulation();
    // Runs after the population is attached, so that the objects updated here belong to the
    // current data sheet.
    root->updateFrame(zones.intervalTicks());
    pickUpGameLostItem();
    followPlayerGarbColours();
    const field::FieldWorldTimerManager& clock = field::FieldWorldTimerManager::instance();
    // Read after the update, so the database receives the time at which this frame ended, not the
    // one at which it began.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        party->setWorldTime(clock.currentTime().ticks);
}

// The three outputs are written only when the result is true. State word and second value come
// from the clock itself, only the time from the party manager, so a restore changes nothing but
// the time.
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

// The frame hook is set last, so the first field frame finds the services already in place.
// Whatever is installed here has its counterpart in stopGameField; a service added to one belongs
// in the other too.
void startGameField(zone::ZoneInterface* zones) {
    // Before the field's managers exist: the quest manager takes its services when it is made.
    field::setFieldQuestServices(gameFieldQuestServices());
    field::FieldInterface::create();
    installGameFieldNpcHooks();
    field::FieldSuspendSaveContainer::registerListener(&gDestPointSuspend);
    gui::GuiDestPointManager::setMarkerDisplaySource(&fieldMarkersShown);
    setGamePlayerFieldZones(zones);
    field::setPlayerFieldServices(gamePlayerFieldServices());
    field::setFieldDownEffectServices(gameFieldDownEffects());
    field::train::setTrainServices(gameTrainServices());
    field::setFieldBgmSound(gameFieldMusic());
    field::setFieldColorCorrectDatabase(gameFieldOutfitColours());
    scene::setPlayerColourCorrection(&applyPlayerGarbColours);
    field::setFieldItemDropServices(&gItemDrops);
    field::setVehicleHost(&gVehicle);
    // The lambda keeps the bare pointer, so the zone interface must live until stopGameField has
    // cleared the hook, and that call needs the same pointer.
    if (zones) zones->stateMachine().setFieldFrameHook([zones] { runGameFieldFrame(*zones); });
}

void connectGameFieldToCinema(cinema::CinemaController* controller) {
    if (controller) controller->talkManager = gameCinemaTalk();
}

void stopGameField(zone::ZoneInterface* zones) {
    // Cleared before anything else, so no field frame can start while the services are being taken
    // away.
    if (zones) zones->stateMachine().setFieldFrameHook(nullptr);
    field::setPlayerFieldServices(nullptr);
    field::setFieldDownEffectServices(nullptr);
    field::train::setTrainServices(nullptr);
    field::setFieldBgmSound(nullptr);
    field::setFieldColorCorrectDatabase(nullptr);
    scene::setPlayerColourCorrection(nullptr);
    field::setFieldItemDropServices(nullptr);
    field::setVehicleHost(nullptr);
    setGamePlayerFieldZones(nullptr);
    // Talks are stopped and the population detached while the field root still exists.
    stopAllGameTalks();
    detachGamePopulation();
    removeGameFieldNpcHooks();
    gui::GuiDestPointManager::setMarkerDisplaySource(nullptr);
    field::FieldSuspendSaveContainer::unregisterListener(&gDestPointSuspend);
    // The root goes after its listener and services are withdrawn; only the quest services stay
    // until it is gone, the reverse of start-up, where they come before it.
    field::FieldInterface::destroy();
    field::setFieldQuestServices(nullptr);
}

}  // namespace vireo
