/*
 * Sends the scene commands that lend an object to a cinema or take it back. Both directions start
 * with the same movement and blend resets, then readyForCinema or takeBack does its part.
 * Activation and the control kind come last, so they apply on top of what the chosen branch set.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/cinema/CinemaScenePrep.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::cinema {

namespace api = scene::api;

namespace {
constexpr std::int32_t kControlKindOwnCamera = 101;
constexpr std::int32_t kControlKindCinema = 5;
constexpr std::int32_t kControlKindBeforeOwn = 3;

void readyForCinema(std::int32_t object, std::uint32_t flags) {
    // Either of the two bits is enough to keep the motion.
    if ((flags & (kPrepKeepMotion | kPrepKeepMotionAlt)) == 0) {
        api::PostCommand143Direct(object, 0);
        api::PostCommand141Direct(object, 2);
        api::PlayActorMotionSimple(object, 0, 0);
    }
    api::SetActorParam10(object, (flags & kPrepActorParam) != 0 ? 1 : 0);
    api::SetObjectVisible(object, true);
    api::SetActorModelFlag(object, true);
    api::PostCommand132(object, 0);
    api::PostCommand111(object, 20.0f, 20.0f, 9.8f, 0.0f, 0.0f);
    api::PostCommand112(object, 0);
    api::SetObjectActive(object, true);
    api::PostCommand132(object, 0);
    api::PostCommand145(object, 0x90000, 0);
}

// Takes no flags: parameter 10 goes back to 0 even if the caller set kPrepActorParam.
void takeBack(std::int32_t object) {
    api::StopObjectHiMove(object);
    api::SetObjectVisible(object, false);
    api::SetObjectActive(object, false);
    api::PostCommand132(object, 1);
    api::PostCommand186(object);
    api::SetActorParam10(object, 0);
    api::PostCommand145(object, 0xB0000, 0);
    api::RefreshActorParts(object, 0);
    api::SetActorNodeName(object, FixedName{});
    api::ResetActorActionPart(object);
}
}  // namespace

void prepareSceneObjectForCinema(std::int32_t object, std::uint32_t flags) {
    // The empty node name (command 251) sent to handle -1 would reach every actor of the scene.
    if (object == -1) return;
    api::PostCommand49(object, 2);
    api::SetObjectHiMoveMode(object, 5);
    api::StopObjectTurn(object);
    api::PostCommand46(object, 1, 0);
    api::PostCommand212(object, 1, 1.0f, 0.0f);
    api::PostCommand212(object, 3, 1.0f, 0.0f);
    if ((flags & kPrepHandOver) != 0)
        readyForCinema(object, flags);
    else
        takeBack(object);
    api::PostCommand121(object);
    // Matters after takeBack, which has just made the object inactive: flags 0x4 alone leave it
    // hidden but active.
    if ((flags & kPrepActivate) != 0) api::SetObjectActive(object, true);
    // The object's own kind wins over the cinema's when both are asked for, as with flags 0x82. An
    // own kind of 101 is posted after a 3, other kinds directly; with flags 0 no kind is posted.
    if ((flags & kPrepControlKind) != 0) {
        const std::int32_t kind = api::GetActorControlKind(object);
        if (kind == kControlKindOwnCamera) api::PostCommand133(object, kControlKindBeforeOwn);
        api::PostCommand133(object, kind);
    } else if ((flags & (kPrepActivate | kPrepHandOver)) != 0) {
        api::PostCommand133(object, kControlKindCinema);
    }
}

}  // namespace vireo::cinema
