#include <app/common/loader/BgLoader.h>

#include <app/common/loader/BgInterface.h>
#include <app/common/loader/BgSkyTables.h>

#include <cstdio>
#include <cstdlib>

#include <app/common/io/FileController.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

using ThreadUtil::MutexEx;

constexpr std::uint32_t kRoleLocation = 18;
constexpr std::int32_t kNoBlock = 0x0fffffff;

std::int32_t signed30(std::uint32_t value) {
    value &= kBgStateLocationMask;
    return std::int32_t(value ^ 0x20000000u) - 0x20000000;
}

void locationText(std::int32_t location, char out[16]) { std::snprintf(out, 16, "loc%03d", location); }

}  // namespace

std::uint64_t bgFileId(const FixedName& pair, std::uint32_t subKind) {
    return FileIdProbe::makeFileId(2, pair, subKind, nullptr);
}

namespace {
std::atomic<BgLoader*> gBgLoader{nullptr};
}  // namespace

BgLoader* getBgLoader() { return gBgLoader.load(); }

BgLoader::BgLoader(ThreadUtil::MutexEx* registration) : registration_(registration) {
    BgLoader* none = nullptr;
    gBgLoader.compare_exchange_strong(none, this);
    MutexEx::prepare(&requestLock_);
    MutexEx::create(&requestLock_);
    if (!registration_) {
        MutexEx::prepare(&ownRegistration_);
        MutexEx::create(&ownRegistration_);
        registration_ = &ownRegistration_;
    }
}

BgLoader::~BgLoader() {
    BgLoader* self = this;
    gBgLoader.compare_exchange_strong(self, nullptr);
    prefetch_.drop();
    LoaderEntry* entries[kBgMaxBlocks + 1];
    const std::int32_t used = listEntries(entries, kBgMaxBlocks + 1);
    for (std::int32_t i = 0; i < used; ++i) {
        std::uint32_t location = 0, block = 0;
        FixedName::parseHexIdPair(entries[i]->name, &location, &block);
        if (!entries[i]->name.isEmpty()) unloadBlock_(std::int32_t(location), std::int32_t(block));
    }
    MutexEx::destroy(&requestLock_);
    if (registration_ == &ownRegistration_) MutexEx::destroy(&ownRegistration_);
}

std::int32_t BgLoader::getCurrentLocation() const { return signed30(state_); }

bool BgLoader::getCurrentMapSetRow(MapSetRow* row, FixedName* name) {
    ThreadUtil::MutexExLock hold(lock());
    if (currentMapSet_.isEmpty()) return false;
    *row = mapSetRecord_;
    *name = currentMapSet_;
    return true;
}

void* BgLoader::read_(std::uint64_t id, std::int32_t* size) {
    *size = 0;
    if (hooks_.readFile) return hooks_.readFile(id, size);
    LoaderFileMemoryAllocatorDefault allocator;
    return io::FileController::loadById(id, size, &allocator, 0, -1);
}

void BgLoader::setScenePack_(LoaderEntry* entry, void* pack) {
    freeScenePack_(entry);
    if (!pack) return;
    for (PackSlot& slot : scenePacks_) {
        if (!slot.entry) {
            slot = PackSlot{entry, pack};
            return;
        }
    }
    plat::os::fatal("BgLoader: no scene-pack slot");  // one per entry: cannot run out
}

void BgLoader::freeScenePack_(LoaderEntry* entry) {
    for (PackSlot& slot : scenePacks_) {
        if (slot.entry != entry) continue;
        ::operator delete(slot.pack);
        slot = PackSlot{nullptr, nullptr};
    }
}

std::int32_t BgLoader::scenePackPair_() const { return hooks_.sceneNumber ? hooks_.sceneNumber() : -1; }

LoaderEntry* BgLoader::entryOf_(std::int32_t location, std::int32_t block) {
    return findEntry(FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block)), 0);
}

void BgLoader::setRequestedMapSet(const FixedName& name) {
    if (!hooks_.locationOfMapSet || hooks_.locationOfMapSet(name) < 0) return;
    ThreadUtil::MutexExLock hold(&requestLock_);
    requestedMapSet_ = name;
}

FixedName BgLoader::getRequestedMapSet() {
    ThreadUtil::MutexExLock hold(&requestLock_);
    return requestedMapSet_;
}

