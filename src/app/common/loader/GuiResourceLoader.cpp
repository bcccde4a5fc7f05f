/*
 * Loads GUI resources into table entries that hold a data block, an image bank or both, and tells
 * the GUI by name when they come and go. Most paths meet in load(request), which reads the files,
 * fills an entry under the table lock and then notifies on the main thread. unload goes the other
 * way round: it tells the GUI first and frees afterwards. Memory packages enter the same table
 * through registerMemoryPackage, but their notice is queued and not waited for. Effect packs go to
 * a separate effect loader, which may be absent.
 */
#include <app/common/loader/GuiResourceLoader.h>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/EffectLoader.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo::loader {

namespace {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

constexpr std::int32_t kFileKindGui = 7;
constexpr std::int32_t kFileKindNavimap = 8;
constexpr std::uint32_t kSaveIconFirst = 1234;  // the first number of save-icon names
constexpr const char* kGuiLabel = "Vireo.Resource.GUI";

GuiNotifier gNotifier;
// An optional probe; loadNavimap tests it for null and then keeps the normal image.
bool (*gNavimapAlternative)() = nullptr;

constexpr std::uint64_t gui(std::uint32_t low) { return kGuiFileHigh | low; }

// May give null, so callers test the result before they charge memory.
AppGameMemoryStateChecker* checker() { return loaderMemoryChecker(); }

std::uintptr_t notifyLoadedOnMain(std::uintptr_t record, std::uintptr_t, std::uintptr_t) {
    const auto& notice = *reinterpret_cast<const GuiLoadNotice*>(record);
    // An empty name is dropped, since the GUI finds resources by name. Without a callback the
    // notice is only logged; the table entry stays loaded all the same.
    if (notice.name.isEmpty()) return 0;
    if (!gNotifier.loaded) {
        debugPrintf("[Loader] GUI resource <%s>: the GUI texture manager does not exist\n", notice.name.c_str());
        return 0;
    }
    gNotifier.loaded(notice);
    return 0;
}

std::uintptr_t notifyUnloadedOnMain(std::uintptr_t name, std::uintptr_t, std::uintptr_t) {
    const auto& n = *reinterpret_cast<const FixedName*>(name);
    if (n.isEmpty()) return 0;
    if (!gNotifier.unloaded) {
        debugPrintf("[Loader] GUI resource <%s>: the GUI texture manager does not exist\n", n.c_str());
        return 0;
    }
    gNotifier.unloaded(n);
    return 0;
}

// The first argument serves as a flag and not as an address: loadTitle passes 1 once the title is
// there, unloadTitle 0 before it goes.
std::uintptr_t notifyTitleOnMain(std::uintptr_t present, std::uintptr_t, std::uintptr_t) {
    if (!gNotifier.title) {
        debugPrintf("[Loader] title resources %s: the GUI does not exist\n", present ? "present" : "going");
        return 0;
    }
    gNotifier.title(present != 0);
    return 0;
}

void sayNoEffectLoader(const char* what) {
    debugPrintf("[Loader] %s: no effect loader in this build\n", what);
}

constexpr std::uint32_t kTitleEffectLow = 0x20000a0;
constexpr std::uint64_t kObsidiaEffectId = 0x8002002000ull;
constexpr std::int32_t kObsidiaCategory = 4;

// Takes the lock and drops it at once. It changes nothing, but it cannot finish while another
// thread holds the lock.
std::uintptr_t passThroughLock(std::uintptr_t lock, std::uintptr_t, std::uintptr_t) {
    ThreadUtil::MutexEx::lock(reinterpret_cast<ThreadUtil::MutexEx*>(lock));
    ThreadUtil::MutexEx::unlock(reinterpret_cast<ThreadUtil::MutexEx*>(lock));
    return 0;
}

// The archive path of a file id, or the id itself when no list names it.
void fileName(std::uint64_t id, char* out, std::size_t capacity) {
    // The id is split into its low and high 32 bits. The fallback prints bits 32 to 39 as two
    // digits and the low half as eight, so 0x700000200 reads "file 0x0700000200".
    io::FileController* controller = io::FileController::instance();
    if (!controller || controller->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), out, std::int32_t(capacity),
                                             nullptr) < 0)
        std::snprintf(out, capacity, "file 0x%02x%08x", unsigned(id >> 32) & 0xFF, unsigned(id));
}

FixedName numbered(const char* format, std::int32_t n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return FixedName::fromText(text);
}

}  // namespace

