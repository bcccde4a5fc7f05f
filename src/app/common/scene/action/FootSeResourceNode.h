// The foot-sound data of a model ("fsb", 0x667362; layout: FootSeFormat.txt): its foot element
// names with a height each, in limb order. The node keeps the payload in a movable block,
// copied into one of its own from the resource heap or adopted from the caller (never freed
// by the node), and follows the block when it moves. Every read takes the block's lock, so
// the heap may move it between calls. The table is checked once at construction: a damaged
// one reads as no entries. Loading thread creates and destroys; readers any thread.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::scene {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

class FootSeResourceNode final : public SG::NodeTrait<FootSeResourceNode, SG::Resource::ResourceNode>,
                                 public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    static SG::NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kTypeCode = 0x667362;
    static constexpr const char* kPayloadLabel = "Vireo.FootSe";
    static constexpr const char* kListenerLabel = "FootSeResourceNode";

    // A node over a copy in a new movable block of the resource heap; null when the node
    // cannot be had. Without a block (or without bytes) the node has no payload: no entries.
    static FootSeResourceNode* createByCopying(const char* name, const void* data, std::uint32_t size);
    // Why a payload is refused (the table does not fit its bytes), or null when every entry
    // its count names lies whole inside it; *count gets the count read (0 when none was).
    static const char* checkPayload(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t* count);
    // A node over the caller's block, which outlives the node; null when the node cannot be had.
    static FootSeResourceNode* createByAdopting(const char* name, IHandle* handle);
    ~FootSeResourceNode() override;

    // The word at offset 0; 0 without a payload of 4 bytes.
    std::uint32_t getVersion() const;
    // 0 without a payload or for a damaged table.
    std::uint32_t getEntryCount() const;
    // Copies entry n's name (cut to capacity - 1, always terminated); false, out empty, when n
    // is not below the count.
    bool getEntryName(std::int32_t n, char* out, std::size_t capacity) const;
    // 0.0 when n is not below the count.
    float getEntryHeight(std::int32_t n) const;
    // The engine actor's element for entry n's name; -1 when n is not below the count, without
    // an actor or when the actor has no such element.
    std::int32_t findEntryElement(::Varn::Kiva::Engine::Fw::SceneObject::Actor* actor, std::int32_t n) const;
    bool adopted() const { return adopted_; }

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    // A released block leaves the node without payload.
    void OnHandleReleased(IHandle* handle, std::uint32_t userValue) override;

private:
    FootSeResourceNode() = default;
    void attach(IHandle* handle);
    // The offset of entry n (n below the checked count) and its name length; false otherwise.
    // Callers hold the lock and pass the locked address.
    bool locate(const std::uint8_t* bytes, std::uint32_t n, std::uint32_t* offset,
                std::uint32_t* length) const;
    void check();

    IHandle* handle_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener_ = nullptr;
    const std::uint8_t* payload_ = nullptr;  // the block's address when last seen
    std::uint32_t size_ = 0;
    std::uint32_t count_ = 0;  // the checked entry count
    bool adopted_ = false;
};

// Slot 1 copies, slot 2 answers true, slot 3 adopts a movable block.
class FootSeResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    void CreateNodeFromMemory(SG::ReferencePtr<SG::Resource::ResourceNode>& out, const std::uint32_t* type,
                              const char* name, const void* data, std::uint32_t size,
                              std::int32_t extra) override;
    bool TakesHandle() const override { return true; }
    SG::Resource::ResourceNode* CreateNode(const std::uint32_t* type, const char* name, IHandle* handle,
                                           std::int32_t extra) override;
};

}  // namespace vireo::scene