std::int32_t BgLoader::runDeferredMapSet() {
    if (deferredMapSet_.isEmpty()) return 0;
    const FixedName name = deferredMapSet_;
    setRequestedMapSet(name);
    FixedName::clear(deferredMapSet_);
    requestMapSet(name);
    return 0;
}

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
            if (p->self->hooks_.mapSetLoaded) p->self->hooks_.mapSetLoaded(p->location, p->blocks, p->count);
            p->self->applySkyBlock_(p->location, p->blocks, p->count);
            p->self->state_ &= ~kBgStateBusy;
            return 0;
        },
        reinterpret_cast<std::uintptr_t>(&args), 0);
    mapSetDeadline_ = 0;
}

void BgLoader::applySkyBlock_(std::int32_t location, const std::int32_t* blocks, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (blocks[i] != kBgSkyBlock) continue;
        ResourceNode* node = nullptr;
        {
            ThreadUtil::MutexExLock hold(lock());
            if (LoaderEntry* entry = entryOf_(location, kBgSkyBlock)) node = entry->node;
        }
        // Until blocks are built into nodes there is no sky block node: the slots stay empty.
        if (node) applySkyTables(node);
        return;
    }
}

std::int32_t BgLoader::requestMapSet(const FixedName& name) {
    const std::uint32_t start = plat::os::milliseconds();
    state_ |= kBgStateBusy;
    std::int32_t result = 0;
    std::int32_t loaded[kBgMaxBlocks];
    std::int32_t loadedCount = 0;
    std::int32_t location = getCurrentLocation();
    const std::uint8_t* rowBytes = nullptr;
    if (hooks_.mainState && hooks_.mainState() == kBgDeferState) {
        deferredMapSet_ = name;
        result = -1;
    } else {
        if (hooks_.mapSetSheetsLoaded && !hooks_.mapSetSheetsLoaded() && hooks_.loadMapSetSheet) {
            const std::int32_t sheetLocation =
                location < 0 ? (hooks_.locationOfMapSet ? hooks_.locationOfMapSet(name) : -1) : location;
            if (sheetLocation >= 0) hooks_.loadMapSetSheet(sheetLocation, true);
        }
        rowBytes = hooks_.findMapSetRow ? hooks_.findMapSetRow(name) : nullptr;
        if (rowBytes) {
            const MapSetRow row = mapSetRowFromBytes(rowBytes, kMapSetRowSize);
            const std::int32_t rowLocation = mapSetLocation(row);
            if (location >= 0 && rowLocation != location) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleLocation,
                                 "現在のロケ番号とマップセットが一致していません。<%s>", name.c_str());
                result = -1;
            } else {
                if (rowLocation >= 1000) plat::os::fatal("BgLoader: map set %s at location %d", name.c_str(), rowLocation);
                if (mapSetLoadingTime(row) != 0)
                    mapSetDeadline_ = plat::os::milliseconds() + std::uint32_t(mapSetLoadingTime(row)) + 3000;
                {
                    ThreadUtil::MutexExLock hold(lock());
                    currentMapSet_ = name;
                    mapSetRecord_ = row;
                }
                if (bg::BgManager* manager = bg::getBgManager()) manager->setMapSetChanging();
                std::int32_t values[kMapSetBlockCount + 1] = {0};
                for (std::int32_t i = 0; i < kMapSetBlockCount; ++i) values[i + 1] = getMapSetBlock(row, i, name);
                const std::uint32_t loadStart = plat::os::milliseconds();
                loadedCount = loadBlocks_(name, rowLocation, values, kMapSetBlockCount + 1, loaded);
                const std::int32_t spent = std::int32_t(plat::os::milliseconds() - loadStart);
                if (spent > 0) lastLoadTime_ = spent;
                location = rowLocation;
            }
        }
    }
    if (rowBytes) {
        debugPrintf("[MAPSET LOG<%d> id=<%s> time =<%d>\n", mapSetLogCount_, name.c_str(),
                    std::int32_t(plat::os::milliseconds() - start));
        ++mapSetLogCount_;
    }
    finish_(location, loaded, loadedCount);
    return result;
}

void BgLoader::loadBlocksDirect(std::int32_t location, std::int32_t b1, std::int32_t b2, std::int32_t b3) {
    const std::int32_t values[3] = {b1, b2, b3};
    std::int32_t loaded[kBgMaxBlocks];
    loadBlocks_(FixedName{}, location, values, 3, loaded);
}

