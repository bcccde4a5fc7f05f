/*
 * Loads action packs in two halves and keeps what they contain findable by pack, type and entry
 * name. The first reference to a (pack, type) reads its files on the calling thread and queues a
 * request; runActionRequests then builds the request at the head in time slices, publishes the
 * container and settles its memory blocks. Dropping the last reference sends an unload to the main
 * thread. The request list is shared by the loaders and has its own lock, while each loader's
 * containers and node lists are guarded by its tablesLock_. The last part keeps a table of
 * background animation names and values.
 */
#include <app/common/loader/ActionLoader.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/loader/CutSceneDataLoader.h>
#include <app/common/loader/LipSyncResourceLoader.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/loader/LoaderLocal.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo::loader {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kActionFileCategory = 1;
constexpr std::int32_t kBgAnimFileCategory = 2;
constexpr std::int32_t kStreamCategory = 5;
constexpr std::int32_t kKindBsb = 14;
constexpr std::int32_t kKindTrain = 15;
constexpr std::int32_t kKindEffectInstance = 9;
constexpr const char* kMotionLabel = "Vireo.Resource.Motion";
constexpr const char* kStreamLabel = "Vireo.Resource.Chr";

// A hook may be null, so each is tested before it is called. A new call through this struct needs
// the same test.
ActionLoaderServices gServices;
Varn::Kiva::Engine::SaidOnce gNoGroupFactory;

// Packs the first three characters, at most, into the word's lowest addresses so that types
// compare as integers. On a little-endian host "y1" gives 0x3179. A null or empty type gives 0,
// which findContainer takes as "any type".
std::uint32_t packTypeWord(const char* type) {
    std::uint32_t word = 0;
    if (type)
        for (int i = 0; i < 3 && type[i]; ++i) reinterpret_cast<char*>(&word)[i] = type[i];
    return word;
}

bool emptyType(const char* type) { return !type || !type[0]; }

// Copies up to three characters of a type text.
void copyType(char out[4], const char* type) {
    // Clearing all four bytes first guarantees a terminator, since at most three characters are
    // copied.
    std::memset(out, 0, 4);
    if (type)
        for (int i = 0; i < 3 && type[i]; ++i) out[i] = type[i];
}

// The global request list of every action loader: one lock, created by the first loader.
struct RequestList {
    ThreadUtil::MutexEx lock;
    ActionRequest* head = nullptr;
    ActionRequest* tail = nullptr;
    std::uint32_t count = 0;
};
// The call_once guard creates the lock a single time even when two threads construct loaders
// together; later callers get the finished list.
RequestList& requests() {
    static RequestList list;
    static std::once_flag created;
    std::call_once(created, [] {
        ThreadUtil::MutexEx::prepare(&list.lock);
        ThreadUtil::MutexEx::create(&list.lock);
    });
    return list;
}

// The flag records which allocator served the block. freeParams needs it, because the block itself
// does not tell where it came from, so callers store it in the block's fromQueue field.
void* allocParams(std::size_t size, bool* fromQueue) {
    if (DelegateQueue* queue = loaderMainQueue()) {
        *fromQueue = true;
        return queue->allocWork(static_cast<std::uint32_t>(size), 0);
    }
    *fromQueue = false;
    return ::operator new(size);
}

void freeParams(void* block, bool fromQueue) {
    if (fromQueue) {
        if (DelegateQueue* queue = loaderMainQueue()) {
            queue->freeWork(block, 0);
            return;
        }
    }
    ::operator delete(block);
}

// Makes the node that groups a pack's resources, taking the build services' factory set before the
// global one. Null is a legal result: the pack's list then has no node and is compared and hashed
// by name instead.
ResourceNode* createGroupNode(const FixedName& pack) {
    static constexpr std::uint32_t kTypeXwd = SGR::MakeTypeCode("xwd");
    const PackBuildServices build = getPackBuildServices();
    SGR::ResourceFactorySet* factories = build.factories ? build.factories : SGR::GetResourceFactorySet();
    SGR::IResourceNodeFactory* factory = factories ? factories->GetFactory(&kTypeXwd) : nullptr;
    if (!factory) {
        if (gNoGroupFactory.First()) debugPrintf("[Action] no \"xwd\" factory: packs have no group node\n");
        return nullptr;
    }
    SG::ReferencePtr<ResourceNode> holder;
    factory->CreateNodeFromMemory(holder, &kTypeXwd, pack.c_str(), nullptr, 0, 0);
    ResourceNode* node = holder.Get();
    if (!node) return nullptr;
    node->AddRef();  // the list's reference, carried past the holder
    node->SetResourceId(SGR::NameKey(pack.c_str()));
    return node;
}

// Links live in a fixed pool. Running out stops the program here, so callers use the result
// without a test; a link goes back through listLinkPool().free, not delete.
LoaderListLink* newLink(PackedResourceDataContainer* container) {
    void* memory = listLinkPool().allocate();
    if (!memory) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Action] list links exhausted (%u)",
                         kListLinkPoolSize);
        plat::os::fatal("action pack list links exhausted");
    }
    return new (memory) LoaderListLink{nullptr, nullptr, container};
}

// LoaderListLink and GfListNode share their first two words.
Gf::GfListNode* asNode(LoaderListLink* link) { return reinterpret_cast<Gf::GfListNode*>(link); }
// Valid only for nodes that came from newLink: payload lies behind the two shared words, where a
// plain list node has nothing of the kind.
LoaderListLink* asLink(Gf::GfListNode* node) { return reinterpret_cast<LoaderListLink*>(node); }
static_assert(offsetof(LoaderListLink, next) == 0 && offsetof(LoaderListLink, prev) == sizeof(void*),
              "a list link is laid out as a list node");

}  // namespace

void setActionLoaderServices(const ActionLoaderServices& services) { gServices = services; }

// Joins the type's first two characters and the name: "a1" and "walk" give "a1walk". At most 13
// characters of the name are taken, so 2 + 13 still leaves the last of the 16 bytes as terminator.
// An empty type puts a zero in front, and the result then has length 0.
FixedName makeActionEntryName(const char* type, const FixedName& name) {
    char text[16] = {};
    text[0] = type && type[0] ? type[0] : 0;
    text[1] = type && type[0] ? type[1] : 0;
    const std::size_t length = strnlen(name.chars, 13);
    std::memcpy(text + 2, name.chars, length);
    return FixedName::fromText(text, std::strlen(text));
}

