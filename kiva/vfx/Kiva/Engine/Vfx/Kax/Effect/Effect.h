// The ordinary effect: a unit tree started from a leaf's unit instance and advanced by the
// context's passes, with a 2-D position (plus an offset) that places its 2-D camera.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {

class Effect : public BaseUpdatableEffect {
public:
    // Beyond this elapsed time after a finish request an effect that still lives is killed.
    static constexpr std::int32_t kFinishKillTime = 54000000;

    // Null when the effect cannot be allocated or its construction failed (every unit and
    // control it made is gone again). Without a parent the effect hangs from the context's
    // root effect.
    // Units in the resolver's memory category (11 without one).
    static Effect* CreateEffect_Static_(BaseUpdatableEffect* parent, std::uint32_t callerWord, const Data::BaseLeaf* leaf,
                                        Leaf* resolver = nullptr);

    Effect(const Data::BaseLeaf* leaf, BaseUpdatableEffect* parent, std::uint32_t category, std::uint32_t callerWord,
           Leaf* resolver = nullptr);
    ~Effect() override;

    const Math::Vector& Get2DPosition() const override { return position2D_; }
    void Set2DPosition(const Math::Vector& position) override;
    void Set2DOffset(const Math::Vector& offset);
    // The 2-D camera at (position x + offset x, position y + offset y).
    void Update2DCamera_() override;
    const Math::Vector& Get2DOffset() const { return offset2D_; }

    std::int32_t UpdateTime_(std::int32_t step) override;
    std::int32_t UpdateUnits_() override;
    // The calc-after pass of the units: every unit of process list 3 runs its controls'
    // second-pass handlers.
    void CalcAfterUnits_() override;
    virtual std::int32_t UpdateNewUnits_();
    bool PreDraw_() override;
    // The data's bounds box in white when it asks for it (through the render interface's
    // debug drawing, nothing without it), the controls' debug drawing, then the children.
    void DrawConstruct_() override;
    virtual void ResetGenesisInfo_();
    // The unit step of the context: new units catch up; 0 or 3 (memory drain).
    std::int32_t UpdateStep();

    const std::int16_t* GetGenesisInfo() const { return genesis_; }

private:
    Math::Vector position2D_{0, 0, 1, 1};
    Math::Vector offset2D_{0, 0, 1, 1};
    std::int16_t genesis_[4] = {-1, -1, -1, -1};
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax
