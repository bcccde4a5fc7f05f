/*
 * Stores a node's name and id in the same 16 bytes while they can share them, and walks resource
 * trees to find nodes, add up memory and collect dependencies. SetName and SetResourceId both work
 * on id_ and nameWord_, so each must keep what the other stored. The whole-tree searches share one
 * walk and differ only in their visitor. Dependency requests descend node by node, and a listener
 * wrapped around the caller's renames ids on the way back up.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>

#include <cstring>
#include <initializer_list>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

VIREO_REGISTER_NODE_TYPE(ResourceNode, &DagNode::typeInfo);

// The zero fill also supplies the terminator, since at most length - 1 bytes are copied over it.
// With length 16 and a 20-character text, n - 15 = 5 leading characters are skipped and the last
// 15 are kept.
void copyNameTail(char* buffer, const char* text, std::size_t length) {
    if (!buffer || length == 0) return;
    std::memset(buffer, 0, length);
    if (!text) return;
    std::size_t n = std::strlen(text);
    if (n > length - 1) {
        text += n - (length - 1);
        n = length - 1;
    }
    std::memcpy(buffer, text, n);
}

FixedName NameKey(const char* text) {
    FixedName key;
    copyNameTail(key.chars, text, FixedName::kSize);
    return key;
}

bool IReferenceRequestListener::OnReferenceRequest(const FixedName*, const std::uint32_t*, const FixedName*,
                                                   const std::uint32_t*) {
    return true;
}

// --- Names and ids ---

ResourceNode::ResourceNode() = default;

// The task goes first, so the manager no longer holds one for this node when its handles are given
// back.
ResourceNode::~ResourceNode() {
    ResourceAsyncManager* manager = GetResourceAsyncManager();
    if (manager) manager->RemoveTask(this);
    for (auto* handle : {&dataHandle_, &secondHandle_}) {
        if (*handle && manager) manager->ReleaseHandleRef(*handle);
        *handle = nullptr;
    }
    // Values up to 3 are states, not addresses. Clearing them leaves base destruction with either
    // zero or a real record pointer.
    if (nameWord_ <= 3) nameWord_ = 0;
}

ResourceNode::NameState ResourceNode::GetNameState() const {
    if (nameWord_ > 3) return kNameRecord;
    return nameWord_ == 3 ? kNoName : NameState(nameWord_);
}

const char* ResourceNode::GetName() const { return HasNameRecord() ? NameRecord()->Get() : id_.chars; }

// A short name stays in the id bytes only while no real id would be lost. Once a record exists,
// every later name goes to the record, however short, and id_ is left alone.
void ResourceNode::SetName(const char* text) {
    if (!text) text = "";
    const FixedName key = NameKey(text);
    if (!HasNameRecord() && std::strlen(text) < FixedName::kSize) {
        switch (nameWord_) {
            // In this state the bytes hold only a name and no id was set, so they can be
            // overwritten.
            case kShortName:
                id_ = key;
                return;
            case kNameIsId:
                // The bytes are also the id here, so a different name must move to a record. The
                // same name needs no change.
                if (key != id_) Node::SetName(text);
                return;
            default:
                // No name is set yet. Empty id bytes can take the name, but bytes already holding
                // an id must survive, so the name gets a record.
                if (id_.isEmpty()) {
                    id_ = key;
                    nameWord_ = kShortName;
                } else {
                    Node::SetName(text);
                }
                return;
        }
    }
    // The bytes were only the old short name. Left in place, they would pass for a resource id
    // once the name is in a record.
    if (nameWord_ == kShortName) FixedName::clear(id_);
    Node::SetName(text);
}

// After SetName("hand"), setting the id "hand" only marks the bytes as serving both purposes.
// Setting "foot" next moves "hand" to a record and then stores "foot".
void ResourceNode::SetResourceId(const FixedName& id) {
    if (nameWord_ == kShortName || nameWord_ == kNameIsId) {
        if (id == id_) {
            nameWord_ = kNameIsId;
        } else {
            char name[FixedName::kSize];
            // The name is copied out before id_ is overwritten below, with a terminator of its
            // own.
            std::memcpy(name, id_.chars, FixedName::kMaxLength);
            name[FixedName::kMaxLength] = '\0';
            Node::SetName(name);
        }
    }
    id_ = id;
}

void ResourceNode::SetDataHandle(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle) {
    dataHandle_ = handle;
    if (ResourceAsyncManager* manager = GetResourceAsyncManager()) manager->AddHandleRef(handle, 0);
}

// --- Searches ---

namespace {

bool TypeMatches(const ResourceNode* node, const std::uint32_t* type) {
    return !type || *type == 0 || node->GetResourceType() == *type;
}

// Pre-order over the subtree of start with a fixed stack of pending next siblings. Calls
// visit for each resource node until it answers true; returns that node.
template <class Visit>
ResourceNode* WalkResources(ResourceNode* start, bool skipSelf, Visit&& visit) {
    if (!skipSelf && visit(start)) return start;
    DagNode* pending[ResourceNode::kSearchStackSize];
    int depth = 0;
    DagNode* node = start->GetFirstChild();
    for (;;) {
        while (node) {
            // Other node kinds are not shown to visit, but their children are still walked, so
            // resources below them are found.
            if (IsKindOf(node, ResourceNode::typeInfo)) {
                auto* resource = static_cast<ResourceNode*>(node);
                if (visit(resource)) return resource;
            }
            // The sibling is saved before descending. For children A (with child A1) and B, B
            // waits while A and A1 are visited, then is popped.
            if (DagNode* next = node->GetNextSibling(); next && depth < ResourceNode::kSearchStackSize)
                pending[depth++] = next;
            node = node->GetFirstChild();
        }
        if (depth == 0) return nullptr;
        node = pending[--depth];
    }
}

}  // namespace

// Ids are compared first, then names by their last 15 characters: a node named
// "characters/body_skeleton" matches the key "s/body_skeleton". Without a name record GetName
// returns the id bytes, so the second test can add a match only for recorded names.
bool MatchesResource(const ResourceNode* node, const std::uint32_t* type, const FixedName& id) {
    if (!node || id.isEmpty() || !TypeMatches(node, type)) return false;
    if (node->GetResourceId() == id) return true;
    const char* name = node->GetName();
    if (!name) {
        Log(2, "NodeNameがNULLになっています");
        return false;
    }
    return NameKey(name) == id;
}

ResourceNode* ResourceNode::FindNode(const std::uint32_t* type, bool skipSelf) {
    return WalkResources(this, skipSelf, [type](ResourceNode* n) { return TypeMatches(n, type); });
}

std::vector<ResourceNode*> ResourceNode::FindAllNodes(const std::uint32_t* type, bool skipSelf) {
    std::vector<ResourceNode*> found;
    found.reserve(32);
    // The visitor answers false even on a match, which keeps the walk going after the first hit.
    // Results come out in pre-order.
    WalkResources(this, skipSelf, [&](ResourceNode* n) {
        if (TypeMatches(n, type)) found.push_back(n);
        return false;
    });
    return found;
}

ResourceNode* ResourceNode::FindResource(const std::uint32_t* type, const FixedName& id, bool skipSelf) {
    return WalkResources(this, skipSelf, [&](ResourceNode* n) { return MatchesResource(n, type, id); });
}

ResourceNode* ResourceNode::FindChildResource(const std::uint32_t* type, const FixedName& id, bool skipSelf) {
    if (!skipSelf && MatchesResource(this, type, id)) return this;
    for (DagNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!IsKindOf(child, typeInfo)) continue;
        auto* resource = static_cast<ResourceNode*>(child);
        if (MatchesResource(resource, type, id)) return resource;
    }
    return nullptr;
}

std::int32_t ResourceNode::GetTotalMemorySize() const {
    std::int32_t total = 0;
    // A growing vector replaces the fixed stack of the searches, so wide trees are counted in
    // full. Each node is reached by one link, from its parent or its previous sibling, and is
    // therefore added once.
    std::vector<const DagNode*> pending{this};
    while (!pending.empty()) {
        const DagNode* node = pending.back();
        pending.pop_back();
        if (IsKindOf(node, typeInfo)) total += static_cast<const ResourceNode*>(node)->GetMemorySize();
        if (const DagNode* next = node->GetNextSibling()) pending.push_back(next);
        if (const DagNode* child = node->GetFirstChild()) pending.push_back(child);
    }
    return total;
}

// --- References ---

namespace {

// Translates ids through one dependency list before passing a request on. It owns neither the
// target nor the list; both must outlive it.
class RemappingListener final : public IReferenceRequestListener {
public:
    RemappingListener(IReferenceRequestListener* target, const unsigned char* list) : target_(target), list_(list) {}
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName* parentId,
                            const std::uint32_t* parentType) override {
        // Remap edits in place, so it works on copies and the caller's ids stay unchanged. A null
        // id becomes an empty one, so the target gets non-null id pointers, valid only during the
        // call.
        FixedName mappedId = id ? *id : FixedName{};
        FixedName mappedParent = parentId ? *parentId : FixedName{};
        DependentResourceNode::Remap(list_, &mappedId);
        DependentResourceNode::Remap(list_, &mappedParent);
        return target_ ? target_->OnReferenceRequest(&mappedId, type, &mappedParent, parentType) : true;
    }

private:
    IReferenceRequestListener* target_;
    const unsigned char* list_;
};

}  // namespace

// Dependency children are asked first, with the unwrapped listener, up to the first that has a
// valid list. That list then applies to requests from the other resource children. In nested trees
// the inner node's list is applied first, then the outer one's.
void ResourceNode::RequestReferences(IReferenceRequestListener* listener) {
    const unsigned char* list = nullptr;
    for (DagNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!IsExactly(child, DependentResourceNode::typeInfo)) continue;
        auto* dependency = static_cast<DependentResourceNode*>(child);
        dependency->RequestReferences(listener);
        std::uint32_t size = 0;
        if ((list = dependency->GetValidList(&size)) != nullptr) break;
    }
    // Lives on the stack for the second loop only, so a listener must not keep a pointer to it.
    RemappingListener remapping(listener, list);
    IReferenceRequestListener* forward = list ? &remapping : listener;
    for (DagNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!IsKindOf(child, typeInfo) || IsExactly(child, DependentResourceNode::typeInfo)) continue;
        static_cast<ResourceNode*>(child)->RequestReferences(forward);
    }
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