// Takes the two type characters off again, so "a1walk" gives "walk". An entry name of two
// characters or fewer has nothing behind the type and gives the empty name.
FixedName stripActionEntryType(const FixedName& entryName) {
    const std::size_t length = strnlen(entryName.chars, FixedName::kMaxLength);
    if (length <= 2) return FixedName{};
    return FixedName::fromText(entryName.chars + 2, length - 2);
}

// Reads two capital letters as a base-26 number and halves it, so two neighbouring codes share one
// type. "BC" is 1 * 26 + 2 = 28, halved 14, which gives "b4"; "BD" is 29 and gives "b4" too.
// Anything that does not start with two capitals leaves the type empty.
void makeTypeFromLetters(const char* letters, char out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!letters || letters[0] < 'A' || letters[0] > 'Z' || letters[1] < 'A' || letters[1] > 'Z') return;
    const int n = ((letters[0] - 'A') * 26 + (letters[1] - 'A')) / 2;
    out[0] = static_cast<char>('a' + n / 10);
    out[1] = static_cast<char>('0' + n % 10);
}

// The nodes decide when both sides have one; a key built from a name alone falls back to comparing
// names.
bool ActionPackResourceNodeList::isEqual(const ActionPackResourceNodeList* key) const {
    if (node && key->node) return node == key->node;
    return name == key->name;
}

// Folds the upper half of the address into the lower and drops the four lowest bits, which hardly
// differ between aligned objects and would crowd the buckets. A folded value of 0x1230 gives
// 0x123. The bucket therefore follows the node's address, not the pack name, unless there is no
// node.
std::uint32_t ActionPackResourceNodeList::getHash() const {
    if (!node) return FixedName::hash(name);
    const auto bits = reinterpret_cast<std::uintptr_t>(node);
    return static_cast<std::uint32_t>(bits ^ (bits >> 32)) >> 4;
}

// The 40-byte work block of the delegates (larger with 8-byte pointers).
struct ActionDelegateParams {
    FixedName pack;
    // An empty type in an unload block means every pack of the loader.
    char type[4];
    ActionLoaderBase* loader;
    // A raw address inside the data block. load goes on reading through it after dataBlock below
    // has been handed to the container and set to null.
    std::uint8_t* package;
    // The request owns both blocks until load gives them to a container and nulls these fields.
    // Whatever is still set when finish runs has no other owner and is freed there.
    MovableHandle* dataBlock;
    MovableHandle* textureBlock;
    std::uint32_t packageSize;
    std::uint32_t textureSize;
    bool fromQueue;
};

struct ActionLoadJob {
    // Set when nothing is left to build: either the container was published, or one for the same
    // pack and type was there already.
    std::uint32_t done = 0;
    std::uint32_t nextEntry = 0;
    // Null until the first slice has run, and it stays null when the pack turned out to be present
    // already.
    PackedResourceDataContainer* container = nullptr;
    // Usable between slices only because loadingJobs of the list is raised while the job builds.
    ActionPackResourceNodeList* list = nullptr;
    // The number given to loadPack; finish uses it to choose a memory category.
    std::int32_t value = 0;
    bool unloadAfterBuild = false;  // its (pack, type) was unloaded while it was still building
};

using ActionStep = std::uint32_t (*)(ActionDelegateParams* params, std::int32_t value, ActionLoadJob* job);

struct ActionRequest {
    ActionRequest* next;
    ActionRequest* previous;
    // Returns 0 to be called again later and nonzero when the work is complete, after which the
    // completion runs once.
    ActionStep step;
    ActionStep completion;
    ActionDelegateParams* params;
    // Passed to both steps, which ignore it; the caller's number travels in the job.
    std::int32_t value;
    ActionLoadJob* job;
};

// The main-thread halves, with access to the loader's tables.
struct ActionDelegate {
    static std::uint32_t load(ActionDelegateParams* params, std::int32_t value, ActionLoadJob* job);
    static std::uint32_t finish(ActionDelegateParams* params, std::int32_t value, ActionLoadJob* job);
    // Takes the parameter block as an integer because the delegate queue passes plain words. It
    // frees the block, so the sender must not touch it after posting.
    static std::uintptr_t unload(std::uintptr_t params, std::uintptr_t, std::uintptr_t);
    static void discard(ActionRequest* request);
};

// --- ActionLoaderBase ---

ActionLoaderBase::ActionLoaderBase() {
    requests();
    ThreadUtil::MutexEx::prepare(&tablesLock_);
    ThreadUtil::MutexEx::create(&tablesLock_);
}

ActionLoaderBase::~ActionLoaderBase() {
    // Requests of this loader still waiting go with it.
    RequestList& list = requests();
    for (;;) {
        ThreadUtil::MutexEx::lock(&list.lock);
        // The search runs under the list lock but discard runs outside it, because discard takes
        // that lock itself. As discard also unlinks the request, each round starts again from the
        // head until none of this loader's requests is left.
        ActionRequest* mine = list.head;
        while (mine && mine->params->loader != this) mine = mine->next;
        ThreadUtil::MutexEx::unlock(&list.lock);
        if (!mine) break;
        ActionDelegate::discard(mine);
    }
    ThreadUtil::MutexEx::lock(&tablesLock_);
    // Comes after the requests are gone: discarding them has given back their loadingJobs counts,
    // so no list is held any more and each can be deleted here.
    unloadEverythingNoLock();
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    ThreadUtil::MutexEx::destroy(&tablesLock_);
    lock();
    setAllCounts(0);
    unlock();
}

// Takes a reference without loading anything. When the reference existed before, the caller's type
// text is cleared, which tells the caller that there is nothing left to load for it. The result is
// 1 in both cases and 0 only for an empty type.
std::int32_t ActionLoaderBase::addPackReference(const FixedName& pack, char* type) {
    if (emptyType(type)) return 0;
    lock();
    const std::int32_t existed = addReference(pack, type, -1);
    unlock();
    if (existed) std::memset(type, 0, 3);
    return 1;
}

