#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <cstring>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace Memory = ::Varn::Kiva::Engine::Vfx::Common::Memory;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

KivaActor::KivaActor(const char* name) {
    const char* text = name ? name : "";
    const std::size_t length = std::strlen(text);
    name_ = static_cast<char*>(Memory::Malloc(length + 1, Memory::kCategoryStl, 16,
                                              "Varn::Kiva::Engine::KivaVfx::Kax::KivaActor::KivaActor", __FILE__,
                                              __LINE__));
    if (name_) std::memcpy(name_, text, length + 1);
}

KivaActor::~KivaActor() {
    // Each listener leaves the array before it is told, so one that unregisters then changes
    // nothing; the effects side follows in the base.
    while (count_) {
        IVfxActorListener* listener = listeners_[0];
        std::memmove(listeners_, listeners_ + 1, sizeof *listeners_ * (count_ - 1));
        --count_;
        listener->OnVfxActorNotified(this);
    }
    Memory::Free(listeners_);
    listeners_ = nullptr;
    Memory::Free(name_);
    name_ = nullptr;
}

const KivaActor::Matrix44* KivaActor::GetElementMatrix(std::int32_t) {
    Io::StopProgram("call CopyElementMatrix()");
    return nullptr;
}

const KivaActor::Matrix44* KivaActor::GetLocalElementMatrix(std::int32_t) {
    Io::StopProgram("call CopyLocalElementMatrix()");
    return nullptr;
}

bool KivaActor::AddVfxActorListener(IVfxActorListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i)
        if (listeners_[i] == listener) return true;
    if (count_ == capacity_) {
        const std::uint32_t grown = capacity_ + (capacity_ / 2 ? capacity_ / 2 : 1);
        auto** array = static_cast<IVfxActorListener**>(
            Memory::Malloc(sizeof *listeners_ * grown, Memory::kCategoryStl, 16,
                           "Varn::Kiva::Engine::KivaVfx::Kax::KivaActor::AddVfxActorListener", __FILE__, __LINE__));
        if (!array) Io::StopProgram("[KivaActor] alloc error. listener");
        if (count_) std::memcpy(array, listeners_, sizeof *listeners_ * count_);
        Memory::Free(listeners_);
        listeners_ = array;
        capacity_ = grown;
    }
    listeners_[count_++] = listener;
    return true;
}

bool KivaActor::RemoveVfxActorListener(IVfxActorListener* listener) {
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (listeners_[i] != listener) continue;
        std::memmove(listeners_ + i, listeners_ + i + 1, sizeof *listeners_ * (count_ - i - 1));
        --count_;
        break;
    }
    return true;
}

void KivaActor::NotifyVfxActorListeners() {
    for (std::uint32_t i = 0; i < count_; ++i) listeners_[i]->OnVfxActorNotified(this);
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
