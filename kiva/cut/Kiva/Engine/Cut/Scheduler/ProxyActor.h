// A placeholder in a schedule for a game object bound at run time. Its record (after the
// common header) has a flags byte at 32: bit 1 keys it by text (text at 36, second text at
// 68), else by id (u32 at 36, second number at 40); bit 2 gives it a name at 36 (bit 0
// clear), 100 (bits 0 and 1) or 44 (bit 0 alone). Texts are 32-byte fields read up to their
// terminator; one without a terminator reads as "". While bound it listens to the engine
// actor and forgets the binding when that actor is released. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

class Scheduler;

// The game's view of a proxy when it chooses what to bind.
class IProxyActor {
public:
    virtual ~IProxyActor() = default;
    virtual bool IsKeyedByText() const = 0;
    virtual bool IsKeyedById() const = 0;
    virtual const char* GetTextKey() const = 0;  // null when keyed by id
    virtual std::int32_t GetIdKey() const = 0;   // -1 when keyed by text
    virtual const char* GetName() const = 0;     // null without a name
};

struct ProxyActorRecord {
    static constexpr std::size_t kRecordLength = 36;
    static constexpr std::size_t kTextField = 32;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class ProxyActor : public BaseActorImpl<ProxyActorRecord>,
                   public IProxyActor,
                   public ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener {
public:
    using BaseActorImpl::BaseActorImpl;
    ~ProxyActor() override;

    IActor* GetIActor() const override;
    ProxyActor* AsProxy() override { return this; }

    IScheduleActor* GetBoundActor() const { return bound_; }
    bool BindEngineActor(IActor* actor);
    // False (with a level-2 warning) when the actor or its engine actor is missing.
    bool Bind(IScheduleActor* actor);
    void UnbindEngineActor(IActor* actor);
    void Unbind(IScheduleActor* actor);
    // Called when the scheduler flushes its deferred-binding list; the game binds here.
    virtual void OnSchedule(Scheduler*) {}
    bool GetFlag0() const { return (Flags() & 1) != 0; }
    bool GetFlag3() const { return (Flags() & 8) != 0; }
    const char* GetSecondText() const;      // null when keyed by id
    std::int32_t GetSecondNumber() const;   // -1 when keyed by text

    bool IsKeyedByText() const override { return (Flags() & 2) != 0; }
    bool IsKeyedById() const override { return (Flags() & 2) == 0; }
    const char* GetTextKey() const override;
    std::int32_t GetIdKey() const override;
    const char* GetName() const override;

    void OnActorReleased(IActor* actor) override;

    // The effect actor effects follow while the proxy is unbound; null until the game sets
    // one. Not owned.
    using IVfxActor = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor;
    void SetOwnVfxActor(IVfxActor* actor) { ownVfxActor_ = actor; }
    IVfxActor* GetOwnVfxActor() const { return ownVfxActor_; }

private:
    std::uint8_t Flags() const { return record_ ? record_[32] : 0; }
    const char* Text(std::size_t offset) const;

    IScheduleActor* bound_ = nullptr;
    VirtualActor engine_;
    IVfxActor* ownVfxActor_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
