// The resource node of model data ("wrb", Formats/chunks.txt): one mesh container per model
// part, built one mesh per step within the asynchronous manager's budget, the material
// dependencies of its meshes, the instance table copy and the cell grid's payloads. The data
// stays in a movable block; the node follows its moves and, when it is released, forgets every
// pointer into it. Per-part and per-mesh objects come from one arena sized before building.
// Set-up and Build run on the loading thread.
#pragma once
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/Mesh.h>
#include <Kiva/Engine/Dw/Renderer/ModelData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

constexpr std::uint32_t RoundUp16(std::uint64_t n) { return std::uint32_t((n + 15) / 16 * 16); }

class ModelResourceNode final : public SceneGraph::NodeTrait<ModelResourceNode, SceneGraph::Resource::ResourceNode>,
                                public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    static SceneGraph::NodeTypeInfo typeInfo;
    // Arena figures from our own object sizes, in the structure of the capacity formula.
    static constexpr std::uint32_t kPointerBytes = sizeof(void*);
    static constexpr std::uint32_t kContainerBytes = RoundUp16(sizeof(MeshContainer));
    static constexpr std::uint32_t kMeshBytes = RoundUp16(sizeof(Mesh));
    static constexpr std::uint32_t kStreamListBytes = RoundUp16(sizeof(StreamElementList));

    // Over loaded data (and the video-memory handle, or null), or over a copy of size bytes in
    // the separate heap (owned). Null for no data or no memory.
    static ModelResourceNode* CreateOnHandle(const std::uint32_t* type, const char* name,
                                             ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data,
                                             ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram);
    static ModelResourceNode* CreateFromMemory(const std::uint32_t* type, const char* name, const void* data,
                                               std::uint32_t size);
    ~ModelResourceNode() override;

    // One step: meshes are built until the manager's budget is spent (at least one a step);
    // true once built.
    bool Build() override;
    bool IsBuilt() const override { return built_; }
    void RequestReferences(SceneGraph::Resource::IReferenceRequestListener* listener) override;
    std::int32_t GetMemorySize() const override;

    // The capacity the model's parts and meshes need (zero without MDLC).
    static std::uint32_t ArenaCapacity(const ChunkView& root);

    const std::vector<MeshContainer*>& GetContainers() const { return containers_; }
    const std::vector<const std::uint8_t*>& GetPendingParts() const { return pending_; }
    const std::vector<ModelDependency>& GetDependencies() const { return dependencies_; }
    const ModelGrid& GetGrid() const { return grid_; }
    const std::vector<SceneGraph::ReferencePtr<LightNode>>& GetLights() const { return lights_; }
    // Member lists of the light sets; a set whose members run past its chunk is empty.
    const std::vector<std::vector<std::uint32_t>>& GetLightSets() const { return lightSets_; }
    const std::vector<std::uint8_t>& GetInstanceTable() const { return instanceTable_; }
    const char* GetModelName() const { return modelName_; }
    std::uint32_t GetArenaCapacity() const { return capacity_; }
    std::uint32_t GetArenaUsed() const { return used_; }
    bool GetPartFlag() const { return partFlag_; }

    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue) override;

private:
    ModelResourceNode() = default;
    void ReadLights(const ChunkView& ltcd);
    void SetUp(const std::uint32_t* type, const char* name, ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data,
               ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram, bool owns);

    std::vector<ModelDependency> dependencies_;
    std::vector<MeshContainer*> containers_;
    std::vector<bool> containerInArena_;
    std::vector<const std::uint8_t*> pending_;
    std::vector<std::uint8_t> instanceTable_;
    std::vector<SceneGraph::ReferencePtr<LightNode>> lights_;
    std::vector<std::vector<std::uint32_t>> lightSets_;
    ModelGrid grid_;
    char modelName_[MeshContainer::kNameCapacity] = {};
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* data_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* vram_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
    std::int32_t progress_ = 0;
    std::uint8_t versionByte_ = 0;
    bool ownsData_ = false;
    bool built_ = false;
    bool partFlag_ = false;
    bool modelFlag_ = false;
    std::uint32_t capacity_ = 0;
    std::uint32_t used_ = 0;
    unsigned char* arena_ = nullptr;
};

class ModelResourceNodeFactory final : public SceneGraph::Resource::IResourceNodeFactory {
public:
    void CreateNodeFromMemory(SceneGraph::ReferencePtr<SceneGraph::Resource::ResourceNode>& out,
                              const std::uint32_t* type, const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SceneGraph::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                                   ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle,
                                                   std::int32_t extra) override;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
