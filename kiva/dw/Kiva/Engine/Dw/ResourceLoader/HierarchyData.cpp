/*
 * Indexes a skeleton binary in place and reads node fields at fixed byte offsets.
 * LoadSkeletonBinary checks the bytes, converts them and then calls Load, which records where
 * names, nodes and operator tables lie. A Select call then picks the node that the field readers
 * use, so they need a successful selection first.
 */
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {

void HierarchyDataContainer::Load(const unsigned char* binary, const SkeletonLayout& layout, const char* name) {
    // Everything from an earlier load is dropped, the selection included, since those pointers
    // refer to the former bytes.
    nodes_.clear();
    names_.clear();
    selected_ = nullptr;
    extraHeader_ = inputs_ = operators_ = operatorEnd_ = nullptr;
    name_ = name ? name : "RefMemory";
    binary_ = binary;
    layout_ = layout;
    names_.reserve(layout.nameCount);
    std::uint32_t at = layout.nameOffset;
    for (std::uint32_t i = 0; i < layout.nameCount; ++i) {
        names_.push_back(at);
        // Names are packed end to end with their terminators: "root" at offset 100 puts the next
        // name at 105.
        at += static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(binary + at))) + 1;
    }
    nodes_.reserve(layout.nodeCount);
    for (std::uint32_t j = 0; j < layout.nodeCount; ++j) nodes_.push_back(binary + layout.nodeOffset + kSkeletonNodeSize * j);
    // A zero offset means there are no operator tables, and the four pointers stay null.
    if (layout.extraOffset) {
        extraHeader_ = binary + layout.extraOffset;
        inputs_ = extraHeader_ + kOperatorHeaderSize;
        operators_ = inputs_ + std::size_t{kOperatorInputSize} * layout.inputCount;
        operatorEnd_ = operators_ + layout.operatorBytes;
    }
}

std::uint64_t HierarchyDataContainer::GetNameBytes() const {
    std::uint64_t total = 0;
    for (const unsigned char* node : nodes_) {
        std::uint32_t name, second;
        std::memcpy(&name, node, 4);
        std::memcpy(&second, node + 4, 4);
        // The 2 covers both terminators. A name shared by several nodes is counted once per node.
        total += std::strlen(Name(name)) + std::strlen(Name(second)) + 2;
    }
    return total;
}

bool HierarchyDataContainer::SelectNodeByName(const char* text) {
    if (!text) return false;
    for (const unsigned char* node : nodes_) {
        std::uint32_t index;
        std::memcpy(&index, node, 4);
        // With duplicate names the first node in file order wins.
        if (std::strcmp(Name(index), text) == 0) {
            selected_ = node;
            return true;
        }
    }
    return false;
}

bool HierarchyDataContainer::SelectNodeByIndex(std::int32_t index) {
    if (index < 0 || index >= GetNodeCount() || !nodes_[index]) return false;
    selected_ = nodes_[index];
    return true;
}

const std::uint32_t* HierarchyDataContainer::GetNodeBlock() const {
    // The block directly follows the sixteen-float matrix: 88 + 64 = 152.
    return reinterpret_cast<const std::uint32_t*>(selected_ + 152);
}

std::uint32_t HierarchyDataContainer::Word(std::uint32_t offset) const {
    std::uint32_t v;
    std::memcpy(&v, selected_ + offset, 4);
    return v;
}

// The records sit at 4-byte offsets of a 16-byte aligned block, so the floats are aligned.
const float* HierarchyDataContainer::Floats(std::uint32_t offset) const {
    return reinterpret_cast<const float*>(selected_ + offset);
}

const char* HierarchyDataContainer::Name(std::uint32_t index) const {
    // An index out of range yields an empty string, not null, so strcmp and strlen can take the
    // result.
    return index < names_.size() ? reinterpret_cast<const char*>(binary_ + names_[index]) : "";
}

bool LoadSkeletonBinary(void* binary, std::size_t size, HierarchyDataContainer* container, const char** failure) {
    SkeletonLayout layout;
    if (!CheckSkeletonBinary(binary, size, &layout, failure)) return false;
    ConvertSkeletonBinary(binary, layout);
    // Without a container the binary is still checked and converted.
    if (container) container->Load(static_cast<const unsigned char*>(binary), layout, nullptr);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::ResourceLoader
