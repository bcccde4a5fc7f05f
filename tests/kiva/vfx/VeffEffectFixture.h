// An effect context over the engine's control table with one writer-built "veff" effect
// resource, stepped frame by frame; the resource finder answers what a test sets.
#pragma once
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vfxtest {

// Copies the object as it lies in memory, in the machine's byte order and with any padding, so T
// has to be trivially copyable.
template <class T>
std::vector<std::uint8_t> Bytes(const T& value) {
    std::vector<std::uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// The observer calls do nothing, so a change of answer is not announced; it shows only at the next
// FindResource.
struct NullFinder : ::Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReference {
    void AddReferenceObserver(::Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(::Varn::Kiva::Engine::Vfx::IVfxObject::IResourceReferenceObserver*) override {}
    // Answers every look-up with answer (none unless a test sets it).
    ::Varn::Kiva::Engine::Vfx::IVfxObject::IResource* FindResource(std::uint32_t, const void*) override {
        // Neither the type nor the name is looked at, so one answer serves look-ups of different
        // kinds alike.
        return answer;
    }
    ::Varn::Kiva::Engine::Vfx::IVfxObject::IResource* answer = nullptr;
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// A test calls Start once and then Frame as often as it needs; TearDown undoes what Start set up.
// The members are initialised in declaration order, so binary and handle exist before resource and
// outlive it.
class VeffEffectFixture : public ::testing::Test {
protected:
    using Context = ::Varn::Kiva::Engine::Vfx::Kax::Context;

    // The default context, its root effect when asked, the modules extend appends, then the
    // resource built from the description; leaf is null when it did not build.
    void Start(const fixtures::VeffDescription& description, bool rootEffect, void (*extend)(Context&) = nullptr) {
        namespace X = ::Varn::Kiva::Engine::Vfx::Kax::ExResource;
        namespace M = ::Varn::Kiva::Engine::Vfx::Common::Memory;
        // The default manager is a member of the fixture, so TearDown has to take it back before
        // the member goes away.
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        context->SetResourceReference(&finder);
        context->SetControlModuleTable(
            ::Varn::Kiva::Engine::Vfx::Kax::Control::Controls::GetEngineControlModuleTable());
        if (rootEffect) context->CreateRootEffect_();
        // Runs after the engine's table is set and before the resource is built, so the modules it
        // appends are already in the context when the resource's controls are resolved.
        if (extend) extend(*context);
        ::Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable();
        // handle is given a pointer into this buffer, so binary must not be resized or reassigned
        // while handle and resource are in use.
        binary = fixtures::VeffWriter(description).Build(1);
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        resource = std::make_unique<X::ExEffectResource>(M::kCategoryIntermediateResource, handle.get(),
                                                         std::uint32_t(binary.size()), nullptr, context);
        resource->Build();
        leaf = resource->GetLeaf();
    }
    // A null context means that Start never ran and there is nothing to undo. Otherwise the
    // effects go first, since they run on the resource's data, then the resource, and then the
    // handle it was built over.
    void TearDown() override {
        if (!context) return;
        context->DestroyAllEffects();
        resource.reset();
        handle.reset();
        ::Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::DestroyMaterialParameterTable();
        context->SetResourceReference(nullptr);
        ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExResourceManager::SetDefault(nullptr);
    }
    // One engine frame, with the phases in the order root, calculation, draw construction, settle.
    // The same step goes to both updates; with the default of 5,000, three calls bring an effect
    // to 15,000.
    void Frame(std::int32_t step = 5000) {
        context->UpdateRoot(step);
        context->UpdateCalc(step);
        context->UpdateDrawConstruct();
        context->Settle();
    }
    // An effect alive for 10,000 ticks, then fading over 10,000: at 15,000 it is fading with
    // half its alpha, and it ends within four frames more.
    void ExpectHalfFadedThenEnded(::Varn::Kiva::Engine::Vfx::Kax::Effect& effect) {
        while (effect.elapsedTime < 15000 && !effect.IsEnded()) Frame();
        // The loop also stops if the effect ends early, and this check then reports it. The value
        // is exact because whole steps of 5,000 land on 15,000; another step in Frame would
        // overshoot it.
        EXPECT_EQ(effect.elapsedTime, 15000);
        EXPECT_EQ(effect.GetTimeControlMode(), 1) << "fading";
        EXPECT_NEAR(effect.GetResultColor().w, 0.5f, 1e-6f);
        // Half of the fade, 5,000 ticks, is left, which is one default step. The further frames
        // leave room for the engine to mark the end, and the bound keeps an effect that never ends
        // from hanging the test.
        for (int i = 0; i < 4 && !effect.IsEnded(); ++i) Frame();
        EXPECT_TRUE(effect.IsEnded());
    }

    ::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExResourceManager resources{nullptr, 16000};
    ::Varn::Kiva::Engine::Vfx::Kax::Manager effects{nullptr};
    // Borrowed from effects, and null until Start has run, which is what TearDown tests.
    Context* context = nullptr;
    NullFinder finder;
    std::vector<std::uint8_t> binary;
    std::unique_ptr<::Varn::Kiva::Engine::Vfx::Common::Memory::Handle> handle;
    std::unique_ptr<::Varn::Kiva::Engine::Vfx::Kax::ExResource::ExEffectResource> resource;
    // Comes from resource, so it is not to be used once resource has been reset.
    const ::Varn::Kiva::Engine::Vfx::Kax::Data::Leaf* leaf = nullptr;
};

}  // namespace vfxtest
