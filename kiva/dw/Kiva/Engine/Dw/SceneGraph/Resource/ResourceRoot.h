// The plain resource node kinds: ResourceRoot (the top of a tree built from a package) and
// DefaultResourceNode (a private copy of an entry's data, for types without a factory).
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

class ResourceRoot : public NodeTrait<ResourceRoot, ResourceNode> {
public:
    static NodeTypeInfo typeInfo;
    // Named after the key's first 15 bytes; type "rsrt" unless given.
    explicit ResourceRoot(const FixedName& key, std::uint32_t type = kTypeRoot);
};

class DefaultResourceNode : public NodeTrait<DefaultResourceNode, ResourceNode> {
public:
    static NodeTypeInfo typeInfo;
    DefaultResourceNode() = default;
    ~DefaultResourceNode() override;

    // Copies size bytes (none for a null data or size 0); false when the copy cannot be had.
    bool CopyData(const void* data, std::int32_t size);
    const void* GetData() const { return data_; }
    std::int32_t GetDataSize() const { return size_; }

private:
    void* data_ = nullptr;
    std::int32_t size_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
