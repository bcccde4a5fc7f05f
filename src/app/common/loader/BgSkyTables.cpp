/*
 * Looks up three named textures under a resource node and stores them in the draw context's sky
 * slots, or empties those slots again. Both entry points do nothing when there is no draw context.
 */
#include <app/common/loader/BgSkyTables.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <plat/os/Process.h>

namespace vireo::loader {
namespace {

namespace Dw = Varn::Kiva::Engine::Dw;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;

// A missing resource gives null and passes the kind check, so only a texture that exists with a
// kind other than 0 or 1 is fatal.
RI::Texture* FindTable(Dw::SceneGraph::Resource::ResourceNode* node, const char* name) {
    auto* found = Dw::SceneGraph::DownCast<Dw::Renderer::TextureResourceNode>(
        node->FindResource(&Dw::Renderer::kTypeTxb, Dw::SceneGraph::Resource::NameKey(name), false));
    RI::Texture* texture = found ? found->GetTexture() : nullptr;
    // The sky shader and the sky light read them as 2-D or volume textures.
    if (texture && texture->kind != 0 && texture->kind != 1)
        plat::os::fatal("[BgLoader] sky table %s is neither a 2-D nor a volume texture", name);
    return texture;
}

}  // namespace

void applySkyTables(Dw::SceneGraph::Resource::ResourceNode* node) {
    Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext();
    // A null node returns early and leaves the slots as they were; emptying them takes
    // clearSkyTables.
    if (!context || !node) return;
    context->skyChromaTexture = FindTable(node, "cm_sky_color1");
    context->skyPolarisationTexture = FindTable(node, "polari_sam1");
    context->skySolarTexture = FindTable(node, "solar_sam1");
}

void clearSkyTables() {
    Dw::Renderer::DrawContext* context = Dw::Renderer::GetDrawContext();
    if (!context) return;
    context->skyChromaTexture = nullptr;
    context->skyPolarisationTexture = nullptr;
    context->skySolarTexture = nullptr;
}

}  // namespace vireo::loader