namespace {

// Not owned. The loader set here must outlive its use as registry, so null has to be set before it
// goes.
GuiResourceLoader* gRegistry = nullptr;

// A registration on its way to the main thread: what the GUI is told, and whom to tell after.
struct PostedPackage {
    GuiLoadNotice notice;
    bool unloadedFirst;
    std::shared_ptr<std::atomic<bool>> registered;
};

std::uintptr_t notifyPostedOnMain(std::uintptr_t record, std::uintptr_t, std::uintptr_t) {
    // The record came from new in registerMemoryPackage and is deleted here, because the poster
    // does not wait for it. The unload notice goes first: both notices carry the same name, and in
    // the other order the GUI would drop the new package.
    auto* posted = reinterpret_cast<PostedPackage*>(record);
    if (posted->unloadedFirst) notifyUnloadedOnMain(reinterpret_cast<std::uintptr_t>(&posted->notice.name), 0, 0);
    notifyLoadedOnMain(reinterpret_cast<std::uintptr_t>(&posted->notice), 0, 0);
    // Set only after the GUI has been told, so a thread that sees true knows that the notice has
    // been handled.
    if (posted->registered) posted->registered->store(true);
    delete posted;
    return 0;
}

}  // namespace

void setPackageRegistry(GuiResourceLoader* loader) { gRegistry = loader; }
GuiResourceLoader* packageRegistry() { return gRegistry; }

// The block comes from the registry loader and starts zeroed; null means no registry or no memory.
// It goes back through givePackageHeader, or through unloadNoLock once it is registered as an
// entry's data.
std::uint8_t* takePackageHeader() {
    if (!gRegistry) return nullptr;
    auto* header = static_cast<std::uint8_t*>(gRegistry->allocate(kMemoryPackageHeaderSize));
    if (header) std::memset(header, 0, kMemoryPackageHeaderSize);
    return header;
}

void givePackageHeader(std::uint8_t* header) {
    if (gRegistry && header) gRegistry->release(header);
}

// Enters a package whose image bank is already in memory and queues the news for the GUI. On -1
// nothing is posted, the registered flag stays unset, and neither header nor data is freed here,
// so they remain the caller's.
std::int32_t registerMemoryPackage(const FixedName& name, std::int32_t length, StreamHandle* data,
                                   std::uint8_t* header, std::int32_t category,
                                   std::shared_ptr<std::atomic<bool>> registered) {
    if (!gRegistry || name.isEmpty()) return -1;
    GuiResourceLoader& table = *gRegistry;
    bool replaced = false;
    // Lookup, replacement and the new entry share one lock, so no other user of the table sees the
    // name missing in between. unloadNoLock does not tell the GUI, so the replacement is
    // remembered for the posted record.
    ThreadUtil::MutexEx::lock(table.lock());
    // A second registration of the name replaces the first: the GUI finds textures by name.
    if (table.findEntry(name, 0)) {
        table.unloadNoLock(name, 0);
        replaced = true;
    }
    LoaderEntry* entry = table.acquireEntry();
    if (entry) {
        entry->name = name;
        entry->kind = 0;
        entry->data = header;
        entry->extra[0] = 0;  // the header is the registry's own, not charged
        entry->loaderWord = std::uint32_t(category);
        entry->parts[kVideoPart] = data;
        // The length is kept only with a bank, since unloadNoLock charges back the part size.
        entry->partSizes[kVideoPart] = data ? length : 0;
    }
    ThreadUtil::MutexEx::unlock(table.lock());
    if (!entry) return -1;
    // Allocated with new because post does not wait: a local record would be gone before the main
    // thread read it.
    auto* posted = new PostedPackage{GuiLoadNotice{name, data, header, 0, 0, 0, 0, 0}, replaced, std::move(registered)};
    posted->notice.dataSize = std::uint32_t(kMemoryPackageHeaderSize);
    if (DelegateQueue* queue = loaderMainQueue()) {
        queue->post(&notifyPostedOnMain, nullptr, reinterpret_cast<std::uintptr_t>(posted));
    } else {
        // Without a queue the notice runs at once on the calling thread, and the record is deleted
        // there too.
        notifyPostedOnMain(reinterpret_cast<std::uintptr_t>(posted), 0, 0);
    }
    return 0;
}

void setGuiNotifier(const GuiNotifier& notifier) { gNotifier = notifier; }
void setNavimapAlternativeProbe(bool (*probe)()) { gNavimapAlternative = probe; }

