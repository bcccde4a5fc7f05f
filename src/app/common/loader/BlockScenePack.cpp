/*
 * Turns the entries of a block's pack into records in the scene loader's tables, choosing the kind
 * by name prefix, and switches the block's collision boxes along with them. The release functions
 * walk the same pack bytes again and look records up by the names found there, so the pack must
 * stay in memory and keep its names until release. Path records carry extra state in maps keyed by
 * record pointer, which links their entries to the path search. offerLoadedPathBlocks joins the
 * two when a search turns up after the packs were built.
 */
#include <app/common/loader/BlockScenePack.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <map>
#include <new>

#include <app/common/ds/Datasheet.h>
#include <app/common/ds/Xkq.h>
#include <app/common/loader/LoaderLocal.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/SceneDataLoader.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kKindPab = 16;
constexpr std::int32_t kKindFab = 17;
constexpr std::int32_t kKindPhb = 11;
constexpr std::int32_t kKindBsb = 14;
// A row holds six 4-byte text offsets followed by the offset of the next row's name. Fields 0-6
// therefore fill bytes 0-27, which is why a schema with records under 28 bytes is not read.
constexpr std::uint32_t kAttributeFields = 6;
constexpr std::uint32_t kNextField = 6;
constexpr std::uint32_t kAttributeRowSize = 28;
constexpr std::int32_t kMaxChain = 64;

// Each callback is tested before use, so an unset one just skips its step.
BlockScenePackServices gServices;
// The atomic covers the pointer alone; the loader's tables have their own lock.
std::atomic<SceneDataLoader*> gSceneLoader{nullptr};
// The path entries of each "pab" record; main thread only.
std::map<const PackedResourceData*, std::vector<AttributeInfoToNodeId*>> gPathEntries;
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Where each "pab" record's entries came from, for offering them again; main thread only.
struct PathSource {
    // Points into the pack, not into the record's copy, so it is valid only while the pack is
    // loaded.
    std::uint8_t* data;
    std::uint32_t size;
    // The floor version in force when the record was built, reused when its entries are offered
    // later.
    std::uint32_t version;
    std::int32_t block;
};
std::map<const PackedResourceData*, PathSource> gPathSources;

// Entry k of a path resource offered to search; linked at the list's head when kept.
AttributeInfoToNodeId* offerPathEntry(IScenePathSearch* search, const PathSource& source, std::int32_t k) {
    std::uint32_t words[7];
    // Reads seven little-endian words byte by byte, so the entry needs no alignment.
    for (int w = 0; w < 7; ++w) words[w] = le32(source.data + kPathBlockEntriesAt + k * kPathEntrySize + 4 * w);
    auto* info = new AttributeInfoToNodeId(source.data, words, source.version, source.block);
    info->pathSize = source.size;
    if (!info->complete()) {
        delete info;  // as if the path search had refused it
        return nullptr;
    }
    // A refused entry is deleted by the search, so info must not be used or deleted after this
    // returns false.
    if (!search->checkBlockVersion(info->index, info)) return nullptr;
    info->previous = nullptr;
    // New entries go in front, so tail changes only when the list was empty.
    info->next = search->head;
    if (search->head) search->head->previous = info;
    search->head = info;
    if (!search->tail) search->tail = info;
    ++search->count;
    return info;
}

bool startsWith(const FixedName& name, const char* prefix) {
    return std::strncmp(name.chars, prefix, std::strlen(prefix)) == 0;
}

struct Entry {
    FixedName name;
    std::uint8_t* data;
    std::uint32_t size;
};
// On success data points into the pack's bytes and nothing is copied. On false the other fields
// are not to be used, and callers skip that index.
bool entryOf(const BlockPackRecord& record, std::uint32_t index, Entry* out) {
    std::uint32_t offset = 0;
    if (!ds::XkqPackage::entryAt(record.data, record.size, index, &out->name, &offset, &out->size)) return false;
    out->data = record.data + offset;
    return true;
}

