// The additional collision data of a model ("acdb", 0x61636462): one 88-byte entry per overlap
// body, found by the body's name, with its partner entry, shape group, attribute, base size
// and behaviour flags. Layout: AcdbFormat.txt. The node keeps its payload either as a copy
// of its own or in the movable block it was made on, which it pins for its whole life so
// that entry addresses stay valid while the node lives. A count larger than the payload holds
// reads as 0 (with one report). Loading thread creates and destroys; readers any thread.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace vireo::scene {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

// A view of one entry; null bytes: none.
struct AdditionalCollisionEntry {
    const std::uint8_t* bytes = nullptr;
    explicit operator bool() const { return bytes != nullptr; }
    // The 16-byte texts are read up to their terminator or 16 characters.
    void name(char out[17]) const;
    void partnerName(char out[17]) const;
    float baseSize() const;
    std::uint8_t shapeGroup() const { return bytes[46]; }
    std::uint8_t attribute() const { return bytes[49]; }
    std::uint32_t flags() const;
};

class AdditionalCollisionDataResourceNode final
    : public SG::NodeTrait<AdditionalCollisionDataResourceNode, SG::Resource::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    static SG::NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kTypeCode = 0x61636462;
    static constexpr std::uint32_t kEntrySize = 88;
    static constexpr const char* kPayloadLabel = "Vireo.AdditionalCollisionData";
    static constexpr const char* kListenerLabel = "AdditionalCollisionDataResourceNode";

    // A node with a copy of size bytes; null when the node or the copy cannot be had.
    static AdditionalCollisionDataResourceNode* createByCopying(const char* name, const void* data, std::uint32_t size);
    // A node over the movable block, pinned until the node goes; null when it cannot be had.
    static AdditionalCollisionDataResourceNode* createByAdopting(const char* name, IHandle* handle);
    ~AdditionalCollisionDataResourceNode() override;

    // Why a payload of size bytes would read as no entries (shorter than its header, or a
    // count whose entries run past it); null when every counted entry lies inside it.
    static const char* checkPayload(const void* data, std::uint32_t size);

    // The count the payload can hold: 0 without a payload or when the stored count runs past it.
    std::uint32_t getEntryCount() const;
    // Entry n (n of 0 or less: entry 0) below the count, else none.
    AdditionalCollisionEntry getEntry(std::int32_t n) const;
    // The index of the entry with that name, or -1.
    std::int32_t findEntry(const char* name) const;
    bool adopted() const { return adopted_; }

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(IHandle* handle, std::uint32_t userValue) override;

private:
    AdditionalCollisionDataResourceNode() = default;
    const std::uint8_t* payload_ = nullptr;
    std::uint32_t size_ = 0;
    IHandle* handle_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener_ = nullptr;
    bool adopted_ = false;
};

// Slot 1 copies, slot 2 answers true, slot 3 adopts a movable block.
class AdditionalCollisionDataResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name, IHandle* handle,
                                           std::int32_t extra) override;
};

}  // namespace vireo::scene
