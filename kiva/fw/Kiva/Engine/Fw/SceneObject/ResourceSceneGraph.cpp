/*
 * Turns blocks of resource data into nodes of one tree and keeps, for each actor, a list of trees
 * to search by name. The creating calls that take raw bytes copy them into a heap block first, and
 * they end in CreateNode like the calls that take a handle. CreateNode reads the kind from the
 * header and picks an empty group node, a package subtree or a single node made by the factory
 * registered for that kind. The global asynchronous manager carries a current job between
 * CreateNodeAsync, which sets it, and CreateNode, which reads it and normally clears it. The
 * factory set is global too, so the graph's constructor fills it and its destructor empties the
 * same entries.
 */
#include <Kiva/Engine/Fw/SceneObject/ResourceSceneGraph.h>

#include <Kiva/Engine/Cut/Plugins/CameraResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Dw/ResourceLoader/ResourceData.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/Driver/SoundResourceNode.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace R = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using R::ResourceNode;
using SG::ReferencePtr;
using SG::ResourceAsyncManager;

// The type bytes are packed into one integer that serves as the key for the factory lookup. "VRKT"
// followed by "phb" and a zero byte gives 0x706862, and "PHB" followed by a blank gives the same
// value. A header whose four type bytes are all zero or blank also ends as 0, which is kNoKind.
std::uint32_t KindFromHeader(const void* data, std::size_t size) {
    if (!data || size < 8) return kNoKind;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, "VRKT", 4) != 0) return kNoKind;
    // Tested before the packing below, which would otherwise turn these letters into an ordinary
    // kind. The fourth type byte is not looked at, and a mixed spelling such as "Res" does not
    // match, so it becomes the plain kind 0x726573.
    if (std::memcmp(bytes + 4, "RES", 3) == 0 || std::memcmp(bytes + 4, "res", 3) == 0) return kPackedKind;
    std::uint32_t kind = 0;
    for (int i = 4; i < 8; ++i) {
        unsigned char c = bytes[i];
        // Skipping adds no empty byte to the result, so a three-letter kind has the same value
        // whether it is padded with zeros or blanks.
        if (c == 0 || c == ' ') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        // Four used characters fill all 32 bits, as "hxqf" does, so a kind can't grow beyond four
        // characters.
        kind = (kind << 8) | c;
    }
    return kind;
}

