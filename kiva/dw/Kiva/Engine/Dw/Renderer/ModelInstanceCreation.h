// Building a model's drawable from loaded resource trees. The resource finder walks the
// trees, sorts the resource nodes by kind and answers the references they request, from
// what it found first and then from an outer lookup (with the dependency remap table as a
// second chance). Model instance creation then builds one DrawableObject: the character
// skeleton with the element ids of every element-id resource, the material instances and
// one model instance per instance record of the model. One loading thread at a time.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Traverser.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class SkeletonResourceNode;
class ElementIdResourceNode;
}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource

namespace Varn::Kiva::Engine::Dw::Renderer {

class DrawableObject;
class MaterialResourceNode;
class MaterialPackNode;
class MeshSubStreamNode;
class ModelResourceNode;

// Answers a reference the trees do not hold: the node, or null.
class IResourceLookup {
public:
    virtual ~IResourceLookup() = default;
    virtual SceneGraph::Resource::ResourceNode* Lookup(const FixedName& id, std::uint32_t type,
                                                       const FixedName& parentId, std::uint32_t parentType) = 0;
};

class ResourceFinder : public SceneGraph::IVisitor, public SceneGraph::Resource::IReferenceRequestListener {
public:
    static constexpr std::size_t kIdSetSize = 16;

    struct TextureRecord {
        FixedName parentId{}, id{};
        std::int32_t parentType = -1;
        std::uint32_t type = 0;
        SceneGraph::Resource::ResourceNode* node = nullptr;
    };

    ResourceFinder(SceneGraph::Resource::ResourceNode* const* trees, std::int32_t count, IResourceLookup* outer);

    void Visit(SceneGraph::DagNode* node) override;
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName* parentId,
                            const std::uint32_t* parentType) override;

    const std::vector<MaterialResourceNode*>& GetMaterials() const { return materials_; }
    const std::vector<TextureRecord>& GetTextures() const { return textures_; }
    const std::vector<ModelResourceNode*>& GetModels() const { return models_; }
    const std::vector<SceneGraph::Resource::SkeletonResourceNode*>& GetSkeletons() const { return skeletons_; }
    const std::vector<SceneGraph::Resource::ElementIdResourceNode*>& GetElementIds() const { return elementIds_; }
    const std::vector<MaterialPackNode*>& GetMaterialPacks() const { return materialPacks_; }
    const unsigned char* GetRemapTable() const { return remap_; }
    MeshSubStreamNode* GetSubStreamNode() const { return subStream_; }

private:
    void Walk(SceneGraph::Resource::ResourceNode* tree);
    void Record(SceneGraph::Resource::ResourceNode* node, const FixedName& id, std::uint32_t type,
                const FixedName& parentId, std::int32_t parentType);
    bool Known(const SceneGraph::Resource::ResourceNode* node) const;
    void AddId(const FixedName& id);

    IResourceLookup* outer_;
    SceneGraph::Resource::ResourceNode* tree_ = nullptr;
    const unsigned char* remap_ = nullptr;
    std::vector<MaterialResourceNode*> materials_;
    std::vector<TextureRecord> textures_;
    std::vector<ModelResourceNode*> models_;
    std::vector<SceneGraph::Resource::SkeletonResourceNode*> skeletons_;
    std::vector<SceneGraph::Resource::ElementIdResourceNode*> elementIds_;
    std::vector<MaterialPackNode*> materialPacks_;
    MeshSubStreamNode* subStream_ = nullptr;
    std::vector<FixedName> idSet_;
    std::vector<const SceneGraph::Resource::ResourceNode*> recorded_;
};

// The drawable of the first model found in the trees (later models replace its skeleton
// and instances), named name; null when the trees hold no model or memory cannot be had.
// It comes from the open fixed-memory arena when there is one: end it with
// DestroyModelInstance.
DrawableObject* CreateModelInstance(SceneGraph::Resource::ResourceNode* const* trees, std::int32_t count,
                                    const char* name, IResourceLookup* outer);
void DestroyModelInstance(DrawableObject* drawable);

// Bytes of fixed-memory arena CreateModelInstance over the same trees takes: the drawable,
// per model its skeleton copy, element tables, joint lights and placed parts, per material
// its instance, and a margin. Open an arena of this size before creating.
constexpr std::uint32_t kArenaMargin = 2048;
std::uint32_t EstimateModelInstanceArenaSize(SceneGraph::Resource::ResourceNode* const* trees, std::int32_t count,
                                             IResourceLookup* outer);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
