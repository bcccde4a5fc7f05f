/*
 * Holds what the resource loaders share: access to the main thread, memory accounting, batched
 * freeing of blocks, a fixed table of entries and the stepwise building of models. Unloading an
 * entry goes from unloadEntryNoLock() through callOnMainThread() to delegateFuncReleaseEntry(),
 * which drops the node and passes each block to HandleReleaseBatch. Blocks released between
 * beginBatch() and endBatch() are collected and freed together on the main thread. The services
 * used here are set from outside through the setters, and several of them may be absent.
 */
#include <app/common/loader/LoaderBase.h>

#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace vireo::loader {

using ThreadUtil::MutexEx;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;

// Plain pointers without a lock: set them before other threads start to use the loaders.
DelegateQueue* gMainQueue = nullptr;
AppGameMemoryStateChecker* gChecker = nullptr;
void (*gEffectGraphRemover)(ResourceNode*) = nullptr;
IResourceGraphBuild* gGraphBuild = nullptr;
std::uint32_t gModelInitTimeSlice = 0;
TxbUpload gTxbUpload = nullptr;
std::atomic<std::uint32_t> gMainCalls{0};

struct Guard {
    explicit Guard(MutexEx* m) : mutex(m) { MutexEx::lock(mutex); }
    ~Guard() { MutexEx::unlock(mutex); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    MutexEx* mutex;
};

// Writes the code's bytes from the highest down and skips zero bytes: 0x00747862 gives "txb". Four
// characters and the end mark fill the five bytes of out.
void typeText(std::uint32_t type, char out[5]) {
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xff);
        if (c) out[n++] = c;
    }
    out[n] = 0;
}

bool isEffectType(std::uint32_t type) {
    return type == SG::MakeTypeCode("veff") || type == SG::MakeTypeCode("vtex") || type == SG::MakeTypeCode("vmdl") ||
           type == SG::MakeTypeCode("leaf") || type == SG::MakeTypeCode("vins");
}

// Adds to the budget, or gives back when bytes is negative. Without a checker nothing is counted.
void charge(std::int32_t part, std::int32_t category, std::int32_t bytes) {
    if (!gChecker || bytes == 0) return;
    if (part == kVideoPart) {
        gChecker->addVideoMemory(category, bytes);
    } else {
        gChecker->addMainMemory(category, bytes);
    }
}

// --- The handle batch ---

struct Batch {
    MutexEx lock;
    MovableHandle* handles[HandleReleaseBatch::kCapacity] = {};
    std::uint16_t count = 0;
    std::uint16_t depth = 0;
    Batch() {
        MutexEx::prepare(&lock);
        MutexEx::create(&lock);
    }
};

// Built on first use, so the mutex is prepared before anyone can lock it.
Batch& batch() {
    static Batch b;
    return b;
}

// Carries handles out of the lock, so that they are freed after it is released. It lives on the
// stack of the releasing function, so the call on the main thread must have finished before that
// function returns.
struct HandleList {
    MovableHandle* handles[HandleReleaseBatch::kCapacity];
    std::uint32_t count;
};

std::uintptr_t freeHandleList(std::uintptr_t list, std::uintptr_t, std::uintptr_t) {
    auto* l = reinterpret_cast<HandleList*>(list);
    for (std::uint32_t i = 0; i < l->count; ++i) freeMovableHandle(l->handles[i]);
    return 0;
}

// Fits delegateFuncReleaseEntry to the three-word signature callOnMainThread needs; the third word
// is not used.
std::uintptr_t releaseEntryOnMain(std::uintptr_t entry, std::uintptr_t category, std::uintptr_t) {
    return static_cast<std::uintptr_t>(
        delegateFuncReleaseEntry(reinterpret_cast<LoaderEntry*>(entry), static_cast<std::int32_t>(category)));
}

}  // namespace

void setLoaderMainQueue(DelegateQueue* queue) {
    gMainQueue = queue;
}

DelegateQueue* loaderMainQueue() {
    return gMainQueue;
}

void setLoaderMemoryChecker(AppGameMemoryStateChecker* checker) {
    gChecker = checker;
}

AppGameMemoryStateChecker* loaderMemoryChecker() {
    return gChecker;
}

std::uintptr_t callOnMainThread(std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t),
                                std::uintptr_t a1, std::uintptr_t a2) {
    // Counts each request, also those that run directly because there is no queue.
    gMainCalls.fetch_add(1);
    // Without a queue the function runs at once on the calling thread.
    if (!gMainQueue) return fn(a1, a2, 0);
    return gMainQueue->call(fn, nullptr, a1, a2, 0);
}

std::uint32_t testing::mainThreadCallCount() {
    return gMainCalls.load();
}

void setEffectGraphRemover(void (*remover)(ResourceNode* node)) {
    gEffectGraphRemover = remover;
}

