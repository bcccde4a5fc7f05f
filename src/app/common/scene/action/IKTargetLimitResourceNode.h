// The IK target limits of a model ("iklb", 0x696B6C62; layout: IkTargetLimitFormat.txt):
// groups of joint-limit sets, applied by group id to one physics IK object. The node keeps the
// payload in a movable block (its own copy from the resource heap, or the caller's block,
// which it never frees) and follows the block when it moves; every read takes the block's
// lock and hands out offsets, never addresses. Every walk checks each header and record
// against the payload's length: what does not fit is absent (one report per node). Loading
// thread creates and destroys; readers any thread.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <atomic>
#include <cstdint>

namespace vireo::scene {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

// The joints of one physics IK object as a limit group is applied to them.
class IIkLimitJoints {
public:
    virtual ~IIkLimitJoints() = default;
    virtual std::int32_t jointCount() = 0;
    virtual std::int32_t jointKind(std::int32_t joint) = 0;  // 2: a limited joint
    // Degrees, as stored.
    virtual void setJointHeader(std::int32_t joint, const float header[4]) = 0;
    virtual void setJointLimit(std::int32_t joint, std::int32_t limit,
                               const Varn::Kiva::Engine::Math::Vector vectors[8], float extra) = 0;
};

// A place in the payload: a group, set, item or limit record; offset 0 is none.
struct IkLimitRef {
    std::uint32_t offset = 0;
    explicit operator bool() const { return offset != 0; }
};

class IKTargetLimitResourceNode final
    : public SG::NodeTrait<IKTargetLimitResourceNode, SG::Resource::ResourceNode>,
      public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    using IHandle = ::Varn::Kiva::Engine::Memory::Alternative::IHandle;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    static SG::NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kTypeCode = 0x696B6C62;
    static constexpr const char* kPayloadLabel = "Vireo.IKTargetLimit";
    static constexpr const char* kListenerLabel = "IKTargetLimitResourceNode";

    // A node over a copy in a new movable block of the resource heap; null when the node
    // cannot be had. Without a block (or bytes) the node has no groups.
    static IKTargetLimitResourceNode* createByCopying(const char* name, const void* data, std::uint32_t size);
    // Why a payload is refused (a group, set, item or limit record its counts name runs past
    // it), or null when every one fits.
    static const char* checkPayload(const std::uint8_t* bytes, std::uint32_t size);
    // A node over the caller's block, which outlives the node.
    static IKTargetLimitResourceNode* createByAdopting(const char* name, IHandle* handle);
    ~IKTargetLimitResourceNode() override;

    // The byte at offset 4 (0 without a payload of 5 bytes; negative counts as none).
    std::int32_t groupCount() const;
    // The first group with the id; none for a negative id, no match or a group that does not fit.
    IkLimitRef findGroup(std::int32_t id) const;
    // Set n of the group, item n of the set, limit record n of the item; none outside the count
    // or when it (or one before it) does not fit.
    IkLimitRef getSet(IkLimitRef group, std::int32_t n) const;
    IkLimitRef getItem(IkLimitRef set, std::int32_t n) const;
    IkLimitRef getLimit(IkLimitRef item, std::int32_t n) const;
    // The item's header as floats; false for none.
    bool readHeader(IkLimitRef item, float out[4]) const;
    // The limit record's eight vectors in the order the IK object takes them; false for none.
    bool readLimit(IkLimitRef limit, Vector out[8]) const;
    // The group with the id onto the object's limited joints (kind 2): the first reads set 0
    // item 0, later ones set 1 items 1, 2, ...; a joint whose set or item is absent is skipped.
    // False when the group is absent or no joint took limits.
    bool applyGroup(IIkLimitJoints& joints, std::int32_t id) const;
    bool adopted() const { return adopted_; }

    void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) override;
    void OnHandleReleased(IHandle* handle, std::uint32_t userValue) override;

private:
    IKTargetLimitResourceNode() = default;
    void attach(IHandle* handle);
    // Walks under the caller's lock over bytes; each answers none for what does not fit.
    IkLimitRef groupAt(const std::uint8_t* bytes, std::int32_t n, std::int32_t id) const;
    IkLimitRef child(const std::uint8_t* bytes, IkLimitRef parent, std::int32_t kind, std::int32_t n) const;
    // The size of the structure at offset (0 group, 1 set, 2 item) or 0 when it does not fit.
    std::uint32_t sizeAt(const std::uint8_t* bytes, std::uint32_t offset, std::int32_t kind) const;
    bool readHeaderAt(const std::uint8_t* bytes, IkLimitRef item, float out[4]) const;
    bool readLimitAt(const std::uint8_t* bytes, IkLimitRef limit, Vector out[8]) const;
    void sayDamaged(std::uint32_t offset) const;

    IHandle* handle_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* listener_ = nullptr;
    const std::uint8_t* payload_ = nullptr;
    std::uint32_t size_ = 0;
    bool adopted_ = false;
    mutable std::atomic<bool> reported_{false};
};

// Slot 1 copies, slot 2 answers true, slot 3 adopts a movable block.
class IKTargetLimitResourceNodeFactory final : public SG::Resource::IResourceNodeFactory {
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