// Only the call that creates the reference reads files. Null means that no request was queued: the
// type was empty, the pack was referenced already, or the package could not be read or relocated.
// A request that is returned still has to be built by runActionRequests.
ActionRequest* ActionLoaderBase::loadPack(const FixedName& pack, const char* type, std::int32_t value) {
    if (emptyType(type)) return nullptr;
    lock();
    const std::int32_t existed = addReference(pack, type, -1);
    unlock();
    if (existed) return nullptr;

    auto* job = new ActionLoadJob;
    job->value = value;
    AppGameMemoryStateChecker* checker = loaderMemoryChecker();

    // The texture file streams first; a stream that cannot start is dropped.
    MovableHandle* streamBlock = nullptr;
    std::uint32_t streamSize = 0;
    const std::uint64_t textureId = getTextureFileId(pack, type);
    if (usesTextureStream() && textureId != kNoneFileId) {
        TextureStreamReadListener stream(kStreamCategory, textureId, nullptr);
        stream.setLabel(kStreamLabel);
        stream.setNoWait(packNoWait_ != 0);
        if (stream.preAllocHandle() > 0) {
            stream.read();
            // A failed read leaves streamBlock null, and the pack goes on loading without its
            // texture block.
            if (stream.streamError() != 0) {
                stream.unlockHandle();
                stream.releaseHandle();
            } else {
                streamBlock = stream.handle();
                streamSize = static_cast<std::uint32_t>(stream.handleSize());
            }
        }
    }
    // Undoes a stream that no request will own. Its size leaves the video count of the same
    // category, and the block is unlocked before it is freed.
    auto dropStream = [&] {
        if (!streamBlock) return;
        if (checker) checker->addVideoMemory(kStreamCategory, -static_cast<std::int32_t>(streamSize));
        streamBlock->Unlock();
        freeMovableHandle(streamBlock);
    };

    LoaderFileMemoryAllocatorResource allocator(Alt::GetResourceSeparateHeap(), kMotionLabel);
    allocator.setNoWait(packNoWait_ != 0);
    std::int32_t size = 0;
    auto* package =
        static_cast<std::uint8_t*>(io::FileController::loadById(getPackFileId(pack, type), &size, &allocator, 0, -1));
    MovableHandle* block = package ? allocator.takeHandle() : nullptr;
    // A buffer that relocate refuses is freed at once and block is nulled, so it joins the path of
    // a failed read below.
    if (package && block && !ds::XkqPackage::relocate(package, static_cast<std::uint32_t>(size))) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Action] <%s/%s> is no package", pack.c_str(), type);
        block->Unlock();
        freeMovableHandle(block);
        block = nullptr;
    }
    if (!block) {
        lock();
        // Gives back the reference taken at the top. Without this, the next loadPack for the same
        // key would find it existing and return without trying to read the file again.
        release(pack, type);
        unlock();
        dropStream();
        delete job;
        return nullptr;
    }

    bool fromQueue = false;
    auto* params = static_cast<ActionDelegateParams*>(allocParams(sizeof(ActionDelegateParams), &fromQueue));
    // The block is raw and not zeroed here, so each field has to be assigned. A field added to the
    // struct needs its line here as well.
    params->pack = pack;
    copyType(params->type, type);
    params->loader = this;
    params->package = package;
    params->dataBlock = block;
    params->textureBlock = streamBlock;
    params->packageSize = static_cast<std::uint32_t>(size);
    params->textureSize = streamSize;
    params->fromQueue = fromQueue;

    auto* request = new ActionRequest{nullptr, nullptr, &ActionDelegate::load, &ActionDelegate::finish, params, 0, job};
    RequestList& list = requests();
    ThreadUtil::MutexEx::lock(&list.lock);
    // Appending at the tail makes requests build in the order they were queued, across all
    // loaders.
    request->previous = list.tail;
    if (list.tail)
        list.tail->next = request;
    else
        list.head = request;
    list.tail = request;
    ++list.count;
    ThreadUtil::MutexEx::unlock(&list.lock);
    // runActionRequests deletes the request when it completes, so a caller should keep this
    // pointer only as a token for isActionRequestPending and not read through it.
    return request;
}

// Drops one reference, and only the last one starts an unload. The result is 1 only when the last
// reference went and wait is false; a waiting call returns 0 although its unload was sent too.
std::int32_t ActionLoaderBase::unloadPack(const FixedName& pack, const char* type, bool wait) {
    if (emptyType(type)) return 0;
    lock();
    const std::int32_t last = release(pack, type);
    unlock();
    if (!last) return 0;
    bool fromQueue = false;
    auto* params = static_cast<ActionDelegateParams*>(allocParams(sizeof(ActionDelegateParams), &fromQueue));
    // Zeroing leaves the block pointers null: an unload carries only a key and a loader, no memory
    // of its own.
    std::memset(static_cast<void*>(params), 0, sizeof *params);
    params->pack = pack;
    copyType(params->type, type);
    params->loader = this;
    params->fromQueue = fromQueue;
    const auto word = reinterpret_cast<std::uintptr_t>(params);
    if (wait) {
        callOnMainThread(&ActionDelegate::unload, word, 0);
        return 0;
    }
    if (DelegateQueue* queue = loaderMainQueue())
        queue->postQueued(&ActionDelegate::unload, nullptr, word, 0, 0);
    else
        ActionDelegate::unload(word, 0, 0);
    return 1;
}

// The zeroed type is the message here: the unload delegate reads an empty type as a request to
// clear all the tables.
void ActionLoaderBase::unloadAllPacks() {
    bool fromQueue = false;
    auto* params = static_cast<ActionDelegateParams*>(allocParams(sizeof(ActionDelegateParams), &fromQueue));
    std::memset(static_cast<void*>(params), 0, sizeof *params);
    params->loader = this;
    params->fromQueue = fromQueue;
    callOnMainThread(&ActionDelegate::unload, reinterpret_cast<std::uintptr_t>(params), 0);
}

// Like the other lookups that take no lock, this expects the caller to hold tablesLock_, and the
// result is good only for as long as the lock is held.
ActionPackResourceNodeList* ActionLoaderBase::findNodeList(const FixedName& pack) {
    // Lists are hashed by their node: a name visits every bucket.
    for (Gf::GfList& bucket : nodeLists_)
        for (Gf::GfListNode* n = bucket.head; n; n = n->next) {
            // The cast goes down through the hashed base one class at a time so that the compiler
            // applies the right base offsets; a reinterpret_cast would not.
            auto* list = static_cast<ActionPackResourceNodeList*>(
                static_cast<Gf::GfHashedNodeBase<ActionPackResourceNodeList>*>(n));
            if (list->name == pack) return list;
        }
    return nullptr;
}

ActionPackResourceNodeList* ActionLoaderBase::removeNodeList(const FixedName& pack) {
    for (Gf::GfList& bucket : nodeLists_)
        for (Gf::GfListNode* n = bucket.head; n; n = n->next) {
            auto* list = static_cast<ActionPackResourceNodeList*>(
                static_cast<Gf::GfHashedNodeBase<ActionPackResourceNodeList>*>(n));
            if (list->name != pack) continue;
            // The list is only unlinked. It passes to the caller, who has to delete it and unload
            // its node.
            bucket.remove(list);
            return list;
        }
    return nullptr;
}