std::uint32_t entryCount(const BlockPackRecord& record) {
    return record.data ? ds::XkqPackage::entryCount(record.data, record.size) : 0;
}

// The mask picks a valid bucket evenly only if kSceneTableBuckets is a power of two.
Gf::GfList& bucketOf(SceneDataLoader* loader, std::int32_t table, const FixedName& name) {
    return loader->table(table)[FixedName::hash(name) & (kSceneTableBuckets - 1)];
}

// Hands over the pack's own bytes without a movable block, unlike buildOverCopy.
PackedResourceData* build(const Entry& e, const char* letters, const FixedName& pack) {
    return buildPackedResourceData(e.data, e.size, e.name, letters, pack, nullptr, nullptr, nullptr, 1);
}

// The background loader keeps a scene pack in ordinary memory, but path and light-probe nodes
// are made only over a movable block: each such record is built over a copy of its entry in
// the resource heap, freed with the record. The path entries go on reading the pack's own bytes.
std::map<const PackedResourceData*, MovableHandle*> gCopiedBlocks;
PackedResourceData* buildOverCopy(const Entry& e, const char* letters, const char* what, const FixedName& pack,
                                  const char* label) {
    namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
    Alt::ISpace* space = Alt::GetResourceSeparateHeap();
    // An empty entry or a missing heap also leaves block null and ends in the report below.
    MovableHandle* block = space && e.size > 0 ? space->AllocateHandle(e.size, 16, label) : nullptr;
    if (!block) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Loader] %s/%s: no resource memory for its %s node (%u bytes)",
                            pack.c_str(), e.name.c_str(), what, e.size);
        return nullptr;
    }
    std::memcpy(block->GetAddress(), e.data, e.size);
    PackedResourceData* record = buildPackedResourceData(static_cast<std::uint8_t*>(block->GetAddress()), e.size,
                                                         e.name, letters, pack, block, nullptr, nullptr, 1);
    if (!record) {
        // No record took the copy over, so it has to be freed here.
        space->FreeHandle(block);
        return nullptr;
    }
    // dropRecord finds the copy through this map; without the pairing the block would never go
    // back to its heap.
    gCopiedBlocks[record] = block;
    return record;
}
PackedResourceData* buildPathRecord(const Entry& e, const FixedName& pack) {
    return buildOverCopy(e, "pab", "path", pack, "Vireo.Resource.Path");
}

// Takes no lock itself. Callers hold the loader's tables lock for tables 2 and 4, while table 3 is
// changed without it, both here and when path records are added.
void dropRecord(SceneDataLoader* loader, std::int32_t table, PackedResourceData* record) {
    if (record->node()) {
        unloadResourceNode(record->node());
        record->setNode(nullptr);
    }
    // The bucket follows from the record's name, so this has to happen before destroy.
    bucketOf(loader, table, record->name()).remove(record);
    auto copy = gCopiedBlocks.find(record);
    MovableHandle* block = copy != gCopiedBlocks.end() ? copy->second : nullptr;
    // Erased while the record still exists, so a later record at the same address cannot pick up
    // an old copy.
    if (block) gCopiedBlocks.erase(copy);
    record->destroy();  // gives back its sub-handle of the copy first
    if (block && block->GetSpace()) block->GetSpace()->FreeHandle(block);
}

