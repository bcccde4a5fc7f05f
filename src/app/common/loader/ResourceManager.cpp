/*
 * Finds engine resources by name and type by choosing a source from the type code and the name's
 * first letters, and reports misses to the debug log and to listeners. The manager also owns a
 * separate effect graph, a forwarding view for cutscenes and a movie node that carries the video
 * picture. Effect nodes come in through attachEffectNode and leave through detachEffectNode, which
 * act on the one registered manager. Cutscene packs are requested by path and count as pending
 * until the loader releases their id. lock_ guards the report flag, the listener list and the
 * pending packs; where noticeLock_ is needed too, it is taken first.
 */
#include <app/common/loader/ResourceManager.h>

#include <app/common/animation/JointExpressionResourceNode.h>
#include <app/common/scene/action/AdditionalCollisionDataResourceNode.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/PackedResource.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace Renderer = Varn::Kiva::Engine::Dw::Renderer;
using SG::ReferencePtr;

namespace {

constexpr std::uint32_t kTypeMig = R::MakeTypeCode("mig");
constexpr std::uint32_t kTypeRsrt = R::MakeTypeCode("rsrt");
constexpr std::uint32_t kTypeTrb = R::MakeTypeCode("trb");
constexpr std::uint32_t kTypeTxb = R::MakeTypeCode("txb");
constexpr std::uint32_t kTypePhb = R::MakeTypeCode("phb");
constexpr std::uint32_t kTypeHxqf = R::MakeTypeCode("hxqf");
constexpr std::uint32_t kTypeMpm = R::MakeTypeCode("mpm");
constexpr std::uint32_t kTypeMcb = R::MakeTypeCode("mcb");
constexpr std::uint32_t kTypeVtex = R::MakeTypeCode("vtex");
constexpr std::uint32_t kTypeVins = R::MakeTypeCode("vins");
constexpr std::uint32_t kTypeLeaf = R::MakeTypeCode("leaf");
constexpr std::uint32_t kTypeXwd = R::MakeTypeCode("xwd");
// Marks that no search branch has named a responsible role yet. findResource turns it into
// kRoleAnyDesigner for "txb" and into 0 for other types just before reporting.
constexpr std::uint32_t kNoRole = 0xFFFFFFFFu;
// These two are pack kind numbers as getPackResourceKindFromCode returns them, not type codes;
// findResource sends both to the effect graph.
constexpr std::int32_t kKindEffectTexture = 6;
constexpr std::int32_t kKindEffectModel = 7;
constexpr const char* kMovieName = "sys_movie";
// Both the "txb" and the "vtex" surface below the movie node carry this name, so a search for one
// of them must give the type as well.
constexpr const char* kMovieSurfaceName = "sys_movie_surf0";
Varn::Kiva::Engine::SaidOnce gMovieVtexSaid;

// The first manager constructed takes this slot and keeps it until its destructor; a second one
// made meanwhile works but is not reachable through getResourceManager.
std::atomic<ResourceManager*> gManager{nullptr};

const Mem::AllocTag kLoaderTag = Mem::MakeTag("Vireo.Loader");

// Names from data may fill all 16 bytes: never read past the 15th.
FixedName Bounded(const FixedName& name) { return FixedName::fromText(name.chars, strnlen(name.chars, 15)); }

// A name shorter than the prefix does not match, because strncmp stops at the name's terminator:
// "b" does not start with "b_".
bool StartsWith(const FixedName& name, const char* prefix) {
    return std::strncmp(name.chars, prefix, std::strlen(prefix)) == 0;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The result can be null for a child that is not a resource node. The recursive walks below accept
// null, so such a child is passed over together with everything under it.
R::ResourceNode* AsResource(SG::DagNode* node) { return SG::DownCast<R::ResourceNode>(node); }

// Effect instances and leaves count only once built; failed ones are passed over.
bool IsEffectPart(std::uint32_t type) { return type == kTypeVins || type == kTypeLeaf; }

// The start node itself is counted when it matches, not just its descendants. A null node counts
// as 0.
std::int32_t CountBelow(R::ResourceNode* node, std::uint32_t type) {
    if (!node) return 0;
    std::int32_t count = 0;
    if (node->GetResourceType() == type && (!IsEffectPart(type) || node->IsBuilt())) ++count;
    for (SG::DagNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        count += CountBelow(AsResource(child), type);
    return count;
}

// Depth-first; seen counts matches, skipped ones included. -1 once a match finds the array full.
bool CollectBelow(R::ResourceNode* node, std::uint32_t type, R::ResourceNode** out, std::int32_t max,
                  std::int32_t skip, std::int32_t* seen, std::int32_t* written) {
    if (!node) return true;
    // Passing a failed part over hides just that node; its children are still searched below. A
    // part that is neither built nor failed is collected here although CountBelow leaves it out,
    // so an array sized from the count can still end in -1.
    const bool passedOver = IsEffectPart(node->GetResourceType()) && node->HasBuildFailed();
    if (node->GetResourceType() == type && !passedOver) {
        // With five matches, skip 2 and max 2, matches 0 and 1 are skipped, 2 and 3 are written,
        // and the fifth finds the array full and ends the whole walk. With max 3 the walk
        // completes and seen is 5.
        if (*seen >= skip) {
            if (*written >= max) return false;
            out[(*written)++] = node;
        }
        ++*seen;
    }
    for (SG::DagNode* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (!CollectBelow(AsResource(child), type, out, max, skip, seen, written)) return false;
    return true;
}

// On success the result is the number of matches seen, skipped ones included, so the entries
// written are the result minus skip, or none when skip is larger. -1 means that the array was too
// small, though its first max entries are filled.
std::int32_t Collect(R::ResourceNode* node, R::ResourceNode** out, std::int32_t max, std::uint32_t type,
                     std::int32_t skip) {
    std::int32_t seen = 0;
    std::int32_t written = 0;
    if (max < 0) max = 0;
    // Without an array the capacity is 0, so the first match past skip gives -1 rather than a
    // write through null. No match at all still gives 0.
    if (!out) max = 0;
    return CollectBelow(node, type, out, max, skip, &seen, &written) ? seen : -1;
}

// Counts the resources a node refers to and keeps the first.
class ReferenceCounter : public R::IReferenceRequestListener {
public:
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t* type, const FixedName*,
                            const std::uint32_t*) override {
        // Later references raise the count but do not replace the first. reexamineWaitingInstances
        // uses the id and type just when the count is exactly 1, where the first is also the sole
        // one.
        if (count++ == 0) {
            firstId = id ? *id : FixedName{};
            firstType = type ? *type : 0;
        }
        return true;
    }
    std::int32_t count = 0;
    FixedName firstId{};
    std::uint32_t firstType = 0;
};

// The factory of the game's placeholder nodes.
class VireoResourceNode : public SG::NodeTrait<VireoResourceNode, R::ResourceNode> {
public:
    static SG::NodeTypeInfo typeInfo;
};

class VireoResourceNodeFactory final : public R::IResourceNodeFactory {
public:
    // The type, name and bytes are ignored: the result is a fresh, empty node, and whoever asked
    // for it must give it its id and type.
    void CreateNodeFromMemory(ReferencePtr<R::ResourceNode>& out, const std::uint32_t*, const char*, const void*,
                              std::uint32_t, std::int32_t) override {
        out = new (Mem::GetGlobalSpace(), kLoaderTag) VireoResourceNode();
    }
    bool TakesHandle() const override { return false; }
};

}  // namespace

VIREO_REGISTER_NODE_TYPE(VireoResourceNode, &R::ResourceNode::typeInfo);

// The buffer needs five bytes: up to four letters and the terminator. Letters are read from the
// highest byte down and zero bytes are left out, so a three-letter code gives "mig" with no gap
// wherever its zero byte lies.
void typeCodeText(std::uint32_t type, char out[5]) {
    std::size_t length = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xFF);
        if (c != 0) out[length++] = c;
    }
    out[length] = 0;
}

