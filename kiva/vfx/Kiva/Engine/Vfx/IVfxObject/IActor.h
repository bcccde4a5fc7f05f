// An actor as the effects engine sees it: effects bound to it listen for its going away and
// ask it for capabilities, its alpha, its world matrix and the matrices of its elements
// (joints). The queries answer as an actor without elements does unless overridden; the
// slots keep the order of the engine's actor table, so the ones whose meaning no caller
// settles keep their places and defaults.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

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
    using Matrix44 = Math::Matrix44;

    virtual ~IActor() = default;                                      // 0
    virtual bool AddListener(IActorListener* listener) = 0;           // 1
    virtual bool RemoveListener(IActorListener* listener) = 0;        // 2
    // 3. Kind 0-2: the capability bits effects keep for actor 0 (2: the actor is fading).
    virtual bool QueryFlag(std::uint32_t kind, void* object) = 0;
    virtual void* GetAttachment(void*, void**) { return nullptr; }    // 4
    virtual void ResolveHook(void*, std::uintptr_t) {}                // 5
    // 6. Valid while the actor lives; the identity by default.
    virtual const Matrix44* GetWorldMatrix() const { return &Identity(); }
    virtual const Math::Vector* GetScale() const { return &UnitScale(); }  // 7
    virtual void Hook8(std::uintptr_t) {}                             // 8
    // 9. The fading alpha (asked when QueryFlag (2) answers true); 1 by default.
    virtual float GetAlpha() { return 1.0f; }
    virtual bool Query10() { return true; }  // 10
    virtual bool Query11() { return true; }  // 11
    // 12. The element of that name (null: the empty name); 0 by default.
    virtual std::int32_t GetElementIndex(const char*) { return 0; }
    // 13, 14. The element's matrices in place; the identity by default.
    virtual const Matrix44* GetElementMatrix(std::int32_t) { return &Identity(); }
    virtual const Matrix44* GetLocalElementMatrix(std::int32_t) { return &Identity(); }
    // 15, 16. Copies the element's world (local) matrix into destination and returns it; the
    // identity by default.
    virtual Matrix44* CopyElementMatrix(Matrix44* destination, std::int32_t) {
        *destination = Identity();
        return destination;
    }
    virtual Matrix44* CopyLocalElementMatrix(Matrix44* destination, std::int32_t) {
        *destination = Identity();
        return destination;
    }
    virtual std::uint32_t Query17() { return 0; }  // 17

    // The program-wide constants the defaults answer.
    static const Matrix44& Identity() {
        static const Matrix44 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        return identity;
    }
    static const Math::Vector& UnitScale() {
        static const Math::Vector scale{1, 1, 1, 1};
        return scale;
    }
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
