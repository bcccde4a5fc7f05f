// Fuzz entry: an arbitrary block taken as an effect model file and built into a model on the
// stand-in device: version 3 and later through the fixed image view (with the vertex data
// copied and in place), versions 1 and 2 through the conversion loader; then linked, drawn
// and released.
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/ResourceLoader/ResourceLoaders.h>
#include <Kiva/Engine/Vfx/VfxResourceFormat/VfxResourceImage.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/DataReference.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelBuilder.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/Model/VfxModelResource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace VRM = Varn::Kiva::Engine::Vfx::VfxResourceModel;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

namespace {

// References into one fixed block.
class BlockAllocator : public VRM::IBufferAllocator {
public:
    explicit BlockAllocator(const std::uint8_t* base) : base_(base) {}
    const void* GetBlockBase(std::uint32_t, std::uint32_t, const char*) override { return base_; }
    VRM::IDataReference* MakeReference(std::uintptr_t offset) override {
        refs_.push_back(Ref{base_ + offset});
        return &refs_.back();
    }
    void ReleaseReference(VRM::IDataReference*) override {}

private:
    struct Ref : VRM::IDataReference {
        explicit Ref(const std::uint8_t* d) : data(d) {}
        const void* GetData() const override { return data; }
        std::uint32_t GetSize() const override { return 0; }
        const std::uint8_t* data;
    };
    const std::uint8_t* base_;
    std::deque<Ref> refs_;  // references stay where they are as more are made
};

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    RI::Initialize();
    RI::CreateDevice(0, 0);
    // Released before the interface's own statics go at exit.
    std::atexit(&RI::Finalize);
    RI::ResetDeviceState();
    Varn::Kiva::Engine::KivaVfx::RenderInterface::CreateSingletons();
    static std::vector<std::uint8_t> temporal(64 * 1024);
    Varn::Kiva::Engine::Vfx::Common::Memory::SetTemporalBuffer(temporal.data(), temporal.size());
}

void Use(VRM::VfxModelResource& model) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    model.UpdateNodeMatrices(m);
    model.DrawNodes();
    Varn::Kiva::Engine::Math::Vector c;
    model.ComputeCentroid(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16 || size > 0xFFFFFF) return 0;
    Start();
    // A fresh table per input, so one input's parameters never fill the next one's table.
    VRM::Material::CreateMaterialParameterTable();
    VRM::Material::RegisterDefaultMaterialParameters();
    VRM::Material::CacheMaterialParameterIndices();
    const bool little = data[0] != 0;
    const std::uint32_t version = little ? std::uint32_t(data[8]) | std::uint32_t(data[9]) << 8 |
                                               std::uint32_t(data[10]) << 16 | std::uint32_t(data[11]) << 24
                                         : std::uint32_t(data[11]) | std::uint32_t(data[10]) << 8 |
                                               std::uint32_t(data[9]) << 16 | std::uint32_t(data[8]) << 24;
    std::vector<std::uint8_t> image(data, data + size);
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        BlockAllocator allocator(image.data());  // outlives the model that references through it
        VRM::VfxModelResource model(17);
        VRM::IBufferAllocator* a = inPlace ? &allocator : nullptr;
        const void* base = inPlace ? image.data() : nullptr;
        if (version >= 3) {
            Varn::Kiva::Engine::Vfx::VfxResourceFormat::ModelImage view;
            if (!view.Fix(image.data(), std::uint32_t(size))) break;
            if (VRM::VfxModelBuilder::BuildFromImage(model, view, a, base)) {
                VRM::VfxModelBuilder::LinkFromImage(model, view);
                Use(model);
            }
        } else {
            namespace L = Varn::Kiva::Engine::Vfx::ResourceLoader::Model;
            L::LoadedModelImage* loaded =
                L::ModelLoader::LoadFromMemory(image.data(), std::uint32_t(size), 0);
            if (!loaded) break;
            if (VRM::VfxModelBuilder::BuildFromLoadedImage(model, *loaded, a, base)) {
                VRM::VfxModelBuilder::LinkFromLoadedImage(model, *loaded);
                Use(model);
            }
            model.Destroy();
            Varn::Kiva::Engine::Vfx::Common::Memory::Free(loaded);
        }
    }
    VRM::Material::DestroyMaterialParameterTable();
    return 0;
}
