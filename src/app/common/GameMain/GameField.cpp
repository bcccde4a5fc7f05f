/*
 * Ties the field root to the zone, the player controller and the cinemas. startGameField makes the
 * root, publishes the player services and last sets the frame hook, through which the zone's state
 * machine runs runGameFieldFrame. stopGameField goes through the same steps backwards, so that
 * neither hook nor services can reach a root that is already destroyed. The two service objects
 * are statics of this file, which keeps the pointers handed out valid between start and stop. The
 * remaining functions fetch the root or object manager when called and do nothing, or answer 0 or
 * false, without it.
 */
#include <app/common/GameMain/GameField.h>
#include <app/common/GameMain/GameZoneServices.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/db/DatabaseConfig.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerFieldServices.h>
#include <app/common/zone/ZoneInterface.h>
#include <app/common/zone/ZoneManager.h>
#include <app/common/zone/ZoneStateMachine.h>

#include <atomic>
#include <cstring>

namespace vireo {
namespace {

// What the field cannot reach downward and the game answers.
class GamePlayerFieldServices : public field::PlayerFieldServices {
public:
    const char* currentZoneSlotName() override {
        // Loaded once, so that the null test and the lookup use the same pointer even if setZones
        // swaps it in between.
        zone::ZoneInterface* zones = zones_.load();
        const zone::ZoneDescription* slot = zones ? zones->findSlotById(db::getCurrentZoneId()) : nullptr;
        if (!slot) return nullptr;
        // The whole field is copied, whatever the length of its text, so displayName must not be
        // larger than the 17 bytes of name_. The zero at index 16 ends the text even when a
        // 16-byte field is filled to its last byte. The caller gets a pointer to this one buffer,
        // which the next call overwrites.
        std::memcpy(name_, slot->displayName, sizeof slot->displayName);
        name_[sizeof name_ - 1] = '\0';
        return name_;
    }
    void setZones(zone::ZoneInterface* zones) { zones_.store(zones); }

private:
    std::atomic<zone::ZoneInterface*> zones_{nullptr};
    char name_[17] = {};
};

GamePlayerFieldServices gPlayerServices;

// The cinemas' view of the field root's talk manager; nothing while no root exists.
class GameCinemaTalk : public cinema::ICinemaTalkManager {
public:
    void enterSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().enterSkip();
    }
    void leaveSkip() override {
        if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->talkManager().leaveSkip();
    }
};

GameCinemaTalk gCinemaTalk;

}  // namespace

std::uint32_t GameZoneStateServices::fieldFrameSerial() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->frameSerial() : 0;
}

std::uint32_t GameZoneStateServices::fieldStatusWord() {
    const field::FieldInterface* root = field::FieldInterface::getInstance();
    return root ? root->stateWord() : 0;
}

void GameZoneStateServices::setFieldStatusBit(std::int32_t bit, bool on) {
    if (field::FieldInterface* root = field::FieldInterface::getInstance()) root->setStateBit(bit, on);
}

void GameZoneServices::fieldSuspend(bool on) {
    if (on)
        field::api::SuspendFieldObjects(0);
    else
        field::api::ResumeFieldObjects(0);
}

bool GameZoneServices::fieldZoneSetUpDone() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (!objects) return false;
    objects->setUpManagers();
    return true;
}

void runGameFieldFrame(zone::ZoneInterface& zones) {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    // The field's objects, player and areas belong to a zone: without one there is no field.
    if (!root || !zone::ZoneManager::instance()) return;
    root->updateFrame(zones.intervalTicks());
}

void startGameField(zone::ZoneInterface* zones) {
    field::FieldInterface::create();
    gPlayerServices.setZones(zones);
    field::setPlayerFieldServices(&gPlayerServices);
    // The hook keeps the raw pointer, so the zone interface must outlive it or have it removed
    // first.
    if (zones) zones->stateMachine().setFieldFrameHook([zones] { runGameFieldFrame(*zones); });
}

void connectGameFieldToCinema(cinema::CinemaController* controller) {
    if (controller) controller->talkManager = &gCinemaTalk;
}

// Pass the same interface that startGameField was given: with null the hook stays set on the state
// machine, although the root is destroyed all the same.
void stopGameField(zone::ZoneInterface* zones) {
    if (zones) zones->stateMachine().setFieldFrameHook(nullptr);
    field::setPlayerFieldServices(nullptr);
    gPlayerServices.setZones(nullptr);
    field::FieldInterface::destroy();
}

}  // namespace vireo
