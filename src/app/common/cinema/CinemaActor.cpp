/*
 * Turns operations on a cinema actor into scene API calls on the character's scene object. Each
 * method first asks sceneObject() for the object and stops at -1, so the scene API is not called
 * for a character without one. No method changes the actor's own fields; what lasts is the state
 * of the scene object. Starting a motion and overriding the matrix take several calls, made in a
 * fixed order.
 */
#include <app/common/animation/MotionPlayParam.h>
#include <app/common/cinema/CinemaActor.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::cinema {

namespace api = scene::api;

namespace {
constexpr std::int32_t kNone = -1;
constexpr std::int64_t kFlagPositionSet = 37;
constexpr std::int64_t kFlagOverrideSet = 38;
// The motion components a plain play resets first.
constexpr std::int32_t kMotionComponentReset = 0xB0000;
}  // namespace

void CinemaActor::postCommand126() const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::ClearObjectConstraint(object, 0);
}

void CinemaActor::postCommand198(const Vector& first, const Vector& second) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::SetObjectConstraintOffset(object, first, second, 0);
}

void CinemaActor::getMatrix(Matrix44* out) const {
    const std::int32_t object = sceneObject();
    if (object == kNone) return;
    // The requested matrix while a set waits for the scene's sync, else the current one.
    if (api::GetObjectRequestedMatrix(object, out) == 0) out->setIdentity();
}

void CinemaActor::setMatrix(const Matrix44& matrix) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::SetObjectMatrix(object, matrix, 1);
}

void CinemaActor::setOverrideMatrix(const Matrix44& matrix) const {
    const std::int32_t object = sceneObject();
    if (object == kNone) return;
    // Only rows 0 to 2 are handed on, so whatever row 3 of the given matrix holds has no effect
    // here.
    const Vector rows[3] = {matrix.row[0], matrix.row[1], matrix.row[2]};
    api::SetObjectRotation(object, rows, 0);
    api::SetObjectFlag(object, kFlagOverrideSet);
}

std::uint32_t CinemaActor::playMotion(const FixedName& motion,
                                      const animation::MotionPlayParam* request) const {
    const std::int32_t object = sceneObject();
    if (object == kNone) return 0;
    // Posted ahead of the branches, so a play with a request and one without begin with the same
    // command.
    api::PostCommand247(object, 0, 0, 0, 0);
    if (!request) {
        api::PostCommand145(object, kMotionComponentReset, 0);
        return api::PostCommand93(object, motion, 0);
    }
    // Request flags of 0x4001 skip the reset and go straight to the play, while 0x0001 posts it
    // first. A null request has no flags to read, so the branch above resets unconditionally.
    if ((request->flags & kMotionKeepComponents) == 0) api::PostCommand145(object, kMotionComponentReset, 0);
    return api::PostCommand94(object, motion, *request);
}

void CinemaActor::postCommand96(const FixedName& motionName, std::int32_t value) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::PostCommand96(object, motionName, value);
}

void CinemaActor::setPosition(const Vector& position, std::int32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object == kNone) return;
    api::SetObjectPosition(object, position, flag);
    if (flag == 0) api::SetObjectFlag(object, kFlagPositionSet);
}

void CinemaActor::setVector(const Vector& vector) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::SetObjectRequestedPosition(object, vector);
}

void CinemaActor::getVector(Vector* out) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::GetObjectVector(object, out);
}

bool CinemaActor::isFlag5Clear() const {
    const std::int32_t object = sceneObject();
    // False can come from a missing object as well as from the scene API, so it does not prove
    // that the object was asked.
    return object != kNone && api::IsObjectFlag5Clear(object);
}

void CinemaActor::postCommand18ForSlots(std::uint32_t mask, std::int32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object == kNone) return;
    // Slot n is tested against bit n - 1: mask 0x5 posts for slots 1 and 3, and mask 0x10 posts
    // nothing. The flag is cut to its low byte, so 0x100 arrives as 0.
    for (std::int32_t slot = 1; slot <= 4; ++slot)
        if ((mask >> (slot - 1) & 1u) != 0) api::PostCommand18(object, slot, flag & 0xFF);
}

void CinemaActor::resume(std::uint32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::ResumeObject(object, flag);
}

void CinemaActor::pause(std::uint32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::PauseObject(object, flag);
}

void CinemaActor::postCommand192(std::uint32_t value, std::int32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::SetActorDrawMask(object, value, flag);
}

void CinemaActor::postCommand192Marked(std::uint32_t value, std::int32_t flag) const {
    const std::int32_t object = sceneObject();
    if (object != kNone) api::SetActorDrawMaskBit(object, static_cast<std::int32_t>(value), flag);
}

scene::SceneKivaActor* CinemaActor::getKivaActor() const {
    const std::int32_t object = sceneObject();
    return object != kNone ? api::GetKivaActor(object) : nullptr;
}

}  // namespace vireo::cinema
