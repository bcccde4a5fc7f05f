// Fuzz entry: arbitrary leaf parameters for the engine's built-in leaf controls (life,
// matrix, colour and actor bind) in a writer-built effect over the engine's control table;
// the effect is created, run for a few frames (life modes, fades, placement and binding all
// come from these bytes) and destroyed.
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Controls = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;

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
        context->SetControlModuleTable(Controls::GetEngineControlModuleTable());
        context->CreateRootEffect_();
        Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable();
    }
};

Setup& FuzzSetup() {
    static Setup* setup = new Setup;
    return *setup;
}

// Leaf parameter sizes: life, matrix (position, angles, scale), colour, actor bind.
constexpr std::size_t kSizes[4] = {12, 48, 16, sizeof(Controls::ActorBindSetup)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& s = FuzzSetup();
    fixtures::VeffDescription d;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    d.moduleNames.push_back(Controls::kModulePrefix + std::string("ActorBind"));
    d.modules = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}, {{}, 3, 5}};
    d.units[0].controls = {0, 1, 2, 3};
    d.hasLeaf = true;
    d.leaf.controlNames = d.moduleNames;
    const std::int16_t ids[4] = {-3, -1, -2, 5};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> bytes(kSizes[i], 0);
        const std::size_t n = at < size ? std::min(kSizes[i], size - at) : 0;
        if (n != 0) std::copy(data + at, data + at + n, bytes.begin());  // an empty input may be null
        at += kSizes[i];
        d.leaf.controls.push_back({ids[i], std::int16_t(i), bytes});
    }
    // The bytes past the parameters pick the frame steps.
    std::vector<std::int32_t> steps;
    for (; at < size && steps.size() < 8; ++at) steps.push_back(std::int32_t(data[at]) * 2500);
    if (steps.empty()) steps = {5000, 5000, 150000};

    std::vector<std::uint8_t> binary = fixtures::VeffWriter(d).Build(1);
    M::Handle handle(M::kCategoryIntermediateResource, binary.data(), 0);
    {
        X::ExEffectResource resource(M::kCategoryIntermediateResource, &handle, std::uint32_t(binary.size()), nullptr,
                                     s.context);
        resource.Build();
        if (const Kax::Data::Leaf* leaf = resource.GetLeaf()) {
            Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
            for (std::int32_t step : steps) {
                s.context->UpdateRoot(step);
                s.context->UpdateCalc(step);
                s.context->UpdateDrawConstruct();
                s.context->Settle();
            }
        }
        s.context->DestroyAllEffects();
    }
    // The root effect's clock runs over every input: a fresh one keeps it in a frame's range.
    s.context->RecreateRootEffect();
    return 0;
}