// Buckets are chosen by pack name alone, so containers of one pack with different types share a
// bucket and a single walk meets them all. Masking with kActionBuckets - 1 acts as a remainder
// only while that constant is a power of two.
PackedResourceDataContainer* ActionLoaderBase::findContainer(const FixedName& pack, const char* type) {
    const std::uint32_t word = packTypeWord(type);
    for (Gf::GfListNode* n = containers_[FixedName::hash(pack) & (kActionBuckets - 1)].head; n; n = n->next) {
        auto* c = static_cast<PackedResourceDataContainer*>(
            static_cast<Gf::GfHashedNodeBase<PackedResourceDataContainer>*>(n));
        if (c->name() != pack) continue;
        // A type word of 0 on either side matches anything. unloadOneNoLock relies on this when it
        // asks with a null type whether the pack has any container left.
        if (word == 0 || c->type() == 0 || c->type() == word) return c;
    }
    return nullptr;
}

// Reads the container's type from the entry name itself: "a1walk" is looked up in the container of
// type "a1". Names of effect instances carry no such prefix, so their type is computed from the
// first two letters, "BC" leading to "b4". tablesLock_ must be held.
ResourceNode* ActionLoaderBase::findResourceNode(std::int32_t kind, const FixedName& pack, const FixedName& entryName) {
    char type[3] = {entryName.chars[0], entryName.chars[1], 0};
    if (kind == kKindEffectInstance) makeTypeFromLetters(entryName.chars, type);
    PackedResourceDataContainer* container = findContainer(pack, type);
    if (!container) return nullptr;
    PackedResourceData* record = container->findResource(kind, entryName);
    return record ? record->node() : nullptr;
}

// Takes the first match in bucket order, whatever its pack. A record that matches but has no node
// does not end the search, since the loops test found and not the record.
ResourceNode* ActionLoaderBase::findNodeInAllContainers(std::int32_t kind, const FixedName& entryName) {
    ThreadUtil::MutexEx::lock(&tablesLock_);
    ResourceNode* found = nullptr;
    for (Gf::GfList& bucket : containers_) {
        for (Gf::GfListNode* n = bucket.head; n && !found; n = n->next) {
            auto* c = static_cast<PackedResourceDataContainer*>(
                static_cast<Gf::GfHashedNodeBase<PackedResourceDataContainer>*>(n));
            if (PackedResourceData* record = c->findResource(kind, entryName)) found = record->node();
        }
        if (found) break;
    }
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return found;
}

// Counts finished containers only, because load puts a container into its bucket after the last
// entry has been built.
std::uint32_t ActionLoaderBase::containerCount() {
    ThreadUtil::MutexEx::lock(&tablesLock_);
    std::uint32_t n = 0;
    for (const Gf::GfList& bucket : containers_) n += bucket.count;
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return n;
}

std::uint32_t ActionLoaderBase::nodeListCount() {
    ThreadUtil::MutexEx::lock(&tablesLock_);
    std::uint32_t n = 0;
    for (const Gf::GfList& bucket : nodeLists_) n += bucket.count;
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return n;
}

// More than a query: a match is also marked so that finish unloads it once it is built. The caller
// holds tablesLock_ and the list lock is taken inside it. Nothing here nests the two the other way
// round, and new code must keep that order or two threads could block each other.
bool ActionLoaderBase::loadingNoLock(const FixedName& pack, const char* type) {
    RequestList& list = requests();
    const std::uint32_t word = packTypeWord(type);
    bool found = false;
    ThreadUtil::MutexEx::lock(&list.lock);
    for (ActionRequest* r = list.head; r && !found; r = r->next) {
        if (r->params->loader != this || r->params->pack != pack || packTypeWord(r->params->type) != word) continue;
        r->job->unloadAfterBuild = true;
        found = true;
    }
    ThreadUtil::MutexEx::unlock(&list.lock);
    return found;
}

// Runs the unregister hooks while the data block is still in place, then releases the resources
// and takes the container out of its bucket. The container object survives, so the caller has to
// call destroy afterwards.
void ActionLoaderBase::releaseContainerResources(PackedResourceDataContainer* container) {
    if (container->dataBlock) {
        if (gServices.unregisterBsbData) gServices.unregisterBsbData(container->dataBlock);
        if (gServices.unregisterTrainData) gServices.unregisterTrainData(container->dataBlock);
    }
    container->releaseResources();
    Gf::GfList& bucket = containers_[FixedName::hash(container->name()) & (kActionBuckets - 1)];
    // Compares addresses, so a container that is in no bucket passes through unharmed.
    for (Gf::GfListNode* n = bucket.head; n; n = n->next)
        if (n == static_cast<Gf::GfHashedNodeBase<PackedResourceDataContainer>*>(container)) {
            bucket.remove(n);
            break;
        }
}

// Hands the names of the records of kinds 1 and 2, without their type prefix, to the hook. It
// reads the container's records, so it must run before releaseContainerResources.
void ActionLoaderBase::detachActionPackClips(const char* type, const FixedName& pack,
                                             PackedResourceDataContainer* container) {
    if (!gServices.detachClips) return;
    FixedName clips[256];
    std::int32_t count = 0;
    // Records are chained by pool index from the last added back to the first, and kPackChainNone
    // marks the end.
    for (PackedResourceData* r = container->lastAdded(); r;) {
        if ((r->kind() == 1 || r->kind() == 2) && count < 256) clips[count++] = stripActionEntryType(r->name());
        const std::uint32_t previous = r->chainIndex();
        r = previous == kPackChainNone ? nullptr : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
    }
    gServices.detachClips(pack, type, clips, count);
}

// Unloads one container, or marks its pending request when it is still being built, and then drops
// the pack's list once nothing uses it. With containers "a1" and "b2", unloading "a1" leaves the
// list because "b2" is still found; unloading "b2" then removes the list and its group node.
void ActionLoaderBase::unloadOneNoLock(const FixedName& pack, const char* type) {
    PackedResourceDataContainer* container = findContainer(pack, type);
    if (container) {
        char text[4];
        copyType(text, type);
        detachActionPackClips(text, pack, container);
        releaseContainerResources(container);
        // The pack's list holds a link to the container as well. It has to go before destroy, or
        // findInContainersOf would follow a payload that no longer exists.
        if (ActionPackResourceNodeList* list = findNodeList(pack)) {
            for (Gf::GfListNode* n = list->containers.head; n; n = n->next) {
                if (asLink(n)->payload != container) continue;
                list->containers.remove(n);
                listLinkPool().free(n);
                break;
            }
        }
        container->destroy();
    } else if (loadingNoLock(pack, type)) {
        // Still building: its build links into the list when it ends, and the unload
        // follows then.
        return;
    }
    ActionPackResourceNodeList* list = findNodeList(pack);
    // A list stays while a load job still holds it.
    if (!list || findContainer(pack, nullptr) || list->loadingJobs > 0) return;
    removeNodeList(pack);
    unloadResourceNode(list->node);
    delete list;
}