// The block's attribute rows from "m%03d" along "sNext"; a row met again ends the walk.
template <class F>
void walkBlockAttributes(SceneDataLoader* loader, std::int32_t block, F visit) {
    ds::Datasheet* sheet = loader ? loader->sceneSheet(kSheetBlockAttri) : nullptr;
    if (!sheet) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "SceneパックにBlockAttri.kvqの読み込みできなかったため、residentに入っている方を使用した");
        sheet = gServices.residentBlockAttributes ? gServices.residentBlockAttributes() : nullptr;
    }
    if (!sheet) return;
    char text[16];
    std::snprintf(text, sizeof text, "m%03d", block);
    FixedName name = FixedName::fromText(text);
    // Rows are compared by address: a chain m012, m013, m012 visits two rows and stops at the
    // third step. The array also limits a walk to 64 rows.
    const std::uint8_t* seen[kMaxChain];
    std::int32_t seenCount = 0;
    while (!name.isEmpty()) {
        const std::uint8_t* row = sheet->findRecord(name);
        // An unknown name ends the walk quietly, so a block without attribute rows is not an
        // error.
        if (!row || sheet->schema().recordSize < kAttributeRowSize) return;
        for (std::int32_t i = 0; i < seenCount; ++i)
            if (seen[i] == row) return;
        if (seenCount == kMaxChain) return;
        seen[seenCount++] = row;
        visit(sheet, row);
        std::uint32_t nextOffset;
        std::memcpy(&nextOffset, row + 4 * kNextField, 4);
        const char* next = sheet->text(nextOffset);
        // A null text gives an empty name, which ends the loop. Names are cut to 15 characters.
        name = next ? FixedName::fromText(next, strnlen(next, 15)) : FixedName{};
    }
}

}  // namespace

// Replaces the whole set of callbacks, so setBlockScenePathSearch and setBlockSceneItemDropNotice
// must be called after it, or their values are overwritten.
void setBlockScenePackServices(const BlockScenePackServices& services) { gServices = services; }

void setBlockScenePathSearch(IScenePathSearch* (*pathSearch)()) { gServices.pathSearch = pathSearch; }

void setBlockSceneItemDropNotice(void (*notice)(const char* instanceName)) { gServices.notifyItemDrop = notice; }

// Goes through path001 to path999 and returns how many entries the search newly kept. Entries
// already in its list are not counted, so a second call with the same search adds only what it
// lacks.
std::int32_t offerLoadedPathBlocks(IScenePathSearch* search) {
    SceneDataLoader* loader = gSceneLoader.load();
    if (!search || !loader) return 0;
    std::int32_t kept = 0;
    for (std::int32_t i = 1; i <= 999; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "path%03d", i);
        PackedResourceData* pab = loader->findRecord(3, kKindPab, FixedName::fromText(text));
        if (!pab) continue;
        auto entries = gPathEntries.find(pab);
        auto source = gPathSources.find(pab);
        if (entries == gPathEntries.end() || source == gPathSources.end()) continue;
        for (std::size_t k = 0; k < entries->second.size(); ++k) {
            // A slot is null if no search existed at build time or the entry was refused or
            // incomplete. A set slot counts as linked if it has a neighbour or is the head; the
            // head test is needed because a lone entry has no neighbours.
            AttributeInfoToNodeId*& held = entries->second[k];
            if (held) {
                // Still in the search's list: held. Forgotten by a search that was unloaded:
                // the same record is offered again (and deleted by the search if refused).
                if (held->previous || held->next || search->head == held) continue;
                AttributeInfoToNodeId* info = held;
                // Emptied before the offer because a refusal deletes the entry; a pointer left
                // here would be deleted a second time by releaseScenePack.
                held = nullptr;
                if (!search->checkBlockVersion(info->index, info)) continue;
                info->next = search->head;
                if (search->head) search->head->previous = info;
                search->head = info;
                if (!search->tail) search->tail = info;
                ++search->count;
                held = info;
                ++kept;
                continue;
            }
            // An empty slot gets a new entry, read again from the pack bytes noted in
            // gPathSources.
            if (AttributeInfoToNodeId* info = offerPathEntry(search, source->second, std::int32_t(k))) {
                held = info;
                ++kept;
            }
        }
    }
    return kept;
}

void setBlockPackSceneLoader(SceneDataLoader* loader) { gSceneLoader.store(loader); }

SceneDataLoader* blockPackSceneLoader() { return gSceneLoader.load(); }

