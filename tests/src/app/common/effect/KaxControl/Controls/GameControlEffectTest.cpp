// A writer-built effect whose root unit runs a game control inside the effects engine: the
// installed table's row is found by name, and its slots construct and step it frame by frame.
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectServices.h>
#include <app/common/effect/ShineControl.h>
#include <app/common/effect/KaxControl/Controls/CameraShake/CameraShake.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBACameraSpeed/ColorRGBACameraSpeed.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBATimeScale/ColorRGBATimeScale.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBAZoneJump/ColorRGBAZoneJump.h>
#include <app/common/effect/KaxControl/Controls/ColorRGBDefaultA/ColorRGBDefaultA.h>
#include <app/common/effect/KaxControl/Controls/ActorModulateColor/ActorModulateColor.h>
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/DrawLine/DrawLine.h>
#include <app/common/effect/KaxControl/Controls/Light/Light.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateForm/ManyGenerateForm.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateMotion/ManyGenerateMotion.h>
#include <app/common/effect/KaxControl/Controls/ManyGenerateUnit/ManyGenerateUnit.h>
#include <app/common/effect/KaxControl/Controls/Position3DBound/Position3DBound.h>
#include <app/common/effect/KaxControl/Controls/Resource/LocusShape.h>
#include <app/common/effect/KaxControl/Controls/Position3DSun/Position3DSun.h>
#include <app/common/effect/KaxControl/Controls/ScaleAll/ScaleAll.h>
#include <app/common/effect/KaxControl/Controls/Thunder/Thunder.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/effect/KaxControl/Controls/WeaponLocus/WeaponLocus.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Thread/Thread.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/ManagerSettings.h>
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <plat/gpu/Testing.h>

#include <LogCapture.h>
#include <VeffEffectFixture.h>
#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <initializer_list>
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

// The stand-in device up before the effects manager is made and down after it is gone, so the
// context's resource manager builds its vertex declarations on the device.
struct DeviceBeforeEffects {
    DeviceBeforeEffects() {
        namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
        ::plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::GetCoreCache() = {};
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
    }
    ~DeviceBeforeEffects() {
        ::Varn::Kiva::Engine::KivaVfx::RenderInterface::DestroySingletons();
        ::Varn::Kiva::Engine::Dw::RenderInterface::Finalize();
        ::plat::gpu::testing::reset();
    }
};

class DeviceControlEffect : private DeviceBeforeEffects, public vfxtest::VeffEffectFixture {
protected:
    void SetUp() override {
        Start(Described(), false, [](Kax::Context& c) { G::installGameControlModules(c); });
        ASSERT_NE(leaf, nullptr);
    }
};

TEST_F(DeviceControlEffect, DrawsTakeTheirVertexDeclarationsFromTheControlsContext) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    effect->Play();
    Frame();
    const void* control = effect->GetRootUnit()->GetControlNode(3)->GetWork();
    Kax::Resource::Manager* manager = context->GetResourceManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetLayout(G::kPointColourLayout).declaration, nullptr);
    ASSERT_NE(manager->GetLayout(2).declaration, nullptr);
    EXPECT_EQ(G::effectLayoutDeclaration(control, G::kPointColourLayout, G::kPointVertexStride),
              manager->GetLayout(G::kPointColourLayout).declaration);
    EXPECT_EQ(G::Resource::effectVertexDeclaration(control), manager->GetLayout(2).declaration);
    // A layout reaching past the vertex the stream is written in is never handed out.
    EXPECT_EQ(G::effectLayoutDeclaration(control, 2, G::kPointVertexStride), nullptr);
    EXPECT_EQ(G::effectLayoutDeclaration(control, 7, G::kPointVertexStride), nullptr);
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

// A child unit born 5,000 ticks into the effect: its controls are constructed, each reading the
// parameter block the effect data gives it beside its links.
VeffDescription WithChild(const std::vector<std::string>& shortNames,
                          std::vector<VeffDescription::ParameterBlock> blocks) {
    VeffDescription d = Described();
    const auto rootControls = std::uint16_t(d.controls.size());
    // The root's key makes a carrier with the effect; the carrier's key makes the child later.
    d.units[0].keys = {{0, 1}};
    d.units[0].endTime = 1000000;
    VeffDescription::Unit carrier;
    carrier.flags = 1;
    carrier.endTime = 1000000;
    carrier.keys = {{5000, 2}};
    d.units.push_back(carrier);
    d.instances.push_back({});
    d.instances.back().unit = 1;
    VeffDescription::Unit child;
    child.flags = 1;
    child.endTime = 1000000;
    for (std::size_t i = 0; i < shortNames.size(); ++i) {
        d.moduleNames.push_back(std::string(G::kControlPrefix) + shortNames[i]);
        d.modules.push_back({std::uint16_t(d.moduleNames.size() - 1), {}});
        d.controls.push_back({{}, std::uint16_t(d.modules.size() - 1), std::int16_t(10 + i)});
        child.controls.push_back(std::uint16_t(d.controls.size() - 1));
    }
    d.units.push_back(child);
    d.instances.push_back({});
    d.instances.back().unit = 2;
    for (VeffDescription::ParameterBlock& b : blocks) b.control = std::uint16_t(b.control + rootControls);
    d.parameterBlocks = std::move(blocks);
    return d;
}