// Gives up the caller's reference, which must be the last one. The count is read without its top
// bit, less the caller's own hold: a count of 3 means two other holders and ends in the fatal
// report.
void unloadResourceNode(ResourceNode* node) {
    if (!node) return;
    // The remover runs before the count is read, so a reference it drops is not taken for another
    // holder.
    if (isEffectType(node->GetResourceType()) && gEffectGraphRemover) gEffectGraphRemover(node);
    const std::int32_t holders = static_cast<std::int32_t>(node->GetCountWord() & 0x7fffffffu) - 1;
    if (holders > 0) {
        char name[16];
        // Copies at most 15 characters and sets the end itself, so the text ends even if the id
        // fills all of them.
        std::memcpy(name, node->GetResourceId().chars, 15);
        name[15] = 0;
        char type[5];
        typeText(node->GetResourceType(), type);
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "<someone>リそースがまだ握られているのにアンロードしようとしています id:%s type:%s ref:%d)",
                         name, type, holders);
        plat::os::fatal("resource %s (%s) unloaded while %d others hold it", name, type, holders);
    }
    node->Release();
}

// A block goes back to the space it came from; null, or a handle without a space, is ignored.
void freeMovableHandle(MovableHandle* handle) {
    if (!handle) return;
    if (auto* space = handle->GetSpace()) space->FreeHandle(handle);
}

std::int32_t delegateFuncReleaseEntry(LoaderEntry* entry, std::int32_t category) {
    // The node goes first, so the entry has given up its hold on it before the blocks are
    // released.
    if (entry->node) {
        unloadResourceNode(entry->node);
        entry->node = nullptr;
    }
    for (std::int32_t part : {0, 2, 3, 4, 1}) {
        if (!entry->parts[part]) continue;
        HandleReleaseBatch::release(entry->parts[part]);
        // Parts, sizes and node are cleared as they go, so a second call on the same entry neither
        // frees nor refunds twice.
        entry->parts[part] = nullptr;
        if (entry->partSizes[part] > 0) {
            charge(part, category, -entry->partSizes[part]);
            entry->partSizes[part] = 0;
        }
        // This keeps unloadEntryNoLock from deleting data on its own once part 0 has been
        // released.
        if (part == 0) entry->data = nullptr;
    }
    return 0;
}

// Outside a batch the handle is freed at once on the calling thread; inside one it is stored. When
// the store is full, the stored handles are sent off and the new one starts the next load.
void HandleReleaseBatch::release(MovableHandle* handle) {
    Batch& b = batch();
    HandleList flush{};
    {
        // The lock covers only the bookkeeping. Held during the main-thread call below, it could
        // block both threads if the main thread were waiting to release a handle itself.
        Guard guard(&b.lock);
        if (b.depth == 0) {
            flush.handles[0] = handle;
            flush.count = 1;
        } else if (b.count < kCapacity) {
            b.handles[b.count++] = handle;
        } else {
            std::memcpy(flush.handles, b.handles, sizeof b.handles);
            flush.count = kCapacity;
            b.handles[0] = handle;
            b.count = 1;
        }
    }
    if (flush.count == 1 && flush.handles[0] == handle) {
        freeMovableHandle(handle);  // outside a batch: on the calling thread
    } else if (flush.count) {
        callOnMainThread(&freeHandleList, reinterpret_cast<std::uintptr_t>(&flush), 0);
    }
}

// Batches may be nested and the depth is shared by all threads, so each call needs its own
// endBatch().
void HandleReleaseBatch::beginBatch() {
    Batch& b = batch();
    Guard guard(&b.lock);
    ++b.depth;
}

void HandleReleaseBatch::endBatch() {
    Batch& b = batch();
    HandleList flush{};
    {
        Guard guard(&b.lock);
        // An end without a begin is ignored; otherwise the unsigned depth would wrap.
        if (b.depth == 0) return;
        // Only the outermost end frees: after two begins the first end lowers the depth to 1 and
        // keeps the handles.
        if (--b.depth == 0 && b.count) {
            std::memcpy(flush.handles, b.handles, sizeof(MovableHandle*) * b.count);
            flush.count = b.count;
            b.count = 0;
        }
    }
    if (flush.count) callOnMainThread(&freeHandleList, reinterpret_cast<std::uintptr_t>(&flush), 0);
}

std::uint32_t HandleReleaseBatch::pendingCount() {
    Batch& b = batch();
    Guard guard(&b.lock);
    return b.count;
}

std::uint32_t HandleReleaseBatch::depth() {
    Batch& b = batch();
    Guard guard(&b.lock);
    return b.depth;
}

// --- LoaderTableCore ---

LoaderTableCore::LoaderTableCore(LoaderEntry* entries, std::uint32_t* bits, std::uint32_t capacity)
    : entries_(entries), bits_(bits), capacity_(capacity) {
    lock_ = ThreadUtil::createLockRecord("loader table");
}

