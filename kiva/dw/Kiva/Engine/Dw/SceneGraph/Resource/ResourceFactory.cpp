/*
 * Turns a resource package into a tree of nodes. Build makes a root, splits each entry's name into
 * path components, finds or creates the folders and attaches one node for the last component. That
 * node comes from the factory registered for the entry's type, or from the default factory when
 * there is none or the entry is empty. Packages inside packages re-enter Build through their own
 * factory. The current resource id is shared state: it must be set just before Build, which reads
 * it for the root before it handles the entries.
 */
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>

#include <Kiva/Engine/Dw/ResourceLoader/IResourceData.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/DependentResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/SkeletonResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Dw::ResourceLoader::IResourceData;

namespace {

constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Dw.SceneGraph");

// Created on first use without a lock, so the first call must not run on two threads at once.
ResourceFactorySet* gSet = nullptr;

// The type code as text for messages ("skl").
struct TypeText {
    explicit TypeText(std::uint32_t code) {
        int n = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
            if (char c = char((code >> shift) & 0xFF)) text[n++] = c;
        text[n] = '\0';
    }
    char text[5];
};

// Nested packages: the data is a package of its own, built into a parentless tree. Packages
// come from data, so their nesting is bounded to keep the build's recursion bounded.
class PackedResourceNodeFactory final : public IResourceNodeFactory {
public:
    static constexpr int kMaxNesting = 16;

    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t*, const char* name, const void* data,
                              std::uint32_t size, std::int32_t) override {
        ResourceFactorySet* set = GetResourceFactorySet();
        if (!set) return;
        // With 16 calls of this factory already open, the next one is refused and out is left as
        // it was.
        if (depth_ >= kMaxNesting) {
            Log(3, "[ResourceFactory] package \"%s\" is nested more than %d deep; nothing attached", name ? name : "",
                kMaxNesting);
            return;
        }
        ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(const_cast<void*>(data), size);
        // Overwriting the shared id does not disturb the enclosing Build, which used its own when
        // it made its root.
        set->SetCurrentResourceId(NameKey(name));
        ++depth_;
        // The null parent makes Build return a root with count 0; this assignment takes its first
        // reference.
        out = set->Build(nullptr, &package);
        --depth_;
    }
    // A package held in a handle therefore arrives through CreateNodeFromMemory, with the handle's
    // current address.
    bool TakesHandle() const override { return false; }

private:
    static inline int depth_ = 0;  // shared by "bin" and "trb": one loading thread builds at a time
};

class DependentResourceNodeFactory final : public IResourceNodeFactory {
public:
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t) override {
        DependentResourceNode* node = DependentResourceNode::CreateCopy(data, size);
        if (!node) {
            Log(3, "[ResourceFactory] no memory for dependency list \"%s\" (%u bytes)", name ? name : "", size);
            out.Reset();
            return;
        }
        Name(node, type, name);
        out = node;
    }
    bool TakesHandle() const override { return true; }
    ResourceNode* CreateNode(const std::uint32_t* type, const char* name, Alt::IHandle* handle, std::int32_t) override {
        auto* node = new (kTag) DependentResourceNode(handle);
        if (node) Name(node, type, name);
        return node;
    }

private:
    static void Name(ResourceNode* node, const std::uint32_t* type, const char* name) {
        node->SetName(name);
        // Replaces the type set by the node's constructor with the one the package gave.
        if (type) node->SetResourceType(*type);
    }
};

template <class F, class... Args>
F* MakeFactory(Args... args) {
    return new (kTag) F(args...);
}

// Writes both halves most significant byte first, so a high half of 0x4142434445464748 becomes
// "ABCDEFGH" in the first eight characters, whatever the machine's byte order.
FixedName MakeId(std::uint64_t high, std::uint64_t low) {
    FixedName id;
    for (int i = 0; i < 8; ++i) {
        id.chars[i] = char(high >> (56 - 8 * i));
        id.chars[8 + i] = char(low >> (56 - 8 * i));
    }
    return id;
}

// Finds or makes the folder nodes of every component but the last; returns the deepest.
DagNode* Descend(DagNode* current, const std::vector<std::string>& components) {
    // For "a", "b", "c" this walks or creates a and then b, and leaves c to the caller. A single
    // component returns the starting node itself.
    for (std::size_t c = 0; c + 1 < components.size(); ++c) {
        DagNode* found = nullptr;
        for (DagNode* child = current->GetFirstChild(); child; child = child->GetNextSibling()) {
            // Children that are not resource nodes are never used as folders, even when their name
            // matches.
            if (!IsKindOf(child, ResourceNode::typeInfo)) continue;
            const char* name = child->GetName();
            if (name && components[c] == name) {
                found = child;
                break;
            }
        }
        if (!found) {
            auto* folder = new (kTag) ResourceNode();
            // On null the callers drop the entry; folders made for earlier components stay in the
            // tree.
            if (!folder) return nullptr;
            folder->SetName(components[c].c_str());
            ResourceFactory::Attach(current, folder);
            found = folder;
        }
        current = found;
    }
    return current;
}

