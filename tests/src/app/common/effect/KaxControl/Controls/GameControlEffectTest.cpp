// A writer-built effect whose root unit runs a game control inside the effects engine: the
// installed table's row is found by name, and its slots construct and step it frame by frame.
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateUnit/ManyGenerateUnit.h>
#include <app/common/effect/KaxControl/Controls/ScaleAll/ScaleAll.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <VeffEffectFixture.h>
#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace EngineControls = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace G = vireo::effect::KaxControl::Controls;
using fixtures::VeffDescription;
using fixtures::VeffWriter;

using vfxtest::Bytes;

// The root unit: the engine's three root controls, then the uniform scale.
// With unitControls, also the two many-generate unit controls.
VeffDescription Described(bool unitControls = false) {
    VeffDescription d;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    d.moduleNames.push_back(std::string(G::kControlPrefix) + "ScaleAll:CoordWorld");
    d.modules = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}, {{}, 3, 1}};
    d.units[0].controls = {0, 1, 2, 3};
    if (unitControls) {
        d.moduleNames.push_back(std::string(G::kControlPrefix) + "ManyGenerateUnitTime");
        d.moduleNames.push_back(std::string(G::kControlPrefix) + "ManyGenerateUnitDistance");
        d.modules.push_back({4, {}});
        d.modules.push_back({5, {}});
        d.controls.push_back({{}, 4, 2});
        d.controls.push_back({{}, 5, 3});
        d.units[0].controls = {0, 1, 2, 3, 4, 5};
    }
    d.hasLeaf = true;
    d.leaf.controlNames = {d.moduleNames[0], d.moduleNames[1], d.moduleNames[2]};
    struct {
        std::int32_t first = 100000, second = 100000;
        std::uint8_t type = 3, pad[3] = {};
    } life;
    const float colour[4] = {1, 1, 1, 1};
    const float matrix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    d.leaf.controls = {{-3, 0, Bytes(life)}, {-1, 1, Bytes(matrix)}, {-2, 2, Bytes(colour)}};
    return d;
}

class GameControlEffect : public vfxtest::VeffEffectFixture {
protected:
    virtual bool WithUnitControls() const { return false; }
    void SetUp() override {
        Start(Described(WithUnitControls()), false, [](Kax::Context& c) { G::installGameControlModules(c); });
        ASSERT_NE(leaf, nullptr);
    }
    template <class W>
    W* work(Kax::Effect* effect, std::uint32_t control) {
        return static_cast<W*>(effect->GetRootUnit()->GetControlNode(control)->GetWork());
    }
};

TEST_F(GameControlEffect, AGameControlRunsInsideTheEngine) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->Play();
    Frame();
    // Root-unit controls are set up by leaf parameters, not Construct; the calc slot runs.
    auto* scale = work<G::ScaleAll::ScaleWork>(effect, 3);
    EXPECT_EQ(scale->value, nullptr);  // no graph bound to its weight
    const Varn::Kiva::Engine::Math::Vector weight(2, 3, 4, 0.5f);
    scale->value = &weight;
    for (int n = 0; n < 2; ++n) Frame();
    EXPECT_FLOAT_EQ(scale->output.x, 1.0f);
    EXPECT_FLOAT_EQ(scale->output.z, 2.0f);
    EXPECT_FLOAT_EQ(scale->output.w, 0.25f);
    scale->value = nullptr;
}

class UnitControlEffect : public GameControlEffect {
protected:
    bool WithUnitControls() const override { return true; }
};

TEST_F(UnitControlEffect, UnitControlsStepInsideTheEngine) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->Play();
    Frame();
    auto* time = work<G::ManyGenerateUnit::TimeWork>(effect, 4);
    auto* distance = work<G::ManyGenerateUnit::DistanceWork>(effect, 5);
    const Varn::Kiva::Engine::Math::Vector count(2.9f, 0, 0, 0);
    distance->values[0] = &count;
    time->output.pending = 3;
    Frame();
    EXPECT_EQ(distance->output.count, 2);
    EXPECT_EQ(time->output.count, 3);
    EXPECT_EQ(time->output.pending, 0);
    distance->values[0] = nullptr;
}

}  // namespace