template <class T>
std::vector<std::uint8_t> Floats(std::initializer_list<T> values) {
    std::vector<std::uint8_t> out;
    for (T v : values) {
        const std::vector<std::uint8_t> b = Bytes(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

class Sounds : public G::TriggerSound::TriggerSoundServices {
public:
    void soundName(std::uint8_t n, char* out, std::uint32_t size) override {
        std::snprintf(out, size, "se_%u", unsigned(n));
    }
    void play3d(const char* name, const Varn::Kiva::Engine::Math::Vector&) override { played.push_back(name); }
    std::vector<std::string> played;
};

class ChildControlEffect : public vfxtest::VeffEffectFixture {
protected:
    Kax::Effect* Run(const VeffDescription& d, int frames) {
        Start(d, false, [](Kax::Context& c) { G::installGameControlModules(c); });
        if (!leaf) return nullptr;
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
        if (!effect) return nullptr;
        effect->Play();
        for (int n = 0; n < frames; ++n) Step();
        return effect;
    }
    // A frame with its graph and calc-after passes, where output values settle.
    void Step() {
        context->UpdateRoot(5000);
        context->UpdateGraph(5000);
        context->UpdateCalc(5000);
        context->UpdateCalcAfter();
        context->UpdateDrawConstruct();
        context->Settle();
    }
    static Kax::Unit::UnitNode* Child(Kax::Effect* effect) {
        auto* carrier = effect->GetRootUnit()->GetChildren().Head();
        auto* tag = carrier ? carrier->owner->GetChildren().Head() : nullptr;
        return tag ? tag->owner : nullptr;
    }
    template <class W>
    static W* ChildWork(Kax::Effect* effect, std::uint32_t control) {
        Kax::Unit::UnitNode* child = Child(effect);
        return child ? static_cast<W*>(child->GetControlNode(control)->GetWork()) : nullptr;
    }
    void TearDown() override {
        G::TriggerSound::setTriggerSoundServices(nullptr);
        VeffEffectFixture::TearDown();
    }
};

// The 8-byte block: a pointer to the value block (sound 5 at its byte 32), state 2, byte 5.
VeffDescription::ParameterBlock TriggerBlock(std::uint8_t byteFive) {
    std::vector<std::uint8_t> values(G::TriggerSound::kTriggerValueBlockSize, 0);
    values[32] = 5;
    return {0, {0, 0, 0, 0, G::TriggerSound::kStatePlay, byteFive, 0, 0}, {{0, values}}};
}

TEST_F(ChildControlEffect, TriggerSoundReadsItsBlockAndPlaysOncePerConstruction) {
    Sounds sounds;
    G::TriggerSound::setTriggerSoundServices(&sounds);
    Kax::Effect* effect = Run(WithChild({"TriggerSound"}, {TriggerBlock(2)}), 4);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"se_5"});
}

TEST_F(ChildControlEffect, TriggerSoundWithByteFiveOtherThanTwoIsNotCreated) {
    Sounds sounds;
    G::TriggerSound::setTriggerSoundServices(&sounds);
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(WithChild({"TriggerSound"}, {TriggerBlock(1)}), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("control construct error"));
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(ChildControlEffect, DistanceUnitCopiesItsBlock) {
    Kax::Effect* effect = Run(WithChild({"ManyGenerateUnitDistance"}, {{0, Floats({1.5f, 2.5f, 3.5f}), {}}}), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::ManyGenerateUnit::DistanceWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->parameters[0], 1.5f);
    EXPECT_FLOAT_EQ(work->parameters[2], 3.5f);
}

TEST_F(ChildControlEffect, DistanceUnitWithoutABlockRefusesTheUnit) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(WithChild({"ManyGenerateUnitDistance"}, {}), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

TEST_F(ChildControlEffect, DefaultAlphaTakesItsAlphaFromTheBlock) {
    Kax::Effect* effect = Run(WithChild({"ColorRGBDefaultA"}, {{0, Floats({0.5f}), {}}}), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::ColorRGBDefaultA::DefaultAlphaWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->output.w, 0.5f);
}

// The time-of-day colour over three segments (red, green, blue) and a blend of 10,000 ticks:
// its block names the table through a pointer word of the effect image.
VeffDescription::ParameterBlock TimeScaleBlock(std::int32_t count, std::int32_t blend) {
    std::vector<std::uint8_t> table;
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (const auto& c : colours) {
        std::vector<std::uint8_t> entry(G::ColorRGBATimeScale::kSegmentEntrySize, 0);
        std::memcpy(entry.data(), c, sizeof c);
        table.insert(table.end(), entry.begin(), entry.end());
    }
    std::vector<std::uint8_t> block(G::ColorRGBATimeScale::kTimeScaleParameterSize, 0);
    std::memcpy(block.data() + 4, &count, 4);
    std::memcpy(block.data() + 8, &blend, 4);
    return {0, block, {{0, table}}};
}

std::int64_t gWorldTicks = 0;
std::int64_t WorldTicks() { return gWorldTicks; }

class TimeScaleEffect : public ChildControlEffect {
protected:
    void TearDown() override {
        G::ColorRGBATimeScale::setWorldTimeSource(nullptr);
        ChildControlEffect::TearDown();
    }
};

TEST_F(TimeScaleEffect, TheDayPicksItsSegmentAndAChangeBlends) {
    namespace TS = G::ColorRGBATimeScale;
    TS::setWorldTimeSource(WorldTicks);
    gWorldTicks = TS::kDayTicks / 2;  // segment 1, green
    Kax::Effect* effect = Run(WithChild({"ColorRGBATimeScale:CoordPureWorld"}, {TimeScaleBlock(3, 10000)}), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<TS::TimeScaleWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    // From segment 0 the blend reaches green after 10,000 ticks.
    for (int n = 0; n < 2; ++n) Step();
    EXPECT_EQ(work->state.segment, 1);
    EXPECT_EQ(work->state.previous, 1);
    EXPECT_FLOAT_EQ(work->state.current.y, 1.0f);
    EXPECT_FLOAT_EQ(work->state.current.x, 0.0f);
    EXPECT_FLOAT_EQ(work->output.y, 1.0f);
    EXPECT_FLOAT_EQ(work->output.x, 0.0f);
    gWorldTicks = TS::kDayTicks * 999 / 1000;  // segment 2, blue
    Step();
    EXPECT_EQ(work->state.segment, 2);
    EXPECT_NEAR(work->state.current.z, 0.5f, 1e-6f) << "half way after 5,000 of 10,000 ticks";
    EXPECT_NEAR(work->output.z, 0.5f, 1e-6f);
    Step();
    EXPECT_FLOAT_EQ(work->state.current.z, 1.0f);
    // The calc-after pass publishes it (the pure-world form takes no inherited colour).
    EXPECT_FLOAT_EQ(work->output.z, 1.0f);
    EXPECT_FLOAT_EQ(work->output.x, 0.0f);
    EXPECT_FLOAT_EQ(work->output.w, 1.0f);
}

TEST_F(TimeScaleEffect, ATableOutsideTheImageLeavesTheColourWhite) {
    G::ColorRGBATimeScale::setWorldTimeSource(WorldTicks);
    gWorldTicks = G::ColorRGBATimeScale::kDayTicks / 2;
    // The count says more segments than the table holds: the table would run past the image.
    Kax::Effect* effect = Run(WithChild({"ColorRGBATimeScale:CoordPureWorld"}, {TimeScaleBlock(1 << 24, 0)}), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::ColorRGBATimeScale::TimeScaleWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->state.current.x, 1.0f);
    EXPECT_FLOAT_EQ(work->state.current.y, 1.0f);
    EXPECT_EQ(work->state.segment, 0);
}

// The motion controls publish their blocks in a child unit; the emission refuses bound kind 2.
TEST_F(ChildControlEffect, MotionControlsPublishTheirBlocks) {
    namespace MM = G::ManyGenerateMotion;
    std::vector<std::uint8_t> emission(MM::kEmissionParameterSize, 0);
    emission[0] = 0x5A;
    emission[MM::kEmissionBoundKindAt] = 1;
    std::vector<std::uint8_t> sphere(MM::kSphereParameterSize, 0);
    sphere[16] = 0x77;
    Kax::Effect* effect = Run(WithChild({"ManyGenerateMotionEmission", "ManyGenerateMotionSphereRotation"},
                                        {{0, emission, {}}, {1, sphere, {}}}),
                              4);
    ASSERT_NE(effect, nullptr);
    auto* first = ChildWork<MM::MotionWork>(effect, 0);
    auto* second = ChildWork<MM::MotionWork>(effect, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->output.kind, MM::kKindEmission);
    EXPECT_EQ(first->output.size, 60);
    EXPECT_EQ(first->output.parameters[0], 0x5A);
    EXPECT_EQ(second->output.kind, MM::kKindSphereRotation);
    EXPECT_EQ(second->output.parameters[48 - 32], 0x77);
}

TEST_F(ChildControlEffect, AnEmissionThatBouncesIsNotCreated) {
    namespace MM = G::ManyGenerateMotion;
    std::vector<std::uint8_t> emission(MM::kEmissionParameterSize, 0);
    emission[MM::kEmissionBoundKindAt] = 2;
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(WithChild({"ManyGenerateMotionEmission"}, {{0, emission, {}}}), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("ManyGenerateMotionEmission not support bound"));
}

// When the effect data moves, the emission copies its block again from its new place.
TEST_F(ChildControlEffect, AnEmissionCopiesItsBlockAgainWhenTheDataMoves) {
    namespace MM = G::ManyGenerateMotion;
    std::vector<std::uint8_t> emission(MM::kEmissionParameterSize, 0);
    emission[0] = 0x11;
    Kax::Effect* effect = Run(WithChild({"ManyGenerateMotionEmission"}, {{0, emission, {}}}), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<MM::MotionWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->output.parameters[0], 0x11);
    std::uint32_t size = 0;
    const std::uint8_t* block = resource->GetEffectData()->GetControlDataByIndex(4)->GetParameterBlock(&size);
    ASSERT_NE(block, nullptr);
    const std::ptrdiff_t at = block - binary.data();
    // The data moves to a copy whose block says something else: the copy the control keeps follows.
    std::vector<std::uint8_t> moved(binary.size() + 48);
    std::memcpy(moved.data() + 48, binary.data(), binary.size());
    moved[48 + at] = 0x22;
    handle->Move(std::int32_t(moved.data() + 48 - binary.data()));
    EXPECT_EQ(work->output.parameters[0], 0x22);
    EXPECT_EQ(work->output.size, 48) << "the record size stays the construction's";
    handle->Move(std::int32_t(binary.data() - (moved.data() + 48)));
    EXPECT_EQ(work->output.parameters[0], 0x11);
}

// The blink with every duration 0 alternates its colour sources each frame; the calc-after
// pass publishes the blend (A: red, B: blue, no random ranges).
TEST_F(ChildControlEffect, BlinkWithoutDurationsAlternatesEveryFrame) {
    std::vector<std::uint8_t> block(88, 0);
    const float blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1};
    std::memcpy(block.data(), blue, 16);
    std::memcpy(block.data() + 32, red, 16);
    Kax::Effect* effect = Run(WithChild({"ColorRGBABlink:CoordPureWorld"}, {{0, block, {}}}), 3);
    ASSERT_NE(effect, nullptr);
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    const auto* output = static_cast<const Varn::Kiva::Engine::Math::Vector*>(
        static_cast<const void*>(static_cast<const std::uint8_t*>(child->GetControlNode(0)->GetWork()) +
                                 Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize));
    std::vector<float> reds;
    for (int n = 0; n < 4; ++n) {
        Step();
        reds.push_back(output->x);
    }
    for (int n = 1; n < 4; ++n) EXPECT_NE(reds[n], reds[n - 1]) << n;
}

// The bouncing position: its block points at the bounce settings (thrown up at 1 per frame
// under -0.25 per frame squared, the ground 1 below the start, restitution 1). It flies, meets
// the ground and rises again; its state block is the control's own and goes with the unit.
std::vector<std::uint8_t> BounceSettings() {
    std::vector<std::uint8_t> settings(G::kBoundSettingsSize, 0);
    const float velocity[4] = {0, 1, 0, -1}, acceleration[4] = {0, -0.25f, 0, 1};
    std::memcpy(settings.data(), velocity, 16);
    std::memcpy(settings.data() + 32, acceleration, 16);
    return settings;
}

TEST_F(ChildControlEffect, ABouncingPositionFliesAndBouncesOffItsGround) {
    Kax::Effect* effect = Run(
        WithChild({"Position3DBound:CoordLocal"}, {{0, {0, 0, 0, 0, 1, 0, 0, 0}, {{0, BounceSettings()}}}}), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::Position3DBound::BoundWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->state, nullptr);
    float highest = -10, lowest = 10;
    bool roseAfterGround = false, grounded = false;
    float previous = work->output.y;
    for (int n = 0; n < 30; ++n) {
        Step();
        const float y = work->output.y;
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
        if (grounded && y > previous) roseAfterGround = true;
        if (y <= -1.0f) grounded = true;
        previous = y;
    }
    EXPECT_GT(highest, 0.5f);
    EXPECT_FLOAT_EQ(lowest, -1.0f) << "never below its ground";
    EXPECT_TRUE(roseAfterGround);
    // Destroying the effect frees the state: a block left over would stop the program.
    context->DestroyAllEffects();
}

TEST_F(ChildControlEffect, BounceSettingsOutsideTheImageRefuseTheUnit) {
    // The settings pointer names bytes past the image: the checked view finds nothing.
    vfxtest::LogCapture log;
    Kax::Effect* effect =
        Run(WithChild({"Position3DBound:CoordLocal"}, {{0, {0xF0, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0}, {}}}), 3);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("bound: settings do not fit the effect data"));
}

// The form controls publish their blocks in a child unit and build the transform each frame; a
// block shorter than the form's refuses the unit.
TEST_F(ChildControlEffect, FormControlsPublishTheirBlocks) {
    namespace MF = G::ManyGenerateForm;
    std::vector<std::uint8_t> sphere(MF::kSphereParameterSize, 0);
    sphere[0] = 0x3C;
    sphere[28] = 7;
    sphere[29] = 1;
    std::vector<std::uint8_t> box(MF::kBoxParameterSize, 0);
    box[32] = 0x44;
    box[44] = 2;
    Kax::Effect* effect =
        Run(WithChild({"ManyGenerateFormSphere", "ManyGenerateFormBox"}, {{0, sphere, {}}, {1, box, {}}}), 4);
    ASSERT_NE(effect, nullptr);
    auto* first = ChildWork<MF::FormWork>(effect, 0);
    auto* second = ChildWork<MF::FormWork>(effect, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->output.kind, G::kFormSphere);
    EXPECT_EQ(first->output.option, 7);
    EXPECT_EQ(first->output.flags, 1);
    EXPECT_EQ(first->output.parameters[0], 0x3C);
    EXPECT_EQ(second->output.kind, G::kFormBox);
    EXPECT_EQ(second->output.option, 2);
    EXPECT_EQ(second->output.parameters[80 - 48], 0x44);
    const Varn::Kiva::Engine::Math::Vector position(1, 2, 3, 1), scale(2, 2, 2, 2);
    first->values[0] = &position;
    first->values[1] = &scale;
    Step();
    EXPECT_EQ(first->output.position[2], 3.0f);
    EXPECT_EQ(first->output.scale[0], 2.0f);
    EXPECT_EQ(first->output.scale[3], 0.0f);
    first->values[0] = first->values[1] = nullptr;
}

// The model form looks its model up while its unit is being made: a reference not set refuses
// the unit without a word, a name the effect does not bind is reported as a missing model, and
// a bound model is found; effect models carry no vertex lists, so no emission data can be
// prepared and the unit is refused in every case.
class ModelFormEffect : public ChildControlEffect {
protected:
    void Expect(const char* name, std::uint8_t flags, bool bound, bool reported) {
        namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
        X::ExModelResource::CreateDummyExModelResource_Static();
        X::ExTextureResource::CreateDummyExTextureResource_Static();
        std::vector<std::uint8_t> b(G::ManyGenerateForm::kModelParameterSize, 0);
        std::memcpy(b.data(), name, std::strlen(name));
        const std::uint32_t kind = 0x766D646C;
        std::memcpy(b.data() + 16, &kind, 4);
        b[20] = flags;
        b[37] = 3;
        b[38] = 1;
        VeffDescription d = WithChild({"ManyGenerateFormModel"}, {{0, b, {}}});
        d.models = {"md_rock"};
        // Any resource that is not the placeholder model stands for the bound model.
        finder.answer = bound ? X::ExTextureResource::GetDummy() : nullptr;
        vfxtest::LogCapture log;
        Kax::Effect* effect = Run(d, 4);
        finder.answer = nullptr;
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(Child(effect), nullptr);
        EXPECT_EQ(log.Contains(std::string("(") + name + ") model is not found!"), reported);
        EXPECT_FALSE(log.Contains("resource error!"));
        EXPECT_TRUE(log.Contains("control construct error"));
    }
    void TearDown() override {
        ChildControlEffect::TearDown();
        Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource::DeleteDummyExModelResource();
        Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource::DeleteDummyExTextureResource();
    }
};

TEST_F(ModelFormEffect, AReferenceNotSetRefusesTheUnitSilently) { Expect("md_rock", 0x2, true, false); }
TEST_F(ModelFormEffect, AnUnboundModelIsReportedMissing) { Expect("md_none", 0x8, false, true); }
TEST_F(ModelFormEffect, ABoundModelIsFoundButHasNoVertexLists) { Expect("md_rock", 0x8, true, false); }

// The line draw: its material's model must resolve; the game hands it a line buffer, whose
// lines it ages and boxes every frame and never frees; with the program's debug bit it makes
// and fills its own buffer from its block, freed with the unit or when one is handed over.
class DrawLineEffect : public ChildControlEffect {
protected:
    static std::uint32_t DebugOn() { return G::DrawLine::kOwnLinesDebugBit; }
    static std::vector<std::uint8_t> Block(const char* model, std::int32_t entries) {
        std::vector<std::uint8_t> b(G::DrawLine::kParameterSize, 0);
        std::memcpy(b.data() + 4, &entries, 4);
        const std::int32_t growTime = 10000;
        std::memcpy(b.data() + 12, &growTime, 4);
        std::memcpy(b.data() + G::DrawLine::kMaterialReferenceAt, model, std::strlen(model));
        const std::uint32_t kind = 0x766D646C;
        std::memcpy(b.data() + G::DrawLine::kMaterialReferenceAt + 16, &kind, 4);
        return b;
    }
    // Line entries: a colour, a points pointer (0 here) and a point count.
    static std::vector<std::uint8_t> Entries(std::initializer_list<std::int32_t> counts) {
        std::vector<std::uint8_t> e;
        for (std::int32_t n : counts) {
            std::vector<std::uint8_t> one(G::DrawLine::kLineEntrySize, 0);
            std::memcpy(one.data() + 20, &n, 4);
            e.insert(e.end(), one.begin(), one.end());
        }
        return e;
    }
    Kax::Effect* RunLine(const VeffDescription::ParameterBlock& block, bool bound) {
        namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
        X::ExModelResource::CreateDummyExModelResource_Static();
        X::ExTextureResource::CreateDummyExTextureResource_Static();
        VeffDescription d = WithChild({"DrawLine"}, {block});
        d.models = {"md_line"};
        // Any resource that is not the placeholder model stands for the bound model.
        finder.answer = bound ? X::ExTextureResource::GetDummy() : nullptr;
        Kax::Effect* effect = Run(d, 2);
        finder.answer = nullptr;
        return effect;
    }
    static void Hand(Kax::Effect* effect, G::Graphics* lines) {
        auto* node = Child(effect)->GetControlNode(0);
        node->GetModule()->handlers.parameter(node->GetWork(), 4, reinterpret_cast<std::uintptr_t>(lines));
    }
    void TearDown() override {
        G::DrawLine::setDebugWordSource(nullptr);
        ChildControlEffect::TearDown();
        Varn::Kiva::Engine::Vfx::Kax::ExResource::ExModelResource::DeleteDummyExModelResource();
        Varn::Kiva::Engine::Vfx::Kax::ExResource::ExTextureResource::DeleteDummyExTextureResource();
    }
};

TEST_F(DrawLineEffect, AMaterialThatDoesNotResolveRefusesTheUnit) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = RunLine({0, Block("md_none", 0), {}}, false);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("(md_none) model is not found!"));
    EXPECT_TRUE(log.Contains("can't get resource マテリアル参照するリそースが取得出来ませんでした"));
}