void BgLoader::loadSingleBlock(std::int32_t location, std::int32_t block) {
    prefetch_.drop();
    loadBlock_(location, block, 0, true);
}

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
            if (entries[i]->name.isEmpty() || std::int32_t(entryLocation) != location || block == 0) continue;
            bool wanted = false;
            for (std::int32_t k = 0; k < listCount; ++k) wanted = wanted || list[k].block == std::int32_t(block);
            if (wanted) continue;
            if (isPriorityBlock(mapSetRecord_, std::int32_t(block)))
                lateLeaving[lateCount++] = std::int32_t(block);
            else
                leaving[leavingCount++] = std::int32_t(block);
        }
        std::int32_t kept = 0;
        for (std::int32_t k = 0; k < listCount; ++k) {
            if (!entryOf_(location, list[k].block)) {
                list[kept++] = list[k];
                continue;
            }
            const bool present = scenePackBits_.test(list[k].block);
            if (present && !list[k].withScenePack) packOut[packOutCount++] = list[k].block;
            if (!present && list[k].withScenePack) packIn[packInCount++] = list[k].block;
        }
        listCount = kept;
    }
    // Blocks do not reference one another until nodes exist; the walker comes with them.
    auto notReferenced = [](std::int32_t) { return false; };
    auto unloadOne = [&](std::int32_t block) { unloadBlock_(location, block); };
    unloadBlockPasses(location, leaving, leavingCount, notReferenced, unloadOne);
    unloadBlockPasses(location, lateLeaving, lateCount, notReferenced, unloadOne);
    for (std::int32_t i = 0; i < packOutCount; ++i) unloadScenePack_(location, packOut[i]);
    if (packInCount > 0) {
        ThreadUtil::MutexExLock hold(registration_);
        for (std::int32_t i = 0; i < packInCount; ++i) loadScenePack_(location, packIn[i]);
    }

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
    for (std::int32_t g = 0; g < 3; ++g) {
        for (std::int32_t j = 0; j < counts[g]; ++j) {
            const std::int32_t block = groups[g][j].block;
            const std::int32_t next = j + 1 < counts[g] ? groups[g][j + 1].block : 0;
            if (block == 0) debugPrintf("BgLoader::load block000\n");
            if (block == 460) debugPrintf("BgLoader::load block460\n");
            loadBlock_(location, block, next, groups[g][j].withScenePack != 0);
        }
        // The group's blocks go to the block manager once all of them are in.
        bg::BgManager* manager = bg::getBgManager();
        for (std::int32_t j = 0; j < counts[g]; ++j) {
            const std::int32_t block = groups[g][j].block;
            if (!loadedBlocks_.test(block)) continue;
            if (manager) {
                while (!manager->registerBlock(location, block)) {
                }
            }
            loaded[loadedCount++] = block;
        }
    }
    // No prefetch outlives a batch.
    prefetch_.drop();
    return loadedCount;
}

void BgLoader::prefetchNext_(std::int32_t location, std::int32_t next) {
    MutexEx::lock(registration_);
    debugPrintf("** prefetch map %d\n", next);
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(next));
    std::int32_t size = 0;
    void* body = read_(bgFileId(pair, kBgBody), &size);
    if (!body) {
        MutexEx::unlock(registration_);
        return;
    }
    prefetch_.hold(registration_, pair, body, size);
}

