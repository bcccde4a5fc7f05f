/*
 * Carries out what the field's down effect and recovery orbs ask for. An effect is started on an
 * actor or at an object's node, and its handle then serves to send it towards an actor, to test
 * whether it still lives or to destroy it. GP goes to the database, and sounds are started and
 * stopped by name. The object keeps no handles itself, so the caller must hold on to those it
 * gets.
 */
#include <app/common/GameMain/field/GameFieldDownEffects.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectMoveControl.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/FieldHalcyraDownEffectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/sound/SoundInterface.h>

#include <cmath>

namespace vireo {
namespace {

// The down effect's and recovery orbs' effects, sounds, GP and player.
class GameFieldDownEffects : public field::FieldDownEffectServices {
public:
    std::int32_t playerState() override {
        const field::PlayerController* player = field::PlayerController::getInstance();
        // Both player queries answer -1 while there is no player controller.
        return player ? player->fieldActionState() : -1;
    }
    std::int32_t heroineActor() override {
        const field::PlayerController* player = field::PlayerController::getInstance();
        return player ? player->playerHandle() : -1;
    }
    std::int32_t playOnActor(std::int32_t number, const char* name, std::int32_t actor) override {
        effect::EffectCreateRequest request;
        request.name = FixedName::fromText(name);
        request.number = number;
        // The request carries the actor's handle, whereas playAtNode below passes a matrix read
        // once at the start.
        request.object = actor;
        return effect::playEffect(request);
    }
    std::int32_t playAtNode(const char* name, std::int32_t object, std::int32_t node) override {
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText(name);
        // The matrix is filled in after the reset, as are the other values, so that the reset
        // cannot wipe them.
        scene::api::GetObjectNodeMatrix(object, &info.matrix, node);
        info.category = 6;
        info.flags = 128;
        return effect::playEffect(info);
    }
    void moveToActor(std::int32_t effectHandle, std::int32_t object, std::int32_t node, std::int32_t actor,
                     float seconds) override {
        scene::Matrix44 from, to;
        scene::api::GetObjectNodeMatrix(object, &from, node);
        scene::api::GetObjectMatrix(actor, &to);
        // Row 3 of each matrix holds its position, so the difference is the way from the start
        // node to the actor's own origin.
        const float dx = to[3].x - from[3].x, dy = to[3].y - from[3].y, dz = to[3].z - from[3].z;
        effect::GpMoveParams move;
        move.startHandle = object;
        move.startNode = node;
        move.targetHandle = actor;
        move.duration = seconds;
        // The straight distance at the moment of the call: offsets of 3, 0 and 4 give 5. It is not
        // measured again here if either end moves later.
        move.arcLength = std::sqrt(dx * dx + dy * dy + dz * dz);
        move.amplitudeBase = 2.0f;
        move.amplitudeRandom = 0.1f;
        move.angleBase = 0.0f;
        move.angleRandom = 10.0f;
        effect::setEffectMoveControl(effectHandle, effect::kMoveControlGP, &move);
    }
    void destroyEffect(std::int32_t effectHandle) override { effect::destroyEffect(effectHandle); }
    bool effectAlive(std::int32_t effectHandle) override { return effect::isEffectAlive(effectHandle); }
    void addGp(std::int32_t amount) override { db::addGp(amount, 0); }
    void playSound(const char* name) override {
        // The handle is dropped on return; stopSound finds the sound by its name instead, so both
        // calls must be given the same text.
        sound::SoundHandle handle;
        sound::playResidentSe2d(&handle, FixedName::fromText(name), 0.0f, 0);
    }
    void stopSound(const char* name) override { sound::stopResidentSe(FixedName::fromText(name), 0.0f); }
};

GameFieldDownEffects gDownEffects;

}  // namespace

field::FieldDownEffectServices* gameFieldDownEffects() { return &gDownEffects; }

}  // namespace vireo