// Ids come in pairs, the data file at an even low word and its image one above. ShopMenu 3, for
// instance, gives 0x26 and 0x27. The number is not range-checked here.
GuiFileIds guiFileIds(GuiFileRow row, std::int32_t n, std::int32_t language) {
    std::uint32_t low = 0;
    switch (row) {
        case GuiFileRow::ShopMenu: low = 0x20 + 2 * std::uint32_t(n); break;
        case GuiFileRow::AutoClipMenu:
            // The numbers run in two blocks: 499 gives 0x33E6, the last of the first block, and
            // 500 starts the second at 0x1000000.
            low = n < 500 ? 0x3000 + 2 * std::uint32_t(n) : 0x1000000 + 2 * std::uint32_t(n - 500);
            break;
        case GuiFileRow::Tutorial:
            // Counts from 1, with 32 ids to a number and two to a language. Number 2 in language 3
            // gives 0x4020 + 32 + 6 = 0x4046. Language 9 shares the files of language 10.
            low = 0x4020 + std::uint32_t(n - 1) * 32 + 2 * std::uint32_t(language == 9 ? 10 : language);
            break;
        case GuiFileRow::AutoClipBackground: low = 0x5000 + 2 * std::uint32_t(n); break;
        case GuiFileRow::Pack: low = 0x400 + 2 * std::uint32_t(n); break;
        case GuiFileRow::FaceBank: low = 0x82000000u + 2 * std::uint32_t(n); break;
        case GuiFileRow::Review: low = 0x2000 + 2 * std::uint32_t(n); break;
        case GuiFileRow::NumberedScreen: low = 0x300 + 2 * std::uint32_t(n); break;
        // Just 8, 9 and 10 have files of their own; other language indexes take the last pair,
        // here and in FontX.
        case GuiFileRow::Font: low = n == 8 ? 0x202 : n == 9 ? 0x204 : n == 10 ? 0x206 : 0x208; break;
        case GuiFileRow::FontX: low = n == 8 ? 0x46E : n == 9 ? 0x470 : n == 10 ? 0x472 : 0x474; break;
    }
    return {gui(low), gui(low + 1)};
}

GuiResourceLoader::GuiResourceLoader(Mem::Alternative::ISpace* space) : LoaderBase(space) {}

GuiResourceLoader::~GuiResourceLoader() {
    // The entries go first, while the heap still exists.
    unloadAll();
    destroyHeap();
}

void GuiResourceLoader::onInitialize() {
    static const char* const kFixed[] = {"title", "bonsai", "obsidiacmn", "obsidiaprs", "review",
                                         "shopmenu", "autoclipmenu", "autoclipbg", "tutorial", "pack"};
    // The order is fixed, because other methods use bare indexes: 0 and 1 are the two title names,
    // and kFixed fills 2 to 11, so "review" is 6 and "pack" is 11. kGroups refers to the same
    // places.
    packNames_[0] = numbered("title%d", 0);
    char text[32];
    std::snprintf(text, sizeof text, "title%d_%s", 0, main::getLanguageCode(-1));
    packNames_[1] = FixedName::fromText(text);
    for (std::int32_t i = 0; i < 10; ++i) packNames_[2 + i] = FixedName::fromText(kFixed[i]);
    titleIds_[0] = gui(0x100);
    // Fixed at initialisation together with the language name above, so the region settings must
    // be ready by then.
    titleIds_[1] = main::getLanguageResourceId(-1);
}