void BgLoader::loadBlock_(std::int32_t location, std::int32_t block, std::int32_t next, bool withScenePack) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG load %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    if (block == 0) {
        std::uint32_t old = state_.load();
        while (!state_.compare_exchange_weak(old, (old & ~kBgStateLocationMask) |
                                                      (std::uint32_t(location) & kBgStateLocationMask))) {
        }
    }
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    LoaderEntry* entry;
    {
        ThreadUtil::MutexExLock hold(lock());
        // A block already loaded keeps its one entry.
        entry = entryOf_(location, block) ? nullptr : acquireEntry();
    }
    if (!entry) {
        // Without an entry nothing is read; a held prefetch must not keep the lock.
        prefetch_.drop();
        return;
    }
    void* body = nullptr;
    std::int32_t bodySize = 0;
    if (prefetch_.take(pair, &body, &bodySize)) {
        debugPrintf("** use prefetched map data\n");
    } else {
        MutexEx::lock(registration_);
        body = read_(bgFileId(pair, kBgBody), &bodySize);
    }
    void* scenePack = nullptr;
    std::int32_t scenePackSize = 0;
    if (body) {
        entry->data = body;
        entry->partSizes[0] = bodySize;
        if (withScenePack) {
            const FixedName scenePair = FixedName::formatHexIdPair(std::uint32_t(scenePackPair_()), std::uint32_t(block));
            scenePack = read_(bgFileId(scenePair, kBgScenePack), &scenePackSize);
        }
    }
    MutexEx::unlock(registration_);
    if (body && next != 0) prefetchNext_(location, next);
    ThreadUtil::MutexExLock hold(lock());
    entry->extra[0] = entry->extra[1] = -1;
    if (scenePack) {
        setScenePack_(entry, scenePack);
        entry->partSizes[2] = scenePackSize;
    }
    if (withScenePack) scenePackBits_.set(block);
    loadedBlocks_.set(block);
    entry->name = pair;
}

void BgLoader::unloadBlock_(std::int32_t location, std::int32_t block) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG unload %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    const FixedName pair = FixedName::formatHexIdPair(std::uint32_t(location), std::uint32_t(block));
    if (block == 0) {
        ThreadUtil::MutexExLock hold(lock());
        state_ |= kBgStateLocationMask;
    }
    // Outside the loader lock: the manager's frame update reads the loader under its own lock.
    if (bg::BgManager* manager = bg::getBgManager()) manager->unregisterBlock(location, block);
    if (block == kBgSkyBlock)
        callOnMainThread([](std::uintptr_t, std::uintptr_t, std::uintptr_t) -> std::uintptr_t {
            clearSkyTables();
            return 0;
        }, 0, 0);
    ThreadUtil::MutexExLock hold(lock());
    scenePackBits_.clear(block);
    LoaderEntry* entry = findEntry(pair, 0);
    if (!entry) return;
    // Every part goes back, also for an entry whose node was never built.
    if (entry->node || entry->parts[0] || entry->parts[1] || entry->parts[2] || entry->parts[3] || entry->parts[4])
        delegateFuncReleaseEntry(entry, 5);
    ::operator delete(entry->data);
    entry->data = nullptr;
    freeScenePack_(entry);
    loadedBlocks_.clear(block);
    releaseEntry(entry);
}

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
    void* pack = read_(bgFileId(scenePair, kBgScenePack), &size);
    ThreadUtil::MutexExLock hold(lock());
    setScenePack_(entry, pack);
    entry->partSizes[2] = pack ? size : 0;
    scenePackBits_.set(block);
}

void BgLoader::unloadScenePack_(std::int32_t location, std::int32_t block) {
    char text[16];
    locationText(location, text);
    debugPrintf("BG unload env %s - map%03d\n", text, block);
    if (block >= kNoBlock) return;
    ThreadUtil::MutexExLock hold(lock());
    LoaderEntry* entry = entryOf_(location, block);
    if (!entry) return;
    scenePackBits_.clear(block);
    freeScenePack_(entry);
    entry->partSizes[2] = 0;
}

void BgLoader::unloadAll() {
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
            if (location < 0) location = std::int32_t(entryLocation);
            bool seen = false;
            for (std::int32_t k = 0; k < count; ++k) seen = seen || blocks[k] == std::int32_t(block);
            if (!seen) blocks[count++] = std::int32_t(block);
        }
    }
    if (location >= 0) {
        // Up to 42 distinct blocks: the passes take at most 41 at a time.
        for (std::int32_t from = 0; from < count; from += kBgMaxBlocks - 1) {
            const std::int32_t n = count - from < kBgMaxBlocks - 1 ? count - from : kBgMaxBlocks - 1;
            unloadBlockPasses(location, blocks + from, n, [](std::int32_t) { return false; },
                              [&](std::int32_t block) { unloadBlock_(location, block); });
        }
        if (hooks_.loadMapSetSheet) hooks_.loadMapSetSheet(location, false);
    }
    ThreadUtil::MutexExLock hold(lock());
    state_ |= kBgStateLocationMask;
}

}  // namespace vireo::loader
