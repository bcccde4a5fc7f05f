// Fuzz entry: an arbitrary block given to an effect, a texture, a model, a leaf and a
// leaf-instance resource node in turn as its resource data: each node copies it, builds its runtime resource (which checks the binary), builds it, reports
// and formats its error, is given the block again as replacement data, and is released.
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <cstddef>
#include <cstdint>

namespace Sg = Varn::Kiva::Engine::KivaVfx::Kax::Sgnode;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

// Answers no look-up.
class NoResources final : public Sg::IReferenceResource {
public:
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetReferenceCount() override { return 0; }
    ResourceNode* GetReference(std::int32_t) override { return nullptr; }
    ResourceNode* FindResource(std::uint32_t, const ::FixedName&) override { return nullptr; }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    void AddReference(ResourceNode*, std::int32_t) override {}
    void RemoveReference(ResourceNode*) override {}
    void ClearReferences() override {}
    bool AddListener(Sg::IReferenceResourceListener*) override { return true; }
    bool RemoveListener(Sg::IReferenceResourceListener*) override { return true; }
};

// Made once and kept for the process.
struct Setup {
    X::ExResourceManager resources{nullptr, 64000};
    Kax::Manager manager{nullptr};
    NoResources reference;
    Setup() {
        X::ExResourceManager::SetDefault(&resources);
        manager.CreateDefaultContext();
        manager.SetMovableData(1);
        Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable();
        Sg::BaseResourceSgnode::SetCopySpace(Alt::createSystemHeapSpace("FuzzSgnodeHeap"));
        Sg::BaseResourceSgnode::SetDefaultReferenceResource(&reference);
        X::ExTextureResource::CreateDummyExTextureResource_Static();
        X::ExModelResource::CreateDummyExModelResource_Static();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    static Setup* setup = new Setup;
    (void)setup;
    Sg::EffectResourceSgnode effect;
    Sg::TextureResourceSgnode texture;
    Sg::ModelResourceSgnode model;
    Sg::LeafResourceSgnode leaf;
    Sg::LeafinsResourceSgnode leafins;
    Sg::BaseResourceSgnode* const nodes[] = {&effect, &texture, &model, &leaf, &leafins};
    for (Sg::BaseResourceSgnode* node : nodes) {
        node->InitializeFromData(data, std::uint32_t(size), nullptr);
        node->BuildResource();
        char text[1024];
        node->FormatError(node->GetErrorCode(), text, sizeof text);
        volatile std::uint32_t sink = node->GetErrorLevel(node->GetErrorCode());
        sink = sink + (node->IsBuilt() ? 1u : 0u);
        node->ReplaceDataFromBinary(data, std::uint32_t(size));
        node->BuildResource();
        node->ReleaseNode();
    }
    return 0;
}