// Returns -1 only when the table has no free entry. A file that cannot be read still gets an
// entry, with null data or no bank, and the result is 0; callers that need the content must look
// at the entry.
std::int32_t GuiResourceLoader::load(const GuiResourceRequest& params) {
    if (params.imageFileId == 0) {
        // No image bank: the data file alone, in the loader's own blocks; the GUI is not told.
        ThreadUtil::MutexEx::lock(lock());
        // The entry is taken before the read, so a full table costs no read. The lock is held
        // during the read on this path.
        LoaderEntry* entry = acquireEntry();
        if (entry) {
            std::int32_t size = 0;
            void* data = io::FileController::loadById(params.dataFileId, &size, this, 0, -1);
            entry->data = data;
            entry->extra[0] = data ? size : 0;
            entry->kind = params.kind;
            entry->name = params.name;
            entry->loaderWord = std::uint32_t(params.category);
            if (data)
                if (AppGameMemoryStateChecker* c = checker()) c->addMainMemory(params.category, size);
        }
        ThreadUtil::MutexEx::unlock(lock());
        return entry ? 0 : -1;
    }

    TextureStreamReadListener listener(params.category, params.imageFileId, nullptr);
    listener.setLabel("Vireo.Resource.Effect");
    if (listener.preAllocHandle() > 0) {
        listener.read();
        // The bank stays locked while it is being filled. The unlock further down is for a bank
        // that is kept.
        if (listener.streamError() != 0) {
            // A broken bank is no bank: give its block back.
            listener.unlockHandle();
            listener.releaseHandle();
        }
    } else {
        listener.cancel();
    }
    if (listener.handle()) listener.unlockHandle();

    // The block has to go back to the allocator that made it, so the full-table path below
    // releases through this same pointer.
    io::IFileMemoryAllocator* allocator = params.allocator ? params.allocator : this;
    void* data = nullptr;
    std::int32_t dataSize = 0;
    if (params.dataFileId != kNoneFileId) {
        data = io::FileController::loadById(params.dataFileId, &dataSize, allocator, 0, -1);
        // A failed read must not leave a size behind, because the entry's size is what is charged
        // back at unload.
        if (!data) dataSize = 0;
        if (data)
            if (AppGameMemoryStateChecker* c = checker()) c->addMainMemory(params.category, dataSize);
    }

    // Filled under the lock but sent after it, so the main thread can take the table lock while
    // this thread waits. It is a local, so the call must finish before load returns.
    GuiLoadNotice notice{};
    ThreadUtil::MutexEx::lock(lock());
    LoaderEntry* entry = acquireEntry();
    if (entry) {
        entry->data = data;
        entry->kind = params.kind;
        entry->extra[0] = dataSize;
        entry->loaderWord = std::uint32_t(params.category);
        entry->parts[kVideoPart] = listener.handle();
        entry->partSizes[kVideoPart] = listener.handleSize();
        entry->name = params.name;
        notice = {params.name,         listener.handle(), data,           params.blockSize,
                  params.textureSize, params.originX,    params.originZ, params.mapTextures};
        notice.dataSize = std::uint32_t(dataSize);
        // The GUI gets 0 for "no data file", where the request uses kNoneFileId.
        notice.dataFileId = params.dataFileId == kNoneFileId ? 0 : params.dataFileId;
        notice.imageFileId = params.imageFileId;
    }
    ThreadUtil::MutexEx::unlock(lock());
    if (!entry) {
        // Nothing may stay behind: the reserved bank goes back and is charged back, the
        // data is freed, and the GUI never hears of it.
        listener.releaseHandle();
        if (data) {
            if (AppGameMemoryStateChecker* c = checker()) c->addMainMemory(params.category, -dataSize);
            allocator->release(data);
        }
        return -1;
    }
    callOnMainThread(&notifyLoadedOnMain, reinterpret_cast<std::uintptr_t>(&notice), 0);
    return 0;
}

std::int32_t GuiResourceLoader::loadIds(const FixedName& name, std::uint64_t data, std::uint64_t image,
                                        std::int32_t category, std::int32_t kind) {
    GuiResourceRequest request;
    request.name = name;
    request.kind = kind;
    request.dataFileId = data;
    request.imageFileId = image;
    // Without a data file the image is passed on as map textures.
    request.mapTextures = data == kNoneFileId ? 1 : 0;
    request.category = category;
    return load(request);
}

std::int32_t GuiResourceLoader::load(const FixedName& name) {
    // The id is worked out from the name, and the image is the file right after the data.
    const std::uint64_t data = FileIdProbe::makeFileId(kFileKindGui, name, 0, nullptr);
    return loadIds(name, data, data + 1, kGuiCategoryOther);
}

// Takes over a bank and data that were loaded elsewhere: from here on unload frees them. On -1 the
// table was full and both are still the caller's. No memory is charged here.
std::int32_t GuiResourceLoader::addLoaded(const FixedName& name, StreamHandle* handle, std::int32_t handleSize,
                                          void* data, std::int32_t category) {
    ThreadUtil::MutexEx::lock(lock());
    LoaderEntry* entry = acquireEntry();
    if (entry) {
        entry->name = name;
        entry->parts[kVideoPart] = handle;
        entry->partSizes[kVideoPart] = handleSize;
        entry->data = data;
        entry->loaderWord = std::uint32_t(category);
        entry->kind = 0;
    }
    ThreadUtil::MutexEx::unlock(lock());
    if (!entry) return -1;
    GuiLoadNotice notice{name, handle, data, 0, 0, 0, 0, 0};
    callOnMainThread(&notifyLoadedOnMain, reinterpret_cast<std::uintptr_t>(&notice), 0);
    return 0;
}