// --- The cutscene view: forwards to the manager, but neither counts nor collects ---

class ResourceManager::CutGraph final : public IResourceSceneGraph {
public:
    explicit CutGraph(ResourceManager* owner) : owner_(owner) {}
    std::int32_t CreateNodeAsync(ResourceNode** out, std::int32_t request, const FixedName& name16, const char* name,
                                 IHandle* data, ResourceNode* parent, std::int32_t spare) override {
        return owner_->CreateNodeAsync(out, request, name16, name, data, parent, spare);
    }
    ResourceNode* CreateNode(const FixedName& name16, const char* name, IHandle* data, ResourceNode* parent,
                             std::int32_t spare) override {
        return owner_->CreateNode(name16, name, data, parent, spare);
    }
    // Despite the asynchronous form, the node is made before the call returns. It is handed over
    // through out, the request number is ignored, and the returned 0 stands for no request to wait
    // for.
    std::int32_t CreateNodeAsyncFromBytes(ResourceNode** out, std::int32_t, const FixedName& name16, const char* name,
                                          const void* bytes, std::uint32_t length, ResourceNode* parent) override {
        ResourceNode* node = owner_->CreateNodeFromBytes(name16, name, bytes, length, parent);
        if (out) *out = node;
        return 0;
    }
    ResourceNode* CreateNodeFromBytes(const FixedName& name16, const char* name, const void* bytes,
                                      std::uint32_t length, ResourceNode* parent) override {
        return owner_->CreateNodeFromBytes(name16, name, bytes, length, parent);
    }
    ResourceNode* AddNode(const char* name, const void* bytes, std::uint32_t length, ResourceNode* parent) override {
        return owner_->AddNode(name, bytes, length, parent);
    }
    // No request is recorded in this view, so each registration gets 0 and ReleaseRequest has
    // nothing to undo.
    std::int32_t RegisterRequest(const void*) override { return 0; }
    void ReleaseRequest(std::int32_t) override {}
    void RemoveNode(ResourceNode* node) override { owner_->RemoveNode(node); }
    ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) override {
        if (kind == kTypeHxqf) {
            // Sound banks are not looked up through the cutscene view; the name comes from data.
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleSoundEditor, "リそースが見つかりません <種別 hxqf>[%s]",
                             Bounded(name).chars);
            return nullptr;
        }
        return owner_->FindNodeBelow(name, kind, node);
    }
    // Goes through this class's own FindNodeBelow, not straight to the manager, so that the sound
    // bank refusal applies to searches without a start node too.
    ResourceNode* FindNode(const FixedName& name, std::uint32_t kind) override {
        return FindNodeBelow(name, kind, nullptr);
    }
    ResourceNode* FindChild(const char* name, ResourceNode* node) override { return owner_->FindChild(name, node); }
    std::int32_t CountNodesBelow(std::uint32_t, ResourceNode*) override { return 0; }
    std::int32_t GetResourceCount(std::uint32_t) override { return 0; }
    std::int32_t GetNodesBelow(ResourceNode**, std::int32_t, std::uint32_t, ResourceNode*, std::int32_t) override {
        return 0;
    }
    std::int32_t GetResources(ResourceNode**, std::int32_t, std::uint32_t, std::int32_t) override { return 0; }
    ResourceNode* GetRoot() override { return owner_->GetRoot(); }

