// The two helpers simple effects are created through. SimpleEffectResolver tells the effects
// engine how to make a whole-resource effect (its memory category is the creation word, the
// game's memory type 128 and the creation options of the effect's flags). SimpleEffectLeaf is
// the creator a leaf effect is made through: it answers the actor names "Caster" and "Target"
// of the effect's data with the VFX actors of the effect's caster and target.
#pragma once
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class IActor;
}
namespace Varn::Kiva::Engine::KivaVfx::Kax {
class KivaActor;
}

namespace vireo::effect {

class SimpleEffectResolver final : public Varn::Kiva::Engine::Vfx::Kax::Leaf {
public:
    static constexpr std::uint32_t kKind = 8;
    static constexpr std::uint32_t kMemoryType = 128;

    SimpleEffectResolver(std::uint32_t creationWord, bool optionA, bool optionB)
        : creationWord_(creationWord), optionA_(optionA), optionB_(optionB) {}

    Varn::Kiva::Engine::Vfx::IVfxObject::IActor* GetActor(const char*, std::int32_t) override { return nullptr; }
    std::uint32_t GetMemoryCategory() const override { return creationWord_; }
    std::uint32_t GetQuery3() const override { return kKind; }
    std::uint32_t GetQuery4() const override { return kMemoryType; }
    bool GetQuery5() const override { return false; }
    bool GetQuery7() const override { return optionA_; }
    bool GetQuery8() const override { return optionB_; }
    std::uint32_t GetKind() const override { return kKind; }

private:
    std::uint32_t creationWord_;
    bool optionA_;
    bool optionB_;
};

class SimpleEffectLeaf final : public Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
public:
    using KivaActor = Varn::Kiva::Engine::KivaVfx::Kax::KivaActor;
    static constexpr std::uint32_t kKind = 32;
    static constexpr std::uint32_t kMemoryType = 128;

    SimpleEffectLeaf(KivaActor* caster, KivaActor* target) : caster_(caster), target_(target) {}

    // The caster for "Caster", the target for "Target" (exactly those bytes), else null.
    Varn::Kiva::Engine::Vfx::IVfxObject::IActor* GetActor(const char* name, std::int32_t length) override;
    std::uint32_t GetQuery4() const override { return kMemoryType; }
    std::uint32_t GetKind() const override { return kKind; }

private:
    KivaActor* caster_;
    KivaActor* target_;
};

}  // namespace vireo::effect