// Works in three passes: clips are detached from all containers while the resources are still
// alive, then the containers are released, then the lists go. Containers in the middle of a build
// are in no bucket yet and are not touched.
void ActionLoaderBase::unloadEverythingNoLock() {
    for (Gf::GfList& bucket : containers_)
        for (Gf::GfListNode* n = bucket.head; n; n = n->next) {
            auto* c = static_cast<PackedResourceDataContainer*>(
                static_cast<Gf::GfHashedNodeBase<PackedResourceDataContainer>*>(n));
            char type[4] = {};
            const std::uint32_t word = c->type();
            std::memcpy(type, &word, 3);
            detachActionPackClips(type, c->name(), c);
        }
    for (Gf::GfList& bucket : containers_)
        while (bucket.head) {
            auto* c = static_cast<PackedResourceDataContainer*>(
                static_cast<Gf::GfHashedNodeBase<PackedResourceDataContainer>*>(bucket.head));
            // Also removes the container from the bucket, which is what moves bucket.head on and
            // ends the loop.
            releaseContainerResources(c);
            c->destroy();
        }
    for (Gf::GfList& bucket : nodeLists_) {
        Gf::GfListNode* n = bucket.head;
        while (n) {
            auto* list = static_cast<ActionPackResourceNodeList*>(
                static_cast<Gf::GfHashedNodeBase<ActionPackResourceNodeList>*>(n));
            // The next node is read now because the list may be deleted further down.
            n = n->next;
            // The containers behind these links were destroyed above, so the links are emptied
            // even for a list that stays.
            while (list->containers.head) {
                Gf::GfListNode* link = list->containers.head;
                list->containers.remove(link);
                listLinkPool().free(link);
            }
            // A running load job still holds a pointer to this list and will add its container to
            // it, so the list and its node must survive.
            if (list->loadingJobs > 0) continue;
            bucket.remove(list);
            unloadResourceNode(list->node);
            delete list;
        }
    }
}

// Only compares addresses and does not read through the pointer, so it may be asked about a
// request that has already been deleted. A request counts as pending until its completion has run.
bool ActionLoaderBase::isActionRequestPending(const ActionRequest* request) {
    if (!request) return false;
    RequestList& list = requests();
    ThreadUtil::MutexEx::lock(&list.lock);
    bool found = false;
    for (ActionRequest* r = list.head; r && !found; r = r->next) found = r == request;
    ThreadUtil::MutexEx::unlock(&list.lock);
    return found;
}

std::uint32_t ActionLoaderBase::pendingRequestCount() {
    RequestList& list = requests();
    ThreadUtil::MutexEx::lock(&list.lock);
    const std::uint32_t n = list.count;
    ThreadUtil::MutexEx::unlock(&list.lock);
    return n;
}

namespace {
// A missing neighbour means the request was at that end, so head or tail moves instead. The
// request itself is left for the caller to delete.
void unlinkRequestNoLock(RequestList& list, ActionRequest* request) {
    if (request->previous)
        request->previous->next = request->next;
    else
        list.head = request->next;
    if (request->next)
        request->next->previous = request->previous;
    else
        list.tail = request->previous;
    --list.count;
}
}  // namespace

// Gives the request at the head one step per call. An unfinished one stays at the head and
// continues on the next call, while those behind it wait. Calls must not overlap each other or the
// destructor of the request's loader, because the request is used here after the list lock is
// released.
void ActionLoaderBase::runActionRequests() {
    RequestList& list = requests();
    ThreadUtil::MutexEx::lock(&list.lock);
    ActionRequest* request = list.head;
    ThreadUtil::MutexEx::unlock(&list.lock);
    if (!request) return;
    // Runs without the list lock: the steps take tablesLock_, and loadingNoLock takes the list
    // lock while holding that one, so keeping it here would reverse the order.
    if (!request->step(request->params, request->value, request->job)) return;
    request->completion(request->params, request->value, request->job);
    ThreadUtil::MutexEx::lock(&list.lock);
    // The neighbours are read only now, under the lock, since other threads may have appended
    // requests while this one was running.
    unlinkRequestNoLock(list, request);
    ThreadUtil::MutexEx::unlock(&list.lock);
    delete request;
}

// --- The delegates ---

