#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldPlayerTalk.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/MessageManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/io/Hid.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo::field {
namespace {
constexpr std::int64_t kTicksPerMillisecond = 300;
}

void FieldInterface::updateFrame(std::int64_t frameTicks) {
    if (frameTicks < 0) frameTicks = 0;
    FieldWorldTimerManager::instance().update(frameTicks);
    if (FieldObjectManager* objects = FieldObjectManager::getInstance()) {
        objects->updateManagers(frameTicks);
        objects->runSafeActionCinemaScript(getStateBit(kStateEventRunning));
    }
    if (PlayerController* player = PlayerController::getInstance()) {
        player->update();
        // The symbols she touches this frame, and the encounter check of the touches before.
        if (FieldObjectManager* objects = FieldObjectManager::getInstance()) {
            float m[16];
            player->copyWorldMatrix(m);
            objects->updateEncount(&m[12]);
            objects->chaseHer(&m[12], float(double(frameTicks) / 300000.0));
            // While she talks the decide button belongs to the talk: no target.
            PlayerActionTarget target;
            if (!talkManager().isPlayerTalking()) objects->findActionTarget(&m[12], &target);
            player->updateActionTarget(target);
            // The decide button on a talk partner starts the talk, on a closed treasure opens it.
            const io::PadState* pad = io::playerPad();
            updatePlayerDecide(target, pad != nullptr && (pad->pressed & io::confirmButtonMask) != 0);
        }
        bindPlayerEvents(player->playerHandle());
        // The map blocks she walks into are explored.
        if (player->playerHandle() >= 0) {
            float m[16];
            player->copyWorldMatrix(m);
            navigationMap().unmaskPlayerBlock(&m[12]);
        }
    }
    messageManager().encountGauge().stepDisplay();
    messageManager().receivedNotices().step(frameTicks);
    // The population runs after the player, frozen while the scene's flag 6 is set. While an
    // event runs it would run only until the character population's ready bit is set again,
    // and no budget change ever clears that bit here.
    if (FieldObjectManager* objects = FieldObjectManager::getInstance(); objects && !getStateBit(kStateEventRunning)) {
        const scene::Scene* s = scene::Scene::getInstance();
        const bool frozen = s != nullptr && ((s->flags() >> 6) & 1u) != 0;
        objects->updatePopulation(frozen, frozen, frozen);
    }
    // The countdown loses whole milliseconds only, so short frames still add up.
    countdownTicks_ += frameTicks;
    const std::int64_t milliseconds = countdownTicks_ / kTicksPerMillisecond;
    countdownTicks_ -= milliseconds * kTicksPerMillisecond;
    updateCountdown(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : std::int32_t(milliseconds));
    lock();
    runningTime_ += std::uint32_t(milliseconds);
    unlock();
    autoDoors_.update(frameTicks > 0x7FFFFFFF ? 0x7FFFFFFF : std::int32_t(frameTicks));
    // Talk starts, marks and owner changes posted from other threads run here, then the talks
    // marked ending give their handles back.
    rootQueue()->run();
    talkManager().update();
    frameSerial_.fetch_add(1);
}

void FieldInterface::bindPlayerEvents(std::int32_t playerHandle) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s || playerHandle < 0) return;
    if (!playerEvents_ || s->findCallback(playerEvents_->id()) != playerEvents_.get()) {
        playerEvents_ = std::make_unique<FieldInterfaceCallbackEvent>();
        // Kept by the field: a released use never lets the scene delete it.
        playerEvents_->flags |= scene::SceneCallback::kFlagKeep;
        playerEventsObject_ = -1;
    }
    if (playerEventsObject_ == playerHandle) return;
    scene::api::TriggerObjectEvent(playerHandle, playerEvents_->id(), FieldInterfaceCallbackEvent::kContactStarted, 0);
    playerEventsObject_ = playerHandle;
}

}  // namespace vireo::field