LoaderTableCore::~LoaderTableCore() {
    ThreadUtil::destroyLockRecord(lock_, "loader table");
}

// Does not lock; the caller holds the table's lock as long as it uses the entry. Slots whose bit
// is clear are passed over, since a released slot keeps old contents.
LoaderEntry* LoaderTableCore::findEntry(const FixedName& name, std::int32_t kind) {
    for (std::uint32_t i = 0; i < capacity_; ++i) {
        if (!(bits_[i / 32] & (1u << (i % 32)))) continue;
        if (entries_[i].kind == kind && entries_[i].name == name) return &entries_[i];
    }
    return nullptr;
}

LoaderEntry* LoaderTableCore::acquireEntry() {
    Guard guard(lock_);
    for (std::uint32_t i = 0; i < capacity_; ++i) {
        if (bits_[i / 32] & (1u << (i % 32))) continue;
        bits_[i / 32] |= 1u << (i % 32);
        ++inUseCount_;
        LoaderEntry& e = entries_[i];
        // The slot is reset to its defaults, but loaderWord belongs to the slot and lives on from
        // one use to the next.
        const std::uint32_t loaderWord = e.loaderWord;
        e = LoaderEntry{};
        e.loaderWord = loaderWord;
        e.extra[0] = e.extra[1] = -1;
        return &e;
    }
    // Null means the table is full; it does not grow.
    return nullptr;
}

void LoaderTableCore::releaseEntry(LoaderEntry* entry) {
    // Pointers from outside the table and slots already free are ignored, so the count of used
    // slots is lowered once per use. The lock is left to the caller.
    if (entry < entries_ || entry >= entries_ + capacity_) return;
    const std::uint32_t i = static_cast<std::uint32_t>(entry - entries_);
    if (!(bits_[i / 32] & (1u << (i % 32)))) return;
    bits_[i / 32] &= ~(1u << (i % 32));
    --inUseCount_;
}

std::int32_t LoaderTableCore::listEntries(LoaderEntry** out, std::int32_t capacity) {
    Guard guard(lock_);
    std::int32_t written = 0;
    for (std::uint32_t i = 0; i < capacity_; ++i) {
        if (!(bits_[i / 32] & (1u << (i % 32)))) continue;
        out[written++] = &entries_[i];
        // A filled array gives -1 even if no entry was left out: with 8 entries in use, out needs
        // room for 9 to get the answer 8. The entries written so far stay in out.
        if (written == capacity) return -1;
    }
    return written;
}

// Call with the table's lock held. An unknown name does nothing.
void LoaderTableCore::unloadEntryNoLock(const FixedName& name, std::int32_t kind) {
    LoaderEntry* entry = findEntry(name, kind);
    if (!entry) return;
    bool hasPart = false;
    for (MovableHandle* part : entry->parts) hasPart = hasPart || part != nullptr;
    // Parts without a node still hold blocks and budget: they go back on the main thread too.
    if (entry->node || hasPart) {
        callOnMainThread(&releaseEntryOnMain, reinterpret_cast<std::uintptr_t>(entry), 0);
        entry->node = nullptr;
    }
    // Still set only if no part 0 block was released above; then the data is a separate allocation
    // that the entry owns.
    if (entry->data) {
        ::operator delete(entry->data);
        entry->data = nullptr;
    }
    // Name and contents are dealt with before the bit is cleared, because the slot can be handed
    // out again after that.
    FixedName::clear(entry->name);
    releaseEntry(entry);
}

// --- The model initialiser ---

void setResourceGraphBuild(IResourceGraphBuild* build) {
    gGraphBuild = build;
}

void setModelInitTimeSlice(std::uint32_t microseconds) {
    gModelInitTimeSlice = microseconds;
}

std::uint32_t getModelInitTimeSlice() {
    return gModelInitTimeSlice;
}

