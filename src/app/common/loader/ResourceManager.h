// The game's resource scene graph: the framework's graph, extended so that a resource asked
// for by name and type is found wherever the game's loaders hold it, with a report naming the
// responsible role when nobody has it. It also keeps a separate graph for effects with four
// fixed roots, a forwarding view for the cutscene world, the movie surface nodes, and answers
// the engine's cutscene pack questions by queuing loads on loader 5 and tracking their task
// ids. One instance lives with the application's world.
//
// The loaders it asks are reached through ResourceSources, which each owner answers; a
// source that does not exist yet answers "not found".
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IInquiryPackResource.h>
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/main/ScriptTaskIdServer.h>

#include <cstdint>
#include <list>
#include <vector>

namespace vireo::ThreadUtil {
struct MutexEx;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}

namespace vireo::loader {

class AsyncLoaderManager;
using ResourceNode = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

// Responsible roles of the missing-resource report.
enum ResourceRole : std::uint32_t {
    kRoleSystemApp = 8,
    kRoleMovieProgrammer = 17,
    kRoleFieldPlanner = 18,
    kRoleEventPlanner = 20,
    kRoleAnyDesigner = 26,
    kRoleBackgroundDesigner = 27,
    kRoleCharacterDesigner = 32,
    kRoleEffectDesigner = 33,
    kRoleSoundEditor = 35,
};

// What the game's loaders hold, as the manager asks it. Each answer takes the owner's lock
// itself; the manager never holds its own lock while asking. The defaults answer "nothing".
class ResourceSources {
public:
    virtual ~ResourceSources() = default;
    // Background loader: whether node is an entry's node; the block node a "b_" name names.
    virtual bool backgroundHolds(ResourceNode*) { return false; }
    virtual ResourceNode* backgroundBlockNode(const FixedName&) { return nullptr; }
    // Character loader: whether node is an entry's node; the node of the named entry.
    virtual bool characterHolds(ResourceNode*) { return false; }
    virtual ResourceNode* characterEntryNode(const FixedName&) { return nullptr; }
    // Scene data loader: a packed resource of kind (resident pack, then loaded packs); the
    // current scene node.
    virtual ResourceNode* scenePacked(std::int32_t, const FixedName&) { return nullptr; }
    virtual ResourceNode* sceneCurrentNode() { return nullptr; }
    // Sound module: a resource of the "general" group.
    virtual ResourceNode* soundResource(const FixedName&) { return nullptr; }
    // Effect loader and cutscene data loader.
    virtual ResourceNode* effectNode(const FixedName&) { return nullptr; }
    virtual ResourceNode* cutscenePacked(std::int32_t, const FixedName&) { return nullptr; }
    // Background animation loader.
    virtual ResourceNode* backgroundAnimation(std::int32_t, const FixedName&) { return nullptr; }
    // The game character data of an engine actor (its chara spec and second spec); false for
    // an actor without any.
    virtual bool actorCharacter(Varn::Kiva::Engine::Fw::SceneObject::Actor*, FixedName* spec, FixedName* secondSpec) {
        (void)spec;
        (void)secondSpec;
        return false;
    }
    // Action loader: a resource of a pack kind in the action packs of a character.
    virtual ResourceNode* actionResource(std::int32_t, const FixedName&, const FixedName& spec,
                                         const FixedName& secondSpec) {
        (void)spec;
        (void)secondSpec;
        return nullptr;
    }
    // The three-letter pack name aliased to the first 15 characters of a cutscene pack path;
    // false when there is none.
    virtual bool cutscenePackAlias(const FixedName&, char pack[4]) {
        (void)pack;
        return false;
    }
};

// Told of every reported missing resource; names are at most 15 characters.
class MissingResourceListener {
public:
    virtual ~MissingResourceListener() = default;
    virtual void onMissingResource(std::uint32_t role, const char* typeText, const char* name,
                                   const char* startNodeName) = 0;
};

// The text of a type code: its non-zero bytes from the highest down ("txb").
void typeCodeText(std::uint32_t type, char out[5]);

class ResourceManager : public AppGameFrameInterface<ResourceManager>,
                        public Varn::Kiva::Engine::Fw::SceneObject::ResourceSceneGraph,
                        public Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource,
                        public main::ScriptTaskIdServer {
public:
    using IResourceSceneGraph = Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph;
    using Base = Varn::Kiva::Engine::Fw::SceneObject::ResourceSceneGraph;
    using ResourceSceneGraph::operator new;
    using ResourceSceneGraph::operator delete;

    static constexpr std::uint32_t kTaskKind = 5;
    static constexpr std::int32_t kCutsceneLoader = 5;

    // loaders: where cutscene packs are queued (null: RequestPack answers false). Needs the
    // script task ids set up. Publishes itself for the loaders' effect forwarders.
    explicit ResourceManager(AsyncLoaderManager* loaders);
    // Stops the program while the lock is held.
    ~ResourceManager() override;

    // Null sources answer nothing found; not owned.
    void setSources(ResourceSources* sources) { sources_ = sources ? sources : &noSources_; }
    void setAsyncLoaders(AsyncLoaderManager* loaders) { loaders_ = loaders; }

    // The game's node factories in the global set: "xwd" here, "acdb", "fsb" and "iklb" of the
    // scene's payload nodes; "jeb" comes with its node kind.
    void registerGameFactories();

    // A resource an actor asks for: through the engine actor's own references when it has no
    // game character, else in its character's action packs (then without the name's first two
    // characters). Null, with a "no resource" line unless the type is "vins", when missing.
    ResourceNode* findActorResource(const FixedName& id, std::uint32_t type,
                                    Varn::Kiva::Engine::Fw::SceneObject::Actor* actor);

    // --- The lookups ---
    // Null for type 0 or an empty name; a miss is reported with its role unless quiet.
    ResourceNode* findResource(const FixedName& id, std::uint32_t type, ResourceNode* start);
    void setReportMissing(bool on);
    bool reportsMissing();
    // A listener already in the list is not added again.
    void addMissingListener(MissingResourceListener* listener);
    // Waits for a notice being told to end, so the listener may go once this returns.
    void removeMissingListener(MissingResourceListener* listener);

    ResourceNode* FindNode(const FixedName& name, std::uint32_t kind) override { return findResource(name, kind, nullptr); }
    ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) override {
        return findResource(name, kind, node);
    }
    // The engine's direct-child search is not available in the game's graph: stops.
    ResourceNode* FindChild(const char* name, ResourceNode* node) override;
    std::int32_t CountNodesBelow(std::uint32_t kind, ResourceNode* node) override;
    std::int32_t GetResourceCount(std::uint32_t kind) override { return CountNodesBelow(kind, GetRoot()); }
    std::int32_t GetNodesBelow(ResourceNode** out, std::int32_t max, std::uint32_t kind, ResourceNode* node,
                               std::int32_t start) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override {
        return GetNodesBelow(out, max, kind, GetRoot(), start);
    }

