// The node factories of the effect resource kinds, registered in the framework's factory
// table. Each takes the movable block the packed container hands it (TakesHandle) or copies
// resource data; nodes come from an engine memory space under "Kiva.KivaVfx.Sgnode": the given
// one, else the bridge's effects resource space ("GlobalSpace" while the host set none). Without a reference resource to give the node (no bridge context
// bound to a world yet) a factory makes nothing and says so at level 2.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/IVfxObject/IResource.h>
#include <Kiva/Engine/Vfx/RenderInterface/RenderObjects.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory {

namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

class EffectResourceNodeFactory final : public R::IResourceNodeFactory,
                                        public ::Varn::Kiva::Engine::Vfx::Common::Object {
public:
    static constexpr const char* kNodeLabel = "Kiva.KivaVfx.Sgnode";
    explicit EffectResourceNodeFactory(::Varn::Kiva::Engine::Memory::Space* space = nullptr);
    // The factory of one resource kind: "veff" (effect nodes), "vtex" (texture nodes), "vmdl"
    // (model nodes), "leaf" (leaf nodes) or "vins" (leaf-instance nodes).
    EffectResourceNodeFactory(::Varn::Kiva::Engine::Memory::Space* space, std::uint32_t kind);

    void CreateNodeFromMemory(::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<R::ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    R::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                std::int32_t extra) override;
    // The "vtex" factory only: a texture node over an engine texture the host already holds,
    // named after the 16-byte id; null from the other kinds or without memory.
    R::ResourceNode* CreateNodeFromTexture(const std::uint8_t* id,
                                           ::Varn::Kiva::Engine::Vfx::RenderInterface::EngineObject texture);
    // The "vtex" factory only: a texture node on block whose image data lies in a block of its
    // own (image; null as CreateNode); null from the other kinds, without memory or without a
    // reference resource.
    R::ResourceNode* CreateTextureNode(const char* name, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block,
                                       ::Varn::Kiva::Engine::Memory::Alternative::IHandle* image);

private:
    ::Varn::Kiva::Engine::Memory::Space* NodeSpace_() const;
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* NewNode_() const;
    ::Varn::Kiva::Engine::Memory::Space* space_;
    std::uint32_t kind_;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Factory
