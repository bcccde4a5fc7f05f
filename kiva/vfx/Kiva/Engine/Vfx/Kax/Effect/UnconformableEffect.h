// The effect of a leaf whose data is not conformable: the whole state machinery of the base
// with a reduced frame, living by its life control while it plays and showing no units, only
// the red outline of its data's bounds box.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class UnconformableEffect : public BaseUpdatableEffect {
public:
    // Null when the effect cannot be allocated or its construction failed.
    // Always in category 11, whatever the resolver reports.
    static UnconformableEffect* CreateEffect_Static_(BaseUpdatableEffect* parent, std::uint32_t callerWord,
                                                     const Data::BaseLeaf* leaf, Leaf* resolver = nullptr);

    UnconformableEffect(const Data::BaseLeaf* leaf, BaseUpdatableEffect* parent, std::uint32_t category,
                        std::uint32_t callerWord, Leaf* resolver = nullptr)
        : BaseUpdatableEffect(leaf, parent, category, callerWord, resolver) {}

    std::int32_t GetEffectKind() const override { return 0; }
    bool IsPlaying() const override { return Has(kStatePlaying); }
    bool HasStartDelay() const override { return false; }
    const Math::Vector& Get2DPosition() const override { return position2D_; }
    void Set2DPosition(const Math::Vector&) override {}

    std::int32_t UpdateTime_(std::int32_t step) override;
    std::int32_t UpdateUnits_() override { return kStepFine; }
    // Never reached: the effect has no draw preparation.
    bool PreDraw_() override;
    // With the engine's shader and texture defaults, the data's bounds as an unlit red box
    // under the result matrix (nothing without a published core, nor while the debug state
    // manager's flag bit 0 hides it); then the children.
    void DrawConstruct_() override;

private:
    const Math::Vector position2D_{0, 0, 0, 1};
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