private:
    ResourceManager* owner_;
};

// --- The effect graph: a graph of its own with four fixed roots ---

class ResourceManager::VfxGraph final : public Base {
public:
    // Builds two levels: rootRef and rootVins hang below the base root, rootMain and rootAcc below
    // rootRef. rootRef must therefore exist before the last two are made. Instances waiting in
    // rootVins lie outside rootRef, so counts and collections that begin at GetRoot leave them
    // out.
    explicit VfxGraph(ResourceManager* owner) : owner_(owner) {
        const std::uint32_t type = R::kTypeNull;
        ResourceNode* root = Base::GetRoot();
        rootRef = R::ResourceFactory::CreateRoot(root, R::NameKey("__vfxRootRef"), &type);
        rootVins = R::ResourceFactory::CreateRoot(root, R::NameKey("__vfxRootVins"), &type);
        rootMain = R::ResourceFactory::CreateRoot(rootRef, R::NameKey("__vfxRootMain"), &type);
        rootAcc = R::ResourceFactory::CreateRoot(rootRef, R::NameKey("__vfxRootAcc"), &type);
    }
    ~VfxGraph() override {
        // The inner roots are detached before rootRef, their parent. The null test covers a root
        // that could not be created.
        for (ResourceNode* root : {rootAcc, rootMain, rootVins, rootRef})
            if (root) root->Detach();
    }

    ResourceNode* FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) override {
        // The movie surface lives below the manager's movie node, not in this graph, so its name
        // overrides even a start node given by the caller.
        if (Bounded(name) == FixedName::fromText(kMovieSurfaceName))
            node = owner_->movieNode();
        else if (!node)
            node = GetRoot();
        // A kind of 0 passes no type filter, so the name alone decides.
        return node ? node->FindResource(kind ? &kind : nullptr, Bounded(name), true) : nullptr;
    }
    ResourceNode* FindNode(const FixedName& name, std::uint32_t kind) override {
        return FindNodeBelow(name, kind, nullptr);
    }
    std::int32_t CountNodesBelow(std::uint32_t kind, ResourceNode* node) override { return CountBelow(node, kind); }
    std::int32_t GetResourceCount(std::uint32_t kind) override { return CountBelow(GetRoot(), kind); }
    std::int32_t GetNodesBelow(ResourceNode** out, std::int32_t max, std::uint32_t kind, ResourceNode* node,
                               std::int32_t start) override {
        return Collect(node, out, max, kind, start);
    }
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override {
        return Collect(GetRoot(), out, max, kind, start);
    }
    // The choice made here is the default start of each search, count and collection of this
    // graph. With useMainRoot set, whatever lies under rootAcc drops out of them.
    ResourceNode* GetRoot() override {
        if (useMainRoot && rootMain) return rootMain;
        return rootRef ? rootRef : Base::GetRoot();
    }

    bool useMainRoot = false;
    ResourceNode* rootRef = nullptr;
    ResourceNode* rootVins = nullptr;
    ResourceNode* rootMain = nullptr;
    ResourceNode* rootAcc = nullptr;

private:
    ResourceManager* owner_;
};

// --- Construction ---

