/*
 * Keeps the actor's listeners in a growing array of plain pointers, in the order they registered.
 * The actor owns the array but not the listeners, so a listener must unregister before it dies.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/BaseActor.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax {

BaseActor::~BaseActor() {
    // Each listener leaves the array before it is told, so one that unregisters then changes
    // nothing.
    while (count_) {
        IVfxObject::IActorListener* listener = listeners_[0];
        std::memmove(listeners_, listeners_ + 1, sizeof *listeners_ * (count_ - 1));
        --count_;
        listener->OnActorReleased(this);
    }
    Common::Memory::Free(listeners_);
}

bool BaseActor::AddListener(IVfxObject::IActorListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (listeners_[i] == listener) return true;
    if (count_ == capacity_) {
        // Grows by half, and by at least one so that small arrays still grow: capacities run 0, 1,
        // 2, 3, 4, 6, 9.
        const std::uint32_t grown = capacity_ + (capacity_ / 2 ? capacity_ / 2 : 1);
        auto** array = static_cast<IVfxObject::IActorListener**>(Common::Memory::Malloc(
            sizeof *listeners_ * grown, Common::Memory::kCategoryStl, 16, "Varn::Kiva::Engine::Vfx::Kax::BaseActor",
            __FILE__, __LINE__));
        if (!array) Common::Io::StopProgram("[BaseActor] alloc error. listener");
        // At the first growth listeners_ is still null, and memcpy must not be given a null
        // pointer.
        if (count_) std::memcpy(array, listeners_, sizeof *listeners_ * count_);
        Common::Memory::Free(listeners_);
        listeners_ = array;
        capacity_ = grown;
    }
    listeners_[count_++] = listener;
    return true;
}

bool BaseActor::RemoveListener(IVfxObject::IActorListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (listeners_[i] != listener) continue;
        // Closes the gap by shifting, so the others keep their order; removing the last entry
        // moves zero bytes.
        std::memmove(listeners_ + i, listeners_ + i + 1, sizeof *listeners_ * (count_ - i - 1));
        --count_;
        break;
    }
    return true;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
