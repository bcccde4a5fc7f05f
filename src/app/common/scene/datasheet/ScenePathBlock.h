// The path entry record a map block package makes for each block of a path resource, and the
// interface by which the package loader offers it to the scene's path search. The record
// holds pointers into the resource (which must outlive it) and the search's per-slot
// dynamic info and bookkeeping. Main thread creates and deletes records.
#pragma once
#include <cstdint>

namespace vireo::scene {

// One path entry as the path search keeps it; its three arrays of (word 2) x 16 bytes are
// allocated zeroed, and freed with it.
class AttributeInfoToNodeId {
public:
    AttributeInfoToNodeId(const std::uint8_t* pathData, const std::uint32_t words[7], std::uint32_t version,
                          std::int32_t block);
    virtual ~AttributeInfoToNodeId();
    AttributeInfoToNodeId(const AttributeInfoToNodeId&) = delete;
    AttributeInfoToNodeId& operator=(const AttributeInfoToNodeId&) = delete;
    // False when the arrays could not be had.
    bool complete() const { return arrays[0] && arrays[1] && arrays[2]; }

    AttributeInfoToNodeId* previous = nullptr;
    AttributeInfoToNodeId* next = nullptr;
    std::int32_t index;
    const std::uint8_t* pathData;
    std::uint32_t values456[3];
    std::uint32_t values123[3];
    std::uint32_t version;
    std::int32_t block;
    std::uint8_t* arrays[3] = {};
    // Bytes of the path resource behind pathData (the search checks the block's tables
    // against it); 0 when unknown, which the search refuses.
    std::uint32_t pathSize = 0;
    // Per search slot: whether a search touched the block and the node ids bounding what it
    // touched (the search's own bookkeeping).
    std::int32_t dirty[3] = {};
    std::uint32_t dirtyFirst[3] = {};
    std::uint32_t dirtyLast[3] = {};
};

// The scene's path search (slot 0 of the scene data sheet's).
class IScenePathSearch {
public:
    // Offers info at index: true when kept; false when refused (info is destroyed by then).
    // A null info clears the entry at index.
    virtual bool checkBlockVersion(std::int32_t index, AttributeInfoToNodeId* info) = 0;
    virtual AttributeInfoToNodeId* entryAt(std::int32_t index) = 0;
    virtual ~IScenePathSearch() = default;

    // The attribute list: accepted entries, newest first.
    AttributeInfoToNodeId* head = nullptr;
    AttributeInfoToNodeId* tail = nullptr;
    std::uint32_t count = 0;
};

}  // namespace vireo::scene