ResourceManager::ResourceManager(AsyncLoaderManager* loaders) : loaders_(loaders) {
    lock_ = ThreadUtil::createLockRecord("resource manager");
    noticeLock_ = ThreadUtil::createLockRecord("resource manager notices");
    // The view stores the bare owner pointer, so it must not outlive the manager; the destructor
    // deletes it. A failed allocation leaves cutGraph_ null, and cutsceneGraph then returns null.
    cutGraph_ = new (std::nothrow) CutGraph(this);
    vfxGraph_ = new (Mem::GetGlobalSpace(), Mem::MakeTag("Kiva.Fw.SceneObject")) VfxGraph(this);
    ResourceNode* movie = new (Mem::GetGlobalSpace(), kLoaderTag) R::ResourceNode();
    movieNode_ = movie;
    if (movie) {
        // The renderer's texture node for the video picture, once the renderer registers "txb".
        R::ResourceFactorySet* set = R::GetResourceFactorySet();
        // The factory is looked up once, here. If "txb" is not registered by now, the movie node
        // stays without its picture surface, and setMovieTexture has no node to put a texture in.
        R::IResourceNodeFactory* factory = set ? set->GetFactory(&kTypeTxb) : nullptr;
        if (factory) {
            ReferencePtr<ResourceNode> surface;
            factory->CreateNodeFromMemory(surface, &kTypeTxb, kMovieSurfaceName, nullptr, 0, 0);
            if (surface) {
                // Type and id are set by hand after creation because setMovieTexture later finds
                // the surface by exactly these two.
                surface->SetResourceType(kTypeTxb);
                surface->SetResourceId(FixedName::fromText(kMovieSurfaceName));
                movie->AddChild(ReferencePtr<SG::DagNode>(surface.Get()));
            }
        }
        movie->SetResourceId(FixedName::fromText(kMovieName));
    }
    ResourceManager* none = nullptr;
    // The exchange succeeds only while no manager is registered. Just the registered one installs
    // the remover hook, since detachEffectNode reaches its manager through this same pointer.
    gManager.compare_exchange_strong(none, this);
    if (gManager.load() == this) setEffectGraphRemover(&detachEffectNode);
}

ResourceManager::~ResourceManager() {
    ResourceManager* self = this;
    // Only the registered manager clears the pointer and the hook; destroying a second one leaves
    // the first in service. The pointer goes first, so an effect node detached from here on finds
    // no manager and is left alone instead of reaching a graph about to be deleted.
    if (gManager.compare_exchange_strong(self, nullptr)) setEffectGraphRemover(nullptr);
    // A held lock means a lookup or pack request is still running: stops the program.
    ThreadUtil::destroyLockRecord(lock_, "resource manager");
    ThreadUtil::destroyLockRecord(noticeLock_, "resource manager notices");
    movieNode_.Reset();
    delete vfxGraph_;
    delete cutGraph_;
}

ResourceManager* getResourceManager() { return gManager.load(); }

ResourceNode* ResourceManager::findActorResource(const FixedName& id, std::uint32_t type,
                                                 Varn::Kiva::Engine::Fw::SceneObject::Actor* actor) {
    if (!actor) return nullptr;
    FixedName spec{};
    FixedName secondSpec{};
    // Without game character data the engine actor looks in its own references (and says so
    // when it has none).
    if (!sources_->actorCharacter(actor, &spec, &secondSpec)) return actor->FindResource(type, id);
    // A type without a pack kind gives -1. Both lookups are then skipped and the call ends as a
    // miss.
    const std::int32_t kind = getPackResourceKindFromCode(type);
    ResourceNode* found = kind >= 0 ? sources_->actionResource(kind, id, spec, secondSpec) : nullptr;
    // Second try without the first two characters: "m_walk01" is looked up again as "walk01".
    // Testing both characters keeps id.chars + 2 inside the text, and the limit of 13 ends the
    // read at the 15th byte.
    if (!found && kind >= 0 && id.chars[0] && id.chars[1]) {
        const FixedName shorter = FixedName::fromText(id.chars + 2, 13);
        found = sources_->actionResource(kind, shorter, spec, secondSpec);
    }
    // Misses of "vins" are left out of the log, just as findResource leaves them out of its
    // reports.
    if (!found && type != kTypeVins) {
        char name[16];
        // The id comes straight from the caller and may fill all 16 bytes without a terminator, so
        // 15 are copied and the end is set by hand before printing.
        std::memcpy(name, id.chars, 15);
        name[15] = 0;
        debugPrintf("no resource [%s]\n", name);
    }
    return found;
}

void ResourceManager::registerGameFactories() {
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    // Without a factory set the call does nothing and leaves no trace, so it has to run after the
    // set exists, and again if it came too early.
    if (!set) return;
    set->RegisterFactory(kTypeXwd, new (Mem::GetGlobalSpace(), kLoaderTag) VireoResourceNodeFactory());
    set->RegisterFactory(scene::AdditionalCollisionDataResourceNode::kTypeCode,
                         new (Mem::GetGlobalSpace(), kLoaderTag) scene::AdditionalCollisionDataResourceNodeFactory());
    set->RegisterFactory(animation::JointExpressionResourceNode::kTypeCode,
                         new (Mem::GetGlobalSpace(), kLoaderTag) animation::JointExpressionResourceNodeFactory());
    set->RegisterFactory(scene::FootSeResourceNode::kTypeCode,
                         new (Mem::GetGlobalSpace(), kLoaderTag) scene::FootSeResourceNodeFactory());
    set->RegisterFactory(scene::IKTargetLimitResourceNode::kTypeCode,
                         new (Mem::GetGlobalSpace(), kLoaderTag) scene::IKTargetLimitResourceNodeFactory());
}