void MakeDefault(ReferencePtr<ResourceNode>& out, std::uint32_t type, const char* name, const void* data,
                 std::uint32_t size) {
    std::uint32_t nodeType = type;
    // An entry without data loses its type, except for kTypeRef, which keeps its meaning when
    // empty.
    if (size == 0) nodeType = type == kTypeRef ? kTypeRef : kTypeNone;
    DefaultResourceNodeFactory factory;
    factory.CreateNodeFromMemory(out, &nodeType, name, data, size, 0);
}

void BuildFromMemory(ResourceFactorySet& set, DagNode* parent, const std::vector<std::string>& components,
                     const FixedName& id, std::uint32_t type, const void* data, std::uint32_t size) {
    DagNode* current = Descend(parent, components);
    if (!current) return;
    const char* name = components.back().c_str();
    ReferencePtr<ResourceNode> node;
    IResourceNodeFactory* factory = set.GetFactory(&type);
    // Registered factories never see an empty entry; it becomes a default node instead.
    if (factory && size != 0) factory->CreateNodeFromMemory(node, &type, name, data, size, 0);
    else MakeDefault(node, type, name, data, size);
    // Nothing is attached for a node that could not be made, but the folders from Descend remain.
    if (!node) return;
    ResourceFactory::Attach(current, node.Get());
    node->SetResourceId(id);
}

void BuildFromHandle(ResourceFactorySet& set, DagNode* parent, const std::vector<std::string>& components,
                     const FixedName& id, std::uint32_t type, Alt::IHandle* handle, std::int32_t extra) {
    DagNode* current = Descend(parent, components);
    if (!current) return;
    const char* name = components.back().c_str();
    const std::uint32_t size = handle->GetSize();
    IResourceNodeFactory* factory = set.GetFactory(&type);
    if (factory && size != 0) {
        ReferencePtr<ResourceNode> node;
        // A factory that takes handles works on the package's block itself; the others get the
        // address and size of its contents.
        if (factory->TakesHandle()) node = factory->CreateNode(&type, name, handle, extra);
        else factory->CreateNodeFromMemory(node, &type, name, handle->GetAddress(), size, extra);
        if (!node) return;
        ResourceFactory::Attach(current, node.Get());
        // On this path an empty id leaves the node's own id alone, while the default path below
        // sets the id in either case.
        if (!id.isEmpty()) node->SetResourceId(id);
        return;
    }
    ReferencePtr<ResourceNode> node;
    MakeDefault(node, type, name, handle->GetAddress(), size);
    if (!node) return;
    ResourceFactory::Attach(current, node.Get());
    node->SetResourceId(id);
}

}  // namespace

// --- Factories ---

void DefaultResourceNodeFactory::CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type,
                                                      const char* name, const void* data, std::uint32_t size,
                                                      std::int32_t) {
    // Cleared first, so every early return below leaves out empty.
    out.Reset();
    // CopyData takes a signed 32-bit size, and a larger value would turn negative in the cast.
    if (size > 0x7FFFFFFFu) return;
    auto* node = new (kTag) DefaultResourceNode();
    if (!node) return;
    // Holds the node during the copy: if that fails, the holder drops the count from 1 to 0 and
    // the node deletes itself.
    ReferencePtr<ResourceNode> holder(node);
    if (!node->CopyData(data, std::int32_t(size))) {
        Log(3, "[ResourceFactory] no memory to copy \"%s\" (%u bytes)", name ? name : "", size);
        return;
    }
    node->SetName(name);
    if (type) node->SetResourceType(*type);
    out = std::move(holder);
}

// Takes ownership of factory in every case, even when type is null and it is deleted at once. A
// second registration for a type deletes the earlier factory, and a null factory removes the
// entry.
void ResourceFactory::Register(const std::uint32_t* type, IResourceNodeFactory* factory) {
    if (!type) {
        delete factory;
        return;
    }
    const std::int32_t key = std::int32_t(*type);
    auto it = factories_.find(key);
    if (it != factories_.end()) {
        delete it->second;
        if (factory) it->second = factory;
        else factories_.erase(it);
        return;
    }
    if (factory) factories_.emplace(key, factory);
}

// The map keeps ownership, so the result is valid until its type is registered again or Clear
// runs.
IResourceNodeFactory* ResourceFactory::Find(const std::uint32_t* type) const {
    if (!type) return nullptr;
    auto it = factories_.find(std::int32_t(*type));
    return it == factories_.end() ? nullptr : it->second;
}

