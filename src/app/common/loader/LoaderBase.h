// The base of the typed loaders: a fixed table of N named entries (name and kind) under one
// lock, each holding a resource node, up to five movable memory parts charged to the memory
// budget, and one word of loaded data. Unloading hands the node and the parts back on the
// main thread (through the loaders' main queue, waiting) and charges each part back. Beside
// it: the checked release of a resource node, the batched release of movable handles, the
// time-sliced model-initialiser delegate and the "txb" data upload.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_sys/ThreadUtil.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IResourceSceneGraph;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo {
class AppGameMemoryStateChecker;
class DelegateQueue;
}  // namespace vireo

namespace vireo::mem {
// Carried by the loader classes; no data, no operations.
class MemoryAllocator {};
}  // namespace vireo::mem

namespace vireo::loader {

using ResourceNode = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
using MovableHandle = Varn::Kiva::Engine::Memory::Alternative::IHandle;

// One pointer-sized value: what the character and background loaders keep per entry.
struct ResourceNodeUnit {
    void* value = nullptr;
};

constexpr std::int32_t kLoaderEntryParts = 5;
constexpr std::int32_t kVideoPart = 1;  // part 1 is video memory; the others main memory

struct LoaderEntry {
    ResourceNode* node;
    std::uint32_t loaderWord;  // the typed loader's; the base never writes it
    FixedName name;            // all zero while free
    MovableHandle* parts[kLoaderEntryParts];
    void* data;  // the loaded data word (T of the instance)
    std::int32_t kind;
    std::int32_t partSizes[kLoaderEntryParts];  // bytes charged to the budget per part
    std::int32_t extra[2];
};

// Where the main-thread halves run and what they charge. Null queue: at once on the
// caller's thread (tests, tools). Null checker: nothing is charged. Set at start-up.
void setLoaderMainQueue(DelegateQueue* queue);
DelegateQueue* loaderMainQueue();
void setLoaderMemoryChecker(AppGameMemoryStateChecker* checker);
AppGameMemoryStateChecker* loaderMemoryChecker();
// Runs fn (a1, a2) on the main thread and waits for its result.
std::uintptr_t callOnMainThread(std::uintptr_t (*fn)(std::uintptr_t, std::uintptr_t, std::uintptr_t),
                                std::uintptr_t a1, std::uintptr_t a2);

namespace testing {
// Calls made through callOnMainThread so far.
std::uint32_t mainThreadCallCount();
}  // namespace testing

// Releases the table's reference on node (null does nothing). A node that anyone else still
// references cannot be unloaded: the program stops with a report naming it. Effect nodes
// ("veff", "vtex", "vmdl", "leaf", "vins") leave the effect resource graph first.
void unloadResourceNode(ResourceNode* node);
// Removes an effect node from the resource manager's effect graph; installed by the
// resource manager (null: nothing to remove from).
void setEffectGraphRemover(void (*remover)(ResourceNode* node));

// The main-thread half of an unload: the node, then parts 0, 2, 3, 4 (main memory) and
// part 1 (video memory), each released through the handle batch and charged back to
// category. Clears the data word with part 0 (it points into that part). Returns 0.
std::int32_t delegateFuncReleaseEntry(LoaderEntry* entry, std::int32_t category);

// Collects handle releases so that a bulk unload frees them in one main-thread call per 64.
// Outside a batch a handle is freed at once on the calling thread.
class HandleReleaseBatch {
public:
    static constexpr std::uint32_t kCapacity = 64;
    static void release(MovableHandle* handle);
    static void beginBatch();
    static void endBatch();
    static std::uint32_t pendingCount();
    static std::uint32_t depth();
};

// Frees a root handle through the space that owns it.
void freeMovableHandle(MovableHandle* handle);

class LoaderTableCore {
public:
    LoaderTableCore(LoaderEntry* entries, std::uint32_t* bits, std::uint32_t capacity);
    // The lock must not be held (the program stops otherwise).
    ~LoaderTableCore();
    LoaderTableCore(const LoaderTableCore&) = delete;
    LoaderTableCore& operator=(const LoaderTableCore&) = delete;

    // Without the lock; callers hold it.
    LoaderEntry* findEntry(const FixedName& name, std::int32_t kind);
    // The lowest free entry, cleared (loaderWord kept, extra -1), or null when all are used.
    LoaderEntry* acquireEntry();
    // Entries of other tables (null included) are ignored. Callers hold the lock.
    void releaseEntry(LoaderEntry* entry);
    // Addresses of the used entries in index order; -1 once capacity addresses are written.
    std::int32_t listEntries(LoaderEntry** out, std::int32_t capacity);
    // The base unload of one entry; the caller holds the lock.
    void unloadEntryNoLock(const FixedName& name, std::int32_t kind);

    std::uint32_t inUseCount() const { return inUseCount_; }
    std::uint32_t capacity() const { return capacity_; }
    ThreadUtil::MutexEx* lock() { return lock_; }

private:
    LoaderEntry* entries_;
    std::uint32_t* bits_;
    std::uint32_t capacity_;
    std::uint32_t inUseCount_ = 0;
    ThreadUtil::MutexEx* lock_ = nullptr;
};

// T: the entry's data word (one pointer-sized value); N: the entry count.
template <class T, std::uint32_t N, class Allocator>
class LoaderBase : public mem::MemoryAllocator, public Allocator {
    static_assert(sizeof(T) == sizeof(void*), "the entry's data is one pointer-sized word");

public:
    static constexpr std::uint32_t kEntryCount = N;
    static constexpr std::uint32_t kBitmapWords = (N + 31) / 32;

