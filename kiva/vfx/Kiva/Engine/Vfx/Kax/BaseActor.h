// The effects engine's default actor: an effect slot without an actor of its own reads this
// one. It answers no capability and keeps the listeners effects register, telling each once
// when it is destroyed. One thread at a time.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class BaseActor : public IVfxObject::IActor {
public:
    BaseActor() = default;
    ~BaseActor() override;  // every listener gets OnActorReleased
    BaseActor(const BaseActor&) = delete;
    BaseActor& operator=(const BaseActor&) = delete;

    // Adds when absent; true (a failed growth stops the program).
    bool AddListener(IVfxObject::IActorListener* listener) override;
    // Removes the first match; true, also when absent.
    bool RemoveListener(IVfxObject::IActorListener* listener) override;
    bool QueryFlag(std::uint32_t, void*) override { return false; }
    std::uint32_t GetListenerCount() const { return count_; }

private:
    IVfxObject::IActorListener** listeners_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