TEST_F(DrawLineEffect, AHandedBufferIsAgedAndBoxedAndNeverFreed) {
    Kax::Effect* effect = RunLine({0, Block("md_line", 0), {}}, true);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    auto* work = ChildWork<G::DrawLine::DrawLineWork>(effect, 0);
    EXPECT_EQ(work->source.lines, nullptr) << "no own buffer without the debug bit";
    std::vector<std::uint8_t> memory(G::Graphics::CalcBufferSize(8));
    G::GraphicsConfig config;
    config.maxLines = 8;
    G::Graphics* lines = G::Graphics::Initialize(config, memory.data());
    const float a[4] = {1, 2, 3, 1}, b[4] = {4, -2, 3, 1};
    std::int32_t h = -1;
    ASSERT_TRUE(lines->CreateLine(&h));
    lines->AddLinePoint(h, a);
    lines->AddLinePoint(h, b);
    Hand(effect, lines);
    EXPECT_EQ(work->source.lines, lines);
    EXPECT_TRUE(work->source.supplied);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_EQ(lines->Line(h)->time, 15000);
    EXPECT_FALSE(lines->Line(h)->flags & G::Graphics::kGrowing) << "grown past the 10,000-tick growth";
    EXPECT_EQ(work->bound.minimum.y, -2.0f);
    EXPECT_EQ(work->bound.maximum.x, 4.0f);
    auto* node = Child(effect)->GetControlNode(0);
    node->GetModule()->handlers.parameter(node->GetWork(), 3, 0);  // other kinds change nothing
    EXPECT_EQ(work->source.lines, lines);
    context->DestroyAllEffects();
    EXPECT_EQ(lines->LineCount(), 1) << "the game's buffer is left as it is";
}

// The culling pass marks both points of every line with two, through the control's world
// matrix; a line of one point is not marked. The slot runs in the engine's debug drawing
// without a render core and draws nothing.
TEST_F(DrawLineEffect, TheCullingPassMarksThePointsOfWholeLines) {
    std::vector<std::uint8_t> memory(G::Graphics::CalcBufferSize(8));
    G::GraphicsConfig config;
    config.maxLines = 8;
    G::Graphics* lines = G::Graphics::Initialize(config, memory.data());
    const float a[4] = {1, 2, 3, 1}, b[4] = {4, -2, 3, 1}, c[4] = {9, 9, 9, 1};
    std::int32_t whole = -1, half = -1;
    ASSERT_TRUE(lines->CreateLine(&whole));
    lines->AddLinePoint(whole, a);
    lines->AddLinePoint(whole, b);
    ASSERT_TRUE(lines->CreateLine(&half));
    lines->AddLinePoint(half, c);
    std::vector<Varn::Kiva::Engine::Math::Vector> marked;
    auto record = [](const Varn::Kiva::Engine::Math::Vector& p, void* user) {
        static_cast<std::vector<Varn::Kiva::Engine::Math::Vector>*>(user)->push_back(p);
    };
    EXPECT_EQ(G::DrawLine::markLinePoints(*lines, nullptr, record, &marked), 2);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_FLOAT_EQ(marked[0].x + marked[1].x, 5.0f);
    Varn::Kiva::Engine::Math::Matrix44 world;
    world.setIdentity();
    world.row[3] = Varn::Kiva::Engine::Math::Vector(10, 0, 0, 1);
    marked.clear();
    EXPECT_EQ(G::DrawLine::markLinePoints(*lines, &world, record, &marked), 2);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_FLOAT_EQ(marked[0].x + marked[1].x, 25.0f);
    EXPECT_FLOAT_EQ(marked[0].w, 1.0f);

    Kax::Effect* effect = RunLine({0, Block("md_line", 0), {}}, true);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    auto* node = Child(effect)->GetControlNode(0);
    const auto& handlers = node->GetModule()->handlers;
    ASSERT_NE(handlers.debugDraw, nullptr);
    EXPECT_NE(node->GetModule()->flags & 0x400u, 0u);
    handlers.debugDraw(node->GetWork());  // no buffer: nothing
    Hand(effect, lines);
    handlers.debugDraw(node->GetWork());  // no render core: nothing drawn
    context->DestroyAllEffects();
}

TEST_F(DrawLineEffect, WithTheDebugBitTheBlockFillsItsOwnBufferUntilOneIsHanded) {
    G::DrawLine::setDebugWordSource(DebugOn);
    // Entries of one point and none make no line; the buffer is the control's.
    Kax::Effect* effect = RunLine({0, Block("md_line", 2), {{0, Entries({1, 0})}}}, true);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    auto* work = ChildWork<G::DrawLine::DrawLineWork>(effect, 0);
    ASSERT_NE(work->source.lines, nullptr);
    EXPECT_FALSE(work->source.supplied);
    EXPECT_EQ(work->source.lines->LineCount(), 0);
    EXPECT_EQ(work->source.lines->Config().maxLines, 64);
    Step();
    // Handing a buffer frees the own one (the unit's blocks must all be free at its end).
    std::vector<std::uint8_t> memory(G::Graphics::CalcBufferSize(4));
    G::GraphicsConfig config;
    config.maxLines = 4;
    G::Graphics* lines = G::Graphics::Initialize(config, memory.data());
    Hand(effect, lines);
    EXPECT_EQ(work->source.lines, lines);
    Step();
    context->DestroyAllEffects();
}