// --- Lookups ---

void ResourceManager::setReportMissing(bool on) {
    ThreadUtil::MutexEx::lock(lock_);
    // Only bit 0 is the report switch; the other bits of flags_ are kept.
    flags_ = (flags_ & ~1u) | (on ? 1u : 0u);
    ThreadUtil::MutexEx::unlock(lock_);
}

bool ResourceManager::reportsMissing() {
    ThreadUtil::MutexEx::lock(lock_);
    const bool on = (flags_ & 1u) != 0;
    ThreadUtil::MutexEx::unlock(lock_);
    return on;
}

void ResourceManager::addMissingListener(MissingResourceListener* listener) {
    if (!listener) return;
    ThreadUtil::MutexEx::lock(lock_);
    // A listener already in the list is not added twice, so it hears of each miss once and a
    // single removal is enough.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
    ThreadUtil::MutexEx::unlock(lock_);
}

void ResourceManager::removeMissingListener(MissingResourceListener* listener) {
    if (!listener) return;
    // Taking the notice lock first makes the removal wait until a round of notices on another
    // thread has ended, after which the listener may be destroyed. findResource takes the two
    // locks in the same order; reversing it here could deadlock the two.
    ThreadUtil::MutexEx::lock(noticeLock_);
    ThreadUtil::MutexEx::lock(lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
    ThreadUtil::MutexEx::unlock(lock_);
    ThreadUtil::MutexEx::unlock(noticeLock_);
}

// Searches below a known start node first, then by type and name prefix in the matching source. A
// hit returns at once without touching the locks; a miss ends in the report at the bottom. The
// role picked on the way says who is named in that report.
ResourceNode* ResourceManager::findResource(const FixedName& rawId, std::uint32_t type, ResourceNode* start) {
    const FixedName id = Bounded(rawId);
    // A zero type or an empty name is turned away without a report.
    if (type == 0 || id.isEmpty()) return nullptr;
    bool quiet = false;
    std::uint32_t role = kNoRole;
    ResourceNode* found = nullptr;

    // A miss below the start node is not final: the search goes on by type and name, and a later
    // branch may replace the role chosen here. A start node that no test recognises is not
    // searched at all and serves just to name the place in the report.
    if (start) {
        if (sources_->backgroundHolds(start)) {
            if ((found = start->FindResource(&type, id, false))) return found;
            // Missing "mpm" resources and placeholder textures such as "nulltex_01" are expected
            // in backgrounds. The flag stays set through the later branches, so the final report
            // is left out as well.
            quiet = type == kTypeMpm || StartsWith(id, "nulltex_") || StartsWith(id, "NULLTEX_");
            role = kRoleBackgroundDesigner;
        } else if (sources_->characterHolds(start)) {
            if ((found = start->FindResource(&type, id, false))) return found;
            role = kRoleCharacterDesigner;
        } else if (start == movieNode_.Get()) {
            if ((found = start->FindResource(&type, id, false))) return found;
            role = kRoleMovieProgrammer;
        }
    }

    if (type == kTypeMig || type == kTypeRsrt || type == kTypeTrb) {
        // Background blocks are looked up under their full name, while character entries lose the
        // prefix: "c_0101" is asked for as "0101".
        if (StartsWith(id, "b_")) {
            found = sources_->backgroundBlockNode(id);
            role = kRoleBackgroundDesigner;
        } else if (StartsWith(id, "c_")) {
            found = sources_->characterEntryNode(FixedName::fromText(id.chars + 2));
            role = kRoleCharacterDesigner;
        } else if (id == FixedName::fromText(kMovieName)) {
            found = movieNode_.Get();
        } else {
            role = kRoleSystemApp;
        }
    } else if (type == kTypePhb) {
        // Names come from data: any first letter but "b" is reported like a miss.
        role = kRoleFieldPlanner;
        if (id.chars[0] == 'b') found = sources_->scenePacked(getPackResourceKindFromCode(type), id);
    } else if (type == kTypeHxqf) {
        found = sources_->soundResource(id);
        role = kRoleSoundEditor;
    } else {
        // The order of the tests matters. Kind 5 ignores the first letter, but for other kinds a
        // leading 'E' or 'B' decides before the tests for kinds 9, 6 and 7, so an effect texture
        // named "E..." is sought in the cutscene packs. A type without a kind gives -1, matches no
        // branch and ends as a miss.
        const std::int32_t kind = getPackResourceKindFromCode(type);
        if (kind == 5) {
            found = sources_->effectNode(id);
            // The effect source is asked first, so its node wins when a cutscene pack holds one of
            // the same name.
            if (!found) found = sources_->cutscenePacked(kind, id);
            role = kRoleEffectDesigner;
        } else if (kind >= 0 && id.chars[0] == 'E') {
            found = sources_->cutscenePacked(kind, id);
            role = kRoleEventPlanner;
        } else if (kind >= 0 && id.chars[0] == 'B') {
            found = sources_->backgroundAnimation(kind, id);
            role = kRoleBackgroundDesigner;
            if (type == kTypeMcb) quiet = true;
        } else if (kind == 9) {
            // Names beginning with 'E' or 'B' were taken by the branches above. Of the rest, one
            // starting with 's' gives the scene's current node whatever follows the letter. No
            // role is set, so a miss is reported with 0.
            found = id.chars[0] == 's' ? sources_->sceneCurrentNode() : sources_->cutscenePacked(kind, id);
        } else if (kind == kKindEffectTexture || kind == kKindEffectModel) {
            // An effect's textures and models are the parts its pack put in this manager's
            // effect graph: without this the effects bridge, which asks the world's graph,
            // would never find them and draw its dummies.
            found = vfxGraph_ && vfxGraph_->rootRef ? vfxGraph_->rootRef->FindResource(&type, Bounded(id), true) : nullptr;
            role = kRoleEffectDesigner;
        }
    }
    if (found) return found;

    // The notice lock from the copy of the list to the last listener told: a listener that
    // is removed meanwhile is not told after its removal has returned.
    ThreadUtil::MutexEx::lock(noticeLock_);
    // This lock is held only while the flag and the list are copied. The copy lets a listener
    // change the list during the calls below without disturbing the loop.
    ThreadUtil::MutexEx::lock(lock_);
    const bool report = !quiet && (flags_ & 1u) != 0 && type != kTypeVins;
    const std::vector<MissingResourceListener*> listeners = report ? listeners_ : std::vector<MissingResourceListener*>{};
    ThreadUtil::MutexEx::unlock(lock_);
    if (!report) {
        ThreadUtil::MutexEx::unlock(noticeLock_);
        return nullptr;
    }
    // Textures get their fallback role before the general one; in the other order the sentinel
    // would already be 0 and this test could not match.
    if (type == kTypeTxb && role == kNoRole) role = kRoleAnyDesigner;
    if (role == kNoRole) role = 0;
    char typeText[5];
    typeCodeText(type, typeText);
    const FixedName startId = start ? Bounded(start->GetResourceId()) : FixedName{};
    if (startId.isEmpty())
        reportDebugError(nullptr, __FILE__, __LINE__, role, "リそースが見つかりません <種別 %s>[%s]", typeText, id.chars);
    else
        reportDebugError(nullptr, __FILE__, __LINE__, role, "リそースが見つかりません <種別 %s>[%s / %s]", typeText,
                         startId.chars, id.chars);
    // Listeners run outside the list's lock: one may look resources up again (the notice
    // lock is re-entrant).
    for (MissingResourceListener* listener : listeners)
        listener->onMissingResource(role, typeText, id.chars, start ? startId.chars : nullptr);
    ThreadUtil::MutexEx::unlock(noticeLock_);
    return nullptr;
}

ResourceNode* ResourceManager::FindChild(const char*, ResourceNode*) {
    // A call to the cutscene view's FindChild ends here too, since that view forwards it.
    plat::os::fatal("ResourceManager: the direct-child search is not available in the game's resource graph");
}

std::int32_t ResourceManager::CountNodesBelow(std::uint32_t kind, ResourceNode* node) { return CountBelow(node, kind); }

std::int32_t ResourceManager::GetNodesBelow(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                            ResourceNode* node, std::int32_t start) {
    return Collect(node, out, max, kind, start);
}

// --- The effect graph ---

ResourceManager::IResourceSceneGraph* ResourceManager::effectGraph() { return vfxGraph_; }
ResourceManager::IResourceSceneGraph* ResourceManager::cutsceneGraph() { return cutGraph_; }

// Takes 0 to 3; another number gives null, as does a manager without an effect graph.
ResourceNode* ResourceManager::effectRoot(std::int32_t which) {
    if (!vfxGraph_) return nullptr;
    switch (which) {
        case 0: return vfxGraph_->rootRef;
        case 1: return vfxGraph_->rootVins;
        case 2: return vfxGraph_->rootMain;
        case 3: return vfxGraph_->rootAcc;
        default: return nullptr;
    }
}

void ResourceManager::setEffectUseMainRoot(bool on) {
    if (vfxGraph_) vfxGraph_->useMainRoot = on;
}

// Two leading ASCII capitals choose rootAcc: "EFflash" goes there, "Eflash" to rootMain. The
// callers must have checked node and vfxGraph_. The place follows from the name alone, so a node's
// id must not change between adding and removing it.
ResourceNode* ResourceManager::placementRoot(const ResourceNode* node) {
    const char* id = node->GetResourceId().chars;
    return IsUpper(id[0]) && IsUpper(id[1]) ? vfxGraph_->rootAcc : vfxGraph_->rootMain;
}

void ResourceManager::addVfxNode(ResourceNode* node) {
    if (!node || !vfxGraph_) return;
    // An instance starts in rootVins even when what it needs is already there; the re-examination
    // a few lines below moves it on in the same call. Type and id must therefore be set before the
    // node is added.
    ResourceNode* parent = node->GetResourceType() == kTypeVins ? vfxGraph_->rootVins : placementRoot(node);
    if (!parent) return;
    parent->AddChild(ReferencePtr<SG::DagNode>(node));
    // A new leaf or instance may be the very one that a waiting instance refers to, so the waiting
    // list is gone through again. Textures and models do not trigger this.
    if (IsEffectPart(node->GetResourceType())) reexamineWaitingInstances();
}

void ResourceManager::reexamineWaitingInstances() {
    ResourceNode* waiting = vfxGraph_->rootVins;
    ResourceNode* main = vfxGraph_->rootMain;
    if (!waiting || !main) return;
    SG::DagNode* child = waiting->GetFirstChild();
    while (child) {
        // The next sibling is read before the move, because AddChild relinks the child under
        // another parent and the loop would otherwise go on in the wrong list.
        SG::DagNode* next = child->GetNextSibling();
        ResourceNode* instance = AsResource(child);
        if (instance) {
            ReferenceCounter references;
            instance->RequestReferences(&references);
            // An instance waits only when it has exactly one reference and that resource is not
            // yet found under rootMain. With none, or with two or more, it moves out at once
            // without a search.
            const bool stays = references.count == 1 &&
                               !main->FindResource(&references.firstType, Bounded(references.firstId), false);
            if (!stays) {
                ReferencePtr<SG::DagNode> keep(child);  // AddChild moves it out of rootVins
                if (ResourceNode* parent = placementRoot(instance)) parent->AddChild(keep);
            }
        }
        child = next;
    }
}

void ResourceManager::removeVfxNode(ResourceNode* node) {
    if (!node || !vfxGraph_) return;
    ResourceNode* parent = placementRoot(node);
    // An instance may still be waiting in rootVins, where its name does not lead, so a miss under
    // the placement root is followed by a try there.
    if (parent && parent->RemoveChild(node)) return;
    if (vfxGraph_->rootVins) vfxGraph_->rootVins->RemoveChild(node);
}

// Adds a "vtex" surface next to the "txb" one made in the constructor. Each successful call adds
// another node and detachMovieSurface takes away one, so the calls belong in pairs.
void ResourceManager::attachMovieSurface() {
    ResourceNode* movie = movieNode_.Get();
    if (!movie) return;
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    R::IResourceNodeFactory* factory = set ? set->GetFactory(&kTypeVtex) : nullptr;
    if (!factory) return;  // the effect bridge's textures come with their subsystem
    ReferencePtr<ResourceNode> surface;
    factory->CreateNodeFromMemory(surface, &kTypeVtex, kMovieSurfaceName, nullptr, 0, 0);
    if (!surface) return;
    surface->SetResourceType(kTypeVtex);
    surface->SetResourceId(FixedName::fromText(kMovieSurfaceName));
    movie->AddChild(ReferencePtr<SG::DagNode>(surface.Get()));
}

void ResourceManager::setMovieTexture(Varn::Kiva::Engine::Dw::RenderInterface::Texture* texture) {
    ResourceNode* movie = movieNode_.Get();
    if (!movie) return;
    const FixedName surfaceName = FixedName::fromText(kMovieSurfaceName);
    if (auto* surface = SG::DownCast<Renderer::TextureResourceNode>(movie->FindChildResource(&kTypeTxb, surfaceName, true))) {
        Renderer::TextureHolder* holder = surface->GetHolder();
        // The holder is made on the first texture and kept. Later calls only put another texture
        // into it, so the surface node stays the same from picture to picture.
        if (!holder) {
            holder = new (Mem::GetGlobalSpace(), kLoaderTag) Renderer::TextureHolder();
            surface->AdoptHolder(holder);
        }
        if (holder) holder->Set(texture, false);
    }
    // The line is printed once at most, and only while the effect surface is attached; the "txb"
    // surface has been updated by then.
    if (movie->FindChildResource(&kTypeVtex, surfaceName, true) && gMovieVtexSaid.First())
        debugPrintf("[ResourceManager] the movie's effect texture cannot take a texture in this build\n");
}

void ResourceManager::detachMovieSurface() {
    ResourceNode* movie = movieNode_.Get();
    if (!movie) return;
    // Asking for "vtex" spares the "txb" surface of the same name, so setMovieTexture goes on
    // working after the detach.
    if (ResourceNode* surface = movie->FindChildResource(&kTypeVtex, FixedName::fromText(kMovieSurfaceName), true))
        movie->RemoveChild(surface);
}

// --- Cutscene packs ---

bool ResourceManager::packNames(const char* path, FixedName* key, FixedName* loadName, char pack[4]) {
    // Derives three values from the path: key is its first 15 characters, pack the letters the
    // alias table gives for that key, and loadName the path without its last three characters. For
    // "ev01_abc" the key is "ev01_abc" and loadName is "ev01_". A path of three characters or
    // fewer leaves loadName empty.
    if (!path) return false;
    const std::size_t length = std::strlen(path);
    *key = FixedName::fromText(path, length < 15 ? length : 15);
    std::memset(pack, 0, 4);
    if (!sources_->cutscenePackAlias(*key, pack)) {
        // The path comes from cutscene data: a pack nobody aliased is reported, not fatal.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleEventPlanner, "リそースが見つかりません <種別 pack>[%s]",
                         key->chars);
        return false;
    }
    // The last byte is forced to zero, so that pack is a terminated text of at most three letters
    // whatever the alias lookup wrote.
    pack[3] = 0;
    *loadName = FixedName::fromText(path, length > 3 ? length - 3 : 0);
    return true;
}