namespace {

constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Fw.SceneObject");

// The node factories this graph registers, in table order. The kinds whose subsystems this
// build lacks are listed without a factory: their blocks go to the set's fallback (a plain
// copy of the data) until the subsystem lands, and each is said once.
struct FactoryEntry {
    // Compared as text in MakeFactory and turned into the registration key by R::MakeTypeCode, so
    // both the constructor and the destructor derive the key from this one string.
    const char* kind;
    const char* absentSubsystem;  // null: registered here
};

constexpr FactoryEntry kFactories[] = {
    {"phb", nullptr}, {"pab", nullptr},
    {"bsb", nullptr}, {"fab", nullptr},
    {"fbib", nullptr}, {"hxqf", nullptr},
    {"veff", nullptr}, {"leaf", nullptr},
    {"vins", nullptr}, {"vmdl", nullptr},
    {"vtex", nullptr}, {"ccb", nullptr},
    {"scb", nullptr}, {"mcb", nullptr},
    {"acb", nullptr}, {"lyb", nullptr},
    {"bhp", nullptr},
};
constexpr std::size_t kFactoryCount = sizeof kFactories / sizeof kFactories[0];

::Varn::Kiva::Engine::SaidOnce gAbsentSaid[kFactoryCount];

// Makes a new factory on each call, so no two kinds share an object even where they share a class.
// The index must be below kFactoryCount. Any kind without a branch of its own drops through to the
// cut scene factory at the end, so a new table row needs its branch here too unless that factory
// is what it should get.
R::IResourceNodeFactory* MakeFactory(std::size_t index) {
    // A collision model ("bhp") is a physics image too.
    if (std::strcmp(kFactories[index].kind, "phb") == 0 || std::strcmp(kFactories[index].kind, "bhp") == 0)
        return new (Mem::GetGlobalSpace(), kTag) Controllers::PhysicsResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "pab") == 0)
        return new (Mem::GetGlobalSpace(), kTag) Controllers::PathResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "bsb") == 0)
        return new (Mem::GetGlobalSpace(), kTag) Controllers::LightProbResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "fab") == 0)
        return new (Mem::GetGlobalSpace(), kTag) Controllers::AttributeResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "lyb") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::Lay::Calyra::Resource::LayoutResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "hxqf") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::Sd::Driver::SoundResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "fbib") == 0)
        return new (Mem::GetGlobalSpace(), kTag) Controllers::IKResourceNodeFactory();
    if (std::strcmp(kFactories[index].kind, "veff") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory();
    // From here on the effect kinds share one factory class with "veff" and differ only in the
    // resource type passed to the constructor.
    if (std::strcmp(kFactories[index].kind, "vtex") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory(
            nullptr, ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex);
    if (std::strcmp(kFactories[index].kind, "vmdl") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory(
            nullptr, ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVmdl);
    if (std::strcmp(kFactories[index].kind, "leaf") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory(
            nullptr, ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeLeaf);
    if (std::strcmp(kFactories[index].kind, "vins") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::KivaVfx::Kax::Factory::EffectResourceNodeFactory(
            nullptr, ::Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVins);
    if (std::strcmp(kFactories[index].kind, "ccb") == 0)
        return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::Cut::Plugins::CameraResourceNodeFactory();
    // "scb", "mcb" and "acb" each get their own object.
    return new (Mem::GetGlobalSpace(), kTag) ::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceNodeFactory();
}

void Report(const char* text, int level) { ::Varn::Kiva::Engine::EngineLog(text, level); }

// Run on the ways out of CreateNode so that a finished request is not picked up as the current job
// by a later, unrelated call. It accepts null because the graph also works without a manager.
void ClearCurrent(ResourceAsyncManager* manager) {
    if (manager) manager->ClearCurrentJob();
}

}  // namespace

// --- ResourceSceneGraph ---

ResourceSceneGraph::ResourceSceneGraph() {
    root_ = new (Mem::GetGlobalSpace(), kTag) R::ResourceRoot(R::NameKey("Root"));
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    // Without a factory set the root still exists and the graph is usable. CreateNode then builds
    // single nodes through its default factory.
    if (!set) return;
    set->SetSceneGraphMark(true);
    for (std::size_t i = 0; i < kFactoryCount; ++i) {
        if (kFactories[i].absentSubsystem) {
            if (gAbsentSaid[i].First()) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "[ResourceSceneGraph] no node factory for \"%s\": %s are not in this build\n",
                              kFactories[i].kind, kFactories[i].absentSubsystem);
                Report(text, 2);
            }
            continue;
        }
        // CreateNode later looks the factory up with the value from KindFromHeader, so this key
        // has to be packed the same way, or the block would go to the default factory.
        set->RegisterFactory(R::MakeTypeCode(kFactories[i].kind), MakeFactory(i));
    }
}

ResourceSceneGraph::~ResourceSceneGraph() {
    // Only the factories registered here go: the drawing engine's own kinds ("skl", "elb"...)
    // must survive one world's end, or the next world's trees would lose them.
    if (R::ResourceFactorySet* set = R::GetResourceFactorySet()) {
        for (const FactoryEntry& entry : kFactories)
            if (!entry.absentSubsystem) set->RegisterFactory(R::MakeTypeCode(entry.kind), nullptr);
    }
    // The tree goes before the copies are freed, because its nodes were given those blocks through
    // SetDataHandle.
    root_.Reset();
    for (IHandle* copy : unmanagedCopies_)
        if (Alt::ISpace* space = copy->GetSpace()) space->FreeHandle(copy);
    unmanagedCopies_.clear();
}

// Every path that adds a node hands ownership to the parent and returns a bare pointer. A null
// parent means the root. Null comes back for a bad header, for a factory that made nothing and for
// a package whose job is still running, so a caller that has to tell these apart goes through
// CreateNodeAsync.
ResourceNode* ResourceSceneGraph::CreateNode(const FixedName& name16, const char* name, IHandle* data,
                                             ResourceNode* parent, std::int32_t) {
    ResourceAsyncManager* manager = SG::GetResourceAsyncManager();
    ResourceAsyncManager::Job* job = manager ? manager->GetCurrentJob() : nullptr;
    if (job) {
        // A second call for the same request builds nothing. It returns whatever node the job
        // holds by now, which can still be null.
        if (ResourceAsyncManager::IsRequested(job)) {
            manager->ClearCurrentJob();
            return ResourceAsyncManager::GetJobNode(job);
        }
        // Marked before any building starts, so that a repeated call takes the branch above and
        // does not add the same resource to the tree twice.
        ResourceAsyncManager::MarkRequested(job);
    }
    if (!parent) parent = root_.Get();
    if (!parent) {  // only when the root could not be allocated
        ClearCurrent(manager);
        return nullptr;
    }

    // No data is a valid request for a plain grouping node, not an error. CreateFromCopy relies on
    // this when it is given a length of 0.
    if (!data) {
        ResourceNode* node = new (Mem::GetGlobalSpace(), kTag) R::ResourceRoot(name16);
        if (node) {
            if (name) node->SetName(name);
            node->SetResourceId(name16);
            parent->AddChild(ReferencePtr<SG::DagNode>(node));
        }
        ClearCurrent(manager);
        return node;
    }

    void* address = data->GetAddress();
    const std::uint32_t size = data->GetSize();
    const std::uint32_t kind = KindFromHeader(address, size);
    // Refused before anything is attached, so a bad block leaves the tree as it was.
    if (kind == kNoKind) {
        ClearCurrent(manager);
        return nullptr;
    }

    if (kind == kPackedKind) {
        ::Varn::Kiva::Engine::Dw::ResourceLoader::ResourceData package(address, size);
        // The parent goes into the builder, and unlike the other two paths there is no AddChild
        // here.
        ResourceNode* node = R::BuildResourceTree(parent, name16, &package);
        if (job) {
            // The subtree is handed to the job before the finished test, because CreateNodeAsync
            // looks at the job's node and tasks to tell a null that means "not ready" from a
            // failure.
            ResourceAsyncManager::SetJobNode(job, node);
            // The node arrives through the request once its tasks are built.
            if (!job->finished) return nullptr;
        }
        ClearCurrent(manager);
        return node;
    }

    // A single block is built completely within this call, so its request has nothing left to wait
    // for and its slot is given back before the factory runs. The job pointer must not be used
    // after this point.
    if (manager && manager->GetCurrentJobIndex() != 0) {
        manager->ReleaseJob(manager->GetCurrentJobIndex());
        manager->ClearCurrentJob();
    }
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    R::IResourceNodeFactory* factory = set ? set->GetFactory(&kind) : nullptr;
    ReferencePtr<ResourceNode> node;
    if (factory) {
        factory->CreateNodeFromMemory(node, &kind, name, address, size, 0);
    } else {
        // Covers both a missing factory set and a kind nobody registered, so an unknown kind still
        // yields a node as long as its header is valid.
        R::DefaultResourceNodeFactory fallback;
        fallback.CreateNodeFromMemory(node, &kind, name, address, size, 0);
    }
    // The factory may leave the reference empty. Then nothing is attached and the call returns
    // null.
    if (node) parent->AddChild(ReferencePtr<SG::DagNode>(node.Get()));
    ClearCurrent(manager);
    return node.Get();  // the parent holds it
}

// Wraps CreateNode and splits its null result into kStillLoading and kFailed. The out pointer is
// written only together with kCreated, so a caller must not read it after the other two results.
std::int32_t ResourceSceneGraph::CreateNodeAsync(ResourceNode** out, std::int32_t request, const FixedName& name16,
                                                 const char* name, IHandle* data, ResourceNode* parent,
                                                 std::int32_t spare) {
    ResourceAsyncManager* manager = SG::GetResourceAsyncManager();
    if (manager) {
        // Request 0 stands for no request. Clearing the current job in that case keeps CreateNode
        // from working on one left over from an earlier call.
        if (request != 0) manager->SetCurrentJob(request);
        else manager->ClearCurrentJob();
    }
    ResourceNode* node = CreateNode(name16, name, data, parent, spare);
    if (node) {
        if (out) *out = node;
        return kCreated;
    }
    // Looked up again by index after CreateNode, since that call may have released the job in the
    // meantime.
    const ResourceAsyncManager::Job* job = manager && request != 0 ? manager->GetJob(request) : nullptr;
    // Loading goes on while the record waits for a subtree that was handed to it.
    const bool loading = job && !job->finished && !job->failed && (job->node || !job->tasks.empty());
    // With a bad header CreateNode never hands a node to the job, so a job that has no tasks
    // either is reported as kFailed, and the caller doesn't wait for something that will not come.
    return loading ? kStillLoading : kFailed;
}

// Shared body of the calls that take raw bytes. The caller's buffer is only read during the call,
// since the node works on a copy in the resource heap. The copy has one owner at the end: the
// node's data handle on success, or nobody, in which case it is freed here.
ResourceNode* ResourceSceneGraph::CreateFromCopy(ResourceNode** out, const FixedName& name16, const char* name,
                                                 const void* bytes, std::uint32_t length, ResourceNode* parent,
                                                 bool async) {
    IHandle* block = nullptr;
    // With length 0 the block stays null and bytes is ignored, so CreateNode makes an empty group
    // node. A positive length with null bytes is refused.
    if (length != 0) {
        if (!bytes) return nullptr;
        Alt::ISpace* heap = Alt::GetResourceSeparateHeap();
        block = heap ? heap->AllocateHandle(length, kDataAlignment, kDataLabel) : nullptr;
        if (!block) {
            Report("[ResourceSceneGraph] no room in the resource heap for a node's data\n", 3);
            return nullptr;
        }
        std::memcpy(block->GetAddress(), bytes, length);
    }
    ResourceNode* node = nullptr;
    if (async) {
        ResourceNode* made = nullptr;
        // Request 0 means there is no job to wait for, so kStillLoading can't come back. A null
        // node is therefore a final failure, and the block can be freed below.
        if (CreateNodeAsync(&made, 0, name16, name, block, parent, 0) == kCreated) node = made;
    } else {
        node = CreateNode(name16, name, block, parent, 0);
    }
    if (block) {
        if (node) {
            // Set only after creation, because CreateNode receives the handle just to read its
            // address and size.
            node->SetDataHandle(block);
            if (!SG::GetResourceAsyncManager()) unmanagedCopies_.push_back(block);
        } else if (Alt::ISpace* space = block->GetSpace()) {
            space->FreeHandle(block);
        }
    }
    if (out) *out = node;
    return node;
}

// Reports only kCreated or kFailed, since the copying path runs without a request and is done when
// it returns.
std::int32_t ResourceSceneGraph::CreateNodeAsyncFromBytes(ResourceNode** out, std::int32_t, const FixedName& name16,
                                                          const char* name, const void* bytes, std::uint32_t length,
                                                          ResourceNode* parent) {
    return CreateFromCopy(out, name16, name, bytes, length, parent, true) ? kCreated : kFailed;
}

ResourceNode* ResourceSceneGraph::CreateNodeFromBytes(const FixedName& name16, const char* name, const void* bytes,
                                                      std::uint32_t length, ResourceNode* parent) {
    return CreateFromCopy(nullptr, name16, name, bytes, length, parent, false);
}

// The one name serves twice: as text for the node and, through R::NameKey, as its fixed key.
ResourceNode* ResourceSceneGraph::AddNode(const char* name, const void* bytes, std::uint32_t length,
                                          ResourceNode* parent) {
    return CreateNodeFromBytes(R::NameKey(name), name, bytes, length, parent);
}

// Without a manager the result is 0, the value CreateNodeAsync takes as no request, so a caller
// can pass it on unchanged and gets a direct build.
std::int32_t ResourceSceneGraph::RegisterRequest(const void* description) {
    ResourceAsyncManager* manager = SG::GetResourceAsyncManager();
    return manager ? manager->CreateJob(description) : 0;
}

void ResourceSceneGraph::ReleaseRequest(std::int32_t index) {
    if (ResourceAsyncManager* manager = SG::GetResourceAsyncManager()) manager->ReleaseJob(index);
}

void ResourceSceneGraph::RemoveNode(ResourceNode* node) {
    if (!node || node == root_.Get()) {
        Report(node ? "[ResourceSceneGraph] RemoveNode: the root stays\n" : "[ResourceSceneGraph] RemoveNode: no node\n",
               2);
        return;
    }
    // This gives up the parent's hold on the node, so a bare pointer from CreateNode must not be
    // used afterwards unless the caller keeps a reference of its own.
    node->Detach();
}

ResourceNode* ResourceSceneGraph::FindNodeBelow(const FixedName& name, std::uint32_t kind, ResourceNode* node) {
    ResourceNode* start = node ? node : root_.Get();
    return start ? start->FindResource(&kind, name, true) : nullptr;
}

// Looks at direct children only and compares the text name, not the fixed key. The first match in
// sibling order wins, so a later child of the same name is not reachable this way. Children that
// are not resource nodes are passed over.
ResourceNode* ResourceSceneGraph::FindChild(const char* name, ResourceNode* node) {
    ResourceNode* start = node ? node : root_.Get();
    if (!start || !name) return nullptr;
    for (SG::DagNode* child = start->GetFirstChild(); child; child = child->GetNextSibling()) {
        auto* resource = SG::DownCast<ResourceNode>(child);
        if (resource && std::strcmp(resource->GetName(), name) == 0) return resource;
    }
    return nullptr;
}

// --- ReferenceResource ---

ReferenceResource::ReferenceResource(IResourceSceneGraph* sceneGraph) : sceneGraph_(sceneGraph) {}

ReferenceResource::~ReferenceResource() {
    // A listener may remove itself while it is told.
    const std::vector<IReferenceResourceListener*> listeners = listeners_;
    for (IReferenceResourceListener* listener : listeners) listener->OnReferenceResourceReleased(this);
    ClearReferences();
}

// Counts what the scene graph reports and leaves the referenced trees out. No scene graph gives 0.
std::int32_t ReferenceResource::GetResourceCount(std::uint32_t kind) {
    const std::int32_t count = sceneGraph_ ? sceneGraph_->GetResourceCount(kind) : 0;
    return count < 0 ? 0 : count;
}

ResourceNode* ReferenceResource::GetReference(std::int32_t index) {
    if (index < 0 || index >= GetReferenceCount()) return nullptr;
    return references_[std::size_t(index)].Get();
}

// The first hit ends the search, so a resource in the scene graph hides one of the same name in a
// reference, and an earlier reference hides a later one. ResourceSceneGraph answers FindNode with
// null, so with that graph the references decide.
ResourceNode* ReferenceResource::FindResource(std::uint32_t kind, const ::FixedName& name) {
    if (sceneGraph_) {
        if (ResourceNode* node = sceneGraph_->FindNode(name, kind)) return node;
    }
    // Each entry is used without a null test, which holds because AddReference turns null away.
    for (const ReferencePtr<ResourceNode>& reference : references_) {
        if (ResourceNode* node = reference->FindResource(&kind, name, false)) return node;
    }
    return nullptr;
}

std::int32_t ReferenceResource::GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                             std::int32_t start) {
    const std::int32_t count = sceneGraph_ ? sceneGraph_->GetResources(out, max, kind, start) : 0;
    return count < 0 ? 0 : count;
}

