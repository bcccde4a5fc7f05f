/*
 * Turns a decide press into a talk or an opened treasure. updatePlayerDecide() filters the press
 * and picks one of two paths by the target's action; both paths look the target's object up and
 * check that the player may act, so neither relies on its caller for that. The player is stopped
 * and turned towards the object only after the talk or the treasure has been granted; a talk
 * partner is turned towards her too.
 */
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiTalk.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldPlayerTalk.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {

// The player chose the partner: the talk is there for her whenever it has a record, wherever
// she faces.
class ChosenTalk final : public api::ITalkAvailability {
public:
    explicit ChosenTalk(FieldTalkManager& talks) : talks_(talks) {}
    bool isAvailable(const FixedName& talkId) override { return talks_.hasTalkRecord(talkId); }

private:
    FieldTalkManager& talks_;
};

constexpr float kTurnSpeed = 8.0f;

}  // namespace

TalkHandle* startPlayerTalk(const PlayerActionTarget& target) {
    FieldInterface* root = FieldInterface::getInstance();
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    PlayerController* player = PlayerController::getInstance();
    if (root == nullptr || objects == nullptr || player == nullptr || target.action != kPlayerActionTalk) return nullptr;
    FieldTalkManager& talks = root->talkManager();
    if (talks.isPlayerTalking() || !isPlayerOperationEnabled()) return nullptr;
    const FieldObject* partner = objects->getObject(target.object);
    if (partner == nullptr) return nullptr;
    const FieldObject* self = objects->getObject(player->playerObjectId());
    // The request holds a plain pointer to this local, so that pointer is valid only until
    // startPlayerTalk() returns.
    ChosenTalk chosen(talks);
    api::TalkRequest request;
    request.directId = partner->talkNames[1];
    request.objectName = partner->name;
    // Without a player object the talk is still asked for, with an empty listener name.
    request.listenerName = self != nullptr ? self->name : FixedName{};
    request.availability = &chosen;
    TalkHandle* handle = api::TalkToObject(request);
    if (handle == nullptr) {
        debugPrintf("[Talk] %.16s has no talk for her (%.16s)\n", partner->name.c_str(), request.directId.c_str());
        return nullptr;
    }
    debugPrintf("[Talk] she talks to %.16s: %.16s\n", partner->name.c_str(), request.directId.c_str());
    // Reached only with a real handle: a refused talk has returned before this function registers
    // a player talk or stops either object.
    talks.setPlayerTalk(handle);
    // The two face each other while they talk.
    if (partner->sceneHandle != -1 && player->playerHandle() >= 0) {
        scene::api::StopObjectMove(partner->sceneHandle);
        scene::api::TurnObjectToObject(partner->sceneHandle, player->playerHandle(), -1, kTurnSpeed);
        scene::api::StopObjectMove(player->playerHandle());
        scene::api::TurnObjectToObject(player->playerHandle(), partner->sceneHandle, -1, kTurnSpeed);
    }
    return handle;
}

bool openPlayerTreasure(const PlayerActionTarget& target) {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    PlayerController* player = PlayerController::getInstance();
    if (objects == nullptr || target.action != kPlayerActionOpen || !isPlayerOperationEnabled()) return false;
    const FieldObject* box = objects->getObject(target.object);
    if (box == nullptr) return false;
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.openTreasure == nullptr) {
        api::sayAbsentOnce("the game's treasure opening");
        return false;
    }
    if (!hooks.openTreasure(target.object)) return false;
    // The treasure has been opened by now, so a missing player or scene handle only skips the turn
    // and the result stays true.
    if (player != nullptr && player->playerHandle() >= 0 && box->sceneHandle != -1) {
        scene::api::StopObjectMove(player->playerHandle());
        scene::api::TurnObjectToObject(player->playerHandle(), box->sceneHandle, -1, kTurnSpeed);
    }
    return true;
}

void updatePlayerDecide(const PlayerActionTarget& target, bool decidePressed) {
    if (!decidePressed) return;
    FieldInterface* root = FieldInterface::getInstance();
    // The gap covers both actions: counts 0 to 9 swallow the press and 10 lets it through, so the
    // press that closed a talk's last window cannot open a treasure either.
    if (root == nullptr || root->talkManager().framesSincePlayerTalk() < kPressGapFrames) return;
    if (target.action == kPlayerActionTalk)
        startPlayerTalk(target);
    else if (target.action == kPlayerActionOpen)
        openPlayerTreasure(target);
}

}  // namespace vireo::field