std::uint32_t ActionDelegate::load(ActionDelegateParams* params, std::int32_t, ActionLoadJob* job) {
    const std::uint64_t start = plat::os::microseconds();
    ActionLoaderBase* loader = params->loader;
    ThreadUtil::MutexEx::lock(&loader->tablesLock_);
    const std::uint32_t count = ds::XkqPackage::entryCount(params->package, params->packageSize);
    // True only in a request's first slice: afterwards the container is set, or done has ended the
    // request.
    if (job->nextEntry == 0 && !job->container) {
        ActionPackResourceNodeList* list = loader->findNodeList(params->pack);
        if (!list) {
            list = new ActionPackResourceNodeList(createGroupNode(params->pack), params->pack);
            loader->nodeLists_[list->getHash() & (kActionBuckets - 1)].pushBack(list);
        }
        if (loader->findContainer(params->pack, params->type)) {
            // The pack is there already. The blocks stay in params and finish frees them.
            job->done = 1;
        } else {
            PackedResourceDataContainer* container = PackedResourceDataContainer::create(params->type, params->pack);
            if (!container) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Action] no container for <%s/%s>",
                                 params->pack.c_str(), params->type);
                plat::os::fatal("packed resource containers exhausted");
            }
            container->dataBlock = params->dataBlock;
            container->dataSize = params->dataBlock ? params->dataBlock->GetSize() : 0;
            container->textureBlock = params->textureBlock;
            container->textureSize = params->textureSize;
            params->dataBlock = nullptr;  // the container owns the blocks from here
            params->textureBlock = nullptr;
            job->container = container;
            job->list = list;
            // Keeps the list alive between slices. An unload that runs in between would otherwise
            // find a pack without containers and delete the list that job->list points to.
            ++list->loadingJobs;
        }
    }
    if (!job->done) {
        PackedResourceDataContainer* container = job->container;
        const std::uint32_t slice = getModelInitTimeSlice();
        while (job->nextEntry < count) {
            const std::uint32_t index = job->nextEntry;
            FixedName name;
            std::uint32_t offset = 0, size = 0;
            // An entry that cannot be read is skipped but still counted, so a bad entry does not
            // hold up the rest.
            if (ds::XkqPackage::entryAt(params->package, params->packageSize, index, &name, &offset, &size)) {
                char letters[5] = {};
                // Reads the four type letters straight from the entry table, at byte 24 of the
                // entry: for index 2 that is the header size plus two entry sizes plus 24. The
                // fifth byte of letters stays zero as terminator.
                std::memcpy(letters, params->package + ds::kXkqHeaderSize + index * ds::kXkqEntrySize + 24, 4);
                const std::int32_t kind = getPackResourceKind(letters);
                // These two kinds become no records. They are registered with a service under the
                // container's data block, and releaseContainerResources unregisters them by that
                // same block.
                if (kind == kKindBsb) {
                    if (gServices.registerBsbData && size)
                        gServices.registerBsbData(params->package + offset, container->dataBlock);
                } else if (kind == kKindTrain) {
                    if (gServices.registerTrainData && size) gServices.registerTrainData(container->dataBlock, offset);
                } else if (PackedResourceData* record = buildPackedResourceFromEntry(
                               params->package, params->packageSize, index, params->pack, container->dataBlock,
                               container->textureBlock, &container->allocator(), 1)) {
                    container->addResource(record);
                }
            }
            ++job->nextEntry;
            // The clock is tested after an entry, so each call finishes at least one and the build
            // always moves on. With a slice of 1000 us and entries ending at 600 and 1200 us, the
            // call stops with nextEntry at 2, and the next call starts there with a new clock.
            if (plat::os::microseconds() - start > slice) break;
        }
        if (job->nextEntry >= count) {
            // Published only when complete, so lookups by pack and type cannot meet a half-built
            // container. From here the list's link holds its place, and the job's claim on the
            // list can be dropped.
            loader->containers_[FixedName::hash(params->pack) & (kActionBuckets - 1)].pushBack(container);
            job->list->containers.pushBack(asNode(newLink(container)));
            --job->list->loadingJobs;
            job->done = 1;
        }
    }
    ThreadUtil::MutexEx::unlock(&loader->tablesLock_);
    debugPrintf("delegateFuncActionLoad took %d[us] %d/%d\n", int(plat::os::microseconds() - start),
                int(job->nextEntry), int(count));
    return job->done;
}

// Settles a request after its last slice: unlocks and accounts the container's blocks, carries out
// an unload that came in meanwhile, and frees what was not used. It also frees params and job, so
// nothing may read them afterwards.
std::uint32_t ActionDelegate::finish(ActionDelegateParams* params, std::int32_t, ActionLoadJob* job) {
    ActionLoaderBase* loader = params->loader;
    AppGameMemoryStateChecker* checker = loaderMemoryChecker();
    ThreadUtil::MutexEx::lock(&loader->tablesLock_);
    PackedResourceDataContainer* container = job->container;
    // Skipped when the job made no container, either because the pack was present before or
    // because discard took the container away.
    if (container && loader->findContainer(params->pack, params->type) == container) {
        if (container->dataBlock) {
            // The data block stays locked from the read to this point because load goes through
            // raw addresses inside it.
            container->dataBlock->Unlock();
            container->dataSize = container->dataBlock->GetSize();
            const FixedName& pack = params->pack;
            std::int32_t category;
            // The order of the tests matters. In zone 110 a job value of 2 still gives 6, because
            // the zone is tested first, yet "sk_w950_hy" gives 11 there. "sk_c301_hy" gives 6 for
            // the types "y1", "d1" and "z1" and 11 for others.
            if (pack == FixedName::fromText("sk_c301_hy")) {
                const bool y = params->type[1] == '1' &&
                               (params->type[0] == 'y' || params->type[0] == 'd' || params->type[0] == 'z');
                category = y ? 6 : 11;
            } else if (pack == FixedName::fromText("sk_w950_hy") || pack == FixedName::fromText("sk_w960_hy")) {
                category = 11;
            } else if (gServices.currentZoneId && gServices.currentZoneId() == 110) {
                category = 6;
            } else if (job->value == 2) {
                category = 11;
            } else {
                // Matches names with '0' in front and '_' as the eighth character, such as
                // "0012345_ab", which gives 5.
                category = pack.chars[0] == '0' && pack.chars[7] == '_' ? 5 : 6;
            }
            if (checker) checker->addMainMemory(category, static_cast<std::int32_t>(container->dataSize));
            container->mainCategory = category;
        }
        if (container->textureBlock) container->textureBlock->Unlock();
        container->videoCategory = kStreamCategory;
    }
    // Done after the accounting and under the same lock, so the container is complete when it is
    // torn down.
    if (job->unloadAfterBuild) loader->unloadOneNoLock(params->pack, params->type);
    ThreadUtil::MutexEx::unlock(&loader->tablesLock_);
    // Blocks no container took (the pack was already there) go back.
    if (params->dataBlock) {
        params->dataBlock->Unlock();
        freeMovableHandle(params->dataBlock);
    }
    if (params->textureBlock) {
        // Takes the texture size off the count, as loadPack does for a stream it drops. This
        // function adds main memory only for a container, so the data block above needs no such
        // step.
        if (checker) checker->addVideoMemory(kStreamCategory, -static_cast<std::int32_t>(params->textureSize));
        params->textureBlock->Unlock();
        freeMovableHandle(params->textureBlock);
    }
    freeParams(params, params->fromQueue);
    delete job;
    return 1;
}

std::uintptr_t ActionDelegate::unload(std::uintptr_t word, std::uintptr_t, std::uintptr_t) {
    auto* params = reinterpret_cast<ActionDelegateParams*>(word);
    const std::uint64_t start = plat::os::microseconds();
    ActionLoaderBase* loader = params->loader;
    ThreadUtil::MutexEx::lock(&loader->tablesLock_);
    if (params->type[0])
        loader->unloadOneNoLock(params->pack, params->type);
    else
        loader->unloadEverythingNoLock();
    ThreadUtil::MutexEx::unlock(&loader->tablesLock_);
    debugPrintf("delegateFuncActionUnLoad took %d[us]\n", int(plat::os::microseconds() - start));
    freeParams(params, params->fromQueue);
    return 0;
}