void ResourceFactory::Clear() {
    for (auto& entry : factories_) delete entry.second;
    factories_.clear();
}

// Without a parent the root is returned unattached, with no reference taken here.
ResourceNode* ResourceFactory::CreateRoot(DagNode* parent, const FixedName& key, const std::uint32_t* type) {
    auto* root = new (kTag) ResourceRoot(key, type ? *type : kTypeRoot);
    return root ? Attach(parent, root) : nullptr;
}

ResourceNode* ResourceFactory::Attach(DagNode* parent, ResourceNode* node) {
    if (parent && node) parent->AddChild(node);
    return node;
}

// --- The factory set ---

ResourceFactorySet::ResourceFactorySet() {
    RegisterFactory(kTypeBin, MakeFactory<PackedResourceNodeFactory>());
    // A second object rather than a shared one, because the map deletes each entry's factory
    // separately.
    RegisterFactory(kTypeTrb, MakeFactory<PackedResourceNodeFactory>());
    RegisterFactory(kTypeSkeleton, MakeFactory<SkeletonResourceNodeFactory>());
    RegisterFactory(kTypeElementId, MakeFactory<ElementIdResourceNodeFactory>());
    RegisterFactory(kTypeDependency, MakeFactory<DependentResourceNodeFactory>());
}

ResourceNode* ResourceFactorySet::Build(DagNode* parent, const IResourceData* package) {
    if (!package) return nullptr;
    const std::uint32_t rootType = package->GetRootType();
    ReferencePtr<ResourceNode> root = ResourceFactory::CreateRoot(parent, currentResourceId_, &rootType);
    if (!root) return nullptr;
    const std::uint32_t count = package->GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t high = package->GetIdHalf(i, 0), low = package->GetIdHalf(i, 1);
        const std::uint32_t size = package->GetSize(i);
        // Only an entry with no size and no id is skipped. One with an id but no data still gets a
        // default node.
        if (size == 0 && high == 0 && low == 0) continue;
        const std::uint32_t type = package->GetType(i);
        const FixedName id = MakeId(high, low);
        const std::vector<std::string> components = SplitResourcePath(package->GetEntryName(i), stopAtDot_);
        if (Alt::IHandle* handle = package->GetHandle(i))
            BuildFromHandle(*this, root.Get(), components, id, type, handle, package->GetOwnerValue());
        else
            BuildFromMemory(*this, root.Get(), components, id, type, package->GetData(i), size);
    }
    // Without a parent the caller takes the root over with a count of 0.
    ResourceNode* result = root.Get();
    if (!parent) {
        // Dropping the last reference would delete the root, so bit 31 is set while the count
        // falls. With this as the only reference the word goes 0x00000001, 0x80000001, 0x80000000
        // and back to 0, which leaves a live root that deletes itself after its next last
        // reference.
        root->SetAutoDelete(false);
        root.Reset();
        result->SetAutoDelete(true);
    }
    return result;
}

ResourceFactorySet* GetResourceFactorySet() {
    // The allocation can fail, so callers check for null; a later call then tries again.
    if (!gSet) gSet = new (Mem::GetGlobalSpace(), kTag) ResourceFactorySet();
    return gSet;
}

void DestroyResourceFactorySet() {
    delete gSet;
    // Resetting the pointer lets a later GetResourceFactorySet build a fresh set with the built-in
    // factories.
    gSet = nullptr;
}

// Called for its side effect: creating the set runs the constructor that registers the built-in
// types.
void RegisterResourceTypes() { GetResourceFactorySet(); }

ResourceNode* BuildResourceTree(DagNode* parent, const FixedName& key, const IResourceData* package) {
    ResourceFactorySet* set = GetResourceFactorySet();
    if (!set) return nullptr;
    set->SetCurrentResourceId(key);
    return set->Build(parent, package);
}

// Splits at both kinds of slash and drops empty components in between, so "chars\hero//body.skl"
// gives "chars", "hero", "body" with stopAtDot. The first dot ends the whole path, even inside a
// folder name: "v1.2/body" gives just "v1".
std::vector<std::string> SplitResourcePath(const char* path, bool stopAtDot) {
    std::vector<std::string> components;
    std::string current;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (stopAtDot && *p == '.') break;
        if (*p == '/' || *p == '\\') {
            if (!current.empty()) components.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            current.clear();
            continue;
        }
        current += *p;
    }
    // Pushed even when empty, so the result has at least one component and the builders may call
    // back() on it. A null path gives one empty name, and "a/" gives "a" and "".
    components.push_back(std::move(current));
    return components;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