void GuiResourceLoader::unload(const FixedName& name, std::int32_t kind) {
    // The GUI is told before anything is freed, so it can let go of the textures while their
    // memory still exists. noGuiNotify_ leaves that step out.
    if (!noGuiNotify_) callOnMainThread(&notifyUnloadedOnMain, reinterpret_cast<std::uintptr_t>(&name), 0);
    ThreadUtil::MutexEx::lock(lock());
    unloadNoLock(name, kind);
    ThreadUtil::MutexEx::unlock(lock());
}

// The caller holds the table lock. An unknown name is ignored, so a second unload of the same
// resource does nothing.
void GuiResourceLoader::unloadNoLock(const FixedName& name, std::int32_t kind) {
    LoaderEntry* entry = findEntry(name, kind);
    if (!entry) return;
    const std::int32_t category = std::int32_t(entry->loaderWord);
    if (entry->data) {
        // Gives back what was charged at load, under the same category. For a memory package the
        // stored size is 0, so its header changes nothing in the count.
        if (AppGameMemoryStateChecker* c = checker()) c->addMainMemory(category, -entry->extra[0]);
        release(entry->data);
        entry->data = nullptr;
    }
    if (MovableHandle* handle = entry->parts[kVideoPart]) {
        if (AppGameMemoryStateChecker* c = checker()) c->addVideoMemory(category, -entry->partSizes[kVideoPart]);
        if (Alt::ISpace* space = handle->GetSpace()) space->FreeHandle(handle);
        entry->parts[kVideoPart] = nullptr;
        entry->partSizes[kVideoPart] = 0;
    }
    // The name is cleared before the entry is returned, so findEntry cannot match a freed entry.
    entry->name = FixedName{};
    releaseEntry(entry);
}

// Returns null when all is well, else a reason that stays valid until stopReason_ is written
// again. The kind is set to the category, and later lookups must use that same kind.
const char* GuiResourceLoader::loadResidentPacks(std::int32_t languageIndex) {
    struct Pack {
        const char* name;
        GuiFileIds ids;
        std::int32_t category;
        bool required;
    };
    const Pack packs[] = {
        {"system", {gui(0x200), gui(0x201)}, kGuiCategoryResident, true},
        {"font", guiFileIds(GuiFileRow::Font, languageIndex), kGuiCategoryFont, true},
        {"fontx", guiFileIds(GuiFileRow::FontX, languageIndex), kGuiCategoryFont, false},
    };
    for (const Pack& pack : packs) {
        const FixedName name = FixedName::fromText(pack.name);
        GuiResourceRequest request;
        request.name = name;
        request.kind = pack.category;
        request.dataFileId = pack.ids.data;
        request.imageFileId = pack.ids.image;
        request.category = pack.category;
        load(request);
        if (!pack.required) continue;
        ThreadUtil::MutexEx::lock(lock());
        // An entry exists even when its files were not read, so a miss here means a full table.
        // Missing or damaged files are left to residentPackProblem. "fontx" may fail without
        // stopping the start.
        const bool found = findEntry(name, pack.category) != nullptr;
        ThreadUtil::MutexEx::unlock(lock());
        if (found) continue;
        char data[256];
        char image[256];
        fileName(pack.ids.data, data, sizeof data);
        fileName(pack.ids.image, image, sizeof image);
        std::snprintf(stopReason_, sizeof stopReason_,
                      "the GUI pack \"%s\" (%s and %s) is not loaded: the GUI loader's table is full", pack.name,
                      data, image);
        return stopReason_;
    }
    createHeap();
    return nullptr;
}

