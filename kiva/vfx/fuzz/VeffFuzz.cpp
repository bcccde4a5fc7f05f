// Fuzz entry: an arbitrary block taken as a "veff" resource binary: checked, then the
// effect data built from it (or the unconformable data) against a context with one control
// module ("LeafLife", with a sub-work), its leaf built from the header's tables and merged,
// its lookups run, and all released.
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace Kax = Varn::Kiva::Engine::Vfx::Kax;

namespace {

// Made once and kept for the process: the effects manager owns the context.
struct Setup {
    Kax::Manager manager{nullptr};
    Kax::Control::ControlModule modules[1];
    Setup() {
        manager.CreateDefaultContext();
        modules[0].name = "LeafLife";
        modules[0].workSize = D::kWorkHeaderSize + 16;
        modules[0].subWorkCount = 1;
        manager.GetDefaultContext()->SetControlModules_(modules, 1);
        Varn::Kiva::Engine::Vfx::VfxResourceModel::Material::CreateMaterialParameterTable();
    }
};

Kax::Context* FuzzContext() {
    static Setup* setup = new Setup;
    return setup->manager.GetDefaultContext();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFF) return 0;
    const std::vector<std::uint8_t> block(data, data + size);
    X::ResourceBinary binary;
    if (!X::ExBaseResource::CheckBinary(block.data(), std::uint32_t(size), &binary, nullptr)) return 0;
    D::VeffBlock veff;
    veff.image = binary.image;
    veff.header = binary.mainRecord;
    Kax::Context* context = FuzzContext();
    D::Effect* effect = D::Effect::Create_Static(nullptr, 14, context, veff);
    if (!effect) effect = D::Effect::CreateUnconformableData(nullptr, 14, context, veff);
    if (effect) {
        volatile std::int32_t sink = effect->FindNameId("spark");
        for (std::uint32_t i = 0; i < effect->GetUnitInstanceCount(); ++i)
            sink = sink + std::int32_t(effect->GetUnitInstance(i)->GetUnitData()->GetBlockSize());
        effect->Relocate(0);
        const std::uint32_t leafData = effect->IsConformable() ? veff.image.Pointer(veff.header + 0xCC) : 0;
        {
            D::Leaf leaf(14, context, effect, veff.image, leafData ? veff.header + 0x94 : 0, leafData);
            if (!D::LeafConstructError) leaf.MergeLeafControls();
        }
        (void)sink;
        effect->Release();
    }
    return 0;
}
