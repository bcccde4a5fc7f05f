/*
 * Builds the two plain node kinds: a root named after its key, and a node that keeps its own copy
 * of raw data.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>

#include <Kiva/Engine/Memory/Space.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

VIREO_REGISTER_NODE_TYPE(ResourceRoot, &ResourceNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(DefaultResourceNode, &ResourceNode::typeInfo);

ResourceRoot::ResourceRoot(const FixedName& key, std::uint32_t type) {
    char name[FixedName::kSize];
    // A key may fill all 16 bytes without a terminator, so 15 are copied and the end is written by
    // hand.
    std::memcpy(name, key.chars, FixedName::kMaxLength);
    name[FixedName::kMaxLength] = '\0';
    SetName(name);
    SetResourceType(type);
}

DefaultResourceNode::~DefaultResourceNode() { ::Varn::Kiva::Engine::Memory::FreeBlock(data_); }

// The old copy is freed first, so data must not point into it, and a failed allocation leaves the
// node empty.
bool DefaultResourceNode::CopyData(const void* data, std::int32_t size) {
    ::Varn::Kiva::Engine::Memory::FreeBlock(data_);
    data_ = nullptr;
    size_ = 0;
    if (!data || size <= 0) return true;
    data_ = ::Varn::Kiva::Engine::Memory::GetGlobalSpace()->Allocate(std::size_t(size), "Kiva.Dw.SceneGraph");
    if (!data_) return false;
    std::memcpy(data_, data, std::size_t(size));
    size_ = size;
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