namespace {
// A negative size becomes 0 instead of wrapping to a huge unsigned value. The record only points
// at the caller's pack, so writes through it reach that pack.
BlockPackRecord recordOf(const BgPackCall& call) {
    return BlockPackRecord{call.pair, gSceneLoader.load(), static_cast<std::uint8_t*>(call.pack),
                           call.size > 0 ? std::uint32_t(call.size) : 0u, call.block, call.layout};
}
}  // namespace

BgPackCalls blockPackCalls() {
    BgPackCalls calls;
    calls.buildScenePack = [](const BgPackCall& call) { buildScenePack(recordOf(call)); };
    calls.releaseScenePack = [](const BgPackCall& call) { releaseScenePack(recordOf(call)); };
    calls.buildExtLayout = [](const BgPackCall& call) {
        // buildExtLayout needs a modifiable record, hence the named local. The names it writes
        // still land in the caller's pack, where releaseExtLayout reads them.
        BlockPackRecord record = recordOf(call);
        buildExtLayout(record);
    };
    calls.releaseExtLayout = [](const BgPackCall& call) { releaseExtLayout(recordOf(call)); };
    return calls;
}

void switchBlockCollisionBoxes(std::int32_t block, bool disable) {
    SceneDataLoader* loader = gSceneLoader.load();
    if (!loader) return;
    walkBlockAttributes(loader, block, [disable](ds::Datasheet* sheet, const std::uint8_t* row) {
        applyBlockAttributes(sheet, row, disable);
    });
}

ResourceNode* findSceneBlockAttributeNode(const char* name) {
    return findBlockAttributeNode(gSceneLoader.load(), name);
}

// Returns -1 for a refused block, while 0 is a valid block without entries, so callers must test
// for a negative result.
std::int32_t pathBlockCount(const std::uint8_t* data, std::uint32_t size) {
    if (!data || size < kPathBlockEntriesAt) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Path] block of %u bytes has no header", size);
        return -1;
    }
    // Read as a signed 16-bit value: bytes 03 00 give 3, while FF FF gives -1 and is refused
    // below. The size test then makes sure that every entry lies inside the block.
    const std::int16_t count = std::int16_t(std::uint16_t(data[kPathBlockCountAt] | data[kPathBlockCountAt + 1] << 8));
    if (count < 0 || kPathBlockEntriesAt + std::uint32_t(count) * kPathEntrySize > size) {
        VIREO_LOADER_REPORT(kRoleProgrammer, "[Path] block of %u bytes names %d entries", size, count);
        return -1;
    }
    return count;
}

// Too short a block gives 0, the same as a stored version of 0.
std::uint32_t floorCollisionVersion(const std::uint8_t* data, std::uint32_t size) {
    return data && size >= kFloorVersionAt + 4 ? le32(data + kFloorVersionAt) : 0;
}

// The pointer stays valid while other records come and go, as map nodes do not move, but ends when
// releaseScenePack erases this record. Slots can be null.
const std::vector<AttributeInfoToNodeId*>* pathEntriesOf(const PackedResourceData* record) {
    auto it = gPathEntries.find(record);
    return it == gPathEntries.end() ? nullptr : &it->second;
}

// Looks in table 1 first, so a record there hides one of the same name in table 2. The lock covers
// the lookup only: the returned node lives no longer than its record, which releaseScenePack may
// drop.
ResourceNode* findBlockAttributeNode(SceneDataLoader* loader, const char* name) {
    if (!loader || !name) return nullptr;
    const FixedName key = FixedName::fromText(name, strnlen(name, 15));
    ThreadUtil::MutexEx::lock(loader->tablesLock());
    PackedResourceData* record = loader->findRecord(1, kKindFab, key);
    if (!record) record = loader->findRecord(2, kKindFab, key);
    ResourceNode* node = record ? record->node() : nullptr;
    ThreadUtil::MutexEx::unlock(loader->tablesLock());
    return node;
}