// A request that never finishes (its loader goes): the build so far is undone.
void ActionDelegate::discard(ActionRequest* request) {
    RequestList& list = requests();
    ThreadUtil::MutexEx::lock(&list.lock);
    // Unlinked first, so that the list no longer leads to a request whose params are about to be
    // freed.
    unlinkRequestNoLock(list, request);
    ThreadUtil::MutexEx::unlock(&list.lock);
    ActionDelegateParams* params = request->params;
    ActionLoadJob* job = request->job;
    // A container that is still being built is in no bucket and no list, so it is taken apart here
    // directly and not through unloadOneNoLock.
    if (job->container && !job->done) {
        ThreadUtil::MutexEx::lock(&params->loader->tablesLock_);
        job->container->releaseResources();
        if (job->container->dataBlock) job->container->dataBlock->Unlock();
        if (job->container->textureBlock) job->container->textureBlock->Unlock();
        job->container->destroy();
        // Balances the count raised in load; otherwise the list would look busy for good and the
        // loader's destructor would leave it behind.
        if (job->list) --job->list->loadingJobs;
        ThreadUtil::MutexEx::unlock(&params->loader->tablesLock_);
        // With the container gone and the unload mark cleared, finish has only the remaining
        // blocks, params and job to free.
        job->container = nullptr;
    }
    job->unloadAfterBuild = false;
    finish(params, request->value, job);
    delete request;
}

// --- ActionLoader ---

std::uint64_t ActionLoader::getPackFileId(const FixedName& pack, const char* type) {
    return FileIdProbe::makeFileId(kActionFileCategory, pack, 0, type);
}

// Having no texture file makes the base loadPack skip the streaming step for this loader.
std::uint64_t ActionLoader::getTextureFileId(const FixedName&, const char*) { return kNoneFileId; }

// True when the pack's resource name equals the type in full. The length test is needed because
// strncmp looks at three characters only: "abcd" would otherwise match the type "abc". strnlen
// keeps the read inside a three-character type without terminator.
bool ActionLoader::lipSyncNamed(const FixedName& pack, const char* type) {
    const char* resource = vireoResourceName(pack);
    return resource && type && std::strncmp(resource, type, 3) == 0 && std::strlen(resource) == strnlen(type, 3);
}

ActionRequest* ActionLoader::loadPack(const FixedName& pack, const char* type, std::int32_t value) {
    ActionRequest* request = ActionLoaderBase::loadPack(pack, type, value);
    // The base returns null for a further reference, so the lip sync data is asked for only by the
    // call that really starts a load.
    if (request && lipSync_ && lipSyncNamed(pack, type)) lipSync_->load(pack, false, -1, std::uint32_t(value));
    return request;
}

std::int32_t ActionLoader::unloadPack(const FixedName& pack, const char* type, bool wait) {
    char text[4];
    copyType(text, type);  // the type text may be the caller's and the unload may clear nothing
    const std::int32_t started = ActionLoaderBase::unloadPack(pack, text, wait);
    if (started && lipSync_ && lipSyncNamed(pack, text)) lipSync_->release(pack);
    return started;
}

// With exclude false it searches only containers whose type is in the list, and with exclude true
// only the others. Given the types "a1" and "b2", a container "c3" is skipped in the first case
// and searched in the second. The caller must hold tablesLock_.
ResourceNode* ActionLoader::findInContainersOf(std::int32_t kind, const FixedName& name, const FixedName& pack,
                                               const char (*types)[3], std::int32_t typeCount, bool exclude) {
    ActionPackResourceNodeList* list = findNodeList(pack);
    if (!list) return nullptr;
    for (Gf::GfListNode* n = list->containers.head; n; n = n->next) {
        auto* container = static_cast<PackedResourceDataContainer*>(asLink(n)->payload);
        char type[4] = {};
        const std::uint32_t word = container->type();
        std::memcpy(type, &word, 3);
        bool listed = false;
        for (std::int32_t i = 0; i < typeCount && !listed; ++i)
            listed = types[i][0] && std::strncmp(types[i], type, 2) == 0;
        if (listed == exclude) continue;
        const FixedName entry = kind == kKindEffectInstance ? name : makeActionEntryName(type, name);
        if (ResourceNode* node = findResourceNode(kind, pack, entry)) return node;
    }
    return nullptr;
}

// Searches in a fixed order, first hit wins: the containers named by the second spec, then the
// spec's own five types, then for "p_hy" the remaining containers of the pack, and last the
// cutscene data. A spec without a row ends the search at once, cutscenes included.
ResourceNode* ActionLoader::findActionResource(std::int32_t kind, FixedName* name, const FixedName& spec,
                                               const FixedName& secondSpec, bool rename) {
    if (kind < 0 || !name) return nullptr;
    const bool protagonist = spec == FixedName::fromText("p_hy");
    FixedName own = spec;
    if (protagonist) own = gServices.currentStyleEquipment ? gServices.currentStyleEquipment() : FixedName{};
    CharaSpecRow row;
    if (!readCharaSpecRow(own, &row)) return nullptr;
    const FixedName pack = row.actionPack;
    ResourceNode* found = nullptr;
    ThreadUtil::MutexEx::lock(&tablesLock_);
    CharaSpecRow second;
    if (!secondSpec.isEmpty() && readCharaSpecRow(secondSpec, &second)) {
        char types[2][3];
        // Only the type numbers come from the second row. They are looked up in the first spec's
        // pack.
        for (std::int32_t i = 0; i < 2; ++i) ds::makeNumberCode(second.secondActionNumbers[i], types[i]);
        found = findInContainersOf(kind, *name, pack, types, 2, false);
    }
    char ownTypes[5][3];
    for (std::int32_t i = 0; i < 5; ++i) ds::makeNumberCode(row.actionPackNumbers[i], ownTypes[i]);
    for (std::int32_t i = 0; i < 5 && !found; ++i) {
        if (!ownTypes[i][0]) continue;
        const FixedName entry = kind == kKindEffectInstance ? *name : makeActionEntryName(ownTypes[i], *name);
        found = findResourceNode(kind, pack, entry);
    }
    // The five own types have just been searched, so they are excluded here.
    if (!found && protagonist) found = findInContainersOf(kind, *name, pack, ownTypes, 5, true);
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    if (found || !cutscenes_) return found;

    // A name starting with 'E' is looked up as it stands and returned without the type test below;
    // other names are first translated into an entry name.
    if (name->chars[0] == 'E') return cutscenes_->findNode(kind, *name);
    FixedName entry;
    if (!cutscenes_->findEntryName(kind, *name, &entry)) return nullptr;
    ResourceNode* node = cutscenes_->findNode(kind, entry);
    if (!node) return nullptr;
    const std::uint32_t type = node->GetResourceType();
    // Kind 1 accepts only "mcb", kind 2 only "acb", and from 3 on the type does not matter. Kind 0
    // is accepted by none of these and gives null.
    const bool accepted = (kind == 1 && type == SGR::MakeTypeCode("mcb")) ||
                          (kind == 2 && type == SGR::MakeTypeCode("acb")) || kind >= 3;
    if (!accepted) return nullptr;
    // The caller's name changes only on this path, after the node has been accepted; a failed
    // search leaves it as it was.
    if (rename) *name = entry;
    return node;
}