bool ResourceManager::RequestPack(const char* path) {
    FixedName key{};
    FixedName loadName{};
    char pack[4];
    if (!packNames(path, &key, &loadName, pack)) return false;
    if (!loaders_) return false;
    // The lock spans the request and the entry in the pending list. onIdReleased takes the same
    // lock, so a load that finishes at once on another thread cannot report its id before the
    // entry exists; such an entry would never be removed and the pack would never count as loaded.
    ThreadUtil::MutexEx::lock(lock_);
    const std::uint32_t id =
        loaders_->loader(kCutsceneLoader)->requestCutsceneData(loadName, pack, nullptr, true, 0);
    pendingPacks_.push_back(PendingPack{key, id});
    ThreadUtil::MutexEx::unlock(lock_);
    // True means requested, not loaded; the caller polls IsPackLoaded. Two requests for one path
    // make two entries, and the pack counts as loaded once both are gone.
    return true;
}

void ResourceManager::ReleasePack(const char* path) {
    FixedName key{};
    FixedName loadName{};
    char pack[4];
    if (!packNames(path, &key, &loadName, pack) || !loaders_) return;
    ThreadUtil::MutexEx::lock(lock_);
    // The same call as in RequestPack with false in place of true. The id it returns is not kept,
    // so a release adds no pending entry and removes none.
    loaders_->loader(kCutsceneLoader)->requestCutsceneData(loadName, pack, nullptr, false, 0);
    ThreadUtil::MutexEx::unlock(lock_);
}