void ReferenceResource::AddReference(ResourceNode* node, std::int32_t position) {
    if (!node) return;
    // With three references, position 10 becomes 3 and appends, while -1 becomes 0 and puts the
    // node in front, where FindResource tries it first.
    const std::int32_t at = std::clamp(position, 0, GetReferenceCount());
    // Duplicates are not filtered, so a node added twice takes two entries.
    references_.insert(references_.begin() + at, ReferencePtr<ResourceNode>(node));
}

// Drops every entry of the node, however often it was added, and keeps the search order of the
// rest. A node that isn't listed changes nothing.
void ReferenceResource::RemoveReference(ResourceNode* node) {
    if (!node) return;
    references_.erase(std::remove_if(references_.begin(), references_.end(),
                                     [node](const ReferencePtr<ResourceNode>& r) { return r.Get() == node; }),
                      references_.end());
}

void ReferenceResource::ClearReferences() {
    // Released one by one from a moved-out list, so a release that runs code finds this list
    // already empty.
    std::vector<ReferencePtr<ResourceNode>> released;
    released.swap(references_);
}

// Adding the same listener twice keeps one entry, so it is told once on destruction. The result is
// true either way and does not say whether anything was added.
bool ReferenceResource::AddListener(IReferenceResourceListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
    return true;
}

// An unknown listener is ignored and still gives true. The listener itself is not touched, only
// its entry in the list.
bool ReferenceResource::RemoveListener(IReferenceResourceListener* listener) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
    return true;
}

// Only sets capacity aside. Zero and negative counts are ignored, as a negative one would turn
// into a huge size in the conversion.
void ReferenceResource::ReserveListeners(std::int32_t count) {
    if (count > 0) listeners_.reserve(std::size_t(count));
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