void notifyLayoutInstance(const char* instanceName) {
    if (gServices.notifyItemDrop && instanceName) gServices.notifyItemDrop(instanceName);
}

// Handles one row; walkBlockAttributes supplies the chain. Empty names are unused fields and are
// skipped. Building passes disable as false and releasing passes true.
void applyBlockAttributes(ds::Datasheet* sheet, const std::uint8_t* row, bool disable) {
    for (std::uint32_t i = 0; i < kAttributeFields; ++i) {
        std::uint32_t offset;
        std::memcpy(&offset, row + 4 * i, 4);
        const char* name = sheet->text(offset);
        if (name && name[0] && gServices.setCollisionBoxEnabled) gServices.setCollisionBoxEnabled(name, disable);
    }
}

void buildScenePack(const BlockPackRecord& record) {
    SceneDataLoader* loader = record.loader;
    if (!loader) return;
    IScenePathSearch* search = gServices.pathSearch ? gServices.pathSearch() : nullptr;
    // Starts at 0 and changes when a floor collision entry is met, so it applies to the path
    // entries that follow in the pack. A path entry placed before the floor entry keeps version 0.
    std::uint32_t version = 0;
    const std::uint32_t count = entryCount(record);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        if (!entryOf(record, i, &e)) continue;
        if (startsWith(e.name, "path")) {
            const std::int32_t entries = pathBlockCount(e.data, e.size);
            if (entries < 0) continue;  // refused with its report
            PackedResourceData* pab = buildPathRecord(e, record.pair);
            if (!pab) continue;
            bucketOf(loader, 3, pab->name()).pushBack(pab);
            std::vector<AttributeInfoToNodeId*>& list = gPathEntries[pab];
            // One empty slot per entry is made even without a search, so that
            // offerLoadedPathBlocks can fill them later by index.
            list.assign(std::size_t(entries), nullptr);
            const PathSource source{e.data, e.size, version, record.block};
            gPathSources[pab] = source;
            if (!search) continue;
            for (std::int32_t k = 0; k < entries; ++k) list[std::size_t(k)] = offerPathEntry(search, source, k);
        } else if (startsWith(e.name, "a_loc")) {
            if (PackedResourceData* fab = build(e, "fab", record.pair)) {
                // findBlockAttributeNode searches this table under the same lock, so the list must
                // not change without it.
                ThreadUtil::MutexEx::lock(loader->tablesLock());
                bucketOf(loader, 2, fab->name()).pushBack(fab);
                ThreadUtil::MutexEx::unlock(loader->tablesLock());
            }
        } else if (startsWith(e.name, "b_loc") && e.size >= 7 && std::memcmp(e.data, "VRKTPHB", 7) == 0) {
            // Position 9 is the letter after the location, as in "b_loc012_f001". The version is
            // taken even if building the record then fails.
            if (e.name.chars[9] == 'f') version = floorCollisionVersion(e.data, e.size);
            if (PackedResourceData* phb = build(e, "phb", record.pair)) {
                ThreadUtil::MutexEx::lock(loader->tablesLock());
                bucketOf(loader, 2, phb->name()).pushBack(phb);
                ThreadUtil::MutexEx::unlock(loader->tablesLock());
            }
        }
    }
    // Runs even for a pack without entries, because the rows depend on the block number alone.
    walkBlockAttributes(loader, record.block,
                        [](ds::Datasheet* sheet, const std::uint8_t* row) { applyBlockAttributes(sheet, row, false); });
}