// Call this after the GUI has handled the resident packs, and with the same language index as
// loadResidentPacks. It reports the first pack that is not usable and sets dataFileId only in that
// case.
const char* GuiResourceLoader::residentPackProblem(std::int32_t languageIndex, std::uint64_t* dataFileId) {
    struct Pack {
        const char* name;
        GuiFileIds ids;
        std::int32_t category;
    };
    const Pack packs[] = {
        {"system", {gui(0x200), gui(0x201)}, kGuiCategoryResident},
        {"font", guiFileIds(GuiFileRow::Font, languageIndex), kGuiCategoryFont},
    };
    for (const Pack& pack : packs) {
        ThreadUtil::MutexEx::lock(lock());
        LoaderEntry* entry = findEntry(FixedName::fromText(pack.name), pack.category);
        auto* data = entry ? static_cast<std::uint8_t*>(entry->data) : nullptr;
        const std::uint32_t size = entry && entry->extra[0] > 0 ? std::uint32_t(entry->extra[0]) : 0;
        // The GUI has relocated a good package by now; a refused one stays as it was read.
        const bool readable = data && ds::XkqPackage::relocate(data, size);
        ThreadUtil::MutexEx::unlock(lock());
        if (readable) continue;
        char file[256];
        fileName(pack.ids.data, file, sizeof file);
        if (dataFileId) *dataFileId = pack.ids.data;
        const std::int64_t stored = io::FileController::sizeById(pack.ids.data);
        // Three cases: data in memory that is no package, a file the archive lists but that did
        // not load, and a file with no stored size, which counts as missing.
        std::snprintf(stopReason_, sizeof stopReason_, "the GUI's %s package %s %s", pack.name, file,
                      data               ? "is damaged (not a readable XKQ package)"
                      : stored > 0       ? "did not load (damaged in its archive)"
                                         : "is missing from the archives");
        return stopReason_;
    }
    return nullptr;
}

void GuiResourceLoader::createHeap() {
    if (guiHeap_) return;
    namespace M = Varn::Kiva::Engine::Memory;
    M::Space* parent = M::GetDefaultSpace();
    if (parent && M::GetBlockRecordPool() && M::GetListenerRecordPool()) {
        // Asks for one alignment unit more than the heap needs, so that the start can be rounded
        // up and the full size still fits. With an alignment of 0x100, an address of 0x1230 would
        // become 0x1300. The unrounded pointer is kept, as that is the one to free.
        guiHeapMemory_ = parent->Allocate(kGuiHeapSize + kStreamAlignment, kGuiLabel);
        if (guiHeapMemory_) {
            auto at = (reinterpret_cast<std::uintptr_t>(guiHeapMemory_) + kStreamAlignment - 1) &
                      ~std::uintptr_t(kStreamAlignment - 1);
            guiHeap_ = Alt::createSeparateHeapSpace(kGuiHeapSize, reinterpret_cast<void*>(at), parent,
                                                    M::GetBlockRecordPool(), M::GetListenerRecordPool(), kGuiLabel);
        }
    }
    // Reached when there is no parent space or pool, no memory, or no heap on it. The block is
    // given back and the pointer cleared, so destroyHeap frees nothing twice for the system heap.
    if (!guiHeap_) {
        if (guiHeapMemory_) M::FreeBlock(guiHeapMemory_);
        guiHeapMemory_ = nullptr;
        guiHeap_ = Alt::createSystemHeapSpace(kGuiLabel);
    }
}

void GuiResourceLoader::destroyHeap() {
    if (!guiHeap_) return;
    // The heap goes before the block it lies in.
    Alt::destroyAlternativeSpace(guiHeap_);
    guiHeap_ = nullptr;
    if (guiHeapMemory_) Varn::Kiva::Engine::Memory::FreeBlock(guiHeapMemory_);
    guiHeapMemory_ = nullptr;
}

void GuiResourceLoader::loadNavimap(std::uint32_t mapNumber, std::uint32_t id, std::int32_t blockSize,
                                    std::int32_t textureSize, float originX, float originZ, bool otherCategory) {
    debugPrintf("[Loader] load Navimap id = %08x blocksize = %d texturesize = %d (%.3f,%.3f)\n", id, blockSize,
                textureSize, double(originX), double(originZ));
    // The two halves of the id form the name, so 0x00040005 becomes the pair 4 and 5.
    // unloadNavimap builds the same name to find the entry.
    const FixedName name = FixedName::formatHexIdPair(id >> 16, id & 0xffff);
    std::uint64_t image = FileIdProbe::makeFileId(kFileKindNavimap, name, mapNumber, nullptr);
    const std::uint32_t low16 = id & 0xffff;
    // Only ids 0x40004 and 0x40005 of map 100 pass, and the probe is asked last. The other image
    // lies 0x100000 ids further on.
    if (mapNumber == 100 && id >= 0x40000 && id <= 0x4ffff && (low16 == 4 || low16 == 5) && gNavimapAlternative &&
        gNavimapAlternative())
        image += 0x100000;
    GuiResourceRequest request;
    request.name = name;
    request.mapTextures = 1;
    request.imageFileId = image;
    request.blockSize = blockSize;
    request.textureSize = textureSize;
    // Copies the bits of the float and does not convert the value, so the reader of the notice
    // must turn them back the same way.
    std::memcpy(&request.originX, &originX, 4);
    std::memcpy(&request.originZ, &originZ, 4);
    request.category = otherCategory ? kGuiCategoryOther : kGuiCategoryResident;
    load(request);
    // Counts calls, not successes, so it returns to zero only when loads and unloads are paired.
    ++navimapCount_;
    debugPrintf("[Loader] NAVI=%d\n", navimapCount_);
}