TEST_F(DrawLineEffect, LineEntriesOrPointsOutsideTheImageRefuseTheUnit) {
    G::DrawLine::setDebugWordSource(DebugOn);
    vfxtest::LogCapture log;
    // Three points behind a null pointer; then a count larger than the table.
    Kax::Effect* effect = RunLine({0, Block("md_line", 1), {{0, Entries({3})}}}, true);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

TEST_F(DrawLineEffect, AnEntryCountPastTheTableRefusesTheUnit) {
    G::DrawLine::setDebugWordSource(DebugOn);
    vfxtest::LogCapture log;
    Kax::Effect* effect = RunLine({0, Block("md_line", 1000), {{0, Entries({0, 1})}}}, true);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

// The actor tint reads its record through the image: one outside it refuses the unit; with
// the record in place and no actor bound the control lives and changes nothing.
TEST_F(ChildControlEffect, TheActorTintNeedsItsRecordInTheImage) {
    vfxtest::LogCapture log;
    std::vector<std::uint8_t> block(G::ActorModulateColor::kParameterSize, 0);
    block[0] = 0xF0;
    block[1] = 0xFF;  // a record far past the image
    Kax::Effect* effect = Run(WithChild({"ActorModulateColor"}, {{0, block, {}}}), 3);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

TEST_F(ChildControlEffect, TheActorTintWithoutAnActorChangesNothing) {
    std::vector<std::uint8_t> block(G::ActorModulateColor::kParameterSize, 0);
    const std::vector<std::uint8_t> record = {0x1, 0, 2, 0, 0, 0, 0, 0};
    Kax::Effect* effect = Run(WithChild({"ActorModulateColor"}, {{0, block, {{0, record}}}}), 3);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    auto* work = ChildWork<G::ActorModulateColor::ModulateWork>(effect, 0);
    EXPECT_EQ(work->restore.x, 1.0f);
    EXPECT_EQ(G::ActorModulateColor::actorTarget(work), nullptr);
    context->DestroyAllEffects();
}

TEST_F(ChildControlEffect, AShortFormBlockRefusesTheUnit) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(WithChild({"ManyGenerateFormCylinder"}, {}), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

// A light lives with its unit: made and registered at construction, placed each frame with the
// range and decay floors, and unregistered and freed with the unit.
TEST_F(ChildControlEffect, ALightIsRegisteredWhileItsUnitLives) {
    namespace L = G::Light;
    Varn::Kiva::Engine::Dw::Renderer::LightManager manager;
    L::setEffectLightManager(&manager);
    // The value block: flags 0x08, made switched off.
    const std::vector<std::uint8_t> values{0x08, 0, 0, 0};
    Kax::Effect* effect = Run(WithChild({"Light"}, {{0, {0, 0, 0, 0, 0, 0, 3}, {{0, values}}}}), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<L::LightWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->light, nullptr);
    ASSERT_EQ(manager.GlobalLights().size(), 1u);
    EXPECT_EQ(manager.GlobalLights()[0], work->light);
    EXPECT_EQ(work->light->kind, L::LightNode::kPoint);
    EXPECT_EQ(work->light->enabled, 0) << "flag bit 3: registered but off";
    // No range or decay value: the floors.
    EXPECT_FLOAT_EQ(work->light->range, L::kMinimumRange);
    EXPECT_FLOAT_EQ(work->light->drValue, L::kMinimumDecay);
    const Varn::Kiva::Engine::Math::Vector range(6, 0, 0, 0), decay(1, 0, 0, 0);
    work->values[0] = &range;
    work->values[1] = &decay;
    Step();
    EXPECT_FLOAT_EQ(work->light->range, 6.0f);
    EXPECT_FLOAT_EQ(work->light->drValue, L::kMinimumDecay) << "a decay of 1 becomes 2";
    work->values[0] = work->values[1] = nullptr;
    context->DestroyAllEffects();
    EXPECT_TRUE(manager.GlobalLights().empty());
    L::setEffectLightManager(nullptr);
    manager.Shutdown();
}

TEST_F(ChildControlEffect, ALightWhoseValueBlockLeavesTheImageIsNotCreated) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(WithChild({"Light"}, {{0, {0xF0, 0xFF, 0xFF, 0x0F, 0, 0, 3}, {}}}), 4);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
}

// The camera-speed colour reads its five floats from its block: with a level acceleration and a
// still camera the level rises frame by frame to its maximum, blending rest to full.
TEST_F(ChildControlEffect, CameraSpeedColourReadsItsBlock) {
    namespace CS = G::ColorRGBACameraSpeed;
    // References 0 and 4 (bound as values), maximum level 2, jump 100, speed factor 0,
    // acceleration 0.5 per frame, maximum velocity 10.
    const std::vector<std::uint8_t> block = Floats({0.0f, 0.0f, 2.0f, 100.0f, 0.0f, 0.5f, 10.0f});
    Kax::Effect* effect = Run(WithChild({"ColorRGBACameraSpeed:CoordPureWorld"}, {{0, block, {}}}), 2);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<CS::CameraSpeedWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    const Varn::Kiva::Engine::Math::Vector rest(0, 0, 0, 1), full(1, 1, 1, 1);
    work->values[0] = &rest;
    work->values[1] = &full;
    float last = -1.0f;
    for (int n = 0; n < 3; ++n) {
        Step();
        EXPECT_GT(work->output.x, last) << "frame " << n;
        last = work->output.x;
    }
    for (int n = 0; n < 20; ++n) Step();
    EXPECT_FLOAT_EQ(work->state.level, 2.0f) << "held at the maximum level";
    EXPECT_FLOAT_EQ(work->output.x, 1.0f);
    EXPECT_FLOAT_EQ(work->output.w, 1.0f);
    work->values[0] = work->values[1] = nullptr;
}

TEST(ColorRGBACameraSpeedRows, BothFormsReadTheirBlock) {
    namespace CS = G::ColorRGBACameraSpeed;
    for (const char* name : {"ColorRGBACameraSpeed:CoordRoot", "ColorRGBACameraSpeed:CoordPureWorld"}) {
        const G::ControlModule* m = G::findGameModule(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->version.version, CS::kCameraSpeedParameterSize) << name;
        EXPECT_EQ(m->flags, 0xc0011u) << name;
        EXPECT_NE(m->handlers.calc, nullptr) << name;
    }
    CS::CameraSpeedParameters p;
    const std::vector<std::uint8_t> block = Floats({0.0f, 0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
    EXPECT_FALSE(CS::readParameters(block.data(), 27, p));
    EXPECT_FALSE(CS::readParameters(nullptr, 28, p));
    ASSERT_TRUE(CS::readParameters(block.data(), 28, p));
    EXPECT_EQ(p.maximumLevel, 2.0f);
    EXPECT_EQ(p.jumpDistance, 3.0f);
    EXPECT_EQ(p.speedFactor, 4.0f);
    EXPECT_EQ(p.levelAcceleration, 5.0f);
    EXPECT_EQ(p.maximumVelocity, 6.0f);
}

}  // namespace

// Value references: a child whose unit steps three first-kind graph sets and one second-kind
// set. Set 0 holds three vectors (shake, strength, per-camera), set 1 a float rising from 0
// to 10 over 50,000 ticks, set 2 (second kind) one float.
VeffDescription WithGraphs(VeffDescription d) {
    VeffDescription::GraphSet vectors;
    vectors.code = 0x04;  // immediate four-float keys
    vectors.graphs = {{{0}, {0.1f, 0.2f, 0.3f, 0.0f}}, {{0}, {0.5f, 0, 0, 0}}, {{0}, {0.25f, 0, 0, 0}}};
    VeffDescription::GraphSet rising;
    rising.code = 0x11;  // linear floats
    rising.graphs = {{{0, 50000}, {0.0f, 1.0f, 10.0f, 0.0f}}};  // value and slope per frame
    VeffDescription::GraphSet after;
    after.graphs = {{{0}, {7.0f}}};
    d.graphSets = {vectors, rising, after};
    d.units.back().graphs = {{0, 3}, {1, 1}};
    d.units.back().graphsAfter = {{2, 1}};
    return d;
}

std::uint32_t Ref(std::int16_t table, std::int16_t entry) {
    return std::uint32_t(std::uint16_t(table)) | std::uint32_t(std::uint16_t(entry)) << 16;
}

// The shake block: a pointer to the description (value references of the shake vector, a
// secondary value, the strength and the per-camera value, then the flag word), kind 1.
VeffDescription::ParameterBlock ShakeBlock(std::uint32_t flags, std::uint32_t strengthRef = Ref(0, 1)) {
    const std::uint32_t description[5] = {Ref(0, 0), Ref(1, 0), strengthRef, Ref(0, 2), flags};
    std::vector<std::uint8_t> bytes(sizeof description);
    std::memcpy(bytes.data(), description, sizeof description);
    return {0, {0, 0, 0, 0, 1, 0, 0, 0}, {{0, bytes}}};
}

TEST_F(ChildControlEffect, AValueReferenceNamesAGraphOfTheUnit) {
    Kax::Effect* effect = Run(WithGraphs(WithChild({"CameraShake"}, {ShakeBlock(0)})), 2);
    ASSERT_NE(effect, nullptr);
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    void* work = child->GetControlNode(0)->GetWork();
    namespace S = Kax::ControlService;
    EXPECT_EQ(S::ResolveValue_Static(work, Ref(0, 1)), child->GetGraphSet(0, 0)->GetState(1)->GetWork());
    EXPECT_EQ(S::ResolveValue_Static(work, Ref(1, 0)), child->GetGraphSet(0, 1)->GetState(0)->GetWork());
    // A negative table names the second-kind sets: -1 is set 0 (stepped only for units whose
    // controls ask for the after pass, which this one does not).
    EXPECT_EQ(S::ResolveValue_Static(work, Ref(-1, 0)), child->GetGraphSet(1, 0)->GetState(0)->GetWork());
    // The value is the graph's current one: it follows the unit's time.
    const auto* rising = G::resolveValue(work, Ref(1, 0));
    ASSERT_NE(rising, nullptr);
    const float before = rising->x;
    for (int n = 0; n < 3; ++n) Step();
    EXPECT_NEAR(rising->x - before, 3.0f, 1e-4f);
    vfxtest::LogCapture log;
    for (std::uint32_t bad : {Ref(3, 0), Ref(0, 3), Ref(0, -1), Ref(-2, 0), Ref(-32768, 0), Ref(32767, 32767)})
        EXPECT_EQ(S::ResolveValue_Static(work, bad), nullptr) << std::hex << bad;
    EXPECT_TRUE(log.Contains("[ResolveValue_Static] no value 3 of table 0"));
    EXPECT_EQ(S::ResolveValue_Static(nullptr, Ref(0, 0)), nullptr);
    const std::uint8_t notAWork[64] = {};
    EXPECT_EQ(S::ResolveValue_Static(notAWork, Ref(0, 0)), nullptr);
}

class ShakeEffect : public ChildControlEffect {
protected:
    Kax::Draw::ScreenManager* Screens() { return context ? context->GetScreenManager() : nullptr; }
    Kax::Effect* RunShake(const VeffDescription& d, int frames) {
        Start(d, false, [](Kax::Context& c) {
            G::installGameControlModules(c);
            c.SetWorld(nullptr);
            c.GetScreenManager()->AddScreen(0);
        });
        if (!leaf) return nullptr;
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
        if (!effect) return nullptr;
        effect->Play();
        for (int n = 0; n < frames; ++n) Step();
        return effect;
    }
    void ExpectRefused(const VeffDescription::ParameterBlock& block);
    void TearDown() override {
        vireo::effect::setEffectManagerMode(0, 0);
        ChildControlEffect::TearDown();
    }
};

TEST_F(ShakeEffect, AShakeWritesItsValuesIntoItsScreenEntryWhileItLives) {
    Kax::Effect* effect = RunShake(WithGraphs(WithChild({"CameraShake"}, {ShakeBlock(1)})), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::CameraShake::ShakeWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->slot, G::CameraShake::kNoShakeSlot);
    const std::uint8_t slot = work->slot;
    EXPECT_TRUE(Screens()->IsModifierSlotClaimed(slot));
    const auto* entry = Screens()->GetModifier(slot, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->offset.x, 0.1f);
    EXPECT_FLOAT_EQ(entry->offset.z, 0.3f);
    EXPECT_FLOAT_EQ(entry->offset.w, 0.5f) << "the strength";
    EXPECT_FLOAT_EQ(entry->roll, 0.25f) << "the flag word enables the per-camera value";
    // The game's switch silences it.
    G::CameraShake::setCameraShakeEnabled(false);
    Step();
    EXPECT_EQ(entry->offset.x, 0.0f);
    EXPECT_EQ(entry->offset.w, 0.0f);
    G::CameraShake::setCameraShakeEnabled(true);
    context->DestroyAllEffects();
    EXPECT_FALSE(Screens()->IsModifierSlotClaimed(slot));
}

TEST_F(ShakeEffect, WithoutItsFlagWordThePerCameraValueStays) {
    Kax::Effect* effect = RunShake(WithGraphs(WithChild({"CameraShake"}, {ShakeBlock(0)})), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::CameraShake::ShakeWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    const auto* entry = Screens()->GetModifier(work->slot, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->offset.y, 0.2f);
    EXPECT_EQ(entry->roll, 0.0f);
}

TEST_F(ShakeEffect, AStrengthNamingNoValueShakesWithStrengthZero) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = RunShake(WithGraphs(WithChild({"CameraShake"}, {ShakeBlock(0, Ref(9, 0))})), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<G::CameraShake::ShakeWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->values.strength, nullptr);
    const auto* entry = Screens()->GetModifier(work->slot, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->offset.x, 0.1f);
    EXPECT_EQ(entry->offset.w, 0.0f);
    EXPECT_TRUE(log.Contains("[ResolveValue_Static] no value 0 of table 9"));
}

void ShakeEffect::ExpectRefused(const VeffDescription::ParameterBlock& block) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = RunShake(WithGraphs(WithChild({"CameraShake"}, {block})), 3);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    EXPECT_TRUE(log.Contains("resource error!"));
    for (std::uint32_t s = 0; s < Kax::Draw::ScreenManager::kModifierSlots; ++s)
        EXPECT_FALSE(Screens()->IsModifierSlotClaimed(s));
}

TEST_F(ShakeEffect, ABlockWithoutADescriptionRefusesTheUnit) {
    VeffDescription::ParameterBlock block = ShakeBlock(0);
    block.pointees.clear();
    ExpectRefused(block);
}

TEST_F(ShakeEffect, ADescriptionPastTheImageRefusesTheUnit) {
    VeffDescription::ParameterBlock block = ShakeBlock(0);
    block.pointees.clear();
    const std::uint32_t past = 0x7FFFFFF0u;
    std::memcpy(block.bytes.data(), &past, 4);
    ExpectRefused(block);
}

// Under the effect manager's mode the shaken camera must stay above the battle stage.
TEST(CameraShakeEntry, AShakeThatWouldSinkTheCameraUnderTheStageIsDropped) {
    namespace CS = G::CameraShake;
    Varn::Kiva::Engine::Math::Matrix44 view;
    view.setIdentity();
    view.row[3] = Varn::Kiva::Engine::Math::Vector(0, -1.0f, 0, 1);  // the camera one unit up
    CS::ShakeRequest request;
    request.shake = Varn::Kiva::Engine::Math::Vector(0, 0.05f, 0, 0);
    request.strength = 1.0f;
    struct Case {
        std::int32_t mode;
        float stage;
        bool kept;
    } cases[] = {{0, 5.0f, true}, {1, 0.9f, true}, {1, 0.94f, false}, {1, 2.0f, false}};
    for (const Case& c : cases) {
        const CS::ShakeRequest out = CS::entryRequest(request, view, c.mode, c.stage);
        EXPECT_EQ(out.strength, c.kept ? 1.0f : 0.0f) << c.mode << " " << c.stage;
        EXPECT_EQ(out.shake.y, c.kept ? 0.05f : 0.0f) << c.mode << " " << c.stage;
    }
}

// The camera-speed colours are value references of its block: resolved at construction, the
// rest colour shows while the level stays 0.
TEST_F(ChildControlEffect, CameraSpeedColoursComeFromTheirValueReferences) {
    namespace CS = G::ColorRGBACameraSpeed;
    std::vector<std::uint8_t> block = Floats({0.0f, 0.0f, 2.0f, 100.0f, 0.0f, 0.0f, 10.0f});
    const std::uint32_t rest = Ref(0, 0), full = Ref(0, 1);
    std::memcpy(block.data(), &rest, 4);
    std::memcpy(block.data() + 4, &full, 4);
    Kax::Effect* effect =
        Run(WithGraphs(WithChild({"ColorRGBACameraSpeed:CoordPureWorld"}, {{0, block, {}}})), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<CS::CameraSpeedWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->values[0], G::resolveValue(work, rest));
    EXPECT_EQ(work->values[1], G::resolveValue(work, full));
    EXPECT_FLOAT_EQ(work->output.x, 0.1f);
    EXPECT_FLOAT_EQ(work->output.z, 0.3f);
}

// The light's value block names its range and decay by value references: a range of 0.5
// stays, a decay of 0.25 becomes the least decay 2.
TEST_F(ChildControlEffect, ALightTakesRangeAndDecayFromItsValueReferences) {
    namespace L = G::Light;
    Varn::Kiva::Engine::Dw::Renderer::LightManager manager;
    L::setEffectLightManager(&manager);
    const std::uint32_t refs[5] = {0, Ref(0, 1), Ref(0, 2), Ref(7, 0), Ref(7, 0)};
    std::vector<std::uint8_t> values(sizeof refs);
    std::memcpy(values.data(), refs, sizeof refs);
    Kax::Effect* effect =
        Run(WithGraphs(WithChild({"Light"}, {{0, {0, 0, 0, 0, 0, 0, 3}, {{0, values}}}})), 4);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<L::LightWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->light, nullptr);
    EXPECT_EQ(work->values[2], nullptr) << "a reference naming no value";
    EXPECT_FLOAT_EQ(work->light->range, 0.5f);
    EXPECT_FLOAT_EQ(work->light->drValue, 2.0f);
    context->DestroyAllEffects();
    L::setEffectLightManager(nullptr);
}

// The zone-jump colour takes its request through the parameter slot and colours the whole
// effect: a request of 0 ms shows its colour at once.
TEST_F(ChildControlEffect, ZoneJumpColourColoursTheWholeEffect) {
    namespace ZJ = G::ColorRGBAZoneJump;
    Kax::Effect* effect = Run(WithChild({"ColorRGBAZoneJump"}, {{0, Floats({1.0f, 1.0f, 1.0f, 0.0f}), {}}}), 2);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<ZJ::ZoneJumpWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    const float request[5] = {0.5f, 0.25f, 1.0f, 1.0f, 0.0f};
    const G::ControlModule* row = G::findGameModule("ColorRGBAZoneJump");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->handlers.parameter, &ZJ::parameterSlot);
    row->handlers.parameter(work, 7, reinterpret_cast<std::uintptr_t>(request));
    Step();
    EXPECT_FLOAT_EQ(work->state.output.x, 1.0f) << "only kind 8 is a colour request";
    row->handlers.parameter(work, ZJ::kColourRequest, reinterpret_cast<std::uintptr_t>(request));
    for (int n = 0; n < 2; ++n) Step();
    EXPECT_FLOAT_EQ(work->state.output.x, 0.5f);
    EXPECT_FLOAT_EQ(work->state.output.y, 0.25f);
    const Varn::Kiva::Engine::Math::Vector colour = effect->GetResultColor();
    EXPECT_FLOAT_EQ(colour.x, 0.5f);
    EXPECT_FLOAT_EQ(colour.y, 0.25f);
    // No pad tilt: the effect keeps facing forward.
    const Varn::Kiva::Engine::Math::Matrix44 m = effect->GetResultMatrix();
    EXPECT_NEAR(m.row[2].z, 1.0f, 1e-6f);
}

bool SunUp(Varn::Kiva::Engine::Math::Vector& out) {
    out = Varn::Kiva::Engine::Math::Vector(0, 1, 0, 0);
    return true;
}

// The sun sits along the environment's sun direction from the effect camera, just inside its
// far plane: near 1 and far 1,000 put it 495 up; without a sun the position stays.
TEST_F(ShakeEffect, TheSunPositionFollowsTheCameraAndTheSunDirection) {
    namespace SUN = G::Position3DSun;
    Kax::Effect* effect = RunShake(WithChild({"Position3DSun"}, {}), 2);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<SUN::SunWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    EXPECT_FLOAT_EQ(work->output.y, 0.0f) << "no sun yet";
    auto* camera = Screens()->GetScreenItem(0)->GetCamera(0);
    Varn::Kiva::Engine::Math::Matrix44 view;
    view.setIdentity();
    view.row[3] = Varn::Kiva::Engine::Math::Vector(-2, 0, 0, 1);  // the camera at x = 2
    camera->SetViewMatrix(view);
    camera->SetNear(1.0f);
    camera->SetFar(1000.0f);
    camera->Update();
    SUN::setSunDirectionSource(SunUp);
    Step();
    SUN::setSunDirectionSource(nullptr);
    EXPECT_FLOAT_EQ(work->output.x, 2.0f);
    EXPECT_FLOAT_EQ(work->output.y, 495.0f);
    EXPECT_FLOAT_EQ(work->output.w, 1.0f);
    // The camera the control sees, and none for a work of no effect.
    const G::EffectCameraView seen = G::effectCamera(work);
    EXPECT_TRUE(seen.hasDepths);
    EXPECT_FLOAT_EQ(seen.position.x, 2.0f);
    EXPECT_FLOAT_EQ(seen.view.row[3].x, -2.0f);
    EXPECT_FLOAT_EQ(seen.nearDepth, 1.0f);
    EXPECT_FLOAT_EQ(seen.farDepth, 1000.0f);
    ASSERT_TRUE(seen.hasProjection);
    const Varn::Kiva::Engine::Math::Matrix44* projection = camera->GetProjectionMatrix();
    ASSERT_NE(projection, nullptr);
    for (int r = 0; r < 4; ++r) {
        EXPECT_FLOAT_EQ(seen.projection.row[r].x, projection->row[r].x) << r;
        EXPECT_FLOAT_EQ(seen.projection.row[r].y, projection->row[r].y) << r;
        EXPECT_FLOAT_EQ(seen.projection.row[r].z, projection->row[r].z) << r;
        EXPECT_FLOAT_EQ(seen.projection.row[r].w, projection->row[r].w) << r;
    }
    EXPECT_NE(seen.projection.row[2].z, 1.0f) << "the camera's depths reach its projection";
    const G::EffectCameraView none = G::effectCamera(nullptr);
    EXPECT_FALSE(none.hasDepths);
    EXPECT_FALSE(none.hasProjection);
    EXPECT_FLOAT_EQ(none.projection.row[2].z, 1.0f);
    EXPECT_FLOAT_EQ(none.position.x, 0.0f);
    EXPECT_FLOAT_EQ(none.view.row[0].x, 1.0f);
}

// The normal thunder targets: a table of two points, the second with a positive random
// offset of up to 1 on each axis, published as the bolt's target block.
VeffDescription::ParameterBlock NormalTargetBlock(std::int32_t count, bool withTable) {
    std::vector<std::uint8_t> table(2 * 32, 0);
    const float p0[3] = {1, 2, 3}, p1[3] = {4, 5, 6}, range[3] = {1, 1, 1};
    std::memcpy(table.data(), p0, sizeof p0);
    table[12] = 1;  // fixed
    std::memcpy(table.data() + 32, p1, sizeof p1);
    table[32 + 13] = 1;  // positive offsets
    table[32 + 14] = 1;  // random offset on
    std::memcpy(table.data() + 32 + 16, range, sizeof range);
    std::vector<std::uint8_t> block(8, 0);
    std::memcpy(block.data() + 4, &count, 4);
    if (!withTable) {
        const std::uint32_t past = 0x7FFFFFF0u;
        std::memcpy(block.data(), &past, 4);
        return {0, block, {}};
    }
    return {0, block, {{0, table}}};
}

TEST_F(ChildControlEffect, NormalThunderTargetsPublishTheirPoints) {
    namespace T = G::Thunder;
    Kax::Effect* effect = Run(WithChild({"ThunderTargetNormal"}, {NormalTargetBlock(2, true)}), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<T::TargetWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->output.count, 2);
    ASSERT_NE(work->output.targets, nullptr);
    const T::ThunderTarget& fixed = work->output.targets[0];
    EXPECT_EQ(fixed.fixed, 1);
    EXPECT_FLOAT_EQ(fixed.world.x, 1.0f);
    EXPECT_FLOAT_EQ(fixed.world.z, 3.0f);
    const T::ThunderTarget& loose = work->output.targets[1];
    EXPECT_EQ(loose.fixed, 0);
    for (float v : {loose.world.x - 4.0f, loose.world.y - 5.0f, loose.world.z - 6.0f}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

class RefusedTargets : public ChildControlEffect {
protected:
    void ExpectRefused(std::int32_t count, bool withTable) {
        vfxtest::LogCapture log;
        Kax::Effect* effect = Run(WithChild({"ThunderTargetNormal"}, {NormalTargetBlock(count, withTable)}), 3);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(Child(effect), nullptr);
        EXPECT_TRUE(log.Contains("resource error!"));
    }
};

TEST_F(RefusedTargets, ATablePastTheImage) { ExpectRefused(2, false); }
TEST_F(RefusedTargets, ANegativeCount) { ExpectRefused(-1, true); }
TEST_F(RefusedTargets, MorePointsThanTheTableHolds) { ExpectRefused(1 << 20, true); }

TEST_F(ChildControlEffect, CasterAndTargetPublishTwoTargets) {
    namespace T = G::Thunder;
    Kax::Effect* effect = Run(WithChild({"ThunderTargetCasterTarget"}, {}), 3);
    ASSERT_NE(effect, nullptr);
    auto* work = ChildWork<T::TargetWork>(effect, 0);
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->output.count, 2);
    // Without matrices to follow both stand at the origin.
    EXPECT_FLOAT_EQ(work->output.targets[1].world.w, 1.0f);
    EXPECT_FLOAT_EQ(work->output.targets[1].world.x, 0.0f);
}

// Four effects, each with a child running the shake, the normal thunder targets, the zone-jump
// colour and the camera-speed colour, stepped on two effects threads: every unit is made, each
// shake holds its own modifier slot and writes it, and all slots are back when the effects go.
// Bounded by a fixed number of frames and a deadline.
TEST(GameControlThreads, FourEffectsRunTheseControlsOnTheEffectThreads) {
    namespace CT = Varn::Kiva::Engine::Vfx::Common::Thread;
    CT::SetProcessorCountForTesting(4);
    Kax::ManagerSettings settings;
    settings.mask = Kax::ManagerSettings::kThreadsGiven;
    settings.threads.mask = 3;
    X::ExResourceManager resources{nullptr, 16000};
    X::ExResourceManager::SetDefault(&resources);
    vfxtest::NullFinder finder;
    {
        Kax::Manager effects{&settings};
        effects.CreateDefaultContext();
        Kax::Context* context = effects.GetDefaultContext();
        ASSERT_NE(context, nullptr);
        context->SetResourceReference(&finder);
        context->SetControlModuleTable(EngineControls::GetEngineControlModuleTable());
        G::installGameControlModules(*context);
        context->SetWorld(nullptr);
        ASSERT_TRUE(context->GetScreenManager()->AddScreen(0));
        Material::CreateMaterialParameterTable();
        context->GetThreadManager()->SetThreadModeByIndex(1);
        ASSERT_EQ(context->GetThreadManager()->GetThreadCount(), 2u);

        std::vector<VeffDescription::ParameterBlock> blocks = {ShakeBlock(1), NormalTargetBlock(2, true),
                                                               {2, Floats({1.0f, 1.0f, 1.0f, 0.0f}), {}}};
        blocks[1].control = 1;
        std::vector<std::uint8_t> speed = Floats({0.0f, 0.0f, 2.0f, 100.0f, 0.0f, 0.5f, 10.0f});
        const std::uint32_t rest = Ref(0, 0), full = Ref(0, 1);
        std::memcpy(speed.data(), &rest, 4);
        std::memcpy(speed.data() + 4, &full, 4);
        blocks.push_back({3, speed, {}});
        const VeffDescription d = WithGraphs(WithChild(
            {"CameraShake", "ThunderTargetNormal", "ColorRGBAZoneJump", "ColorRGBACameraSpeed:CoordPureWorld"},
            blocks));
        std::vector<std::uint8_t> binary = VeffWriter(d).Build(1);
        {
            M::Handle handle(M::kCategoryIntermediateResource, binary.data(), 0);
            X::ExEffectResource resource(M::kCategoryIntermediateResource, &handle, std::uint32_t(binary.size()),
                                         nullptr, context);
            resource.Build();
            const Kax::Data::Leaf* leaf = resource.GetLeaf();
            ASSERT_NE(leaf, nullptr);
            std::vector<Kax::Effect*> running;
            for (int i = 0; i < 4; ++i) {
                Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
                ASSERT_NE(effect, nullptr);
                effect->Play();
                running.push_back(effect);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (int f = 0; f < 20 && std::chrono::steady_clock::now() < deadline; ++f) {
                context->UpdateRoot(5000);
                context->UpdateGraph(5000);
                context->UpdateCalc(5000);
                context->UpdateCalcAfter();
                context->UpdateDrawConstruct();
                context->Settle();
            }
            std::vector<std::uint8_t> slots;
            for (Kax::Effect* effect : running) {
                auto* carrier = effect->GetRootUnit()->GetChildren().Head();
                auto* tag = carrier ? carrier->owner->GetChildren().Head() : nullptr;
                ASSERT_NE(tag, nullptr);
                auto* shake = static_cast<G::CameraShake::ShakeWork*>(tag->owner->GetControlNode(0)->GetWork());
                ASSERT_NE(shake->slot, G::CameraShake::kNoShakeSlot);
                slots.push_back(shake->slot);
                const auto* entry = context->GetScreenManager()->GetModifier(shake->slot, 0);
                ASSERT_NE(entry, nullptr);
                EXPECT_FLOAT_EQ(entry->offset.x, 0.1f);
                auto* targets = static_cast<G::Thunder::TargetWork*>(tag->owner->GetControlNode(1)->GetWork());
                EXPECT_EQ(targets->output.count, 2);
            }
            std::sort(slots.begin(), slots.end());
            EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end()) << "one slot per shake";
            context->DestroyAllEffects();
            for (std::uint8_t slot : slots) EXPECT_FALSE(context->GetScreenManager()->IsModifierSlotClaimed(slot));
        }
        Material::DestroyMaterialParameterTable();
        context->SetResourceReference(nullptr);
    }
    X::ExResourceManager::SetDefault(nullptr);
    CT::SetProcessorCountForTesting(0);
}

// The demo effect fx_quake as vireo-pack wrote it: its child's shake reads the shake vector,
// strength and roll through value references into the child's graphs.
class DemoQuake : public ShakeEffect {
protected:
    Kax::Effect* RunFile(const char* path, int frames) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        binary.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        context->SetResourceReference(&finder);
        context->SetControlModuleTable(EngineControls::GetEngineControlModuleTable());
        G::installGameControlModules(*context);
        context->SetWorld(nullptr);
        context->GetScreenManager()->AddScreen(0);
        Material::CreateMaterialParameterTable();
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        resource = std::make_unique<X::ExEffectResource>(M::kCategoryIntermediateResource, handle.get(),
                                                         std::uint32_t(binary.size()), nullptr, context);
        resource->Build();
        leaf = resource->GetLeaf();
        if (!leaf) return nullptr;
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
        if (!effect) return nullptr;
        effect->Play();
        for (int n = 0; n < frames; ++n) Step();
        return effect;
    }
};

TEST_F(DemoQuake, TheDemoEffectShakesByItsValueReferences) {
    Kax::Effect* effect = RunFile(VIREO_DEMO_VEFFBIN "/fx_quake.ps3.veff", 3);
    ASSERT_NE(effect, nullptr) << "the demo effect " VIREO_DEMO_VEFFBIN "/fx_quake.ps3.veff";
    Kax::Unit::UnitNode* child = effect->GetRootUnit()->GetChildren().Head()
                                     ? effect->GetRootUnit()->GetChildren().Head()->owner
                                     : nullptr;
    ASSERT_NE(child, nullptr);
    auto* work = static_cast<G::CameraShake::ShakeWork*>(child->GetControlNode(0)->GetWork());
    ASSERT_NE(work->slot, G::CameraShake::kNoShakeSlot);
    const auto* entry = Screens()->GetModifier(work->slot, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->offset.x, 0.05f);
    EXPECT_FLOAT_EQ(entry->offset.y, 0.02f);
    EXPECT_FLOAT_EQ(entry->offset.w, 0.5f);
    EXPECT_FLOAT_EQ(entry->roll, 0.01f);
}

// The demo effect fx_shine as vireo-pack wrote it: while its child lives the screen filter
// control switches the shine on and hands over its twenty values, read through value
// references into the child's graphs; the end of the effect switches the shine off.
class ShineServices : public vireo::effect::IEffectServices {
public:
    void setShineEnabled(bool on) override {
        enabled = on;
        ++switches;
    }
    void setShineParameters(const float* v) override {
        values.assign(v, v + vireo::effect::kShineControlValueCount);
        ++writes;
    }
    bool enabled = false;
    int switches = 0, writes = 0;
    std::vector<float> values;
};

TEST_F(DemoQuake, TheDemoShineFeedsTheShineFilterWhileItLivesAndEndsIt) {
    ShineServices services;
    vireo::effect::setEffectServices(&services);
    struct Undo {
        ~Undo() { vireo::effect::setEffectServices(nullptr); }
    } undo;
    Kax::Effect* effect = RunFile(VIREO_DEMO_VEFFBIN "/fx_shine.ps3.veff", 3);
    ASSERT_NE(effect, nullptr) << "the demo effect " VIREO_DEMO_VEFFBIN "/fx_shine.ps3.veff";
    EXPECT_TRUE(services.enabled);
    EXPECT_GE(services.writes, 2) << "every step";
    const std::vector<float> expected = {0.15f, 0.1f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -0.45f, 0.5f, 0.0f,
                                         0.65f, 0.2f, 7.0f, 0.2f, 0.0f, 0.9f, 0.25f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(services.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(services.values[i], expected[i]) << i;
    context->DestroyAllEffects();
    EXPECT_FALSE(services.enabled) << "the unit's end switches the shine off";
}

// The weapon trail in a child unit on the stand-in device: its block and material decide
// whether the unit is made; the weapon's matrix, handed to its second link, is sampled into
// the ring each frame; the ribbon through the live samples reaches the device as one strip.

namespace {

namespace WL = vireo::effect::KaxControl::Controls::WeaponLocus;

struct TrailSpec {
    std::uint8_t mode = WL::kModeTime;
    std::int32_t points = 2;
    std::int32_t samples = 4;
    float trailLength = 4.0f;
    const char* model = "md_blade";
    bool bound = true;  // the finder resolves the material's model
    bool table = true;
    std::uint8_t flags = 0;
    std::int16_t subdivisions = 0;
};

VeffDescription::ParameterBlock TrailBlock(const TrailSpec& s) {
    std::vector<std::uint8_t> b(WL::kParameterSize, 0);
    b[WL::kModeAt] = s.mode;
    b[WL::kFlagsAt] = s.flags;
    b[WL::kTextureUAt] = 1;
    std::memcpy(b.data() + WL::kPointCountAt, &s.points, 4);
    std::memcpy(b.data() + WL::kSampleCountAt, &s.samples, 4);
    std::memcpy(b.data() + WL::kTrailLengthAt, &s.trailLength, 4);
    std::memcpy(b.data() + WL::kSubdivisionsAt, &s.subdivisions, 2);
    const float lifetime = 1000.0f;
    std::memcpy(b.data() + WL::kLifetimeAt, &lifetime, 4);
    std::memcpy(b.data() + WL::kMaterialAt, s.model, std::strlen(s.model));
    const std::uint32_t kind = 0x766D646C;
    std::memcpy(b.data() + WL::kMaterialAt + 16, &kind, 4);
    VeffDescription::ParameterBlock block{0, b, {}};
    if (!s.table) {
        const std::uint32_t far = 0x7FFFFFF0;  // an offset past any image
        std::memcpy(block.bytes.data() + WL::kPointTableAt, &far, 4);
        return block;
    }
    // Points along x at 0 and 2; point 0 red to blue, the last green to white.
    std::vector<std::uint8_t> table(std::size_t(std::max(s.points, 0)) * WL::kWeaponPointSize, 0);
    for (std::int32_t p = 0; p < s.points; ++p) {
        std::uint8_t* at = table.data() + std::size_t(p) * WL::kWeaponPointSize;
        const float x = 2.0f * float(p);
        std::memcpy(at, &x, 4);
        const float start[4] = {p == 0 ? 1.0f : 0.0f, p == 0 ? 0.0f : 1.0f, 0, 1};
        const float end[4] = {p == 0 ? 0.0f : 1.0f, p == 0 ? 0.0f : 1.0f, 1, 1};
        std::memcpy(at + 16, start, 16);
        std::memcpy(at + 32, end, 16);
    }
    block.pointees.push_back({WL::kPointTableAt, table});
    return block;
}

class WeaponTrailEffect : private DeviceBeforeEffects, public ChildControlEffect {
protected:
    Kax::Effect* RunTrail(const TrailSpec& spec) {
        X::ExModelResource::CreateDummyExModelResource_Static();
        X::ExTextureResource::CreateDummyExTextureResource_Static();
        VeffDescription d = WithChild({"WeaponLocus"}, {TrailBlock(spec)});
        d.models = {"md_blade"};
        // Any resource that is not the placeholder model stands for the bound model.
        finder.answer = spec.bound ? X::ExTextureResource::GetDummy() : nullptr;
        Kax::Effect* effect = Run(d, 2);
        finder.answer = nullptr;
        return effect;
    }
    WL::WeaponLocusWork* Work(Kax::Effect* effect) { return ChildWork<WL::WeaponLocusWork>(effect, 0); }
    // The weapon held at x = dx, y = dy.
    void Hold(WL::WeaponLocusWork* work, float dx, float dy) {
        weapon_.setIdentity();
        weapon_.row[3] = Varn::Kiva::Engine::Math::Vector(dx, dy, 0, 1);
        work->links[1] = &weapon_;
    }
    void TearDown() override {
        ChildControlEffect::TearDown();
        X::ExModelResource::DeleteDummyExModelResource();
        X::ExTextureResource::DeleteDummyExTextureResource();
    }
    Varn::Kiva::Engine::Math::Matrix44 weapon_;
};

// One effect a case (each run starts its own context).
struct RefusedTrail {
    const char* what;
    TrailSpec spec;
    const char* report;  // null: refused without a word
};
TrailSpec Refused(int which) {
    TrailSpec s;
    if (which == 0) s.points = 9;
    if (which == 1) s.samples = 129;
    if (which == 2) s.points = 0;
    if (which == 3) {
        s.model = "md_none";
        s.bound = false;
    }
    if (which == 4) s.table = false;
    if (which == 6) s.model = "";
    if (which == 5) {
        s.flags = WL::kSmoothFlag;
        s.subdivisions = -1;
    }
    return s;
}
class RefusedTrailEffect : public WeaponTrailEffect, public ::testing::WithParamInterface<RefusedTrail> {};

TEST_P(RefusedTrailEffect, BlocksTheTrailCannotTakeRefuseTheUnit) {
    const RefusedTrail& c = GetParam();
    vfxtest::LogCapture log;
    Kax::Effect* effect = RunTrail(c.spec);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Child(effect), nullptr);
    if (c.report) {
        EXPECT_TRUE(log.Contains(c.report));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Blocks, RefusedTrailEffect,
    ::testing::Values(RefusedTrail{"nine points", Refused(0), nullptr}, RefusedTrail{"129 samples", Refused(1), nullptr},
                      RefusedTrail{"no points", Refused(2), nullptr},
                      // A name the effect does not bind gives the placeholder: no word of the trail's own.
                      RefusedTrail{"material not bound", Refused(3), "(md_none) model is not found!"},
                      RefusedTrail{"material reference not set", Refused(6),
                                   "can't get resource マテリアル参照するリそースが取得出来ませんでした"},
                      RefusedTrail{"point table outside the image", Refused(4), "resource error!"},
                      RefusedTrail{"negative subdivisions", Refused(5), "resource error!"}));

TEST_F(WeaponTrailEffect, EightPointsAnd128SamplesAreTaken) {
    TrailSpec most;
    most.points = 8;
    most.samples = 128;
    Kax::Effect* effect = RunTrail(most);
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(Child(effect), nullptr);
}

TEST_F(WeaponTrailEffect, TimeModeSamplesEveryFrameUpToTheRingAndFollowsTheWorld) {
    Kax::Effect* effect = RunTrail(TrailSpec{});
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(Child(effect), nullptr);
    WL::WeaponLocusWork* work = Work(effect);
    ASSERT_NE(work->trail, nullptr);
    EXPECT_EQ(work->shape->rows(), 4);
    EXPECT_EQ(work->shape->columns(), 2);
    for (int f = 0; f < 7; ++f) {
        Hold(work, 0, float(f));
        Step();
    }
    const WL::TrailRing& ring = *reinterpret_cast<const WL::TrailRing*>(
        reinterpret_cast<const std::uint8_t*>(work->trail) + sizeof(G::Resource::LocusShape));
    EXPECT_EQ(ring.live(), 5) << "the ring holds the sample count plus one";
    // The box spans the weapon's two points over the live samples.
    EXPECT_FLOAT_EQ(work->bound.minimum.x, 0.0f);
    EXPECT_FLOAT_EQ(work->bound.maximum.x, 2.0f);
    // The newest two both at the weapon (the one left behind follows it for its frame).
    EXPECT_FLOAT_EQ(work->bound.minimum.y, 3.0f);
    EXPECT_FLOAT_EQ(work->bound.maximum.y, 6.0f);
    Kax::Unit::BoundsReport report;
    auto* node = Child(effect)->GetControlNode(0);
    ASSERT_TRUE(node->GetModule()->handlers.bounds(work, &report));
    EXPECT_FLOAT_EQ(report.matrix.row[3].x, 0.0f);
    // The world moved 10 up: every stored sample with it.
    Varn::Kiva::Engine::Math::Matrix44 moved;
    moved.setIdentity();
    moved.row[3] = Varn::Kiva::Engine::Math::Vector(0, 10, 0, 0);
    Kax::Control::EffectEvent event;
    event.type = 3;
    event.difference = &moved;
    node->GetModule()->handlers.event(work, &event);
    EXPECT_FLOAT_EQ(work->bound.minimum.y, 13.0f);
    EXPECT_FLOAT_EQ(work->bound.maximum.y, 16.0f);
    work->links[1] = nullptr;
}

TEST_F(WeaponTrailEffect, DistanceModeAtRestAddsNoSamples) {
    TrailSpec spec;
    spec.mode = WL::kModeDistance;
    Kax::Effect* effect = RunTrail(spec);
    ASSERT_NE(effect, nullptr);
    WL::WeaponLocusWork* work = Work(effect);
    ASSERT_NE(work, nullptr);
    const auto& ring = *reinterpret_cast<const WL::TrailRing*>(reinterpret_cast<const std::uint8_t*>(work->trail) +
                                                               sizeof(G::Resource::LocusShape));
    Hold(work, 0, 0);
    for (int f = 0; f < 6; ++f) Step();
    EXPECT_EQ(ring.live(), 1);
    // A step is 4 / 4 = 1: the tip moving 1 per frame adds one sample each frame.
    for (int f = 1; f <= 3; ++f) {
        Hold(work, 0, float(f));
        Step();
    }
    EXPECT_EQ(ring.live(), 4);
    work->links[1] = nullptr;
}

TEST_F(WeaponTrailEffect, TheRibbonThroughTheLiveSamplesReachesTheDevice) {
    Kax::Effect* effect = RunTrail(TrailSpec{});
    ASSERT_NE(effect, nullptr);
    WL::WeaponLocusWork* work = Work(effect);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(work->shape->vertexBuffer(), nullptr) << "the shape's buffers are made at draw construction";
    for (int f = 0; f < 3; ++f) {
        Hold(work, 0, float(f));
        Step();
    }
    auto* node = Child(effect)->GetControlNode(0);
    namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;
    namespace probe = ::plat::gpu::testing;
    ASSERT_TRUE(VRI::GetCore()->BeginScene());
    probe::clearJournal();
    node->GetModule()->handlers.draw(work, nullptr);
    VRI::GetCore()->EndScene();
    std::vector<probe::Entry> draws;
    const plat::gpu::Buffer* stream = nullptr;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::DrawIndexed) draws.push_back(e);
        if (e.op == probe::Op::SetStreamSource && e.index == 0 && e.object) {
            stream = static_cast<const plat::gpu::Buffer*>(e.object);
            EXPECT_EQ(e.stride, 32u);
        }
    }
    // Three live samples of two points: two rows of five indices, eight triangles.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 8u);
    ASSERT_NE(stream, nullptr);
    // Samples at y 2, 2 and 1. Vertex 0: the newest sample's first point, its start colour red;
    // vertex 1 the last point (x 2) green; the oldest sample's first point, at trail position 1,
    // blue.
    auto position = [&](int v, int k) {
        float f;
        std::memcpy(&f, stream->Data() + v * 32 + k * 4, 4);
        return f;
    };
    auto rgba = [&](int v) {
        const std::uint8_t* c = stream->Data() + v * 32 + 12;
        return std::vector<int>{c[0], c[1], c[2], c[3]};
    };
    EXPECT_FLOAT_EQ(position(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(position(0, 1), 2.0f);
    EXPECT_FLOAT_EQ(position(1, 0), 2.0f);
    EXPECT_EQ(rgba(0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(1), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_FLOAT_EQ(position(4, 1), 1.0f);
    EXPECT_EQ(rgba(4), (std::vector<int>{0, 0, 255, 255}));
    // Without colour the unit draws nothing.
    const Varn::Kiva::Engine::Math::Vector clear(1, 1, 1, 0);
    work->links[0] = &clear;
    ASSERT_TRUE(VRI::GetCore()->BeginScene());
    probe::clearJournal();
    node->GetModule()->handlers.draw(work, nullptr);
    VRI::GetCore()->EndScene();
    for (const probe::Entry& e : probe::journal()) EXPECT_NE(e.op, probe::Op::DrawIndexed);
    work->links[0] = nullptr;
    work->links[1] = nullptr;
}

}  // namespace

namespace {

TEST_F(WeaponTrailEffect, SmoothingInsertsCurvePointsBetweenSamples) {
    TrailSpec spec;
    spec.flags = WL::kSmoothFlag;
    spec.subdivisions = 1;
    Kax::Effect* effect = RunTrail(spec);
    ASSERT_NE(effect, nullptr);
    WL::WeaponLocusWork* work = Work(effect);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->shape->rows(), 8) << "samples x (subdivisions + 1)";
    for (int f = 0; f < 4; ++f) {
        Hold(work, 0, float(f));
        Step();
    }
    auto* node = Child(effect)->GetControlNode(0);
    namespace VRI = ::Varn::Kiva::Engine::Vfx::RenderInterface;
    namespace probe = ::plat::gpu::testing;
    ASSERT_TRUE(VRI::GetCore()->BeginScene());
    probe::clearJournal();
    node->GetModule()->handlers.draw(work, nullptr);
    VRI::GetCore()->EndScene();
    std::vector<probe::Entry> draws;
    const plat::gpu::Buffer* stream = nullptr;
    for (const probe::Entry& e : probe::journal()) {
        if (e.op == probe::Op::DrawIndexed) draws.push_back(e);
        if (e.op == probe::Op::SetStreamSource && e.index == 0 && e.object)
            stream = static_cast<const plat::gpu::Buffer*>(e.object);
    }
    // Samples at y 3, 3, 2 and 1: three segments of two rows each, six rows of five indices.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 28u);
    ASSERT_NE(stream, nullptr);
    auto position = [&](int v, int k) {
        float f;
        std::memcpy(&f, stream->Data() + v * 32 + k * 4, 4);
        return f;
    };
    // Row 3 lies halfway between the samples at y 3 and 2, on their line.
    EXPECT_FLOAT_EQ(position(3 * 2, 0), 0.0f);
    EXPECT_GT(position(3 * 2, 1), 2.0f);
    EXPECT_LT(position(3 * 2, 1), 3.0f);
    EXPECT_FLOAT_EQ(position(4 * 2, 1), 2.0f) << "row 4 is the sample itself";
    work->links[1] = nullptr;
}

}  // namespace

namespace {

// A resource reference read through a live control's effect image: a two-entry model list the
// second entry of which is drawn, and the model it names resolved.
TEST_F(WeaponTrailEffect, AResourceReferenceResolvesItsDrawnEntryThroughTheImage) {
    X::ExModelResource::CreateDummyExModelResource_Static();
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    VeffDescription::ParameterBlock block = TrailBlock(TrailSpec{});
    std::vector<std::uint8_t> list(4 + 2 * 44, 0);
    const std::int32_t count = 2;
    std::memcpy(list.data(), &count, 4);
    const float weight = 1.0f;
    std::memcpy(list.data() + 4 + 44, &weight, 4);
    for (int i = 0; i < 2; ++i) {
        std::memcpy(list.data() + 4 + i * 44 + 4, "md_blade", 8);
        const std::uint32_t kind = 0x766D646C;
        std::memcpy(list.data() + 4 + i * 44 + 20, &kind, 4);
    }
    block.bytes[12] = 2;  // the reference at byte 8: its data's offset, then the kind
    block.pointees.push_back({8, list});
    // At byte 0 a list claiming 1,000 entries with one behind it; at byte 16 one of 300 whole
    // entries, more than the state's byte can choose from.
    std::vector<std::uint8_t> short_(4 + 44, 0), long_(4 + 300 * 44, 0);
    const std::int32_t claimed = 1000, whole = 300;
    std::memcpy(short_.data(), &claimed, 4);
    std::memcpy(long_.data(), &whole, 4);
    block.bytes[4] = 2;
    block.bytes[20] = 2;
    block.pointees.push_back({0, short_});
    block.pointees.push_back({16, long_});
    VeffDescription d = WithChild({"WeaponLocus"}, {block});
    d.models = {"md_blade"};
    finder.answer = X::ExTextureResource::GetDummy();
    Kax::Effect* effect = Run(d, 2);
    ASSERT_NE(effect, nullptr);
    WL::WeaponLocusWork* work = Work(effect);
    ASSERT_NE(work, nullptr);
    std::uint32_t size = 0;
    const std::uint8_t* parameters = G::controlParameterBlock(work, size);
    ASSERT_NE(parameters, nullptr);
    G::ResourceRefView view;
    ASSERT_TRUE(G::readResourceRef(work, parameters + 8, view));
    EXPECT_EQ(view.kind, 2);
    EXPECT_EQ(view.count, 2);
    Varn::Kiva::Engine::Vfx::Common::EffectRandom random;
    G::ResourceState state;
    ASSERT_TRUE(G::initResourceState(work, view, &state, random));
    EXPECT_EQ(state.chosen, 1);
    void* model = nullptr;
    EXPECT_TRUE(G::resolveResourceRef(work, view, &model, state));
    EXPECT_NE(model, nullptr);
    EXPECT_NE(model, G::placeholderModel());
    EXPECT_FALSE(G::readResourceRef(work, parameters, view)) << "entries past the image";
    EXPECT_FALSE(G::readResourceRef(work, parameters + 16, view)) << "more entries than a byte chooses from";
    finder.answer = nullptr;
}

}  // namespace