// Undoes buildScenePack entry by entry. Entries whose record was never built find nothing and are
// passed over, so a partly built pack can be released too.
void releaseScenePack(const BlockPackRecord& record) {
    SceneDataLoader* loader = record.loader;
    if (!loader) return;
    walkBlockAttributes(loader, record.block,
                        [](ds::Datasheet* sheet, const std::uint8_t* row) { applyBlockAttributes(sheet, row, true); });
    IScenePathSearch* search = gServices.pathSearch ? gServices.pathSearch() : nullptr;
    const std::uint32_t count = entryCount(record);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        if (!entryOf(record, i, &e)) continue;
        if (startsWith(e.name, "path")) {
            PackedResourceData* pab = loader->findRecord(3, kKindPab, e.name);
            if (!pab) continue;
            auto it = gPathEntries.find(pab);
            if (it != gPathEntries.end()) {
                for (AttributeInfoToNodeId* info : it->second) {
                    if (!info) continue;
                    if (search) {
                        // The search's current entry at that index leaves its list.
                        if (AttributeInfoToNodeId* current = search->entryAt(info->index)) {
                            // Where a neighbour is missing, the entry was at that end, so head or
                            // tail moves instead.
                            if (current->previous) current->previous->next = current->next;
                            else search->head = current->next;
                            if (current->next) current->next->previous = current->previous;
                            else search->tail = current->previous;
                            current->previous = current->next = nullptr;
                            --search->count;
                        }
                        // info->index is still read here, so the delete has to come after it.
                        search->checkBlockVersion(info->index, nullptr);
                    }
                    // Also reached without a search, since the entries belong to this record
                    // either way.
                    delete info;
                }
                gPathEntries.erase(it);
            }
            // Both maps use the record's address as key, so their items go before dropRecord
            // destroys it.
            gPathSources.erase(pab);
            dropRecord(loader, 3, pab);
        } else if (startsWith(e.name, "a_loc") || startsWith(e.name, "b_loc")) {
            // Held across lookup and removal, so no other holder of the lock can see the record
            // half removed.
            ThreadUtil::MutexEx::lock(loader->tablesLock());
            if (PackedResourceData* r =
                    loader->findRecord(2, startsWith(e.name, "a_loc") ? kKindFab : kKindPhb, e.name))
                dropRecord(loader, 2, r);
            ThreadUtil::MutexEx::unlock(loader->tablesLock());
        }
    }
    if (gServices.postGroupCommand262) gServices.postGroupCommand262();
}

// Block 460 with layout 2 gives the name "460_02", and each entry's record is filed in table 4
// under it.
void buildExtLayout(BlockPackRecord& record) {
    SceneDataLoader* loader = record.loader;
    if (!loader) return;
    char text[16];
    std::snprintf(text, sizeof text, "%03d_%02d", record.block, record.layout);
    const FixedName name = FixedName::fromText(text, strnlen(text, 15));
    const std::uint32_t count = entryCount(record);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        if (!entryOf(record, i, &e)) continue;
        // Renames the entry inside the pack itself. releaseExtLayout reads its names from there,
        // so with the old name left in place it would not find the records.
        std::memcpy(record.data + ds::kXkqHeaderSize + i * ds::kXkqEntrySize, name.chars, FixedName::kSize);
        e.name = name;
        if (PackedResourceData* bsb = buildOverCopy(e, "bsb", "light-set", record.pair, "Vireo.Resource.LightSet")) {
            ThreadUtil::MutexEx::lock(loader->tablesLock());
            bucketOf(loader, 4, bsb->name()).pushBack(bsb);
            ThreadUtil::MutexEx::unlock(loader->tablesLock());
        }
    }
}

// Needs the pack as buildExtLayout left it. Entries share one name, so each step removes one
// record found under it, and a step that finds none does nothing.
void releaseExtLayout(const BlockPackRecord& record) {
    SceneDataLoader* loader = record.loader;
    if (!loader) return;
    const std::uint32_t count = entryCount(record);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry e;
        if (!entryOf(record, i, &e)) continue;
        ThreadUtil::MutexEx::lock(loader->tablesLock());
        if (PackedResourceData* r = loader->findRecord(4, kKindBsb, e.name)) dropRecord(loader, 4, r);
        ThreadUtil::MutexEx::unlock(loader->tablesLock());
    }
}

}  // namespace vireo::loader