void GuiResourceLoader::unloadNavimap(std::uint32_t id) {
    debugPrintf("[Loader] unload Navimap id = %08x\n", id);
    unload(FixedName::formatHexIdPair(id >> 16, id & 0xffff), 0);
    --navimapCount_;
    debugPrintf("[Loader] NAVI=%d\n", navimapCount_);
}

void GuiResourceLoader::loadSaveIcon(std::uint64_t imageFileId, std::uint32_t dataIndex) {
    debugPrintf("[Loader] load SaveIcon imgbfileid = %08x dataIndex = %02d \n", std::uint32_t(imageFileId),
                dataIndex);
    GuiResourceRequest request;
    // The name is made from the index alone, so unloadSaveIcon needs no file id. Loading another
    // image for an index calls for an unload first.
    request.name = FixedName::formatHexIdPair(kSaveIconFirst, dataIndex);
    request.imageFileId = imageFileId;
    load(request);
}

void GuiResourceLoader::unloadSaveIcon(std::uint32_t dataIndex) {
    debugPrintf("[Loader] unload SaveIcon dataIndex = %02d \n", dataIndex);
    unload(FixedName::formatHexIdPair(kSaveIconFirst, dataIndex), 0);
}

void GuiResourceLoader::loadNumberedScreen(const FixedName& name) {
    // Characters 6 and 7 must be digits, as they are not checked: '1' and '2' give 12, and so the
    // pair 0x318 and 0x319.
    const std::int32_t n = (name.chars[6] - '0') * 10 + (name.chars[7] - '0');
    const GuiFileIds ids = guiFileIds(GuiFileRow::NumberedScreen, n);
    loadIds(name, ids.data, ids.image, kGuiCategoryOther);
}

void GuiResourceLoader::loadReview(std::int32_t n) {
    const GuiFileIds ids = guiFileIds(GuiFileRow::Review, n);
    // The name is the same for every n, which is why unloadReview needs no number. Unload the old
    // review before loading the next.
    loadIds(packNames_[6], ids.data, ids.image, kGuiCategoryOther);
}

void GuiResourceLoader::unloadReview() { unload(packNames_[6], 0); }

namespace {
// The pack-name index and the table row of groups 1-7 (the face group has neither).
struct GroupRow {
    std::int32_t packName;
    GuiFileRow row;
};
// Group 0 just fills the first place. The -1 of groups 5 and 7 must not reach packNames_, so
// loadGroup and unloadGroup handle those two before they use the index.
constexpr GroupRow kGroups[8] = {{-1, GuiFileRow::Pack},          {7, GuiFileRow::ShopMenu},
                                 {8, GuiFileRow::AutoClipMenu},   {10, GuiFileRow::Tutorial},
                                 {9, GuiFileRow::AutoClipBackground}, {-1, GuiFileRow::Pack},
                                 {11, GuiFileRow::Pack},          {-1, GuiFileRow::FaceBank}};
}  // namespace

void GuiResourceLoader::loadGroup(std::int32_t group, std::int32_t value, const char* faceName) {
    if (group < 1 || group > 7) return;
    // This group loads an image alone: the id made from the face name is the image itself, not a
    // data file with an image after it.
    if (group == 5) {
        const FixedName name = FixedName::fromText(faceName);
        GuiResourceRequest request;
        request.name = name;
        request.imageFileId = FileIdProbe::makeFileId(kFileKindGui, name, 0, nullptr);
        load(request);
        return;
    }
    // Falls back to language 0 while the settings are not ready. Of the rows used here only
    // Tutorial depends on it.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    const GuiFileIds ids = guiFileIds(kGroups[group].row, value, language);
    // Face banks are named by number, 3 becoming "fb003", so several can be loaded at once. The
    // other groups share one name for all their values.
    const FixedName name = group == 7 ? numbered("fb%03d", value) : packNames_[kGroups[group].packName];
    loadIds(name, ids.data, ids.image, kGuiCategoryOther);
    if (group == 7) {
        // A pass through the lock on the main thread: the command completes only after the
        // main thread's current user of the table is done.
        callOnMainThread(&passThroughLock, reinterpret_cast<std::uintptr_t>(lock()), 0);
    }
}

