// An actor as the effects engine sees it: effects bound to it listen for its going away and
// ask it for capabilities, its alpha, its world matrix and the matrices of its elements
// (joints). The queries answer as an actor without elements does unless overridden.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IActor;

class IActorListener {
public:
    virtual ~IActorListener() = default;
    // Once for every listener when the actor is destroyed.
    virtual void OnActorReleased(IActor* actor) = 0;
};

class IActor {
public:
    virtual ~IActor() = default;
    virtual bool AddListener(IActorListener* listener) = 0;
    virtual bool RemoveListener(IActorListener* listener) = 0;
    // Kind 0-2: the capability bits effects keep for actor 0.
    virtual bool QueryFlag(std::uint32_t kind, void* object) = 0;
    // Valid while the actor lives; the identity by default.
    virtual const Math::Matrix44* GetWorldMatrix() {
        static const Math::Matrix44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        return &identity;
    }
    // The fading alpha (asked when QueryFlag (2) answers true); 1 by default.
    virtual float GetAlpha() { return 1.0f; }
    // The element of that name (null: the empty name); 0 by default.
    virtual std::int32_t GetElementIndex(const char*) { return 0; }
    // Copies the element's world matrix into destination and returns it; the identity by
    // default.
    virtual Math::Matrix44* CopyElementMatrix(Math::Matrix44* destination, std::int32_t) {
        destination->setIdentity();
        return destination;
    }
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