bool ResourceManager::IsPackLoaded(const char* path) {
    // Loaded here means that no request is pending under this key. A null path or a pack that
    // nobody requested therefore gives true, so the answer has meaning only after RequestPack has
    // returned true.
    if (!path) return true;
    const std::size_t length = std::strlen(path);
    // The key must be cut exactly as in packNames, or no pending entry would match. Paths that
    // share their first 15 characters share one answer.
    const FixedName key = FixedName::fromText(path, length < 15 ? length : 15);
    ThreadUtil::MutexEx::lock(lock_);
    bool loaded = true;
    for (const PendingPack& pending : pendingPacks_)
        if (pending.name == key) loaded = false;
    ThreadUtil::MutexEx::unlock(lock_);
    if (loaded) debugPrintf("load [%s] end \n", path);
    return loaded;
}

// Removes the one entry with this id. An id that is not pending, such as that of a release
// request, changes nothing.
void ResourceManager::onIdReleased(std::uint32_t id) {
    ThreadUtil::MutexEx::lock(lock_);
    for (auto it = pendingPacks_.begin(); it != pendingPacks_.end(); ++it) {
        if (it->taskId == id) {
            pendingPacks_.erase(it);
            break;
        }
    }
    ThreadUtil::MutexEx::unlock(lock_);
}

std::int32_t ResourceManager::pendingPackCount() {
    ThreadUtil::MutexEx::lock(lock_);
    const std::int32_t count = std::int32_t(pendingPacks_.size());
    ThreadUtil::MutexEx::unlock(lock_);
    return count;
}

// Without a registered manager the node is placed nowhere and the caller is not told, so the
// manager has to exist before effect nodes are built.
void attachEffectNode(ResourceNode* node) {
    if (!node) return;
    if (ResourceManager* manager = getResourceManager()) manager->addVfxNode(node);
}

// The constructor installs this function as the effect graph's remover hook. It takes no reference
// to the node, so the caller must keep the node alive during the call.
void detachEffectNode(ResourceNode* node) {
    if (!node) return;
    if (ResourceManager* manager = getResourceManager()) manager->removeVfxNode(node);
}

}  // namespace vireo::loader
