// A default context with stand-ins under the three built-in control names (the life runs
// while root.lifeRunning; colour and matrix answer null), writer-built veff blocks loaded as
// effect resources, and a counting effect listener: what tests of whole effects start from.
#pragma once
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <memory>
#include <utility>
#include <vector>

namespace vfxtest::scope {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using fixtures::VeffDescription;
using fixtures::VeffWriter;

// What the stand-in root controls answer, and how often they were built and torn down.
struct RootControls {
    bool lifeRunning = true;
    bool childConstructs = true;
    int constructed = 0, destructed = 0;
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> lifeCommands;  // past command 0
    std::vector<std::uintptr_t> parameters;                             // to the life control
};
inline RootControls root;

struct NullFinder : Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReference {
    void AddReferenceObserver(Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    Varn::Kiva::Engine::Vfx::IVfxObject::IResource* FindResource(std::uint32_t, const void*) override {
        return nullptr;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// Stand-ins under the three built-in names that answer the life, colour and matrix commands:
// the life runs while root.lifeRunning; colour and matrix answer null (their defaults).
struct Scope {
    X::ExResourceManager resources{nullptr, 16000};
    Kax::Manager effects;
    Control::ControlModule modules[4];
    Kax::Context* context = nullptr;
    NullFinder finder;
    explicit Scope(const Kax::ManagerSettings* settings = nullptr) : effects(settings) {
        root = RootControls{};
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        context->SetResourceReference(&finder);
        for (int i = 0; i < 3; ++i) {
            Control::ControlModule& m = modules[i];
            m.name = Kax::Context::kRootControlNames[i];
            m.workSize = D::kWorkHeaderSize + 16;
            m.handlers.leafConstruct = [](void*, const void*) { return ++root.constructed, true; };
            m.handlers.destruct = [](void*) { ++root.destructed; };
            m.handlers.byKax = [](void*, Control::ControlCommand* c) { c->words[0] = 0; };
        }
        modules[0].handlers.parameter = [](void*, std::uintptr_t a, std::uintptr_t b) {
            root.parameters.push_back(a), root.parameters.push_back(b);
        };
        modules[0].handlers.byKax = [](void*, Control::ControlCommand* c) {
            if (c->command != 0) root.lifeCommands.push_back({c->command, c->words[0]});
            c->words[0] = c->command == 0 ? root.lifeRunning : 0;
        };
        // A child unit's control that may refuse its construction.
        modules[3].name = "test/Child";
        modules[3].workSize = D::kWorkHeaderSize + 16;
        modules[3].handlers.construct = [](void*) { return root.childConstructs; };
        context->SetControlModules_(modules, 4);
        Material::CreateMaterialParameterTable();
    }
    ~Scope() {
        context->SetResourceReference(nullptr);
        Material::DestroyMaterialParameterTable();
        X::ExResourceManager::SetDefault(nullptr);
    }
};

// One root unit whose leaf lists the three built-in controls.
inline VeffDescription Plain() {
    VeffDescription d;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    d.modules = {{0, {}}, {1, {}}, {2, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}};
    d.units[0].controls = {0, 1, 2};
    d.hasLeaf = true;
    d.leaf.controlNames = d.moduleNames;
    d.leaf.controls = {{-3, 0, {}}, {-1, 1, {}}, {-2, 2, {}}};
    // Names of the life control by its id and by its control entry, and of the matrix control
    // (whose module takes no parameters).
    d.names = {{"life", 0x1000FFFDu}, {"life entry", 0}, {"matrix", 0x1000FFFFu}, {"odd", 0x20000000u}};
    return d;
}

// Plain, with a child unit born at time 0 whose control is "test/Child".
inline VeffDescription WithChild() {
    VeffDescription d = Plain();
    d.moduleNames.push_back("test/Child");
    d.modules.push_back({3, {}});
    d.controls.push_back({{}, 3, 0});
    d.units[0].keys = {{0, 1}};
    d.units.push_back({});
    d.units[1].controls = {3};
    d.units[1].flags = 1;
    d.instances.push_back({1, 0, 0, 0, 0});
    return d;
}

struct Loaded {
    std::vector<std::uint8_t> binary;
    std::unique_ptr<M::Handle> handle;
    std::unique_ptr<X::ExEffectResource> resource;
    Loaded(std::vector<std::uint8_t> bytes, Kax::Context* context) : binary(std::move(bytes)) {
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        resource = std::make_unique<X::ExEffectResource>(M::kCategoryIntermediateResource, handle.get(),
                                                         std::uint32_t(binary.size()), nullptr, context);
        resource->Build();
    }
};

struct Listener : Varn::Kiva::Engine::Vfx::IVfxObject::IEffectListener {
    void OnEffectReleased(Kax::BaseUpdatableEffect*, std::uint32_t c) override { ++released, code = c; }
    void OnEffectStarted(Kax::BaseUpdatableEffect*) override { ++started; }
    void OnEffectEnded(Kax::BaseUpdatableEffect*) override { ++ended; }
    int released = 0, started = 0, ended = 0;
    std::uint32_t code = 0xFFFFFFFF;
};

}  // namespace vfxtest::scope
