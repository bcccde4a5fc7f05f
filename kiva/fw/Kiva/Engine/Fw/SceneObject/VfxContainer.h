// The effects attached to one actor. It listens to each effect, deletes those that finish
// and can move or drop them all at once. Effects report from the effects engine's threads
// while the scene thread adds, moves and removes them, so every walk and change of the list
// holds the container's lock; an effect's own lock, when it takes one, comes after it.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IVfxContainer.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <plat/os/Sync.h>

#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject {

class Actor;

class VfxContainer : public ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener,
                     public ::Varn::Kiva::Engine::Common::ISceneObject::IVfxContainer,
                     public SceneObjectMemoryObject {
public:
    using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;

    static constexpr std::size_t kReserve = 16;

    explicit VfxContainer(Actor* actor);
    // Lets go of every effect still attached; the effects engine keeps them.
    ~VfxContainer() override;
    VfxContainer(const VfxContainer&) = delete;
    VfxContainer& operator=(const VfxContainer&) = delete;

    void OnEffectEvent(IEffect*, std::int32_t) override {}
    void OnEffectFinished(IEffect* effect) override;
    void OnEffectDestroyed(IEffect* effect, std::int32_t value) override;

    // Listens to the effect; the lock is held from the registration to the
    // append, so an effect finishing in between is deleted only once it is listed.
    void AddEffect(IEffect* effect) override;
    void RemoveEffectAt(std::int32_t index) override;
    void RemoveEffect(IEffect* effect) override;
    void RemoveAllEffects() override;
    std::int32_t GetEffectCount() override;
    IEffect* GetEffect(std::int32_t index) override;
    void SetMatrix(const Matrix44& matrix) override;

    Actor* GetActor() const { return actor_; }

private:
    void RemoveAtLocked(std::size_t index);

    Actor* actor_;
    std::vector<IEffect*> effects_;
    plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
