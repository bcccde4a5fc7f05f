#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>

#include <Kiva/Engine/KivaVfx/Kax/KivaMemory.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;
using Sgnode::BaseResourceSgnode;
using Sgnode::EffectResourceSgnode;
using Sgnode::TextureResourceSgnode;
using Sgnode::ModelResourceSgnode;
using Sgnode::LeafResourceSgnode;
using Sgnode::LeafinsResourceSgnode;

namespace {

bool HasReference(const char* name) {
    if (BaseResourceSgnode::GetDefaultReferenceResource()) return true;
    Io::Printer::GetInstance()->Print(2, "[EffectResourceNodeFactory] no reference resource; \"%s\" not made.\n",
                                      name ? name : "");
    return false;
}

}  // namespace

EffectResourceNodeFactory::EffectResourceNodeFactory(Mem::Space* space)
    : EffectResourceNodeFactory(space, ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVeff) {}

EffectResourceNodeFactory::EffectResourceNodeFactory(Mem::Space* space, std::uint32_t kind)
    : space_(space), kind_(kind) {}

R::ResourceNode* EffectResourceNodeFactory::NewNode_() const {
    if (kind_ == ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex)
        return new (NodeSpace_(), Mem::MakeTag(kNodeLabel)) TextureResourceSgnode();
    if (kind_ == ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVmdl)
        return new (NodeSpace_(), Mem::MakeTag(kNodeLabel)) ModelResourceSgnode();
    if (kind_ == ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeLeaf)
        return new (NodeSpace_(), Mem::MakeTag(kNodeLabel)) LeafResourceSgnode();
    if (kind_ == ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVins)
        return new (NodeSpace_(), Mem::MakeTag(kNodeLabel)) LeafinsResourceSgnode();
    return new (NodeSpace_(), Mem::MakeTag(kNodeLabel)) EffectResourceSgnode();
}

Mem::Space* EffectResourceNodeFactory::NodeSpace_() const { return space_ ? space_ : GetKivaResourceSpace(); }

void EffectResourceNodeFactory::CreateNodeFromMemory(::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<R::ResourceNode>& out, const std::uint32_t*,
                                                     const char* name, const void* data, std::uint32_t size,
                                                     std::int32_t) {
    if (!HasReference(name)) return;
    auto* node = static_cast<BaseResourceSgnode*>(NewNode_());
    if (!node) return;
    node->InitializeFromData(data, size, nullptr);
    out = node;
}

R::ResourceNode* EffectResourceNodeFactory::CreateNode(const std::uint32_t*, const char* name,
                                                       Mem::Alternative::IHandle* handle, std::int32_t) {
    if (!handle || !HasReference(name)) return nullptr;
    auto* node = static_cast<BaseResourceSgnode*>(NewNode_());
    if (node) node->InitializeFromBlock(handle, nullptr);
    return node;
}

R::ResourceNode* EffectResourceNodeFactory::CreateNodeFromTexture(
    const std::uint8_t* id, ::Varn::Kiva::Engine::Vfx::RenderInterface::EngineObject texture) {
    if (kind_ != ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex) return nullptr;
    auto* node = static_cast<TextureResourceSgnode*>(NewNode_());
    if (node) node->InitializeFromTexture(id, texture);
    return node;
}

R::ResourceNode* EffectResourceNodeFactory::CreateTextureNode(const char* name, Mem::Alternative::IHandle* block,
                                                              Mem::Alternative::IHandle* image) {
    if (kind_ != ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex || !block || !HasReference(name))
        return nullptr;
    auto* node = static_cast<TextureResourceSgnode*>(NewNode_());
    if (node) node->InitializeFromBlock(block, image, nullptr);
    return node;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory
