/*
 * Loads and unloads the map blocks of a location and keeps one loader entry per block. A map set
 * request goes from requestMapSet through loadBlocks_, which unloads what the new set lacks, then
 * has loadBlock_ read each missing block while its node and packs are built through main-thread
 * calls; finish_ ends the request. Entries, the current map set and the loaded bits are shared
 * under lock(), which is let go before a wait for the main thread. The registration lock covers a
 * batch's file reads and can stay held between two blocks by a prefetch. Records for posted calls
 * live on the caller's stack, so their tickets are waited for before the function returns.
 */
#include <app/common/loader/BgLoader.h>

#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgSkyTables.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/MainThreadTicket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Xkq.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/main/AppGameMemoryStateChecker.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/DelegateQueue.h>

namespace vireo::loader {

namespace {

using ThreadUtil::MutexEx;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra;

constexpr std::uint32_t kRoleLocation = 18;
// loadBlock_, unloadBlock_ and the two scene pack functions return at once for a block number at
// or above this.
constexpr std::int32_t kNoBlock = 0x0fffffff;
constexpr std::int32_t kBgCategory = 5;
constexpr const char* kBgLabel = "Vireo.Resource.Bg";
constexpr std::int32_t kScenePackSlot = 0;  // then extension layouts 0 and 1
constexpr const char* kBgAnimType = "s1";

// Bit 29 is the sign of the location field. A masked value of 0x3fffffff becomes 0x1fffffff after
// the xor and then -1, while 5 comes back as 5. Setting every bit of the field therefore marks
// that there is no current location.
std::int32_t signed30(std::uint32_t value) {
    value &= kBgStateLocationMask;
    return std::int32_t(value ^ 0x20000000u) - 0x20000000;
}

// Pads to three digits, so location 7 gives loc007.
void locationText(std::int32_t location, char out[16]) { std::snprintf(out, 16, "loc%03d", location); }

// Textures stream through the file controller; without one there is nothing to stream.
std::int64_t streamedSize(std::uint64_t id) {
    return io::FileController::instance() ? io::FileController::sizeById(id) : 0;
}

// The unsigned difference stays right when the millisecond counter wraps: since 0xfffffff0 and a
// clock of 0x10 give 32.
std::uint32_t elapsedMs(std::uint32_t since) { return plat::os::milliseconds() - since; }

// A negative count gives memory back. Each charge needs a later call with the same size negated,
// which is why the sizes are kept in the entry's partSizes.
void chargeMain(std::int32_t bytes) {
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker(); checker && bytes != 0)
        checker->addMainMemory(kBgCategory, bytes);
}

// --- The scene-pack and extension-layout calls ---

BgPackCalls gPackCalls;

// The order matches kNames in runPackCall, which is indexed by these values.
enum PackCallKind : std::uintptr_t { kBuildScenePack, kReleaseScenePack, kBuildExtLayout, kReleaseExtLayout };

// Runs when the queue reaches it, so the record must still exist then: callers keep it on their
// stack and wait for the ticket.
std::uintptr_t runPackCall(std::uintptr_t record, std::uintptr_t kind, std::uintptr_t) {
    static const char* const kNames[] = {"buildScenePack", "releaseScenePack", "buildExtLayout", "releaseExtLayout"};
    const auto* call = reinterpret_cast<const BgPackCall*>(record);
    auto* fn = kind == kBuildScenePack     ? gPackCalls.buildScenePack
               : kind == kReleaseScenePack ? gPackCalls.releaseScenePack
               : kind == kBuildExtLayout   ? gPackCalls.buildExtLayout
                                           : gPackCalls.releaseExtLayout;
    // Without a function the call is just logged. The pack stays with the loader either way, which
    // frees it on unload.
    if (fn)
        fn(*call);
    else
        debugPrintf("BgLoader: %s %s is not built yet\n", kNames[kind], call->pair.c_str());
    return 0;
}

// --- Node builds ---

std::uintptr_t runReleaseEntry(std::uintptr_t entry, std::uintptr_t, std::uintptr_t) {
    // Posted by unloadBlock_, which waits for the result, so the entry is still reserved while its
    // parts go back.
    return std::uintptr_t(delegateFuncReleaseEntry(reinterpret_cast<LoaderEntry*>(entry), kBgCategory));
}

// A prefetched body that nobody took.
void freeBody(void* handle) {
    auto* body = static_cast<MovableHandle*>(handle);
    if (!body) return;
    body->Unlock();
    freeMovableHandle(body);
}

// Given to prefetch_ for a texture nobody took. It needs a real handle, which prefetchTexture_
// ensures by storing none when the allocation failed. The negative size takes the texture off the
// video memory count again.
void freeTexture(void* handle, std::int32_t size) {
    auto* texture = static_cast<MovableHandle*>(handle);
    texture->Unlock();
    HandleReleaseBatch::release(texture);
    if (AppGameMemoryStateChecker* checker = loaderMemoryChecker()) checker->addVideoMemory(kBgCategory, -size);
}

// A block's texture stream; an image can go to an offset of a block already there.
class BgTextureListener : public TextureStreamReadListener {
public:
    explicit BgTextureListener(std::uint64_t id) : TextureStreamReadListener(kBgCategory, id, nullptr) {
        setLabel(kBgLabel);
    }
    void setOffset(std::int32_t offset) { offsetBase_ = offset; }
};

// The references of a node that name one block.
class BgResourceNodeWalker : public SG::IReferenceRequestListener {
public:
    // Holds the one location and block looked for; found starts false and is set by the first
    // match.
    BgResourceNodeWalker(std::int32_t location, std::int32_t block) : location_(location), block_(block) {}
    // Every path returns true, and found is never set back to false, so further references after a
    // match do not change the answer.
    bool OnReferenceRequest(const FixedName* id, const std::uint32_t*, const FixedName*,
                            const std::uint32_t*) override {
        // Names that do not start with 'b' cannot be block names, so they are skipped before the
        // parse.
        if (!id || id->chars[0] != 'b') return true;
        // A name may fill all 16 characters without a terminator, hence the extra byte set to zero
        // for the parser.
        char text[17];
        std::memcpy(text, id->chars, 16);
        text[16] = 0;
        std::int32_t location = 0, block = 0;
        parseBlockName(text, &location, &block);
        if (location == location_ && block == block_) found = true;
        return true;
    }
    bool found = false;

private:
    std::int32_t location_;
    std::int32_t block_;
};

}  // namespace

// Replaces the whole set. runPackCall reads it when a call runs, not when it was posted, so calls
// still queued use the new functions.
void setBgPackCalls(const BgPackCalls& calls) { gPackCalls = calls; }

// Walks the references of a node and tells whether one names the given block. A null node
// references nothing, which fits blocks whose build failed. isBlockReferenced_ uses it to keep a
// block that others still need.
bool bgNodeReferencesBlock(ResourceNode* node, std::int32_t location, std::int32_t block) {
    if (!node) return false;
    BgResourceNodeWalker walker(location, block);
    node->RequestReferences(&walker);
    return walker.found;
}

// The pair and the sub kind alone tell the files apart; the other arguments are the same for all
// background files.
std::uint64_t bgFileId(const FixedName& pair, std::uint32_t subKind) {
    return FileIdProbe::makeFileId(2, pair, subKind, nullptr);
}

namespace {
// Set by the first loader constructed and cleared by that same loader's destructor; atomic because
// getBgLoader takes no lock.
std::atomic<BgLoader*> gBgLoader{nullptr};

// One line for the player: a map block's body that did not load or build leaves that part of
// the map undrawn and without ground.
void reportBlockBody(std::uint64_t id, const char* location, std::int32_t block, const char* how) {
    // Falls back to the numeric id when the name cannot be resolved: the low byte of the upper
    // word, then the lower word, so id 0x200000010 prints as (file 0x0200000010).
    char file[256];
    io::FileController* files = io::FileController::instance();
    if (!files || files->resolveId(std::uint32_t(id), std::uint32_t(id >> 32), file, sizeof file, nullptr) !=
                      io::kResolveFound)
        std::snprintf(file, sizeof file, "(file 0x%02x%08x)", unsigned(id >> 32) & 0xFF, unsigned(id));
    reportDataProblem("[Bg] the map block %s %s: block %d of %s is not drawn and cannot be walked on", file, how,
                      int(block), location);
}
}  // namespace

// Null before a loader is constructed and after the registered one is destroyed, so callers have
// to test it.
BgLoader* getBgLoader() { return gBgLoader.load(); }

// The registration lock may be shared with others by passing it in. Without one the loader creates
// its own, so registration_ is never null afterwards.
BgLoader::BgLoader(ThreadUtil::MutexEx* registration)
    : registration_(registration), prefetch_(&freeBody, &freeTexture) {
    BgLoader* none = nullptr;
    // The exchange succeeds just when no loader is registered yet; a second loader leaves the
    // first one in place.
    gBgLoader.compare_exchange_strong(none, this);
    MutexEx::prepare(&requestLock_);
    MutexEx::create(&requestLock_);
    // The layout engine's attribute objects find their tables, and report their instances,
    // through the scene's block packs.
    Lay::Layout::AttributeTableResolver = &findSceneBlockAttributeNode;
    Lay::Layout::AttributeBodyHook = &notifyLayoutInstance;
    if (!registration_) {
        MutexEx::prepare(&ownRegistration_);
        MutexEx::create(&ownRegistration_);
        registration_ = &ownRegistration_;
    }
}

BgLoader::~BgLoader() {
    // A failed exchange overwrites its expected value, so the comparison uses a copy of this. The
    // layout hooks are cleared only by the loader that was registered.
    BgLoader* self = this;
    if (gBgLoader.compare_exchange_strong(self, nullptr)) {
        Lay::Layout::AttributeTableResolver = nullptr;
        Lay::Layout::AttributeBodyHook = nullptr;
    }
    // Dropped before the locks are destroyed, because a held prefetch keeps the registration lock.
    prefetch_.drop();
    LoaderEntry* entries[kBgMaxBlocks + 1];
    const std::int32_t used = listEntries(entries, kBgMaxBlocks + 1);
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint32_t location = 0, block = 0;
        FixedName::parseHexIdPair(entries[i]->name, &location, &block);
        // An entry without a name holds no finished block, since loadBlock_ writes the name as its
        // last step.
        if (!entries[i]->name.isEmpty()) unloadBlock_(std::int32_t(location), std::int32_t(block));
    }
    MutexEx::destroy(&requestLock_);
    // A lock passed in by the caller belongs to the caller and is left alone.
    if (registration_ == &ownRegistration_) MutexEx::destroy(&ownRegistration_);
}

// Reads the flag that loadBlock_ and loadScenePack_ set once they have dealt with the pack. They
// set it also when the pack's file was absent, so true does not prove that a pack is held. A
// negative block is answered before it can become a huge unsigned index.
bool BgLoader::hasScenePack(std::int32_t block) const {
    return block >= 0 && Lay::TestLayoutMapFlagLocked(std::uint32_t(block));
}

// Negative while there is no current location. loadBlock_ stores the location with block 0, and
// unloading block 0 or everything sets all bits of the field.
std::int32_t BgLoader::getCurrentLocation() const { return signed30(state_); }

// Copies the row and the name under one lock, so they belong together: requestMapSet writes both
// under the same lock. On false the outputs are left as they were.
bool BgLoader::getCurrentMapSetRow(MapSetRow* row, FixedName* name) {
    ThreadUtil::MutexExLock hold(lock());
    if (currentMapSet_.isEmpty()) return false;
    *row = mapSetRecord_;
    *name = currentMapSet_;
    return true;
}

// Returns a buffer the caller owns and frees with operator delete, or null. A readFile hook
// replaces the file controller completely.
void* BgLoader::read_(std::uint64_t id, std::int32_t* size) {
    *size = 0;
    if (hooks_.readFile) return hooks_.readFile(id, size);
    LoaderFileMemoryAllocatorDefault allocator;
    return io::FileController::loadById(id, size, &allocator, 0, -1);
}

// Reads a block's body into a movable handle that the caller owns. On failure the result is null
// and the size 0. With noWait the allocation may fail when memory is short, which the prefetch
// accepts.
MovableHandle* BgLoader::readBody_(std::uint64_t id, std::int32_t* size, bool noWait) {
    *size = 0;
    LoaderFileMemoryAllocatorResource allocator(Varn::Kiva::Engine::Memory::Alternative::GetResourceSeparateHeap(),
                                                kBgLabel);
    allocator.setNoWait(noWait);
    if (!hooks_.readFile) {
        void* data = io::FileController::loadById(id, size, &allocator, 0, -1);
        // A failed load may have written a size already, so it is put back to 0.
        if (!data) *size = 0;
        // The data lies inside the allocator's block; the handle to that block is what the caller
        // gets, not the address.
        return data ? allocator.takeHandle() : nullptr;
    }
    // The hook's bytes move into a block of their own, as a read would have put them.
    std::int32_t bytes = 0;
    void* read = hooks_.readFile(id, &bytes);
    if (!read) return nullptr;
    // An empty file gets no block and so counts as a failed read. The hook's buffer is freed below
    // in either case.
    void* block = bytes > 0 ? allocator.allocate(std::size_t(bytes)) : nullptr;
    if (block) std::memcpy(block, read, std::size_t(bytes));
    ::operator delete(read);
    if (!block) return nullptr;
    *size = bytes;
    return allocator.takeHandle();
}

// Reads a package and relocates it in place before anyone else sees it, so a posted call can use
// its entries directly. The caller owns the result.
void* BgLoader::readPack_(std::uint64_t id, std::int32_t* size) {
    void* pack = read_(id, size);
    // A file that is no package is reported by the relocation; its calls then find no entries.
    if (pack && *size > 0) ds::XkqPackage::relocate(static_cast<std::uint8_t*>(pack), std::uint32_t(*size));
    return pack;
}

// Gives the pack to the slot table, which owns it from then on. A pack already held for the same
// entry and kind is freed first, and a null pack merely removes the old one. which is 0 for the
// scene pack, 1 and 2 for the extension layouts.
void BgLoader::setPack_(LoaderEntry* entry, std::int32_t which, void* pack) {
    ::operator delete(takePack_(entry, which));
    if (!pack) return;
    for (PackSlot& slot : packs_) {
        // Any free slot will do: slots are found again by entry and which, not by position.
        if (!slot.entry) {
            slot = PackSlot{entry, pack, which};
            return;
        }
    }
    plat::os::fatal("BgLoader: no pack slot");  // three per entry: cannot run out
}

// Hands the pack over: the slot is emptied and the caller frees the memory. A second take for the
// same kind answers null, so no pack is freed twice.
void* BgLoader::takePack_(LoaderEntry* entry, std::int32_t which) {
    for (PackSlot& slot : packs_) {
        if (slot.entry != entry || slot.which != which) continue;
        void* pack = slot.pack;
        slot = PackSlot{nullptr, nullptr, 0};
        return pack;
    }
    return nullptr;
}

// Frees the memory alone. It posts no release call and leaves the memory count as it is, so both
// are up to the caller.
void BgLoader::freePacks_(LoaderEntry* entry) {
    for (PackSlot& slot : packs_) {
        if (slot.entry != entry) continue;
        ::operator delete(slot.pack);
        slot = PackSlot{nullptr, nullptr, 0};
    }
}

// loadBlock_ and loadScenePack_ look the scene files up under the scene number, not the location;
// -1 stands in when no hook supplies one.
std::int32_t BgLoader::scenePackPair_() const { return hooks_.sceneNumber ? hooks_.sceneNumber() : -1; }

// Callers hold lock(). Because the name is written at the very end of loadBlock_, a block that is
// still loading is not found here.
LoaderEntry* BgLoader::entryOf_(std::int32_t location, std::int32_t block) {
    return findEntry(FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), 0);
}

// A name that belongs to no known location is ignored and the earlier request stays. Without the
// hook no request is accepted.
void BgLoader::setRequestedMapSet(const FixedName& name) {
    if (!hooks_.locationOfMapSet || hooks_.locationOfMapSet(name) < 0) return;
    ThreadUtil::MutexExLock hold(&requestLock_);
    requestedMapSet_ = name;
}

void BgLoader::clearRequestedMapSet() {
    ThreadUtil::MutexExLock hold(&requestLock_);
    FixedName::clear(requestedMapSet_);
}

// Returns a copy made under the lock, since another thread may replace the request at any time.
FixedName BgLoader::getRequestedMapSet() {
    ThreadUtil::MutexExLock hold(&requestLock_);
    return requestedMapSet_;
}

// Runs the map set that requestMapSet put aside, if there is one. The answer is 0 in both cases.
std::int32_t BgLoader::runDeferredMapSet() {
    if (deferredMapSet_.isEmpty()) return 0;
    const FixedName name = deferredMapSet_;
    setRequestedMapSet(name);
    // Cleared before the request, because requestMapSet may defer the same name again; clearing
    // afterwards would lose it.
    FixedName::clear(deferredMapSet_);
    requestMapSet(name);
    return 0;
}

// Ends a request on the main thread and waits for it, as args and blocks belong to the caller's
// stack. It also runs for a deferred or refused request with count 0: then no effects are created
// and the layout environment is not set up, but mapSetLoaded is still called.
void BgLoader::finish_(std::int32_t location, const std::int32_t* blocks, std::int32_t count) {
    struct Args {
        BgLoader* self;
        std::int32_t location;
        const std::int32_t* blocks;
        std::int32_t count;
    } args{this, location, blocks, count};
    callOnMainThread(
        [](std::uintptr_t a, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            auto* p = reinterpret_cast<Args*>(a);
            for (std::int32_t i = 0; i < p->count; ++i) effect::onCreateBgBlock(p->location, p->blocks[i], "");
            if (p->self->hooks_.mapSetLoaded) p->self->hooks_.mapSetLoaded(p->location, p->blocks, p->count);
            p->self->applySkyBlock_(p->location, p->blocks, p->count);
            if (p->count > 0 && p->self->hooks_.setUpLayoutEnvironment) p->self->hooks_.setUpLayoutEnvironment();
            // Cleared last, so whoever sees the loader idle finds the effects, sky tables and
            // layout environment of the new set in place.
            p->self->state_ &= ~kBgStateBusy;
            return 0;
        },
        reinterpret_cast<std::uintptr_t>(&args), 0);
    mapSetDeadline_ = 0;
}

// Acts just when the sky block is among the newly loaded blocks. A sky block kept from the
// previous set is not in the list, and its tables stay as they are.
void BgLoader::applySkyBlock_(std::int32_t location, const std::int32_t* blocks, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (blocks[i] != kBgSkyBlock) continue;
        ResourceNode* node = nullptr;
        {
            // The lock covers the lookup alone and is released before the tables are applied.
            ThreadUtil::MutexExLock hold(lock());
            if (LoaderEntry* entry = entryOf_(location, kBgSkyBlock)) node = entry->node;
        }
        // A sky block without a node (no resource graph, or a failed build) leaves the slots empty.
        if (node) applySkyTables(node);
        return;
    }
}

// Makes a map set current and loads its blocks, returning when they are in. The result is -1 when
// the request was deferred or belongs to another location, otherwise 0, also for a name without a
// row. No path returns early: the sound calls, the change counter and the busy bit each need their
// closing step.
std::int32_t BgLoader::requestMapSet(const FixedName& name) {
    beginSoundLayoutLoad();
    const std::uint32_t start = plat::os::milliseconds();
    times_ = BgLoadTimes{};
    // Decided once and kept, so that the +1 here and the -1 after the load match even if the
    // lookup would answer differently by then.
    const bool counted = hooks_.changeMapChangeCounter && hooks_.locationOfMapSet && hooks_.locationOfMapSet(name) >= 0;
    if (counted) hooks_.changeMapChangeCounter(+1);
    state_ |= kBgStateBusy;
    std::int32_t result = 0;
    std::int32_t loaded[kBgMaxBlocks];
    std::int32_t loadedCount = 0;
    std::int32_t location = getCurrentLocation();
    const std::uint8_t* rowBytes = nullptr;
    // In this main state nothing is loaded. The name waits for runDeferredMapSet, and finish_
    // below still clears the busy bit.
    if (hooks_.mainState && hooks_.mainState() == kBgDeferState) {
        deferredMapSet_ = name;
        result = -1;
    } else {
        if (hooks_.mapSetSheetsLoaded && !hooks_.mapSetSheetsLoaded() && hooks_.loadMapSetSheet) {
            // With no current location yet, the sheet comes from the location of the set asked
            // for; otherwise from the current location, which the set has to match anyway.
            const std::int32_t sheetLocation =
                location < 0 ? (hooks_.locationOfMapSet ? hooks_.locationOfMapSet(name) : -1) : location;
            if (sheetLocation >= 0) hooks_.loadMapSetSheet(sheetLocation, true);
        }
        rowBytes = hooks_.findMapSetRow ? hooks_.findMapSetRow(name) : nullptr;
        if (rowBytes) {
            // Works on a copy of the row from here on; rowBytes is later merely tested for null.
            const MapSetRow row = mapSetRowFromBytes(rowBytes, kMapSetRowSize);
            const std::int32_t rowLocation = mapSetLocation(row);
            // One location at a time: with location 5 current, a set of location 7 is reported and
            // refused before any block is touched. unloadAll clears the current location, after
            // which any location is accepted.
            if (location >= 0 && rowLocation != location) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLocation,
                                 "現在のロケ番号とマップセットが一致していません。<%s>", name.c_str());
                result = -1;
            } else {
                if (rowLocation >= 1000) plat::os::fatal("BgLoader: map set %s at location %d", name.c_str(), rowLocation);
                // Runs on the main thread and is waited for, so the preparation is complete before
                // the current map set changes.
                if (hooks_.prepareMapSetLoad) {
                    struct Args {
                        BgLoader* self;
                        std::int32_t location;
                        const FixedName* name;
                    } args{this, rowLocation, &name};
                    callOnMainThread(
                        [](std::uintptr_t a, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                            auto* p = reinterpret_cast<Args*>(a);
                            p->self->hooks_.prepareMapSetLoad(p->location, *p->name);
                            return 0;
                        },
                        reinterpret_cast<std::uintptr_t>(&args), 0);
                }
                // The deadline is the row's own time plus 3000 ms: at clock 10000 a row with 5000
                // gives 18000. A row with 0 sets none, and finish_ resets it to 0.
                if (mapSetLoadingTime(row) != 0)
                    mapSetDeadline_ = plat::os::milliseconds() + std::uint32_t(mapSetLoadingTime(row)) + 3000;
                {
                    ThreadUtil::MutexExLock hold(lock());
                    currentMapSet_ = name;
                    mapSetRecord_ = row;
                }
                // Marked after the row is stored, so the manager's update finds the new set when
                // it acts on the mark. The busy bit is already set, which keeps the mark alive
                // until the load is over.
                if (bg::BgManager* manager = bg::getBgManager()) manager->setMapSetChanging();
                // Slot 0 stays 0 in front of the row's own entries, so entry i of the row lands in
                // values[i + 1].
                std::int32_t values[kMapSetBlockCount + 1] = {0};
                for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) values[i + 1] = getMapSetBlock(row, i, name);
                const std::uint32_t loadStart = plat::os::milliseconds();
                loadedCount = loadBlocks_(name, rowLocation, values, kMapSetBlockCount + 1, loaded);
                const std::int32_t spent = std::int32_t(elapsedMs(loadStart));
                // A load too short to measure leaves the previous time in place.
                if (spent > 0) lastLoadTime_ = spent;
                // On a first load the current location was still negative; finish_ needs the one
                // just loaded.
                location = rowLocation;
            }
        }
    }
    if (counted) hooks_.changeMapChangeCounter(-1);
    {
        // The debug display reads these copies, so it shows the figures of a finished request
        // while times_ is reset and counted up by the next.
        ThreadUtil::MutexExLock hold(lock());
        reportTimes_ = times_;
        reportLoadTime_ = lastLoadTime_;
    }
    if (rowBytes) {
        debugPrintf("[MAPSET LOG<%d> id=<%s> time =<%d>\n", mapSetLogCount_, name.c_str(),
                    std::int32_t(elapsedMs(start)));
        ++mapSetLogCount_;
    }
    finish_(location, loaded, loadedCount);
    endSoundLayoutLoad();
    return result;
}

// Makes these three blocks the wanted list of the location: other loaded blocks of that location
// are unloaded, except block 0. The empty name leaves out the linked sets, the extension layouts
// and the release of layout objects. finish_ does not run, so sky tables and the loaded hook are
// not handled here.
void BgLoader::loadBlocksDirect(std::int32_t location, std::int32_t b1, std::int32_t b2, std::int32_t b3) {
    const std::int32_t values[3] = {b1, b2, b3};
    std::int32_t loaded[kBgMaxBlocks];
    loadBlocks_(FixedName{}, location, values, 3, loaded);
}

// Loads one block beside those present, without unloading any. It passes no next block, so nothing
// is prefetched, and last is true, so the texture is applied on return. The block is not
// registered with the block manager here.
void BgLoader::loadSingleBlock(std::int32_t location, std::int32_t block) {
    prefetch_.drop();
    loadBlock_(location, block, 0, -1, -1, true, true);
}

// Brings the loaded blocks of a location in line with values. It compares wanted and present
// blocks, unloads, adjusts the scene packs of kept blocks, then loads the missing ones in up to
// three groups. loaded receives just the newly loaded blocks, and their number is returned.
std::int32_t BgLoader::loadBlocks_(const FixedName& mapSetName, std::int32_t location, const std::int32_t* values,
                                   std::int32_t count, std::int32_t* loaded) {
    LoadBlockParam list[kBgMaxBlocks];
    std::int32_t listCount = buildLoadList(mapSetRecord_, values, count, list);
    std::int32_t leaving[kBgMaxBlocks], lateLeaving[kBgMaxBlocks], packOut[kBgMaxBlocks], packIn[kBgMaxBlocks];
    std::int32_t leavingCount = 0, lateCount = 0, packOutCount = 0, packInCount = 0;
    {
        ThreadUtil::MutexExLock hold(lock());
        LoaderEntry* entries[kBgMaxBlocks + 1];  // one more: a full list answers -1
        const std::int32_t used = listEntries(entries, kBgMaxBlocks + 1);
        for (std::int32_t i = 0; i < used; ++i) {
            std::uint32_t entryLocation = 0, block = 0;
            FixedName::parseHexIdPair(entries[i]->name, &entryLocation, &block);
            // Block 0 stays for as long as its location does, and entries of other locations are
            // not touched.
            if (entries[i]->name.isEmpty() || std::int32_t(entryLocation) != location || block == 0) continue;
            bool wanted = false;
            for (std::int32_t k = 0; k < listCount; ++k) wanted = wanted || list[k].block == std::int32_t(block);
            if (wanted) continue;
            Lay::ClearLayoutMapFlag(block);
            // Priority blocks are collected apart so that they leave after the others.
            if (isPriorityBlock(mapSetRecord_, std::int32_t(block)))
                lateLeaving[lateCount++] = std::int32_t(block);
            else
                leaving[leavingCount++] = std::int32_t(block);
        }
        // Packs the list in place: kept never passes k, so no item is overwritten before it is
        // read. Blocks already present drop out and have just their scene pack compared.
        std::int32_t kept = 0;
        for (std::int32_t k = 0; k < listCount; ++k) {
            Lay::SetLayoutMapFlag(std::uint32_t(list[k].block));
            if (!entryOf_(location, list[k].block)) {
                list[kept++] = list[k];
                continue;
            }
            // Four cases: when the pack's state equals the wanted one nothing happens, a pack
            // present but unwanted is queued to go, and one wanted but absent is queued to be
            // read.
            const bool present = Lay::TestLayoutMapFlagLocked(std::uint32_t(list[k].block));
            if (present && !list[k].withScenePack) packOut[packOutCount++] = list[k].block;
            if (!present && list[k].withScenePack) packIn[packInCount++] = list[k].block;
        }
        listCount = kept;
    }
    // The blocks that own layout objects, as the block manager knows them at the request.
    std::int32_t layoutBlocks[64];
    std::int32_t layoutCount = 0;
    if (!mapSetName.isEmpty()) {
        if (bg::BgManager* manager = bg::getBgManager()) {
            std::int32_t listed[kBgMaxBlocks];
            const std::int32_t n = manager->getLayoutBlockList(listed, kBgMaxBlocks);
            for (std::int32_t i = 0; i < n && layoutCount < 64; ++i) {
                bool seen = false;
                for (std::int32_t k = 0; k < layoutCount; ++k) seen = seen || layoutBlocks[k] == listed[i];
                if (!seen) layoutBlocks[layoutCount++] = listed[i];
            }
        }
    }
    // All that leaves goes before anything new is read, so the new blocks can use the memory it
    // gives back.
    const std::uint32_t unloadStart = plat::os::milliseconds();
    unloadBlocks_(location, leaving, leavingCount, layoutBlocks, layoutCount);
    unloadBlocks_(location, lateLeaving, lateCount, layoutBlocks, layoutCount);
    times_.unload += std::int32_t(elapsedMs(unloadStart));
    for (std::int32_t i = 0; i < packOutCount; ++i) unloadScenePack_(location, packOut[i]);
    if (bg::BgManager* manager = bg::getBgManager()) {
        // The late layout objects of the blocks kept, a main-thread slice per call.
        const std::uint32_t layoutStart = plat::os::milliseconds();
        bg::BgLayoutWork work;
        struct Step {
            bg::BgManager* manager;
            bg::BgLayoutWork* work;
        } step{manager, &work};
        // Repeats while the step answers 0. The work record keeps its place between calls, so the
        // main thread can draw frames in between and each step goes on where the last one stopped.
        while (callOnMainThread(
                   [](std::uintptr_t a, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                       auto* s = reinterpret_cast<Step*>(a);
                       return s->manager->registerLayoutObjectsStep(s->work) ? 1 : 0;
                   },
                   reinterpret_cast<std::uintptr_t>(&step), 0) == 0) {
        }
        times_.layoutObjects += std::int32_t(elapsedMs(layoutStart));
    }
    if (packInCount > 0) {
        // File reads take the registration lock here just as they do in loadBlock_.
        ThreadUtil::MutexExLock hold(registration_);
        for (std::int32_t i = 0; i < packInCount; ++i) loadScenePack_(location, packIn[i]);
    }

    // A pointer stays null unless a linked set is named and its row is found; groupByLinks then
    // gets no set for it.
    const BlockBits* links[2] = {nullptr, nullptr};
    BlockBits linkSets[2];
    if (!mapSetName.isEmpty() && hooks_.findMapSetRow && hooks_.mapSetLink) {
        for (std::int32_t which = 0; which < 2; ++which) {
            const FixedName linkName = hooks_.mapSetLink(mapSetName, which);
            if (linkName.isEmpty()) continue;
            const std::uint8_t* linkRow = hooks_.findMapSetRow(linkName);
            if (!linkRow) continue;
            linkSets[which] = linkBlockSet(mapSetRowFromBytes(linkRow, kMapSetRowSize), linkName);
            links[which] = &linkSets[which];
        }
    }
    LoadBlockParam groups[3][kBgMaxBlocks];
    std::int32_t counts[3];
    groupByLinks(list, listCount, links[0], links[1], groups, counts);
    std::int32_t loadedCount = 0;
    // Each group is loaded, waited for and registered before the next begins, so its blocks are
    // known to the block manager while later groups are still being read.
    for (std::int32_t g = 0; g < 3; ++g) {
        if (counts[g] == 0) continue;
        if (hooks_.loadEffectPack) {
            const std::uint32_t effectStart = plat::os::milliseconds();
            ThreadUtil::MutexExLock hold(registration_);
            for (std::int32_t j = 0; j < counts[g]; ++j) {
                const std::int32_t block = groups[g][j].block;
                // The effect files are numbered one below the location: location 5 uses pair
                // number 4. unloadBlock_ forms the same pair, and the two must stay alike.
                const FixedName effectPair = FixedName::formatHexIdPair(std::uint32_t(location - 1), std::uint32_t(block));
                hooks_.loadEffectPack(effectPair, bgFileId(effectPair, kBgEffectPack), bgFileId(effectPair, kBgEffectBank),
                                      block);
            }
            times_.effect += std::int32_t(elapsedMs(effectStart));
        }
        for (std::int32_t j = 0; j < counts[g]; ++j) {
            const std::int32_t block = groups[g][j].block;
            // Looks ahead within the group alone; 0 means there is no next block, so the last
            // block of a group starts no prefetch.
            const std::int32_t next = j + 1 < counts[g] ? groups[g][j + 1].block : 0;
            if (block == 0) debugPrintf("BgLoader::load block000\n");
            if (block == 460) debugPrintf("BgLoader::load block460\n");
            std::int32_t ext0 = -1, ext1 = -1;
            // A hook that answers false may have written one of the values, so both are put back
            // to none.
            if (!mapSetName.isEmpty() && hooks_.blockExtLayouts && !hooks_.blockExtLayouts(location, block, &ext0, &ext1))
                ext0 = ext1 = -1;
            loadBlock_(location, block, next, ext0, ext1, groups[g][j].withScenePack != 0, j + 1 == counts[g]);
        }
        if (hooks_.waitEffectBuilds) {
            const std::uint32_t effectStart = plat::os::milliseconds();
            hooks_.waitEffectBuilds();
            times_.effect += std::int32_t(elapsedMs(effectStart));
        }
        // The group's blocks go to the block manager once all of them are in.
        const std::uint32_t managerStart = plat::os::milliseconds();
        bg::BgManager* manager = bg::getBgManager();
        for (std::int32_t j = 0; j < counts[g]; ++j) {
            const std::int32_t block = groups[g][j].block;
            // loadBlock_ may return without loading, for example when no entry is free. Such a
            // block is neither registered nor reported as loaded.
            if (!loadedBlocks_.test(block)) continue;
            if (manager) {
                // Each call does one step of the registration, so it is repeated until the record
                // is complete.
                while (!manager->registerBlock(location, block)) {
                }
            }
            loaded[loadedCount++] = block;
        }
        times_.blockManager += std::int32_t(elapsedMs(managerStart));
    }
    // No prefetch outlives a batch.
    prefetch_.drop();
    return loadedCount;
}

// Reads the next block's body and texture while the current one is still being built. On success
// the registration lock stays held: it passes to prefetch_ with the body, and loadBlock_ releases
// it after taking them. When there is no body the lock is given back here and loadBlock_ reads the
// block in the usual way.
void BgLoader::prefetchNext_(std::int32_t location, std::int32_t next) {
    MutexEx::lock(registration_);
    debugPrintf("** prefetch map %d\n", next);
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(next));
    std::int32_t size = 0;
    const std::uint32_t start = plat::os::milliseconds();
    MovableHandle* body = readBody_(bgFileId(pair, kBgBody), &size, true);
    times_.file += std::int32_t(elapsedMs(start));
    if (!body) {
        MutexEx::unlock(registration_);
        return;
    }
    prefetch_.hold(registration_, pair, body, size);
    prefetchTexture_(pair);
}

// Adds the texture to a body already held. Any failure just leaves it out, and loadBlock_ then
// streams the texture itself.
void BgLoader::prefetchTexture_(const FixedName& pair) {
    BgTextureListener listener(bgFileId(pair, kBgTexture));
    listener.setNoWait(true);  // the prefetch never waits for memory
    // The size is tested first, so nothing is allocated for a block without a texture.
    if (streamedSize(bgFileId(pair, kBgTexture)) <= 0 || listener.preAllocHandle() != 1 || !listener.handle()) return;
    listener.read();
    // The handle goes over still locked. The listener ends with this function, so loadBlock_
    // unlocks a prefetched texture directly.
    prefetch_.setTexture(listener.handle(), listener.handleSize());
}

// Streams the image of an extension layout into the block's own texture. It returns the bytes
// covered, or 0 when nothing was streamed.
std::int32_t BgLoader::streamExtTexture_(const FixedName& pair, std::int32_t slot, std::int32_t layout,
                                         MovableHandle* texture, std::int32_t textureSize, bool fill) {
    const std::uint64_t id = bgFileId(pair, kBgExtTexture + std::uint32_t(layout));
    const std::int64_t size64 = streamedSize(id);
    const std::int32_t size = size64 > 0x7fffffff ? 0x7fffffff : std::int32_t(size64);
    // The texture must have room for two images of this size, even if just one is used: an image
    // of 1 MiB needs a texture of at least 2 MiB. The product is formed in 64 bits so that it
    // cannot overflow.
    if (fill || size <= 0 || textureSize < 2 * std::int64_t(size)) return 0;
    if (size % 16 != 0) plat::os::fatal("BgLoader: extension texture of %d bytes is not a multiple of 16", size);
    // Two images of one size lie side by side at the start of the block's texture.
    BgTextureListener listener(id);
    listener.attachHandleLocked(texture);
    listener.setOffset(slot == 0 ? 0 : size);
    listener.read();
    listener.unlockHandle();
    return size;
}

// Reads one block and builds its node, packs and animation, returning when they are finished. The
// caller must not hold lock(), since the main thread is waited for. The registration lock is taken
// here or comes with a prefetch, and is released once this block's files are read. A body that is
// missing or damaged still gives a named entry without a node, so the block counts as loaded.
void BgLoader::loadBlock_(std::int32_t location, std::int32_t block, std::int32_t next, std::int32_t ext0,
                          std::int32_t ext1, bool withScenePack, bool last) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG load %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    if (block == 0) {
        // Replaces the location bits alone. The loop repeats when another thread changed state_ in
        // between, so a busy bit set or cleared meanwhile is not lost.
        std::uint32_t old = state_.load();
        while (!state_.compare_exchange_weak(old, (old & ~kBgStateLocationMask) |
                                                      (std::uint32_t(location) & kBgStateLocationMask))) {
        }
    }
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    const FixedName textName = makeBlockTextName(location, block);
    LoaderEntry* entry;
    {
        ThreadUtil::MutexExLock hold(lock());
        // A block already loaded keeps its one entry.
        entry = entryOf_(location, block) ? nullptr : acquireEntry();
    }
    // Null when the block is already loaded or when no entry is free.
    if (!entry) {
        // Without an entry nothing is read; a held prefetch must not keep the lock.
        prefetch_.drop();
        return;
    }
    MovableHandle* body = nullptr;
    std::int32_t bodySize = 0;
    MovableHandle* texture = nullptr;
    std::int32_t textureSize = 0;
    bool fillTexture = (debugOptionWord(3) & kBgFillTextureFlag) != 0;
    // True for a texture that came complete from the prefetch. It decides below whether the file
    // is read and who unlocks the handle.
    bool textureRead = false;
    void* prefetched = nullptr;
    // A successful take brings the registration lock with it from prefetchNext_; otherwise it is
    // locked here. Either way it is held from this point on.
    if (prefetch_.take(pair, &prefetched, &bodySize)) {
        body = static_cast<MovableHandle*>(prefetched);
        debugPrintf("** use prefetched map data\n");
        texture = static_cast<MovableHandle*>(prefetch_.takeTexture(&textureSize));
        textureRead = texture != nullptr;
    } else {
        MutexEx::lock(registration_);
        const std::uint32_t start = plat::os::milliseconds();
        body = readBody_(bgFileId(pair, kBgBody), &bodySize, false);
        times_.file += std::int32_t(elapsedMs(start));
    }
    BgTextureListener listener(bgFileId(pair, kBgTexture));
    // Allocates without reading yet, so that the node build can be posted before the long texture
    // read starts.
    if (!texture && streamedSize(bgFileId(pair, kBgTexture)) > 0 && listener.preAllocHandle() == 1) {
        texture = listener.handle();
        textureSize = listener.handleSize();
    }
    // -1 means no extension layout; the values asked for are stored below once the body is there.
    entry->extra[0] = entry->extra[1] = -1;
    if (!body) {
        MutexEx::unlock(registration_);
        const std::uint64_t id = bgFileId(pair, kBgBody);
        reportBlockBody(id, text, block,
                        io::FileController::instance() && io::FileController::existsById(id, -1) > 0
                            ? "did not load (damaged in its archive)"
                            : "is missing from the archives");
    } else {
        chargeMain(bodySize);
        // The entry owns the body's block from here on, node or not; the graph's build reads
        // the body through that block.
        entry->parts[0] = body;
        entry->partSizes[0] = bodySize;
        entry->data = body->GetAddress();
        // Posted by address, so it must stay on this stack until the build gives a result. The
        // loop below sees to that.
        NodeBuild build{};
        build.target.creationData = body;
        build.state.option = texture;
        build.textName = textName;
        MainTicket nodeTicket;
        postTicket(&nodeTicket, &runNodeBuild, reinterpret_cast<std::uintptr_t>(&build));
        if (!textureRead && texture) {
            if (fillTexture) {
                // The debug fill makes the texture all 0xff instead of reading it; extension
                // images are then left out as well.
                std::memset(texture->Lock(), 0xff, texture->GetSize());
                texture->Unlock();
            } else {
                listener.read();
            }
        }
        // The block's animation pack builds over the next frames beside the node.
        ActionRequest* animRequest = anim_ ? anim_->loadPack(pair, kBgAnimType, 1) : nullptr;
        // Names the files by scene number, while the pack calls below carry the block's location
        // pair.
        const FixedName scenePair = FixedName::formatHexIdPair(std::uint32_t(scenePackPair_()), std::uint32_t(block));
        // Index 0 is the scene pack, 1 and 2 are the extension layouts, as in the slot table. The
        // sizes follow the same order in partSizes[2] to partSizes[4], which unloadBlock_ relies
        // on.
        BgPackCall packCalls[3] = {};
        MainTicket packTickets[3];
        if (withScenePack) {
            std::int32_t size = 0;
            const std::uint32_t start = plat::os::milliseconds();
            void* pack = readPack_(bgFileId(scenePair, kBgScenePack), &size);
            times_.file += std::int32_t(elapsedMs(start));
            if (pack) {
                chargeMain(size);
                packCalls[0] = BgPackCall{pair, pack, size, block, -1};
                postTicket(&packTickets[0], &runPackCall, reinterpret_cast<std::uintptr_t>(&packCalls[0]),
                           kBuildScenePack);
                // The slot owns the pack from here on; the posted call works with its own copy of
                // the pointer.
                setPack_(entry, kScenePackSlot, pack);
                entry->partSizes[2] = size;
            }
        }
        const std::int32_t ext[2] = {ext0, ext1};
        for (std::int32_t n = 0; n < 2; ++n) {
            // Stored even if the layout's file turns out to be missing, so switchExtLayouts
            // compares with what was asked for.
            entry->extra[n] = ext[n];
            if (ext[n] < 0) continue;
            std::int32_t size = 0;
            const std::uint32_t start = plat::os::milliseconds();
            void* layout = readPack_(bgFileId(scenePair, kBgExtLayout + std::uint32_t(ext[n])), &size);
            times_.file += std::int32_t(elapsedMs(start));
            if (!layout) continue;
            chargeMain(size);
            packCalls[1 + n] = BgPackCall{pair, layout, size, block, ext[n]};
            postTicket(&packTickets[1 + n], &runPackCall, reinterpret_cast<std::uintptr_t>(&packCalls[1 + n]),
                       kBuildExtLayout);
            setPack_(entry, 1 + n, layout);
            entry->partSizes[3 + n] = size;
        }
        // Uses the time between the reads: when the last step has run without a result, the next
        // one is posted now instead of in the loop below.
        if (ticketRan(nodeTicket) && build.state.result == 0)
            postTicket(&nodeTicket, &runNodeBuild, reinterpret_cast<std::uintptr_t>(&build));
        // After the block's own image is read, because the extension images overwrite the start of
        // the same texture.
        if (texture) {
            for (std::int32_t n = 0; n < 2; ++n) {
                if (ext[n] >= 0) streamExtTexture_(scenePair, n, ext[n], texture, textureSize, fillTexture);
            }
        }
        // All files of this block are read. prefetchNext_ takes the lock again and may keep it for
        // the next block.
        MutexEx::unlock(registration_);
        // Hides the pointer of the same name above. It makes sure that the next block is
        // prefetched at most once, whichever of the three places below gets to it first.
        bool prefetched = false;
        for (;;) {
            if (ticketRan(nodeTicket)) {
                if (build.state.result != 0) break;
                // A step still loading waits for the frame's resource update: asking again at
                // once would only flood the main queue with empty steps until that frame.
                postTicket(&nodeTicket, &runNodeBuild, reinterpret_cast<std::uintptr_t>(&build));
                // Tested again at once, because without a main thread a posted call has already
                // run here.
                if (ticketRan(nodeTicket) && build.state.result != 0) break;
            }
            // One prefetch fits into the time the node needs, so the next block's read overlaps
            // this build.
            if (!prefetched && next != 0) {
                prefetchNext_(location, next);
                prefetched = true;
            }
            const std::uint32_t start = plat::os::milliseconds();
            waitLoaderInterval();
            times_.mainWait += std::int32_t(elapsedMs(start));
        }
        {
            // A failed build leaves an entry without a node; it still counts as loaded.
            ThreadUtil::MutexExLock hold(lock());
            // Just a result of 1 carries a node; any other non-zero result is a failed build.
            // Written under the lock because findBlockNode reads it from other threads.
            entry->node = build.state.result == 1 ? build.target.node : nullptr;
            if (!entry->node) reportBlockBody(bgFileId(pair, kBgBody), text, block, "is damaged");
            // The node reads the body in place and is not told of its block: the block stays
            // locked until the entry's release frees it.
            entry->data = nullptr;
        }
        // packCalls lives on this stack, so the calls that read it must have run before the
        // function goes on to return.
        for (const MainTicket& ticket : packTickets) times_.mainWait += waitTicket(ticket);
        // Set after the build call has run and also when the pack's file was absent, so the next
        // request does not take the pack for missing.
        if (withScenePack) Lay::SetLayoutMapFlagLocked(std::uint32_t(block));
        if (animRequest) {
            const std::uint32_t start = plat::os::milliseconds();
            while (ActionLoaderBase::isActionRequestPending(animRequest)) {
                // Without a main thread its frame step runs here, as every main-thread call does.
                if (loaderMainQueue())
                    waitLoaderInterval();
                else
                    ActionLoaderBase::runActionRequests();
            }
            times_.animation += std::int32_t(elapsedMs(start));
        }
        if (texture && entry->node) {
            MainTicket applyTicket;
            waitRenderIdle_();
            // The last block of a group waits for its texture, while the others post theirs and go
            // on. That needs no ticket, because the node and texture are passed as plain values
            // and not through a record on this stack.
            if (last)
                postTicket(&applyTicket, &runApplyTexture, reinterpret_cast<std::uintptr_t>(entry->node),
                           reinterpret_cast<std::uintptr_t>(texture));
            else
                postNoWait(&runApplyTexture, reinterpret_cast<std::uintptr_t>(entry->node),
                           reinterpret_cast<std::uintptr_t>(texture), 0);
            // Reached without a prefetch when the node was finished at the loop's first look.
            if (!prefetched && next != 0) {
                debugPrintf("** prefetch map2 %d\n", next);
                prefetchNext_(location, next);
                prefetched = true;
            }
            if (last) {
                waitRenderIdle_();
                times_.mainWait += waitTicket(applyTicket);
            }
        }
        // Covers a block without a texture or node, which skips the branch above.
        if (!prefetched && next != 0) prefetchNext_(location, next);
    }
    // A texture allocated by this listener is unlocked through it; a prefetched one has lost its
    // listener and is unlocked directly.
    if (texture && !textureRead) listener.unlockHandle();
    if (texture && textureRead) texture->Unlock();
    ThreadUtil::MutexExLock hold(lock());
    // The entry takes over the texture, and its name makes the block visible to entryOf_. Both
    // happen under one lock, so no other thread finds a half-finished entry.
    entry->parts[kVideoPart] = texture;
    entry->partSizes[kVideoPart] = texture ? textureSize : 0;
    loadedBlocks_.set(block);
    entry->name = pair;
}

// Tells whether the node of another loaded block names this one. The caller holds lock() and
// passes a block that has an entry; anything else stops the program.
bool BgLoader::isBlockReferenced_(std::int32_t location, std::int32_t block) {
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    LoaderEntry* entries[kBgMaxBlocks + 1];
    const std::int32_t used = listEntries(entries, kBgMaxBlocks + 1);
    bool found = false;
    for (std::int32_t i = 0; i < used; ++i) found = found || entries[i]->name == pair;
    if (!found) plat::os::fatal("BgLoader: no entry for loc%03d m%03d", location, block);
    for (std::int32_t i = 0; i < used; ++i) {
        // A block's reference to itself does not count, and an entry without a node has no
        // references to walk.
        if (entries[i]->name == pair || !entries[i]->node) continue;
        if (bgNodeReferencesBlock(entries[i]->node, location, block)) return true;
    }
    return false;
}

// Unloads the blocks with the help of two callbacks: one tells whether a block is still
// referenced, the other unloads it. The lock is taken by hand instead of by scope because both
// callbacks let go of it around main-thread calls. Handle releases are gathered in one batch for
// the whole list.
void BgLoader::unloadBlocks_(std::int32_t location, const std::int32_t* blocks, std::int32_t count,
                             const std::int32_t* layoutBlocks, std::int32_t layoutCount) {
    if (count <= 0) return;
    HandleReleaseBatch::beginBatch();
    MutexEx::lock(lock());
    unloadBlockPasses(
        location, blocks, count,
        [&](std::int32_t block) {
            if (block == 0) debugPrintf("BgLoader::unload block000\n");
            if (block == 460) debugPrintf("BgLoader::unload block460\n");
            bool owns = false;
            for (std::int32_t i = 0; i < layoutCount; ++i) owns = owns || layoutBlocks[i] == block;
            // A block's layout objects are released on the main thread before its references are
            // checked, and just for blocks the block manager listed as owning some.
            if (owns && hooks_.releaseBlockLayoutObjects) {
                MutexEx::unlock(lock());
                struct Release {
                    void (*fn)(std::int32_t);
                    std::int32_t block;
                } release{hooks_.releaseBlockLayoutObjects, block};
                callOnMainThread(
                    [](std::uintptr_t a, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                        auto* r = reinterpret_cast<Release*>(a);
                        r->fn(r->block);
                        return 0;
                    },
                    reinterpret_cast<std::uintptr_t>(&release), 0);
                MutexEx::lock(lock());
            }
            return isBlockReferenced_(location, block);
        },
        [&](std::int32_t block) {
            // Never held across a wait for the main thread.
            MutexEx::unlock(lock());
            unloadBlock_(location, block);
            MutexEx::lock(lock());
        });
    MutexEx::unlock(lock());
    HandleReleaseBatch::endBatch();
}

// Undoes loadBlock_: the manager's record, the sky tables, packs, parts, animation and effects go
// first, and the entry is freed last. The caller must not hold lock(). A block without an entry
// still has its flag, animation and effects cleared.
void BgLoader::unloadBlock_(std::int32_t location, std::int32_t block) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG unload %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    if (block == 0) {
        ThreadUtil::MutexExLock hold(lock());
        // Sets every location bit, so getCurrentLocation turns negative once block 0 goes.
        state_ |= kBgStateLocationMask;
    }
    // Outside the loader lock: the manager's frame update reads the loader under its own lock.
    if (bg::BgManager* manager = bg::getBgManager()) manager->unregisterBlock(location, block);
    // The sky tables were filled from this block's node, so they are cleared on the main thread
    // before the node is released.
    if (block == kBgSkyBlock)
        callOnMainThread([](std::uintptr_t, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            clearSkyTables();
            return 0;
        }, 0, 0);
    LoaderEntry* entry;
    {
        ThreadUtil::MutexExLock hold(lock());
        Lay::ClearLayoutMapFlagLocked(std::uint32_t(block));
        entry = findEntry(pair, 0);
    }
    if (entry) {
        // The releases read their records before the waited release below returns: the main
        // thread runs its queue in order. Every part goes back, also without a node.
        BgPackCall calls[3];
        const PackCallKind kinds[3] = {kReleaseScenePack, kReleaseExtLayout, kReleaseExtLayout};
        MainTicket tickets[3];
        void* packs[3];
        for (std::int32_t which = 0; which < 3; ++which) {
            // Takes the pack out of its slot, so this function owns it. When there is none, no
            // call is posted, and the delete and the charge of 0 below do nothing.
            packs[which] = takePack_(entry, which);
            if (!packs[which]) continue;
            calls[which] = BgPackCall{pair, packs[which], entry->partSizes[2 + which], block,
                                      which == 0 ? -1 : entry->extra[which - 1]};
            postTicket(&tickets[which], &runPackCall, reinterpret_cast<std::uintptr_t>(&calls[which]), kinds[which]);
        }
        callOnMainThread(&runReleaseEntry, reinterpret_cast<std::uintptr_t>(entry), 0);
        for (std::int32_t which = 0; which < 3; ++which) {
            // The memory is freed just after its release call has run, since that call still reads
            // the pack.
            waitTicket(tickets[which]);
            ::operator delete(packs[which]);
            chargeMain(-entry->partSizes[2 + which]);
            entry->partSizes[2 + which] = 0;
        }
    }
    if (anim_) anim_->unloadPack(pair, kBgAnimType, false);
    if (hooks_.unloadEffectPack)
        hooks_.unloadEffectPack(FixedName::formatHexIdPair(std::uint32_t(location - 1), std::uint32_t(block)), block);
    ThreadUtil::MutexExLock hold(lock());
    if (!entry) return;
    // The bit and the name go before the entry is returned, so whoever acquires it next finds no
    // trace of this block.
    loadedBlocks_.clear(block);
    FixedName::clear(entry->name);
    releaseEntry(entry);
}

// Reads the scene pack of a block that stays loaded and waits for its build. Without an entry
// nothing happens.
void BgLoader::loadScenePack_(std::int32_t location, std::int32_t block) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG load - env %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    LoaderEntry* entry;
    {
        ThreadUtil::MutexExLock hold(lock());
        entry = entryOf_(location, block);
    }
    if (!entry) return;
    std::int32_t size = 0;
    const FixedName scenePair = FixedName::formatHexIdPair(std::uint32_t(scenePackPair_()), std::uint32_t(block));
    void* pack = readPack_(bgFileId(scenePair, kBgScenePack), &size);
    if (pack) {
        chargeMain(size);
        BgPackCall call{FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), pack, size, block,
                        -1};
        callOnMainThread(&runPackCall, reinterpret_cast<std::uintptr_t>(&call), kBuildScenePack);
    }
    ThreadUtil::MutexExLock hold(lock());
    // A null pack removes any old one and leaves a size of 0. The flag is set all the same, so
    // later requests do not try the absent file again.
    setPack_(entry, kScenePackSlot, pack);
    entry->partSizes[2] = pack ? size : 0;
    Lay::SetLayoutMapFlagLocked(std::uint32_t(block));
}

// Removes the scene pack from a block that stays loaded. The flag and the slot are cleared under
// one lock, then the release call runs, and just then the memory is freed.
void BgLoader::unloadScenePack_(std::int32_t location, std::int32_t block) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG unload env %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    LoaderEntry* entry;
    void* pack;
    {
        ThreadUtil::MutexExLock hold(lock());
        entry = entryOf_(location, block);
        if (!entry) return;
        Lay::ClearLayoutMapFlagLocked(std::uint32_t(block));
        pack = takePack_(entry, kScenePackSlot);
    }
    if (pack) {
        BgPackCall call{FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), pack,
                        entry->partSizes[2], block, -1};
        callOnMainThread(&runPackCall, reinterpret_cast<std::uintptr_t>(&call), kReleaseScenePack);
        ::operator delete(pack);
    }
    // partSizes[2] is 0 when no pack was held, and a charge of 0 is skipped.
    chargeMain(-entry->partSizes[2]);
    entry->partSizes[2] = 0;
}

// Changes the extension layouts of a loaded block at the current location without reloading the
// block. With {3, -1} in place and {3, 5} wanted, slot 0 is left alone, while slot 1 reads layout
// 5 and streams its image behind the first one.
void BgLoader::switchExtLayouts(std::int32_t block, std::int32_t ext0, std::int32_t ext1) {
    const std::int32_t location = getCurrentLocation();
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    LoaderEntry* entry;
    {
        ThreadUtil::MutexExLock hold(lock());
        entry = location < 0 ? nullptr : entryOf_(location, block);
    }
    if (!entry) return;
    const std::int32_t wanted[2] = {ext0, ext1};
    // Entries 0 and 1 are the releases, 2 and 3 the builds. The releases are posted first, and the
    // main thread runs its queue in order, so an old layout goes before its successor is built.
    BgPackCall calls[4] = {};
    MainTicket tickets[4];
    void* oldPacks[2] = {nullptr, nullptr};
    std::int32_t oldSizes[2] = {0, 0};
    MutexEx::lock(registration_);
    for (std::int32_t n = 0; n < 2; ++n) {
        if (entry->extra[n] < 0 || entry->extra[n] == wanted[n]) continue;
        void* old = takePack_(entry, 1 + n);
        if (!old) continue;
        oldPacks[n] = old;
        oldSizes[n] = entry->partSizes[3 + n];
        calls[n] = BgPackCall{pair, old, oldSizes[n], block, entry->extra[n]};
        postTicket(&tickets[n], &runPackCall, reinterpret_cast<std::uintptr_t>(&calls[n]), kReleaseExtLayout);
        entry->partSizes[3 + n] = 0;
    }
    MovableHandle* texture = entry->parts[kVideoPart];
    const bool fill = (debugOptionWord(3) & kBgFillTextureFlag) != 0;
    for (std::int32_t n = 0; n < 2; ++n) {
        // extra still holds the old values here, as the first loop did not change them, so an
        // unchanged slot is skipped in both loops.
        if (wanted[n] == entry->extra[n]) continue;
        entry->extra[n] = wanted[n];
        if (wanted[n] < 0) continue;
        std::int32_t size = 0;
        void* layout = readPack_(bgFileId(pair, kBgExtLayout + std::uint32_t(wanted[n])), &size);
        if (layout) {
            chargeMain(size);
            calls[2 + n] = BgPackCall{pair, layout, size, block, wanted[n]};
            postTicket(&tickets[2 + n], &runPackCall, reinterpret_cast<std::uintptr_t>(&calls[2 + n]), kBuildExtLayout);
            setPack_(entry, 1 + n, layout);
            entry->partSizes[3 + n] = size;
        }
        // The image is streamed even when the layout's file is missing, because it is a file of
        // its own.
        if (texture) streamExtTexture_(pair, n, wanted[n], texture, entry->partSizes[kVideoPart], fill);
    }
    MainTicket applyTicket;
    // The texture was written in place, so it is applied again once rendering is idle.
    if (texture && entry->node) waitRenderIdle_();
    if (texture && entry->node)
        postTicket(&applyTicket, &runApplyTexture, reinterpret_cast<std::uintptr_t>(entry->node),
                   reinterpret_cast<std::uintptr_t>(texture));
    MutexEx::unlock(registration_);
    for (const MainTicket& ticket : tickets) waitTicket(ticket);
    waitTicket(applyTicket);
    // Freed after the tickets, because the release calls read the old packs. A slot without an old
    // pack has null and 0, which do nothing.
    for (std::int32_t n = 0; n < 2; ++n) {
        ::operator delete(oldPacks[n]);
        chargeMain(-oldSizes[n]);
    }
}

