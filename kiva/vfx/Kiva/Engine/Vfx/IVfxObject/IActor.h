// An actor as the effects engine sees it: effects bound to it listen for its going away and
// ask it for capabilities. Only the operations effects call so far; the element and matrix
// queries come with the actors themselves.
#pragma once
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
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