    template <class... Args>
    explicit LoaderBase(Args&&... args)
        : Allocator(static_cast<Args&&>(args)...), table_(entries_, inUseBits_, N) {}
    ~LoaderBase() override = default;

    // 0 on success, -1 on failure or where the loader loads only through its own requests.
    virtual std::int32_t load(const FixedName& name) = 0;
    // The caller holds the lock.
    virtual void unloadNoLock(const FixedName& name, std::int32_t kind) { table_.unloadEntryNoLock(name, kind); }
    virtual void unload(const FixedName& name, std::int32_t kind) {
        ThreadUtil::MutexEx::lock(table_.lock());
        unloadNoLock(name, kind);
        ThreadUtil::MutexEx::unlock(table_.lock());
    }
    virtual std::int32_t listEntries(LoaderEntry** out, std::int32_t capacity) {
        return table_.listEntries(out, capacity);
    }
    virtual void unloadAll() {
        ThreadUtil::MutexEx::lock(table_.lock());
        for (std::uint32_t i = 0; i < N; ++i) {
            if (inUseBits_[i / 32] & (1u << (i % 32))) unloadNoLock(entries_[i].name, entries_[i].kind);
        }
        ThreadUtil::MutexEx::unlock(table_.lock());
    }

    LoaderEntry* findEntry(const FixedName& name, std::int32_t kind) { return table_.findEntry(name, kind); }
    LoaderEntry* acquireEntry() { return table_.acquireEntry(); }
    void releaseEntry(LoaderEntry* entry) { table_.releaseEntry(entry); }
    // The data of the entry of (name, kind), or a zero value.
    T findData(const FixedName& name, std::int32_t kind) {
        ThreadUtil::MutexEx::lock(table_.lock());
        LoaderEntry* e = table_.findEntry(name, kind);
        T value = e ? reinterpret_cast<T&>(e->data) : T{};
        ThreadUtil::MutexEx::unlock(table_.lock());
        return value;
    }
    std::uint32_t inUseCount() const { return table_.inUseCount(); }
    ThreadUtil::MutexEx* lock() { return table_.lock(); }

protected:
    std::uint32_t spare_ = 0;

private:
    alignas(16) LoaderEntry entries_[N] = {};
    std::uint32_t inUseBits_[kBitmapWords] = {};
    LoaderTableCore table_;
};

// --- The model-initialiser delegate ---

// The asynchronous build of a resource scene graph, as its owner answers it.
class IResourceGraphBuild {
public:
    enum StepResult : std::int32_t { kCreated = 0, kFailed = 1, kStillLoading = 2 };
    // The build's index.
    virtual std::int32_t beginAsyncBuild(const char* shortName) = 0;
    // On kCreated the node is stored in target's first word.
    virtual StepResult stepAsyncBuild(void* target, std::int32_t index, const char* shortName, const char* fullName,
                                      void* creationData, const std::uintptr_t arguments[5]) = 0;
    virtual void endAsyncBuild(std::int32_t index) = 0;
    virtual ~IResourceGraphBuild() = default;
};

// The build as the world's resource scene graph runs it: a request registered under the short
// name, each step its CreateNodeAsync (the creation data is the block's handle, the node goes
// below the graph's root), the request released at the end. The graph is borrowed and must
// outlive this object.
class SceneGraphBuild final : public IResourceGraphBuild {
public:
    explicit SceneGraphBuild(Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* graph) : graph_(graph) {}
    std::int32_t beginAsyncBuild(const char* shortName) override;
    StepResult stepAsyncBuild(void* target, std::int32_t index, const char* shortName, const char* fullName,
                              void* creationData, const std::uintptr_t arguments[5]) override;
    void endAsyncBuild(std::int32_t index) override;

private:
    Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* graph_;
};

// The caller's target: the resulting node first, the creation data later.
// creationData is the block of the data to build from (an IHandle; null: an empty root).
struct ModelInitTarget {
    ResourceNode* node;
    void* creationData;
};

struct ModelAsyncInitState {
    std::int32_t stage;  // 0 before the first step
    std::int32_t result;  // 0 running, 1 done, -1 failed
    std::int32_t asyncIndex;
    std::int32_t notStarted;  // 1 when the delegate found stage 0 on entry
    std::int32_t optionOff;
    void* option;
    FixedName nodeName;  // all zero when absent
};

// Steps the world's resource-graph build for name until it ends or the time slice is used
// up (the caller posts the delegate again while result stays 0). Returns 0.
std::int32_t delegateFuncModelAsyncInitializer(ModelInitTarget* target, const char* name, ModelAsyncInitState* state);
// The world's resource graph; installed by its owner (null: the delegate fails at once).
void setResourceGraphBuild(IResourceGraphBuild* build);
void setModelInitTimeSlice(std::uint32_t microseconds);
std::uint32_t getModelInitTimeSlice();

// Hands data to every "txb" node under root in tree-walk order through the renderer's
// upload (installed by the renderer; null: nothing is uploaded). Always 0.
using TxbUpload = void (*)(ResourceNode* node, const void* data, std::uint32_t size);
void setTxbUpload(TxbUpload upload);
std::int32_t applyDataToTxbNodes(ResourceNode* root, const void* data, std::uint32_t size);

// The sound layout controller's "loading" flag, raised around the background loader's map
// sets and the character loader's sets. Installed by that controller (null: no controller in
// this build; begin and end do nothing).
using SoundLayoutLoadFlag = void (*)(bool loading);
void setSoundLayoutLoadFlag(SoundLayoutLoadFlag flag);
void beginSoundLayoutLoad();
void endSoundLayoutLoad();

}  // namespace vireo::loader