    // --- The effect graph ---
    void addVfxNode(ResourceNode* node);
    void removeVfxNode(ResourceNode* node);
    IResourceSceneGraph* effectGraph();
    IResourceSceneGraph* cutsceneGraph();
    ResourceNode* effectRoot(std::int32_t which);  // 0 ref, 1 vins, 2 main, 3 acc
    void setEffectUseMainRoot(bool on);

    // --- The movie nodes ---
    ResourceNode* movieNode() const { return movieNode_.Get(); }
    // A "vtex" child "sys_movie_surf0" of the movie node through the effect texture factory
    // (nothing while none is registered); detach removes it.
    void attachMovieSurface();
    void detachMovieSurface();
    // The video picture: the "txb" surface node holds texture without owning it (a texture it
    // owned before is destroyed); the "vtex" surface takes it once the effect bridge can.
    void setMovieTexture(Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture);

    // --- Cutscene packs ---
    bool RequestPack(const char* path) override;
    void ReleasePack(const char* path) override;
    bool IsPackLoaded(const char* path) override;
    std::uint32_t getKind() const override { return kTaskKind; }
    void onIdReleased(std::uint32_t id) override;
    std::int32_t pendingPackCount();

    IInquiryPackResource* inquiry() { return this; }

private:
    class CutGraph;
    class VfxGraph;
    struct PendingPack {
        FixedName name;
        std::uint32_t taskId;
    };

    // The pack and load names of a path; false (with a report) without an alias.
    bool packNames(const char* path, FixedName* key, FixedName* loadName, char pack[4]);
    ResourceNode* placementRoot(const ResourceNode* node);
    void reexamineWaitingInstances();

    AsyncLoaderManager* loaders_;
    ResourceSources noSources_;
    ResourceSources* sources_ = &noSources_;
    ThreadUtil::MutexEx* lock_ = nullptr;
    // Held while listeners are told (taken before lock_), so a removal waits for them.
    ThreadUtil::MutexEx* noticeLock_ = nullptr;
    std::uint32_t flags_ = 1;  // bit 0: report missing resources
    std::vector<MissingResourceListener*> listeners_;
    std::list<PendingPack> pendingPacks_;
    CutGraph* cutGraph_ = nullptr;
    VfxGraph* vfxGraph_ = nullptr;
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> movieNode_;
};

// The one manager (null before the world exists).
ResourceManager* getResourceManager();

// Effect parts built by the loaders enter and leave the effect graph here; null does nothing,
// and nothing happens without a manager.
void attachEffectNode(ResourceNode* node);
void detachEffectNode(ResourceNode* node);

}  // namespace vireo::loader