// Appends the matching entry names, type prefix included, at names[*count], so the caller must set
// *count first and can gather several kinds into one array. Writing stops at
// kActionNameListCapacity but the result goes on counting, so it can exceed the number of names
// stored.
std::int32_t ActionLoader::collectActionResourceNames(const FixedName& spec, std::int32_t kind, std::uint32_t* count,
                                                      FixedName* names) {
    CharaSpecRow row;
    if (!readCharaSpecRow(spec, &row)) return 0;
    std::int32_t matched = 0;
    ThreadUtil::MutexEx::lock(&tablesLock_);
    for (std::int32_t number : row.actionPackNumbers) {
        char type[3];
        ds::makeNumberCode(number, type);
        if (!type[0]) continue;
        PackedResourceDataContainer* container = findContainer(row.actionPack, type);
        if (!container) continue;
        for (PackedResourceData* r = container->lastAdded(); r;) {
            if (r->kind() == kind) {
                ++matched;
                if (count && names && *count < std::uint32_t(kActionNameListCapacity)) names[(*count)++] = r->name();
            }
            const std::uint32_t previous = r->chainIndex();
            r = previous == kPackChainNone ? nullptr
                                           : static_cast<PackedResourceData*>(packResourcePool().recordAt(previous));
        }
    }
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return matched;
}

// --- BgAnimLoader ---

BgAnimLoader::~BgAnimLoader() { delete[] records_; }

// The type plays no part in the file id. This id and the texture id differ only in the third
// argument, 4 here and 6 there.
std::uint64_t BgAnimLoader::getPackFileId(const FixedName& pack, const char*) {
    return FileIdProbe::makeFileId(kBgAnimFileCategory, pack, 4, nullptr);
}

std::uint64_t BgAnimLoader::getTextureFileId(const FixedName& pack, const char*) {
    return FileIdProbe::makeFileId(kBgAnimFileCategory, pack, 6, nullptr);
}

// Reads a table of fixed-size records. A size that is no multiple of the record size, or more
// records than capacity, is refused before anything is written to out. A size of 0 with valid data
// succeeds and writes nothing.
bool parseAnimTable(const void* data, std::uint32_t size, BgAnimRecord* out, std::uint32_t capacity) {
    if (!data || size % kAnimRecordSize != 0 || size / kAnimRecordSize > capacity) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t i = 0; i < size / kAnimRecordSize; ++i) {
        const std::uint8_t* r = bytes + i * kAnimRecordSize;
        BgAnimRecord& record = out[i];
        // Clearing the record first keeps a zero behind the 15 characters copied into each name.
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.name, r, 15);
        // The value is stored with its high byte first, whatever the host: the bytes 00 00 01 02
        // give 258.
        record.value = std::uint32_t(r[16]) << 24 | std::uint32_t(r[17]) << 16 | std::uint32_t(r[18]) << 8 | r[19];
        std::memcpy(record.name2, r + 20, 15);
    }
    return true;
}

// Replaces the whole table; null data or size 0 leaves it empty. The input is copied, so the
// caller may free it afterwards. A table of 72 bytes becomes two records.
void BgAnimLoader::setAnimTable(const void* data, std::uint32_t size) {
    if (data && size % kAnimRecordSize != 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[BgAnim] Anim table of %u bytes", size);
        plat::os::fatal("BG animation table size %u is not a multiple of 36", size);
    }
    BgAnimRecord* records = nullptr;
    std::uint32_t count = 0;
    if (data && size) {
        count = size / kAnimRecordSize;
        records = new BgAnimRecord[count];
        parseAnimTable(data, size, records, count);
    }
    // The new array is complete before the lock is taken, so the lock covers only the swap and a
    // lookup sees either the old table or the new one. Pointers from findAnimName end with the old
    // array.
    ThreadUtil::MutexEx::lock(&tablesLock_);
    delete[] records_;
    records_ = records;
    count_ = count;
    ThreadUtil::MutexEx::unlock(&tablesLock_);
}

// The first record with both names wins. The result is -1 when there is none or when a name is
// null, so a stored value of 0xFFFFFFFF looks the same as no match.
std::int32_t BgAnimLoader::findAnimValue(const char* name, const char* name2) {
    std::int32_t value = -1;
    ThreadUtil::MutexEx::lock(&tablesLock_);
    for (std::uint32_t i = 0; i < count_ && name && name2; ++i)
        if (std::strncmp(records_[i].name, name, 16) == 0 && std::strncmp(records_[i].name2, name2, 16) == 0) {
            value = std::int32_t(records_[i].value);
            break;
        }
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return value;
}

// Searches from *index and leaves the match's position there, so the caller adds one before
// looking for the next. For records named a, b, a, a search for "a" from 1 gives position 2; from
// 3 it gives -1 and *index stays 3. After a miss *index equals the record count, even if it
// started beyond it.
std::int32_t BgAnimLoader::findAnimValueFrom(const char* name, std::uint32_t* index) {
    std::int32_t value = -1;
    ThreadUtil::MutexEx::lock(&tablesLock_);
    std::uint32_t i = *index;
    for (; i < count_; ++i)
        if (name && std::strncmp(records_[i].name, name, 16) == 0) {
            value = std::int32_t(records_[i].value);
            break;
        }
    *index = i < count_ ? i : count_;
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return value;
}

const char* BgAnimLoader::findAnimName(const char* name, std::int32_t value) {
    const char* found = nullptr;
    ThreadUtil::MutexEx::lock(&tablesLock_);
    for (std::uint32_t i = 0; i < count_ && name; ++i)
        if (std::strncmp(records_[i].name, name, 16) == 0 && std::int32_t(records_[i].value) == value) {
            // Points into the table itself, so the text is good only until the next setAnimTable
            // or the loader's end; a caller that keeps it longer must copy it.
            found = records_[i].name2;
            break;
        }
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return found;
}

std::uint32_t BgAnimLoader::animCount() {
    ThreadUtil::MutexEx::lock(&tablesLock_);
    const std::uint32_t n = count_;
    ThreadUtil::MutexEx::unlock(&tablesLock_);
    return n;
}

}  // namespace vireo::loader