// The value matters for group 7 only and the face name for group 5 only; the remaining groups are
// found by their fixed name.
void GuiResourceLoader::unloadGroup(std::int32_t group, std::int32_t value, const char* faceName) {
    if (group < 1 || group > 7) return;
    if (group == 5) {
        unload(FixedName::fromText(faceName), 0);
    } else if (group == 7) {
        unload(numbered("fb%03d", value), 0);
    } else {
        unload(packNames_[kGroups[group].packName], 0);
    }
}

void GuiResourceLoader::loadTitle() {
    loadIds(packNames_[0], titleIds_[0], titleIds_[0] + 1, kGuiCategoryOther);
    loadIds(packNames_[1], titleIds_[1], titleIds_[1] + 1, kGuiCategoryOther);
    if (effects_) {
        // Language 0 uses the low word 0x20000A0 and the others 0x20001A0; the image follows the
        // data as usual.
        const std::uint64_t id = gui(kTitleEffectLow + (main::getLanguage() != 0 ? 0x100 : 0));
        effects_->loadPack(packNames_[2], id, 0, id + 1, 1, kGuiCategoryOther, -1);
        effects_->waitNodeBuild();
    } else {
        sayNoEffectLoader("title effect pack");
    }
    // Sent last, so the GUI hears of the title when its two packs and the effect have been dealt
    // with.
    callOnMainThread(&notifyTitleOnMain, 1, 0);
}

void GuiResourceLoader::unloadTitle() {
    // The reverse of loadTitle: the GUI gives up the title before its resources are freed.
    callOnMainThread(&notifyTitleOnMain, 0, 0);
    if (effects_) effects_->unloadPack(packNames_[2], true, -1);
    unload(packNames_[0], 0);
    unload(packNames_[1], 0);
}

void GuiResourceLoader::loadObsidia(std::int32_t n) {
    const bool common = n < 0;
    // The file controller has no streaming switch in this build: only the flag is kept.
    if (common && !streamingOff_) streamingOff_ = 1;
    if (!effects_) {
        sayNoEffectLoader("obsidia effect pack");
        return;
    }
    // A number has two files, so n = 3 gives 0x8002002006 and its image 0x8002002007. A negative n
    // asks for the common pack, which goes under a name of its own so that both can be loaded
    // together.
    const std::uint64_t id = common ? kObsidiaEffectId : kObsidiaEffectId + 2 * std::uint64_t(n);
    effects_->waitNodeBuild();
    effects_->loadPack(packNames_[common ? 4 : 5], id, 0, id + 1, 1, kObsidiaCategory, -1);
    effects_->waitNodeBuild();
}

void GuiResourceLoader::unloadObsidia(std::int32_t n) {
    const bool common = n < 0;
    if (effects_) effects_->unloadPack(packNames_[common ? 4 : 5], true, -1);
    // The rest belongs to the common pack alone; unloading a numbered one leaves "bonsai" and the
    // streaming flag as they are.
    if (!common) return;
    unload(packNames_[3], 0);  // "bonsai"
    // The loader thread's command 32 releases the system stream bank after this.
    if (streamingOff_) streamingOff_ = 0;
}

void GuiResourceLoader::loadEffectPack(const FixedName& name) {
    if (!effects_) {
        sayNoEffectLoader("GUI effect pack");
        return;
    }
    // Built like the ids of ordinary GUI resources, but the pack goes to the effect loader and
    // gets no entry in this table, so unload does not find it; unloadEffectPack does.
    const std::uint64_t id = FileIdProbe::makeFileId(kFileKindGui, name, 0, nullptr);
    effects_->loadPackAndWait(name, id, 0, id + 1);
}

void GuiResourceLoader::unloadEffectPack(const FixedName& name) {
    if (effects_) effects_->unloadPack(name, true, -1);
}

}  // namespace vireo::loader