// Blocks the calling thread, asking again every 10 ms. Without the hook there is nothing to wait
// for.
void BgLoader::waitRenderIdle_() {
    if (!hooks_.renderBusy) return;
    while (hooks_.renderBusy()) plat::os::sleepMilliseconds(10);
}

// Both values are read under one lock. They are -1 when there is no current location or the block
// is not loaded.
void BgLoader::getExtLayouts(std::int32_t block, std::int32_t* ext0, std::int32_t* ext1) {
    ThreadUtil::MutexExLock hold(lock());
    const std::int32_t location = getCurrentLocation();
    LoaderEntry* entry = location < 0 ? nullptr : entryOf_(location, block);
    *ext0 = entry ? entry->extra[0] : -1;
    *ext1 = entry ? entry->extra[1] : -1;
}

// Null for a block that is not loaded, for one whose build failed, and whenever skip is set.
ResourceNode* BgLoader::findBlockNode(std::int32_t location, std::int32_t block, bool skip) {
    if (skip) return nullptr;
    ThreadUtil::MutexExLock hold(lock());
    LoaderEntry* entry = entryOf_(location, block);
    return entry ? entry->node : nullptr;
}

// Unloads every block and leaves no current location. Field streaming is reset first, on the main
// thread, while the blocks still exist.
void BgLoader::unloadAll() {
    if (hooks_.resetFieldStreaming) {
        callOnMainThread(
            [](std::uintptr_t a, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
                reinterpret_cast<BgLoader*>(a)->hooks_.resetFieldStreaming();
                return 0;
            },
            reinterpret_cast<std::uintptr_t>(this), 0);
    }
    std::int32_t blocks[kBgMaxBlocks];
    std::int32_t count = 0;
    std::int32_t location = -1;
    {
        ThreadUtil::MutexExLock hold(lock());
        LoaderEntry* entries[kBgMaxBlocks + 1];  // one more: a full list answers -1
        const std::int32_t used = listEntries(entries, kBgMaxBlocks + 1);
        for (std::int32_t i = 0; i < used; ++i) {
            if (entries[i]->name.isEmpty()) continue;
            std::uint32_t entryLocation = 0, block = 0;
            FixedName::parseHexIdPair(entries[i]->name, &entryLocation, &block);
            // The first named entry gives the location under which the whole list is unloaded.
            if (location < 0) location = std::int32_t(entryLocation);
            bool seen = false;
            for (std::int32_t k = 0; k < count; ++k) seen = seen || blocks[k] == std::int32_t(block);
            if (!seen) blocks[count++] = std::int32_t(block);
            Lay::ClearLayoutMapFlag(block);
        }
    }
    if (location >= 0) {
        // Up to 42 distinct blocks: the passes take at most 41 at a time.
        for (std::int32_t from = 0; from < count; from += kBgMaxBlocks - 1) {
            // With 42 blocks the first round takes 41 and the second the one left over.
            const std::int32_t n = count - from < kBgMaxBlocks - 1 ? count - from : kBgMaxBlocks - 1;
            unloadBlocks_(location, blocks + from, n, nullptr, 0);
        }
        // The location's map set sheet goes after its blocks, and just when some block was loaded.
        if (hooks_.loadMapSetSheet) hooks_.loadMapSetSheet(location, false);
    }
    // Done here as well, so the location is cleared even if block 0 was not among the blocks.
    ThreadUtil::MutexExLock hold(lock());
    state_ |= kBgStateLocationMask;
}

// Prints two lines for the current map set when the report flag is on. The loader's data is copied
// under the lock, and the hooks are called after it is released.
void BgLoader::onDebugDraw() {
    if ((debugOptionWord(0) & kBgReportFlag) == 0) return;
    MapSetRow row{};
    FixedName name{};
    BgLoadTimes t;
    std::int32_t loadTime;
    BlockBits loadedBits;
    {
        ThreadUtil::MutexExLock hold(lock());
        if (currentMapSet_.isEmpty()) return;
        row = mapSetRecord_;
        name = currentMapSet_;
        t = reportTimes_;
        loadTime = reportLoadTime_;
        loadedBits = loadedBlocks_;
    }
    const std::int32_t mapIndex = hooks_.playerMapIndex ? hooks_.playerMapIndex() : -1;
    const FixedName sceneName = hooks_.sceneMapSetName ? hooks_.sceneMapSetName(mapIndex) : FixedName{};
    const bool checkLayout = !(hooks_.sceneFlag && (hooks_.sceneFlag(5) || hooks_.sceneFlag(6)));
    // Both lines share their columns: an entry's text goes into one line and as many blanks into
    // the other. The size allows five characters per entry plus the terminator.
    char lines[2][kMapSetBlockCount * 5 + 1] = {};
    std::int32_t length = 0;
    for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) {
        const std::int32_t value = getMapSetBlock(row, i, name);
        const std::int32_t block = blockOfEntry(value);
        if (value == 0 || !loadedBits.test(block)) continue;
        char entryText[8];
        formatMapSetEntry(value, entryText);
        bool second = false;
        // Blocks in these number ranges are not looked up as layout instances, so they stay in the
        // first line.
        const bool plain = !(block >= 321 && block <= 326) && !(block >= 401 && block <= 459) &&
                           !(block >= 500 && block <= 510) && !(block >= 680 && block <= 689);
        if (checkLayout && block > 0 && plain && hooks_.layoutInstanceShown) {
            char instance[24];
            // Block 101 asks for the instance lbg_101_00001.
            std::snprintf(instance, sizeof instance, "lbg_%03d_00001", block);
            second = hooks_.layoutInstanceShown(instance);
        }
        const std::int32_t n = std::int32_t(std::strlen(entryText));
        std::memcpy(lines[second ? 1 : 0] + length, entryText, std::size_t(n));
        std::memset(lines[second ? 0 : 1] + length, ' ', std::size_t(n));
        length += n;
    }
    FixedName selected{};
    if (bg::BgManager* manager = bg::getBgManager()) selected = manager->getDebugBlockSetName();
    for (std::int32_t line = 0; line < 2; ++line) {
        char out[512];
        // The first number in the inner brackets is the sum of file, animation and main-thread
        // wait: 300, 40 and 60 print as 400 - 300/40/60. The last four times are not part of that
        // sum.
        std::snprintf(out, sizeof out, "MAPSET <%d:%s:%s><%s>(%s)[ %s(%d)][%d msec (%d - %d/%d/%d - %d/%d/%d/%d)]",
                      mapIndex, sceneName.c_str(),
                      hooks_.playerOperationEnabled && hooks_.playerOperationEnabled() ? "true" : "false",
                      name.c_str(), selected.c_str(), lines[line],
                      hooks_.playerGroundBlock ? hooks_.playerGroundBlock() : -1, loadTime,
                      t.file + t.animation + t.mainWait, t.file, t.animation, t.mainWait, t.layoutObjects, t.effect,
                      t.unload, t.blockManager);
        debug::DebugDraw::printLine(out, line == 0 ? std::int32_t(0xffff8080u) : std::int32_t(0xff50ff80u));
    }
}

// Keeps at most one blob per key and direction: an existing one is replaced, and a null blob just
// removes it. The pointer is stored as given and not freed here, so the memory must outlive its
// record.
void BgLoader::setRailCamera(const FixedName& key, bool reverse, std::uint8_t* blob, std::uint32_t size) {
    ThreadUtil::MutexExLock hold(lock());
    for (auto it = railCameras_.begin(); it != railCameras_.end(); ++it) {
        if (it->key == key && it->reverse == reverse) {
            // The loop ends at once because the erase makes the iterator invalid; there is no
            // second match to look for.
            railCameras_.erase(it);
            break;
        }
    }
    if (blob) railCameras_.push_back(RailCameraBlob{key, reverse, blob, size});
}

// size may be null; when nothing is found it receives 0. The returned pointer is used without the
// lock, so its memory must stay until its readers are done.
std::uint8_t* BgLoader::findRailCamera(const FixedName& key, bool reverse, std::uint32_t* size) {
    ThreadUtil::MutexExLock hold(lock());
    for (const RailCameraBlob& r : railCameras_) {
        if (r.key == key && r.reverse == reverse) {
            if (size) *size = r.size;
            return r.blob;
        }
    }
    if (size) *size = 0;
    return nullptr;
}

// Forgets the records and leaves the blobs' memory to whoever supplied it.
void BgLoader::clearRailCameras() {
    ThreadUtil::MutexExLock hold(lock());
    railCameras_.clear();
}

}  // namespace vireo::loader