// Advances one model build and can be called again with the same state until result is no longer
// 0: 1 means built, -1 failed. The return value is 0 in each case, so callers must look at the
// state.
std::int32_t delegateFuncModelAsyncInitializer(ModelInitTarget* target, const char* name, ModelAsyncInitState* state) {
    const std::uint64_t start = plat::os::microseconds();
    state->result = 0;
    state->notStarted = state->stage == 0 ? 1 : 0;
    const std::size_t length = std::strlen(name);
    // Keeps the last 15 characters, where names tend to differ: a name of 20 characters loses its
    // first 5. The request and the default resource id both use this short form.
    const char* shortName = length > 15 ? name + (length - 15) : name;
    std::uint64_t now = start;
    bool stillLoading = false;
    do {
        if (!gGraphBuild) {
            state->result = -1;
            break;
        }
        // The request is made once; stage 1 and asyncIndex let later calls go on with it.
        if (state->stage == 0) {
            target->node = nullptr;
            state->asyncIndex = gGraphBuild->beginAsyncBuild(shortName);
            state->stage = 1;
        }
        std::uintptr_t arguments[5] = {0, 0, 0, 0, 0};
        if (state->optionOff == 0) arguments[3] = reinterpret_cast<std::uintptr_t>(state->option);
        const auto step =
            gGraphBuild->stepAsyncBuild(target, state->asyncIndex, shortName, name, target->creationData, arguments);
        // The request stays open here, while failure and success both end it, so that each begun
        // request is ended once.
        if (step == IResourceGraphBuild::kStillLoading) {
            stillLoading = true;
        } else if (step == IResourceGraphBuild::kFailed) {
            gGraphBuild->endAsyncBuild(state->asyncIndex);
            state->result = -1;
        } else {
            if (ResourceNode* node = target->node) {
                // A name given in the state replaces the short name as the id and also becomes the
                // node's name.
                if (!state->nodeName.isEmpty()) {
                    node->SetResourceId(SG::NameKey(state->nodeName.c_str()));
                    node->SetName(state->nodeName.c_str());
                } else {
                    node->SetResourceId(SG::NameKey(shortName));
                }
            }
            gGraphBuild->endAsyncBuild(state->asyncIndex);
            state->result = 1;
        }
        now = plat::os::microseconds();
    } while (state->result == 0 && !stillLoading && now >= start && now < start + gModelInitTimeSlice);
    debugPrintf("delegateFuncModelAsyncInitializer %s took %d[us]\n", name, static_cast<int>(now - start));
    return 0;
}

std::int32_t SceneGraphBuild::beginAsyncBuild(const char* shortName) {
    // The 0 is not a usable index, but stepAsyncBuild fails without a graph before it would be
    // used.
    if (!graph_) return 0;
    // The request is a 16-byte record: the name's first 16 bytes, zero filled. The name alone
    // is often shorter, and the manager copies the whole record.
    char request[16] = {};
    if (shortName) std::memcpy(request, shortName, strnlen(shortName, sizeof request));
    return graph_->RegisterRequest(request);
}

IResourceGraphBuild::StepResult SceneGraphBuild::stepAsyncBuild(void* target, std::int32_t index,
                                                                const char* shortName, const char* fullName,
                                                                void* creationData, const std::uintptr_t[5]) {
    if (!graph_ || !target) return kFailed;
    ResourceNode* node = nullptr;
    // The argument record does not fit the graph's 32-bit spare word; the graph does not read it.
    const std::int32_t answer = graph_->CreateNodeAsync(
        &node, index, SG::NameKey(shortName), fullName,
        static_cast<Varn::Kiva::Engine::Memory::Alternative::IHandle*>(creationData), nullptr, 0);
    // The target's node is written only on success, so the null set at the start of the build
    // stays until then.
    if (answer == kCreated) static_cast<ModelInitTarget*>(target)->node = node;
    // Answers other than created and still loading count as a failure, which makes the initialiser
    // end the request.
    return answer == kCreated ? kCreated : answer == kStillLoading ? kStillLoading : kFailed;
}

void SceneGraphBuild::endAsyncBuild(std::int32_t index) {
    if (graph_) graph_->ReleaseRequest(index);
}

// --- "txb" upload ---

void setTxbUpload(TxbUpload upload) {
    gTxbUpload = upload;
}

namespace {
// Atomic, so the callback can be exchanged while another thread begins or ends a load.
std::atomic<SoundLayoutLoadFlag> gSoundLayoutLoadFlag{nullptr};
}  // namespace

void setSoundLayoutLoadFlag(SoundLayoutLoadFlag flag) { gSoundLayoutLoadFlag.store(flag); }

void beginSoundLayoutLoad() {
    // Loaded once into a local, so the pointer tested is the pointer called even if it is changed
    // in between.
    if (SoundLayoutLoadFlag flag = gSoundLayoutLoadFlag.load()) flag(true);
}

void endSoundLayoutLoad() {
    if (SoundLayoutLoadFlag flag = gSoundLayoutLoadFlag.load()) flag(false);
}

// Gives the same data to each "txb" node found from root. A null root, null data or an unset
// upload function changes nothing, and the result is 0 in these cases too.
std::int32_t applyDataToTxbNodes(ResourceNode* root, const void* data, std::uint32_t size) {
    if (!root || !data) return 0;
    const std::uint32_t txb = SG::MakeTypeCode("txb");
    std::vector<ResourceNode*> nodes = root->FindAllNodes(&txb, false);
    if (gTxbUpload) {
        for (ResourceNode* node : nodes) gTxbUpload(node, data, size);
    }
    return 0;
}

}  // namespace vireo::loader
