// Fuzz entry: a parameter block made of the input for one of the game's controls that read
// one, in a child unit of a writer-built effect over the engine's and the game's control
// tables. Byte 0 picks the control, byte 1 how the block is sized (the size the control
// declares, a size from byte 2, or a raw size word from bytes 2-5 written over the record),
// the rest are the block's bytes and, at its first word, a pointer to the bytes after it; the
// child unit has two vector graphs for the value references a block names. The
// effect is created, stepped and destroyed: the loader's checks, the size rule and every read
// the control makes of its block and what that names run on these bytes.
#include <app/common/effect/KaxControl/Controls/ControlTable.h>

#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
namespace G = vireo::effect::KaxControl::Controls;

namespace {

struct NoResources : IV::IResourceReference {
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    IV::IResource* FindResource(std::uint32_t, const void*) override { return nullptr; }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// Made once and kept for the process.
struct Setup {
    X::ExResourceManager resources{nullptr, 16000};
    Kax::Manager effects{nullptr};
    NoResources finder;
    Kax::Context* context = nullptr;
    Setup() {
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        context->SetResourceReference(&finder);
        context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
        context->CreateRootEffect_();
        G::installGameControlModules(*context);
        // One screen, so that controls holding camera-modifier slots take one.
        context->SetWorld(nullptr);
        context->GetScreenManager()->AddScreen(0);
        Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable();
    }
};

Setup& FuzzSetup() {
    static Setup* setup = new Setup;
    return *setup;
}

const char* const kControls[] = {
    "TriggerSound",        "ManyGenerateUnitDistance",   "ColorRGBDefaultA",        "Wind",
    "MatrixCameraMoveVec", "Position3DBound:CoordWorld", "ColorRGBABlink:CoordRoot", "Position3DBoundColorRGBA",
    "ColorRGBATimeScale:CoordRoot", "ManyGenerateMotionEmission", "ManyGenerateMotionSphereRotation",
    "ManyGenerateMotionCylinderRotation", "ManyGenerateFormSphere", "ManyGenerateFormCylinder",
    "ManyGenerateFormBox", "Light", "ColorRGBACameraSpeed:CoordRoot", "CameraShake", "ColorRGBAZoneJump",
    "ThunderTargetNormal", "WeaponLocus",
};
constexpr std::size_t kControlCount = sizeof kControls / sizeof kControls[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 4096) return 0;
    Setup& s = FuzzSetup();
    const std::string name = std::string(G::kControlPrefix) + kControls[data[0] % kControlCount];
    const Kax::Control::ControlModule* module = s.context->FindControlModule(name.c_str());
    if (!module) return 0;
    const std::uint8_t mode = data[1] % 3;
    std::size_t at = 2;
    std::uint32_t blockSize = module->version.version;
    std::uint32_t rawSize = 0;
    if (mode == 1 && at < size) blockSize = data[at++];
    if (mode == 2 && at + 4 <= size) std::memcpy(&rawSize, data + at, 4), at += 4;
    if (blockSize == 0) blockSize = 1;
    std::vector<std::uint8_t> block(blockSize, 0);
    const std::size_t n = std::min<std::size_t>(blockSize, size - at);
    std::copy(data + at, data + at + n, block.begin());
    at += n;

    fixtures::VeffDescription d;
    for (const char* root : Kax::Context::kRootControlNames) d.moduleNames.push_back(root);
    d.moduleNames.push_back(name);
    d.modules = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}, {{}, 3, 10}};
    d.units[0].controls = {0, 1, 2};
    d.units[0].keys = {{0, 1}};
    d.units[0].endTime = 1000000;
    fixtures::VeffDescription::Unit child;
    child.controls = {3};
    child.flags = 1;
    child.endTime = 1000000;
    // Two vector graphs, so that value references in the block name real values or none.
    child.graphs = {{0, 2}};
    fixtures::VeffDescription::GraphSet vectors;
    vectors.code = 0x04;
    vectors.graphs = {{{0}, {1, 2, 3, 4}}, {{0}, {0.5f, 0, 0, 0}}};
    d.graphSets = {vectors};
    d.units.push_back(child);
    d.instances.push_back({});
    d.instances.back().unit = 1;
    fixtures::VeffDescription::ParameterBlock parameters{3, block, {}};
    if (blockSize >= 4 && at < size) parameters.pointees.push_back({0, std::vector<std::uint8_t>(data + at, data + size)});
    d.parameterBlocks.push_back(parameters);
    d.hasLeaf = true;
    d.leaf.controlNames = {d.moduleNames[0], d.moduleNames[1], d.moduleNames[2]};
    // A life of 100,000 ticks in mode 3, the identity placement and white.
    std::vector<std::uint8_t> life(12, 0), matrix(48, 0), colour(16, 0);
    const std::int32_t lifeTicks = 100000;
    std::memcpy(life.data(), &lifeTicks, 4), std::memcpy(life.data() + 4, &lifeTicks, 4), life[8] = 3;
    const float one = 1.0f;
    for (int k = 0; k < 3; ++k) std::memcpy(matrix.data() + 32 + 4 * k, &one, 4);
    for (int k = 0; k < 4; ++k) std::memcpy(colour.data() + 4 * k, &one, 4);
    d.leaf.controls = {{-3, 0, life}, {-1, 1, matrix}, {-2, 2, colour}};
    fixtures::VeffWriter writer(d);
    std::vector<std::uint8_t> binary = writer.Build(1);
    if (mode == 2) {
        const std::uint32_t record = fixtures::VeffWriter::kImageOffset + writer.TableAt(0x38) + 3 * 28 + 0x0C;
        if (record + 4 <= binary.size()) std::memcpy(binary.data() + record, &rawSize, 4);
    }
    M::Handle handle(M::kCategoryIntermediateResource, binary.data(), 0);
    {
        X::ExEffectResource resource(M::kCategoryIntermediateResource, &handle, std::uint32_t(binary.size()), nullptr,
                                     s.context);
        resource.Build();
        if (const Kax::Data::Leaf* leaf = resource.GetLeaf()) {
            if (Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf)) effect->Play();
            for (int frame = 0; frame < 4; ++frame) {
                s.context->UpdateRoot(5000);
                s.context->UpdateCalc(5000);
                s.context->UpdateDrawConstruct();
                s.context->Settle();
            }
        }
        s.context->DestroyAllEffects();
    }
    s.context->RecreateRootEffect();
    return 0;
}
