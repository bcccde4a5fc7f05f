// The loaded-resource node: a DagNode with a 16-byte resource id, a type code and a counted
// data handle, plus the build slots the asynchronous manager steps and the searches over a
// resource tree. A name of at most 15 characters lives in the id bytes while they are free
// (or equal to it); a longer or conflicting name goes to a NodeName record. Trees are built
// and searched on the loading thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

// Up to four ASCII characters packed big-endian: "txb" is 0x00747862.
constexpr std::uint32_t MakeTypeCode(const char* text) {
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i) code = (code << 8) | static_cast<unsigned char>(text[i]);
    return code;
}

inline constexpr std::uint32_t kTypeNull = MakeTypeCode("null");
inline constexpr std::uint32_t kTypeRoot = MakeTypeCode("rsrt");
inline constexpr std::uint32_t kTypeBin = MakeTypeCode("bin");
inline constexpr std::uint32_t kTypeTrb = MakeTypeCode("trb");
inline constexpr std::uint32_t kTypeSkeleton = MakeTypeCode("skl");
inline constexpr std::uint32_t kTypeElementId = MakeTypeCode("elb");
inline constexpr std::uint32_t kTypeDependency = MakeTypeCode("depb");
inline constexpr std::uint32_t kTypeRef = MakeTypeCode("ref");
inline constexpr std::uint32_t kTypeNone = MakeTypeCode("none");

// Copies text into buffer (length bytes, zero padded and terminated), keeping only its last
// length - 1 characters when longer. A null text gives an empty buffer.
void copyNameTail(char* buffer, const char* text, std::size_t length);
// The 16-byte key of a name: its last 15 characters.
FixedName NameKey(const char* text);

class IReferenceRequestListener {
public:
    virtual ~IReferenceRequestListener() = default;
    // One dependency: the resource (id, type) wanted by its parent (id, type). Pointers valid
    // for the call only.
    virtual bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName* parentId,
                                    const std::uint32_t* parentType);
};

class ResourceNode : public NodeTrait<ResourceNode, DagNode> {
public:
    static NodeTypeInfo typeInfo;
    // Name word states; any larger value points to a NodeName record.
    enum NameState : std::uintptr_t { kNoName = 0, kShortName = 1, kNameIsId = 2, kNameRecord = 4 };

    ResourceNode();
    // Hands the counted handles back to the asynchronous manager, then unlinks as a DagNode.
    ~ResourceNode() override;

    // Without a name record: the id bytes as text ("" while they are zero).
    const char* GetName() const override;
    void SetName(const char* text) override;
    bool HasNameRecord() const override { return nameWord_ > 3; }
    bool CopyTransform(const DagNode*) override { return true; }

    // One bounded build step; true when finished.
    virtual bool Build() { return true; }
    virtual bool IsBuilt() const { return true; }
    virtual bool HasBuildFailed() const { return false; }
    // Reports this node's dependencies to listener; the base walks the children, remapping
    // through a "depb" child's list when there is one.
    virtual void RequestReferences(IReferenceRequestListener* listener);
    virtual std::int32_t GetMemorySize() const { return 0; }

    // Keeps a short name through the change (it moves to a record when the ids differ).
    void SetResourceId(const FixedName& id);
    const FixedName& GetResourceId() const { return id_; }
    std::uint32_t GetResourceType() const { return type_; }
    void SetResourceType(std::uint32_t type) { type_ = type; }
    // kNoName, kShortName, kNameIsId (3 reads as kNoName) or kNameRecord.
    NameState GetNameState() const;

    // Stores and counts the handle in the asynchronous manager (first heap).
    void SetDataHandle(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle);
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetDataHandle() const { return dataHandle_; }

    // Searches take a type code pointer where null or code 0 matches every type; skipSelf
    // leaves this node out. Pre-order; at most 64 siblings wait on the walk's stack, and
    // siblings at deeper levels beyond that are not visited.
    ResourceNode* FindNode(const std::uint32_t* type, bool skipSelf);
    std::vector<ResourceNode*> FindAllNodes(const std::uint32_t* type, bool skipSelf);
    ResourceNode* FindResource(const std::uint32_t* type, const FixedName& id, bool skipSelf);
    // This node (unless skipped), then its direct children only.
    ResourceNode* FindChildResource(const std::uint32_t* type, const FixedName& id, bool skipSelf);
    // GetMemorySize over this node, its following siblings and all their descendants.
    std::int32_t GetTotalMemorySize() const;

    static constexpr int kSearchStackSize = 64;

protected:
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* secondHandle_ = nullptr;  // counted like the data handle

private:
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* dataHandle_ = nullptr;
    FixedName id_{};
    [[maybe_unused]] char idEnd_ = 0;  // keeps the id bytes terminated when they are read as a name
    std::uint32_t type_ = kTypeNull;
};

// False for a zero id or another type; true when the node's id equals id or the key of its
// name does.
bool MatchesResource(const ResourceNode* node, const std::uint32_t* type, const FixedName& id);

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
