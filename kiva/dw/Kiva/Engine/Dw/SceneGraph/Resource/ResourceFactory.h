// Resource node creation per type code: the factory interface, the type-keyed table, the
// process-wide factory set with its built-in factories ("bin", "trb", "skl", "elb", "depb")
// and the building of a whole resource tree from a package. Not locked: register factories
// during start-up, before loading begins; build on the loading thread.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}
namespace Varn::Kiva::Engine::Dw::ResourceLoader {
class IResourceData;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {

class IResourceNodeFactory : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // out receives the new node, named name, of type *type; left empty when creation fails.
    virtual void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                                      const void* data, std::uint32_t size, std::int32_t extra) = 0;
    // True for factories that build their nodes on a movable handle without copying.
    virtual bool TakesHandle() const = 0;
    // The node (count 0) built on handle, or null. Only asked when TakesHandle is true.
    virtual ResourceNode* CreateNode(const std::uint32_t* type, const char* name,
                                     ::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::int32_t extra) {
        (void)type, (void)name, (void)handle, (void)extra;
        return nullptr;
    }
};

// Makes DefaultResourceNodes; never registered, built wherever it is needed.
class DefaultResourceNodeFactory final : public IResourceNodeFactory {
public:
    void CreateNodeFromMemory(ReferencePtr<ResourceNode>& out, const std::uint32_t* type, const char* name,
                              const void* data, std::uint32_t size, std::int32_t extra) override;
    bool TakesHandle() const override { return false; }
};

// Type code (ordered as a signed 32-bit number) to the owned factory for it.
class ResourceFactory : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ResourceFactory() = default;
    ~ResourceFactory() override { Clear(); }
    ResourceFactory(const ResourceFactory&) = delete;
    ResourceFactory& operator=(const ResourceFactory&) = delete;

    // Takes factory over; an earlier factory for the code is destroyed. A null factory only
    // destroys the earlier one.
    void Register(const std::uint32_t* type, IResourceNodeFactory* factory);
    IResourceNodeFactory* Find(const std::uint32_t* type) const;
    void Clear();

    // A ResourceRoot attached under parent (when given); null when it cannot be allocated.
    static ResourceNode* CreateRoot(DagNode* parent, const FixedName& key, const std::uint32_t* type);
    // AddChild on parent when there is one; node is returned either way.
    static ResourceNode* Attach(DagNode* parent, ResourceNode* node);

private:
    std::map<std::int32_t, IResourceNodeFactory*> factories_;
};

class ResourceFactorySet : public ::Varn::Kiva::Engine::Memory::Object {
public:
    ResourceFactorySet();  // registers the built-in factories
    ~ResourceFactorySet() override = default;

    void RegisterFactory(std::uint32_t type, IResourceNodeFactory* factory) { table_.Register(&type, factory); }
    IResourceNodeFactory* GetFactory(const std::uint32_t* type) const { return table_.Find(type); }
    void ClearFactories() { table_.Clear(); }

    // When on, an entry's path ends at its first ".". Off at creation.
    void SetStopAtDot(bool on) { stopAtDot_ = on; }
    bool GetStopAtDot() const { return stopAtDot_; }
    // Set by the framework's resource scene graph while it is constructed; recorded only,
    // nothing here reads it. Off at creation.
    void SetSceneGraphMark(bool on) { sceneGraphMark_ = on; }
    bool GetSceneGraphMark() const { return sceneGraphMark_; }
    // The key of the tree being built; node kinds name it in their messages.
    const FixedName& GetCurrentResourceId() const { return currentResourceId_; }
    void SetCurrentResourceId(const FixedName& id) { currentResourceId_ = id; }

    // The tree of package under a new root attached to parent (when given); null when the
    // root cannot be allocated. Entries whose factory makes nothing attach nothing.
    ResourceNode* Build(DagNode* parent, const ::Varn::Kiva::Engine::Dw::ResourceLoader::IResourceData* package);

private:
    ResourceFactory table_;
    bool stopAtDot_ = false;
    bool sceneGraphMark_ = false;
    FixedName currentResourceId_{};
};

// Created on first call (with its built-in factories); null only when it cannot be allocated.
ResourceFactorySet* GetResourceFactorySet();
// Destroys the set with every factory; the next GetResourceFactorySet makes a new one.
void DestroyResourceFactorySet();
// Makes sure the set exists with the drawing engine's resource types; safe to call again.
void RegisterResourceTypes();

// Sets the set's current resource id to key and builds the tree of package; see Build.
ResourceNode* BuildResourceTree(DagNode* parent, const FixedName& key,
                                const ::Varn::Kiva::Engine::Dw::ResourceLoader::IResourceData* package);

// The path components of an entry name: separated by "/" or "\", empty ones dropped except
// the last, which is always there (possibly empty); with stopAtDot the text ends at the
// first ".".
std::vector<std::string> SplitResourcePath(const char* path, bool stopAtDot);

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource
