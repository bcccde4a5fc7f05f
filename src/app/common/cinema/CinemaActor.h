// A cinema actor: the cutscene layer's hold on one game character lent to a cinema. The pool
// owns the entries and their bookkeeping; the operations here act on the character's scene
// object, looked up afresh on every call since the character's object can be made, replaced
// or destroyed between calls. Without a scene object every operation does nothing and answers
// its "none" value (noted per operation). Called under the pool's lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>

#include <cstdint>

namespace vireo::animation {
struct MotionPlayParam;
}  // namespace vireo::animation

namespace vireo::scene {
class SceneKivaActor;
}  // namespace vireo::scene

namespace vireo::cinema {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

struct CinemaActor {
    static constexpr std::int32_t kMaxOwners = 4;
    // A request whose flag word has this bit keeps the motion components as they are.
    static constexpr std::uint32_t kMotionKeepComponents = 0x4000;

    std::uint32_t flags = 0;
    db::DatabaseCharaHandle chara{};
    std::uint16_t ownerDepth = 0;
    std::int32_t savedOwners[kMaxOwners] = {};
    FixedName name{};

    // The character's scene object now, -1 when it has none.
    std::int32_t sceneObject() const { return db::getCharaSceneObject(chara); }

    void postCommand126() const;
    void postCommand198(const Vector& first, const Vector& second) const;
    // The matrix as last set (applied or waiting for the scene's sync); the identity when the
    // object went away after the lookup; out untouched without one.
    void getMatrix(Matrix44* out) const;
    void setMatrix(const Matrix44& matrix) const;
    // The matrix's axis rows stand in for the object's own (its position stays), then object
    // flag 38.
    void setOverrideMatrix(const Matrix44& matrix) const;
    // Without a request: the plain play (command 93). The posting's result; 0 without an object.
    std::uint32_t playMotion(const FixedName& motion, const animation::MotionPlayParam* request) const;
    void postCommand96(const FixedName& name, std::int32_t value) const;
    // Flag 0 also sets object flag 37 after the position.
    void setPosition(const Vector& position, std::int32_t flag) const;
    void setVector(const Vector& vector) const;
    void getVector(Vector* out) const;  // out untouched without an object
    bool isFlag5Clear() const;          // false without an object
    // Slots 1-4 from mask bits 0-3, rising; higher bits are ignored. The flag is a byte.
    void postCommand18ForSlots(std::uint32_t mask, std::int32_t flag) const;
    void resume(std::uint32_t flag) const;
    void pause(std::uint32_t flag) const;
    void postCommand192(std::uint32_t value, std::int32_t flag) const;
    void postCommand192Marked(std::uint32_t value, std::int32_t flag) const;  // bit 28 set
    scene::SceneKivaActor* getKivaActor() const;                              // null without one
};

}  // namespace vireo::cinema
