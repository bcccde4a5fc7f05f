// Turns a loaded effect model file into a VfxModelResource: version 3 and later through the
// fixed model image view (used in place), versions 1 and 2 through the conversion loader's
// loaded image. A build registers the materials' parameters in the material parameter table,
// lays out the model's block, creates declarations and buffers (vertex data referenced
// through the allocator in place, or copied into the model) and reads the nodes; linking,
// after the owner has filled the texture table, sets texture lists, parents and attachments.
//
// Every count and index a build stores is checked against the records it names; a model whose
// child lists are not a tree below node 0, or that breaks a limit (15 materials, 15 elements a
// declaration, 96 parameter slots a material, a full parameter table, sprite and model buffers
// together), is refused: false, one level-1 line naming the cause, the model destroyed and
// reset. The image (and its allocator) must outlive a model that uses it in place. Builds run
// on the loader thread of the owning resource; the parameter table takes no lock.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceFormat {
class ModelImage;
}
namespace Varn::Kiva::Engine::Vfx::ResourceLoader::Model {
struct LoadedModelImage;
}

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class IBufferAllocator;
class VfxModelResource;

class VfxModelBuilder {
public:
    static constexpr std::uint32_t kMaxMaterials = 15;
    static constexpr std::uint32_t kMaxMaterialSlots = 96;

    // view: a fixed image. Without an allocator or an image base the vertex data is copied.
    static bool BuildFromImage(VfxModelResource& model, const VfxResourceFormat::ModelImage& view,
                               IBufferAllocator* allocator, const void* imageBase);
    static bool BuildFromLoadedImage(VfxModelResource& model,
                                     const ResourceLoader::Model::LoadedModelImage& image,
                                     IBufferAllocator* allocator, const void* imageBase);
    // Only after a build of the same image succeeded.
    static void LinkFromImage(VfxModelResource& model, const VfxResourceFormat::ModelImage& view);
    static void LinkFromLoadedImage(VfxModelResource& model,
                                    const ResourceLoader::Model::LoadedModelImage& image);
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
