/*
 * Resolves actor names for a leaf effect by exact byte comparison, handing out pointers its
 * creator supplied.
 */
#include <app/common/effect/object/SimpleEffectLeaf.h>

#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>

#include <cstring>

namespace vireo::effect {

namespace {
bool Names(const char* name, std::int32_t length, const char* expected) {
    const std::size_t size = std::strlen(expected);
    // The length is compared first, so memcmp stays within the name, which needs no terminator.
    return name && length == static_cast<std::int32_t>(size) && std::memcmp(name, expected, size) == 0;
}
}  // namespace

Varn::Kiva::Engine::Vfx::IVfxObject::IActor* SimpleEffectLeaf::GetActor(const char* name, std::int32_t length) {
    if (Names(name, length, "Caster")) return caster_;
    if (Names(name, length, "Target")) return target_;
    return nullptr;
}

}  // namespace vireo::effect
